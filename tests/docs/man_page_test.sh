#!/usr/bin/env bash
# Checks one program's manual page: it renders at 80 columns without a
# warning, and it names every option the program's --help prints.
#   man_page_test.sh PROGRAM PAGE
set -uo pipefail
program=$1
page=$2
failures=0
warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
if [[ -n "$warnings" ]]; then
    echo "$page at 80 columns:" >&2
    echo "$warnings" >&2
    failures=$((failures + 1))
fi
# Wide, so that no option is broken across lines; an option written with
# plain hyphens renders as typographic ones and is not found.
text=$(MANWIDTH=1000 man -l "$page" 2>/dev/null | col -b)
options=$("$program" --help 2>&1 | grep -oE -- '(^|[^[:alnum:]-])-(-[[:alnum:]][[:alnum:]-]*|[[:alpha:]])\b' |
    grep -oE -- '-(-[[:alnum:]][[:alnum:]-]*|[[:alpha:]])' | sort -u)
if [[ -z "$options" ]]; then
    echo "$program --help printed no option" >&2
    exit 1
fi
for option in $options; do
    if ! grep -qE -- "(^|[^[:alnum:]-])$option([^[:alnum:]-]|\$)" <<<"$text"; then
        echo "$page does not name $option, which $program --help prints" >&2
        failures=$((failures + 1))
    fi
done
if ((failures > 0)); then
    exit 1
fi
echo "$page: renders cleanly and names $(wc -w <<<"$options") options"
