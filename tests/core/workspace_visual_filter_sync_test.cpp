/*
 * Checks that sources showing the same scene share one chain of visual filters while sync is on,
 * and when a placement may use Solo. Each test starts with two linked Scene sources and a third on
 * another scene as the control. Filter edits and the sync are separate session calls, so a test
 * that wants an edit spread either runs the sync itself, with the state from before the edit, or
 * uses a call that spreads on its own. Results are read from the state afterwards.
 */
#include "tests/core/support/N_SessionFixture.h"

#include "runtime/core/domain/SourceSettingAccess.h"
#include "runtime/core/workspace/WorkspaceLookups.h"

#include <gtest/gtest.h>

#include <functional>

#include <string>
#include <vector>

namespace Orvex::Native::Core
{
namespace
{

using Testing::FailsWith;

constexpr wchar_t kScroll[] = L"orvex_source_scroll";

// Two synchronised Scene sources of the main collection showing the main scene, and a
// third showing another scene.
class VisualFilterSync : public Testing::SessionTest
{
protected:
    void SetUp() override
    {
        AddScene(L"scn_stage", L"Stage", 3);
        for (const wchar_t* id : {L"src_one", L"src_two", L"src_three"})
        {
            // The settings are written through the reference AddSource returns, so each source is
            // finished before the next is added, and all of them before Load.
            SourceDefinitionRecord& source = AddSource(id, 14);
            const bool third = std::wstring_view(id) == L"src_three";
            source.settings.push_back({L"sceneId", SettingValue::Text(third ? L"scn_stage" : L"scn_main")});
            source.settings.push_back({L"filters.visual.sync", SettingValue::Boolean(true)});
        }
        Load();
    }

    // The returned pointers lead into the given state, in its filter_nodes order. The caller has
    // to keep that state alive and fetch the chain again after assigning to it.
    std::vector<const FilterNodeRecord*> ChainOf(const DomainSnapshot& state, std::wstring_view owner) const
    {
        std::vector<const FilterNodeRecord*> chain;
        for (const FilterNodeRecord& node : state.filter_nodes)
        {
            if (node.owner_id == owner && node.owner_kind == FilterNodeOwnerKinds::Source)
            {
                chain.push_back(&node);
            }
        }
        return chain;
    }

    // A filter edit on src_one followed by the sync the core session runs after it.
    void EditThenSync(const std::function<void()>& edit)
    {
        // Copied before the edit runs, since the sync needs the earlier state alongside the new
        // one.
        const DomainSnapshot previous = State();
        edit();
        ASSERT_TRUE(Testing::Succeeds(session_.SyncLinkedVisualFilters(previous)));
    }
};

TEST_F(VisualFilterSync, LinkedSourcesShareOneChainAndKeepTheirNodeIdsOnParameterEdits)
{
    FilterNodeRecord node;
    EditThenSync([&] { ASSERT_TRUE(session_.CreateFilterNode(1, L"src_one", kScroll, node).Succeeded()); });
    DomainSnapshot state = State();
    auto copies = ChainOf(state, L"src_two");
    ASSERT_EQ(copies.size(), 1u);
    // Kept to show that a later parameter edit changes the copy in place: the chain is fetched
    // again below and must still have this id.
    const std::wstring copyId = copies.front()->id;
    EXPECT_NE(copyId, node.id);
    EXPECT_TRUE(copyId.starts_with(L"flt_"));
    EXPECT_EQ(copies.front()->node_kind, kScroll);
    EXPECT_TRUE(ChainOf(state, L"src_three").empty());
    // Adding a filter also sets the edge reference on the linked source, without an edge call.
    EXPECT_EQ(SourceSettingText(Find(state.source_definitions, L"src_two")->settings, L"filters.visual.edgeReference"),
              L"current");

    // Two edits share one sync, so the new parameter value and the new name have to arrive in a
    // single pass.
    EditThenSync([&] {
        ASSERT_TRUE(session_.SetFilterNodeParameter(node.id, {L"speed_x", SettingValue::Double(42)}).Succeeded());
        ASSERT_TRUE(session_.RenameFilterNode(node.id, L"Drift").Succeeded());
    });
    state = State();
    copies = ChainOf(state, L"src_two");
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies.front()->id, copyId);
    EXPECT_EQ(copies.front()->name, L"Drift");
    // Reads the first parameter without checking its id, so it relies on speed_x leading the list
    // for this filter kind.
    EXPECT_EQ(copies.front()->parameters.front().value.doubleValue, 42.0);
}

TEST_F(VisualFilterSync, TurningSyncOnSpreadsTheChainAndTheFlagToEveryLinkedSource)
{
    ASSERT_TRUE(session_.SetSourceVisualFilterSync(L"src_one", false).Succeeded());
    for (const wchar_t* id : {L"src_one", L"src_two"})
    {
        // The last argument is the fallback and is the opposite of the expected value, so a
        // missing setting fails the check instead of passing it.
        EXPECT_FALSE(SourceSettingBoolean(Find(State().source_definitions, id)->settings, L"filters.visual.sync", true));
    }
    EXPECT_TRUE(SourceSettingBoolean(Find(State().source_definitions, L"src_three")->settings, L"filters.visual.sync",
                                     false));
    FilterNodeRecord node;
    // Created while sync is off and with no sync run, so the filter is on src_two alone. Switching
    // sync on from src_two then copies its chain to src_one.
    ASSERT_TRUE(session_.CreateFilterNode(1, L"src_two", kScroll, node).Succeeded());
    ASSERT_TRUE(session_.SetSourceVisualFilterSync(L"src_two", true).Succeeded());
    const DomainSnapshot state = State();
    for (const wchar_t* id : {L"src_one", L"src_two"})
    {
        EXPECT_TRUE(SourceSettingBoolean(Find(state.source_definitions, id)->settings, L"filters.visual.sync", false));
        EXPECT_EQ(ChainOf(state, id).size(), 1u) << id;
    }
    EXPECT_TRUE(ChainOf(state, L"src_three").empty());
    EXPECT_EQ(session_.SetSourceVisualFilterSync(L"src_gone", true).code, CoreErrorCode::NotFound);
}

TEST_F(VisualFilterSync, ANonSceneSourceAndAnEmptySceneIdLinkOnlyThemselves)
{
    snapshot_ = State();
    AddSource(L"src_video", 0);
    SourceDefinitionRecord& blank = AddSource(L"src_blank_a", 14);
    blank.settings.push_back({L"sceneId", SettingValue::Text(L"scn_main")});
    Load();
    ASSERT_TRUE(session_.SetSourceVisualFilterSync(L"src_video", true).Succeeded());
    EXPECT_TRUE(SourceSettingBoolean(Find(State().source_definitions, L"src_video")->settings, L"filters.visual.sync",
                                     false));

    SourceDefinitionRecord a = *Find(snapshot_.source_definitions, L"src_one");
    SourceDefinitionRecord b = *Find(snapshot_.source_definitions, L"src_two");
    EXPECT_TRUE(SameVisualFilterSource(a, b));
    // The same scene in another collection is not a link. The id is put back afterwards so that
    // the next comparison turns on the settings alone.
    b.collection_id = L"col_other";
    EXPECT_FALSE(SameVisualFilterSource(a, b));
    b.collection_id = a.collection_id;
    // With no sceneId on either side the two are equally blank, but a missing scene links nothing;
    // a source still matches itself.
    a.settings.clear();
    b.settings.clear();
    EXPECT_FALSE(SameVisualFilterSource(a, b));
    EXPECT_TRUE(SameVisualFilterSource(a, a));
}

TEST_F(VisualFilterSync, EdgesFollowTheSyncSwitch)
{
    // false is stored as "original" and true as "current"; src_two gets the value too because sync
    // is on for the pair.
    ASSERT_TRUE(session_.SetSourceVisualFilterEdges(L"src_one", false).Succeeded());
    DomainSnapshot state = State();
    for (const wchar_t* id : {L"src_one", L"src_two"})
    {
        EXPECT_EQ(SourceSettingText(Find(state.source_definitions, id)->settings, L"filters.visual.edgeReference"),
                  L"original");
    }
    EXPECT_TRUE(SourceSettingText(Find(state.source_definitions, L"src_three")->settings,
                                  L"filters.visual.edgeReference")
                    .empty());
    ASSERT_TRUE(session_.SetSourceVisualFilterEdges(L"src_three", true).Succeeded());
    state = State();
    EXPECT_EQ(SourceSettingText(Find(state.source_definitions, L"src_three")->settings,
                                L"filters.visual.edgeReference"),
              L"current");
    EXPECT_EQ(SourceSettingText(Find(state.source_definitions, L"src_one")->settings, L"filters.visual.edgeReference"),
              L"original");

    // Without sync only the named source changes.
    ASSERT_TRUE(session_.SetSourceVisualFilterSync(L"src_one", false).Succeeded());
    ASSERT_TRUE(session_.SetSourceVisualFilterEdges(L"src_one", true).Succeeded());
    state = State();
    EXPECT_EQ(SourceSettingText(Find(state.source_definitions, L"src_two")->settings, L"filters.visual.edgeReference"),
              L"original");
}

TEST_F(VisualFilterSync, ANewSceneSourceInheritsSyncAndTheChain)
{
    FilterNodeRecord node;
    // No sync runs after this edit: the new source gets the flag and the chain during its own
    // creation.
    ASSERT_TRUE(session_.CreateFilterNode(1, L"src_one", kScroll, node).Succeeded());
    SourceDefinitionRecord created;
    ASSERT_TRUE(Testing::Succeeds(session_.CreateSourceDefinition(
        L"Scene", L"Mirror", {{L"sceneId", SettingValue::Text(L"scn_main")}}, created)));
    EXPECT_TRUE(SourceSettingBoolean(created.settings, L"filters.visual.sync", false));
    EXPECT_EQ(ChainOf(State(), created.id).size(), 1u);

    snapshot_ = State();
    // src_three is the only source showing scn_stage, so with its flag off there is no
    // synchronised source to inherit from.
    SetSourceSettingBoolean(Find(snapshot_.source_definitions, L"src_three")->settings, L"filters.visual.sync", false);
    Load();
    SourceDefinitionRecord other;
    ASSERT_TRUE(session_.CreateSourceDefinition(L"Scene", L"Stage", {{L"sceneId", SettingValue::Text(L"scn_stage")}},
                                                other)
                    .Succeeded());
    // Null means the setting is absent, which is stricter than finding it stored as false.
    EXPECT_EQ(FindSourceSetting(other.settings, L"filters.visual.sync"), nullptr);
}

TEST_F(VisualFilterSync, SoloIsRefusedForPlacementsWithoutAPictureOfTheirOwn)
{
    snapshot_ = State();
    AddSource(L"src_mic", 6);
    AddSource(L"src_video", 0);
    AddItem(L"itm_mic", L"src_mic");
    AddItem(L"itm_video", L"src_video");
    Load();
    // Both values are refused, so the kind of source is checked whatever is asked for.
    for (const bool solo : {true, false})
    {
        EXPECT_TRUE(FailsWith(session_.SetSceneItemVisualFilterSolo(L"itm_mic", solo), CoreErrorCode::InvalidState,
                              L"Independent visual effects are unavailable for this source."));
    }
    EXPECT_TRUE(FailsWith(session_.SetSceneItemSoloFilterEdges(L"itm_video", true), CoreErrorCode::InvalidState,
                          L"Enable Solo before changing independent effect edges."));
    // Solo goes on first because the edge call is refused without it. Switching it off again does
    // not clear solo_original_filter_edges.
    ASSERT_TRUE(session_.SetSceneItemVisualFilterSolo(L"itm_video", true).Succeeded());
    ASSERT_TRUE(session_.SetSceneItemSoloFilterEdges(L"itm_video", true).Succeeded());
    ASSERT_TRUE(session_.SetSceneItemVisualFilterSolo(L"itm_video", false).Succeeded());
    const SceneItemRecord item = *Find(State().scene_items, L"itm_video");
    EXPECT_FALSE(item.visual_filter_solo);
    EXPECT_TRUE(item.solo_original_filter_edges);
    EXPECT_TRUE(FailsWith(session_.SetSceneItemVisualFilterSolo(L"itm_gone", true), CoreErrorCode::NotFound,
                          L"The source placement is no longer available."));
}

} // namespace
} // namespace Orvex::Native::Core
