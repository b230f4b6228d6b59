#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test. The credential-store tests need a
# private D-Bus session with an unlocked keyring, which this starts.
. "$(dirname "$0")/common.sh"
exec dbus-run-session -- bash -c '
  printf "ci" | gnome-keyring-daemon --unlock --components=secrets >/dev/null
  ctest --test-dir build --output-on-failure -j "$(nproc)"'
