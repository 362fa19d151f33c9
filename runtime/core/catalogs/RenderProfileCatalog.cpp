#include "runtime/core/catalogs/RenderProfileCatalog.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "foundation/text/Ascii.h"
#include "foundation/text/Digits.h"
#include "runtime/core/catalogs/QualityTiers.h"

#include <algorithm>
#include <optional>
#include <regex>
#include <utility>

namespace Orvex::Native::Core
{
namespace
{

constexpr std::size_t kMaximumDetailsLength = 16384;
constexpr std::uint32_t kMaximumReadableNumber = 1000000000;

CoreResult InvalidInput(std::wstring_view key)
{
    return Localization::Failure(CoreErrorCode::InvalidArgument, key);
}

CoreResult Conflict(std::wstring_view key)
{
    return Localization::Failure(CoreErrorCode::InvalidState, key);
}

// The details grammars, compiled once and matched ignoring letter case.
struct DetailsPatterns
{
    std::wregex video;
    std::wregex audio;
    std::wregex codec;
    std::wregex color;
    std::wregex resize;
    std::wregex colorCalibration;
};

const DetailsPatterns& Patterns()
{
    static const DetailsPatterns patterns = []
    {
        constexpr auto flags = std::regex_constants::ECMAScript | std::regex_constants::icase;
        return DetailsPatterns{
            std::wregex(
                LR"(^Video preset: (\d+) x (\d+), (\d+) fps, (\d+) kbps, keyframe (\d+)s, (CBR|ABR|Quality)\.$)",
                flags),
            std::wregex(LR"(^Audio preset: (\d+) Hz, (\d+) channel\(s\), (\d+) kbps\.$)", flags),
            std::wregex(LR"(^Video codec profile:\s*(\S+) video,\s*(\S+) audio\.\s*Preset ([^,]+), profile ([^,]+), )"
                        LR"(tune ([^,]+), video args '([^']*)', audio args '([^']*)'\.$)",
                        flags),
            std::wregex(LR"(^Color profile: format=(NV12 \(8-bit, 4:2:0, 2 planes\)|P010 \(10-bit, 4:2:0, 2 planes\)|)"
                        LR"(R10G10B10A2 \(10-bit RGB\)|RGBA \(8-bit\)|BGRA \(8-bit\)); )"
                        LR"(space=(Rec\. 709|Rec\. 601|Rec\. 2020|Rec\. 2100 \(PQ\)|Rec\. 2100 \(HLG\)); )"
                        LR"(range=(Limited|Full); sdrWhiteNits=(\d+); hdr=(on|off); hdrPeakNits=(\d+)\.$)",
                        flags),
            std::wregex(
                LR"(^Output resize policy: (Exact|Fit|Fill|Stretch), Bicubic scaling(?:, padding (#[0-9a-f]{8}))?\.$)",
                flags),
            std::wregex(LR"(sdrWhiteNits=(\d+); hdr=(on|off); hdrPeakNits=(\d+)\.$)", flags),
        };
    }();
    return patterns;
}

// An unsigned decimal of ASCII digits only, at most one thousand million.
std::optional<std::uint32_t> ReadNumber(const std::wssub_match& capture)
{
    if (!capture.matched)
    {
        return std::nullopt;
    }
    const std::optional<std::uint64_t> value =
        Text::ParseBoundedDecimal(std::wstring_view(capture.first, capture.second), kMaximumReadableNumber);
    if (!value)
    {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(*value);
}

bool NumberIn(const std::optional<std::uint32_t>& value, std::uint32_t minimum, std::uint32_t maximum) noexcept
{
    return value.has_value() && *value >= minimum && *value <= maximum;
}

bool NumberOneOf(const std::optional<std::uint32_t>& value, std::initializer_list<std::uint32_t> allowed) noexcept
{
    return value.has_value() && std::find(allowed.begin(), allowed.end(), *value) != allowed.end();
}

std::wstring LowerAscii(std::wstring text)
{
    Text::LowerAsciiInPlace(text);
    return text;
}

bool OneOf(const std::wstring& value, std::initializer_list<std::wstring_view> allowed)
{
    return std::find(allowed.begin(), allowed.end(), value) != allowed.end();
}

CoreResult CheckVideo(const DirectRenderSettings& settings, DirectRenderFields& fields)
{
    if (settings.width < 1 || settings.width > 16384 || settings.height < 1 || settings.height > 16384 ||
        settings.frame_rate < 1 || settings.frame_rate > 240)
    {
        return InvalidInput(L"native.RenderSettings.VideoDimensionsInvalid");
    }
    std::wsmatch match;
    if (!std::regex_match(settings.video_details, match, Patterns().video))
    {
        return InvalidInput(L"native.RenderSettings.VideoInvalid");
    }
    const auto width = ReadNumber(match[1]);
    const auto height = ReadNumber(match[2]);
    const auto frameRate = ReadNumber(match[3]);
    const auto bitrate = ReadNumber(match[4]);
    const auto keyframe = ReadNumber(match[5]);
    if (width != settings.width || height != settings.height || frameRate != settings.frame_rate ||
        !NumberIn(bitrate, 1, 1000000) || !NumberIn(keyframe, 1, 60))
    {
        return InvalidInput(L"native.RenderSettings.VideoInvalid");
    }
    fields.videoBitrateKbps = *bitrate;
    fields.videoKeyframeSeconds = *keyframe;
    fields.videoRateControl = match[6].str();
    return CoreOk();
}

CoreResult CheckAudio(const DirectRenderSettings& settings, DirectRenderFields& fields)
{
    std::wsmatch match;
    if (!std::regex_match(settings.audio_details, match, Patterns().audio))
    {
        return InvalidInput(L"native.RenderSettings.AudioInvalid");
    }
    const auto sampleRate = ReadNumber(match[1]);
    const auto channels = ReadNumber(match[2]);
    const auto bitrate = ReadNumber(match[3]);
    if (!NumberOneOf(sampleRate, {44100, 48000, 96000}) || !NumberOneOf(channels, {1, 2, 6, 8}) ||
        !NumberIn(bitrate, 1, 6144))
    {
        return InvalidInput(L"native.RenderSettings.AudioInvalid");
    }
    fields.audioSampleRateHz = *sampleRate;
    fields.audioChannels = *channels;
    fields.audioBitrateKbps = *bitrate;
    return CoreOk();
}

CoreResult CheckColor(const DirectRenderSettings& settings, DirectRenderFields& fields)
{
    std::wsmatch match;
    if (!std::regex_match(settings.color_details, match, Patterns().color) ||
        !NumberIn(ReadNumber(match[4]), 1, 10000) || !NumberIn(ReadNumber(match[6]), 1, 10000))
    {
        return InvalidInput(L"native.RenderSettings.ColorInvalid");
    }
    CoreResult capabilities = ValidateRenderColorCapabilities(settings.color_details);
    if (capabilities.Failed())
    {
        return capabilities;
    }
    fields.pixelFormat = match[1].str();
    fields.colorSpace = match[2].str();
    fields.colorRange = match[3].str();
    return CoreOk();
}

CoreResult CheckResize(const DirectRenderSettings& settings, DirectRenderFields& fields)
{
    std::wsmatch match;
    if (!std::regex_match(settings.resize_details, match, Patterns().resize))
    {
        return InvalidInput(L"native.RenderSettings.ResizeInvalid");
    }
    fields.resizeMode = match[1].str();
    fields.resizePaddingColor = match[2].matched ? match[2].str() : std::wstring();
    return CoreOk();
}

std::wstring RenderProfileIdFor(const std::wstring& videoPresetId)
{
    // "video-..." becomes "render-...".
    return L"render" + videoPresetId.substr(std::min<std::size_t>(5, videoPresetId.size()));
}

std::wstring BroadcastAudioPresetFor(std::wstring_view family)
{
    if (family == L"youtube")
    {
        return L"audio-default-aac-441khz-stereo-128k";
    }
    if (family == L"restream")
    {
        return L"audio-default-aac-441khz-stereo-160k";
    }
    const std::uint32_t maximum = GuidanceForFamily(family).max_audio_bitrate_kbps;
    if (maximum == 0 || (maximum >= 160 && maximum < 320))
    {
        return L"audio-default-aac-48khz-stereo-160k";
    }
    if (maximum >= 320)
    {
        return L"audio-default-aac-48khz-stereo-320k";
    }
    return maximum >= 128 ? L"audio-default-aac-48khz-stereo-128k" : L"audio-default-aac-48khz-stereo-96k";
}

constexpr std::int32_t kTierSd30 = 1;
constexpr std::int32_t kTierHd30 = 2;
constexpr std::int32_t kTierVhd30 = 4;

// The tier whose profile is a family's default: "hd30" where the family has it,
// otherwise "vhd30" for the portrait-only family and "sd30" for the rest.
std::int32_t DefaultTierForFamily(std::wstring_view family)
{
    const ProviderGuidance guidance = GuidanceForFamily(family);
    for (const QualityTierDefinition& tier : QualityTiers())
    {
        if (tier.number == kTierHd30 && SeedTierAllowed(family, guidance, tier))
        {
            return kTierHd30;
        }
    }
    return family == L"instagram" ? kTierVhd30 : kTierSd30;
}

std::vector<RenderProfileRecord> BuildSeedProfiles()
{
    std::vector<RenderProfileRecord> profiles;
    profiles.reserve(320);

    RenderProfileRecord activeLayout;
    activeLayout.id = kDefaultRenderProfileId;
    activeLayout.name = L"Active Layout";
    activeLayout.is_built_in = true;
    profiles.push_back(std::move(activeLayout));

    for (const LayoutPresetOptionRecord& preset : BuildLayoutPresetCatalog())
    {
        if (preset.kind != LayoutPresetOptionKind::VideoPreset ||
            (preset.scope != PresetScopeKind::Recording && preset.scope != PresetScopeKind::Output &&
             preset.scope != PresetScopeKind::BroadcastProvider))
        {
            continue;
        }
        RenderProfileRecord profile;
        profile.id = RenderProfileIdFor(preset.id);
        profile.name = preset.name;
        profile.video_preset_id = preset.id;
        profile.scope = static_cast<std::int32_t>(preset.scope);
        profile.target_output_kind = static_cast<std::int32_t>(preset.outputKind);
        profile.target_subtype = preset.providerFamily;
        profile.quality_tier = static_cast<std::int32_t>(preset.qualityTier);
        profile.resize_policy_id = L"resize-policy-fit";
        profile.is_built_in = true;
        switch (preset.scope)
        {
        case PresetScopeKind::Recording:
            profile.codec_profile_id = L"codec-h264-aac-quality";
            profile.audio_preset_id = L"audio-default-aac-48khz-stereo-320k";
            profile.is_default = profile.quality_tier == kTierHd30;
            break;
        case PresetScopeKind::Output:
            profile.codec_profile_id = L"codec-h264-aac-live";
            profile.audio_preset_id = L"audio-default-aac-48khz-stereo-320k";
            profile.is_default = profile.quality_tier == kTierHd30;
            break;
        default:
            profile.codec_profile_id =
                preset.providerFamily == L"dacast" ? L"codec-h264-high-aac-live" : L"codec-h264-aac-live";
            profile.audio_preset_id = BroadcastAudioPresetFor(preset.providerFamily);
            profile.is_default = profile.quality_tier == DefaultTierForFamily(preset.providerFamily);
            break;
        }
        profiles.push_back(std::move(profile));
    }
    return profiles;
}

bool AppliesToOutput(std::int64_t scope, std::int64_t targetOutputKind, const OutputProfileRecord& output,
                     const std::vector<BroadcastProviderOptionRecord>& providers)
{
    if (scope == static_cast<std::int64_t>(PresetScopeKind::Any))
    {
        return true;
    }
    if (output.kind == static_cast<std::int32_t>(OutputProfileKind::Broadcast))
    {
        return scope == static_cast<std::int64_t>(PresetScopeKind::BroadcastProvider) &&
               FindBroadcastProviderOption(providers, output.broadcast_provider_subtype) != nullptr;
    }
    if (output.kind == static_cast<std::int32_t>(OutputProfileKind::Recording))
    {
        return scope == static_cast<std::int64_t>(PresetScopeKind::Recording);
    }
    return scope == static_cast<std::int64_t>(PresetScopeKind::Output) && targetOutputKind == output.kind;
}

} // namespace

DirectRenderSettings DirectRenderForComponentPreset(LayoutPresetOptionKind kind, std::wstring details,
                                                    std::uint32_t width, std::uint32_t height, std::uint32_t frameRate)
{
    DirectRenderSettings settings;
    const auto kindValue = static_cast<std::uint32_t>(kind);
    if (kindValue < 2 || kindValue > 6)
    {
        return settings;
    }
    settings.sections = 1u << (kindValue - 2);
    switch (kind)
    {
    case LayoutPresetOptionKind::VideoPreset:
        settings.video_details = std::move(details);
        settings.width = width;
        settings.height = height;
        settings.frame_rate = frameRate;
        break;
    case LayoutPresetOptionKind::AudioPreset:
        settings.audio_details = std::move(details);
        break;
    case LayoutPresetOptionKind::CodecProfile:
        settings.codec_details = std::move(details);
        break;
    case LayoutPresetOptionKind::VideoColorProfile:
        settings.color_details = std::move(details);
        break;
    default:
        settings.resize_details = std::move(details);
        break;
    }
    return settings;
}

CoreResult ValidateDirectRenderSettings(const DirectRenderSettings& settings, DirectRenderFields* fields)
{
    DirectRenderFields scratch;
    DirectRenderFields& out = fields != nullptr ? *fields : scratch;
    out = DirectRenderFields{};

    if (settings.sections > kDirectRenderAllSections)
    {
        return InvalidInput(L"native.RenderSettings.SectionInvalid");
    }
    const std::pair<std::uint32_t, const std::wstring*> texts[] = {
        {kDirectRenderVideoSection, &settings.video_details},   {kDirectRenderAudioSection, &settings.audio_details},
        {kDirectRenderCodecSection, &settings.codec_details},   {kDirectRenderColorSection, &settings.color_details},
        {kDirectRenderResizeSection, &settings.resize_details},
    };
    for (const auto& [section, text] : texts)
    {
        const bool given = (settings.sections & section) != 0;
        if (text->size() > kMaximumDetailsLength || given == text->empty())
        {
            return InvalidInput(L"native.RenderSettings.DirectIncomplete");
        }
    }
    if ((settings.sections & kDirectRenderVideoSection) != 0)
    {
        if (CoreResult video = CheckVideo(settings, out); video.Failed())
        {
            return video;
        }
    }
    if ((settings.sections & kDirectRenderAudioSection) != 0)
    {
        if (CoreResult audio = CheckAudio(settings, out); audio.Failed())
        {
            return audio;
        }
    }
    if ((settings.sections & kDirectRenderCodecSection) != 0)
    {
        RenderCodecSettings codec;
        if (CoreResult parsed = ParseRenderCodecSettings(settings.codec_details, codec); parsed.Failed())
        {
            return parsed;
        }
        out.codec = std::move(codec);
    }
    if ((settings.sections & kDirectRenderColorSection) != 0)
    {
        if (CoreResult color = CheckColor(settings, out); color.Failed())
        {
            return color;
        }
    }
    if ((settings.sections & kDirectRenderResizeSection) != 0)
    {
        if (CoreResult resize = CheckResize(settings, out); resize.Failed())
        {
            return resize;
        }
    }
    return CoreOk();
}

CoreResult ParseRenderCodecSettings(std::wstring_view text, RenderCodecSettings& settings)
{
    settings = RenderCodecSettings{};
    const std::wstring subject(text);
    std::wsmatch match;
    if (!std::regex_match(subject, match, Patterns().codec))
    {
        return InvalidInput(L"native.RenderSettings.CodecInvalid");
    }
    if (match[6].length() != 0 || match[7].length() != 0)
    {
        return Conflict(L"native.RenderSettings.ExtraArgumentsUnsupported");
    }
    RenderCodecSettings parsed;
    parsed.videoEncoder = LowerAscii(match[1].str());
    parsed.audioEncoder = LowerAscii(match[2].str());
    parsed.encoderPreset = LowerAscii(match[3].str());
    parsed.encoderProfile = LowerAscii(match[4].str());
    parsed.encoderTune = LowerAscii(match[5].str());
    const bool supported = OneOf(parsed.videoEncoder, {L"h264_hardware", L"hevc_hardware"}) &&
                           OneOf(parsed.audioEncoder, {L"aac", L"libopus", L"pcm_s24le"}) &&
                           OneOf(parsed.encoderPreset, {L"default", L"veryfast", L"medium", L"slow"}) &&
                           OneOf(parsed.encoderProfile, {L"main", L"high"}) &&
                           OneOf(parsed.encoderTune, {L"zerolatency", L"none"}) &&
                           (parsed.videoEncoder != L"hevc_hardware" || parsed.encoderProfile == L"main");
    if (!supported)
    {
        return Conflict(L"native.RenderSettings.CodecUnsupported");
    }
    if (parsed.encoderPreset == L"default")
    {
        parsed.encoderPreset.clear();
    }
    settings = std::move(parsed);
    return CoreOk();
}

CoreResult ValidateRenderColorCapabilities(std::wstring_view text)
{
    const std::wstring subject(text);
    std::wsmatch match;
    if (!std::regex_search(subject, match, Patterns().colorCalibration))
    {
        return InvalidInput(L"native.RenderSettings.ColorCalibrationInvalid");
    }
    if (match[1].str() != L"300" || match[3].str() != L"1000")
    {
        return Conflict(L"native.RenderSettings.BrightnessUnsupported");
    }
    const std::wstring lowered = LowerAscii(subject);
    const bool hdrSpace =
        lowered.find(L"rec. 2100 (pq)") != std::wstring::npos || lowered.find(L"rec. 2100 (hlg)") != std::wstring::npos;
    const bool hdrOn = lowered.find(L"hdr=on;") != std::wstring::npos;
    if (hdrSpace != hdrOn)
    {
        return Conflict(L"native.RenderSettings.HdrSpaceMismatch");
    }
    return CoreOk();
}

std::vector<RenderProfileRecord> BuildSeedRenderProfileCatalog()
{
    static const std::vector<RenderProfileRecord> profiles = BuildSeedProfiles();
    return profiles;
}

bool RenderProfileAppliesToOutput(const RenderProfileRecord& profile, const OutputProfileRecord& output,
                                  const std::vector<BroadcastProviderOptionRecord>& providers)
{
    return AppliesToOutput(profile.scope, profile.target_output_kind, output, providers);
}

bool LayoutPresetAppliesToOutput(const LayoutPresetOptionRecord& option, const OutputProfileRecord& output,
                                 const std::vector<BroadcastProviderOptionRecord>& providers)
{
    return AppliesToOutput(static_cast<std::int64_t>(option.scope), static_cast<std::int64_t>(option.outputKind),
                           output, providers);
}

} // namespace Orvex::Native::Core
