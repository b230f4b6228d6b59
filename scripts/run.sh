#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program.
. "$(dirname "$0")/common.sh"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: starting the program under Xvfb (a virtual X server)."
  exec xvfb-run -a -s "-screen 0 1920x1080x24" build/adif_vek
fi
exec build/adif_vek
