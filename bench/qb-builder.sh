#!/usr/bin/env bash
# The query builder control on a 1 MB statement over 60 tables of 50 columns (59 joins): the parse
# alone, the control's SetSQL until every box and link exists, painting every page of the boxes
# offscreen, and 100 one-pixel moves of the box with most links. No server: the columns are held
# in memory. Prints the figures (goals: build + paint at most 3 times the parse; a move step under
# 16 ms).
#   bench/qb-builder.sh [RUNS [SIZE_KB]]
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${TIDEWELL_BUILD_DIR:-$root/build}
# The test suite runs the scripts from a build that is already complete.
if [ -z "${TIDEWELL_BENCH_BUILT:-}" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build" --target qb_builder_bench >/dev/null
fi
QT_QPA_PLATFORM=offscreen "$build/bench/qb_builder_bench" --runs "${1:-3}" --size-kb "${2:-1024}"
