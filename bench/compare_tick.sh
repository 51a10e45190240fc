#!/usr/bin/env bash
# The worst-load frame of two builds side by side: runs each build's game benchmark in turn,
# alternating which goes first, and prints the median time per load, 16x/1x of each build and
# new/old at each load, in CPU time per frame. Timings on a shared machine swing; read the ratios.
# usage: bench/compare_tick.sh OLD_BENCH NEW_BENCH [ROUNDS]    (the halcyra_game_bench binaries; default 5 rounds)
set -euo pipefail
old="${1:?usage: compare_tick.sh OLD_BENCH NEW_BENCH [ROUNDS]}"
new="${2:?usage: compare_tick.sh OLD_BENCH NEW_BENCH [ROUNDS]}"
rounds="${3:-5}"
for b in "$old" "$new"; do [ -x "$b" ] || { echo "not an executable: $b" >&2; exit 1; }; done

out="$(mktemp)"
trap 'rm -f "$out"' EXIT
run() {  # side binary round
  "$2" --benchmark_filter='BM_LevelTickWorstLoad/' --benchmark_format=csv 2>/dev/null |
    awk -F, -v side="$1" -v round="$3" '$1 ~ /WorstLoad\/load:/ { split($1, n, ":"); gsub(/"/, "", n[2]); print side, round, n[2], $4 }' >>"$out"
}
for ((r = 1; r <= rounds; ++r)); do
  if ((r % 2)); then run old "$old" "$r"; run new "$new" "$r"; else run new "$new" "$r"; run old "$old" "$r"; fi
done

awk -v rounds="$rounds" '
  { t[$1, $3, ++n[$1, $3]] = $4; loads[$3] = 1 }
  function median(side, load,    k, m, a, i, j, x) {
    m = n[side, load]
    for (i = 1; i <= m; ++i) a[i] = t[side, load, i]
    for (i = 2; i <= m; ++i) { x = a[i]; for (j = i - 1; j >= 1 && a[j] > x; --j) a[j + 1] = a[j]; a[j + 1] = x }
    return m % 2 ? a[(m + 1) / 2] : (a[m / 2] + a[m / 2 + 1]) / 2
  }
  END {
    printf "worst-load frame, median of %d alternating rounds (us of CPU)\n", rounds
    printf "%6s %10s %10s %8s\n", "load", "old", "new", "new/old"
    for (l = 1; l <= 64; l *= 2) if (l in loads) {
      o[l] = median("old", l); w[l] = median("new", l)
      printf "%6s %10.1f %10.1f %8.3f\n", l "x", o[l], w[l], w[l] / o[l]
    }
    if ((1 in loads) && (16 in loads))
      printf "16x/1x: old %.1f, new %.1f\n", o[16] / o[1], w[16] / w[1]
  }' "$out"
