#!/usr/bin/env bash
# Runs the interpreter benchmark and the same programs in Lua 5.4 and in
# LuaJIT's interpreter (-joff); prints the CPU milliseconds side by side (the
# benchmark's median of 3 repetitions, the best of 5 runs for Lua).
#   bench/interpreter/compare.sh [path/to/interpreter_bench]
# Build the benchmark in Release first:
#   cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release
#   cmake --build build-rel --target interpreter_bench
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bench=${1:-$here/../../build-rel/bench/interpreter/interpreter_bench}

declare -A ours
while IFS=, read -r name _ _ cpu _; do
  name=${name//\"/}
  case $name in
    BM_RecursiveFib/*_median) ours[fib]=$cpu ;;
    BM_CountedLoop/*_median) ours[loop]=$cpu ;;
    BM_BinaryTrees/*_median) ours[trees]=$cpu ;;
    BM_Sieve/*_median) ours[sieve]=$cpu ;;
  esac
done < <("$bench" --benchmark_filter='Fib|Loop|Trees|Sieve' --benchmark_repetitions=3 \
           --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null)

lua_time() {  # interpreter, program: the milliseconds it prints
  if command -v "${1%% *}" > /dev/null; then $1 "$here/lua/$2.lua" | awk '{print $2}'; else echo "-"; fi
}

printf '%-8s %12s %12s %16s\n' program "this VM" "Lua 5.4" "LuaJIT -joff"
for program in fib loop trees sieve; do
  printf '%-8s %12.2f %12s %16s\n' "$program" "${ours[$program]}" \
    "$(lua_time lua5.4 "$program")" "$(lua_time 'luajit -joff' "$program")"
done
