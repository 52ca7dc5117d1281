#!/usr/bin/env bash
# Configures the build folder DIR with the options given. A new folder uses
# Ninja, whose build does nothing quickly when nothing changed; a folder made
# before keeps the generator it was made with.
#   scripts/configure.sh DIR [cmake options]
set -euo pipefail
cd "$(dirname "$0")/.."
dir=$1
shift
generator=()
if [[ ! -f "$dir/CMakeCache.txt" ]]; then
    generator=(-G Ninja)
fi
cmake -S . -B "$dir" "${generator[@]}" "$@" >/dev/null
