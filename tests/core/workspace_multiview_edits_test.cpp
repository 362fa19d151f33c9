/*
 * Checks how a session edits multiviews: creating, updating and deleting them, and setting their
 * scene and source lists. The fixture assembles a snapshot with two collections, loads it into
 * session_, and the tests then edit through session_ and read the outcome back from State().
 * Rejected edits are checked for their error code and key, and mostly also for leaving the state
 * as it was. Display orders are expected to stay gapless from 0 after a deletion or removal.
 */
#include "tests/core/support/N_SessionFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Orvex::Native::Core
{
namespace
{

using Testing::FailsWith;
using Testing::Generic;
using Testing::Succeeds;

constexpr CoreErrorCode kInvalidArgument = CoreErrorCode::InvalidArgument;
constexpr CoreErrorCode kInvalidState = CoreErrorCode::InvalidState;
constexpr CoreErrorCode kNotFound = CoreErrorCode::NotFound;

// The main collection's "mvw_main" (all scenes) and the custom "mvw_custom" showing
// scn_main; sources "src_a", "src_b" and "src_c" placed in scn_main, "src_hidden" only in a
// hidden scene. The leading collection "col_other" has its own multiview and scene.
class MultiviewEdits : public Testing::SessionTest
{
protected:
    // Records are added to snapshot_ first and loaded last, because the session works on what
    // LoadValid hands over.
    MultiviewEdits()
    {
        AddLeadingCollection();
        AddScene(L"scn_two", L"Two", 1);
        AddScene(L"scn_hidden", L"Hidden", 2).is_hidden = true;
        for (const wchar_t* source : {L"src_a", L"src_b", L"src_c", L"src_hidden"})
        {
            AddSource(source, 1);
        }
        // src_a is placed in two scenes, so a candidate list has to name it once. src_c appears
        // only in scn_two, and src_hidden only in the hidden scene.
        AddItem(L"itm_a", L"src_a");
        AddItem(L"itm_b", L"src_b", L"scn_main", 1);
        AddItem(L"itm_a2", L"src_a", L"scn_two");
        AddItem(L"itm_c", L"src_c", L"scn_two", 1);
        AddItem(L"itm_hidden", L"src_hidden", L"scn_hidden");
        MultiviewRecord custom;
        custom.id = L"mvw_custom";
        custom.collection_id = L"col_main";
        custom.name = L"Custom";
        // Mode 3 is the one in which a multiview accepts single sources. Its scene list stays
        // empty here, and the candidates still come from both visible scenes.
        custom.scene_selection_mode = 3;
        custom.display_order = 1;
        snapshot_.multiviews.push_back(custom);
        LoadValid();
    }

    CoreResult Create(const wchar_t* name, bool preview = true, bool program = true, bool scenes = true,
                      std::int32_t mode = 1, std::int32_t grid = 1, const wchar_t* collection = L"col_main")
    {
        return session_.CreateMultiview(collection, name, preview, program, scenes, mode, grid, created_);
    }

    // Returns a copy, so a test can keep it across later edits. The id must exist, since the
    // result of Find is dereferenced directly.
    MultiviewRecord Stored(const wchar_t* id) const { return *Find(State().multiviews, id); }

    // Writes each entry as "src_b@0", so one comparison covers the ids, their sequence and their
    // stored display_order.
    std::vector<std::wstring> Sources(const wchar_t* id = L"mvw_custom") const
    {
        std::vector<std::wstring> sources;
        for (const MultiviewSourceRecord& entry : Stored(id).sources)
        {
            sources.push_back(entry.source_id + L"@" + std::to_wstring(entry.display_order));
        }
        return sources;
    }

    // Filled by Create; its generated id is the only way for a test to address the new multiview
    // later.
    MultiviewRecord created_;
};

TEST_F(MultiviewEdits, CreateAppendsATrimmedMultiviewAtTheEnd)
{
    ASSERT_TRUE(Succeeds(Create(L"  Wall  ", false, true, false, 3, 6)));
    EXPECT_EQ(created_.name, L"Wall");
    // Searching backwards from position 0 can match only at the start, so this is a prefix test on
    // the generated id.
    EXPECT_EQ(created_.id.rfind(L"mvw", 0), 0u);
    // The collection already holds orders 0 and 1, so the new one gets 2.
    EXPECT_EQ(created_.display_order, 2);
    EXPECT_EQ(created_.grid_mode, 6);
    EXPECT_EQ(State().multiviews.back(), created_);
    // The same name in another collection is fine.
    EXPECT_TRUE(Succeeds(Create(L"WALL", true, true, true, 1, 1, L"col_other")));
}

TEST_F(MultiviewEdits, NameAndSettingsChecksComeInOrder)
{
    struct Case
    {
        const char* name;
        const wchar_t* text;
        bool groups;
        std::int32_t mode;
        std::int32_t grid;
        CoreErrorCode code;
    } const cases[] = {
        {"blank name", L" \t\r\n", true, 1, 1, kInvalidArgument},
        {"name in another case", L"custom", true, 1, 1, kInvalidState},
        {"no output group before a bad mode", L"New", false, 0, 1, kInvalidState},
        {"mode 0", L"New", true, 0, 1, kInvalidArgument},
        {"mode 4", L"New", true, 4, 1, kInvalidArgument},
        {"grid 7", L"New", true, 1, 7, kInvalidArgument},
        {"grid 0", L"New", true, 1, 0, kInvalidArgument},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(FailsWith(Create(c.text, c.groups, c.groups, c.groups, c.mode, c.grid), c.code, Generic(c.code)));
        // Updating mvw_main uses the same inputs, so "custom" clashes with a different multiview
        // and not with its own name.
        EXPECT_TRUE(FailsWith(session_.UpdateMultiview(L"mvw_main", c.text, c.groups, c.groups, c.groups, c.mode,
                                                       c.grid),
                              c.code, Generic(c.code)));
        EXPECT_TRUE(Unchanged());
    }
    // All other arguments are valid here, so the unknown id is the only possible cause.
    EXPECT_TRUE(FailsWith(Create(L"New", true, true, true, 1, 1, L"col_none"), kNotFound, Generic(kNotFound)));
    EXPECT_TRUE(FailsWith(session_.UpdateMultiview(L"mvw_none", L"New", true, true, true, 1, 1), kNotFound,
                          Generic(kNotFound)));
}

TEST_F(MultiviewEdits, UpdateKeepsCollectionOrderAndLists)
{
    ASSERT_TRUE(Succeeds(session_.SetMultiviewScenes(L"mvw_custom", {L"scn_two"})));
    // Keeping its own name, apart from the blanks to be trimmed, must not count as a duplicate.
    // The mode changes from 3 to 2, yet the scene list set before has to survive.
    ASSERT_TRUE(Succeeds(session_.UpdateMultiview(L"mvw_custom", L" Custom ", true, false, true, 2, 4)));
    const MultiviewRecord stored = Stored(L"mvw_custom");
    EXPECT_EQ(stored.name, L"Custom");
    EXPECT_FALSE(stored.show_program);
    EXPECT_EQ(stored.scene_selection_mode, 2);
    EXPECT_EQ(stored.grid_mode, 4);
    EXPECT_EQ(stored.display_order, 1);
    ASSERT_EQ(stored.scenes.size(), 1u);
}

TEST_F(MultiviewEdits, DeleteKeepsTheLastAndClosesTheGap)
{
    ASSERT_TRUE(Succeeds(Create(L"Third")));
    // The orders were 0, 1 and 2. Without the first, the remaining two move down to 0 and 1.
    ASSERT_TRUE(Succeeds(session_.DeleteMultiview(L"mvw_main")));
    EXPECT_EQ(Stored(L"mvw_custom").display_order, 0);
    EXPECT_EQ(Stored(created_.id.c_str()).display_order, 1);
    ASSERT_TRUE(Succeeds(session_.DeleteMultiview(created_.id)));
    // The limit is per collection: col_other still has a multiview of its own, but that does not
    // allow this one to go.
    EXPECT_TRUE(FailsWith(session_.DeleteMultiview(L"mvw_custom"), kInvalidState, Generic(kInvalidState)));
    EXPECT_TRUE(FailsWith(session_.DeleteMultiview(L"mvw_none"), kNotFound, Generic(kNotFound)));
    EXPECT_NE(Find(State().multiviews, L"mvw_custom"), nullptr);
}

TEST_F(MultiviewEdits, SceneListsAreDistinctScenesOfTheCollection)
{
    // Given against the scenes' own order, to show that the caller's sequence is stored as it is.
    ASSERT_TRUE(Succeeds(session_.SetMultiviewScenes(L"mvw_main", {L"scn_two", L"scn_main"})));
    MultiviewRecord stored = Stored(L"mvw_main");
    ASSERT_EQ(stored.scenes.size(), 2u);
    EXPECT_EQ(stored.scenes[0].scene_id, L"scn_two");
    EXPECT_EQ(stored.scenes[1].display_order, 1);

    // Makes the list just stored the new baseline, so that Unchanged below compares with it and
    // not with the loaded state.
    snapshot_ = State();
    struct Case
    {
        const char* name;
        std::vector<std::wstring> scenes;
        CoreErrorCode code;
    } const cases[] = {
        {"blank entry", {L"scn_main", L" "}, kInvalidState},
        {"repeat", {L"scn_main", L"scn_two", L"scn_main"}, kInvalidState},
        {"scene of another collection", {L"scn_other"}, kNotFound},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(FailsWith(session_.SetMultiviewScenes(L"mvw_main", c.scenes), c.code, Generic(c.code)));
        EXPECT_TRUE(Unchanged());
    }
    // An empty list is a valid value and replaces the former one, so it clears the scenes.
    ASSERT_TRUE(Succeeds(session_.SetMultiviewScenes(L"mvw_main", {})));
    EXPECT_TRUE(Stored(L"mvw_main").scenes.empty());
    EXPECT_TRUE(FailsWith(session_.SetMultiviewScenes(L"mvw_none", {}), kNotFound, Generic(kNotFound)));
}

TEST_F(MultiviewEdits, SourcesGoOnlyToACustomMultiviewFromItsCandidates)
{
    EXPECT_EQ(ResolveMultiviewSourceCandidates(State(), Stored(L"mvw_custom")),
              (std::vector<std::wstring>{L"src_a", L"src_b", L"src_c"}));
    EXPECT_TRUE(ResolveMultiviewSourceCandidates(State(), Stored(L"mvw_main")).empty());

    ASSERT_TRUE(Succeeds(session_.AddMultiviewSource(L"mvw_custom", L"src_b")));
    ASSERT_TRUE(Succeeds(session_.AddMultiviewSource(L"mvw_custom", L"src_a")));
    EXPECT_EQ(Sources(), (std::vector<std::wstring>{L"src_b@0", L"src_a@1"}));
    // Sources already listed drop out of the candidates, which leaves only src_c.
    EXPECT_EQ(ResolveMultiviewSourceCandidates(State(), Stored(L"mvw_custom")), std::vector<std::wstring>{L"src_c"});

    snapshot_ = State();
    struct Case
    {
        const char* name;
        const wchar_t* multiview;
        const wchar_t* source;
        CoreErrorCode code;
        const wchar_t* key;
    } const cases[] = {
        {"unknown multiview", L"mvw_none", L"src_c", kNotFound, L"native.015e22cda6e3ab92"},
        {"all-scenes multiview", L"mvw_main", L"src_c", kInvalidState, L"native.761c87f4d342b0f4"},
        {"already listed", L"mvw_custom", L"src_a", kInvalidState, L"native.6476eca8e25a4dc3"},
        {"only in a hidden scene", L"mvw_custom", L"src_hidden", kInvalidState, L"native.c61aa7d4b1c5fb4d"},
        {"no such source", L"mvw_custom", L"src_none", kInvalidState, L"native.c61aa7d4b1c5fb4d"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(FailsWith(session_.AddMultiviewSource(c.multiview, c.source), c.code, c.key));
        EXPECT_TRUE(Unchanged());
    }
    // Custom mode with the scenes switched off takes none either.
    ASSERT_TRUE(Succeeds(session_.UpdateMultiview(L"mvw_custom", L"Custom", true, true, false, 3, 1)));
    EXPECT_TRUE(FailsWith(session_.AddMultiviewSource(L"mvw_custom", L"src_c"), kInvalidState,
                          L"native.761c87f4d342b0f4"));
}

TEST_F(MultiviewEdits, RemovingASourceRenumbersTheRest)
{
    for (const wchar_t* source : {L"src_a", L"src_b", L"src_c"})
    {
        ASSERT_TRUE(Succeeds(session_.AddMultiviewSource(L"mvw_custom", source)));
    }
    // Removal works whatever the mode.
    ASSERT_TRUE(Succeeds(session_.UpdateMultiview(L"mvw_custom", L"Custom", true, true, true, 1, 1)));
    ASSERT_TRUE(Succeeds(session_.RemoveMultiviewSource(L"mvw_custom", L"src_b")));
    // Removing the entry at 1 moves src_c from 2 to 1, while src_a keeps 0.
    EXPECT_EQ(Sources(), (std::vector<std::wstring>{L"src_a@0", L"src_c@1"}));
    // Removing the same source twice is an error, not a silent success, and its key differs from
    // the one for an unknown multiview.
    EXPECT_TRUE(FailsWith(session_.RemoveMultiviewSource(L"mvw_custom", L"src_b"), kNotFound,
                          L"native.b370dfcd30f993c4"));
    EXPECT_TRUE(FailsWith(session_.RemoveMultiviewSource(L"mvw_none", L"src_a"), kNotFound,
                          L"native.WorkspaceSession.80d70cf8bcf6"));
}

} // namespace
} // namespace Orvex::Native::Core
