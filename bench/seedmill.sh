#!/usr/bin/env bash
# The test-data plugin's row generator inserting rows through the host's routines beside `mariadb`
# loading a script of the same rows (one INSERT a row, one transaction), both over TCP; prints the
# ratio (goal: at most 2).
#   bench/seedmill.sh [ROWS [RUNS]]      (default: 100,000 rows, 3 runs)
# Uses the server named by TIDEWELL_TEST_HOST/PORT/USER/PASSWORD when they are set, else starts a
# sandbox server of its own (bench/server.sh) and stops it at the end.
set -euo pipefail

# shellcheck source=bench/server.sh
. "$(dirname "$0")/server.sh" seedmill_bench
QT_QPA_PLATFORM=offscreen "$build/bench/seedmill_bench" --host "$TIDEWELL_TEST_HOST" --port "$TIDEWELL_TEST_PORT" \
  --user "$TIDEWELL_TEST_USER" --password-file "$password_file" --database tidewell_seedmill_bench \
  --out "$work/out" --runs "${2:-3}" --create "${1:-100000}"
