/*
 * Tests how a stinger's media becomes a clip whose frames are picked by transition progress. The
 * fixture tests encode small files and run them through a hardware device: a build checks the
 * request, the clip's source hands out playbacks, and each playback leases the newest frame due at
 * a progress from 0 to 1. The other tests need no device. They check template paths, the switch
 * point, and how one decoded frame is given its colour and matte regions and its times. Wherever
 * frames are counted by stamp, the first one is 1.
 */
#include "runtime/graphics/GraphicsDevice.h"
#include "runtime/media/stingers/StingerDurations.h"
#include "runtime/media/stingers/StingerVideoClips.h"
#include "tests/media/support/MediaTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <thread>

namespace
{

using namespace Orvex::Native;
using Media::MediaErrorCode;
using Media::StingerPreviewClipRequest;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The extra options go after the input and before the codec options, so they apply to the output
// file, as an output time offset must.
fs::path H264Clip(const std::string& name, const std::string& source, const std::vector<std::string>& extra = {})
{
    std::vector<std::string> arguments = {"-f", "lavfi", "-i", source};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    for (const char* option : {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"})
    {
        arguments.emplace_back(option);
    }
    return Orvex::Tests::Media::MakeMedia(name, arguments);
}

// The time in seconds is value times numerator over denominator. The size must be filled in,
// because a time with size 0 is treated as not given.
OrvexRuntimeMediaTime Time(std::int64_t value, std::uint32_t numerator, std::uint32_t denominator)
{
    OrvexRuntimeMediaTime time{};
    time.size = sizeof(time);
    time.value = value;
    time.timebaseNumerator = numerator;
    time.timebaseDenominator = denominator;
    return time;
}

// A decoded frame as a GPU decoder hands it out, without a real texture behind it.
Media::FfmpegDecodedVideoFrame GpuFrame(std::uint32_t width, std::uint32_t height)
{
    // The time works out at 90000/90000, one second, and the duration at 3000/90000, a thirtieth
    // of a second. The handle only has to be nonzero, and the owner is a plain int that stands in
    // for whatever keeps a real texture alive.
    Media::FfmpegDecodedVideoFrame frame;
    frame.width = width;
    frame.height = height;
    frame.pixelFormat = ORVEX_RUNTIME_PIXEL_FORMAT_NV12;
    frame.presentationTime = Time(90000, 1, 90000);
    frame.duration = Time(3000, 1, 90000);
    frame.gpuTexture.resource.size = sizeof(OrvexGpuTextureResource);
    frame.gpuTexture.resource.handle = 7;
    frame.gpuTexture.owner = std::make_shared<int>(1);
    return frame;
}

class StingerVideoClips : public ::testing::Test
{
protected:
    // A failed ASSERT here makes GoogleTest skip the test body, so the tests can use the device
    // and the lease without checking them again.
    void SetUp() override
    {
        device_ = Graphics::GraphicsDevice::CreateHardware(0);
        ASSERT_TRUE(device_ && device_->Device());
        lease_ = device_->AcquireNativeGpuContext(1);
        ASSERT_TRUE(lease_.Available());
    }

    // The duration is left at its default. Tests that want a fixed pace set it themselves;
    // otherwise the length comes from the media.
    StingerPreviewClipRequest Request(const fs::path& media) const
    {
        StingerPreviewClipRequest request;
        request.runtimePayloadRoot = Orvex::Tests::Media::PayloadRoot();
        request.mediaPath = media.wstring();
        request.gpuContext = lease_;
        return request;
    }

    // Members are destroyed in reverse order, so the lease is given back before the device it came
    // from goes away.
    std::unique_ptr<Graphics::GraphicsDevice> device_;
    Core::GpuContextLease lease_;
};

// The frame a playback shows at `progress` once the decoder has caught up with it.
const Graphics::GraphicsStingerVideoFrame* FrameAt(Graphics::IGraphicsStingerVideoPlayback& playback, double progress,
                                                   std::uint64_t wantedIndex,
                                                   Graphics::GraphicsStingerVideoFrameLease& lease)
{
    // Decoding runs alongside the test, so the wanted frame may not be there on the first call.
    // The loop asks again every 2 ms for up to 30 seconds and returns null on failure or timeout.
    // The returned pointer belongs to the caller's lease, which has to stay alive for as long as
    // the frame is read.
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (true)
    {
        lease = playback.AcquireFrame(progress);
        // A later frame ends the wait as well, so overshooting shows up in the caller's check of
        // the stamp instead of as a timeout.
        if (lease && lease.Frame()->FrameStamp >= wantedIndex)
        {
            break;
        }
        if (playback.Failed() || std::chrono::steady_clock::now() > deadline)
        {
            return nullptr;
        }
        std::this_thread::sleep_for(2ms);
    }
    return lease.Frame();
}

TEST_F(StingerVideoClips, AMediaStingerStreamsEveryFrameOnItsTimeLine)
{
    const fs::path media = H264Clip("stinger-1s.mp4", "testsrc=size=320x240:rate=30:duration=1");
    std::shared_ptr<const Graphics::GraphicsStingerVideoClip> clip;
    const Media::MediaResult built = Media::BuildStingerVideoClip(Request(media), 99, clip);
    ASSERT_TRUE(built.Succeeded()) << std::string(built.message.begin(), built.message.end());
    ASSERT_TRUE(clip && clip->Source);
    EXPECT_FALSE(clip->TrackMatteEnabled);
    EXPECT_TRUE(clip->Source->HasFrame());
    // 30 frames a second for one second.
    EXPECT_EQ(clip->Source->EstimatedFrameCount(), 30u);

    const std::shared_ptr<Graphics::IGraphicsStingerVideoPlayback> playback = clip->Source->CreatePlayback();
    ASSERT_TRUE(playback && playback->HasFrame());
    // The playback lasts the media and a quarter second: 1.25 s.
    Graphics::GraphicsStingerVideoFrameLease first = playback->AcquireFrame(std::nan(""));
    // A progress that is not a number reads as the start and gives the first frame.
    ASSERT_TRUE(first);
    EXPECT_EQ(first.Frame()->FrameStamp, 1u);
    EXPECT_EQ(first.Frame()->Texture.size, sizeof(OrvexGpuTextureResource));
    EXPECT_NE(first.Frame()->Texture.handle, 0u);
    EXPECT_TRUE(first.Frame()->RetainedTexture);
    EXPECT_EQ(first.Frame()->AtlasWidth, 320u);
    EXPECT_EQ(first.Frame()->FillHeight, 240u);

    // 0.4 of 1.25 s is 500 ms: the 16th frame (0.5 s) is the newest one due; the
    // frames before it are skipped in one call.
    Graphics::GraphicsStingerVideoFrameLease middle;
    const Graphics::GraphicsStingerVideoFrame* due = FrameAt(*playback, 0.4, 16, middle);
    ASSERT_NE(due, nullptr);
    // At 30 frames a second the 16th frame begins at 15/30 s, exactly the 500 ms asked for. The
    // exact check matters, since the wait above would also accept a later frame.
    EXPECT_EQ(due->FrameStamp, 16u);
    Graphics::GraphicsStingerVideoFrameLease again = playback->AcquireFrame(0.4);
    // The same progress again returns the very same frame object, not a new copy of it.
    EXPECT_EQ(again.Frame(), middle.Frame());

    // Past the end the last frame stays on screen, and 1.5 reads as 1.
    Graphics::GraphicsStingerVideoFrameLease last;
    // Progress 1 is 1250 ms on this time line, well past the 30th frame, which begins at 29/30 s.
    ASSERT_NE(FrameAt(*playback, 1.5, 30, last), nullptr);
    EXPECT_EQ(last.Frame()->FrameStamp, 30u);
    // The pause gives the decoder time to run into the end of the file, which must neither take
    // the last frame away nor count as a failure.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(playback->AcquireFrame(1.0).Frame(), last.Frame());
    EXPECT_FALSE(playback->Failed());

    // A second playback starts from the beginning again.
    const std::shared_ptr<Graphics::IGraphicsStingerVideoPlayback> replay = clip->Source->CreatePlayback();
    // The first playback is already at its end, so getting frame 1 shows that playbacks share no
    // position. The temporary lease lives until the end of this statement, long enough to read the
    // stamp.
    EXPECT_EQ(replay->AcquireFrame(0.0).Frame()->FrameStamp, 1u);
}

TEST_F(StingerVideoClips, AFirstFrameAtTwoSecondsShowsAtClipTimeZero)
{
    const fs::path media =
        H264Clip("stinger-offset.mkv", "testsrc=size=160x120:rate=10:duration=1", {"-output_ts_offset", "2"});
    StingerPreviewClipRequest request = Request(media);
    request.durationMilliseconds = 1000;
    std::shared_ptr<const Graphics::GraphicsStingerVideoClip> clip;
    ASSERT_TRUE(Media::BuildStingerVideoClip(request, 0, clip).Succeeded());
    const std::shared_ptr<Graphics::IGraphicsStingerVideoPlayback> playback = clip->Source->CreatePlayback();
    Graphics::GraphicsStingerVideoFrameLease lease;
    // Frame 1 is awaited at progress 0 first; were the file's own times used, it would not be due
    // until 2 s.
    ASSERT_NE(FrameAt(*playback, 0.0, 1, lease), nullptr);
    // The fixed duration paces the clip: 0.5 of 1000 ms is the sixth frame (0.5 s),
    // due only when times count from the first frame, not from the file's 2 s.
    const Graphics::GraphicsStingerVideoFrame* half = FrameAt(*playback, 0.5, 6, lease);
    ASSERT_NE(half, nullptr);
    EXPECT_EQ(half->FrameStamp, 6u);
    // 0.45 is 450 ms, before the sixth frame's time of 500 ms, yet that frame stays: a playback
    // does not step back when progress falls.
    EXPECT_EQ(playback->AcquireFrame(0.45).Frame(), half);
}

TEST_F(StingerVideoClips, ASideBySideMatteClipSplitsItsFrameInHalves)
{
    const fs::path media = H264Clip("stinger-matte.mp4", "testsrc=size=1920x16:rate=10:duration=0.5");
    StingerPreviewClipRequest request = Request(media);
    request.trackMatteEnabled = true;
    request.matteLayout = Media::kStingerMatteHorizontal;
    std::shared_ptr<const Graphics::GraphicsStingerVideoClip> clip;
    ASSERT_TRUE(Media::BuildStingerVideoClip(request, 0, clip).Succeeded());
    EXPECT_TRUE(clip->TrackMatteEnabled);
    EXPECT_EQ(clip->MatteLayout, Media::kStingerMatteHorizontal);
    // The playback is a temporary and is gone after this line, so the lease alone has to keep the
    // frame readable for the checks below.
    const Graphics::GraphicsStingerVideoFrameLease lease = clip->Source->CreatePlayback()->AcquireFrame(0.0);
    ASSERT_TRUE(lease);
    // The 1920 pixels are split in two: colour in the left 960, and the matte in the same width
    // starting at x 960.
    EXPECT_EQ(lease.Frame()->FillWidth, 960u);
    EXPECT_EQ(lease.Frame()->MatteWidth, 960u);
    EXPECT_EQ(lease.Frame()->MatteX, 960u);
    EXPECT_EQ(lease.Frame()->AtlasWidth, 1920u);

    // The matte needs a layout; a layout without the matte is ignored.
    request.matteLayout = Media::kStingerMatteNone;
    const Media::MediaResult noLayout = Media::BuildStingerVideoClip(request, 0, clip);
    EXPECT_EQ(noLayout.code, MediaErrorCode::InvalidArgument);
    EXPECT_EQ(noLayout.message, L"Stinger track matte requires a matte layout.");
    // The clip held the earlier build's result until now. A refused build clears it, so callers
    // cannot go on with an old clip by mistake.
    EXPECT_EQ(clip, nullptr);
    request.trackMatteEnabled = false;
    // This layout value is refused when the matte is on, as the table for
    // PopulateStreamingStingerFrame shows. With the matte off it is not looked at.
    request.matteLayout = 3;
    ASSERT_TRUE(Media::BuildStingerVideoClip(request, 0, clip).Succeeded());
    EXPECT_FALSE(clip->TrackMatteEnabled);
}

TEST_F(StingerVideoClips, ABuildRefusesWhatCannotPlay)
{
    const fs::path video = H264Clip("stinger-short.mp4", "testsrc=size=64x64:rate=10:duration=0.3");
    const fs::path audio =
        Orvex::Tests::Media::MakeMedia("stinger-audio.wav", {"-f", "lavfi", "-i", "sine=frequency=440:duration=0.5"});
    struct Case
    {
        const char* name;
        void (*change)(StingerPreviewClipRequest&);
        fs::path media;
        MediaErrorCode code;
        const wchar_t* message;
    };
    // Each case starts from a request that is otherwise complete and spoils one thing, so code and
    // message can be tied to that one cause. Missing input counts as an invalid argument, a
    // payload folder that does not exist as unavailable, and a media file that does not exist as
    // not found.
    const Case cases[] = {
        {"no path", [](StingerPreviewClipRequest& r) { r.mediaPath.clear(); }, video, MediaErrorCode::InvalidArgument,
         L"Stinger transitions require a media file."},
        {"no device", [](StingerPreviewClipRequest& r) { r.gpuContext = {}; }, video, MediaErrorCode::InvalidArgument,
         // The sentence names technical capabilities, so the user reads the general one.
         L"Media operation could not be completed."},
        {"no payload", [](StingerPreviewClipRequest& r) { r.runtimePayloadRoot.clear(); }, video,
         MediaErrorCode::InvalidArgument, L"Stinger transition setup is incomplete."},
        {"no tools", [](StingerPreviewClipRequest& r) { r.runtimePayloadRoot = "/nonexistent-orvex-payload"; }, video,
         MediaErrorCode::Unavailable, L"Stinger transition media support is unavailable."},
        {"audio only", [](StingerPreviewClipRequest&) {}, audio, MediaErrorCode::InvalidArgument,
         L"Stinger transitions require a video media file."},
        {"missing file", [](StingerPreviewClipRequest& r) { r.mediaPath += L".gone"; }, video, MediaErrorCode::NotFound,
         L"Stinger transition media could not be processed."},
    };
    for (const Case& c : cases)
    {
        StingerPreviewClipRequest request = Request(c.media);
        c.change(request);
        // Starts filled, so the null check at the end shows that each refusal clears the output.
        std::shared_ptr<const Graphics::GraphicsStingerVideoClip> clip =
            std::make_shared<Graphics::GraphicsStingerVideoClip>();
        const Media::MediaResult result = Media::BuildStingerVideoClip(request, 0, clip);
        EXPECT_EQ(result.code, c.code) << c.name;
        EXPECT_EQ(result.message, c.message) << c.name;
        EXPECT_EQ(clip, nullptr) << c.name;
    }
}

// The request has neither a device nor a payload folder, and its path does not lead to a real
// file. The build still succeeds, but the clip has no source, so callers must check the source and
// not just the clip.
TEST_F(StingerVideoClips, ATemplateStingerNeedsNoMediaAndNoDevice)
{
    StingerPreviewClipRequest request;
    request.mediaPath = L"/templates/intro.orvextemplet";
    auto prepared = std::make_shared<Media::PreparedTemplateStinger>();
    prepared->transitionInSeconds = 1.2;
    prepared->transitionOutSeconds = 0.8;
    request.templateStinger = prepared;
    std::shared_ptr<const Graphics::GraphicsStingerVideoClip> clip;
    ASSERT_TRUE(Media::BuildStingerVideoClip(request, 0, clip).Succeeded());
    EXPECT_FALSE(clip->Source);
    EXPECT_FALSE(clip->TrackMatteEnabled);
    // The prepared template decides the switch point: 1.2 s in and 0.8 s out make 2 s, and 1.2 / 2
    // is 0.6.
    EXPECT_DOUBLE_EQ(Media::ResolveStingerPreviewSwitchPoint(request, 0), 0.6);
}

TEST_F(StingerVideoClips, TheFixedDurationIsTheMediaAndAQuarterSecond)
{
    const fs::path ten = H264Clip("stinger-10s.mp4", "testsrc=size=64x64:rate=10:duration=10");
    StingerPreviewClipRequest request = Request(ten);
    request.templateStinger = std::make_shared<Media::PreparedTemplateStinger>();
    // Both results start at a wrong nonzero value, so a probe that failed to write them would be
    // noticed.
    std::uint32_t duration = 1;
    std::uint32_t detected = 1;
    ASSERT_TRUE(Media::ProbeStingerFixedDurationMilliseconds(request, duration, &detected).Succeeded());
    // The fixed duration is the media's 10000 ms plus 250 ms, while the detected one is the media
    // alone.
    EXPECT_EQ(duration, 10250u);
    EXPECT_EQ(detected, 10000u);
    // A template left by an earlier probe is gone.
    EXPECT_EQ(request.templateStinger, nullptr);

    StingerPreviewClipRequest empty = Request(ten);
    empty.mediaPath.clear();
    // The variables still hold the values of the successful probe, so this shows that a refusal
    // resets both to 0.
    const Media::MediaResult refused = Media::ProbeStingerFixedDurationMilliseconds(empty, duration, &detected);
    EXPECT_EQ(refused.message, L"Stinger transitions require a media file.");
    EXPECT_EQ(duration, 0u);
    EXPECT_EQ(detected, 0u);

    // The request is told to be a template by the extension of its path, in mixed case, and a
    // template has no media to probe. The detected duration is optional and is left out here.
    StingerPreviewClipRequest motion = Request(ten);
    motion.mediaPath = L"/t/Intro.OrvexTemplet";
    EXPECT_EQ(Media::ProbeStingerFixedDurationMilliseconds(motion, duration).code, MediaErrorCode::InvalidArgument);
    EXPECT_EQ(duration, 0u);
}

TEST(StingerPaths, AMotionTemplateIsToldByItsExtensionInAnyCase)
{
    struct Case
    {
        const wchar_t* path;
        bool motion;
    };
    // Only the part after the last dot of the file name counts. A matching folder name, the bare
    // word without a dot, a longer extension or a second extension behind it does not make a
    // template. The last case puts a letter from outside ASCII into the extension, which must not
    // match either.
    const Case cases[] = {
        {L"/a/intro.orvextemplet", true},
        {L"/a/intro.ORVEXTEMPLET", true},
        {L"C:\\a\\b.OrvexTemplet", true},
        {L"/a/intro.orvextemplet.mp4", false},
        {L"/a/intro.mp4", false},
        {L"/a.orvextemplet/intro", false},
        {L"orvextemplet", false},
        {L"/a/intro.orvextemplets", false},
        {L"/a/intro.\u0130rvextemplet", false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Media::IsMotionTemplateStingerPath(c.path), c.motion) << std::wstring(c.path).size();
    }
}

// The point is a time over the duration or a frame over the frame count, held between 0.001 and
// 0.999 so that a switch never falls on the very start or end.
TEST(StingerSwitchPoint, IsAFractionOfTheClipKeptOffItsEnds)
{
    struct Case
    {
        std::uint32_t pointType;
        std::uint32_t durationMs;
        std::uint32_t pointMs;
        std::uint32_t pointFrame;
        std::uint64_t frameCount;
        double expected;
    };
    // 1500 of 3000 ms is 0.5, and so is frame 45 of 90. 5000 of 3000 ms and frame 900 of 90 both
    // run past the end and stop at 0.999. With a duration or frame count of 0 there is nothing to
    // divide by, and the middle is used. The unknown type 7 is read as a time: 1000 of 4000 ms is
    // 0.25.
    const Case cases[] = {
        {Media::kStingerPointTime, 3000, 1500, 0, 0, 0.5},   {Media::kStingerPointTime, 3000, 0, 0, 0, 0.001},
        {Media::kStingerPointTime, 3000, 5000, 0, 0, 0.999}, {Media::kStingerPointTime, 0, 500, 0, 0, 0.5},
        {Media::kStingerPointFrame, 3000, 0, 45, 90, 0.5},   {Media::kStingerPointFrame, 3000, 0, 10, 0, 0.5},
        {Media::kStingerPointFrame, 0, 0, 900, 90, 0.999},   {7, 4000, 1000, 0, 0, 0.25},
    };
    for (const Case& c : cases)
    {
        StingerPreviewClipRequest request;
        request.pointType = c.pointType;
        request.durationMilliseconds = c.durationMs;
        request.pointMilliseconds = c.pointMs;
        request.pointFrame = c.pointFrame;
        EXPECT_DOUBLE_EQ(Media::ResolveStingerPreviewSwitchPoint(request, c.frameCount), c.expected)
            << c.pointType << " " << c.pointMs << " " << c.pointFrame;
    }
}

TEST(PopulateStreamingStingerFrame, PlacesTheColourAndMatteRegionsOfEachLayout)
{
    struct Case
    {
        bool matte;
        std::uint32_t layout;
        std::uint32_t width;
        std::uint32_t height;
        const wchar_t* refusal;
        std::uint32_t fill[4]; // x, y, width, height
        std::uint32_t matteRegion[4];
    };
    // Without the matte the colour fills the whole frame, and neither odd sizes nor the layout
    // value matter. Layout 1 halves the width and layout 2 the height, so that side must be even:
    // 1920 gives 960 and 960, while 1921 is refused. Layout 4 uses the whole frame for both
    // regions. Layouts 3 and 9 are refused.
    const Case cases[] = {
        {false, 0, 1921, 1081, nullptr, {0, 0, 1921, 1081}, {0, 0, 0, 0}},
        {false, 3, 640, 360, nullptr, {0, 0, 640, 360}, {0, 0, 0, 0}},
        {true, 1, 1920, 1080, nullptr, {0, 0, 960, 1080}, {960, 0, 960, 1080}},
        {true, 2, 1920, 2160, nullptr, {0, 0, 1920, 1080}, {0, 1080, 1920, 1080}},
        {true, 4, 1280, 720, nullptr, {0, 0, 1280, 720}, {0, 0, 1280, 720}},
        {true, 1, 1921, 1080, L"Horizontal track matte requires an even-width side-by-side media frame.", {}, {}},
        {true, 2, 1920, 1081, L"Vertical track matte requires an even-height stacked media frame.", {}, {}},
        {true, 3, 1920, 1080, L"Stinger track matte layout is not supported for same-file matte media.", {}, {}},
        {true, 9, 1920, 1080, L"Stinger track matte layout is not supported for same-file matte media.", {}, {}},
    };
    for (const Case& c : cases)
    {
        StingerPreviewClipRequest request;
        request.trackMatteEnabled = c.matte;
        request.matteLayout = c.layout;
        Media::StreamedStingerFrame frame;
        const Media::MediaResult result =
            Media::PopulateStreamingStingerFrame(request, GpuFrame(c.width, c.height), 3, 0, 0, frame);
        const std::string label =
            std::to_string(c.layout) + " " + std::to_string(c.width) + "x" + std::to_string(c.height);
        if (c.refusal != nullptr)
        {
            EXPECT_EQ(result.code, MediaErrorCode::InvalidArgument) << label;
            EXPECT_EQ(result.message, c.refusal) << label;
            // A refused case has no regions to compare.
            continue;
        }
        ASSERT_TRUE(result.Succeeded()) << label;
        const Graphics::GraphicsStingerVideoFrame& f = frame.frame;
        EXPECT_EQ(f.AtlasWidth, c.width) << label;
        EXPECT_EQ(f.AtlasHeight, c.height) << label;
        // The values are wrapped in std::array because built-in arrays cannot be compared by
        // content.
        EXPECT_EQ((std::array{f.FillX, f.FillY, f.FillWidth, f.FillHeight}),
                  (std::array{c.fill[0], c.fill[1], c.fill[2], c.fill[3]}))
            << label;
        EXPECT_EQ((std::array{f.MatteX, f.MatteY, f.MatteWidth, f.MatteHeight}),
                  (std::array{c.matteRegion[0], c.matteRegion[1], c.matteRegion[2], c.matteRegion[3]}))
            << label;
        // The index passed in comes back unchanged.
        EXPECT_EQ(frame.frameIndex, 3u);
        EXPECT_TRUE(f.RetainedTexture);
    }
}

TEST(PopulateStreamingStingerFrame, TimesCountFromTheClipStartWithFallbacks)
{
    struct Case
    {
        OrvexRuntimeMediaTime presentation;
        OrvexRuntimeMediaTime duration;
        std::uint64_t startOffset;
        std::uint64_t fallback;
        std::uint64_t expectedTime;
        std::uint64_t expectedDuration;
    };
    // Apart from the flag this is a valid time of 5 s, so the fallback below can only come from
    // the flag. The next one differs only in its size of 0.
    OrvexRuntimeMediaTime missing = Time(5, 1, 1);
    missing.flags = ORVEX_RUNTIME_MEDIA_TIME_FLAG_MISSING;
    OrvexRuntimeMediaTime unsized = Time(5, 1, 1);
    unsized.size = 0;
    // In the first case 3 s less the 2 s offset leaves 1 s, and 1/25 s is 40 ms. A negative time,
    // a zero numerator, or a time marked missing or without a size gives the fallback time. An
    // unusable duration becomes a thirtieth of a second, 33333333 ns. The largest 64-bit value in
    // seconds does not fit in nanoseconds and falls back as well. 1001/30000 s is 33366666.67 ns
    // and rounds up to 33366667.
    const Case cases[] = {
        {Time(3, 1, 1), Time(1, 1, 25), 2000000000, 0, 1000000000, 40000000},
        // A frame before the first one's time shows at 0.
        {Time(1, 1, 1), Time(1, 1, 25), 2000000000, 0, 0, 40000000},
        {Time(-1, 1, 1), Time(0, 1, 25), 0, 77, 77, 33333333},
        {Time(1, 0, 1), Time(1, 1, 0), 0, 88, 88, 33333333},
        {missing, missing, 0, 99, 99, 33333333},
        {unsized, Time(-5, 1, 25), 0, 11, 11, 33333333},
        {Time(std::numeric_limits<std::int64_t>::max(), 1, 1), Time(1, 1001, 30000), 0, 5, 5, 33366667},
    };
    for (const Case& c : cases)
    {
        // The frame is acceptable in every other respect, so only the two replaced times can
        // affect the result.
        Media::FfmpegDecodedVideoFrame decoded = GpuFrame(64, 64);
        decoded.presentationTime = c.presentation;
        decoded.duration = c.duration;
        Media::StreamedStingerFrame frame;
        ASSERT_TRUE(Media::PopulateStreamingStingerFrame({}, std::move(decoded), 1, c.startOffset, c.fallback, frame)
                        .Succeeded());
        EXPECT_EQ(frame.presentationTimeNanoseconds, c.expectedTime) << c.presentation.value;
        EXPECT_EQ(frame.durationNanoseconds, c.expectedDuration) << c.presentation.value;
    }
}

TEST(PopulateStreamingStingerFrame, OnlyAGpuFrameIsAccepted)
{
    const auto cpu = []
    {
        Media::FfmpegDecodedVideoFrame frame = GpuFrame(64, 64);
        frame.gpuTexture = {};
        return frame;
    };
    const auto noOwner = []
    {
        // The texture handle is still there, but without an owner nothing would keep the texture
        // alive while the frame is shown.
        Media::FfmpegDecodedVideoFrame frame = GpuFrame(64, 64);
        frame.gpuTexture.owner.reset();
        return frame;
    };
    const auto noFormat = []
    {
        Media::FfmpegDecodedVideoFrame frame = GpuFrame(64, 64);
        frame.pixelFormat = ORVEX_RUNTIME_PIXEL_FORMAT_NONE;
        return frame;
    };
    // The frames are copied out of the list because its elements are const and could not be moved
    // from. The fourth one has a proper texture but no width. All four get the same message and
    // status, so a caller cannot tell from the result which part was lacking.
    for (Media::FfmpegDecodedVideoFrame decoded : {cpu(), noOwner(), noFormat(), GpuFrame(0, 64)})
    {
        Media::StreamedStingerFrame frame;
        const Media::MediaResult result = Media::PopulateStreamingStingerFrame({}, std::move(decoded), 1, 0, 0, frame);
        EXPECT_EQ(result.message, L"Stinger media did not produce the required GPU video frame.");
        EXPECT_EQ(Media::ToRuntimeStatusCode(result.code), 8u);
    }
}

} // namespace
