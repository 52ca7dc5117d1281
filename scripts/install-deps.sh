#!/usr/bin/env bash
# Installs the Debian 12 packages needed to build and run (as root, or with
# sudo), in one step; nothing is fetched when all of them are installed.
# Options: --with-xvfb adds a virtual display for machines without one;
# --with-mqtt-broker a Mosquitto broker and its clients for the MQTT demo;
# --for-package the tools that build and check the Debian package;
# --for-tests adds what the checks need (clang-format, clang with libFuzzer
# for the fuzz targets, lld to link faster, the package's tools, headless
# Chromium with Selenium for the web page's test, a JSON Schema validator
# for the API's contract test, a Mosquitto broker and client for the MQTT
# test, man for the manual pages' test, and stress-ng for scripts/test-under-load.sh).
set -euo pipefail
packages=(cmake ninja-build g++ make pkg-config qt6-base-dev qt6-serialport-dev libudev-dev libgl-dev
          libmosquitto-dev fonts-dejavu-core)
for option in "$@"; do
    case "$option" in
    --with-xvfb) packages+=(xvfb xauth) ;;
    --with-mqtt-broker) packages+=(mosquitto mosquitto-clients) ;;
    --for-package) packages+=(dpkg-dev desktop-file-utils lintian) ;;
    --for-tests) packages+=(clang-format clang libclang-rt-14-dev lld dpkg-dev desktop-file-utils
                            lintian chromium chromium-driver python3-selenium python3-jsonschema
                            python3-yaml man-db stress-ng mosquitto mosquitto-clients python3-paho-mqtt) ;;
    *) echo "install-deps.sh: unknown option $option" >&2; exit 2 ;;
    esac
done
missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done
if ((${#missing[@]} == 0)); then
    echo "install-deps.sh: every package is installed"
    exit 0
fi
echo "install-deps.sh: installing ${missing[*]}"
as_root=()
if [[ "$(id -u)" != 0 ]]; then
    as_root=(sudo)
fi
# Another install running (an upgrade at login, say) is waited for, not failed on.
wait_for_lock=(-o DPkg::Lock::Timeout=600)
"${as_root[@]}" apt-get "${wait_for_lock[@]}" update
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get "${wait_for_lock[@]}" install -y --no-install-recommends "${missing[@]}"
