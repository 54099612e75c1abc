#!/usr/bin/env bash
# The process window scan on a fake desktop of 500 processes and 5,000 windows: time per scan,
# with one window search per process beside it, then the desktop calls of one scan of each kind.
# scripts/bench has built $BUILD_DIR already.
set -euo pipefail
echo "== Process window scan =="
"${BUILD_DIR:?set by scripts/bench}/native/inventory_bench" \
  --benchmark_filter='^BM_ScanProcessWindows' --report_filter='^scan$'
