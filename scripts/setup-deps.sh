#!/usr/bin/env bash
# Installs the Debian packages needed to build, test and run Plenwick. Only what is missing is installed.
# With --ci also clang, its sanitizer and libFuzzer runtimes and llvm (symbolized reports), for
# scripts/fuzz.sh.
set -euo pipefail

PACKAGES=(
    build-essential cmake pkg-config
    qtbase5-dev qtscript5-dev libqt5svg5-dev
    libquazip1-qt5-dev qtkeychain-qt5-dev zlib1g-dev libdtl-dev
    dbus dbus-x11 gnome-keyring libsecret-tools
    xvfb xauth x11-utils imagemagick librsvg2-bin fonts-dejavu-core
    clang-format
    dpkg-dev file desktop-file-utils lintian
)
if [ "${1:-}" = "--ci" ]; then
    PACKAGES+=(clang llvm libclang-rt-14-dev)
fi

missing=()
for p in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
    SUDO="sudo"
fi
echo "Installing missing packages: ${missing[*]}"
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -qq
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
