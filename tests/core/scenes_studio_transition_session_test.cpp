/*
 * Drives a StudioTransitionSession over a small in-memory workspace: selecting and starting
 * transitions, moving their progress, ending them, switching studio mode, and keeping a frozen
 * copy of the domain for the program. The session keeps its state between calls, while the domain
 * is handed in by the calls that need it, so a test edits a domain and passes it again. Results
 * are read in three places: the returned CoreResult with its message key, the completion out
 * parameter, and a snapshot of the session. The snapshot's revision tells whether a call changed
 * anything, so tests often read it just before a step and compare afterwards.
 */
#include "runtime/core/scenes/StudioTransitionSession.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace Orvex::Native::Core
{
namespace
{

// Puts the scene into collection col. A test that needs a foreign scene has to overwrite
// collection_id afterwards.
SceneRecord Scene(const wchar_t* id)
{
    SceneRecord scene;
    scene.id = id;
    scene.collection_id = L"col";
    return scene;
}

// An active collection with preview P and program Q, and one active layout.
DomainSnapshot Workspace()
{
    DomainSnapshot domain;
    CollectionRecord collection;
    collection.id = L"col";
    collection.is_active = true;
    // A transition brings the preview to the program, so one started on this workspace runs from Q
    // to P.
    collection.preview_scene_id = L"P";
    collection.program_scene_id = L"Q";
    domain.collections.push_back(collection);
    LayoutRecord layout;
    layout.id = L"lay";
    layout.collection_id = L"col";
    layout.is_active = true;
    domain.layouts.push_back(layout);
    // The order matters: tests reach Q as scenes[1]. R is neither preview nor program and serves
    // as another preview to switch to.
    domain.scenes = {Scene(L"P"), Scene(L"Q"), Scene(L"R")};
    return domain;
}

// GoogleTest builds a new fixture for each test, so a session begins at revision 0 without a
// transition, and a test may damage the domain freely.
class StudioTransitionSessionTest : public ::testing::Test
{
protected:
    // Uses the fixture's domain and writes the outcome into the shared completion member. Tests
    // that need a broken domain call session.StartTransition directly.
    CoreResult Start(StudioTransitionKind kind, std::uint32_t duration, bool manual, double progress)
    {
        return session.StartTransition(domain, kind, duration, manual, progress, completion);
    }

    // Takes a new snapshot on each call, so a value needed for a later comparison must be stored
    // before the step under test.
    StudioTransitionSnapshot State() const { return session.Snapshot(domain); }

    DomainSnapshot domain = Workspace();
    StudioTransitionSession session;
    StudioTransitionCompletion completion;
};

// Tries the durations on both sides of a limit: kind 6 accepts 600000 ms and refuses 600001, kind
// 10 stops at 30000, and kind 1 accepts 0 only. Kinds 0 and 11 are refused with a different key,
// even at 0 ms.
TEST_F(StudioTransitionSessionTest, DurationLimitsPerKind)
{
    struct Case
    {
        // Held as a plain integer so that refused kinds such as 0 and 11 can be listed; the loop
        // casts it.
        std::int32_t kind;
        std::uint32_t duration;
        const wchar_t* key; // empty: accepted
    };
    const Case cases[] = {
        {2, 60000, L""},
        {2, 60001, L"native.0a1b728a2c79ec88"},
        {9, 60001, L"native.0a1b728a2c79ec88"},
        {6, 600000, L""},
        {6, 600001, L"native.0a1b728a2c79ec88"},
        {10, 30000, L""},
        {10, 30001, L"native.0a1b728a2c79ec88"},
        {1, 0, L""},
        {1, 1, L"native.092beb0e405fa1b7"},
        {0, 0, L"native.66a37cc60a8712e2"},
        {11, 0, L"native.66a37cc60a8712e2"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.kind) + " " + std::to_string(c.duration));
        const auto kind = static_cast<StudioTransitionKind>(c.kind);
        // All rows share one session, and accepted rows raise the revision, so it is compared with
        // the value just before the call and not with a fixed number.
        const std::uint64_t before = State().revision;
        const CoreResult configured = session.ConfigureSelectedTransition(kind, c.duration);
        if (std::wstring(c.key).empty())
        {
            ASSERT_TRUE(configured.Succeeded());
            EXPECT_EQ(State().selectedKind, kind);
            EXPECT_EQ(State().selectedDurationMilliseconds, c.duration);
            EXPECT_EQ(State().revision, before + 1);
        }
        else
        {
            EXPECT_EQ(configured.code, CoreErrorCode::InvalidArgument);
            EXPECT_EQ(configured.messageKey, c.key);
            EXPECT_EQ(State().revision, before);
        }
        // Progress 0.5 is valid, so only kind and duration can cause a refusal. An accepted row
        // compares two success keys, which means that a start failing with a key of its own would
        // show up here.
        const CoreResult started = Start(kind, c.duration, false, 0.5);
        EXPECT_EQ(started.messageKey, configured.messageKey) << "StartTransition shares the checks";
    }
}

// A cut has no running phase: the start itself fills the completion and leaves the session
// inactive at progress 1, although 0.0 was passed in.
TEST_F(StudioTransitionSessionTest, CutCompletesAtOnce)
{
    ASSERT_TRUE(Start(StudioTransitionKind::Cut, 0, false, 0.0).Succeeded());
    // P was the preview and Q the program. The completion names the scene that goes to the program
    // first and the one it replaces second.
    EXPECT_EQ(completion, (StudioTransitionCompletion{true, true, false, L"P", L"Q"}));
    const StudioTransitionSnapshot state = State();
    EXPECT_FALSE(state.active);
    EXPECT_EQ(state.progress, 1.0);
    EXPECT_EQ(state.transitionSequence, 1u);
    EXPECT_EQ(state.selectedKind, StudioTransitionKind::Cut);
    EXPECT_EQ(state.selectedDurationMilliseconds, 0u);
    EXPECT_EQ(state.fromSceneId, L"");

    // A cut cannot be driven by hand. The refused start uses up no sequence number, which is why
    // the fade below gets 2 and not 3.
    EXPECT_EQ(Start(StudioTransitionKind::Cut, 0, true, 0.0).messageKey, L"native.05e787617c2534c7");

    // A fade started at the end completes at once as well.
    ASSERT_TRUE(Start(StudioTransitionKind::Fade, 500, false, 1.0).Succeeded());
    EXPECT_TRUE(completion.completed);
    EXPECT_EQ(State().transitionSequence, 2u);
}

TEST_F(StudioTransitionSessionTest, StartRefusesBadProgressAndMissingScenes)
{
    // NaN needs its own entry because each comparison with it is false: a check written as "below
    // 0 or above 1" would let it through.
    const double bad[] = {-0.1, 1.5, std::numeric_limits<double>::quiet_NaN(),
                          std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
    for (const double progress : bad)
    {
        // The cut is tried as well, since it ends at once but must still have its progress
        // checked.
        for (const auto kind : {StudioTransitionKind::Cut, StudioTransitionKind::Fade})
        {
            SCOPED_TRACE(progress);
            EXPECT_EQ(Start(kind, 0, false, progress).messageKey, L"native.4a20843c615f20b8");
        }
    }
    EXPECT_EQ(State(), StudioTransitionSession{}.Snapshot(domain)) << "refusals change nothing";

    DomainSnapshot broken = domain;
    // The damage is done to a copy, so the fixture's domain stays whole for State(). An empty
    // program id, a preview id without a scene and a program scene of another collection are
    // reported with different keys.
    broken.collections[0].program_scene_id.clear();
    EXPECT_EQ(session.StartTransition(broken, StudioTransitionKind::Fade, 300, false, 0.0, completion).messageKey,
              L"native.9a61530efe570a01");
    broken = domain;
    broken.collections[0].preview_scene_id = L"gone";
    EXPECT_EQ(session.StartTransition(broken, StudioTransitionKind::Fade, 300, false, 0.0, completion).messageKey,
              L"native.16317b5e705e2a42");
    broken = domain;
    // scenes[1] is Q, the program scene. It still exists, so a lookup by id alone would find it;
    // the collection has to be compared too.
    broken.scenes[1].collection_id = L"other";
    EXPECT_EQ(session.StartTransition(broken, StudioTransitionKind::Fade, 300, false, 0.0, completion).messageKey,
              L"native.StudioTransitionSession.67acab5a5ebb");
    // The copy is not renewed here, so Q is still foreign. Getting the key for the collection
    // shows that a missing active collection is reported before a scene problem.
    broken.collections[0].is_active = false;
    EXPECT_EQ(session.StartTransition(broken, StudioTransitionKind::Fade, 300, false, 0.0, completion).messageKey,
              L"native.6d30c8777c6bda84");
    EXPECT_EQ(State().revision, 0u);
    EXPECT_EQ(completion, StudioTransitionCompletion{});
}

// Letting go of a manual transition has three outcomes. Near the start it is cancelled, near the
// end it completes, and in between it goes on as an automatic transition from the progress it has
// reached.
TEST_F(StudioTransitionSessionTest, ReleaseManualByProgress)
{
    struct Case
    {
        double progress;
        bool cancelled;
        bool completed;
        bool running;
    };
    // Both limits are inclusive: 0.000001 cancels while 0.0000011 runs on, and 0.999999 completes
    // while 0.9999989 runs on. Replacing an inclusive comparison with a strict one would break the
    // first or the fifth row.
    const Case cases[] = {
        {0.000001, true, false, false},
        {0.0000011, false, false, true},
        {0.5, false, false, true},
        {0.9999989, false, false, true},
        {0.999999, false, true, false},
        {1.0, false, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.progress);
        ASSERT_TRUE(Start(StudioTransitionKind::Fade, 400, true, 0.0).Succeeded());
        ASSERT_TRUE(session.SetManualProgress(c.progress).Succeeded());
        EXPECT_TRUE(State().active) << "progress alone never completes";
        // Read after SetManualProgress, so that the one step expected below belongs to the release
        // alone.
        const std::uint64_t before = State().revision;
        ASSERT_TRUE(session.ReleaseManual(completion).Succeeded());
        EXPECT_EQ(State().revision, before + 1);
        EXPECT_EQ(completion.cancelled, c.cancelled);
        EXPECT_EQ(completion.completed, c.completed);
        EXPECT_EQ(State().active, c.running);
        // Manual control is gone in all three outcomes, also when the transition is still running.
        EXPECT_FALSE(State().manual);
        if (c.completed)
        {
            EXPECT_EQ(completion, (StudioTransitionCompletion{true, true, false, L"P", L"Q"}));
            EXPECT_EQ(State().progress, 1.0);
        }
        if (c.cancelled)
        {
            EXPECT_FALSE(completion.applyScenes);
            EXPECT_EQ(State().progress, 0.0);
        }
        if (c.running)
        {
            EXPECT_EQ(State().progress, c.progress);
            // Automatic progress is refused for a manual transition, so success here proves the
            // handover.
            EXPECT_TRUE(session.SetAutomaticProgress(0.75).Succeeded()) << "it runs on automatically";
            EXPECT_EQ(State().fromSceneId, L"Q");
            EXPECT_EQ(State().toSceneId, L"P");
        }
        // The middle rows still have a transition running at this point; ending it lets the next
        // row start from an idle session.
        session.ClearActive(true);
    }
}

// Manual calls need a manual transition, SetAutomaticProgress needs an automatic one, and
// CompleteActive needs one that is running. The test goes through the idle, automatic and manual
// states in that order.
TEST_F(StudioTransitionSessionTest, ProgressNeedsTheMatchingTransition)
{
    EXPECT_EQ(session.SetManualProgress(0.5).messageKey, L"native.78c89f3fdcc1c24e");
    EXPECT_EQ(session.SetAutomaticProgress(0.5).messageKey, L"native.c9482bbfde33be61");
    EXPECT_EQ(session.ReleaseManual(completion).messageKey, L"native.StudioTransitionSession.c0bd6e6fdf6a");
    EXPECT_EQ(session.CancelManual(completion).messageKey, L"native.StudioTransitionSession.9f0b27e81a26");
    EXPECT_EQ(session.CompleteActive(completion).messageKey, L"native.6a8bba5bbebd98c3");

    ASSERT_TRUE(Start(StudioTransitionKind::Fade, 400, false, 0.2).Succeeded());
    EXPECT_EQ(session.SetManualProgress(0.5).messageKey, L"native.78c89f3fdcc1c24e");
    EXPECT_EQ(session.ReleaseManual(completion).messageKey, L"native.StudioTransitionSession.c0bd6e6fdf6a");
    // The refused values must leave both the revision and the stored 0.2 as they were.
    const std::uint64_t before = State().revision;
    for (const double bad : {-0.5, 1.01, std::nan("")})
    {
        EXPECT_EQ(session.SetAutomaticProgress(bad).messageKey, L"native.b4cd993dd0912079");
    }
    EXPECT_EQ(State().revision, before);
    EXPECT_EQ(State().progress, 0.2);
    // Reaching 1.0 does not end the transition. The caller has to follow with CompleteActive to
    // get the completion, unlike a start at 1.0, which completes by itself.
    ASSERT_TRUE(session.SetAutomaticProgress(1.0).Succeeded());
    EXPECT_TRUE(State().active);
    ASSERT_TRUE(session.CompleteActive(completion).Succeeded());
    EXPECT_EQ(completion, (StudioTransitionCompletion{true, true, false, L"P", L"Q"}));

    ASSERT_TRUE(Start(StudioTransitionKind::Fade, 400, true, 0.2).Succeeded());
    // A bad manual value has a different key from a bad automatic one, so the two checks are told
    // apart.
    EXPECT_EQ(session.SetManualProgress(std::nan("")).messageKey, L"native.StudioTransitionSession.854b103fc05a");
    EXPECT_EQ(session.SetManualProgress(2.0).messageKey, L"native.StudioTransitionSession.854b103fc05a");
    EXPECT_EQ(session.SetAutomaticProgress(0.5).messageKey, L"native.c9482bbfde33be61");
    // A cancel returns the progress to 0 and names no scenes, leaving the caller nothing to apply.
    ASSERT_TRUE(session.CancelManual(completion).Succeeded());
    EXPECT_EQ(completion, (StudioTransitionCompletion{false, false, true, L"", L""}));
    EXPECT_EQ(State().progress, 0.0);
}

TEST_F(StudioTransitionSessionTest, CancelActiveAndReplacement)
{
    // With nothing running, CancelActive succeeds and changes nothing, whereas CancelManual is
    // refused in that state.
    const std::uint64_t idle = State().revision;
    ASSERT_TRUE(session.CancelActive(completion).Succeeded());
    EXPECT_EQ(State().revision, idle);
    EXPECT_EQ(completion, StudioTransitionCompletion{});

    ASSERT_TRUE(Start(StudioTransitionKind::Fade, 400, true, 0.3).Succeeded());
    // A new start replaces the running one without a completion for the first.
    ASSERT_TRUE(Start(StudioTransitionKind::Slide, 900, false, 0.1).Succeeded());
    EXPECT_EQ(completion, StudioTransitionCompletion{});
    EXPECT_FALSE(State().manual);
    EXPECT_EQ(State().activeKind, StudioTransitionKind::Slide);
    EXPECT_EQ(State().activeDurationMilliseconds, 900u);
    // The replaced fade was number 1 and keeps its number, so the slide counts as a transition of
    // its own.
    EXPECT_EQ(State().transitionSequence, 2u);

    const std::uint64_t running = State().revision;
    // The slide is automatic, so this cancel does not depend on manual control.
    ASSERT_TRUE(session.CancelActive(completion).Succeeded());
    EXPECT_TRUE(completion.cancelled);
    EXPECT_EQ(State().revision, running + 1);
    EXPECT_FALSE(State().active);
}

// The second flag cannot be on without the first, and a running transition blocks turning the
// first one on. Sending the present values again is accepted even during a transition.
TEST_F(StudioTransitionSessionTest, OptionsRules)
{
    EXPECT_EQ(session.ConfigureOptions(domain, false, true).messageKey, L"native.bdbb68334c1dd313");
    ASSERT_TRUE(Start(StudioTransitionKind::Fade, 400, false, 0.3).Succeeded());
    // The same key as in the idle case: the bad pair of flags is reported before the running
    // transition.
    EXPECT_EQ(session.ConfigureOptions(domain, false, true).messageKey, L"native.bdbb68334c1dd313");
    EXPECT_EQ(session.ConfigureOptions(domain, true, false).messageKey, L"native.9461fccf553c05c1");
    const std::uint64_t before = State().revision;
    ASSERT_TRUE(session.ConfigureOptions(domain, false, false).Succeeded());
    EXPECT_EQ(State().revision, before) << "unchanged values change nothing";

    // The transition has to go before the options can change. Cleared with false, the progress
    // ends at 1, while a cancel ends at 0.
    session.ClearActive(false);
    EXPECT_EQ(State().progress, 1.0);
    ASSERT_TRUE(session.ConfigureOptions(domain, true, true).Succeeded());
    EXPECT_TRUE(State().duplicateSources);
    EXPECT_FALSE(session.HasProgramSnapshot()) << "studio mode is off: nothing to capture";
}

TEST_F(StudioTransitionSessionTest, EnableAndDisable)
{
    DomainSnapshot normal = domain;
    normal.collections[0].functionality_level = kNormalFunctionalityLevel;
    // Removing the scenes as well shows that the level is reported whatever state the scenes are
    // in.
    normal.scenes.clear();
    const CoreResult refused = session.EnableStudioMode(normal);
    EXPECT_EQ(refused.code, CoreErrorCode::InvalidState);
    EXPECT_EQ(refused.messageKey, L"collection.functionality.studioUnavailable");
    EXPECT_EQ(session.EnableStudioMode(DomainSnapshot{}).messageKey, L"native.6d30c8777c6bda84");
    EXPECT_FALSE(State().enabled);

    // Studio mode is still off here, so starting a transition does not depend on it.
    ASSERT_TRUE(Start(StudioTransitionKind::Fade, 400, true, 0.3).Succeeded());
    ASSERT_TRUE(session.EnableStudioMode(domain).Succeeded());
    EXPECT_TRUE(State().enabled);
    EXPECT_FALSE(State().active) << "enabling ends a running transition";
    EXPECT_EQ(State().previewSceneId, L"P");
    EXPECT_EQ(State().programSceneId, L"Q");

    // Disabling needs a program scene to stay with. Without one it is refused, studio mode stays
    // on and no completion is left behind.
    DomainSnapshot noProgram = domain;
    noProgram.collections[0].program_scene_id.clear();
    EXPECT_EQ(session.DisableStudioMode(noProgram, completion).messageKey, L"native.9a61530efe570a01");
    EXPECT_TRUE(State().enabled);
    EXPECT_EQ(completion, StudioTransitionCompletion{});

    ASSERT_TRUE(session.DisableStudioMode(domain, completion).Succeeded());
    EXPECT_FALSE(State().enabled);
    // Q stays the program and no preview is named: disabling swaps nothing, unlike a completed
    // transition.
    EXPECT_EQ(completion, (StudioTransitionCompletion{true, false, false, L"Q", L""}));
}

// The generation counts captures: 1 on enabling, 2 when forced, 3 when the program scene changes
// and 4 when the active layout changes. A new preview alone does not count.
TEST_F(StudioTransitionSessionTest, ProgramSnapshotFollowsTheProgramOnly)
{
    // The option is set first because enabling studio mode is the step that takes the first
    // capture here.
    ASSERT_TRUE(session.ConfigureOptions(domain, true, false).Succeeded());
    ASSERT_TRUE(session.EnableStudioMode(domain).Succeeded());
    ASSERT_TRUE(session.HasProgramSnapshot());
    EXPECT_EQ(session.ProgramSnapshotGeneration(), 1u);

    // A preview-only change keeps the frozen copy and its generation, drops the
    // spotlight marks and carries the new preview over.
    SourceDefinitionRecord source;
    source.id = L"src";
    SourceSettingRecord spot;
    spot.key = L"behavior.spotlight";
    spot.value = SettingValue::Boolean(true);
    source.settings.push_back(spot);
    domain.source_definitions.push_back(source);
    // Neither program nor layout changed, so only the forcing flag brings the new source into the
    // copy.
    session.SynchronizeDomain(domain, true);
    EXPECT_EQ(session.ProgramSnapshotGeneration(), 2u) << "a forced recapture";
    domain.collections[0].preview_scene_id = L"R";
    // Added to the live domain only. The copy still holding three scenes proves that the next call
    // takes no capture.
    domain.scenes.push_back(Scene(L"late"));
    session.SynchronizeDomain(domain, false);
    EXPECT_EQ(session.ProgramSnapshotGeneration(), 2u);
    EXPECT_EQ(session.ProgramDomain().collections[0].preview_scene_id, L"R");
    EXPECT_TRUE(session.ProgramDomain().source_definitions[0].settings.empty());
    EXPECT_EQ(session.ProgramDomain().scenes.size(), 3u) << "the program copy stays frozen";

    // The new program scene causes a capture, and the late scene arrives with it, giving four.
    domain.collections[0].program_scene_id = L"P";
    session.SynchronizeDomain(domain, false);
    EXPECT_EQ(session.ProgramSnapshotGeneration(), 3u);
    EXPECT_EQ(session.ProgramDomain().scenes.size(), 4u);

    domain.layouts[0].is_active = false;
    session.SynchronizeDomain(domain, false);
    EXPECT_EQ(session.ProgramSnapshotGeneration(), 4u) << "another active layout captures anew";

    // Dropping to Normal turns studio mode off and clears the copy, keeping the generation.
    const std::uint64_t before = State().revision;
    domain.collections[0].functionality_level = kNormalFunctionalityLevel;
    session.SynchronizeDomain(domain, false);
    EXPECT_FALSE(State().enabled);
    // Switching studio mode off and dropping the copy count as one revision step together.
    EXPECT_EQ(State().revision, before + 1);
    EXPECT_FALSE(session.HasProgramSnapshot());
    EXPECT_TRUE(session.ProgramDomain().scenes.empty());
    EXPECT_EQ(session.ProgramSnapshotGeneration(), 4u);
}

} // namespace
} // namespace Orvex::Native::Core
