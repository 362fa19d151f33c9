// orvex_shader_effect_texts: prints the English interface catalogue of the shader
// filter plug-in, one "key TAB text" row for every text the runtime looks up by a key
// made from the ids (scripts/generate-shader-effect-texts writes it into the
// foundation's en-US catalog). The rows follow the catalogue as the plug-in holds it,
// after its final pass, so texts that pass adds are listed too. Options are keyed by
// their position.
#include "shader-filters/ShaderFilterDefinitions.h"
#include "shader-filters/ShaderProgramAssembly.h"

#include <cstdio>
#include <exception>
#include <string>

namespace
{

using namespace Orvex::ShaderFilters;

std::string Utf8(const std::u16string& text)
{
    return Utf16ToUtf8(text, "A shader effect text is not valid UTF-16.");
}

void Row(std::string& out, const std::string& key, const std::u16string& text)
{
    out += key;
    out += '\t';
    out += Utf8(text);
    out += '\n';
}

} // namespace

int main()
{
    try
    {
        std::string out =
            "# The interface texts of the shader filter plug-in's effects, keyed by their ids. Written by "
            "scripts/generate-shader-effect-texts; do not edit.\n";
        Row(out, "shader.category", kProviderCategory);
        for (const ShaderFilterDefinition& definition : ShaderFilterCatalog())
        {
            const std::string prefix = "shader." + Utf8(definition.id);
            Row(out, prefix + ".name", definition.displayName);
            Row(out, prefix + ".description", definition.description);
            for (const ShaderFilterParameter& parameter : definition.parameters)
            {
                const std::string parameterPrefix = prefix + ".parameter." + Utf8(parameter.id);
                Row(out, parameterPrefix + ".name", parameter.label);
                for (std::size_t index = 0; index < parameter.options.size(); ++index)
                {
                    Row(out, parameterPrefix + ".option." + std::to_string(index), parameter.options[index].label);
                }
            }
        }
        if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0)
        {
            std::fputs("orvex_shader_effect_texts: the texts cannot be written\n", stderr);
            return 1;
        }
    }
    catch (const std::exception& error)
    {
        std::fprintf(stderr, "orvex_shader_effect_texts: %s\n", error.what());
        return 1;
    }
    return 0;
}
