// Registers, pages, blocks and characters of the unchained 320x200
// 256-colour VGA mode. Pixel (x, y) of page p lies in plane x mod 4 at
// offset 16000 * p + 80 * y + x / 4; offsets FF00h..FFFFh of every plane
// hold the colour strip (the bytes 0..255), read to load the latches.
#pragma once

#include <cstdint>

#include "pc/pc.h"

// Offset of the current draw page (16000 * page), added to every row offset.
extern uint16_t dpaddr;

constexpr uint16_t page_size = 16000;      // bytes per plane of one page
constexpr uint16_t row_bytes = 80;         // bytes per plane of one row
constexpr uint16_t color_strip = 0xFF00;   // colour c is at color_strip + c

// Shows the page: display start = 16000 * page. Touches only the CRTC.
void set_vpage(int page);
// Returns at the start of the next vertical retrace (waiting for a retrace in
// progress to end first). Reads only the input status register.
void vsync();

// Fill mode: writes store the latches into the planes of the map mask, and
// the Sequencer index is left on the map mask.
void setup_hdwe(int mode);
// Normal writes: processor data straight into the planes, all planes enabled.
void reset_hdwe();
// In fill mode, loads colour (mod 256) into the latches from the colour strip.
// Inline: every polygon of a frame begins with it.
inline void load_color(int color) { pc::vram_read(static_cast<uint16_t>(color_strip + (color & 0xFF))); }

void clr_page(int page, int color);
// Fills x1..x2 of rows y1..y2, both corners included.
void clr_block(int x1, int y1, int x2, int y2, int page, int color);
// Whole rows y1..y2 of the page in the colour (mod 256), in one string
// store; for many blocks in a row inside one begin_fill bracket.
void fill_rows(int page, int y1, int y2, int color);
// Copies width x height pixels; source and destination may overlap.
void copy_block(int spage, int sx, int sy, int dpage, int dx, int dy, int width, int height);
void copy_page(int spage, int dpage);

// The Sequencer and Graphics Controller settings that the primitives below
// change, so that they draw correctly inside and outside a fill-mode bracket
// and leave the adapter as they found it (except for the latches).
struct HDWE_STATE {
    uint8_t seq_index, map_mask, gc_index, gc_mode, read_map;
};
void save_hdwe(HDWE_STATE* state);
void restore_hdwe(const HDWE_STATE* state);
// Saves the state, enters fill mode and latches the colour.
void begin_fill(HDWE_STATE* state, int color);
// Latch copies of whole rows, many in a row: begin_copy saves the state and
// enters fill mode with every plane enabled; copy_row then moves row sy of
// spage to row dy of dpage in one string move; restore_hdwe ends it.
void begin_copy(HDWE_STATE* state);
void copy_row(int spage, int sy, int dpage, int dy);

// One 8x8 character of the BIOS font at (x, y) of the draw page, foreground
// pixels only; pixels off the screen are skipped. Expects begin_fill.
void put_char8x8(int x, int y, uint8_t ch);
