/*
 * Checks how two workspace snapshots are turned into the rows a save has to remove and write, plus
 * a flag for each affected area. Rows are matched by key: a row whose partner is missing or
 * differs goes to the outgoing side if it is previous and to the incoming side if it is current.
 * Position matters only for the separate unchanged verdict. Most tests copy a sample workspace,
 * edit the copy and compare the two; those on duplicate keys build small scene lists by hand.
 */
#include "runtime/core/persistence/WorkspaceChangeDetection.h"
#include "tests/core/persistence_workspace_support.h"

#include <gtest/gtest.h>

namespace
{

using namespace Orvex::Native::Core;
using namespace Orvex::Tests::Persistence;

// Joins key and content, as in "sc-1:Intro", so that one comparison shows which version of a row
// was reported. The order is kept, so the expected lists also fix the order of the output.
std::vector<std::wstring> Ids(const std::vector<SceneRecord>& scenes)
{
    std::vector<std::wstring> ids;
    for (const SceneRecord& scene : scenes)
    {
        ids.push_back(scene.id + L":" + scene.name);
    }
    return ids;
}

TEST(WorkspaceChangesTest, WithoutAPreviousSnapshotEverythingIsIncomingAndEveryFlagIsSet)
{
    const DomainSnapshot sample = SampleWorkspace();
    const WorkspaceChanges changes = DetectWorkspaceChanges(nullptr, sample);
    EXPECT_TRUE(changes.incoming == sample);
    EXPECT_TRUE(changes.outgoing == DomainSnapshot());
    EXPECT_TRUE(changes.multiviews) << "an empty vector is synchronized too";
    EXPECT_TRUE(changes.overlay_panel_settings);
    EXPECT_TRUE(changes.notes);
    EXPECT_TRUE(changes.render_settings);
}

TEST(WorkspaceChangesTest, EqualOrReorderedVectorsYieldNothing)
{
    const DomainSnapshot sample = SampleWorkspace();
    DomainSnapshot reordered = sample;
    // Only positions change. Each row still finds an equal partner under its key, so neither side
    // gets a row and the flags stay off.
    std::swap(reordered.scenes[0], reordered.scenes[2]);
    const WorkspaceChanges changes = DetectWorkspaceChanges(&sample, reordered);
    EXPECT_FALSE(changes.scenes);
    EXPECT_FALSE(changes.notes);
    EXPECT_FALSE(changes.collections);
    EXPECT_TRUE(changes.incoming == DomainSnapshot());
    EXPECT_TRUE(changes.outgoing == DomainSnapshot());
}

TEST(WorkspaceChangesTest, ChangedRemovedAndNewRowsGoToTheirSide)
{
    const DomainSnapshot sample = SampleWorkspace();
    DomainSnapshot current = sample;
    current.scenes[0].name = L"Changed";                            // same key, other content
    current.scenes[1].id = L"sc-2b";                                // a key change: removed and new
    current.scenes.push_back(Scene(L"SC-3", L"col-b", L"Case", 9)); // keys compare by case
    const WorkspaceChanges changes = DetectWorkspaceChanges(&sample, current);
    EXPECT_TRUE(changes.scenes);
    // Only scenes were edited, so the notes flag follows changes in scene rows too.
    EXPECT_TRUE(changes.notes);
    EXPECT_FALSE(changes.render_settings);
    // "sc-1" is on both sides, with its old name here and its new one below. "sc-2" appears only
    // here, because its new id makes it a removed row and a new one.
    EXPECT_EQ(Ids(changes.outgoing.scenes), (std::vector<std::wstring>{L"sc-1:Intro", L"sc-2:Main"}));
    EXPECT_EQ(Ids(changes.incoming.scenes), (std::vector<std::wstring>{L"sc-1:Changed", L"sc-2b:Main", L"SC-3:Case"}));
    // A change in scenes does not pull in the rows of other tables.
    EXPECT_TRUE(changes.incoming.scene_items.empty());
}

TEST(WorkspaceChangesTest, CompositeKeysTellAMoveFromAReorder)
{
    const DomainSnapshot sample = SampleWorkspace();
    DomainSnapshot current = sample;
    // The first edit leaves the key alone, so the row goes out and comes in with different
    // content. The second changes part of the key, so one row is removed and another is new. Both
    // give one row to each side, hence two on either side.
    current.scene_tab_memberships[0].display_order = 5;      // same key
    current.scene_tab_memberships[1].tab_id = L"stab_other"; // another key
    const WorkspaceChanges changes = DetectWorkspaceChanges(&sample, current);
    // The sizes are asserted because the lines below index into the vectors.
    ASSERT_EQ(changes.outgoing.scene_tab_memberships.size(), 2u);
    ASSERT_EQ(changes.incoming.scene_tab_memberships.size(), 2u);
    EXPECT_EQ(changes.outgoing.scene_tab_memberships[0].display_order, 0);
    EXPECT_EQ(changes.incoming.scene_tab_memberships[0].display_order, 5);
    EXPECT_EQ(changes.outgoing.scene_tab_memberships[1].tab_id, L"stab_col-a");
    EXPECT_EQ(changes.incoming.scene_tab_memberships[1].tab_id, L"stab_other");
}

// Of two current rows with one key the first is indexed; each is compared with the
// previous row of its key.
TEST(WorkspaceChangesTest, DuplicateKeysAreComparedWithTheFirstRowOfTheirKey)
{
    DomainSnapshot previous;
    previous.scenes = {Scene(L"a", L"c", L"one", 0), Scene(L"b", L"c", L"two", 1)};
    DomainSnapshot current;
    current.scenes = {Scene(L"a", L"c", L"one", 0), Scene(L"a", L"c", L"other", 1), Scene(L"n", L"c", L"x", 2),
                      Scene(L"n", L"c", L"y", 3)};
    // The first current "a" equals the previous one and yields nothing; the second is compared
    // with that same previous row and comes in. Both "n" rows have no previous partner, so both
    // come in. Going the other way, the previous "a" matches the first current "a", and only "b"
    // goes out.
    const WorkspaceChanges changes = DetectWorkspaceChanges(&previous, current);
    EXPECT_EQ(Ids(changes.incoming.scenes), (std::vector<std::wstring>{L"a:other", L"n:x", L"n:y"}));
    EXPECT_EQ(Ids(changes.outgoing.scenes), (std::vector<std::wstring>{L"b:two"}));
}

// Rows equal at the same position are skipped only while every key is unique: a
// duplicate in the equal stretch still compares with the first row of its key.
TEST(WorkspaceChangesTest, EqualStretchesWithDuplicateKeysAreStillCompared)
{
    DomainSnapshot previous;
    previous.scenes = {Scene(L"a", L"c", L"one", 0), Scene(L"a", L"c", L"two", 1), Scene(L"b", L"c", L"x", 2)};
    DomainSnapshot current = previous;
    current.scenes[2].name = L"y";
    const WorkspaceChanges changes = DetectWorkspaceChanges(&previous, current);
    // "a:two" is the same in both snapshots, yet it is reported on both sides: each copy is
    // compared with the first "a" of the other side, which is "a:one". Skipping the equal stretch
    // at the front would lose it.
    EXPECT_EQ(Ids(changes.outgoing.scenes), (std::vector<std::wstring>{L"a:two", L"b:x"}));
    EXPECT_EQ(Ids(changes.incoming.scenes), (std::vector<std::wstring>{L"a:two", L"b:y"}));

    // With unique keys a change in the middle of equal stretches yields that row alone.
    DomainSnapshot unique = SampleWorkspace();
    DomainSnapshot edited = unique;
    // The edited row lies between others, so this covers equal rows on both sides of the change.
    edited.scene_items[1].list_color = L"#FF000000";
    const WorkspaceChanges single = DetectWorkspaceChanges(&unique, edited);
    ASSERT_EQ(single.incoming.scene_items.size(), 1u);
    EXPECT_EQ(single.incoming.scene_items[0].id, L"it-2");
    EXPECT_EQ(single.outgoing.scene_items.size(), 1u);
}

// A row between equal stretches whose key is also the key of a row in a stretch (on
// one side only) is compared with the first row of that key, as without the stretches.
TEST(WorkspaceChangesTest, AMiddleRowSharingTheKeyOfAnEqualStretchIsComparedWithItsFirstRow)
{
    // The lists differ only in the middle row. Its key "a" also belongs to the equal row before
    // it, so that row must still be found as the partner.
    const std::vector<SceneRecord> once = {Scene(L"a", L"c", L"one", 0), Scene(L"a", L"c", L"two", 1),
                                           Scene(L"z", L"c", L"end", 2)};
    const std::vector<SceneRecord> twice = {Scene(L"a", L"c", L"one", 0), Scene(L"a", L"c", L"one", 0),
                                            Scene(L"z", L"c", L"end", 2)};
    struct Case
    {
        const char* name;
        // References to the two local vectors above, which outlive the array of cases.
        const std::vector<SceneRecord>& previous;
        const std::vector<SceneRecord>& current;
        std::vector<std::wstring> outgoing;
        std::vector<std::wstring> incoming;
    };
    // In the second case both previous "a:one" rows equal the first current "a", so nothing goes
    // out, while the current "a:two" differs from the first previous "a" and comes in.
    const Case cases[] = {
        // The second "a" equals the first current "a": nothing comes in.
        {"current side", once, twice, {L"a:two"}, {}},
        {"previous side", twice, once, {}, {L"a:two"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        DomainSnapshot previous;
        previous.scenes = c.previous;
        DomainSnapshot current;
        current.scenes = c.current;
        const WorkspaceChanges changes = DetectWorkspaceChanges(&previous, current);
        EXPECT_EQ(Ids(changes.outgoing.scenes), c.outgoing);
        EXPECT_EQ(Ids(changes.incoming.scenes), c.incoming);
        // Rows on one side alone are enough to set the flag.
        EXPECT_TRUE(changes.scenes);
    }
}

// Only a previous snapshot equal vector by vector, row by row in order, is unchanged:
// reordered rows yield no rows but still make a save run.
TEST(WorkspaceChangesTest, OnlyAnEqualSnapshotIsUnchanged)
{
    const DomainSnapshot sample = SampleWorkspace();
    DomainSnapshot reordered = sample;
    std::swap(reordered.scenes[0], reordered.scenes[2]);
    DomainSnapshot lastRowChanged = sample;
    // The edit is in the last row of its vector, so a comparison that stops early would miss it.
    lastRowChanged.scene_tab_settings.back().placement += 1;
    // Having no previous snapshot is not the same as having an empty one: even an empty workspace
    // counts as changed then.
    EXPECT_FALSE(DetectWorkspaceChanges(nullptr, DomainSnapshot()).unchanged);
    EXPECT_TRUE(DetectWorkspaceChanges(&sample, sample).unchanged);
    EXPECT_FALSE(DetectWorkspaceChanges(&sample, reordered).unchanged);
    EXPECT_FALSE(DetectWorkspaceChanges(&sample, lastRowChanged).unchanged);
    EXPECT_TRUE(DetectWorkspaceChanges(&sample, lastRowChanged).scene_tab_settings);
}

TEST(WorkspaceChangesTest, CombinedFlagsFollowTheirOwners)
{
    const DomainSnapshot sample = SampleWorkspace();
    struct Case
    {
        const char* name;
        std::function<void(DomainSnapshot&)> edit;
        bool notes;
        bool renderSettings;
    };
    // Source and content notes raise the notes flag; layouts, render profiles and output profiles
    // raise the render settings flag. Both flags are checked in each case, so a row also shows
    // which one must stay off. The binding edit raises neither.
    const std::vector<Case> cases = {
        {"source note", [](DomainSnapshot& s) { s.source_definitions[1].note.is_locked = false; }, true, false},
        {"content note", [](DomainSnapshot& s) { s.dynamic_content_items[0].note.plain_text = L"x"; }, true, false},
        {"layout", [](DomainSnapshot& s) { s.layouts[0].name = L"4K"; }, false, true},
        {"render profile", [](DomainSnapshot& s) { s.render_profiles.emplace_back(); }, false, true},
        {"output profile", [](DomainSnapshot& s) { s.output_profiles.emplace_back(); }, false, true},
        {"binding", [](DomainSnapshot& s) { s.shortcut_bindings.clear(); }, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each edit starts from a new copy, so a flag cannot come from an earlier case.
        DomainSnapshot current = sample;
        c.edit(current);
        const WorkspaceChanges changes = DetectWorkspaceChanges(&sample, current);
        EXPECT_EQ(changes.notes, c.notes);
        EXPECT_EQ(changes.render_settings, c.renderSettings);
    }
    DomainSnapshot current = sample;
    current.shortcut_bindings.clear();
    // Shows that the edit which left both combined flags off is still detected under its own flag.
    EXPECT_TRUE(DetectWorkspaceChanges(&sample, current).shortcut_bindings);
}

} // namespace
