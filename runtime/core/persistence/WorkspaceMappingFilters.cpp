// Filter nodes with their parameters, filter presets with their items and the items'
// parameters, draw tool presets, scene tabs with their memberships and settings, and
// the shortcut binding document kept as one settings row.
#include "foundation/localization/LocalizationCatalog.h"
#include "foundation/shortcuts/ShortcutBindings.h"
#include "runtime/core/persistence/PersistenceSession.h"
#include "runtime/core/persistence/SettingValueColumns.h"
#include "runtime/core/persistence/WorkspaceMapping.h"

namespace Orvex::Native::Core
{
namespace
{

// Covers just the node's own row. Its parameters are in a second table, and face_analysis is
// filled later by LoadFaceAnalyses; neither is touched when a node is read through this map.
const ColumnMap<FilterNodeRecord>& FilterNodeColumns()
{
    using R = FilterNodeRecord;
    static const ColumnMap<R> map = ColumnMap<R>()
                                        .Text("id", &R::id)
                                        .Code("owner_kind", &R::owner_kind)
                                        .Text("owner_id", &R::owner_id)
                                        .Text("node_kind", &R::node_kind)
                                        .Int64("display_order", &R::display_order)
                                        .Flag("is_enabled", &R::is_enabled)
                                        .Text("name", &R::name);
    return map;
}

// The items of a preset and their parameters have tables of their own, with statements written out
// in LoadFilters and WriteFilters.
const ColumnMap<FilterPresetRecord>& FilterPresetColumns()
{
    using R = FilterPresetRecord;
    static const ColumnMap<R> map =
        ColumnMap<R>().Text("id", &R::id).Text("name", &R::name).Code("owner_kind", &R::owner_kind);
    return map;
}

// The color is one unsigned number, while opacity and size are doubles and so keep fractions.
const ColumnMap<DrawToolPresetRecord>& DrawToolPresetColumns()
{
    using R = DrawToolPresetRecord;
    static const ColumnMap<R> map = ColumnMap<R>()
                                        .Text("id", &R::id)
                                        .Text("collection_id", &R::collection_id)
                                        .Text("name", &R::name)
                                        .Unsigned("tool", &R::tool)
                                        .Text("tool_image_path", &R::tool_image_path)
                                        .Unsigned("tool_color_rgba", &R::tool_color_rgba)
                                        .Double("tool_alpha_percent", &R::tool_alpha_percent)
                                        .Double("tool_size_pixels", &R::tool_size_pixels);
    return map;
}

// The stored name is the tab id, a line feed and the name, so that two tabs may share
// a name under the unique index of the table.
const ColumnMap<SceneTabRecord>& SceneTabColumns()
{
    using R = SceneTabRecord;
    // The map treats the name as plain text and knows nothing of the prefix. WriteFilters adds it
    // and LoadSceneTabs takes it off, so other code that uses this map has to do the same.
    static const ColumnMap<R> map = ColumnMap<R>()
                                        .Text("id", &R::id)
                                        .Text("collection_id", &R::collection_id)
                                        .Text("name", &R::name)
                                        .Code("color_mode", &R::color_mode)
                                        .Text("color", &R::color)
                                        .Int64("display_order", &R::display_order)
                                        .Flag("is_visible", &R::is_visible);
    return map;
}

// Links a tab to a scene. There is no separate id, and display_order is the scene's place within
// the tab, which is how LoadSceneTabs sorts the rows.
const ColumnMap<SceneTabMembershipRecord>& SceneTabMembershipColumns()
{
    using R = SceneTabMembershipRecord;
    static const ColumnMap<R> map = ColumnMap<R>()
                                        .Text("tab_id", &R::tab_id)
                                        .Text("scene_id", &R::scene_id)
                                        .Int64("display_order", &R::display_order)
                                        .Flag("is_original", &R::is_original);
    return map;
}

// These rows have no id of their own and are told apart by collection_id.
const ColumnMap<SceneTabSettingsRecord>& SceneTabSettingsColumns()
{
    using R = SceneTabSettingsRecord;
    static const ColumnMap<R> map = ColumnMap<R>()
                                        .Text("collection_id", &R::collection_id)
                                        .Code("placement", &R::placement)
                                        .Text("active_tab_id", &R::active_tab_id);
    return map;
}

// Expects six columns in a row from first on: parameter id, kind, boolean, integer, double and
// text. Both parameter queries put the owner id in column 0 and so pass 1, which takes columns 1
// to 6. A query with another column order would still run but give wrong values.
FilterParameterValueRecord ReadParameter(const SQLiteStatement& statement, int first)
{
    return FilterParameterValueRecord{statement.ColumnText(first),
                                      ReadSettingValue(statement.ColumnInt(first + 1), statement.ColumnInt(first + 2),
                                                       statement.ColumnInt64(first + 3),
                                                       statement.ColumnDouble(first + 4),
                                                       statement.ColumnText(first + 5))};
}

// Owner id, parameter id and the five value columns from parameter 1 on.
CoreResult BindParameter(SQLiteStatement& statement, std::wstring_view owner,
                         const FilterParameterValueRecord& parameter)
{
    // The owner is a node id or a preset id, depending on the statement, as both parameter tables
    // begin with the owner column.
    if (CoreResult bound = statement.BindText(1, owner); bound.Failed())
    {
        return bound;
    }
    if (CoreResult bound = statement.BindText(2, parameter.parameter_id); bound.Failed())
    {
        return bound;
    }
    // Fills parameters 3 to 7. A statement with more parameters has to bind the rest itself, as
    // WriteFilters does with the item index at 8.
    return BindSettingValue(statement, 3, parameter.value);
}

// A tab with id "t1" and name "Main" is stored as "t1", a line feed and "Main". LoadSceneTabs
// looks for this same prefix, so the separator has to be changed in both places or not at all.
std::wstring StoredTabName(const SceneTabRecord& tab)
{
    return tab.id + L"\n" + tab.name;
}

} // namespace

// The order matters, since child rows are attached to records already in the snapshot: nodes
// before their parameters, and presets before their items, which come before the items'
// parameters. Draw tool presets depend on none of these.
CoreResult LoadFilters(WorkspaceLoadContext& load)
{
    static const std::string nodes =
        FilterNodeColumns().Select("core_filter_nodes", " ORDER BY owner_kind, owner_id, display_order, id");
    static const std::string presets = FilterPresetColumns().Select("core_filter_presets", " ORDER BY name, id");
    static const std::string drawTools =
        DrawToolPresetColumns().Select("core_draw_tool_presets", " ORDER BY collection_id, name, id");
    DomainSnapshot& s = load.snapshot;
    if (CoreResult read = ReadRecords(load, FilterNodeColumns(), nodes, s.filter_nodes); read.Failed())
    {
        return read;
    }
    // Sorting by parameter id gives the parameters within a node a stable order that does not
    // depend on how they were inserted.
    if (CoreResult read = ReadRows(load,
                                   "SELECT filter_node_id, parameter_id, kind, boolean_value, int64_value, "
                                   "double_value, text_value FROM core_filter_node_parameters ORDER BY "
                                   "filter_node_id, parameter_id;",
                                   [&](const SQLiteStatement& statement)
                                   {
                                       const std::wstring nodeId = statement.ColumnText(0);
                                       FilterNodeRecord* node = load.FindLoaded(s.filter_nodes, nodeId);
                                       // A parameter without its node ends the load with the node
                                       // id in the error, so that a broken reference is noticed
                                       // instead of the value being dropped.
                                       if (node == nullptr)
                                       {
                                           return CoreFailure(CoreErrorCode::InvalidData,
                                                              L"Core filter parameter references a missing filter "
                                                              L"node.",
                                                              nodeId);
                                       }
                                       // Column 0 was the node id, so the parameter starts at 1.
                                       node->parameters.push_back(ReadParameter(statement, 1));
                                       return CoreOk();
                                   });
        read.Failed())
    {
        return read;
    }
    if (CoreResult read = ReadRecords(load, FilterPresetColumns(), presets, s.filter_presets); read.Failed())
    {
        return read;
    }
    if (CoreResult read =
            ReadRows(load,
                     "SELECT preset_id, item_index, node_kind, enabled, name FROM core_filter_preset_items ORDER BY "
                     "preset_id,item_index;",
                     [&](const SQLiteStatement& statement)
                     {
                         // Used just within this row, so the pointer is not affected by later
                         // changes to the preset list.
                         FilterPresetRecord* preset = load.FindLoaded(s.filter_presets, statement.ColumnText(0));
                         const std::int64_t index = statement.ColumnInt64(1);
                         // The index must equal the number of items read so far, which is why the
                         // query sorts by item_index. Rows 0, 1, 3 fail at the third, as the count
                         // is 2 by then, and a repeated 1 fails in the same way. The null test
                         // comes first because the other two use the preset. The last condition
                         // keeps a preset from exceeding MaxFilterPresetItems.
                         if (preset == nullptr || index != static_cast<std::int64_t>(preset->items.size()) ||
                             preset->items.size() >= MaxFilterPresetItems)
                         {
                             return Localization::Failure(CoreErrorCode::InvalidData, L"native.12ffa86822c3b6a6");
                         }
                         FilterPresetItemRecord item;
                         item.node_kind = statement.ColumnText(2);
                         item.enabled = statement.ColumnInt(3) != 0;
                         item.name = statement.ColumnText(4);
                         preset->items.push_back(std::move(item));
                         return CoreOk();
                     });
        read.Failed())
    {
        return read;
    }
    // item_index comes last in this query, although it is part of the sort order, so that
    // ReadParameter finds its six columns at the same place as for filter nodes.
    if (CoreResult read = ReadRows(
            load,
            "SELECT preset_id, parameter_id, kind, boolean_value, int64_value, double_value, text_value, item_index "
            "FROM core_filter_preset_parameters ORDER BY preset_id, item_index, parameter_id;",
            [&](const SQLiteStatement& statement)
            {
                const std::wstring presetId = statement.ColumnText(0);
                FilterPresetRecord* preset = load.FindLoaded(s.filter_presets, presetId);
                if (preset == nullptr)
                {
                    return CoreFailure(CoreErrorCode::InvalidData,
                                       L"Core filter preset parameter references a missing preset.", presetId);
                }
                FilterParameterValueRecord parameter = ReadParameter(statement, 1);
                const std::int64_t index = statement.ColumnInt64(7);
                // Both bounds are checked while the value is still signed. A negative index would
                // become a huge number in the cast below and address memory outside the list. With
                // three items, 0 to 2 are accepted.
                if (index < 0 || index >= static_cast<std::int64_t>(preset->items.size()))
                {
                    return Localization::Failure(CoreErrorCode::InvalidData, L"native.d5ea317793a1328f");
                }
                preset->items[static_cast<std::size_t>(index)].parameters.push_back(std::move(parameter));
                return CoreOk();
            });
        read.Failed())
    {
        return read;
    }
    return ReadRecords(load, DrawToolPresetColumns(), drawTools, s.draw_tool_presets);
}

// The whole document is the text of one settings row, so there is a single row to fetch and no
// list to fill.
CoreResult LoadShortcutBindings(WorkspaceLoadContext& load)
{
    SQLiteStatement statement;
    if (CoreResult prepared = load.connection.Prepare("SELECT text_value FROM core_settings WHERE key = ?;", statement);
        prepared.Failed())
    {
        return prepared;
    }
    if (CoreResult bound = statement.BindText(1, kShortcutBindingsDataKey); bound.Failed())
    {
        return bound;
    }
    // Receives the outcome of the step, which the bool of StepRow alone does not give. If no row
    // is returned, this result goes to the caller and the bindings in the snapshot stay as they
    // were.
    CoreResult stepped;
    if (statement.StepRow(stepped))
    {
        // The text is parsed while the statement still stands on its row, and a parse failure
        // becomes the result of the load.
        return ParseShortcutBindings(statement.ColumnText(0), load.snapshot.shortcut_bindings);
    }
    return stepped;
}

// Works on the nodes and parameters that LoadFilters has put into the snapshot, so it must come
// after it. The result is success even if an asset could not be read.
CoreResult LoadFaceAnalyses(WorkspaceLoadContext& load)
{
    for (FilterNodeRecord& node : load.snapshot.filter_nodes)
    {
        // Nodes of other kinds are passed over before their parameters are looked at, so an equal
        // parameter id on them has no effect.
        if (node.node_kind != SelectedFaceBlurFilterKind)
        {
            continue;
        }
        for (const FilterParameterValueRecord& parameter : node.parameters)
        {
            // An empty text means that no asset is set, and then no read is attempted.
            if (parameter.parameter_id == FaceAnalysisAssetParameterId && !parameter.value.textValue.empty())
            {
                // An asset that cannot be read leaves the node without an analysis; the
                // filter then asks for a new scan.
                if (load.session.LoadFaceAnalysisAsset(parameter.value.textValue, node.face_analysis).Failed())
                {
                    // Clears whatever the node held before or during the failed read, so no
                    // partial or earlier analysis is left behind.
                    node.face_analysis.reset();
                }
            }
        }
    }
    return CoreOk();
}

// Tabs need their own row handler because the stored name differs from the one in the record;
// memberships and settings are read as they are.
CoreResult LoadSceneTabs(WorkspaceLoadContext& load)
{
    static const std::string tabs =
        SceneTabColumns().Select("core_scene_tabs", " ORDER BY collection_id,display_order");
    static const std::string memberships =
        SceneTabMembershipColumns().Select("core_scene_tab_memberships", " ORDER BY tab_id,display_order");
    static const std::string settings =
        SceneTabSettingsColumns().Select("core_scene_tab_settings", " ORDER BY collection_id");
    DomainSnapshot& s = load.snapshot;
    if (CoreResult read = ReadRows(load, tabs,
                                   [&](const SQLiteStatement& statement)
                                   {
                                       SceneTabRecord tab;
                                       SceneTabColumns().Read(statement, tab);
                                       const std::wstring prefix = tab.id + L"\n";
                                       // The prefix is removed just where it is found, so a row
                                       // that holds a plain name is read too. With id "t1", the
                                       // prefix and "Main" give "Main", and a stored "Main" stays
                                       // unchanged. The next write of such a tab stores it with
                                       // the prefix.
                                       if (tab.name.starts_with(prefix))
                                       {
                                           tab.name.erase(0, prefix.size());
                                       }
                                       s.scene_tabs.push_back(std::move(tab));
                                       return CoreOk();
                                   });
        read.Failed())
    {
        return read;
    }
    if (CoreResult read = ReadRecords(load, SceneTabMembershipColumns(), memberships, s.scene_tab_memberships);
        read.Failed())
    {
        return read;
    }
    return ReadRecords(load, SceneTabSettingsColumns(), settings, s.scene_tab_settings);
}

// Writes parents before the rows that refer to them: a node before its parameters, a preset before
// its items, an item before its parameters, and tabs before memberships. It returns at the first
// failure, with the earlier rows already handed to the writer.
CoreResult WriteFilters(WorkspaceRowWriter& writer, const DomainSnapshot& part)
{
    static const std::string nodes = FilterNodeColumns().Insert("core_filter_nodes", true);
    // The first seven parameters have the layout that BindParameter fills, and SQLite itself
    // supplies updated_utc as UTC text with milliseconds.
    static const std::string nodeParameters =
        "INSERT INTO core_filter_node_parameters(filter_node_id, parameter_id, kind, boolean_value, int64_value, "
        "double_value, text_value, updated_utc) VALUES (?, ?, ?, ?, ?, ?, ?, strftime('%Y-%m-%dT%H:%M:%fZ','now'));";
    static const std::string presets = FilterPresetColumns().Insert("core_filter_presets", true);
    static const std::string presetItems =
        "INSERT INTO core_filter_preset_items(preset_id,item_index,node_kind,enabled,name) VALUES (?,?,?,?,?);";
    // Starts with the same seven columns as the node statement so that BindParameter serves both;
    // item_index follows as the eighth.
    static const std::string presetParameters =
        "INSERT INTO core_filter_preset_parameters(preset_id, parameter_id, kind, boolean_value, int64_value, "
        "double_value, text_value, item_index, updated_utc) VALUES (?, ?, ?, ?, ?, ?, ?, ?, "
        "strftime('%Y-%m-%dT%H:%M:%fZ','now'));";
    static const std::string drawTools = DrawToolPresetColumns().Insert("core_draw_tool_presets", true);
    static const std::string tabs = SceneTabColumns().Insert("core_scene_tabs", true);
    static const std::string memberships = SceneTabMembershipColumns().Insert("core_scene_tab_memberships", true);
    static const std::string settings = SceneTabSettingsColumns().Insert("core_scene_tab_settings", true);

    for (const FilterNodeRecord& node : part.filter_nodes)
    {
        if (CoreResult written = writer.Insert(nodes, FilterNodeColumns(), node); written.Failed())
        {
            return written;
        }
        for (const FilterParameterValueRecord& parameter : node.parameters)
        {
            if (CoreResult written = writer.Run(nodeParameters, [&](SQLiteStatement& statement)
                                                { return BindParameter(statement, node.id, parameter); });
                written.Failed())
            {
                return written;
            }
        }
    }
    for (const FilterPresetRecord& preset : part.filter_presets)
    {
        if (CoreResult written = writer.Insert(presets, FilterPresetColumns(), preset); written.Failed())
        {
            return written;
        }
        // The item index is taken from the position in the list, as the record has none of its
        // own. This gives 0, 1, 2 without gaps, which LoadFilters demands. Removing the middle one
        // of three items therefore moves the last from 2 to 1.
        for (std::size_t index = 0; index < preset.items.size(); ++index)
        {
            const FilterPresetItemRecord& item = preset.items[index];
            // Shared by the item row and its parameter rows, so the parameters are certain to
            // point to the item they came from.
            const auto position = static_cast<std::int64_t>(index);
            if (CoreResult written = writer.Run(presetItems,
                                                [&](SQLiteStatement& statement)
                                                {
                                                    // The binds are passed as lambdas, so none of them
                                                    // runs while the list is being built; FirstFailure
                                                    // is given the calls and not their results.
                                                    return FirstFailure({
                                                        [&] { return statement.BindText(1, preset.id); },
                                                        [&] { return statement.BindInt64(2, position); },
                                                        [&] { return statement.BindText(3, item.node_kind); },
                                                        [&] { return statement.BindInt(4, item.enabled ? 1 : 0); },
                                                        [&] { return statement.BindText(5, item.name); },
                                                    });
                                                });
                written.Failed())
            {
                return written;
            }
            for (const FilterParameterValueRecord& parameter : item.parameters)
            {
                if (CoreResult written = writer.Run(
                        presetParameters,
                        [&](SQLiteStatement& statement)
                        {
                            if (CoreResult bound = BindParameter(statement, preset.id, parameter); bound.Failed())
                            {
                                return bound;
                            }
                            // The one parameter BindParameter leaves open. It ties the value to an
                            // item, because the preset id alone would not tell two items with the
                            // same parameter apart.
                            return statement.BindInt64(8, position);
                        });
                    written.Failed())
                {
                    return written;
                }
            }
        }
    }
    if (CoreResult written = WriteRecords(writer, drawTools, DrawToolPresetColumns(), part.draw_tool_presets);
        written.Failed())
    {
        return written;
    }
    for (const SceneTabRecord& tab : part.scene_tabs)
    {
        // A copy is changed because the snapshot part is const and must keep the plain name.
        // Prefixing the original would also add a second prefix on the next write.
        SceneTabRecord stored = tab;
        stored.name = StoredTabName(tab);
        if (CoreResult written = writer.Insert(tabs, SceneTabColumns(), stored); written.Failed())
        {
            return written;
        }
    }
    // Memberships refer to tabs by tab_id, so they follow the loop that writes the tabs.
    if (CoreResult written = WriteRecords(writer, memberships, SceneTabMembershipColumns(), part.scene_tab_memberships);
        written.Failed())
    {
        return written;
    }
    return WriteRecords(writer, settings, SceneTabSettingsColumns(), part.scene_tab_settings);
}

// Takes the bindings from writer.current and not from a snapshot part, because they are one
// document and are not split into rows that changed and rows that did not.
CoreResult WriteShortcutBindings(WorkspaceRowWriter& writer)
{
    // Both conditions are needed: an incoming pass and a change to the bindings. In other cases
    // the stored row is left alone and the result is success.
    if (!writer.incoming || !writer.changes.shortcut_bindings)
    {
        return CoreOk();
    }
    // Stores the complete document under the key that LoadShortcutBindings reads. The text must be
    // one that ParseShortcutBindings accepts, so a change to the format concerns both functions.
    return writer.session.UpsertSetting(SettingSnapshot{
        kShortcutBindingsDataKey, SettingValue::Text(SerializeShortcutBindings(writer.current.shortcut_bindings))});
}

} // namespace Orvex::Native::Core
