#!/usr/bin/env bash
# Builds the Debian package plenwick_<version>_<arch>.deb: installs missing Debian packages,
# configures a separate build (default: build-package/) for the /usr prefix with Debian's hardening
# flags, builds the programs and runs `cpack -G DEB` there. The package is left in that folder and
# checked with lintian. Install it with: sudo apt-get install ./build-package/plenwick_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-deps.sh

BUILD_DIR=${1:-build-package}
# The compiler and linker flags Debian builds its own packages with (fortify, stack protector, relro),
# plus immediate binding.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"
export CXXFLAGS LDFLAGS
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=None -DCMAKE_INSTALL_PREFIX=/usr \
    -DPLENWICK_BUILD_TESTS=OFF -DPLENWICK_BUILD_BENCH=OFF >/dev/null
cmake --build "$BUILD_DIR" -j"$(nproc)"
rm -f "$BUILD_DIR"/plenwick_*.deb
(cd "$BUILD_DIR" && cpack -G DEB)

deb=$(ls "$BUILD_DIR"/plenwick_*.deb)
echo "Built $deb"
lintian --info "$deb"
