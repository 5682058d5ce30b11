#!/usr/bin/env bash
# Cold start, run by hand: starts the messenger and a bare Qt window under Xvfb five times each,
# in turns, and prints the medians of the time from the start to the window being viewable, and
# their ratio (goal: at most 1.3). A bare form with text (the login form's kinds of controls) is
# timed beside them as the floor of any window that draws text, once on its own and once with the
# messenger's shared libraries loaded, and each figure carries the page faults the program had
# taken by its map.
# Usage: bench/cold_start.sh [build folder, default build-bench]
# The build folder needs the targets Orlin, bench_bare_window, bench_bare_form,
# bench_bare_form_linked and bench_map_watch;
# bench/ is configured only with ORLIN_BUILD_TESTS on, e.g.
# cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -gt 1 ] || [[ ${1:-} == -* ]] || [ ! -d "${1:-build-bench}/bin" ]; then
    echo "usage: $0 [build folder holding bin/, default build-bench]" >&2
    exit 2
fi
bin=${1:-build-bench}/bin
rounds=${ROUNDS:-5}
login_title='Tavin군 메신저'

# A desktop session has a display and a session bus: without a bus the first program to ask for
# one would start a bus launcher of its own (a fork of the whole program) as part of its start.
if [ -z "${COLD_START_DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1280x1024x24" env COLD_START_DISPLAY=1 dbus-run-session -- "$0" "$@"
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/orlin-cold.XXXXXX")
chmod 700 "$work"
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime"

# "<milliseconds> <page faults>" from starting the program to its window named $1 being viewable.
# The watcher connects to the display before it starts the program and is told of the map as it
# happens.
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

orlin=() bare=() form=() linked=()
for ((round = 0; round < rounds; ++round)); do
    # Each messenger start gets fresh settings and data folders: a first start, as cold as it gets.
    home="$work/round$round"
    mkdir -p "$home/config" "$home/data" "$home/cache" "$home/runtime"
    chmod 700 "$home/runtime"
    bare+=("$(time_to_window 'bare window' "$bin/bench_bare_window")")
    form+=("$(time_to_window 'bare form' "$bin/bench_bare_form")")
    linked+=("$(time_to_window 'bare form' "$bin/bench_bare_form_linked")")
    orlin+=("$(XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" \
        XDG_RUNTIME_DIR="$home/runtime" time_to_window "$login_title" "$bin/Orlin")")
done

# Column $1 of the figures that follow: the median.
median_of() {
    local column=$1
    shift
    printf '%s\n' "$@" | cut -d' ' -f"$column" | median
}

# One line per program: each start's milliseconds, their median and the median page faults.
report() {
    local name=$1
    shift
    printf '%-29s %s ms (median %s, page faults %s)\n' "$name:" "$(printf '%s\n' "$@" | cut -d' ' -f1 | tr '\n' ' ')" \
        "$(median_of 1 "$@")" "$(median_of 2 "$@")"
}

orlin_ms=$(median_of 1 "${orlin[@]}")
bare_ms=$(median_of 1 "${bare[@]}")
form_ms=$(median_of 1 "${form[@]}")
linked_ms=$(median_of 1 "${linked[@]}")
report 'Orlin to its login form' "${orlin[@]}"
report 'bare Qt window' "${bare[@]}"
report 'bare form with text' "${form[@]}"
report "bare form, Orlin's libraries" "${linked[@]}"
awk -v o="$orlin_ms" -v b="$bare_ms" -v f="$form_ms" -v l="$linked_ms" 'BEGIN {
    b = b > 0 ? b : 1
    printf "ratio %.2f (goal at most 1.3); the bare form with text: %.2f, with Orlin\047s libraries: %.2f\n",
        o / b, f / b, l / b
}'
