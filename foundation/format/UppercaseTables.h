#pragma once

#include <cstddef>
#include <cstdint>

// Upper-case mapping tables for characters above U+007F, generated from the Unicode
// Character Database by scripts/generate-case-tables. Both tables are sorted by code
// point and never overlap.
namespace Orvex::Native::Core::Text::Formatting
{

// Every code point from `first` to `last` maps to itself plus `offset`.
struct UppercaseRange
{
    std::uint32_t first;
    std::uint32_t last;
    std::int32_t offset;
};

// A character whose upper-case form is more than one character (U+00DF gives "SS").
struct UppercaseExpansion
{
    std::uint32_t codePoint;
    std::uint32_t count;
    std::uint32_t mapped[3];
};

extern const UppercaseRange kUppercaseRanges[];
extern const std::size_t kUppercaseRangeCount;
extern const UppercaseExpansion kUppercaseExpansions[];
extern const std::size_t kUppercaseExpansionCount;

} // namespace Orvex::Native::Core::Text::Formatting
