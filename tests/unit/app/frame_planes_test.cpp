// Whole frames pinned to the byte: for each scene (the benchmarks' scenes,
// every sample world, and the viewer's modes: wireframe, highlighting, the
// logo strip, plain clear, stereo side by side and for the glasses, an
// orbit turned away) three frames are drawn, and then all four VGA planes
// and the order the renderer drew its polygons in (ties included) are
// compared with checksums recorded in frame_planes.txt. The renderer may get
// faster; what it draws may not change.
//
// When the file is missing it is written and the test fails, so that a
// person decides to keep it; a scene that differs is named with both sums.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "demo/render/fx3dkit.h"
#include "demo/render/pcxmodey.h"
#include "demo/world/plg.h"
#include "demo/world/segio.h"
#include "render/vga_probe.h"
#include "scenes/recorded_sums.h"
#include "scenes/render_scenes.h"
#include "viewer_start.h"

namespace {

using namespace viewer;

using recorded::Fnv;
using recorded::hex;

const std::string golden_path = std::string(DESKVR_SOURCE_DIR) + "/tests/unit/app/frame_planes.txt";
const std::filesystem::path worlds_dir = std::filesystem::path(DESKVR_SOURCE_DIR) / "worlds";

// The world's polygons numbered in list order, so that the drawing order can
// be written down without addresses.
std::map<const POLYGON*, int> polygon_numbers(const OBJLIST* list)
{
    std::map<const POLYGON*, int> numbers;
    int n = 0;
    for (const OBJECT* o = list->head; o; o = o->next)
        for (int i = 0; i < o->npolys; ++i) numbers[&o->polys[i]] = n++;
    return numbers;
}

// "plane0 plane1 plane2 plane3 order count" of what is in the VGA now and
// of the last render's list.
std::string fingerprint(const OBJLIST* list)
{
    const std::map<const POLYGON*, int> numbers = polygon_numbers(list);
    Fnv order;
    for (int i = 0; i < npols; ++i) {
        const DPOLY* d = static_cast<const DPOLY*>(vispolys[i].ptr);
        const auto it = numbers.find(d->polygon);
        order.add(static_cast<uint64_t>(it == numbers.end() ? -1 : it->second), 4);
        order.add(static_cast<uint32_t>(vispolys[i].depth), 4);
        order.add(static_cast<uint16_t>(d->color), 2);
    }
    return recorded::plane_sums() + " " + hex(order.h) + " " + std::to_string(npols);
}

// The figures of the world being drawn, freed with it.
std::vector<SEGMENT*> figures;

// Objects of PLG files and figure files of the sample worlds.
OBJLIST* load_world(const std::vector<std::string>& files)
{
    OBJLIST* list = new_objlist();
    const std::filesystem::path old = std::filesystem::current_path();
    std::filesystem::current_path(worlds_dir);
    for (const std::string& name : files) {
        std::FILE* f = std::fopen(name.c_str(), "r");
        if (!f) {
            ADD_FAILURE() << "cannot open " << name;
            continue;
        }
        // Each file reads from the loader's start settings, whatever a figure
        // read before it left behind: a scene never depends on the one before.
        scenes::plg_reader_start_settings();
        set_readseg_seglist(nullptr, 0);
        if (name.ends_with(".fig")) {
            set_readseg_objlist(list);
            set_readseg_seglist(name == "hand.fig" ? vs.glove.hand_segs : nullptr, name == "hand.fig" ? HAND_SEGS : 0);
            if (SEGMENT* root = readseg(f, nullptr)) {
                update_segment(root);
                figures.push_back(root);
            } else {
                ADD_FAILURE() << "cannot read " << name;
            }
        } else {
            while (OBJECT* o = load_plg(f)) add_to_objlist(list, o);
        }
        std::fclose(f);
    }
    std::filesystem::current_path(old);
    return list;
}

struct Scene {
    std::string name;
    std::function<OBJLIST*()> world;
    // The viewer's settings for the scene, after the defaults below.
    std::function<void()> setup = [] {};
    // The benchmarks draw from the start view as it is; the viewer's scenes
    // from the orbit.
    bool bench_view = false;
};

std::vector<Scene> scenes_to_draw()
{
    std::vector<Scene> s;
    s.push_back({"bench-sample-world", scenes::sample_world, [] {}, true});
    s.push_back({"bench-1500-small-squares", scenes::small_squares, [] {}, true});
    s.push_back({"bench-200-large-squares", [] { return scenes::large_squares(); }, [] {}, true});
    s.push_back({"bench-200-metal-squares", [] { return scenes::large_squares(0x2000); }, [] {}, true});
    s.push_back({"bench-200-glass-squares", [] { return scenes::large_squares(0x3000); }, [] {}, true});
    for (const auto& entry : std::filesystem::directory_iterator(worlds_dir)) {
        const std::string file = entry.path().filename().string();
        if (!file.ends_with(".plg") && !file.ends_with(".fig")) continue;
        // The floor lies edge-on in the level view: only seen from above.
        if (file != "floor.plg") s.push_back({"world-" + file, [file] { return load_world({file}); }});
        s.push_back(
            {"world-above-" + file, [file] { return load_world({file}); }, [] { vs.orbit.orbit_tilt = -30L << 16; }});
    }
    const auto village = [] { return load_world({"village.fig"}); };
    s.push_back({"village-wireframe", village, [] { vs.views.main_view.flags |= VIEW_WIREFRAME; }});
    s.push_back({"village-highlighted", village, [] {
                     int k = 0;
                     for (OBJECT* o = vs.views.world_list->head; o; o = o->next)
                         if (k++ % 2 == 0) highlight_obj(o);
                 }});
    s.push_back({"village-logo", village, [] {
                     const std::filesystem::path old = std::filesystem::current_path();
                     std::filesystem::current_path(worlds_dir);
                     vs.frame.have_logo = static_cast<int16_t>(load_logo("logo.pcx"));
                     std::filesystem::current_path(old);
                     vs.frame.show_logo = 1;
                 }});
    s.push_back({"village-plain", village, [] { vs.frame.fancy_background = 0; }});
    s.push_back({"village-no-pool", village, [] { vs.frame.reflection_pool = 0; }});
    s.push_back({"village-stereo-mirror", village, [] { vs.sw.stereo_off = 0; vs.sw.mirror = 1; }});
    s.push_back({"village-stereo-glasses", village, [] { vs.sw.stereo_off = 0; vs.sw.mirror = 0; }});
    s.push_back({"village-turned", village, [] {
                     vs.orbit.orbit_pan = 50L << 16;
                     vs.orbit.orbit_tilt = 20L << 16;
                     vs.orbit.orbit_roll = 10L << 16;
                 }});
    s.push_back({"village-near", village, [] { vs.orbit.orbit_distance /= 2; }});
    s.push_back({"house-near", [] { return load_world({"house.plg", "column.plg"}); }, [] { vs.orbit.orbit_distance /= 3; }});
    // In name order, not in the order the folder happens to list its files.
    std::sort(s.begin(), s.end(), [](const Scene& a, const Scene& b) { return a.name < b.name; });
    return s;
}

class FramePlanes : public Display {
protected:
    void TearDown() override
    {
        free_world();
        reset_render();
    }

    static void free_world()
    {
        // The segments first; their objects go with the list.
        for (SEGMENT* root : figures) delete_segment(root, nullptr);
        figures.clear();
        for (SEGMENT*& s : vs.glove.hand_segs) s = nullptr;
        if (vs.views.world_list) {
            while (OBJECT* o = vs.views.world_list->head) {
                remove_from_objlist(vs.views.world_list, o);
                delete_obj(o);
            }
            del_objlist(vs.views.world_list);
            vs.views.world_list = nullptr;
        }
    }

    // Three frames of the scene, then its fingerprint.
    std::string draw(const Scene& scene)
    {
        free_world();
        if (enter_graphics() != 0) return "no graphics mode";
        setup_render();
        start_viewer_state(scene.world());
        wireframe = 0;
        if (scene.bench_view) vs.views.main_view = scenes::start_view(vs.views.default_view);
        scene.setup();
        vs.frame.review = scene.bench_view ? 0 : 1;
        for (int frame = 0; frame < 3; ++frame) {
            vs.frame.redraw = 1;
            refresh_display();
        }
        return fingerprint(vs.views.world_list);
    }

};

TEST_F(FramePlanes, EveryPlaneAndThePolygonOrderAreAsRecorded)
{
    const std::map<std::string, std::string> golden = recorded::read(golden_path);
    std::ostringstream actual;
    actual << "# scene plane0 plane1 plane2 plane3 order polygons\n";
    std::vector<std::string> seen;
    for (const Scene& scene : scenes_to_draw()) {
        const std::string line = draw(scene);
        actual << scene.name << ' ' << line << '\n';
        seen.push_back(scene.name);
        const auto it = golden.find(scene.name);
        if (golden.empty()) continue;
        if (it == golden.end()) ADD_FAILURE() << scene.name << ": no recorded sums";
        else EXPECT_EQ(line, it->second) << scene.name;
    }
    if (golden.empty()) {
        std::ofstream(golden_path) << actual.str();
        FAIL() << "no recorded sums: wrote " << golden_path << "; check it and commit it";
    }
    // Every recorded scene is still drawn.
    for (const auto& [name, sums] : golden)
        EXPECT_NE(std::find(seen.begin(), seen.end(), name), seen.end()) << name << " is recorded but not drawn";
    // Scenes that show nothing would pin nothing.
    for (const auto& [name, sums] : golden) EXPECT_FALSE(sums.ends_with(" 0")) << name << " drew no polygons";
}

// A scene draws the same whatever was drawn before it: in reverse order, and
// in the order of the test run's random seed.
TEST_F(FramePlanes, EverySceneDrawsTheSameInAnyOrder)
{
    const std::map<std::string, std::string> golden = recorded::read(golden_path);
    ASSERT_FALSE(golden.empty());
    std::vector<Scene> reversed = scenes_to_draw();
    std::reverse(reversed.begin(), reversed.end());
    std::vector<Scene> shuffled = scenes_to_draw();
    std::mt19937 random(static_cast<unsigned>(::testing::UnitTest::GetInstance()->random_seed()));
    std::shuffle(shuffled.begin(), shuffled.end(), random);
    for (const std::vector<Scene>* order : {&reversed, &shuffled})
        for (const Scene& scene : *order) {
            const auto it = golden.find(scene.name);
            ASSERT_NE(it, golden.end()) << scene.name;
            EXPECT_EQ(draw(scene), it->second) << scene.name << (order == &reversed ? " (reverse order)" : " (shuffled)");
        }
}

}  // namespace
