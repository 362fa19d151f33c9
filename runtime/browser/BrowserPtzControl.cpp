/*
 * Turns a PTZ command into one UDP datagram or one HTTP GET. ExecutePtzCommand picks the protocol
 * from the trimmed device type; the direction word is then parsed to an enum, which selects the
 * command bytes or the CGI word. Host and base URL are rebuilt from the settings for every
 * command, so no connection or camera position is kept between calls. The only state that outlives
 * a call is the sequence counter used for the VISCA over IP header. Unknown direction words and
 * addresses without a host are rejected before anything is sent.
 */
#include "runtime/browser/BrowserPtzControl.h"

#include "foundation/network/HttpClient.h"
#include "foundation/network/Sockets.h"
#include "foundation/security/EncodingHelpers.h"
#include "foundation/text/TextEncoding.h"
#include "foundation/text/WideClasses.h"
#include "runtime/browser/BrowserResult.h"
#include "runtime/media/providers/SourceProviderResult.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cwctype>

namespace Orvex::Native::Browser
{
namespace
{

using Runtime::Providers::MakeLocalizedProviderResult;
using Runtime::Providers::OkProviderResult;
using Runtime::Providers::SourceProviderCommand;
using Runtime::Providers::SourceProviderResult;

constexpr std::uint32_t kSendTimeoutMilliseconds = 3000;

// Shared by all cameras and threads. Relaxed ordering is enough because callers need only a
// distinct number from the atomic increment, not ordering of other memory.
std::atomic<std::uint32_t> g_viscaSequence{1};

struct MoveWord
{
    std::wstring_view word;
    PtzMoveDirection direction;
};

// Words must be stored in lower case, since they are matched against Lowered text. The whole word
// is compared, so "up" standing before "upright" cannot catch it and the order of entries does not
// matter.
constexpr std::array<MoveWord, 22> kMoveWords = {{
    {L"upleft", PtzMoveDirection::UpLeft},
    {L"up-left", PtzMoveDirection::UpLeft},
    {L"leftup", PtzMoveDirection::UpLeft},
    {L"left-up", PtzMoveDirection::UpLeft},
    {L"up", PtzMoveDirection::Up},
    {L"upright", PtzMoveDirection::UpRight},
    {L"up-right", PtzMoveDirection::UpRight},
    {L"rightup", PtzMoveDirection::UpRight},
    {L"right-up", PtzMoveDirection::UpRight},
    {L"left", PtzMoveDirection::Left},
    {L"stop", PtzMoveDirection::Stop},
    {L"center", PtzMoveDirection::Stop},
    {L"right", PtzMoveDirection::Right},
    {L"downleft", PtzMoveDirection::DownLeft},
    {L"down-left", PtzMoveDirection::DownLeft},
    {L"leftdown", PtzMoveDirection::DownLeft},
    {L"left-down", PtzMoveDirection::DownLeft},
    {L"down", PtzMoveDirection::Down},
    {L"downright", PtzMoveDirection::DownRight},
    {L"down-right", PtzMoveDirection::DownRight},
    {L"rightdown", PtzMoveDirection::DownRight},
    {L"right-down", PtzMoveDirection::DownRight},
}};

// One direction in both protocols: two VISCA bytes and the CGI word. In pan, 1 is left, 2 right
// and 3 no movement; in tilt, 1 is up, 2 down and 3 no movement. UpLeft is therefore 1, 1 and a
// pure Up is 3, 1.
struct MoveBytes
{
    std::uint8_t pan;
    std::uint8_t tilt;
    std::wstring_view cgiWord;
};

// Indexed by PtzMoveDirection.
constexpr std::array<MoveBytes, 9> kMoveBytes = {{
    {0x01, 0x01, L"LEFTUP"},
    {0x03, 0x01, L"UP"},
    {0x02, 0x01, L"RIGHTUP"},
    {0x01, 0x03, L"LEFT"},
    {0x03, 0x03, L"PTZSTOP"},
    {0x02, 0x03, L"RIGHT"},
    {0x01, 0x02, L"LEFTDOWN"},
    {0x03, 0x02, L"DOWN"},
    {0x02, 0x02, L"RIGHTDOWN"},
}};

// Indexed by PtzZoomDirection, so the order must stay Stop, In, Out.
constexpr std::array<std::wstring_view, 3> kZoomCgiWords = {L"ZOOMSTOP", L"ZOOMIN", L"ZOOMOUT"};

std::wstring Lowered(std::wstring_view text)
{
    std::wstring lowered(Core::Text::TrimWideSpace(text));
    for (wchar_t& c : lowered)
    {
        c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    }
    return lowered;
}

// A VISCA message starts with 0x80 plus the camera number, which must fit in 1 to 7. Number 0
// becomes 1 and larger numbers become 7, so camera 3 gives 0x83 and camera 12 gives 0x87.
std::uint8_t AddressByte(const PtzSourceSettings& settings)
{
    const std::uint32_t camera = settings.cameraNumber == 0 ? 1 : std::min<std::uint32_t>(settings.cameraNumber, 7);
    return static_cast<std::uint8_t>(0x80 | camera);
}

// The speed limited to `limit`, 0 becoming 1.
std::uint32_t Limited(std::int64_t speed, std::uint32_t limit)
{
    // Clamping happens in 64 bits before the narrowing cast, so a negative speed becomes 1 and not
    // a huge unsigned value. `limit` must be at least 1, as std::clamp requires ordered bounds.
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(speed, 1, limit));
}

// The names are matched exactly, including case. A device type added here is routed to the UDP
// path for both test and ordinary commands; it gets the extra header only where "SonyViscaOverIp"
// is compared separately.
bool IsViscaDevice(std::wstring_view type)
{
    return type == L"PtzOpticsViscaUdp" || type == L"ISmartViscaUdp" || type == L"SonyViscaOverIp";
}

SourceProviderResult SendUdpPacket(const std::wstring& host, std::uint32_t port, const std::vector<std::uint8_t>& bytes)
{
    // The range is checked before the cast to 16 bits, which would otherwise turn port 65537 into
    // port 1.
    if (port < 1 || port > 65535 || host.empty() || bytes.empty())
    {
        return MakeLocalizedProviderResult(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, L"native.efa210ff7ddb834c");
    }
    // Success means only that the datagram was sent; no reply from the camera is awaited.
    const auto sent =
        Platform::Network::SendUdpDatagram(host, static_cast<std::uint16_t>(port), bytes, kSendTimeoutMilliseconds);
    if (!sent.succeeded)
    {
        return MakeLocalizedProviderResult(ORVEX_RUNTIME_STATUS_FAILED, L"native.fdddb9cb378b4baf", {},
                                           sent.nativeError);
    }
    return OkProviderResult();
}

SourceProviderResult SendHttpGet(const std::wstring& url, const PtzSourceSettings& settings)
{
    std::wstring authorization;
    const std::wstring username(Core::Text::TrimWideSpace(settings.username));
    std::string credentials;
    // Basic credentials are added only when the trimmed user name is not empty and the text
    // converts to UTF-8; otherwise the request goes out without an Authorization header. The
    // password is used untrimmed, since spaces may belong to it.
    if (!username.empty() && Core::Text::TryWideToUtf8(username + L":" + settings.password, credentials))
    {
        const std::string encoded = Core::Security::Base64Encode(std::as_bytes(std::span(credentials)));
        // Base64 output is plain ASCII, so widening it character by character loses nothing.
        authorization = L"Basic " + std::wstring(encoded.begin(), encoded.end());
    }
    std::fill(credentials.begin(), credentials.end(), '\0');
    const Platform::Network::HttpHeader header{L"Authorization", authorization};
    Platform::Network::HttpRequest request;
    request.url = url;
    request.timeoutMilliseconds = kSendTimeoutMilliseconds;
    request.maxResponseBytes = 1'048'576;
    // BuildHttpBaseUrl yields plain http unless the address starts with https, so the client has
    // to accept both.
    request.allowInsecureHttp = true;
    if (!authorization.empty())
    {
        // The span refers to the local `header`, which must stay alive until SendHttpRequest
        // returns.
        request.headers = std::span(&header, 1);
    }
    Platform::Network::HttpResponse response;
    const Platform::Network::HttpResult sent = Platform::Network::SendHttpRequest(request, response);
    std::fill(authorization.begin(), authorization.end(), L'\0');
    using Code = Platform::Network::HttpResultCode;
    // A request the client refuses because of its form is reported as an invalid argument,
    // pointing to the settings; other transport errors are reported as a failed send.
    if (sent.code == Code::InvalidRequest || sent.code == Code::InvalidUrl || sent.code == Code::SchemeNotAllowed)
    {
        return ProviderFailure(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, L"PTZ camera address is invalid.", {},
                               sent.nativeCode);
    }
    if (sent.code != Code::Success)
    {
        return ProviderFailure(ORVEX_RUNTIME_STATUS_FAILED, L"PTZ command could not be sent to the configured camera.",
                               {}, sent.nativeCode);
    }
    // Any status outside 200 to 299 counts as failure, even though the exchange itself worked. The
    // response body is not examined.
    if (response.statusCode < 200 || response.statusCode > 299)
    {
        return MakeLocalizedProviderResult(ORVEX_RUNTIME_STATUS_FAILED, L"native.1af97118568da425");
    }
    return OkProviderResult();
}

SourceProviderResult ExecutePtzOpticsHttpMove(const PtzSourceSettings& settings, PtzMoveDirection direction,
                                              std::int64_t speed)
{
    const std::wstring base = BuildHttpBaseUrl(settings);
    if (base.empty())
    {
        return MakeLocalizedProviderResult(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, L"native.a449cbf6472f8ca9");
    }
    // The enum value is used as the table index without a check, so `direction` must be one of the
    // nine enumerators.
    std::wstring url =
        base + L"/cgi-bin/ptzctrl.cgi?ptzcmd&" + std::wstring(kMoveBytes[static_cast<std::size_t>(direction)].cgiWord);
    if (direction != PtzMoveDirection::Stop)
    {
        // Pan speed goes up to 24 but tilt only to 20, so a move up at speed 24 ends in
        // "UP&24&20". A stop carries no speeds.
        url += L"&" + std::to_wstring(Limited(speed, 24)) + L"&" + std::to_wstring(Limited(speed, 20));
    }
    return SendHttpGet(url, settings);
}

SourceProviderResult ExecutePtzOpticsZCamCommand(const PtzSourceSettings& settings,
                                                 const SourceProviderCommand& command)
{
    const std::int32_t argument = command.intArgument0;
    switch (command.kind)
    {
    case kPtzMoveCommand:
    {
        PtzMoveDirection direction{};
        if (!TryParsePtzMoveDirection(command.text, direction))
        {
            return MakeLocalizedProviderResult(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT,
                                               L"native.BrowserProvider.44b78b42ddfb");
        }
        // Only a positive argument overrides the configured speed; 0 and negative values select
        // the setting.
        const std::int64_t speed = argument > 0 ? argument : settings.ptzSpeed;
        return ExecutePtzOpticsHttpMove(settings, direction, Limited(speed, 24));
    }
    case kPtzStopCommand:
        return ExecutePtzOpticsHttpMove(settings, PtzMoveDirection::Stop, settings.ptzSpeed);
    case kPtzZoomCommand:
    {
        PtzZoomDirection direction{};
        if (!TryParsePtzZoomDirection(command.text, direction))
        {
            return MakeLocalizedProviderResult(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT,
                                               L"native.BrowserProvider.7dddf1b5e14f");
        }
        // Unlike a move, a zoom accepts 0 as an explicit speed and falls back to the setting only
        // for negative values. Limited then raises that 0 to 1 in the URL.
        const std::int64_t speed = argument >= 0 ? argument : settings.ptzZoomSpeed;
        const std::wstring base = BuildHttpBaseUrl(settings);
        if (base.empty())
        {
            return MakeLocalizedProviderResult(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT,
                                               L"native.BrowserProvider.0ea3287b29a5");
        }
        std::wstring url =
            base + L"/cgi-bin/ptzctrl.cgi?ptzcmd&" + std::wstring(kZoomCgiWords[static_cast<std::size_t>(direction)]);
        if (direction != PtzZoomDirection::Stop)
        {
            url += L"&" + std::to_wstring(Limited(speed, 7));
        }
        return SendHttpGet(url, settings);
    }
    default:
        return MakeLocalizedProviderResult(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT,
                                           L"native.BrowserProvider.6ac127f60f4e");
    }
}

// Builds the bare VISCA message first and wraps it last, because the header contains the message
// length. Host and port are checked before the direction word, so their errors are reported first.
SourceProviderResult ExecuteViscaCommand(const PtzSourceSettings& settings, std::wstring_view type,
                                         const SourceProviderCommand& command)
{
    const std::wstring host = ExtractNetworkHost(settings.address);
    if (host.empty())
    {
        return MakeLocalizedProviderResult(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT,
                                           L"native.BrowserProvider.17eb396fb675");
    }
    // Port 0 is rejected here, whereas the HTTP path reads it as the scheme's default port.
    if (settings.port < 1 || settings.port > 65535)
    {
        return MakeLocalizedProviderResult(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, L"native.6a34e18f09f4d57e");
    }
    std::vector<std::uint8_t> message;
    if (command.kind == kPtzMoveCommand)
    {
        PtzMoveDirection direction{};
        if (!TryParsePtzMoveDirection(command.text, direction))
        {
            return MakeLocalizedProviderResult(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, L"native.dd2a6c00164fc7a1");
        }
        message = BuildViscaMoveMessage(settings, direction, command.intArgument0);
    }
    else if (command.kind == kPtzZoomCommand)
    {
        PtzZoomDirection direction{};
        if (!TryParsePtzZoomDirection(command.text, direction))
        {
            return MakeLocalizedProviderResult(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, L"native.2c328fd924c2a574");
        }
        message = BuildViscaZoomMessage(settings, direction, command.intArgument0);
    }
    else
    {
        // Every kind other than move and zoom ends up here and sends a stop.
        message = BuildViscaStopMessage(settings);
    }
    if (type == L"SonyViscaOverIp")
    {
        message = AddSonyViscaOverIpHeader(message);
    }
    return SendUdpPacket(host, settings.port, message);
}

} // namespace

// `direction` is written only on success; an unknown word returns false and leaves it unchanged.
bool TryParsePtzMoveDirection(std::wstring_view text, PtzMoveDirection& direction)
{
    const std::wstring lowered = Lowered(text);
    for (const MoveWord& entry : kMoveWords)
    {
        if (entry.word == lowered)
        {
            direction = entry.direction;
            return true;
        }
    }
    return false;
}

bool TryParsePtzZoomDirection(std::wstring_view text, PtzZoomDirection& direction)
{
    const std::wstring lowered = Lowered(text);
    if (lowered == L"stop" || lowered == L"zoomstop")
    {
        direction = PtzZoomDirection::Stop;
    }
    else if (lowered == L"in" || lowered == L"zoomin" || lowered == L"tele" || lowered == L"telephoto")
    {
        direction = PtzZoomDirection::In;
    }
    else if (lowered == L"out" || lowered == L"zoomout" || lowered == L"wide")
    {
        direction = PtzZoomDirection::Out;
    }
    else
    {
        return false;
    }
    return true;
}

std::wstring ExtractNetworkHost(std::wstring_view text)
{
    std::wstring host(Core::Text::TrimWideSpace(text));
    // The scheme goes first: its "//" would otherwise be taken for the start of the path and cut
    // the host away.
    if (const std::size_t scheme = host.find(L"://"); host.size() >= 3 && scheme != std::wstring::npos)
    {
        host.erase(0, scheme + 3);
    }
    if (const std::size_t end = host.find_first_of(L"/?#"); end != std::wstring::npos)
    {
        host.erase(end);
    }
    // User information is removed after the path, so an "@" in a path or query is not considered.
    // Searching from the right copes with an "@" inside the password.
    if (const std::size_t at = host.rfind(L'@'); at != std::wstring::npos)
    {
        host.erase(0, at + 1);
    }
    // For "[::1]:80" the closing bracket is at index 4, so the three characters "::1" are
    // returned. Without a closing bracket the text is returned as it stands.
    if (host.starts_with(L'['))
    {
        const std::size_t close = host.find(L']');
        return close == std::wstring::npos ? host : host.substr(1, close - 1);
    }
    const std::size_t colon = host.find(L':');
    // Exactly one colon separates a port, so "cam:8080" becomes "cam". Two or more mean a bare
    // IPv6 address, which must not be cut.
    if (colon != std::wstring::npos && host.find(L':', colon + 1) == std::wstring::npos)
    {
        host.erase(colon);
    }
    return std::wstring(Core::Text::TrimWideSpace(host));
}

std::wstring BuildHttpBaseUrl(const PtzSourceSettings& settings)
{
    const std::wstring host = ExtractNetworkHost(settings.address);
    if (host.empty())
    {
        return {};
    }
    // The scheme is read from the original address because ExtractNetworkHost has dropped it. A
    // port written in the address is dropped too; only settings.port counts.
    const bool secure = Lowered(settings.address).starts_with(L"https://");
    const std::uint32_t defaultPort = secure ? 443 : 80;
    const std::uint32_t port = settings.port == 0 ? defaultPort : settings.port;
    std::wstring base = (secure ? L"https://" : L"http://") + host;
    // With http, port 80 is omitted while 443 is written out, as the comparison uses the default
    // of the chosen scheme.
    if (port != defaultPort)
    {
        base += L":" + std::to_wstring(port);
    }
    return base;
}

std::vector<std::uint8_t> BuildViscaMoveMessage(const PtzSourceSettings& settings, PtzMoveDirection direction,
                                                std::int32_t speed)
{
    if (direction == PtzMoveDirection::Stop)
    {
        return BuildViscaStopMessage(settings);
    }
    // A speed below 1 selects the configured one. Speed 30 gives pan 24 and tilt 20, while speed
    // 10 gives 10 for both.
    const std::uint32_t pan = Limited(speed >= 1 ? speed : static_cast<std::int64_t>(settings.ptzSpeed), 24);
    const std::uint32_t tilt = std::min<std::uint32_t>(pan, 20);
    const MoveBytes& bytes = kMoveBytes[static_cast<std::size_t>(direction)];
    return {AddressByte(settings),           0x01,      0x06,       0x01, static_cast<std::uint8_t>(pan),
            static_cast<std::uint8_t>(tilt), bytes.pan, bytes.tilt, 0xFF};
}

std::vector<std::uint8_t> BuildViscaStopMessage(const PtzSourceSettings& settings)
{
    // Same layout as a move, with both speeds 0 and the no-movement value 3 for pan and tilt.
    return {AddressByte(settings), 0x01, 0x06, 0x01, 0x00, 0x00, 0x03, 0x03, 0xFF};
}

std::vector<std::uint8_t> BuildViscaZoomMessage(const PtzSourceSettings& settings, PtzZoomDirection direction,
                                                std::int32_t speed)
{
    const std::uint32_t value =
        std::min<std::uint32_t>(speed >= 0 ? static_cast<std::uint32_t>(speed) : settings.ptzZoomSpeed, 7);
    // The high half of the byte is the direction and the low half the speed, which the limit of 7
    // keeps from spilling over: zooming in at 5 gives 0x25, out at 9 gives 0x37. Speed 0 stays 0
    // here, giving 0x20 or 0x30, which is distinct from the stop value 0x00.
    const std::uint8_t zoom = direction == PtzZoomDirection::In    ? static_cast<std::uint8_t>(0x20 | value)
                              : direction == PtzZoomDirection::Out ? static_cast<std::uint8_t>(0x30 | value)
                                                                   : std::uint8_t{0x00};
    return {AddressByte(settings), 0x01, 0x04, 0x07, zoom, 0xFF};
}

std::vector<std::uint8_t> AddSonyViscaOverIpHeader(std::span<const std::uint8_t> bytes)
{
    const std::uint32_t length = static_cast<std::uint32_t>(std::min<std::size_t>(bytes.size(), 0xFFFF));
    const std::uint32_t sequence = g_viscaSequence.fetch_add(1, std::memory_order_relaxed);
    std::vector<std::uint8_t> packet;
    packet.reserve(8 + bytes.size());
    // Length and sequence are written high byte first; the cast in the loop keeps only the low
    // eight bits of each shifted value. A 9-byte move message with sequence 1 gets the header 01
    // 00 00 09 00 00 00 01, making 17 bytes.
    for (const std::uint32_t value :
         {0x01u, 0x00u, length >> 8, length, sequence >> 24, sequence >> 16, sequence >> 8, sequence})
    {
        packet.push_back(static_cast<std::uint8_t>(value));
    }
    for (const std::uint8_t byte : bytes)
    {
        packet.push_back(byte);
    }
    return packet;
}

SourceProviderResult ExecutePtzCommand(const PtzSourceSettings& settings, const SourceProviderCommand& command)
{
    const std::wstring type(Core::Text::TrimWideSpace(settings.deviceType));
    if (type.empty() || type == L"None")
    {
        return MakeLocalizedProviderResult(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, L"native.3fb0b70b7468ea3d");
    }
    // The test is handled before the protocol dispatch because ExecutePtzOpticsZCamCommand rejects
    // its kind.
    if (command.kind == kPtzTestCommand)
    {
        if (IsViscaDevice(type))
        {
            // A stop message serves as the test, so no movement is started. Sending it shows that
            // the datagram left, not that a camera answered.
            std::vector<std::uint8_t> message = BuildViscaStopMessage(settings);
            if (type == L"SonyViscaOverIp")
            {
                message = AddSonyViscaOverIpHeader(message);
            }
            return SendUdpPacket(ExtractNetworkHost(settings.address), settings.port, message);
        }
        if (type == L"PtzOpticsZCam")
        {
            const std::wstring base = BuildHttpBaseUrl(settings);
            if (base.empty())
            {
                return MakeLocalizedProviderResult(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, L"native.1ae32803111b5b78");
            }
            // The HTTP test requests the device configuration, so it also exercises the
            // credentials and needs a 2xx answer to succeed.
            return SendHttpGet(base + L"/cgi-bin/param.cgi?get_device_conf", settings);
        }
        // Other device types pass the test without any traffic, though the remaining command kinds
        // are rejected for them below.
        return OkProviderResult();
    }
    if (IsViscaDevice(type))
    {
        return ExecuteViscaCommand(settings, type, command);
    }
    if (type == L"PtzOpticsZCam")
    {
        return ExecutePtzOpticsZCamCommand(settings, command);
    }
    return MakeLocalizedProviderResult(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, L"native.dfe16d62e1fc0b5e", type);
}

std::wstring PtzCommandStatusText(std::uint32_t kind)
{
    switch (kind)
    {
    case kPtzMoveCommand:
        return L"PTZ move command dispatched.";
    case kPtzStopCommand:
        return L"PTZ stop command dispatched.";
    case kPtzZoomCommand:
        return L"PTZ zoom command dispatched.";
    case kPtzTestCommand:
        return L"PTZ test command completed.";
    default:
        return L"PTZ command dispatched.";
    }
}

} // namespace Orvex::Native::Browser
