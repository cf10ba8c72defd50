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

fail() { echo "show-editor: $*" >&2; exit 1; }
. "$(dirname "$0")/standalone.sh"
start_standalone "$app"
wait_for_editor

# It must stay up, and have painted, a moment later (on a loaded machine the first paint may
# take longer: the picture is looked at again for up to 20 s).
sleep 3
colours=0
for _ in $(seq 20); do
    kill -0 "$pid" 2>/dev/null || { cat "$work/out.log" >&2; fail "the program died after opening its window"; }
    xwd -root -silent >"$work/screen.xwd"
    convert "xwd:$work/screen.xwd" "$work/screen.png"
    convert "$work/screen.png" -crop "${width}x${height}+${x}+${y}" +repage "$work/window.png"
    colours=$(convert "$work/window.png" -format '%k' info:)
    [ "$colours" -ge 200 ] && break
    sleep 1
done
[ "$colours" -ge 200 ] || fail "the window shows only $colours colours: the editor was not painted"

if [ -n "$shot" ]; then
    cp "$work/window.png" "$shot"
fi
echo "show-editor: window ${width} x ${height} at ${x},${y} with ${colours} colours; the program stayed up"
