// The shader filter plug-in with stand-in definitions of the addition and the
// multiplication effects, whose real definitions are not generated yet, so that a test
// can reach their bodies through the renderer's provider pass: the addition reads an
// image file, the multiplication another source's picture with an image file as the
// fallback of that pair. A third definition has no body, as a generated definition of
// an effect nobody wrote a body for would.
#include "shader-filters/ShaderFilterDefinitions.h"
#include "shader-filters/ShaderFilterProvider.h"

#include <utility>
#include <vector>

namespace Orvex::ShaderFilters
{
namespace
{

ShaderFilterParameter Texture(const char* id, const char* label, std::uint32_t kind)
{
    ShaderFilterParameter parameter;
    parameter.id = A(id);
    parameter.label = A(label);
    parameter.kind = kind;
    return parameter;
}

} // namespace

void AppendGeneratedShaderEffects(std::vector<ShaderFilterDefinition>& definitions)
{
    ShaderFilterDefinition add = Effect("orvex_shader_add", "Add", "Adds an image to the picture.", 970, {});
    add.expansionEnabled = false;
    add.parameters.push_back(Texture("image", "Image", kKindImageFile));
    definitions.push_back(std::move(add));
    ShaderFilterDefinition multiply =
        Effect("orvex_shader_multiply", "Multiply", "Multiplies the picture by another one.", 971, {});
    multiply.expansionEnabled = false;
    multiply.parameters.push_back(Texture("image_source", "Image Source", kKindSource));
    multiply.parameters.push_back(Texture("image", "Image", kKindImageFile));
    definitions.push_back(std::move(multiply));
    ShaderFilterDefinition bodiless = Effect("orvex_shader_add_unwritten", "Unwritten", "Has no body.", 972, {});
    bodiless.expansionEnabled = false;
    definitions.push_back(std::move(bodiless));
}

} // namespace Orvex::ShaderFilters

extern "C" __attribute__((visibility("default"))) OrvexFilterProviderStatus
orvex_filter_provider_get_api(uint32_t apiVersion, OrvexFilterProviderApi* api)
{
    return Orvex::ShaderFilters::GetProviderApi(apiVersion, api);
}
