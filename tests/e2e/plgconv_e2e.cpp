// plgconv end to end: its command line, and converted models shown in demo,
// headless, with the snapshots checked where the view projects the models.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "demo/world/plg.h"
#include "pc/host/snapshot.h"
#include "pc/linux/png.h"
#include "pc/picture.h"
#include "run.h"

namespace {

namespace fs = std::filesystem;

const std::string plgconv = e2e::program("tools/plgconv/plgconv");
const std::string models = e2e::source_dir() + "/tools/plgconv/models";

e2e::RunResult convert(const std::string& dir, const std::vector<std::string>& args)
{
    e2e::RunOptions o;
    o.cwd = dir;
    return e2e::run(plgconv, args, o);
}

// The quit prompt answered "n" asks for a frame, drawn before the snap; then quit.
e2e::RunResult show(const std::string& dir, const std::vector<std::string>& args)
{
    e2e::RunOptions o;
    o.cwd = dir;
    o.script = "key q\nkey n\nsnap shown.png\nkey q\nkey y\n";
    o.timeout_s = 60;
    return e2e::run(e2e::program("demo/demo"), args, o);
}

pc::Picture picture(const std::string& path)
{
    pc::Picture p;
    std::string error;
    EXPECT_TRUE(pc::read_png(path, &p, &error)) << path << ": " << error;
    return p;
}

// The empty world's backdrop above the pool, row by row.
constexpr int band_wave[30] = {0,  1,  2,  3,  4,  5, 6, 7, 8, 9, 10, 11, 12, 13, 14,
                               15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5,  4,  3,  2,  1};
int backdrop(int y) { return 0xB0 + band_wave[(y / 2) % 30]; }
constexpr int POOL_ROW = 160;

// Where demo's first view puts a world point: the eye 7000 units before the
// origin looking along z, zoom 9 over a half width of 160, aspect 0.8.
struct Screen {
    double x, y;
};
Screen project(double x, double y, double z)
{
    const double depth = z + 7000;
    return {160 + 9 * 160 * x / depth, 100 - 9 * 0.8 * 160 * y / depth};
}

int lines(const std::string& s) { return static_cast<int>(std::count(s.begin(), s.end(), '\n')); }

TEST(PlgconvCli, HelpListsEveryOptionAndMistakesGetOneLine)
{
    const std::string dir = e2e::fresh_dir("plgconv-cli");
    const e2e::RunResult help = convert(dir, {"--help"});
    EXPECT_EQ(help.status, 0);
    // The help and the manual page name every option.
    std::ifstream man_file(e2e::source_dir() + "/man/plgconv.1");
    const std::string man((std::istreambuf_iterator<char>(man_file)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(man.empty());
    for (const char* option : {"--size", "--scale", "--center", "--floor", "--up", "--surface", "--merge",
                               "--max-polygons", "--sort", "--time-limit", "--help", "--version", ".plg", ".fig", ".obj"}) {
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
        std::string in_man;  // roff writes a minus sign as \-
        for (const char* c = option; *c; ++c) in_man += *c == '-' ? std::string("\\-") : std::string(1, *c);
        EXPECT_NE(man.find(in_man), std::string::npos) << option << " not in man/plgconv.1";
    }
    const e2e::RunResult version = convert(dir, {"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("plgconv (deskvr) ", 0), 0u) << version.out;

    struct Case {
        std::vector<std::string> args;
        int status;
        std::string says;
    } cases[] = {
        {{"--bogus", "a.obj", "b.plg"}, 2, "unknown option '--bogus'"},
        {{"--size", "-3", "a.obj", "b.plg"}, 2, "--size"},
        {{"--surface", "shiny", "a.obj", "b.plg"}, 2, "'shiny'"},
        {{"a.obj"}, 2, "INPUT and OUTPUT"},
        {{"missing.obj", "b.plg"}, 1, "plgconv: missing.obj: cannot be opened"},
    };
    for (const Case& k : cases) {
        const e2e::RunResult r = convert(dir, k.args);
        EXPECT_EQ(r.status, k.status) << k.says;
        EXPECT_NE(r.err.find(k.says), std::string::npos) << r.err;
        EXPECT_LE(lines(r.err), 2) << r.err;  // the reason, and for usage mistakes the usage line
    }
    EXPECT_FALSE(fs::exists(dir + "/b.plg"));

    const e2e::RunResult ok = convert(dir, {"--size", "300", "--floor", "--merge", models + "/chair.obj", "chair.plg"});
    EXPECT_EQ(ok.status, 0) << ok.err;
    EXPECT_NE(ok.out.find("wrote chair.plg: 1 object, "), std::string::npos) << ok.out;
}

TEST(PlgconvDemo, AConvertedCubeShowsItsFrontWhereTheViewProjectsIt)
{
    const std::string dir = e2e::fresh_dir("plgconv-cube");
    // A cube whose front (+z, towards the viewer of a Y-up model) is red and
    // whose other faces are green.
    e2e::write_file(dir + "/cube.mtl", "newmtl front\nKd 1 0 0\nnewmtl side\nKd 0 1 0\n");
    e2e::write_file(dir + "/cube.obj",
                    "mtllib cube.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nv 0 0 1\nv 1 0 1\nv 0 1 1\nv 1 1 1\n"
                    "usemtl side\nf 1 5 7 3\nf 2 4 8 6\nf 1 2 6 5\nf 3 7 8 4\nf 1 3 4 2\n"
                    "usemtl front\nf 5 6 8 7\n");
    const e2e::RunResult c = convert(dir, {"--size", "1000", "--center", "--surface", "absolute", "cube.obj", "cube.plg"});
    ASSERT_EQ(c.status, 0) << c.err;
    const e2e::RunResult r = show(dir, {"cube.plg"});
    ASSERT_EQ(r.status, 0) << r.err;
    const pc::Picture p = picture(dir + "/shown.png");
    ASSERT_EQ(p.width, 320);

    // The front face spans (-500, -500, -500) to (500, 500, -500); red at full
    // shade on an absolute surface is palette entry 0x1F.
    const Screen lo = project(-500, -500, -500), hi = project(500, 500, -500);
    int inside = 0, outside = 0;
    for (int y = 0; y < POOL_ROW; ++y)
        for (int x = 0; x < 320; ++x) {
            const bool in = x > lo.x + 2 && x < hi.x - 2 && y > hi.y + 2 && y < lo.y - 2;
            const bool out = x < lo.x - 2 || x > hi.x + 2 || y < hi.y - 2 || y > lo.y + 2;
            if (in) {
                inside += p.at(x, y) == 0x1F;
                EXPECT_EQ(p.at(x, y), 0x1F) << x << "," << y;
            }
            if (out) {
                outside += p.at(x, y) == backdrop(y);
                EXPECT_EQ(p.at(x, y), backdrop(y)) << x << "," << y;
            }
        }
    EXPECT_GT(inside, 15000);
    EXPECT_GT(outside, 10000);
}

TEST(PlgconvDemo, TheChairStandsWithinItsProjectedOutlineInItsOwnColours)
{
    const std::string dir = e2e::fresh_dir("plgconv-chair");
    const e2e::RunResult c = convert(dir, {"--size", "600", "--floor", "--merge", models + "/chair.obj", "chair.plg"});
    ASSERT_EQ(c.status, 0) << c.err;
    // The projected bounds of every vertex the converter wrote.
    std::FILE* f = std::fopen((dir + "/chair.plg").c_str(), "r");
    ASSERT_NE(f, nullptr);
    OBJECT* chair = load_plg(f);
    std::fclose(f);
    ASSERT_NE(chair, nullptr);
    double left = 1e9, right = -1e9, top = 1e9, bottom = -1e9;
    for (int i = 0; i < chair->nverts; ++i) {
        const Screen s = project(chair->verts[i].x, chair->verts[i].y, chair->verts[i].z);
        left = std::min(left, s.x);
        right = std::max(right, s.x);
        top = std::min(top, s.y);
        bottom = std::max(bottom, s.y);
    }
    // The hue rows the colours went to: one for the oak, one for the cushion.
    std::map<int, int> rows;
    for (int i = 0; i < chair->npolys; ++i) rows[(chair->polys[i].color >> 8) & 15] = 0;
    delete_obj(chair);
    EXPECT_EQ(rows.size(), 2u);

    const e2e::RunResult r = show(dir, {"chair.plg"});
    ASSERT_EQ(r.status, 0) << r.err;
    const pc::Picture p = picture(dir + "/shown.png");
    int drawn = 0, black = 0;
    for (int y = 0; y < POOL_ROW; ++y)
        for (int x = 0; x < 320; ++x) {
            const int v = p.at(x, y);
            if (v == backdrop(y)) continue;
            ++drawn;
            // Lit surfaces show their hue's row, or black when turned from the light.
            if (rows.count(v >> 4)) ++rows[v >> 4];
            else EXPECT_EQ(v, 0) << x << "," << y;
            black += v == 0;
            const bool within = x >= left - 2 && x <= right + 2 && y >= top - 2 && y <= bottom + 2;
            EXPECT_TRUE(within) << x << "," << y << " outside " << left << ".." << right << " x " << top << ".." << bottom;
        }
    EXPECT_GT(drawn, 1000);
    for (const auto& [row, count] : rows) EXPECT_GT(count, 20) << "hue " << row;
    EXPECT_LT(black, drawn / 4);
}

TEST(PlgconvDemo, AModelAboveTheReadersLimitsLoadsAfterConversion)
{
    const std::string dir = e2e::fresh_dir("plgconv-limits");
    // A wavy sheet of 220 x 220 quads: 48400 quads on 48841 vertices.
    std::string obj;
    const int n = 220;
    for (int i = 0; i <= n; ++i)
        for (int j = 0; j <= n; ++j)
            obj += "v " + std::to_string(j) + " " + std::to_string(i) + " " +
                   std::to_string(std::sin(i * 0.5) * std::cos(j * 0.4)) + "\n";
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const int a = i * (n + 1) + j + 1;
            obj += "f " + std::to_string(a) + " " + std::to_string(a + 1) + " " + std::to_string(a + n + 2) + " " +
                   std::to_string(a + n + 1) + "\n";
        }
    e2e::write_file(dir + "/sheet.obj", obj);
    const e2e::RunResult c = convert(dir, {"--size", "1500", "--center", "sheet.obj", "sheet.plg"});
    ASSERT_EQ(c.status, 0) << c.err;
    EXPECT_NE(c.out.find("the reader takes at most 32767"), std::string::npos) << c.out;
    const e2e::RunResult r = show(dir, {"sheet.plg"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("Load error"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("Could not open 'sheet.plg'"), std::string::npos) << r.err;
    // demo gathers at most 1500 polygons in a frame, which the converter
    // says; within that budget the sheet is drawn.
    EXPECT_NE(c.out.find("at most 1500 polygons in a frame"), std::string::npos) << c.out;
    const e2e::RunResult b = convert(dir, {"--size", "1500", "--center", "--max-polygons", "1400", "sheet.obj", "small.plg"});
    ASSERT_EQ(b.status, 0) << b.err;
    ASSERT_EQ(show(dir, {"small.plg"}).status, 0);
    const pc::Picture p = picture(dir + "/shown.png");
    int drawn = 0;
    for (int y = 0; y < POOL_ROW; ++y)
        for (int x = 0; x < 320; ++x) drawn += p.at(x, y) != backdrop(y);
    EXPECT_GT(drawn, 500);
}

}  // namespace

// ---- hostile models ----------------------------------------------------------------

#include <sys/stat.h>
#include <chrono>
#include <cstring>

#include "tools/makemodels/base64.h"

namespace {

// A one-triangle glTF whose buffer is `uri`, with the nodes given.
std::string gltf(const std::string& uri, const std::string& nodes = "[{\"mesh\":0}]")
{
    return "{\"asset\":{\"version\":\"2.0\"},\"buffers\":[{\"uri\":\"" + uri +
           "\",\"byteLength\":36}],\"bufferViews\":[{\"buffer\":0,\"byteOffset\":0,\"byteLength\":36}],"
           "\"accessors\":[{\"bufferView\":0,\"componentType\":5126,\"count\":3,\"type\":\"VEC3\","
           "\"min\":[0,0,0],\"max\":[1,1,0]}],\"meshes\":[{\"primitives\":[{\"attributes\":{\"POSITION\":0}}]}],"
           "\"nodes\":" + nodes + ",\"scenes\":[{\"nodes\":[0]}],\"scene\":0}";
}

std::string triangle_data_uri()
{
    const float v[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    std::vector<unsigned char> bytes(sizeof v);
    std::memcpy(bytes.data(), v, sizeof v);
    return "data:application/octet-stream;base64," + base64(bytes);
}

// A chain of `depth` nodes, each carrying the mesh.
std::string node_chain(int depth)
{
    std::string nodes = "[";
    for (int i = 0; i < depth; ++i) {
        if (i) nodes += ",";
        nodes += "{\"mesh\":0,\"translation\":[1,0,0]" +
                 (i + 1 < depth ? ",\"children\":[" + std::to_string(i + 1) + "]" : std::string()) + "}";
    }
    return nodes + "]";
}

const std::string textured_obj = "mtllib m.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 0 1\nusemtl a\nf 1/1 2/2 3/3\n";

struct Hostile {
    const char* name;
    std::string model;                            // the file converted
    std::map<std::string, std::string> files;     // written into the model's folder
    std::vector<std::string> fifos;               // FIFOs with no writer there
    std::string said;                             // in the one line on the error stream
};

const std::vector<Hostile>& hostile_models()
{
    static const std::vector<Hostile> rows = {
        {"gltf-buffer-absolute", "m.gltf", {{"m.gltf", gltf("/etc/passwd")}}, {},
         "names a file that is not read: '/etc/passwd': an absolute path outside the model's folder"},
        {"gltf-buffer-dotdot", "m.gltf", {{"m.gltf", gltf("../../../../etc/passwd")}}, {},
         "etc/passwd': outside the model's folder"},
        {"gltf-buffer-fifo", "m.gltf", {{"m.gltf", gltf("buf.bin")}}, {"buf.bin"}, "buf.bin': not a regular file"},
        {"mtl-texture-dev-zero", "m.obj", {{"m.obj", textured_obj}, {"m.mtl", "newmtl a\nKd 1 0 0\nmap_Kd /dev/zero\n"}},
         {}, "/dev/zero': an absolute path outside the model's folder"},
        {"mtl-texture-fifo", "m.obj", {{"m.obj", textured_obj}, {"m.mtl", "newmtl a\nKd 1 0 0\nmap_Kd tex.png\n"}},
         {"tex.png"}, "tex.png': not a regular file"},
        {"ply-header-ends-in-vt", "m.ply",
         {{"m.ply", "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\nproperty float z\n"
                    "element face 1\nproperty list uchar int vertex_indices\nend_header\v\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n"}},
         {}, "the PLY header's end_header line holds more than that word"},
    };
    return rows;
}

void PrintTo(const Hostile& h, std::ostream* os) { *os << h.name; }

class PlgconvHostile : public ::testing::TestWithParam<Hostile> {};

// Whatever the model names or does to the import library, plgconv ends
// with status 1 and one line naming the model, writes nothing, and takes
// nothing from outside the model's folder.
TEST_P(PlgconvHostile, OneLineStatusOneNothingWritten)
{
    const Hostile& h = GetParam();
    const std::string dir = e2e::fresh_dir(std::string("plgconv-hostile-") + h.name);
    for (const auto& [name, text] : h.files) e2e::write_file(dir + "/" + name, text);
    for (const std::string& name : h.fifos) ASSERT_EQ(mkfifo((dir + "/" + name).c_str(), 0600), 0) << name;
    const auto start = std::chrono::steady_clock::now();
    const e2e::RunResult r = convert(dir, {"--time-limit", "5", h.model, "out.fig"});
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(lines(r.err), 1) << r.err;
    EXPECT_EQ(r.err.rfind("plgconv: " + h.model + ": ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(h.said), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(fs::exists(dir + "/out.fig"));
    for (const auto& e : fs::directory_iterator(dir)) EXPECT_EQ(e.path().extension() == ".plg", false) << e.path();
    std::printf("hostile %-24s status %d  %.2f s  %llu MB  %s", h.name, r.status, took, r.max_rss >> 20,
                r.err.c_str());
}

INSTANTIATE_TEST_SUITE_P(Models, PlgconvHostile, ::testing::ValuesIn(hostile_models()),
                         [](const ::testing::TestParamInfo<Hostile>& info) {
                             std::string n = info.param.name;
                             for (char& c : n)
                                 if (c == '-') c = '_';
                             return n;
                         });

// Parts nested deeper than a figure holds hang from the deepest part it
// holds, so that the figure reads back with every part where it was.
TEST(PlgconvLimits, ADeepHierarchyIsFlattenedIntoAFigureThatReadsBack)
{
    const std::string dir = e2e::fresh_dir("plgconv-deep");
    e2e::write_file(dir + "/deep.gltf", gltf(triangle_data_uri(), node_chain(300)));
    const e2e::RunResult r = convert(dir, {"--scale", "100", "deep.gltf", "deep.fig"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("note: the model's parts nest 300 deep and a figure holds 198"), std::string::npos) << r.out;
    const e2e::RunResult back = convert(dir, {"deep.fig", "back.plg"});
    ASSERT_EQ(back.status, 0) << back.err;
    EXPECT_NE(back.out.find("read deep.fig: 300 parts"), std::string::npos) << back.out;
    // The last part stays 299 steps of 100 units along x (z turned to the viewer's axes).
    EXPECT_NE(e2e::read_file(dir + "/back.plg").find("\n29900 0 0\n"), std::string::npos);
}

// Faces repeated by negative OBJ indices go before the simplifier sees them.
TEST(PlgconvLimits, RepeatedFacesAreDroppedAndSaid)
{
    const std::string dir = e2e::fresh_dir("plgconv-repeated");
    std::string obj = "v 0 0 0\nv 100 0 0\nv 0 100 0\nv 100 100 0\n";
    for (int i = 0; i < 20000; ++i) obj += i % 2 ? "f -4 -3 -2\n" : "f -3 -1 -2\n";
    e2e::write_file(dir + "/rep.obj", obj);
    const e2e::RunResult r = convert(dir, {"rep.obj", "rep.plg"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("note: dropped 19998 faces that repeat another face"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("1 object, 2 polygons"), std::string::npos) << r.out;
}

}  // namespace

