#!/usr/bin/env bash
# Downloads SIZE MB (default 100) from a local server through the HTTP
# extension (read buffer 4096, the default, and 65536) and with curl, printing
# MB/s and peak resident memory; then 1000 small requests in a row.
# BUILD (default build-rel, else build) is the build directory.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${BUILD:-$root/build-rel}
[ -d "$build" ] || build=$root/build
size=${1:-100}
bench=$build/bench/http/http_bench
cmake --build "$build" --target http_bench >/dev/null

fifo=$(mktemp -u)
mkfifo "$fifo"
"$bench" serve >"$fifo" &
server=$!
trap 'kill $server 2>/dev/null; rm -f "$fifo"' EXIT
read -r port <"$fifo"
url=http://127.0.0.1:$port/size/$((size * 1048576))

peak() {  # command...: the command's output, then its peak RSS
    local log; log=$(mktemp)
    /usr/bin/time -f "%M" -o "$log" "$@"
    awk '{ printf "           peak RSS %.1f MB\n", $1 / 1024 }' "$log"
    rm -f "$log"
}

peak "$bench" fetch "$url" 4096
peak "$bench" fetch "$url" 65536
peak curl -s -o /dev/null -w 'curl                          %{size_download} bytes  %{time_total} s  %{speed_download} B/s\n' "$url"
"$bench" requests "http://127.0.0.1:$port/echo" 1000
