#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz/ and runs each one,
# starting from its seed corpus in fuzz/corpus/.
#   scripts/fuzz.sh [SECONDS]     default 20 seconds a target
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
CXX=clang++ cmake -S fuzz -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build-fuzz -j"$(nproc)"
# One target on each processor at a time; each prints when it is done.
fuzz()
{
    local target=$1 work="build-fuzz/corpus/$1"
    mkdir -p "$work"
    local summary
    summary=$(build-fuzz/fuzz_$target -max_total_time="$seconds" -print_final_stats=1 \
        -artifact_prefix="build-fuzz/crash-$target-" "$work" "fuzz/corpus/$target" 2>&1 |
        grep -E '^(stat::number_of_executed_units|==|SUMMARY)' || true)
    echo "fuzz_$target, $seconds s: $summary"
}
targets=(frame_assembler datagrams control_line matrix_model edid_file firmware replies store service_request
         http_request mqtt_command rack_config)
for ((i = 0; i < ${#targets[@]}; i += $(nproc))); do
    for target in "${targets[@]:i:$(nproc)}"; do
        fuzz "$target" &
    done
    wait
done
if compgen -G "build-fuzz/crash-*" >/dev/null; then
    echo "a fuzz target found a crash: $(ls build-fuzz/crash-*)" >&2
    exit 1
fi
