#pragma once

#include "tools/plan/ToolStatus.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// One plain request describes every FFmpeg job of the tools (conversion, image
// sequences, subtitle burn-in, audio extraction, audio for speech recognition); the
// builder completes it, checks it and turns it into the program and argument list a
// job starts.
namespace Orvex::Native::Tools::Media
{

enum class FfmpegToolOperation : std::uint32_t
{
    Convert = 1,
    ImageSequence = 2,
    SubtitleBurn = 3,
    TranscriptionAudio = 4,
    AudioExtract = 5,
};

enum class FfmpegToolVideoCodec : std::uint32_t
{
    Auto = 0,
    H264 = 1,
    Hevc = 2,
    Vp9 = 3,
    ProRes = 4,
    Mpeg2 = 5,
    Wmv = 6,
    Copy = 7,
};

enum class FfmpegToolAudioCodec : std::uint32_t
{
    Aac = 0,
    None = 1,
    Opus = 2,
    Mp3 = 3,
    Pcm = 4,
    Wma = 5,
    Copy = 6,
    Auto = 7,
    Mp2 = 8,
};

// The hardware video encoder families. Here the platform's own family is FFmpeg's
// libx264 and libx265; the others keep their encoder names and work only where
// FFmpeg finds their hardware.
enum class FfmpegToolHardwareAcceleration : std::uint32_t
{
    None = 0,
    Auto = 1,
    Nvenc = 2,
    QuickSync = 3,
    Amf = 4,
    MediaFoundation = 5,
    Platform = 6,
};

enum class FfmpegToolEncodingSpeed : std::uint32_t
{
    UltraFast = 1,
    VeryFast = 2,
    Fast = 3,
    Medium = 4,
    Slow = 5,
    VerySlow = 6,
};

struct FfmpegToolPlanRequest
{
    FfmpegToolOperation operation = FfmpegToolOperation::Convert;
    // The folder of the ffmpeg and ffprobe programs.
    std::filesystem::path ffmpegRoot;
    std::filesystem::path inputPath;
    // For image sequences a name pattern with a printf-style number field.
    std::filesystem::path outputPath;
    std::filesystem::path subtitlePath;
    // An extension ("mp4", ".MOV"); empty lets the output path's extension decide.
    std::wstring outputFormat;
    std::wstring aspectRatio;
    std::uint32_t scaleWidth = 0;
    std::uint32_t scaleHeight = 0;
    std::uint32_t frameRateNumerator = 0;
    std::uint32_t frameRateDenominator = 1;
    FfmpegToolVideoCodec videoCodec = FfmpegToolVideoCodec::Auto;
    FfmpegToolAudioCodec audioCodec = FfmpegToolAudioCodec::Auto;
    std::uint32_t conversionPreset = 0;
    std::uint32_t encodingSpeed = static_cast<std::uint32_t>(FfmpegToolEncodingSpeed::Medium);
    FfmpegToolHardwareAcceleration hardwareAcceleration = FfmpegToolHardwareAcceleration::None;
    std::uint32_t videoBitrateKbps = 0;
    std::uint32_t quality = 0;
    std::uint32_t audioBitrateKbps = 0;
    std::uint32_t audioSampleRate = 0;
    std::uint32_t audioChannels = 0;
    std::uint64_t trimStartMs = 0;
    std::uint64_t trimEndMs = 0;
    std::uint32_t cropX = 0;
    std::uint32_t cropY = 0;
    std::uint32_t cropWidth = 0;
    std::uint32_t cropHeight = 0;
    std::uint32_t rotationDegrees = 0;
    std::uint32_t startNumber = 1;
    std::uint64_t sequenceStartMs = 0;
    std::uint64_t sequenceDurationMs = 0;
    bool overwrite = false;
    bool includeAudio = true;
    bool fastStart = false;
    bool deinterlace = false;
    bool streamCopy = false;
    bool copySubtitles = false;
    bool normalizeAudio = false;
    bool extractSingleFrame = false;
    bool mapStreams = false;
    bool seekInputForCopy = false;
    std::uint64_t frameTimeMs = 0;
    // As probed; 0 when the probe gave none.
    std::uint64_t sourceDurationMs = 0;
};

struct FfmpegToolPlan
{
    FfmpegToolOperation kind = FfmpegToolOperation::Convert;
    std::filesystem::path executablePath;
    // Without the program name.
    std::vector<std::wstring> arguments;
    // Normalised.
    std::filesystem::path inputPath;
    std::filesystem::path outputPath;
    // Milliseconds of media the job covers; 0 when none can be derived.
    std::uint64_t expectedDurationMs = 0;
};

// The media probe's codec kinds of a source stream (the same values); 0 is unknown.
enum class FfmpegToolSourceCodecKind : std::uint32_t
{
    Unknown = 0,
    RawVideo = 1,
    Png = 3,
    Mjpeg = 4,
    H264 = 5,
    Hevc = 6,
    Aac = 7,
    Pcm = 8,
    Mp3 = 10,
    Flac = 11,
    Alac = 12,
    Vp8 = 13,
    Vp9 = 14,
    Av1 = 15,
    ProRes = 16,
    Mpeg2Video = 17,
    Wmv2 = 18,
    Opus = 19,
    Vorbis = 20,
    WmaV2 = 21,
    Mp2 = 22,
    Mpeg4Part2 = 23,
};

enum class FfmpegToolSourceStreamKind : std::uint32_t
{
    Other = 0,
    Video = 1,
    Audio = 2,
};

// One stream of a probed source, as far as encoding settings follow it.
struct FfmpegToolSourceStream
{
    FfmpegToolSourceStreamKind kind = FfmpegToolSourceStreamKind::Other;
    FfmpegToolSourceCodecKind codec = FfmpegToolSourceCodecKind::Unknown;
    // Bits per second; 0 when unknown.
    std::uint64_t bitRate = 0;
};

// The output extension of a request: its format, else its output path's extension,
// without one leading "." and lower-cased.
std::wstring FfmpegToolOutputExtension(const FfmpegToolPlanRequest& request);
bool IsSupportedFfmpegToolExtension(std::wstring_view extension) noexcept;
bool IsStillImageExtension(std::wstring_view extension) noexcept;
bool IsAudioOnlyExtension(std::wstring_view extension) noexcept;
bool ExtensionAcceptsVideoCodec(std::wstring_view extension, FfmpegToolVideoCodec codec) noexcept;
bool ExtensionAcceptsAudioCodec(std::wstring_view extension, FfmpegToolAudioCodec codec) noexcept;
bool HasVideoTransforms(const FfmpegToolPlanRequest& request);

class FfmpegToolPlanBuilder
{
public:
    static ToolStatus ValidateRequest(const FfmpegToolPlanRequest& request);
    static ToolStatus ValidateFfmpegRoot(const std::filesystem::path& root);
    static ToolStatus ResolveEncodingSettings(FfmpegToolPlanRequest& request);
    static void ApplySourceEncodingSettings(FfmpegToolPlanRequest& request,
                                            const std::vector<FfmpegToolSourceStream>& streams, bool noVideoCopy);
    static std::wstring ResolveVideoEncoder(const FfmpegToolPlanRequest& request);
    // On failure `plan` keeps what it held.
    static ToolStatus Build(const FfmpegToolPlanRequest& request, FfmpegToolPlan& plan);

    static void AppendCommonOutputOptions(const FfmpegToolPlanRequest& request, std::vector<std::wstring>& arguments);
    static void AppendAudioEncodingOptions(const FfmpegToolPlanRequest& request, std::vector<std::wstring>& arguments);
    static std::wstring AspectRatioFilter(std::wstring_view aspect);
    static std::wstring FormatRate(std::uint32_t numerator, std::uint32_t denominator);
    static std::wstring FormatSeconds(std::uint64_t milliseconds);
    static bool SupportsFastStart(std::wstring_view extension) noexcept;
};

// Path rules the builder checks requests by; file-system errors count as "no".
std::filesystem::path NormalizeExistingInputPath(const std::filesystem::path& path);
bool IsExistingRegularFile(const std::filesystem::path& path);
bool IsExistingDirectory(const std::filesystem::path& path);
// Whether an image sequence's output already has a frame file: for a name with a
// "%...d" field, any regular file of its folder with the same prefix and suffix.
bool ImageSequenceHasFrames(const std::filesystem::path& outputPath);

} // namespace Orvex::Native::Tools::Media
