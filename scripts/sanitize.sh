#!/usr/bin/env bash
# Builds the program and its test suite with AddressSanitizer and UndefinedBehaviorSanitizer (in
# build-sanitize) and runs the whole suite; any report fails the run. Leak detection is off: Qt's own
# start-up allocations are never freed and are not ours. Arguments go to ctest.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR=${BUILD_DIR:-build-sanitize}
launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
# The package test builds a .deb of its own; the sanitizers add nothing there.
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPLENWICK_SANITIZE=ON -DPLENWICK_BUILD_BENCH=OFF \
    "${launcher[@]}" >/dev/null
cmake --build "$BUILD_DIR" -j"$(nproc)"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=0
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
exec dbus-run-session -- bash scripts/with-keyring.sh ctest --test-dir "$BUILD_DIR" -E package --output-on-failure "$@"
