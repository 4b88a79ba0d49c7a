#!/usr/bin/env bash
# The import wizard's previews on huge sources, beside `head -n 21` of the same file:
#   bench/import-preview.sh [SIZE_MB]   (default 1024)
# Writes, streamed to disk, SIZE_MB each of CSV, fixed-width text, an XML data packet and a file
# without a line break, and a 1 KB file of each kind; times each preview in its own process with
# its peak RSS. Goals: within 3x `head` on the line files; peak RSS within 16 MB of the 1 KB
# file's. Then a 65,536 x 20 workbook written by ssconvert, opened to the first painted sheet,
# beside python3-xlrd's open_workbook (goal: faster).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
size_mb=${1:-1024}
build=${TIDEWELL_BUILD_DIR:-$root/build}
# The test suite runs the scripts from a build that is already complete.
if [ -z "${TIDEWELL_BENCH_BUILT:-}" ]; then
  cmake --build "$build" --target import_preview_bench >/dev/null
fi
bench="$build/bench/import_preview_bench"
work=$(mktemp -d /tmp/tidewell-import-preview.XXXXXX)
trap 'rm -rf "$work"' EXIT

/usr/bin/python3 - "$work" "$size_mb" <<'PY'
import os, sys
work, size = sys.argv[1], int(sys.argv[2]) << 20
chunk_lines = 20000

def stream(name, head, line, tail, limit):
    """Writes head, numbered lines until limit bytes, then tail, in large blocks."""
    with open(os.path.join(work, name), 'w', encoding='utf-8', newline='') as f:
        f.write(head)
        written, i = len(head), 0
        while written < limit:
            block = ''.join(line(i + k) for k in range(chunk_lines))
            f.write(block)
            written += len(block)
            i += chunk_lines
        f.write(tail)

for suffix, limit in (('', size), ('-1k', 1024)):
    stream('big%s.csv' % suffix, 'id,name,note\r\n',
           lambda i: '%d,"name %d","a note, quoted"\r\n' % (i, i), '', limit)
    stream('big%s.txt' % suffix, 'ID        NAME                NOTE\r\n',
           lambda i: '%-10d%-20s%s\r\n' % (i, 'name %d' % i, 'fixed-width note'), '', limit)
    stream('big%s.xml' % suffix,
           '<?xml version="1.0" encoding="UTF-8"?>\n<DATAPACKET Version="2.0"><METADATA><FIELDS>'
           '<FIELD attrname="ID" fieldtype="i4"/><FIELD attrname="NAME" fieldtype="string" WIDTH="40"/>'
           '</FIELDS><PARAMS/></METADATA><ROWDATA>\n',
           lambda i: '<ROW ID="%d" NAME="name %d"/>\n' % (i, i), '</ROWDATA></DATAPACKET>\n', limit)
    stream('noeol%s.txt' % suffix, '', lambda i: 'x' * 50, '', limit)
PY

ms() { echo $(( ($(date +%s%N) - $1) / 1000000 )); }
printf '%-12s %10s %10s %8s %14s %14s\n' file preview head ratio 'RSS preview' 'RSS 1 KB'
for spec in csv:big.csv txt:big.txt xml:big.xml txt:noeol.txt csv:noeol.txt; do
  kind=${spec%%:*}; file=${spec#*:}
  small=${file%.*}-1k.${file##*.}
  base=$("$bench" "$kind" "$work/$small")
  out=$("$bench" "$kind" "$work/$file")
  t=$(date +%s%N); head -n 21 "$work/$file" >/dev/null; head_ms=$(ms "$t")
  p_ms=$(sed -E 's/^[a-z]+ ([0-9]+) ms.*/\1/' <<<"$out")
  rss=$(sed -E 's/.*peak RSS ([0-9.]+) MB.*/\1/' <<<"$out")
  rss0=$(sed -E 's/.*peak RSS ([0-9.]+) MB.*/\1/' <<<"$base")
  ratio=$(awk -v p="$p_ms" -v h="$head_ms" 'BEGIN { printf "%.2f", (h > 0 ? p / h : p) }')
  printf '%-12s %8s ms %7s ms %8s %11s MB %11s MB   (%s as %s)\n' "$file" "$p_ms" "$head_ms" "$ratio" "$rss" "$rss0" \
    "$(sed -E 's/.*MB, //' <<<"$out")" "$kind"
done

# The workbook: 65,536 rows of 20 columns.
/usr/bin/python3 - "$work/sheet.csv" <<'PY'
import sys
with open(sys.argv[1], 'w') as f:
    for r in range(65536):
        f.write(','.join(str(r * 20 + c) if c % 2 == 0 else 'text %d' % (r % 997) for c in range(20)) + '\n')
PY
ssconvert --export-type=Gnumeric_Excel:excel_biff8 "$work/sheet.csv" "$work/sheet.xls" 2>/dev/null
ls -l "$work/sheet.xls" | awk '{printf "workbook: %.1f MB, 65536 rows x 20 columns\n", $5 / 1048576}'
echo "tidewell: $("$bench" xls "$work/sheet.xls")"
/usr/bin/python3 - "$work/sheet.xls" <<'PY'
import resource, sys, time, xlrd
start = time.perf_counter()
book = xlrd.open_workbook(sys.argv[1])
print('xlrd:     xls %d ms, peak RSS %.1f MB, %d sheets' % (
    (time.perf_counter() - start) * 1000, resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024, book.nsheets))
PY
