/*
 * Translates the numeric event and action kinds of trigger rules into names and command ids, and
 * joins source definitions with the provider catalog to get their capabilities. Event names are
 * found by position in two arrays, action rows by a search on their kind. The returned views point
 * at string literals, so they stay valid for the life of the program.
 */
#include "runtime/session/triggers/TriggerVocabulary.h"

#include <array>
#include <unordered_map>

namespace Orvex::Native::Runtime
{
namespace
{

struct ActionRow
{
    std::int32_t kind;
    std::wstring_view name;
    std::wstring_view command;
};

// RunCommand has a name but an empty command, so an empty command id alone does not mean that the
// kind is unknown.
constexpr std::array<ActionRow, 13> kActions{{
    {0, L"SwitchScene", L"scene.switch"},
    {1, L"SetPreviewScene", L"scene.preview"},
    {100, L"ShowSource", L"source.show"},
    {101, L"HideSource", L"source.hide"},
    {102, L"LockSource", L"source.lock"},
    {103, L"UnlockSource", L"source.unlock"},
    {104, L"MuteSource", L"audio.mute"},
    {105, L"UnmuteSource", L"audio.unmute"},
    {200, L"StartAutoSwitcher", L"auto_switcher.start"},
    {201, L"StopAutoSwitcher", L"auto_switcher.stop"},
    {300, L"CutTransition", L"transition.cut"},
    {301, L"FadeTransition", L"transition.fade"},
    {900, L"RunCommand", L""},
}};

// The index is the event kind itself, so the order is part of the mapping.
constexpr std::array<std::wstring_view, 8> kSceneEvents{
    L"SceneActivated",        L"SceneDeactivated",        L"ScenePreviewActivated",  L"ScenePreviewDeactivated",
    L"SceneOverlayActivated", L"SceneOverlayDeactivated", L"SceneUnderlayActivated", L"SceneUnderlayDeactivated",
};

// The index is the event kind minus 100: kind 105 reads entry 5, SourceMuted. Inserting a name in
// the middle would shift all those after it.
constexpr std::array<std::wstring_view, 13> kSourceEvents{
    L"SourceSelected",
    L"SourceShown",
    L"SourceHidden",
    L"SourceLocked",
    L"SourceUnlocked",
    L"SourceMuted",
    L"SourceUnmuted",
    L"SourcePlaybackStarted",
    L"SourcePlaybackPaused",
    L"SourcePlaybackStopped",
    L"SourcePlaybackCompleted",
    L"SourcePlaybackTime",
    L"SourcePlaybackRemaining",
};

const ActionRow* FindAction(std::int32_t kind) noexcept
{
    for (const ActionRow& row : kActions)
    {
        if (row.kind == kind)
        {
            return &row;
        }
    }
    return nullptr;
}

} // namespace

std::wstring_view TriggerEventKindName(std::int32_t eventKind) noexcept
{
    // The lower bound is tested before the cast to size_t, which would turn a negative kind into a
    // huge index.
    if (eventKind >= 0 && eventKind < static_cast<std::int32_t>(kSceneEvents.size()))
    {
        return kSceneEvents[static_cast<std::size_t>(eventKind)];
    }
    if (eventKind >= 100 && eventKind < 100 + static_cast<std::int32_t>(kSourceEvents.size()))
    {
        return kSourceEvents[static_cast<std::size_t>(eventKind - 100)];
    }
    return eventKind == 200 ? std::wstring_view(L"ApplicationEvent") : std::wstring_view();
}

std::wstring_view TriggerActionKindName(std::int32_t actionKind) noexcept
{
    const ActionRow* row = FindAction(actionKind);
    return row == nullptr ? std::wstring_view() : row->name;
}

std::wstring_view TriggerActionCommandId(std::int32_t actionKind) noexcept
{
    const ActionRow* row = FindAction(actionKind);
    return row == nullptr ? std::wstring_view() : row->command;
}

// Reduces the catalog to one mask per source type first, so each source definition then needs a
// single lookup.
TriggerCapabilities TriggerCapabilityIndex(const Core::DomainSnapshot& domain,
                                           const std::vector<Providers::SourceProviderCatalogEntry>& catalog)
{
    std::unordered_map<std::uint32_t, std::uint32_t> byType;
    for (const Providers::SourceProviderCatalogEntry& entry : catalog)
    {
        byType[entry.sourceTypeValue] = entry.capabilities;
    }
    TriggerCapabilities index;
    for (const Core::SourceDefinitionRecord& source : domain.source_definitions)
    {
        const auto found = byType.find(source.source_type_value);
        // A source without a catalog entry is still stored, with mask 0, which lets a reader tell
        // it from an id that is not in the snapshot.
        index[source.id] = found == byType.end() ? 0u : found->second;
    }
    return index;
}

} // namespace Orvex::Native::Runtime
