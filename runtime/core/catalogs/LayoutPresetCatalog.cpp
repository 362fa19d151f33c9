/*
 * Builds the built-in preset options once and looks them up for layouts, designers, recordings,
 * outputs and broadcast providers. The fixed tables give layout types and component presets; the
 * ten quality tiers are crossed with scopes, destinations and provider families to give video
 * presets, each with its own bitrate rule. The finished list is sorted, kept in a function-local
 * static and handed out as copies. Lookups work on whichever list the caller passes in, and
 * ResolveRenderPreset lets directly entered settings take precedence over that list.
 */
#include "runtime/core/catalogs/LayoutPresetCatalog.h"

#include "runtime/core/catalogs/QualityTiers.h"

#include <algorithm>
#include <iterator>
#include <set>
#include <string>

namespace Orvex::Native::Core
{
namespace
{

using Kind = LayoutPresetOptionKind;
using Scope = PresetScopeKind;

// clang-format off
constexpr QualityTierDefinition kQualityTiers[] = {
    // number, key,     name,     layout type,               width, height, fps, standard kbps
    {1,  L"sd30",  L"SD:30",  LayoutType::SD,            1280,  720, 30,  4000},
    {2,  L"hd30",  L"HD:30",  LayoutType::HD,            1920, 1080, 30, 10000},
    {3,  L"4k30",  L"4K:30",  LayoutType::FourK,         3840, 2160, 30, 30000},
    {4,  L"vhd30", L"VHD:30", LayoutType::VerticalHD,    1080, 1920, 30, 10000},
    {5,  L"v4k30", L"V4K:30", LayoutType::VerticalFourK, 2160, 3840, 30, 30000},
    {6,  L"sd60",  L"SD:60",  LayoutType::SD,            1280,  720, 60,  6000},
    {7,  L"hd60",  L"HD:60",  LayoutType::HD,            1920, 1080, 60, 16000},
    {8,  L"4k60",  L"4K:60",  LayoutType::FourK,         3840, 2160, 60, 50000},
    {9,  L"vhd60", L"VHD:60", LayoutType::VerticalHD,    1080, 1920, 60, 16000},
    {10, L"v4k60", L"V4K:60", LayoutType::VerticalFourK, 2160, 3840, 60, 50000},
};

struct LayoutTypeRow
{
    LayoutType type;
    const wchar_t* id;
    const wchar_t* name;
};

// CatalogOrderLess treats layout types as equal to each other, so the order of these rows is the
// order they have in the finished catalog.
constexpr LayoutTypeRow kLayoutTypeRows[] = {
    {LayoutType::SD,            L"SD",            L"SD"},
    {LayoutType::HD,            L"HD",            L"HD"},
    {LayoutType::FourK,         L"FourK",         L"4K"},
    {LayoutType::VerticalHD,    L"VerticalHD",    L"VHD"},
    {LayoutType::VerticalFourK, L"VerticalFourK", L"V4K"},
    {LayoutType::Custom,        L"Custom",        L"Custom"},
};

// A preset that depends on neither tier nor destination; its text is copied into the record as it
// stands.
struct ComponentRow
{
    Kind kind;
    const wchar_t* id;
    const wchar_t* name;
    const wchar_t* details;
};

// Shared by the live and the quality codec rows, so an edit here changes both presets.
constexpr const wchar_t* kLiveCodecDetails =
    L"Video codec profile: h264_hardware video, aac audio. Preset default, profile main, tune zerolatency, "
    L"video args '', audio args ''.";

// Row order has no effect, because the catalog sorts these by name and then id. The audio texts
// follow the fixed wording that MatchAudioDetails reads, including the literal "channel(s)" and
// the closing full stop.
constexpr ComponentRow kComponentRows[] = {
    {Kind::AudioPreset, L"audio-default-aac-48khz-stereo-96k", L"AAC 48kHz Stereo 96k",
     L"Audio preset: 48000 Hz, 2 channel(s), 96 kbps."},
    {Kind::AudioPreset, L"audio-default-aac-441khz-stereo-128k", L"AAC 44.1kHz Stereo 128k",
     L"Audio preset: 44100 Hz, 2 channel(s), 128 kbps."},
    {Kind::AudioPreset, L"audio-default-aac-441khz-stereo-160k", L"AAC 44.1kHz Stereo 160k",
     L"Audio preset: 44100 Hz, 2 channel(s), 160 kbps."},
    {Kind::AudioPreset, L"audio-default-aac-48khz-stereo-128k", L"AAC 48kHz Stereo 128k",
     L"Audio preset: 48000 Hz, 2 channel(s), 128 kbps."},
    {Kind::AudioPreset, L"audio-default-aac-48khz-stereo-160k", L"AAC 48kHz Stereo 160k",
     L"Audio preset: 48000 Hz, 2 channel(s), 160 kbps."},
    {Kind::AudioPreset, L"audio-default-aac-48khz-stereo-320k", L"AAC 48kHz Stereo 320k",
     L"Audio preset: 48000 Hz, 2 channel(s), 320 kbps."},
    {Kind::CodecProfile, L"codec-h264-aac-live", L"Hardware H.264 + AAC Live", kLiveCodecDetails},
    {Kind::CodecProfile, L"codec-h264-high-aac-live", L"Hardware H.264 High + AAC Live",
     L"Video codec profile: h264_hardware video, aac audio. Preset default, profile high, tune zerolatency, "
     L"video args '', audio args ''."},
    {Kind::CodecProfile, L"codec-h264-aac-quality", L"Hardware H.264 + AAC Quality", kLiveCodecDetails},
    {Kind::VideoColorProfile, L"video-color-sdr-rec709-limited", L"SDR Rec.709 Limited",
     L"Color profile: format=NV12 (8-bit, 4:2:0, 2 planes); space=Rec. 709; range=Limited; sdrWhiteNits=300; "
     L"hdr=off; hdrPeakNits=1000."},
    {Kind::VideoColorProfile, L"video-color-sdr-rec709-full", L"SDR Rec.709 Full",
     L"Color profile: format=NV12 (8-bit, 4:2:0, 2 planes); space=Rec. 709; range=Full; sdrWhiteNits=300; "
     L"hdr=off; hdrPeakNits=1000."},
    {Kind::ResizePolicy, L"resize-policy-exact", L"None / Exact Size", L"Output resize policy: Exact, Bicubic scaling."},
    {Kind::ResizePolicy, L"resize-policy-fit", L"Fit with Padding", L"Output resize policy: Fit, Bicubic scaling."},
    {Kind::ResizePolicy, L"resize-policy-fill", L"Fill with Crop", L"Output resize policy: Fill, Bicubic scaling."},
    {Kind::ResizePolicy, L"resize-policy-stretch", L"Stretch to Target",
     L"Output resize policy: Stretch, Bicubic scaling."},
};

// Non-stream destinations with a video preset per tier, bitrates capped per destination.
struct DestinationRow
{
    OutputProfileKind kind;
    // Middle part of the preset id: "srt" with tier "hd30" gives "video-srt-hd30".
    const wchar_t* key;
    const wchar_t* name;
    // Upper limit on the tier's standard bitrate. With 30000 only the two 4K-size 60 fps tiers
    // change, from 50000 to 30000; limits of 50000 and more leave every current tier as it is.
    std::uint32_t capKbps;
};

constexpr DestinationRow kDestinationRows[] = {
    {OutputProfileKind::ExternalMonitor, L"external-monitor", L"External Monitor",  50000},
    {OutputProfileKind::Srt,             L"srt",              L"SRT",               30000},
    {OutputProfileKind::Rist,            L"rist",             L"RIST",              30000},
    {OutputProfileKind::UdpMpegTs,       L"udp-mpegts",       L"UDP MPEG-TS",       30000},
    {OutputProfileKind::TcpMpegTs,       L"tcp-mpegts",       L"TCP MPEG-TS",       30000},
    {OutputProfileKind::RtpMpegTs,       L"rtp-mpegts",       L"RTP MPEG-TS",       30000},
    {OutputProfileKind::Ndi,             L"ndi",              L"NDI",              100000},
    {OutputProfileKind::Omt,             L"omt",              L"OMT",              100000},
    {OutputProfileKind::DeckLink,        L"decklink",         L"DeckLink",         100000},
};

// Base bitrates of 30 fps broadcast presets by family and size class (SD, HD, 4K).
struct FamilyBaseBitrateRow
{
    const wchar_t* family;
    // Indexed by the numeric value of QualitySizeClass, so the columns must stay in the order of
    // that enumeration.
    std::uint32_t kbps[3];
};

constexpr FamilyBaseBitrateRow kFamilyBaseBitrates[] = {
    {L"youtube",   {8000, 14000, 42000}},
    {L"linkedin",  {3500,  4500,  4500}},
    {L"amazonivs", {3000,  3500,  3500}},
    {L"kick",      {3000,  6000,  6000}},
};
// Used for every family without a row above, before the provider's own bitrate limit is applied.
constexpr std::uint32_t kOtherFamilyBaseBitrates[3] = {3000, 4500, 30000};
// clang-format on

constexpr std::uint32_t kDefaultKeyframeSeconds = 2;

bool IsVertical(const QualityTierDefinition& tier) noexcept
{
    return tier.height > tier.width;
}

// A cap of 0 means no limit and returns the bitrate unchanged, in line with the zero convention of
// ProviderGuidance.
std::uint32_t Capped(std::uint32_t bitrate, std::uint32_t cap) noexcept
{
    return cap != 0 && cap < bitrate ? cap : bitrate;
}

// Recordings have bitrates of their own and ignore the tier's standard value. The table holds the
// 30 fps figures and 60 fps doubles them: HD:30 gets 20000, HD:60 gets 40000 and 4K:60 gets
// 120000.
std::uint32_t RecordingBitrate(const QualityTierDefinition& tier) noexcept
{
    static constexpr std::uint32_t kByClass[3] = {12000, 20000, 60000};
    const std::uint32_t bitrate = kByClass[static_cast<int>(SizeClassOf(tier))];
    return tier.frameRate == 60 ? bitrate * 2 : bitrate;
}

// Picks the bitrate of one provider preset. At 60 fps the figure comes from the guidance, at 30
// fps from the family base table, where 4K:30 for "youtube" starts at 42000 before the cap.
std::uint32_t ProviderBitrate(std::wstring_view family, const ProviderGuidance& guidance,
                              const QualityTierDefinition& tier) noexcept
{
    const auto sizeClass = static_cast<std::size_t>(SizeClassOf(tier));
    if (tier.frameRate == 60)
    {
        const std::uint32_t sixty = guidance.sixty_fps_video_bitrate_kbps[sizeClass];
        // A stated 60 fps bitrate is taken as it is, without the cap. In the catalog build the
        // fallback is reached only by "custom-rtmp" and "live-lan", since SeedTierAllowed turns
        // away other families that state no 60 fps bitrate.
        return sixty != 0 ? sixty : Capped(tier.standardBitrateKbps, guidance.max_video_bitrate_kbps);
    }
    std::uint32_t base = kOtherFamilyBaseBitrates[sizeClass];
    for (const FamilyBaseBitrateRow& row : kFamilyBaseBitrates)
    {
        if (family == row.family)
        {
            base = row.kbps[sizeClass];
            break;
        }
    }
    return Capped(base, guidance.max_video_bitrate_kbps);
}

// Writes the sentence that MatchVideoDetails reads back, so wording, spacing and punctuation must
// change in both places together. HD:30 at its standard bitrate gives "Video preset: 1920 x 1080,
// 30 fps, 10000 kbps, keyframe 2s, CBR."
std::wstring VideoDetails(const QualityTierDefinition& tier, std::uint32_t bitrateKbps, std::uint32_t keyframeSeconds)
{
    return L"Video preset: " + std::to_wstring(tier.width) + L" x " + std::to_wstring(tier.height) + L", " +
           std::to_wstring(tier.frameRate) + L" fps, " + std::to_wstring(bitrateKbps) + L" kbps, keyframe " +
           std::to_wstring(keyframeSeconds) + L"s, CBR.";
}

// The bitrate and keyframe interval go only into the details text, whereas size and frame rate are
// also stored as numbers. The provider family stays empty outside the BroadcastProvider scope.
LayoutPresetOptionRecord VideoPreset(std::wstring id, std::wstring name, const QualityTierDefinition& tier, Scope scope,
                                     OutputProfileKind outputKind, std::wstring providerFamily,
                                     std::uint32_t bitrateKbps, std::uint32_t keyframeSeconds)
{
    LayoutPresetOptionRecord record;
    record.kind = Kind::VideoPreset;
    record.id = std::move(id);
    record.name = std::move(name);
    record.details = VideoDetails(tier, bitrateKbps, keyframeSeconds);
    record.layoutType = tier.layoutType;
    record.width = tier.width;
    record.height = tier.height;
    record.frameRate = tier.frameRate;
    record.scope = scope;
    record.outputKind = outputKind;
    record.providerFamily = std::move(providerFamily);
    record.qualityTier = static_cast<std::uint32_t>(tier.number);
    record.builtIn = true;
    return record;
}

// Orders by kind, scope, name and id. Names compare by character code, so "Layout - 4K:30" comes
// before "Layout - HD:30".
bool CatalogOrderLess(const LayoutPresetOptionRecord& left, const LayoutPresetOptionRecord& right)
{
    if (left.kind != right.kind)
    {
        return left.kind < right.kind;
    }
    if (left.kind == Kind::LayoutType)
    {
        // Calling two layout types equal keeps their table order, which holds only as long as the
        // sort is stable.
        return false;
    }
    if (left.scope != right.scope)
    {
        return left.scope < right.scope;
    }
    if (left.name != right.name)
    {
        return left.name < right.name;
    }
    return left.id < right.id;
}

std::vector<LayoutPresetOptionRecord> BuildCatalog()
{
    std::vector<LayoutPresetOptionRecord> catalog;
    // Only spares reallocations while the list grows; it is not a limit on the number of presets.
    catalog.reserve(600);

    for (const LayoutTypeRow& row : kLayoutTypeRows)
    {
        LayoutPresetOptionRecord record;
        record.kind = Kind::LayoutType;
        record.id = row.id;
        record.name = row.name;
        record.layoutType = row.type;
        record.scope = Scope::Layout;
        record.builtIn = true;
        catalog.push_back(std::move(record));
    }

    for (const ComponentRow& row : kComponentRows)
    {
        LayoutPresetOptionRecord record;
        record.kind = row.kind;
        record.id = row.id;
        record.name = row.name;
        record.details = row.details;
        record.builtIn = true;
        catalog.push_back(std::move(record));
    }

    for (const QualityTierDefinition& tier : kQualityTiers)
    {
        const std::wstring key = tier.key;
        // Ids are built as "video-", a scope, destination or family key, and the tier key. A
        // provider family named like a scope or destination key would produce duplicate ids, and a
        // lookup would then find only the first.
        catalog.push_back(VideoPreset(L"video-layout-" + key, std::wstring(L"Layout - ") + tier.name, tier,
                                      Scope::Layout, OutputProfileKind::Broadcast, {}, tier.standardBitrateKbps,
                                      kDefaultKeyframeSeconds));
        catalog.push_back(VideoPreset(L"video-designer-" + key, std::wstring(L"Designer - ") + tier.name, tier,
                                      Scope::Designer, OutputProfileKind::Broadcast, {}, tier.standardBitrateKbps,
                                      kDefaultKeyframeSeconds));
        catalog.push_back(VideoPreset(L"video-recording-" + key, std::wstring(L"Recording - ") + tier.name, tier,
                                      Scope::Recording, OutputProfileKind::Recording, {}, RecordingBitrate(tier),
                                      kDefaultKeyframeSeconds));
    }

    for (const DestinationRow& destination : kDestinationRows)
    {
        for (const QualityTierDefinition& tier : kQualityTiers)
        {
            // DeckLink gets landscape tiers only, which leaves six of the ten.
            if (destination.kind == OutputProfileKind::DeckLink && IsVertical(tier))
            {
                continue;
            }
            catalog.push_back(VideoPreset(std::wstring(L"video-") + destination.key + L"-" + tier.key,
                                          std::wstring(destination.name) + L" - " + tier.name, tier, Scope::Output,
                                          destination.kind, {}, Capped(tier.standardBitrateKbps, destination.capKbps),
                                          kDefaultKeyframeSeconds));
        }
    }

    std::set<std::wstring> handledFamilies;
    for (const BroadcastProviderOptionRecord& provider : BuildBroadcastProviderCatalog())
    {
        // The provider catalog has several rows per platform but presets belong to the family, so
        // only the first row of a family counts and its platform name appears in the preset names.
        if (!handledFamilies.insert(provider.family).second)
        {
            continue;
        }
        // A family without its own guidance gets the defaults: a keyframe every 2 seconds, no
        // limits and no 60 fps bitrates.
        const ProviderGuidance guidance = GuidanceForFamily(provider.family);
        for (const QualityTierDefinition& tier : kQualityTiers)
        {
            if (!SeedTierAllowed(provider.family, guidance, tier))
            {
                continue;
            }
            // Changes only the visible name of Vimeo's 60 fps presets; id and family stay in the
            // common form.
            const wchar_t* separator = provider.family == L"vimeo" && tier.frameRate == 60 ? L" Enterprise - " : L" - ";
            catalog.push_back(VideoPreset(
                L"video-" + provider.family + L"-" + tier.key, provider.platform_name + separator + tier.name, tier,
                Scope::BroadcastProvider, OutputProfileKind::Broadcast, provider.family,
                ProviderBitrate(provider.family, guidance, tier), guidance.keyframe_interval_seconds));
        }
    }

    std::stable_sort(catalog.begin(), catalog.end(), CatalogOrderLess);
    return catalog;
}

const std::vector<LayoutPresetOptionRecord>& Catalog()
{
    // Built on the first call, with initialization guarded by the language against concurrent
    // callers. Later calls return the same list.
    static const std::vector<LayoutPresetOptionRecord> catalog = BuildCatalog();
    return catalog;
}

} // namespace

// The span refers to a table with static storage, so it stays valid for the life of the program.
std::span<const QualityTierDefinition> QualityTiers() noexcept
{
    return kQualityTiers;
}

// Portrait and landscape tiers of one resolution share a class. Any other layout type, including
// Custom, counts as SD, so the result can always index the three-column bitrate tables.
QualitySizeClass SizeClassOf(const QualityTierDefinition& tier) noexcept
{
    switch (tier.layoutType)
    {
    case LayoutType::HD:
    case LayoutType::VerticalHD:
        return QualitySizeClass::HD;
    case LayoutType::FourK:
    case LayoutType::VerticalFourK:
        return QualitySizeClass::FourK;
    default:
        return QualitySizeClass::SD;
    }
}

// Decides which tiers a provider family gets presets for; each test can only rule a tier out,
// except that "instagram" is settled early. An ordinary family with default guidance keeps just
// SD:30 and HD:30: its 60 fps tiers lack a bitrate, 4K exceeds 1920 and portrait is not open to
// it.
bool SeedTierAllowed(std::wstring_view family, const ProviderGuidance& guidance,
                     const QualityTierDefinition& tier) noexcept
{
    const bool wideOpenFamily = family == L"youtube" || family == L"custom-rtmp" || family == L"live-lan";
    const QualitySizeClass sizeClass = SizeClassOf(tier);
    // A 60 fps tier needs a stated bitrate for its size class. The two exempt families may go
    // without, and ProviderBitrate then falls back to the tier's standard value.
    if (tier.frameRate == 60 && family != L"custom-rtmp" && family != L"live-lan" &&
        guidance.sixty_fps_video_bitrate_kbps[static_cast<std::size_t>(sizeClass)] == 0)
    {
        return false;
    }
    const std::uint32_t longEdge = std::max(tier.width, tier.height);
    // The longer side is compared, so portrait and landscape tiers meet the same limit.
    if (longEdge > (wideOpenFamily ? 3840u : 1920u))
    {
        return false;
    }
    if (guidance.max_long_edge_pixels != 0 && guidance.max_long_edge_pixels < longEdge)
    {
        return false;
    }
    // Returns before the portrait and bitrate tests below, so neither allows_portrait nor a low
    // bitrate limit affects this family.
    if (family == L"instagram")
    {
        return IsVertical(tier);
    }
    if (IsVertical(tier) && !(guidance.allows_portrait && (wideOpenFamily || family == L"amazonivs")))
    {
        return false;
    }
    // HD and 4K are dropped when the provider's limit is below 2500 kbps. With a limit of 2000
    // only SD remains, and its 30 fps base of 3000 is then capped to 2000.
    return sizeClass == QualitySizeClass::SD || guidance.max_video_bitrate_kbps == 0 ||
           guidance.max_video_bitrate_kbps >= 2500;
}

std::vector<LayoutPresetOptionRecord> BuildLayoutPresetCatalog()
{
    return Catalog();
}

// Matches kind and exact, case-sensitive id. The result points into the caller's vector, so it
// must not outlive that vector or a change to it; null means no match.
const LayoutPresetOptionRecord* FindLayoutPresetOption(const std::vector<LayoutPresetOptionRecord>& options,
                                                       LayoutPresetOptionKind kind, std::wstring_view id)
{
    const auto found = std::find_if(options.begin(), options.end(),
                                    [kind, id](const LayoutPresetOptionRecord& option)
                                    { return option.kind == kind && option.id == id; });
    return found == options.end() ? nullptr : &*found;
}

// Returns a copy that does not depend on the list. Direct settings win even when the id is in the
// list; without them an unknown id gives an empty result.
std::optional<LayoutPresetOptionRecord> ResolveRenderPreset(const std::vector<LayoutPresetOptionRecord>& options,
                                                            LayoutPresetOptionKind kind, std::wstring_view id,
                                                            const DirectRenderSettings& directSettings)
{
    const auto kindValue = static_cast<std::uint32_t>(kind);
    // Bit 0 of sections stands for kind value 2 and bit 4 for value 6. The range test must come
    // first, because a smaller value would wrap in the subtraction and make the shift undefined.
    // Renumbering the kinds would shift which section each bit selects.
    if (kindValue >= 2 && kindValue <= 6 && (directSettings.sections & (1u << (kindValue - 2))) != 0)
    {
        LayoutPresetOptionRecord record;
        record.kind = kind;
        // The requested id is kept although it may match no catalog entry. The name stays unset
        // and the record is not marked as built in.
        record.id = std::wstring(id);
        switch (kind)
        {
        case Kind::VideoPreset:
            record.details = directSettings.video_details;
            record.width = directSettings.width;
            record.height = directSettings.height;
            record.frameRate = directSettings.frame_rate;
            record.layoutType = InferLayoutType(directSettings.width, directSettings.height);
            break;
        case Kind::AudioPreset:
            record.details = directSettings.audio_details;
            break;
        case Kind::CodecProfile:
            record.details = directSettings.codec_details;
            break;
        case Kind::VideoColorProfile:
            record.details = directSettings.color_details;
            break;
        // Takes the one kind in the accepted range that has no case above, so a new kind inside
        // that range would wrongly receive the resize text unless given its own case.
        default:
            record.details = directSettings.resize_details;
            break;
        }
        return record;
    }
    if (const LayoutPresetOptionRecord* option = FindLayoutPresetOption(options, kind, id))
    {
        return *option;
    }
    return std::nullopt;
}

// Only the five exact tier sizes are recognized, with no rounding or aspect ratio test: 1920 x
// 1088 or 0 x 0 gives Custom.
LayoutType InferLayoutType(std::uint32_t width, std::uint32_t height) noexcept
{
    if (width == 1280 && height == 720)
    {
        return LayoutType::SD;
    }
    if (width == 1920 && height == 1080)
    {
        return LayoutType::HD;
    }
    if (width == 3840 && height == 2160)
    {
        return LayoutType::FourK;
    }
    if (width == 1080 && height == 1920)
    {
        return LayoutType::VerticalHD;
    }
    if (width == 2160 && height == 3840)
    {
        return LayoutType::VerticalFourK;
    }
    return LayoutType::Custom;
}

std::vector<SeedLayoutDefinition> BuildSeedLayoutCatalog()
{
    // The preset id must equal the one BuildCatalog forms from "video-layout-" and the tier key
    // "hd30"; renaming either would leave this layout pointing at no preset.
    return {SeedLayoutDefinition{L"HD", LayoutType::HD, 1920, 1080, L"video-layout-hd30", true}};
}

} // namespace Orvex::Native::Core
