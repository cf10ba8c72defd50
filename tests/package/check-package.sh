#!/usr/bin/env bash
# Builds the Debian package and checks it as a user would get it, without installing it: unpacks
# it into a temporary root (dpkg-deb -x) and runs everything from there.
#   check-package.sh CMAKE BUILD_DIR PACKAGE.deb HOST_TESTS LV2_URI
# HOST_TESTS is the host-level test program (tests/host); it loads the unpacked bundles by path.
# Runs under tests/with-temp-home.sh (CTest test "package-check"). Needs dpkg-deb, lintian,
# lilv-utils (lv2ls, lv2info) and file.
set -euo pipefail

usage="usage: check-package.sh CMAKE BUILD_DIR PACKAGE.deb HOST_TESTS LV2_URI"
cmake_command=${1:?$usage} build=${2:?$usage} deb=${3:?$usage} host_tests=${4:?$usage} uri=${5:?$usage}

rm -f "$deb"
"$cmake_command" --build "$build" --target tz5-package >/dev/null
[ -f "$deb" ] || { echo "FAILED: no package at $deb" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/tz5-package.XXXXXX")
trap 'rm -rf "$work"' EXIT
root="$work/root"
failures=0
fail() { echo "FAILED: $*" >&2; failures=$((failures + 1)); }
check() { before=$failures; }
passed() { [ "$failures" -eq "$before" ] && echo "ok: $*"; return 0; }

dpkg-deb -x "$deb" "$root"
echo "unpacked $(basename "$deb") ($(stat -c %s "$deb") bytes)"
usr="$root/usr"
vst3=$(find "$usr/lib/vst3" -mindepth 1 -maxdepth 1 -name '*.vst3' | head -n 1)
lv2=$(find "$usr/lib/lv2" -mindepth 1 -maxdepth 1 -name '*.lv2' | head -n 1)

# The file list: where each part belongs.
check
for path in bin/tz5-reverb bin/tz5-render share/applications/tz5-reverb.desktop \
            share/icons/hicolor/256x256/apps/tz5-reverb.png share/doc/tz5-reverb/copyright \
            share/doc/tz5-reverb/changelog.gz share/doc/tz5-reverb/user-guide.md; do
    [ -f "$usr/$path" ] || fail "the package has no /usr/$path"
done
[ -n "$vst3" ] || fail "no VST3 bundle under /usr/lib/vst3"
[ -n "$lv2" ] || fail "no LV2 bundle under /usr/lib/lv2"
passed "files in place"

# Installed binaries carry no symbol tables.
check
while IFS= read -r -d '' binary; do
    description=$(file -b "$binary")
    case "$description" in
        ELF*", stripped"*) ;;
        ELF*) fail "not stripped: ${binary#"$root"} ($description)" ;;
    esac
done < <(find "$usr" -type f -print0)
passed "binaries stripped"

# lilv finds the unpacked LV2 through LV2_PATH (beside the LV2 core description alone, which
# names its class), with its audio ports, its ten control ports and no required feature.
check
mkdir "$work/lv2-core"
ln -s /usr/lib/lv2/core.lv2 "$work/lv2-core/core.lv2"
export LV2_PATH="$usr/lib/lv2:$work/lv2-core"
if lv2ls | grep -Fx "$uri" >/dev/null; then # grep -q would stop reading: SIGPIPE under pipefail
    info=$(lv2info "$uri")
    for expected in "Name:              Vantrel TZ5 Reverb" "Class:             Reverb Plugin" \
                    "Symbol:      in_l" "Symbol:      in_r" "Symbol:      out_l" "Symbol:      out_r"; do
        grep -Fq "$expected" <<<"$info" || fail "lv2info lacks '$expected'"
    done
    for id in bypass predelay size earlySize earlyLevel band damp width mix mod; do
        grep -Fq "Symbol:      $id" <<<"$info" || fail "lv2info lacks the control port $id"
    done
    ! grep -Fq "Required Features" <<<"$info" || fail "the LV2 requires host features"
    passed "lv2ls and lv2info read the unpacked LV2: class, audio ports, ten control ports"
else
    fail "lv2ls with LV2_PATH=$usr/lib/lv2 does not list $uri"
fi
unset LV2_PATH

# The unpacked renderer renders the demo.
check
if "$usr/bin/tz5-render" -o "$work/demo.wav" >"$work/render.log" 2>&1 && [ -s "$work/demo.wav" ]; then
    passed "tz5-render renders the demo ($(stat -c %s "$work/demo.wav") bytes)"
else
    cat "$work/render.log" >&2
    fail "the unpacked tz5-render did not render the demo"
fi

# The unpacked VST3 and LV2 load in a host and behave as the processor does.
check
if TZ5_VST3_BUNDLE="$vst3" TZ5_LV2_BUNDLE="$lv2" "$host_tests" --gtest_brief=1 >"$work/host.log" 2>&1; then
    passed "host-level tests on the unpacked bundles ($(grep -Eo '[0-9]+ tests?' "$work/host.log" | tail -n 1))"
else
    cat "$work/host.log" >&2
    fail "host-level tests on the unpacked bundles"
fi

# Debian's own checker: no errors. Warnings are listed, and explained in docs/DEVELOPING.md.
lintian --fail-on error --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1 || fail "lintian reports errors"
grep -Ev '^(N:|$)|root privileges' "$work/lintian.log" || true
[ "$failures" -eq 0 ] || { echo "$failures check(s) failed" >&2; exit 1; }
echo "package checks passed: $(basename "$deb")"
