/*
 * Fills a terrain with rocks, bushes and trees built in code, and paints a mask of the route for
 * the terrain to show as a track. onEnable lends the registry raw pointers to the three instance
 * lists and the mask, and onDisable takes them back. onStart runs build once: it reads the
 * heightfield from the node's MeshRenderer, makes the meshes and appends one matrix per accepted
 * spot to the list of its kind. Random choices come from hashes of the cell index and seed, not
 * from a running generator, so the same inputs give the same scatter.
 */
#include "runtime/render/prop_scatter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "runtime/core/engine.h"
#include "runtime/render/mesh_data.h"
#include "runtime/render/shader_data.h"
#include "runtime/render/texture_data.h"

#include <epoxy/gl.h>

namespace rb {

namespace {

constexpr float kPi = 3.14159265f;
// The palette strip (textures/props/palette.png) is eight cells wide.
constexpr float cellU(int cell) { return (float(cell) + 0.5f) / 8.0f; }
// The values are column numbers in the strip and feed cellU: kBush = 2 gives (2 + 0.5) / 8 =
// 0.3125, the middle of its cell, away from the neighbouring colours.
enum Cell { kRock = 0, kRockLichen = 1, kBush = 2, kBushDry = 3, kBark = 4, kLeaves = 5, kNeedles = 6 };

// Unsigned arithmetic wraps, so overflow here is well defined. The argument order matters. Lump
// shapes, placement and the track's edge all draw on this, so changing a constant changes all of
// them.
std::uint32_t mixHash(std::uint32_t a, std::uint32_t b) {
    std::uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u + (a << 6) + (a >> 2));
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}
// Takes the low 24 bits, which a float holds exactly, so the result is at least 0 and stays below
// 1.
float unit(std::uint32_t h) { return float(h & 0xFFFFFFu) / float(0x1000000); }

// Appends a shape built by make() into m, moved, scaled and pointed at a palette cell.
template <class F> void part(MeshData& m, F make, Vec3 at, Vec3 scale, int cell) {
    // The shape is built in its own mesh so that only its vertices are transformed, not the parts
    // already in m. No component of scale may be zero, because the normals are divided by it.
    MeshData tmp;
    make(tmp);
    auto base = static_cast<std::uint32_t>(m.vertices.size());
    for (Vertex v : tmp.vertices) {
        v.px = v.px * scale.x + at.x;
        v.py = v.py * scale.y + at.y;
        v.pz = v.pz * scale.z + at.z;
        // Normals under a non-uniform scale: divide by it and renormalise.
        Vec3 n{v.nx / scale.x, v.ny / scale.y, v.nz / scale.z};
        n = n.normalized();
        v.nx = n.x; v.ny = n.y; v.nz = n.z;
        v.u = cellU(cell);
        v.v = 0.5f;
        m.vertices.push_back(v);
    }
    // The part's indices count from 0, so they are shifted by the vertices m held before this
    // part.
    for (std::uint32_t i : tmp.indices) m.indices.push_back(base + i);
}

// A cone standing on y = 0, apex at y = 1, radius 1.
void makeCone(MeshData& m, int seg) {
    // With radius and height both 1 the side slopes at 45 degrees, so a normal has equal outward
    // and upward shares of 1/sqrt(2).
    const float slant = 1.0f / std::sqrt(2.0f);
    for (int i = 0; i < seg; ++i) {
        float a0 = 2 * kPi * float(i) / float(seg), a1 = 2 * kPi * float(i + 1) / float(seg), am = (a0 + a1) * 0.5f;
        // Each segment gets three vertices of its own: the apex needs a different normal per side,
        // taken at the middle angle am. There is no base disc.
        auto b = static_cast<std::uint32_t>(m.vertices.size());
        m.vertices.push_back({std::cos(a0), 0, std::sin(a0), std::cos(a0) * slant, slant, std::sin(a0) * slant, 0, 0});
        m.vertices.push_back({std::cos(a1), 0, std::sin(a1), std::cos(a1) * slant, slant, std::sin(a1) * slant, 0, 0});
        m.vertices.push_back({0, 1, 0, std::cos(am) * slant, slant, std::sin(am) * slant, 0, 0});
        // Outward winding, as the mesh builders make it.
        m.indices.insert(m.indices.end(), {b, b + 2, b + 1});
    }
}

// A lumpy ball: a low sphere whose vertices move in and out by a hash of their direction
// (the seam's twins share a direction, so the surface stays closed).
void makeLump(MeshData& m, int seg, std::uint32_t seed, float amount) {
    makeSphere(m, 1, seg);
    for (Vertex& v : m.vertices) {
        // Rounding to 1/64 gives seam twins the same hash input even when their sines differ in
        // the last bits. Adding 1024 keeps it positive: -1 becomes -64 + 1024 = 960.
        auto q = [](float f) { return static_cast<std::uint32_t>(static_cast<std::int32_t>(std::lround(f * 64)) + 1024); };
        // k lies between 1 - amount and 1 + amount, so 0.22 gives radii from 0.78 to 1.22. The
        // normals stay those of the sphere.
        float k = 1 + amount * (unit(mixHash(mixHash(q(v.px), q(v.py)), mixHash(q(v.pz), seed))) - 0.5f) * 2;
        v.px *= k; v.py *= k; v.pz *= k;
    }
}

void buildRock(MeshData& m) {
    part(m, [](MeshData& t) { makeLump(t, 7, 3, 0.22f); }, {0, 0.25f, 0}, {1.0f, 0.62f, 0.85f}, kRock);
    part(m, [](MeshData& t) { makeLump(t, 6, 5, 0.25f); }, {0.55f, 0.12f, 0.3f}, {0.5f, 0.35f, 0.45f}, kRockLichen);
    // build() reads bmin and bmax when it grows the bounds of the instance list, so they must be
    // set here.
    m.computeBounds();
}

void buildBush(MeshData& m) {
    part(m, [](MeshData& t) { makeLump(t, 7, 7, 0.18f); }, {0, 0.45f, 0}, {0.75f, 0.6f, 0.75f}, kBush);
    part(m, [](MeshData& t) { makeLump(t, 6, 9, 0.2f); }, {0.5f, 0.32f, 0.2f}, {0.5f, 0.42f, 0.5f}, kBushDry);
    part(m, [](MeshData& t) { makeLump(t, 6, 11, 0.2f); }, {-0.35f, 0.35f, -0.3f}, {0.55f, 0.45f, 0.55f}, kBush);
    m.computeBounds();
}

void buildTree(MeshData& m) {
    // The unit cylinder is centred on the origin, so scaling it to 1.8 and lifting it by 0.9
    // stands it on y = 0. The cones span 1.2 to 3.8, 2.6 to 4.8 and 3.9 to 5.6; each starts below
    // the top of the part before it, which leaves no gap.
    part(m, [](MeshData& t) { makeCylinder(t, 1, 1, 6); }, {0, 0.9f, 0}, {0.16f, 1.8f, 0.16f}, kBark);
    part(m, [](MeshData& t) { makeCone(t, 8); }, {0, 1.2f, 0}, {1.5f, 2.6f, 1.5f}, kNeedles);
    part(m, [](MeshData& t) { makeCone(t, 8); }, {0, 2.6f, 0}, {1.1f, 2.2f, 1.1f}, kLeaves);
    part(m, [](MeshData& t) { makeCone(t, 7); }, {0, 3.9f, 0}, {0.7f, 1.7f, 0.7f}, kNeedles);
    m.computeBounds();
}

// Squared distance in the x, z plane from a point to the segment a-b; heights are ignored.
// Clamping t keeps the nearest point on the segment: from (13, 4) to a segment from (0, 0) to (10,
// 0), t is 1.3, cut to 1, giving 9 + 16 = 25. A segment of no length is treated as the point a.
float segmentDistance2(float px, float pz, Vec3 a, Vec3 b) {
    float dx = b.x - a.x, dz = b.z - a.z;
    float len2 = dx * dx + dz * dz;
    float t = len2 > 0 ? std::clamp(((px - a.x) * dx + (pz - a.z) * dz) / len2, 0.0f, 1.0f) : 0.0f;
    float ex = a.x + dx * t - px, ez = a.z + dz * t - pz;
    return ex * ex + ez * ez;
}

// Includes n itself as well as its descendants.
void gatherPositions(const Node& n, std::vector<Vec3>& out) {
    out.push_back(n.position());
    for (std::size_t i = 0; i < n.childCount(); ++i) gatherPositions(*n.child(i), out);
}

}  // namespace

PropScatter::~PropScatter() {
    for (InstancedMesh& d : draws_) releaseInstanced(d);
    // Only an uploaded mask has a GL texture, and then the context is still there.
    if (track_ && track_->glTexture) glDeleteTextures(1, &track_->glTexture);
}

void PropScatter::onEnable() {
    if (registered_) return;
    RenderRegistry& reg = renderRegistry();
    // The registry keeps these addresses; draws_ is a fixed array, so they stay good while the
    // component lives. Before build() the entries have no mesh or matrices and the renderer passes
    // over them.
    for (InstancedMesh& d : draws_) reg.instanced.push_back(&d);
    if (track_) {
        reg.trackMask = track_.get();
        std::copy_n(trackRect_, 4, reg.trackRect);
    }
    registered_ = true;
}

void PropScatter::onDisable() {
    if (!registered_) return;
    RenderRegistry& reg = renderRegistry();
    auto& list = reg.instanced;
    for (InstancedMesh& d : draws_) list.erase(std::remove(list.begin(), list.end(), &d), list.end());
    // The registry has one mask slot, so it is cleared only if another scatter has not taken it
    // since.
    if (track_ && reg.trackMask == track_.get()) reg.trackMask = nullptr;
    registered_ = false;
}

void PropScatter::onStart() {
    if (!built_) build();
}

void PropScatter::build() {
    // Set before the checks below, so a node without terrain logs its error once and is not tried
    // again.
    built_ = true;
    auto* renderer = node().get<MeshRenderer>();
    const Heightfield* field = renderer && renderer->mesh ? renderer->mesh->heightfield() : nullptr;
    if (!field || field->columns < 2 || field->rows < 2) {
        logError("render", "PropScatter on " + node().name() + ": no terrain mesh on the node, nothing scattered");
        return;
    }
    Vec3 origin = node().position();
    std::vector<Vec3> path, keep;
    if (route)
        for (std::size_t i = 0; i < route->childCount(); ++i) path.push_back(route->child(i)->position());
    for (Node* n : clearOf)
        if (n) gatherPositions(*n, keep);
    // With fewer than two points there is no segment: no mask is made, and the route clears
    // nothing in the loop below.
    if (path.size() >= 2) buildTrack(*field, origin, path);

    material_ = Material::create(builtinShader("standard"));
    std::string err;
    if (Engine* e = Engine::current())
        material_->mainTexture = dynamic_cast<Texture*>(e->loadAsset(Texture::kAssetType, "textures/props/palette.png", err));
    if (!err.empty()) logError("render", "PropScatter: " + err);
    for (int k = 0; k < kKinds; ++k) {
        meshes_[k] = std::make_unique<MeshData>();
        if (k == 0) buildRock(*meshes_[k]);
        else if (k == 1) buildBush(*meshes_[k]);
        else buildTree(*meshes_[k]);
        draws_[k].mesh = meshes_[k].get();
        draws_[k].material = material_.get();
        draws_[k].castShadows = k == 2;
        // Inverted bounds, so the first copy placed sets them outright. A kind with no copies
        // keeps them, but the renderer skips lists without matrices.
        draws_[k].bmin = {1e30f, 1e30f, 1e30f};
        draws_[k].bmax = {-1e30f, -1e30f, -1e30f};
    }

    // Candidate spots on a jittered grid, visited in a seeded order so the counts cap
    // evenly over the whole ground rather than filling one corner first.
    float hx = field->size.x * 0.5f - 3, hz = field->size.z * 0.5f - 3;
    float step = std::max(spacing, 1.0f);
    // The grid stops 3 units short of each edge: a ground 100 wide gives hx = 47, and a step of 5
    // gives int(94 / 5) = 18 columns.
    int nx = std::max(1, int(2 * hx / step)), nz = std::max(1, int(2 * hz / step));
    std::vector<std::pair<std::uint32_t, int>> order;
    order.reserve(static_cast<std::size_t>(nx * nz));
    auto s = static_cast<std::uint32_t>(seed);
    for (int i = 0; i < nx * nz; ++i) order.emplace_back(mixHash(static_cast<std::uint32_t>(i), s), i);
    // Equal hashes fall back to the cell index, so the order is fully determined.
    std::sort(order.begin(), order.end());
    const int want[kKinds] = {std::max(rocks, 0), std::max(bushes, 0), std::max(trees, 0)};
    int have[kKinds] = {0, 0, 0};
    // heightAt takes coordinates relative to the terrain's centre, while the result here is a
    // world height.
    auto height = [&](float x, float z) { return origin.y + field->heightAt(x - origin.x, z - origin.z); };
    float rc2 = routeClearance * routeClearance, c2 = clearance * clearance;
    for (auto& [h, cellIndex] : order) {
        if (have[0] >= want[0] && have[1] >= want[1] && have[2] >= want[2]) break;
        int ix = cellIndex % nx, iz = cellIndex / nx;
        // The numbers 1 to 5 passed with h separate the draws for x, z, kind, scale and turn;
        // reusing one would tie two of them together.
        float x = -hx + (float(ix) + unit(mixHash(h, 1))) * step + origin.x;
        float z = -hz + (float(iz) + unit(mixHash(h, 2))) * step + origin.z;
        bool clear = true;
        for (std::size_t i = 0; i + 1 < path.size() && clear; ++i) clear = segmentDistance2(x, z, path[i], path[i + 1]) > rc2;
        for (const Vec3& p : keep) {
            if (!clear) break;
            float dx = p.x - x, dz = p.z - z;
            clear = dx * dx + dz * dz > c2;
        }
        if (!clear) continue;
        float y = height(x, z);
        float gx = height(x + 1, z) - height(x - 1, z), gz = height(x, z + 1) - height(x, z - 1);
        // The samples are 2 units apart, hence the half: a difference of 1.2 along x alone is a
        // slope of 0.6, steep enough for a rock.
        float slope = std::sqrt(gx * gx + gz * gz) * 0.5f;  // rise per metre
        float raised = y - origin.y - field->size.y * 0.3f;    // up on the rim hills
        // Steep ground takes rocks; the hills round the edge take trees; the flats mostly bushes.
        float r = unit(mixHash(h, 3));
        // Steep spots are always rocks. Raised ones are 70% trees, 15% bushes and 15% rocks; the
        // rest are 50% bushes, 30% rocks and 20% trees.
        int k = slope > 0.45f ? 0 : raised > 0 ? (r < 0.7f ? 2 : r < 0.85f ? 1 : 0) : (r < 0.5f ? 1 : r < 0.8f ? 0 : 2);
        // A spot whose kind is full stays empty and is not offered to another kind, so fewer props
        // than asked for may be placed.
        if (have[k] >= want[k]) continue;
        ++have[k];
        // Gives 0.5 to 1.3 for rocks, 0.7 to 1.5 for bushes and 0.8 to 1.5 for trees.
        float scale = (k == 0 ? 0.5f : k == 1 ? 0.7f : 0.8f) + unit(mixHash(h, 4)) * (k == 2 ? 0.7f : 0.8f);
        Quat q = Quat::euler(0, unit(mixHash(h, 5)) * 360, 0);
        Vec3 ax = q * Vec3{scale, 0, 0}, ay = q * Vec3{0, scale, 0}, az = q * Vec3{0, 0, scale};
        float sink = k == 0 ? 0.12f * scale : 0.05f;
        std::vector<float>& m = draws_[k].matrices;
        // Three turned and scaled axes, then the position, as columns. placed() and the renderer
        // both divide the length by 16, so a copy must add exactly 16 floats.
        m.insert(m.end(), {ax.x, ax.y, ax.z, 0, ay.x, ay.y, ay.z, 0, az.x, az.y, az.z, 0, x, y - sink, z, 1});
        Vec3 lo = meshes_[k]->bmin * scale, hi = meshes_[k]->bmax * scale;
        float reach = std::max({std::fabs(lo.x), std::fabs(lo.z), std::fabs(hi.x), std::fabs(hi.z)});
        InstancedMesh& d = draws_[k];
        d.bmin = {std::min(d.bmin.x, x - reach), std::min(d.bmin.y, y - sink + lo.y), std::min(d.bmin.z, z - reach)};
        d.bmax = {std::max(d.bmax.x, x + reach), std::max(d.bmax.y, y - sink + hi.y), std::max(d.bmax.z, z + reach)};
    }
}

// A mask over the terrain, 1 on the route's track with a ragged edge, that the terrain
// shader turns into worn dirt.
void PropScatter::buildTrack(const Heightfield& field, Vec3 origin, const std::vector<Vec3>& path) {
    const int n = 256;
    track_ = std::make_unique<TextureImpl>();
    track_->w = track_->h = n;
    track_->repeat = false;
    // Only the colour bytes are written below, so alpha keeps this 255.
    track_->rgba.assign(static_cast<std::size_t>(n * n * 4), 255);
    float x0 = origin.x - field.size.x * 0.5f, z0 = origin.z - field.size.z * 0.5f;
    float cx = field.size.x / n, cz = field.size.z / n;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            float x = x0 + (float(i) + 0.5f) * cx, z = z0 + (float(j) + 0.5f) * cz;
            float d2 = 1e30f;
            for (std::size_t k = 0; k + 1 < path.size(); ++k) d2 = std::min(d2, segmentDistance2(x, z, path[k], path[k + 1]));
            // Blocks of 3 x 3 texels share one hash, which makes the edge ragged in steps. j / 3
            // is at most 85, below 977, so no two blocks share an input. A trackWidth of 3.2
            // varies from 2.56 to 3.84.
            float edge = trackWidth * (0.8f + 0.4f * unit(mixHash(static_cast<std::uint32_t>(i / 3 * 977 + j / 3), 17)));
            // The fade is 2 units wide and centred on the edge: for an edge of 3.2 the mask is 1
            // up to 2.2, 0.5 at 3.2 and 0 from 4.2 outwards.
            float v = std::clamp((edge + 1.0f - std::sqrt(d2)) / 2.0f, 0.0f, 1.0f);
            // Image rows run from the top; the shader's v runs with z from the low edge up.
            std::uint8_t* p = &track_->rgba[static_cast<std::size_t>(((n - 1 - j) * n + i) * 4)];
            p[0] = p[1] = p[2] = static_cast<std::uint8_t>(std::lround(v * 255));
        }
    trackRect_[0] = x0;
    trackRect_[1] = z0;
    // Stored as inverses so that (x - x0) * rect[2] runs from 0 to 1 across the terrain.
    trackRect_[2] = 1.0f / field.size.x;
    trackRect_[3] = 1.0f / field.size.z;
    // If onEnable ran before the mask existed it had nothing to publish, and its guard stops a
    // second pass, so the mask is handed over here.
    if (registered_) {
        renderRegistry().trackMask = track_.get();
        std::copy_n(trackRect_, 4, renderRegistry().trackRect);
    }
}

void PropScatter::describe(TypeBuilder<PropScatter>& t) {
    t.field("route", &PropScatter::route);
    t.field("clearOf", &PropScatter::clearOf);
    t.field("seed", &PropScatter::seed);
    t.field("rocks", &PropScatter::rocks).range(0, 5000);
    t.field("bushes", &PropScatter::bushes).range(0, 5000);
    t.field("trees", &PropScatter::trees).range(0, 5000);
    t.field("routeClearance", &PropScatter::routeClearance).range(0, 1000);
    t.field("clearance", &PropScatter::clearance).range(0, 1000);
    // build() also raises spacing to at least 1 and negative counts to 0, so it does not depend on
    // these ranges being applied.
    t.field("spacing", &PropScatter::spacing).range(1, 1000);
    t.field("trackWidth", &PropScatter::trackWidth).range(0, 100);
}

void registerPropScatter() { registerComponent<PropScatter>("PropScatter"); }

}  // namespace rb
