#!/usr/bin/env bash
# Interpreter benchmarks: builds the runtime in release mode (build-rel/) and
# times each program under mcbexec beside the same algorithm in Lua 5.4,
# LuaJIT's interpreter (luajit -joff) and C++ (-O2). Prints the best processor
# time (user + system) of each, whole process included, and our time as a
# ratio of each peer's (below 1: we are faster). Processor time rather than
# wall time, since the machine may be shared with other work; the four run in
# turn, round after round, so that the machine's slow and fast spells fall on
# all of them alike.
#   bench/run.sh [RUNS]   RUNS timed runs per program and peer (default 3)
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-3}"
source scripts/ensure-packages.sh
mcb_ensure_packages lua5.4 luajit

dir=build-rel
programs=(fib sieve binarytrees matmul wordscan)
targets=(mcbexec)
for p in "${programs[@]}"; do targets+=("bench_${p}_image" "bench_${p}_native"); done
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMCB_BENCH=ON > /dev/null
cmake --build "$dir" -j"$(nproc)" --target "${targets[@]}" > /dev/null

out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT

# The programs' output: log lines without their prefix.
strip() { for name in "$@"; do sed 's/^LOG: //' "$out/$name.raw" > "$out/$name"; done; }

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

printf '%-12s %9s %9s %9s %9s   %8s %8s %8s\n' benchmark mcbexec lua5.4 luajit-j0 'C++ -O2' 'vs lua' 'vs ljit' 'vs C++'
status=0
for p in "${programs[@]}"; do
  src="bench/programs/$p"
  # The four in turn, $runs rounds: the best processor time of each.
  mapfile -t best < <(python3 bench/common/best_times.py "$out" "$runs" \
    "$p.mcb=$dir/tools/mcbexec/mcbexec $dir/bench/programs/$p" \
    "$p.lua=lua5.4 $src/$p.lua" \
    "$p.luajit=luajit -joff $src/$p.lua" \
    "$p.cpp=$dir/bench/programs/bench_${p}_native")
  ours=${best[0]} lua=${best[1]} jit=${best[2]} cpp=${best[3]}
  strip "$p.mcb" "$p.lua" "$p.luajit" "$p.cpp"
  printf '%-12s %9s %9s %9s %9s   %8s %8s %8s\n' "$p" "$ours" "$lua" "$jit" "$cpp" \
    "$(ratio "$ours" "$lua")" "$(ratio "$ours" "$jit")" "$(ratio "$ours" "$cpp")"
  # Every implementation must compute the same thing.
  for peer in lua luajit cpp; do
    if ! cmp -s "$out/$p.mcb" "$out/$p.$peer"; then
      echo "  $p: the output of $peer differs from ours:" >&2
      diff "$out/$p.mcb" "$out/$p.$peer" | head -5 >&2 || true
      status=1
    fi
  done
done
echo "processor seconds (user + system), best of $runs runs; ratios: our time divided by the peer's"
echo
bench/strings/run.sh || status=1
exit $status
