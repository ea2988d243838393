// Night vision: the image's brightness lifted by _Power and shown as green phosphor,
// with grain (_Noise), a brightness wobble (_Flicker) and dark edges (_Vignette).
// Inputs from the effect prelude: _MainTex, _Time, vUv, vNdc, fragColor.
// Cheap arithmetic only (no exp, no per-pixel sine): software rasterisers run it too.
uniform float _Noise;
uniform float _Power;
uniform float _Flicker;
uniform float _Vignette;

// A hash without sine: fract of scaled products, one value per pixel and grain frame.
highp float grain(highp vec2 p) {
    highp vec3 q = fract(vec3(p.xyx) * 0.1031);
    q += dot(q, q.yzx + 33.33);
    return fract((q.x + q.y) * q.z);
}

void main() {
    vec3 c = texture(_MainTex, vUv).rgb;
    float lum = dot(c, vec3(0.299, 0.587, 0.114));
    // An exposure curve: dark scenes come up, bright ones do not blow out.
    float k = lum * (2.0 + 16.0 * _Power);
    float lifted = k / (1.0 + k);
    // New grain 24 times a second.
    highp vec2 cell = floor(gl_FragCoord.xy) + vec2(floor(_Time * 24.0) * 17.0, 0.0);
    lifted += (grain(cell) - 0.5) * _Noise * 0.5;
    lifted *= 1.0 + _Flicker * 0.5 * sin(_Time * 37.0);
    float edge = clamp(1.0 - dot(vNdc, vNdc) * _Vignette * 0.1, 0.0, 1.0);
    vec3 phosphor = vec3(0.15, 1.0, 0.25);
    fragColor = vec4(phosphor * clamp(lifted, 0.0, 1.0) * edge, 1.0);
}
