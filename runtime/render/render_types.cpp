// Render component types, materials and the environment: data that works headless.
#include <algorithm>

#include "runtime/core/engine.h"
#include "runtime/render/gl_math.h"
#include "runtime/render/mesh_data.h"
#include "runtime/render/prop_scatter.h"
#include "runtime/render/registry.h"
#include "runtime/render/shader_data.h"
#include "runtime/render/texture_data.h"

namespace rb {

namespace {
// Process-wide state shared by all cameras and environments. The screen starts at 1920 by 1080, so
// cameras without a target image have a usable size before setScreenSize is called.
RenderSettings g_settings;
Vec2 g_screen{1920, 1080};

// The linear search keeps a pointer from being listed twice when it is enabled again. New entries
// go at the end, so the list stays in order of enabling, which settles ties in Camera::main.
template <class T> void addUnique(std::vector<T*>& v, T* p) {
    if (std::find(v.begin(), v.end(), p) == v.end()) v.push_back(p);
}
// Erasing shifts the later entries down and so keeps their order; a pointer that is not listed is
// ignored.
template <class T> void removeOne(std::vector<T*>& v, T* p) {
    auto it = std::find(v.begin(), v.end(), p);
    if (it != v.end()) v.erase(it);
}
}  // namespace

RenderSettings& renderSettings() { return g_settings; }
Vec2 screenSize() { return g_screen; }
// A window reported as 0 by 0 is stored as 1 by 1, which keeps sizes and aspect ratios derived
// from it free of division by zero.
void setScreenSize(int w, int h) { g_screen = {float(std::max(w, 1)), float(std::max(h, 1))}; }

RenderRegistry& renderRegistry() {
    static RenderRegistry r;
    return r;
}

// registryIndex_ is both the renderer's slot in the list and its membership flag: negative means
// not listed. For every listed renderer, renderers[registryIndex_] must be that renderer.
void RenderRegistry::addRenderer(MeshRenderer* r) {
    if (r->registryIndex_ >= 0) return;
    r->registryIndex_ = static_cast<int>(renderers.size());
    renderers.push_back(r);
}

// Removes in constant time by moving the last renderer into the freed slot: taking A out of [A, B,
// C] leaves [C, B] with C's index now 0. Order is not kept, so a slot number held elsewhere may be
// stale after a removal.
void RenderRegistry::removeRenderer(MeshRenderer* r) {
    int i = r->registryIndex_;
    if (i < 0) return;
    MeshRenderer* last = renderers.back();
    renderers[static_cast<std::size_t>(i)] = last;
    last->registryIndex_ = i;
    renderers.pop_back();
    // This has to come last: when r is itself the last entry, the line that updates last's index
    // has just written i back into r.
    r->registryIndex_ = -1;
}

// ---- Material ----

const std::string Material::kCodeMade = "(material made by code)";

Material::Material() : Material(builtinShader("standard")) {}

// A null shader falls back to the built-in standard one. The material takes its own copy of the
// declared floats with their defaults, while declared colors carry only a name and start white. A
// shader that is not a ShaderImpl leaves both lists empty.
Material::Material(Shader* shader) : shader_(shader ? shader : builtinShader("standard")) {
    if (auto* s = dynamic_cast<ShaderImpl*>(shader_)) {
        for (auto& p : s->props) floats_.push_back({p.first, p.second});
        for (auto& c : s->colorProps) colors_.push_back({c, Color::white()});
    }
}

bool Material::hasFloat(std::string_view name) const {
    for (auto& f : floats_)
        if (f.name == name) return true;
    return false;
}

// A missing name reads as 0, just like a stored 0; hasFloat tells the two apart.
float Material::getFloat(std::string_view name) const {
    for (auto& f : floats_)
        if (f.name == name) return f.value;
    return 0;
}

void Material::setFloat(std::string_view name, float v) {
    for (auto& f : floats_)
        if (f.name == name) { f.value = v; return; }
    // A name the shader did not declare is added rather than refused, and from then on hasFloat
    // reports it.
    floats_.push_back({std::string(name), v});
}

bool Material::hasColor(std::string_view name) const {
    for (auto& c : colors_)
        if (c.name == name) return true;
    return false;
}

Color Material::getColor(std::string_view name) const {
    for (auto& c : colors_)
        if (c.name == name) return c.value;
    return Color::white();
}

void Material::setColor(std::string_view name, Color v) {
    for (auto& c : colors_)
        if (c.name == name) { c.value = v; return; }
    colors_.push_back({std::string(name), v});
}

// ---- Camera ----

CameraClear Camera::clear() const {
    // The text is compared exactly, including case; anything unrecognised, an empty string
    // included, ends up as Sky.
    if (clearFlags == "color") return CameraClear::Color;
    if (clearFlags == "depth") return CameraClear::Depth;
    if (clearFlags == "nothing") return CameraClear::Nothing;
    return CameraClear::Sky;
}

Camera* Camera::main() {
    Camera* best = nullptr;
    // Picks the lowest depth among enabled cameras that draw to the screen. The strict comparison
    // lets the first enabled win a tie: depths 1, 0, 0 give the second camera. The result is null
    // when no camera qualifies.
    for (Camera* c : renderRegistry().cameras)
        if (!c->targetTexture && (!best || c->depth < best->depth)) best = c;
    return best;
}

Vec2 Camera::pixelSize() const {
    Vec2 full = targetTexture ? Vec2{float(targetTexture->width()), float(targetTexture->height())} : screenSize();
    // The viewport is a fraction of the target: half the width of a 1920 by 1080 screen gives 960
    // by 1080. The floor of 1 keeps the divisions by this size valid.
    return {std::max(1.0f, full.x * viewportSize.x), std::max(1.0f, full.y * viewportSize.y)};
}

namespace {
// The aspect ratio comes from the camera's viewport, not from the whole target, so a split view is
// not stretched.
glm::mat4 viewProj(const Camera& c) {
    Vec2 px = c.pixelSize();
    return projection(c, px.x / px.y) * viewFrom(c.node().position(), c.node().rotation());
}
}  // namespace

void Camera::screenPointToRay(Vec2 pixel, Vec3& origin, Vec3& direction) const {
    Vec2 full = targetTexture ? Vec2{float(targetTexture->width()), float(targetTexture->height())} : screenSize();
    Vec2 px = pixelSize();
    // Pixels count from the corner of the whole target, so the viewport's offset is taken off
    // before scaling to -1..1. With a full 1920-wide viewport, x = 1440 gives 0.5.
    float nx = (pixel.x - viewportPosition.x * full.x) / px.x * 2 - 1;
    float ny = (pixel.y - viewportPosition.y * full.y) / px.y * 2 - 1;
    glm::mat4 inv = glm::inverse(viewProj(*this));
    // Unprojects the pixel on the near and far planes; dividing by w undoes the perspective.
    // Because the ray starts on the near plane rather than at the node, the same code serves
    // orthographic cameras.
    glm::vec4 a = inv * glm::vec4(nx, ny, -1, 1), b = inv * glm::vec4(nx, ny, 1, 1);
    glm::vec3 pa = glm::vec3(a) / a.w, pb = glm::vec3(b) / b.w;
    origin = fromGlm(pa);
    direction = fromGlm(glm::normalize(pb - pa));
}

Vec3 Camera::worldToScreenPoint(Vec3 world) const {
    Vec2 full = targetTexture ? Vec2{float(targetTexture->width()), float(targetTexture->height())} : screenSize();
    Vec2 px = pixelSize();
    glm::vec4 clip = viewProj(*this) * glm::vec4(toGlm(world), 1);
    float w = clip.w == 0 ? 1e-6f : clip.w;
    // The third component is the distance along the camera's forward axis, not a depth buffer
    // value. It is negative behind the camera, where a perspective x and y come out mirrored, so
    // callers should check it first.
    float dist = dot(world - node().position(), node().forward());
    return {(clip.x / w * 0.5f + 0.5f) * px.x + viewportPosition.x * full.x,
            (clip.y / w * 0.5f + 0.5f) * px.y + viewportPosition.y * full.y, dist};
}

void Camera::onEnable() { addUnique(renderRegistry().cameras, this); }
void Camera::onDisable() { removeOne(renderRegistry().cameras, this); }

void Camera::describe(TypeBuilder<Camera>& t) {
    t.field("fieldOfView", &Camera::fieldOfView).range(1, 179);
    t.field("nearClip", &Camera::nearClip).range(0.001, 1e6);
    t.field("farClip", &Camera::farClip).range(0.01, 1e7);
    t.field("orthographic", &Camera::orthographic);
    t.field("orthographicSize", &Camera::orthographicSize).range(0.001, 1e6);
    t.field("clearFlags", &Camera::clearFlags);
    t.field("backgroundColor", &Camera::backgroundColor);
    t.field("depth", &Camera::depth);
    t.field("viewportPosition", &Camera::viewportPosition);
    t.field("viewportSize", &Camera::viewportSize);
    t.field("targetTexture", &Camera::targetTexture);
}

// ---- MeshRenderer ----

void MeshRenderer::onEnable() { renderRegistry().addRenderer(this); }
void MeshRenderer::onDisable() { renderRegistry().removeRenderer(this); }

void MeshRenderer::describe(TypeBuilder<MeshRenderer>& t) {
    t.field("mesh", &MeshRenderer::mesh);
    t.field("material", &MeshRenderer::material);
    t.field("castShadows", &MeshRenderer::castShadows);
    t.field("receiveShadows", &MeshRenderer::receiveShadows);
}

// ---- Light ----

LightType Light::type() const {
    // Any text other than these two means directional; setType writes strings that read back as
    // the same type.
    if (kind == "point") return LightType::Point;
    if (kind == "spot") return LightType::Spot;
    return LightType::Directional;
}

void Light::setType(LightType k) {
    kind = k == LightType::Point ? "point" : k == LightType::Spot ? "spot" : "directional";
}

void Light::onEnable() { addUnique(renderRegistry().lights, this); }
void Light::onDisable() { removeOne(renderRegistry().lights, this); }

void Light::describe(TypeBuilder<Light>& t) {
    t.field("kind", &Light::kind);
    t.field("color", &Light::color);
    t.field("intensity", &Light::intensity).range(0, 1000);
    t.field("range", &Light::range).range(0, 1e6);
    t.field("spotAngle", &Light::spotAngle).range(1, 179);
    t.field("shadows", &Light::shadows);
}

// ---- ReflectionProbe ----

void ReflectionProbe::renderNow() { pending_ = true; }
void ReflectionProbe::onEnable() {
    addUnique(renderRegistry().probes, this);
    pending_ = true;  // a probe starts with one capture
}
void ReflectionProbe::onDisable() { removeOne(renderRegistry().probes, this); }

void ReflectionProbe::describe(TypeBuilder<ReflectionProbe>& t) {
    t.field("resolution", &ReflectionProbe::resolution).range(4, 1024);
    t.field("farClip", &ReflectionProbe::farClip).range(0.1, 1e6);
    t.field("intensity", &ReflectionProbe::intensity).range(0, 10);
}

// ---- Environment ----

void Environment::onEnable() {
    // Copies the values once, on enabling, so a later change to these fields does not reach the
    // settings through here. With several environments, the last one enabled wins.
    RenderSettings& s = renderSettings();
    s.ambientSkyColor = ambientSky;
    s.ambientEquatorColor = ambientEquator;
    s.ambientGroundColor = ambientGround;
    s.skybox = skybox;
    s.fog = fog;
    s.fogColor = fogColor;
    s.fogStart = fogStart;
    s.fogEnd = fogEnd;
}

void Environment::describe(TypeBuilder<Environment>& t) {
    t.field("ambientSky", &Environment::ambientSky);
    t.field("ambientEquator", &Environment::ambientEquator);
    t.field("ambientGround", &Environment::ambientGround);
    t.field("skybox", &Environment::skybox);
    t.field("fog", &Environment::fog);
    t.field("fogColor", &Environment::fogColor);
    t.field("fogStart", &Environment::fogStart);
    t.field("fogEnd", &Environment::fogEnd);
}

void registerRenderTypes() {
    static bool done = false;
    if (done) return;
    // Set before the work starts, so a repeated or nested call registers nothing twice.
    done = true;
    registerComponent<Camera>("Camera");
    registerComponent<MeshRenderer>("MeshRenderer");
    registerComponent<Light>("Light");
    registerComponent<ReflectionProbe>("ReflectionProbe");
    registerComponent<Environment>("Environment");
    registerPropScatter();
    registry().addAssetType(typeid(Texture), Texture::kAssetType);
    registry().addAssetType(typeid(Material), Material::kAssetType);
    registry().addAssetType(typeid(Mesh), Mesh::kAssetType);
    registry().addAssetType(typeid(Shader), Shader::kAssetType);
    assetLoaders().add("Texture", [](const std::string& full, const std::string& rel, std::string& err) {
        return loadTextureAsset(full, rel, err);
    });
    assetLoaders().add("Material", [](const std::string& full, const std::string& rel, std::string& err) {
        return loadMaterialFile(full, rel, err);
    });
    assetLoaders().add("Shader", [](const std::string& full, const std::string& rel, std::string& err) {
        return loadShaderFile(full, rel, err);
    });
    assetLoaders().add("Mesh", [](const std::string& full, const std::string& rel, std::string& err) {
        // Recovers the root folder by cutting rel off the end of full, which must end with it:
        // "/game/assets/models/a.mesh" less "models/a.mesh" leaves "/game/assets/", and the next
        // line drops the slash. When both paths are equal the folder is empty, hence the check
        // before back().
        std::string dir = full.substr(0, full.size() - rel.size());
        if (!dir.empty() && dir.back() == '/') dir.pop_back();
        return loadMeshFile(full, rel, dir, err);
    });
}

}  // namespace rb
