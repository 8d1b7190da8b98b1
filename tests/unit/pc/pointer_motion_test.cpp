// Motion from the places a host reports the pointer at.
#include <gtest/gtest.h>

#include "pc/host/pointer_motion.h"

namespace {

TEST(PointerMotion, TheFirstPlaceCountsNoMotionAndEachLaterOneItsStep)
{
    struct Case {
        int x, y, dx, dy;
    };
    // A pointer coming into the picture far from its corner, then moving
    // both ways and standing still.
    const Case cases[] = {{300, 180, 0, 0}, {310, 175, 10, -5}, {310, 175, 0, 0}, {0, 199, -310, 24}};
    pc::PointerMotion motion;
    for (const Case& c : cases) {
        const pc::PointerMotion::Step step = motion.moved_to(c.x, c.y);
        EXPECT_EQ(step.dx, c.dx) << c.x << "," << c.y;
        EXPECT_EQ(step.dy, c.dy) << c.x << "," << c.y;
    }
}

}  // namespace
