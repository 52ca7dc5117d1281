#!/usr/bin/env bash
# Installs what is missing, builds matrix-service, matrixctl and the
# simulator (nothing else), starts a simulated matrix and the service for it, and opens the web
# page where a browser can: http://127.0.0.1:8080/ (another port with
# --listen 127.0.0.1:PORT). Ctrl+C stops both.
# With --mqtt it also starts a Mosquitto broker of its own on 127.0.0.1:1883
# (no system service) and publishes the matrix there, Home Assistant's
# discovery included: mosquitto_sub -h 127.0.0.1 -v -t '#' shows the topics.
#   scripts/demo-service.sh [--mqtt] [service options]
set -euo pipefail
cd "$(dirname "$0")/.."
step() { echo "== service demo, step $*" >&2; }
mqtt=false
if [[ "${1:-}" == --mqtt ]]; then
    mqtt=true
    shift
fi

step "1/3: packages"
if $mqtt; then
    scripts/install-deps.sh --with-mqtt-broker
else
    scripts/install-deps.sh
fi

step "2/3: building the service, matrixctl and the simulator"
scripts/configure.sh build -DCMAKE_BUILD_TYPE=Debug -DMATRIX_WERROR=ON
cmake --build build -j"$(nproc)" --target matrix-service matrixctl matrix-sim

step "3/3: starting the simulated matrix and the service"
tty_link="$PWD/build/matrix-tty"
build/sim/matrix-sim --tcp 127.0.0.1:8000 --pty-link "$tty_link" </dev/null >/dev/null &
sim=$!
pids=("$sim")
trap 'kill "${pids[@]}" 2>/dev/null; wait "${pids[@]}" 2>/dev/null || true' EXIT
service_options=()
if $mqtt; then
    broker_dir=$(mktemp -d)
    printf 'listener 1883 127.0.0.1\nallow_anonymous true\npersistence false\n' >"$broker_dir/broker.conf"
    /usr/sbin/mosquitto -c "$broker_dir/broker.conf" >"$broker_dir/broker.log" 2>&1 &
    pids+=($!)
    service_options=(--mqtt mqtt://127.0.0.1:1883 --mqtt-id demo --ha-discovery)
    echo "MQTT broker on 127.0.0.1:1883: mosquitto_sub -h 127.0.0.1 -v -t '#' shows every topic;" >&2
    echo "mosquitto_pub -h 127.0.0.1 -t matrix/demo/output/B/set -m 3 switches output B" >&2
fi
for _ in $(seq 50); do [[ -e "$tty_link" ]] && break; sleep 0.1; done
url=http://127.0.0.1:8080/
for ((i = 1; i <= $#; i++)); do
    if [[ "${!i}" == --listen ]]; then
        next=$((i + 1))
        url="http://${!next}/"
    fi
done
echo "Simulated matrix on the serial port $tty_link; the page: $url" >&2
echo "build/ctl/matrixctl --service $url routing   reads the routing through the service" >&2
if [[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]] && command -v xdg-open >/dev/null; then
    (sleep 1 && xdg-open "$url" >/dev/null 2>&1 || true) &
fi
build/service/matrix-service --serial "$tty_link" "${service_options[@]}" "$@"
