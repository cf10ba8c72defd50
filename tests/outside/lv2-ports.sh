# Sourced by the outside checks: the LV2's input control ports as lilv reads them from the
# installed bundle (LV2_PATH or ~/.lv2), so the checks expect what every LV2 host is told.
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
