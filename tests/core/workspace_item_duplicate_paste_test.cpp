/*
 * Exercises duplicating a scene item in its own scene and pasting a captured one, either as a
 * reference to the same source or together with a copy of that source. Tests fill snapshot_ with
 * the Add helpers, load it into session_, capture items from the loaded state and then call the
 * session. Results are read back through State(), while snapshot_ remains the baseline for
 * comparisons. Edits to snapshot_ reach the session only with the next load, so loading has to
 * come before Capture. Refusal tests also require untouched output records and an unchanged state,
 * even when new ids run out halfway.
 */
#include "tests/core/support/N_SessionFixture.h"

#include "runtime/core/filters/FilterCatalog.h"
#include "runtime/core/scenes/SceneItemCopy.h"
#include "runtime/core/workspace/WorkspaceLookups.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace Orvex::Native::Core
{
namespace
{

using Testing::FailsWith;
using Testing::Generic;
using Testing::HandedOut;
using Testing::Succeeds;

constexpr std::uint32_t kVideo = 0;
// Records store the source type as a plain number, hence the cast from the enum.
constexpr std::uint32_t kGroup = static_cast<std::uint32_t>(SourceType::Group);

// The helpers fall in two halves. The Add helpers and StateOf work on snapshot_ and prepare a
// test; Capture, Items, FiltersOf, StatesOf and Stored read the loaded session state and serve the
// checks after an edit.
class ItemDuplicateAndPaste : public Testing::SessionTest
{
protected:
    // The returned reference points into the filter vector and is good only until the next filter
    // is added, so callers change the node in the same statement.
    FilterNodeRecord& AddFilter(const wchar_t* id, FilterNodeOwnerKind kind, const wchar_t* owner,
                                const wchar_t* nodeKind = L"orvex_sharpen")
    {
        FilterNodeRecord node;
        node.id = id;
        node.owner_kind = kind;
        node.owner_id = owner;
        node.node_kind = nodeKind;
        node.name = id;
        EXPECT_TRUE(Succeeds(BuildDefaultFilterParameterValues(node.node_kind, node.parameters)));
        snapshot_.filter_nodes.push_back(node);
        return snapshot_.filter_nodes.back();
    }

    SourceDefinitionRecord& AddGroupSource(const wchar_t* id)
    {
        SourceDefinitionRecord& source = AddSource(id, kGroup);
        // Assignment, not push_back: whatever settings the source had are replaced, leaving
        // exactly this one.
        source.settings = {{L"singleActiveSource", SettingValue::Boolean(false)}};
        return source;
    }

    // Searches snapshot_, not the session, so after an edit it still gives the original state to
    // build an expectation from. Without a match it records a failure and returns the first state,
    // just to have something to refer to; the list must therefore not be empty.
    SceneItemLayoutStateRecord& StateOf(const wchar_t* itemId, const wchar_t* layoutId = L"lay_main")
    {
        for (SceneItemLayoutStateRecord& state : snapshot_.scene_item_layout_states)
        {
            if (state.scene_item_id == itemId && state.layout_id == layoutId)
            {
                return state;
            }
        }
        ADD_FAILURE() << "no state";
        return snapshot_.scene_item_layout_states.front();
    }

    // The clipboard capture of an item of the loaded state.
    SceneItemCopyRecord Capture(std::wstring_view itemId) const
    {
        // The item pointer found below points into this local copy, so the copy has to live until
        // the capture is done.
        const DomainSnapshot state = State();
        SceneItemCopyRecord copy;
        const SceneItemRecord* item = Find(state.scene_items, itemId);
        EXPECT_NE(item, nullptr);
        // EXPECT_NE records a failure but does not stop, so the pointer needs its own check before
        // it is used.
        if (item != nullptr)
        {
            EXPECT_TRUE(Succeeds(CaptureSceneItemCopy(state, *item, copy)));
        }
        return copy;
    }

    // Unpacks a capture into the separate arguments of the session call. The captured source and
    // its filters are left out: a reference paste depends on the source still being in the
    // workspace.
    CoreResult PasteReference(std::wstring_view scene, const SceneItemCopyRecord& copy, SceneItemRecord& pasted)
    {
        return session_.PasteSceneItemReference(scene, copy.item, copy.layout_states, copy.item_filters, copy.children,
                                                pasted);
    }

    // Unlike the reference paste, this hands over the captured source and its filters too, and
    // gets back both new records: the source and the item.
    CoreResult PasteDuplicate(std::wstring_view scene, const SceneItemCopyRecord& copy, SourceDefinitionRecord& source,
                              SceneItemRecord& pasted)
    {
        return session_.PasteSceneItemDuplicate(scene, copy.source, copy.item, copy.layout_states, copy.source_filters,
                                                copy.item_filters, copy.children, source, pasted);
    }

    // The loaded state's items of the scene in display order, which must be 0, 1, 2, ...
    std::vector<SceneItemRecord> Items(const wchar_t* scene = L"scn_main") const
    {
        std::vector<SceneItemRecord> items;
        for (const SceneItemRecord& item : State().scene_items)
        {
            if (item.scene_id == scene)
            {
                items.push_back(item);
            }
        }
        // Storage order may differ from display order, so the items are sorted before the
        // numbering is checked. Orders 0, 2, 2 would fail at index 1, which makes every call of
        // Items also a test for gaps and repeats.
        std::sort(items.begin(), items.end(),
                  [](const SceneItemRecord& left, const SceneItemRecord& right)
                  { return left.display_order < right.display_order; });
        for (std::size_t i = 0; i < items.size(); ++i)
        {
            EXPECT_EQ(items[i].display_order, static_cast<std::int64_t>(i));
        }
        return items;
    }

    // Matches the owner id alone and ignores the owner kind. For an item that gives its own
    // filters as well as its as-source filters, in stored order.
    std::vector<FilterNodeRecord> FiltersOf(std::wstring_view owner) const
    {
        std::vector<FilterNodeRecord> nodes;
        for (const FilterNodeRecord& node : State().filter_nodes)
        {
            if (node.owner_id == owner)
            {
                nodes.push_back(node);
            }
        }
        return nodes;
    }

    // An item has one state per layout, so the tests use the size of this list to tell missing,
    // surplus and stray states apart.
    std::vector<SceneItemLayoutStateRecord> StatesOf(std::wstring_view itemId) const
    {
        std::vector<SceneItemLayoutStateRecord> states;
        for (const SceneItemLayoutStateRecord& state : State().scene_item_layout_states)
        {
            if (state.scene_item_id == itemId)
            {
                states.push_back(state);
            }
        }
        return states;
    }

    SceneItemRecord Stored(std::wstring_view itemId) const
    {
        const DomainSnapshot state = State();
        const SceneItemRecord* item = Find(state.scene_items, itemId);
        // A missing item becomes an empty record, so comparing it with a real one fails the test
        // without touching a null pointer. The record is returned by value because the snapshot it
        // came from ends with the call.
        return item == nullptr ? SceneItemRecord{} : *item;
    }
};

// A node copied under a new id for a new owner carries everything else unchanged.
testing::AssertionResult CopiedFilter(const FilterNodeRecord& copy, const FilterNodeRecord& original,
                                      std::wstring_view owner)
{
    // The expectation is the original with just the two fields that may differ taken over.
    // Comparing whole records then catches a change in any other compared field, such as
    // parameters or the enabled flag.
    FilterNodeRecord expected = original;
    expected.id = copy.id;
    expected.owner_id = std::wstring(owner);
    // rfind with start position 0 can match only at the beginning, so this is a prefix test. A
    // copy that kept the original's id is refused as well.
    if (copy.id.rfind(L"flt_", 0) != 0 || copy.id == original.id)
    {
        return testing::AssertionFailure() << "the copy has no new filter id";
    }
    if (copy != expected)
    {
        return testing::AssertionFailure() << "the copy differs from its original";
    }
    return testing::AssertionSuccess();
}

// ---- DuplicateSceneItem ----------------------------------------------------------------

TEST_F(ItemDuplicateAndPaste, ADuplicatedMemberStaysInItsGroupAtTheEndWithItsStatesFlagsAndItemFilters)
{
    AddSource(L"src_a", kVideo);
    AddSource(L"src_b", kVideo);
    AddGroupSource(L"src_group");
    AddItem(L"itm_a", L"src_a", L"scn_main", 0);
    AddItem(L"itm_group", L"src_group", L"scn_main", 1);
    SceneItemRecord& member = AddItem(L"itm_b", L"src_b", L"scn_main", 2);
    member.parent_group_item_id = L"itm_group";
    // Every flag is set to a value that the checks below can tell from a freshly made item, so a
    // duplicate built from defaults would be noticed.
    member.is_locked = true;
    member.hide_in_mixer = true;
    member.is_enabled = false;
    StateOf(L"itm_b").x = 12;
    StateOf(L"itm_b").crop.left = 3;
    AddFilter(L"flt_item", FilterNodeOwnerKinds::SceneItem, L"itm_b").is_enabled = false;
    // Two owner kinds belong to the item itself, and both must follow it. The next two filters
    // belong to the source and to another item and must stay behind, so the total may grow by 2,
    // not 4.
    AddFilter(L"flt_as_source", FilterNodeOwnerKinds::SceneItemAsSource, L"itm_b", L"orvex_blur").display_order = 1;
    AddFilter(L"flt_source", FilterNodeOwnerKinds::Source, L"src_b");
    AddFilter(L"flt_other_item", FilterNodeOwnerKinds::SceneItem, L"itm_a");
    LoadValid();

    SceneItemRecord duplicated;
    // The scene is given by its name here and by its id in other tests; both lead to the same
    // scene.
    ASSERT_TRUE(Succeeds(session_.DuplicateSceneItem(L"Scene", L"itm_b", duplicated)));
    EXPECT_EQ(duplicated, Stored(duplicated.id));
    EXPECT_EQ(duplicated.id.rfind(L"itm_", 0), 0u);
    EXPECT_EQ(duplicated.parent_group_item_id, L"itm_group");
    EXPECT_EQ(duplicated.source_id, L"src_b");
    // Orders 0, 1 and 2 are taken in the scene, so the copy lands at 3, at the end, although it
    // stays a member of the group.
    EXPECT_EQ(duplicated.display_order, 3);
    EXPECT_TRUE(duplicated.is_locked);
    EXPECT_TRUE(duplicated.hide_in_mixer);
    EXPECT_FALSE(duplicated.is_enabled);
    EXPECT_EQ(Items().back().id, duplicated.id);

    const std::vector<SceneItemLayoutStateRecord> states = StatesOf(duplicated.id);
    ASSERT_EQ(states.size(), 1u);
    // Taken from snapshot_ with x 12 and crop.left 3. Only the item id is replaced, so the whole
    // placement has to match.
    SceneItemLayoutStateRecord expected = StateOf(L"itm_b");
    expected.scene_item_id = duplicated.id;
    EXPECT_EQ(states.front(), expected);

    const std::vector<FilterNodeRecord> filters = FiltersOf(duplicated.id);
    ASSERT_EQ(filters.size(), 2u);
    EXPECT_TRUE(CopiedFilter(filters[0], *Find(snapshot_.filter_nodes, L"flt_item"), duplicated.id));
    EXPECT_TRUE(CopiedFilter(filters[1], *Find(snapshot_.filter_nodes, L"flt_as_source"), duplicated.id));
    // Source filters stay with the shared source; no source is made.
    EXPECT_EQ(State().filter_nodes.size(), snapshot_.filter_nodes.size() + 2);
    EXPECT_EQ(State().source_definitions, HandedOut(snapshot_).source_definitions);
}

// A group is the exception to sharing the source on a duplicate: the copy gets its own group
// definition with its filters, while the member items are new but still point at the original
// member sources.
TEST_F(ItemDuplicateAndPaste, DuplicatingAGroupGivesTheCopyItsOwnGroupSourceAndTheMembers)
{
    AddSource(L"src_a", kVideo);
    AddSource(L"src_b", kVideo);
    AddGroupSource(L"src_group").name = L"Pair";
    AddItem(L"itm_group", L"src_group", L"scn_main", 0);
    // The members are added in reverse: itm_b with order 2 before itm_a with order 1. Copies made
    // in storage order would swap items 5 and 6 below.
    AddItem(L"itm_b", L"src_b", L"scn_main", 2).parent_group_item_id = L"itm_group";
    AddItem(L"itm_a", L"src_a", L"scn_main", 1).parent_group_item_id = L"itm_group";
    // An item behind the group shows that the copies go to the end of the scene and not directly
    // after the original: four items at 0 to 3, then the group copy at 4 and its members at 5 and
    // 6, seven in all.
    AddItem(L"itm_after", L"src_a", L"scn_main", 3);
    StateOf(L"itm_a").x = 7;
    AddFilter(L"flt_group", FilterNodeOwnerKinds::Source, L"src_group");
    AddFilter(L"flt_member", FilterNodeOwnerKinds::SceneItem, L"itm_a");
    LoadValid();

    SceneItemRecord duplicated;
    ASSERT_TRUE(Succeeds(session_.DuplicateSceneItem(L"scn_main", L"itm_group", duplicated)));
    const DomainSnapshot state = State();
    ASSERT_EQ(state.source_definitions.size(), snapshot_.source_definitions.size() + 1);
    const SourceDefinitionRecord& groupCopy = state.source_definitions.back();
    EXPECT_EQ(duplicated.source_id, groupCopy.id);
    EXPECT_EQ(groupCopy.name, L"Pair Copy");
    EXPECT_EQ(groupCopy.source_type_value, kGroup);
    // The count is asserted before front() is used, because ASSERT leaves the test while EXPECT
    // would go on with an empty list.
    ASSERT_EQ(FiltersOf(groupCopy.id).size(), 1u);
    EXPECT_TRUE(
        CopiedFilter(FiltersOf(groupCopy.id).front(), *Find(snapshot_.filter_nodes, L"flt_group"), groupCopy.id));

    // The members follow the new group in their own order and share their sources.
    const std::vector<SceneItemRecord> items = Items();
    ASSERT_EQ(items.size(), 7u);
    EXPECT_EQ(items[4].id, duplicated.id);
    for (std::size_t i : {5u, 6u})
    {
        EXPECT_EQ(items[i].parent_group_item_id, duplicated.id);
    }
    EXPECT_EQ(items[5].source_id, L"src_a");
    EXPECT_EQ(items[6].source_id, L"src_b");
    ASSERT_EQ(StatesOf(items[5].id).size(), 1u);
    // x is 7 only on itm_a, so the value proves that each state followed its own member and not
    // just that some state was made.
    EXPECT_EQ(StatesOf(items[5].id).front().x, 7.0);
    EXPECT_EQ(FiltersOf(items[5].id).size(), 1u);
    // The original group keeps its members.
    EXPECT_EQ(Stored(L"itm_a").parent_group_item_id, L"itm_group");
}

TEST_F(ItemDuplicateAndPaste, DuplicatingAPrivatePlacementPlacesTheSharedSource)
{
    AddSource(L"src_shared", kVideo);
    AddSource(L"src_private", kVideo).name = L"src_shared";
    AddItem(L"itm_shared", L"src_shared", L"scn_main", 0);
    SceneItemRecord& solo = AddItem(L"itm_solo", L"src_private", L"scn_main", 1);
    // The item uses src_private as its own source and remembers src_shared as the shared one. A
    // duplicate goes back to the shared source and drops the link, so two items never lean on the
    // same private source.
    solo.shared_source_id = L"src_shared";
    LoadValid();
    SceneItemRecord duplicated;
    ASSERT_TRUE(Succeeds(session_.DuplicateSceneItem(L"scn_main", L"itm_solo", duplicated)));
    EXPECT_EQ(duplicated.source_id, L"src_shared");
    EXPECT_TRUE(duplicated.shared_source_id.empty());
    EXPECT_EQ(Stored(L"itm_solo").source_id, L"src_private");
}

TEST_F(ItemDuplicateAndPaste, DuplicateRefusalsChangeNothing)
{
    AddSource(L"src_a", kVideo);
    AddGroupSource(L"src_group");
    AddGroupSource(L"src_inner");
    AddItem(L"itm_a", L"src_a", L"scn_main", 0);
    AddFilter(L"flt_a", FilterNodeOwnerKinds::SceneItem, L"itm_a");
    AddItem(L"itm_group", L"src_group", L"scn_main", 1);
    // A group inside a group. The earlier test duplicates a group with plain members without
    // trouble; this nesting is what makes itm_group one that is refused in the table below.
    AddItem(L"itm_inner", L"src_inner", L"scn_main", 2).parent_group_item_id = L"itm_group";
    // The item points at a source that does not exist, which gives the case of an item found but
    // its source gone. The workspace is therefore loaded with Load, not LoadValid.
    AddItem(L"itm_orphan", L"src_gone", L"scn_main", 3);
    Load();
    const struct
    {
        const wchar_t* scene;
        const wchar_t* item;
        CoreErrorCode code;
        std::wstring text;
    } cases[] = {
        {L"scn_gone", L"itm_a", CoreErrorCode::NotFound, Generic(CoreErrorCode::NotFound)},
        {L"", L"itm_a", CoreErrorCode::NotFound, Generic(CoreErrorCode::NotFound)},
        // The item must be in the named scene.
        {L"scn_main", L"itm_src_replay_a", CoreErrorCode::NotFound, Generic(CoreErrorCode::NotFound)},
        {L"scn_main", L"itm_orphan", CoreErrorCode::NotFound, L"native.24b5e66d50afac14"},
        {L"scn_main", L"itm_group", CoreErrorCode::InvalidState, L"native.9b0ab9195dff5537"},
    };
    for (const auto& c : cases)
    {
        SceneItemRecord duplicated;
        // A marker value: the output record may be written on success only, so it must still hold
        // this text after each refusal.
        duplicated.id = L"untouched";
        EXPECT_TRUE(FailsWith(session_.DuplicateSceneItem(c.scene, c.item, duplicated), c.code, c.text)) << c.item;
        EXPECT_EQ(duplicated.id, L"untouched");
        EXPECT_TRUE(Unchanged()) << c.item;
    }
    // Without new ids: the item's, then its filter's.
    for (int ids : {0, 1})
    {
        // itm_a has one filter, so a full duplicate needs two new ids. A supply of 0 stops at the
        // item and a supply of 1 stops after the item id was made, and neither may leave anything
        // in the state.
        Testing::RandomThatRunsOut random(ids);
        session_.UseDomainIdRandomSource(random);
        SceneItemRecord duplicated;
        EXPECT_TRUE(FailsWith(session_.DuplicateSceneItem(L"scn_main", L"itm_a", duplicated),
                              CoreErrorCode::InternalError, Generic(CoreErrorCode::InternalError)))
            << ids;
        EXPECT_TRUE(Unchanged()) << ids;
    }
}

TEST_F(ItemDuplicateAndPaste, CopiesTheWorkspaceRulesRefuseAreUndone)
{
    // A channel scene holds its one managed item; a second one breaks the rules.
    LoadValid();
    const SceneItemCopyRecord copy = Capture(L"itm_src_replay_a");
    SceneItemRecord item;
    SourceDefinitionRecord source;
    // Initializers in braces run from left to right, so the three edits happen one after the
    // other. All of them start from the loaded state only if each one undoes itself, and the
    // single check at the end covers all three.
    const CoreResult results[] = {
        session_.DuplicateSceneItem(L"Replay Channel A", L"itm_src_replay_a", item),
        PasteReference(L"Replay Channel A", copy, item),
        PasteDuplicate(L"Replay Channel A", copy, source, item),
    };
    for (const CoreResult& result : results)
    {
        EXPECT_TRUE(FailsWith(result, CoreErrorCode::InvalidState, Generic(CoreErrorCode::InvalidState)));
    }
    EXPECT_TRUE(Unchanged());
}

// ---- PasteSceneItemReference -----------------------------------------------------------

TEST_F(ItemDuplicateAndPaste, AReferencePasteAddsATopLevelItemOfTheSameSource)
{
    AddSource(L"src_a", kVideo);
    AddSource(L"src_b", kVideo);
    AddGroupSource(L"src_group");
    AddScene(L"scn_second", L"Second", 1);
    AddItem(L"itm_group", L"src_group", L"scn_main", 0);
    // The member is captured out of a group in one scene and pasted into another scene. Its group
    // item is not there, so the parent link has to be cleared, while the locked flag, state and
    // item filter come along.
    SceneItemRecord& member = AddItem(L"itm_b", L"src_b", L"scn_main", 1);
    member.parent_group_item_id = L"itm_group";
    member.is_locked = true;
    AddItem(L"itm_a", L"src_a", L"scn_second", 0);
    StateOf(L"itm_b").y = 33;
    AddFilter(L"flt_item", FilterNodeOwnerKinds::SceneItem, L"itm_b");
    AddFilter(L"flt_source", FilterNodeOwnerKinds::Source, L"src_b");
    LoadValid();
    const SceneItemCopyRecord copy = Capture(L"itm_b");

    SceneItemRecord pasted;
    ASSERT_TRUE(Succeeds(PasteReference(L"Second", copy, pasted)));
    EXPECT_EQ(pasted, Stored(pasted.id));
    EXPECT_NE(pasted.id, L"itm_b");
    EXPECT_EQ(pasted.scene_id, L"scn_second");
    EXPECT_EQ(pasted.source_id, L"src_b");
    EXPECT_TRUE(pasted.parent_group_item_id.empty());
    // The target scene holds one item at order 0, so the paste goes to 1 and the repeated paste
    // further down to 2.
    EXPECT_EQ(pasted.display_order, 1);
    EXPECT_TRUE(pasted.is_locked);
    ASSERT_EQ(StatesOf(pasted.id).size(), 1u);
    EXPECT_EQ(StatesOf(pasted.id).front().y, 33.0);
    ASSERT_EQ(FiltersOf(pasted.id).size(), 1u);
    EXPECT_TRUE(CopiedFilter(FiltersOf(pasted.id).front(), copy.item_filters.front(), pasted.id));
    EXPECT_EQ(State().source_definitions, HandedOut(snapshot_).source_definitions);
    // The source is shared and not copied, so its filter must not be added a second time either.
    EXPECT_EQ(FiltersOf(L"src_b").size(), 1u);

    // The clipboard stays as it was and pastes again.
    SceneItemRecord again;
    ASSERT_TRUE(Succeeds(PasteReference(L"scn_second", copy, again)));
    EXPECT_NE(again.id, pasted.id);
    EXPECT_EQ(again.display_order, 2);
}

// A gallery folder belongs to one scene. The link survives a paste into that scene and is cleared
// in any other, for both kinds of paste.
TEST_F(ItemDuplicateAndPaste, APastedItemKeepsItsGalleryFolderOnlyInItsOwnScene)
{
    AddSource(L"src_a", kVideo);
    AddScene(L"scn_second", L"Second", 1);
    AddItem(L"itm_a", L"src_a", L"scn_main", 0).gallery_group_id = L"dcg_folder";
    snapshot_.dynamic_content_groups.push_back({L"dcg_folder", L"scn_main", L"Folder", 0});
    LoadValid();
    const SceneItemCopyRecord copy = Capture(L"itm_a");
    SceneItemRecord same;
    ASSERT_TRUE(Succeeds(PasteReference(L"scn_main", copy, same)));
    EXPECT_EQ(same.gallery_group_id, L"dcg_folder");
    SceneItemRecord other;
    ASSERT_TRUE(Succeeds(PasteReference(L"scn_second", copy, other)));
    EXPECT_TRUE(other.gallery_group_id.empty());
    SourceDefinitionRecord source;
    SceneItemRecord duplicate;
    ASSERT_TRUE(Succeeds(PasteDuplicate(L"scn_second", copy, source, duplicate)));
    EXPECT_TRUE(duplicate.gallery_group_id.empty());
    ASSERT_TRUE(Succeeds(PasteDuplicate(L"scn_main", copy, source, duplicate)));
    EXPECT_EQ(duplicate.gallery_group_id, L"dcg_folder");

    // The scene editor hands the clipboard item over already moved to the target scene;
    // a folder of another scene still goes.
    SceneItemCopyRecord prepared = copy;
    prepared.item.scene_id = L"scn_second";
    // The item already claims the target scene, so comparing its scene id with the target would
    // wrongly keep the folder. The decision has to rest on the scene that the folder itself
    // belongs to.
    ASSERT_TRUE(Succeeds(PasteReference(L"scn_second", prepared, other)));
    EXPECT_TRUE(other.gallery_group_id.empty());
    ASSERT_TRUE(Succeeds(PasteDuplicate(L"scn_second", prepared, source, duplicate)));
    EXPECT_TRUE(duplicate.gallery_group_id.empty());
}

TEST_F(ItemDuplicateAndPaste, PastedStatesCoverExactlyTheLayoutsOfTheTargetCollection)
{
    AddSource(L"src_a", kVideo);
    AddItem(L"itm_a", L"src_a", L"scn_main", 0);
    LoadValid();
    SceneItemCopyRecord copy = Capture(L"itm_a");
    copy.layout_states.front().x = 5;
    // A second state for a layout that is not in the workspace. It must be dropped without
    // refusing the paste, so clipboards taken before a layout was deleted stay usable.
    SceneItemLayoutStateRecord gone = copy.layout_states.front();
    gone.layout_id = L"lay_gone";
    copy.layout_states.push_back(gone);
    SceneItemRecord pasted;
    ASSERT_TRUE(Succeeds(PasteReference(L"scn_main", copy, pasted)));
    std::vector<SceneItemLayoutStateRecord> states = StatesOf(pasted.id);
    ASSERT_EQ(states.size(), 1u);
    EXPECT_EQ(states.front().layout_id, L"lay_main");
    EXPECT_EQ(states.front().x, 5.0);

    // Without a state for the collection's layout the item gets the default one.
    copy.layout_states.erase(copy.layout_states.begin());
    ASSERT_TRUE(Succeeds(PasteReference(L"scn_main", copy, pasted)));
    states = StatesOf(pasted.id);
    ASSERT_EQ(states.size(), 1u);
    EXPECT_EQ(states.front().layout_id, L"lay_main");
    EXPECT_EQ(states.front().x, 0.0);
    // The default alignment is 5, not 0, so a state that was merely zeroed would not pass.
    EXPECT_EQ(states.front().alignment, 5);
}

TEST_F(ItemDuplicateAndPaste, AReferencePasteOfAPrivatePlacementOrAGroupPlacesSharedSources)
{
    AddSource(L"src_shared", kVideo);
    AddSource(L"src_private", kVideo).name = L"src_shared";
    AddSource(L"src_a", kVideo);
    AddGroupSource(L"src_group").name = L"Set";
    AddItem(L"itm_shared", L"src_shared", L"scn_main", 0);
    AddItem(L"itm_solo", L"src_private", L"scn_main", 1).shared_source_id = L"src_shared";
    AddItem(L"itm_group", L"src_group", L"scn_main", 2);
    AddItem(L"itm_member", L"src_a", L"scn_main", 3).parent_group_item_id = L"itm_group";
    LoadValid();

    SceneItemRecord pasted;
    // The reference goes to src_shared and not to src_private, the same rule that
    // DuplicateSceneItem follows.
    ASSERT_TRUE(Succeeds(PasteReference(L"scn_main", Capture(L"itm_solo"), pasted)));
    EXPECT_EQ(pasted.source_id, L"src_shared");
    EXPECT_TRUE(pasted.shared_source_id.empty());

    // Even a reference paste gives a group its own definition, named "Set Copy". The members still
    // refer to src_a, which is why the workspace gains exactly one source in the end.
    ASSERT_TRUE(Succeeds(PasteReference(L"scn_main", Capture(L"itm_group"), pasted)));
    const DomainSnapshot state = State();
    const SourceDefinitionRecord* group = Find(state.source_definitions, pasted.source_id);
    ASSERT_NE(group, nullptr);
    EXPECT_NE(group->id, L"src_group");
    EXPECT_EQ(group->name, L"Set Copy");
    const std::vector<SceneItemRecord> items = Items();
    EXPECT_EQ(items.back().parent_group_item_id, pasted.id);
    EXPECT_EQ(items.back().source_id, L"src_a");
    EXPECT_EQ(state.source_definitions.size(), snapshot_.source_definitions.size() + 1);
}

TEST_F(ItemDuplicateAndPaste, AReferencePasteAcrossCollectionsIsRefusedExceptForTheReplaySource)
{
    AddLeadingCollection();
    AddSource(L"src_a", kVideo);
    AddItem(L"itm_a", L"src_a", L"scn_main", 0);
    LoadValid();
    SceneItemRecord pasted;
    // src_a belongs to col_main and scn_other to another collection, so a reference would tie a
    // scene to a source outside its collection. The message points to the duplicate paste, which
    // makes a source in the target collection.
    EXPECT_TRUE(FailsWith(PasteReference(L"scn_other", Capture(L"itm_a"), pasted), CoreErrorCode::InvalidState,
                          L"This source is not available in this collection. Paste a duplicate instead."));
    EXPECT_TRUE(Unchanged());
    // The shared Replay source belongs to no collection and may be referenced anywhere.
    ASSERT_TRUE(Succeeds(PasteReference(L"scn_main", Capture(L"itm_src_replay_a"), pasted)));
    EXPECT_EQ(pasted.source_id, L"src_replay_a");
}

TEST_F(ItemDuplicateAndPaste, InvalidReferenceClipboardsAreRefusedInOrderBeforeAnyChange)
{
    AddLeadingCollection();
    AddSource(L"src_a", kVideo);
    AddSource(L"src_foreign", kVideo, L"col_other");
    AddItem(L"itm_a", L"src_a", L"scn_main", 0);
    AddFilter(L"flt_a", FilterNodeOwnerKinds::SceneItem, L"itm_a");
    LoadValid();
    const SceneItemCopyRecord good = Capture(L"itm_a");
    // Each row gets its own copy of the valid capture. The std::function parameter fixes the
    // argument type, so the rows can use short lambdas with an auto& parameter.
    const auto changed = [&](std::function<void(SceneItemCopyRecord&)> change)
    {
        SceneItemCopyRecord copy = good;
        change(copy);
        return copy;
    };
    // Turns a change to a layout state into a change to a whole capture by applying it to the
    // first state, so a row can name just the field it breaks.
    const auto state = [](auto field)
    { return [field](SceneItemCopyRecord& copy) { field(copy.layout_states.front()); }; };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::wstring badLayout = Generic(CoreErrorCode::InvalidArgument);
    // Most rows break one thing; a few break two to pin the order of the checks. Layout states
    // come before the scene lookup, and both the scene and the source are settled before the item
    // filters are looked at.
    const struct
    {
        const char* name;
        const wchar_t* scene;
        SceneItemCopyRecord copy;
        CoreErrorCode code;
        std::wstring text;
    } cases[] = {
        {"no source", L"scn_main", changed([](auto& c) { c.item.source_id.clear(); }), CoreErrorCode::InvalidArgument,
         badLayout},
        {"zero scale", L"scn_main", changed(state([](auto& s) { s.scale_x = 0; })), CoreErrorCode::InvalidArgument,
         badLayout},
        {"huge scale", L"scn_main", changed(state([](auto& s) { s.scale_y = -2000000; })),
         CoreErrorCode::InvalidArgument, badLayout},
        {"negative crop", L"scn_main", changed(state([](auto& s) { s.crop.bottom = -1; })),
         CoreErrorCode::InvalidArgument, badLayout},
        {"position", L"scn_main", changed(state([&](auto& s) { s.x = nan; })), CoreErrorCode::InvalidArgument,
         badLayout},
        {"alignment", L"scn_main", changed(state([](auto& s) { s.alignment = 3; })), CoreErrorCode::InvalidArgument,
         badLayout},
        {"bounds alignment", L"scn_main", changed(state([](auto& s) { s.bounds.alignment = 12; })),
         CoreErrorCode::InvalidArgument, badLayout},
        {"bounds type", L"scn_main", changed(state([](auto& s) { s.bounds.type = 8; })), CoreErrorCode::InvalidArgument,
         badLayout},
        {"empty bounds", L"scn_main", changed(state([](auto& s) { s.bounds.type = 2; })),
         CoreErrorCode::InvalidArgument, badLayout},
        {"state of another item", L"scn_main", changed(state([](auto& s) { s.scene_item_id = L"itm_x"; })),
         CoreErrorCode::InvalidArgument, badLayout},
        // Clipboard checks come before the scene is looked up.
        {"bad state, no scene", L"scn_gone", changed(state([](auto& s) { s.scale_x = 0; })),
         CoreErrorCode::InvalidArgument, badLayout},
        {"no scene", L"scn_gone", good, CoreErrorCode::NotFound, Generic(CoreErrorCode::NotFound)},
        {"gone source", L"scn_main", changed([](auto& c) { c.item.source_id = L"src_gone"; }),
         CoreErrorCode::InvalidState, L"This source is not available in this collection. Paste a duplicate instead."},
        {"foreign source", L"scn_main", changed([](auto& c) { c.item.source_id = L"src_foreign"; }),
         CoreErrorCode::InvalidState, L"This source is not available in this collection. Paste a duplicate instead."},
        {"foreign shared source", L"scn_main", changed([](auto& c) { c.item.shared_source_id = L"src_foreign"; }),
         CoreErrorCode::InvalidState, L"This source is not available in this collection. Paste a duplicate instead."},
        {"source filter", L"scn_main", changed([](auto& c) { c.item_filters.front().owner_kind = 1; }),
         CoreErrorCode::InvalidArgument, Generic(CoreErrorCode::InvalidArgument)},
        {"filter without kind", L"scn_main", changed([](auto& c) { c.item_filters.front().node_kind.clear(); }),
         CoreErrorCode::InvalidArgument, Generic(CoreErrorCode::InvalidArgument)},
        // The source is checked before the filters.
        {"bad filter, foreign source", L"scn_main",
         changed(
             [](auto& c)
             {
                 // Two faults at once: the expected error is the one for the source, so the filter
                 // error would reveal a changed order.
                 c.item.source_id = L"src_foreign";
                 c.item_filters.front().node_kind.clear();
             }),
         CoreErrorCode::InvalidState, L"This source is not available in this collection. Paste a duplicate instead."},
        {"bad filter, no scene", L"scn_gone", changed([](auto& c) { c.item_filters.front().node_kind.clear(); }),
         CoreErrorCode::NotFound, Generic(CoreErrorCode::NotFound)},
    };
    for (const auto& c : cases)
    {
        SceneItemRecord pasted;
        pasted.id = L"untouched";
        EXPECT_TRUE(FailsWith(PasteReference(c.scene, c.copy, pasted), c.code, c.text)) << c.name;
        EXPECT_EQ(pasted.id, L"untouched") << c.name;
        EXPECT_TRUE(Unchanged()) << c.name;
    }
    // The capture has one item filter, so a complete paste draws two ids: 0 fails at the item and
    // 1 at the filter.
    for (int ids : {0, 1})
    {
        Testing::RandomThatRunsOut random(ids);
        session_.UseDomainIdRandomSource(random);
        SceneItemRecord pasted;
        EXPECT_TRUE(FailsWith(PasteReference(L"scn_main", good, pasted), CoreErrorCode::InternalError,
                              Generic(CoreErrorCode::InternalError)))
            << ids;
        EXPECT_TRUE(Unchanged()) << ids;
    }
}

// ---- PasteSceneItemDuplicate -----------------------------------------------------------

TEST_F(ItemDuplicateAndPaste, ADuplicatePasteMakesANewSourceWithItsFiltersAndANewName)
{
    SourceDefinitionRecord& camera = AddSource(L"src_cam", kVideo);
    camera.name = L"Camera";
    camera.hidden_in_mixer = true;
    // Out of alphabetical order on purpose and including the spotlight mark. The copy must come
    // back sorted with "alpha" first, lose the mark, keep "zoom" and gain the missing
    // "behavior.flexy".
    camera.settings = {{L"zoom", SettingValue::Double(2)},
                       {L"behavior.spotlight", SettingValue::Boolean(true)},
                       {L"alpha", SettingValue::Text(L"a")}};
    AddScene(L"scn_second", L"Second", 1);
    AddItem(L"itm_cam", L"src_cam", L"scn_main", 0);
    StateOf(L"itm_cam").rotation_degrees = 90;
    AddFilter(L"flt_src", FilterNodeOwnerKinds::Source, L"src_cam");
    // Both Source and AudioInput filters belong to the source, so the capture lists them together
    // as source filters and each copy must keep its own owner kind.
    AddFilter(L"flt_audio", FilterNodeOwnerKinds::AudioInput, L"src_cam", L"orvex_audio_gain");
    AddFilter(L"flt_item", FilterNodeOwnerKinds::SceneItem, L"itm_cam");
    LoadValid();
    const SceneItemCopyRecord copy = Capture(L"itm_cam");

    SourceDefinitionRecord source;
    SceneItemRecord pasted;
    ASSERT_TRUE(Succeeds(PasteDuplicate(L"Second", copy, source, pasted)));
    const DomainSnapshot state = State();
    ASSERT_EQ(state.source_definitions.size(), snapshot_.source_definitions.size() + 1);
    EXPECT_EQ(source, state.source_definitions.back());
    EXPECT_EQ(pasted, Stored(pasted.id));
    EXPECT_EQ(source.id.rfind(L"src_", 0), 0u);
    EXPECT_NE(source.id, L"src_cam");
    EXPECT_EQ(source.name, L"Camera Copy");
    EXPECT_EQ(source.provider_key, L"Video");
    EXPECT_EQ(source.collection_id, L"col_main");
    EXPECT_TRUE(source.hidden_in_mixer);
    EXPECT_GT(source.created_order, 0);
    // The settings are sorted and completed like those of a new source.
    ASSERT_GE(source.settings.size(), 2u);
    EXPECT_EQ(source.settings[0].key, L"alpha");
    EXPECT_TRUE(FindSourceSetting(source.settings, L"zoom") != nullptr);
    EXPECT_TRUE(FindSourceSetting(source.settings, L"behavior.spotlight") == nullptr);
    EXPECT_TRUE(FindSourceSetting(source.settings, L"behavior.flexy") != nullptr);

    EXPECT_EQ(pasted.scene_id, L"scn_second");
    EXPECT_EQ(pasted.source_id, source.id);
    // The scene "Second" is empty, so the first item starts at 0.
    EXPECT_EQ(pasted.display_order, 0);
    ASSERT_EQ(StatesOf(pasted.id).size(), 1u);
    EXPECT_EQ(StatesOf(pasted.id).front().rotation_degrees, 90.0);

    // Source filters come first, then the item's, each in clipboard order.
    const std::vector<FilterNodeRecord> added(state.filter_nodes.begin() + 3, state.filter_nodes.end());
    ASSERT_EQ(added.size(), 3u);
    EXPECT_TRUE(CopiedFilter(added[0], copy.source_filters[0], source.id));
    EXPECT_TRUE(CopiedFilter(added[1], copy.source_filters[1], source.id));
    EXPECT_TRUE(CopiedFilter(added[2], copy.item_filters[0], pasted.id));

    SourceDefinitionRecord second;
    // The first paste took "Camera Copy", so the same clipboard now yields number 2. Each
    // duplicate paste makes another source and does not reuse the one from before.
    ASSERT_TRUE(Succeeds(PasteDuplicate(L"Second", copy, second, pasted)));
    EXPECT_EQ(second.name, L"Camera Copy 2");
    EXPECT_NE(second.id, source.id);
}

TEST_F(ItemDuplicateAndPaste, ADuplicatePasteCrossesCollectionsAndDropsForeignLayoutStates)
{
    AddLeadingCollection();
    AddSource(L"src_a", kVideo);
    AddItem(L"itm_a", L"src_a", L"scn_main", 0);
    LoadValid();
    SourceDefinitionRecord source;
    SceneItemRecord pasted;
    // The same kind of item that a reference paste refuses across collections is accepted here,
    // because the new source is created in the collection of the target scene.
    ASSERT_TRUE(Succeeds(PasteDuplicate(L"Other", Capture(L"itm_a"), source, pasted)));
    EXPECT_EQ(source.collection_id, L"col_other");
    EXPECT_EQ(pasted.scene_id, L"scn_other");
    // The other collection has no layouts, so the main layout's state is not taken.
    EXPECT_TRUE(StatesOf(pasted.id).empty());
}

TEST_F(ItemDuplicateAndPaste, ADuplicatePasteOfAGroupCopiesEachMemberSourceOnce)
{
    AddSource(L"src_a", kVideo).name = L"Clip";
    AddGroupSource(L"src_group").name = L"Set";
    AddItem(L"itm_group", L"src_group", L"scn_main", 0);
    AddItem(L"itm_m1", L"src_a", L"scn_main", 1).parent_group_item_id = L"itm_group";
    AddItem(L"itm_m2", L"src_a", L"scn_main", 2).parent_group_item_id = L"itm_group";
    AddFilter(L"flt_a", FilterNodeOwnerKinds::Source, L"src_a");
    LoadValid();
    SourceDefinitionRecord group;
    SceneItemRecord pasted;
    ASSERT_TRUE(Succeeds(PasteDuplicate(L"scn_main", Capture(L"itm_group"), group, pasted)));
    EXPECT_EQ(group.name, L"Set Copy");
    const DomainSnapshot state = State();
    // Two definitions are added for three items: one for the group and one for src_a, which both
    // members share. A copy per member would add three.
    ASSERT_EQ(state.source_definitions.size(), snapshot_.source_definitions.size() + 2);
    const SourceDefinitionRecord& member = state.source_definitions.back();
    EXPECT_EQ(member.name, L"Clip Copy");
    const std::vector<SceneItemRecord> items = Items();
    // Three loaded items plus the pasted group and its two members make six, with the pasted ones
    // at 3, 4 and 5.
    ASSERT_EQ(items.size(), 6u);
    EXPECT_EQ(items[3].id, pasted.id);
    for (std::size_t i : {4u, 5u})
    {
        EXPECT_EQ(items[i].parent_group_item_id, pasted.id);
        EXPECT_EQ(items[i].source_id, member.id);
    }
    EXPECT_EQ(FiltersOf(member.id).size(), 1u);
}

TEST_F(ItemDuplicateAndPaste, AGroupWhoseMemberSourceWasDeletedPastesOnlyAsADuplicate)
{
    AddSource(L"src_a", kVideo).name = L"Clip";
    AddGroupSource(L"src_group");
    AddItem(L"itm_group", L"src_group", L"scn_main", 0);
    AddItem(L"itm_m", L"src_a", L"scn_main", 1).parent_group_item_id = L"itm_group";
    LoadValid();
    // Captured while src_a still exists. The record holds its own copies of the member and its
    // source, so it outlives the deletion that follows.
    const SceneItemCopyRecord copy = Capture(L"itm_group");
    ASSERT_EQ(copy.children.size(), 1u);
    // The member item, its layout states and its source all go. Leaving one of them would leave a
    // reference to something deleted, and the reduced workspace has to pass LoadValid.
    std::erase_if(snapshot_.scene_items, [](const SceneItemRecord& item) { return item.id == L"itm_m"; });
    std::erase_if(snapshot_.scene_item_layout_states,
                  [](const SceneItemLayoutStateRecord& state) { return state.scene_item_id == L"itm_m"; });
    std::erase_if(snapshot_.source_definitions,
                  [](const SourceDefinitionRecord& source) { return source.id == L"src_a"; });
    LoadValid();

    // The group source is copied and the group item placed before the members fail: all
    // of it is undone.
    SceneItemRecord pasted;
    EXPECT_TRUE(
        FailsWith(PasteReference(L"scn_main", copy, pasted), CoreErrorCode::NotFound, L"native.5b9331ab49015e72"));
    EXPECT_TRUE(Unchanged());
    SceneItemCopyRecord invalid = copy;
    // The type number and the provider key change together, so the member is a consistent Draw
    // source and is refused for being one inside a group, not for a mismatched pair.
    invalid.children.front().source.source_type_value = static_cast<std::uint32_t>(SourceType::Draw);
    invalid.children.front().source.provider_key = L"Draw";
    SourceDefinitionRecord source;
    EXPECT_TRUE(FailsWith(PasteDuplicate(L"scn_main", invalid, source, pasted), CoreErrorCode::InvalidState,
                          L"native.12f2b1fd4fc55209"));
    EXPECT_TRUE(Unchanged());

    // A duplicate brings the member's source back as a copy from the clipboard.
    ASSERT_TRUE(Succeeds(PasteDuplicate(L"scn_main", copy, source, pasted)));
    const std::vector<SceneItemRecord> items = Items();
    // One loaded group item, the pasted group and its restored member. The earlier refused pastes
    // would show up here as extra items.
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[2].parent_group_item_id, pasted.id);
    const DomainSnapshot state = State();
    const SourceDefinitionRecord* member = Find(state.source_definitions, items[2].source_id);
    ASSERT_NE(member, nullptr);
    EXPECT_EQ(member->name, L"Clip Copy");
    EXPECT_EQ(member->collection_id, L"col_main");
}

TEST_F(ItemDuplicateAndPaste, ADuplicatePasteOfAPrivatePlacementTakesTheSharedChainAlong)
{
    AddSource(L"src_shared", kVideo).name = L"Cam";
    AddSource(L"src_private", kVideo).name = L"Cam";
    AddItem(L"itm_shared", L"src_shared", L"scn_main", 0);
    AddItem(L"itm_solo", L"src_private", L"scn_main", 1).shared_source_id = L"src_shared";
    // The filter sits on the shared source and the private one has none. The single captured
    // source filter therefore comes from src_shared, and the pasted copy receives it as its own.
    AddFilter(L"flt_shared", FilterNodeOwnerKinds::Source, L"src_shared");
    LoadValid();
    const SceneItemCopyRecord copy = Capture(L"itm_solo");
    ASSERT_EQ(copy.source_filters.size(), 1u);
    SourceDefinitionRecord source;
    SceneItemRecord pasted;
    ASSERT_TRUE(Succeeds(PasteDuplicate(L"scn_main", copy, source, pasted)));
    // The new source belongs to the pasted item alone, so the item keeps no link to src_shared.
    EXPECT_TRUE(pasted.shared_source_id.empty());
    EXPECT_EQ(pasted.source_id, source.id);
    ASSERT_EQ(FiltersOf(source.id).size(), 1u);
    EXPECT_TRUE(CopiedFilter(FiltersOf(source.id).front(), copy.source_filters.front(), source.id));

    // Only the visual chain of the shared source rides along; its audio chain is not
    // captured for a private placement.
    SceneItemCopyRecord audio = copy;
    // For a private placement an audio filter among the source filters makes the clipboard
    // invalid, although the same owner kind is accepted for an ordinary source.
    audio.source_filters.front().owner_kind = FilterNodeOwnerKinds::AudioInput;
    EXPECT_TRUE(FailsWith(PasteDuplicate(L"scn_main", audio, source, pasted), CoreErrorCode::InvalidArgument,
                          Generic(CoreErrorCode::InvalidArgument)));
}

TEST_F(ItemDuplicateAndPaste, InvalidDuplicateClipboardsAreRefusedInOrderBeforeAnyChange)
{
    AddSource(L"src_a", kVideo);
    AddItem(L"itm_a", L"src_a", L"scn_main", 0);
    AddFilter(L"flt_src", FilterNodeOwnerKinds::Source, L"src_a");
    AddFilter(L"flt_item", FilterNodeOwnerKinds::SceneItem, L"itm_a");
    LoadValid();
    const SceneItemCopyRecord good = Capture(L"itm_a");
    const auto changed = [&](std::function<void(SceneItemCopyRecord&)> change)
    {
        SceneItemCopyRecord copy = good;
        change(copy);
        return copy;
    };
    const std::wstring invalid = Generic(CoreErrorCode::InvalidArgument);
    const std::wstring conflict = Generic(CoreErrorCode::InvalidState);
    // The rows with two faults fix the order: layout states, source type, settings, source
    // filters, item filters, and the scene last. The reference paste differs here, as it looks up
    // the scene before it checks the filters.
    const struct
    {
        const char* name;
        const wchar_t* scene;
        SceneItemCopyRecord copy;
        CoreErrorCode code;
        std::wstring text;
    } cases[] = {
        {"no source id", L"scn_main",
         changed(
             [](auto& c)
             {
                 // Both ids are cleared so that they still agree with each other. The refusal then
                 // comes from the missing id and not from the mismatch that the next row tests.
                 c.source.id.clear();
                 c.item.source_id.clear();
             }),
         CoreErrorCode::InvalidArgument, invalid},
        {"other source", L"scn_main", changed([](auto& c) { c.item.source_id = L"src_b"; }),
         CoreErrorCode::InvalidArgument, invalid},
        {"bad state", L"scn_main", changed([](auto& c) { c.layout_states.front().crop.left = -4; }),
         CoreErrorCode::InvalidArgument, invalid},
        {"type mismatch", L"scn_main", changed([](auto& c) { c.source.source_type_value = 1; }),
         CoreErrorCode::NotFound, Generic(CoreErrorCode::NotFound)},
        {"unknown type", L"scn_main", changed([](auto& c) { c.source.provider_key = L"video"; }),
         CoreErrorCode::NotFound, Generic(CoreErrorCode::NotFound)},
        {"bad setting", L"scn_main",
         changed(
             [](auto& c) {
                 // The behavior setting expects a boolean, so a text value is refused with a
                 // message of its own and not with the generic one.
                 c.source.settings.push_back({L"behavior.flexy", SettingValue::Text(L"yes")});
             }),
         CoreErrorCode::InvalidState, L"Source behavior must be a checkbox value."},
        {"source filter of another owner", L"scn_main",
         changed([](auto& c) { c.source_filters.front().owner_id = L"src_b"; }), CoreErrorCode::InvalidArgument,
         invalid},
        {"item filter among source filters", L"scn_main",
         changed([](auto& c) { c.source_filters.front().owner_kind = FilterNodeOwnerKinds::SceneItem; }),
         CoreErrorCode::InvalidArgument, invalid},
        {"source filter without kind", L"scn_main",
         changed([](auto& c) { c.source_filters.front().node_kind.clear(); }), CoreErrorCode::InvalidArgument, invalid},
        {"visual filter on audio owner", L"scn_main",
         changed([](auto& c) { c.source_filters.front().owner_kind = FilterNodeOwnerKinds::AudioInput; }),
         CoreErrorCode::InvalidState, L"native.b6027065ab06e15f"},
        {"source filter values", L"scn_main", changed([](auto& c) { c.source_filters.front().parameters.clear(); }),
         CoreErrorCode::InvalidState, conflict},
        {"source filter for the item", L"scn_main",
         changed([](auto& c) { c.item_filters.front().owner_kind = FilterNodeOwnerKinds::Source; }),
         CoreErrorCode::InvalidArgument, invalid},
        {"item filter without kind", L"scn_main", changed([](auto& c) { c.item_filters.front().node_kind.clear(); }),
         CoreErrorCode::InvalidArgument, invalid},
        {"audio filter on the item", L"scn_main",
         changed(
             [](auto& c)
             {
                 c.item_filters.front().node_kind = L"orvex_audio_gain";
                 // The parameters are rebuilt for the new kind; otherwise the old values would not
                 // fit it, and the row could not show that an audio filter on an item is refused
                 // as such.
                 EXPECT_TRUE(BuildDefaultFilterParameterValues(L"orvex_audio_gain", c.item_filters.front().parameters)
                                 .Succeeded());
             }),
         CoreErrorCode::InvalidState, L"native.59bde3cfea807893"},
        {"item filter values", L"scn_main", changed([](auto& c) { c.item_filters.front().parameters.clear(); }),
         CoreErrorCode::InvalidState, conflict},
        // The first failing check wins.
        {"bad state, unknown type", L"scn_main",
         changed(
             [](auto& c)
             {
                 // Either fault alone gives a different error code: InvalidArgument for the state
                 // and NotFound for the type. The code that comes back tells which check ran
                 // first.
                 c.layout_states.front().crop.left = -4;
                 c.source.provider_key = L"video";
             }),
         CoreErrorCode::InvalidArgument, invalid},
        {"unknown type, bad setting", L"scn_main",
         changed(
             [](auto& c)
             {
                 c.source.provider_key = L"video";
                 c.source.settings.push_back({L"behavior.flexy", SettingValue::Text(L"yes")});
             }),
         CoreErrorCode::NotFound, Generic(CoreErrorCode::NotFound)},
        {"bad setting, bad source filter", L"scn_main",
         changed(
             [](auto& c)
             {
                 // The setting error has its own text and the filter error a generic one, so the
                 // expected text shows that the settings are checked before the source filters.
                 c.source.settings.push_back({L"behavior.flexy", SettingValue::Text(L"yes")});
                 c.source_filters.front().owner_id = L"src_b";
             }),
         CoreErrorCode::InvalidState, L"Source behavior must be a checkbox value."},
        {"bad source filter, bad item filter", L"scn_main",
         changed(
             [](auto& c)
             {
                 // Missing parameters give InvalidState and an empty kind gives InvalidArgument,
                 // so the result shows that the source filters are finished before the item
                 // filters start.
                 c.source_filters.front().parameters.clear();
                 c.item_filters.front().node_kind.clear();
             }),
         CoreErrorCode::InvalidState, conflict},
        // The clipboard is checked before the scene is looked up.
        {"bad filter, no scene", L"scn_gone", changed([](auto& c) { c.item_filters.front().parameters.clear(); }),
         CoreErrorCode::InvalidState, conflict},
        {"no scene", L"scn_gone", good, CoreErrorCode::NotFound, Generic(CoreErrorCode::NotFound)},
    };
    for (const auto& c : cases)
    {
        SourceDefinitionRecord source;
        // Both output records carry a marker, because a duplicate paste could fill the source and
        // then fail on the item. Neither may be written unless the whole edit succeeds.
        source.id = L"untouched";
        SceneItemRecord pasted;
        pasted.id = L"untouched";
        EXPECT_TRUE(FailsWith(PasteDuplicate(c.scene, c.copy, source, pasted), c.code, c.text)) << c.name;
        EXPECT_EQ(source.id, L"untouched") << c.name;
        EXPECT_EQ(pasted.id, L"untouched") << c.name;
        EXPECT_TRUE(Unchanged()) << c.name;
    }
    // Without new ids: the source's, the item's, the source filter's, the item filter's.
    for (int ids : {0, 1, 2, 3})
    {
        Testing::RandomThatRunsOut random(ids);
        session_.UseDomainIdRandomSource(random);
        SourceDefinitionRecord source;
        SceneItemRecord pasted;
        EXPECT_TRUE(FailsWith(PasteDuplicate(L"scn_main", good, source, pasted), CoreErrorCode::InternalError,
                              Generic(CoreErrorCode::InternalError)))
            << ids;
        EXPECT_TRUE(Unchanged()) << ids;
    }
}

// ---- Scene type rules ------------------------------------------------------------------

TEST_F(ItemDuplicateAndPaste, ThePastedItemReportsTheVisibilityTheSceneRulesGaveIt)
{
    AddSource(L"src_a", kVideo);
    AddSource(L"src_b", kVideo);
    SceneRecord& single = AddScene(L"scn_single", L"Single", 1);
    single.scene_type = kSceneTypeSingleVisibleSource;
    // Both scenes have the same type. The name and the managed_by_system flag set this one apart,
    // and with them the opposite rule for new items applies.
    SceneRecord& master = AddScene(L"scn_master", L"video_master", 2);
    master.scene_type = kSceneTypeSingleVisibleSource;
    master.managed_by_system = true;
    AddItem(L"itm_a", L"src_a", L"scn_main", 0);
    AddItem(L"itm_b", L"src_b", L"scn_single", 0);
    AddItem(L"itm_m", L"src_b", L"scn_master", 0);
    LoadValid();
    const SceneItemCopyRecord copy = Capture(L"itm_a");
    // A single-visible-source scene shows the newly added item and hides the others.
    SceneItemRecord pasted;
    ASSERT_TRUE(Succeeds(PasteReference(L"scn_single", copy, pasted)));
    EXPECT_TRUE(pasted.is_enabled);
    EXPECT_FALSE(Stored(L"itm_b").is_enabled);
    SceneItemRecord duplicated;
    // The item shown by the paste becomes the hidden one: each new item takes over the visibility,
    // also when it is a duplicate of the item visible until then.
    ASSERT_TRUE(Succeeds(session_.DuplicateSceneItem(L"scn_single", pasted.id, duplicated)));
    EXPECT_TRUE(duplicated.is_enabled);
    EXPECT_FALSE(Stored(pasted.id).is_enabled);
    // The system's master scene adds new items hidden.
    ASSERT_TRUE(Succeeds(PasteReference(L"scn_master", copy, pasted)));
    // The captured item was enabled, so false can come only from the scene rule. The output record
    // must be read back after the rules have run and not be filled from the clipboard.
    EXPECT_FALSE(pasted.is_enabled);
    EXPECT_TRUE(Stored(L"itm_m").is_enabled);
    SourceDefinitionRecord source;
    ASSERT_TRUE(Succeeds(PasteDuplicate(L"scn_master", copy, source, pasted)));
    EXPECT_FALSE(pasted.is_enabled);
}

TEST_F(ItemDuplicateAndPaste, ASingleSourceSceneKeepsOnlyTheNewItemOrRefusesIt)
{
    AddSource(L"src_a", kVideo);
    AddSource(L"src_b", kVideo);
    SceneRecord& single = AddScene(L"scn_single", L"Single", 1);
    single.scene_type = kSceneTypeSingleSource;
    AddItem(L"itm_a", L"src_a", L"scn_main", 0);
    AddItem(L"itm_b", L"src_b", L"scn_single", 0);
    LoadValid();
    const SceneItemCopyRecord copy = Capture(L"itm_a");
    // The new item replaces the scene's one item and the result says where it stands.
    SceneItemRecord pasted;
    // The scene holds itm_b at order 0. The new item is added, itm_b is removed and the rest is
    // renumbered, so the pasted record must report order 0 and equal the stored one.
    ASSERT_TRUE(Succeeds(PasteReference(L"scn_single", copy, pasted)));
    const std::vector<SceneItemRecord> items = Items(L"scn_single");
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items.front(), pasted);
    EXPECT_EQ(pasted.display_order, 0);
    SceneItemRecord duplicated;
    // The original is removed by its own duplicate. The edit must therefore not depend on the
    // original still being there once the scene rule has run.
    ASSERT_TRUE(Succeeds(session_.DuplicateSceneItem(L"scn_single", pasted.id, duplicated)));
    EXPECT_EQ(Items(L"scn_single"), std::vector<SceneItemRecord>{duplicated});

    // The system's master scene keeps its last item, which here is not the new one: the
    // edit would add nothing and is refused.
    SceneRecord& master = AddScene(L"scn_master", L"video_master", 2);
    master.scene_type = kSceneTypeSingleSource;
    master.managed_by_system = true;
    // Order 5 keeps itm_m behind the newly added item, so the rule that keeps the last item picks
    // itm_m and drops the new one.
    AddItem(L"itm_m", L"src_b", L"scn_master", 5);
    // Loading snapshot_ again also discards the pastes made above, so the refusals are compared
    // with a state that never held them.
    LoadValid();
    SourceDefinitionRecord source;
    const CoreResult results[] = {
        PasteReference(L"scn_master", copy, pasted),
        PasteDuplicate(L"scn_master", copy, source, pasted),
        session_.DuplicateSceneItem(L"scn_master", L"itm_m", duplicated),
    };
    for (const CoreResult& result : results)
    {
        EXPECT_TRUE(FailsWith(result, CoreErrorCode::InvalidState, Generic(CoreErrorCode::InvalidState)));
        // All three calls have already run when the first result is checked, so each pass looks at
        // the same final state; an edit that was not undone fails every pass.
        EXPECT_TRUE(Unchanged());
    }
}

} // namespace
} // namespace Orvex::Native::Core
