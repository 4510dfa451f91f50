#!/usr/bin/env bash
# The runtime's window measured under Xvfb (854 x 480, no window manager), in
# a release build (build-rel/): start-up to the first draw callback beside a
# bare Qt program that shows one full-screen window and paints once (medians),
# and a 16 ms timer driving repaints for 5 s.
#   bench/host/run.sh [RUNS]   RUNS start-ups of each program (default 9)
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/ensure-packages.sh
mcb_ensure_packages
dir=build-rel
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMCB_BENCH=ON > /dev/null
cmake --build "$dir" -j"$(nproc)" --target mcbrun bare_window example_input bench_host_animation > /dev/null
export QT_QPA_PLATFORM=xcb
exec xvfb-run -a -s "-screen 0 854x480x24" python3 bench/host/measure.py \
  "$PWD/$dir/src/mcbrun" "$PWD/$dir/bench/host/bare_window" "$PWD/$dir/examples/input" \
  "$PWD/$dir/bench/host/animation" "${1:-9}"
