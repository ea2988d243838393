#pragma once
// Night vision on a camera: the rendered image goes through the night-vision shader
// (green phosphor, noise, flicker, vignette) in one full-screen pass. The material is
// made once and its four values set every frame, so a change shows on the next frame
// without a material being built per frame.
#include <memory>

#include "game/fx/PostEffectsBase.h"
#include "platform/engine/render.h"

class UBNightVisionsPE : public PostEffectsBase {
public:
    float Noise = 0.5f;         ///< grain strength, "_Noise"
    float Power = 0.5f;         ///< brightness gain, "_Power"
    float Flicker = 0.1f;       ///< brightness wobble, "_Flicker"
    float Vignette = 5.0f;      ///< edge darkening, "_Vignette"
    rb::Shader* Shader = nullptr;

    // Nothing is drawn without a shader: the camera's image passes on unchanged.
    bool onRenderImage(rb::RenderImage& src, rb::RenderImage& dst) override;
    bool drawsRenderImage() const override { return Shader != nullptr; }
    void onDestroy() override { _material.reset(); }
    rb::Material* material() const { return _material.get(); }
    static void describe(rb::TypeBuilder<UBNightVisionsPE>& t);

private:
    std::unique_ptr<rb::Material> _material;   // owned, never saved with the scene
};
