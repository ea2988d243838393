#pragma once
// The one way content is read: scenes, templates, materials, meshes, textures, clips,
// shaders, fonts and settings all come through here, on SDL's RWops, so a build whose
// content sits inside its package (a phone's) swaps this one place.
#include <string>

namespace rb {

// The whole file; false with the reason ("no such file", "is a folder", ...) otherwise.
bool readFileBytes(const std::string& path, std::string& out, std::string& error);
// Whether a file exists there (through the same seam).
bool fileReadable(const std::string& path);

}  // namespace rb
