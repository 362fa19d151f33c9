/*
 * Answers read-only questions about the overlay and underlay panels and channels of a
 * DomainSnapshot, and works out the overlay target slots of a collection. PanelScenes picks the
 * side, and the membership test and the ordered list build on it, while the channel checks share
 * one template. No lock is taken here and results can point into the snapshot, so it must stay
 * alive and unchanged while they are in use.
 */
#include "runtime/core/workspace/PanelLookups.h"

#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/core/workspace/WorkspaceText.h"

#include <algorithm>

namespace Orvex::Native::Core
{
namespace
{

// One template serves both channel lists, whose records need collection_id, id and channel_id. The
// excluded entity id makes the test disregard one channel: if channel x holds letter A, asking for
// a while excluding x gives false unless another channel of the collection has it.
template <typename Channel>
bool ChannelLetterTaken(const std::vector<Channel>& channels, std::wstring_view collectionId,
                        std::wstring_view channelId, std::wstring_view excludedChannelEntityId) noexcept
{
    return std::any_of(channels.begin(), channels.end(),
                       [&](const Channel& channel)
                       {
                           return channel.collection_id == collectionId && channel.id != excludedChannelEntityId &&
                                  EqualIgnoreCase(channel.channel_id, channelId);
                       });
}

} // namespace

const std::vector<SceneChannelPanelSceneRecord>& PanelScenes(const DomainSnapshot& snapshot,
                                                             SceneChannelPanelKind kind) noexcept
{
    return kind == SceneChannelPanelKind::Overlay ? snapshot.overlay_panel_scenes : snapshot.underlay_panel_scenes;
}

bool PanelSceneExists(const DomainSnapshot& snapshot, SceneChannelPanelKind kind, std::wstring_view collectionId,
                      std::wstring_view sceneId) noexcept
{
    const std::vector<SceneChannelPanelSceneRecord>& scenes = PanelScenes(snapshot, kind);
    return std::any_of(scenes.begin(), scenes.end(),
                       [&](const SceneChannelPanelSceneRecord& scene)
                       { return scene.collection_id == collectionId && scene.scene_id == sceneId; });
}

bool OverlayChannelExists(const DomainSnapshot& snapshot, std::wstring_view collectionId, std::wstring_view channelId,
                          std::wstring_view excludedChannelEntityId) noexcept
{
    return ChannelLetterTaken(snapshot.overlay_channels, collectionId, channelId, excludedChannelEntityId);
}

bool UnderlayChannelExists(const DomainSnapshot& snapshot, std::wstring_view collectionId, std::wstring_view channelId,
                           std::wstring_view excludedChannelEntityId) noexcept
{
    return ChannelLetterTaken(snapshot.underlay_channels, collectionId, channelId, excludedChannelEntityId);
}

std::vector<const SceneChannelPanelSceneRecord*>
OrderedPanelScenes(const DomainSnapshot& snapshot, SceneChannelPanelKind kind, std::wstring_view collectionId)
{
    // Holds pointers into the snapshot's list rather than copies, so sorting leaves the stored
    // rows where they are.
    std::vector<const SceneChannelPanelSceneRecord*> ordered;
    for (const SceneChannelPanelSceneRecord& scene : PanelScenes(snapshot, kind))
    {
        if (scene.collection_id == collectionId)
        {
            ordered.push_back(&scene);
        }
    }
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const auto* left, const auto* right) { return left->display_order < right->display_order; });
    return ordered;
}

std::array<std::wstring, kNormalOverlayTargetCount> NormalOverlayTargets(const DomainSnapshot& snapshot,
                                                                         std::wstring_view collectionId)
{
    // Indexed by target slot, so entry order matters. Slots 4, 5 and 6 are set further down from a
    // scene's source instead of its name.
    static constexpr std::wstring_view kManagedSlots[] = {L"overls_assets_a", L"overls_assets_b", L"overls_assets_c",
                                                          L"overls_assets_d", L"", L"", L"", L"video_master"};
    std::array<std::wstring, kNormalOverlayTargetCount> slots;
    for (const SceneRecord& scene : snapshot.scenes)
    {
        if (scene.collection_id != collectionId)
        {
            continue;
        }
        if (scene.managed_by_system)
        {
            for (std::size_t slot = 0; slot < kNormalOverlayTargetCount; ++slot)
            {
                // The empty check keeps a managed scene without a name from claiming a slot that
                // has no name in the table.
                if (!kManagedSlots[slot].empty() && scene.name == kManagedSlots[slot])
                {
                    slots[slot] = scene.id;
                }
            }
        }
        // Managed scenes reach this point too, so one scene can fill a slot by name and another by
        // its source.
        if (scene.fixed_source.empty())
        {
            continue;
        }
        // A scene whose source definition is not found is passed over rather than treated as an
        // error.
        const SourceDefinitionRecord* source = FindSourceDefinition(snapshot, scene.fixed_source);
        if (source == nullptr)
        {
            continue;
        }
        const std::wstring_view role = SourceSettingText(*source, L"normal.assetRole");
        if (source->provider_key == L"PlatformChat" && role == L"chat")
        {
            // Plain assignment: with two chat scenes in the collection, the one later in the
            // snapshot's list stays in slot 5.
            slots[5] = scene.id;
        }
        else if (source->provider_key == L"MotionTemplate" && role == L"banner")
        {
            slots[4] = scene.id;
        }
        else if (source->provider_key == L"MotionTemplate" && role == L"scroll")
        {
            slots[6] = scene.id;
        }
    }
    return slots;
}

} // namespace Orvex::Native::Core
