# Sourced by the benchmark scripts: builds the benchmark program named in $1 and provides the
# server. Uses the server named by TIDEWELL_TEST_HOST/PORT/USER/PASSWORD when they are set, else
# starts a sandbox server (scripts/mariadb-sandbox) with a private TMPDIR, so that its temporary
# files are out of reach of /tmp clean-ups, and stops it at the end. Sets root, build, work (a
# private folder removed at the end) and password_file.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${TIDEWELL_BUILD_DIR:-$root/build}

# The test suite runs the scripts from a build that is already complete.
if [ -z "${TIDEWELL_BENCH_BUILT:-}" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build" --target "$1" >/dev/null
fi

work=$(mktemp -d /tmp/tidewell-bench.XXXXXX)
started=0
cleanup() {
  if [ "$started" = 1 ]; then "$root/scripts/mariadb-sandbox" stop "$work/sandbox" >/dev/null 2>&1 || true; fi
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

if [ -z "${TIDEWELL_TEST_HOST:-}" ]; then
  mkdir -p "$work/tmp"
  TMPDIR="$work/tmp" "$root/scripts/mariadb-sandbox" start "$work/sandbox" >/dev/null
  started=1
  # shellcheck disable=SC1091
  . "$work/sandbox/env"
fi

umask 077
password_file="$work/password"
printf '%s\n' "$TIDEWELL_TEST_PASSWORD" > "$password_file"

# run_table_sizes PROGRAM DATABASE "DEFAULT SIZES" [ROWS... [-- RUNS]]: runs the benchmark program
# once for each table size (the defaults when none is given), each time filling DATABASE anew with
# a table of that many rows; RUNS (3 unless given) timed runs each.
run_table_sizes() {
  local program=$1 database=$2 defaults=$3 runs=3 rows
  local sizes=()
  shift 3
  while [ $# -gt 0 ]; do
    if [ "$1" = "--" ]; then runs=${2:-3}; break; fi
    sizes+=("$1")
    shift
  done
  [ ${#sizes[@]} -gt 0 ] || read -r -a sizes <<< "$defaults"
  for rows in "${sizes[@]}"; do
    "$build/bench/$program" --host "$TIDEWELL_TEST_HOST" --port "$TIDEWELL_TEST_PORT" \
      --user "$TIDEWELL_TEST_USER" --password-file "$password_file" --database "$database" \
      --out "$work/out" --runs "$runs" --create "$rows"
  done
}
