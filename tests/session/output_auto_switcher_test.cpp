// Automatic switchers tied to outputs, on a running session with a real recording: the
// with-output switcher holds the start at its gate until its first scene is shown, a
// switcher stopped or a start cancelled at the gate starts nothing; the before-end
// switcher plays while the stopped outputs keep running, stops them when it completed
// and the program returns to the first user scene; an interrupted run leaves the outputs
// running. Also the scene the program returns to, and the control worker's order of
// family starts that fall due together.

#include "runtime/core/CoreSession.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/output/OutputCoordinator.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/OutputAutoSwitcher.h"
#include "tests/session/support/session_test_support.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace
{

namespace Core = Orvex::Native::Core;
namespace Output = Orvex::Native::Output;
using namespace Orvex::Native::Runtime;
using namespace OrvexSessionTest;
using State = Output::OutputSessionState;
using namespace std::chrono_literals;

// Cuts each wide character to one char, which is enough for the ASCII texts printed when a check
// fails.
std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

// Runs a whole application session on a temporary folder, with one recording profile attached to
// the first layout and two scenes besides the initial one. The tests add switchers, start or stop
// that recording, and follow the outcome through the small readers below, mostly by polling,
// because switchers and outputs move on while the test thread runs.
class OutputAutoSwitcher : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Set before the session is built, so that whatever it looks up while starting already
        // points into the temporary folder.
        environment.Set("XDG_DATA_HOME", (folder.Path() / "data").string());
        ApplicationSessionTables tables = CoreAndGraphicsRows();
        AppendMotionSessionRows(tables);
        AppendSourceProviderSessionRows(tables);
        AppendAudioSessionRows(tables);
        AppendOutputSessionRows(tables);
        session = std::make_unique<ApplicationSession>(std::vector<std::wstring>{DatabaseArgument(folder)}, tables);
        // A failed output startup leaves the coordinator null, and the session's own startup
        // message is printed to tell why.
        ASSERT_NE(session->OutputCoordinator(), nullptr) << Narrow(session->Outcome().outputStartupMessage);
        ASSERT_NE(session->AudioGraph(), nullptr);
        Core::CoreSession& core = *session->CoreSession();
        ASSERT_TRUE(CompleteShowSetup(core));
        layout = core.AcquireDomainState()->layouts.front();
        // Taken before Intro and Outro are added: this is the scene the program must come back to
        // after a before-end switcher.
        firstScene = ProgramScene();
        ASSERT_FALSE(firstScene.empty());
        intro = AddScene(L"Intro");
        outro = AddScene(L"Outro");

        Core::OutputProfileRecord record;
        record.collection_id = layout.collection_id;
        record.name = L"Program recording";
        record.kind = static_cast<std::int32_t>(Core::OutputProfileKind::Recording);
        record.output_folder = (folder.Path() / "recordings").wstring();
        Core::OutputProfileRecord saved;
        ASSERT_TRUE(core.UpsertOutputProfile(record, L"", saved, false, true).Succeeded());
        // An output session is named by layout and profile together: layout "L" and profile "P"
        // give "L|P". The profile's id comes from `saved`, the record handed back by the upsert.
        recordingId = layout.id + L"|" + saved.id;
        // Replace leaves this profile as the layout's one destination.
        ASSERT_TRUE(core.SetLayoutDestinationProfiles(layout.id, {saved.id}, Core::LayoutDestinationChange::Replace,
                                                      layout.collection_id)
                        .Succeeded());
        // Done after the scenes and the profile are in place, so the render state is refreshed
        // from the finished setup.
        ASSERT_TRUE(session->RefreshGraphicsSceneRenderState(nullptr, nullptr, false).Succeeded());
    }
    void TearDown() override
    {
        // The session is null if its construction threw. Otherwise BeginDestroy has to come before
        // the object is released.
        if (session)
        {
            session->BeginDestroy();
            session.reset();
        }
    }

    // Creating a scene returns just a status, so the new id is looked up by name; names must
    // therefore be unique within a test. An empty id means that the scene was not found. EXPECT is
    // used because ASSERT cannot return from a function with a result.
    std::wstring AddScene(const std::wstring& name)
    {
        EXPECT_TRUE(session->CreateCoreScene(layout.collection_id, name).Succeeded());
        for (const Core::SceneRecord& scene : session->CoreSession()->DomainState().scenes)
        {
            if (scene.name == name)
            {
                return scene.id;
            }
        }
        return {};
    }
    // A one-item switcher on `scene`: `waitMs` before the scene, `holdMs` on it.
    std::wstring AddSwitcher(const std::wstring& name, std::int32_t runTrigger, const std::wstring& scene,
                             std::int32_t waitMs, std::int32_t holdMs)
    {
        Core::AutoSwitcherRecord switcher;
        switcher.collection_id = layout.collection_id;
        switcher.name = name;
        // The tests pass 1 for a switcher that runs with the output's start, 2 for one that runs
        // before its end, and 0 for one they start by hand.
        switcher.run_trigger = runTrigger;
        Core::AutoSwitcherItemRecord item;
        item.scene_id = scene;
        // A wait of 0 turns the starting position off instead of storing an enabled one of zero
        // length: 1500 gives enabled with 1500 ms, 0 gives disabled.
        item.starting_position_enabled = waitMs != 0;
        item.starting_position_ms = waitMs;
        item.duration_ms = holdMs;
        switcher.items.push_back(item);
        Core::AutoSwitcherRecord created;
        const Core::CoreResult made = session->CoreSession()->CreateAutoSwitcher(switcher, created, false);
        EXPECT_TRUE(made.Succeeded()) << Narrow(made.messageKey);
        return created.id;
    }
    // The program scene belongs to the active collection; without an active one the result is
    // empty, which matches no scene id used here.
    std::wstring ProgramScene()
    {
        for (const Core::CollectionRecord& collection : session->CoreSession()->DomainState().collections)
        {
            if (collection.is_active)
            {
                return collection.program_scene_id;
            }
        }
        return {};
    }
    // No value means that the coordinator does not list the recording at all, which is different
    // from listing it as stopped.
    std::optional<State> OutputState()
    {
        for (const Output::OutputSessionSnapshot& snapshot : session->OutputCoordinator()->ReadStates())
        {
            if (snapshot.sessionId == recordingId)
            {
                return snapshot.state;
            }
        }
        return std::nullopt;
    }
    // An empty optional is unequal to any state, so an output that is not listed counts as not
    // running.
    bool IsRunning() { return OutputState() == State::Running; }
    // Configured is the state before a first start, and the output may also leave the list after a
    // stop. In all three cases nothing is being recorded.
    bool StoppedOrGone()
    {
        const std::optional<State> state = OutputState();
        return !state || *state == State::Stopped || *state == State::Configured;
    }
    // Gives the message of that family's row in the startup progress, or an empty text if the
    // family has no row.
    std::wstring FamilyMessage(std::uint32_t family)
    {
        for (const OutputFamilyControlSnapshot& row : session->OutputFamilyStartupProgress())
        {
            if (row.family == family)
            {
                return row.message;
            }
        }
        return {};
    }
    std::wstring SwitcherStatus()
    {
        std::wstring text;
        EXPECT_TRUE(session->GetAutoSwitcherStatus(text).Succeeded());
        return text;
    }
    bool SwitcherWaitsBeforeItsScene()
    {
        // The gate is recognized by the wording of the status, so a change to that message has to
        // be made here as well.
        return SwitcherStatus().find(L"Waiting before scene.") != std::wstring::npos;
    }

    // Members are destroyed in reverse order, so the session goes before the capture, the
    // environment and the folder it works with.
    Orvex::Tests::TemporaryFolder folder;
    Orvex::Tests::ScopedEnvironment environment;
    ScopedCapture capture;
    std::unique_ptr<ApplicationSession> session;
    Core::LayoutRecord layout;
    std::wstring firstScene;
    std::wstring intro;
    std::wstring outro;
    std::wstring recordingId;
};

TEST_F(OutputAutoSwitcher, AWithOutputSwitcherHoldsTheStartAtItsGateUntilItsFirstSceneIsShown)
{
    // The 1500 ms before the scene leave time to observe the start held at the gate; the short
    // hold lets the run finish soon after.
    AddSwitcher(L"Opening", 1, intro, 1500, 300);
    // The start blocks until the gate opens, so it runs on its own thread while this one looks on.
    std::future<RuntimeResult> start =
        std::async(std::launch::async, [&] { return session->StartOutputRecording(recordingId); });
    ASSERT_TRUE(Eventually([&] { return SwitcherWaitsBeforeItsScene(); })) << Narrow(SwitcherStatus());
    // A wait of zero only asks whether the start has returned; timeout means that it is still
    // blocked.
    EXPECT_EQ(start.wait_for(0s), std::future_status::timeout) << "the start waits for the switcher";
    EXPECT_EQ(OutputState(), State::Configured);

    const RuntimeResult started = start.get();
    ASSERT_TRUE(started.Succeeded()) << Narrow(started.message);
    // Checked without polling: the scene must already be on program when the start returns, or the
    // recording would begin with the previous scene.
    EXPECT_EQ(ProgramScene(), intro) << "the output goes live on the switcher's first scene";
    EXPECT_TRUE(Eventually([&] { return IsRunning(); }));
    EXPECT_TRUE(session->OutputAutoSwitcherSessionActive());
    // Released, the switcher plays on to its end.
    EXPECT_TRUE(Eventually([&] { return session->CopyAutoSwitcherState().state == 2; })) << Narrow(SwitcherStatus());

    // Without a before-end switcher the stop is not deferred, and once nothing of the
    // session is active the session ends.
    ASSERT_TRUE(session->StopOutputFamily(2, 10000, {}, 0).Succeeded());
    // The output's stop and the end of the switcher session are awaited one after the other, as
    // the second may follow the first with a delay.
    EXPECT_TRUE(Eventually([&] { return StoppedOrGone(); }));
    EXPECT_TRUE(Eventually([&] { return !session->OutputAutoSwitcherSessionActive(); }));
}

TEST_F(OutputAutoSwitcher, AStartWhoseSwitcherStopsOrThatIsCanceledAtTheGateStartsNothing)
{
    // With a minute before its scene the gate does not open by itself during the test, so what
    // ends the wait is the stop or the cancel.
    AddSwitcher(L"Opening", 1, intro, 60000, 300);
    {
        SCOPED_TRACE("the switcher is stopped");
        std::future<RuntimeResult> start =
            std::async(std::launch::async, [&] { return session->StartOutputRecording(recordingId); });
        ASSERT_TRUE(Eventually([&] { return SwitcherWaitsBeforeItsScene(); }));
        // Issued from the test thread while the other one is still held at the gate; this is what
        // releases it.
        ASSERT_TRUE(session->StopAutoSwitcher(false).Succeeded());
        const RuntimeResult refused = start.get();
        EXPECT_EQ(refused.code, RuntimeCode::TimedOut);
        // Both refusals carry the same code, so the message is what tells a stopped switcher from
        // a canceled start.
        EXPECT_EQ(refused.message, L"Auto Switcher stopped.");
    }
    // The refused start leaves the output as it was, and the second part begins from the same
    // state as the first.
    EXPECT_EQ(OutputState(), State::Configured);
    {
        SCOPED_TRACE("the start is canceled");
        // Atomic because the start's thread reads it while this one writes it. It is declared
        // before the future, whose destructor waits for that thread, so the flag outlives its
        // reader.
        std::atomic<bool> cancel{false};
        std::future<RuntimeResult> start = std::async(std::launch::async,
                                                      [&]
                                                      {
                                                          // Takes a callback that is asked whether to give up;
                                                          // StartOutputRecording has no such argument.
                                                          return session->StartOutputWithAutoSwitcher(
                                                              recordingId, Output::OutputDestinationKind::Recording,
                                                              [&] { return cancel.load(); });
                                                      });
        ASSERT_TRUE(Eventually([&] { return SwitcherWaitsBeforeItsScene(); }));
        cancel = true;
        const RuntimeResult refused = start.get();
        EXPECT_EQ(refused.code, RuntimeCode::TimedOut);
        EXPECT_EQ(refused.message, L"Output startup canceled.");
        // The first part stopped the switcher itself. Here the start has to do it, or the opening
        // would play on without an output.
        EXPECT_FALSE(session->CopyAutoSwitcherState().running) << "the canceled start stops its switcher";
    }
    EXPECT_EQ(OutputState(), State::Configured);
    EXPECT_FALSE(session->OutputAutoSwitcherSessionActive());
}

TEST_F(OutputAutoSwitcher, ABeforeEndSwitcherPlaysWhileTheOutputRunsThenStopsItAndTheProgramReturns)
{
    // No wait, so the closing scene comes at once, and the 800 ms on it are the time in which the
    // output must still be running.
    AddSwitcher(L"Closing", 2, outro, 0, 800);
    // Once by the family stop, once by the single output's stop: each output session
    // looks its before-end switcher up anew.
    for (const bool family : {true, false})
    {
        SCOPED_TRACE(family ? "family stop" : "single stop");
        ASSERT_TRUE(session->StartOutputRecording(recordingId).Succeeded());
        ASSERT_TRUE(Eventually([&] { return IsRunning(); }));
        // In the second round this also shows that the first one really gave the program back.
        ASSERT_EQ(ProgramScene(), firstScene);

        // Success means that the request was accepted, not that the output has stopped; that is
        // left to the switcher's end.
        const RuntimeResult stopped = family ? session->StopOutputFamily(2, 10000, {}, 0)
                                             : session->StopOutputSession(recordingId, 10000, true, 0);
        ASSERT_TRUE(stopped.Succeeded()) << Narrow(stopped.message);
        if (!family)
        {
            EXPECT_EQ(stopped.message, L"Auto Switcher will complete before output stops.");
        }
        EXPECT_TRUE(IsRunning()) << "the stop waits for the switcher";
        // The message is read from family 1's row although the family stop names 2: the deferral
        // shows on that row too.
        EXPECT_EQ(FamilyMessage(1), L"Auto Switcher is running before output stops.");
        EXPECT_TRUE(Eventually([&] { return ProgramScene() == outro; }));
        // Asked again once the outro is on program, because the check right after the stop could
        // pass before the switcher has done anything.
        EXPECT_TRUE(IsRunning()) << "still live while the closing scene plays";

        EXPECT_TRUE(Eventually([&] { return StoppedOrGone(); }));
        EXPECT_TRUE(Eventually(
            [&] { return FamilyMessage(3) == L"Auto Switcher completed and the requested outputs stopped."; }))
            << Narrow(FamilyMessage(3));
        EXPECT_TRUE(Eventually([&] { return ProgramScene() == firstScene; })) << "back to the first user scene";
        // The next round needs this session ended, since its start has to find its before-end
        // switcher afresh.
        EXPECT_TRUE(Eventually([&] { return !session->OutputAutoSwitcherSessionActive(); }));
    }
}

TEST_F(OutputAutoSwitcher, AnInterruptedBeforeEndRunLeavesTheOutputRunningAndTheNextStopIsNotDeferred)
{
    // Held for a minute, the closing run cannot complete during the test, so it can end only by
    // being interrupted.
    AddSwitcher(L"Closing", 2, outro, 0, 60000);
    const std::wstring manual = AddSwitcher(L"Manual", 0, intro, 0, 60000);
    ASSERT_TRUE(session->StartOutputRecording(recordingId).Succeeded());
    ASSERT_TRUE(Eventually([&] { return IsRunning(); }));
    ASSERT_TRUE(session->StopOutputFamily(2, 10000, {}, 0).Succeeded());
    // The closing run must really be playing before it is displaced; otherwise nothing would be
    // interrupted.
    ASSERT_TRUE(Eventually([&] { return ProgramScene() == outro; }));

    // Starting another switcher takes the place of the closing one, which therefore ends without
    // having completed.
    ASSERT_TRUE(session->StartAutoSwitcher(manual, {}, {}).Succeeded());
    EXPECT_TRUE(Eventually(
        [&]
        { return FamilyMessage(2) == L"Auto Switcher was interrupted. Outputs remain running. Press Stop again when ready."; }))
        << Narrow(FamilyMessage(2));
    EXPECT_TRUE(IsRunning());

    ASSERT_TRUE(session->StopOutputFamily(2, 10000, {}, 0).Succeeded());
    // The before-end switcher still exists, but after an interruption the stop goes straight
    // through. Its message differs from the one of a deferred stop.
    EXPECT_EQ(FamilyMessage(2), L"Output stop requested.");
    EXPECT_TRUE(Eventually([&] { return StoppedOrGone(); }));
    // The manual run would otherwise hold its scene for a minute and still be playing at teardown.
    ASSERT_TRUE(session->StopAutoSwitcher(false).Succeeded());
}

TEST_F(OutputAutoSwitcher, FamiliesDueTogetherStartBroadcastThenRecordingThenExternal)
{
    // Held still, the clock gives the three countdowns the same due time.
    session->HoldOutputControlClock();
    // The callbacks may run on another thread than this one, so they and the polling below share
    // `order` under the lock.
    std::mutex mutex;
    std::vector<std::uint32_t> order;
    // Scheduled as 3, 2, 1, the reverse of the expected result, so the order of scheduling cannot
    // produce it by chance. The family is captured by value because the callback runs after its
    // loop round has ended.
    for (const std::uint32_t family : {3u, 2u, 1u})
    {
        OutputFamilyStartResult scheduled;
        const RuntimeResult status = session->ScheduleOutputFamilyStart(
            family, 5,
            [&, family]
            {
                std::lock_guard lock(mutex);
                order.push_back(family);
                return OutputFamilyStartResult{};
            },
            scheduled);
        ASSERT_TRUE(status.Succeeded()) << Narrow(status.message);
    }
    // Moves the clock by exactly the five seconds of the countdowns, so the three fall due in one
    // step.
    session->AdvanceOutputControlClock(5s);
    ASSERT_TRUE(Eventually(
        [&]
        {
            std::lock_guard lock(mutex);
            return order.size() == 3;
        }));
    // Family 1 is the broadcast, 2 the recording and 3 the external output.
    EXPECT_EQ(order, (std::vector<std::uint32_t>{1, 2, 3}));
}

TEST(OutputAutoSwitcherReturnScene, TheFirstVisibleUserSceneOfTheListWins)
{
    // Builds a scene of collection "c" whose name equals its id, so a test row has to give just
    // the id and the display order.
    const auto scene = [](const std::wstring& id, std::int64_t order)
    {
        Core::SceneRecord record;
        record.id = id;
        record.name = id;
        record.collection_id = L"c";
        record.display_order = order;
        return record;
    };
    // Puts scene "a" into a group of that order.
    const auto inGroup = [](std::int64_t order, bool expanded)
    {
        // The edit runs later, when the call that made it has returned, so it keeps its own copies
        // of the order and the flag.
        return [order, expanded](Core::DomainSnapshot& d)
        {
            d.scene_groups.push_back({L"g", L"c", L"Group", order, expanded});
            // Index 1 is scene "a", because the list is filled as b, a, c.
            d.scenes[1].parent_group_id = L"g";
        };
    };
    // A row edits the standard three scenes and names the id that must win; a null `expected`
    // means that no scene may be chosen.
    struct Case
    {
        const char* name;
        std::int32_t level;
        std::function<void(Core::DomainSnapshot&)> edit;
        const wchar_t* expected;
    };
    // Unedited, "a" wins with order 1. A group of order 9 around it moves it behind b (2) and c
    // (3), so b wins; a collapsed group hides it even at order 0. At the basic level groups do not
    // count, and "a" wins although its group is collapsed and at 9. The twin replaces c with the
    // same order as "a", and the earlier entry is kept.
    const std::vector<Case> cases = {
        {"display order", Core::kProFunctionalityLevel, [](Core::DomainSnapshot&) {}, L"a"},
        {"hidden", Core::kProFunctionalityLevel, [](Core::DomainSnapshot& d) { d.scenes[1].is_hidden = true; }, L"b"},
        {"managed by the system", Core::kProFunctionalityLevel,
         [](Core::DomainSnapshot& d) { d.scenes[1].managed_by_system = true; }, L"b"},
        {"a managed channel scene", Core::kProFunctionalityLevel,
         [](Core::DomainSnapshot& d) { d.scenes[1].scene_type = Core::kSceneTypeManagedChannel; }, L"b"},
        {"another collection", Core::kProFunctionalityLevel,
         [](Core::DomainSnapshot& d) { d.scenes[1].collection_id = L"other"; }, L"b"},
        {"a background at the basic level", Core::kNormalFunctionalityLevel,
         [](Core::DomainSnapshot& d) { d.scenes[1].normal_background = true; }, L"b"},
        {"a fixed source at the basic level", Core::kNormalFunctionalityLevel,
         [](Core::DomainSnapshot& d) { d.scenes[1].fixed_source = L"camera"; }, L"b"},
        {"a background in grouped mode", Core::kProFunctionalityLevel,
         [](Core::DomainSnapshot& d) { d.scenes[1].normal_background = true; }, L"a"},
        {"a collapsed group", Core::kProFunctionalityLevel, inGroup(0, false), L"b"},
        {"a group's order", Core::kProFunctionalityLevel, inGroup(9, true), L"b"},
        {"groups ignored at the basic level", Core::kNormalFunctionalityLevel, inGroup(9, false), L"a"},
        {"equal keys keep the first listed", Core::kProFunctionalityLevel,
         [](Core::DomainSnapshot& d) { d.scenes[2] = d.scenes[1]; d.scenes[2].id = L"twin"; }, L"a"},
        {"nothing qualifies", Core::kProFunctionalityLevel,
         [](Core::DomainSnapshot& d)
         {
             // Hiding the three scenes leaves no candidate, so the result must be null and not a
             // fallback to the first scene.
             for (Core::SceneRecord& s : d.scenes)
             {
                 s.is_hidden = true;
             }
         },
         nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Built anew for each row, so an edit cannot carry over into the next case.
        Core::DomainSnapshot domain;
        Core::CollectionRecord collection;
        collection.id = L"c";
        collection.functionality_level = c.level;
        // Listed out of order: "b" is second in display order, "a" first.
        domain.scenes = {scene(L"b", 2), scene(L"a", 1), scene(L"c", 3)};
        // Applied after the scenes are listed, since the edits reach them by index.
        c.edit(domain);
        const Core::SceneRecord* chosen = ChooseOutputAutoSwitcherReturnScene(domain, collection);
        if (c.expected == nullptr)
        {
            EXPECT_EQ(chosen, nullptr);
        }
        else
        {
            // Ends the test here on a null result, before the next line would dereference it.
            ASSERT_NE(chosen, nullptr);
            EXPECT_EQ(chosen->id, c.expected);
        }
    }
}

} // namespace
