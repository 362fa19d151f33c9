// A replay export over real recordings (frame n has the luma 16 + 2n, with a 440 Hz
// tone) and a running graphics session: the files hold the frames the items' speeds
// reach, their sound resampled with them, transitions that overlap the items, one file
// per group without two sharing a name, and cancellation between and inside files.

#include "runtime/graphics/GraphicsSession.h"
#include "runtime/replay/ReplayBufferManifest.h"
#include "runtime/replay/ReplayExport.h"
#include "tests/replay/ReplayMediaProbe.h"
#include "tests/support/TemporaryFolder.h"

#include "ReplayLumaRecordings.h"
#include "ReplayPlaybackTestSession.h"

#include "foundation/process/ChildProcess.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <vector>

namespace Orvex::Native::Replay
{
namespace
{

using namespace Testing;

// Recordings sit at 5 s on the timeline instead of 0, so a timestamp is never the same number as
// an offset into the file. Mixing up the two would land outside the two seconds of media.
constexpr std::int64_t kRecordingStart = 5 * kSecond;

// The recordings are made once for the suite and only read by the tests, while the graphics
// session, the services and the output folder are built anew for each test. A test may therefore
// change its services or leave files behind without touching the next one.
class ReplayExportFiles : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        folder_ = new Tests::TemporaryFolder();
        input1_ = Record(folder_->Path() / "stream-1.avi", 16);
        // The second input starts at luma 100 instead of 16, so equal frame numbers differ by 84
        // between the inputs and one pixel tells which input is showing. Frame 59 reaches 100 +
        // 118 = 218, which still fits in 8 bits.
        input2_ = Record(folder_->Path() / "stream-2.avi", 100);
        ReplayBufferManifest manifest;
        manifest.sessionFolder = folder_->Path();
        manifest.sessionName = L"col_1";
        manifest.recordingFeed.kind = 3;
        manifest.recordingFeed.sceneId = L"scene-1";
        manifest.maxBytes = 1ull << 30;
        manifest.mediaFileDurationSeconds = 2;
        manifest.width = 320;
        manifest.height = 180;
        manifest.fpsNumerator = 30;
        manifest.fpsDenominator = 1;
        manifest.recordAudio = true;
        manifest.state = 5;
        // The export takes only the recorded picture format from the manifest; the
        // catalog's clips name the media.
        const ReplayResult written = WriteReplayBufferManifest(manifest);
        // The message is a wide string and the test log is narrow, so it is copied character by
        // character; this keeps plain ASCII text only.
        ASSERT_TRUE(written.Succeeded()) << std::string(written.message.begin(), written.message.end());
    }

    static void TearDownTestSuite()
    {
        delete folder_;
        folder_ = nullptr;
    }

    void SetUp() override
    {
        Graphics::GraphicsSessionConfig config;
        // The session runs at 60 frames a second against the recordings' 30. The tests expect 30
        // frames for one second of a clip, so the export has to take its rate from the recording
        // and not from the running session.
        config.frameRateNumerator = 60;
        config.frameRateDenominator = 1;
        graphics_.Start(config);
        services_.ffmpegFolder = FfmpegRoot();
        services_.graphics = &graphics_;
        // The context is acquired when the export calls this, not during setup. Capturing the
        // fixture is valid because services_ is a member of it and cannot outlive it.
        services_.gpuContext = [this] { return graphics_.AcquireNativeGpuContext(); };
        // A new output folder for each test lets the tests expect exact file names, since no
        // earlier test's file can occupy one.
        exports_ = std::make_unique<Tests::TemporaryFolder>();
    }

    void TearDown() override { graphics_.Stop(); }

    // One segment spans the whole file: 5 s to 7 s, which at 30 frames a second is the 60 frames
    // given here. The slot must match the clip's input, as each recording holds a single input.
    static ReplayBufferSegmentSnapshot SegmentFor(const std::filesystem::path& path, std::uint32_t slot)
    {
        ReplayBufferSegmentSnapshot segment;
        segment.path = path;
        segment.startTime = kRecordingStart;
        segment.endTime = kRecordingStart + 2 * kSecond;
        segment.videoFrames = 60;
        segment.audioBlocks = 100;
        segment.inputSlots = {slot};
        return segment;
    }

    // Events e1 (input 1) and e2 (input 2) over 5.5 to 6.5 s of the recordings, and
    // playlists "p/1" and "p 1" that play e1 and then e2 with a 500 ms fade.
    ReplayExportRequest Request() const
    {
        ReplayExportRequest request;
        request.sessionFolder = folder_->Path();
        request.outputFolder = exports_->Path();
        request.catalog = CreateDefaultReplayCatalog(folder_->Path(), L"");
        // Playlists that come with the default catalog are dropped, because an export of all
        // playlists would otherwise write more files than the two added below.
        request.catalog.playlists.clear();
        ReplayClipSnapshot one = MakeClip(L"e1", L"c1", 1, 5, 7);
        ReplayClipSnapshot two = MakeClip(L"e2", L"c2", 2, 5, 7);
        one.session_directory = two.session_directory = folder_->Path();
        // The range runs from 5.5 s to 6.5 s. Half a second into the file is frame 15 and the end
        // point is exclusive, so at full speed the export holds frames 15 to 44, 30 in all. The
        // expected lumas in the tests are built on this.
        one.in_timestamp_ns = two.in_timestamp_ns = kRecordingStart + kSecond / 2;
        one.out_timestamp_ns = two.out_timestamp_ns = kRecordingStart + 3 * kSecond / 2;
        one.speed_percent = two.speed_percent = 100;
        one.segments = {SegmentFor(input1_, 1)};
        two.segments = {SegmentFor(input2_, 2)};
        request.catalog.events = {MakeEvent(L"e1", 1, L"", {one}), MakeEvent(L"e2", 2, L"", {two})};
        for (ReplayEventSnapshot& event : request.catalog.events)
        {
            event.enabled = true;
        }
        for (const wchar_t* id : {L"p/1", L"p 1"})
        {
            ReplayPlaylistSnapshot playlist;
            playlist.playlist_id = id;
            playlist.enabled = true;
            for (std::uint32_t order = 1; order <= 2; ++order)
            {
                ReplayPlaylistItemSnapshot item;
                // Item ids carry the playlist's id, so they differ between the two playlists. The
                // transitions are looked up by item id in one map for the whole request, where a
                // shared id would let one playlist's entry replace the other's.
                item.item_id = std::wstring(id) + L"-" + std::to_wstring(order);
                item.source_clip_id = order == 1 ? L"c1" : L"c2";
                item.sort_order = order;
                item.enabled = true;
                item.in_timestamp_ns = one.in_timestamp_ns;
                item.out_timestamp_ns = one.out_timestamp_ns;
                item.speed_percent = 100;
                playlist.items.push_back(item);
            }
            request.catalog.playlists.push_back(playlist);
            ReplayPlaybackTransitionConfig fade;
            fade.duration_ms = 500;
            fade.graphics.kind = 2;
            // The fade is filed under the second item, the one that comes in. The first item has
            // no entry, so a playlist opens on an unblended frame. At 30 frames a second, 500 ms
            // are 15 frames of overlap.
            request.playlistItemTransitions[std::wstring(id) + L"-2"] = fade;
        }
        request.overwrite = true;
        return request;
    }

    // The centre luma of every decoded frame of a file.
    static std::vector<int> Lumas(const std::filesystem::path& file)
    {
        namespace Process = Orvex::Platform::Process;
        Process::ProcessRunRequest request;
        request.executable = ORVEX_TEST_FFMPEG_PROGRAM;
        request.workingDirectory = file.parent_path();
        // Passthrough keeps ffmpeg from repeating or dropping frames to hold a steady rate, so the
        // number of lumas is the number of frames stored in the file. Warnings stay off and only
        // picture bytes reach standard output.
        request.arguments = {L"-v",      L"error",     L"-nostdin",    L"-i", file.wstring(), L"-map",
                             L"0:v:0",   L"-fps_mode", L"passthrough", L"-f", L"rawvideo",    L"-pix_fmt",
                             L"yuv420p", L"-"};
        std::string bytes;
        // Chunks arrive in whatever sizes the pipe delivers and need not end on a frame, so they
        // are joined first and cut into frames after the process has ended.
        request.standardOutput = [&bytes](std::span<const std::uint8_t> chunk)
        { bytes.append(reinterpret_cast<const char*>(chunk.data()), chunk.size()); };
        request.timeoutMilliseconds = 120'000;
        Process::Run(request);
        std::vector<int> lumas;
        // The luma plane leads each yuv420p frame.
        constexpr std::size_t kFrame = 320 * 180 * 3 / 2;
        // A partial frame at the end is left out. A decode that fails gives an empty or short
        // list, which the callers catch by asserting the size before they read an entry.
        for (std::size_t at = 0; at + kFrame <= bytes.size(); at += kFrame)
        {
            // Row 90, column 160 is the centre of the 320 by 180 plane. The cast matters where
            // char is signed: a luma of 188 would otherwise read as -68.
            lumas.push_back(static_cast<unsigned char>(bytes[at + 90 * 320 + 160]));
        }
        return lumas;
    }

    // Zero crossings of the left channel over one second after the first 0.1 s: twice
    // the tone's frequency.
    static double Frequency(const std::filesystem::path& file)
    {
        const std::vector<float> samples = Tests::Replay::DecodedAudio(ORVEX_TEST_FFMPEG_PROGRAM, file, 0);
        const std::size_t first = 4'800;
        const std::size_t frames = samples.size() / 2;
        std::size_t crossings = 0;
        std::size_t counted = 0;
        // Samples are interleaved stereo, so even indices are the left channel. A one-second clip
        // ends before 48,000 steps are counted: about 43,200 remain after the skipped start, which
        // is why the result is scaled by the steps really taken.
        for (std::size_t i = first + 1; i < frames && counted < 48'000; ++i, ++counted)
        {
            // Zero counts as positive, so a wave that touches zero exactly on a sample, as in
            // -0.1, 0, 0.1, is counted as one crossing and not two.
            crossings += (samples[2 * (i - 1)] < 0.0f) != (samples[2 * i] < 0.0f) ? 1 : 0;
        }
        // A 440 Hz tone crosses zero about 792 times in 43,200 steps, and 792 * 48,000 / 86,400
        // gives 440. A file too short to measure returns 0, which fails the comparison instead of
        // dividing by zero.
        return counted == 0 ? 0.0 : crossings * 48'000.0 / (2.0 * counted);
    }

    inline static Tests::TemporaryFolder* folder_ = nullptr;
    inline static std::filesystem::path input1_;
    inline static std::filesystem::path input2_;
    // Declared before services_, which holds a plain pointer to it: members are destroyed in
    // reverse order, so the session outlives that pointer.
    Graphics::GraphicsSession graphics_;
    ReplayExportServices services_;
    std::unique_ptr<Tests::TemporaryFolder> exports_;
};

TEST_F(ReplayExportFiles, AClipExportsEveryFrameOfItsRangeWithItsSound)
{
    ReplayExportRequest request = Request();
    request.clipId = L"c1";
    // The request names no container, so the file is written as Matroska and the .mov given here
    // is replaced by .mkv; only the folder and stem are kept.
    request.outputFile = exports_->Path() / "clip.mov";
    const ReplayExportResult exported = RunReplayExport(request, services_);
    ASSERT_TRUE(exported.result.Succeeded())
        << std::string(exported.result.message.begin(), exported.result.message.end());
    ASSERT_EQ(exported.files.size(), 1u);
    EXPECT_EQ(exported.files[0].path, exports_->Path() / "clip.mkv");
    EXPECT_EQ(exported.files[0].clipId, L"c1");
    EXPECT_EQ(exported.files[0].eventId, L"e1");
    EXPECT_EQ(exported.videoFrames, 30u);
    const std::vector<int> lumas = Lumas(exported.files[0].path);
    ASSERT_EQ(lumas.size(), 30u);
    for (std::size_t k = 0; k < lumas.size(); ++k)
    {
        // The lumas run from 16 + 30 = 46 to 16 + 88 = 104. Neighbouring frames are 2 apart and
        // the tolerance is 1, so a single skipped, repeated or shifted frame fails here.
        ASSERT_NEAR(lumas[k], 16 + 2 * (15 + static_cast<int>(k)), 1) << k;
    }
    EXPECT_NEAR(Frequency(exported.files[0].path), 440.0, 10.0);
}

TEST_F(ReplayExportFiles, AtHalfSpeedEveryRecordedFrameShowsTwiceAndTheToneDropsAnOctave)
{
    ReplayExportRequest request = Request();
    request.clipId = L"c1";
    // The speed is set on the catalog's clip, as a clip export plays at the clip's own speed. At
    // 50 percent the one-second range lasts two seconds, hence 60 frames.
    request.catalog.events[0].clips[0].speed_percent = 50;
    const ReplayExportResult exported = RunReplayExport(request, services_);
    ASSERT_TRUE(exported.result.Succeeded())
        << std::string(exported.result.message.begin(), exported.result.message.end());
    ASSERT_EQ(exported.files.size(), 1u);
    // With neither an output file nor an export name in the request, the export falls back to this
    // name in the output folder.
    EXPECT_EQ(exported.files[0].path, exports_->Path() / "ReplayExport.mkv");
    const std::vector<int> lumas = Lumas(exported.files[0].path);
    ASSERT_EQ(lumas.size(), 60u);
    for (std::size_t k = 0; k < lumas.size(); ++k)
    {
        // The integer division pairs the output frames: 0 and 1 show recorded frame 15, 58 and 59
        // show frame 44.
        ASSERT_NEAR(lumas[k], 16 + 2 * (15 + static_cast<int>(k / 2)), 1) << k;
    }
    EXPECT_NEAR(Frequency(exported.files[0].path), 220.0, 10.0);
}

TEST_F(ReplayExportFiles, PlaylistsWriteAFileEachWithTheirItemsOverlappingByTheTransition)
{
    ReplayExportRequest request = Request();
    request.scope = 6;
    request.exportName = L"Show";
    std::vector<std::uint64_t> progress;
    request.progress = [&](std::uint64_t done, std::uint64_t total, const std::filesystem::path&)
    {
        // Progress counts finished files, not frames: it is called once after each file, with the
        // total fixed from the start.
        progress.push_back(done);
        EXPECT_EQ(total, 2u);
    };
    const ReplayExportResult exported = RunReplayExport(request, services_);
    ASSERT_TRUE(exported.result.Succeeded())
        << std::string(exported.result.message.begin(), exported.result.message.end());
    ASSERT_EQ(exported.files.size(), 2u);
    // Both ids clean to "p_1"; the second file is set beside the first.
    EXPECT_EQ(exported.files[0].path, exports_->Path() / "Show_p_1.mkv");
    // The request allows overwriting, so the suffix does not come from a file found on disk. Names
    // are also kept apart within one run; otherwise the second playlist would replace the first
    // one's file.
    EXPECT_EQ(exported.files[1].path, exports_->Path() / "Show_p_1_2.mkv");
    EXPECT_EQ(exported.files[1].playlistId, L"p 1");
    EXPECT_EQ(progress, (std::vector<std::uint64_t>{1, 2}));
    for (const ReplayExportFileSnapshot& file : exported.files)
    {
        const std::vector<int> lumas = Lumas(file.path);
        // 30 + 30 frames less the 15 of the fade.
        ASSERT_EQ(lumas.size(), 45u) << file.path;
        EXPECT_NEAR(lumas[0], 16 + 2 * 15, 1);
        EXPECT_NEAR(lumas[44], 100 + 2 * (15 + 29), 1);
        // Inside the fade the picture lies between the two inputs' frames.
        const int outgoing = 16 + 2 * (15 + 22);
        const int incoming = 100 + 2 * (15 + 7);
        // The second item starts at output frame 15, so frame 22 is 7 frames into the fade. It
        // mixes recorded frame 37 of input 1 (luma 90) with frame 22 of input 2 (luma 144). The
        // margin of 5 rules out either picture alone while leaving the exact mix open.
        EXPECT_GT(lumas[22], outgoing + 5);
        EXPECT_LT(lumas[22], incoming - 5);
    }
}

TEST_F(ReplayExportFiles, ACancelBetweenFilesKeepsTheFirstAndOneWhileWritingStopsTheFile)
{
    ReplayExportRequest request = Request();
    request.scope = 6;
    std::atomic<bool> cancel{false};
    request.cancelRequested = [&] { return cancel.load(); };
    // The cancel is raised by the report of the first finished file, so the export meets it before
    // the second file. The result is a cancellation, yet the finished file is still listed and
    // stays on disk.
    request.progress = [&](std::uint64_t, std::uint64_t, const std::filesystem::path&) { cancel = true; };
    const ReplayExportResult between = RunReplayExport(request, services_);
    EXPECT_EQ(between.result.code, ReplayErrorCode::Cancelled);
    EXPECT_EQ(between.result.message, L"Replay export was canceled.");
    ASSERT_EQ(between.files.size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(between.files[0].path));

    request = Request();
    request.clipId = L"c1";
    std::atomic<int> asked{0};
    // The first 20 questions are answered with no, so the export is under way when the cancel
    // comes. From then on the answer stays yes, so each part that asks later sees it too. The
    // counter is atomic because the question may come from more than one thread.
    request.cancelRequested = [&] { return ++asked > 20; };
    const ReplayExportResult inside = RunReplayExport(request, services_);
    EXPECT_EQ(inside.result.code, ReplayErrorCode::Cancelled);
    EXPECT_EQ(inside.result.message, L"Replay export was canceled.");
    EXPECT_TRUE(inside.files.empty());
    // Without sound the picture side watches for the cancel alone.
    request.includeAudio = false;
    // Without the reset the count would already be past 20, and the very first question would
    // cancel before any picture is written.
    asked = 0;
    const ReplayExportResult silent = RunReplayExport(request, services_);
    EXPECT_EQ(silent.result.code, ReplayErrorCode::Cancelled);
    EXPECT_TRUE(silent.files.empty());
}

// These recordings have no master track: asked for it, the export writes the picture
// alone.
TEST_F(ReplayExportFiles, WithoutTheRecordedSoundItAsksForTheFileHoldsThePictureAlone)
{
    ReplayExportRequest request = Request();
    request.clipId = L"c1";
    request.audioSource = kReplayExportAudioMaster;
    request.audioChannels = kReplayExportChannels34;
    const ReplayExportResult exported = RunReplayExport(request, services_);
    ASSERT_TRUE(exported.result.Succeeded())
        << std::string(exported.result.message.begin(), exported.result.message.end());
    ASSERT_EQ(exported.files.size(), 1u);
    // Comparing the whole list also fails on an audio stream that is present but empty. The
    // missing track is no error: the export succeeds with fewer streams.
    EXPECT_EQ(Tests::Replay::Streams(exported.files[0].path), std::vector<std::string>{"h264,video"});
    EXPECT_EQ(exported.audioBlocks, 0u);

    // Without the ffmpeg folder the export is refused even for a valid request. The services
    // belong to this test's fixture, so the change ends with it.
    services_.ffmpegFolder.reset();
    EXPECT_EQ(RunReplayExport(Request(), services_).result.message, L"Replay export is not available.");
}

TEST_F(ReplayExportFiles, AFrameThatNeedsNoCompositionKeepsItsColour)
{
    // A blue-violet picture (Cb 176, Cr 96) whose chroma planes would show any swap or
    // shift on their way to the encoder.
    const std::filesystem::path coloured = exports_->Path() / "colour.avi";
    // The recording is encoded losslessly (-qp 0), so any colour difference measured later arises
    // in the export. Its two seconds at 30 frames match the segment that SegmentFor describes.
    const std::string command =
        std::string("\"") + ORVEX_TEST_FFMPEG_PROGRAM +
        "\" -y -hide_banner -loglevel error -f lavfi -i \"color=c=black:s=320x180:r=30:d=2,format=yuv420p,"
        "geq=lum=120:cb=176:cr=96\" -f lavfi -i \"sine=frequency=440:sample_rate=48000:d=2\" -c:v libx264 -preset "
        "ultrafast -tune zerolatency -bf 0 -qp 0 -g 30 -c:a pcm_f32le -ac 2 \"" +
        coloured.string() + "\"";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    ReplayExportRequest request = Request();
    for (ReplayEventSnapshot& event : request.catalog.events)
    {
        for (ReplayClipSnapshot& clip : event.clips)
        {
            // Both events are pointed at the coloured file while each clip keeps its input slot,
            // so the clip and its segment still agree.
            clip.segments = {SegmentFor(coloured, clip.input_slot)};
        }
    }
    request.clipId = L"c1";
    // The name already ends in .mkv, so the export leaves it as it is and the decode below can
    // open the requested path directly.
    request.outputFile = exports_->Path() / "colour.mkv";
    const ReplayExportResult exported = RunReplayExport(request, services_);
    ASSERT_TRUE(exported.result.Succeeded())
        << std::string(exported.result.message.begin(), exported.result.message.end());

    namespace Process = Orvex::Platform::Process;
    Process::ProcessRunRequest decode;
    decode.executable = ORVEX_TEST_FFMPEG_PROGRAM;
    decode.workingDirectory = exports_->Path();
    decode.arguments = {L"-v",       L"error",   L"-nostdin", L"-i",       request.outputFile.wstring(),
                        L"-frames:v", L"1",       L"-f",       L"rawvideo", L"-pix_fmt",
                        L"yuv420p",   L"-"};
    std::string bytes;
    decode.standardOutput = [&bytes](std::span<const std::uint8_t> chunk)
    { bytes.append(reinterpret_cast<const char*>(chunk.data()), chunk.size()); };
    decode.timeoutMilliseconds = 120'000;
    Process::Run(decode);
    constexpr std::size_t kLuma = 320 * 180;
    constexpr std::size_t kChroma = 160 * 90;
    // One frame is 57,600 luma bytes and two chroma planes of 14,400 each, 86,400 in all. The
    // exact size must hold before the fixed offsets below are read.
    ASSERT_EQ(bytes.size(), kLuma + 2 * kChroma);
    const auto at = [&bytes](std::size_t offset) { return static_cast<int>(static_cast<unsigned char>(bytes[offset])); };
    EXPECT_NEAR(at(90 * 320 + 160), 120, 2);
    // Chroma planes are half size each way, so their centre is row 45, column 80. Cb is read at
    // 57,600 + 7,280 = 64,880 and Cr one plane later at 79,280. The values lie 80 apart, far
    // beyond the tolerance if the planes were exchanged.
    EXPECT_NEAR(at(kLuma + 45 * 160 + 80), 176, 2) << "Cb";
    EXPECT_NEAR(at(kLuma + kChroma + 45 * 160 + 80), 96, 2) << "Cr";
}

} // namespace
} // namespace Orvex::Native::Replay
