#!/bin/bash
# Sets up, builds and starts Quorvix. Needs a display: on a machine without one
# it starts the program under xvfb-run.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$here/scripts/setup.sh"
binary="${QUORVIX_BUILD_DIR:-$here/build}/quorvix"
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    exec "$binary" "$@"
else
    echo "No display: starting Quorvix under xvfb-run."
    exec xvfb-run -a -s "-screen 0 1280x800x24" "$binary" "$@"
fi
