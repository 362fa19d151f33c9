#pragma once

// The shared frame of the workspace load and save: column maps that give one table's
// SELECT and INSERT texts and move each column between a row and its record, the load
// context with the metadata map, and the row writer of one save pass. Each table
// group's loaders and writers live in a WorkspaceMapping*.cpp file of their own.

#include "foundation/core/CoreResult.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/core/persistence/SQLiteConnection.h"
#include "runtime/core/persistence/WorkspaceChangeDetection.h"
#include "runtime/core/workspace/WorkspaceIndex.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Orvex::Native::Core
{

class PersistenceSession;
class WorkspaceRowSynchronization;

inline constexpr char kUpdatedNow[] = "strftime('%Y-%m-%dT%H:%M:%fZ','now')";

// The columns of one table in SELECT order (index k) and INSERT order (parameter
// k + 1), each with how it is read into and bound from its record field. A field is
// named by a member pointer or by a callable that returns a reference to it.
template <class R> class ColumnMap
{
public:
    template <class Access> ColumnMap& Text(std::string name, Access access)
    {
        return Add(
            std::move(name), [access](const SQLiteStatement& s, int i, R& r) { Field(r, access) = s.ColumnText(i); },
            [access](SQLiteStatement& s, int i, const R& r) { return s.BindText(i, Field(r, access)); });
    }
    // Stored 0 or 1; any non-zero value reads as true.
    template <class Access> ColumnMap& Flag(std::string name, Access access)
    {
        return Add(
            std::move(name),
            [access](const SQLiteStatement& s, int i, R& r) { Field(r, access) = s.ColumnInt(i) != 0; },
            [access](SQLiteStatement& s, int i, const R& r) { return s.BindInt(i, Field(r, access) ? 1 : 0); });
    }
    // A signed 32-bit code, carried unchanged.
    template <class Access> ColumnMap& Code(std::string name, Access access)
    {
        return Add(
            std::move(name),
            [access](const SQLiteStatement& s, int i, R& r)
            { Field(r, access) = static_cast<std::remove_reference_t<decltype(Field(r, access))>>(s.ColumnInt(i)); },
            [access](SQLiteStatement& s, int i, const R& r)
            { return s.BindInt(i, static_cast<std::int32_t>(Field(r, access))); });
    }
    // An unsigned 32-bit value: stored zero-extended (0 to 4294967295), read back as
    // the low 32 bits of the stored integer.
    template <class Access> ColumnMap& Unsigned(std::string name, Access access)
    {
        return Add(
            std::move(name),
            [access](const SQLiteStatement& s, int i, R& r)
            {
                Field(r, access) = static_cast<std::remove_reference_t<decltype(Field(r, access))>>(
                    static_cast<std::uint32_t>(static_cast<std::uint64_t>(s.ColumnInt64(i))));
            },
            [access](SQLiteStatement& s, int i, const R& r)
            { return s.BindInt64(i, static_cast<std::int64_t>(static_cast<std::uint32_t>(Field(r, access)))); });
    }
    template <class Access> ColumnMap& Int64(std::string name, Access access)
    {
        return Add(
            std::move(name), [access](const SQLiteStatement& s, int i, R& r) { Field(r, access) = s.ColumnInt64(i); },
            [access](SQLiteStatement& s, int i, const R& r) { return s.BindInt64(i, Field(r, access)); });
    }
    template <class Access> ColumnMap& Double(std::string name, Access access)
    {
        return Add(
            std::move(name), [access](const SQLiteStatement& s, int i, R& r) { Field(r, access) = s.ColumnDouble(i); },
            [access](SQLiteStatement& s, int i, const R& r) { return s.BindDouble(i, Field(r, access)); });
    }
    // A column the load reads but the INSERT leaves to the statement (the row time
    // stamps that some records keep).
    template <class Access> ColumnMap& ReadOnlyText(std::string name, Access access)
    {
        readOnly_.push_back({std::move(name),
                             [access](const SQLiteStatement& s, int i, R& r) { Field(r, access) = s.ColumnText(i); },
                             {}});
        return *this;
    }

    // "SELECT [leading, ]<columns> FROM <table><tail>;" (tail such as " ORDER BY name,
    // id"); leading columns are read by the caller.
    std::string Select(std::string_view table, std::string_view tail,
                       std::initializer_list<const char*> leading = {}) const
    {
        std::string sql = "SELECT ";
        bool first = true;
        const auto add = [&](std::string_view name)
        {
            sql += first ? "" : ", ";
            sql += name;
            first = false;
        };
        for (const char* name : leading)
        {
            add(name);
        }
        for (const auto* list : {&columns_, &readOnly_})
        {
            for (const Column& column : *list)
            {
                add(column.name);
            }
        }
        sql += " FROM ";
        sql += table;
        sql += tail;
        sql += ';';
        return sql;
    }

    // "INSERT INTO <table>([owners, ]<columns>[, updated_utc]) VALUES (?, ...[, now]);"
    // with the owner columns, when named, bound first.
    std::string Insert(std::string_view table, bool stamped, std::initializer_list<const char*> ownerColumns = {}) const
    {
        std::string names;
        std::string values;
        auto add = [&](std::string_view name, std::string_view value)
        {
            names += names.empty() ? "" : ", ";
            names += name;
            values += values.empty() ? "" : ", ";
            values += value;
        };
        for (const char* owner : ownerColumns)
        {
            add(owner, "?");
        }
        for (const Column& column : columns_)
        {
            add(column.name, "?");
        }
        if (stamped)
        {
            add("updated_utc", kUpdatedNow);
        }
        return "INSERT INTO " + std::string(table) + "(" + names + ") VALUES (" + values + ");";
    }

    // Columns from `first` (0-based) on, the read-only ones after the mapped ones.
    void Read(const SQLiteStatement& statement, R& record, int first = 0) const
    {
        int index = first;
        for (const auto* list : {&columns_, &readOnly_})
        {
            for (const Column& column : *list)
            {
                column.read(statement, index++, record);
            }
        }
    }

    CoreResult Bind(SQLiteStatement& statement, const R& record, int first = 1) const
    {
        int index = first;
        for (const Column& column : columns_)
        {
            if (CoreResult bound = column.bind(statement, index++, record); bound.Failed())
            {
                return bound;
            }
        }
        return CoreOk();
    }

    int Size() const noexcept { return static_cast<int>(columns_.size()); }

private:
    struct Column
    {
        std::string name;
        std::function<void(const SQLiteStatement&, int, R&)> read;
        std::function<CoreResult(SQLiteStatement&, int, const R&)> bind;
    };

    template <class Access> static decltype(auto) Field(const R& record, const Access& access)
    {
        R& mutableRecord = const_cast<R&>(record);
        if constexpr (std::is_member_object_pointer_v<Access>)
        {
            return (mutableRecord.*access);
        }
        else
        {
            return access(mutableRecord);
        }
    }

    template <class ReadFn, class BindFn> ColumnMap& Add(std::string name, ReadFn read, BindFn bind)
    {
        columns_.push_back({std::move(name), std::move(read), std::move(bind)});
        return *this;
    }

    std::vector<Column> columns_;
    std::vector<Column> readOnly_;
};

// Everything one load holds: the connection, the snapshot being filled and the whole
// metadata table.
struct WorkspaceLoadContext
{
    PersistenceSession& session;
    SQLiteConnection& connection;
    DomainSnapshot& snapshot;
    std::map<std::wstring, std::wstring, std::less<>> metadata;

    // The value of prefix + id, or null when the key is absent.
    const std::wstring* FindMetadata(std::wstring_view prefix, std::wstring_view id) const;
    // The value, or the empty text when the key is absent.
    std::wstring ReadMetadataText(std::wstring_view prefix, std::wstring_view id) const;
    // Absent: unchanged. Present: decimal digits (leading zeros allowed) of at most
    // 60000, not 0 unless `zeroAllowed`; anything else fails with code 5.
    CoreResult ReadMetadataTransitionDuration(std::wstring_view prefix, std::wstring_view id, std::uint32_t& duration,
                                              bool zeroAllowed) const;
    // The value when it is a decimal number from 1 to 60000, else 300.
    std::uint32_t ReadMetadataDurationOrDefault(std::wstring_view prefix, std::wstring_view id) const;
    // Digits only with a value from 0 to 2047 set `number`; anything else leaves it.
    void ReadSceneMetadataNumber(std::wstring_view prefix, std::wstring_view sceneId, std::uint32_t& number) const;
    // Whether prefix + id is stored with exactly `value`, as a save would write it.
    bool MetadataAsStored(std::wstring_view prefix, std::wstring_view id, std::wstring_view value) const;

    SourceDefinitionRecord* LookUpLoadedSourceDefinition(std::wstring_view id);
    DynamicContentItemRecord* LookUpLoadedContentItem(std::wstring_view id);

    // The first record of `records` whose `id` equals `id`, or null, as FindById answers:
    // for the rows that fill records of a table read before, one lookup per row, through
    // an index of the vector built on its first lookup and told of records appended since.
    template <class R> R* FindLoaded(std::vector<R>& records, std::wstring_view id);

    struct LoadedIndex
    {
        virtual ~LoadedIndex() = default;
    };
    // The indexes of the vectors looked up so far, by the vector's address.
    std::unordered_map<const void*, std::unique_ptr<LoadedIndex>> loadedIndexes;

    // Set when a row was read but left out of the snapshot, so that a save of the
    // snapshot would not write the tables back as they are stored.
    bool rowsLeftOut = false;
};

template <class R> R* WorkspaceLoadContext::FindLoaded(std::vector<R>& records, std::wstring_view id)
{
    struct Held final : LoadedIndex
    {
        explicit Held(const std::vector<R>& records) : index(records) {}
        RecordIndex<R> index;
    };
    std::unique_ptr<LoadedIndex>& slot = loadedIndexes[&records];
    if (slot == nullptr)
    {
        slot = std::make_unique<Held>(records);
    }
    RecordIndex<R>& index = static_cast<Held&>(*slot).index;
    index.Added();
    const std::size_t position = index.PositionOf(id);
    return position == index.npos ? nullptr : &records[position];
}

// The first record of `records` whose `id` equals `id`, or null.
template <class R> R* FindById(std::vector<R>& records, std::wstring_view id)
{
    for (R& record : records)
    {
        if (record.id == id)
        {
            return &record;
        }
    }
    return nullptr;
}

// Prepares `sql` on the load's connection and hands each row to `row`, which returns
// a failure to end the load.
CoreResult ReadRows(WorkspaceLoadContext& load, const std::string& sql,
                    const std::function<CoreResult(const SQLiteStatement&)>& row);

// Appends one record per row, read through `map`.
template <class R>
CoreResult ReadRecords(WorkspaceLoadContext& load, const ColumnMap<R>& map, const std::string& sql,
                       std::vector<R>& records)
{
    return ReadRows(load, sql,
                    [&](const SQLiteStatement& statement)
                    {
                        R record;
                        map.Read(statement, record);
                        records.push_back(std::move(record));
                        return CoreOk();
                    });
}

// The row writer of one save pass: every INSERT goes through the synchronization
// engine, which sends it to the staging tables (incoming pass) or the before tables
// (outgoing pass); metadata keys are written on the incoming pass only.
struct WorkspaceRowWriter
{
    WorkspaceRowSynchronization& engine;
    PersistenceSession& session;
    const DomainSnapshot& current;
    const std::set<std::wstring, std::less<>>& existingCollectionIds;
    const WorkspaceChanges& changes;
    bool incoming;
    // The statements this pass has prepared, by their text: the rows of one table reuse
    // one statement instead of compiling it again. Emptied when the pass changes.
    std::unordered_map<std::string, SQLiteStatement> statements = {};

    // Prepares `sql` through the engine (once per pass), lets `bind` bind it and steps
    // it to its end.
    CoreResult Run(const std::string& sql, const std::function<CoreResult(SQLiteStatement&)>& bind);
    // One row of `map`; InsertOwned binds the owner's id first.
    template <class R> CoreResult Insert(const std::string& sql, const ColumnMap<R>& map, const R& record)
    {
        return Run(sql, [&](SQLiteStatement& statement) { return map.Bind(statement, record); });
    }
    template <class R>
    CoreResult InsertOwned(const std::string& sql, std::wstring_view owner, const ColumnMap<R>& map, const R& record)
    {
        return Run(sql,
                   [&](SQLiteStatement& statement)
                   {
                       if (CoreResult bound = statement.BindText(1, owner); bound.Failed())
                       {
                           return bound;
                       }
                       return map.Bind(statement, record, 2);
                   });
    }
    // prefix + id = value, on the incoming pass only.
    CoreResult UpsertIncomingMetadata(std::wstring_view prefix, std::wstring_view id, std::wstring_view value);
};

template <class R>
CoreResult WriteRecords(WorkspaceRowWriter& writer, const std::string& sql, const ColumnMap<R>& map,
                        const std::vector<R>& records)
{
    for (const R& record : records)
    {
        if (CoreResult written = writer.Insert(sql, map, record); written.Failed())
        {
            return written;
        }
    }
    return CoreOk();
}

// Runs the steps in order; the first failure ends the run.
inline CoreResult FirstFailure(std::initializer_list<std::function<CoreResult()>> steps)
{
    for (const std::function<CoreResult()>& step : steps)
    {
        if (CoreResult result = step(); result.Failed())
        {
            return result;
        }
    }
    return CoreOk();
}

inline std::wstring FlagText(bool value)
{
    return value ? L"1" : L"0";
}

// ---- Table groups (one file each) ----

// Collections, dynamic source groups, custom layout presets, layouts, direct render
// settings.
CoreResult LoadCollections(WorkspaceLoadContext& load);
CoreResult LoadDynamicSourceGroups(WorkspaceLoadContext& load);
CoreResult LoadCustomLayoutPresets(WorkspaceLoadContext& load);
CoreResult LoadLayouts(WorkspaceLoadContext& load);
CoreResult LoadDirectRenderSettings(WorkspaceLoadContext& load);
CoreResult WriteCollections(WorkspaceRowWriter& writer, const DomainSnapshot& part);
CoreResult WriteCollectionChildren(WorkspaceRowWriter& writer, const DomainSnapshot& part);
CoreResult WriteDirectRenderSettings(WorkspaceRowWriter& writer, const DomainSnapshot& part);
// Whether every metadata key that the collections' save writes is stored as it would
// write it.
bool CollectionMetadataAsStored(const WorkspaceLoadContext& load);

// Broadcast accounts, output profiles with their reclaim marks and audio tracks,
// layout destination profiles and render profiles.
CoreResult LoadProfiles(WorkspaceLoadContext& load);
CoreResult WriteProfiles(WorkspaceRowWriter& writer, const DomainSnapshot& part);

// Sources with their settings, dynamic content, dynamic media templates.
CoreResult LoadDynamicMediaTemplates(WorkspaceLoadContext& load);
CoreResult LoadSources(WorkspaceLoadContext& load);
CoreResult WriteSources(WorkspaceRowWriter& writer, const DomainSnapshot& part);

// Saved scene transitions, transition board rules, auto switchers and their items.
CoreResult LoadTransitionBoardRules(WorkspaceLoadContext& load);
CoreResult LoadTransitions(WorkspaceLoadContext& load);
CoreResult LoadAutoSwitcherItems(WorkspaceLoadContext& load);
CoreResult WriteTransitions(WorkspaceRowWriter& writer, const DomainSnapshot& part);
CoreResult WriteAutoSwitcherItems(WorkspaceRowWriter& writer, const DomainSnapshot& part);

// Triggers with their actions and command parameters.
CoreResult LoadTriggers(WorkspaceLoadContext& load);
CoreResult LoadTriggerActions(WorkspaceLoadContext& load);
CoreResult WriteTriggers(WorkspaceRowWriter& writer, const DomainSnapshot& part);
CoreResult WriteTriggerActions(WorkspaceRowWriter& writer, const DomainSnapshot& part);

// Multiviews, overlay and underlay channels with their layers and panels. The
// multiviews, channels, layers and panel settings are written before the sources,
// the multiview entries and panel rows after the trigger actions.
CoreResult LoadChannels(WorkspaceLoadContext& load);
CoreResult WriteChannels(WorkspaceRowWriter& writer, const DomainSnapshot& part);
CoreResult WriteChannelPanels(WorkspaceRowWriter& writer, const DomainSnapshot& part);
// The same for the metadata keys of channel layers and panel scenes.
bool ChannelMetadataAsStored(const WorkspaceLoadContext& load);

// Scene groups, scenes, notes, scene items, item layout states.
CoreResult LoadScenes(WorkspaceLoadContext& load);
CoreResult LoadSceneItems(WorkspaceLoadContext& load);
CoreResult WriteScenes(WorkspaceRowWriter& writer, const DomainSnapshot& part);
CoreResult WriteSceneItems(WorkspaceRowWriter& writer, const DomainSnapshot& part);
// The same for the metadata keys of scenes and scene items.
bool SceneMetadataAsStored(const WorkspaceLoadContext& load);

// Filter nodes and presets, draw tool presets, the shortcut binding document, face
// analyses, scene tabs.
CoreResult LoadFilters(WorkspaceLoadContext& load);
CoreResult LoadShortcutBindings(WorkspaceLoadContext& load);
CoreResult LoadFaceAnalyses(WorkspaceLoadContext& load);
CoreResult LoadSceneTabs(WorkspaceLoadContext& load);
CoreResult WriteFilters(WorkspaceRowWriter& writer, const DomainSnapshot& part);
CoreResult WriteShortcutBindings(WorkspaceRowWriter& writer);

} // namespace Orvex::Native::Core
