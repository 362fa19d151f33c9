/*
 * Turns the fields of a plan request into FFmpeg output options, appended to the caller's argument
 * list with each option and its value as separate entries. AppendCommonOutputOptions leads: it
 * either writes a pure stream copy and stops, or builds one video filter chain and then adds frame
 * rate, codec, rate control, audio, mapping and container options. Local helpers supply the filter
 * text, the speed names and the encoder names, and a zero number or empty text in the request
 * mostly means that the option is left out. No state is kept between calls, so the result depends
 * on the request and on the order in which the list is filled.
 */
#include "tools/plan/FfmpegToolPlan.h"

#include "foundation/text/TextEncoding.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace Orvex::Native::Tools::Media
{
namespace
{

using Video = FfmpegToolVideoCodec;
using Audio = FfmpegToolAudioCodec;
using Hardware = FfmpegToolHardwareAcceleration;

std::wstring Decimal(std::uint64_t value)
{
    return std::to_wstring(value);
}

// Drops empty filters, so a helper such as AspectRatioFilter can return empty text for "nothing to
// do" without leaving a stray comma in the chain.
void AppendFilter(std::vector<std::wstring>& filters, std::wstring filter)
{
    if (!filter.empty())
    {
        filters.push_back(std::move(filter));
    }
}

// Joins the filters, in order, into a single -vf value, because FFmpeg takes one simple filter
// chain per video stream and a second -vf would replace the first. With "yadif" and "transpose=1"
// the value is "yadif,transpose=1". An empty list adds nothing, since -vf can't stand without a
// value.
void AppendFilters(const std::vector<std::wstring>& filters, std::vector<std::wstring>& arguments)
{
    if (filters.empty())
    {
        return;
    }
    std::wstring joined;
    for (const auto& filter : filters)
    {
        if (!joined.empty())
        {
            joined += L',';
        }
        joined += filter;
    }
    arguments.emplace_back(L"-vf");
    arguments.push_back(std::move(joined));
}

// A path inside a filter argument: the filter parser splits at ":" and "," and
// reads "\" and "'" as escapes.
std::wstring SubtitlesFilter(const std::filesystem::path& subtitlePath)
{
    // Build refuses paths that are not UTF-8 before it gets here.
    std::wstring path;
    (void)Core::Text::TryUtf8ToWide(subtitlePath.native(), path);
    // A backslash is doubled, while a quote, comma or colon gets one backslash before it: "/a:b,c"
    // comes out as "subtitles='/a\:b\,c'".
    std::wstring escaped;
    for (const wchar_t c : path)
    {
        if (c == L'\\')
        {
            escaped += L"\\\\";
            continue;
        }
        if (c == L'\'' || c == L',' || c == L':')
        {
            escaped += L'\\';
        }
        escaped += c;
    }
    return L"subtitles='" + escaped + L"'";
}

// One encoding speed in the words of each encoder family. The table below runs from fastest to
// slowest, and its order must follow FfmpegToolEncodingSpeed, because rows are picked by position.
struct SpeedRow
{
    std::wstring_view nvenc;
    std::wstring_view quickSync;
    std::wstring_view amf;
    std::wstring_view vp9CpuUsed;
};

constexpr std::array<SpeedRow, 6> speedRows{{
    {L"p1", L"ultrafast", L"speed", L"8"},
    {L"p2", L"veryfast", L"speed", L"6"},
    {L"p3", L"fast", L"speed", L"4"},
    {L"p4", L"medium", L"balanced", L"2"},
    {L"p5", L"slow", L"quality", L"1"},
    {L"p7", L"veryslow", L"quality", L"0"},
}};

// Speeds count from 1 and rows from 0, so speed 6 reads speedRows[5]. A value outside 1 to 6, such
// as 0 or 7, gets speedRows[3], the medium row, instead of reading past the table.
const SpeedRow& SpeedRowOf(std::uint32_t speed) noexcept
{
    return speed >= 1 && speed <= 6 ? speedRows[speed - 1] : speedRows[3];
}

// The hardware family is looked at first and decides the option names whatever the codec is; the
// codec matters only for None and Auto. Quality 0 means "not set" and leaves the encoder's own
// default in force.
void AppendRateControl(const FfmpegToolPlanRequest& request, std::vector<std::wstring>& arguments)
{
    const auto& speed = SpeedRowOf(request.encodingSpeed);
    const bool hasQuality = request.quality != 0;
    const auto q = Decimal(request.quality);
    switch (request.hardwareAcceleration)
    {
    case Hardware::Nvenc:
        arguments.insert(arguments.end(), {L"-preset", std::wstring(speed.nvenc)});
        if (hasQuality)
        {
            arguments.insert(arguments.end(), {L"-cq", q});
        }
        return;
    case Hardware::QuickSync:
        arguments.insert(arguments.end(), {L"-preset", std::wstring(speed.quickSync)});
        if (hasQuality)
        {
            arguments.insert(arguments.end(), {L"-global_quality", q});
        }
        return;
    case Hardware::Amf:
        arguments.insert(arguments.end(), {L"-quality", std::wstring(speed.amf)});
        if (hasQuality)
        {
            arguments.insert(arguments.end(), {L"-qp_i", q, L"-qp_p", q});
        }
        return;
    case Hardware::MediaFoundation:
        // Neither speed nor quality is passed on for this family.
        arguments.insert(arguments.end(), {L"-hw_encoding", L"1"});
        return;
    case Hardware::Platform:
        // The platform's encoders are libx264 and libx265: the speed names are x264's
        // presets and quality is a constant rate factor.
        arguments.insert(arguments.end(), {L"-preset", std::wstring(speed.quickSync)});
        if (hasQuality)
        {
            arguments.insert(arguments.end(), {L"-crf", q});
        }
        return;
    default:
        break;
    }
    if (request.videoCodec == Video::ProRes || request.videoCodec == Video::Mpeg2 || request.videoCodec == Video::Wmv)
    {
        if (hasQuality)
        {
            // The quantiser scale of these encoders ends at 31, so a quality of 40 is sent as 31.
            arguments.insert(arguments.end(), {L"-q:v", Decimal(std::min<std::uint32_t>(request.quality, 31))});
        }
    }
    else if (request.videoCodec == Video::Vp9)
    {
        // Only speed 6 selects "best", together with -cpu-used 0; speed 5 gives "good" with 1. An
        // out-of-range speed gives "good" with the medium row's 2.
        arguments.insert(arguments.end(), {L"-deadline", request.encodingSpeed == 6 ? L"best" : L"good", L"-cpu-used",
                                           std::wstring(speed.vp9CpuUsed)});
        if (hasQuality)
        {
            arguments.insert(arguments.end(), {L"-crf", q});
        }
    }
}

// True for Nvenc (2) to Platform (6). None and Auto name no particular family, so they stay out.
// The test relies on the enum's numbering, so a new value must keep the families contiguous or
// change these bounds.
bool IsHardwareFamily(Hardware hardware) noexcept
{
    const auto value = static_cast<std::uint32_t>(hardware);
    return value >= 2 && value <= 6;
}

bool OutputCarriesAudio(const FfmpegToolPlanRequest& request) noexcept
{
    return request.includeAudio && request.audioCodec != Audio::None;
}

// Aac gives way to the container: an "mp3" output gets libmp3lame and a "wav" output 16-bit PCM.
// The other codecs ignore the extension. Auto and None have no name and return empty text, so Auto
// has to be settled before this is called.
std::wstring AudioEncoderName(const FfmpegToolPlanRequest& request, std::wstring_view extension)
{
    switch (request.audioCodec)
    {
    case Audio::Aac:
        if (extension == L"mp3")
        {
            return L"libmp3lame";
        }
        if (extension == L"wav")
        {
            return L"pcm_s16le";
        }
        return L"aac";
    case Audio::Opus:
        return L"libopus";
    case Audio::Mp3:
        return L"libmp3lame";
    case Audio::Pcm:
        return L"pcm_s16le";
    case Audio::Wma:
        return L"wmav2";
    case Audio::Copy:
        return L"copy";
    case Audio::Mp2:
        return L"mp2";
    default:
        return {};
    }
}

} // namespace

// Fixed notation with three decimals keeps whole milliseconds: 1500 gives "1.500" and 0 gives
// "0.000". std::to_chars ignores the locale, so the separator is always a point, as FFmpeg
// expects. Even the largest input needs only 21 characters, well within the buffer.
std::wstring FfmpegToolPlanBuilder::FormatSeconds(std::uint64_t milliseconds)
{
    const double seconds = static_cast<double>(milliseconds) / 1000.0;
    std::array<char, 64> buffer{};
    const auto written =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), seconds, std::chars_format::fixed, 3);
    // to_chars writes no terminating zero, so the end comes from the returned pointer. The
    // characters are ASCII and widen one by one.
    return std::wstring(buffer.data(), written.ptr);
}

// Keeps fractional rates exact: 30000 and 1001 give "30000/1001", while 25 with a denominator of 0
// or 1 gives "25". Numerator 0 returns empty text, which the caller takes as "keep the source's
// rate".
std::wstring FfmpegToolPlanBuilder::FormatRate(std::uint32_t numerator, std::uint32_t denominator)
{
    if (numerator == 0)
    {
        return {};
    }
    if (denominator <= 1)
    {
        return Decimal(numerator);
    }
    return Decimal(numerator) + L"/" + Decimal(denominator);
}

// Knows just these four spellings; other text, empty included, returns no filter. The result holds
// two filters already joined by a comma, which fits the chain as one entry.
std::wstring FfmpegToolPlanBuilder::AspectRatioFilter(std::wstring_view aspect)
{
    if (aspect == L"16:9")
    {
        return L"setsar=1,setdar=16/9";
    }
    if (aspect == L"4:3")
    {
        return L"setsar=1,setdar=4/3";
    }
    if (aspect == L"1:1")
    {
        return L"setsar=1,setdar=1/1";
    }
    if (aspect == L"9:16")
    {
        return L"setsar=1,setdar=9/16";
    }
    return {};
}

// Compares exactly, so the extension must come lower-case and without its dot, the form
// FfmpegToolOutputExtension returns.
bool FfmpegToolPlanBuilder::SupportsFastStart(std::wstring_view extension) noexcept
{
    return extension == L"mp4" || extension == L"mov";
}

void FfmpegToolPlanBuilder::AppendAudioEncodingOptions(const FfmpegToolPlanRequest& request,
                                                       std::vector<std::wstring>& arguments)
{
    if (!OutputCarriesAudio(request))
    {
        arguments.emplace_back(L"-an");
        return;
    }
    arguments.insert(arguments.end(), {L"-c:a", AudioEncoderName(request, FfmpegToolOutputExtension(request))});
    // The bit rate of PCM follows from its sample rate, sample size and channel count, so there is
    // none to ask for.
    if (request.audioBitrateKbps != 0 && request.audioCodec != Audio::Pcm)
    {
        arguments.insert(arguments.end(), {L"-b:a", Decimal(request.audioBitrateKbps) + L"k"});
    }
    if (request.audioSampleRate != 0)
    {
        arguments.insert(arguments.end(), {L"-ar", Decimal(request.audioSampleRate)});
    }
    if (request.audioChannels != 0)
    {
        arguments.insert(arguments.end(), {L"-ac", Decimal(request.audioChannels)});
    }
    if (request.normalizeAudio)
    {
        arguments.insert(arguments.end(), {L"-af", L"loudnorm=I=-16:LRA=11:TP=-1.5"});
    }
}

void FfmpegToolPlanBuilder::AppendCommonOutputOptions(const FfmpegToolPlanRequest& request,
                                                      std::vector<std::wstring>& arguments)
{
    const bool carriesAudio = OutputCarriesAudio(request);
    if (request.streamCopy)
    {
        // A first -map turns off FFmpeg's automatic stream choice, so each wanted kind must be
        // mapped by hand. The "?" on audio and subtitles lets a source without them pass; the
        // video stream has none and is required.
        arguments.insert(arguments.end(), {L"-map", L"0:v:0"});
        if (carriesAudio)
        {
            arguments.insert(arguments.end(), {L"-map", L"0:a?"});
        }
        if (request.copySubtitles)
        {
            arguments.insert(arguments.end(), {L"-map", L"0:s?"});
        }
        arguments.insert(arguments.end(), {L"-c:v", L"copy"});
        if (carriesAudio)
        {
            arguments.insert(arguments.end(), {L"-c:a", L"copy"});
        }
        else
        {
            arguments.emplace_back(L"-an");
        }
        if (request.copySubtitles)
        {
            arguments.insert(arguments.end(), {L"-c:s", L"copy"});
        }
        if (request.fastStart)
        {
            arguments.insert(arguments.end(), {L"-movflags", L"+faststart"});
        }
        // Copied streams are never decoded, so filters, rates and encoder settings can't apply to
        // them.
        return;
    }

    // The order of the chain is part of the result. Cropping comes before scaling, so its
    // rectangle is in source pixels. Rotation follows scaling, so 1280 by 720 turned by 90 degrees
    // ends as 720 by 1280. Subtitles are drawn after rotation and stay upright.
    std::vector<std::wstring> filters;
    if (request.cropWidth != 0 && request.cropHeight != 0)
    {
        AppendFilter(filters, L"crop=" + Decimal(request.cropWidth) + L":" + Decimal(request.cropHeight) + L":" +
                                  Decimal(request.cropX) + L":" + Decimal(request.cropY));
    }
    if (request.scaleWidth != 0 && request.scaleHeight != 0)
    {
        AppendFilter(filters, L"scale=" + Decimal(request.scaleWidth) + L":" + Decimal(request.scaleHeight));
    }
    if (request.deinterlace)
    {
        AppendFilter(filters, L"yadif");
    }
    switch (request.rotationDegrees)
    {
    case 90:
        // transpose=1 turns a quarter clockwise and transpose=2 a quarter counter-clockwise, which
        // equals 270 degrees clockwise. Angles other than 90, 180 and 270 add no filter.
        AppendFilter(filters, L"transpose=1");
        break;
    case 180:
        AppendFilter(filters, L"hflip,vflip");
        break;
    case 270:
        AppendFilter(filters, L"transpose=2");
        break;
    default:
        break;
    }
    if (request.operation == FfmpegToolOperation::SubtitleBurn)
    {
        AppendFilter(filters, SubtitlesFilter(request.subtitlePath));
    }
    AppendFilter(filters, AspectRatioFilter(request.aspectRatio));
    AppendFilters(filters, arguments);

    // A picture still gets the filters above, but no frame rate, codec, audio or mapping options
    // from here.
    if (IsStillImageExtension(FfmpegToolOutputExtension(request)))
    {
        arguments.emplace_back(L"-an");
        return;
    }
    if (const auto rate = FormatRate(request.frameRateNumerator, request.frameRateDenominator); !rate.empty())
    {
        arguments.insert(arguments.end(), {L"-r", rate});
    }
    // With codec Auto and no hardware family, -c:v is left out and FFmpeg picks the container's
    // default encoder. Auto with a family names an encoder but gets no rate control or bit rate,
    // and Copy gets none because nothing is encoded.
    if (request.videoCodec != Video::Auto || IsHardwareFamily(request.hardwareAcceleration))
    {
        arguments.insert(arguments.end(), {L"-c:v", ResolveVideoEncoder(request)});
        if (request.videoCodec != Video::Auto && request.videoCodec != Video::Copy)
        {
            AppendRateControl(request, arguments);
            if (request.videoBitrateKbps != 0)
            {
                arguments.insert(arguments.end(), {L"-b:v", Decimal(request.videoBitrateKbps) + L"k"});
            }
        }
    }
    AppendAudioEncodingOptions(request, arguments);
    // Copying subtitles needs a -map of its own, which ends the automatic choice, so video and
    // audio must then be mapped too, even when mapStreams is off.
    if (request.mapStreams || request.copySubtitles)
    {
        arguments.insert(arguments.end(), {L"-map", L"0:v:0"});
        if (carriesAudio)
        {
            arguments.insert(arguments.end(), {L"-map", L"0:a?"});
        }
        if (request.copySubtitles)
        {
            arguments.insert(arguments.end(), {L"-map", L"0:s?", L"-c:s", L"copy"});
        }
    }
    // Copied video can only begin at a keyframe, which may lie before the requested start and
    // leave negative timestamps; make_zero shifts them so that the first is 0.
    if (request.seekInputForCopy && request.videoCodec == Video::Copy)
    {
        arguments.insert(arguments.end(), {L"-avoid_negative_ts", L"make_zero"});
    }
    if (request.fastStart)
    {
        arguments.insert(arguments.end(), {L"-movflags", L"+faststart"});
    }
}

} // namespace Orvex::Native::Tools::Media
