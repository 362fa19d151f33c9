/*
 * Edits the presets of a layered item and creates them from the zooms of a set.
 * ChangeMultilayerPreset first checks the owner item, then branches on the kind of its source: a
 * virtual set has its list read, changed and stored again as one setting, while other layered
 * sources have preset scenes added, copied or deleted. Seeding serves both kinds, and for scenes
 * it compares what was imported before with the current draft. Preset choice, duration and marks
 * for deleted imports live in the owner source's settings under keys made from the owner item's
 * id. The Locked methods take no lock themselves and may leave partial changes on failure, so
 * their caller provides both the lock and the guard.
 */
#include "runtime/core/workspace/WorkspaceSession.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "foundation/text/TextEncoding.h"
#include "runtime/core/domain/SourceSettingAccess.h"
#include "runtime/core/virtualsets/InvalidSet.h"
#include "runtime/core/virtualsets/LayerPoses.h"
#include "runtime/core/virtualsets/VirtualSetAssignments.h"
#include "runtime/core/virtualsets/VirtualSetDrafts.h"
#include "runtime/core/virtualsets/ZoomPresets.h"
#include "runtime/core/workspace/CollectionDefaults.h"
#include "runtime/core/workspace/DomainMutationGuard.h"
#include "runtime/core/workspace/WorkspaceLookups.h"

#include <algorithm>
#include <map>
#include <set>

// The presets of layered items: the zoom preset list a virtual set source keeps in its
// settings, and the hidden preset scenes a multilayer item keeps, each holding a copy of
// the layered item with its layers.
namespace Orvex::Native::Core
{
namespace
{

// The limit applies when a preset is copied: a list of 256 takes no further one.
constexpr std::size_t kMaxZoomPresets = 256;
constexpr std::uint32_t kMaxPresetDuration = 60000;
// Stands in for a collection's own transition duration when the collection is not found.
constexpr std::uint32_t kMissingCollectionSeed = 300;

std::uint32_t TransitionSeed(const DomainSnapshot& snapshot, std::wstring_view collectionId)
{
    const CollectionRecord* collection = FindCollectionById(snapshot, collectionId);
    return collection == nullptr ? kMissingCollectionSeed : collection->transition_duration_seed_ms;
}

// Removes each setting with that key and does nothing when there is none.
void EraseSetting(std::vector<SourceSettingRecord>& settings, std::wstring_view key)
{
    std::erase_if(settings, [&](const SourceSettingRecord& setting) { return setting.key == key; });
}

// "Preset N" with the smallest N from 1 that `taken` does not hold.
std::wstring FirstFreePresetName(const std::set<std::wstring>& taken)
{
    // With "Preset 1" and "Preset 3" taken the result is "Preset 2": gaps are filled first. The
    // loop ends because the set of taken names is finite.
    for (std::uint64_t number = 1;; ++number)
    {
        std::wstring name = L"Preset " + std::to_wstring(number);
        if (!taken.contains(name))
        {
            return name;
        }
    }
}

// Compares what a slot holds and how it is placed. Zoom and base pose belong to the draft and are
// no part of it.
bool SameSlotContent(const VirtualSets::Slot& left, const VirtualSets::Slot& right)
{
    return left.SourceId == right.SourceId && left.Visible == right.Visible && left.LayerId == right.LayerId &&
           left.TemplateIndex == right.TemplateIndex && left.AssetPose == right.AssetPose;
}

// Slots are compared by position, so the same slots in another order count as different. The size
// check has to come first, because this form of std::equal reads as many right-hand slots as there
// are left-hand ones.
bool SameSlots(const VirtualSets::Draft& left, const VirtualSets::Draft& right)
{
    return left.Slots.size() == right.Slots.size() &&
           std::equal(left.Slots.begin(), left.Slots.end(), right.Slots.begin(), SameSlotContent);
}

// Encoding refuses an invalid list by throwing InvalidSet, which becomes a failed result with the
// exception's own key. The encoding runs before the setter is entered, so a refused list leaves
// the stored one as it was.
CoreResult StoreZoomPresets(SourceDefinitionRecord& source, const std::vector<VirtualSets::ZoomPreset>& presets)
{
    try
    {
        SetSourceSettingText(source.settings, VirtualSets::kZoomPresets, VirtualSets::EncodeZoomPresets(presets));
    }
    catch (const VirtualSets::InvalidSet& invalid)
    {
        return Localization::Failure(CoreErrorCode::InvalidArgument, invalid.Key());
    }
    return CoreOk();
}

} // namespace

// Action 1 selects a preset and sets its duration, 2 deletes, 3 imports the set's zooms again, 4
// changes a zoom, and other values copy the preset. Only action 3 reads the set argument, which
// may be null otherwise. A copy reports the new preset's id in resultId, while selecting and
// importing report the owner item's id.
CoreResult WorkspaceSession::ChangeMultilayerPreset(const VirtualSets::PresetCommand& command, std::wstring& resultId,
                                                    const VirtualSets::Set* set)
{
    const StateLock lock(*this);
    const SceneItemRecord* owner = FindSceneItem(command.SceneId, command.ItemId);
    const LayoutRecord* layout = FindLayoutById(state_, command.LayoutId);
    const SceneRecord* scene = FindSceneById(state_, command.SceneId);
    SourceDefinitionRecord* source = owner == nullptr ? nullptr : FindSource(owner->source_id);
    // The owner has to be a layered item whose layout and scene share a collection. An item that
    // is itself a stored preset names an owner in its settings and is refused, so presets do not
    // have presets of their own.
    if (owner == nullptr || layout == nullptr || scene == nullptr || layout->collection_id != scene->collection_id ||
        source == nullptr || !VirtualSets::IsLayeredSource(*source) ||
        !VirtualSets::ReadPresetSetting(*source, VirtualSets::kPresetOwner).empty())
    {
        return Localization::Failure(CoreErrorCode::InvalidState, L"virtualSet.error.changed");
    }
    // Copies of the ids, because adding or deleting rows further down can invalidate the record
    // pointers.
    const std::wstring ownerId = owner->id;
    const std::wstring collectionId = scene->collection_id;

    if (command.Action == 3)
    {
        // The set passed in must be the one the source was built from, by kind and by id.
        // Otherwise the draft would be read against the wrong layers and zooms.
        if (set == nullptr || !VirtualSets::MatchesKind(*source, set->Kind) ||
            VirtualSets::ReadPresetSetting(*source, VirtualSets::kSetId) != set->Id)
        {
            return Localization::Failure(CoreErrorCode::InvalidState,
                                         L"virtualSet.error.changed.WorkspaceSession.ChangeMultilayerPreset");
        }
        VirtualSets::Draft draft;
        if (!VirtualSets::DecodeDraft(VirtualSets::ReadPresetSetting(*source, VirtualSets::kDraft), set->Layers.size(),
                                      set->Zooms.size(), draft, set->Kind))
        {
            return Localization::Failure(CoreErrorCode::InvalidArgument, L"virtualSet.error.draft");
        }
        VirtualSets::ResolveDraftZoom(*set, draft);
        // Seeding can fail after some presets have been written, so the change is committed only
        // once seeding and the state check have both succeeded.
        DomainMutationGuard guard(state_);
        if (CoreResult seeded = SeedLayeredZoomPresetsLocked(ownerId, collectionId, *set, draft, true);
            seeded.Failed())
        {
            return seeded;
        }
        if (CoreResult valid = ValidateState(); valid.Failed())
        {
            return valid;
        }
        guard.Commit();
        resultId = ownerId;
        return CoreOk();
    }

    // The owner item's id is part of both keys, which keeps the choice and duration of one item
    // apart from those of another item on the same source.
    const std::wstring activeKey = VirtualSets::PresetOptionKey(ownerId, L"active");
    const std::wstring durationKey = VirtualSets::PresetOptionKey(ownerId, L"duration");

    if (VirtualSets::MatchesKind(*source, VirtualSets::Kind::VirtualSet))
    {
        // A decoded copy of the list. Changing it has no effect on the source until it is stored
        // again after the switch.
        std::vector<VirtualSets::ZoomPreset> presets = VirtualSets::ReadZoomPresets(*source);
        const auto found = std::find_if(presets.begin(), presets.end(), [&](const VirtualSets::ZoomPreset& preset) {
            return preset.Id == command.PresetId;
        });
        if (found == presets.end())
        {
            return Localization::Failure(CoreErrorCode::NotFound, L"multilayer.presets.missing");
        }
        switch (command.Action)
        {
        case 4:
        {
            VirtualSets::Pose pose;
            // The zoom is encoded and decoded again, so the list receives the pose in the form it
            // would have after a reload. A zoom that either direction refuses is reported as a
            // geometry error.
            try
            {
                if (!VirtualSets::DecodeZoomPose(VirtualSets::EncodeZoomPose(command.Zoom), pose))
                {
                    return Localization::Failure(CoreErrorCode::InvalidArgument, L"virtualSet.error.geometry");
                }
            }
            catch (const VirtualSets::InvalidSet&)
            {
                return Localization::Failure(CoreErrorCode::InvalidArgument, L"virtualSet.error.geometry");
            }
            found->Zoom = pose;
            break;
        }
        case 2:
            // The last preset of the list cannot be deleted.
            if (presets.size() < 2)
            {
                return Localization::Failure(CoreErrorCode::InvalidState, L"multilayer.presets.keepOne");
            }
            presets.erase(found);
            break;
        case 1:
            // A duration of 60000 is accepted and 60001 is not. The check comes before both
            // settings are written, so a refused duration does not change the active preset.
            if (command.Duration > kMaxPresetDuration)
            {
                return Localization::Failure(CoreErrorCode::InvalidArgument, L"multilayer.presets.duration");
            }
            SetSourceSettingText(source->settings, durationKey, std::to_wstring(command.Duration));
            SetSourceSettingText(source->settings, activeKey, command.PresetId);
            // Selecting leaves the list itself alone, so it returns here and skips the storing
            // below.
            resultId = ownerId;
            return CoreOk();
        default:
        {
            if (presets.size() >= kMaxZoomPresets)
            {
                return Localization::Failure(CoreErrorCode::InvalidState, L"virtualSet.error.size");
            }
            VirtualSets::ZoomPreset copy;
            copy.Id = NewDomainId(L"zoom");
            if (copy.Id.empty())
            {
                return Localization::Failure(CoreErrorCode::InternalError, L"virtualSet.error.apply");
            }
            std::set<std::wstring> names;
            for (const VirtualSets::ZoomPreset& preset : presets)
            {
                names.insert(preset.Name);
            }
            copy.Name = FirstFreePresetName(names);
            // Read through the iterator before the push_back below, which can move the list's
            // elements and invalidate it.
            copy.Zoom = found->Zoom;
            resultId = copy.Id;
            presets.push_back(std::move(copy));
            break;
        }
        }
        if (CoreResult stored = StoreZoomPresets(*source, presets); stored.Failed())
        {
            return stored;
        }
        // Only the copy has filled in an id of its own. After a delete or a zoom change an empty
        // resultId becomes the owner item's id.
        if (resultId.empty())
        {
            resultId = ownerId;
        }
        return CoreOk();
    }

    // Multilayer sources: every preset is a hidden scene of its own.
    if (command.Action == 4)
    {
        return Localization::Failure(CoreErrorCode::InvalidArgument,
                                     L"virtualSet.error.geometry.WorkspaceSession.ChangeMultilayerPreset");
    }
    // These point into state_.scene_items, so they hold only until a branch below adds or removes
    // items.
    const std::vector<const SceneItemRecord*> stored = VirtualSets::StoredPresets(state_, ownerId);
    const auto foundIt = std::find_if(stored.begin(), stored.end(),
                                      [&](const SceneItemRecord* item) { return item->id == command.PresetId; });
    // The original is the owner item itself and not a stored preset, so this id is valid although
    // the search cannot be expected to find it.
    const bool original = command.PresetId == VirtualSets::kOriginalPreset;
    if (foundIt == stored.end() && !original)
    {
        return Localization::Failure(CoreErrorCode::NotFound,
                                     L"multilayer.presets.missing.WorkspaceSession.ChangeMultilayerPreset");
    }
    // Null only for the original. The delete branch turns the original away before it uses this
    // pointer, and the copy branch takes the owner in its place.
    const SceneItemRecord* preset = foundIt == stored.end() ? nullptr : *foundIt;
    DomainMutationGuard guard(state_);
    switch (command.Action)
    {
    case 1:
        if (command.Duration > kMaxPresetDuration)
        {
            return Localization::Failure(CoreErrorCode::InvalidArgument,
                                         L"multilayer.presets.duration.WorkspaceSession.ChangeMultilayerPreset");
        }
        SetSourceSettingText(source->settings, durationKey, std::to_wstring(command.Duration));
        SetSourceSettingText(source->settings, activeKey, command.PresetId);
        resultId = ownerId;
        guard.Commit();
        return CoreOk();
    case 2:
    {
        if (original)
        {
            return Localization::Failure(CoreErrorCode::InvalidArgument, L"multilayer.presets.cannotDeleteOriginal");
        }
        // The original is not counted here: at least one stored preset has to remain beside it.
        if (stored.size() < 2)
        {
            return Localization::Failure(CoreErrorCode::InvalidState,
                                         L"multilayer.presets.keepOne.WorkspaceSession.ChangeMultilayerPreset");
        }
        const SourceDefinitionRecord* presetSource = FindSourceDefinition(state_, preset->source_id);
        // Deleting a preset deletes its whole scene. A preset lying in the owner's scene is
        // therefore refused, as the owner would go with it.
        if (presetSource == nullptr || preset->scene_id == owner->scene_id)
        {
            return Localization::Failure(CoreErrorCode::InvalidState,
                                         L"virtualSet.error.changed.WorkspaceSession.ChangeMultilayerPreset2");
        }
        const std::wstring importSet = VirtualSets::ReadPresetSetting(*presetSource, VirtualSets::kPresetImportSet);
        const std::wstring importIndex =
            VirtualSets::ReadPresetSetting(*presetSource, VirtualSets::kPresetImportIndex);
        // An imported preset leaves a mark on the owner, so that seeding without reseed does not
        // bring it back. For set "a" and index "2" the key's option part is "removed.a.2". A
        // preset copied by hand has no import settings and needs no mark.
        if (!importSet.empty() && !importIndex.empty())
        {
            SetSourceSettingBoolean(source->settings,
                                    VirtualSets::PresetOptionKey(ownerId, L"removed." + importSet + L"." + importIndex),
                                    true);
        }
        // If the preset to be deleted is the active one, the choice falls back to the original.
        // This has to happen while the preset's row still exists.
        if (VirtualSets::ResolvePresetSelection(*source, ownerId, stored).ActiveId == preset->id)
        {
            SetSourceSettingText(source->settings, activeKey, VirtualSets::kOriginalPreset);
        }
        // The ids are copied out because the call below deletes the scene they are read from.
        const std::wstring presetScene = preset->scene_id;
        const std::wstring presetSourceId = preset->source_id;
        if (CoreResult deleted = DeleteSceneLocked(presetScene, presetSourceId); deleted.Failed())
        {
            return deleted;
        }
        guard.Commit();
        return CoreOk();
    }
    default:
    {
        SceneItemCopyRecord copy;
        // The copy is taken from the owner for the original and from the stored preset otherwise.
        if (CoreResult captured = CaptureSceneItemCopy(state_, original ? *owner : *preset, copy); captured.Failed())
        {
            return captured;
        }
        // Names of stored presets live in the settings of their sources, not in the name of their
        // hidden scene.
        std::set<std::wstring> names;
        for (const SceneItemRecord* item : stored)
        {
            if (const SourceDefinitionRecord* presetSource = FindSourceDefinition(state_, item->source_id))
            {
                names.insert(VirtualSets::ReadPresetSetting(*presetSource, VirtualSets::kPresetName));
            }
        }
        // Without its import settings the copy is the user's own preset. Had it kept them, seeding
        // would count it as the set's zoom and could replace its layers.
        EraseSetting(copy.source.settings, VirtualSets::kPresetImportSet);
        EraseSetting(copy.source.settings, VirtualSets::kPresetImportIndex);
        EraseSetting(copy.source.settings, VirtualSets::kPresetCustomized);
        if (CoreResult appended =
                AppendLayeredPresetCopyLocked(std::move(copy), ownerId, collectionId, FirstFreePresetName(names),
                                              resultId);
            appended.Failed())
        {
            return appended;
        }
        // A scene was added to the collection, so the scene order is settled before the state is
        // checked. The pointers taken above are not used again from the append on.
        NormalizeSceneOrder(collectionId);
        if (CoreResult valid = ValidateState(); valid.Failed())
        {
            return valid;
        }
        guard.Commit();
        return CoreOk();
    }
    }
}

// Creates one preset for each zoom of the set. For a virtual set an existing list is kept unless
// reseed is set. For preset scenes the missing ones are added and outdated ones refreshed, and
// reseed only brings deleted ones back. A failure can leave the presets made so far in state_, and
// no final check is made here.
CoreResult WorkspaceSession::SeedLayeredZoomPresetsLocked(const std::wstring& itemId, const std::wstring& collectionId,
                                                          const VirtualSets::Set& set, const VirtualSets::Draft& draft,
                                                          bool reseed)
{
    if (set.Zooms.empty())
    {
        return CoreOk();
    }
    const SceneItemRecord* owner = FindSceneItemById(state_, itemId);
    if (owner == nullptr)
    {
        return Localization::Failure(CoreErrorCode::NotFound,
                                     L"virtualSet.error.changed.WorkspaceSession.SeedLayeredZoomPresetsLocked");
    }
    SourceDefinitionRecord* source = FindSource(owner->source_id);
    // An item without a source, or one that is itself a preset, is passed over with success and
    // gets no presets.
    if (source == nullptr || !VirtualSets::ReadPresetSetting(*source, VirtualSets::kPresetOwner).empty())
    {
        return CoreOk();
    }

    if (set.Kind == VirtualSets::Kind::VirtualSet)
    {
        // Reseeding replaces the entire list, including presets the user added, and gives each
        // entry a new id.
        if (!reseed && !VirtualSets::ReadZoomPresets(*source).empty())
        {
            return CoreOk();
        }
        std::vector<VirtualSets::ZoomPreset> presets;
        for (const VirtualSets::Zoom& zoom : set.Zooms)
        {
            VirtualSets::ZoomPreset preset{NewDomainId(L"zoom"), zoom.Name, zoom.Pose};
            if (preset.Id.empty())
            {
                return Localization::Failure(
                    CoreErrorCode::InternalError,
                    L"virtualSet.error.apply.WorkspaceSession.SeedLayeredZoomPresetsLocked");
            }
            presets.push_back(std::move(preset));
        }
        return StoreZoomPresets(*source, presets);
    }

    // The dot at the end keeps sets apart whose ids begin alike: the marks of set "ab" do not
    // match the prefix for set "a".
    const std::wstring removedPrefix = VirtualSets::PresetOptionKey(itemId, L"removed." + set.Id + L".");
    // Dropping the marks must come before the owner is captured below, because the loop over the
    // zooms reads them from that capture.
    if (reseed)
    {
        std::erase_if(source->settings,
                      [&](const SourceSettingRecord& setting) { return setting.key.starts_with(removedPrefix); });
    }

    // Holds ids instead of pointers, since the loop below removes and appends rows before it gets
    // to use them.
    struct Stale
    {
        std::wstring itemId;
        std::wstring sceneId;
        std::wstring sourceId;
    };
    // Zoom indices that already have a preset, as text, and those among them whose layers no
    // longer match the draft.
    std::set<std::wstring> imported;
    std::map<std::wstring, Stale> stale;
    for (const SceneItemRecord* preset : VirtualSets::StoredPresets(state_, itemId))
    {
        const SourceDefinitionRecord* presetSource = FindSourceDefinition(state_, preset->source_id);
        if (presetSource == nullptr ||
            VirtualSets::ReadPresetSetting(*presetSource, VirtualSets::kPresetImportSet) != set.Id)
        {
            continue;
        }
        const std::wstring index = VirtualSets::ReadPresetSetting(*presetSource, VirtualSets::kPresetImportIndex);
        // Recorded before the check for customized presets, so a preset the user has changed is
        // neither refreshed nor created a second time.
        imported.insert(index);
        if (SourceSettingBoolean(presetSource->settings, VirtualSets::kPresetCustomized, false))
        {
            continue;
        }
        VirtualSets::Draft presetDraft;
        // A preset is outdated when its slots differ from the owner's draft. Its zoom is left out
        // of the comparison, as that differs from preset to preset by design of the import. A
        // preset whose draft cannot be decoded is left as it is.
        if (VirtualSets::DecodeDraft(VirtualSets::ReadPresetSetting(*presetSource, VirtualSets::kDraft),
                                     set.Layers.size(), set.Zooms.size(), presetDraft, set.Kind) &&
            !SameSlots(presetDraft, draft))
        {
            stale[index] = {preset->id, preset->scene_id, preset->source_id};
        }
    }
    // With three zooms and presets for 0, 1 and 2, none outdated, there is nothing to do. If one
    // was deleted the sizes differ, and the loop passes over it by its mark.
    if (imported.size() == set.Zooms.size() && stale.empty())
    {
        return CoreOk();
    }

    SceneItemCopyRecord captured;
    // One capture serves all zooms and each step works on its own copy. The owner and source
    // pointers are not used after this, as appending can move the rows.
    if (CoreResult result = CaptureSceneItemCopy(state_, *owner, captured); result.Failed())
    {
        return result;
    }
    bool appended = false;
    for (std::size_t step = 0; step < set.Zooms.size(); ++step)
    {
        const std::wstring index = std::to_wstring(step);
        if (SourceSettingBoolean(captured.source.settings, removedPrefix + index, false))
        {
            continue;
        }
        const auto staleIt = stale.find(index);
        const bool isStale = staleIt != stale.end();
        // A preset that exists and is up to date is left alone. What goes on is either missing or
        // outdated.
        if (!isStale && imported.contains(index))
        {
            continue;
        }
        SceneItemCopyRecord copy = captured;
        VirtualSets::Draft stepDraft = draft;
        // Each preset is the owner's draft with its zoom swapped for this one. If the set zooms
        // through the base pose, that pose is taken from the zoom as well.
        stepDraft.ZoomIndex = static_cast<std::int32_t>(step);
        if (set.BaseZoom)
        {
            stepDraft.BasePose = set.Zooms[step].Pose;
        }
        VirtualSets::ResolveDraftZoom(set, stepDraft);
        std::wstring draftText;
        try
        {
            // A failed conversion throws the same exception as a failed encoding, so both leave
            // through the one handler below.
            if (!Text::TryUtf8ToWide(VirtualSets::EncodeDraft(stepDraft), draftText))
            {
                draftText.clear();
                throw VirtualSets::InvalidSet(L"virtualSet.error.draft");
            }
        }
        catch (const VirtualSets::InvalidSet&)
        {
            return Localization::Failure(CoreErrorCode::InvalidArgument,
                                         L"virtualSet.error.draft.WorkspaceSession.SeedLayeredZoomPresetsLocked");
        }
        // The set id and index tie the preset to its zoom. Later seeding and the delete branch of
        // ChangeMultilayerPreset find it by them.
        SetSourceSettingText(copy.source.settings, VirtualSets::kDraft, draftText);
        SetSourceSettingText(copy.source.settings, VirtualSets::kPresetImportSet, set.Id);
        SetSourceSettingText(copy.source.settings, VirtualSets::kPresetImportIndex, index);
        for (SceneItemCopyRecord& child : copy.children)
        {
            for (SceneItemLayoutStateRecord& state : child.layout_states)
            {
                const LayoutRecord* stateLayout = FindLayoutById(state_, state.layout_id);
                if (stateLayout == nullptr)
                {
                    continue;
                }
                // The captured pose already includes the owner's zoom. It is first taken back to
                // the pose without the owner's draft and then resolved with this step's draft;
                // applying the new zoom directly would stack it on the old one. States without a
                // layout or a layer pose stay as captured.
                if (const std::optional<VirtualSets::Pose> pose =
                        VirtualSets::CaptureLayerPose(*stateLayout, state, child.source))
                {
                    const VirtualSets::Pose base = VirtualSets::RecoverLayerPose(*pose, draft);
                    const VirtualSets::Pose stepPose = VirtualSets::ResolveLayerPose(base, stepDraft);
                    state = VirtualSets::ApplyLayerPoseEdit(state, *stateLayout, child.source, *pose, stepPose);
                }
            }
        }
        CoreResult result;
        // An outdated preset is refreshed in place. Its item and scene keep their ids, so an
        // active choice that names it stays valid, and only its layers and draft are replaced.
        if (isStale)
        {
            const Stale& target = staleIt->second;
            // Gathered first and removed afterwards, because the removal changes the vector being
            // walked here.
            std::vector<std::wstring> children;
            for (const SceneItemRecord& item : state_.scene_items)
            {
                if (item.parent_group_item_id == target.itemId)
                {
                    children.push_back(item.id);
                }
            }
            if (!children.empty())
            {
                if (result = RemoveSceneItemsLocked(target.sceneId, children); result.Failed())
                {
                    return result;
                }
            }
            // Looked up only now, after the removal, so that no pointer has to outlive it.
            SourceDefinitionRecord* presetSource = FindSource(target.sourceId);
            if (presetSource == nullptr)
            {
                return Localization::Failure(
                    CoreErrorCode::NotFound,
                    L"virtualSet.error.changed.WorkspaceSession.SeedLayeredZoomPresetsLocked2");
            }
            SetSourceSettingText(presetSource->settings, VirtualSets::kDraft, draftText);
            // The placed slots belong to the layers copied from the owner and have to change along
            // with them.
            SetSourceSettingText(presetSource->settings, VirtualSets::kPlacedSlots,
                                 SourceSettingText(copy.source.settings, VirtualSets::kPlacedSlots));
            result = AppendCopiedGroupChildrenLocked(target.sceneId, target.itemId, copy.children, false);
        }
        else
        {
            // The new item's id is required by the call but not needed here.
            std::wstring scratch;
            result = AppendLayeredPresetCopyLocked(std::move(copy), itemId, collectionId, set.Zooms[step].Name,
                                                   scratch);
            appended = appended || result.Succeeded();
        }
        if (result.Failed())
        {
            return result;
        }
    }
    // Refreshing adds no scene, so the scene order is settled only if a preset was appended, and
    // once for all of them.
    if (appended)
    {
        NormalizeSceneOrder(collectionId);
    }
    return CoreOk();
}

// Adds a hidden scene with one item that holds a copy of the layered source and its layers. Only
// the source and the children of the copy are used; the item itself is built anew. The caller
// settles the scene order and checks the state.
CoreResult WorkspaceSession::AppendLayeredPresetCopyLocked(SceneItemCopyRecord copy, const std::wstring& ownerItemId,
                                                           const std::wstring& collectionId,
                                                           const std::wstring& presetName, std::wstring& newItemId)
{
    const std::uint32_t seed = TransitionSeed(state_, collectionId);
    SceneRecord scene;
    scene.id = NewDomainId(L"scn");
    // The scene's name is its own generated id. The name shown for the preset is kept in the
    // source's settings.
    scene.name = scene.id;
    scene.collection_id = collectionId;
    scene.is_hidden = true;
    scene.scene_type = 0;
    scene.user_panel_visible = false;
    scene.normal_panel_visible = false;
    scene.accept_drop = false;
    scene.transition_duration_ms = seed;
    ApplySceneSpotlightDefaults(state_, scene, seed);
    // Scenes and scene groups share one order within a collection, so both are searched for the
    // highest value. Scenes up to 4 and a group at 6 give 7, and a collection with neither gives
    // 0.
    std::int64_t order = -1;
    for (const SceneRecord& other : state_.scenes)
    {
        if (other.collection_id == collectionId)
        {
            order = std::max(order, other.display_order);
        }
    }
    for (const SceneGroupRecord& group : state_.scene_groups)
    {
        if (group.collection_id == collectionId)
        {
            order = std::max(order, group.display_order);
        }
    }
    scene.display_order = order + 1;

    // Moves out the source alone; the children of the copy are still needed at the end.
    SourceDefinitionRecord source = std::move(copy.source);
    source.id = NewDomainId(L"src");
    PrepareCreatedSourceRecord(state_, collectionId, source);
    // Drops the preset settings with this prefix that came along from the copied source. Owner and
    // name are written afterwards, so this cannot remove them.
    std::erase_if(source.settings, [](const SourceSettingRecord& setting) {
        return setting.key.size() >= 18 && setting.key.starts_with(L"multilayer.preset.");
    });
    SetSourceSettingText(source.settings, VirtualSets::kPresetOwner, ownerItemId);
    SetSourceSettingText(source.settings, VirtualSets::kPresetName, presetName);

    SceneItemRecord item;
    item.id = NewDomainId(L"itm");
    item.scene_id = scene.id;
    item.source_id = source.id;
    item.is_enabled = true;
    item.is_locked = false;
    item.hide_in_mixer = false;
    item.is_group_expanded = false;
    item.show_transition.duration_ms = seed;
    item.hide_transition.duration_ms = seed;
    // Checked before the first row is added, so a failure to get an id leaves state_ unchanged.
    if (scene.id.empty() || source.id.empty() || item.id.empty())
    {
        return Localization::Failure(CoreErrorCode::InternalError,
                                     L"virtualSet.error.apply.WorkspaceSession.AppendLayeredPresetCopyLocked");
    }
    // Kept because the records are moved from below, after which their ids can no longer be read.
    const std::wstring sceneId = scene.id;
    const std::wstring presetItemId = item.id;
    // Growing these vectors can move their elements, so pointers to scenes, sources or items taken
    // before this call must not be used after it.
    state_.scenes.push_back(std::move(scene));
    state_.source_definitions.push_back(std::move(source));
    state_.scene_items.push_back(std::move(item));
    // An item without layers has no children to append and only gets its layout states.
    const CoreResult result = copy.children.empty()
                                  ? EnsureSceneItemLayoutStatesForScene(sceneId)
                                  : AppendCopiedGroupChildrenLocked(sceneId, presetItemId, copy.children, false);
    // The caller's id is set only on success. On failure the three new rows are still in state_,
    // and undoing them is up to the caller.
    if (result.Succeeded())
    {
        newItemId = presetItemId;
    }
    return result;
}

} // namespace Orvex::Native::Core
