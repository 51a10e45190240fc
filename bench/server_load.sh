#!/usr/bin/env bash
# The score server's figures, side by side in one run: SQLite with 100,000 and 1,000,000 stored
# runs, then PostgreSQL with three instances over 100,000 runs. Rate limits are off for the
# load (it all comes from 127.0.0.1).   bench/server_load.sh [BUILD_DIR] [SECONDS_PER_ROUTE]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build=$(cd "${1:-$root/build}" && pwd)
seconds=${2:-5}
work=$(mktemp -d /tmp/halcyra-load.XXXXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  [ -f "$work/pg.state" ] && "$root/tests/postgres_fixture.sh" stop "$work/pg.state"
  rm -rf "$work"
}
trap cleanup EXIT

serve() {  # PORT DB
  "$build/server/halcyra-server" --port "$1" --db "$2" --quiet --threads "$threads" --submit-rate 0 --read-rate 0 \
    --per-address 100000 2>>"$work/server.log" &
  pids+=($!)
  for _ in $(seq 100); do
    if (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; then return 0; fi
    sleep 0.1
  done
  echo "server on port $1 did not start" >&2
  exit 1
}
stop_all() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  pids=()
}
load="$build/bench/halcyra_server_load"

threads=4
for runs in 100000 1000000; do
  echo "== SQLite, $runs runs, one instance"
  "$load" --fill "$runs" --db "$work/scores-$runs.sqlite"
  serve 18700 "$work/scores-$runs.sqlite"
  "$load" --target 127.0.0.1:18700 --connections 64 --seconds "$seconds"
  stop_all
done

echo "== PostgreSQL, 100000 runs, three instances"
"$root/tests/postgres_fixture.sh" start "$work/pg.state"
read -r socket user <"$work/pg.state"
url="postgresql://$user@/postgres?host=$socket"
"$load" --fill 100000 --db "$url"
# What autovacuum does in time on a real server: statistics for the planner, the visibility map for index-only scans.
psql "$url" -qc "VACUUM ANALYZE runs"
serve 18701 "$url"
serve 18702 "$url"
serve 18703 "$url"
"$load" --target 127.0.0.1:18701,127.0.0.1:18702,127.0.0.1:18703 --connections 64 --seconds "$seconds"
