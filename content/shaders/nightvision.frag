// Night vision: the image's brightness lifted by _Power and shown as green phosphor,
// with grain (_Noise), a brightness wobble (_Flicker) and dark edges (_Vignette).
// Inputs from the effect prelude: _MainTex, _Time, vUv, vNdc, fragColor.
uniform float _Noise;
uniform float _Power;
uniform float _Flicker;
uniform float _Vignette;

highp float grain(highp vec2 p) {
    return fract(sin(dot(p, vec2(12.9898, 78.233))) * 43758.5453);
}

void main() {
    vec3 c = texture(_MainTex, vUv).rgb;
    float lum = dot(c, vec3(0.299, 0.587, 0.114));
    // An exposure curve: dark scenes come up, bright ones do not blow out.
    float lifted = 1.0 - exp(-lum * (1.0 + 8.0 * _Power));
    // New grain 24 times a second, one value per pixel.
    highp vec2 cell = floor(gl_FragCoord.xy) + vec2(floor(_Time * 24.0) * 17.0, 0.0);
    lifted += (grain(cell) - 0.5) * _Noise * 0.5;
    lifted *= 1.0 + _Flicker * 0.5 * sin(_Time * 37.0);
    float edge = clamp(1.0 - dot(vNdc, vNdc) * _Vignette * 0.1, 0.0, 1.0);
    vec3 phosphor = vec3(0.15, 1.0, 0.25);
    fragColor = vec4(phosphor * clamp(lifted, 0.0, 1.0) * edge, 1.0);
}
