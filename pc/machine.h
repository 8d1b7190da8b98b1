// The one machine: the port bus, interrupt flag and vectors, interrupt
// delivery, the devices and the BIOS, and the host it runs on.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "pc/gameport.h"
#include "pc/io_device.h"
#include "pc/keyboard.h"
#include "pc/lpt.h"
#include "pc/mouse.h"
#include "pc/pc.h"
#include "pc/pic.h"
#include "pc/pit.h"
#include "pc/vga.h"

namespace pc {

class Host;

class Machine {
public:
    // The machine, switched on at the first use.
    static Machine& get();

    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    Pic& pic() { return pic_; }
    Vga& vga() { return vga_; }
    Pit& pit() { return pit_; }
    GamePort& game_port() { return game_port_; }
    ParallelPort& lpt1() { return lpt1_; }
    Keyboard& keyboard() { return keyboard_; }
    Mouse& mouse() { return mouse_; }
    Host& host() { return *host_; }

    // Connects a device to ports first..last (10-bit ISA decode: 0..0x3FF).
    void attach(uint16_t first, uint16_t last, IoDevice* device);
    uint8_t in8(uint16_t port);
    void out8(uint16_t port, uint8_t value);

    void cli();
    void sti();
    bool interrupts_enabled() const;
    bool in_handler() const;

    Handler get_vector(int n) const;
    void set_vector(int n, Handler handler);
    void call_vector(int n);

    void int86(int n, Regs& regs);
    int bioskey(int cmd);
    uint32_t ticks() const { return ticks_.load(); }
    void advance_tick() { ticks_.fetch_add(1); }
    void delay_ms(unsigned ms);

    // The BIOS video mode number last set (int 10h AH=0Fh).
    int video_mode() const { return video_mode_; }

    // Lets the host run: window and terminal events, script lines, the
    // picture at each retrace. Called wherever the program lets time pass.
    void service();
    // An input poll that found nothing: tight polling loops are slowed down
    // by short sleeps.
    void idle_poll();

    // Stops the device threads and releases the host (at process exit).
    void shutdown();

private:
    Machine();
    void deliver_loop();
    void video_service(Regs& regs);
    void keyboard_service(Regs& regs);
    // The BIOS's "is a key waiting": lets the host and script run first.
    bool key_waiting(uint16_t* code);
    void mouse_service(Regs& regs);
    void set_video_mode(int mode);
    void retrace_poll();
    bool on_program_thread() const { return std::this_thread::get_id() == program_thread_; }

    Pic pic_;
    Pit pit_{pic_};
    Vga vga_;
    GamePort game_port_;
    ParallelPort lpt1_;
    Keyboard keyboard_;
    Mouse mouse_;
    std::unique_ptr<Host> host_;

    std::array<IoDevice*, 0x400> ports_{};
    std::array<std::atomic<Handler>, 256> vectors_{};

    // The interrupt flag: held by the program between cli() and sti(), and
    // by the delivery thread while a handler runs.
    std::mutex cpu_;
    bool cleared_ = false;  // touched by the program thread only
    std::atomic<bool> irq_waiting_{false};

    std::atomic<uint32_t> ticks_{0};
    std::atomic<int> video_mode_{3};
    std::thread::id program_thread_;
    std::thread delivery_;
    std::atomic<bool> down_{false};
    uint64_t last_idle_poll_ = 0;
    uint64_t last_retrace_poll_ = 0;
    int mouse_cursor_hidden_ = 1;
};

}  // namespace pc
