/*
 * Drives the coordinator that owns output sessions through starting, configuring, recording,
 * resource pressure and stopping, with real FFmpeg recordings where a live session is needed.
 * Start opens it for operations and Stop waits for those already admitted. Configured entries live
 * in a table keyed by id, while a mux session is started by the test and then handed over with
 * AdoptStartedMuxSession. StopSession finishes in the background, so tests poll until the state
 * settles. Snapshot also lets go of stops that have ended, which frees their ids and places for
 * new starts.
 */
#include "runtime/output/OutputCoordinator.h"
#include "tests/output/MuxSessionHarness.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>


#include <fstream>
#include <list>
#include <thread>

namespace
{

using namespace Orvex::Tests::Output::Mux;

// Builds an inactive entry. The reconnect values 7, 700 and 7000 match no policy applied in these
// tests, so an entry that a policy skipped can be told from one it rewrote.
OutputSessionSnapshot Configured(const wchar_t* id, OutputDestinationKind kind)
{
    OutputSessionSnapshot snapshot;
    snapshot.sessionId = id;
    snapshot.kind = kind;
    snapshot.state = OutputSessionState::Configured;
    snapshot.reconnectMaximumAttempts = 7;
    snapshot.reconnectRetryDelayMs = 700;
    snapshot.reconnectMaximumDelayMs = 7000;
    return snapshot;
}

// The result points into the vector passed in, so it is valid only as long as that vector lives
// unchanged. An unknown id gives null.
const OutputSessionSnapshot* Find(const std::vector<OutputSessionSnapshot>& states, const wchar_t* id)
{
    for (const OutputSessionSnapshot& state : states)
    {
        if (state.sessionId == id)
        {
            return &state;
        }
    }
    return nullptr;
}

// An unknown id reads as None, which lets a wait poll this without checking for the entry first.
// As it goes through Snapshot, each poll also lets ended stops go.
OutputSessionState StateOf(OutputCoordinator& coordinator, const wchar_t* id)
{
    // The copy needs a name here because Find returns a pointer into it.
    const std::vector<OutputSessionSnapshot> states = coordinator.Snapshot();
    const OutputSessionSnapshot* state = Find(states, id);
    return state != nullptr ? state->state : OutputSessionState::None;
}

TEST(OutputCoordinator, StartsOnceStopsRepeatedlyAndStartsAgain)
{
    OutputCoordinator coordinator;
    coordinator.Stop(); // never started: returns and leaves it startable
    EXPECT_FALSE(coordinator.TryAcquireOperation().has_value());
    ASSERT_TRUE(coordinator.Start({}).Succeeded());
    // The second start is refused without disturbing the running coordinator, which still hands
    // out a token below.
    const OutputResult again = coordinator.Start({});
    EXPECT_EQ(again.code, OutputErrorCode::InvalidState);
    EXPECT_EQ(again.message, L"Output system is already ready.");

    // While this token is held, the Stop further down cannot return.
    std::optional<Detail::OutputCoordinatorLifecycleGate::OperationToken> before = coordinator.TryAcquireOperation();
    ASSERT_TRUE(before.has_value());
    EXPECT_FALSE(before->CancellationRequested());
    // Stop waits for admitted operations: release the token from another thread.
    std::thread releaser(
        [&before]
        {
            // The delay gives Stop time to reach its wait; a token released at once would leave
            // the waiting untested.
            std::this_thread::sleep_for(100ms);
            before->Release();
        });
    coordinator.Stop();
    // The thread uses the token by reference, so it has to be joined before the token goes out of
    // scope.
    releaser.join();
    // Stopping again after a finished stop returns at once and keeps operations refused.
    coordinator.Stop();
    EXPECT_FALSE(coordinator.TryAcquireOperation().has_value());

    // A stop is not final: the same object can be started again and admits operations as before.
    ASSERT_TRUE(coordinator.Start({}).Succeeded());
    EXPECT_TRUE(coordinator.TryAcquireOperation().has_value());
}

TEST(OutputCoordinator, StartWhileStoppingIsRefused)
{
    OutputCoordinator coordinator;
    ASSERT_TRUE(coordinator.Start({}).Succeeded());
    // Holding an operation keeps the coordinator in its stopping phase for as long as the test
    // needs it.
    std::optional<Detail::OutputCoordinatorLifecycleGate::OperationToken> held = coordinator.TryAcquireOperation();
    ASSERT_TRUE(held.has_value());
    std::thread stopper([&coordinator] { coordinator.Stop(); });
    // The stop holds on until the admitted operation ends.
    ASSERT_TRUE(WaitFor([&] { return held->CancellationRequested(); }));
    // The message differs from the one for a coordinator that is already running, so a caller can
    // tell the two refusals apart.
    const OutputResult during = coordinator.Start({});
    EXPECT_EQ(during.code, OutputErrorCode::InvalidState);
    EXPECT_EQ(during.message, L"Output system is still stopping.");
    // Atomic because the second thread writes it while this one reads it.
    std::atomic<bool> secondReturned{false};
    std::thread second(
        [&]
        {
            coordinator.Stop();
            secondReturned = true;
        });
    // Waits for something that must not happen. A slow machine can only make this check weaker,
    // never make it fail wrongly.
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(secondReturned) << "a concurrent stop returned before the running one finished";
    held->Release();
    // Both stops must have returned before the last start, which would otherwise be refused as
    // still stopping.
    stopper.join();
    second.join();
    EXPECT_TRUE(coordinator.Start({}).Succeeded());
}

// Beside this program the build stages the real FFmpeg and the NDI bridge and OMT
// libraries over the project's stand-in runtimes; no DeckLink driver is installed.
TEST(OutputCoordinator, TheDependencySnapshotReportsTheStagedRuntimesAndNoDeckLink)
{
    OutputCoordinator coordinator;
    ASSERT_TRUE(coordinator.Start({}).Succeeded());
    const OutputDependencySnapshot dependencies = coordinator.DependencySnapshot();
    EXPECT_TRUE(dependencies.ffmpegAvailable);
    EXPECT_TRUE(dependencies.ffmpegResult.Succeeded());
    EXPECT_TRUE(dependencies.ffmpegSrtAvailable);
    EXPECT_TRUE(dependencies.ffmpegRistAvailable);
    EXPECT_FALSE(dependencies.ffmpegVersion.empty());
    EXPECT_FALSE(dependencies.ffmpegBinaries.empty());

    // The message is narrowed character by character, which is enough for text shown only when the
    // check fails.
    EXPECT_TRUE(dependencies.ndiAvailable) << std::string(dependencies.ndiResult.message.begin(),
                                                          dependencies.ndiResult.message.end());
    EXPECT_TRUE(dependencies.ndiResult.Succeeded());
    EXPECT_EQ(dependencies.ndiBridgePath.filename(), "libOrvex.NdiBridge.so");
    EXPECT_EQ(dependencies.ndiRuntimePath.filename(), "libndi.so");
    EXPECT_FALSE(dependencies.ndiVersion.empty());
    // Asserted, not just expected, because the next line indexes the list.
    ASSERT_EQ(dependencies.ndiBinaries.size(), 1u);
    EXPECT_EQ(dependencies.ndiBinaries[0].relativePath, L"Tools/ndi/libndi.so");

    EXPECT_TRUE(dependencies.omtAvailable) << std::string(dependencies.omtResult.message.begin(),
                                                          dependencies.omtResult.message.end());
    EXPECT_TRUE(dependencies.omtResult.Succeeded());
    EXPECT_EQ(dependencies.omtLibraryPath.filename(), "libomt.so");
    EXPECT_EQ(dependencies.omtCodecLibraryPath.filename(), "libvmx.so");
    ASSERT_GE(dependencies.omtBinaries.size(), 2u);
    EXPECT_EQ(dependencies.omtBinaries[0].relativePath, L"Tools/omt/libomt.so");

    EXPECT_FALSE(dependencies.deckLinkAvailable);
    EXPECT_FALSE(dependencies.deckLinkOutputAvailable);
    EXPECT_TRUE(dependencies.deckLinkResult.Failed());
    // The refresh succeeds although the DeckLink result failed, so a missing DeckLink driver does
    // not count as a failure of the whole probe.
    EXPECT_TRUE(coordinator.RefreshDependencies().Succeeded());
}

// A payload root without the libraries reports each runtime unavailable with the
// folder where its files belong, and a changed byte in a pinned file fails its check.
TEST(OutputCoordinator, MissingOrChangedSenderRuntimesAreReportedUnavailableWithTheirFolders)
{
    const Orvex::Tests::TemporaryFolder empty;
    {
        // The inner scope ends this coordinator before the second half starts another one on a
        // different payload root.
        OutputCoordinator coordinator;
        OutputCoordinatorConfig config;
        config.runtimePayloadRoot = empty.Path();
        ASSERT_TRUE(coordinator.Start(std::move(config)).Succeeded());
        const OutputDependencySnapshot dependencies = coordinator.DependencySnapshot();
        EXPECT_FALSE(dependencies.ndiAvailable);
        EXPECT_TRUE(dependencies.ndiResult.Failed());
        EXPECT_FALSE(dependencies.ndiResult.message.empty());
        EXPECT_FALSE(dependencies.omtAvailable);
        EXPECT_TRUE(dependencies.omtResult.Failed());
        // The path is filled in even though nothing is there, so that a message can name the
        // folder where the files belong.
        EXPECT_EQ(dependencies.omtLibraryPath.parent_path(), empty.Path() / "Tools" / "omt");
        EXPECT_EQ(dependencies.ndiBinaries.size(), 1u) << "the pinned files are listed even when missing";
    }

    // A copy of the staged NDI folder whose runtime has one byte changed.
    const fs::path staged = fs::path(ORVEX_TEST_NDI_PAYLOAD_ROOT) / "Tools" / "ndi";
    const Orvex::Tests::TemporaryFolder changed;
    // The copy below creates the last folder itself but needs its parent to exist.
    fs::create_directories(changed.Path() / "Tools");
    fs::copy(staged, changed.Path() / "Tools" / "ndi", fs::copy_options::recursive);
    {
        // The stream lives in its own scope so that the changed byte is flushed and the file
        // closed before the coordinator reads it.
        std::fstream runtime(changed.Path() / "Tools" / "ndi" / "libndi.so",
                             std::ios::in | std::ios::out | std::ios::binary);
        runtime.seekg(100);
        const char byte = static_cast<char>(runtime.get());
        // Reading moved the shared file position to 101. The seek returns to the same byte and is
        // also required between a read and a write on one file stream.
        runtime.seekp(100);
        // An exclusive or with a nonzero value changes any byte, whatever it was. The file keeps
        // its length, so only a check of its content can notice.
        runtime.put(static_cast<char>(byte ^ 0x5a));
    }
    OutputCoordinator coordinator;
    OutputCoordinatorConfig config;
    config.runtimePayloadRoot = changed.Path();
    ASSERT_TRUE(coordinator.Start(std::move(config)).Succeeded());
    EXPECT_FALSE(coordinator.DependencySnapshot().ndiAvailable);
}

TEST(OutputCoordinator, WithoutAnyRuntimeStartSucceedsAndTheProbeReportsFfmpegsFailureFirst)
{
    const Orvex::Tests::TemporaryFolder empty;
    OutputCoordinator coordinator;
    OutputCoordinatorConfig config;
    config.runtimePayloadRoot = empty.Path();
    // Missing runtimes do not stop the coordinator from starting; they show up in the snapshot and
    // in the refresh result.
    ASSERT_TRUE(coordinator.Start(std::move(config)).Succeeded());
    const OutputDependencySnapshot dependencies = coordinator.DependencySnapshot();
    EXPECT_FALSE(dependencies.ffmpegAvailable);
    EXPECT_TRUE(dependencies.ffmpegResult.Failed());
    const OutputResult refreshed = coordinator.RefreshDependencies();
    EXPECT_TRUE(refreshed.Failed());
    // Several runtimes are missing here, but the refresh returns a single result, and FFmpeg's
    // takes precedence over the others.
    EXPECT_EQ(refreshed.message, dependencies.ffmpegResult.message);
}

TEST(OutputCoordinator, TheReconnectPolicyIsCheckedAndReachesOnlyNetworkSessions)
{
    struct Case
    {
        OutputReconnectPolicy policy;
        bool accepted;
    };
    // The values are retries, first delay and largest delay. The cases sit on the limits: 1000
    // retries pass and 1001 do not, 300000 ms passes and 300001 does not, and the first delay may
    // not exceed the largest. A zero delay is refused with 3 retries, yet all zeros together are
    // accepted.
    const Case cases[] = {
        {{0, 0, 0}, true},     {{1000, 1, 1}, true},     {{3, 300000, 300000}, true}, {{1001, 1000, 1000}, false},
        {{3, 0, 1000}, false}, {{3, 2000, 1000}, false}, {{3, 1000, 300001}, false},
    };
    OutputCoordinator coordinator;
    ASSERT_TRUE(coordinator.Start({}).Succeeded());
    // One entry that the policy must leave alone and two that it must change, stored before any
    // policy is applied.
    coordinator.StoreConfiguredSession(Configured(L"rec", OutputDestinationKind::Recording));
    coordinator.StoreConfiguredSession(Configured(L"srt", OutputDestinationKind::Srt));
    coordinator.StoreConfiguredSession(Configured(L"stream", OutputDestinationKind::Streaming));
    for (const Case& each : cases)
    {
        const OutputResult result = coordinator.UpdateNetworkReconnectPolicy(each.policy);
        EXPECT_EQ(result.Succeeded(), each.accepted)
            << each.policy.maximumRetries << " " << each.policy.retryDelayMs << " " << each.policy.maximumRetryDelayMs;
        if (!each.accepted)
        {
            EXPECT_EQ(result.code, OutputErrorCode::InvalidArgument);
            EXPECT_EQ(result.message,
                      L"The reconnect settings could not be applied. Check the retry delay and maximum retries.");
        }
    }
    ASSERT_TRUE(coordinator.UpdateNetworkReconnectPolicy({5, 1500, 9000}).Succeeded());
    // A refused policy must change nothing, so the values checked below are still those of the
    // accepted call before it.
    ASSERT_TRUE(coordinator.UpdateNetworkReconnectPolicy({1001, 1, 1}).Failed());
    const std::vector<OutputSessionSnapshot> states = coordinator.Snapshot();
    ASSERT_EQ(states.size(), 3u);
    for (const wchar_t* network : {L"srt", L"stream"})
    {
        const OutputSessionSnapshot* state = Find(states, network);
        ASSERT_NE(state, nullptr);
        EXPECT_EQ(state->reconnectMaximumAttempts, 5u);
        EXPECT_EQ(state->reconnectRetryDelayMs, 1500u);
        EXPECT_EQ(state->reconnectMaximumDelayMs, 9000u);
    }
    // The recording still has the values it was configured with, although several policies were
    // accepted since.
    const OutputSessionSnapshot* recording = Find(states, L"rec");
    ASSERT_NE(recording, nullptr);
    EXPECT_EQ(recording->reconnectMaximumAttempts, 7u);
    EXPECT_EQ(recording->reconnectRetryDelayMs, 700u);
}

TEST(OutputCoordinator, TheTableReadsInIdOrderAndConfiguringAnInactiveIdReplacesItsEntry)
{
    OutputCoordinator coordinator;
    ASSERT_TRUE(coordinator.Start({}).Succeeded());
    EXPECT_TRUE(coordinator.ReadStates().empty());
    // "b" is stored before "a", so the order read back cannot come from insertion.
    coordinator.StoreConfiguredSession(Configured(L"b", OutputDestinationKind::Recording));
    coordinator.StoreConfiguredSession(Configured(L"a", OutputDestinationKind::Streaming));
    OutputSessionSnapshot failed = Configured(L"b", OutputDestinationKind::Recording);
    // A failed session counts as inactive, so its entry can be replaced like a configured one.
    failed.state = OutputSessionState::Failed;
    coordinator.StoreConfiguredSession(failed);
    // The third store of "b" also changes its kind, which shows that the whole entry is replaced
    // and not merged.
    OutputSessionSnapshot again = Configured(L"b", OutputDestinationKind::Srt);
    coordinator.StoreConfiguredSession(again);
    const std::vector<OutputSessionSnapshot> states = coordinator.ReadStates();
    ASSERT_EQ(states.size(), 2u);
    EXPECT_EQ(states[0].sessionId, L"a");
    EXPECT_EQ(states[1].sessionId, L"b");
    EXPECT_EQ(states[1].kind, OutputDestinationKind::Srt);
    EXPECT_EQ(states[1].state, OutputSessionState::Configured);
}

TEST(OutputCoordinator, PublishingResendsEveryEntryOnlyWhenACallbackIsThere)
{
    OutputCoordinator withoutFactory;
    ASSERT_TRUE(withoutFactory.Start({}).Succeeded());
    withoutFactory.StoreConfiguredSession(Configured(L"a", OutputDestinationKind::Recording));
    withoutFactory.PublishStates(); // nothing to call

    // Declared before the coordinator whose factory captures it by reference, so that it outlives
    // every call.
    int factoryCalls = 0;
    OutputCoordinator emptyCallback;
    OutputCoordinatorConfig emptyConfig;
    emptyConfig.stateCallbackFactory = [&factoryCalls]
    {
        ++factoryCalls;
        // A factory may return an empty callback. Publishing then has nothing to call and must not
        // try.
        return OutputStateCallback{};
    };
    ASSERT_TRUE(emptyCallback.Start(std::move(emptyConfig)).Succeeded());
    emptyCallback.StoreConfiguredSession(Configured(L"a", OutputDestinationKind::Recording));
    emptyCallback.PublishStates();
    // The factory runs once over start, store and publish: its callback is kept, not fetched again
    // for each publication.
    EXPECT_EQ(factoryCalls, 1);

    std::vector<std::pair<std::wstring, bool>> published;
    OutputCoordinator coordinator;
    OutputCoordinatorConfig config;
    config.stateCallbackFactory = [&published]
    {
        return OutputStateCallback([&published](const OutputSessionSnapshot& snapshot, bool republish)
                                   { published.emplace_back(snapshot.sessionId, republish); });
    };
    ASSERT_TRUE(coordinator.Start(std::move(config)).Succeeded());
    coordinator.StoreConfiguredSession(Configured(L"z", OutputDestinationKind::Recording));
    coordinator.StoreConfiguredSession(Configured(L"m", OutputDestinationKind::Ndi));
    coordinator.PublishStates();
    // Exactly two calls are expected, in id order, so storing the entries did not publish them.
    // The flag is true on both because they were sent again on request.
    const std::vector<std::pair<std::wstring, bool>> expected = {{L"m", true}, {L"z", true}};
    EXPECT_EQ(published, expected);
}

TEST(OutputCoordinator, ALiveRecordingKeepsItsEntryAgainstANewConfigurationAndEndsStoppedAtTheStop)
{
    const Orvex::Tests::TemporaryFolder folder;
    const fs::path file = folder.Path() / "live.mkv";
    // Declared before the coordinator and so destroyed after it, because a live session keeps
    // taking frames from the harness.
    Harness harness;
    OutputCoordinator coordinator;
    ASSERT_TRUE(coordinator.Start({}).Succeeded());
    auto session = std::make_unique<FfmpegMuxSession>(StartConfig(RecordingSnapshot(file), harness, false));
    ASSERT_TRUE(session->Start().Succeeded());
    // Ownership moves to the coordinator, which takes sessions that are already started; from here
    // on the test reaches this one only by its id.
    ASSERT_TRUE(coordinator.AdoptStartedMuxSession(std::move(session), file.wstring()).Succeeded());
    EXPECT_EQ(StateOf(coordinator, L"rec1"), OutputSessionState::Running);

    // Has the same id as the live recording but another output path, so a wrongly replaced entry
    // would show in both the state and the path.
    OutputSessionSnapshot next = RecordingSnapshot(folder.Path() / "next.mkv");
    next.state = OutputSessionState::Configured;
    coordinator.StoreConfiguredSession(next);
    EXPECT_EQ(StateOf(coordinator, L"rec1"), OutputSessionState::Running);

    // The file is the live recording's, written on: a loaded machine may drop a frame or
    // two of those captured, so the capture runs past the count the file must reach.
    ASSERT_TRUE(WaitFor([&] { return harness.frames.captured.load() >= 40; }));
    // This stop, unlike StopSession, has finished the recording by the time it returns, so the
    // state and the file can be checked without waiting.
    coordinator.Stop();
    const std::vector<OutputSessionSnapshot> states = coordinator.ReadStates();
    ASSERT_EQ(states.size(), 1u);
    EXPECT_EQ(states[0].state, OutputSessionState::Stopped);
    EXPECT_EQ(states[0].outputPath, file);
    const std::map<std::string, std::string> facts = Probe(file);
    // At least 40 frames were captured and 30 must be in the file, which leaves room for 10
    // dropped or unfinished ones.
    EXPECT_GE(Number(facts, "video.frames"), 30.0);
}

TEST(OutputCoordinator, ARecordingThatFailsByItselfIsReapedAndKeepsItsFinalState)
{
    const Orvex::Tests::TemporaryFolder folder;
    Harness harness;
    // The recording starts well and fails only later, when no more frames arrive after the
    // fifteenth.
    harness.frames.stallAfter = 15;
    // The new attempts need frames that do not stall, so they get a harness of their own, also
    // declared before the coordinator.
    Harness restarted;
    OutputCoordinator coordinator;
    ASSERT_TRUE(coordinator.Start({}).Succeeded());
    auto session =
        std::make_unique<FfmpegMuxSession>(StartConfig(RecordingSnapshot(folder.Path() / "fails.mkv"), harness, false));
    ASSERT_TRUE(session->Start().Succeeded());
    ASSERT_TRUE(coordinator.AdoptStartedMuxSession(std::move(session), {}).Succeeded());
    // A capture that stalls for ten seconds fails the session; a reap hands it to a
    // background stop, and once that ended the entry keeps the failure.
    ASSERT_TRUE(WaitFor(
        [&]
        {
            const std::vector<OutputSessionSnapshot> states = coordinator.Snapshot();
            // Waits for the message as well as the state, because a failure without its reason is
            // not the final result being checked.
            return states.size() == 1 && states[0].state == OutputSessionState::Failed &&
                   !states[0].errorMessage.empty();
        },
        90s));
    // Once the background stop has ended the id left the live and the stopping tables, so
    // it can start again; on a loaded machine that stop may still run for a moment after
    // the entry reads Failed, and until then the id is refused. Each attempt records to a
    // file of its own: a refused attempt leaves its file, which a recording that may not
    // overwrite cannot start on.
    int attempt = 0;
    ASSERT_TRUE(WaitFor(
        [&]
        {
            // Each read of the states lets a stop that ended go, as a host's polling does.
            coordinator.Snapshot();
            const fs::path file = folder.Path() / ("next-" + std::to_string(++attempt) + ".mkv");
            auto next = std::make_unique<FfmpegMuxSession>(StartConfig(RecordingSnapshot(file), restarted, false));
            // A session that did not start is never handed over; the next round tries again with a
            // new file.
            if (next->Start().Failed())
            {
                return false;
            }
            if (coordinator.AdoptStartedMuxSession(std::move(next), {}).Succeeded())
            {
                return true;
            }
            std::this_thread::sleep_for(100ms);
            return false;
        },
        60s));
    EXPECT_EQ(StateOf(coordinator, L"rec1"), OutputSessionState::Running);
    coordinator.Stop();
    // There is still one entry for the id: the new run took over the failed one, and its normal
    // end now shows as Stopped.
    EXPECT_EQ(coordinator.ReadStates().at(0).state, OutputSessionState::Stopped);
}

} // namespace

namespace
{

// Live recordings adopted by a running coordinator, each with its own frames.
class LiveRecordings : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(coordinator.Start({}).Succeeded()); }

    // A held capture keeps its session from finishing, so every hold is released before Stop,
    // which would otherwise wait on it. This also runs after a failed assertion has left a test
    // halfway.
    void TearDown() override
    {
        for (Harness& harness : harnesses)
        {
            harness.frames.hold = false;
        }
        coordinator.Stop();
    }

    // Starts a recording to a file named after the id, hands it to the coordinator and returns its
    // harness, through which a test can watch or hold the capture. The checks are expectations
    // because a fatal assertion needs a function that returns void.
    Harness& Record(const wchar_t* id, std::int32_t priority = 0)
    {
        Harness& harness = harnesses.emplace_back();
        OutputSessionSnapshot snapshot = RecordingSnapshot(folder.Path() / (std::wstring(id) + L".mkv"));
        snapshot.sessionId = id;
        snapshot.priority = priority;
        auto session = std::make_unique<FfmpegMuxSession>(StartConfig(snapshot, harness, false));
        EXPECT_TRUE(session->Start().Succeeded());
        EXPECT_TRUE(coordinator.AdoptStartedMuxSession(std::move(session), snapshot.outputPath.wstring()).Succeeded());
        return harness;
    }

    // Members are destroyed in reverse order: the coordinator first, then the frames its sessions
    // use, then the folder they write to.
    const Orvex::Tests::TemporaryFolder folder;
    // A list, because adding an element leaves the others in place. Tests and live sessions hold
    // references to earlier harnesses while more are added.
    std::list<Harness> harnesses;
    OutputCoordinator coordinator;
};

TEST_F(LiveRecordings, AStoppedRecordingReadsStoppingUntilItsFileIsClosed)
{
    Harness& harness = Record(L"rec1");
    ASSERT_TRUE(WaitFor([&] { return harness.frames.captured.load() >= 10; }));
    // A capture that does not answer keeps the session from finishing its stop.
    harness.frames.hold = true;
    // The capture must really be blocked before the stop is requested, or the session could finish
    // and skip the Stopping state.
    ASSERT_TRUE(WaitFor([&] { return harness.frames.waiting.load(); }));
    const auto before = std::chrono::steady_clock::now();
    ASSERT_TRUE(coordinator.StopSession(L"rec1", 30s, 0).Succeeded());
    // The limit of 5 seconds is far below the 30 second stop timeout, so a call that waited for
    // the blocked session would be noticed.
    EXPECT_LT(std::chrono::steady_clock::now() - before, 5s) << "the stop ran on the caller's thread";
    EXPECT_EQ(coordinator.ReadStates().at(0).state, OutputSessionState::Stopping);
    // Stopping a session that is already stopping is accepted and leaves its state as it was.
    EXPECT_TRUE(coordinator.StopSession(L"rec1", 30s, 0).Succeeded());
    EXPECT_EQ(coordinator.ReadStates().at(0).state, OutputSessionState::Stopping);
    harness.frames.hold = false;
    ASSERT_TRUE(WaitFor([&] { return StateOf(coordinator, L"rec1") == OutputSessionState::Stopped; }));
    // The file can be probed only now, because Stopped is reported once it has been closed.
    EXPECT_GE(Number(Probe(folder.Path() / "rec1.mkv"), "video.frames"), 10.0);
}

TEST_F(LiveRecordings, StopAndRemoveAnswerForIdsWithoutALiveSession)
{
    struct Case
    {
        const wchar_t* id;
        OutputErrorCode code;
        const wchar_t* message;
    };
    OutputSessionSnapshot stale = Configured(L"stale", OutputDestinationKind::Recording);
    // The entry claims to be running, but no live session stands behind it. Stopping it is an
    // error, whereas stopping the merely configured "idle" succeeds with nothing to do.
    stale.state = OutputSessionState::Running;
    coordinator.StoreConfiguredSession(stale);
    coordinator.StoreConfiguredSession(Configured(L"idle", OutputDestinationKind::Recording));
    // An id made only of white space is treated as empty and is refused before any lookup.
    const Case stops[] = {
        {L"", OutputErrorCode::InvalidArgument, L"Output selection is required."},
        {L" \t", OutputErrorCode::InvalidArgument, L"Output selection is required."},
        {L"nobody", OutputErrorCode::NotFound, L"Selected output was not found."},
        {L"stale", OutputErrorCode::InvalidState, L"Selected output is not active."},
        {L"idle", OutputErrorCode::None, L""},
    };
    for (const Case& each : stops)
    {
        const OutputResult result = coordinator.StopSession(each.id, 1s, 0);
        // The length identifies the case, since a narrow test message cannot print the wide id as
        // text.
        EXPECT_EQ(result.code, each.code) << std::wstring(each.id).size();
        EXPECT_EQ(result.message, each.message);
    }
    EXPECT_EQ(coordinator.RemoveSession(L" ").message, L"Output selection is required.");
    ASSERT_TRUE(coordinator.RemoveSession(L"idle").Succeeded());
    const OutputResult again = coordinator.RemoveSession(L"idle");
    EXPECT_EQ(again.code, OutputErrorCode::NotFound);
    EXPECT_EQ(again.message, L"Selected output was not found.");

    coordinator.Stop();
    // "idle" was removed above, so a lookup would answer not found. The answer shows that
    // readiness is checked before the id.
    const OutputResult stopped = coordinator.StopSession(L"idle", 1s, 0);
    EXPECT_EQ(stopped.code, OutputErrorCode::InvalidState);
    EXPECT_EQ(stopped.message, L"Output system is not ready.");
}

TEST_F(LiveRecordings, ARemovedRunningRecordingGoesOnAndLeavesTheTableOnceItEnded)
{
    Harness& harness = Record(L"rec1");
    ASSERT_TRUE(WaitFor([&] { return harness.frames.captured.load() >= 5; }));
    // Removing a live session does not stop it. The entry is only marked to leave, and it stays
    // readable until the session ends.
    ASSERT_TRUE(coordinator.RemoveSession(L"rec1").Succeeded());
    EXPECT_EQ(StateOf(coordinator, L"rec1"), OutputSessionState::Running);
    ASSERT_TRUE(coordinator.StopSession(L"rec1", 30s, 0).Succeeded());
    // Polls Snapshot because it also lets the ended stop go, after which the entry can disappear.
    ASSERT_TRUE(WaitFor([&] { return coordinator.Snapshot().empty(); }));
}

TEST_F(LiveRecordings, ManualPressureRefusesAStartBeyondItsLimit)
{
    Record(L"a");
    Harness& b = Record(L"b");
    // The limit of 2 equals the two running recordings, so nothing has to be stopped; only a third
    // session would exceed it.
    ASSERT_TRUE(coordinator.ApplyResourcePressure({2, 2, 5000}).Succeeded());
    EXPECT_TRUE(coordinator.ResourcePressureSnapshot().stoppedSessionIds.empty());
    OutputSessionSnapshot third = RecordingSnapshot(folder.Path() / "c.mkv");
    third.sessionId = L"c";
    const OutputResult refused = coordinator.ValidateResourceAdmission(third);
    EXPECT_EQ(refused.code, OutputErrorCode::Unsupported);
    EXPECT_EQ(refused.message, L"Output resources are currently constrained. Stop another output and try again.");
    EXPECT_EQ(refused.subcode, 1u);

    // A session that is still stopping keeps its place.
    b.frames.hold = true;
    // With the capture blocked, "b" stays in its stopping phase while admission is asked again.
    ASSERT_TRUE(WaitFor([&] { return b.frames.waiting.load(); }));
    ASSERT_TRUE(coordinator.StopSession(L"b", 30s, 0).Succeeded());
    EXPECT_TRUE(coordinator.ValidateResourceAdmission(third).Failed());
    b.frames.hold = false;
    ASSERT_TRUE(WaitFor([&] { return StateOf(coordinator, L"b") == OutputSessionState::Stopped; }));
    // A start lets ended stops go before it asks for admission; so does this read.
    coordinator.Snapshot();
    // Now only "a" is active, so the third session would be the second of two allowed.
    EXPECT_TRUE(coordinator.ValidateResourceAdmission(third).Succeeded());
    const OutputResourcePressureSnapshot pressure = coordinator.ResourcePressureSnapshot();
    // Counts the two refusals, one with both recordings running and one while "b" was stopping.
    // The admission that succeeded adds nothing.
    EXPECT_EQ(pressure.rejectedAdmissions, 2u);
    EXPECT_EQ(pressure.mode, OutputResourcePressureMode::Manual);
    EXPECT_EQ(pressure.activeSessionCount, 1u);

    // A first value of 0 lifts the pressure, so the 0 after it is no limit at all, and the list of
    // affected sessions is cleared.
    ASSERT_TRUE(coordinator.ApplyResourcePressure({0, 0, 1}).Succeeded());
    const OutputResourcePressureSnapshot released = coordinator.ResourcePressureSnapshot();
    EXPECT_EQ(released.maximumActiveSessions, 0u);
    EXPECT_TRUE(released.sessions.empty());
    EXPECT_TRUE(coordinator.ValidateResourceAdmission(third).Succeeded());
}

TEST_F(LiveRecordings, PressureStopsTheLowestPrioritiesFirstAndTheSmallerIdFirst)
{
    Record(L"a", 50);
    // "c" is adopted before "b" with the same priority, so the order in which they are stopped has
    // to come from the ids.
    Record(L"c", 10);
    Record(L"b", 10);
    // Three sessions against a limit of 1 means two must go: both with priority 10, while "a" with
    // 50 is kept.
    ASSERT_TRUE(coordinator.ApplyResourcePressure({1, 1, 30000}).Succeeded());
    const OutputResourcePressureSnapshot applied = coordinator.ResourcePressureSnapshot();
    EXPECT_EQ(applied.stoppedSessionIds, (std::vector<std::wstring>{L"b", L"c"}));
    EXPECT_EQ(applied.stopRequests, 2u);
    EXPECT_EQ(applied.stoppedSessions, 2u);
    // The counts above are there as soon as the call returns, but the recordings close their files
    // in the background.
    ASSERT_TRUE(WaitFor(
        [&]
        {
            return StateOf(coordinator, L"b") == OutputSessionState::Stopped &&
                   StateOf(coordinator, L"c") == OutputSessionState::Stopped;
        }));
    EXPECT_EQ(StateOf(coordinator, L"a"), OutputSessionState::Running);
    const OutputResourcePressureSnapshot ended = coordinator.ResourcePressureSnapshot();
    // Stopped sessions stay in the list beside the retained one, so the outcome of the pressure
    // can still be read after they ended.
    ASSERT_EQ(ended.sessions.size(), 3u);
    EXPECT_EQ(ended.sessions[0].sessionId, L"a");
    EXPECT_EQ(ended.sessions[0].status, OutputResourceSessionStatus::Retained);
    EXPECT_EQ(ended.sessions[1].status, OutputResourceSessionStatus::Stopped);
    EXPECT_EQ(ended.sessions[2].status, OutputResourceSessionStatus::Stopped);
}

TEST(OutputCoordinator, APressureRequestOutsideItsRangesIsRefused)
{
    struct Case
    {
        OutputResourcePressureRequest request;
        const wchar_t* message;
    };
    // A first value of 3 is out of range, and the timeout must lie between 1 and 300000 ms; 0 and
    // 300001 fall just outside.
    const Case cases[] = {
        {{3, 1, 1000}, L"Output resource pressure state is invalid."},
        {{1, 1, 0}, L"Output resource pressure stop timeout is invalid."},
        {{1, 1, 300001}, L"Output resource pressure stop timeout is invalid."},
    };
    OutputCoordinator coordinator;
    // The coordinator has not been started yet, so these answers also show that the ranges are
    // checked before readiness.
    for (const Case& each : cases)
    {
        const OutputResult result = coordinator.ApplyResourcePressure(each.request);
        EXPECT_EQ(result.code, OutputErrorCode::InvalidArgument);
        EXPECT_EQ(result.message, each.message);
    }
    EXPECT_EQ(coordinator.ApplyResourcePressure({1, 1, 1000}).message, L"Output system is not ready.");
    ASSERT_TRUE(coordinator.Start({}).Succeeded());
    // The largest timeout is accepted. While pressure is on, a limit of 0 admits no session at
    // all, unlike the 0 in a request that lifts it.
    EXPECT_TRUE(coordinator.ApplyResourcePressure({2, 0, 300000}).Succeeded());
    OutputSessionSnapshot any = Configured(L"x", OutputDestinationKind::Recording);
    EXPECT_TRUE(coordinator.ValidateResourceAdmission(any).Failed());
}

} // namespace
