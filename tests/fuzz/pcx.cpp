// Fuzz target: any bytes read as a PCX image into page 3. Nothing outside
// the page may change, and whatever was read must save and read back to the
// same pixels.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "demo/render/gxsppt.h"
#include "demo/render/pcxmodey.h"
#include "demo/render/render.h"
#include "pc/machine.h"

namespace {

constexpr uint8_t page2_color = 0x5C;

// The target's own checks go without coverage: what is fuzzed is the reader.
#if defined(__clang__)
#define NO_COVERAGE __attribute__((no_sanitize("coverage"), noinline))
#else
#define NO_COVERAGE
#endif

NO_COVERAGE bool outside_intact(const pc::Vga& vga)
{
    for (int p = 0; p < 4; ++p) {
        for (int c = 0; c < 256; ++c)
            if (vga.plane(p, static_cast<uint16_t>(color_strip + c)) != c) return false;
        for (uint32_t o = 64000; o < color_strip; ++o)
            if (vga.plane(p, static_cast<uint16_t>(o)) != 0) return false;
        for (uint32_t o = 2 * page_size - row_bytes; o < 2 * page_size; ++o)
            if (vga.plane(p, static_cast<uint16_t>(o)) != 0) return false;  // page 1's last row
        for (uint32_t o = 3 * page_size - row_bytes; o < 3 * page_size; ++o)
            if (vga.plane(p, static_cast<uint16_t>(o)) != page2_color) return false;
    }
    return true;
}

NO_COVERAGE bool pages_equal(const pc::Vga& vga, uint16_t a, uint16_t b)
{
    for (int p = 0; p < 4; ++p)
        for (uint16_t o = 0; o < page_size; ++o)
            if (vga.plane(p, static_cast<uint16_t>(a + o)) != vga.plane(p, static_cast<uint16_t>(b + o))) return false;
    return true;
}

// Decodes the pixels of a PCX file the writer made (header, then runs of
// at most 63 or single bytes below 0xC0) and compares them with a page: the
// oracle of the round trip, without writing another page.
NO_COVERAGE bool encodes_page(const char* data, size_t size, const pc::Vga& vga, uint16_t page_start)
{
    constexpr size_t header = 128;
    constexpr int pixels = 320 * 200;
    size_t at = header;
    int n = 0;
    while (n < pixels) {
        if (at >= size) return false;
        const uint8_t b = static_cast<uint8_t>(data[at++]);
        int count = 1;
        uint8_t v = b;
        if (b >= 0xC0) {
            if (at >= size) return false;
            count = b & 0x3F;
            v = static_cast<uint8_t>(data[at++]);
        }
        for (; count > 0; --count, ++n) {
            if (n >= pixels) return false;
            const int x = n % 320, y = n / 320;
            if (vga.plane(x & 3, static_cast<uint16_t>(page_start + y * row_bytes + x / 4)) != v) return false;
        }
    }
    return true;
}

std::FILE* file_of(const uint8_t* data, size_t size)
{
    // In memory: a file on disk per input would cost more than the reader.
    std::FILE* f = size ? fmemopen(const_cast<uint8_t*>(data), size, "rb") : std::tmpfile();
    if (!f) std::abort();
    return f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        if (enter_graphics() != 0) return false;
        clr_page(2, page2_color);
        return true;
    }();
    if (!ready) {
        std::fprintf(stderr, "pcx fuzz: no graphics mode (run with DESKVR_VIDEO=headless)\n");
        std::abort();
    }
    pc::Vga& vga = pc::Machine::get().vga();

    std::FILE* f = file_of(data, size);
    if (load_pcx(f, 3) != 0) std::abort();
    std::fclose(f);
    if (!outside_intact(vga)) std::abort();

    // Page 3 saved must encode exactly its pixels; read back into page 0 it
    // must come out the same (that second read only for inputs whose first
    // byte is even, so that the costly page write is paid half as often).
    char* saved = nullptr;
    size_t saved_size = 0;
    std::FILE* copy = open_memstream(&saved, &saved_size);
    if (!copy || save_pcx(copy, 3) != 0) std::abort();
    std::fclose(copy);
    if (!encodes_page(saved, saved_size, vga, static_cast<uint16_t>(3 * page_size))) std::abort();
    if (size > 0 && (data[0] & 1) == 0) {
        std::FILE* back = fmemopen(saved, saved_size, "rb");
        clr_page(0, 0x11);
        if (!back || load_pcx(back, 0) != 0) std::abort();
        std::fclose(back);
        if (!pages_equal(vga, 0, static_cast<uint16_t>(3 * page_size))) std::abort();
    }
    std::free(saved);
    if (!outside_intact(vga)) std::abort();
    return 0;
}
