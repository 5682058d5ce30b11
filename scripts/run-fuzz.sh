#!/usr/bin/env bash
# Runs every libFuzzer target (fuzz/fuzz_*.cpp) for a bounded time on its committed seed corpus,
# as many at once as there are cores. Usage: scripts/run-fuzz.sh [seconds per target, default 30]
# The targets come from the build folder ORLIN_FUZZ_BUILD (./test.sh passes its own, where they
# were built beside the tests); without one, a clang build is configured in build-fuzz.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-30}"
build="${ORLIN_FUZZ_BUILD:-build-fuzz}"
jobs="${ORLIN_FUZZ_JOBS:-$(nproc)}"
targets=()
for source in fuzz/fuzz_*.cpp; do
    name="${source##*/}"
    targets+=("${name%.cpp}")
done
# The decoders of pictures and sound: another allocation bound than the rest, so a decoder that
# sizes its buffers from the input fails here instead of taking the machine's memory. The video
# decoder keeps the general bound: the codec library's own frames for the largest stream it takes
# (1920 x 1080) come to about 700 MB under the sanitizers.
decoders=" fuzz_screen_decode fuzz_speex_decode fuzz_desktop_control fuzz_ink_data fuzz_wave_header "

if [ ! -f "$build/CMakeCache.txt" ]; then
    CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DORLIN_FUZZ=ON -DORLIN_BUILD_TESTS=OFF -DORLIN_SANITIZE=ON >/dev/null
fi
cmake --build "$build" --parallel "$jobs" --target "${targets[@]}"

# A parser that leaks on some input fails like one that crashes.
# As in test.sh: no guess at the bounds of a later-loaded library's thread-local block.
export ASAN_OPTIONS=detect_leaks=1:intercept_tls_get_addr=0
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
logs="$build/fuzz-logs"
mkdir -p "$logs"

# One target: new inputs go to a scratch folder, so the committed corpus stays as it is.
run_one() {
    local t="$1" rss=2048
    [[ "$decoders" == *" $t "* ]] && rss=512
    local work="$build/fuzz-corpus/$t"
    mkdir -p "$work"
    if "$build/bin/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb="$rss" -max_len=65536 \
        -print_final_stats=1 "$work" "fuzz/corpus/$t" >"$logs/$t.log" 2>&1; then
        echo "run-fuzz: $t passed (${seconds}s, rss limit ${rss} MB)"
    else
        echo "run-fuzz: $t FAILED; its log ($logs/$t.log) ends:"
        tail -n 60 "$logs/$t.log"
        return 1
    fi
}

echo "run-fuzz: ${#targets[@]} targets, ${seconds}s each, $jobs at once"
failed=()
running=0
declare -A names
# Waits for any one target to end and notes it when it failed.
collect() {
    local status=0 ended=""
    wait -n -p ended || status=$?
    [ "$status" -ne 0 ] && failed+=("${names[$ended]}")
    running=$((running - 1))
}
for t in "${targets[@]}"; do
    [ "$running" -ge "$jobs" ] && collect
    run_one "$t" &
    names[$!]="$t"
    running=$((running + 1))
done
while [ "$running" -gt 0 ]; do
    collect
done
if [ ${#failed[@]} -gt 0 ]; then
    echo "run-fuzz: failed: ${failed[*]}"
    exit 1
fi
echo "run-fuzz: all ${#targets[@]} targets passed"
