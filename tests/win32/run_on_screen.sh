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
session_prefix=${WINEPREFIX:?run in a Wine session: scripts/lib/wine-session.sh}
# shellcheck source=../../scripts/lib/wine-session.sh
source "$here/../../scripts/lib/wine-session.sh"
trap wine_session_stop EXIT
WINE_SCREEN=$size WINE_LOCALE=${LC_ALL:-${LANG:-zh_CN.UTF-8}} \
  wine_session_start "${session_prefix%/}-screen$size"

status=0
wine "$@" || status=$?
exit $status
