// Program transitions, the T-bar, activation, the transition preview and the automatic
// switcher through the exports, on a runtime with one collection.

#include "orvex/runtime/core_domain.h"
#include "orvex/runtime/core_edits.h"
#include "orvex/runtime/transitions.h"
#include "tests/abi/core_edit_collection_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <thread>

namespace
{

using OrvexCoreEditTest::Narrow;
using OrvexCoreEditTest::ViewText;
using OrvexLifecycleTest::Code;
using OrvexLifecycleTest::Take;
using namespace std::chrono_literals;

// Starts, holds and cancels transitions through the exports and follows their effect in studio
// snapshots. PrepareTwoInPreview gives a transition somewhere to go, a command or trigger record
// then starts it, and Read or WaitForProgram observes the outcome. The record builders return
// filled-in arguments that the refusal test spoils in one place at a time. Runtime, collectionId
// and the stateChanges counter come from the base fixture and are shared by helpers and tests.
class TransitionRunExports : public OrvexCoreEditTest::CollectionRuntime
{
protected:
    struct Studio
    {
        bool active = false;
        bool manual = false;
        double progress = 0.0;
        std::u16string preview;
        std::u16string program;
    };

    // Each call takes a new snapshot, and a running transition can move between two calls. Fields
    // that must agree with each other have to come from one returned Studio.
    Studio Read()
    {
        OrvexRuntimeStudioTransitionSnapshot snapshot{};
        snapshot.size = sizeof(snapshot);
        EXPECT_EQ(Code(orvex_runtime_studio_transition_snapshot(runtime, &snapshot)), ORVEX_RUNTIME_STATUS_SUCCESS);
        Studio studio;
        studio.active = snapshot.transitionActive != 0;
        studio.manual = snapshot.transitionManual != 0;
        studio.progress = snapshot.progress;
        studio.preview = ViewText(snapshot.previewSceneId);
        studio.program = ViewText(snapshot.programSceneId);
        orvex_runtime_studio_transition_snapshot_dispose(&snapshot);
        return studio;
    }

    // Studio mode on with a new scene "Two" in preview.
    std::u16string PrepareTwoInPreview()
    {
        OrvexRuntimeCoreChildNameArgs create{};
        create.size = sizeof(create);
        create.parentId = collectionId.c_str();
        create.name = u"Two";
        EXPECT_EQ(Code(orvex_runtime_core_create_scene(runtime, &create)), ORVEX_RUNTIME_STATUS_SUCCESS);
        OrvexRuntimeCoreDomainSnapshot snapshot{};
        snapshot.size = sizeof(snapshot);
        EXPECT_EQ(Code(orvex_runtime_core_get_domain_snapshot(runtime, &snapshot)), ORVEX_RUNTIME_STATUS_SUCCESS);
        std::u16string id;
        // Creation does not hand back the id, so it is looked up by name. If no scene matches, id
        // stays empty and the preview selection below is made with an empty string.
        for (std::uint64_t index = 0; index < snapshot.sceneCount; ++index)
        {
            if (ViewText(snapshot.scenes[index].name) == u"Two")
            {
                id = ViewText(snapshot.scenes[index].id);
            }
        }
        orvex_runtime_core_domain_snapshot_dispose(&snapshot);
        // Studio mode goes on before the scene is selected, so that Two lands in the preview while
        // the program keeps its old scene, which is the starting point the transitions need.
        EXPECT_EQ(Code(orvex_runtime_studio_mode_enable(runtime)), ORVEX_RUNTIME_STATUS_SUCCESS);
        OrvexRuntimeCoreSceneSelectArgs select{};
        select.size = sizeof(select);
        select.sceneId = id.c_str();
        EXPECT_EQ(Code(orvex_runtime_core_set_preview_scene(runtime, &select)), ORVEX_RUNTIME_STATUS_SUCCESS);
        return id;
    }

    // Polls until the scene is in the program and no transition is active, and returns false when
    // the deadline passes. Callers need it because a successful start does not promise that the
    // transition has finished.
    bool WaitForProgram(const std::u16string& scene)
    {
        // The steady clock never goes backwards, so a change of the system time cannot stretch or
        // cut the 20 seconds.
        const auto until = std::chrono::steady_clock::now() + 20s;
        while (std::chrono::steady_clock::now() < until)
        {
            const Studio studio = Read();
            // Both conditions are tested on the same snapshot, so a scene that is already the
            // program while its transition still runs does not count as arrived.
            if (studio.program == scene && !studio.active)
            {
                return true;
            }
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }

    // Value initialisation zeroes whatever is not set here. Command(0) therefore gives a record
    // with nothing but its size filled in, which is what the cancel test sends.
    static OrvexRuntimeTransitionCommandArgs Command(std::int32_t kind, std::uint32_t duration = 0,
                                                     double position = 0.0)
    {
        OrvexRuntimeTransitionCommandArgs args{};
        args.size = sizeof(args);
        args.transitionKind = kind;
        args.durationMs = duration;
        args.position = position;
        return args;
    }

    // Not static because the record borrows the text of collectionId. The pointer holds only while
    // the fixture lives and that string is unchanged.
    OrvexRuntimeTriggerTransitionArgs Trigger(std::int32_t kind, double position = 0.0) const
    {
        OrvexRuntimeTriggerTransitionArgs args{};
        args.size = sizeof(args);
        args.transitionKind = kind;
        args.position = position;
        args.collectionId = collectionId.c_str();
        args.actionId = u"action";
        return args;
    }

    // A fade record (kind 2) with its settings filled in. Each preview case in the refusal test
    // copies it and alters one field, so the refusal can be traced to that field.
    static OrvexRuntimeTransitionPreviewArgs Preview()
    {
        OrvexRuntimeTransitionPreviewArgs args{};
        args.size = sizeof(args);
        args.transitionKind = 2;
        args.durationMs = 300;
        args.easing = 1;
        args.direction = 1;
        args.color = u"#FF000000";
        args.switchPoint = 0.5;
        args.lumaSoftness = 0.03;
        args.stingerPointType = 1;
        return args;
    }
};

// Runs 25 faulty calls on both the live and the stale handle, 50 in all. A stale handle has to
// give the same INVALID_ARGUMENT and the same message as the live one, which shows that the
// arguments are checked first.
TEST_F(TransitionRunExports, RecordsOutsideTheirContractAreRefusedBeforeTheHandle)
{
    const OrvexRuntimeHandle stale{runtime.id, runtime.generation + 7, runtime.kind, 0};
    OrvexRuntimeTransitionCommandArgs longCut = Command(1);
    // Sent to the cut and to the fade export. On the fade export kind 1 is wrong as well, yet the
    // expected message is the general one and not the one about the type, so the size is judged
    // before the kind.
    longCut.size = 41;
    const OrvexRuntimeTransitionCommandArgs fadeCut = Command(1);
    // Kind 2 in a trigger record is refused by the cut export. The reverse pairing, kind 1 on the
    // fade export, gets past this check and has its own test below.
    const OrvexRuntimeTriggerTransitionArgs triggerFadeOnCut = Trigger(2);
    const OrvexRuntimeTriggerTransitionArgs far = Trigger(1, 1.5);
    // Comparisons with NaN are false, so a test for too small or too large would let it through.
    // It needs a case of its own beside 1.5.
    const OrvexRuntimeTriggerTransitionArgs notANumber = Trigger(1, std::numeric_limits<double>::quiet_NaN());
    OrvexRuntimeTriggerTransitionArgs reserved = Trigger(1);
    reserved.reserved = 1;
    OrvexRuntimeTriggerTransitionArgs noAction = Trigger(2);
    // An empty action id, not a null one, must already count as no action.
    noAction.actionId = u"";
    // Position 0.3 is one the T-bar accepts for a fade, so only the kind can cause the refusal
    // here and in the cut record below.
    const OrvexRuntimeTransitionCommandArgs stinger = Command(6, 500, 0.3);
    const OrvexRuntimeTransitionCommandArgs cut = Command(1, 0, 0.3);
    OrvexRuntimeTransitionCommandArgs shortRecord = Command(2);
    // Shared by the T-bar set, release and cancel cases, which each answer the same wrong size
    // with their own message. Kind 2 is one the T-bar supports, so the set case cannot fail on the
    // type.
    shortRecord.size = 32;
    OrvexRuntimeTransitionPreviewArgs matte = Preview();
    matte.stingerMatteLayout = 3;
    OrvexRuntimeTransitionPreviewArgs monitoring = Preview();
    monitoring.stingerAudioMonitoring = 3;
    OrvexRuntimeTransitionPreviewArgs reload = Preview();
    reload.previewFlags = 1;
    OrvexRuntimeTransitionPreviewArgs shortPreview = Preview();
    shortPreview.size = 488;
    OrvexRuntimeSceneTransitionCommandArgs noScene{};
    // Only size and kind are filled in, which leaves the scene pointer null.
    noScene.size = sizeof(noScene);
    noScene.transitionKind = 1;
    // Copies the record above and adds a scene, so that kind 11 is the one remaining fault.
    OrvexRuntimeSceneTransitionCommandArgs badKind = noScene;
    badKind.scene = u"Two";
    badKind.transitionKind = 11;
    // Base for the three activation cases. Each copy below breaks one field, and each field has
    // its own expected message, so a mix-up between the checks would show.
    OrvexRuntimeCoreSceneActivationArgs activation{};
    activation.size = sizeof(activation);
    activation.scene = u"Two";
    activation.activationKind = 1;
    activation.transitionKind = 1;
    OrvexRuntimeCoreSceneActivationArgs activationReserved = activation;
    activationReserved.reserved = 1;
    OrvexRuntimeCoreSceneActivationArgs activationKind = activation;
    activationKind.activationKind = 5;
    OrvexRuntimeCoreSceneActivationArgs activationTransition = activation;
    activationTransition.transitionKind = 0;
    OrvexRuntimeAutoSwitcherStartArgs switcher{};
    // The switcher id stays null too, but the expected message is the one for the record. With a
    // correct size, a null id gets a different answer, as the switcher test below shows.
    switcher.size = 32;

    struct Case
    {
        const char* name;
        const char16_t* message;
        std::function<OrvexRuntimeStatus(OrvexRuntimeHandle)> call;
    };
    // Cut and fade accept command and trigger records through the same parameter. Faults in a
    // trigger record are reported with this text, while a command record gets the transition
    // messages.
    const char16_t* triggerMessage = u"The action or its trigger rule is unavailable in the active collection.";
    const char16_t* previewInvalid = u"Transition preview settings are invalid.";
    // The lambdas hold references to the records above, so the table must not outlive this test
    // body. Order does not matter, since no call is expected to change anything.
    const Case cases[] = {
        {"cut of 41 bytes", u"Transition could not start.",
         [&](OrvexRuntimeHandle h) { return orvex_runtime_transition_cut(h, &longCut); }},
        {"cut null", u"Transition could not start.",
         [&](OrvexRuntimeHandle h) { return orvex_runtime_transition_cut(h, nullptr); }},
        {"fade of 41 bytes", u"Transition could not start.",
         [&](OrvexRuntimeHandle h) { return orvex_runtime_transition_fade(h, &longCut); }},
        {"fade of kind 1", u"Transition type is not supported for this command.",
         [&](OrvexRuntimeHandle h) { return orvex_runtime_transition_fade(h, &fadeCut); }},
        {"trigger fade on the cut export", triggerMessage,
         [&](OrvexRuntimeHandle h) { return orvex_runtime_transition_cut(h, &triggerFadeOnCut); }},
        {"trigger position 1.5", triggerMessage,
         [&](OrvexRuntimeHandle h) { return orvex_runtime_transition_cut(h, &far); }},
        {"trigger position NaN", triggerMessage,
         [&](OrvexRuntimeHandle h) { return orvex_runtime_transition_fade(h, &notANumber); }},
        {"trigger reserved", triggerMessage,
         [&](OrvexRuntimeHandle h) { return orvex_runtime_transition_cut(h, &reserved); }},
        {"trigger without action", triggerMessage,
         [&](OrvexRuntimeHandle h) { return orvex_runtime_transition_fade(h, &noAction); }},
        {"t-bar stinger", u"T-Bar is not available for this transition type.",
         [&](OrvexRuntimeHandle h) { return orvex_runtime_transition_tbar_set(h, &stinger); }},
        {"t-bar cut", u"T-Bar is not available for this transition type.",
         [&](OrvexRuntimeHandle h) { return orvex_runtime_transition_tbar_set(h, &cut); }},
        {"t-bar size", u"T-Bar position could not be applied.",
         [&](OrvexRuntimeHandle h) { return orvex_runtime_transition_tbar_set(h, &shortRecord); }},
        {"release size", u"T-Bar release could not be applied.",
         [&](OrvexRuntimeHandle h) { return orvex_runtime_transition_tbar_release(h, &shortRecord); }},
        {"cancel size", u"T-Bar cancel could not be applied.",
         [&](OrvexRuntimeHandle h) { return orvex_runtime_transition_tbar_cancel(h, &shortRecord); }},
        {"preview matte 3", previewInvalid,
         [&](OrvexRuntimeHandle h) { return orvex_runtime_transition_preview_play(h, &matte); }},
        {"preview monitoring 3", previewInvalid,
         [&](OrvexRuntimeHandle h) { return orvex_runtime_transition_preview_play(h, &monitoring); }},
        {"preview reload of a fade", previewInvalid,
         [&](OrvexRuntimeHandle h) { return orvex_runtime_transition_preview_play(h, &reload); }},
        {"preview size", u"Transition preview could not start.",
         [&](OrvexRuntimeHandle h) { return orvex_runtime_transition_preview_play(h, &shortPreview); }},
        {"to scene without scene", u"Scene transition could not start.",
         [&](OrvexRuntimeHandle h) { return orvex_runtime_transition_to_scene(h, &noScene); }},
        {"to scene kind 11", u"Scene transition uses an unsupported transition type.",
         [&](OrvexRuntimeHandle h) { return orvex_runtime_transition_to_scene(h, &badKind); }},
        {"activation reserved", u"Request could not be completed.",
         [&](OrvexRuntimeHandle h) { return orvex_runtime_core_activate_scene(h, &activationReserved); }},
        {"activation kind 5", u"Scene activation command requires a supported activation kind.",
         [&](OrvexRuntimeHandle h) { return orvex_runtime_core_activate_scene(h, &activationKind); }},
        {"activation transition 0", u"Scene activation uses an unsupported transition type.",
         [&](OrvexRuntimeHandle h) { return orvex_runtime_core_activate_scene(h, &activationTransition); }},
        {"switcher size", u"Auto Switcher could not start.",
         [&](OrvexRuntimeHandle h) { return orvex_runtime_auto_switcher_start(h, &switcher); }},
        {"switcher status without string", u"Auto Switcher status is unavailable.",
         [&](OrvexRuntimeHandle h) { return orvex_runtime_auto_switcher_status_get(h, nullptr); }},
    };
    for (const Case& c : cases)
    {
        for (const OrvexRuntimeHandle handle : {runtime, stale})
        {
            const OrvexLifecycleTest::Outcome outcome = Take(c.call(handle));
            EXPECT_EQ(outcome.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT) << c.name;
            // The text goes through Narrow because a std::u16string cannot be written to a narrow
            // stream directly.
            EXPECT_EQ(outcome.message, c.message) << c.name << ": " << Narrow(outcome.message);
        }
    }
    EXPECT_FALSE(Read().active);
    // The counter is never reset in this test, so it also relies on the fixture's setup leaving it
    // at 0.
    EXPECT_EQ(stateChanges.load(), 0);
}

// The record looks like a fade of five seconds, and the cut export still takes it. The fade export
// is stricter and turns away a command record of kind 1.
TEST_F(TransitionRunExports, ACutReadsNeitherKindNorDurationOfItsRecord)
{
    const std::u16string two = PrepareTwoInPreview();
    const OrvexRuntimeTransitionCommandArgs fadeLooking = Command(2, 5000);
    ASSERT_EQ(Code(orvex_runtime_transition_cut(runtime, &fadeLooking)), ORVEX_RUNTIME_STATUS_SUCCESS);
    // Waits instead of reading once, because the success above only says that the cut was
    // accepted.
    EXPECT_TRUE(WaitForProgram(two));
}

TEST_F(TransitionRunExports, ATriggerFadeRecordRunsTheActionWithTheExplicitFlag)
{
    // The returned id is not needed. The scene is there so that a transition would have a target
    // if one were wrongly started.
    PrepareTwoInPreview();
    // Kind 1 passes the fade export as a trigger action; no rule holds the action.
    const OrvexRuntimeTriggerTransitionArgs action = Trigger(1);
    const OrvexLifecycleTest::Outcome outcome = Take(orvex_runtime_transition_fade(runtime, &action));
    // NOT_FOUND instead of INVALID_ARGUMENT shows that the record passed its checks and the lookup
    // of the action was reached.
    EXPECT_EQ(outcome.code, ORVEX_RUNTIME_STATUS_NOT_FOUND) << Narrow(outcome.message);
    EXPECT_FALSE(Read().active);
}

TEST_F(TransitionRunExports, TheTBarStartsAManualFadeAndCancelPutsItBack)
{
    const std::u16string two = PrepareTwoInPreview();
    // Taken after the preparation, so it holds the old program scene with Two already in preview,
    // the state that cancel must bring back.
    const Studio before = Read();
    const OrvexRuntimeTransitionCommandArgs bar = Command(2, 800, 0.3);
    ASSERT_EQ(Code(orvex_runtime_transition_tbar_set(runtime, &bar)), ORVEX_RUNTIME_STATUS_SUCCESS);
    Studio studio = Read();
    EXPECT_TRUE(studio.active);
    EXPECT_TRUE(studio.manual);
    // The bar was put at 0.3 and progress must still be there. A fade running on its 800 ms timer
    // would have begun to move away from the value.
    EXPECT_DOUBLE_EQ(studio.progress, 0.3);
    // Kind, duration and position are all zero, and cancel accepts that, although the T-bar set
    // export refuses some kinds. What cancel does check is the size, as the refusal test shows.
    const OrvexRuntimeTransitionCommandArgs size = Command(0);
    ASSERT_EQ(Code(orvex_runtime_transition_tbar_cancel(runtime, &size)), ORVEX_RUNTIME_STATUS_SUCCESS);
    studio = Read();
    EXPECT_FALSE(studio.active);
    // Program and preview are both compared, since a completed transition would have put Two in
    // the program.
    EXPECT_EQ(studio.program, before.program);
    EXPECT_EQ(studio.preview, two);
}

TEST_F(TransitionRunExports, ASwitcherThatNeverRanReportsAnIdleStatus)
{
    OrvexRuntimeOwnedString status{};
    ASSERT_EQ(Code(orvex_runtime_auto_switcher_status_get(runtime, &status)), ORVEX_RUNTIME_STATUS_SUCCESS);
    // The whole text is compared, so key order, spacing and the spelling of empty values are part
    // of what is checked. A new key in the status breaks this test.
    EXPECT_EQ(OrvexAbiTest::Text(status),
              u"{\"state\":0,\"running\":false,\"autoSwitcherId\":\"\",\"collectionId\":\"\",\"currentItemId\":\"\","
              u"\"statusText\":\"\",\"itemIndex\":0,\"itemCount\":0,\"durationMilliseconds\":0,"
              u"\"elapsedMilliseconds\":0}");
    // Comes after the comparison because the text is read from the owned string. The comparison is
    // an EXPECT, so the string is disposed of even when the texts differ.
    orvex_runtime_owned_string_dispose(&status);

    OrvexRuntimeAutoSwitcherStartArgs start{};
    start.size = sizeof(start);
    // The id is still null here, which asks for a switcher to be created. The unknown id below
    // gets another message, so the two situations stay distinguishable for the host.
    EXPECT_EQ(Take(orvex_runtime_auto_switcher_start(runtime, &start)).message,
              u"Create an Auto Switcher before starting it.");
    start.autoSwitcherId = u"no-such-switcher";
    EXPECT_EQ(Take(orvex_runtime_auto_switcher_start(runtime, &start)).message, u"Auto Switcher is unavailable.");
    // Stopping is a success even though neither start went through, so a caller need not ask first
    // whether a switcher is running.
    EXPECT_EQ(Code(orvex_runtime_auto_switcher_stop(runtime)), ORVEX_RUNTIME_STATUS_SUCCESS);
}

} // namespace
