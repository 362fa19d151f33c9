/*
 * Pins the layout preset catalog: its totals and sort order, the text of chosen video presets, the
 * tiers each broadcast family gets, and lookup by kind and id. It also covers how direct render
 * settings take the place of catalog options, and the layout a new workspace is seeded with. The
 * tests read one shared catalog through Catalog(), and Video and TierKeysOf search it for them.
 * Because the totals and texts are exact, a changed bitrate or tier has to be changed here as
 * well.
 */
#include "runtime/core/catalogs/LayoutPresetCatalog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace Orvex::Native::Core
{
namespace
{

using Kind = LayoutPresetOptionKind;

std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

// Built on first use and then kept for the whole run, so references and pointers into it, such as
// those Video returns, stay valid. It is const, so no test can disturb another through it.
const std::vector<LayoutPresetOptionRecord>& Catalog()
{
    static const std::vector<LayoutPresetOptionRecord> catalog = BuildLayoutPresetCatalog();
    return catalog;
}

const LayoutPresetOptionRecord& Video(const wchar_t* id)
{
    // The kind is part of the lookup, so an id of another kind counts as missing. The static
    // fallback lets the caller's comparisons go on and fail normally instead of reading through
    // null.
    const LayoutPresetOptionRecord* option = FindLayoutPresetOption(Catalog(), Kind::VideoPreset, id);
    if (option == nullptr)
    {
        ADD_FAILURE() << "missing video preset " << Narrow(id);
        static const LayoutPresetOptionRecord empty;
        return empty;
    }
    return *option;
}

// The tier keys of one broadcast family's presets, in catalog order.
std::set<std::wstring> TierKeysOf(const std::wstring& family)
{
    std::set<std::wstring> keys;
    // For youtube the prefix is video-youtube- with 14 characters, so video-youtube-4k30 leaves
    // 4k30. The set sorts the keys and merges duplicates, so callers compare which tiers exist and
    // not their order.
    const std::wstring prefix = L"video-" + family + L"-";
    for (const LayoutPresetOptionRecord& option : Catalog())
    {
        if (option.scope == PresetScopeKind::BroadcastProvider && option.providerFamily == family)
        {
            EXPECT_TRUE(option.id.starts_with(prefix)) << Narrow(option.id);
            keys.insert(option.id.substr(prefix.size()));
        }
    }
    return keys;
}

TEST(LayoutPresetCatalogTest, HoldsEveryOptionInCatalogOrder)
{
    const auto& catalog = Catalog();
    // The totals below add up to this: 6 + 336 + 6 + 3 + 2 + 4 by kind, and the 336 video presets
    // split into 10 + 10 + 10 + 86 + 220 by scope.
    ASSERT_EQ(catalog.size(), 357u);
    std::map<Kind, int> byKind;
    std::map<PresetScopeKind, int> videoByScope;
    for (const LayoutPresetOptionRecord& option : catalog)
    {
        ++byKind[option.kind];
        if (option.kind == Kind::VideoPreset)
        {
            ++videoByScope[option.scope];
        }
        EXPECT_TRUE(option.builtIn);
    }
    EXPECT_EQ(byKind[Kind::LayoutType], 6);
    EXPECT_EQ(byKind[Kind::VideoPreset], 336);
    EXPECT_EQ(byKind[Kind::AudioPreset], 6);
    EXPECT_EQ(byKind[Kind::CodecProfile], 3);
    EXPECT_EQ(byKind[Kind::VideoColorProfile], 2);
    EXPECT_EQ(byKind[Kind::ResizePolicy], 4);
    EXPECT_EQ(videoByScope[PresetScopeKind::Layout], 10);
    EXPECT_EQ(videoByScope[PresetScopeKind::Designer], 10);
    EXPECT_EQ(videoByScope[PresetScopeKind::Recording], 10);
    EXPECT_EQ(videoByScope[PresetScopeKind::Output], 86);
    EXPECT_EQ(videoByScope[PresetScopeKind::BroadcastProvider], 220);

    const std::vector<std::wstring> layoutTypes = {L"SD", L"HD", L"FourK", L"VerticalHD", L"VerticalFourK", L"Custom"};
    for (std::size_t index = 0; index < layoutTypes.size(); ++index)
    {
        EXPECT_EQ(catalog[index].id, layoutTypes[index]);
        // The position doubles as the enum value, so the first six rows must stay in the order in
        // which LayoutType is numbered.
        EXPECT_EQ(catalog[index].layoutType, static_cast<LayoutType>(index));
        EXPECT_EQ(catalog[index].scope, PresetScopeKind::Layout);
    }
    // Names are compared character by character and digits come before letters, so the 4K:30
    // preset precedes the HD ones.
    EXPECT_EQ(catalog[6].id, L"video-layout-4k30");
    EXPECT_EQ(catalog[3].name, L"VHD");

    // Kind, then scope, then name, then id.
    for (std::size_t index = 7; index < catalog.size(); ++index)
    {
        const auto& previous = catalog[index - 1];
        const auto& current = catalog[index];
        const auto previousKey = std::tie(previous.kind, previous.scope, previous.name, previous.id);
        const auto currentKey = std::tie(current.kind, current.scope, current.name, current.id);
        EXPECT_LT(previousKey, currentKey) << Narrow(current.id);
    }
    EXPECT_EQ(catalog.back().id, L"resize-policy-stretch");
    EXPECT_EQ(BuildLayoutPresetCatalog(), catalog);
}

TEST(LayoutPresetCatalogTest, TellingVideoPresetsCarryTheirExactNamesAndDetails)
{
    struct Case
    {
        const wchar_t* id;
        const wchar_t* name;
        const wchar_t* details;
    };
    // The cases are picked where a value departs from the common pattern. Vertical tiers swap the
    // sides, so VHD is 1080 x 1920; CAM4 and Eventials have a 1 s keyframe and X has 3 s; Vimeo
    // changes its displayed name to Vimeo Enterprise at 60 fps while the id keeps the vimeo
    // family.
    const Case cases[] = {
        {L"video-layout-hd30", L"Layout - HD:30", L"Video preset: 1920 x 1080, 30 fps, 10000 kbps, keyframe 2s, CBR."},
        {L"video-recording-4k60", L"Recording - 4K:60",
         L"Video preset: 3840 x 2160, 60 fps, 120000 kbps, keyframe 2s, CBR."},
        {L"video-srt-4k60", L"SRT - 4K:60", L"Video preset: 3840 x 2160, 60 fps, 30000 kbps, keyframe 2s, CBR."},
        {L"video-youtube-4k30", L"YouTube - 4K:30",
         L"Video preset: 3840 x 2160, 30 fps, 42000 kbps, keyframe 2s, CBR."},
        {L"video-youtube-hd60", L"YouTube - HD:60",
         L"Video preset: 1920 x 1080, 60 fps, 17000 kbps, keyframe 2s, CBR."},
        {L"video-vimeo-hd60", L"Vimeo Enterprise - HD:60",
         L"Video preset: 1920 x 1080, 60 fps, 9000 kbps, keyframe 2s, CBR."},
        {L"video-vimeo-hd30", L"Vimeo - HD:30", L"Video preset: 1920 x 1080, 30 fps, 4500 kbps, keyframe 2s, CBR."},
        {L"video-x-sd60", L"X - SD:60", L"Video preset: 1280 x 720, 60 fps, 9000 kbps, keyframe 3s, CBR."},
        {L"video-custom-rtmp-4k60", L"Custom RTMP - 4K:60",
         L"Video preset: 3840 x 2160, 60 fps, 50000 kbps, keyframe 2s, CBR."},
        {L"video-instagram-vhd30", L"Instagram - VHD:30",
         L"Video preset: 1080 x 1920, 30 fps, 4500 kbps, keyframe 2s, CBR."},
        {L"video-amazonivs-vhd60", L"Amazon IVS - VHD:60",
         L"Video preset: 1080 x 1920, 60 fps, 3500 kbps, keyframe 2s, CBR."},
        {L"video-angelthump-hd30", L"AngelThump - HD:30",
         L"Video preset: 1920 x 1080, 30 fps, 3500 kbps, keyframe 2s, CBR."},
        {L"video-cam4-hd30", L"CAM4 - HD:30", L"Video preset: 1920 x 1080, 30 fps, 3000 kbps, keyframe 1s, CBR."},
        {L"video-eventials-sd30", L"Eventials - SD:30",
         L"Video preset: 1280 x 720, 30 fps, 900 kbps, keyframe 1s, CBR."},
        {L"video-live-lan-v4k60", L"ZadoRUD - V4K:60",
         L"Video preset: 2160 x 3840, 60 fps, 50000 kbps, keyframe 2s, CBR."},
        {L"video-ndi-4k60", L"NDI - 4K:60", L"Video preset: 3840 x 2160, 60 fps, 50000 kbps, keyframe 2s, CBR."},
        {L"video-decklink-4k60", L"DeckLink - 4K:60",
         L"Video preset: 3840 x 2160, 60 fps, 50000 kbps, keyframe 2s, CBR."},
        {L"video-udp-mpegts-v4k60", L"UDP MPEG-TS - V4K:60",
         L"Video preset: 2160 x 3840, 60 fps, 30000 kbps, keyframe 2s, CBR."},
    };
    for (const Case& item : cases)
    {
        const LayoutPresetOptionRecord& preset = Video(item.id);
        EXPECT_EQ(preset.name, item.name) << Narrow(item.id);
        EXPECT_EQ(preset.details, item.details) << Narrow(item.id);
    }
    const LayoutPresetOptionRecord& hd30 = Video(L"video-layout-hd30");
    EXPECT_EQ(hd30.layoutType, LayoutType::HD);
    EXPECT_EQ(hd30.qualityTier, 2u);
    // A layout preset is not tied to an output, yet its outputKind reads Broadcast; recording and
    // OMT presets carry their own kind.
    EXPECT_EQ(hd30.outputKind, OutputProfileKind::Broadcast);
    EXPECT_EQ(Video(L"video-recording-sd30").outputKind, OutputProfileKind::Recording);
    EXPECT_EQ(Video(L"video-omt-hd30").outputKind, OutputProfileKind::Omt);
    EXPECT_EQ(Video(L"video-twitch-hd30").providerFamily, L"twitch");
}

TEST(LayoutPresetCatalogTest, DestinationsCapBitratesAndDeckLinkSkipsVerticalTiers)
{
    for (const wchar_t* key : {L"srt", L"rist", L"udp-mpegts", L"tcp-mpegts", L"rtp-mpegts"})
    {
        for (const wchar_t* tier : {L"4k60", L"v4k60"})
        {
            const std::wstring id = std::wstring(L"video-") + key + L"-" + tier;
            // The leading space keeps the search from matching the tail of a larger number such as
            // 130000 kbps.
            EXPECT_NE(Video(id.c_str()).details.find(L" 30000 kbps"), std::wstring::npos) << Narrow(id);
        }
    }
    for (const wchar_t* key : {L"ndi", L"omt", L"decklink"})
    {
        const std::wstring id = std::wstring(L"video-") + key + L"-4k60";
        EXPECT_NE(Video(id.c_str()).details.find(L" 50000 kbps"), std::wstring::npos) << Narrow(id);
    }
    // Calls the lookup directly instead of Video, because here a missing preset is the expected
    // result and Video would report it as a failure.
    for (const wchar_t* tier : {L"vhd30", L"v4k30", L"vhd60", L"v4k60"})
    {
        const std::wstring id = std::wstring(L"video-decklink-") + tier;
        EXPECT_EQ(FindLayoutPresetOption(Catalog(), Kind::VideoPreset, id), nullptr) << Narrow(id);
    }
}

TEST(LayoutPresetCatalogTest, BroadcastFamiliesGetTheTiersTheirGuidanceAdmits)
{
    const std::set<std::wstring> allTen = {L"sd30", L"hd30", L"4k30", L"vhd30", L"v4k30",
                                           L"sd60", L"hd60", L"4k60", L"vhd60", L"v4k60"};
    const std::set<std::wstring> fourTiers = {L"sd30", L"hd30", L"sd60", L"hd60"};
    const std::set<std::wstring> plain = {L"sd30", L"hd30"};
    // The 60 fps tiers are granted one by one: chzzk has hd60 without sd60, and x has sd60 without
    // hd60. Rumble has no guidance entry of its own, and though the default guidance allows
    // portrait it gets just the two landscape 30 fps tiers, so that permission alone adds no
    // vertical ones.
    const std::map<std::wstring, std::set<std::wstring>> expected = {
        {L"youtube", allTen},
        {L"custom-rtmp", allTen},
        {L"live-lan", allTen},
        {L"amazonivs", {L"sd30", L"hd30", L"vhd30", L"sd60", L"hd60", L"vhd60"}},
        {L"apivideo", fourTiers},
        {L"dacast", fourTiers},
        {L"kick", fourTiers},
        {L"restream", fourTiers},
        {L"twitch", fourTiers},
        {L"vimeo", fourTiers},
        {L"chzzk", {L"sd30", L"hd30", L"hd60"}},
        {L"mux", {L"sd30", L"hd30", L"hd60"}},
        {L"x", {L"sd30", L"hd30", L"sd60"}},
        {L"instagram", {L"vhd30"}},
        {L"eventials", {L"sd30"}},
        {L"mixcloud", {L"sd30"}},
        {L"phonelivestreaming", {L"sd30"}},
        {L"sermonaudiocloud", {L"sd30"}},
        {L"showroom", {L"sd30"}},
        {L"whowatch", {L"sd30"}},
        {L"facebook", plain},
        {L"whip", plain},
        {L"rumble", plain},
        {L"linkedin", plain},
        {L"camsoda", plain},
    };
    for (const auto& [family, tiers] : expected)
    {
        // Whole sets are compared, so an unexpected extra tier fails just like a missing one.
        EXPECT_EQ(TierKeysOf(family), tiers) << Narrow(family);
    }
}

TEST(LayoutPresetCatalogTest, InferLayoutTypeMatchesExactSizesOnly)
{
    struct Case
    {
        std::uint32_t width;
        std::uint32_t height;
        LayoutType type;
    };
    // Sides are not interchangeable: 1280 x 720 is SD, but 720 x 1280 has no layout type and falls
    // back to Custom. So do a width one pixel off and an empty size.
    const Case cases[] = {
        {1280, 720, LayoutType::SD},     {720, 1280, LayoutType::Custom},      {1920, 1080, LayoutType::HD},
        {3840, 2160, LayoutType::FourK}, {1080, 1920, LayoutType::VerticalHD}, {2160, 3840, LayoutType::VerticalFourK},
        {0, 0, LayoutType::Custom},      {1921, 1080, LayoutType::Custom},
    };
    for (const Case& item : cases)
    {
        EXPECT_EQ(InferLayoutType(item.width, item.height), item.type) << item.width << "x" << item.height;
    }
}

TEST(LayoutPresetCatalogTest, FindNeedsTheExactIdAndKind)
{
    EXPECT_NE(FindLayoutPresetOption(Catalog(), Kind::VideoPreset, L"video-layout-hd30"), nullptr);
    // Unlike the provider lookup, this one is case-sensitive.
    EXPECT_EQ(FindLayoutPresetOption(Catalog(), Kind::VideoPreset, L"video-layout-HD30"), nullptr);
    EXPECT_EQ(FindLayoutPresetOption(Catalog(), Kind::AudioPreset, L"video-layout-hd30"), nullptr);
    EXPECT_EQ(FindLayoutPresetOption({}, Kind::LayoutType, L"HD"), nullptr);
}

TEST(LayoutPresetCatalogTest, ResolveRenderPresetPrefersDirectSettings)
{
    DirectRenderSettings direct;
    // The section bits decide which kinds are taken from direct. Here video and resize are set,
    // and audio is left to the catalog.
    direct.sections = kDirectRenderVideoSection | kDirectRenderResizeSection;
    direct.width = 1280;
    direct.height = 720;
    // A rate that none of the 30 and 60 fps tiers has, so the 25 checked below must have come from
    // the direct settings.
    direct.frame_rate = 25;
    direct.video_details = L"Video preset: 1280 x 720, 25 fps, 3000 kbps, keyframe 2s, CBR.";
    direct.resize_details = L"Output resize policy: Fit, Bicubic scaling.";

    // With the video bit set the id need not exist in the catalog; it is handed back unchanged,
    // with an empty name and builtIn false. The layout type is inferred from the size, so 1280 x
    // 720 gives SD.
    const auto video = ResolveRenderPreset(Catalog(), Kind::VideoPreset, L"not-in-catalog", direct);
    ASSERT_TRUE(video.has_value());
    EXPECT_FALSE(video->builtIn);
    EXPECT_EQ(video->id, L"not-in-catalog");
    EXPECT_EQ(video->name, L"");
    EXPECT_EQ(video->details, direct.video_details);
    EXPECT_EQ(video->layoutType, LayoutType::SD);
    EXPECT_EQ(video->frameRate, 25u);
    EXPECT_EQ(video->scope, PresetScopeKind::Any);

    // This id does exist in the catalog, yet the direct text wins. The size belongs to the video
    // section, so it stays 0 here and the layout type is Custom.
    const auto resize = ResolveRenderPreset(Catalog(), Kind::ResizePolicy, L"resize-policy-stretch", direct);
    ASSERT_TRUE(resize.has_value());
    EXPECT_EQ(resize->details, direct.resize_details);
    EXPECT_EQ(resize->layoutType, LayoutType::Custom);
    EXPECT_EQ(resize->width, 0u);

    // Sections not given come from the options.
    const auto audio =
        ResolveRenderPreset(Catalog(), Kind::AudioPreset, L"audio-default-aac-48khz-stereo-160k", direct);
    ASSERT_TRUE(audio.has_value());
    EXPECT_TRUE(audio->builtIn);
    // Without a direct section the catalog is the sole source, so an unknown id gives an empty
    // optional.
    EXPECT_FALSE(ResolveRenderPreset(Catalog(), Kind::AudioPreset, L"missing", direct).has_value());

    // Layout types have no direct form: even with all sections set they come from the catalog, so
    // HD is found as a built-in option and an unknown id still fails.
    DirectRenderSettings everything = direct;
    everything.sections = kDirectRenderAllSections;
    const auto layoutType = ResolveRenderPreset(Catalog(), Kind::LayoutType, L"HD", everything);
    ASSERT_TRUE(layoutType.has_value());
    EXPECT_TRUE(layoutType->builtIn);
    EXPECT_FALSE(ResolveRenderPreset(Catalog(), Kind::LayoutType, L"missing", everything).has_value());
}

TEST(LayoutPresetCatalogTest, SeedLayoutIsTheActiveHdCanvas)
{
    const auto seeds = BuildSeedLayoutCatalog();
    ASSERT_EQ(seeds.size(), 1u);
    EXPECT_EQ(seeds[0].name, L"HD");
    EXPECT_EQ(seeds[0].layoutType, LayoutType::HD);
    EXPECT_TRUE(seeds[0].isActive);
    // The seed names its video preset by id and also stores a size of its own, so the id must
    // resolve and both sizes must agree at 1920 x 1080.
    const LayoutPresetOptionRecord& preset = Video(seeds[0].videoPresetId.c_str());
    EXPECT_EQ(preset.width, 1920u);
    EXPECT_EQ(preset.height, 1080u);
    EXPECT_EQ(preset.frameRate, 30u);
    EXPECT_EQ(seeds[0].width, preset.width);
    EXPECT_EQ(seeds[0].height, preset.height);
}

} // namespace
} // namespace Orvex::Native::Core
