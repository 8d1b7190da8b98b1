#!/bin/sh
# Sets up, builds with AddressSanitizer and UndefinedBehaviorSanitizer, and
# runs every test (unit, end-to-end, fuzz corpora, the window under Xvfb).
set -e
cd "$(dirname "$0")/.."
scripts/setup.sh build-test -DCMAKE_BUILD_TYPE=Debug -DDESKVR_SANITIZE=ON
ctest --test-dir build-test --output-on-failure -j "$(nproc)" --timeout 600
