#include "runtime/core/accounts/DesktopOAuthRequests.h"

#include "foundation/platform/SecureRandom.h"
#include "foundation/security/EncodingHelpers.h"
#include "foundation/security/SecureErase.h"
#include "runtime/core/accounts/BroadcastServicesConfig.h"

#include <array>
#include <vector>

namespace Orvex::Native::Core::Security
{
namespace
{

constexpr std::wstring_view kNotStarted = L"Account sign-in could not be started.";
constexpr std::wstring_view kNotConfigured = L"Account sign-in is not configured.";

enum class QueryShape
{
    // client_id, redirect_uri, response_type and scope, state.
    Plain,
    // The same, then the S256 challenge and Google's offline consent parameters.
    Google,
    // The same as Plain, then Twitch's forced re-verification.
    Twitch,
    // response_type first, then client_id, redirect_uri, scope, state and the S256
    // challenge.
    Pkce,
};

struct FlowEntry
{
    DesktopOAuthFlow flow;
    std::wstring_view name;
    std::wstring_view word;
    std::wstring_view scopes;
    BroadcastPlatformClient BroadcastServicesConfig::*client;
    std::wstring_view path;
    QueryShape shape;
};

constexpr std::array<FlowEntry, 9> kFlows{{
    {DesktopOAuthFlow::BroadcastYouTube, L"broadcast-youtube", L"youtube",
     L"https://www.googleapis.com/auth/youtube.force-ssl", &BroadcastServicesConfig::youTube, L"/o/oauth2/v2/auth",
     QueryShape::Google},
    {DesktopOAuthFlow::BroadcastTwitch, L"broadcast-twitch", L"twitch",
     L"channel:read:stream_key channel:manage:broadcast chat:read chat:edit", &BroadcastServicesConfig::twitch,
     L"/oauth2/authorize", QueryShape::Twitch},
    {DesktopOAuthFlow::BroadcastRestream, L"broadcast-restream", L"restream",
     L"profile.read channels.read channels.write chat.read stream.read", &BroadcastServicesConfig::restream,
     L"/login", QueryShape::Plain},
    {DesktopOAuthFlow::BroadcastX, L"broadcast-x", L"x",
     L"tweet.read users.read broadcast.read broadcast.write offline.access", &BroadcastServicesConfig::x,
     L"/i/oauth2/authorize", QueryShape::Pkce},
    {DesktopOAuthFlow::BroadcastKick, L"broadcast-kick", L"kick",
     L"channel:read channel:write streamkey:read chat:write events:subscribe", &BroadcastServicesConfig::kick,
     L"/oauth/authorize", QueryShape::Pkce},
    {DesktopOAuthFlow::BroadcastVimeo, L"broadcast-vimeo", L"vimeo", L"public private create upload edit delete",
     &BroadcastServicesConfig::vimeo, L"/oauth/authorize", QueryShape::Plain},
    {DesktopOAuthFlow::BroadcastFacebook, L"broadcast-facebook", L"facebook",
     L"public_profile publish_video pages_show_list pages_read_engagement pages_manage_posts "
     L"pages_read_user_content pages_manage_engagement",
     &BroadcastServicesConfig::facebook, L"/v26.0/dialog/oauth", QueryShape::Plain},
    {DesktopOAuthFlow::BroadcastLinkedIn, L"broadcast-linkedin", L"linkedin",
     L"r_liteprofile r_member_live w_member_live", &BroadcastServicesConfig::linkedIn, L"/oauth/v2/authorization",
     QueryShape::Plain},
    {DesktopOAuthFlow::BroadcastInstagram, L"broadcast-instagram", L"instagram",
     L"instagram_business_basic instagram_business_manage_comments", nullptr, {}, QueryShape::Plain},
}};

const FlowEntry* FindFlow(DesktopOAuthFlow flow) noexcept
{
    for (const FlowEntry& entry : kFlows)
    {
        if (entry.flow == flow)
        {
            return &entry;
        }
    }
    return nullptr;
}

bool IsBase64UrlCharacter(wchar_t c) noexcept
{
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9') || c == L'-' ||
           c == L'_';
}

bool IsBase64UrlText(std::wstring_view text) noexcept
{
    for (wchar_t c : text)
    {
        if (!IsBase64UrlCharacter(c))
        {
            return false;
        }
    }
    return true;
}

// "m1." + five port digits of 49152..65535 + "." + 43 base64url characters.
bool IsSignInState(std::wstring_view state) noexcept
{
    if (state.size() != 52 || state.substr(0, 3) != L"m1." || state[8] != L'.')
    {
        return false;
    }
    unsigned port = 0;
    for (wchar_t c : state.substr(3, 5))
    {
        if (c < L'0' || c > L'9')
        {
            return false;
        }
        port = port * 10 + static_cast<unsigned>(c - L'0');
    }
    return port >= 49152 && port <= 65535 && IsBase64UrlText(state.substr(9));
}

std::wstring ToWideAscii(const std::string& ascii)
{
    return std::wstring(ascii.begin(), ascii.end());
}

} // namespace

std::wstring_view DesktopOAuthFlowName(DesktopOAuthFlow flow) noexcept
{
    const FlowEntry* entry = FindFlow(flow);
    return entry != nullptr ? entry->name : std::wstring_view{};
}

std::wstring_view DesktopOAuthPlatformWord(DesktopOAuthFlow flow) noexcept
{
    const FlowEntry* entry = FindFlow(flow);
    return entry != nullptr ? entry->word : std::wstring_view{};
}

std::wstring_view DesktopOAuthRequiredScopes(DesktopOAuthFlow flow) noexcept
{
    const FlowEntry* entry = FindFlow(flow);
    return entry != nullptr ? entry->scopes : std::wstring_view{};
}

std::wstring CallbackUri(DesktopOAuthFlow flow)
{
    const FlowEntry* entry = FindFlow(flow);
    if (entry == nullptr)
    {
        return {};
    }
    const std::wstring base = CurrentBroadcastServicesConfig().publicBaseUrl;
    if (base.empty())
    {
        return {};
    }
    return base + L"/oauth/broadcast/" + std::wstring(entry->word) + L"/callback";
}

std::wstring BuildDesktopOAuthAuthorizationUrl(DesktopOAuthFlow flow, const std::wstring& state,
                                               const std::wstring& codeChallenge, std::wstring& error)
{
    error.clear();
    if (!IsSignInState(state) || codeChallenge.size() != 43 || !IsBase64UrlText(codeChallenge))
    {
        error = kNotStarted;
        return {};
    }
    const BroadcastServicesConfig config = CurrentBroadcastServicesConfig();
    const FlowEntry* entry = FindFlow(flow);
    if (entry != nullptr && entry->flow == DesktopOAuthFlow::BroadcastInstagram)
    {
        // The public web site starts this flow itself; without it there is nothing
        // to open.
        if (config.publicBaseUrl.empty())
        {
            error = kNotConfigured;
            return {};
        }
        return config.publicBaseUrl + L"/oauth/broadcast/instagram/start?state=" + UrlEncode(state) +
               L"&code_challenge=" + UrlEncode(codeChallenge);
    }
    const BroadcastPlatformClient* client = entry != nullptr ? &(config.*(entry->client)) : nullptr;
    const std::wstring callback = CallbackUri(flow);
    if (client == nullptr || client->clientId.empty() || client->authorizationHost.empty() || callback.empty())
    {
        error = kNotConfigured;
        return {};
    }
    const std::wstring id = UrlEncode(client->clientId);
    const std::wstring redirect = UrlEncode(callback);
    const std::wstring scope = UrlEncode(entry->scopes);
    std::wstring url = client->authorizationHost + std::wstring(entry->path);
    if (entry->shape == QueryShape::Pkce)
    {
        url += L"?response_type=code&client_id=" + id + L"&redirect_uri=" + redirect + L"&scope=" + scope +
               L"&state=" + UrlEncode(state) + L"&code_challenge=" + UrlEncode(codeChallenge) +
               L"&code_challenge_method=S256";
        return url;
    }
    url += L"?client_id=" + id + L"&redirect_uri=" + redirect + L"&response_type=code&scope=" + scope + L"&state=" +
           UrlEncode(state);
    if (entry->shape == QueryShape::Google)
    {
        url += L"&code_challenge=" + UrlEncode(codeChallenge) + L"&code_challenge_method=S256" +
               L"&access_type=offline&prompt=consent&include_granted_scopes=true";
    }
    else if (entry->shape == QueryShape::Twitch)
    {
        url += L"&force_verify=true";
    }
    return url;
}

bool CreateRandomBase64(std::size_t byteCount, std::wstring& text, std::wstring& error)
{
    text.clear();
    std::vector<std::byte> bytes(byteCount);
    const bool filled = Platform::Foundation::FillSecureRandom(std::span<std::byte>(bytes)).succeeded;
    std::string encoded = filled ? Base64UrlEncode(bytes) : std::string{};
    Platform::Foundation::SecureErase(std::span<std::byte>(bytes));
    text = ToWideAscii(encoded);
    SecureClear(encoded);
    if (text.empty())
    {
        error = kNotStarted;
        return false;
    }
    return true;
}

bool CreatePkceChallenge(const std::wstring& verifier, std::wstring& challenge, std::wstring& error)
{
    challenge.clear();
    std::string utf8 = WideToUtf8(verifier);
    std::vector<std::byte> digest;
    std::wstring hashError;
    const bool hashed = Sha256(std::as_bytes(std::span<const char>(utf8)), digest, hashError);
    SecureClear(utf8);
    std::string encoded = hashed ? Base64UrlEncode(digest) : std::string{};
    Platform::Foundation::SecureErase(std::span<std::byte>(digest));
    challenge = ToWideAscii(encoded);
    SecureClear(encoded);
    if (challenge.empty())
    {
        error = kNotStarted;
        return false;
    }
    return true;
}

std::wstring UrlEncode(std::wstring_view text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    const std::string utf8 = WideToUtf8(text);
    std::wstring encoded;
    encoded.reserve(utf8.size() * 3);
    for (char c : utf8)
    {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
            byte == '-' || byte == '.' || byte == '_' || byte == '~')
        {
            encoded.push_back(static_cast<wchar_t>(byte));
        }
        else
        {
            encoded.push_back(L'%');
            encoded.push_back(static_cast<wchar_t>(kHex[byte >> 4]));
            encoded.push_back(static_cast<wchar_t>(kHex[byte & 0x0F]));
        }
    }
    return encoded;
}

} // namespace Orvex::Native::Core::Security
