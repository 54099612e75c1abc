#!/usr/bin/env bash
# Size of the shipped Project1.exe of each architecture, stripped as it is shipped (its symbols
# are in Project1.exe.debug beside it). Limit: at most 288 KB (294,912 bytes) each; an exe over
# it is named and the section fails.
# scripts/bench has built $BUILD_DIR already.
set -euo pipefail
out=${BUILD_DIR:?set by scripts/bench}
limit_bytes=$((288 * 1024))
kilobytes() {
  echo $((($(stat -c %s "$1") + 1023) / 1024))
}
echo "== Size of Project1.exe =="
echo "exe KB: x86_64 $(kilobytes "$out/x86_64/Project1.exe"), i686 $(kilobytes "$out/i686/Project1.exe")"
over=()
for arch in x86_64 i686; do
  bytes=$(stat -c %s "$out/$arch/Project1.exe")
  echo "exe bytes: $arch $bytes (limit $limit_bytes, $((limit_bytes - bytes)) left)"
  ((bytes <= limit_bytes)) || over+=("$arch")
done
if ((${#over[@]})); then
  echo "over the size limit: ${over[*]}" >&2
  exit 1
fi
