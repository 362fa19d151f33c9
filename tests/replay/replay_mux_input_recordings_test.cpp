// The input recordings of a replay run over the output layer's mux sessions: where
// their segment files go and what they are called, what a start refuses, and real
// segments of prepared surface frames read back with ffprobe beside their indexes.

#include "foundation/platform/TimeFacts.h"
#include "runtime/replay/ReplayFolders.h"
#include "runtime/replay/ReplayMuxInputRecordings.h"
#include "tests/output/SurfaceFrames.h"
#include "tests/replay/ReplayMediaProbe.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

namespace Orvex::Native::Replay
{
namespace
{

using namespace std::chrono_literals;
namespace Probe = Orvex::Tests::Replay;

constexpr std::uint32_t kWidth = 320;
constexpr std::uint32_t kHeight = 180;

// Derives the scene id from the slot, so inputs with different slots also name different scenes.
ReplayCaptureInputSlot Input(std::uint32_t slot)
{
    ReplayCaptureInputSlot input;
    input.slot = slot;
    input.visualFeed.kind = 3;
    input.visualFeed.sceneId = L"scene-" + std::to_wstring(slot);
    return input;
}

std::filesystem::path StagedFfmpeg()
{
    return std::filesystem::path(ORVEX_TEST_HELPER_DIR) / "Tools" / "ffmpeg";
}

// The least a start needs from the output layer: the flag and the path have to be set together.
Output::OutputDependencySnapshot Available()
{
    Output::OutputDependencySnapshot dependencies;
    dependencies.ffmpegAvailable = true;
    dependencies.ffmpegPath = StagedFfmpeg();
    return dependencies;
}

// Checks the condition before the clock, so one that already holds returns at once. On a timeout
// it returns false and leaves the failure to the caller's assertion.
template <typename Condition> bool WaitFor(Condition condition, std::chrono::seconds bound = 60s)
{
    const auto until = std::chrono::steady_clock::now() + bound;
    while (!condition())
    {
        if (std::chrono::steady_clock::now() >= until)
        {
            return false;
        }
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

TEST(ReplayRecordingFiles, EachKindWritesItsContainerIntoItsInputFolder)
{
    const std::filesystem::path session = "/rec/buffers/Main/1700000000000";
    struct Case
    {
        std::uint32_t kind;
        std::uint32_t slot;
        std::filesystem::path storage;
        std::filesystem::path folder;
        std::wstring name;
    };
    // Instant replay folders use two digits and stop at 99, yet the file name keeps the full slot:
    // 150 goes to input_99 but its name ends in -150. Slot 0 writes straight into the session
    // folder and is named as 1. The replay buffer kind writes AVI and takes its folder from the
    // storage rule, with or without a storage folder of its own.
    const Case cases[] = {
        {kInstantReplayKind, 7, "", session / "input_07", L"stream-20260228-090502-007-7.mp4"},
        {kInstantReplayKind, 150, "", session / "input_99", L"stream-20260228-090502-007-150.mp4"},
        {kInstantReplayKind, 0, "", session, L"stream-20260228-090502-007-1.mp4"},
        {kReplayBufferKind, 3, "", ReplayInputStorageDirectory(session, "", 3), L"stream-20260228-090502-007-3.avi"},
        {kReplayBufferKind, 3, "/fast", ReplayInputStorageDirectory(session, "/fast", 3),
         L"stream-20260228-090502-007-3.avi"},
    };
    Platform::Foundation::LocalCalendarTime time;
    time.year = 2026;
    time.month = 2;
    time.day = 28;
    time.hour = 9;
    time.minute = 5;
    time.second = 2;
    for (const Case& c : cases)
    {
        ReplayCaptureInputSlot input = Input(c.slot);
        input.storageFolder = c.storage;
        EXPECT_EQ(ReplayRecordingInputFolder(c.kind, session, input), c.folder) << c.slot;
        EXPECT_EQ(ReplayRecordingFileName(c.kind, time, 7, c.slot), c.name);
    }
    // The table takes its expected buffer folders from the same function the recordings use, so
    // this check stands apart from it to show that a storage folder leads away from the session
    // folder.
    EXPECT_NE(ReplayInputStorageDirectory(session, "/fast", 3), session) << "the storage folder is used";
    // The sequence number keeps its last three digits, so 1999 becomes 999. A calendar time left
    // at its defaults is written as zeros in the usual widths.
    EXPECT_EQ(ReplayRecordingFileName(kReplayBufferKind, {}, 1999, 2), L"stream-00000000-000000-999-2.avi");
}

TEST(ReplayRecordingFiles, TheWriterQueueHoldsTheBufferOfFramesAndAudioPackets)
{
    struct Case
    {
        std::uint32_t kind;
        std::uint32_t seconds;
        std::uint32_t numerator;
        std::uint32_t denominator;
        bool audio;
        std::uint64_t packets;
    };
    // Two seconds at 30000/1001 are 59.94 frames, counted as 60, and a fixed 128 on top gives 188.
    // Audio adds 400 packets for the instant replay kind and 800 for the buffer kind over the same
    // two seconds, hence 588 and 988. Zero seconds leaves just the 128, and a huge length stops at
    // the largest 32-bit value instead of wrapping round.
    const Case cases[] = {
        {kInstantReplayKind, 2, 30000, 1001, true, 588},
        {kInstantReplayKind, 2, 30000, 1001, false, 188},
        {kReplayBufferKind, 2, 30, 1, true, 988},
        {kReplayBufferKind, 0, 60, 1, true, 128},
        {kReplayBufferKind, 4'294'967'295u, 60, 1, true, 4'294'967'295u},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(ReplayRecordingQueueCapacity(c.kind, c.seconds, c.numerator, c.denominator, c.audio), c.packets)
            << c.kind << " " << c.seconds << " " << c.audio;
    }
}

TEST(ReplayRecordingFiles, OutputResultsBecomeReplayResultsCodeByCode)
{
    using O = Output::OutputErrorCode;
    using R = ReplayErrorCode;
    // The names do not match one to one: Unavailable becomes Unsupported, while Unsupported
    // becomes InvalidArgument, and a timeout counts as InvalidState. The last entry casts a plain
    // number and expects the general failure code.
    const std::pair<O, R> cases[] = {
        {O::InvalidArgument, R::InvalidArgument},
        {O::InvalidState, R::InvalidState},
        {O::NotFound, R::NotFound},
        {O::Unavailable, R::Unsupported},
        {O::Unsupported, R::InvalidArgument},
        {O::Failed, R::OperationFailed},
        {O::TimedOut, R::InvalidState},
        {O::Canceled, R::Cancelled},
        {static_cast<O>(9), R::OperationFailed},
    };
    for (const auto& [output, replay] : cases)
    {
        Output::OutputResult failed = Output::MakeLocalizedOutputResult(output, L"native.b23d2c50980f620f");
        // Set to a value other than zero so that a mapping which drops the system error code is
        // noticed.
        failed.nativeError = 28;
        const ReplayResult mapped = OutputToReplayResult(failed);
        EXPECT_EQ(mapped.code, replay) << static_cast<std::uint32_t>(output);
        EXPECT_EQ(mapped.message, L"Output worker could not start.");
        EXPECT_EQ(mapped.message_key, L"native.b23d2c50980f620f");
        EXPECT_EQ(mapped.native_error, 28u);
    }
    EXPECT_TRUE(OutputToReplayResult(Output::OkOutputResult()).Succeeded());
}

// Recordings of prepared surface frames (a moving picture) on the stand-in GPU the
// software encoder takes.
class ReplayMuxRecordings : public testing::Test
{
protected:
    Tests::TemporaryFolder folder;
    // Belongs to the fixture and is handed to Start, so a test can fill in an earlier span first
    // and read the totals after closing.
    ReplayCaptureCounters counters;
    // Counts the pictures handed out and also serves as each picture's index. It is atomic, like
    // the switch below, so the capture callback may run on another thread than the test.
    std::atomic<std::uint64_t> captures{0};
    std::atomic<bool> failCaptures{false};
    // An empty optional stands for a missing output layer, which is a different refusal from a
    // layer that has no FFmpeg.
    std::optional<Output::OutputDependencySnapshot> dependencies = Available();

    // The callbacks capture the fixture, so a test can change the dependencies or the failure
    // switch after this call. The recordings must not outlive the fixture, which holds because
    // each test keeps them in a local variable.
    std::unique_ptr<ReplayInputRecordings> Make()
    {
        ReplayMuxRecordingsConfig config;
        config.dependencies = [this] { return dependencies; };
        config.captureFrame = [this](const Graphics::DisplayFeedDescriptor&, const std::wstring&, std::uint32_t width,
                                     std::uint32_t height)
        {
            // Returns before the counter moves, so captures counts only the pictures really
            // delivered.
            if (failCaptures)
            {
                Output::OutputVideoFrameCapture none;
                none.result = Output::MakeOutputResult(Output::OutputErrorCode::NotFound, L"No picture.");
                return none;
            }
            return Tests::Output::SurfaceFrame(width, height, captures++);
        };
        config.gpuContext = [] { return Tests::Output::StandInLease(); };
        return MakeReplayMuxInputRecordingsFactory(std::move(config))();
    }

    // A small picture at a plain 30 frames a second keeps encoding quick and the expected times
    // easy to work out. Audio is not switched on here; a test that needs it does so itself.
    ReplayBufferConfig Run(std::uint32_t kind)
    {
        ReplayBufferConfig run;
        run.kind = kind;
        run.sessionName = L"Test Session";
        run.recordingFolder = folder.Path();
        run.width = kWidth;
        run.height = kHeight;
        run.fpsNumerator = 30;
        run.fpsDenominator = 1;
        run.quality = 1;
        run.recordingBufferSeconds = 2;
        return run;
    }
};

TEST_F(ReplayMuxRecordings, AStartRefusesWhatCannotRecordAndLeavesNothingOpen)
{
    struct Case
    {
        const char* name;
        std::function<void(ReplayBufferConfig&, std::vector<ReplayCaptureInputSlot>&)> change;
        std::optional<Output::OutputDependencySnapshot> dependencies;
        ReplayErrorCode code;
        std::wstring message;
        std::wstring key;
    };
    // Left at its defaults, with neither the FFmpeg flag nor a path set.
    Output::OutputDependencySnapshot missing;
    // The first two cases show the same message and differ in code and key. The two bus cases
    // share code and message, so the key alone tells which one was refused, and both turn audio on
    // for their bus setting to matter.
    const Case cases[] = {
        {"no output layer",
         {},
         std::nullopt,
         ReplayErrorCode::InvalidState,
         L"Darara Didir recorder is not available.",
         L"native.0f76b42f0eb46233"},
        {"no FFmpeg",
         {},
         missing,
         ReplayErrorCode::Unsupported,
         L"Darara Didir recorder is not available.",
         L"native.ReplayBufferSession.82af0e77900b"},
        {"no inputs", [](ReplayBufferConfig&, std::vector<ReplayCaptureInputSlot>& inputs) { inputs.clear(); },
         Available(), ReplayErrorCode::InvalidState,
         L"Assign at least one Replay input before starting Darara Didir recording.", L"native.c2d1e7dc39098e83"},
        {"master bus text",
         [](ReplayBufferConfig& run, std::vector<ReplayCaptureInputSlot>&)
         {
             run.recordAudio = true;
             run.settings.masterAudioPrimaryBus = L"Bus:1";
         },
         Available(), ReplayErrorCode::InvalidArgument, L"Replay Master audio channel selection is not valid.",
         L"native.ReplayBufferSession.748734340ac0"},
        {"second master bus equal",
         [](ReplayBufferConfig& run, std::vector<ReplayCaptureInputSlot>&)
         {
             run.recordAudio = true;
             run.settings.masterAudioSecondaryBus = L"AudioBus:0";
         },
         Available(), ReplayErrorCode::InvalidArgument, L"Replay Master audio channel selection is not valid.",
         L"native.ReplayBufferSession.d0708511b23e"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        dependencies = c.dependencies;
        ReplayBufferConfig run = Run(kReplayBufferKind);
        std::vector<ReplayCaptureInputSlot> inputs = {Input(1)};
        // The dependency cases have no change to make, and calling an empty std::function would
        // throw.
        if (c.change)
        {
            c.change(run, inputs);
        }
        std::unique_ptr<ReplayInputRecordings> recordings = Make();
        const ReplayResult refused = recordings->Start(run, inputs, folder.Path(), counters);
        EXPECT_EQ(refused.code, c.code);
        EXPECT_EQ(refused.message, c.message);
        EXPECT_EQ(refused.message_key, c.key);
        // These refusals come before any segment has a file name, so there is nothing for the
        // caller to remove.
        EXPECT_TRUE(recordings->Live().empty());
        EXPECT_TRUE(recordings->MediaFiles().empty());
    }
}

TEST_F(ReplayMuxRecordings, SegmentsHoldEveryIndexedFrameOnTheSessionTimeline)
{
    std::unique_ptr<ReplayInputRecordings> recordings = Make();
    // Slot 7 goes to a numbered folder and slot 0 to the session folder itself. The order of this
    // list is also the order in which Live reports the recordings.
    const std::vector<ReplayCaptureInputSlot> inputs = {Input(7), Input(0)};
    ReplayBufferConfig run = Run(kInstantReplayKind);
    // What a resumed session already holds: the new set starts one frame after it.
    constexpr std::int64_t kInterval = 33'333'333;
    counters.RecordSpan(1'000'000'000, 2'000'000'000);
    ASSERT_TRUE(recordings->Start(run, inputs, folder.Path(), counters).Succeeded());
    std::vector<ReplayLiveRecording> live = recordings->Live();
    ASSERT_EQ(live.size(), 2u);
    // The frame interval is 1'000'000'000 / 30 cut to 33'333'333 ns, so after a span ending at
    // 2'000'000'000 the first segment starts at 2'033'333'333. The gap of one frame keeps old and
    // new pictures from sharing a time.
    EXPECT_EQ(live[0].startTime, 2'000'000'000 + kInterval);
    EXPECT_EQ(live[0].frameInterval, kInterval);
    EXPECT_EQ(live[0].mediaPath.parent_path(), folder.Path() / "input_07");
    EXPECT_EQ(live[1].mediaPath.parent_path(), folder.Path());
    EXPECT_TRUE(live[1].mediaPath.filename().string().ends_with("-1.mp4"));
    // Waits for both inputs, since each one records at its own pace and the checks below cover
    // both files.
    ASSERT_TRUE(
        WaitFor([&] { return recordings->Live()[0].videoFrames >= 20 && recordings->Live()[1].videoFrames >= 20; }));
    std::vector<ReplayBufferSegmentSnapshot> first = recordings->Close(10'000);
    EXPECT_TRUE(recordings->CloseFailure().Succeeded());
    ASSERT_EQ(first.size(), 2u);
    EXPECT_TRUE(recordings->Live().empty());

    // The next set continues after the latest frame captured so far.
    const std::int64_t latest = counters.latestCapturedTime.load();
    // Continue takes no arguments: it opens the next set for the inputs and run given to Start, in
    // new files.
    ASSERT_TRUE(recordings->Continue().Succeeded());
    live = recordings->Live();
    ASSERT_EQ(live.size(), 2u);
    EXPECT_EQ(live[0].startTime, latest + kInterval);
    EXPECT_NE(live[0].mediaPath, first[0].path);
    ASSERT_TRUE(WaitFor([&] { return recordings->Live()[0].videoFrames >= 10; }));
    std::vector<ReplayBufferSegmentSnapshot> second = recordings->Close(10'000);
    ASSERT_EQ(second.size(), 2u);
    // The list keeps the files of closed sets too: two inputs in two sets make four.
    EXPECT_EQ(recordings->MediaFiles().size(), 4u);

    for (const std::vector<ReplayBufferSegmentSnapshot>* set : {&first, &second})
    {
        for (const ReplayBufferSegmentSnapshot& segment : *set)
        {
            SCOPED_TRACE(segment.path.string());
            // The end is worked out from the frame count and not from the clock: 20 frames add
            // 666'666'660 ns to the start.
            EXPECT_EQ(segment.endTime, segment.startTime + static_cast<std::int64_t>(segment.videoFrames) * kInterval);
            EXPECT_EQ(segment.sizeBytes, std::filesystem::file_size(segment.path));
            const std::vector<std::uint64_t> indexed = Probe::VideoIndexTimes(segment.path);
            const std::vector<double> frames = Probe::VideoFrameTimes(segment.path);
            EXPECT_EQ(indexed.size(), segment.videoFrames);
            EXPECT_EQ(frames.size(), indexed.size());
            // Each loop is bounded by its own list, because a difference in length above is
            // reported without ending the test.
            for (std::size_t k = 0; k < indexed.size(); ++k)
            {
                // Index times count from the segment's own start in units of 100 ns. Multiplying
                // before dividing keeps the remainder from adding up: frame 3 is 99'999'999 / 100
                // = 999'999.
                ASSERT_EQ(indexed[k], k * kInterval / 100) << k;
            }
            for (std::size_t k = 0; k < frames.size(); ++k)
            {
                // Compared from the first frame on, as a container may give that one an offset.
                // The margin of just over a millisecond allows for times stored in whole
                // milliseconds, such as 0.033 for 0.0333.
                ASSERT_NEAR(frames[k] - frames.front(), static_cast<double>(k) / 30.0, 0.0011) << k;
            }
            // Video is the only stream because the run leaves audio off.
            EXPECT_EQ(Probe::Streams(segment.path), (std::vector<std::string>{"h264,video"}));
        }
    }
    // The earliest time is still the one filled in before the start, so later segments extend the
    // session's span without moving its beginning.
    EXPECT_EQ(counters.earliestCapturedTime.load(), 1'000'000'000);
    // Every picture delivered by the callback is counted once, over both inputs and both sets.
    EXPECT_EQ(counters.capturedVideoFrames.load(), captures.load());
}

TEST_F(ReplayMuxRecordings, ARecordingStoppedBeforeAnyFrameLeavesNoSegment)
{
    // Set before the start, so not even the first picture arrives. The capture's NotFound comes
    // back as the code of the start, with a message that names the input's slot.
    failCaptures = true;
    std::unique_ptr<ReplayInputRecordings> recordings = Make();
    const ReplayResult refused = recordings->Start(Run(kReplayBufferKind), {Input(2)}, folder.Path(), counters);
    EXPECT_EQ(refused.code, ReplayErrorCode::NotFound);
    EXPECT_EQ(refused.message,
              L"Replay Input 2 is not available. Select an available scene for this input in Replay Settings.");
    EXPECT_TRUE(recordings->Close(1000).empty());
    // Unlike the refusals checked before any file is named, this one comes after the segment's
    // path was chosen. Close reports no segment, but the path stays listed.
    EXPECT_EQ(recordings->MediaFiles().size(), 1u) << "for the caller's rollback";
}

} // namespace
} // namespace Orvex::Native::Replay
