#pragma once
// Procedural meshes: CPU geometry always (headless too), GPU buffers made on first draw.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/render.h"

namespace rb {

struct Vertex {
    float px, py, pz;
    float nx, ny, nz;
    float u, v;
};

class MeshData : public Mesh {
public:
    std::vector<Vertex> vertices;
    std::vector<std::uint32_t> indices;
    Vec3 bmin{}, bmax{};
    Heightfield field;            // terrain only
    bool isTerrain = false;
    // Terrain only: the index buffer grouped into square patches, each drawn and culled
    // on its own (filled by the renderer before the first upload).
    struct Patch {
        std::uint32_t first = 0, count = 0;
        Vec3 bmin{}, bmax{};
    };
    std::vector<Patch> patches;

    Vec3 boundsMin() const override { return bmin; }
    Vec3 boundsMax() const override { return bmax; }
    std::size_t vertexCount() const override;
    std::size_t triangleCount() const override;
    const Heightfield* heightfield() const override { return isTerrain ? &field : nullptr; }

    void computeBounds();
    // A terrain read from a file makes its grid of vertices on first need: the level list
    // loads every level's ground, and only the one played is drawn. Whatever reads
    // vertices or indices calls this first.
    void ensureGeometry();
    bool geometryPending() const { return pendingTerrain_; }
    // GPU side, owned by the render device.
    std::uint32_t vao = 0, vbo = 0, ibo = 0;
    bool uploaded = false;
    ~MeshData() override;

private:
    friend void makeTerrainOnDemand(MeshData& m, const Heightfield& field, Vec2 uvScale);
    bool pendingTerrain_ = false;
    Vec2 pendingUv_{};
};

// Shapes are centred on the origin; size is the full extent.
void makeBox(MeshData& m, Vec3 size);
// A ramp: full height at -z, zero at +z, flat bottom.
void makeWedge(MeshData& m, Vec3 size);
void makeCylinder(MeshData& m, float radius, float height, int segments);
void makeSphere(MeshData& m, float radius, int segments);
void makePlane(MeshData& m, Vec2 size, Vec2 uvScale);
// Heights in field must be filled; builds a grid mesh with smooth normals.
void makeTerrain(MeshData& m, const Heightfield& field, Vec2 uvScale);
// The same terrain with its bounds set now and its grid made by ensureGeometry().
void makeTerrainOnDemand(MeshData& m, const Heightfield& field, Vec2 uvScale);

// Hills and value noise into a heightfield of the given resolution.
struct HillDesc {
    Vec2 center;     // local x, z
    float radius = 10;
    float height = 1;  // fraction of size.y, may be negative (a dip)
};
struct NoiseDesc {
    float amplitude = 0;  // fraction of size.y
    float scale = 20;     // world units per noise cell
    std::uint32_t seed = 1;
};
void fillHeights(Heightfield& f, float base, const std::vector<HillDesc>& hills, const NoiseDesc& noise);

// Mesh JSON loader for the asset table; error names the file and the key.
std::unique_ptr<Asset> loadMeshFile(const std::string& fullPath, const std::string& relPath,
                                    const std::string& contentDir, std::string& error);

}  // namespace rb
