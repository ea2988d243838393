#pragma once
// The forward renderer: cameras by depth, one shadowed sun plus up to 8 point and spot
// lights, gradient ambient, sky, fog, reflection probes, static batches, post effects
// and screenshots. Headless it keeps the books (probe captures, batches) and draws
// nothing.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/engine/render.h"
#include "runtime/core/engine.h"

namespace rb {

class MeshData;
class TextureImpl;
class Batch2D;

class RenderSystem : public EngineSystem {
public:
    explicit RenderSystem(bool headless);
    ~RenderSystem() override;
    static RenderSystem* instance();
    bool gpu() const { return !headless_; }

    void render() override;
    void endFrame() override;
    void sceneUnloading() override;
    void sceneLoaded() override;
    void shutdown() override;

    // Writes the drawn frame (before it is shown) to a PNG at the end of this frame.
    void requestScreenshot(std::string path);
    // The default framebuffer as RGBA rows from the top; false headless.
    bool readPixels(std::vector<std::uint8_t>& rgba, int& w, int& h);
    bool writeScreenshot(const std::string& path, std::string& error);

    int staticBatch(Node* root);
    int batchCount() const;
    void blit(RenderImage& src, RenderImage& dst, Material* material);

    struct Stats {
        double cpuMs = 0;       // last render() on the CPU, without waiting for the GPU
        int drawCalls = 0;
        int visible = 0;
        int culled = 0;
        // Counted only while countFragments(true), for the frame before: fragments of
        // the camera passes and of the shadow map that passed the depth test.
        long long fragments = -1;
        long long shadowFragments = -1;
        int shadowRedraws = 0;  // since start: frames whose shadow map was drawn again
        int skyFaces = 0;       // since start: faces of the sky cube drawn
        int litPrograms = 0;    // since start: lit shader variants linked
        int offscreenCameras = 0;  // last render(): cameras drawn through an off-screen image
        int lightReaches = 0;  // last render(): point or spot lights the lit draws loop over, summed
    };
    void countFragments(bool on) { countFragments_ = on; }
    // The share of the window's width and height the 3D view is drawn at (0.25..1) and
    // then stretched over it, for slow machines; the UI is always drawn at full size.
    void setRenderScale(float s) { renderScale_ = s >= 0.25f && s <= 1.0f ? s : (s < 0.25f ? 0.25f : 1.0f); }
    float renderScale() const { return renderScale_; }
    const Stats& stats() const { return stats_; }
    // The 2D batcher the UI and overlays draw with (null headless).
    Batch2D* batch2d() { return batch_.get(); }

private:
    struct Gpu;
    struct Batch;
    struct Pass;
    struct Draw;
    void init();
    void validateBatches();
    void collectLights(Vec3 eye);
    void frameEnvironment();
    void renderShadows(const Camera& cam);
    void renderCamera(Camera& cam);
    void renderProbe(ReflectionProbe& p);
    void drawSky(const float* invViewProj, Vec3 eye);
    void passUniforms(int variant, const Pass& pass);
    int litVariant(int variant, std::string& err);
    void refreshSky();
    void bakeSkyFace(int face);
    void drawScene(const Pass& pass, bool collected = false);
    void collect(const Pass& pass);
    void drawMesh(const Pass& pass, const Draw& d);
    void drawInstanced(const Draw& d);
    void fullscreen(std::uint32_t program);
    std::uint32_t effectProgram(Material& m);
    void bindMaterialUniforms(std::uint32_t program, const Material& m);

    bool headless_;
    bool initFailed_ = false;
    std::unique_ptr<Gpu> gpu_;
    std::unique_ptr<Batch2D> batch_;
    std::vector<std::unique_ptr<Batch>> batches_;
    std::vector<Camera*> sorted_;
    std::vector<Draw> draws_;
    std::vector<Light*> frameLights_;
    Light* sun_ = nullptr;
    std::string pendingShot_;
    Stats stats_;
    bool countFragments_ = false;
    float renderScale_ = 1;
    std::unique_ptr<Material> defaultMaterial_;
};

}  // namespace rb
