#!/usr/bin/env bash
# Builds the Debian package into build-package/ and checks it: the programs,
# the controller's transports module, matrixctl's service client module,
# the service's unit (not enabled) and
# API description, man pages, menu entry, icon, copyright,
# changelog and bash completion are in it, the menu entry is valid, the
# controller inside it starts, and lintian finds no error. Prints the
# package's path last.
#   scripts/package.sh             a Release build in build-package/
#   scripts/package.sh BUILD_DIR   from a build already made (the checks)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-package}
if [[ $# == 0 ]]; then
    scripts/install-deps.sh --for-package
    scripts/configure.sh "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DMATRIX_WERROR=ON
fi
cmake --build "$build" -j"$(nproc)"
rm -f "$build"/matrix-controller_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
package=$(ls "$build"/matrix-controller_*.deb)
contents=$(dpkg-deb -c "$package")
for file in usr/bin/matrix-controller usr/bin/matrix-sim usr/bin/matrixctl usr/bin/matrix-service \
    lib/systemd/system/matrix-service.service usr/share/man/man1/matrix-service.1.gz \
    usr/share/doc/matrix-controller/matrix-service.openapi.yaml \
    usr/lib/matrix-controller/matrix-transports.so usr/lib/matrix-controller/matrixctl-service.so \
    usr/share/man/man1/matrix-controller.1.gz usr/share/man/man1/matrix-sim.1.gz \
    usr/share/man/man1/matrixctl.1.gz usr/share/applications/matrix-controller.desktop \
    usr/share/icons/hicolor/scalable/apps/matrix-controller.svg \
    usr/share/doc/matrix-controller/copyright usr/share/doc/matrix-controller/changelog.gz \
    usr/share/bash-completion/completions/matrixctl; do
    grep -q "\./$file\$" <<<"$contents" || { echo "package lacks $file" >&2; exit 1; }
done
desktop-file-validate resources/matrix-controller.desktop
# The modules bring Qt Serial Port (the transports) and Qt Network (the
# service and its client), and libmosquitto the service's MQTT.
depends=$(dpkg-deb -f "$package" Depends)
for library in libqt6widgets6 libqt6network6 libqt6serialport6 libudev1 libmosquitto1; do
    grep -q "$library" <<<"$depends" || { echo "package does not depend on $library" >&2; exit 1; }
done
dpkg-deb -f "$package" Recommends | grep -q bash-completion ||
    { echo "package does not recommend bash-completion" >&2; exit 1; }
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$package" "$root"
"$root/usr/bin/matrix-controller" --version
"$root/usr/bin/matrix-service" --version
# The unit is valid, and it is not enabled by installing the package.
# It is confined: systemd rates its exposure 2.5 or lower.
unit="$root/lib/systemd/system/matrix-service.service"
if command -v systemd-analyze >/dev/null; then
    systemd-analyze verify --man=no "$unit" 2>&1 |
        grep -v "matrix-service: command not found\|Failed to prepare filename\|is not executable" || true
    exposure=$(systemd-analyze security --offline=true --no-pager "$unit" 2>&1 |
        sed -n 's/.*Overall exposure level for .*: \([0-9.]*\).*/\1/p')
    echo "matrix-service.service: exposure $exposure"
    awk -v e="${exposure:-99}" 'BEGIN { exit !(e <= 2.5) }' ||
        { echo "matrix-service.service is exposed ($exposure > 2.5)" >&2; exit 1; }
else
    echo "systemd-analyze is missing: the unit's confinement is not checked"
fi
if dpkg-deb -I "$package" | grep -q "systemctl.*enable"; then
    echo "the package enables matrix-service" >&2
    exit 1
fi
for module in matrix-transports matrixctl-service; do
    if ldd -r "$root/usr/lib/matrix-controller/$module.so" 2>&1 | grep "not found\|undefined symbol"; then
        echo "the module $module cannot be loaded" >&2
        exit 1
    fi
done
# Debian's own checks: no error may remain (warnings are listed).
lintian --fail-on error --tag-display-limit 0 "$package"
echo "$package"
