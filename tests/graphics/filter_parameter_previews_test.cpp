/*
 * Covers two kinds of change laid over a committed scene state: previews of single filter
 * parameters and replacements of whole filter chains. FilterCommitRevisions is fed the committed
 * states in turn and tracks at which revision a parameter last changed;
 * ApplyFilterParameterPreviews then writes only previews that no commit has acknowledged. Chain
 * updates wait in a pending map with one entry per owner, come out in revision order and are
 * written by ReplaceOwnerFilterChain. Several tests also check that untouched sources and scenes
 * stay shared with the state they were copied from.
 */
#include "runtime/graphics/FilterParameterPreviews.h"

#include "support/FilterNodeBuilders.h"
#include "support/SceneItemBuilders.h"
#include "support/SceneStateBuilders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Graphics;
using namespace Orvex::Tests::Graphics;

// A state of revision `revision` whose source "src" holds the node "n" of kind "orvex_crop".
SceneRenderState StateOf(std::uint64_t revision, std::vector<SceneRenderFilterParameter> parameters,
                         std::wstring kind = L"orvex_crop", bool enabled = true)
{
    // The node id is n in each state, so successive states from here count as changes to one node
    // and not as different nodes.
    SceneRenderFilterNode node = FilterNode(std::move(kind), {}, L"n");
    node.parameters = std::move(parameters);
    node.enabled = enabled;
    SceneRenderState state = StateWith({SourceWithFilters({node})}, {});
    state.generation = revision;
    state.generationSet = true;
    return state;
}

FilterParameterPreviewDelta Preview(std::uint64_t revision, SceneRenderFilterParameter parameter,
                                    std::wstring node = L"n")
{
    return {std::move(node), std::move(parameter), revision};
}

// Commits `states` one after the other, from an empty state.
FilterCommitRevisions CommitAll(const std::vector<SceneRenderState>& states)
{
    FilterCommitRevisions revisions;
    SceneRenderState committed;
    for (const SceneRenderState& next : states)
    {
        // Reconcile needs the nodes of the state before and the state that follows, so committed
        // may move on only after the call; the other way round would compare a state with itself
        // and find no change.
        revisions.Reconcile(CollectFilterNodes(committed), next);
        committed = next;
    }
    return revisions;
}

TEST(FilterParameterPreviews, APreviewLivesUntilACommitAtLeastAsNewCarriesItsParameter)
{
    const auto left = [](double value) { return Real(L"left", value); };
    struct Case
    {
        const char* name;
        std::vector<SceneRenderState> commits;
        bool acknowledged;
    };
    // The preview tested has revision 5. What counts is the revision at which left last changed:
    // in the third case it was set at 1 and merely repeated at 6, so 1 < 5 leaves the preview
    // alive. A new node, a new kind or disabling the node counts as a change of its parameters,
    // and without the node there is nothing left to preview.
    const std::vector<Case> cases = {
        {"older commit changing the parameter", {StateOf(1, {left(0)}), StateOf(4, {left(10)})}, false},
        {"commit of the same revision changing it", {StateOf(1, {left(0)}), StateOf(5, {left(10)})}, true},
        {"newer commit keeping the value", {StateOf(1, {left(0)}), StateOf(6, {left(0)})}, false},
        {"newer commit removing the parameter", {StateOf(1, {left(0)}), StateOf(6, {})}, true},
        {"newer commit adding the parameter", {StateOf(1, {}), StateOf(6, {left(3)})}, true},
        {"newer commit where the node is new", {StateOf(6, {left(0)})}, true},
        {"newer commit changing the node kind", {StateOf(1, {left(0)}), StateOf(5, {left(0)}, L"orvex_border")}, true},
        {"newer commit disabling the node", {StateOf(1, {left(0)}), StateOf(5, {left(0)}, L"orvex_crop", false)}, true},
        {"older commit where the node is new", {StateOf(4, {left(0)})}, false},
        {"commit without the node", {StateOf(1, {left(0)}), StateWith({}, {})}, true},
        {"other parameter changed later", {StateOf(1, {left(0), Real(L"top", 0)}), StateOf(9, {left(0), Real(L"top", 1)})}, false},
    };
    for (const Case& test : cases)
    {
        const FilterCommitRevisions revisions = CommitAll(test.commits);
        EXPECT_EQ(revisions.IsAcknowledged(Preview(5, left(20))), test.acknowledged) << test.name;
    }
}

TEST(FilterParameterPreviews, AValueChangeIsComparedByKindAndValueNotJustByName)
{
    // Same name and number, other kind: a change.
    FilterCommitRevisions revisions =
        CommitAll({StateOf(1, {Real(L"left", 1)}), StateOf(7, {Int(L"left", 1)})});
    // The number 1 is the same but its kind went from Real to Int, so comparing numbers alone
    // would miss the change and the preview would stay.
    EXPECT_TRUE(revisions.IsAcknowledged(Preview(7, Int(L"left", 1))));
    // A text value change counts as well.
    revisions = CommitAll({StateOf(1, {Text(L"mode", L"a")}), StateOf(7, {Text(L"mode", L"b")})});
    EXPECT_TRUE(revisions.IsAcknowledged(Preview(7, Text(L"mode", L"b"))));
}

TEST(FilterParameterPreviews, AnAcknowledgedPairCountsFromItsRevision)
{
    FilterCommitRevisions revisions = CommitAll({StateOf(1, {Real(L"left", 0)})});
    // Sets the pair of n and left to revision 9 without a commit. That covers a preview of 9,
    // while one of revision 10 is newer and stays.
    revisions.SetParameterRevision(L"n", L"left", 9);
    EXPECT_TRUE(revisions.IsAcknowledged(Preview(9, Real(L"left", 4))));
    EXPECT_FALSE(revisions.IsAcknowledged(Preview(10, Real(L"left", 4))));
    // Another parameter of the node is not acknowledged by it.
    EXPECT_FALSE(revisions.IsAcknowledged(Preview(9, Real(L"top", 4))));
    revisions.Clear();
    EXPECT_TRUE(revisions.IsAcknowledged(Preview(9, Real(L"top", 4)))) << "no node is committed any more";
}

TEST(FilterParameterPreviews, PreviewsAreLaidOverEveryChainHoldingTheNodeAndRaiseTheRevision)
{
    // One node id sits in three chains: the source's, the item's own and the item's source chain.
    // The last one starts without parameters, so thickness has to be added there and replaced in
    // the other two.
    SceneRenderItem item = PlacedItem(L"i", L"src", 0, 0, 0);
    item.filters = {FilterNode(L"orvex_border", {Real(L"thickness", 1)}, L"n")};
    item.sourceFilters = {FilterNode(L"orvex_border", {}, L"n")};
    SceneRenderState committed = StateWith(
        {SourceWithFilters({FilterNode(L"orvex_border", {Real(L"thickness", 1)}, L"n")}), Source(L"other")},
        {Scene(L"main", {item}), Scene(L"untouched", {})});
    committed.generation = 4;
    FilterCommitRevisions revisions;
    // Reconciling from an empty list makes the nodes new at revision 4, below the previews at 6
    // and 8, so these two are still pending.
    revisions.Reconcile({}, committed);

    FilterParameterPreviewMap previews;
    previews[{L"n", L"thickness"}] = Preview(8, Real(L"thickness", 6));
    previews[{L"n", L"colour"}] = Preview(6, Int(L"colour", 3));
    previews[{L"gone", L"x"}] = Preview(20, Int(L"x", 1), L"gone"); // its node is not committed: dropped

    SceneRenderState presented = committed;
    ApplyFilterParameterPreviews(presented, previews, revisions);

    // The highest revision among the previews that were applied: 8 from thickness. The 20 of the
    // dropped preview must not count, or the state would claim a revision it does not contain.
    EXPECT_EQ(presented.generation, 8u);
    const auto expectPreviewed = [](const std::vector<SceneRenderFilterNode>& chain, const char* where) {
        ASSERT_EQ(chain.size(), 1u) << where;
        const auto& parameters = chain[0].parameters;
        const auto thickness = std::find_if(parameters.begin(), parameters.end(),
                                            [](const auto& p) { return p.key == L"thickness"; });
        ASSERT_NE(thickness, parameters.end()) << where;
        EXPECT_EQ(thickness->doubleValue, 6.0) << where;
        EXPECT_TRUE(std::any_of(parameters.begin(), parameters.end(),
                                [](const auto& p) { return p.key == L"colour" && p.int64Value == 3; }))
            << where;
        EXPECT_EQ(parameters.size(), 2u) << where << ": replaced in place, appended once";
    };
    expectPreviewed(presented.sources[0].filters, "source chain");
    expectPreviewed(presented.scenes[0].items[0].filters, "item chain");
    expectPreviewed(presented.scenes[0].items[0].sourceFilters, "item source chain");
    // The committed state keeps its chains, and what holds no previewed node stays shared.
    EXPECT_EQ(committed.sources[0].filters[0].parameters.size(), 1u);
    EXPECT_EQ(committed.sources[0].filters[0].parameters[0].doubleValue, 1.0);
    EXPECT_TRUE(presented.sources.SharesElementWith(committed.sources, 1));
    EXPECT_TRUE(presented.scenes.SharesElementWith(committed.scenes, 1));
}

TEST(FilterParameterPreviews, AcknowledgedPreviewsLeaveTheStateAlone)
{
    SceneRenderState committed = StateOf(9, {Real(L"left", 2)});
    FilterCommitRevisions revisions;
    // The node is new at revision 9 and the preview is of 9 as well, so the commit has caught up
    // with it and the committed 2 wins over 50.
    revisions.Reconcile({}, committed);
    FilterParameterPreviewMap previews;
    previews[{L"n", L"left"}] = Preview(9, Real(L"left", 50));
    SceneRenderState presented = committed;
    ApplyFilterParameterPreviews(presented, previews, revisions);
    EXPECT_EQ(presented.generation, 9u);
    EXPECT_EQ(presented.sources[0].filters[0].parameters[0].doubleValue, 2.0);
    EXPECT_TRUE(presented.sources.SharesStorageWith(committed.sources));
}

TEST(FilterParameterPreviews, APreviewedCropRemeasuresTheItemsShowingTheSource)
{
    // The item refers to a picture of 200 × 100. Cutting 50 from the left of the source leaves 200
    // - 50 = 150 in width; the height is not touched.
    SceneRenderItem item = PlacedItem(L"i", L"src", 0, 0, 0, 1, 1);
    item.naturalWidth = 200;
    item.naturalHeight = 100;
    item.referenceWidth = 200;
    item.referenceHeight = 100;
    SceneRenderItem sourceless = item;
    sourceless.id = L"j";
    sourceless.sourceId = L"missing";
    SceneRenderState committed =
        StateWith({SourceWithFilters({FilterNode(L"orvex_crop", {Real(L"left", 0)}, L"n")})},
                  {Scene(L"main", {item, sourceless})});
    committed.generation = 1;
    FilterCommitRevisions revisions;
    revisions.Reconcile({}, committed);
    FilterParameterPreviewMap previews;
    previews[{L"n", L"left"}] = Preview(2, Real(L"left", 50));

    SceneRenderState presented = committed;
    ApplyFilterParameterPreviews(presented, previews, revisions);
    EXPECT_EQ(presented.scenes[0].items[0].referenceWidth, 150.0);
    EXPECT_EQ(presented.scenes[0].items[0].referenceHeight, 100.0);
    EXPECT_EQ(presented.scenes[0].items[1].referenceWidth, 200.0) << "an item without its source keeps its extent";
    EXPECT_EQ(committed.scenes[0].items[0].referenceWidth, 200.0);
}

TEST(FilterParameterPreviews, LinkedScenesTakeTheirOriginItemsPlacement)
{
    SceneRenderItem original = PlacedItem(L"a", L"src", 0, 40, 30, 2, 3);
    original.naturalWidth = 640;
    original.cropLeft = 5;
    SceneRenderItem copy = PlacedItem(L"copy-a", L"src", 0, 0, 0);
    copy.originItemId = L"a";
    copy.naturalWidth = 10;
    SceneRenderItem unrelated = PlacedItem(L"b", L"src", 1, 7, 7);
    SceneRenderScene linked = Scene(L"grid", {copy, unrelated});
    // The scene names main as its origin and the copied item names a, so the copy takes the
    // placement of a. The item b names no origin item and keeps x = 7.
    linked.originSceneId = L"main";
    SceneRenderScene otherLayout = linked;
    // No scene called main exists on layout M, so the link finds nothing there and the copy keeps
    // its own x of 0.
    otherLayout.layoutId = L"M";
    SceneRenderState state = StateWith({Source(L"src")}, {Scene(L"main", {original}), linked, otherLayout});

    ApplyLinkedItemGeometry(state);
    const SceneRenderItem& placed = state.scenes[1].items[0];
    EXPECT_EQ(placed.x, 40.0);
    EXPECT_EQ(placed.y, 30.0);
    EXPECT_EQ(placed.horizontalScale, 2.0);
    EXPECT_EQ(placed.cropLeft, 5.0);
    EXPECT_EQ(placed.naturalWidth, 10.0) << "the natural size stays the item's own";
    EXPECT_EQ(state.scenes[1].items[1].x, 7.0);
    EXPECT_EQ(state.scenes[2].items[0].x, 0.0) << "the origin is looked up on the scene's own layout";
}

// The chain holds a single node called new, which the tests below look for to see which chains
// were replaced.
SceneRenderFilterChainUpdate Update(SceneRenderFilterOwnerKind kind, std::wstring owner, std::uint64_t revision,
                                    std::vector<std::pair<std::wstring, std::wstring>> pairs = {})
{
    SceneRenderFilterChainUpdate update;
    update.ownerKind = kind;
    update.ownerId = std::move(owner);
    update.revision = revision;
    update.idPairs = std::move(pairs);
    update.nodes = {FilterNode(L"orvex_border", {}, L"new")};
    return update;
}

TEST(FilterChainUpdates, APendingUpdateIsReplacedByOneNotOlderAndInheritsItsPairs)
{
    PendingFilterChainUpdates pending;
    const auto source = SceneRenderFilterOwnerKind::Source;
    EXPECT_TRUE(QueueFilterChainUpdate(pending, Update(source, L"s", 5, {{L"n", L"a"}})));
    // Revision 3 is older than the pending 5 and is refused as a whole; its pair with old does not
    // show up in the merged list below either.
    EXPECT_FALSE(QueueFilterChainUpdate(pending, Update(source, L"s", 3, {{L"n", L"old"}})));
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending.begin()->second.revision, 5u);

    // An equal revision does replace. The pairs of the new update come first and those of the
    // replaced one follow, so neither mapping of n is lost.
    EXPECT_TRUE(QueueFilterChainUpdate(pending, Update(source, L"s", 5, {{L"n", L"b"}})));
    const std::vector<std::pair<std::wstring, std::wstring>> inherited = {{L"n", L"b"}, {L"n", L"a"}};
    EXPECT_EQ(pending.begin()->second.idPairs, inherited);

    // The same id under another owner kind is another owner.
    EXPECT_TRUE(QueueFilterChainUpdate(pending, Update(SceneRenderFilterOwnerKind::Scene, L"s", 1)));
    // r is queued after s but has the same revision 5, so the id decides and the result does not
    // depend on the order of arrival.
    EXPECT_TRUE(QueueFilterChainUpdate(pending, Update(source, L"r", 5)));
    const std::vector<SceneRenderFilterChainUpdate> ordered = TakeFilterChainUpdatesInOrder(pending);
    EXPECT_TRUE(pending.empty());
    ASSERT_EQ(ordered.size(), 3u);
    EXPECT_EQ(ordered[0].ownerKind, SceneRenderFilterOwnerKind::Scene) << "lowest revision first";
    EXPECT_EQ(ordered[1].ownerId, L"r") << "then by owner id";
    EXPECT_EQ(ordered[2].ownerId, L"s");
}

TEST(FilterChainUpdates, EachOwnerKindReplacesItsOwnChains)
{
    // The ids overlap on purpose: two sources are called s, and the item, both scenes and the
    // shared id of s2 are called i. A replacement that matched by id without looking at the owner
    // kind would reach chains that are checked to stay empty.
    SceneRenderSource plain = Source(L"s");
    SceneRenderSource copy = Source(L"s-copy");
    copy.originSourceId = L"s";
    SceneRenderSource shared = Source(L"s2");
    shared.sharedSourceId = L"i";
    SceneRenderSource sharedNamedS = Source(L"s");
    sharedNamedS.sharedSourceId = L"other";
    SceneRenderItem item = PlacedItem(L"i", L"s", 0, 0, 0);
    SceneRenderItem itemCopy = PlacedItem(L"i-copy", L"s", 0, 0, 0);
    itemCopy.originItemId = L"i";
    SceneRenderScene scene = Scene(L"i", {item, itemCopy}); // a scene that happens to share the item's id
    SceneRenderScene instance = Scene(L"i", {});
    instance.renderInstance = 1;
    const SceneRenderState base = StateWith({plain, copy, shared, sharedNamedS}, {scene, instance});
    const auto hasNew = [](const std::vector<SceneRenderFilterNode>& chain) {
        return chain.size() == 1 && chain[0].id == L"new";
    };

    SceneRenderState state = base;
    ReplaceOwnerFilterChain(state, Update(SceneRenderFilterOwnerKind::Source, L"s", 2));
    EXPECT_TRUE(hasNew(state.sources[0].filters));
    EXPECT_TRUE(hasNew(state.sources[1].filters)) << "a copy follows its origin";
    EXPECT_FALSE(hasNew(state.sources[2].filters));
    EXPECT_FALSE(hasNew(state.sources[3].filters)) << "a shared source is not its own owner";
    EXPECT_TRUE(state.scenes.SharesStorageWith(base.scenes));

    state = base;
    // The item and its copy get the chain as their own filters. The item's source chain and the
    // scene, which is also called i, stay empty.
    ReplaceOwnerFilterChain(state, Update(SceneRenderFilterOwnerKind::SceneItem, L"i", 2));
    EXPECT_TRUE(hasNew(state.scenes[0].items[0].filters));
    EXPECT_TRUE(hasNew(state.scenes[0].items[1].filters));
    EXPECT_TRUE(state.scenes[0].items[0].sourceFilters.empty());
    EXPECT_TRUE(state.scenes[0].filters.empty());

    state = base;
    // The second scene differs by its renderInstance of 1 and is skipped although its id is i too.
    ReplaceOwnerFilterChain(state, Update(SceneRenderFilterOwnerKind::Scene, L"i", 2));
    EXPECT_TRUE(hasNew(state.scenes[0].filters));
    EXPECT_TRUE(state.scenes[1].filters.empty()) << "a render instance is derived";
    EXPECT_TRUE(state.scenes[0].items[0].filters.empty());

    state = base;
    // A shared owner is matched by sharedSourceId on sources, here s2, and by the item's id on
    // items, where the chain goes into sourceFilters and not into filters.
    ReplaceOwnerFilterChain(state, Update(SceneRenderFilterOwnerKind::SharedOwner, L"i", 2));
    EXPECT_TRUE(hasNew(state.sources[2].filters));
    EXPECT_FALSE(hasNew(state.sources[0].filters));
    EXPECT_TRUE(hasNew(state.scenes[0].items[0].sourceFilters));
    EXPECT_TRUE(state.scenes[0].items[0].filters.empty());
}

TEST(FilterChainUpdates, ASourceUpdateSetsItsEdgeReference)
{
    // s has no setting for the edge reference and t has one, so the two calls go through both
    // adding and replacing.
    SceneRenderSource without = Source(L"s");
    SceneRenderSource with = Source(L"t");
    with.settings = {Text(L"filters.visual.edgeReference", L"current"), Int(L"other", 1)};
    SceneRenderState state = StateWith({without, with}, {});
    SceneRenderFilterChainUpdate update = Update(SceneRenderFilterOwnerKind::Source, L"s", 2);
    update.edgeReference = L"original";
    ReplaceOwnerFilterChain(state, update);
    update.ownerId = L"t";
    ReplaceOwnerFilterChain(state, update);
    ASSERT_EQ(state.sources[0].settings.size(), 1u);
    EXPECT_EQ(state.sources[0].settings[0].key, L"filters.visual.edgeReference");
    EXPECT_EQ(state.sources[0].settings[0].kind, SceneRenderValueText);
    EXPECT_EQ(state.sources[0].settings[0].textValue, L"original");
    // UsesCurrentFilterEdges goes by the first setting with this key, so a value appended after
    // the old one would have no effect.
    ASSERT_EQ(state.sources[1].settings.size(), 2u) << "replaced, not appended";
    EXPECT_EQ(state.sources[1].settings[0].textValue, L"original");
}

TEST(FilterChainUpdates, CollectedNodesFollowSourcesThenScenesWithEachItemsSourceChainFirst)
{
    SceneRenderItem item = PlacedItem(L"i", L"s", 0, 0, 0);
    item.filters = {FilterNode(L"k", {}, L"item")};
    item.sourceFilters = {FilterNode(L"k", {}, L"itemSource")};
    SceneRenderScene scene = Scene(L"main", {item});
    scene.filters = {FilterNode(L"k", {}, L"scene")};
    const SceneRenderState state = StateWith({SourceWithFilters({FilterNode(L"k", {}, L"source")})}, {scene});
    // Each node's id names the chain it sits in, so the list of ids shows the order of the walk.
    std::vector<std::wstring> ids;
    for (const SceneRenderFilterNode& node : CollectFilterNodes(state))
    {
        ids.push_back(node.id);
    }
    EXPECT_EQ(ids, (std::vector<std::wstring>{L"source", L"scene", L"itemSource", L"item"}));
}

} // namespace
