#!/usr/bin/env bash
# Peak memory of the XML data-packet reader on hostile and large files:
#   bench/xml-memory.sh [SIZE_MB]   (default 100)
# Writes, streamed to disk, a packet of SIZE_MB of short rows, a packet whose one row has an
# attribute of SIZE_MB, and a 1 KB packet; reads each as a tree (the import's default) and on the
# fly, each in its own process. "x file" is the peak RSS above the 1 KB packet's, per byte of the
# file. Goals: the tree within a few times the file; on the fly next to nothing; the huge attribute
# refused with its message at 64 MB, its peak RSS bounded by that, not by the file.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
size_mb=${1:-100}
build=${TIDEWELL_BUILD_DIR:-$root/build}
# The test suite runs the scripts from a build that is already complete.
if [ -z "${TIDEWELL_BENCH_BUILT:-}" ]; then
  cmake --build "$build" --target xml_memory_bench >/dev/null
fi
bench="$build/bench/xml_memory_bench"
work=$(mktemp -d /tmp/tidewell-xml-memory.XXXXXX)
trap 'rm -rf "$work"' EXIT

/usr/bin/python3 - "$work" "$size_mb" <<'PY'
import os, sys
work, size = sys.argv[1], int(sys.argv[2]) << 20
head = ('<?xml version="1.0" encoding="UTF-8"?>\n<DATAPACKET Version="2.0"><METADATA><FIELDS>'
        '<FIELD attrname="ID" fieldtype="i4"/><FIELD attrname="NAME" fieldtype="string" WIDTH="40"/>'
        '</FIELDS><PARAMS/></METADATA><ROWDATA>\n')
tail = '</ROWDATA></DATAPACKET>\n'

def rows(name, limit):
    with open(os.path.join(work, name), 'w', encoding='utf-8', newline='') as f:
        f.write(head)
        written, i = len(head), 0
        while written < limit:
            block = ''.join('<ROW ID="%d" NAME="name %d"/>\n' % (i + k, i + k) for k in range(20000))
            f.write(block)
            written += len(block)
            i += 20000
        f.write(tail)

rows('small.xml', 1024)
rows('packet.xml', size)
with open(os.path.join(work, 'attribute.xml'), 'w', encoding='utf-8', newline='') as f:
    f.write(head + '<ROW ID="1" NAME="')
    block = 'x' * (1 << 20)
    for _ in range(size >> 20):
        f.write(block)
    f.write('"/>\n' + tail)
PY

rss() { sed -E 's/.*peak RSS ([0-9.]+) MB.*/\1/' <<<"$1"; }
printf '%-14s %-5s %9s %10s %12s %10s  %s\n' file mode 'size MB' 'time ms' 'peak RSS MB' 'x file' result
for mode in tree fly; do
  base=$(rss "$("$bench" "$mode" "$work/small.xml")")
  printf '%-14s %-5s %9s %10s %12s %10s  %s\n' small.xml "$mode" 0.0 - "$base" - 'the baseline'
  for file in packet.xml attribute.xml; do
    bytes=$(stat -c %s "$work/$file")
    out=$("$bench" "$mode" "$work/$file")
    ms=$(sed -E 's/^[a-z]+ ([0-9]+) ms.*/\1/' <<<"$out")
    peak=$(rss "$out")
    ratio=$(awk -v p="$peak" -v b="$base" -v s="$bytes" 'BEGIN { printf "%.2f", (p - b) * 1048576 / s }')
    printf '%-14s %-5s %9.1f %10s %12s %10s  %s\n' "$file" "$mode" "$(awk -v s="$bytes" 'BEGIN { print s / 1048576 }')" \
      "$ms" "$peak" "$ratio" "$(sed -E 's/.*MB, //' <<<"$out")"
  done
done
