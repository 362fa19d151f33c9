/*
 * Checks how a request for a media tool run becomes a checked, complete ffmpeg argument list; no
 * program is started. A typical test fills in a request, has the builder resolve its open codec
 * and encoder choices, changes fields, and then validates or builds it. Expected argument lists
 * are compared whole, so the order of options counts as much as their values. Tables of cases
 * cover validation messages, container defaults, presets, rate control and choices taken from the
 * source streams. The tests share a fixture whose temporary folder holds the program files, the
 * input and the outputs.
 */
#include "tools/plan/FfmpegToolPlan.h"

#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Tools;
using namespace Orvex::Native::Tools::Media;
namespace fs = std::filesystem;
using Arguments = std::vector<std::wstring>;

// The stream is a temporary that closes at the end of the statement, so the one-byte file is on
// disk when the function returns. Its parent folder has to exist already, because an ofstream
// creates no folders, and a failed write is not reported here.
void Touch(const fs::path& path)
{
    std::ofstream(path) << "x";
}

// A folder with stand-ins for the two programs and a source file: the builder only
// checks that they exist.
class FfmpegToolPlanTest : public ::testing::Test
{
protected:
    FfmpegToolPlanTest()
    {
        // This has to come first: it makes both the temporary folder's content root and the "ff"
        // folder that the next two files go into. The input lies beside "ff", not inside it.
        fs::create_directories(Root());
        Touch(Root() / "ffmpeg");
        Touch(Root() / "ffprobe");
        Touch(Input());
    }

    fs::path Root() const { return folder.Path() / "ff"; }
    fs::path Input() const { return folder.Path() / "clip.mov"; }
    std::wstring InputText() const { return Input().wstring(); }

    // All fields not set here keep their defaults, so the extension of outputName decides the
    // container. The output file is not created; only the name "clip.mov" points at an existing
    // file, because that is the input itself.
    FfmpegToolPlanRequest Request(const std::string& outputName) const
    {
        FfmpegToolPlanRequest request;
        request.ffmpegRoot = Root();
        request.inputPath = Input();
        request.outputPath = folder.Path() / outputName;
        return request;
    }

    // A request the way the store hands it over: completed, the encoder family chosen.
    FfmpegToolPlanRequest Resolved(FfmpegToolPlanRequest request) const
    {
        // EXPECT rather than ASSERT, since the fatal macros return without a value and do not
        // compile in a function that returns one. After a failure the request is still handed on,
        // so later checks of the same test may fail as well.
        EXPECT_EQ(FfmpegToolPlanBuilder::ResolveEncodingSettings(request).code, ToolStatusCode::Ok);
        if (request.hardwareAcceleration == FfmpegToolHardwareAcceleration::Auto)
        {
            // Resolving leaves Auto in place for H.264 and HEVC, and validation refuses Auto.
            // Platform is a family that gives the same encoders on every machine in these tests:
            // libx264 for H.264 and libx265 for HEVC.
            request.hardwareAcceleration = FfmpegToolHardwareAcceleration::Platform;
        }
        return request;
    }

    // A refused build is recorded together with its message, and the arguments of the plan are
    // returned all the same. The caller's comparison then normally fails too; the first failure is
    // the one that tells why.
    Arguments Build(const FfmpegToolPlanRequest& request) const
    {
        FfmpegToolPlan plan;
        const auto status = FfmpegToolPlanBuilder::Build(request, plan);
        EXPECT_EQ(status.code, ToolStatusCode::Ok) << status.message;
        return plan.arguments;
    }

    // The fixed start of a list for a request without overwrite. With overwrite the first argument
    // is -y instead of -n, so such a test has to spell out its list in full.
    Arguments Head() const { return {L"-n", L"-hide_banner", L"-nostdin", L"-progress", L"pipe:2"}; }

    // GoogleTest constructs a new fixture object for each test, so files touched or removed in one
    // test are made afresh for the next. Within one test the folder is shared by all rows of a
    // table.
    Orvex::Tests::TemporaryFolder folder;
};

// The format wins over the path, is lowercased and loses one leading dot: ".MP4" gives "mp4".
TEST_F(FfmpegToolPlanTest, TheOutputExtensionComesFromTheFormatOrElseThePath)
{
    auto request = Request("clip.MKV");
    EXPECT_EQ(FfmpegToolOutputExtension(request), L"mkv");
    request.outputFormat = L".MP4";
    EXPECT_EQ(FfmpegToolOutputExtension(request), L"mp4");
    // Only a single dot is taken off, so "..mp4" keeps one and would not match a known extension.
    request.outputFormat = L"..mp4";
    EXPECT_EQ(FfmpegToolOutputExtension(request), L".mp4");

    // The request is resolved while it still has an extension. Taking the extension away
    // afterwards leaves validation as the step that meets the missing format.
    auto bare = Resolved(Request("clip.mp4"));
    bare.outputPath = folder.Path() / "clip";
    const auto status = FfmpegToolPlanBuilder::ValidateRequest(bare);
    EXPECT_EQ(status.code, ToolStatusCode::InvalidArgument);
    EXPECT_EQ(status.message, L"Choose a supported output format.");
    EXPECT_EQ(status.messageKey, L"native.FfmpegToolPlan.3bf28d619f17");
}

// One row of the validation table. The output name is placed in the temporary folder and also
// picks the container, so a row that needs another container changes the name and not the format
// field.
struct ValidationCase
{
    const char* name;
    std::string output;
    // Runs on a request that is already resolved, so it overwrites finished choices. Generic
    // lambdas fit here because std::function fixes their parameter to the request type.
    std::function<void(FfmpegToolPlanRequest&)> change;
    ToolStatusCode code;
    // A view without storage of its own: the rows may only use string literals or other text that
    // outlives the table.
    std::wstring_view message;
};

// Rows start from a valid request and bring in one problem, or two where the order of the checks
// matters. The expected message then names the check that has to answer first, so moving a check
// in the builder can change what a row reports.
TEST_F(FfmpegToolPlanTest, ValidationReportsTheFirstFailingCheck)
{
    using V = FfmpegToolVideoCodec;
    using A = FfmpegToolAudioCodec;
    using H = FfmpegToolHardwareAcceleration;
    const auto invalid = ToolStatusCode::InvalidArgument;
    // Messages with technical wording reach the user as the sentence of their code.
    const std::wstring_view checkOptions = L"Check the selected options and try again.";
    const ValidationCase cases[] = {
        {"valid", "out.mp4", [](auto&) {}, ToolStatusCode::Ok, L""},
        {"no root", "out.mp4", [](auto& r) { r.ffmpegRoot.clear(); }, invalid, L"Media tools are not available."},
        {"no input", "out.mp4", [](auto& r) { r.inputPath.clear(); }, invalid, L"Choose an existing input file."},
        {"missing input", "out.mp4", [](auto& r) { r.inputPath = "missing.mov"; }, invalid,
         L"Choose an existing input file."},
        {"input is a folder", "out.mp4", [this](auto& r) { r.inputPath = folder.Path(); }, invalid,
         L"Choose an existing input file."},
        {"no output", "out.mp4", [](auto& r) { r.outputPath.clear(); }, invalid, L"Choose an output location."},
        {"unknown format", "out.mp4", [](auto& r) { r.outputFormat = L"flv"; }, invalid,
         L"Choose a supported output format."},
        {"rate denominator 0", "out.mp4",
         [](auto& r)
         {
             // A numerator of 0 keeps the rate of the source, as the next row shows, but a
             // denominator of 0 is refused even then.
             r.frameRateNumerator = 0;
             r.frameRateDenominator = 0;
         },
         invalid, L"The selected frame rate is invalid."},
        {"source rate kept", "out.mp4", [](auto& r) { r.frameRateNumerator = 0; }, ToolStatusCode::Ok, L""},
        {"scale width only", "out.mp4", [](auto& r) { r.scaleWidth = 640; }, invalid,
         L"Scaling requires both width and height."},
        {"video codec 8", "out.mp4", [](auto& r) { r.videoCodec = static_cast<V>(8); }, invalid,
         L"Unsupported video format option."},
        {"audio codec 9", "out.mp4", [](auto& r) { r.audioCodec = static_cast<A>(9); }, invalid,
         L"Unsupported audio format option."},
        {"speed 0", "out.mp4", [](auto& r) { r.encodingSpeed = 0; }, invalid, L"Unsupported encoding preset."},
        {"speed 7", "out.mp4", [](auto& r) { r.encodingSpeed = 7; }, invalid, L"Unsupported encoding preset."},
        {"hardware 7", "out.mp4", [](auto& r) { r.hardwareAcceleration = static_cast<H>(7); }, invalid,
         L"Unsupported accelerated encoding option."},
        {"hardware still automatic", "out.mp4", [](auto& r) { r.hardwareAcceleration = H::Auto; }, invalid,
         checkOptions},
        {"crop height only", "out.mp4", [](auto& r) { r.cropHeight = 10; }, invalid,
         L"Crop requires both width and height."},
        {"rotation 45", "out.mp4", [](auto& r) { r.rotationDegrees = 45; }, invalid,
         L"Rotation must be 0, 90, 180, or 270 degrees."},
        {"quality 51", "out.mp4", [](auto& r) { r.quality = 51; }, ToolStatusCode::Ok, L""},
        {"quality 52", "out.mp4", [](auto& r) { r.quality = 52; }, invalid, L"Quality must be in the 0-51 range."},
        {"trim end at start", "out.mp4",
         [](auto& r)
         {
             // The end has to be greater than the start; an equal pair such as 1000 and 1000 would
             // leave nothing to write.
             r.trimStartMs = 1000;
             r.trimEndMs = 1000;
         },
         invalid, L"Trim end must be after trim start."},
        {"trim start at source end", "out.mp4",
         [](auto& r)
         {
             // Starting exactly at the end of a 5000 ms source leaves no material, so the limit
             // for the start is exclusive.
             r.sourceDurationMs = 5000;
             r.trimStartMs = 5000;
         },
         invalid, L"Trim start must be before the end of the source."},
        {"trim end past source", "out.mp4",
         [](auto& r)
         {
             // One millisecond past the source is already too far. The next row shows that the
             // limit itself, 5000, is accepted for the end, unlike for the start.
             r.sourceDurationMs = 5000;
             r.trimEndMs = 5001;
         },
         invalid, L"Trim end cannot be after the end of the source."},
        {"trim end at source end", "out.mp4",
         [](auto& r)
         {
             r.sourceDurationMs = 5000;
             r.trimEndMs = 5000;
         },
         ToolStatusCode::Ok, L""},
        {"no source duration", "out.mp4",
         [](auto& r)
         {
             // Without a known source duration there is no end to compare with, so positions of 90
             // and 99 seconds pass.
             r.trimStartMs = 90000;
             r.frameTimeMs = 99000;
         },
         ToolStatusCode::Ok, L""},
        {"frame past source", "out.mp4",
         [](auto& r)
         {
             r.sourceDurationMs = 5000;
             r.frameTimeMs = 5001;
         },
         invalid, L"Frame extraction time cannot be after the end of the source."},
        {"copy with scale", "out.mp4",
         [](auto& r)
         {
             // Both sizes are given, because a width alone would be refused by the scaling check
             // with a different message.
             r.streamCopy = true;
             r.scaleWidth = 640;
             r.scaleHeight = 360;
         },
         invalid, L"Stream copy cannot be combined with transform, subtitle burn, or audio normalization options."},
        {"copy with single frame", "out.mp4",
         [](auto& r)
         {
             r.streamCopy = true;
             r.extractSingleFrame = true;
         },
         invalid, L"Stream copy cannot be combined with frame extraction."},
        {"subtitles into png", "out.png", [](auto& r) { r.copySubtitles = true; }, invalid,
         L"Subtitle stream copy requires a video container output."},
        {"subtitles copied and burnt", "out.mkv",
         [](auto& r)
         {
             // Matroska is used here because subtitle copy into MP4 is refused for its container,
             // as the next row shows, and that message would hide the one wanted.
             r.copySubtitles = true;
             r.operation = FfmpegToolOperation::SubtitleBurn;
         },
         invalid, L"Subtitle stream copy cannot be combined with subtitle burn."},
        {"subtitles into mp4", "out.mp4", [](auto& r) { r.copySubtitles = true; }, invalid, checkOptions},
        {"video copy with rotation", "out.mp4",
         [](auto& r)
         {
             // 90 is a valid rotation, so the refusal can only come from combining it with copied
             // video.
             r.videoCodec = V::Copy;
             r.rotationDegrees = 90;
         },
         invalid, L"Video stream copy cannot be combined with video transforms."},
        {"audio copy normalized", "out.mp4",
         [](auto& r)
         {
             // Two rules are broken at once: copied audio cannot be normalized, and normalization
             // needs audio output. The first one is expected, which fixes the order of the two
             // checks; the next row drops the copy and gets the second message.
             r.audioCodec = A::Copy;
             r.normalizeAudio = true;
             r.includeAudio = false;
         },
         invalid, L"Audio stream copy cannot be combined with audio normalization."},
        {"normalized without audio", "out.mp4",
         [](auto& r)
         {
             r.normalizeAudio = true;
             r.includeAudio = false;
         },
         invalid, L"Audio normalization requires audio output."},
        {"hardware with vp9", "out.mkv", [](auto& r) { r.videoCodec = V::Vp9; }, invalid,
         L"Selected acceleration supports only H.264 or HEVC output."},
        {"aspect written with slash", "out.mp4", [](auto& r) { r.aspectRatio = L"16/9"; }, invalid,
         L"Aspect ratio must be 16:9, 4:3, 1:1, or 9:16."},
        {"aspect with a blank", "out.mp4", [](auto& r) { r.aspectRatio = L" 16:9"; }, invalid,
         L"Aspect ratio must be 16:9, 4:3, 1:1, or 9:16."},
        {"faststart into mkv", "out.mkv", [](auto& r) { r.fastStart = true; }, invalid,
         L"Faststart is available only for MP4 or MOV output."},
        {"audio only with crop", "out.mp3",
         [](auto& r)
         {
             // A complete crop, so the check for a missing width or height stays quiet and the
             // audio-only rule answers.
             r.cropWidth = 10;
             r.cropHeight = 10;
         },
         invalid, L"Audio-only output cannot use video or subtitle options."},
        {"opus into wav", "out.wav", [](auto& r) { r.audioCodec = A::Opus; }, invalid, checkOptions},
        {"image with subtitle burn", "out.png", [](auto& r) { r.operation = FfmpegToolOperation::SubtitleBurn; },
         invalid, L"Image output cannot copy or burn subtitle streams."},
        {"prores into mp4", "out.mp4",
         [](auto& r)
         {
             // The resolved MP4 request carries the Platform family, which goes only with H.264 or
             // HEVC. Without None the row would end at the acceleration check and not at the
             // container check.
             r.videoCodec = V::ProRes;
             r.hardwareAcceleration = H::None;
         },
         invalid, checkOptions},
        {"wma into mp4", "out.mp4", [](auto& r) { r.audioCodec = A::Wma; }, invalid, checkOptions},
        {"wma into mp4 without audio", "out.mp4",
         [](auto& r)
         {
             // The same codec is refused one row above. With audio switched off it is never
             // written, so it is not held against the container.
             r.audioCodec = A::Wma;
             r.includeAudio = false;
         },
         ToolStatusCode::Ok, L""},
        {"missing folder", "out.mp4",
         [this](auto& r)
         {
             // Overwrite is on to show that it lifts only the conflict with an existing file; the
             // folder still has to exist.
             r.outputPath = folder.Path() / "missing" / "out.mp4";
             r.overwrite = true;
         },
         invalid, L"The output folder does not exist."},
        {"existing output", "clip.mov", [](auto&) {}, ToolStatusCode::Conflict,
         L"Output already exists and overwrite is disabled."},
        {"existing output replaced", "clip.mov", [](auto& r) { r.overwrite = true; }, ToolStatusCode::Ok, L""},
    };
    for (const auto& c : cases)
    {
        // Resolving comes before the change so that the value under test reaches validation as
        // written. In the other order the row with an automatic family, for example, would get
        // Platform put in and pass.
        auto request = Resolved(Request(c.output));
        c.change(request);
        const auto status = FfmpegToolPlanBuilder::ValidateRequest(request);
        EXPECT_EQ(status.code, c.code) << c.name;
        EXPECT_EQ(status.message, c.message) << c.name;
        // Holds for refused rows too: the detail field stays empty, also where the message is the
        // general sentence of the code.
        EXPECT_TRUE(status.detail.empty()) << c.name;
    }
}

TEST_F(FfmpegToolPlanTest, AnOutputWithoutAFolderPartSkipsTheFolderCheck)
{
    auto request = Resolved(Request("out.mp4"));
    // A bare file name has an empty parent path, so there is no folder to look for. The odd name
    // matters: a file of that name in the working directory would turn the result into a conflict.
    request.outputPath = "relative-output-that-does-not-exist.mp4";
    EXPECT_EQ(FfmpegToolPlanBuilder::ValidateRequest(request).code, ToolStatusCode::Ok);
}

// The number pattern splits the output name into the prefix "shots_" and the suffix ".png". A file
// in the output folder that has both counts as an existing frame, and one such file is enough for
// a conflict.
TEST_F(FfmpegToolPlanTest, AnImageSequenceBesideMatchingFramesNeedsOverwrite)
{
    auto request = Request("shots_%04d.png");
    // Set before resolving, because the settings that are filled in depend on the operation as
    // well as on the container.
    request.operation = FfmpegToolOperation::ImageSequence;
    request = Resolved(request);
    EXPECT_EQ(FfmpegToolPlanBuilder::ValidateRequest(request).code, ToolStatusCode::Ok);

    // A folder named like a frame is no frame.
    fs::create_directory(folder.Path() / "shots_0000.png");
    EXPECT_EQ(FfmpegToolPlanBuilder::ValidateRequest(request).code, ToolStatusCode::Ok);

    // The part between prefix and suffix is not examined.
    for (const char* frame : {"shots_0001.png", "shots_abc.png"})
    {
        Touch(folder.Path() / frame);
        const auto status = FfmpegToolPlanBuilder::ValidateRequest(request);
        EXPECT_EQ(status.code, ToolStatusCode::Conflict) << frame;
        EXPECT_EQ(status.message, L"Image sequence output already has matching frame files and overwrite is disabled.");
        // Removed again so that the next name is judged alone; a frame left behind would cause the
        // conflict by itself.
        fs::remove(folder.Path() / frame);
    }
    // One name has the right prefix but another suffix, the other the right suffix but another
    // prefix. Neither counts as a frame.
    Touch(folder.Path() / "shots_0001.jpg");
    Touch(folder.Path() / "other_0001.png");
    EXPECT_EQ(FfmpegToolPlanBuilder::ValidateRequest(request).code, ToolStatusCode::Ok);

    Touch(folder.Path() / "shots_0001.png");
    request.overwrite = true;
    EXPECT_EQ(FfmpegToolPlanBuilder::ValidateRequest(request).code, ToolStatusCode::Ok);
}

// The root check answers NotFound for an empty path, while validating a whole request with an
// empty root answers InvalidArgument. Callers that look at the code have to tell the two entry
// points apart.
TEST_F(FfmpegToolPlanTest, TheRootNeedsBothPrograms)
{
    EXPECT_EQ(FfmpegToolPlanBuilder::ValidateFfmpegRoot(Root()).code, ToolStatusCode::Ok);
    EXPECT_EQ(FfmpegToolPlanBuilder::ValidateFfmpegRoot({}).code, ToolStatusCode::NotFound);
    fs::remove(Root() / "ffprobe");
    const auto status = FfmpegToolPlanBuilder::ValidateFfmpegRoot(Root());
    EXPECT_EQ(status.code, ToolStatusCode::NotFound);
    EXPECT_EQ(status.message, L"Media tools are not available.");
    EXPECT_EQ(status.messageKey, L"native.FfmpegToolPlan.c568f8e39cc1");
    // With ffmpeg gone as well, the key differs from the one for a missing ffprobe alone, so the
    // key tells more than the shared code does.
    fs::remove(Root() / "ffmpeg");
    EXPECT_EQ(FfmpegToolPlanBuilder::ValidateFfmpegRoot(Root()).messageKey, L"native.FfmpegToolPlan.cfe215a7da78");
}

// One row of the resolving table: the container and the change go in, the other fields are the
// values expected in the request afterwards.
struct ResolveCase
{
    const char* name;
    std::string output;
    std::function<void(FfmpegToolPlanRequest&)> change;
    FfmpegToolVideoCodec video;
    FfmpegToolAudioCodec audio;
    FfmpegToolHardwareAcceleration hardware;
    // For both rates and the quality, 0 means not set, and the build then writes no option for it.
    std::uint32_t videoKbps;
    std::uint32_t quality;
    std::uint32_t audioKbps;
    // Runs from 1, the fastest, to 6, the slowest; validation refuses 0 and 7. Without a preset
    // the rows expect 4, which libx264 gets as "medium".
    std::uint32_t speed;
};

// The container gives the default codecs, a preset adds rates, quality and speed, and the kind of
// output decides whether a video encoder family makes sense at all. Auto survives only where the
// video codec is H.264 or HEVC.
TEST_F(FfmpegToolPlanTest, EncodingSettingsFollowPresetsContainersAndOutputClass)
{
    using V = FfmpegToolVideoCodec;
    using A = FfmpegToolAudioCodec;
    using H = FfmpegToolHardwareAcceleration;
    const auto none = [](auto&) {};
    // Returns a second lambda that holds its own copy of the value, so it stays usable after the
    // outer call has ended.
    const auto preset = [](std::uint32_t value) { return [value](auto& r) { r.conversionPreset = value; }; };
    // A preset does not override what the container can hold. Preset 2 gives HEVC in MOV but H.264
    // in AVI, and preset 3 leaves WebM at VP9, while the rates are the preset's in all of them:
    // 16000, 18 and 256 for both files of preset 2.
    const ResolveCase cases[] = {
        {"webm", "clip.webm", none, V::Vp9, A::Opus, H::None, 0, 0, 0, 4},
        {"mp4", "clip.mp4", none, V::H264, A::Aac, H::Auto, 0, 0, 0, 4},
        {"wmv", "clip.wmv", none, V::Wmv, A::Wma, H::None, 0, 0, 0, 4},
        {"mpg", "clip.mpg", none, V::Mpeg2, A::Mp2, H::None, 0, 0, 0, 4},
        {"avi", "clip.avi", none, V::H264, A::Mp3, H::Auto, 0, 0, 0, 4},
        {"mp3", "clip.mp3", none, V::Auto, A::Mp3, H::None, 0, 0, 0, 4},
        {"png", "clip.png", none, V::H264, A::None, H::None, 0, 0, 0, 4},
        {"balanced", "clip.mkv", preset(1), V::H264, A::Aac, H::Auto, 8000, 22, 160, 4},
        {"high quality mov", "clip.mov", preset(2), V::Hevc, A::Aac, H::Auto, 16000, 18, 256, 5},
        {"high quality avi", "clip.avi", preset(2), V::H264, A::Mp3, H::Auto, 16000, 18, 256, 5},
        {"quick", "clip.webm", preset(3), V::Vp9, A::Opus, H::None, 10000, 24, 160, 2},
        {"small ts", "clip.ts", preset(4), V::Hevc, A::Aac, H::Auto, 3500, 28, 96, 5},
        {"copy without audio", "clip.mp4",
         [](auto& r)
         {
             // Nothing is encoded when streams are copied, so even an explicitly chosen family is
             // reset to None. Audio becomes None instead of Copy because it is switched off.
             r.streamCopy = true;
             r.includeAudio = false;
             r.hardwareAcceleration = H::Nvenc;
         },
         V::Copy, A::None, H::None, 0, 0, 0, 4},
        {"copy with audio", "clip.mkv", [](auto& r) { r.streamCopy = true; }, V::Copy, A::Copy, H::None, 0, 0, 0, 4},
        {"wav drops the family", "clip.wav",
         [](auto& r)
         {
             // A WAV file has no video, so an explicit video codec and family are both taken back.
             r.videoCodec = V::H264;
             r.hardwareAcceleration = H::Platform;
         },
         V::Auto, A::Pcm, H::None, 0, 0, 0, 4},
        {"audio extract", "clip.mkv",
         [](auto& r)
         {
             // Matroska could hold video; here the operation alone makes the output audio-only.
             // The container still picks the audio codec, AAC.
             r.operation = FfmpegToolOperation::AudioExtract;
             r.hardwareAcceleration = H::Auto;
         },
         V::Auto, A::Aac, H::None, 0, 0, 0, 4},
        {"chosen family stays", "clip.mp4", [](auto& r) { r.hardwareAcceleration = H::Nvenc; }, V::H264, A::Aac,
         H::Nvenc, 0, 0, 0, 4},
        {"software codec drops auto", "clip.mov",
         [](auto& r)
         {
             r.videoCodec = V::ProRes;
             r.hardwareAcceleration = H::Auto;
         },
         V::ProRes, A::Aac, H::None, 0, 0, 0, 4},
    };
    for (const auto& c : cases)
    {
        auto request = Request(c.output);
        c.change(request);
        // Fatal on purpose: after a refusal the comparisons below would only report unresolved
        // defaults.
        ASSERT_EQ(FfmpegToolPlanBuilder::ResolveEncodingSettings(request).code, ToolStatusCode::Ok) << c.name;
        EXPECT_EQ(request.videoCodec, c.video) << c.name;
        EXPECT_EQ(request.audioCodec, c.audio) << c.name;
        EXPECT_EQ(request.hardwareAcceleration, c.hardware) << c.name;
        EXPECT_EQ(request.videoBitrateKbps, c.videoKbps) << c.name;
        EXPECT_EQ(request.quality, c.quality) << c.name;
        EXPECT_EQ(request.audioBitrateKbps, c.audioKbps) << c.name;
        EXPECT_EQ(request.encodingSpeed, c.speed) << c.name;

        // Its own result is complete already.
        auto again = request;
        // Resolving twice has to change nothing, since a request may be resolved when it already
        // holds concrete choices. The second pass must read the first one's values as explicit
        // choices and not move them on.
        ASSERT_EQ(FfmpegToolPlanBuilder::ResolveEncodingSettings(again).code, ToolStatusCode::Ok) << c.name;
        EXPECT_EQ(again.videoCodec, request.videoCodec) << c.name;
        EXPECT_EQ(again.audioCodec, request.audioCodec) << c.name;
        EXPECT_EQ(again.hardwareAcceleration, request.hardwareAcceleration) << c.name;
    }
}

// The builder has to notice an unusable preset or container before it writes its first field,
// otherwise a refused request would be left half filled in.
TEST_F(FfmpegToolPlanTest, RefusedEncodingSettingsLeaveTheRequestAsItWas)
{
    auto request = Request("clip.mp4");
    request.conversionPreset = 5;
    // A value no preset in the table above uses, so any rate written before the refusal would
    // show.
    request.videoBitrateKbps = 1234;
    auto status = FfmpegToolPlanBuilder::ResolveEncodingSettings(request);
    EXPECT_EQ(status.code, ToolStatusCode::InvalidArgument);
    EXPECT_EQ(status.message, L"Choose a supported conversion preset.");
    EXPECT_EQ(request.videoCodec, FfmpegToolVideoCodec::Auto);
    EXPECT_EQ(request.videoBitrateKbps, 1234u);

    // A new request, since this case is about the container: flv is not supported, and the audio
    // codec must still be Auto afterwards.
    request = Request("clip.flv");
    status = FfmpegToolPlanBuilder::ResolveEncodingSettings(request);
    EXPECT_EQ(status.messageKey, L"native.556b7541bd11e590");
    EXPECT_EQ(request.audioCodec, FfmpegToolAudioCodec::Auto);
}

TEST_F(FfmpegToolPlanTest, AnAutomaticFamilyFailsTheBuildUntilItIsResolved)
{
    FfmpegToolPlan plan;
    // A marker that shows whether a refused build touches the caller's plan: the old arguments
    // have to be there unchanged.
    plan.arguments = {L"kept"};
    const auto status = FfmpegToolPlanBuilder::Build(Request("clip.mp4"), plan);
    EXPECT_EQ(status.code, ToolStatusCode::InvalidArgument);
    EXPECT_EQ(plan.arguments, Arguments{L"kept"});
}

// The length passed with -t is the end minus the start, 5000 - 2000 = 3000 ms, and not the end
// position. For encoded video -ss follows -i, so ffmpeg decodes from the beginning and drops
// frames up to the exact position.
TEST_F(FfmpegToolPlanTest, TrimmingSeeksAfterTheInputUnlessCopiedVideoSeeksTheInput)
{
    auto request = Resolved(Request("out.mp4"));
    request.trimStartMs = 2000;
    request.trimEndMs = 5000;
    auto expected = Head();
    expected.insert(expected.end(), {L"-i", InputText(), L"-ss", L"2.000", L"-t", L"3.000", L"-c:v", L"libx264",
                                     L"-preset", L"medium", L"-c:a", L"aac", (folder.Path() / "out.mp4").wstring()});
    EXPECT_EQ(Build(request), expected);

    // Copied video can start only at a key frame, so the seek moves before -i and timestamps are
    // shifted to begin at zero. The family goes to None because there is no H.264 or HEVC encoder
    // to choose any more. Audio is still encoded as AAC.
    request.videoCodec = FfmpegToolVideoCodec::Copy;
    request.hardwareAcceleration = FfmpegToolHardwareAcceleration::None;
    request.seekInputForCopy = true;
    expected = Head();
    expected.insert(expected.end(),
                    {L"-ss", L"2.000", L"-noaccurate_seek", L"-i", InputText(), L"-t", L"3.000", L"-c:v", L"copy",
                     L"-c:a", L"aac", L"-avoid_negative_ts", L"make_zero", (folder.Path() / "out.mp4").wstring()});
    EXPECT_EQ(Build(request), expected);
}

// ffmpeg applies a filter chain from left to right, so the order is part of the result. The crop
// counts in source pixels, 1280x720 is then scaled to 640x360, and the quarter turn comes after
// that; the aspect ratio is set last, on the final picture. The order in which the request fields
// are filled plays no part.
TEST_F(FfmpegToolPlanTest, TransformsFormOneFilterChainInTheirOrder)
{
    auto request = Request("out.mkv");
    request.cropWidth = 1280;
    request.cropHeight = 720;
    request.scaleWidth = 640;
    request.scaleHeight = 360;
    request.rotationDegrees = 90;
    request.aspectRatio = L"16:9";
    request.deinterlace = true;
    request.overwrite = true;
    request.frameRateNumerator = 24000;
    // The rate stays a fraction, 24000/1001, because a rounded decimal would drift over a long
    // file.
    request.frameRateDenominator = 1001;
    request.quality = 20;
    request.videoBitrateKbps = 8000;
    request.audioBitrateKbps = 192;
    request.audioSampleRate = 48000;
    request.audioChannels = 2;
    request.normalizeAudio = true;
    // Adds the two -map pairs. The question mark in 0:a? lets a source without sound pass, while
    // the first video stream is required.
    request.mapStreams = true;
    request.encodingSpeed = 6;
    request = Resolved(request);
    Arguments expected{L"-y",
                       L"-hide_banner",
                       L"-nostdin",
                       L"-progress",
                       L"pipe:2",
                       L"-i",
                       InputText(),
                       L"-vf",
                       L"crop=1280:720:0:0,scale=640:360,yadif,transpose=1,setsar=1,setdar=16/9",
                       L"-r",
                       L"24000/1001",
                       L"-c:v",
                       L"libx264",
                       L"-preset",
                       L"veryslow",
                       L"-crf",
                       L"20",
                       L"-b:v",
                       L"8000k",
                       L"-c:a",
                       L"aac",
                       L"-b:a",
                       L"192k",
                       L"-ar",
                       L"48000",
                       L"-ac",
                       L"2",
                       L"-af",
                       L"loudnorm=I=-16:LRA=11:TP=-1.5",
                       L"-map",
                       L"0:v:0",
                       L"-map",
                       L"0:a?",
                       (folder.Path() / "out.mkv").wstring()};
    EXPECT_EQ(Build(request), expected);

    // Without deinterlacing the chain closes up around the missing filter.
    request.deinterlace = false;
    const Arguments withoutDeinterlace = Build(request);
    const auto filters = std::find(withoutDeinterlace.begin(), withoutDeinterlace.end(), L"-vf");
    // The two fatal checks keep the dereference below within the list: first that -vf is present,
    // then that a value follows it.
    ASSERT_NE(filters, withoutDeinterlace.end());
    ASSERT_NE(std::next(filters), withoutDeinterlace.end());
    EXPECT_EQ(*std::next(filters), L"crop=1280:720:0:0,scale=640:360,transpose=1,setsar=1,setdar=16/9");
}

// The same quality and speed numbers turn into different options for each encoder, and into none
// where the encoder has no use for them. A quality of 0 writes no quality option at all.
TEST_F(FfmpegToolPlanTest, RateControlFollowsTheEncoderFamily)
{
    using V = FfmpegToolVideoCodec;
    using H = FfmpegToolHardwareAcceleration;
    struct Case
    {
        V video;
        H hardware;
        std::uint32_t quality;
        std::uint32_t speed;
        Arguments expected;
    };
    // Speed 1 to 6 is translated per family: 6 is p7 for NVENC and cpu-used 0 with deadline "best"
    // for VP9, 3 is "fast" for Quick Sync. The Media Foundation row has both quality 20 and speed
    // 4 set and writes neither. MPEG-2 asks for quality 40 and gets 31, the upper limit of its
    // -q:v scale.
    const Case cases[] = {
        {V::H264, H::Nvenc, 0, 6, {L"-c:v", L"h264_nvenc", L"-preset", L"p7"}},
        {V::Hevc, H::Nvenc, 30, 1, {L"-c:v", L"hevc_nvenc", L"-preset", L"p1", L"-cq", L"30"}},
        {V::H264, H::QuickSync, 25, 3, {L"-c:v", L"h264_qsv", L"-preset", L"fast", L"-global_quality", L"25"}},
        {V::Hevc, H::Amf, 20, 5, {L"-c:v", L"hevc_amf", L"-quality", L"quality", L"-qp_i", L"20", L"-qp_p", L"20"}},
        {V::H264, H::MediaFoundation, 20, 4, {L"-c:v", L"h264_mf", L"-hw_encoding", L"1"}},
        {V::Hevc, H::Platform, 0, 2, {L"-c:v", L"libx265", L"-preset", L"veryfast"}},
        {V::Mpeg2, H::None, 40, 4, {L"-c:v", L"mpeg2video", L"-q:v", L"31"}},
        {V::ProRes, H::None, 0, 4, {L"-c:v", L"prores_ks"}},
        {V::Wmv, H::None, 7, 4, {L"-c:v", L"wmv2", L"-q:v", L"7"}},
        {V::Vp9, H::None, 31, 6, {L"-c:v", L"libvpx-vp9", L"-deadline", L"best", L"-cpu-used", L"0", L"-crf", L"31"}},
        {V::Vp9, H::None, 0, 2, {L"-c:v", L"libvpx-vp9", L"-deadline", L"good", L"-cpu-used", L"6"}},
    };
    for (const auto& c : cases)
    {
        auto request = Request("out.mkv");
        request.videoCodec = c.video;
        request.hardwareAcceleration = c.hardware;
        request.quality = c.quality;
        request.encodingSpeed = c.speed;
        // Shrinks the audio part to a single -an, so the rows hold nothing but video options.
        request.includeAudio = false;
        request = Resolved(request);
        auto expected = Head();
        expected.insert(expected.end(), {L"-i", InputText()});
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        expected.insert(expected.end(), {L"-an", (folder.Path() / "out.mkv").wstring()});
        EXPECT_EQ(Build(request), expected) << static_cast<int>(c.video) << "/" << static_cast<int>(c.hardware);
    }
}

TEST_F(FfmpegToolPlanTest, AudioOptionsFollowTheOutput)
{
    struct Case
    {
        std::string output;
        FfmpegToolAudioCodec codec;
        Arguments expected;
    };
    // The same 192 kbit/s is asked for in each row. The first row leaves the codec open, and the
    // WAV container resolves it to PCM.
    const Case cases[] = {
        // PCM has no bit rate.
        {"out.wav", FfmpegToolAudioCodec::Auto, {L"-c:a", L"pcm_s16le"}},
        {"out.mp3", FfmpegToolAudioCodec::Mp3, {L"-c:a", L"libmp3lame", L"-b:a", L"192k"}},
        {"out.mkv", FfmpegToolAudioCodec::Opus, {L"-c:a", L"libopus", L"-b:a", L"192k"}},
        {"out.mkv", FfmpegToolAudioCodec::Mp2, {L"-c:a", L"mp2", L"-b:a", L"192k"}},
    };
    for (const auto& c : cases)
    {
        auto request = Request(c.output);
        // Makes Matroska audio-only too, so -vn stands in each expected list and no video encoder
        // options appear.
        request.operation = FfmpegToolOperation::AudioExtract;
        request.audioCodec = c.codec;
        request.audioBitrateKbps = 192;
        request = Resolved(request);
        auto expected = Head();
        expected.insert(expected.end(), {L"-i", InputText(), L"-vn"});
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        expected.push_back((folder.Path() / c.output).wstring());
        EXPECT_EQ(Build(request), expected) << c.output;
    }

    // An AAC choice into an MP3 or WAV file is written with the encoder of that file.
    auto request = Resolved(Request("out.mp3"));
    // Changed after resolving and handed straight to the function that writes the audio options,
    // so that neither resolving nor validation sees the odd pair first.
    request.audioCodec = FfmpegToolAudioCodec::Aac;
    Arguments arguments;
    FfmpegToolPlanBuilder::AppendAudioEncodingOptions(request, arguments);
    EXPECT_EQ(arguments, (Arguments{L"-c:a", L"libmp3lame"}));
    request.outputPath = "out.wav";
    // The function appends to the list it is given; without clearing, the MP3 options would still
    // stand in front.
    arguments.clear();
    FfmpegToolPlanBuilder::AppendAudioEncodingOptions(request, arguments);
    EXPECT_EQ(arguments, (Arguments{L"-c:a", L"pcm_s16le"}));
}

// Copying writes its own -map options although mapStreams is not set. Streams other than the first
// video stream are optional, so a source without audio or subtitles does not fail on them.
TEST_F(FfmpegToolPlanTest, StreamCopyMapsTheStreamsAndEncodesNothing)
{
    auto request = Request("out.mp4");
    request.streamCopy = true;
    request.fastStart = true;
    auto expected = Head();
    expected.insert(expected.end(), {L"-i", InputText(), L"-map", L"0:v:0", L"-map", L"0:a?", L"-c:v", L"copy", L"-c:a",
                                     L"copy", L"-movflags", L"+faststart", (folder.Path() / "out.mp4").wstring()});
    EXPECT_EQ(Build(Resolved(request)), expected);

    // Matroska, because subtitle copy into MP4 is refused. With audio off its mapping disappears
    // and -an is written, while subtitles get both a mapping and a copy codec.
    request = Request("out.mkv");
    request.streamCopy = true;
    request.copySubtitles = true;
    request.includeAudio = false;
    expected = Head();
    expected.insert(expected.end(), {L"-i", InputText(), L"-map", L"0:v:0", L"-map", L"0:s?", L"-c:v", L"copy", L"-an",
                                     L"-c:s", L"copy", (folder.Path() / "out.mkv").wstring()});
    EXPECT_EQ(Build(Resolved(request)), expected);
}

// A PNG output is enough to get a single frame; the flag for frame extraction is not set. The
// position 1500 ms becomes -ss 1.500 in front of -i, which makes ffmpeg seek in the input and not
// decode up to that point.
TEST_F(FfmpegToolPlanTest, StillImagesAndSequencesWriteFramesFromTheirPosition)
{
    auto still = Request("frame.png");
    still.frameTimeMs = 1500;
    still.scaleWidth = 320;
    still.scaleHeight = 180;
    auto expected = Head();
    expected.insert(expected.end(), {L"-ss", L"1.500", L"-i", InputText(), L"-vf", L"scale=320:180", L"-an",
                                     L"-frames:v", L"1", (folder.Path() / "frame.png").wstring()});
    EXPECT_EQ(Build(Resolved(still)), expected);

    auto sequence = Request("shots_%04d.png");
    sequence.operation = FfmpegToolOperation::ImageSequence;
    // The sequence has its own start and length. The trim start of 1000 set below is ignored: the
    // list seeks to 61.234. The frame rate goes into an fps filter here and not into -r.
    sequence.sequenceStartMs = 61234;
    sequence.sequenceDurationMs = 4000;
    sequence.trimStartMs = 1000;
    sequence.frameRateNumerator = 30000;
    sequence.frameRateDenominator = 1001;
    sequence.startNumber = 5;
    expected = Head();
    expected.insert(expected.end(),
                    {L"-ss", L"61.234", L"-i", InputText(), L"-t", L"4.000", L"-vf", L"fps=30000/1001",
                     L"-start_number", L"5", L"-vsync", L"0", (folder.Path() / "shots_%04d.png").wstring()});
    EXPECT_EQ(Build(Resolved(sequence)), expected);

    // These are the neutral values, and each drops its option: 1 is also ffmpeg's own first
    // number, and a numerator of 0 keeps the source rate. The trim start is still 1000 and still
    // causes no -ss.
    sequence.startNumber = 1;
    sequence.frameRateNumerator = 0;
    sequence.sequenceStartMs = 0;
    sequence.sequenceDurationMs = 0;
    expected = Head();
    expected.insert(expected.end(),
                    {L"-i", InputText(), L"-vsync", L"0", (folder.Path() / "shots_%04d.png").wstring()});
    EXPECT_EQ(Build(Resolved(sequence)), expected);
}

// A quote, a colon and a comma all have a meaning in ffmpeg filter text, so the file name holds
// all three.
TEST_F(FfmpegToolPlanTest, ASubtitleBurnEscapesItsDocumentPath)
{
    const auto subtitles = folder.Path() / "it's a:b,c.srt";
    auto request = Request("out.mkv");
    request.operation = FfmpegToolOperation::SubtitleBurn;
    request.subtitlePath = subtitles;
    request.includeAudio = false;
    request = Resolved(request);

    FfmpegToolPlan plan;
    // The document does not exist yet, so the build has to refuse first; the same request succeeds
    // once the file has been written.
    auto status = FfmpegToolPlanBuilder::Build(request, plan);
    EXPECT_EQ(status.code, ToolStatusCode::InvalidArgument);
    EXPECT_EQ(status.message, L"Subtitle burn operation requires an existing subtitle document.");

    Touch(subtitles);
    // The literal doubles its backslashes, so the compared text has one before each special
    // character. The folder path is put in as it is, which works only as long as the temporary
    // path holds none of these characters.
    const auto filter = L"subtitles='" + folder.Path().wstring() + L"/it\\'s a\\:b\\,c.srt'";
    auto expected = Head();
    expected.insert(expected.end(), {L"-i", InputText(), L"-vf", filter, L"-c:v", L"libx264", L"-preset", L"medium",
                                     L"-an", (folder.Path() / "out.mkv").wstring()});
    EXPECT_EQ(Build(request), expected);
}

TEST_F(FfmpegToolPlanTest, PlansCarryTheProgramTheInputAndTheDurationTheyCover)
{
    auto request = Request("speech.wav");
    request.operation = FfmpegToolOperation::TranscriptionAudio;
    // A detour through "ff" and back. The plan is expected to carry the shortened path, and so are
    // the arguments, which is why Input() can be compared directly.
    request.inputPath = folder.Path() / "ff" / ".." / "clip.mov";
    request.sourceDurationMs = 60000;
    request = Resolved(request);
    FfmpegToolPlan plan;
    ASSERT_EQ(FfmpegToolPlanBuilder::Build(request, plan).code, ToolStatusCode::Ok);
    EXPECT_EQ(plan.kind, FfmpegToolOperation::TranscriptionAudio);
    EXPECT_EQ(plan.executablePath, Root() / "ffmpeg");
    EXPECT_EQ(plan.inputPath, Input());
    EXPECT_EQ(plan.outputPath, folder.Path() / "speech.wav");
    EXPECT_EQ(plan.expectedDurationMs, 60000u);
    // Mono and 16000 Hz come from the transcription operation itself; the request sets neither
    // channels nor sample rate.
    auto expected = Head();
    expected.insert(expected.end(), {L"-i", InputText(), L"-vn", L"-ac", L"1", L"-ar", L"16000", L"-c:a", L"pcm_s16le",
                                     (folder.Path() / "speech.wav").wstring()});
    EXPECT_EQ(plan.arguments, expected);

    struct Case
    {
        std::uint64_t trimStart, trimEnd, sequenceDuration, expected;
    };
    // The duration is what remains after trimming: 60000 - 10000 = 50000 with a start alone, 15000
    // - 10000 = 5000 with both ends. A sequence duration takes precedence over the trim range, so
    // the last case gives 4000.
    for (const Case c :
         {Case{0, 0, 0, 60000}, Case{10000, 0, 0, 50000}, Case{10000, 15000, 0, 5000}, Case{10000, 15000, 4000, 4000}})
    {
        request.trimStartMs = c.trimStart;
        request.trimEndMs = c.trimEnd;
        request.sequenceDurationMs = c.sequenceDuration;
        ASSERT_EQ(FfmpegToolPlanBuilder::Build(request, plan).code, ToolStatusCode::Ok);
        EXPECT_EQ(plan.expectedDurationMs, c.expected) << c.trimStart << "-" << c.trimEnd;
    }
    // With neither a source duration nor a range there is nothing to calculate from, and 0 stands
    // for unknown.
    request.sourceDurationMs = 0;
    request.trimStartMs = 0;
    request.trimEndMs = 0;
    request.sequenceDurationMs = 0;
    ASSERT_EQ(FfmpegToolPlanBuilder::Build(request, plan).code, ToolStatusCode::Ok);
    EXPECT_EQ(plan.expectedDurationMs, 0u);

    request.operation = static_cast<FfmpegToolOperation>(6);
    // The earlier builds filled this list. Emptied here, it shows that the refused build adds
    // nothing.
    plan.arguments.clear();
    const auto status = FfmpegToolPlanBuilder::Build(request, plan);
    EXPECT_EQ(status.message, L"Unsupported media tool operation.");
    EXPECT_TRUE(plan.arguments.empty());
}

// Seconds have exactly three decimals and are never split into minutes or hours: a full day is
// 86400.000. A rate with denominator 0 or 1 is written as the numerator alone, and a numerator of
// 0 gives an empty text.
TEST(FfmpegToolText, TimesRatesAndAspectRatios)
{
    EXPECT_EQ(FfmpegToolPlanBuilder::FormatSeconds(0), L"0.000");
    EXPECT_EQ(FfmpegToolPlanBuilder::FormatSeconds(1500), L"1.500");
    EXPECT_EQ(FfmpegToolPlanBuilder::FormatSeconds(61234), L"61.234");
    EXPECT_EQ(FfmpegToolPlanBuilder::FormatSeconds(86400000), L"86400.000");
    EXPECT_EQ(FfmpegToolPlanBuilder::FormatRate(0, 1), L"");
    EXPECT_EQ(FfmpegToolPlanBuilder::FormatRate(25, 1), L"25");
    EXPECT_EQ(FfmpegToolPlanBuilder::FormatRate(25, 0), L"25");
    EXPECT_EQ(FfmpegToolPlanBuilder::FormatRate(24000, 1001), L"24000/1001");
    EXPECT_EQ(FfmpegToolPlanBuilder::AspectRatioFilter(L"4:3"), L"setsar=1,setdar=4/3");
    EXPECT_EQ(FfmpegToolPlanBuilder::AspectRatioFilter(L"1:1"), L"setsar=1,setdar=1/1");
    EXPECT_EQ(FfmpegToolPlanBuilder::AspectRatioFilter(L"9:16"), L"setsar=1,setdar=9/16");
    // The ratio has to match one of the known texts exactly; a trailing blank already gives an
    // empty filter.
    EXPECT_EQ(FfmpegToolPlanBuilder::AspectRatioFilter(L"16:9 "), L"");
}

// One row of the source stream table: the streams found in the input and the caller's change go
// in, and the fields after noVideoCopy are the request expected afterwards. Rows are filled by
// position, so the order of the fields must stay as it is.
struct SourceCase
{
    const char* name;
    std::string output;
    std::vector<FfmpegToolSourceStream> streams;
    std::function<void(FfmpegToolPlanRequest&)> change;
    bool noVideoCopy;
    FfmpegToolVideoCodec video;
    std::uint32_t videoKbps;
    FfmpegToolAudioCodec audio;
    std::uint32_t audioKbps;
    bool includeAudio;
};

// Streams that fit the container are copied, and a copy carries no bit rate. Where encoding is
// needed, the rate of the source is taken over, converted from bit/s to kbit/s: 4000000 becomes
// 4000. Choices the caller has made stay, and a source without audio streams switches audio off.
TEST_F(FfmpegToolPlanTest, SourceStreamsFillTheAutomaticChoices)
{
    using V = FfmpegToolVideoCodec;
    using A = FfmpegToolAudioCodec;
    using S = FfmpegToolSourceCodecKind;
    const auto video = [](S codec, std::uint64_t bitRate = 4000000) {
        return FfmpegToolSourceStream{FfmpegToolSourceStreamKind::Video, codec, bitRate};
    };
    const auto audio = [](S codec, std::uint64_t bitRate = 128000) {
        return FfmpegToolSourceStream{FfmpegToolSourceStreamKind::Audio, codec, bitRate};
    };
    const auto none = [](auto&) {};
    // A quality setting forces encoding with the source's codec and leaves the rate at 0. The
    // source of 1500000000 bit/s would give 1500000 and is capped at 1000000. A second audio
    // stream or a new sample rate rules out an audio copy, and so does a wanted rate: Opus fits
    // WebM, but 64 kbit/s has to be encoded.
    const SourceCase cases[] = {
        {"h264 into mkv", "out.mkv", {video(S::H264), audio(S::Aac)}, none, false, V::Copy, 0, A::Copy, 0, true},
        {"with a quality",
         "out.mkv",
         {video(S::H264), audio(S::Aac)},
         [](auto& r) { r.quality = 23; },
         false,
         V::H264,
         0,
         A::Copy,
         0,
         true},
        {"no copy wanted",
         "out.mkv",
         {video(S::H264, 1500000000), audio(S::Aac)},
         none,
         true,
         V::H264,
         1000000,
         A::Copy,
         0,
         true},
        {"raw video into mkv", "out.mkv", {video(S::RawVideo)}, none, false, V::Auto, 4000, A::Auto, 0, false},
        {"vp8 into webm", "out.webm", {video(S::Vp8), audio(S::Vorbis)}, none, false, V::Copy, 0, A::Copy, 0, true},
        {"av1 into mov", "out.mov", {video(S::Av1), audio(S::Alac)}, none, false, V::Auto, 4000, A::Copy, 0, true},
        {"mpeg-4 into mp4", "out.mp4", {video(S::Mpeg4Part2)}, none, false, V::Copy, 0, A::Auto, 0, false},
        {"hevc into webm",
         "out.webm",
         {video(S::Hevc), audio(S::Opus, 96000)},
         [](auto& r) { r.audioBitrateKbps = 64; },
         false,
         V::Auto,
         4000,
         A::Opus,
         64,
         true},
        {"two audio streams",
         "out.mp4",
         {video(S::H264), audio(S::Aac), audio(S::Flac)},
         none,
         false,
         V::Copy,
         0,
         A::Aac,
         0,
         true},
        {"one audio stream resampled",
         "out.mp4",
         {audio(S::Mp3, 320000), video(S::H264)},
         [](auto& r) { r.audioSampleRate = 44100; },
         false,
         V::Copy,
         0,
         A::Mp3,
         320,
         true},
        {"chosen codecs get rates",
         "out.mkv",
         {video(S::H264), audio(S::Aac)},
         [](auto& r)
         {
             // Chosen codecs are kept although both streams could be copied into Matroska; only
             // the open rates are filled in, 4000 and 128.
             r.videoCodec = V::Vp9;
             r.audioCodec = A::Opus;
         },
         false,
         V::Vp9,
         4000,
         A::Opus,
         128,
         true},
        {"copy stays copy",
         "out.mkv",
         {video(S::H264), audio(S::Aac)},
         [](auto& r)
         {
             // An explicit copy gets no rates either, since nothing is encoded.
             r.videoCodec = V::Copy;
             r.audioCodec = A::Copy;
         },
         false,
         V::Copy,
         0,
         A::Copy,
         0,
         true},
        {"without audio",
         "out.mp4",
         {video(S::H264), audio(S::Aac)},
         [](auto& r) { r.includeAudio = false; },
         false,
         V::Copy,
         0,
         A::Auto,
         0,
         false},
    };
    for (const auto& c : cases)
    {
        auto request = Request(c.output);
        c.change(request);
        // The request goes in unresolved. Auto in the expected values therefore means that the
        // source gave no answer and the choice is left to resolving, which would otherwise put the
        // container's default in its place.
        FfmpegToolPlanBuilder::ApplySourceEncodingSettings(request, c.streams, c.noVideoCopy);
        EXPECT_EQ(request.videoCodec, c.video) << c.name;
        EXPECT_EQ(request.videoBitrateKbps, c.videoKbps) << c.name;
        EXPECT_EQ(request.audioCodec, c.audio) << c.name;
        EXPECT_EQ(request.audioBitrateKbps, c.audioKbps) << c.name;
        EXPECT_EQ(request.includeAudio, c.includeAudio) << c.name;
    }
}

} // namespace
