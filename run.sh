#!/usr/bin/env bash
# Installs what is missing, builds, starts the test service with its demo users on a loopback
# address and the messenger against it. Arguments go to the messenger's command line.
# ORLIN_RUN_ADDRESS picks another loopback address (default 127.0.0.2).
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps.sh
cmake -S . -B build-run -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORLIN_BUILD_TESTS=OFF
cmake --build build-run --parallel "$(nproc)"

bin=build-run/bin
address=${ORLIN_RUN_ADDRESS:-127.0.0.2}

# The shipped settings stay untouched: this run gets a copy naming the local web server.
run_dir=$(mktemp -d "${TMPDIR:-/tmp}/orlin-run.XXXXXX")
chmod 700 "$run_dir"
server_pid=""
cleanup() {
    if [ -n "$server_pid" ]; then
        kill "$server_pid" 2>/dev/null || true
        wait "$server_pid" 2>/dev/null || true
    fi
    rm -rf "$run_dir"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
sed -e "s/^WebServer=.*/WebServer=$address/" -e "s/^CallRouter=.*/CallRouter=$address/" \
    -e "s/^RemoteRelayAddress=.*/RemoteRelayAddress=$address/" \
    -e "s|^SchoolGroupUrl=.*|SchoolGroupUrl=http://$address:6935/orlin/xml/SchoolGroup.zip|" \
    "$bin/orlin.conf" >"$run_dir/orlin.conf"
chmod 600 "$run_dir/orlin.conf"

"$bin/orlin-testserver" --login --listen "$address" --site "$run_dir/orlin.conf" --files "$run_dir/files" \
    >"$run_dir/testserver.log" 2>&1 &
server_pid=$!
sleep 0.5
if ! kill -0 "$server_pid" 2>/dev/null; then
    echo "run.sh: the test service did not start:" >&2
    cat "$run_dir/testserver.log" >&2
    exit 1
fi
echo "run.sh: test service on $address (its log: $run_dir/testserver.log while the messenger runs)"

# The plug-ins of this build, installed where a messenger with these data and settings folders
# looks for them (the test service's catalogue names them under their service numbers).
install_plugins() {
    local data_home=$1 config_home=$2
    local plugin_dir="$data_home/Tavin Messenger/plugin"
    mkdir -p "$plugin_dir"
    cp -r "$bin/plugin/." "$plugin_dir/"
    # Test stand-in: the test service's host program plays the deployment's OrlinHost, so that an
    # accepted remote-control request opens the viewer on this run's gateway.
    cp "$bin/orlin-testhost" "$plugin_dir/107/Quarn/OrlinHost"
    # The remote-support programs that remote control from the buddy menus and the chat starts
    # are played by the same program: the asking side runs this build's OrlinViewer, the
    # accepting side offers its desktop, both on this run's gateway.
    mkdir -p "$config_home/runRemoteViewer" "$config_home/runRemoteServer"
    ln -sf "$PWD/$bin/orlin-testhost" "$config_home/runRemoteViewer/runRemoteViewer"
    ln -sf "$PWD/$bin/orlin-testhost" "$config_home/runRemoteServer/runRemoteServer"
}
install_plugins "${XDG_DATA_HOME:-$HOME/.local/share}" "${XDG_CONFIG_HOME:-$HOME/.config}"

# ORLIN_SECOND_USER names a demo user for a second messenger beside the first; it opens its
# login form, where that user signs in (no "/login": a web login of the id alone would be
# refused by the test service). It keeps its settings, data and runtime folders in the run's
# folder, so the two programs do not meet as one instance; its plug-ins are installed there too,
# so it can answer the first one's requests.
second_pid=""
if [ -n "${ORLIN_SECOND_USER:-}" ]; then
    second="$run_dir/second"
    mkdir -p "$second/config" "$second/data" "$second/cache" "$second/runtime"
    chmod 700 "$second" "$second/runtime"
    install_plugins "$second/data" "$second/config"
    XDG_CONFIG_HOME="$second/config" XDG_DATA_HOME="$second/data" XDG_CACHE_HOME="$second/cache" \
        XDG_RUNTIME_DIR="$second/runtime" ORLIN_SITE_SETTINGS="$run_dir/orlin.conf" \
        "$bin/Orlin" &
    second_pid=$!
    echo "run.sh: a second messenger: sign in there as $ORLIN_SECOND_USER (its folders: $second)"
fi

ORLIN_SITE_SETTINGS="$run_dir/orlin.conf" "$bin/Orlin" "$@" &
orlin_pid=$!
# Ctrl-C or a TERM to this script ends the messengers through their own shutdown: one request each
# (a later one would cut a slow shutdown short).
ended_by_signal=""
trap 'ended_by_signal=1; kill -TERM "$orlin_pid" $second_pid 2>/dev/null || true' INT TERM
status=0
wait "$orlin_pid" || status=$?
# A trapped signal ends the first wait early; the second waits for the shutdown to finish.
wait "$orlin_pid" 2>/dev/null || true
if [ -n "$second_pid" ]; then
    [ -n "$ended_by_signal" ] || kill -TERM "$second_pid" 2>/dev/null || true
    wait "$second_pid" 2>/dev/null || true
fi
exit "$status"
