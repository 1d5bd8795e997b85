#!/bin/bash
# Makes docs/screenshot.png, the README's picture of the main window with
# thumbnails and the preview: the end-to-end test walks its fixture tree on a
# private X server and grabs the window on the way.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$here/scripts/setup.sh" > /dev/null
build="${QUORVIX_BUILD_DIR:-$here/build}"
mkdir -p "$here/docs"
cd "$build"
QUORVIX_ROAD_SCREENSHOT="$here/docs/screenshot.png" ctest -R '^tst_road$' --output-on-failure
echo "Wrote $here/docs/screenshot.png"
