#!/usr/bin/env bash
# Builds with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-sanitized/ and runs the suite there: every test but the desktop
# controller's own (parsing, timing, the link, the engines, the simulator,
# matrixctl and the service). Any report fails the run, also one from a
# simulator or service process a test started: each process writes its
# reports into a folder of their own, which must stay empty.
#   scripts/test-sanitized.sh [build | run]    default both, in turn
set -euo pipefail
cd "$(dirname "$0")/.."
phase=${1:-all}
if [[ "$phase" != run ]]; then
    # The benchmarks are built by the plain build; here they would only take
    # time.
    # Built with clang, which compiles this tree faster than GCC and whose
    # UndefinedBehaviorSanitizer also checks dynamic types; line tables are
    # all a report's stack needs.
    scripts/configure.sh build-sanitized -DCMAKE_CXX_COMPILER=clang++ \
        -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 \
        -DMATRIX_WERROR=ON -DMATRIX_SANITIZE=ON -DMATRIX_BENCHMARKS=OFF -DMATRIX_DESKTOP=OFF
    cmake --build build-sanitized -j"$(nproc)"
fi
if [[ "$phase" == build ]]; then
    exit 0
fi
reports="$PWD/build-sanitized/sanitizer-reports"
rm -rf "$reports"
mkdir -p "$reports"
export ASAN_OPTIONS="log_path=$reports/asan:detect_leaks=1"
export UBSAN_OPTIONS="log_path=$reports/ubsan:print_stacktrace=1:halt_on_error=1"
status=0
(cd build-sanitized && QT_QPA_PLATFORM=offscreen ctest -j2 --output-on-failure) || status=$?
if compgen -G "$reports/*" >/dev/null; then
    echo "Sanitizer reports:" >&2
    cat "$reports"/* >&2
    status=1
fi
exit "$status"
