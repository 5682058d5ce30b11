#!/usr/bin/env bash
# Installs what is missing, builds, and starts the programs for a local run.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps.sh
cmake -S . -B build-run -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORLIN_BUILD_TESTS=OFF
cmake --build build-run --parallel "$(nproc)"

if [ ! -x build-run/bin/Orlin ]; then
    echo "run.sh: the libraries are built; there is no program to start yet."
    exit 0
fi
exec build-run/bin/Orlin "$@"
