#!/bin/bash
# Builds the Debian package of Badgora: a Release build in build-package/ (or $PACKAGE_BUILD_DIR),
# installed to /opt/badgora, packed by CPack. Prints the path of the .deb.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${PACKAGE_BUILD_DIR:-$ROOT/build-package}"

bash "$ROOT/scripts/install-deps.sh"
# Only what the package holds is built (tests and benchmarks are not); cpack then installs without
# building "all" first, and a missing program stops it.
cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/opt/badgora \
  -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON >/dev/null
cmake --build "$BUILD_DIR" --target badgora badgoractl ship-sim salto-db-seed encoder-sim manual -- -j"$(nproc)"
rm -f "$BUILD_DIR"/badgora_*.deb
(cd "$BUILD_DIR" && cpack -G DEB >/dev/null)

DEB="$(ls "$BUILD_DIR"/badgora_*.deb)"
echo "$DEB"
