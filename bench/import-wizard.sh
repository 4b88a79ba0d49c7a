#!/usr/bin/env bash
# The table's import wizard driven offscreen through a 1,000,000-row CSV into an InnoDB table with
# its SQL log on, beside the bare import component and `mariadb` running LOAD DATA LOCAL INFILE of
# the same file, in one run; prints the ratio (goal: at most 3.3), the wizard's peak RSS after
# 100,000 rows and at the end (goal: flat) and whether the log replayed by `mariadb` gives the same
# CHECKSUM TABLE.
#   bench/import-wizard.sh [ROWS]      (default: 1,000,000 rows)
# Uses the server named by TIDEWELL_TEST_HOST/PORT/USER/PASSWORD when they are set, else starts a
# sandbox server of its own (bench/server.sh) and stops it at the end.
set -euo pipefail

# shellcheck source=bench/server.sh
. "$(dirname "$0")/server.sh" import_wizard_bench
"$build/bench/import_wizard_bench" --host "$TIDEWELL_TEST_HOST" --port "$TIDEWELL_TEST_PORT" \
  --user "$TIDEWELL_TEST_USER" --password-file "$password_file" --database tidewell_import_wizard_bench \
  --out "$work/out" --create "${1:-1000000}"
