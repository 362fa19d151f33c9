/*
 * Checks render settings given directly as details texts, and builds the built-in render profiles
 * that refer to presets by id. ValidateDirectRenderSettings first compares the section bits with
 * the texts, then matches each given section against its grammar and limits, and the values read
 * out go into DirectRenderFields. The codec and colour rules sit in public functions that also
 * work on a text alone. Profiles are made from the layout preset catalog, one for each video
 * preset meant for recording, an output or a broadcast provider. AppliesToOutput is the one rule
 * that decides whether a profile or a preset fits an output.
 */
#include "runtime/core/catalogs/RenderProfileCatalog.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "foundation/text/Ascii.h"
#include "foundation/text/Digits.h"
#include "runtime/core/catalogs/DetailsText.h"
#include "runtime/core/catalogs/QualityTiers.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace Orvex::Native::Core
{
namespace
{

// Counted in wchar_t units for each text. Only ValidateDirectRenderSettings applies it;
// ParseRenderCodecSettings and ValidateRenderColorCapabilities set no length limit when called on
// their own.
constexpr std::size_t kMaximumDetailsLength = 16384;
constexpr std::uint32_t kMaximumReadableNumber = 1000000000;

// For texts or numbers that break a grammar or a range. Conflict is for a well-formed choice that
// rendering does not support, so the error code tells the two apart.
CoreResult InvalidInput(std::wstring_view key)
{
    return Localization::Failure(CoreErrorCode::InvalidArgument, key);
}

CoreResult Conflict(std::wstring_view key)
{
    return Localization::Failure(CoreErrorCode::InvalidState, key);
}

using namespace DetailsText;

// "Video codec profile: <video> video, <audio> audio. Preset <preset>, profile <profile>,
// tune <tune>, video args '<args>', audio args '<args>'." with any amount of ASCII white
// space after "profile:", "video," and "audio.".
struct CodecDetails
{
    std::wstring_view video, audio, preset, profile, tune, videoArgs, audioArgs;
};

bool MatchCodecDetails(std::wstring_view text, CodecDetails& out) noexcept
{
    DetailsReader reader(text);
    if (!reader.Word(L"Video codec profile:"))
    {
        return false;
    }
    reader.Blanks();
    if (!reader.NonBlanks(out.video) || !reader.Word(L" video,"))
    {
        return false;
    }
    reader.Blanks();
    if (!reader.NonBlanks(out.audio) || !reader.Word(L" audio."))
    {
        return false;
    }
    reader.Blanks();
    // Preset, profile and tune need at least one character and end at a comma, while the two
    // argument texts may be empty and end at an apostrophe, so none of them can contain its own
    // delimiter. AtEnd refuses anything after the closing full stop.
    return reader.Word(L"Preset ") && reader.AllBut(L',', 1, out.preset) && reader.Word(L", profile ") &&
           reader.AllBut(L',', 1, out.profile) && reader.Word(L", tune ") && reader.AllBut(L',', 1, out.tune) &&
           reader.Word(L", video args '") && reader.AllBut(L'\'', 0, out.videoArgs) &&
           reader.Word(L"', audio args '") && reader.AllBut(L'\'', 0, out.audioArgs) && reader.Word(L"'.") &&
           reader.AtEnd();
}

// "Color profile: format=<format>; space=<space>; range=<range>; sdrWhiteNits=<nits>;
// hdr=<on|off>; hdrPeakNits=<nits>."
struct ColorDetails
{
    std::wstring_view format, space, range, sdrWhite, hdr, hdrPeak;
};

bool MatchColorDetails(std::wstring_view text, ColorDetails& out) noexcept
{
    DetailsReader reader(text);
    return reader.Word(L"Color profile: format=") &&
           reader.OneOf({L"NV12 (8-bit, 4:2:0, 2 planes)", L"P010 (10-bit, 4:2:0, 2 planes)",
                         L"R10G10B10A2 (10-bit RGB)", L"RGBA (8-bit)", L"BGRA (8-bit)"},
                        out.format) &&
           reader.Word(L"; space=") &&
           reader.OneOf({L"Rec. 709", L"Rec. 601", L"Rec. 2020", L"Rec. 2100 (PQ)", L"Rec. 2100 (HLG)"}, out.space) &&
           reader.Word(L"; range=") && reader.OneOf({L"Limited", L"Full"}, out.range) &&
           reader.Word(L"; sdrWhiteNits=") && reader.Digits(out.sdrWhite) && reader.Word(L"; hdr=") &&
           reader.OneOf({L"on", L"off"}, out.hdr) && reader.Word(L"; hdrPeakNits=") && reader.Digits(out.hdrPeak) &&
           reader.Word(L".") && reader.AtEnd();
}

// "Output resize policy: <mode>, Bicubic scaling." with an optional ", padding #AARRGGBB"
// before the full stop.
struct ResizeDetails
{
    std::wstring_view mode, padding;
};

bool MatchResizeDetails(std::wstring_view text, ResizeDetails& out) noexcept
{
    DetailsReader reader(text);
    if (!reader.Word(L"Output resize policy: ") || !reader.OneOf({L"Exact", L"Fit", L"Fill", L"Stretch"}, out.mode) ||
        !reader.Word(L", Bicubic scaling"))
    {
        return false;
    }
    std::wstring_view hex;
    if (reader.Word(L", padding "))
    {
        if (!reader.Word(L"#") || !reader.HexDigits(hex) || hex.size() != 8)
        {
            return false;
        }
        // Widens the view by one character to the left to take in the '#'. This stays inside the
        // text because the '#' was matched immediately before the digits: for "#FF102030" the view
        // grows from 8 to 9 characters.
        out.padding = std::wstring_view(hex.data() - 1, hex.size() + 1);
    }
    return reader.Word(L".") && reader.AtEnd();
}

// "sdrWhiteNits=<nits>; hdr=<on|off>; hdrPeakNits=<nits>." at the end of the text. Read
// backwards, every step has one reading, the same one a search from the front finds.
bool FindColorCalibration(std::wstring_view text, std::wstring_view& sdrWhite, std::wstring_view& hdrPeak) noexcept
{
    // The parts come out last to first: for a text ending in "sdrWhiteNits=300; hdr=off;
    // hdrPeakNits=1000." the peak 1000 is read before the white level 300. What stands before
    // "sdrWhiteNits=" is not looked at, so a match here does not prove the whole colour grammar.
    TailReader reader(text);
    return reader.Word(L".") && reader.Digits(hdrPeak) && reader.Word(L"; hdrPeakNits=") &&
           (reader.Word(L"; hdr=on") || reader.Word(L"; hdr=off")) && reader.Digits(sdrWhite) &&
           reader.Word(L"sdrWhiteNits=");
}

// An unsigned decimal of ASCII digits only, at most one thousand million.
std::optional<std::uint32_t> ReadNumber(std::wstring_view digits)
{
    const std::optional<std::uint64_t> value = Text::ParseBoundedDecimal(digits, kMaximumReadableNumber);
    if (!value)
    {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(*value);
}

// A number that could not be read is an empty optional and fails here, so callers may dereference
// the value once this returns true. Both limits are inclusive.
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

// Size and frame rate are given twice, as numbers and in the text, and must agree: a width of 1280
// with 1920 in the text is refused. The fields are written only after every check has passed.
CoreResult CheckVideo(const DirectRenderSettings& settings, DirectRenderFields& fields)
{
    if (settings.width < 1 || settings.width > 16384 || settings.height < 1 || settings.height > 16384 ||
        settings.frame_rate < 1 || settings.frame_rate > 240)
    {
        return InvalidInput(L"native.RenderSettings.VideoDimensionsInvalid");
    }
    VideoDetails details;
    if (!MatchVideoDetails(settings.video_details, details))
    {
        return InvalidInput(L"native.RenderSettings.VideoInvalid");
    }
    const auto width = ReadNumber(details.width);
    const auto height = ReadNumber(details.height);
    const auto frameRate = ReadNumber(details.frameRate);
    const auto bitrate = ReadNumber(details.bitrate);
    const auto keyframe = ReadNumber(details.keyframe);
    // An empty optional differs from every plain number, so a size that could not be read fails
    // these comparisons too. The bitrate may be 1 to 1000000 kbps and the keyframe interval 1 to
    // 60 seconds.
    if (width != settings.width || height != settings.height || frameRate != settings.frame_rate ||
        !NumberIn(bitrate, 1, 1000000) || !NumberIn(keyframe, 1, 60))
    {
        return InvalidInput(L"native.RenderSettings.VideoInvalid");
    }
    fields.videoBitrateKbps = *bitrate;
    fields.videoKeyframeSeconds = *keyframe;
    fields.videoRateControl = details.rateControl;
    return CoreOk();
}

CoreResult CheckAudio(const DirectRenderSettings& settings, DirectRenderFields& fields)
{
    AudioDetails details;
    if (!MatchAudioDetails(settings.audio_details, details))
    {
        return InvalidInput(L"native.RenderSettings.AudioInvalid");
    }
    const auto sampleRate = ReadNumber(details.sampleRate);
    const auto channels = ReadNumber(details.channels);
    const auto bitrate = ReadNumber(details.bitrate);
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
    ColorDetails details;
    // The full grammar has to be checked here, because the capability check below reads only the
    // end of the text and searches the rest for a few phrases.
    if (!MatchColorDetails(settings.color_details, details) || !NumberIn(ReadNumber(details.sdrWhite), 1, 10000) ||
        !NumberIn(ReadNumber(details.hdrPeak), 1, 10000))
    {
        return InvalidInput(L"native.RenderSettings.ColorInvalid");
    }
    // Narrower than the range above: a white level of 200 lies within 1 to 10000 but is refused
    // here as unsupported, with the state error instead of the argument error.
    CoreResult capabilities = ValidateRenderColorCapabilities(settings.color_details);
    if (capabilities.Failed())
    {
        return capabilities;
    }
    fields.pixelFormat = details.format;
    fields.colorSpace = details.space;
    fields.colorRange = details.range;
    return CoreOk();
}

CoreResult CheckResize(const DirectRenderSettings& settings, DirectRenderFields& fields)
{
    ResizeDetails details;
    if (!MatchResizeDetails(settings.resize_details, details))
    {
        return InvalidInput(L"native.RenderSettings.ResizeInvalid");
    }
    fields.resizeMode = details.mode;
    fields.resizePaddingColor = details.padding;
    return CoreOk();
}

// The first five characters are dropped without being compared, so preset ids have to start with
// "video". The min keeps substr from throwing on an id shorter than that.
std::wstring RenderProfileIdFor(const std::wstring& videoPresetId)
{
    // "video-..." becomes "render-...".
    return L"render" + videoPresetId.substr(std::min<std::size_t>(5, videoPresetId.size()));
}

// Two families have fixed 44.1 kHz presets; the others are chosen by the audio bitrate limit in
// their guidance. A limit of 128 gives the 128k preset, 256 gives 160k and 320 gives 320k.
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
    // Zero has to be caught here: in the tests below it would count as less than 128 and select
    // the 96k preset.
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

// These must equal the `number` of the tiers in QualityTiers and the quality tier stored in the
// video presets, because seed profiles are marked as default by comparing with them.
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
        // This is the test that decides which tiers get a video preset, so a returned "hd30" has a
        // profile to mark. The fallbacks below are not tested, so for a new family without "hd30"
        // make sure that its fallback tier exists.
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
        // Drops the other option kinds, and video presets with Any, Layout or Designer scope. A
        // further scope let through here without its own case below would be treated as a
        // broadcast provider.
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

// The kind of output picks the rule. A broadcast output takes any provider-scoped item as long as
// its own provider is in the list; the family the item targets plays no part. A recording output
// looks at the scope alone, and the remaining kinds need Output scope and the same output kind.
// Items with Any scope fit before any of this is asked, even when the provider is unknown.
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
    // Must come before the shift: for LayoutType (1) the unsigned subtraction would wrap round to
    // a huge shift count, which is undefined behaviour. Kinds 2 to 6 give the bits 1, 2, 4, 8 and
    // 16, so AudioPreset (3) gives 1u << 1 = 2.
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
    // Without `fields` the values go to a local that is thrown away, so the checks can write
    // without testing for null.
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
        // Bit and text must go together: the comparison is true both for a section without text
        // and for a text without its section. With no bits and five empty texts nothing is refused
        // and the result is success.
        if (text->size() > kMaximumDetailsLength || given == text->empty())
        {
            return InvalidInput(L"native.RenderSettings.DirectIncomplete");
        }
    }
    // The order of the sections decides which error is reported when several are wrong. After a
    // failure, `out` still holds the values of the sections that passed before it.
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
    // The reset comes before `text` is read, so `text` must not be a view of a string held by
    // `settings`.
    settings = RenderCodecSettings{};
    CodecDetails details;
    if (!MatchCodecDetails(text, details))
    {
        return InvalidInput(L"native.RenderSettings.CodecInvalid");
    }
    if (!details.videoArgs.empty() || !details.audioArgs.empty())
    {
        return Conflict(L"native.RenderSettings.ExtraArgumentsUnsupported");
    }
    RenderCodecSettings parsed;
    parsed.videoEncoder = LowerAscii(std::wstring(details.video));
    parsed.audioEncoder = LowerAscii(std::wstring(details.audio));
    parsed.encoderPreset = LowerAscii(std::wstring(details.preset));
    parsed.encoderProfile = LowerAscii(std::wstring(details.profile));
    parsed.encoderTune = LowerAscii(std::wstring(details.tune));
    // Checked after lower-casing, so "H264_Hardware" is accepted. The last condition ties two
    // choices together: hevc_hardware with the high profile is refused although each is on its own
    // list.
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
    // Has to follow the check above, whose list of presets has no empty entry.
    if (parsed.encoderPreset == L"default")
    {
        parsed.encoderPreset.clear();
    }
    settings = std::move(parsed);
    return CoreOk();
}

CoreResult ValidateRenderColorCapabilities(std::wstring_view text)
{
    std::wstring_view sdrWhite;
    std::wstring_view hdrPeak;
    if (!FindColorCalibration(text, sdrWhite, hdrPeak))
    {
        return InvalidInput(L"native.RenderSettings.ColorCalibrationInvalid");
    }
    // Compared as text, so only these exact spellings pass; "0300" does not, although it is the
    // same number.
    if (sdrWhite != L"300" || hdrPeak != L"1000")
    {
        return Conflict(L"native.RenderSettings.BrightnessUnsupported");
    }
    const std::wstring lowered = LowerAscii(std::wstring(text));
    const bool hdrSpace =
        lowered.find(L"rec. 2100 (pq)") != std::wstring::npos || lowered.find(L"rec. 2100 (hlg)") != std::wstring::npos;
    const bool hdrOn = lowered.find(L"hdr=on;") != std::wstring::npos;
    // HDR must be on exactly when the space is one of the two Rec. 2100 ones, so "Rec. 2100 (PQ)"
    // with "hdr=off" and "Rec. 709" with "hdr=on" are both refused. A new HDR space has to be
    // added to the search above as well as to MatchColorDetails.
    if (hdrSpace != hdrOn)
    {
        return Conflict(L"native.RenderSettings.HdrSpaceMismatch");
    }
    return CoreOk();
}

std::vector<RenderProfileRecord> BuildSeedRenderProfileCatalog()
{
    // Built on the first call; C++ runs this initialisation once even when several threads arrive
    // together. Callers receive a copy, so their changes do not reach the table.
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
    // Gives the same answer as for the seed profile made from this option, because
    // BuildSeedProfiles copies scope and output kind over unchanged.
    return AppliesToOutput(static_cast<std::int64_t>(option.scope), static_cast<std::int64_t>(option.outputKind),
                           output, providers);
}

} // namespace Orvex::Native::Core
