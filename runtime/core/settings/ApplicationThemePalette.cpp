/*
 * Finds a theme's four colours by scanning a constant table, with a separate palette for names the
 * table lacks.
 */
#include "runtime/core/settings/ApplicationThemePalette.h"

namespace Orvex::Native::Core
{

namespace
{

// The name is a view of a string literal, so the table can be constexpr and a lookup allocates
// nothing.
struct ThemeRow
{
    std::wstring_view name;
    ApplicationThemePalette colors;
};

// Colours stand in the order ApplicationThemePalette gives, as 0xAARRGGBB with full alpha. The
// first matching row wins, so a repeated name would hide the later row.
constexpr ThemeRow kThemes[] = {
    {L"orvex", {0xFFF2F1EDu, 0xFF26251Eu, 0xFF26251Eu, 0xFFF7F7F4u}},
    {L"light", {0xFFFFFFFFu, 0xFF25364Au, 0xFF005FB8u, 0xFFE8EEF6u}},
    {L"mattel", {0xFF292929u, 0xFFE3E3E3u, 0xFF1263BCu, 0xFF202020u}},
    {L"darcula", {0xFF3C3F41u, 0xFFDADADAu, 0xFF365F91u, 0xFF2B2B2Bu}},
    {L"apple-glass", {0xFFECEEF4u, 0xFF243247u, 0xFF1766C5u, 0xFFDCE8F6u}},
    {L"apple-native", {0xFFFFFFFFu, 0xFF262626u, 0xFF0069D9u, 0xFFECECECu}},
    {L"linux-native", {0xFFFFFFFFu, 0xFF3D3D3Du, 0xFFC94312u, 0xFFFAFAFAu}},
    {L"high-contrast", {0xFF000000u, 0xFFFFFFFFu, 0xFF00D9F5u, 0xFF000000u}},
    {L"windows-native", {0xFFFFFFFFu, 0xFF1A1A1Au, 0xFF005FB8u, 0xFFF3F3F3u}},
};

constexpr ApplicationThemePalette kDefaultPalette = {0xFF1F2937u, 0xFFE5E7EBu, 0xFF2F3FA3u, 0xFF1F2937u};

} // namespace

ApplicationThemePalette ResolveApplicationThemePalette(std::wstring_view themeName) noexcept
{
    for (const ThemeRow& row : kThemes)
    {
        if (row.name == themeName)
        {
            return row.colors;
        }
    }
    return kDefaultPalette;
}

} // namespace Orvex::Native::Core
