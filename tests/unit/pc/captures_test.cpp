// Captures: names in the capture folder, the picture as the window shows
// it, the GIF encoder (decoded by FFmpeg's own reader where installed), the
// recorder's frame times and the window's notes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "pc/font8x8.h"
#include "pc/host/captures.h"
#include "pc/host/gif.h"
#include "pc/host/recorder.h"
#include "pc/host/scale.h"
#include "pc/host/window_notes.h"
#include "portable.h"

namespace {

namespace fs = std::filesystem;

// The process number in the name keeps test programs running side by side apart. A second call
// with the same name in one process empties the folder again, so each test uses its own name.
std::string fresh_dir(const std::string& name)
{
    const fs::path d = fs::temp_directory_path() / ("deskvr-captures-" + name + "-" + std::to_string(getpid()));
    fs::remove_all(d);
    fs::create_directories(d);
    return d.string();
}

// A page of one colour index. 7 is odd, so i * 7 & 63 runs through all 64 DAC levels before it
// repeats; entry 1 is 21, 28, 35. Entries 64 apart have the same colour, so pictures are to be
// compared by colour where indices are random.
pc::Picture page(int w, int h, uint8_t fill)
{
    pc::Picture p;
    p.width = w;
    p.height = h;
    p.graphics = true;
    p.pixels.assign(static_cast<size_t>(w) * h, fill);
    for (int i = 0; i < 768; ++i) p.palette[i] = static_cast<uint8_t>((i * 7) & 63);
    return p;
}

TEST(Captures, FolderAndNewNames)
{
    pc::Settings s;
    EXPECT_EQ(pc::capture_folder(s, "/home/u/Pictures"), "/home/u/Pictures/deskvr");
    // A folder set by the user is taken as it stands, with no deskvr below it.
    s.captures = "/tmp/elsewhere";
    EXPECT_EQ(pc::capture_folder(s, "/home/u/Pictures"), "/tmp/elsewhere");

    // Several levels are missing, so making just the last one would not be enough.
    const std::string dir = fresh_dir("names") + "/made/on/the/way";
    std::string error;
    const std::string first = pc::next_capture_name(dir, "demo", "png", &error);
    EXPECT_EQ(first, dir + "/demo-001.png") << error;
    EXPECT_TRUE(fs::is_directory(dir)) << "the folder is made";
    // A number is taken once its file exists. Without this line the next call would have no reason
    // to move on to 002. The count is separate for each name and each extension, as the gif and
    // hand lines show.
    std::ofstream(first) << "x";
    EXPECT_EQ(pc::next_capture_name(dir, "demo", "png", &error), dir + "/demo-002.png");
    EXPECT_EQ(pc::next_capture_name(dir, "demo", "gif", &error), dir + "/demo-001.gif");
    EXPECT_EQ(pc::next_capture_name(dir, "hand", "png", &error), dir + "/hand-001.png");

    // A file where the folder should be: no name, and the reason.
    const std::string blocked = fresh_dir("blocked") + "/file";
    // A plain file at this path means that no folder can be made there.
    std::ofstream(blocked) << "x";
    EXPECT_EQ(pc::next_capture_name(blocked, "demo", "png", &error), "");
    EXPECT_NE(error.find(blocked), std::string::npos) << error;
}

TEST(Captures, AFileIsWrittenWholeOrNotAtAll)
{
    const std::string dir = fresh_dir("whole");
    const std::string path = dir + "/demo-001.png";
    std::string error;
    EXPECT_FALSE(pc::write_whole(path, [](const std::string& to, std::string* why) {
        // Leaves a part of a file behind before it reports failure, so the empty folder below
        // proves that write_whole clears up after its writer.
        std::ofstream(to) << "half";
        *why = "disk full";
        return false;
    }, &error));
    // The writer's own reason has to reach the caller unchanged.
    EXPECT_EQ(error, "disk full");
    EXPECT_TRUE(fs::is_empty(dir)) << "nothing is left behind";
    // The same name works after the failure. The writer must use the path it is handed, to, and
    // can rely on its extension.
    EXPECT_TRUE(pc::write_whole(path, [](const std::string& to, std::string*) {
        EXPECT_EQ(fs::path(to).extension(), ".png") << "writers choose by the extension";
        std::ofstream(to) << "whole";
        return true;
    }, &error));
    std::ifstream in(path);
    std::string text;
    in >> text;
    EXPECT_EQ(text, "whole");
}

TEST(Captures, TheShownPictureFollowsTheFilter)
{
    // Two columns, black and white, shown 4:3 at 8x6.
    pc::Picture p = page(2, 1, 0);
    // Only entries 0 and 1 of the palette are used, so they are set to black and to full white, 63
    // in each component.
    p.pixels[1] = 1;
    p.palette[0] = p.palette[1] = p.palette[2] = 0;
    p.palette[3] = p.palette[4] = p.palette[5] = 63;
    pc::RgbPicture rgb, out;
    pc::to_rgb(p, &rgb);
    // 63 has to become 255; a plain shift by two bits would stop at 252 and leave white slightly
    // grey.
    EXPECT_EQ(rgb.rgb, (std::vector<uint8_t>{0, 0, 0, 255, 255, 255})) << "6-bit DAC values widened to 0..255";
    struct Case { pc::Settings::Filter filter; std::vector<int> row; };
    // The smooth row follows from the pixel centres: column x lies at (x + 0.5) / 4 - 0.5 in the
    // source. Column 2 is at 0.125, and 0.125 * 255 = 31.875 gives 31; column 3 is at 0.375 and
    // gives 95. Columns 0, 1, 6 and 7 fall outside the two centres and keep the edge colour.
    const Case cases[] = {
        {pc::Settings::Filter::nearest, {0, 0, 0, 0, 255, 255, 255, 255}},
        // Sharp: whole pixels (a factor of 4), nothing left to blend.
        {pc::Settings::Filter::sharp, {0, 0, 0, 0, 255, 255, 255, 255}},
        // Smooth: a ramp across the middle (the window's blend in 256ths, rounded down).
        {pc::Settings::Filter::smooth, {0, 0, 31, 95, 159, 223, 255, 255}},
    };
    for (const Case& c : cases) {
        pc::shown_picture(rgb, 8, 6, c.filter, &out);
        ASSERT_EQ(out.width, 8);
        ASSERT_EQ(out.height, 6);
        std::vector<int> row;
        // The source is grey and one row high, so one channel of one row tells the whole result.
        for (int x = 0; x < 8; ++x) row.push_back(out.at(x, 3)[0]);
        EXPECT_EQ(row, c.row) << static_cast<int>(c.filter);
    }
    // Sharp with room for 1.5 pixels a pixel: whole pixels, then a blend.
    pc::shown_picture(rgb, 3, 1, pc::Settings::Filter::sharp, &out);
    EXPECT_EQ(out.at(0, 0)[0], 0);
    // The edge between the two source pixels lies at 1.5, in the middle of this column. The test
    // asks only for some blend, not for an exact value.
    EXPECT_GT(out.at(1, 0)[0], 0);
    EXPECT_LT(out.at(1, 0)[0], 255);
    EXPECT_EQ(out.at(2, 0)[0], 255);
    int w = 0, h = 0;
    // The height comes from the 4:3 shape and not from the source's rows: 320 * 3 = 960 wide, then
    // 960 * 3 / 4 = 720.
    pc::shown_size(320, 4, 3, 3, &w, &h);
    EXPECT_EQ(w, 960);
    EXPECT_EQ(h, 720);
}

// A capture is the window's own picture: the same scaler, the same whole
// factor (the largest that fits), for each filter and a few sizes.
TEST(Captures, TheShownPictureIsWhatTheWindowsScalerMakes)
{
    // The seed is fixed, so a failure repeats. Noise makes neighbouring pixels differ, so that a
    // shift by one pixel or another rounding shows up.
    std::mt19937 random(3);
    pc::RgbPicture in, out;
    in.width = 320;
    in.height = 200;
    in.rgb.resize(320 * 200 * 3);
    for (uint8_t& v : in.rgb) v = static_cast<uint8_t>(random());
    std::vector<uint32_t> words(320 * 200);
    // The scaler works on words of 0x00RRGGBB, the capture on three separate bytes; both inputs
    // must hold the same colours for the comparison to mean anything.
    for (size_t i = 0; i < words.size(); ++i)
        words[i] = (uint32_t{in.rgb[i * 3]} << 16) | (uint32_t{in.rgb[i * 3 + 1]} << 8) | in.rgb[i * 3 + 2];
    // The settings and the scaler have separate filter types, so each case names the filter in
    // both.
    struct Case { int w, h; pc::Settings::Filter filter; pc::Scaler::Filter window; };
    const Case cases[] = {
        {640, 480, pc::Settings::Filter::sharp, pc::Scaler::Filter::sharp},
        {746, 560, pc::Settings::Filter::sharp, pc::Scaler::Filter::sharp},
        {960, 720, pc::Settings::Filter::nearest, pc::Scaler::Filter::nearest},
        {700, 525, pc::Settings::Filter::nearest, pc::Scaler::Filter::nearest},
        {800, 600, pc::Settings::Filter::smooth, pc::Scaler::Filter::smooth},
        {333, 250, pc::Settings::Filter::smooth, pc::Scaler::Filter::smooth},
    };
    for (const Case& c : cases) {
        pc::Scaler window;
        // The whole factor is the smaller of the two that fit: 800x600 allows 2 across and 3 down,
        // which gives 2. The lower limit of 1 is for windows smaller than the source.
        window.set(320, 200, c.w, c.h, std::max(1, std::min(c.w / 320, c.h / 200)), c.window);
        std::vector<uint32_t> shown(static_cast<size_t>(c.w) * c.h);
        window.scale(words.data(), 320, shown.data(), c.w);
        pc::shown_picture(in, c.w, c.h, c.filter, &out);
        // The loop below indexes both pictures by the same i, so their sizes have to agree first.
        ASSERT_EQ(out.rgb.size(), shown.size() * 3);
        size_t differ = 0;
        // Counts the pixels that differ, to give one message for a case instead of one for each
        // pixel. The red comparison does not mask the word, so anything in its top byte counts as
        // a difference too.
        for (size_t i = 0; i < shown.size(); ++i)
            differ += out.rgb[i * 3] != (shown[i] >> 16) || out.rgb[i * 3 + 1] != ((shown[i] >> 8) & 255) ||
                      out.rgb[i * 3 + 2] != (shown[i] & 255);
        EXPECT_EQ(differ, 0u) << c.w << "x" << c.h << " filter " << static_cast<int>(c.filter);
    }
}

// The byte moves the ratio in steps of 1/64, so a tolerance of 1/128 accepts just the nearest
// byte. For 320x200 the ratio is 0.8333: 0.8333 * 64 - 15 = 38.3, so 38.
TEST(Gif, TheAspectByteMakesTheScreen4By3)
{
    // (byte + 15) / 64 is the pixel's width over its height.
    EXPECT_NEAR((pc::GifEncoder::aspect_byte(320, 200) + 15) / 64.0, 200.0 * 4 / (320.0 * 3), 1.0 / 128);
    EXPECT_NEAR((pc::GifEncoder::aspect_byte(640, 350) + 15) / 64.0, 350.0 * 4 / (640.0 * 3), 1.0 / 128);
}

// The frames of a GIF as FFmpeg decodes them, in RGB; empty when FFmpeg is
// not installed.
std::vector<std::vector<uint8_t>> decoded(const std::string& path, int w, int h)
{
    std::vector<std::vector<uint8_t>> frames;
    // The path stands between single quotes in a shell command and must not contain one.
    // Passthrough keeps FFmpeg from repeating or dropping frames to reach an even rate, which
    // would spoil the frame count. Its messages are thrown away, so a file it cannot read shows up
    // as too few frames.
    const std::string cmd = "ffmpeg -v error -f gif -i '" + path + "' -f rawvideo -pix_fmt rgb24 -fps_mode passthrough - 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return frames;
    // rgb24 is three bytes a pixel without padding. The read loop ends at the first short read, so
    // a cut-off last frame is not returned.
    const size_t size = static_cast<size_t>(w) * h * 3;
    std::vector<uint8_t> frame(size);
    while (std::fread(frame.data(), 1, size, p) == size) frames.push_back(frame);
    pclose(p);
    return frames;
}

TEST(Gif, FramesDecodeToTheExactDacColours)
{
    SKIP_UNLESS_OWN_PROCESSES();  // ffmpeg decodes the file
    // A missing FFmpeg skips the test, as the empty list from decoded() would otherwise look like
    // an encoder failure.
    if (std::system("ffmpeg -version >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs ffmpeg";
    std::mt19937 random(7);
    // Noise (the code table fills and starts again many times), then a small
    // change (only its rectangle is stored), then new colours (drawn whole).
    std::vector<pc::Picture> pages;
    pages.push_back(page(320, 200, 0));
    for (uint8_t& v : pages[0].pixels) v = static_cast<uint8_t>(random());
    pages.push_back(pages[0]);
    for (int y = 50; y < 60; ++y)
        for (int x = 100; x < 130; ++x) pages[1].pixels[static_cast<size_t>(y) * 320 + x] = 3;
    pages.push_back(pages[1]);
    // The pixels stay as they were and only the palette changes, so an encoder that looked at
    // indices alone would find nothing to store. 63 - v never equals v, so every component is
    // different.
    for (int i = 0; i < 768; ++i) pages[2].palette[i] = static_cast<uint8_t>(63 - pages[1].palette[i]);
    // This page also brings back the palette of the first two.
    pages.push_back(page(320, 200, 9));  // one colour: the longest codes

    pc::GifEncoder gif;
    gif.begin(320, 200);
    for (const pc::Picture& p : pages) gif.frame(p, 5);
    gif.finish();
    const std::string path = fresh_dir("gif") + "/a.gif";
    // Opened as binary so that no byte is translated; the temporary stream is closed before FFmpeg
    // opens the file.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(gif.bytes().data()), static_cast<std::streamsize>(gif.bytes().size()));

    const auto frames = decoded(path, 320, 200);
    ASSERT_EQ(frames.size(), pages.size());
    for (size_t i = 0; i < pages.size(); ++i) {
        pc::RgbPicture want;
        pc::to_rgb(pages[i], &want);
        // Compared in RGB, because different indices of these palettes can stand for the same
        // colour. EXPECT_TRUE keeps 192000 bytes out of the failure message.
        EXPECT_TRUE(frames[i] == want.rgb) << "frame " << i;
    }
}

// A true-colour picture of `w` x `h` whose pixel i has colour `colour(i)`.
pc::RgbPicture rgb_picture(int w, int h, const std::function<uint32_t(int)>& colour)
{
    pc::RgbPicture p;
    p.width = w;
    p.height = h;
    p.rgb.resize(static_cast<size_t>(w) * h * 3);
    // i counts row by row from the top left, and the colour is 0xRRGGBB; bits above the low 24 are
    // dropped by the casts.
    for (int i = 0; i < w * h; ++i) {
        const uint32_t c = colour(i);
        p.rgb[i * 3] = static_cast<uint8_t>(c >> 16);
        p.rgb[i * 3 + 1] = static_cast<uint8_t>(c >> 8);
        p.rgb[i * 3 + 2] = static_cast<uint8_t>(c);
    }
    return p;
}

TEST(Gif, AStereoPictureKeepsItsOwnColoursUpTo256AndElseTheNearestOfTheFixedPalette)
{
    // The factor is odd, so multiplying by it modulo 2^24 is one-to-one: different i give
    // different colours, and the number of colours in each case is exactly the number asked for.
    const auto spread = [](int i) { return static_cast<uint32_t>(i) * 0x010307u * 37u & 0xFFFFFFu; };
    struct Case {
        const char* what;
        int colours;  // distinct colours in a 32x16 picture
        bool exact;
    };
    // The picture has 512 pixels, so all 257 colours occur in it. 256 and 257 are the two sides of
    // the limit.
    const Case cases[] = {{"one colour", 1, true}, {"256 colours", 256, true}, {"257 colours", 257, false}};
    for (const Case& c : cases) {
        const pc::RgbPicture in = rgb_picture(32, 16, [&](int i) { return spread(i % c.colours); });
        // A new frame for each case, so that no colours from the case before are carried into this
        // one.
        pc::GifFrame f;
        EXPECT_EQ(pc::gif_frame_of(in, &f), c.exact) << c.what;
        ASSERT_EQ(f.pixels.size(), 32u * 16u);
        for (size_t i = 0; i < f.pixels.size(); ++i) {
            const uint8_t* want = &in.rgb[i * 3];
            const uint8_t* got = f.colour_at(i);
            if (c.exact) {
                ASSERT_EQ(std::memcmp(got, want, 3), 0) << c.what << " pixel " << i;
                continue;
            }
            // Half a step of 6 levels (red, blue) or 7 (green) at most.
            EXPECT_LE(std::abs(got[0] - want[0]), 26) << c.what << " pixel " << i;
            // Seven levels of green are 42.5 apart, so the nearest is at most 21.25 away, rounded
            // up to 22. Six levels are 51 apart, which gives 25.5 and so 26 for red and blue.
            EXPECT_LE(std::abs(got[1] - want[1]), 22) << c.what << " pixel " << i;
            EXPECT_LE(std::abs(got[2] - want[2]), 26) << c.what << " pixel " << i;
        }
        // The fixed palette must be used when the colours do not fit, and must not be used when
        // they do.
        EXPECT_EQ(f.colours == pc::gif_fixed_palette(), !c.exact) << c.what;
    }
}

TEST(Gif, AStereoFrameKeepsTheIndicesOfTheOneBeforeWherePixelsStay)
{
    // Blue is i % 200 and fits in a byte, so the 200 colours are distinct although red and green
    // wrap round. Pixels 200 to 255 repeat the first 56 colours.
    const pc::RgbPicture first = rgb_picture(16, 16, [](int i) { return static_cast<uint32_t>(i % 200) * 0x050301u; });
    // A few pixels in colours not seen before: the rest keep their indices.
    pc::RgbPicture second = first;
    // Flipping the top bit of red gives four new colours, 204 in all, which still fit. The old
    // colours of pixels 40 to 43 remain in use at 240 to 243, so their indices may not be handed
    // to the new ones.
    for (int i = 40; i < 44; ++i) second.rgb[i * 3] ^= 0x80;
    pc::GifFrame f;
    ASSERT_TRUE(pc::gif_frame_of(first, &f));
    // A copy is needed because the second call gets the same frame: it reads the earlier indices
    // from it and then overwrites them.
    const std::vector<uint8_t> before = f.pixels;
    ASSERT_TRUE(pc::gif_frame_of(second, &f));
    for (size_t i = 0; i < f.pixels.size(); ++i) {
        if (i >= 40 && i < 44) {
            // A new colour may get any index, so these pixels are checked by colour alone.
            EXPECT_EQ(std::memcmp(f.colour_at(i), &second.rgb[i * 3], 3), 0);
        } else {
            EXPECT_EQ(f.pixels[i], before[i]) << "pixel " << i;
        }
    }
}

// A sink that keeps what it is given.
struct Kept : pc::RecordingSink {
    struct Frame { uint8_t fill; uint64_t begin, end; };
    // The recorder owns the sink, so the results go to variables of the test, which have to
    // outlive the recorder.
    std::vector<Frame>* frames;
    bool* finished;
    Kept(std::vector<Frame>* f, bool* done) : frames(f), finished(done) {}
    bool add(const pc::Picture& p, const pc::RgbPicture*, uint64_t b, uint64_t e, std::string*) override
    {
        // The first pixel is enough to tell the pages apart, since page() fills each with one
        // value.
        frames->push_back({p.pixels[0], b, e});
        return true;
    }
    bool finish(std::string*) override { return *finished = true; }
    // 20 ms is the shortest frame this sink takes; the test below puts one picture inside that
    // limit.
    uint64_t min_frame_ns() const override { return 20'000'000; }
};

TEST(Recorder, FramesKeepTheProgramsTimesFromTheFirstPicture)
{
    std::vector<Kept::Frame> frames;
    bool finished = false;
    const uint64_t ms = 1'000'000;
    // The recorder starts at 1000 ms, but times count from the first picture at 1500 ms, so the
    // half second of waiting is not recorded.
    pc::Recorder r(std::make_unique<Kept>(&frames, &finished), "x.gif", 1000 * ms);
    r.frame(page(4, 4, 1), nullptr, 1500 * ms);  // the first picture: time 0
    r.frame(page(4, 4, 1), nullptr, 1530 * ms);  // the same again: nothing
    r.frame(page(4, 4, 2), nullptr, 1600 * ms);
    // 1610 is only 10 ms after 1600, below the sink's 20 ms. Picture 3 keeps the begin of the one
    // it replaces, 1600 - 1500 = 100 ms.
    r.frame(page(4, 4, 3), nullptr, 1610 * ms);  // too soon: takes the place of 2
    r.frame(page(4, 4, 4), nullptr, 1700 * ms);
    std::string error;
    // A frame's end is known only when the next one comes, so the last is handed over here, ending
    // at 1750 - 1500 = 250 ms.
    ASSERT_TRUE(r.stop(1750 * ms, &error)) << error;
    EXPECT_TRUE(finished);
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0].fill, 1);
    EXPECT_EQ(frames[0].begin, 0u);
    EXPECT_EQ(frames[0].end, 100 * ms);
    EXPECT_EQ(frames[1].fill, 3);
    EXPECT_EQ(frames[1].begin, 100 * ms);
    EXPECT_EQ(frames[1].end, 200 * ms);
    EXPECT_EQ(frames[2].fill, 4);
    EXPECT_EQ(frames[2].end, 250 * ms) << "the last until the stop";
    // Counts the frames kept, not the five calls.
    EXPECT_EQ(r.frames(), 3);
}

TEST(Recorder, AGifKeepsItsTimesInHundredthsWithoutDrift)
{
    const std::string path = fresh_dir("drift") + "/a.gif";
    std::string error;
    auto sink = pc::open_gif_recording(path, &error);
    ASSERT_TRUE(sink) << error;
    pc::Recorder r(std::move(sink), path, 0);
    // Frames every 1/35 s for 2 s: the delays add up to 200 hundredths.
    const uint64_t step = 1'000'000'000 / 35;
    // Neighbouring pages differ in colour, so none of the 70 is dropped as a repeat.
    for (int i = 0; i < 70; ++i) r.frame(page(8, 8, static_cast<uint8_t>(i)), nullptr, i * step);
    EXPECT_FALSE(fs::exists(path)) << "not under its name before it is whole";
    ASSERT_TRUE(r.stop(70 * step, &error)) << error;
    std::ifstream in(path, std::ios::binary);
    // The extra brackets around the first argument keep the line from being read as a function
    // declaration.
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int total = 0, count = 0;
    // Looks for the start of each graphic control block, whose delay is in bytes 4 and 5, low byte
    // first. The search passes over picture data as well, so the count of 70 also guards against a
    // chance match. The limit i + 5 keeps the delay bytes inside the file.
    for (size_t i = 0; i + 5 < bytes.size(); ++i)
        if (bytes[i] == 0x21 && bytes[i + 1] == 0xF9 && bytes[i + 2] == 4) {
            const int delay = bytes[i + 4] | (bytes[i + 5] << 8);
            EXPECT_GE(delay, pc::gif_min_delay_cs);
            total += delay;
            ++count;
        }
    EXPECT_EQ(count, 70);
    EXPECT_EQ(total, 200);
}

TEST(WindowNotes, StatesStayAndPassingNotesGo)
{
    // The time is passed in with each call, so the test can move it on without waiting.
    pc::WindowNotes n;
    EXPECT_EQ(n.text(0), "");
    n.say("Saved demo-001.png", 1000);
    EXPECT_EQ(n.text(1000), "Saved demo-001.png");
    n.set_paused(true);
    n.set_recording("Recording demo-001.gif - F11 ends it");
    // The order is fixed whatever was set first: paused, then recording, then the passing note,
    // though the note was said before both.
    EXPECT_EQ(n.text(2000), "Paused - Pause goes on\nRecording demo-001.gif - F11 ends it\nSaved demo-001.png");
    // The note is gone exactly at shown_ns after it was said; that moment no longer belongs to it.
    EXPECT_EQ(n.text(1000 + pc::WindowNotes::shown_ns), "Paused - Pause goes on\nRecording demo-001.gif - F11 ends it");
    n.set_paused(false);
    // An empty text ends the recording line.
    n.set_recording("");
    EXPECT_EQ(n.text(1000 + pc::WindowNotes::shown_ns), "");
}

TEST(WindowNotes, LinesAreDrawnInTheBiosFont)
{
    std::vector<uint32_t> px;
    int w = 0, h = 0;
    // The factor is 2, so an 8x8 character takes 16 pixels each way. The width follows the longer
    // line, AB.
    pc::draw_note_pixels("AB\nC", 2, &px, &w, &h);
    // Two characters of 16 pixels with 8 around; two lines 4 apart.
    EXPECT_EQ(w, 2 * 16 + 16);
    EXPECT_EQ(h, 2 * 16 + 4 + 16);
    ASSERT_EQ(px.size(), static_cast<size_t>(w) * h);
    // Each font pixel is a 2x2 block: white where the font has it, the
    // box's dark elsewhere.
    for (int line = 0; line < 2; ++line)
        for (int c = 0; c < (line ? 1 : 2); ++c) {
            const uint8_t* glyph = &pc::font8x8[static_cast<uint8_t>("ABC"[line * 2 + c]) * 8];
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x) {
                    // The top bit is the leftmost pixel; halving x and y maps each 2x2 block to
                    // its one font pixel.
                    const bool on = glyph[y / 2] & (0x80 >> (x / 2));
                    // Lines start 20 rows apart, 16 for the character and 4 between, so C begins
                    // at row 8 + 20 = 28.
                    const uint32_t v = px[static_cast<size_t>(8 + line * 20 + y) * w + 8 + c * 16 + x];
                    ASSERT_EQ(v, on ? 0xFFFFFFFFu : 0xB0000000u) << line << " " << c << " " << x << "," << y;
                }
        }
    // The buffer still holds the picture from above, so this also shows that an empty text clears
    // it.
    pc::draw_note_pixels("", 2, &px, &w, &h);
    EXPECT_EQ(w, 0);
    EXPECT_TRUE(px.empty());
}

}  // namespace
