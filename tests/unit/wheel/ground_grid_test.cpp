// The wheel's ground sweep over a heightfield reads the grid directly and skips cells,
// edges and corners by bounds. Here it is checked against a plain exact sweep over every
// triangle of the same grid, on rough random ground at several cell sizes, with tilted
// casts: every skip must be one that could not have changed the answer.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <cmath>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/harness.h"
#include "tests/support/wheel_rig.h"

namespace {

using wheeltest::CarSpec;
using wheeltest::Rig;

struct D3 {
    double x, y, z;
    D3 operator+(D3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    D3 operator-(D3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    D3 operator*(double s) const { return {x * s, y * s, z * s}; }
};
double dot(D3 a, D3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
D3 cross(D3 a, D3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

// Earliest t in [0, len] at which a sphere of radius r at o + d t (d unit) touches a
// triangle: its face where the touch point is inside, else an edge or a corner. The start
// is clear of the ground, so the earliest root is the touch. -1: none.
double sweepTriangle(D3 o, D3 d, double r, double len, const D3 (&v)[3]) {
    double best = -1;
    auto take = [&](double t) {
        if (t >= 0 && t <= len && (best < 0 || t < best)) best = t;
    };
    D3 n = cross(v[1] - v[0], v[2] - v[0]);
    n = n * (1 / std::sqrt(dot(n, n)));
    if (dot(n, d) > 0) n = n * -1;
    const double dn = dot(n, d), dist = dot(n, o - v[0]);
    if (dn < 0 && dist >= r) {
        const double t = (r - dist) / dn;
        const D3 p = o + d * t - n * r;
        bool inside = true;
        for (int i = 0; i < 3; ++i)
            inside = inside && dot(cross(v[(i + 1) % 3] - v[i], p - v[i]), n) >= 0;
        if (inside) take(t);
    }
    for (int i = 0; i < 3; ++i) {
        const D3 p0 = v[i], e = v[(i + 1) % 3] - p0, m = o - p0;
        const double ee = dot(e, e), ed = dot(e, d), em = dot(e, m);
        const double a = ee - ed * ed, b = ee * dot(m, d) - em * ed, c = ee * (dot(m, m) - r * r) - em * em;
        if (a > 1e-12 && b * b - a * c >= 0) {
            const double t = (-b - std::sqrt(b * b - a * c)) / a, s = (em + t * ed) / ee;
            if (s >= 0 && s <= 1) take(t);
        }
        const double bc = dot(m, d), cc = dot(m, m) - r * r;
        if (bc * bc - cc >= 0) take(-bc - std::sqrt(bc * bc - cc));
    }
    return best;
}

constexpr int kPoints = 33;  // a side
constexpr float kRange = 3;  // m from the lowest to the highest possible ground

// Random heights (0..1 of the range) on a square grid of the given cell size and points a
// side, centred on (x, z) = (200, 200), far from the rig's car.
struct Ground {
    float cell;
    int points;
    std::vector<float> h;
    explicit Ground(float c, unsigned seed, int n = kPoints) : cell(c), points(n), h(std::size_t(n) * std::size_t(n)) {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> u(0, 1);
        for (float& v : h) v = u(rng);
    }
    std::string json() const {
        std::ostringstream o;
        o << R"({"name": "Ground", "position": [200, 0, 200], "components": [{"type": "TerrainCollider", "columns": )"
          << points << R"(, "rows": )" << points << R"(, "size": [)" << cell * (points - 1) << ", " << kRange << ", "
          << cell * (points - 1) << R"(], "heights": [)";
        o.precision(9);
        for (std::size_t i = 0; i < h.size(); ++i) o << (i ? "," : "") << h[i];
        o << "]}]}";
        return o.str();
    }
    D3 point(int i, int j) const {
        const double half = (points - 1) * 0.5;
        return {200 + (i - half) * cell, double(h[j * points + i]) * kRange, 200 + (j - half) * cell};
    }
    // The highest grid point within `reach` of (x, z) across: a sphere that starts a
    // radius above it, with reach a radius and a cell, starts clear of the ground.
    double highest(double x, double z, double reach) const {
        double top = 0;
        for (int j = 0; j < points; ++j)
            for (int i = 0; i < points; ++i) {
                const D3 p = point(i, j);
                if ((p.x - x) * (p.x - x) + (p.z - z) * (p.z - z) <= reach * reach) top = std::max(top, p.y);
            }
        return top;
    }
    // Every triangle, split along (i+1, j)-(i, j+1) as the terrain splits its cells.
    double sweep(D3 o, D3 d, double r, double len) const {
        double best = -1;
        for (int j = 0; j + 1 < points; ++j)
            for (int i = 0; i + 1 < points; ++i) {
                const D3 p00 = point(i, j), p10 = point(i + 1, j), p01 = point(i, j + 1), p11 = point(i + 1, j + 1);
                const D3 t1[3] = {p00, p01, p10}, t2[3] = {p10, p01, p11};
                for (double t : {sweepTriangle(o, d, r, len, t1), sweepTriangle(o, d, r, len, t2)})
                    if (t >= 0 && (best < 0 || t < best)) best = t;
            }
        return best;
    }
};

TEST(WheelGround, TheGridSweepFindsTheExactFirstTouchOnRoughGround) {
    // Cell sizes from well under the wheel's radius to well over it.
    for (float cell : {0.125f, 0.25f, 0.5f, 1.0f, 2.0f}) {
        SCOPED_TRACE(::testing::Message() << cell << " m cells");
        const Ground ground(cell, 7u + static_cast<unsigned>(cell * 8));
        Rig rig(CarSpec{}, ground.json());
        ASSERT_TRUE(rig.ok);
        rig.steps(1);
        const rb::GroundQuery& g = rb::worldGround();
        std::mt19937 rng(11);
        std::uniform_real_distribution<float> u(0, 1);
        const float span = cell * (ground.points - 1) * 0.8f;
        int hits = 0;
        constexpr int kCasts = 400;
        for (int n = 0; n < kCasts; ++n) {
            rb::WheelCast c;
            c.radius = 0.2f + 0.2f * u(rng);
            // Down, tilted by up to 40 degrees either way: the sphere comes at slopes,
            // ridges and pits from the side as well as from above.
            const float tilt = 0.7f * u(rng), turn = 6.2831853f * u(rng);
            c.direction = {std::sin(tilt) * std::cos(turn), -std::cos(tilt), std::sin(tilt) * std::sin(turn)};
            // Starting a little above the ground nearby, the sweep short enough for the
            // grid's own walk at the finest cells.
            const float x = 200 + span * (u(rng) - 0.5f), z = 200 + span * (u(rng) - 0.5f);
            const float top = static_cast<float>(ground.highest(x, z, c.radius + cell));
            c.origin = {x, top + c.radius + 0.02f + 0.3f * u(rng), z};
            c.length = 1.0f + 1.5f * cell;
            rb::GroundContact hit;
            const bool got = g.cast(c, hit);
            const D3 o{c.origin.x, c.origin.y, c.origin.z}, d{c.direction.x, c.direction.y, c.direction.z};
            const double want = ground.sweep(o, d, c.radius, c.length);
            SCOPED_TRACE(::testing::Message() << "cast " << n);
            ASSERT_EQ(got, want >= 0) << "expected touch at " << want;
            if (!got) continue;
            ++hits;
            EXPECT_NEAR(hit.distance, want, 2e-4);
            // The reported point is on the sphere and on the ground at that distance.
            const rb::Vec3 centre = c.origin + c.direction * hit.distance;
            EXPECT_NEAR((hit.point - centre).length(), c.radius, 1e-3f);
            EXPECT_LT(rb::dot(hit.normal, c.direction), 0.0f);
        }
        EXPECT_GT(hits, kCasts * 8 / 10) << "the casts must reach the ground";
        std::printf("%.3f m cells: %d of %d casts touch\n", cell, hits, kCasts);
    }
}

// At the grid's sides the window is cut to the grid, and at the far column the rows' last
// points are read through a copy: casts reaching past each side, and past the far corner,
// still find the exact first touch (or none where the sphere passes beside the grid).
TEST(WheelGround, TheGridSweepFindsTheExactFirstTouchAtTheGridsSides) {
    for (float cell : {0.25f, 0.5f, 1.0f}) {
        SCOPED_TRACE(::testing::Message() << cell << " m cells");
        const Ground ground(cell, 3u + static_cast<unsigned>(cell * 8));
        Rig rig(CarSpec{}, ground.json());
        ASSERT_TRUE(rig.ok);
        rig.steps(1);
        const rb::GroundQuery& g = rb::worldGround();
        std::mt19937 rng(5);
        std::uniform_real_distribution<float> u(0, 1);
        const float half = cell * (ground.points - 1) * 0.5f;
        // Which side the casts straddle: x low, x high, z low, z high, the far corner.
        struct Side {
            float sx, sz;
        };
        int hits = 0, casts = 0;
        for (const Side side : {Side{-1, 0}, Side{1, 0}, Side{0, -1}, Side{0, 1}, Side{1, 1}}) {
            for (int n = 0; n < 80; ++n, ++casts) {
                rb::WheelCast c;
                c.radius = 0.2f + 0.2f * u(rng);
                const float tilt = 0.5f * u(rng), turn = 6.2831853f * u(rng);
                c.direction = {std::sin(tilt) * std::cos(turn), -std::cos(tilt), std::sin(tilt) * std::sin(turn)};
                // Within about a radius of the side, inside or out; anywhere along it.
                auto at = [&](float s) { return s != 0 ? s * (half + 0.6f * (u(rng) - 0.6f)) : half * 1.6f * (u(rng) - 0.5f); };
                const float x = 200 + at(side.sx), z = 200 + at(side.sz);
                const float top = static_cast<float>(ground.highest(x, z, c.radius + cell));
                c.origin = {x, top + c.radius + 0.02f + 0.3f * u(rng), z};
                c.length = 1.0f + 1.5f * cell;
                rb::GroundContact hit;
                const bool got = g.cast(c, hit);
                const D3 o{c.origin.x, c.origin.y, c.origin.z}, d{c.direction.x, c.direction.y, c.direction.z};
                const double want = ground.sweep(o, d, c.radius, c.length);
                SCOPED_TRACE(::testing::Message() << "side " << side.sx << ", " << side.sz << " cast " << n);
                ASSERT_EQ(got, want >= 0) << "expected touch at " << want;
                if (!got) continue;
                ++hits;
                EXPECT_NEAR(hit.distance, want, 2e-4);
            }
        }
        // Most start over the grid: a run that misses everywhere tests nothing.
        EXPECT_GT(hits, casts / 2);
    }
}

// A cast long enough that its window passes the grid's fixed buffers goes through the
// generic triangle walk instead, over the same triangles. Where the short cast touches, the
// long one must touch there too (anything earlier would have been within the short one's
// reach), so the grid's walk order, its skips and the work it shares between cells must
// give the triangle walk's touch: the same bits for most, and within rounding where an edge
// decides (the walk tests each edge once per triangle, in that triangle's direction). Rough
// ground with cliffs: one point in eight jumps to the top or the bottom of the range.
TEST(WheelGround, TheGridSweepAgreesWithTheTriangleWalkOnCliffs) {
    constexpr int kWide = 65;  // from the middle half, 16 cells or more to any side
    for (float cell : {0.125f, 0.25f, 0.5f}) {
        SCOPED_TRACE(::testing::Message() << cell << " m cells");
        Ground ground(cell, 29u + static_cast<unsigned>(cell * 8), kWide);
        std::mt19937 cliffs(5);
        for (float& v : ground.h)
            if (cliffs() % 8 == 0) v = static_cast<float>(cliffs() % 2);
        Rig rig(CarSpec{}, ground.json());
        ASSERT_TRUE(rig.ok);
        rig.steps(1);
        const rb::GroundQuery& g = rb::worldGround();
        std::mt19937 rng(17);
        std::uniform_real_distribution<float> u(0, 1);
        const float span = cell * (kWide - 1) * 0.5f;
        int compared = 0, same = 0;
        float worst = 0;
        constexpr int kCasts = 300;
        for (int n = 0; n < kCasts; ++n) {
            SCOPED_TRACE(::testing::Message() << "cast " << n);
            rb::WheelCast c;
            c.radius = 0.2f + 0.2f * u(rng);
            const float tilt = 0.3f + 0.4f * u(rng), turn = 6.2831853f * u(rng);
            c.direction = {std::sin(tilt) * std::cos(turn), -std::cos(tilt), std::sin(tilt) * std::sin(turn)};
            const float x = 200 + span * (u(rng) - 0.5f), z = 200 + span * (u(rng) - 0.5f);
            const float top = static_cast<float>(ground.highest(x, z, c.radius + cell));
            c.origin = {x, top + c.radius + 0.02f + 0.3f * u(rng), z};
            c.length = 1.0f + 1.5f * cell;
            rb::GroundContact shortHit, longHit;
            if (!g.cast(c, shortHit)) continue;
            // Its window is 16 cells or more across at any of these cell sizes.
            c.length = 60;
            ASSERT_TRUE(g.cast(c, longHit));
            ++compared;
            EXPECT_NEAR(shortHit.distance, longHit.distance, 5e-5f);
            EXPECT_GT(rb::dot(shortHit.normal, longHit.normal), 0.9999f);
            EXPECT_LT((shortHit.point - longHit.point).length(), 1e-4f);
            worst = std::max(worst, std::fabs(shortHit.distance - longHit.distance));
            same += shortHit.distance == longHit.distance;
        }
        EXPECT_GT(compared, kCasts * 7 / 10) << "the short casts must reach the ground";
        std::printf("%.3f m cells: %d of %d touches the same bits, the furthest %.2g m apart\n", cell, same, compared,
                    static_cast<double>(worst));
    }
}

}  // namespace
