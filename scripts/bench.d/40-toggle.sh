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
wine "$bench"
