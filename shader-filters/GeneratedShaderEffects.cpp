// The generated effect definitions, kept in a unit of their own: it holds nothing
// else, so a module that brings its own definitions (the tests' module with stand-in
// definitions for effects whose real ones are not generated yet) links without it.
#include "shader-filters/ShaderFilterDefinitions.h"

#include <vector>

namespace Orvex::ShaderFilters
{

void AppendGeneratedShaderEffects(std::vector<ShaderFilterDefinition>&) {}

} // namespace Orvex::ShaderFilters
