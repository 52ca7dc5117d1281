#!/usr/bin/env bash
# Builds the Debian package into build-package/ and checks it: the programs,
# the controller's transports module, man pages, menu entry and icon are in it, the menu entry is valid, and the
# controller inside it starts. Prints the package's path last.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-package -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DMATRIX_WERROR=ON
cmake --build build-package -j"$(nproc)"
(cd build-package && cpack -G DEB >/dev/null)
package=$(ls build-package/matrix-controller_*.deb)
contents=$(dpkg-deb -c "$package")
for file in usr/bin/matrix-controller usr/bin/matrix-sim usr/bin/matrixctl \
    usr/lib/matrix-controller/matrix-transports.so \
    usr/share/man/man1/matrix-controller.1 usr/share/man/man1/matrix-sim.1 \
    usr/share/man/man1/matrixctl.1 usr/share/applications/matrix-controller.desktop \
    usr/share/icons/hicolor/scalable/apps/matrix-controller.svg; do
    grep -q "\./$file\$" <<<"$contents" || { echo "package lacks $file" >&2; exit 1; }
done
desktop-file-validate resources/matrix-controller.desktop
# The controller's transports module brings Qt Network and Qt Serial Port.
depends=$(dpkg-deb -f "$package" Depends)
for library in libqt6widgets6 libqt6network6 libqt6serialport6 libudev1; do
    grep -q "$library" <<<"$depends" || { echo "package does not depend on $library" >&2; exit 1; }
done
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$package" "$root"
"$root/usr/bin/matrix-controller" --version
if ldd "$root/usr/lib/matrix-controller/matrix-transports.so" | grep "not found"; then
    echo "the transports module cannot be loaded" >&2
    exit 1
fi
echo "$package"
