#!/usr/bin/env bash
# The Transfer Database wizard's engine copying a database of ROWS rows (numbers, texts with quotes
# and line breaks, BLOBs with a foreign key, NULLs, dates; two views, a stored function and a
# procedure, a trigger and an event) into an empty database, objects and data in blocks of 500 rows
# over TCP, timed beside `mariadb-dump --routines --events src | mariadb dst2` in one run; prints
# the ratio (goal: at most 1.0) and the engine's peak memory, once for each table size, so that the
# memory shows it does not grow with the tables; both copies are checked against the source
# (CHECKSUM TABLE, and the number of each kind of object).
#   bench/transfer.sh [ROWS... [-- RUNS]]      (default: 100000 500000, 3 runs)
# Uses the server named by TIDEWELL_TEST_HOST/PORT/USER/PASSWORD when they are set, else starts a
# sandbox server of its own (bench/server.sh) and stops it at the end.
set -euo pipefail

# shellcheck source=bench/server.sh
. "$(dirname "$0")/server.sh" transfer_bench
run_table_sizes transfer_bench tidewell_transfer_bench "100000 500000" "$@"
