/*
 * Looks up two installed font files through fontconfig, opens them with FreeType and packs
 * rendered glyphs into one shared alpha atlas. Both glyph() and metrics() answer from their own
 * maps first and go to ready(), which opens the library and faces on first use, only on a miss.
 * The two also share each face's current pixel size, so whichever changes it must record it. New
 * glyphs fill the atlas left to right in rows; when no row is left, the glyph map and the pixels
 * are dropped together and the generation changes.
 */
#include "runtime/ui/font.h"
#include "runtime/core/file_seam.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstring>
#include <string>

#include "platform/engine/app.h"

namespace rb {

namespace {

// The file of the installed font that best matches the pattern ("DejaVu Sans:weight=bold"),
// as the desktop's font configuration chooses it; empty when no font is installed at all.
std::string findFont(const char* pattern) {
    std::string file;
    FcConfig* cfg = FcInitLoadConfigAndFonts();
    if (!cfg) return file;
    if (FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(pattern))) {
        FcConfigSubstitute(cfg, pat, FcMatchPattern);
        FcDefaultSubstitute(pat);
        FcResult result = FcResultNoMatch;
        if (FcPattern* match = FcFontMatch(cfg, pat, &result)) {
            // Points into match, so the string has to be copied before the pattern is destroyed.
            FcChar8* path = nullptr;
            if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path)
                file = reinterpret_cast<const char*>(path);
            FcPatternDestroy(match);
        }
        FcPatternDestroy(pat);
    }
    FcConfigDestroy(cfg);
    return file;
}

}  // namespace

// FreeType keeps the address of the stream record, and the record that of its file, for the life
// of the face. All of them live in this one heap block, so the addresses stay fixed.
struct FontCache::Impl {
    FT_Library lib = nullptr;
    FT_Face faces[2] = {nullptr, nullptr};
    // Each face reads its file as it needs it (tables at open, a glyph's outline when
    // first drawn) instead of holding the whole file: 1.5 MB less for the two faces.
    FileStream files[2];
    FT_StreamRec streams[2] = {};
    // The pixel size last set on each face, 0 before the first; glyph() skips the resize when it
    // matches.
    int sizeOf[2] = {0, 0};
};

namespace {
// FreeType's stream read: a count of 0 asks for a seek only, and answers 0 for success.
unsigned long readFontStream(FT_Stream s, unsigned long offset, unsigned char* buffer, unsigned long count) {
    auto* file = static_cast<FileStream*>(s->descriptor.pointer);
    if (count == 0) return offset <= file->size() ? 0 : 1;
    return file->readAt(offset, buffer, count);
}
void closeFontStream(FT_Stream) {}  // the file closes with the cache
}  // namespace

FontCache& FontCache::get() {
    static FontCache c;
    return c;
}

FontCache::FontCache() : impl_(std::make_unique<Impl>()), atlas_(static_cast<std::size_t>(kAtlasSize) * kAtlasSize, 0) {
    glyphs_.reserve(1024);
}

// Faces go before the library that made them. The streams they read from are members of Impl,
// which outlives this body.
FontCache::~FontCache() {
    for (FT_Face f : impl_->faces)
        if (f) FT_Done_Face(f);
    if (impl_->lib) FT_Done_FreeType(impl_->lib);
}

bool FontCache::ready() {
    if (impl_->faces[0]) return true;
    if (loadFailed_) return false;
    loadFailed_ = true;
    if (FT_Init_FreeType(&impl_->lib)) { logError("ui", "FreeType did not start; text is not drawn"); return false; }
    const char* patterns[2] = {"DejaVu Sans:weight=regular", "DejaVu Sans:weight=bold"};
    for (int i = 0; i < 2; ++i) {
        const std::string path = findFont(patterns[i]);
        if (path.empty()) {
            logError("ui", "no font is installed (install the package fonts-dejavu-core); text is not drawn");
            return false;
        }
        std::string why;
        FT_StreamRec& s = impl_->streams[i];
        s = FT_StreamRec{};
        FT_Open_Args args{};
        bool opened = impl_->files[i].open(path, why);
        if (opened) {
            s.size = static_cast<unsigned long>(impl_->files[i].size());
            s.descriptor.pointer = &impl_->files[i];
            s.read = readFontStream;
            s.close = closeFontStream;
            args.flags = FT_OPEN_STREAM;
            args.stream = &s;
        }
        if (!opened || FT_Open_Face(impl_->lib, &args, 0, &impl_->faces[i])) {
            logError("ui", "cannot open font " + path + (why.empty() ? "" : " (" + why + ")") +
                               " (install the package fonts-dejavu-core); text is not drawn");
            impl_->faces[i] = nullptr;
            return false;
        }
    }
    loadFailed_ = false;
    return true;
}

FontMetrics FontCache::metrics(bool bold, int px) {
    // Bit 16 is the weight and the low bits the size: bold at 24 px gives 65536 + 24 = 65560.
    // Sizes must stay below 65536 to keep keys apart.
    std::uint32_t key = (bold ? 1u << 16 : 0u) | static_cast<std::uint32_t>(px);
    if (auto it = metrics_.find(key); it != metrics_.end()) return it->second;
    FontMetrics m{px * 0.76f, px * 1.17f};
    if (ready()) {
        FT_Face f = impl_->faces[bold ? 1 : 0];
        FT_Set_Pixel_Sizes(f, 0, static_cast<FT_UInt>(px));
        impl_->sizeOf[bold ? 1 : 0] = px;
        // FreeType reports these in 1/64 pixel: 1216 becomes 19.
        m.ascender = float(f->size->metrics.ascender) / 64.0f;
        m.lineHeight = float(f->size->metrics.height) / 64.0f;
    }
    metrics_[key] = m;
    return m;
}

const Glyph* FontCache::glyph(bool bold, int px, char32_t cp) {
    // Code point in bits 0 to 23, size from bit 24, weight at bit 48, so regular 16 px "A" is
    // 0x10000041.
    std::uint64_t key = (std::uint64_t(bold) << 48) | (std::uint64_t(px) << 24) | std::uint64_t(cp & 0xffffff);
    if (auto it = glyphs_.find(key); it != glyphs_.end()) return &it->second;
    if (!ready()) return nullptr;
    int fi = bold ? 1 : 0;
    FT_Face f = impl_->faces[fi];
    if (impl_->sizeOf[fi] != px) {
        FT_Set_Pixel_Sizes(f, 0, static_cast<FT_UInt>(px));
        impl_->sizeOf[fi] = px;
    }
    FT_UInt index = FT_Get_Char_Index(f, cp);
    if (FT_Load_Glyph(f, index, FT_LOAD_RENDER)) return nullptr;
    FT_GlyphSlot g = f->glyph;
    Glyph out;
    out.w = static_cast<int>(g->bitmap.width);
    out.h = static_cast<int>(g->bitmap.rows);
    out.bearingX = g->bitmap_left;
    out.bearingY = g->bitmap_top;
    out.advance = float(g->advance.x) / 64.0f;
    // A space has no bitmap: it takes no atlas room, but is still cached for its advance.
    if (out.w > 0 && out.h > 0) {
        // Leaves a pixel on either side, and ensures that the glyph fits once the atlas has been
        // restarted.
        if (out.w + 2 > kAtlasSize || out.h + 2 > kAtlasSize) return nullptr;
        // Row full: at x 1015 a 10 px wide glyph would need 1026. With the row at 1 and 18 high,
        // the next starts at 20, one empty row between.
        if (shelfX_ + out.w + 1 > kAtlasSize) {
            shelfX_ = 1;
            shelfY_ += shelfH_ + 1;
            shelfH_ = 0;
        }
        if (shelfY_ + out.h + 1 > kAtlasSize) {
            // Full: start again; every layout notices the new generation.
            glyphs_.clear();
            std::fill(atlas_.begin(), atlas_.end(), 0);
            shelfX_ = shelfY_ = 1;
            shelfH_ = 0;
            ++generation_;
            dirtyMin = 0;
            dirtyMax = kAtlasSize - 1;
        }
        for (int y = 0; y < out.h; ++y)
            std::memcpy(&atlas_[static_cast<std::size_t>((shelfY_ + y) * kAtlasSize + shelfX_)],
                        g->bitmap.buffer + y * g->bitmap.pitch, static_cast<std::size_t>(out.w));
        out.u0 = float(shelfX_) / kAtlasSize;
        out.v0 = float(shelfY_) / kAtlasSize;
        out.u1 = float(shelfX_ + out.w) / kAtlasSize;
        out.v1 = float(shelfY_ + out.h) / kAtlasSize;
        dirtyMin = std::min(dirtyMin, shelfY_);
        // One row past the glyph, yet still inside the atlas because of the height check above.
        dirtyMax = std::max(dirtyMax, shelfY_ + out.h);
        shelfX_ += out.w + 1;
        shelfH_ = std::max(shelfH_, out.h);
    }
    // Map entries do not move when others are added, so the pointer holds until a restart clears
    // the map.
    return &(glyphs_[key] = out);
}

}  // namespace rb
