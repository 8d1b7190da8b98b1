#!/bin/sh
# Sets up, builds and runs demo in worlds/ on the sample world.
# Extra arguments go to demo after the world's files.
set -e
cd "$(dirname "$0")/.."
scripts/setup.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cd worlds
exec ../build/demo/demo $(cat sample.args 2>/dev/null) "$@"
