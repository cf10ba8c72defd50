#!/usr/bin/env bash
# Runs one test program with HOME (and so JUCE's user application-data folder) in a fresh
# temporary folder that is removed afterwards.
set -u
home=$(mktemp -d "${TMPDIR:-/tmp}/tz5-home.XXXXXX")
trap 'rm -rf "$home"' EXIT
export HOME="$home"
export XDG_CONFIG_HOME="$home/.config"
"$@"
