#!/usr/bin/env bash
# Starts the Standalone build on a virtual X screen, checks that it stays up and that the screen
# then shows the editor (a window of at least 797 x 330 whose picture is not blank).
#   show-editor.sh STANDALONE-PROGRAM [SCREENSHOT.png]
# Needs xvfb, x11-apps (xwd, xwininfo) and imagemagick; uses the current DISPLAY when there is
# one, else starts its own Xvfb.
set -euo pipefail

app=${1:?usage: show-editor.sh STANDALONE-PROGRAM [SCREENSHOT.png]}
shot=${2:-}
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1920x1080x24" "$0" "$@"
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/tz5-standalone.XXXXXX")
pid=
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "show-editor: $*" >&2; exit 1; }

"$app" >"$work/out.log" 2>&1 &
pid=$!

# The window appears within a few seconds (the audio devices are probed first); it is created
# small and then takes the editor's size. xwininfo lists it as
#   0x200006 "Vantrel TZ5 Reverb": (...)  799x388+561+346  +561+346
window_line() {
    xwininfo -root -tree 2>/dev/null | grep -F '"Vantrel TZ5 Reverb":' | head -n 1 || true
}
width=0 height=0 x=0 y=0
for _ in $(seq 1 150); do
    kill -0 "$pid" 2>/dev/null || { cat "$work/out.log" >&2; fail "the program exited early"; }
    read -r width height x y < <(window_line | grep -oE '[0-9]+x[0-9]+\+-?[0-9]+\+-?[0-9]+ +\+-?[0-9]+\+-?[0-9]+' \
        | sed -E 's/^([0-9]+)x([0-9]+)\+-?[0-9]+\+-?[0-9]+ +\+(-?[0-9]+)\+(-?[0-9]+)$/\1 \2 \3 \4/' || true) || true
    [ "${width:-0}" -ge 797 ] && [ "${height:-0}" -ge 330 ] && break
    sleep 0.1
done
[ "${width:-0}" -ge 797 ] && [ "${height:-0}" -ge 330 ] \
    || fail "no window \"Vantrel TZ5 Reverb\" of at least the editor's 797 x 330 appeared (last: ${width}x${height})"

# It must stay up, and have painted, a moment later.
sleep 3
kill -0 "$pid" 2>/dev/null || { cat "$work/out.log" >&2; fail "the program died after opening its window"; }

xwd -root -silent >"$work/screen.xwd"
convert "xwd:$work/screen.xwd" "$work/screen.png"
convert "$work/screen.png" -crop "${width}x${height}+${x}+${y}" +repage "$work/window.png"
colours=$(convert "$work/window.png" -format '%k' info:)
[ "$colours" -ge 200 ] || fail "the window shows only $colours colours: the editor was not painted"

if [ -n "$shot" ]; then
    cp "$work/window.png" "$shot"
fi
echo "show-editor: window ${width} x ${height} at ${x},${y} with ${colours} colours; the program stayed up"
