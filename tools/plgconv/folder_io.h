// What the import may read: the model and regular files inside the model's
// folder (no absolute paths, no ".." out of it, no links leading out), each
// within a size limit, opened without waiting. The import library gets its
// files through this, and so do textures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <assimp/IOSystem.hpp>

namespace plgconv {

class FolderFiles {
public:
    // `model` is the file the user named; its folder bounds the rest.
    FolderFiles(const std::string& model, long long limit);
    // The file at `path` (relative to the working folder, as the library
    // gives it) for reading, or null with the reason in *why; *denied says
    // the file is there but may not be read.
    std::FILE* open(const std::string& path, std::string* why, bool* denied = nullptr) const;
    // The whole content of `path`; false with the reason in *why.
    bool read(const std::string& path, std::vector<uint8_t>* bytes, std::string* why, bool* denied = nullptr) const;
    const std::string& folder() const { return folder_; }

private:
    std::string model_;
    std::string folder_;  // canonical
    long long limit_;
};

// The import library's file system over FolderFiles; what it refused is
// kept for the messages.
class FolderIOSystem : public Assimp::IOSystem {
public:
    explicit FolderIOSystem(const FolderFiles& files) : files_(files) {}
    bool Exists(const char* file) const override;
    char getOsSeparator() const override { return '/'; }
    Assimp::IOStream* Open(const char* file, const char* mode = "rb") override;
    void Close(Assimp::IOStream* stream) override;
    // "'NAME': REASON" of the first file refused, or empty.
    const std::string& refused() const { return refused_; }

private:
    const FolderFiles& files_;
    mutable std::string refused_;
};

}  // namespace plgconv
