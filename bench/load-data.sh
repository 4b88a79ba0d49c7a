#!/usr/bin/env bash
# The Load Data service with a local file beside `mariadb-import --local` of the same CSV into an
# identical empty table, both over TCP; prints the ratio (goal: at most 1.1).
#   bench/load-data.sh [ROWS [RUNS]]      (default: 2,000,000 rows, 3 runs)
# Uses the server named by TIDEWELL_TEST_HOST/PORT/USER/PASSWORD when they are set, else starts a
# sandbox server of its own (bench/server.sh) and stops it at the end.
set -euo pipefail

# shellcheck source=bench/server.sh
. "$(dirname "$0")/server.sh" load_data_bench
"$build/bench/load_data_bench" --host "$TIDEWELL_TEST_HOST" --port "$TIDEWELL_TEST_PORT" \
  --user "$TIDEWELL_TEST_USER" --password-file "$password_file" --database tidewell_load_data_bench \
  --out "$work/out" --runs "${2:-3}" --create "${1:-2000000}"
