/*
 * Holds the GLSL text for lit surfaces, depth passes, the sky, full-screen copies and effects, and
 * the user interface. A vertex string and the fragment string it is linked with must agree on the
 * names and types of what passes between them, so they change together. The lit pair is compiled
 * after the text from litDefines, which must be the same for both stages. Attribute locations and
 * uniform names are the contract with the code that feeds the shaders, and the lit and depth
 * shaders share theirs for position, instance matrix and light projection.
 */
#pragma once
// GLSL sources without their #version line (gl::versionHeader() adds it), written to
// compile both as GLSL 3.30 core and GLSL ES 3.00.
namespace rb::shaders {

// The fragment shader spells this number out as the size of uLightPos, uLightColor and uLightDir,
// so both must change together. Point and spot lights share the eight slots: five points leave
// room for three spots.
inline constexpr int kMaxLights = 8;

// The lit surface shader is built in variants (litDefines): LIGHTS with the point-light
// loop, SHADOWS with the shadow map taps, TERRAIN blending ground layers by slope and
// height, INSTANCED taking each copy's model matrix from a per-instance attribute, SPOTS
// with the spot-light loop. A draw no light reaches, or one outside the shadow map, takes
// a variant without that work.
enum LitVariant : int { kLitLights = 1, kLitShadows = 2, kLitTerrain = 4, kLitInstanced = 8, kLitSpots = 16, kLitVariants = 32 };
// Terrain and instancing exclude each other. Of the 32 values, the eight with both bits set are
// refused, such as 12 (4 + 8) or 29 (16 + 8 + 4 + 1), while 5 (terrain with point lights) passes.
// litDefines still has text for the refused ones, so a caller that loops over the variants has to
// ask here first.
inline bool litVariantValid(int v) { return !((v & kLitTerrain) && (v & kLitInstanced)); }

// The four instance attributes are the columns of the model matrix, in order. Turning normals with
// its 3x3 part is right only under uniform scale, which alters their length but not their
// direction; the fragment stage normalises them again. Other draws bring uNormalMat, so they are
// not bound by that limit. vShadow is left in the light's clip space and is divided by w per pixel
// in shadowFactor. The world position w feeds lighting, fog and shadows alike, so all of them see
// the same point.
inline constexpr const char* kLitVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
#if INSTANCED
layout(location = 3) in vec4 aInst0;
layout(location = 4) in vec4 aInst1;
layout(location = 5) in vec4 aInst2;
layout(location = 6) in vec4 aInst3;
#else
uniform mat4 uModel;
uniform mat3 uNormalMat;
#endif
uniform mat4 uViewProj;
uniform mat4 uLightViewProj;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
#if SHADOWS
out vec4 vShadow;
#endif
void main() {
#if INSTANCED
    // Instances are rotated and uniformly scaled: the model's own 3x3 turns the normals.
    mat4 model = mat4(aInst0, aInst1, aInst2, aInst3);
    vec3 nrm = mat3(model) * aNormal;
#else
    mat4 model = uModel;
    vec3 nrm = uNormalMat * aNormal;
#endif
    vec4 w = model * vec4(aPos, 1.0);
    vWorld = w.xyz;
    vNormal = nrm;
    vUv = aUv;
#if SHADOWS
    vShadow = uLightViewProj * w;
#endif
    gl_Position = uViewProj * w;
}
)";

inline constexpr const char* kLitFragment = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
#if SHADOWS
in vec4 vShadow;
#endif
uniform vec4 uColor;
uniform sampler2D uTex;
uniform vec4 uTilingOffset;
uniform vec3 uAmbSky;
uniform vec3 uAmbEquator;
uniform vec3 uAmbGround;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform sampler2DShadow uShadowMap;
uniform int uLightCount;
uniform int uPointCount;
uniform vec4 uLightPos[8];
uniform vec4 uLightColor[8];
uniform vec4 uLightDir[8];
uniform vec3 uCamPos;
uniform int uFogOn;
uniform vec3 uFogColor;
uniform vec2 uFogRange;
uniform samplerCube uProbe;
uniform float uReflectivity;
uniform float uGloss;
uniform int uUnlit;
uniform float uExposure;
uniform sampler2D uDetail;
uniform sampler2D uTrack;
uniform vec4 uTrackRect;
out vec4 fragColor;

#if SHADOWS
// One tap: the map's linear filter already compares the four nearest texels and blends
// them, an edge about a texel wide (2-5 cm near the car, a few pixels on screen). Four
// spread taps softened it to about two texels for a tenth of the frame on llvmpipe.
float shadowFactor(vec3 n) {
    vec3 p = vShadow.xyz / vShadow.w * 0.5 + 0.5;
    if (p.x < 0.0 || p.x > 1.0 || p.y < 0.0 || p.y > 1.0 || p.z > 1.0) return 1.0;
    float bias = max(0.0025 * (1.0 - dot(n, -uSunDir)), 0.0008);
    return texture(uShadowMap, vec3(p.xy, p.z - bias));
}
#endif

// A shoulder that rolls the brightest channel off toward 1 while keeping the hue, so a
// surface next to a lamp stays its colour instead of clipping to white.
vec3 toneMap(vec3 c) {
    float m = max(c.r, max(c.g, c.b));
    const float knee = 0.7;
    if (m <= knee) return c;
    float t = (m - knee) / (1.0 - knee);
    return c * ((knee + (1.0 - knee) * t / (1.0 + t)) / m);
}

#if TERRAIN
// Grass, dirt, rock and mud by slope and height, each with its own grey detail channel
// (R grass, G dirt, B rock, A mud); a coarse second lookup breaks up the tiling. The
// material's texture is the dirt layer, so a level's choice of ground still shows.
vec3 terrainColor(vec3 n, vec3 dirt) {
    vec4 fine = texture(uDetail, vWorld.xz * 0.23);
    vec4 coarse = texture(uDetail, vWorld.xz * 0.021 + vec2(0.37, 0.71));
    float slope = 1.0 - n.y;
    float wRock = smoothstep(0.16, 0.30, slope + (coarse.b - 0.5) * 0.12);
    float wMud = (1.0 - wRock) * smoothstep(-0.2, -0.55, vWorld.y + (coarse.a - 0.5) * 0.5);
    float track = texture(uTrack, (vWorld.xz - uTrackRect.xy) * uTrackRect.zw).r;
    float wGrass = (1.0 - wRock - wMud) * smoothstep(0.50, 0.62, coarse.r + vWorld.y * 0.04 + slope * 0.6) * (1.0 - track);
    float wDirt = max(1.0 - wRock - wMud - wGrass, 0.0);
    vec3 grass = vec3(0.27, 0.34, 0.17) * (0.7 + 0.6 * fine.r);
    vec3 rock = vec3(0.48, 0.46, 0.43) * (0.55 + 0.9 * fine.b);
    vec3 mud = vec3(0.26, 0.19, 0.12) * (0.7 + 0.6 * fine.a);
    // The driven track is packed a shade darker than the open dirt.
    vec3 dirtCol = dirt * (0.75 + 0.5 * fine.g) * (1.0 - 0.18 * track);
    return grass * wGrass + dirtCol * wDirt + rock * wRock + mud * wMud;
}
#endif

void main() {
    vec4 base = uColor * texture(uTex, vUv * uTilingOffset.xy + uTilingOffset.zw);
    if (uUnlit == 1) { fragColor = base; return; }
    vec3 n = normalize(vNormal);
#if TERRAIN
    base.rgb = terrainColor(n, base.rgb);
#endif
    vec3 amb = n.y > 0.0 ? mix(uAmbEquator, uAmbSky, n.y) : mix(uAmbEquator, uAmbGround, -n.y);
    vec3 v = normalize(uCamPos - vWorld);
    float sunDiff = max(dot(n, -uSunDir), 0.0);
#if SHADOWS
    float sh = sunDiff > 0.0 ? shadowFactor(n) : 1.0;
#else
    float sh = 1.0;
#endif
    // The dim light (ambient, the moon) is lifted on a dark scene; the lamps are not.
    vec3 light = (amb + uSunColor * sunDiff * sh) * uExposure;
    // A matte material (the ground, most props) skips the highlight's pow altogether.
    vec3 spec = vec3(0.0);
    if (uGloss > 0.0) {
        vec3 h = normalize(-uSunDir + v);
        float specPow = mix(8.0, 128.0, uGloss);
        spec = uSunColor * pow(max(dot(n, h), 0.0), specPow) * uGloss * sh * step(0.0, sunDiff) * uExposure;
    }
#if LIGHTS || SPOTS
    // The point lights come first (uPointCount of them), then the spots. A software
    // rasteriser runs every branch of a block under a mask and a loop's body until all its
    // pixels leave it: a loop bounded by a constant is unrolled to all eight lights, and a
    // test at the top costs one more pass. So each loop tests at the bottom, and a variant
    // has a loop only when the draw has at least one light of its kind. uLightPos.w is
    // 1 / range: the attenuation reaches zero at the range and stays there.
    int i = 0;
#endif
#if LIGHTS
    do {
        vec3 d = uLightPos[i].xyz - vWorld;
        float dd = dot(d, d);
        float inv = inversesqrt(max(dd, 1e-8));
        float att = max(1.0 - dd * inv * uLightPos[i].w, 0.0);
        light += uLightColor[i].rgb * (max(dot(n, d), 0.0) * inv * att * att);
        ++i;
    } while (i < uPointCount);
#endif
#if SPOTS
    do {
        vec3 d = uLightPos[i].xyz - vWorld;
        float dd = dot(d, d);
        float inv = inversesqrt(max(dd, 1e-8));
        vec3 l = d * inv;
        // Smooth to zero at the range, and no brighter than the light's own colour near it.
        float att = max(1.0 - dd * inv * uLightPos[i].w, 0.0);
        att *= att;
        float c = dot(-l, uLightDir[i].xyz);
        att *= smoothstep(uLightDir[i].w, mix(uLightDir[i].w, 1.0, 0.25), c);
        light += uLightColor[i].rgb * max(dot(n, l), 0.0) * att;
        ++i;
    } while (i < uLightCount);
#endif
    vec3 col = base.rgb * light + spec;
    if (uReflectivity > 0.0) {
        vec3 rv = reflect(-v, n);
        col = mix(col, texture(uProbe, rv).rgb, uReflectivity);
    }
    col = toneMap(col);
    if (uFogOn == 1) {
        float f = clamp((length(uCamPos - vWorld) - uFogRange.x) / max(uFogRange.y - uFogRange.x, 0.001), 0.0, 1.0);
        col = mix(col, uFogColor, f);
    }
    fragColor = vec4(col, base.a);
}
)";

// Defines for one lit variant, placed before kLitVertex and kLitFragment.
inline const char* litDefines(int v) {
    // The position in the table is the variant's bit pattern, so the order of the rows must follow
    // LitVariant. Within a block of 16, l changes fastest (bit 1), then s (2), t (4) and i (8);
    // the second block sets p (16). Variant 5 lands on RB_LIT(1, 0, 1, 0, 0): lights and terrain
    // on, the rest off. Each name is defined as 0 or 1 rather than left out, because the shaders
    // test it with #if. The entries are string literals, so the returned pointer stays valid for
    // the whole run and is not to be freed.
    static const char* const table[kLitVariants] = {
#define RB_LIT(l, s, t, i, p) \
    "#define LIGHTS " #l "\n#define SHADOWS " #s "\n#define TERRAIN " #t "\n#define INSTANCED " #i "\n#define SPOTS " #p "\n"
#define RB_LIT16(p)                                                                                    \
    RB_LIT(0, 0, 0, 0, p), RB_LIT(1, 0, 0, 0, p), RB_LIT(0, 1, 0, 0, p), RB_LIT(1, 1, 0, 0, p),         \
        RB_LIT(0, 0, 1, 0, p), RB_LIT(1, 0, 1, 0, p), RB_LIT(0, 1, 1, 0, p), RB_LIT(1, 1, 1, 0, p),     \
        RB_LIT(0, 0, 0, 1, p), RB_LIT(1, 0, 0, 1, p), RB_LIT(0, 1, 0, 1, p), RB_LIT(1, 1, 0, 1, p),     \
        RB_LIT(0, 0, 1, 1, p), RB_LIT(1, 0, 1, 1, p), RB_LIT(0, 1, 1, 1, p), RB_LIT(1, 1, 1, 1, p)
        RB_LIT16(0), RB_LIT16(1),
#undef RB_LIT16
#undef RB_LIT
    };
    // The mask works because kLitVariants is a power of two; it keeps the index within 0..31, so
    // 37 reads entry 5. A new flag must double kLitVariants and the table with it.
    return table[v & (kLitVariants - 1)];
}

// Draws a mesh as the light sees it, using position alone. The transform has to match the one
// behind vShadow in kLitVertex: if the two differed, the depth stored here and the depth compared
// there would belong to different points, and shadows would shift or speckle.
inline constexpr const char* kDepthVertex = R"(
layout(location = 0) in vec3 aPos;
uniform mat4 uModel;
uniform mat4 uLightViewProj;
void main() { gl_Position = uLightViewProj * uModel * vec4(aPos, 1.0); }
)";

// Counterpart of kDepthVertex for instanced draws. The matrix columns sit at locations 3 to 6 as
// in kLitVertex, and 1 and 2 stay free for the normal and texture coordinate, so one vertex layout
// can serve both passes.
inline constexpr const char* kDepthInstancedVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 3) in vec4 aInst0;
layout(location = 4) in vec4 aInst1;
layout(location = 5) in vec4 aInst2;
layout(location = 6) in vec4 aInst3;
uniform mat4 uLightViewProj;
void main() { gl_Position = uLightViewProj * mat4(aInst0, aInst1, aInst2, aInst3) * vec4(aPos, 1.0); }
)";

// The constant colour carries no information. Depth comes from the rasteriser, through gl_Position
// of either depth vertex shader, and does not have to be written here.
inline constexpr const char* kDepthFragment = R"(
out vec4 fragColor;
void main() { fragColor = vec4(1.0); }
)";

// A full-screen triangle from gl_VertexID; no buffers needed.
inline constexpr const char* kFullscreenVertex = R"(
out vec2 vUv;
out vec2 vNdc;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    vUv = p;
    vNdc = p * 2.0 - 1.0;
    gl_Position = vec4(vNdc, 1.0, 1.0);
}
)";

// Gradient sky with a sun disc and its glow, and a layer of drifting clouds (value noise
// on a plane above the camera). Near the horizon it fades into the fog colour the lit
// surfaces fog to, so the far ground meets the sky without a seam. It depends on the
// direction alone, so it is drawn into the faces of a cube (the eye at the origin) and
// the screen reads that.
inline constexpr const char* kSkyFragment = R"(
in vec2 vUv;
in vec2 vNdc;
uniform mat4 uInvViewProj;
uniform vec3 uCamPos;
uniform vec4 uColor;
uniform vec4 _HorizonColor;
uniform vec4 _GroundColor;
uniform float _Exposure;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform float uExposure;
uniform int uFogOn;
uniform vec3 uFogColor;
uniform vec3 uHorizon;
uniform float uTime;
out vec4 fragColor;
float hash2(vec2 p) { return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453); }
float vnoise(vec2 p) {
    vec2 i = floor(p), f = fract(p);
    f = f * f * (3.0 - 2.0 * f);
    float a = hash2(i), b = hash2(i + vec2(1.0, 0.0)), c = hash2(i + vec2(0.0, 1.0)), d = hash2(i + vec2(1.0, 1.0));
    return mix(mix(a, b, f.x), mix(c, d, f.x), f.y);
}
vec3 toneMap(vec3 c) {
    c *= uExposure;
    float m = max(c.r, max(c.g, c.b));
    const float knee = 0.7;
    if (m <= knee) return c;
    float t = (m - knee) / (1.0 - knee);
    return c * ((knee + (1.0 - knee) * t / (1.0 + t)) / m);
}
void main() {
    vec4 p = uInvViewProj * vec4(vNdc, 1.0, 1.0);
    vec3 dir = normalize(p.xyz / p.w - uCamPos);
    vec3 horizon = uHorizon;
    vec3 col;
    if (dir.y >= 0.0) col = mix(horizon, uColor.rgb * _Exposure, pow(dir.y, 0.6));
    else col = mix(horizon, _GroundColor.rgb * _Exposure, pow(-dir.y, 0.4));
    vec3 toSun = -uSunDir;
    float sd = max(dot(dir, toSun), 0.0);
    vec3 sunTint = uSunColor / max(max(uSunColor.r, max(uSunColor.g, uSunColor.b)), 0.001);
    if (dir.y > 0.0) {
        // Clouds: two octaves on the plane y = 1 above the eye, thinning toward the horizon.
        vec2 q = dir.xz / (dir.y + 0.08) * 0.9 + vec2(uTime * 0.006, uTime * 0.002);
        float n = vnoise(q) * 0.65 + vnoise(q * 2.7 + 3.1) * 0.35;
        float cover = smoothstep(0.52, 0.78, n) * smoothstep(0.0, 0.25, dir.y);
        vec3 cloud = mix(horizon, vec3(1.0), 0.55) * _Exposure + sunTint * pow(sd, 8.0) * 0.25 * _Exposure;
        col = mix(col, cloud, cover * 0.85);
        col += sunTint * (pow(sd, 900.0) * 6.0 + pow(sd, 24.0) * 0.25) * _Exposure * (1.0 - cover);
    }
    col = toneMap(col);
    // The band at the horizon is the fog itself.
    if (uFogOn == 1) col = mix(uFogColor, col, smoothstep(0.0, 0.12, abs(dir.y)));
    fragColor = vec4(col, 1.0);
}
)";

// The screen's sky reads the baked sky cube. The direction to the far plane point, scaled
// by that point's w, is linear across the screen, so interpolating it per vertex points
// each pixel where its own inverse projection would.
inline constexpr const char* kSkyViewVertex = R"(
uniform mat4 uInvViewProj;
uniform vec3 uCamPos;
out vec3 vDir;
void main() {
    vec2 ndc = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    vec4 p = uInvViewProj * vec4(ndc, 1.0, 1.0);
    vDir = p.xyz - uCamPos * p.w;
    gl_Position = vec4(ndc, 1.0, 1.0);
}
)";

// vDir arrives unnormalised from kSkyViewVertex. That is enough, because a cube map lookup depends
// only on the direction of the vector and not on its length.
inline constexpr const char* kSkyViewFragment = R"(
in vec3 vDir;
uniform samplerCube uSkyCube;
out vec4 fragColor;
void main() { fragColor = vec4(texture(uSkyCube, vDir).rgb, 1.0); }
)";

// Goes with kFullscreenVertex, whose vertices 0, 1 and 2 get vUv (0,0), (2,0) and (0,2). The part
// of that triangle inside the screen spans exactly 0..1 on both axes, so the source texture is
// stretched over the whole target whatever the two sizes are.
inline constexpr const char* kCopyFragment = R"(
in vec2 vUv;
in vec2 vNdc;
uniform sampler2D _MainTex;
out vec4 fragColor;
void main() { fragColor = texture(_MainTex, vUv); }
)";

// Prefix of effect shaders loaded from content: their inputs.
inline constexpr const char* kEffectPrelude = R"(
in vec2 vUv;
in vec2 vNdc;
uniform sampler2D _MainTex;
uniform float _Time;
out vec4 fragColor;
)";

// aPos is in the same units as uScreen, with the origin at the bottom left and y upward: on an 800
// by 600 screen (0, 0) goes to (-1, -1) and (400, 300) to the centre. uScreen must not have a zero
// side, since it divides. The mode travels with each vertex, so quads of both modes can share one
// draw call.
inline constexpr const char* kUiVertex = R"(
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in float aMode;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
out float vMode;
void main() {
    vUv = aUv;
    vColor = aColor;
    vMode = aMode;
    gl_Position = vec4(aPos / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// With a mode above 0.5 the texture's red channel serves as coverage: red 0.5 under an opaque red
// vertex colour gives (1, 0, 0, 0.5). Otherwise the texel is multiplied by the colour, alpha
// included. The mode is interpolated, so all the vertices of a triangle need the same value, or it
// would switch partway across.
inline constexpr const char* kUiFragment = R"(
in vec2 vUv;
in vec4 vColor;
in float vMode;
uniform sampler2D uTex;
out vec4 fragColor;
void main() {
    vec4 t = texture(uTex, vUv);
    if (vMode > 0.5) t = vec4(1.0, 1.0, 1.0, t.r);
    fragColor = t * vColor;
}
)";

}  // namespace rb::shaders
