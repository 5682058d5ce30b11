#!/usr/bin/env bash
# Installs what is missing, builds everything once with clang and the sanitizers (the fuzz targets
# link the same library objects as the tests), runs every test, then every fuzz target for a
# bounded time (ORLIN_FUZZ_SECONDS, 20 by default), as many at once as there are cores.
# The build folder is build-check (ORLIN_CHECK_BUILD), apart from a developer's own build folder.
set -euo pipefail
cd "$(dirname "$0")"

build="${ORLIN_CHECK_BUILD:-build-check}"
jobs="$(nproc)"

./scripts/install-deps.sh
if [ ! -f "$build/CMakeCache.txt" ]; then
    # Debug information of line tables only: the sanitizers' reports keep their files and lines,
    # and the build is lighter (a developer's own build keeps full debug information). The test
    # sources are compiled a few at a time as one unit (cmake/OrlinUnity.cmake).
    CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
        -DCMAKE_C_FLAGS_DEBUG=-gline-tables-only -DCMAKE_CXX_FLAGS_DEBUG=-gline-tables-only \
        -DORLIN_SANITIZE=ON -DORLIN_FUZZ=ON -DORLIN_UNITY_TESTS=ON
fi
cmake --build "$build" --parallel "$jobs"
# A plain build (gcc, no precompiled headers, one file a unit) must build too: each test source is
# compiled once more on its own, so an include that only the precompiled headers or a unity
# neighbour supplied is found here.
python3 scripts/check-includes.py "$build" "$jobs"

export QT_QPA_PLATFORM=offscreen
# A leak of ours fails its case (the programs run all day); tests/lsan.supp names only leaks inside
# libraries not ours. The programs the tests start run under the same options.
# intercept_tls_get_addr=0: the thread-local block of a library loaded later (libjpeg's, through
# Qt's JPEG plug-in) is a malloc block on this glibc; clang 14's sanitizer guesses its bounds from
# a header an older glibc put before it whenever the block starts 16 bytes into a page, reads two
# words of the heap as a range, and its leak scan at the end dies on that range (by the heap's
# layout, so on some machines every time). Without the interception that guess is never made, and
# the leak scan still sees those blocks as heap blocks reached from the thread, so a leak of ours
# is found as before and what a library keeps there is no leak.
export ASAN_OPTIONS=detect_leaks=1:intercept_tls_get_addr=0
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1
# As many cases at once as there are cores (ORLIN_TEST_JOBS to choose): more at once let the
# cases that bound how long a window's thread may pause fail on a loaded machine.
ctest --test-dir "$build" --output-on-failure --parallel "${ORLIN_TEST_JOBS:-$jobs}" --timeout 300

# The parsers of outside input also run under the fuzzer for a bounded time.
ORLIN_FUZZ_BUILD="$build" ./scripts/run-fuzz.sh "${ORLIN_FUZZ_SECONDS:-20}"
