/*
 * Converts stored zoom copies in two passes. The first groups the copies by owner item and
 * remembers them by id; the second reads a camera pose from each copy's draft, writes the poses as
 * presets into the owner's source settings, and then deletes the copies. Reading has to come
 * before deletion, because the poses exist only in the copies' own settings until then. The method
 * takes no lock itself.
 */
#include "runtime/core/workspace/WorkspaceSession.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "runtime/core/domain/SourceSettingAccess.h"
#include "runtime/core/virtualsets/InvalidSet.h"
#include "runtime/core/virtualsets/VirtualSetAssignments.h"
#include "runtime/core/virtualsets/VirtualSetDrafts.h"
#include "runtime/core/virtualsets/VirtualSetLibrary.h"
#include "runtime/core/virtualsets/ZoomPresets.h"
#include "runtime/core/workspace/WorkspaceLookups.h"

#include <algorithm>
#include <limits>
#include <unordered_map>
#include <utility>

// Older workspaces keep each zoom position of a virtual set source as a hidden scene
// holding a copy of the source. These become zoom presets in the owner's settings.
namespace Orvex::Native::Core
{
namespace
{

// Holds ids instead of pointers, so an entry stays usable while scenes and sources are being
// deleted.
struct ZoomCopy
{
    std::wstring sceneId;
    std::wstring sourceId;
};

// All three conditions must hold; a hidden scene whose name differs from its id is not treated as
// a copy.
bool IsCopyScene(const SceneRecord& scene)
{
    return scene.is_hidden && !scene.user_panel_visible && scene.name == scene.id;
}

// The scene of the source's first top-level item when that scene is a copy scene.
const SceneRecord* CopySceneOf(const DomainSnapshot& snapshot, const SourceDefinitionRecord& source)
{
    // Only the first match in item order counts. If it lies in an ordinary scene the result is
    // null, even when a later item of the source sits in a copy scene.
    const auto item = std::find_if(snapshot.scene_items.begin(), snapshot.scene_items.end(),
                                   [&](const SceneItemRecord& candidate) {
                                       return candidate.source_id == source.id &&
                                              candidate.parent_group_item_id.empty();
                                   });
    if (item == snapshot.scene_items.end())
    {
        return nullptr;
    }
    const SceneRecord* scene = FindSceneById(snapshot, item->scene_id);
    return scene != nullptr && IsCopyScene(*scene) ? scene : nullptr;
}

// The camera pose the source's draft shows; the identity when the draft does not decode.
VirtualSets::Pose CameraPose(const SourceDefinitionRecord& source, const VirtualSets::Set* set)
{
    VirtualSets::Draft draft;
    // Without an opened set there are no counts to pass, so the largest possible value is given
    // for both.
    const std::size_t layers = set != nullptr ? set->Layers.size() : std::numeric_limits<std::size_t>::max();
    const std::size_t zooms = set != nullptr ? set->Zooms.size() : std::numeric_limits<std::size_t>::max();
    if (!VirtualSets::DecodeDraft(VirtualSets::ReadPresetSetting(source, VirtualSets::kDraft), layers, zooms, draft,
                                  VirtualSets::Kind::VirtualSet))
    {
        return VirtualSets::Pose{};
    }
    if (set != nullptr)
    {
        VirtualSets::ResolveDraftZoom(*set, draft);
    }
    return VirtualSets::DraftCameraPose(draft);
}

} // namespace

CoreResult WorkspaceSession::ConsolidateVirtualSetZoomCopiesLocked()
{
    // Owners in first-seen order, so the run does not depend on hashing.
    std::vector<std::wstring> owners;
    std::unordered_map<std::wstring, std::vector<ZoomCopy>> copies;
    for (const SourceDefinitionRecord& source : state_.source_definitions)
    {
        if (!VirtualSets::MatchesKind(source, VirtualSets::Kind::VirtualSet))
        {
            continue;
        }
        const std::wstring owner = VirtualSets::ReadPresetSetting(source, VirtualSets::kPresetOwner);
        if (owner.empty())
        {
            continue;
        }
        const SceneRecord* scene = CopySceneOf(state_, source);
        if (scene == nullptr)
        {
            continue;
        }
        // An owner is listed only when its first copy is met, so an owner with three copies
        // appears once in owners and has three entries in its list.
        auto [entry, inserted] = copies.try_emplace(owner);
        if (inserted)
        {
            owners.push_back(owner);
        }
        entry->second.push_back({scene->id, source.id});
    }

    for (const std::wstring& ownerId : owners)
    {
        const std::vector<ZoomCopy>& list = copies[ownerId];
        const SceneItemRecord* owner = FindSceneItemById(state_, ownerId);
        SourceDefinitionRecord* source = owner == nullptr ? nullptr : FindSource(owner->source_id);
        // When the owner item or its virtual set source cannot be found, its copies are left in
        // place, since there is nowhere to store their poses.
        if (source == nullptr || !VirtualSets::MatchesKind(*source, VirtualSets::Kind::VirtualSet))
        {
            continue;
        }
        // Presets that the owner already has are not overwritten. Its copies are still deleted
        // below.
        if (VirtualSets::ReadZoomPresets(*source).empty())
        {
            VirtualSets::Set set;
            const bool opened = VirtualSets::Open(VirtualSets::ReadPresetSetting(*source, VirtualSets::kSetId), set,
                                                  VirtualSets::Kind::VirtualSet)
                                    .Succeeded();
            // A set that does not open is no failure here: the poses are then taken from the
            // drafts alone.
            const VirtualSets::Set* openedSet = opened ? &set : nullptr;
            const VirtualSets::Pose base = CameraPose(*source, openedSet);
            std::vector<VirtualSets::ZoomPreset> presets;
            for (const SceneItemRecord* stored : VirtualSets::StoredPresets(state_, ownerId))
            {
                const SourceDefinitionRecord* copySource = FindSourceDefinition(state_, stored->source_id);
                const bool listed = std::any_of(list.begin(), list.end(), [&](const ZoomCopy& copy) {
                    return copy.sceneId == stored->scene_id && copy.sourceId == stored->source_id;
                });
                // Only presets found in the first pass are converted, so a stored preset outside a
                // copy scene is skipped.
                if (copySource == nullptr || !listed)
                {
                    continue;
                }
                presets.push_back({stored->id, VirtualSets::ReadPresetSetting(*copySource, VirtualSets::kPresetName),
                                   CameraPose(*copySource, openedSet)});
            }
            // With no usable copy, the set's own zooms become the presets under new ids: a set
            // with two zooms gives two presets with those names and poses.
            if (presets.empty() && opened)
            {
                for (const VirtualSets::Zoom& zoom : set.Zooms)
                {
                    VirtualSets::ZoomPreset preset{NewDomainId(L"zoom"), zoom.Name, zoom.Pose};
                    if (preset.Id.empty())
                    {
                        return Localization::Failure(
                            CoreErrorCode::InternalError,
                            L"virtualSet.error.apply.WorkspaceSession.ConsolidateVirtualSetZoomCopiesLocked");
                    }
                    presets.push_back(std::move(preset));
                }
            }
            // Encoding reports a bad value by throwing, which is turned into a failure that
            // carries the exception's own key.
            try
            {
                SetSourceSettingText(source->settings, VirtualSets::kZoomBaseline, VirtualSets::EncodeZoomPose(base));
                SetSourceSettingText(source->settings, VirtualSets::kZoomPresets,
                                     VirtualSets::EncodeZoomPresets(presets));
            }
            catch (const VirtualSets::InvalidSet& invalid)
            {
                return Localization::Failure(CoreErrorCode::InvalidArgument, invalid.Key());
            }
        }
        // The source pointer is not used past this point, because deleting scenes can move the
        // records; the next owner is looked up afresh.
        for (const ZoomCopy& copy : list)
        {
            if (CoreResult deleted = DeleteSceneLocked(copy.sceneId, copy.sourceId); deleted.Failed())
            {
                return deleted;
            }
        }
    }
    return CoreOk();
}

} // namespace Orvex::Native::Core
