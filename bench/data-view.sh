#!/usr/bin/env bash
# The data view on a 1,000,000-row InnoDB table (numbers, texts, a date, NULLs), offscreen, beside
# the mariadb client doing the same work:
#  (a) table mode with the default settings: OpenData to the first rows painted vs
#      `mariadb -e 'SELECT COUNT(*) FROM t; SELECT * FROM t LIMIT 0, 1000'` (goal: at most 2x);
#      then the last page and back, with peak memory for it and for a 100,000-row table (one page);
#  (b) the SelectAll setting: open and scroll to the last row, time and peak memory vs
#      `mariadb -e 'SELECT * FROM t' > /dev/null` (goal: memory at most 2x the client's).
#   bench/data-view.sh [ROWS [SMALL_ROWS [RUNS]]]
# Uses the server named by TIDEWELL_TEST_HOST/PORT/USER/PASSWORD when they are set, else starts a
# sandbox server of its own (bench/server.sh) and stops it at the end.
set -euo pipefail

rows=${1:-1000000}
small=${2:-100000}
runs=${3:-5}

# shellcheck source=bench/server.sh
. "$(dirname "$0")/server.sh" data_view_bench
"$build/bench/data_view_bench" --host "$TIDEWELL_TEST_HOST" --port "$TIDEWELL_TEST_PORT" \
  --user "$TIDEWELL_TEST_USER" --password-file "$password_file" --database tidewell_view_bench \
  --out "$work" --runs "$runs" --create "$rows" --small "$small"
