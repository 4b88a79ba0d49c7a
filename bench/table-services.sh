#!/usr/bin/env bash
# The check, analyze and optimize services over TABLES tables beside `mariadb-check --check`,
# `--analyze` and `--optimize` of the same tables, both over TCP; prints the ratio of each (goal: at
# most 1.0).
#   bench/table-services.sh [TABLES [ROWS [RUNS]]]      (default: 1000 tables of 100 rows, 3 runs)
# Uses the server named by TIDEWELL_TEST_HOST/PORT/USER/PASSWORD when they are set, else starts a
# sandbox server of its own (bench/server.sh) and stops it at the end.
set -euo pipefail

# shellcheck source=bench/server.sh
. "$(dirname "$0")/server.sh" table_services_bench
"$build/bench/table_services_bench" --host "$TIDEWELL_TEST_HOST" --port "$TIDEWELL_TEST_PORT" \
  --user "$TIDEWELL_TEST_USER" --password-file "$password_file" --database tidewell_table_services_bench \
  --runs "${3:-3}" --create "${1:-1000}" "${2:-100}"
