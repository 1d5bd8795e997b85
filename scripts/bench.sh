#!/bin/bash
# Builds Quorvix and runs every benchmark under bench/, then prints one table:
# each measured figure beside its baseline from the same run, the ratio and the target.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$here/scripts/setup.sh" > /dev/null
build="${QUORVIX_BUILD_DIR:-$here/build}"
export QT_QPA_PLATFORM=offscreen
figures="$(mktemp)"
output="$(mktemp)"
trap 'rm -f "$figures" "$output"' EXIT
for program in "$build"/bench/bench_*; do
    [ -f "$program" ] && [ -x "$program" ] || continue
    echo "== $(basename "$program")"
    "$program" > "$output" 2>/dev/null || echo "(exited with status $?)"
    grep -v '^FIGURE' "$output" || true
    grep '^FIGURE' "$output" >> "$figures" || true
done
echo
printf '%-44s %12s  %-26s %12s  %-8s %7s  %s\n' "figure" "measured" "baseline" "baseline" "unit" "ratio" "target"
awk -F'\t' '{ printf "%-44s %12.3f  %-26s %12.3f  %-8s %7.3f  %s\n", $2, $3, $4, $5, $6, $7, $8 }' "$figures"
