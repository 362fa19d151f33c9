// The clipboard capture of a scene item on a hand-built workspace: what belongs to the
// item and to each member of a group, and nothing of the items around them.

#include "runtime/core/scenes/SceneItemCopy.h"

#include "runtime/core/registries/SourceTypeRegistry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Orvex::Native::Core
{
namespace
{

// The type is stored as an integer, hence the cast. Settings stay at their defaults because these
// tests compare ids, states and filters.
SourceDefinitionRecord Source(const wchar_t* id, SourceType type)
{
    SourceDefinitionRecord source;
    source.id = id;
    source.source_type_value = static_cast<std::uint32_t>(type);
    return source;
}

// An empty parent makes a free item. The scene is fixed to "scn", so an item of another scene has
// to be changed after this call.
SceneItemRecord Item(const wchar_t* id, const wchar_t* sourceId, const wchar_t* parent, std::int64_t order)
{
    SceneItemRecord item;
    item.id = id;
    item.scene_id = L"scn";
    item.source_id = sourceId;
    item.parent_group_item_id = parent;
    item.display_order = order;
    return item;
}

// The x value serves as a label: it is different for each state in the workspace, so a list of x
// values tells which states were captured.
SceneItemLayoutStateRecord State(const wchar_t* layoutId, const wchar_t* itemId, double x)
{
    SceneItemLayoutStateRecord state;
    state.layout_id = layoutId;
    state.scene_item_id = itemId;
    state.x = x;
    return state;
}

// The owner id has meaning only together with the owner kind, as the same id may be used under
// several kinds. The node kind is the same throughout and plays no part in the checks.
FilterNodeRecord Filter(const wchar_t* id, FilterNodeOwnerKind kind, const wchar_t* ownerId)
{
    FilterNodeRecord node;
    node.id = id;
    node.owner_kind = kind;
    node.owner_id = ownerId;
    node.node_kind = L"color";
    return node;
}

// Keeps the order of the nodes, so comparing the result checks their order as well as their
// selection.
std::vector<std::wstring> Ids(const std::vector<FilterNodeRecord>& nodes)
{
    std::vector<std::wstring> ids;
    for (const FilterNodeRecord& node : nodes)
    {
        ids.push_back(node.id);
    }
    return ids;
}

std::vector<double> Xs(const std::vector<SceneItemLayoutStateRecord>& states)
{
    std::vector<double> xs;
    for (const SceneItemLayoutStateRecord& state : states)
    {
        xs.push_back(state.x);
    }
    return xs;
}

// A group of three members, two of them showing one source and one of those two a
// reference to another source's filters, beside a free item of the same source.
DomainSnapshot GroupWorkspace()
{
    DomainSnapshot snapshot;
    // No item shows src_ref directly; it is reached through the shared source id set below. That
    // makes its filters a sign that the reference was followed.
    snapshot.source_definitions = {Source(L"src_group", SourceType::Group), Source(L"src_shared", SourceType::Solid),
                                   Source(L"src_own", SourceType::Solid), Source(L"src_ref", SourceType::Solid)};
    // Tests pick items by index: 0 is the group, 3 is itm_a and 4 is itm_c. New items have to go
    // at the end. itm_b and itm_a share display order 2 and stand in reverse id order, so the
    // tie-break by id shows in the result.
    snapshot.scene_items = {Item(L"itm_group", L"src_group", L"", 0),
                            Item(L"itm_b", L"src_shared", L"itm_group", 2),
                            Item(L"itm_free", L"src_shared", L"", 1),
                            Item(L"itm_a", L"src_shared", L"itm_group", 2),
                            Item(L"itm_c", L"src_own", L"itm_group", 1)};
    // itm_a still shows src_shared but refers to src_ref. This splits where its source record
    // comes from and where its filters come from.
    snapshot.scene_items[3].shared_source_id = L"src_ref";
    // It names the same group as its parent and has the lowest order, so it would come first among
    // the members if the scene were ignored.
    SceneItemRecord elsewhere = Item(L"itm_other_scene", L"src_own", L"itm_group", 0);
    elsewhere.scene_id = L"scn_other";
    snapshot.scene_items.push_back(elsewhere);
    // The states of different items are mixed on purpose: a capture has to pick by item id and
    // cannot rely on neighbouring rows. The 99 belongs to the free item and must not turn up in
    // the group.
    snapshot.scene_item_layout_states = {State(L"lay_1", L"itm_a", 1),     State(L"lay_1", L"itm_group", 10),
                                         State(L"lay_1", L"itm_free", 99), State(L"lay_2", L"itm_a", 2),
                                         State(L"lay_1", L"itm_c", 30),    State(L"lay_2", L"itm_group", 20),
                                         State(L"lay_1", L"itm_b", 40)};
    // The last node carries the id itm_a under the kind Scene, so it would slip into that member's
    // filters if the owner id alone were matched. The nodes for src_shared and itm_free test the
    // border between the group and the free item beside it.
    snapshot.filter_nodes = {
        Filter(L"flt_shared", FilterNodeOwnerKinds::Source, L"src_shared"),
        Filter(L"flt_audio", FilterNodeOwnerKinds::AudioInput, L"src_shared"),
        Filter(L"flt_ref", FilterNodeOwnerKinds::Source, L"src_ref"),
        Filter(L"flt_item_a", FilterNodeOwnerKinds::SceneItem, L"itm_a"),
        Filter(L"flt_free", FilterNodeOwnerKinds::SceneItem, L"itm_free"),
        Filter(L"flt_group", FilterNodeOwnerKinds::SceneItemAsSource, L"itm_group"),
        Filter(L"flt_group_source", FilterNodeOwnerKinds::Source, L"src_group"),
        Filter(L"flt_scene", FilterNodeOwnerKinds::Scene, L"itm_a"),
    };
    return snapshot;
}

TEST(SceneItemCopy, AGroupCaptureGivesEachMemberItsOwnStatesAndFilters)
{
    const DomainSnapshot snapshot = GroupWorkspace();
    SceneItemCopyRecord copy;
    ASSERT_TRUE(CaptureSceneItemCopy(snapshot, snapshot.scene_items[0], copy).Succeeded());

    EXPECT_EQ(Xs(copy.layout_states), (std::vector<double>{10, 20}));
    EXPECT_EQ(Ids(copy.source_filters), std::vector<std::wstring>{L"flt_group_source"});
    // A filter owned by the item as a source counts as an item filter, whereas one owned by the
    // source record lands in the source filters.
    EXPECT_EQ(Ids(copy.item_filters), std::vector<std::wstring>{L"flt_group"});

    // Members in display order, then by id; the member of another scene is no member.
    ASSERT_EQ(copy.children.size(), 3u);
    EXPECT_EQ(copy.children[0].item.id, L"itm_c");
    EXPECT_EQ(copy.children[1].item.id, L"itm_a");
    EXPECT_EQ(copy.children[2].item.id, L"itm_b");
    const SceneItemCopyRecord& c = copy.children[0];
    const SceneItemCopyRecord& a = copy.children[1];
    const SceneItemCopyRecord& b = copy.children[2];
    EXPECT_EQ(c.source.id, L"src_own");
    EXPECT_EQ(Xs(c.layout_states), std::vector<double>{30});
    // No filter node names src_own or itm_c, so empty lists are right here and nothing is
    // inherited from the group.
    EXPECT_TRUE(c.source_filters.empty());
    EXPECT_TRUE(c.item_filters.empty());
    // A reference item takes the filters of the source it refers to; its audio chain
    // stays that of the source it shows.
    EXPECT_EQ(a.source.id, L"src_shared");
    EXPECT_EQ(Xs(a.layout_states), (std::vector<double>{1, 2}));
    // The order is that of the snapshot, where flt_audio stands before flt_ref. flt_shared is
    // absent because the reference replaces the source's own filters.
    EXPECT_EQ(Ids(a.source_filters), (std::vector<std::wstring>{L"flt_audio", L"flt_ref"}));
    EXPECT_EQ(Ids(a.item_filters), std::vector<std::wstring>{L"flt_item_a"});
    EXPECT_EQ(Xs(b.layout_states), std::vector<double>{40});
    EXPECT_EQ(Ids(b.source_filters), (std::vector<std::wstring>{L"flt_shared", L"flt_audio"}));
    EXPECT_TRUE(b.item_filters.empty());
    for (const SceneItemCopyRecord& member : copy.children)
    {
        EXPECT_TRUE(member.children.empty());
    }

    // A member captured alone gives what it gives inside its group.
    SceneItemCopyRecord alone;
    ASSERT_TRUE(CaptureSceneItemCopy(snapshot, snapshot.scene_items[3], alone).Succeeded());
    // The whole record is compared, so a member's capture may not depend on whether the group or
    // the member itself was asked for.
    EXPECT_EQ(alone, a);
}

TEST(SceneItemCopy, AGroupWithAMissingOrNestedMemberSourceIsRefusedAndOutIsKept)
{
    struct Case
    {
        const char* name;
        const wchar_t* memberSource;
        CoreErrorCode code;
    };
    const Case cases[] = {
        {"missing member source", L"src_gone", CoreErrorCode::InvalidState},
        {"nested group", L"src_group", CoreErrorCode::InvalidState},
    };
    for (const Case& entry : cases)
    {
        DomainSnapshot snapshot = GroupWorkspace();
        // Index 4 is itm_c, the first member in display order. One bad member fails the whole
        // group; it is not skipped.
        snapshot.scene_items[4].source_id = entry.memberSource;
        SceneItemCopyRecord copy;
        // A marker that survives only if the output is left alone on failure. A caller can thus
        // keep an earlier copy in the same variable.
        copy.item.id = L"untouched";
        const CoreResult result = CaptureSceneItemCopy(snapshot, snapshot.scene_items[0], copy);
        EXPECT_EQ(result.code, entry.code) << entry.name;
        EXPECT_EQ(copy.item.id, L"untouched") << entry.name;
    }
    DomainSnapshot snapshot = GroupWorkspace();
    // When the captured item's own source is gone the code is NotFound, while a missing source of
    // a member gives InvalidState.
    snapshot.scene_items[0].source_id = L"src_gone";
    SceneItemCopyRecord copy;
    EXPECT_EQ(CaptureSceneItemCopy(snapshot, snapshot.scene_items[0], copy).code, CoreErrorCode::NotFound);
}

// Items captured together give what each gives alone, a failed capture beside them
// included: a group captured twice, a member alone, a group with a broken member and an
// item whose source is gone.
TEST(SceneItemCopy, CapturesTakenTogetherMatchEachCaptureAlone)
{
    DomainSnapshot snapshot = GroupWorkspace();
    // The workspace already holds six items, so these four take the indexes 6 to 9: the second
    // group, its good member, its broken member and the orphan.
    snapshot.scene_items.push_back(Item(L"itm_group2", L"src_group", L"", 3));
    snapshot.scene_items.push_back(Item(L"itm_d", L"src_own", L"itm_group2", 0));
    snapshot.scene_items.push_back(Item(L"itm_broken", L"src_gone", L"itm_group2", 1));
    snapshot.scene_items.push_back(Item(L"itm_orphan", L"src_gone", L"", 4));
    snapshot.scene_item_layout_states.push_back(State(L"lay_1", L"itm_group2", 50));
    // The pointers are taken after the last item is appended, because growing the vector could
    // move its elements and leave them dangling. The first group is listed twice to show that a
    // repeated item gets a full copy both times.
    const std::vector<const SceneItemRecord*> items = {&snapshot.scene_items[0], &snapshot.scene_items[3],
                                                       &snapshot.scene_items[6], &snapshot.scene_items[0],
                                                       &snapshot.scene_items[9]};
    std::vector<SceneItemCopyRecord> copies;
    const std::vector<CoreResult> results = CaptureSceneItemCopies(snapshot, items, copies);
    ASSERT_EQ(results.size(), items.size());
    ASSERT_EQ(copies.size(), items.size());
    // Results stand in the order of the request. The failures at positions 2 and 4 do not stop the
    // items after them or shift the slots.
    const CoreErrorCode expected[] = {CoreErrorCode::Ok, CoreErrorCode::Ok, CoreErrorCode::InvalidState,
                                      CoreErrorCode::Ok, CoreErrorCode::NotFound};
    for (std::size_t index = 0; index < items.size(); ++index)
    {
        SceneItemCopyRecord alone;
        const CoreResult single = CaptureSceneItemCopy(snapshot, *items[index], alone);
        EXPECT_EQ(results[index].code, expected[index]) << index;
        EXPECT_EQ(results[index].code, single.code) << index;
        // A failed item leaves a default record in its slot, not a partly filled one.
        EXPECT_EQ(copies[index], single.Succeeded() ? alone : SceneItemCopyRecord{}) << index;
    }
    // Comparing the two ways of capturing would also pass if both lost the members, so the count
    // is checked directly.
    EXPECT_EQ(copies[0].children.size(), 3u);
}

} // namespace
} // namespace Orvex::Native::Core
