// The viewer's state in one record: the switches, the orbit, the views, the
// frame flags, the glove and the paint tools, each field starting at its
// start value. There is one instance, `vs`; a test starts from ViewerState{}.
#pragma once

#include <cstdint>

#include "demo/devices/pointer.h"
#include "demo/render/pipeline.h"
#include "demo/world/3dsupp.h"
#include "demo/world/segment.h"
#include "glovelink/pg_io.h"

namespace viewer {

constexpr int HAND_SEGS = 20;

// The built-in default view: eye at (0, 0, -1000), zoom 9, the full window,
// its light.
VIEW start_view();

struct Switches {
    int16_t stereo_off = 1;  // one picture per frame
    int16_t mirror = 1;      // stereo pictures side by side, the right one mirrored
    int16_t swap_eyes = 0;   // exchange the eye pages of the glasses
    STEREO default_stereo = {700, 240, 320, 55, 700, 10 << 16};
    const char* progname = "demo     ";  // the program's name, without its extension
};

struct Orbit {
    int32_t orbit_center[3] = {0, 0, 0};
    int32_t orbit_distance = 0;
    int32_t orbit_pan = 0, orbit_tilt = 0, orbit_roll = 0;
    int16_t light_offset[3] = {1000, 15000, -5000};
    int32_t move_unit = 10;  // distance unit of the movement keys
    int16_t step_size = 5;
};

struct Views {
    VIEW default_view = start_view();
    VIEW main_view = default_view;
    VIEW* current_view = &main_view;  // main_view, or default_view after the reset command
    VIEW left_view{}, right_view{};
    OBJLIST* world_list = nullptr;

    Views() = default;
    // A copy's current view is its own record of the same name.
    Views(const Views& other) { *this = other; }
    Views& operator=(const Views& other);
};

struct FrameFlags {
    int16_t redraw = 1;            // a new frame is wanted
    int16_t review = 1;            // rebuild the view from the orbit first
    int16_t display_page = 0;      // page of the frame being drawn
    int16_t fancy_background = 1;  // banded backdrop instead of a plain clear
    int16_t reflection_pool = 1;   // mirrored pool over the bottom rows
    int16_t have_logo = 0;         // the logo was read into page 3
    int16_t show_logo = 0;
};

struct Glove {
    int16_t use_parallel_glove = 0;
    int16_t use_serbox = 1;
    int16_t glove_deglitch = 1;
    int16_t glove_misses = 0;  // main-loop passes without a fresh parallel sample
    const char* hand_file = "hand.fig";
    SEGMENT* hand_root = nullptr;
    SEGMENT* hand_segs[HAND_SEGS] = {};
    // The newest glove sample, and the one the hand was last posed from.
    GLOVE_DATA glove_sample = {};
    GLOVE_DATA glove_last = {};
};

struct PaintTools {
    int16_t paint = 1;              // the colour word the paint commands put on polygons
    int16_t paint_surface = 0x1000; // surface type and palette entry last chosen
    int16_t paint_color = 1;
    POINTER pointer = {};           // the three-dimensional pointer of the editing commands
};

// What the file commands found out.
struct FileNotes {
    char open_failure[160] = "";       // why the last file to read could not be opened
    bool polygon_limit_said = false;   // the frame's polygon limit was said (once per run)
};

struct ViewerState {
    int16_t running = 1;  // the main loop runs while non-zero
    int16_t have_mouse = 0;
    uint16_t last_key = 0, repeat_key = 0;  // the key R repeats, and the one being handled
    Switches sw;
    Orbit orbit;
    Views views;
    FrameFlags frame;
    Glove glove;
    PaintTools tools;
    FileNotes files;
};

extern ViewerState vs;

// orbit_distance from the world scale and convergence of default_stereo.
void compute_orbit_distance();
// The working view's factors and the orbit distance, as start-up makes them.
void start_views();

}  // namespace viewer
