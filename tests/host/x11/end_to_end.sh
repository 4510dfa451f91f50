#!/usr/bin/env bash
# end_to_end.sh MCBRUN SET_CURRENT_WINDOW APPDIR: runs the runtime on the X
# display of the environment (an Xvfb of 854 x 480, no window manager) with the
# input example application, and checks what it logs: a key, the foreground
# and background that the current-window property reports, a click that ends
# the application, the title given by --title, and exit status 0.
set -euo pipefail
mcbrun=$1 set_current_window=$2 app=$3
log=$(mktemp)
trap 'rm -f "$log"; [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null || true' EXIT

fail() { echo "FAILED: $*" >&2; echo "--- log:" >&2; cat "$log" >&2; exit 1; }
# Waits until the log has the line, for at most 10 s.
await() {
  for _ in $(seq 100); do grep -qxF "$1" "$log" && return 0; sleep 0.1; done
  fail "no line '$1'"
}
# The lines logged after the first n lines.
after() { tail -n +"$(($1 + 1))" "$log" | grep '^LOG: ' || true; }

# The application ends the process at once from inside a callback, as System 1
# does: what its heap holds then is not freed, and a leak checker (in sanitizer
# builds) must not turn that into a failure.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
(cd "$app" && exec "$mcbrun" --title "Input example") 2> "$log" &
pid=$!
await "LOG: draw"
window=$(xdotool search --sync --onlyvisible --pid "$pid" | head -n 1)
[ -n "$window" ] || fail "no window"
read -r width height < <(xdotool getwindowgeometry --shell "$window" | awk -F= '/WIDTH|HEIGHT/ {print $2}' | xargs)
[ "$width x $height" = "854 x 480" ] || fail "window of $width x $height"
[ "$(xdotool getwindowname "$window")" = "Input example" ] || fail "title"

xdotool mousemove --sync 10 20
xdotool key a
await "LOG: a"

# Current: this window, then another one, then this one again.
"$set_current_window" "$window"
sleep 0.3
mark=$(wc -l < "$log")
"$set_current_window" 12345
await "LOG: background"
"$set_current_window" 0xFFFFFFFF
await "LOG: foreground"
[ "$(after "$mark" | grep -E 'ground$' | xargs)" = "LOG: background LOG: foreground" ] ||
  fail "background then foreground expected"

xdotool click 1
status=0
wait "$pid" || status=$?
pid=""
[ "$status" -eq 0 ] || fail "exit status $status"
[ "$(grep -A2 -xF 'LOG: key' "$log" | head -3 | xargs)" = "LOG: key LOG: 65 LOG: a" ] || fail "key a"
[ "$(grep -A3 -xF 'LOG: pointer' "$log" | head -8 | xargs)" = \
  "LOG: pointer LOG: 0 LOG: 10 LOG: 20 LOG: pointer LOG: 1 LOG: 10 LOG: 20" ] || fail "press and release at (10, 20)"
tail -n 1 "$log" | grep -qxF "LOG: bye" || fail "bye"
echo "end-to-end: passed"; cat "$log"
