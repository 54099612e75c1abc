#!/usr/bin/env bash
# Runs a Windows test program under Wine on a screen of DPI dots per inch: in a prefix of its own
# beside the session's (scripts/lib/wine-session.sh), made once and kept, so that the session's
# prefix stays at 96 whatever happens to this run. Wine 8 takes the DPI from
# HKCU\Control Panel\Desktop "LogPixels" when a process starts.
#   run_at_dpi.sh DPI PROGRAM [ARGUMENTS...]
set -euo pipefail
dpi=$1
shift
session_prefix=${WINEPREFIX:?run in a Wine session: scripts/lib/wine-session.sh}
export WINEPREFIX="${session_prefix%/}-dpi$dpi"

# Made again when other Wine packages made it, as the session's prefix is.
stamp_file=.tarnwick-wine-packages
stamp=$(cat "$session_prefix/$stamp_file" 2>/dev/null || echo "made by hand")
(
  flock 9
  if [ -d "$WINEPREFIX" ] && [ "$(cat "$WINEPREFIX/$stamp_file" 2>/dev/null)" != "$stamp" ]; then
    rm -rf "$WINEPREFIX"
  fi
  if [ ! -f "$WINEPREFIX/$stamp_file" ]; then
    log="$WINEPREFIX.log"
    wineboot -i >"$log" 2>&1
    wineserver -w
    # A crash ends the program instead of waiting on a dialog.
    wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >>"$log" 2>&1
    wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >>"$log" 2>&1
    wineserver -w
    printf '%s\n' "$stamp" >"$WINEPREFIX/$stamp_file"
  fi
) 9>"$WINEPREFIX.lock"

exec wine "$@"
