#!/usr/bin/env bash
# Builds the runtime and runs an application.
#   ./run.sh            the bundled example application (examples/hello)
#   ./run.sh APPDIR     the application whose index.mcb is in APPDIR
# Installs the Debian packages the build needs when they are missing and
# builds in build/ (as ./test.sh does).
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

[ -n "$app" ] || app="$PWD/$dir/examples/hello"
# The runtime needs a display; without one the application runs headless,
# its log lines on standard error.
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] || [ "${QT_QPA_PLATFORM:-}" = offscreen ]; then
  runtime="$PWD/$dir/src/mcbrun"
  cd "$app"
  exec "$runtime"
fi
echo "run.sh: no display available; running $app headless with mcbexec" >&2
exec "$dir/tools/mcbexec/mcbexec" "$app"
