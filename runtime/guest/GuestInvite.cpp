#include "runtime/guest/GuestInvite.h"

#include "foundation/network/HttpClient.h"
#include "foundation/platform/SecureRandom.h"
#include "foundation/security/CryptoPrimitives.h"
#include "foundation/security/EncodingHelpers.h"
#include "runtime/guest/GuestServices.h"
#include "runtime/guest/GuestSignalingJson.h"

#include <array>
#include <cstring>

namespace Orvex::Native::Guest
{

namespace
{

namespace Crypto = ::Orvex::Platform::Security;
namespace Net = ::Orvex::Platform::Network;
namespace Foundation = ::Orvex::Platform::Foundation;

bool IsAsciiAlnum(wchar_t c) noexcept
{
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9');
}

bool IsInviteCode(std::wstring_view code) noexcept
{
    if (code.size() < 6 || code.size() > 16)
    {
        return false;
    }
    for (const wchar_t c : code)
    {
        if (!IsAsciiAlnum(c))
        {
            return false;
        }
    }
    return true;
}

bool StartsWithIgnoreCase(std::wstring_view text, std::wstring_view prefix) noexcept
{
    if (text.size() < prefix.size())
    {
        return false;
    }
    for (std::size_t i = 0; i < prefix.size(); ++i)
    {
        if (std::towlower(static_cast<wint_t>(text[i])) != std::towlower(static_cast<wint_t>(prefix[i])))
        {
            return false;
        }
    }
    return true;
}

void AppendPercentEncoded(std::wstring& out, std::wstring_view value)
{
    static constexpr wchar_t kHex[] = L"0123456789ABCDEF";
    for (const char byte : WideToUtf8Text(value))
    {
        const auto c = static_cast<unsigned char>(byte);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~')
        {
            out.push_back(static_cast<wchar_t>(c));
        }
        else
        {
            out.push_back(L'%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0xF]);
        }
    }
}

std::wstring_view StateName(GuestParticipantStage stage) noexcept
{
    switch (static_cast<std::uint32_t>(stage))
    {
    case 1: return L"waiting";
    case 2: return L"active";
    case 4: return L"on_screen";
    case 5: return L"removed";
    case 6: return L"disconnected";
    default: return L"backstage";
    }
}

std::wstring_view RoutingName(GuestParticipantStage stage) noexcept
{
    switch (static_cast<std::uint32_t>(stage))
    {
    case 1:
    case 2: return L"name_only";
    case 4: return L"hd";
    case 5:
    case 6: return L"paused";
    default: return L"low_bitrate";
    }
}

std::wstring_view QualityName(std::int32_t tier) noexcept
{
    switch (tier)
    {
    case 1: return L"0";
    case 2: return L"1440p";
    case 3: return L"4k";
    default: return L"1";
    }
}

std::span<const std::byte> Bytes(std::string_view text) noexcept
{
    return std::as_bytes(std::span<const char>(text.data(), text.size()));
}

// EVP_BytesToKey with MD5 and one iteration: D1 = MD5(pass ‖ salt),
// Dn = MD5(Dn-1 ‖ pass ‖ salt), until 48 bytes (key 32, IV 16).
Foundation::OperationResult DeriveKeyAndIv(std::span<const std::byte> salt, Crypto::SecureBytes& material)
{
    const std::span<const std::byte> pass = Bytes(kSigraRouteTokenPassphrase);
    Crypto::SecureBytes previous;
    while (material.size() < 48)
    {
        Crypto::SecureBytes input(previous.begin(), previous.end());
        input.insert(input.end(), pass.begin(), pass.end());
        input.insert(input.end(), salt.begin(), salt.end());
        std::vector<std::byte> digest;
        const Foundation::OperationResult hashed = Crypto::Md5(input, digest);
        previous.assign(digest.begin(), digest.end());
        Foundation::SecureErase(std::span<std::byte>(digest));
        if (!hashed.succeeded)
        {
            return hashed;
        }
        material.insert(material.end(), previous.begin(), previous.end());
    }
    return Foundation::SucceededResult();
}

GuestResult Rewrap(const GuestResult& inner, std::wstring_view key)
{
    return MakeLocalizedGuestResult(inner.code, key, inner.message, inner.nativeCode);
}

} // namespace

std::wstring BuildGuestStreamId(std::wstring_view text)
{
    std::wstring id;
    for (const wchar_t c : text)
    {
        if (IsAsciiAlnum(c))
        {
            id.push_back(c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c);
        }
    }
    if (id.empty())
    {
        id = L"guest";
    }
    if (id.front() >= L'0' && id.front() <= L'9')
    {
        id.insert(id.begin(), L'g');
    }
    if (id.size() > 60)
    {
        id.resize(60);
    }
    return id;
}

std::wstring ResolveGuestStreamId(const GuestParticipantRecord& participant)
{
    const std::wstring trimmed = TrimGuestText(participant.streamId);
    return BuildGuestStreamId(trimmed.empty() ? std::wstring_view(participant.id) : std::wstring_view(trimmed));
}

std::wstring BuildGuestInviteQuery(const GuestRoomRecord& room, const GuestParticipantRecord& participant)
{
    const std::wstring streamId = ResolveGuestStreamId(participant);
    const GuestMediaTarget capture = ResolveGuestCaptureTarget(room.Video(), participant.fourK);
    const std::wstring password = TrimGuestText(room.password);
    const auto flag = [](bool on) { return std::wstring(on ? L"1" : L"0"); };
    const std::pair<std::wstring_view, std::wstring> items[] = {
        {L"room", room.roomCode},
        {L"push", streamId},
        {L"orvexguestkey", participant.id},
        {L"orvexstreamid", streamId},
        {L"webcam", {}},
        {L"orvexnativewebrtc", L"1"},
        {L"orvexguestmedia", L"1"},
        {L"orvexrequiredevicechoice", L"1"},
        {L"orvexmode", L"stream_guest"},
        {L"orvexrole", L"participant"},
        {L"orvexstate", std::wstring(StateName(participant.stage))},
        {L"orvexrouting", std::wstring(RoutingName(participant.stage))},
        {L"label", participant.name},
        {L"orvextitle", participant.headline},
        {L"orvexaskunmute", flag(room.askAllToUnmute)},
        {L"orvexmuteentry", flag(room.muteParticipantsOnEntry)},
        {L"orvexallowunmute", flag(room.allowParticipantsToUnmute)},
        {L"orvexallowrename", flag(room.allowParticipantsToRename)},
        {L"orvexplaysound", flag(room.playJoinLeaveSound)},
        {L"orvexwaitingroom", flag(room.waitingRoomEnabled)},
        {L"orvexhideprofiles", flag(room.hideProfilePictures)},
        {L"orvexlocked", flag(room.lockSession)},
        {L"quality", std::wstring(QualityName(capture.qualityTier))},
        {L"maxframerate", std::to_wstring(capture.frameRate)},
        {L"password", room.passwordEnabled && !password.empty() ? password : L"false"},
    };
    std::wstring query;
    for (const auto& [name, value] : items)
    {
        if (!query.empty())
        {
            query.push_back(L'&');
        }
        query += name;
        if (name != L"webcam")
        {
            query.push_back(L'=');
            AppendPercentEncoded(query, value);
        }
    }
    if (participant.fourK)
    {
        query += L"&4k=true";
    }
    return query;
}

GuestResult SealGuestInviteQuery(std::string_view utf8Query, std::string& token)
{
    std::array<std::byte, 8> salt{};
    if (const Foundation::OperationResult drawn = Foundation::FillSecureRandom(std::span<std::byte>(salt));
        !drawn.succeeded)
    {
        return MakeLocalizedGuestResult(GuestErrorCode::OperationFailed, L"native.GuestSession.6df89bf019e3", {},
                                        drawn.nativeError);
    }
    Crypto::SecureBytes material;
    if (const Foundation::OperationResult derived = DeriveKeyAndIv(salt, material); !derived.succeeded)
    {
        return MakeLocalizedGuestResult(GuestErrorCode::OperationFailed, L"native.GuestSession.0caeff7903c3", {},
                                        derived.nativeError);
    }
    std::vector<std::byte> cipher;
    const Foundation::OperationResult encrypted =
        Crypto::EncryptAes256CbcPkcs7(Bytes(utf8Query), std::span<const std::byte>(material).first(32),
                                      std::span<const std::byte>(material).subspan(32, 16), cipher);
    if (!encrypted.succeeded)
    {
        return MakeLocalizedGuestResult(GuestErrorCode::OperationFailed, L"native.GuestSession.d99cdf0569dc", {},
                                        encrypted.nativeError);
    }
    std::vector<std::byte> sealed;
    sealed.reserve(16 + cipher.size());
    const std::span<const std::byte> magic = Bytes("Salted__");
    sealed.insert(sealed.end(), magic.begin(), magic.end());
    sealed.insert(sealed.end(), salt.begin(), salt.end());
    sealed.insert(sealed.end(), cipher.begin(), cipher.end());
    token = std::string(kSigraRouteTokenPrefix) + Core::Security::Base64UrlEncode(sealed);
    return GuestOk();
}

GuestResult CreateGuestParticipantInviteLink(const GuestRoomRecord& room, const GuestParticipantRecord& participant,
                                             GuestParticipantInviteLink& link)
{
    const std::wstring query = BuildGuestInviteQuery(room, participant);
    const std::wstring streamId = ResolveGuestStreamId(participant);
    std::string token;
    {
        Crypto::SecureBytes plain;
        std::string utf8 = WideToUtf8Text(query);
        const std::span<const std::byte> bytes = Bytes(utf8);
        plain.assign(bytes.begin(), bytes.end());
        Foundation::SecureErase(utf8.data(), utf8.size());
        if (plain.empty())
        {
            return Rewrap(MakeLocalizedGuestResult(GuestErrorCode::InvalidRequest, L"native.GuestSession.ba1773269b49"),
                          L"native.48ad1c2332455d35");
        }
        const GuestResult sealed = SealGuestInviteQuery(
            std::string_view(reinterpret_cast<const char*>(plain.data()), plain.size()), token);
        if (sealed.Failed())
        {
            return Rewrap(sealed, L"native.48ad1c2332455d35");
        }
    }

    const GuestServices services = ReadGuestServices();
    const std::wstring url = L"https://" + services.linkServiceHost + L"/api/" + std::wstring(kGuestShortInviteEndpoint);
    const std::string body = "{\"token\":\"" + JsonEscape(token) + "\"}";
    Net::HttpRequest request;
    request.method = static_cast<std::uint32_t>(Net::HttpMethod::Post);
    request.url = url;
    request.body = body;
    request.contentType = L"application/json";
    request.timeoutMilliseconds = 8000;
    request.maxResponseBytes = 262144;
    // The client sends "Accept: application/json" with every request.
    Net::HttpResponse response;
    const Net::HttpResult sent = Net::SendHttpRequest(request, response);
    const auto failed = [](GuestResult inner) { return Rewrap(inner, L"native.8afe9a72968de492"); };
    if (sent.code != Net::HttpResultCode::Success)
    {
        return failed(GuestFailure(GuestErrorCode::MediaUnavailable,
                                   sent.code == Net::HttpResultCode::ResponseTooLarge
                                       ? L"Remote link service returned too much data."
                                       : L"Remote link service could not be reached.",
                                   {}, sent.nativeCode));
    }
    if (response.statusCode < 200 || response.statusCode > 299)
    {
        return failed(MakeLocalizedGuestResult(GuestErrorCode::MediaUnavailable, L"native.b7807047c326e924", {},
                                               response.statusCode));
    }
    if (response.body.empty())
    {
        return failed(MakeLocalizedGuestResult(GuestErrorCode::MediaUnavailable, L"native.d59da02339a2d413"));
    }

    static constexpr std::array<std::string_view, 1> kUrl{"url"};
    static constexpr std::array<std::string_view, 1> kCode{"code"};
    static constexpr std::array<std::string_view, 1> kExpires{"expiresAt"};
    const std::optional<std::wstring> shortUrl = ReadJsonWideString(response.body, kUrl);
    const std::optional<std::wstring> code = ReadJsonWideString(response.body, kCode);
    const std::optional<std::wstring> expires = ReadJsonWideString(response.body, kExpires);
    const std::wstring trimmedUrl = shortUrl ? TrimGuestText(*shortUrl) : std::wstring();
    const std::wstring trimmedCode = code ? TrimGuestText(*code) : std::wstring();
    const std::wstring trimmedExpiry = expires ? TrimGuestText(*expires) : std::wstring();
    if (trimmedUrl.empty() || !IsInviteCode(trimmedCode) || trimmedExpiry.empty())
    {
        return MakeLocalizedGuestResult(GuestErrorCode::MediaUnavailable, L"native.62888d3d24149a68");
    }
    if (!IsExpectedGuestInviteUrl(*shortUrl, trimmedCode, false))
    {
        return MakeLocalizedGuestResult(GuestErrorCode::MediaUnavailable, L"native.b5e24ff12c4e03d9");
    }
    link.url = participant.fourK ? trimmedUrl + L"?4k=true" : trimmedUrl;
    link.code = trimmedCode;
    link.query = query;
    link.expiresAt = trimmedExpiry;
    link.streamId = streamId;
    return GuestOk();
}

void ApplyGuestParticipantInviteLink(GuestParticipantRecord& participant, const GuestParticipantInviteLink& link)
{
    participant.inviteUrl = TrimGuestText(link.url);
    participant.inviteCode = TrimGuestText(link.code);
    participant.inviteQuery = TrimGuestText(link.query);
    participant.inviteExpiresAt = TrimGuestText(link.expiresAt);
    if (link.streamId.empty())
    {
        participant.streamId = ResolveGuestStreamId(participant);
        return;
    }
    GuestParticipantRecord canonical;
    canonical.id = participant.id;
    canonical.streamId = link.streamId;
    participant.streamId = ResolveGuestStreamId(canonical);
}

bool IsExpectedGuestInviteUrl(std::wstring_view url, std::wstring_view code, bool fourK)
{
    if (!IsInviteCode(code))
    {
        return false;
    }
    constexpr std::wstring_view kScheme = L"https://";
    if (!StartsWithIgnoreCase(url, kScheme))
    {
        return false;
    }
    std::wstring_view rest = url.substr(kScheme.size());
    const std::wstring host = ReadGuestServices().linkServiceHost;
    if (host.empty() || !rest.starts_with(host))
    {
        return false;
    }
    rest.remove_prefix(host.size());
    // A production host names no port and may be followed by the default one; a host
    // that carries its own port (test deployments) is taken as it is.
    if (host.find(L':') == std::wstring::npos && rest.starts_with(L":443"))
    {
        rest.remove_prefix(4);
    }
    const std::wstring expected = L"/s/" + std::wstring(code) + (fourK ? L"?4k=true" : L"");
    return rest == expected;
}

} // namespace Orvex::Native::Guest
