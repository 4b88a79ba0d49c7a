#!/usr/bin/env bash
# The workbook reader beside python3-xlrd on one workbook written by python3-xlwt:
#   bench/xls-read.sh [ROWS [RUNS]]   (ROWS up to 65535, default 60000; RUNS default 5)
# Eight columns: integers, fractions, dates, booleans, and four columns of texts (a tenth of them
# distinct). Both read every cell's value; times are medians.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
rows=${1:-60000}
runs=${2:-5}
build=${TIDEWELL_BUILD_DIR:-$root/build}
# The test suite runs the scripts from a build that is already complete.
if [ -z "${TIDEWELL_BENCH_BUILT:-}" ]; then
  cmake --build "$build" --target xls_read_bench >/dev/null
fi
work=$(mktemp -d /tmp/tidewell-xls-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
/usr/bin/python3 - "$work/book.xls" "$rows" <<'PY'
import datetime, sys, xlwt
path, rows = sys.argv[1], int(sys.argv[2])
wb = xlwt.Workbook(encoding='utf-8')
ws = wb.add_sheet('Data')
date = xlwt.easyxf(num_format_str='YYYY-MM-DD')
base = datetime.date(2000, 1, 1)
for r in range(rows):
    ws.write(r, 0, r)
    ws.write(r, 1, r / 7.0)
    ws.write(r, 2, base + datetime.timedelta(days=r % 9000), date)
    ws.write(r, 3, r % 2 == 0)
    for c in range(4, 8):
        ws.write(r, c, 'text %d in column %d' % (r % (rows // 10 + 1), c))
wb.save(path)
PY
ls -l "$work/book.xls" | awk '{printf "workbook: %.1f MB, %s rows x 8 columns\n", $5 / 1048576, '"$rows"'}'
"$build/bench/xls_read_bench" "$work/book.xls" --runs "$runs"
/usr/bin/python3 - "$work/book.xls" "$runs" <<'PY'
import resource, sys, time, xlrd
path, runs = sys.argv[1], int(sys.argv[2])
times = []
for _ in range(runs):
    start = time.perf_counter()
    book = xlrd.open_workbook(path)
    cells = 0
    for sheet in book.sheets():
        for r in range(sheet.nrows):
            for v in sheet.row_values(r):
                cells += 1
    times.append(time.perf_counter() - start)
times.sort()
print('xlrd:   %.3f s median of %d runs, %d cells, peak RSS %d MB' % (
    times[len(times) // 2], runs, cells, resource.getrusage(resource.RUSAGE_SELF).ru_maxrss // 1024))
PY
