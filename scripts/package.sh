#!/usr/bin/env bash
# Builds the Debian package into build-package/ and checks it: the programs,
# man pages, menu entry and icon are in it, the menu entry is valid, and the
# controller inside it starts. Prints the package's path last.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-package -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DMATRIX_WERROR=ON
cmake --build build-package -j"$(nproc)"
(cd build-package && cpack -G DEB >/dev/null)
package=$(ls build-package/matrix-controller_*.deb)
contents=$(dpkg-deb -c "$package")
for file in usr/bin/matrix-controller usr/bin/matrix-sim usr/bin/matrixctl \
    usr/share/man/man1/matrix-controller.1 usr/share/man/man1/matrix-sim.1 \
    usr/share/man/man1/matrixctl.1 usr/share/applications/matrix-controller.desktop \
    usr/share/icons/hicolor/scalable/apps/matrix-controller.svg; do
    grep -q "\./$file\$" <<<"$contents" || { echo "package lacks $file" >&2; exit 1; }
done
desktop-file-validate resources/matrix-controller.desktop
dpkg-deb -f "$package" Depends | grep -q libqt6 || { echo "package depends on no Qt" >&2; exit 1; }
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$package" "$root"
"$root/usr/bin/matrix-controller" --version
echo "$package"
