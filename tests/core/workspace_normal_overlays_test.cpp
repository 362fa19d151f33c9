/*
 * Tests what a pass over a workspace of the normal level does with overlay assets and with the
 * reserved intro and outro switchers. The tests share snapshot_, an editable copy of the
 * workspace: Seed fills it with the system scenes, a test changes it, Load hands it to the
 * session, Run makes the pass and State reads the result back. A change made after Load does not
 * reach the pass until the next Load. The second fixture adds clips to the intro and outro
 * masters, whose type and length decide whether the switchers may run.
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

class NormalOverlayAssets : public Testing::NormalWorkspaceTest
{
protected:
    // Reads the id straight through the pointer from SceneNamed, so the scene must already be in
    // snapshot_: call it after Seed. The id is returned as a copy and stays valid when
    // snapshot_.scenes grows.
    std::wstring IdOf(std::wstring_view name) const { return SceneNamed(snapshot_, name)->id; }
    static std::vector<std::wstring> Sorted(std::vector<std::wstring> values)
    {
        std::sort(values.begin(), values.end());
        return values;
    }
};

// Listing a target on the panel and assigning its channel are separate results. With channel E
// missing during the first pass, the scene gets a panel row and no channel. Once it is listed, a
// later pass leaves that empty assignment alone, even when E is back.
TEST_F(NormalOverlayAssets, ATargetWithoutItsChannelIsListedButNotAssignedLater)
{
    std::erase_if(snapshot_.overlay_channels,
                  [](const OverlayChannelRecord& channel) { return channel.id == L"och_E"; });
    std::erase_if(snapshot_.overlay_channel_layers,
                  [](const OverlayChannelLayerRecord& layer) { return layer.channel_entity_id == L"och_E"; });
    Seed();
    const std::wstring banner = IdOf(L"Motion Template Asset");
    EXPECT_TRUE(OnOverlayPanel(snapshot_, banner));
    EXPECT_TRUE(OverlayChannelsOf(snapshot_, banner).empty());

    // Taken before E is added, so the collection differs from it by one channel. Without a
    // difference the pass would skip the collection, and the final check would hold without
    // testing anything.
    const DomainSnapshot previous = snapshot_;
    OverlayChannelRecord channel = snapshot_.overlay_channels.front();
    channel.id = L"och_E";
    channel.channel_id = L"e";
    channel.name = L"Overlay E";
    snapshot_.overlay_channels.push_back(channel);
    Load();
    ASSERT_TRUE(Succeeds(Run(false, &previous)));
    EXPECT_TRUE(OverlayChannelsOf(State(), banner).empty());
}

// Only an empty name is filled in, and the default follows the scene's letter, not a count of the
// names handed out: c, cleared here, becomes Asset 3 although Asset 2 is unused while b is called
// Sponsor.
TEST_F(NormalOverlayAssets, AssetNamesTheUserGaveAreKept)
{
    Seed();
    MutableScene(L"overls_assets_b").normal_asset_name = L"Sponsor";
    MutableScene(L"overls_assets_c").normal_asset_name.clear();
    Load();
    ASSERT_TRUE(Succeeds(Run()));
    const DomainSnapshot state = State();
    EXPECT_EQ(SceneNamed(state, L"overls_assets_a")->normal_asset_name, L"Asset 1");
    EXPECT_EQ(SceneNamed(state, L"overls_assets_b")->normal_asset_name, L"Sponsor");
    EXPECT_EQ(SceneNamed(state, L"overls_assets_c")->normal_asset_name, L"Asset 3");
    // The other targets carry no asset name.
    EXPECT_TRUE(SceneNamed(state, L"video_master")->normal_asset_name.empty());
}

// The paid and member chat scenes take their channels from Platform Chat Asset. They start on F
// with it, and when the chat moves to B and C the next pass moves both after it.
TEST_F(NormalOverlayAssets, PaidAndMemberChatsFollowTheChannelsOfTheChat)
{
    Seed();
    const std::wstring chat = IdOf(L"Platform Chat Asset");
    const std::wstring paid = IdOf(L"Platform Paid Chat Asset");
    const std::wstring member = IdOf(L"Platform Member Chat Asset");
    EXPECT_TRUE(OnOverlayPanel(snapshot_, paid));
    EXPECT_TRUE(OnOverlayPanel(snapshot_, member));
    EXPECT_EQ(OverlayChannelsOf(snapshot_, paid), std::vector<std::wstring>{L"F"});
    EXPECT_EQ(OverlayChannelsOf(snapshot_, member), std::vector<std::wstring>{L"F"});

    const DomainSnapshot previous = snapshot_;
    // Only the chat's own rows are edited. The paid and member rows still say F when they are
    // loaded, so B and C can reach them through the pass alone.
    std::erase_if(snapshot_.overlay_scene_channel_assignments,
                  [&](const SceneChannelAssignmentRecord& row) { return row.scene_id == chat; });
    snapshot_.overlay_scene_channel_assignments.push_back({L"col_main", chat, L"B", true});
    snapshot_.overlay_scene_channel_assignments.push_back({L"col_main", chat, L"C", true});
    Load();
    ASSERT_TRUE(Succeeds(Run(false, &previous)));
    const DomainSnapshot state = State();
    const std::vector<std::wstring> expected{L"B", L"C"};
    EXPECT_EQ(OverlayChannelsOf(state, paid), expected);
    EXPECT_EQ(OverlayChannelsOf(state, member), expected);
    EXPECT_TRUE(Valid(state));
}

// Moved items go behind the highest display order of the fourth scene, not behind its item count.
// It holds orders 0 and 4, so the three new items get 5, 6 and 7; counting would have started at 2
// and mixed them with the badge at 4.
TEST_F(NormalOverlayAssets, TheFifthAssetSceneHandsItsItemsToTheFourth)
{
    Seed();
    const std::wstring assetsD = IdOf(L"overls_assets_d");
    // Copied by value, because the push_back below may reallocate the scenes and leave a pointer
    // from SceneNamed dangling.
    SceneRecord assetsE = *SceneNamed(snapshot_, L"overls_assets_d");
    assetsE.id = L"scn_assets_e";
    assetsE.name = L"overls_assets_e";
    assetsE.display_order = 100;
    snapshot_.scenes.push_back(assetsE);
    SceneRecord mirror = *SceneNamed(snapshot_, L"Scene 7");
    mirror.id = L"scn_mirror";
    mirror.name = L"Mirror";
    mirror.display_order = 101;
    mirror.source_reference_scene_id = L"scn_assets_e";
    mirror.is_hidden = true;
    mirror.scene_type = kSceneTypeSingleSource;
    Place(assetsD, L"src_logo", 1, 0);
    Place(assetsD, L"src_badge", 1, 4);
    for (const wchar_t* source : {L"src_e1", L"src_e2", L"src_e3"})
    {
        Place(L"scn_assets_e", source, 1, 0);
    }
    // A hidden scene standing for the first item of the fifth scene.
    mirror.source_reference_scene_item_id = L"itm_src_e1_scn_assets_e";
    // The reference set above follows the item ids Place makes: itm_, the source id, an underscore
    // and the scene id. Changing the source or scene id here means changing that text too.
    snapshot_.scenes.push_back(mirror);
    EXPECT_TRUE(Valid(snapshot_));
    Load();
    ASSERT_TRUE(Succeeds(Run()));
    const DomainSnapshot state = State();
    EXPECT_TRUE(ItemsOf(state, L"scn_assets_e").empty());
    std::vector<std::pair<std::wstring, std::int64_t>> moved;
    for (const SceneItemRecord& item : ItemsOf(state, assetsD))
    {
        moved.emplace_back(item.source_id, item.display_order);
    }
    const std::vector<std::pair<std::wstring, std::int64_t>> expected{
        {L"src_logo", 0}, {L"src_badge", 4}, {L"src_e1", 5}, {L"src_e2", 6}, {L"src_e3", 7}};
    EXPECT_EQ(moved, expected);
    // The hidden scene has to follow its item. src_e1 now lives in the fourth scene, so a
    // reference to the fifth would name a scene that no longer holds it.
    EXPECT_EQ(FindSceneById(state, L"scn_mirror")->source_reference_scene_id, assetsD);
    EXPECT_NE(FindSceneById(state, L"scn_assets_e"), nullptr);
}

// A clone here is a hidden scene pointing at an asset scene through source_reference_scene_id. The
// pass removes both its panel row and its channel assignment, then closes the gap in the
// numbering.
TEST_F(NormalOverlayAssets, ClonesOfTheAssetScenesStayOffThePanel)
{
    Seed();
    SceneRecord clone = *SceneNamed(snapshot_, L"Scene 7");
    clone.id = L"scn_clone";
    clone.name = L"Clone";
    clone.display_order = 100;
    clone.source_reference_scene_id = IdOf(L"overls_assets_a");
    clone.is_hidden = true;
    clone.scene_type = kSceneTypeSingleSource;
    const std::wstring assetsA = IdOf(L"overls_assets_a");
    Place(assetsA, L"src_logo", 1, 0);
    clone.source_reference_scene_item_id = L"itm_src_logo_" + assetsA;
    snapshot_.scenes.push_back(clone);
    // The row count is the next free order as long as the rows run from 0 without gaps: ten seeded
    // rows take 0 to 9, so the clone gets 10.
    snapshot_.overlay_panel_scenes.push_back(
        PanelRow(L"col_main", L"scn_clone", static_cast<std::int64_t>(snapshot_.overlay_panel_scenes.size())));
    snapshot_.overlay_scene_channel_assignments.push_back({L"col_main", L"scn_clone", L"A", true});
    const std::size_t panelRows = snapshot_.overlay_panel_scenes.size();
    EXPECT_TRUE(Valid(snapshot_));
    Load();
    ASSERT_TRUE(Succeeds(Run()));
    const DomainSnapshot state = State();
    EXPECT_FALSE(OnOverlayPanel(state, L"scn_clone"));
    EXPECT_TRUE(OverlayChannelsOf(state, L"scn_clone").empty());
    EXPECT_EQ(state.overlay_panel_scenes.size(), panelRows - 1);
    // The collection's panel is numbered densely again.
    std::vector<std::int64_t> orders;
    for (const SceneChannelPanelSceneRecord& row : state.overlay_panel_scenes)
    {
        orders.push_back(row.display_order);
    }
    std::sort(orders.begin(), orders.end());
    for (std::size_t index = 0; index < orders.size(); ++index)
    {
        EXPECT_EQ(orders[index], static_cast<std::int64_t>(index));
    }
}

// The seed duration and the existing rows are set before Seed, so the pass has to build around
// them. scn_main stays at index 0, the eight channel targets follow in channel order from index 1
// to 8, and the paid and member chats bring the count to eleven.
TEST_F(NormalOverlayAssets, NewPanelRowsFollowEveryCollectionsRowsAndTakeTheSeedDuration)
{
    Collection().transition_duration_seed_ms = 750;
    Testing::AddLeadingCollection(snapshot_);
    snapshot_.overlay_panel_scenes.push_back(PanelRow(L"col_other", L"scn_other", 0));
    // A user scene already listed keeps its first place.
    snapshot_.overlay_panel_scenes.push_back(PanelRow(L"col_main", L"scn_main", 0));
    Seed();
    std::vector<const SceneChannelPanelSceneRecord*> rows;
    for (const SceneChannelPanelSceneRecord& row : snapshot_.overlay_panel_scenes)
    {
        // The other collection has a row numbered 0 as well, so the rows must be separated by
        // collection before they are sorted.
        if (row.collection_id == L"col_main")
        {
            rows.push_back(&row);
        }
    }
    std::sort(rows.begin(), rows.end(),
              [](const auto* left, const auto* right) { return left->display_order < right->display_order; });
    ASSERT_EQ(rows.size(), 11u);
    EXPECT_EQ(rows.front()->scene_id, L"scn_main");
    EXPECT_EQ(rows[1]->scene_id, IdOf(L"overls_assets_a"));
    EXPECT_EQ(rows[8]->scene_id, IdOf(L"video_master"));
    // Starts at 1 because row 0 was made by the test, not by the pass, and so did not take the
    // collection's 750 ms.
    for (std::size_t index = 1; index < rows.size(); ++index)
    {
        EXPECT_EQ(rows[index]->in_duration_ms, 750u);
        EXPECT_EQ(rows[index]->out_duration_ms, 750u);
    }
}

class IntroOutroSwitchers : public NormalOverlayAssets
{
protected:
    // The seeded workspace with a source of that type as the only item of the intro and
    // outro masters, reported as lasting `durationMs`.
    void SeedWithMasterClips(std::uint32_t type, std::uint32_t durationMs)
    {
        // Seed comes first because the masters are looked up in its result, and the lengths are
        // entered before Run because the pass uses them. Putting State back into snapshot_ lets a
        // test check or edit the finished switchers directly.
        Seed();
        Place(IdOf(L"intro_master"), L"src_intro_clip", type, 0);
        Place(IdOf(L"outro_master"), L"src_outro_clip", type, 0);
        durations_[L"src_intro_clip"] = durationMs;
        durations_[L"src_outro_clip"] = durationMs;
        Load();
        ASSERT_TRUE(Succeeds(Run()));
        snapshot_ = State();
    }
};

// A length is usable from 100 to 3600000 ms, both ends included, and the type 1 source fails even
// with a length that suits type 0. In the failing cases both switchers still exist, but with
// trigger 0, a disabled master item and a stand-by length of 100 ms.
TEST_F(IntroOutroSwitchers, RunWithTheOutputsOnlyForAUsableVideoLength)
{
    struct Case
    {
        const char* what;
        std::uint32_t type;
        std::uint32_t durationMs;
        bool usable;
    };
    const Case cases[] = {
        {"12.5 s video", 0, 12500, true},
        {"shortest", 0, 100, true},
        {"longest", 0, 3600000, true},
        {"too short", 0, 99, false},
        {"too long", 0, 3600001, false},
        {"no length", 0, 0, false},
        {"image, however long", 1, 12500, false},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.what);
        // Each case needs a new workspace, or the clips of the case before would still be on the
        // masters. durations_ needs no reset, since both of its keys are overwritten.
        snapshot_ = NewNormalWorkspace();
        SeedWithMasterClips(test.type, test.durationMs);
        ASSERT_TRUE(Valid(snapshot_));
        const std::wstring introId = IdOf(L"intro_master");
        const AutoSwitcherRecord* intro = Switcher(snapshot_, L"asw_intro_col_main");
        const AutoSwitcherRecord* outro = Switcher(snapshot_, L"asw_outro_col_main");
        ASSERT_NE(intro, nullptr);
        ASSERT_NE(outro, nullptr);
        EXPECT_EQ(intro->run_trigger, test.usable ? 1 : 0);
        EXPECT_EQ(outro->run_trigger, test.usable ? 2 : 0);
        ASSERT_EQ(intro->items.size(), 2u);
        const AutoSwitcherItemRecord& first = intro->items[0];
        EXPECT_EQ(first.id, L"asw_intro_col_main_item");
        EXPECT_EQ(first.auto_switcher_id, L"asw_intro_col_main");
        EXPECT_EQ(first.scene_id, introId);
        EXPECT_EQ(first.display_order, 0);
        EXPECT_EQ(first.is_enabled, test.usable);
        EXPECT_EQ(first.duration_ms, test.usable ? static_cast<std::int32_t>(test.durationMs) : 100);
        EXPECT_EQ(first.transition_duration_ms, 0);
        EXPECT_EQ(first.transition.transition_name, L"Cut");
        EXPECT_EQ(first.transition.transition_kind, 1);
        EXPECT_EQ(first.transition.transition_settings_duration_ms, 0);
        // The scene to cut to is listed in every case but enabled only together with the clip, so
        // an unusable clip switches off both items.
        const AutoSwitcherItemRecord& next = intro->items[1];
        EXPECT_EQ(next.id, L"asw_intro_col_main_next");
        EXPECT_EQ(next.scene_id, L"scn_main");
        EXPECT_EQ(next.display_order, 1);
        EXPECT_EQ(next.duration_ms, 100);
        EXPECT_EQ(next.is_enabled, test.usable);
        // The outro never cuts on.
        ASSERT_EQ(outro->items.size(), 1u);
        EXPECT_EQ(outro->items[0].id, L"asw_outro_col_main_item");
        EXPECT_EQ(outro->items[0].duration_ms, test.usable ? static_cast<std::int32_t>(test.durationMs) : 100);
    }
}

// The reserved switchers are derived data. Whatever is edited in them is replaced at the next pass
// from the master's clip, so 9000 ms goes back to 5000 and the cleared trigger to 1.
TEST_F(IntroOutroSwitchers, AreRewrittenOnEveryRun)
{
    SeedWithMasterClips(0, 5000);
    for (AutoSwitcherRecord& switcher : snapshot_.auto_switchers)
    {
        switcher.loop = true;
        switcher.run_trigger = 0;
        switcher.clear_overlay = true;
        switcher.start_from_selected = true;
        switcher.items.front().duration_ms = 9000;
        switcher.items.front().is_enabled = false;
    }
    const DomainSnapshot edited = snapshot_;
    Load();
    ASSERT_TRUE(Succeeds(Run()));
    const DomainSnapshot state = State();
    const AutoSwitcherRecord* intro = Switcher(state, L"asw_intro_col_main");
    EXPECT_FALSE(intro->loop);
    EXPECT_FALSE(intro->clear_overlay);
    EXPECT_FALSE(intro->start_from_selected);
    EXPECT_EQ(intro->run_trigger, 1);
    EXPECT_EQ(intro->items.front().duration_ms, 5000);
    EXPECT_TRUE(intro->items.front().is_enabled);
    EXPECT_NE(state.auto_switchers, edited.auto_switchers);
}

// The scene after the intro is chosen among those visible on the panel, by display order and then
// by id. Order -1 puts both scenes ahead of scn_main, which is otherwise the choice.
TEST_F(IntroOutroSwitchers, TheIntroCutsToTheFirstSceneOfThePanel)
{
    Seed();
    // Two scenes share the first place: the smaller id wins.
    for (const wchar_t* name : {L"Scene 3", L"Scene 5"})
    {
        MutableScene(name).display_order = -1;
    }
    const std::wstring scene3 = IdOf(L"Scene 3");
    const std::wstring scene5 = IdOf(L"Scene 5");
    const std::wstring expected = std::min(scene3, scene5);
    Load();
    ASSERT_TRUE(Succeeds(Run()));
    const DomainSnapshot state = State();
    const AutoSwitcherRecord* intro = Switcher(state, L"asw_intro_col_main");
    ASSERT_EQ(intro->items.size(), 2u);
    EXPECT_EQ(intro->items[1].scene_id, expected);

    // Without a scene shown on the panel the intro has only its master.
    for (SceneRecord& scene : snapshot_.scenes)
    {
        scene.normal_panel_visible = false;
    }
    Load();
    ASSERT_TRUE(Succeeds(Run()));
    EXPECT_EQ(Switcher(State(), L"asw_intro_col_main")->items.size(), 1u);
}

// Names clash without regard to case, and the user's switcher takes the first free number from 2
// on. For intro, the number 2 is blocked by INTRO 2, so it becomes intro 3, while Outro becomes
// Outro 2. INTRO 2 itself clashes with nothing and keeps its name.
TEST_F(IntroOutroSwitchers, UserSwitchersGiveUpTheReservedNamesAndTriggers)
{
    const auto userSwitcher = [&](const wchar_t* id, const wchar_t* name, std::int32_t trigger)
    {
        AutoSwitcherRecord switcher;
        switcher.id = id;
        switcher.collection_id = L"col_main";
        switcher.name = name;
        switcher.run_trigger = trigger;
        snapshot_.auto_switchers.push_back(switcher);
    };
    userSwitcher(L"asw_user_intro", L"intro", 1);
    userSwitcher(L"asw_user_taken", L"INTRO 2", 0);
    userSwitcher(L"asw_user_outro", L"Outro", 0);
    ASSERT_TRUE(Valid(snapshot_));
    Seed();
    // This seeds a second time, so further passes go over switchers already renamed; intro 3 must
    // not be given another number.
    SeedWithMasterClips(0, 5000);
    ASSERT_TRUE(Valid(snapshot_));
    EXPECT_EQ(Switcher(snapshot_, L"asw_user_intro")->name, L"intro 3");
    EXPECT_EQ(Switcher(snapshot_, L"asw_user_taken")->name, L"INTRO 2");
    EXPECT_EQ(Switcher(snapshot_, L"asw_user_outro")->name, L"Outro 2");
    EXPECT_EQ(Switcher(snapshot_, L"asw_intro_col_main")->name, L"Intro");
    EXPECT_EQ(Switcher(snapshot_, L"asw_outro_col_main")->name, L"Outro");
    // The user's switcher keeps starting with the outputs; the intro waits.
    EXPECT_EQ(Switcher(snapshot_, L"asw_user_intro")->run_trigger, 1);
    // A 5000 ms clip is usable, so the 0 comes from the user's switcher already holding trigger 1.
    // Trigger 2 is free, and the outro takes it.
    EXPECT_EQ(Switcher(snapshot_, L"asw_intro_col_main")->run_trigger, 0);
    EXPECT_EQ(Switcher(snapshot_, L"asw_outro_col_main")->run_trigger, 2);
    EXPECT_EQ(snapshot_.auto_switchers.size(), 5u);
}

} // namespace
} // namespace Orvex::Native::Core
