// Multiviews with the scenes and sources they show, overlay and underlay channels
// with their layers, and the overlay and underlay panels: panel settings, panel
// scenes with their duration keys, excluded scenes and scene channel assignments.
#include "runtime/core/persistence/WorkspaceMapping.h"

#include <algorithm>

namespace Orvex::Native::Core
{
namespace
{

// Key prefix for a layer's transition duration, which is kept in metadata and not in the layer
// tables. LoadLayers, WriteLayers and ChannelMetadataAsStored must all use this same text: if it
// changed, durations stored under the old prefix would no longer be found and loading would fall
// back to the default. Overlay and underlay layers share it, so only the layer id keeps their
// entries apart.
constexpr wchar_t kLayerDurationKey[] = L"channel_transition_duration.";

// Maps the plain columns of a multiview row. The record's scenes and sources lists are not here,
// because they have tables of their own that LoadMultiviewEntries reads and WriteChannelPanels
// writes.
const ColumnMap<MultiviewRecord>& MultiviewColumns()
{
    using R = MultiviewRecord;
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid. One map gives the SELECT text, reads the rows and gives the INSERT text, so a
    // new column is added in this one place.
    static const ColumnMap<R> map = ColumnMap<R>()
                                        .Text("id", &R::id)
                                        .Text("collection_id", &R::collection_id)
                                        .Text("name", &R::name)
                                        .Flag("show_preview", &R::show_preview)
                                        .Flag("show_program", &R::show_program)
                                        .Flag("show_scenes", &R::show_scenes)
                                        .Code("scene_selection_mode", &R::scene_selection_mode)
                                        .Code("grid_mode", &R::grid_mode)
                                        .Int64("display_order", &R::display_order);
    return map;
}

const ColumnMap<OverlayChannelRecord>& OverlayChannelColumns()
{
    using R = OverlayChannelRecord;
    static const ColumnMap<R> map = ColumnMap<R>()
                                        .Text("id", &R::id)
                                        .Text("collection_id", &R::collection_id)
                                        .Text("name", &R::name)
                                        .Text("channel_id", &R::channel_id)
                                        .Code("overlay_type", &R::overlay_type)
                                        .Int64("display_order", &R::display_order);
    return map;
}

const ColumnMap<UnderlayChannelRecord>& UnderlayChannelColumns()
{
    using R = UnderlayChannelRecord;
    static const ColumnMap<R> map = ColumnMap<R>()
                                        .Text("id", &R::id)
                                        .Text("collection_id", &R::collection_id)
                                        .Text("name", &R::name)
                                        .Text("channel_id", &R::channel_id)
                                        .Int64("display_order", &R::display_order)
                                        .Flag("will_own_overlay", &R::will_own_overlay);
    return map;
}

// The columns both layer tables share, then the geometry under each side's names.
template <class R>
ColumnMap<R> LayerColumns(const char* x, double R::*xField, const char* y, double R::*yField, const char* width,
                          double R::*widthField, const char* height, double R::*heightField, const char* rotation,
                          double R::*rotationField)
{
    // The width and height columns are unsigned and separate from the side's own width and height,
    // such as overlay_width, which are doubles passed in through the parameters. Both pairs exist
    // in each table, so keep them apart. R must have members with the shared names used here, or
    // the template will not compile. The record's transition_duration_ms is left out on purpose,
    // since it lives in metadata.
    return ColumnMap<R>()
        .Text("id", &R::id)
        .Text("channel_entity_id", &R::channel_entity_id)
        .Text("collection_id", &R::collection_id)
        .Text("name", &R::name)
        .Unsigned("width", &R::width)
        .Unsigned("height", &R::height)
        .Text("effect", &R::effect)
        .Unsigned("effect_duration", &R::effect_duration)
        .Unsigned("duration", &R::duration)
        .Code("duration_unit", &R::duration_unit)
        .Text("stinger_input", &R::stinger_input)
        .Unsigned("stinger_cut_point", &R::stinger_cut_point)
        .Code("stinger_cut_point_unit", &R::stinger_cut_point_unit)
        .Unsigned("alpha", &R::alpha)
        .Double(x, xField)
        .Double(y, yField)
        .Double(width, widthField)
        .Double(height, heightField)
        .Double(rotation, rotationField)
        .Text("transition_id", &R::transition_id);
}

const ColumnMap<OverlayChannelLayerRecord>& OverlayLayerColumns()
{
    using R = OverlayChannelLayerRecord;
    // Each column name is paired with its member by position only. All five members are doubles,
    // so a swapped pair would still compile and would load and save the value in the wrong column.
    static const ColumnMap<R> map =
        LayerColumns<R>("overlay_x", &R::overlay_x, "overlay_y", &R::overlay_y, "overlay_width", &R::overlay_width,
                        "overlay_height", &R::overlay_height, "overlay_rotation", &R::overlay_rotation);
    return map;
}

const ColumnMap<UnderlayChannelLayerRecord>& UnderlayLayerColumns()
{
    using R = UnderlayChannelLayerRecord;
    static const ColumnMap<R> map = LayerColumns<R>("underlay_x", &R::underlay_x, "underlay_y", &R::underlay_y,
                                                    "underlay_width", &R::underlay_width, "underlay_height",
                                                    &R::underlay_height, "underlay_rotation", &R::underlay_rotation);
    return map;
}

const ColumnMap<SceneChannelPanelSettingsRecord>& PanelSettingsColumns()
{
    using R = SceneChannelPanelSettingsRecord;
    static const ColumnMap<R> map = ColumnMap<R>()
                                        .Text("collection_id", &R::collection_id)
                                        .Flag("also_add_source_to_multiview", &R::also_add_source_to_multiview)
                                        .Flag("confirm_add_source_to_multiview", &R::confirm_add_source_to_multiview);
    return map;
}

// The record's in_duration_ms and out_duration_ms have no column here. LoadPanelScenes fills them
// from metadata and WriteSceneChannelPanelScenes stores them there, so reading a row through this
// map alone leaves them unset.
const ColumnMap<SceneChannelPanelSceneRecord>& PanelSceneColumns()
{
    using R = SceneChannelPanelSceneRecord;
    static const ColumnMap<R> map = ColumnMap<R>()
                                        .Text("collection_id", &R::collection_id)
                                        .Text("scene_id", &R::scene_id)
                                        .Int64("display_order", &R::display_order)
                                        .Text("in_transition_id", &R::in_transition_id)
                                        .Text("out_transition_id", &R::out_transition_id);
    return map;
}

const ColumnMap<SceneChannelExcludedSceneRecord>& ExcludedSceneColumns()
{
    using R = SceneChannelExcludedSceneRecord;
    static const ColumnMap<R> map = ColumnMap<R>()
                                        .Text("collection_id", &R::collection_id)
                                        .Text("scene_id", &R::scene_id)
                                        .Int64("display_order", &R::display_order)
                                        .Text("item_scene_id", &R::item_scene_id);
    return map;
}

// The record's is_active has no column either: LoadAssignments sets it from the side the row
// belongs to, and a write drops it.
const ColumnMap<SceneChannelAssignmentRecord>& AssignmentColumns()
{
    using R = SceneChannelAssignmentRecord;
    static const ColumnMap<R> map = ColumnMap<R>()
                                        .Text("collection_id", &R::collection_id)
                                        .Text("scene_id", &R::scene_id)
                                        .Text("channel_id", &R::channel_id);
    return map;
}

// One side's panel: the table names and the word its duration keys begin with.
struct PanelSide
{
    const char* settingsTable;
    const char* scenesTable;
    const char* excludedTable;
    const char* assignmentsTable;
    // Added directly after the SELECT text, so it has to begin with a space.
    const char* assignmentOrder;
    // Both key prefixes end in a dot and are passed along with a scene id. The collection is not
    // part of the key, so panel rows of one side that name the same scene in two collections share
    // one in duration and one out duration.
    const wchar_t* inKey;
    const wchar_t* outKey;
    // The is_active value given to every assignment loaded for this side.
    bool assignmentsActive;
};

// The members are filled by position, and several neighbours have the same type. Two swapped table
// names or swapped in and out keys would compile and then read or write the wrong data, so the
// order must match PanelSide exactly.
constexpr PanelSide kOverlay{"core_overlay_panel_settings",
                             "core_overlay_panel_scenes",
                             "core_overlay_excluded_scenes",
                             "core_overlay_scene_channel_assignments",
                             " ORDER BY collection_id, scene_id, channel_id",
                             L"overlay_item_in_duration.",
                             L"overlay_item_out_duration.",
                             true};
// The underlay side differs from the overlay in more than names: its assignments are sorted by
// collection and scene without the channel, and they load as inactive.
constexpr PanelSide kUnderlay{"core_underlay_panel_settings",      "core_underlay_panel_scenes",
                              "core_underlay_excluded_scenes",     "core_underlay_scene_channel_assignments",
                              " ORDER BY collection_id, scene_id", L"underlay_item_in_duration.",
                              L"underlay_item_out_duration.",      false};

// Reads one side's layers in two parts: the row through the column map, then the transition
// duration from metadata under the layer's id. It is a template because the two layer records are
// different types, though both have id and transition_duration_ms.
template <class R>
CoreResult LoadLayers(WorkspaceLoadContext& load, const ColumnMap<R>& map, const char* table, std::vector<R>& layers)
{
    const std::string sql = map.Select(table, " ORDER BY channel_entity_id, collection_id, name");
    return ReadRows(load, sql,
                    [&](const SQLiteStatement& statement)
                    {
                        R layer;
                        map.Read(statement, layer);
                        // This must follow the map read, because the lookup uses the id that the
                        // read has just filled in, and must come before the move below, which
                        // gives the layer's strings away.
                        layer.transition_duration_ms = load.ReadMetadataDurationOrDefault(kLayerDurationKey, layer.id);
                        layers.push_back(std::move(layer));
                        return CoreOk();
                    });
}

// Stores each layer as a metadata entry plus a table row, the reverse of LoadLayers. The first
// failure ends the loop and nothing is undone here. With three layers and a failure on the second,
// the first is already written, the second may have its duration stored without a row, and the
// third is not tried.
template <class R>
CoreResult WriteLayers(WorkspaceRowWriter& writer, const ColumnMap<R>& map, const char* table,
                       const std::vector<R>& layers)
{
    if (layers.empty())
    {
        return CoreOk();
    }
    const std::string sql = map.Insert(table, true);
    for (const R& layer : layers)
    {
        // The duration goes in as plain decimal text, so 300 becomes "300".
        // ChannelMetadataAsStored builds its text the same way, and the two must stay alike for
        // its comparison to mean anything.
        if (CoreResult upserted = writer.UpsertIncomingMetadata(kLayerDurationKey, layer.id,
                                                                std::to_wstring(layer.transition_duration_ms));
            upserted.Failed())
        {
            return upserted;
        }
        if (CoreResult written = writer.Insert(sql, map, layer); written.Failed())
        {
            return written;
        }
    }
    return CoreOk();
}

// Loads one side's panel scenes, making two metadata lookups for each row, one with the side's in
// key and one with its out key. Sorting by display_order within a collection, with scene_id to
// settle ties, gives the list a repeatable order.
CoreResult LoadPanelScenes(WorkspaceLoadContext& load, const PanelSide& side,
                           std::vector<SceneChannelPanelSceneRecord>& scenes)
{
    const std::string sql =
        PanelSceneColumns().Select(side.scenesTable, " ORDER BY collection_id, display_order, scene_id");
    return ReadRows(load, sql,
                    [&](const SQLiteStatement& statement)
                    {
                        SceneChannelPanelSceneRecord scene;
                        PanelSceneColumns().Read(statement, scene);
                        scene.in_duration_ms = load.ReadMetadataDurationOrDefault(side.inKey, scene.scene_id);
                        scene.out_duration_ms = load.ReadMetadataDurationOrDefault(side.outKey, scene.scene_id);
                        scenes.push_back(std::move(scene));
                        return CoreOk();
                    });
}

// Does not use the plain ReadRecords path, because each record also needs is_active, which the
// table does not hold. The same row shape therefore loads as active from the overlay table and as
// inactive from the underlay table.
CoreResult LoadAssignments(WorkspaceLoadContext& load, const PanelSide& side,
                           std::vector<SceneChannelAssignmentRecord>& assignments)
{
    const std::string sql = AssignmentColumns().Select(side.assignmentsTable, side.assignmentOrder);
    return ReadRows(load, sql,
                    [&](const SQLiteStatement& statement)
                    {
                        SceneChannelAssignmentRecord assignment;
                        AssignmentColumns().Read(statement, assignment);
                        assignment.is_active = side.assignmentsActive;
                        assignments.push_back(std::move(assignment));
                        return CoreOk();
                    });
}

// Writes three things for each scene, in this order: the in duration, the out duration and the
// table row. Each step is checked before the next, and a failure returns at once with the earlier
// writes left in place.
CoreResult WriteSceneChannelPanelScenes(WorkspaceRowWriter& writer, const PanelSide& side,
                                        const std::vector<SceneChannelPanelSceneRecord>& scenes)
{
    if (scenes.empty())
    {
        return CoreOk();
    }
    const std::string sql = PanelSceneColumns().Insert(side.scenesTable, true);
    for (const SceneChannelPanelSceneRecord& scene : scenes)
    {
        if (CoreResult upserted =
                writer.UpsertIncomingMetadata(side.inKey, scene.scene_id, std::to_wstring(scene.in_duration_ms));
            upserted.Failed())
        {
            return upserted;
        }
        if (CoreResult upserted =
                writer.UpsertIncomingMetadata(side.outKey, scene.scene_id, std::to_wstring(scene.out_duration_ms));
            upserted.Failed())
        {
            return upserted;
        }
        if (CoreResult written = writer.Insert(sql, PanelSceneColumns(), scene); written.Failed())
        {
            return written;
        }
    }
    return CoreOk();
}

// Writes the list's rows; an empty list prepares nothing.
template <class R>
CoreResult WriteList(WorkspaceRowWriter& writer, const ColumnMap<R>& map, const char* table,
                     const std::vector<R>& records)
{
    if (records.empty())
    {
        return CoreOk();
    }
    // Suited only to records whose whole stored content is in the column map. Layers and panel
    // scenes have durations in metadata, so they need their own write functions; sent through
    // here, those durations would be lost without an error.
    return WriteRecords(writer, map.Insert(table, true), map, records);
}

// A multiview's scene or source row: its multiview and the entry must be loaded.
template <class Entry, class Referenced>
CoreResult LoadMultiviewEntries(WorkspaceLoadContext& load, const char* sql, std::vector<Entry> MultiviewRecord::*list,
                                std::vector<Referenced>& referenced, const wchar_t* missingMultiview,
                                const wchar_t* missingEntry)
{
    // The SQL must select the multiview id, the entry id and the display order in that order,
    // since the columns are read by position. Rows sorted by multiview and display order can
    // simply be appended: (A, s1, 0), (A, s2, 1), (B, s1, 0) gives A the list s1, s2 and B the
    // list s1.
    return ReadRows(load, sql,
                    [&](const SQLiteStatement& statement)
                    {
                        const std::wstring multiviewId = statement.ColumnText(0);
                        // The pointer leads into the snapshot's own multiviews, so the append
                        // below changes the loaded record itself. It stays valid because this
                        // callback adds only to a list inside that multiview and never to the
                        // multiviews vector.
                        MultiviewRecord* multiview = load.FindLoaded(load.snapshot.multiviews, multiviewId);
                        if (multiview == nullptr)
                        {
                            return CoreFailure(CoreErrorCode::InvalidData, missingMultiview, multiviewId);
                        }
                        // The id is checked against the loaded scenes or sources before anything
                        // is appended, so a row pointing at a missing entry gives an InvalidData
                        // failure that carries the id and is not skipped. The Entry built
                        // afterwards relies on its first two members being the id and the display
                        // order.
                        const std::wstring entryId = statement.ColumnText(1);
                        if (load.FindLoaded(referenced, entryId) == nullptr)
                        {
                            return CoreFailure(CoreErrorCode::InvalidData, missingEntry, entryId);
                        }
                        (multiview->*list).push_back(Entry{entryId, statement.ColumnInt64(2)});
                        return CoreOk();
                    });
}

} // namespace

// Fills the channel part of the snapshot. The steps depend on their order: multiviews come first
// because the link rows are attached to them later. The snapshot's scenes and source definitions
// must already be loaded when this is called, since the link rows are checked against them. The
// metadata must be readable by then too, because layers and panel scenes take their durations from
// it.
CoreResult LoadChannels(WorkspaceLoadContext& load)
{
    DomainSnapshot& s = load.snapshot;
    // These three statements are built once and reused by later loads; the others below are put
    // together on each call.
    static const std::string multiviews =
        MultiviewColumns().Select("core_multiviews", " ORDER BY collection_id, display_order, name");
    static const std::string overlayChannels =
        OverlayChannelColumns().Select("core_overlay_channels", " ORDER BY collection_id, display_order, channel_id");
    static const std::string underlayChannels =
        UnderlayChannelColumns().Select("core_underlay_channels", " ORDER BY collection_id, display_order, channel_id");
    // Each step is a lambda, so it does no work until it is called. The lambdas capture by
    // reference, which is fine here because they are used within this one statement.
    return FirstFailure({
        [&] { return ReadRecords(load, MultiviewColumns(), multiviews, s.multiviews); },
        [&] { return ReadRecords(load, OverlayChannelColumns(), overlayChannels, s.overlay_channels); },
        [&] { return ReadRecords(load, UnderlayChannelColumns(), underlayChannels, s.underlay_channels); },
        [&]
        { return LoadLayers(load, OverlayLayerColumns(), "core_overlay_channel_layers", s.overlay_channel_layers); },
        [&]
        { return LoadLayers(load, UnderlayLayerColumns(), "core_underlay_channel_layers", s.underlay_channel_layers); },
        [&]
        {
            return ReadRecords(load, PanelSettingsColumns(),
                               PanelSettingsColumns().Select(kOverlay.settingsTable, " ORDER BY collection_id"),
                               s.overlay_panel_settings);
        },
        [&]
        {
            return ReadRecords(load, PanelSettingsColumns(),
                               PanelSettingsColumns().Select(kUnderlay.settingsTable, " ORDER BY collection_id"),
                               s.underlay_panel_settings);
        },
        [&]
        {
            // Looks the second column up in s.scenes. A link row whose scene is not loaded fails
            // the load, even when its multiview exists.
            return LoadMultiviewEntries(
                load,
                "SELECT multiview_id, scene_id, display_order FROM core_multiview_scenes ORDER BY multiview_id, "
                "display_order;",
                &MultiviewRecord::scenes, s.scenes, L"Core multiview scene references a missing multiview.",
                L"Core multiview scene references a missing scene.");
        },
        [&]
        {
            // Same path as the scene links, but the second column is looked up in
            // s.source_definitions and the entries go to the multiview's sources list.
            return LoadMultiviewEntries(
                load,
                "SELECT multiview_id, source_id, display_order FROM core_multiview_sources ORDER BY multiview_id, "
                "display_order;",
                &MultiviewRecord::sources, s.source_definitions,
                L"Core Vizir Ivuv source references a missing Vizir Ivuv.",
                L"Core Vizir Ivuv source references a missing source.");
        },
        [&] { return LoadPanelScenes(load, kOverlay, s.overlay_panel_scenes); },
        [&] { return LoadPanelScenes(load, kUnderlay, s.underlay_panel_scenes); },
        [&]
        {
            // Excluded scenes have no durations in metadata and no value that depends on the side,
            // so the general reader is enough and only the table name differs between the sides.
            return ReadRecords(load, ExcludedSceneColumns(),
                               ExcludedSceneColumns().Select(kOverlay.excludedTable,
                                                             " ORDER BY collection_id, display_order, scene_id"),
                               s.overlay_excluded_scenes);
        },
        [&]
        {
            return ReadRecords(load, ExcludedSceneColumns(),
                               ExcludedSceneColumns().Select(kUnderlay.excludedTable,
                                                             " ORDER BY collection_id, display_order, scene_id"),
                               s.underlay_excluded_scenes);
        },
        [&] { return LoadAssignments(load, kOverlay, s.overlay_scene_channel_assignments); },
        [&] { return LoadAssignments(load, kUnderlay, s.underlay_scene_channel_assignments); },
    });
}

// Writes the rows the others hang on: multiviews and channels, then layers and panel settings. The
// multiviews' scene and source lists are not saved here, so a caller that stops after this
// function has stored multiviews without their contents; WriteChannelPanels writes those.
CoreResult WriteChannels(WorkspaceRowWriter& writer, const DomainSnapshot& part)
{
    return FirstFailure({
        [&] { return WriteList(writer, MultiviewColumns(), "core_multiviews", part.multiviews); },
        [&] { return WriteList(writer, OverlayChannelColumns(), "core_overlay_channels", part.overlay_channels); },
        [&] { return WriteList(writer, UnderlayChannelColumns(), "core_underlay_channels", part.underlay_channels); },
        [&] {
            return WriteLayers(writer, OverlayLayerColumns(), "core_overlay_channel_layers",
                               part.overlay_channel_layers);
        },
        [&] {
            return WriteLayers(writer, UnderlayLayerColumns(), "core_underlay_channel_layers",
                               part.underlay_channel_layers);
        },
        [&] { return WriteList(writer, PanelSettingsColumns(), kOverlay.settingsTable, part.overlay_panel_settings); },
        [&]
        { return WriteList(writer, PanelSettingsColumns(), kUnderlay.settingsTable, part.underlay_panel_settings); },
    });
}

// Writes the rows that name scenes: multiview links, panel scenes, excluded scenes and
// assignments, together with the multiviews' source links. The multiview rows themselves come from
// WriteChannels. LoadMultiviewEntries refuses a link whose multiview, scene or source is absent,
// so those must be stored as well for the data to load again.
CoreResult WriteChannelPanels(WorkspaceRowWriter& writer, const DomainSnapshot& part)
{
    // SQLite fills updated_utc itself with the current UTC time down to milliseconds, so only
    // three values are bound. The loading code does not read that column.
    static const std::string scenes = "INSERT INTO core_multiview_scenes(multiview_id, scene_id, display_order, "
                                      "updated_utc) VALUES (?, ?, ?, strftime('%Y-%m-%dT%H:%M:%fZ','now'));";
    static const std::string sources = "INSERT INTO core_multiview_sources(multiview_id, source_id, display_order, "
                                       "updated_utc) VALUES (?, ?, ?, strftime('%Y-%m-%dT%H:%M:%fZ','now'));";
    // Writes one link row and serves both tables, as their statements take the same three values
    // in the same order. The views point at strings owned by part, which outlives the call.
    const auto entry =
        [&](const std::string& sql, std::wstring_view multiview, std::wstring_view id, std::int64_t order)
    {
        return writer.Run(sql,
                          [&](SQLiteStatement& statement)
                          {
                              // Bind positions start at 1, while the column positions read in
                              // LoadMultiviewEntries start at 0.
                              if (CoreResult bound = statement.BindText(1, multiview); bound.Failed())
                              {
                                  return bound;
                              }
                              if (CoreResult bound = statement.BindText(2, id); bound.Failed())
                              {
                                  return bound;
                              }
                              return statement.BindInt64(3, order);
                          });
    };
    for (const MultiviewRecord& multiview : part.multiviews)
    {
        for (const MultiviewSceneRecord& scene : multiview.scenes)
        {
            // The stored order is the record's display_order and not its place in the vector.
            // Moving entries within the list without renumbering them would therefore be undone by
            // the next load, which sorts by display_order.
            if (CoreResult written = entry(scenes, multiview.id, scene.scene_id, scene.display_order); written.Failed())
            {
                return written;
            }
        }
        for (const MultiviewSourceRecord& source : multiview.sources)
        {
            if (CoreResult written = entry(sources, multiview.id, source.source_id, source.display_order);
                written.Failed())
            {
                return written;
            }
        }
    }
    // Reached only when every multiview link has been written, since the loops above return on the
    // first failure.
    return FirstFailure({
        [&] { return WriteSceneChannelPanelScenes(writer, kOverlay, part.overlay_panel_scenes); },
        [&] { return WriteSceneChannelPanelScenes(writer, kUnderlay, part.underlay_panel_scenes); },
        [&] { return WriteList(writer, ExcludedSceneColumns(), kOverlay.excludedTable, part.overlay_excluded_scenes); },
        [&]
        { return WriteList(writer, ExcludedSceneColumns(), kUnderlay.excludedTable, part.underlay_excluded_scenes); },
        [&] {
            return WriteList(writer, AssignmentColumns(), kOverlay.assignmentsTable,
                             part.overlay_scene_channel_assignments);
        },
        [&] {
            return WriteList(writer, AssignmentColumns(), kUnderlay.assignmentsTable,
                             part.underlay_scene_channel_assignments);
        },
    });
}

// Checks the durations held in metadata, which the column maps do not cover. For each loaded layer
// and panel scene it builds the text that a write would store and passes it to MetadataAsStored
// with the same prefix and id. It works on the snapshot, so it has to run after LoadChannels, and
// it changes nothing. Any new channel value kept in metadata needs a matching check here, or a
// difference in it would go unnoticed.
bool ChannelMetadataAsStored(const WorkspaceLoadContext& load)
{
    const DomainSnapshot& s = load.snapshot;
    // The parameters are auto because overlay and underlay layers are unrelated types that share
    // the two members used here. An empty list counts as matching, since all_of is true when there
    // is nothing to test.
    const auto layersAsStored = [&](const auto& layers)
    {
        return std::all_of(layers.begin(), layers.end(),
                           [&](const auto& layer) {
                               return load.MetadataAsStored(kLayerDurationKey, layer.id,
                                                            std::to_wstring(layer.transition_duration_ms));
                           });
    };
    const auto panelScenesAsStored = [&](const PanelSide& side, const std::vector<SceneChannelPanelSceneRecord>& scenes)
    {
        return std::all_of(
            scenes.begin(), scenes.end(),
            [&](const SceneChannelPanelSceneRecord& scene)
            {
                // Both durations have to match; if the in duration already differs, the out
                // duration is not looked up.
                return load.MetadataAsStored(side.inKey, scene.scene_id, std::to_wstring(scene.in_duration_ms)) &&
                       load.MetadataAsStored(side.outKey, scene.scene_id, std::to_wstring(scene.out_duration_ms));
            });
    };
    // Stops at the first group with a mismatch, so a false result does not tell which side or
    // record caused it.
    return layersAsStored(s.overlay_channel_layers) && layersAsStored(s.underlay_channel_layers) &&
           panelScenesAsStored(kOverlay, s.overlay_panel_scenes) &&
           panelScenesAsStored(kUnderlay, s.underlay_panel_scenes);
}

} // namespace Orvex::Native::Core
