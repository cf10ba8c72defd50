#!/usr/bin/env bash
# Installs what is needed, builds everything and runs every test:
#   release  the plug-in (VST3, LV2, Standalone), unit tests, renderer, benchmarks, host-level test,
#            and the Debian package, built and checked unpacked (CTest label "package")
#   outside  the release build in other hosts: Ardour, JACK with the Standalone and jalv, the LV2
#            in lv2file, lv2proc and ecasound, and pluginval when a binary is given
#            (TZ5_PLUGINVAL or on PATH)
#   asan     unit and fuzz tests under AddressSanitizer + UndefinedBehaviorSanitizer
#   tsan     the concurrency test under ThreadSanitizer
# Usage: ./test.sh [release] [outside] [asan] [tsan]     (no argument: all four)
set -euo pipefail
cd "$(dirname "$0")"
root=$(pwd)

tools/setup.sh all

stages=("$@")
[ ${#stages[@]} -eq 0 ] && stages=(release outside asan tsan)
jobs=$(nproc)
export CCACHE_BASEDIR="$root"
export CTEST_OUTPUT_ON_FAILURE=1

configure() { # folder, extra cmake arguments...
    local dir=$1; shift
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
}

for stage in "${stages[@]}"; do
    echo "=== $stage ==="
    start=$SECONDS
    case "$stage" in
        release)
            configure build/release
            cmake --build build/release -j "$jobs"
            xvfb-run -a -s "-screen 0 1920x1080x24" ctest --test-dir build/release -j "$jobs" --timeout 600
            ;;
        outside)
            configure build/release
            cmake --build build/release -j "$jobs" --target tz5-outside-programs
            tests/outside/run.sh build/release
            ;;
        asan)
            configure build/asan -DTZ5_SANITIZE=address,undefined -DTZ5_BUILD_HOST_TEST=OFF
            cmake --build build/asan -j "$jobs" --target tz5-tests
            ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
                xvfb-run -a -s "-screen 0 1920x1080x24" ctest --test-dir build/asan -L "unit|fuzz" -j "$jobs" --timeout 900
            ;;
        tsan)
            configure build/tsan -DTZ5_SANITIZE=thread -DTZ5_BUILD_HOST_TEST=OFF
            cmake --build build/tsan -j "$jobs" --target tz5-tsan-tests
            TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1" \
                xvfb-run -a -s "-screen 0 1920x1080x24" ctest --test-dir build/tsan -L tsan --timeout 900
            ;;
        *)
            echo "unknown stage: $stage" >&2
            exit 2
            ;;
    esac
    echo "=== $stage passed in $((SECONDS - start)) s ==="
done
