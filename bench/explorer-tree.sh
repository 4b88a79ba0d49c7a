#!/usr/bin/env bash
# The explorer's tree of a database of 10,000 small tables (loaded, Tables expanded, painted,
# offscreen) beside `mariadb -e 'SHOW FULL TABLES'` of the same database over TCP, and one pause on a
# table node beside `SHOW FULL TABLES LIKE` of its name; prints the ratios (goal: at most 3).
#   bench/explorer-tree.sh [TABLES [RUNS]]
# Uses the server named by TIDEWELL_TEST_HOST/PORT/USER/PASSWORD when they are set, else starts a
# sandbox server of its own (bench/server.sh) and stops it at the end. The registry is a temporary
# one.
set -euo pipefail

tables=${1:-10000}
runs=${2:-5}

# shellcheck source=bench/server.sh
. "$(dirname "$0")/server.sh" explorer_tree_bench
TIDEWELL_REGISTRY="$work/registry.db" QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work" \
  "$build/bench/explorer_tree_bench" --host "$TIDEWELL_TEST_HOST" --port "$TIDEWELL_TEST_PORT" \
  --user "$TIDEWELL_TEST_USER" --password-file "$password_file" --database tidewell_explorer_bench \
  --runs "$runs" --create "$tables"
