#pragma once

// The bodies of the catalogue's effects, one file per family, each found by the
// definition's exact effect id. A body names its parameters through macros defined
// at its top, each expanding to the parameter's slot in the definition, so a body
// never depends on the order a definition lists its parameters in.
#include "shader-filters/ShaderFilterDefinitions.h"

#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Orvex::ShaderFilters
{

// "#define p_<id> effectParameters[i].x" for each id; throws the program assembly's
// logic error for an id the definition lacks.
std::string ParameterDefines(const ShaderFilterDefinition& definition, std::initializer_list<const char*> ids);
std::string ParameterDefines(const ShaderFilterDefinition& definition, const std::vector<const char*>& ids);
// "#define p_<id> float4(effectParameters[i].x, .y, .z, .w)" for a colour read whole.
std::string ColorDefine(const ShaderFilterDefinition& definition, const char* id);

// One body of a family's table: its effect id, the parameters it reads and its text.
struct EffectBodyEntry
{
    std::u16string_view id;
    std::vector<const char*> parameters;
    const char* text;
};

// The entry whose id is the definition's exact effect id, or null.
const EffectBodyEntry* FindEffectBody(std::span<const EffectBodyEntry> table, const ShaderFilterDefinition& definition);

// Colour, tone, opacity and noise effects.
std::optional<std::string> ColourToneBody(const ShaderFilterDefinition& definition);
// Geometry, distortion and pixelation effects.
std::optional<std::string> GeometryBody(const ShaderFilterDefinition& definition);
// Outline, glow, shadow and blur effects.
std::optional<std::string> OutlineGlowBody(const ShaderFilterDefinition& definition);

// A loop count a body compiles in, so that the compiler sees the trip count and can
// unroll the loop and fold its angles and weights: the number parameter it comes from
// and the range its value is rounded and clamped into. The body reads it as c_<id>; a
// program is built for each set of counts.
struct CompiledLoopCount
{
    const char* id;
    int minimum;
    int maximum;
};
// The counts the definition's body compiles in (none for most bodies).
std::span<const CompiledLoopCount> CompiledLoopCounts(const ShaderFilterDefinition& definition);
// Warps, pins, shape masks and borders, pixel repair and colour fills.
std::optional<std::string> ShapeFillBody(const ShaderFilterDefinition& definition);
// Blur, edge, relief, sketch, colour and retro pattern effects.
std::optional<std::string> StylizeBody(const ShaderFilterDefinition& definition);
// Effects that combine the input with auxiliary images.
std::optional<std::string> AuxiliaryImageBody(const ShaderFilterDefinition& definition);
// Displacement maps, the page peel and the kernel blurs.
std::optional<std::string> DisplacementWarpBody(const ShaderFilterDefinition& definition);
// Procedural scenes that draw their own picture, and the clocks.
std::optional<std::string> ProceduralClockBody(const ShaderFilterDefinition& definition);
// Time-driven distortions, light and colour laid over the picture, and generated patterns.
std::optional<std::string> AnimatedPatternBody(const ShaderFilterDefinition& definition);

} // namespace Orvex::ShaderFilters
