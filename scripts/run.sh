#!/usr/bin/env bash
# Installs missing Debian packages, builds Plenwick, installs it into build/stage and starts the
# wizard from there, so the file dialog of a first start opens in the installed examples.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target plenwick plenwick-render examples_pack
cmake --install build --prefix build/stage >/dev/null
exec ./build/stage/bin/plenwick "$@"
