#!/usr/bin/env bash
# Installs missing Debian packages, builds Plenwick and starts the wizard.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target plenwick
exec ./build/src/plenwick "$@"
