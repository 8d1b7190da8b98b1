// The timeline on its own: time order, ties in the order scheduled, moving
// and cancelling events, events scheduled from events, and an event that
// touches the machine (advance_to from inside an event).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "pc/timeline.h"

namespace {

using pc::Event;
using pc::Timeline;

// Events that write "name@time" into a shared log when they fire; `then`
// runs inside the event, with the timeline it fired on.
struct Logged {
    Logged(std::string n, Timeline& t, std::vector<std::string>& l) : name(std::move(n)), timeline(t), log(l) {}
    static void fire(void* self, uint64_t at)
    {
        auto* e = static_cast<Logged*>(self);
        e->log.push_back(e->name + "@" + std::to_string(at) + (e->timeline.now() == at ? "" : " (clock elsewhere)"));
        if (e->then) e->then(*e);
    }
    std::string name;
    Timeline& timeline;
    std::vector<std::string>& log;
    void (*then)(Logged&) = nullptr;
    Event event{&Logged::fire, this};
};

class TimelineTest : public ::testing::Test {
protected:
    Logged& make(const char* name)
    {
        events.push_back(std::make_unique<Logged>(name, timeline, log));
        return *events.back();
    }
    Timeline timeline;
    std::vector<std::string> log;
    std::vector<std::unique_ptr<Logged>> events;
};

TEST_F(TimelineTest, EventsRunInTimeOrderAndTiesInTheOrderScheduled)
{
    Logged &a = make("a"), &b = make("b"), &c = make("c"), &d = make("d");
    timeline.schedule(c.event, 300);
    timeline.schedule(b.event, 200);
    timeline.schedule(d.event, 200);
    timeline.schedule(a.event, 100);
    EXPECT_EQ(timeline.next_due(), 100u);
    timeline.advance_to(250);
    EXPECT_EQ(log, (std::vector<std::string>{"a@100", "b@200", "d@200"}));
    EXPECT_EQ(timeline.now(), 250u);
    EXPECT_EQ(timeline.next_due(), 300u);
    EXPECT_TRUE(timeline.queued(c.event));
    EXPECT_FALSE(timeline.queued(a.event));
}

TEST_F(TimelineTest, ScheduledAgainAnEventMovesAndGoesAfterItsTies)
{
    Logged &a = make("a"), &b = make("b");
    timeline.schedule(a.event, 100);
    timeline.schedule(b.event, 100);
    timeline.schedule(a.event, 100);  // now behind b
    timeline.schedule(b.event, 500);
    timeline.schedule(b.event, 100);  // back, and still behind a
    timeline.advance_to(1000);
    EXPECT_EQ(log, (std::vector<std::string>{"a@100", "b@100"}));
}

TEST_F(TimelineTest, CancelledEventsNeverRunAndCancellingTwiceIsHarmless)
{
    Logged &a = make("a"), &b = make("b");
    timeline.schedule(a.event, 100);
    timeline.schedule(b.event, 200);
    timeline.cancel(a.event);
    timeline.cancel(a.event);
    EXPECT_EQ(timeline.next_due(), 200u);
    timeline.cancel(b.event);
    EXPECT_EQ(timeline.next_due(), Timeline::never);
    timeline.advance_to(1000);
    EXPECT_TRUE(log.empty());
}

TEST_F(TimelineTest, TheClockNeverGoesBackAndThePastIsNow)
{
    timeline.advance_to(500);
    timeline.advance_to(200);
    EXPECT_EQ(timeline.now(), 500u);
    Logged& a = make("a");
    timeline.schedule(a.event, 100);
    EXPECT_EQ(timeline.next_due(), 500u);
    timeline.advance_to(500);
    EXPECT_EQ(log, (std::vector<std::string>{"a@500"}));
}

TEST_F(TimelineTest, AnEventScheduledByAnEventRunsInTheSameAdvanceAtItsOwnTime)
{
    Logged &a = make("a"), &b = make("b");
    a.then = [](Logged& self) {
        // A period: the next one counts from this event's time.
        if (self.timeline.now() < 300) self.timeline.schedule(self.event, self.timeline.now() + 100);
    };
    timeline.schedule(a.event, 100);
    timeline.schedule(b.event, 250);
    timeline.advance_to(1000);
    EXPECT_EQ(log, (std::vector<std::string>{"a@100", "a@200", "b@250", "a@300"}));
}

TEST_F(TimelineTest, AnEventThatTouchesTheMachineRunsNoOtherEventFromInside)
{
    Logged &a = make("a"), &b = make("b");
    // A handler's port access inside an event: time moves up to the next
    // event at most, and the outer loop runs that one afterwards, in order.
    a.then = [](Logged& self) {
        self.timeline.advance_to(self.timeline.now() + 1000);
        self.log.push_back("inside at " + std::to_string(self.timeline.now()));
    };
    timeline.schedule(a.event, 100);
    timeline.schedule(b.event, 150);
    timeline.advance_to(400);
    EXPECT_EQ(log, (std::vector<std::string>{"a@100", "inside at 150", "b@150"}));
    EXPECT_EQ(timeline.now(), 400u);
}

TEST_F(TimelineTest, PortCostsMoveTheClockAndLeaveDueEventsToTheNextAdvance)
{
    Logged& a = make("a");
    timeline.schedule(a.event, 1500);
    timeline.charge(Timeline::port_cost_ns);
    timeline.charge(Timeline::port_cost_ns);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(timeline.now(), 2000u);
    // The event still happens at its own time, and the clock stays where the
    // charges took it.
    timeline.advance_to(timeline.now());
    EXPECT_EQ(log, (std::vector<std::string>{"a@1500"}));
    EXPECT_EQ(timeline.now(), 2000u);
}

}  // namespace
