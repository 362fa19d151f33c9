/*
 * Decides whether a resolved request can become an ffmpeg job, and holds the table of output
 * formats with the codecs they accept. The plan builder uses the same extension and codec
 * questions when it chooses settings, so a change to the table affects both choosing and refusing.
 * ValidateRequest expects codecs and hardware family to be settled already and reports the first
 * rule that is broken. It reads the file system but changes nothing there, and its answer holds
 * only for the moment of the call.
 */
#include "tools/plan/FfmpegToolPlan.h"

#include "foundation/platform/DynamicModules.h"
#include "foundation/text/CodePointCase.h"
#include "foundation/text/TextEncoding.h"

#include <array>
#include <system_error>

namespace Orvex::Native::Tools::Media
{
namespace fs = std::filesystem;

namespace
{

using Video = FfmpegToolVideoCodec;
using Audio = FfmpegToolAudioCodec;

struct OutputFormatRow
{
    std::wstring_view extension;
    // Bit n set: the codec of value n is accepted.
    std::uint32_t videoCodecs;
    std::uint32_t audioCodecs;
};

// Folds the codecs into one mask: values 2 and 5 would give 4 | 32 = 36. Values must stay below
// 32, the width of the mask.
template <typename Codec, typename... Codecs> constexpr std::uint32_t Bits(Codecs... codecs)
{
    return ((1u << static_cast<std::uint32_t>(static_cast<Codec>(codecs))) | ... | 0u);
}

// Sets even the bits of codecs added later, so mkv accepts them without a change to its row.
constexpr std::uint32_t everyCodec = 0xFFFFFFFFu;

// Extensions are lower case without a dot. The count must match the rows: a spare element would
// have an empty extension, and FindOutputFormat would then treat a missing extension as supported.
// Still images have empty masks because ValidateRequest does not check codecs for them.
constexpr std::array<OutputFormatRow, 15> outputFormats{{
    {L"mp4", Bits<Video>(Video::H264, Video::Hevc, Video::Mpeg2), Bits<Audio>(Audio::Aac, Audio::Mp3)},
    {L"mov", Bits<Video>(Video::H264, Video::Hevc, Video::ProRes, Video::Mpeg2),
     Bits<Audio>(Audio::Aac, Audio::Mp3, Audio::Pcm)},
    {L"mkv", everyCodec, everyCodec},
    {L"webm", Bits<Video>(Video::Vp9), Bits<Audio>(Audio::Opus)},
    {L"avi", Bits<Video>(Video::H264, Video::Mpeg2, Video::Wmv), Bits<Audio>(Audio::Mp3, Audio::Pcm)},
    {L"wmv", Bits<Video>(Video::Wmv), Bits<Audio>(Audio::Wma)},
    {L"mpeg", Bits<Video>(Video::Mpeg2), Bits<Audio>(Audio::Mp3, Audio::Pcm, Audio::Mp2)},
    {L"mpg", Bits<Video>(Video::Mpeg2), Bits<Audio>(Audio::Mp3, Audio::Pcm, Audio::Mp2)},
    {L"ts", Bits<Video>(Video::H264, Video::Hevc, Video::Mpeg2), Bits<Audio>(Audio::Aac, Audio::Mp3, Audio::Mp2)},
    {L"m2ts", Bits<Video>(Video::H264, Video::Hevc, Video::Mpeg2), Bits<Audio>(Audio::Aac, Audio::Mp3, Audio::Mp2)},
    {L"mp3", 0, Bits<Audio>(Audio::Mp3)},
    {L"wav", 0, Bits<Audio>(Audio::Pcm)},
    {L"png", 0, 0},
    {L"jpg", 0, 0},
    {L"jpeg", 0, 0},
}};

// Compares exactly, so callers pass the normalized form from FfmpegToolOutputExtension. The
// pointer refers to the constant table and stays valid; null means not supported.
const OutputFormatRow* FindOutputFormat(std::wstring_view extension) noexcept
{
    for (const auto& row : outputFormats)
    {
        if (row.extension == extension)
        {
            return &row;
        }
    }
    return nullptr;
}

bool IsVideoClass(std::wstring_view extension) noexcept
{
    return IsSupportedFfmpegToolExtension(extension) && !IsStillImageExtension(extension) &&
           !IsAudioOnlyExtension(extension);
}

ToolStatus Refuse(std::wstring_view key, ToolStatusCode code = ToolStatusCode::InvalidArgument)
{
    return MakeLocalizedToolStatus(code, key);
}

// Both must agree, since a request can keep the switch on while its codec is None.
bool OutputCarriesAudio(const FfmpegToolPlanRequest& request) noexcept
{
    return request.includeAudio && request.audioCodec != Audio::None;
}

} // namespace

// An explicit format wins over the path's extension. ".MP4" and "mp4" both give mp4, and a path
// ending in clip.MKV gives mkv. With neither present the result is empty, which no table row
// matches.
std::wstring FfmpegToolOutputExtension(const FfmpegToolPlanRequest& request)
{
    std::wstring extension = request.outputFormat;
    if (extension.empty())
    {
        // An extension that is not UTF-8 matches no supported format.
        if (!Core::Text::TryUtf8ToWide(request.outputPath.extension().native(), extension))
        {
            return {};
        }
    }
    if (!extension.empty() && extension.front() == L'.')
    {
        extension.erase(0, 1);
    }
    return Core::Text::LowerCodePoints(extension);
}

bool IsSupportedFfmpegToolExtension(std::wstring_view extension) noexcept
{
    return FindOutputFormat(extension) != nullptr;
}

bool IsStillImageExtension(std::wstring_view extension) noexcept
{
    return extension == L"png" || extension == L"jpg" || extension == L"jpeg";
}

bool IsAudioOnlyExtension(std::wstring_view extension) noexcept
{
    return extension == L"mp3" || extension == L"wav";
}

// Copy passes for every supported extension, stills included, since the source codec is not known
// here; VideoStreamCanBeCopied makes that decision. Auto passes for mkv alone.
bool ExtensionAcceptsVideoCodec(std::wstring_view extension, FfmpegToolVideoCodec codec) noexcept
{
    const auto* row = FindOutputFormat(extension);
    if (row == nullptr)
    {
        return false;
    }
    if (codec == Video::Copy)
    {
        return true;
    }
    if (codec == Video::Auto)
    {
        return extension == L"mkv";
    }
    const auto value = static_cast<std::uint32_t>(codec);
    // The bound is tested before the shift, because shifting by 32 or more is undefined. It relies
    // on Copy having the highest value among the video codecs.
    return value <= static_cast<std::uint32_t>(Video::Copy) && (row->videoCodecs & (1u << value)) != 0;
}

// Follows the video version, with None accepted as well because an output without sound suits any
// supported extension.
bool ExtensionAcceptsAudioCodec(std::wstring_view extension, FfmpegToolAudioCodec codec) noexcept
{
    const auto* row = FindOutputFormat(extension);
    if (row == nullptr)
    {
        return false;
    }
    if (codec == Audio::None || codec == Audio::Copy)
    {
        return true;
    }
    if (codec == Audio::Auto)
    {
        return extension == L"mkv";
    }
    const auto value = static_cast<std::uint32_t>(codec);
    return value <= static_cast<std::uint32_t>(Audio::Mp2) && (row->audioCodecs & (1u << value)) != 0;
}

// Tells whether the pictures must be decoded and changed, which rules out copying the video. A
// size counts only when both sides are set, and an aspect ratio only when it yields a filter. A
// changed frame rate is not included.
bool HasVideoTransforms(const FfmpegToolPlanRequest& request)
{
    return (request.scaleWidth != 0 && request.scaleHeight != 0) ||
           (request.cropWidth != 0 && request.cropHeight != 0) || request.deinterlace || request.rotationDegrees != 0 ||
           !FfmpegToolPlanBuilder::AspectRatioFilter(request.aspectRatio).empty() ||
           request.operation == FfmpegToolOperation::SubtitleBurn;
}

// Resolves links and dot segments as far as the path exists. Failures do not throw: the function
// falls back to tidying the path by text alone, so a caller still has to check that the file
// exists.
fs::path NormalizeExistingInputPath(const fs::path& path)
{
    std::error_code error;
    fs::path absolute = fs::absolute(path, error);
    if (error)
    {
        absolute = path;
    }
    fs::path canonical = fs::weakly_canonical(absolute, error);
    if (error)
    {
        return absolute.lexically_normal();
    }
    return canonical;
}

// fs::status follows symbolic links, so a link to a regular file counts.
bool IsExistingRegularFile(const fs::path& path)
{
    std::error_code error;
    return !path.empty() && fs::is_regular_file(fs::status(path, error)) && !error;
}

bool IsExistingDirectory(const fs::path& path)
{
    std::error_code error;
    return !path.empty() && fs::is_directory(fs::status(path, error)) && !error;
}

// Looks for files an image sequence would overwrite. For frame_%04d.png the prefix is frame_ and
// the suffix .png, so frame_0001.png is a hit. The middle part is not checked for digits, so
// frame_old.png is one too.
bool ImageSequenceHasFrames(const fs::path& outputPath)
{
    const fs::path folder = outputPath.parent_path();
    if (folder.empty() || !IsExistingDirectory(folder))
    {
        return false;
    }
    std::wstring name;
    if (!Core::Text::TryUtf8ToWide(outputPath.filename().native(), name))
    {
        return IsExistingRegularFile(outputPath);
    }
    const auto percent = name.find(L'%');
    const auto digit = percent == std::wstring::npos ? std::wstring::npos : name.find(L'd', percent);
    // Without a number pattern the name stands for a single file, and a plain existence test is
    // enough.
    if (digit == std::wstring::npos)
    {
        return IsExistingRegularFile(outputPath);
    }
    const std::wstring_view prefix = std::wstring_view(name).substr(0, percent);
    const std::wstring_view suffix = std::wstring_view(name).substr(digit + 1);

    std::error_code error;
    fs::directory_iterator entries(folder, error);
    if (error)
    {
        return false;
    }
    // Uses increment with an error code because the ++ operator would throw when the folder cannot
    // be read further.
    for (const fs::directory_iterator end; entries != end; entries.increment(error))
    {
        if (error)
        {
            return false;
        }
        // Kept apart from the loop's error, so one unreadable entry is skipped without ending the
        // search.
        std::error_code typeError;
        if (!entries->is_regular_file(typeError) || typeError)
        {
            continue;
        }
        std::wstring entryName;
        if (!Core::Text::TryUtf8ToWide(entries->path().filename().native(), entryName))
        {
            continue;
        }
        // The length test stops prefix and suffix from sharing characters. For ab%db.png, the file
        // ab.png starts with ab and ends with b.png, but has 6 characters where 7 are needed.
        if (entryName.size() >= prefix.size() + suffix.size() && entryName.starts_with(prefix) &&
            entryName.ends_with(suffix))
        {
            return true;
        }
    }
    return false;
}

// Both programs must be present, though a plan starts only ffmpeg; FfmpegToolProbe needs ffprobe
// from the same folder.
ToolStatus FfmpegToolPlanBuilder::ValidateFfmpegRoot(const fs::path& root)
{
    if (root.empty() || !IsExistingRegularFile(root / Orvex::Platform::Foundation::NativeExecutableFileName("ffmpeg")))
    {
        return Refuse(L"native.FfmpegToolPlan.cfe215a7da78", ToolStatusCode::NotFound);
    }
    if (!IsExistingRegularFile(root / Orvex::Platform::Foundation::NativeExecutableFileName("ffprobe")))
    {
        return Refuse(L"native.FfmpegToolPlan.c568f8e39cc1", ToolStatusCode::NotFound);
    }
    return MakeToolStatus(ToolStatusCode::Ok, L"");
}

// The order of checks decides which message the user sees when several rules are broken. Later
// checks build on earlier ones, for example on the extension being supported.
ToolStatus FfmpegToolPlanBuilder::ValidateRequest(const FfmpegToolPlanRequest& request)
{
    if (request.ffmpegRoot.empty())
    {
        return Refuse(L"native.2db8bfc243e7ba10");
    }
    if (request.inputPath.empty() || !IsExistingRegularFile(NormalizeExistingInputPath(request.inputPath)))
    {
        return Refuse(L"native.c908a28abbb9e872");
    }
    if (request.outputPath.empty())
    {
        return Refuse(L"native.c92d04d0497910e0");
    }
    const auto extension = FfmpegToolOutputExtension(request);
    if (!IsSupportedFfmpegToolExtension(extension))
    {
        return Refuse(L"native.FfmpegToolPlan.3bf28d619f17");
    }
    // Refused even when no frame rate is asked for, so later code can divide without looking.
    if (request.frameRateDenominator == 0)
    {
        return Refuse(L"native.34d6430a4b64e576");
    }
    // Both zero means no scaling; 1280 with 0 is refused, because HasVideoTransforms would
    // otherwise ignore the half-set size.
    if ((request.scaleWidth == 0) != (request.scaleHeight == 0))
    {
        return Refuse(L"native.421d056dc5f48539");
    }
    // Catches numbers cast to the enum from outside its range. A codec added after Copy would be
    // refused here and in ExtensionAcceptsVideoCodec until both bounds are moved.
    if (static_cast<std::uint32_t>(request.videoCodec) > static_cast<std::uint32_t>(Video::Copy))
    {
        return Refuse(L"native.2de6076a11beb434");
    }
    if (static_cast<std::uint32_t>(request.audioCodec) > static_cast<std::uint32_t>(Audio::Mp2))
    {
        return Refuse(L"native.17f4308e1f5eaac7");
    }
    if (request.encodingSpeed < 1 || request.encodingSpeed > 6)
    {
        return Refuse(L"native.a67577dfcc4ae83d");
    }
    const auto hardware = static_cast<std::uint32_t>(request.hardwareAcceleration);
    if (hardware > static_cast<std::uint32_t>(FfmpegToolHardwareAcceleration::Platform))
    {
        return Refuse(L"native.8fe3d3c19b81bc8f");
    }
    // Auto has no encoder name, so FfmpegToolProbe::ResolveHardwareAcceleration has to replace it
    // first.
    if (request.hardwareAcceleration == FfmpegToolHardwareAcceleration::Auto)
    {
        return Refuse(L"native.ef31baf84ded861e");
    }
    if ((request.cropWidth == 0) != (request.cropHeight == 0))
    {
        return Refuse(L"native.c9037daf66717eb0");
    }
    if (request.rotationDegrees != 0 && request.rotationDegrees != 90 && request.rotationDegrees != 180 &&
        request.rotationDegrees != 270)
    {
        return Refuse(L"native.02a760eb8c090572");
    }
    // Allows 0 to 51, where 0 stands for not set when source settings are applied.
    if (request.quality >= 52)
    {
        return Refuse(L"native.0b419f4eed5fef93");
    }
    if (request.trimEndMs != 0 && request.trimEndMs <= request.trimStartMs)
    {
        return Refuse(L"native.0efd3bf6d058c488");
    }
    // A source length of 0 means unknown and skips these three checks. For 60000 ms, a start at
    // 60000 is refused because nothing would remain, while a trim end or frame time of exactly
    // 60000 passes.
    if (request.sourceDurationMs != 0 && request.sourceDurationMs <= request.trimStartMs)
    {
        return Refuse(L"native.6efc0f9cf51603d1");
    }
    if (request.sourceDurationMs != 0 && request.trimEndMs > request.sourceDurationMs)
    {
        return Refuse(L"native.e939281315a705e6");
    }
    if (request.sourceDurationMs != 0 && request.frameTimeMs > request.sourceDurationMs)
    {
        return Refuse(L"native.79ea17fb0b19d79e");
    }
    const bool transforms = HasVideoTransforms(request);
    const bool stillImage = IsStillImageExtension(extension);
    const bool imageSequence = request.operation == FfmpegToolOperation::ImageSequence;
    const bool subtitleBurn = request.operation == FfmpegToolOperation::SubtitleBurn;
    if (request.streamCopy && (transforms || request.normalizeAudio))
    {
        return Refuse(L"native.91f2e6f16944658d");
    }
    if (request.streamCopy && !imageSequence && (request.extractSingleFrame || stillImage))
    {
        return Refuse(L"native.75b9bb375fc131d7");
    }
    if (request.copySubtitles && (imageSequence || stillImage))
    {
        return Refuse(L"native.42b2bdc4d5272e6e");
    }
    if (request.copySubtitles && subtitleBurn)
    {
        return Refuse(L"native.aa62ccb08d8837e9");
    }
    if (request.copySubtitles && extension != L"mkv")
    {
        return Refuse(L"native.da44f067c1228d29");
    }
    // Needed besides the streamCopy check, because ApplySourceEncodingSettings can choose Copy
    // without that switch.
    if (request.videoCodec == Video::Copy && transforms)
    {
        return Refuse(L"native.c63cf9b593347744");
    }
    if (request.audioCodec == Audio::Copy && request.normalizeAudio)
    {
        return Refuse(L"native.afac09b48f9ae35e");
    }
    if (request.normalizeAudio && !OutputCarriesAudio(request))
    {
        return Refuse(L"native.40a499a4feccd779");
    }
    // Compares enum values, so reordering either enum changes what is refused. ResolveVideoEncoder
    // would otherwise give an H.264 encoder name for a codec the family does not serve.
    if (hardware >= 2 && static_cast<std::uint32_t>(request.videoCodec) >= static_cast<std::uint32_t>(Video::Vp9))
    {
        return Refuse(L"native.80e5d8649cd1f01c");
    }
    // HasVideoTransforms treats a ratio without a filter as no change, so an unknown one would be
    // dropped without a word if it were not refused here.
    if (!request.aspectRatio.empty() && AspectRatioFilter(request.aspectRatio).empty())
    {
        return Refuse(L"native.6606753be2a375bd");
    }
    if (request.fastStart && !SupportsFastStart(extension))
    {
        return Refuse(L"native.ec05debf43965185");
    }
    if (IsAudioOnlyExtension(extension))
    {
        if (transforms || request.copySubtitles || subtitleBurn)
        {
            return Refuse(L"native.bb1360448519e17c");
        }
        if (!ExtensionAcceptsAudioCodec(extension, request.audioCodec))
        {
            return Refuse(L"native.738c6cc9d5f8cf29");
        }
    }
    else if (stillImage)
    {
        if (request.streamCopy || request.copySubtitles || subtitleBurn)
        {
            return Refuse(L"native.3900e9bb58b7a5ad");
        }
    }
    else if (IsVideoClass(extension) && !imageSequence && request.operation != FfmpegToolOperation::TranscriptionAudio)
    {
        if (!ExtensionAcceptsVideoCodec(extension, request.videoCodec))
        {
            return Refuse(L"native.7e816d929eff399a");
        }
        if (request.includeAudio && !ExtensionAcceptsAudioCodec(extension, request.audioCodec))
        {
            return Refuse(L"native.FfmpegToolPlan.a3b074a13a15");
        }
    }
    // An empty parent means the current folder, which needs no check. The folder is not created
    // here, so it must exist.
    const fs::path folder = request.outputPath.parent_path();
    if (!folder.empty() && !IsExistingDirectory(folder))
    {
        return Refuse(L"native.f7a024a46be4e6e9");
    }
    // A pattern such as frame_%04d.png is not itself a file on disk, so the plain test below would
    // miss existing frames. Conflict lets a caller tell this case from a faulty request.
    if (imageSequence && !request.overwrite && ImageSequenceHasFrames(request.outputPath))
    {
        return Refuse(L"native.0b5edacfbe58ed7f", ToolStatusCode::Conflict);
    }
    // A file that appears after this check is still covered, since Build passes -n when
    // overwriting is off.
    if (!request.overwrite && IsExistingRegularFile(request.outputPath))
    {
        return Refuse(L"native.17a806c1ff231cf8", ToolStatusCode::Conflict);
    }
    return MakeToolStatus(ToolStatusCode::Ok, L"");
}

} // namespace Orvex::Native::Tools::Media
