#!/bin/sh
# Sets up, builds with AddressSanitizer and UndefinedBehaviorSanitizer, and
# runs every test (unit, end-to-end, fuzz corpora, the window under Xvfb).
set -e
cd "$(dirname "$0")/.."
scripts/setup.sh build-test -DCMAKE_BUILD_TYPE=Debug -DDESKVR_SANITIZE=ON
# Tests that watch the emulated clock (timer, retrace, serial wire time)
# run one at a time after the others, so that a loaded machine does not
# starve them.
timed='^(Pit|Vga|Delay|Interrupts|GamePort|Joystick|TimerInterrupt|TimerInterruptDeathTest|FrameDivider|Glasses|UartTest|PtyLine|TtyLine|OpenSerialLine|PgTest|PgAuxinit|SerboxTest|SerboxOnTheMachine|GloveOnBox|HandFigure|DemoGlove|BoardOnCom1)\.'
ctest --test-dir build-test --output-on-failure -j "$(nproc)" --timeout 600 -E "$timed"
ctest --test-dir build-test --output-on-failure --timeout 600 -R "$timed"
