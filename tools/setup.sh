#!/usr/bin/env bash
# Installs every Debian package that building, testing, benchmarking and the tools need.
# Non-interactive and idempotent: when everything is present it does nothing.
set -euo pipefail

packages=(
    build-essential cmake ninja-build ccache pkg-config git
    juce-modules-source
    libasound2-dev libfreetype-dev libfontconfig1-dev libx11-dev libxrandr-dev libxinerama-dev
    libxcursor-dev libxext-dev libxcomposite-dev libpng-dev libjpeg-dev zlib1g-dev
    googletest libgtest-dev libbenchmark-dev
    xvfb xauth x11-apps imagemagick xdotool
    lilv-utils lv2-dev liblilv-dev lv2file ecasound lv2proc dragonfly-reverb-lv2
    libjack-jackd2-dev jackd2
    ardour jalv
    dpkg-dev file lintian
    valgrind
    fonts-urw-base35
)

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
