// Scripts and other text from outside: bounded line reading, printable
// excerpts of bad lines, value ranges, and the rules that keep every
// script key and let a mouse line pass in a program without a mouse.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pc/host/line_reader.h"
#include "pc/host/script.h"
#include "pc/keyboard.h"

namespace fs = std::filesystem;

namespace {

// The process id keeps runs at the same time apart and `name` keeps the files of one run apart.
// The caller removes the file.
std::string temp_file(const std::string& name, const std::string& text)
{
    const fs::path p = fs::temp_directory_path() / ("script-test-" + std::to_string(getpid()) + "-" + name);
    // Binary mode writes "\r\n" as it stands. The stream is a temporary, so the text is flushed
    // and the file closed at the end of this statement, before a test opens the path.
    std::ofstream(p, std::ios::binary) << text;
    return p.string();
}

TEST(LineReader, LinesEndsAndTheLengthLimit)
{
    // With a limit of 10, the line of 100 x's comes back as its first 10 characters with too_long
    // set, and its other 90 are dropped: the next call gives "two". "one" loses both its '\r' and
    // its '\n', the empty line still counts as a line, and "last" needs no line end.
    const std::string p = temp_file("lines", "one\r\n" + std::string(100, 'x') + "\ntwo\n\nlast");
    std::string error;
    auto r = pc::LineReader::open(p, &error, 10);
    ASSERT_TRUE(r) << error;
    struct Want { std::string text; bool too_long; };
    std::string line;
    bool too_long = false;
    for (const Want& w : {Want{"one", false}, Want{"xxxxxxxxxx", true}, Want{"two", false}, Want{"", false},
                          Want{"last", false}}) {
        ASSERT_TRUE(r->next(&line, &too_long));
        EXPECT_EQ(line, w.text);
        EXPECT_EQ(too_long, w.too_long) << w.text;
    }
    // The cut line and the empty one count too, so a line number in a report agrees with the file.
    EXPECT_EQ(r->number(), 5);
    EXPECT_FALSE(r->next(&line, &too_long));
    fs::remove(p);
}

TEST(LineReader, OnlyRegularFilesAreOpened)
{
    const std::string fifo = (fs::temp_directory_path() / ("script-test-fifo-" + std::to_string(getpid()))).string();
    // A build without FIFOs (the browser's, under node) checks the rest.
    struct stat st {};
    // A successful mkfifo is not taken as proof: stat must also show a FIFO, or that case is
    // skipped below.
    const bool have_fifo = mkfifo(fifo.c_str(), 0600) == 0 && stat(fifo.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
    const struct { std::string path, error; } cases[] = {
        {"/dev/zero", "not a regular file"},
        {fs::temp_directory_path().string(), "is a directory"},
        {fifo, "not a regular file"},  // with no writer: the open must not wait for one
        {"/nonexistent/script.txt", "No such file or directory"},
    };
    for (const auto& c : cases) {
        if (c.path == fifo && !have_fifo) continue;
        std::string error;
        EXPECT_EQ(pc::LineReader::open(c.path, &error), nullptr) << c.path;
        EXPECT_EQ(error, c.error) << c.path;
    }
    // Removing a name that does not exist is no error for fs::remove, so this also holds where no
    // FIFO was made.
    fs::remove(fifo);
}

TEST(Excerpt, ShortAndPrintable)
{
    // The limit of 80 counts characters as shown, not source bytes: an escape byte becomes the
    // four characters \x1b, so 20 of the 100 fit (20 * 4 = 80) before the dots. The backslash is
    // doubled, so an escaped byte can't be confused with the same text typed out.
    const struct { std::string text, shown; } cases[] = {
        {"key q", "key q"},
        {"a\tb\\c", "a\\tb\\\\c"},
        {"\x1b[2J\x07\xff", "\\x1b[2J\\x07\\xff"},
        {std::string(160000, 'z'), std::string(80, 'z') + "..."},
        {std::string(100, '\x1b'), [] { std::string s; for (int i = 0; i < 20; ++i) s += "\\x1b"; return s + "..."; }()},
    };
    for (const auto& c : cases) EXPECT_EQ(pc::excerpt(c.text), c.shown);
}

struct Parsed {
    std::vector<std::string> errors;
    std::optional<pc::ScriptLine> line;
};
Parsed parse(const std::string& text)
{
    Parsed p;
    p.line = pc::parse_script_line(text, 7, "s.txt", [&](const std::string& e) { p.errors.push_back(e); });
    return p;
}

TEST(ScriptValues, OutOfRangeIsRefusedWithTheLineNumber)
{
    // Pairs on either side of a limit pin it down: mouse positions run from -32768 to 32767 and
    // buttons from 0 to 7, a glove's first values from -128 to 255, a wait up to 1000000000.
    // Sticks take negative values but triggers start at 0, pad buttons are 0 or 1, and a missing
    // or extra argument refuses the line.
    const struct { const char* line; bool good; } cases[] = {
        {"mouse -32768 32767 7", true},  {"mouse 3400000 100 0", false}, {"mouse 1 -32769 0", false},
        {"mouse 1 2 8", false},          {"mouse 1 2 -1", false},        {"mouse 0x7fffffff 0 0", false},
        {"glove -128 255 0 11 0x3F 0xFF", true}, {"glove 256 0 0 0 0 0", false},
        {"glove 0 -129 0 0 0 0", false}, {"glove 0 0 0 0 0 1000000000", false},
        {"wait 1000000000", true},       {"wait 1000000001", false},      {"wait -1", false},
        {"pad attach", true},            {"pad detach", true},            {"pad attach 1", false},
        {"pad leftx -32768", true},      {"pad righty 32767", true},      {"pad lefty 32768", false},
        {"pad lefttrigger 32767", true}, {"pad righttrigger -1", false},  {"pad a 1", true},
        {"pad dpleft 0", true},          {"pad start 2", false},          {"pad trigger 1", false},
        {"pad b", false},                {"pad x 1 2", false},
        {"record a.gif", true},          {"record b.MP4", true},          {"record c.webm", true},
        {"record stop", true},           {"record", false},               {"record a.avi", false},
    };
    for (const auto& c : cases) {
        const Parsed p = parse(c.line);
        EXPECT_EQ(p.line.has_value(), c.good) << c.line;
        // A refused line reports exactly once and a good one not at all. This must be an ASSERT,
        // since errors[0] is read next.
        ASSERT_EQ(p.errors.size(), c.good ? 0u : 1u) << c.line;
        if (!c.good) {
            // rfind with position 0 can match just at the start, so this asks whether the message
            // begins with the prefix.
            EXPECT_EQ(p.errors[0].rfind("s.txt:7: ", 0), 0u) << p.errors[0];
        }
    }
}

TEST(ScriptValues, PadLinesNameTheirControl)
{
    // args holds three numbers: 1 for an axis or 0 for a button, the control's index, and its
    // value. So "pad righttrigger 0x7fff" gives 1, 5, 32767, while "attach" leaves all three at 0
    // and is told apart by its text.
    const struct { const char* line; const char* text; int axis, index, value; } cases[] = {
        {"pad attach", "attach", 0, 0, 0},
        {"pad rightx -300", "rightx", 1, 2, -300},
        {"pad righttrigger 0x7fff", "righttrigger", 1, 5, 32767},
        {"pad leftshoulder 1", "leftshoulder", 0, 9, 1},
        {"pad dpright 1", "dpright", 0, 14, 1},
    };
    for (const auto& c : cases) {
        const Parsed p = parse(c.line);
        ASSERT_TRUE(p.line) << c.line;
        EXPECT_EQ(p.line->kind, pc::ScriptLine::Kind::pad);
        EXPECT_EQ(p.line->text, c.text);
        EXPECT_EQ(p.line->args[0], c.axis) << c.line;
        EXPECT_EQ(p.line->args[1], c.index) << c.line;
        EXPECT_EQ(p.line->args[2], c.value) << c.line;
    }
}

TEST(ScriptValues, ABadLineIsQuotedShortWithoutRawControlBytes)
{
    const Parsed p = parse("dance \x1b]0;owned\x07" + std::string(160000, 'x'));
    ASSERT_EQ(p.errors.size(), 1u);
    const std::string& e = p.errors[0];
    EXPECT_LT(e.size(), 200u);
    EXPECT_EQ(e.rfind("s.txt:7: unknown command 'dance': 'dance \\x1b]0;owned\\x07x", 0), 0u) << e;
    // Printable ASCII alone may pass, 0x20 to 0x7E; the escape and bell bytes of the input must
    // show up as text.
    for (unsigned char c : e) EXPECT_TRUE(c >= 0x20 && c < 0x7F) << int(c);
}

TEST(ScriptFile, ReadsAsItGoesAndBoundsItsReports)
{
    std::string text = "key a\n" + std::string(10000, 'k') + "\n# " + std::string(10000, 'c') + "\n";
    for (int i = 0; i < 30; ++i) text += "bogus " + std::to_string(i) + "\n";
    text += "key b\n";
    const std::string path = temp_file("reports", text);
    std::vector<std::string> reports;
    std::string error;
    auto f = pc::ScriptFile::open(path, [&](const std::string& e) { reports.push_back(e); }, &error);
    ASSERT_TRUE(f) << error;
    auto first = f->next();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->codes, std::vector<uint16_t>{pc::char_key_code('a', 0)});
    EXPECT_TRUE(reports.empty()) << "nothing is read before it is needed";
    auto second = f->next();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->codes, std::vector<uint16_t>{pc::char_key_code('b', 0)});
    EXPECT_FALSE(f->next());
    // The one beyond max_reports is the note that the rest are skipped.
    ASSERT_EQ(reports.size(), pc::ScriptFile::max_reports + 1u);
    EXPECT_NE(reports[0].find(":2: line longer than 4096 bytes"), std::string::npos) << reports[0];
    EXPECT_LT(reports[0].size(), 200u);
    EXPECT_NE(reports[1].find(":4: unknown command 'bogus'"), std::string::npos) << "a long comment is no error";
    EXPECT_NE(reports.back().find("the rest are skipped"), std::string::npos) << reports.back();
    fs::remove(path);
}

// A program as the script sees it: keys go into a buffer the program asks
// about (`ask`), waits for (`wait`) and takes from (`take`).
struct Program {
    pc::Keyboard keys;
    std::vector<std::string> log;
    bool mouse_driver = true;
    // Declared last, so that keys, log and mouse_driver are built before the runner receives
    // actions that use them, and outlive it.
    pc::ScriptRunner runner;

    explicit Program(const std::string& text, bool has_mouse = true)
        : mouse_driver(has_mouse), runner(pc::parse_script(text, "t", [](const std::string&) {}), actions())
    {
    }
    // The actions capture `this`, so a Program must stay where it was built: a copy's runner would
    // still act on the first one's keys and log.
    pc::ScriptActions actions()
    {
        pc::ScriptActions a;
        a.keyboard_empty = [this] { return keys.empty(); };
        a.mouse_in_use = [this] { return mouse_driver; };
        a.push_key = [this](uint16_t c, uint8_t) { keys.push(c); };
        a.set_mouse = [this](int x, int, int) { log.push_back("mouse " + std::to_string(x)); };
        a.set_glove = [](const pc::GloveSample&) {};
        a.snap = [this](const std::string& p) { log.push_back("snap " + p); };
        a.record = [this](const std::string& p) { log.push_back("record " + p); };
        // The clock stands still, so a script run here can't depend on time passing.
        a.now_ns = [] { return uint64_t{0}; };
        return a;
    }
    // The event comes before the look at the buffer, because the runner may answer it by pushing a
    // key.
    bool ask()
    {
        runner.on(pc::ScriptRunner::Event::key_query);
        return !keys.empty();
    }
    int take()
    {
        uint16_t c = 0;
        if (!keys.pop(&c)) return -1;
        // Sent before the log entry, so whatever the runner does at once on a taken key is logged
        // ahead of "took".
        runner.on(pc::ScriptRunner::Event::key_taken);
        log.push_back(std::string("took ") + static_cast<char>(c & 0xFF));
        return c & 0xFF;
    }
    // Doesn't block: the runner gets its chance to push a key, and -1 comes back if the buffer is
    // still empty.
    int wait()
    {
        runner.on(pc::ScriptRunner::Event::key_wait);
        return take();
    }
    void flush()
    {
        while (ask()) {
            take();
            // ask() saw a key, so take() has logged one, and it logs last: back() is that entry.
            log.back() += " (flushed)";
        }
    }
    // One pass of a main loop: a key if one is waiting, then other work.
    void pass()
    {
        if (ask()) take();
        runner.on(pc::ScriptRunner::Event::time);
    }
};

TEST(ScriptKeys, AFlushLoopEmptiesOnlyWhatWasThere)
{
    // At start (hand's first act), after a waited-for key (a menu choice),
    // and after a key the loop itself took: the script's next key stays.
    Program p("key a\nkey b\nkey c\n");
    // Nothing has been typed yet, so this flush must find no key. Were 'a' handed to it, the log
    // would begin with "took a (flushed)". Unlike pass(), flush() sends no time event between its
    // questions.
    p.flush();
    EXPECT_EQ(p.wait(), 'a');
    p.flush();
    EXPECT_EQ(p.wait(), 'b');
    p.keys.push(pc::char_key_code('z', 0));  // typed on the host meanwhile
    p.flush();
    EXPECT_EQ(p.wait(), 'c');
    EXPECT_EQ(p.log, (std::vector<std::string>{"took a", "took b", "took z (flushed)", "took c"}));
    EXPECT_TRUE(p.runner.done());
}

TEST(ScriptRecord, ARecordLineTakesEffectAtOnce)
{
    Program p("key a\nrecord r.gif\nkey b\nrecord stop\n");
    // The bound of 10 passes makes a stuck runner fail on the log instead of hanging the test.
    for (int i = 0; i < 10 && !p.runner.done(); ++i) p.pass();
    // Each begins the moment the key before it is taken (before the program
    // has the key in hand), not at the next question for a key.
    EXPECT_EQ(p.log, (std::vector<std::string>{"record r.gif", "took a", "record stop", "took b"}));
}

TEST(ScriptKeys, APollingLoopGetsEveryKey)
{
    Program p("key a\nkey b\nsnap s.png\nkey c\n");
    for (int i = 0; i < 10 && !p.runner.done(); ++i) p.pass();
    // A snap waits for the key before it to be in the program's hand: it is logged after "took b",
    // where a record line would come before it.
    EXPECT_EQ(p.log, (std::vector<std::string>{"took a", "took b", "snap s.png", "took c"}));
}

TEST(ScriptMouse, AProgramWithoutAMouseGoesOnAtItsNextKeyQuestion)
{
    const struct { bool driver; std::vector<std::string> log; } cases[] = {
        {false, {"mouse 5", "mouse 6", "took a"}},
        {true, {"mouse 5"}},  // a program with a mouse reads it first
    };
    for (const auto& c : cases) {
        Program p("mouse 5 5 1\nmouse 6 6 0\nkey a\n", c.driver);
        // A fixed number of passes, not a loop until done(): with a driver the script stays at its
        // second mouse line, as Program sends no event for a mouse read.
        for (int i = 0; i < 5; ++i) p.pass();
        EXPECT_EQ(p.log, c.log) << c.driver;
    }
}

}  // namespace
