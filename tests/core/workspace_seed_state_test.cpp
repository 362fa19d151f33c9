/*
 * Runs the complete seeding of a session and checks what it adds, repairs, removes and leaves
 * alone. The tests start from a minimal valid workspace held in snapshot_, damage or extend it,
 * and call Run, which loads it and seeds the session; State then gives the outcome while snapshot_
 * still holds the input for comparison. Steps build on each other: new layouts need channel
 * scenes, and their items need a state per layout. A run that fails keeps the work of the steps
 * before the failure, and several tests look at exactly that partial state.
 */
#include "tests/core/support/N_SessionFixture.h"

#include <gtest/gtest.h>

#include "runtime/core/catalogs/RenderProfileCatalog.h"
#include "runtime/core/workspace/WorkspaceLookups.h"

#include <algorithm>
#include <cwchar>
#include <string>
#include <vector>

namespace Orvex::Native::Core
{
namespace
{

using Testing::FailsWith;
using Testing::Generic;
using Testing::Succeeds;

// Pairs a one-call run with filters that pick one collection's records out of a seeded state.
class SeedState : public Testing::SessionTest
{
protected:
    // Loading comes first, so a repeated call starts again from snapshot_ and forgets what the
    // session had seeded. A test that wants a second pass over the seeded state calls
    // EnsureSeedState directly.
    CoreResult Run()
    {
        Load();
        return session_.EnsureSeedState();
    }

    // A second collection "col_two" with nothing of its own.
    CollectionRecord& AddBareCollection(bool active)
    {
        CollectionRecord collection;
        collection.id = L"col_two";
        collection.name = L"Two";
        collection.is_active = active;
        snapshot_.collections.push_back(collection);
        // The reference points into the vector and is no longer valid once another collection is
        // pushed.
        return snapshot_.collections.back();
    }

    // The pointers lead into the given state, which has to outlive them and stay unchanged.
    // Layouts come in stored order.
    static std::vector<const LayoutRecord*> LayoutsOf(const DomainSnapshot& state, std::wstring_view collectionId)
    {
        std::vector<const LayoutRecord*> layouts;
        for (const LayoutRecord& layout : state.layouts)
        {
            if (layout.collection_id == collectionId)
            {
                layouts.push_back(&layout);
            }
        }
        return layouts;
    }

    // Applies the test's notion of a scene that preview could show: not hidden and not a managed
    // channel scene. The result is in stored order, not by display order, and its pointers are
    // valid only as long as the state is.
    static std::vector<const SceneRecord*> VisibleScenesOf(const DomainSnapshot& state, std::wstring_view collectionId)
    {
        std::vector<const SceneRecord*> scenes;
        for (const SceneRecord& scene : state.scenes)
        {
            if (scene.collection_id == collectionId && !scene.is_hidden && scene.scene_type != kSceneTypeManagedChannel)
            {
                scenes.push_back(&scene);
            }
        }
        return scenes;
    }

    static const SceneRecord* SceneNamed(const DomainSnapshot& state, std::wstring_view name)
    {
        const auto found = std::find_if(state.scenes.begin(), state.scenes.end(),
                                        [&](const SceneRecord& scene) { return scene.name == name; });
        return found == state.scenes.end() ? nullptr : &*found;
    }

    // Hides the main scene, leaving the collection without a scene preview could show.
    void HideMainScene() { Find(snapshot_.scenes, L"scn_main")->is_hidden = true; }
};

TEST_F(SeedState, TheMinimalWorkspaceIsCompletedAndStaysValid)
{
    ASSERT_TRUE(Succeeds(Run()));
    const DomainSnapshot state = State();
    EXPECT_TRUE(Testing::Valid(state));
    EXPECT_EQ(state.render_profiles.size(), BuildSeedRenderProfileCatalog().size());
    // The minimal workspace already has a layout, a dynamic source group and a scene that can be
    // shown, so these three vectors must come back exactly as they went in.
    EXPECT_EQ(state.layouts, snapshot_.layouts);
    EXPECT_EQ(state.dynamic_source_groups, snapshot_.dynamic_source_groups);
    EXPECT_EQ(state.collections, snapshot_.collections);
    EXPECT_EQ(std::count_if(state.overlay_channels.begin(), state.overlay_channels.end(),
                            [](const OverlayChannelRecord& channel) { return channel.collection_id == L"col_main"; }),
              8);
    // Every channel carries its designer layer.
    EXPECT_EQ(state.overlay_channel_layers.size(), state.overlay_channels.size());
    EXPECT_EQ(state.underlay_channel_layers.size(), state.underlay_channels.size());

    // A direct second call works on the seeded state without loading again. An equal result shows
    // that each step recognises its own earlier output.
    ASSERT_TRUE(Succeeds(session_.EnsureSeedState()));
    EXPECT_EQ(State(), state);
}

TEST_F(SeedState, ACollectionWithoutLayoutGetsTheSeedLayout)
{
    // Whether the new layout is active, by whether its collection is active and whether
    // a layout elsewhere already is.
    const struct
    {
        // A new layout becomes active only if its collection is active and no layout elsewhere is.
        // The third row shows that an inactive collection gets an inactive layout even when the
        // workspace has no active one at that point.
        bool collectionActive;
        bool otherLayoutActive;
        bool expectActive;
    } cases[] = {
        {true, false, true},
        {true, true, false},
        {false, false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.collectionActive << c.otherLayoutActive);
        snapshot_ = Testing::MinimalValidWorkspace();
        snapshot_.layouts.front().is_active = c.otherLayoutActive;
        // The main collection takes the opposite flag, so exactly one of the two collections is
        // active in each row.
        snapshot_.collections.front().is_active = !c.collectionActive;
        AddBareCollection(c.collectionActive);
        ASSERT_TRUE(Succeeds(Run()));
        const DomainSnapshot state = State();
        const std::vector<const LayoutRecord*> layouts = LayoutsOf(state, L"col_two");
        ASSERT_EQ(layouts.size(), 1u);
        const LayoutRecord& layout = *layouts.front();
        EXPECT_TRUE(layout.id.starts_with(L"lay_"));
        EXPECT_EQ(layout.name, L"HD");
        EXPECT_EQ(layout.layout_type, 1);
        EXPECT_EQ(layout.width, 1920u);
        EXPECT_EQ(layout.height, 1080u);
        EXPECT_EQ(layout.frame_rate_num, 30);
        EXPECT_EQ(layout.frame_rate_den, 1);
        EXPECT_EQ(layout.video_preset_id, L"video-layout-hd30");
        EXPECT_EQ(layout.audio_preset_id, L"audio-default-aac-48khz-stereo-160k");
        EXPECT_EQ(layout.codec_profile_id, L"codec-h264-aac-live");
        EXPECT_EQ(layout.video_color_profile_id, L"video-color-sdr-rec709-limited");
        EXPECT_EQ(layout.resize_policy_id, L"resize-policy-stretch");
        EXPECT_EQ(layout.is_active, c.expectActive);
        // The new layout is appended, so existing layouts keep their index.
        EXPECT_EQ(state.layouts.back().id, layout.id);
        // The main collection's layout is left as it was.
        EXPECT_EQ(state.layouts.front(), snapshot_.layouts.front());
    }
}

TEST_F(SeedState, OnlyTheFirstOfTwoActiveCollectionsGetsTheActiveLayout)
{
    snapshot_.layouts.clear();
    // The states would otherwise refer to layouts that no longer exist.
    snapshot_.scene_item_layout_states.clear();
    AddBareCollection(true);
    ASSERT_TRUE(Succeeds(Run()));
    const DomainSnapshot state = State();
    const std::vector<const LayoutRecord*> first = LayoutsOf(state, L"col_main");
    const std::vector<const LayoutRecord*> second = LayoutsOf(state, L"col_two");
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    // Both collections are active and both lack a layout. The main collection is stored first and
    // gets the active one; when the second is handled, an active layout already exists, so its own
    // stays inactive.
    EXPECT_TRUE(first.front()->is_active);
    EXPECT_FALSE(second.front()->is_active);
    // The replay channel items of both collections fill their new layouts.
    for (const LayoutRecord* layout : {first.front(), second.front()})
    {
        for (const SceneRecord& scene : state.scenes)
        {
            if (scene.collection_id != layout->collection_id || scene.scene_type != kSceneTypeManagedChannel)
            {
                continue;
            }
            for (const SceneItemRecord& item : state.scene_items)
            {
                if (item.scene_id == scene.id)
                {
                    const SceneItemLayoutStateRecord* placed =
                        FindSceneItemLayoutStateForRenderContext(state, layout->id, item.id);
                    // Stops the test before the null pointer is used in the next check.
                    ASSERT_NE(placed, nullptr);
                    // The scale of a channel item equals the layout's width in pixels, here that
                    // of the 1920 by 1080 seed layout.
                    EXPECT_EQ(placed->scale_x, 1920.0);
                }
            }
        }
    }
}

TEST_F(SeedState, TheDefaultDynamicSourceGroupIsFoundIgnoringCaseOrAddedFirst)
{
    // The match ignores case and the stored spelling is kept. Only the order is corrected, from 4
    // to 0.
    snapshot_.dynamic_source_groups.front().name = L"default";
    snapshot_.dynamic_source_groups.front().display_order = 4;
    ASSERT_TRUE(Succeeds(Run()));
    DomainSnapshot state = State();
    ASSERT_EQ(state.dynamic_source_groups.size(), 1u);
    EXPECT_EQ(state.dynamic_source_groups.front().name, L"default");
    EXPECT_EQ(state.dynamic_source_groups.front().display_order, 0);

    snapshot_ = Testing::MinimalValidWorkspace();
    // The reference has to be taken after snapshot_ is assigned anew. With the only group renamed,
    // the collection has no default group left.
    DynamicSourceGroupRecord& own = snapshot_.dynamic_source_groups.front();
    own.id = L"dsg_mine";
    own.name = L"Mine";
    own.behavior = 2;
    ASSERT_TRUE(Succeeds(Run()));
    state = State();
    ASSERT_EQ(state.dynamic_source_groups.size(), 2u);
    EXPECT_EQ(state.dynamic_source_groups[0].id, L"dsg_mine");
    // The default group is appended to the vector but takes order 0, so the user's group moves up
    // to 1. Storage order and display order differ from here on.
    EXPECT_EQ(state.dynamic_source_groups[0].display_order, 1);
    const DynamicSourceGroupRecord& added = state.dynamic_source_groups[1];
    EXPECT_TRUE(added.id.starts_with(L"dsg_"));
    EXPECT_EQ(added.collection_id, L"col_main");
    EXPECT_EQ(added.name, L"Default");
    EXPECT_EQ(added.behavior, 0);
    EXPECT_EQ(added.display_order, 0);
}

TEST_F(SeedState, ACollectionWithoutVisibleSceneGetsASceneFirstInOrder)
{
    HideMainScene();
    // Dense orders 0, 1 and 2 make the shift easy to read: the new scene takes 0 and the others
    // each move up by one, the hidden scene included.
    Find(snapshot_.scenes, L"scn_main")->display_order = 0;
    Find(snapshot_.scenes, L"scn_replay_a")->display_order = 1;
    Find(snapshot_.scenes, L"scn_replay_b")->display_order = 2;
    // The value differs per collection and must reach both transition durations of the new scene.
    snapshot_.collections.front().transition_duration_seed_ms = 450;
    ASSERT_TRUE(Succeeds(Run()));
    const DomainSnapshot state = State();
    const std::vector<const SceneRecord*> visible = VisibleScenesOf(state, L"col_main");
    ASSERT_EQ(visible.size(), 1u);
    const SceneRecord& added = *visible.front();
    EXPECT_TRUE(added.id.starts_with(L"scn_"));
    // "Scene" is taken by the hidden scene.
    EXPECT_EQ(added.name, L"Scene 2");
    EXPECT_EQ(added.scene_type, kSceneTypeOrdinary);
    EXPECT_TRUE(added.parent_group_id.empty());
    EXPECT_TRUE(added.allow_card_preview && added.allow_hover_preview && added.allow_source_card_preview &&
                added.allow_source_hover_preview);
    EXPECT_EQ(added.transition_duration_ms, 450u);
    EXPECT_EQ(added.spotlight_transition_duration_ms, 450u);
    EXPECT_EQ(added.display_order, 0);
    EXPECT_EQ(Find(state.scenes, L"scn_main")->display_order, 1);
    EXPECT_EQ(Find(state.scenes, L"scn_replay_a")->display_order, 2);
    EXPECT_EQ(Find(state.scenes, L"scn_replay_b")->display_order, 3);
    // Both ids still pointed at the scene that is now hidden, so they have to move to the new one.
    EXPECT_EQ(state.collections.front().preview_scene_id, added.id);
    EXPECT_EQ(state.collections.front().program_scene_id, added.id);
    EXPECT_TRUE(Testing::Valid(state));
}

TEST_F(SeedState, TheNewSceneTakesTheFirstFreeNumberIgnoringCase)
{
    HideMainScene();
    // "SCENE" blocks the plain name and the hidden "scene 2" blocks the first number, since
    // neither case nor visibility matters. That leaves 3.
    Find(snapshot_.scenes, L"scn_main")->name = L"SCENE";
    AddScene(L"scn_two", L"scene 2", 3).is_hidden = true;
    AddScene(L"scn_elsewhere", L"Scene 3", 4).collection_id = L"col_other";
    ASSERT_TRUE(Succeeds(Run()));
    const DomainSnapshot state = State();
    const std::vector<const SceneRecord*> visible = VisibleScenesOf(state, L"col_main");
    ASSERT_EQ(visible.size(), 1u);
    // A scene of another collection does not hold the name.
    EXPECT_EQ(visible.front()->name, L"Scene 3");
}

TEST_F(SeedState, EveryNumberTakenFallsBackToATimeStamp)
{
    HideMainScene();
    // With "Scene" held by the hidden main scene, these names use up the numbers 2 to 999.
    for (int number = 2; number <= 999; ++number)
    {
        SceneRecord& scene = AddScene(L"", L"", number);
        // Ids have to be unique per scene, so both id and name are built from the number once the
        // record exists.
        scene.id = L"scn_hidden_" + std::to_wstring(number);
        scene.name = L"Scene " + std::to_wstring(number);
        scene.is_hidden = true;
    }
    ASSERT_TRUE(Succeeds(Run()));
    const DomainSnapshot state = State();
    const std::vector<const SceneRecord*> visible = VisibleScenesOf(state, L"col_main");
    ASSERT_EQ(visible.size(), 1u);
    const std::wstring& name = visible.front()->name;
    // The prefix is the start of a year, but "Scene 20" or "Scene 200" would match it as well.
    // Only the closing Z, the usual mark for UTC, tells the time stamp from a number.
    ASSERT_TRUE(name.starts_with(L"Scene 20")) << std::string(name.begin(), name.end());
    EXPECT_TRUE(name.ends_with(L"Z"));
}

TEST_F(SeedState, InvalidPreviewAndProgramIdsFallBackToTheFirstVisibleScene)
{
    AddScene(L"scn_hidden", L"Hidden", 1).is_hidden = true;
    AddLeadingCollection();
    // The first visible scene: lowest order, then the smaller name by code unit ("B" before
    // "a"), then the earlier one.
    Find(snapshot_.scenes, L"scn_main")->display_order = 5;
    // Three visible scenes share order 1, below the 5 of the main scene. "B" is 0x42 and "a" is
    // 0x61, so the two named "B" win over "a", and scn_first wins over scn_twin by being stored
    // earlier.
    AddScene(L"scn_late_a", L"a", 1);
    AddScene(L"scn_first", L"B", 1);
    AddScene(L"scn_twin", L"B", 1);
    // The ids include a hidden scene, a replay channel scene, an id no scene has and an empty one.
    // Each turn loads snapshot_ again, so a repair from one turn cannot help the next.
    for (const wchar_t* invalid : {L"scn_hidden", L"scn_replay_a", L"scn_other", L"scn_missing", L""})
    {
        SCOPED_TRACE(testing::Message() << std::string(invalid, invalid + std::wcslen(invalid)));
        CollectionRecord& collection = snapshot_.collections.front();
        collection.preview_scene_id = invalid;
        // This id is valid although it is not the first visible scene, so it must survive. Preview
        // and program are repaired independently of each other.
        collection.program_scene_id = L"scn_late_a";
        ASSERT_TRUE(Succeeds(Run()));
        const DomainSnapshot state = State();
        const CollectionRecord& seeded = state.collections.front();
        EXPECT_EQ(seeded.preview_scene_id, L"scn_first");
        EXPECT_EQ(seeded.program_scene_id, L"scn_late_a");
    }
}

TEST_F(SeedState, AWorkspaceWithoutCollectionsFailsAfterTheRenderProfileMerge)
{
    snapshot_ = DomainSnapshot{};
    EXPECT_TRUE(FailsWith(Run(), CoreErrorCode::InvalidArgument, L"native.0cf16a81947f4e30"));
    DomainSnapshot expected;
    // Comparing whole snapshots proves that the merged catalog is the only change before the run
    // stops.
    expected.render_profiles = BuildSeedRenderProfileCatalog();
    EXPECT_EQ(State(), expected);
}

TEST_F(SeedState, EveryLayoutGetsItsChannelScenesAndEveryItemItsStates)
{
    // An inactive collection with an inactive layout of its own, and a second layout of
    // the main collection that no item has a state on yet.
    AddSource(L"src_color", 1);
    AddItem(L"itm_color", L"src_color");
    AddLeadingCollection();
    // The two channel scenes are expected for this collection even with the flag off.
    snapshot_.collections[1].replay_suite_enabled = false;
    LayoutRecord other = snapshot_.layouts.front();
    other.id = L"lay_other";
    other.collection_id = L"col_other";
    other.is_active = false;
    snapshot_.layouts.push_back(other);
    // The copy keeps the collection of the main layout. Its items therefore need a second state
    // each, on this layout.
    LayoutRecord vertical = snapshot_.layouts.front();
    vertical.id = L"lay_vertical";
    vertical.is_active = false;
    vertical.layout_type = 3;
    vertical.width = 1080;
    vertical.height = 1920;
    vertical.video_preset_id = L"video-layout-vhd30";
    snapshot_.layouts.push_back(vertical);
    ASSERT_TRUE(Succeeds(Run()));
    const DomainSnapshot state = State();
    EXPECT_TRUE(Testing::Valid(state));
    // An ordinary item gets a state on the added layout too, not just the channel items.
    EXPECT_NE(FindSceneItemLayoutStateForRenderContext(state, L"lay_vertical", L"itm_color"), nullptr);
    const SceneItemLayoutStateRecord* channel =
        FindSceneItemLayoutStateForRenderContext(state, L"lay_vertical", L"itm_src_replay_a");
    ASSERT_NE(channel, nullptr);
    // The scales follow the layout being filled, 1080 by 1920, and are not copied from the item's
    // state on the landscape layout.
    EXPECT_EQ(channel->scale_x, 1080.0);
    EXPECT_EQ(channel->scale_y, 1920.0);
    std::size_t otherChannelScenes = 0;
    for (const SceneRecord& scene : state.scenes)
    {
        if (scene.collection_id == L"col_other" && scene.scene_type == kSceneTypeManagedChannel)
        {
            ++otherChannelScenes;
            for (const SceneItemRecord& item : state.scene_items)
            {
                if (item.scene_id == scene.id)
                {
                    // The inactive layout of the inactive collection is filled as well.
                    EXPECT_NE(FindSceneItemLayoutStateForRenderContext(state, L"lay_other", item.id), nullptr);
                }
            }
        }
    }
    EXPECT_EQ(otherChannelScenes, 2u);
}

TEST_F(SeedState, SceneOrdersEndDense)
{
    // The gaps between 7, 20 and 30 are closed to 0, 1 and 2 while the relative order stays.
    Find(snapshot_.scenes, L"scn_main")->display_order = 7;
    Find(snapshot_.scenes, L"scn_replay_a")->display_order = 20;
    Find(snapshot_.scenes, L"scn_replay_b")->display_order = 30;
    ASSERT_TRUE(Succeeds(Run()));
    const DomainSnapshot state = State();
    EXPECT_EQ(Find(state.scenes, L"scn_main")->display_order, 0);
    EXPECT_EQ(Find(state.scenes, L"scn_replay_a")->display_order, 1);
    EXPECT_EQ(Find(state.scenes, L"scn_replay_b")->display_order, 2);
}

TEST_F(SeedState, AnItemWhoseSourceIsGoneStopsTheRun)
{
    AddItem(L"itm_orphan", L"src_gone");
    // Without a state the item needs a new one, and making it requires the source that does not
    // exist. Were the state left in place, the run might never look the source up.
    std::erase_if(snapshot_.scene_item_layout_states,
                  [](const SceneItemLayoutStateRecord& state) { return state.scene_item_id == L"itm_orphan"; });
    EXPECT_TRUE(FailsWith(Run(), CoreErrorCode::NotFound, L"native.d250be6038c27461"));
    // The steps before it stay done: the channels were added.
    EXPECT_EQ(State().overlay_channels.size(), 8u);
}

TEST_F(SeedState, AFailedIdEndsTheRunAtTheFirstRecordItNeeds)
{
    Testing::FailingRandomSource failing;

    snapshot_.layouts.clear();
    snapshot_.scene_item_layout_states.clear();
    // The source stays in use across the later Load calls, so it is set once for the three runs
    // below.
    session_.UseDomainIdRandomSource(failing);
    EXPECT_TRUE(FailsWith(Run(), CoreErrorCode::InternalError, Generic(CoreErrorCode::InternalError)));
    // No half-filled layout is left behind when its id cannot be made.
    EXPECT_TRUE(State().layouts.empty());

    snapshot_ = Testing::MinimalValidWorkspace();
    snapshot_.dynamic_source_groups.clear();
    EXPECT_TRUE(FailsWith(Run(), CoreErrorCode::InternalError, Generic(CoreErrorCode::InternalError)));
    EXPECT_TRUE(State().dynamic_source_groups.empty());

    // The raised orders of the scene step stay raised.
    snapshot_ = Testing::MinimalValidWorkspace();
    // With the main scene hidden, the run has to create a scene and needs an id for it.
    HideMainScene();
    EXPECT_TRUE(FailsWith(Run(), CoreErrorCode::InternalError, Generic(CoreErrorCode::InternalError)));
    const DomainSnapshot state = State();
    EXPECT_EQ(state.scenes.size(), snapshot_.scenes.size());
    // Order 1 shows that the scene step had already made room at 0 before the id failed. The
    // preview id still names the hidden scene, because the repair comes after the scene is added.
    EXPECT_EQ(Find(state.scenes, L"scn_main")->display_order, 1);
    EXPECT_EQ(state.collections.front().preview_scene_id, L"scn_main");
}

TEST_F(SeedState, TransitionsSwitchersTriggersAndOutputsTakeTheirStoredForm)
{
    AutoSwitcherRecord switcher;
    switcher.id = L"asw_show";
    switcher.collection_id = L"col_main";
    switcher.name = L"Show";
    snapshot_.auto_switchers.push_back(switcher);
    // The second switcher differs from the first only in its id and the case of its name. Names
    // within a collection are compared ignoring case, so the later one is dropped.
    switcher.id = L"asw_show_again";
    switcher.name = L"SHOW";
    snapshot_.auto_switchers.push_back(switcher);
    TriggerRecord trigger;
    trigger.id = L"trg_kept";
    trigger.collection_id = L"col_main";
    // The blanks around the name must be gone after the run.
    trigger.name = L" Rule ";
    trigger.scope_id = L"scn_main";
    snapshot_.triggers.push_back(trigger);
    // Its scene is gone: the trigger goes before the triggers are checked.
    trigger.id = L"trg_orphan";
    trigger.scope_id = L"scn_gone";
    snapshot_.triggers.push_back(trigger);
    OutputProfileRecord output;
    output.id = L"out_main";
    output.collection_id = L"col_main";
    // A blank profile id is replaced by the default one, and the single track goes because audio
    // is off.
    output.render_profile_id = L" ";
    output.include_audio = false;
    output.audio_tracks.push_back(AudioTrackRouteRecord{});
    snapshot_.output_profiles.push_back(output);

    ASSERT_TRUE(Succeeds(Run()));
    const DomainSnapshot state = State();
    EXPECT_EQ(state.saved_scene_transitions.size(), 31u);
    ASSERT_NE(Find(state.saved_scene_transitions, L"trn_fade"), nullptr);
    EXPECT_TRUE(Find(state.saved_scene_transitions, L"trn_fade")->is_default);
    ASSERT_EQ(state.auto_switchers.size(), 1u);
    EXPECT_EQ(state.auto_switchers.front().id, L"asw_show");
    ASSERT_EQ(state.triggers.size(), 1u);
    EXPECT_EQ(state.triggers.front().id, L"trg_kept");
    EXPECT_EQ(state.triggers.front().name, L"Rule");
    ASSERT_EQ(state.output_profiles.size(), 1u);
    EXPECT_EQ(state.output_profiles.front().render_profile_id, kDefaultRenderProfileId);
    EXPECT_TRUE(state.output_profiles.front().audio_tracks.empty());

    snapshot_ = state;
    // The copy keeps the id trg_kept and gets another name, so the two triggers clash by id and
    // not by name. Starting from the seeded state ensures that nothing else is left to repair.
    snapshot_.triggers.push_back(snapshot_.triggers.front());
    snapshot_.triggers.back().name = L"Another";
    const CoreResult repeated = Run();
    EXPECT_TRUE(repeated.Failed());
    EXPECT_EQ(repeated.messageKey, L"native.7d862ca69d89d5ef");
}

TEST_F(SeedState, ActiveLayoutsGetTheirChannelScenesFirstAndStrayReplaySourcesGo)
{
    // The inactive collection's layout comes first in the snapshot, and neither
    // collection has its channel scenes yet.
    AddLeadingCollection();
    LayoutRecord other = snapshot_.layouts.front();
    other.id = L"lay_other";
    other.collection_id = L"col_other";
    other.is_active = false;
    // Putting the inactive layout first makes stored order and the expected order disagree, so the
    // check on the channel scenes can tell them apart.
    snapshot_.layouts.insert(snapshot_.layouts.begin(), other);
    std::erase_if(snapshot_.scenes,
                  [](const SceneRecord& scene) { return scene.scene_type == kSceneTypeManagedChannel; });
    // Items and states go too, since they could refer to the scenes just removed.
    snapshot_.scene_items.clear();
    snapshot_.scene_item_layout_states.clear();
    SourceDefinitionRecord& stray = AddSource(L"src_replay_stray", 21, L"");
    // The name is set at once through the reference, before anything else is added to the sources.
    stray.name = L"Replay Channel C Source";
    ASSERT_TRUE(Succeeds(Run()));
    const DomainSnapshot state = State();
    EXPECT_TRUE(Testing::Valid(state));
    std::vector<std::wstring> channelCollections;
    for (const SceneRecord& scene : state.scenes)
    {
        if (scene.scene_type == kSceneTypeManagedChannel)
        {
            channelCollections.push_back(scene.collection_id);
        }
    }
    // Scenes are appended as they are made, so this sequence shows the order of work: the active
    // layout's collection first, although its layout is stored second.
    EXPECT_EQ(channelCollections, (std::vector<std::wstring>{L"col_main", L"col_main", L"col_other", L"col_other"}));
    EXPECT_EQ(Find(state.source_definitions, L"src_replay_stray"), nullptr);
    // Four channel scenes exist, but just two sources of this type remain once the stray one is
    // removed.
    EXPECT_EQ(std::count_if(state.source_definitions.begin(), state.source_definitions.end(),
                            [](const SourceDefinitionRecord& source) { return source.source_type_value == 21; }),
              2);
}

} // namespace
} // namespace Orvex::Native::Core
