# Sourced by the Standalone checks: starts the program and finds its editor window.
#   start_standalone PROGRAM   starts it in the background (pid), with a work folder (work)
#                              removed on exit together with the program
#   wait_for_editor            sets width height x y of the window "Vantrel TZ5 Reverb" once it
#                              has at least the editor's 797 x 330, or fails
#   knob_point XF YF           a knob's centre in screen pixels, from its place as fractions of the
#                              panel (tz5-outside knob ID) and the panel's aspect (aspect)
#   bubble_area X Y            where a knob's bubble opens, above it at the opening size
#   open_at_mix OUTSIDE PROGRAM   starts the program and waits for its editor; sets mix_x mix_y
#                              aspect (tz5-outside knob mix), mx my and mix_bubble (Dry/Wet's
#                              centre on screen and where its bubble opens)
#   grab AREA NAME, differs A B, hover X Y SECONDS   screenshots of an area and their comparison
# The caller defines fail() and may set on_exit to a command run before the clean-up.

start_standalone() {
    work=$(mktemp -d "${TMPDIR:-/tmp}/tz5-standalone.XXXXXX")
    pid=
    trap 'eval "${on_exit:-}" || true; { [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; } || true; rm -rf "$work"' EXIT
    "$1" >"$work/out.log" 2>&1 &
    pid=$!
}

# The window appears within a few seconds (the audio devices are probed first), on a busy
# machine within 40 s; it is created small and then takes the editor's size. xwininfo lists it as
#   0x200006 "Vantrel TZ5 Reverb": (...)  799x388+561+346  +561+346
wait_for_editor() {
    width=0 height=0 x=0 y=0
    for _ in $(seq 1 400); do
        kill -0 "$pid" 2>/dev/null || { cat "$work/out.log" >&2; fail "the program exited early"; }
        read -r width height x y < <(xwininfo -root -tree 2>/dev/null | grep -F '"Vantrel TZ5 Reverb":' | head -n 1 \
            | grep -oE '[0-9]+x[0-9]+\+-?[0-9]+\+-?[0-9]+ +\+-?[0-9]+\+-?[0-9]+' \
            | sed -E 's/^([0-9]+)x([0-9]+)\+-?[0-9]+\+-?[0-9]+ +\+(-?[0-9]+)\+(-?[0-9]+)$/\1 \2 \3 \4/' || true) || true
        [ "${width:-0}" -ge 797 ] && [ "${height:-0}" -ge 330 ] && return 0
        sleep 0.1
    done
    fail "no window \"Vantrel TZ5 Reverb\" of at least the editor's 797 x 330 appeared (last: ${width}x${height})"
}

# The editor fills the window's width at its bottom; a knob's centre in screen pixels.
knob_point() { # x fraction, y fraction
    awk -v x="$x" -v y="$y" -v w="$width" -v h="$height" -v a="$aspect" -v kx="$1" -v ky="$2" \
        'BEGIN { printf "%d %d\n", x + w * kx, y + h - w * a + w * a * ky }'
}
# Where a knob's bubble opens, above the knob at the opening size, clear of the knob's own arc
# and of the meters: 200 x 50 screen pixels.
bubble_area() { # knob x, knob y
    echo "200x50+$(($1 - 100))+$(($2 - 90))"
}
grab() { # area, name
    xwd -root -silent >"$work/screen.xwd"
    convert "xwd:$work/screen.xwd" -crop "$1" +repage "$work/$2.png"
}
differs() { # picture, picture: true when any pixel differs
    [ "$(compare -metric AE "$work/$1.png" "$work/$2.png" null: 2>&1 || true)" != "0" ]
}
# Leaves the editor and comes back to a knob, so its bubble opens anew.
hover() { # x, y, seconds to wait
    xdotool mousemove 5 5
    sleep 0.5
    xdotool mousemove "$1" "$2"
    sleep "$3"
}

open_at_mix() { # tz5-outside, program
    read -r mix_x mix_y aspect < <("$1" knob mix)
    start_standalone "$2"
    wait_for_editor
    sleep 2
    read -r mx my < <(knob_point "$mix_x" "$mix_y")
    mix_bubble=$(bubble_area "$mx" "$my")
}
