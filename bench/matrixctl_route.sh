#!/usr/bin/env bash
# Times `matrixctl route` as a whole process over loopback TCP, beside its
# floor measured in the same run: a bare QCoreApplication that starts and
# exits, and a raw client doing the same exchange. Median and 90th
# percentile of 50 runs each, the three taken in turn so that a change in the
# machine's load falls on all alike.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
address="127.$((RANDOM % 192 + 32)).$((RANDOM % 256)).$((RANDOM % 200 + 1))"
"$build/sim/matrix-sim" --tcp "$address:8000" --no-udp </dev/null >/dev/null 2>&1 &
sim=$!
trap 'kill "$sim" 2>/dev/null; wait "$sim" 2>/dev/null || true' EXIT
sleep 0.5
export XDG_CONFIG_HOME
XDG_CONFIG_HOME=$(mktemp -d)
declare -a ctl core raw
elapsed() {
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null
    end=$(date +%s%N)
    echo $(((end - start) / 1000))
}
for run in $(seq 50); do
    input=$((run % 4 + 1))
    ctl+=("$(elapsed "$build/ctl/matrixctl" --tcp "$address" route A "$input")")
    core+=("$(elapsed "$build/bench/bench-bare-core")")
    raw+=("$(elapsed "$build/bench/raw-route" "$address" "$input")")
done
median() { printf '%s\n' "$@" | sort -n | awk '{t[NR]=$1} END {print t[int(NR/2)+1]}'; }
p90() { printf '%s\n' "$@" | sort -n | awk '{t[NR]=$1} END {print t[int(NR*0.9)]}'; }
ms() { awk -v us="$1" 'BEGIN {printf "%.1f ms", us / 1000}'; }
ctlMedian=$(median "${ctl[@]}")
floor=$(($(median "${core[@]}") + $(median "${raw[@]}")))
echo "| process | median | p90 |"
echo "|---|---|---|"
echo "| matrixctl route A N | $(ms "$ctlMedian") | $(ms "$(p90 "${ctl[@]}")") |"
echo "| bare QCoreApplication | $(ms "$(median "${core[@]}")") | $(ms "$(p90 "${core[@]}")") |"
echo "| raw client | $(ms "$(median "${raw[@]}")") | $(ms "$(p90 "${raw[@]}")") |"
awk -v c="$ctlMedian" -v f="$floor" \
    'BEGIN {printf "\nmatrixctl / (bare QCoreApplication + raw client), medians: %.2f\n", c / f}'
echo "shared libraries: matrixctl $(ldd "$build/ctl/matrixctl" | wc -l)," \
    "bare QCoreApplication $(ldd "$build/bench/bench-bare-core" | wc -l)"
