// Draws the game's desktop icon: a rounded tile with an evening sky, two ridges and a
// knobbly off-road tyre in front. make_icon OUT.png SIZE writes one square PNG; every
// pixel is the mean of 4x4 samples so the edges stay smooth at small sizes.
// make_icon --coin OUT.png SIZE draws the coin the interface shows next to every amount:
// a gold disc lit from the top left, with a milled rim, a sunken ring and a raised star.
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

// A point inside the five-pointed star of outer radius ro (inner radius ri), pointing up.
bool inStar(float x, float y, float ro, float ri) {
    const float pi = 3.14159265f;
    float r = std::hypot(x, y);
    if (r >= ro) return false;
    // Angle from the upward point, folded into one of the ten half-points.
    float a = std::atan2(x, -y);
    float seg = pi / 5;
    a = std::fmod(std::fabs(a), 2 * seg);
    if (a > seg) a = 2 * seg - a;
    // The edge runs straight from the point (ro, 0) to the notch (ri, seg).
    float px = ro, py = 0, qx = ri * std::cos(seg), qy = ri * std::sin(seg);
    float sx = r * std::cos(a), sy = r * std::sin(a);
    // Inside when on the centre's side of the edge line.
    return (qx - px) * (sy - py) - (qy - py) * (sx - px) >= 0;
}

Rgba coinSample(float x, float y) {
    const float dx = x - 0.5f, dy = y - 0.5f, r = std::hypot(dx, dy);
    const float outer = 0.47f, face = 0.385f;
    if (r > outer) return {};
    const Rgba gold{0.98f, 0.74f, 0.18f, 1}, light{1.0f, 0.93f, 0.55f, 1}, dark{0.62f, 0.36f, 0.05f, 1};
    // Light from the top left (y grows downwards): how much a surface tilted along the
    // radius faces it.
    const float lx = -0.62f, ly = -0.78f;
    float facing = r > 0 ? (dx * lx + dy * ly) / r : 0;
    Rgba c;
    if (r > face) {
        // The rim: a rounded edge, bright where it faces the light, with milled notches.
        float t = (r - face) / (outer - face);
        float bulge = std::cos((t - 0.5f) * 3.14159265f);
        c = mix(gold, facing > 0 ? light : dark, std::fabs(facing) * (0.35f + 0.45f * (1 - bulge)));
        float ang = std::atan2(dy, dx);
        if (t > 0.55f && std::fmod(ang + 4 * 3.14159265f, 2 * 3.14159265f / 48) < 0.045f) c = mix(c, dark, 0.35f);
        if (t > 0.93f) c = mix(c, dark, 0.5f);
    } else {
        // The face: warm gold, a little lighter toward the light.
        c = mix(gold, light, std::clamp(0.25f - 0.5f * (dx * lx + dy * ly) / face, 0.0f, 0.45f));
        // A sunken ring: dark on the side toward the light, bright on the other.
        if (r > 0.315f && r < 0.345f) c = mix(c, facing > 0 ? dark : light, 0.55f);
        // The star, raised: its edges catch the light (offset samples tell which side).
        const float ro = 0.24f, ri = 0.105f;
        if (inStar(dx, dy, ro, ri)) {
            bool lit = !inStar(dx + 0.012f * lx, dy + 0.012f * ly, ro, ri);
            bool shade = !inStar(dx - 0.012f * lx, dy - 0.012f * ly, ro, ri);
            c = lit ? light : shade ? dark : mix(gold, light, 0.3f);
        }
    }
    // A thin dark outline keeps the coin readable on a gold or white background.
    if (r > outer - 0.012f) c = mix(c, {0.35f, 0.2f, 0.02f, 1}, 0.8f);
    return c;
}

}  // namespace

int main(int argc, char** argv) {
    Rgba (*draw)(float, float) = sample;
    if (argc == 4 && std::string(argv[1]) == "--coin") {
        draw = coinSample;
        ++argv;
        --argc;
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_icon [--coin] OUT.png SIZE\n");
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
                    Rgba s = draw((i + (si + 0.5f) / ss) / size, (j + (sj + 0.5f) / ss) / size);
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
