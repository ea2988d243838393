// Draws the cross-promotion pictures of the menu's promotion tile, one per made-up game
// of our own, in the style of the house-ad creatives: a two-colour gradient with light
// diagonal stripes, an icon square on a glowing diamond with the game's initials, the
// title, a tagline and a call-to-action button.
//   make_promos OUTDIR FONTDIR    (writes OUTDIR/promo/*.png; FONTDIR holds DejaVuSans*.ttf)
// A rerun rewrites the same files.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace {

struct Rgb {
    float r, g, b;
};

Rgb mix(Rgb a, Rgb b, float t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

struct Promo {
    const char* file;
    const char* title;
    const char* initials;
    const char* tagline;
    const char* cta;
    Rgb top, bottom, accent, ink;
};

// Games of our own invention; the tile's links point at their store pages.
constexpr Promo kPromos[] = {
    {"lantern_harbor.png", "Lantern Harbor", "LH", "Guide every boat home by lamplight.", "PLAY FREE",
     {0.98f, 0.70f, 0.28f}, {0.42f, 0.10f, 0.30f}, {1.0f, 0.90f, 0.55f}, {0.30f, 0.06f, 0.12f}},
    {"dune_couriers.png", "Dune Couriers", "DC", "Race the storm across the sands.", "INSTALL",
     {0.93f, 0.55f, 0.30f}, {0.35f, 0.16f, 0.10f}, {0.40f, 0.90f, 0.95f}, {0.05f, 0.18f, 0.22f}},
    {"fjord_ferry.png", "Fjord Ferry", "FF", "Stack the cargo. Beat the ice.", "PLAY NOW",
     {0.30f, 0.72f, 0.90f}, {0.05f, 0.14f, 0.36f}, {0.98f, 0.98f, 1.00f}, {0.05f, 0.10f, 0.30f}},
    {"pebble_pilots.png", "Pebble Pilots", "PP", "Tiny planes, giant skies.", "GET IT",
     {0.62f, 0.86f, 0.40f}, {0.12f, 0.34f, 0.22f}, {1.0f, 0.52f, 0.45f}, {0.30f, 0.07f, 0.05f}},
};

class Canvas {
public:
    Canvas(int w, int h) : w_(w), h_(h), px_(static_cast<std::size_t>(w) * h * 3, 0) {}
    int w() const { return w_; }
    int h() const { return h_; }
    // Blends colour c with coverage a (0..1) at x, y (top-left origin).
    void blend(int x, int y, Rgb c, float a) {
        if (x < 0 || y < 0 || x >= w_ || y >= h_ || a <= 0) return;
        a = std::min(a, 1.0f);
        float* p = &px_[static_cast<std::size_t>((y * w_ + x) * 3)];
        p[0] += (c.r - p[0]) * a;
        p[1] += (c.g - p[1]) * a;
        p[2] += (c.b - p[2]) * a;
    }
    void rect(int x0, int y0, int x1, int y1, Rgb c, float a = 1) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) blend(x, y, c, a);
    }
    bool save(const std::string& path) const {
        std::vector<std::uint8_t> out(px_.size());
        for (std::size_t i = 0; i < px_.size(); ++i)
            out[i] = static_cast<std::uint8_t>(std::lround(std::clamp(px_[i], 0.0f, 1.0f) * 255));
        return stbi_write_png(path.c_str(), w_, h_, 3, out.data(), w_ * 3) != 0;
    }

private:
    int w_, h_;
    std::vector<float> px_;
};

class Font {
public:
    bool open(FT_Library lib, const std::string& path) { return FT_New_Face(lib, path.c_str(), 0, &face_) == 0; }
    ~Font() {
        if (face_) FT_Done_Face(face_);
    }
    int width(const char* s, int px) {
        FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(px));
        int w = 0;
        for (const char* p = s; *p; ++p)
            if (!FT_Load_Char(face_, static_cast<unsigned char>(*p), FT_LOAD_DEFAULT)) w += static_cast<int>(face_->glyph->advance.x >> 6);
        return w;
    }
    // Draws s with its baseline at y, starting at x.
    void draw(Canvas& c, const char* s, int px, int x, int y, Rgb colour) {
        FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(px));
        for (const char* p = s; *p; ++p) {
            if (FT_Load_Char(face_, static_cast<unsigned char>(*p), FT_LOAD_RENDER)) continue;
            const FT_GlyphSlot g = face_->glyph;
            for (unsigned row = 0; row < g->bitmap.rows; ++row)
                for (unsigned col = 0; col < g->bitmap.width; ++col)
                    c.blend(x + g->bitmap_left + static_cast<int>(col), y - g->bitmap_top + static_cast<int>(row), colour,
                            g->bitmap.buffer[row * static_cast<unsigned>(g->bitmap.pitch) + col] / 255.0f);
            x += static_cast<int>(g->advance.x >> 6);
        }
    }
    void centred(Canvas& c, const char* s, int px, int cx, int y, Rgb colour) { draw(c, s, px, cx - width(s, px) / 2, y, colour); }

private:
    FT_Face face_ = nullptr;
};

void drawPromo(const Promo& p, Font& regular, Font& bold, Canvas& c) {
    const int w = c.w(), h = c.h();
    for (int y = 0; y < h; ++y) {
        const Rgb row = mix(p.top, p.bottom, float(y) / float(h - 1));
        for (int x = 0; x < w; ++x) {
            // Three wide light bands rising to the right, as on the full-screen creatives.
            const float d = float(x) * 0.45f - float(y) + 40.0f;
            const float band = std::fmod(std::fabs(d), 150.0f);
            c.blend(x, y, row, 1);
            if (band < 38) c.blend(x, y, {1, 1, 1}, 0.08f);
        }
    }
    // Icon: a glowing diamond behind a framed square with the initials.
    const int ix = 130, iy = h / 2, half = 62;
    for (int y = iy - 100; y <= iy + 100; ++y)
        for (int x = ix - 100; x <= ix + 100; ++x) {
            const float m = float(std::abs(x - ix) + std::abs(y - iy));
            if (m < 100) c.blend(x, y, p.accent, 0.28f * (1 - m / 100));
        }
    c.rect(ix - half, iy - half, ix + half, iy + half, p.accent);
    c.rect(ix - half + 9, iy - half + 9, ix + half - 9, iy + half - 9, p.ink);
    bold.centred(c, p.initials, 58, ix, iy + 21, p.accent);

    const int tx = 250;
    bold.draw(c, p.title, 46, tx, 110, {1, 1, 1});
    regular.draw(c, p.tagline, 22, tx, 150, {0.93f, 0.93f, 0.96f});
    regular.draw(c, "4.7  ", 20, tx, 186, {1.0f, 0.84f, 0.22f});
    for (int i = 0; i < 5; ++i) {  // five small stars as diamonds
        const int sx = tx + 60 + i * 22, sy = 179;
        for (int y = sy - 8; y <= sy + 8; ++y)
            for (int x = sx - 8; x <= sx + 8; ++x)
                if (std::abs(x - sx) + std::abs(y - sy) <= 8) c.blend(x, y, {1.0f, 0.84f, 0.22f}, 1);
    }
    const int bw = std::max(200, bold.width(p.cta, 28) + 60);
    c.rect(tx, 212, tx + bw, 270, p.accent);
    bold.centred(c, p.cta, 28, tx + bw / 2, 251, p.ink);
    // The small badge that says what this is, as the house ads carry one.
    c.rect(w - 118, 14, w - 14, 44, {1.0f, 0.84f, 0.22f});
    bold.centred(c, "OUR GAME", 15, w - 66, 35, {0.08f, 0.08f, 0.10f});
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_promos OUTDIR FONTDIR\n");
        return 2;
    }
    const std::string dir = std::string(argv[1]) + "/promo";
    const std::string fonts = argv[2];
    std::filesystem::create_directories(dir);
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib)) {
        std::fprintf(stderr, "make_promos: FreeType did not start\n");
        return 1;
    }
    bool ok = true;
    {
        Font regular, bold;
        if (!regular.open(lib, fonts + "/DejaVuSans.ttf") || !bold.open(lib, fonts + "/DejaVuSans-Bold.ttf")) {
            std::fprintf(stderr, "make_promos: no DejaVuSans.ttf and DejaVuSans-Bold.ttf in %s\n", fonts.c_str());
            FT_Done_FreeType(lib);
            return 1;
        }
        for (const Promo& p : kPromos) {
            Canvas c(720, 300);
            drawPromo(p, regular, bold, c);
            if (!c.save(dir + "/" + p.file)) {
                std::fprintf(stderr, "make_promos: cannot write %s/%s\n", dir.c_str(), p.file);
                ok = false;
            }
        }
    }
    FT_Done_FreeType(lib);
    return ok ? 0 : 1;
}
