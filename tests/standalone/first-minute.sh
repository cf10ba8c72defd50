#!/usr/bin/env bash
# The Standalone's first minute as a new user meets it, on a virtual X screen under a window
# manager (openbox), with xdotool's real mouse:
#   - one title bar: the window manager's frame, around a window that draws no title bar of its
#     own (it is exactly the settings bar above the editor)
#   - the audio input starts muted and says so; "Unmute" is written to the settings file at once,
#     so a program killed right after and started again starts unmuted
#   first-minute.sh STANDALONE-PROGRAM [SCREENSHOT-FOLDER]
# Needs xvfb, x11-apps (xwd, xwininfo), imagemagick, xdotool and openbox; uses the current DISPLAY
# when there is one, else starts its own Xvfb. Run it in a temporary HOME (the CTest launcher does).
set -euo pipefail

app=${1:?usage: first-minute.sh STANDALONE-PROGRAM [SCREENSHOT-FOLDER]}
shots=${2:-}
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1920x1080x24" "$0" "$@"
fi

fail() { echo "first-minute: $*" >&2; exit 1; }
command -v openbox >/dev/null || fail "openbox is not installed (tools/setup.sh installs it)"
. "$(dirname "$0")/standalone.sh"

# The settings bar above the editor (SettingsBar::height) and the editor at its opening size.
bar=32 editor_width=797 editor_height=330
settings_file="$HOME/.config/Vantrel TZ5 Reverb.settings"

openbox --sm-disable >/dev/null 2>&1 &
wm=$!
on_exit='[ -n "$shots" ] && cp "$work"/*.png "$shots"/ 2>/dev/null; kill $wm 2>/dev/null'
sleep 1

client_window() { xdotool search --name '^Vantrel TZ5 Reverb$' | head -n 1; }
grab_bar() { # name
    xwd -root -silent >"$work/screen.xwd"
    convert "xwd:$work/screen.xwd" -crop "${editor_width}x${bar}+${x}+${y}" +repage "$work/$1.png"
}
# Pixels that differ by more than a shade (hover and antialiasing move a few slightly).
differing() { compare -metric AE -fuzz 10% "$work/$1.png" "$work/$2.png" null: 2>&1 || true; }
muted_setting() { grep -o 'name="shouldMuteInput" val="[^"]*"' "$settings_file" 2>/dev/null | sed -E 's/.*val="([^"]*)"/\1/'; }

start_standalone "$app"
wait_for_editor
sleep 2
read -r width height x y < <(xwininfo -id "$(client_window)" | awk '
    /Absolute upper-left X/ { ax = $NF } /Absolute upper-left Y/ { ay = $NF }
    /Width:/ { w = $NF } /Height:/ { h = $NF } END { print w, h, ax, ay }')
[ "$width" -eq "$editor_width" ] && [ "$height" -eq $((bar + editor_height)) ] \
    || fail "the window is ${width} x ${height}, not the settings bar and the editor alone (${editor_width} x $((bar + editor_height))): it draws a title bar of its own"
frame=$(xwininfo -id "$(client_window)" -tree | awk '/Parent window id/ { print $4 }')
frame_height=$(xwininfo -id "$frame" | awk '/Height:/ { print $NF }')
[ "$frame_height" -gt "$height" ] || fail "openbox gave the window no title bar"

grab_bar muted
[ "$(muted_setting)" != "0" ] || fail "a new user's input is not muted"

# Unmute: the button left of "Settings..." at the bar's right end.
xdotool mousemove $((x + width - 4 - 90 - 6 - 40)) $((y + bar / 2)) click 1
for _ in $(seq 1 30); do [ "$(muted_setting)" = "0" ] && break; sleep 0.1; done
[ "$(muted_setting)" = "0" ] || fail "Unmute was not written to the settings file at once"
grab_bar unmuted
[ "$(differing muted unmuted)" != "0" ] \
    || fail "the bar still shows the input as muted"

# Killed, not closed: the next start keeps the choice.
kill -9 "$pid"
wait "$pid" 2>/dev/null || true
"$app" >"$work/out.log" 2>&1 &
pid=$!
wait_for_editor
sleep 2
read -r x y < <(xwininfo -id "$(client_window)" | awk '/Absolute upper-left X/ { ax = $NF } /Absolute upper-left Y/ { ay = $NF } END { print ax, ay }')
grab_bar restarted
[ "$(differing unmuted restarted)" = "0" ] \
    || fail "after a restart the bar does not show the input unmuted as the user left it"
kill -0 "$pid" 2>/dev/null || { cat "$work/out.log" >&2; fail "the program died"; }
echo "first-minute: one title bar (openbox's); the muted input said so, Unmute was kept across a kill and a restart"
