#!/usr/bin/env bash
# Start-up of the real Project1.exe under Wine, from CreateProcess to its visible main window
# with a filled list, against a bare program that only opens a window and a program with only the
# main window's features (check-box tree, notification icon, same manifest); in turn, medians.
# scripts/bench has built $BUILD_DIR already.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
echo "== Start-up under Wine =="
source "$root/scripts/lib/wine-session.sh"
trap wine_session_stop EXIT
wine_session_start "${BUILD_DIR:?set by scripts/bench}/wine-bench-startup"
# Thirty of each: with ten, the ratio of the medians moved by 0.1 from one run to the next.
wine "$BUILD_DIR/x86_64-cmake/tests/win32/startup_bench.exe" 30
