/*
 * Turns the details texts of layout preset options into the numbers and FFmpeg names an output is
 * configured with, and joins settings into fingerprint texts. The main resolver resets the state,
 * checks the layout's size and rate, then looks up the video, audio, codec, colour and resize
 * options in that order, with small parsers picking values out of the texts. The first missing or
 * unreadable required part ends it with a refusal, so a failed state is only partly filled.
 * Optional values that cannot be read keep their defaults.
 */
#include "runtime/output/OutputRenderProfileResolution.h"

#include "foundation/text/Ascii.h"
#include "foundation/text/Digits.h"
#include "runtime/core/catalogs/RenderProfileCatalog.h"
#include "runtime/media/providers/DesignerPresetText.h"

#include <array>
#include <limits>
#include <optional>
#include <utility>

namespace Orvex::Native::Output
{
namespace
{

using Core::LayoutPresetOptionKind;
using Core::LayoutPresetOptionRecord;

OutputResult Refused(std::wstring_view key)
{
    return MakeLocalizedOutputResult(OutputErrorCode::InvalidArgument, key);
}

// The number of ASCII digits that follow the first `word` (without case, after any
// white space); none when the word or the digits are missing.
std::optional<std::uint32_t> NumberAfterWord(std::wstring_view text, std::wstring_view word)
{
    // The search runs on a lowered copy, but the digits are cut from the original, so lowering
    // must keep each position. For "Keyframe 2 s" and "keyframe" the word is at 0, the scan starts
    // at 8, skips one space and reads 2.
    const std::wstring lowered = Core::Text::AsciiLowered(text);
    const std::size_t at = lowered.find(Core::Text::AsciiLowered(word));
    if (word.empty() || at == std::wstring::npos)
    {
        return std::nullopt;
    }
    std::size_t begin = at + word.size();
    while (begin < text.size() && Core::Text::IsAsciiSpace(text[begin]))
    {
        ++begin;
    }
    std::size_t end = begin;
    while (end < text.size() && Core::Text::IsAsciiDigit(text[end]))
    {
        ++end;
    }
    const std::optional<std::uint64_t> value =
        Core::Text::ParseBoundedDecimal(text.substr(begin, end - begin), std::numeric_limits<std::uint32_t>::max());
    if (!value)
    {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(*value);
}

bool EndsWith(std::wstring_view text, std::wstring_view tail)
{
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// Eight hex digits are AARRGGBB, six an opaque RRGGBB.
std::optional<std::uint32_t> ParsePaddingColor(std::wstring_view digits)
{
    if (digits.size() != 6 && digits.size() != 8)
    {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    for (const wchar_t c : digits)
    {
        // The test has to precede the narrowing to char, which would otherwise turn U+0141 into
        // 'A' and accept it as a digit.
        if (c > 0x7F)
        {
            return std::nullopt;
        }
        const int digit = Core::Text::HexDigitValue(static_cast<char>(c));
        if (digit < 0)
        {
            return std::nullopt;
        }
        // Each digit shifts the earlier ones up four bits, so eight digits just fill the value.
        // "102030" gives 0x102030, returned as 0xFF102030.
        value = (value << 4) | static_cast<std::uint32_t>(digit);
    }
    return digits.size() == 6 ? (0xFF000000u | value) : value;
}

// "Output resize policy: Fit, Bicubic scaling, padding #FF000000." The padding is
// optional: the built-in policies carry none and keep the default colour.
bool ResolveResizePolicy(std::wstring_view details, OutputRenderProfileConfig& config)
{
    const std::wstring lowered = Core::Text::AsciiLowered(details);
    if (lowered.find(L"bicubic scaling") == std::wstring::npos)
    {
        return false;
    }
    constexpr std::array<std::pair<std::wstring_view, std::uint32_t>, 4> kModes = {{
        {L"exact", 0},
        {L"fit", 1},
        {L"fill", 2},
        {L"stretch", 3},
    }};
    // The mode word that stands earliest in the text wins, not the first in the table. In "Output
    // resize policy: Fit, Bicubic scaling" the word "fit" is at 22 and gives 1; a "fill" further
    // on would not replace it.
    std::optional<std::uint32_t> mode;
    std::size_t firstAt = std::wstring::npos;
    for (const auto& [word, value] : kModes)
    {
        const std::size_t at = lowered.find(word);
        if (at != std::wstring::npos && (firstAt == std::wstring::npos || at < firstAt))
        {
            firstAt = at;
            mode = value;
        }
    }
    if (!mode)
    {
        return false;
    }
    // The padding is held apart until the whole text has passed, so a refusal leaves both config
    // fields as they were.
    std::uint32_t padding = config.paddingColor;
    const std::size_t paddingAt = lowered.find(L"padding");
    if (paddingAt != std::wstring::npos)
    {
        // Once the word "padding" appears, a readable colour has to follow it in the form "padding
        // #"; a malformed one is refused instead of falling back to the default. The 9 below is
        // the length of that search text.
        const std::size_t hashAt = lowered.find(L"padding #");
        if (hashAt == std::wstring::npos)
        {
            return false;
        }
        const std::size_t begin = hashAt + 9;
        std::size_t end = begin;
        while (end < lowered.size() && Core::Text::IsAsciiHexDigit(lowered[end]))
        {
            ++end;
        }
        const std::optional<std::uint32_t> parsed =
            ParsePaddingColor(std::wstring_view(lowered).substr(begin, end - begin));
        if (!parsed)
        {
            return false;
        }
        padding = *parsed;
    }
    config.resizeMode = *mode;
    config.paddingColor = padding;
    return true;
}

// One row ties a runtime colour space to the FFmpeg names of its matrix and primaries. The
// transfer is left out because it depends on the colour space text as well.
struct ColorSpaceNames
{
    OrvexRuntimeColorSpace space;
    std::wstring_view matrix;
    std::wstring_view primaries;
};

// The sRGB and Rec. 709 rows carry the same names, so only the separately resolved transfer can
// tell them apart. A space without a row is refused by ResolveOutputColorProfile.
constexpr std::array<ColorSpaceNames, 4> kColorSpaces = {{
    {ORVEX_RUNTIME_COLOR_SPACE_SRGB, L"bt709", L"bt709"},
    {ORVEX_RUNTIME_COLOR_SPACE_REC601, L"smpte170m", L"smpte170m"},
    {ORVEX_RUNTIME_COLOR_SPACE_REC709, L"bt709", L"bt709"},
    {ORVEX_RUNTIME_COLOR_SPACE_REC2020, L"bt2020nc", L"bt2020"},
}};

// The empty name marks a format without a name here, and ResolveOutputColorProfile refuses on it.
// A new runtime format is therefore rejected until it gets a case.
std::wstring_view PixelFormatName(OrvexRuntimePixelFormat format)
{
    switch (format)
    {
    case ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8:
        return L"bgra";
    case ORVEX_RUNTIME_PIXEL_FORMAT_RGBA8:
        return L"rgba";
    case ORVEX_RUNTIME_PIXEL_FORMAT_NV12:
        return L"nv12";
    case ORVEX_RUNTIME_PIXEL_FORMAT_P010:
        return L"yuv420p10le";
    case ORVEX_RUNTIME_PIXEL_FORMAT_R10G10B10A2:
        return L"x2bgr10le";
    case ORVEX_RUNTIME_PIXEL_FORMAT_RGBA16:
        return L"rgba64le";
    default:
        return {};
    }
}

} // namespace

bool TryParseUInt32BeforeMarker(std::wstring_view text, std::wstring_view marker, std::uint32_t& value)
{
    if (marker.empty())
    {
        return false;
    }
    // Reads backwards from the marker. In "Stereo, 192 kbps" with " kbps" the marker is at 11, the
    // digits run back to 8 and the result is 192.
    const std::wstring lowered = Core::Text::AsciiLowered(text);
    const std::size_t at = lowered.find(Core::Text::AsciiLowered(marker));
    if (at == std::wstring::npos || at == 0)
    {
        return false;
    }
    std::size_t end = at;
    while (end > 0 && Core::Text::IsAsciiSpace(text[end - 1]))
    {
        --end;
    }
    std::size_t begin = end;
    while (begin > 0 && Core::Text::IsAsciiDigit(text[begin - 1]))
    {
        --begin;
    }
    const std::optional<std::uint64_t> parsed =
        Core::Text::ParseBoundedDecimal(text.substr(begin, end - begin), std::numeric_limits<std::uint32_t>::max());
    if (!parsed)
    {
        return false;
    }
    value = static_cast<std::uint32_t>(*parsed);
    return true;
}

// The space is resolved first because the transfer lookup takes it together with the text. A
// transfer without a case gives false even though the space was known.
bool ResolveFfmpegTransferFunction(std::wstring_view spaceText, std::wstring& name)
{
    OrvexRuntimeColorSpace space = 0;
    if (!Runtime::ResolveDesignerColorSpace(spaceText, space))
    {
        return false;
    }
    switch (Runtime::ResolveDesignerTransferFunction(spaceText, space))
    {
    case ORVEX_RUNTIME_TRANSFER_FUNCTION_STANDARD:
        name = L"bt709";
        return true;
    case ORVEX_RUNTIME_TRANSFER_FUNCTION_SRGB:
        name = L"iec61966-2-1";
        return true;
    case ORVEX_RUNTIME_TRANSFER_FUNCTION_PQ:
        name = L"smpte2084";
        return true;
    case ORVEX_RUNTIME_TRANSFER_FUNCTION_HLG:
        name = L"arib-std-b67";
        return true;
    default:
        return false;
    }
}

OutputResult ResolveOutputColorProfile(const LayoutPresetOptionRecord& colorProfile, OutputRenderProfileConfig& config)
{
    // A missing entry and an entry with an unusable value are refused under different keys. Both
    // checks come before the first write, so a refused colour profile leaves config unchanged.
    const auto entries = Runtime::ParseDesignerPresetDetails(colorProfile.details);
    const auto format = entries.find(L"format");
    const auto space = entries.find(L"space");
    const auto range = entries.find(L"range");
    if (format == entries.end() || space == entries.end() || range == entries.end())
    {
        return Refused(L"native.b9ec39fcc51496ce");
    }
    OrvexRuntimePixelFormat pixelFormat = ORVEX_RUNTIME_PIXEL_FORMAT_NONE;
    OrvexRuntimeColorSpace colorSpace = 0;
    OrvexRuntimeColorRange colorRange = 0;
    const ColorSpaceNames* names = nullptr;
    if (Runtime::ResolveDesignerColorSpace(space->second, colorSpace))
    {
        for (const ColorSpaceNames& row : kColorSpaces)
        {
            if (row.space == colorSpace)
            {
                names = &row;
            }
        }
    }
    if (!Runtime::ResolveDesignerPixelFormat(format->second, pixelFormat) || PixelFormatName(pixelFormat).empty() ||
        names == nullptr || !Runtime::ResolveDesignerColorRange(range->second, colorRange))
    {
        return Refused(L"native.18f97364a0c7957b");
    }
    config.pixelFormat = std::wstring(PixelFormatName(pixelFormat));
    config.colorSpace = std::wstring(names->matrix);
    config.colorPrimaries = std::wstring(names->primaries);
    config.colorRange = colorRange == ORVEX_RUNTIME_COLOR_RANGE_FULL ? L"pc" : L"tv";
    // The transfer is the one optional part: when the text resolves to none, config keeps the
    // transfer it came in with and the call still succeeds.
    std::wstring transfer;
    if (ResolveFfmpegTransferFunction(space->second, transfer))
    {
        config.colorTransfer = std::move(transfer);
    }
    return OkOutputResult();
}

OutputResult
ResolveOutputRenderProfileStateFromPresetIds(const std::vector<LayoutPresetOptionRecord>& presetOptions,
                                             const Core::LayoutRecord& layout, std::wstring_view videoPresetId,
                                             std::wstring_view audioPresetId, std::wstring_view codecProfileId,
                                             std::wstring_view colorProfileId, std::wstring_view resizePolicyId,
                                             bool useLayoutSettings, OutputRenderProfileState& state)
{
    // The reset drops whatever the state held, so the id views must not point into its strings. It
    // also puts in place the defaults that the optional values below fall back to.
    state = OutputRenderProfileState{};
    OutputRenderProfileConfig& config = state.config;
    config.videoPresetId = std::wstring(videoPresetId);
    config.audioPresetId = std::wstring(audioPresetId);
    config.codecProfileId = std::wstring(codecProfileId);
    config.colorProfileId = std::wstring(colorProfileId);
    config.resizePolicyId = std::wstring(resizePolicyId);

    // A frame rate of n/0 or a size without one of its sides cannot be captured either.
    if (layout.width == 0 || layout.height == 0 || layout.frame_rate_num <= 0 || layout.frame_rate_den <= 0)
    {
        return Refused(L"native.8af5878a8ea68230");
    }
    config.captureWidth = layout.width;
    config.captureHeight = layout.height;
    config.captureFrameRateNumerator = static_cast<std::uint32_t>(layout.frame_rate_num);
    config.captureFrameRateDenominator = static_cast<std::uint32_t>(layout.frame_rate_den);

    const Core::DirectRenderSettings& direct = layout;
    const auto video =
        Core::ResolveRenderPreset(presetOptions, LayoutPresetOptionKind::VideoPreset, videoPresetId, direct);
    // The preset's own size and rate must be non-zero even when the layout supplies the ones used.
    // The preset is needed in both cases, since its details are read below.
    if (!video || video->width == 0 || video->height == 0 || video->frameRate == 0)
    {
        return Refused(L"native.8c25f2c522307569");
    }
    if (useLayoutSettings)
    {
        state.width = config.captureWidth;
        state.height = config.captureHeight;
        state.frameRateNumerator = config.captureFrameRateNumerator;
        state.frameRateDenominator = config.captureFrameRateDenominator;
    }
    else
    {
        state.width = video->width;
        state.height = video->height;
        // The preset's rate is a whole number, so 60 becomes 60/1, while a layout can keep a
        // fraction such as 30000/1001.
        state.frameRateNumerator = video->frameRate;
        state.frameRateDenominator = 1;
    }
    // The returned flag is not looked at: without a readable bitrate the default stays, as it does
    // for the keyframe interval. "6000 kbps, keyframe 2" gives 6000 and 2.
    TryParseUInt32BeforeMarker(video->details, L" kbps", config.videoBitrateKbps);
    if (const auto keyframe = NumberAfterWord(video->details, L"keyframe"))
    {
        config.keyframeIntervalSeconds = *keyframe;
    }

    const auto audio =
        Core::ResolveRenderPreset(presetOptions, LayoutPresetOptionKind::AudioPreset, audioPresetId, direct);
    // Unlike the video bitrate, all three audio numbers are required. "48000 Hz, 2 channels, 192
    // kbps" gives 48000, 2 and 192, as " channel" also matches the plural. The checks stop at the
    // first failure, so earlier values may already be in config.
    if (!audio || !TryParseUInt32BeforeMarker(audio->details, L" hz", config.audioSampleRate) ||
        !TryParseUInt32BeforeMarker(audio->details, L" channel", config.audioChannels) ||
        !TryParseUInt32BeforeMarker(audio->details, L" kbps", config.audioBitrateKbps))
    {
        return Refused(L"native.ed245db569d3ead8");
    }

    const auto codec =
        Core::ResolveRenderPreset(presetOptions, LayoutPresetOptionKind::CodecProfile, codecProfileId, direct);
    if (!codec)
    {
        return MakeOutputResult(OutputErrorCode::InvalidArgument,
                                L"Output render profile codec preset is not available.");
    }
    // The encoders come from a codec description the catalog can read; one it cannot
    // leaves them for the session checks to refuse.
    if (Core::RenderCodecSettings codecSettings;
        Core::ParseRenderCodecSettings(codec->details, codecSettings).Succeeded())
    {
        config.videoEncoder = codecSettings.videoEncoder;
        config.audioEncoder = codecSettings.audioEncoder;
        config.videoEncoderPreset = codecSettings.encoderPreset;
        config.videoProfile = codecSettings.encoderProfile;
        config.videoTune = codecSettings.encoderTune;
    }
    // The mode is read only from the end of the text, full stop included, so a text ending in ",
    // ABR." gives abr. Any other ending counts as cbr, and this runs even when the encoder
    // settings could not be parsed.
    const std::wstring codecDetails = Core::Text::AsciiLowered(codec->details);
    config.rateControl = EndsWith(codecDetails, L", quality.") ? L"quality"
                         : EndsWith(codecDetails, L", abr.")   ? L"abr"
                                                               : L"cbr";

    const auto color =
        Core::ResolveRenderPreset(presetOptions, LayoutPresetOptionKind::VideoColorProfile, colorProfileId, direct);
    if (!color)
    {
        return Refused(L"native.03539e9905f9feb6");
    }
    if (OutputResult colorResult = ResolveOutputColorProfile(*color, config); colorResult.Failed())
    {
        return colorResult;
    }

    const auto resize =
        Core::ResolveRenderPreset(presetOptions, LayoutPresetOptionKind::ResizePolicy, resizePolicyId, direct);
    if (!resize)
    {
        return Refused(L"native.f67f601630d1ab21");
    }
    if (!ResolveResizePolicy(resize->details, config))
    {
        return Refused(L"native.RenderSettings.OutputResizeInvalid");
    }
    return OkOutputResult();
}

// The caller says whether this is the first piece, because an empty first piece leaves the text
// empty and its length could not tell. The pieces "" and "a" give the separator and then "a".
void AppendNetworkFingerprintPiece(std::wstring& fingerprint, bool firstPiece, std::wstring_view piece)
{
    if (!firstPiece)
    {
        fingerprint.push_back(kNetworkFingerprintSeparator);
    }
    fingerprint.append(piece);
}

// Ending each piece, instead of joining them, keeps a list without pieces apart from one with a
// single empty piece: the first gives an empty text, the second one separator.
void AppendAudioTrackFingerprintPiece(std::wstring& fingerprint, std::wstring_view piece)
{
    fingerprint.append(piece);
    fingerprint.push_back(kAudioTrackFingerprintSeparator);
}

std::wstring BuildNetworkOutputFingerprint(const Core::OutputProfileRecord& profile)
{
    if (profile.kind != static_cast<std::int32_t>(Core::OutputProfileKind::UdpMpegTs) &&
        profile.kind != static_cast<std::int32_t>(Core::OutputProfileKind::TcpMpegTs) &&
        profile.kind != static_cast<std::int32_t>(Core::OutputProfileKind::RtpMpegTs))
    {
        return {};
    }
    const auto number = [](std::int32_t value) { return std::to_wstring(value); };
    const auto flag = [](bool value) { return std::wstring(value ? L"1" : L"0"); };
    // The order is part of the fingerprint: moving, adding or dropping a piece changes the text
    // for unchanged settings. The seventeen pieces are joined by sixteen separators, so an empty
    // bind address still holds its place.
    const std::wstring pieces[] = {
        number(profile.kind),
        number(profile.network_ip_family),
        profile.network_bind_ip_address,
        flag(profile.network_tcp_no_delay),
        number(profile.network_mode),
        profile.network_host,
        number(profile.network_port),
        number(profile.network_local_port),
        number(profile.network_rtcp_port),
        number(profile.network_local_rtcp_port),
        number(profile.network_packet_size),
        number(profile.network_buffer_size_bytes),
        number(profile.network_ttl),
        number(profile.network_dscp),
        number(profile.network_connect_timeout_ms),
        number(profile.network_listen_timeout_ms),
        flag(profile.network_tcp_keep_alive),
    };
    std::wstring fingerprint;
    bool first = true;
    for (const std::wstring& piece : pieces)
    {
        AppendNetworkFingerprintPiece(fingerprint, first, piece);
        first = false;
    }
    return fingerprint;
}

} // namespace Orvex::Native::Output
