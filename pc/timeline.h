// The PC's one clock and its event queue. Emulated time is in nanoseconds
// since the machine was switched on; everything that happens by itself (the
// timer's periods, bytes on a serial wire, the simulated box's answers, the
// vertical retrace, script waits) is an event at a point of that time, run in
// time order on the program's thread when the program next touches the
// machine.
#pragma once

#include <cstdint>
#include <vector>

namespace pc {

class Timeline;

// One thing that will happen: owned by whoever it belongs to (a device keeps
// one for each kind of thing it waits for), put on the timeline with
// Timeline::schedule and taken off with cancel. `fire` runs at the event's
// time, with the timeline's clock set to that time.
struct Event {
    using Fire = void (*)(void* owner, uint64_t at);
    Event(Fire f, void* o) : fire(f), owner(o) {}
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    Fire fire;
    void* owner;
    uint64_t at = 0;
    uint64_t order = 0;   // ties in time go in the order they were scheduled
    bool queued = false;
};

class Timeline {
public:
    static constexpr uint64_t never = ~0ull;

    // How emulated time moves: with the host's monotonic clock, or by a fixed
    // cost for each port access and jumps to the next event while the program
    // waits.
    enum class Pace { real, virtual_time };

    // The cost of one port access in virtual time: about an ISA bus cycle.
    static constexpr uint64_t port_cost_ns = 1000;

    uint64_t now() const { return now_; }
    Pace pace() const { return pace_; }
    void set_pace(Pace pace) { pace_ = pace; }

    // Puts `e` on the timeline at `at` (now, if it is in the past); an event
    // already queued moves.
    void schedule(Event& e, uint64_t at);
    void cancel(Event& e);
    bool queued(const Event& e) const { return e.queued; }
    // The time of the earliest event, `never` when there is none.
    uint64_t next_due() const { return next_; }

    // Moves the clock forward to `t` (never back), running every event due
    // on the way, each at its own time: while an event runs, now() is its
    // time.
    void advance_to(uint64_t t);

    // A port access in virtual time.
    void charge(uint64_t ns) { now_ += ns; }
    // Whether an event is running now (advance_to then only moves the clock).
    bool running() const { return running_; }

private:
    void update_next();

    uint64_t now_ = 0;
    uint64_t next_ = never;
    uint64_t order_ = 0;
    Pace pace_ = Pace::real;
    std::vector<Event*> queue_;  // unordered; there are never more than a few
    bool running_ = false;
};

}  // namespace pc
