#pragma once

// The generated effects as constant data: the build turns the effect table files of
// this folder into these arrays (orvex_shader_effect_table_tool), and
// AppendGeneratedShaderEffects turns each effect into its definition.
#include <cstddef>
#include <cstdint>
#include <span>

namespace Orvex::ShaderFilters::GeneratedTable
{

enum class RowKind : std::uint8_t
{
    Number,
    Boolean,
    Information,
    Enum,
    Colour,
    Source,
    File,
};

struct OptionRecord
{
    const char16_t* value;
    const char16_t* label;
};

// One parameter; an expand row of the table arrives here as its four number rows.
struct RowRecord
{
    RowKind kind;
    const char16_t* id;
    const char16_t* label;
    const char16_t* defaultText;
    double minimum;
    double maximum;
    double step;
    std::uint32_t editorFlags;
    std::uint32_t firstOption;
    std::uint32_t optionCount;
};

struct EffectRecord
{
    std::uint32_t builderPosition;
    std::uint32_t effectNumber;
    const char16_t* id;
    const char16_t* displayName;
    const char16_t* description;
    std::uint32_t firstRow;
    std::uint32_t rowCount;
};

// In builder order.
std::span<const EffectRecord> Effects();
std::span<const RowRecord> Rows();
std::span<const OptionRecord> Options();

} // namespace Orvex::ShaderFilters::GeneratedTable
