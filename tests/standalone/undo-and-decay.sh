#!/usr/bin/env bash
# The Standalone program on a virtual X screen, driven with real mouse and keyboard events
# (xdotool): drag Dry/Wet, press Ctrl+Z, and the value bubble reads as it did at 70/30 again;
# hovering Size shows the decay time after the value (its bubble grows by " · 2.4 s").
#   undo-and-decay.sh STANDALONE-PROGRAM TZ5-OUTSIDE [SCREENSHOT-FOLDER]
# Needs xvfb, x11-apps (xwd, xwininfo), imagemagick and xdotool; uses the current DISPLAY when
# there is one, else starts its own Xvfb. Run it in a temporary HOME (the CTest launcher does).
set -euo pipefail

app=${1:?usage: undo-and-decay.sh STANDALONE-PROGRAM TZ5-OUTSIDE [SCREENSHOT-FOLDER]}
outside=${2:?usage: undo-and-decay.sh STANDALONE-PROGRAM TZ5-OUTSIDE [SCREENSHOT-FOLDER]}
shots=${3:-}
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1920x1080x24" "$0" "$@"
fi

fail() { echo "undo-and-decay: $*" >&2; exit 1; }
. "$(dirname "$0")/standalone.sh"
on_exit='[ -n "$shots" ] && cp "$work"/*.png "$shots"/ 2>/dev/null'

open_at_mix "$outside" "$app"
read -r size_x size_y _ < <("$outside" knob size)

# Dry/Wet at 70/30: hover and look at its bubble.
hover "$mx" "$my" 0.8
grab "$mix_bubble" mix-start

# Drag it up by 60 pixels; the bubble follows the value.
xdotool mousedown 1
for _ in $(seq 6); do xdotool mousemove_relative -- 0 -10; sleep 0.05; done
sleep 0.3
grab "$mix_bubble" mix-dragged
xdotool mouseup 1
sleep 0.3
differs mix-start mix-dragged || fail "the drag did not change the Dry/Wet bubble"

# Ctrl+Z (the click of the drag gave the editor the keyboard), then hover again.
xdotool key ctrl+z
sleep 0.5
hover "$mx" "$my" 0.8
grab "$mix_bubble" mix-undone
differs mix-start mix-undone && fail "after Ctrl+Z the Dry/Wet bubble does not read as at 70/30"

# Size: the bubble first shows the value, and grows once the decay time is measured.
read -r sx sy < <(knob_point "$size_x" "$size_y")
size_bubble=$(bubble_area "$sx" "$sy")
hover "$sx" "$sy" 0.05
grab "$size_bubble" size-first
grown=
for _ in $(seq 1 60); do
    sleep 0.25
    grab "$size_bubble" size-later
    if differs size-first size-later; then grown=1; break; fi
done
[ -n "$grown" ] || fail "hovering Size never showed the decay time"
sleep 0.5
grab "$size_bubble" size-final
kill -0 "$pid" 2>/dev/null || { cat "$work/out.log" >&2; fail "the program died"; }
echo "undo-and-decay: Ctrl+Z brought Dry/Wet back to its 70/30 bubble; the Size bubble added the decay time"
