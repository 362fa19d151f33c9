// Output families on a running session: the recording family of the active layout
// starts, reports what was already on air, stops and is then not active; a review
// contacts nothing and starts nothing; a countdown counts down on the control clock,
// refuses a second schedule, cancels, and starts once due; a stop during the
// confirmation time cancels the start.

#include "runtime/core/CoreSession.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/output/OutputCoordinator.h"
#include "runtime/session/ApplicationSession.h"
#include "tests/session/support/session_test_support.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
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

// Turns wide text into something a failure message can print. Each character is simply converted
// to char, so only plain ASCII comes through unchanged.
std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

// Pairs a key with a value in the form that Set passes on to the session.
Core::SettingSnapshot Setting(const std::wstring& key, Core::SettingValue value)
{
    Core::SettingSnapshot setting;
    setting.key = key;
    setting.value = std::move(value);
    return setting;
}

// Runs a real session on a temporary folder, with one recording profile assigned to the first
// layout. Tests change settings or assignments first, then start the family, and follow it on two
// sides: Progress gives the family's control row, while Find and IsIn look at the coordinator's
// sessions.
class OutputFamilyStart : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Has to be set before the session is built, so that data looked up through this variable
        // goes to the temporary folder.
        environment.Set("XDG_DATA_HOME", (folder.Path() / "data").string());
        ApplicationSessionTables tables = CoreAndGraphicsRows();
        AppendAudioSessionRows(tables);
        AppendOutputSessionRows(tables);
        session = std::make_unique<ApplicationSession>(std::vector<std::wstring>{DatabaseArgument(folder)}, tables);
        ASSERT_NE(session->CoreSession(), nullptr);
        // Without a coordinator no test here could work, so SetUp ends at this point and shows the
        // startup message.
        ASSERT_NE(session->OutputCoordinator(), nullptr) << Narrow(session->Outcome().outputStartupMessage);
        Core::CoreSession& core = *session->CoreSession();
        // Comes before the layout is read, because the next line takes the first layout without
        // checking that there is one.
        ASSERT_TRUE(CompleteShowSetup(core));
        // A copy, so it stays usable after the domain snapshot is released. It does not follow
        // later changes to the layout.
        layout = core.AcquireDomainState()->layouts.front();
        recordingId = AddProfile(L"Program recording", Core::OutputProfileKind::Recording);
        AssignProfiles({recordingId});
        ASSERT_TRUE(session->RefreshGraphicsSceneRenderState(nullptr, nullptr, false).Succeeded());
    }
    // The session may be null if building it failed. One test has already called BeginDestroy in
    // its body, so here it can be the second call.
    void TearDown() override
    {
        if (session)
        {
            session->BeginDestroy();
            session.reset();
        }
    }

    // Creates a profile in the layout's collection and returns the id it was saved under. The
    // profile takes no part in a start until AssignProfiles puts it on the layout.
    std::wstring AddProfile(const std::wstring& name, Core::OutputProfileKind kind, const std::wstring& subtype = {})
    {
        Core::OutputProfileRecord record;
        record.collection_id = layout.collection_id;
        record.name = name;
        record.kind = static_cast<std::int32_t>(kind);
        record.output_folder = recordings.wstring();
        // Only broadcasts get a target, a subtype and a stream key; for other kinds the subtype
        // argument has no effect.
        if (kind == Core::OutputProfileKind::Broadcast)
        {
            // Nothing listens there; a review never connects.
            record.target_url = L"rtmp://127.0.0.1:9/live";
            record.broadcast_provider_subtype = subtype;
        }
        Core::OutputProfileRecord saved;
        const std::wstring secret = kind == Core::OutputProfileKind::Broadcast ? L"stream-key" : L"";
        const Core::CoreResult upserted =
            session->CoreSession()->UpsertOutputProfile(record, secret, saved, false, true);
        // An EXPECT, because ASSERT macros return without a value and cannot be used in a function
        // that returns a string.
        EXPECT_TRUE(upserted.Succeeded()) << Narrow(upserted.messageKey);
        return saved.id;
    }
    // Replaces the whole assignment, so the ids must include the profiles that are to stay, such
    // as the recording.
    void AssignProfiles(const std::vector<std::wstring>& ids)
    {
        ASSERT_TRUE(session->CoreSession()
                        ->SetLayoutDestinationProfiles(layout.id, ids, Core::LayoutDestinationChange::Replace,
                                                       layout.collection_id)
                        .Succeeded());
    }
    // A failed ASSERT in this helper returns only from the helper; the test records the failure
    // and carries on.
    void Set(std::vector<Core::SettingSnapshot> settings)
    {
        const RuntimeResult set = session->SetCoreSettings(std::move(settings), layout.collection_id);
        ASSERT_TRUE(set.Succeeded()) << Narrow(set.message);
    }
    // The session id is made of the layout and the profile, so the same profile on another layout
    // has another session.
    std::wstring SessionId(const std::wstring& profileId) const { return layout.id + L"|" + profileId; }
    // Searches a fresh snapshot and returns a copy of the match, or nothing if the coordinator
    // does not list the session.
    std::optional<Output::OutputSessionSnapshot> Find(const std::wstring& id)
    {
        for (Output::OutputSessionSnapshot& snapshot : session->OutputCoordinator()->Snapshot())
        {
            if (snapshot.sessionId == id)
            {
                return snapshot;
            }
        }
        return std::nullopt;
    }
    // False for a session that is not listed, so it can be polled before the session exists.
    bool IsIn(const std::wstring& id, State state)
    {
        const std::optional<Output::OutputSessionSnapshot> found = Find(id);
        return found && found->state == state;
    }
    // Asks for new rows on each call, so two calls in a row may show different moments. Checks
    // that belong together should use one stored row.
    OutputFamilyControlSnapshot Progress(std::uint32_t family)
    {
        for (const OutputFamilyControlSnapshot& row : session->OutputFamilyStartupProgress())
        {
            if (row.family == family)
            {
                return row;
            }
        }
        // Adds a failure without ending the test, and the empty row returned next lets the
        // caller's comparisons go on.
        ADD_FAILURE() << "no progress row of family " << family;
        return {};
    }
    // A finished session may be gone from the list, stopped or back to configured. The tests
    // accept each of these, since they only need it to have ended.
    bool StoppedOrGone(const std::wstring& id)
    {
        const std::optional<Output::OutputSessionSnapshot> found = Find(id);
        return !found || found->state == State::Stopped || found->state == State::Configured;
    }

    Orvex::Tests::TemporaryFolder folder;
    Orvex::Tests::ScopedEnvironment environment;
    ScopedCapture capture;
    // Reads folder while the members are initialized, so it must stay declared after it.
    std::filesystem::path recordings = folder.Path() / "recordings";
    // Declared after the folder, the environment and the capture, so it is destroyed before them
    // even if TearDown did not reset it.
    std::unique_ptr<ApplicationSession> session;
    Core::LayoutRecord layout;
    std::wstring recordingId;
};

// Takes one recording through a start, a repeated start, the stop of another family and its own
// stop, which fails the second time.
TEST_F(OutputFamilyStart, TheRecordingFamilyStartsKeepsWhatRunsAndStops)
{
    // The confirmation time is on by default; switching it off lets the start finish without that
    // wait.
    Set({Setting(L"output.confirmation.recording.enabled", Core::SettingValue::Boolean(false))});
    OutputFamilyStartRequest request;
    request.family = 2;
    OutputFamilyStartResult result;
    const RuntimeResult started = session->StartOutputFamily(request, result);
    ASSERT_TRUE(started.Succeeded()) << Narrow(started.message);
    ASSERT_EQ(result.items.size(), 1u);
    EXPECT_EQ(result.items[0].runtimeSessionId, SessionId(recordingId));
    EXPECT_EQ(result.items[0].destinationKind, 1u);
    EXPECT_EQ(result.items[0].status, 0u) << Narrow(result.items[0].message);
    EXPECT_EQ(result.items[0].flags & kOutputStartItemStarted, kOutputStartItemStarted);
    EXPECT_TRUE(result.ready);
    EXPECT_EQ(result.startedCount, 1u);
    EXPECT_EQ(result.message, L"All assigned outputs started.");
    // The start's result and the session's state are separate: the item already says started,
    // while the running state is polled for.
    ASSERT_TRUE(Eventually([&] { return IsIn(SessionId(recordingId), State::Running); }));
    EXPECT_EQ(Progress(2).phase, 4u);
    EXPECT_EQ(Progress(2).controlState, 3u);

    OutputFamilyStartResult again;
    // A repeated start is not an error. It reports the output as started, explains why nothing was
    // added and leaves the recording running.
    ASSERT_TRUE(session->StartOutputFamily(request, again).Succeeded());
    ASSERT_EQ(again.items.size(), 1u);
    EXPECT_EQ(again.items[0].message, L"Already running and will continue.");
    // An exact comparison this time: an output that was already running is not marked as selected
    // for this start.
    EXPECT_EQ(again.items[0].flags, kOutputStartItemStarted);
    EXPECT_EQ(again.message, L"No additional output is ready to start. Running outputs were left unchanged.");
    EXPECT_TRUE(IsIn(SessionId(recordingId), State::Running));

    // Another family's stop leaves the recording alone.
    EXPECT_EQ(session->StopOutputFamily(3, 5000, {}, 0).code, RuntimeCode::NotFound);
    EXPECT_TRUE(IsIn(SessionId(recordingId), State::Running));

    const RuntimeResult stopped = session->StopOutputFamily(2, 10000, {}, 0);
    ASSERT_TRUE(stopped.Succeeded()) << Narrow(stopped.message);
    ASSERT_TRUE(Eventually([&] { return StoppedOrGone(SessionId(recordingId)); }));
    // The first stop left nothing active, so the same call now answers NotFound.
    const RuntimeResult idle = session->StopOutputFamily(2, 10000, {}, 0);
    EXPECT_EQ(idle.code, RuntimeCode::NotFound);
    EXPECT_EQ(idle.message, L"This output is not active.");
}

// A review must look like a start in its items and leave no trace in the family's row.
TEST_F(OutputFamilyStart, AReviewReportsEachOutputAndStartsNothing)
{
    const std::wstring plain = AddProfile(L"Plain RTMP", Core::OutputProfileKind::Broadcast, L"CustomRtmp");
    const std::wstring other = AddProfile(L"Second RTMP", Core::OutputProfileKind::Broadcast, L"CustomRtmp");
    // The recording is assigned too, so the two items in the result also show that a review of
    // family 1 leaves out the other families.
    AssignProfiles({recordingId, plain, other});
    // Taken before the review and compared afterwards, because a changed generation would show
    // that the review had counted as a start.
    const std::uint64_t generation = Progress(1).generation;

    OutputFamilyStartRequest request;
    request.family = 1;
    request.flags = kOutputFamilyStartReview;
    OutputFamilyStartResult result;
    const RuntimeResult reviewed = session->StartOutputFamily(request, result);
    ASSERT_TRUE(reviewed.Succeeded()) << Narrow(reviewed.message);
    ASSERT_EQ(result.items.size(), 2u);
    // The items come in the order in which the profiles were assigned: the plain one first, then
    // the other.
    EXPECT_EQ(result.items[0].profileId, plain);
    EXPECT_EQ(result.items[0].destinationKind, 2u);
    // Exactly the selected flag: the output could be started, and it has not been.
    EXPECT_EQ(result.items[0].flags, kOutputStartItemSelected) << Narrow(result.items[0].message);
    EXPECT_EQ(result.items[1].profileId, other);
    EXPECT_TRUE(result.ready);
    EXPECT_EQ(result.message, L"All assigned outputs are ready for review.");
    EXPECT_EQ(result.startedCount, 0u);
    EXPECT_FALSE(session->HasActiveOutputSessions());
    EXPECT_EQ(Progress(1).generation, generation);
    EXPECT_EQ(Progress(1).phase, 0u);
}

// Calls the resolver directly, without a start, so that each refusal can be tied to one selection.
TEST_F(OutputFamilyStart, SelectionsNameOneLayoutOfTheActiveCollectionAndEachProfileOnce)
{
    struct Case
    {
        const char* name;
        OutputDestinationSelection selection;
        RuntimeCode code;
        std::wstring message;
    };
    const std::vector<Case> cases = {
        {"no profiles",
         {layout.id, {}, true},
         RuntimeCode::InvalidArgument,
         L"Select at least one destination and try again."},
        {"unknown layout",
         {L"no-such-layout", {recordingId}, true},
         RuntimeCode::NotFound,
         L"This layout is no longer available. Reopen destinations and try again."},
        {"twice",
         {layout.id, {recordingId, recordingId}, true},
         RuntimeCode::InvalidArgument,
         L"A selected destination is no longer available. Reopen destinations and try again."},
        {"another family",
         {layout.id, {recordingId}, true},
         RuntimeCode::InvalidArgument,
         L"A selected destination is no longer available. Reopen destinations and try again."},
    };
    // Holding the pointer keeps this snapshot alive for the loop and for the valid selection after
    // it.
    const std::shared_ptr<const Core::DomainSnapshot> workspace = session->CoreSession()->AcquireDomainState();
    for (std::size_t index = 0; index < cases.size(); ++index)
    {
        const Case& c = cases[index];
        // Filled beforehand, so that the check for an empty set proves that a refusal clears what
        // the caller passed in.
        std::set<std::wstring> ids{L"left over"};
        const RuntimeResult resolved =
            session->ResolveOutputDestinationSelection(*workspace, index == 3 ? 1u : 2u, c.selection, ids);
        EXPECT_EQ(resolved.code, c.code) << c.name;
        EXPECT_EQ(resolved.message, c.message) << c.name;
        EXPECT_TRUE(ids.empty()) << c.name;
    }
    std::set<std::wstring> ids;
    ASSERT_TRUE(
        session->ResolveOutputDestinationSelection(*workspace, 2, {layout.id, {recordingId}, true}, ids).Succeeded());
    // The resolver returns session ids, not the profile ids it was given.
    EXPECT_EQ(ids, std::set<std::wstring>{SessionId(recordingId)});
}

// Time is moved by hand on the control clock, so the test checks a countdown of five seconds
// without waiting for it.
TEST_F(OutputFamilyStart, ACountdownCountsOnTheControlClockCancelsAndStartsWhenDue)
{
    // Confirmation is off and the wait is on, so the countdown is the only delay before the start.
    Set({Setting(L"output.confirmation.recording.enabled", Core::SettingValue::Boolean(false)),
         Setting(L"output.wait.recording.enabled", Core::SettingValue::Boolean(true)),
         Setting(L"output.wait.recording.seconds", Core::SettingValue::Int64(5))});
    OutputFamilyStartRequest request;
    request.family = 2;
    OutputFamilyStartResult result;
    ASSERT_TRUE(session->StartOutputFamily(request, result).Succeeded()) << Narrow(result.message);
    EXPECT_TRUE(result.countdownStarted);
    EXPECT_TRUE(result.ready);
    EXPECT_EQ(result.waitSeconds, 5u);
    EXPECT_EQ(result.message, L"Output start countdown began.");
    // The item is listed although nothing has started; the result describes what the countdown
    // will start.
    EXPECT_EQ(result.items.size(), 1u);
    EXPECT_EQ(Progress(2).controlState, 2u);
    EXPECT_EQ(Progress(2).message, L"Output start countdown is running.");

    // 5000 ms less 2500 ms leaves 2500 ms, which is rounded up to 3 seconds.
    session->AdvanceOutputControlClock(std::chrono::milliseconds(2500));
    EXPECT_EQ(Progress(2).countdownRemainingSeconds, 3u);
    EXPECT_FALSE(session->HasActiveOutputSessions());

    OutputFamilyStartResult twice;
    const RuntimeResult refused = session->StartOutputFamily(request, twice);
    // The refused second request leaves the first countdown in place, as the successful cancel
    // below shows.
    EXPECT_EQ(refused.code, RuntimeCode::Conflict);
    EXPECT_EQ(refused.message, L"This output is already waiting to start.");

    ASSERT_TRUE(session->CancelOutputFamilyStart(2).Succeeded());
    EXPECT_EQ(Progress(2).message, L"Output startup canceled.");
    EXPECT_EQ(Progress(2).controlState, 1u);
    const RuntimeResult again = session->CancelOutputFamilyStart(2);
    EXPECT_EQ(again.code, RuntimeCode::NotFound);
    EXPECT_EQ(again.message, L"This output is not waiting to start.");
    // Moves past the original deadline, to show that a canceled start does not come back when its
    // time is reached.
    session->AdvanceOutputControlClock(std::chrono::seconds(10));
    EXPECT_FALSE(session->HasActiveOutputSessions());

    ASSERT_TRUE(session->StartOutputFamily(request, result).Succeeded());
    ASSERT_TRUE(result.countdownStarted);
    // Exactly the length of the wait: a start is due when the deadline is reached, not only after
    // it.
    session->AdvanceOutputControlClock(std::chrono::seconds(5));
    ASSERT_TRUE(Eventually([&] { return IsIn(SessionId(recordingId), State::Running); }));
    // Nobody waits for a result from this start, so its outcome is read from the family's message,
    // which is polled separately from the session's state.
    ASSERT_TRUE(Eventually([&] { return Progress(2).message == L"All assigned outputs started."; }))
        << Narrow(Progress(2).message);
    EXPECT_TRUE(Progress(2).active);
    ASSERT_TRUE(session->StopOutputFamily(2, 10000, {}, 0).Succeeded());
    ASSERT_TRUE(Eventually([&] { return StoppedOrGone(SessionId(recordingId)); }));
}

// One thread sits in the start while this one stops the family; both calls must return, and no
// output may be left active.
TEST_F(OutputFamilyStart, AStopDuringTheConfirmationTimeCancelsTheStart)
{
    // The confirmation time is on by default.
    OutputFamilyStartRequest request;
    request.family = 2;
    OutputFamilyStartResult result;
    // The start does not return during the confirmation time, so it needs its own thread. If an
    // ASSERT ends the test early, the future's destructor still waits for that thread, and as the
    // last one declared it is destroyed before the request and result the thread uses.
    std::future<RuntimeResult> start =
        std::async(std::launch::async, [&] { return session->StartOutputFamily(request, result); });
    // Stopping only makes sense once phase 2 is reached; an earlier stop would not test the
    // confirmation time.
    ASSERT_TRUE(Eventually([&] { return Progress(2).phase == 2; }));
    // Stored once, so that the marker and the remaining time belong to the same moment.
    const OutputFamilyControlSnapshot confirming = Progress(2);
    EXPECT_EQ(confirming.phaseMarker, 1u);
    EXPECT_GT(confirming.phaseRemainingMilliseconds, 0u);
    EXPECT_LE(confirming.phaseRemainingMilliseconds, 3000u);

    const RuntimeResult stopped = session->StopOutputFamily(2, 5000, {}, 0);
    EXPECT_TRUE(stopped.Succeeded()) << Narrow(stopped.message);
    // Waiting here makes sure the start has fully returned before the sessions and the phase are
    // checked.
    const RuntimeResult canceled = start.get();
    // Closing is also the code for a canceled start; the application itself is still open here,
    // and the message tells the two apart.
    EXPECT_EQ(canceled.code, RuntimeCode::Closing);
    EXPECT_EQ(canceled.message, L"Output startup was canceled.");
    EXPECT_FALSE(session->HasActiveOutputSessions());
    // The canceled start leaves no phase behind, so the family is back where it was before.
    EXPECT_EQ(Progress(2).phase, 0u);
}

TEST_F(OutputFamilyStart, StartsRefuseOnceTheApplicationCloses)
{
    // From here on the session still exists but accepts no new starts. The immediate start is
    // called directly, so the refusal cannot come from the countdown or the confirmation.
    session->BeginDestroy();
    OutputFamilyStartRequest request;
    request.family = 2;
    OutputFamilyStartResult result;
    const RuntimeResult refused = session->StartOutputFamilyImmediate(request, result, {});
    EXPECT_EQ(refused.code, RuntimeCode::Closing);
    EXPECT_EQ(refused.message, L"Orvex is restarting. Start the output after the application reopens.");
}

} // namespace
