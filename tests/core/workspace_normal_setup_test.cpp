/*
 * Tests the pass on a collection made by the session's own setup instead of a prepared snapshot,
 * and then what a later load makes of the result. SetUpCollection must run first; the collection's
 * id is then read from State, since the tests do not choose it. One test carries the finished
 * snapshot into a second session, the other hands a saved snapshot to the switcher rules directly,
 * so both show that what the pass writes is accepted when it is read again.
 */
#include "tests/core/support/N_NormalWorkspaceFixture.h"

#include <gtest/gtest.h>

#include "runtime/core/workspace/rules/AutoSwitcherRules.h"

#include <string>
#include <vector>

// The first-run setup of a collection of the reduced level followed by its first pass:
// the whole path a new simplified workspace takes.
namespace Orvex::Native::Core
{
namespace
{

using Testing::Succeeds;
using Testing::Valid;

class NormalWorkspaceSetup : public Testing::NormalWorkspaceTest
{
protected:
    // Leaves the ids of the collection and layout unset, so callers look them up afterwards. The
    // functionality level is what makes the later pass handle this collection at all. The return
    // type must stay void, because ASSERT_TRUE leaves the function with a plain return.
    void SetUpCollection(const wchar_t* camera)
    {
        CollectionRecord collection;
        collection.name = L"Show";
        collection.functionality_level = kNormalFunctionalityLevel;
        collection.default_camera_id = camera;
        LayoutRecord layout;
        layout.name = L"HD";
        layout.width = 1920;
        layout.height = 1080;
        layout.video_preset_id = L"video-layout-hd30";
        ASSERT_TRUE(Succeeds(session_.InitializeCollection(collection, layout, 0)));
    }
};

TEST_F(NormalWorkspaceSetup, ANewNormalCollectionGetsItsWholeSimplifiedWorkspace)
{
    SetUpCollection(L"cam_front");
    ASSERT_TRUE(Succeeds(Run(false, nullptr)));
    const DomainSnapshot state = State();
    ASSERT_TRUE(Valid(state));
    const CollectionRecord& collection = state.collections.front();
    const wchar_t* const names[] = {L"Background",
                                    L"content_master",
                                    L"intro_master",
                                    L"outro_master",
                                    L"video_master",
                                    L"overls_assets_a",
                                    L"overls_assets_b",
                                    L"overls_assets_c",
                                    L"overls_assets_d",
                                    L"underlay_assets",
                                    L"Scene 2",
                                    L"Scene 7",
                                    L"sound_master",
                                    L"music_master",
                                    L"Platform Chat Asset",
                                    L"Motion Template Asset",
                                    L"Ticker Template Asset",
                                    L"Platform Paid Chat Asset",
                                    L"Platform Member Chat Asset",
                                    L"Host"};
    // The loop takes a reference to the array element because the message derives the index from
    // its address.
    for (const wchar_t* const& name : names)
    {
        EXPECT_EQ(CountNamed(state, name), 1u) << "scene " << (&name - names);
    }
    ASSERT_NE(Switcher(state, L"asw_intro_" + collection.id), nullptr);
    ASSERT_NE(Switcher(state, L"asw_outro_" + collection.id), nullptr);
    for (const wchar_t* name : {L"overls_assets_a", L"Platform Chat Asset", L"video_master"})
    {
        const SceneRecord* scene = SceneNamed(state, name, collection.id);
        ASSERT_NE(scene, nullptr);
        EXPECT_EQ(OverlayChannelsOf(state, scene->id).size(), 1u);
    }

    // What the next load makes of it: the seed state and the switcher pass change nothing.
    WorkspaceSession reloaded;
    reloaded.RestoreSnapshot(state);
    ASSERT_TRUE(Succeeds(reloaded.EnsureSeedState()));
    ASSERT_TRUE(Succeeds(reloaded.EnsureNormalWorkspaceScenes(true, nullptr)));
    DomainSnapshot loaded = reloaded.Snapshot();
    EXPECT_TRUE(Valid(loaded));
    EXPECT_EQ(loaded.scenes.size(), state.scenes.size());
    EXPECT_EQ(loaded.auto_switchers.size(), 2u);
}

// The user's switcher clashes with the reserved intro in both name and trigger. It gives up the
// name and becomes intro 2, the first free number here, but keeps trigger 1, so the reserved intro
// has to wait with 0 despite its usable clip of 8000 ms.
TEST_F(NormalWorkspaceSetup, AUserSwitcherNamedIntroWithTheOutputTriggerSurvivesSaveAndLoad)
{
    SetUpCollection(L"");
    snapshot_ = State();
    const std::wstring collectionId = snapshot_.collections.front().id;
    AutoSwitcherRecord user;
    user.id = L"asw_user";
    user.collection_id = collectionId;
    user.name = L"intro";
    user.run_trigger = 1;
    snapshot_.auto_switchers.push_back(user);
    Load();
    ASSERT_TRUE(Succeeds(Run(false, nullptr)));
    // The intro master gets a video of a usable length.
    snapshot_ = State();
    Place(SceneNamed(snapshot_, L"intro_master", collectionId)->id, L"src_intro_clip", 0, 0);
    // Puts the source just placed into the collection made by the setup. It has to follow Place
    // directly, because back() means the source added last.
    snapshot_.source_definitions.back().collection_id = collectionId;
    durations_[L"src_intro_clip"] = 8000;
    Load();
    ASSERT_TRUE(Succeeds(Run(false, nullptr)));
    DomainSnapshot saved = State();
    ASSERT_TRUE(Valid(saved));

    // The load's switcher pass accepts what was saved and loses no switcher.
    ASSERT_TRUE(Succeeds(EnsureAutoSwitchers(saved)));
    ASSERT_EQ(saved.auto_switchers.size(), 3u);
    EXPECT_EQ(Switcher(saved, L"asw_user")->name, L"intro 2");
    EXPECT_EQ(Switcher(saved, L"asw_user")->run_trigger, 1);
    const AutoSwitcherRecord* intro = Switcher(saved, L"asw_intro_" + collectionId);
    ASSERT_NE(intro, nullptr);
    EXPECT_EQ(intro->name, L"Intro");
    EXPECT_EQ(intro->items.front().duration_ms, 8000);
    EXPECT_EQ(intro->run_trigger, 0);
}

} // namespace
} // namespace Orvex::Native::Core
