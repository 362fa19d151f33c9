#include "runtime/core/catalogs/BroadcastProviderCatalog.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <set>

namespace Orvex::Native::Core
{
namespace
{

using P = OutputStreamingProtocol;

struct ProviderRow
{
    const wchar_t* id;
    const wchar_t* label;
    OutputStreamingProtocol protocol;
    bool requiresAccount = false;
    bool manualIngest = false;
};

// The rows with flags of their own, in the order they are added.
// clang-format off
constexpr ProviderRow kAccountAndProtocolRows[] = {
    {L"YouTubeAccount",    L"YouTube Account",     P::Rtmps,   true,  false},
    {L"YouTubeHlsAccount", L"YouTube HLS Account", P::Hls,     true,  false},
    {L"TwitchAccount",     L"Twitch Account",      P::Rtmp,    true,  false},
    {L"KickAccount",       L"Kick Account",        P::Rtmps,   true,  false},
    {L"XAccount",          L"X Account",           P::Rtmps,   true,  false},
    {L"FacebookAccount",   L"Facebook Account",    P::Rtmps,   true,  false},
    {L"InstagramAccount",  L"Instagram Account",   P::Rtmps,   true,  true},
    {L"LinkedInAccount",   L"LinkedIn Account",    P::Rtmps,   true,  false},
    {L"VimeoAccount",      L"Vimeo Account",       P::Rtmps,   true,  false},
    {L"RestreamAccount",   L"Restream Account",    P::Rtmp,    true,  false},
    {L"CustomRtmp",        L"Custom RTMP",         P::Rtmp,    false, false},
    {L"CustomRtmps",       L"Custom RTMPS",        P::Rtmps,   false, false},
    {L"Whip",              L"WHIP / WebRTC",       P::Whip,    false, false},
    {L"ZadoRud",           L"ZadoRUD",             P::ZadoRud, false, false},
};

// Destinations reached by a pasted ingest address and stream key.
constexpr ProviderRow kPlainRows[] = {
    {L"AmazonIVS", L"Amazon IVS", P::Rtmp},
    {L"AngelThump", L"AngelThump", P::Rtmp},
    {L"Aparat", L"Aparat", P::Rtmp},
    {L"ApiVideo", L"api.video", P::Rtmp},
    {L"BilibiliLive", L"Bilibili Live", P::Rtmp},
    {L"Bitmovin", L"Bitmovin", P::Rtmp},
    {L"Bongacams", L"Bongacams", P::Rtmp},
    {L"Boomstream", L"Boomstream", P::Rtmp},
    {L"BoxCast", L"BoxCast", P::Rtmp},
    {L"BreakersTV", L"Breakers.TV", P::Rtmp},
    {L"Brightcove", L"Brightcove", P::Rtmp},
    {L"CAM4", L"CAM4", P::Rtmp},
    {L"CamSoda", L"CamSoda", P::Rtmp},
    {L"CastrIo", L"Castr.io", P::Rtmp},
    {L"Chaturbate", L"Chaturbate", P::Rtmp},
    {L"CHZZK", L"CHZZK", P::Rtmp},
    {L"Dacast", L"Dacast", P::Rtmp},
    {L"DiscipleMedia", L"Disciple Media", P::Rtmp},
    {L"DLive", L"DLive", P::Rtmp},
    {L"DolbyOptiViewRealTime", L"Dolby OptiView Real-time", P::Rtmp},
    {L"EnchantEvents", L"Enchant.events", P::Rtmps},
    {L"EPlay", L"ePlay", P::Rtmp},
    {L"Eventials", L"Eventials", P::Rtmp},
    {L"EventLivePro", L"EventLive.pro", P::Rtmp},
    {L"FacebookLive", L"Facebook Live", P::Rtmps},
    {L"GoodGameRu", L"GoodGame.ru", P::Rtmp},
    {L"Hopin", L"Hopin", P::Rtmp},
    {L"IRLToolkit", L"IRLToolkit", P::Rtmps},
    {L"Instagram", L"Instagram", P::Rtmp},
    {L"JioGames", L"Jio Games", P::Rtmp},
    {L"JoystickTV", L"Joystick.TV", P::Rtmp},
    {L"KakaoTV", L"KakaoTV", P::Rtmp},
    {L"Kick", L"Kick", P::Rtmp},
    {L"KonduitLive", L"Konduit.live", P::Rtmp},
    {L"KuaishouLive", L"Kuaishou Live", P::Rtmp},
    {L"LahzenegarStreamG", L"Lahzenegar - StreamG", P::Rtmp},
    {L"LightcastCom", L"Lightcast.com", P::Rtmp},
    {L"LinkedIn", L"LinkedIn", P::Rtmp},
    {L"LivepeerStudio", L"Livepeer Studio", P::Rtmp},
    {L"Livepush", L"Livepush", P::Rtmp},
    {L"LoolaTv", L"Loola.tv", P::Rtmp},
    {L"Lovecast", L"Lovecast", P::Rtmp},
    {L"LuzentoCom", L"Luzento.com", P::Rtmp},
    {L"MasterStreamIR", L"MasterStream.iR", P::Rtmp},
    {L"Meridix", L"Meridix Live Sports Platform", P::Rtmp},
    {L"Mixcloud", L"Mixcloud", P::Rtmp},
    {L"Mux", L"Mux", P::Rtmp},
    {L"MyFreeCams", L"MyFreeCams", P::Rtmp},
    {L"MyLive", L"MyLive", P::Rtmp},
    {L"NanoStreamCloud", L"nanoStream Cloud / bintu", P::Rtmp},
    {L"NFHSNetwork", L"NFHS Network", P::Rtmp},
    {L"Niconico", L"niconico", P::Rtmp},
    {L"NimoTV", L"Nimo TV", P::Rtmp},
    {L"OnlyFansCom", L"OnlyFans.com", P::Rtmp},
    {L"OPENRECTv", L"OPENREC.tv", P::Rtmp},
    {L"PandaTV", L"PandaTV", P::Rtmp},
    {L"PhoneLiveStreaming", L"PhoneLiveStreaming", P::Rtmp},
    {L"Picarto", L"Picarto", P::Rtmp},
    {L"PiczelTv", L"Piczel.tv", P::Rtmp},
    {L"PolyStreamerCom", L"PolyStreamer.com", P::Rtmp},
    {L"Restream", L"Restream RTMP", P::Rtmp},
    {L"Rumble", L"Rumble", P::Rtmp},
    {L"SermonAudioCloud", L"SermonAudio Cloud", P::Rtmp},
    {L"SharePlayTv", L"SharePlay.tv", P::Rtmp},
    {L"Sheeta", L"sheeta", P::Rtmp},
    {L"SHOWROOM", L"SHOWROOM", P::Rtmp},
    {L"SOOPGlobal", L"SOOP Global", P::Rtmp},
    {L"SOOPKorea", L"SOOP Korea", P::Rtmp},
    {L"Sportify", L"Sportify", P::Rtmp},
    {L"Steam", L"Steam", P::Rtmp},
    {L"Streamway", L"Streamway", P::Rtmp},
    {L"Stripchat", L"Stripchat", P::Rtmp},
    {L"SwitchboardLive", L"Switchboard Live", P::Rtmps},
    {L"Sympla", L"Sympla", P::Rtmp},
    {L"Trovo", L"Trovo", P::Rtmp},
    {L"Twitch", L"Twitch RTMP", P::Rtmp},
    {L"Uscreen", L"Uscreen", P::Rtmp},
    {L"VaughnLive", L"Vaughn Live / iNSTAGIB", P::Rtmp},
    {L"VaultQuorvane", L"Vault - by Quorvane", P::Rtmp},
    {L"Viloud", L"Viloud", P::Rtmp},
    {L"Vimeo", L"Vimeo", P::Rtmp},
    {L"Vindral", L"Vindral", P::Rtmps},
    {L"VRCDNLive", L"VRCDN - Live", P::Rtmp},
    {L"WebTV", L"Web.TV", P::Rtmp},
    {L"Whowatch", L"Whowatch", P::Rtmp},
    {L"WpStream", L"WpStream", P::Rtmp},
    {L"X", L"X (Twitter) RTMP", P::Rtmp},
    {L"XLoveCamCom", L"XLoveCam.com", P::Rtmp},
    {L"YouTubeRtmp", L"YouTube RTMPS", P::Rtmps},
};

struct FamilyGuidanceRow
{
    const wchar_t* family;
    ProviderGuidance guidance;
};

constexpr FamilyGuidanceRow kFamilyGuidance[] = {
    // family        keyframe, video, audio, fps, long edge, portrait, 60 fps (SD, HD, 4K)
    {L"amazonivs", {2, 3500, 320, 60, 1920, true, {3500, 3500, 0}}},
    {L"angelthump", {2, 3500, 160, 0, 0, true, {0, 0, 0}}},
    {L"aparat", {2, 6000, 320, 0, 0, true, {0, 0, 0}}},
    {L"apivideo", {2, 20000, 128, 60, 1920, false, {6000, 9000, 0}}},
    {L"bongacams", {2, 6000, 192, 0, 0, true, {0, 0, 0}}},
    {L"breakerstv", {2, 15000, 320, 0, 0, true, {0, 0, 0}}},
    {L"cam4", {1, 3000, 128, 0, 0, true, {0, 0, 0}}},
    {L"camsoda", {2, 6000, 160, 30, 1920, false, {0, 0, 0}}},
    {L"chaturbate", {2, 50000, 192, 60, 3840, false, {0, 0, 0}}},
    {L"chzzk", {1, 8000, 192, 60, 1920, false, {0, 8000, 0}}},
    {L"dacast", {2, 9000, 128, 60, 1920, false, {6000, 9000, 0}}},
    {L"dlive", {2, 6000, 160, 0, 0, true, {0, 0, 0}}},
    {L"dolbyoptiviewrealtime", {1, 0, 0, 0, 0, true, {0, 0, 0}}},
    {L"enchantevents", {2, 9000, 192, 0, 0, true, {0, 0, 0}}},
    {L"eplay", {2, 7500, 192, 0, 0, true, {0, 0, 0}}},
    {L"eventials", {1, 900, 96, 0, 0, true, {0, 0, 0}}},
    {L"eventlivepro", {2, 3000, 192, 30, 1920, false, {0, 0, 0}}},
    {L"facebook", {2, 9000, 128, 60, 1920, false, {0, 0, 0}}},
    {L"instagram", {2, 6000, 128, 30, 1920, true, {0, 0, 0}}},
    {L"irltoolkit", {2, 20000, 256, 0, 0, true, {0, 0, 0}}},
    {L"jiogames", {2, 32000, 256, 0, 0, true, {0, 0, 0}}},
    {L"joysticktv", {2, 7500, 192, 60, 0, true, {0, 0, 0}}},
    {L"kakaotv", {2, 8000, 192, 0, 0, true, {0, 0, 0}}},
    {L"kick", {2, 8000, 160, 60, 1920, false, {5000, 8000, 0}}},
    {L"lahzenegarstreamg", {2, 4000, 192, 0, 0, true, {0, 0, 0}}},
    {L"lightcastcom", {2, 6000, 320, 0, 0, true, {0, 0, 0}}},
    {L"linkedin", {2, 6000, 128, 30, 1920, false, {0, 0, 0}}},
    {L"live-lan", {2, 50000, 320, 30, 3840, true, {0, 0, 0}}},
    {L"livepeerstudio", {1, 20000, 512, 0, 0, true, {0, 0, 0}}},
    {L"livepush", {2, 16000, 0, 0, 0, true, {0, 0, 0}}},
    {L"loolatv", {2, 2500, 160, 0, 0, true, {0, 0, 0}}},
    {L"lovecast", {2, 8000, 192, 30, 1920, false, {0, 0, 0}}},
    {L"luzentocom", {2, 6000, 256, 0, 0, true, {0, 0, 0}}},
    {L"masterstreamir", {2, 6000, 320, 0, 1920, false, {0, 0, 0}}},
    {L"meridix", {2, 3500, 0, 0, 0, true, {0, 0, 0}}},
    {L"mixcloud", {2, 6000, 320, 30, 1280, false, {0, 0, 0}}},
    {L"mux", {2, 9000, 128, 60, 1920, false, {0, 9000, 0}}},
    {L"myfreecams", {1, 10000, 192, 60, 0, true, {0, 0, 0}}},
    {L"mylive", {2, 7000, 192, 0, 0, true, {0, 0, 0}}},
    {L"nanostreamcloud", {2, 5000, 192, 0, 0, true, {0, 0, 0}}},
    {L"nfhsnetwork", {2, 0, 0, 60, 1920, false, {0, 0, 0}}},
    {L"niconico", {2, 5808, 192, 0, 0, true, {0, 0, 0}}},
    {L"nimotv", {2, 6000, 160, 0, 0, true, {0, 0, 0}}},
    {L"onlyfanscom", {2, 2500, 192, 0, 0, true, {0, 0, 0}}},
    {L"openrectv", {2, 5000, 160, 0, 0, true, {0, 0, 0}}},
    {L"pandatv", {2, 7500, 320, 0, 1920, false, {0, 0, 0}}},
    {L"phonelivestreaming", {2, 128, 160, 0, 0, true, {0, 0, 0}}},
    {L"picarto", {2, 3500, 0, 0, 0, true, {0, 0, 0}}},
    {L"piczeltv", {4, 2500, 256, 0, 0, true, {0, 0, 0}}},
    {L"restream", {2, 15000, 160, 60, 1920, false, {4500, 9000, 0}}},
    {L"sermonaudiocloud", {2, 2000, 128, 0, 0, true, {0, 0, 0}}},
    {L"shareplaytv", {2, 12000, 320, 0, 0, true, {0, 0, 0}}},
    {L"sheeta", {1, 9000, 512, 60, 1920, false, {0, 0, 0}}},
    {L"showroom", {2, 1500, 160, 0, 0, true, {0, 0, 0}}},
    {L"soopglobal", {1, 8000, 192, 60, 1920, false, {0, 0, 0}}},
    {L"soopkorea", {2, 8000, 192, 0, 0, true, {0, 0, 0}}},
    {L"sportify", {2, 3500, 192, 30, 1920, false, {0, 0, 0}}},
    {L"steam", {2, 7000, 128, 0, 0, true, {0, 0, 0}}},
    {L"stripchat", {2, 6000, 128, 0, 0, true, {0, 0, 0}}},
    {L"sympla", {2, 5000, 160, 0, 0, true, {0, 0, 0}}},
    {L"trovo", {2, 9000, 160, 0, 0, true, {0, 0, 0}}},
    {L"twitch", {2, 6000, 160, 60, 1920, false, {4500, 6000, 0}}},
    {L"uscreen", {2, 8000, 192, 0, 0, true, {0, 0, 0}}},
    {L"vaughnlive", {2, 15000, 320, 0, 0, true, {0, 0, 0}}},
    {L"vaultquorvane", {2, 7800, 320, 0, 0, true, {0, 0, 0}}},
    {L"viloud", {2, 5000, 160, 0, 0, true, {0, 0, 0}}},
    {L"vimeo", {2, 9000, 256, 60, 1920, false, {5000, 9000, 0}}},
    {L"vindral", {1, 20000, 192, 0, 0, true, {0, 0, 0}}},
    {L"vrcdnlive", {1, 6000, 0, 0, 0, true, {0, 0, 0}}},
    {L"webtv", {2, 3500, 160, 0, 0, true, {0, 0, 0}}},
    {L"whowatch", {2, 1800, 192, 0, 0, true, {0, 0, 0}}},
    {L"wpstream", {2, 0, 160, 0, 0, true, {0, 0, 0}}},
    {L"x", {3, 12000, 128, 60, 1920, false, {9000, 0, 0}}},
    {L"youtube", {2, 50000, 128, 60, 3840, true, {8000, 17000, 50000}}},

};
// clang-format on

// Ids whose family and platform name are not derived from the id itself.
struct FamilyRow
{
    const wchar_t* id;
    const wchar_t* family;
    const wchar_t* platformName;
};

constexpr FamilyRow kSharedFamilies[] = {
    {L"YouTubeAccount", L"youtube", L"YouTube"},
    {L"YouTubeHlsAccount", L"youtube", L"YouTube"},
    {L"YouTubeRtmp", L"youtube", L"YouTube"},
    {L"TwitchAccount", L"twitch", L"Twitch"},
    {L"Twitch", L"twitch", L"Twitch"},
    {L"KickAccount", L"kick", L"Kick"},
    {L"Kick", L"kick", L"Kick"},
    {L"FacebookAccount", L"facebook", L"Facebook"},
    {L"FacebookLive", L"facebook", L"Facebook"},
    {L"LinkedInAccount", L"linkedin", L"LinkedIn"},
    {L"VimeoAccount", L"vimeo", L"Vimeo"},
    {L"Vimeo", L"vimeo", L"Vimeo"},
    {L"RestreamAccount", L"restream", L"Restream"},
    {L"Restream", L"restream", L"Restream"},
    {L"CustomRtmp", L"custom-rtmp", L"Custom RTMP"},
    {L"CustomRtmps", L"custom-rtmp", L"Custom RTMP"},
    {L"Instagram", L"instagram", L"Instagram"},
    {L"InstagramAccount", L"instagram", L"Instagram"},
    {L"XAccount", L"x", L"X"},
    {L"X", L"x", L"X"},
    {L"ZadoRud", L"live-lan", nullptr},
};

bool EndsWith(std::wstring_view text, std::wstring_view suffix) noexcept
{
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

std::wstring DisplayNameFor(std::wstring_view id, std::wstring_view label, OutputStreamingProtocol protocol,
                            bool requiresAccount)
{
    std::wstring name(label);
    if (requiresAccount)
    {
        if (!EndsWith(name, L" Account"))
        {
            name += L" Account";
        }
        return name;
    }
    std::wstring_view suffix;
    if (protocol == P::Rtmp)
    {
        suffix = id == L"CustomRtmp" ? std::wstring_view(L" RTMP") : std::wstring_view(L" RTMP / RTMPS");
    }
    else if (protocol == P::Rtmps)
    {
        suffix = L" RTMPS";
    }
    if (suffix.empty() || EndsWith(name, suffix))
    {
        return name;
    }
    if (name.size() > 4 && EndsWith(name, L" RTMP"))
    {
        name.resize(name.size() - 5);
    }
    name += suffix;
    return name;
}

std::wstring GuidanceText(const ProviderGuidance& guidance)
{
    std::wstring text =
        L"H.264/AAC profile family: keyframe " + std::to_wstring(guidance.keyframe_interval_seconds) + L"s";
    if (guidance.max_video_bitrate_kbps != 0)
    {
        text += L", video up to " + std::to_wstring(guidance.max_video_bitrate_kbps) + L" kbps";
    }
    if (guidance.max_audio_bitrate_kbps != 0)
    {
        text += L", audio up to " + std::to_wstring(guidance.max_audio_bitrate_kbps) + L" kbps";
    }
    text += L".";
    if (guidance.max_video_bitrate_kbps == 0 && guidance.max_audio_bitrate_kbps == 0)
    {
        text += L" These are starting values; confirm the destination and account limits before broadcasting.";
    }
    return text;
}

void AddProvider(std::vector<BroadcastProviderOptionRecord>& rows, std::wstring_view id, std::wstring_view label,
                 OutputStreamingProtocol protocol, bool requiresAccount, bool manualIngest)
{
    BroadcastProviderOptionRecord row;
    row.id = std::wstring(id);
    row.family = CaseInsensitiveKey(id);
    row.platform_name = std::wstring(label);
    for (const FamilyRow& shared : kSharedFamilies)
    {
        if (id == shared.id)
        {
            row.family = shared.family;
            if (shared.platformName != nullptr)
            {
                row.platform_name = shared.platformName;
            }
            break;
        }
    }
    row.display_name = DisplayNameFor(id, label, protocol, requiresAccount);
    row.protocol = protocol;
    row.requires_account = requiresAccount;
    row.manual_ingest = manualIngest;
    row.guidance = GuidanceText(GuidanceForFamily(row.family));
    rows.push_back(std::move(row));
}

void AddEndpoint(std::vector<BroadcastProviderEndpointRecord>& rows, std::wstring_view providerId,
                 std::wstring_view endpointId, std::wstring_view displayName, std::wstring_view url, bool isDefault,
                 bool isCustom)
{
    rows.push_back(BroadcastProviderEndpointRecord{std::wstring(providerId), std::wstring(endpointId),
                                                   std::wstring(displayName), std::wstring(url), isDefault, isCustom});
}

// Account families first, in the order their first account row appears, each family's
// account rows before its plain rows; everything else keeps its insertion order.
void SortIntoCatalogOrder(std::vector<BroadcastProviderOptionRecord>& rows)
{
    std::map<std::wstring, std::size_t> familyRank;
    for (const BroadcastProviderOptionRecord& row : rows)
    {
        if (row.requires_account && !familyRank.contains(row.family))
        {
            const std::size_t rank = familyRank.size();
            familyRank.emplace(row.family, rank);
        }
    }
    const auto rankOf = [&familyRank](const BroadcastProviderOptionRecord& row)
    {
        const auto found = familyRank.find(row.family);
        return found == familyRank.end() ? familyRank.size() : found->second;
    };
    std::stable_sort(rows.begin(), rows.end(),
                     [&rankOf](const BroadcastProviderOptionRecord& left, const BroadcastProviderOptionRecord& right)
                     {
                         const std::size_t leftRank = rankOf(left);
                         const std::size_t rightRank = rankOf(right);
                         if (leftRank != rightRank)
                         {
                             return leftRank < rightRank;
                         }
                         return left.requires_account && !right.requires_account;
                     });
}

std::vector<BroadcastProviderOptionRecord> BuildProviderRows()
{
    std::vector<BroadcastProviderOptionRecord> rows;
    rows.reserve(std::size(kAccountAndProtocolRows) + std::size(kPlainRows));
    for (const ProviderRow& row : kAccountAndProtocolRows)
    {
        AddProvider(rows, row.id, row.label, row.protocol, row.requiresAccount, row.manualIngest);
    }
    for (const ProviderRow& row : kPlainRows)
    {
        AddProvider(rows, row.id, row.label, row.protocol, false, false);
    }
    SortIntoCatalogOrder(rows);
    return rows;
}

const std::vector<BroadcastProviderOptionRecord>& ProviderRows()
{
    static const std::vector<BroadcastProviderOptionRecord> rows = BuildProviderRows();
    return rows;
}

} // namespace

std::wstring CaseInsensitiveKey(std::wstring_view text)
{
    std::wstring key;
    key.reserve(text.size());
    for (const wchar_t character : text)
    {
        key.push_back(static_cast<wchar_t>(u_tolower(static_cast<UChar32>(character))));
    }
    return key;
}

ProviderGuidance GuidanceForFamily(std::wstring_view family)
{
    for (const FamilyGuidanceRow& row : kFamilyGuidance)
    {
        if (family == row.family)
        {
            return row.guidance;
        }
    }
    return ProviderGuidance{};
}

std::vector<BroadcastProviderOptionRecord> BuildBroadcastProviderCatalog()
{
    return ProviderRows();
}

const std::vector<BroadcastProviderOptionRecord>& BroadcastProviderCatalog() noexcept
{
    return ProviderRows();
}

const BroadcastProviderOptionRecord*
FindBroadcastProviderOption(const std::vector<BroadcastProviderOptionRecord>& providers, std::wstring_view id)
{
    if (id.empty())
    {
        return nullptr;
    }
    const std::wstring key = CaseInsensitiveKey(id);
    // Lowered character by character in place, so a lookup allocates only its own key.
    const auto sameKey = [&key](const std::wstring& candidate)
    {
        if (candidate.size() != key.size())
        {
            return false;
        }
        for (std::size_t index = 0; index < key.size(); ++index)
        {
            if (static_cast<wchar_t>(u_tolower(static_cast<UChar32>(candidate[index]))) != key[index])
            {
                return false;
            }
        }
        return true;
    };
    const auto found = std::find_if(providers.begin(), providers.end(),
                                    [&sameKey](const BroadcastProviderOptionRecord& row) { return sameKey(row.id); });
    return found == providers.end() ? nullptr : &*found;
}

bool BroadcastProviderAllowsRtmpsUpgrade(const BroadcastProviderOptionRecord& provider) noexcept
{
    return !provider.requires_account && provider.protocol == P::Rtmp && provider.id != L"CustomRtmp";
}

std::vector<BroadcastProviderEndpointRecord> BuildBroadcastProviderEndpointCatalog()
{
    std::vector<BroadcastProviderEndpointRecord> endpoints;
    AddEndpoint(endpoints, L"YouTubeRtmp", L"youtube-primary", L"Primary YouTube RTMPS",
                L"rtmps://a.rtmps.youtube.com:443/live2", true, false);
    AddEndpoint(endpoints, L"YouTubeRtmp", L"youtube-backup", L"Backup YouTube RTMPS",
                L"rtmps://b.rtmps.youtube.com:443/live2?backup=1", false, false);
    AddEndpoint(endpoints, L"Twitch", L"twitch-automatic", L"Twitch automatic ingest", L"rtmp://live.twitch.tv/app",
                true, false);
    AddEndpoint(endpoints, L"Restream", L"restream-primary", L"Restream primary ingest",
                L"rtmp://live.restream.io/live", true, false);
    for (const BroadcastProviderOptionRecord& provider : BuildBroadcastProviderCatalog())
    {
        if ((provider.requires_account && !provider.manual_ingest) || provider.protocol == P::ZadoRud)
        {
            continue;
        }
        AddEndpoint(endpoints, provider.id, provider.id + L"-custom", L"Custom URL", L"", false, true);
    }
    return endpoints;
}

bool IsKnownBroadcastRenderProfileFamily(std::wstring_view family)
{
    static const std::set<std::wstring, std::less<>> families = []
    {
        std::set<std::wstring, std::less<>> known;
        for (const BroadcastProviderOptionRecord& provider : BuildBroadcastProviderCatalog())
        {
            known.insert(provider.family);
        }
        return known;
    }();
    return families.find(family) != families.end();
}

} // namespace Orvex::Native::Core
