#!/usr/bin/env bash
# The query builder reading and writing statements of 100 KB, 1 MB and 10 MB over 60 tables of 50
# columns, beside the server's PREPARE of the same text through `mariadb`; then 2,000 joined tables
# read by the builder alone. Prints the ratios (goals: at most 1.0 at 1 MB; time per MB at 1 and
# 10 MB within 1.25 times that at 100 KB).
#   bench/qb-parse.sh [RUNS [SIZE_KB...]]
# Uses the server named by TIDEWELL_TEST_HOST/PORT/USER/PASSWORD when they are set, else starts a
# sandbox server of its own (bench/server.sh) and stops it at the end.
set -euo pipefail

runs=${1:-3}
shift || true

# shellcheck source=bench/server.sh
. "$(dirname "$0")/server.sh" qb_parse_bench
"$build/bench/qb_parse_bench" --host "$TIDEWELL_TEST_HOST" --port "$TIDEWELL_TEST_PORT" \
  --user "$TIDEWELL_TEST_USER" --password-file "$password_file" --database tidewell_qb_parse_bench \
  --runs "$runs" "$@"
