#!/usr/bin/env bash
# check_package.sh BUILD_DIR: builds the Debian package from the build tree
# into a directory of its own and checks what it installs and what it
# depends on.
set -euo pipefail
build=$1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -B "$out" > "$out/cpack.log" 2>&1 || { cat "$out/cpack.log" >&2; fail "cpack"; }
deb=$(ls "$out"/mcbrun_*_*.deb)
contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
for path in ./usr/bin/mcbrun ./usr/bin/mcbexec ./usr/bin/mcbasm ./usr/bin/mcbdump ./usr/bin/tracedump \
            ./usr/include/mcb/Extension.h ./usr/include/mcb/ExtensionStack.h ./usr/share/doc/mcbrun/README.md \
            ./usr/share/doc/mcbrun/applications.md ./usr/share/doc/mcbrun/extensions.md \
            ./usr/share/doc/mcbrun/assembler.md ./usr/share/doc/mcbrun/natives.md \
            ./usr/share/doc/mcbrun/examples/showcase/index.mcb \
            ./usr/share/doc/mcbrun/examples/showcase/font.png ./opt/; do
  grep -qxF "$path" <<< "$contents" || fail "the package has no $path"
done
depends=$(dpkg-deb -f "$deb" Depends)
for library in libqt5core5a libqt5gui5 libqt5widgets5 libqt5network5 libqt5xml5 libqt5sensors5 libqt5x11extras5 libx11-6; do
  grep -qE "(^|, )$library( |,|$)" <<< "$depends" || fail "no dependency on $library: $depends"
done
[ "$(dpkg-deb -f "$deb" Package)" = mcbrun ] || fail "package name"
echo "package: passed ($(basename "$deb"))"
