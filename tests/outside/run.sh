#!/usr/bin/env bash
# The plug-in in hosts made by others (the outside stage of test.sh):
#   pluginval  Tracktion's validator, strictness 10 with editor tests: VST3 by bundle, LV2 by URI
#   ardour     Ardour 7 headless: both formats in a session, bounce, save, reopen, bounce again
#   jack       the Standalone and jalv on JACK's dummy driver: levels and a Dry/Wet sweep
#   cli        the LV2 in lv2file, ecasound and lv2proc: their files equal tz5-render's
# Usage: tests/outside/run.sh BUILD_DIR [pluginval] [ardour] [jack] [cli]      (no step: all four)
# Needs the programs of tests/outside built in BUILD_DIR (target tz5-outside-programs). Each step
# runs in its own temporary HOME under a timeout, so a hang fails instead of stalling; logs stay
# in BUILD_DIR/outside/ and a failed step prints the end of its log. pluginval is not a Debian
# package: its step runs only with a binary given as TZ5_PLUGINVAL=/path/to/pluginval or found on
# PATH, and otherwise says in one line that it was skipped.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(cd "${1:?usage: run.sh BUILD_DIR [pluginval] [ardour] [jack] [cli]}" && pwd)
shift
steps=("$@")
[ ${#steps[@]} -eq 0 ] && steps=(pluginval ardour jack cli)
logs=$build/outside
mkdir -p "$logs"
failed=()

step() { # name, time limit in seconds, command...
    local name=$1 limit=$2 start=$SECONDS status=0
    shift 2
    timeout -k 15 "$limit" "$@" >"$logs/$name.log" 2>&1 || status=$?
    if [ $status -eq 0 ]; then
        echo "outside: $name passed in $((SECONDS - start)) s"
        grep '^ok: ' "$logs/$name.log" | sed 's/^/    /' || true
    else
        [ $status -eq 124 ] && echo "outside: $name timed out after $limit s" \
                            || echo "outside: $name FAILED (exit $status) after $((SECONDS - start)) s"
        echo "    the end of $logs/$name.log:"
        tail -n 40 "$logs/$name.log" | sed 's/^/    | /'
        failed+=("$name")
    fi
    return $status
}

temp_home=$root/tests/with-temp-home.sh

for s in "${steps[@]}"; do
    case "$s" in
        pluginval)
            pluginval=${TZ5_PLUGINVAL:-$(command -v pluginval || true)}
            if [ -z "$pluginval" ]; then
                echo "outside: pluginval skipped (no pluginval on PATH; set TZ5_PLUGINVAL=/path/to/pluginval)"
            elif [ ! -x "$pluginval" ]; then
                echo "outside: pluginval FAILED: TZ5_PLUGINVAL=$pluginval is not an executable"
                failed+=(pluginval)
            else
                step pluginval 1500 "$temp_home" "$here/pluginval.sh" "$build" "$(realpath "$pluginval")" || true
            fi
            ;;
        ardour) step ardour 600 "$temp_home" "$here/ardour.sh" "$build" || true ;;
        jack) step jack 600 "$temp_home" "$here/jack.sh" "$build" || true ;;
        cli) step cli 300 "$temp_home" "$here/cli.sh" "$build" || true ;;
        *) echo "unknown step: $s" >&2; exit 2 ;;
    esac
done

if [ ${#failed[@]} -gt 0 ]; then
    echo "outside: failed: ${failed[*]}"
    exit 1
fi
