// The wheel: sphere cast, spring and damper, wheel spin, slip curves, and low-speed
// velocity constraints. See platform/wheel_physics.h for the conventions.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include "platform/wheel_physics.h"
#include "runtime/physics/physics_world.h"
#include "runtime/physics/terrain_shape.h"

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>


namespace rb {

namespace {

constexpr float kVEps = 1.0f;          // m/s floor of the slip-ratio denominator
constexpr float kLowSpeedIn = 0.3f;    // m/s: below this a held wheel is constrained
constexpr float kLowSpeedOut = 0.5f;   // m/s: and released above this
constexpr float kStopBias = 0.2f;      // share of an end-stop penetration removed per step

float sgn(float v) { return v < 0 ? -1.0f : 1.0f; }
bool finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool finite(const btVector3& v) { return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z()); }

btRigidBody* btBody(const RigidBody* b) {
    auto* impl = b ? static_cast<BodyImpl*>(b->impl_) : nullptr;
    return impl && impl->inWorld ? impl->body.get() : nullptr;
}

// Velocity the body's point will have after this step's forces, if nothing else acts.
btVector3 predictedPointVelocity(const btRigidBody& b, const btVector3& rel, float dt) {
    btVector3 v = b.getLinearVelocity() +
                  (b.getTotalForce() * b.getInvMass() + b.getGravity()) * b.getLinearFactor() * dt;
    btVector3 w = b.getAngularVelocity() +
                  (b.getInvInertiaTensorWorld() * b.getTotalTorque()) * b.getAngularFactor() * dt;
    return v + w.cross(rel);
}

float effectiveMass(const btRigidBody& b, const btVector3& rel, const btVector3& d) {
    btVector3 rd = rel.cross(d);
    float inv = b.getInvMass() * (d * b.getLinearFactor()).dot(d) +
                rd.dot(b.getInvInertiaTensorWorld() * rd * b.getAngularFactor());
    return inv > 1e-9f ? 1.0f / inv : 0.0f;
}

// Bullet leaves the hit point and normal unset until a result arrives, and hasHit()
// only compares fractions: with the fraction preset to an earlier object's hit it reads
// true for a miss. `got` says whether this object really reported one.
struct SweepCallback final : btCollisionWorld::ClosestConvexResultCallback {
    const btCollisionObject* self;
    int child = -1;
    bool got = false;
    SweepCallback(const btVector3& from, const btVector3& to, const btCollisionObject* s)
        : ClosestConvexResultCallback(from, to), self(s) {
        m_hitNormalWorld.setZero();
        m_hitPointWorld.setZero();
    }
    bool needsCollision(btBroadphaseProxy* p) const override {
        auto* o = static_cast<const btCollisionObject*>(p->m_clientObject);
        if (o == self || (o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE)) return false;
        return ClosestConvexResultCallback::needsCollision(p);
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorld) override {
        child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        got = true;
        return ClosestConvexResultCallback::addSingleResult(r, normalInWorld);
    }
};

// Earliest touch of a sphere moving o + d·t (d unit, t in [0, tMax]) with one triangle:
// the face first, then the edges (cylinders) and corners (spheres). Exact, and far
// cheaper than a general convex cast per triangle of a heightfield.
struct SphereSweep {
    btVector3 o, d;
    float r = 0, tMax = 0, minUp = -1;
    float bestT;
    btVector3 bestN{0, 1, 0};
    bool hit = false;
    btVector3 e1, e2;  // across the sweep

    void setup() { btPlaneSpace1(d, e1, e2); }

    // A touch at t can be taken (by consider, normal permitting): checked before the normal
    // is worked out, which changes nothing where it fails.
    bool inTime(float t) const { return t >= 0 && t <= tMax && t < bestT; }
    bool consider(float t, const btVector3& n) {
        if (inTime(t) && -n.dot(d) >= minUp) {
            bestT = t;
            bestN = n;
            hit = true;
            return true;
        }
        return false;
    }
    void edge(const btVector3& p0, const btVector3& p1) {
        btVector3 e = p1 - p0, m = o - p0;
        float ee = e.dot(e), ed = e.dot(d), em = e.dot(m);
        float a = ee - ed * ed;  // |d| = 1
        if (a < 1e-9f) return;
        float b = ee * m.dot(d) - em * ed;
        float c = ee * (m.dot(m) - r * r) - em * em;
        float disc = b * b - a * c;
        if (disc < 0) return;
        float t = (-b - std::sqrt(disc)) / a;
        if (!inTime(t)) return;
        float s = (em + t * ed) / ee;
        if (s < 0 || s > 1) return;
        btVector3 n = (o + d * t) - (p0 + e * s);
        if (n.length2() > 1e-12f) consider(t, n.normalized());
    }
    void corner(const btVector3& v) {
        btVector3 m = o - v;
        float b = m.dot(d), c = m.dot(m) - r * r;
        float disc = b * b - c;
        if (disc < 0) return;
        float t = -b - std::sqrt(disc);
        if (!inTime(t)) return;
        btVector3 n = (o + d * t) - v;
        if (n.length2() > 1e-12f) consider(t, n.normalized());
    }
    // A face of a grid that tests each edge and corner once on its own: when it is the new
    // best touch, the result has a bit for each of its edges ab, bc, ca that the touch point
    // lies clear of (kClear2 squared): the sphere meets that edge, and a corner between two
    // such edges, later than the face by more than rounding, so they need no test of their
    // own. 8 alone: taken, with no edge clear; 0: not taken.
    static constexpr float kClear2 = 2.5e-5f;  // (5 mm)^2
    // Face i of a pair worked out together (see sweepTerrain): taken when its tests passed and
    // it beats the best so far.
    unsigned takeFace(const struct FacePair& f, int i);
    void triangle(const btVector3& a, const btVector3& b, const btVector3& c) {
        // The heightfield hands over whole cells: drop triangles wholly outside the swept
        // capsule (beyond its ends or a radius to one side) before any square root.
        const btVector3 pa = a - o, pb = b - o, pc = c - o;
        auto outside = [&](const btVector3& axis, float lo, float hi) {
            const float u = axis.dot(pa), v = axis.dot(pb), w = axis.dot(pc);
            return (u > hi && v > hi && w > hi) || (u < lo && v < lo && w < lo);
        };
        if (outside(d, -r, std::min(tMax, bestT) + r) || outside(e1, -r, r) || outside(e2, -r, r)) return;
        btVector3 n = (b - a).cross(c - a);
        float len = n.length();
        if (len < 1e-12f) return;
        n /= len;
        if (n.dot(d) > 0) n = -n;  // the side the sphere comes from
        float dn = n.dot(d);
        float dist = n.dot(o - a);
        if (dn < -1e-9f && dist >= r) {
            float t = (r - dist) / dn;
            // Nothing of the triangle can be touched before its plane is.
            if (t >= bestT || t > tMax) return;
            btVector3 p = o + d * t - n * r;
            // Inside the triangle: the face is the first touch.
            if ((b - a).cross(p - a).dot(n) >= 0 && (c - b).cross(p - b).dot(n) >= 0 &&
                (a - c).cross(p - c).dot(n) >= 0) {
                consider(t, n);
                return;
            }
        } else if (!(dist < r && dist > -r)) {
            return;  // moving away from the plane, or behind it
        }
        // Already within a radius of the plane, or the face missed: edges and corners.
        edge(a, b);
        edge(b, c);
        edge(c, a);
        corner(a);
        corner(b);
        corner(c);
    }
};

// Two faces' touch times, normals, the lanes whose tests passed and, per edge ab, bc, ca,
// the lanes whose touch point lies clear of it.
struct FacePair {
    float t[4], nx[4], ny[4], nz[4];
    unsigned ok;
    unsigned clear[3];
};

inline __attribute__((always_inline)) unsigned SphereSweep::takeFace(const FacePair& f, int i) {
    if (!(f.ok >> i & 1u) || !(f.t[i] < bestT)) return 0;
    bestT = f.t[i];
    bestN = btVector3(f.nx[i], f.ny[i], f.nz[i]);
    hit = true;
    return 8u | (f.clear[0] >> i & 1u) | (f.clear[1] >> i & 1u) << 1 | (f.clear[2] >> i & 1u) << 2;
}

// Four floats at a time for the grid's per-point and per-cell work (the compiler's
// generic vectors: plain SSE or NEON, or scalar code where neither exists).
using F4 = float __attribute__((vector_size(16)));
inline F4 splat(float v) { return F4{v, v, v, v}; }
inline F4 vmin(F4 a, F4 b) { return a < b ? a : b; }
inline F4 vmax(F4 a, F4 b) { return a > b ? a : b; }
inline F4 load4(const float* p) {
    F4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline void store4(float* p, F4 v) { std::memcpy(p, &v, sizeof v); }
// Correctly rounded per lane, as std::sqrt is, so the same bits.
inline F4 vsqrt(F4 v) {
#if defined(__SSE__)
    return _mm_sqrt_ps(v);
#else
    return F4{std::sqrt(v[0]), std::sqrt(v[1]), std::sqrt(v[2]), std::sqrt(v[3])};
#endif
}
// Bit i set where lane i of a comparison holds.
using I4 = int __attribute__((vector_size(16)));
inline unsigned lanesSet(I4 mask) {
#if defined(__SSE__)
    return static_cast<unsigned>(_mm_movemask_ps(std::bit_cast<__m128>(mask)));
#else
    return unsigned(mask[0] & 1) | unsigned(mask[1] & 1) << 1 | unsigned(mask[2] & 1) << 2 | unsigned(mask[3] & 1) << 3;
#endif
}

// The heightfield's cells under the sweep, read straight from its grid. Each cell gets a
// lower bound on when the sphere can first touch it: the nearest its points come along the
// sweep, less the half chord of the sphere at the nearest their bounding box (across the
// sweep) comes to the axis; a cell whose box stays a radius clear of the axis cannot be
// touched at all. Cells go in order of that bound and the walk stops at the first that
// cannot beat the best touch so far: first the faces, then the edges and corners, each
// tested once over the whole grid and only when its own bound (the same kind) can still
// beat the best; a face that became the best touch settles its edges and corners. Bounds
// are padded so that only features that miss by more than rounding are skipped: the
// result is the one every feature tested would give.
// False when the window is too large for the fixed buffers or the grid is not a y-up float
// grid: the caller then goes through the generic triangle walk.
constexpr int kGridMax = 16;  // grid points a side
bool sweepTerrain(const TerrainShape& hf, SphereSweep& sw, const btVector3& qlo, const btVector3& qhi) {
    const TerrainShape::FloatGrid grid = hf.floatGrid();
    if (!grid.heights) return false;
    // Grid coordinates of the window, refused past any grid size (NaN fails the test too),
    // so the integer floor below cannot overflow.
    const float fx0 = hf.gridX(qlo.x()), fx1 = hf.gridX(qhi.x()), fj0 = hf.gridJ(qlo.z()), fj1 = hf.gridJ(qhi.z());
    constexpr float kFar = 1e8f;
    if (!(std::fabs(fx0) < kFar && std::fabs(fx1) < kFar && std::fabs(fj0) < kFar && std::fabs(fj1) < kFar)) return false;
    auto floorInt = [](float v) {
        const int i = static_cast<int>(v);
        return i - (static_cast<float>(i) > v);
    };
    const int gx0 = floorInt(fx0), gx1 = floorInt(fx1), gj0 = floorInt(fj0), gj1 = floorInt(fj1);
    const int lastX = hf.columns() - 2, lastJ = hf.rows() - 2;  // last cell
    if (gx1 < 0 || gj1 < 0 || gx0 > lastX || gj0 > lastJ) return true;  // off the grid
    const int x0 = std::max(0, gx0), x1 = std::min(lastX, gx1);
    const int j0 = std::max(0, gj0), j1 = std::min(lastJ, gj1);
    const int nx = x1 - x0 + 2, nj = j1 - j0 + 2;
    if (nx > kGridMax || nj > kGridMax) return false;

    // Rows of kRow. Point k = j*kRow + x is at (X[x], Y[k], Z[j]), A along the sweep from
    // its start, B and C across it. Four cells at a time read points x .. x+4 of a row: the
    // entry after the last chunk of points is zeroed, and lanes past the row's last cell
    // are never used.
    constexpr int kRow = 2 * kGridMax;
    const int cellChunks = (nx - 1 + 3) / 4, pointChunks = (nx + 3) / 4;
    float X[kRow], Z[kGridMax];
    alignas(16) float Y[kGridMax * kRow], A[kGridMax * kRow], B[kGridMax * kRow], C[kGridMax * kRow];
    const btVector3& o = sw.o;
    const float sx = grid.scale.x(), sy = grid.scale.y(), sz = grid.scale.z();
    const F4 dx = splat(sw.d.x()), dy = splat(sw.d.y()), e1x = splat(sw.e1.x()), e1y = splat(sw.e1.y());
    const F4 e2x = splat(sw.e2.x()), e2y = splat(sw.e2.y()), oy = splat(o.y()), hy0 = splat(grid.originY), hs = splat(sy);
    auto splat4 = [](int v) { return I4{v, v, v, v}; };
    const I4 lane{0, 1, 2, 3};
    // The far side of the grid is within the last chunk of points.
    const bool farSide = x0 + 4 * pointChunks > grid.stride;
    // With the number of chunks of points fixed, so each row is straight-line code, and the
    // far side's copy only where it is needed (not worked out and then dropped).
    auto fill = [&]<int P, bool Far>() __attribute__((always_inline)) {
        F4 ax[P], bx[P], cx[P];
        for (int q = 0; q < P; ++q) {
            // Each lane converts its exact integer column as float(int) does.
            const I4 column = splat4(x0 + 4 * q) + lane;
            const F4 xv = (splat(grid.left) + __builtin_convertvector(column, F4)) * splat(sx);
            store4(X + 4 * q, xv);
            const F4 mx = xv - splat(o.x());
            ax[q] = dx * mx, bx[q] = e1x * mx, cx[q] = e2x * mx;
        }
        for (int j = 0; j < nj; ++j) {
            Z[j] = (grid.front + float(j0 + j)) * sz;
            const float mz = Z[j] - o.z();
            const F4 az4 = splat(sw.d.z() * mz), bz4 = splat(sw.e1.z() * mz), cz4 = splat(sw.e2.z() * mz);
            // The row's heights straight from the grid; at the grid's far side, a copy with the
            // last repeated over the lanes past its end.
            const float* h = grid.heights + (j0 + j) * grid.stride + x0;
            float tail[4 * P];
            if constexpr (Far) {
                for (int x = 0; x < 4 * P; ++x) tail[x] = h[std::min(x, nx - 1)];
                h = tail;
            }
            float* y = Y + j * kRow;
            for (int q = 0; q < P; ++q) {
                const F4 yv = (load4(h + 4 * q) - hy0) * hs;
                store4(y + 4 * q, yv);
                const F4 my = yv - oy;
                // (x·dx + y·dy) + z·dz: the dot product's own order.
                store4(A + j * kRow + 4 * q, ax[q] + dy * my + az4);
                store4(B + j * kRow + 4 * q, bx[q] + e1y * my + bz4);
                store4(C + j * kRow + 4 * q, cx[q] + e2y * my + cz4);
            }
            A[j * kRow + 4 * P] = B[j * kRow + 4 * P] = C[j * kRow + 4 * P] = 0;
        }
    };
    switch (pointChunks * 2 + farSide) {
        case 2: fill.template operator()<1, false>(); break;
        case 3: fill.template operator()<1, true>(); break;
        case 4: fill.template operator()<2, false>(); break;
        case 5: fill.template operator()<2, true>(); break;
        case 6: fill.template operator()<3, false>(); break;
        case 7: fill.template operator()<3, true>(); break;
        case 8: fill.template operator()<4, false>(); break;
        default: fill.template operator()<4, true>(); break;
    }
    // k is never negative: its column and row are its low and high bits.
    static_assert((kRow & (kRow - 1)) == 0);
    auto point = [&](int k) __attribute__((always_inline)) {
        const unsigned u = static_cast<unsigned>(k);
        return btVector3(X[u % kRow], Y[k], Z[u / kRow]);
    };

    const float r = sw.r, r2 = r * r;
    // Rounding pads: lengths, squared lengths across the sweep, and the chord term.
    const float pad = 1e-3f * r, reach2 = r2 * (1 + 1e-5f), chordPad = r2 * 1e-5f;
    const float inf = std::numeric_limits<float>::infinity();
    const float rFull = std::sqrt(r2 + chordPad);  // the most the bound's chord term can be
    // Earliest touch possible of the hull of some points, from the extent of their A, B
    // and C; +inf when out of reach. B's extent [bl, bh] is at least max(bl, -bh, 0) from 0.
    auto bound = [&](float amin, float amax, float bl, float bh, float cl, float ch) __attribute__((always_inline)) {
        const float db = std::max(std::max(bl, -bh), 0.0f), dc = std::max(std::max(cl, -ch), 0.0f);
        const float rho2 = db * db + dc * dc;
        if (rho2 > reach2 || amax < -r - pad) return inf;
        return amin - std::sqrt(std::max(0.0f, r2 - rho2) + chordPad);
    };

    // The cells' bounds four at a time in row order, +inf for a cell out of reach; taken in
    // order of their bound below (the first of equal bounds first), only as far as the walk
    // goes.
    struct Cell {
        float lb;
        int k;  // its lowest-numbered point
    };
    constexpr int kChunks = (kGridMax - 1) * ((kGridMax - 1 + 3) / 4);
    alignas(16) float lbs[4 * kChunks];
    int chunks = 0, firstLive = kChunks, lastLive = -1;
    const float reach = std::min(sw.tMax, sw.bestT) + pad;
    const F4 zero = splat(0), r2v = splat(r2), chordPadV = splat(chordPad), infv = splat(inf);
    const F4 reach2v = splat(reach2), lowv = splat(-r - pad), reachv = splat(reach);
    // A cell's extents are those of its two rows' point pairs, min(min(00, 10), min(01, 11)):
    // each row's pairs are worked out once and serve the cells below and above it.
    struct Extent {
        F4 alo, ahi, blo, bhi, clo, chi;
    };
    auto pairs = [&](int k) __attribute__((always_inline)) {
        const F4 a0 = load4(A + k), a1 = load4(A + k + 1), b0 = load4(B + k), b1 = load4(B + k + 1);
        const F4 c0 = load4(C + k), c1 = load4(C + k + 1);
        return Extent{vmin(a0, a1), vmax(a0, a1), vmin(b0, b1), vmax(b0, b1), vmin(c0, c1), vmax(c0, c1)};
    };
    // With the number of chunks of cells fixed, so a row's pairs stay in registers.
    auto cellBounds = [&]<int P>() __attribute__((always_inline)) {
        Extent below[P];
        for (int q = 0; q < P; ++q) below[q] = pairs(4 * q);
        for (int j = 0; j + 1 < nj; ++j) {
            const int row = j * kRow;
            for (int q = 0; q < P; ++q) {
                const Extent above = pairs(row + kRow + 4 * q);
                const Extent& e = below[q];
                const F4 amin = vmin(e.alo, above.alo), amax = vmax(e.ahi, above.ahi);
                const F4 bl = vmin(e.blo, above.blo), bh = vmax(e.bhi, above.bhi);
                const F4 cl = vmin(e.clo, above.clo), ch = vmax(e.chi, above.chi);
                below[q] = above;

                const F4 db = vmax(vmax(bl, -bh), zero), dc = vmax(vmax(cl, -ch), zero);
                const F4 rho2 = db * db + dc * dc;
                const F4 lb = amin - vsqrt(vmax(r2v - rho2, zero) + chordPadV);
                // Within reach across the sweep, not wholly behind its start, and able to beat it.
                const I4 keep = ~((rho2 > reach2v) | (amax < lowv)) & (lb <= reachv) & (lane < splat4(nx - 1 - 4 * q));
                const unsigned live = lanesSet(keep);
                store4(lbs + 4 * chunks, keep ? lb : infv);
                if (live) {
                    firstLive = std::min(firstLive, chunks);
                    lastLive = chunks;
                }
                ++chunks;
            }
        }
    };
    switch (cellChunks) {
        case 1: cellBounds.template operator()<1>(); break;
        case 2: cellBounds.template operator()<2>(); break;
        case 3: cellBounds.template operator()<3>(); break;
        default: cellBounds.template operator()<4>(); break;
    }
    // Per point: bit 1 its edge to +x, 2 to +j, 4 its cell's diagonal, 8 the corner itself;
    // set once tested or settled.
    unsigned char seen[kGridMax * kRow];
    std::fill(seen, seen + nj * kRow, static_cast<unsigned char>(0));
    auto edge = [&](int owner, unsigned bit, int a, int b) __attribute__((always_inline)) {
        if (seen[owner] & bit) return;
        seen[owner] |= bit;
        // The bound's square root is at most rFull's, so this rejects only what it would.
        const float amin = std::min(A[a], A[b]);
        if (amin - rFull > sw.bestT + pad) return;
        // Both ends a radius beyond the same side: the common case at coarse cells.
        const float ba = B[a], bb = B[b], ca = C[a], cb = C[b];
        if ((ba > r && bb > r) || (ba < -r && bb < -r) || (ca > r && cb > r) || (ca < -r && cb < -r)) return;
        if (bound(amin, std::max(A[a], A[b]), std::min(B[a], B[b]), std::max(B[a], B[b]),
                  std::min(C[a], C[b]), std::max(C[a], C[b])) > sw.bestT + pad)
            return;
        sw.edge(point(a), point(b));
    };
    auto corner = [&](int k) __attribute__((always_inline)) {
        if (seen[k] & 8) return;
        seen[k] |= 8;
        if (B[k] * B[k] + C[k] * C[k] > reach2 || A[k] - r > sw.bestT + pad) return;
        sw.corner(point(k));
    };
    // A face that became the best touch: its clear edges and the corners between two of them.
    // Edges are (point, bit) pairs, corners points, both in the face's a, b, c order.
    using EdgeRef = const int*;
    auto settle = [&](unsigned clear, const EdgeRef (&e)[3], const int (&p)[3]) __attribute__((always_inline)) {
        if (!clear) return;
        for (int i = 0; i < 3; ++i)
            if (clear & (1u << i)) seen[e[i][0]] |= static_cast<unsigned char>(e[i][1]);
        // Corner a sits between edges ca and ab, b between ab and bc, c between bc and ca.
        if ((clear & 5u) == 5u) seen[p[0]] |= 8;
        if ((clear & 3u) == 3u) seen[p[1]] |= 8;
        if ((clear & 6u) == 6u) seen[p[2]] |= 8;
    };
    const unsigned split = hf.splitPattern();
    auto mainDiagonal = [&](int k) __attribute__((always_inline)) {
        const unsigned u = static_cast<unsigned>(k);
        return (split >> (((unsigned(x0) + u % kRow) & 1u) | ((unsigned(j0) + u / kRow) & 1u) << 1) & 1u) != 0;
    };
    // Four faces at once (both faces of a cell and of the cell next in order, or of one cell
    // twice), each lane the plain face test in the order of btVector3's own operations: the
    // normal (b - a) x (c - a) scaled by 1 / its length and turned to face the sphere, the
    // plane's touch t = (r - n.(o - a)) / n.d with the sphere coming from outside, and the
    // touch point o + d t - n r on the inner side of ab, bc and ca. Faces are given by their
    // points a, b and c. What depends on the best touch so far is left to takeFace, face by
    // face in order.
    const F4 sdx = splat(sw.d.x()), sdy = splat(sw.d.y()), sdz = splat(sw.d.z());
    const F4 sox = splat(o.x()), soy = splat(o.y()), soz = splat(o.z()), rv = splat(r);
    const F4 tMaxV = splat(sw.tMax), minUpV = splat(sw.minUp), one = splat(1.0f);
    const I4 signBit = splat4(std::bit_cast<int>(-0.0f));
    // A cell's two faces, along the main diagonal (00, 01, 11) and (00, 11, 10), else
    // (00, 01, 10) and (10, 01, 11): lanes 0 and 1 hold the first cell's, 2 and 3 the
    // second's. Each coordinate of a, b and c is one of the cell's two values along that
    // axis (or four heights), picked per lane by the cell's split.
    auto pairOf = [](const float* p, const float* q) __attribute__((always_inline)) {
        F4 v{};
        std::memcpy(&v, p, 2 * sizeof(float));
        std::memcpy(reinterpret_cast<float*>(&v) + 2, q, 2 * sizeof(float));
        return v;
    };
    const I4 odd{0, -1, 0, -1};
    auto faces = [&](int k0, bool main0, int k1, bool main1) __attribute__((always_inline)) {
        const unsigned u0 = static_cast<unsigned>(k0), u1 = static_cast<unsigned>(k1);
        // {first cell's low, its high, second's low, its high} along x and z, and the heights
        // of the cells' near and far rows.
        const F4 xs = pairOf(X + u0 % kRow, X + u1 % kRow), zs = pairOf(Z + u0 / kRow, Z + u1 / kRow);
        const F4 yNear = pairOf(Y + k0, Y + k1), yFar = pairOf(Y + k0 + kRow, Y + k1 + kRow);
        auto lo = [](F4 v) __attribute__((always_inline)) { return __builtin_shufflevector(v, v, 0, 0, 2, 2); };
        auto hi = [](F4 v) __attribute__((always_inline)) { return __builtin_shufflevector(v, v, 1, 1, 3, 3); };
        const F4 xa = lo(xs), xb = hi(xs), za = lo(zs), zb = hi(zs);
        const F4 y00 = lo(yNear), y10 = hi(yNear), y01 = lo(yFar), y11 = hi(yFar);
        const I4 m{-int(main0), -int(main0), -int(main1), -int(main1)};
        const I4 aLow = m | ~odd, bHigh = m & odd, cFlip = m ^ odd;
        const F4 ax = aLow ? xa : xb, ay = aLow ? y00 : y10, az = za;
        const F4 bx = bHigh ? xb : xa, by = bHigh ? y11 : y01, bz = zb;
        const F4 cx = xb, cy = cFlip ? y11 : y10, cz = cFlip ? zb : za;
        const F4 abx = bx - ax, aby = by - ay, abz = bz - az;
        const F4 acx = cx - ax, acy = cy - ay, acz = cz - az;
        F4 nx = aby * acz - abz * acy, ny = abz * acx - abx * acz, nz = abx * acy - aby * acx;
        const F4 len = vsqrt(nx * nx + ny * ny + nz * nz);
        const F4 inv = one / len;
        nx = nx * inv, ny = ny * inv, nz = nz * inv;
        // Negation flips the sign bit alone, so this is -n where n faces along the sweep.
        const I4 flip = (nx * sdx + ny * sdy + nz * sdz > zero) & signBit;
        nx = std::bit_cast<F4>(std::bit_cast<I4>(nx) ^ flip);
        ny = std::bit_cast<F4>(std::bit_cast<I4>(ny) ^ flip);
        nz = std::bit_cast<F4>(std::bit_cast<I4>(nz) ^ flip);
        const F4 dn = nx * sdx + ny * sdy + nz * sdz;
        const F4 dist = nx * (sox - ax) + ny * (soy - ay) + nz * (soz - az);
        const F4 t = (rv - dist) / dn;
        FacePair f;
        // No face's plane reached in time and beating the best so far (the best only
        // improves from face to face): nothing of the faces can be taken.
        f.ok = lanesSet(~(len < splat(1e-12f)) & (dn < splat(-1e-9f)) & (dist >= rv) & ~(t > tMaxV) &
                        (t < splat(sw.bestT)));
        if (!f.ok) return f;
        const F4 px = (sox + sdx * t) - nx * rv, py = (soy + sdy * t) - ny * rv, pz = (soz + sdz * t) - nz * rv;
        auto side = [&](F4 ex, F4 ey, F4 ez, F4 qx, F4 qy, F4 qz) __attribute__((always_inline)) {
            const F4 mx = px - qx, my = py - qy, mz = pz - qz;
            return (ey * mz - ez * my) * nx + (ez * mx - ex * mz) * ny + (ex * my - ey * mx) * nz;
        };
        const F4 bcx = cx - bx, bcy = cy - by, bcz = cz - bz, cax = ax - cx, cay = ay - cy, caz = az - cz;
        const F4 sab = side(abx, aby, abz, ax, ay, az), sbc = side(bcx, bcy, bcz, bx, by, bz);
        const F4 sca = side(cax, cay, caz, cx, cy, cz);
        const F4 clear2 = splat(SphereSweep::kClear2);
        store4(f.t, t);
        store4(f.nx, nx);
        store4(f.ny, ny);
        store4(f.nz, nz);
        // face's tests and consider's; takeFace compares with the best as it is by then.
        f.ok &= lanesSet((sab >= zero) & (sbc >= zero) & (sca >= zero) & (t >= zero) & (t <= tMaxV) & (-dn >= minUpV));
        f.clear[0] = lanesSet(sab * sab >= clear2 * (abx * abx + aby * aby + abz * abz));
        f.clear[1] = lanesSet(sbc * sbc >= clear2 * (bcx * bcx + bcy * bcy + bcz * bcz));
        f.clear[2] = lanesSet(sca * sca >= clear2 * (cax * cax + cay * cay + caz * caz));
        return f;
    };
    // The live cell of least bound, the first of equal bounds in row order, taken out of the
    // bounds; false when none is left.
    auto nextCell = [&](Cell& out) __attribute__((always_inline)) {
        if (firstLive > lastLive) return false;
        F4 m = load4(lbs + 4 * firstLive);
        for (int c = firstLive + 1; c <= lastLive; ++c) m = vmin(m, load4(lbs + 4 * c));
        const float least = std::min(std::min(m[0], m[1]), std::min(m[2], m[3]));
        if (least == inf) return false;
        int c = firstLive;
        unsigned at;
        while (!(at = lanesSet(load4(lbs + 4 * c) == splat(least)))) ++c;
        const int i = std::countr_zero(at);
        lbs[4 * c + i] = inf;
        out = {least, c / cellChunks * kRow + c % cellChunks * 4 + i};
        return true;
    };
    // Takes a cell's faces from lanes 2h and 2h + 1 in order, then settles what a taken face
    // settles (settling only marks features, which taking a face does not read). Edges as
    // (owning point, bit): bottom and top (+x), left and right (+j), diagonal.
    auto walkCell = [&](int k00, bool main, const FacePair& f, int h) __attribute__((always_inline)) {
        const unsigned first = sw.takeFace(f, 2 * h), second = sw.takeFace(f, 2 * h + 1);
        if (!((first | second) & 7u)) return;
        const int k10 = k00 + 1, k01 = k00 + kRow, k11 = k01 + 1;
        const int bottom[2] = {k00, 1}, top[2] = {k01, 1}, left[2] = {k00, 2}, right[2] = {k10, 2}, diag[2] = {k00, 4};
        if (main) {
            settle(first, {left, top, diag}, {k00, k01, k11});
            settle(second, {diag, right, bottom}, {k00, k11, k10});
        } else {
            settle(first, {left, diag, bottom}, {k00, k01, k10});
            settle(second, {diag, top, right}, {k10, k01, k11});
        }
    };
    // Faces of every cell first, then edges and corners: a touch on a grid line that a face
    // and an edge both report at the same time keeps the face's normal. Cells go in order of
    // their bound while it can beat the best; the next cell's faces are worked out with each
    // cell's, and taken only if the walk gets to it.
    Cell walked[(kGridMax - 1) * (kGridMax - 1)];
    int walkedCount = 0;
    Cell cell;
    bool more = nextCell(cell);
    while (more && !(cell.lb > sw.bestT + pad)) {
        Cell after;
        const bool paired = nextCell(after);
        const bool main0 = mainDiagonal(cell.k), main1 = paired ? mainDiagonal(after.k) : main0;
        const FacePair f = faces(cell.k, main0, paired ? after.k : cell.k, main1);
        walked[walkedCount++] = cell;
        walkCell(cell.k, main0, f, 0);
        if (!paired || after.lb > sw.bestT + pad) break;  // nothing further on can beat the best
        walked[walkedCount++] = after;
        walkCell(after.k, main1, f, 1);
        more = nextCell(cell);
    }
    for (int i = 0; i < walkedCount; ++i) {
        if (walked[i].lb > sw.bestT + pad) break;
        const int k00 = walked[i].k, k10 = k00 + 1, k01 = k00 + kRow, k11 = k01 + 1;
        edge(k00, 1, k00, k10);
        edge(k01, 1, k01, k11);
        edge(k00, 2, k00, k01);
        edge(k10, 2, k10, k11);
        if (mainDiagonal(k00))
            edge(k00, 4, k00, k11);
        else
            edge(k00, 4, k10, k01);
        corner(k00);
        corner(k10);
        corner(k01);
        corner(k11);
    }
    return true;
}

struct TriangleSweep final : btTriangleCallback {
    SphereSweep* sweep;
    int index = -1;
    void processTriangle(btVector3* tri, int, int triangleIndex) override {
        float before = sweep->bestT;
        sweep->triangle(tri[0], tri[1], tri[2]);
        if (sweep->bestT < before) index = triangleIndex;
    }
};

// Every solid object whose bounds meet the sweep's bounds, in the broadphase's order.
struct SweepCandidates final : btBroadphaseAabbCallback {
    static constexpr int kMax = 32;
    const btCollisionObject* self = nullptr;
    const btCollisionObject* found[kMax];
    int count = 0;
    bool process(const btBroadphaseProxy* proxy) override {
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (o == self || (o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE)) return true;
        if (count < kMax) found[count++] = o;
        return true;
    }
};

// While the wheels prepare a step nothing moves in the broadphase, so the first cast of a
// body asks the tree once for a box around all its wheels, and its casts take from that
// answer the leaves whose volumes meet their own box. A leaf meets a box only if all its
// ancestors do, and the tree is walked in one fixed order, so that is exactly the list the
// tree would give each cast. Anything else (another broadphase, a box outside the kept one,
// a crowded answer) asks the tree directly.
class CandidateCache {
public:
    static constexpr float kMargin = 4;  // m around the first cast: a body's other wheels at any heading
    bool active = false;                 // inside the wheels' prepare pass

    void find(btBroadphaseInterface& bp, const btVector3& lo, const btVector3& hi, SweepCandidates& out) {
        if (!active || !(finite(lo) && finite(hi))) return bp.aabbTest(lo, hi, out);
        if (&bp != broadphase_) {
            broadphase_ = &bp;
            dbvt_ = dynamic_cast<btDbvtBroadphase*>(&bp) != nullptr;
            valid_ = false;
        }
        if (!dbvt_) return bp.aabbTest(lo, hi, out);
        const bool inside = valid_ && self_ == out.self && lo.x() >= lo_.x() && lo.y() >= lo_.y() && lo.z() >= lo_.z() &&
                            hi.x() <= hi_.x() && hi.y() <= hi_.y() && hi.z() <= hi_.z();
        if (!inside) {
            const btVector3 m(kMargin, kMargin, kMargin);
            Keep keep;
            keep.self = out.self;
            bp.aabbTest(lo - m, hi + m, keep);
            if (keep.overflow) {
                valid_ = false;
                return bp.aabbTest(lo, hi, out);
            }
            valid_ = true;
            self_ = out.self;
            lo_ = lo - m;
            hi_ = hi + m;
            count_ = keep.count;
            std::copy(keep.leaves, keep.leaves + keep.count, leaves_);
        }
        const btDbvtVolume box = btDbvtVolume::FromMM(lo, hi);
        for (int i = 0; i < count_; ++i)
            if (Intersect(leaves_[i]->volume, box)) out.process(static_cast<const btBroadphaseProxy*>(leaves_[i]->data));
    }
    // The inverse of an object's world transform. Inside the pass nothing moves, so the one
    // worked out last serves every later cast that meets the same object (the terrain).
    const btTransform& inverseOf(const btCollisionObject* o) {
        if (!active || o != invObject_) {
            inv_ = o->getWorldTransform().inverse();
            invObject_ = active ? o : nullptr;
        }
        return inv_;
    }
    // A cast's unit direction, and the same in an object's frame with the two directions across
    // it: functions of the direction's bits and the object's transform alone, so inside the
    // pass the last answer serves every cast along the same direction (a body's wheels share
    // their down axis).
    const btVector3& unitOf(const Vec3& v) {
        if (!active || !unitKept_ || std::memcmp(&v, &unitKey_, sizeof v) != 0) {
            unit_ = toBt(v).normalized();
            unitKey_ = v;
            unitKept_ = active;
        }
        return unit_;
    }
    void axesIn(const btCollisionObject* o, const btTransform& inv, const btVector3& dir, SphereSweep& sw) {
        if (!active || o != axesObject_ || std::memcmp(&dir, &axesKey_, sizeof dir) != 0) {
            sw.d = inv.getBasis() * dir;
            sw.setup();
            axesKey_ = dir;
            axesD_ = sw.d, axesE1_ = sw.e1, axesE2_ = sw.e2;
            axesObject_ = active ? o : nullptr;
            return;
        }
        sw.d = axesD_, sw.e1 = axesE1_, sw.e2 = axesE2_;
    }
    // The collider, body and surface a hit on an object and child reports: inside the pass
    // they do not change, so the last object's serve every cast that lands on it again.
    void ownerOf(const btCollisionObject* o, int child, GroundContact& out) {
        if (!active || o != ownerObject_ || child != ownerChild_) {
            ownerCollider_ = PhysicsSystem::colliderOf(o, child);
            ownerBody_ = PhysicsSystem::bodyOf(o);
            ownerSurface_ = ownerCollider_ ? ownerCollider_->surfaceKind() : Surface::Dirt;
            ownerObject_ = active ? o : nullptr;
            ownerChild_ = child;
        }
        out.collider = ownerCollider_;
        out.body = ownerBody_;
        out.surface = ownerSurface_;
    }
    void end() {
        active = false;
        valid_ = false;
        invObject_ = nullptr;
        unitKept_ = false;
        axesObject_ = nullptr;
        ownerObject_ = nullptr;
    }

private:
    static constexpr int kKept = 64;
    struct Keep final : btBroadphaseAabbCallback {
        const btCollisionObject* self = nullptr;
        const btDbvtNode* leaves[kKept];
        int count = 0;
        bool overflow = false;
        bool process(const btBroadphaseProxy* proxy) override {
            auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            if (o == self || (o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE)) return true;
            if (count < kKept) leaves[count++] = static_cast<const btDbvtProxy*>(proxy)->leaf;
            else overflow = true;
            return true;
        }
    };
    const btBroadphaseInterface* broadphase_ = nullptr;
    bool dbvt_ = false, valid_ = false;
    const btCollisionObject* self_ = nullptr;
    btVector3 lo_, hi_;
    int count_ = 0;
    const btDbvtNode* leaves_[kKept];
    const btCollisionObject* invObject_ = nullptr;
    btTransform inv_;
    bool unitKept_ = false;
    Vec3 unitKey_;
    btVector3 unit_;
    const btCollisionObject* axesObject_ = nullptr;
    btVector3 axesKey_, axesD_, axesE1_, axesE2_;
    const btCollisionObject* ownerObject_ = nullptr;
    int ownerChild_ = -1;
    Collider* ownerCollider_ = nullptr;
    RigidBody* ownerBody_ = nullptr;
    Surface ownerSurface_ = Surface::Dirt;
};

// Plain globals rather than function statics: no guard to test on every cast.
CandidateCache g_candidates;
CandidateCache& candidateCache() { return g_candidates; }

class WorldGround final : public GroundQuery {
public:
    bool cast(const WheelCast& c, GroundContact& out) const override {
        PhysicsSystem* ps = PhysicsSystem::current();
        if (!ps || !(c.radius > 0) || !(c.length > 0)) return false;
        btDiscreteDynamicsWorld& world = ps->world();
        const btVector3 from = toBt(c.origin), dir = candidateCache().unitOf(c.direction);
        const btVector3 to = from + dir * c.length;
        btVector3 lo = from, hi = from;
        lo.setMin(to);
        hi.setMax(to);
        const btVector3 pad(c.radius, c.radius, c.radius);
        SweepCandidates cands;
        cands.self = btBody(c.ignore);
        candidateCache().find(*world.getBroadphase(), lo - pad, hi + pad, cands);

        float best = c.length;
        bool hit = false;
        btVector3 point(0, 0, 0), normal(0, 1, 0);
        const btCollisionObject* hitObject = nullptr;
        int hitChild = -1;
        for (int i = 0; i < cands.count; ++i) {
            const btCollisionObject* o = cands.found[i];
            const btCollisionShape* shape = o->getCollisionShape();
            if (shape->isConcave()) {
                // Triangles in the object's frame, swept exactly.
                const btTransform& t = o->getWorldTransform();
                const btTransform& inv = candidateCache().inverseOf(o);
                SphereSweep sw;
                sw.o = inv(from);
                candidateCache().axesIn(o, inv, dir, sw);
                sw.r = c.radius;
                sw.tMax = c.length;
                sw.minUp = c.minNormalUp;
                sw.bestT = best;
                btVector3 l0 = sw.o, l1 = sw.o + sw.d * c.length, llo = l0, lhi = l0;
                llo.setMin(l1);
                lhi.setMax(l1);
                btVector3 qlo = llo - pad, qhi = lhi + pad;
                const bool grid = shape->getShapeType() == TERRAIN_SHAPE_PROXYTYPE &&
                                  sweepTerrain(*static_cast<const TerrainShape*>(shape), sw, qlo, qhi);
                if (!grid && shape->getShapeType() == TERRAIN_SHAPE_PROXYTYPE) {
                    // The heightfield rounds the window to grid points and then widens it by
                    // a point each way; half a cell in from each side still covers every cell
                    // the window meets, and about a third of the triangles.
                    btVector3 half = shape->getLocalScaling() * btScalar(0.499);
                    half[static_cast<const TerrainShape*>(shape)->getUpAxis()] = 0;
                    qlo += half;
                    qhi -= half;
                }
                if (!grid) {
                    TriangleSweep cb;
                    cb.sweep = &sw;
                    static_cast<const btConcaveShape*>(shape)->processAllTriangles(&cb, qlo, qhi);
                }
                if (sw.hit && sw.bestT < best) {
                    best = sw.bestT;
                    normal = t.getBasis() * sw.bestN;
                    point = from + dir * best - normal * c.radius;
                    hitObject = o;
                    hitChild = -1;
                    hit = true;
                }
            } else {
                btTransform ft(btQuaternion::getIdentity(), from), tt(btQuaternion::getIdentity(), to);
                SweepCallback cb(from, to, cands.self);
                cb.m_closestHitFraction = best / c.length;
                btSphereShape sphere(c.radius);
                btCollisionWorld::objectQuerySingle(&sphere, ft, tt, const_cast<btCollisionObject*>(o), shape,
                                                    o->getWorldTransform(), cb, 0);
                // A cast that starts inside a shape reports no usable normal: skip it. The
                // point must lie on the swept sphere, or it is not this sweep's contact.
                const float n2 = cb.m_hitNormalWorld.length2();
                const float t = cb.m_closestHitFraction * c.length;
                if (!cb.got || !(n2 > 1e-6f) || !std::isfinite(n2) || !(t < best)) continue;
                const btVector3 nrm = cb.m_hitNormalWorld / std::sqrt(n2);
                if (-nrm.dot(dir) < c.minNormalUp) continue;
                const btVector3 centre = from + dir * t;
                const float off = (cb.m_hitPointWorld - centre).length();
                if (!(off < c.radius * 1.5f + 0.05f)) continue;
                {
                    best = t;
                    normal = nrm;
                    point = cb.m_hitPointWorld;
                    hitObject = o;
                    hitChild = cb.child;
                    hit = true;
                }
            }
        }
        if (!hit) return false;
        out.distance = best;
        out.point = fromBt(point);
        out.normal = fromBt(normal);
        candidateCache().ownerOf(hitObject, hitChild, out);
        return true;
    }
};

}  // namespace

// What the stepper reads of a wheel between its stages.
struct WheelAccess {
    // The solver stage does something for this wheel: held sideways, or at its end stop.
    static bool solves(const Wheel& w) { return w.grounded_ && (w.sideHold_ || w.bottomed_); }
};

namespace {

// Runs every enabled wheel in enable order, stage by stage; the solver iterations visit
// only the wheels that have a constraint this step, in the same order.
class WheelStepper final : public PhysicsStepListener {
public:
    std::vector<Wheel*> wheels;
    std::vector<Wheel*> solving;  // capacity kept at wheels.size(): filled without allocating
    PhysicsSystem* system = nullptr;
    void attach(Wheel* w) {
        PhysicsSystem* ps = PhysicsSystem::current();
        if (ps != system) {
            wheels.clear();
            system = ps;
            if (ps) ps->addListener(this);
        }
        if (std::find(wheels.begin(), wheels.end(), w) == wheels.end()) wheels.push_back(w);
        solving.clear();
        solving.reserve(wheels.size());
    }
    void detach(Wheel* w) {
        wheels.erase(std::remove(wheels.begin(), wheels.end(), w), wheels.end());
        solving.clear();
        if (wheels.empty() && system && system == PhysicsSystem::current()) {
            system->removeListener(this);
            system = nullptr;
        }
    }
    void prepareStep(float dt) override {
        candidateCache().active = true;
        for (std::size_t i = 0; i < wheels.size(); ++i) wheels[i]->stepPrepare(dt);
        candidateCache().end();
    }
    void applyForces(float dt) override {
        solving.clear();
        for (std::size_t i = 0; i < wheels.size(); ++i) {
            wheels[i]->stepForces(dt);
            if (WheelAccess::solves(*wheels[i])) solving.push_back(wheels[i]);
        }
    }
    void solveStep(float dt, int it) override {
        for (std::size_t i = 0; i < solving.size(); ++i) solving[i]->stepSolve(dt, it);
    }
};

WheelStepper& stepper() {
    static WheelStepper s;
    return s;
}
WorldGround g_worldGround;

// Quat * Vec3 written out here so each call is inlined with its constant axis: the same
// operations in the same order, so the same bits, without a call per rotation.
[[gnu::always_inline]] inline Vec3 turn(const Quat& q, Vec3 v) {
    Vec3 u{q.x, q.y, q.z};
    Vec3 t = cross(u, v) * 2.0f;
    return v + t * q.w + cross(u, t);
}

// fmod(a, 2 pi) without the call in the usual case: fmod returns a itself when |a| < 2 pi.
inline float wrapSpin(float a) {
    constexpr float kTurn = 6.2831853f;
    return a < kTurn && a > -kTurn ? a : std::fmod(a, kTurn);
}

}  // namespace

const GroundQuery& worldGround() { return g_worldGround; }

bool FlatGround::cast(const WheelCast& c, GroundContact& out) const {
    Vec3 n = normal.normalized();
    float approach = -dot(c.direction, n);
    if (approach <= 1e-6f || approach < c.minNormalUp) return false;
    // Centre travel at which the sphere touches the plane.
    float h = dot(c.origin - pointOnPlane, n) - c.radius;
    float t = h / approach;
    if (t < 0 || t > c.length) return false;
    out.distance = t;
    out.normal = n;
    out.point = c.origin + c.direction * t - n * c.radius;
    out.collider = nullptr;
    out.body = nullptr;
    out.surface = surface;
    return true;
}

// ---- friction curve ----

float FrictionCurve::evaluate(float s) const {
    s = std::fabs(s);
    float mu;
    if (s <= 0) {
        mu = 0;
    } else if (s < extremumSlip) {
        float t = s / extremumSlip;
        mu = extremumValue * t * (2 - t);
    } else if (s < asymptoteSlip) {
        float t = (s - extremumSlip) / (asymptoteSlip - extremumSlip);
        mu = extremumValue + (asymptoteValue - extremumValue) * t * t * (3 - 2 * t);
    } else {
        mu = asymptoteValue;
    }
    return mu * stiffness;
}

bool FrictionCurve::valid(std::string* why) const {
    auto fail = [&](const char* m) {
        if (why) *why = m;
        return false;
    };
    if (!(extremumSlip > 0)) return fail("extremumSlip must be above 0");
    if (!(asymptoteSlip > extremumSlip)) return fail("asymptoteSlip must be above extremumSlip");
    if (!(extremumValue >= 0) || !(asymptoteValue >= 0) || !(stiffness >= 0))
        return fail("friction values and stiffness must not be negative");
    return true;
}

void FrictionCurve::describe(RecordBuilder<FrictionCurve>& b) {
    b.field("extremumSlip", &FrictionCurve::extremumSlip).range(1e-4, 100);
    b.field("extremumValue", &FrictionCurve::extremumValue).range(0, 10);
    b.field("asymptoteSlip", &FrictionCurve::asymptoteSlip).range(1e-4, 100);
    b.field("asymptoteValue", &FrictionCurve::asymptoteValue).range(0, 10);
    b.field("stiffness", &FrictionCurve::stiffness).range(0, 10);
}

// ---- wheel ----

void WheelSettings::describe(RecordBuilder<WheelSettings>& b) {
    b.field("radius", &WheelSettings::radius).range(0.01, 10);
    b.field("mass", &WheelSettings::mass).range(0.1, 10000);
    b.field("springMaxLength", &WheelSettings::springMaxLength).range(0.001, 10);
    b.field("springMaxForce", &WheelSettings::springMaxForce).range(1, 1e8);
    b.field("damper", &WheelSettings::damper).range(0, 1e7);
    b.field("reboundDamper", &WheelSettings::reboundDamper).range(0, 1e7);
    b.field("rimOffset", &WheelSettings::rimOffset).range(-10, 10);
    b.field("maxSlopeAngle", &WheelSettings::maxSlopeAngle).range(0, 90);
    b.field("rollingResistance", &WheelSettings::rollingResistance).range(0, 1);
    b.field("spinDamping", &WheelSettings::spinDamping).range(0, 1000);
    b.field("forceAppPoint", &WheelSettings::forceAppPoint).range(0, 1);
    b.field("forwardFriction", &WheelSettings::forwardFriction);
    b.field("sidewaysFriction", &WheelSettings::sidewaysFriction);
    b.field("gripDirt", &WheelSettings::gripDirt).range(0, 10);
    b.field("gripMud", &WheelSettings::gripMud).range(0, 10);
    b.field("gripRock", &WheelSettings::gripRock).range(0, 10);
    b.field("gripTarmac", &WheelSettings::gripTarmac).range(0, 10);
}

std::string WheelSettings::validate() const {
    if (std::string p = rangeProblem(*this); !p.empty()) return p;
    std::string why;
    if (!forwardFriction.valid(&why)) return "forwardFriction: " + why;
    if (!sidewaysFriction.valid(&why)) return "sidewaysFriction: " + why;
    return {};
}

void Wheel::describe(TypeBuilder<Wheel>& t) {
    recordFields(t, &Wheel::settings_);
    t.field("visual", &Wheel::visual);
    t.op("ResetSettings", &Wheel::resetSettings);
    t.op("Restart", &Wheel::restart);
}

void registerWheelTypes() { registerComponent<Wheel>("Wheel"); }

float Wheel::stiffness() const { return settings_.springMaxForce / settings_.springMaxLength; }

float Wheel::gripOf(Surface s) const {
    switch (s) {
        case Surface::Mud: return settings_.gripMud;
        case Surface::Rock: return settings_.gripRock;
        case Surface::Tarmac: return settings_.gripTarmac;
        default: return settings_.gripDirt;
    }
}

void Wheel::onEnable() {
    body_ = node().parent() ? node().parent()->getInParent<RigidBody>() : nullptr;
    if (!body_) logError("wheel", node().path() + ": a Wheel needs a RigidBody on a parent node; it will do nothing");
    resetSettings();
    restart();
    stepper().attach(this);
    // Every wheel of the body shares the load: let them all recompute their share.
    for (Wheel* w : stepper().wheels)
        if (w->body_ == body_) w->sprungDirty_ = true;
}

void Wheel::onDisable() {
    stepper().detach(this);
    for (Wheel* w : stepper().wheels)
        if (w->body_ == body_) w->sprungDirty_ = true;
    grounded_ = false;
}

void Wheel::resetSettings() {
    // Field by field from the table: a bad value goes back to its default, the rest stay.
    static const WheelSettings kDefaults{};
    for (const FieldInfo& f : detail::recordInfo<WheelSettings>().fields) {
        void* mine = f.access->slot(&settings_);
        const void* def = f.access->slot(const_cast<WheelSettings*>(&kDefaults));
        std::string why;
        if (f.kind == FieldKind::Float) {
            const float v = *static_cast<float*>(mine);
            if (std::isfinite(v) && (!f.hasRange || (v >= f.min && v <= f.max))) continue;
            *static_cast<float*>(mine) = *static_cast<const float*>(def);
            logError("wheel", node().path() + ": " + f.name + " out of range; using " + std::to_string(*static_cast<float*>(mine)));
        } else if (f.kind == FieldKind::Record) {
            auto& curve = *static_cast<FrictionCurve*>(mine);
            why = rangeProblem(curve);
            if (why.empty() && curve.valid(&why)) continue;
            curve = *static_cast<const FrictionCurve*>(def);
            logError("wheel", node().path() + ": " + f.name + ": " + why + "; using the default curve");
        }
    }
    inertia_ = 0.5f * settings_.mass * settings_.radius * settings_.radius;
    sprungDirty_ = true;
}

void Wheel::setSettings(const WheelSettings& s) {
    settings_ = s;
    resetSettings();
}

void Wheel::tune(float& setting, float value, const char* name) {
    const FieldInfo* f = detail::recordInfo<WheelSettings>().findField(name);
    if (!std::isfinite(value) || (f && f->hasRange && (value < f->min || value > f->max))) {
        logError("wheel", node().path() + ": " + name + " " + std::to_string(value) + " refused; keeping " +
                              std::to_string(setting));
        return;
    }
    setting = value;
}

void Wheel::setRadius(float r) { tune(settings_.radius, r, "radius"); }
void Wheel::setSpringMaxLength(float l) { tune(settings_.springMaxLength, l, "springMaxLength"); }
void Wheel::setSpringMaxForce(float f) { tune(settings_.springMaxForce, f, "springMaxForce"); }
void Wheel::setRimOffset(float o) { tune(settings_.rimOffset, o, "rimOffset"); }

void Wheel::restart() {
    omega_ = 0;
    spin_ = 0;
    grounded_ = false;
    bottomed_ = false;
    overExtended_ = true;
    lowSpeed_ = sideHold_ = false;
    locked_ = false;
    length_ = settings_.springMaxLength;
    travel_ = 0;
    load_ = fx_ = fy_ = kappa_ = alpha_ = skid_ = 0;
    jx_ = jy_ = jn_ = 0;
    lastVy_ = 0;
    sprungDirty_ = true;
}

// Rigid body on equal springs: the compressions are a plane over the wheel positions,
// so each wheel's share is m·(a + b·x + c·z) with the moments about the centre of mass zero.
void Wheel::computeSprungMass() {
    sprungDirty_ = false;
    if (!body_) {
        sprungMass_ = 0;
        return;
    }
    const float m = body_->mass;
    const Vec3 com = body_->localCenterOfMass();
    double n = 0, sx = 0, sz = 0, sxx = 0, sxz = 0, szz = 0;
    Vec3 mine{};
    Node& bn = body_->node();
    for (Wheel* w : stepper().wheels) {
        if (w->body_ != body_) continue;
        Vec3 p = bn.inverseTransformDirection(w->node().position() - bn.position()) - com;
        if (w == this) mine = p;
        n += 1;
        sx += p.x;
        sz += p.z;
        sxx += double(p.x) * p.x;
        sxz += double(p.x) * p.z;
        szz += double(p.z) * p.z;
    }
    if (n < 1) {
        sprungMass_ = m;
        return;
    }
    // Solve [[n,sx,sz],[sx,sxx,sxz],[sz,sxz,szz]]·[a,b,c] = [1,0,0] by Cramer.
    double A[3][3] = {{n, sx, sz}, {sx, sxx, sxz}, {sz, sxz, szz}};
    auto det3 = [](double M[3][3]) {
        return M[0][0] * (M[1][1] * M[2][2] - M[1][2] * M[2][1]) - M[0][1] * (M[1][0] * M[2][2] - M[1][2] * M[2][0]) +
               M[0][2] * (M[1][0] * M[2][1] - M[1][1] * M[2][0]);
    };
    double d = det3(A);
    double scale = std::max(1.0, sxx + szz);
    if (std::fabs(d) < 1e-9 * scale * scale) {
        sprungMass_ = m / static_cast<float>(n);  // wheels in a line: share evenly
        return;
    }
    double a = (A[1][1] * A[2][2] - A[1][2] * A[2][1]) / d;
    double b = -(A[1][0] * A[2][2] - A[1][2] * A[2][0]) / d;
    double c = (A[1][0] * A[2][1] - A[1][1] * A[2][0]) / d;
    sprungMass_ = std::max(0.0f, static_cast<float>(m * (a + b * mine.x + c * mine.z)));
}

bool Wheel::rejectNonFinite(const char* what) {
    if (!warnedNonFinite_) {
        warnedNonFinite_ = true;
        logError("wheel", node().path() + ": non-finite " + what + "; ignored");
    }
    return false;
}

void Wheel::stepPrepare(float dt) {
    btRigidBody* b = btBody(body_);
    if (!b) {
        grounded_ = false;
        return;
    }
    if (!std::isfinite(motorTorque_)) motorTorque_ = 0, rejectNonFinite("motor torque");
    if (!std::isfinite(brakeTorque_)) brakeTorque_ = 0, rejectNonFinite("brake torque");
    if (!std::isfinite(steerAngle_)) steerAngle_ = 0, rejectNonFinite("steer angle");
    if (!std::isfinite(omega_)) omega_ = 0, rejectNonFinite("spin");
    // A body already broken by something else gets no wheel forces on top.
    if (!finite(b->getCenterOfMassPosition()) || !finite(b->getLinearVelocity()) || !finite(b->getAngularVelocity())) {
        rejectNonFinite("body state");
        grounded_ = false;
        overExtended_ = true;
        load_ = fx_ = fy_ = 0;
        return;
    }
    if (sprungDirty_) computeSprungMass();
    // The frame: each node's world transform read once, the rotations inlined, the
    // steer's sine and cosine kept while the lock holds. Bit for bit the plain form.
    Node& n = node();
    Vec3 pos, ownScale;
    Quat rot;
    n.worldTransform(pos, rot, ownScale);
    up_ = turn(rot, Vec3::up());
    down_ = -up_;
    // The mount moves outward with the rim offset, on whichever side the wheel sits.
    Node& bn = body_->node();
    Vec3 bpos, bscale;
    Quat brot;
    bn.worldTransform(bpos, brot, bscale);
    // bn.inverseTransformPoint(pos).x, of which only the sign counts.
    const float lx = turn(brot.conjugate(), pos - bpos).x;
    const float local = bscale.x != 0 ? lx / bscale.x : 0;
    float side = local < 0 ? -1.0f : 1.0f;
    mount_ = pos + turn(brot, Vec3::right()) * (settings_.rimOffset * side);
    if (std::bit_cast<std::uint32_t>(steerAngle_) != steerKey_) {
        const float h = steerAngle_ * kDeg2Rad * 0.5f;  // as Quat::angleAxis
        steerSin_ = std::sin(h);
        steerCos_ = std::cos(h);
        steerKey_ = std::bit_cast<std::uint32_t>(steerAngle_);
    }
    const Vec3 steerAxis = up_.normalized();
    const Quat steer = Quat{steerAxis.x * steerSin_, steerAxis.y * steerSin_, steerAxis.z * steerSin_, steerCos_} * rot;
    fwd_ = turn(steer, Vec3::forward());
    axle_ = turn(steer, Vec3::right());

    WheelCast cast;
    cast.origin = mount_ + up_ * settings_.radius;   // start one settings_.radius high: ground above the mount still counts
    cast.direction = down_;
    cast.length = settings_.springMaxLength + settings_.radius;
    cast.radius = settings_.radius;
    cast.ignore = body_;
    if (!slopeCached_ || std::bit_cast<std::uint32_t>(settings_.maxSlopeAngle) != slopeKey_) {
        minUp_ = std::cos(settings_.maxSlopeAngle * kDeg2Rad);
        slopeKey_ = std::bit_cast<std::uint32_t>(settings_.maxSlopeAngle);
        slopeCached_ = true;
    }
    const float minUp = minUp_;
    cast.minNormalUp = minUp;
    const GroundQuery& g = ground_ ? *ground_ : worldGround();
    bool hit = g.cast(cast, contact_);
    if (hit && !(std::isfinite(contact_.distance) && finite(contact_.normal) && finite(contact_.point)))
        hit = rejectNonFinite("ground contact");
    if (hit && dot(contact_.normal, up_) < minUp) hit = false;

    jx_ = jy_ = jn_ = 0;
    jxMax_ = jyMax_ = 0;
    if (!hit) {
        grounded_ = false;
        bottomed_ = false;
        overExtended_ = true;
        length_ = settings_.springMaxLength;
        travel_ = 0;
        penetration_ = 0;
        load_ = 0;
        return;
    }
    grounded_ = true;
    overExtended_ = false;
    float s = contact_.distance - settings_.radius;
    penetration_ = s < 0 ? -s : 0;
    length_ = std::clamp(s, 0.0f, settings_.springMaxLength);
    bottomed_ = s <= 0;
    travel_ = settings_.springMaxLength - length_;

    const btVector3 com = b->getCenterOfMassPosition();
    const Vec3 nrm = contact_.normal;
    Vec3 vBody = fromBt(b->getVelocityInLocalPoint(toBt(contact_.point) - com));
    Vec3 vGround = contact_.body ? contact_.body->pointVelocity(contact_.point) : Vec3{};
    // Nothing changes a velocity before stepForces reads this (the stages add forces only).
    contactVel_ = vBody - vGround;
    float compressRate = -dot(contactVel_, nrm);
    float c = compressRate > 0 ? settings_.damper : settings_.reboundDamper;
    // Explicit damping must not overshoot: never more than stops the approach in one step
    // (a wheel on a light or spinning body would otherwise feed back and blow up).
    const btVector3 nb = toBt(nrm), rel = toBt(contact_.point) - com;
    float invM = 0;
    if (float m = effectiveMass(*b, rel, nb); m > 0) invM += 1 / m;
    if (btRigidBody* gb = contact_.body && contact_.body != body_ ? btBody(contact_.body) : nullptr)
        if (float m = effectiveMass(*gb, toBt(contact_.point) - gb->getCenterOfMassPosition(), nb); m > 0) invM += 1 / m;
    float damping = c * compressRate;
    if (invM > 0 && dt > 0) {
        float cap = std::fabs(compressRate) / (invM * dt);
        damping = std::clamp(damping, -cap, cap);
    }
    load_ = std::max(0.0f, stiffness() * travel_ + damping);
    if (!std::isfinite(load_)) load_ = 0, rejectNonFinite("spring force");
    // The spring pushes along the ground normal, so on a slope it adds no sideways push.
    Vec3 f = nrm * load_;
    // As RigidBody::addForceAt, with the arm already at hand.
    if (!body_->isKinematic) b->applyForce(toBt(f), rel);
    if (contact_.body && contact_.body != body_) contact_.body->addForceAt(-f, contact_.point);
    float h = dot(fromBt(com) - contact_.point, nrm);
    applyPoint_ = contact_.point + nrm * (h * settings_.forceAppPoint);
}

void Wheel::stepForces(float dt) {
    const float drive = std::isfinite(motorTorque_) ? motorTorque_ : 0.0f;
    const float brake = std::max(0.0f, std::isfinite(brakeTorque_) ? brakeTorque_ : 0.0f);
    btRigidBody* b = btBody(body_);
    if (!b || !grounded_) {
        // Free spin in the air: drive and bearing drag, then the brake toward zero.
        float w = omega_ + dt * (drive - settings_.spinDamping * omega_) / inertia_;
        float bi = brake * dt / inertia_;
        omega_ = std::fabs(w) <= bi ? 0.0f : w - sgn(w) * bi;
        fx_ = fy_ = kappa_ = alpha_ = skid_ = 0;
        lastVy_ = 0;
        lowSpeed_ = sideHold_ = false;
        spin_ = wrapSpin(spin_ + omega_ * dt);
        return;
    }
    const Vec3 nrm = contact_.normal;
    Vec3 lat = axle_ - nrm * dot(axle_, nrm);
    lat = lat.lengthSq() > 1e-8f ? lat.normalized() : (fwd_.lengthSq() > 0 ? cross(nrm, fwd_).normalized() : Vec3::right());
    lat_ = lat;
    lon_ = cross(lat, nrm);
    const Vec3 vr = contactVel_;
    const float vx = dot(vr, lon_), vy = dot(vr, lat_);
    const float grip = gripOf(contact_.surface);
    // Slow, the sideways slip is judged over two steps: a slip that flips sign every step
    // is a rocking body, not a sliding one, and must not keep the wheel out of its hold.
    const float vyMean = 0.5f * (vy + lastVy_);
    lastVy_ = vy;
    const float planar = std::sqrt(vx * vx + vyMean * vyMean);
    const float share = sprungMass_ > 0 ? sprungMass_ : body_->mass * 0.25f;

    const bool held = std::fabs(drive) <= brake;  // brake dominates, or no input at all
    // Slow, the slip angle is noise (atan2 of two tiny speeds): sideways grip becomes a
    // velocity constraint even while driven, and with the brake held or no input the
    // rolling direction too.
    sideHold_ = planar < (sideHold_ ? kLowSpeedOut : kLowSpeedIn) * (held ? 1.0f : 0.4f);
    lowSpeed_ = held && sideHold_;
    if (lowSpeed_) {
        fx_ = fy_ = 0;
        kappa_ = alpha_ = skid_ = 0;
        locked_ = brake > 0;
        omega_ = locked_ ? 0.0f : vx / settings_.radius;
        jyMax_ = settings_.sidewaysFriction.peak() * grip * load_ * dt;
        float rolling = settings_.rollingResistance * load_;
        jxMax_ = std::min(settings_.forwardFriction.peak() * grip * load_, brake / settings_.radius + rolling) * dt;
        spin_ = wrapSpin(spin_ + omega_ * dt);
        return;
    }

    // Spin: drive and bearing drag first, then the brake; a brake that can stop the
    // wheel this step locks it and keeps its spare torque to hold it against the ground.
    float w = omega_ + dt * (drive - settings_.spinDamping * omega_) / inertia_;
    float brakeSpare = 0;
    float bi = brake * dt / inertia_;
    if (std::fabs(w) <= bi) {
        brakeSpare = brake - std::fabs(w) * inertia_ / dt;
        w = 0;
        locked_ = true;
    } else {
        w -= sgn(w) * bi;
        locked_ = false;
    }

    kappa_ = (w * settings_.radius - vx) / std::max(std::fabs(vx), kVEps);
    alpha_ = std::atan2(vy, std::fabs(vx));
    float fx = (kappa_ < 0 ? -1.0f : 1.0f) * settings_.forwardFriction.evaluate(kappa_) * grip * load_;
    if (kappa_ == 0) fx = 0;
    float fy = -sgn(vy) * settings_.sidewaysFriction.evaluate(alpha_) * grip * load_;
    if (vy == 0 || sideHold_) fy = 0;
    const float fxMax = settings_.forwardFriction.peak() * grip * load_;
    const float fyMax = settings_.sidewaysFriction.peak() * grip * load_;
    if (fxMax > 0 && fyMax > 0) {
        float e = (fx / fxMax) * (fx / fxMax) + (fy / fyMax) * (fy / fyMax);
        if (e > 1) {
            float k = 1.0f / std::sqrt(e);
            fx *= k;
            fy *= k;
        }
    }
    // Never more force than closes the slip in one step: explicit slip forces are stiff.
    const float slipVel = w * settings_.radius - vx;
    const float invMassSlip = (locked_ ? 0.0f : settings_.radius * settings_.radius / inertia_) + 1.0f / share;
    const float fxCap = std::fabs(slipVel) / (dt * invMassSlip);
    fx = std::clamp(fx, -fxCap, fxCap);
    const float fyCap = std::fabs(vy) * share / dt;
    fy = std::clamp(fy, -fyCap, fyCap);

    if (locked_) {
        float groundTorque = fx * settings_.radius;  // the ground's pull on a held wheel
        if (std::fabs(groundTorque) > brakeSpare) {
            w = -sgn(groundTorque) * (std::fabs(groundTorque) - brakeSpare) * dt / inertia_;
            locked_ = false;
        }
    } else {
        w -= dt * fx * settings_.radius / inertia_;
    }
    omega_ = w;
    fx_ = fx;
    fy_ = fy;
    if (sideHold_) {
        // What the drive leaves of the grip ellipse holds the wheel sideways.
        const float u = fxMax > 0 ? std::min(1.0f, std::fabs(fx) / fxMax) : 1.0f;
        jyMax_ = fyMax * std::sqrt(1 - u * u) * dt;
    }
    skid_ = std::clamp(std::max(std::fabs(kappa_) / std::max(settings_.forwardFriction.asymptoteSlip, 1e-3f),
                                std::fabs(alpha_) / std::max(settings_.sidewaysFriction.asymptoteSlip, 1e-3f)) - 0.3f,
                       0.0f, 1.0f);
    spin_ = wrapSpin(spin_ + omega_ * dt);
    // Rolling resistance: a rolling tyre loses rollingResistance x load against its
    // direction over the ground, never more than stops the contact in one step. A locked
    // tyre slides instead; below walking pace a held wheel's constraint carries it and a
    // driven crawl does without it.
    const float roll = locked_ || std::fabs(vx) < kLowSpeedIn
                           ? 0.0f
                           : -sgn(vx) * std::min(settings_.rollingResistance * load_, std::fabs(vx) * share / dt);
    Vec3 f = lon_ * (fx + roll) + lat_ * fy;
    if (!finite(f) || !std::isfinite(omega_)) {
        omega_ = 0;
        fx_ = fy_ = 0;
        rejectNonFinite("tyre force");
        return;
    }
    if (!body_->isKinematic) b->applyForce(toBt(f), toBt(applyPoint_) - b->getCenterOfMassPosition());
    if (contact_.body && contact_.body != body_) contact_.body->addForceAt(-f, contact_.point);
}

void Wheel::stepSolve(float dt, int iteration) {
    if (!grounded_ || (!sideHold_ && !bottomed_)) return;
    btRigidBody* b = btBody(body_);
    if (!b) return;
    btRigidBody* gb = contact_.body && contact_.body != body_ ? btBody(contact_.body) : nullptr;
    const btVector3 p = toBt(contact_.point);
    const btVector3 rel = p - b->getCenterOfMassPosition();
    btVector3 vp = predictedPointVelocity(*b, rel, dt);
    btVector3 grel;
    if (gb) {
        grel = p - gb->getCenterOfMassPosition();
        vp -= predictedPointVelocity(*gb, grel, dt);
    }
    auto push = [&](const btVector3& d, float j) {
        if (!std::isfinite(j)) return void(rejectNonFinite("constraint impulse"));
        b->applyImpulse(d * j, rel);
        if (gb) gb->applyImpulse(-d * j, grel);
    };
    auto mass = [&](const btVector3& d) {
        float inv = 0;
        float mb = effectiveMass(*b, rel, d);
        if (mb > 0) inv += 1 / mb;
        if (gb) {
            float mg = effectiveMass(*gb, grel, d);
            if (mg > 0) inv += 1 / mg;
        }
        return inv > 0 ? 1 / inv : 0.0f;
    };

    if (bottomed_) {
        // End stop: no further closing along the normal, and work off the penetration.
        btVector3 n = toBt(contact_.normal);
        float vn = vp.dot(n) - kStopBias * penetration_ / dt * (iteration == 0 ? 1.0f : 0.0f);
        float j = -vn * mass(n);
        float acc = std::max(0.0f, jn_ + j);
        push(n, acc - jn_);
        jn_ = acc;
        vp = predictedPointVelocity(*b, rel, dt);
        if (gb) vp -= predictedPointVelocity(*gb, grel, dt);
    }
    if (!sideHold_) return;

    const btVector3 lon = toBt(lon_), lat = toBt(lat_);
    if (!lowSpeed_) {
        // Driven: the rolling direction keeps its curve force.
        float jy = std::clamp(jy_ - vp.dot(lat) * mass(lat), -jyMax_, jyMax_);
        push(lat, jy - jy_);
        jy_ = jy;
        fy_ = jy_ / dt;
        return;
    }
    float jx = jx_ - vp.dot(lon) * mass(lon);
    float jy = jy_ - vp.dot(lat) * mass(lat);
    jx = std::clamp(jx, -jxMax_, jxMax_);
    jy = std::clamp(jy, -jyMax_, jyMax_);
    // Both directions share one grip budget.
    if (jxMax_ > 0 && jyMax_ > 0) {
        float e = (jx / jxMax_) * (jx / jxMax_) + (jy / jyMax_) * (jy / jyMax_);
        if (e > 1) {
            float k = 1.0f / std::sqrt(e);
            jx *= k;
            jy *= k;
        }
    }
    push(lon, jx - jx_);
    push(lat, jy - jy_);
    jx_ = jx;
    jy_ = jy;
    fx_ = jx_ / dt;
    fy_ = jy_ / dt;
}

bool Wheel::getGroundHit(WheelHit& out) const {
    if (!grounded_) return false;
    out.point = contact_.point;
    out.normal = contact_.normal;
    out.forwardDir = lon_;
    out.sidewaysDir = lat_;
    out.forwardSlip = kappa_;
    out.sidewaysSlip = alpha_;
    out.force = load_;
    out.collider = contact_.collider;
    out.body = contact_.body;
    out.surface = contact_.surface;
    return true;
}

Vec3 Wheel::worldPosition() const {
    // Between steps the body has moved on: place the centre from the mount as it is now.
    Node& bn = body_ ? body_->node() : node();
    float side = body_ && bn.inverseTransformPoint(node().position()).x < 0 ? -1.0f : 1.0f;
    Vec3 mount = node().position() + (body_ ? bn.right() * (settings_.rimOffset * side) : Vec3{});
    return mount - node().up() * length_;
}

Vec3 Wheel::worldUp() const { return node().up(); }

void Wheel::worldPose(Vec3& position, Quat& rotation) const {
    position = worldPosition();
    Vec3 up = node().up();
    Quat steer = Quat::angleAxis(steerAngle_, up) * node().rotation();
    rotation = steer * Quat::angleAxis(spin_ * kRad2Deg, Vec3::right());
}

void Wheel::onFrame() {
    if (!visual) return;
    Vec3 p;
    Quat q;
    worldPose(p, q);
    visual->setPosition(p);
    visual->setRotation(q);
}

}  // namespace rb
