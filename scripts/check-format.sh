#!/usr/bin/env bash
# Fails when a C++ file is not formatted as .clang-format says; with --fix,
# formats them instead.
set -euo pipefail
cd "$(dirname "$0")/.."
format=$(command -v clang-format-14 || command -v clang-format)
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [[ "${1:-}" == "--fix" ]]; then
    "$format" -i "${files[@]}"
    exit 0
fi
if ! "$format" --dry-run --Werror "${files[@]}"; then
    echo "Unformatted code: run scripts/check-format.sh --fix" >&2
    exit 1
fi
