#!/usr/bin/env bash
# Installs the built bundles into the (temporary) HOME as tz5-install does, then asks lilv's own
# tools about the LV2: lv2ls must list its URI and lv2info must read its class and ports.
# Usage: check-installed-lv2.sh CMAKE INSTALL_SCRIPT VST3_BUNDLE LV2_BUNDLE URI
set -euo pipefail
cmake_command=$1 install_script=$2 vst3=$3 lv2=$4 uri=$5

"$cmake_command" "-DVST3_BUNDLE=$vst3" "-DLV2_BUNDLE=$lv2" -P "$install_script"

# grep reads the whole list: with -q it stops early and lv2ls dies of SIGPIPE under pipefail.
lv2ls | grep -Fx "$uri" >/dev/null || { echo "lv2ls does not list $uri"; lv2ls; exit 1; }
info=$(lv2info "$uri")
for expected in "Name:              Vantrel TZ5 Reverb" "Class:             Reverb Plugin" \
                "Author:            Vantrel Audio" "Symbol:      in_l" "Symbol:      out_r" "Symbol:      mix"; do
    grep -Fq "$expected" <<<"$info" || { echo "lv2info lacks '$expected'"; echo "$info"; exit 1; }
done
[ -d "$HOME/.vst3/$(basename "$vst3")" ] || { echo "no VST3 in $HOME/.vst3"; exit 1; }
echo "1 passed, 0 failed"
