#!/usr/bin/env bash
# The Standalone (JUCE's JACK device) and the LV2 in jalv, on JACK's dummy driver (no sound card).
# tz5-jack-loop plays a test signal into each and records the return, which must hold the reverb
# at tz5-render's levels.
#   jack.sh BUILD_DIR        (run in a temporary HOME: it writes the Standalone's settings there)
set -euo pipefail
build=$1
source "$build/outside-paths.sh"
work=$HOME/jack
mkdir -p "$work"
cd "$work"

pids=()
cleanup() {
    local i
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[i]}" 2>/dev/null && wait "${pids[i]}" 2>/dev/null || true
    done
}
trap cleanup EXIT
trap 'exit 143' TERM INT
fail() { echo "FAILED: $*"; for f in "$work"/*.log; do echo "--- $f"; tail -n 15 "$f"; done; exit 1; }

# Level tolerance against tz5-render, per 50 ms window down to 50 dB below the loudest one: the
# plates' modulation runs freely from the moment a host starts the plug-in, so its phase when the
# signal arrives differs from the renderer's; that moves window levels of the tail by a few dB
# while a wrong gain, a missing wet path or the default Dry/Wet (30 % wet) shows 4 dB or more
# over the whole decay.
window_ms=50 range_db=50 tolerance_db=3
# The return lags by at most a couple of JACK periods (1024 samples).
max_lag=4096

# A server of our own (its name keeps it apart from any other JACK server on the machine) on the
# dummy driver at the signals' rate. Synchronous mode (-S) with a generous client timeout: the
# server waits for every client in each period, so a busy machine delays periods instead of
# dropping a client's output. Xruns the dummy driver reports are its own; the audio is judged.
export JACK_DEFAULT_SERVER=tz5-outside-$$
jackd --no-realtime -S -t 5000 -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 1024 >jackd.log 2>&1 &
pids+=($!)
timeout 20 jack_wait -w >/dev/null 2>&1 || fail "jackd did not start"

"$outside" signal burst burst.wav
"$render" burst.wav -o burst-wet.wav --set mix=1 --tail 0 >/dev/null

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

loop() { # signal, recording, client whose audio ports to use, inputs prefix, outputs prefix
    timeout 60 "$jack_loop" "$1" "$2" "$3:${4}1" "$3:${4}2" "$3:${5}1" "$3:${5}2" 40 >>loop.log 2>&1
}

# --- The Standalone, as a user left it: JACK chosen, input not muted, Dry/Wet fully wet.
mkdir -p "$HOME/.config"
cat >"$HOME/.config/$plugin_name.settings" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName="system"
                 audioDeviceRate="48000.0" audioDeviceBufferSize="256"/>
  </VALUE>
  <VALUE name="shouldMuteInput" val="0"/>
  <VALUE name="filterState" val="$("$outside" state-encode mix=1)"/>
</PROPERTIES>
XML
xvfb-run -a -s "-screen 0 1920x1080x24" "$standalone" >standalone.log 2>&1 &
pids+=($!)
wait_for_port "$plugin_name:out_2" 30 || fail "the Standalone registered no JACK port \"$plugin_name:out_2\""
# Its device is running once it has connected itself to the saved device's ports.
wait_for_connection "$plugin_name:out_2" system:playback_2 30 || fail "the Standalone did not connect to \"system\""
echo "ok: the Standalone opened JACK from its saved settings, ports named \"$plugin_name:in_1/2, out_1/2\""
loop burst.wav standalone-burst.wav "$plugin_name" in_ out_ || fail "playing through the Standalone"
"$outside" envelope standalone-burst.wav burst-wet.wav $max_lag $window_ms $range_db $tolerance_db \
    | sed 's/^ok: /ok: Standalone: /'
kill "${pids[-1]}"; wait "${pids[-1]}" 2>/dev/null || true; unset 'pids[-1]'

# --- jalv with the LV2 from the (temporary) HOME, its editor embedded, fully wet from its
# command line. jalv names an LV2 property after the last part of its URI ("tz5_reverb_mix").
# jalv's console version (jalv 1.6) hands messages to the plug-in only while a UI is open, so
# there `-c` never reaches an LV2 that exposes parameters as properties, as JUCE's does: the GTK
# version is the one to use.
cmake -DVST3_BUNDLE="$vst3" -DLV2_BUNDLE="$lv2" -P "$install_script" >/dev/null
mix_symbol=$(basename "$lv2_uri" | tr -c 'A-Za-z0-9\n' '_')_mix
xvfb-run -a -s "-screen 0 1920x1080x24" jalv.gtk3 --jack-name=tz5-jalv -c "$mix_symbol=1.0" "$lv2_uri" >jalv.log 2>&1 &
pids+=($!)
wait_for_port "tz5-jalv:audio_out_2" 30 || fail "jalv registered no port tz5-jalv:audio_out_2"
loop burst.wav jalv-burst.wav tz5-jalv audio_in_ audio_out_ || fail "playing through jalv"
"$outside" envelope jalv-burst.wav burst-wet.wav $max_lag $window_ms $range_db $tolerance_db | sed 's/^ok: /ok: jalv: /'
