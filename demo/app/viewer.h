// The viewer: start-up, command line, main loop, keys and shutdown of demo,
// and the program-wide state that its commands and frame drawing share.
#pragma once

#include <cstdint>
#include <cstdio>

#include "demo/render/pipeline.h"
#include "demo/world/3dsupp.h"
#include "demo/world/segment.h"
#include "glovelink/pg_io.h"
#include "pc/savefile.h"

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
// The newest glove sample, and the one the hand was last posed from.
extern GLOVE_DATA glove_sample, glove_last;
// Reads the glove in use and, when it moved, poses the hand and sets redraw.
void glove_update();
// One sample from the glove box into *data, filtered; on failure *data
// keeps its contents.
void serbox_read(GLOVE_DATA* data);
// Poses the hand from a sample: place, wrist roll, finger bends; joints the
// figure lacks are skipped, and nothing happens without a hand.
void pose_hand(const GLOVE_DATA* g);
// Opens the line to the glove box on the first port at 19200 bit/s and has
// it closed at exit; the program ends with status 1 when it cannot.
void open_glove_box();
// Puts the box into data mode with a request outstanding, draws a frame and
// takes the first sample into glove_last.
void wait_for_glove_box();
// The parallel-port glove: wakes it and starts the timer interrupt that
// samples it (and the glasses' interrupt, were they in use).
void start_timer_interrupt();
// Shows "Waiting for glove..." until the first sample (a key ends the
// program with status 0), draws a frame and takes the sample into glove_last.
void wait_for_parallel_glove();
// Prints glove_misses at (20, 190) of the drawing page and clears it.
void show_glove_misses();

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
// Opens a file to read, as fopen does, but null as well for what opens and
// cannot be read (a directory), so that it is reported like a missing file.
std::FILE* open_for_reading(const char* name, const char* mode);
// Runs one keyboard command; returns 0.
int do_key(int key);
// The shutdown routine, run at process end.
void wrap();
// orbit_distance from the world scale and convergence of default_stereo.
void compute_orbit_distance();
// Reads a PCX image into page 3; 1 on success, 0 otherwise.
int load_logo(const char* name);

// ---- Frame drawing -------------------------------------------------------------
// Draws and shows one frame (rebuilding the view from the orbit first when
// review is set); clears review and redraw.
void refresh_display();
// The eye position, angles and light of *current_view from the orbit.
void polar_compute();
// Bands two rows high from row top to the last band starting at or above
// bottom, shaded by band_wave.
void background(int page, int top, int bottom, int color);
// Rows top..bottom of the page from the rows above top, upside down and
// squeezed by step.
void reflection(int page, int top, int bottom, int step);

// ---- Keyboard commands -----------------------------------------------------------
// The help panel's 19 lines and the option menu's three, each list ended by a
// null pointer.
extern const char* const helptext[];
extern const char* const options_menu[];
// The options panel: toggles the backdrop, the pool or the logo; returns 0.
int set_options();
// Drags a new view window with the mouse; returns 0.
int resize_viewport();

// Saving without loss: a save writes a new file beside the target and puts it
// in the target's place only when all of it was written and closed (the
// run-time's safe save: links, mode and owner of the target are kept).
constexpr int SAVE_NAME_MAX = 80;
struct SAVE_FILE {
    std::FILE* file;
    pc::SaveFile* save;
};
// Opens the new file for the target name (mode "w" or "wb"); null when it
// cannot be created or the target cannot be replaced.
std::FILE* save_open(SAVE_FILE* s, const char* name, const char* mode);
// Closes the new file and puts it in the target's place; 0 (the target left
// as it was) when `written` is 0 or anything could not be written.
int save_close(SAVE_FILE* s, int written);
// The panel text of a save that could not be written.
extern const char* const save_failed_text;

// ---- Object editing --------------------------------------------------------------
struct POINTER;
extern int16_t paint;          // the colour word the paint commands put on polygons
extern int16_t paint_surface;  // surface type and palette entry last chosen with the paint tools
extern int16_t paint_color;
extern const int16_t surface_codes[4];  // absolute, cosine-lit, metal, glass
extern POINTER pointer;        // the three-dimensional pointer of the editing commands
extern const char* const edit_menu[];
extern const char* const surface_menu[];
extern const char* const figure_menu[];
extern const char* const paint_menu[];
extern const char* const paint_surface_menu[];
// paint from paint_surface and paint_color.
void set_paint();
// One mouse report of the main loop: a left click selects or unselects the
// object under the pointer. Returns 0.
int do_mouse(int x, int y, int buttons);
// The editing menu for the selected objects; returns 0.
int advanced();
// The paint tools; returns 0, or 3 without a mouse.
int new_features();
// Selects every object of the segment and the segments below it.
void select_tree(SEGMENT* seg);
// Adds the segments, vertices and polygons of the tree to the counters.
void count_tree(SEGMENT* seg, int* nsegs, int* nverts, int* npolys);
// The pointer's position carried into the world orientation of the view.
void pointer_to_world(POINTER* p, VIEW* v, int32_t* x, int32_t* y, int32_t* z);
// Takes an object out of the world and deletes it (for delete_segment).
// Puts a loaded object into the world with a segment of its own and raises
// move_unit; false when no segment could be made (the object stays, ownerless).
bool adopt_loaded_object(OBJECT* obj);
void discard_object(OBJECT* obj);
// Before a tree is deleted: the glove hand's segments in it are forgotten.
void forget_hand_segments(const SEGMENT* tree);
// Deletes the tree of s when it carries no object and no segment of the
// glove hand: nothing could ever show or reach it.
void drop_empty_tree(SEGMENT* s);
// A copy of the object in the world, carried by seg, unselected (for
// copy_segment); null when it cannot be made.
OBJECT* clone_object(OBJECT* obj, SEGMENT* seg);

// ---- Status displays -------------------------------------------------------------
// The status panel of the view; does not wait. Returns 0.
int disp_status(VIEW* view);
// Centres a non-empty line within width characters by leading blanks (the
// buffer must hold width + 1 characters).
void center_line(char* line, int width);
// The object, vertex and polygon counts of the list; waits for a key.
int disp_info(OBJLIST* list);
// The 16 x 16 palette grid in the top-left corner of the drawing page.
void disp_palette();
// The screen capture: 0 after a capture, 1 for an empty name, 3 when the file
// cannot be created or written.
int save_pcx_file();
