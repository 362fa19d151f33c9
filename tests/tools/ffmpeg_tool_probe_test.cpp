/*
 * Checks how media files are read and encoders are tried with the staged FFmpeg programs.
 * Generated clips go through the tool probe and the isolated media probe, and both must agree on
 * format, duration and picture size. Report parsing is tested on literal text, so those cases need
 * no program or media. The encoder tests tell missing programs, an unusable encoder and a bad name
 * apart by status code. Resolving the acceleration writes its choice into the request that the
 * caller passes in, so those steps share one request and set it again before each call.
 */
#include "tools/plan/FfmpegToolProbe.h"

#include "foundation/process/ChildProcess.h"
#include "runtime/media/ffmpeg/FfmpegMediaProbe.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/tools/tools_media_fixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Tools;
using namespace Orvex::Native::Tools::Media;
namespace fs = std::filesystem;

using Orvex::Tests::MakeClip;

fs::path StagedRoot()
{
    return Orvex::Tests::StagedFfmpegRoot();
}

class FfmpegToolProbeTest : public ::testing::Test
{
protected:
    Orvex::Tests::TemporaryFolder folder;
};

TEST_F(FfmpegToolProbeTest, ReadsSourcesAsTheMediaProbeDoes)
{
    const auto mp4 = folder.Path() / "clip.mp4";
    const auto mkv = folder.Path() / "clip.mkv";
    const auto wav = folder.Path() / "tone.wav";
    MakeClip(mp4, {L"-c:v", L"libx264", L"-pix_fmt", L"yuv420p", L"-c:a", L"aac", L"-shortest"});
    MakeClip(mkv, {L"-c:v", L"libx264", L"-pix_fmt", L"yuv420p", L"-c:a", L"aac", L"-shortest"});
    // A source without a picture: the table below expects 0 by 0 for it, not an error.
    MakeClip(wav, {L"-c:a", L"pcm_s16le"}, false);

    struct Case
    {
        fs::path path;
        std::wstring format;
        std::uint32_t width, height;
    };
    for (const auto& c : {Case{mp4, L"mov,mp4,m4a,3gp,3g2,mj2", 320, 180}, Case{mkv, L"matroska,webm", 320, 180},
                          Case{wav, L"wav", 0, 0}})
    {
        FfmpegToolProbeSnapshot snapshot;
        const auto status = FfmpegToolProbe::Probe(StagedRoot(), c.path, snapshot);
        ASSERT_EQ(status.code, ToolStatusCode::Ok) << c.path << " " << status.message;
        EXPECT_EQ(snapshot.formatName, c.format);
        EXPECT_EQ(snapshot.width, c.width);
        EXPECT_EQ(snapshot.height, c.height);
        // Encoded audio comes in whole frames, so a container may miss two seconds slightly; 1950
        // to 2050 ms passes.
        EXPECT_NEAR(static_cast<double>(snapshot.durationMs), 2000.0, 50.0) << c.path;

        Orvex::Native::Media::IsolatedMediaProbeSnapshot media;
        ASSERT_TRUE(Orvex::Native::Media::IsolatedMediaProbe::Probe(StagedRoot(), c.path, media,
                                                                    std::chrono::milliseconds(15000), nullptr)
                        .Succeeded())
            << c.path;
        EXPECT_EQ(snapshot.formatName, media.formatName);
        // No tolerance here: both probes must turn the same duration into the same whole
        // millisecond.
        EXPECT_EQ(snapshot.durationMs, static_cast<std::uint64_t>(media.durationMilliseconds));
        EXPECT_EQ(snapshot.width, media.largestWidth);
        EXPECT_EQ(snapshot.height, media.largestHeight);
    }
}

TEST_F(FfmpegToolProbeTest, ProbeFailuresTakeTheirCodes)
{
    const auto text = folder.Path() / "notes.mp4";
    std::ofstream(text) << "not media at all";

    FfmpegToolProbeSnapshot snapshot;
    // A leftover value, so that the zero checked below proves that a failed probe clears the
    // caller's snapshot.
    snapshot.width = 7;
    // The temporary folder stands in as a program folder without ffprobe. The media path exists,
    // so only the missing program can decide the code.
    auto status = FfmpegToolProbe::Probe(folder.Path(), text, snapshot);
    EXPECT_EQ(status.code, ToolStatusCode::NotFound);
    EXPECT_EQ(status.message, L"Media information is not available.");
    EXPECT_EQ(snapshot.width, 0u);

    status = FfmpegToolProbe::Probe(StagedRoot(), folder.Path() / "missing.mp4", snapshot);
    EXPECT_EQ(status.code, ToolStatusCode::InvalidArgument);
    EXPECT_EQ(status.message, L"Choose an existing media file.");
    // A folder exists but is not a media file, so it gets the same code as a missing path.
    status = FfmpegToolProbe::Probe(StagedRoot(), folder.Path(), snapshot);
    EXPECT_EQ(status.code, ToolStatusCode::InvalidArgument);

    // The path passes the existence check here, so the failure comes from reading the content; the
    // .mp4 name does not help.
    status = FfmpegToolProbe::Probe(StagedRoot(), text, snapshot);
    EXPECT_EQ(status.code, ToolStatusCode::Failed);
    EXPECT_EQ(status.message, L"The selected media file could not be read.");
}

TEST(FfmpegToolProbeReport, KeepsTheLargestPictureAndAValidDuration)
{
    struct Case
    {
        std::string report;
        std::wstring format;
        std::uint64_t durationMs;
        std::uint32_t width, height;
    };
    // In the first case the larger picture wins, and 2.0005 s is 2000.5 ms, expected as 2001, so
    // truncation would fail. Blanks and carriage returns around values are dropped. Signs,
    // trailing letters, infinity and numbers too large for their field leave zero: 99999999999
    // does not fit 32 bits, and 1e20 s does not fit 64 bits as milliseconds. In the last case the
    // invalid second duration must not replace the 1500 ms already read.
    const Case cases[] = {
        {"codec_type=video\nwidth=640\nheight=360\ncodec_type=video\nwidth=1920\nheight=1080\n"
         "format_name=mov,mp4\nduration=2.0005\n",
         L"mov,mp4", 2001, 1920, 1080},
        {"format_name= wav \r\nduration=N/A\r\n", L"wav", 0, 0, 0},
        {"width=-5\nheight=12x\nduration=-1\nduration=inf\n", L"", 0, 0, 0},
        {"width=99999999999\nduration=1e20\n", L"", 0, 0, 0},
        {"duration=1.5\nduration=nan", L"", 1500, 0, 0},
    };
    for (const auto& c : cases)
    {
        FfmpegToolProbeSnapshot snapshot;
        FfmpegToolProbe::ParseReport(c.report, snapshot);
        EXPECT_EQ(snapshot.formatName, c.format) << c.report;
        EXPECT_EQ(snapshot.durationMs, c.durationMs) << c.report;
        EXPECT_EQ(snapshot.width, c.width) << c.report;
        EXPECT_EQ(snapshot.height, c.height) << c.report;
    }
}

TEST(FfmpegToolEncoder, TheTestEncodeProvesTheEncoder)
{
    EXPECT_EQ(FfmpegToolProbe::ValidateEncoder(StagedRoot(), L"libx264").code, ToolStatusCode::Ok);

    // A family whose hardware is not here; its sentence names an encoder, so the user reads the plain one.
    const auto missing = FfmpegToolProbe::ValidateEncoder(StagedRoot(), L"h264_nvenc");
    EXPECT_EQ(missing.code, ToolStatusCode::Unavailable);
    EXPECT_EQ(missing.message, L"Tool operation could not be completed.");
    EXPECT_EQ(missing.messageKey, L"status.8eeb03051baad7ed");

    EXPECT_EQ(FfmpegToolProbe::ValidateEncoder(StagedRoot(), L"").code, ToolStatusCode::InvalidArgument);
    // This folder holds no ffmpeg, which must read as NotFound and not as an encoder that fails
    // its test.
    const auto noProgram = FfmpegToolProbe::ValidateEncoder(fs::path(ORVEX_TEST_HELPER_DIR), L"libx264");
    EXPECT_EQ(noProgram.code, ToolStatusCode::NotFound);
    EXPECT_EQ(noProgram.message, L"Media processing tools are not available.");

    // One black 128x128 frame is encoded and sent to the null muxer, so the test leaves no output
    // file. The comparison includes the order, which matters to ffmpeg: options apply to the input
    // or output that follows them.
    const std::vector<std::wstring> mediaFoundation{
        L"-v",        L"error", L"-nostdin", L"-f",   L"lavfi",   L"-i",           L"color=c=black:s=128x128:r=30",
        L"-frames:v", L"1",     L"-an",      L"-c:v", L"h264_mf", L"-hw_encoding", L"1",
        L"-f",        L"null",  L"-"};
    EXPECT_EQ(FfmpegToolProbe::EncoderTestArguments(L"h264_mf"), mediaFoundation);
    // The list above has 17 entries; without the pair "-hw_encoding", "1" there are 15.
    EXPECT_EQ(FfmpegToolProbe::EncoderTestArguments(L"libx264").size(), 15u);
}

TEST(FfmpegToolEncoder, AnAutomaticFamilyBecomesThePlatformsOwnWhenItWorks)
{
    using H = FfmpegToolHardwareAcceleration;
    FfmpegToolPlanRequest request;
    request.videoCodec = FfmpegToolVideoCodec::Hevc;
    request.hardwareAcceleration = H::Auto;
    EXPECT_EQ(FfmpegToolProbe::ResolveHardwareAcceleration(StagedRoot(), request).code, ToolStatusCode::Ok);
    EXPECT_EQ(request.hardwareAcceleration, H::Platform);
    EXPECT_EQ(FfmpegToolPlanBuilder::ResolveVideoEncoder(request), L"libx265");

    // The successful call replaced Auto with Platform, so it has to be set again.
    request.hardwareAcceleration = H::Auto;
    const auto failed = FfmpegToolProbe::ResolveHardwareAcceleration(fs::path(ORVEX_TEST_HELPER_DIR), request);
    EXPECT_EQ(failed.code, ToolStatusCode::Unavailable);
    EXPECT_EQ(failed.message, L"Tool operation could not be completed.");
    // A failed attempt leaves the request as it was, so Auto can still be resolved later.
    EXPECT_EQ(request.hardwareAcceleration, H::Auto);

    // A family named outright is tested as it stands: if it fails, the request keeps it and no
    // other family takes its place.
    request.hardwareAcceleration = H::Nvenc;
    EXPECT_EQ(FfmpegToolProbe::ResolveHardwareAcceleration(StagedRoot(), request).code, ToolStatusCode::Unavailable);
    EXPECT_EQ(request.hardwareAcceleration, H::Nvenc);

    // Nothing to test without a family, not even the programs.
    request.hardwareAcceleration = H::None;
    EXPECT_EQ(FfmpegToolProbe::ResolveHardwareAcceleration({}, request).code, ToolStatusCode::Ok);
}

} // namespace
