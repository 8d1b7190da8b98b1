// The hand demo's frames pinned to the byte: after chosen frames of the
// loop (glove and cube in exclusive-or lines, taken away two frames later)
// all four EGA planes are compared with checksums recorded in
// hand_planes.txt. When the file is missing it is written and the test
// fails, so that a person decides to keep it.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "scenes/hand_scenes.h"
#include "scenes/recorded_sums.h"

namespace {

const std::string golden_path = std::string(DESKVR_SOURCE_DIR) + "/tests/unit/hand/hand_planes.txt";

TEST(HandPlanes, EveryPlaneAfterTheseFramesIsAsRecorded)
{
    const auto golden = recorded::read(golden_path);
    std::ostringstream actual;
    actual << "# frame plane0 plane1 plane2 plane3\n";
    hand_scenes::start();
    const std::string room = recorded::plane_sums();
    actual << "room " << room << '\n';
    if (!golden.empty()) {
        const auto it = golden.find("room");
        EXPECT_TRUE(it != golden.end() && it->second == room) << "room";
    }
    int checked = 0;
    for (int k = 0; k <= 40; ++k) {
        hand_scenes::frame(k);
        if (k != 0 && k != 1 && k != 2 && k != 7 && k != 23 && k != 40) continue;
        const std::string name = "frame-" + std::to_string(k), sums = recorded::plane_sums();
        actual << name << ' ' << sums << '\n';
        ++checked;
        if (golden.empty()) continue;
        const auto it = golden.find(name);
        if (it == golden.end()) ADD_FAILURE() << name << ": no recorded sums";
        else EXPECT_EQ(sums, it->second) << name;
    }
    Disp_Exit();
    if (golden.empty()) {
        std::ofstream(golden_path) << actual.str();
        FAIL() << "no recorded sums: wrote " << golden_path << "; check it and commit it";
    }
    EXPECT_EQ(golden.size(), static_cast<size_t>(checked + 1)) << "every recorded frame is drawn";
}

}  // namespace
