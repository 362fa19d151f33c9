/*
 * Builds workspace snapshots by hand, loads them into a session and checks which source
 * definitions the session counts as unused and which it deletes. The tests edit snapshot_ and then
 * load it, because the session_ calls work on the loaded state, which State() reads back. The
 * fixture adds filters that refer to sources and looks up surviving ids. One test pins down the
 * kinds of reference, others cover missing collections, refusals, repeated passes and deletion by
 * type, and the last calls the reference helpers directly without a session.
 */
#include "tests/core/support/N_SessionFixture.h"

#include "runtime/core/filters/FilterCatalog.h"
#include "runtime/core/workspace/rules/SourceReferences.h"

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

constexpr std::uint32_t kVideo = 0;
constexpr std::uint32_t kImage = static_cast<std::uint32_t>(SourceType::Image);

class UnusedSources : public Testing::SessionTest
{
protected:
    std::vector<std::wstring> SourceIds() const
    {
        std::vector<std::wstring> ids;
        for (const SourceDefinitionRecord& source : State().source_definitions)
        {
            ids.push_back(source.id);
        }
        return ids;
    }

    bool HasSource(const wchar_t* id) const
    {
        const std::vector<std::wstring> ids = SourceIds();
        return std::find(ids.begin(), ids.end(), id) != ids.end();
    }

    // An audio input filter of `owner` whose sidechain names `target`.
    void AddSidechain(const wchar_t* id, const wchar_t* owner, const wchar_t* target)
    {
        // The node starts from the catalog's defaults so that it has its full set of parameters,
        // and then only sidechain_source is overwritten. Owner and target are not looked up here,
        // so either may be added later.
        FilterNodeRecord node;
        node.id = id;
        node.owner_kind = FilterNodeOwnerKinds::AudioInput;
        node.owner_id = owner;
        node.node_kind = L"orvex_audio_compressor";
        // A failed ASSERT leaves only this helper, before the push_back, and the calling test runs
        // on without the filter.
        ASSERT_TRUE(Succeeds(BuildDefaultFilterParameterValues(node.node_kind, node.parameters)));
        for (FilterParameterValueRecord& value : node.parameters)
        {
            if (value.parameter_id == L"sidechain_source")
            {
                value.value = SettingValue::Text(target);
            }
        }
        snapshot_.filter_nodes.push_back(node);
    }
};

// Because each source hangs on one kind of reference, a kind that the rule stops looking at shows
// up as a wrong answer in the row that depends on it.
TEST_F(UnusedSources, EveryKindOfReferenceKeepsASourceInUse)
{
    AddLeadingCollection();
    // Each source below is referred to in one way only; "src_free" by nothing.
    AddSource(L"src_free", kVideo);
    AddSource(L"src_free_image", kImage);
    AddSource(L"src_fixed", kVideo);
    snapshot_.scenes.back().fixed_source = L"src_fixed";
    AddSource(L"src_item", kVideo);
    AddItem(L"itm_item", L"src_item");
    AddSource(L"src_shared", kVideo);
    // The item's own source_id stays src_item, so shared_source_id is the only thing that holds
    // src_shared.
    AddItem(L"itm_shared", L"src_item").shared_source_id = L"src_shared";
    // Placed only in a scene of the other collection.
    AddSource(L"src_elsewhere", kVideo);
    AddItem(L"itm_elsewhere", L"src_elsewhere", L"scn_other");
    AddSource(L"src_feed", kVideo);
    OutputProfileRecord output;
    output.id = L"out_feed";
    // The profile belongs to the other collection, yet its feed target and audio track still hold
    // sources of the active one: references are gathered across collections.
    output.collection_id = L"col_other";
    output.feed_kind = static_cast<std::int32_t>(OutputFeedKind::Source);
    output.feed_target_id = L"src_feed";
    AudioTrackRouteRecord track;
    track.assignment_kind = kAudioTrackAssignmentInput;
    track.assignment_id = L"src_track";
    output.audio_tracks.push_back(track);
    snapshot_.output_profiles.push_back(output);
    AddSource(L"src_track", kVideo);
    AddSource(L"src_scope", kVideo);
    AddSource(L"src_target", kVideo);
    TriggerRecord trigger;
    trigger.id = L"trg";
    trigger.scope_source_definition_id = L"src_scope";
    TriggerActionRecord action;
    action.target_source_definition_id = L"src_target";
    trigger.actions.push_back(action);
    snapshot_.triggers.push_back(trigger);
    AddSource(L"src_multiview", kVideo);
    snapshot_.multiviews.back().sources.push_back({L"src_multiview", 0});
    AddSource(L"src_sidechain", kVideo);
    // The owner src_free is itself unused, and its filter still keeps src_sidechain in use, while
    // owning a filter does not make src_free used. The chain test below builds on this.
    AddSidechain(L"flt_sidechain", L"src_free", L"src_sidechain");
    // A source-reference value of a kind the catalog does not know keeps nothing alive.
    AddSource(L"src_unknown_kind", kVideo);
    // The copy keeps id and owner, and only kind and parameters change. If the value were read
    // without asking the catalog, src_unknown_kind would be reported as used.
    snapshot_.filter_nodes.push_back(snapshot_.filter_nodes.back());
    snapshot_.filter_nodes.back().node_kind = L"orvex_not_a_filter";
    snapshot_.filter_nodes.back().parameters = {{L"sidechain_source", SettingValue::Text(L"src_unknown_kind")}};
    // A source of the other collection is not counted here.
    AddSource(L"src_other_free", kVideo, L"col_other");
    Load();

    const struct
    {
        const wchar_t* id;
        bool unused;
    } cases[] = {
        {L"src_free", true},       {L"src_free_image", true}, {L"src_unknown_kind", true},
        {L"src_fixed", false},     {L"src_item", false},      {L"src_shared", false},
        {L"src_elsewhere", false}, {L"src_feed", false},      {L"src_track", false},
        {L"src_scope", false},     {L"src_target", false},    {L"src_multiview", false},
        {L"src_sidechain", false}, {L"src_replay_a", false},
    };
    for (const auto& c : cases)
    {
        // Starts as the opposite of the expected answer, so a call that succeeds without writing
        // the flag fails the row.
        bool unused = !c.unused;
        EXPECT_TRUE(Succeeds(session_.IsSourceDefinitionUnusedInActiveCollection(c.id, unused))) << c.id;
        EXPECT_EQ(unused, c.unused) << c.id;
    }
    std::uint64_t count = 99;
    ASSERT_TRUE(Succeeds(session_.CountUnusedSourceDefinitionsInActiveCollection(count)));
    // The three are src_free, src_free_image and src_unknown_kind; counting src_other_free as well
    // would give 4.
    EXPECT_EQ(count, 3u);
    ASSERT_TRUE(Succeeds(session_.CountUnusedSourceDefinitionsInActiveCollectionByType(kImage, count)));
    EXPECT_EQ(count, 1u);
    // count still holds 1 from the image query, so reading 0 shows that the output is written even
    // when no source matches.
    ASSERT_TRUE(Succeeds(session_.CountUnusedSourceDefinitionsInActiveCollectionByType(21, count)));
    EXPECT_EQ(count, 0u);

    bool unused = true;
    EXPECT_TRUE(FailsWith(session_.IsSourceDefinitionUnusedInActiveCollection(L"src_other_free", unused),
                          CoreErrorCode::InvalidState, L"This source is not available in this collection."));
    EXPECT_FALSE(unused);
    // Ids are compared exactly, never trimmed.
    EXPECT_TRUE(FailsWith(session_.IsSourceDefinitionUnusedInActiveCollection(L" src_free", unused),
                          CoreErrorCode::NotFound, L"native.1d48c05a9dad9947"));
    // Whitespace alone is refused as an argument, while the padded id above passes that check and
    // fails only in the lookup.
    EXPECT_TRUE(FailsWith(session_.IsSourceDefinitionUnusedInActiveCollection(L" \t", unused),
                          CoreErrorCode::InvalidArgument, L"native.959e3456bf459412"));
    EXPECT_TRUE(Unchanged());
}

TEST_F(UnusedSources, EachOperationNamesItsMissingActiveCollection)
{
    // The operation number picks the call and is also the index into both message tables below, so
    // a new case needs an entry at the same position in each and a higher loop bound.
    const auto run = [&](int operation) {
        std::uint64_t number = 5;
        bool flag = true;
        CoreResult result;
        switch (operation)
        {
        case 0:
            result = session_.CountUnusedSourceDefinitionsInActiveCollection(number);
            break;
        case 1:
            // Type 21 still looks for the collection first.
            result = session_.CountUnusedSourceDefinitionsInActiveCollectionByType(21, number);
            break;
        case 2:
            result = session_.IsSourceDefinitionUnusedInActiveCollection(L"src_replay_a", flag);
            break;
        case 3:
            result = session_.DeleteUnusedSourceDefinitionInActiveCollection(L"src_replay_a");
            break;
        case 4:
            result = session_.DeleteUnusedSourceDefinitionsInActiveCollection(number);
            break;
        default:
            result = session_.DeleteUnusedSourceDefinitionsInActiveCollectionByType(21, number);
            break;
        }
        // Operations 2 and 3 are not given number, so it stays 5; the other four must set it to 0
        // on failure. Only operation 2 is given flag, so the next check asks for false there and
        // passes for the rest.
        EXPECT_EQ(number, operation == 2 || operation == 3 ? 5u : 0u);
        EXPECT_FALSE(flag && operation == 2);
        return result;
    };
    const wchar_t* const noLayout[] = {
        L"native.dd4b4dc4a60ec715",           L"native.WorkspaceSession.ffc6a0e70223",
        L"native.WorkspaceSession.b38c49eb8cd0", L"native.WorkspaceSession.407d70473351",
        L"native.WorkspaceSession.7ebb76c7306b", L"native.WorkspaceSession.27adaef277df",
    };
    const wchar_t* const noCollection[] = {
        L"native.WorkspaceSession.c10078ab153c", L"native.WorkspaceSession.684a2fc4102b",
        L"native.WorkspaceSession.f468b9b63cb6", L"native.WorkspaceSession.d5181090864f",
        L"native.WorkspaceSession.d09042d212ee", L"native.WorkspaceSession.0eed715d5122",
    };
    snapshot_.layouts.front().is_active = false;
    Load();
    for (int operation = 0; operation < 6; ++operation)
    {
        EXPECT_TRUE(FailsWith(run(operation), CoreErrorCode::NotFound, noLayout[operation])) << operation;
    }
    // The layout has to be active again before its collection id is broken, or the layout lookup
    // would fail once more and the second set of messages would not be reached.
    snapshot_.layouts.front().is_active = true;
    snapshot_.layouts.front().collection_id = L"col_gone";
    Load();
    for (int operation = 0; operation < 6; ++operation)
    {
        EXPECT_TRUE(FailsWith(run(operation), CoreErrorCode::NotFound, noCollection[operation])) << operation;
    }
    EXPECT_TRUE(Unchanged());
}

TEST_F(UnusedSources, DeletingOneRefusesWhatIsManagedForeignOrInUse)
{
    AddLeadingCollection();
    AddSource(L"src_free", kVideo);
    // Owning a filter does not count as a use of src_free; the filter is here so that the delete
    // has something to take along.
    AddSidechain(L"flt_own", L"src_free", L"");
    AddSource(L"src_item", kVideo);
    AddItem(L"itm_item", L"src_item");
    AddSource(L"src_other", kVideo, L"col_other");
    LoadValid();
    // src_replay_a is also in use according to the first test, so its row shows that the managed
    // check answers before the use check.
    const struct
    {
        const wchar_t* id;
        CoreErrorCode code;
        std::wstring text;
    } refusals[] = {
        {L"", CoreErrorCode::InvalidArgument, L"native.WorkspaceSession.ccd1060ed0aa"},
        {L"src_gone", CoreErrorCode::NotFound, L"native.WorkspaceSession.1857aed9fda7"},
        {L"src_replay_a", CoreErrorCode::InvalidState, L"Replay Channel sources are managed by Darara Didir."},
        {L"src_other", CoreErrorCode::InvalidState, L"This source is not available in this collection."},
        {L"src_item", CoreErrorCode::InvalidState, L"native.a9dfe2dfea5f15fe"},
    };
    for (const auto& c : refusals)
    {
        EXPECT_TRUE(FailsWith(session_.DeleteUnusedSourceDefinitionInActiveCollection(c.id), c.code, c.text)) << c.id;
        EXPECT_TRUE(Unchanged());
    }
    ASSERT_TRUE(Succeeds(session_.DeleteUnusedSourceDefinitionInActiveCollection(L"src_free")));
    EXPECT_FALSE(HasSource(L"src_free"));
    // Its own audio filter went with it.
    EXPECT_TRUE(State().filter_nodes.empty());
}

TEST_F(UnusedSources, AnItemRemovalFreesSourcesInChainsWhileDeleteAllTakesOnePass)
{
    AddLeadingCollection();
    AddSource(L"src_a", kVideo);
    AddSource(L"src_b", kVideo);
    AddSource(L"src_kept", kVideo);
    AddSource(L"src_elsewhere", kVideo, L"col_other");
    // A's audio filter keeps B alive.
    AddSidechain(L"flt_a", L"src_a", L"src_b");
    AddItem(L"itm_a", L"src_a");
    AddItem(L"itm_b", L"src_b");
    AddItem(L"itm_kept_1", L"src_kept");
    AddItem(L"itm_kept_2", L"src_kept");
    AddItem(L"itm_elsewhere", L"src_elsewhere", L"scn_other");
    // Has to be copied while the four items still exist, because
    // DeleteUnusedSourceDefinitionsAfterItemRemoval receives it as the state before the removal.
    const DomainSnapshot before = snapshot_;
    // Remove four items (and their layout states); src_kept still has one.
    const std::vector<std::wstring> removed = {L"itm_a", L"itm_b", L"itm_kept_1", L"itm_elsewhere"};
    const auto isRemoved = [&](const std::wstring& id) {
        return std::find(removed.begin(), removed.end(), id) != removed.end();
    };
    std::erase_if(snapshot_.scene_items, [&](const SceneItemRecord& item) { return isRemoved(item.id); });
    std::erase_if(snapshot_.scene_item_layout_states,
                  [&](const SceneItemLayoutStateRecord& state) { return isRemoved(state.scene_item_id); });
    LoadValid();

    std::uint64_t deleted = 0;
    // References are judged once per call. In the first pass src_a has no item left but flt_a
    // still names src_b, so only src_a goes, and flt_a with it. In the second pass nothing names
    // src_b any more, so it goes too. Each pass reports 1.
    ASSERT_TRUE(Succeeds(session_.DeleteUnusedSourceDefinitionsInActiveCollection(deleted)));
    EXPECT_EQ(deleted, 1u);
    EXPECT_FALSE(HasSource(L"src_a"));
    EXPECT_TRUE(HasSource(L"src_b"));
    ASSERT_TRUE(Succeeds(session_.DeleteUnusedSourceDefinitionsInActiveCollection(deleted)));
    EXPECT_EQ(deleted, 1u);
    EXPECT_FALSE(HasSource(L"src_b"));
    // Nothing left to delete: success and 0.
    ASSERT_TRUE(Succeeds(session_.DeleteUnusedSourceDefinitionsInActiveCollection(deleted)));
    EXPECT_EQ(deleted, 0u);
    // The other collection's freed source is not this collection's business.
    EXPECT_TRUE(HasSource(L"src_elsewhere"));

    Load();
    // After the reload one call follows the whole chain: src_a goes, its filter goes with it, and
    // that frees src_b. It also reaches src_elsewhere in the other collection. src_kept stays
    // because itm_kept_2 still shows it.
    ASSERT_TRUE(Succeeds(session_.DeleteUnusedSourceDefinitionsAfterItemRemoval(before)));
    for (const wchar_t* id : {L"src_a", L"src_b", L"src_elsewhere"})
    {
        EXPECT_FALSE(HasSource(id)) << id;
    }
    EXPECT_TRUE(HasSource(L"src_kept"));
    EXPECT_TRUE(HasSource(L"src_replay_a"));
    EXPECT_TRUE(State().filter_nodes.empty());
}

TEST_F(UnusedSources, DeletingByTypeLeavesOtherTypes)
{
    AddSource(L"src_video", kVideo);
    AddSource(L"src_image", kImage);
    LoadValid();
    std::uint64_t deleted = 9;
    ASSERT_TRUE(Succeeds(session_.DeleteUnusedSourceDefinitionsInActiveCollectionByType(21, deleted)));
    EXPECT_EQ(deleted, 0u);
    ASSERT_TRUE(Succeeds(session_.DeleteUnusedSourceDefinitionsInActiveCollectionByType(kImage, deleted)));
    EXPECT_EQ(deleted, 1u);
    EXPECT_FALSE(HasSource(L"src_image"));
    // src_video is just as unused as src_image, so only the type filter saves it.
    EXPECT_TRUE(HasSource(L"src_video"));
}

TEST(SourceReferences, AppendsOnlyNewNonEmptyIds)
{
    DomainSnapshot snapshot;
    SceneItemRecord item;
    item.source_id = L"src_a";
    snapshot.scene_items = {item, item};
    // Only the second item gets a shared source. Over both items src_a is new once and then a
    // repeat, and src_b is already in ids, so the list grows by one entry. src_z stays although
    // nothing refers to it, since the call only appends.
    snapshot.scene_items.back().shared_source_id = L"src_b";
    std::vector<std::wstring> ids = {L"src_b", L"src_z"};
    AddExternallyReferencedSourceIds(snapshot, ids);
    EXPECT_EQ(ids, (std::vector<std::wstring>{L"src_b", L"src_z", L"src_a"}));
    EXPECT_TRUE(SourceDefinitionHasExternalReferences(snapshot, L"src_b"));
    EXPECT_FALSE(SourceDefinitionHasExternalReferences(snapshot, L""));
}

} // namespace
} // namespace Orvex::Native::Core
