#pragma once

#include "shader-filters/ShaderFilterDefinitions.h"

#include <string>

namespace Orvex::ShaderFilters
{

// The frame style effect's body: one #define per parameter it reads, then the fixed
// shader text that cuts the shape and draws border, shadow and glow.
std::string FrameStyleBody(const ShaderFilterDefinition& definition);

} // namespace Orvex::ShaderFilters
