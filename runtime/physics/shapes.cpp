// Bullet shapes from collider components. Scale is baked into the shape so a compound
// child keeps an unscaled transform.
#include "runtime/physics/terrain_shape.h"

#include <algorithm>
#include <cmath>

#include "runtime/core/log.h"
#include "runtime/physics/physics_world.h"

namespace rb {

namespace {

float absf(float v) { return v < 0 ? -v : v; }

// The store takes ownership, so the returned pointer is only borrowed and dies when the store is
// cleared.
btCollisionShape* keep(ShapeStore& store, btCollisionShape* s) {
    store.shapes.emplace_back(s);
    return s;
}

// Scales each point and feeds it to a Bullet hull. Centre and volume come from the bounding box,
// not the hull itself: corners (0,0,0), (2,0,0), (0,2,0), (0,0,2) give centre (1,1,1) and volume
// 8, though that tetrahedron holds about 1.33.
btCollisionShape* hullOf(const std::vector<Vec3>& pts, Vec3 scale, ShapeStore& store, btVector3& centre,
                         float& volume) {
    // Leaves centre and volume as the caller set them; the caller logs the reason.
    if (pts.size() < 4) return nullptr;
    auto* hull = new btConvexHullShape();
    // The box starts inside out so that the first point sets both corners.
    btVector3 lo(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT), hi = -lo;
    for (const Vec3& p : pts) {
        btVector3 q(p.x * scale.x, p.y * scale.y, p.z * scale.z);
        // Passing false puts off the bounds update, which then runs once after the loop instead of
        // once per point.
        hull->addPoint(q, false);
        lo.setMin(q);
        hi.setMax(q);
    }
    hull->recalcLocalAabb();
    hull->optimizeConvexHull();
    centre = (lo + hi) * 0.5f;
    btVector3 e = hi - lo;
    volume = e.x() * e.y() * e.z();
    return keep(store, hull);
}

}  // namespace

// Tries each collider kind in turn and returns a shape owned by the store, or null after logging.
// Each check comes before the first allocation, so a rejected collider adds nothing to the store
// and leaves volume, centre and origin at zero.
btCollisionShape* buildShape(Collider& c, Vec3 s, ShapeStore& store, btVector3& centre, float& volume,
                             btVector3& origin) {
    // A mirrored node has negative scale, which would turn extents and radii negative.
    s = {absf(s.x), absf(s.y), absf(s.z)};
    centre.setValue(0, 0, 0);
    origin.setValue(0, 0, 0);
    volume = 0;
    const std::string where = c.node().path() + ":" + c.type().name;
    if (auto* b = dynamic_cast<BoxCollider*>(&c)) {
        // Bullet takes half extents: size 2 under scale 3 gives 3.
        btVector3 he(absf(b->size.x) * s.x * 0.5f, absf(b->size.y) * s.y * 0.5f, absf(b->size.z) * s.z * 0.5f);
        if (he.x() <= 0 || he.y() <= 0 || he.z() <= 0) {
            logError("physics", where + ": box size must be positive; collider skipped");
            return nullptr;
        }
        volume = 8 * he.x() * he.y() * he.z();
        return keep(store, new btBoxShape(he));
    }
    if (auto* sp = dynamic_cast<SphereCollider*>(&c)) {
        // A sphere can't stretch, so the largest axis wins: radius 0.5 under scale (1, 2, 3)
        // becomes 1.5.
        float r = sp->radius * std::max(s.x, std::max(s.y, s.z));
        // Written as a negation so that a NaN radius is rejected too.
        if (!(r > 0)) {
            logError("physics", where + ": sphere radius must be positive; collider skipped");
            return nullptr;
        }
        volume = 4.18879f * r * r * r;
        return keep(store, new btSphereShape(r));
    }
    if (auto* cp = dynamic_cast<CapsuleCollider*>(&c)) {
        // Directions outside 0 to 2 fall back to the y axis.
        int axis = cp->direction < 0 || cp->direction > 2 ? 1 : cp->direction;
        float along = axis == 0 ? s.x : axis == 1 ? s.y : s.z;
        float across = axis == 0 ? std::max(s.y, s.z) : axis == 1 ? std::max(s.x, s.z) : std::max(s.x, s.y);
        float r = cp->radius * across;
        // The collider's height includes both caps, while Bullet wants the distance between cap
        // centres: height 2 and radius 0.5 give 1. A height below the diameter clamps to 0,
        // leaving a sphere.
        float h = std::max(cp->height * along - 2 * r, 0.0f);
        if (!(r > 0)) {
            logError("physics", where + ": capsule radius must be positive; collider skipped");
            return nullptr;
        }
        volume = 3.14159f * r * r * h + 4.18879f * r * r * r;
        btCollisionShape* sh = axis == 0 ? static_cast<btCollisionShape*>(new btCapsuleShapeX(r, h))
                             : axis == 1 ? static_cast<btCollisionShape*>(new btCapsuleShape(r, h))
                                         : static_cast<btCollisionShape*>(new btCapsuleShapeZ(r, h));
        return keep(store, sh);
    }
    if (auto* hc = dynamic_cast<ConvexHullCollider*>(&c)) {
        btCollisionShape* sh = hullOf(hc->points, s, store, centre, volume);
        if (!sh) logError("physics", where + ": a convex hull needs at least 4 points; collider skipped");
        return sh;
    }
    if (auto* mc = dynamic_cast<MeshCollider*>(&c)) {
        // The convex form uses the vertices alone; the triangle list is neither read nor checked.
        if (mc->convex) {
            btCollisionShape* sh = hullOf(mc->vertices, s, store, centre, volume);
            if (!sh) logError("physics", where + ": a convex mesh needs at least 4 vertices; collider skipped");
            return sh;
        }
        const std::size_t nv = mc->vertices.size();
        if (mc->triangles.empty() || mc->triangles.size() % 3 != 0) {
            logError("physics", where + ": triangles must hold three indices per triangle; collider skipped");
            return nullptr;
        }
        // Bullet follows these indices without bounds checks, so a bad one would read outside the
        // vertex array.
        for (int i : mc->triangles)
            if (i < 0 || static_cast<std::size_t>(i) >= nv) {
                logError("physics", where + ": triangle index " + std::to_string(i) + " is out of range; collider skipped");
                return nullptr;
            }
        // Bullet keeps pointers into the vertex and index arrays rather than copying them, so both
        // live in the store beside the shape and must not be resized while it exists.
        store.floats.emplace_back();
        auto& v = store.floats.back();
        v.reserve(nv * 3);
        for (const Vec3& p : mc->vertices) {
            v.push_back(p.x * s.x);
            v.push_back(p.y * s.y);
            v.push_back(p.z * s.z);
        }
        store.ints.push_back(mc->triangles);
        auto& t = store.ints.back();
        auto* arr = new btTriangleIndexVertexArray(static_cast<int>(t.size() / 3), t.data(), 3 * sizeof(int),
                                                   static_cast<int>(nv), v.data(), 3 * sizeof(btScalar));
        // The triangle shape doesn't delete its mesh interface, so the store owns that as well.
        // Volume stays 0 on this path.
        store.meshes.emplace_back(arr);
        return keep(store, new btBvhTriangleMeshShape(arr, true));
    }
    if (auto* tc = dynamic_cast<TerrainCollider*>(&c)) {
        // Widening before the multiply keeps a large grid from overflowing int.
        if (tc->columns < 2 || tc->rows < 2 ||
            tc->heights.size() != static_cast<std::size_t>(tc->columns) * static_cast<std::size_t>(tc->rows)) {
            logError("physics", where + ": terrain needs columns, rows >= 2 and columns x rows heights; collider skipped");
            return nullptr;
        }
        float sy = tc->size.y * s.y;
        store.floats.emplace_back();
        auto& h = store.floats.back();
        h.resize(tc->heights.size());
        // Clamping keeps each height within the 0 to sy range declared to the shape below: 0.25
        // with sy 8 becomes 2.
        for (std::size_t i = 0; i < h.size(); ++i) h[i] = std::clamp(tc->heights[i], 0.0f, 1.0f) * sy;
        auto* hf = new TerrainShape(tc->columns, tc->rows, h.data(), 1.0f, 0.0f, sy, 1, PHY_FLOAT, false);
        // Grid points start one unit apart and n columns span n - 1 cells, so 101 columns over a
        // width of 100 scale by 1. Height is already scaled, hence the 1 for y.
        hf->setLocalScaling(btVector3(tc->size.x * s.x / static_cast<float>(tc->columns - 1), 1.0f,
                                      tc->size.z * s.z / static_cast<float>(tc->rows - 1)));
        // Bullet centres the grid on the middle of its height range.
        origin.setValue(0, sy * 0.5f, 0);
        return keep(store, hf);
    }
    logError("physics", where + ": unknown collider kind; skipped");
    return nullptr;
}

}  // namespace rb
