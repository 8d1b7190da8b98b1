// boardsim: the glove box board in simulation, on a pseudo-terminal. It runs
// the firmware in real time with a simulated glove on its glove pins, prints
// the pseudo-terminal's name, and at the end how many packets it sent and
// how old their samples were.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <string>

#include "board.h"
#include "pc/host/glove_sim.h"
#include "pc/usage.h"

namespace {

constexpr const char* usage =
    "Usage: boardsim [--elf FILE] [--glove wave|still|none|file:PATH] [--seconds N]\n"
    "Runs the glove box firmware on a simulated ATmega328P with a simulated glove and\n"
    "puts its serial line on a new pseudo-terminal, for DESKVR_COM1=/dev/pts/N.\n"
    "  --elf FILE     the firmware (default: the one built with the project)\n"
    "  --glove WHAT   the glove on the connector: wave (default), still, none (unplugged),\n"
    "                 file:PATH (samples x y z rot fingers keys, one a line)\n"
    "  --seconds N    stop after N seconds (default: at Ctrl+C or a termination signal)\n"
    "  --help, --version\n";

volatile sig_atomic_t stop_requested = 0;
void on_signal(int) { stop_requested = 1; }

uint64_t host_ns()
{
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

// A glove sample as the glove took it: when its header was latched, and
// how many latch pulses had come by then.
struct Taken {
    uint64_t t_ns;
    uint64_t latches;
    pc::GloveBytes g;
};

bool same(const pc::GloveBytes& g, const uint8_t* p)
{
    return static_cast<uint8_t>(g.x) == p[0] && static_cast<uint8_t>(g.y) == p[1] &&
           static_cast<uint8_t>(g.z) == p[2] && g.rot == p[3] && g.fingers == p[4] && g.keys == p[5];
}


// The firmware built with the project, or else the one installed beside
// this program (PREFIX/share/deskvr/firmware/box.elf for PREFIX/bin/boardsim).
std::string default_elf()
{
    std::error_code ec;
    if (std::filesystem::exists(DESKVR_BOX_ELF, ec)) return DESKVR_BOX_ELF;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return DESKVR_BOX_ELF;
    return (exe.parent_path().parent_path() / "share/deskvr/firmware/box.elf").string();
}

}  // namespace

int main(int argc, char** argv)
{
    pc::answer_help(argc, argv, "boardsim", usage);
    std::string elf = default_elf(), glove_word = "wave";
    double seconds = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "-h") {
            std::printf("%s", usage);
            return 0;
        }
        if ((a == "--elf" || a == "--glove" || a == "--seconds") && i + 1 < argc) {
            const std::string v = argv[++i];
            if (a == "--elf") elf = v;
            else if (a == "--glove") glove_word = v;
            else {
                char* end = nullptr;
                seconds = std::strtod(v.c_str(), &end);
                if (v.empty() || *end || !(seconds > 0)) {
                    std::fprintf(stderr, "boardsim: --seconds '%s': not a positive number of seconds\n", v.c_str());
                    return 2;
                }
            }
            continue;
        }
        std::fprintf(stderr, "boardsim: '%s': unknown argument\n%s", a.c_str(), usage);
        return 2;
    }
    const bool unplugged = glove_word == "none";
    if (!unplugged && glove_word != "wave" && glove_word != "still" && glove_word.rfind("file:", 0) != 0) {
        std::fprintf(stderr, "boardsim: --glove '%s': not wave, still, none or file:PATH\n", glove_word.c_str());
        return 2;
    }
    const pc::GloveSim sim = unplugged ? pc::GloveSim(pc::GloveSim::Kind::still)
                                       : pc::GloveSim::from_setting(glove_word, "--glove");

    std::deque<Taken> taken;
    board::Board* bp = nullptr;
    std::string error;
    auto b = board::Board::load(
        elf,
        [&] {
            const pc::GloveBytes g = pc::glove_bytes(sim.sample(bp->now_ns()));
            taken.push_back({bp->now_ns(), bp->latch_pulses(), g});
            if (taken.size() > 64) taken.pop_front();
            return g;
        },
        &error);
    if (!b) {
        std::fprintf(stderr, "boardsim: %s\n", error.c_str());
        return 1;
    }
    bp = b.get();
    if (unplugged) b->set_glove_line(board::GloveLine::unplugged);

    // The pseudo-terminal, raw at both ends; its slave stays open here too,
    // so that the line is there before and between programs.
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        std::fprintf(stderr, "boardsim: cannot make a pseudo-terminal: %s\n", std::strerror(errno));
        return 1;
    }
    const std::string name = ptsname(master);
    const int slave = open(name.c_str(), O_RDWR | O_NOCTTY);
    struct termios t{};
    if (slave < 0 || tcgetattr(slave, &t) != 0) {
        std::fprintf(stderr, "boardsim: %s: %s\n", name.c_str(), std::strerror(errno));
        return 1;
    }
    cfmakeraw(&t);
    tcsetattr(slave, TCSANOW, &t);

    // Packets as they leave the board, for the statistics.
    std::array<uint8_t, 7> packet{};
    size_t in_packet = 0;
    uint64_t packets = 0, latency_sum = 0, latency_n = 0, latency_min = UINT64_MAX, latency_max = 0;
    uint64_t header_latches = 0, first_ns = 0, last_ns = 0;
    b->on_byte([&](uint8_t byte, uint64_t end_ns) {
        if (write(master, &byte, 1) != 1) { /* nobody reading: the byte is lost, as on a wire */ }
        if (in_packet == 0) header_latches = bp->latch_pulses();
        packet[in_packet++] = byte;
        if (in_packet < packet.size()) return;
        in_packet = 0;
        if (!packets++) first_ns = end_ns;
        last_ns = end_ns;
        // The newest sample read completely (header and eight bytes latched)
        // before the packet began, if it is the one the packet carries.
        for (auto it = taken.rbegin(); it != taken.rend(); ++it) {
            if (it->latches + 8 > header_latches) continue;
            if (same(it->g, packet.data() + 1)) {
                const uint64_t l = end_ns - it->t_ns;
                latency_sum += l;
                ++latency_n;
                latency_min = std::min(latency_min, l);
                latency_max = std::max(latency_max, l);
            }
            break;
        }
    });

    std::signal(SIGINT, on_signal);
    std::signal(SIGTERM, on_signal);
    std::signal(SIGHUP, on_signal);
    std::signal(SIGPIPE, SIG_IGN);
    std::printf("boardsim: the board is on %s; start a program with DESKVR_COM1=%s\n", name.c_str(), name.c_str());
    std::fflush(stdout);

    // Real time: the board runs in slices of a millisecond and waits for the
    // host's clock (and for bytes from the program) when it is ahead.
    constexpr uint64_t slice_ns = 1'000'000;
    const uint64_t start = host_ns();
    const uint64_t end_ns = seconds > 0 ? static_cast<uint64_t>(seconds * 1e9) : UINT64_MAX;
    int status = 0;
    while (!stop_requested && b->now_ns() < end_ns) {
        if (!b->run_for(slice_ns, &error)) {
            std::fprintf(stderr, "boardsim: %s at %.3f s\n", error.c_str(), static_cast<double>(b->now_ns()) / 1e9);
            status = 1;
            break;
        }
        const uint64_t elapsed = host_ns() - start;
        const int wait_ms = b->now_ns() > elapsed ? static_cast<int>((b->now_ns() - elapsed) / 1'000'000) : 0;
        struct pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, wait_ms) > 0 && (p.revents & POLLIN)) {
            uint8_t buf[256];
            const ssize_t n = read(master, buf, sizeof buf);
            if (n > 0) b->send(std::vector<uint8_t>(buf, buf + n));
        }
    }
    const double board_s = static_cast<double>(b->now_ns()) / 1e9;
    const double host_s = static_cast<double>(host_ns() - start) / 1e9;
    std::printf("boardsim: %llu packets in %.2f s of board time (%.2f s on the host)", static_cast<unsigned long long>(packets),
                board_s, host_s);
    if (packets > 1)
        std::printf(", %.1f a second from the first to the last",
                    static_cast<double>(packets - 1) / (static_cast<double>(last_ns - first_ns) / 1e9));
    std::printf("\n");
    if (latency_n)
        std::printf("boardsim: glove latch to the packet's last byte: %.2f ms on average, %.2f to %.2f ms\n",
                    static_cast<double>(latency_sum) / static_cast<double>(latency_n) / 1e6,
                    static_cast<double>(latency_min) / 1e6, static_cast<double>(latency_max) / 1e6);
    std::fflush(stdout);
    close(slave);
    close(master);
    return status;
}
