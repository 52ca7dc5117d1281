#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz/ and runs each one,
# starting from its seed corpus in fuzz/corpus/.
#   scripts/fuzz.sh [SECONDS]     default 20 seconds a target
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
CXX=clang++ cmake -S fuzz -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build-fuzz -j"$(nproc)"
for target in frame_assembler datagrams control_line matrix_model edid_file firmware; do
    work="build-fuzz/corpus/$target"
    mkdir -p "$work"
    echo "fuzz_$target: $seconds s"
    build-fuzz/fuzz_$target -max_total_time="$seconds" -print_final_stats=1 \
        -artifact_prefix="build-fuzz/crash-$target-" "$work" "fuzz/corpus/$target" \
        2>&1 | grep -E '^(stat::number_of_executed_units|INFO: seed corpus|==|SUMMARY|Done)' || true
    if compgen -G "build-fuzz/crash-$target-*" >/dev/null; then
        echo "fuzz_$target found a crash: $(ls build-fuzz/crash-$target-*)" >&2
        exit 1
    fi
done
