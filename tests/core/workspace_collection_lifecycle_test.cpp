/*
 * Checks what activating and deleting a collection do to a workspace session, including which rows
 * disappear, which collection takes the active role and what a refusal leaves behind. The fixture
 * builds a small workspace through session edits. Tests then take a full copy of the state, call
 * the session, and compare the new state with the copy or with rows filtered from it. Each fixture
 * test calls Build first, because the stored collection ids are empty until then. States that are
 * not built through the creation calls are written straight into the snapshot with Edit. The last
 * test works without a session and calls the layout placement cascade directly on a hand-made
 * snapshot.
 */
#include "runtime/core/filters/FilterCatalog.h"
#include "runtime/core/workspace/WorkspaceSession.h"
#include "runtime/core/workspace/rules/RemovalCascades.h"

#include "tests/core/support/N_FirstRunWorkspace.h"
#include "tests/core/support/N_SessionAssertions.h"
#include "tests/core/support/N_SessionFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace Orvex::Native::Core
{
namespace
{

using Testing::FailsWith;
using Testing::Generic;
using Testing::Succeeds;

// Works for any row type with a collection_id. The result is a copy in the original order, so it
// can be compared with a whole table and stays usable when the rows come from a temporary
// snapshot.
template <typename Rows> Rows RowsOf(const Rows& rows, const std::wstring& collectionId)
{
    Rows found;
    std::copy_if(rows.begin(), rows.end(), std::back_inserter(found),
                 [&](const auto& row) { return row.collection_id == collectionId; });
    return found;
}

// Complement of RowsOf: for a given table and id, every row lands in exactly one of the two. It
// gives the expected table after a deletion, with the surviving rows unchanged and in the same
// order.
template <typename Rows> Rows RowsNotOf(const Rows& rows, const std::wstring& collectionId)
{
    Rows found;
    std::copy_if(rows.begin(), rows.end(), std::back_inserter(found),
                 [&](const auto& row) { return row.collection_id != collectionId; });
    return found;
}

// Keeps row order, so comparing two id lists also checks the sequence and any duplicates.
std::vector<std::wstring> Ids(const auto& rows)
{
    std::vector<std::wstring> ids;
    for (const auto& row : rows)
    {
        ids.push_back(row.id);
    }
    return ids;
}

// A workspace built through the session's own edits: "Main", active with its initial
// layout, then "Bare" without a layout, then "Show" with as many layouts as asked and,
// when asked, "Later" with one layout. A new layout completes every collection with a
// layout of its own, so "Bare" is made last and then moved to its place.
class CollectionLifecycle : public testing::Test
{
protected:
    // The number of layouts differs between tests, so each test calls this itself rather than
    // relying on SetUp. It must run once per fixture, before the id members are read.
    void Build(int showLayouts, bool withLater = false)
    {
        ASSERT_TRUE(Succeeds(Testing::InitializeMainCollection(session_)));
        // Main is the only collection at this point, so the front row is the right one to
        // remember.
        main_ = session_.Snapshot().collections.front().id;
        show_ = AddCollection(L"Show", showLayouts);
        if (withLater)
        {
            later_ = AddCollection(L"Later", 1);
        }
        bare_ = AddCollection(L"Bare", 0);
        // Moves the last collection to index 1 and shifts the others right: Main, Show, Later,
        // Bare becomes Main, Bare, Show, Later. Tests that index the collections or expect a
        // successor by position depend on this order.
        Edit([](DomainSnapshot& state)
             { std::rotate(state.collections.begin() + 1, state.collections.end() - 1, state.collections.end()); });
        // The refusal and successor tests need one collection that owns no layout. Stopping here
        // shows a broken setup before it can look like a wrong session result.
        ASSERT_TRUE(LayoutsOf(bare_).empty());
        ASSERT_TRUE(Testing::Valid(State()));
    }

    // Uses EXPECT instead of ASSERT because a fatal googletest assertion needs a function
    // returning void, while this one returns the new id.
    std::wstring AddCollection(const wchar_t* name, int layouts)
    {
        CollectionRecord made;
        EXPECT_TRUE(Succeeds(session_.CreateCollection(name, made)));
        for (int i = 0; i < layouts; ++i)
        {
            LayoutRecord layout;
            // Numbers start at 1, so two layouts for Show are called "Show 1" and "Show 2".
            layout.name = std::wstring(name) + L" " + std::to_wstring(i + 1);
            LayoutRecord created;
            EXPECT_TRUE(Succeeds(session_.CreateLayout(made.id, layout, created)));
        }
        return made.id;
    }

    // Returns a copy by value. A snapshot kept as "before" is therefore unaffected by later
    // session calls and can be compared with the state afterwards.
    DomainSnapshot State() const { return session_.Snapshot(); }

    // Returns a list rather than one id, so an expectation of a single id fails both when nothing
    // is active and when two collections are active at once.
    std::vector<std::wstring> ActiveCollections() const
    {
        std::vector<std::wstring> ids;
        // Looping over a data member of the returned temporary is fine: binding the member extends
        // the life of the whole snapshot to the end of the loop. Calling a function on the
        // temporary here would not give that guarantee.
        for (const CollectionRecord& collection : State().collections)
        {
            if (collection.is_active)
            {
                ids.push_back(collection.id);
            }
        }
        return ids;
    }

    // Looks at the layouts of all collections together, so a layout left active in a collection
    // that lost the role shows up as an extra id.
    std::vector<std::wstring> ActiveLayouts() const
    {
        std::vector<std::wstring> ids;
        for (const LayoutRecord& layout : State().layouts)
        {
            if (layout.is_active)
            {
                ids.push_back(layout.id);
            }
        }
        return ids;
    }

    // Gives the layouts in model order, which makes index 0 the one activation is expected to
    // choose. The result is empty for a collection without layouts and for one that no longer
    // exists.
    std::vector<std::wstring> LayoutsOf(const std::wstring& collectionId) const
    {
        return Ids(RowsOf(State().layouts, collectionId));
    }

    // Installs the state with the change applied (no check of its own).
    template <typename Change> void Edit(Change change)
    {
        // The change works on a private copy, and the session sees it only when the complete
        // snapshot is put back.
        DomainSnapshot state = State();
        change(state);
        session_.RestoreSnapshot(std::move(state));
    }

    WorkspaceSession session_;
    std::wstring main_;
    std::wstring bare_;
    std::wstring show_;
    // Stays empty unless Build is asked for the extra collection.
    std::wstring later_;
};

// ---- Activation -----------------------------------------------------------------------

TEST_F(CollectionLifecycle, ActivationMakesTheCollectionsFirstLayoutTheActiveOne)
{
    Build(2);
    const std::vector<std::wstring> showLayouts = LayoutsOf(show_);
    ASSERT_EQ(showLayouts.size(), 2u);
    ASSERT_TRUE(Succeeds(session_.SetActiveCollection(show_)));
    EXPECT_EQ(ActiveCollections(), std::vector<std::wstring>{show_});
    EXPECT_EQ(ActiveLayouts(), std::vector<std::wstring>{showLayouts[0]});

    // The first layout in model order takes over even when the second was active.
    Edit(
        [&](DomainSnapshot& state)
        {
            for (LayoutRecord& layout : state.layouts)
            {
                // Exactly one layout in the workspace remains active, the second of Show, which
                // keeps the state valid for the check below.
                layout.is_active = layout.id == showLayouts[1];
            }
        });
    ASSERT_TRUE(Testing::Valid(State()));
    // Show is already the active collection here, so this call shows that activating it again
    // still resets the layout to the first one.
    ASSERT_TRUE(Succeeds(session_.SetActiveCollection(show_)));
    EXPECT_EQ(ActiveLayouts(), std::vector<std::wstring>{showLayouts[0]});

    ASSERT_TRUE(Succeeds(session_.SetActiveCollection(main_)));
    EXPECT_EQ(ActiveCollections(), std::vector<std::wstring>{main_});
    // Comparing with the full layout list of Main works because Main has just its initial layout,
    // and that layout must be active again.
    EXPECT_EQ(ActiveLayouts(), LayoutsOf(main_));
}

TEST_F(CollectionLifecycle, ActivationRefusalsChangeNothing)
{
    Build(1);
    const DomainSnapshot before = State();
    // Bare exists but has no layout to make active, so this is a state error with its own message,
    // unlike the unknown ids below.
    EXPECT_TRUE(
        FailsWith(session_.SetActiveCollection(bare_), CoreErrorCode::InvalidState, L"native.1ad99b4c23197d02"));
    // The last id is a real one with a trailing space, which shows that ids are matched exactly
    // and not trimmed.
    for (const std::wstring& id : {std::wstring(L"col_gone"), std::wstring(), show_ + L" "})
    {
        EXPECT_TRUE(
            FailsWith(session_.SetActiveCollection(id), CoreErrorCode::NotFound, Generic(CoreErrorCode::NotFound)));
    }
    EXPECT_EQ(State(), before);
}

// ---- Deletion -------------------------------------------------------------------------

TEST_F(CollectionLifecycle, DeletingACollectionRemovesEverythingItOwnsAndKeepsTheRest)
{
    Build(2);
    const DomainSnapshot before = State();
    const std::vector<std::wstring> showLayouts = LayoutsOf(show_);
    // Scene items and their layout states are matched through scene and layout ids, so the ids of
    // Show are collected while its rows still exist.
    const std::vector<std::wstring> showScenes = Ids(RowsOf(before.scenes, show_));
    ASSERT_TRUE(Succeeds(session_.DeleteCollection(show_)));
    const DomainSnapshot after = State();
    EXPECT_TRUE(Testing::Valid(after));

    EXPECT_EQ(Ids(after.collections), (std::vector<std::wstring>{main_, bare_}));
    ASSERT_EQ(Ids(before.collections), (std::vector<std::wstring>{main_, bare_, show_}));
    EXPECT_EQ(ActiveCollections(), std::vector<std::wstring>{main_});
    EXPECT_EQ(ActiveLayouts(), LayoutsOf(main_));
// Takes the table name as a token so that the same member can be read from both snapshots and
// printed on failure. The first check demands that Show had rows in the table, since otherwise the
// second would pass without anything being removed.
#define EXPECT_ONLY_OTHERS_KEPT(table)                                                                                 \
    EXPECT_FALSE(RowsOf(before.table, show_).empty()) << #table;                                                       \
    EXPECT_EQ(after.table, RowsNotOf(before.table, show_)) << #table
    EXPECT_ONLY_OTHERS_KEPT(scenes);
    EXPECT_ONLY_OTHERS_KEPT(layouts);
    EXPECT_ONLY_OTHERS_KEPT(multiviews);
    EXPECT_ONLY_OTHERS_KEPT(overlay_channels);
    EXPECT_ONLY_OTHERS_KEPT(underlay_channels);
    EXPECT_ONLY_OTHERS_KEPT(overlay_channel_layers);
    EXPECT_ONLY_OTHERS_KEPT(underlay_channel_layers);
    EXPECT_ONLY_OTHERS_KEPT(overlay_panel_settings);
    EXPECT_ONLY_OTHERS_KEPT(underlay_panel_settings);
    EXPECT_ONLY_OTHERS_KEPT(dynamic_source_groups);
    EXPECT_ONLY_OTHERS_KEPT(saved_scene_transitions);
#undef EXPECT_ONLY_OTHERS_KEPT
    // The shared Replay sources stay; the items placing them in the channel scenes go.
    EXPECT_EQ(after.source_definitions, before.source_definitions);
    std::vector<SceneItemRecord> keptItems;
    std::copy_if(before.scene_items.begin(), before.scene_items.end(), std::back_inserter(keptItems),
                 [&](const SceneItemRecord& item) { return !ContainsId(showScenes, item.scene_id); });
    // Proves that Show really had items to lose, so the comparison that follows cannot succeed on
    // an untouched table.
    ASSERT_LT(keptItems.size(), before.scene_items.size());
    EXPECT_EQ(after.scene_items, keptItems);
    std::vector<SceneItemLayoutStateRecord> keptStates;
    std::copy_if(before.scene_item_layout_states.begin(), before.scene_item_layout_states.end(),
                 std::back_inserter(keptStates),
                 [&](const SceneItemLayoutStateRecord& state) { return !ContainsId(showLayouts, state.layout_id); });
    ASSERT_LT(keptStates.size(), before.scene_item_layout_states.size());
    EXPECT_EQ(after.scene_item_layout_states, keptStates);
}

TEST_F(CollectionLifecycle, TheRowsOnlyACollectionOwnsGoWithIt)
{
    Build(1);
    // These ids are copied out of temporary snapshots before the edit, so the new rows can refer
    // to a scene and a transition that the workspace already holds.
    const std::wstring showScene = RowsOf(State().scenes, show_).front().id;
    const std::wstring mainScene = RowsOf(State().scenes, main_).front().id;
    const std::wstring showTransition = RowsOf(State().saved_scene_transitions, show_).front().id;
    Edit(
        [&](DomainSnapshot& state)
        {
            const auto source = [&](const wchar_t* id, const std::wstring& collection)
            {
                SourceDefinitionRecord record;
                record.id = id;
                record.name = id;
                record.collection_id = collection;
                record.provider_key = L"Video";
                state.source_definitions.push_back(record);
            };
            source(L"src_show", show_);
            source(L"src_main", main_);
            SceneItemRecord item;
            item.id = L"itm_show";
            item.scene_id = showScene;
            item.source_id = L"src_show";
            state.scene_items.push_back(item);
            // Owner kinds 1 and 4 name sources, 2 and 6 items, 3 scenes, 5 an audio mix.
            const auto filter = [&](const wchar_t* id, FilterNodeOwnerKind kind, const std::wstring& owner)
            {
                FilterNodeRecord node;
                node.id = id;
                node.owner_kind = kind;
                node.owner_id = owner;
                // The two audio owner kinds get an audio filter and the others a video one, each
                // with the default parameters of its kind.
                const bool audio = kind == FilterNodeOwnerKinds::AudioInput || kind == FilterNodeOwnerKinds::AudioMix;
                node.node_kind = audio ? L"orvex_audio_compressor" : L"orvex_sharpen";
                EXPECT_TRUE(Succeeds(BuildDefaultFilterParameterValues(node.node_kind, node.parameters)));
                state.filter_nodes.push_back(node);
            };
            filter(L"flt_source", FilterNodeOwnerKinds::Source, L"src_show");
            filter(L"flt_input", FilterNodeOwnerKinds::AudioInput, L"src_show");
            filter(L"flt_item", FilterNodeOwnerKinds::SceneItem, L"itm_show");
            filter(L"flt_item_source", FilterNodeOwnerKinds::SceneItemAsSource, L"itm_show");
            filter(L"flt_scene", FilterNodeOwnerKinds::Scene, showScene);
            // Has the same owner id as the scene filter above but a different owner kind. It is
            // expected to survive, so the cascade has to decide by kind and id together, not by id
            // alone.
            filter(L"flt_mix", FilterNodeOwnerKinds::AudioMix, showScene);
            filter(L"flt_main_source", FilterNodeOwnerKinds::Source, L"src_main");
            filter(L"flt_main_scene", FilterNodeOwnerKinds::Scene, mainScene);

            DynamicContentItemRecord content;
            content.id = L"dci_show";
            content.source_id = L"src_show";
            content.text_content = L"Hello";
            state.dynamic_content_items.push_back(content);

            TriggerRecord trigger;
            trigger.id = L"trg_show";
            trigger.collection_id = show_;
            state.triggers.push_back(trigger);
            DrawToolPresetRecord preset;
            preset.id = L"dtp_show";
            preset.collection_id = show_;
            state.draw_tool_presets.push_back(preset);
            TransitionBoardRuleRecord rule;
            rule.id = L"tbr_show";
            rule.collection_id = show_;
            rule.transition_id = showTransition;
            state.transition_board_rules.push_back(rule);
            OutputProfileRecord output;
            output.id = L"outp_show";
            output.collection_id = show_;
            output.name = L"Show Output";
            state.output_profiles.push_back(output);
            AutoSwitcherRecord switcher;
            switcher.id = L"asw_show";
            switcher.collection_id = show_;
            state.auto_switchers.push_back(switcher);
            SceneGroupRecord group;
            group.id = L"scg_show";
            group.collection_id = show_;
            state.scene_groups.push_back(group);

            // The panel rows of the collection's scenes.
            SceneChannelPanelSceneRecord panel;
            panel.collection_id = show_;
            panel.scene_id = showScene;
            state.overlay_panel_scenes.push_back(panel);
            state.underlay_panel_scenes.push_back(panel);
            SceneChannelExcludedSceneRecord excluded;
            excluded.collection_id = show_;
            excluded.scene_id = showScene;
            state.overlay_excluded_scenes.push_back(excluded);
            state.underlay_excluded_scenes.push_back(excluded);
            SceneChannelAssignmentRecord assignment;
            assignment.collection_id = show_;
            assignment.scene_id = showScene;
            assignment.channel_id = L"A";
            state.overlay_scene_channel_assignments.push_back(assignment);
            assignment.channel_id = L"1";
            state.underlay_scene_channel_assignments.push_back(assignment);
        });
    const DomainSnapshot before = State();
    ASSERT_TRUE(Succeeds(session_.DeleteCollection(show_)));
    const DomainSnapshot after = State();

    std::vector<std::wstring> filters;
    for (const FilterNodeRecord& node : after.filter_nodes)
    {
        filters.push_back(node.id);
    }
    // Of the eight filters added, the five owned by Show's source, item or scene are gone. The mix
    // filter and the two filters of Main remain, in insertion order.
    EXPECT_EQ(filters, (std::vector<std::wstring>{L"flt_mix", L"flt_main_source", L"flt_main_scene"}));
    EXPECT_EQ(Ids(after.source_definitions), Ids(RowsNotOf(before.source_definitions, show_)));
    EXPECT_TRUE(ContainsId(Ids(after.source_definitions), L"src_main"));
    EXPECT_FALSE(ContainsId(Ids(after.scene_items), L"itm_show"));
    // The content row was given no collection id, so it can only go by following its source,
    // src_show.
    EXPECT_TRUE(after.dynamic_content_items.empty());
    EXPECT_EQ(after.triggers, RowsNotOf(before.triggers, show_));
    EXPECT_EQ(after.draw_tool_presets, RowsNotOf(before.draw_tool_presets, show_));
    EXPECT_EQ(after.transition_board_rules, RowsNotOf(before.transition_board_rules, show_));
    EXPECT_EQ(after.output_profiles, RowsNotOf(before.output_profiles, show_));
    EXPECT_EQ(after.auto_switchers, RowsNotOf(before.auto_switchers, show_));
    EXPECT_EQ(after.scene_groups, RowsNotOf(before.scene_groups, show_));
    // Only Show was given rows in these six tables, so they must end up empty.
    EXPECT_TRUE(after.overlay_panel_scenes.empty());
    EXPECT_TRUE(after.underlay_panel_scenes.empty());
    EXPECT_TRUE(after.overlay_excluded_scenes.empty());
    EXPECT_TRUE(after.underlay_excluded_scenes.empty());
    EXPECT_TRUE(after.overlay_scene_channel_assignments.empty());
    EXPECT_TRUE(after.underlay_scene_channel_assignments.empty());
}

TEST_F(CollectionLifecycle, DeletingTheActiveCollectionHandsTheRoleToTheFirstOtherOwningALayout)
{
    // The order is Main, Bare, Show, Later. Bare comes first but owns no layout, so Show takes
    // over, and Later is passed over although it would also qualify.
    Build(2, true);
    const std::vector<std::wstring> showLayouts = LayoutsOf(show_);
    ASSERT_TRUE(Succeeds(session_.DeleteCollection(main_)));
    EXPECT_TRUE(Testing::Valid(State()));
    EXPECT_EQ(Ids(State().collections), (std::vector<std::wstring>{bare_, show_, later_}));
    EXPECT_EQ(ActiveCollections(), std::vector<std::wstring>{show_});
    EXPECT_EQ(ActiveLayouts(), std::vector<std::wstring>{showLayouts[0]});
    EXPECT_TRUE(LayoutsOf(main_).empty());
}

TEST_F(CollectionLifecycle, DeletionRefusalsChangeNothing)
{
    // With zero layouts for Show, Main is the only collection that owns one.
    Build(0);
    const DomainSnapshot before = State();
    EXPECT_TRUE(
        FailsWith(session_.DeleteCollection(L"col_gone"), CoreErrorCode::NotFound, Generic(CoreErrorCode::NotFound)));
    EXPECT_TRUE(FailsWith(session_.DeleteCollection(L""), CoreErrorCode::NotFound, Generic(CoreErrorCode::NotFound)));
    // No other collection owns a layout to take over the active role.
    EXPECT_TRUE(FailsWith(session_.DeleteCollection(main_), CoreErrorCode::InvalidState, L"native.559374a6d137e6bd"));
    EXPECT_EQ(State(), before);

    // An inactive one needs no successor; the last one cannot go.
    ASSERT_TRUE(Succeeds(session_.DeleteCollection(bare_)));
    ASSERT_TRUE(Succeeds(session_.DeleteCollection(show_)));
    const DomainSnapshot last = State();
    EXPECT_TRUE(
        FailsWith(session_.DeleteCollection(main_), CoreErrorCode::InvalidState, Generic(CoreErrorCode::InvalidState)));
    // The collection is looked up first.
    EXPECT_TRUE(
        FailsWith(session_.DeleteCollection(L"col_gone"), CoreErrorCode::NotFound, Generic(CoreErrorCode::NotFound)));
    EXPECT_EQ(State(), last);
    EXPECT_EQ(ActiveCollections(), std::vector<std::wstring>{main_});
}

TEST_F(CollectionLifecycle, ADeletionTheWorkspaceRulesRefuseIsUndone)
{
    Build(1);
    // A collection that stays breaks a rule, so the finished deletion fails its check.
    Edit([&](DomainSnapshot& state) { state.collections[1].brand_primary_color = L"ff00ff"; });
    const DomainSnapshot before = State();
    EXPECT_TRUE(
        FailsWith(session_.DeleteCollection(main_), CoreErrorCode::InvalidState, Generic(CoreErrorCode::InvalidState)));
    EXPECT_EQ(State(), before);
    // The role had to pass to Show during the deletion, so this confirms that the handover is
    // rolled back along with the removed rows.
    EXPECT_EQ(ActiveCollections(), std::vector<std::wstring>{main_});
}

TEST(LayoutChannelState, OnlyThePlacementsOfTheListedLayoutsGo)
{
    struct Case
    {
        const char* name;
        std::vector<std::wstring> layouts;
        std::vector<std::wstring> kept;
    };
    // Each case starts from the same four placements: a/1, b/1, a/2 and c/2. Listing lay_c and
    // lay_b removes b/1 and c/2, whatever the order of the list. A different case or a bare prefix
    // matches nothing.
    const std::vector<Case> cases = {
        {"nothing listed", {}, {L"a/1", L"b/1", L"a/2", L"c/2"}},
        {"one layout", {L"lay_a"}, {L"b/1", L"c/2"}},
        {"two layouts", {L"lay_c", L"lay_b"}, {L"a/1", L"a/2"}},
        {"ids compare exactly", {L"LAY_A", L"lay_"}, {L"a/1", L"b/1", L"a/2", L"c/2"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        DomainSnapshot snapshot;
        // Deduction turns the literals into pointers, so all four pairs share one type, as a
        // braced range requires.
        for (const auto& [layout, item] : {std::pair{L"lay_a", L"1"}, std::pair{L"lay_b", L"1"},
                                           std::pair{L"lay_a", L"2"}, std::pair{L"lay_c", L"2"}})
        {
            SceneItemLayoutStateRecord state;
            state.layout_id = layout;
            state.scene_item_id = item;
            snapshot.scene_item_layout_states.push_back(state);
        }
        RemoveLayoutChannelState(snapshot, c.layouts);
        std::vector<std::wstring> kept;
        for (const SceneItemLayoutStateRecord& state : snapshot.scene_item_layout_states)
        {
            // Drops the four characters of "lay_", so layout lay_a with item 1 reads as a/1, the
            // form used in the case table.
            kept.push_back(state.layout_id.substr(4) + L"/" + state.scene_item_id);
        }
        EXPECT_EQ(kept, c.kept);
    }
}

} // namespace
} // namespace Orvex::Native::Core
