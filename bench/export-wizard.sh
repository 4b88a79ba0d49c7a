#!/usr/bin/env bash
# The export wizard writing a table of ROWS rows (the shape of bench/export.sh) held by a data set
# to CSV, offscreen through its progress dialog, beside `mariadb -B -e 'SELECT ...'`; and the
# INSERT export window writing the same rows beside `mariadb-dump --no-create-info`; in one run.
# Prints both ratios (goal: at most 1.3) and, for contrast, the wizard with a pass of the event
# loop after every row.
#   bench/export-wizard.sh [ROWS [RUNS]]      (default: 1000000 rows, 3 runs)
# Uses the server named by TIDEWELL_TEST_HOST/PORT/USER/PASSWORD when they are set, else starts a
# sandbox server of its own (bench/server.sh) and stops it at the end.
set -euo pipefail
rows=${1:-1000000}
runs=${2:-3}

# shellcheck source=bench/server.sh
. "$(dirname "$0")/server.sh" export_wizard_bench
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$build/bench/export_wizard_bench" --host "$TIDEWELL_TEST_HOST" \
  --port "$TIDEWELL_TEST_PORT" --user "$TIDEWELL_TEST_USER" --password-file "$password_file" \
  --database tidewell_export_wizard_bench --out "$work/out" --runs "$runs" --create "$rows"
