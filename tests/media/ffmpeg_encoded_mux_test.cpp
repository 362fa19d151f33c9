/*
 * Exercises the muxer session that takes encoded video packets and raw float audio, encodes the
 * audio and writes an MP4 or Matroska file. Each test fills a configuration, opens a session
 * through FfmpegRuntime, writes with nanosecond times and calls Finalize, which completes the file
 * and ends writing. The video comes from the test clip, read packet by packet with FFmpeg itself.
 * Finished files are checked from outside, by ffprobe or by decoding them again, while refusals
 * are told apart by their message keys.
 */
#include "runtime/media/ffmpeg/FfmpegEncodedMux.h"

#include "runtime/media/ffmpeg/FfmpegAudioDecodeCursor.h"
#include "runtime/media/ffmpeg/FfmpegFunctionTable.h"
#include "runtime/media/ffmpeg/FfmpegRuntime.h"
#include "tests/media/support/MediaTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

namespace
{

using namespace Orvex::Native::Media;
using namespace Orvex::Tests::Media;
namespace fs = std::filesystem;

// The stream side stays at 48 kHz whatever the input rate is, so Aac(2, 44100) makes the session
// resample and the default does not.
FfmpegAudioStreamConfig Aac(std::uint32_t channels = 2, std::uint32_t inputRate = 48000)
{
    return FfmpegAudioStreamConfig{L"aac", inputRate, channels, 48000, channels, 128, 0};
}

// The stream count is not limited here, so that tests can ask for 0 or 65 streams and leave the
// refusal to OpenEncodedMux.
FfmpegEncodedMuxConfig AudioOnly(const fs::path& target, std::size_t streams)
{
    FfmpegEncodedMuxConfig config;
    config.target = target.wstring();
    config.formatName = L"matroska";
    config.hasVideo = false;
    config.audioStreams.assign(streams, Aac());
    return config;
}

struct EncodedClip
{
    // A copy of the stream's extradata, so it stays valid after the input is closed. The MP4 test
    // passes it on as the video codec configuration.
    std::vector<std::byte> configuration;
    struct Packet
    {
        std::vector<std::byte> data;
        std::int64_t pts = 0;
        std::int64_t dts = 0;
        bool keyframe = false;
    };
    std::vector<Packet> packets;
};

// The H.264 packets of the test clip with their nanosecond times, read with the
// staged libraries.
EncodedClip ReadVideo()
{
    // Must live until the input is closed, because the function table it hands out points into the
    // libraries it loaded.
    FfmpegRuntime runtime(ToolsRoot());
    EXPECT_TRUE(runtime.Load().Succeeded());
    const FunctionTable& ffmpeg = runtime.Functions();
    AVFormatContext* context = nullptr;
    EncodedClip clip;
    // FFmpeg leaves no context behind when opening fails, so there is nothing to close. The caller
    // notices the empty clip by its packet count.
    if (ffmpeg.avformat_open_input(&context, TestClip().c_str(), nullptr, nullptr) < 0)
    {
        return clip;
    }
    ffmpeg.avformat_find_stream_info(context, nullptr);
    // Relies on the clip having its video as the first stream.
    const AVStream* stream = context->streams[0];
    const auto* extra = reinterpret_cast<const std::byte*>(stream->codecpar->extradata);
    clip.configuration.assign(extra, extra + stream->codecpar->extradata_size);
    AVPacket* packet = ffmpeg.av_packet_alloc();
    while (ffmpeg.av_read_frame(context, packet) >= 0)
    {
        if (packet->stream_index == 0)
        {
            // The bytes are copied because the unref below releases the packet's buffer. Times
            // change from stream ticks to nanoseconds: with a time base of 1/15360, for example, a
            // pts of 512 becomes 33333333.
            const auto* data = reinterpret_cast<const std::byte*>(packet->data);
            const AVRational nanoseconds{1, 1000000000};
            clip.packets.push_back({{data, data + packet->size},
                                    ffmpeg.av_rescale_q(packet->pts, stream->time_base, nanoseconds),
                                    ffmpeg.av_rescale_q(packet->dts, stream->time_base, nanoseconds),
                                    (packet->flags & AV_PKT_FLAG_KEY) != 0});
        }
        // Runs for packets of other streams too; each successful read hands over a reference that
        // would otherwise leak.
        ffmpeg.av_packet_unref(packet);
    }
    ffmpeg.av_packet_free(&packet);
    ffmpeg.avformat_close_input(&context);
    return clip;
}

std::uint64_t DecodedFrames(const fs::path& file)
{
    // The temporary runtime is gone when this statement ends, so the cursor has to keep what it
    // needs by itself. Load is not called by hand either.
    FfmpegAudioDecodeCursorOpenResult opened = FfmpegRuntime(ToolsRoot()).OpenAudioDecodeCursor(file);
    EXPECT_TRUE(opened.result.Succeeded());
    std::uint64_t frames = 0;
    if (!opened.cursor)
    {
        return 0;
    }
    // A failed read ends the loop just like the end of the stream, so a decoding error shows up as
    // too small a count.
    for (FfmpegAudioCursorRead read = opened.cursor->ReadNextBlock(); read.result.Succeeded() && !read.endOfStream;
         read = opened.cursor->ReadNextBlock())
    {
        frames += read.block.frameCount;
    }
    return frames;
}

TEST(EncodedMuxTest, WritesAnMp4ThatFfprobeReads)
{
    ScratchFolder folder;
    const fs::path target = folder.Path() / "recording.mp4";
    const EncodedClip clip = ReadVideo();
    // Also stops the test here if ReadVideo could not open the clip, before packets[0] is used
    // below.
    ASSERT_EQ(clip.packets.size(), 60u);
    FfmpegEncodedMuxConfig config;
    config.target = target.wstring();
    config.formatName = L"mp4";
    config.videoCodec = EncodedVideoCodec::H264;
    config.width = 320;
    config.height = 240;
    config.frameRateNumerator = 30;
    config.frameRateDenominator = 1;
    config.videoBitrateKbps = 500;
    config.videoCodecConfiguration = clip.configuration;
    config.audioStreams = {Aac(2, 44100)};
    bool opening = false;
    // The flag is captured by reference and must be set by the time OpenEncodedMux returns.
    config.beforeOpen = [&] { opening = true; };
    FfmpegEncodedMuxOpenResult opened = FfmpegRuntime(ToolsRoot()).OpenEncodedMux(config);
    ASSERT_TRUE(opened.result.Succeeded());
    EXPECT_TRUE(opening);
    FfmpegEncodedMuxSession& session = *opened.session;

    // Two seconds of a stereo tone at 44.1 kHz, resampled to the stream's 48 kHz.
    std::vector<float> tone(441 * 2);
    // 200 blocks of 441 frames are 88,200 frames, two seconds at 44.1 kHz. Each block starts
    // 10,000,000 ns after the one before it.
    for (std::size_t block = 0; block < 200; ++block)
    {
        for (std::size_t i = 0; i < 441; ++i)
        {
            tone[2 * i] = tone[2 * i + 1] = 0.25f * std::sin(static_cast<float>(block * 441 + i) * 0.06f);
        }
        ASSERT_TRUE(session.WriteFloatAudioPacket(0, tone, 441, static_cast<std::int64_t>(block) * 10000000).Succeeded());
    }
    // Reordered frames start decoding before time 0: shift them all.
    const std::int64_t shift = -std::min<std::int64_t>(clip.packets[0].dts, 0);
    // All the audio is already written at this point, so the session has to cope with streams
    // whose packets arrive two seconds out of step. A first dts of -66666667, for example, gives a
    // shift of 66666667 and a first dts of 0; pts moves by the same amount, which keeps the
    // distance between the two. The duration 33333333 is one frame at 30 frames a second.
    for (const auto& packet : clip.packets)
    {
        ASSERT_TRUE(
            session.WriteVideoPacket(packet.data, packet.pts + shift, packet.dts + shift, 33333333, packet.keyframe)
                .Succeeded());
    }
    ASSERT_TRUE(session.Finalize().Succeeded());
    // Finalize may be repeated and still reports success.
    EXPECT_TRUE(session.Finalize().Succeeded());
    // Writes after Finalize are refused for both kinds of stream. The audio key is the same one
    // that a stream index out of range gets in BadBlocksAreRefusedWithoutLatching.
    EXPECT_EQ(session.WriteVideoPacket(clip.packets[0].data, 0, 0, 1, true).messageKey, L"native.7e16917cd2afffb6");
    EXPECT_EQ(session.WriteFloatAudioPacket(0, tone, 441, 0).messageKey, L"native.58b05a2241f1e642");

    const CommandOutput probe = RunCommand(ORVEX_TEST_FFPROBE_PROGRAM,
                                           {"-v", "error", "-show_entries", "stream=codec_name,nb_frames",
                                            "-of", "default=noprint_wrappers=1", target.string()});
    ASSERT_EQ(probe.exitCode, 0) << probe.standardError;
    // ffprobe prints codec_name directly before nb_frames for one stream, so matching both lines
    // together ties the 60 frames to the H.264 stream.
    EXPECT_NE(probe.standardOutput.find("codec_name=h264\nnb_frames=60"), std::string::npos) << probe.standardOutput;
    EXPECT_NE(probe.standardOutput.find("codec_name=aac"), std::string::npos) << probe.standardOutput;
}

TEST(EncodedMuxTest, AtMost64AudioStreams)
{
    ScratchFolder folder;
    FfmpegRuntime runtime(ToolsRoot());
    // 64 streams are the highest count accepted. Finalize also succeeds when no stream has
    // received a packet.
    FfmpegEncodedMuxOpenResult many = runtime.OpenEncodedMux(AudioOnly(folder.Path() / "many.mkv", 64));
    ASSERT_TRUE(many.result.Succeeded());
    EXPECT_TRUE(many.session->Finalize().Succeeded());
    // One stream too many and no stream at all share a key, while too many channels and an unknown
    // encoder have keys of their own.
    EXPECT_EQ(runtime.OpenEncodedMux(AudioOnly(folder.Path() / "more.mkv", 65)).result.messageKey,
              L"native.66e7dcb7f0a233f7");
    EXPECT_EQ(runtime.OpenEncodedMux(AudioOnly(folder.Path() / "none.mkv", 0)).result.messageKey,
              L"native.66e7dcb7f0a233f7");
    FfmpegEncodedMuxConfig wide = AudioOnly(folder.Path() / "wide.mkv", 1);
    wide.audioStreams[0].channels = 65;
    EXPECT_EQ(runtime.OpenEncodedMux(wide).result.messageKey, L"native.4de2dbb53238adbe");
    FfmpegEncodedMuxConfig unknown = AudioOnly(folder.Path() / "unknown.mkv", 1);
    unknown.audioStreams[0].encoderName = L"no-such-encoder";
    EXPECT_EQ(runtime.OpenEncodedMux(unknown).result.messageKey, L"native.d914d53136b2db3f");
}

TEST(EncodedMuxTest, FileTargetsAreCheckedBeforeOpening)
{
    ScratchFolder folder;
    FfmpegRuntime runtime(ToolsRoot());
    EXPECT_EQ(runtime.OpenEncodedMux(AudioOnly(folder.Path(), 1)).result.messageKey, L"native.0d0478e5b1bfa020");
    const fs::path existing = folder.Path() / "existing.mkv";
    // The temporary stream closes at the end of the statement, so the file exists with one byte
    // before the open looks for it.
    std::ofstream(existing) << "x";
    EXPECT_EQ(runtime.OpenEncodedMux(AudioOnly(existing, 1)).result.messageKey, L"native.b5e4cddeb077f2c2");
    FfmpegEncodedMuxConfig overwrite = AudioOnly(existing, 1);
    // The same target that was just refused is accepted once overwriting is asked for.
    overwrite.overwriteExisting = true;
    FfmpegEncodedMuxOpenResult replaced = runtime.OpenEncodedMux(overwrite);
    EXPECT_TRUE(replaced.result.Succeeded());

    FfmpegEncodedMuxConfig option = AudioOnly(folder.Path() / "option.mkv", 1);
    // An option the muxer does not know fails the open rather than being ignored.
    option.muxerOptions = {{L"no_such_muxer_option", L"1"}};
    EXPECT_EQ(runtime.OpenEncodedMux(option).result.messageKey, L"native.34322eebe26fe076");
    FfmpegEncodedMuxConfig cancelled = AudioOnly(folder.Path() / "cancelled.mkv", 1);
    // Asks to stop from the first poll on. A cancelled open must not leave a file at the target.
    cancelled.shouldInterrupt = [] { return true; };
    EXPECT_EQ(runtime.OpenEncodedMux(cancelled).result.code, MediaErrorCode::Cancelled);
    EXPECT_FALSE(fs::exists(folder.Path() / "cancelled.mkv"));
}

TEST(EncodedMuxTest, FinalizationPadsTheLastPartialFrameWithSilence)
{
    // 1,500 frames into an encoder of 1,024-frame frames: one full frame, then 476
    // samples and 548 of silence.
    ScratchFolder folder;
    const fs::path target = folder.Path() / "padded.mp4";
    // The helper's defaults are stereo and Matroska, and both are replaced. With mono at 48 kHz on
    // both sides nothing is resampled, so 1,500 samples reach the encoder as 1,500 frames.
    FfmpegEncodedMuxConfig config = AudioOnly(target, 1);
    config.formatName = L"mp4";
    config.audioStreams = {Aac(1)};
    FfmpegEncodedMuxOpenResult opened = FfmpegRuntime(ToolsRoot()).OpenEncodedMux(config);
    ASSERT_TRUE(opened.result.Succeeded());
    std::vector<float> samples(1500);
    for (std::size_t i = 0; i < samples.size(); ++i)
    {
        samples[i] = 0.5f * std::sin(static_cast<float>(i) * 0.05f);
    }
    ASSERT_TRUE(opened.session->WriteFloatAudioPacket(0, samples, 1500, 0).Succeeded());
    // Must come before decoding: an MP4 cannot be read until its index has been written at the
    // end.
    ASSERT_TRUE(opened.session->Finalize().Succeeded());
    EXPECT_EQ(DecodedFrames(target), 2048u);
}

TEST(EncodedMuxTest, BadBlocksAreRefusedWithoutLatching)
{
    ScratchFolder folder;
    FfmpegEncodedMuxOpenResult opened = FfmpegRuntime(ToolsRoot()).OpenEncodedMux(AudioOnly(folder.Path() / "a.mkv", 1));
    ASSERT_TRUE(opened.result.Succeeded());
    // Stereo samples for 96,001 frames, one frame more than two seconds at 48 kHz.
    std::vector<float> tooLong(2 * (2 * 48000 + 1));
    EXPECT_EQ(opened.session->WriteFloatAudioPacket(0, tooLong, 2 * 48000 + 1, 0).messageKey, L"native.d55925ac30e8123a");
    EXPECT_EQ(opened.session->WriteFloatAudioPacket(1, tooLong, 10, 0).messageKey, L"native.58b05a2241f1e642");
    // The two refusals above must leave the session usable. The buffer is far longer than the
    // 4,800 frames need, and the surplus does no harm.
    EXPECT_TRUE(opened.session->WriteFloatAudioPacket(0, tooLong, 4800, 0).Succeeded());
    EXPECT_TRUE(opened.session->Finalize().Succeeded());
}

} // namespace
