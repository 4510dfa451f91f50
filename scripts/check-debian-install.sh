#!/usr/bin/env bash
# check-debian-install.sh [BUILD_DIR]: checks that the Debian package installs
# and runs on a fresh Debian 12 ("bookworm") system.
#
# Builds the package from BUILD_DIR (default build/, configured and built by
# ./test.sh or cmake), creates a minimal Debian 12 tree with debootstrap,
# installs the package there with `apt-get install ./mcbrun_*.deb` (which must
# pull every library it needs from the archive), then runs the installed
# tools inside it: mcbrun --version, mcbexec on the bundled showcase, and
# mcbrun on the showcase with the offscreen platform and a screenshot. The
# tree is deleted afterwards, whatever the outcome.
#
# Needs root and the network (it downloads about 200 MB); ./test.sh does not
# run it. MCB_DEBIAN_MIRROR chooses the mirror (default deb.debian.org);
# MCB_DEBIAN_SCREENSHOT=FILE keeps the screenshot taken inside the tree.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
mirror=${MCB_DEBIAN_MIRROR:-http://deb.debian.org/debian}
fail() { echo "check-debian-install: FAILED: $*" >&2; exit 1; }
step() { echo "check-debian-install: $*" >&2; }

[ "$(id -u)" = 0 ] || fail "must run as root (debootstrap and chroot)"
[ -f "$build/CPackConfig.cmake" ] || fail "$build is not a configured build directory"
command -v debootstrap > /dev/null || apt-get install -y debootstrap > /dev/null

work=$(mktemp -d /var/tmp/mcb-debian.XXXXXX)
root="$work/root"
cleanup() {
  for mount in "$root/dev/pts" "$root/dev" "$root/sys" "$root/proc"; do
    mountpoint -q "$mount" 2> /dev/null && umount -l "$mount"
  done
  rm -rf --one-file-system "$work"
}
trap cleanup EXIT

step "building the package"
cmake --build "$build" --target mcbrun mcbexec mcbasm mcbdump tracedump native_reference example_showcase > /dev/null
(cd "$work" && cpack --config "$build/CPackConfig.cmake" > cpack.log 2>&1) || { cat "$work/cpack.log" >&2; fail "cpack"; }
deb=$(ls "$work"/mcbrun_*.deb)
step "$(basename "$deb"): Depends: $(dpkg-deb -f "$deb" Depends)"

step "creating a minimal Debian 12 tree in $root"
debootstrap --variant=minbase bookworm "$root" "$mirror" > "$work/debootstrap.log" 2>&1 ||
  { tail -20 "$work/debootstrap.log" >&2; fail "debootstrap"; }
mount -t proc proc "$root/proc"
mount -t sysfs sys "$root/sys"
mount --bind /dev "$root/dev"
mount --bind /dev/pts "$root/dev/pts"
cp /etc/resolv.conf "$root/etc/resolv.conf"
cp "$deb" "$root/tmp/"
in_root() { chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "$@"; }

step "apt-get install ./$(basename "$deb")"
in_root apt-get update -q > "$work/update.log" 2>&1 || { cat "$work/update.log" >&2; fail "apt-get update"; }
in_root sh -c "cd /tmp && apt-get install -y ./$(basename "$deb")" > "$work/install.log" 2>&1 ||
  { tail -30 "$work/install.log" >&2; fail "apt-get install"; }
step "$(grep -E '^[0-9]+ upgraded, [0-9]+ newly installed' "$work/install.log")"

step "running the installed tools"
version=$(in_root mcbrun --version) || fail "mcbrun --version"
step "mcbrun --version: $version"
showcase=/usr/share/doc/mcbrun/examples/showcase
in_root sh -c "cd /tmp && mcbexec --max-ms 2000 $showcase" > "$work/mcbexec.log" 2>&1 ||
  { cat "$work/mcbexec.log" >&2; fail "mcbexec on the showcase"; }
step "mcbexec: $(grep -c '^LOG: ' "$work/mcbexec.log") log lines from the showcase"
in_root sh -c "cd $showcase && QT_QPA_PLATFORM=offscreen mcbrun --screenshot /tmp/showcase.png --exit-after 1500" \
  > "$work/mcbrun.log" 2>&1 || { cat "$work/mcbrun.log" >&2; fail "mcbrun offscreen on the showcase"; }
[ -s "$root/tmp/showcase.png" ] || { cat "$work/mcbrun.log" >&2; fail "mcbrun wrote no screenshot"; }
step "mcbrun offscreen: screenshot of $(stat -c %s "$root/tmp/showcase.png") bytes"
[ -z "${MCB_DEBIAN_SCREENSHOT:-}" ] || cp "$root/tmp/showcase.png" "$MCB_DEBIAN_SCREENSHOT"
if grep -v '^LOG: ' "$work/mcbrun.log" | grep -q .; then
  step "mcbrun's other messages:"
  grep -v '^LOG: ' "$work/mcbrun.log" | sort | uniq -c | head -20 >&2
fi
step "passed"
