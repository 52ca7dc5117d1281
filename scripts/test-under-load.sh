#!/usr/bin/env bash
# Runs the suite five times (or RUNS times) while stress-ng keeps both
# processors busy, and counts the runs that failed: a test that depends on
# a machine being idle fails here. Builds first, as scripts/build.sh does.
#   scripts/test-under-load.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
scripts/install-deps.sh --for-tests
scripts/build.sh
stress-ng --cpu 2 --timeout 0 --quiet &
load=$!
trap 'kill "$load" 2>/dev/null; wait "$load" 2>/dev/null || true' EXIT
failed=0
for ((run = 1; run <= runs; run++)); do
    start=$SECONDS
    if (cd build && QT_QPA_PLATFORM=offscreen ctest -j2 --output-on-failure >"ctest-load-$run.log" 2>&1); then
        echo "test-under-load.sh: run $run of $runs passed in $((SECONDS - start)) s"
        rm -f "build/ctest-load-$run.log"
    else
        failed=$((failed + 1))
        echo "test-under-load.sh: run $run of $runs failed in $((SECONDS - start)) s:" \
            "build/ctest-load-$run.log" >&2
        grep -E "FAIL!|Loc:|\*\*\*Failed|Timeout" "build/ctest-load-$run.log" >&2 || true
    fi
done
echo "test-under-load.sh: $((runs - failed)) of $runs runs passed under stress-ng --cpu 2"
((failed == 0))
