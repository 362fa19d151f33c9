/*
 * Brings the overlay panel of one collection into shape, directly on the live snapshot. The
 * targets from NormalOverlayTargets drive the work: a target's position picks its channel letter
 * and default name, and two positions have a role of their own. Content is merged and clones are
 * taken off first, then the targets are placed, and only after that are the chat's channels read
 * and copied to the mirrored chats. New rows carry provisional order numbers until the closing
 * normalisation.
 */
#include "runtime/core/workspace/WorkspaceSessionEdit.h"

#include "runtime/core/workspace/NormalWorkspaceRun.h"
#include "runtime/core/workspace/PanelLookups.h"
#include "runtime/core/workspace/WorkspaceLookups.h"

#include <algorithm>
#include <string>
#include <unordered_set>
#include <vector>

// The reduced level fills the overlay panel itself: the eight overlay targets sit on the
// panel, each on its own channel "A" to "H"; the paid and member chats follow the
// channels of the chat; clones of the overlay asset scenes stay off the panel.
namespace Orvex::Native::Core
{
namespace
{

// Both are positions in the array that NormalOverlayTargets returns, so they must follow any
// change to its order. The same positions give the channel letters: 3 is "D" and 5 is "F".
constexpr std::size_t kOverlayAssetsTarget = 3;
constexpr std::size_t kChatTarget = 5;

// A new last overlay panel row, numbered after the rows of every collection (the
// collection's panel is renumbered once the step ends).
void AppendOverlayPanelRow(DomainSnapshot& snapshot, const std::wstring& collectionId, const std::wstring& sceneId,
                           std::uint32_t durationMs)
{
    SceneChannelPanelSceneRecord row;
    row.collection_id = collectionId;
    row.scene_id = sceneId;
    // With five rows in the whole snapshot the new row gets order 5, even if this collection owns
    // only two of them.
    row.display_order = static_cast<std::int64_t>(snapshot.overlay_panel_scenes.size());
    row.in_duration_ms = durationMs;
    row.out_duration_ms = durationMs;
    snapshot.overlay_panel_scenes.push_back(std::move(row));
}

// Appends without looking for an equal row, which is why the chat mirroring below erases a scene's
// rows before it calls this.
void AppendOverlayAssignment(DomainSnapshot& snapshot, const std::wstring& collectionId, const std::wstring& sceneId,
                             const std::wstring& channelId)
{
    snapshot.overlay_scene_channel_assignments.push_back(
        SceneChannelAssignmentRecord{collectionId, sceneId, channelId, true});
}

// Goes by the scene's fixed source and not by its name. A scene without a fixed source, or with an
// id that finds no source, is not a mirrored chat.
bool IsMirroredChatScene(const DomainSnapshot& snapshot, const SceneRecord& scene)
{
    const SourceDefinitionRecord* source =
        scene.fixed_source.empty() ? nullptr : FindSourceDefinition(snapshot, scene.fixed_source);
    if (source == nullptr || source->provider_key != L"PlatformChat")
    {
        return false;
    }
    const std::wstring_view role = SourceSettingText(*source, kNormalAssetRoleSetting);
    return role == L"paid-chat" || role == L"member-chat";
}

} // namespace

// The caller holds the session mutex. A missing target is an empty id and is skipped on its own,
// so a partly built collection still gets the rows it can have.
void WorkspaceSession::EnsureNormalOverlayAssetsLocked(const NormalWorkspaceRun& run)
{
    const std::wstring& collectionId = run.CollectionId();
    const std::uint32_t durationMs = run.collection.transition_duration_seed_ms;
    // A local copy, so the references taken from it below stay valid while the snapshot's vectors
    // grow and shrink.
    const auto targets = NormalOverlayTargets(state_, collectionId);

    // A fifth overlay asset scene of older workspaces hands its content to the fourth.
    const std::wstring& assetsD = targets[kOverlayAssetsTarget];
    // Without a fourth scene there is nowhere to move the items, and the fifth keeps them.
    if (!assetsD.empty())
    {
        for (const SceneRecord& scene : state_.scenes)
        {
            if (scene.collection_id != collectionId || scene.name != L"overls_assets_e")
            {
                continue;
            }
            // Moved items go behind those already there: with orders 0, 1 and 4 in the fourth
            // scene, the first one moved gets 5 and the next 6. An empty fourth scene starts at 0.
            std::int64_t nextOrder = 0;
            for (const SceneItemRecord& item : state_.scene_items)
            {
                if (item.scene_id == assetsD)
                {
                    nextOrder = std::max(nextOrder, item.display_order + 1);
                }
            }
            for (SceneItemRecord& item : state_.scene_items)
            {
                if (item.scene_id == scene.id)
                {
                    // Only the owner and the order change. The fifth scene itself stays, now
                    // empty, so a later run finds nothing more to move.
                    item.scene_id = assetsD;
                    item.display_order = nextOrder++;
                }
            }
            // Clones of the fifth scene must follow its content, or they would go on referring to
            // a scene that has just lost its items.
            for (SceneRecord& other : state_.scenes)
            {
                if (other.source_reference_scene_id == scene.id)
                {
                    other.source_reference_scene_id = assetsD;
                }
            }
        }
    }

    std::unordered_set<std::wstring> clones;
    for (const SceneRecord& scene : state_.scenes)
    {
        // The test for an empty reference is needed because a missing target is an empty id too:
        // without it, an ordinary scene could match that target and lose its panel row.
        if (!scene.source_reference_scene_id.empty() &&
            std::find(targets.begin(), targets.begin() + kNamedNormalOverlayTargetCount,
                      scene.source_reference_scene_id) != targets.begin() + kNamedNormalOverlayTargetCount)
        {
            clones.insert(scene.id);
        }
    }
    std::erase_if(state_.overlay_panel_scenes,
                  [&](const SceneChannelPanelSceneRecord& row) { return clones.contains(row.scene_id); });
    std::erase_if(state_.overlay_scene_channel_assignments,
                  [&](const SceneChannelAssignmentRecord& row) { return clones.contains(row.scene_id); });

    for (std::size_t index = 0; index < kNormalOverlayTargetCount; ++index)
    {
        const std::wstring& sceneId = targets[index];
        SceneRecord* scene = sceneId.empty() ? nullptr : FindLiveSceneById(state_, sceneId);
        if (scene == nullptr)
        {
            continue;
        }
        // This comes before the panel check, so a target already on the panel gets a name as well.
        // Only an empty name is filled; index 0 becomes "Asset 1".
        if (index < kNamedNormalOverlayTargetCount && scene->normal_asset_name.empty())
        {
            scene->normal_asset_name = L"Asset " + std::to_wstring(index + 1);
        }
        // A target already on the panel keeps the channels the user gave it.
        if (PanelSceneExists(state_, SceneChannelPanelKind::Overlay, collectionId, sceneId))
        {
            continue;
        }
        // The row does not depend on the channel: if the collection lacks the letter, the scene is
        // on the panel without an assignment.
        AppendOverlayPanelRow(state_, collectionId, sceneId, durationMs);
        const std::wstring letter(1, static_cast<wchar_t>(L'A' + index));
        if (OverlayChannelExists(state_, collectionId, letter, L""))
        {
            AppendOverlayAssignment(state_, collectionId, sceneId, letter);
        }
    }

    // Read after the targets are placed, so that a channel just given to the chat counts. The ids
    // are copied out because the mirroring below erases from and appends to the vector they come
    // from.
    std::vector<std::wstring> chatChannels;
    if (const std::wstring& chatId = targets[kChatTarget]; !chatId.empty())
    {
        for (const SceneChannelAssignmentRecord& row : state_.overlay_scene_channel_assignments)
        {
            if (row.collection_id == collectionId && row.scene_id == chatId)
            {
                chatChannels.push_back(row.channel_id);
            }
        }
    }
    std::vector<std::wstring> mirrored;
    for (const SceneRecord& scene : state_.scenes)
    {
        if (scene.collection_id == collectionId && IsMirroredChatScene(state_, scene))
        {
            mirrored.push_back(scene.id);
        }
    }
    for (const std::wstring& sceneId : mirrored)
    {
        if (!PanelSceneExists(state_, SceneChannelPanelKind::Overlay, collectionId, sceneId))
        {
            AppendOverlayPanelRow(state_, collectionId, sceneId, durationMs);
        }
        // The assignments are rebuilt on every run: a chat on "A" and "F" gives both to each
        // mirrored scene, and a chat without channels leaves them none.
        std::erase_if(state_.overlay_scene_channel_assignments, [&](const SceneChannelAssignmentRecord& row)
                      { return row.collection_id == collectionId && row.scene_id == sceneId; });
        for (const std::wstring& channelId : chatChannels)
        {
            AppendOverlayAssignment(state_, collectionId, sceneId, channelId);
        }
    }

    NormalizePanelSceneOrder(SceneChannelPanelKind::Overlay, collectionId);
}

} // namespace Orvex::Native::Core
