#!/usr/bin/env bash
# The string benchmark: a long string built by appends, then the occurrences
# of a needle counted and replaced, as an assembled program on the VM (release
# build in build-rel/), beside the same work in Lua 5.4, LuaJIT's interpreter
# and plain C++. Prints each time and its ratio to the VM's.
#   bench/strings/run.sh [N]    (default N: 200000 appends)
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/ensure-packages.sh
mcb_ensure_packages lua5.4 luajit

n=${1:-200000}
dir=build-rel
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$dir" -j2 --target string_bench >/dev/null

field() { awk -v key="$1" '$1 == key { print $2 }'; }

# Three rounds, each running the three in turn (each its best of five
# repetitions), so that the machine's slow and fast spells fall on all of
# them alike; the best time of each.
least() { awk -v key="$1" '$1 == key && (best == "" || $2 < best) { best = $2 } END { print best }'; }
ours="" lua="" luajit=""
for round in 1 2 3; do
  ours+=$("$dir/bench/strings/string_bench" "$dir/bench/strings/strings_bench.mcb" "$n")$'\n'
  lua+=$(lua5.4 bench/strings/strings.lua "$n")$'\n'
  luajit+=$(luajit -joff bench/strings/strings.lua "$n")$'\n'
done
ours=$(printf 'vm_seconds %s\nnative_seconds %s\n' "$(least vm_seconds <<<"$ours")" "$(least native_seconds <<<"$ours")"; grep -E '^(count|length) ' <<<"$ours" | head -2)
lua=$(printf 'seconds %s\n' "$(least seconds <<<"$lua")"; grep -E '^(count|length) ' <<<"$lua" | head -2)
luajit=$(printf 'seconds %s\n' "$(least seconds <<<"$luajit")"; grep -E '^(count|length) ' <<<"$luajit" | head -2)

for out in "$lua" "$luajit"; do
  if [ "$(field count <<<"$out")" != "$(field count <<<"$ours")" ] ||
     [ "$(field length <<<"$out")" != "$(field length <<<"$ours")" ]; then
    echo "string benchmark: the Lua results differ from the VM's" >&2
    exit 1
  fi
done

vm=$(field vm_seconds <<<"$ours")
echo "strings (n=$n: appends, count, replace every; best of 3 rounds of 5)"
row() { awk -v name="$1" -v t="$2" -v vm="$vm" 'BEGIN { printf "  %-18s %9.4f s   VM / this = %.2f\n", name, t, vm / t }'; }
row "VM (mcb)" "$vm"
row "Lua 5.4" "$(field seconds <<<"$lua")"
row "LuaJIT -joff" "$(field seconds <<<"$luajit")"
row "C++" "$(field native_seconds <<<"$ours")"
