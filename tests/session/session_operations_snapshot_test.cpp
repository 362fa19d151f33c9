// The session's operations snapshot: the rows of a fresh session in their order, stops
// that never hang on a busy session, the statistics panel's list, the start-up rows of
// failed areas, the engine timing rows and the snapshot view without facts.

#include "orvex/runtime/ops.h"
#include "runtime/abi/views/OperationsViews.h"
#include "runtime/core/CoreSession.h"
#include "runtime/ops/OperationsPerformanceSnapshot.h"
#include "runtime/ops/OperationsService.h"
#include "runtime/ops/OperationsServiceHosts.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/OperationsFactRows.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <thread>

namespace Orvex::Native::Runtime
{
namespace
{

using Fact = Ops::OperationsFact;

// Checks the facts a session reports about itself and the calls it forwards to its operations
// service. The fixture's Start builds an ApplicationSession from start-up tables over a database
// in a temporary folder; tests then copy a snapshot and look up rows by category and name, or by
// position where order matters. Other tests skip the session and give hand-made counters to the
// functions that build timing rows or the C view of a snapshot. A found row is a pointer into the
// searched list, so that list must stay alive and unchanged while it is used.
const Fact* FindFact(const std::vector<Fact>& facts, std::wstring_view category, std::wstring_view name)
{
    for (const Fact& fact : facts)
    {
        if (fact.category == category && fact.name == name)
        {
            return &fact;
        }
    }
    return nullptr;
}

// The result is signed so that a missing row can be -1, below every real position. A "greater
// than" check therefore fails on a missing row, but a "less than" check would pass, so callers
// prove separately that the row on the smaller side exists.
std::ptrdiff_t IndexOf(const std::vector<Fact>& facts, std::wstring_view category, std::wstring_view name)
{
    for (std::size_t index = 0; index < facts.size(); ++index)
    {
        if (facts[index].category == category && facts[index].name == name)
        {
            return static_cast<std::ptrdiff_t>(index);
        }
    }
    return -1;
}

// Returns copies in their original order, so a test can index into one category and count its rows
// without caring what lies between them in the full list.
std::vector<Fact> InCategory(const std::vector<Fact>& facts, std::wstring_view category)
{
    std::vector<Fact> found;
    for (const Fact& fact : facts)
    {
        if (fact.category == category)
        {
            found.push_back(fact);
        }
    }
    return found;
}

// A session with the operations service and a core session over a database of its own,
// plus whatever rows the test adds.
class OperationsSnapshot : public ::testing::Test
{
protected:
    // The test's own rows are in the tables first and the standard ones are appended after them.
    // Turning a flag off leaves that area's rows out, which is how tests get a session whose
    // OperationsService or CoreSession is absent. Every call uses the same database path, so a
    // session started later in a test works on what an earlier user of that file left there.
    std::unique_ptr<ApplicationSession> Start(ApplicationSessionTables tables = {}, bool withOperations = true,
                                              bool withCore = true)
    {
        if (withOperations)
        {
            AppendOperationsSessionRows(tables);
        }
        if (withCore)
        {
            AppendCoreSessionRows(tables);
        }
        return std::make_unique<ApplicationSession>(
            std::vector<std::wstring>{L"--orvex-core-db=" + (folder.Path() / "core.db").wstring()}, std::move(tables));
    }

    // Builds a start-up stage whose only work is to report a failure for one area. The area and
    // message are captured by value because the stage runs later, inside the session's
    // constructor, when this function's parameters are gone.
    static StartupStage Failing(std::uint32_t order, StartupArea area, std::wstring message)
    {
        StartupStage stage;
        stage.order = order;
        stage.name = L"failing stage";
        stage.run = [area, message](StartupContext& context) { context.Fail(area, message); };
        return stage;
    }

    // Sessions are locals of the test bodies, so they are destroyed before the fixture and this
    // folder; the database file still has its directory while a session closes.
    Tests::TemporaryFolder folder;
};

TEST_F(OperationsSnapshot, AFreshSessionListsServiceRowsThenSystemAreasRuntimeAndImageAssets)
{
    const auto session = Start();
    ASSERT_NE(session->OperationsService(), nullptr);
    ASSERT_NE(session->CoreSession(), nullptr);

    Ops::OperationsSnapshot snapshot;
    // The empty braces are a stop token without a flag. The first boolean asks for the detailed
    // diagnostics rows, the second for the statistics panel's list in place of the normal one.
    const RuntimeResult result = session->CopyOperationsSnapshot(snapshot, {}, true, false);
    ASSERT_TRUE(result.Succeeded()) << std::string(result.message.begin(), result.message.end());
    const std::vector<Fact>& facts = snapshot.facts;
    ASSERT_FALSE(facts.empty());
    EXPECT_EQ(snapshot.paths.crashDumps, session->OperationsService()->Paths().crashDumps);

    // The service's own rows come first.
    EXPECT_EQ(facts[0].category, L"Application");
    EXPECT_EQ(facts[0].name, L"Product");
    EXPECT_EQ(facts[0].value, L"OrvexStudio");
    ASSERT_NE(FindFact(facts, L"Application", L"Version"), nullptr);
    EXPECT_EQ(FindFact(facts, L"Application", L"Version")->value, L"2.0.1.0");
    // The CPU row is the last service row this test looks for and the starting point for the area
    // order below. Its presence is asserted because -1 would make that starting point meaningless.
    const std::ptrdiff_t cpu = IndexOf(facts, L"System", L"CPU");
    ASSERT_GE(cpu, 0);
    EXPECT_LT(IndexOf(facts, L"Application", L"Version"), cpu);

    // Then the areas in their order, present ones ready and absent ones not started.
    const std::pair<const wchar_t*, const wchar_t*> areas[] = {{L"Operations", L"Ready"},
                                                               {L"Core", L"Ready"},
                                                               {L"Graphics", L"Not started"},
                                                               {L"Audio", L"Not started"},
                                                               {L"Output", L"Not started"},
                                                               {L"Replay", L"Not started"},
                                                               {L"Guest", L"Not started"},
                                                               {L"Integrations", L"Not started"},
                                                               {L"Source providers", L"Not started"}};
    // Each area must lie after the one before it. Since this starts at a real position, a missing
    // area, reported as -1, fails the assertion and ends the test before its index is used to read
    // the list.
    std::ptrdiff_t previous = cpu;
    for (const auto& [name, status] : areas)
    {
        const std::ptrdiff_t index = IndexOf(facts, L"Application", name);
        ASSERT_GT(index, previous) << std::wstring(name).size();
        EXPECT_EQ(facts[index].value, status);
        EXPECT_EQ(facts[index].severity, Ops::OperationsSeverity::Normal);
        previous = index;
    }
    const Fact* destroying = FindFact(facts, L"Application", L"Destroying");
    ASSERT_NE(destroying, nullptr);
    EXPECT_EQ(destroying->value, L"No");
    // After the loop this holds the position of the source providers row, so the closing flag must
    // come after all nine areas.
    EXPECT_GT(IndexOf(facts, L"Application", L"Destroying"), previous);
    // These counts are listed as zero rather than left out, even though the areas they count for
    // were not started.
    for (const wchar_t* name : {L"Tracked displays", L"Source provider runtime bindings",
                                L"Output profile runtime bindings", L"Operations in flight"})
    {
        ASSERT_NE(FindFact(facts, L"Runtime", name), nullptr);
        EXPECT_EQ(FindFact(facts, L"Runtime", name)->value, L"0");
    }

    // Then the engine rows: four image asset rows, no timing of areas that are absent,
    // and the NDI count.
    const std::vector<Fact> images = InCategory(facts, L"Image assets");
    ASSERT_EQ(images.size(), 4U);
    const wchar_t* imageNames[] = {L"Decoded frames", L"GPU uploads", L"Uploaded bytes", L"Decode failures"};
    for (std::size_t index = 0; index < 4; ++index)
    {
        EXPECT_EQ(images[index].name, imageNames[index]);
        EXPECT_EQ(images[index].value, L"0");
    }
    EXPECT_GT(IndexOf(facts, L"Image assets", L"Decoded frames"), IndexOf(facts, L"Runtime", L"Tracked displays"));
    EXPECT_TRUE(InCategory(facts, L"Video timing").empty());
    EXPECT_TRUE(InCategory(facts, L"Audio timing").empty());
    EXPECT_TRUE(InCategory(facts, L"Graphics diagnostics").empty());
    // The output count is present although the output area is absent; unlike video and audio
    // timing it does not depend on that area.
    ASSERT_NE(FindFact(facts, L"NDI timing", L"Output count"), nullptr);
    EXPECT_EQ(FindFact(facts, L"NDI timing", L"Output count")->value, L"0");
    // None of the rows of a fresh session carries a fact code. The view tests further down show
    // that a code other than zero is passed on unchanged.
    for (const Fact& fact : facts)
    {
        EXPECT_EQ(fact.factCode, 0);
    }
}

TEST_F(OperationsSnapshot, AStopBeforeTheCallCancelsAndLeavesTheSnapshot)
{
    const auto session = Start();
    // The flag is already set when the token is made from it, so the call meets a stop before it
    // has done any work.
    auto flag = std::make_shared<std::atomic<bool>>(true);
    Ops::OperationsSnapshot snapshot;
    // A row that the session itself would not write. Finding exactly this one afterwards shows
    // that a cancelled call neither cleared the caller's snapshot nor added to it.
    snapshot.facts.push_back({L"Mine", L"Kept", L"1"});
    const RuntimeResult result =
        session->CopyOperationsSnapshot(snapshot, Core::Threading::StopToken(flag), true, false);
    EXPECT_EQ(result.code, RuntimeCode::TimedOut);
    EXPECT_EQ(result.message, L"Diagnostic health snapshot was canceled.");
    ASSERT_EQ(snapshot.facts.size(), 1U);
    EXPECT_EQ(snapshot.facts[0].name, L"Kept");
}

TEST_F(OperationsSnapshot, AStoppableCallNeverHangsOnABusySession)
{
    const auto session = Start();
    // Two promises fix the order of events: the first tells the test that the holder thread owns
    // the mutex, and the second keeps the mutex owned until the test lets go. Without the first,
    // the snapshot call could reach the session before it is busy.
    std::promise<void> held;
    std::promise<void> release;
    std::thread holder(
        [&]
        {
            std::lock_guard lock(session->WorkspaceEditMutex());
            held.set_value();
            release.get_future().wait();
        });
    held.get_future().wait();

    auto flag = std::make_shared<std::atomic<bool>>(false);
    // The launch policy forces a thread of its own. A deferred call would not start until its
    // result was asked for, and the timed waits below would report it as deferred instead of as
    // waiting.
    auto call =
        std::async(std::launch::async,
                   [&]
                   {
                       Ops::OperationsSnapshot snapshot;
                       return session->CopyOperationsSnapshot(snapshot, Core::Threading::StopToken(flag), false, false);
                   });
    // While the session stays busy the call waits; a stop ends it.
    EXPECT_EQ(call.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    flag->store(true);
    // Thirty seconds is only an upper limit for a slow machine; the wait returns as soon as the
    // call does. The status is kept and judged later, once the mutex is free again.
    const std::future_status stopped = call.wait_for(std::chrono::seconds(30));
    // Free the session before judging, so a call that hangs fails instead of hanging.
    release.set_value();
    // The join has to come before the assertion, which returns from the test on failure:
    // destroying a thread that is still joinable terminates the whole program. The future's
    // destructor also waits for its call, which can finish now that the session is free.
    holder.join();
    ASSERT_EQ(stopped, std::future_status::ready);
    EXPECT_EQ(call.get().code, RuntimeCode::TimedOut);

    // Once the session is free a stoppable call that is not stopped succeeds.
    flag->store(false);
    // The flag behind the token is the same one as before, lowered again, so the earlier stop must
    // have left nothing behind in the session.
    Ops::OperationsSnapshot snapshot;
    EXPECT_TRUE(session->CopyOperationsSnapshot(snapshot, Core::Threading::StopToken(flag), false, false).Succeeded());
    EXPECT_FALSE(snapshot.facts.empty());
}

TEST_F(OperationsSnapshot, TheStatisticsListWithoutAnAudioGraphSaysAudioHasNotStarted)
{
    const auto session = Start();
    Ops::OperationsSnapshot snapshot;
    // Unlike the cancelled call above, a successful one replaces what the caller passed in, so
    // this row must be gone afterwards.
    snapshot.facts.push_back({L"Old", L"Row", L"1"});
    ASSERT_TRUE(session->CopyOperationsSnapshot(snapshot, {}, false, true).Succeeded());
    const std::vector<Fact>& facts = snapshot.facts;
    EXPECT_EQ(FindFact(facts, L"Old", L"Row"), nullptr);
    // The statistics list fills in rows only; the folder paths that the normal snapshot takes from
    // the service stay empty.
    EXPECT_TRUE(snapshot.paths.logs.empty());

    ASSERT_FALSE(facts.empty());
    EXPECT_EQ(facts[0].category, L"Performance");
    EXPECT_EQ(facts[0].name, L"App version");
    EXPECT_EQ(facts[0].value, L"2.0.1.0");
    EXPECT_NE(FindFact(facts, L"Performance", L"CPU usage"), nullptr);
    EXPECT_NE(FindFact(facts, L"Performance", L"App memory"), nullptr);
    ASSERT_NE(FindFact(facts, L"Performance", L"GPU memory"), nullptr);
    // Two dashes mark a figure that has no source. The row itself stays, so the panel keeps its
    // layout without a graphics session.
    EXPECT_EQ(FindFact(facts, L"Performance", L"GPU memory")->value, L"--");
    ASSERT_NE(FindFact(facts, L"Video rendering", L"Render frame rate"), nullptr);
    EXPECT_EQ(FindFact(facts, L"Video rendering", L"Render frame rate")->value, L"--");
    // Without a graphics session no late or skipped frame rows.
    EXPECT_EQ(FindFact(facts, L"Video rendering", L"Late frames"), nullptr);

    const std::vector<Fact> audio = InCategory(facts, L"Audio");
    ASSERT_EQ(audio.size(), 1U);
    EXPECT_EQ(audio[0].name, L"Audio inputs");
    EXPECT_EQ(audio[0].value, L"Not started");

    // The five output rows are there with no output running, and the total reads as zero instead
    // of dashes.
    const std::vector<Fact> outputs = InCategory(facts, L"Live outputs");
    ASSERT_EQ(outputs.size(), 5U);
    EXPECT_EQ(outputs[2].name, L"Total video bitrate");
    EXPECT_EQ(outputs[2].value, L"0 kb/s");
}

TEST_F(OperationsSnapshot, WithoutTheServiceOrTheCoreTheSnapshotAndFiguresAreUnavailable)
{
    struct Case
    {
        bool operations;
        bool core;
        const wchar_t* snapshotMessage;
    };
    // "Native Operations service is unavailable." and "Native Core is unavailable." as
    // the runtime's wording filter shows them.
    const Case cases[] = {{false, true, L"Request could not be completed."},
                          {true, false, L"Request could not be completed."}};
    for (const Case& c : cases)
    {
        // Each pass has a session of its own, destroyed at the end of the pass, so the next one
        // opens the same database path only after the previous session has closed.
        const auto session = Start({}, c.operations, c.core);
        Ops::OperationsSnapshot snapshot;
        const RuntimeResult copied = session->CopyOperationsSnapshot(snapshot, {}, true, false);
        EXPECT_EQ(copied.code, RuntimeCode::Failed);
        EXPECT_EQ(copied.message, c.snapshotMessage);
        // The failed copy must not leave a partial list, even when only the core is missing and
        // the service could have supplied its own rows.
        EXPECT_TRUE(snapshot.facts.empty());
        Ops::OperationsPerformanceSnapshot figures;
        const RuntimeResult sampled = session->CopyOperationsPerformanceSnapshot(figures);
        EXPECT_EQ(sampled.code, RuntimeCode::Failed);
        // The performance call answers with one fixed sentence whichever of the two parts is
        // missing, so the caller cannot tell the cases apart by the text.
        EXPECT_EQ(sampled.message, L"Memory information is temporarily unavailable.");
    }
}

TEST_F(OperationsSnapshot, PerformanceFiguresWithoutRenderingShowDashesAndTheMemoryJudgement)
{
    const auto session = Start();
    Ops::OperationsPerformanceSnapshot figures;
    ASSERT_TRUE(session->CopyOperationsPerformanceSnapshot(figures).Succeeded());
    // The usage texts depend on the machine, so they are only required to be present, while the
    // render figures have a fixed placeholder.
    EXPECT_FALSE(figures.cpuUsage.empty());
    EXPECT_EQ(figures.gpuMemoryUsage, L"--");
    EXPECT_EQ(figures.renderFrameRate, L"--");
    EXPECT_FALSE(figures.memory.usageText.empty());
    // The limit is 5 GiB: 5 * 1,073,741,824 = 5,368,709,120 bytes.
    EXPECT_EQ(figures.memory.policy.fixedLimitBytes, 5368709120ULL);
}

// Adds nothing to the fixture; it gives the tests about single fact rows a suite name of their own
// while they keep Start and the folder.
class OperationsFacts : public OperationsSnapshot
{
};

TEST_F(OperationsFacts, FailedAreasShowFailedWithTheirSanitizedMessage)
{
    ApplicationSessionTables tables;
    // The three messages end differently: the audio text is replaced as a whole by a general
    // sentence, the replay text is kept with its first word changed, and the empty guest text
    // gives a failed area with no detail row.
    tables.startup.push_back(Failing(3, StartupArea::Audio, L"Native Audio device C:\\devices failed."));
    tables.startup.push_back(Failing(3, StartupArea::Replay, L"Native Replay buffer could not start."));
    tables.startup.push_back(Failing(3, StartupArea::Guest, L""));
    StartupStage core;
    core.order = 6;
    core.name = L"core failure";
    // The core has its own failure call, which takes a headline and a detail. Both appear in a
    // single row, joined by a space, after the headline has lost its first word: "Core could not
    // open. The database is locked."
    core.run = [](StartupContext& context)
    { context.FailCore(L"Native Core could not open.", L"The database is locked.", 5); };
    tables.startup.push_back(std::move(core));
    const auto session = Start(std::move(tables));
    // The core object exists although its area was reported as failed; the expected rows below
    // depend on this combination.
    ASSERT_NE(session->CoreSession(), nullptr);

    Ops::OperationsSnapshot snapshot;
    ASSERT_TRUE(session->CopyOperationsSnapshot(snapshot, {}, false, false).Succeeded());
    const std::vector<Fact>& facts = snapshot.facts;
    struct Row
    {
        const wchar_t* name;
        const wchar_t* value;
        Ops::OperationsSeverity severity;
    };
    using S = Ops::OperationsSeverity;
    // The failed flag wins over an area object that exists; a failure without a message
    // has no detail row.
    const Row expected[] = {
        {L"Operations", L"Ready", S::Normal},
        {L"Core", L"Failed", S::Critical},
        {L"Core startup detail", L"Core could not open. The database is locked.", S::Critical},
        {L"Graphics", L"Not started", S::Normal},
        {L"Audio", L"Failed", S::Critical},
        {L"Audio startup detail", L"OrvexStudio could not start this service. Open diagnostic reports for details.",
         S::Critical},
        {L"Output", L"Not started", S::Normal},
        {L"Replay", L"Failed", S::Critical},
        {L"Replay startup detail", L"Orvex Replay buffer could not start.", S::Critical},
        {L"Guest", L"Failed", S::Critical},
        {L"Integrations", L"Not started", S::Normal},
        {L"Source providers", L"Not started", S::Normal},
    };
    // The twelve expected rows, nine areas and three details, must follow each other without a gap
    // from here. Comparing by position shows that each detail row stands directly after its area
    // and that no other row slips in between.
    std::ptrdiff_t start = IndexOf(facts, L"Application", L"Operations");
    ASSERT_GE(start, 0);
    // Checked before the loop, because the loop reads the list by index and a shorter list would
    // be read past its end.
    ASSERT_LE(static_cast<std::size_t>(start) + std::size(expected), facts.size());
    for (std::size_t index = 0; index < std::size(expected); ++index)
    {
        const Fact& fact = facts[static_cast<std::size_t>(start) + index];
        EXPECT_EQ(fact.category, L"Application");
        EXPECT_EQ(fact.name, expected[index].name) << index;
        EXPECT_EQ(fact.value, expected[index].value) << index;
        EXPECT_EQ(fact.severity, expected[index].severity) << index;
    }
    // The run above already has the integrations row right after the guest row; this rules out a
    // guest detail row anywhere else in the list.
    EXPECT_EQ(FindFact(facts, L"Application", L"Guest startup detail"), nullptr);
}

TEST_F(OperationsFacts, ImageAssetsSumTheImageAndDynamicMediaCountersOnly)
{
    using Kind = Diagnostics::VisualFrameBoundaryKind;
    Diagnostics::VisualFrameDiagnosticsSnapshot visual;
    // Builds one counter from the five values this test varies; the remaining members keep their
    // defaults.
    const auto counter =
        [](Kind kind, const wchar_t* area, std::uint64_t frames, std::uint64_t bytes, std::uint64_t failures)
    {
        Diagnostics::VisualFrameDiagnosticCounterSnapshot value;
        value.boundaryKind = kind;
        value.area = area;
        value.frames = frames;
        value.bytes = bytes;
        value.failures = failures;
        return value;
    };
    // Expected sums: decoded frames 3 + 2 = 5, uploads 4 + 1 = 5, uploaded bytes 1000 + 24 = 1024,
    // failures 1. The last three counters are decoys: lower-case "image" shows that the area name
    // is compared exactly, as it would otherwise raise the uploads to 105, and the others have a
    // foreign area or kind.
    visual.counters = {
        counter(Kind::ExternalCpu, L"Image", 3, 0, 1), counter(Kind::ExternalCpu, L"DynamicMedia", 2, 0, 0),
        counter(Kind::Upload, L"Image", 4, 1000, 0),   counter(Kind::Upload, L"DynamicMedia", 1, 24, 0),
        counter(Kind::Upload, L"image", 100, 100, 0),  counter(Kind::ExternalCpu, L"source", 50, 0, 7),
        counter(Kind::Readback, L"Image", 9, 9, 9)};
    // An empty optional means the area is not there, and the false flags say that reading it did
    // not fail. Neither case adds a row, so only the four image rows are expected.
    const std::optional<Graphics::GraphicsPerformanceSnapshot> noGraphics;
    const std::optional<Audio::AudioGraphSnapshot> noAudio;
    std::vector<Fact> facts;
    AppendEngineTimingFacts(facts, EngineTimingInputs{visual, noGraphics, false, noAudio, false});
    ASSERT_EQ(facts.size(), 4U);
    EXPECT_EQ(facts[0].value, L"5");
    EXPECT_EQ(facts[1].value, L"5");
    EXPECT_EQ(facts[2].value, L"1024");
    EXPECT_EQ(facts[3].value, L"1");
}

TEST_F(OperationsFacts, AudioRowsDescribeEveryInputAndBusAndAFailureIsOneObservation)
{
    Audio::AudioGraphSnapshot audio;
    audio.running = true;
    audio.underrunCount = 7;
    // The first input gets a different number in each counter, so two figures swapped in the text
    // would show. Dropped frames appear as late_trim and discontinuities as timing_resets.
    Audio::AudioInputGraphSnapshot routed;
    routed.originKind = 2;
    routed.format.sampleRate = 44100;
    routed.format.channelCount = 2;
    routed.mixerVisible = true;
    // Sends 0 and 2 are enabled and send 2 is muted too, which gives buses=[0,2] and
    // muted_buses=[2]: a muted send still counts as routed and is listed in both places.
    routed.routeSends[0].enabled = true;
    routed.routeSends[2].enabled = true;
    routed.routeSends[2].muted = true;
    // A muted send on a bus the input is not routed to is not listed.
    routed.routeSends[4].muted = true;
    routed.submittedFrames = 10;
    routed.acceptedBlocks = 3;
    routed.rejectedBlocks = 1;
    routed.silenceFrames = 4;
    routed.droppedFrames = 5;
    routed.discontinuityCount = 6;
    // The opposite case: muted, hidden from the mixer and with no send enabled, so both bus lists
    // must be printed as empty brackets.
    Audio::AudioInputGraphSnapshot nowhere;
    nowhere.muted = true;
    nowhere.mixerVisible = false;
    // The list takes copies, so both inputs have to be complete before this line.
    audio.inputs = {routed, nowhere};
    for (std::uint32_t bus = 0; bus < Audio::kAudioBusCount; ++bus)
    {
        audio.buses[bus].id = bus;
    }
    audio.buses[1].enabled = true;
    audio.buses[1].routeToMaster = true;
    audio.buses[1].routedInputCount = 2;

    const Diagnostics::VisualFrameDiagnosticsSnapshot visual;
    const std::optional<Graphics::GraphicsPerformanceSnapshot> noGraphics;
    const std::optional<Audio::AudioGraphSnapshot> present = audio;
    std::vector<Fact> facts;
    AppendEngineTimingFacts(facts, EngineTimingInputs{visual, noGraphics, false, present, false});

    const std::vector<Fact> timing = InCategory(facts, L"Audio timing");
    // Checking the first and the last of the nineteen rows together with the count pins down both
    // ends of the block, including that the input count closes it.
    ASSERT_EQ(timing.size(), 19U);
    EXPECT_EQ(timing[0].name, L"Running");
    EXPECT_EQ(timing[0].value, L"1");
    EXPECT_EQ(FindFact(facts, L"Audio timing", L"Underruns")->value, L"7");
    EXPECT_EQ(timing[18].name, L"Input count");
    EXPECT_EQ(timing[18].value, L"2");

    const std::vector<Fact> inputs = InCategory(facts, L"Audio input timing");
    ASSERT_EQ(inputs.size(), 2U);
    // Inputs are numbered from 1, while the buses below are numbered from 0.
    EXPECT_EQ(inputs[0].name, L"Input 1");
    EXPECT_EQ(inputs[0].value, L"origin=2 rate=44100 channels=2 visible=1 muted=0 buses=[0,2] muted_buses=[2] "
                               L"submitted=10 accepted=3 rejected=1 silence=4 late_trim=5 timing_resets=6");
    EXPECT_EQ(inputs[1].name, L"Input 2");
    // Only the middle of the text is compared; the counters of this input were left at their
    // defaults.
    EXPECT_NE(inputs[1].value.find(L"visible=0 muted=1 buses=[] muted_buses=[] "), std::wstring::npos);

    const std::vector<Fact> buses = InCategory(facts, L"Audio routing");
    ASSERT_EQ(buses.size(), 9U);
    EXPECT_EQ(buses[0].name, L"Bus 0");
    EXPECT_EQ(buses[1].name, L"Bus 1");
    EXPECT_EQ(buses[1].value, L"enabled=1 muted=0 to_master=1 routed_inputs=2");
    EXPECT_EQ(buses[8].name, L"Bus 8");

    // A failed audio snapshot and a failed graphics snapshot: one observation row each.
    std::vector<Fact> failed;
    // The audio snapshot is still passed in, yet its failure flag is set: the flag must win and
    // suppress the nineteen timing rows as well as the input and bus rows. Four image rows plus
    // one row for each failed area make six, with the two observations at positions 4 and 5.
    AppendEngineTimingFacts(failed, EngineTimingInputs{visual, noGraphics, true, present, true});
    ASSERT_EQ(failed.size(), 6U);
    for (const auto& [index, category] : {std::pair{4U, L"Video timing"}, std::pair{5U, L"Audio timing"}})
    {
        EXPECT_EQ(failed[index].category, category);
        EXPECT_EQ(failed[index].name, L"Observation");
        EXPECT_EQ(failed[index].value, L"Unavailable");
        EXPECT_EQ(failed[index].severity, Ops::OperationsSeverity::Attention);
    }
}

TEST_F(OperationsFacts, VideoRowsFollowTheRenderThreadCountersInTheirOrder)
{
    Graphics::GraphicsPerformanceSnapshot video;
    video.available = true;
    // The values differ from each other so that a counter shown under the wrong name is noticed.
    video.renderedFrames = 120;
    video.lateFrames = 3;
    video.filterChainRenders = 11;
    video.sceneTextureReuses = 12;
    video.orderedLastPresentNanosecondsSum = 99;
    const Diagnostics::VisualFrameDiagnosticsSnapshot visual;
    const std::optional<Graphics::GraphicsPerformanceSnapshot> present = video;
    const std::optional<Audio::AudioGraphSnapshot> noAudio;
    std::vector<Fact> facts;
    AppendEngineTimingFacts(facts, EngineTimingInputs{visual, present, false, noAudio, false});
    // Four image rows come first, then 26 rows for rendering, so the rendering rows occupy
    // positions 4 to 29.
    ASSERT_EQ(facts.size(), 4U + 26U);
    const std::pair<const wchar_t*, const wchar_t*> rows[] = {{L"Video timing", L"Running"},
                                                              {L"Video timing", L"Frame callbacks"},
                                                              {L"Video timing", L"Late frames"},
                                                              {L"Video timing", L"Skipped intervals"}};
    for (std::size_t index = 0; index < std::size(rows); ++index)
    {
        EXPECT_EQ(facts[4 + index].category, rows[index].first);
        EXPECT_EQ(facts[4 + index].name, rows[index].second);
    }
    EXPECT_EQ(facts[4].value, L"1");
    EXPECT_EQ(facts[5].value, L"120");
    EXPECT_EQ(facts[6].value, L"3");
    // The effect rows stand in the middle of the rendering block: timing rows come before them,
    // and timing rows resume at position 25. A reader that needs all timing rows has to go by
    // category and not by one continuous range.
    EXPECT_EQ(facts[15].category, L"Effect work");
    EXPECT_EQ(facts[15].name, L"Evaluations");
    EXPECT_EQ(facts[15].value, L"11");
    EXPECT_EQ(facts[24].name, L"Scene composition reuses");
    EXPECT_EQ(facts[24].value, L"12");
    EXPECT_EQ(facts[25].category, L"Video timing");
    EXPECT_EQ(facts[25].name, L"Visible displays");
    // Position 29 is the last of the thirty rows, so an added or removed counter shifts this check
    // as well as the total.
    EXPECT_EQ(facts[29].name, L"Recent card presentation total ns");
    EXPECT_EQ(facts[29].value, L"99");
}

TEST_F(OperationsFacts, WithRenderingTheDetailsAddGraphicsAndVisualPipelineRows)
{
    ApplicationSessionTables tables;
    AppendGraphicsSessionRows(tables);
    // Taken while the session closes, before any area goes down.
    Ops::OperationsSnapshot closing;
    // Starts as a failure, so a probe that never ran fails the assertion at the end instead of
    // passing unnoticed.
    RuntimeResult copiedWhileClosing = MakeResult(RuntimeCode::Failed, L"not taken");
    ShutdownStep probe;
    probe.order = 1;
    probe.name = L"snapshot while closing";
    probe.phase = ShutdownPhase::BeforeDrain;
    // The probe writes through references to the two locals above. They are declared before the
    // session and so outlive it, which also covers the early skip below, where the session is
    // closed only by its destructor.
    probe.run = [&](ApplicationSession& closingSession)
    { copiedWhileClosing = closingSession.CopyOperationsSnapshot(closing, {}, true, false); };
    tables.shutdown.push_back(std::move(probe));
    const auto session = Start(std::move(tables));
    // Graphics rows exist only with a working device, so a machine without one skips the rest of
    // the test instead of failing it.
    if (session->GraphicsSession() == nullptr)
    {
        GTEST_SKIP() << "no Vulkan device on this machine";
    }
    Ops::OperationsSnapshot detailed;
    ASSERT_TRUE(session->CopyOperationsSnapshot(detailed, {}, true, false).Succeeded());
    const std::vector<Fact>& facts = detailed.facts;
    EXPECT_EQ(FindFact(facts, L"Application", L"Graphics")->value, L"Ready");
    for (const wchar_t* name : {L"GPU memory", L"Render queue depth", L"Latest render work posted/executed/failed",
                                L"CPU frame avg/max", L"Present avg/max", L"Live textures/resources"})
    {
        EXPECT_NE(FindFact(facts, L"Graphics diagnostics", name), nullptr) << facts.size();
    }
    EXPECT_EQ(FindFact(facts, L"Graphics diagnostics", L"Render thread status"), nullptr);
    const Fact* designer = FindFact(facts, L"Graphics diagnostics", L"Viruzi Dedovazu display/provider/state");
    ASSERT_NE(designer, nullptr);
    // Position 0 means the text starts with this phrase; what follows it is left open. Nothing
    // being attached counts as normal, not as a warning.
    EXPECT_EQ(designer->value.find(L"not attached / "), 0U);
    EXPECT_EQ(designer->severity, Ops::OperationsSeverity::Normal);
    ASSERT_NE(FindFact(facts, L"Graphics diagnostics", L"Source-frame retained/max bytes"), nullptr);
    EXPECT_EQ(FindFact(facts, L"Graphics diagnostics", L"Source-frame cache sources/frames")->value, L"0 / 0");
    EXPECT_EQ(FindFact(facts, L"Graphics diagnostics", L"Source-frame retained/max bytes")->value, L"0 KiB / 0 KiB");
    // Ten effect rows and sixteen video timing rows add up to the 26 rendering rows counted in the
    // test of the bare function.
    EXPECT_EQ(InCategory(facts, L"Visual pipeline diagnostics").size(), 11U);
    EXPECT_EQ(InCategory(facts, L"Effect work").size(), 10U);
    EXPECT_EQ(InCategory(facts, L"Video timing").size(), 16U);
    // The graphics rows come before the runtime's binding counts, the timing rows after.
    EXPECT_LT(IndexOf(facts, L"Graphics diagnostics", L"GPU memory"), IndexOf(facts, L"Runtime", L"Tracked displays"));
    EXPECT_GT(IndexOf(facts, L"Video timing", L"Running"), IndexOf(facts, L"Image assets", L"Decode failures"));

    // Without the details flag the two diagnostics categories disappear, but the video timing rows
    // stay, as they belong to every normal snapshot.
    Ops::OperationsSnapshot brief;
    ASSERT_TRUE(session->CopyOperationsSnapshot(brief, {}, false, false).Succeeded());
    EXPECT_TRUE(InCategory(brief.facts, L"Graphics diagnostics").empty());
    EXPECT_TRUE(InCategory(brief.facts, L"Visual pipeline diagnostics").empty());
    EXPECT_EQ(InCategory(brief.facts, L"Video timing").size(), 16U);

    // The counterpart to the statistics test without graphics: the late and skipped frame rows
    // appear only when there is a graphics session to read them from.
    Ops::OperationsSnapshot statistics;
    ASSERT_TRUE(session->CopyOperationsSnapshot(statistics, {}, false, true).Succeeded());
    EXPECT_NE(FindFact(statistics.facts, L"Video rendering", L"Late frames"), nullptr);
    EXPECT_NE(FindFact(statistics.facts, L"Video rendering", L"Skipped frame intervals"), nullptr);

    // Once destruction has begun the areas are no longer read.
    session->BeginDestroy();
    // BeginDestroy has run the shutdown step by the time it returns, so the probe's result can be
    // read right away.
    ASSERT_TRUE(copiedWhileClosing.Succeeded());
    const Fact* destroying = FindFact(closing.facts, L"Application", L"Destroying");
    ASSERT_NE(destroying, nullptr);
    EXPECT_EQ(destroying->value, L"Yes");
    EXPECT_EQ(destroying->severity, Ops::OperationsSeverity::Attention);
    // The timing rows are gone although graphics was still up at this point. The image asset rows
    // and the output count remain, as they do not come from an area's own snapshot.
    EXPECT_TRUE(InCategory(closing.facts, L"Video timing").empty());
    EXPECT_EQ(InCategory(closing.facts, L"Image assets").size(), 4U);
    EXPECT_NE(FindFact(closing.facts, L"NDI timing", L"Output count"), nullptr);
}

TEST(OperationsSnapshotView, ASnapshotWithoutFactsHasNoArrayAndDisposesTwiceHarmlessly)
{
    Ops::OperationsSnapshot snapshot;
    snapshot.paths.logs = "/data/Orvex/Logs";
    // The owner holds the storage the record's pointers lead to, so it must live as long as the
    // record is read.
    auto owner = std::make_unique<OwnedOperationsSnapshot>();
    OrvexRuntimeOpsSnapshot record{};
    record.size = sizeof(record);
    PopulateOperationsSnapshotView(snapshot, *owner, record);
    EXPECT_EQ(record.size, 152U);
    EXPECT_EQ(record.facts, nullptr);
    EXPECT_EQ(record.factCount, 0U);
    EXPECT_EQ(record.owner, owner.get());
    EXPECT_EQ(std::u16string(record.logs.data, record.logs.length), u"/data/Orvex/Logs");
    // A path that was not set becomes a null pointer, not a pointer to an empty string, so callers
    // have to check before reading.
    EXPECT_EQ(record.applicationRoot.data, nullptr);
    // From here the record alone owns the storage and the dispose call gives it up. Keeping it in
    // the smart pointer as well would free it twice.
    owner.release();
    orvex_runtime_ops_snapshot_dispose(&record);
    EXPECT_EQ(record.size, 152U);
    // The first dispose clears the owner but keeps the size, so a second call on the same record
    // finds nothing left to release. A null record is accepted too.
    EXPECT_EQ(record.owner, nullptr);
    orvex_runtime_ops_snapshot_dispose(&record);
    EXPECT_EQ(record.size, 152U);
    orvex_runtime_ops_snapshot_dispose(nullptr);
}

TEST(OperationsSnapshotView, FactViewsKeepOrderCodesAndOnlyKnownSeverities)
{
    Ops::OperationsSnapshot snapshot;
    // The middle fact carries the odd values: severity 9 is not a known one and comes out as 0,
    // the negative code is kept as it is, and the empty value becomes a null pointer. Attention
    // and critical come out as 1 and 2.
    snapshot.facts = {{L"A", L"one", L"1", Ops::OperationsSeverity::Critical, 7},
                      {L"B", L"two", L"", static_cast<Ops::OperationsSeverity>(9), -3},
                      {L"C", L"three", L"3", Ops::OperationsSeverity::Attention, 0}};
    auto owner = std::make_unique<OwnedOperationsSnapshot>();
    OrvexRuntimeOpsSnapshot record{};
    PopulateOperationsSnapshotView(snapshot, *owner, record);
    owner.release();
    ASSERT_EQ(record.factCount, 3U);
    ASSERT_NE(record.facts, nullptr);
    // Each fact view states its own size, separately from the size of the record that holds the
    // array.
    EXPECT_EQ(record.facts[0].size, 88U);
    EXPECT_EQ(std::u16string(record.facts[0].category.data, record.facts[0].category.length), u"A");
    EXPECT_EQ(record.facts[0].severity, 2U);
    EXPECT_EQ(record.facts[0].factCode, 7);
    EXPECT_EQ(record.facts[1].severity, 0U);
    EXPECT_EQ(record.facts[1].factCode, -3);
    EXPECT_EQ(record.facts[1].value.data, nullptr);
    EXPECT_EQ(std::u16string(record.facts[2].name.data, record.facts[2].name.length), u"three");
    EXPECT_EQ(record.facts[2].severity, 1U);
    orvex_runtime_ops_snapshot_dispose(&record);
}

// Again only a suite name of its own, for the calls that the session passes on to its services.
class OperationsForwarders : public OperationsSnapshot
{
};

TEST_F(OperationsForwarders, WithoutTheOperationsServiceEveryForwarderAnswersUnavailable)
{
    const auto session = Start({}, false, true);
    ASSERT_EQ(session->OperationsService(), nullptr);
    const std::filesystem::path file = folder.Path() / "out.txt";
    // All six calls are made while the array is being filled. Without the service each of them
    // must come back with a result, so the loop can judge them alike.
    const RuntimeResult results[] = {
        session->ExportOperationsDiagnosticReport(file),
        session->CleanupOldOperationsDiagnosticLogs(14),
        session->ExportOperationsArtifactManifest(Ops::OperationsArtifactExportKind::Csv, file),
        session->RecordOperationsManagedErrorEvent(L"Host", L"Broken", L"", false, 0),
        session->RecordOperationsWatchdogHeartbeat(L"", L""),
        session->OpenOperationsShellTarget(L"https://example.invalid", L"Example"),
    };
    for (const RuntimeResult& result : results)
    {
        EXPECT_EQ(result.code, RuntimeCode::Failed);
        // "Native Operations service is unavailable." through the wording filter.
        EXPECT_EQ(result.message, L"Request could not be completed.");
    }
    // The report and the manifest were both given this path, so its absence shows that neither
    // export created the file before it was refused.
    EXPECT_FALSE(std::filesystem::exists(file));
    // This call returns nothing; the test only requires that it can be made without the service.
    session->RecordUsageSignal(1, 2, 3);

    const Ops::OperationsHelpRoute route = session->ResolveOperationsHelpRoute(Ops::OperationsHelpTarget::Support);
    EXPECT_EQ(route.title, L"Orvex Help");
    // The route keeps a title that can be shown, and the empty address tells the caller that there
    // is nothing to open.
    EXPECT_TRUE(route.url.empty());
    std::wstring text = L"unchanged";
    const RuntimeResult document = session->ReadOperationsDocument(Ops::OperationsDocumentKind::About, text);
    EXPECT_EQ(document.code, RuntimeCode::Failed);
    // The document and cache calls have their own sentences for a missing service, unlike the six
    // calls above, which share the filtered one.
    EXPECT_EQ(document.message, L"Product information is unavailable.");
    const RuntimeResult cache = session->ClearDownloadedImageCache();
    EXPECT_EQ(cache.code, RuntimeCode::Failed);
    EXPECT_EQ(cache.message, L"Cache cleanup is unavailable. Restart Orvex and try again.");
}

TEST_F(OperationsForwarders, ReleaseUpdatesGoThroughTheServiceUntilDestructionBegins)
{
    // Without operations rows there is no release update service.
    {
        // The inner block closes this session before the next one opens the same database path.
        const auto bare = Start({}, false, true);
        const Ops::ReleaseUpdateSnapshot unavailable = bare->CopyReleaseUpdate();
        // Among the texts of an update snapshot, position 2 holds the status message and position
        // 0 the current version, as the checks further down show.
        EXPECT_EQ(unavailable.texts[2], L"Update information is unavailable. Please restart Orvex and try again.");
        EXPECT_FALSE(unavailable.flags[2]);
        const RuntimeResult refused = bare->ExecuteReleaseUpdate(Ops::ReleaseUpdateCommand::Initialize, L"2.0.1.0");
        EXPECT_EQ(refused.code, RuntimeCode::Failed);
        EXPECT_EQ(refused.message, L"Update information is unavailable. Please restart Orvex and try again.");
    }

    const auto session = Start();
    EXPECT_EQ(session->CopyReleaseUpdate().texts[2], L"Release information has not been checked yet.");
    // A version with two parts is refused while one with four parts is accepted. The refusal does
    // not block the valid initialization that follows.
    const RuntimeResult invalid = session->ExecuteReleaseUpdate(Ops::ReleaseUpdateCommand::Initialize, L"2.4");
    EXPECT_EQ(invalid.code, RuntimeCode::Failed);
    EXPECT_EQ(invalid.message, L"The update request could not be completed. Please try again.");
    ASSERT_TRUE(session->ExecuteReleaseUpdate(Ops::ReleaseUpdateCommand::Initialize, L"2.0.1.0").Succeeded());
    EXPECT_EQ(session->CopyReleaseUpdate().texts[0], L"2.0.1.0");

    // Once closing has begun the answer is the same as if the service did not exist, with the code
    // for failure and not the one for closing that the window size calls use.
    session->BeginDestroy();
    const RuntimeResult closing = session->ExecuteReleaseUpdate(Ops::ReleaseUpdateCommand::CheckNow, L"");
    EXPECT_EQ(closing.code, RuntimeCode::Failed);
    EXPECT_EQ(closing.message, L"Update information is unavailable. Please restart Orvex and try again.");
}

TEST_F(OperationsForwarders, HostDataNeedsTheCoreAndWindowSizesStopOnceDestructionBegins)
{
    {
        const auto withoutCore = Start({}, true, false);
        std::wstring history;
        const RuntimeResult assistant = withoutCore->AssistantHistory(false, history);
        // The code is the one for closing although this session is not closing; a missing core is
        // reported in the same way here.
        EXPECT_EQ(assistant.code, RuntimeCode::Closing);
        EXPECT_EQ(assistant.message, L"The assistant is unavailable. Try again.");
    }
    const auto session = Start();
    // One string serves both directions: with true the call stores it, and with false the call
    // fills it. Loading into a separate string shows that the text really comes back from the
    // session.
    std::wstring history = L"[{\"role\":\"user\",\"text\":\"hello\"}]";
    ASSERT_TRUE(session->AssistantHistory(true, history).Succeeded());
    std::wstring loaded;
    ASSERT_TRUE(session->AssistantHistory(false, loaded).Succeeded());
    EXPECT_EQ(loaded, history);

    ASSERT_TRUE(session->SaveDesktopWindowSize(L"main", 1280, 720).Succeeded());
    std::wstring sizes;
    ASSERT_TRUE(session->LoadDesktopWindowSizes(sizes).Succeeded());
    EXPECT_NE(sizes.find(L"main"), std::wstring::npos);

    session->BeginDestroy();
    // The core object is still there after destruction has begun, so the two refusals below come
    // from the closing state and not from a missing core.
    ASSERT_NE(session->CoreSession(), nullptr);
    const RuntimeResult load = session->LoadDesktopWindowSizes(sizes);
    EXPECT_EQ(load.code, RuntimeCode::Closing);
    EXPECT_EQ(load.message, L"The application is closing.");
    const RuntimeResult save = session->SaveDesktopWindowSize(L"main", 640, 480);
    EXPECT_EQ(save.code, RuntimeCode::Closing);
    EXPECT_EQ(save.message, L"The application is closing.");
}

TEST_F(OperationsForwarders, HelpRoutesAndSoftwareBillsUseTheConfiguredHosts)
{
    // The installation's hosts are process-wide: set for this test only.
    struct HostsGuard
    {
        // Runs even when an assertion leaves the test early. The guard is declared before both
        // sessions, so the override is lifted only after they are gone, and later tests see the
        // usual hosts again.
        ~HostsGuard() { Ops::SetOperationsServiceHostsOverride(nullptr); }
    } guard;
    Ops::OperationsServiceHosts hosts;
    hosts.productWebsiteOrigin = L"https://www.orvex.example";
    hosts.spdxNamespaceOrigin = L"https://spdx.orvex.example";
    // Has to happen before Start, because the service takes the hosts into its configuration when
    // the session sets it up.
    Ops::SetOperationsServiceHostsOverride(&hosts);
    {
        const auto session = Start();
        ASSERT_NE(session->OperationsService(), nullptr);
        const Ops::OperationsHelpRoute route =
            session->ResolveOperationsHelpRoute(Ops::OperationsHelpTarget::HelpCenter);
        // A search backwards from position 0 can only match at the very start, so this tests for
        // the prefix and leaves the rest of the address open.
        EXPECT_EQ(route.url.rfind(L"https://www.orvex.example/", 0), 0U);
        EXPECT_EQ(session->OperationsService()->Config().spdxNamespaceOrigin, L"https://spdx.orvex.example");
    }

    // Without configured hosts the routes have no address.
    Ops::OperationsServiceHosts none;
    // An override with empty hosts differs from passing null: it states that no host is
    // configured, while null removes the override.
    Ops::SetOperationsServiceHostsOverride(&none);
    const auto unconfigured = Start();
    EXPECT_TRUE(unconfigured->ResolveOperationsHelpRoute(Ops::OperationsHelpTarget::HelpCenter).url.empty());
}

TEST_F(OperationsForwarders, TheLateStageWritesHealthSnapshotsAndTheHardwareInventoryFromTheSession)
{
    // A data folder of this test's own: other sessions of the program write theirs too.
    Tests::ScopedEnvironment environment;
    environment.Set("XDG_DATA_HOME", (folder.Path() / "data").string());
    const std::filesystem::path database = folder.Path() / "core.db";
    {
        // The settings are written by a separate core before any session exists, so the session
        // finds the five-second interval in the database when it starts. The two callbacks are
        // fillers that return zeros. The changes must be committed and the core closed before
        // Start opens the same file.
        Core::CoreSession core([](const std::wstring&) { return std::pair<std::uint32_t, std::uint32_t>{}; },
                               [](const Core::SourceDefinitionRecord&) { return std::uint32_t{0}; });
        ASSERT_TRUE(core.Open(database).Succeeded());
        ASSERT_TRUE(core.SetSettingValue(L"diagnostics.healthSnapshotIntervalSeconds", Core::SettingValue::Int64(5))
                        .Succeeded());
        ASSERT_TRUE(core.CommitSettings().Succeeded());
        static_cast<void>(core.Close());
    }
    const auto session = Start();
    ASSERT_NE(session->OperationsService(), nullptr);
    EXPECT_FALSE(session->Outcome().operationsStartupFailed);
    const Ops::OperationsPaths paths = session->OperationsService()->Paths();

    // A file that cannot be opened gives an empty string, so the searches below simply find
    // nothing instead of throwing.
    const auto read = [](const std::filesystem::path& path)
    {
        std::ifstream stream(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    };
    // The health snapshot holds rows only the session's provider builds.
    bool health = false;
    // A steady clock is used so that a change of the system time cannot shorten or stretch the
    // wait. Ninety seconds leave room for many five-second intervals, and the loop ends at the
    // first match.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (!health && std::chrono::steady_clock::now() < deadline)
    {
        // With an error code the listing of a folder that does not exist yet is just empty, and
        // the next pass tries again.
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(paths.diagnosticReports, error))
        {
            const std::string name = entry.path().filename().string();
            // Both the file name and the content must match. A report that is still incomplete is
            // read again on a later pass, and once one has matched no further file is read.
            health = health || (name.rfind("orvex-health-", 0) == 0 &&
                                read(entry.path()).find("Image assets") != std::string::npos);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(health);
    // The inventory log is read once, after the wait for the health snapshot, and not polled for
    // separately.
    EXPECT_NE(read(paths.logs / "orvex-hardware.log").find("Graphics adapter"), std::string::npos);
}

} // namespace
} // namespace Orvex::Native::Runtime
