#!/usr/bin/env bash
# Builds the runtime and runs every test through CTest.
#   ./test.sh             normal build in build/
#   ./test.sh --sanitize  clang with AddressSanitizer and UndefinedBehaviorSanitizer in build-asan/,
#                         with the libFuzzer targets
#   ./test.sh --release   full optimisation (-O3, assertions of the standard library off) in build-rel/
set -euo pipefail
cd "$(dirname "$0")"
source scripts/ensure-packages.sh
mcb_ensure_packages

jobs=$(nproc)
if [ "${1:-}" = "--sanitize" ]; then
  dir=build-asan
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DMCB_SANITIZE=ON -DMCB_FUZZ=ON -DMCB_BENCH=OFF
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  export LSAN_OPTIONS=suppressions="$PWD/scripts/lsan.supp":print_suppressions=0
elif [ "${1:-}" = "--release" ]; then
  dir=build-rel
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release
elif [ -n "${1:-}" ]; then
  echo "usage: $0 [--sanitize | --release]" >&2
  exit 2
else
  dir=build
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$dir" -j"$jobs"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$dir" --output-on-failure -j"$jobs" --timeout 600
