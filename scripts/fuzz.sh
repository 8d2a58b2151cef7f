#!/usr/bin/env bash
# Builds the fuzz targets of tests/fuzz with clang, libFuzzer, ASan and UBSan (in build-fuzz) and runs
# each for SECONDS (default 60) from its seed corpus. Any crash, sanitizer report, broken promise, hang
# or memory blow-up fails the run; what triggered it is left in build-fuzz/runs/<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."

each=${1:-60}
BUILD_DIR=${BUILD_DIR:-build-fuzz}
CXX_CLANG=${CXX_CLANG:-clang++}
if ! command -v "$CXX_CLANG" >/dev/null; then
    echo "fuzz.sh: $CXX_CLANG not found (scripts/setup-deps.sh --ci installs it)" >&2
    exit 2
fi

launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER="$CXX_CLANG" -DPLENWICK_FUZZ=ON \
    "${launcher[@]}" >/dev/null
cmake --build "$BUILD_DIR" -j"$(nproc)" --target fuzz

# Leaks are left to the suite's rules (Qt's own caches are not ours); everything else stops the target.
export ASAN_OPTIONS=detect_leaks=0
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

failed=()
for corpus in tests/fuzz/corpus/*/; do
    name=$(basename "$corpus")
    runs="$BUILD_DIR/runs/$name"
    rm -rf "$runs"
    mkdir -p "$runs/corpus" "$runs/tmp"
    echo "== fuzz_$name for ${each} s"
    # New inputs go to the first folder, so the seed corpus in the repository stays as it is; the
    # targets' temporary folders live under the run's folder.
    if ! TMPDIR="$PWD/$runs/tmp" "$BUILD_DIR/tests/fuzz/fuzz_$name" -max_total_time="$each" -timeout=30 \
        -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$runs/" "$runs/corpus" "$corpus" \
        >"$runs/log" 2>&1; then
        failed+=("$name")
        tail -n 60 "$runs/log"
    else
        grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb)' "$runs/log" || true
    fi
done

if [ ${#failed[@]} -gt 0 ]; then
    echo "fuzz.sh: findings in: ${failed[*]} (inputs and logs in $BUILD_DIR/runs/)" >&2
    exit 1
fi
echo "fuzz.sh: no findings"
