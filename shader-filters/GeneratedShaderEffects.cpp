// The generated effect definitions, kept in a unit of their own: it holds nothing
// else, so a module that brings its own definitions (the tests' module with stand-in
// definitions) links without it, and without the generated table it alone reaches.
#include "shader-filters/ShaderFilterDefinitions.h"
#include "shader-filters/generated/GeneratedShaderEffectTable.h"

#include <type_traits>
#include <utility>
#include <vector>

namespace Orvex::ShaderFilters
{
namespace
{

// A growing list moves its definitions only when the move cannot throw; otherwise it
// copies every one of them at each growth.
static_assert(std::is_nothrow_move_constructible_v<ShaderFilterDefinition>);

ShaderFilterParameter Plain(const GeneratedTable::RowRecord& row, std::uint32_t kind)
{
    ShaderFilterParameter parameter;
    parameter.id = row.id;
    parameter.label = row.label;
    parameter.kind = kind;
    return parameter;
}

// Each row gets exactly the fields its table row gives; the rest stays as a fresh
// record has it.
ShaderFilterParameter MakeParameter(const GeneratedTable::RowRecord& row)
{
    using GeneratedTable::RowKind;
    switch (row.kind)
    {
    case RowKind::Number:
    {
        ShaderFilterParameter parameter = Plain(row, kKindNumber);
        parameter.defaultText = row.defaultText;
        parameter.minimum = row.minimum;
        parameter.maximum = row.maximum;
        parameter.step = row.step;
        parameter.bounded = true;
        parameter.editorFlags = row.editorFlags;
        return parameter;
    }
    case RowKind::Boolean:
    {
        ShaderFilterParameter parameter = Plain(row, kKindBoolean);
        parameter.defaultText = row.defaultText;
        return parameter;
    }
    case RowKind::Information:
        return Information(row.id, row.label);
    case RowKind::Enum:
    {
        const auto options = GeneratedTable::Options().subspan(row.firstOption, row.optionCount);
        std::vector<std::pair<std::u16string, std::u16string>> pairs;
        pairs.reserve(options.size());
        for (const GeneratedTable::OptionRecord& option : options)
        {
            pairs.emplace_back(option.value, option.label);
        }
        return Enum(row.id, row.label, row.defaultText, std::move(pairs));
    }
    case RowKind::Colour:
        return Color(row.id, row.defaultText);
    case RowKind::Source:
        return Plain(row, kKindSource);
    case RowKind::File:
        return Plain(row, kKindImageFile);
    }
    return Plain(row, kKindText);
}

} // namespace

void AppendGeneratedShaderEffects(std::vector<ShaderFilterDefinition>& definitions)
{
    const auto rows = GeneratedTable::Rows();
    for (const GeneratedTable::EffectRecord& effect : GeneratedTable::Effects())
    {
        std::vector<ShaderFilterParameter> parameters;
        parameters.reserve(effect.rowCount);
        for (const GeneratedTable::RowRecord& row : rows.subspan(effect.firstRow, effect.rowCount))
        {
            parameters.push_back(MakeParameter(row));
        }
        definitions.push_back(
            Effect(effect.id, effect.displayName, effect.description, effect.effectNumber, std::move(parameters)));
    }
}

} // namespace Orvex::ShaderFilters
