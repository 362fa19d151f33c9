// A media stinger's sound decoded whole in the audio graph's format and cut to the
// stinger's duration.

#include "runtime/media/stingers/StingerAudioClips.h"
#include "tests/media/support/MediaTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace
{

using namespace Orvex::Native;
using Media::MediaErrorCode;
using Media::StingerAudioClip;
using Media::StingerPreviewClipRequest;
namespace fs = std::filesystem;

// Interleaved samples lie in a single plane, so the plane count is 1 even with two channels. The
// size field tells the runtime which descriptor layout it was given, and fields not set here stay
// zero.
OrvexRuntimeAudioFormatDescriptor GraphFormat()
{
    OrvexRuntimeAudioFormatDescriptor format{};
    format.size = sizeof(format);
    format.sampleFormat = ORVEX_RUNTIME_AUDIO_SAMPLE_FORMAT_FLOAT32_INTERLEAVED;
    format.speakerLayout = ORVEX_RUNTIME_SPEAKER_LAYOUT_STEREO;
    format.sampleRate = 48000;
    format.channelCount = 2;
    format.planeCount = 1;
    format.bytesPerSample = 4;
    return format;
}

// A 1 s clip with a tone at 44.1 kHz: the decoder converts it to the graph's rate.
fs::path ToneClip()
{
    // The sound is 44.1 kHz on purpose: a clip passed on without conversion would have about 44100
    // frames, not the 48000 the first test expects.
    return Orvex::Tests::Media::MakeMedia("stinger-tone.mp4",
                                          {"-f", "lavfi", "-i", "testsrc=size=160x90:rate=25:duration=1", "-f", "lavfi",
                                           "-i", "sine=frequency=440:sample_rate=44100:duration=1", "-c:v", "libx264",
                                           "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest"});
}

// A duration of 0 means no cut at all, not an empty clip.
StingerPreviewClipRequest Request(const fs::path& media, std::uint32_t durationMilliseconds)
{
    StingerPreviewClipRequest request;
    request.runtimePayloadRoot = Orvex::Tests::Media::PayloadRoot();
    request.mediaPath = media.wstring();
    request.durationMilliseconds = durationMilliseconds;
    return request;
}

// Adds up frames, not samples: one frame holds a sample for each channel.
std::uint64_t Frames(const StingerAudioClip& clip)
{
    std::uint64_t frames = 0;
    for (const Media::StingerAudioBlock& block : clip.blocks)
    {
        frames += block.frameCount;
    }
    return frames;
}

TEST(StingerAudioClips, TheDurationCutsTheSoundToExactlyItsFrames)
{
    std::shared_ptr<const StingerAudioClip> clip;
    ASSERT_EQ(Media::BuildStingerAudioClip(Request(ToneClip(), 1000), GraphFormat(), 4096, clip).code,
              MediaErrorCode::Ok);
    ASSERT_TRUE(clip);
    // 1000 ms at 48000 frames a second is 48000 frames, and the sum over all blocks has to match
    // to the frame.
    EXPECT_EQ(Frames(*clip), 48000u);
    std::uint64_t sequence = 0;
    for (const Media::StingerAudioBlock& block : clip->blocks)
    {
        // Sequence numbers start at 1 and rise by one, without gaps between blocks.
        EXPECT_EQ(block.sequence, ++sequence);
        EXPECT_EQ(block.format.sampleRate, 48000u);
        // Two interleaved channels give two samples for each frame. The duration below counts
        // frames too, as its time unit is one 48000th of a second.
        EXPECT_EQ(block.samples.size(), block.frameCount * 2);
        EXPECT_EQ(block.duration.value, static_cast<std::int64_t>(block.frameCount));
        EXPECT_EQ(block.duration.timebaseDenominator, 48000u);
    }

    // A short duration keeps less; none keeps all the decoder gives.
    ASSERT_EQ(Media::BuildStingerAudioClip(Request(ToneClip(), 100), GraphFormat(), 4096, clip).code,
              MediaErrorCode::Ok);
    // 100 ms is a tenth of the second: 4800 frames.
    EXPECT_EQ(Frames(*clip), 4800u);
    ASSERT_EQ(Media::BuildStingerAudioClip(Request(ToneClip(), 0), GraphFormat(), 4096, clip).code, MediaErrorCode::Ok);
    // Only a lower bound is checked, since encoding and conversion need not return exactly the
    // 48000 frames of one second.
    EXPECT_GE(Frames(*clip), 47000u);
}

TEST(StingerAudioClips, SilentStingersGiveNoClipAndBadRequestsAreRefused)
{
    const fs::path video = Orvex::Tests::Media::MakeMedia(
        "stinger-silent.mp4", {"-f", "lavfi", "-i", "testsrc=size=160x90:rate=25:duration=1", "-c:v", "libx264",
                               "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
    // The output starts out filled, so finding it empty afterwards proves that the build cleared
    // it.
    std::shared_ptr<const StingerAudioClip> clip = std::make_shared<StingerAudioClip>();
    EXPECT_EQ(Media::BuildStingerAudioClip(Request(video, 1000), GraphFormat(), 64, clip).code, MediaErrorCode::Ok);
    EXPECT_FALSE(clip) << "video only: no sound and no failure";

    // The same request passed above with a limit of 4096; a limit of 0 is refused.
    EXPECT_EQ(Media::BuildStingerAudioClip(Request(ToneClip(), 1000), GraphFormat(), 0, clip).code,
              MediaErrorCode::InvalidArgument);
    EXPECT_EQ(Media::BuildStingerAudioClip(Request({}, 1000), GraphFormat(), 64, clip).code,
              MediaErrorCode::InvalidArgument);
    // The media does have sound, but a prepared template takes precedence, so even a limit of 0
    // gives success and no clip.
    StingerPreviewClipRequest motion = Request(ToneClip(), 1000);
    motion.templateStinger = std::make_shared<Media::PreparedTemplateStinger>();
    EXPECT_EQ(Media::BuildStingerAudioClip(motion, GraphFormat(), 0, clip).code, MediaErrorCode::Ok)
        << "a template is silent before the block limit is looked at";
    EXPECT_FALSE(clip);
}

} // namespace
