// The glove-driven hand: the pose of the hand figure from a sample, samples
// read from a glove box on the emulated COM1, and what a garbled line does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "demo/world/segio.h"
#include "glovelink/aux_io.h"
#include "glovelink/pg_io.h"
#include "pc/host/serial_box.h"
#include "pc_serial/test_peer.h"
#include "viewer_start.h"

namespace {

using namespace viewer;

namespace fs = std::filesystem;
using bytes = std::vector<uint8_t>;

constexpr int32_t deg = 65536;

// Position and angles of a segment, angles in whole degrees.
struct Pose {
    int32_t x, y, z, rx, ry, rz;
    bool operator==(const Pose&) const = default;
};

Pose pose_of(const SEGMENT* s)
{
    return {s->x, s->y, s->z, s->rx / deg, s->ry / deg, s->rz / deg};
}

std::string show(const Pose& p)
{
    char text[96];
    std::snprintf(text, sizeof text, "(%d, %d, %d / %d, %d, %d)", p.x, p.y, p.z, p.rx, p.ry, p.rz);
    return text;
}

GLOVE_DATA sample(int x, int y, int z, int rot, int fingers, int keys = 0xFF)
{
    GLOVE_DATA g{};
    g.x = static_cast<int8_t>(x);
    g.y = static_cast<int8_t>(y);
    g.z = static_cast<int8_t>(z);
    g.rot = static_cast<int8_t>(rot);
    g.fingers = static_cast<int8_t>(fingers);
    g.keys = static_cast<int8_t>(keys);
    return g;
}

// The project's own hand figure, read as the viewer reads it at start-up.
class HandFigure : public ::testing::Test {
protected:
    void SetUp() override
    {
        setup_render();  // the sine tables
        vs.views.world_list = new_objlist();
        std::fill(std::begin(vs.glove.hand_segs), std::end(vs.glove.hand_segs), nullptr);
        const fs::path old = fs::current_path();
        fs::current_path(fs::path(DESKVR_SOURCE_DIR) / "worlds");  // its objects are named relative to it
        std::FILE* in = std::fopen("hand.fig", "r");
        ASSERT_NE(in, nullptr);
        set_readseg_objlist(vs.views.world_list);
        set_readseg_seglist(vs.glove.hand_segs, HAND_SEGS);
        vs.glove.hand_root = readseg(in, nullptr);
        std::fclose(in);
        set_readseg_seglist(nullptr, 0);
        fs::current_path(old);
        ASSERT_NE(vs.glove.hand_root, nullptr);
        update_segment(vs.glove.hand_root);
        for (int n = 1; n <= 10; ++n) ASSERT_NE(vs.glove.hand_segs[n], nullptr) << "joint " << n;
        vs.frame.redraw = 0;
    }
    void TearDown() override
    {
        while (OBJECT* o = first_in_objlist(vs.views.world_list)) {
            remove_from_objlist(vs.views.world_list, o);
            delete_obj(o);
        }
        if (vs.glove.hand_root) delete_segment(vs.glove.hand_root, nullptr);
        vs.glove.hand_root = nullptr;
        std::fill(std::begin(vs.glove.hand_segs), std::end(vs.glove.hand_segs), nullptr);
        del_objlist(vs.views.world_list);
        vs.views.world_list = nullptr;
    }
};

TEST_F(HandFigure, SamplesPoseTheWholeHand)
{
    struct Case {
        const char* what;
        GLOVE_DATA g;
        Pose root;
        Pose thumb1, thumb2;
        int index, middle, ring;  // bend of both joints of each finger; the little finger follows the ring
    };
    const Case cases[] = {
        {"straight hand", sample(10, -4, 3, 1, 0x00), {150, -60, -300, 80, 20, 0}, {0, 0, 0, 0, -30, 0},
         {0, 0, -77, 0, -90, 37}, 0, 0, 0},
        {"fist", sample(0, 0, 0, 1, 0xFF), {0, 0, 0, 80, 20, 0}, {0, 0, 0, 0, -65, 0},
         {0, 0, -77, 75, -90, 37}, 75, 75, 75},
        {"roll 0", sample(0, 0, 0, 0, 0x00), {0, 0, 0, 80, 20, 30}, {0, 0, 0, 0, -30, 0},
         {0, 0, -77, 0, -90, 37}, 0, 0, 0},
        {"roll 4", sample(0, 0, 0, 4, 0x00), {0, 0, 0, 80, 20, -90}, {0, 0, 0, 0, -30, 0},
         {0, 0, -77, 0, -90, 37}, 0, 0, 0},
        // thumb 1, index 2, middle 3, ring 1: each bend from its own two bits
        {"mixed bends", sample(-128, 127, -128, 11, 0x6D), {-1920, 1905, 12800, 80, 20, -300},
         {0, 0, 0, 0, -37, 0}, {0, 0, -77, 25, -90, 37}, 60, 75, 30},
    };
    for (const Case& c : cases) {
        vs.frame.redraw = 0;
        pose_hand(&c.g);
        EXPECT_EQ(vs.frame.redraw, 1) << c.what;
        EXPECT_EQ(pose_of(vs.glove.hand_root), c.root) << c.what << ": " << show(pose_of(vs.glove.hand_root));
        EXPECT_EQ(pose_of(vs.glove.hand_segs[1]), c.thumb1) << c.what << ": " << show(pose_of(vs.glove.hand_segs[1]));
        EXPECT_EQ(pose_of(vs.glove.hand_segs[2]), c.thumb2) << c.what << ": " << show(pose_of(vs.glove.hand_segs[2]));
        const int bends[11] = {0, 0, 0, c.index, c.index, c.middle, c.middle, c.ring, c.ring, c.ring, c.ring};
        for (int n = 3; n <= 10; ++n) {
            const Pose p = pose_of(vs.glove.hand_segs[n]);
            EXPECT_EQ(p.rx, bends[n]) << c.what << ", joint " << n;
            EXPECT_EQ(p.ry, 0) << c.what << ", joint " << n;
            EXPECT_EQ(p.rz, 0) << c.what << ", joint " << n;
        }
        // The tree was updated: the root's world matrix carries the new place.
        EXPECT_EQ(vs.glove.hand_root->world_matrix[3][0], c.root.x) << c.what;
        EXPECT_EQ(vs.glove.hand_root->world_matrix[3][2], c.root.z) << c.what;
    }
}

TEST_F(HandFigure, BendingMovesTheFingertipTowardsThePalm)
{
    // The palm faces +y of the figure; a bent finger's tip comes closer to it.
    GLOVE_DATA g = sample(0, 0, 0, 1, 0x00);
    pose_hand(&g);
    MATRIX to_hand;
    inverse_matrix(vs.glove.hand_root->world_matrix, to_hand);
    auto tip_in_hand = [&](int joint) {
        int32_t x = vs.glove.hand_segs[joint]->world_matrix[3][0], y = vs.glove.hand_segs[joint]->world_matrix[3][1],
                z = vs.glove.hand_segs[joint]->world_matrix[3][2];
        matrix_point(to_hand, &x, &y, &z);
        return std::vector<int32_t>{x, y, z};
    };
    const auto straight = tip_in_hand(4);
    g.fingers = 0x30;  // index fully bent
    pose_hand(&g);
    const auto bent = tip_in_hand(4);
    EXPECT_GT(bent[1], straight[1] + 20) << "towards the palm side";
    EXPECT_GT(bent[2], straight[2] + 20) << "curled back towards the wrist";
}

TEST_F(HandFigure, JointsTheFigureLacksAreSkipped)
{
    SEGMENT* kept[HAND_SEGS];
    std::copy(std::begin(vs.glove.hand_segs), std::end(vs.glove.hand_segs), kept);
    for (int n : {2, 5, 9, 10}) vs.glove.hand_segs[n] = nullptr;
    const GLOVE_DATA g = sample(2, 3, 4, 2, 0xFF);
    pose_hand(&g);
    std::copy(std::begin(kept), std::end(kept), vs.glove.hand_segs);
    EXPECT_EQ(vs.frame.redraw, 1);
    EXPECT_EQ(pose_of(vs.glove.hand_root), (Pose{30, 45, -400, 80, 20, -30}));
    EXPECT_EQ(pose_of(vs.glove.hand_segs[1]).ry, -65);
    EXPECT_EQ(pose_of(vs.glove.hand_segs[2]), (Pose{0, 0, -77, 0, -90, 37})) << "not in the table: left as read";
    EXPECT_EQ(pose_of(vs.glove.hand_segs[3]).rx, 75);
    EXPECT_EQ(pose_of(vs.glove.hand_segs[5]).rx, 0);
    EXPECT_EQ(pose_of(vs.glove.hand_segs[6]).rx, 75);
    EXPECT_EQ(pose_of(vs.glove.hand_segs[9]).rx, 0);
}

// A glove box on COM1 played by the test: it follows the box protocol and
// answers each request with the sample set, or garbled as set. A garble
// "until resync" lasts until the PC next breaks out to command mode.
class Box {
public:
    enum class Answer { packet, noise_until_resync, short_until_resync, garbage };

    Box() : peer_(serial_test::attach_peer(0))
    {
        peer_->set_responder([this](uint8_t byte, serial_test::TestPeer& p) {
            bytes out;
            if (byte == 0x1B && (answer_ == Answer::noise_until_resync || answer_ == Answer::short_until_resync))
                answer_ = Answer::packet;
            if (!protocol_.feed(byte)) return;
            ++requests_;
            const auto packet = pc::box_packet(sample_);
            switch (answer_) {
            case Answer::packet: out.assign(packet.begin(), packet.end()); break;
            case Answer::noise_until_resync:
                // A burst longer than all five re-synchronisations take.
                for (int i = 0; i < 40; ++i) out.push_back(static_cast<uint8_t>(0x11 + 3 * i));
                out.insert(out.end(), packet.begin(), packet.end());
                break;
            case Answer::short_until_resync: out.assign(packet.begin(), packet.end() - 1); break;
            case Answer::garbage: out = {0x55, 0x13, 0x7E, 0x01, 0xFE, 0x22, 0x3C}; break;
            }
            p.send(out);
        });
    }
    // Every request from now on.
    void set(pc::GloveSample g, Answer answer = Answer::packet)
    {
        sample_ = g;
        answer_ = answer;
    }
    int requests() { return requests_; }
    serial_test::TestPeer* peer() { return peer_; }

private:
    serial_test::TestPeer* peer_;
    pc::BoxProtocol protocol_;
    pc::GloveSample sample_;
    Answer answer_ = Answer::packet;
    int requests_ = 0;
};

const bytes datamode0 = {0x1B, 0x0A, 0x44, 0x30, 0x0A};

// What the PC sent, as data-mode sequences (re-synchronisations) and
// requests; `stray` counts bytes that are neither.
struct Traffic {
    int datamodes = 0, requests = 0, stray = 0;
    int bare_requests = 0;  // requests not right after a data-mode sequence
    bool ends_with_request = false;
};

Traffic traffic(const bytes& b)
{
    Traffic t;
    bool after_datamode = false;
    for (size_t i = 0; i < b.size();) {
        if (i + datamode0.size() <= b.size() &&
            std::equal(datamode0.begin(), datamode0.end(), b.begin() + static_cast<long>(i))) {
            ++t.datamodes;
            after_datamode = true;
            i += datamode0.size();
        } else if (b[i] == 'A') {
            ++t.requests;
            if (!after_datamode) ++t.bare_requests;
            after_datamode = false;
            ++i;
        } else {
            ++t.stray;
            ++i;
        }
    }
    t.ends_with_request = !b.empty() && b.back() == 'A';
    return t;
}

// The hand on a glove box at 19200 bit/s, started as the viewer starts it:
// data mode, a request, and the first sample into glove_last. Samples carry
// keys 0, which resets the filters, so that each reads the same whatever
// came before: x, y held 2 and z 1 short of a move away from 0.
class GloveOnBox : public HandFigure {
protected:
    void SetUp() override
    {
        HandFigure::SetUp();
        vs.glove.use_serbox = 1;
        vs.glove.use_parallel_glove = 0;
        vs.glove.glove_deglitch = 0;
        box = std::make_unique<Box>();
        ASSERT_EQ(pg_auxinit(1, 19200, -1), 1);
        box->set({0, 0, 0, 1, 0x00, 0x00});
        vs.glove.glove_sample = vs.glove.glove_last = GLOVE_DATA{};
        pg_datamode(0);
        pg_request();
        serbox_read(&vs.glove.glove_last);
        ASSERT_EQ(vs.glove.glove_last.rot, 1);
        vs.frame.redraw = 0;
    }
    void TearDown() override
    {
        AuxExit();
        pc::com_port(0).connect(nullptr);
        vs.glove.glove_deglitch = 1;
        HandFigure::TearDown();
    }
    // Bytes sent so far, once the transmitter has finished and the line has
    // carried nothing new for a few milliseconds.
    bytes sent()
    {
        EXPECT_TRUE(serial_test::wait_until([] { return (pc::in8(0x3FD) & 0x40) != 0; }));
        bytes b = box->peer()->sent();
        for (int i = 0; i < 200; ++i) {
            pc::delay_ms(5);
            bytes again = box->peer()->sent();
            if (again == b) break;
            b = std::move(again);
        }
        return b;
    }
    static bytes since(const bytes& all, size_t from)
    {
        return bytes(all.begin() + static_cast<long>(std::min(from, all.size())), all.end());
    }
    // Main-loop glove steps; the number of them that asked for a frame.
    int passes(int n)
    {
        int frames = 0;
        for (int i = 0; i < n; ++i) {
            vs.frame.redraw = 0;
            glove_update();
            frames += vs.frame.redraw;
        }
        return frames;
    }
    std::unique_ptr<Box> box;
};

TEST_F(GloveOnBox, EqualSamplesPoseAndRedrawOnceWithOneRequestOutstanding)
{
    box->set({20, -10, 4, 2, 0x55, 0x00});
    // The answer on its way may still hold the start-up sample; then come
    // equal samples: one pose, one frame.
    EXPECT_EQ(passes(4), 1);
    EXPECT_EQ(pose_of(vs.glove.hand_root), (Pose{15 * 18, 15 * -8, -100 * 3, 80, 20, -30}));
    EXPECT_EQ(pose_of(vs.glove.hand_segs[3]).rx, 30);
    EXPECT_EQ(vs.glove.glove_last.x, 18);
    // Start-up: data mode and a request, then one request per sample read.
    const bytes b = sent();
    ASSERT_GE(b.size(), 6u);
    EXPECT_EQ(bytes(b.begin(), b.begin() + 6), (bytes{0x1B, 0x0A, 0x44, 0x30, 0x0A, 'A'}));
    const Traffic t = traffic(since(b, 6));
    EXPECT_EQ(t.bare_requests, 5) << "the first read and four passes";
    EXPECT_EQ(t.requests, t.bare_requests + t.datamodes) << "a request after each re-synchronisation";
    EXPECT_EQ(t.stray, 0);
}

TEST_F(GloveOnBox, SamplesAreFilteredAndKeepTheFieldsTheBoxDoesNotSend)
{
    struct Case {
        int deglitch;
        int x, y, z, rot;
    };
    // (10, -4, 3, 1) right after a reset: dehyst holds 2 (x, y) and 1 (z)
    // short; deglitch also holds the jump of x and the new roll.
    const Case cases[] = {{0, 8, -2, 2, 1}, {1, 0, -2, 2, 0}};
    box->set({10, -4, 3, 1, 0x20, 0x00});
    for (const Case& c : cases) {
        vs.glove.glove_deglitch = static_cast<int16_t>(c.deglitch);
        GLOVE_DATA g{};
        serbox_read(&g);  // the answer on its way
        g = GLOVE_DATA{};
        g.gstat1 = 6;
        g.nmissed = 7;
        serbox_read(&g);
        EXPECT_EQ(g.x, c.x) << "deglitch " << c.deglitch;
        EXPECT_EQ(g.y, c.y) << "deglitch " << c.deglitch;
        EXPECT_EQ(g.z, c.z) << "deglitch " << c.deglitch;
        EXPECT_EQ(g.rot, c.rot) << "deglitch " << c.deglitch;
        EXPECT_EQ(g.fingers, 0x20);
        EXPECT_EQ(g.keys, 0);
        EXPECT_EQ(g.gstat1, 6);
        EXPECT_EQ(g.nmissed, 7);
    }
}

TEST_F(GloveOnBox, ASampleMarkedInvalidIsIgnored)
{
    box->set({8, 8, 4, 1, 0x00, 0x00});
    EXPECT_EQ(passes(2), 1);
    ASSERT_EQ(pose_of(vs.glove.hand_root).x, 15 * 6);
    const GLOVE_DATA before = vs.glove.glove_sample;
    box->set({30, 30, 3, 0xFF, 0xFF, 0x00});
    EXPECT_EQ(passes(2), 0);  // the second reads roll 0xFF at the latest
    EXPECT_EQ(vs.glove.glove_sample.x, before.x);
    EXPECT_EQ(vs.glove.glove_sample.rot, before.rot);
    EXPECT_EQ(pose_of(vs.glove.hand_root).x, 15 * 6);
    const Traffic t = traffic(sent());
    EXPECT_TRUE(t.ends_with_request) << "the next sample is still asked for";
    EXPECT_EQ(t.bare_requests, 5) << "the first read and four passes";
}

TEST_F(GloveOnBox, AGarbledAnswerIsReadAgainAfterResynchronising)
{
    struct Case {
        const char* what;
        Box::Answer garble;
        pc::GloveSample then;
    };
    const Case cases[] = {
        {"a burst of noise in front", Box::Answer::noise_until_resync, {12, 12, 6, 3, 0x0F, 0x00}},
        {"a packet missing its last byte", Box::Answer::short_until_resync, {-12, 30, -6, 4, 0xC0, 0x00}},
    };
    for (const Case& c : cases) {
        const GLOVE_DATA old = vs.glove.glove_last;
        box->set(c.then, c.garble);
        // The answer on its way may be a good one; the pass that meets the
        // garbled one re-synchronises and still brings the new sample.
        bool resynced = false;
        for (int pass = 0; pass < 2 && !resynced; ++pass) {
            const size_t from = sent().size();
            vs.frame.redraw = 0;
            glove_update();
            const Traffic t = traffic(since(sent(), from));
            resynced = t.datamodes > 0;
            if (resynced) {
                EXPECT_EQ(vs.frame.redraw, 1) << c.what;
                EXPECT_TRUE(t.ends_with_request) << c.what;
            } else {
                EXPECT_EQ(vs.glove.glove_last.x, old.x) << c.what << ": a good answer on its way";
            }
        }
        EXPECT_TRUE(resynced) << c.what;
        EXPECT_EQ(vs.glove.glove_last.x, c.then.x + (c.then.x > 0 ? -2 : 2)) << c.what;
        EXPECT_EQ(vs.glove.glove_last.rot, c.then.rot) << c.what;
        const int ring = c.then.fingers & 3;
        EXPECT_EQ(pose_of(vs.glove.hand_segs[8]).rx, ring == 3 ? 75 : ring * 30) << c.what;
        EXPECT_EQ(pose_of(vs.glove.hand_segs[1]).ry, c.then.fingers >> 6 == 3 ? -65 : -30) << c.what;
    }
}

TEST_F(GloveOnBox, AGarbledLineLeavesTheHandAndItFollowsAgainAfterwards)
{
    box->set({8, 8, 4, 1, 0x00, 0x00});
    passes(2);
    const Pose posed = pose_of(vs.glove.hand_root);
    ASSERT_EQ(posed.x, 15 * 6);
    const GLOVE_DATA stored = vs.glove.glove_sample;

    box->set({-20, 20, 10, 5, 0xFF, 0x00}, Box::Answer::garbage);
    // The answer on its way may still be good (the same sample); from the
    // first pass that meets noise, every attempt fails.
    bool failed = false;
    for (int pass = 0; pass < 2 && !failed; ++pass) {
        const size_t from = sent().size();
        EXPECT_EQ(passes(1), 0);
        const Traffic t = traffic(since(sent(), from));
        failed = t.datamodes > 0;
        if (failed) {
            EXPECT_EQ(t.datamodes, 5) << "five re-synchronisations";
            EXPECT_EQ(t.requests, 5) << "each with its request, none after the last";
            EXPECT_EQ(t.stray, 0);
        }
    }
    EXPECT_TRUE(failed);
    EXPECT_EQ(pose_of(vs.glove.hand_root), posed);
    EXPECT_EQ(vs.glove.glove_sample.x, stored.x);
    EXPECT_EQ(vs.glove.glove_sample.rot, stored.rot);

    // Good packets again: the next pass re-synchronises and the hand follows.
    box->set({-20, 20, 10, 5, 0xFF, 0x00});
    EXPECT_EQ(passes(1), 1);
    EXPECT_EQ(pose_of(vs.glove.hand_root), (Pose{15 * -18, 15 * 18, -100 * 9, 80, 20, -120}));
    EXPECT_EQ(pose_of(vs.glove.hand_segs[10]).rx, 75);
}

TEST_F(GloveOnBox, WithoutAHandSamplesAreStillReadAndNothingElseHappens)
{
    SEGMENT* root = vs.glove.hand_root;
    SEGMENT* kept[HAND_SEGS];
    std::copy(std::begin(vs.glove.hand_segs), std::end(vs.glove.hand_segs), kept);
    vs.glove.hand_root = nullptr;
    std::fill(std::begin(vs.glove.hand_segs), std::end(vs.glove.hand_segs), nullptr);
    box->set({40, 0, 0, 2, 0xAA, 0x00});
    const int frames = passes(3);
    vs.glove.hand_root = root;
    std::copy(std::begin(kept), std::end(kept), vs.glove.hand_segs);
    EXPECT_EQ(frames, 0) << "no frame for a hand that is not there";
    EXPECT_EQ(vs.glove.glove_sample.x, 38);
    EXPECT_EQ(vs.glove.glove_last.x, 38) << "stored";
    EXPECT_EQ(vs.glove.glove_last.fingers, static_cast<int8_t>(0xAA));
    EXPECT_EQ(pose_of(vs.glove.hand_root).x, 0);
    EXPECT_EQ(traffic(sent()).bare_requests, 4) << "the first read and three passes";
}

}  // namespace
