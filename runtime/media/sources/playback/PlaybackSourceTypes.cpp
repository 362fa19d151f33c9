/*
 * Describes the local playback kinds (video file, audio, dynamic media) for the source catalog and
 * checks their settings before playback. A descriptor built here goes into EntryWithDefaults,
 * which works out the kind from it and appends the matching default settings. The validators
 * return at the first problem they meet, so the order of their tests decides which message a user
 * sees. Dynamic media and audio both build on the file check: the first hands over to it when
 * there is a path to check, the second runs it after its own restrictions. Nothing here keeps
 * state, but the file check does query the disk.
 */
#include "runtime/media/sources/playback/PlaybackSourceTypes.h"

#include "foundation/text/TextEncoding.h"
#include "runtime/media/MediaTrackDescriptors.h"
#include "runtime/media/sources/BasicSourceParsers.h"
#include "runtime/media/sources/SourceSettingReaders.h"
#include "runtime/media/sources/playback/PlaybackFfmpegOptions.h"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <vector>

namespace Orvex::Native::Media::Sources::Playback
{

namespace
{

// EntryWithDefaults also compares against the audio and dynamic media values, so changing one of
// those alters which defaults an entry gets.
constexpr std::uint32_t kFileSourceType = 0;
constexpr std::uint32_t kAudioSourceType = 35;
constexpr std::uint32_t kDynamicMediaSourceType = 81;
// Video and audio output, and the playback bits 16 and 64.
constexpr std::uint32_t kVideoPlaybackCapabilities = 83;
// This is the video value without its lowest bit: 64 + 16 + 2, against 64 + 16 + 2 + 1.
constexpr std::uint32_t kAudioPlaybackCapabilities = 82;
constexpr std::uint32_t kVideoQueueDepth = 8;
constexpr std::uint32_t kAudioQueueDepth = 16;
// 128 MiB, as 128 * 1024 * 1024.
constexpr std::uint64_t kMaxPacketBytes = 134'217'728;

// The nominal tracks: what the kinds declare whatever a file holds.
OrvexRuntimeVideoFormatDescriptor NominalVideoFormat()
{
    OrvexRuntimeVideoFormatDescriptor format{};
    // The structure carries its own byte size; fields not assigned below stay zero from the value
    // initialization.
    format.size = sizeof(OrvexRuntimeVideoFormatDescriptor);
    format.pixelFormat = 1;
    format.colorSpace = 3;
    format.colorRange = 1;
    format.transferFunction = 1;
    format.width = 1920;
    format.height = 1080;
    format.planeCount = 1;
    format.planes[0].size = 24;
    format.planes[0].planeIndex = 0;
    // A subsampling of 1 both ways means full resolution, and 4 bytes per element make a
    // 1920-pixel row 7680 bytes.
    format.planes[0].horizontalSubsampling = 1;
    format.planes[0].verticalSubsampling = 1;
    format.planes[0].elementSize = 4;
    format.planes[0].elementStride = 4;
    return format;
}

OrvexRuntimeAudioFormatDescriptor NominalAudioFormat()
{
    OrvexRuntimeAudioFormatDescriptor format{};
    format.size = sizeof(OrvexRuntimeAudioFormatDescriptor);
    format.sampleFormat = 1;
    format.speakerLayout = 2;
    format.sampleRate = 48000;
    format.channelCount = 2;
    // Two channels share one plane, so the samples are interleaved: 2 * 4 = 8 bytes for one stereo
    // frame.
    format.planeCount = 1;
    format.bytesPerSample = 4;
    return format;
}

// The value stays 0; what matters is the unit, 1/denominator of a second. The video track passes
// 1'000'000'000 for nanoseconds, the audio track 48000 so that one tick is one sample frame.
OrvexRuntimeMediaTime ZeroTime(std::uint32_t denominator)
{
    OrvexRuntimeMediaTime time{};
    time.size = sizeof(OrvexRuntimeMediaTime);
    time.timebaseNumerator = 1;
    time.timebaseDenominator = denominator;
    return time;
}

MediaResult Localized(MediaErrorCode code, std::wstring_view key, std::wstring detail = {},
                      std::uint32_t nativeError = 0)
{
    return MakeLocalizedMediaResult(code, key, std::move(detail), nativeError);
}

// Both bounds are accepted: 1 and 200 pass, while 0.5, 200.1, NaN and infinity fail. The worker
// divides by this value when it computes audio positions, so zero must not get through.
bool SpeedInRange(double speedPercent) noexcept
{
    return std::isfinite(speedPercent) && speedPercent >= 1.0 && speedPercent <= 200.0;
}

// The match is exact and case-sensitive, so "auto" is refused.
bool IsColorRange(std::wstring_view value) noexcept
{
    return value == L"Auto" || value == L"Partial" || value == L"Full";
}

// One mark alone already counts as recorded. That sends a half-recorded range on to MarksValid,
// which refuses it.
bool MarksRecorded(const FilePlaybackSourceSettings& settings) noexcept
{
    return settings.hasMarkIn || settings.hasMarkOut;
}

// A usable range needs both marks, finite, from 0 up and not empty: 5 to 8 passes, 5 to 5 does
// not.
bool MarksValid(const FilePlaybackSourceSettings& settings) noexcept
{
    return settings.hasMarkIn && settings.hasMarkOut && std::isfinite(settings.markInSeconds) &&
           std::isfinite(settings.markOutSeconds) && settings.markInSeconds >= 0.0 &&
           settings.markInSeconds < settings.markOutSeconds;
}

// Runs the real parser and throws the options away, so the check accepts what that parser accepts.
MediaResult CheckOptionText(const std::wstring& text)
{
    std::vector<FilePlaybackFfmpegInputOption> discarded;
    return ParseFilePlaybackFfmpegOptions(text, discarded);
}

// The status of the path, links followed. `exists` is false when nothing is there or
// the status could not be determined; `error` is then the system error, 0 for nothing.
struct PathStatus
{
    bool exists = false;
    bool regularFile = false;
    std::uint32_t error = 0;
};

PathStatus QueryPathStatus(const std::wstring& path)
{
    PathStatus status;
    std::string utf8;
    if (!Core::Text::TryWideToUtf8(path, utf8))
    {
        // A path that cannot be converted was never looked up, so it is reported as an encoding
        // error rather than as a missing file.
        status.error = EILSEQ;
        return status;
    }
    struct stat info
    {
    };
    if (::stat(utf8.c_str(), &info) != 0)
    {
        // errno is copied at once, before another call can overwrite it.
        const int error = errno;
        // ENOENT and ENOTDIR both mean that nothing is there, which callers see as 0. Other
        // errors, such as EACCES, are kept so that the message can tell a missing file from one
        // whose status could not be read.
        status.error = (error == ENOENT || error == ENOTDIR) ? 0u : static_cast<std::uint32_t>(error);
        return status;
    }
    status.exists = true;
    status.regularFile = S_ISREG(info.st_mode);
    return status;
}

} // namespace

MediaTrackDescriptor NominalVideoTrack()
{
    return MakeVideoTrackDescriptor(L"video", MediaCodecKind::Video, NominalVideoFormat(), ZeroTime(1'000'000'000),
                                    kVideoQueueDepth);
}

MediaTrackDescriptor NominalAudioTrack()
{
    return MakeAudioTrackDescriptor(L"audio", MediaCodecKind::Audio, NominalAudioFormat(), ZeroTime(48000),
                                    kAudioQueueDepth);
}

MediaProviderDescriptor BuildFilePlaybackSourceDescriptor()
{
    MediaProviderDescriptor descriptor;
    descriptor.providerKey = kFilePlaybackSourceProviderKey;
    descriptor.displayName = L"Video";
    descriptor.sourceTypeName = L"Video";
    descriptor.providerKind = MediaProviderKind::FilePlayback;
    descriptor.sourceTypeValue = kFileSourceType;
    descriptor.capabilities = kVideoPlaybackCapabilities;
    // The order is video depth, audio depth, packet bytes; the depths match those of the nominal
    // tracks added below.
    descriptor.queuePolicy = {kVideoQueueDepth, kAudioQueueDepth, kMaxPacketBytes};
    descriptor.tracks.push_back(NominalVideoTrack());
    descriptor.tracks.push_back(NominalAudioTrack());
    return descriptor;
}

MediaProviderDescriptor BuildDynamicMediaPlaybackSourceDescriptor()
{
    // Starts from the file descriptor, so provider kind, capabilities, queue policy and tracks
    // stay the same as for a file. A change there reaches dynamic media too.
    MediaProviderDescriptor descriptor = BuildFilePlaybackSourceDescriptor();
    descriptor.providerKey = kDynamicMediaPlaybackSourceProviderKey;
    descriptor.displayName = L"Dynamic Media";
    descriptor.sourceTypeName = L"DynamicMedia";
    descriptor.sourceTypeValue = kDynamicMediaSourceType;
    return descriptor;
}

MediaProviderDescriptor BuildAudioPlaybackSourceDescriptor()
{
    MediaProviderDescriptor descriptor;
    descriptor.providerKey = kAudioPlaybackSourceProviderKey;
    descriptor.displayName = L"Audio Source";
    descriptor.sourceTypeName = L"Audio";
    descriptor.providerKind = MediaProviderKind::FilePlayback;
    descriptor.sourceTypeValue = kAudioSourceType;
    descriptor.capabilities = kAudioPlaybackCapabilities;
    // The video depth is 0 because this kind declares no video track.
    descriptor.queuePolicy = {0, kAudioQueueDepth, kMaxPacketBytes};
    descriptor.tracks.push_back(NominalAudioTrack());
    return descriptor;
}

Runtime::Providers::SourceProviderCatalogEntry EntryWithDefaults(MediaProviderDescriptor descriptor)
{
    // Either the type value or the key is enough, so a descriptor that carries just one of them
    // still gets the right defaults.
    const bool audio =
        descriptor.sourceTypeValue == kAudioSourceType || descriptor.providerKey == kAudioPlaybackSourceProviderKey;
    const bool dynamicMedia = descriptor.sourceTypeValue == kDynamicMediaSourceType ||
                              descriptor.providerKey == kDynamicMediaPlaybackSourceProviderKey;
    Runtime::Providers::SourceProviderCatalogEntry entry = BuildSourceProviderCatalogEntry(descriptor);
    auto& list = entry.defaultSettings;
    // The default path is empty, so a new file source fails ValidateFilePlaybackSourceSettings
    // until a path is set.
    AddPathDefault(list, L"filePath", L"");
    AddBoolDefault(list, L"loop", false);
    AddBoolDefault(list, L"restartPlaybackWhenActive", true);
    // Audio sources keep their file open when inactive by default; the other kinds close it.
    AddBoolDefault(list, L"closeFileWhenInactive", !audio);
    AddBoolDefault(list, L"showNothingWhenPlaybackEnds", true);
    AddBoolDefault(list, L"applyAlphaInLinearSpace", false);
    AddBoolDefault(list, L"flipHorizontally", false);
    AddBoolDefault(list, L"flipVertically", false);
    AddBoolDefault(list, L"playReverse", false);
    AddBoolDefault(list, L"isPlayOnlyMarkedArea", false);
    AddDoubleDefault(list, L"markInSeconds", 0.0);
    AddDoubleDefault(list, L"markOutSeconds", 0.0);
    AddDoubleDefault(list, L"speedPercent", 100.0);
    AddTextDefault(list, L"useAs", L"Content");
    AddTextDefault(list, L"yuvColorRange", L"Auto");
    AddTextDefault(list, L"ffmpegOptions", L"");
    if (dynamicMedia)
    {
        // ValidateDynamicMediaPlaybackSourceSettings refuses an empty transition when no file is
        // set, so this default has to name one.
        AddTextDefault(list, L"contentTransition", L"trn_fade");
        for (Runtime::Providers::SourceProviderSetting& setting : DynamicMediaImageDefaults())
        {
            list.push_back(std::move(setting));
        }
    }
    return entry;
}

MediaResult ValidateFilePlaybackSourceSettings(const FilePlaybackSourceSettings& settings)
{
    using enum MediaErrorCode;
    if (!settings.isLocalFile)
    {
        return Localized(InvalidArgument, L"native.a87be75f981ec5b4");
    }
    if (settings.filePath.empty())
    {
        return Localized(InvalidArgument, L"native.224745257d354733");
    }
    // The disk is queried once, and both tests below use that one answer.
    const PathStatus status = QueryPathStatus(settings.filePath);
    if (!status.exists)
    {
        // The system error is 0 when nothing exists at the path and non-zero when its status could
        // not be determined.
        return Localized(NotFound, L"native.75ffe5daa17e0417", settings.filePath, status.error);
    }
    // A directory or a device exists but is refused here.
    if (!status.regularFile)
    {
        return Localized(InvalidArgument, L"native.98561dfeed07bbb5", settings.filePath, 0);
    }
    if (!SpeedInRange(settings.speedPercent))
    {
        return Localized(InvalidArgument, L"native.d46e94d434ab2f2c");
    }
    if (settings.useAs != L"Content" && settings.useAs != L"Asset")
    {
        return Localized(InvalidArgument, L"native.543c098b4525d96c");
    }
    if (!IsColorRange(settings.yuvColorRange))
    {
        return Localized(InvalidArgument, L"native.5c1d02d3f84f0b1f");
    }
    // A manual input format is not accepted for files. Text made up of blanks is trimmed away and
    // counts as unset.
    if (!Trim(settings.inputFormat).empty())
    {
        return Localized(InvalidArgument, L"native.0cf78e7228469032");
    }
    if (MediaResult options = CheckOptionText(settings.ffmpegOptions); options.Failed())
    {
        return options;
    }
    // Recorded marks must be valid even when isPlayOnlyMarkedArea is off.
    if (MarksRecorded(settings) && !MarksValid(settings))
    {
        return Localized(InvalidArgument, L"native.06c454f39287bfda");
    }
    // Together with the test above, this guarantees that a marked-area source which passes has two
    // valid marks.
    if (!MarksRecorded(settings) && settings.isPlayOnlyMarkedArea)
    {
        return Localized(InvalidArgument, L"native.4452fc968f06a0fd");
    }
    return OkMediaResult();
}

MediaResult ValidateDynamicMediaPlaybackSourceSettings(const FilePlaybackSourceSettings& settings)
{
    using enum MediaErrorCode;
    // With a path set, the file rules apply in full. A source that is not local goes the same way
    // and is refused by the first test there, so the code below sees just local sources with an
    // empty path.
    if (!settings.isLocalFile || !settings.filePath.empty())
    {
        return ValidateFilePlaybackSourceSettings(settings);
    }
    // Media supplied at run time: nothing on disk to check yet.
    if (settings.useAs != L"Content")
    {
        return Localized(InvalidArgument, L"native.2686e7b0ff6482af");
    }
    if (!settings.networkInputUrl.empty())
    {
        return MakeMediaResult(InvalidArgument,
                               L"Dynamic Media source runtime content cannot define a static network input URL.");
    }
    if (!SpeedInRange(settings.speedPercent))
    {
        return Localized(InvalidArgument, L"native.88bdc16efbd07f1a");
    }
    if (!IsColorRange(settings.yuvColorRange))
    {
        return Localized(InvalidArgument, L"native.e0dfd3a48b652133");
    }
    if (!Trim(settings.inputFormat).empty())
    {
        return MakeMediaResult(InvalidArgument,
                               L"Dynamic Media source manual input format requires supplied runtime media.");
    }
    if (MediaResult options = CheckOptionText(settings.ffmpegOptions); options.Failed())
    {
        return options;
    }
    if (MarksRecorded(settings) && !MarksValid(settings))
    {
        return Localized(InvalidArgument, L"native.e18344487d08638a");
    }
    if (!MarksRecorded(settings) && settings.isPlayOnlyMarkedArea)
    {
        return Localized(InvalidArgument, L"native.89b3da6c8e9331d2");
    }
    // The transition is required on this route alone; dynamic media that has a path returned above
    // without this test.
    if (!settings.hasContentTransition || settings.contentTransition.empty())
    {
        return Localized(InvalidArgument, L"native.fa78cce766c27659");
    }
    return OkMediaResult();
}

MediaResult ValidateAudioPlaybackSourceSettings(const FilePlaybackSourceSettings& settings)
{
    using enum MediaErrorCode;
    // The file check tests the speed again, but doing it here first gives audio its own message.
    if (!SpeedInRange(settings.speedPercent))
    {
        return Localized(InvalidArgument, L"native.2053ef337208e3d5");
    }
    if (settings.playReverse)
    {
        return Localized(InvalidArgument, L"native.PlaybackSourceTypes.856026a67d98");
    }
    if (settings.flipHorizontally || settings.flipVertically)
    {
        return Localized(InvalidArgument, L"native.960aff9a54e085fb");
    }
    if (settings.applyAlphaInLinearSpace)
    {
        return Localized(InvalidArgument, L"native.c19dd245c6045eb0");
    }
    // A colour range means nothing for sound, so a value other than the default is refused, even
    // one that is valid for video.
    if (settings.yuvColorRange != L"Auto")
    {
        return Localized(InvalidArgument, L"native.7a0fe156477eebb6");
    }
    // A single recorded mark is enough to be refused, whether or not the marked area is switched
    // on.
    if (settings.isPlayOnlyMarkedArea || settings.hasMarkIn || settings.hasMarkOut)
    {
        return Localized(InvalidArgument, L"native.4b77ecfca41df68d");
    }
    // The file rules run last, so a missing file is reported after a setting that audio does not
    // support.
    return RewordAudioSourceValidation(ValidateFilePlaybackSourceSettings(settings));
}

MediaResult RewordAudioSourceValidation(MediaResult result)
{
    constexpr std::wstring_view kVideoPrefix = L"Video source";
    // Just a failed result whose text starts with the prefix is changed: "Video source is missing"
    // becomes "Audio source is missing", while the same words later in a message stay.
    if (result.Failed() && result.message.starts_with(kVideoPrefix))
    {
        result.message.replace(0, kVideoPrefix.size(), L"Audio source");
    }
    return result;
}

} // namespace Orvex::Native::Media::Sources::Playback
