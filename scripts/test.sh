#!/usr/bin/env bash
# Installs what the checks need, then: the format and layer checks; the Debian
# package built alone from a tree of its own (Release, warnings as errors) and
# checked; the tests built in that same tree, on the package's own object
# files; every test, as two copies of the suite at once in that tree; the
# suite built with AddressSanitizer and UndefinedBehaviorSanitizer; and a
# short run of each fuzz target. The suites wait mostly on sockets and timers, so each runs
# while the next build or the fuzzers keep the processors busy: they must
# hold under load anyway. Each step says when it starts and how long the run
# has taken. --quick builds build/ and runs the suite once.
set -euo pipefail
cd "$(dirname "$0")/.."
start=$SECONDS
step() { echo "== test.sh, $((SECONDS - start)) s: $*" >&2; }

step "packages"
scripts/install-deps.sh --for-tests
step "format and layer checks"
scripts/check-format.sh
scripts/check-layers.sh
if [[ "${1:-}" == "--quick" ]]; then
    step "build"
    scripts/build.sh
    step "tests"
    (cd build && QT_QPA_PLATFORM=offscreen ctest -j4 --output-on-failure)
    step "done (quick)"
    exit 0
fi

# Runs "$@" in the background with its output in LOG; `finish` waits for it
# and shows the output, failing when it failed.
background() {
    local log=$1
    shift
    "$@" >"$log" 2>&1 &
    background_pid=$!
    background_log=$log
}
finish() {
    local status=0
    wait "$background_pid" || status=$?
    cat "$background_log" >&2
    return "$status"
}

step "the package, built alone"
scripts/package.sh
step "tests, built in the package's tree"
scripts/configure.sh build-package -DBUILD_TESTING=ON
cmake --build build-package -j"$(nproc)"
step "the suite, two copies at once; meanwhile the sanitized build"
background build-package/suite.log scripts/test-twice.sh build-package
scripts/test-sanitized.sh build
finish
step "the sanitized suite; meanwhile fuzzing"
background build-sanitized/suite.log scripts/test-sanitized.sh run
scripts/fuzz.sh 20
finish
step "done"
