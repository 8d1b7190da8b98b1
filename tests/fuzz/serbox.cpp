// Outside bytes on the glove link: the packet reader taking whatever the
// line brings, the box hearing whatever a program or a terminal sends at any
// rate and format, and glove sample files.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "glovelink/aux_io.h"
#include "glovelink/pg_io.h"
#include "pc/host/glove_sim.h"
#include "pc/host/serial_box.h"
#include "pc/pc.h"
#include "tests/unit/pc_serial/test_peer.h"

namespace {

constexpr uint16_t divisors[] = {1, 2, 3, 6, 7, 12, 24, 48, 96, 1047, 65535, 0};

pc::LineSettings settings(uint8_t a, uint8_t b)
{
    pc::LineSettings s;
    s.divisor = divisors[a % std::size(divisors)];
    s.lcr = static_cast<uint8_t>(b & 0x3F);
    return s;
}

void check(bool ok)
{
    if (!ok) std::abort();
}

// The bytes arrive on COM1 through the UART and its interrupt; pg_getdata
// reads until the ring is empty. Six zero bytes after them complete any
// packet begun at the end, so that no read waits for its time-out.
void read_packets(const uint8_t* data, size_t size)
{
    static serial_test::TestPeer* peer = nullptr;
    static bool open = false;
    if (!open) {
        peer = serial_test::attach_peer(0);
        check(pg_auxinit(1, 19200, -1) == 1);
        serial_test::set_divisor(0x3F8, 1);
        open = true;
    }
    std::vector<uint8_t> bytes(data, data + std::min<size_t>(size, 4096));
    bytes.insert(bytes.end(), 6, 0);
    peer->send(bytes);
    check(serial_test::settle(peer, 0x3F8, 30));
    size_t packets = 0;
    while (AuxIs()) {
        int8_t x, y, z, r = 0, f, k;
        if (pg_getdata(&x, &y, &z, &r, &f, &k)) {
            ++packets;
        } else {
            check(r == -1);
            check(!AuxIs());
        }
    }
    check(packets * 7 <= bytes.size());
}

void hear(const uint8_t* data, size_t size)
{
    if (size < 4) return;
    const pc::LineSettings from = settings(data[0], data[1]);
    const pc::LineSettings to = settings(data[2], data[3]);
    data += 4;
    size = std::min<size_t>(size - 4, 256);
    std::vector<uint8_t> out;
    pc::reframe(data, size, from, to, &out);
    if (from == to) check(out.size() == size);
    pc::BoxProtocol box;
    for (uint8_t b : out) box.feed(b);
    check(box.mode() >= -1 && box.mode() <= 9);
}

void sample_file(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto samples = pc::GloveSim::parse_samples(text, [](const std::string&) {});
    for (const pc::GloveSample& g : samples) check(g.x >= -128 && g.x <= 255 && g.keys >= -128 && g.keys <= 255);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    hear(data, size);
    sample_file(data, size);
    read_packets(data, size);
    return 0;
}
