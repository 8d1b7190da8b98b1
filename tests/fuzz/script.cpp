// Fuzz target: the input-script and glove-sample readers. Any bytes parse
// without a crash; every report is one printable line of bounded length;
// the script read whole and read a line at a time from a file give the same
// commands; glove samples stay in their range.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "pc/host/glove_sim.h"
#include "pc/host/script.h"

namespace {

void check_report(const std::string& line)
{
    if (line.empty() || line.size() > 400) std::abort();
    for (const char c : line)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) std::abort();
}

bool same(const pc::ScriptLine& a, const pc::ScriptLine& b)
{
    if (a.kind != b.kind || a.number != b.number || a.codes != b.codes || a.flags != b.flags || a.text != b.text)
        return false;
    for (int i = 0; i < 6; ++i)
        if (a.args[i] != b.args[i]) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::vector<pc::ScriptLine> whole = pc::parse_script(text, "fuzz.txt", check_report);

    // The same bytes as a file (in memory, so that no disk is involved), read
    // the way a running script reads them.
    static const int fd = memfd_create("deskvr-fuzz-script", MFD_CLOEXEC);
    static const std::string path = "/proc/self/fd/" + std::to_string(fd);
    if (fd < 0 || ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) std::abort();
    std::string error;
    auto file = pc::ScriptFile::open(path, check_report, &error);
    if (!file) std::abort();
    size_t n = 0;
    while (auto line = file->next()) {
        // Lines too long for the file reader are reported, not parsed: the
        // whole-text parser may still take them, so only the ones both read are compared.
        while (n < whole.size() && whole[n].number < line->number) ++n;
        if (n < whole.size() && whole[n].number == line->number && !same(whole[n], *line)) std::abort();
    }

    for (const pc::GloveSample& s : pc::GloveSim::parse_samples(text, check_report)) {
        const int values[] = {s.x, s.y, s.z, s.rot, s.fingers, s.keys};
        for (const int v : values)
            if (v < -128 || v > 255) std::abort();
    }
    return 0;
}
