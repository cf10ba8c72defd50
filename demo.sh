#!/usr/bin/env bash
# Installs what building needs (tools/setup.sh build), builds the renderer and renders the
# built-in demo through the reverb.
# Extra arguments go to tz5-render (see README).
set -euo pipefail
cd "$(dirname "$0")"
tools/setup.sh build
export CCACHE_BASEDIR=$(pwd)
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j "$(nproc)" --target tz5-render
mkdir -p out
if [ $# -eq 0 ]; then
    set -- --output out/demo.wav --plot out/demo.png
fi
exec build/release/tools/tz5-render "$@"
