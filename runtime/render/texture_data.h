#pragma once
// Textures: pixels on the CPU (headless, they stay), uploaded to the GPU on first use,
// which then frees the CPU copy.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/render.h"

namespace rb {

class TextureImpl : public Texture {
public:
    int w = 0, h = 0;
    std::vector<std::uint8_t> rgba;   // rows from the top, as PNG stores them; empty once uploaded
    bool isMissing = false;
    bool renderTarget = false;
    bool repeat = true;
    bool smooth = true;

    int width() const override { return w; }
    int height() const override { return h; }
    bool missing() const override { return isMissing; }
    bool isRenderTarget() const override { return renderTarget; }

    // GPU side, owned by the device.
    std::uint32_t glTexture = 0;
    std::uint32_t fbo = 0, depthRb = 0;   // render targets
    bool uploaded = false;
};

// The 8x8 magenta/black checker drawn in place of a texture that failed to load.
void makePlaceholder(TextureImpl& t);
// PNG (or any format stb_image reads) into t; false with a reason.
bool loadImageFile(const std::string& fullPath, TextureImpl& t, std::string& error);
// Grey levels of an image as heights 0..1 (resamples to the field's resolution).
bool loadHeightImage(const std::string& fullPath, struct Heightfield& f, std::string& error);
// Asset loader: never fails on a missing image (placeholder + error line); fails on a
// malformed render-target description.
std::unique_ptr<Asset> loadTextureAsset(const std::string& fullPath, const std::string& relPath, std::string& error);

}  // namespace rb
