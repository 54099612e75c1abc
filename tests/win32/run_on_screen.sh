#!/usr/bin/env bash
# Runs a Windows test program under Wine on a screen of another size: a private X display of
# that size with its window manager, and a prefix of its own beside the session's
# (scripts/lib/wine-session.sh), made once and kept, since Wine keeps a prefix's monitors in its
# registry. Everything it started is stopped again when the program ends.
#   run_on_screen.sh WIDTHxHEIGHT PROGRAM [ARGUMENTS...]
set -euo pipefail
size=$1
shift
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../../scripts/lib/wine-session.sh
source "$here/../../scripts/lib/wine-session.sh"
session_prefix=${WINEPREFIX:?run in a Wine session: scripts/lib/wine-session.sh}
export WINEPREFIX="${session_prefix%/}-screen$size"
logs="$WINEPREFIX.logs"
mkdir -p "$logs"

pids=()
stop() {
  wineserver -k >/dev/null 2>&1 || true
  local pid
  for pid in "${pids[@]}"; do
    kill "$pid" >/dev/null 2>&1 || true
  done
}
trap stop EXIT

display=$(wine_free_display)
Xvfb ":$display" -screen 0 "${size}x24" -nolisten tcp >"$logs/xvfb.log" 2>&1 &
pids+=($!)
export DISPLAY=":$display"
tries=0
until xdpyinfo >/dev/null 2>&1; do
  sleep 0.1
  tries=$((tries + 1))
  [ $tries -lt 100 ] || { echo "Xvfb did not start" >&2; exit 1; }
done
openbox --sm-disable >"$logs/openbox.log" 2>&1 &
pids+=($!)

# Made again when other Wine packages made it, as the session's prefix is.
stamp_file=.tarnwick-wine-packages
stamp=$(cat "$session_prefix/$stamp_file" 2>/dev/null || echo "made by hand")
if [ -d "$WINEPREFIX" ] && [ "$(cat "$WINEPREFIX/$stamp_file" 2>/dev/null)" != "$stamp" ]; then
  rm -rf "$WINEPREFIX"
fi
if [ ! -f "$WINEPREFIX/$stamp_file" ]; then
  wineboot -i >"$logs/wineboot.log" 2>&1
  wineserver -w
  # A crash ends the program instead of waiting on a dialog.
  wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f \
    >>"$logs/wineboot.log" 2>&1
  wineserver -w
  printf '%s\n' "$stamp" >"$WINEPREFIX/$stamp_file"
fi

status=0
wine "$@" || status=$?
exit $status
