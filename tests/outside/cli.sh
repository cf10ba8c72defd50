#!/usr/bin/env bash
# The LV2 in the command-line hosts Debian ships (lv2file, ecasound, lv2proc), found the way a
# user's copy is found: lilv's search of ~/.lv2. Each renders the test signal through it with
# settings given as port values in the editor's units, and must give what tz5-render gives for the
# same settings written as the editor's texts.
#   cli.sh BUILD_DIR        (run in a temporary HOME: the bundles are installed there)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$1
source "$here/common.sh"

# Each host hands the plug-in the same samples and port values as tz5-render hands the processor,
# and the engine's result does not depend on the block length: anything above float rounding is
# a fault (a port value read in other units, a ramp from the defaults, a block cut wrongly).
limit_db=-100

run_host() { # log name, command...: every host under a timeout, its output kept for a failure
    local log=$1
    shift
    timeout -k 5 60 "$@" >"$log.log" 2>&1 || { tail -n 20 "$log.log"; fail "$*"; }
}
same_as() { # test file, reference file, what
    "$outside" compare "$1" "$2" $limit_db | labelled "$3 vs tz5-render"
}

install_bundles
# Only the bundle under test: an installed tz5-reverb package would carry the same URI.
export LV2_PATH=$HOME/.lv2

"$outside" signal burst in.wav
# The settings twice: as LV2 port values, and as the editor shows them.
ports=(mix:100 size:80 predelay:25 band:8000)
"$render" in.wav -o set.wav --tail 0 --set mix=0/100 --set size=80% --set predelay=25ms --set band=8000hz >/dev/null
"$render" in.wav -o preset.wav --tail 0 --preset "Vocal Plate" >/dev/null

# lv2file: ports by symbol; blocks of 5000 frames, longer than the plug-in prepares for when
# the host announces no length.
lv2file_args=()
for p in "${ports[@]}"; do lv2file_args+=(-p "$p"); done
run_host lv2file-set lv2file -b 5000 -i in.wav -o lv2file-set.wav "${lv2file_args[@]}" "$lv2_uri"
same_as lv2file-set.wav set.wav "lv2file ${lv2file_args[*]}"
run_host lv2file-preset lv2file -i in.wav -o lv2file-preset.wav -P "Vocal Plate" "$lv2_uri"
same_as lv2file-preset.wav preset.wav "lv2file -P \"Vocal Plate\""

# lv2proc: ports by symbol, blocks of 1000 frames.
lv2proc_args=()
for p in "${ports[@]}"; do lv2proc_args+=(-c "$p"); done
run_host lv2proc lv2proc -n 1000 -i in.wav -o lv2proc.wav "${lv2proc_args[@]}" "$lv2_uri"
same_as lv2proc.wav set.wav "lv2proc ${lv2proc_args[*]}"

# ecasound: every input control port's value by position; a port left out reads 0 (ecasound does
# not read the defaults), which would turn the host's bypass port on. The others keep their
# defaults as lilv reads them.
values=()
while IFS=$'\t' read -r symbol _ default _ _; do
    value=$default
    for p in "${ports[@]}"; do [ "${p%%:*}" = "$symbol" ] && value=${p#*:}; done
    values+=("$value")
done < <(control_ports "$lv2_uri")
[ ${#values[@]} -eq 11 ] || fail "lilv reads ${#values[@]} input control ports, not eleven"
effect=-elv2:$lv2_uri$(printf ',%s' "${values[@]}")
run_host ecasound ecasound -q -b:8192 -f:f32_le,2,48000 -i in.wav -o ecasound.wav "$effect"
same_as ecasound.wav set.wav "ecasound $effect"
