#!/usr/bin/env bash
# The text export writing a table of ROWS rows (numbers, dates, texts with quotes, separators, line
# breaks and non-ASCII letters, NULLs) to CSV beside `mariadb -B -e 'SELECT ...'` of the same rows,
# both over TCP; prints the ratio (goal: at most 1.3) and the export's peak memory, once for each
# table size, so that the memory shows it does not grow with the table.
#   bench/export.sh [ROWS... [-- RUNS]]      (default: 200000 1000000, 3 runs)
# Uses the server named by TIDEWELL_TEST_HOST/PORT/USER/PASSWORD when they are set, else starts a
# sandbox server of its own (bench/server.sh) and stops it at the end.
set -euo pipefail

# shellcheck source=bench/server.sh
. "$(dirname "$0")/server.sh" export_bench
run_table_sizes export_bench tidewell_export_bench "200000 1000000" "$@"
