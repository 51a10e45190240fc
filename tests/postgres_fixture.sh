#!/usr/bin/env bash
# A throwaway PostgreSQL server for the score server's tests, started and stopped by ctest
# around them: a new cluster in a temp folder that listens only on a Unix socket in that
# folder, with fsync off (nothing in it outlives the run). initdb refuses to run as root, so
# as root the cluster belongs to 'nobody'.
#   postgres_fixture.sh start|stop STATE_FILE    (STATE_FILE: "SOCKET_DIR USER", read by the tests)
set -euo pipefail
action=$1
state=$2
bin=$(find /usr/lib/postgresql -maxdepth 2 -name bin -type d 2>/dev/null | sort -V | tail -1)
if [ -z "$bin" ]; then
  echo "PostgreSQL is not installed (scripts/setup installs it)" >&2
  exit 1
fi
as_owner=()
if [ "$(id -u)" -eq 0 ]; then as_owner=(setpriv --reuid=nobody --regid=nogroup --clear-groups --); fi

stop() {
  [ -f "$state" ] || return 0
  read -r dir _ <"$state"
  "${as_owner[@]}" "$bin/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
  rm -rf "$dir" "$state"
}

case $action in
start)
  stop
  dir=$(mktemp -d /tmp/halcyra-pg.XXXXXX)
  if [ "$(id -u)" -eq 0 ]; then chown nobody:nogroup "$dir"; fi
  if ! "${as_owner[@]}" "$bin/initdb" -D "$dir/data" -U halcyra --auth=trust -E UTF8 >"$dir/initdb.log" 2>&1; then
    cat "$dir/initdb.log" >&2
    rm -rf "$dir"
    exit 1
  fi
  if ! "${as_owner[@]}" "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 30 \
    -o "-c listen_addresses='' -k $dir -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=300" \
    start >/dev/null; then
    cat "$dir/server.log" >&2
    rm -rf "$dir"
    exit 1
  fi
  echo "$dir halcyra" >"$state"
  echo "PostgreSQL for the tests at $dir"
  ;;
stop) stop ;;
*)
  echo "usage: $0 start|stop STATE_FILE" >&2
  exit 2
  ;;
esac
