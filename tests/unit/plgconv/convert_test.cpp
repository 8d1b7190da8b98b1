// Whole conversions: round trips, figures, limits, colours, placement and
// bad input, with the output read back by the viewer's own readers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <cstdio>

#include <jpeglib.h>
#include <png.h>

#include "demo/render/color256.h"
#include "demo/world/mathinit.h"
#include "demo/world/segio.h"
#include "demo/world/segment.h"
#include "tools/makemodels/base64.h"
#include "tools/plgconv/colors.h"
#include "tools/plgconv/geometry.h"
#include "util.h"

namespace {

using namespace plgconv_test;

// Both paths start from the DESKVR_SOURCE_DIR macro, so the tests find their inputs in the source
// tree whatever directory they are run from.
const std::string worlds = std::string(DESKVR_SOURCE_DIR) + "/worlds";
const std::string models = std::string(DESKVR_SOURCE_DIR) + "/tools/plgconv/models";

// What save_plg writes for every object of a file, colour-map references kept.
std::string canonical(const std::string& plg)
{
    // Loads the objects and saves them again through one temporary stream. The result is the text
    // a faithful converter has to reproduce, free of the layout differences a hand-written source
    // may have.
    Objects objs;
    load_all(plg, &objs);
    EXPECT_EQ(objs.err, 0) << plg;
    std::FILE* f = std::tmpfile();
    for (OBJECT* o : objs.list) save_plg_colors(o, f, 0xFFFF);
    // After the last save the stream position equals the number of bytes written, which sizes the
    // string. The rewind then does double duty: it goes back to the start and is the positioning
    // call C requires between writing and reading one stream.
    std::string text(static_cast<size_t>(std::ftell(f)), 0);
    std::rewind(f);
    EXPECT_EQ(std::fread(text.data(), 1, text.size(), f), text.size());
    std::fclose(f);
    return text;
}

// Each sample goes PLG to OBJ to PLG with default options, and the final text is compared with
// canonical() of the source rather than with the source's own bytes.
TEST(RoundTrip, SampleObjectsComeBackByteForByteThroughObj)
{
    const std::string dir = fresh_dir();
    int checked = 0;
    for (const auto& e : fs::directory_iterator(worlds)) {
        // The directory also holds figures and colour maps, which this round trip does not cover.
        if (e.path().extension() != ".plg") continue;
        const std::string name = e.path().stem().string();
        const std::string obj = dir + "/" + name + ".obj", back = dir + "/" + name + ".plg";
        std::string error;
        ASSERT_TRUE(run({}, e.path().string(), obj, &error)) << error;
        ASSERT_TRUE(run({}, obj, back, &error)) << error;
        EXPECT_EQ(read(back), canonical(e.path().string())) << name;
        ++checked;
    }
    // A wrong path or an emptied directory would let the loop pass without checking anything, so
    // at least 11 samples must have been compared.
    EXPECT_GT(checked, 10);
}

TEST(RoundTrip, ObjThroughPlgKeepsPositionsFacesAndColours)
{
    const std::string dir = fresh_dir();
    const ObjFile source = parse_obj(models + "/chair.obj");
    const auto source_mtl = parse_mtl(models + "/chair.mtl");
    plgconv::Options o;
    // The chair's coordinates are multiplied by 1000 before they become integers, so rounding
    // moves a corner by at most half a world unit. That is where the 0.5 tolerance below comes
    // from.
    o.scale = 1000;
    std::string error;
    ASSERT_TRUE(run(o, models + "/chair.obj", dir + "/chair.plg", &error)) << error;
    Objects objs;
    load_all(dir + "/chair.plg", &objs);
    ASSERT_EQ(objs.err, 0);
    ASSERT_EQ(objs.list.size(), 1u);
    const OBJECT* chair = objs.list[0];
    // Equal counts mean no face was split, merged or dropped, which is what allows face i of the
    // output to be paired with face i of the source.
    ASSERT_EQ(chair->npolys, static_cast<int>(source.faces.size()));
    // Face by face: the same corners (to within the integer rounding, z
    // turned to run away from the viewer) and the nearest hue and shade.
    for (int i = 0; i < chair->npolys; ++i) {
        const POLYGON& p = chair->polys[i];
        const auto& f = source.faces[static_cast<size_t>(i)];
        ASSERT_EQ(p.npoints, static_cast<int>(f.size()));
        for (int k = 0; k < p.npoints; ++k) {
            // Corner k is matched with corner k, so the test also requires the order of the
            // corners and the starting corner to survive.
            const auto& s = source.v[static_cast<size_t>(f[static_cast<size_t>(k)])];
            EXPECT_LE(std::fabs(p.points[k]->x - 1000 * s[0]), 0.5);
            EXPECT_LE(std::fabs(p.points[k]->y - 1000 * s[1]), 0.5);
            // The plus sign allows for the turned axis: a source z of 0.25 should arrive as -250,
            // and -250 + 1000 * 0.25 is 0.
            EXPECT_LE(std::fabs(p.points[k]->z + 1000 * s[2]), 0.5);
        }
        const auto& kd = source_mtl.at(source.face_material[static_cast<size_t>(i)]);
        EXPECT_EQ(p.color, plgconv::nearest_color({kd[0], kd[1], kd[2]}, SURFACE_COSINE));
    }

    // The second leg starts from integer coordinates and applies no size, so the positions read
    // back are compared exactly, with z turned back again.
    ASSERT_TRUE(run({}, dir + "/chair.plg", dir + "/again.obj", &error)) << error;
    const ObjFile again = parse_obj(dir + "/again.obj");
    const auto again_mtl = parse_mtl(dir + "/again.mtl");
    ASSERT_EQ(again.faces.size(), source.faces.size());
    ASSERT_EQ(again.v.size(), static_cast<size_t>(chair->nverts));
    for (int i = 0; i < chair->nverts; ++i) {
        EXPECT_EQ(again.v[static_cast<size_t>(i)][0], chair->verts[i].x);
        EXPECT_EQ(again.v[static_cast<size_t>(i)][1], chair->verts[i].y);
        EXPECT_EQ(again.v[static_cast<size_t>(i)][2], -chair->verts[i].z);
    }
    for (size_t i = 0; i < again.faces.size(); ++i) {
        const auto& a = source_mtl.at(source.face_material[i]);
        const auto& b = again_mtl.at(again.face_material[i]);
        // The PLG holds a palette colour, so the Kd that comes back need not equal the source Kd.
        // Passing both through nearest_color with the same surface compares the chosen hue and
        // shade instead of the raw fractions.
        EXPECT_EQ(plgconv::nearest_color({a[0], a[1], a[2]}, 0), plgconv::nearest_color({b[0], b[1], b[2]}, 0)) << i;
    }
}

// plgfile statements name files beside the figure.
std::string figure_dir;
// An opener is handed just a name and a mode, so the directory has to come from figure_dir, which
// must be set before readseg is called.
std::FILE* open_beside(const char* name, const char* mode) { return std::fopen((figure_dir + "/" + name).c_str(), mode); }

// Converts one model twice with the same options, as a figure with a file per part and as one flat
// PLG, then uses the flat vertices as the reference for where the placed segments should stand.
TEST(Figure, PartsStandWhereTheFlatConversionPutsThem)
{
    const std::string dir = fresh_dir();
    plgconv::Options o;
    o.size = 250;
    o.floor = true;
    std::string error;
    ASSERT_TRUE(run(o, models + "/lamp.gltf", dir + "/lamp.fig", &error)) << error;
    ASSERT_TRUE(run(o, models + "/lamp.gltf", dir + "/flat.plg", &error)) << error;
    // The comparison depends on order, so the names are listed sorted, with '.' before '_'. It
    // also shows that the flat conversion wrote a single file and the figure one PLG for each of
    // its three parts.
    EXPECT_EQ(files_in(dir), (std::vector<std::string>{"flat.plg", "lamp.fig", "lamp_arm.plg", "lamp_foot.plg",
                                                        "lamp_shade.plg"}));
    Objects flat;
    load_all(dir + "/flat.plg", &flat);
    ASSERT_EQ(flat.list.size(), 3u);

    // The figure read as demo reads it, its segments updated.
    figure_dir = dir;
    set_readseg_opener(open_beside);
    OBJLIST* list = new_objlist();
    set_readseg_objlist(list);
    // The error code is a global that outlives a single read, so it is cleared here for the check
    // after readseg to speak of this figure alone.
    readseg_err = 0;
    std::FILE* f = std::fopen((dir + "/lamp.fig").c_str(), "r");
    ASSERT_NE(f, nullptr);
    SEGMENT* root = readseg(f, nullptr);
    std::fclose(f);
    // The opener and the object list are global settings of the reader. They are taken back before
    // the result is asserted, so a figure that fails to load does not leave this test's list and
    // directory in use by later tests.
    set_readseg_opener(nullptr);
    set_readseg_objlist(nullptr);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(readseg_err, 0);
    fill_sine();
    // The vertex comparison below needs the positions this call works out, so it has to run after
    // the whole tree is read and before any vertex is looked at.
    full_update_segment(root);
    // The shade hangs below the arm, below the foot.
    const SEGMENT* shade = find_segment_by_name(root, "shade");
    ASSERT_NE(shade, nullptr);
    ASSERT_NE(shade->parent, nullptr);
    EXPECT_STREQ(shade->parent->name, "arm");
    EXPECT_STREQ(shade->parent->parent->name, "foot");
    for (const OBJECT* want : flat.list) {
        // Segments are looked up by the names of the flat objects, so both kinds of output must
        // give a part the same name.
        const SEGMENT* s = find_segment_by_name(root, want->name);
        ASSERT_NE(s, nullptr) << want->name;
        ASSERT_NE(s->rep, nullptr);
        ASSERT_EQ(s->rep->nverts, want->nverts);
        for (int i = 0; i < want->nverts; ++i) {
            // Vertex i is compared with vertex i, so both outputs must list a part's vertices in
            // the same order. The 2 units leave room for rounding in the part's own file and again
            // in its placement.
            EXPECT_NEAR(s->rep->verts[i].x, want->verts[i].x, 2) << want->name << " " << i;
            EXPECT_NEAR(s->rep->verts[i].y, want->verts[i].y, 2) << want->name << " " << i;
            EXPECT_NEAR(s->rep->verts[i].z, want->verts[i].z, 2) << want->name << " " << i;
        }
    }
    // The callback deletes the object hanging on a segment as the tree is taken down; the list is
    // freed last, once the objects are gone.
    delete_segment(root, [](OBJECT* obj) { delete_obj(obj); });
    std::free(list);
}

// A wavy grid of n x n quads (no two of them in one plane), as OBJ.
std::string grid_obj(int n)
{
    // Writes (n + 1) * (n + 1) vertices row by row, then n * n quads. The sine and cosine heights
    // bend the quads, so coplanar merging cannot bring the count down and real simplification is
    // needed.
    std::string s;
    for (int i = 0; i <= n; ++i)
        for (int j = 0; j <= n; ++j)
            s += "v " + std::to_string(j) + " " + std::to_string(std::sin(i * 0.7) * std::cos(j * 0.9) * 0.8) + " " +
                 std::to_string(i) + "\n";
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            // OBJ numbers vertices from 1, so row i, column j is i * (n + 1) + j + 1. For n = 200
            // the first quad is 1 2 203 202 and the first quad of the next row starts at 202.
            const int a = i * (n + 1) + j + 1;
            s += "f " + std::to_string(a) + " " + std::to_string(a + 1) + " " + std::to_string(a + n + 2) + " " +
                 std::to_string(a + n + 1) + "\n";
        }
    return s;
}

TEST(Limits, AModelAboveTheReadersLimitsComesOutWithinThem)
{
    const std::string dir = fresh_dir();
    write(dir + "/grid.obj", grid_obj(200));  // 40000 quads on 40401 vertices
    // The reader's limit is noted where it, not the budget, decided.
    struct Case {
        // A budget of 0 means none was asked for, leaving the reader's limit of 32767 to decide.
        // The lower bounds catch a simplifier that overshoots: 500 polygons allowed must still
        // give at least 250.
        long budget;
        long at_most, at_least;
        bool noted;
    } cases[] = {{0, MAX_OBJ_COUNT, 20000, true}, {500, 500, 250, false}};
    for (const Case& k : cases) {
        plgconv::Options o;
        // The grid is 200 units wide, so a size of 4000 scales it by 20. That keeps neighbouring
        // vertices apart once they are rounded to integers.
        o.size = 4000;
        o.max_polygons = k.budget;
        plgconv::Report report;
        std::string error;
        ASSERT_TRUE(run(o, dir + "/grid.obj", dir + "/grid.plg", &error, &report)) << error;
        Objects objs;
        load_all(dir + "/grid.plg", &objs);
        ASSERT_EQ(objs.err, 0);
        ASSERT_EQ(objs.list.size(), 1u);
        EXPECT_LE(objs.list[0]->npolys, k.at_most);
        EXPECT_GE(objs.list[0]->npolys, k.at_least);
        EXPECT_LE(objs.list[0]->nverts, MAX_OBJ_COUNT);
        EXPECT_GE(report.simplified_from, 40000);  // quads bent out of their planes are split first
        // The report must give the count that was really written, as the reader finds it, not the
        // target handed to the simplifier.
        EXPECT_EQ(report.simplified_to, objs.list[0]->npolys);
        // The note has to quote the final polygon count along with the limit. With a budget of 500
        // the user's own figure is the tighter one, so the note must be absent.
        const bool noted = std::any_of(report.notes.begin(), report.notes.end(), [&](const std::string& n) {
            return n.find("the reader takes at most 32767: simplified to " + std::to_string(objs.list[0]->npolys) +
                          " polygons") != std::string::npos;
        });
        EXPECT_EQ(noted, k.noted) << "budget " << k.budget;
        for (const std::string& n : report.notes) EXPECT_EQ(n.find(" has "), std::string::npos) << n;
    }
}

TEST(Limits, PolygonsStayConvexAndWithinTheRenderersPointCount)
{
    const std::string dir = fresh_dir();
    std::string obj;
    for (int i = 0; i < 40; ++i)
    {
        char line[96];
        std::snprintf(line, sizeof line, "v %f %f 0\n", std::cos(i * M_PI / 20), std::sin(i * M_PI / 20));
        obj += line;
    }
    // These six points become vertices 41 to 46, the outline of the L. The trailing "f" opens the
    // face statement of the circle, which the next loop completes with the indices 1 to 40.
    obj += "v 3 0 0\nv 3 2 0\nv 5 2 0\nv 5 1 0\nv 4 1 0\nv 4 0 0\nf";
    for (int i = 1; i <= 40; ++i) (obj += ' ') += std::to_string(i);
    // The indices run backwards through the outline, which makes the L counter-clockwise like the
    // circle, so both faces look the same way.
    obj += "\nf 41 46 45 44 43 42\n";  // an L, concave
    write(dir + "/shapes.obj", obj);
    plgconv::Options o;
    o.scale = 100;
    // With merging on, the checks below also cover polygons that merging has put together, which
    // must keep to the same limits as split ones.
    o.merge = true;
    std::string error;
    ASSERT_TRUE(run(o, dir + "/shapes.obj", dir + "/shapes.plg", &error)) << error;
    Objects objs;
    load_all(dir + "/shapes.plg", &objs);
    ASSERT_EQ(objs.list.size(), 1u);
    double area = 0;
    for (int i = 0; i < objs.list[0]->npolys; ++i) {
        const POLYGON& p = objs.list[0]->polys[i];
        EXPECT_LE(p.npoints, plgconv::MAX_POLY_POINTS);
        // A part holding just this polygon's points, indexed 0 to npoints - 1, lets the geometry
        // functions judge the output as the viewer's reader loaded it.
        plgconv::Part part;
        plgconv::Face face;
        for (int k = 0; k < p.npoints; ++k) {
            part.verts.push_back({double(p.points[k]->x), double(p.points[k]->y), double(p.points[k]->z)});
            face.idx.push_back(k);
        }
        EXPECT_TRUE(plgconv::drawable(part, face)) << i;
        const plgconv::Vec3 n = plgconv::face_normal(part, face);
        // The normal's length is twice the polygon's area, hence the halving. The sum would show a
        // piece lost or covered twice while splitting, which the per-polygon checks cannot see.
        area += std::sqrt(plgconv::dot(n, n)) / 2;
    }
    // The circle of radius 100 as a 40-gon and the L of three squares of 100.
    EXPECT_NEAR(area, 20 * 100 * 100 * std::sin(M_PI / 20) + 30000, 300);
}

TEST(Winding, AnInsideOutCubeIsTurnedToFaceOutward)
{
    const std::string dir = fresh_dir();
    write(dir + "/cube.obj",
          "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nv 0 0 1\nv 1 0 1\nv 0 1 1\nv 1 1 1\n"
          "f 1 3 7 5\nf 2 6 8 4\nf 1 5 6 2\nf 3 4 8 7\nf 1 2 4 3\nf 5 7 8 6\n");  // every face inward
    plgconv::Options o;
    o.size = 200;
    // Centring puts the origin inside the cube, which then reaches from -100 to 100 on each axis.
    // The outward test below relies on this.
    o.center = true;
    plgconv::Report report;
    std::string error;
    ASSERT_TRUE(run(o, dir + "/cube.obj", dir + "/cube.plg", &error, &report)) << error;
    // Every face of the source is wound inward, so each of the six must be counted as turned.
    EXPECT_EQ(report.flipped, 6);
    Objects objs;
    load_all(dir + "/cube.plg", &objs);
    ASSERT_EQ(objs.list.size(), 1u);
    // The viewer's own normals point away from the centre.
    for (int i = 0; i < objs.list[0]->npolys; ++i) {
        const POLYGON& p = objs.list[0]->polys[i];
        double c[3] = {0, 0, 0};
        for (int k = 0; k < p.npoints; ++k) {
            c[0] += p.points[k]->x;
            c[1] += p.points[k]->y;
            c[2] += p.points[k]->z;
        }
        // The sum of the corners points from the origin towards the face; on the side x = 100 it
        // is (400, 0, 0). Only the sign of the product matters, so the sum need not be divided by
        // the number of corners.
        EXPECT_GT(c[0] * p.nx + c[1] * p.ny + c[2] * p.nz, 0) << i;
    }
}

bool write_png(const std::string& path, uint8_t r, uint8_t g, uint8_t b)
{
    png_image image;
    // libpng's simplified interface expects the structure zeroed and its version set before use;
    // the fields after that describe the picture.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = 4;
    image.height = 4;
    image.format = PNG_FORMAT_RGB;
    // 4 x 4 pixels of 3 bytes make 48. The row stride of 0 in the write call tells libpng that the
    // rows follow each other without padding.
    std::vector<uint8_t> pixels(48);
    for (size_t i = 0; i < pixels.size(); i += 3) {
        pixels[i] = r;
        pixels[i + 1] = g;
        pixels[i + 2] = b;
    }
    return png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr) != 0;
}

// A glTF quad of two triangles whose base colour is a PNG picture inside the
// file: its left half blue, its right half white.
std::string textured_gltf()
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = 8;
    image.height = 8;
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> pixels(8 * 8 * 3);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            for (int c = 0; c < 3; ++c) pixels[3 * (8 * y + x) + c] = x < 4 ? (c == 2 ? 255 : 0) : 255;
    png_alloc_size_t size = 0;
    // With no buffer given, this call just reports the size the PNG will need; the second call
    // writes it into a vector of that size.
    png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr);
    std::vector<uint8_t> png(size);
    png_image_write_to_memory(&image, png.data(), &size, 0, pixels.data(), 0, nullptr);
    // Texture u equals x at all four corners, so the split between blue and white runs down the
    // middle of the tile at x = 0.5.
    const float pos[12] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    const float uv[8] = {0, 1, 1, 1, 1, 0, 0, 0};
    const uint16_t idx[6] = {0, 1, 2, 0, 2, 3};
    // Positions, texture coordinates and indices lie back to back: 48 + 32 + 12 = 92 bytes. The
    // byte offsets 0, 48 and 80 and the lengths in the JSON below repeat this layout and must
    // change along with it.
    std::vector<uint8_t> bin(sizeof pos + sizeof uv + sizeof idx);
    std::memcpy(bin.data(), pos, sizeof pos);
    std::memcpy(bin.data() + sizeof pos, uv, sizeof uv);
    std::memcpy(bin.data() + sizeof pos + sizeof uv, idx, sizeof idx);
    // The metallic factor is written out because glTF takes 1 when it is left out, and the test
    // expects the tile to have the ordinary surface, not a metal one.
    return "{\"asset\":{\"version\":\"2.0\"},\"scene\":0,\"scenes\":[{\"nodes\":[0]}],"
           "\"nodes\":[{\"name\":\"tile\",\"mesh\":0}],"
           "\"meshes\":[{\"primitives\":[{\"attributes\":{\"POSITION\":0,\"TEXCOORD_0\":1},\"indices\":2,\"material\":0}]}],"
           "\"materials\":[{\"pbrMetallicRoughness\":{\"baseColorTexture\":{\"index\":0},\"metallicFactor\":0}}],"
           "\"textures\":[{\"source\":0}],"
           "\"images\":[{\"uri\":\"data:image/png;base64," + base64(png) + "\"}],"
           "\"accessors\":[{\"bufferView\":0,\"componentType\":5126,\"count\":4,\"type\":\"VEC3\",\"min\":[0,0,0],\"max\":[1,1,0]},"
           "{\"bufferView\":1,\"componentType\":5126,\"count\":4,\"type\":\"VEC2\"},"
           "{\"bufferView\":2,\"componentType\":5123,\"count\":6,\"type\":\"SCALAR\"}],"
           "\"bufferViews\":[{\"buffer\":0,\"byteOffset\":0,\"byteLength\":48},{\"buffer\":0,\"byteOffset\":48,\"byteLength\":32},"
           "{\"buffer\":0,\"byteOffset\":80,\"byteLength\":12}],"
           "\"buffers\":[{\"byteLength\":92,\"uri\":\"data:application/octet-stream;base64," + base64(bin) + "\"}]}";
}

// A JPEG picture of one colour.
bool write_jpeg(const std::string& path, uint8_t r, uint8_t g, uint8_t b)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    // The error manager has to be in place before jpeg_create_compress, which may already report
    // through it.
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, f);
    cinfo.image_width = 16;
    cinfo.image_height = 16;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // The defaults depend on the input colour space, so in_color_space must be set before this
    // call.
    jpeg_set_defaults(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<uint8_t> row(16 * 3);
    for (size_t i = 0; i < row.size(); i += 3) row[i] = r, row[i + 1] = g, row[i + 2] = b;
    // jpeg_write_scanlines advances next_scanline itself, so the same row buffer is written 16
    // times.
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // Buffered bytes may not reach the disk until the file is closed, so a failed close counts as
    // a failed write.
    return std::fclose(f) == 0;
}

// Each input isolates one source of colour, and the words of the resulting polygons are compared
// in face order with what that source should give.
TEST(Colour, FacesTakeMaterialVertexAndTextureColoursAndSurfaces)
{
    const std::string dir = fresh_dir();
    ASSERT_TRUE(write_png(dir + "/green.png", 0, 255, 0));
    ASSERT_TRUE(write_jpeg(dir + "/magenta.jpg", 255, 0, 255));
    write(dir + "/m.mtl",
          "newmtl red\nKd 1 0 0\nnewmtl steel\nKd 0 0 1\nPm 1\nnewmtl clear\nKd 1 1 0\nd 0.4\n"
          "newmtl leaf\nKd 1 1 1\nmap_Kd green.png\nnewmtl plum\nKd 1 1 1\nmap_Kd magenta.jpg\n");
    // All faces of an OBJ share these four corners. Texture coordinates are present, but the faces
    // that should show a plain material colour do not refer to them.
    const std::string quad = "v 0 0 0\nv 0 1 0\nv 1 1 0\nv 1 0 0\nvt 0 0\nvt 0 1\nvt 1 1\nvt 1 0\n";
    write(dir + "/m.obj", "mtllib m.mtl\n" + quad +
                              "usemtl red\nf 1 2 3 4\nusemtl steel\nf 1 2 3 4\nusemtl clear\nf 1 2 3 4\n"
                              "usemtl leaf\nf 1/1 2/2 3/3 4/4\nusemtl plum\nf 1/1 2/2 3/3 4/4\n");
    // Three corners are magenta and one is black, so the average is 191 of 255, three quarters of
    // full magenta. That gives the shade CC in 0x1CCC, where the full colour in plum gives FF.
    write(dir + "/v.ply",
          "ply\nformat ascii 1.0\nelement vertex 4\nproperty float x\nproperty float y\nproperty float z\n"
          "property uchar red\nproperty uchar green\nproperty uchar blue\nelement face 1\n"
          "property list uchar int vertex_indices\nend_header\n"
          "0 0 0 255 0 255\n1 0 0 255 0 255\n1 1 0 0 0 0\n0 1 0 255 0 255\n4 0 1 2 3\n");
    // Materials named after a word, as the OBJ writer names them: the exact
    // word while the colour is the word's, else the new colour on the word's surface.
    const plgconv::RGB steel = plgconv::word_rgb(0x2FAA);
    // plg_2FAA carries its own word's colour and must come back as 0x2FAA. plg_2FAB is given red
    // instead, so it keeps the surface digit 2 of its name and takes red's 1FF, making 0x21FF.
    write(dir + "/n.mtl", "newmtl plg_2FAA\nKd " + std::to_string(steel.r) + " " + std::to_string(steel.g) + " " +
                              std::to_string(steel.b) + "\nnewmtl plg_2FAB\nKd 1 0 0\n");
    write(dir + "/n.obj", "mtllib n.mtl\n" + quad + "usemtl plg_2FAA\nf 1 2 3 4\nusemtl plg_2FAB\nf 1 2 3 4\n");
    write(dir + "/t.gltf", textured_gltf());
    // The tile's triangles lie a quarter and three quarters over the blue half.
    const uint16_t paler = plgconv::nearest_color({0.75, 0.75, 1}, SURFACE_COSINE);
    const uint16_t bluer = plgconv::nearest_color({0.25, 0.25, 1}, SURFACE_COSINE);
    // If both averages fell on one palette colour, the expected list could not tell the two
    // triangles apart.
    ASSERT_NE(paler, bluer);
    struct Case {
        std::string input;
        // -1 leaves the surface to each material. A given surface replaces it on every face while
        // hue and shade stay, so steel's 0x2BFF becomes 0x0BFF under SURFACE_ABSOLUTE.
        int surface;
        std::vector<uint16_t> want;
    } cases[] = {
        {"n.obj", -1, {0x2FAA, 0x21FF}},
        {"t.gltf", -1, {paler, bluer}},
        {"m.obj", -1, {0x11FF, 0x2BFF, 0x36FF, 0x18FF, 0x1CFF}},
        {"m.obj", SURFACE_ABSOLUTE, {0x01FF, 0x0BFF, 0x06FF, 0x08FF, 0x0CFF}},
        {"v.ply", -1, {0x1CCC}},  // the corners' average, not any one corner's colour
    };
    for (const Case& k : cases) {
        plgconv::Options o;
        o.scale = 100;
        o.surface = k.surface;
        std::string error;
        ASSERT_TRUE(run(o, dir + "/" + k.input, dir + "/out.plg", &error)) << error;
        Objects objs;
        load_all(dir + "/out.plg", &objs);
        ASSERT_EQ(objs.list.size(), 1u);
        std::vector<uint16_t> got;
        for (int i = 0; i < objs.list[0]->npolys; ++i) got.push_back(objs.list[0]->polys[i].color);
        EXPECT_EQ(got, k.want) << k.input << " " << k.surface;
    }
}

TEST(Placement, SizeFloorCentreAndTheUpAxis)
{
    const std::string dir = fresh_dir();
    // A box 1 x 2 x 4 standing from z = 10 up to 14 in a Z-up source.
    write(dir + "/box.obj",
          "v 0 0 10\nv 1 0 10\nv 0 2 10\nv 1 2 10\nv 0 0 14\nv 1 0 14\nv 0 2 14\nv 1 2 14\n"
          "f 1 5 7 3\nf 2 4 8 6\nf 1 2 6 5\nf 3 7 8 4\nf 1 3 4 2\nf 5 6 8 7\n");
    struct Case {
        char up;
        bool floor, center;
        // The longest side is 4, so a size of 1000 means 250 world units per source unit: the
        // sides 1, 2 and 4 become 250, 500 and 1000. In the first case z from 10 to 14 therefore
        // becomes -2500 to -3500.
        double lo[3], hi[3];
    } cases[] = {
        {'y', false, false, {0, 0, -3500}, {250, 500, -2500}},  // z turns to run away from the viewer
        {'z', true, false, {-125, 0, -250}, {125, 1000, 250}},  // height 4 becomes y; base on y = 0
        {'y', false, true, {-125, -250, -500}, {125, 250, 500}},
    };
    for (const Case& k : cases) {
        plgconv::Options o;
        o.size = 1000;
        o.up = k.up;
        // The floor option also centres x and z, as the second case shows: only y starts at 0,
        // while x runs from -125 to 125 and z from -250 to 250.
        o.floor = k.floor;
        o.center = k.center;
        std::string error;
        ASSERT_TRUE(run(o, dir + "/box.obj", dir + "/box.plg", &error)) << error;
        Objects objs;
        load_all(dir + "/box.plg", &objs);
        ASSERT_EQ(objs.list.size(), 1u);
        // The starting bounds lie far outside every expected box, so the first vertex replaces
        // them all.
        double lo[3] = {1e9, 1e9, 1e9}, hi[3] = {-1e9, -1e9, -1e9};
        for (int i = 0; i < objs.list[0]->nverts; ++i) {
            const double v[3] = {double(objs.list[0]->verts[i].x), double(objs.list[0]->verts[i].y),
                                 double(objs.list[0]->verts[i].z)};
            for (int a = 0; a < 3; ++a) {
                lo[a] = std::min(lo[a], v[a]);
                hi[a] = std::max(hi[a], v[a]);
            }
        }
        for (int a = 0; a < 3; ++a) {
            EXPECT_NEAR(lo[a], k.lo[a], 0.5) << k.up << " axis " << a;
            EXPECT_NEAR(hi[a], k.hi[a], 0.5) << k.up << " axis " << a;
        }
    }
    // At the source's own scale, asked for, the box is 4 units long, which
    // the converter points out.
    plgconv::Report report;
    std::string error;
    plgconv::Options own;
    // Marks the scale as asked for, so the converter keeps the source's units instead of choosing
    // a size itself, as it does in the next test.
    own.scale_given = true;
    ASSERT_TRUE(run(own, dir + "/box.obj", dir + "/box.plg", &error, &report)) << error;
    EXPECT_TRUE(std::any_of(report.notes.begin(), report.notes.end(), [](const std::string& n) {
        return n.find("only 4 world units across") != std::string::npos;
    }));
}

// Neither --size nor --scale: a small model is sized so that whole world
// units keep all its faces, and the converter says so; a large one stays.
TEST(Placement, ASmallModelWithoutASizeKeepsItsFaces)
{
    const std::string dir = fresh_dir();
    // A 10-unit model whose faces are a tenth of a unit apart.
    std::string obj;
    int v = 0;
    for (int i = 0; i < 100; ++i) {
        // Triangle i starts at x = i / 10 and is 0.05 wide, so the last one ends at 9.9 + 0.05 =
        // 9.95, the extent the note must quote. Sized to 400, that is a factor of about 40, and an
        // edge of 0.05 grows to about 2 units.
        const double x = i * 0.1;
        obj += "v " + std::to_string(x) + " 0 0\nv " + std::to_string(x + 0.05) + " 0 0\nv " + std::to_string(x) +
               " 0.05 0.1\n";
        obj += "f " + std::to_string(v + 1) + " " + std::to_string(v + 2) + " " + std::to_string(v + 3) + "\n";
        v += 3;
    }
    write(dir + "/small.obj", obj);
    plgconv::Report report;
    std::string error;
    ASSERT_TRUE(run({}, dir + "/small.obj", dir + "/small.plg", &error, &report)) << error;
    EXPECT_EQ(report.out_polygons, 100) << "every face kept";
    EXPECT_TRUE(std::any_of(report.notes.begin(), report.notes.end(), [](const std::string& n) {
        return n.find("no --size or --scale: sized from 9.95 to 400 world units across") != std::string::npos;
    })) << (report.notes.empty() ? "" : report.notes[0]);
    plgconv::Options own;
    // At scale 1 the third corner's offsets of 0.05 and 0.1 round to 0, so it lands on the first
    // corner. Every triangle then has at most two distinct corners and no area, and the conversion
    // must fail.
    own.scale_given = true;
    ASSERT_FALSE(run(own, dir + "/small.obj", dir + "/small1.plg", &error, &report))
        << "at one unit per unit the faces fall together";

    // 60 units across: as it is.
    std::string big;
    big = "v 0 0 0\nv 60 0 0\nv 0 30 10\nf 1 2 3\n";
    write(dir + "/big.obj", big);
    plgconv::Report big_report;
    ASSERT_TRUE(run({}, dir + "/big.obj", dir + "/big.plg", &error, &big_report)) << error;
    EXPECT_FALSE(std::any_of(big_report.notes.begin(), big_report.notes.end(),
                             [](const std::string& n) { return n.find("sized from") != std::string::npos; }));
}

TEST(BadInput, OneLineNamingTheFileAndNothingWritten)
{
    const std::string dir = fresh_dir();
    // The length is passed explicitly because the text contains a zero byte, at which a plain C
    // string would end.
    write(dir + "/junk.obj", std::string("\x01\x02\xff garbage \x00 more", 18));
    write(dir + "/empty.obj", "# nothing here\n");
    write(dir + "/points.obj", "v 0 0 0\nv 1 0 0\n");
    write(dir + "/nan.obj", "v nan 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    write(dir + "/thing.xyz", "what is this\n");
    // The header claims a billion faces in a file with one. The expected message adds the 3
    // vertices to them, so the refusal has to come from the declared counts and not from an
    // attempt to allocate or read that much.
    write(dir + "/huge.ply",
          "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\nproperty float z\n"
          "element face 1000000000\nproperty list uchar int vertex_indices\nend_header\n0 0 0\n1 0 0\n0 1 0\n"
          "3 0 1 2\n");
    write(dir + "/huge.off", "OFF\n3 1000000000 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n");
    write(dir + "/endless.ply", "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\n");
    // The name does not end in .ply, yet the expected message counts PLY elements, so the check
    // must follow the content of the file and not its extension.
    write(dir + "/ply.txt", "ply\nformat ascii 1.0\nelement vertex 3000000\nproperty float x\nend_header\n");
    std::string stl(84, '\0');
    // A binary STL keeps its triangle count in the four bytes after an 80-byte header, low byte
    // first: 0x3B9ACA00 is 1000000000. Just one 50-byte triangle record follows.
    stl[80] = 0x00, stl[81] = static_cast<char>(0xCA), stl[82] = static_cast<char>(0x9A), stl[83] = 0x3B;  // 1e9
    write(dir + "/huge.stl", stl + std::string(50, '\0'));
    // The header promises three vertices and one polygon, but the file ends after two vertices.
    write(dir + "/bad.plg", "thing 3 1\n0 0 0\n1 0 0\n");
    // All three vertices coincide, so the model has no extent that could be scaled to the size of
    // 100 given in its case.
    write(dir + "/flat.obj", "v 1 1 1\nv 1 1 1\nv 1 1 1\nf 1 2 3\n");
    struct Case {
        std::string input, output, says;
        double size;
    } cases[] = {
        {"missing.obj", "out.plg", "cannot be opened", 0},
        {"junk.obj", "out.plg", "", 0},
        {"empty.obj", "out.plg", "", 0},
        {"points.obj", "out.plg", "no faces", 0},
        {"nan.obj", "out.plg", "NaN", 0},
        {"thing.xyz", "out.plg", "cannot be read as a model", 0},
        {"huge.ply", "out.plg", "1000000003 elements", 0},
        {"huge.off", "out.fig", "1000000003 elements", 0},
        {"endless.ply", "out.plg", "no end_header", 0},
        {"ply.txt", "out.plg", "3000000 elements", 0},
        {"huge.stl", "out.plg", "cannot be read as a model", 0},
        {"bad.plg", "out.obj", "load error -4", 0},
        {"flat.obj", "out.plg", "extent", 100},
        {"nan.obj", "out.txt", "must end in .plg", 0},
        {"points.obj", "points.obj", "overwrite the input", 0},
    };
    for (const Case& k : cases) {
        // The output is put back before each case, so damage done by one case cannot show up in
        // the next. The listing is taken afterwards and thus includes it.
        write(dir + "/out.plg", "keep me\n");
        const std::vector<std::string> before = files_in(dir);
        plgconv::Options o;
        o.size = k.size;
        std::string error;
        EXPECT_FALSE(run(o, dir + "/" + k.input, dir + "/" + k.output, &error)) << k.input;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        // The message names the file at fault: the input in general, but the output where its
        // extension is what is refused.
        EXPECT_NE(error.find(k.output == "out.txt" ? k.output : k.input), std::string::npos) << error;
        EXPECT_NE(error.find(k.says), std::string::npos) << k.input << ": " << error;
        EXPECT_EQ(read(dir + "/out.plg"), "keep me\n") << k.input;
        // The same listing as before means that no partial output, part file or material file was
        // left behind.
        EXPECT_EQ(files_in(dir), before) << k.input;
    }
}

}  // namespace

namespace {

// Repeats the conversions behind the models kept in the worlds directory and compares every
// resulting file byte for byte. A change to the converter that alters its output also needs those
// files made anew with these options.
TEST(Sample, TheWorldsConvertedModelsAreWhatTheReadmeCommandsMake)
{
    const std::string dir = fresh_dir();
    // --size S --floor --merge, with --up and --max-polygons where given.
    struct Case {
        std::string model, output;
        double size;
        char up;
        long budget;
        // Every file the conversion should write is listed, so a figure is compared together with
        // its part files.
        std::vector<std::string> files;
    } cases[] = {
        {"chair.obj", "chair.plg", 420, 'y', 0, {"chair.plg"}},
        {"vessel.ply", "vessel.plg", 150, 'z', 200, {"vessel.plg"}},
        {"lamp.gltf", "lamp.fig", 240, 'y', 0, {"lamp.fig", "lamp_foot.plg", "lamp_arm.plg", "lamp_shade.plg"}},
    };
    for (const Case& k : cases) {
        plgconv::Options o;
        o.size = k.size;
        o.floor = true;
        o.merge = true;
        o.up = k.up;
        o.max_polygons = k.budget;
        std::string error;
        ASSERT_TRUE(run(o, models + "/" + k.model, dir + "/" + k.output, &error)) << error;
        for (const std::string& f : k.files) EXPECT_EQ(read(dir + "/" + f), read(worlds + "/" + f)) << f;
    }
}

}  // namespace

namespace {

TEST(Figure, AFigureGoesToObjWhereItStandsWithItsMappedColours)
{
    const std::string dir = fresh_dir();
    std::string error;
    // The table: a top carried by four legs; the arm: colours from its colour map.
    ASSERT_TRUE(run({}, worlds + "/table.fig", dir + "/table.obj", &error)) << error;
    const ObjFile table = parse_obj(dir + "/table.obj");
    // Five boxes of 8 corners and 6 sides each: the vertices of different parts are not joined,
    // even where a leg meets the top.
    EXPECT_EQ(table.v.size(), 5u * 8);
    EXPECT_EQ(table.faces.size(), 5u * 6);
    double lo[3] = {1e9, 1e9, 1e9}, hi[3] = {-1e9, -1e9, -1e9};
    for (const auto& v : table.v)
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::min(lo[a], v[a]);
            hi[a] = std::max(hi[a], v[a]);
        }
    // Legs 200 long at (+-270, +-170), the top 600 by 400 and 20 thick above them.
    EXPECT_EQ(lo[0], -300);
    EXPECT_EQ(hi[0], 300);
    EXPECT_EQ(lo[1], 0);
    // The legs reach 200 and the top adds its thickness of 20. These figures are whole numbers, so
    // they are compared without a tolerance.
    EXPECT_EQ(hi[1], 220);
    EXPECT_EQ(lo[2], -200);
    EXPECT_EQ(hi[2], 200);

    ASSERT_TRUE(run({}, worlds + "/arm.fig", dir + "/arm.obj", &error)) << error;
    std::vector<uint16_t> map(COLORMAP_MAX);
    std::FILE* m = std::fopen((worlds + "/arm.map").c_str(), "r");
    ASSERT_NE(m, nullptr);
    const int entries = read_colormap(m, map.data(), COLORMAP_MAX);
    std::fclose(m);
    const ObjFile arm = parse_obj(dir + "/arm.obj");
    // Without any face the loop below would check nothing and the test would pass.
    ASSERT_FALSE(arm.faces.empty());
    for (const std::string& name : arm.face_material) {
        unsigned word = 0;
        ASSERT_EQ(std::sscanf(name.c_str(), "plg_%4X", &word), 1) << name;
        // The material name carries the colour word in hex, which must be a word the map resolves
        // to and not the reference stored in the arm's files. Just the entries really read are
        // searched, since the rest of the vector is zero filler; a count of 1 also requires the
        // word to stand in the map once.
        EXPECT_EQ(std::count(map.begin(), map.begin() + entries, word), 1) << name << " is not an entry of the map";
    }
}

}  // namespace
