/*
 * Checks two ways of describing a media file. ProbeMediaFile works inside the process on a loaded
 * runtime and returns one descriptor per usable stream. IsolatedMediaProbe hands the input to a
 * child process, bounded by a time-out and a cancel predicate, and ParseReport turns lines of
 * key=value text into a snapshot. The inputs are the test clip, small files generated on demand
 * and a local listener that never answers.
 */
#include "runtime/media/ffmpeg/FfmpegMediaProbe.h"

#include "runtime/media/ffmpeg/FfmpegInputOptions.h"
#include "runtime/media/ffmpeg/FfmpegLibraries.h"
#include "runtime/media/ffmpeg/FfmpegRuntime.h"
#include "tests/media/support/MediaTestSupport.h"

#include <gtest/gtest.h>


#include <atomic>
#include <fstream>
#include <thread>

namespace
{

using namespace Orvex::Native::Media;
using namespace Orvex::Tests::Media;
namespace fs = std::filesystem;

class MediaProbeTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(runtime_.Load().Succeeded()); }
    FfmpegRuntime runtime_{ToolsRoot()};
};

TEST_F(MediaProbeTest, DescribesUsableStreamsInOrder)
{
    // Copies the clip's own streams and adds a third with seven channels, so that one unusable
    // stream sits beside two usable ones.
    const fs::path withSeven =
        MakeMedia("with-seven.mkv", {"-i", TestClip().string(), "-f", "lavfi", "-i", "sine=duration=1", "-map", "0",
                                     "-map", "1:a", "-c:v", "copy", "-c:a:0", "copy", "-c:a:1", "pcm_s16le", "-ac:a:1", "7"});
    const MediaProbeResult probe = runtime_.ProbeMediaFile(TestClip());
    ASSERT_TRUE(probe.result.Succeeded());
    // The state differs by outcome in these tests: 3 for a described file, 1 for a file without a
    // usable stream and 0 for a path that is a folder.
    EXPECT_EQ(probe.probeState, 3u);
    EXPECT_EQ(probe.path, TestClip());
    EXPECT_NEAR(static_cast<double>(probe.durationNanoseconds), 2e9, 1e8);
    ASSERT_EQ(probe.streams.size(), 2u);
    const CodecStreamDescriptor& video = probe.streams[0];
    EXPECT_EQ(video.streamId, L"stream-0");
    EXPECT_EQ(video.streamKind, 1u);
    EXPECT_EQ(static_cast<std::uint32_t>(video.codecKind), 5u);
    EXPECT_EQ(video.frameCount, 60u);
    EXPECT_EQ(video.videoFormat.size, 128u);
    // This is the probe's description, not a promise about decoding: the interleaved cursor test
    // receives I420 frames from the same clip.
    EXPECT_EQ(video.videoFormat.pixelFormat, ORVEX_RUNTIME_PIXEL_FORMAT_NV12);
    EXPECT_EQ(video.videoFormat.width, 320u);
    EXPECT_EQ(video.videoFormat.planeCount, 2u);
    // The second plane holds colour at half the width, 160 positions for 320 pixels.
    EXPECT_EQ(video.videoFormat.planes[1].horizontalSubsampling, 2u);
    // A size of 0 marks the format that does not apply, here the audio format of a video stream.
    EXPECT_EQ(video.audioFormat.size, 0u);
    const CodecStreamDescriptor& audio = probe.streams[1];
    EXPECT_EQ(audio.streamId, L"stream-1");
    EXPECT_EQ(static_cast<std::uint32_t>(audio.codecKind), 7u);
    EXPECT_EQ(audio.audioFormat.sampleFormat, ORVEX_RUNTIME_AUDIO_SAMPLE_FORMAT_INT16_INTERLEAVED);
    EXPECT_EQ(audio.audioFormat.sampleRate, 44100u);
    EXPECT_EQ(audio.audioFormat.speakerLayout, 2u);
    EXPECT_GT(audio.bitRate, 0);
    // One tick per sample, so audio times can name each sample exactly.
    EXPECT_EQ(audio.timebase.timebaseDenominator, 44100u);

    // The 7-channel stream is left out.
    const MediaProbeResult mixed = runtime_.ProbeMediaFile(withSeven);
    ASSERT_TRUE(mixed.result.Succeeded());
    ASSERT_EQ(mixed.streams.size(), 2u);
    EXPECT_EQ(mixed.streams[1].streamId, L"stream-1");
    // Matroska keeps no frame count: it comes from the duration and the frame rate.
    EXPECT_GE(mixed.streams[0].frameCount, 60u);
    // Rounding up can add one: a container lasting 2.02 seconds, for example, gives 60.6 frames at
    // 30 a second and is reported as 61.
    EXPECT_LE(mixed.streams[0].frameCount, 61u);
}

TEST_F(MediaProbeTest, AVideoFrameCountIsTheStreamsOwnOrTheDurationTimesTheRateRoundedUp)
{
    // Video a little shorter than the audio, so the container lasts exactly as long as
    // the audio; Matroska stores no frame count, MP4 does.
    const auto clip = [](const std::string& name, const std::string& rate, const std::string& videoSeconds,
                         const std::string& audioSeconds)
    {
        // PCM lets the Matroska audio last exactly the seconds asked for, without the padding of
        // an encoder that works in fixed frames. The expected durations below depend on that.
        return MakeMedia(name, {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=" + rate + ":duration=" + videoSeconds,
                                "-f", "lavfi", "-i", "sine=sample_rate=48000:duration=" + audioSeconds, "-c:v", "mpeg4",
                                "-c:a", name.ends_with(".mkv") ? "pcm_s16le" : "aac"});
    };
    struct Case
    {
        const char* name;
        std::filesystem::path file;
        std::int64_t durationNanoseconds;
        std::uint64_t frameCount;
    };
    // At 30000/1001 frames a second, 10 seconds are 299.7 frames and become 300; 20 seconds are
    // 599.4 and become 600. At 25 the product is exactly 250 and must not be pushed to 251. The
    // video itself is a tenth of a second shorter than the audio in these three, so the figure is
    // an estimate from the container's duration and not a count of the frames present.
    const Case cases[] = {
        {"299.7 frames", clip("ntsc-10s.mkv", "30000/1001", "9.9", "10"), 10'000'000'000, 300},
        {"599.4 frames", clip("ntsc-20s.mkv", "30000/1001", "19.9", "20"), 20'000'000'000, 600},
        {"exactly 250 frames", clip("pal-10s.mkv", "25", "9.9", "10"), 10'000'000'000, 250},
        // The estimate would be 50: a stored count of one is the count.
        {"one stored frame", clip("one-frame.mp4", "25", "0.04", "2"), 2'000'000'000, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const MediaProbeResult probe = runtime_.ProbeMediaFile(c.file);
        ASSERT_TRUE(probe.result.Succeeded());
        // Checked before the counts, because the estimates are worked out from this duration.
        ASSERT_EQ(probe.durationNanoseconds, c.durationNanoseconds);
        ASSERT_EQ(probe.streams.size(), 2u);
        EXPECT_EQ(probe.streams[0].streamKind, 1u);
        EXPECT_EQ(probe.streams[0].frameCount, c.frameCount);
        EXPECT_EQ(probe.streams[1].frameCount, 0u) << "audio has no frame count";
    }
}

TEST_F(MediaProbeTest, EightChannelsAreDescribedAndNothingUsableFails)
{
    // Eight channels have a known layout and are described, while the seven-channel file further
    // down yields no stream at all.
    const fs::path eight = MakeMedia("eight.wav", {"-f", "lavfi", "-i", "sine=duration=1", "-ac", "8"});
    const MediaProbeResult probe = runtime_.ProbeMediaFile(eight);
    ASSERT_TRUE(probe.result.Succeeded());
    ASSERT_EQ(probe.streams.size(), 1u);
    EXPECT_EQ(probe.streams[0].audioFormat.speakerLayout, 8u);
    EXPECT_EQ(static_cast<std::uint32_t>(probe.streams[0].codecKind), 8u);

    ScratchFolder scratch;
    std::ofstream(scratch.Path() / "lines.srt") << "1\n00:00:00,000 --> 00:00:01,000\nHello\n\n";
    const fs::path subtitles = MakeMedia("subtitles-only.mkv", {"-i", (scratch.Path() / "lines.srt").string()});
    const MediaProbeResult text = runtime_.ProbeMediaFile(subtitles);
    EXPECT_EQ(text.result.code, MediaErrorCode::InvalidArgument);
    EXPECT_EQ(text.probeState, 1u);

    const fs::path seven = MakeMedia("seven-only.wav", {"-f", "lavfi", "-i", "sine=duration=1", "-ac", "7"});
    const MediaProbeResult none = runtime_.ProbeMediaFile(seven);
    EXPECT_EQ(none.result.code, MediaErrorCode::InvalidArgument);
    EXPECT_EQ(none.probeState, 1u);
    EXPECT_TRUE(none.streams.empty());

    const MediaProbeResult folder = runtime_.ProbeMediaFile(ToolsRoot());
    EXPECT_EQ(folder.result.code, MediaErrorCode::NotFound);
    EXPECT_EQ(folder.probeState, 0u);

    // This runtime was never loaded, and probing does not load it. The path is filled in even
    // though the probe fails.
    const MediaProbeResult unloaded = FfmpegRuntime(ToolsRoot()).ProbeMediaFile(TestClip());
    EXPECT_EQ(unloaded.result.code, MediaErrorCode::InvalidArgument);
    EXPECT_EQ(unloaded.path, TestClip());
}

TEST(MediaProbeCodecTest, CodecIdsMapByName)
{
    // Comparing numbers pins the values themselves, so reordering the enumerators would be noticed
    // here.
    EXPECT_EQ(static_cast<std::uint32_t>(MediaCodecKindFromFfmpeg(AV_CODEC_ID_AV1)), 15u);
    EXPECT_EQ(static_cast<std::uint32_t>(MediaCodecKindFromFfmpeg(AV_CODEC_ID_MJPEGB)), 4u);
    // The eight-channel WAV above reports 8 as well, so PCM codecs with different sample formats
    // share one kind.
    EXPECT_EQ(static_cast<std::uint32_t>(MediaCodecKindFromFfmpeg(AV_CODEC_ID_PCM_F32BE)), 8u);
    EXPECT_EQ(static_cast<std::uint32_t>(MediaCodecKindFromFfmpeg(AV_CODEC_ID_MPEG4)), 23u);
    // A codec without a counterpart maps to None instead of to a similar one.
    EXPECT_EQ(MediaCodecKindFromFfmpeg(AV_CODEC_ID_THEORA), MediaCodecKind::None);
}

TEST(IsolatedMediaProbeTest, ReportsTheClipFromAChild)
{
    IsolatedMediaProbeSnapshot snapshot;
    // Takes the tools folder directly; no runtime has to be loaded in this process first.
    const MediaResult result =
        IsolatedMediaProbe::Probe(ToolsRoot(), TestClip(), snapshot, std::chrono::milliseconds(15000), nullptr);
    ASSERT_TRUE(result.Succeeded());
    // FFmpeg's full list of names for the demuxer is kept as it is, not cut down to one.
    EXPECT_EQ(snapshot.formatName, L"mov,mp4,m4a,3gp,3g2,mj2");
    EXPECT_EQ(snapshot.durationMilliseconds, 2000);
    EXPECT_EQ(snapshot.durationNanoseconds, 2000000000);
    EXPECT_EQ(snapshot.firstVideoWidth, 320u);
    EXPECT_EQ(snapshot.firstVideoHeight, 240u);
    EXPECT_TRUE(snapshot.hasVideo);
    EXPECT_TRUE(snapshot.hasAudio);
}

TEST(IsolatedMediaProbeTest, RefusesWhatItCannotHandTheChild)
{
    IsolatedMediaProbeSnapshot snapshot;
    // The empty folder serves twice: first as a tools folder with no tools in it, then as an input
    // that is not a file. Each mistake has its own message key.
    ScratchFolder empty;
    EXPECT_EQ(IsolatedMediaProbe::Probe(empty.Path(), TestClip(), snapshot, std::chrono::milliseconds(5000), nullptr)
                  .messageKey,
              L"native.59abd6b281116c75");
    EXPECT_EQ(IsolatedMediaProbe::Probe(ToolsRoot(), empty.Path(), snapshot, std::chrono::milliseconds(5000), nullptr)
                  .messageKey,
              L"native.03836640eac78d53");
    FfmpegInputOpenOptions options;
    options.options = {{L"", L"1", false}};
    EXPECT_EQ(IsolatedMediaProbe::Probe(ToolsRoot(), TestClip(), snapshot, std::chrono::milliseconds(5000), &options)
                  .messageKey,
              L"native.mediaProbe.inputOption.invalid");
    // A forced format makes any input text acceptable; this one fails in the child.
    options.options.clear();
    options.formatName = L"mov";
    EXPECT_EQ(IsolatedMediaProbe::Probe(ToolsRoot(), empty.Path(), snapshot, std::chrono::milliseconds(5000), &options)
                  .messageKey,
              L"native.697813eeef222b7e");
    // None of the failed probes above may leave partial results in the snapshot.
    EXPECT_TRUE(snapshot.formatName.empty());
}

TEST(IsolatedMediaProbeTest, ASilentPeerRunsIntoTheTimeOutAndAPredicateCancels)
{
    const SilentLoopbackListener listener;
    const std::string url = listener.Url();

    IsolatedMediaProbeSnapshot snapshot;
    // The peer accepts and stays silent, so the time limit ends the probe. The key is the same one
    // that a failure inside the child gives.
    EXPECT_EQ(IsolatedMediaProbe::Probe(ToolsRoot(), url, snapshot, std::chrono::milliseconds(5000), nullptr).messageKey,
              L"native.697813eeef222b7e");

    std::atomic<int> polls{0};
    FfmpegInputOpenOptions options;
    // The first four polls let the probe run and the fifth stops it. The limit of 60 seconds is
    // far away, so the end must come from the predicate, which the separate Cancelled code
    // confirms.
    options.shouldInterrupt = [&] { return ++polls > 4; };
    const MediaResult cancelled =
        IsolatedMediaProbe::Probe(ToolsRoot(), url, snapshot, std::chrono::milliseconds(60000), &options);
    EXPECT_EQ(cancelled.code, MediaErrorCode::Cancelled);
    EXPECT_EQ(cancelled.messageKey, L"native.mediaProbe.canceled");
}

TEST(IsolatedMediaProbeTest, ParsesTheReport)
{
    IsolatedMediaProbeSnapshot snapshot;
    // Mixes line endings, blank lines, padding around a value, an unknown key and a last line
    // without a line break. The first video size stays 1920 by 1080 while the largest grows to
    // 3840 by 2160. The height of 99999999999 does not fit in 32 bits and must not replace 2160.
    IsolatedMediaProbe::ParseReport("codec_type=audio\r\n\r\ncodec_type=video\nwidth=1920\nheight=1080\n"
                                    "codec_type=video\nwidth=3840\nheight=2160\nwidth=12x\nheight=99999999999\n"
                                    "  format_name= matroska,webm \nduration=2.5\nignored=1",
                                    snapshot);
    EXPECT_TRUE(snapshot.hasAudio);
    EXPECT_TRUE(snapshot.hasVideo);
    EXPECT_EQ(snapshot.firstVideoWidth, 1920u);
    EXPECT_EQ(snapshot.firstVideoHeight, 1080u);
    EXPECT_EQ(snapshot.largestWidth, 3840u);
    EXPECT_EQ(snapshot.largestHeight, 2160u);
    EXPECT_EQ(snapshot.formatName, L"matroska,webm");
    EXPECT_EQ(snapshot.durationMilliseconds, 2500);
    EXPECT_EQ(snapshot.durationNanoseconds, 2500000000);

    IsolatedMediaProbeSnapshot unknown;
    // Text, a negative number and a value beyond the range of double all leave the duration at 0,
    // and the format name read before them is kept.
    IsolatedMediaProbe::ParseReport("format_name=wav\nduration=N/A\nduration=-1\nduration=1e400\n", unknown);
    EXPECT_EQ(unknown.durationMilliseconds, 0);
    EXPECT_EQ(unknown.formatName, L"wav");
}

} // namespace
