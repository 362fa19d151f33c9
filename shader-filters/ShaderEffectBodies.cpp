/*
 * Writes the #define lines that tie a body's p_<id> names to the definition's parameter slots, and
 * finds a body's entry in its family table. Slots are asked for by id, so reordering a
 * definition's parameters needs no change in a body.
 */
#include "shader-filters/ShaderEffectBodies.h"

#include "shader-filters/ShaderProgramAssembly.h"

namespace Orvex::ShaderFilters
{

std::string ParameterDefines(const ShaderFilterDefinition& definition, std::initializer_list<const char*> ids)
{
    std::string text;
    for (const char* id : ids)
    {
        text += "#define p_";
        text += id;
        text += ' ';
        text += P(definition, A(id), 'x');
        text += '\n';
    }
    return text;
}

std::string ParameterDefines(const ShaderFilterDefinition& definition, const std::vector<const char*>& ids)
{
    std::string text;
    for (const char* id : ids)
    {
        // The braces select the initializer_list overload; one-element lists keep the line format
        // in a single place.
        text += ParameterDefines(definition, {id});
    }
    return text;
}

const EffectBodyEntry* FindEffectBody(std::span<const EffectBodyEntry> table, const ShaderFilterDefinition& definition)
{
    for (const EffectBodyEntry& entry : table)
    {
        if (definition.id == entry.id)
        {
            // Points into the caller's table, so it is valid only as long as that storage.
            return &entry;
        }
    }
    return nullptr;
}

std::string ColorDefine(const ShaderFilterDefinition& definition, const char* id)
{
    const std::u16string wide = A(id);
    return std::string("#define p_") + id + " float4(" + P(definition, wide, 'x') + ", " + P(definition, wide, 'y') +
           ", " + P(definition, wide, 'z') + ", " + P(definition, wide, 'w') + ")\n";
}

} // namespace Orvex::ShaderFilters
