/*
 * Checks how a change between two render states becomes a transition counted in frames, for
 * channel layers, the guest screen and scene spotlights. Each fixture keeps a committed state and
 * the running transitions. Its Commit compares the committed state with the next one, starts,
 * keeps or drops transitions, and then replaces the committed state. Its Present copies the
 * committed state and lets the transitions change that copy for one frame number, which also
 * removes those that have run out. Guest screens additionally depend on a hand-set clock, frame
 * ages and expiry times, and spotlights on a list of completions still to be reported.
 */
#include "runtime/graphics/LayerVisibilityTransitions.h"
#include "tests/graphics/support/SceneItemBuilders.h"
#include "tests/graphics/support/SceneStateBuilders.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Graphics;
using Orvex::Tests::Graphics::PlacedItem;
using Orvex::Tests::Graphics::Scene;
using Orvex::Tests::Graphics::Source;
using Orvex::Tests::Graphics::StateWith;

// Ten frames a second: a length of n × 100 ms lasts n frames.
constexpr TransitionFrameRate kTenPerSecond{10, 1};

// Kind 2 serves here as an animated effect; tests that want a cut overwrite it with 1. A length of
// 0 gives no animation either, as the spotlight cases check with Fade(0).
SceneRenderVisibilityTransitionStart Fade(std::int32_t durationMs, bool show = true)
{
    SceneRenderVisibilityTransitionStart start;
    start.kind = 2;
    start.durationMs = durationMs;
    start.show = show;
    return start;
}

std::vector<std::wstring> ItemIds(const SceneRenderScene& scene)
{
    std::vector<std::wstring> ids;
    for (const SceneRenderItem& item : scene.items)
    {
        ids.push_back(item.id);
    }
    return ids;
}

// The result points into the scene's item list, so the scene must outlive it: callers keep the
// presented state in a local variable first. Null means that no item has the id.
const SceneRenderItem* ItemById(const SceneRenderScene& scene, const std::wstring& id)
{
    for (const SceneRenderItem& item : scene.items)
    {
        if (item.id == id)
        {
            return &item;
        }
    }
    return nullptr;
}

// Leaving copies have ids made of a prefix and further parts, so a test that does not care about
// the rest can look for the prefix alone.
bool HasItemWithPrefix(const SceneRenderScene& scene, const std::wstring& prefix)
{
    for (const SceneRenderItem& item : scene.items)
    {
        if (item.id.starts_with(prefix))
        {
            return true;
        }
    }
    return false;
}

// ---- channel layers ----

ChannelLayerRenderDefinition Layer(std::vector<std::wstring> sceneIds, std::int32_t kind = 2,
                                   std::int32_t durationMs = 400)
{
    ChannelLayerRenderDefinition layer;
    // Kind, layout id and layer id together give the transition key, here "overlay:L:lower-third".
    // They are the same for each layer built here, so two states made with Layer describe one
    // layer before and after a change.
    layer.kind = ChannelLayerRenderKind::Overlay;
    layer.layoutId = L"L";
    layer.layerId = L"lower-third";
    layer.sceneIds = std::move(sceneIds);
    layer.transitionKind = kind;
    layer.transitionDurationMs = durationMs;
    // This alpha is expected back unchanged while a transition runs, because the progress is
    // carried in visibilityTransition instead.
    layer.alpha = 200;
    return layer;
}

SceneRenderState WithLayers(std::vector<ChannelLayerRenderDefinition> layers)
{
    SceneRenderState state = StateWith({}, {});
    for (ChannelLayerRenderDefinition& layer : layers)
    {
        state.channelLayers.push_back(std::move(layer));
    }
    return state;
}

// Tests that need a starting picture without a transition assign `committed` directly, because
// Commit would compare it with the previous state and could start one.
class ChannelLayerTransitions : public ::testing::Test
{
protected:
    // Commits `next` at `frame` and makes it the committed state.
    void Commit(SceneRenderState next, std::uint64_t frame)
    {
        // The comparison needs both states, so it has to run before `next` is moved into
        // `committed`; afterwards the old scene lists would be gone.
        PrepareChannelLayerVisibilityTransitions(committed, next, frame, kTenPerSecond, transitions);
        committed = std::move(next);
    }

    SceneRenderState Present(std::uint64_t frame)
    {
        // The layer in this copy may list outgoing scenes that the committed state no longer has,
        // so the change must not reach `committed`.
        SceneRenderState presented = committed;
        ApplyChannelLayerVisibilityTransitions(transitions, presented, frame);
        return presented;
    }

    SceneRenderState committed = WithLayers({});
    ChannelLayerVisibilityTransitions transitions;
};

// A commit at frame 10 with 400 ms at ten frames a second gives 4 frames. Frame 11 therefore has
// progress (11 - 10) / 4 = 0.25, frame 13 is still active at 0.75, and frame 14 ends the effect.
TEST_F(ChannelLayerTransitions, ShowsOutgoingAndIncomingScenesUntilTheEffectEnds)
{
    struct Case
    {
        const char* name;
        std::vector<std::wstring> before;
        std::vector<std::wstring> after;
        // The list that the presented layer carries during the effect. For a hide this is the old
        // list, since the new one is empty and would leave nothing to draw; otherwise it is the
        // new list.
        std::vector<std::wstring> shown;
        bool entering;
    };
    const std::vector<Case> cases = {
        {"hide", {L"a"}, {}, {L"a"}, false},
        {"show", {}, {L"b"}, {L"b"}, true},
        {"swap", {L"a"}, {L"b"}, {L"b"}, true},
    };
    for (const Case& c : cases)
    {
        committed = WithLayers({Layer(c.before)});
        transitions.clear();
        Commit(WithLayers({Layer(c.after)}), 10);
        ASSERT_EQ(transitions.size(), 1u) << c.name;
        EXPECT_EQ(transitions.begin()->first, L"overlay:L:lower-third");
        EXPECT_EQ(transitions.begin()->second.durationFrames, 4u);

        const SceneRenderState presented = Present(11);
        const ChannelLayerRenderDefinition& layer = presented.channelLayers[0];
        EXPECT_EQ(layer.sceneIds, c.shown) << c.name;
        EXPECT_TRUE(layer.visibilityTransition.active) << c.name;
        EXPECT_EQ(layer.visibilityTransition.show, c.entering) << c.name;
        EXPECT_DOUBLE_EQ(layer.visibilityTransition.progress, 0.25) << c.name;
        EXPECT_EQ(layer.visibilityTransition.fromItemIds, c.before) << c.name;
        EXPECT_EQ(layer.visibilityTransition.toItemIds, c.after) << c.name;
        EXPECT_EQ(layer.alpha, 200) << c.name;
        EXPECT_FALSE(committed.channelLayers[0].visibilityTransition.active) << "the committed state is only read";

        EXPECT_TRUE(Present(13).channelLayers[0].visibilityTransition.active) << c.name;
        // Reaching the end in Present both leaves the layer plain and erases the map entry, so no
        // further commit is needed to clean up.
        const SceneRenderState ended = Present(14);
        EXPECT_FALSE(ended.channelLayers[0].visibilityTransition.active) << c.name;
        EXPECT_EQ(ended.channelLayers[0].sceneIds, c.after) << c.name;
        EXPECT_TRUE(transitions.empty()) << c.name;
    }
}

TEST_F(ChannelLayerTransitions, DurationCountsFramesOfTheSessionRate)
{
    committed = WithLayers({Layer({L"a"})});
    // 30000/1001 is about 29.97 frames a second, so 1000 ms covers 29.97 frames and has to come
    // out as 30, not 29. The call bypasses Commit because that fixes the rate at ten a second.
    PrepareChannelLayerVisibilityTransitions(committed, WithLayers({Layer({L"b"}, 2, 1000)}), 0, {30000, 1001},
                                             transitions);
    ASSERT_EQ(transitions.size(), 1u);
    EXPECT_EQ(transitions.begin()->second.durationFrames, 30u);
}

TEST_F(ChannelLayerTransitions, CutsZeroLengthsAndEmptyListsDropTheRunningTransition)
{
    struct Case
    {
        const char* name;
        ChannelLayerRenderDefinition next;
    };
    ChannelLayerRenderDefinition bothEmpty = Layer({});
    const std::vector<Case> cases = {
        {"cut", Layer({L"c"}, 1)},
        {"zero length", Layer({L"c"}, 2, 0)},
    };
    for (const Case& c : cases)
    {
        committed = WithLayers({Layer({L"a"})});
        transitions.clear();
        Commit(WithLayers({Layer({L"b"})}), 0);
        ASSERT_EQ(transitions.size(), 1u);
        // The change from b to c has no effect of its own, so the running a to b transition has to
        // go at once. Left in place, it would keep the layer animating away from a while the
        // committed list is already c.
        Commit(WithLayers({c.next}), 1);
        EXPECT_TRUE(transitions.empty()) << c.name;
        EXPECT_FALSE(Present(1).channelLayers[0].visibilityTransition.active) << c.name;
    }

    // A layer that is empty before and after never animates.
    committed = WithLayers({});
    // The state before has no such layer at all, which is treated like an empty list.
    Commit(WithLayers({Layer({})}), 0);
    EXPECT_TRUE(transitions.empty());
}

TEST_F(ChannelLayerTransitions, UnchangedListsKeepTheRunningTransition)
{
    committed = WithLayers({Layer({L"a", L"b"})});
    Commit(WithLayers({Layer({L"c"})}), 0);
    ASSERT_EQ(transitions.size(), 1u);
    // The same scenes again, then the same set in another order: neither restarts nor ends it.
    Commit(WithLayers({Layer({L"c"})}), 2);
    Commit(WithLayers({Layer({L"c"})}), 3);
    // The commits at frames 2 and 3 leave the start at 0, so the progress is not set back by
    // commits that carry the same list.
    EXPECT_EQ(transitions.begin()->second.startFrame, 0u);

    committed = WithLayers({Layer({L"a", L"b"})});
    transitions.clear();
    Commit(WithLayers({Layer({L"c"})}), 0);
    Commit(WithLayers({Layer({L"c"})}), 1);
    ASSERT_EQ(transitions.size(), 1u);
    EXPECT_EQ(transitions.begin()->second.startFrame, 0u);
    // The outgoing scenes are those of the commit that started the transition. The committed state
    // holds just c by now, so they could not be read back from it.
    EXPECT_EQ(transitions.begin()->second.outgoingSceneIds, (std::vector<std::wstring>{L"a", L"b"}));
}

TEST_F(ChannelLayerTransitions, ReorderedScenesStartNothing)
{
    committed = WithLayers({Layer({L"a", L"b"})});
    // Both lists hold a and b, so no scene enters or leaves; the comparison must not depend on the
    // position in the list.
    Commit(WithLayers({Layer({L"b", L"a"})}), 0);
    EXPECT_TRUE(transitions.empty());
}

TEST_F(ChannelLayerTransitions, OwnStartOfTheDefinitionWins)
{
    committed = WithLayers({Layer({L"a"})});
    ChannelLayerRenderDefinition next = Layer({L"b"});
    // The layer's own fields ask for kind 2 and 400 ms, which would give 4 frames. The kind 8 and
    // the 7 frames expected below can only come from transitionStart.
    next.transitionStart = Fade(700, false);
    next.transitionStart->kind = 8;
    Commit(WithLayers({next}), 0);
    ASSERT_EQ(transitions.size(), 1u);
    EXPECT_EQ(transitions.begin()->second.start.kind, 8);
    EXPECT_EQ(transitions.begin()->second.durationFrames, 7u);
}

TEST_F(ChannelLayerTransitions, AMissingLayerEndsItsTransition)
{
    committed = WithLayers({Layer({L"a"})});
    Commit(WithLayers({Layer({L"b"})}), 0);
    // The layer is removed without going through Commit, so it is Present that meets a running
    // transition without its layer and has to erase it.
    committed.channelLayers.clear();
    Present(1);
    EXPECT_TRUE(transitions.empty());
}

// ---- guest screen ----

class GuestScreenTransitions : public ::testing::Test
{
protected:
    // The guest item starts hidden at index 2, after the camera at 0 and the logo at 1. Shown and
    // several tests address the items by these positions, so the order must be kept.
    void SetUp() override
    {
        SceneRenderItem guest = PlacedItem(L"guest", L"guest-share", 2, 0, 0);
        committed = StateWith({Source(L"camera"), Source(L"logo"), Source(L"guest-share")},
                              {Scene(L"main", {PlacedItem(L"cam", L"camera", 0, 0, 0),
                                               PlacedItem(L"logo", L"logo", 1, 0, 0), guest})});
        committed.collectionId = L"c";
        committed.scenes.Edit(0).items[2].visible = false;
    }

    GuestScreenRenderPlacement Placement(bool replacesContent) const
    {
        GuestScreenRenderPlacement placement;
        placement.sceneId = L"main";
        placement.routeText = L"L";
        placement.itemId = L"guest";
        placement.mode = replacesContent ? 1 : 0;
        return placement;
    }

    // The committed state with the guest screen shown: the guest item visible and, when
    // it replaces the content, the camera and the logo hidden.
    SceneRenderState Shown(bool replacesContent) const
    {
        SceneRenderState next = committed;
        next.guestScreenPlacement = Placement(replacesContent);
        // The start stays in the state that Commit stores, so states copied from it still carry
        // the 400 ms fade. Tests of changes that must not animate rely on this: the missing
        // animation then comes from the change and not from a missing start.
        next.visibilityTransitionStart = Fade(400);
        SceneRenderScene& scene = next.scenes.Edit(0);
        scene.items[2].visible = true;
        if (replacesContent)
        {
            scene.items[0].visible = false;
            scene.items[1].visible = false;
        }
        return next;
    }

    void Commit(SceneRenderState next, std::uint64_t frame)
    {
        // `committed` is read as the old look and may be replaced only afterwards. `access` is
        // needed here too, since starting a transition can push back the expiry of retained
        // frames.
        RetargetGuestScreenVisibilityTransition(committed, next, frame, kTenPerSecond, transitions, access);
        committed = std::move(next);
    }

    SceneRenderState Present(std::uint64_t frame)
    {
        // Applying can change more than this copy: it may ask for the guest's frame, restart a
        // waiting transition at this frame and extend expiries. The frames a test presents
        // therefore matter even where it ignores the result.
        SceneRenderState presented = committed;
        ApplyGuestScreenVisibilityTransition(transitions, presented, frame, access);
        return presented;
    }

    static constexpr std::int64_t kSecond = 1'000'000'000;
    static constexpr std::int64_t kMillisecond = 1'000'000;
    // Tests move the clock by hand; the frame numbers passed to Present do not advance it.
    std::int64_t clock = 100 * kSecond; // steady nanoseconds
    // The age of the guest's newest frame in milliseconds; none while it sent nothing.
    std::optional<std::uint32_t> guestFrameAge;
    // Gets one entry each time a source's frame is asked for, holding the age limit used. An empty
    // list shows that nothing waited.
    std::vector<std::uint32_t> askedAges;
    std::mutex frameMutex;
    // Expiry by retention key, in the same nanoseconds as `clock`. An absent key gives a null
    // pointer through `access`, so there is then no expiry to raise.
    std::map<std::wstring, std::int64_t> expiries;
    // The callbacks capture the fixture and read its fields at call time, so a test can change the
    // clock or the frame age between two frames. The expiry is handed out as a pointer into the
    // map, so writes land there; std::map keeps such a pointer valid when other keys are added.
    GuestScreenFrameAccess access{frameMutex,
                                  [this](const std::wstring& key) -> std::int64_t* {
                                      const auto found = expiries.find(key);
                                      return found == expiries.end() ? nullptr : &found->second;
                                  },
                                  [this](const std::wstring& id, std::uint32_t maxAge) {
                                      askedAges.push_back(maxAge);
                                      return id == L"guest-share" && guestFrameAge && *guestFrameAge <= maxAge;
                                  },
                                  [this] { return clock; }};
    SceneRenderState committed;
    std::vector<GuestScreenVisibilityTransition> transitions;
};

TEST_F(GuestScreenTransitions, AppearingGuestHoldsTheOldLookUntilItsFirstFrameIsRecent)
{
    Commit(Shown(false), 5);
    ASSERT_EQ(transitions.size(), 1u);
    // The transition exists from the commit on, but it is tied to the source it waits for and its
    // effect has not begun.
    EXPECT_EQ(transitions[0].awaitedFrameSourceId, L"guest-share");

    // No frame yet, then one 5001 ms old: however many frames pass, the guest stays hidden.
    for (std::uint64_t frame : {5u, 50u, 500u})
    {
        const SceneRenderState presented = Present(frame);
        ASSERT_NE(ItemById(presented.scenes[0], L"guest"), nullptr);
        EXPECT_FALSE(ItemById(presented.scenes[0], L"guest")->visible) << frame;
        EXPECT_TRUE(ItemById(presented.scenes[0], L"cam")->visible) << frame;
        // Set at the end of the round, so the first round runs with no frame at all and the next
        // two with one that is 1 ms too old.
        guestFrameAge = 5001;
    }
    ASSERT_FALSE(askedAges.empty());
    EXPECT_EQ(askedAges.back(), 5000u);
    ASSERT_EQ(transitions.size(), 1u);

    // A frame 5000 ms old is recent enough: the effect runs its whole length from here.
    guestFrameAge = 5000;
    // The start moves from the commit at frame 5 to frame 600. Counted from frame 5, the 4 frames
    // would be long over and the guest would pop in without an effect.
    const SceneRenderState first = Present(600);
    EXPECT_TRUE(transitions[0].awaitedFrameSourceId.empty());
    EXPECT_EQ(transitions[0].startFrame, 600u);
    EXPECT_FALSE(ItemById(first.scenes[0], L"guest")->visible) << "progress 0 still shows the old look";

    // Two of 4 frames after the new start give progress 0.5; frame 603 is still inside the effect
    // and 604 ends it.
    const SceneRenderState running = Present(602);
    const SceneRenderItem* guest = ItemById(running.scenes[0], L"guest");
    ASSERT_NE(guest, nullptr);
    EXPECT_TRUE(guest->visible);
    EXPECT_TRUE(guest->visibilityTransition.active);
    EXPECT_TRUE(guest->visibilityTransition.show);
    EXPECT_DOUBLE_EQ(guest->visibilityTransition.progress, 0.5);

    Present(603);
    EXPECT_EQ(transitions.size(), 1u);
    const SceneRenderState ended = Present(604);
    EXPECT_TRUE(transitions.empty());
    EXPECT_FALSE(ItemById(ended.scenes[0], L"guest")->visibilityTransition.active);
}

TEST_F(GuestScreenTransitions, DisappearingWhileStillWaitingHidesNothing)
{
    Commit(Shown(false), 0);
    ASSERT_EQ(transitions.size(), 1u);
    Present(1);
    // The waiting guest was not yet presented as visible, so a leaving effect would show something
    // that had not been on screen. The commit just drops the waiting transition, although this
    // copy still carries a 400 ms start.
    SceneRenderState hidden = committed;
    hidden.guestScreenPlacement.reset();
    hidden.scenes.Edit(0).items[2].visible = false;
    Commit(hidden, 2);
    EXPECT_TRUE(transitions.empty());
}

TEST_F(GuestScreenTransitions, DisappearingGuestLeavesUnderItsEffect)
{
    // Assigned directly, so the guest counts as already shown and no waiting transition exists
    // when it is hidden.
    committed = Shown(false);
    SceneRenderState hidden = committed;
    hidden.guestScreenPlacement.reset();
    hidden.visibilityTransitionStart = Fade(400, false);
    hidden.scenes.Edit(0).items[2].visible = false;
    Commit(hidden, 0);
    ASSERT_EQ(transitions.size(), 1u);
    EXPECT_TRUE(transitions[0].awaitedFrameSourceId.empty());

    const SceneRenderState presented = Present(1);
    // The committed guest item is already hidden at this point; the copy with the prefixed id is
    // what is seen leaving.
    EXPECT_TRUE(HasItemWithPrefix(presented.scenes[0], L"guest-screen-out:guest"));
    EXPECT_TRUE(askedAges.empty()) << "a hiding guest waits for nothing";
}

TEST_F(GuestScreenTransitions, ContextChangesAndInPlaceChangesRemoveWithoutAnimating)
{
    struct Case
    {
        const char* name;
        // A plain function pointer is enough, as the lambdas capture nothing and work on the state
        // passed in.
        void (*change)(SceneRenderState&);
    };
    const std::vector<Case> cases = {
        {"program scene", [](SceneRenderState& s) { s.programSceneId = L"other"; }},
        {"layout", [](SceneRenderState& s) { s.layoutId = L"M"; }},
        {"collection", [](SceneRenderState& s) { s.collectionId = L"d"; }},
        {"placement item", [](SceneRenderState& s) { s.guestScreenPlacement->itemId = L"cam"; }},
    };
    // Each round commits over `committed`, so the state with the hidden guest is kept here to
    // start from again.
    const SceneRenderState before = committed;
    for (const Case& c : cases)
    {
        committed = before;
        transitions.clear();
        Commit(Shown(false), 0);
        ASSERT_EQ(transitions.size(), 1u) << c.name;
        SceneRenderState next = committed;
        // The guest stays shown in `next` and the fade is still set, so it is the changed context
        // or placement that removes the transition.
        c.change(next);
        Commit(next, 1);
        EXPECT_TRUE(transitions.empty()) << c.name;
    }

    // The guest appearing while the layout also changes starts nothing.
    committed = before;
    transitions.clear();
    SceneRenderState shownElsewhere = Shown(false);
    shownElsewhere.layoutId = L"M";
    Commit(shownElsewhere, 0);
    EXPECT_TRUE(transitions.empty());
}

TEST_F(GuestScreenTransitions, UnchangedCommitKeepsTheTransition)
{
    Commit(Shown(false), 0);
    SceneRenderState same = committed;
    // A new generation with the same scenes and placement is no visible change, so the start stays
    // at frame 0 instead of moving to 3.
    same.generation = 9;
    Commit(same, 3);
    ASSERT_EQ(transitions.size(), 1u);
    EXPECT_EQ(transitions[0].startFrame, 0u);
}

TEST_F(GuestScreenTransitions, CutsAndMissingStartsShowAtOnce)
{
    SceneRenderState cut = Shown(false);
    cut.visibilityTransitionStart->kind = 1;
    Commit(cut, 0);
    EXPECT_TRUE(transitions.empty());

    // The first commit left the guest visible. Without this reset the second commit would see no
    // change of visibility and would start nothing for that reason alone.
    SetUp();
    SceneRenderState none = Shown(false);
    none.visibilityTransitionStart.reset();
    Commit(none, 0);
    EXPECT_TRUE(transitions.empty());
}

TEST_F(GuestScreenTransitions, ReplacedContentLeavesFromItsRetainedFrame)
{
    const std::wstring cameraKey = GuestScreenRetentionKey(L"camera");
    const std::wstring logoKey = GuestScreenRetentionKey(L"logo");
    expiries[cameraKey] = clock + kSecond;
    expiries[logoKey] = clock + 5 * kSecond;
    // The planned end is 400 ms after the commit and one second is added, which gives 1400 ms. The
    // camera's 1000 ms is shorter and gets raised; the logo's 5000 ms is longer and must not be
    // cut down.
    Commit(Shown(true), 0);
    ASSERT_EQ(transitions.size(), 1u);
    EXPECT_EQ(expiries[cameraKey], clock + 1400 * kMillisecond)
        << "kept one second past the planned end of the 400 ms effect";
    EXPECT_EQ(expiries[logoKey], clock + 5 * kSecond) << "a later expiry stays";
    ASSERT_EQ(transitions[0].retainedSources.size(), 2u);
    EXPECT_EQ(transitions[0].retainedSources[0].id, cameraKey);
    // The key serves as the source id and as the frame source id, so an item that uses this source
    // draws the kept frame and not the live camera.
    EXPECT_EQ(transitions[0].retainedSources[0].frameSourceId, cameraKey);
    EXPECT_EQ(transitions[0].retainedSources[1].id, logoKey);

    guestFrameAge = 0;
    // Ten seconds of waiting put the clock far past the camera's expiry of 1400 ms after the
    // commit. The guest's frame is recent now, so the effect starts at frame 4 and needs the kept
    // frame for its full 400 ms from here.
    clock += 10 * kSecond;
    Present(4);
    EXPECT_EQ(expiries[cameraKey], clock + 400 * kMillisecond) << "raised to the real end";

    const SceneRenderState presented = Present(6);
    const SceneRenderItem* leaving = ItemById(presented.scenes[0], L"guest-screen-out:cam");
    ASSERT_NE(leaving, nullptr);
    EXPECT_EQ(leaving->sourceId, cameraKey);
    EXPECT_FALSE(leaving->visibilityTransition.show);
    // The copy's source list gets the retained camera once, beside the live one. Items refer to
    // sources by id, so a second entry with the same id would be ambiguous.
    int retainedCopies = 0;
    for (const SceneRenderSource& source : presented.sources)
    {
        retainedCopies += source.id == cameraKey ? 1 : 0;
    }
    EXPECT_EQ(retainedCopies, 1);
    EXPECT_EQ(committed.sources.size(), 3u) << "the committed state is only read";
}

TEST_F(GuestScreenTransitions, WithoutReplacingContentTheOtherItemsStayLive)
{
    // The expiry equals the current time, so an extension would show up as a larger value. The
    // camera stays visible here and needs no kept frame.
    expiries[GuestScreenRetentionKey(L"camera")] = clock;
    Commit(Shown(false), 0);
    ASSERT_EQ(transitions.size(), 1u);
    EXPECT_TRUE(transitions[0].retainedSources.empty());
    EXPECT_EQ(expiries[GuestScreenRetentionKey(L"camera")], clock);
}

TEST_F(GuestScreenTransitions, AMissingSceneEndsTheTransition)
{
    Commit(Shown(false), 0);
    // The scene disappears without a commit, so Present has to cope with a transition whose scene
    // is gone.
    committed.scenes.clear();
    Present(1);
    EXPECT_TRUE(transitions.empty());
}

// ---- spotlights ----

class SpotlightTransitionsTest : public ::testing::Test
{
protected:
    // The revision goes into spotlightValue, and 0 stands for no spotlight. The scene id is fixed,
    // so two calls with different layout ids give two layout versions of one scene.
    static SceneRenderScene Stage(std::wstring layoutId, std::uint64_t revision, std::wstring spotlightItem,
                                  std::shared_ptr<const SceneRenderVisibilityTransitionStart> effect)
    {
        SceneRenderScene scene = Scene(L"stage", {PlacedItem(L"host", L"host-cam", 0, 0, 0),
                                                  PlacedItem(L"guest", L"guest-cam", 1, 8, 0)});
        scene.layoutId = std::move(layoutId);
        scene.spotlightValue = revision;
        scene.spotlightItemId = std::move(spotlightItem);
        scene.spotlightEffect = std::move(effect);
        return scene;
    }

    static SceneRenderState StateOf(std::vector<SceneRenderScene> scenes)
    {
        // The scene without a spotlight goes last, so tests find the stage at index 0.
        scenes.push_back(Scene(L"plain", {PlacedItem(L"p", L"host-cam", 0, 0, 0)}));
        return StateWith({Source(L"host-cam"), Source(L"guest-cam")}, std::move(scenes));
    }

    void Commit(SceneRenderState next, std::uint64_t frame)
    {
        // Retargeting starts transitions and also notes in `pending` which revision is still to be
        // reported; Present needs both to know when a spotlight has settled.
        RetargetSpotlightTransitions(committed, next, frame, kTenPerSecond, transitions, pending);
        committed = std::move(next);
    }

    SceneRenderState Present(std::uint64_t frame)
    {
        SceneRenderState presented = committed;
        ApplySpotlightTransitions(presented, frame, transitions, pending,
                                  [this](const std::wstring& sceneId, std::uint64_t revision) {
                                      // Collecting the reports lets a test check at which frame a
                                      // revision is reported and that it happens once.
                                      reported.emplace_back(sceneId, revision);
                                  });
        return presented;
    }

    // 300 ms are 3 frames at the test rate.
    std::shared_ptr<const SceneRenderVisibilityTransitionStart> fade =
        std::make_shared<SceneRenderVisibilityTransitionStart>(Fade(300));
    SceneRenderState committed = StateOf({Stage(L"L", 0, L"", nullptr)});
    SpotlightTransitions transitions;
    PendingSpotlightCompletions pending;
    std::vector<std::pair<std::wstring, std::uint64_t>> reported;
};

TEST_F(SpotlightTransitionsTest, LeavingCopiesCarryTheRevisionInTheirIds)
{
    // The revision goes from 0 to 12, so the old look of the items leaves as copies. With the
    // revision in the id, copies from two spotlight changes cannot be mistaken for each other.
    Commit(StateOf({Stage(L"L", 12, L"guest", fade)}), 0);
    ASSERT_EQ(transitions.size(), 1u);
    const SceneRenderState presented = Present(1);
    const SceneRenderScene& stage = presented.scenes[0];
    EXPECT_TRUE(HasItemWithPrefix(stage, L"spotlight-out:12:")) << ::testing::PrintToString(ItemIds(stage));
    for (const SceneRenderItem& item : stage.items)
    {
        if (item.id.starts_with(L"spotlight-out:"))
        {
            EXPECT_TRUE(item.id.starts_with(L"spotlight-out:12:")) << ::testing::PrintToString(item.id);
            EXPECT_FALSE(item.visibilityTransition.show);
        }
    }
    EXPECT_NE(stage.spotlightFramed, 0u) << "the presented scene is framed for its new spotlight";
    EXPECT_TRUE(reported.empty()) << "an animated spotlight reports when it settles";
}

TEST_F(SpotlightTransitionsTest, CutsMissingStartsAndNewScenesReportAtTheNextRebuild)
{
    auto cut = std::make_shared<SceneRenderVisibilityTransitionStart>(Fade(300));
    cut->kind = 1;
    auto zero = std::make_shared<SceneRenderVisibilityTransitionStart>(Fade(0));
    struct Case
    {
        const char* name;
        SceneRenderState before;
        std::shared_ptr<const SceneRenderVisibilityTransitionStart> effect;
    };
    // In the last case the effect could animate, but the stage did not exist before, so there is
    // no old look to leave from.
    const std::vector<Case> cases = {
        {"cut", StateOf({Stage(L"L", 0, L"", nullptr)}), cut},
        {"zero length", StateOf({Stage(L"L", 0, L"", nullptr)}), zero},
        {"no start", StateOf({Stage(L"L", 0, L"", nullptr)}), nullptr},
        {"new scene", StateOf({}), fade},
    };
    for (const Case& c : cases)
    {
        committed = c.before;
        transitions.clear();
        pending.clear();
        reported.clear();
        // A spotlight that does not animate still has its revision noted as pending. The report
        // comes from the next Present, since the commit is given no callback.
        Commit(StateOf({Stage(L"L", 4, L"guest", c.effect)}), 0);
        EXPECT_TRUE(transitions.empty()) << c.name;
        Present(0);
        EXPECT_EQ(reported, (std::vector<std::pair<std::wstring, std::uint64_t>>{{L"stage", 4}})) << c.name;
        Present(1);
        EXPECT_EQ(reported.size(), 1u) << c.name << ": reported once";
    }
}

TEST_F(SpotlightTransitionsTest, AnimatedSpotlightReportsAfterItsLastLayoutVersion)
{
    auto longer = std::make_shared<SceneRenderVisibilityTransitionStart>(Fade(500));
    // Two layout versions of the same scene id. Their effects last 3 and 5 frames, so one is done
    // at frame 3, but revision 3 is reported for the scene as a whole at frame 5.
    committed = StateOf({Stage(L"L", 0, L"", nullptr), Stage(L"M", 0, L"", nullptr)});
    Commit(StateOf({Stage(L"L", 3, L"guest", fade), Stage(L"M", 3, L"guest", longer)}), 0);
    ASSERT_EQ(transitions.size(), 2u);
    Present(3);
    EXPECT_EQ(transitions.size(), 1u) << "the 300 ms version finished";
    EXPECT_TRUE(reported.empty());
    Present(4);
    EXPECT_TRUE(reported.empty());
    Present(5);
    EXPECT_EQ(reported, (std::vector<std::pair<std::wstring, std::uint64_t>>{{L"stage", 3}}));
}

TEST_F(SpotlightTransitionsTest, SupersededAndZeroRevisionsAreNeverReported)
{
    Commit(StateOf({Stage(L"L", 5, L"guest", fade)}), 0);
    Present(1);
    // Revision 6 replaces 5 before 5 settled; then the spotlight goes away (revision 0).
    Commit(StateOf({Stage(L"L", 6, L"host", fade)}), 2);
    EXPECT_EQ(transitions.begin()->second.revision, 6u);
    EXPECT_EQ(pending, (PendingSpotlightCompletions{{L"stage", 6}}));
    Commit(StateOf({Stage(L"L", 0, L"", nullptr)}), 3);
    EXPECT_TRUE(transitions.empty());
    EXPECT_TRUE(pending.empty());
    // Frames 3 to 9 pass the ends of both effects, frame 3 for revision 5 and frame 5 for revision
    // 6, so a late report of either would be caught.
    for (std::uint64_t frame = 3; frame < 10; ++frame)
    {
        Present(frame);
    }
    EXPECT_TRUE(reported.empty());
}

TEST_F(SpotlightTransitionsTest, ScenesWithoutSpotlightStayShared)
{
    Commit(StateOf({Stage(L"L", 2, L"guest", fade)}), 0);
    const SceneRenderState presented = Present(1);
    // The presented state begins as a copy that shares its scenes with the committed one. Changing
    // the stage has to give the copy its own version first, which is why the committed stage still
    // has framing 0.
    EXPECT_FALSE(presented.scenes.SharesElementWith(committed.scenes, 0)) << "the spotlight scene is drawn";
    EXPECT_TRUE(presented.scenes.SharesElementWith(committed.scenes, 1)) << "the other scene is not copied";
    EXPECT_EQ(committed.scenes[0].spotlightFramed, 0u);
}

} // namespace
