#!/usr/bin/env bash
# Installs what the checks need, then: the format check, the build with
# warnings as errors and every test headless, the suite twice at once in that
# build folder, the same suite built with
# AddressSanitizer and UndefinedBehaviorSanitizer, a short run of each fuzz
# target, and the Debian package built and checked. --quick stops after the
# first suite.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --for-tests
scripts/check-format.sh
scripts/build.sh
(cd build && QT_QPA_PLATFORM=offscreen ctest -j2 --output-on-failure)
if [[ "${1:-}" == "--quick" ]]; then
    exit 0
fi
scripts/test-twice.sh
scripts/test-sanitized.sh
scripts/fuzz.sh 20
# The package is made from the build above: the checks need no second build.
scripts/package.sh build
