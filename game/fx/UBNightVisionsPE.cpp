/*
 * Draws the camera's image through the current shader: onRenderImage makes sure a material for
 * that shader exists, hands it the four tuning values and blits source to destination. It returns
 * true only when it has drawn.
 */
#include "game/fx/UBNightVisionsPE.h"

bool UBNightVisionsPE::onRenderImage(rb::RenderImage& src, rb::RenderImage& dst) {
    if (!Shader) {
        // The material goes with its shader, so one assigned later starts from a new material.
        _material.reset();
        return false;
    }
    // Rebuilt only when the shader itself changes.
    if (!_material || _material->shader() != Shader) _material = rb::Material::create(Shader);
    rb::Material& m = *_material;
    // A property the shader does not declare is skipped.
    if (m.hasProperty("_Noise")) m.setFloat("_Noise", Noise);
    if (m.hasProperty("_Power")) m.setFloat("_Power", Power);
    if (m.hasProperty("_Flicker")) m.setFloat("_Flicker", Flicker);
    if (m.hasProperty("_Vignette")) m.setFloat("_Vignette", Vignette);
    rb::blit(src, dst, &m);
    return true;
}

void UBNightVisionsPE::describe(rb::TypeBuilder<UBNightVisionsPE>& t) {
    t.field("Noise", &UBNightVisionsPE::Noise).range(0, 100);
    t.field("Power", &UBNightVisionsPE::Power).range(0, 100);
    t.field("Flicker", &UBNightVisionsPE::Flicker).range(0, 100);
    t.field("Vignette", &UBNightVisionsPE::Vignette).range(0, 1000);
    t.field("Shader", &UBNightVisionsPE::Shader);
}
