// Source definitions with their typed settings, the dynamic content of sources
// (groups and items) and the dynamic media templates with their field values, content
// states and per-layout states.
#include "runtime/core/persistence/SettingValueColumns.h"
#include "runtime/core/persistence/WorkspaceMapping.h"
#include "runtime/core/workspace/SourceSettingPersistence.h"

namespace Orvex::Native::Core
{
namespace
{

// Maps six columns of core_sources to record fields. The record's collection_id is left out on
// purpose: LoadSources and WriteSources handle it by hand, directly after these six. Adding,
// removing or moving an entry here means changing the hand-written SELECT and INSERT texts and the
// fixed positions 6 and 7 used there.
const ColumnMap<SourceDefinitionRecord>& SourceColumns()
{
    using R = SourceDefinitionRecord;
    // Built on the first call and shared from then on; C++ makes the initialisation of a local
    // static thread-safe. Callers get a reference to the one instance, so it must stay unchanged.
    static const ColumnMap<R> map = ColumnMap<R>()
                                        .Text("id", &R::id)
                                        .Unsigned("source_type_value", &R::source_type_value)
                                        .Text("provider_key", &R::provider_key)
                                        .Text("name", &R::name)
                                        .Flag("hidden_in_mixer", &R::hidden_in_mixer)
                                        .Int64("created_order", &R::created_order);
    return map;
}

// The same map supplies the SELECT text, the INSERT text, the reading and the binding for groups,
// so the column order is decided in this one place and the four cannot drift apart.
const ColumnMap<DynamicContentGroupRecord>& ContentGroupColumns()
{
    using R = DynamicContentGroupRecord;
    static const ColumnMap<R> map = ColumnMap<R>()
                                        .Text("id", &R::id)
                                        .Text("source_id", &R::source_id)
                                        .Text("name", &R::name)
                                        .Int64("display_order", &R::display_order);
    return map;
}

// Covers the whole item row, with group_id as the last entry. The kind goes through Code rather
// than Unsigned or Text, unlike the other value columns in these maps.
const ColumnMap<DynamicContentItemRecord>& ContentItemColumns()
{
    using R = DynamicContentItemRecord;
    static const ColumnMap<R> map = ColumnMap<R>()
                                        .Text("id", &R::id)
                                        .Text("source_id", &R::source_id)
                                        .Code("content_kind", &R::content_kind)
                                        .Text("content_path", &R::content_path)
                                        .Text("text_content", &R::text_content)
                                        .Int64("video_in_point_nanoseconds", &R::video_in_point_nanoseconds)
                                        .Int64("video_out_point_nanoseconds", &R::video_out_point_nanoseconds)
                                        .Int64("display_order", &R::display_order)
                                        .Flag("is_active_for_source", &R::is_active_for_source)
                                        .Text("dynamic_content_created_utc", &R::dynamic_content_created_utc)
                                        .Text("dynamic_content_updated_utc", &R::dynamic_content_updated_utc)
                                        .Text("group_id", &R::group_id);
    return map;
}

// Both id and template_id are mapped: id belongs to the row itself and serves as the final sort
// key on load, while template_id is a separate value that is stored and read back unchanged in
// role.
const ColumnMap<DynamicMediaTemplateRecord>& TemplateColumns()
{
    using R = DynamicMediaTemplateRecord;
    static const ColumnMap<R> map = ColumnMap<R>()
                                        .Text("id", &R::id)
                                        .Text("source_id", &R::source_id)
                                        .Text("template_id", &R::template_id)
                                        .Text("name", &R::name)
                                        .Int64("display_order", &R::display_order)
                                        .Text("dynamic_template_created_utc", &R::dynamic_template_created_utc)
                                        .Text("dynamic_template_updated_utc", &R::dynamic_template_updated_utc);
    return map;
}

// The row time stamp of the three state tables is read into the record; the INSERT
// stores the time of the write instead.
const ColumnMap<DynamicMediaTemplateFieldValueRecord>& FieldValueColumns()
{
    using R = DynamicMediaTemplateFieldValueRecord;
    static const ColumnMap<R> map = ColumnMap<R>()
                                        .Text("content_item_id", &R::content_item_id)
                                        .Text("template_instance_id", &R::template_instance_id)
                                        .Text("field_key", &R::field_key)
                                        .Text("field_value", &R::field_value)
                                        .ReadOnlyText("updated_utc", &R::updated_utc);
    return map;
}

const ColumnMap<DynamicMediaTemplateContentStateRecord>& ContentStateColumns()
{
    using R = DynamicMediaTemplateContentStateRecord;
    static const ColumnMap<R> map = ColumnMap<R>()
                                        .Text("content_item_id", &R::content_item_id)
                                        .Text("template_instance_id", &R::template_instance_id)
                                        .Flag("is_visible", &R::is_visible)
                                        .ReadOnlyText("updated_utc", &R::updated_utc);
    return map;
}

// Placement values are stored per combination of layout, source and template instance, which is
// also the order in which they are loaded.
const ColumnMap<DynamicMediaTemplateLayoutStateRecord>& TemplateLayoutStateColumns()
{
    using R = DynamicMediaTemplateLayoutStateRecord;
    static const ColumnMap<R> map = ColumnMap<R>()
                                        .Text("layout_id", &R::layout_id)
                                        .Text("source_id", &R::source_id)
                                        .Text("template_instance_id", &R::template_instance_id)
                                        .Double("x", &R::x)
                                        .Double("y", &R::y)
                                        .Double("scale_x", &R::scale_x)
                                        .Double("scale_y", &R::scale_y)
                                        .Double("rotation_degrees", &R::rotation_degrees)
                                        .Flag("is_visible", &R::is_visible)
                                        .ReadOnlyText("updated_utc", &R::updated_utc);
    return map;
}

} // namespace

// Fills four snapshot lists in turn and returns the first failure at once. Lists read before the
// failure keep their rows, so after a failed result the snapshot is only partly filled.
CoreResult LoadDynamicMediaTemplates(WorkspaceLoadContext& load)
{
    // The SQL text is assembled once per process. Ending the sort on id settles ties: two
    // templates of one source that both have display_order 3 come out in id order on every load.
    static const std::string templates =
        TemplateColumns().Select("core_dynamic_media_templates", " ORDER BY source_id, display_order, id");
    // Field values, content states and layout states have no display order, so they are sorted by
    // their identifying columns to make the loaded sequence repeatable.
    static const std::string fieldValues = FieldValueColumns().Select(
        "core_dynamic_media_template_field_values", " ORDER BY content_item_id, template_instance_id, field_key");
    static const std::string contentStates = ContentStateColumns().Select(
        "core_dynamic_media_template_content_states", " ORDER BY content_item_id, template_instance_id");
    static const std::string layoutStates = TemplateLayoutStateColumns().Select(
        "core_dynamic_media_template_layout_states", " ORDER BY layout_id, source_id, template_instance_id");
    DomainSnapshot& s = load.snapshot;
    if (CoreResult read = ReadRecords(load, TemplateColumns(), templates, s.dynamic_media_templates); read.Failed())
    {
        return read;
    }
    if (CoreResult read = ReadRecords(load, FieldValueColumns(), fieldValues, s.dynamic_media_template_field_values);
        read.Failed())
    {
        return read;
    }
    if (CoreResult read =
            ReadRecords(load, ContentStateColumns(), contentStates, s.dynamic_media_template_content_states);
        read.Failed())
    {
        return read;
    }
    return ReadRecords(load, TemplateLayoutStateColumns(), layoutStates, s.dynamic_media_template_layout_states);
}

// The order of the passes matters: settings are attached to source records that must already be
// loaded, and their filter needs the source type. Groups and items go into lists of their own and
// are not looked up against the sources here.
CoreResult LoadSources(WorkspaceLoadContext& load)
{
    // Written out by hand because collection_id is not in SourceColumns. The first six columns
    // must keep the order of that map, and collection_id must stay seventh, since the row callback
    // reads it by position.
    static const std::string sources = "SELECT id, source_type_value, provider_key, name, hidden_in_mixer, "
                                       "created_order, collection_id FROM core_sources ORDER BY name, id;";
    static const std::string groups =
        ContentGroupColumns().Select("core_dynamic_content_groups", " ORDER BY source_id, display_order");
    static const std::string items =
        ContentItemColumns().Select("core_dynamic_content_items", " ORDER BY source_id, display_order, id");
    DomainSnapshot& s = load.snapshot;
    if (CoreResult read = ReadRows(load, sources,
                                   [&](const SQLiteStatement& statement)
                                   {
                                       SourceDefinitionRecord source;
                                       SourceColumns().Read(statement, source);
                                       // Result columns count from 0, so the six mapped ones take
                                       // 0 to 5 and this one is 6. WriteSources stores NULL here
                                       // for a source without a collection.
                                       source.collection_id = statement.ColumnText(6);
                                       s.source_definitions.push_back(std::move(source));
                                       return CoreOk();
                                   });
        read.Failed())
    {
        return read;
    }
    // One row per setting, with a separate column for each value type next to the kind. Sorting by
    // source and key means the settings of a source are appended in key order.
    if (CoreResult read = ReadRows(
            load,
            "SELECT source_id, key, kind, boolean_value, int64_value, double_value, text_value FROM "
            "core_source_settings ORDER BY source_id, key;",
            [&](const SQLiteStatement& statement)
            {
                const std::wstring sourceId = statement.ColumnText(0);
                // The pointer is looked up afresh for each row and used only within this callback,
                // so it is not held while the list of sources could grow.
                SourceDefinitionRecord* source = load.LookUpLoadedSourceDefinition(sourceId);
                if (source == nullptr)
                {
                    // A setting without its source counts as damaged data and ends the load with
                    // an error that carries the source id. This is stricter than the case below,
                    // where a row is merely passed over.
                    return CoreFailure(CoreErrorCode::InvalidData,
                                       L"Core source setting references a missing source definition.", sourceId);
                }
                std::wstring key = statement.ColumnText(1);
                // Whether a setting is kept depends on the source type and the key together.
                // WriteSources applies the same test, so a row passed over here would not be
                // written again from this snapshot.
                if (!IsPersistentSourceSetting(source->source_type_value, key))
                {
                    // Records that the snapshot holds less than the table did, while the load
                    // itself still succeeds.
                    load.rowsLeftOut = true;
                    return CoreOk();
                }
                // The key is moved only now, after the filter above has used it. Columns 2 to 6
                // are the kind followed by the boolean, integer, floating-point and text values,
                // and all five are handed over together.
                source->settings.push_back(SourceSettingRecord{
                    std::move(key),
                    ReadSettingValue(statement.ColumnInt(2), statement.ColumnInt(3), statement.ColumnInt64(4),
                                     statement.ColumnDouble(5), statement.ColumnText(6))});
                return CoreOk();
            });
        read.Failed())
    {
        return read;
    }
    if (CoreResult read = ReadRecords(load, ContentGroupColumns(), groups, s.dynamic_content_groups); read.Failed())
    {
        return read;
    }
    return ReadRecords(load, ContentItemColumns(), items, s.dynamic_content_items);
}

// Inserts rows only: it deletes nothing, opens no transaction and undoes nothing. It stops at the
// first failure, so rows inserted earlier in the call are left for the caller to deal with. Rows
// that carry the id of another record written here come after that record.
CoreResult WriteSources(WorkspaceRowWriter& writer, const DomainSnapshot& part)
{
    // Seven values are bound, while SQLite computes the eighth column at the moment of the write,
    // in UTC. The %f part gives seconds with three decimals, so 5.25 seconds is stored as 05.250.
    static const std::string sources =
        "INSERT INTO core_sources(id, source_type_value, provider_key, name, hidden_in_mixer, created_order, "
        "collection_id, updated_utc) VALUES (?, ?, ?, ?, ?, ?, ?, strftime('%Y-%m-%dT%H:%M:%fZ','now'));";
    static const std::string settings =
        "INSERT INTO core_source_settings(source_id, key, kind, boolean_value, int64_value, double_value, text_value, "
        "updated_utc) VALUES (?, ?, ?, ?, ?, ?, ?, strftime('%Y-%m-%dT%H:%M:%fZ','now'));";
    // Each text below takes its column order from one map, and WriteRecords must be given that
    // same map, or values would be bound to the wrong columns.
    static const std::string groups = ContentGroupColumns().Insert("core_dynamic_content_groups", false);
    static const std::string items = ContentItemColumns().Insert("core_dynamic_content_items", true);
    static const std::string templates = TemplateColumns().Insert("core_dynamic_media_templates", true);
    static const std::string fieldValues = FieldValueColumns().Insert("core_dynamic_media_template_field_values", true);
    static const std::string contentStates =
        ContentStateColumns().Insert("core_dynamic_media_template_content_states", true);
    static const std::string layoutStates =
        TemplateLayoutStateColumns().Insert("core_dynamic_media_template_layout_states", true);

    for (const SourceDefinitionRecord& source : part.source_definitions)
    {
        if (CoreResult written =
                writer.Run(sources,
                           [&](SQLiteStatement& statement)
                           {
                               // Parameters count from 1, so the map fills 1 to 6 and leaves 7 for
                               // the collection id.
                               if (CoreResult bound = SourceColumns().Bind(statement, source); bound.Failed())
                               {
                                   return bound;
                               }
                               // An empty collection id becomes NULL rather than an empty string,
                               // so the table marks a source without a collection unambiguously.
                               return source.collection_id.empty() ? statement.BindNull(7)
                                                                   : statement.BindText(7, source.collection_id);
                           });
            written.Failed())
        {
            return written;
        }
        for (const SourceSettingRecord& setting : source.settings)
        {
            // Settings that are not persistent for this source type may be present in the
            // snapshot; they are skipped without an error and do not reach the table.
            if (!IsPersistentSourceSetting(source.source_type_value, setting.key))
            {
                continue;
            }
            if (CoreResult written =
                    writer.Run(settings,
                               [&](SQLiteStatement& statement)
                               {
                                   if (CoreResult bound = statement.BindText(1, source.id); bound.Failed())
                                   {
                                       return bound;
                                   }
                                   if (CoreResult bound = statement.BindText(2, setting.key); bound.Failed())
                                   {
                                       return bound;
                                   }
                                   // Fills the remaining five parameters from 3 on: kind 3,
                                   // boolean 4, integer 5, floating-point 6 and text 7, matching
                                   // the column list of the INSERT.
                                   return BindSettingValue(statement, 3, setting.value);
                               });
                written.Failed())
            {
                return written;
            }
        }
    }
    // Groups go before items because an item row carries a group_id.
    if (CoreResult written = WriteRecords(writer, groups, ContentGroupColumns(), part.dynamic_content_groups);
        written.Failed())
    {
        return written;
    }
    if (CoreResult written = WriteRecords(writer, items, ContentItemColumns(), part.dynamic_content_items);
        written.Failed())
    {
        return written;
    }
    if (CoreResult written = WriteRecords(writer, templates, TemplateColumns(), part.dynamic_media_templates);
        written.Failed())
    {
        return written;
    }
    // A field value names both a content item and a template instance, so it is written after the
    // items and the templates.
    if (CoreResult written =
            WriteRecords(writer, fieldValues, FieldValueColumns(), part.dynamic_media_template_field_values);
        written.Failed())
    {
        return written;
    }
    if (CoreResult written =
            WriteRecords(writer, contentStates, ContentStateColumns(), part.dynamic_media_template_content_states);
        written.Failed())
    {
        return written;
    }
    // Layout states also name a layout, which this function does not write. As the last step, its
    // result is the result of the whole call.
    return WriteRecords(writer, layoutStates, TemplateLayoutStateColumns(), part.dynamic_media_template_layout_states);
}

} // namespace Orvex::Native::Core
