#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

// The command parameter keys of trigger actions that name a workspace row, by the kind of
// row they name. Reference checks, collection copies and package imports read the same
// keys, so they share these tables.
namespace Orvex::Native::Core::TriggerParameterKeys
{

inline constexpr std::array<std::wstring_view, 7> kScene = {
    L"sceneId", L"sceneNameOrId", L"scene", L"targetSceneId", L"beforeSceneId", L"fromSceneId", L"toSceneId"};
inline constexpr std::array<std::wstring_view, 2> kSceneItem = {L"sceneItemId", L"targetSceneItemId"};
inline constexpr std::array<std::wstring_view, 3> kSource = {L"sourceId", L"inputId", L"targetSourceDefinitionId"};
inline constexpr std::array<std::wstring_view, 2> kAutoSwitcher = {L"autoSwitcherId", L"switcherId"};
inline constexpr std::array<std::wstring_view, 2> kAutoSwitcherItem = {L"autoSwitcherItemId", L"firstItemId"};
inline constexpr std::array<std::wstring_view, 3> kTransition = {L"transitionId", L"contentTransitionId",
                                                                  L"spotlightTransitionId"};
inline constexpr std::array<std::wstring_view, 2> kLayout = {L"layoutId", L"feedLayoutId"};

template <std::size_t N> constexpr bool IsOneOf(std::wstring_view key, const std::array<std::wstring_view, N>& keys) noexcept
{
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

} // namespace Orvex::Native::Core::TriggerParameterKeys
