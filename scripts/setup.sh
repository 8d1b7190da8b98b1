#!/bin/sh
# Installs the Debian packages deskvr needs (with sudo when not root) and
# configures and builds it. Usage: scripts/setup.sh BUILD_DIR [cmake options...]
# (DESKVR_TARGETS="demo hand" builds those targets alone).
set -e
cd "$(dirname "$0")/.."
build=${1:-build}
[ $# -gt 0 ] && shift

packages="build-essential cmake ninja-build pkg-config libsdl2-dev libpng-dev libgtest-dev libgmock-dev libbenchmark-dev libosmesa6-dev xvfb xauth gcc-avr avr-libc binutils-avr simavr libsimavr-dev libsimavrparts1 libelf-dev libassimp-dev libmeshoptimizer-dev libjpeg-dev xdotool g++-multilib libavcodec-dev libavformat-dev libswscale-dev libavutil-dev ffmpeg libinih-dev"
. scripts/packages.sh
need_packages $packages

cmake -S . -B "$build" -G Ninja "$@"
# DESKVR_TARGETS: only these targets (scripts/demo.sh builds what its first run needs).
if [ -n "$DESKVR_TARGETS" ]; then
    cmake --build "$build" -j "$(nproc)" --target $DESKVR_TARGETS
else
    cmake --build "$build" -j "$(nproc)"
fi
