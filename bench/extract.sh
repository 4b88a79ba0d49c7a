#!/usr/bin/env bash
# The extractor writing a database of ROWS rows (numbers, texts with quotes and line breaks, BLOBs,
# NULLs, dates; two views, a stored function and a procedure, a trigger and an event) to a file
# beside `mariadb-dump --routines --events` of the same database, both over TCP; prints the
# ratio (goal: at most 0.85 at 500,000 rows) and the extractor's peak memory, once for each table
# size, so that the memory shows it does not grow with the tables. The extraction is timed a second
# time through the Extract Metadata wizard's progress handlers (offscreen), with its own ratio
# (goal: at most 1.0).
#   bench/extract.sh [ROWS... [-- RUNS]]      (default: 100000 500000, 3 runs)
# Uses the server named by TIDEWELL_TEST_HOST/PORT/USER/PASSWORD when they are set, else starts a
# sandbox server of its own (bench/server.sh) and stops it at the end.
set -euo pipefail

# shellcheck source=bench/server.sh
. "$(dirname "$0")/server.sh" extract_bench
run_table_sizes extract_bench tidewell_extract_bench "100000 500000" "$@"
