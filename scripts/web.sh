#!/bin/sh
# The browser build: installs Debian's emscripten (with sudo when not root)
# and builds the site, one static folder of html, js, wasm and data.
#   scripts/web.sh [build] [BUILD_DIR] builds the site into BUILD_DIR/site (build-web)
#   scripts/web.sh serve [BUILD_DIR]   builds it and serves it on 127.0.0.1
#   scripts/web.sh test [BUILD_DIR]    builds it and runs the web tests (unit tests under node, the
#                                      site in headless Chromium; DESKVR_NATIVE_BUILD: a native build
#                                      whose pictures the pages must equal)
#   scripts/web.sh bench [BUILD_DIR [NATIVE_BUILD]]
#                                      builds it and times the viewer's frame in headless Chromium
#                                      beside the native frame benchmark of NATIVE_BUILD (a release
#                                      build, build-rel), in one run: medians and ratios
set -e
cd "$(dirname "$0")/.."
what=build
case "$1" in build|serve|test|bench) what=$1; shift ;; esac
usage="usage: scripts/web.sh [build|serve|test] [BUILD_DIR] | scripts/web.sh bench [BUILD_DIR [NATIVE_BUILD]]"
case "${1:-}" in
-h|--help) echo "$usage"; exit 0 ;;
-*) echo "scripts/web.sh: no option $1" >&2; echo "$usage" >&2; exit 2 ;;
esac
most=1
[ "$what" = bench ] && most=2
if [ $# -gt $most ]; then
    echo "scripts/web.sh: too many folders for $what: $*" >&2
    echo "$usage" >&2
    exit 2
fi
build=${1:-build-web}
native=${2:-build-rel}

packages="emscripten cmake ninja-build googletest python3 python3-websocket chromium firefox-esr"
. scripts/packages.sh
need_packages $packages

# Debian's emscripten finds its JavaScript tools through NODE_PATH.
export NODE_PATH=/usr/share/nodejs
emcmake cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$(nproc)"

case $what in
serve)
    port=${DESKVR_WEB_PORT:-8080}
    echo "deskvr: the site is at http://127.0.0.1:$port/index.html (Ctrl+C stops)"
    exec /usr/bin/python3 -m http.server --bind 127.0.0.1 --directory "$build/site" "$port"
    ;;
test)
    # As natively, a test that fails is run once more: the pages in the real
    # pace answer on the host's clock, which a busy machine can starve.
    ctest --test-dir "$build" --output-on-failure -j "$(nproc)" --timeout 600 --repeat until-pass:2
    ;;
bench)
    exec /usr/bin/python3 tests/web/bench_frame_web.py "$build/bench-web" "$native"
    ;;
esac
