// The VGA: four 64 KB planes behind the A000h window, the Sequencer,
// Graphics Controller, CRT controller, Attribute Controller, input status
// and the DAC, modelled as far as programs can see them.
#pragma once

#include <array>
#include <cstdint>

#include "pc/io_device.h"
#include "pc/picture.h"
#include "pc/timeline.h"

namespace pc {

class Vga final : public IoDevice {
public:
    static constexpr uint64_t frame_ns = 14'285'714;   // 70 Hz
    static constexpr uint64_t retrace_ns = 1'000'000;  // vertical retrace pulse length

    explicit Vga(const Timeline& clock);

    uint8_t in(uint16_t port) override;
    // The Sequencer and Graphics Controller index and data ports take most of
    // the port traffic (a map mask per span), so they are handled inline.
    void out(uint16_t port, uint8_t value) override
    {
        switch (port) {
        case 0x3C4: seq_index_ = value & 7; return;
        case 0x3C5: sequencer_data(value); return;
        case 0x3CE: gc_index_ = value & 0x0F; return;
        case 0x3CF:
            if (gc_index_ < 9) gc_[gc_index_] = value;
            update_path();
            return;
        default: out_other(port, value); return;
        }
    }

    // A write of the Sequencer's data port (3C5h): the map mask before
    // every partial byte a filler stores, so the machine calls it directly.
    void sequencer_data(uint8_t value)
    {
        // From the value, not read back from the register just stored.
        if (seq_index_ == 2) {
            seq_[2] = value;
            update_mask(value);
            return;
        }
        if (seq_index_ >= 5) return;
        seq_[seq_index_] = value;
        if (seq_index_ == 4) update_path();
    }

    // A read in the planar layout and read mode 0 (a filler loading its
    // colour into the latches) inline, others out of line.
    uint8_t read(uint16_t offset)
    {
        if ((seq_[4] | gc_[5]) & 0x08) return read_other(offset);
        latch_ = mem_[offset];
        return byte_of(latch_, gc_[4] & 3);
    }
    // Kept inline: the fillers write every byte through here. The fast
    // paths store one word: the enabled planes' bytes replaced, the others
    // kept.
    void write(uint16_t offset, uint8_t value)
    {
        changed_ = true;
        if (path_ == FastPath::latches) {
            store_latches(offset);
            return;
        }
        if (path_ == FastPath::plain) {
            mem_[offset] = (mem_[offset] & keep_) | (value * 0x01010101u & ~keep_);
            return;
        }
        if (path_ == FastPath::logic) {
            write_logic(offset, value);
            return;
        }
        ++store_calls_;
        write_general(offset, value);
    }
    // A string store (rep stosb): count writes of value from offset upwards,
    // wrapping at the end of the window. Short ones on a fast path (the
    // middle of a polygon's row) inline, the same word masked into each
    // offset.
    void fill(uint16_t offset, uint8_t value, uint32_t count)
    {
        changed_ = true;
        if (path_ == FastPath::latches && count == 1) {
            store_latches(offset);
            return;
        }
        if (path_ == FastPath::latches && count <= 16 && count <= 65536u - offset) {
            const uint32_t keep = keep_, put = latch_ & ~keep;
            uint32_t* const words = mem_.data() + offset;
            // With every plane enabled the words are stored whole.
            if (keep == 0) {
                for (uint32_t i = 0; i < count; ++i) words[i] = put;
                return;
            }
            for (uint32_t i = 0; i < count; ++i) words[i] = (words[i] & keep) | put;
            return;
        }
        fill_block(offset, value, count);
    }
    // rows string stores of count bytes, stride apart (a rectangle filled
    // row by row). Short rows on the latch path that stay inside the window
    // are stored here with the checks made once; others go row by row.
    void fill_rows(uint16_t offset, uint8_t value, uint32_t count, uint32_t rows, uint16_t stride)
    {
        if (path_ == FastPath::latches && count - 1 < 16u && rows != 0 &&
            offset + uint64_t{stride} * (rows - 1) + count <= 65536) {
            changed_ = true;
            const uint32_t keep = keep_, put = latch_ & ~keep;
            uint32_t* words = mem_.data() + offset;
            if (count == 1) {
                for (uint32_t r = 0; r < rows; ++r, words += stride) words[0] = (words[0] & keep) | put;
                return;
            }
            for (uint32_t r = 0; r < rows; ++r, words += stride)
                for (uint32_t i = 0; i < count; ++i) words[i] = (words[i] & keep) | put;
            return;
        }
        for (uint32_t r = 0; r < rows; ++r) fill(static_cast<uint16_t>(offset + stride * r), value, count);
    }
    // Video memory for a filler's rows stored in one pass (pc/latch_rows.h):
    // only while stores take the latch path and the Sequencer's index is the
    // map mask, else null.
    uint32_t* latch_store_words()
    {
        return path_ == FastPath::latches && seq_index_ == 2 ? mem_.data() : nullptr;
    }
    uint32_t latch_word() const { return latch_; }
    void mark_changed() { changed_ = true; }
    // A string move (rep movsb): count reads from src upwards, each followed
    // by a write of what it read to dst upwards, wrapping at the end of the
    // window. In write mode 1 that copies all four planes through the latches.
    void copy(uint16_t dst, uint16_t src, uint32_t count);

    // For benchmarks, how much the drawing code writes and in how many
    // pieces: while counting, every store takes the general path, which
    // counts the plane bytes it stores and the store instructions (a whole
    // string store or move once). What is stored is the same either way.
    void count_stores(bool on)
    {
        counting_ = on;
        update_path();
    }
    uint64_t bytes_stored() const { return stored_; }
    uint64_t store_calls() const { return store_calls_; }

    // Programs the registers of a standard BIOS mode (0x03, 0x10, 0x13);
    // clears video memory unless keep_memory. Returns false for other modes.
    bool set_mode(int mode, bool keep_memory);
    // True when the Graphics Controller is in graphics mode.
    bool graphics() const;

    void set_dac(int index, uint8_t r, uint8_t g, uint8_t b);
    void get_dac(int index, uint8_t* r, uint8_t* g, uint8_t* b) const;

    // The picture the monitor shows now: the display start latched at the
    // last vertical retrace, decoded in the layout the registers select.
    // With next_frame, the picture as the next retrace will show it (the
    // display start as programmed), which is what snapshots take.
    Picture picture(bool next_frame = false) const;
    // The same into a picture kept by the caller, whose buffer is reused.
    // Video memory is decoded a byte at a time (4 or 8 pixels), or with
    // by_pixel a pixel at a time, the plain reading of the registers that
    // the byte decoder is checked against.
    void picture_into(Picture* out, bool next_frame = false, bool by_pixel = false) const;

    // Grows after every write that may change what the monitor shows (video
    // memory, the DAC, the display registers, a mode set), so that a window
    // presents only when something changed. A write only sets a flag, which
    // the next look turns into a step of the count: stores do not wait on
    // one another's count.
    uint64_t changes() const
    {
        if (changed_) {
            ++changes_;
            changed_ = false;
        }
        return changes_;
    }
    // Input status 1 changes by itself at the next edge of the retrace.
    uint64_t status_changes_at(uint16_t port, uint64_t now) const override
    {
        return port == 0x3DA ? next_retrace_edge(now) : not_a_status;
    }
    // The time of the next edge of the retrace signal after t.
    static uint64_t next_retrace_edge(uint64_t t_ns)
    {
        const uint64_t phase = t_ns % frame_ns;
        return t_ns - phase + (phase < retrace_ns ? retrace_ns : frame_ns);
    }

    // The retrace to show after the one at `at`: the next one, unless the
    // clock has to catch up to `now` past it (a host too slow to show every
    // frame). Then the retraces already gone are not shown one after another,
    // which would only leave the host further behind, but the next one after
    // `now` is.
    static uint64_t retrace_after(uint64_t at, uint64_t now)
    {
        const uint64_t next = at + frame_ns;
        return next >= now ? next : (frame_at(now) + 1) * frame_ns;
    }

    // Frame counter: the number of retraces begun since the machine started.
    static uint64_t frame_at(uint64_t t_ns) { return t_ns / frame_ns; }
    static bool in_retrace_at(uint64_t t_ns) { return t_ns % frame_ns < retrace_ns; }

    // The display start address the monitor uses now.
    uint16_t shown_start() const;
    // The display start address as programmed in the CRTC.
    uint16_t start_register() const;

    // Direct plane access for tests and snapshots.
    uint8_t plane(int p, uint16_t offset) const { return byte_of(mem_[offset], p); }
    uint8_t latch(int p) const { return byte_of(latch_, p); }

private:
    enum class FastPath { none, latches, plain, logic };
    // The ways the drawing code writes in the planar layout: latch stores
    // (write mode 1), plain bytes (write mode 0 with nothing between the
    // processor and the planes), and write mode 0 without rotation with
    // set/reset on all planes or none, through the logical function and the
    // bit mask (lines drawn a pixel at a time). Everything else takes the
    // general path. Worked out again whenever a register it depends on
    // changes.
    void update_path()
    {
        const int mode = gc_[5] & 3;
        if ((seq_[4] & 0x08) || counting_) path_ = FastPath::none;
        else if (mode == 1) path_ = FastPath::latches;
        else if (mode == 0 && gc_[1] == 0 && (gc_[3] & 0x1F) == 0 && gc_[8] == 0xFF) path_ = FastPath::plain;
        else if (mode == 0 && (gc_[1] & 0x0F) % 0x0F == 0 && (gc_[3] & 7) == 0) {
            path_ = FastPath::logic;
            set_reset_all_ = (gc_[1] & 0x0F) != 0;
            set_reset_ = mask_words[~gc_[0] & 0x0F].keep;  // 0xFF in each plane whose bit is set
            function_ = (gc_[3] >> 3) & 3;
            bit_mask_ = gc_[8] * 0x01010101u;
        } else {
            path_ = FastPath::none;
        }
        update_mask(seq_[2]);
    }
    // A latch store (write mode 1): the enabled planes' bytes from the latches.
    void store_latches(uint16_t offset) { mem_[offset] = (mem_[offset] & keep_) | (latch_ & ~keep_); }
    bool word_path() const { return path_ == FastPath::latches || path_ == FastPath::plain; }
    void write_logic(uint16_t offset, uint8_t value)
    {
        const uint32_t src = set_reset_all_ ? set_reset_ : value * 0x01010101u;
        uint32_t res;
        switch (function_) {
        case 1: res = src & latch_; break;
        case 2: res = src | latch_; break;
        case 3: res = src ^ latch_; break;
        default: res = src; break;
        }
        const uint32_t out = (res & bit_mask_) | (latch_ & ~bit_mask_);
        mem_[offset] = (mem_[offset] & keep_) | (out & ~keep_);
    }
    bool set_reset_all_ = false;
    uint32_t set_reset_ = 0, bit_mask_ = 0;
    int function_ = 0;
    // The map mask as the word of bytes a store keeps (0xFF for each plane
    // the mask leaves alone).
    void update_mask(uint8_t map_mask)
    {
        const MaskWords& m = mask_words[map_mask & 0x0F];
        keep_ = m.keep;
        planes_enabled_ = m.planes;
    }
    uint8_t read_other(uint16_t offset);
    struct MaskWords {
        uint32_t keep;
        uint8_t planes;
    };
    static constexpr std::array<MaskWords, 16> mask_words = [] {
        std::array<MaskWords, 16> t{};
        for (unsigned m = 0; m < 16; ++m) {
            for (int p = 0; p < 4; ++p) {
                if (m & (1u << p)) ++t[m].planes;
                else t[m].keep |= 0xFFu << (8 * p);
            }
        }
        return t;
    }();
    static uint8_t byte_of(uint32_t word, int p) { return static_cast<uint8_t>(word >> (8 * (p & 3))); }
    FastPath path_ = FastPath::none;
    const Timeline& clock_;
    mutable uint64_t changes_ = 0;
    mutable bool changed_ = false;
    uint32_t keep_ = 0;
    uint8_t planes_enabled_ = 0;
    bool counting_ = false;
    uint64_t stored_ = 0, store_calls_ = 0;
    // One store through the Graphics Controller's and Sequencer's settings.
    void write_general(uint16_t offset, uint8_t value);
    void fill_block(uint16_t offset, uint8_t value, uint32_t count);
    void out_other(uint16_t port, uint8_t value);
    void write_planes(uint16_t offset, uint8_t value, uint8_t plane_mask);
    void set_plane(uint16_t offset, int p, uint8_t v)
    {
        const int shift = 8 * p;
        mem_[offset] = (mem_[offset] & ~(0xFFu << shift)) | (static_cast<uint32_t>(v) << shift);
    }
    void crtc_write(uint8_t index, uint8_t value);

    // Video memory as 64K words, one per offset: byte p of a word (bits
    // 8p..8p+7) is plane p, so that a store to all planes is one word.
    std::array<uint32_t, 65536> mem_{};
    uint32_t latch_ = 0;  // the four latches, plane p in byte p

    uint8_t seq_index_ = 0;
    std::array<uint8_t, 8> seq_{};
    uint8_t gc_index_ = 0;
    std::array<uint8_t, 16> gc_{};
    uint8_t attr_index_ = 0;
    bool attr_flipflop_ = false;  // false: next write to 3C0h is an index
    std::array<uint8_t, 32> attr_{};
    uint8_t misc_ = 0x67;

    uint8_t crtc_index_ = 0;
    std::array<uint8_t, 32> crtc_{};
    // Display start history, so that the start in force at the last retrace
    // can be told even when it was changed since.
    uint16_t start_before_frame_ = 0;  // value when frame start_frame_ began
    uint64_t start_frame_ = 0;         // frame of the last change

    std::array<uint8_t, 768> dac_{};
    uint8_t dac_write_index_ = 0, dac_read_index_ = 0;
    int dac_write_sub_ = 0, dac_read_sub_ = 0;
    uint8_t dac_state_ = 0;
    uint8_t pel_mask_ = 0xFF;
};

// The standard default 256-colour palette of the video BIOS (6-bit values).
const std::array<uint8_t, 768>& default_palette();

}  // namespace pc
