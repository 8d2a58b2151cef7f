#!/usr/bin/env bash
# Builds Plenwick and the screenshot tour, installs Plenwick into a scratch folder, and captures the
# wizard's pages and the settings dialog under a virtual X server into docs/screenshots/. Settings and
# data go to throw-away folders too, so the pictures show a first start and the user's own setup is
# untouched.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-deps.sh

BUILD_DIR=${BUILD_DIR:-build}
OUT_DIR=docs/screenshots
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD_DIR" -j"$(nproc)" --target plenwick plenwick-render examples_pack plenwick_screenshots

scratch=$(mktemp -d -t plenwick-tour.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
cmake --install "$BUILD_DIR" --prefix "$scratch/usr" >/dev/null
mkdir -p "$OUT_DIR" "$scratch/config" "$scratch/data" "$scratch/runtime"
chmod 700 "$scratch/runtime"

env -u QT_QPA_PLATFORM -u QT_STYLE_OVERRIDE -u XDG_CURRENT_DESKTOP \
    XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data" XDG_RUNTIME_DIR="$scratch/runtime" \
    xvfb-run -a -s "-screen 0 1280x900x24" \
    "$BUILD_DIR/tests/e2e/plenwick_screenshots" "$scratch/usr/share/plenwick/examples" "$OUT_DIR"
