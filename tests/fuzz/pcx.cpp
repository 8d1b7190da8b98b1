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
#define NO_COVERAGE __attribute__((no_sanitize("coverage")))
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

std::FILE* file_of(const uint8_t* data, size_t size)
{
    std::FILE* f = std::tmpfile();
    if (!f) std::abort();
    if (size && std::fwrite(data, 1, size, f) != size) std::abort();
    std::rewind(f);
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

    // Page 3 through a file to page 0 and back must come out the same.
    std::FILE* copy = std::tmpfile();
    if (!copy || save_pcx(copy, 3) != 0) std::abort();
    std::rewind(copy);
    clr_page(0, 0x11);
    if (load_pcx(copy, 0) != 0) std::abort();
    std::fclose(copy);
    if (!pages_equal(vga, 0, static_cast<uint16_t>(3 * page_size))) std::abort();
    if (!outside_intact(vga)) std::abort();
    return 0;
}
