// Mesh files through the asset library; PLG objects and figures through the
// viewer's readers.
#include "tools/plgconv/import.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <unordered_map>

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <csetjmp>

#include <jpeglib.h>
#include <png.h>

#include "demo/render/color256.h"
#include "demo/world/mathinit.h"
#include "demo/world/plg.h"
#include "demo/world/segio.h"
#include "demo/world/segment.h"
#include "tools/plgconv/colors.h"
#include "tools/plgconv/folder_io.h"

namespace plgconv {

namespace fs = std::filesystem;

namespace {

std::string lower(std::string s)
{
    // The cast to unsigned char matters: std::tolower is undefined for negative values, which a
    // byte above 127 can give where char is signed.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Counts declared in a PLY or OFF header must fit in the file: a header
// that promises a billion faces in a few bytes is refused before any
// reader reserves room for them. A PLY header must end, too. Files are
// known by their extension or their first word, as the library knows them.
bool declared_counts_fit(const std::string& path, const std::string& ext, long long bytes, std::string* error)
{
    std::ifstream in(path, std::ios::binary);
    char start[4] = {};
    in.read(start, 3);
    // A file shorter than three bytes leaves the stream failed, and seekg would then do nothing,
    // so the state is cleared first. The zeroed fourth byte keeps `start` a terminated string.
    in.clear();
    in.seekg(0);
    const bool ply = ext == ".ply" || std::strncmp(start, "ply", 3) == 0;
    const bool off = ext == ".off" || std::strncmp(start, "OFF", 3) == 0;
    std::string line;
    long long declared = 0;
    if (ply) {
        bool ended = false;
        long long read = 0;
        // The search stops after 1 MiB; a header that has not ended by then is refused like one
        // with no end at all.
        while (!ended && read < (1 << 20) && std::getline(in, line)) {
            read += static_cast<long long>(line.size()) + 1;
            std::istringstream words(line);
            std::string w, kind;
            long long count = 0;
            words >> w;
            // The header ends with a line of that word alone (a CR allowed):
            // other white space after it makes the import library loop.
            if (w == "end_header") {
                // The stream extraction above has already dropped the white space, so only the raw
                // line can show it: "end_header " gives the same `w` but is refused here.
                if (line != "end_header" && line != "end_header\r") {
                    *error = "the PLY header's end_header line holds more than that word";
                    return false;
                }
                ended = true;
            }
            if (w == "element" && (words >> kind >> count)) {
                if (count < 0) {
                    *error = "the header declares a negative " + kind + " count";
                    return false;
                }
                // Counts of all element kinds are summed: "element vertex 8" and "element face 6"
                // make 14.
                declared += count;
            }
        }
        if (!ended) {
            *error = "the PLY header has no end_header line";
            return false;
        }
    } else if (off) {
        // Finds the first line that holds numbers, past comments, blank lines and a keyword
        // standing alone. The counts may also follow the keyword: "OFF 8 6 12" moves `first` on to
        // "8", and reading from there gives 8 vertices and 6 faces, so 14 declared. Counts that do
        // not parse leave `declared` at 0, which passes the test below.
        while (std::getline(in, line)) {
            const size_t hash = line.find('#');
            if (hash != std::string::npos) line.erase(hash);
            std::istringstream words(line);
            std::string first;
            if (!(words >> first)) continue;
            if (first.find("OFF") != std::string::npos && !(words >> first)) continue;
            long long nv = 0, nf = 0;
            std::istringstream counts(line.substr(line.find(first)));
            if (counts >> nv >> nf) declared = std::max(0LL, nv) + std::max(0LL, nf);
            break;
        }
    } else {
        return true;
    }
    // Every element takes at least two bytes, even in the tersest text.
    if (declared > MAX_INPUT_FACES * 2 || declared * 2 > bytes + 64) {
        *error = "the header declares " + std::to_string(declared) + " elements, more than the file's " +
                 std::to_string(bytes) + " bytes can hold";
        return false;
    }
    return true;
}

// The order of an OBJ file's "v" lines, so that the vertices come out in
// the order the file gives them (the library lists them as the faces use
// them).
struct FloatsHash {
    size_t operator()(const std::array<float, 3>& p) const
    {
        uint32_t b[3];
        std::memcpy(b, p.data(), sizeof b);
        return std::hash<uint64_t>()((static_cast<uint64_t>(b[0]) << 32 | b[1]) ^ (static_cast<uint64_t>(b[2]) * 0x9E3779B97F4A7C15ull));
    }
};
using VertexOrder = std::unordered_map<std::array<float, 3>, long, FloatsHash>;

// Maps each position to the number of its "v" line, counted from 0. With lines A, B, A the map
// holds A at 0 and B at 1, and a new position after them gets 3. A file that cannot be opened
// gives an empty map, and walk() then falls back to its running count.
VertexOrder obj_vertex_order(const std::string& path)
{
    VertexOrder order;
    std::FILE* f = std::fopen(path.c_str(), "r");
    if (!f) return order;
    char line[1024];
    long n = 0;
    while (std::fgets(line, sizeof line, f)) {
        // The second character tells "v" lines from "vt" and "vn" lines, which must not be
        // counted.
        if (line[0] != 'v' || (line[1] != ' ' && line[1] != '\t')) continue;
        std::array<float, 3> v{};
        char* p = line + 2;
        bool ok = true;
        for (float& c : v) {
            char* end = nullptr;
            c = std::strtof(p, &end);
            // When a number fails to parse, `p` stays where it is, so the remaining coordinates
            // fail as well and the line is not entered.
            if (end == p) ok = false;
            p = end;
        }
        // try_emplace keeps the first line of a repeated position. The counter moves on even for a
        // bad line, so the numbers of later lines still match the file.
        if (ok) order.try_emplace(v, n);
        ++n;
    }
    std::fclose(f);
    return order;
}

// A decoded texture, RGBA rows from the top.
struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;

    // Colour at a texture coordinate, by the nearest pixel and without alpha. Coordinates outside
    // 0 to 1 repeat the picture: u = -0.25 becomes 0.75, which is column 3 of 4. v runs upwards
    // while the rows run down, hence 1 - v.
    RGB at(double u, double v) const
    {
        u -= std::floor(u);
        v -= std::floor(v);
        // The clamps are needed at the edges: v = 0 gives exactly `height`, one row past the end,
        // and u can round up to 1 after the floor is taken off a tiny negative value.
        const int x = std::min(width - 1, static_cast<int>(u * width));
        const int y = std::min(height - 1, static_cast<int>((1 - v) * height));
        const uint8_t* p = &rgba[4 * (static_cast<size_t>(y) * width + x)];
        return {p[0] / 255.0, p[1] / 255.0, p[2] / 255.0};
    }
};

// Finishes a read that decode_picture has begun. The format must be set first, because
// PNG_IMAGE_SIZE depends on it. The early return has to free the image itself, since
// png_image_finish_read, which otherwise does so, is not reached.
bool decode_png(png_image* image, Image* out)
{
    image->format = PNG_FORMAT_RGBA;
    out->width = static_cast<int>(image->width);
    out->height = static_cast<int>(image->height);
    if (out->width <= 0 || out->height <= 0 || out->width > 16384 || out->height > 16384) {
        png_image_free(image);
        return false;
    }
    out->rgba.resize(PNG_IMAGE_SIZE(*image));
    return png_image_finish_read(image, nullptr, out->rgba.data(), 0, nullptr) != 0;
}

// JPEG errors end the decoding, never the program.
struct JpegError {
    // Must stay the first member: the error handler gets only a pointer to `mgr` and casts it back
    // to the whole JpegError to find `jump`.
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

bool decode_jpeg(const uint8_t* data, size_t size, Image* out)
{
    jpeg_decompress_struct cinfo;
    JpegError err;
    cinfo.err = jpeg_std_error(&err.mgr);
    // The library's default handler exits the process, and a replacement may not return either, so
    // it jumps back to the setjmp below.
    err.mgr.error_exit = [](j_common_ptr c) { std::longjmp(reinterpret_cast<JpegError*>(c->err)->jump, 1); };
    err.mgr.output_message = [](j_common_ptr) {};
    // Set before the first library call that can fail. A longjmp runs no destructors, so no local
    // object that owns memory may be added to this function after this point.
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK || cinfo.image_width > 16384 || cinfo.image_height > 16384) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    // Asking for RGB fixes three bytes per pixel, which the row buffer and the copy below count
    // on, also for grey pictures.
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    out->width = static_cast<int>(cinfo.output_width);
    out->height = static_cast<int>(cinfo.output_height);
    // Filling with 255 sets the alpha bytes; the loop below overwrites only the first three bytes
    // of each pixel.
    out->rgba.assign(4 * static_cast<size_t>(out->width) * out->height, 255);
    // The row comes from the library's own pool, so that an error's jump leaks nothing.
    JSAMPARRAY row = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                                 3 * cinfo.output_width, 1);
    while (cinfo.output_scanline < cinfo.output_height) {
        // Taken before the read, because jpeg_read_scanlines advances output_scanline.
        const size_t y = cinfo.output_scanline;
        jpeg_read_scanlines(&cinfo, row, 1);
        for (int x = 0; x < out->width; ++x)
            std::memcpy(&out->rgba[4 * (y * out->width + x)], &row[0][3 * static_cast<size_t>(x)], 3);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

// A PNG or JPEG picture, told apart by its first bytes.
bool decode_picture(const uint8_t* data, size_t size, Image* out)
{
    if (size >= 8 && std::memcmp(data, "\x89PNG", 4) == 0) {
        png_image png;
        // libpng's simplified interface wants the structure zeroed, with only the version filled
        // in, before a read begins.
        std::memset(&png, 0, sizeof png);
        png.version = PNG_IMAGE_VERSION;
        return png_image_begin_read_from_memory(&png, data, size) && decode_png(&png, out);
    }
    if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8) return decode_jpeg(data, size, out);
    return false;
}

// What face_color needs of a material. `color` multiplies the texture's average, or stands alone
// when `texture` is null because none is named or it could not be decoded.
struct Material {
    RGB color{0.6, 0.6, 0.6};
    uint16_t surface = SURFACE_COSINE;
    std::shared_ptr<Image> texture;
    unsigned uv_channel = 0;
    std::string name;
};

// Turns the library's scene into the model's parts. The constructor prepares the materials,
// textures included, and read() then walks the nodes and checks the result. The scene, the folder
// files and the report are borrowed and must outlive the reader. Notes and the first refused
// texture collect in members until read() passes them on.
class Reader {
public:
    Reader(const std::string& path, const ImportOptions& options, const aiScene* scene, const FolderFiles& files,
           Report* report)
        : path_(path), options_(options), scene_(scene), files_(files), report_(report)
    {
        if (lower(fs::path(path).extension().string()) == ".obj") obj_order_ = obj_vertex_order(path);
        // The order must follow the scene's, since meshes refer to materials by index. material()
        // also relies on it: while it runs, materials_.size() is the index of the material being
        // built.
        for (unsigned i = 0; i < scene->mNumMaterials; ++i) materials_.push_back(material(scene->mMaterials[i]));
        // The source's axes into the world's: x right, y up, z away from the viewer.
        if (options.up == 'z') axes_ = {{{1, 0, 0}, {0, 0, 1}, {0, 1, 0}}};
        else axes_ = {{{1, 0, 0}, {0, 1, 0}, {0, 0, -1}}};
    }

    // Fills the model and then judges it, so after a false return the model may already hold parts
    // and must not be used. Notes reach the report only on success.
    bool read(Model* model, std::string* error)
    {
        // The root has no parent part, hence -1, and starts from the identity matrix.
        walk(scene_->mRootNode, aiMatrix4x4(), -1, model);
        if (!refused_.empty()) {
            *error = "names a file that is not read: " + refused_;
            return false;
        }
        for (const Part& p : model->parts)
            for (const Vec3& v : p.verts)
                if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) {
                    *error = "has NaN or infinite coordinates";
                    return false;
                }
        // Faces of one or two points count too, so a file of nothing but lines is accepted.
        long faces = 0;
        for (const Part& p : model->parts) faces += static_cast<long>(p.faces.size());
        if (faces == 0) {
            *error = "holds no faces";
            return false;
        }
        for (const std::string& n : notes_) report_->notes.push_back(n);
        return true;
    }

private:
    // Reads the colour, surface and texture of one material. The base colour is preferred, then
    // the diffuse colour, then a grey. `base` remembers which it was, because only a base colour's
    // alpha counts as transparency and only a base colour tints the texture.
    Material material(const aiMaterial* m)
    {
        Material out;
        aiString name;
        if (m->Get(AI_MATKEY_NAME, name) == AI_SUCCESS) out.name = name.C_Str();
        aiColor4D c;
        bool base = false;
        if (m->Get(AI_MATKEY_BASE_COLOR, c) == AI_SUCCESS) base = true;
        else if (m->Get(AI_MATKEY_COLOR_DIFFUSE, c) != AI_SUCCESS) c = aiColor4D(0.6f, 0.6f, 0.6f, 1);
        out.color = {c.r, c.g, c.b};
        // These are the values for a material that lacks the property: a failed Get leaves them as
        // they are.
        float metallic = 0, opacity = 1, transmission = 0;
        m->Get(AI_MATKEY_METALLIC_FACTOR, metallic);
        m->Get(AI_MATKEY_OPACITY, opacity);
        m->Get(AI_MATKEY_TRANSMISSION_FACTOR, transmission);
        // Transparency is tested before metal, so a material with opacity 0.5 and metallic 1
        // becomes glass.
        if (opacity < 0.99f || transmission > 0.01f || (base && c.a < 0.99f)) out.surface = SURFACE_GLASS;
        else if (metallic >= 0.5f) out.surface = SURFACE_METAL;
        // A material named by this tool's OBJ writer (plg_ and four hex
        // digits) keeps its exact word while its colour still shows as that
        // word; a colour changed since keeps the word's surface.
        unsigned word = 0;
        char tail = 0;
        // Exactly one conversion must succeed. "plg_1A2F" gives the word 0x1A2F and nothing for
        // the tail, while "plg_12zz" stops after two digits, fills the tail and returns 2, so it
        // is treated as an ordinary name.
        if (out.name.size() == 8 && std::sscanf(out.name.c_str(), "plg_%4X%c", &word, &tail) == 1) {
            if (shows_as(out.color, static_cast<uint16_t>(word))) exact_[materials_.size()] = static_cast<uint16_t>(word);
            else out.surface = static_cast<uint16_t>(word & SURFACE_MASK);
        }
        // The first of the two types that names a texture settles the matter, even if that texture
        // cannot be decoded; the other is then not tried.
        for (aiTextureType type : {aiTextureType_BASE_COLOR, aiTextureType_DIFFUSE}) {
            aiString file;
            unsigned uv = 0;
            if (m->GetTexture(type, 0, &file, nullptr, &uv) != AI_SUCCESS) continue;
            out.texture = texture(file.C_Str());
            out.uv_channel = uv;
            // White leaves the texture's samples unchanged when face_color multiplies by it. If
            // decoding failed, the colour read above stays.
            if (out.texture && !base) out.color = {1, 1, 1};
            break;
        }
        return out;
    }

    // Each texture is decoded once, however many materials use it.
    std::shared_ptr<Image> texture(const std::string& file)
    {
        // Failures are cached as null pointers too, so a bad texture is not read again for the
        // next material.
        auto cached = textures_.find(file);
        if (cached != textures_.end()) return cached->second;
        return textures_[file] = decode_texture(file);
    }

    // Looks for the texture inside the scene first and then on disk, relative to the model's
    // folder. A null return means that the material's own colour is used.
    std::shared_ptr<Image> decode_texture(const std::string& file)
    {
        auto image = std::make_shared<Image>();
        if (const aiTexture* t = scene_->GetEmbeddedTexture(file.c_str())) {
            // A height of 0 is the library's mark for a compressed picture; mWidth is then its
            // size in bytes, not in pixels.
            if (t->mHeight == 0) {
                if (decode_picture(reinterpret_cast<const uint8_t*>(t->pcData), t->mWidth, image.get())) return image;
                notes_.insert("an embedded texture is neither a PNG nor a JPEG picture; its material's colour is used");
                return nullptr;
            }
            image->width = static_cast<int>(t->mWidth);
            image->height = static_cast<int>(t->mHeight);
            image->rgba.resize(4 * static_cast<size_t>(t->mWidth) * t->mHeight);
            // Copied channel by channel, because aiTexel does not store its bytes in the RGBA
            // order that Image uses.
            for (size_t i = 0; i < static_cast<size_t>(t->mWidth) * t->mHeight; ++i) {
                const aiTexel& x = t->pcData[i];
                image->rgba[4 * i] = x.r;
                image->rgba[4 * i + 1] = x.g;
                image->rgba[4 * i + 2] = x.b;
                image->rgba[4 * i + 3] = x.a;
            }
            return image;
        }
        std::string name = file;
        // Some exporters write backslashes, which would otherwise be part of the file name on
        // systems that separate folders with "/".
        std::replace(name.begin(), name.end(), '\\', '/');
        // An absolute name replaces the folder altogether when joined this way; files_.read judges
        // the resulting path and sets `denied` if it may not be read.
        const fs::path full = fs::path(path_).parent_path() / name;
        std::vector<uint8_t> bytes;
        std::string why;
        bool denied = false;
        if (!files_.read(full.string(), &bytes, &why, &denied)) {
            // A texture the model may not name fails the import; a missing one is a note.
            if (denied && refused_.empty()) refused_ = "'" + full.string() + "': " + why;
            else notes_.insert("texture " + full.string() + " is not read (" + why + "); its material's colour is used");
            return nullptr;
        }
        if (!bytes.empty() && decode_picture(bytes.data(), bytes.size(), image.get())) return image;
        notes_.insert("texture " + full.string() + " cannot be read as a PNG or JPEG picture; its material's colour is used");
        return nullptr;
    }

    // The face's colour: the vertex colours averaged, or the texture
    // averaged over the face, or the material's colour.
    uint16_t face_color(const aiMesh* mesh, const aiFace& f)
    {
        const Material& m = materials_.at(mesh->mMaterialIndex);
        const uint16_t surface = options_.surface >= 0 ? static_cast<uint16_t>(options_.surface) : m.surface;
        // A surface forced by the options or colours on the vertices overrule the exact word. It
        // is tested before the texture, so no sampling is done for such a material.
        if (options_.surface < 0 && !mesh->HasVertexColors(0)) {
            auto it = exact_.find(mesh->mMaterialIndex);
            if (it != exact_.end()) return it->second;
        }
        RGB sum;
        double weight = 0;
        if (mesh->HasVertexColors(0)) {
            for (unsigned k = 0; k < f.mNumIndices; ++k) {
                const aiColor4D& c = mesh->mColors[0][f.mIndices[k]];
                sum = {sum.r + c.r, sum.g + c.g, sum.b + c.b};
                weight += 1;
            }
        } else if (m.texture && mesh->HasTextureCoords(m.uv_channel) && f.mNumIndices >= 3) {
            const aiVector3D* uv = mesh->mTextureCoords[m.uv_channel];
            // Samples spread over each triangle of a fan, weighted by its area.
            for (unsigned k = 1; k + 1 < f.mNumIndices; ++k) {
                // The fan starts at the first point: a quad 0 1 2 3 is sampled as 0 1 2 and 0 2 3.
                const unsigned a = f.mIndices[0], b = f.mIndices[k], c = f.mIndices[k + 1];
                const aiVector3D ab = mesh->mVertices[b] - mesh->mVertices[a];
                const aiVector3D ac = mesh->mVertices[c] - mesh->mVertices[a];
                // The cross product's length is twice the area, but the factor cancels in the
                // division by `weight`. The tiny addition keeps the weight above zero for a face
                // without area, which then still takes the texture's colour.
                const double area = (ab ^ ac).Length() + 1e-12;
                // The centres of the triangle cut into STEPS^2 equal triangles.
                constexpr int STEPS = 8;
                // `wb` and `wc` are the weights of corners b and c, and a gets the rest, so the
                // three sum to 1 and the point lies inside the triangle.
                auto sample = [&](double wb, double wc) {
                    const double wa = 1 - wb - wc;
                    const RGB t = m.texture->at(wa * uv[a].x + wb * uv[b].x + wc * uv[c].x,
                                                wa * uv[a].y + wb * uv[b].y + wc * uv[c].y);
                    sum = {sum.r + t.r * area, sum.g + t.g * area, sum.b + t.b * area};
                    weight += area;
                };
                // With 8 steps the first sample covers the 36 small triangles that stand like the
                // large one, and the second the 28 upside-down ones between them, 64 in all. The
                // second needs i + j < 7, as there is no such triangle along the far edge.
                for (int i = 0; i < STEPS; ++i)
                    for (int j = 0; i + j < STEPS; ++j) {
                        sample((i + 1.0 / 3) / STEPS, (j + 1.0 / 3) / STEPS);
                        if (i + j < STEPS - 1) sample((i + 2.0 / 3) / STEPS, (j + 2.0 / 3) / STEPS);
                    }
            }
            // Tinting the sum once gives the same result as tinting each sample.
            sum = {sum.r * m.color.r, sum.g * m.color.g, sum.b * m.color.b};
        }
        if (weight > 0) return nearest_color({sum.r / weight, sum.g / weight, sum.b / weight}, surface);
        // Looked up once per material, since all its faces share the answer: the surface depends
        // only on the options and the material.
        auto [it, fresh] = plain_.try_emplace(mesh->mMaterialIndex, 0);
        if (fresh) it->second = nearest_color(m.color, surface);
        return it->second;
    }

    // Lets walk() leave out branches without geometry, such as cameras and lights. A node without
    // meshes of its own still counts if one below it has some.
    static bool has_meshes(const aiNode* n)
    {
        if (n->mNumMeshes) return true;
        for (unsigned i = 0; i < n->mNumChildren; ++i)
            if (has_meshes(n->mChildren[i])) return true;
        return false;
    }

    // Adds one part for the node and then its children's, so a parent's index is smaller than its
    // children's. The matrices are multiplied down the tree, so each part's `rot` and `pos` are in
    // the world and not relative to its parent. A node that only groups others becomes a part
    // without faces, which keeps the chain of parents whole.
    void walk(const aiNode* node, const aiMatrix4x4& parent_world, int parent, Model* model)
    {
        const aiMatrix4x4 world = parent_world * node->mTransformation;
        if (!has_meshes(node)) return;
        Part part;
        part.name = node->mName.C_Str();
        // Unnamed nodes (and the library's own placeholders) take the file's name.
        if (part.name.empty() || part.name[0] == '<' || part.name == "defaultobject" ||
            part.name == fs::path(path_).filename().string())
            part.name = fs::path(path_).stem().string();
        part.parent = parent;
        // The node's linear map in world axes, split into a rotation (the
        // part's placement) and what remains (scale, shear, mirror), which
        // goes into the vertices.
        Mat3 linear{};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) linear[i][j] = world[i][j];
        // A negative determinant means that the node mirrors. The change of axes cannot alter the
        // sign, as it is applied on both sides.
        const double det = linear[0][0] * (linear[1][1] * linear[2][2] - linear[1][2] * linear[2][1]) -
                           linear[0][1] * (linear[1][0] * linear[2][2] - linear[1][2] * linear[2][0]) +
                           linear[0][2] * (linear[1][0] * linear[2][1] - linear[1][1] * linear[2][0]);
        // The vertices are turned into world axes before this map is applied, so the map has to
        // undo the axes, act, and redo them. The transpose serves as the inverse because the axes
        // are orthonormal.
        const Mat3 b = multiply(multiply(axes_, linear), transpose(axes_));
        part.rot = orthonormal(b);
        // Chosen so that `rot` times `rest` gives `b` again. For a node that turns and doubles the
        // size, `rest` is 2 on the diagonal and the turn stays in `rot`.
        const Mat3 rest = multiply(transpose(part.rot), b);
        part.pos = rotate(axes_, Vec3{world.a4, world.b4, world.c4});
        for (unsigned mi = 0; mi < node->mNumMeshes; ++mi) {
            const aiMesh* mesh = scene_->mMeshes[node->mMeshes[mi]];
            // A node's meshes share one vertex list, so indices are shifted by what is already
            // there: after a mesh of 8 vertices, the next mesh's index 0 becomes 8.
            const int base = static_cast<int>(part.verts.size());
            for (unsigned v = 0; v < mesh->mNumVertices; ++v) {
                const aiVector3D& p = mesh->mVertices[v];
                part.verts.push_back(rotate(rest, rotate(axes_, Vec3{p.x, p.y, p.z})));
                // Keys record the original order and run on across parts. For an OBJ file the
                // number of the "v" line takes their place, so copies of one position get the same
                // key. A position not found there gets a key that sorts after the file's own.
                long key = next_key_++;
                if (!obj_order_.empty()) {
                    auto it = obj_order_.find({p.x, p.y, p.z});
                    if (it != obj_order_.end()) key = it->second;
                    else key += 1L << 40;
                }
                part.keys.push_back(key);
            }
            report_->in_vertices += mesh->mNumVertices;
            for (unsigned fi = 0; fi < mesh->mNumFaces; ++fi) {
                const aiFace& f = mesh->mFaces[fi];
                if (f.mNumIndices == 0) continue;
                Face face;
                face.color = face_color(mesh, f);
                // Faces keep all their points; nothing is cut into triangles here.
                for (unsigned k = 0; k < f.mNumIndices; ++k) face.idx.push_back(base + static_cast<int>(f.mIndices[k]));
                // A mirroring node turns the winding round; the first point stays first.
                if (det < 0 && face.idx.size() >= 3) std::reverse(face.idx.begin() + 1, face.idx.end());
                part.faces.push_back(std::move(face));
                ++report_->in_faces;
            }
        }
        // Taken before the push, so it is this part's own index, which the children receive as
        // their parent.
        const int index = static_cast<int>(model->parts.size());
        model->parts.push_back(std::move(part));
        for (unsigned i = 0; i < node->mNumChildren; ++i) walk(node->mChildren[i], world, index, model);
    }

    // The rotation of m's columns made orthonormal (right-handed).
    static Mat3 orthonormal(const Mat3& m)
    {
        // Gram-Schmidt on the first two columns; the third is their cross product, and m's own
        // third column is ignored. The result is therefore never a mirror. For a diagonal of 2, 3,
        // -4 it is the identity, and walk() leaves the -4 in the vertices.
        Vec3 c0{m[0][0], m[1][0], m[2][0]}, c1{m[0][1], m[1][1], m[2][1]};
        auto unit = [](Vec3 v) {
            const double l = std::sqrt(dot(v, v));
            return l > 0 ? v * (1 / l) : Vec3{};
        };
        c0 = unit(c0);
        // A node scaled to nothing along an axis has no direction there, so one is made up; the
        // result must be a rotation even for a flattened node.
        if (dot(c0, c0) == 0) c0 = {1, 0, 0};
        c1 = unit(c1 - c0 * dot(c1, c0));
        // Any direction at right angles to c0 will do. The second axis is used when c0 lies close
        // to x, where the cross product with x would nearly vanish.
        if (dot(c1, c1) == 0) c1 = unit(std::fabs(c0.x) < 0.9 ? cross(c0, Vec3{1, 0, 0}) * -1.0 : cross(c0, Vec3{0, 1, 0}));
        const Vec3 c2 = cross(c0, c1);
        return {{{c0.x, c1.x, c2.x}, {c0.y, c1.y, c2.y}, {c0.z, c1.z, c2.z}}};
    }

    std::string path_;
    ImportOptions options_;
    const aiScene* scene_;
    const FolderFiles& files_;
    std::map<std::string, std::shared_ptr<Image>> textures_;
    std::string refused_;  // the first texture the model may not name
    Report* report_;
    std::vector<Material> materials_;
    // Material index to the colour word in its plg_ name, held only while the material's colour
    // still shows as that word.
    std::map<unsigned, uint16_t> exact_;
    std::map<unsigned, uint16_t> plain_;  // each material's own colour word
    // Empty for files other than OBJ, which makes walk() use the running count.
    VertexOrder obj_order_;
    std::set<std::string> notes_;
    // Takes the source point (1, 2, 3) to (1, 3, 2) when z is up, and to (1, 2, -3) otherwise.
    Mat3 axes_{};
    long next_key_ = 0;
};

// plgfile statements name files beside the figure.
std::string figure_dir;
// The opener is handed over as a plain function with no room for context, so the folder travels in
// the global above. Two figures must therefore not be read at the same time.
std::FILE* open_beside(const char* name, const char* mode)
{
    const fs::path p(name);
    return std::fopen((p.is_absolute() ? p : fs::path(figure_dir) / p).string().c_str(), mode);
}

// Copies everything out of the object, so the caller may delete it afterwards. The keys are the
// object's own vertex order.
Part part_of(const OBJECT* obj, const std::string& name)
{
    Part part;
    part.name = name;
    for (int i = 0; i < obj->nverts; ++i) {
        const VERTEX& v = obj->verts[i];
        part.verts.push_back({static_cast<double>(v.x), static_cast<double>(v.y), static_cast<double>(v.z)});
        part.keys.push_back(i);
    }
    for (int i = 0; i < obj->npolys; ++i) {
        const POLYGON& p = obj->polys[i];
        Face f;
        f.color = p.color;
        // The polygon holds pointers into the object's vertex array; subtracting its start turns
        // them into indices.
        for (int k = 0; k < p.npoints; ++k) f.idx.push_back(static_cast<int>(p.points[k] - obj->verts));
        part.faces.push_back(std::move(f));
    }
    return part;
}

// Depth first: the segment's own object, then its children in the order of their sibling chain. A
// segment without an object adds no part, but its children are still visited.
void collect(const SEGMENT* s, Model* model)
{
    if (s->rep) {
        const char* name = s->name ? s->name : s->rep->name;
        model->parts.push_back(part_of(s->rep, name ? name : "part"));
    }
    for (const SEGMENT* c = s->child; c; c = c->sibling) collect(c, model);
}

}  // namespace

// The tests run from cheap to costly: the file's kind, its size, the counts in its header, and
// only then the library. The number of faces is tested again on the loaded scene, before Reader
// copies anything.
bool import_mesh(const std::string& path, const ImportOptions& options, Model* model, Report* report,
                 std::string* error)
{
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) {
        *error = fs::exists(path, ec) ? "is not a file" : "cannot be opened: no such file";
        return false;
    }
    const long long bytes = static_cast<long long>(fs::file_size(path, ec));
    if (bytes > MAX_INPUT_BYTES) {
        *error = "is too large (" + std::to_string(bytes) + " bytes; at most " + std::to_string(MAX_INPUT_BYTES) +
                 " are read)";
        return false;
    }
    if (!declared_counts_fit(path, lower(fs::path(path).extension().string()), bytes, error)) return false;

    const FolderFiles files(path, MAX_INPUT_BYTES);
    Assimp::Importer importer;
    auto* io = new FolderIOSystem(files);  // the importer owns it
    importer.SetIOHandler(io);
    // Only validation is asked for. Without the triangulating and joining steps polygons keep
    // their points, and the later clean-up works on the faces as the library read them.
    const aiScene* scene = importer.ReadFile(path, aiProcess_ValidateDataStructure);
    // Asked before the scene is looked at, because a refused file can also be the reason that
    // loading failed, and this message names the cause. `io` is still valid here, as the importer
    // lives until the function returns.
    if (!io->refused().empty()) {
        // Nothing is taken from a file the model may not name.
        *error = "names a file that is not read: " + io->refused();
        return false;
    }
    if (!scene || !scene->mRootNode) {
        std::string why = importer.GetErrorString();
        // The library's message may span lines; the error is kept to one.
        std::replace(why.begin(), why.end(), '\n', ' ');
        *error = "cannot be read as a model: " + (why.empty() ? std::string("unknown format") : why);
        return false;
    }
    long long faces = 0;
    // Each mesh counts once here, however many nodes use it, whereas the report counts it once per
    // use.
    for (unsigned i = 0; i < scene->mNumMeshes; ++i) faces += scene->mMeshes[i]->mNumFaces;
    if (faces > MAX_INPUT_FACES) {
        *error = "holds " + std::to_string(faces) + " faces, more than the " + std::to_string(MAX_INPUT_FACES) +
                 " this tool takes";
        return false;
    }
    report->input_kind = std::to_string(scene->mNumMeshes) + (scene->mNumMeshes == 1 ? " mesh" : " meshes");
    // The scene belongs to the importer, so the reader must be finished before the importer goes
    // out of scope.
    Reader reader(path, options, scene, files, report);
    return reader.read(model, error);
}

// Reads either a run of PLG objects or one figure, and the counts at the end serve both. The file
// is closed before any result is judged, so no later return has to do it.
bool import_plg(const std::string& path, bool figure, Model* model, Report* report, std::string* error)
{
    std::FILE* in = std::fopen(path.c_str(), "r");
    if (!in) {
        *error = std::string("cannot be opened: ") + std::strerror(errno);
        return false;
    }
    if (!figure) {
        // The reader keeps offset, scale and colour map between calls; resetting them makes the
        // coordinates and colours come out as the file gives them.
        set_loadplg_offset(0, 0, 0);
        set_loadplg_scale(1, 1, 1);
        set_loadplg_colormap(nullptr, 0);
        while (OBJECT* obj = load_plg(in)) {
            model->parts.push_back(part_of(obj, obj->name ? obj->name : "object"));
            delete_obj(obj);
        }
        std::fclose(in);
        // The loop ends with a null at the end of the file as well as on an error, and only
        // load_err tells the two apart. After three good objects the message names object 4.
        if (load_err != 0) {
            *error = "is not a PLG file the viewer reads (load error " + std::to_string(load_err) + " at object " +
                     std::to_string(model->parts.size() + 1) + ")";
            return false;
        }
        if (model->parts.empty()) {
            *error = "holds no object";
            return false;
        }
        report->input_kind = std::to_string(model->parts.size()) + (model->parts.size() == 1 ? " object" : " objects");
    } else {
        // The folder must be set before readseg runs, since open_beside uses it for each file the
        // figure names.
        figure_dir = fs::path(path).parent_path().string();
        set_readseg_opener(open_beside);
        set_readseg_objlist(nullptr);
        set_readseg_seglist(nullptr, 0);
        // Cleared here so that the test after reading sees only errors from this figure.
        readseg_err = 0;
        SEGMENT* root = readseg(in, nullptr);
        std::fclose(in);
        set_readseg_opener(nullptr);
        if (!root) {
            *error = "cannot be read as a figure";
            return false;
        }
        fill_sine();  // segment matrices need the sine table
        full_update_segment(root);
        collect(root, model);
        // The parts are copies by now, so the tree can go. Freeing it before the two tests below
        // means that neither error return leaks it.
        delete_segment(root, [](OBJECT* o) { delete_obj(o); });
        // readseg can return a tree and still have failed on one of its parts; such a figure is
        // refused as a whole and not imported with a part left out.
        if (readseg_err != 0) {
            *error = "names a part that cannot be read (figure error " + std::to_string(readseg_err) + ")";
            return false;
        }
        if (model->parts.empty()) {
            *error = "holds no part with an object";
            return false;
        }
        report->input_kind = std::to_string(model->parts.size()) + (model->parts.size() == 1 ? " part" : " parts");
    }
    for (const Part& p : model->parts) {
        report->in_faces += static_cast<long>(p.faces.size());
        report->in_vertices += static_cast<long>(p.verts.size());
    }
    return true;
}

}  // namespace plgconv
