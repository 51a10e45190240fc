#!/usr/bin/env bash
# The score server's figures, side by side in one run: SQLite with 100,000 and 1,000,000 stored
# runs, then PostgreSQL with three instances over 100,000 runs. Rate limits are off for the
# load (it all comes from 127.0.0.1).
#   bench/server_load.sh [BUILD_DIR] [SECONDS_PER_ROUTE] [sqlite|postgresql|all]
# HALCYRA_COMPARE=OTHER_SERVER_EXE runs that binary beside BUILD_DIR's on the same databases,
# the two taking turns HALCYRA_ROUNDS times (default 2), for before/after ratios in one sitting.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build=$(cd "${1:-$root/build}" && pwd)
seconds=${2:-5}
backends=${3:-all}
servers=("$build/server/halcyra-server")
if [ -n "${HALCYRA_COMPARE:-}" ]; then servers+=("$(realpath "$HALCYRA_COMPARE")"); fi
rounds=${HALCYRA_ROUNDS:-2}
[ ${#servers[@]} -gt 1 ] || rounds=1
work=$(mktemp -d /tmp/halcyra-load.XXXXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  [ -f "$work/pg.state" ] && "$root/tests/postgres_fixture.sh" stop "$work/pg.state"
  rm -rf "$work"
}
trap cleanup EXIT

serve() {  # EXE PORT DB
  "$1" --port "$2" --db "$3" --quiet --threads "$threads" --submit-rate 0 --read-rate 0 \
    --per-address 100000 2>>"$work/server.log" &
  pids+=($!)
  for _ in $(seq 100); do
    if (exec 3<>"/dev/tcp/127.0.0.1/$2") 2>/dev/null; then return 0; fi
    sleep 0.1
  done
  echo "server on port $2 did not start" >&2
  exit 1
}
stop_all() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  pids=()
}
# Each server binary in turn, `rounds` times, each on a copy of the filled database of its own
# (made by `copy DB I`, which prints the copy's name): a binary that changes the schema then
# changes it for itself only, and the other is measured on the schema it makes. DB PORT...
turns() {
  local db=$1; shift
  local targets copy copies=()
  targets=$(printf '127.0.0.1:%s,' "$@")
  for i in "${!servers[@]}"; do
    copy=$(copy "$db" "$i") || exit 1
    copies+=("$copy")
    [ ${#servers[@]} -eq 1 ] || echo "${servers[$i]} runs on a copy holding $(runs "$copy") runs"
  done
  for round in $(seq "$rounds"); do
    for i in "${!servers[@]}"; do
      exe=${servers[$i]}
      [ ${#servers[@]} -eq 1 ] || echo "-- round $round: $exe (load average $(cut -d" " -f1-3 /proc/loadavg))"
      for port in "$@"; do serve "$exe" "$port" "${copies[$i]}"; done
      "$load" --target "${targets%,}" --connections 64 --seconds "$seconds"
      stop_all
    done
  done
}
load="$build/bench/halcyra_server_load"
runs() {  # DB: how many runs it holds
  if [[ $1 == postgresql://* ]]; then
    psql "$1" -Atc "SELECT count(*) FROM runs"
  else
    python3 -c 'import sqlite3, sys; print(sqlite3.connect(sys.argv[1]).execute("SELECT count(*) FROM runs").fetchone()[0])' "$1"
  fi
}
copy() {  # DB I
  if [[ $1 == postgresql://* ]]; then
    psql "$1" -qc "CREATE DATABASE halcyra_copy_$2 TEMPLATE postgres"
    echo "postgresql://$user@/halcyra_copy_$2?host=$socket"
  else
    "${servers[0]}" backup "$1.copy-$2" --db "$1" >/dev/null
    echo "$1.copy-$2"
  fi
}

threads=4
if [ "$backends" = all ] || [ "$backends" = sqlite ]; then
  for runs in 100000 1000000; do
    echo "== SQLite, $runs runs, one instance"
    "$load" --fill "$runs" --db "$work/scores-$runs.sqlite"
    turns "$work/scores-$runs.sqlite" 18700
  done
fi

if [ "$backends" = all ] || [ "$backends" = postgresql ]; then
  echo "== PostgreSQL, 100000 runs, three instances"
  "$root/tests/postgres_fixture.sh" start "$work/pg.state"
  read -r socket user <"$work/pg.state"
  url="postgresql://$user@/postgres?host=$socket"
  "$load" --fill 100000 --db "$url"
  # What autovacuum does in time on a real server: statistics for the planner, the visibility map for index-only scans.
  psql "$url" -qc "VACUUM ANALYZE runs"
  turns "$url" 18701 18702 18703
fi
