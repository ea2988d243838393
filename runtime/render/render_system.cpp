#include "runtime/render/render_system.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <cstdlib>

#include <glm/gtc/matrix_access.hpp>
#include <glm/gtc/type_ptr.hpp>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include "runtime/render/batch2d.h"
#include "runtime/render/gl_device.h"
#include "runtime/render/gl_math.h"
#include "runtime/render/mesh_data.h"
#include "runtime/render/registry.h"
#include "runtime/render/shader_data.h"
#include "runtime/render/shaders.h"
#include "runtime/render/texture_data.h"

namespace rb {

namespace {
RenderSystem* g_render = nullptr;
constexpr int kShadowSize = 1024;
// Shadows reach this far ahead of the camera: with 1024 texels that keeps a texel under
// 5 cm near the car; past it they are a few pixels wide and fading into the fog.
constexpr float kShadowDistance = 40;
// The sky cube: 0.35 degrees a texel, and the five faces with sky in them drawn again once
// a second (one face at a time) for the clouds' drift, about a third of a texel in that time.
constexpr int kSkyCubeSize = 256;
constexpr double kSkyRefresh = 1.0;

struct LitLocs {
    GLint model, viewProj, normalMat, lightViewProj, color, tex, tilingOffset, ambSky, ambEq, ambGround,
        sunDir, sunColor, shadowMap, lightCount, pointCount, lightPos, lightColor, lightDir,
        camPos, fogOn, fogColor, fogRange, probe, reflectivity, gloss, unlit, exposure, detail, track, trackRect;
    void load(GLuint p) {
        auto L = [p](const char* n) { return glGetUniformLocation(p, n); };
        model = L("uModel"); viewProj = L("uViewProj"); normalMat = L("uNormalMat");
        lightViewProj = L("uLightViewProj"); color = L("uColor"); tex = L("uTex");
        tilingOffset = L("uTilingOffset"); ambSky = L("uAmbSky"); ambEq = L("uAmbEquator");
        ambGround = L("uAmbGround"); sunDir = L("uSunDir"); sunColor = L("uSunColor");
        shadowMap = L("uShadowMap");
        lightCount = L("uLightCount"); pointCount = L("uPointCount"); lightPos = L("uLightPos"); lightColor = L("uLightColor");
        lightDir = L("uLightDir"); camPos = L("uCamPos"); fogOn = L("uFogOn"); fogColor = L("uFogColor");
        fogRange = L("uFogRange"); probe = L("uProbe"); reflectivity = L("uReflectivity");
        gloss = L("uGloss"); unlit = L("uUnlit"); exposure = L("uExposure"); detail = L("uDetail");
        track = L("uTrack"); trackRect = L("uTrackRect");
    }
};

// The shaders' tone curve on the CPU, for the fog colour both the sky and the surfaces
// end on.
glm::vec3 toneMap(glm::vec3 c, float exposure) {
    c *= exposure;
    float m = std::max({c.r, c.g, c.b});
    const float knee = 0.7f;
    if (m <= knee) return c;
    float t = (m - knee) / (1 - knee);
    return c * ((knee + (1 - knee) * t / (1 + t)) / m);
}

float luminance(glm::vec3 c) { return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b; }

// Terrain patches: about this many cells a side, so far patches drop the light loop and
// the shadow taps and those behind the camera are culled.
constexpr int kPatchCells = 16;

void makePatches(MeshData& m) {
    if (!m.patches.empty() || m.indices.size() < 3 || m.uploaded) return;
    Vec3 lo = m.bmin, hi = m.bmax;
    int nx = std::max(1, int(m.field.columns > 1 ? (m.field.columns - 1 + kPatchCells - 1) / kPatchCells : 4));
    int nz = std::max(1, int(m.field.rows > 1 ? (m.field.rows - 1 + kPatchCells - 1) / kPatchCells : 4));
    float sx = std::max(hi.x - lo.x, 1e-3f), sz = std::max(hi.z - lo.z, 1e-3f);
    std::size_t tris = m.indices.size() / 3;
    std::vector<int> cell(tris);
    std::vector<std::uint32_t> counts(static_cast<std::size_t>(nx * nz), 0);
    for (std::size_t t = 0; t < tris; ++t) {
        float cx = 0, cz = 0;
        for (int k = 0; k < 3; ++k) {
            const Vertex& v = m.vertices[m.indices[t * 3 + static_cast<std::size_t>(k)]];
            cx += v.px;
            cz += v.pz;
        }
        int ix = std::clamp(int((cx / 3 - lo.x) / sx * float(nx)), 0, nx - 1);
        int iz = std::clamp(int((cz / 3 - lo.z) / sz * float(nz)), 0, nz - 1);
        cell[t] = iz * nx + ix;
        ++counts[static_cast<std::size_t>(cell[t])];
    }
    m.patches.resize(counts.size());
    std::uint32_t at = 0;
    for (std::size_t c = 0; c < counts.size(); ++c) {
        m.patches[c].first = at;
        at += counts[c] * 3;
        m.patches[c].bmin = {1e30f, 1e30f, 1e30f};
        m.patches[c].bmax = {-1e30f, -1e30f, -1e30f};
    }
    std::vector<std::uint32_t> sorted(m.indices.size());
    for (std::size_t t = 0; t < tris; ++t) {
        MeshData::Patch& p = m.patches[static_cast<std::size_t>(cell[t])];
        for (int k = 0; k < 3; ++k) {
            std::uint32_t i = m.indices[t * 3 + static_cast<std::size_t>(k)];
            sorted[p.first + p.count++] = i;
            const Vertex& v = m.vertices[i];
            p.bmin = {std::min(p.bmin.x, v.px), std::min(p.bmin.y, v.py), std::min(p.bmin.z, v.pz)};
            p.bmax = {std::max(p.bmax.x, v.px), std::max(p.bmax.y, v.py), std::max(p.bmax.z, v.pz)};
        }
    }
    m.indices.swap(sorted);
    m.patches.erase(std::remove_if(m.patches.begin(), m.patches.end(), [](const MeshData::Patch& p) { return p.count == 0; }),
                    m.patches.end());
}

glm::vec3 rgb(Color c) { return {c.r, c.g, c.b}; }

// An RGBA cube of size x size faces, linearly filtered and clamped at its edges, for a
// camera to draw into (the probes, the sky).
GLuint colorCube(int size) {
    GLuint cube = 0;
    glGenTextures(1, &cube);
    glBindTexture(GL_TEXTURE_CUBE_MAP, cube);
    for (int f = 0; f < 6; ++f)
        glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f, 0, GL_RGBA8, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
    return cube;
}

// FNV-1a over the bits of what a kept image (the shadow map, the sky cube) was drawn from.
struct KeyHash {
    std::uint64_t value = 1469598103934665603ull;
    void add(std::uint64_t u) { value = (value ^ u) * 1099511628211ull; }
    void floats(const float* f, int n) {
        for (int i = 0; i < n; ++i) {
            std::uint32_t u;
            std::memcpy(&u, &f[i], 4);
            add(u);
        }
    }
};
}  // namespace

struct RenderSystem::Gpu {
    GLuint lit = 0, depth = 0, depthInst = 0, sky = 0, copy = 0;
    GLuint litV[shaders::kLitVariants] = {};  // linked on first need (litVariant)
    std::string litSrc[shaders::kLitVariants][2];  // vertex and fragment sources
    bool litFailed[shaders::kLitVariants] = {};
    LitLocs locsV[shaders::kLitVariants]{};
    std::uint32_t lightsSent[shaders::kLitVariants] = {};  // the light mask each variant holds
    std::uint32_t passSerial = 0;                          // counts lit passes
    std::uint32_t variantPass[shaders::kLitVariants] = {};  // the pass each variant's uniforms are for
    Vec3 passSunDir{0, -1, 0};
    glm::vec3 passSunColor{0};
    GLint depthModel = -1, depthLvp = -1, depthInstLvp = -1;
    GLint skyInv = -1, skyCam = -1, skyColor = -1, skySun = -1, skySunColor = -1, skyExposure = -1, skyFogOn = -1,
          skyFogColor = -1, skyHorizon = -1, skyTime = -1;
    // The sky, worked out per direction into a cube whose faces are redrawn in turn, and
    // the pass that draws it behind the scene from the cube.
    GLuint skyView = 0, skyCube = 0, skyFbo = 0;
    GLint skyViewInv = -1, skyViewCam = -1, skyViewCube = -1;
    std::uint64_t skyKey = 0;  // every input of the sky but the clock, as last baked
    bool skyBaked = false;
    int skyFace = 0;           // the face due next
    double skyFaceTime = 0;
    glm::vec3 shadowScale{0};  // light-space NDC units per world unit, x, y, z
    GLuint program = 0;        // the lit variant in use during a pass
    std::string linkError;     // a variant's link error, kept for the log
    GLint copyTex = -1;
    GLuint emptyVao = 0;
    GLuint shadowTex = 0, shadowFbo = 0;
    glm::mat4 lightViewProj{1};
    bool shadowReady = false;
    bool shadowValid = false;  // the map holds the casters of shadowKey
    std::uint64_t shadowKey = 0;
    GLuint probeFbo = 0, probeDepth = 0;
    int probeDepthSize = 0;
    std::unordered_map<const ReflectionProbe*, GLuint> probeCubes;
    GLuint activeProbe = 0;
    GLuint blackCube = 0;
    GLuint blackTex = 0;  // no track: the terrain reads zero
    // The terrain's detail layers and its own repeating texture read one mip level, not a
    // blend of two: trilinear costs a software rasteriser a second bilinear fetch on nearly
    // every ground pixel. The track mask (about a metre a texel) is magnified on nearly all
    // the ground and reads level 0 only. Unit 0 holds detailSampler only while a terrain
    // patch draws (terrainSampler0).
    GLuint detailSampler = 0, trackSampler = 0;
    bool terrainSampler0 = false;
    gl::Image effectA, effectB;
    GLsync frameFence = nullptr;  // set after the 3D of the frame before
    GLuint fragQuery[2] = {0, 0};  // camera passes, shadow map
    bool fragPending = false;
    GLenum fragTarget = 0;
    std::vector<float> lightPos, lightColor, lightDir;
    glm::vec4 lightSphere[shaders::kMaxLights]{};  // frame lights: position, range
    // Spot lights: axis and the cosine and sine of the half angle (w above 1: no cone).
    glm::vec4 lightCone[shaders::kMaxLights]{};
    float lightConeSin[shaders::kMaxLights]{};
    std::uint32_t spotMask = 0;  // frame lights that are spots (bit i: frameLights_[i])
    double time = 0;
    // Per frame: the exposure of the scene's light level, the fog colour after the tone
    // curve, and the sky's horizon before it.
    float exposure = 1;
    glm::vec3 fog{0}, horizon{0};
    TextureImpl* detail = nullptr;  // the terrain's layer detail, per scene
    bool detailLooked = false;
};

// One visible mesh of a pass, with what the sort and the draw need.
struct RenderSystem::Draw {
    MeshData* mesh = nullptr;
    Material* material = nullptr;
    glm::mat4 model{1};
    glm::vec3 center{0};  // world bounding sphere
    float radius = 0;
    float key = 0;        // distance from the eye, near first
    bool receiveShadows = true;
    bool inShadowMap = false;     // the sphere overlaps the shadow map's box
    std::uint32_t lights = 0;     // bit i: frame light i reaches the sphere
    std::uint32_t first = 0, count = 0;  // index range
    InstancedMesh* inst = nullptr;
};

struct RenderSystem::Batch {
    Node* root = nullptr;
    Material* material = nullptr;
    std::unique_ptr<MeshData> mesh;
    std::vector<ComponentId> ids;
    std::vector<MeshRenderer*> sources;
    bool castShadows = true, receiveShadows = true;
    bool dead = false;
};

struct RenderSystem::Pass {
    glm::mat4 viewProj{1};
    glm::vec3 eye{0};
    Frustum frustum{};
    bool shadows = false;
    bool probe = true;
    bool depthOnly = false;
};

RenderSystem::RenderSystem(bool headless) : headless_(headless) {
    g_render = this;
    defaultMaterial_ = std::make_unique<Material>();
    defaultMaterial_->color = {0.8f, 0.8f, 0.8f, 1};
    sorted_.reserve(16);
    draws_.reserve(512);
    frameLights_.reserve(shaders::kMaxLights);
}

RenderSystem::~RenderSystem() {
    if (g_render == this) g_render = nullptr;
}

RenderSystem* RenderSystem::instance() { return g_render; }

void RenderSystem::init() {
    gpu_ = std::make_unique<Gpu>();
    Gpu& g = *gpu_;
    std::string err;
    std::string effectCopy = std::string(shaders::kCopyFragment);
    // Each variant's sources are put together now and the program linked when a draw
    // first needs it: a linked program holds most of a megabyte, and a scene uses a few of
    // the variants. Our side of a link in play allocates nothing; the driver's compiler
    // still does.
    for (int v = 0; v < shaders::kLitVariants; ++v) {
        if (!shaders::litVariantValid(v)) continue;
        std::string d = shaders::litDefines(v);
        g.litSrc[v][0] = d + shaders::kLitVertex;
        g.litSrc[v][1] = d + shaders::kLitFragment;
    }
    // The base variant is linked now: without it nothing lit can draw.
    litVariant(shaders::kLitLights | shaders::kLitShadows, err);
    g.lit = g.litV[shaders::kLitLights | shaders::kLitShadows];
    if (g.lit) g.depth = gl::buildProgram(shaders::kDepthVertex, shaders::kDepthFragment, err);
    if (g.depth) g.depthInst = gl::buildProgram(shaders::kDepthInstancedVertex, shaders::kDepthFragment, err);
    if (g.depthInst) g.sky = gl::buildProgram(shaders::kFullscreenVertex, shaders::kSkyFragment, err);
    if (g.sky) g.skyView = gl::buildProgram(shaders::kSkyViewVertex, shaders::kSkyViewFragment, err);
    if (g.skyView) g.copy = gl::buildProgram(shaders::kFullscreenVertex, shaders::kCopyFragment, err);
    if (!g.copy) {
        logError("render", "built-in shaders failed: " + err);
        initFailed_ = true;
        return;
    }
    g.depthModel = glGetUniformLocation(g.depth, "uModel");
    g.depthLvp = glGetUniformLocation(g.depth, "uLightViewProj");
    g.depthInstLvp = glGetUniformLocation(g.depthInst, "uLightViewProj");
    g.skyInv = glGetUniformLocation(g.sky, "uInvViewProj");
    g.skyCam = glGetUniformLocation(g.sky, "uCamPos");
    g.skyColor = glGetUniformLocation(g.sky, "uColor");
    g.skySun = glGetUniformLocation(g.sky, "uSunDir");
    g.skySunColor = glGetUniformLocation(g.sky, "uSunColor");
    g.skyExposure = glGetUniformLocation(g.sky, "uExposure");
    g.skyFogOn = glGetUniformLocation(g.sky, "uFogOn");
    g.skyFogColor = glGetUniformLocation(g.sky, "uFogColor");
    g.skyHorizon = glGetUniformLocation(g.sky, "uHorizon");
    g.skyTime = glGetUniformLocation(g.sky, "uTime");
    g.skyViewInv = glGetUniformLocation(g.skyView, "uInvViewProj");
    g.skyViewCam = glGetUniformLocation(g.skyView, "uCamPos");
    g.skyViewCube = glGetUniformLocation(g.skyView, "uSkyCube");
    g.copyTex = glGetUniformLocation(g.copy, "_MainTex");
    builtinShader("sky")->program = g.sky;
    builtinShader("standard")->program = g.lit;
    builtinShader("unlit")->program = g.lit;
    glGenVertexArrays(1, &g.emptyVao);

    glGenTextures(1, &g.shadowTex);
    glBindTexture(GL_TEXTURE_2D, g.shadowTex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kShadowSize, kShadowSize, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &g.shadowFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, g.shadowFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, g.shadowTex, 0);
    GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);

    glGenTextures(1, &g.blackCube);
    glBindTexture(GL_TEXTURE_CUBE_MAP, g.blackCube);
    const unsigned char black[4] = {0, 0, 0, 255};
    for (int f = 0; f < 6; ++f)
        glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, black);
    g.activeProbe = g.blackCube;
    glGenTextures(1, &g.blackTex);
    glBindTexture(GL_TEXTURE_2D, g.blackTex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, black);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glGenSamplers(1, &g.detailSampler);
    glSamplerParameteri(g.detailSampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    glSamplerParameteri(g.detailSampler, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glSamplerParameteri(g.detailSampler, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glSamplerParameteri(g.detailSampler, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glGenSamplers(1, &g.trackSampler);
    glSamplerParameteri(g.trackSampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glSamplerParameteri(g.trackSampler, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glSamplerParameteri(g.trackSampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(g.trackSampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    g.lightPos.resize(shaders::kMaxLights * 4);
    g.lightColor.resize(shaders::kMaxLights * 4);
    g.lightDir.resize(shaders::kMaxLights * 4);
    batch_ = std::make_unique<Batch2D>();
    if (!batch_->init(err)) {
        logError("render", "UI shaders failed: " + err);
        batch_.reset();
    }
}

// ---- static batching ----

int RenderSystem::staticBatch(Node* root) {
    if (!root) return 0;
    Engine* e = Engine::current();
    std::vector<MeshRenderer*> found;
    root->getAllInChildren<MeshRenderer>(found);
    std::vector<std::unique_ptr<Batch>> made;
    int combined = 0;
    for (MeshRenderer* r : found) {
        if (!r->isActiveAndEnabled() || r->batched_ || !r->node().isStatic() || !r->mesh) continue;
        Batch* b = nullptr;
        for (auto& m : made)
            if (m->material == r->material && m->castShadows == r->castShadows && m->receiveShadows == r->receiveShadows) b = m.get();
        if (!b) {
            made.push_back(std::make_unique<Batch>());
            b = made.back().get();
            b->root = root;
            b->material = r->material;
            b->castShadows = r->castShadows;
            b->receiveShadows = r->receiveShadows;
            b->mesh = std::make_unique<MeshData>();
        }
        b->sources.push_back(r);
        b->ids.push_back(r->id());
    }
    for (auto& b : made) {
        if (b->sources.size() < 2) continue;  // nothing to gain from a batch of one
        for (MeshRenderer* r : b->sources) {
            auto& src = *static_cast<MeshData*>(r->mesh);
            src.ensureGeometry();
            glm::mat4 w = worldMatrix(r->node());
            glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(w)));
            auto base = static_cast<std::uint32_t>(b->mesh->vertices.size());
            for (const Vertex& v : src.vertices) {
                glm::vec3 p = w * glm::vec4(v.px, v.py, v.pz, 1);
                glm::vec3 n = glm::normalize(nm * glm::vec3(v.nx, v.ny, v.nz));
                b->mesh->vertices.push_back({p.x, p.y, p.z, n.x, n.y, n.z, v.u, v.v});
            }
            for (std::uint32_t i : src.indices) b->mesh->indices.push_back(base + i);
            r->batched_ = true;
            ++combined;
        }
        b->mesh->computeBounds();
        batches_.push_back(std::move(b));
    }
    (void)e;
    return combined;
}

int RenderSystem::batchCount() const {
    int n = 0;
    for (auto& b : batches_) n += b->dead ? 0 : 1;
    return n;
}

void RenderSystem::validateBatches() {
    Engine* e = Engine::current();
    for (auto& b : batches_) {
        if (b->dead) continue;
        bool ok = true;
        for (std::size_t i = 0; i < b->ids.size() && ok; ++i) {
            Component* c = e ? e->resolve(b->ids[i]) : nullptr;
            ok = c == b->sources[i] && b->sources[i]->isActiveAndEnabled();
        }
        if (ok) continue;
        // One source went away or was switched off: fall back to drawing them one by one.
        for (std::size_t i = 0; i < b->ids.size(); ++i)
            if (e && e->resolve(b->ids[i]) == b->sources[i]) b->sources[i]->batched_ = false;
        b->dead = true;
    }
}

// ---- frame ----

void RenderSystem::collectLights(Vec3 eye) {
    sun_ = nullptr;
    frameLights_.clear();
    for (Light* l : renderRegistry().lights) {
        if (l->type() == LightType::Directional) {
            if (!sun_) sun_ = l;
        } else if (frameLights_.size() < static_cast<std::size_t>(shaders::kMaxLights)) {
            frameLights_.push_back(l);
        } else {
            // Keep the nearest ones when there are more than the shader takes.
            std::size_t far = 0;
            for (std::size_t i = 1; i < frameLights_.size(); ++i)
                if (distance(frameLights_[i]->node().position(), eye) > distance(frameLights_[far]->node().position(), eye)) far = i;
            if (distance(l->node().position(), eye) < distance(frameLights_[far]->node().position(), eye)) frameLights_[far] = l;
        }
    }
}

void RenderSystem::frameEnvironment() {
    Gpu& g = *gpu_;
    RenderSettings& rs = renderSettings();
    // A dim scene (moonlight, a faint ambient) has that light lifted up to 1.5 times so
    // its shapes still read; a lit one stays at 1. Lamps and headlights are not lifted,
    // and the tone curve's shoulder keeps them from clipping near a surface.
    glm::vec3 amb = (rgb(rs.ambientSkyColor) + rgb(rs.ambientEquatorColor)) * 0.5f;
    glm::vec3 sun = sun_ ? rgb(sun_->color) * sun_->intensity : glm::vec3(0);
    float key = luminance(amb) + 0.5f * luminance(sun);
    g.exposure = std::clamp(0.45f / std::max(key, 1e-3f), 1.0f, 1.5f);
    float skyExp = 1;
    glm::vec3 horizonColor(1);
    if (rs.skybox) {
        skyExp = rs.skybox->getFloat("_Exposure");
        horizonColor = rgb(rs.skybox->getColor("_HorizonColor"));
    }
    // With fog the horizon is the fog: both dim with the sky at night.
    g.horizon = (rs.fog ? rgb(rs.fogColor) : horizonColor) * (rs.skybox ? skyExp : 1.0f);
    g.fog = toneMap(g.horizon, g.exposure);
    g.spotMask = 0;
    for (std::size_t i = 0; i < frameLights_.size(); ++i) {
        if (frameLights_[i]->type() == LightType::Spot) g.spotMask |= 1u << i;
        Vec3 p = frameLights_[i]->node().position();
        g.lightSphere[i] = glm::vec4(p.x, p.y, p.z, std::max(frameLights_[i]->range, 0.001f));
        const Light& l = *frameLights_[i];
        float half = l.spotAngle * 0.5f * kDeg2Rad;
        bool cone = l.type() == LightType::Spot && half < 0.5f * kPi;
        Vec3 d = l.node().forward().normalized();
        g.lightCone[i] = glm::vec4(d.x, d.y, d.z, cone ? std::cos(half) : 2.0f);
        g.lightConeSin[i] = cone ? std::sin(half) : 0.0f;
    }
    if (!g.detailLooked) {
        g.detailLooked = true;
        std::string err;
        Engine* e = Engine::current();
        Asset* a = e ? e->loadAsset(Texture::kAssetType, "textures/terrain/detail.png", err) : nullptr;
        g.detail = dynamic_cast<TextureImpl*>(a);
        if (!g.detail || !err.empty()) logError("render", "terrain detail: " + err);
    }
}

void RenderSystem::render() {
    auto t0 = std::chrono::steady_clock::now();
    RenderRegistry& reg = renderRegistry();
    validateBatches();
    if (headless_ || initFailed_) {
        for (ReflectionProbe* p : reg.probes)
            if (p->pending_) { p->pending_ = false; ++p->renders_; }
        return;
    }
    if (!gpu_) init();
    if (initFailed_) return;
    stats_.drawCalls = stats_.visible = stats_.culled = stats_.offscreenCameras = stats_.lightReaches = 0;
    // The frame before's 3D done first: with no vsync and a swap that does not wait, a
    // software rasteriser otherwise queues frame after frame drawn to the screen.
    if (gpu_->frameFence) {
        glClientWaitSync(gpu_->frameFence, GL_SYNC_FLUSH_COMMANDS_BIT, 1'000'000'000);
        glDeleteSync(gpu_->frameFence);
    }
    gpu_->time = time().unscaledTime();

    sorted_.assign(reg.cameras.begin(), reg.cameras.end());
    // Render targets first (the minimap image must be ready before the screen uses it),
    // then by depth. Insertion sort: stable, and unlike std::stable_sort it never allocates.
    auto before = [](Camera* a, Camera* b) {
        if ((a->targetTexture != nullptr) != (b->targetTexture != nullptr)) return a->targetTexture != nullptr;
        return a->depth < b->depth;
    };
    for (std::size_t i = 1; i < sorted_.size(); ++i)
        for (std::size_t j = i; j > 0 && before(sorted_[j], sorted_[j - 1]); --j) std::swap(sorted_[j], sorted_[j - 1]);
    Camera* mainCam = Camera::main();
    collectLights(mainCam ? mainCam->node().position() : Vec3{});
    frameEnvironment();
    refreshSky();

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    // Meshes wind counter-clockwise about their outward normals in world space; the view
    // flips z, so on screen front faces turn clockwise.
    glFrontFace(GL_CW);
    glDisable(GL_BLEND);

    for (ReflectionProbe* p : reg.probes)
        if (p->pending_) {
            renderProbe(*p);
            p->pending_ = false;
            ++p->renders_;
        }
    gpu_->activeProbe = gpu_->blackCube;
    if (!reg.probes.empty()) {
        auto it = gpu_->probeCubes.find(reg.probes.front());
        if (it != gpu_->probeCubes.end()) gpu_->activeProbe = it->second;
    }

    Gpu& g = *gpu_;
    bool counting = countFragments_;
    if (counting && !g.fragTarget) {
        // Samples passing the depth test: with early depth rejection these are the
        // fragments that get shaded (llvmpipe counts shader invocations before it).
        g.fragTarget = GL_SAMPLES_PASSED;
        glGenQueries(2, g.fragQuery);
    }
    if (g.fragPending) {
        GLuint64 n[2] = {0, 0};
        glGetQueryObjectui64v(g.fragQuery[0], GL_QUERY_RESULT, &n[0]);
        glGetQueryObjectui64v(g.fragQuery[1], GL_QUERY_RESULT, &n[1]);
        stats_.fragments = static_cast<long long>(n[0]);
        stats_.shadowFragments = static_cast<long long>(n[1]);
        g.fragPending = false;
    }

    g.shadowReady = false;
    if (counting) glBeginQuery(g.fragTarget, g.fragQuery[1]);
    if (sun_ && sun_->shadows && mainCam) renderShadows(*mainCam);
    if (counting) glEndQuery(g.fragTarget);

    Vec2 screen = screenSize();
    if (sorted_.empty()) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, int(screen.x), int(screen.y));
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    if (counting) glBeginQuery(g.fragTarget, g.fragQuery[0]);
    for (Camera* c : sorted_) renderCamera(*c);
    if (counting) {
        glEndQuery(g.fragTarget);
        g.fragPending = true;
    }

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, int(screen.x), int(screen.y));
    glDisable(GL_SCISSOR_TEST);
    gpu_->frameFence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    stats_.cpuMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

void RenderSystem::renderShadows(const Camera& cam) {
    Gpu& g = *gpu_;
    Vec3 dir = sun_->node().forward().normalized();
    float reach = std::min(kShadowDistance, cam.farClip);
    Vec3 center = cam.node().position() + cam.node().forward() * (reach * 0.4f);
    glm::vec3 c = toGlm(center), d = toGlm(dir);
    glm::vec3 up = std::fabs(d.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
    glm::mat4 view = glm::lookAt(c - d * reach * 2.0f, c, up);
    float half = reach * 0.6f;
    // Within that square, only the part the camera sees up to the shadow reach: the
    // view's slice in light space, so a camera looking down spends the texels closer.
    glm::vec2 lo(-half), hi(half);
    {
        Vec2 px = cam.pixelSize();
        glm::mat4 camView = viewFrom(cam.node().position(), cam.node().rotation());
        glm::mat4 camProj = projection(cam, px.x / px.y);
        float farNdc = 1;
        if (!cam.orthographic) {
            // Where the shadow reach lands in the camera's depth range.
            glm::vec4 q = camProj * glm::vec4(0, 0, -reach, 1);
            farNdc = std::min(1.0f, q.z / q.w);
        }
        glm::mat4 toLight = view * glm::inverse(camProj * camView);
        glm::vec2 flo(1e30f), fhi(-1e30f);
        for (int i = 0; i < 8; ++i) {
            glm::vec4 ndc(i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? farNdc : -1, 1);
            glm::vec4 l = toLight * ndc;
            glm::vec2 xy = glm::vec2(l) / l.w;
            flo = glm::min(flo, xy);
            fhi = glm::max(fhi, xy);
        }
        lo = glm::max(lo, flo);
        hi = glm::min(hi, fhi);
        if (!(lo.x < hi.x && lo.y < hi.y)) { lo = glm::vec2(-half); hi = glm::vec2(half); }
    }
    // A square of whole texels whose size steps in powers of two, its corner snapped to
    // the texel grid, so edges do not shimmer as the camera moves.
    float extent = std::max(hi.x - lo.x, hi.y - lo.y);
    float size = 2 * half;
    while (size * 0.5f >= extent && size > 4) size *= 0.5f;
    float texel = size / kShadowSize;
    glm::vec2 mid = (lo + hi) * 0.5f;
    // A shadow falls only where a caster stands between the receiver and the sun, so a
    // square holding every caster in the light's view holds every shadow. When the casters
    // fit in a square of the size the view asks for, the square is centred on them instead
    // of the view: it stays put while the camera moves (a showroom orbit), and so does the
    // map. Worked out in the light's rotation alone, so the result does not depend on the
    // camera's position by a rounding.
    {
        glm::mat3 rot(glm::lookAt(glm::vec3(0), d, up));
        glm::vec3 clo(1e30f), chi(-1e30f);
        bool any = false;
        auto caster = [&](MeshData& mesh, const glm::mat4& w) {
            mesh.ensureGeometry();
            if (mesh.indices.empty()) return;
            glm::vec3 lc = (toGlm(mesh.bmin) + toGlm(mesh.bmax)) * 0.5f;
            float sc = std::max({glm::length(glm::vec3(w[0])), glm::length(glm::vec3(w[1])), glm::length(glm::vec3(w[2]))});
            float r = glm::length(toGlm(mesh.bmax) - toGlm(mesh.bmin)) * 0.5f * sc;
            glm::vec3 q = rot * glm::vec3(w * glm::vec4(lc, 1));
            clo = glm::min(clo, q - r);
            chi = glm::max(chi, q + r);
            any = true;
        };
        static const glm::mat4 identity(1);
        for (auto& b : batches_)
            if (!b->dead && b->castShadows) caster(*b->mesh, identity);
        for (MeshRenderer* r : renderRegistry().renderers)
            if (!r->batched_ && r->mesh && r->castShadows) caster(*static_cast<MeshData*>(r->mesh), worldMatrix(r->node()));
        for (InstancedMesh* im : renderRegistry().instanced) {
            if (!im->mesh || im->matrices.empty() || !im->castShadows) continue;
            glm::vec3 lo3 = toGlm(im->bmin), hi3 = toGlm(im->bmax);
            float r = glm::length(hi3 - lo3) * 0.5f;
            glm::vec3 q = rot * ((lo3 + hi3) * 0.5f);
            clo = glm::min(clo, q - r);
            chi = glm::max(chi, q + r);
            any = true;
        }
        glm::vec3 ext = chi - clo;
        if (any && std::max(ext.x, ext.y) <= size - 4 * texel && ext.z < reach * 3.5f) {
            glm::vec3 at = glm::transpose(rot) * ((clo + chi) * 0.5f);
            view = glm::lookAt(at - d * reach * 2.0f, at, up);
            mid = glm::vec2(view * glm::vec4(at, 1));
        }
    }
    glm::vec4 origin = view * glm::vec4(0, 0, 0, 1);
    glm::vec2 snap = glm::floor((mid - glm::vec2(origin)) / texel) * texel + glm::vec2(origin);
    glm::mat4 proj = glm::ortho(snap.x - size * 0.5f, snap.x + size * 0.5f, snap.y - size * 0.5f, snap.y + size * 0.5f, 0.1f, reach * 4.0f);
    g.lightViewProj = proj * view;
    g.shadowScale = {glm::length(glm::vec3(glm::row(g.lightViewProj, 0))), glm::length(glm::vec3(glm::row(g.lightViewProj, 1))),
                     glm::length(glm::vec3(glm::row(g.lightViewProj, 2)))};

    Pass p;
    p.viewProj = g.lightViewProj;
    p.frustum.fromMatrix(g.lightViewProj);
    p.depthOnly = true;
    collect(p);
    // Nothing in the light's box moved and the box stayed put: the map still holds.
    KeyHash key;
    // A caster's matrix counts to a quarter of a millimetre (a texel is a centimetre or
    // more): a body at rest on its springs trembles by microns from frame to frame, and the
    // garage's exhibit would otherwise draw the map again every frame.
    auto addRounded = [&key](const float* f, int n) {
        for (int i = 0; i < n; ++i) {
            double v = double(f[i]) * 4096.0;
            std::uint64_t q;
            if (std::fabs(v) < 1e18) {
                q = static_cast<std::uint64_t>(std::llround(v));
            } else {
                std::uint32_t u;
                std::memcpy(&u, &f[i], 4);
                q = u;
            }
            key.add(q);
        }
    };
    key.floats(glm::value_ptr(g.lightViewProj), 16);
    for (const Draw& dr : draws_) {
        addRounded(glm::value_ptr(dr.model), 16);
        key.add(reinterpret_cast<std::uintptr_t>(dr.mesh));
    }
    g.shadowReady = true;
    if (g.shadowValid && key.value == g.shadowKey) return;
    g.shadowKey = key.value;
    g.shadowValid = true;

    glBindFramebuffer(GL_FRAMEBUFFER, g.shadowFbo);
    glViewport(0, 0, kShadowSize, kShadowSize);
    glClear(GL_DEPTH_BUFFER_BIT);
    // Faces turned away from the sun are hidden behind the ones turned to it; the light's
    // view is not mirrored, so its front faces wind counter-clockwise. Single-sided
    // ground planes face the sun and still cast.
    glFrontFace(GL_CCW);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 3.0f);
    drawScene(p, true);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glFrontFace(GL_CW);
    ++stats_.shadowRedraws;
}

void RenderSystem::renderCamera(Camera& cam) {
    Gpu& g = *gpu_;
    TextureImpl* target = static_cast<TextureImpl*>(cam.targetTexture);
    if (target && !target->isRenderTarget()) target = nullptr;
    if (target) gl::ensureTarget(*target);
    Vec2 full = target ? Vec2{float(target->w), float(target->h)} : screenSize();
    int vx = int(cam.viewportPosition.x * full.x), vy = int(cam.viewportPosition.y * full.y);
    int vw = std::max(1, int(cam.viewportSize.x * full.x)), vh = std::max(1, int(cam.viewportSize.y * full.y));
    GLuint targetFbo = target ? target->fbo : 0;

    // Effects: only a component that will draw an image needs the off-screen copy; most
    // cameras carry scripts that draw nothing, and those render straight to the target.
    bool effects = false;
    for (auto& c : cam.node().components())
        if (c.get() != &cam && c->isActiveAndEnabled() && c->drawsRenderImage()) effects = true;
    // Below full scale the screen's cameras draw into a smaller image that is stretched
    // over their viewport; the UI stays at full resolution.
    int iw = vw, ih = vh;
    bool scaled = !target && renderScale_ < 1.0f;
    if (scaled) {
        iw = std::max(1, int(std::lround(float(vw) * renderScale_)));
        ih = std::max(1, int(std::lround(float(vh) * renderScale_)));
    }

    bool offscreen = scaled || effects;
    if (offscreen) {
        ++stats_.offscreenCameras;
        g.effectA.resize(iw, ih);
        glBindFramebuffer(GL_FRAMEBUFFER, g.effectA.fbo());
        glViewport(0, 0, iw, ih);
        glDisable(GL_SCISSOR_TEST);
    } else {
        glBindFramebuffer(GL_FRAMEBUFFER, targetFbo);
        glViewport(vx, vy, vw, vh);
        glEnable(GL_SCISSOR_TEST);
        glScissor(vx, vy, vw, vh);
    }
    CameraClear clear = cam.clear();
    RenderSettings& rs = renderSettings();
    if (clear == CameraClear::Color || (clear == CameraClear::Sky && !rs.skybox)) {
        glClearColor(cam.backgroundColor.r, cam.backgroundColor.g, cam.backgroundColor.b, cam.backgroundColor.a);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else if (clear != CameraClear::Nothing) {
        glClear(GL_DEPTH_BUFFER_BIT);
    }
    glDisable(GL_SCISSOR_TEST);

    Pass p;
    glm::mat4 view = viewFrom(cam.node().position(), cam.node().rotation());
    p.viewProj = projection(cam, float(vw) / float(vh)) * view;
    p.eye = toGlm(cam.node().position());
    p.frustum.fromMatrix(p.viewProj);
    p.shadows = g.shadowReady;
    drawScene(p);
    // Last, so only the pixels nothing covered run the sky shader.
    if (clear == CameraClear::Sky && rs.skybox) {
        glm::mat4 inv = glm::inverse(p.viewProj);
        drawSky(glm::value_ptr(inv), cam.node().position());
    }

    if (!offscreen) return;
    RenderImage* src = &g.effectA;
    RenderImage* dst = &g.effectB;
    if (effects) {
        g.effectB.resize(iw, ih);
        for (auto& c : cam.node().components()) {
            if (c.get() == &cam || !c->isActiveAndEnabled()) continue;
            if (c->onRenderImage(*src, *dst)) std::swap(src, dst);
        }
    }
    auto* out = static_cast<gl::Image*>(src);
    if (!scaled) {
        // Same size: a plain copy, no shading (every effect passed the image on).
        glBindFramebuffer(GL_READ_FRAMEBUFFER, out->fbo());
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, targetFbo);
        glBlitFramebuffer(0, 0, vw, vh, vx, vy, vx + vw, vy + vh, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, targetFbo);
        return;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, targetFbo);
    glViewport(vx, vy, vw, vh);
    glDisable(GL_DEPTH_TEST);
    glUseProgram(g.copy);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, out->colorTexture());
    glUniform1i(g.copyTex, 0);
    fullscreen(g.copy);
    glEnable(GL_DEPTH_TEST);
}

void RenderSystem::fullscreen(std::uint32_t program) {
    (void)program;
    GLboolean cull = glIsEnabled(GL_CULL_FACE);
    glDisable(GL_CULL_FACE);
    glBindVertexArray(gpu_->emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    if (cull) glEnable(GL_CULL_FACE);
    ++stats_.drawCalls;
}

void RenderSystem::bindMaterialUniforms(std::uint32_t program, const Material& m) {
    for (auto& f : m.floats()) {
        if (f.program != program) { f.location = glGetUniformLocation(program, f.name.c_str()); f.program = program; }
        if (f.location >= 0) glUniform1f(f.location, f.value);
    }
    for (auto& c : m.colors()) {
        if (c.program != program) { c.location = glGetUniformLocation(program, c.name.c_str()); c.program = program; }
        if (c.location >= 0) glUniform4f(c.location, c.value.r, c.value.g, c.value.b, c.value.a);
    }
}

namespace {
// The cube faces' views from the origin, in the order of the cube's face targets.
const glm::vec3 kCubeDirs[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
const glm::vec3 kCubeUps[6] = {{0, -1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}, {0, -1, 0}, {0, -1, 0}};
}  // namespace

void RenderSystem::refreshSky() {
    Gpu& g = *gpu_;
    Material* sky = renderSettings().skybox;
    if (!sky) return;
    // Everything the sky shader reads but the clock: a change redraws the whole cube now.
    KeyHash key;
    auto mix = [&key](const float* f, int n) { key.floats(f, n); };
    Vec3 sd = sun_ ? sun_->node().forward() : Vec3{0, -1, 0};
    glm::vec3 sc = sun_ ? rgb(sun_->color) * sun_->intensity : glm::vec3(0);
    float fogOn = renderSettings().fog ? 1.0f : 0.0f;
    mix(&sd.x, 1); mix(&sd.y, 1); mix(&sd.z, 1);
    mix(glm::value_ptr(sc), 3);
    mix(&g.exposure, 1);
    mix(&fogOn, 1);
    mix(glm::value_ptr(g.fog), 3);
    mix(glm::value_ptr(g.horizon), 3);
    mix(&sky->color.r, 4);
    for (const auto& f : sky->floats()) mix(&f.value, 1);
    for (const auto& c : sky->colors()) mix(&c.value.r, 4);
    key.add(reinterpret_cast<std::uintptr_t>(sky));

    if (!g.skyCube) {
        g.skyCube = colorCube(kSkyCubeSize);
        glGenFramebuffers(1, &g.skyFbo);
    }
    if (!g.skyBaked || key.value != g.skyKey || g.time < g.skyFaceTime) {
        for (int f = 0; f < 6; ++f) bakeSkyFace(f);
        g.skyKey = key.value;
        g.skyBaked = true;
        g.skyFace = 0;
        g.skyFaceTime = g.time;
    } else if (g.time - g.skyFaceTime >= kSkyRefresh / 5) {
        bakeSkyFace(g.skyFace);
        // The face below (3) holds neither clouds nor the sun: the clock does not change it.
        g.skyFace = (g.skyFace + 1) % 6;
        if (g.skyFace == 3) g.skyFace = 4;
        g.skyFaceTime = g.time;
    }
}

void RenderSystem::bakeSkyFace(int face) {
    Gpu& g = *gpu_;
    Material* sky = renderSettings().skybox;
    glBindFramebuffer(GL_FRAMEBUFFER, g.skyFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, g.skyCube, 0);
    glViewport(0, 0, kSkyCubeSize, kSkyCubeSize);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glm::mat4 proj = glm::perspective(glm::radians(90.0f), 1.0f, 0.1f, 10.0f);
    glm::mat4 inv = glm::inverse(proj * glm::lookAt(glm::vec3(0), kCubeDirs[face], kCubeUps[face]));
    glUseProgram(g.sky);
    glUniformMatrix4fv(g.skyInv, 1, GL_FALSE, glm::value_ptr(inv));
    glUniform3f(g.skyCam, 0, 0, 0);
    glUniform4f(g.skyColor, sky->color.r, sky->color.g, sky->color.b, sky->color.a);
    Vec3 sd = sun_ ? sun_->node().forward() : Vec3{0, -1, 0};
    glUniform3f(g.skySun, sd.x, sd.y, sd.z);
    glm::vec3 sc = sun_ ? rgb(sun_->color) * sun_->intensity : glm::vec3(0);
    glUniform3f(g.skySunColor, sc.r, sc.g, sc.b);
    glUniform1f(g.skyExposure, g.exposure);
    glUniform1i(g.skyFogOn, renderSettings().fog ? 1 : 0);
    glUniform3f(g.skyFogColor, g.fog.r, g.fog.g, g.fog.b);
    glUniform3f(g.skyHorizon, g.horizon.r, g.horizon.g, g.horizon.b);
    glUniform1f(g.skyTime, float(std::fmod(g.time, 10000.0)));
    bindMaterialUniforms(g.sky, *sky);
    fullscreen(g.sky);
    glEnable(GL_DEPTH_TEST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    ++stats_.skyFaces;
}

void RenderSystem::drawSky(const float* invViewProj, Vec3 eye) {
    Gpu& g = *gpu_;
    // The triangle lies on the far plane: with LEQUAL it passes only where the depth is
    // still clear, and the rest is rejected before shading.
    glDepthMask(GL_FALSE);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glUseProgram(g.skyView);
    glUniformMatrix4fv(g.skyViewInv, 1, GL_FALSE, invViewProj);
    glUniform3f(g.skyViewCam, eye.x, eye.y, eye.z);
    glActiveTexture(GL_TEXTURE5);
    glBindTexture(GL_TEXTURE_CUBE_MAP, g.skyCube);
    glUniform1i(g.skyViewCube, 5);
    glActiveTexture(GL_TEXTURE0);
    fullscreen(g.skyView);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
}

void RenderSystem::drawScene(const Pass& pass, bool collected) {
    Gpu& g = *gpu_;
    g.program = 0;
    if (pass.depthOnly) {
        glUseProgram(g.depthInst);
        glUniformMatrix4fv(g.depthInstLvp, 1, GL_FALSE, glm::value_ptr(pass.viewProj));
        glUseProgram(g.depth);
        glUniformMatrix4fv(g.depthLvp, 1, GL_FALSE, glm::value_ptr(pass.viewProj));
        g.program = g.depth;
    } else {
        Vec3 sd = sun_ ? sun_->node().forward().normalized() : Vec3{0, -1, 0};
        Color sc = sun_ ? sun_->color : Color::black();
        float si = sun_ ? sun_->intensity : 0;
        int n = 0;
        for (Light* l : frameLights_) {
            Vec3 p = l->node().position(), d = l->node().forward().normalized();
            float* lp = &g.lightPos[static_cast<std::size_t>(n * 4)];
            float* lc = &g.lightColor[static_cast<std::size_t>(n * 4)];
            float* ld = &g.lightDir[static_cast<std::size_t>(n * 4)];
            lp[0] = p.x; lp[1] = p.y; lp[2] = p.z; lp[3] = 1.0f / std::max(l->range, 0.001f);
            lc[0] = l->color.r * l->intensity; lc[1] = l->color.g * l->intensity; lc[2] = l->color.b * l->intensity;
            lc[3] = l->type() == LightType::Spot ? 2.0f : 1.0f;
            ld[0] = d.x; ld[1] = d.y; ld[2] = d.z; ld[3] = std::cos(l->spotAngle * 0.5f * kDeg2Rad);
            ++n;
        }
        // What a pass shares goes to each variant the first time a draw of the pass uses it.
        ++g.passSerial;
        g.passSunDir = sd;
        g.passSunColor = glm::vec3(sc.r * si, sc.g * si, sc.b * si);
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, g.shadowTex);
        glActiveTexture(GL_TEXTURE2);
        glBindTexture(GL_TEXTURE_CUBE_MAP, pass.probe ? g.activeProbe : g.blackCube);
        glActiveTexture(GL_TEXTURE3);
        glBindSampler(3, g.detailSampler);
        if (g.detail) {
            gl::upload(*g.detail);
            glBindTexture(GL_TEXTURE_2D, g.detail->glTexture);
        } else {
            glBindTexture(GL_TEXTURE_2D, gl::whiteTexture());
        }
        glActiveTexture(GL_TEXTURE4);
        glBindSampler(4, g.trackSampler);
        if (auto* track = static_cast<TextureImpl*>(renderRegistry().trackMask)) {
            gl::upload(*track);
            glBindTexture(GL_TEXTURE_2D, track->glTexture);
        } else {
            glBindTexture(GL_TEXTURE_2D, g.blackTex);
        }
        glActiveTexture(GL_TEXTURE0);
    }
    if (!collected) collect(pass);
    for (const Draw& d : draws_) drawMesh(pass, d);
    if (g.terrainSampler0) {
        glBindSampler(0, 0);
        g.terrainSampler0 = false;
    }
}

// Variant v linked if it is not yet; a variant that does not build is logged once and its
// draws take the base variant (lights and shadows, no terrain). Returns the variant to use.
int RenderSystem::litVariant(int v, std::string& err) {
    Gpu& g = *gpu_;
    constexpr int base = shaders::kLitLights | shaders::kLitShadows;
    if (g.litV[v]) return v;
    if (!g.litFailed[v] && !g.litSrc[v][0].empty()) {
        g.litV[v] = gl::buildProgram(g.litSrc[v][0], g.litSrc[v][1], err);
        if (g.litV[v]) {
            g.locsV[v].load(g.litV[v]);
            g.lightsSent[v] = 0;
            g.variantPass[v] = 0;
            ++stats_.litPrograms;
            return v;
        }
        g.litFailed[v] = true;
        logError("render", "lit shader variant " + std::to_string(v) + ": " + err);
    }
    return v == base ? v : litVariant(base, err);
}

// The uniforms every draw of a pass shares, sent to variant v (in use) once per pass.
void RenderSystem::passUniforms(int v, const Pass& pass) {
    Gpu& g = *gpu_;
    RenderSettings& rs = renderSettings();
    const LitLocs& L = g.locsV[v];
    glUniformMatrix4fv(L.viewProj, 1, GL_FALSE, glm::value_ptr(pass.viewProj));
    glUniformMatrix4fv(L.lightViewProj, 1, GL_FALSE, glm::value_ptr(g.lightViewProj));
    glUniform3fv(L.ambSky, 1, &rgb(rs.ambientSkyColor)[0]);
    glUniform3fv(L.ambEq, 1, &rgb(rs.ambientEquatorColor)[0]);
    glUniform3fv(L.ambGround, 1, &rgb(rs.ambientGroundColor)[0]);
    glUniform3f(L.sunDir, g.passSunDir.x, g.passSunDir.y, g.passSunDir.z);
    glUniform3fv(L.sunColor, 1, glm::value_ptr(g.passSunColor));
    glUniform1i(L.shadowMap, 1);
    glUniform1i(L.probe, 2);
    glUniform1i(L.detail, 3);
    glUniform1i(L.track, 4);
    const float* tr = renderRegistry().trackRect;
    glUniform4f(L.trackRect, tr[0], tr[1], tr[2], tr[3]);
    glUniform1i(L.tex, 0);
    glUniform1i(L.lightCount, 0);
    glUniform1i(L.pointCount, 0);
    g.lightsSent[v] = 0;
    glUniform3f(L.camPos, pass.eye.x, pass.eye.y, pass.eye.z);
    glUniform1i(L.fogOn, rs.fog ? 1 : 0);
    glUniform3f(L.fogColor, g.fog.r, g.fog.g, g.fog.b);
    glUniform2f(L.fogRange, rs.fogStart, rs.fogEnd);
    glUniform1f(L.exposure, g.exposure);
    g.variantPass[v] = g.passSerial;
}

void RenderSystem::collect(const Pass& pass) {
    Gpu& g = *gpu_;
    std::vector<Draw>& list = draws_;
    list.clear();
    // Which frame lights reach a sphere, and whether it overlaps the shadow map's box
    // (an orthographic light: a sphere maps to a box of the same size in light space).
    auto classify = [&](Draw& d) {
        if (pass.depthOnly) return;
        for (std::size_t i = 0; i < frameLights_.size(); ++i) {
            glm::vec4 l = g.lightSphere[i];
            float reach = l.w + d.radius;
            glm::vec3 off = glm::vec3(l) - d.center;
            if (glm::dot(off, off) >= reach * reach) continue;
            // A spot light gives nothing outside its cone: a sphere wholly beside or
            // behind it (the ground behind a car's headlights) is not lit by it.
            glm::vec4 cone = g.lightCone[i];
            if (cone.w <= 1) {
                glm::vec3 v = -off;
                float along = glm::dot(v, glm::vec3(cone));
                float across = std::sqrt(std::max(glm::dot(v, v) - along * along, 0.0f));
                if (across * cone.w - along * g.lightConeSin[i] > d.radius) continue;
            }
            d.lights |= 1u << i;
        }
        if (pass.shadows && d.receiveShadows) {
            glm::vec4 c = g.lightViewProj * glm::vec4(d.center, 1);
            glm::vec3 r = g.shadowScale * d.radius;
            d.inShadowMap = std::fabs(c.x) <= 1 + r.x && std::fabs(c.y) <= 1 + r.y && c.z <= 1 + r.z;
        }
    };
    auto add = [&](MeshData& mesh, Material* mat, const glm::mat4& w, bool receive) {
        mesh.ensureGeometry();
        if (mesh.indices.empty()) return;
        // A mirror surface ("_Mirror" above 0) stays out of probe captures: a probe mirrored
        // below it looks up through it at what it reflects.
        if (!pass.probe && !pass.depthOnly && mat && mat->getFloat("_Mirror") > 0) return;
        if (mesh.isTerrain) makePatches(mesh);
        float sc = std::max({glm::length(glm::vec3(w[0])), glm::length(glm::vec3(w[1])), glm::length(glm::vec3(w[2]))});
        auto one = [&](Vec3 bmin, Vec3 bmax, std::uint32_t first, std::uint32_t count) {
            glm::vec3 lc = (toGlm(bmin) + toGlm(bmax)) * 0.5f;
            float r = glm::length(toGlm(bmax) - toGlm(bmin)) * 0.5f * sc;
            glm::vec3 c = glm::vec3(w * glm::vec4(lc, 1));
            if (!pass.frustum.sphereVisible(c, r)) {
                ++stats_.culled;
                return;
            }
            Draw d{&mesh, mat, w, c, r, glm::distance(c, pass.eye), receive};
            d.first = first;
            d.count = count;
            classify(d);
            list.push_back(d);
        };
        if (mesh.patches.empty()) {
            one(mesh.bmin, mesh.bmax, 0, static_cast<std::uint32_t>(mesh.indices.size()));
        } else {
            for (const MeshData::Patch& p : mesh.patches) one(p.bmin, p.bmax, p.first, p.count);
        }
    };
    static const glm::mat4 identity(1);
    for (auto& b : batches_) {
        if (b->dead || (pass.depthOnly && !b->castShadows)) continue;
        add(*b->mesh, b->material, identity, b->receiveShadows);
    }
    for (MeshRenderer* r : renderRegistry().renderers) {
        if (r->batched_ || !r->mesh || (pass.depthOnly && !r->castShadows)) continue;
        add(*static_cast<MeshData*>(r->mesh), r->material, worldMatrix(r->node()), r->receiveShadows);
    }
    for (InstancedMesh* im : renderRegistry().instanced) {
        if (!im->mesh || im->matrices.empty() || (pass.depthOnly && !im->castShadows)) continue;
        if (!pass.probe && !pass.depthOnly) continue;  // props are too small to matter in a reflection
        auto* mesh = static_cast<MeshData*>(im->mesh);
        glm::vec3 lo = toGlm(im->bmin), hi = toGlm(im->bmax);
        glm::vec3 c = (lo + hi) * 0.5f;
        float r = glm::length(hi - lo) * 0.5f;
        if (!pass.frustum.sphereVisible(c, r)) {
            ++stats_.culled;
            continue;
        }
        // Scattered over the whole level: drawn after the near meshes, before the terrain
        // patches far off.
        Draw d{mesh, im->material, identity, c, r, 25.0f, true};
        d.count = static_cast<std::uint32_t>(mesh->indices.size());
        d.inst = im;
        classify(d);
        list.push_back(d);
    }
    // Near first, so the depth test rejects hidden fragments before they are shaded.
    if (!pass.depthOnly) std::sort(list.begin(), list.end(), [](const Draw& a, const Draw& b) { return a.key < b.key; });
}

void RenderSystem::drawInstanced(const Draw& d) {
    InstancedMesh& im = *d.inst;
    MeshData& mesh = *d.mesh;
    gl::upload(mesh);
    std::size_t n = im.matrices.size() / 16;
    if (!im.vao || im.uploadedCount != n) {
        if (!im.vao) {
            glGenVertexArrays(1, &im.vao);
            glGenBuffers(1, &im.vbo);
        }
        glBindVertexArray(im.vao);
        glBindBuffer(GL_ARRAY_BUFFER, mesh.vbo);
        gl::meshVertexLayout();
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.ibo);
        glBindBuffer(GL_ARRAY_BUFFER, im.vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(im.matrices.size() * sizeof(float)), im.matrices.data(), GL_STATIC_DRAW);
        for (int c = 0; c < 4; ++c) {
            GLuint loc = static_cast<GLuint>(3 + c);
            glEnableVertexAttribArray(loc);
            glVertexAttribPointer(loc, 4, GL_FLOAT, GL_FALSE, 64, reinterpret_cast<void*>(static_cast<std::uintptr_t>(c * 16)));
            glVertexAttribDivisor(loc, 1);
        }
        im.uploadedCount = n;
    }
    glBindVertexArray(im.vao);
    glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(d.count), GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(n));
    ++stats_.drawCalls;
}

void RenderSystem::drawMesh(const Pass& pass, const Draw& d) {
    Gpu& g = *gpu_;
    MeshData& mesh = *d.mesh;
    const float* model = glm::value_ptr(d.model);
    ++stats_.visible;
    gl::upload(mesh);
    if (pass.depthOnly) {
        GLuint want = d.inst ? g.depthInst : g.depth;
        if (g.program != want) { glUseProgram(want); g.program = want; }
        if (!d.inst) glUniformMatrix4fv(g.depthModel, 1, GL_FALSE, model);
    } else {
        const Material& m = d.material ? *d.material : *defaultMaterial_;
        auto* sh = static_cast<ShaderImpl*>(m.shader());
        bool unlit = sh && sh->kind == ShaderKind::Unlit;
        int v = 0;
        if (!unlit) {
            if (mesh.isTerrain) v |= shaders::kLitTerrain;
            if (d.inst) v |= shaders::kLitInstanced;
            if (d.lights & ~g.spotMask) v |= shaders::kLitLights;
            if (d.lights & g.spotMask) v |= shaders::kLitSpots;
            stats_.lightReaches += std::popcount(d.lights);
            if (pass.shadows && d.receiveShadows && d.inShadowMap) v |= shaders::kLitShadows;
        }

        if (!g.litV[v]) v = litVariant(v, g.linkError);
        if (g.program != g.litV[v]) {
            glUseProgram(g.litV[v]);
            g.program = g.litV[v];
            if (g.variantPass[v] != g.passSerial) passUniforms(v, pass);
        }
        const LitLocs& L = g.locsV[v];
        if (d.lights != g.lightsSent[v]) {
            // Only the lights that reach this draw, packed, so the loop runs no further:
            // the point lights first, then the spots (the shader's cone loop).
            float pos[shaders::kMaxLights * 4], col[shaders::kMaxLights * 4], dir[shaders::kMaxLights * 4];
            int n = 0, points = -1;
            for (std::uint32_t kind : {d.lights & ~g.spotMask, d.lights & g.spotMask}) {
                for (std::size_t i = 0; i < frameLights_.size(); ++i) {
                    if (!(kind & (1u << i))) continue;
                    std::size_t to = static_cast<std::size_t>(n) * 4, from = i * 4;
                    std::copy_n(&g.lightPos[from], 4, &pos[to]);
                    std::copy_n(&g.lightColor[from], 4, &col[to]);
                    std::copy_n(&g.lightDir[from], 4, &dir[to]);
                    ++n;
                }
                if (points < 0) points = n;
            }
            glUniform1i(L.lightCount, n);
            glUniform1i(L.pointCount, points);
            if (n) {
                glUniform4fv(L.lightPos, n, pos);
                glUniform4fv(L.lightColor, n, col);
                glUniform4fv(L.lightDir, n, dir);
            }
            g.lightsSent[v] = d.lights;
        }
        if (!d.inst) {
            glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(d.model)));
            glUniformMatrix4fv(L.model, 1, GL_FALSE, model);
            glUniformMatrix3fv(L.normalMat, 1, GL_FALSE, glm::value_ptr(nm));
        }
        glUniform4f(L.color, m.color.r, m.color.g, m.color.b, m.color.a);
        glUniform4f(L.tilingOffset, m.tiling.x, m.tiling.y, m.offset.x, m.offset.y);
        glUniform1f(L.gloss, m.getFloat("_Glossiness"));
        glUniform1f(L.reflectivity, pass.probe ? m.getFloat("_Reflectivity") : 0.0f);
        glUniform1i(L.unlit, unlit ? 1 : 0);
        glActiveTexture(GL_TEXTURE0);
        auto* tex = static_cast<TextureImpl*>(m.mainTexture);
        if (tex) {
            gl::upload(*tex);
            glBindTexture(GL_TEXTURE_2D, tex->glTexture);
        } else {
            glBindTexture(GL_TEXTURE_2D, gl::whiteTexture());
        }
        // Only a mipmapped repeating texture keeps its look under the terrain's sampler.
        bool ground = (v & shaders::kLitTerrain) && (!tex || (tex->smooth && tex->repeat && !tex->renderTarget));
        if (ground != g.terrainSampler0) {
            glBindSampler(0, ground ? g.detailSampler : 0);
            g.terrainSampler0 = ground;
        }
    }
    if (d.inst) {
        drawInstanced(d);
        return;
    }
    glBindVertexArray(mesh.vao);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(d.count), GL_UNSIGNED_INT,
                   reinterpret_cast<void*>(static_cast<std::uintptr_t>(d.first) * 4));
    ++stats_.drawCalls;
}

void RenderSystem::renderProbe(ReflectionProbe& probe) {
    Gpu& g = *gpu_;
    int res = std::clamp(probe.resolution, 4, 1024);
    GLuint& cube = g.probeCubes[&probe];
    if (!cube) {
        cube = colorCube(res);
    }
    if (!g.probeFbo) glGenFramebuffers(1, &g.probeFbo);
    if (g.probeDepthSize != res) {
        if (g.probeDepth) glDeleteRenderbuffers(1, &g.probeDepth);
        glGenRenderbuffers(1, &g.probeDepth);
        glBindRenderbuffer(GL_RENDERBUFFER, g.probeDepth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, res, res);
        g.probeDepthSize = res;
    }
    glm::vec3 eye = toGlm(probe.node().position());
    glm::mat4 proj = glm::perspective(glm::radians(90.0f), 1.0f, 0.1f, probe.farClip);
    glBindFramebuffer(GL_FRAMEBUFFER, g.probeFbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, g.probeDepth);
    glViewport(0, 0, res, res);
    glDisable(GL_CULL_FACE);  // the cube views are not mirrored like the main view
    RenderSettings& rs = renderSettings();
    for (int f = 0; f < 6; ++f) {
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_CUBE_MAP_POSITIVE_X + f, cube, 0);
        Pass p;
        p.viewProj = proj * glm::lookAt(eye, eye + kCubeDirs[f], kCubeUps[f]);
        p.eye = eye;
        p.frustum.fromMatrix(p.viewProj);
        p.probe = false;
        Color bg = rs.fogColor;
        glClearColor(bg.r, bg.g, bg.b, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        drawScene(p);
        if (rs.skybox) {
            glm::mat4 inv = glm::inverse(p.viewProj);
            drawSky(glm::value_ptr(inv), fromGlm(eye));
        }
    }
    glEnable(GL_CULL_FACE);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// ---- effects ----

std::uint32_t RenderSystem::effectProgram(Material& m) {
    auto* s = dynamic_cast<ShaderImpl*>(m.shader());
    if (!s || s->kind != ShaderKind::Effect) return gpu_->copy;
    if (s->program) return s->program;
    if (s->compileFailed) return gpu_->copy;
    std::string src = std::string(shaders::kEffectPrelude) + s->fragmentSource, err;
    s->program = gl::buildProgram(shaders::kFullscreenVertex, src, err);
    if (!s->program) {
        s->compileFailed = true;
        logError("render", s->name + " (" + s->fragmentFile + "): " + err + "; the effect copies its input instead");
        return gpu_->copy;
    }
    return s->program;
}

void RenderSystem::blit(RenderImage& src, RenderImage& dst, Material* material) {
    if (!gpu_) return;
    auto& s = static_cast<gl::Image&>(src);
    auto& d = static_cast<gl::Image&>(dst);
    GLuint prog = material ? effectProgram(*material) : gpu_->copy;
    glBindFramebuffer(GL_FRAMEBUFFER, d.fbo());
    glViewport(0, 0, d.width(), d.height());
    glDisable(GL_DEPTH_TEST);
    glUseProgram(prog);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, s.colorTexture());
    glUniform1i(glGetUniformLocation(prog, "_MainTex"), 0);
    if (material && prog != gpu_->copy) {
        glUniform1f(glGetUniformLocation(prog, "_Time"), float(gpu_->time));
        bindMaterialUniforms(prog, *material);
    }
    fullscreen(prog);
    glEnable(GL_DEPTH_TEST);
}

void releaseInstanced(InstancedMesh& m) {
    // Only a drawn copy has GL objects, and then the context is still there.
    if (m.vbo) glDeleteBuffers(1, &m.vbo);
    if (m.vao) glDeleteVertexArrays(1, &m.vao);
    m.vbo = m.vao = 0;
    m.uploadedCount = 0;
}

void blit(RenderImage& src, RenderImage& dst, Material* material) {
    if (RenderSystem* r = RenderSystem::instance()) r->blit(src, dst, material);
}

int staticBatch(Node* root) {
    RenderSystem* r = RenderSystem::instance();
    return r ? r->staticBatch(root) : 0;
}

// ---- screenshots and scene changes ----

void RenderSystem::requestScreenshot(std::string path) { pendingShot_ = std::move(path); }

bool RenderSystem::readPixels(std::vector<std::uint8_t>& rgba, int& w, int& h) {
    if (headless_ || !gpu_) return false;
    Vec2 s = screenSize();
    w = int(s.x);
    h = int(s.y);
    rgba.resize(static_cast<std::size_t>(w) * h * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // GL reads bottom-up; files are top-down.
    std::size_t row = static_cast<std::size_t>(w) * 4;
    for (int y = 0; y < h / 2; ++y)
        std::swap_ranges(rgba.begin() + static_cast<std::ptrdiff_t>(y * row), rgba.begin() + static_cast<std::ptrdiff_t>((y + 1) * row),
                         rgba.begin() + static_cast<std::ptrdiff_t>((h - 1 - y) * row));
    for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
    return true;
}

bool RenderSystem::writeScreenshot(const std::string& path, std::string& error) {
    std::vector<std::uint8_t> px;
    int w = 0, h = 0;
    if (!readPixels(px, w, h)) {
        error = "no frame to capture (headless or nothing drawn yet)";
        return false;
    }
    if (!stbi_write_png(path.c_str(), w, h, 4, px.data(), w * 4)) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

void RenderSystem::endFrame() {
    if (pendingShot_.empty()) return;
    std::string err;
    if (!writeScreenshot(pendingShot_, err)) logError("render", "screenshot " + pendingShot_ + ": " + err);
    else logInfo("render", "screenshot " + pendingShot_);
    pendingShot_.clear();
}

void RenderSystem::sceneUnloading() {
    Engine* e = Engine::current();
    for (auto& b : batches_)
        for (std::size_t i = 0; i < b->ids.size(); ++i)
            if (!b->dead && e && e->resolve(b->ids[i]) == b->sources[i]) b->sources[i]->batched_ = false;
    batches_.clear();
    renderSettings() = RenderSettings{};
}

void RenderSystem::sceneLoaded() {}

void RenderSystem::shutdown() {
    if (gpu_) gl::releaseWhiteTexture();
    if (gpu_ && gpu_->frameFence) glDeleteSync(gpu_->frameFence);
    gpu_.reset();
    batch_.reset();
}

}  // namespace rb
