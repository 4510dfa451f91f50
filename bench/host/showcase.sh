#!/usr/bin/env bash
# The showcase under Xvfb (854 x 480): the time from starting mcbrun to the
# application's "showcase ready" line (median of RUNS starts; the first frame
# is painted right after), and its steady frame rate with its 40 ms timer
# animation, from the frame counts it logs every 10 s. Resident memory is
# sampled at every count.
#   bench/host/showcase.sh [BUILD_DIR] [RUNS] [SECONDS]   defaults: build 5 30
set -euo pipefail
build=$(realpath "${1:-build}") runs=${2:-5} seconds=${3:-30}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$build/examples/showcase/index.mcb" "$build/examples/showcase/settings.xml" "$work/"
export QT_QPA_PLATFORM=xcb
cat > "$work/measure.sh" <<'INNER'
set -euo pipefail
mcbrun=$1 work=$2 runs=$3 seconds=$4
cd "$work"
times=()
for _ in $(seq "$runs"); do
  start=$(date +%s%N)
  "$mcbrun" --exit-after 300 2> log &
  pid=$!
  for _ in $(seq 1000); do grep -q "showcase ready" log && break; sleep 0.002; done
  times+=($(( ($(date +%s%N) - start) / 1000 )))
  wait "$pid"
done
printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR] = $1} END {printf "start-up to ready: median %.1f ms of %d runs\n", a[int((NR + 1) / 2)] / 1000, NR}'
"$mcbrun" --exit-after $((seconds * 1000 + 500)) 2> log &
pid=$!
last=0 lastTime=0
while kill -0 "$pid" 2> /dev/null; do
  count=$(grep -c '^LOG: frames ' log || true)
  if [ "$count" -gt "$last" ]; then
    now=$(date +%s%N)
    frames=$(grep '^LOG: frames ' log | tail -n 1 | awk '{print $3}')
    rss=$(awk '/VmRSS/ {print $2}' /proc/$pid/status 2> /dev/null || echo "?")
    echo "after $((count * 10)) s: $frames frames drawn, resident $rss kB"
    last=$count
  fi
  sleep 0.2
done
grep '^LOG: frames ' log | awk -v s=10 'NR == 1 {first = $3} {lastf = $3; n = NR} END {if (n > 1) printf "steady frame rate: %.1f frames/s\n", (lastf - first) / ((n - 1) * s)}'
INNER
exec xvfb-run -a -s "-screen 0 854x480x24" bash "$work/measure.sh" "$build/src/mcbrun" "$work" "$runs" "$seconds"
