# Sourced by each step of the outside stage (its *.sh but run.sh) once `build` is set:
# the build's paths (outside-paths.sh), the step's work folder in the (temporary) HOME, named
# after the step, as the current folder, and what several steps use.
source "$build/outside-paths.sh"
work=$HOME/$(basename "$0" .sh)
mkdir -p "$work"
cd "$work"

fail() { echo "FAILED: $*"; exit 1; }

# The built VST3 and LV2 into ~/.vst3 and ~/.lv2, where a user's own copies go.
install_bundles() { cmake -DVST3_BUNDLE="$vst3" -DLV2_BUNDLE="$lv2" -P "$install_script" >/dev/null; }

# Puts a check's name after the "ok: " or "FAILED: " of tz5-outside's verdict on standard input.
labelled() { awk -v what="$1" '{ sub(/: /, ": " what ": ") } 1'; }

# The LV2's input control ports as lilv reads them from the installed bundle (LV2_PATH or
# ~/.lv2), so the checks expect what every LV2 host is told.
#   control_ports URI    one line per port in index order, tab-separated:
#                        symbol, name, default, "toggled" or "-", "enabled" for the host's
#                        bypass port (lv2:enabled) or "-"
control_ports() {
    lv2info "$1" | awk -v OFS='\t' '
        function flush() {
            if (control && input) print symbol, name, default, toggled, enabled
            control = input = 0; symbol = name = default = ""; toggled = enabled = "-"
        }
        /^\tPort [0-9]+:$/ { flush(); inport = 1; next }
        !inport { next }
        /lv2core#ControlPort$/ { control = 1 }
        /lv2core#InputPort$/ { input = 1 }
        /lv2core#toggled$/ { toggled = "toggled" }
        /Designation: .*lv2core#enabled$/ { enabled = "enabled" }
        /^\t\tSymbol: / { symbol = $2 }
        /^\t\tName: / { sub(/^\t\tName: +/, ""); name = $0 }
        /^\t\tDefault: / { default = $2 }
        END { flush() }'
}
