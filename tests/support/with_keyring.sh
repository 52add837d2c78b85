#!/bin/sh
# Runs a test program with a session bus and an unlocked secret service of its own.
set -e
export HOME="$(mktemp -d)"
trap 'rm -rf "$HOME"' EXIT
printf 'varnel-test' | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1
"$@"
