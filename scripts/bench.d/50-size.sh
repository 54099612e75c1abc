#!/usr/bin/env bash
# Size of the shipped Project1.exe of each architecture, stripped as it is shipped (its symbols
# are in Project1.exe.debug beside it). Target: at most 256 KB each.
# scripts/bench has built $BUILD_DIR already.
set -euo pipefail
out=${BUILD_DIR:?set by scripts/bench}
kilobytes() {
  echo $((($(stat -c %s "$1") + 1023) / 1024))
}
echo "== Size of Project1.exe =="
echo "exe KB: x86_64 $(kilobytes "$out/x86_64/Project1.exe"), i686 $(kilobytes "$out/i686/Project1.exe")"
