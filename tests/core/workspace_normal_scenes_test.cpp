/*
 * Tests which scenes, panel rows, channels and exclusions the pass gives a collection, and when it
 * leaves one alone. Two arguments of Run steer it: the first marks the opening of a workspace, the
 * second is the previous snapshot to compare with. An ordinary pass skips collections that match
 * the previous snapshot, while opening handles them anyway and also settles which scene is on air.
 * Most tests start from Seed, which leaves the result of a first pass in snapshot_, then edit it
 * and go through Load, Run and State.
 */
#include "tests/core/support/N_NormalWorkspaceFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace Orvex::Native::Core
{
namespace
{

using Testing::Succeeds;
using Testing::Valid;

class NormalScenes : public Testing::NormalWorkspaceTest
{
};

// One pass has to produce everything: the system scenes, the user scenes up to Scene 7, the
// fixed-source assets, both switchers and the channel assignments. All three stage marks are set
// at its end, so starter scenes are not split over several passes. Background stands apart in the
// table as the one system scene that is not marked as managed.
TEST_F(NormalScenes, FirstPassGivesANewCollectionEverySystemSceneAndStaysValid)
{
    Collection().default_camera_id = L"cam_front";
    Seed();
    const DomainSnapshot& state = snapshot_;

    struct Expected
    {
        const wchar_t* name;
        bool managed;
        std::int32_t type;
        bool centerAndFit;
    };
    const Expected systemScenes[] = {
        Expected{L"content_master", true, 2, true},   Expected{L"intro_master", true, 1, true},
        Expected{L"outro_master", true, 1, true},     Expected{L"video_master", true, 2, true},
        Expected{L"sound_master", true, 2, false},    Expected{L"music_master", true, 2, false},
        Expected{L"overls_assets_a", true, 0, false}, Expected{L"overls_assets_b", true, 0, false},
        Expected{L"overls_assets_c", true, 0, false}, Expected{L"overls_assets_d", true, 0, false},
        Expected{L"underlay_assets", true, 0, false}, Expected{L"Background", false, 2, true},
    };
    for (const Expected& expected : systemScenes)
    {
        // The index comes from the address of the element within the array, so the loop variable
        // has to stay a reference; a copy would lie outside the array and make the subtraction
        // meaningless.
        SCOPED_TRACE(testing::Message() << "system scene " << (&expected - systemScenes));
        const SceneRecord* scene = SceneNamed(state, expected.name);
        ASSERT_NE(scene, nullptr);
        EXPECT_EQ(CountNamed(state, expected.name), 1u);
        EXPECT_EQ(scene->managed_by_system, expected.managed);
        EXPECT_EQ(scene->scene_type, expected.type);
        EXPECT_EQ(scene->center_and_fit, expected.centerAndFit);
        // Every system scene is kept off both panels.
        EXPECT_TRUE(Excluded(state.overlay_excluded_scenes, scene->id));
        EXPECT_TRUE(Excluded(state.underlay_excluded_scenes, scene->id));
    }
    // The background is told by its normal_background flag and is hidden from the scene panel, so
    // it is not offered among the user scenes.
    const SceneRecord* background = SceneNamed(state, L"Background");
    EXPECT_TRUE(background->normal_background);
    EXPECT_FALSE(background->normal_panel_visible);
    EXPECT_TRUE(SceneNamed(state, L"content_master")->flexy);

    for (int number = 2; number <= 7; ++number)
    {
        EXPECT_NE(SceneNamed(state, L"Scene " + std::to_wstring(number)), nullptr) << number;
    }
    for (const wchar_t* asset : {L"Platform Chat Asset", L"Motion Template Asset", L"Ticker Template Asset",
                                 L"Platform Paid Chat Asset", L"Platform Member Chat Asset", L"Host"})
    {
        const SceneRecord* scene = SceneNamed(state, asset);
        ASSERT_NE(scene, nullptr);
        EXPECT_EQ(scene->scene_type, kSceneTypeSingleSource);
        EXPECT_FALSE(scene->fixed_source.empty());
    }
    const CollectionRecord& collection = state.collections.front();
    EXPECT_TRUE(collection.normal_user_scenes_stage1);
    EXPECT_TRUE(collection.normal_user_scenes_stage2);
    EXPECT_TRUE(collection.normal_user_scenes_stage3);
    EXPECT_TRUE(collection.normal_content_screen_initialized);

    ASSERT_NE(Switcher(state, L"asw_intro_col_main"), nullptr);
    ASSERT_NE(Switcher(state, L"asw_outro_col_main"), nullptr);
    EXPECT_EQ(Switcher(state, L"asw_intro_col_main")->name, L"Intro");
    EXPECT_EQ(Switcher(state, L"asw_outro_col_main")->name, L"Outro");

    // The eight overlay targets sit on channels A to H.
    const std::vector<std::pair<const wchar_t*, const wchar_t*>> targets = {
        {L"overls_assets_a", L"A"},       {L"overls_assets_b", L"B"},       {L"overls_assets_c", L"C"},
        {L"overls_assets_d", L"D"},       {L"Motion Template Asset", L"E"}, {L"Platform Chat Asset", L"F"},
        {L"Ticker Template Asset", L"G"}, {L"video_master", L"H"},
    };
    for (const auto& [name, channel] : targets)
    {
        const SceneRecord* scene = SceneNamed(state, name);
        ASSERT_NE(scene, nullptr);
        EXPECT_TRUE(OnOverlayPanel(state, scene->id)) << channel;
        // Comparing with a one-element vector also fails when a target sits on a second channel
        // besides its own.
        EXPECT_EQ(OverlayChannelsOf(state, scene->id), std::vector<std::wstring>{channel});
    }
    for (int index = 0; index < 4; ++index)
    {
        // Letter and number advance together: index 2 gives overls_assets_c and Asset 3.
        const std::wstring name = std::wstring(L"overls_assets_") + static_cast<wchar_t>(L'a' + index);
        EXPECT_EQ(SceneNamed(state, name)->normal_asset_name, L"Asset " + std::to_wstring(index + 1));
    }
}

// A null previous snapshot leaves nothing to compare with, so the pass really runs here. An
// ordinary pass must then leave the snapshot equal in full. After opening, mostly counts are
// compared, because opening may change which scene is on air and which items are enabled without
// creating anything.
TEST_F(NormalScenes, LaterPassesCreateNothingTwice)
{
    Seed();
    const DomainSnapshot seeded = snapshot_;
    ASSERT_TRUE(Succeeds(Run(false, nullptr)));
    EXPECT_EQ(State(), seeded);
    ASSERT_TRUE(Succeeds(Run(true, nullptr)));
    const DomainSnapshot opened = State();
    EXPECT_EQ(opened.scenes.size(), seeded.scenes.size());
    EXPECT_EQ(opened.source_definitions.size(), seeded.source_definitions.size());
    EXPECT_EQ(opened.scene_items.size(), seeded.scene_items.size());
    EXPECT_EQ(opened.overlay_panel_scenes, seeded.overlay_panel_scenes);
    EXPECT_EQ(opened.overlay_excluded_scenes, seeded.overlay_excluded_scenes);
    EXPECT_EQ(opened.auto_switchers.size(), seeded.auto_switchers.size());
    EXPECT_TRUE(Valid(opened));
}

// The workspace is loaded without its system scenes, so content_master shows whether the pass ran:
// it is missing after a skipped collection and present after a handled one.
TEST_F(NormalScenes, OnlyCollectionsThatDifferFromThePreviousSnapshotAreHandled)
{
    Load();
    const DomainSnapshot live = State();
    ASSERT_TRUE(Succeeds(Run(false, &live)));
    EXPECT_EQ(State(), live);

    // The run never reads underlay assignments, so a change there alone starts nothing.
    DomainSnapshot assignmentOnly = live;
    assignmentOnly.underlay_scene_channel_assignments.push_back({L"col_main", L"scn_main", L"A", false});
    ASSERT_TRUE(Succeeds(Run(false, &assignmentOnly)));
    EXPECT_EQ(State(), live);

    struct Change
    {
        const char* what;
        void (*apply)(DomainSnapshot&);
    };
    // Each entry alters the previous snapshot, never the live one, since any difference between
    // the two is enough. The added rows therefore look like something deleted since then, and that
    // has to count as a change too. Data the pass starts to depend on needs an entry here, or a
    // change to it could go unnoticed.
    const Change changes[] = {
        {"collection", [](DomainSnapshot& s) { s.collections.front().name = L"Before"; }},
        {"layout", [](DomainSnapshot& s) { s.layouts.front().name = L"Before"; }},
        {"scene", [](DomainSnapshot& s) { s.scenes.front().name = L"Before"; }},
        {"scene item", [](DomainSnapshot& s) { s.scene_items.front().is_locked = true; }},
        {"item layout state", [](DomainSnapshot& s) { s.scene_item_layout_states.front().x = 5.0; }},
        {"overlay channel", [](DomainSnapshot& s) { s.overlay_channels.front().name = L"Before"; }},
        {"underlay channel", [](DomainSnapshot& s) { s.underlay_channels.front().name = L"Before"; }},
        {"overlay panel",
         [](DomainSnapshot& s) { s.overlay_panel_scenes.push_back(PanelRow(L"col_main", L"scn_main")); }},
        {"overlay assignment",
         [](DomainSnapshot& s) {
             s.overlay_scene_channel_assignments.push_back({L"col_main", L"scn_main", L"A"});
         }},
        {"overlay exclusion",
         [](DomainSnapshot& s) {
             s.overlay_excluded_scenes.push_back({L"col_main", L"scn_main", 0, L""});
         }},
        {"underlay panel",
         [](DomainSnapshot& s) { s.underlay_panel_scenes.push_back(PanelRow(L"col_main", L"scn_main")); }},
        {"underlay exclusion",
         [](DomainSnapshot& s) {
             s.underlay_excluded_scenes.push_back({L"col_main", L"scn_main", 0, L""});
         }},
        {"auto switcher",
         [](DomainSnapshot& s)
         {
             AutoSwitcherRecord switcher;
             // The collection id is what ties the switcher to col_main; without it the difference
             // would belong to no collection.
             switcher.collection_id = L"col_main";
             s.auto_switchers.push_back(switcher);
         }},
    };
    for (const Change& change : changes)
    {
        SCOPED_TRACE(change.what);
        DomainSnapshot previous = live;
        change.apply(previous);
        // Puts the session back to the workspace without system scenes. Otherwise content_master
        // would remain from the entry before and the check would pass even if this change were
        // ignored.
        Load();
        ASSERT_TRUE(Succeeds(Run(false, &previous)));
        EXPECT_NE(SceneNamed(State(), L"content_master"), nullptr);
    }

    // Opening handles every collection whatever the previous snapshot says.
    Load();
    // Uses the very snapshot that made the ordinary pass skip the collection, so the opening flag
    // alone accounts for the new scene.
    ASSERT_TRUE(Succeeds(Run(true, &live)));
    EXPECT_NE(SceneNamed(State(), L"content_master"), nullptr);
}

// Two conditions keep a collection out, even when opening: a functionality level other than the
// normal one, and having no layout. The second part also shows that a skipped collection does not
// stop the pass from handling the others or leave the workspace invalid.
TEST_F(NormalScenes, CollectionsOfOtherLevelsAndWithoutLayoutsAreLeftAlone)
{
    Collection().functionality_level = 2;
    Load();
    const DomainSnapshot loaded = State();
    ASSERT_TRUE(Succeeds(Run(true, nullptr)));
    EXPECT_EQ(State(), loaded);

    Collection().functionality_level = kNormalFunctionalityLevel;
    Testing::AddLeadingCollection(snapshot_);
    snapshot_.collections.back().functionality_level = kNormalFunctionalityLevel;
    // Moves the last record to the front, so [a, b] becomes [b, a]. The level has to be set before
    // this, because back() names another record afterwards.
    std::rotate(snapshot_.collections.begin(), snapshot_.collections.end() - 1, snapshot_.collections.end());
    ASSERT_TRUE(Valid(snapshot_));
    Load();
    ASSERT_TRUE(Succeeds(Run()));
    const DomainSnapshot state = State();
    EXPECT_EQ(SceneNamed(state, L"content_master", L"col_other"), nullptr);
    EXPECT_NE(SceneNamed(state, L"content_master"), nullptr);
    EXPECT_TRUE(Valid(state));
}

// An existing scene is taken over in place instead of being doubled. media_master is renamed to
// video_master and keeps its id scn_media, so references to it by id still hold, and its type and
// fitting are brought in line.
TEST_F(NormalScenes, ExistingSystemScenesAreAdoptedAndRepaired)
{
    SceneRecord media;
    media.id = L"scn_media";
    media.collection_id = L"col_main";
    media.name = L"media_master";
    media.display_order = 1;
    snapshot_.scenes.push_back(media);
    SceneRecord content = media;
    content.id = L"scn_content";
    content.name = L"content_master";
    content.display_order = 2;
    snapshot_.scenes.push_back(content);
    SceneRecord backdrop = media;
    backdrop.id = L"scn_backdrop";
    backdrop.name = L"Backdrop";
    backdrop.display_order = 3;
    backdrop.normal_background = true;
    snapshot_.scenes.push_back(backdrop);
    Seed();

    const SceneRecord* video = SceneNamed(snapshot_, L"video_master");
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->id, L"scn_media");
    EXPECT_EQ(CountNamed(snapshot_, L"video_master"), 1u);
    EXPECT_EQ(CountNamed(snapshot_, L"media_master"), 0u);
    EXPECT_EQ(video->scene_type, kSceneTypeSingleVisibleSource);
    EXPECT_TRUE(video->center_and_fit);
    // A scene that existed keeps its own management mark.
    EXPECT_FALSE(video->managed_by_system);

    // content_master is repaired less fully than the video scene. Its type and management mark are
    // set, but flexy and center_and_fit stay off, although a newly made content_master has both
    // on.
    const SceneRecord* adopted = SceneNamed(snapshot_, L"content_master");
    EXPECT_EQ(adopted->id, L"scn_content");
    EXPECT_FALSE(adopted->flexy);
    EXPECT_FALSE(adopted->center_and_fit);
    EXPECT_TRUE(adopted->managed_by_system);
    EXPECT_EQ(adopted->scene_type, kSceneTypeSingleVisibleSource);

    // The flagged background is the background whatever its name; user scenes get no
    // reference to it when it was not made by this run.
    EXPECT_EQ(SceneNamed(snapshot_, L"Background"), nullptr);
    EXPECT_EQ(SceneNamed(snapshot_, L"Backdrop")->scene_type, kSceneTypeSingleVisibleSource);
    // An item shows another scene through the sceneId setting of its source, so that is where a
    // reference to the background would appear.
    for (const SceneItemRecord& item : ItemsOf(snapshot_, L"scn_main"))
    {
        EXPECT_NE(SourceSettingText(SourceOf(snapshot_, item), L"sceneId"), L"scn_backdrop");
    }
}

// Counterpart to the adopted background above: when the pass makes the background itself, the user
// scenes get an item showing it. The count must be exactly one, so both a missing and a doubled
// reference fail. The first scene, which existed before the pass, is checked as well as two that
// the pass made.
TEST_F(NormalScenes, ANewBackgroundIsPlacedBehindEveryUserScene)
{
    Seed();
    const SceneRecord* background = SceneNamed(snapshot_, L"Background");
    ASSERT_NE(background, nullptr);
    for (const wchar_t* name : {L"Scene", L"Scene 2", L"Scene 7"})
    {
        const std::vector<SceneItemRecord> items = ItemsOf(snapshot_, SceneNamed(snapshot_, name)->id);
        const auto shows =
            std::count_if(items.begin(), items.end(),
                          [&](const SceneItemRecord& item)
                          { return SourceSettingText(SourceOf(snapshot_, item), L"sceneId") == background->id; });
        EXPECT_EQ(shows, 1) << static_cast<int>(name[0]);
    }
}

// Opening does two things an ordinary pass does not: it disables the items of video_master, and it
// puts the first visible user scene on both preview and program. The same workspace goes through
// both kinds of pass to show the difference.
TEST_F(NormalScenes, OpeningDarkensTheVideoMasterAndPutsThePanelsFirstUserSceneOnAir)
{
    Seed();
    const std::wstring videoId = SceneNamed(snapshot_, L"video_master")->id;
    // Enabled explicitly, so that the disabled state after opening is a change made by the pass
    // and not the state the item was placed in.
    Place(videoId, L"src_clip", 0, 0).is_enabled = true;
    // The first scene by order is hidden from the panel; the next visible one wins.
    MutableScene(L"Scene").normal_panel_visible = false;
    const std::wstring scene2 = SceneNamed(snapshot_, L"Scene 2")->id;
    Load();
    ASSERT_TRUE(Succeeds(Run(false, nullptr)));
    DomainSnapshot state = State();
    EXPECT_TRUE(ItemsOf(state, videoId).front().is_enabled);
    EXPECT_EQ(state.collections.front().preview_scene_id, L"scn_main");

    ASSERT_TRUE(Succeeds(Run(true, nullptr)));
    state = State();
    EXPECT_FALSE(ItemsOf(state, videoId).front().is_enabled);
    EXPECT_EQ(state.collections.front().preview_scene_id, scene2);
    EXPECT_EQ(state.collections.front().program_scene_id, scene2);
    // Scene 2 was visible, so the hidden scene is passed over and not shown again.
    EXPECT_FALSE(SceneNamed(state, L"Scene")->normal_panel_visible);
    EXPECT_TRUE(Valid(state));
}

// When no user scene is visible, opening does not leave the output without one. It takes the first
// by display order, here Scene 4 at -1, and makes that one visible again. The others stay hidden,
// as Scene 5 shows.
TEST_F(NormalScenes, OpeningWithEveryUserSceneOffThePanelShowsTheFirstOneAgain)
{
    Seed();
    for (SceneRecord& scene : snapshot_.scenes)
    {
        scene.normal_panel_visible = false;
    }
    MutableScene(L"Scene 4").display_order = -1;
    const std::wstring scene4 = SceneNamed(snapshot_, L"Scene 4")->id;
    Load();
    ASSERT_TRUE(Succeeds(Run(true, nullptr)));
    const DomainSnapshot state = State();
    EXPECT_EQ(state.collections.front().preview_scene_id, scene4);
    EXPECT_EQ(state.collections.front().program_scene_id, scene4);
    EXPECT_TRUE(SceneNamed(state, L"Scene 4")->normal_panel_visible);
    EXPECT_FALSE(SceneNamed(state, L"Scene 5")->normal_panel_visible);
}

// The last fallback of opening: with no user scene to show or bring back, one named Scene is
// created, made visible and put on preview and program. Renaming the loaded scene first frees that
// name, and the id check proves that the result is a new scene and not the old one renamed.
TEST_F(NormalScenes, OpeningWithoutUserScenesMakesOneAndPutsItOnAir)
{
    // The only scene is the background; the first stage keeps starter scenes out of it.
    snapshot_.scenes.front().name = L"Backdrop";
    snapshot_.scenes.front().normal_background = true;
    snapshot_.scenes.front().normal_panel_visible = false;
    Collection().normal_user_scenes_stage1 = true;
    ASSERT_TRUE(Valid(snapshot_));
    Load();
    ASSERT_TRUE(Succeeds(Run(true, nullptr)));
    const DomainSnapshot state = State();
    const SceneRecord* scene = SceneNamed(state, L"Scene");
    ASSERT_NE(scene, nullptr);
    EXPECT_NE(scene->id, L"scn_main");
    EXPECT_TRUE(scene->normal_panel_visible);
    EXPECT_EQ(state.collections.front().preview_scene_id, scene->id);
    EXPECT_EQ(state.collections.front().program_scene_id, scene->id);
    // The flagged scene stays the background: no second one is made.
    EXPECT_EQ(SceneNamed(state, L"Background"), nullptr);
}

// Being hidden is reason enough for exclusion: the scene has an ordinary name and is a copy of
// scn_main apart from its identity, order and hidden mark. scn_main is checked too, to show that
// visible user scenes stay eligible.
TEST_F(NormalScenes, HiddenScenesAreKeptOffBothPanels)
{
    SceneRecord hidden = snapshot_.scenes.front();
    hidden.id = L"scn_hidden";
    hidden.name = L"Hidden";
    hidden.display_order = 1;
    hidden.is_hidden = true;
    snapshot_.scenes.push_back(hidden);
    Seed();
    EXPECT_TRUE(Excluded(snapshot_.overlay_excluded_scenes, L"scn_hidden"));
    EXPECT_TRUE(Excluded(snapshot_.underlay_excluded_scenes, L"scn_hidden"));
    EXPECT_FALSE(Excluded(snapshot_.overlay_excluded_scenes, L"scn_main"));
    EXPECT_FALSE(Excluded(snapshot_.underlay_excluded_scenes, L"scn_main"));
}

} // namespace
} // namespace Orvex::Native::Core
