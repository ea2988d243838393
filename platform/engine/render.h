#pragma once
// Rendering as the game sees it: cameras, meshes, lights, materials and the scene's
// environment (gradient ambient light, sky, fog). Headless, every type loads and keeps
// its data; only the drawing is skipped.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/math.h"
#include "platform/engine/scene.h"

namespace rb {

// An image: a PNG from content/, or a render target described by a small JSON file
// ({"width": 256, "height": 256}) that a camera draws into and a UI image shows.
class Texture : public Asset {
public:
    static constexpr const char* kAssetType = "Texture";
    virtual int width() const = 0;
    virtual int height() const = 0;
    // The file was absent or unreadable: the texture draws as a magenta placeholder.
    virtual bool missing() const { return false; }
    virtual bool isRenderTarget() const { return false; }
};

// A shader program with the float properties it declares. Lit surfaces use the
// built-in "standard" shader; full-screen effects load content/shaders/*.json.
class Shader : public Asset {
public:
    static constexpr const char* kAssetType = "Shader";
    virtual bool hasProperty(std::string_view name) const = 0;
    virtual float defaultValue(std::string_view name) const = 0;
    virtual const std::string& shaderName() const = 0;
};

// Surface parameters shared by reference: every renderer that uses a material sees a
// change to it at once. Loaded from content/materials/*.json.
class Material : public Asset {
public:
    static constexpr const char* kAssetType = "Material";
    Material();
    explicit Material(Shader* shader);
    // A material made by code (an effect's own material); the caller owns it.
    static std::unique_ptr<Material> create(Shader* shader) { return std::make_unique<Material>(shader); }

    Color color = Color::white();       // main colour, multiplies the texture
    Texture* mainTexture = nullptr;
    Vec2 tiling{1, 1};
    Vec2 offset{0, 0};

    Shader* shader() const { return shader_; }
    // Float properties by name ("_Exposure", "_Reflectivity", "_Noise"...): those the
    // shader declares, with its defaults, plus any set on this material.
    bool hasFloat(std::string_view name) const;
    bool hasProperty(std::string_view name) const { return hasFloat(name); }
    float getFloat(std::string_view name) const;  // 0 when absent
    void setFloat(std::string_view name, float v);
    bool hasColor(std::string_view name) const;
    Color getColor(std::string_view name) const;  // white when absent
    void setColor(std::string_view name, Color c);

    struct FloatProp {
        std::string name;
        float value = 0;
        mutable int location = -1;        // uniform location cached by the renderer
        mutable std::uint32_t program = 0;
    };
    struct ColorProp {
        std::string name;
        Color value;
        mutable int location = -1;
        mutable std::uint32_t program = 0;
    };
    const std::vector<FloatProp>& floats() const { return floats_; }
    const std::vector<ColorProp>& colors() const { return colors_; }
    // Where this material came from, for error messages ("materials/ground.json").
    const std::string& describe() const { return path().empty() ? kCodeMade : path(); }

private:
    static const std::string kCodeMade;
    Shader* shader_ = nullptr;
    std::vector<FloatProp> floats_;
    std::vector<ColorProp> colors_;
};

// A regular grid of heights, kept for terrain meshes (physics builds its heightfield
// collider from the same numbers).
struct Heightfield {
    int columns = 0, rows = 0;        // samples along x and z
    Vec3 size{1, 1, 1};               // world extent; heights are 0..size.y
    std::vector<float> heights;       // rows * columns, row-major from -z to +z, in 0..1
    float heightAt(float x, float z) const;  // local coordinates centred on the origin
};

// Geometry made in code from a small description in content/meshes/*.json:
// {"shape": "box" | "wedge" | "cylinder" | "sphere" | "plane" | "terrain", ...}.
class Mesh : public Asset {
public:
    static constexpr const char* kAssetType = "Mesh";
    virtual Vec3 boundsMin() const = 0;
    virtual Vec3 boundsMax() const = 0;
    virtual std::size_t vertexCount() const = 0;
    virtual std::size_t triangleCount() const = 0;
    virtual const Heightfield* heightfield() const { return nullptr; }
};

enum class CameraClear : std::uint8_t { Sky, Color, Depth, Nothing };
enum class LightType : std::uint8_t { Directional, Point, Spot };

class Camera : public Component {
public:
    float fieldOfView = 60;                 ///< vertical, degrees
    float nearClip = 0.3f;
    float farClip = 1000;
    bool orthographic = false;
    float orthographicSize = 5;             ///< half the view height in world units
    std::string clearFlags = "sky";         ///< "sky", "color", "depth" or "nothing"
    Color backgroundColor{0.19f, 0.30f, 0.47f, 1};
    float depth = 0;                        ///< cameras draw from low to high depth
    Vec2 viewportPosition{0, 0};            ///< normalized, from the bottom-left
    Vec2 viewportSize{1, 1};
    Texture* targetTexture = nullptr;       ///< a render target; null draws to the screen

    CameraClear clear() const;
    // The active screen camera with the lowest depth (the player's view), or null.
    static Camera* main();
    // Pixel size of what this camera draws into.
    Vec2 pixelSize() const;
    // Screen pixel (bottom-left origin) to a world ray.
    void screenPointToRay(Vec2 pixel, Vec3& origin, Vec3& direction) const;
    // World point to screen pixel; z is the distance in front of the camera.
    Vec3 worldToScreenPoint(Vec3 world) const;

    void onEnable() override;
    void onDisable() override;
    static void describe(TypeBuilder<Camera>& t);
};

class MeshRenderer : public Component {
public:
    Mesh* mesh = nullptr;
    Material* material = nullptr;           ///< shared; see Material
    bool castShadows = true;
    bool receiveShadows = true;

    Material* sharedMaterial() const { return material; }
    bool isBatched() const { return batched_; }

    void onEnable() override;
    void onDisable() override;
    static void describe(TypeBuilder<MeshRenderer>& t);

    // Renderer bookkeeping.
    int registryIndex_ = -1;
    bool batched_ = false;
};

class Light : public Component {
public:
    std::string kind = "directional";       ///< "directional", "point" or "spot"
    Color color = Color::white();
    float intensity = 1;
    float range = 10;                       ///< point and spot reach, world units
    float spotAngle = 30;                   ///< full cone angle, degrees
    bool shadows = true;                    ///< directional only

    LightType type() const;
    void setType(LightType k);

    void onEnable() override;
    void onDisable() override;
    static void describe(TypeBuilder<Light>& t);
};

// A low-resolution cube capture of the scene around the node, sampled by shiny
// materials (float "_Reflectivity" above 0).
class ReflectionProbe : public Component {
public:
    int resolution = 64;
    float farClip = 200;
    float intensity = 1;

    // Captures at the next render (each call asks again; one capture per frame).
    void renderNow();
    std::uint64_t renderCount() const { return renders_; }
    bool renderPending() const { return pending_; }

    void onEnable() override;
    void onDisable() override;
    static void describe(TypeBuilder<ReflectionProbe>& t);

    // Renderer bookkeeping.
    bool pending_ = false;
    std::uint64_t renders_ = 0;
};

// The scene's environment, copied into renderSettings() when the component is enabled.
class Environment : public Component {
public:
    Color ambientSky{0.55f, 0.65f, 0.80f, 1};
    Color ambientEquator{0.40f, 0.40f, 0.40f, 1};
    Color ambientGround{0.20f, 0.18f, 0.15f, 1};
    Material* skybox = nullptr;
    bool fog = false;
    Color fogColor{0.7f, 0.75f, 0.8f, 1};
    float fogStart = 50;
    float fogEnd = 300;

    void onEnable() override;
    static void describe(TypeBuilder<Environment>& t);
};

// Global lighting of the live scene; reset to defaults when a scene unloads.
struct RenderSettings {
    Color ambientSkyColor{0.55f, 0.65f, 0.80f, 1};
    Color ambientEquatorColor{0.40f, 0.40f, 0.40f, 1};
    Color ambientGroundColor{0.20f, 0.18f, 0.15f, 1};
    Material* skybox = nullptr;             ///< shader "sky": "_Exposure", main colour = zenith
    bool fog = false;
    Color fogColor{0.7f, 0.75f, 0.8f, 1};
    float fogStart = 50;
    float fogEnd = 300;
};
RenderSettings& renderSettings();

// What a camera drew, handed to post effects (Component::onRenderImage).
class RenderImage {
public:
    virtual ~RenderImage() = default;
    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual Texture& texture() = 0;
};
// One full-screen pass from src into dst through the material (its shader reads src as
// "_MainTex"); a null material copies.
void blit(RenderImage& src, RenderImage& dst, Material* material = nullptr);

// Combines the static meshes below root (nodes marked static, active renderers) into
// one batch per material. Returns how many renderers were combined.
int staticBatch(Node* root);

// Size of the window's drawable area in pixels (1920x1080 headless unless set).
Vec2 screenSize();

}  // namespace rb
