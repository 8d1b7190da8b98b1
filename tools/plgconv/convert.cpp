// The conversion: read, place, clean up, keep to the budget, write.
#include "tools/plgconv/convert.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>

#include "demo/world/3dsupp.h"
#include "demo/world/segio.h"
#include "tools/plgconv/export.h"
#include "tools/plgconv/geometry.h"
#include "tools/plgconv/import.h"
#include "tools/plgconv/model_io.h"
#include "tools/plgconv/sandbox.h"

namespace plgconv {

namespace fs = std::filesystem;

namespace {

// The result keeps its dot and is lower-cased, so "Chair.PLG" gives ".plg". std::tolower is
// undefined for negative char values, hence the cast to unsigned char.
std::string extension(const std::string& path)
{
    std::string e = fs::path(path).extension().string();
    for (char& c : e) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return e;
}

long face_count(const Model& m)
{
    long n = 0;
    for (const Part& p : m.parts) n += static_cast<long>(p.faces.size());
    return n;
}

// Scale and placement of the whole model in world coordinates.
bool place(Model* model, const Options& o, std::string* error)
{
    // The box starts inverted, so the first vertex sets both corners. Vertices are in their part's
    // frame and must go through its rot and pos before they can be compared across parts.
    Vec3 lo{1e300, 1e300, 1e300}, hi{-1e300, -1e300, -1e300};
    for (const Part& p : model->parts)
        for (const Vec3& v : p.verts) {
            const Vec3 w = rotate(p.rot, v) + p.pos;
            lo = {std::min(lo.x, w.x), std::min(lo.y, w.y), std::min(lo.z, w.z)};
            hi = {std::max(hi.x, w.x), std::max(hi.y, w.y), std::max(hi.z, w.z)};
        }
    const double longest = std::max({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z});
    // A size takes precedence over the scale: a model 2 units long with size 400 gets s = 200.
    // Without vertices the box stays inverted, longest is negative and the size is refused.
    double s = o.scale;
    if (o.size > 0) {
        if (!(longest > 0)) {
            *error = "has no extent to give a size";
            return false;
        }
        s = o.size / longest;
    }
    Vec3 offset;
    const Vec3 centre = (lo + hi) * 0.5;
    // The offsets are in scaled units, as they are added after scaling. The floor case comes
    // second and replaces the centre offset when both are set. With lo.y = -2 and s = 100 it lifts
    // by 200, which puts the base at 0.
    if (o.center) offset = centre * -s;
    if (o.floor) offset = {-centre.x * s, -lo.y * s, -centre.z * s};
    for (Part& p : model->parts) {
        // Scaling the local vertices and the position by the same s scales the world point as a
        // whole, since the rotation is linear. The offset goes into pos alone; in the vertices it
        // would be turned with the part.
        for (Vec3& v : p.verts) v = v * s;
        p.pos = p.pos * s + offset;
    }
    // The old box is carried through the same scale and offset, which saves a second pass over the
    // vertices.
    if (longest * s > MAX_COORD || std::fabs(lo.x * s + offset.x) > MAX_COORD ||
        std::fabs(hi.x * s + offset.x) > MAX_COORD || std::fabs(lo.y * s + offset.y) > MAX_COORD ||
        std::fabs(hi.y * s + offset.y) > MAX_COORD || std::fabs(lo.z * s + offset.z) > MAX_COORD ||
        std::fabs(hi.z * s + offset.z) > MAX_COORD) {
        *error = "comes out larger than the viewer's coordinates hold exactly (16777216 units); use --size";
        return false;
    }
    return true;
}

// Whether every vertex lies on whole units already (a model made from world
// files): rounding loses nothing of it.
bool in_whole_units(const Model& model)
{
    for (const Part& p : model.parts)
        for (const Vec3& v : p.verts)
            for (double c : {v.x, v.y, v.z})
                if (std::fabs(c - std::round(c)) > 1e-6) return false;
    return true;
}

// The longest side of the model's box in world coordinates.
double model_extent(const Model& model)
{
    Vec3 lo{1e300, 1e300, 1e300}, hi{-1e300, -1e300, -1e300};
    for (const Part& p : model.parts)
        for (const Vec3& v : p.verts) {
            const Vec3 w = rotate(p.rot, v) + p.pos;
            lo = {std::min(lo.x, w.x), std::min(lo.y, w.y), std::min(lo.z, w.z)};
            hi = {std::max(hi.x, w.x), std::max(hi.y, w.y), std::max(hi.z, w.z)};
        }
    return std::max({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z});
}

// World coordinates into the vertices: the parts stand alone.
void flatten(Model* model)
{
    // Each pos and rot is relative to the world, not to the parent, so the parts can be done in
    // any order. The vertices have to move before rot and pos are reset, or the placement would be
    // lost.
    for (Part& p : model->parts) {
        for (Vec3& v : p.verts) v = rotate(p.rot, v) + p.pos;
        p.rot = IDENTITY3;
        p.pos = {};
        p.parent = -1;
    }
}

// Hangs parts deeper than the figure reader reads from their ancestor at
// the deepest level it takes (their world placement stays). A figure's
// parts sit one level below its top block. Returns the deepest level found.
int limit_depth(Model* model, int max_level)
{
    std::vector<int> level(model->parts.size(), 0), first(model->parts.size(), 0);
    int deepest = 0;
    for (size_t i = 0; i < model->parts.size(); ++i) {
        Part& p = model->parts[i];
        first[i] = p.parent < 0 ? 2 : first[p.parent] + 1;
        deepest = std::max(deepest, first[i]);
        level[i] = p.parent < 0 ? 2 : level[p.parent] + 1;
        while (level[i] > max_level) {
            p.parent = model->parts[p.parent].parent;
            level[i] = p.parent < 0 ? 2 : level[p.parent] + 1;
        }
    }
    return deepest;
}

// Faces that repeat an earlier face of the part (the same colour and the
// same vertices in the same turn, from whichever vertex) go: they add
// nothing to the picture and only cost the simplifier. Returns how many went.
long drop_repeated_faces(Part& p)
{
    std::set<std::vector<int>> seen;
    const size_t before = p.faces.size();
    std::vector<Face> kept;
    kept.reserve(before);
    for (Face& f : p.faces) {
        std::vector<int> key = f.idx;
        std::rotate(key.begin(), std::min_element(key.begin(), key.end()), key.end());
        key.push_back(f.color);
        if (seen.insert(std::move(key)).second) kept.push_back(std::move(f));
    }
    p.faces = std::move(kept);
    return static_cast<long>(before - p.faces.size());
}

// Joining comes first because drop_degenerate compares vertex indices: a face with two corners at
// one position shows its repeat only once they share an index. The second join finds no more equal
// positions, so its count is not reported.
void tidy(Part& p, Report* r)
{
    r->joined += join_vertices(p);
    r->degenerate += drop_degenerate(p);
    join_vertices(p);  // drops the vertices only dropped faces used
}

// Brings a part within `target` faces and the reader's vertex limit,
// simplifying harder while it does not fit; coplanar neighbours are merged
// in what fits, not in a mesh about to be simplified. False when it cannot
// be done.
bool fit(Part& part, long target, bool merge, Report* r, std::string* method)
{
    auto fits = [&](const Part& p) {
        return static_cast<long>(p.faces.size()) <= target && static_cast<long>(p.verts.size()) <= MAX_OBJ_COUNT;
    };
    if (fits(part)) {
        if (merge) r->merged += merge_coplanar(part);
        return true;
    }
    Part work;
    long t = target;
    for (int attempt = 0; attempt < 12; ++attempt) {
        work = part;
        simplify(work, t, method);
        Report scratch;
        tidy(work, &scratch);
        long merged = merge ? merge_coplanar(work) : 0;
        if (fits(work)) {
            r->merged += merged;
            part = std::move(work);
            return true;
        }
        const double faces = static_cast<double>(std::max<size_t>(1, work.faces.size()));
        const double verts = static_cast<double>(std::max<size_t>(1, work.verts.size()));
        const double shrink = std::min(static_cast<double>(target) / faces, MAX_OBJ_COUNT / verts);
        const long next = static_cast<long>(static_cast<double>(t) * std::min(shrink, 0.95));
        if (next < 1 || next >= t) break;
        t = next;
    }
    return false;
}

}  // namespace

bool convert(const Options& o, Report* r, std::vector<std::string>* written, std::string* error)
{
    const std::string out_ext = extension(o.output), in_ext = extension(o.input);
    if (out_ext != ".plg" && out_ext != ".fig" && out_ext != ".obj") {
        *error = o.output + ": the output must end in .plg (an object), .fig (a figure) or .obj";
        return false;
    }
    std::error_code ec;
    if (fs::equivalent(o.input, o.output, ec)) {
        *error = o.output + ": the output would overwrite the input";
        return false;
    }
    Model model;
    const bool from_plg = in_ext == ".plg" || in_ext == ".fig";
    bool ok;
    std::string why;
    if (from_plg) {
        ok = import_plg(o.input, in_ext == ".fig", &model, r, &why);
    } else {
        ImportOptions io;
        io.up = o.up;
        io.surface = o.surface;
        // The import library reads what the model says: in a child of its own,
        // so that a hang or a crash there is a message here.
        SandboxLimits limits;
        limits.seconds = o.import_seconds;
        limits.cpu_seconds = static_cast<long>(std::ceil(o.import_seconds));
        std::string packed;
        if (!o.isolate) ok = import_mesh(o.input, io, &model, r, &why);
        else ok = run_in_sandbox(
            [&](std::string* out, std::string* err) {
                Model m;
                Report rep;
                if (!import_mesh(o.input, io, &m, &rep, err)) return false;
                *out = pack_model(m, rep);
                return true;
            },
            limits, &packed, &why);
        if (ok && o.isolate && !unpack_model(packed, &model, r)) {
            ok = false;
            why = "the import's result came back incomplete";
        }
    }
    if (!ok) {
        *error = o.input + ": " + why;
        return false;
    }
    // A small model at one world unit per unit would lose its faces to the
    // whole coordinates: without --size or --scale it gets a size that keeps them.
    Options placed = o;
    if (o.size <= 0 && o.scale == 1 && !o.scale_given && out_ext != ".obj" && !in_whole_units(model)) {
        const double extent = model_extent(model);
        if (extent > 0 && extent < small_extent) {
            placed.size = default_size;
            char note[160];
            std::snprintf(note, sizeof note,
                          "no --size or --scale: sized from %.4g to %.0f world units across so that its faces keep "
                          "their shape; --size or --scale chooses",
                          extent, default_size);
            r->notes.push_back(note);
        }
    }
    if (!place(&model, placed, &why)) {
        *error = o.input + ": " + why;
        return false;
    }
    if (out_ext != ".fig") flatten(&model);
    // A figure read from its first byte has its top block one level down.
    else if (const int deepest = limit_depth(&model, FIGURE_DEPTH_MAX - 1); deepest > FIGURE_DEPTH_MAX - 1)
        r->notes.push_back("the model's parts nest " + std::to_string(deepest - 1) + " deep and a figure holds " +
                           std::to_string(FIGURE_DEPTH_MAX - 2) + ": deeper parts hang from the part at that depth");

    // A world made in the viewer goes to OBJ as it is; everything else is
    // made ready for the renderer.
    const bool as_is = from_plg && out_ext == ".obj";
    if (!as_is) {
        long repeated = 0;
        for (Part& p : model.parts) {
            tidy(p, r);
            repeated += drop_repeated_faces(p);
            r->split += split_undrawable(p);
            r->flipped += fix_winding(p);
        }
        if (repeated > 0) r->notes.push_back("dropped " + std::to_string(repeated) + " faces that repeat another face");
        const long before = face_count(model);
        const long total = std::max(1L, before);
        const long budget = o.max_polygons > 0 ? o.max_polygons : 0;
        long parts_with_faces = 0;
        for (const Part& p : model.parts) parts_with_faces += !p.faces.empty();
        if (budget > 0 && budget < parts_with_faces) {
            *error = o.output + ": --max-polygons " + std::to_string(budget) + " is fewer than the model's " +
                     std::to_string(parts_with_faces) + " parts";
            return false;
        }
        std::string method = "none";
        // Parts the reader's limits made smaller, and what they had.
        std::vector<std::pair<const Part*, std::string>> limited;
        for (Part& p : model.parts) {
            if (p.faces.empty()) continue;
            const long share = budget > 0
                ? std::max(1L, static_cast<long>(static_cast<double>(budget) * static_cast<double>(p.faces.size()) /
                                                 static_cast<double>(total)))
                : static_cast<long>(p.faces.size());
            const long target = std::min<long>(share, MAX_OBJ_COUNT);
            // The reader's limits are told where they, not the budget, made
            // the part smaller.
            const long faces_in = static_cast<long>(p.faces.size()), verts_in = static_cast<long>(p.verts.size());
            const bool over_faces = faces_in > MAX_OBJ_COUNT && share > MAX_OBJ_COUNT;
            const bool over_verts = verts_in > MAX_OBJ_COUNT && faces_in <= share;
            std::string m = "none";
            if (!fit(p, target, o.merge, r, &m)) {
                *error = o.output + ": part " + p.name + " cannot be brought within " + std::to_string(target) +
                         " polygons";
                return false;
            }
            if (m != "none") method = m;
            if (over_faces || over_verts)
                limited.push_back({&p, over_faces ? std::to_string(faces_in) + " polygons" : std::to_string(verts_in) + " vertices"});
        }
        for (Part& p : model.parts) {
            round_vertices(p);
            tidy(p, r);
        }
        for (const auto& [p, had] : limited)
            r->notes.push_back("part " + p->name + " had " + had + " and the reader takes at most " +
                               std::to_string(MAX_OBJ_COUNT) + ": simplified to " + std::to_string(p->faces.size()) +
                               " polygons on " + std::to_string(p->verts.size()) + " vertices");
        const long after = face_count(model);
        if (method != "none") {
            r->simplified_from = before;
            r->simplified_to = after;
            r->simplify_method = method;
        }
        if (after == 0) {
            // Say which limit made the part smaller, when one did, before blaming the size.
            std::string limit;
            if (!limited.empty()) limit = " after simplifying to the reader's " + std::to_string(MAX_OBJ_COUNT) + " polygons a part";
            else if (budget > 0) limit = " after simplifying to --max-polygons " + std::to_string(budget);
            *error = o.input + ": no polygon is left" + limit + " at this size; use --size or --scale";
            return false;
        }
    }

    OutputSet out;
    const std::string comment = "made by plgconv from " + fs::path(o.input).filename().string();
    if (out_ext == ".plg") ok = write_plg(model, o.output, &out, error);
    else if (out_ext == ".fig") ok = write_figure(model, o.output, o.sort, comment, &out, written, error);
    else ok = write_obj(model, o.output, &out, error);
    if (!ok || !out.commit(error)) {
        written->clear();
        return false;
    }
    if (out_ext == ".obj") written->push_back((fs::path(o.output).parent_path() / (fs::path(o.output).stem().string() + ".mtl")).string());
    written->insert(written->begin(), o.output);
    for (const Part& p : model.parts) {
        if (p.faces.empty()) continue;
        ++r->out_parts;
        r->out_polygons += static_cast<long>(p.faces.size());
        r->out_vertices += static_cast<long>(p.verts.size());
    }
    if (out_ext != ".obj" && placed.size <= 0 && r->out_parts > 0 && model_extent(model) < small_extent)
        r->notes.push_back("the model is only " + std::to_string(static_cast<long>(model_extent(model))) +
                           " world units across; --size gives it a size (a chair is about 400)");
    if (out_ext != ".obj" && r->out_polygons > FRAME_POLYGONS)
        r->notes.push_back("demo draws at most " + std::to_string(FRAME_POLYGONS) +
                           " polygons in a frame; --max-polygons keeps a model within it");
    return true;
}

std::vector<std::string> describe(const Options& o, const Report& r, const std::vector<std::string>& written)
{
    std::vector<std::string> lines;
    lines.push_back("read " + o.input + ": " + r.input_kind + ", " + std::to_string(r.in_faces) + " faces, " +
                    std::to_string(r.in_vertices) + " vertices");
    lines.push_back("joined " + std::to_string(r.joined) + " vertices, dropped " + std::to_string(r.degenerate) +
                    " degenerate faces, split " + std::to_string(r.split) + " faces into triangles, turned " +
                    std::to_string(r.flipped) + " faces, merged " + std::to_string(r.merged) + " faces");
    if (r.simplified_from > 0)
        lines.push_back("simplified " + std::to_string(r.simplified_from) + " polygons to " +
                        std::to_string(r.simplified_to) + " (" + r.simplify_method + ")");
    const std::string kind = extension(o.output) == ".fig" ? (r.out_parts == 1 ? " part" : " parts")
                                                           : (r.out_parts == 1 ? " object" : " objects");
    std::string files;
    for (size_t i = 1; i < written.size(); ++i) files += (i == 1 ? " with " : ", ") + fs::path(written[i]).filename().string();
    lines.push_back("wrote " + o.output + files + ": " + std::to_string(r.out_parts) + kind + ", " +
                    std::to_string(r.out_polygons) + " polygons, " + std::to_string(r.out_vertices) + " vertices");
    for (const std::string& n : r.notes) lines.push_back("note: " + n);
    return lines;
}

}  // namespace plgconv
