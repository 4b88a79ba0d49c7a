#!/usr/bin/env bash
# The schema model's full load of a database of 1,000 tables x 20 columns with indices, beside
# `mariadb-dump --no-data` of the same database, both over TCP; prints the ratio (goal: at most 1.0).
#   bench/schema-load.sh [TABLES [COLUMNS [RUNS]]]
# Uses the server named by TIDEWELL_TEST_HOST/PORT/USER/PASSWORD when they are set, else starts a
# sandbox server of its own (scripts/mariadb-sandbox) and stops it at the end.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${TIDEWELL_BUILD_DIR:-$root/build}
tables=${1:-1000}
columns=${2:-20}
runs=${3:-5}

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target schema_load_bench >/dev/null

work=$(mktemp -d /tmp/tidewell-bench.XXXXXX)
started=0
cleanup() {
  if [ "$started" = 1 ]; then "$root/scripts/mariadb-sandbox" stop "$work/sandbox" >/dev/null 2>&1 || true; fi
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

if [ -z "${TIDEWELL_TEST_HOST:-}" ]; then
  "$root/scripts/mariadb-sandbox" start "$work/sandbox" >/dev/null
  started=1
  # shellcheck disable=SC1091
  . "$work/sandbox/env"
fi

umask 077
printf '%s\n' "$TIDEWELL_TEST_PASSWORD" > "$work/password"
"$build/bench/schema_load_bench" --host "$TIDEWELL_TEST_HOST" --port "$TIDEWELL_TEST_PORT" \
  --user "$TIDEWELL_TEST_USER" --password-file "$work/password" --database tidewell_schema_bench \
  --runs "$runs" --create "$tables" "$columns"
