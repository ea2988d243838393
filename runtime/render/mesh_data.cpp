/*
 * Builds triangle meshes for simple shapes and height-grid terrain, and loads them from JSON
 * descriptions. loadMeshFile checks the document, picks the shape and calls its builder, which
 * appends vertices and indices to a MeshData and computes its bounds. Terrain goes a longer way:
 * the height grid is filled from an image or from hills and noise, then stored with its bounds,
 * and ensureGeometry makes the triangles when they are first needed. Heights are kept as fractions
 * that size.y scales, and the winding of every triangle is settled in addTri.
 */
#include "runtime/render/mesh_data.h"
#include "runtime/core/json_text.h"

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "runtime/render/texture_data.h"

namespace rb {

namespace {

// Triangles are wound so that cross(b - a, c - a) points along the outward normal;
// the renderer's front-face setting matches that.
void addTri(MeshData& m, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    // The summed vertex normals give the outward side, and only the sign of the dot product
    // matters. For a = (0,0,0), b = (1,0,0), c = (0,0,1) the cross product is (0,-1,0); with
    // upward normals the dot is negative, so b and c are swapped. Callers may thus pass corners in
    // either direction.
    const Vertex &va = m.vertices[a], &vb = m.vertices[b], &vc = m.vertices[c];
    Vec3 e1{vb.px - va.px, vb.py - va.py, vb.pz - va.pz};
    Vec3 e2{vc.px - va.px, vc.py - va.py, vc.pz - va.pz};
    Vec3 n{va.nx + vb.nx + vc.nx, va.ny + vb.ny + vc.ny, va.nz + vb.nz + vc.nz};
    if (dot(cross(e1, e2), n) < 0) std::swap(b, c);
    m.indices.insert(m.indices.end(), {a, b, c});
}

std::uint32_t addVert(MeshData& m, Vec3 p, Vec3 n, float u, float v) {
    m.vertices.push_back({p.x, p.y, p.z, n.x, n.y, n.z, u, v});
    // Vertices are referred to by index because push_back may move the array. Nothing is merged,
    // so faces meeting at an edge keep their own normals and stay sharp.
    return static_cast<std::uint32_t>(m.vertices.size() - 1);
}

// Quad whose normal is given (outward), so winding is fixed by addTri.
void addQuadN(MeshData& m, Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 n) {
    // The corners must run around the edge of the quad, since the two triangles share the diagonal
    // from a to c. In a crossed order they would overlap.
    std::uint32_t i0 = addVert(m, a, n, 0, 0), i1 = addVert(m, b, n, 1, 0),
                  i2 = addVert(m, c, n, 1, 1), i3 = addVert(m, d, n, 0, 1);
    addTri(m, i0, i1, i2);
    addTri(m, i0, i2, i3);
}

void addTriFace(MeshData& m, Vec3 a, Vec3 b, Vec3 c, Vec3 n) {
    std::uint32_t i0 = addVert(m, a, n, 0, 0), i1 = addVert(m, b, n, 1, 0), i2 = addVert(m, c, n, 0, 1);
    addTri(m, i0, i1, i2);
}

}  // namespace

MeshData::~MeshData() = default;  // GPU buffers die with the context

void MeshData::computeBounds() {
    // An empty mesh has no first vertex to start the bounds from.
    if (vertices.empty()) { bmin = bmax = {}; return; }
    bmin = bmax = {vertices[0].px, vertices[0].py, vertices[0].pz};
    for (auto& v : vertices) {
        bmin = {std::min(bmin.x, v.px), std::min(bmin.y, v.py), std::min(bmin.z, v.pz)};
        bmax = {std::max(bmax.x, v.px), std::max(bmax.y, v.py), std::max(bmax.z, v.pz)};
    }
}

void makeBox(MeshData& m, Vec3 s) {
    Vec3 h = s * 0.5f;
    // Corners 0 to 3 go around the -z side, and 4 to 7 repeat that order at +z. Each face adds its
    // own four, so a box has 24 vertices and 12 triangles.
    Vec3 c[8] = {{-h.x, -h.y, -h.z}, {h.x, -h.y, -h.z}, {h.x, h.y, -h.z}, {-h.x, h.y, -h.z},
                 {-h.x, -h.y, h.z},  {h.x, -h.y, h.z},  {h.x, h.y, h.z},  {-h.x, h.y, h.z}};
    addQuadN(m, c[0], c[1], c[2], c[3], {0, 0, -1});
    addQuadN(m, c[5], c[4], c[7], c[6], {0, 0, 1});
    addQuadN(m, c[4], c[0], c[3], c[7], {-1, 0, 0});
    addQuadN(m, c[1], c[5], c[6], c[2], {1, 0, 0});
    addQuadN(m, c[3], c[2], c[6], c[7], {0, 1, 0});
    addQuadN(m, c[4], c[5], c[1], c[0], {0, -1, 0});
    m.computeBounds();
}

void makeWedge(MeshData& m, Vec3 s) {
    Vec3 h = s * 0.5f;
    Vec3 b0{-h.x, -h.y, -h.z}, b1{h.x, -h.y, -h.z}, b2{h.x, -h.y, h.z}, b3{-h.x, -h.y, h.z};
    Vec3 t0{-h.x, h.y, -h.z}, t1{h.x, h.y, -h.z};
    addQuadN(m, b0, b1, b2, b3, {0, -1, 0});
    addQuadN(m, b0, b1, t1, t0, {0, 0, -1});
    // The high edge is at -z and the ramp falls towards +z. For a unit wedge the cross product is
    // (0,-1,-1) before normalizing; the sign test turns it to point up and out, which addTri
    // relies on.
    Vec3 slope = cross(t1 - t0, b3 - t0).normalized();
    if (slope.y < 0) slope = -slope;
    addQuadN(m, t0, t1, b2, b3, slope);
    addTriFace(m, b0, t0, b3, {-1, 0, 0});
    addTriFace(m, b1, t1, b2, {1, 0, 0});
    m.computeBounds();
}

void makeCylinder(MeshData& m, float r, float height, int seg) {
    // Fewer than three sides would enclose no volume.
    seg = std::max(seg, 3);
    float hy = height * 0.5f;
    for (int i = 0; i < seg; ++i) {
        float a0 = 2 * kPi * i / seg, a1 = 2 * kPi * (i + 1) / seg;
        Vec3 n0{std::cos(a0), 0, std::sin(a0)}, n1{std::cos(a1), 0, std::sin(a1)};
        Vec3 p0 = n0 * r, p1 = n1 * r;
        float u0 = float(i) / seg, u1 = float(i + 1) / seg;
        // Each segment adds four side vertices and two cap triangles with vertices of their own,
        // because the side normals point outwards and the cap normals up or down. With 24 segments
        // that makes 240 vertices and 96 triangles.
        std::uint32_t v0 = addVert(m, {p0.x, -hy, p0.z}, n0, u0, 0), v1 = addVert(m, {p1.x, -hy, p1.z}, n1, u1, 0),
                      v2 = addVert(m, {p1.x, hy, p1.z}, n1, u1, 1), v3 = addVert(m, {p0.x, hy, p0.z}, n0, u0, 1);
        addTri(m, v0, v1, v2);
        addTri(m, v0, v2, v3);
        addTriFace(m, {0, hy, 0}, {p0.x, hy, p0.z}, {p1.x, hy, p1.z}, {0, 1, 0});
        addTriFace(m, {0, -hy, 0}, {p0.x, -hy, p0.z}, {p1.x, -hy, p1.z}, {0, -1, 0});
    }
    m.computeBounds();
}

void makeSphere(MeshData& m, float r, int seg) {
    // Taken from the requested seg before its own minimum applies: seg = 24 gives 12 rings, seg =
    // 3 gives 3 rings and 4 columns.
    int rings = std::max(seg / 2, 3);
    seg = std::max(seg, 4);
    // Indices count from here, so the sphere can be added to a mesh that already has vertices.
    std::uint32_t base = static_cast<std::uint32_t>(m.vertices.size());
    for (int y = 0; y <= rings; ++y) {
        float phi = kPi * y / rings;
        // The last column repeats the first position with u = 1. Sharing column 0 instead would
        // run the texture backwards across the final strip.
        for (int x = 0; x <= seg; ++x) {
            float th = 2 * kPi * x / seg;
            // phi runs from the bottom pole to the top one. On a unit sphere the normal equals the
            // position, so scaling it by r gives the vertex.
            Vec3 n{std::sin(phi) * std::cos(th), -std::cos(phi), std::sin(phi) * std::sin(th)};
            addVert(m, n * r, n, float(x) / seg, float(y) / rings);
        }
    }
    for (int y = 0; y < rings; ++y)
        for (int x = 0; x < seg; ++x) {
            std::uint32_t a = base + y * (seg + 1) + x, b = a + 1, c = a + seg + 1, d = c + 1;
            // All points of a pole row coincide, so one triangle of each cell there has no area
            // and is left out. With 24 columns and 12 rings, 528 triangles remain of 576.
            if (y != 0) addTri(m, a, b, d);
            if (y != rings - 1) addTri(m, a, d, c);
        }
    m.computeBounds();
}

void makePlane(MeshData& m, Vec2 s, Vec2 uv) {
    // The second component of s is the depth along z; the plane itself lies at y = 0.
    float hx = s.x * 0.5f, hz = s.y * 0.5f;
    Vec3 n{0, 1, 0};
    std::uint32_t a = addVert(m, {-hx, 0, -hz}, n, 0, 0), b = addVert(m, {hx, 0, -hz}, n, uv.x, 0),
                  c = addVert(m, {hx, 0, hz}, n, uv.x, uv.y), d = addVert(m, {-hx, 0, hz}, n, 0, uv.y);
    addTri(m, a, b, c);
    addTri(m, a, c, d);
    m.computeBounds();
}

float Heightfield::heightAt(float x, float z) const {
    if (columns < 2 || rows < 2) return 0;
    // Maps local x from -size.x/2..size.x/2 to grid units. With 5 columns and size.x = 10, x = 1
    // gives (0.1 + 0.5) * 4 = 2.4: cell 2, 0.4 of the way across.
    float fx = (x / size.x + 0.5f) * (columns - 1), fz = (z / size.z + 0.5f) * (rows - 1);
    // Points beyond the terrain take the height of its nearest edge.
    fx = std::clamp(fx, 0.0f, float(columns - 1));
    fz = std::clamp(fz, 0.0f, float(rows - 1));
    // The cell stops one short of the last sample so that x0 + 1 stays in range. At the far edge
    // of 5 columns, fx = 4 gives cell 3 with tx = 1.
    int x0 = std::min(int(fx), columns - 2), z0 = std::min(int(fz), rows - 2);
    float tx = fx - x0, tz = fz - z0;
    auto h = [&](int cx, int cz) { return heights[static_cast<std::size_t>(cz * columns + cx)]; };
    float a = h(x0, z0) + (h(x0 + 1, z0) - h(x0, z0)) * tx;
    float b = h(x0, z0 + 1) + (h(x0 + 1, z0 + 1) - h(x0, z0 + 1)) * tx;
    return (a + (b - a) * tz) * size.y;
}

void makeTerrain(MeshData& m, const Heightfield& f, Vec2 uvScale) {
    // The mesh must have no vertices yet, as the indices below count from 0. The grid needs at
    // least two samples each way, because the spacing divides by cols - 1 and rows - 1.
    m.field = f;
    m.isTerrain = true;
    int cols = f.columns, rows = f.rows;
    float dx = f.size.x / (cols - 1), dz = f.size.z / (rows - 1);
    auto H = [&](int x, int z) {
        // Clamping lets the normals ask for neighbours outside the grid; border samples then stand
        // in for them.
        x = std::clamp(x, 0, cols - 1);
        z = std::clamp(z, 0, rows - 1);
        return f.heights[static_cast<std::size_t>(z * cols + x)] * f.size.y;
    };
    m.vertices.reserve(static_cast<std::size_t>(cols * rows));
    for (int z = 0; z < rows; ++z)
        for (int x = 0; x < cols; ++x) {
            Vec3 p{-f.size.x * 0.5f + x * dx, H(x, z), -f.size.z * 0.5f + z * dz};
            // The normal comes from the height difference across both neighbours. With heights 1
            // on the left and 3 on the right and dx = 1, x is (1 - 3) / 2 = -1, so it leans away
            // from the rise.
            Vec3 n = Vec3{(H(x - 1, z) - H(x + 1, z)) / (2 * dx), 1, (H(x, z - 1) - H(x, z + 1)) / (2 * dz)}.normalized();
            m.vertices.push_back({p.x, p.y, p.z, n.x, n.y, n.z, float(x) / (cols - 1) * uvScale.x,
                                  float(z) / (rows - 1) * uvScale.y});
        }
    for (int z = 0; z + 1 < rows; ++z)
        for (int x = 0; x + 1 < cols; ++x) {
            std::uint32_t a = z * cols + x, b = a + 1, c = a + cols, d = c + 1;
            addTri(m, a, b, d);
            addTri(m, a, d, c);
        }
    m.computeBounds();
}

void makeTerrainOnDemand(MeshData& m, const Heightfield& f, Vec2 uvScale) {
    m.field = f;
    m.isTerrain = true;
    m.vertices.clear();
    m.indices.clear();
    // Marks the vertices as owed: ensureGeometry builds them, and until then the counts are worked
    // out from the grid.
    m.pendingTerrain_ = true;
    m.pendingUv_ = uvScale;
    // The bounds of the vertices makeTerrain would place, computed the same way.
    const int cols = f.columns, rows = f.rows;
    const float dx = f.size.x / (cols - 1), dz = f.size.z / (rows - 1);
    for (int z = 0; z < rows; ++z)
        for (int x = 0; x < cols; ++x) {
            Vec3 p{-f.size.x * 0.5f + x * dx, f.heights[static_cast<std::size_t>(z * cols + x)] * f.size.y,
                   -f.size.z * 0.5f + z * dz};
            // The first sample starts the bounds, replacing whatever they held before.
            if (x == 0 && z == 0) m.bmin = m.bmax = p;
            m.bmin = {std::min(m.bmin.x, p.x), std::min(m.bmin.y, p.y), std::min(m.bmin.z, p.z)};
            m.bmax = {std::max(m.bmax.x, p.x), std::max(m.bmax.y, p.y), std::max(m.bmax.z, p.z)};
        }
}

void MeshData::ensureGeometry() {
    if (!pendingTerrain_) return;
    // Cleared before building, so a second call does nothing and the counts come from the real
    // arrays.
    pendingTerrain_ = false;
    // makeTerrain assigns the field member, so the source is moved to a local first to keep the
    // two apart. The copy made there fills the member again for later height queries.
    const Heightfield f = std::move(field);
    makeTerrain(*this, f, pendingUv_);
}

std::size_t MeshData::vertexCount() const {
    // A 65 by 65 grid reports 4225 vertices here and 64 * 64 * 2 = 8192 triangles below, the same
    // as after building.
    if (pendingTerrain_) return static_cast<std::size_t>(field.columns) * static_cast<std::size_t>(field.rows);
    return vertices.size();
}

std::size_t MeshData::triangleCount() const {
    if (pendingTerrain_)
        return static_cast<std::size_t>(field.columns - 1) * static_cast<std::size_t>(field.rows - 1) * 2;
    return indices.size() / 3;
}

namespace {
float hash2(int x, int z, std::uint32_t seed) {
    // Unsigned arithmetic wraps by definition, so negative coordinates and large products are
    // fine. The same point and seed give the same result, from 0 to 1, which lets neighbouring
    // cells agree on their shared corners.
    std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(z) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return float(h ^ (h >> 16)) / 4294967295.0f;
}
float valueNoise(float x, float z, std::uint32_t seed) {
    // floor rather than a plain cast, which rounds towards zero: x = -0.3 must fall in cell -1
    // with tx = 0.7, not in cell 0 with a negative fraction.
    int x0 = int(std::floor(x)), z0 = int(std::floor(z));
    float tx = x - x0, tz = z - z0;
    // Eases the blend so its slope is zero at both ends, which hides creases between cells: 0.25
    // becomes 0.15625, while 0.5 stays 0.5.
    tx = tx * tx * (3 - 2 * tx);
    tz = tz * tz * (3 - 2 * tz);
    float a = hash2(x0, z0, seed) + (hash2(x0 + 1, z0, seed) - hash2(x0, z0, seed)) * tx;
    float b = hash2(x0, z0 + 1, seed) + (hash2(x0 + 1, z0 + 1, seed) - hash2(x0, z0 + 1, seed)) * tx;
    return a + (b - a) * tz;
}
}  // namespace

void fillHeights(Heightfield& f, float base, const std::vector<HillDesc>& hills, const NoiseDesc& noise) {
    f.heights.assign(static_cast<std::size_t>(f.columns * f.rows), base);
    for (int z = 0; z < f.rows; ++z)
        for (int x = 0; x < f.columns; ++x) {
            // Hills and noise are placed in the terrain's local units, so changing the resolution
            // samples the same landscape more or less finely.
            float wx = (float(x) / (f.columns - 1) - 0.5f) * f.size.x;
            float wz = (float(z) / (f.rows - 1) - 0.5f) * f.size.z;
            float h = base;
            for (auto& hill : hills) {
                float d = std::sqrt((wx - hill.center.x) * (wx - hill.center.x) + (wz - hill.center.y) * (wz - hill.center.y));
                // A cosine bump: full height at the centre, half at half the radius, zero at the
                // rim. The strict test also keeps a zero radius from reaching the division.
                // Overlapping hills add up.
                if (d < hill.radius) h += hill.height * 0.5f * (1 + std::cos(kPi * d / hill.radius));
            }
            // A positive scale is required because it divides. The noise is shifted from 0..1 to
            // -1..1, so it lowers the ground as well as raising it, by up to the amplitude.
            if (noise.amplitude != 0 && noise.scale > 0)
                h += noise.amplitude * (valueNoise(wx / noise.scale, wz / noise.scale, noise.seed) - 0.5f) * 2;
            // Heights are fractions of size.y, so a sum above 1 is cut to a flat top: base 0.6
            // with a hill of 0.7 ends at 1.
            f.heights[static_cast<std::size_t>(z * f.columns + x)] = std::clamp(h, 0.0f, 1.0f);
        }
}

// ---- mesh files ----

namespace {
using json = nlohmann::json;

// Typed access to optional keys. A missing key succeeds and leaves the caller's default alone; a
// wrong type records an error and returns false. It holds references, so the document and strings
// must outlive it.
struct Reader {
    const json& doc;
    std::string& error;
    const std::string& file;
    bool fail(const std::string& key, const std::string& what) {
        // The first message is kept; later ones do not replace it.
        if (error.empty()) error = file + ": /" + key + ": " + what;
        return false;
    }
    bool num(const json& o, const char* key, float& out, const std::string& at) {
        auto it = o.find(key);
        if (it == o.end()) return true;
        if (!it->is_number()) return fail(at + key, "expected a number");
        out = it->get<float>();
        return true;
    }
    bool vec3(const json& o, const char* key, Vec3& out) {
        auto it = o.find(key);
        if (it == o.end()) return true;
        // The size is checked before the elements are read, and out is written only once all three
        // are numbers.
        if (!it->is_array() || it->size() != 3 || !(*it)[0].is_number() || !(*it)[1].is_number() || !(*it)[2].is_number())
            return fail(key, "expected [x, y, z]");
        out = {(*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>()};
        return true;
    }
    bool vec2(const json& o, const char* key, Vec2& out, const std::string& at = "") {
        auto it = o.find(key);
        if (it == o.end()) return true;
        if (!it->is_array() || it->size() != 2 || !(*it)[0].is_number() || !(*it)[1].is_number())
            return fail(at + key, "expected [x, y]");
        out = {(*it)[0].get<float>(), (*it)[1].get<float>()};
        return true;
    }
};

}  // namespace

std::unique_ptr<Asset> loadMeshFile(const std::string& fullPath, const std::string& relPath,
                                    const std::string& contentDir, std::string& error) {
    std::string text;
    if (!readTextFile(fullPath, text)) { error = "cannot read mesh file " + relPath; return nullptr; }
    json doc;
    if (!parseJson(text, doc, error)) return nullptr;
    if (!doc.is_object()) { error = relPath + ": expected an object, found " + describeJson(doc); return nullptr; }
    Reader r{doc, error, relPath};
    static const char* kKeys[] = {"shape", "size", "radius", "height", "segments", "uvScale", "resolution", "heights"};
    // Unknown keys are refused, so a misspelt name gives an error rather than a silent default.
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        bool known = false;
        for (const char* k : kKeys) known |= it.key() == k;
        if (!known) { r.fail(it.key(), "unknown key (expected shape, size, radius, height, segments, uvScale, resolution, heights)"); return nullptr; }
    }
    auto shapeIt = doc.find("shape");
    if (shapeIt == doc.end() || !shapeIt->is_string()) { r.fail("shape", "expected box, wedge, cylinder, sphere, plane or terrain"); return nullptr; }
    std::string shape = shapeIt->get<std::string>();
    auto m = std::make_unique<MeshData>();
    Vec3 size{1, 1, 1};
    float radius = 0.5f, height = 1;
    // Read as a float because num fills only floats; it is cut to a whole number below.
    float segF = 24;
    Vec2 uv{1, 1};
    if (!r.vec3(doc, "size", size) || !r.num(doc, "radius", radius, "") || !r.num(doc, "height", height, "") ||
        !r.num(doc, "segments", segF, "") || !r.vec2(doc, "uvScale", uv))
        return nullptr;
    // size.y alone may be 0, as a plane ignores it. The test covers every value whatever the
    // shape, so a box with radius 0 is refused too.
    if (size.x <= 0 || size.y < 0 || size.z <= 0 || radius <= 0 || height <= 0) { r.fail("size", "sizes must be positive"); return nullptr; }
    // The upper limit bounds the vertex count. A fraction is dropped, so 24.9 gives 24 segments.
    int seg = std::clamp(int(segF), 3, 256);
    if (shape == "box") makeBox(*m, size);
    else if (shape == "wedge") makeWedge(*m, size);
    else if (shape == "cylinder") makeCylinder(*m, radius, height, seg);
    else if (shape == "sphere") makeSphere(*m, radius, seg);
    else if (shape == "plane") makePlane(*m, {size.x, size.z}, uv);
    else if (shape == "terrain") {
        float res = 65;
        if (!r.num(doc, "resolution", res, "")) return nullptr;
        // At least 2 samples are needed to form a cell and to divide by columns - 1. The top of
        // the range already means 1025 * 1025 = 1050625 samples.
        if (res < 2 || res > 1025) { r.fail("resolution", "expected 2..1025 samples per side"); return nullptr; }
        Heightfield f;
        f.columns = f.rows = int(res);
        f.size = size;
        auto hIt = doc.find("heights");
        if (hIt == doc.end()) {
            fillHeights(f, 0, {}, {});
        } else if (!hIt->is_object()) {
            r.fail("heights", "expected {base, hills, noise} or {image}");
            return nullptr;
        } else if (hIt->contains("image")) {
            // An image takes precedence: base, hills and noise beside it are not read.
            const json& img = (*hIt)["image"];
            if (!img.is_string()) { r.fail("heights/image", "expected a PNG path"); return nullptr; }
            // Helper messages go to a separate string, so that fail can put the mesh file and key
            // in front of them.
            std::string e;
            std::string full;
            if (!contentFilePath(contentDir, img.get<std::string>(), full, e)) { r.fail("heights/image", e); return nullptr; }
            if (!loadHeightImage(full, f, e)) { r.fail("heights/image", img.get<std::string>() + ": " + e); return nullptr; }
        } else {
            float base = 0;
            std::vector<HillDesc> hills;
            NoiseDesc noise;
            if (!r.num(*hIt, "base", base, "heights/")) return nullptr;
            if (auto it = hIt->find("hills"); it != hIt->end()) {
                if (!it->is_array()) { r.fail("heights/hills", "expected a list of {center, radius, height}"); return nullptr; }
                for (std::size_t i = 0; i < it->size(); ++i) {
                    const json& h = (*it)[i];
                    // The path prefix names the entry, so a bad radius in the third hill is
                    // reported at /heights/hills/2/radius.
                    std::string at = "heights/hills/" + std::to_string(i) + "/";
                    if (!h.is_object()) { r.fail(at, "expected {center, radius, height}"); return nullptr; }
                    HillDesc d;
                    if (!r.vec2(h, "center", d.center, at) || !r.num(h, "radius", d.radius, at) || !r.num(h, "height", d.height, at)) return nullptr;
                    hills.push_back(d);
                }
            }
            if (auto it = hIt->find("noise"); it != hIt->end()) {
                if (!it->is_object()) { r.fail("heights/noise", "expected {amplitude, scale, seed}"); return nullptr; }
                float seed = 1;
                if (!r.num(*it, "amplitude", noise.amplitude, "heights/noise/") || !r.num(*it, "scale", noise.scale, "heights/noise/") ||
                    !r.num(*it, "seed", seed, "heights/noise/"))
                    return nullptr;
                // The seed passed through a float, which holds whole numbers exactly up to
                // 16777216.
                noise.seed = static_cast<std::uint32_t>(seed);
            }
            fillHeights(f, base, hills, noise);
        }
        // Only the grid and its bounds are stored now; the vertices wait for ensureGeometry.
        makeTerrainOnDemand(*m, f, uv);
    } else {
        r.fail("shape", "unknown shape '" + shape + "' (expected box, wedge, cylinder, sphere, plane or terrain)");
        return nullptr;
    }
    return m;
}

}  // namespace rb
