#!/usr/bin/env bash
# The query builder window's Execute on an aggregate over a 2,000,000-row table, offscreen, beside
# one execution of the same statement (goal: at most 1.2 times: the statement runs once).
#   bench/qb-run.sh [ROWS [RUNS]]
# Uses the server named by TIDEWELL_TEST_HOST/PORT/USER/PASSWORD when they are set, else starts a
# sandbox server of its own (bench/server.sh) and stops it at the end.
set -euo pipefail

rows=${1:-2000000}
runs=${2:-5}

# shellcheck source=bench/server.sh
. "$(dirname "$0")/server.sh" qb_run_bench
"$build/bench/qb_run_bench" --host "$TIDEWELL_TEST_HOST" --port "$TIDEWELL_TEST_PORT" \
  --user "$TIDEWELL_TEST_USER" --password-file "$password_file" --database tidewell_qb_run_bench \
  --runs "$runs" --create "$rows"
