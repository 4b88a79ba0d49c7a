#!/usr/bin/env bash
# A designer diagram of 500 InnoDB tables with 1,000 foreign keys: the model's full load, the boxes
# added, the arrangement, a paint at the fitted zoom and the whole picture, offscreen, in one run;
# prints the ratio arrangement / model load (goal: at most 5); then saves the diagram as a bitmap, a
# GIF and a JPEG, each with its time and the peak memory it took.
#   bench/designer-arrange.sh [TABLES [KEYS [--places FILE]]]
# (--places writes each box's name, left and top after the arrangement into FILE.)
# Uses the server named by TIDEWELL_TEST_HOST/PORT/USER/PASSWORD when they are set, else starts a
# sandbox server of its own (bench/server.sh) and stops it at the end.
set -euo pipefail

tables=${1:-500}
keys=${2:-1000}

# shellcheck source=bench/server.sh
. "$(dirname "$0")/server.sh" designer_arrange_bench
"$build/bench/designer_arrange_bench" --host "$TIDEWELL_TEST_HOST" --port "$TIDEWELL_TEST_PORT" \
  --user "$TIDEWELL_TEST_USER" --password-file "$password_file" --database tidewell_designer_arrange_bench \
  --create "$tables" "$keys" --pictures "$work" "${@:3}"
