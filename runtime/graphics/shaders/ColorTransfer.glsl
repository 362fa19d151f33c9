// Transfer functions shared by the textured shaders. Pictures are drawn in sRGB-encoded
// values; linear sources are encoded and PQ sources decoded, scaled (125 maps 80 cd/m²
// to 1) and encoded, clipping above white.
vec3 SrgbToLinear(vec3 c)
{
    c = max(c, vec3(0.0));
    return mix(c / 12.92, pow((c + 0.055) / 1.055, vec3(2.4)), greaterThan(c, vec3(0.04045)));
}

vec3 LinearToSrgb(vec3 c)
{
    c = clamp(c, vec3(0.0), vec3(1.0));
    return mix(c * 12.92, 1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055, greaterThan(c, vec3(0.0031308)));
}

vec3 PqToLinear(vec3 c)
{
    const float m1 = 0.1593017578125;
    const float m2 = 78.84375;
    const float c1 = 0.8359375;
    const float c2 = 18.8515625;
    const float c3 = 18.6875;
    const vec3 p = pow(clamp(c, vec3(0.0), vec3(1.0)), vec3(1.0 / m2));
    return pow(max(p - c1, vec3(0.0)) / (c2 - c3 * p), vec3(1.0 / m1));
}

// Mode 0 keeps the values, 1 encodes linear light, 2 decodes PQ first.
vec3 DecodeSourceTransfer(vec3 c, float mode, float scale)
{
    if (mode > 1.5)
    {
        return LinearToSrgb(PqToLinear(c) * scale);
    }
    if (mode > 0.5)
    {
        return LinearToSrgb(c * scale);
    }
    return c;
}

// Premultiplies straight colour by its alpha in linear light.
vec3 PremultiplyInLinearLight(vec3 c, float alpha)
{
    return LinearToSrgb(SrgbToLinear(c) * alpha);
}

bool InsideSourceWindow(vec2 uv, float borderZero, vec2 minimum, vec2 maximum)
{
    return borderZero < 0.5 || (all(greaterThanEqual(uv, minimum)) && all(lessThanEqual(uv, maximum)));
}
