/*
 * Pins the rules that turn configuration words, destination kinds and session counters into output
 * decisions. Plain values go in and results are compared directly; no session, device or process
 * is set up. Most tests walk a table or vary one field of a healthy snapshot, so a failing row
 * points at the rule that moved.
 */
#include "runtime/output/OutputFormatRules.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using namespace Orvex::Native::Output;

TEST(OutputFormatRules, PixelFormatWordsResolveByTheirTable)
{
    // One word is put through five functions that must agree: a high precision word, for example,
    // resolves to packed format 10 or 11, the others to 1 or 2.
    struct Case
    {
        std::wstring word;
        bool supported;
        bool highPrecision;
        OrvexRuntimePixelFormat packed;
        std::wstring rawInput;
        std::wstring output;
    };
    // Matching ignores case but does not trim, so "nv12 " is unknown. Aliases are rewritten for
    // the output, as bgrx becomes bgr0, while BGR0 and NV12 keep the spelling they came with.
    // Unknown words still get usable capture values, format 1 and bgra, and pass through as the
    // output word; only the empty one becomes bgra there. Check support first, since the resolvers
    // do not signal failure.
    const Case cases[] = {
        {L"P010", true, true, 10, L"x2bgr10le", L"p010le"},
        {L"bgrx", true, false, 2, L"bgr0", L"bgr0"},
        {L"BGR0", true, false, 2, L"bgr0", L"BGR0"},
        {L"rgba16_unorm", true, true, 11, L"rgba64le", L"rgba64le"},
        {L"p016", true, true, 11, L"rgba64le", L"p016le"},
        {L"YUVJ420P", true, false, 1, L"bgra", L"yuv420p"},
        {L"NV12", true, false, 1, L"bgra", L"NV12"},
        {L"yuv422p10le", true, true, 10, L"x2bgr10le", L"yuv422p10le"},
        {L"x2rgb10le", true, true, 10, L"x2bgr10le", L"x2bgr10le"},
        {L"", false, false, 1, L"bgra", L"bgra"},
        {L"Gray10", false, false, 1, L"bgra", L"Gray10"},
        {L"nv12 ", false, false, 1, L"bgra", L"nv12 "},
    };
    for (const Case& c : cases)
    {
        // Narrowing character by character is enough because the words in the table are plain
        // ASCII.
        SCOPED_TRACE(testing::Message() << std::string(c.word.begin(), c.word.end()));
        EXPECT_EQ(IsSupportedOutputVideoPixelFormat(c.word), c.supported);
        EXPECT_EQ(IsHighPrecisionOutputVideoPixelFormat(c.word), c.highPrecision);
        EXPECT_EQ(ResolvePackedOutputCapturePixelFormat(c.word), c.packed);
        EXPECT_EQ(ResolveFfmpegRawInputPixelFormat(c.word), c.rawInput);
        EXPECT_EQ(ResolveFfmpegOutputPixelFormat(c.word), c.output);
    }
}

TEST(OutputFormatRules, PackedBytesPerPixel)
{
    // Zero marks a format without a packed pixel size, so a caller must check for it before
    // computing row sizes. The formats the word table resolves to, 1, 2, 10 and 11, have sizes of
    // 4, 4, 4 and 8.
    const std::pair<OrvexRuntimePixelFormat, std::uint32_t> cases[] = {
        {0, 0}, {1, 4}, {2, 4}, {3, 4}, {4, 0}, {9, 0}, {10, 4}, {11, 8}, {12, 8}, {13, 16}, {14, 0},
    };
    for (const auto& [format, bytes] : cases)
    {
        EXPECT_EQ(PackedOutputCaptureBytesPerPixel(format), bytes) << format;
    }
}

TEST(OutputFormatRules, OnlyTheTwoHardwareWordsAreEncoders)
{
    EXPECT_TRUE(IsKnownHardwareOutputVideoEncoder(L"H264_HARDWARE"));
    EXPECT_TRUE(IsSupportedOutputVideoEncoder(L"hevc_hardware"));
    // The whole word has to match apart from case: a trailing space or a missing suffix is enough
    // to fail.
    EXPECT_FALSE(IsKnownHardwareOutputVideoEncoder(L"h264_hardware "));
    EXPECT_FALSE(IsKnownHardwareOutputVideoEncoder(L"h264"));
    EXPECT_FALSE(IsSupportedOutputVideoEncoder(L""));
}

TEST(OutputFormatRules, DestinationKindsDecideFramePaths)
{
    struct Case
    {
        std::uint32_t kind;
        OutputCpuVideoBoundaryKind boundary;
        bool gpu;
    };
    // The two answers are separate rules. Kinds 7 and 13 accept any frame at the CPU boundary yet
    // take no GPU surfaces, so one cannot be derived from the other.
    const Case cases[] = {
        {1, OutputCpuVideoBoundaryKind::AnyFrame, true},   {4, OutputCpuVideoBoundaryKind::AnyFrame, true},
        {5, OutputCpuVideoBoundaryKind::CpuOnly, false},   {6, OutputCpuVideoBoundaryKind::CpuOnly, false},
        {7, OutputCpuVideoBoundaryKind::AnyFrame, false},  {8, OutputCpuVideoBoundaryKind::CpuOnly, false},
        {9, OutputCpuVideoBoundaryKind::AnyFrame, true},   {12, OutputCpuVideoBoundaryKind::AnyFrame, true},
        {13, OutputCpuVideoBoundaryKind::AnyFrame, false},
    };
    for (const Case& c : cases)
    {
        const auto kind = static_cast<OutputDestinationKind>(c.kind);
        EXPECT_EQ(OutputSessionCpuVideoBoundaryKind(kind), c.boundary) << c.kind;
        EXPECT_EQ(OutputSessionSupportsGpuSurfaceSubmission(kind), c.gpu) << c.kind;
    }
}

// Starts from a running session with only the frame counters set, so that a test changes just the
// field whose effect it checks.
OutputSessionSnapshot Running(std::uint64_t submitted, std::uint64_t dropped)
{
    OutputSessionSnapshot snapshot;
    snapshot.state = OutputSessionState::Running;
    snapshot.videoFramesSubmitted = submitted;
    snapshot.droppedVideoFrames = dropped;
    return snapshot;
}

TEST(OutputFormatRules, HealthGradesDropRatiosAndWarnings)
{
    // Counted against submitted plus dropped frames, these are 5 of 100, 1 of 100 and 1 of 200. A
    // session without frames has no ratio and grades as Good.
    EXPECT_EQ(ResolveOutputSessionHealth(Running(95, 5)), OutputSessionHealth::Poor);
    EXPECT_EQ(ResolveOutputSessionHealth(Running(99, 1)), OutputSessionHealth::Fair);
    EXPECT_EQ(ResolveOutputSessionHealth(Running(199, 1)), OutputSessionHealth::Good);
    EXPECT_EQ(ResolveOutputSessionHealth(Running(0, 0)), OutputSessionHealth::Good);

    OutputSessionSnapshot queue = Running(100, 0);
    // A deep encoder queue lowers the grade on its own, without a single dropped frame.
    queue.peakEncoderQueue = 8;
    EXPECT_EQ(ResolveOutputSessionHealth(queue), OutputSessionHealth::Fair);

    OutputSessionSnapshot waiting = Running(0, 0);
    waiting.state = OutputSessionState::Reconnecting;
    // While reconnecting, the connected flag decides: not connected reads as Starting, connected
    // as Poor.
    waiting.connected = false;
    EXPECT_EQ(ResolveOutputSessionHealth(waiting), OutputSessionHealth::Starting);
    waiting.connected = true;
    EXPECT_EQ(ResolveOutputSessionHealth(waiting), OutputSessionHealth::Poor);

    OutputSessionSnapshot paused = Running(95, 5);
    paused.state = OutputSessionState::Paused;
    // Neither the pause nor the missing connection hides the drops: 5 of 100 still grades as Poor.
    paused.connected = false;
    EXPECT_EQ(ResolveOutputSessionHealth(paused), OutputSessionHealth::Poor);

    OutputSessionSnapshot stopping = Running(0, 0);
    stopping.state = OutputSessionState::Stopping;
    EXPECT_EQ(ResolveOutputSessionHealth(stopping), OutputSessionHealth::Idle);
    // One overflow outranks the Idle that a stopping session otherwise reports.
    stopping.queueOverflows = 1;
    EXPECT_EQ(ResolveOutputSessionHealth(stopping), OutputSessionHealth::Poor);

    OutputSessionSnapshot lost = Running(100, 0);
    // None of the remaining snapshots has drops, so the flag or counter alone sets the grade.
    // Losing the primary is worst, a failed backup or an abandoned reconnect is Poor, and a mere
    // retry is Fair.
    lost.primaryLost = true;
    EXPECT_EQ(ResolveOutputSessionHealth(lost), OutputSessionHealth::Critical);
    OutputSessionSnapshot backup = Running(100, 0);
    backup.broadcastBackupFailed = true;
    EXPECT_EQ(ResolveOutputSessionHealth(backup), OutputSessionHealth::Poor);
    OutputSessionSnapshot gaveUp = Running(100, 0);
    gaveUp.reconnectGiveUps = 1;
    EXPECT_EQ(ResolveOutputSessionHealth(gaveUp), OutputSessionHealth::Poor);
    OutputSessionSnapshot retried = Running(100, 0);
    retried.reconnectAttemptTotal = 1;
    EXPECT_EQ(ResolveOutputSessionHealth(retried), OutputSessionHealth::Fair);
}

TEST(OutputFormatRules, DeadlinesRestartInsteadOfCatchingUp)
{
    // The time is read once and passed in, which makes the exact comparisons below possible.
    const OutputClock::time_point now = OutputClock::now();
    const std::chrono::nanoseconds frame(16'666'667);
    // Without a frame length there is nothing to add, and the answer is the current time.
    EXPECT_EQ(NextOutputFrameDeadline(now - frame, std::chrono::nanoseconds(0), now), now);
    EXPECT_EQ(NextOutputFrameDeadline(now - frame, frame, now), now);
    // Five frames behind, the next deadline would lie four frames in the past. The result is now,
    // so the missed frames are not sent in a burst.
    EXPECT_EQ(NextOutputFrameDeadline(now - 5 * frame, frame, now), now);
    // Only a deadline still ahead of the current time is kept as previous plus one frame.
    EXPECT_EQ(NextOutputFrameDeadline(now, frame, now), now + frame);
}

} // namespace
