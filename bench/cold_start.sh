#!/usr/bin/env bash
# Cold start, run by hand: starts the messenger and a bare Qt window under Xvfb five times each,
# in turns, and prints the medians of the time from the start to the window being viewable, and
# their ratio (goal: at most 1.3). Usage: bench/cold_start.sh [build folder, default build-bench]
# The build folder needs the targets Orlin, bench_bare_window and bench_map_watch; bench/ is
# configured only with ORLIN_BUILD_TESTS on, e.g. cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${1:-build-bench}/bin
rounds=${ROUNDS:-5}
login_title='Tavin군 메신저'

if [ -z "${COLD_START_DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1280x1024x24" env COLD_START_DISPLAY=1 "$0" "$@"
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/orlin-cold.XXXXXX")
chmod 700 "$work"
trap 'rm -rf "$work"' EXIT

# Milliseconds from starting the program to its window named $1 being viewable. The watcher
# connects to the display before it starts the program and is told of the map as it happens.
time_to_window() {
    local title=$1
    shift
    if ! "$bin/bench_map_watch" "$title" "$@"; then
        echo "cold_start: $1 did not show \"$title\"" >&2
        exit 1
    fi
}

median() {
    sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

orlin=() bare=()
for ((round = 0; round < rounds; ++round)); do
    # Each messenger start gets fresh settings and data folders: a first start, as cold as it gets.
    home="$work/round$round"
    mkdir -p "$home/config" "$home/data" "$home/cache" "$home/runtime"
    chmod 700 "$home/runtime"
    bare+=("$(time_to_window 'bare window' "$bin/bench_bare_window")")
    orlin+=("$(XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" \
        XDG_RUNTIME_DIR="$home/runtime" time_to_window "$login_title" "$bin/Orlin")")
done
orlin_ms=$(printf '%s\n' "${orlin[@]}" | median)
bare_ms=$(printf '%s\n' "${bare[@]}" | median)
echo "Orlin to its login form: ${orlin[*]} ms (median $orlin_ms)"
echo "bare Qt window:          ${bare[*]} ms (median $bare_ms)"
awk -v o="$orlin_ms" -v b="$bare_ms" 'BEGIN { printf "ratio %.2f (goal at most 1.3)\n", o / (b > 0 ? b : 1) }'
