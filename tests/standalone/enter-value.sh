#!/usr/bin/env bash
# "Enter value..." in the Standalone program on a virtual X screen, with xdotool's real mouse and
# keys: the field opens from the knob's menu with the keyboard, so typed digits and Return set
# Dry/Wet; Escape after a text it cannot read, and a click outside, change nothing. Each result
# is read from the Dry/Wet bubble.
#   enter-value.sh STANDALONE-PROGRAM TZ5-OUTSIDE [SCREENSHOT-FOLDER]
# Needs xvfb, x11-apps (xwd, xwininfo), imagemagick and xdotool; uses the current DISPLAY when
# there is one, else starts its own Xvfb. Run it in a temporary HOME (the CTest launcher does).
set -euo pipefail

app=${1:?usage: enter-value.sh STANDALONE-PROGRAM TZ5-OUTSIDE [SCREENSHOT-FOLDER]}
outside=${2:?usage: enter-value.sh STANDALONE-PROGRAM TZ5-OUTSIDE [SCREENSHOT-FOLDER]}
shots=${3:-}
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1920x1080x24" "$0" "$@"
fi

fail() { echo "enter-value: $*" >&2; exit 1; }
. "$(dirname "$0")/standalone.sh"
on_exit='[ -n "$shots" ] && cp "$work"/*.png "$shots"/ 2>/dev/null'

open_at_mix "$outside" "$app"

# Right button on the knob, the menu's first item from the keyboard, then the keys typed.
enter() { # keys to type into the field...
    xdotool mousemove "$mx" "$my"
    sleep 0.3
    xdotool click 3
    sleep 0.8
    xdotool key Down Return
    sleep 0.8
    xdotool type "$1"
    sleep 0.3
}
bubble_after() { # name
    hover "$mx" "$my" 0.8
    grab "$mix_bubble" "$1"
}

bubble_after start # 70/30
enter 40
xdotool key Return
bubble_after typed
differs start typed || fail "typing 40 and Return did not change Dry/Wet: the field had no keyboard"

enter 70
xdotool key Return
bubble_after back
differs start back && fail "typing 70 and Return did not bring Dry/Wet back to 70/30"

enter abc
xdotool key Return
sleep 0.3
xdotool key Escape
bubble_after unreadable
differs start unreadable && fail "an unreadable text, then Escape, changed Dry/Wet"

enter 10
xdotool mousemove "$x" $((y + height - 5)) click 1 # the panel's bottom left corner
bubble_after outside
differs start outside && fail "a click outside the field changed Dry/Wet"

kill -0 "$pid" 2>/dev/null || { cat "$work/out.log" >&2; fail "the program died"; }
echo "enter-value: typed values reached the field and set Dry/Wet; Escape and a click outside changed nothing"
