/*
 * Turns the host's face boxes into compute work that draws a coverage mask, and supplies the
 * shader that does the drawing. The CPU side checks the boxes and packs them, four at a time, into
 * constant blocks whose layout must match the shader's cbuffer. Each dispatch reads the mask left
 * by the one before it and keeps the larger coverage, so the list has to run in order.
 */
#include "shader-filters/SelectedFaceMask.h"

#include "shader-filters/ShaderFilterErrors.h"

#include <algorithm>
#include <cmath>

namespace Orvex::ShaderFilters::FaceBlur
{

std::vector<Dispatch> PrepareSelected(const OrvexFilterProviderVisualFrame& frame, const ShaderFilterState& state)
{
    const std::uint32_t count = frame.faceBoundCount;
    if (count > kMaxSelectedFaces || (count > 0 && frame.faceBounds == nullptr))
    {
        ThrowInvalid("Selected face coverage is invalid.");
    }
    const auto& parameters = state.uniforms.effectParameters;
    std::vector<Dispatch> list;
    // Taking at least 1 gives an empty frame one pass with no boxes, which clears the mask. Six
    // boxes give two batches, of four and two.
    for (std::uint32_t batch = 0; 4 * batch < std::max<std::uint32_t>(count, 1); ++batch)
    {
        Dispatch dispatch;
        dispatch.kernel = kMaskKernel;
        const std::uint32_t first = 4 * batch;
        const std::uint32_t boxes = count > first ? std::min<std::uint32_t>(4, count - first) : 0;
        for (std::uint32_t b = 0; b < boxes; ++b)
        {
            for (std::uint32_t c = 0; c < 4; ++c)
            {
                const float value = frame.faceBounds[(first + b) * 4 + c];
                // NaN or infinity would spread through the shader's arithmetic into the mask, so
                // one such value rejects the whole frame.
                if (!std::isfinite(value))
                {
                    ThrowInvalid("Selected face bounds are invalid.");
                }
                dispatch.constants[b * 4 + c] = value;
            }
        }
        // detection = (box count, reset flag, 0, 0); maskInfo = (expansion, feather, ellipse, 0).
        dispatch.constants[20] = static_cast<float>(boxes);
        // Only the first batch starts from zero coverage; a reset in a later batch would erase the
        // faces already drawn.
        dispatch.constants[21] = batch == 0 ? 1.0F : 0.0F;
        // Percentages become fractions: a value of 50 gives 0.5, which makes each box half as
        // large again around its centre.
        dispatch.constants[24] = parameters[6][0] / 100.0F;
        dispatch.constants[25] = parameters[7][0] / 100.0F;
        dispatch.constants[26] = parameters[5][0];
        // 320 / 8 = 40 groups per axis, matching the shader's 8 by 8 thread group.
        dispatch.groupsX = kMaskSize / 8;
        dispatch.groupsY = kMaskSize / 8;
        list.push_back(dispatch);
    }
    return list;
}

std::string SelectedMaskShader(RuntimeShaderTarget target)
{
    // The explicit binding numbers are written only for SPIR-V; other targets rely on the
    // registers.
    const bool spirv = target == RuntimeShaderTarget::Spirv;
    std::string text;
    text += spirv ? "[[vk::binding(0, 0)]]\n" : "";
    text += "cbuffer Configuration : register(b0)\n{\n    float4 boxes[4];\n    float4 sourceInfo;\n"
            "    float4 detection;\n    float4 maskInfo;\n};\n";
    text += spirv ? "[[vk::binding(1, 0)]]\n" : "";
    // Distance is measured in half-sizes from the box centre, so 1.0 is the edge and coverage
    // fades to zero at 1 + feather. A box from 0.2 to 0.6 with expansion 0.5 has centre 0.4 and
    // half-size 0.3, so it covers 0.1 to 0.7 fully. The ellipse flag selects round instead of
    // rectangular distance.
    text += R"(RWTexture2D<float4> maskImage : register(u0);

[numthreads(8, 8, 1)]
void orvexFaceMask(uint3 id : SV_DispatchThreadID)
{
    if (id.x >= 320u || id.y >= 320u)
    {
        return;
    }
    float2 uv = (float2(id.xy) + 0.5) / 320.0;
    float coverage = detection.y > 0.5 ? 0.0 : maskImage[id.xy].r;
    int count = (int)floor(detection.x);
    for (int i = 0; i < 4; ++i)
    {
        if (i >= count)
        {
            break;
        }
        float4 b = boxes[i];
        float2 halfSize = max(float2(b.z - b.x, b.w - b.y) * 0.5 * (1.0 + maskInfo.x), 0.0001);
        float2 centre = float2(b.x + b.z, b.y + b.w) * 0.5;
        float2 local = abs(uv - centre) / halfSize;
        float distance = maskInfo.z > 0.5 ? length(local) : max(local.x, local.y);
        float feather = max(0.001, maskInfo.y);
        coverage = max(coverage, 1.0 - smoothstep(1.0, 1.0 + feather, distance));
    }
    maskImage[id.xy] = float4(coverage, coverage, coverage, 1.0);
}
)";
    return text;
}

} // namespace Orvex::ShaderFilters::FaceBlur
