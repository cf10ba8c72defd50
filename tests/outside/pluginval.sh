#!/usr/bin/env bash
# pluginval (Tracktion's validator) at strictness 10 with its editor tests on a virtual screen:
# the VST3 by its bundle path, the LV2 by its URI after installing it into the (temporary) HOME,
# where pluginval looks for LV2s. Each run must pass every test (exit code 0).
#   pluginval.sh BUILD_DIR PLUGINVAL
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$1 pluginval=$2
source "$here/common.sh"

validate() { # what, log
    local start=$SECONDS
    # Strictness 10 takes about a minute per format; 600 s means a hang.
    if ! xvfb-run -a -s "-screen 0 1920x1080x24" timeout -k 10 600 \
            "$pluginval" --strictness-level 10 --validate "$1" >"$2" 2>&1; then
        echo "pluginval failed on $1; the end of $2:"
        tail -n 40 "$2"
        return 1
    fi
    echo "ok: pluginval strictness 10 passed on $1 in $((SECONDS - start)) s"
}

install_bundles
logs=$build/outside
mkdir -p "$logs"
validate "$vst3" "$logs/pluginval-vst3.log"
validate "$lv2_uri" "$logs/pluginval-lv2.log"
