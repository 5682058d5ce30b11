#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in their own build folder and runs each for a bounded
# time on the committed seed corpus. Usage: scripts/run-fuzz.sh [seconds per target, default 30]
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-30}"
build="${ORLIN_FUZZ_BUILD:-build-fuzz}"
targets=(
    fuzz_frame_reader
    fuzz_mes_reader
    fuzz_rtf_reader
    fuzz_stored_note
    fuzz_attach_status
    fuzz_team_chart
    fuzz_session_lists
    fuzz_enc_password
    fuzz_udp_channel
    fuzz_call_packing
    fuzz_wave_header
    fuzz_code_format
    fuzz_peer_records
    fuzz_client_reply
    fuzz_plugin_package
    fuzz_plugin_catalogue
    fuzz_av_protocol
    fuzz_xvid_decode
    fuzz_speex_decode
    fuzz_ink_data
    fuzz_buddy_list
    fuzz_screen_decode
    fuzz_v7_reader
    fuzz_portal_get
    fuzz_school_group
    fuzz_member_list
    fuzz_desktop_control
    fuzz_file_transfer
    fuzz_xmlrpc
    fuzz_json
    fuzz_desktop_host
)

CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DORLIN_FUZZ=ON -DORLIN_BUILD_TESTS=OFF -DORLIN_SANITIZE=ON >/dev/null
cmake --build "$build" --target "${targets[@]}"

export ASAN_OPTIONS=detect_leaks=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
for t in "${targets[@]}"; do
    # New inputs go to a scratch folder, so the committed corpus stays as it is.
    work="$build/fuzz-corpus/$t"
    mkdir -p "$work"
    echo "run-fuzz: $t for ${seconds}s"
    "$build/bin/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
        -print_final_stats=1 "$work" "fuzz/corpus/$t"
done
