#!/usr/bin/env bash
# The Standalone (JUCE's JACK device) and the LV2 in jalv, on JACK's dummy driver (no sound card).
# tz5-jack-loop plays a test signal into each and records the return, which must hold the reverb
# at tz5-render's levels; then, while a tone plays, the mouse turns the editor's Dry/Wet knob from
# wet to dry, and the return must not jump.
#   jack.sh BUILD_DIR        (run in a temporary HOME: it writes the Standalone's settings there)
# Needs a display for the editors (starts its own Xvfb when there is none) and xdotool.
set -euo pipefail
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1920x1080x24" "$0" "$@"
fi
here=$(cd "$(dirname "$0")" && pwd)
build=$1
source "$here/common.sh"

pids=()
end_program() { # pid: asks it to end, then insists (the Standalone may take a minute to close its JACK client)
    kill "$1" 2>/dev/null || return 0
    for _ in $(seq 50); do kill -0 "$1" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
}
cleanup() {
    local i
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do end_program "${pids[i]}"; done
}
trap cleanup EXIT
trap 'exit 143' TERM INT
fail() { echo "FAILED: $*"; for f in "$work"/*.log; do echo "--- $f"; tail -n 15 "$f"; done; exit 1; }

# Level tolerance against tz5-render, per 50 ms window down to 50 dB below the loudest one: the
# plates' modulation runs freely from the moment a host starts the plug-in, so its phase when the
# signal arrives differs from the renderer's; that moves window levels of the tail by up to about
# 2.6 dB (measured), while a wrong gain, a missing wet path or the default Dry/Wet (30 % wet)
# shows 8 dB or more.
window_ms=50 range_db=50 tolerance_db=4
# The return lags by at most a couple of JACK periods (1024 samples).
max_lag=4096

# A server of our own (its name keeps it apart from any other JACK server on the machine) on the
# dummy driver at the signals' rate. Synchronous mode (-S) with a generous client timeout: the
# server waits for every client in each period, so a busy machine delays periods instead of
# dropping a client's output. Xruns the dummy driver reports are its own; the audio is judged.
[ -x "$jack_loop" ] || fail "tz5-jack-loop was not built (target tz5-outside-programs)"

# Each program under test gets a fresh server: a client that is killed can stall a synchronous
# server for a long time.
export JACK_DEFAULT_SERVER=tz5-outside-$$
start_jack() {
    jackd --no-realtime -S -t 5000 -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 1024 >>jackd.log 2>&1 &
    pids+=($!)
    timeout 20 jack_wait -w >/dev/null 2>&1 || fail "jackd did not start"
}
stop_last() { # ends the program started last
    end_program "${pids[-1]}"
    unset 'pids[-1]'
}

"$outside" signal burst burst.wav
"$outside" signal tone tone.wav
"$render" burst.wav -o burst-wet.wav --set mix=1 --tail 0 >/dev/null
"$render" tone.wav -o tone-wet.wav --set mix=1 --tail 0 >/dev/null
read -r knob_x knob_y panel_aspect < <("$outside" mix-knob)

wait_for_port() { # port, seconds
    local i
    for ((i = 0; i < $2 * 10; i++)); do
        jack_lsp 2>/dev/null | grep -Fxq "$1" && return 0
        sleep 0.1
    done
    return 1
}

wait_for_connection() { # port, port it must be connected to, seconds
    local i
    for ((i = 0; i < $3 * 10; i++)); do
        jack_lsp -c "$1" 2>/dev/null | grep -Fxq "   $2" && { sleep 1; return 0; }
        sleep 0.1
    done
    return 1
}

# Turns the Dry/Wet knob of the largest window with this name from fully wet to dry: 20 mouse
# moves of 15 pixels down, 0.1 s apart (250 pixels cover the knob's range). The editor fills the
# window's width and sits at its bottom (above it: the host's title or menu bar).
sweep_knob() { # window name
    local geometry w h x y
    geometry=$(xwininfo -root -tree | grep -F "\"$1\":" \
        | grep -oE '[0-9]+x[0-9]+\+-?[0-9]+\+-?[0-9]+ +\+-?[0-9]+\+-?[0-9]+' \
        | sed -E 's/^([0-9]+)x([0-9]+)\+-?[0-9]+\+-?[0-9]+ +\+(-?[0-9]+)\+(-?[0-9]+)$/\1 \2 \3 \4/' \
        | sort -n -r | head -n 1)
    read -r w h x y <<<"$geometry"
    [ -n "${w:-}" ] || { echo "no window \"$1\""; return 1; }
    local px py
    px=$(awk -v x="$x" -v w="$w" -v k="$knob_x" 'BEGIN { printf "%d", x + w * k }')
    py=$(awk -v y="$y" -v w="$w" -v h="$h" -v k="$knob_y" -v a="$panel_aspect" 'BEGIN { printf "%d", y + h - w * a + w * a * k }')
    xdotool mousemove "$px" "$py" mousedown 1
    for _ in $(seq 20); do
        xdotool mousemove_relative -- 0 15
        sleep 0.1
    done
    xdotool mouseup 1
}

# Plays the tone through a client and sweeps its editor's knob meanwhile.
sweep_during_tone() { # window name, recording, client and its audio ports (as for loop)
    loop tone.wav "$2" "${@:3}" &
    local playing=$!
    sleep 2 # the tone starts 0.5 s into the signal, after the loop has connected
    sweep_knob "$1" || { kill $playing; return 1; }
    wait $playing
}

loop() { # signal, recording, client, its audio ports: input left, right, output left, right
    timeout 60 "$jack_loop" "$1" "$2" "$3:$4" "$3:$5" "$3:$6" "$3:$7" 40 >>loop.log 2>&1
}

start_jack

# --- The Standalone, as a user left it: JACK chosen, input not muted, Dry/Wet fully wet.
mkdir -p "$HOME/.config"
cat >"$HOME/.config/$plugin_name.settings" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName="system"
                 audioDeviceRate="48000.0" audioDeviceBufferSize="1024"/>
  </VALUE>
  <VALUE name="shouldMuteInput" val="0"/>
  <VALUE name="filterState" val="$("$outside" state-encode mix=1)"/>
</PROPERTIES>
XML
"$standalone" >standalone.log 2>&1 &
pids+=($!)
wait_for_port "$plugin_name:out_2" 30 || fail "the Standalone registered no JACK port \"$plugin_name:out_2\""
# Its device is running once it has connected itself to the saved device's ports.
wait_for_connection "$plugin_name:out_2" system:playback_2 30 || fail "the Standalone did not connect to \"system\""
echo "ok: the Standalone opened JACK from its saved settings, ports named \"$plugin_name:in_1/2, out_1/2\""
standalone_ports=("$plugin_name" in_1 in_2 out_1 out_2)
loop burst.wav standalone-burst.wav "${standalone_ports[@]}" || fail "playing through the Standalone"
"$outside" envelope standalone-burst.wav burst-wet.wav $max_lag $window_ms $range_db $tolerance_db \
    | labelled Standalone
sweep_during_tone "$plugin_name" standalone-sweep.wav "${standalone_ports[@]}" || fail "sweeping the Standalone's Dry/Wet"
"$outside" steps standalone-sweep.wav tone.wav tone-wet.wav | labelled "Standalone Dry/Wet sweep"
stop_last # the Standalone
stop_last # its server
start_jack

# --- jalv with the LV2 from the (temporary) HOME, its editor embedded, fully wet from its
# command line: the Dry/Wet port takes the wet share in percent. jalv names its JACK ports after
# the LV2's port symbols.
install_bundles
jalv.gtk3 --jack-name=tz5-jalv -c mix=100 "$lv2_uri" >jalv.log 2>&1 &
pids+=($!)
wait_for_port "tz5-jalv:out_r" 30 || fail "jalv registered no port tz5-jalv:out_r"
# jalv names the UI it embeds: "None" means lilv found no editor in the bundle, and the sweep below
# would drag jalv's own sliders instead.
for _ in $(seq 50); do grep -q '^UI: ' jalv.log && break; sleep 0.1; done
grep -qx "UI: *$lv2_uri#ui" jalv.log || fail "jalv embeds no editor of the LV2 ($(grep '^UI: ' jalv.log || echo 'no UI line'))"
echo "ok: jalv.gtk3 embeds the LV2's editor"
jalv_ports=(tz5-jalv in_l in_r out_l out_r)
loop burst.wav jalv-burst.wav "${jalv_ports[@]}" || fail "playing through jalv"
"$outside" envelope jalv-burst.wav burst-wet.wav $max_lag $window_ms $range_db $tolerance_db | labelled jalv
sweep_during_tone "$plugin_name" jalv-sweep.wav "${jalv_ports[@]}" || fail "sweeping jalv's Dry/Wet"
"$outside" steps jalv-sweep.wav tone.wav tone-wet.wav | labelled "jalv Dry/Wet sweep"
