// Draws the demo and placeholder textures as PNGs from fixed seeds:
//   make_textures OUTDIR      (writes OUTDIR/demo/*.png)
// A rerun rewrites the same files.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace {

struct Image {
    int w, h;
    std::vector<std::uint8_t> px;
    Image(int w_, int h_) : w(w_), h(h_), px(static_cast<std::size_t>(w_) * h_ * 4, 255) {}
    void set(int x, int y, float r, float g, float b) {
        std::uint8_t* p = &px[static_cast<std::size_t>((y * w + x) * 4)];
        auto c = [](float v) { return static_cast<std::uint8_t>(std::lround(std::fmin(std::fmax(v, 0.0f), 1.0f) * 255)); };
        p[0] = c(r); p[1] = c(g); p[2] = c(b); p[3] = 255;
    }
    bool save(const std::string& path) const { return stbi_write_png(path.c_str(), w, h, 4, px.data(), w * 4) != 0; }
};

float hash(int x, int y, unsigned seed) {
    unsigned h = static_cast<unsigned>(x) * 374761393u + static_cast<unsigned>(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return float(h ^ (h >> 16)) / 4294967295.0f;
}

// Tileable value noise: the lattice wraps at period cells.
float noise(float x, float y, int period, unsigned seed) {
    int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    float tx = x - x0, ty = y - y0;
    tx = tx * tx * (3 - 2 * tx);
    ty = ty * ty * (3 - 2 * ty);
    auto H = [&](int a, int b) { return hash(((a % period) + period) % period, ((b % period) + period) % period, seed); };
    float a = H(x0, y0) + (H(x0 + 1, y0) - H(x0, y0)) * tx;
    float b = H(x0, y0 + 1) + (H(x0 + 1, y0 + 1) - H(x0, y0 + 1)) * tx;
    return a + (b - a) * ty;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_textures OUTDIR\n");
        return 2;
    }
    std::string dir = std::string(argv[1]) + "/demo";
    std::filesystem::create_directories(dir);
    bool ok = true;

    Image checker(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            bool edge = x % 32 == 0 || y % 32 == 0 || x % 32 == 31 || y % 32 == 31;
            float v = ((x / 32) + (y / 32)) % 2 ? 0.95f : 0.7f;
            if (edge) v = 0.35f;
            checker.set(x, y, v, v * 0.92f, v * 0.8f);
        }
    ok &= checker.save(dir + "/checker.png");

    Image grass(128, 128);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            float n = 0.5f * noise(x / 16.0f, y / 16.0f, 8, 3) + 0.3f * noise(x / 6.0f, y / 6.0f, 21, 5) + 0.2f * hash(x, y, 9);
            grass.set(x, y, 0.75f + 0.3f * n, 0.85f + 0.25f * n, 0.7f + 0.2f * n);
        }
    ok &= grass.save(dir + "/grass.png");

    Image wheel(128, 128);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            float dx = x - 63.5f, dy = y - 63.5f, r = std::sqrt(dx * dx + dy * dy);
            bool rim = r > 50 && r < 62, spoke = r < 52 && (std::fabs(dx) < 6 || (dy > 0 && std::fabs(dy) < 6)), hub = r < 14;
            std::uint8_t* p = &wheel.px[static_cast<std::size_t>((y * 128 + x) * 4)];
            p[0] = p[1] = p[2] = 235;
            p[3] = rim || spoke || hub ? 255 : 0;
        }
    ok &= wheel.save(dir + "/steering_wheel.png");

    if (!ok) {
        std::fprintf(stderr, "make_textures: cannot write into %s\n", dir.c_str());
        return 1;
    }
    return 0;
}
