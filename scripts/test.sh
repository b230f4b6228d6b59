#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test; then builds the sanitizer tree,
# runs the whole suite again there and fuzzes every reader for a bounded time
# (scripts/sanitizzatori.sh). The credential-store tests need a private D-Bus session with
# an unlocked keyring, which this starts.
. "$(dirname "$0")/common.sh"
dbus-run-session -- bash -c '
  printf "ci" | gnome-keyring-daemon --unlock --components=secrets >/dev/null
  ctest --test-dir build --output-on-failure -j "$(nproc)"'
exec bash scripts/sanitizzatori.sh
