#!/usr/bin/env bash
# Runs the suite twice at the same time in one build folder: neither run may
# depend on a file, address or port the other uses.
set -euo pipefail
cd "$(dirname "$0")/../${1:-build}"
export QT_QPA_PLATFORM=offscreen
ctest -j2 --output-on-failure > ctest-first.log 2>&1 &
first=$!
ctest -j2 --output-on-failure > ctest-second.log 2>&1 &
second=$!
status=0
wait "$first" || status=1
wait "$second" || status=1
if [[ $status != 0 ]]; then
    cat ctest-first.log ctest-second.log >&2
    echo "test-twice.sh: the suite failed beside another copy of itself" >&2
else
    grep -h "tests passed" ctest-first.log ctest-second.log
fi
rm -f ctest-first.log ctest-second.log
exit "$status"
