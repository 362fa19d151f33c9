#pragma once

// The text of every effect program: the common prefix (uniform block, textures,
// sampler, full-screen vertex stage, helper library), the effect's body and the
// fragment entry point; the user shader filter's body is the user's own source.
#include "shader-filters/ShaderFilterDefinitions.h"

#include <cstdint>
#include <optional>
#include <string>

namespace Orvex::ShaderFilters
{

enum class RuntimeShaderTarget : std::uint32_t
{
    Dxbc = 1,
    Spirv = 2,
    Metal = 3,
};

// This build runs its effects on Vulkan.
RuntimeShaderTarget CurrentRuntimeShaderTarget();

// The uniform block of every effect program, uploaded unchanged.
struct alignas(16) OrvexShaderEffectUniforms
{
    float inputSize[4];
    float outputSize[4];
    float outputToInput[4];
    float timing[4];
    float identity[4];
    float audio[4];
    float auxiliarySizes[3][4];
    float effectParameters[64][4];
};
static_assert(sizeof(OrvexShaderEffectUniforms) == 1168);

struct ShaderEffectProgramSource
{
    std::string source;
    std::string vertexSource;
    std::string vertexEntryPoint = "orvexVertex";
    std::string fragmentEntryPoint = "orvexFragment";
};

// Largest user shader text or file, in UTF-16 units or bytes.
inline constexpr std::size_t kMaxCustomShaderLength = 1048576;

std::optional<ShaderEffectProgramSource>
BuildShaderEffectProgram(const ShaderFilterDefinition& definition, RuntimeShaderTarget target,
                         const OrvexFilterProviderVisualInstanceConfig* config);
// The body of a catalogued effect, with the loop counts it compiles in taken from the
// configuration (the definition's defaults without one).
std::optional<std::string> EffectBody(const ShaderFilterDefinition& definition,
                                      const OrvexFilterProviderVisualInstanceConfig* config = nullptr);
// "#define c_<id> n" for each loop count the body compiles in; empty for most bodies.
std::string CompiledLoopCountDefines(const ShaderFilterDefinition& definition,
                                     const OrvexFilterProviderVisualInstanceConfig* config);
std::string P(const ShaderFilterDefinition& definition, std::u16string_view parameterId, char component);
std::u16string IndexedParameterId(const char* prefix, std::uint64_t index, const char* suffix);
std::u16string AsciiParameterId(const char* text);
std::string CommonVertexModule(RuntimeShaderTarget target);
std::string CommonModulePrefix(RuntimeShaderTarget target);
bool CustomBooleanValue(const ShaderFilterDefinition& definition, const OrvexFilterProviderVisualInstanceConfig* config,
                        std::u16string_view id);
std::u16string CustomTextValue(const ShaderFilterDefinition& definition,
                               const OrvexFilterProviderVisualInstanceConfig* config, std::u16string_view id);
// UTF-16 to UTF-8; an unpaired surrogate throws the given invalid-argument text.
std::string Utf16ToUtf8(std::u16string_view text, const char* invalidMessage);

} // namespace Orvex::ShaderFilters
