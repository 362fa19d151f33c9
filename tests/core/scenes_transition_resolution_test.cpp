/*
 * Checks which saved transition and duration are chosen for a scene change, a guest screen, a
 * spotlight, a source item, or an overlay or underlay channel. The resolvers read a DomainSnapshot
 * and fill a ResolvedTransition with the transition, its duration, the origin of the choice and a
 * source key. The transition is a pointer into the snapshot that was passed in, so the snapshot's
 * list must stay in place while a result is used. A refusal comes back as a CoreResult with a
 * message key, and the last test makes sure that the keys expected here and in the session tests
 * have a text.
 */
#include "runtime/core/scenes/TransitionResolution.h"

#include "foundation/localization/LocalizationCatalog.h"

#include <gtest/gtest.h>

#include <string>

namespace Orvex::Native::Core
{
namespace
{

// Leaves is_active at its default, which has to be true: the fixture switches off t-off alone and
// expects the others to be usable.
SavedSceneTransitionRecord Transition(const wchar_t* id, SceneTransitionKind kind, std::int32_t durationMs,
                                      const wchar_t* collection = L"col")
{
    SavedSceneTransitionRecord transition;
    transition.id = id;
    transition.collection_id = collection;
    transition.name = id;
    transition.transition_kind = TransitionKindValue(kind);
    transition.duration_ms = durationMs;
    return transition;
}

// The scene's duration counts where the scene rule decides. A board rule brings its own or falls
// back to the transition's.
SceneRecord Scene(const wchar_t* id, std::uint32_t durationMs = 0)
{
    SceneRecord scene;
    scene.id = id;
    scene.collection_id = L"col";
    scene.transition_duration_ms = durationMs;
    return scene;
}

// An empty from or to id matches any scene on that side. A duration of 0 stands for the
// transition's own duration.
TransitionBoardRuleRecord Rule(const wchar_t* id, const wchar_t* from, const wchar_t* to, const wchar_t* transition,
                               std::int32_t durationMs = 0, const wchar_t* collection = L"col")
{
    TransitionBoardRuleRecord rule;
    rule.id = id;
    rule.collection_id = collection;
    rule.from_scene_id = from;
    rule.to_scene_id = to;
    rule.transition_id = transition;
    rule.duration_ms = durationMs;
    return rule;
}

// One collection with a 400 ms default fade, a 500 ms wipe, a cut and an inactive fade.
class TransitionResolutionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CollectionRecord collection;
        collection.id = L"col";
        // Without rules an enabled board decides nothing, so a test that is about the board adds
        // its own.
        collection.transition_board_enabled = true;
        snapshot.collections.push_back(collection);
        SavedSceneTransitionRecord fallback = Transition(L"t-def", SceneTransitionKind::Fade, 400);
        fallback.is_default = true;
        // Tests reach these by position: 0 is t-def, 1 is t-a, 2 is t-cut, 3 is t-off and 4 is
        // t-b, so new entries belong at the end. The cut stores 900 ms, which means that a
        // resolved 0 cannot have come from its record.
        snapshot.saved_scene_transitions = {fallback, Transition(L"t-a", SceneTransitionKind::Fade, 500),
                                            Transition(L"t-cut", SceneTransitionKind::Cut, 900),
                                            Transition(L"t-off", SceneTransitionKind::Fade, 600),
                                            Transition(L"t-b", SceneTransitionKind::Fade, 700)};
        snapshot.saved_scene_transitions[3].is_active = false;
        // No transition here has 250 ms of its own, so a result of 250 shows that the scene's
        // duration was used.
        snapshot.scenes = {Scene(L"S1", 250), Scene(L"S2", 250), Scene(L"S3", 250), Scene(L"S4", 250)};
    }

    // Returns a reference into the snapshot, so its address can be compared with
    // result.transition. A copy would never match. The reference holds until the list grows or is
    // replaced, and an unknown id throws, which fails the running test.
    const SavedSceneTransitionRecord& Saved(const wchar_t* id) const
    {
        for (const SavedSceneTransitionRecord& transition : snapshot.saved_scene_transitions)
        {
            if (transition.id == id)
            {
                return transition;
            }
        }
        throw std::logic_error("no such transition");
    }

    CoreResult Pair(const wchar_t* from, const wchar_t* to)
    {
        // Starts from an empty result, so nothing left by an earlier call can satisfy an
        // expectation.
        result = ResolvedTransition{};
        return ResolveScenePairTransition(snapshot, L"col", from, to, result);
    }

    DomainSnapshot snapshot;
    ResolvedTransition result;
};

// A rule for the exact pair beats one with a single empty side, which beats the rule with both
// sides empty. No row has the two one-sided forms competing with each other alone.
TEST_F(TransitionResolutionTest, BoardRulesGoFromTheMostToTheLeastSpecific)
{
    // The broad rules stand before the narrow ones, so taking the first match would fail. r-other
    // matches the pair and comes first but belongs to another collection. r-s1-s2-late names the
    // same pair as r-s1-s2, and the one listed earlier wins.
    snapshot.transition_board_rules = {Rule(L"r-other", L"S1", L"S2", L"t-cut", 0, L"other"),
                                       Rule(L"r-any-any", L"", L"", L"t-def", 100),
                                       Rule(L"r-any-s2", L"", L"S2", L"t-def", 200),
                                       Rule(L"r-s1-any", L"S1", L"", L"t-def", 300),
                                       Rule(L"r-s1-s2", L"S1", L"S2", L"t-a", 0),
                                       Rule(L"r-s1-s2-late", L"S1", L"S2", L"t-def", 10)};
    struct Case
    {
        const wchar_t* from;
        const wchar_t* to;
        const wchar_t* key;
        std::uint32_t duration;
    };
    // The scenes' 250 ms never appears here: a board rule with duration 0 takes the value of its
    // transition, as S1 to S2 gets 500 from t-a.
    const Case cases[] = {
        {L"S1", L"S2", L"board:r-s1-s2", 500}, // rule duration 0: the transition's own
        {L"S3", L"S2", L"board:r-any-s2", 200},
        {L"S1", L"S3", L"board:r-s1-any", 300},
        {L"S3", L"S4", L"board:r-any-any", 100},
        {L"", L"S3", L"board:r-any-any", 100}, // an empty from-scene skips the from rules
        {L"", L"S2", L"board:r-any-s2", 200},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::wstring(c.from) + L"->" + c.to);
        ASSERT_TRUE(Pair(c.from, c.to).Succeeded());
        EXPECT_EQ(result.origin, TransitionResolutionOrigin::TransitionBoard);
        EXPECT_EQ(result.sourceKey, c.key);
        EXPECT_EQ(result.durationMilliseconds, c.duration);
    }
    // Resolved again because the loop has left the result of its last row behind.
    EXPECT_EQ(Pair(L"S1", L"S2").code, CoreErrorCode::Ok);
    EXPECT_EQ(result.transition, &Saved(L"t-a"));

    // Entry 4 is r-s1-s2. Its 750 now replaces the 500 of t-a.
    snapshot.transition_board_rules[4].duration_ms = 750;
    ASSERT_TRUE(Pair(L"S1", L"S2").Succeeded());
    EXPECT_EQ(result.durationMilliseconds, 750u);
}

TEST_F(TransitionResolutionTest, DisabledBoardUsesTheSceneRule)
{
    snapshot.transition_board_rules = {Rule(L"r-s1-s2", L"S1", L"S2", L"t-a", 0)};
    snapshot.collections[0].transition_board_enabled = false;
    // The scene rule reads the scene being entered, S2, and not the one being left. The result
    // takes t-b from it together with S2's 250 ms, not the 700 ms of t-b.
    snapshot.scenes[1].transition_id = L"t-b";
    ASSERT_TRUE(Pair(L"S1", L"S2").Succeeded());
    EXPECT_EQ(result.origin, TransitionResolutionOrigin::SceneOverride);
    EXPECT_EQ(result.sourceKey, L"scene:S2");
    EXPECT_EQ(result.transition, &Saved(L"t-b"));
    EXPECT_EQ(result.durationMilliseconds, 250u);

    // No rule at all on an enabled board: the scene rule too.
    snapshot.collections[0].transition_board_enabled = true;
    snapshot.transition_board_rules.clear();
    // S3 has no transition of its own, so the scene rule ends at the collection's default.
    ASSERT_TRUE(Pair(L"S1", L"S3").Succeeded());
    EXPECT_EQ(result.origin, TransitionResolutionOrigin::WorkspaceDefault);
    EXPECT_EQ(result.transition, &Saved(L"t-def"));
}

// The most specific matching rule decides even when its transition cannot be used. The any-to-any
// rule names the usable t-def, yet it is not tried.
TEST_F(TransitionResolutionTest, AnInactiveRuleTransitionFailsWithoutWidening)
{
    snapshot.transition_board_rules = {Rule(L"r-s1-s2", L"S1", L"S2", L"t-off"),
                                       Rule(L"r-any-any", L"", L"", L"t-def")};
    const CoreResult failed = Pair(L"S1", L"S2");
    EXPECT_EQ(failed.code, CoreErrorCode::NotFound);
    EXPECT_EQ(failed.messageKey, L"native.0bc48065e0ee6f09");

    // A transition of another collection counts as missing too.
    snapshot.saved_scene_transitions[1].collection_id = L"other";
    // Entry 1 is t-a, which is active but has just been moved to another collection, and it gives
    // the same key as the inactive t-off.
    snapshot.transition_board_rules[0].transition_id = L"t-a";
    EXPECT_EQ(Pair(L"S1", L"S2").messageKey, L"native.0bc48065e0ee6f09");
}

// An unknown collection and an unknown target scene have different keys. A target that exists
// under another collection is treated as not found.
TEST_F(TransitionResolutionTest, ScenePairNeedsItsCollectionAndTarget)
{
    result = ResolvedTransition{};
    EXPECT_EQ(ResolveScenePairTransition(snapshot, L"nope", L"S1", L"S2", result).messageKey,
              L"native.1c94e1aa4473d3b3");
    EXPECT_EQ(Pair(L"S1", L"S9").messageKey, L"native.1bc09d3d972575be");
    snapshot.scenes[1].collection_id = L"other";
    EXPECT_EQ(Pair(L"S1", L"S2").code, CoreErrorCode::NotFound);
}

// The two resolvers pick the same transition but read a scene duration of 0 differently. The scene
// resolver plays 0 ms, while the guest screen takes the transition's own time: 400 for t-def and
// 500 for t-a.
TEST_F(TransitionResolutionTest, SceneAndGuestScreenDurations)
{
    SceneRecord scene = Scene(L"S1", 0);
    // This test does not go through Pair, so the old text would stay if the resolver did not clear
    // the key when it falls back to the default.
    result.sourceKey = L"left over";
    ASSERT_TRUE(ResolveSceneTransition(snapshot, scene, result).Succeeded());
    EXPECT_EQ(result.transition, &Saved(L"t-def"));
    EXPECT_EQ(result.durationMilliseconds, 0u) << "the scene duration applies even when it is 0";
    EXPECT_EQ(result.sourceKey, L"");

    ASSERT_TRUE(ResolveGuestScreenTransition(snapshot, scene, result).Succeeded());
    EXPECT_EQ(result.durationMilliseconds, 400u);
    EXPECT_EQ(result.origin, TransitionResolutionOrigin::WorkspaceDefault);

    scene.transition_id = L"t-a";
    scene.transition_duration_ms = 0;
    ASSERT_TRUE(ResolveGuestScreenTransition(snapshot, scene, result).Succeeded());
    EXPECT_EQ(result.origin, TransitionResolutionOrigin::SceneOverride);
    EXPECT_EQ(result.sourceKey, L"scene:S1");
    EXPECT_EQ(result.durationMilliseconds, 500u);

    scene.transition_id = L"t-cut";
    // Neither the scene's 800 nor the 900 stored in t-cut counts: a cut resolves to 0.
    scene.transition_duration_ms = 800;
    ASSERT_TRUE(ResolveSceneTransition(snapshot, scene, result).Succeeded());
    EXPECT_EQ(result.durationMilliseconds, 0u);

    scene.transition_id = L"t-off";
    // A transition named by the scene must be usable. An inactive one is an error here, and the
    // default does not step in.
    EXPECT_EQ(ResolveSceneTransition(snapshot, scene, result).messageKey, L"native.0bc48065e0ee6f09");

    // A cut as the default stays at 0 ms whatever the scene asks.
    scene.transition_id.clear();
    // The scene still asks for 800 and t-def still stores 400, so only the changed kind can
    // explain the 0.
    snapshot.saved_scene_transitions[0].transition_kind = TransitionKindValue(SceneTransitionKind::Cut);
    ASSERT_TRUE(ResolveSceneTransition(snapshot, scene, result).Succeeded());
    EXPECT_EQ(result.durationMilliseconds, 0u);

    // t-def is the only default, so once it is inactive a scene without its own transition has
    // nothing left to use, and a key of its own says so.
    snapshot.saved_scene_transitions[0].is_active = false;
    const CoreResult failed = ResolveSceneTransition(snapshot, scene, result);
    EXPECT_EQ(failed.code, CoreErrorCode::NotFound);
    EXPECT_EQ(failed.messageKey, L"native.d189ab9bedb2e698");
}

// Until the shader transition with preset 6 is added, a scene without its own spotlight transition
// is refused. The collection's ordinary default t-def does not fill in.
TEST_F(TransitionResolutionTest, SpotlightUsesItsOwnOrTheDefaultSpotlightTransition)
{
    SceneRecord scene = Scene(L"S1");
    EXPECT_EQ(ResolveSpotlightTransition(snapshot, scene, result).messageKey,
              L"native.0bc48065e0ee6f09.TransitionResolver.ResolveSpotlightTransition");

    SavedSceneTransitionRecord zoom = Transition(L"t-zoom", SceneTransitionKind::Shader, 900);
    zoom.shader.shader_preset = 6;
    snapshot.saved_scene_transitions.push_back(zoom);
    ASSERT_TRUE(ResolveSpotlightTransition(snapshot, scene, result).Succeeded());
    // The stored element is compared, not the local zoom, which was only copied into the list.
    // push_back may also move the list, so addresses taken before it are no longer valid.
    EXPECT_EQ(result.transition, &snapshot.saved_scene_transitions.back());
    // The 900 ms stored in t-zoom is not used. The scene's spotlight duration decides once it is
    // set, as the 650 below shows.
    EXPECT_EQ(result.durationMilliseconds, 300u);
    EXPECT_EQ(result.origin, TransitionResolutionOrigin::SceneSpotlight);
    EXPECT_EQ(result.sourceKey, L"scene-spotlight:S1");

    scene.spotlight_transition = L"t-off"; // inactive: the default spotlight again
    scene.spotlight_transition_duration_ms = 650;
    // Falling back from an inactive choice is particular to the spotlight; the scene resolver
    // fails in the same situation.
    ASSERT_TRUE(ResolveSpotlightTransition(snapshot, scene, result).Succeeded());
    EXPECT_EQ(result.transition, &snapshot.saved_scene_transitions.back());
    EXPECT_EQ(result.durationMilliseconds, 650u);

    scene.spotlight_transition = L"t-cut";
    ASSERT_TRUE(ResolveSpotlightTransition(snapshot, scene, result).Succeeded());
    EXPECT_EQ(result.transition, &Saved(L"t-cut"));
    EXPECT_EQ(result.durationMilliseconds, 0u);
}

// The item's own show or hide transition comes first if enabled, then the scene's content
// transition, then the board. In reads the show settings and Out the hide settings.
TEST_F(TransitionResolutionTest, SourceItemTransitions)
{
    // The board needs a scene to come from, and for a source item that is the collection's program
    // scene. S1 to S2 therefore matches the rule below.
    snapshot.collections[0].program_scene_id = L"S1";
    snapshot.transition_board_rules = {Rule(L"r-s1-s2", L"S1", L"S2", L"t-a", 900)};
    // Refers into snapshot.scenes, so that list must not be replaced or grown during this test.
    // Clearing the collections at the end does not touch it.
    const SceneRecord& scene = snapshot.scenes[1];
    SceneItemRecord item;
    item.id = L"item";
    item.scene_id = L"S2";
    item.show_transition = {true, L"t-b", 0};
    item.hide_transition = {false, L"t-b", 0};

    ASSERT_TRUE(ResolveSourceTransition(snapshot, scene, item, TransitionDirection::In, result).Succeeded());
    EXPECT_EQ(result.origin, TransitionResolutionOrigin::SourceItem);
    EXPECT_EQ(result.transition, &Saved(L"t-b"));
    // The item's 0 does not fall back to the 700 ms stored in t-b.
    EXPECT_EQ(result.durationMilliseconds, 300u) << "a shown item at 0 ms plays 300 ms";

    // Hidden, the hide transition disabled, no content transition: the board from the
    // program scene, with the item's hide duration.
    item.hide_transition.duration_ms = 120;
    ASSERT_TRUE(ResolveSourceTransition(snapshot, scene, item, TransitionDirection::Out, result).Succeeded());
    EXPECT_EQ(result.origin, TransitionResolutionOrigin::TransitionBoard);
    EXPECT_EQ(result.transition, &Saved(L"t-a"));
    // The hide transition is disabled, but its duration still counts: 120 wins over the rule's 900
    // and the 500 of t-a.
    EXPECT_EQ(result.durationMilliseconds, 120u);
    EXPECT_EQ(result.sourceKey, L"board:r-s1-s2");

    // A changed copy, since scene is a const reference. The content transition now stands in front
    // of the board, and its 0 takes the 700 ms of t-b instead of the item's 120.
    SceneRecord withContent = scene;
    withContent.content_transition = L"t-b";
    withContent.content_transition_duration_ms = 0;
    ASSERT_TRUE(ResolveSourceTransition(snapshot, withContent, item, TransitionDirection::Out, result).Succeeded());
    EXPECT_EQ(result.origin, TransitionResolutionOrigin::SceneContent);
    EXPECT_EQ(result.durationMilliseconds, 700u);

    item.show_transition = {true, L"t-cut", 450};
    // The cut turns the item's 450 into 0, as it does for scenes.
    ASSERT_TRUE(ResolveSourceTransition(snapshot, scene, item, TransitionDirection::In, result).Succeeded());
    EXPECT_EQ(result.durationMilliseconds, 0u);

    // An enabled but inactive show transition is an error. The scene's content transition t-b
    // would be usable, but the search does not move on to it.
    item.show_transition = {true, L"t-off", 450};
    EXPECT_EQ(ResolveSourceTransition(snapshot, withContent, item, TransitionDirection::In, result).messageKey,
              L"native.0bc48065e0ee6f09");

    // The item still names the inactive t-off, so getting this other key shows that belonging to
    // the wrong scene is reported first.
    SceneItemRecord stranger = item;
    stranger.scene_id = L"S3";
    const CoreResult foreign = ResolveSourceTransition(snapshot, scene, stranger, TransitionDirection::In, result);
    EXPECT_EQ(foreign.code, CoreErrorCode::InvalidState);
    EXPECT_EQ(foreign.messageKey, L"native.27e2fcc6201831be");

    // Going out, the item's own transition is disabled and the scene has no content transition, so
    // the board is needed. That is where the missing collection shows up.
    snapshot.collections.clear();
    EXPECT_EQ(ResolveSourceTransition(snapshot, scene, item, TransitionDirection::Out, result).messageKey,
              L"native.1c94e1aa4473d3b3.TransitionResolver.ResolveSourceTransition");
}

// The panel's transition for the direction comes first and the layer's own second. With neither
// set the call is refused, although t-def is available as the default.
TEST_F(TransitionResolutionTest, OverlayAndUnderlayChannels)
{
    SceneChannelPanelSceneRecord panel;
    panel.collection_id = L"col";
    panel.scene_id = L"S1";
    panel.in_duration_ms = 150;
    panel.out_duration_ms = 0;
    OverlayChannelLayerRecord overlay;
    overlay.id = L"ov";
    overlay.collection_id = L"col";
    UnderlayChannelLayerRecord underlay;
    underlay.id = L"un";
    underlay.collection_id = L"col";

    const CoreResult none = ResolveOverlayTransition(snapshot, panel, overlay, TransitionDirection::In, result);
    EXPECT_EQ(none.code, CoreErrorCode::InvalidState);
    EXPECT_EQ(none.messageKey, L"native.357cc6d2f0ab98cf") << "a channel never uses the collection default";
    EXPECT_EQ(ResolveUnderlayTransition(snapshot, panel, underlay, TransitionDirection::Out, result).messageKey,
              L"native.357cc6d2f0ab98cf");

    overlay.transition_id = L"t-a";
    underlay.transition_id = L"t-a";
    // The transition comes from the layer, but the time still comes from the panel: 150 going in.
    // The panel's 0 going out takes the 500 ms of t-a.
    ASSERT_TRUE(ResolveOverlayTransition(snapshot, panel, overlay, TransitionDirection::In, result).Succeeded());
    EXPECT_EQ(result.origin, TransitionResolutionOrigin::OverlayLayer);
    EXPECT_EQ(result.durationMilliseconds, 150u);
    ASSERT_TRUE(ResolveUnderlayTransition(snapshot, panel, underlay, TransitionDirection::Out, result).Succeeded());
    EXPECT_EQ(result.origin, TransitionResolutionOrigin::UnderlayLayer);
    EXPECT_EQ(result.durationMilliseconds, 500u);

    // The panel now names its own transitions. They win over the layer's t-a, and the origin
    // changes from the layer to the scene.
    panel.in_transition_id = L"t-b";
    panel.out_transition_id = L"t-cut";
    ASSERT_TRUE(ResolveOverlayTransition(snapshot, panel, overlay, TransitionDirection::In, result).Succeeded());
    EXPECT_EQ(result.origin, TransitionResolutionOrigin::OverlayScene);
    EXPECT_EQ(result.transition, &Saved(L"t-b"));
    ASSERT_TRUE(
        ResolveUnderlayTransition(snapshot, panel, underlay, static_cast<TransitionDirection>(7), result).Succeeded());
    EXPECT_EQ(result.origin, TransitionResolutionOrigin::UnderlayScene);
    EXPECT_EQ(result.transition, &Saved(L"t-cut")) << "any direction but In reads the out fields";
    EXPECT_EQ(result.durationMilliseconds, 0u);

    // Panel and layer have to belong to the same collection, even though the transitions they name
    // are all usable.
    underlay.collection_id = L"other";
    EXPECT_EQ(ResolveUnderlayTransition(snapshot, panel, underlay, TransitionDirection::In, result).messageKey,
              L"native.942ab4b820b79848");
    // Two empty ids are equal, so a plain comparison would accept this pair. An empty collection
    // is refused with the same key as a mismatch.
    panel.collection_id.clear();
    overlay.collection_id.clear();
    EXPECT_EQ(ResolveOverlayTransition(snapshot, panel, overlay, TransitionDirection::In, result).messageKey,
              L"native.942ab4b820b79848");
}

// Needs no snapshot, only the message catalog. The list is kept by hand, so a key newly added to
// the session or the resolvers is checked only after it gets a row here.
TEST(SceneSessionTexts, EveryKeyHasItsEnglishText)
{
    const wchar_t* keys[] = {
        L"native.0bc48065e0ee6f09",
        L"native.d189ab9bedb2e698",
        L"native.0bc48065e0ee6f09.TransitionResolver.ResolveSpotlightTransition",
        L"native.1c94e1aa4473d3b3",
        L"native.1bc09d3d972575be",
        L"native.27e2fcc6201831be",
        L"native.1c94e1aa4473d3b3.TransitionResolver.ResolveSourceTransition",
        L"native.942ab4b820b79848",
        L"native.357cc6d2f0ab98cf",
        L"collection.functionality.studioUnavailable",
        L"native.6d30c8777c6bda84",
        L"native.9a61530efe570a01",
        L"native.16317b5e705e2a42",
        L"native.StudioTransitionSession.67acab5a5ebb",
        L"native.bdbb68334c1dd313",
        L"native.9461fccf553c05c1",
        L"native.66a37cc60a8712e2",
        L"native.092beb0e405fa1b7",
        L"native.0a1b728a2c79ec88",
        L"native.05e787617c2534c7",
        L"native.4a20843c615f20b8",
        L"native.78c89f3fdcc1c24e",
        L"native.StudioTransitionSession.854b103fc05a",
        L"native.c9482bbfde33be61",
        L"native.b4cd993dd0912079",
        L"native.StudioTransitionSession.c0bd6e6fdf6a",
        L"native.StudioTransitionSession.9f0b27e81a26",
        L"native.6a8bba5bbebd98c3",
    };
    for (const wchar_t* key : keys)
    {
        SCOPED_TRACE(key);
        // The error code plays no part in the check, so one code serves for all keys. What counts
        // is that the key comes back unchanged and the text is not empty.
        const CoreResult failure = Localization::Failure(CoreErrorCode::InvalidState, key);
        EXPECT_EQ(failure.messageKey, key);
        EXPECT_FALSE(failure.message.empty());
    }
}

} // namespace
} // namespace Orvex::Native::Core
