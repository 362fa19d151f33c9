/*
 * Turns a media job request into an ffmpeg command line, choosing codecs and rates on the way.
 * ApplySourceEncodingSettings has to run before ResolveEncodingSettings, because it acts on codecs
 * that are still Auto and the latter replaces those with container defaults.
 * ResolveEncodingSettings may leave hardware acceleration on Auto, which ValidateRequest refuses,
 * so the family must be settled before Build. Build repeats the resolving on its own copy,
 * validates it, and hands over a plan only when the whole list could be made.
 */
#include "tools/plan/FfmpegToolPlan.h"

#include "foundation/platform/DynamicModules.h"
#include "foundation/text/TextEncoding.h"

#include <algorithm>

namespace Orvex::Native::Tools::Media
{
namespace fs = std::filesystem;

namespace
{

using Video = FfmpegToolVideoCodec;
using Audio = FfmpegToolAudioCodec;
using Hardware = FfmpegToolHardwareAcceleration;
using Source = FfmpegToolSourceCodecKind;

// Caps a bitrate copied from a source at 1000000 kbps, which also keeps the narrowing to 32 bits
// in FilledKbps from wrapping.
constexpr std::uint64_t maximumFilledBitrateKbps = 1000000;

struct ContainerDefaults
{
    Video video;
    Audio audio;
};

// Supplies the codecs for a request that leaves them on Auto. For video containers the pair must
// also be accepted by the format table in the validation code, or ValidateRequest would refuse the
// default itself. The video codec given for mp3 and wav has no effect, since
// ResolveEncodingSettings resets it to Auto for audio-only output.
ContainerDefaults ContainerDefaultsOf(std::wstring_view extension) noexcept
{
    if (extension == L"webm")
    {
        return {Video::Vp9, Audio::Opus};
    }
    if (extension == L"wmv")
    {
        return {Video::Wmv, Audio::Wma};
    }
    if (extension == L"mpeg" || extension == L"mpg")
    {
        return {Video::Mpeg2, Audio::Mp2};
    }
    if (extension == L"avi")
    {
        return {Video::H264, Audio::Mp3};
    }
    if (extension == L"mp3")
    {
        return {Video::H264, Audio::Mp3};
    }
    if (extension == L"wav")
    {
        return {Video::H264, Audio::Pcm};
    }
    // Reached by mp4, mov, mkv, ts and m2ts, and by still images, whose audio codec is set to None
    // later.
    return {Video::H264, Audio::Aac};
}

// Names containers where a preset may switch to HEVC. An extension listed here must accept HEVC in
// the format table too, otherwise the preset would produce a request that fails validation.
bool PrefersHevcForSmallerFiles(std::wstring_view extension) noexcept
{
    return extension == L"mp4" || extension == L"mov" || extension == L"mkv" || extension == L"ts" ||
           extension == L"m2ts";
}

struct PresetRow
{
    bool hevcWhereAccepted;
    std::uint32_t videoBitrateKbps;
    std::uint32_t quality;
    std::uint32_t audioBitrateKbps;
    std::uint32_t encodingSpeed;
};

// Preset n uses row n - 1, because preset 0 means no preset. A new row also needs the limit of 4
// in ResolveEncodingSettings raised.
constexpr PresetRow presetRows[] = {
    {false, 8000, 22, 160, 4},
    {true, 16000, 18, 256, 5},
    {false, 10000, 24, 160, 2},
    {true, 3500, 28, 96, 5},
};

// Maps a source codec to the encoder choice of the same kind. Auto means there is no such choice,
// not that the stream is unusable: VP8, AV1 and MPEG-4 Part 2 end here and can still be copied
// into some containers.
Video VideoCodecOfSource(Source codec) noexcept
{
    switch (codec)
    {
    case Source::H264:
        return Video::H264;
    case Source::Hevc:
        return Video::Hevc;
    case Source::Vp9:
        return Video::Vp9;
    case Source::ProRes:
        return Video::ProRes;
    case Source::Mpeg2Video:
        return Video::Mpeg2;
    case Source::Wmv2:
        return Video::Wmv;
    default:
        return Video::Auto;
    }
}

// Works like VideoCodecOfSource. ALAC and Vorbis give Auto, so AudioStreamCanBeKept has to test
// for them by name.
Audio AudioCodecOfSource(Source codec) noexcept
{
    switch (codec)
    {
    case Source::Aac:
        return Audio::Aac;
    case Source::Pcm:
        return Audio::Pcm;
    case Source::Mp3:
        return Audio::Mp3;
    case Source::Opus:
        return Audio::Opus;
    case Source::WmaV2:
        return Audio::Wma;
    case Source::Mp2:
        return Audio::Mp2;
    default:
        return Audio::Auto;
    }
}

// Whole kilobits, rounded down: 2500999 bits per second gives 2500. A source rate below 1000,
// including an unknown rate of 0, gives 0, which the callers' fields treat as not set.
std::uint32_t FilledKbps(std::uint64_t bitsPerSecond) noexcept
{
    return static_cast<std::uint32_t>(std::min(bitsPerSecond / 1000, maximumFilledBitrateKbps));
}

// Decides whether the stream can go into the container without encoding. Unknown is refused before
// the mkv rule, because that rule lets through everything but raw video.
bool VideoStreamCanBeCopied(std::wstring_view extension, Source codec)
{
    if (codec == Source::Unknown)
    {
        return false;
    }
    if (extension == L"mkv")
    {
        return codec != Source::RawVideo;
    }
    const auto mapped = VideoCodecOfSource(codec);
    if (mapped != Video::Auto)
    {
        return ExtensionAcceptsVideoCodec(extension, mapped);
    }
    // These codecs have no encoder choice here, so the format table cannot answer for them; each
    // container that may take them is listed by hand.
    return (codec == Source::Vp8 && extension == L"webm") ||
           (codec == Source::Av1 && (extension == L"webm" || extension == L"mp4")) ||
           (codec == Source::Mpeg4Part2 && (extension == L"mp4" || extension == L"mov"));
}

// Same order of tests as for video, but mkv keeps audio of any known codec. Elsewhere the format
// table decides, with ALAC in mp4 or mov and Vorbis in webm added by hand.
bool AudioStreamCanBeKept(std::wstring_view extension, Source codec)
{
    if (codec == Source::Unknown)
    {
        return false;
    }
    if (extension == L"mkv")
    {
        return true;
    }
    const auto mapped = AudioCodecOfSource(codec);
    return (mapped != Audio::Auto && ExtensionAcceptsAudioCodec(extension, mapped)) ||
           (codec == Source::Alac && (extension == L"mp4" || extension == L"mov")) ||
           (codec == Source::Vorbis && extension == L"webm");
}

bool PathText(const fs::path& path, std::wstring& text)
{
    return Core::Text::TryUtf8ToWide(path.native(), text);
}

} // namespace

// Fills in what the request leaves open, in an order where later steps overrule earlier ones:
// preset, container defaults, audio switch, stream copy, then the limits of the output kind.
// Running it again on its own result changes nothing, which lets Build repeat it on a request that
// was already resolved.
ToolStatus FfmpegToolPlanBuilder::ResolveEncodingSettings(FfmpegToolPlanRequest& request)
{
    const auto extension = FfmpegToolOutputExtension(request);
    if (!IsSupportedFfmpegToolExtension(extension))
    {
        return MakeLocalizedToolStatus(ToolStatusCode::InvalidArgument, L"native.556b7541bd11e590");
    }
    // This limit also guards the array index below: presets 1 to 4 become rows 0 to 3.
    if (request.conversionPreset > 4)
    {
        return MakeLocalizedToolStatus(ToolStatusCode::InvalidArgument, L"native.c29b146b1ef22624");
    }
    const auto defaults = ContainerDefaultsOf(extension);
    // A preset overwrites codecs, bitrates, quality and speed, even those filled from the source.
    // Preset 2 with mkv gives HEVC at 16000 kbps, quality 18 and 256 kbps audio; with webm the
    // same numbers go with VP9, since webm is not in the HEVC list.
    if (request.conversionPreset != 0)
    {
        const auto& preset = presetRows[request.conversionPreset - 1];
        request.videoCodec =
            preset.hevcWhereAccepted && PrefersHevcForSmallerFiles(extension) ? Video::Hevc : defaults.video;
        request.videoBitrateKbps = preset.videoBitrateKbps;
        request.quality = preset.quality;
        request.audioCodec = defaults.audio;
        request.audioBitrateKbps = preset.audioBitrateKbps;
        request.encodingSpeed = preset.encodingSpeed;
    }
    if (request.videoCodec == Video::Auto)
    {
        request.videoCodec = defaults.video;
    }
    if (request.audioCodec == Audio::Auto)
    {
        request.audioCodec = defaults.audio;
    }
    // Comes after the defaults, so that None replaces a codec the preset or container has just
    // set.
    if (!request.includeAudio)
    {
        request.audioCodec = Audio::None;
    }
    // Stream copy overrules the preset and defaults above. No encoder runs for the video, so a
    // hardware family would have no meaning.
    if (request.streamCopy)
    {
        request.videoCodec = Video::Copy;
        request.hardwareAcceleration = Hardware::None;
        request.audioCodec = request.includeAudio ? Audio::Copy : Audio::None;
    }
    const bool stillImage = IsStillImageExtension(extension);
    const bool audioOnly = IsAudioOnlyExtension(extension) || request.operation == FfmpegToolOperation::AudioExtract;
    if (stillImage)
    {
        request.audioCodec = Audio::None;
        request.includeAudio = false;
        request.hardwareAcceleration = Hardware::None;
    }
    // Resets the video codec even if stream copy set it to Copy a moment ago; the audio codec
    // keeps Copy.
    if (audioOnly)
    {
        request.videoCodec = Video::Auto;
        request.hardwareAcceleration = Hardware::None;
    }
    // Read only now, because the stream copy and audio-only steps above can change the video
    // codec.
    const bool hardwareCodec = request.videoCodec == Video::H264 || request.videoCodec == Video::Hevc;
    // For H.264 and HEVC, None is not a usable end state: ResolveVideoEncoder would return an
    // empty name. It becomes Auto, which FfmpegToolProbe::ResolveHardwareAcceleration then
    // settles. A family the caller named is left for ValidateRequest to judge.
    if (!stillImage && !audioOnly && !request.streamCopy && hardwareCodec)
    {
        if (request.hardwareAcceleration == Hardware::None)
        {
            request.hardwareAcceleration = Hardware::Auto;
        }
    }
    else if (request.hardwareAcceleration == Hardware::Auto)
    {
        request.hardwareAcceleration = Hardware::None;
    }
    return MakeToolStatus(ToolStatusCode::Ok, L"");
}

// Lets the output follow its source where the request is silent. It acts on the first video and
// first audio stream, and leaves a codec on Auto when the container does not take the source's
// kind, so that ResolveEncodingSettings can pick the default. An VP9 source going to mp4 thus ends
// as H.264 with the VP9 stream's bitrate.
void FfmpegToolPlanBuilder::ApplySourceEncodingSettings(FfmpegToolPlanRequest& request,
                                                        const std::vector<FfmpegToolSourceStream>& streams,
                                                        bool noVideoCopy)
{
    const auto extension = FfmpegToolOutputExtension(request);
    const auto firstOf = [&streams](FfmpegToolSourceStreamKind kind)
    {
        return std::find_if(streams.begin(), streams.end(),
                            [kind](const FfmpegToolSourceStream& stream) { return stream.kind == kind; });
    };
    const auto video = firstOf(FfmpegToolSourceStreamKind::Video);
    if (video != streams.end() && request.videoCodec != Video::Copy)
    {
        bool fillBitrate = true;
        if (request.videoCodec == Video::Auto)
        {
            // Copying cannot change pictures, frame rate or size, so one such wish is enough to
            // force an encode. The frame rate is tested separately because HasVideoTransforms does
            // not cover it.
            const bool copyable = !noVideoCopy && !HasVideoTransforms(request) && request.frameRateNumerator == 0 &&
                                  request.quality == 0 && request.videoBitrateKbps == 0 &&
                                  VideoStreamCanBeCopied(extension, video->codec);
            if (copyable)
            {
                request.videoCodec = Video::Copy;
                fillBitrate = false;
            }
            else if (const auto mapped = VideoCodecOfSource(video->codec);
                     mapped != Video::Auto && ExtensionAcceptsVideoCodec(extension, mapped))
            {
                request.videoCodec = mapped;
            }
        }
        // A quality value counts as the caller's rate choice, so the source bitrate must not be
        // added beside it. The rate is filled even when the codec stays on Auto.
        if (fillBitrate && request.videoBitrateKbps == 0 && request.quality == 0)
        {
            request.videoBitrateKbps = FilledKbps(video->bitRate);
        }
    }

    if (!request.includeAudio)
    {
        return;
    }
    const auto audio = firstOf(FfmpegToolSourceStreamKind::Audio);
    // Without an audio stream the switch is turned off, so that ResolveEncodingSettings sets the
    // codec to None rather than to a container default.
    if (audio == streams.end())
    {
        request.includeAudio = false;
        return;
    }
    if (request.audioCodec == Audio::Copy)
    {
        return;
    }
    if (request.audioCodec == Audio::Auto)
    {
        // Copy applies to the audio as a whole, so one stream the container cannot hold rules it
        // out for the rest. AAC plus Vorbis into mp4 is therefore encoded.
        const bool allKept = std::all_of(streams.begin(), streams.end(),
                                         [&extension](const auto& stream) {
                                             return stream.kind != FfmpegToolSourceStreamKind::Audio ||
                                                    AudioStreamCanBeKept(extension, stream.codec);
                                         });
        if (allKept && request.audioBitrateKbps == 0 && request.audioSampleRate == 0 && request.audioChannels == 0)
        {
            request.audioCodec = Audio::Copy;
            return;
        }
        if (const auto mapped = AudioCodecOfSource(audio->codec);
            mapped != Audio::Auto && ExtensionAcceptsAudioCodec(extension, mapped))
        {
            request.audioCodec = mapped;
        }
    }
    const auto audioStreams =
        std::count_if(streams.begin(), streams.end(),
                      [](const auto& stream) { return stream.kind == FfmpegToolSourceStreamKind::Audio; });
    // With several audio streams, the first one's bitrate says nothing about the others, so the
    // field stays at 0.
    if (request.audioBitrateKbps == 0 && audioStreams == 1)
    {
        request.audioBitrateKbps = FilledKbps(audio->bitRate);
    }
}

// Gives ffmpeg's name for the encoder. A set family is looked at first and yields an H.264 name
// for every codec except HEVC, so the codec must already be known to suit the family. Platform
// means the software encoders libx264 and libx265. An empty result means no encoder is settled,
// and ValidateEncoder refuses it.
std::wstring FfmpegToolPlanBuilder::ResolveVideoEncoder(const FfmpegToolPlanRequest& request)
{
    const bool hevc = request.videoCodec == Video::Hevc;
    switch (request.hardwareAcceleration)
    {
    case Hardware::Nvenc:
        return hevc ? L"hevc_nvenc" : L"h264_nvenc";
    case Hardware::QuickSync:
        return hevc ? L"hevc_qsv" : L"h264_qsv";
    case Hardware::Amf:
        return hevc ? L"hevc_amf" : L"h264_amf";
    case Hardware::MediaFoundation:
        return hevc ? L"hevc_mf" : L"h264_mf";
    case Hardware::Platform:
        return hevc ? L"libx265" : L"libx264";
    default:
        break;
    }
    switch (request.videoCodec)
    {
    case Video::Vp9:
        return L"libvpx-vp9";
    case Video::ProRes:
        return L"prores_ks";
    case Video::Mpeg2:
        return L"mpeg2video";
    case Video::Wmv:
        return L"wmv2";
    case Video::Copy:
        return L"copy";
    default:
        // H.264 and HEVC come only from an encoder family.
        return {};
    }
}

// On failure the caller's plan keeps its old content, because the work is done on local copies and
// moved over at the end. The request is resolved before it is validated, since validation expects
// finished codecs and no automatic hardware family.
ToolStatus FfmpegToolPlanBuilder::Build(const FfmpegToolPlanRequest& original, FfmpegToolPlan& plan)
{
    FfmpegToolPlanRequest request = original;
    if (auto status = ResolveEncodingSettings(request); !ToolStatusSucceeded(status))
    {
        return status;
    }
    if (auto status = ValidateRequest(request); !ToolStatusSucceeded(status))
    {
        return status;
    }
    if (auto status = ValidateFfmpegRoot(request.ffmpegRoot); !ToolStatusSucceeded(status))
    {
        return status;
    }

    FfmpegToolPlan next;
    next.kind = request.operation;
    next.executablePath = request.ffmpegRoot / Orvex::Platform::Foundation::NativeExecutableFileName("ffmpeg");
    next.inputPath = NormalizeExistingInputPath(request.inputPath);
    next.outputPath = request.outputPath;
    // The most specific length wins. With no sequence length and no trim end, a source of 60000 ms
    // trimmed from 5000 gives 55000; when nothing is known the field keeps its default.
    if (request.sequenceDurationMs != 0)
    {
        next.expectedDurationMs = request.sequenceDurationMs;
    }
    else if (request.trimEndMs > request.trimStartMs)
    {
        next.expectedDurationMs = request.trimEndMs - request.trimStartMs;
    }
    else if (request.sourceDurationMs > request.trimStartMs)
    {
        next.expectedDurationMs = request.sourceDurationMs - request.trimStartMs;
    }

    // Arguments carry paths as text; a path that is not UTF-8 cannot be handed on.
    std::wstring inputText;
    if (!PathText(next.inputPath, inputText))
    {
        return MakeLocalizedToolStatus(ToolStatusCode::InvalidArgument, L"native.c908a28abbb9e872");
    }
    std::wstring outputText;
    std::wstring subtitleText;
    // The subtitle text is converted as a test only; the option helpers receive the request, not
    // this string.
    if (!PathText(request.outputPath, outputText) || !PathText(request.subtitlePath, subtitleText))
    {
        return MakeLocalizedToolStatus(ToolStatusCode::InvalidArgument, L"native.c92d04d0497910e0");
    }

    const auto extension = FfmpegToolOutputExtension(request);
    const bool stillImage = IsStillImageExtension(extension);
    const bool imageSequence = request.operation == FfmpegToolOperation::ImageSequence;
    auto& arguments = next.arguments;
    arguments.emplace_back(request.overwrite ? L"-y" : L"-n");
    // -nostdin keeps ffmpeg from reading the parent's input as key commands, and -progress writes
    // key=value progress lines to standard error.
    arguments.insert(arguments.end(), {L"-hide_banner", L"-nostdin", L"-progress", L"pipe:2"});
    // Placed before -i, -ss seeks in the input instead of decoding everything up to the picture.
    // An explicit frame time takes precedence over the sequence start.
    if ((imageSequence || request.extractSingleFrame || stillImage) &&
        (request.sequenceStartMs != 0 || request.frameTimeMs != 0))
    {
        arguments.insert(arguments.end(), {L"-ss", FormatSeconds(request.frameTimeMs != 0 ? request.frameTimeMs
                                                                                          : request.sequenceStartMs)});
    }
    // Copied video can start only at a keyframe. -noaccurate_seek keeps audio that is being
    // encoded from being cut at the exact time while the picture starts earlier.
    const bool inputSeek = request.seekInputForCopy && request.videoCodec == Video::Copy && request.trimStartMs != 0;
    if (inputSeek)
    {
        arguments.insert(arguments.end(), {L"-ss", FormatSeconds(request.trimStartMs), L"-noaccurate_seek"});
    }
    arguments.insert(arguments.end(), {L"-i", inputText});
    // After -i, -ss drops output up to the start time. It must not join an input seek, whose
    // timestamps already restart near zero, or the start would be skipped twice.
    if (request.trimStartMs != 0 && !imageSequence && !inputSeek)
    {
        arguments.insert(arguments.end(), {L"-ss", FormatSeconds(request.trimStartMs)});
    }
    if (imageSequence && request.sequenceDurationMs != 0)
    {
        arguments.insert(arguments.end(), {L"-t", FormatSeconds(request.sequenceDurationMs)});
    }
    else if (request.trimEndMs != 0 && request.trimEndMs > request.trimStartMs)
    {
        // -t takes a length, not an end time: a trim from 5000 to 12000 ms passes 7 seconds.
        arguments.insert(arguments.end(), {L"-t", FormatSeconds(request.trimEndMs - request.trimStartMs)});
    }

    // The options added here must come before the output path, because ffmpeg applies options to
    // the file that follows them.
    switch (request.operation)
    {
    case FfmpegToolOperation::Convert:
        AppendCommonOutputOptions(request, arguments);
        if (request.extractSingleFrame || stillImage)
        {
            arguments.insert(arguments.end(), {L"-frames:v", L"1"});
        }
        break;
    case FfmpegToolOperation::ImageSequence:
    {
        std::wstring filters;
        if (const auto rate = FormatRate(request.frameRateNumerator, request.frameRateDenominator); !rate.empty())
        {
            filters = L"fps=" + rate;
        }
        // The rate filter comes first, so that only the kept frames are scaled. A rate together
        // with 640 by 360 gives an fps filter, a comma and scale=640:360.
        if (request.scaleWidth != 0 && request.scaleHeight != 0)
        {
            filters += (filters.empty() ? L"" : L",");
            filters += L"scale=" + std::to_wstring(request.scaleWidth) + L":" + std::to_wstring(request.scaleHeight);
        }
        if (!filters.empty())
        {
            arguments.insert(arguments.end(), {L"-vf", filters});
        }
        // ffmpeg's image writer numbers from 1 by default, so 0 and 1 both need no option.
        if (request.startNumber > 1)
        {
            arguments.insert(arguments.end(), {L"-start_number", std::to_wstring(request.startNumber)});
        }
        // Passes frames through as the filters deliver them, without duplicating or dropping any
        // to hold a constant rate.
        arguments.insert(arguments.end(), {L"-vsync", L"0"});
        break;
    }
    case FfmpegToolOperation::SubtitleBurn:
        // ValidateRequest does not look at the subtitle file, so its existence is checked here.
        if (request.subtitlePath.empty() || !IsExistingRegularFile(NormalizeExistingInputPath(request.subtitlePath)))
        {
            return MakeLocalizedToolStatus(ToolStatusCode::InvalidArgument, L"native.69489617f5a3ce5f");
        }
        AppendCommonOutputOptions(request, arguments);
        break;
    case FfmpegToolOperation::TranscriptionAudio:
        // Mono 16 kHz signed 16-bit PCM is fixed for this operation; the request's audio codec,
        // rate and channel settings are not used.
        arguments.insert(arguments.end(), {L"-vn", L"-ac", L"1", L"-ar", L"16000", L"-c:a", L"pcm_s16le"});
        break;
    case FfmpegToolOperation::AudioExtract:
        arguments.emplace_back(L"-vn");
        AppendAudioEncodingOptions(request, arguments);
        break;
    default:
        return MakeLocalizedToolStatus(ToolStatusCode::InvalidArgument, L"native.68f2ba92f215d1f1");
    }
    arguments.push_back(outputText);
    plan = std::move(next);
    return MakeToolStatus(ToolStatusCode::Ok, L"");
}

} // namespace Orvex::Native::Tools::Media
