/*
 * Fills textures with 8-bit RGBA pixels decoded from PNG files, or sets up an empty render target
 * from a small JSON description, chosen by the file's extension. The height loader uses the same
 * decoder and resamples the picture onto a grid. A bad description gives a null result, whereas an
 * unreadable picture gives a usable checker together with an error text, so callers have to look
 * at both.
 */
#include "runtime/render/texture_data.h"
#include "runtime/core/file_seam.h"
#include "runtime/core/json_text.h"

#include <cstring>
#include <limits>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>


namespace rb {

void makePlaceholder(TextureImpl& t) {
    t.w = t.h = 8;
    t.rgba.assign(8 * 8 * 4, 255);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            std::uint8_t* p = &t.rgba[static_cast<std::size_t>((y * 8 + x) * 4)];
            // Squares are two pixels wide: in row 0, x = 0 and 1 are magenta, 2 and 3 black. Alpha
            // stays 255 from the fill above.
            bool on = ((x / 2) + (y / 2)) % 2 == 0;
            p[0] = on ? 255 : 0;
            p[1] = 0;
            p[2] = on ? 255 : 0;
        }
    t.smooth = false;
    t.isMissing = true;
}

bool loadImageFile(const std::string& fullPath, TextureImpl& t, std::string& error) {
    int w = 0, h = 0, n = 0;
    std::string bytes;
    if (!readFileBytes(fullPath, bytes, error)) return false;
    // stb_image takes the length as an int, so a larger size would not survive the cast below.
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        error = "too large for an image";
        return false;
    }
    // The final 4 asks for RGBA whatever the file holds; n receives the file's own channel count,
    // so sizes must use 4, not n.
    stbi_uc* data = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()), static_cast<int>(bytes.size()),
                                          &w, &h, &n, 4);
    if (!data) {
        const char* why = stbi_failure_reason();
        error = std::string("not a readable PNG (") + (why ? why : "unknown") + ")";
        return false;
    }
    t.w = w;
    t.h = h;
    // The pixels are copied because the buffer belongs to stb_image and is released next.
    t.rgba.assign(data, data + static_cast<std::size_t>(w) * h * 4);
    stbi_image_free(data);
    return true;
}

// The caller sets columns and rows beforehand; they decide the size of the result, not the image.
bool loadHeightImage(const std::string& fullPath, Heightfield& f, std::string& error) {
    TextureImpl img;
    if (!loadImageFile(fullPath, img, error)) return false;
    f.heights.resize(static_cast<std::size_t>(f.columns * f.rows));
    for (int z = 0; z < f.rows; ++z)
        for (int x = 0; x < f.columns; ++x) {
            // Maps first to first and last to last: five columns over nine pixels read 0, 2, 4, 6,
            // 8. The max avoids dividing by zero for a single column.
            int ix = x * (img.w - 1) / std::max(f.columns - 1, 1);
            // Image rows run from the top (+z far side) down.
            int iy = (f.rows - 1 - z) * (img.h - 1) / std::max(f.rows - 1, 1);
            // Takes the red channel alone, so 51 becomes 0.2.
            f.heights[static_cast<std::size_t>(z * f.columns + x)] = img.rgba[static_cast<std::size_t>((iy * img.w + ix) * 4)] / 255.0f;
        }
    return true;
}

std::unique_ptr<Asset> loadTextureAsset(const std::string& fullPath, const std::string& relPath, std::string& error) {
    auto t = std::make_unique<TextureImpl>();
    bool isJson = relPath.size() > 5 && relPath.compare(relPath.size() - 5, 5, ".json") == 0;
    if (isJson) {
        std::string text;
        if (!readTextFile(fullPath, text)) { error = "cannot read render target description " + relPath; return nullptr; }
        nlohmann::json doc;
        if (!parseJson(text, doc, error)) return nullptr;
        if (!doc.is_object()) { error = relPath + ": expected {\"width\": W, \"height\": H}"; return nullptr; }
        for (auto it = doc.begin(); it != doc.end(); ++it)
            if (it.key() != "width" && it.key() != "height") { error = relPath + ": /" + it.key() + ": unknown key (expected width, height)"; return nullptr; }
        auto dim = [&](const char* k, int& out) {
            auto it = doc.find(k);
            // The type is tested before the value is read. 800.0 is refused, as it parses as a
            // floating-point number.
            if (it == doc.end() || !it->is_number_integer() || it->get<int>() < 1 || it->get<int>() > 4096) {
                error = relPath + ": /" + k + ": expected a whole number of pixels 1..4096";
                return false;
            }
            out = it->get<int>();
            return true;
        };
        if (!dim("width", t->w) || !dim("height", t->h)) return nullptr;
        t->renderTarget = true;
        t->repeat = false;
        return t;
    }
    std::string why;
    if (!loadImageFile(fullPath, *t, why)) {
        // A missing picture must not stop the game: hand back a magenta stand-in with the
        // error, which every reference then reports with its own file and path.
        error = why + " (" + fullPath + "); drawn as a magenta placeholder";
        makePlaceholder(*t);
    }
    return t;
}

}  // namespace rb
