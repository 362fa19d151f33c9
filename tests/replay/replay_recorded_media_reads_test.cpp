/*
 * Records short clips with an ffmpeg program and reads them back through the replay video and
 * audio readers, checking that the picture or sample span asked for is what comes out. In most
 * clips the brightness follows the frame number, so a single luma pixel tells which frame was
 * decoded. SegmentOf places a clip on a recording clock, and the fixtures' Read helpers ask for
 * positions on that clock. A read state handed from one read to the next keeps its place, and its
 * diagnostics show when the reader had to seek, open or decode again. Size limits, error
 * conversion and time conversion are checked without recordings.
 */
#include "runtime/replay/ReplayAudioBlockReading.h"
#include "runtime/replay/ReplayVideoFrameReading.h"

#include "runtime/graphics/GraphicsDevice.h"

#include "foundation/platform/ApplicationFolders.h"
#include "platform-linux/gpu/GpuSurface.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <thread>
#include <tuple>

#include <limits>
#include <spawn.h>
#include <string>
#include <sys/wait.h>

namespace Orvex::Native::Replay
{
namespace
{

constexpr std::int64_t kSecond = 1'000'000'000;
// Where the segments start on the recording clock.
constexpr std::int64_t kSegmentStart = 5 * kSecond;

// The readers take their decode components from this folder beside the test executable. It is
// separate from the ffmpeg program that makes the recordings, and an empty path in its place makes
// a read fail as unsupported.
std::filesystem::path FfmpegRoot()
{
    return ::Orvex::Platform::Foundation::ResolveExecutablePath().parent_path() / "Tools" / "ffmpeg";
}

// Frame n of every recording carries the luma 16 + 2n (lossless, so exactly), no
// B-frames and a key frame every `gop` frames.
std::string LumaVideoInput(const std::string& size, int rate, double seconds, const std::string& luma)
{
    // The luma text is a geq expression in which N is the frame number. Its single quotes keep a
    // comma, as in mod(N,256), from being taken as the start of another filter. Both chroma planes
    // stay at 128, so brightness alone differs between frames.
    return "-f lavfi -i \"color=c=black:s=" + size + ":r=" + std::to_string(rate) + ":d=" + std::to_string(seconds) +
           ",format=yuv420p,geq=lum='" + luma + "':cb=128:cr=128\"";
}

// Runs ffmpeg through the shell and waits for it to exit, so the file is finished when the path is
// returned. A failed run is reported with its command line but does not stop the test, and the
// path comes back all the same.
std::filesystem::path Record(const std::filesystem::path& folder, const std::string& name, const std::string& inputs,
                             const std::string& options)
{
    const std::filesystem::path path = folder / name;
    const std::string command = std::string("\"") + ORVEX_TEST_FFMPEG_PROGRAM + "\" -y -hide_banner -loglevel error " +
                                inputs + " " + options + " \"" + path.string() + "\"";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return path;
}

std::string H264(int gop)
{
    // With -qp 0 nothing is quantised away, which lets the tests compare luma for equality instead
    // of within a tolerance. The GOP length decides how far before a wanted frame decoding has to
    // begin.
    return "-c:v libx264 -preset ultrafast -tune zerolatency -bf 0 -qp 0 -g " + std::to_string(gop) + " -keyint_min " +
           std::to_string(gop);
}

// Each segment starts at kSegmentStart, so a test that needs one after another must move the
// second one's start and end itself. The length and frame count are taken as given and not
// measured from the file.
ReplayBufferSegmentSnapshot SegmentOf(const std::filesystem::path& path, std::int64_t length_ns, std::uint64_t frames,
                                      std::uint32_t slot = 1)
{
    ReplayBufferSegmentSnapshot segment;
    segment.path = path;
    segment.startTime = kSegmentStart;
    segment.endTime = kSegmentStart + length_ns;
    segment.videoFrames = frames;
    segment.inputSlots = {slot};
    return segment;
}

int LumaOf(const ReplayDecodedVideoFrame& frame)
{
    // Frames without CPU planes, such as those held in a GPU surface, give -1, which no 8-bit luma
    // can equal. The count is tested first, so planes[0] is not touched when there is none.
    if (frame.plane_count == 0 || frame.planes[0].plane_bytes.empty())
    {
        return -1;
    }
    // Rows are stepped by bytes_per_row because a row may be padded beyond the picture width. For
    // 320 x 180 this is row 90, column 160.
    const auto& plane = frame.planes[0];
    // A pixel in the middle of the picture.
    return plane.plane_bytes[static_cast<std::size_t>(frame.height / 2) * plane.bytes_per_row + frame.width / 2];
}

class ReplayRecordedMediaReads : public ::testing::Test
{
protected:
    ReplayVideoFrameReadResult Read(ReplayVideoReadState& state,
                                    const std::vector<ReplayBufferSegmentSnapshot>& segments, std::int64_t position_ns,
                                    std::uint32_t slot = 1)
    {
        // The readable range is 60 seconds from the segment start, longer than most of the clips,
        // so the range check does not interfere with positions inside a clip. The empty lease is
        // acceptable because frames in any kind of memory will do.
        return ReadReplayVideoFrameAt(state, segments, kSegmentStart, kSegmentStart + 60 * kSecond, position_ns, slot,
                                      ReplayVideoFrameMemoryRequirement::Any, {}, FfmpegRoot());
    }

    // Every frame of a 30 fps recording, in order and then backwards, is the frame asked for.
    void ExpectEveryFrameExact(const ReplayBufferSegmentSnapshot& segment, int frames)
    {
        const std::vector<ReplayBufferSegmentSnapshot> segments = {segment};
        ReplayVideoReadState state;
        for (int n = 0; n < frames; ++n)
        {
            // Multiplying before dividing keeps the rounding error below 1 ns. The extra
            // millisecond puts the position inside frame n, which lasts about 33.3 ms, so small
            // rounding of stored timestamps cannot select frame n - 1.
            const std::int64_t at = kSegmentStart + n * kSecond / 30 + kSecond / 1000;
            const ReplayVideoFrameReadResult read = Read(state, segments, at);
            // A failed ASSERT leaves this helper, not the test that called it, so a test that adds
            // steps after the call would still run them.
            ASSERT_TRUE(read.result.Succeeded()) << n << " " << read.result.message;
            ASSERT_TRUE(read.has_frame) << n;
            // For 90 frames the highest value is 16 + 2 x 89 = 194, which still fits in a byte.
            EXPECT_EQ(LumaOf(read.frame), 16 + 2 * n) << "frame " << n;
            EXPECT_EQ(read.frame.source_path, segment.path);
            EXPECT_LE(read.frame.timestamp_ns, at);
        }
        // The first read accounts for the one seek and the one open. The others must go on
        // decoding from where the last read stopped.
        EXPECT_EQ(state.Diagnostics().seeks, 1u);
        EXPECT_EQ(state.Diagnostics().cursor_opens, 1u);
        // Steps of 7 from frame 89 go down to frame 5. Going back lands at varying distances from
        // the key frames, which are 30 frames apart: frame 82 has to be decoded from frame 60 on.
        for (int n = frames - 1; n >= 0; n -= 7)
        {
            const ReplayVideoFrameReadResult read = Read(state, segments, kSegmentStart + n * kSecond / 30 + 1000);
            ASSERT_TRUE(read.has_frame) << n << " " << read.result.message;
            EXPECT_EQ(LumaOf(read.frame), 16 + 2 * n) << "backwards frame " << n;
        }
    }

    Tests::TemporaryFolder folder_;
};

TEST_F(ReplayRecordedMediaReads, EveryFrameOfAnAviRecordingReadsExactly)
{
    const std::filesystem::path avi =
        Record(folder_.Path(), "stream-1.avi",
               LumaVideoInput("320x180", 30, 3, "16+2*N") + " -f lavfi -i \"sine=frequency=440:sample_rate=48000:d=3\"",
               H264(30) + " -c:a pcm_f32le -ac 2");
    ExpectEveryFrameExact(SegmentOf(avi, 3 * kSecond, 90), 90);
}

TEST_F(ReplayRecordedMediaReads, EveryFrameOfAFragmentedMp4RecordingReadsExactly)
{
    // Here the frame index is spread over fragments that begin at key frames, and the opening moov
    // box holds no samples. ffmpeg may also shift timestamps that would start below zero, yet
    // frame n must still be found n / 30 seconds into the segment.
    const std::filesystem::path mp4 = Record(
        folder_.Path(), "stream-1.mp4",
        LumaVideoInput("320x180", 30, 3, "16+2*N") + " -f lavfi -i \"sine=frequency=440:sample_rate=48000:d=3\"",
        H264(30) +
            " -c:a aac -avoid_negative_ts make_non_negative -movflags +frag_keyframe+empty_moov+default_base_moof");
    ExpectEveryFrameExact(SegmentOf(mp4, 3 * kSecond, 90), 90);
}

TEST_F(ReplayRecordedMediaReads, AReadWithinHalfASecondDecodesForward)
{
    const std::filesystem::path avi =
        Record(folder_.Path(), "stream-1.avi", LumaVideoInput("320x180", 30, 3, "16+2*N"), H264(30));
    const std::vector<ReplayBufferSegmentSnapshot> segments = {SegmentOf(avi, 3 * kSecond, 90)};
    struct Case
    {
        std::int64_t after_ns;
        std::uint64_t seeks;
    };
    // The first read causes one seek. A jump of exactly 500 ms decodes on from there, while one
    // nanosecond more adds a second seek. Both positions fall in frame 15, so the picture must be
    // the same by either route.
    for (const Case entry : {Case{500'000'000, 1}, Case{500'000'001, 2}})
    {
        ReplayVideoReadState state;
        ASSERT_TRUE(Read(state, segments, kSegmentStart).has_frame);
        const ReplayVideoFrameReadResult read = Read(state, segments, kSegmentStart + entry.after_ns);
        ASSERT_TRUE(read.has_frame);
        EXPECT_EQ(LumaOf(read.frame), 16 + 2 * 15);
        EXPECT_EQ(state.Diagnostics().seeks, entry.seeks) << entry.after_ns;
    }

    // The same frame again decodes nothing.
    ReplayVideoReadState state;
    ASSERT_TRUE(Read(state, segments, kSegmentStart + kSecond).has_frame);
    const std::uint64_t decoded = state.Diagnostics().decoded_frames;
    // 1000 ns later is still inside frame 30, so the frame kept by the state answers the read.
    ASSERT_TRUE(Read(state, segments, kSegmentStart + kSecond + 1000).has_frame);
    EXPECT_EQ(state.Diagnostics().decoded_frames, decoded);
    EXPECT_EQ(state.Diagnostics().reused_frames, 1u);
}

// An ffmpeg child that records in real time until it is stopped.
class LiveRecording
{
public:
    LiveRecording(const std::filesystem::path& path, const std::string& inputs, const std::string& options)
    {
        // exec replaces the shell with ffmpeg, so pid_ is the recorder itself and the kill does
        // not leave it running behind a dead shell. -re feeds the input at its own frame rate,
        // which makes the file grow in real time, and -nostdin keeps ffmpeg off the test's
        // terminal.
        const std::string command = std::string("exec \"") + ORVEX_TEST_FFMPEG_PROGRAM +
                                    "\" -y -hide_banner -loglevel error -nostdin -re " + inputs + " " + options +
                                    " \"" + path.string() + "\"";
        const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
        if (::posix_spawn(&pid_, "/bin/sh", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0)
        {
            // After a failed spawn the pid has no dependable value, so it is put back to -1 and
            // the destructor leaves it alone.
            pid_ = -1;
        }
    }
    // A copy would kill and wait for the same child a second time, when its pid might already
    // belong to another process.
    LiveRecording(const LiveRecording&) = delete;
    LiveRecording& operator=(const LiveRecording&) = delete;
    // SIGKILL gives ffmpeg no chance to finish the file. Waiting afterwards reaps the child and
    // makes sure it has stopped writing before the fixture's temporary folder goes away.
    ~LiveRecording()
    {
        if (pid_ > 0)
        {
            ::kill(pid_, SIGKILL);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
    }
    // True once the shell was spawned, which does not mean that ffmpeg has written anything yet.
    // The test has to poll the file for that.
    bool Started() const noexcept { return pid_ > 0; }

private:
    pid_t pid_ = -1;
};

TEST_F(ReplayRecordedMediaReads, FramesOfAnAviStillBeingWrittenReadExactly)
{
    const std::filesystem::path path = folder_.Path() / "live.avi";
    // Wrapping at 110 keeps luma at or below 16 + 2 x 109 = 234. Without it frame 120 would need
    // 256, one more than a byte holds.
    const LiveRecording recording(path, LumaVideoInput("320x180", 30, 60, "16+2*mod(N\\,110)"), H264(30));
    ASSERT_TRUE(recording.Started());
    const std::vector<ReplayBufferSegmentSnapshot> segments = {SegmentOf(path, 60 * kSecond, 1800)};

    // Wait, with a generous bound, until frame 70 has been written.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool written = false;
    while (!written && std::chrono::steady_clock::now() < deadline)
    {
        // A new state for each try means that nothing kept from a shorter version of the file can
        // answer.
        ReplayVideoReadState probe;
        const ReplayVideoFrameReadResult read = Read(probe, segments, kSegmentStart + 72 * kSecond / 30);
        // The probe asks for frame 72 but accepts luma from 156 up, which is frame 70 or later. A
        // read that fails or returns an earlier frame just leads to another wait.
        written = read.has_frame && LumaOf(read.frame) >= 16 + 2 * 70;
        if (!written)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    }
    ASSERT_TRUE(written) << "the live recording did not reach frame 70";

    ReplayVideoReadState state;
    // Going backwards from 70 to 1 in steps of 3 makes the reader find earlier frames in a file
    // whose end is still moving.
    for (int n = 70; n >= 0; n -= 3)
    {
        const ReplayVideoFrameReadResult read = Read(state, segments, kSegmentStart + n * kSecond / 30 + 1000);
        ASSERT_TRUE(read.result.Succeeded()) << n << " " << read.result.message;
        ASSERT_TRUE(read.has_frame) << n;
        EXPECT_EQ(LumaOf(read.frame), 16 + 2 * n) << "frame " << n;
    }
}

TEST_F(ReplayRecordedMediaReads, LateFramesOfA240FpsGopRead)
{
    const std::filesystem::path avi =
        Record(folder_.Path(), "stream-1.avi", LumaVideoInput("160x90", 240, 1.5, "mod(N,256)"), H264(240));
    const std::vector<ReplayBufferSegmentSnapshot> segments = {SegmentOf(avi, 1'500'000'000, 360)};
    ReplayVideoReadState state;
    // Frame 230 belongs to the GOP that starts at frame 0, so 231 frames must be decoded to reach
    // it. Luma equals the frame number here, and 230 is below the wrap at 256.
    const ReplayVideoFrameReadResult read = Read(state, segments, kSegmentStart + 230 * kSecond / 240 + 1000);
    ASSERT_TRUE(read.result.Succeeded()) << read.result.message;
    ASSERT_TRUE(read.has_frame);
    EXPECT_EQ(LumaOf(read.frame), 230);
    // The limit depends on the frame duration. 4,166,667 ns gives 241, enough for the 231 frames
    // above, while the 180 given for 30 fps would be too few.
    EXPECT_EQ(ReplayVideoReadPassLimit(kSecond / 240 + 1), 241u);
    EXPECT_EQ(ReplayVideoReadPassLimit(kSecond / 30), 180u);
}

TEST_F(ReplayRecordedMediaReads, TheSegmentNearestThePositionThatRecordsTheInputIsRead)
{
    const std::filesystem::path first =
        Record(folder_.Path(), "a.avi", LumaVideoInput("320x180", 30, 1, "16"), H264(30));
    const std::filesystem::path other =
        Record(folder_.Path(), "b.avi", LumaVideoInput("320x180", 30, 1, "200"), H264(30));
    // Both segments cover the same second, so the input slot is all that can decide between them.
    // Sharing one state also shows that a frame kept from one file is not returned for the other
    // input.
    ReplayBufferSegmentSnapshot input1 = SegmentOf(first, kSecond, 30, 1);
    ReplayBufferSegmentSnapshot input2 = SegmentOf(other, kSecond, 30, 2);
    ReplayVideoReadState state;
    EXPECT_EQ(LumaOf(Read(state, {input1, input2}, kSegmentStart + 100, 2).frame), 200);
    EXPECT_EQ(LumaOf(Read(state, {input1, input2}, kSegmentStart + 100, 1).frame), 16);
    // An input that no segment recorded is not an error: the read succeeds without a frame.
    const ReplayVideoFrameReadResult none = Read(state, {input1, input2}, kSegmentStart + 100, 3);
    EXPECT_TRUE(none.result.Succeeded());
    EXPECT_FALSE(none.has_frame);
}

TEST_F(ReplayRecordedMediaReads, RefusedReadsCarryTheirMessages)
{
    ReplayVideoReadState state;
    const std::vector<ReplayBufferSegmentSnapshot> missing = {SegmentOf(folder_.Path() / "gone.avi", kSecond, 30)};
    struct Case
    {
        std::int64_t start;
        std::int64_t end;
        std::int64_t position;
        std::filesystem::path root;
        ReplayErrorCode code;
        std::wstring message;
    };
    // The range includes its start but not its end, so position 20 in [10, 20) is refused and so
    // is the empty range. The last two cases use the same absent file: with an empty root the
    // missing components are reported, and with a proper root the failed open is.
    const Case cases[] = {
        {10, 10, 10, FfmpegRoot(), ReplayErrorCode::InvalidArgument, L"Replay video frame read range is invalid."},
        {10, 20, 20, FfmpegRoot(), ReplayErrorCode::InvalidArgument, L"Replay video frame read range is invalid."},
        {10, 20, 9, FfmpegRoot(), ReplayErrorCode::InvalidArgument, L"Replay video frame read range is invalid."},
        {kSegmentStart,
         kSegmentStart + kSecond,
         kSegmentStart,
         {},
         ReplayErrorCode::Unsupported,
         L"Replay video decode components are unavailable."},
        {kSegmentStart, kSegmentStart + kSecond, kSegmentStart, FfmpegRoot(), ReplayErrorCode::StorageFailure,
         L"Replay media file could not be opened."},
    };
    for (const Case& entry : cases)
    {
        const ReplayVideoFrameReadResult read =
            ReadReplayVideoFrameAt(state, missing, entry.start, entry.end, entry.position, 1,
                                   ReplayVideoFrameMemoryRequirement::Any, {}, entry.root);
        EXPECT_EQ(read.result.code, entry.code) << entry.message;
        EXPECT_EQ(read.result.message, entry.message);
        EXPECT_FALSE(read.has_frame);
    }
    // With no segments there is nothing to open, so this counts as a successful read without a
    // frame.
    const ReplayVideoFrameReadResult empty =
        ReadReplayVideoFrameAt(state, {}, 0, kSecond, 0, 1, ReplayVideoFrameMemoryRequirement::Any, {}, FfmpegRoot());
    EXPECT_TRUE(empty.result.Succeeded());
    EXPECT_FALSE(empty.has_frame);
}

TEST_F(ReplayRecordedMediaReads, GpuTextureReadsGiveSurfaceFramesOfTheRequestedPicture)
{
    const std::vector<ReplayBufferSegmentSnapshot> segments = {SegmentOf(
        Record(folder_.Path(), "stream-1.avi", LumaVideoInput("320x180", 30, 1, "16+2*N"), H264(30)), kSecond, 30)};
    const std::unique_ptr<Graphics::GraphicsDevice> device = Graphics::GraphicsDevice::CreateHardware(0);
    ASSERT_TRUE(device && device->Device());
    // The lease is used for each GPU read below, and its adapter is the one the returned surfaces
    // must name.
    const Core::GpuContextLease lease = device->AcquireNativeGpuContext(1);
    ASSERT_TRUE(lease.Available());

    ReplayVideoReadState state;
    std::uint32_t previousSurface = 0;
    // These are the first frame, a jump, its direct neighbour and the last of the 30 frames.
    for (const int n : {0, 10, 11, 29})
    {
        ReplayVideoFrameReadResult read = ReadReplayVideoFrameAt(
            state, segments, kSegmentStart, kSegmentStart + kSecond, kSegmentStart + n * kSecond / 30 + 1000, 1,
            ReplayVideoFrameMemoryRequirement::GpuTexture, lease, FfmpegRoot());
        ASSERT_TRUE(read.result.Succeeded()) << n << " " << read.result.message;
        ASSERT_TRUE(read.has_frame) << n;
        const ReplayDecodedVideoFrame& frame = read.frame;
        // The picture is in the surface, so there are no CPU planes and LumaOf would give -1 for
        // this frame.
        EXPECT_EQ(frame.plane_count, 0u) << n;
        EXPECT_NE(frame.reserved_picture_word, 0u) << n;
        ASSERT_NE(frame.lifetime, nullptr) << n;
        const OrvexGpuTextureResource& resource = frame.gpu_texture.resource;
        EXPECT_EQ(resource.size, 264u);
        EXPECT_EQ(resource.handleKind, ORVEX_GPU_HANDLE_KIND_SURFACE_ID);
        EXPECT_EQ(resource.deviceIdentity.registryId, lease.context.adapter.registryId);
        EXPECT_EQ(frame.gpu_texture.synchronization.size, 48u);
        EXPECT_EQ(frame.gpu_texture.synchronization.kind, ORVEX_GPU_SYNCHRONIZATION_SURFACE_USE);
        // previousSurface starts at 0, so the first pass also checks that the handle is not zero.
        EXPECT_NE(resource.handle, previousSurface) << "every frame has a surface of its own";
        previousSurface = static_cast<std::uint32_t>(resource.handle);

        // The surface holds the picture asked for, published, for as long as the frame lives.
        const std::shared_ptr<Platform::Gpu::Surface> surface =
            Platform::Gpu::Surface::Lookup(static_cast<std::uint32_t>(resource.handle));
        ASSERT_TRUE(surface) << n;
        // The wait value must already equal the surface's publication counter, so whoever waits
        // for it has nothing left to wait for.
        EXPECT_EQ(surface->PublicationCounter(), frame.gpu_texture.synchronization.waitValue);
        EXPECT_EQ(surface->PlaneCount(), resource.planeCount);
        ASSERT_EQ(resource.planeCount, 3u) << "the decoder's three planes";
        const Platform::Gpu::SurfacePlane luma = surface->Plane(0);
        EXPECT_EQ(resource.planes[0].bytesPerRow, luma.bytesPerRow);
        EXPECT_EQ(surface->PlaneData(0)[(frame.height / 2) * luma.bytesPerRow + frame.width / 2], 16 + 2 * n)
            << "frame " << n;
    }
    // The read state keeps its current frame; once it lets go, the surface goes.
    EXPECT_TRUE(Platform::Gpu::Surface::Lookup(previousSurface) != nullptr);
    // Each read result and looked-up surface was local to the loop, so by now the state is what
    // keeps the last surface alive. Reset gives up that hold, and the lookup must then find
    // nothing.
    state.Reset();
    EXPECT_TRUE(Platform::Gpu::Surface::Lookup(previousSurface) == nullptr);

    // Only a lease that cannot be used refuses GPU frames.
    ReplayVideoReadState refused;
    // An empty lease must fail the read with a message and no frame, rather than fall back to a
    // picture in CPU memory.
    const ReplayVideoFrameReadResult noLease =
        ReadReplayVideoFrameAt(refused, segments, kSegmentStart, kSegmentStart + kSecond, kSegmentStart, 1,
                               ReplayVideoFrameMemoryRequirement::GpuTexture, {}, FfmpegRoot());
    EXPECT_EQ(noLease.result.code, ReplayErrorCode::Unsupported);
    EXPECT_EQ(noLease.result.message, L"Replay export requires hardware video decode for this media.");
    EXPECT_FALSE(noLease.has_frame);
}

TEST(ReplayVideoFrameSizes, SidesUpTo16384PixelsAreRead)
{
    // The limit applies to each side separately, so 16385 is refused even beside an allowed side.
    // A zero on either side is refused as well.
    const std::tuple<std::uint32_t, std::uint32_t, bool> cases[] = {
        {16384, 16384, true}, {16385, 16385, false}, {16385, 16384, false}, {16384, 16385, false},
        {1, 1, true},         {0, 1080, false},      {1920, 0, false},
    };
    for (const auto& [width, height, readable] : cases)
    {
        EXPECT_EQ(IsReadableReplayVideoFrameSize(width, height), readable) << width << " x " << height;
    }
}

TEST(ReplayMediaResults, MediaFailuresAndTimesConvert)
{
    using Media::MediaErrorCode;
    // Incomplete, cancelled and invalid-argument failures all become StorageFailure, so a caller
    // cannot tell them apart by code. The text comes from the caller's argument.
    const std::pair<MediaErrorCode, ReplayErrorCode> codes[] = {
        {MediaErrorCode::NotFound, ReplayErrorCode::NotFound},
        {MediaErrorCode::Unavailable, ReplayErrorCode::Unsupported},
        {MediaErrorCode::Incomplete, ReplayErrorCode::StorageFailure},
        {MediaErrorCode::Cancelled, ReplayErrorCode::StorageFailure},
        {MediaErrorCode::OperationFailed, ReplayErrorCode::OperationFailed},
        {MediaErrorCode::InvalidArgument, ReplayErrorCode::StorageFailure},
    };
    for (const auto& [media, replay] : codes)
    {
        Media::MediaResult failed;
        failed.code = media;
        const ReplayResult converted = MediaToReplayResult(failed, L"Replay media file could not be opened.");
        EXPECT_EQ(converted.code, replay);
        EXPECT_EQ(converted.message, L"Replay media file could not be opened.");
    }
    EXPECT_TRUE(MediaToReplayResult(Media::MediaResult{}, L"x").Succeeded());

    OrvexRuntimeMediaTime time{};
    time.size = 32;
    time.value = 1001;
    time.timebaseNumerator = 1;
    time.timebaseDenominator = 30000;
    // 1001 / 30000 seconds is 33,366,666.67 ns, so the result is rounded to the nearest nanosecond
    // and not cut off.
    EXPECT_EQ(MediaTimeToNanoseconds(time), 33'366'667);
    time.timebaseDenominator = 0;
    EXPECT_EQ(MediaTimeToNanoseconds(time), 0);
    time.timebaseDenominator = 1;
    time.value = std::numeric_limits<std::int64_t>::max();
    // A value too large for nanoseconds gives 0 and does not stick at the maximum, just like the
    // zero denominator above.
    EXPECT_EQ(MediaTimeToNanoseconds(time), 0);
    // One second in a valid timebase would convert, but a size below the expected 32 makes the
    // whole time count as 0.
    time.size = 31;
    time.value = 1;
    EXPECT_EQ(MediaTimeToNanoseconds(time), 0);
}

// ---- audio ----

class ReplayRecordedAudioReads : public ::testing::Test
{
protected:
    std::filesystem::path AudioSegment(const std::string& name, int rate, double seconds)
    {
        // The sine source has one channel, and -ac 2 turns it into the stereo that Frames relies
        // on. The audio is recorded next to a plain video stream, so the reader has to pick it
        // out.
        return Record(folder_.Path(), name,
                      LumaVideoInput("320x180", 30, seconds, "16") + " -f lavfi -i \"sine=frequency=440:sample_rate=" +
                          std::to_string(rate) + ":d=" + std::to_string(seconds) + "\"",
                      H264(30) + " -c:a pcm_f32le -ac 2");
    }

    ReplayAudioBlockReadResult Read(ReplayAudioReadState& state,
                                    const std::vector<ReplayBufferSegmentSnapshot>& segments, std::int64_t from,
                                    std::int64_t to, std::uint64_t max_blocks = 64)
    {
        return ReadReplayAudioBlocksInRange(state, segments, kSegmentStart, kSegmentStart + 60 * kSecond, from, to,
                                            max_blocks, 1, 0, FfmpegRoot());
    }

    // Adds up the frames over all blocks, because where the packets are cut is up to the recorder.
    // It also checks that each block holds two samples per frame.
    static std::int64_t Frames(const ReplayAudioBlockReadResult& read)
    {
        std::int64_t frames = 0;
        for (const ReplayDecodedAudioBlock& block : read.blocks)
        {
            frames += block.frame_count;
            EXPECT_EQ(block.samples.size(), static_cast<std::size_t>(block.frame_count) * 2);
        }
        return frames;
    }

    Tests::TemporaryFolder folder_;
};

TEST_F(ReplayRecordedAudioReads, TenMillisecondsAt48kHzAre480Frames)
{
    const std::vector<ReplayBufferSegmentSnapshot> segments = {
        SegmentOf(AudioSegment("a.avi", 48000, 2), 2 * kSecond, 60)};
    ReplayAudioReadState state;
    const ReplayAudioBlockReadResult read = Read(state, segments, kSegmentStart, kSegmentStart + 10'000'000);
    ASSERT_TRUE(read.result.Succeeded()) << read.result.message;
    ASSERT_EQ(read.blocks.size(), 1u);
    // 48,000 x 0.010 = 480. The decoded block is cut to the span, so its start and duration match
    // the request and not the recorded packet.
    EXPECT_EQ(read.blocks[0].frame_count, 480);
    EXPECT_EQ(read.blocks[0].timestamp_ns, kSegmentStart);
    EXPECT_EQ(read.blocks[0].duration_ns, 10'000'000);
    EXPECT_EQ(read.format.sampleRate, 48000u);
    EXPECT_EQ(read.format.channelCount, 2u);

    // The next span continues from the kept block without seeking or decoding.
    const std::uint64_t decoded = state.Diagnostics().decoded_blocks;
    const ReplayAudioBlockReadResult next =
        Read(state, segments, kSegmentStart + 10'000'000, kSegmentStart + 15'000'000);
    ASSERT_EQ(next.blocks.size(), 1u);
    EXPECT_EQ(next.blocks[0].frame_count, 240);
    EXPECT_EQ(next.blocks[0].timestamp_ns, kSegmentStart + 10'000'000);
    // This holds because the first decoded block reaches at least 15 ms, or 720 frames, into the
    // clip, so the 240 new frames are already in memory.
    EXPECT_EQ(state.Diagnostics().decoded_blocks, decoded);
    EXPECT_EQ(state.Diagnostics().seeks, 1u);
}

TEST_F(ReplayRecordedAudioReads, ASpanOverTwoSegmentsReturnsBothInOrder)
{
    ReplayBufferSegmentSnapshot first = SegmentOf(AudioSegment("a.avi", 48000, 1), kSecond, 30);
    ReplayBufferSegmentSnapshot second = SegmentOf(AudioSegment("b.avi", 48000, 1), kSecond, 30);
    // SegmentOf starts both at the same time, so the second is moved to begin exactly where the
    // first ends.
    second.startTime = first.endTime;
    second.endTime = first.endTime + kSecond;
    ReplayAudioReadState state;
    const ReplayAudioBlockReadResult read =
        Read(state, {first, second}, first.endTime - 20'000'000, first.endTime + 20'000'000);
    ASSERT_TRUE(read.result.Succeeded()) << read.result.message;
    ASSERT_GE(read.blocks.size(), 2u);
    EXPECT_EQ(read.blocks.front().source_path, first.path);
    EXPECT_EQ(read.blocks.back().source_path, second.path);
    for (std::size_t i = 0; i < read.blocks.size(); ++i)
    {
        // Indices count through the whole result and do not start again at the second file.
        EXPECT_EQ(read.blocks[i].block_index, static_cast<std::int64_t>(i));
        if (i > 0)
        {
            EXPECT_GE(read.blocks[i].timestamp_ns, read.blocks[i - 1].timestamp_ns);
        }
    }
    // 40 ms at 48 kHz are 1920 frames, 960 from each side of the seam, so nothing is lost or
    // doubled there.
    EXPECT_EQ(Frames(read), 1920);
}

TEST_F(ReplayRecordedAudioReads, TwoSampleRatesInOneSpanFail)
{
    ReplayBufferSegmentSnapshot first = SegmentOf(AudioSegment("a.avi", 48000, 1), kSecond, 30);
    ReplayBufferSegmentSnapshot second = SegmentOf(AudioSegment("b.avi", 44100, 1), kSecond, 30);
    second.startTime = first.endTime;
    second.endTime = first.endTime + kSecond;
    ReplayAudioReadState state;
    const ReplayAudioBlockReadResult read =
        Read(state, {first, second}, first.endTime - 20'000'000, first.endTime + 20'000'000);
    EXPECT_EQ(read.result.code, ReplayErrorCode::InvalidState);
    EXPECT_EQ(read.result.message, L"Replay audio format changed inside the selected range.");
    // Blocks from the first segment are not handed out either once the rate changes from 48,000 to
    // 44,100.
    EXPECT_TRUE(read.blocks.empty());
}

TEST_F(ReplayRecordedAudioReads, SpansWithinASecondOfTheLastDoNotSeek)
{
    const std::vector<ReplayBufferSegmentSnapshot> segments = {
        SegmentOf(AudioSegment("a.avi", 48000, 3), 3 * kSecond, 90)};
    struct Case
    {
        std::int64_t gap_ns;
        std::uint64_t seeks;
    };
    // The gap runs from the start of the first span to the start of the second. Exactly one second
    // is bridged by decoding on, and one nanosecond more costs a second seek.
    for (const Case entry : {Case{kSecond, 1}, Case{kSecond + 1, 2}})
    {
        ReplayAudioReadState state;
        ASSERT_TRUE(Read(state, segments, kSegmentStart, kSegmentStart + 10'000'000).result.Succeeded());
        const std::int64_t from = kSegmentStart + entry.gap_ns;
        const ReplayAudioBlockReadResult read = Read(state, segments, from, from + 10'000'000);
        ASSERT_TRUE(read.result.Succeeded()) << read.result.message;
        // The second case starts 1 ns off the sample grid and must still give 480 frames, neither
        // 479 nor 481.
        EXPECT_EQ(Frames(read), 480);
        EXPECT_EQ(state.Diagnostics().seeks, entry.seeks) << entry.gap_ns;
    }
}

TEST_F(ReplayRecordedAudioReads, ASegmentWithoutAudioGivesNothingAndIsNotReopened)
{
    const std::filesystem::path silent =
        Record(folder_.Path(), "v.avi", LumaVideoInput("320x180", 30, 1, "16"), H264(30));
    const std::vector<ReplayBufferSegmentSnapshot> segments = {SegmentOf(silent, kSecond, 30)};
    ReplayAudioReadState state;
    // The second pass repeats the read with the same state, so the finding that there is no audio
    // must hold without a cursor being opened.
    for (int i = 0; i < 2; ++i)
    {
        const ReplayAudioBlockReadResult read = Read(state, segments, kSegmentStart, kSegmentStart + 10'000'000);
        EXPECT_TRUE(read.result.Succeeded()) << read.result.message;
        EXPECT_TRUE(read.blocks.empty());
        EXPECT_EQ(read.format.size, 0u);
    }
    EXPECT_EQ(state.Diagnostics().cursor_opens, 0u);
}

TEST_F(ReplayRecordedAudioReads, TheBlockCapAndTheSpanAreChecked)
{
    const std::vector<ReplayBufferSegmentSnapshot> segments = {
        SegmentOf(AudioSegment("a.avi", 48000, 2), 2 * kSecond, 60)};
    ReplayAudioReadState state;
    // One second of sound takes more than one block, so a cap of 1 fails the read instead of
    // returning a shortened span.
    const ReplayAudioBlockReadResult capped = Read(state, segments, kSegmentStart, kSegmentStart + kSecond, 1);
    EXPECT_EQ(capped.result.message, L"Replay audio range is too large. Select a shorter range.");
    EXPECT_EQ(Frames(Read(state, segments, kSegmentStart, kSegmentStart + kSecond,
                          std::numeric_limits<std::uint64_t>::max())),
              48000);

    struct Case
    {
        std::int64_t from;
        std::int64_t to;
        std::uint64_t max_blocks;
    };
    // In order: an empty span, one that starts before the readable range, one that ends after it,
    // and a cap of zero blocks.
    const Case invalid[] = {{kSegmentStart, kSegmentStart, 4},
                            {kSegmentStart - 1, kSegmentStart + 5, 4},
                            {kSegmentStart, kSegmentStart + 61 * kSecond, 4},
                            {kSegmentStart, kSegmentStart + 5, 0}};
    for (const Case& entry : invalid)
    {
        EXPECT_EQ(Read(state, segments, entry.from, entry.to, entry.max_blocks).result.message,
                  L"Replay audio block read range is invalid.");
    }
    // A span may end exactly at the end of the range. The clip holds two seconds, so there is no
    // sound here, and that is still a success.
    EXPECT_TRUE(Read(state, segments, kSegmentStart + 59 * kSecond, kSegmentStart + 60 * kSecond).result.Succeeded());
    const ReplayAudioBlockReadResult noRoot = ReadReplayAudioBlocksInRange(
        state, segments, kSegmentStart, kSegmentStart + kSecond, kSegmentStart, kSegmentStart + 5, 4, 1, 0, {});
    EXPECT_EQ(noRoot.result.code, ReplayErrorCode::Unsupported);
}

TEST_F(ReplayRecordedAudioReads, MoreThan4096BlocksAreNeverRead)
{
    // 16 frames a packet: 3,000 blocks a second.
    const std::filesystem::path path =
        Record(folder_.Path(), "small-blocks.avi",
               LumaVideoInput("320x180", 30, 2, "16") + " -f lavfi -i \"sine=frequency=440:sample_rate=48000:d=2\"",
               H264(30) + " -af asetnsamples=n=16 -c:a pcm_f32le -ac 2");
    const std::vector<ReplayBufferSegmentSnapshot> segments = {SegmentOf(path, 2 * kSecond, 60)};
    ReplayAudioReadState state;
    const ReplayAudioBlockReadResult fits = Read(state, segments, kSegmentStart, kSegmentStart + kSecond, 5000);
    ASSERT_TRUE(fits.result.Succeeded()) << fits.result.message;
    EXPECT_EQ(fits.blocks.size(), 3000u);
    EXPECT_EQ(Frames(fits), 48000);
    // 1.4 seconds hold 4200 blocks. A cap of 4097 is exceeded anyway, but 5000 and 2^40 would let
    // them through, so there the fixed limit of 4096 has to refuse the read.
    for (const std::uint64_t max_blocks : {std::uint64_t{4097}, std::uint64_t{5000}, std::uint64_t{1} << 40})
    {
        ReplayAudioReadState fresh;
        const ReplayAudioBlockReadResult capped =
            Read(fresh, segments, kSegmentStart, kSegmentStart + 1'400'000'000, max_blocks);
        EXPECT_EQ(capped.result.message, L"Replay audio range is too large. Select a shorter range.") << max_blocks;
        EXPECT_LE(capped.blocks.size(), 4096u);
    }
}

} // namespace
} // namespace Orvex::Native::Replay
