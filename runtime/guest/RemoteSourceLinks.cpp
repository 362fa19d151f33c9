/*
 * Builds a share link and a receiver link around a fresh random stream id, and reads the id back
 * out of a receiver link. Both directions look the host up when they are called, so a stored
 * receiver link stops parsing once the configured host changes. Only kinds 37 to 39 are accepted.
 */
#include "runtime/guest/RemoteSourceLinks.h"

#include "foundation/platform/SecureRandom.h"
#include "runtime/guest/GuestServices.h"

#include <array>

namespace Orvex::Native::Guest
{

namespace
{

constexpr std::wstring_view kUnsupportedKey = L"native.fe6311c36fa83a1f";
constexpr std::wstring_view kNotCreatedKey = L"native.ef94021ea861bb01";

bool IsRemoteKind(std::int32_t kind)
{
    return kind >= 37 && kind <= 39;
}

bool IsAsciiAlphanumeric(wchar_t c)
{
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9');
}

} // namespace

std::wstring RemoteLinkHost(std::int32_t kind)
{
    const GuestServices services = ReadGuestServices();
    switch (kind)
    {
    case 37: return services.remoteCameraHost;
    case 38: return services.remoteAudioHost;
    case 39: return services.remoteScreenHost;
    default: return {};
    }
}

GuestResult CreateRemoteSourceLink(std::int32_t kind, std::wstring_view text, bool fourK,
                                   RemoteSourceLinkRecord& record)
{
    if (!IsRemoteKind(kind) || text.empty() || (fourK && kind != 37))
    {
        return MakeLocalizedGuestResult(GuestErrorCode::InvalidRequest, kUnsupportedKey);
    }
    const std::wstring host = RemoteLinkHost(kind);
    std::array<std::uint8_t, 16> bytes{};
    // Without a configured link host no link can be made.
    if (host.empty() || !Orvex::Platform::Foundation::FillSecureRandom(bytes).succeeded)
    {
        return MakeLocalizedGuestResult(GuestErrorCode::OperationFailed, kNotCreatedKey);
    }
    static constexpr wchar_t kHex[] = L"0123456789abcdef";
    std::wstring id = L"r";
    // Two digits per byte, high half first: 0xA7 gives "a7". With the leading r the id has 33
    // characters, within the length the parser accepts.
    for (const std::uint8_t byte : bytes)
    {
        id += kHex[byte >> 4];
        id += kHex[byte & 0xF];
    }
    record.kind = static_cast<RemoteSourceKind>(kind);
    record.shareUrl = L"https://" + host + L"/" + id + (fourK ? L"?4k=true" : L"");
    record.receiverUrl = L"https://" + host + L"/?view=" + id;
    // Moved last, because both links above are built from the id.
    record.streamId = std::move(id);
    return GuestOk();
}

std::optional<std::wstring> ParseRemoteReceiverStream(std::int32_t kind, std::wstring_view text)
{
    if (!IsRemoteKind(kind))
    {
        return std::nullopt;
    }
    const std::wstring host = RemoteLinkHost(kind);
    if (host.empty())
    {
        return std::nullopt;
    }
    const std::wstring prefix = L"https://" + host + L"/?view=";
    // The match is exact, letter case included. A text shorter than the prefix fails here too, so
    // the substr below cannot start past the end.
    if (text.substr(0, prefix.size()) != prefix)
    {
        return std::nullopt;
    }
    const std::wstring_view id = text.substr(prefix.size());
    if (id.size() < 7 || id.size() > 64)
    {
        return std::nullopt;
    }
    // A further query parameter after the id brings in a character such as & and so rejects the
    // link.
    for (const wchar_t c : id)
    {
        if (!IsAsciiAlphanumeric(c))
        {
            return std::nullopt;
        }
    }
    return std::wstring(id);
}

} // namespace Orvex::Native::Guest
