#!/usr/bin/env bash
# The title-list step of a scan on a fake desktop of 200 processes and 1,000 windows: a scan
# with a Config.txt of 10,000 lines whose last line names a window, beside a scan with no file.
# scripts/bench has built $BUILD_DIR already.
set -euo pipefail
echo "== Title list =="
"${BUILD_DIR:?set by scripts/bench}/native/inventory_bench" \
  --benchmark_filter='^BM_ScanWith(out)?TitleList$' --report_filter='^title_list$'
