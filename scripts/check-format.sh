#!/usr/bin/env bash
# Fails, naming each place, when a C++ file under src, tests or bench is not as clang-format (with
# the repository's .clang-format) would write it. `clang-format -i FILE` fixes one.
set -euo pipefail
cd "$(dirname "$0")/.."
find src tests bench \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z | xargs -0 clang-format --dry-run --Werror
