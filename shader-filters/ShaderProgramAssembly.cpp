/*
 * Builds the shader source text for a visual filter as a pair of strings, a vertex module and a
 * fragment module. BuildShaderEffectProgram either takes the user's own shader or asks EffectBody
 * for a built-in one, then joins the common prefix, that body and a generated fragment entry.
 * Numeric parameters reach the shader through the effectParameters array, where a parameter's
 * position in the definition is its slot, so the order of a definition's parameters matters to the
 * generated text. Bad settings are reported through ThrowInvalid and inconsistent definitions
 * through ThrowContract. No function here keeps state between calls.
 */
#include "shader-filters/ShaderProgramAssembly.h"

#include "shader-filters/FrameStyleBody.h"
#include "shader-filters/SelfieSegmentation.h"
#include "shader-filters/ShaderEffectBodies.h"
#include "shader-filters/ShaderFilterErrors.h"
#include "shader-filters/ShaderFilterState.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>

namespace Orvex::ShaderFilters
{
namespace
{

// The name of the function to call goes between the two halves. The leading newline matters: user
// text may end in a line comment without a line break, which would otherwise swallow the entry
// point. The uv is converted before the call, so effect functions work in input coordinates and
// can receive values outside 0 to 1 when the output is larger than the input.
constexpr const char* kFragmentEntryHead = "\n[shader(\"fragment\")]\nfloat4 orvexFragment(OrvexVertexOutput input) : "
                                           "SV_Target0\n{\n    return ";
constexpr const char* kFragmentEntryTail = "(OutputToInputUv(input.uv));\n}\n";

// The function named by apply must take a float2 and return a float4. The text also relies on
// OrvexVertexOutput and OutputToInputUv, so it only works in a module that starts with
// CommonModulePrefix.
std::string FragmentEntry(const char* apply)
{
    return std::string(kFragmentEntryHead) + apply + kFragmentEntryTail;
}

// Produces one oversized triangle from the vertex index alone, so the draw needs three vertices
// and no vertex buffer. Indices 0, 1 and 2 give uv (0, 0), (2, 0) and (0, 2), which puts x at -1,
// 3 and -1. The part inside the clip volume covers the whole target with uv running from 0 to 1.
std::string VertexStage(RuntimeShaderTarget target)
{
    // Vulkan's clip space has y pointing down, so uv (0, 0) is the top-left either way.
    const char* position =
        target == RuntimeShaderTarget::Spirv
            ? "    output.position = float4(output.uv.x * 2.0 - 1.0, output.uv.y * 2.0 - 1.0, 0.0, 1.0);\n"
            : "    output.position = float4(output.uv.x * 2.0 - 1.0, 1.0 - output.uv.y * 2.0, 0.0, 1.0);\n";
    return std::string(
               "struct OrvexVertexOutput\n{\n    float4 position : SV_Position;\n    float2 uv : TEXCOORD0;\n};\n"
               "[shader(\"vertex\")]\n"
               "OrvexVertexOutput orvexVertex(uint vertexId : SV_VertexID)\n{\n"
               "    OrvexVertexOutput output;\n"
               "    output.uv = float2(float((vertexId << 1) & 2u), float(vertexId & 2u));\n") +
           position + "    return output;\n}\n";
}

// The attribute applies to the declaration that follows it, so the result has to be appended
// directly before that declaration. Other targets get an empty string and rely on the register
// clauses alone.
std::string Binding(RuntimeShaderTarget target, int binding)
{
    if (target != RuntimeShaderTarget::Spirv)
    {
        return {};
    }
    return "[[vk::binding(" + std::to_string(binding) + ", 0)]]\n";
}

// Shared functions for effect bodies, which work with premultiplied colour. In identity.w, bit 8
// flips v, bit 4 forces alpha to 1, and either of the two lowest bits skips the multiplication by
// alpha. Alpha is forced first, so an opaque input keeps its rgb. SampleInput returns transparent
// outside 0 to 1, while SampleInputRepeat wraps with frac because the sampler clamps. An auxiliary
// image of zero width reads as transparent. With an input 100 wide, an output 120 wide and an
// offset of 10, output uv 0 maps to -0.1, which is transparent margin.
constexpr const char* kHelpers = R"(
float2 InputTextureUv(float2 uv)
{
    return (((uint)identity.w) & 8u) != 0u ? float2(uv.x, 1.0 - uv.y) : uv;
}

float4 InputPremultipliedColor(float4 color)
{
    uint flags = (uint)identity.w;
    if ((flags & 4u) != 0u)
    {
        color.a = 1.0;
    }
    if ((flags & 3u) == 0u)
    {
        color.rgb = color.rgb * color.a;
    }
    return color;
}

float4 SampleInput(float2 uv)
{
    if (uv.x < 0.0 || uv.x > 1.0 || uv.y < 0.0 || uv.y > 1.0)
    {
        return float4(0.0, 0.0, 0.0, 0.0);
    }
    return InputPremultipliedColor(inputImage.SampleLevel(linearClampSampler, InputTextureUv(uv), 0.0));
}

float4 SampleInputRepeat(float2 uv)
{
    return InputPremultipliedColor(inputImage.SampleLevel(linearClampSampler, InputTextureUv(frac(uv)), 0.0));
}

float4 SampleAuxiliary(int index, float2 uv)
{
    if (index == 0)
    {
        return auxiliarySizes[0].x > 0.0 ? auxiliaryImage0.SampleLevel(linearClampSampler, uv, 0.0) : float4(0.0, 0.0, 0.0, 0.0);
    }
    if (index == 1)
    {
        return auxiliarySizes[1].x > 0.0 ? auxiliaryImage1.SampleLevel(linearClampSampler, uv, 0.0) : float4(0.0, 0.0, 0.0, 0.0);
    }
    return auxiliarySizes[2].x > 0.0 ? auxiliaryImage2.SampleLevel(linearClampSampler, uv, 0.0) : float4(0.0, 0.0, 0.0, 0.0);
}

float2 OutputToInputUv(float2 outputUv)
{
    return (outputUv * outputToInput.xy - outputToInput.zw) * inputSize.zw;
}

float3 Unpremultiply(float4 color)
{
    return color.a > 0.000001 ? color.rgb / color.a : float3(0.0, 0.0, 0.0);
}

float4 Premultiply(float3 color, float alpha)
{
    return float4(saturate(color) * saturate(alpha), saturate(alpha));
}

float3 HueToRgb(float hue)
{
    return saturate(abs(frac(hue + float3(0.0, 0.666666667, 0.333333333)) * 6.0 - 3.0) - 1.0);
}

float3 RgbToHsv(float3 rgb)
{
    float maximum = max(rgb.r, max(rgb.g, rgb.b));
    float minimum = min(rgb.r, min(rgb.g, rgb.b));
    float chroma = maximum - minimum;
    float hue = 0.0;
    if (chroma > 0.000001)
    {
        if (maximum == rgb.r)
        {
            hue = frac((rgb.g - rgb.b) / chroma / 6.0);
        }
        else if (maximum == rgb.g)
        {
            hue = ((rgb.b - rgb.r) / chroma + 2.0) / 6.0;
        }
        else
        {
            hue = ((rgb.r - rgb.g) / chroma + 4.0) / 6.0;
        }
    }
    float saturation = maximum > 0.000001 ? chroma / maximum : 0.0;
    return float3(hue, saturation, maximum);
}

float3 HsvToRgb(float3 hsv)
{
    return ((HueToRgb(hsv.x) - 1.0) * hsv.y + 1.0) * hsv.z;
}

float3 RgbToHsl(float3 rgb)
{
    float maximum = max(rgb.r, max(rgb.g, rgb.b));
    float minimum = min(rgb.r, min(rgb.g, rgb.b));
    float chroma = maximum - minimum;
    float hue = RgbToHsv(rgb).x;
    float lightness = (maximum + minimum) * 0.5;
    float saturation = chroma > 0.000001 ? chroma / max(0.000001, 1.0 - abs(2.0 * lightness - 1.0)) : 0.0;
    return float3(hue, saturation, lightness);
}

float HslChannel(float p, float q, float t)
{
    t = frac(t);
    if (t < 1.0 / 6.0)
    {
        return p + (q - p) * 6.0 * t;
    }
    if (t < 0.5)
    {
        return q;
    }
    if (t < 2.0 / 3.0)
    {
        return p + (q - p) * (2.0 / 3.0 - t) * 6.0;
    }
    return p;
}

float3 HslToRgb(float3 hsl)
{
    if (hsl.y <= 0.000001)
    {
        return float3(hsl.z, hsl.z, hsl.z);
    }
    float q = hsl.z < 0.5 ? hsl.z * (1.0 + hsl.y) : hsl.z + hsl.y - hsl.z * hsl.y;
    float p = 2.0 * hsl.z - q;
    return float3(HslChannel(p, q, hsl.x + 1.0 / 3.0), HslChannel(p, q, hsl.x), HslChannel(p, q, hsl.x - 1.0 / 3.0));
}

float3 SrgbToLinear(float3 value)
{
    float3 low = value / 12.92;
    float3 high = pow(max(value + 0.055, 0.0) / 1.055, 2.4);
    return float3(value.r < 0.04045 ? low.r : high.r, value.g < 0.04045 ? low.g : high.g, value.b < 0.04045 ? low.b : high.b);
}

float3 LinearToSrgb(float3 value)
{
    float3 low = value * 12.92;
    float3 high = 1.055 * pow(max(value, 0.0), 1.0 / 2.4) - 0.055;
    return float3(value.r < 0.0031308 ? low.r : high.r, value.g < 0.0031308 ? low.g : high.g, value.b < 0.0031308 ? low.b : high.b);
}

float Hash21(float2 value)
{
    float2 v = frac(value * float2(123.34, 456.21));
    v = v + dot(v, v + 45.32);
    return frac(v.x * v.y);
}

float2 Hash22(float2 value)
{
    float first = Hash21(value);
    return float2(first, Hash21(value + first + 19.19));
}

float ValueNoise(float2 value)
{
    float2 cell = floor(value);
    float2 local = frac(value);
    float2 blend = local * local * (3.0 - 2.0 * local);
    float a = Hash21(cell);
    float b = Hash21(cell + float2(1.0, 0.0));
    float c = Hash21(cell + float2(0.0, 1.0));
    float d = Hash21(cell + float2(1.0, 1.0));
    return lerp(lerp(a, b, blend.x), lerp(c, d, blend.x), blend.y);
}

float FractalNoise(float2 value, int iterations)
{
    float sum = 0.0;
    float total = 0.0;
    float weight = 0.5;
    float2 position = value;
    [loop]
    for (int octave = 0; octave < 20; ++octave)
    {
        if (octave >= iterations)
        {
            break;
        }
        sum += ValueNoise(position) * weight;
        total += weight;
        weight *= 0.5;
        position = position * 2.03 + float2(17.1, 9.2);
    }
    return total > 0.0 ? sum / total : ValueNoise(value);
}

)";

// Returns the first match, or null when the definition lacks the id. The pointer refers into
// definition.parameters and is valid only as long as that container is unchanged.
const ShaderFilterParameter* FindParameter(const ShaderFilterDefinition& definition, std::u16string_view id)
{
    for (const ShaderFilterParameter& parameter : definition.parameters)
    {
        if (parameter.id == id)
        {
            return &parameter;
        }
    }
    return nullptr;
}

// Null means the setting was not configured, and callers then use the definition's default. The
// first entry with the id wins. The value kind is not examined here, so each caller has to check
// it before reading a typed field.
const OrvexFilterProviderParameterValue* ConfiguredValue(const OrvexFilterProviderVisualInstanceConfig* config,
                                                         std::u16string_view id)
{
    if (config == nullptr || config->values == nullptr)
    {
        return nullptr;
    }
    for (std::uint64_t i = 0; i < config->valueCount; ++i)
    {
        const OrvexFilterProviderParameterValue& value = config->values[i];
        // The null test must come before the string view is built, because a view cannot be
        // constructed from a null pointer.
        if (value.parameterId == nullptr || *value.parameterId == u'\0')
        {
            continue;
        }
        if (std::u16string_view(value.parameterId) == id)
        {
            return &value;
        }
    }
    return nullptr;
}

std::string ReadShaderFile(const std::u16string& name)
{
    if (name.empty())
    {
        ThrowInvalid("Custom shader file is not selected.");
    }
    const std::string path = Utf16ToUtf8(name, "Custom shader file is unavailable.");
    // Opening at the end lets tellg report the size, and binary mode keeps that size equal to the
    // number of bytes read.
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file)
    {
        ThrowInvalid("Custom shader file is unavailable.");
    }
    const std::streamoff size = file.tellg();
    // A failed tellg returns -1, so the lower bound catches that as well as an empty file. The
    // upper bound is tested before the buffer is allocated.
    if (size < 1 || size > static_cast<std::streamoff>(kMaxCustomShaderLength))
    {
        ThrowInvalid("Custom shader file size is invalid.");
    }
    std::string content(static_cast<std::size_t>(size), '\0');
    file.seekg(0);
    // A short read, for example when the file shrinks after it was measured, is rejected rather
    // than leaving zero bytes at the end. Content with an embedded zero byte is refused too.
    if (!file.read(content.data(), size) || file.gcount() != size || content.find('\0') != std::string::npos)
    {
        ThrowInvalid("Custom shader file content is invalid.");
    }
    // Removes a UTF-8 byte order mark. The casts are needed because plain char may be signed, in
    // which case the byte 0xEF would compare as -17. A file holding nothing but the mark becomes
    // empty here and is refused by the empty check in UserShaderProgram.
    if (content.size() >= 3 && static_cast<unsigned char>(content[0]) == 0xEF &&
        static_cast<unsigned char>(content[1]) == 0xBB && static_cast<unsigned char>(content[2]) == 0xBF)
    {
        content.erase(0, 3);
    }
    return content;
}

// Returns a program or throws; it does not use the empty optional. A complete override has to
// bring its own declarations and entry points, since nothing is added to it. Otherwise the text
// only has to define OrvexApply and can use all the helpers and bindings of the common prefix.
std::optional<ShaderEffectProgramSource> UserShaderProgram(const ShaderFilterDefinition& definition,
                                                           RuntimeShaderTarget target,
                                                           const OrvexFilterProviderVisualInstanceConfig* config)
{
    const bool fromFile = CustomBooleanValue(definition, config, u"from_file");
    const bool complete = CustomBooleanValue(definition, config, u"override_entire_effect");
    // Only the selected source is read, so a missing file does not matter while the inline text is
    // in use, and the reverse.
    std::string text = fromFile ? ReadShaderFile(CustomTextValue(definition, config, u"shader_file_name"))
                                : Utf16ToUtf8(CustomTextValue(definition, config, u"shader_text"),
                                              "Custom shader text contains invalid Unicode.");
    if (text.empty())
    {
        ThrowInvalid("Custom shader source is empty.");
    }
    ShaderEffectProgramSource program;
    if (complete)
    {
        // vertexSource stays at its default here, unlike in the assembled form below.
        program.source = std::move(text);
        return program;
    }
    program.vertexSource = CommonVertexModule(target);
    program.source = CommonModulePrefix(target);
    program.source += '\n';
    program.source += text;
    program.source += FragmentEntry("OrvexApply");
    return program;
}

// This is enough for padding and expanding: the size change happens in OutputToInputUv, and
// SampleInput makes the added margin transparent.
constexpr const char* kPassThroughBody = "float4 ApplyEffect(float2 uv){return SampleInput(uv);}";

// Blends an obscured colour over the source, weighted by the red channel of auxiliary image 0 and
// a percentage. The slots are literal, so the definition must list style, strength, blur radius,
// cell size and colour in that order. Style 0 is a 7 by 7 Gaussian blur, 1 a mosaic, and higher
// values a solid colour. Sample points stay half a texel inside the image, so transparent
// surroundings do not bleed in. For the mosaic, uv 0.37 on a width of 100 with cells of 10 samples
// at 0.35. The source alpha is kept.
constexpr const char* kFaceBlurBody = R"(float4 ApplyEffect(float2 uv)
{
    float4 source = SampleInput(uv);
    float coverage = SampleAuxiliary(0, uv).r * saturate(effectParameters[1].x * 0.01);
    if (coverage <= 0.0)
    {
        return source;
    }
    float style = effectParameters[0].x;
    float2 lowest = inputSize.zw * 0.5;
    float2 highest = 1.0 - inputSize.zw * 0.5;
    float4 obscured;
    if (style < 0.5)
    {
        float radius = effectParameters[2].x;
        float4 sum = float4(0.0, 0.0, 0.0, 0.0);
        float weights = 0.0;
        [loop]
        for (int y = -3; y <= 3; ++y)
        {
            [loop]
            for (int x = -3; x <= 3; ++x)
            {
                float weight = exp(-float(x * x + y * y) / 4.5);
                float2 offset = float2(float(x), float(y)) * radius / 3.0 * inputSize.zw;
                sum += SampleInput(clamp(uv + offset, lowest, highest)) * weight;
                weights += weight;
            }
        }
        obscured = sum / weights;
    }
    else if (style < 1.5)
    {
        float cell = effectParameters[3].x;
        float2 centre = (floor(uv * inputSize.xy / cell) + 0.5) * cell * inputSize.zw;
        obscured = SampleInput(clamp(centre, lowest, highest));
    }
    else
    {
        obscured = effectParameters[4];
        coverage = coverage * obscured.a;
        obscured.rgb = obscured.rgb * obscured.a;
    }
    float3 rgb = obscured.a > 0.00001 ? obscured.rgb / obscured.a : float3(0.0, 0.0, 0.0);
    return float4(lerp(source.rgb, rgb * source.a, coverage), source.a);
}
)";

} // namespace

// The target is fixed, so callers that pass this result on get explicit binding attributes and the
// vertex position with y pointing down.
RuntimeShaderTarget CurrentRuntimeShaderTarget()
{
    return RuntimeShaderTarget::Spirv;
}

// Strict conversion: an unpaired surrogate raises the caller's message instead of being replaced.
// Empty input gives an empty string, and embedded zero characters are passed through. The
// reservation is exact for ASCII only; other text makes the string grow.
std::string Utf16ToUtf8(std::u16string_view text, const char* invalidMessage)
{
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        char32_t code = text[i];
        if (code >= 0xD800 && code <= 0xDBFF)
        {
            // The length test comes first so that a high surrogate at the very end does not read
            // past the text.
            if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF)
            {
                ThrowInvalid(invalidMessage);
            }
            // Each half carries ten bits above 0x10000. For D83D DE00 this is 65536 + 61 * 1024 +
            // 512 = 128512, which is U+1F600.
            code = 0x10000 + (code - 0xD800) * 1024 + (text[i + 1] - 0xDC00);
            // Skips the low half, which the next pass would otherwise reject as unpaired.
            ++i;
        }
        else if (code >= 0xDC00 && code <= 0xDFFF)
        {
            ThrowInvalid(invalidMessage);
        }
        // The thresholds are the largest values that fit in one, two and three bytes, plus one.
        // U+00E9 becomes C3 A9, U+20AC becomes E2 82 AC, and U+1F600 becomes F0 9F 98 80.
        if (code < 0x80)
        {
            result.push_back(static_cast<char>(code));
        }
        else if (code < 0x800)
        {
            result.push_back(static_cast<char>(0xC0 | (code >> 6)));
            result.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
        else if (code < 0x10000)
        {
            result.push_back(static_cast<char>(0xE0 | (code >> 12)));
            result.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            result.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
        else
        {
            result.push_back(static_cast<char>(0xF0 | (code >> 18)));
            result.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
            result.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            result.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
    }
    return result;
}

// Uses the same VertexStage text that CommonModulePrefix embeds, so the vertex and fragment
// modules agree on the layout of OrvexVertexOutput.
std::string CommonVertexModule(RuntimeShaderTarget target)
{
    return "\n" + VertexStage(target);
}

// Vulkan binding numbers share one range within descriptor set 0, whereas the b, t and s registers
// count separately. That is why the auxiliary images are t1 to t3 but bindings 3 to 5, with the
// sampler at 2. These numbers are a contract with the code that binds the resources.
std::string CommonModulePrefix(RuntimeShaderTarget target)
{
    std::string prefix;
    prefix.reserve(8192);
    prefix += Binding(target, 0);
    // Member order and array lengths must match the OrvexShaderEffectUniforms block that is
    // uploaded, or the shader reads values from the wrong fields. Everything is a float4, so the
    // arrays have no hidden padding and the block takes 73 * 16 = 1168 bytes.
    prefix +=
        "cbuffer OrvexShaderEffectUniforms : register(b0)\n{\n"
        "    float4 inputSize;\n    float4 outputSize;\n    float4 outputToInput;\n    float4 timing;\n"
        "    float4 identity;\n    float4 audio;\n    float4 auxiliarySizes[3];\n    float4 effectParameters[64];\n"
        "};\n";
    prefix += Binding(target, 1);
    prefix += "Texture2D<float4> inputImage : register(t0);\n";
    prefix += Binding(target, 3);
    prefix += "Texture2D<float4> auxiliaryImage0 : register(t1);\n";
    prefix += Binding(target, 4);
    prefix += "Texture2D<float4> auxiliaryImage1 : register(t2);\n";
    prefix += Binding(target, 5);
    prefix += "Texture2D<float4> auxiliaryImage2 : register(t3);\n";
    prefix += Binding(target, 2);
    prefix += "SamplerState linearClampSampler : register(s0);\n\n";
    // The fragment module needs this too, because its entry point takes OrvexVertexOutput as
    // input.
    prefix += VertexStage(target);
    prefix += kHelpers;
    return prefix;
}

// Turns a parameter id into the shader expression that reads it. The third parameter with
// component x gives effectParameters[2].x. The position in the definition is the slot, and the
// array declared in CommonModulePrefix has slots 0 to 63.
std::string P(const ShaderFilterDefinition& definition, std::u16string_view parameterId, char component)
{
    for (std::size_t i = 0; i < definition.parameters.size(); ++i)
    {
        if (definition.parameters[i].id == parameterId)
        {
            return "effectParameters[" + std::to_string(i) + "]." + component;
        }
    }
    // A body asking for an id its definition lacks is a mismatch between the two, not a bad user
    // setting, hence the contract error.
    ThrowContract("Shader effect implementation is missing a required parameter.");
}

std::u16string IndexedParameterId(const char* prefix, std::uint64_t index, const char* suffix)
{
    // The largest 64-bit value has 20 digits, so the conversion cannot run out of room and its
    // error code needs no check. No terminator is written; the returned end pointer marks where
    // the digits stop.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof(digits), index).ptr;
    return A(prefix) + std::u16string(digits, end) + A(suffix);
}

std::u16string AsciiParameterId(const char* text)
{
    return A(text);
}

// The definition must declare the id even when the configuration supplies a value. A configured
// value of another kind is an error and does not fall back to the default.
bool CustomBooleanValue(const ShaderFilterDefinition& definition, const OrvexFilterProviderVisualInstanceConfig* config,
                        std::u16string_view id)
{
    const ShaderFilterParameter* parameter = FindParameter(definition, id);
    if (parameter == nullptr)
    {
        ThrowContract("Custom shader boolean contract is incomplete.");
    }
    if (const OrvexFilterProviderParameterValue* value = ConfiguredValue(config, id))
    {
        if (value->valueKind != ORVEX_FILTER_PROVIDER_VALUE_BOOLEAN)
        {
            ThrowInvalid("Custom shader boolean setting is invalid.");
        }
        return value->booleanValue != 0;
    }
    // Only the exact lower-case words are accepted as defaults; anything else is a contract error.
    if (parameter->defaultText == u"true")
    {
        return true;
    }
    if (parameter->defaultText == u"false")
    {
        return false;
    }
    ThrowContract("Custom shader boolean default is invalid.");
}

// An empty configured text is returned as empty, while a null text pointer is an error. The length
// limit applies to configured text only, not to the default.
std::u16string CustomTextValue(const ShaderFilterDefinition& definition,
                               const OrvexFilterProviderVisualInstanceConfig* config, std::u16string_view id)
{
    const ShaderFilterParameter* parameter = FindParameter(definition, id);
    if (parameter == nullptr)
    {
        ThrowContract("Custom shader text contract is incomplete.");
    }
    if (const OrvexFilterProviderParameterValue* value = ConfiguredValue(config, id))
    {
        if (value->valueKind != ORVEX_FILTER_PROVIDER_VALUE_TEXT || value->textValue == nullptr)
        {
            ThrowInvalid("Custom shader text setting is invalid.");
        }
        std::size_t length = 0;
        // Counts by hand so that the scan stops at the limit instead of running on to a distant
        // terminator. Exactly kMaxCustomShaderLength units are accepted; one more throws.
        while (value->textValue[length] != u'\0')
        {
            if (++length > kMaxCustomShaderLength)
            {
                ThrowInvalid("Custom shader text exceeds the supported limit.");
            }
        }
        return std::u16string(value->textValue, length);
    }
    return parameter->defaultText;
}

// Writes one line such as "#define c_<id> 13" for each loop count of the definition. The counts
// become part of the source, so changing one means building the program again, unlike parameters
// read from the uniform block.
std::string CompiledLoopCountDefines(const ShaderFilterDefinition& definition,
                                     const OrvexFilterProviderVisualInstanceConfig* config)
{
    std::string text;
    for (const CompiledLoopCount& count : CompiledLoopCounts(definition))
    {
        const std::u16string id = A(count.id);
        const ShaderFilterParameter* parameter = FindParameter(definition, id);
        if (parameter == nullptr)
        {
            ThrowContract("Shader effect implementation is missing a required parameter.");
        }
        const OrvexFilterProviderParameterValue* value = ConfiguredValue(config, id);
        // A configured value of another kind is passed over in favour of the default here, whereas
        // CustomBooleanValue and CustomTextValue throw.
        double number = value != nullptr && value->valueKind == ORVEX_FILTER_PROVIDER_VALUE_NUMBER
                            ? value->numberValue
                            : ParseNumber(parameter->defaultText);
        // This has to happen before the cast: clamp lets NaN through, and converting NaN to int is
        // undefined. Infinity also becomes the minimum, not the maximum. With a range of 1 to 32,
        // 12.6 gives 13, 500 gives 32 and NaN gives 1.
        number = std::isfinite(number) ? std::round(number) : count.minimum;
        const int clamped = static_cast<int>(std::clamp<double>(number, count.minimum, count.maximum));
        text += "#define c_" + std::string(count.id) + ' ' + std::to_string(clamped) + '\n';
    }
    return text;
}

// Matches the individually handled effects first and then tries the families. An empty result
// means that no body exists for this definition. Every body has to define ApplyEffect, which the
// generated entry point calls.
std::optional<std::string> EffectBody(const ShaderFilterDefinition& definition,
                                      const OrvexFilterProviderVisualInstanceConfig* config)
{
    if (definition.id == u"orvex_shader_padding" || definition.id == u"orvex_shader_expand")
    {
        return std::string(kPassThroughBody);
    }
    if (FaceBlur::IsFaceBlur(definition))
    {
        return std::string(kFaceBlurBody);
    }
    if (definition.id == u"orvex_shader_frame_style")
    {
        return FrameStyleBody(definition);
    }
    if (definition.id == u"orvex_ai_background_removal")
    {
        return std::string(SelfieSegmentation::EffectBodyText());
    }
    // A family returns an empty optional for a definition it does not handle, and the first one
    // that answers wins, so the order decides if two accept the same effect. All of them must
    // share one signature for the list to compile.
    for (const auto family : {OutlineGlowBody, ColourToneBody, GeometryBody, ShapeFillBody, StylizeBody,
                              AuxiliaryImageBody, DisplacementWarpBody, ProceduralClockBody, AnimatedPatternBody})
    {
        if (std::optional<std::string> body = family(definition))
        {
            // The defines come first because a macro only affects text after it. The bodies
            // returned earlier in this function get no defines.
            return CompiledLoopCountDefines(definition, config) + *body;
        }
    }
    return std::nullopt;
}

// An empty result means the definition has no built-in body; invalid settings and broken
// definitions throw instead. For built-in effects the configuration alters the text only through
// the compiled loop counts.
std::optional<ShaderEffectProgramSource> BuildShaderEffectProgram(const ShaderFilterDefinition& definition,
                                                                  RuntimeShaderTarget target,
                                                                  const OrvexFilterProviderVisualInstanceConfig* config)
{
    // Handled before EffectBody because the user's text defines OrvexApply, or a complete program,
    // rather than ApplyEffect.
    if (definition.id == u"orvex_shader_filter")
    {
        return UserShaderProgram(definition, target, config);
    }
    std::optional<std::string> body = EffectBody(definition, config);
    if (!body)
    {
        return std::nullopt;
    }
    ShaderEffectProgramSource program;
    program.vertexSource = CommonVertexModule(target);
    program.source = CommonModulePrefix(target);
    program.source += *body;
    program.source += FragmentEntry("ApplyEffect");
    return program;
}

} // namespace Orvex::ShaderFilters
