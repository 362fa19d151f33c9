// Live captions: the request as a session stores it, the starts that are refused, a
// session over a live runtime's master bus (its states, its tap, its stop), the demand
// watcher over a runtime that asks for no captions, and the caption text and samples the
// worker writes.

#include "orvex/runtime/audio.h"
#include "orvex/runtime/lifecycle.h"
#include "tests/abi/lifecycle_test_support.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/tools/speech_test_support.h"
#include "tools/src/speech/SpeechModelLocations.h"
#include "tools/src/speech/SpeechTranscriptionTool.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

namespace Orvex::Native::Tools::Speech
{
namespace
{

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Checks live captions from the smallest parts up to a running session. Plain functions come
// first: cue text, sample conversion and the resolving of a request. The session tests then use a
// tool over a live runtime with one model installed, start sessions by hand and poll snapshots for
// the state they expect. The tool's demand watcher runs from SetUp on and ends sessions the
// runtime has not asked for, so a test that needs a lasting session has to stop the watcher first.
// Session ids count up within one tool, which the tests use to tell sessions apart.
TEST(SpeechLiveCaptionText, CaptionsAreTheCueLinesAndSilenceMarkersAreNone)
{
    Orvex::Tests::TemporaryFolder folder;
    // Two cues are joined by one space, and both kinds of line ending are read. The cue number 12
    // is dropped while the digits in "room 101" stay, so a line is not discarded just for holding
    // digits. Bytes that are not valid UTF-8 give an empty caption, as an empty file does.
    const std::pair<const char*, std::wstring_view> cases[] = {
        {"1\r\n00:00:00,000 --> 00:00:01,000\r\nHello\r\n\r\n2\r\n00:00:01,000 --> 00:00:02,000\r\nworld\r\n", L"Hello world"},
        {"1\n00:00:00,000 --> 00:00:01,000\n [BLANK_AUDIO] \n", L""},
        {"1\n00:00:00,000 --> 00:00:01,000\n(Silence)\n", L""},
        {"12\n00:00:00,000 --> 00:00:01,000\nroom 101\n", L"room 101"},
        {"\xff\xfe", L""},
        {"", L""},
    };
    for (const auto& [file, caption] : cases)
    {
        // The unnamed stream closes at the end of the statement, so the text is on disk before it
        // is read back. Opening truncates what the previous case wrote, and binary mode keeps the
        // line endings as given.
        std::ofstream(folder.Path() / "c.srt", std::ios::binary) << file;
        EXPECT_EQ(CaptionTextFromSrt(folder.Path() / "c.srt"), caption) << file;
    }
    // A file that does not exist gives an empty caption and no exception.
    EXPECT_EQ(CaptionTextFromSrt(folder.Path() / "absent.srt"), L"");
}

TEST(SpeechLiveCaptionText, SamplesBecomeSixteenBitsWithinPlusMinus32767)
{
    // Samples are limited to plus or minus 1 and scaled by 32767, so -2.0 gives -32767 and not
    // -32768. 0.5 scales to 16383.5 and is expected as 16384, while 1/65534 scales to about 0.5
    // and is expected as 0: the results fit halves going to the even neighbour. Not-a-number is
    // pinned to 32767.
    const std::pair<float, std::int16_t> cases[] = {
        {1.5f, 32767}, {0.5f, 16384}, {-1.0f, -32767}, {-2.0f, -32767}, {0.0f, 0},
        {std::numeric_limits<float>::quiet_NaN(), 32767}, {-0.5f, -16384}, {1.0f / 65534.0f, 0},
    };
    for (const auto& [sample, pcm] : cases)
    {
        EXPECT_EQ(LiveCaptionSampleToPcm16(sample), pcm) << sample;
    }
}

TEST(SpeechLiveCaptionRequests, RequestsAreResolvedAsASessionStoresThem)
{
    Orvex::Tests::TemporaryFolder folder;
    // An empty runtime handle is enough here, because resolving a request works on the request and
    // the catalog.
    const SpeechTranscriptionTool tool(OrvexRuntimeHandle{}, folder.Path(), Orvex::Tests::Speech::CompiledCatalog());
    SpeechLiveCaptionRequest request;
    request.language = L" En-US ";
    // Index 0 is Master and the lettered buses follow it, so index 8 is the eighth letter, Bus H.
    // The name is derived because the one given below is blank once trimmed.
    request.audioBusIndex = 8;
    request.audioBusName = L"   ";
    // Below the minimum, so it is raised to 1000. A zero means unset and becomes 2000 instead, as
    // the loop further down shows.
    request.chunkMilliseconds = 500;
    request.tapQueueBlocks = 0;
    const SpeechLiveCaptionRequest resolved = tool.ResolveLiveCaptionRequest(request);
    EXPECT_EQ(resolved.language, L"en-us");
    EXPECT_EQ(resolved.audioBusName, L"Bus H");
    // No model was set, so the request resolves to this default.
    EXPECT_EQ(resolved.modelId, L"smart-bundled-tiny-en");
    EXPECT_EQ(resolved.chunkMilliseconds, 1000u);
    EXPECT_EQ(resolved.tapQueueBlocks, 256u);
    for (const auto& [chunk, expected] : {std::pair{0u, 2000u}, std::pair{1000u, 1000u}, std::pair{1001u, 1001u}})
    {
        request.chunkMilliseconds = chunk;
        EXPECT_EQ(tool.ResolveLiveCaptionRequest(request).chunkMilliseconds, expected);
    }
    // A name that is not blank wins over the index and keeps its case; just the spaces around it
    // go.
    request.audioBusName = L"  Stage  ";
    request.audioBusIndex = 0;
    EXPECT_EQ(tool.ResolveLiveCaptionRequest(request).audioBusName, L"Stage");
    request.audioBusName.clear();
    EXPECT_EQ(tool.ResolveLiveCaptionRequest(request).audioBusName, L"Master");

    // The comparison does not normalize: "EN-US" and "en-us" differ. Requests therefore have to be
    // resolved before they are compared.
    SpeechLiveCaptionRequest other = resolved;
    other.language = L"EN-US";
    EXPECT_FALSE(SpeechTranscriptionTool::LiveCaptionRequestsEqual(resolved, other));
    EXPECT_TRUE(SpeechTranscriptionTool::LiveCaptionRequestsEqual(resolved, resolved));
}

// Holds a live runtime and a tool whose Fast model is already in place, so a start with Fast() has
// nothing left to fail on but the state of the tool.
class SpeechLiveCaptionSession : public OrvexLifecycleTest::LifecycleRuntime
{
protected:
    void SetUp() override
    {
        // Has to come before the tool is made, since the model is copied below the tool's data
        // root.
        environment.Set("XDG_DATA_HOME", dataHome.Path().string());
        LifecycleRuntime::SetUp();
        tool = std::make_unique<SpeechTranscriptionTool>(runtime, Orvex::Tests::Speech::PayloadRoot(), catalog);
        const fs::path installed =
            CatalogModelDirectory(tool->DataRoot(), *FindCatalogModel(catalog(), L"fast-small-en-us-0-15"));
        fs::create_directories(installed);
        fs::copy(Orvex::Tests::Speech::StagedFastModel(), installed,
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }
    void TearDown() override
    {
        // Destroyed while the runtime still exists, because the watcher and any open session use
        // its handle.
        tool.reset();
        LifecycleRuntime::TearDown();
    }
    // A request that would be accepted. Tests change one field of it at a time, so a refusal can
    // be traced to that field.
    static SpeechLiveCaptionRequest Fast()
    {
        SpeechLiveCaptionRequest request;
        request.modelId = L"fast-small-en-us-0-15";
        request.language = L"en-US";
        return request;
    }
    // Returns the last snapshot taken, whether or not the state was reached within 30 seconds, so
    // callers have to check what they get. It polls every 5 ms and can miss a state that lasts for
    // less.
    SpeechLiveCaptionSnapshot WaitFor(SpeechLiveCaptionState state)
    {
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        SpeechLiveCaptionSnapshot snapshot = tool->SnapshotLiveCaptions();
        while (snapshot.state != state && std::chrono::steady_clock::now() < deadline)
        {
            std::this_thread::sleep_for(5ms);
            snapshot = tool->SnapshotLiveCaptions();
        }
        return snapshot;
    }

    Orvex::Tests::TemporaryFolder dataHome;
    Orvex::Tests::ScopedEnvironment environment;
    SpeechCatalogSource catalog = Orvex::Tests::Speech::CompiledCatalog();
    std::unique_ptr<SpeechTranscriptionTool> tool;
};

TEST_F(SpeechLiveCaptionSession, StartsAreRefusedInTheirOrderAndChangeNothing)
{
    struct Case
    {
        const char* name;
        SpeechLiveCaptionRequest request;
        ToolStatusCode code;
        const wchar_t* key;
    };
    // One past index 8, the bus that the resolving test above still gives a name.
    SpeechLiveCaptionRequest bus9 = Fast();
    bus9.audioBusIndex = 9;
    SpeechLiveCaptionRequest unknown = Fast();
    unknown.modelId = L"no-such-model";
    SpeechLiveCaptionRequest assistant = Fast();
    // Takes the first assistant model in the catalog. If there were none, the id would stay empty,
    // resolve to the default and fail the table below with a different key.
    assistant.modelId.clear();
    for (const SpeechCatalogModel& model : catalog())
    {
        if (model.engine == SpeechEngine::Assistant)
        {
            assistant.modelId = model.id;
            break;
        }
    }
    SpeechLiveCaptionRequest hindi = Fast();
    hindi.language = L"hi";
    // An empty id resolves to the Smart default. SetUp installs just the Fast model, so this
    // request is well formed but its files are absent, hence NotFound and not InvalidArgument.
    SpeechLiveCaptionRequest smartDefault = Fast();
    smartDefault.modelId.clear();
    const Case cases[] = {
        {"bus 9", bus9, ToolStatusCode::InvalidArgument, L"native.1410dc81594d21eb"},
        {"unknown model", unknown, ToolStatusCode::InvalidArgument, L"native.52f6c7fd0a6d61f8"},
        {"an assistant model", assistant, ToolStatusCode::InvalidArgument, L"native.e5e533d59552813d"},
        {"a language the model lacks", hindi, ToolStatusCode::InvalidArgument, L"native.44dcf99b402cd1c3"},
        {"the Smart default, not installed here", smartDefault, ToolStatusCode::NotFound, L"native.dc9fe4209ccd3591"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const ToolStatus status = tool->StartLiveCaptionsInternal(c.request, 1);
        EXPECT_EQ(status.code, c.code);
        EXPECT_EQ(status.messageKey, c.key);
        // Session id 0 means that none has been started. Checked after every case, it also shows
        // that a refusal uses up no id.
        EXPECT_EQ(tool->SnapshotLiveCaptions().sessionId, 0u) << "a refused start leaves the state";
    }
    // A running file transcription keeps live captions from starting.
    SpeechTranscriptionRequest file;
    file.inputPath = dataHome.Path() / "x.wav";
    // A nonzero id means the job was accepted. The request after it is the valid one, so the
    // refusal can come just from the running job.
    ASSERT_NE(tool->BeginTranscriptionSnapshot(file, L"auto"), 0u);
    EXPECT_EQ(tool->StartLiveCaptionsInternal(Fast(), 1).messageKey, L"native.554d554bd3cb47ea");
    // Without a runtime nothing can start.
    const SpeechTranscriptionTool detached(OrvexRuntimeHandle{}, Orvex::Tests::Speech::PayloadRoot(), catalog);
    EXPECT_EQ(detached.SnapshotLiveCaptions().state, SpeechLiveCaptionState::Stopped);
}

TEST_F(SpeechLiveCaptionSession, ASessionReadsTheMasterBusUntilItIsStopped)
{
    // The watcher would stop a session the runtime does not ask for.
    tool->StopLiveCaptionDemandWatcher();
    const ToolStatus started = tool->StartLiveCaptionsInternal(Fast(), 7);
    ASSERT_EQ(started.code, ToolStatusCode::Ok) << std::string(started.message.begin(), started.message.end());
    EXPECT_EQ(started.messageKey, L"native.6a300ccb510dc5dd");
    // The same request again is already running; another one conflicts.
    EXPECT_EQ(tool->StartLiveCaptionsInternal(Fast(), 7).messageKey, L"native.2406fb83636dceef");
    // Differs in chunk length alone, which is enough to count as another request.
    SpeechLiveCaptionRequest other = Fast();
    other.chunkMilliseconds = 3000;
    EXPECT_EQ(tool->StartLiveCaptionsInternal(other, 7).code, ToolStatusCode::Conflict);
    // The master bus of an empty workspace is silent: samples are captured, and every
    // silent chunk leaves the session waiting for sound.
    SpeechLiveCaptionSnapshot captured = WaitFor(SpeechLiveCaptionState::Capturing);
    EXPECT_EQ(captured.sessionId, 1u);
    EXPECT_EQ(captured.audioBusName, L"Master");
    EXPECT_EQ(captured.language, L"en-us");
    EXPECT_TRUE(captured.active);
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    SpeechLiveCaptionSnapshot waiting = tool->SnapshotLiveCaptions();
    // State and message are tested together, because the state alone does not say that the wait
    // follows a silent chunk.
    while (!(waiting.state == SpeechLiveCaptionState::WaitingForAudio &&
             waiting.messageKey == L"native.SpeechTranscriptionTool.b6637a6f2c5e") &&
           std::chrono::steady_clock::now() < deadline)
    {
        std::this_thread::sleep_for(5ms);
        waiting = tool->SnapshotLiveCaptions();
    }
    EXPECT_EQ(waiting.messageKey, L"native.SpeechTranscriptionTool.b6637a6f2c5e");
    // At 48000 frames a second, this is one second of sound.
    EXPECT_GE(waiting.capturedFrames, 48000u) << "a chunk of one second or more was read";
    // Silent chunks are read and counted as frames, but none is passed on for transcription.
    EXPECT_EQ(waiting.segmentsTranscribed, 0u);

    ASSERT_EQ(tool->StopLiveCaptions().messageKey, L"native.e41ed90afc116664");
    const SpeechLiveCaptionSnapshot stopped = tool->SnapshotLiveCaptions();
    EXPECT_EQ(stopped.state, SpeechLiveCaptionState::Stopped);
    EXPECT_FALSE(stopped.active);
    // The session's tap is gone: reading it gives nothing.
    std::vector<float> buffer(4096);
    OrvexRuntimeAudioOutputTapReadArgs read{};
    read.size = sizeof(read);
    // The tap's name ends in the session id, so this is the tap of session 1.
    read.tapId = reinterpret_cast<const OrvexRuntimeChar16*>(u"tools.speech.live-caption.1");
    read.samples = buffer.data();
    read.sampleCapacity = 4096;
    // Leaves time for blocks to arrive, so that a tap still open would have something to give.
    std::this_thread::sleep_for(50ms);
    OrvexRuntimeStatus status = orvex_runtime_audio_read_output_tap(runtime, &read);
    // The status is released without looking at its code. The proof is the sequence number, which
    // started at zero in the cleared arguments and must still be zero.
    orvex_runtime_status_dispose(&status);
    EXPECT_EQ(read.blockSequence, 0u);
    // The next session takes the next id.
    ASSERT_EQ(tool->StartLiveCaptionsInternal(Fast(), 8).code, ToolStatusCode::Ok);
    EXPECT_EQ(WaitFor(SpeechLiveCaptionState::Capturing).sessionId, 2u);
    // Cancelling transcriptions ends a live session too, with a message of its own that differs
    // from the one for a plain stop.
    tool->CancelActiveTranscriptions();
    EXPECT_EQ(tool->SnapshotLiveCaptions().messageKey, L"native.fef4555c1491672c");
}

TEST_F(SpeechLiveCaptionSession, TheWatcherStopsASessionTheRuntimeDoesNotAskFor)
{
    // The tool made in SetUp has a runtime, so its watcher polls; an empty workspace asks
    // for no captions, so a session started by hand is stopped within a cycle.
    ASSERT_EQ(tool->StartLiveCaptionsInternal(Fast(), 3).code, ToolStatusCode::Ok);
    const SpeechLiveCaptionSnapshot ended = WaitFor(SpeechLiveCaptionState::Stopped);
    EXPECT_EQ(ended.sessionId, 1u);
    EXPECT_FALSE(ended.active);
    // Gives the watcher time for more cycles, so a wrong restart would show up as session id 2.
    std::this_thread::sleep_for(1200ms);
    const SpeechLiveCaptionSnapshot snapshot = tool->SnapshotLiveCaptions();
    EXPECT_EQ(snapshot.sessionId, 1u) << "no session was started again";
    EXPECT_EQ(snapshot.state, SpeechLiveCaptionState::Stopped);
    // Stopping the watcher has to interrupt its wait between cycles; the bound fails if the call
    // takes 600 ms or more.
    const auto started = std::chrono::steady_clock::now();
    tool->StopLiveCaptionDemandWatcher();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 600ms);
}

} // namespace
} // namespace Orvex::Native::Tools::Speech
