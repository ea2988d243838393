#pragma once
// Live render components, kept by their enable/disable hooks so a frame never has to
// search the tree (and never allocates to find them).
#include <vector>

#include "platform/engine/render.h"

namespace rb {

struct RenderRegistry {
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
