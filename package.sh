#!/usr/bin/env bash
# Installs what is needed, builds the plug-ins, the Standalone program and the renderer, and
# packs them as a Debian package; prints the package's path on the last line.
set -euo pipefail
cd "$(dirname "$0")"
tools/setup.sh
export CCACHE_BASEDIR=$(pwd)
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j "$(nproc)" --target tz5-package | tee build/release/tz5-package.log
sed -n 's/^CPack: - package: \(.*\) generated\.$/\1/p' build/release/tz5-package.log | tail -n 1
