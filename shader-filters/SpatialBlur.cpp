/*
 * Plans the compute dispatches of a blur or mask pre-pass and generates the HLSL that executes
 * them. BuildSchedule turns the effect's controls into ordered entries, and Program emits one
 * entry point that branches on the kind each entry carries. A blur is one horizontal and one
 * vertical pass; a mask is a seed from the input's alpha followed by axis-by-axis growing or
 * shrinking. Entries must run in order, because each one after the first reads the texture its
 * predecessor wrote.
 */
#include "shader-filters/SpatialBlur.h"

#include "shader-filters/ShaderFilterErrors.h"

#include <algorithm>
#include <cmath>

namespace Orvex::ShaderFilters::Spatial
{
namespace
{

constexpr std::u16string_view kBoxBlur = u"orvex_shader_box_blur";
constexpr std::u16string_view kGaussianBlur = u"orvex_shader_gaussian_blur_simple";
constexpr std::u16string_view kShadowAdvance = u"orvex_shader_shadow_advance";
// A radius of 25 means 51 taps per pixel in each direction.
constexpr int kMaxRadius = 25;

// Finds the control's position in the definition and reads the uniform row at that position, so
// both must keep the same order. A match past index 63 counts as missing.
float Control(const ShaderFilterState& state, std::u16string_view id)
{
    const auto& parameters = state.definition->parameters;
    for (std::size_t i = 0; i < parameters.size() && i < 64; ++i)
    {
        if (parameters[i].id == id)
        {
            return state.uniforms.effectParameters[i][0];
        }
    }
    ThrowContract("Spatial filter control is unavailable.");
}

// Nearest integer, ties to the even one, whatever the floating-point environment.
double RoundHalfEven(double value)
{
    // Flooring keeps the fraction from 0 up to 1 for negative values too: -1.5 gives -2 and 0.5.
    const double lower = std::floor(value);
    const double fraction = value - lower;
    if (fraction > 0.5)
    {
        return lower + 1.0;
    }
    if (fraction < 0.5)
    {
        return lower;
    }
    // Exact ties land here: 2.5 stays 2, 3.5 becomes 4. Infinities arrive too, since their
    // fraction is NaN, and come out unchanged for the caller to clamp.
    return std::fmod(lower, 2.0) == 0.0 ? lower : lower + 1.0;
}

// Packs one dispatch's constants. What first and second mean depends on the kind: radius and
// gaussian flag for a blur, erode and border flags for a mask.
ScheduleEntry Entry(const ShaderFilterState& state, float kind, float first, float second, float stepX, float stepY,
                    std::uint32_t index)
{
    const OrvexShaderEffectUniforms& u = state.uniforms;
    ScheduleEntry entry;
    SpatialGeometry& g = entry.geometry;
    g.inputSize[0] = u.inputSize[0];
    g.inputSize[1] = u.inputSize[1];
    // The shader converts this float back to an integer and tests its bits: the low two for
    // premultiplication, 4 for ignored alpha, 8 for flipped rows.
    g.inputSize[2] = u.identity[3];
    g.inputSize[3] = u.inputSize[1] > 0.0F ? 1.0F / u.inputSize[1] : 0.0F;
    g.outputSize[0] = static_cast<float>(state.outputWidth);
    g.outputSize[1] = static_cast<float>(state.outputHeight);
    // Output uv is multiplied by this extent, the offset below is subtracted, and the result is
    // divided by the input size. With extent 120, offset 10 and input 100, uv 0.5 maps to 0.5 and
    // uv 0 to -0.1, outside the picture.
    g.outputSize[2] = u.outputToInput[0];
    g.outputSize[3] = u.outputToInput[1];
    g.mapping[0] = u.outputToInput[2];
    g.mapping[1] = u.outputToInput[3];
    g.mapping[2] = stepX;
    g.mapping[3] = stepY;
    g.operation[0] = kind;
    g.operation[1] = first;
    g.operation[2] = second;
    g.operation[3] = 0.0F;
    entry.index = index;
    return entry;
}

} // namespace

bool UsesSeparableBlur(const ShaderFilterDefinition& definition)
{
    return definition.id == kBoxBlur || definition.id == kGaussianBlur;
}

bool UsesSpatialPass(const ShaderFilterDefinition& definition)
{
    return UsesSeparableBlur(definition) || definition.id == kShadowAdvance;
}

// Whatever is not a separable blur is planned as a mask, so check UsesSpatialPass first; other
// definitions would be searched for glow controls.
std::vector<ScheduleEntry> BuildSchedule(const ShaderFilterState& state)
{
    std::vector<ScheduleEntry> schedule;
    if (UsesSeparableBlur(*state.definition))
    {
        const double strength = Control(state, u"Strength");
        // NaN has to go before the clamp, which would pass it through.
        const double rounded = std::isnan(strength) ? 0.0 : RoundHalfEven(strength);
        const auto radius = static_cast<float>(std::clamp(rounded, 0.0, static_cast<double>(kMaxRadius)));
        const float gaussian = state.definition->id == kGaussianBlur ? 1.0F : 0.0F;
        // The vertical pass reads texture 0, which is already premultiplied and in output
        // coordinates, so it does no mapping or alpha work. Radius 0 still runs both passes, each
        // with a single tap.
        schedule.push_back(Entry(state, kKindHorizontal, radius, gaussian, 0.0F, 0.0F, 0));
        schedule.push_back(Entry(state, kKindVertical, radius, gaussian, 0.0F, 0.0F, 1));
        return schedule;
    }
    const float erode = Control(state, u"glow_position") > 1.5F ? 1.0F : 0.0F;
    const float border = Control(state, u"ignore_source_border");
    const double size = Control(state, u"glow_size");
    // The seed alone is the finished mask when the size is zero, negative or NaN.
    schedule.push_back(Entry(state, kKindMaskSeed, erode, border, 0.0F, 0.0F, 0));
    if (size > 0.0)
    {
        // Each three-tap pass reaches three times as far as all before it together; the
        // last is shortened so that the reach is the size exactly.
        for (int axis = 0; axis < 2; ++axis)
        {
            const double extent = axis == 0 ? state.uniforms.outputToInput[0] : state.uniforms.outputToInput[1];
            double sum = 0.0;
            while (sum < size)
            {
                // After a reach of sum, the covered window is 2 * sum + 1 wide, so shifting by
                // that much adjoins the copies without a gap. Size 10 takes steps 1, 3 and 6,
                // reaching 1, 4 and 10.
                const double step = std::min(size - sum, 2.0 * sum + 1.0);
                const auto uvStep = static_cast<float>(extent > 0.0 ? step / extent : 0.0);
                // Writing the texture the previous entry did not write keeps source and target
                // apart. Both axes take equally many steps, so the final mask ends in texture 0,
                // whereas a blur ends in 1.
                schedule.push_back(Entry(state, kKindMaskStep, erode, border, axis == 0 ? uvStep : 0.0F,
                                         axis == 0 ? 0.0F : uvStep, 1 - schedule.back().index));
                sum += step;
            }
        }
    }
    return schedule;
}

std::string Program(RuntimeShaderTarget target, bool separable)
{
    std::string text = "#define SEPARABLE_BLUR ";
    text += separable ? '1' : '0';
    text += "\n#define IGNORE_ALPHA 4u\n#define BOTTOM_UP 8u\n";
    const bool spirv = target == RuntimeShaderTarget::Spirv;
    const bool metal = target == RuntimeShaderTarget::Metal;
    // Advances with each declaration, so the order of the calls below fixes the SPIR-V bindings:
    // constants 0, original 1, previous 2, next 3, sampler 4. Moving a call renumbers the rest.
    int binding = 0;
    const auto declare = [&](const char* declaration, const char* reg, const char* tail)
    {
        if (spirv)
        {
            text += "[[vk::binding(" + std::to_string(binding) + ",0)]]\n";
        }
        ++binding;
        text += declaration;
        if (!metal)
        {
            text += reg;
        }
        text += tail;
    };
    // These four vectors must stay in the order and size of SpatialGeometry, which is uploaded as
    // raw bytes.
    declare("cbuffer SpatialGeometry", " : register(b0)",
            "\n{\n    float4 inputSize;\n    float4 outputSize;\n    float4 mapping;\n    float4 operation;\n};\n");
    declare("Texture2D<float4> originalImage", " : register(t0)", ";\n");
    if (separable)
    {
        declare("Texture2D<float4> previousColor", " : register(t1)", ";\n");
        declare("RWTexture2D<float4> nextColor", " : register(u0)", ";\n");
    }
    else
    {
        declare("Texture2D<float> previousMask", " : register(t1)", ";\n");
        declare("RWTexture2D<float> nextMask", " : register(u0)", ";\n");
    }
    declare("SamplerState linearSampler", " : register(s0)", ";\n");
    // A blur divides by the weight of all taps, including those outside the picture, so edges
    // fade: a box of radius 1 at the first column of an opaque white row gives 2/3. The one-to-one
    // path must therefore clip only the loads, never the total. Gaussian weights fall to
    // exp(-0.5), about 0.61, at the radius itself. Mask steps take the minimum of three taps to
    // erode and the maximum to grow; outside taps read 0 unless erosion ignores the border.
    text += R"(
float2 SpatialInputUv(float2 uv)
{
    return (uv * outputSize.zw - mapping.xy) / inputSize.xy;
}

#if SEPARABLE_BLUR
float4 PremultipliedTap(float4 color, uint flags)
{
    if ((flags & IGNORE_ALPHA) != 0u)
    {
        color.a = 1.0;
    }
    if ((flags & 3u) == 0u)
    {
        color.rgb *= color.a;
    }
    return color;
}

// Where the output maps pixel for pixel onto the input, a tap is one integer load.
bool OneToOne()
{
    return all(outputSize.xy == inputSize.xy) && all(outputSize.zw == inputSize.xy) && all(mapping.xy == 0.0);
}

float4 HorizontalTap(float2 uv, int offset)
{
    float2 inputUv = SpatialInputUv(uv);
    inputUv.x += float(offset) / inputSize.x;
    if (inputUv.x < 0.0 || inputUv.x > 1.0 || inputUv.y < 0.0 || inputUv.y > 1.0)
    {
        return float4(0.0, 0.0, 0.0, 0.0);
    }
    uint flags = uint(inputSize.z);
    if ((flags & BOTTOM_UP) != 0u)
    {
        inputUv.y = 1.0 - inputUv.y;
    }
    return PremultipliedTap(originalImage.SampleLevel(linearSampler, inputUv, 0.0), flags);
}
#else
float MaskAt(float2 p)
{
    bool outside = p.x < 0.0 || p.x > 1.0 || p.y < 0.0 || p.y > 1.0;
    if (outside && !(operation.y > 0.5 && operation.z > 0.5))
    {
        return 0.0;
    }
    return previousMask.SampleLevel(linearSampler, saturate(p), 0.0);
}
#endif

[numthreads(8, 8, 1)]
void orvexSpatialFilter(uint3 id : SV_DispatchThreadID)
{
    if (float(id.x) >= outputSize.x || float(id.y) >= outputSize.y)
    {
        return;
    }
    float2 uv = (float2(id.xy) + 0.5) / outputSize.xy;
#if SEPARABLE_BLUR
    int r = int(operation.y);
    float4 sum = float4(0.0, 0.0, 0.0, 0.0);
    float total = 0.0;
    float spread = max(2.0 * float(r) * float(r), 1.0);
    bool gaussian = operation.z > 0.5;
    uint flags = uint(inputSize.z);
    // One loop per kind of tap, so that a software rasterizer that runs both sides of a
    // branch runs the taps of only one kind; taps outside the picture add only weight.
    for (int k = -r; k <= r; ++k)
    {
        total += gaussian ? exp(-float(k * k) / spread) : 1.0;
    }
    if (operation.x < 2.5 && OneToOne())
    {
        int x = int(id.x);
        int lo = max(-r, -x);
        int hi = min(r, int(inputSize.x) - 1 - x);
        int row = (flags & BOTTOM_UP) != 0u ? int(inputSize.y) - 1 - int(id.y) : int(id.y);
        bool ignoreAlpha = (flags & IGNORE_ALPHA) != 0u;
        float inside = 0.0;
        if (!ignoreAlpha && (flags & 3u) == 0u)
        {
            for (int offset = lo; offset <= hi; ++offset)
            {
                float weight = gaussian ? exp(-float(offset * offset) / spread) : 1.0;
                float4 color = originalImage.Load(int3(x + offset, row, 0));
                sum += float4(color.rgb * color.a, color.a) * weight;
            }
        }
        else
        {
            for (int offset = lo; offset <= hi; ++offset)
            {
                float weight = gaussian ? exp(-float(offset * offset) / spread) : 1.0;
                sum += originalImage.Load(int3(x + offset, row, 0)) * weight;
                inside += weight;
            }
            if (ignoreAlpha)
            {
                sum.a = inside;
            }
        }
    }
    else if (operation.x < 2.5)
    {
        for (int offset = -r; offset <= r; ++offset)
        {
            float weight = gaussian ? exp(-float(offset * offset) / spread) : 1.0;
            sum += HorizontalTap(uv, offset) * weight;
        }
    }
    else
    {
        int y = int(id.y);
        int lo = max(-r, -y);
        int hi = min(r, int(outputSize.y) - 1 - y);
        for (int offset = lo; offset <= hi; ++offset)
        {
            float weight = gaussian ? exp(-float(offset * offset) / spread) : 1.0;
            sum += previousColor.Load(int3(int(id.x), y + offset, 0)) * weight;
        }
    }
    nextColor[id.xy] = sum / max(total, 1.0);
#else
    float alpha;
    if (operation.x > 0.5)
    {
        float2 inputUv = SpatialInputUv(uv);
        bool outside = inputUv.x < 0.0 || inputUv.x > 1.0 || inputUv.y < 0.0 || inputUv.y > 1.0;
        bool ignoreBorder = operation.y > 0.5 && operation.z > 0.5;
        uint flags = uint(inputSize.z);
        inputUv = saturate(inputUv);
        if ((flags & BOTTOM_UP) != 0u)
        {
            inputUv.y = 1.0 - inputUv.y;
        }
        if (outside && !ignoreBorder)
        {
            alpha = 0.0;
        }
        else if ((flags & IGNORE_ALPHA) != 0u)
        {
            alpha = 1.0;
        }
        else
        {
            alpha = originalImage.SampleLevel(linearSampler, inputUv, 0.0).a;
        }
    }
    else
    {
        float a = MaskAt(uv);
        float b = MaskAt(uv + mapping.zw);
        float c = MaskAt(uv - mapping.zw);
        alpha = operation.y > 0.5 ? min(a, min(b, c)) : max(a, max(b, c));
    }
    nextMask[id.xy] = alpha;
#endif
}
)";
    return text;
}

} // namespace Orvex::ShaderFilters::Spatial
