// The viewer: start-up, command line, main loop, keys and shutdown of demo,
// and the program-wide state that its commands and frame drawing share.
#pragma once

#include <cstdint>

#include "demo/render/pipeline.h"
#include "demo/world/3dsupp.h"
#include "demo/world/segment.h"

// ---- Program-wide flags and values ---------------------------------------
extern int16_t running;           // the main loop runs while non-zero
extern int16_t redraw;            // a new frame is wanted
extern int16_t review;            // rebuild the view from the orbit first
extern int16_t stereo_off;        // one picture per frame
extern int16_t mirror;            // stereo pictures side by side, the right one mirrored
extern int16_t swap_eyes;         // exchange the eye pages of the glasses
extern int16_t have_mouse;
extern int16_t have_joystick;
extern int16_t fancy_background;  // banded backdrop instead of a plain clear
extern int16_t reflection_pool;   // mirrored pool over the bottom rows
extern int16_t have_logo;         // the logo was read into page 3
extern int16_t show_logo;
extern const char* progname;      // the program's name, without its extension
extern STEREO default_stereo;
extern uint16_t rs232_port_adr;   // modem-control register of the glasses' serial port

// ---- Views and orbit ------------------------------------------------------
extern VIEW default_view;
extern VIEW main_view;
extern VIEW* current_view;
extern VIEW left_view, right_view;
extern OBJLIST* world_list;
extern int32_t orbit_center[3];
extern int32_t orbit_distance;
extern int32_t orbit_pan, orbit_tilt, orbit_roll;
extern int16_t light_offset[3];
extern int16_t display_page;
extern int32_t move_unit;         // distance unit of the movement keys
extern int16_t step_size;
extern uint16_t last_key, repeat_key;  // key codes: the repeat key's and the one being handled

// ---- Glove ------------------------------------------------------------------
extern int16_t use_parallel_glove;
extern int16_t use_serbox;
extern int16_t glove_deglitch;
extern int16_t glove_misses;
extern const char* hand_file;
extern SEGMENT* hand_root;
constexpr int HAND_SEGS = 20;
extern SEGMENT* hand_segs[HAND_SEGS];

constexpr int BAND_WAVE = 30;
extern int16_t band_wave[BAND_WAVE];

// The closing text printed by wrap: 14 lines and a null pointer.
constexpr int CREDITS_LINES = 14;
extern const char* const credits_text[CREDITS_LINES + 1];

// ---- Key codes ------------------------------------------------------------------
// A character key gives its character; any other key its scan code x 256,
// plus 1 with Shift held.
constexpr int KEY_ESC = 0x1B;

// ---- Operations ---------------------------------------------------------------
// demo's main: start-up, main loop; returns when the loop ends.
int viewer_main(int argc, char* argv[]);
// The program's name from the first command-line word, extension cut off.
void set_progname(char* word);
// The command-line words from the second on: switches set flags and stereo
// values, other words name PLG files (names containing ".plg") or figure
// files, loaded into world_list.
void viewer_args(int argc, char* argv[]);
// Waits for one key and returns its key code.
int getkey();
// Runs one keyboard command; returns 0.
int do_key(int key);
// The shutdown routine, run at process end.
void wrap();
// orbit_distance from the world scale and convergence of default_stereo.
void compute_orbit_distance();
