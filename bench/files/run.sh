#!/usr/bin/env bash
# The file benchmark: a 64 MiB file copied in 64 KiB chunks by an assembled
# program through the stream natives, beside a read/write loop in C++
# (release build in build-rel/).
#   bench/files/run.sh [MIB] [REPETITIONS]    (defaults: 64 MiB, best of 10)
set -euo pipefail
cd "$(dirname "$0")/../.."
dir=build-rel
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$dir" -j2 --target file_bench >/dev/null
"$dir/bench/files/file_bench" "$dir/bench/files/copy_bench.mcb" "${1:-64}" "${2:-10}"
