#!/usr/bin/env bash
# showcase.sh MCBRUN SET_CURRENT_WINDOW COMPARE_FRAMES APPDIR STORED_FRAME: runs the showcase on the X display of the
# environment (an Xvfb of 854 x 480) in a copy of its directory with speed 5
# in its settings, and drives it as a person would: a click scores and saves
# the best score, Up and Down change the speed, O turns the screen to
# portrait, a drag moves the marker, another current window sends it to the
# background and back, Q ends it. A second run reads the best
# score back, with its animation stopped (speed 0), and its screenshot must
# match the stored frame.
set -euo pipefail
mcbrun=$1 set_current_window=$2 compare_frames=$3 example=$4 stored=$5
work=$(mktemp -d)
log="$work/log"
trap 'rm -rf "$work"; [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null || true' EXIT

fail() { echo "FAILED: $*" >&2; echo "--- log:" >&2; cat "$log" >&2; exit 1; }
# Waits until the log has the line, for at most 10 s.
await() {
  for _ in $(seq 100); do grep -qxF "$1" "$log" && return 0; sleep 0.1; done
  fail "no line '$1'"
}

# The application ends the process from inside a callback: what its heap
# holds then is not freed.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
mkdir "$work/app"
cp "$example/index.mcb" "$example/font.png" "$work/app/"
echo '<settings speed="5"/>' > "$work/app/settings.xml"
(cd "$work/app" && exec "$mcbrun") 2> "$log" &
pid=$!
await "LOG: showcase ready"
grep -qxF "LOG: speed 5" "$log" || fail "speed from the settings"
grep -qxF "LOG: best 0" "$log" || fail "no best score yet"
window=$(xdotool search --sync --onlyvisible --pid "$pid" | head -n 1)
[ -n "$window" ] || fail "no window"

xdotool mousemove --sync 300 400 click 1
await "LOG: best 1"
[ "$(cat "$work/app/highscore.txt")" = 1 ] || fail "high-score file"
xdotool key Up
await "LOG: speed 6"
xdotool key Down Down
await "LOG: speed 4"
xdotool key o
await "LOG: orientation 1"
# A drag in portrait: the marker follows; the click before it scored 1.
xdotool mousemove --sync 100 100 mousedown 1 mousemove --sync 150 120 mouseup 1
await "LOG: score 2"
# Another window becomes the current one, then "any" (0xFFFFFFFF) does.
mark=$(wc -l < "$log")
"$set_current_window" 12345
for _ in $(seq 100); do tail -n +"$((mark + 1))" "$log" | grep -qxF "LOG: background" && break; sleep 0.1; done
"$set_current_window" 0xFFFFFFFF
for _ in $(seq 100); do tail -n +"$((mark + 1))" "$log" | grep -qxF "LOG: foreground" && break; sleep 0.1; done
[ "$(tail -n +"$((mark + 1))" "$log" | grep -E '^LOG: (fore|back)ground$' | xargs)" = \
  "LOG: background LOG: foreground" ] || fail "background then foreground expected"
xdotool key q
status=0
wait "$pid" || status=$?
pid=""
[ "$status" -eq 0 ] || fail "exit status $status"
tail -n 1 "$log" | grep -qxF "LOG: bye" || fail "bye"

# Again: the best score is read back; the screenshot is the window's size
# and shows what the stored frame shows.
echo '<settings speed="0"/>' > "$work/app/settings.xml"
(cd "$work/app" && exec "$mcbrun" --screenshot "$work/frame.png" --exit-after 1500) 2> "$log" || fail "second run"
grep -qxF "LOG: best 2" "$log" || fail "best score read back"
# A PNG's width and height are the big-endian words at bytes 16 and 20.
size=$(od -An -tu1 -j16 -N8 "$work/frame.png" | awk '{print $3 * 256 + $4 " x " $7 * 256 + $8}')
[ "$(head -c 4 "$work/frame.png" | tail -c 3)" = PNG ] || fail "the screenshot is no PNG"
[ "$size" = "854 x 480" ] || fail "screenshot of $size"
"$compare_frames" "$work/frame.png" "$stored" || fail "the frame differs from $stored"
echo "showcase end-to-end: passed"
