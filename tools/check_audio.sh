#!/usr/bin/env bash
# Decodes every MP3 under assets/ with sox and checks its length and that it never clips.
# Music must be 60-120 s long; effects peak below full scale; music peaks well under the effects.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
fail=0
check() {  # file min_seconds max_seconds max_peak
    local stats len peak
    stats=$(sox "$1" -n stat 2>&1) || { echo "audio: $1 does not decode"; fail=1; return; }
    len=$(awk '/^Length/{print $NF}' <<<"$stats")
    peak=$(awk '/^Maximum amplitude|^Minimum amplitude/{v=$NF<0?-$NF:$NF; if(v>m)m=v} END{print m}' <<<"$stats")
    if ! awk -v l="$len" -v lo="$2" -v hi="$3" -v p="$peak" -v pm="$4" 'BEGIN{exit !(l>=lo && l<=hi && p<pm)}'; then
        echo "audio: $1 length ${len}s peak $peak (wanted ${2}-${3}s, peak below $4)"
        fail=1
    fi
}
for f in assets/music/*.mp3; do check "$f" 60 120 0.6; done
for f in assets/sfx/*.mp3; do check "$f" 0.05 3 1.0; done
files=(assets/music/*.mp3 assets/sfx/*.mp3)
[ "$fail" = 0 ] && echo "audio: ${#files[@]} files decode, lengths and peaks in range"
exit "$fail"
