#!/usr/bin/env bash
# Runs one test program with HOME (and so JUCE's user application-data folder) in a fresh
# temporary folder that is removed afterwards, and, where Xvfb is installed, on a virtual screen
# of its own: tests that move the X pointer or hover over controls must not see another test's
# pointer when CTest runs them side by side.
set -u
home=$(mktemp -d "${TMPDIR:-/tmp}/tz5-home.XXXXXX")
xvfb=""
cleanup() {
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
    rm -rf "$home"
}
trap cleanup EXIT
export HOME="$home"
export XDG_CONFIG_HOME="$home/.config"

if command -v Xvfb >/dev/null 2>&1; then
    # -displayfd: the server picks a free display itself, so parallel tests never race for one.
    Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$home/.display" 2>/dev/null &
    xvfb=$!
    for _ in $(seq 500); do
        [ -s "$home/.display" ] && break
        kill -0 "$xvfb" 2>/dev/null || break
        sleep 0.01
    done
    if [ -s "$home/.display" ]; then
        export DISPLAY=":$(head -n 1 "$home/.display")"
    else
        echo "with-temp-home: no virtual screen of its own; using DISPLAY=${DISPLAY:-}" >&2
        kill "$xvfb" 2>/dev/null
        xvfb=""
    fi
fi

"$@"
