#pragma once
// The one way content is read: scenes, templates, materials, meshes, textures, clips,
// shaders, fonts and settings all come through here, on SDL's RWops, so a build whose
// content sits inside its package (a phone's) swaps this one place.
#include <cstddef>
#include <string>

namespace rb {

// The whole file; false with the reason ("no such file", "is a folder", ...) otherwise.
bool readFileBytes(const std::string& path, std::string& out, std::string& error);
// Whether a file exists there (through the same seam).
bool fileReadable(const std::string& path);

// A file read piece by piece, for a reader that wants a little of a large file at a time
// (a font face reads its tables and glyphs as it needs them).
class FileStream {
public:
    FileStream() = default;
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;
    ~FileStream();
    // False with the reason, as readFileBytes gives it.
    bool open(const std::string& path, std::string& error);
    std::size_t size() const { return size_; }
    // Up to n bytes from offset into out: the count read, 0 past the end or on an error.
    std::size_t readAt(std::size_t offset, void* out, std::size_t n);

private:
    void* rw_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace rb
