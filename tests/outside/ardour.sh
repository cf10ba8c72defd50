#!/usr/bin/env bash
# Ardour 7, headless (ardour7-lua on its dummy backend), as a new user would use the plug-in:
# both formats listed, each on a stereo track holding the test signal, Dry/Wet fully wet through
# Ardour's automation control, bounce, save, close, reopen, bounce again (ardour-session.lua).
# The VST3's bounces must equal tz5-render's output; the LV2's must match its levels and decay,
# and the LV2 state Ardour saved must hold the value.
#   ardour.sh BUILD_DIR        (run in a temporary HOME: the bundles are installed there)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$1
source "$build/outside-paths.sh"
work=$HOME/ardour
mkdir -p "$work"
cd "$work"
session=$work/session
samples=192000 # the burst signal's length at 48 kHz

# The VST3 is processed exactly as tz5-render processes it (same input, settings and order of
# operations; the engine's result does not depend on the block length, Ardour's 1024 samples or
# the renderer's 512), and the signal's leading silence leaves Ardour's 64-sample fade-in nothing
# to change: the bounce is sample-identical here, so anything above float rounding is a fault.
vst3_limit_db=-100
# LV2: JUCE's LV2 wrapper never resets the plug-in when it is activated, so the plates'
# modulation runs on from wherever it was: levels of 50 ms windows down to 50 dB below the
# loudest differ by up to about 2.6 dB (measured), while the default Dry/Wet (30 % wet) or a lost
# value shows 8 dB or more.
window_ms=50 range_db=50 tolerance_db=4

fail() { echo "FAILED: $*"; exit 1; }

ardour_step() { # step name; every Ardour run under a timeout (ardour7-export hangs; this must not)
    local start=$SECONDS
    timeout -k 10 180 ardour7-lua "$here/ardour-session.lua" "$1" "$session" tz5 "$samples" >"$1.log" 2>&1 \
        || { tail -n 30 "$1.log"; fail "Ardour step $1"; }
    echo "ardour step $1: $((SECONDS - start)) s"
}
lines() { sed -n "s/^$1 $2 //p" "$3"; } # tag, track, log

join_bounce() { # log, track, output
    local files
    mapfile -t files < <(lines BOUNCE "$2" "$1")
    [ ${#files[@]} -eq 2 ] || fail "$2: bounce gave ${#files[@]} files"
    "$outside" join "${files[0]}" "${files[1]}" "$3"
}

cmake -DVST3_BUNDLE="$vst3" -DLV2_BUNDLE="$lv2" -P "$install_script" >/dev/null
# Ardour lists a VST3 only after its scanner has indexed it.
LD_LIBRARY_PATH=/usr/lib/ardour7 timeout -k 10 120 /usr/lib/ardour7/ardour-vst3-scanner \
    "$HOME/.vst3/$(basename "$vst3")" >scan.log 2>&1 || { tail scan.log; fail "Ardour's VST3 scanner"; }

"$outside" signal burst signal.wav
"$render" signal.wav -o wet.wav --set mix=1 --tail 0 >/dev/null

ardour_step record
for format in LV2 VST3; do
    grep -qx "LISTED $format" record.log || fail "Ardour does not list the plug-in as $format"
done
echo "ok: Ardour lists the plug-in as LV2 and as VST3"
for t in vst3 lv2; do
    mapfile -t sources < <(lines SOURCE $t record.log)
    [ ${#sources[@]} -eq 2 ] || fail "track $t recorded ${#sources[@]} files"
    "$outside" split signal.wav "${sources[@]}"
done

ardour_step bounce
# The parameters' names as the plug-in describes them (the LV2's Turtle labels).
mapfile -t names < <(awk '/a lv2:Parameter/ { p = 1 } p && /rdfs:label/ { sub(/.*rdfs:label "/, ""); sub(/" ;.*/, ""); print; p = 0 }' "$lv2/dsp.ttl")
[ ${#names[@]} -eq 10 ] || fail "the LV2 describes ${#names[@]} parameters, not ten"
for t in vst3 lv2; do
    shown=",$(lines PARAMS $t bounce.log | cut -d' ' -f2-),"
    for n in "${names[@]}"; do
        [[ $shown == *",$n,"* ]] || fail "Ardour shows no \"$n\" on the $t plug-in: $shown"
    done
    echo "ok: Ardour shows the $t plug-in's ten parameters"
    join_bounce bounce.log $t $t-first.wav
done
"$outside" compare vst3-first.wav wet.wav $vst3_limit_db | sed 's/^ok: /ok: VST3 first bounce vs tz5-render: /'
"$outside" envelope lv2-first.wav wet.wav 0 $window_ms $range_db $tolerance_db | sed 's/^ok: /ok: LV2 first bounce: /'

ardour_step reopen
for t in vst3 lv2; do
    lines PLUGIN $t reopen.log | grep -q "$plugin_name" || fail "$t: no plug-in after reopening"
    join_bounce reopen.log $t $t-again.wav
done
[ "$(lines VALUE vst3 reopen.log)" = 1.0 ] || fail "VST3 Dry/Wet after reopening: $(lines VALUE vst3 reopen.log)"
echo "ok: VST3 Dry/Wet came back as 1.0"
# Ardour 7.3 shows 0 for an LV2's properties (it never reads them back): ask the saved state.
state=$(grep -rhoz "StateString> \"[^\"]*\"" "$session/plugins" | tr -d '\0' | sed 's/.*> "//; s/"$//' | tail -n 1)
saved=$("$outside" state-text "$state" mix)
wanted=$("$outside" state-text "$("$outside" state-encode mix=1)" mix)
[ "$saved" = "$wanted" ] || fail "LV2 state saved by Ardour holds Dry/Wet $saved, not $wanted"
echo "ok: the LV2 state Ardour saved holds Dry/Wet $saved"
"$outside" compare vst3-again.wav wet.wav $vst3_limit_db | sed 's/^ok: /ok: VST3 bounce after reopening vs tz5-render: /'
"$outside" envelope lv2-again.wav wet.wav 0 $window_ms $range_db $tolerance_db | sed 's/^ok: /ok: LV2 bounce after reopening: /'
