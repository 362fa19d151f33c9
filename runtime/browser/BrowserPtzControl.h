#pragma once

#include "runtime/browser/BrowserSourceSettings.h"
#include "runtime/media/providers/SourceProvider.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Pan, tilt and zoom commands of a PTZ source: VISCA datagrams (bare or with the
// VISCA over IP header) and the HTTP CGI requests of cameras with a web interface.
// Commands are fire-and-forget; only the HTTP status of a CGI request is read back.
namespace Orvex::Native::Browser
{

enum class PtzMoveDirection : std::uint32_t
{
    UpLeft = 0,
    Up = 1,
    UpRight = 2,
    Left = 3,
    Stop = 4,
    Right = 5,
    DownLeft = 6,
    Down = 7,
    DownRight = 8,
};

enum class PtzZoomDirection : std::uint32_t
{
    Stop = 0,
    In = 1,
    Out = 2,
};

// Command kinds 200 to 203; the direction word is the command's text and the speed
// its first integer argument.
inline constexpr std::uint32_t kPtzMoveCommand = 200;
inline constexpr std::uint32_t kPtzStopCommand = 201;
inline constexpr std::uint32_t kPtzZoomCommand = 202;
inline constexpr std::uint32_t kPtzTestCommand = 203;

// The words are compared after trimming white space and lower-casing.
bool TryParsePtzMoveDirection(std::wstring_view text, PtzMoveDirection& direction);
bool TryParsePtzZoomDirection(std::wstring_view text, PtzZoomDirection& direction);

// The host of an address written as a host, host and port, a URL (with user
// information, path, query) or a bracketed IPv6 literal; a bare IPv6 address stays whole.
std::wstring ExtractNetworkHost(std::wstring_view text);

// "http://" or "https://" with the host and, when it is not the scheme's default, the
// port; empty when the address has no host.
std::wstring BuildHttpBaseUrl(const PtzSourceSettings& settings);

// The VISCA messages of a move, a stop and a zoom for the settings' camera number.
std::vector<std::uint8_t> BuildViscaMoveMessage(const PtzSourceSettings& settings, PtzMoveDirection direction,
                                                std::int32_t speed);
std::vector<std::uint8_t> BuildViscaStopMessage(const PtzSourceSettings& settings);
std::vector<std::uint8_t> BuildViscaZoomMessage(const PtzSourceSettings& settings, PtzZoomDirection direction,
                                                std::int32_t speed);

// The 8-byte header of VISCA over IP in front of the message; the sequence number is
// process-wide, starts at 1 and is taken once per call.
std::vector<std::uint8_t> AddSonyViscaOverIpHeader(std::span<const std::uint8_t> bytes);

// Sends one command to the camera the settings name, on the calling thread (each send
// or request is bounded by 3 seconds). The caller checks the source itself.
Runtime::Providers::SourceProviderResult ExecutePtzCommand(const PtzSourceSettings& settings,
                                                           const Runtime::Providers::SourceProviderCommand& command);

// The health text of a successful PTZ command of `kind`.
std::wstring PtzCommandStatusText(std::uint32_t kind);

} // namespace Orvex::Native::Browser
