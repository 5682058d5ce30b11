#!/usr/bin/env bash
# Installs what is missing, builds everything with the sanitizers and runs every test.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORLIN_SANITIZE=ON
cmake --build build --parallel "$(nproc)"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=0
export UBSAN_OPTIONS=print_stacktrace=1
ctest --test-dir build --output-on-failure --parallel "$(nproc)" --timeout 300

# The parsers of outside input also run under the fuzzer for a bounded time.
./scripts/run-fuzz.sh "${ORLIN_FUZZ_SECONDS:-20}"
