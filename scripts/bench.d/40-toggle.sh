#!/usr/bin/env bash
# The hide/show toggle of Project1.exe under Wine: a press of "&S/H" over 40 ticked windows of
# 40 target programs, then with one of those programs hung (median of several presses each).
# scripts/bench has built $BUILD_DIR already.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
bench="${BUILD_DIR:?set by scripts/bench}/x86_64-cmake/tests/win32/toggle_bench.exe"
echo "== Hide/show toggle =="
source "$root/scripts/lib/wine-session.sh"
wine_session_start "$BUILD_DIR/wine-bench"
trap wine_session_stop EXIT
# The share of processor time that the machine's host took from this one during the run: the
# floor and the hide both stretch with it, the hide more (it asks the window system more).
cpu_ticks() { awk '/^cpu /{ print $9, $2 + $3 + $4 + $5 + $6 + $7 + $8 + $9 }' /proc/stat; }
read -r stolen_before all_before < <(cpu_ticks)
wine "$bench"
read -r stolen_after all_after < <(cpu_ticks)
awk -v s=$((stolen_after - stolen_before)) -v a=$((all_after - all_before)) \
  'BEGIN { printf "processor time taken by the host meanwhile: %.0f%%\n", a ? 100 * s / a : 0 }'
