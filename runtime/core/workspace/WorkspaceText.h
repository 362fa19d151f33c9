#pragma once

#include "foundation/text/Ascii.h"
#include "foundation/text/WideClasses.h"
#include "runtime/core/domain/SourceSettingAccess.h"

#include <string>
#include <string_view>

namespace Orvex::Native::Core
{

// Workspace texts treat exactly tab, line feed, carriage return and space as white space.
constexpr bool IsWorkspaceWhitespace(wchar_t c) noexcept
{
    return Text::IsNameWhiteSpace(c);
}

// True for an empty text or one made of white space only.
bool IsBlank(std::wstring_view text) noexcept;

// The text without leading and trailing white space, as a view (TrimWhitespace copies).
std::wstring_view TrimWhitespaceView(std::wstring_view text) noexcept;

// Not blank and equal to its trimmed form: the normal form of ids and names.
bool IsNonEmptyNormalized(std::wstring_view text) noexcept;

// Same length and equal once A-Z are lowered on both sides; the answer never depends
// on the user's locale ("Ärger" and "ärger" differ, "SCENE" and "scene" match).
constexpr bool EqualIgnoreCase(std::wstring_view left, std::wstring_view right) noexcept
{
    return Text::EqualsIgnoringAsciiCase(left, right);
}

// The text with A-Z lowered, the key form of EqualIgnoreCase.
inline std::wstring LowerCaseText(std::wstring_view text)
{
    return Text::AsciiLowered(text);
}

// False for an empty key; true when the key equals the id, or else the name.
bool SameIdOrName(std::wstring_view key, std::wstring_view id, std::wstring_view name) noexcept;

} // namespace Orvex::Native::Core
