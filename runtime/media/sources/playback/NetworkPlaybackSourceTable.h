#pragma once

#include "runtime/media/MediaProviderDescriptor.h"
#include "runtime/media/MediaResult.h"
#include "runtime/media/sources/playback/PlaybackSourceSettings.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// The network stream kinds that play through FFmpeg: one static row per kind, what
// sets it apart from the others, and the checks a network source's settings must pass.
namespace Orvex::Native::Media::Sources::Playback
{

// Every text points to static storage.
struct NetworkPlaybackSourceSpec
{
    // The source type value, 46 to 74.
    std::uint32_t kind = 0;
    const wchar_t* providerKey = L"";
    const wchar_t* displayName = L"";
    const wchar_t* typeName = L"";
    // Lower-case schemes joined by '|'.
    const wchar_t* allowedSchemes = L"";
    // The demuxer the kind forces; empty lets FFmpeg probe.
    const wchar_t* inputFormat = L"";
    bool supportsSocketBuffer = false;
};

inline constexpr std::uint32_t kFirstNetworkPlaybackKind = 46;
inline constexpr std::uint32_t kLastNetworkPlaybackKind = 74;

// Whether a source type is one of the network playback kinds.
constexpr bool IsNetworkPlaybackKind(std::uint32_t kind) noexcept
{
    return kind >= kFirstNetworkPlaybackKind && kind <= kLastNetworkPlaybackKind;
}

// The 29 rows, kinds 46 to 74 in order.
std::span<const NetworkPlaybackSourceSpec> NetworkPlaybackSourceRows() noexcept;

// With a key: the first row whose kind or key matches (case-sensitive). Without a key:
// the row of the kind. Null when nothing matches.
const NetworkPlaybackSourceSpec* FindNetworkPlaybackSourceSpec(std::uint32_t kind,
                                                               std::wstring_view providerKey) noexcept;

FilePlaybackSourceSettings NetworkPlaybackDefaultSettings(const NetworkPlaybackSourceSpec& row);
MediaProviderDescriptor BuildNetworkPlaybackSourceDescriptor(const NetworkPlaybackSourceSpec& row);
// The catalog entry of the kind with its advertised default settings.
Runtime::Providers::SourceProviderCatalogEntry NetworkPlaybackCatalogEntry(const NetworkPlaybackSourceSpec& row);

MediaResult ValidateNetworkPlaybackSourceSettings(const NetworkPlaybackSourceSpec& row,
                                                  const FilePlaybackSourceSettings& settings);

// What each kind may use besides its endpoint.
struct NetworkPlaybackCapabilities
{
    bool basic = false;
    bool bearer = false;
    bool listener = false;
    bool localBinding = false;
    bool tcpNoDelay = false;
    bool tls = false;
    bool requestHeaders = false;
};
NetworkPlaybackCapabilities NetworkPlaybackCapabilitiesOf(std::uint32_t kind) noexcept;

// "zmq" for any text starting with "zmq:"; otherwise the lower-cased letters, digits
// and "+-." before the first "://", or empty.
std::wstring UrlScheme(std::wstring_view text);
// An '@' between the first "://" and the first '/', '?' or '#' after it.
bool EndpointContainsUserInfo(std::wstring_view text) noexcept;
bool IsSchemeAllowed(std::wstring_view allowedSchemes, std::wstring_view scheme) noexcept;
// A line naming Authorization, Proxy-Authorization or Cookie.
bool ContainsForbiddenRequestHeader(std::wstring_view text);

} // namespace Orvex::Native::Media::Sources::Playback
