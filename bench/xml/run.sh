#!/usr/bin/env bash
# Parses a generated document of SIZE MB (default 10) and walks every node,
# reading each name and value: from bytecode in the headless runner (the XML
# extension) and in C++ over QDomDocument. Prints MB/s and peak resident memory.
# Run after a build: BUILD (default build-rel, else build) must hold mcbexec.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${BUILD:-$root/build-rel}
[ -d "$build" ] || build=$root/build
size=${1:-10}
app=$build/bench/xml/app
cmake --build "$build" --target mcbexec bench_xml_walk xml_walk_cpp >/dev/null
python3 "$here/generate.py" "$app/big.xml" "$size"
bytes=$(stat -c %s "$app/big.xml")

measure() {  # label, command...: wall seconds and peak RSS in MB
    local label=$1; shift
    local log; log=$(mktemp)
    /usr/bin/time -f "%e %M" -o "$log" "$@" >"$log.out" 2>"$log.err"
    read -r seconds kilobytes <"$log"
    awk -v l="$label" -v s="$seconds" -v k="$kilobytes" -v b="$bytes" \
        'BEGIN { printf "%-10s %7.2f s %8.1f MB/s %8.0f MB peak RSS\n", l, s, b / 1048576 / s, k / 1024 }'
    sed 's/^/    /' "$log.out" "$log.err" | grep -v '^    LOG: 1$' || true
    rm -f "$log" "$log.out" "$log.err"
}

echo "document: $((bytes / 1048576)) MB ($bytes bytes)"
measure bytecode "$build/tools/mcbexec/mcbexec" "$app"
measure C++ "$build/bench/xml/xml_walk_cpp" "$app/big.xml"
