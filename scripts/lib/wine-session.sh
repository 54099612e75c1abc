# Sourced by the scripts: a private headless desktop (Xvfb + openbox) and a private Wine prefix.
#   wine_session_start DIR   starts them; exports DISPLAY, WINEPREFIX and the Wine settings
#   wine_session_stop        stops what wine_session_start started
# WINE_LOCALE picks the locale (default zh_CN.UTF-8: code page 936); WINE_SCREEN the screen's
# size (default 1280x1024).

wine_session_pids=()

wine_free_display() {
  local n
  for n in $(seq 90 199); do
    if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then
      echo "$n"
      return
    fi
  done
  echo "no free X display" >&2
  return 1
}

wine_session_start() {
  local dir=$1
  mkdir -p "$dir"
  local display
  display=$(wine_free_display)
  Xvfb ":$display" -screen 0 "${WINE_SCREEN:-1280x1024}x24" -nolisten tcp >"$dir/xvfb.log" 2>&1 &
  wine_session_pids+=($!)
  export DISPLAY=":$display"
  local tries=0
  until xdpyinfo >/dev/null 2>&1; do
    sleep 0.1
    tries=$((tries + 1))
    [ $tries -lt 100 ] || { echo "Xvfb did not start" >&2; return 1; }
  done
  openbox --sm-disable >"$dir/openbox.log" 2>&1 &
  wine_session_pids+=($!)

  export WINEPREFIX="$dir/prefix"
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  export LANG=${WINE_LOCALE:-zh_CN.UTF-8} LC_ALL=${WINE_LOCALE:-zh_CN.UTF-8}
  # A prefix made by other Wine packages can fail under these ("could not load kernel32.dll,
  # status c0000135" once wine32 is added): the stamp names the packages that made it.
  local stamp
  stamp=$(dpkg-query -W -f='${Package}:${Architecture} ${Version}\n' 'wine*' 'libwine*' 2>/dev/null |
          LC_ALL=C sort)
  if [ -d "$WINEPREFIX" ] && [ "$(cat "$WINEPREFIX/.tarnwick-wine-packages" 2>/dev/null)" != "$stamp" ]; then
    rm -rf "$WINEPREFIX"
  fi
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    wineboot -i >"$dir/wineboot.log" 2>&1
    wineserver -w
    # Text files open in Notepad, and a crash ends the program instead of waiting on a dialog.
    printf 'REGEDIT4\r\n\r\n[HKEY_CLASSES_ROOT\\.txt]\r\n@="txtfile"\r\n\r\n[HKEY_CURRENT_USER\\Software\\Wine\\WineDbg]\r\n"ShowCrashDialog"=dword:00000000\r\n' \
      >"$dir/settings.reg"
    wine regedit /S "$dir/settings.reg" >>"$dir/wineboot.log" 2>&1
    wineserver -w
    printf '%s\n' "$stamp" >"$WINEPREFIX/.tarnwick-wine-packages"
  fi
}

wine_session_stop() {
  [ -n "${WINEPREFIX:-}" ] && wineserver -k >/dev/null 2>&1 || true
  local pid
  for pid in "${wine_session_pids[@]}"; do
    kill "$pid" >/dev/null 2>&1 || true
  done
  wine_session_pids=()
}
