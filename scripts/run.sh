#!/bin/sh
# Starts Volutor, or explains how to start it when there is no display.
set -eu
program="$1"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "run: no display found (neither DISPLAY nor WAYLAND_DISPLAY is set)." >&2
    echo "run: start Volutor under a virtual X server instead:" >&2
    echo "       sudo apt-get install xvfb xauth" >&2
    echo "       xvfb-run -a -s '-screen 0 1280x900x24' $program" >&2
    exit 1
fi
exec "$program"
