// Draws the demo, terrain and prop textures as PNGs from fixed seeds:
//   make_textures OUTDIR           (writes OUTDIR/demo, OUTDIR/terrain and OUTDIR/props)
//   make_textures --check OUTDIR   (fails, naming the file, when one differs from a redraw)
// A rerun rewrites the same files.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace {

// Pixels are 8-bit RGBA, row by row from y = 0, four bytes each, starting as opaque white. Neither
// setter checks bounds, so callers must keep x in 0..w-1 and y in 0..h-1.
struct Image {
    int w, h;
    std::vector<std::uint8_t> px;
    Image(int w_, int h_) : w(w_), h(h_), px(static_cast<std::size_t>(w_) * h_ * 4, 255) {}
    void set(int x, int y, float r, float g, float b) {
        std::uint8_t* p = &px[static_cast<std::size_t>((y * w + x) * 4)];
        // Clamping comes before scaling, so a colour formula may overshoot 1 without wrapping the
        // byte; 0.5 becomes 127.5 and rounds to 128.
        auto c = [](float v) { return static_cast<std::uint8_t>(std::lround(std::fmin(std::fmax(v, 0.0f), 1.0f) * 255)); };
        p[0] = c(r); p[1] = c(g); p[2] = c(b); p[3] = 255;
    }
    void setA(int x, int y, float r, float g, float b, float a) {
        set(x, y, r, g, b);
        // Must follow set, which forces alpha to 255.
        px[static_cast<std::size_t>((y * w + x) * 4 + 3)] = static_cast<std::uint8_t>(std::lround(std::fmin(std::fmax(a, 0.0f), 1.0f) * 255));
    }
    std::vector<unsigned char> encode() const {
        std::vector<unsigned char> out;
        // The callback has no captures because stb takes a plain C function pointer; the output
        // vector travels through ctx instead. The result of the call is not kept: if encoding
        // fails nothing is appended, and save takes the empty vector as failure.
        stbi_write_png_to_func([](void* ctx, void* data, int size) {
            auto* o = static_cast<std::vector<unsigned char>*>(ctx);
            o->insert(o->end(), static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);
        }, &out, w, h, 4, px.data(), w * 4);
        return out;
    }
};

// Set by main before the first save, since save reads it to choose between writing and comparing.
bool g_check = false;
int g_stale = 0;

// Writes the image, or with --check compares it with the file already there.
bool save(const Image& img, const std::string& path) {
    std::vector<unsigned char> bytes = img.encode();
    if (bytes.empty()) return false;
    if (g_check) {
        std::ifstream in(path, std::ios::binary);
        // A file that cannot be opened reads as empty, which never equals the non-empty encoding,
        // so a missing texture counts as stale too.
        std::vector<unsigned char> old((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (old != bytes) {
            std::fprintf(stderr, "%s: differs from what make_textures draws (run it again)\n", path.c_str());
            ++g_stale;
        }
        // A stale file still returns true: the mismatch is carried by g_stale, while false is kept
        // for failures to encode or write.
        return true;
    }
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return bool(out);
}

// Maps a lattice point and seed to a repeatable value in 0..1. Unsigned arithmetic makes the
// overflow wrap in a defined way, and different seeds give unrelated patterns at the same point.
float hash(int x, int y, unsigned seed) {
    unsigned h = static_cast<unsigned>(x) * 374761393u + static_cast<unsigned>(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return float(h ^ (h >> 16)) / 4294967295.0f;
}

// Tileable value noise: the lattice wraps at period cells.
float noise(float x, float y, int period, unsigned seed) {
    int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    float tx = x - x0, ty = y - y0;
    // Smoothstep flattens the slope at both ends of a cell, so the lattice lines do not show as
    // creases.
    tx = tx * tx * (3 - 2 * tx);
    ty = ty * ty * (3 - 2 * ty);
    // The double modulo also brings negative indices into range: with period 8, cell 8 becomes 0
    // and cell -1 becomes 7. For a seamless image, size divided by cell size must equal the period
    // or a whole multiple of it, as in 256 / 32 = 8.
    auto H = [&](int a, int b) { return hash(((a % period) + period) % period, ((b % period) + period) % period, seed); };
    float a = H(x0, y0) + (H(x0 + 1, y0) - H(x0, y0)) * tx;
    float b = H(x0, y0 + 1) + (H(x0 + 1, y0 + 1) - H(x0, y0 + 1)) * tx;
    return a + (b - a) * ty;
}

}  // namespace

// Four grey detail layers in one RGBA image, tileable: R grass (blades, clumps), G dirt
// (pebbles), B rock (cracks, strata), A mud (smooth puddles). The terrain shader scales
// each around 1 so the layers keep their own colour.
Image terrainDetail() {
    const int n = 256;
    Image img(n, n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            float fx = float(x), fy = float(y);
            float clump = noise(fx / 32.0f, fy / 32.0f, 8, 11);
            float blades = noise(fx / 2.0f, fy / 2.0f, 128, 12) * 0.6f + hash(x, y, 13) * 0.4f;
            // The weights add up to 1 at most, so grass stays within 0.25..1.
            float grass = 0.25f + 0.35f * clump + 0.4f * blades;
            float pebbles = noise(fx / 4.0f, fy / 4.0f, 64, 21);
            // Noise above the threshold turns into flat bright pebbles at 0.9; the ground between
            // them reaches only 0.75, so pebbles always stand out.
            pebbles = pebbles > 0.62f ? 0.9f : 0.35f + 0.4f * noise(fx / 16.0f, fy / 16.0f, 16, 22);
            float dirt = 0.7f * pebbles + 0.3f * hash(x, y, 23);
            // One band takes 32 rows, so 8 whole bands fit the 256 rows and the top meets the
            // bottom. The noise shifts the bands by up to 12 rows to bend them.
            float strata = 0.5f + 0.5f * std::sin((fy + 12.0f * noise(fx / 32.0f, fy / 32.0f, 8, 31)) * 6.2831853f / 32.0f);
            // Noise close to 0.5 forms thin winding contour lines, which are darkened to 15
            // percent as cracks.
            float crack = std::fabs(noise(fx / 8.0f, fy / 8.0f, 32, 32) - 0.5f) < 0.03f ? 0.15f : 1.0f;
            float rock = (0.35f + 0.3f * strata + 0.35f * noise(fx / 8.0f, fy / 8.0f, 32, 33)) * crack;
            float mud = 0.35f + 0.45f * noise(fx / 24.0f, fy / 24.0f, 32, 41) + 0.2f * noise(fx / 4.0f, fy / 4.0f, 64, 42);
            img.setA(x, y, grass, dirt, rock, mud);
        }
    return img;
}

// The props' colours, one 8x8 cell each across a 64x8 strip; prop meshes point their
// UVs at a cell: rock, lichen rock, bush, bush (dry), bark, leaves, needles, stone pale.
Image propPalette() {
    const float cells[8][3] = {{0.45f, 0.43f, 0.40f}, {0.40f, 0.42f, 0.34f}, {0.22f, 0.36f, 0.13f}, {0.38f, 0.40f, 0.18f},
                               {0.33f, 0.22f, 0.13f}, {0.20f, 0.38f, 0.14f}, {0.12f, 0.27f, 0.15f}, {0.62f, 0.60f, 0.55f}};
    Image img(64, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 64; ++x) {
            // Integer division picks the cell: x = 19 gives cell 2, the bush. Reordering the table
            // would recolour meshes whose UVs point at these cells.
            const float* c = cells[x / 8];
            img.set(x, y, c[0], c[1], c[2]);
        }
    return img;
}

int main(int argc, char** argv) {
    int at = 1;
    if (argc == 3 && std::string(argv[1]) == "--check") {
        g_check = true;
        at = 2;
    } else if (argc != 2) {
        std::fprintf(stderr, "usage: make_textures [--check] OUTDIR\n");
        return 2;
    }
    std::string root = argv[at];
    std::string dir = root + "/demo";
    // Checking creates no directories, so it leaves the disk untouched.
    if (!g_check) {
        std::filesystem::create_directories(dir);
        std::filesystem::create_directories(root + "/terrain");
        std::filesystem::create_directories(root + "/props");
    }
    bool ok = true;
    // The &= still calls save after an earlier failure, so one bad file does not stop the rest.
    ok &= save(terrainDetail(), root + "/terrain/detail.png");
    ok &= save(propPalette(), root + "/props/palette.png");

    Image checker(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            // Darkening both the first and last pixel of a tile gives joints two pixels wide, also
            // where the image repeats (column 63 beside column 0).
            bool edge = x % 32 == 0 || y % 32 == 0 || x % 32 == 31 || y % 32 == 31;
            float v = ((x / 32) + (y / 32)) % 2 ? 0.95f : 0.7f;
            if (edge) v = 0.35f;
            checker.set(x, y, v, v * 0.92f, v * 0.8f);
        }
    ok &= save(checker, dir + "/checker.png");

    Image grass(128, 128);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            // The weights sum to 1, keeping n in 0..1; red and green can then pass 1 and are
            // clamped by set.
            float n = 0.5f * noise(x / 16.0f, y / 16.0f, 8, 3) + 0.3f * noise(x / 6.0f, y / 6.0f, 21, 5) + 0.2f * hash(x, y, 9);
            grass.set(x, y, 0.75f + 0.3f * n, 0.85f + 0.25f * n, 0.7f + 0.2f * n);
        }
    ok &= save(grass, dir + "/grass.png");

    Image wheel(128, 128);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            // The centre lies between pixels 63 and 64, which keeps the wheel symmetric on an even
            // width.
            float dx = x - 63.5f, dy = y - 63.5f, r = std::sqrt(dx * dx + dy * dy);
            // Spokes run to radius 52, overlapping the rim that starts at 50, so no gap opens
            // between them.
            bool rim = r > 50 && r < 62, spoke = r < 52 && (std::fabs(dx) < 6 || (dy > 0 && std::fabs(dy) < 6)), hub = r < 14;
            // Written directly because set would make the pixel opaque, and the background here
            // needs alpha 0.
            std::uint8_t* p = &wheel.px[static_cast<std::size_t>((y * 128 + x) * 4)];
            p[0] = p[1] = p[2] = 235;
            p[3] = rim || spoke || hub ? 255 : 0;
        }
    ok &= save(wheel, dir + "/steering_wheel.png");

    if (!ok) {
        std::fprintf(stderr, "make_textures: cannot write into %s\n", root.c_str());
        return 1;
    }
    // Stale files under --check give exit code 1, so a calling script can detect them.
    return g_stale ? 1 : 0;
}
