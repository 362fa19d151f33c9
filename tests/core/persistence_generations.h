/*
 * Writes numbered versions of the same small workspace, so that the database alone shows which
 * save took hold. SeedOwners comes first, because the staged rows refer to 'col', 'src' and 'lay'.
 * SaveGeneration then stages the outgoing and the incoming rows through the same StageGeneration,
 * told apart by the SetWritingCurrent switch, and closes with Finish. The first failing step ends
 * the save, and its CoreResult goes back through ExecuteTransaction. StoredGeneration reads the
 * number back out of a scene name.
 */
#pragma once

#include "runtime/core/persistence/PersistenceSession.h"
#include "runtime/core/persistence/WorkspaceRowSynchronization.h"

#include <string>

// One "generation" of a small workspace: a fixed set of scenes named after the
// generation, each with items (new ids every generation) and one layout state per
// item. Saving generation N over N-1 renames every scene, deletes the old items and
// layout states and inserts new ones, all through the row synchronization in one
// transaction. Shared by the fault tests and the child program they kill.
namespace Orvex::Tests::Persistence::Generations
{

// With two items per scene, one generation is 20 scenes, 40 items and 40 layout states.
inline constexpr int kScenes = 20;
inline constexpr int kItemsPerScene = 2;

// StoredGeneration parses this form, so the prefix has to change in both places.
inline std::wstring SceneName(int generation)
{
    return L"gen-" + std::to_wstring(generation);
}

// Generation 3, scene 7, item 1 gives "g3-s7-i1". The generation is part of the id, so no item row
// of one generation matches a row of another.
inline std::wstring ItemId(int generation, int scene, int item)
{
    return L"g" + std::to_wstring(generation) + L"-s" + std::to_wstring(scene) + L"-i" + std::to_wstring(item);
}

namespace Detail
{

using Native::Core::CoreOk;
using Native::Core::CoreResult;
using Native::Core::SQLiteStatement;
using Native::Core::WorkspaceRowSynchronization;

// Prepares one statement, binds the texts to ?1, ?2 and so on in list order, and runs it to
// completion. bindNumber is a separate flag because 0.0 is itself a value a caller may want to
// bind.
inline CoreResult Run(WorkspaceRowSynchronization& sync, const char* sql, std::initializer_list<std::wstring> texts,
                      double number = 0.0, bool bindNumber = false)
{
    SQLiteStatement statement;
    if (CoreResult prepared = sync.Prepare(sql, statement); prepared.Failed())
    {
        return prepared;
    }
    int index = 1;
    for (const std::wstring& text : texts)
    {
        if (CoreResult bound = statement.BindText(index++, text); bound.Failed())
        {
            return bound;
        }
    }
    if (bindNumber)
    {
        // After the loop the index is one past the last text, so with a single text the number
        // lands in ?2.
        if (CoreResult bound = statement.BindDouble(index, number); bound.Failed())
        {
            return bound;
        }
    }
    return statement.StepDone();
}

// Derives every value except the time from the generation number. SaveGeneration depends on this:
// calling it again with the old number rebuilds the rows that the earlier save stored.
inline CoreResult StageGeneration(WorkspaceRowSynchronization& sync, int generation)
{
    for (int scene = 0; scene < kScenes; ++scene)
    {
        // The scene id leaves the generation out, so "s0" stays the same row from save to save and
        // just its name changes.
        const std::wstring sceneId = L"s" + std::to_wstring(scene);
        if (CoreResult staged =
                Run(sync,
                    "INSERT INTO core_scenes(id, collection_id, parent_group_id, name, display_order,"
                    " updated_utc) VALUES (?1, 'col', '', ?2, 0, strftime('%Y-%m-%dT%H:%M:%fZ','now'));",
                    {sceneId, SceneName(generation)});
            staged.Failed())
        {
            return staged;
        }
        for (int item = 0; item < kItemsPerScene; ++item)
        {
            const std::wstring itemId = ItemId(generation, scene, item);
            if (CoreResult staged =
                    Run(sync,
                        "INSERT INTO core_scene_items(shared_source_id, id, scene_id, source_id,"
                        " parent_group_item_id, display_order, is_enabled, is_locked, is_group_expanded,"
                        " updated_utc) VALUES ('', ?1, ?2, 'src', '', 0, 1, 0, 0,"
                        " strftime('%Y-%m-%dT%H:%M:%fZ','now'));",
                        {itemId, sceneId});
                staged.Failed())
            {
                return staged;
            }
            // The generation is also stored as the x position, bound to ?2, so the layout rows
            // carry the number too.
            if (CoreResult staged = Run(sync,
                                        "INSERT INTO core_scene_item_layout_states(layout_id, scene_item_id, x, y,"
                                        " scale_x, scale_y, rotation_degrees, crop_left, crop_top, crop_right,"
                                        " crop_bottom, updated_utc) VALUES ('lay', ?1, ?2, 0, 1, 1, 0, 0, 0, 0, 0,"
                                        " strftime('%Y-%m-%dT%H:%M:%fZ','now'));",
                                        {itemId}, static_cast<double>(generation), true);
                staged.Failed())
            {
                return staged;
            }
        }
    }
    return CoreOk();
}

} // namespace Detail

// The collection, source and layout every generation hangs from.
inline Native::Core::CoreResult SeedOwners(Native::Core::PersistenceSession& session)
{
    // OR IGNORE lets this run again on a database that already has the owners. The collection goes
    // in first because the source and the layout name it. The last two inserts list no columns, so
    // their values must match the column order and count of those tables.
    return session.ExecuteTransaction(
        [&]
        {
            return session.Connection().Execute(
                "INSERT OR IGNORE INTO core_collections(id, name, brand_primary_color, brand_secondary_color,"
                " brand_primary_text_color, brand_secondary_text_color, brand_font, default_camera_id,"
                " default_audio_input_id, host_name, host_headline, quick_access_source_types, is_active, updated_utc)"
                " VALUES ('col', 'Collection', '', '', '', '', '', '', '', '', '', '', 1, '');"
                "INSERT OR IGNORE INTO core_sources VALUES ('src', 'col', 3, 'image', 'Image', 0, 0, '');"
                "INSERT OR IGNORE INTO core_layouts VALUES ('lay', 'col', 'L', 1, 1920, 1080, 30, 1, '', '', '', '', "
                "'', 1, '');");
        });
}

// Replaces generation `previous` (0: nothing stored yet) with `next`.
inline Native::Core::CoreResult SaveGeneration(Native::Core::PersistenceSession& session, int previous, int next)
{
    using namespace Native::Core;
    // The caller must pass the generation really stored as the previous one, since its rows are
    // recomputed here and not read from the database.
    return session.ExecuteTransaction(
        [&]() -> CoreResult
        {
            WorkspaceRowSynchronization sync(session.Connection());
            if (CoreResult begun = sync.Begin(false); begun.Failed())
            {
                return begun;
            }
            // Tables are named from the dependent rows up: layout states refer to items, and items
            // refer to scenes.
            for (const char* table : {"core_scene_item_layout_states", "core_scene_items", "core_scenes"})
            {
                if (CoreResult planned = sync.PrepareTable(table); planned.Failed())
                {
                    return planned;
                }
            }
            if (previous > 0)
            {
                // The switch applies to the statements that follow, so it has to be set before
                // each staging pass: false for the old rows, true for the new ones.
                sync.SetWritingCurrent(false);
                if (CoreResult staged = Detail::StageGeneration(sync, previous); staged.Failed())
                {
                    return staged;
                }
            }
            sync.SetWritingCurrent(true);
            if (CoreResult staged = Detail::StageGeneration(sync, next); staged.Failed())
            {
                return staged;
            }
            return sync.Finish();
        });
}

// The generation the database holds: the number in the name of scene s0, 0 when none.
inline int StoredGeneration(Native::Core::PersistenceSession& session)
{
    Native::Core::SQLiteStatement statement;
    if (session.Connection().Prepare("SELECT name FROM core_scenes WHERE id = 's0';", statement).Failed())
    {
        // -1 stands for an answer that is no generation: the query could not be prepared, or the
        // name lacks the prefix.
        return -1;
    }
    Native::Core::CoreResult result;
    if (!statement.StepRow(result))
    {
        return 0;
    }
    const std::wstring name = statement.ColumnText(0);
    // "gen-12" loses its first four characters and gives 12. Only s0 is read, so this does not
    // check that the other scenes agree.
    return name.starts_with(L"gen-") ? std::stoi(name.substr(4)) : -1;
}

} // namespace Orvex::Tests::Persistence::Generations
