#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2024-2026 Lumeno
#
# SPDX-License-Identifier: GPL-3.0-or-later

# Builds one fuzzer with clang (libFuzzer + ASan + UBSan) and runs it for a
# bounded time on its seed corpus. Fails when the fuzzer finds a crash, a
# leak, undefined behaviour or a broken invariant.
#
# run_fuzzer.sh COMPILER SOURCE_DIR BUILD_DIR QT_INCLUDE_DIRS(colon-separated) QT_CORE_LIBRARY SECONDS
#               NAME SOURCES(colon-separated, under src/core) [RUNS]
#
# NAME is the fuzzer: fuzz/NAME_fuzzer.cpp, seeds in fuzz/corpus/NAME.
set -euo pipefail

if [ $# -lt 8 ]; then
  echo "usage: $0 COMPILER SOURCE_DIR BUILD_DIR QT_INCLUDES QT_CORE_LIBRARY SECONDS NAME SOURCES [RUNS]" >&2
  exit 2
fi
cxx=$1 src=$2 build=$3 qt_includes=$4 qt_core=$5 seconds=$6 name=$7 sources=$8 runs=${9:-5000000}

includes=()
IFS=':' read -r -a dirs <<< "$qt_includes"
for d in "${dirs[@]}"; do
  [ -n "$d" ] && includes+=("-I$d")
done
files=()
IFS=':' read -r -a parts <<< "$sources"
for f in "${parts[@]}"; do
  [ -n "$f" ] && files+=("$src/src/core/$f")
done

mkdir -p "$build/artifacts-$name"
binary="$build/${name}_fuzzer"
echo "run_fuzzer: building $binary"
"$cxx" -std=c++20 -g -O1 -fPIC -fno-omit-frame-pointer \
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$src/src/core" "${includes[@]}" \
  "$src/fuzz/${name}_fuzzer.cpp" "${files[@]}" "$qt_core" \
  -o "$binary"

# New inputs go to a scratch corpus; the seeds in the source tree stay as they are.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "run_fuzzer: fuzzing for at most ${seconds}s / $runs runs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  "$binary" -max_total_time="$seconds" -runs="$runs" -print_final_stats=1 \
  -artifact_prefix="$build/artifacts-$name/" "$work" "$src/fuzz/corpus/$name"
