#!/bin/sh
# Builds what demo needs and runs it on the sample world, from the
# repository's root. The first run installs the missing packages and
# configures (its output kept in build/setup.log); later runs only bring demo
# up to date, which CMake configures again by itself when a CMakeLists.txt
# changed. Extra arguments go to demo after the world's files.
set -e
cd "$(dirname "$0")/.."
if [ ! -f build/build.ninja ]; then
    echo "deskvr: first run: installing what is missing, configuring and building demo (log: build/setup.log)"
    mkdir -p build
    if ! DESKVR_TARGETS=demo scripts/setup.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo >build/setup.log 2>&1; then
        tail -n 20 build/setup.log
        rm -f build/build.ninja  # configure again next time
        exit 1
    fi
else
    cmake --build build --target demo -- --quiet >build/demo-build.log 2>&1 || { tail -n 20 build/demo-build.log; exit 1; }
fi
exec build/demo/demo $(cat worlds/sample.args 2>/dev/null) "$@"
