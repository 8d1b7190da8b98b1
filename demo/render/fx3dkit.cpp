#include "demo/render/fx3dkit.h"

#include <array>

#include "pc/pc.h"

namespace {

constexpr int bios_mode_256 = 0x13;

// The mode the BIOS reports now (int 10h, AH = 0Fh), without the keep bit.
int bios_mode()
{
    pc::Regs r;
    r.ax = 0x0F00;
    pc::int86(0x10, r);
    return r.al() & 0x7F;
}

// From the BIOS's chained 320x200x256 mode to four planes addressed alike:
// chain-4 off (odd/even off too), byte addressing for the display.
void unchain()
{
    pc::out16(0x3C4, 0x0604);  // Sequencer memory mode
    pc::out16(0x3D4, 0x0014);  // CRTC underline location: no doubleword mode
    pc::out16(0x3D4, 0xE317);  // CRTC mode control: byte mode
}

// The pointer: 8 x 10 pixels, 0 transparent, 1 outline, 2 body.
constexpr int cursor_w = 8, cursor_h = 10;
constexpr std::array<const char*, cursor_h> cursor_image = {
    "1.......", "11......", "121.....", "1221....", "12221...",
    "122221..", "1222221.", "1221111.", "121.....", "11......",
};
constexpr int cursor_outline = 0, cursor_body = 15;

struct SAVED_CURSOR {
    bool saved = false;
    int x = 0, y = 0;
    std::array<uint8_t, cursor_w * cursor_h> pixels{};
};
SAVED_CURSOR under_cursor;

bool on_screen(int x, int y) { return x >= 0 && x <= 319 && y >= 0 && y <= 199; }

uint16_t pixel_offset(int page, int x, int y)
{
    return static_cast<uint16_t>(page_size * page + row_bytes * y + (x >> 2));
}

uint8_t get_pixel(int page, int x, int y)
{
    pc::out16(0x3CE, static_cast<uint16_t>((x & 3) << 8 | 4));  // read map select
    return pc::vram_read(pixel_offset(page, x, y));
}

// Normal write mode expected.
void put_pixel(int page, int x, int y, uint8_t color)
{
    pc::out16(0x3C4, static_cast<uint16_t>(1 << ((x & 3) + 8) | 2));
    pc::vram_write(pixel_offset(page, x, y), color);
}

}  // namespace

int set_vmode(int mode)
{
    if ((mode & 0x7F) != mode_unchained) {
        pc::bios_set_mode(mode);
        return bios_mode() == (mode & 0x7F) ? 0 : -1;
    }
    const bool keep = (mode & 0x80) != 0;
    pc::bios_set_mode(bios_mode_256 | (keep ? 0x80 : 0));
    if (bios_mode() != bios_mode_256) return -1;
    unchain();
    reset_hdwe();
    if (!keep) pc::vram_fill(0, 0, 0x10000);
    for (int c = 0; c < 256; ++c) pc::vram_write(static_cast<uint16_t>(color_strip + c), static_cast<uint8_t>(c));
    return 0;
}

int set_gmode() { return set_vmode(mode_unchained); }
int restore_gmode() { return set_vmode(mode_unchained_keep); }
int exit_gmode() { return set_vmode(mode_text); }

int set_drawpage(int page)
{
    if (page < 0 || page > 3) return -1;
    dpaddr = static_cast<uint16_t>(page_size * page);
    return 0;
}

int set_vidpage(int page, int sync)
{
    if (page < 0 || page > 3) return -1;
    set_vpage(page);
    if (sync) vsync();
    return 0;
}

void printxyc(int x, int y, int color, const char* text)
{
    HDWE_STATE s;
    begin_fill(&s, color);
    for (; *text; ++text, x += 8) put_char8x8(x, y, static_cast<uint8_t>(*text));
    restore_hdwe(&s);
}

void draw_cursor(int x, int y, int, int page)
{
    HDWE_STATE s;
    save_hdwe(&s);
    reset_hdwe();
    under_cursor.saved = true;
    under_cursor.x = x;
    under_cursor.y = y;
    for (int r = 0; r < cursor_h; ++r)
        for (int c = 0; c < cursor_w; ++c)
            if (on_screen(x + c, y + r))
                under_cursor.pixels[r * cursor_w + c] = get_pixel(page, x + c, y + r);
    for (int r = 0; r < cursor_h; ++r)
        for (int c = 0; c < cursor_w; ++c) {
            const char dot = cursor_image[r][c];
            if (dot == '.' || !on_screen(x + c, y + r)) continue;
            put_pixel(page, x + c, y + r, dot == '1' ? cursor_outline : cursor_body);
        }
    restore_hdwe(&s);
}

void erase_cursor(int page)
{
    if (!under_cursor.saved) return;
    HDWE_STATE s;
    save_hdwe(&s);
    reset_hdwe();
    const int x = under_cursor.x, y = under_cursor.y;
    for (int r = 0; r < cursor_h; ++r)
        for (int c = 0; c < cursor_w; ++c)
            if (cursor_image[r][c] != '.' && on_screen(x + c, y + r))
                put_pixel(page, x + c, y + r, under_cursor.pixels[r * cursor_w + c]);
    // Once put back, the saved pixels are stale: a second erase does nothing.
    under_cursor.saved = false;
    restore_hdwe(&s);
}
