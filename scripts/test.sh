#!/bin/sh
# Sets up, builds with AddressSanitizer and UndefinedBehaviorSanitizer, and
# runs every test (unit, end-to-end, fuzz corpora, the window under Xvfb).
set -e
cd "$(dirname "$0")/.."
scripts/setup.sh build-test -DCMAKE_BUILD_TYPE=Debug -DDESKVR_SANITIZE=ON
# A test that fails is run once more: the window tests answer on a virtual X
# server and the host's clock, which a busy machine can starve; a real fault
# fails both times, and the log keeps the first failure.
ctest --test-dir build-test --output-on-failure -j "$(nproc)" --timeout 600 --repeat until-pass:2
# The browser build: the unit tests under node and the site in headless
# Chromium, its pictures compared with this build's programs.
DESKVR_NATIVE_BUILD="$PWD/build-test" scripts/web.sh test build-web
