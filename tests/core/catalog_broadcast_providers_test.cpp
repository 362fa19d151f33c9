/*
 * Pins the broadcast provider and endpoint catalogs: row order and counts, the names and protocol
 * derived for a provider, its guidance text, lookup rules and the RTMPS upgrade. The tests build
 * the catalog they need themselves and share no state, so they can run in any order. Adding,
 * removing or moving a provider changes several totals and index checks here at once, and these
 * have to be updated together.
 */
#include "runtime/core/catalogs/BroadcastProviderCatalog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace Orvex::Native::Core
{
namespace
{

// A miss is reported without ending the test, and the static empty row keeps the returned
// reference valid, so the caller's own comparisons still run. Otherwise the reference points into
// catalog, which the caller must keep alive.
const BroadcastProviderOptionRecord& Row(const std::vector<BroadcastProviderOptionRecord>& catalog, const wchar_t* id)
{
    const BroadcastProviderOptionRecord* row = FindBroadcastProviderOption(catalog, id);
    if (row == nullptr)
    {
        ADD_FAILURE() << "missing provider";
        static const BroadcastProviderOptionRecord empty;
        return empty;
    }
    return *row;
}

// Cuts each wide character down to one char, which is enough for the ASCII ids and families
// printed in failure messages.
std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

TEST(BroadcastProviderCatalogTest, HoldsEveryRowInCatalogOrder)
{
    const auto catalog = BuildBroadcastProviderCatalog();
    // Fatal on purpose: the indexed reads below would run past the end of a shorter catalog.
    ASSERT_EQ(catalog.size(), 103u);
    const std::vector<std::wstring> leading = {
        L"YouTubeAccount",
        L"YouTubeHlsAccount",
        L"YouTubeRtmp",
        L"TwitchAccount",
        L"Twitch",
        L"KickAccount",
        L"Kick",
        L"XAccount",
        L"X",
        L"FacebookAccount",
        L"FacebookLive",
        L"InstagramAccount",
        L"Instagram",
        L"LinkedInAccount",
        L"LinkedIn",
        L"VimeoAccount",
        L"Vimeo",
        L"RestreamAccount",
        L"Restream",
        L"CustomRtmp",
        L"CustomRtmps",
        L"Whip",
        L"ZadoRud",
    };
    for (std::size_t index = 0; index < leading.size(); ++index)
    {
        EXPECT_EQ(catalog[index].id, leading[index]) << index;
    }
    EXPECT_EQ(catalog[23].id, L"AmazonIVS");
    EXPECT_EQ(catalog.back().id, L"XLoveCamCom");

    std::set<std::wstring> ids;
    std::set<std::wstring> families;
    for (const BroadcastProviderOptionRecord& row : catalog)
    {
        ids.insert(CaseInsensitiveKey(row.id));
        families.insert(row.family);
        // The family must already be in its lower-case form, because GuidanceForFamily and
        // IsKnownBroadcastRenderProfileFamily compare it exactly.
        EXPECT_EQ(row.family, CaseInsensitiveKey(row.family));
        EXPECT_EQ(row.manual_ingest, row.id == L"InstagramAccount") << Narrow(row.id);
    }
    // Ids were inserted as case-insensitive keys, so two ids differing just in case would leave
    // fewer than 103. Families are fewer than rows because rows share them: YouTubeRtmp and
    // YouTubeHlsAccount both belong to youtube.
    EXPECT_EQ(ids.size(), 103u);
    EXPECT_EQ(families.size(), 92u);
    EXPECT_EQ(catalog, BuildBroadcastProviderCatalog());
}

TEST(BroadcastProviderCatalogTest, DerivesFamilyPlatformAndDisplayName)
{
    const auto catalog = BuildBroadcastProviderCatalog();
    struct Case
    {
        const wchar_t* id;
        const wchar_t* family;
        const wchar_t* platform;
        const wchar_t* display;
        OutputStreamingProtocol protocol;
    };
    // The cases cover families that are not simply the lower-cased id: FacebookLive gives
    // facebook, CustomRtmps gives custom-rtmp and ZadoRud gives live-lan. The display name has its
    // own rules too: Restream gains the suffix RTMP / RTMPS, while CustomRtmp, also plain Rtmp,
    // does not.
    const Case cases[] = {
        {L"YouTubeRtmp", L"youtube", L"YouTube", L"YouTube RTMPS", OutputStreamingProtocol::Rtmps},
        {L"YouTubeHlsAccount", L"youtube", L"YouTube", L"YouTube HLS Account", OutputStreamingProtocol::Hls},
        {L"Restream", L"restream", L"Restream", L"Restream RTMP / RTMPS", OutputStreamingProtocol::Rtmp},
        {L"X", L"x", L"X", L"X (Twitter) RTMP / RTMPS", OutputStreamingProtocol::Rtmp},
        {L"AmazonIVS", L"amazonivs", L"Amazon IVS", L"Amazon IVS RTMP / RTMPS", OutputStreamingProtocol::Rtmp},
        {L"FacebookLive", L"facebook", L"Facebook", L"Facebook Live RTMPS", OutputStreamingProtocol::Rtmps},
        {L"LinkedIn", L"linkedin", L"LinkedIn", L"LinkedIn RTMP / RTMPS", OutputStreamingProtocol::Rtmp},
        {L"CustomRtmp", L"custom-rtmp", L"Custom RTMP", L"Custom RTMP", OutputStreamingProtocol::Rtmp},
        {L"CustomRtmps", L"custom-rtmp", L"Custom RTMP", L"Custom RTMPS", OutputStreamingProtocol::Rtmps},
        {L"Whip", L"whip", L"WHIP / WebRTC", L"WHIP / WebRTC", OutputStreamingProtocol::Whip},
        {L"ZadoRud", L"live-lan", L"ZadoRUD", L"ZadoRUD", OutputStreamingProtocol::ZadoRud},
        {L"EnchantEvents", L"enchantevents", L"Enchant.events", L"Enchant.events RTMPS",
         OutputStreamingProtocol::Rtmps},
        {L"CastrIo", L"castrio", L"Castr.io", L"Castr.io RTMP / RTMPS", OutputStreamingProtocol::Rtmp},
        {L"InstagramAccount", L"instagram", L"Instagram", L"Instagram Account", OutputStreamingProtocol::Rtmps},
    };
    for (const Case& item : cases)
    {
        const BroadcastProviderOptionRecord& row = Row(catalog, item.id);
        EXPECT_EQ(row.family, item.family) << Narrow(item.id);
        EXPECT_EQ(row.platform_name, item.platform) << Narrow(item.id);
        EXPECT_EQ(row.display_name, item.display) << Narrow(item.id);
        EXPECT_EQ(row.protocol, item.protocol) << Narrow(item.id);
    }
    // The upgrade rule and the display suffix are counted separately but must give the same total,
    // so a provider that gains one without the other shows up here.
    const auto rtmpsUpgradeable = std::count_if(
        catalog.begin(), catalog.end(), [](const auto& row) { return BroadcastProviderAllowsRtmpsUpgrade(row); });
    const auto suffixed = std::count_if(catalog.begin(), catalog.end(),
                                        [](const auto& row) { return row.display_name.ends_with(L" RTMP / RTMPS"); });
    EXPECT_EQ(rtmpsUpgradeable, 83);
    EXPECT_EQ(suffixed, 83);
}

TEST(BroadcastProviderCatalogTest, GuidanceTextFollowsTheFamilyLimits)
{
    const auto catalog = BuildBroadcastProviderCatalog();
    // A limit the family does not set is left out of the sentence: WpStream has no video limit, so
    // its text goes from the keyframe straight to audio. This closing sentence is expected where
    // neither a video nor an audio limit is given, as for Whip.
    const std::wstring startingValues =
        L" These are starting values; confirm the destination and account limits before broadcasting.";
    EXPECT_EQ(Row(catalog, L"YouTubeAccount").guidance,
              L"H.264/AAC profile family: keyframe 2s, video up to 50000 kbps, audio up to 128 kbps.");
    EXPECT_EQ(Row(catalog, L"WpStream").guidance, L"H.264/AAC profile family: keyframe 2s, audio up to 160 kbps.");
    EXPECT_EQ(Row(catalog, L"Whip").guidance, L"H.264/AAC profile family: keyframe 2s." + startingValues);
    EXPECT_EQ(Row(catalog, L"Rumble").guidance, L"H.264/AAC profile family: keyframe 2s." + startingValues);
    EXPECT_EQ(Row(catalog, L"NFHSNetwork").guidance, L"H.264/AAC profile family: keyframe 2s." + startingValues);
    EXPECT_EQ(Row(catalog, L"CAM4").guidance,
              L"H.264/AAC profile family: keyframe 1s, video up to 3000 kbps, audio up to 128 kbps.");
}

TEST(BroadcastProviderCatalogTest, GuidanceForFamilyHasOwnEntriesAndADefault)
{
    const ProviderGuidance youtube = GuidanceForFamily(L"youtube");
    EXPECT_EQ(youtube.max_video_bitrate_kbps, 50000u);
    // The entries run from the smallest picture to the largest. The preset tests show the link:
    // YouTube at 1920 x 1080 and 60 fps gets entry 1, 17000 kbps, and X at 1280 x 720 gets entry
    // 0, 9000 kbps.
    EXPECT_EQ(youtube.sixty_fps_video_bitrate_kbps, (std::array<std::uint32_t, 3>{8000, 17000, 50000}));
    EXPECT_EQ(GuidanceForFamily(L"piczeltv").keyframe_interval_seconds, 4u);
    EXPECT_FALSE(GuidanceForFamily(L"camsoda").allows_portrait);
    EXPECT_EQ(GuidanceForFamily(L"x").sixty_fps_video_bitrate_kbps[0], 9000u);

    const ProviderGuidance fallback = GuidanceForFamily(L"rumble");
    EXPECT_EQ(fallback, ProviderGuidance{});
    EXPECT_EQ(fallback.keyframe_interval_seconds, 2u);
    EXPECT_TRUE(fallback.allows_portrait);
    // The lookup is case-sensitive, and a wrong spelling quietly yields the defaults instead of an
    // error, so callers must pass the catalog's lower-case family.
    EXPECT_EQ(GuidanceForFamily(L"YouTube"), ProviderGuidance{});
}

TEST(BroadcastProviderCatalogTest, FindIgnoresCaseButNeedsTheWholeId)
{
    const auto catalog = BuildBroadcastProviderCatalog();
    for (const wchar_t* id : {L"youtubeaccount", L"YOUTUBEACCOUNT", L"YouTubeAccount"})
    {
        const BroadcastProviderOptionRecord* row = FindBroadcastProviderOption(catalog, id);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->id, L"YouTubeAccount");
    }
    // YouTube is the start of several ids but not an id itself, so a prefix is not enough. A miss,
    // an empty id and an empty catalog all give null.
    EXPECT_EQ(FindBroadcastProviderOption(catalog, L"YouTube"), nullptr);
    EXPECT_EQ(FindBroadcastProviderOption(catalog, L""), nullptr);
    EXPECT_EQ(FindBroadcastProviderOption({}, L"Twitch"), nullptr);
}

TEST(BroadcastProviderCatalogTest, RtmpsUpgradeOnlyForPlainRtmpRows)
{
    const auto catalog = BuildBroadcastProviderCatalog();
    // The protocol alone does not decide: CustomRtmp is plain Rtmp and is still refused.
    // FacebookLive and CustomRtmps are Rtmps already, and Whip and ZadoRud use other protocols.
    for (const wchar_t* id :
         {L"CustomRtmp", L"CustomRtmps", L"FacebookLive", L"TwitchAccount", L"RestreamAccount", L"Whip", L"ZadoRud"})
    {
        EXPECT_FALSE(BroadcastProviderAllowsRtmpsUpgrade(Row(catalog, id))) << Narrow(id);
    }
    for (const wchar_t* id : {L"Twitch", L"Restream", L"X", L"AmazonIVS"})
    {
        EXPECT_TRUE(BroadcastProviderAllowsRtmpsUpgrade(Row(catalog, id))) << Narrow(id);
    }
}

TEST(BroadcastProviderCatalogTest, KnownRenderProfileFamiliesCompareExactly)
{
    for (const wchar_t* family : {L"youtube", L"custom-rtmp", L"live-lan", L"whip", L"xlovecamcom"})
    {
        EXPECT_TRUE(IsKnownBroadcastRenderProfileFamily(family)) << Narrow(family);
    }
    // These are near misses: a display name, a provider id in place of its family custom-rtmp, an
    // empty string, and a trailing space, which is not trimmed.
    for (const wchar_t* family : {L"YouTube", L"CustomRtmp", L"", L"youtube "})
    {
        EXPECT_FALSE(IsKnownBroadcastRenderProfileFamily(family)) << Narrow(family);
    }
}

TEST(BroadcastProviderEndpointCatalogTest, NamedIngestsThenOneCustomUrlPerTypedAddressProvider)
{
    const auto endpoints = BuildBroadcastProviderEndpointCatalog();
    // Four named ingests at indexes 0 to 3, then 93 custom entries. The URL checks leave out the
    // host and look at the scheme and the ending.
    ASSERT_EQ(endpoints.size(), 97u);
    EXPECT_EQ(endpoints[0].endpoint_id, L"youtube-primary");
    EXPECT_TRUE(endpoints[0].url.starts_with(L"rtmps://"));
    EXPECT_TRUE(endpoints[0].url.ends_with(L":443/live2"));
    EXPECT_TRUE(endpoints[1].url.ends_with(L":443/live2?backup=1"));
    EXPECT_FALSE(endpoints[1].is_default);
    EXPECT_TRUE(endpoints[2].url.starts_with(L"rtmp://"));
    EXPECT_TRUE(endpoints[2].url.ends_with(L"/app"));
    EXPECT_TRUE(endpoints[3].url.ends_with(L"/live"));

    // Collects ids in catalog order, so comparing with a vector also checks that the named ingests
    // of a provider come before its custom entry, whose id is the provider id plus -custom.
    const auto endpointsOf = [&endpoints](const wchar_t* providerId)
    {
        std::vector<std::wstring> ids;
        for (const BroadcastProviderEndpointRecord& endpoint : endpoints)
        {
            if (endpoint.provider_id == providerId)
            {
                ids.push_back(endpoint.endpoint_id);
            }
        }
        return ids;
    };
    EXPECT_EQ(endpointsOf(L"InstagramAccount"), std::vector<std::wstring>{L"InstagramAccount-custom"});
    EXPECT_TRUE(endpointsOf(L"ZadoRud").empty());
    EXPECT_TRUE(endpointsOf(L"YouTubeAccount").empty());
    EXPECT_EQ(endpointsOf(L"YouTubeRtmp"),
              (std::vector<std::wstring>{L"youtube-primary", L"youtube-backup", L"YouTubeRtmp-custom"}));
    for (std::size_t index = 4; index < endpoints.size(); ++index)
    {
        EXPECT_TRUE(endpoints[index].is_custom);
        EXPECT_EQ(endpoints[index].display_name, L"Custom URL");
        EXPECT_TRUE(endpoints[index].url.empty());
    }
}

TEST(CaseInsensitiveKeyTest, LowersEveryCharacter)
{
    EXPECT_EQ(CaseInsensitiveKey(L"AmazonIVS"), L"amazonivs");
    // The umlaut shows that lowering reaches beyond ASCII, while the digit and the hyphen stay as
    // they are.
    EXPECT_EQ(CaseInsensitiveKey(L"\u00C4RGER-1"), L"\u00E4rger-1");
    EXPECT_EQ(CaseInsensitiveKey(L""), L"");
}

} // namespace
} // namespace Orvex::Native::Core
