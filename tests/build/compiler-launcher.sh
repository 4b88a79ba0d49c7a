#!/usr/bin/env bash
# The build's compiler launcher with a private compiler cache: a precompiled header's users are
# served to a clone in another folder even when the header itself was rebuilt (GCC writes it anew
# every time), a change that only a macro shows reaches them, and a header that failed to build
# keeps no checksum.
# Usage: compiler-launcher.sh <launcher command as the build runs it...>
set -uo pipefail

launcher=()
for arg in "$@"; do
  # Each clone below is its own repository root.
  [[ $arg == CCACHE_BASEDIR=* ]] || launcher+=("$arg")
done

work=$(mktemp -d /tmp/launcher-test.XXXXXX)
trap 'rm -rf "$work"' EXIT
export CCACHE_DIR=$work/cache
unset CCACHE_DISABLE CCACHE_RECACHE CCACHE_NODIRECT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

make_clone() {
  mkdir -p "$1/src" "$1/build"
  printf '#pragma once\n#include <cstddef>\n#define LIMIT %s\ninline int twice(int v) { return 2 * v; }\n' \
    "$2" >"$1/src/common.h"
  printf '#include "src/common.h"\nint main() { return LIMIT + twice(0); }\n' >"$1/src/main.cpp"
  printf '#include "src/common.h"\nint other() { return twice(3); }\n' >"$1/src/other.cpp"
  printf '#include "src/common.h"\n' >"$1/build/pch.hxx"
  : >"$1/build/pch.hxx.cxx"
}

# Runs one compile in <clone>/build through the launcher, as the build does.
compile() {
  local clone=$1
  shift
  (cd "$clone/build" && env CCACHE_BASEDIR="$clone" "${launcher[@]}" c++ -std=c++20 -g -I"$clone" "$@")
}
build_pch() {
  compile "$1" -x c++-header -include "$1/build/pch.hxx" -MD -MT pch.hxx.gch -MF pch.hxx.gch.d \
    -o pch.hxx.gch -c "$1/build/pch.hxx.cxx"
}
build_object() {
  compile "$1" -Winvalid-pch -include "$1/build/pch.hxx" -MD -MT "$2.o" -MF "$2.o.d" -o "$2.o" \
    -c "$1/src/$2.cpp"
}
# Hits and misses of the compiles since the last reset.
counter() { ccache --print-stats | awk -v name="$1" '$1 == name { print $2 }'; }
hits() { echo $(($(counter direct_cache_hit) + $(counter preprocessed_cache_hit))); }
program_status() {
  (cd "$1/build" && c++ -o main main.o other.o && ./main)
  echo $?
}

first=$work/first
second=$work/second-clone
make_clone "$first" 41
make_clone "$second" 41

build_pch "$first" && build_object "$first" main && build_object "$first" other || fail "first clone does not build"
[[ $(cat "$first/build/pch.hxx.gch.sum" 2>/dev/null) =~ ^[0-9a-f]{64}$ ]] ||
  fail "no checksum beside the precompiled header"

# The second clone builds its precompiled header without the cache, so that it is GCC's own new
# file, not the cached copy of the first clone's.
CCACHE_DISABLE=1 build_pch "$second" || fail "second clone's header does not build"
cmp -s "$first/build/pch.hxx.gch.sum" "$second/build/pch.hxx.gch.sum" ||
  fail "the same headers in another folder got another checksum"
ccache -z >/dev/null
build_object "$second" main && build_object "$second" other || fail "second clone does not build"
[[ $(hits) == 2 ]] || fail "second clone: $(hits) of 2 users of the header served from the cache"
[[ $(program_status "$second") == 41 ]] || fail "second clone's program is wrong"

# A change that only a macro shows: the preprocessed text is the same, the program is not.
sed -i 's/#define LIMIT 41/#define LIMIT 42/' "$second/src/common.h"
old_sum=$(cat "$second/build/pch.hxx.gch.sum")
build_pch "$second" || fail "changed header does not build"
[[ $(cat "$second/build/pch.hxx.gch.sum") != "$old_sum" ]] || fail "a changed macro kept the checksum"
ccache -z >/dev/null
build_object "$second" main || fail "main does not build after the macro changed"
[[ $(counter cache_miss) == 1 ]] || fail "the header's user was not compiled again after the macro changed"
[[ $(program_status "$second") == 42 ]] || fail "the program does not see the changed macro"

# Back to the old value: served from the cache again, and right.
sed -i 's/#define LIMIT 42/#define LIMIT 41/' "$second/src/common.h"
build_pch "$second" || fail "restored header does not build"
ccache -z >/dev/null
build_object "$second" main || fail "main does not build after the macro was restored"
[[ $(hits) == 1 ]] || fail "the restored header's user was not served from the cache"
[[ $(program_status "$second") == 41 ]] || fail "the program does not see the restored macro"

# A header that fails keeps neither its old checksum nor a new one, and the failure is reported.
echo 'this is not C++' >>"$second/src/common.h"
if build_pch "$second" 2>/dev/null; then fail "a broken header was reported as built"; fi
[[ ! -e $second/build/pch.hxx.gch.sum ]] || fail "a broken header kept a checksum"

# Other compiles pass through with their status.
echo 'int broken() { return }' >"$second/src/broken.cpp"
if compile "$second" -o broken.o -c "$second/src/broken.cpp" 2>/dev/null; then
  fail "a broken source was reported as compiled"
fi

if ((failures)); then
  echo "$failures failures"
  exit 1
fi
echo "all checks passed"
