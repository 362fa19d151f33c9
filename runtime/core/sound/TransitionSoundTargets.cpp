/*
 * Recognises transition sound commands by prefix and rewrites the entity id inside a target key,
 * so that a binding can follow its entity into a copied collection. An empty result tells the
 * caller that the target cannot be carried over.
 */
#include "runtime/core/sound/TransitionSoundTargets.h"

#include "runtime/core/sound/SoundEffectsLibrary.h"

#include <algorithm>
#include <array>

namespace Orvex::Native::Core::SoundEffects
{
namespace
{

// These embed no id, so they mean the same in any collection and need no mapping.
constexpr std::array<std::wstring_view, 7> kFixedTargets = {
    L"guest:in", L"guest:out", L"guest:shift", L"replay:in", L"replay:out", L"replay:event", L"replay:playlist"};

struct TargetForm
{
    // The id is whatever lies between the two ends; with an empty suffix it runs to the end of the
    // target.
    std::wstring_view prefix;
    std::wstring_view suffix;
};

// Tried in this order; the first form that leaves a non-empty id between its ends wins.
constexpr std::array<TargetForm, 16> kTargetForms = {{
    {L"workspace:", L""},
    {L"scene:", L""},
    {L"scene-content:", L""},
    {L"scene-spotlight:", L""},
    {L"board:", L""},
    {L"quick:", L""},
    {L"item:", L":show"},
    {L"item:", L":hide"},
    {L"multilayer:preset:", L""},
    {L"multilayer:preset-out:", L""},
    {L"overlay-item:", L":in"},
    {L"overlay-item:", L":out"},
    {L"underlay-item:", L":in"},
    {L"underlay-item:", L":out"},
    {L"auto-switcher:", L""},
    {L"replay-item:", L""},
}};

constexpr std::array<std::wstring_view, 3> kSoundCommandPrefixes = {L"transition.sound.", L"guest.transition.sound.",
                                                                    L"replay.transition.sound."};

} // namespace

bool IsTransitionSoundCommand(std::wstring_view commandId) noexcept
{
    return std::any_of(kSoundCommandPrefixes.begin(), kSoundCommandPrefixes.end(),
                       [&](std::wstring_view prefix) { return commandId.starts_with(prefix); });
}

std::wstring RemapTransitionSoundTarget(std::wstring_view target, const std::map<std::wstring, std::wstring>& idMap)
{
    if (std::find(kFixedTargets.begin(), kFixedTargets.end(), target) != kFixedTargets.end())
    {
        return std::wstring(target);
    }
    for (const TargetForm& form : kTargetForms)
    {
        // The strict size test keeps prefix and suffix from overlapping and the id from being
        // empty: "item::show" is exactly 5 + 5 long and is refused, "item:7:show" yields "7".
        if (target.size() <= form.prefix.size() + form.suffix.size() || !target.starts_with(form.prefix) ||
            !target.ends_with(form.suffix))
        {
            continue;
        }
        const std::wstring id(
            target.substr(form.prefix.size(), target.size() - form.prefix.size() - form.suffix.size()));
        const auto mapped = idMap.find(id);
        // Ends the search instead of trying further forms, so an unmapped id never survives into
        // the copy.
        if (mapped == idMap.end() || mapped->second.empty())
        {
            return {};
        }
        std::wstring result;
        result.reserve(form.prefix.size() + mapped->second.size() + form.suffix.size());
        result.append(form.prefix).append(mapped->second).append(form.suffix);
        // The new id may be longer than the old one or hold unprintable units, so the rebuilt
        // target is checked afresh.
        if (!IsValidTransitionContext(result))
        {
            return {};
        }
        return result;
    }
    return {};
}

} // namespace Orvex::Native::Core::SoundEffects
