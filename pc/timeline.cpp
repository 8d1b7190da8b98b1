#include "pc/timeline.h"

#include <algorithm>

namespace pc {

void Timeline::schedule(Event& e, uint64_t at)
{
    e.at = std::max(at, now_);
    e.order = order_++;
    if (!e.queued) {
        e.queued = true;
        queue_.push_back(&e);
    }
    update_next();
}

void Timeline::cancel(Event& e)
{
    if (!e.queued) return;
    e.queued = false;
    queue_.erase(std::find(queue_.begin(), queue_.end(), &e));
    update_next();
}

void Timeline::update_next()
{
    next_ = never;
    for (const Event* e : queue_) next_ = std::min(next_, e->at);
}

void Timeline::advance_to(uint64_t t)
{
    if (running_) {
        // An event that touches the machine: the loop below goes on from here.
        now_ = std::max(now_, std::min(t, next_));
        return;
    }
    running_ = true;
    // The clock may already stand past an event that is due (a port access
    // in virtual time, a late wake in real time): each event still happens
    // at its own time, and what it schedules counts from there.
    const uint64_t outer = std::max(now_, t);
    while (next_ <= t) {
        Event* first = nullptr;
        for (Event* e : queue_)
            if (!first || e->at < first->at || (e->at == first->at && e->order < first->order)) first = e;
        now_ = first->at;
        cancel(*first);
        first->fire(first->owner, first->at);
    }
    now_ = outer;
    running_ = false;
}

}  // namespace pc
