#!/bin/sh
# Runs a test with a settings folder of its own, removed afterwards, so that
# no test reads or writes the user's settings or another run's.
dir=$(mktemp -d "${TMPDIR:-/tmp}/matrix-test-XXXXXX") || exit 1
XDG_CONFIG_HOME="$dir/config" "$@"
status=$?
rm -rf "$dir"
exit $status
