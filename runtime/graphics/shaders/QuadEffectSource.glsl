// Reading and colour-adjusting the source of the quad effect shaders; needs the
// QuadEffect block as `fx`, ColorTransfer.glsl and `sourceTexture`.

bool InsideQuadSourceWindow(vec2 uv)
{
    return InsideSourceWindow(uv, fx.sourceUvBorderZero, vec2(fx.sourceUvMinX, fx.sourceUvMinY),
                              vec2(fx.sourceUvMaxX, fx.sourceUvMaxY));
}

// The source texel at uv as straight colour in sRGB-encoded values: opaque when forced,
// transfer decoded, premultiplied sources divided by their alpha.
vec4 ReadQuadSource(vec2 uv)
{
    vec4 texel = texture(sourceTexture, uv);
    if (fx.forceOpaqueSourceAlpha > 0.5)
    {
        texel.a = 1.0;
    }
    vec3 rgb = DecodeSourceTransfer(texel.rgb, fx.sourceTransferMode, fx.sourceTransferScale);
    if (fx.sourcePremultipliedAlpha > 0.5 && texel.a > 0.0)
    {
        rgb = fx.sourceLinearPremultipliedAlpha > 0.5 ? LinearToSrgb(SrgbToLinear(rgb) / texel.a)
                                                      : min(rgb / texel.a, vec3(1.0));
    }
    return vec4(rgb, texel.a);
}

// The 3 x 4 colour matrix of the adjustments: mul ⊙ (contrast · Hue · Sat · rgb +
// brightness) + add, with the luma weights (0.299, 0.587, 0.114) for saturation and the
// hue rotation about the grey axis.
mat4x3 ColorAdjustmentMatrix()
{
    const vec3 weights = vec3(0.299, 0.587, 0.114);
    const float s = fx.saturation;
    // Column-major: sat[c][r] is row r, column c.
    mat3 sat = mat3(s) + (1.0 - s) * mat3(weights.xxx, weights.yyy, weights.zzz);
    const float c = cos(fx.hueRadians);
    const float k = (1.0 - c) / 3.0;
    const float q = sin(fx.hueRadians) * 0.5773502691896257;
    // Row r has k - q at column r+1 and k + q at column r+2.
    mat3 hue = mat3(vec3(c + k, k + q, k - q), vec3(k - q, c + k, k + q), vec3(k + q, k - q, c + k));
    const vec3 mul = vec3(fx.colorMultiplyR, fx.colorMultiplyG, fx.colorMultiplyB);
    const vec3 add = vec3(fx.colorAddR, fx.colorAddG, fx.colorAddB);
    const mat3 linearPart = fx.contrast * hue * sat;
    mat4x3 m;
    for (int column = 0; column < 3; ++column)
    {
        m[column] = mul * linearPart[column];
    }
    m[3] = mul * fx.brightness + add;
    return m;
}

// Gamma after the matrix, on values clamped to 0..1.
vec3 ApplyGamma(vec3 rgb)
{
    rgb = clamp(rgb, vec3(0.0), vec3(1.0));
    return abs(fx.gamma - 1.0) > 1e-4 ? pow(rgb, vec3(1.0 / fx.gamma)) : rgb;
}
