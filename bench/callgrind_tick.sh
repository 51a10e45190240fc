#!/usr/bin/env bash
# Instructions per worst-load frame, counted by callgrind: stable where wall-clock timings are not.
# usage: bench/callgrind_tick.sh [BUILD_DIR] [FRAMES]    (defaults: build, 200)
# Counts only the frames themselves (player fire + Level::tick), not start-up nor the top-ups.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
frames="${2:-200}"
probe="$build/bench/halcyra_tick_probe"
[ -x "$probe" ] || { echo "no $probe: build first (cmake --build $build)" >&2; exit 1; }
command -v valgrind >/dev/null || { echo "valgrind is not installed" >&2; exit 1; }

out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
valgrind --tool=callgrind --toggle-collect=halcyra_measured_frame \
  --callgrind-out-file="$out/callgrind.out" "$probe" "$frames" 2>"$out/valgrind.log" | tee "$out/probe.log"
total=$(awk '/^(summary|totals):/ { print $2; exit }' "$out/callgrind.out")
[ -n "$total" ] || { echo "callgrind wrote no total" >&2; cat "$out/valgrind.log" >&2; exit 1; }
awk -v t="$total" -v n="$frames" 'BEGIN { printf "callgrind: %d instructions over %d frames = %.0f instructions per worst-load frame\n", t, n, t / n }'
if [ -n "${CALLGRIND_KEEP:-}" ]; then cp "$out/callgrind.out" "$CALLGRIND_KEEP"; echo "profile kept in $CALLGRIND_KEEP"; fi
