#!/usr/bin/env bash
# The PDF export of a table of ROWS rows x 10 columns, once with Latin text only and once with a
# Cyrillic column (embedded font), and the RTF export of the Latin columns: time, file size and
# pages of each, reported without a goal.
#   bench/export-pdf.sh [ROWS [RUNS]]      (default: 10000 rows, 3 runs)
# Uses the server named by TIDEWELL_TEST_HOST/PORT/USER/PASSWORD when they are set, else starts a
# sandbox server of its own (bench/server.sh) and stops it at the end.
set -euo pipefail
rows=${1:-10000}
runs=${2:-3}

# shellcheck source=bench/server.sh
. "$(dirname "$0")/server.sh" export_pdf_bench
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$build/bench/export_pdf_bench" --host "$TIDEWELL_TEST_HOST" \
  --port "$TIDEWELL_TEST_PORT" --user "$TIDEWELL_TEST_USER" --password-file "$password_file" \
  --database tidewell_pdf_bench --out "$work/out" --runs "$runs" --create "$rows"
