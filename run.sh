#!/usr/bin/env bash
# Builds the runtime and runs an application.
#   ./run.sh            the showcase application (examples/showcase)
#   ./run.sh APPDIR     the application whose index.mcb is in APPDIR
# Installs the Debian packages the build needs when they are missing and
# builds in build/ (as ./test.sh does).
#
# With a display the runtime, mcbrun, runs full screen until the application
# ends. Without one it runs under xvfb-run for MCB_RUN_MS milliseconds
# (default 3000), saves a PNG screenshot of its window in build/screenshots/
# and prints where it is; it never waits longer than that plus a margin.
set -euo pipefail
if [ $# -gt 1 ]; then
  echo "usage: $0 [APPDIR]" >&2
  exit 2
fi
# The application directory is taken relative to where the script was called.
app=""
if [ $# -eq 1 ]; then
  app="$(cd "$1" 2>/dev/null && pwd)" || app="$(realpath -m "$1")"
fi
cd "$(dirname "$0")"
source scripts/ensure-packages.sh
mcb_ensure_packages

dir=build
examples=()
for source in examples/*/index.mcbs; do
  examples+=("example_$(basename "$(dirname "$source")")")
done
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build "$dir" -j"$(nproc)" --target mcbrun mcbexec "${examples[@]}"

if [ -z "$app" ]; then
  app="$PWD/$dir/examples/showcase"
  [ -d "$app" ] || app="$PWD/$dir/examples/hello"
fi
runtime="$PWD/$dir/src/mcbrun"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] || [ "${QT_QPA_PLATFORM:-}" = offscreen ]; then
  cd "$app"
  exec "$runtime"
fi

# No display: an X server of our own for a few seconds, and a screenshot.
ms="${MCB_RUN_MS:-3000}"
case "$ms" in '' | *[!0-9]*) echo "run.sh: MCB_RUN_MS must be a number of milliseconds" >&2; exit 2 ;; esac
if ! command -v xvfb-run > /dev/null; then
  echo "run.sh: no display and no xvfb-run; running $app headless with mcbexec" >&2
  exec "$dir/tools/mcbexec/mcbexec" --max-ms "$ms" "$app"
fi
mkdir -p "$dir/screenshots"
shot="$PWD/$dir/screenshots/$(basename "$app").png"
rm -f "$shot"
echo "run.sh: no display available; running $app under xvfb-run for $((ms / 1000)) s" >&2
status=0
# The time limit also covers an X server that does not start.
(cd "$app" && exec timeout --kill-after=5 $((ms / 1000 + 30)) \
  xvfb-run -a -s "-screen 0 854x480x24" "$runtime" --screenshot "$shot" --exit-after "$ms") < /dev/null ||
  status=$?
if [ -s "$shot" ]; then
  echo "run.sh: screenshot of the window: $shot"
else
  echo "run.sh: no screenshot (the application ended before $ms ms, or the runtime failed; status $status)" >&2
  [ "$status" -ne 0 ] || status=1
fi
exit "$status"
