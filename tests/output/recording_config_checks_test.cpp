/*
 * Checks which recording configurations are accepted and which key, code and message a refusal
 * carries. ValidRecording builds one that passes, and each table row changes a fresh copy of it,
 * so the outcome comes from that change alone. The last test breaks several things in one
 * configuration to show which check answers first, and then looks at the render profile.
 */
#include "runtime/output/RecordingConfigChecks.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Output;

// The base for every case below, so it has to pass by itself; the first table row makes sure of
// that. When a new rule is added to the validator, this configuration must satisfy it too, or the
// rows will fail for the wrong reason.
RecordingSessionConfig ValidRecording()
{
    RecordingSessionConfig config;
    config.sessionId = L"rec1";
    config.outputPath = L"/recordings/show.mkv";
    config.width = 1280;
    config.height = 720;
    config.frameRateNumerator = 30;
    config.frameRateDenominator = 1;
    config.alphaChannelMode = L"None";
    // One default route is enough, but the list may not be empty; the last test clears it and is
    // refused.
    config.audioRoutes = {OutputAudioRouteConfig{}};
    OutputRenderProfileConfig& profile = config.renderProfile;
    // The ids just need some text here. The size and frame rate further down repeat those of the
    // recording itself.
    profile.renderProfileId = profile.videoPresetId = profile.audioPresetId = L"id";
    profile.codecProfileId = profile.colorProfileId = profile.resizePolicyId = L"id";
    profile.captureWidth = 1280;
    profile.captureHeight = 720;
    profile.captureFrameRateNumerator = 30;
    profile.captureFrameRateDenominator = 1;
    profile.videoEncoder = L"h264_hardware";
    profile.pixelFormat = L"nv12";
    profile.audioEncoder = L"aac";
    profile.audioBitrateKbps = 160;
    return config;
}

struct Case
{
    const char* name;
    std::function<void(RecordingSessionConfig&)> change;
    // Empty for a configuration that passes.
    std::wstring key;
    // Most refusals use this code, so a row has to name its code when it expects Unsupported.
    OutputErrorCode code = OutputErrorCode::InvalidArgument;
};

TEST(RecordingConfigChecks, EachRuleRefusesWithItsOwnKey)
{
    const std::wstring fileType = L"native.ffc9639af67a683a";
    // The returned function keeps just the pointer, which works because the callers pass string
    // literals, and those live as long as the program.
    const auto path = [](const wchar_t* text) { return [text](RecordingSessionConfig& c) { c.outputPath = text; }; };
    // The same file types give other answers for this encoder: .mov and .avi are accepted for
    // h264_hardware but refused here, while .mp4, .mkv and .ts pass with both.
    const auto hevc = [](const wchar_t* text)
    {
        return [text](RecordingSessionConfig& c)
        {
            c.outputPath = text;
            c.renderProfile.videoEncoder = L"hevc_hardware";
        };
    };
    // Turns video off, which changes the file type rules: .mpg is refused with H.264 video but
    // passes with sound alone, and .wav passes in mode 1 but not in mode 2.
    const auto audioOnly = [](const wchar_t* text, std::uint32_t mode)
    {
        return [text, mode](RecordingSessionConfig& c)
        {
            c.outputPath = text;
            c.recordVideo = false;
            c.audioDeliveryMode = mode;
        };
    };
    const std::vector<Case> cases{
        {"the valid base", [](RecordingSessionConfig&) {}, L""},
        {"interleaved tracks with audio off",
         [](RecordingSessionConfig& c)
         {
             // Mode 3 needs audio to deliver, so switching audio off while keeping the mode is
             // refused.
             c.includeAudio = false;
             c.audioDeliveryMode = 3;
         },
         L"native.0f5de862c70170bf"},
        {"an unknown file mode", [](RecordingSessionConfig& c) { c.segmentationMode = 2; }, L"native.731b0f49c9097a99"},
        {"6-minute chunks",
         [](RecordingSessionConfig& c)
         {
             // Chunk length is checked in mode 1 alone. Six minutes are refused here, yet pass two
             // rows further down where segmentationMode is left as it was; thirty minutes pass in
             // mode 1.
             c.segmentationMode = 1;
             c.chunkDurationMinutes = 6;
         },
         L"native.933cb741c914fed0"},
        {"30-minute chunks",
         [](RecordingSessionConfig& c)
         {
             c.segmentationMode = 1;
             c.chunkDurationMinutes = 30;
         },
         L""},
        {"6-minute chunks of an unchunked recording", [](RecordingSessionConfig& c) { c.chunkDurationMinutes = 6; },
         L""},
        {"no file", path(L""), L"native.121b3d507b8e54b9"},
        {"a relative file", path(L"show.mkv"), L"native.OutputCoordinator.323a369c22a1",
         OutputErrorCode::InvalidArgument},
        {"no extension", path(L"/recordings/show"), fileType, OutputErrorCode::InvalidArgument},
        {"webm", path(L"/recordings/show.webm"), fileType, OutputErrorCode::InvalidArgument},
        {"an upper-case mp4", path(L"/recordings/show.MP4"), L""},
        {"h264 in mov", path(L"/recordings/show.mov"), L""},
        {"h264 in ts", path(L"/recordings/show.ts"), L""},
        {"h264 in avi", path(L"/recordings/show.avi"), L""},
        {"h264 in mxf", path(L"/recordings/show.mxf"), fileType, OutputErrorCode::InvalidArgument},
        {"h264 in mpg", path(L"/recordings/show.mpg"), fileType, OutputErrorCode::InvalidArgument},
        {"h264 in wav", path(L"/recordings/show.wav"), fileType, OutputErrorCode::InvalidArgument},
        {"hevc in mp4", hevc(L"/recordings/show.mp4"), L""},
        {"hevc in mkv", hevc(L"/recordings/show.mkv"), L""},
        {"hevc in ts", hevc(L"/recordings/show.ts"), L""},
        {"hevc in mov", hevc(L"/recordings/show.mov"), fileType, OutputErrorCode::InvalidArgument},
        {"hevc in avi", hevc(L"/recordings/show.avi"), fileType, OutputErrorCode::InvalidArgument},
        {"audio only in mpg", audioOnly(L"/recordings/show.mpg", 1), L""},
        {"neither video nor audio",
         [](RecordingSessionConfig& c)
         {
             // The file is still a valid .mkv; having nothing to record is the reason for the
             // refusal.
             c.recordVideo = false;
             c.includeAudio = false;
         },
         L"native.97a7425a753bf318"},
        {"raw without video", audioOnly(L"/recordings/show.raw", 1), L"native.3f7572078501b96a"},
        {"raw with a hardware encoder", path(L"/recordings/show.YUV"), L"native.edbb0e038a726710",
         OutputErrorCode::Unsupported},
        {"raw with separate streams",
         [](RecordingSessionConfig& c)
         {
             // A raw file needs the raw encoder, as the row before shows, so it is set here to get
             // past that check and reach the one for separate streams. The mixed case here and the
             // lower case in the next row show that the encoder name is matched without regard to
             // case.
             c.outputPath = L"/recordings/show.raw";
             c.renderProfile.videoEncoder = L"RawVideo";
             c.audioDeliveryMode = 2;
         },
         L"native.c911aadafcb36e61", OutputErrorCode::Unsupported},
        {"raw in chunks",
         [](RecordingSessionConfig& c)
         {
             c.outputPath = L"/recordings/show.raw";
             c.renderProfile.videoEncoder = L"rawvideo";
             c.segmentationMode = 1;
         },
         L"native.e1535049b82d951d", OutputErrorCode::Unsupported},
        {"wave with separate streams", audioOnly(L"/recordings/show.wav", 2), L"native.b3486dfe51abe2aa",
         OutputErrorCode::Unsupported},
        {"wave mixed", audioOnly(L"/recordings/show.wav", 1), L""},
        {"an empty alpha mode", [](RecordingSessionConfig& c) { c.alphaChannelMode.clear(); },
         L"native.2f3c1715ecddc9f3"},
        {"alpha mode in lower case", [](RecordingSessionConfig& c) { c.alphaChannelMode = L"none"; },
         L"native.2f3c1715ecddc9f3"},
        {"alpha without video",
         [](RecordingSessionConfig& c)
         {
             // The hardware encoder is still set, and alpha is refused for that too, as the last
             // row shows. The key expected here means that the missing video is what gets
             // reported.
             c.recordVideo = false;
             c.alphaChannelMode = L"Straight";
         },
         L"native.9b1e79d937dbbeba"},
        {"alpha on a hardware profile", [](RecordingSessionConfig& c) { c.alphaChannelMode = L"Premultiplied"; },
         L"native.6a7c402684e75dac", OutputErrorCode::Unsupported},
    };
    for (const Case& item : cases)
    {
        // A fresh copy for each row keeps one change from leaking into the next.
        RecordingSessionConfig config = ValidRecording();
        item.change(config);
        const OutputResult result = ValidateRecordingConfig(config);
        if (item.key.empty())
        {
            // The wide message is narrowed character by character, which is readable for ASCII
            // text and serves just the failure output.
            EXPECT_TRUE(result.Succeeded())
                << item.name << ": " << std::string(result.message.begin(), result.message.end());
            continue;
        }
        // Key and code are compared exactly, while the message merely has to be there, so its
        // wording can change without touching this table.
        EXPECT_EQ(result.localizationKey, item.key) << item.name;
        EXPECT_EQ(result.code, item.code) << item.name;
        EXPECT_FALSE(result.message.empty()) << item.name;
    }
}

TEST(RecordingConfigChecks, SharedChecksRunFirstAndLast)
{
    RecordingSessionConfig config = ValidRecording();
    config.audioRoutes.clear();
    // Both the routes and the path are now invalid. The message about routes shows that this
    // shared check runs before the one for a missing file.
    config.outputPath.clear();
    EXPECT_EQ(ValidateRecordingConfig(config).message, L"Recording requires a supported audio route selection.");
    config = ValidRecording();
    config.frameRateNumerator = 0;
    EXPECT_EQ(ValidateRecordingConfig(config).message, L"Recording output frame rate is required.");
    // Without video the feed is not looked at, but the profile still must fit.
    config.recordVideo = false;
    config.outputPath = L"/recordings/show.wav";
    // The configuration still has the zero frame rate from above. Just the refusal is checked
    // here, not its message.
    EXPECT_FALSE(ValidateRecordingConfig(config).Succeeded());
    config = ValidRecording();
    // Everything else is the valid base, so the encoder name alone causes this refusal.
    config.renderProfile.videoEncoder = L"libx264";
    EXPECT_TRUE(ValidateRecordingConfig(config).Failed());
}

} // namespace
