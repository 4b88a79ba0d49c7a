#!/usr/bin/env bash
# Insert All of a 1,000,000-row CSV into a server table through the import component's data-set
# destination, beside `mariadb --local-infile=1` running LOAD DATA LOCAL INFILE of the same file,
# both over TCP; prints the ratio (goal: at most 3) and the importer's peak RSS after 100,000 rows
# and at the end (goal: flat).
#   bench/import.sh [ROWS [RUNS]]      (default: 1,000,000 rows, 1 run)
# Uses the server named by TIDEWELL_TEST_HOST/PORT/USER/PASSWORD when they are set, else starts a
# sandbox server of its own (bench/server.sh) and stops it at the end.
set -euo pipefail

# shellcheck source=bench/server.sh
. "$(dirname "$0")/server.sh" import_bench
"$build/bench/import_bench" --host "$TIDEWELL_TEST_HOST" --port "$TIDEWELL_TEST_PORT" \
  --user "$TIDEWELL_TEST_USER" --password-file "$password_file" --database tidewell_import_bench \
  --out "$work/out" --runs "${2:-1}" --create "${1:-1000000}"
