#!/usr/bin/env bash
# Installs the Debian packages the project needs:
#   tools/setup.sh build   what configuring and building need (the demo: ./demo.sh)
#   tools/setup.sh         everything: the build set and what the tests, the checks in other
#                          hosts, the package check, the benchmarks and the asset tool need
# Non-interactive and idempotent: when everything is present it does nothing.
set -euo pipefail

build_packages=(
    build-essential cmake ninja-build ccache pkg-config git
    juce-modules-source
    libasound2-dev libfreetype-dev libfontconfig1-dev libx11-dev libxrandr-dev libxinerama-dev
    libxcursor-dev libxext-dev libxcomposite-dev libpng-dev libjpeg-dev zlib1g-dev
    lv2-dev libjack-jackd2-dev
    # configuring sets up the tests and the benchmarks too: their libraries and lilv's lv2ls
    googletest libgtest-dev libbenchmark-dev liblilv-dev lilv-utils
)
test_packages=(
    xvfb xauth x11-apps imagemagick xdotool openbox
    lv2file ecasound lv2proc dragonfly-reverb-lv2
    jackd2
    ardour jalv
    dpkg-dev file lintian
    valgrind
    fonts-urw-base35
)

case "${1:-all}" in
    build) packages=("${build_packages[@]}") ;;
    all) packages=("${build_packages[@]}" "${test_packages[@]}") ;;
    *) echo "usage: tools/setup.sh [build|all]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "setup: installing ${missing[*]}"
as_root=()
if [ "$(id -u)" -ne 0 ]; then
    as_root=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -q
"${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
