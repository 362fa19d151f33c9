/*
 * Exercises copying a group: naming a copied source, copying the group's own source definition for
 * a scene, and appending captured members under a group item. The fixture builds one group and one
 * plain source in snapshot_, loads it into session_, and makes captures by hand from the same
 * records. Results are read back through State() and compared with snapshot_, which stays as
 * loaded. The member copy does not undo itself here: Append saves the state first and restores it
 * on failure, so refusals can be tested for leaving nothing behind.
 */
#include "tests/core/support/N_SessionFixture.h"

#include "runtime/core/filters/FilterCatalog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Orvex::Native::Core
{
namespace
{

using Testing::FailsWith;

// The copy name is the trimmed name plus " Copy"; when that is taken, numbers are tried from 2
// upward until a name is free in the collection of the source that is passed in.
TEST(DuplicateSourceName, NumbersCopiesWithinTheSourcesCollection)
{
    DomainSnapshot snapshot = Testing::MinimalValidWorkspace();
    SourceDefinitionRecord camera;
    camera.id = L"src_cam";
    camera.collection_id = L"col_main";
    camera.name = L"  Camera ";
    snapshot.source_definitions.push_back(camera);
    EXPECT_EQ(BuildDuplicateSourceName(snapshot, camera), L"Camera Copy");

    SourceDefinitionRecord taken = camera;
    taken.id = L"src_taken";
    // Lower case on purpose: "camera copy" still blocks "Camera Copy", so the comparison ignores
    // case and the next answer is number 2.
    taken.name = L"camera copy";
    snapshot.source_definitions.push_back(taken);
    EXPECT_EQ(BuildDuplicateSourceName(snapshot, camera), L"Camera Copy 2");
    taken.id = L"src_taken2";
    taken.name = L"Camera Copy 2";
    snapshot.source_definitions.push_back(taken);
    EXPECT_EQ(BuildDuplicateSourceName(snapshot, camera), L"Camera Copy 3");

    // Another collection's names do not count; the collection-less replay sources do.
    SourceDefinitionRecord foreign = camera;
    // Only the argument changes collection. The three names stored under col_main no longer count,
    // so the answer falls back from "Camera Copy 3" to the plain "Camera Copy".
    foreign.collection_id = L"col_other";
    EXPECT_EQ(BuildDuplicateSourceName(snapshot, foreign), L"Camera Copy");
    SourceDefinitionRecord replay = camera;
    replay.name = L"Replay Channel A Source";
    // The renamed front record holds the plain copy name, and the source being copied sits in
    // col_main, so number 2 shows that this record counts there too.
    snapshot.source_definitions.front().name = L"Replay Channel A Source Copy";
    EXPECT_EQ(BuildDuplicateSourceName(snapshot, replay), L"Replay Channel A Source Copy 2");

    SourceDefinitionRecord blank = camera;
    // Trimming leaves nothing, so the word "Source" takes the place of the name.
    blank.name = L"\t ";
    EXPECT_EQ(BuildDuplicateSourceName(snapshot, blank), L"Source Copy");
}

class GroupMemberCopies : public Testing::SessionTest
{
protected:
    void SetUp() override
    {
        SourceDefinitionRecord& group = AddSource(L"src_group", 15);
        // One of these two settings must survive a copy of the group and the other must not, which
        // is why the copy is later expected to hold exactly one.
        group.settings.push_back({L"singleActiveSource", SettingValue::Boolean(false)});
        group.settings.push_back({L"behavior.spotlight", SettingValue::Boolean(true)});
        AddSource(L"src_video", 0);
        AddItem(L"itm_group", L"src_group");
        // The first filter node has a second use: Member() takes it as the template for the
        // filters of its captures, so it must exist before any capture is made.
        AddFilter(L"flt_group", FilterNodeOwnerKinds::Source, L"src_group");
        Load();
    }

    void AddFilter(const wchar_t* id, FilterNodeOwnerKind kind, const wchar_t* owner)
    {
        FilterNodeRecord node;
        node.id = id;
        node.owner_kind = kind;
        node.owner_id = owner;
        node.node_kind = L"orvex_sharpen";
        EXPECT_TRUE(BuildDefaultFilterParameterValues(node.node_kind, node.parameters).Succeeded());
        snapshot_.filter_nodes.push_back(node);
    }

    // A capture of a member placing src_video, with one layout state on the main layout.
    SceneItemCopyRecord Member(const wchar_t* itemId) const
    {
        SceneItemCopyRecord capture;
        // The pointer from Find is dereferenced unchecked, so src_video has to stay in snapshot_
        // for every test that builds a capture.
        capture.source = *Find(snapshot_.source_definitions, L"src_video");
        capture.item.id = itemId;
        capture.item.scene_id = L"scn_main";
        capture.item.source_id = L"src_video";
        SceneItemLayoutStateRecord state;
        state.layout_id = L"lay_main";
        // The state must name the captured item itself; the "foreign state" case below shows that
        // any mismatch refuses the whole capture.
        state.scene_item_id = itemId;
        state.x = 40;
        capture.layout_states.push_back(state);
        // One node is retargeted twice. The first copy keeps the Source owner kind of flt_group
        // and belongs to src_video; the second changes kind, id and owner to belong to the item.
        // Both keep valid default parameters.
        FilterNodeRecord filter = snapshot_.filter_nodes.front();
        filter.id = L"flt_src";
        filter.owner_id = L"src_video";
        capture.source_filters.push_back(filter);
        filter.id = L"flt_item";
        filter.owner_kind = FilterNodeOwnerKinds::SceneItem;
        filter.owner_id = itemId;
        capture.item_filters.push_back(filter);
        return capture;
    }

    // Runs the member copy the way its callers do: in one edit kept only on success.
    CoreResult Append(const std::vector<SceneItemCopyRecord>& children, bool duplicate,
                      const wchar_t* groupItem = L"itm_group")
    {
        DomainSnapshot before = session_.Snapshot();
        CoreResult result = session_.AppendCopiedGroupChildrenLocked(L"scn_main", groupItem, children, duplicate);
        if (result.Succeeded())
        {
            // Validation runs only after a successful copy, and its result replaces the copy's, so
            // a copy that breaks the workspace rules also ends in the restore below.
            result = session_.ValidateState();
        }
        if (result.Failed())
        {
            session_.RestoreSnapshot(std::move(before));
        }
        return result;
    }
};

TEST_F(GroupMemberCopies, TheSceneLocalCopyOfAGroupTakesItsFiltersAndANewName)
{
    // The id is passed in and out: it names the group source on entry and the new definition after
    // success. Failure and non-group sources leave it as it was.
    std::wstring sourceId = L"src_group";
    ASSERT_TRUE(session_.CopySceneLocalGroupDefinitionLocked(sourceId).Succeeded());
    ASSERT_NE(sourceId, L"src_group");
    const DomainSnapshot state = State();
    const SourceDefinitionRecord* copy = Find(state.source_definitions, sourceId);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->name, L"src_group Copy");
    EXPECT_EQ(copy->settings.size(), 1u); // the spotlight mark is not copied
    EXPECT_EQ(state.filter_nodes.size(), 2u);
    EXPECT_EQ(state.filter_nodes.back().owner_id, sourceId);
    EXPECT_NE(state.filter_nodes.back().id, L"flt_group");

    std::wstring plain = L"src_video";
    ASSERT_TRUE(session_.CopySceneLocalGroupDefinitionLocked(plain).Succeeded());
    EXPECT_EQ(plain, L"src_video");
    // Compared with the state after the first copy, not with snapshot_, because the session
    // already holds that copy.
    EXPECT_EQ(State(), state);

    Testing::FailingRandomSource failing;
    session_.UseDomainIdRandomSource(failing);
    std::wstring again = L"src_group";
    EXPECT_TRUE(FailsWith(session_.CopySceneLocalGroupDefinitionLocked(again), CoreErrorCode::InternalError,
                          L"native.f2c5d5cbc5e8a49c"));
    EXPECT_EQ(again, L"src_group");
}

// Two captures of src_video add one definition, not two: the second member finds the copy made for
// the first. Each member still gets its own item, layout state and item filter.
TEST_F(GroupMemberCopies, DuplicatedMembersShareOneCopyOfTheirSource)
{
    ASSERT_TRUE(Testing::Succeeds(Append({Member(L"itm_a"), Member(L"itm_b")}, true)));
    const DomainSnapshot state = State();
    ASSERT_EQ(state.source_definitions.size(), snapshot_.source_definitions.size() + 1);
    const SourceDefinitionRecord& copy = state.source_definitions.back();
    EXPECT_EQ(copy.name, L"src_video Copy");
    std::vector<const SceneItemRecord*> members;
    for (const SceneItemRecord& item : state.scene_items)
    {
        if (item.parent_group_item_id == L"itm_group")
        {
            members.push_back(&item);
        }
    }
    ASSERT_EQ(members.size(), 2u);
    EXPECT_EQ(members[0]->source_id, copy.id);
    EXPECT_EQ(members[1]->source_id, copy.id);
    EXPECT_EQ(members[0]->display_order, 1);
    EXPECT_EQ(members[1]->display_order, 2);
    std::size_t sourceFilters = 0;
    std::size_t itemFilters = 0;
    for (const FilterNodeRecord& node : state.filter_nodes)
    {
        // Each comparison adds 0 or 1. Both captures carry a source filter, yet the shared copy
        // ends up with one, while the item filters add up to one per member, 2 in all.
        sourceFilters += node.owner_id == copy.id;
        itemFilters += node.owner_id == members[0]->id || node.owner_id == members[1]->id;
    }
    EXPECT_EQ(sourceFilters, 1u);
    EXPECT_EQ(itemFilters, 2u);
    const SceneItemLayoutStateRecord* placed = session_.FindSceneItemLayoutState(L"lay_main", members[0]->id);
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->x, 40.0);
}

TEST_F(GroupMemberCopies, ReferencedMembersReuseTheirSourceAndGetDefaultStatesForUncoveredLayouts)
{
    SceneItemCopyRecord member = Member(L"itm_a");
    // The capture now covers no layout of the workspace. Its state with x 40 is dropped, and
    // lay_main gets a default state with x 0 instead.
    member.layout_states.front().layout_id = L"lay_elsewhere";
    ASSERT_TRUE(Testing::Succeeds(Append({member}, false)));
    const DomainSnapshot state = State();
    EXPECT_EQ(state.source_definitions.size(), snapshot_.source_definitions.size());
    const SceneItemRecord& added = state.scene_items.back();
    EXPECT_EQ(added.source_id, L"src_video");
    const SceneItemLayoutStateRecord* placed = session_.FindSceneItemLayoutState(L"lay_main", added.id);
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->x, 0.0);
    EXPECT_EQ(session_.FindSceneItemLayoutState(L"lay_elsewhere", added.id), nullptr);
    // Source filters travel only with a copied source.
    for (const FilterNodeRecord& node : state.filter_nodes)
    {
        EXPECT_NE(node.owner_id, L"src_video");
    }
}

TEST_F(GroupMemberCopies, InvalidCapturesAreRefusedAndUndone)
{
    // Each call starts from a fresh valid capture and applies one change, so a row fails for that
    // change alone.
    const auto broken = [&](auto change) {
        SceneItemCopyRecord member = Member(L"itm_a");
        change(member);
        return member;
    };
    const struct
    {
        const char* name;
        std::vector<SceneItemCopyRecord> children;
        bool duplicate;
        CoreErrorCode code;
        const wchar_t* key;
    } cases[] = {
        {"repeated item", {Member(L"itm_a"), Member(L"itm_a")}, true, CoreErrorCode::InvalidState,
         L"native.12f2b1fd4fc55209"},
        {"group member", {broken([](auto& m) { m.source.source_type_value = 15; })}, true,
         CoreErrorCode::InvalidState, L"native.12f2b1fd4fc55209"},
        {"draw member", {broken([](auto& m) { m.source.source_type_value = 76; })}, true,
         CoreErrorCode::InvalidState, L"native.12f2b1fd4fc55209"},
        {"source mismatch", {broken([](auto& m) { m.item.source_id = L"src_other"; })}, true,
         CoreErrorCode::InvalidState, L"native.12f2b1fd4fc55209"},
        {"gone source",
         {broken([](auto& m) {
             // Both ids move together; changing one would trigger the "source mismatch" refusal
             // instead. The row uses reference mode, where the source must still exist in the
             // workspace.
             m.source.id = L"src_gone";
             m.item.source_id = L"src_gone";
         })},
         false, CoreErrorCode::NotFound, L"native.5b9331ab49015e72"},
        {"bad layout", {broken([](auto& m) { m.layout_states.front().alignment = 3; })}, true,
         CoreErrorCode::InvalidState, L"native.a0dc94f475e403a1"},
        {"foreign state", {broken([](auto& m) { m.layout_states.front().scene_item_id = L"itm_x"; })}, true,
         CoreErrorCode::InvalidState, L"native.a0dc94f475e403a1"},
        {"bad item filter", {broken([](auto& m) { m.item_filters.front().owner_kind = 1; })}, true,
         CoreErrorCode::InvalidState, L"native.c6f4a240553e3f94"},
        {"bad source filter", {broken([](auto& m) { m.source_filters.front().node_kind.clear(); })}, true,
         CoreErrorCode::InvalidState, L"native.c6f4a240553e3f94"},
    };
    for (const auto& c : cases)
    {
        EXPECT_TRUE(FailsWith(Append(c.children, c.duplicate), c.code, c.key)) << c.name;
        // Checked after every row, which also guarantees that the next row starts from the loaded
        // state and not from leftovers.
        EXPECT_TRUE(Unchanged()) << c.name;
    }
    EXPECT_TRUE(FailsWith(Append({Member(L"itm_a")}, true, L"itm_replay_src_replay_a"), CoreErrorCode::InvalidState,
                          L"native.9d10f9d3d4c7abdf"));
    // With no members to add, the call succeeds even for a group item id that is not in the
    // workspace, so callers need no check for an empty group.
    EXPECT_TRUE(Append({}, true, L"itm_missing").Succeeded());
    EXPECT_TRUE(Unchanged());

    Testing::FailingRandomSource failing;
    // Installed last because the session keeps using it: from here on no new id can be made.
    // Duplicate and reference mode then report different keys.
    session_.UseDomainIdRandomSource(failing);
    EXPECT_TRUE(FailsWith(Append({Member(L"itm_a")}, true), CoreErrorCode::InternalError, L"native.2c8d37cfe030fab5"));
    EXPECT_TRUE(FailsWith(Append({Member(L"itm_a")}, false), CoreErrorCode::InternalError, L"native.2a86977d2fca8a2e"));
    EXPECT_TRUE(Unchanged());
}

} // namespace
} // namespace Orvex::Native::Core
