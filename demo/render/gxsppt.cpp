#include "demo/render/gxsppt.h"

#include "pc/pc.h"

uint16_t dpaddr = 0;

namespace {

constexpr uint16_t seq_port = 0x3C4;
constexpr uint16_t gc_port = 0x3CE;
constexpr uint16_t crtc_port = 0x3D4;
constexpr uint16_t status_port = 0x3DA;
constexpr uint8_t retrace_bit = 0x08;

constexpr uint8_t seq_map_mask = 2;
constexpr uint8_t gc_read_map = 4;
constexpr uint8_t gc_mode = 5;
// Graphics Controller mode of the 256-colour modes: 256-colour shift,
// read mode 0; the low two bits choose the write mode.
constexpr uint8_t mode_normal = 0x40;
constexpr uint8_t mode_fill = 0x41;

void map_mask(uint8_t planes) { pc::out16(seq_port, static_cast<uint16_t>(planes << 8 | seq_map_mask)); }

uint8_t read_reg(uint16_t index_port, uint8_t index)
{
    pc::out8(index_port, index);
    return pc::in8(static_cast<uint16_t>(index_port + 1));
}

// Planes of the pixels from column x to the end of its byte, and from the
// start of its byte to column x.
uint8_t left_planes(int x) { return static_cast<uint8_t>((0x0F << (x & 3)) & 0x0F); }
uint8_t right_planes(int x) { return static_cast<uint8_t>(0x0F >> (3 - (x & 3))); }

// One row of a block in the latched colour, columns xl..xr; whole end bytes
// go with the middle ones into one string store.
void fill_row(uint16_t row, int xl, int xr)
{
    const int bl = xl >> 2, br = xr >> 2;
    if (br < bl) return;
    if (br == bl) {
        map_mask(left_planes(xl) & right_planes(xr));
        pc::vram_write(static_cast<uint16_t>(row + bl), 0);
        return;
    }
    const uint8_t left = left_planes(xl), right = right_planes(xr);
    int first = bl + 1, last = br - 1;
    if (left == 0x0F) first = bl;
    else {
        map_mask(left);
        pc::vram_write(static_cast<uint16_t>(row + bl), 0);
    }
    if (right == 0x0F) last = br;
    if (last >= first) {
        map_mask(0x0F);
        pc::vram_fill(static_cast<uint16_t>(row + first), 0, static_cast<uint32_t>(last - first + 1));
    }
    if (right != 0x0F) {
        map_mask(right);
        pc::vram_write(static_cast<uint16_t>(row + br), 0);
    }
}

// One byte of a latch copy through the planes of the mask.
void copy_byte(uint16_t from, uint16_t to, uint8_t planes)
{
    map_mask(planes);
    pc::vram_read(from);
    pc::vram_write(to, 0);
}

uint16_t page_base(int page) { return static_cast<uint16_t>(page_size * page); }

}  // namespace

void set_vpage(int page)
{
    // The display start is two CRTC registers; an interrupt handler that
    // flips pages must not come between the writes of the main program.
    const bool enabled = pc::interrupts_enabled();
    if (enabled) pc::cli();
    const uint16_t start = page_base(page);
    pc::out16(crtc_port, static_cast<uint16_t>((start & 0xFF00) | 0x0C));
    pc::out16(crtc_port, static_cast<uint16_t>((start << 8) | 0x0D));
    if (enabled) pc::sti();
}

void vsync()
{
    while (pc::in8(status_port) & retrace_bit) {}
    while (!(pc::in8(status_port) & retrace_bit)) {}
}

void setup_hdwe(int)
{
    pc::out16(gc_port, static_cast<uint16_t>(0xFF00 | 8));  // bit mask: all bits
    pc::out16(gc_port, static_cast<uint16_t>(mode_fill << 8 | gc_mode));
    pc::out8(seq_port, seq_map_mask);
}

void reset_hdwe()
{
    pc::out16(gc_port, static_cast<uint16_t>(mode_normal << 8 | gc_mode));
    map_mask(0x0F);
}

void save_hdwe(HDWE_STATE* s)
{
    s->seq_index = pc::in8(seq_port);
    s->gc_index = pc::in8(gc_port);
    s->map_mask = read_reg(seq_port, seq_map_mask);
    s->gc_mode = read_reg(gc_port, gc_mode);
    s->read_map = read_reg(gc_port, gc_read_map);
}

void restore_hdwe(const HDWE_STATE* s)
{
    pc::out16(gc_port, static_cast<uint16_t>(s->read_map << 8 | gc_read_map));
    pc::out16(gc_port, static_cast<uint16_t>(s->gc_mode << 8 | gc_mode));
    map_mask(s->map_mask);
    pc::out8(gc_port, s->gc_index);
    pc::out8(seq_port, s->seq_index);
}

void begin_fill(HDWE_STATE* state, int color)
{
    save_hdwe(state);
    pc::out16(gc_port, static_cast<uint16_t>(mode_fill << 8 | gc_mode));
    load_color(color);
    pc::out8(seq_port, seq_map_mask);
}

void clr_page(int page, int color)
{
    HDWE_STATE s;
    begin_fill(&s, color);
    map_mask(0x0F);
    pc::vram_fill(page_base(page), 0, page_size);
    restore_hdwe(&s);
}

void clr_block(int x1, int y1, int x2, int y2, int page, int color)
{
    HDWE_STATE s;
    begin_fill(&s, color);
    const uint16_t base = page_base(page);
    if (x1 == 0 && x2 == 319) {
        // Whole rows lie one after another: one string store.
        if (y2 >= y1) {
            map_mask(0x0F);
            pc::vram_fill(static_cast<uint16_t>(base + row_bytes * y1), 0, static_cast<uint32_t>(row_bytes * (y2 - y1 + 1)));
        }
    } else {
        for (int y = y1; y <= y2; ++y) fill_row(static_cast<uint16_t>(base + row_bytes * y), x1, x2);
    }
    restore_hdwe(&s);
}

void fill_rows(int page, int y1, int y2, int color)
{
    if (y2 < y1) return;
    load_color(color);
    map_mask(0x0F);
    pc::vram_fill(static_cast<uint16_t>(page_base(page) + row_bytes * y1), 0, static_cast<uint32_t>(row_bytes * (y2 - y1 + 1)));
}

void copy_block(int spage, int sx, int sy, int dpage, int dx, int dy, int width, int height)
{
    if (width <= 0 || height <= 0) return;
    HDWE_STATE s;
    save_hdwe(&s);
    const uint16_t sbase = page_base(spage), dbase = page_base(dpage);
    // Copy from the far end when the destination lies after the source, so
    // that overlapping blocks of one page come out whole.
    const int32_t from = static_cast<int32_t>(sbase) * 4 + 320 * sy + sx;
    const int32_t to = static_cast<int32_t>(dbase) * 4 + 320 * dy + dx;
    const bool backwards = to > from;

    for (int r = 0; r < height; ++r) {
        const int row = backwards ? height - 1 - r : r;
        const uint16_t srow = static_cast<uint16_t>(sbase + row_bytes * (sy + row));
        const uint16_t drow = static_cast<uint16_t>(dbase + row_bytes * (dy + row));
        if ((sx & 3) == (dx & 3)) {
            // Same column phase: whole bytes through the latches, four
            // pixels per byte; the whole ones in one string move.
            pc::out16(gc_port, static_cast<uint16_t>(mode_fill << 8 | gc_mode));
            const int first = sx >> 2, last = (sx + width - 1) >> 2, shift = (dx >> 2) - first;
            const uint8_t left = left_planes(sx), right = right_planes(sx + width - 1);
            const int from_first = srow + first, from_last = srow + last;
            const int to_first = drow + first + shift, to_last = drow + last + shift;
            const bool overlap = to_first <= from_last && from_first <= to_last;
            const bool wraps = from_last > 0xFFFF || to_first < 0 || to_last > 0xFFFF;
            if (first == last || overlap || wraps) {
                // A row moving within itself or across the end of the window:
                // byte by byte, from the far end when going backwards.
                for (int k = 0; k <= last - first; ++k) {
                    const int b = backwards ? last - k : first + k;
                    uint8_t planes = 0x0F;
                    if (b == first) planes &= left;
                    if (b == last) planes &= right;
                    copy_byte(static_cast<uint16_t>(srow + b), static_cast<uint16_t>(drow + b + shift), planes);
                }
            } else {
                int lo = first + 1, hi = last - 1;
                if (left == 0x0F) lo = first;
                else copy_byte(static_cast<uint16_t>(srow + first), static_cast<uint16_t>(drow + first + shift), left);
                if (right == 0x0F) hi = last;
                if (hi >= lo) {
                    map_mask(0x0F);
                    pc::vram_copy(static_cast<uint16_t>(drow + lo + shift), static_cast<uint16_t>(srow + lo),
                                  static_cast<uint32_t>(hi - lo + 1));
                }
                if (right != 0x0F)
                    copy_byte(static_cast<uint16_t>(srow + last), static_cast<uint16_t>(drow + last + shift), right);
                // Copied from the far end, the latches end on the row's first byte.
                if (backwards) pc::vram_read(static_cast<uint16_t>(srow + first));
            }
        } else {
            // Different phases: pixel by pixel through the read map.
            pc::out16(gc_port, static_cast<uint16_t>(mode_normal << 8 | gc_mode));
            for (int k = 0; k < width; ++k) {
                const int i = backwards ? width - 1 - k : k;
                const int from_x = sx + i, to_x = dx + i;
                pc::out16(gc_port, static_cast<uint16_t>((from_x & 3) << 8 | gc_read_map));
                const uint8_t v = pc::vram_read(static_cast<uint16_t>(srow + (from_x >> 2)));
                map_mask(static_cast<uint8_t>(1 << (to_x & 3)));
                pc::vram_write(static_cast<uint16_t>(drow + (to_x >> 2)), v);
            }
        }
    }
    restore_hdwe(&s);
}

void begin_copy(HDWE_STATE* state)
{
    save_hdwe(state);
    pc::out16(gc_port, static_cast<uint16_t>(mode_fill << 8 | gc_mode));
    map_mask(0x0F);
}

void copy_row(int spage, int sy, int dpage, int dy)
{
    pc::vram_copy(static_cast<uint16_t>(page_base(dpage) + row_bytes * dy), static_cast<uint16_t>(page_base(spage) + row_bytes * sy),
                  row_bytes);
}

void copy_page(int spage, int dpage) { copy_block(spage, 0, 0, dpage, 0, 0, 320, 200); }

void put_char8x8(int x, int y, uint8_t ch)
{
    const uint8_t* glyph = pc::bios_font8x8(ch);
    // One plane at a time: the pixels of a character that share a plane
    // are two columns of it.
    for (int p = 0; p < 4; ++p) {
        bool masked = false;
        for (int i = (p - x) & 3; i < 8; i += 4) {
            const int cx = x + i;
            if (cx < 0 || cx > 319) continue;
            for (int r = 0; r < 8; ++r) {
                const int cy = y + r;
                if (cy < 0 || cy > 199 || !(glyph[r] & (0x80 >> i))) continue;
                if (!masked) {
                    map_mask(static_cast<uint8_t>(1 << p));
                    masked = true;
                }
                pc::vram_write(static_cast<uint16_t>(dpaddr + row_bytes * cy + (cx >> 2)), 0);
            }
        }
    }
}
