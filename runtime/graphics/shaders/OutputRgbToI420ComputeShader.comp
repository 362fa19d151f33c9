#version 450
#extension GL_EXT_scalar_block_layout : require

// Packed RGB to planar 4:2:0 YUV for outputs that take CPU memory. Each invocation
// converts a run of eight pixels of one row: their luma as two little-endian words,
// and on even rows the chroma of the four 2x2 blocks the run starts, from the average
// of each block. Reads past the right or bottom edge repeat the last column or row;
// luma bytes of a run past the width land, as zeros, in the row's stride padding.
// `interleavedUv` selects NV12 (Cb Cr pairs in one plane) over I420.
layout(local_size_x = 8, local_size_y = 8, local_size_z = 1) in;

layout(push_constant, scalar) uniform OutputRgbToI420Constants
{
    uint outputWidth;
    uint outputHeight;
    uint yStrideBytes;
    uint chromaStrideBytes;
    uint yPlaneOffsetBytes;
    uint uPlaneOffsetBytes;
    uint vPlaneOffsetBytes;
    uint interleavedUv;
    vec4 yCoefficients;
    vec4 uCoefficients;
    vec4 vCoefficients;
}
k;

layout(set = 0, binding = 0) uniform sampler2D sourceTexture;

layout(set = 0, binding = 1, std430) buffer OutputBytes
{
    uint words[];
}
outputBytes;

vec3 Source(uint x, uint y)
{
    return texelFetch(sourceTexture, ivec2(min(x, k.outputWidth - 1u), min(y, k.outputHeight - 1u)), 0).rgb;
}

// clamp(dot((rgb, 1), c), 0, 1) x 255, rounded to the nearest integer, halves to even.
uint Sample(vec3 rgb, vec4 c)
{
    return uint(roundEven(clamp(dot(vec4(rgb, 1.0), c), 0.0, 1.0) * 255.0));
}

uint Word(uint b0, uint b1, uint b2, uint b3)
{
    return b0 | (b1 << 8) | (b2 << 16) | (b3 << 24);
}

void main()
{
    const uint x0 = gl_GlobalInvocationID.x * 8u;
    const uint y = gl_GlobalInvocationID.y;
    const uint w = k.outputWidth;
    if (y >= k.outputHeight || x0 >= w)
    {
        return;
    }
    vec3 top[8];
    uint luma[8];
    for (uint i = 0u; i < 8u; ++i)
    {
        top[i] = Source(x0 + i, y);
        luma[i] = x0 + i < w ? Sample(top[i], k.yCoefficients) : 0u;
    }
    const uint lumaAt = (k.yPlaneOffsetBytes + x0 + k.yStrideBytes * y) / 4u;
    outputBytes.words[lumaAt] = Word(luma[0], luma[1], luma[2], luma[3]);
    outputBytes.words[lumaAt + 1u] = Word(luma[4], luma[5], luma[6], luma[7]);
    if ((y & 1u) != 0u)
    {
        return;
    }
    uint cb[4];
    uint cr[4];
    for (uint j = 0u; j < 4u; ++j)
    {
        const uint xx = x0 + 2u * j;
        if (xx >= w)
        {
            cb[j] = 0u;
            cr[j] = 0u;
            continue;
        }
        const vec3 average = (top[2u * j] + top[2u * j + 1u] + Source(xx, y + 1u) + Source(xx + 1u, y + 1u)) * 0.25;
        cb[j] = Sample(average, k.uCoefficients);
        cr[j] = Sample(average, k.vCoefficients);
    }
    const uint chromaRow = k.chromaStrideBytes * (y / 2u);
    if (k.interleavedUv == 0u)
    {
        outputBytes.words[(k.uPlaneOffsetBytes + x0 / 2u + chromaRow) / 4u] = Word(cb[0], cb[1], cb[2], cb[3]);
        outputBytes.words[(k.vPlaneOffsetBytes + x0 / 2u + chromaRow) / 4u] = Word(cr[0], cr[1], cr[2], cr[3]);
    }
    else
    {
        const uint at = (k.uPlaneOffsetBytes + x0 + chromaRow) / 4u;
        outputBytes.words[at] = Word(cb[0], cr[0], cb[1], cr[1]);
        outputBytes.words[at + 1u] = Word(cb[2], cr[2], cb[3], cr[3]);
    }
}
