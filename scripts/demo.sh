#!/usr/bin/env bash
# Installs what is missing, builds the controller and the simulator (nothing
# else), starts a simulated matrix and the controller ready to connect to it:
# over TCP to 127.0.0.1, or over the serial port build/matrix-tty (listed
# first and selected).
#   scripts/demo.sh [--xvfb] [controller options]
# --xvfb: for a machine without a display: a virtual one is installed with
# the rest and the controller runs on it (display :99).
set -euo pipefail
cd "$(dirname "$0")/.."
virtual=false
if [[ "${1:-}" == "--xvfb" ]]; then
    virtual=true
    shift
fi
if ! $virtual && [[ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}${QT_QPA_PLATFORM:-}" ]]; then
    echo "No display: run this on a desktop, or on a virtual display: $0 --xvfb" >&2
    exit 2
fi
step() { echo "== demo, step $*" >&2; }

step "1/3: packages"
if $virtual; then
    scripts/install-deps.sh --with-xvfb
else
    scripts/install-deps.sh
fi

step "2/3: building the controller and the simulator"
scripts/configure.sh build -DCMAKE_BUILD_TYPE=Debug -DMATRIX_WERROR=ON
cmake --build build -j"$(nproc)" --target matrix-controller matrix-transports matrix-sim

step "3/3: starting the simulated matrix and the controller"
tty_link="$PWD/build/matrix-tty"
build/sim/matrix-sim --tcp 127.0.0.1:8000 --pty-link "$tty_link" </dev/null &
sim=$!
trap 'kill "$sim" 2>/dev/null; wait "$sim" 2>/dev/null || true' EXIT
for _ in $(seq 50); do [[ -e "$tty_link" ]] && break; sleep 0.1; done
echo "Simulated matrix: TCP 127.0.0.1:8000, serial port $tty_link" >&2
controller=(build/app/matrix-controller --broadcast 127.255.255.255 --port "$tty_link" "$@")
if $virtual; then
    echo "The controller runs on display :99; watch it with x11vnc -display :99 -localhost" >&2
    xvfb-run -n 99 "${controller[@]}"
else
    "${controller[@]}"
fi
