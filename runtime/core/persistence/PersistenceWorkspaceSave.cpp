// The workspace save: the checks before it writes, the change detection, the table
// plans of the row synchronization, the two passes of the row writer and the clean-up
// statements after the synchronization, all in one transaction.
#include "runtime/core/persistence/PersistenceSession.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "runtime/core/persistence/WorkspaceChangeDetection.h"
#include "runtime/core/persistence/WorkspaceMapping.h"
#include "runtime/core/persistence/WorkspaceRowSynchronization.h"
#include "runtime/core/scenes/SceneTabs.h"

#include <array>
#include <functional>
#include <mutex>
#include <set>
#include <unordered_set>
#include <utility>

namespace Orvex::Native::Core
{
namespace
{

// The planned tables, children before the tables they reference, each under the
// changed flag of the records that hold its rows.
struct PlannedTable
{
    // The name is handed as it stands to PrepareTable, so it has to match the name in the database
    // schema exactly.
    const char* table;
    // A pointer to a flag of WorkspaceChanges, read in SaveDomain as changes.*planned.guard.
    // Several tables may share one flag: triggers alone guards three.
    bool WorkspaceChanges::*guard;
};

// SaveDomain walks this list from top to bottom, so a new table has to stand above every table it
// references, as core_scene_items stands above core_scenes. A table left out is never prepared by
// that loop, even when its records changed.
constexpr PlannedTable kPlannedTables[] = {
    {"core_draw_tool_presets", &WorkspaceChanges::draw_tool_presets},
    {"core_filter_preset_parameters", &WorkspaceChanges::filter_presets},
    {"core_filter_preset_items", &WorkspaceChanges::filter_presets},
    {"core_filter_presets", &WorkspaceChanges::filter_presets},
    {"core_filter_node_parameters", &WorkspaceChanges::filter_nodes},
    {"core_filter_nodes", &WorkspaceChanges::filter_nodes},
    {"core_overlay_scene_channel_assignments", &WorkspaceChanges::overlay_scene_channel_assignments},
    {"core_underlay_scene_channel_assignments", &WorkspaceChanges::underlay_scene_channel_assignments},
    {"core_overlay_excluded_scenes", &WorkspaceChanges::overlay_excluded_scenes},
    {"core_underlay_excluded_scenes", &WorkspaceChanges::underlay_excluded_scenes},
    {"core_overlay_panel_scenes", &WorkspaceChanges::overlay_panel_scenes},
    {"core_underlay_panel_scenes", &WorkspaceChanges::underlay_panel_scenes},
    {"core_multiview_sources", &WorkspaceChanges::multiviews},
    {"core_multiview_scenes", &WorkspaceChanges::multiviews},
    {"core_trigger_action_command_parameters", &WorkspaceChanges::triggers},
    {"core_trigger_actions", &WorkspaceChanges::triggers},
    {"core_triggers", &WorkspaceChanges::triggers},
    {"core_auto_switcher_item_browser_transition_settings", &WorkspaceChanges::auto_switchers},
    {"core_auto_switcher_items", &WorkspaceChanges::auto_switchers},
    {"core_multiviews", &WorkspaceChanges::multiviews},
    {"core_overlay_channel_layers", &WorkspaceChanges::overlay_channel_layers},
    {"core_underlay_channel_layers", &WorkspaceChanges::underlay_channel_layers},
    {"core_overlay_channels", &WorkspaceChanges::overlay_channels},
    {"core_underlay_channels", &WorkspaceChanges::underlay_channels},
    {"core_overlay_panel_settings", &WorkspaceChanges::overlay_panel_settings},
    {"core_underlay_panel_settings", &WorkspaceChanges::underlay_panel_settings},
    {"core_scene_item_layout_states", &WorkspaceChanges::scene_item_layout_states},
    {"core_dynamic_media_template_layout_states", &WorkspaceChanges::dynamic_media_template_layout_states},
    {"core_dynamic_media_template_content_states", &WorkspaceChanges::dynamic_media_template_content_states},
    {"core_scene_tab_memberships", &WorkspaceChanges::scene_tab_memberships},
    {"core_scene_tab_settings", &WorkspaceChanges::scene_tab_settings},
    {"core_scene_tabs", &WorkspaceChanges::scene_tabs},
    {"core_scene_items", &WorkspaceChanges::scene_items},
    {"core_scene_source_notes", &WorkspaceChanges::notes},
    {"core_scenes", &WorkspaceChanges::scenes},
    {"core_scene_groups", &WorkspaceChanges::scene_groups},
    {"core_source_settings", &WorkspaceChanges::source_definitions},
    {"core_dynamic_media_template_field_values", &WorkspaceChanges::dynamic_media_template_field_values},
    {"core_dynamic_content_groups", &WorkspaceChanges::dynamic_content_groups},
    {"core_dynamic_content_items", &WorkspaceChanges::dynamic_content_items},
    {"core_dynamic_media_templates", &WorkspaceChanges::dynamic_media_templates},
    {"core_sources", &WorkspaceChanges::source_definitions},
    {"core_recording_reclaim_profiles", &WorkspaceChanges::output_profiles},
    {"core_output_audio_tracks", &WorkspaceChanges::output_profiles},
    {"core_render_profiles", &WorkspaceChanges::render_profiles},
    {"core_layout_destination_profiles", &WorkspaceChanges::layouts},
    {"core_output_profiles", &WorkspaceChanges::output_profiles},
    {"core_broadcast_accounts", &WorkspaceChanges::broadcast_accounts},
    {"core_direct_render_settings", &WorkspaceChanges::render_settings},
    {"core_layouts", &WorkspaceChanges::layouts},
    {"core_auto_switchers", &WorkspaceChanges::auto_switchers},
    {"core_transition_board_rules", &WorkspaceChanges::transition_board_rules},
    {"core_saved_scene_transition_browser_settings", &WorkspaceChanges::saved_scene_transitions},
    {"core_saved_scene_transitions", &WorkspaceChanges::saved_scene_transitions},
    {"core_dynamic_source_groups", &WorkspaceChanges::dynamic_source_groups},
    {"core_custom_layout_presets", &WorkspaceChanges::custom_layout_presets},
    {"core_collections", &WorkspaceChanges::collections},
};

// The scene keys removed with their scene ("scene_list_color." and
// "scene_user_panel_visible." stay).
constexpr std::array<std::wstring_view, 17> kSceneMetadataPrefixes = {L"scene_normal_background.",
                                                                      L"scene_normal_asset_name.",
                                                                      L"scene_fixed_source.",
                                                                      L"scene_normal_panel_visible.",
                                                                      L"scene_flexy.",
                                                                      L"scene_accept_drop.",
                                                                      L"scene_center_and_fit.",
                                                                      L"scene_duplicate_source.",
                                                                      L"scene_transform_sync.",
                                                                      L"scene_auto_arrange.",
                                                                      L"scene_auto_arrange_margin.",
                                                                      L"scene_auto_arrange_padding.",
                                                                      L"scene_transition_duration.",
                                                                      L"scene_content_transition.",
                                                                      L"scene_content_transition_duration.",
                                                                      L"scene_spotlight_transition.",
                                                                      L"scene_spotlight_transition_duration."};

// Each prefix is joined with a collection id, so collection c1 has the key
// collection_preview_settings.c1. The array size is written out: a size larger than the list would
// add empty prefixes, and the key to delete would then be the bare id.
constexpr std::array<std::wstring_view, 9> kCollectionMetadataPrefixes = {
    L"normal_user_scenes_initialized.",     L"normal_content_screen_initialized.",
    L"simplified_scene_preview.",           L"collection_workspace_appearance.",
    L"collection_panel_previews.",          L"collection_preview_settings.",
    L"collection_audio_monitoring.",        L"collection_assets_directory.",
    L"collection_transition_duration_seed."};

// Rows of a deleted collection in the stores beside the workspace model.
constexpr std::array<const char*, 8> kCollectionSideTables = {
    "core_replay_session_locations", "core_replay_catalogs", "core_replay_settings",
    "core_guest_participants",       "core_guest_rooms",     "core_guest_host_inputs",
    "core_guest_host_state",         "core_guest_settings"};

// FixGuestHostInputs takes a source for the host camera when this setting holds the value below,
// the provider matches and the source belongs to the collection being looked at.
constexpr wchar_t kHostCameraRoleKey[] = L"normal.assetRole";
constexpr wchar_t kHostCameraRole[] = L"host-camera";
constexpr wchar_t kCameraProviderKey[] = L"Camera";

// Column 0 of every row of the prepared statement.
CoreResult ReadIds(SQLiteStatement& statement, const std::function<void(std::wstring)>& take)
{
    // The loop ends in the same way after the last row and on an error, so the result filled by
    // StepRow is returned to tell the two apart. Rows read before an error have already been given
    // to take.
    CoreResult stepped;
    while (statement.StepRow(stepped))
    {
        take(statement.ColumnText(0));
    }
    return stepped;
}

// Runs one statement once, binding the texts to ?1, ?2 and so on in the order given. The
// parameters are views, which is enough even for a text joined in the call itself: such a
// temporary lives until the call has returned.
CoreResult StepText(SQLiteConnection& connection, const char* sql, std::initializer_list<std::wstring_view> parameters)
{
    SQLiteStatement statement;
    if (CoreResult prepared = connection.Prepare(sql, statement); prepared.Failed())
    {
        return prepared;
    }
    // SQLite numbers statement parameters from 1, not from 0.
    int index = 1;
    for (const std::wstring_view parameter : parameters)
    {
        if (CoreResult bound = statement.BindText(index++, parameter); bound.Failed())
        {
            return bound;
        }
    }
    return statement.StepDone();
}

// Deletes one exact key per prefix and stops at the first failure. A key that isn't stored matches
// no row and counts as success, so callers needn't know which of the keys were ever written.
template <std::size_t N>
CoreResult DeleteMetadataKeys(SQLiteConnection& connection, std::wstring_view id,
                              const std::array<std::wstring_view, N>& prefixes)
{
    for (const std::wstring_view prefix : prefixes)
    {
        // With the prefix scene_flexy. and the id s1 the key is scene_flexy.s1. The statement
        // compares the whole key, so the keys of a scene s10 stay.
        std::wstring key(prefix);
        key += id;
        if (CoreResult deleted = StepText(connection, "DELETE FROM core_metadata WHERE key=?1;", {key});
            deleted.Failed())
        {
            return deleted;
        }
    }
    return CoreOk();
}

// Removes the keys of every outgoing row whose key (`id`) no current row has. A row
// whose key is among the incoming rows was changed, not removed; only the others are
// looked for in the whole current vector, in one pass.
template <class R, class Id, std::size_t N>
CoreResult DeleteKeysOfRemovedRows(SQLiteConnection& connection, const std::vector<R>& outgoing,
                                   const std::vector<R>& incoming, const std::vector<R>& current, Id id,
                                   const std::array<std::wstring_view, N>& prefixes)
{
    if (outgoing.empty())
    {
        return CoreOk();
    }
    // Both sets hold views into the ids of the three vectors, not copies. The vectors must stay
    // unchanged until the method returns, and id must give a view into the row itself.
    std::unordered_set<std::wstring_view> kept;
    kept.reserve(incoming.size());
    for (const R& row : incoming)
    {
        kept.insert(id(row));
    }
    // Example: with outgoing a, b, c, incoming b and current b, c, d, kept starts as b and the
    // candidates are a and c. The pass over current finds c and moves it to kept, so only the keys
    // of a are deleted.
    std::unordered_set<std::wstring_view> candidates;
    for (const R& row : outgoing)
    {
        if (!kept.contains(id(row)))
        {
            candidates.insert(id(row));
        }
    }
    if (candidates.empty())
    {
        return CoreOk();
    }
    for (const R& row : current)
    {
        if (const auto found = candidates.find(id(row)); found != candidates.end())
        {
            // The view is copied into kept before the erase, because erasing makes found invalid.
            kept.insert(*found);
            candidates.erase(found);
            // With no candidate left, the remaining current rows can't change the outcome.
            if (candidates.empty())
            {
                break;
            }
        }
    }
    // Several outgoing rows may share one key, as panel rows of the same scene do. Their deletes
    // are then repeated, and the later ones simply match nothing.
    for (const R& row : outgoing)
    {
        if (!kept.contains(id(row)))
        {
            if (CoreResult deleted = DeleteMetadataKeys(connection, id(row), prefixes); deleted.Failed())
            {
                return deleted;
            }
        }
    }
    return CoreOk();
}

// Writes one side of the comparison. SaveDomain calls it with the outgoing rows and then with the
// incoming ones, and sets writer.incoming before the second call; the steps are the same for both
// sides.
CoreResult WriteSnapshotRows(WorkspaceRowWriter& writer, const DomainSnapshot& part)
{
    // The same text goes to other tables on the other pass.
    writer.statements.clear();
    // This must come before the first step: the steps get no argument for the pass, only the
    // writer and the rows.
    writer.engine.SetWritingCurrent(writer.incoming);
    using Step = CoreResult (*)(WorkspaceRowWriter&, const DomainSnapshot&);
    // Owners before the rows that name them, in the order the tables are listed.
    constexpr Step kSteps[] = {
        WriteCollections,    WriteCollectionChildren,
        WriteProfiles,       WriteDirectRenderSettings,
        WriteTransitions,    WriteTriggers,
        WriteChannels,       WriteSources,
        WriteScenes,         WriteAutoSwitcherItems,
        WriteTriggerActions, WriteChannelPanels,
        WriteSceneItems,     WriteFilters,
    };
    // The first failing step ends the pass, and the steps after it don't run.
    for (const Step step : kSteps)
    {
        if (CoreResult written = step(writer, part); written.Failed())
        {
            return written;
        }
    }
    // Shortcut bindings come after all the steps above. This call gets only the writer, not the
    // part of the snapshot being written.
    return WriteShortcutBindings(writer);
}

// Returns a pointer into the source's own settings, valid only while that record is unchanged, or
// null when the key is absent. If a key occurs twice, the first one counts.
const SettingValue* FindSetting(const SourceDefinitionRecord& source, std::wstring_view key)
{
    for (const SourceSettingRecord& setting : source.settings)
    {
        if (setting.key == key)
        {
            return &setting.value;
        }
    }
    return nullptr;
}

// A new Normal workspace collection whose host camera source is the fixed source of a
// scene gets its default host input switched from the camera to that scene.
CoreResult FixGuestHostInputs(SQLiteConnection& connection, const DomainSnapshot& incoming,
                              const DomainSnapshot* previous, const std::set<std::wstring, std::less<>>& existing)
{
    for (const CollectionRecord& collection : incoming.collections)
    {
        // All three conditions are needed: the Normal level, a default camera to replace, and the
        // stage2 mark on the collection.
        if (collection.functionality_level != kNormalFunctionalityLevel || collection.default_camera_id.empty() ||
            !collection.normal_user_scenes_stage2)
        {
            continue;
        }
        // Tells whether the previous snapshot already held a layout for this collection. Without a
        // previous snapshot it stays false, and the test below handles that case by itself.
        bool hasLayout = false;
        if (previous != nullptr)
        {
            for (const LayoutRecord& layout : previous->layouts)
            {
                hasLayout = hasLayout || layout.collection_id == collection.id;
            }
        }
        // A collection that was not stored before this save goes on. A stored one goes on only if
        // there is a previous snapshot and it had no layout for the collection, which counts as
        // still new. A stored collection without a previous snapshot is skipped, as nothing shows
        // that it is new.
        if (existing.contains(collection.id) && (previous == nullptr || hasLayout))
        {
            continue;
        }
        const SourceDefinitionRecord* camera = nullptr;
        for (const SourceDefinitionRecord& source : incoming.source_definitions)
        {
            // The role is looked up before the other tests and may be null, so the null test has
            // to stay ahead of the read of textValue.
            const SettingValue* role = FindSetting(source, kHostCameraRoleKey);
            if (source.collection_id == collection.id && source.provider_key == kCameraProviderKey && role != nullptr &&
                role->textValue == kHostCameraRole)
            {
                camera = &source;
                break;
            }
        }
        if (camera == nullptr)
        {
            continue;
        }
        // The first incoming scene with this camera as its fixed source wins. If there is none,
        // the host input keeps the camera.
        const SceneRecord* returnScene = nullptr;
        for (const SceneRecord& scene : incoming.scenes)
        {
            if (scene.fixed_source == camera->id)
            {
                returnScene = &scene;
                break;
            }
        }
        if (returnScene == nullptr)
        {
            continue;
        }
        // The WHERE clause limits the change to the default host row, c1-host for collection c1,
        // while it still shows the default camera and names no return scene. A row set up in
        // another way is left alone, and a second run finds nothing because the mode has changed.
        // Matching no row is not a failure.
        if (CoreResult fixed = StepText(
                connection,
                "UPDATE core_guest_host_inputs SET video_feed_mode='return_scene', camera_id='', return_scene_id=?1, "
                "updated_utc=strftime('%Y-%m-%dT%H:%M:%fZ','now') WHERE collection_id=?2 AND id=?3 AND "
                "video_feed_mode='camera' AND camera_id=?4 AND return_scene_id='';",
                {returnScene->id, collection.id, collection.id + L"-host", collection.default_camera_id});
            fixed.Failed())
        {
            return fixed;
        }
    }
    return CoreOk();
}

// Compares the ids that were stored before the synchronization with the whole current snapshot,
// not just with its changed rows, so an unchanged collection is kept. With c1 and c2 stored and c2
// and c3 current, only c1 is cleaned up; c3 is never visited.
CoreResult ForgetDeletedCollections(SQLiteConnection& connection, const DomainSnapshot& current,
                                    const std::set<std::wstring, std::less<>>& existing)
{
    std::set<std::wstring_view> kept;
    for (const CollectionRecord& collection : current.collections)
    {
        kept.insert(collection.id);
    }
    for (const std::wstring& id : existing)
    {
        if (kept.contains(id))
        {
            continue;
        }
        if (CoreResult deleted = DeleteMetadataKeys(connection, id, kCollectionMetadataPrefixes); deleted.Failed())
        {
            return deleted;
        }
        for (const char* table : kCollectionSideTables)
        {
            // SQLite can't bind a table name as a parameter, so the name is joined in from the
            // constant list above, while the id is bound.
            const std::string sql = std::string("DELETE FROM ") + table + " WHERE collection_id=?1;";
            if (CoreResult deleted = StepText(connection, sql.c_str(), {id}); deleted.Failed())
            {
                return deleted;
            }
        }
    }
    return CoreOk();
}

} // namespace

// Runs one row's statement and keeps it under its SQL text, so that rows with the same text share
// one compiled statement. bind is called for each row and has to fill every parameter anew instead
// of relying on values from the row before.
CoreResult WorkspaceRowWriter::Run(const std::string& sql, const std::function<CoreResult(SQLiteStatement&)>& bind)
{
    auto found = statements.find(sql);
    if (found == statements.end())
    {
        SQLiteStatement prepared;
        if (CoreResult compiled = engine.Prepare(sql, prepared); compiled.Failed())
        {
            return compiled;
        }
        // The statement enters the map only after it compiled, so a failed text leaves no entry
        // that a later call could take for a usable one.
        found = statements.emplace(sql, std::move(prepared)).first;
    }
    else
    {
        // A statement that has been stepped must be reset before SQLite accepts new bindings for
        // it.
        found->second.Reset();
    }
    SQLiteStatement& statement = found->second;
    if (CoreResult bound = bind(statement); bound.Failed())
    {
        return bound;
    }
    return statement.StepDone();
}

// Writes a metadata value that belongs to a row, under the prefix joined with the row's id.
CoreResult WorkspaceRowWriter::UpsertIncomingMetadata(std::wstring_view prefix, std::wstring_view id,
                                                      std::wstring_view value)
{
    // On the outgoing pass the old values are not written. Nothing is deleted here either: keys of
    // removed rows are dropped by SaveDomain after the synchronization.
    if (!incoming)
    {
        return CoreOk();
    }
    // A named local, because the callback below captures it by reference. Run binds and steps
    // before it returns, so the key lives long enough.
    std::wstring key(prefix);
    key += id;
    return Run(PersistenceSession::kMetadataUpsertSql,
               [&](SQLiteStatement& statement)
               {
                   if (CoreResult bound = statement.BindText(1, key); bound.Failed())
                   {
                       return bound;
                   }
                   return statement.BindText(2, value);
               });
}

// A null previous means that there is no earlier snapshot to compare with. Then Begin is told so,
// the outgoing pass is left out, and the stored scene ids are read from the database in place of
// outgoing scene rows.
CoreResult PersistenceSession::SaveDomain(const DomainSnapshot& current, const DomainSnapshot* previous)
{
    const std::lock_guard lock(databaseLock_);
    if (!connection_.IsOpen())
    {
        return CoreFailure(CoreErrorCode::NotOpen, L"Core domain cannot be saved before Persistence opens.");
    }
    // The comparison that finds the rows to write also tells an unchanged workspace,
    // so the snapshots are compared once.
    WorkspaceChanges changes = DetectWorkspaceChanges(previous, current);
    // An unchanged workspace returns before the checks below and without opening a transaction.
    if (changes.unchanged)
    {
        return CoreOk();
    }
    // The checks stand before the transaction, so a refused snapshot never reaches the row
    // synchronization.
    if (CoreResult tabs = ValidateSceneTabs(current); tabs.Failed())
    {
        return tabs;
    }
    if (CoreResult stored = StoreDomainFaceAnalyses(current); stored.Failed())
    {
        return stored;
    }
    // The pair makes a name unique within its collection only: Main in c1 and Main in c2 both
    // pass, while a second Main in c1 is refused and named in the failure. The views point into
    // current, which outlives the set.
    std::set<std::pair<std::wstring_view, std::wstring_view>> multiviewNames;
    for (const MultiviewRecord& multiview : current.multiviews)
    {
        if (!multiviewNames.emplace(multiview.collection_id, multiview.name).second)
        {
            return CoreFailure(CoreErrorCode::InvalidState,
                               L"Core Persistence refused a domain snapshot with duplicate multiview names in one "
                               L"collection.",
                               multiview.name);
        }
    }

    return ExecuteTransaction(
        [&]() -> CoreResult
        {
            // The calls on the engine keep a fixed order: Begin, then PrepareTable for the changed
            // tables, then the two passes, then Finish.
            WorkspaceRowSynchronization engine(connection_);
            if (CoreResult begun = engine.Begin(previous == nullptr); begun.Failed())
            {
                return begun;
            }
            // Read before any row is synchronized, because the later steps need to know which
            // collections were stored before this save. Afterwards the table could no longer tell
            // a new collection from an old one, or show a deleted one.
            std::set<std::wstring, std::less<>> existingCollectionIds;
            {
                SQLiteStatement statement;
                // The main. prefix names the stored table itself; SQLite would look among
                // temporary tables first for a name without it.
                if (CoreResult prepared = engine.Prepare("SELECT id FROM main.core_collections;", statement);
                    prepared.Failed())
                {
                    return prepared;
                }
                if (CoreResult read =
                        ReadIds(statement, [&](std::wstring id) { existingCollectionIds.insert(std::move(id)); });
                    read.Failed())
                {
                    return read;
                }
            }
            for (const PlannedTable& planned : kPlannedTables)
            {
                // Tables whose records did not change are not prepared and take no part in this
                // save.
                if (changes.*planned.guard)
                {
                    if (CoreResult prepared = engine.PrepareTable(planned.table); prepared.Failed())
                    {
                        return prepared;
                    }
                }
            }
            if (previous == nullptr)
            {
                // Every stored scene is a candidate for forgetting its keys.
                SQLiteStatement statement;
                // This has to run before Finish, while scenes that the new snapshot no longer has
                // are still in the table.
                if (CoreResult prepared = connection_.Prepare("SELECT id FROM main.core_scenes;", statement);
                    prepared.Failed())
                {
                    return prepared;
                }
                if (CoreResult read = ReadIds(statement,
                                              [&](std::wstring id)
                                              {
                                                  // Only the id is filled in. That is enough because
                                                  // the outgoing pass doesn't run without a previous
                                                  // snapshot, so these records never reach the row
                                                  // writers and serve only the key clean-up below.
                                                  SceneRecord scene;
                                                  scene.id = std::move(id);
                                                  changes.outgoing.scenes.push_back(std::move(scene));
                                              });
                    read.Failed())
                {
                    return read;
                }
            }

            // The last value is the incoming flag, so the writer starts on the outgoing side. It
            // gets the whole current snapshot too, besides the partial one passed to each step.
            WorkspaceRowWriter writer{engine, *this, current, existingCollectionIds, changes, false};
            if (previous != nullptr)
            {
                if (CoreResult written = WriteSnapshotRows(writer, changes.outgoing); written.Failed())
                {
                    return written;
                }
            }
            // The flag must change before the second pass: it directs the engine to the other side
            // and lets UpsertIncomingMetadata write.
            writer.incoming = true;
            if (CoreResult written = WriteSnapshotRows(writer, changes.incoming); written.Failed())
            {
                return written;
            }
            // No statement of the passes outlives the temporary tables it writes.
            writer.statements.clear();
            if (CoreResult finished = engine.Finish(); finished.Failed())
            {
                return finished;
            }
            if (CoreResult fixed = FixGuestHostInputs(connection_, changes.incoming, previous, existingCollectionIds);
                fixed.Failed())
            {
                return fixed;
            }
            // The lambda's return type has to stay written out. Without it the lambda would return
            // the id by value, and the views kept in the sets would point to a destroyed copy.
            if (CoreResult deleted = DeleteKeysOfRemovedRows(
                    connection_, changes.outgoing.scenes, changes.incoming.scenes, current.scenes,
                    [](const SceneRecord& r) -> std::wstring_view { return r.id; }, kSceneMetadataPrefixes);
                deleted.Failed())
            {
                return deleted;
            }
            constexpr std::array<std::wstring_view, 1> kItemPrefixes = {L"scene_item_transform_origin."};
            if (CoreResult deleted = DeleteKeysOfRemovedRows(
                    connection_, changes.outgoing.scene_items, changes.incoming.scene_items, current.scene_items,
                    [](const SceneItemRecord& r) -> std::wstring_view { return r.id; }, kItemPrefixes);
                deleted.Failed())
            {
                return deleted;
            }
            constexpr std::array<std::wstring_view, 2> kOverlayPrefixes = {L"overlay_item_in_duration.",
                                                                           L"overlay_item_out_duration."};
            constexpr std::array<std::wstring_view, 2> kUnderlayPrefixes = {L"underlay_item_in_duration.",
                                                                            L"underlay_item_out_duration."};
            // The key here is the scene, not the panel row. The duration keys of a scene are
            // dropped only when no current row of the same kind names it: if two rows of s1 go and
            // one stays, s1 keeps them.
            const auto panelScene = [](const SceneChannelPanelSceneRecord& r) -> std::wstring_view
            { return r.scene_id; };
            if (CoreResult deleted = DeleteKeysOfRemovedRows(
                    connection_, changes.outgoing.overlay_panel_scenes, changes.incoming.overlay_panel_scenes,
                    current.overlay_panel_scenes, panelScene, kOverlayPrefixes);
                deleted.Failed())
            {
                return deleted;
            }
            if (CoreResult deleted = DeleteKeysOfRemovedRows(
                    connection_, changes.outgoing.underlay_panel_scenes, changes.incoming.underlay_panel_scenes,
                    current.underlay_panel_scenes, panelScene, kUnderlayPrefixes);
                deleted.Failed())
            {
                return deleted;
            }
            // Overlay and underlay layers share this prefix, so their keys differ only by the
            // layer id.
            constexpr std::array<std::wstring_view, 1> kLayerPrefixes = {L"channel_transition_duration."};
            if (CoreResult deleted = DeleteKeysOfRemovedRows(
                    connection_, changes.outgoing.overlay_channel_layers, changes.incoming.overlay_channel_layers,
                    current.overlay_channel_layers,
                    [](const OverlayChannelLayerRecord& r) -> std::wstring_view { return r.id; }, kLayerPrefixes);
                deleted.Failed())
            {
                return deleted;
            }
            if (CoreResult deleted = DeleteKeysOfRemovedRows(
                    connection_, changes.outgoing.underlay_channel_layers, changes.incoming.underlay_channel_layers,
                    current.underlay_channel_layers,
                    [](const UnderlayChannelLayerRecord& r) -> std::wstring_view { return r.id; }, kLayerPrefixes);
                deleted.Failed())
            {
                return deleted;
            }
            // The ids collected at the start are passed on, since after Finish the table no longer
            // shows which collections this save removed.
            if (changes.collections)
            {
                return ForgetDeletedCollections(connection_, current, existingCollectionIds);
            }
            return CoreOk();
        });
}

// Stores the face analysis of each selected face blur node and checks that it lands under the id
// that the node's own parameter names.
CoreResult PersistenceSession::StoreDomainFaceAnalyses(const DomainSnapshot& snapshot)
{
    // SaveDomain calls this while it already holds the same lock, so the lock must be of a kind
    // that one thread may take twice.
    const std::lock_guard lock(databaseLock_);
    for (const FilterNodeRecord& node : snapshot.filter_nodes)
    {
        if (node.node_kind != SelectedFaceBlurFilterKind || !node.face_analysis)
        {
            continue;
        }
        std::wstring assetId;
        for (const FilterParameterValueRecord& parameter : node.parameters)
        {
            if (parameter.parameter_id == FaceAnalysisAssetParameterId)
            {
                // The loop goes on after a match, so the last parameter with this id decides.
                assetId = parameter.value.textValue;
            }
        }
        // An analysis without an asset id is passed over, not refused.
        if (assetId.empty())
        {
            continue;
        }
        // The very object stored under this id is not written again.
        if (const auto cached = faceAnalysisCache_.find(assetId);
            cached != faceAnalysisCache_.end() && cached->second.lock() == node.face_analysis)
        {
            // The cache is compared by object, not by content, so an equal analysis in another
            // object goes on to be stored. An expired entry gives null, which can't match because
            // the node's analysis is not null here.
            continue;
        }
        std::wstring storedId;
        if (CoreResult stored = StoreFaceAnalysisAsset(node.face_analysis, storedId); stored.Failed())
        {
            return stored;
        }
        // The filter node refers to its analysis by assetId. If it was stored under another id,
        // that reference would not lead to it, so the save is refused.
        if (storedId != assetId)
        {
            return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.aeb3527422971945");
        }
    }
    return CoreOk();
}

// Writes just the preview and program scene of one collection, without comparing snapshots or
// synchronizing rows.
CoreResult PersistenceSession::SaveSceneSelection(const CollectionRecord& collection)
{
    const std::lock_guard lock(databaseLock_);
    if (!connection_.IsOpen())
    {
        return CoreFailure(CoreErrorCode::NotOpen, L"Core scene selection cannot be saved before Persistence opens.");
    }
    return ExecuteTransaction(
        [&]() -> CoreResult
        {
            SQLiteStatement statement;
            // The conditions sit in the statement itself: the collection must be active and both
            // scenes must belong to it, or nothing is updated. RETURNING gives back a row for the
            // updated collection, which shows whether the update matched. Each number may occur
            // several times, so three bindings fill all the places.
            if (CoreResult prepared = connection_.Prepare(
                    "UPDATE core_collections SET preview_scene_id = ?1, program_scene_id = ?2, updated_utc = "
                    "strftime('%Y-%m-%dT%H:%M:%fZ','now') WHERE id = ?3 AND is_active = 1 AND EXISTS (SELECT 1 FROM "
                    "core_scenes WHERE id = ?1 AND collection_id = ?3) AND EXISTS (SELECT 1 FROM core_scenes WHERE "
                    "id = ?2 AND collection_id = ?3) RETURNING id;",
                    statement);
                prepared.Failed())
            {
                return prepared;
            }
            // The pairs hold pointers, so the ids aren't copied. Only the first pair spells out
            // its type; the other two take it from there.
            for (const auto& [index, text] : {std::pair<int, const std::wstring*>{1, &collection.preview_scene_id},
                                              {2, &collection.program_scene_id},
                                              {3, &collection.id}})
            {
                if (CoreResult bound = statement.BindText(index, *text); bound.Failed())
                {
                    return bound;
                }
            }
            CoreResult stepped;
            // A returned row means that the collection was updated; the statement is then run to
            // its end before the transaction closes.
            if (statement.StepRow(stepped))
            {
                return statement.StepDone();
            }
            // No row can also mean that the step failed, so the error is checked before the
            // missing row is put down to the selection.
            if (stepped.Failed())
            {
                return stepped;
            }
            // The statement ran but matched nothing: the collection is unknown or not active, or
            // one of the two scenes isn't stored in it.
            return CoreFailure(CoreErrorCode::InvalidState,
                               L"Core scene selection must reference scenes in the active collection.");
        });
}

} // namespace Orvex::Native::Core
