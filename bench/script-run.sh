#!/usr/bin/env bash
# The script runner loading a `mariadb-dump` file of a database of ROWS rows (numbers, texts with
# quotes and line breaks, BLOBs, NULLs, dates; about 100 MB with the default) from the file, beside
# `mariadb db < file`, both over TCP, each into a fresh database; then a script of single-row
# INSERTs of INSERT_MB megabytes the same way (and once more with the runner's result log on).
# Prints the ratios (goal: at most 1.1 for both) and the runner's peak memory; the loaded
# databases are compared by checksums.
#   bench/script-run.sh [ROWS [INSERT_MB [RUNS]]]      (default: 800000 10 3)
# Uses the server named by TIDEWELL_TEST_HOST/PORT/USER/PASSWORD when they are set, else starts a
# sandbox server of its own (bench/server.sh) and stops it at the end.
set -euo pipefail

rows=${1:-800000}
inserts=${2:-10}
runs=${3:-3}

# shellcheck source=bench/server.sh
. "$(dirname "$0")/server.sh" script_run_bench
"$build/bench/script_run_bench" --host "$TIDEWELL_TEST_HOST" --port "$TIDEWELL_TEST_PORT" \
  --user "$TIDEWELL_TEST_USER" --password-file "$password_file" --database tidewell_script_bench \
  --out "$work/out" --runs "$runs" --create "$rows" --inserts "$inserts"
