/*
 * Exercises scene deletion through the session, both how far a delete reaches and when it is
 * refused. The helpers append records to snapshot_, and the session sees them only once LoadValid
 * or RestoreSnapshot has run, so each test builds first, loads next and deletes last. Successful
 * deletes are judged on the state read back: what went, what stayed and how the remaining rows
 * were renumbered. Refusals are judged on the error code, the message key and, in most tests, on
 * the workspace being exactly as loaded.
 */
#include "tests/core/support/N_SessionFixture.h"

#include <gtest/gtest.h>

#include "runtime/core/filters/FilterCatalog.h"

#include <algorithm>
#include <string>
#include <vector>

namespace Orvex::Native::Core
{
namespace
{

using Testing::FailsWith;
using Testing::Succeeds;
using Testing::Valid;

// Source kind numbers for AddSource. A source of kind 14 names a scene in its sceneId setting, and
// that reference ties it to the scene's deletion; the image kind has no such tie.
constexpr std::uint32_t kSceneSource = 14;
constexpr std::uint32_t kImageSource = 1;

// Adds builders for the records that can point at a scene, item or source, plus two lookups for
// reading the result. The builders do no checking of references themselves, so a wrong id shows up
// only when the workspace is loaded.
class SceneDeletion : public Testing::SessionTest
{
protected:
    // A Scene source that shows the scene.
    SourceDefinitionRecord& AddSceneSource(const wchar_t* id, const wchar_t* sceneId)
    {
        SourceDefinitionRecord& source = AddSource(id, kSceneSource);
        source.settings.push_back({L"sceneId", SettingValue::Text(sceneId)});
        return source;
    }

    // The id doubles as the name. The returned reference points into filter_nodes, so it must be
    // used before the next AddFilter, whose push_back may move the records.
    FilterNodeRecord& AddFilter(const wchar_t* id, FilterNodeOwnerKind ownerKind, const wchar_t* ownerId)
    {
        FilterNodeRecord node;
        node.id = id;
        node.name = id;
        node.owner_kind = ownerKind;
        node.owner_id = ownerId;
        node.node_kind = L"orvex_composite_blur";
        // Starts from the catalog's defaults, so the node has the full parameter list of its kind,
        // including the background parameter that the first test rewrites. EXPECT is used because
        // ASSERT needs a function returning void.
        EXPECT_TRUE(Succeeds(BuildDefaultFilterParameterValues(node.node_kind, node.parameters)));
        snapshot_.filter_nodes.push_back(node);
        return snapshot_.filter_nodes.back();
    }

    // Collection and transition are fixed, so two rules differ only in their id and the scenes
    // they join.
    void AddBoardRule(const wchar_t* id, const wchar_t* from, const wchar_t* to)
    {
        TransitionBoardRuleRecord rule;
        rule.id = id;
        rule.collection_id = L"col_main";
        rule.from_scene_id = from;
        rule.to_scene_id = to;
        rule.transition_id = L"trn_fade";
        snapshot_.transition_board_rules.push_back(rule);
    }

    // Takes any record list whose elements have an id. It suits checks of mere presence; where a
    // field is read next, the tests use Find instead.
    template <typename Records> static bool Has(const Records& records, std::wstring_view id)
    {
        return std::any_of(records.begin(), records.end(), [&](const auto& record) { return record.id == id; });
    }

    static std::wstring ParameterText(const FilterNodeRecord& node, std::wstring_view parameterId)
    {
        for (const FilterParameterValueRecord& value : node.parameters)
        {
            if (value.parameter_id == parameterId)
            {
                return value.value.textValue;
            }
        }
        // A marker instead of empty text, so that a parameter whose reference was cleared can be
        // told from one that is no longer there.
        return L"<missing>";
    }
};

// B is reached by several routes: its own items, a Scene source showing it, items placing that
// source elsewhere, and a mirror scene. One delete has to follow them all, while records that only
// share a source or collection with B must stay.
TEST_F(SceneDeletion, RemovesTheSceneWithEverythingThatShowsOrNamesIt)
{
    AddScene(L"scn_b", L"B", 1);
    AddScene(L"scn_c", L"C", 2);
    AddSource(L"src_image", kImageSource);
    // The image is shared with the main scene, so this item goes with B but its source has to
    // stay.
    AddItem(L"itm_b_image", L"src_image", L"scn_b");
    // The Scene source of B, placed in the main scene after another item and in C.
    AddSceneSource(L"src_show_b", L"scn_b");
    // The item that will go sits in the middle, at 1, so the one at 2 must move up to close the
    // gap.
    AddItem(L"itm_main_image", L"src_image", L"scn_main", 0);
    AddItem(L"itm_main_show_b", L"src_show_b", L"scn_main", 1);
    AddItem(L"itm_main_last", L"src_image", L"scn_main", 2);
    AddItem(L"itm_c_show_b", L"src_show_b", L"scn_c");
    // One filter for each kind of owner: an item, a source and a scene. All three owners go with
    // B, and their filters must not be left without one.
    AddFilter(L"flt_on_item", FilterNodeOwnerKinds::SceneItem, L"itm_main_show_b");
    AddFilter(L"flt_on_scene_source", FilterNodeOwnerKinds::Source, L"src_show_b");
    AddFilter(L"flt_on_scene_b", FilterNodeOwnerKinds::Scene, L"scn_b");
    // A filter elsewhere whose source parameter names the removed Scene source.
    FilterNodeRecord& keeper = AddFilter(L"flt_keeper", FilterNodeOwnerKinds::Source, L"src_image");
    // If the defaults held no background parameter, this loop would change nothing and the later
    // check would fail on the missing marker.
    for (FilterParameterValueRecord& value : keeper.parameters)
    {
        if (value.parameter_id == L"background")
        {
            value.value = SettingValue::Text(L"src_show_b");
        }
    }
    // A hidden single-source scene that mirrors an item of B.
    SceneRecord& mirror = AddScene(L"scn_mirror", L"Mirror", 3);
    mirror.is_hidden = true;
    mirror.scene_type = kSceneTypeSingleSource;
    // Both references lead into B, so the mirror would have nothing left to show and is expected
    // to go too.
    mirror.source_reference_scene_id = L"scn_b";
    mirror.source_reference_scene_item_id = L"itm_b_image";
    // Unlike the mirror, a duplicate is a scene in its own right. It survives, but its link to B
    // is cleared and its transform sync switched off.
    SceneRecord& duplicate = AddScene(L"scn_dup", L"# B", 4);
    duplicate.duplicate_source = L"scn_b";
    duplicate.transform_sync = true;
    AddBoardRule(L"rule_to_b", L"scn_main", L"scn_b");
    AddBoardRule(L"rule_other", L"scn_main", L"scn_c");
    MultiviewRecord& multiview = snapshot_.multiviews.front();
    // B and its source hold positions 1 and 0, so both lists must be renumbered after the removal,
    // not just shortened.
    multiview.scenes = {{L"scn_main", 0}, {L"scn_b", 1}, {L"scn_c", 2}};
    multiview.sources = {{L"src_show_b", 0}, {L"src_image", 1}};
    snapshot_.overlay_excluded_scenes.push_back({L"col_main", L"scn_b", 0, L""});
    snapshot_.overlay_excluded_scenes.push_back({L"col_main", L"scn_c", 1, L""});
    snapshot_.dynamic_content_groups.push_back({L"dcg_b", L"scn_b", L"Folder", 0});
    LoadValid();

    // Deletes by name; other tests pass the id, and both are accepted.
    ASSERT_TRUE(Succeeds(session_.DeleteScene(L"B")));
    const DomainSnapshot state = State();
    for (const wchar_t* scene : {L"scn_b", L"scn_mirror"})
    {
        EXPECT_FALSE(Has(state.scenes, scene)) << scene;
    }
    EXPECT_TRUE(Has(state.scenes, L"scn_c"));
    EXPECT_FALSE(Has(state.source_definitions, L"src_show_b"));
    EXPECT_TRUE(Has(state.source_definitions, L"src_image"));
    for (const wchar_t* item : {L"itm_b_image", L"itm_main_show_b", L"itm_c_show_b"})
    {
        EXPECT_FALSE(Has(state.scene_items, item)) << item;
        // Layout states are a separate list keyed by item id, so removing an item alone would
        // leave its rows behind.
        EXPECT_FALSE(std::any_of(state.scene_item_layout_states.begin(), state.scene_item_layout_states.end(),
                                 [&](const SceneItemLayoutStateRecord& row) { return row.scene_item_id == item; }))
            << item;
    }
    // The main scene's survivors are renumbered.
    EXPECT_EQ(Find(state.scene_items, L"itm_main_image")->display_order, 0);
    EXPECT_EQ(Find(state.scene_items, L"itm_main_last")->display_order, 1);
    for (const wchar_t* filter : {L"flt_on_item", L"flt_on_scene_source", L"flt_on_scene_b"})
    {
        EXPECT_FALSE(Has(state.filter_nodes, filter)) << filter;
    }
    const FilterNodeRecord* kept = Find(state.filter_nodes, L"flt_keeper");
    ASSERT_NE(kept, nullptr);
    // The filter belongs to the surviving image and stays; only its reference to the removed
    // source becomes empty.
    EXPECT_EQ(ParameterText(*kept, L"background"), L"");
    EXPECT_FALSE(Has(state.transition_board_rules, L"rule_to_b"));
    EXPECT_TRUE(Has(state.transition_board_rules, L"rule_other"));
    const SceneRecord* dup = Find(state.scenes, L"scn_dup");
    EXPECT_TRUE(dup->duplicate_source.empty());
    EXPECT_FALSE(dup->transform_sync);
    // scn_c moves from 2 to 1. In the same way src_image moves from 1 to 0 below, and so does the
    // exclusion of scn_c.
    EXPECT_EQ(state.multiviews.front().scenes,
              (std::vector<MultiviewSceneRecord>{{L"scn_main", 0}, {L"scn_c", 1}}));
    EXPECT_EQ(state.multiviews.front().sources, (std::vector<MultiviewSourceRecord>{{L"src_image", 0}}));
    EXPECT_EQ(state.overlay_excluded_scenes,
              (std::vector<SceneChannelExcludedSceneRecord>{{L"col_main", L"scn_c", 0, L""}}));
    EXPECT_TRUE(state.dynamic_content_groups.empty());
    // The collection's scenes are numbered again without the gaps.
    std::vector<std::int64_t> orders;
    for (const SceneRecord& scene : state.scenes)
    {
        orders.push_back(scene.display_order);
    }
    std::sort(orders.begin(), orders.end());
    // Five scenes remain: the main scene, the two replay scenes, scn_c and scn_dup. Sorting first
    // means the check covers gaps and duplicates, not which scene holds which number.
    EXPECT_EQ(orders, (std::vector<std::int64_t>{0, 1, 2, 3, 4}));
}

// Each case ties one output to B by a different route: the scene as feed, the Scene source as
// feed, or that source as the input of an audio track while the feed itself is the program.
TEST_F(SceneDeletion, AnOutputShowingWhatWouldGoBlocksTheDelete)
{
    AddScene(L"scn_b", L"B", 1);
    AddSceneSource(L"src_show_b", L"scn_b");
    AddItem(L"itm_main_show_b", L"src_show_b");
    const struct
    {
        const char* name;
        std::int32_t feedKind;
        const wchar_t* target;
        std::int32_t trackKind;
        const wchar_t* trackId;
    } cases[] = {
        {"scene feed", static_cast<std::int32_t>(OutputFeedKind::Scene), L"scn_b", kAudioTrackAssignmentMaster,
         L"master"},
        {"scene source feed", static_cast<std::int32_t>(OutputFeedKind::Source), L"src_show_b",
         kAudioTrackAssignmentMaster, L"master"},
        {"scene source audio", static_cast<std::int32_t>(OutputFeedKind::Program), L"", kAudioTrackAssignmentInput,
         L"src_show_b"},
    };
    for (const auto& c : cases)
    {
        // A fresh copy for each case, so one case's output can't be what blocks the next.
        DomainSnapshot withOutput = snapshot_;
        OutputProfileRecord output;
        output.id = L"outp_main";
        output.collection_id = L"col_main";
        output.feed_kind = c.feedKind;
        output.feed_target_id = c.target;
        // Relies on a default output profile already having at least one audio track.
        output.audio_tracks.front().assignment_kind = c.trackKind;
        output.audio_tracks.front().assignment_id = c.trackId;
        withOutput.output_profiles.push_back(output);
        session_.RestoreSnapshot(withOutput);
        EXPECT_TRUE(FailsWith(session_.DeleteScene(L"scn_b"), CoreErrorCode::InvalidState,
                              L"native.1052328c40f3b2dd"))
            << c.name;
        // Compares the whole snapshot, so a delete that removed something before noticing the
        // output would be caught.
        EXPECT_EQ(session_.Snapshot(), Testing::HandedOut(withOutput)) << c.name;
    }
}

TEST_F(SceneDeletion, TheLastUserSceneOfACollectionStays)
{
    LoadValid();
    // The collection also holds the replay scenes, but they don't count as user scenes, so this is
    // the last one.
    EXPECT_TRUE(FailsWith(session_.DeleteScene(L"scn_main"), CoreErrorCode::InvalidState, L"native.24ffb998f06fdb64"));
    EXPECT_TRUE(Unchanged());

    // A hidden second scene does not count.
    AddScene(L"scn_hidden", L"Hidden", 1).is_hidden = true;
    LoadValid();
    EXPECT_TRUE(FailsWith(session_.DeleteScene(L"scn_main"), CoreErrorCode::InvalidState, L"native.24ffb998f06fdb64"));
    EXPECT_TRUE(Unchanged());
    // The hidden scene itself may go.
    EXPECT_TRUE(Succeeds(session_.DeleteScene(L"scn_hidden")));

    // Refused for being managed, with its own message, although scn_main would remain.
    EXPECT_TRUE(FailsWith(session_.DeleteScene(L"Replay Channel A"), CoreErrorCode::InvalidState,
                          L"Darara Didir scenes are managed automatically and can't be deleted."));
    EXPECT_TRUE(FailsWith(session_.DeleteScene(L"nowhere"), CoreErrorCode::NotFound,
                          Testing::Generic(CoreErrorCode::NotFound)));
}

// With scn_main hidden in one pass and managed in the other, the rule about the last user scene
// doesn't protect it. No user scene is left to take over, so preview and program both fall to the
// first replay scene.
TEST_F(SceneDeletion, AHiddenOrSystemSceneThatIsProgramHandsOverToTheSameCollection)
{
    AddLeadingCollection();
    for (const bool hidden : {true, false})
    {
        DomainSnapshot loaded = snapshot_;
        SceneRecord& main = *Find(loaded.scenes, L"scn_main");
        // Exactly one of the two flags is set in each pass, so each is shown to be enough alone.
        main.is_hidden = hidden;
        main.managed_by_system = !hidden;
        ASSERT_TRUE(Valid(loaded));
        session_.RestoreSnapshot(loaded);
        ASSERT_TRUE(Succeeds(session_.DeleteScene(L"scn_main"))) << hidden;
        const DomainSnapshot state = session_.Snapshot();
        const CollectionRecord& collection = *Find(state.collections, L"col_main");
        EXPECT_EQ(collection.preview_scene_id, L"scn_replay_a");
        EXPECT_EQ(collection.program_scene_id, L"scn_replay_a");
    }
}

// Program is on scn_main and preview on scn_c. The lowest display order decides, not the name: B
// at 1 becomes program although A, at 3, sorts first by name, and preview keeps scn_c.
TEST_F(SceneDeletion, TheLowestUserSceneTakesOverOnlyWhereTheRemovedSceneWasSelected)
{
    AddScene(L"scn_b", L"B", 1);
    AddScene(L"scn_c", L"C", 2);
    AddScene(L"scn_a", L"A", 3);
    snapshot_.collections.front().preview_scene_id = L"scn_c";
    LoadValid();
    ASSERT_TRUE(Succeeds(session_.DeleteScene(L"scn_main")));
    const CollectionRecord collection = State().collections.front();
    EXPECT_EQ(collection.program_scene_id, L"scn_b");
    EXPECT_EQ(collection.preview_scene_id, L"scn_c");
}

TEST_F(SceneDeletion, TheReducedLevelKeepsAssetScenesAndAVisibleNormalScene)
{
    snapshot_.collections.front().functionality_level = kNormalFunctionalityLevel;
    AddSource(L"src_fixed", kImageSource);
    SceneRecord& fixed = AddScene(L"scn_fixed", L"Fixed", 1);
    // The fixed source makes this an asset scene, which can't be deleted at this level and doesn't
    // count as a replacement for the main scene either.
    fixed.fixed_source = L"src_fixed";
    fixed.scene_type = kSceneTypeSingleSource;
    AddItem(L"itm_fixed", L"src_fixed", L"scn_fixed");
    SceneRecord& offPanel = AddScene(L"scn_off_panel", L"Off panel", 2);
    offPanel.normal_panel_visible = false;
    LoadValid();
    EXPECT_TRUE(FailsWith(session_.DeleteScene(L"scn_fixed"), CoreErrorCode::InvalidState,
                          L"normal.scenes.asset.deleteBlocked"));
    // The main scene shows in the normal panel and no other user scene does.
    EXPECT_TRUE(FailsWith(session_.DeleteScene(L"scn_main"), CoreErrorCode::InvalidState, L"native.24ffb998f06fdb64"));
    EXPECT_TRUE(Unchanged());
    // The off-panel scene may go: the main scene still counts for it.
    EXPECT_TRUE(Succeeds(session_.DeleteScene(L"scn_off_panel")));
}

// The chain runs from the item in B to the source whose presetOwner setting names it, then to the
// item placing that source and the hidden scene around it. Deleting B has to follow it to the end.
TEST_F(SceneDeletion, MultilayerPresetsOwnedByRemovedItemsGoWithTheirScenes)
{
    AddScene(L"scn_b", L"B", 1);
    AddScene(L"scn_preset", L"Preset", 2).is_hidden = true;
    AddSource(L"src_layered", 86).settings.push_back({L"singleActiveSource", SettingValue::Boolean(false)});
    AddItem(L"itm_b_layered", L"src_layered", L"scn_b");
    SourceDefinitionRecord& preset = AddSource(L"src_preset", 86);
    preset.settings.push_back({L"multilayer.presetOwner", SettingValue::Text(L"itm_b_layered")});
    preset.settings.push_back({L"singleActiveSource", SettingValue::Boolean(false)});
    AddItem(L"itm_preset", L"src_preset", L"scn_preset");
    LoadValid();
    ASSERT_TRUE(Succeeds(session_.DeleteScene(L"scn_b")));
    const DomainSnapshot state = State();
    EXPECT_FALSE(Has(state.scenes, L"scn_preset"));
    EXPECT_FALSE(Has(state.source_definitions, L"src_preset"));
    EXPECT_FALSE(Has(state.scene_items, L"itm_preset"));
    // This source has lost its only item and still stays: being unplaced is no reason for removal,
    // unlike being owned by a removed item.
    EXPECT_TRUE(Has(state.source_definitions, L"src_layered"));
}

} // namespace
} // namespace Orvex::Native::Core
