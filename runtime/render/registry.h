#pragma once
// Live render components, kept by their enable/disable hooks so a frame never has to
// search the tree (and never allocates to find them).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/engine/render.h"

namespace rb {

// Copies of one mesh in one material drawn by a single instanced call (scattered props);
// matrices hold 16 floats per copy, column-major. bmin/bmax bound every copy in world space.
struct InstancedMesh {
    Mesh* mesh = nullptr;
    Material* material = nullptr;
    std::vector<float> matrices;
    Vec3 bmin{}, bmax{};
    bool castShadows = false;
    // GPU side, made by the renderer on first draw, released with releaseInstanced().
    std::uint32_t vao = 0, vbo = 0;
    std::size_t uploadedCount = 0;
};
void releaseInstanced(InstancedMesh& m);

struct RenderRegistry {
    std::vector<InstancedMesh*> instanced;
    // The worn track along a level's route, over the terrain: the red channel is 1 on the
    // track; rect is the world x, z of its corner and 1 / its size along x and z.
    Texture* trackMask = nullptr;
    float trackRect[4] = {0, 0, 0, 0};
    std::vector<Camera*> cameras;
    std::vector<MeshRenderer*> renderers;
    std::vector<Light*> lights;
    std::vector<ReflectionProbe*> probes;
    // Renderer slots are indexed so removal is O(1); a system may attach its own
    // per-renderer data through this callback.
    void addRenderer(MeshRenderer* r);
    void removeRenderer(MeshRenderer* r);
};
RenderRegistry& renderRegistry();

// Screen size as the window (or the headless default) reports it.
void setScreenSize(int width, int height);

// Registers the render component types and asset loaders; safe to call repeatedly.
void registerRenderTypes();

}  // namespace rb
