#!/bin/sh
# Builds the Debian package and installs it on a clean Debian root: a fresh
# debootstrap of the host's release (made once, in build-chroot/), where
# `apt install ./deskvr_*.deb` brings in the package's dependencies; then
# runs the menu entry's command for demo in the root's home folder, headless
# with a short tour, and copies its picture out. Needs root (debootstrap,
# chroot). Usage: scripts/package_check.sh [BUILD_DIR] [ROOT_DIR]
set -e
cd "$(dirname "$0")/.."
build=${1:-build-rel}
root=${2:-build-chroot/root}
[ "$(id -u)" -eq 0 ] || { echo "package_check: debootstrap and chroot need root" >&2; exit 2; }

scripts/setup.sh "$build" -DCMAKE_BUILD_TYPE=Release -DDESKVR_TESTS=OFF -DDESKVR_BENCH=OFF >/dev/null
(cd "$build" && rm -f deskvr_*.deb && cpack >/dev/null)
deb=$(ls "$build"/deskvr_*.deb)
echo "package_check: $deb"
dpkg-deb --field "$deb" Depends

if [ ! -x "$root/usr/bin/apt-get" ]; then
    command -v debootstrap >/dev/null || DEBIAN_FRONTEND=noninteractive apt-get install -y -qq debootstrap
    . /etc/os-release
    mkdir -p "$root"
    debootstrap --variant=minbase "$VERSION_CODENAME" "$root" http://deb.debian.org/debian >/dev/null
fi
cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
# A running system has /proc (the programs find their installed worlds beside /proc/self/exe).
mountpoint -q "$root/proc" || mount -t proc proc "$root/proc"
trap 'umount "$root/proc" 2>/dev/null || true' EXIT
cp "$deb" "$root/tmp/"
name=$(basename "$deb")
chroot "$root" sh -c "apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq ./tmp/$name >/dev/null" 
chroot "$root" dpkg -s deskvr | sed -n 's/^\(Package\|Version\|Status\):/  &/p'

# The menu entry's command, from the home folder, as the desktop starts it.
exec_line=$(sed -n 's/^Exec=//p' "$root/usr/share/applications/deskvr-demo.desktop")
cat > "$root/root/tour.txt" <<'TOUR'
wait 500
key Left
key Left
key Up
wait 300
snap /root/installed.png
key q
key y
TOUR
chroot "$root" sh -c "cd /root && HOME=/root DESKVR_VIDEO=headless DESKVR_SCRIPT=/root/tour.txt DESKVR_TIMEOUT=60 $exec_line" \
    >/dev/null 2>"$build/package_check.err" || { cat "$build/package_check.err"; exit 1; }
if grep -q "Could not open" "$build/package_check.err"; then cat "$build/package_check.err"; exit 1; fi
cp "$root/root/installed.png" "$build/package_check.png"
echo "package_check: '$exec_line' ran in /root of the clean root; its picture is $build/package_check.png"
