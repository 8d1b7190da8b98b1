/*
 * Models a VGA's registers, its four-plane memory and the picture they make. Each element of mem_
 * holds one offset's four planes in a 32-bit word, plane p in byte p. A memory read fills latch_,
 * and later writes mix the latches with the new byte as the graphics registers say, so the order
 * of reads and writes matters. Port writes change the attribute, CRTC and DAC state, and
 * picture_into decodes registers and memory into DAC indices with a copy of the palette. The clock
 * decides the retrace status and when a new start address is shown.
 */
#include "pc/vga.h"

#include <algorithm>


namespace pc {

namespace {

// One mode's complete register values, each array in register index order, since set_mode copies
// them straight over the live registers.
struct ModeRegs {
    int mode;
    uint8_t misc;
    std::array<uint8_t, 5> seq;
    std::array<uint8_t, 25> crtc;
    std::array<uint8_t, 9> gc;
    std::array<uint8_t, 21> attr;
};

// Register sets of the standard modes, as a VGA BIOS programs them.
constexpr ModeRegs mode_table[] = {
    {0x03, 0x67, {0x03, 0x00, 0x03, 0x00, 0x02},
     {0x5F, 0x4F, 0x50, 0x82, 0x55, 0x81, 0xBF, 0x1F, 0x00, 0x4F, 0x0D, 0x0E, 0x00,
      0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x1F, 0x96, 0xB9, 0xA3, 0xFF},
     {0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x0E, 0x00, 0xFF},
     {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D,
      0x3E, 0x3F, 0x0C, 0x00, 0x0F, 0x08, 0x00}},
    {0x10, 0xA3, {0x03, 0x01, 0x0F, 0x00, 0x06},
     {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0xBF, 0x1F, 0x00, 0x40, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x83, 0x85, 0x5D, 0x28, 0x0F, 0x63, 0xBA, 0xE3, 0xFF},
     {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x0F, 0xFF},
     {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D,
      0x3E, 0x3F, 0x01, 0x00, 0x0F, 0x00, 0x00}},
    {0x13, 0x63, {0x03, 0x01, 0x0F, 0x00, 0x0E},
     {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0xBF, 0x1F, 0x00, 0x41, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x9C, 0x0E, 0x8F, 0x28, 0x40, 0x96, 0xB9, 0xA3, 0xFF},
     {0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x05, 0x0F, 0xFF},
     {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D,
      0x0E, 0x0F, 0x41, 0x00, 0x0F, 0x00, 0x00}},
};

// Combines a source byte with the latch by the function in bits 3-4 of gc_[3]; 0 passes the source
// through. For source 0xF0 and latch 0x3C, AND gives 0x30, OR 0xFC and XOR 0xCC.
uint8_t alu(int function, uint8_t src, uint8_t latch)
{
    switch (function) {
    case 1: return src & latch;
    case 2: return src | latch;
    case 3: return src ^ latch;
    default: return src;
    }
}

// Bits shifted out at the bottom come back at the top: 0x81 rotated by 1 gives 0xC0.
uint8_t rotr(uint8_t v, int n)
{
    n &= 7;
    return n ? static_cast<uint8_t>((v >> n) | (v << (8 - n))) : v;
}

// Builds the 256 entries as red, green, blue triples of 6-bit components (0 to 63), the range the
// DAC ports also keep.
std::array<uint8_t, 768> make_default_palette()
{
    std::array<uint8_t, 768> p{};
    auto set = [&](int i, int r, int g, int b) {
        p[i * 3] = static_cast<uint8_t>(r);
        p[i * 3 + 1] = static_cast<uint8_t>(g);
        p[i * 3 + 2] = static_cast<uint8_t>(b);
    };
    // 0-15: the sixteen standard colours.
    for (int i = 0; i < 16; ++i) {
        // Bit 3 lifts all three components by 21, and bits 2, 1 and 0 add 42 to red, green and
        // blue: index 12 becomes (63, 21, 21).
        int lo = (i & 8) ? 21 : 0;
        int r = ((i & 4) ? 42 : 0) + lo, g = ((i & 2) ? 42 : 0) + lo, b = ((i & 1) ? 42 : 0) + lo;
        if (i == 6) g = 21;  // brown, not dark yellow
        set(i, r, g, b);
    }
    // 16-31: a grey ramp.
    constexpr int greys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
    for (int i = 0; i < 16; ++i) set(16 + i, greys[i], greys[i], greys[i]);
    // 32-247: 24 hues around the colour circle at three intensities and three
    // saturations each.
    struct Level { int hi, lo; };
    // hi is the strongest component of a hue and lo the weakest. Nine levels of 24 hues fill 216
    // entries, 32 to 247.
    constexpr Level levels[9] = {{63, 0},  {63, 31}, {63, 45}, {28, 0}, {28, 14},
                                 {28, 20}, {16, 0},  {16, 8},  {16, 11}};
    int index = 32;
    for (const Level& l : levels) {
        int step[5];
        // Five points from lo to hi, the + 2 rounding to nearest: level {63, 0} gives 0, 16, 32,
        // 47, 63.
        for (int k = 0; k < 5; ++k) step[k] = l.lo + ((l.hi - l.lo) * k + 2) / 4;
        // the hue circle as (r, g, b) ramps: blue -> magenta -> red -> yellow -> green -> cyan -> blue
        for (int h = 0; h < 24; ++h) {
            // Each segment of four hues ramps one component while the other two stand still.
            // Falling ramps read step[4 - k], so they start at hi, where the rising one was
            // heading: at {63, 0}, h = 5 is segment 1, k = 1, giving (63, 0, 47).
            int seg = h / 4, k = h % 4;
            int r = 0, g = 0, b = 0;
            switch (seg) {
            case 0: r = step[k]; g = l.lo; b = l.hi; break;
            case 1: r = l.hi; g = l.lo; b = step[4 - k]; break;
            case 2: r = l.hi; g = step[k]; b = l.lo; break;
            case 3: r = step[4 - k]; g = l.hi; b = l.lo; break;
            case 4: r = l.lo; g = l.hi; b = step[k]; break;
            default: r = l.lo; g = step[4 - k]; b = l.hi; break;
            }
            set(index++, r, g, b);
        }
    }
    // 248-255 stay black.
    return p;
}

}  // namespace

// Built on the first call and shared by reference afterwards.
const std::array<uint8_t, 768>& default_palette()
{
    static const std::array<uint8_t, 768> palette = make_default_palette();
    return palette;
}

Vga::Vga(const Timeline& clock) : clock_(clock) { set_mode(0x03, false); }

// Loads a standard mode. A mode that is not in the table returns false and leaves registers, DAC
// and memory as they were.
bool Vga::set_mode(int mode, bool keep_memory)
{
    changed_ = true;
    const ModeRegs* regs = nullptr;
    for (const ModeRegs& m : mode_table)
        if (m.mode == mode) regs = &m;
    if (!regs) return false;

    misc_ = regs->misc;
    std::copy(regs->seq.begin(), regs->seq.end(), seq_.begin());
    std::copy(regs->crtc.begin(), regs->crtc.end(), crtc_.begin());
    // Every table row has start address 0, so a picture begins at 0 whichever of its two answers
    // shown_start gives.
    start_before_frame_ = 0;
    start_frame_ = 0;
    std::fill(gc_.begin(), gc_.end(), 0);
    std::copy(regs->gc.begin(), regs->gc.end(), gc_.begin());
    update_path();
    std::copy(regs->attr.begin(), regs->attr.end(), attr_.begin());
    // The next write to 0x3C0 is taken as an index.
    attr_flipflop_ = false;
    pel_mask_ = 0xFF;

    if (mode == 0x13) {
        dac_ = default_palette();
    } else {
        // The 64 colours of the EGA palette, as the attribute registers expect.
        for (int i = 0; i < 64; ++i) {
            // Bits 0-2 give blue, green and red two thirds of full strength, bits 3-5 one third.
            // Index 0x14 has bits 2 and 4 set, so it becomes (42, 21, 0), the brown that attribute
            // register 6 points to.
            dac_[i * 3] = static_cast<uint8_t>(((i >> 2) & 1) * 42 + ((i >> 5) & 1) * 21);
            dac_[i * 3 + 1] = static_cast<uint8_t>(((i >> 1) & 1) * 42 + ((i >> 4) & 1) * 21);
            dac_[i * 3 + 2] = static_cast<uint8_t>((i & 1) * 42 + ((i >> 3) & 1) * 21);
        }
    }
    // Mode 03h leaves the memory alone even when keep_memory is false.
    if (!keep_memory && mode != 0x03)
        mem_.fill(0);
    return true;
}

// Bit 0 of graphics register 6 tells graphics from text: the table has 0x05 for modes 10h and 13h,
// 0x0E for 03h.
bool Vga::graphics() const { return (gc_[6] & 1) != 0; }

// Latches all four planes of the word, then returns one byte made from them. With chain-4 on, the
// low two offset bits pick the plane and the rest the word, so offset 7 reads plane 3 of word 4;
// otherwise gc_[4] picks the plane.
uint8_t Vga::read_other(uint16_t offset)
{
    const bool chain4 = (seq_[4] & 0x08) != 0;
    const uint16_t o = chain4 ? static_cast<uint16_t>(offset & ~3u) : offset;
    latch_ = mem_[o];
    if (gc_[5] & 0x08) {
        // Read mode 1: bits where every plane that is cared about matches
        // the colour compare value.
        uint8_t result = 0xFF;
        // Planes whose bit in gc_[7] is clear do not count, so with none selected the result is
        // 0xFF.
        for (int p = 0; p < 4; ++p) {
            if (!(gc_[7] & (1u << p))) continue;
            uint8_t want = (gc_[2] & (1u << p)) ? 0xFF : 0x00;
            // The XOR leaves ones where the plane differs from the wanted colour, and those bits
            // are cleared: 0xF0 compared with 0xFF keeps 0xF0.
            result = static_cast<uint8_t>(result & ~(byte_of(latch_, p) ^ want));
        }
        return result;
    }
    return byte_of(latch_, chain4 ? offset & 3 : gc_[4] & 3);
}

// Turns an offset into a word and a set of planes for write_planes. In chain-4 a byte reaches a
// single plane, which the map mask in seq_[2] can still shut off: offset 6 is plane 2 of word 4
// and needs mask bit 0x04.
void Vga::write_general(uint16_t offset, uint8_t value)
{
    changed_ = true;
    if (seq_[4] & 0x08) {
        const int p = offset & 3;
        write_planes(static_cast<uint16_t>(offset & ~3u), value,
                     static_cast<uint8_t>(seq_[2] & (1u << p)));
        return;
    }
    write_planes(offset, value, static_cast<uint8_t>(seq_[2] & 0x0F));
}

// Stores one value at successive offsets, wrapping from 0xFFFF to 0.
void Vga::fill_block(uint16_t offset, uint8_t value, uint32_t count)
{
    // The two runs below cover the 64K words at most once, so a longer count goes byte by byte.
    if (!word_path() || count > 65536) {
        if (count) ++store_calls_;
        for (uint32_t i = 0; i < count; ++i) {
            if (path_ == FastPath::logic) write_logic(static_cast<uint16_t>(offset + i), value);
            else write_general(static_cast<uint16_t>(offset + i), value);
        }
        return;
    }
    // A string store on a fast path: the same word masked into each offset,
    // or stored whole when every plane is enabled.
    const uint32_t src = path_ == FastPath::latches ? latch_ : value * 0x01010101u;
    // Ones mark the bits of each word that must stay, those of planes closed to writing.
    const uint32_t keep = keep_;
    // Splits the block where it wraps: offset 0xFFF0 with count 0x20 makes a run of 0x10 there and
    // another of 0x10 from 0.
    const uint32_t first = std::min<uint32_t>(count, 65536u - offset);
    uint32_t* const words = mem_.data();
    auto run = [&](uint32_t from, uint32_t n) {
        if (keep == 0) {
            std::fill_n(words + from, n, src);
            return;
        }
        const uint32_t put = src & ~keep;
        for (uint32_t i = 0; i < n; ++i) words[from + i] = (words[from + i] & keep) | put;
    };
    run(offset, first);
    run(0, count - first);
}

// Moves bytes upwards as pairs of a read and a write. Whole words are moved instead only where
// that gives the same memory and latches.
void Vga::copy(uint16_t dst, uint16_t src, uint32_t count)
{
    changed_ = true;
    // Room is counted up to the end of the 64K: dst 0xFFF0 takes 16 bytes before it wraps.
    const bool wraps = count > 65536u - dst || count > 65536u - src;
    // Forward overlap (the destination starts inside the source) repeats
    // what was just written, byte by byte, as the string move does.
    const bool repeats = dst > src && static_cast<uint32_t>(dst - src) < count;
    if (path_ != FastPath::latches || wraps || repeats || count > 65536) {
        if (count) ++store_calls_;
        for (uint32_t i = 0; i < count; ++i) {
            // Each read must come right before its write, which may take its data from the latches
            // that read has just filled.
            const uint8_t v = read(static_cast<uint16_t>(src + i));
            if (path_ == FastPath::none) write_general(static_cast<uint16_t>(dst + i), v);
            else write(static_cast<uint16_t>(dst + i), v);
        }
        return;
    }
    // Write mode 1 on the planar layout: the words move, masked.
    if (count == 0) return;
    uint32_t* const words = mem_.data();
    if (keep_ == 0) {
        std::copy(words + src, words + src + count, words + dst);
    } else {
        const uint32_t keep = keep_;
        for (uint32_t i = 0; i < count; ++i) words[dst + i] = (words[dst + i] & keep) | (words[src + i] & ~keep);
    }
    // The latches hold the last byte read; the copy never writes over a
    // source byte before it is read, so it is still there.
    latch_ = words[src + count - 1];
}

// Passes one processor byte through the graphics registers into the planes of plane_mask at word
// o. The other operand is latch_, as the latest read left it, not the word now in memory.
void Vga::write_planes(uint16_t o, uint8_t value, uint8_t plane_mask)
{
    if (!plane_mask) return;
    const int mode = gc_[5] & 3;
    const int function = (gc_[3] >> 3) & 3;
    const uint8_t rotated = rotr(value, gc_[3] & 7);
    uint8_t bit_mask = gc_[8];
    // In mode 3 the rotated byte narrows the bit mask, and the colour comes from set/reset in
    // gc_[0].
    if (mode == 3) bit_mask &= rotated;
    for (int p = 0; p < 4; ++p) {
        if (!(plane_mask & (1u << p))) continue;
        // Counts planes stored, so one byte written to four planes adds 4.
        ++stored_;
        const uint8_t latch = byte_of(latch_, p);
        uint8_t src;
        switch (mode) {
        // Mode 1 stores the latch unchanged; the continue skips the function and the bit mask.
        case 1: set_plane(o, p, latch); continue;
        // The value's low four bits are a colour, one per plane: 5 gives 0xFF to planes 0 and 2
        // and 0 to the others.
        case 2: src = (value & (1u << p)) ? 0xFF : 0x00; break;
        case 3: src = (gc_[0] & (1u << p)) ? 0xFF : 0x00; break;
        default:
            // gc_[1] chooses for each plane between the set/reset bit and the rotated byte.
            src = (gc_[1] & (1u << p)) ? ((gc_[0] & (1u << p)) ? 0xFF : 0x00) : rotated;
            break;
        }
        const uint8_t res = alu(function, src, latch);
        // Bits outside the mask come from the latch, so a program must read the offset first to
        // keep its neighbours: result 0xFF, mask 0x80 and latch 0x01 store 0x81.
        set_plane(o, p, static_cast<uint8_t>((res & bit_mask) | (latch & ~bit_mask)));
    }
}

uint16_t Vga::start_register() const
{
    return static_cast<uint16_t>((crtc_[0x0C] << 8) | crtc_[0x0D]);
}

// The start address the current frame is drawn from. If the registers were changed during this
// frame, that is the value from before the first change; the new one counts from the next frame.
uint16_t Vga::shown_start() const
{
    const uint64_t frame = frame_at(clock_.now());
    if (start_frame_ < frame) return static_cast<uint16_t>((crtc_[0x0C] << 8) | crtc_[0x0D]);
    return start_before_frame_;
}

// Stores a CRTC register, first remembering the old start address if this is the frame's first
// write to either half. Going from 0 to 0x1234, the high byte's write saves 0, and the low byte's
// write does not replace it with the half-changed 0x1200.
void Vga::crtc_write(uint8_t index, uint8_t value)
{
    if (index >= crtc_.size()) return;
    if (index == 0x0C || index == 0x0D) {
        const uint64_t frame = frame_at(clock_.now());
        if (frame != start_frame_) {
            start_before_frame_ = static_cast<uint16_t>((crtc_[0x0C] << 8) | crtc_[0x0D]);
            start_frame_ = frame;
        }
    }
    crtc_[index] = value;
}

// Reads a register. Reads of 0x3C9 and 0x3DA also change state; a port not listed gives 0xFF.
uint8_t Vga::in(uint16_t port)
{
    switch (port) {
    case 0x3C0: return attr_index_;
    case 0x3C1: return attr_[attr_index_ & 0x1F];
    case 0x3C4: return seq_index_;
    case 0x3C5: return seq_index_ < seq_.size() ? seq_[seq_index_] : 0xFF;
    case 0x3C6: return pel_mask_;
    case 0x3C7: return dac_state_;
    case 0x3C8: return dac_write_index_;
    case 0x3C9: {
        uint8_t v = dac_[dac_read_index_ * 3 + dac_read_sub_];
        // Red, green and blue come in three reads, then the next entry follows without a new
        // index.
        if (++dac_read_sub_ == 3) {
            dac_read_sub_ = 0;
            ++dac_read_index_;
        }
        return v;
    }
    case 0x3CC: return misc_;
    case 0x3CE: return gc_index_;
    case 0x3CF: return gc_index_ < 9 ? gc_[gc_index_] : 0xFF;
    case 0x3D4: return crtc_index_;
    case 0x3D5: return crtc_index_ < 25 ? crtc_[crtc_index_] : 0xFF;
    case 0x3DA: {
        // This read is how a program gets 0x3C0 back to expecting an index, whatever was written
        // before.
        attr_flipflop_ = false;
        // During retrace both bit 0 (display not active) and bit 3 (vertical retrace) are set.
        return in_retrace_at(clock_.now()) ? 0x09 : 0x00;
    }
    default: return 0xFF;
    }
}

void Vga::out_other(uint16_t port, uint8_t value)
{
    changed_ = true;
    switch (port) {
    case 0x3C0:
        // Index and data share this port and alternate: from a cleared flip-flop, writing 0x10 and
        // then 0x41 puts 0x41 in attr_[0x10].
        if (!attr_flipflop_) attr_index_ = value;
        else attr_[attr_index_ & 0x1F] = value;
        attr_flipflop_ = !attr_flipflop_;
        break;
    case 0x3C2: misc_ = value; break;
    case 0x3C6: pel_mask_ = value; break;
    // Choosing an entry restarts at red, dropping a half-done triple. Reading and writing keep
    // separate positions; dac_state_ tells which was chosen last.
    case 0x3C7: dac_read_index_ = value; dac_read_sub_ = 0; dac_state_ = 0x00; break;
    case 0x3C8: dac_write_index_ = value; dac_write_sub_ = 0; dac_state_ = 0x03; break;
    case 0x3C9:
        // Components have 6 bits, so 0xFF is stored as 0x3F.
        dac_[dac_write_index_ * 3 + dac_write_sub_] = value & 0x3F;
        if (++dac_write_sub_ == 3) {
            dac_write_sub_ = 0;
            ++dac_write_index_;
        }
        break;
    case 0x3D4: crtc_index_ = value & 0x1F; break;
    case 0x3D5: crtc_write(crtc_index_, value); break;
    default: break;
    }
}

// Sets an entry without moving the positions of the DAC ports; the index wraps at 256 and
// components lose their top two bits.
void Vga::set_dac(int index, uint8_t r, uint8_t g, uint8_t b)
{
    changed_ = true;
    index &= 0xFF;
    dac_[index * 3] = r & 0x3F;
    dac_[index * 3 + 1] = g & 0x3F;
    dac_[index * 3 + 2] = b & 0x3F;
}

void Vga::get_dac(int index, uint8_t* r, uint8_t* g, uint8_t* b) const
{
    index &= 0xFF;
    *r = dac_[index * 3];
    *g = dac_[index * 3 + 1];
    *b = dac_[index * 3 + 2];
}

Picture Vga::picture(bool next_frame) const
{
    Picture pic;
    picture_into(&pic, next_frame);
    return pic;
}

namespace {

// The 8 pixels of a planar byte as one bit each, pixel k (from bit 7 - k) in
// byte k of the word: four of these shifted by their plane give the pixels'
// colour indices.
constexpr std::array<uint64_t, 256> pixel_bits = [] {
    // Byte 0x81 has its first and last pixels set, so its entry is 0x0100000000000001.
    std::array<uint64_t, 256> t{};
    for (unsigned b = 0; b < 256; ++b)
        for (int k = 0; k < 8; ++k) t[b] |= static_cast<uint64_t>((b >> (7 - k)) & 1) << (8 * k);
    return t;
}();

}  // namespace

// Works out the geometry from the CRTC registers, then fills *out row by row, reusing its pixel
// storage. next_frame takes the start address as last written instead of the one now shown;
// by_pixel sends every pixel through the single-pixel loop.
void Vga::picture_into(Picture* out, bool next_frame, bool by_pixel) const
{
    Picture& pic = *out;
    pic.palette = dac_;
    pic.graphics = graphics();
    // Text gives an empty picture that still carries the palette.
    if (!pic.graphics) {
        pic.width = pic.height = 0;
        pic.pixels.clear();
        return;
    }

    const std::array<uint8_t, 32>& crtc = crtc_;
    const uint16_t start = next_frame ? static_cast<uint16_t>((crtc[0x0C] << 8) | crtc[0x0D]) : shown_start();
    const int char_clocks = crtc[0x01] + 1;
    // Bits 8 and 9 of the last line's number sit in register 7. Mode 13h has 0x8F and bit 8, so
    // 0x18F + 1 = 400 lines; at two scans a row that makes 200 rows.
    const int lines = (crtc[0x12] | ((crtc[0x07] & 0x02) << 7) | ((crtc[0x07] & 0x40) << 3)) + 1;
    int scan = (crtc[0x09] & 0x1F) + 1;
    if (crtc[0x09] & 0x80) scan *= 2;
    // Words of mem_ per display address. Mode 13h has 4, matching chain-4 writes, which use only
    // words with the low two offset bits clear.
    const int unit = (crtc[0x14] & 0x40) ? 4 : (crtc[0x17] & 0x40) ? 1 : 2;
    const int stride = crtc[0x13] * 2;
    const bool colour256 = (attr_[0x10] & 0x40) != 0;

    // Keeps the size in bounds whatever the registers hold; mode 13h gives 80 * 4 = 320.
    pic.width = std::clamp(char_clocks * (colour256 ? 4 : 8), 8, 1024);
    pic.height = std::clamp(lines / scan, 1, 1024);
    pic.pixels.resize(static_cast<size_t>(pic.width) * pic.height);  // every pixel is written below

    // The DAC index of each 16-colour index, through the colour plane
    // enable, the palette registers and the colour select.
    auto to_dac = [this](int index) {
        // attr_[0x12] masks out disabled planes before the palette lookup. Colour select then
        // supplies the upper four bits of the DAC index, or only the upper two when bit 7 of
        // attr_[0x10] is clear.
        const uint8_t pal = attr_[index & attr_[0x12] & 0x0F];
        const uint8_t dac_index = (attr_[0x10] & 0x80)
                                      ? static_cast<uint8_t>((pal & 0x0F) | ((attr_[0x14] & 0x0F) << 4))
                                      : static_cast<uint8_t>((pal & 0x3F) | ((attr_[0x14] & 0x0C) << 4));
        return static_cast<uint8_t>(dac_index & pel_mask_);
    };
    std::array<uint8_t, 16> colour{};
    for (int i = 0; i < 16; ++i) colour[i] = to_dac(i);
    // Whole bytes of video memory at a time: 4 pixels (one per plane) or 8
    // (one bit of each plane), unless asked for a pixel at a time.
    const int group = colour256 ? 4 : 8;
    // The width is a multiple of the group in both layouts, so the single-pixel loop has work only
    // with by_pixel.
    const int groups = by_pixel ? 0 : pic.width / group;
    for (int y = 0; y < pic.height; ++y) {
        uint8_t* row = &pic.pixels[static_cast<size_t>(y) * pic.width];
        const uint32_t row_address = static_cast<uint32_t>(start) + static_cast<uint32_t>(y * stride);
        for (int g = 0; g < groups; ++g) {
            // The cut to 16 bits comes after the scaling, so a picture running past the end of
            // memory goes on from word 0.
            const uint32_t w = mem_[static_cast<uint16_t>((row_address + static_cast<uint32_t>(g)) * unit)];
            uint8_t* const px = row + g * group;
            if (colour256) {
                for (int p = 0; p < 4; ++p) px[p] = byte_of(w, p) & pel_mask_;
                continue;
            }
            // Shifting plane p's bits by p gathers each pixel's colour index in its own byte: a
            // first pixel set in planes 0 and 2 leaves 5 in the lowest byte.
            const uint64_t index = pixel_bits[w & 0xFF] | pixel_bits[(w >> 8) & 0xFF] << 1 |
                                   pixel_bits[(w >> 16) & 0xFF] << 2 | pixel_bits[w >> 24] << 3;
            for (int k = 0; k < 8; ++k) px[k] = colour[(index >> (8 * k)) & 0x0F];
        }
        // A pixel at a time from where the whole groups end.
        for (int x = groups * group; x < pic.width; ++x) {
            if (colour256) {
                const uint16_t a = static_cast<uint16_t>((row_address + x / 4) * unit);
                row[x] = byte_of(mem_[a], x) & pel_mask_;
                continue;
            }
            const uint16_t a = static_cast<uint16_t>((row_address + x / 8) * unit);
            // The leftmost pixel is bit 7.
            const int bit = 7 - (x & 7);
            int index = 0;
            const uint32_t w = mem_[a];
            for (int p = 0; p < 4; ++p) index |= ((byte_of(w, p) >> bit) & 1) << p;
            row[x] = to_dac(index);
        }
    }
}

}  // namespace pc
