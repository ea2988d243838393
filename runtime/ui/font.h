#pragma once
// Glyphs rasterised with FreeType into one 1024x1024 alpha atlas, cached by face, pixel
// size and code point. When the atlas fills up it starts over (generation bumps, and
// text layouts rebuild).
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace rb {

struct Glyph {
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;   // v0 is the glyph's top row
    int w = 0, h = 0;
    int bearingX = 0, bearingY = 0;         // from the pen to the top-left, pixels
    float advance = 0;
};

struct FontMetrics {
    float ascender = 0, lineHeight = 0;
};

class FontCache {
public:
    static FontCache& get();
    ~FontCache();
    bool ready();
    const Glyph* glyph(bool bold, int px, char32_t cp);
    FontMetrics metrics(bool bold, int px);

    static constexpr int kAtlasSize = 1024;
    const std::uint8_t* atlas() const { return atlas_.data(); }
    std::uint32_t generation() const { return generation_; }
    // Rows of the atlas taken by glyphs so far.
    int rowsUsed() const { return shelfY_ + shelfH_; }
    // Rows touched since the GPU copy was last refreshed (dirtyMax < dirtyMin: none).
    int dirtyMin = 0, dirtyMax = kAtlasSize - 1;
    std::uint32_t glTexture = 0;

private:
    FontCache();
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::vector<std::uint8_t> atlas_;
    std::unordered_map<std::uint64_t, Glyph> glyphs_;
    std::unordered_map<std::uint32_t, FontMetrics> metrics_;
    int shelfX_ = 1, shelfY_ = 1, shelfH_ = 0;
    std::uint32_t generation_ = 1;
    bool loadFailed_ = false;
};

}  // namespace rb
