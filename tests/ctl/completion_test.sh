#!/usr/bin/env bash
# Runs matrixctl's bash completion with COMP_WORDS set and checks what it
# offers.   completion_test.sh COMPLETION_FILE MATRIXCTL
set -uo pipefail
source "$1"
matrixctl=$2
# Offers are compared sorted, in one order whatever the user's locale.
export LC_ALL=C
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
touch "$folder/display.bin" "$folder/matrix.fw"
# The matrices remembered are those of a settings folder of the test's own.
export XDG_CONFIG_HOME=$folder/config
mkdir -p "$XDG_CONFIG_HOME/matrix-controller"
echo '{"version": 1, "matrices": [{"link": "tcp:127.0.0.1", "name": "Bar room",
      "names": {"inputs": {"2": "Blu-ray"}, "outputs": {"C": "Projector"}},
      "scenes": [{"name": "Film night", "routing": {"A": 2, "B": 2, "C": 1, "D": 1}}]},
      {"link": "serial:/dev/ttyUSB0", "name": "Lobby"}]}' \
    >"$XDG_CONFIG_HOME/matrix-controller/matrices.json"
failures=0

# Completes the words given (the last one is being typed) and compares the
# offers, sorted, with the expected ones.
check()
{
    local expected=$1
    shift
    COMP_WORDS=("$matrixctl" "$@")
    COMP_CWORD=$#
    COMPREPLY=()
    _matrixctl
    local offered
    offered=$(printf '%s\n' "${COMPREPLY[@]}" | sort | xargs)
    if [[ "$offered" != "$expected" ]]; then
        echo "matrixctl $*<TAB>: offered '$offered', expected '$expected'" >&2
        failures=$((failures + 1))
    fi
}

check "beep edid factory-reset info matrix name names netconfig route routing scene search status upgrade" ""
check "route routing" "ro"
check "--tcp --token-file --trace" "--t"
check "http://127.0.0.1:8080" --service "h"
check "route routing" --tcp 127.0.0.1 "ro"
check "A B C D all" --serial /dev/ttyUSB0 route ""
check "A B C D Projector all" --tcp 127.0.0.1 route ""
check "Projector" --matrix "Bar room" route P
check "1 2 3 4 Blu-ray" --tcp 127.0.0.1 route C ""
check "Film night" --tcp 127.0.0.1 scene recall ""
if ((${#COMPREPLY[@]} != 1)); then
    echo "a scene name with a space was offered as ${#COMPREPLY[@]} words" >&2
    failures=$((failures + 1))
fi
check "Film night" --matrix "Bar room" scene delete F
check "1 2 3 4" route C ""
check "" route C 2 ""
check "copy load set status" edid ""
check "1 2 3 4 all" edid set ""
check "4k2k-dolby 4k2k-hd 4k2k-stereo" edid set 2 4k
check "default" edid set all de
check "A B C D" edid copy ""
check "1 2 3 4 all" edid copy B ""
check "$folder/display.bin" edid load "$folder/d"
check "off on" beep ""
check "$folder/matrix.fw" upgrade "$folder/m"
check "--json" route A 1 --j
check "input output" name ""
check "1 2 3 4" name input ""
check "A B C D" name output ""
check "" name output C ""
check "delete export import list recall rename save" scene ""
check "$folder/display.bin" scene import "$folder/d"
check "list name" matrix ""
check "routing" --matrix "Bar" "routi"
check "Bar room" --matrix "B"

if ((failures > 0)); then
    exit 1
fi
echo "completion: every case offered what it should"
