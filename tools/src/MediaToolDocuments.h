#pragma once

#include "tools/plan/ToolStatus.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

// The media tool documents of a tools session: their kinds and states, the copy of a
// document the store hands out and the settings an upsert brings, and where the
// store's FFmpeg tools and journal lie.
namespace Orvex::Native::Tools
{

// 4 belongs to no document kind: it is refused like 0 and every value above 5.
enum class MediaToolDocumentKind : std::uint32_t
{
    VideoConversion = 1,
    ImageSequence = 2,
    SubtitleBurn = 3,
    ImageAnnotation = 5,
};

enum class MediaToolDocumentState : std::uint32_t
{
    Unknown = 0,
    Ready = 1,
    Queued = 2,
    Running = 3,
    Completed = 4,
    Failed = 5,
    Canceled = 6,
};

struct MediaToolDocumentSnapshot
{
    std::wstring Id;
    std::wstring Name;
    MediaToolDocumentKind Kind = MediaToolDocumentKind::VideoConversion;
    MediaToolDocumentState State = MediaToolDocumentState::Ready;
    std::filesystem::path InputPath;
    // For an image sequence: the output pattern.
    std::filesystem::path OutputPath;
    std::filesystem::path SubtitlePath;
    // Empty: from the output path's extension.
    std::wstring OutputFormat;
    // Empty keeps the source's.
    std::wstring AspectRatio;
    // 0 keeps; for an image annotation document the image's size.
    std::uint32_t ScaleWidth = 0;
    std::uint32_t ScaleHeight = 0;
    std::uint32_t FrameRateNumerator = 0;
    std::uint32_t FrameRateDenominator = 1;
    std::uint32_t VideoCodec = 0;
    std::uint32_t AudioCodec = 0;
    std::uint32_t EncodingPreset = 4;
    std::uint32_t ConversionPreset = 0;
    std::uint32_t Acceleration = 0;
    std::uint32_t VideoBitrateKbps = 0;
    std::uint32_t Quality = 0;
    std::uint32_t AudioBitrateKbps = 0;
    std::uint32_t AudioSampleRate = 0;
    std::uint32_t AudioChannels = 0;
    // An end of 0 runs to the end of the source.
    std::uint64_t TrimStartMs = 0;
    std::uint64_t TrimEndMs = 0;
    std::uint32_t CropX = 0;
    std::uint32_t CropY = 0;
    std::uint32_t CropWidth = 0;
    std::uint32_t CropHeight = 0;
    std::uint32_t RotationDegrees = 0;
    std::uint32_t SequenceStartNumber = 1;
    std::uint64_t ImageStartMs = 0;
    std::uint64_t SequenceDurationMs = 0;
    bool Overwrite = false;
    bool IncludeAudio = true;
    bool FastStart = false;
    bool Deinterlace = false;
    bool StreamCopy = false;
    bool CopySubtitles = false;
    bool NormalizeAudio = false;
    bool ExtractSingleFrame = false;
    std::uint64_t FrameExtractionTimeMs = 0;
    // The current or last tool job, 0 when none.
    std::uint64_t JobId = 0;
    std::uint32_t ProgressPercent = 0;
    std::uint64_t SourceDurationMs = 0;
    std::uint64_t ProcessedMs = 0;
    std::uint64_t TotalMs = 0;
    std::uint64_t ElapsedMs = 0;
    // ProcessedMs per ElapsedMs in thousandths: 1000 runs as fast as real time.
    std::uint32_t ProcessingRate = 0;
    std::wstring StatusMessage;
    std::wstring StatusMessageKey;
    std::wstring StatusDetail;
    bool CanSubmit = true;
    bool CanCancel = false;
};

// The settings an upsert brings; each member means what the snapshot's of the same
// name does. The conversion preset comes before the encoding preset here.
struct MediaToolDocumentMutation
{
    std::wstring Id;
    std::wstring Name;
    MediaToolDocumentKind Kind = MediaToolDocumentKind::VideoConversion;
    std::filesystem::path InputPath;
    std::filesystem::path OutputPath;
    std::filesystem::path SubtitlePath;
    std::wstring OutputFormat;
    std::wstring AspectRatio;
    std::uint32_t ScaleWidth = 0;
    std::uint32_t ScaleHeight = 0;
    std::uint32_t FrameRateNumerator = 0;
    std::uint32_t FrameRateDenominator = 1;
    std::uint32_t VideoCodec = 0;
    std::uint32_t AudioCodec = 0;
    std::uint32_t ConversionPreset = 0;
    std::uint32_t EncodingPreset = 4;
    std::uint32_t Acceleration = 0;
    std::uint32_t VideoBitrateKbps = 0;
    std::uint32_t Quality = 0;
    std::uint32_t AudioBitrateKbps = 0;
    std::uint32_t AudioSampleRate = 0;
    std::uint32_t AudioChannels = 0;
    std::uint64_t TrimStartMs = 0;
    std::uint64_t TrimEndMs = 0;
    std::uint32_t CropX = 0;
    std::uint32_t CropY = 0;
    std::uint32_t CropWidth = 0;
    std::uint32_t CropHeight = 0;
    std::uint32_t RotationDegrees = 0;
    std::uint32_t SequenceStartNumber = 1;
    std::uint64_t ImageStartMs = 0;
    std::uint64_t SequenceDurationMs = 0;
    bool Overwrite = false;
    bool IncludeAudio = true;
    bool FastStart = false;
    bool Deinterlace = false;
    bool StreamCopy = false;
    bool CopySubtitles = false;
    bool NormalizeAudio = false;
    bool ExtractSingleFrame = false;
    std::uint64_t FrameExtractionTimeMs = 0;
};

// The English status text and its key that a state shows when its job left none;
// values outside 1 to 6 take those of Unknown.
std::wstring_view MediaToolDocumentStateText(MediaToolDocumentState state) noexcept;
std::wstring_view MediaToolDocumentStateMessageKey(MediaToolDocumentState state) noexcept;

// Queued and Running.
bool IsActiveMediaToolDocumentState(MediaToolDocumentState state) noexcept;

// After every change of state: a document may be submitted when Ready or finished,
// and canceled while its job is queued or running. An empty status message becomes
// the state's text and key; a message the job left stays with its key.
void UpdateMediaToolDocumentFlags(MediaToolDocumentSnapshot& snapshot);

// The weakly canonical form of the path, or the path unchanged when that cannot be
// formed. Never throws.
std::filesystem::path WeaklyCanonicalNoThrow(const std::filesystem::path& path) noexcept;

// The application data folder, then "Tools", then "media-tools-current.oxtools".
// Folders are not created here.
ToolStatus ResolveMediaToolJournalPath(std::filesystem::path& journalPath);

// The folder "Tools/ffmpeg" below `baseFolder` when it holds both "ffmpeg" and
// "ffprobe". The base must be the folder the runtime library was loaded from, the only
// place the staged tools are trusted: another base gives Unavailable even when it
// holds a complete installation. Missing programs give NotFound with an empty root,
// which leaves a store without media processing; the runtime's own FFmpeg check comes
// after this one.
ToolStatus LocateInstalledFfmpegTools(const std::filesystem::path& baseFolder, std::filesystem::path& ffmpegRoot);

} // namespace Orvex::Native::Tools
