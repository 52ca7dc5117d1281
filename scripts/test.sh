#!/usr/bin/env bash
# Installs what the checks need, then: the format and layer checks, the build with
# warnings as errors, every test headless, the same suite built with AddressSanitizer and
# UndefinedBehaviorSanitizer, a short run of each fuzz target, and the Debian
# package built from the first build and checked. --quick runs the suite
# once and stops there. Each step says when it starts and how long the run
# has taken.
set -euo pipefail
cd "$(dirname "$0")/.."
start=$SECONDS
step() { echo "== test.sh, $((SECONDS - start)) s: $*" >&2; }

step "packages"
scripts/install-deps.sh --for-tests
step "format and layer checks"
scripts/check-format.sh
scripts/check-layers.sh
step "build"
scripts/build.sh
if [[ "${1:-}" == "--quick" ]]; then
    step "tests"
    # Most tests wait on sockets and processes, not on the processor.
    (cd build && QT_QPA_PLATFORM=offscreen ctest -j4 --output-on-failure)
    step "done (quick)"
    exit 0
fi
step "tests"
(cd build && QT_QPA_PLATFORM=offscreen ctest -j2 --output-on-failure)
step "sanitized build and tests"
scripts/test-sanitized.sh
step "fuzzing"
scripts/fuzz.sh 20
step "package"
scripts/package.sh build
step "done"
