// Draws the game's desktop icon: a rounded tile with an evening sky, two ridges and a
// knobbly off-road tyre in front. make_icon OUT.png SIZE writes one square PNG; every
// pixel is the mean of 4x4 samples so the edges stay smooth at small sizes.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace {

struct Rgba {
    float r = 0, g = 0, b = 0, a = 0;
};

Rgba mix(Rgba a, Rgba b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// Paints src over dst.
Rgba over(Rgba dst, Rgba src) {
    float a = src.a + dst.a * (1 - src.a);
    if (a <= 0) return {};
    auto ch = [&](float s, float d) { return (s * src.a + d * dst.a * (1 - src.a)) / a; };
    return {ch(src.r, dst.r), ch(src.g, dst.g), ch(src.b, dst.b), a};
}

// Ridge heights over x in 0..1 (y grows downwards).
float backRidge(float x) { return 0.50f - 0.12f * std::sin(x * 5.1f + 0.6f) - 0.05f * std::sin(x * 13.0f); }
float frontRidge(float x) { return 0.66f - 0.10f * std::sin(x * 3.3f + 2.2f) - 0.03f * std::sin(x * 17.0f + 1.0f); }

// One sample at (x, y) in 0..1.
Rgba sample(float x, float y) {
    // The tile: a square with rounded corners and a small margin.
    const float m = 0.04f, r = 0.18f;
    float qx = std::max(std::abs(x - 0.5f) - (0.5f - m - r), 0.0f);
    float qy = std::max(std::abs(y - 0.5f) - (0.5f - m - r), 0.0f);
    if (std::hypot(qx, qy) > r) return {};

    Rgba c = mix({0.16f, 0.24f, 0.45f, 1}, {0.98f, 0.58f, 0.25f, 1}, std::clamp((y - 0.08f) / 0.5f, 0.0f, 1.0f));
    // The setting sun behind the ridges.
    if (std::hypot(x - 0.66f, y - 0.42f) < 0.11f) c = {1.0f, 0.86f, 0.45f, 1};
    if (y > backRidge(x)) c = {0.30f, 0.24f, 0.32f, 1};
    if (y > frontRidge(x)) c = {0.16f, 0.14f, 0.16f, 1};

    // The tyre: tread blocks around the rim, the black wall, a grey rim and hub.
    const float cx = 0.36f, cy = 0.66f;
    float d = std::hypot(x - cx, y - cy), ang = std::atan2(y - cy, x - cx);
    const float outer = 0.22f;
    bool knob = d < outer + 0.03f && d >= outer && std::fmod(ang + 7 * 3.14159265f, 2 * 3.14159265f / 14) < 0.22f;
    if (d < outer || knob) c = over(c, {0.08f, 0.08f, 0.09f, 1});
    if (d < 0.125f) c = over(c, {0.70f, 0.72f, 0.74f, 1});
    if (d < 0.10f) c = over(c, {0.45f, 0.47f, 0.50f, 1});
    // Five lug bolts and the centre cap.
    for (int i = 0; i < 5; ++i) {
        float a = i * 2 * 3.14159265f / 5 - 1.5708f;
        if (std::hypot(x - (cx + 0.06f * std::cos(a)), y - (cy + 0.06f * std::sin(a))) < 0.014f) c = {0.85f, 0.86f, 0.88f, 1};
    }
    if (d < 0.03f) c = {0.92f, 0.50f, 0.18f, 1};
    return c;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_icon OUT.png SIZE\n");
        return 2;
    }
    const int size = std::atoi(argv[2]);
    if (size < 16 || size > 1024) {
        std::fprintf(stderr, "make_icon: SIZE must be 16..1024\n");
        return 2;
    }
    const int ss = 4;
    std::vector<unsigned char> px(static_cast<size_t>(size) * size * 4);
    for (int j = 0; j < size; ++j)
        for (int i = 0; i < size; ++i) {
            Rgba sum;
            for (int sj = 0; sj < ss; ++sj)
                for (int si = 0; si < ss; ++si) {
                    Rgba s = sample((i + (si + 0.5f) / ss) / size, (j + (sj + 0.5f) / ss) / size);
                    // Premultiplied, so transparent samples do not darken the edge.
                    sum.r += s.r * s.a;
                    sum.g += s.g * s.a;
                    sum.b += s.b * s.a;
                    sum.a += s.a;
                }
            unsigned char* p = &px[(static_cast<size_t>(j) * size + i) * 4];
            float a = sum.a / (ss * ss);
            auto byte = [](float v) { return static_cast<unsigned char>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
            p[0] = byte(sum.a > 0 ? sum.r / sum.a : 0);
            p[1] = byte(sum.a > 0 ? sum.g / sum.a : 0);
            p[2] = byte(sum.a > 0 ? sum.b / sum.a : 0);
            p[3] = byte(a);
        }
    if (!stbi_write_png(argv[1], size, size, 4, px.data(), size * 4)) {
        std::fprintf(stderr, "make_icon: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
