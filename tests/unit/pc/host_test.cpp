// Host pieces on their own: settings, the terminal decoder, scripts and the
// PCX snapshot layout.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "pc/host/script.h"
#include "pc/host/settings.h"
#include "pc/host/snapshot.h"
#include "pc/linux/png.h"
#include "pc/linux/terminal.h"
#include "pc/keyboard.h"

namespace {

// Tests the host pieces one at a time, with simple replacements for what surrounds them. Settings
// are read through a lookup function, so this map takes the place of the real environment. The
// terminal decoder and the scripts both produce BIOS key words, with the scan code in the high
// byte and the character in the low one. The script runner acts on events that FakeMachine or a
// test raises, and its clock moves only when a test moves it. PCX output is checked byte by byte,
// PNG by reading the file back.
std::map<std::string, std::string> fake_env;
// Answers as getenv does, with a null pointer for a name that is not set. The text belongs to the
// map, so the pointer holds only until fake_env is next changed.
const char* lookup(const char* name)
{
    auto it = fake_env.find(name);
    return it == fake_env.end() ? nullptr : it->second.c_str();
}

TEST(Settings, DefaultsAndGoodValues)
{
    fake_env = {};
    pc::Settings s = pc::Settings::parse(lookup);
    EXPECT_EQ(s.video, pc::Settings::Video::automatic);
    EXPECT_EQ(s.scale, 0) << "chosen for the desktop";
    EXPECT_EQ(s.filter, pc::Settings::Filter::sharp);
    EXPECT_EQ(s.com[0], "serbox");
    EXPECT_EQ(s.com[1], "none");
    EXPECT_EQ(s.lpt1, "glove");
    EXPECT_EQ(s.glove, "wave");
    EXPECT_EQ(s.stereo, pc::Settings::Stereo::anaglyph);
    fake_env = {{"DESKVR_VIDEO", "headless"}, {"DESKVR_SCALE", "5"}, {"DESKVR_COM1", "/dev/ttyUSB0"},
                {"DESKVR_COM2", "pty"}, {"DESKVR_LPT1", "none"}, {"DESKVR_GLOVE", "file:moves.txt"},
                {"DESKVR_TIMEOUT", "2.5"}, {"DESKVR_SCRIPT", "s.txt"}, {"DESKVR_STEREO", "sbs"},
                {"DESKVR_FILTER", "nearest"}};
    s = pc::Settings::parse(lookup);
    EXPECT_EQ(s.video, pc::Settings::Video::headless);
    EXPECT_EQ(s.scale, 5);
    EXPECT_EQ(s.filter, pc::Settings::Filter::nearest);
    EXPECT_EQ(s.com[0], "/dev/ttyUSB0");
    EXPECT_EQ(s.com[1], "pty");
    EXPECT_EQ(s.lpt1, "none");
    EXPECT_EQ(s.glove, "file:moves.txt");
    EXPECT_DOUBLE_EQ(s.timeout_s, 2.5);
    EXPECT_EQ(s.script, "s.txt");
    EXPECT_EQ(s.stereo, pc::Settings::Stereo::sbs);
    // The assignment replaces the whole map, so nothing from the settings above carries over.
    fake_env = {{"DESKVR_STEREO", "alternate"}, {"DESKVR_FILTER", "smooth"}};
    EXPECT_EQ(pc::Settings::parse(lookup).stereo, pc::Settings::Stereo::alternate);
    EXPECT_EQ(pc::Settings::parse(lookup).filter, pc::Settings::Filter::smooth);
    for (const char* glove : {"gamepad", "mouse", "still"}) {
        fake_env = {{"DESKVR_GLOVE", glove}};
        EXPECT_EQ(pc::Settings::parse(lookup).glove, glove);
    }
}

TEST(Settings, UnusableValuesAreReportedAndLeaveSafeValues)
{
    fake_env = {{"DESKVR_VIDEO", "3d"}, {"DESKVR_SCALE", "0"}, {"DESKVR_COM1", "telnet"},
                {"DESKVR_LPT1", "printer"}, {"DESKVR_GLOVE", "file:"}, {"DESKVR_TIMEOUT", "-1"},
                {"DESKVR_STEREO", "Anaglyph"}, {"DESKVR_FILTER", "blur"}};
    // The reports go to stderr, so the capture has to begin before parse is called.
    testing::internal::CaptureStderr();
    const pc::Settings s = pc::Settings::parse(lookup);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(s.video, pc::Settings::Video::automatic);
    EXPECT_EQ(s.scale, 0);
    EXPECT_EQ(s.filter, pc::Settings::Filter::sharp);
    // An unusable port value switches the port off and does not bring back the default, which
    // would be serbox here and glove for LPT1. Video, scale, filter, glove and stereo do return to
    // their defaults.
    EXPECT_EQ(s.com[0], "none");
    EXPECT_EQ(s.lpt1, "none");
    EXPECT_EQ(s.glove, "wave");
    EXPECT_EQ(s.timeout_s, 0);
    // Names are matched with their case, so 'Anaglyph' is reported although the fallback is the
    // same mode.
    EXPECT_EQ(s.stereo, pc::Settings::Stereo::anaglyph);
    for (const char* v : {"DESKVR_VIDEO='3d'", "DESKVR_SCALE='0'", "DESKVR_COM1='telnet'", "DESKVR_LPT1='printer'",
                          "DESKVR_GLOVE='file:'", "DESKVR_TIMEOUT='-1'", "DESKVR_STEREO='Anaglyph'",
                          "DESKVR_FILTER='blur'"})
        EXPECT_NE(err.find(v), std::string::npos) << v;
    // Eight bad values must give eight lines; the count catches a value that is reported twice.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 8) << "one line each:\n" << err;
}

TEST(Settings, CapturesTheirFolderAndKinds)
{
    fake_env = {};
    pc::Settings s = pc::Settings::parse(lookup);
    EXPECT_EQ(s.captures, "") << "the platform's pictures folder";
    EXPECT_EQ(s.record, pc::Settings::Record::gif);
    EXPECT_EQ(s.screenshot, pc::Settings::Screenshot::shown);
    fake_env = {{"DESKVR_CAPTURES", "/tmp/shots"}, {"DESKVR_RECORD", "webm"}, {"DESKVR_SCREENSHOT", "page"}};
    s = pc::Settings::parse(lookup);
    EXPECT_EQ(s.captures, "/tmp/shots");
    EXPECT_EQ(s.record, pc::Settings::Record::webm);
    EXPECT_EQ(s.screenshot, pc::Settings::Screenshot::page);
    fake_env = {{"DESKVR_RECORD", "avi"}, {"DESKVR_SCREENSHOT", "raw"}};
    testing::internal::CaptureStderr();
    s = pc::Settings::parse(lookup);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(s.record, pc::Settings::Record::gif);
    EXPECT_EQ(s.screenshot, pc::Settings::Screenshot::shown);
    EXPECT_NE(err.find("DESKVR_RECORD='avi'"), std::string::npos) << err;
    EXPECT_NE(err.find("DESKVR_SCREENSHOT='raw'"), std::string::npos) << err;
}

// Feeds all bytes to a new decoder at one second and, if asked, flushes it at two, which releases
// an Esc that was held back in case a sequence followed. Times are in nanoseconds.
std::vector<uint16_t> decode(const std::string& bytes, bool flush = true)
{
    pc::TerminalDecoder d;
    std::vector<uint16_t> keys;
    d.feed(bytes.data(), bytes.size(), 1'000'000'000, [&](pc::TerminalDecoder::Key k) { keys.push_back(k.code); });
    if (flush) d.flush(2'000'000'000, [&](pc::TerminalDecoder::Key k) { keys.push_back(k.code); });
    return keys;
}

TEST(TerminalDecoder, BytesAndEscapeSequencesBecomeBiosKeys)
{
    struct Case { const char* bytes; std::vector<uint16_t> keys; };
    // A key without a character has 0 in the low byte, so the up arrow is 0x4800. Esc followed by
    // q is Alt+q, the scan code alone. The number after the semicolon is the modifier: 5 is Ctrl
    // and turns Left into 0x7300, while 2 is Shift and leaves it 0x4B00. The unknown sequence
    // ending in 99~ is swallowed whole and x still comes through. The two UTF-8 bytes of a-umlaut
    // become its code page 437 character 0x84, and the euro sign, which that page lacks, gives no
    // key.
    const std::vector<Case> cases = {
        {"q", {0x1071}},                 {"\r", {0x1C0D}},               {"\x7f", {0x0E08}},
        {"\x1b[A", {0x4800}},            {"\x1b[D", {0x4B00}},           {"\x1bOP", {0x3B00}},
        {"\x1b[5~", {0x4900}},           {"\x1b[6~", {0x5100}},          {"\x1b[21~", {0x4400}},
        {"\x1b[1;5D", {0x7300}},         {"\x1b[1;2D", {0x4B00}},        {"\x1b[5;5~", {0x8400}},
        {"\x1b", {0x011B}},              {"\x1bq", {0x1000}},            {"\x01", {0x1E01}},
        {"ab\x1b[Bc", {0x1E61, 0x3062, 0x5000, 0x2E63}},
        {"\x1b[99~x", {0x2D78}},         {"\xc3\xa4", {0x0084}},         {"\xe2\x82\xac", {}},
    };
    // The comparison adds 1 for a leading Esc, so the message skips it and does not send it to the
    // terminal.
    for (const Case& c : cases) EXPECT_EQ(decode(c.bytes), c.keys) << "bytes of '" << c.bytes + (c.bytes[0] == 27) << "'";
    EXPECT_TRUE(decode("\x1b", false).empty()) << "a lone Esc waits for the escape delay";
}

TEST(Script, ParsesLinesAndReportsBadOnesWithTheirNumbers)
{
    std::vector<std::string> errors;
    const auto lines = pc::parse_script(
        "# comment\n\nkey q\nkey Shift+Left\ntype ab c\nmouse 160 100 1\nglove 10 -4 3 1 0 255\nwait 300\n"
        "snap out.png\nkey\nkey Hyper+x\nmouse 1 2\nwait soon\nsnap out.bmp\ndance\n",
        "s.txt", [&](const std::string& e) { errors.push_back(e); });
    // The good lines are 3 to 9 of the text. The comment, the empty line and the six bad lines
    // leave no entry.
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0].codes, std::vector<uint16_t>{0x1071});
    // Shift does not change the code of the arrow key; it is kept apart in flags.
    EXPECT_EQ(lines[1].codes, std::vector<uint16_t>{0x4B00});
    EXPECT_EQ(lines[1].flags, pc::shift_left);
    // type makes one key for each character, so "ab c" gives four, with the space third.
    EXPECT_EQ(lines[2].codes.size(), 4u);
    EXPECT_EQ(lines[2].codes[2], 0x3920);
    EXPECT_EQ(lines[4].args[1], -4);
    EXPECT_EQ(lines[6].text, "out.png");
    ASSERT_EQ(errors.size(), 6u);
    const char* numbers[] = {"s.txt:10:", "s.txt:11:", "s.txt:12:", "s.txt:13:", "s.txt:14:", "s.txt:15:"};
    // rfind from position 0 can match only at the start, so this tests the prefix. Comments and
    // empty lines are counted too, which makes the first bad line number 10.
    for (size_t i = 0; i < errors.size(); ++i) EXPECT_EQ(errors[i].rfind(numbers[i], 0), 0u) << errors[i];
}

// A fake program: keys go into a buffer it reads when it likes.
struct FakeMachine {
    pc::Keyboard keys;
    std::vector<std::string> log;
    uint64_t now = 0;
    // Members are built in the order they are declared, so keys, log and now exist before the
    // runner that works on them.
    pc::ScriptRunner runner;

    explicit FakeMachine(const std::string& text)
        : runner(pc::parse_script(text, "t", [](const std::string&) {}), actions())
    {
    }
    // The callbacks hold this, so the object must stay where it was built; a copy's runner would
    // still act on the first one. Keys go into a real keyboard buffer, while mouse, glove and snap
    // calls only leave a line in the log.
    pc::ScriptActions actions()
    {
        pc::ScriptActions a;
        a.keyboard_empty = [this] { return keys.empty(); };
        a.push_key = [this](uint16_t c, uint8_t) { keys.push(c); };
        a.set_mouse = [this](int x, int y, int b) { log.push_back("mouse " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(b)); };
        a.set_glove = [this](const pc::GloveSample& g) { log.push_back("glove " + std::to_string(g.x)); };
        a.snap = [this](const std::string& p) { log.push_back("snap " + p); };
        a.now_ns = [this] { return now; };
        return a;
    }
    // The program waits for a key and, if one is there, takes it.
    int take_key()
    {
        // The wait is announced before the pop so that the runner can still put its next key in,
        // and the taking after it so that the runner knows the key is consumed. -1 means that no
        // key came.
        runner.on(pc::ScriptRunner::Event::key_wait);
        uint16_t c = 0;
        if (!keys.pop(&c)) return -1;
        runner.on(pc::ScriptRunner::Event::key_taken);
        return c & 0xFF;
    }
};

TEST(Script, EachLineWaitsUntilTheOneBeforeIsConsumed)
{
    FakeMachine m("key a\nsnap one.png\ntype bc\nwait 100\nkey d\nmouse 5 6 1\nmouse 7 8 0\nglove 3 0 0 0 0 0\nsnap two.png\n");
    // Nothing happens until the program asks for a key.
    m.runner.on(pc::ScriptRunner::Event::time);
    EXPECT_TRUE(m.keys.empty());
    EXPECT_EQ(m.take_key(), 'a');
    EXPECT_TRUE(m.log.empty()) << "the snap waits for the program's next key query";
    EXPECT_EQ(m.take_key(), 'b');
    // One key query did both: it ran the snap and then supplied b from the next line.
    EXPECT_EQ(m.log, std::vector<std::string>{"snap one.png"});
    EXPECT_EQ(m.take_key(), 'c');
    EXPECT_EQ(m.take_key(), -1) << "waiting 100 ms";
    // 99 ms is just short of the wait, and the 2 ms added below bring it to 101.
    m.now += 99'000'000;
    EXPECT_EQ(m.take_key(), -1);
    m.now += 2'000'000;
    EXPECT_EQ(m.take_key(), 'd');
    // The first mouse state is set at once and consumed by the next mouse read.
    m.runner.on(pc::ScriptRunner::Event::time);
    ASSERT_EQ(m.log.size(), 2u);
    EXPECT_EQ(m.log[1], "mouse 5 6 1");
    // The read consumes the first state, and the next mouse line is carried out within the same
    // event.
    m.runner.on(pc::ScriptRunner::Event::mouse_read);
    ASSERT_EQ(m.log.size(), 3u);
    EXPECT_EQ(m.log[2], "mouse 7 8 0");
    m.runner.on(pc::ScriptRunner::Event::mouse_read);
    ASSERT_EQ(m.log.size(), 4u);
    EXPECT_EQ(m.log[3], "glove 3") << "a glove line is consumed at once";
    EXPECT_FALSE(m.runner.done());
    // No key is left to take; the call is made for its key query, which the last snap is waiting
    // for.
    m.take_key();
    EXPECT_EQ(m.log.back(), "snap two.png");
    EXPECT_TRUE(m.runner.done());
}

// The runner adds a key only when the buffer is empty, so typed and scripted keys never mix out of
// order.
TEST(Script, KeysWaitForAnEmptyBuffer)
{
    FakeMachine m("key a\nkey b\n");
    m.keys.push(0x2C7A);  // a key typed on the host is still in the buffer
    EXPECT_EQ(m.take_key(), 'z');
    EXPECT_EQ(m.take_key(), 'a');
    EXPECT_EQ(m.take_key(), 'b');
    EXPECT_TRUE(m.runner.done());
}

TEST(Snapshot, PcxLayoutOfAPageFilledWithOneColour)
{
    pc::Picture pic;
    pic.width = 320;
    pic.height = 200;
    pic.graphics = true;
    // A count byte holds at most 63 pixels, and 64000 = 1015 * 63 + 55. Runs go on from row to
    // row; broken at every 320 pixels they would take six pairs a row, 1200 in all.
    pic.pixels.assign(64000, 5);
    pic.palette[5 * 3] = 63;
    const std::vector<uint8_t> pcx = pc::encode_pcx(pic);
    // Header, 1015 pairs (0xFF, 5), one pair (0xC0 + 55, 5), 12 and the palette.
    ASSERT_EQ(pcx.size(), 128u + 1016u * 2 + 1 + 768);
    EXPECT_EQ(pcx[0], 10);
    EXPECT_EQ(pcx[1], 5);
    EXPECT_EQ(pcx[2], 1);
    EXPECT_EQ(pcx[3], 8);
    EXPECT_EQ(pcx[64], 0x13);
    // The low byte comes first: 320 is stored as 0x40, 0x01.
    EXPECT_EQ(pcx[66] | pcx[67] << 8, 320);
    for (int i = 0; i < 1015; ++i) {
        ASSERT_EQ(pcx[128 + 2 * i], 0xFF);
        ASSERT_EQ(pcx[129 + 2 * i], 5);
    }
    EXPECT_EQ(pcx[128 + 2030], 0xC0 + 55);
    EXPECT_EQ(pcx[128 + 2032], 12);
    // The palette begins after the marker 12, and entry 5 starts 15 bytes in. Its red of 63 is
    // stretched from six bits to eight, giving 252.
    EXPECT_EQ(pcx[128 + 2033 + 15], 63 * 4);
}

TEST(Snapshot, SinglePixelsAndTheHighValueEscape)
{
    pc::Picture pic;
    pic.width = 4;
    pic.height = 1;
    pic.graphics = true;
    pic.pixels = {100, 200, 7, 7};
    const std::vector<uint8_t> pcx = pc::encode_pcx(pic);
    // Leaves out the 128-byte header and the last 769 bytes, the marker and 256 colours of three
    // bytes.
    const std::vector<uint8_t> data(pcx.begin() + 128, pcx.end() - 769);
    // A byte from 0xC0 up reads as a count, so 200 needs a run of one, 0xC1, in front of it. 100
    // stands bare, and the two sevens become 0xC2, 7.
    EXPECT_EQ(data, (std::vector<uint8_t>{100, 0xC1, 200, 0xC2, 7}));
}

TEST(Snapshot, PngRoundTripKeepsIndicesAndPalette)
{
    pc::Picture pic;
    pic.width = 3;
    pic.height = 2;
    pic.graphics = true;
    pic.pixels = {0, 1, 2, 250, 251, 255};
    // The remainder keeps each value within the DAC's range of 0 to 63.
    for (int i = 0; i < 768; ++i) pic.palette[i] = static_cast<uint8_t>(i % 64);
    const std::string path = testing::TempDir() + "/round.png";
    std::string error;
    ASSERT_TRUE(pc::write_picture(pic, path, &error)) << error;
    pc::Picture back;
    ASSERT_TRUE(pc::read_png(path, &back, &error)) << error;
    EXPECT_EQ(back.pixels, pic.pixels);
    EXPECT_EQ(back.palette, pic.palette);
    // The same path was written a moment ago, so the refusal comes from the picture no longer
    // being a graphics one.
    pic.graphics = false;
    EXPECT_FALSE(pc::write_picture(pic, path, &error));
    EXPECT_FALSE(pc::write_picture(pic, "/nonexistent/dir/x.png", &error));
}

}  // namespace
