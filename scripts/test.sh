#!/bin/bash
# Sets up, builds and runs every test of Quorvix, then builds and runs the whole
# suite once more with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$here/scripts/setup.sh"
build="${QUORVIX_BUILD_DIR:-$here/build}"
(cd "$build" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)")

if [ "${QUORVIX_SKIP_SANITIZERS:-0}" != 1 ]; then
    echo "== The same tests under AddressSanitizer and UndefinedBehaviorSanitizer =="
    QUORVIX_BUILD_DIR="$build-sanitize" QUORVIX_CMAKE_ARGS="-DQUORVIX_SANITIZE=ON" "$here/scripts/setup.sh"
    export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:halt_on_error=1"
    export LSAN_OPTIONS="suppressions=$here/tests/lsan.supp:print_suppressions=0"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
    (cd "$build-sanitize" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)")
fi
