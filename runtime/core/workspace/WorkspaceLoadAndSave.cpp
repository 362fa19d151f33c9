// Loading the workspace from the database, preparing it, and saving it back.
#include "runtime/core/persistence/PersistenceSession.h"
#include "runtime/core/scenes/SceneTabs.h"
#include "runtime/core/scenes/SceneTransformSync.h"
#include "runtime/core/workspace/GeometryNormalization.h"
#include "runtime/core/workspace/SourceDefinitionRules.h"
#include "runtime/core/workspace/WorkspaceSession.h"
#include "runtime/core/workspace/rules/FilterParameterDefaults.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <tuple>
#include <utility>

namespace Orvex::Native::Core
{
namespace
{

// Puts the records in the order of the key, keeping the order of equal keys.
template <typename Record, typename Key> void SortByStoredKey(std::vector<Record>& records, Key key)
{
    const auto less = [&](const Record& left, const Record& right) { return key(left) < key(right); };
    if (!std::is_sorted(records.begin(), records.end(), less))
    {
        std::stable_sort(records.begin(), records.end(), less);
    }
}

using Text = std::wstring_view;

// The lists that the preparation of a load may add to or renumber, put in the order the
// database returns them in (the ORDER BY of each table's read), so that a record the load
// re-created has the same place after the save and the next load as now.
void ArrangeInStoredOrder(DomainSnapshot& state)
{
    SortByStoredKey(state.dynamic_source_groups, [](const DynamicSourceGroupRecord& r)
                    { return std::tuple(Text(r.collection_id), r.display_order, Text(r.name), Text(r.id)); });
    SortByStoredKey(state.render_profiles,
                    [](const RenderProfileRecord& r) { return std::tuple(Text(r.name), Text(r.id)); });
    SortByStoredKey(state.saved_scene_transitions, [](const SavedSceneTransitionRecord& r)
                    { return std::tuple(Text(r.collection_id), !r.is_default, Text(r.name), Text(r.id)); });
    SortByStoredKey(state.auto_switchers, [](const AutoSwitcherRecord& r)
                    { return std::tuple(Text(r.collection_id), Text(r.name), Text(r.id)); });
    SortByStoredKey(
        state.triggers, [](const TriggerRecord& r)
        { return std::tuple(Text(r.collection_id), r.scope_kind, Text(r.scope_id), r.display_order, Text(r.id)); });
    SortByStoredKey(state.source_definitions,
                    [](const SourceDefinitionRecord& r) { return std::tuple(Text(r.name), Text(r.id)); });
    SortByStoredKey(state.scenes, [](const SceneRecord& r)
                    { return std::tuple(Text(r.collection_id), r.display_order, Text(r.name)); });
    SortByStoredKey(state.multiviews, [](const MultiviewRecord& r)
                    { return std::tuple(Text(r.collection_id), r.display_order, Text(r.name)); });
    SortByStoredKey(state.overlay_channels, [](const OverlayChannelRecord& r)
                    { return std::tuple(Text(r.collection_id), r.display_order, Text(r.channel_id)); });
    SortByStoredKey(state.underlay_channels, [](const UnderlayChannelRecord& r)
                    { return std::tuple(Text(r.collection_id), r.display_order, Text(r.channel_id)); });
    SortByStoredKey(state.overlay_channel_layers, [](const OverlayChannelLayerRecord& r)
                    { return std::tuple(Text(r.channel_entity_id), Text(r.collection_id), Text(r.name)); });
    SortByStoredKey(state.underlay_channel_layers, [](const UnderlayChannelLayerRecord& r)
                    { return std::tuple(Text(r.channel_entity_id), Text(r.collection_id), Text(r.name)); });
    SortByStoredKey(state.overlay_panel_settings,
                    [](const SceneChannelPanelSettingsRecord& r) { return Text(r.collection_id); });
    SortByStoredKey(state.underlay_panel_settings,
                    [](const SceneChannelPanelSettingsRecord& r) { return Text(r.collection_id); });
    SortByStoredKey(state.scene_items,
                    [](const SceneItemRecord& r) { return std::tuple(Text(r.scene_id), r.display_order, Text(r.id)); });
    SortByStoredKey(state.scene_item_layout_states, [](const SceneItemLayoutStateRecord& r)
                    { return std::tuple(Text(r.layout_id), Text(r.scene_item_id)); });
    // The parameters that the repair completes follow the ones read, by parameter id.
    const auto byParameterId = [](const FilterParameterValueRecord& r) { return Text(r.parameter_id); };
    for (FilterNodeRecord& node : state.filter_nodes)
    {
        SortByStoredKey(node.parameters, byParameterId);
    }
    for (FilterPresetRecord& preset : state.filter_presets)
    {
        for (FilterPresetItemRecord& item : preset.items)
        {
            SortByStoredKey(item.parameters, byParameterId);
        }
    }
}

} // namespace

CoreResult RepairStoredDomain(DomainSnapshot& snapshot)
{
    if (CoreResult completed = CompleteDefaultedFilterParameters(snapshot); completed.Failed())
    {
        return completed;
    }
    // Marks come from the backup recording of a broadcast; without one there is nothing
    // to mark.
    for (OutputProfileRecord& profile : snapshot.output_profiles)
    {
        if (profile.kind == static_cast<std::int32_t>(OutputProfileKind::Broadcast) &&
            !profile.broadcast_backup_recording_enabled)
        {
            profile.manual_marking_enabled = false;
            profile.auto_marking_enabled = false;
        }
    }
    return CoreOk();
}

CoreResult WorkspaceSession::Load(PersistenceSession& persistence)
{
    DomainSnapshot unused;
    return Load(persistence, unused);
}

CoreResult WorkspaceSession::Load(PersistenceSession& persistence, DomainSnapshot& snapshot)
{
    DomainSnapshot stored;
    bool asStored = false;
    if (CoreResult loaded = persistence.LoadDomain(stored, &asStored); loaded.Failed())
    {
        return loaded;
    }
    const bool empty = stored.collections.empty();
    // The state as read, kept only while it can spare the save: when the tables hold
    // exactly what a save of it writes and the preparation changes nothing, they hold
    // the prepared state already.
    std::optional<DomainSnapshot> asRead;
    if (asStored && !empty)
    {
        asRead = stored;
    }
    if (CoreResult installed = InstallLoadedDomain(std::move(stored)); installed.Failed())
    {
        return installed;
    }
    const StateLock lock(*this);
    // What Snapshot() gives: a copy of the state with its scene tabs reconciled.
    const auto copyState = [&]
    {
        snapshot = DomainSnapshot();
        snapshot = state_;
        ReconcileSceneTabs(snapshot);
    };
    if (empty)
    {
        copyState();
        return CoreOk();
    }
    if (CoreResult prepared = PrepareSaveLocked(); prepared.Failed())
    {
        return prepared;
    }
    if (asRead.has_value() && state_ == *asRead)
    {
        snapshot = std::move(*asRead);
        ReconcileSceneTabs(snapshot);
        return CoreOk();
    }
    asRead.reset();
    // The prepared state goes back in full, so the database holds exactly what is in
    // memory from here on.
    if (CoreResult saved = persistence.SaveDomain(state_, nullptr); saved.Failed())
    {
        return saved;
    }
    copyState();
    return CoreOk();
}

CoreResult WorkspaceSession::InstallLoadedDomain(DomainSnapshot loaded)
{
    if (CoreResult repaired = RepairStoredDomain(loaded); repaired.Failed())
    {
        return repaired;
    }

    const StateLock lock(*this);
    state_ = std::move(loaded);
    // A workspace that was never set up stays as it is until its first setup.
    if (state_.collections.empty())
    {
        return CoreOk();
    }
    // From here a failing step leaves the state as far as the steps got.
    if (CoreResult seeded = EnsureSeedState(); seeded.Failed())
    {
        return seeded;
    }
    if (CoreResult consolidated = ConsolidateVirtualSetZoomCopiesLocked(); consolidated.Failed())
    {
        return consolidated;
    }
    NormalizeDrawSourceLayoutGeometries(state_);
    NormalizeDynamicMediaBoxLayoutGeometries(state_);
    NormalizeCenterAndFitSceneGeometries(state_);
    if (CoreResult synchronized = SynchronizeSceneTransforms(state_); synchronized.Failed())
    {
        return synchronized;
    }
    if (CoreResult valid = ValidateState(); valid.Failed())
    {
        return valid;
    }
    ArrangeInStoredOrder(state_);
    // Nothing recorded or copied from the previous state carries over into this one.
    undoStack_.clear();
    redoStack_.clear();
    visualFilterClipboard_.clear();
    audioFilterClipboard_.clear();
    return CoreOk();
}

CoreResult WorkspaceSession::PrepareSaveLocked()
{
    ReconcileSceneTabs(state_);
    if (CoreResult tabs = ValidateSceneTabs(state_); tabs.Failed())
    {
        return tabs;
    }
    if (CoreResult synchronized = SynchronizeSceneTransforms(state_); synchronized.Failed())
    {
        return synchronized;
    }
    if (CoreResult valid = ValidateState(); valid.Failed())
    {
        return valid;
    }
    // A binding whose command target is gone is dropped rather than blocking the save.
    std::erase_if(state_.shortcut_bindings, [this](const ShortcutBindingRecord& binding)
                  { return ValidateShortcutOwnership(state_, binding).Failed(); });
    ReconcileSourceSpotlight(state_, {});
    return CoreOk();
}

CoreResult WorkspaceSession::PrepareForSave()
{
    const StateLock lock(*this);
    return PrepareSaveLocked();
}

CoreResult WorkspaceSession::Save(PersistenceSession& persistence, const DomainSnapshot* previous)
{
    const StateLock lock(*this);
    if (CoreResult prepared = PrepareSaveLocked(); prepared.Failed())
    {
        return prepared;
    }
    return persistence.SaveDomain(state_, previous);
}

} // namespace Orvex::Native::Core
