#!/usr/bin/env bash
# Ardour 7, headless (ardour7-lua on its dummy backend), as a new user would use the plug-in:
# both formats listed, the LV2's factory presets too; each format on a stereo track holding the
# test signal, Dry/Wet fully wet through Ardour's automation control, bounce, save, close,
# reopen, bounce again (ardour-session.lua). Every bounce must equal tz5-render's output; the
# LV2's controls must read their start values in their units once inserted, after rolling and
# after reopening, and what Ardour saved must hold the value.
#   ardour.sh BUILD_DIR        (run in a temporary HOME: the bundles are installed there)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$1
source "$here/common.sh"
session=$work/session
samples=192000 # the burst signal's length at 48 kHz

# The VST3 is processed exactly as tz5-render processes it (same input, settings and order of
# operations; the engine's result does not depend on the block length, Ardour's 1024 samples or
# the renderer's 512; Ardour restarts a VST3 for a bounce, as it changes the block length, so its
# engine starts afresh), and the signal's leading silence leaves Ardour's 64-sample fade-in
# nothing to change: the bounce is sample-identical here, so anything above float rounding is a
# fault.
vst3_limit_db=-100
# The LV2 runs from its insertion on, also while the transport stands, and Ardour does not
# restart it for a bounce (it would tell an LV2 of the new block length only through the options
# interface, which this one does not offer). So the plates' modulation meets the signal at a
# phase that depends on how long Ardour has run it: the samples differ from tz5-render's by as
# much as the tail itself (peak differences of -4.4 to -1.7 dB), the levels of 50 ms windows down
# to 50 dB below the loudest by 1.3 to 1.7 dB (measured), while the default Dry/Wet (30 % wet),
# a lost value, shows 22 dB, and 90/10 still 9 dB.
window_ms=50 range_db=50 tolerance_db=3

ardour_step() { # step name; every Ardour run under a timeout (ardour7-export hangs; this must not)
    local start=$SECONDS
    timeout -k 10 180 ardour7-lua "$here/ardour-session.lua" "$1" "$session" tz5 "$samples" >"$1.log" 2>&1 \
        || { tail -n 30 "$1.log"; fail "Ardour step $1"; }
    echo "ardour step $1: $((SECONDS - start)) s"
}
lines() { sed -n "s/^$1 $2 //p" "$3"; } # tag, track, log
same_as_render() { # VST3 bounce, what
    "$outside" compare "$1" wet.wav $vst3_limit_db | labelled "$2 vs tz5-render"
}
levels_as_render() { # LV2 bounce, what
    "$outside" envelope "$1" wet.wav 0 $window_ms $range_db $tolerance_db | labelled "$2 vs tz5-render"
}

# Each LV2 control, as Ardour shows it at a moment, must read its default (Dry/Wet: the value
# given) and, unless it is a switch, show a unit in its text.
check_lv2_controls() { # log, moment, Dry/Wet's port value
    local -A values texts
    local label value text symbol name default toggled shown=()
    while IFS=$'\t' read -r label value text; do
        values[$label]=$value texts[$label]=$text
    done < <(lines CONTROL lv2 "$1" | sed -n "s/^$2\t//p")
    for p in "${ports[@]}"; do
        IFS=$'\t' read -r symbol name default toggled _ <<<"$p"
        [ "$symbol" = mix ] && default=$3
        [ -n "${values[$name]+set}" ] || fail "Ardour shows no LV2 control \"$name\" $2"
        awk -v a="${values[$name]}" -v b="$default" 'BEGIN { d = a - b; m = b < 0 ? -b : b; exit !(d * d <= 1e-10 * (m > 1 ? m * m : 1)) }' \
            || fail "the LV2's $name reads ${values[$name]} $2, not $default"
        [ "$toggled" = toggled ] || [[ ! ${texts[$name]} =~ ^[-+0-9.e]+$ ]] \
            || fail "Ardour shows the LV2's $name $2 as a bare number (${texts[$name]})"
        shown+=("$name ${texts[$name]}")
    done
    local IFS=,
    echo "ok: the LV2's controls $2: ${shown[*]}" | sed 's/,/, /g'
}

join_bounce() { # log, track, output
    local files
    mapfile -t files < <(lines BOUNCE "$2" "$1")
    [ ${#files[@]} -eq 2 ] || fail "$2: bounce gave ${#files[@]} files"
    "$outside" join "${files[0]}" "${files[1]}" "$3"
}

install_bundles
# Ardour lists a VST3 only after its scanner has indexed it.
LD_LIBRARY_PATH=/usr/lib/ardour7 timeout -k 10 120 /usr/lib/ardour7/ardour-vst3-scanner \
    "$HOME/.vst3/$(basename "$vst3")" >scan.log 2>&1 || { tail scan.log; fail "Ardour's VST3 scanner"; }

# The LV2's input control ports as every LV2 host reads them (symbol, name, default, toggled,
# enabled), the host's bypass port left out: Ardour handles that one itself.
mapfile -t ports < <(LV2_PATH=$HOME/.lv2 control_ports "$lv2_uri" | awk -F'\t' '$5 != "enabled"')
names=()
for p in "${ports[@]}"; do names+=("$(cut -f2 <<<"$p")"); done

"$outside" signal burst signal.wav
"$render" signal.wav -o wet.wav --set mix=1 --tail 0 >/dev/null

ardour_step record
for format in LV2 VST3; do
    grep -qx "LISTED $format" record.log || fail "Ardour does not list the plug-in as $format"
done
echo "ok: Ardour lists the plug-in as LV2 and as VST3"
listed=$(sed -n 's/^PRESET //p' record.log | sort)
factory=$("$render" --list-presets | sed -n 's/^  //p' | sort)
[ -n "$factory" ] && [ "$listed" = "$factory" ] \
    || fail "Ardour lists the LV2's presets as: $(echo $listed); the factory presets are: $(echo $factory)"
echo "ok: Ardour lists the LV2's $(wc -l <<<"$listed") factory presets"
for t in vst3 lv2; do
    mapfile -t sources < <(lines SOURCE $t record.log)
    [ ${#sources[@]} -eq 2 ] || fail "track $t recorded ${#sources[@]} files"
    "$outside" split signal.wav "${sources[@]}"
done

ardour_step bounce
[ ${#names[@]} -eq 10 ] || fail "the LV2 has ${#names[@]} control ports besides the host's bypass, not ten"
for t in vst3 lv2; do
    shown=",$(lines PARAMS $t bounce.log | cut -d' ' -f2-),"
    for n in "${names[@]}"; do
        [[ $shown == *",$n,"* ]] || fail "Ardour shows no \"$n\" on the $t plug-in: $shown"
    done
    echo "ok: Ardour shows the $t plug-in's ten parameters"
    join_bounce bounce.log $t $t-first.wav
done
check_lv2_controls bounce.log inserted 30
check_lv2_controls bounce.log rolled 100
same_as_render vst3-first.wav "VST3 first bounce"
levels_as_render lv2-first.wav "LV2 first bounce"
# What Ardour saved: the port's value in the session, and the plug-in's own state (its tree of
# normalised values) beside it.
port=$(grep -o '<Port symbol="mix" value="[^"]*"' "$session/tz5.ardour" | sed 's/.*value="//; s/"$//')
[ "$port" = 100 ] || fail "the session holds the LV2's Dry/Wet port as \"$port\", not 100"
state=$(find "$session/plugins" -name state.ttl | sort -V | tail -n 1)
saved=$(grep -o ' mix="[^"]*"' "$state" | sed 's/.*="//; s/"$//')
awk -v v="$saved" 'BEGIN { exit !(v == 1) }' || fail "the LV2 state Ardour saved ($state) holds mix=\"$saved\", not 1"
echo "ok: Ardour saved the LV2's Dry/Wet port as $port and its state with mix=$saved"

ardour_step reopen
for t in vst3 lv2; do
    lines PLUGIN $t reopen.log | grep -q "$plugin_name" || fail "$t: no plug-in after reopening"
    join_bounce reopen.log $t $t-again.wav
done
[ "$(lines VALUE vst3 reopen.log)" = 1.0 ] || fail "VST3 Dry/Wet after reopening: $(lines VALUE vst3 reopen.log)"
echo "ok: VST3 Dry/Wet came back as 1.0"
check_lv2_controls reopen.log reopened 100
same_as_render vst3-again.wav "VST3 bounce after reopening"
levels_as_render lv2-again.wav "LV2 bounce after reopening"
