// makemodels: the project's sample models for plgconv, modelled in code, in
// three of the formats it reads: a chair (OBJ with a material file, metres,
// Y up), a teapot-like vessel (PLY with vertex colours, Z up, as scanners
// and CAD programs write) and a desk lamp (glTF with a node hierarchy,
// a metal foot and a translucent shade).
// Usage: makemodels DIR
#include <array>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "pc/usage.h"
#include "tools/makemodels/base64.h"

namespace {

using V3 = std::array<double, 3>;

// Vertices and faces of a shape built up piece by piece. `box` and `lathe` append whole closed
// solids, so pieces may touch or overlap but share no vertices, and `f` and `material` must grow
// together, one material number to a face.
struct Mesh {
    std::vector<V3> v;
    std::vector<std::vector<int>> f;  // counter-clockwise seen from outside
    std::vector<int> material;        // per face

    void box(V3 lo, V3 hi, int mat)
    {
        // Face indices count from the vertices already present, so each new box refers to its own
        // eight corners.
        const int b = static_cast<int>(v.size());
        // Bit 0 of i picks the x side, bit 1 the y side and bit 2 the z side: corner 5 is high x,
        // low y, high z.
        for (int i = 0; i < 8; ++i) v.push_back({i & 1 ? hi[0] : lo[0], i & 2 ? hi[1] : lo[1], i & 4 ? hi[2] : lo[2]});
        // The sides run low x, high x, low y, high y, low z, high z. The turn faces outward only
        // while lo is below hi on all three axes; swapping one axis would turn the box inside out.
        for (auto q : {std::array{0, 4, 6, 2}, std::array{1, 3, 7, 5}, std::array{0, 1, 5, 4}, std::array{2, 6, 7, 3},
                       std::array{0, 2, 3, 1}, std::array{4, 5, 7, 6}}) {
            f.push_back({b + q[0], b + q[1], b + q[2], b + q[3]});
            material.push_back(mat);
        }
    }

    // A closed solid of revolution about the y axis through `centre`: the
    // profile runs bottom to top as (radius, height) pairs.
    void lathe(const std::vector<std::array<double, 2>>& profile, int sides, V3 centre, int mat)
    {
        // Ring i, side j lands at b + i * sides + j, so the vertices must be pushed ring by ring
        // for `at` below to find them.
        const int b = static_cast<int>(v.size());
        const int rings = static_cast<int>(profile.size());
        for (const auto& p : profile)
            for (int j = 0; j < sides; ++j) {
                const double a = 2 * std::numbers::pi * j / sides;
                v.push_back({centre[0] + p[0] * std::cos(a), centre[1] + p[1], centre[2] + p[0] * std::sin(a)});
            }
        // The remainder brings side `sides` back to side 0, which closes the seam without a second
        // column of vertices.
        auto at = [&](int i, int j) { return b + i * sides + (j % sides); };
        for (int i = 0; i + 1 < rings; ++i)
            for (int j = 0; j < sides; ++j) {
                // Up the profile first, then on to the next angle: this turn faces outward because
                // the profile rises. A profile given top to bottom would turn the walls inward.
                f.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)});
                material.push_back(mat);
            }
        // The caps are single polygons with `sides` corners. The bottom follows rising angles,
        // which faces down; the top must run backwards to face up.
        std::vector<int> bottom, top;
        for (int j = 0; j < sides; ++j) bottom.push_back(at(0, j));
        for (int j = sides - 1; j >= 0; --j) top.push_back(at(rings - 1, j));
        f.push_back(bottom);
        material.push_back(mat);
        f.push_back(top);
        material.push_back(mat);
    }

    // Shifts the vertices from index `from` to the end of the list, so a piece has to be moved
    // before the next one is added.
    void move(int from, V3 d)
    {
        for (size_t i = static_cast<size_t>(from); i < v.size(); ++i)
            for (int k = 0; k < 3; ++k) v[i][k] += d[k];
    }

    // Turns the vertices from index `from` about the z axis through c.
    void turn_z(int from, double degrees, V3 c)
    {
        // Positive degrees turn +x towards +y; z stays as it is.
        const double a = degrees * std::numbers::pi / 180, s = std::sin(a), co = std::cos(a);
        for (size_t i = static_cast<size_t>(from); i < v.size(); ++i) {
            // Both offsets are read before either coordinate is overwritten, since each new value
            // needs the two old ones.
            const double x = v[i][0] - c[0], y = v[i][1] - c[1];
            v[i][0] = c[0] + co * x - s * y;
            v[i][1] = c[1] + s * x + co * y;
        }
    }
};

bool write_text(const std::string& path, const std::string& text)
{
    // Binary mode keeps line ends as the single \n of the text on each platform. The folder must
    // exist already, as fopen creates none.
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "makemodels: %s: cannot be written\n", path.c_str());
        return false;
    }
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // Buffered data may fail to reach the disk only at the close, so its result counts too. fclose
    // stands first so that the file is closed even after a short write.
    return std::fclose(f) == 0 && ok;
}

// Five significant digits for the text formats. Values nearer to zero than 5e-6 become plain 0, so
// rounding residue such as 1e-17 from a sine, or a negative zero, does not show up in the files.
std::string num(double d)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.5g", std::fabs(d) < 5e-6 ? 0.0 : d);
    return buf;
}

// A chair of oak with a red cushion, 0.9 m tall.
bool chair(const std::string& dir)
{
    Mesh m;
    const double leg = 0.04;
    for (double x : {0.0, 0.42 - leg})
        for (double z : {0.0, 0.42 - leg}) m.box({x, 0, z}, {x + leg, 0.42, z + leg}, 0);
    m.box({0, 0.42, 0}, {0.42, 0.46, 0.42}, 0);       // seat
    m.box({0.03, 0.46, 0.03}, {0.39, 0.5, 0.36}, 1);  // cushion
    // The back stands at z = 0: the chair faces +z, the front of a Y-up model.
    for (double x : {0.0, 0.42 - leg}) m.box({x, 0.46, 0}, {x + leg, 0.9, leg}, 0);  // back posts
    m.box({leg, 0.8, 0.01}, {0.42 - leg, 0.88, 0.03}, 0);  // top rail
    // Slats at x = 0.1, 0.19 and 0.28, each 0.04 wide, span 0.1 to 0.32 and so lie centred on the
    // 0.42 seat. They reach from the cushion's top to the underside of the rail.
    for (int k = 0; k < 3; ++k) {                          // slats
        const double x = 0.1 + k * 0.09;
        m.box({x, 0.5, 0.015}, {x + 0.04, 0.8, 0.025}, 0);
    }
    m.box({leg, 0.12, 0.01}, {0.42 - leg, 0.15, 0.03}, 0);  // stretchers
    m.box({leg, 0.12, 0.39}, {0.42 - leg, 0.15, 0.41}, 0);

    std::string obj = "# A chair, metres, Y up. Written by makemodels.\nmtllib chair.mtl\no chair\n";
    for (const V3& p : m.v) obj += "v " + num(p[0]) + " " + num(p[1]) + " " + num(p[2]) + "\n";
    // No material has the number -1, so the first face writes a usemtl line. After that one
    // appears only on a change: oak, cushion, then oak again for the back and stretchers.
    int current = -1;
    for (size_t i = 0; i < m.f.size(); ++i) {
        if (m.material[i] != current) {
            current = m.material[i];
            obj += current == 0 ? "usemtl oak\n" : "usemtl cushion\n";
        }
        obj += "f";
        // OBJ counts vertices from 1, the mesh from 0.
        for (int k : m.f[i]) (obj += ' ') += std::to_string(k + 1);
        obj += "\n";
    }
    // The names here must match the usemtl lines above, and the file name below the mtllib line.
    const std::string mtl = "newmtl oak\nKd 0.55 0.36 0.18\nKs 0 0 0\nillum 1\n"
                            "newmtl cushion\nKd 0.75 0.08 0.1\nKs 0 0 0\nillum 1\n";
    return write_text(dir + "/chair.obj", obj) && write_text(dir + "/chair.mtl", mtl);
}

// A round vessel with a lid, a spout and a handle, 0.25 m tall, coloured
// per vertex from deep blue at the foot to pale blue at the shoulder.
bool vessel(const std::string& dir)
{
    Mesh m;
    std::vector<std::array<double, 2>> body;
    for (int i = 0; i <= 12; ++i) {
        const double t = i / 12.0;
        // The sine runs from 0.15 to 0.95 of a half turn: the radius is about 0.092 at the foot,
        // swells to 0.13 a little below the middle and narrows to about 0.071, just wider than the
        // lid's 0.065.
        body.push_back({0.06 + 0.07 * std::sin(std::numbers::pi * (0.15 + 0.8 * t)), 0.18 * t});
    }
    m.lathe(body, 24, {0, 0, 0}, 0);
    // These marks split the vertex list by piece, for the placing of the spout and the colours
    // below: the body has 13 rings of 24, so it ends at 312, and the lid's five rings end at 432.
    const int body_end = static_cast<int>(m.v.size());
    m.lathe({{0.065, 0.18}, {0.05, 0.205}, {0.012, 0.215}, {0.018, 0.235}, {0.004, 0.245}}, 24, {0, 0, 0}, 1);
    const int lid_end = static_cast<int>(m.v.size());
    m.lathe({{0.022, 0}, {0.016, 0.05}, {0.01, 0.1}}, 8, {0, 0, 0}, 2);  // spout, then tilted out
    // Turned while its foot is still at the origin, then moved to the body's side; the other order
    // would swing it round the vessel's axis. The tip goes from (0, 0.1) to about (0.082, 0.057),
    // then to (0.182, 0.107).
    m.turn_z(lid_end, -55, {0, 0, 0});
    m.move(lid_end, {0.1, 0.05, 0});
    const int spout_end = static_cast<int>(m.v.size());
    for (int k = 0; k < 6; ++k) {  // handle: boxes round an arc
        // Six steps of 30 degrees from 90 to 270 degrees, the half circle on the -x side, opposite
        // the spout.
        const double a0 = std::numbers::pi * (0.5 + k / 6.0), a1 = std::numbers::pi * (0.5 + (k + 1) / 6.0);
        const double r = 0.06, cx = -0.12, cy = 0.1;
        const double x0 = cx + r * std::cos(a0), y0 = cy + r * std::sin(a0);
        const double x1 = cx + r * std::cos(a1), y1 = cy + r * std::sin(a1);
        // The arc runs down and first left, then right, so min and max put the corners in the
        // order `box` needs. The margin of 0.008 gives the handle its thickness and makes
        // neighbouring boxes overlap.
        m.box({std::min(x0, x1) - 0.008, std::min(y0, y1) - 0.008, -0.01},
              {std::max(x0, x1) + 0.008, std::max(y0, y1) + 0.008, 0.01}, 2);
    }
    std::string ply = "ply\nformat ascii 1.0\ncomment A vessel, metres, Z up. Written by makemodels.\n";
    ply += "element vertex " + std::to_string(m.v.size()) +
           "\nproperty float x\nproperty float y\nproperty float z\n"
           "property uchar red\nproperty uchar green\nproperty uchar blue\n";
    // The corner count of a face is one byte, so no face may have more than 255 corners; the
    // largest here are the 24-sided caps.
    ply += "element face " + std::to_string(m.f.size()) + "\nproperty list uchar int vertex_indices\nend_header\n";
    for (size_t i = 0; i < m.v.size(); ++i) {
        const V3& p = m.v[i];
        int r = 0, g = 0, b = 0;
        // The place in the vertex list decides the colour. On the body t goes from 0 to 1 with the
        // height, giving (20, 60, 160) at the foot and (140, 200, 250) at the top.
        if (static_cast<int>(i) < body_end) {
            const double t = p[1] / 0.18;
            r = static_cast<int>(20 + 120 * t);
            g = static_cast<int>(60 + 140 * t);
            b = static_cast<int>(160 + 90 * t);
        } else if (static_cast<int>(i) < lid_end) {
            r = 230, g = 200, b = 40;
        } else {
            (void)spout_end;
            r = 30, g = 70, b = 170;
        }
        // Y up to Z up: (x, y, z) -> (x, -z, y).
        ply += num(p[0]) + " " + num(-p[2]) + " " + num(p[1]) + " " + std::to_string(r) + " " + std::to_string(g) +
               " " + std::to_string(b) + "\n";
    }
    // The change of axes is a rotation, not a mirroring, so the faces keep their turn. PLY counts
    // vertices from 0 as the mesh does.
    for (const auto& f : m.f) {
        ply += std::to_string(f.size());
        for (int k : f) (ply += ' ') += std::to_string(k);
        ply += "\n";
    }
    return write_text(dir + "/vessel.ply", ply);
}

// A desk lamp: foot, arm and shade, each a node below the one before, the
// arm and the shade turned at their joints.
bool lamp(const std::string& dir)
{
    // Each part is modelled around its own joint at the origin, and the nodes below put it in
    // place. The order foot, arm, shade gives the mesh numbers the nodes use.
    std::vector<Mesh> parts(3);
    parts[0].lathe({{0.09, 0}, {0.09, 0.015}, {0.03, 0.03}, {0.012, 0.035}}, 16, {0, 0, 0}, 0);
    parts[1].box({-0.008, 0, -0.008}, {0.008, 0.32, 0.008}, 0);
    parts[2].lathe({{0.07, -0.09}, {0.03, 0}, {0.015, 0.02}}, 12, {0, 0, 0}, 1);
    std::vector<unsigned char> bin;
    auto put = [&](const void* p, size_t n) {
        const auto* c = static_cast<const unsigned char*>(p);
        bin.insert(bin.end(), c, c + n);
    };
    std::string views, accessors, meshes;
    for (size_t k = 0; k < parts.size(); ++k) {
        const Mesh& m = parts[k];
        // Starts outside the range of the coordinates, so the first vertex sets both ends. glTF
        // requires these bounds for positions.
        V3 lo{1e9, 1e9, 1e9}, hi{-1e9, -1e9, -1e9};
        const size_t pos_at = bin.size();
        for (const V3& p : m.v) {
            for (int i = 0; i < 3; ++i) {
                const float c = static_cast<float>(p[i]);
                put(&c, 4);
                lo[i] = std::min(lo[i], static_cast<double>(c));
                hi[i] = std::max(hi[i], static_cast<double>(c));
            }
        }
        // Positions take 12 bytes each, so the indices start on a multiple of 4 if the part does.
        // An odd number of triangles ends 2 bytes past one, and the zeros added after the loop
        // realign the next part; the view's length leaves them out.
        const size_t idx_at = bin.size();
        size_t count = 0;
        for (const auto& f : m.f)  // glTF holds triangles: fans of each face
            for (size_t i = 1; i + 1 < f.size(); ++i) {
                // A face of n corners gives n - 2 triangles, all from its first corner and in its
                // turn: 14 for a 16-sided cap. This holds for convex faces, as the boxes and
                // lathes make them.
                for (int q : {f[0], f[i], f[i + 1]}) {
                    // Indices are 16 bits wide and count within the part; the largest part, the
                    // foot, has 64 vertices.
                    const uint16_t u = static_cast<uint16_t>(q);
                    put(&u, 2);
                }
                count += 3;
            }
        while (bin.size() % 4) bin.push_back(0);
        // Views and accessors share one numbering: part k has its positions at 2k and its indices
        // at 2k + 1, so the shade uses 4 and 5.
        const std::string a = std::to_string(2 * k), b = std::to_string(2 * k + 1);
        views += std::string(k ? "," : "") + "{\"buffer\":0,\"byteOffset\":" + std::to_string(pos_at) +
                 ",\"byteLength\":" + std::to_string(idx_at - pos_at) + "},{\"buffer\":0,\"byteOffset\":" +
                 std::to_string(idx_at) + ",\"byteLength\":" + std::to_string(count * 2) + "}";
        accessors += std::string(k ? "," : "") + "{\"bufferView\":" + a + ",\"componentType\":5126,\"count\":" +
                     std::to_string(m.v.size()) + ",\"type\":\"VEC3\",\"min\":[" + num(lo[0]) + "," + num(lo[1]) +
                     "," + num(lo[2]) + "],\"max\":[" + num(hi[0]) + "," + num(hi[1]) + "," + num(hi[2]) +
                     "]},{\"bufferView\":" + b + ",\"componentType\":5123,\"count\":" + std::to_string(count) +
                     ",\"type\":\"SCALAR\"}";
        meshes += std::string(k ? "," : "") + "{\"primitives\":[{\"attributes\":{\"POSITION\":" + a +
                  "},\"indices\":" + b + ",\"material\":" + std::to_string(k == 2 ? 1 : 0) + "}]}";
    }
    // Quaternions about z for the joints: the arm leans 25 degrees, the shade 70 back.
    auto qz = [](double deg) {
        // A quaternion holds the half angle, hence 360 and not 180. For 25 degrees the result is
        // [0,0,0.21644,0.9763], in the order x, y, z, w.
        const double h = deg * std::numbers::pi / 360;
        return "[0,0," + num(std::sin(h)) + "," + num(std::cos(h)) + "]";
    };
    // Nodes, meshes and materials refer to each other by place in their arrays, so inserting one
    // renumbers the rest. A node's turn adds to its parent's: -95 on the arm's 25 leaves the shade
    // at -70, and its 0.33 is measured along the leaning arm.
    const std::string json =
        "{\"asset\":{\"version\":\"2.0\",\"generator\":\"makemodels\"},\"scene\":0,"
        "\"scenes\":[{\"nodes\":[0]}],"
        "\"nodes\":[{\"name\":\"lamp\",\"children\":[1]},"
        "{\"name\":\"foot\",\"mesh\":0,\"children\":[2]},"
        "{\"name\":\"arm\",\"mesh\":1,\"translation\":[0,0.03,0],\"rotation\":" + qz(25) + ",\"children\":[3]},"
        "{\"name\":\"shade\",\"mesh\":2,\"translation\":[0,0.33,0],\"rotation\":" + qz(-95) + "}],"
        "\"materials\":[{\"name\":\"steel\",\"pbrMetallicRoughness\":{\"baseColorFactor\":[0.6,0.62,0.66,1],"
        "\"metallicFactor\":1,\"roughnessFactor\":0.3}},"
        "{\"name\":\"shade\",\"alphaMode\":\"BLEND\",\"pbrMetallicRoughness\":{\"baseColorFactor\":[1,0.85,0.2,0.6],"
        "\"metallicFactor\":0,\"roughnessFactor\":0.8}}],"
        "\"meshes\":[" + meshes + "],\"accessors\":[" + accessors + "],\"bufferViews\":[" + views + "],"
        "\"buffers\":[{\"byteLength\":" + std::to_string(bin.size()) +
        ",\"uri\":\"data:application/octet-stream;base64," + base64(bin) + "\"}]}\n";
    return write_text(dir + "/lamp.gltf", json);
}

}  // namespace

int main(int argc, char** argv)
{
    pc::answer_help(argc, argv, "makemodels",
                    "Usage: makemodels DIR\n"
                    "Writes the project's sample models for plgconv into the folder DIR: a chair as OBJ\n"
                    "(chair.obj), a vessel as PLY with vertex colours (vessel.ply) and a desk lamp as glTF\n"
                    "with a node hierarchy (lamp.gltf).\n"
                    "  --help, --version\n");
    // A leading dash is taken for a mistyped option; a folder with such a name can be given as
    // ./-name.
    if (argc != 2 || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: makemodels DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    // The first model that fails ends the run with status 1, and those after it are not written.
    return chair(dir) && vessel(dir) && lamp(dir) ? 0 : 1;
}
