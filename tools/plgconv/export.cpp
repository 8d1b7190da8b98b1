// PLG, figure and OBJ writers.
#include "tools/plgconv/export.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <numbers>
#include <set>

#include <sys/stat.h>
#include <unistd.h>

#include "demo/render/color256.h"
#include "demo/world/plg.h"
#include "demo/world/segio.h"
#include "demo/world/segment.h"
#include "tools/plgconv/colors.h"

namespace plgconv {

namespace fs = std::filesystem;

OutputSet::~OutputSet()
{
    for (Entry& e : entries_) {
        if (e.stream) std::fclose(e.stream);
        if (!committed_) std::remove(e.temp.c_str());
    }
}

std::FILE* OutputSet::open(const std::string& target, std::string* error)
{
    // mkstemp needs the six X at the end and overwrites them in place, so temp holds the real name
    // afterwards. Being in the target's directory keeps the later rename on one file system.
    std::string temp = target + ".XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0) {
        *error = target + ": cannot be written: " + std::strerror(errno);
        return nullptr;
    }
    std::FILE* f = fdopen(fd, "w");
    if (!f) {
        *error = target + ": cannot be written: " + std::strerror(errno);
        close(fd);
        std::remove(temp.c_str());
        return nullptr;
    }
    // The set owns the stream from here on: callers write to it and may flush it, but closing it
    // is left to commit or the destructor.
    entries_.push_back({target, temp, f});
    return f;
}

std::string OutputSet::temporary(const std::string& target) const
{
    for (const Entry& e : entries_)
        if (e.target == target) return e.temp;
    return {};
}

bool OutputSet::commit(std::string* error)
{
    for (Entry& e : entries_) {
        // The writers do not check each fprintf; the stream's error flag keeps an earlier failure
        // until it is looked at here. The stream is closed even when the flush failed, and its
        // pointer cleared so that the destructor does not close it again.
        const bool failed = e.stream && (std::ferror(e.stream) || std::fflush(e.stream) != 0);
        const bool closed = e.stream && std::fclose(e.stream) == 0;
        e.stream = nullptr;
        if (failed || !closed) {
            *error = e.target + ": cannot be written: " + std::strerror(errno ? errno : EIO);
            return false;
        }
        // Temporaries are made private; the output gets the usual permissions.
        const mode_t mask = umask(0);
        // umask can only be read by setting it, so the old value is put straight back. With a mask
        // of 022 the file gets 0644.
        umask(mask);
        chmod(e.temp.c_str(), 0666 & ~mask);
    }
    // Renaming starts only when every stream has been flushed and closed, so a write error found
    // above leaves the targets untouched.
    for (Entry& e : entries_) {
        if (std::rename(e.temp.c_str(), e.target.c_str()) != 0) {
            *error = e.target + ": cannot be written: " + std::strerror(errno);
            return false;
        }
    }
    committed_ = true;
    return true;
}

std::string plain_name(const std::string& name, const std::string& fallback)
{
    // Each byte outside the allowed set becomes one underscore, so "Left arm" gives "Left_arm". A
    // name of nothing but "_" and "." is replaced by the fallback, which is used as given.
    std::string out;
    for (char c : name) {
        const unsigned char u = static_cast<unsigned char>(c);
        out += (std::isalnum(u) || c == '_' || c == '-' || c == '.') ? c : '_';
        if (out.size() == static_cast<size_t>(PLG_NAME_MAX)) break;
    }
    if (out.empty() || out.find_first_not_of("_.") == std::string::npos) out = fallback;
    return out;
}

namespace {

// The part as an object of the viewer's, in its own frame.
OBJECT* object_of(const Part& part, const std::string& name, std::string* error)
{
    // The caller owns the object and frees it with delete_obj. The part's rot and pos are not
    // looked at.
    OBJECT* obj = new_obj(static_cast<int>(part.verts.size()), static_cast<int>(part.faces.size()), name.c_str());
    if (!obj) {
        *error = name + ": " + std::to_string(part.verts.size()) + " vertices and " +
                 std::to_string(part.faces.size()) + " polygons do not make an object";
        return nullptr;
    }
    for (const Vec3& v : part.verts)
        add_vertex(obj, static_cast<int32_t>(std::lround(v.x)), static_cast<int32_t>(std::lround(v.y)),
                   static_cast<int32_t>(std::lround(v.z)));
    for (const Face& f : part.faces) {
        POLYGON* p = add_poly(obj, f.color, static_cast<int>(f.idx.size()));
        for (int i : f.idx) add_point(obj, p, i);
    }
    compute_obj(obj);
    return obj;
}

// Reads a written PLG file back with the viewer's reader: every object must
// come back with its counts.
bool verify_plg(const std::string& temp, const std::string& target, const std::vector<std::pair<int, int>>& counts,
                std::string* error)
{
    std::FILE* in = std::fopen(temp.c_str(), "r");
    if (!in) {
        *error = target + ": cannot be read back";
        return false;
    }
    // The reader's offset, scale and colour map are settings that outlive a call, so they are set
    // to neutral values before reading.
    set_loadplg_offset(0, 0, 0);
    set_loadplg_scale(1, 1, 1);
    set_loadplg_colormap(nullptr, 0);
    size_t n = 0;
    bool ok = true;
    // The loop goes on after a mismatch so that each object read is also freed, and n is tested
    // before counts is indexed. Comparing n with the expected number afterwards catches missing
    // objects.
    while (OBJECT* obj = load_plg(in)) {
        ok = ok && n < counts.size() && obj->nverts == counts[n].first && obj->npolys == counts[n].second;
        ++n;
        delete_obj(obj);
    }
    std::fclose(in);
    if (!ok || load_err != 0 || n != counts.size()) {
        *error = target + ": the viewer's reader does not take the written file back (load error " +
                 std::to_string(load_err) + ")";
        return false;
    }
    return true;
}

bool write_objects(const std::vector<const Part*>& parts, const std::vector<std::string>& names,
                   const std::string& path, OutputSet* out, std::string* error)
{
    std::FILE* f = out->open(path, error);
    if (!f) return false;
    std::vector<std::pair<int, int>> counts;
    for (size_t i = 0; i < parts.size(); ++i) {
        OBJECT* obj = object_of(*parts[i], names[i], error);
        if (!obj) return false;
        save_plg_colors(obj, f, 0xFFFF);
        counts.push_back({obj->nverts, obj->npolys});
        delete_obj(obj);
    }
    // verify_plg opens the temporary by name through a stream of its own, so what is buffered in f
    // has to reach the file first.
    if (std::fflush(f) != 0) {
        *error = path + ": cannot be written: " + std::strerror(errno);
        return false;
    }
    return verify_plg(out->temporary(path), path, counts, error);
}

// Angles (degrees, about x, y, z) whose segment matrix is the rotation r.
void segment_angles(const Mat3& r, double* rx, double* ry, double* rz)
{
    const double deg = 180 / std::numbers::pi;
    // r[2][1] is the sine of the x angle; the clamp guards asin against a value such as
    // 1.0000000002 left by rounding.
    const double sx = std::max(-1.0, std::min(1.0, r[2][1]));
    *rx = std::asin(sx) * deg;
    // The entries used here carry the cosine of x as a common factor, which atan2 cancels. A
    // quarter turn about z has r[0][1] = -1 and r[1][1] = 0, so rz = 90. At 90 degrees about x the
    // cosine is zero and the y and z turns share an axis, so z takes the whole turn.
    if (std::sqrt(1 - sx * sx) > 1e-9) {
        *ry = std::atan2(r[2][0], r[2][2]) * deg;
        *rz = std::atan2(-r[0][1], r[1][1]) * deg;
    } else {
        *ry = 0;
        *rz = std::atan2(r[1][0], r[0][0]) * deg;
    }
}

// Degrees with 16 fraction bits: 1.5 becomes 98304 and -0.5 becomes -32768. The largest angle from
// segment_angles, 180, is 11796480 and well within int32_t.
int32_t fixed_degrees(double d) { return static_cast<int32_t>(std::trunc(d * 65536.0)); }

std::string unique(const std::string& name, std::set<std::string>* taken)
{
    std::string n = name;
    // insert tells whether the name was new, so testing and claiming it are one step. Three parts
    // called arm become arm, arm_2 and arm_3.
    for (int k = 2; !taken->insert(n).second; ++k) n = name + "_" + std::to_string(k);
    return n;
}

}  // namespace

bool write_plg(const Model& model, const std::string& path, OutputSet* out, std::string* error)
{
    std::vector<const Part*> parts;
    std::vector<std::string> names;
    // The parts are expected in world coordinates, as flatten leaves them, because object_of
    // ignores their placement.
    for (const Part& p : model.parts) {
        if (p.faces.empty()) continue;
        parts.push_back(&p);
        names.push_back(plain_name(p.name, "object"));
    }
    return write_objects(parts, names, path, out, error);
}

bool write_figure(const Model& model, const std::string& path, int sort, const std::string& comment, OutputSet* out,
                  std::vector<std::string>* written, std::string* error)
{
    const fs::path fig(path);
    const std::string stem = plain_name(fig.stem().string(), "figure");
    std::set<std::string> files, names;
    std::vector<SEGMENT*> segs(model.parts.size(), nullptr);
    std::vector<OBJECT*> objects;
    SEGMENT* top = nullptr;
    int roots = 0;
    for (const Part& p : model.parts) roots += p.parent < 0;
    // The file is written from a single root segment. One root part can serve as that; with
    // several, or none, an extra segment named after the file holds them.
    if (roots != 1) {
        top = new_seg(nullptr);
        seg_setname(top, stem.c_str());
    }
    bool ok = true;
    for (size_t i = 0; i < model.parts.size() && ok; ++i) {
        const Part& p = model.parts[i];
        // segs[p.parent] is filled only if the parent came earlier, so parents have to stand
        // before their children in model.parts. A single root is then segs[0], which writeseg is
        // given below.
        SEGMENT* s = new_seg(p.parent >= 0 ? segs[p.parent] : top);
        segs[i] = s;
        const std::string name = unique(plain_name(p.name, "part"), &names);
        seg_setname(s, name.c_str());
        // Placement relative to the parent's.
        Mat3 rot = p.rot;
        Vec3 pos = p.pos;
        if (p.parent >= 0) {
            const Part& q = model.parts[p.parent];
            const Mat3 back = transpose(q.rot);
            // The transpose undoes the parent's rotation. With the parent at (100, 0, 0) turned 90
            // degrees about z and the part at (100, 50, 0), the difference (0, 50, 0) becomes (50,
            // 0, 0).
            rot = multiply(back, p.rot);
            pos = rotate(back, p.pos - q.pos);
        }
        double rx, ry, rz;
        segment_angles(rot, &rx, &ry, &rz);
        abs_move_segment(s, static_cast<int32_t>(std::lround(pos.x)), static_cast<int32_t>(std::lround(pos.y)),
                         static_cast<int32_t>(std::lround(pos.z)));
        abs_rot_segment(s, fixed_degrees(rx), fixed_degrees(ry), fixed_degrees(rz));
        // A part without faces still gets its segment, as other parts may hang from it.
        if (p.faces.empty()) continue;
        const std::string file = unique(stem + "_" + name, &files) + ".plg";
        const std::string target = (fig.parent_path() / file).string();
        ok = write_objects({&p}, {name}, target, out, error);
        if (!ok) break;
        written->push_back(target);
        // write_objects has already freed the object it wrote, so the segment gets a second one,
        // which has to live until writeseg has run.
        OBJECT* obj = object_of(p, name, error);
        if (!obj) {
            ok = false;
            break;
        }
        set_object_sorting(obj, static_cast<unsigned>(sort));
        objects.push_back(obj);
        seg_setrep(s, obj);
        seg_set_load_info(s, file.c_str(), 1, 1, 1, 0, 0, 0);
    }
    if (ok) {
        if (std::FILE* f = out->open(path, error)) {
            if (!comment.empty()) std::fprintf(f, "Comment = %s;\n", comment.c_str());
            writeseg(f, top ? top : segs[0], 0);
        } else {
            ok = false;
        }
    }
    SEGMENT* root = top ? top : (segs.empty() ? nullptr : segs[0]);
    // Success and failure both end here. The objects are listed apart from the segments and are
    // freed after the tree that refers to them.
    if (root) delete_segment(root, nullptr);
    for (OBJECT* o : objects) delete_obj(o);
    return ok;
}

bool write_obj(const Model& model, const std::string& path, OutputSet* out, std::string* error)
{
    const fs::path obj(path);
    const std::string mtl_name = obj.stem().string() + ".mtl";
    const std::string mtl_path = (obj.parent_path() / mtl_name).string();
    std::FILE* f = out->open(path, error);
    if (!f) return false;
    std::FILE* m = out->open(mtl_path, error);
    if (!m) return false;

    std::fprintf(f, "# made by plgconv\nmtllib %s\n", mtl_name.c_str());
    std::set<uint16_t> words;
    std::set<std::string> names;
    // OBJ counts vertices from 1 and through the whole file: after a first part of 8 vertices,
    // vertex 0 of the next part is 9.
    long base = 1;
    for (const Part& p : model.parts) {
        if (p.faces.empty()) continue;
        std::fprintf(f, "o %s\n", unique(plain_name(p.name, "object"), &names).c_str());
        // The world's z runs away from the viewer; OBJ's towards.
        for (const Vec3& v : p.verts) {
            // Negating z alone mirrors the model, which turns the viewer's clockwise outlines into
            // the counter-clockwise ones OBJ expects, so the index order can stay. The test for
            // zero avoids writing "-0".
            const Vec3 w = rotate(p.rot, v) + p.pos;
            std::fprintf(f, "v %.10g %.10g %.10g\n", w.x, w.y, w.z == 0 ? 0.0 : -w.z);
        }
        // -1 matches no 16-bit word, so the first face of each part names its material.
        int current = -1;
        for (const Face& face : p.faces) {
            const uint16_t word = face.color;
            if (word != current) {
                std::fprintf(f, "usemtl plg_%04X\n", word);
                current = word;
                words.insert(word);
            }
            std::fputs(face.idx.size() == 1 ? "p" : face.idx.size() == 2 ? "l" : "f", f);
            for (int i : face.idx) std::fprintf(f, " %ld", base + i);
            std::fputc('\n', f);
        }
        base += static_cast<long>(p.verts.size());
    }
    std::fprintf(m, "# colour words of the viewer: plg_ and the word in hexadecimal\n");
    for (uint16_t w : words) {
        const RGB c = word_rgb(w);
        std::fprintf(m, "newmtl plg_%04X\nKa 0 0 0\nKd %.6f %.6f %.6f\n", w, c.r, c.g, c.b);
        switch (w & SURFACE_MASK) {
        case SURFACE_METAL: std::fprintf(m, "Ks %.6f %.6f %.6f\nPm 1\n", c.r, c.g, c.b); break;
        case SURFACE_GLASS: std::fprintf(m, "Ks 0 0 0\nd 0.5\n"); break;
        default: std::fprintf(m, "Ks 0 0 0\n"); break;
        }
        std::fprintf(m, "illum 2\n");
    }
    return true;
}

}  // namespace plgconv
