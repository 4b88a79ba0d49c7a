#!/usr/bin/env bash
# The Excel export of a table of ROWS rows x 10 columns (numbers, dates, texts with repeats and
# non-ASCII characters, NULLs) opened as a data set, beside `ssconvert` turning the same rows (as
# CSV) into a workbook, in one run; prints the ratio (goal: at most 1.0) and the export's peak
# memory.
#   bench/export-xls.sh [ROWS [RUNS]]      (default: 65000 rows, 3 runs)
# Uses the server named by TIDEWELL_TEST_HOST/PORT/USER/PASSWORD when they are set, else starts a
# sandbox server of its own (bench/server.sh) and stops it at the end.
set -euo pipefail
rows=${1:-65000}
runs=${2:-3}

# shellcheck source=bench/server.sh
. "$(dirname "$0")/server.sh" export_xls_bench
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$build/bench/export_xls_bench" --host "$TIDEWELL_TEST_HOST" \
  --port "$TIDEWELL_TEST_PORT" --user "$TIDEWELL_TEST_USER" --password-file "$password_file" \
  --database tidewell_xls_bench --out "$work/out" --runs "$runs" --create "$rows"
