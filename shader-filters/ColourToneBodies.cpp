#include "shader-filters/ShaderEffectBodies.h"

#include "shader-filters/ShaderProgramAssembly.h"

namespace Orvex::ShaderFilters
{

std::optional<std::string> ColourToneBody(const ShaderFilterDefinition& d)
{
    (void)d;
    return std::nullopt;
}

} // namespace Orvex::ShaderFilters
