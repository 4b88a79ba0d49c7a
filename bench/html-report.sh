#!/usr/bin/env bash
# The HTML report of a database of 1,000 tables x 20 columns with indices and foreign keys, beside
# `mariadb-dump --no-data` of the same database, both over TCP; prints the ratio (goal: at most 2).
#   bench/html-report.sh [TABLES [COLUMNS [RUNS]]]
# Uses the server named by TIDEWELL_TEST_HOST/PORT/USER/PASSWORD when they are set, else starts a
# sandbox server of its own (bench/server.sh) and stops it at the end.
set -euo pipefail

tables=${1:-1000}
columns=${2:-20}
runs=${3:-3}

# shellcheck source=bench/server.sh
. "$(dirname "$0")/server.sh" html_report_bench
"$build/bench/html_report_bench" --host "$TIDEWELL_TEST_HOST" --port "$TIDEWELL_TEST_PORT" \
  --user "$TIDEWELL_TEST_USER" --password-file "$password_file" --database tidewell_html_report_bench \
  --out "$work/out" --runs "$runs" --create "$tables" "$columns"
