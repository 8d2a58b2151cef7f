#!/usr/bin/env bash
# Installs missing Debian packages, builds everything with warnings as errors and runs the whole
# test suite headless. Password tests talk to a real Secret Service: a private D-Bus session with
# a throw-away gnome-keyring is started for the run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-deps.sh

BUILD_DIR=${BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPLENWICK_WERROR=ON >/dev/null
cmake --build "$BUILD_DIR" -j"$(nproc)"

export QT_QPA_PLATFORM=offscreen
exec dbus-run-session -- bash scripts/with-keyring.sh ctest --test-dir "$BUILD_DIR" --output-on-failure "$@"
