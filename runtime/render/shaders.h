#pragma once
// GLSL sources without their #version line (gl::versionHeader() adds it), written to
// compile both as GLSL 3.30 core and GLSL ES 3.00.
namespace rb::shaders {

inline constexpr int kMaxLights = 8;

inline constexpr const char* kLitVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat3 uNormalMat;
uniform mat4 uLightViewProj;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
out vec4 vShadow;
void main() {
    vec4 w = uModel * vec4(aPos, 1.0);
    vWorld = w.xyz;
    vNormal = uNormalMat * aNormal;
    vUv = aUv;
    vShadow = uLightViewProj * w;
    gl_Position = uViewProj * w;
}
)";

inline constexpr const char* kLitFragment = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
in vec4 vShadow;
uniform vec4 uColor;
uniform sampler2D uTex;
uniform vec4 uTilingOffset;
uniform vec3 uAmbSky;
uniform vec3 uAmbEquator;
uniform vec3 uAmbGround;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform int uShadowOn;
uniform sampler2DShadow uShadowMap;
uniform float uShadowTexel;
uniform int uLightCount;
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
out vec4 fragColor;

float shadowFactor(vec3 n) {
    if (uShadowOn == 0) return 1.0;
    vec3 p = vShadow.xyz / vShadow.w * 0.5 + 0.5;
    if (p.x < 0.0 || p.x > 1.0 || p.y < 0.0 || p.y > 1.0 || p.z > 1.0) return 1.0;
    float bias = max(0.0025 * (1.0 - dot(n, -uSunDir)), 0.0008);
    float s = 0.0;
    for (int y = -1; y <= 1; y += 2)
        for (int x = -1; x <= 1; x += 2)
            s += texture(uShadowMap, vec3(p.xy + vec2(float(x), float(y)) * uShadowTexel * 0.75, p.z - bias));
    return s * 0.25;
}

void main() {
    vec4 base = uColor * texture(uTex, vUv * uTilingOffset.xy + uTilingOffset.zw);
    if (uUnlit == 1) { fragColor = base; return; }
    vec3 n = normalize(vNormal);
    vec3 amb = n.y > 0.0 ? mix(uAmbEquator, uAmbSky, n.y) : mix(uAmbEquator, uAmbGround, -n.y);
    vec3 v = normalize(uCamPos - vWorld);
    float sunDiff = max(dot(n, -uSunDir), 0.0);
    float sh = sunDiff > 0.0 ? shadowFactor(n) : 1.0;
    vec3 h = normalize(-uSunDir + v);
    float specPow = mix(8.0, 128.0, uGloss);
    vec3 light = amb + uSunColor * sunDiff * sh;
    vec3 spec = uSunColor * pow(max(dot(n, h), 0.0), specPow) * uGloss * sh * step(0.0, sunDiff);
    for (int i = 0; i < 8; ++i) {
        if (i >= uLightCount) break;
        vec3 d = uLightPos[i].xyz - vWorld;
        float dist = length(d);
        vec3 l = d / max(dist, 0.0001);
        float att = clamp(1.0 - dist / uLightPos[i].w, 0.0, 1.0);
        att *= att;
        if (uLightColor[i].w > 1.5) {
            float c = dot(-l, uLightDir[i].xyz);
            att *= smoothstep(uLightDir[i].w, mix(uLightDir[i].w, 1.0, 0.25), c);
        }
        light += uLightColor[i].rgb * max(dot(n, l), 0.0) * att;
    }
    vec3 col = base.rgb * light + spec;
    if (uReflectivity > 0.0) {
        vec3 r = reflect(-v, n);
        col = mix(col, texture(uProbe, r).rgb, uReflectivity);
    }
    if (uFogOn == 1) {
        float f = clamp((length(uCamPos - vWorld) - uFogRange.x) / max(uFogRange.y - uFogRange.x, 0.001), 0.0, 1.0);
        col = mix(col, uFogColor, f);
    }
    fragColor = vec4(col, base.a);
}
)";

inline constexpr const char* kDepthVertex = R"(
layout(location = 0) in vec3 aPos;
uniform mat4 uModel;
uniform mat4 uLightViewProj;
void main() { gl_Position = uLightViewProj * uModel * vec4(aPos, 1.0); }
)";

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
out vec4 fragColor;
void main() {
    vec4 p = uInvViewProj * vec4(vNdc, 1.0, 1.0);
    vec3 dir = normalize(p.xyz / p.w - uCamPos);
    vec3 col;
    if (dir.y >= 0.0) col = mix(_HorizonColor.rgb, uColor.rgb, pow(dir.y, 0.6));
    else col = mix(_HorizonColor.rgb, _GroundColor.rgb, pow(-dir.y, 0.4));
    float sun = pow(max(dot(dir, -uSunDir), 0.0), 600.0);
    fragColor = vec4((col + vec3(sun)) * _Exposure, 1.0);
}
)";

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
