// Helpers of the converter's tests: a folder per test, files in it, and the
// converter's output read back with the viewer's own readers.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "demo/world/plg.h"
#include "tools/plgconv/convert.h"

namespace plgconv_test {

namespace fs = std::filesystem;

// The folders made for tests, removed when the test program ends.
struct Folders {
    std::vector<fs::path> made;
    ~Folders()
    {
        std::error_code ec;
        for (const fs::path& p : made) fs::remove_all(p, ec);
    }
};
inline Folders folders;

// A fresh folder named after the running test.
inline std::string fresh_dir()
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const fs::path dir = fs::temp_directory_path() /
                         ("plgconv-" + std::string(info->test_suite_name()) + "-" + info->name() + "-" +
                          std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    folders.made.push_back(dir);
    return dir.string();
}

inline void write(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

inline std::string read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Every object of a PLG file, read as demo reads it; empty with *err set
// to the load error when the file does not read.
struct Objects {
    std::vector<OBJECT*> list;
    int err = 0;
    Objects() = default;
    Objects(const Objects&) = delete;
    ~Objects()
    {
        for (OBJECT* o : list) delete_obj(o);
    }
};

inline void load_all(const std::string& path, Objects* out)
{
    set_loadplg_offset(0, 0, 0);
    set_loadplg_scale(1, 1, 1);
    set_loadplg_colormap(nullptr, 0);
    std::FILE* f = std::fopen(path.c_str(), "r");
    ASSERT_NE(f, nullptr) << path;
    while (OBJECT* o = load_plg(f)) out->list.push_back(o);
    out->err = load_err;
    std::fclose(f);
}

// Converts with the given options; the error text when it fails.
inline bool run(plgconv::Options o, const std::string& in, const std::string& out, std::string* error = nullptr,
                plgconv::Report* report = nullptr)
{
    o.input = in;
    o.output = out;
    plgconv::Report r;
    std::vector<std::string> written;
    std::string e;
    const bool ok = plgconv::convert(o, report ? report : &r, &written, &e);
    if (error) *error = e;
    return ok;
}

// An OBJ file read plainly: vertex positions, faces and the material each uses.
struct ObjFile {
    std::vector<std::array<double, 3>> v;
    std::vector<std::vector<int>> faces;  // 0-based
    std::vector<std::string> face_material;
};

inline ObjFile parse_obj(const std::string& path)
{
    ObjFile o;
    std::istringstream in(read(path));
    std::string line, material;
    while (std::getline(in, line)) {
        std::istringstream w(line);
        std::string tag;
        w >> tag;
        if (tag == "v") {
            std::array<double, 3> p{};
            w >> p[0] >> p[1] >> p[2];
            o.v.push_back(p);
        } else if (tag == "usemtl") {
            w >> material;
        } else if (tag == "f") {
            std::vector<int> f;
            for (std::string t; w >> t;) f.push_back(std::stoi(t) - 1);
            o.faces.push_back(f);
            o.face_material.push_back(material);
        }
    }
    return o;
}

// The Kd colour of each material of an MTL file.
inline std::map<std::string, std::array<double, 3>> parse_mtl(const std::string& path)
{
    std::map<std::string, std::array<double, 3>> m;
    std::istringstream in(read(path));
    std::string line, name;
    while (std::getline(in, line)) {
        std::istringstream w(line);
        std::string tag;
        w >> tag;
        if (tag == "newmtl") w >> name;
        else if (tag == "Kd") w >> m[name][0] >> m[name][1] >> m[name][2];
    }
    return m;
}

// Files left in a folder.
inline std::vector<std::string> files_in(const std::string& dir)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace plgconv_test
