#version 450
#extension GL_EXT_scalar_block_layout : require
// Converts one source video frame, given as its plane textures, into full-range RGB.
// Format kinds:
//   0 luma plane + interleaved chroma plane (R8/R16 and RG8/RG16)
//   1 three planes Y, Cb, Cr (R8 each)
//   2 and 10 one RGB(A) texture read as it stands (10 is floating point and unclamped)
//   3 and 4 packed 4:2:2 in RGBA8 texels of two pixels: 3 Y0 Cb Y1 Cr, 4 Cb Y0 Cr Y1
//   5 and 6 packed 24-bit in an R8 texture three texels a pixel: 5 B G R, 6 R G B
//   7 and 8 packed 16-bit in R16: 7 is 5-6-5 (red high), 8 is x-5-5-5 (red high)
// Any other kind gives transparent black. Texture coordinates arrive rotated and
// flipped by the caller's quad; they address the source picture.
layout(location = 0) in vec2 inTexCoord;
layout(location = 0) out vec4 outColor;
layout(binding = 0) uniform sampler2D plane0;
layout(binding = 1) uniform sampler2D plane1;
layout(binding = 2) uniform sampler2D plane2;
layout(binding = 4, scalar) uniform Constants
{
    float lumaOffset;
    float lumaScale;
    float chromaOffset;
    float chromaScale;
    float crToR;
    float cbToG;
    float crToG;
    float cbToB;
    float alphaMode;
    float formatKind;
    float rgbOffset;
    float rgbScale;
    float chromaSubsampleX;
    float chromaSubsampleY;
    float frameWidth;
    float frameHeight;
    // reserved[0] is 1 when the picture fills the left two thirds of the frame's width.
    float reserved[4];
} constants;

vec3 FromYCbCr(float y, float cb, float cr)
{
    const float luma = (y - constants.lumaOffset) * constants.lumaScale;
    const float blue = (cb - constants.chromaOffset) * constants.chromaScale;
    const float red = (cr - constants.chromaOffset) * constants.chromaScale;
    return vec3(luma + constants.crToR * red, luma + constants.cbToG * blue + constants.crToG * red,
                luma + constants.cbToB * blue);
}

vec3 RgbLevels(vec3 rgb)
{
    return (rgb - vec3(constants.rgbOffset)) * constants.rgbScale;
}

// The source pixel under the texture coordinate, kept inside the frame.
ivec2 SourcePixel(vec2 uv)
{
    const vec2 size = max(vec2(constants.frameWidth, constants.frameHeight), vec2(1.0));
    return ivec2(clamp(floor(uv * size), vec2(0.0), size - vec2(1.0)));
}

void main()
{
    vec2 uv = inTexCoord;
    if (constants.reserved[0] > 0.5)
    {
        uv.x *= 2.0 / 3.0;
    }
    const int kind = int(constants.formatKind + 0.5);
    vec4 color = vec4(0.0);
    if (kind == 0)
    {
        const vec2 chroma = texture(plane1, uv).rg;
        color = vec4(clamp(FromYCbCr(texture(plane0, uv).r, chroma.r, chroma.g), 0.0, 1.0), 1.0);
    }
    else if (kind == 1)
    {
        color = vec4(clamp(FromYCbCr(texture(plane0, uv).r, texture(plane1, uv).r, texture(plane2, uv).r), 0.0, 1.0),
                     1.0);
    }
    else if (kind == 2 || kind == 10)
    {
        const vec4 texel = texture(plane0, uv);
        const vec3 rgb = RgbLevels(texel.rgb);
        color = vec4(kind == 2 ? clamp(rgb, 0.0, 1.0) : rgb, constants.alphaMode < 0.0 ? 1.0 : texel.a);
    }
    else if (kind == 3 || kind == 4)
    {
        const ivec2 pixel = SourcePixel(uv);
        const vec4 pair = texelFetch(plane0, ivec2(pixel.x / 2, pixel.y), 0);
        const bool odd = (pixel.x & 1) == 1;
        const float y = kind == 3 ? (odd ? pair.b : pair.r) : (odd ? pair.a : pair.g);
        const float cb = kind == 3 ? pair.g : pair.r;
        const float cr = kind == 3 ? pair.a : pair.b;
        color = vec4(clamp(FromYCbCr(y, cb, cr), 0.0, 1.0), 1.0);
    }
    else if (kind == 5 || kind == 6)
    {
        const ivec2 pixel = SourcePixel(uv);
        const float first = texelFetch(plane0, ivec2(pixel.x * 3, pixel.y), 0).r;
        const float second = texelFetch(plane0, ivec2(pixel.x * 3 + 1, pixel.y), 0).r;
        const float third = texelFetch(plane0, ivec2(pixel.x * 3 + 2, pixel.y), 0).r;
        const vec3 rgb = kind == 5 ? vec3(third, second, first) : vec3(first, second, third);
        color = vec4(clamp(RgbLevels(rgb), 0.0, 1.0), 1.0);
    }
    else if (kind == 7 || kind == 8)
    {
        const uint word = uint(texelFetch(plane0, SourcePixel(uv), 0).r * 65535.0 + 0.5);
        const vec3 rgb = kind == 7 ? vec3(float((word >> 11) & 31u) / 31.0, float((word >> 5) & 63u) / 63.0,
                                          float(word & 31u) / 31.0)
                                   : vec3(float((word >> 10) & 31u) / 31.0, float((word >> 5) & 31u) / 31.0,
                                          float(word & 31u) / 31.0);
        color = vec4(clamp(RgbLevels(rgb), 0.0, 1.0), 1.0);
    }
    outColor = color;
}
