/*
 * Flattens a model and part of its report into one byte string and rebuilds them from it. Packing
 * walks the parts in order and puts a 64-bit count before each run of variable length; unpacking
 * reads the same fields in the same order, so a change on one side needs its twin on the other.
 * Values are raw memory without tags or version, which suits two processes of the same program and
 * not storage. Of the report, only the input kind, the input counts and the notes travel.
 */
#include "tools/plgconv/model_io.h"

#include <cstring>

namespace plgconv {

namespace {

struct Writer {
    std::string out;
    // Copies the object's own bytes, so T must be trivially copyable; a string or vector would
    // write its pointers instead of its contents.
    template <typename T>
    void put(const T& v)
    {
        out.append(reinterpret_cast<const char*>(&v), sizeof v);
    }
    void put_text(const std::string& s)
    {
        put(static_cast<uint64_t>(s.size()));
        out += s;
    }
};

// Refers to the caller's bytes, which must outlive it. A failure sticks: later reads return zero
// values without moving, so callers can read on and test ok once.
struct Reader {
    const std::string& in;
    size_t at = 0;
    bool ok = true;
    template <typename T>
    T get()
    {
        T v{};
        // The position never passes the end, so this subtraction cannot wrap.
        if (!ok || in.size() - at < sizeof v) {
            ok = false;
            return v;
        }
        std::memcpy(&v, in.data() + at, sizeof v);
        at += sizeof v;
        return v;
    }
    // A count of items of at least `each` bytes that the rest can hold.
    size_t count(size_t each)
    {
        const uint64_t n = get<uint64_t>();
        // Dividing avoids the overflow that n * each could have, and the test comes before callers
        // allocate: with 48 bytes left and 24 bytes per item, a count of 3 exceeds 2 and fails.
        if (!ok || n > (in.size() - at) / each) {
            ok = false;
            return 0;
        }
        return static_cast<size_t>(n);
    }
    std::string text()
    {
        const size_t n = count(1);
        if (!ok) return {};
        std::string s = in.substr(at, n);
        at += n;
        return s;
    }
};

}  // namespace

std::string pack_model(const Model& model, const Report& report)
{
    Writer w;
    w.put(static_cast<uint64_t>(model.parts.size()));
    for (const Part& p : model.parts) {
        w.put_text(p.name);
        w.put(p.parent);
        w.put(p.rot);
        w.put(p.pos);
        w.put(static_cast<uint64_t>(p.verts.size()));
        for (const Vec3& v : p.verts) w.put(v);
        w.put(static_cast<uint64_t>(p.keys.size()));
        for (const int64_t k : p.keys) w.put(k);
        w.put(static_cast<uint64_t>(p.faces.size()));
        for (const Face& f : p.faces) {
            w.put(f.color);
            w.put(static_cast<uint64_t>(f.idx.size()));
            for (const int i : f.idx) w.put(i);
        }
    }
    w.put_text(report.input_kind);
    w.put(report.in_faces);
    w.put(report.in_vertices);
    w.put(static_cast<uint64_t>(report.notes.size()));
    for (const std::string& n : report.notes) w.put_text(n);
    return w.out;
}

bool unpack_model(const std::string& bytes, Model* model, Report* report)
{
    Reader r{bytes};
    // Eight bytes is a lower bound per part, the length of its name alone.
    const size_t parts = r.count(8);
    for (size_t i = 0; r.ok && i < parts; ++i) {
        Part p;
        p.name = r.text();
        p.parent = r.get<int>();
        p.rot = r.get<Mat3>();
        p.pos = r.get<Vec3>();
        p.verts.resize(r.count(sizeof(Vec3)));
        for (Vec3& v : p.verts) v = r.get<Vec3>();
        p.keys.resize(r.count(sizeof(int64_t)));
        for (int64_t& k : p.keys) k = r.get<int64_t>();
        // A face takes at least its 2-byte colour and 8-byte index count, so 95 remaining bytes
        // allow at most 9 faces.
        p.faces.resize(r.count(sizeof(uint16_t) + 8));
        for (Face& f : p.faces) {
            f.color = r.get<uint16_t>();
            f.idx.resize(r.count(sizeof(int)));
            for (int& k : f.idx) k = r.get<int>();
        }
        // Parts are appended as they are read, so after a failure the model may be partly filled
        // and must not be used.
        model->parts.push_back(std::move(p));
    }
    report->input_kind = r.text();
    report->in_faces = r.get<long>();
    report->in_vertices = r.get<long>();
    const size_t notes = r.count(8);
    for (size_t i = 0; r.ok && i < notes; ++i) report->notes.push_back(r.text());
    // Leftover bytes count as failure too.
    return r.ok && r.at == bytes.size();
}

}  // namespace plgconv
