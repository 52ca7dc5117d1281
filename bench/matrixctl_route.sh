#!/usr/bin/env bash
# Times `matrixctl route` as a whole process over loopback TCP, beside a raw
# client doing the same exchange: median and 90th percentile of 50 runs each.
set -euo pipefail
cd "$(dirname "$0")/.."
address="127.$((RANDOM % 192 + 32)).$((RANDOM % 256)).$((RANDOM % 200 + 1))"
build/sim/matrix-sim --tcp "$address:8000" --no-udp </dev/null >/dev/null 2>&1 &
sim=$!
trap 'kill "$sim" 2>/dev/null; wait "$sim" 2>/dev/null || true' EXIT
sleep 0.5
measure() {
    local times=()
    for run in $(seq 50); do
        local start end
        start=$(date +%s%N)
        "$@" "$((run % 4 + 1))" >/dev/null
        end=$(date +%s%N)
        times+=($(((end - start) / 1000)))
    done
    printf '%s\n' "${times[@]}" | sort -n | awk '{t[NR]=$1} END {printf "%.1f ms | %.1f ms", t[int(NR/2)+1]/1000, t[int(NR*0.9)]/1000}'
}
echo "| client | median | p90 |"
echo "|---|---|---|"
echo "| matrixctl route A N | $(measure build/ctl/matrixctl --tcp "$address" route A) |"
echo "| raw client | $(measure build/bench/raw-route "$address") |"
