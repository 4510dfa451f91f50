#!/usr/bin/env bash
# Interpreter benchmarks: builds the runtime in release mode (build-rel/) and
# times each program under mcbexec beside the same algorithm in Lua 5.4,
# LuaJIT's interpreter (luajit -joff) and C++ (-O2). Prints the best processor
# time (user + system) of each, whole process included, and our time as a
# ratio of each peer's (below 1: we are faster). Processor time rather than
# wall time, since the machine may be shared with other work.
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

# run NAME COMMAND...: the best processor time of $runs runs in seconds; the
# program's output (log lines without their prefix) goes to $out/NAME.
run() {
  local name="$1" best="" t
  shift
  for ((i = 0; i < runs; i++)); do
    # Only the program's own time: what the interpreter's start may already
    # count for its children (a launcher script's processes) is taken off.
    t=$(python3 -c '
import resource, subprocess, sys
def spent():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime
before = spent()
with open(sys.argv[1], "wb") as output:
    subprocess.run(sys.argv[2:], stdout=output, stderr=subprocess.STDOUT, check=True)
print("%.3f" % (spent() - before))' "$out/$name.raw" "$@")
    if [ -z "$best" ] || awk -v t="$t" -v b="$best" 'BEGIN { exit !(t < b) }'; then best=$t; fi
  done
  sed 's/^LOG: //' "$out/$name.raw" > "$out/$name"
  echo "$best"
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

printf '%-12s %9s %9s %9s %9s   %8s %8s %8s\n' benchmark mcbexec lua5.4 luajit-j0 'C++ -O2' 'vs lua' 'vs ljit' 'vs C++'
status=0
for p in "${programs[@]}"; do
  src="bench/programs/$p"
  ours=$(run "$p.mcb" "$dir/tools/mcbexec/mcbexec" "$dir/bench/programs/$p")
  lua=$(run "$p.lua" lua5.4 "$src/$p.lua")
  jit=$(run "$p.luajit" luajit -joff "$src/$p.lua")
  cpp=$(run "$p.cpp" "$dir/bench/programs/bench_${p}_native")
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
