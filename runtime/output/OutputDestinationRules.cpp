/*
 * Checks destination settings against fixed words, prefixes and number ranges. The functions share
 * no state and can be called in any order; the two helpers at the top carry the comparisons for
 * word lists and URL prefixes. Most answer with a plain bool, while the reconnect check returns a
 * result whose message the caller's label opens.
 */
#include "runtime/output/OutputDestinationRules.h"

#include "foundation/network/IpAddressKind.h"
#include "foundation/text/WideClasses.h"
#include "runtime/output/OutputText.h"

#include <initializer_list>
#include <string>

namespace Orvex::Native::Output
{
namespace
{

bool EqualsAny(std::wstring_view text, std::initializer_list<std::wstring_view> words) noexcept
{
    for (const std::wstring_view word : words)
    {
        if (OutputTextEqualsInsensitive(text, word))
        {
            return true;
        }
    }
    return false;
}

bool StartsWithInsensitive(std::wstring_view text, std::wstring_view prefix) noexcept
{
    return text.size() >= prefix.size() && OutputTextEqualsInsensitive(text.substr(0, prefix.size()), prefix);
}

} // namespace

bool IsAlphaCapableRecordingPixelFormat(std::wstring_view pixelFormat) noexcept
{
    return EqualsAny(pixelFormat, {L"bgra", L"rgba", L"rgba64", L"rgba64le", L"rgba16", L"rgba16_unorm"});
}

bool IsAlphaCapableRecordingEncoder(std::wstring_view videoEncoder) noexcept
{
    return EqualsAny(videoEncoder, {L"prores_ks", L"rawvideo"});
}

bool IsStreamingTargetUrl(std::uint32_t protocol, std::wstring_view url) noexcept
{
    switch (protocol)
    {
    case 1:
        return StartsWithInsensitive(url, L"rtmp://");
    case 2:
        return StartsWithInsensitive(url, L"rtmps://");
    case 3:
    case 4:
        return StartsWithInsensitive(url, L"http://") || StartsWithInsensitive(url, L"https://");
    // This protocol has no fixed scheme here; any text that is not empty passes.
    case 5:
        return !url.empty();
    case 6:
        return StartsWithInsensitive(url, L"udp://");
    case 7:
        return StartsWithInsensitive(url, L"tcp://");
    case 8:
        return StartsWithInsensitive(url, L"rtp://");
    default:
        return false;
    }
}

OutputResult ValidateReconnectSettings(std::uint32_t retryCount, std::uint32_t initialDelayMs,
                                       std::uint32_t maximumDelayMs, std::wstring_view label)
{
    // Without retries the delays are never looked at, so they may hold any value, including 0.
    if (retryCount == 0)
    {
        return OkOutputResult();
    }
    if (retryCount > 1000)
    {
        return MakeOutputResult(OutputErrorCode::InvalidArgument,
                                std::wstring(label) + L" reconnect retry count is too high.");
    }
    // Both delays must lie in 1 to 300,000 ms, and the maximum may equal the initial delay: 500
    // and 500 pass, 500 and 400 do not.
    const bool delaysValid = initialDelayMs >= 1 && initialDelayMs <= 300'000 && maximumDelayMs >= 1 &&
                             maximumDelayMs <= 300'000 && maximumDelayMs >= initialDelayMs;
    if (!delaysValid)
    {
        return MakeOutputResult(OutputErrorCode::InvalidArgument,
                                std::wstring(label) + L" reconnect retry delay settings are invalid.");
    }
    return OkOutputResult();
}

bool IsValidNetworkBindAddress(std::wstring_view address, std::uint32_t family) noexcept
{
    if (address.empty())
    {
        return true;
    }
    using Platform::Foundation::IpAddressKind;
    const IpAddressKind kind = Platform::Foundation::ClassifyIpAddress(address);
    switch (family)
    {
    case 6:
        return kind == IpAddressKind::IPv6;
    case 4:
        return kind == IpAddressKind::IPv4;
    // Any family other than 4 or 6 accepts both kinds of literal, but still refuses text that is
    // not an IP address.
    default:
        return kind == IpAddressKind::IPv4 || kind == IpAddressKind::IPv6;
    }
}

bool IsSafeNetworkHost(std::wstring_view host) noexcept
{
    if (host.empty())
    {
        return false;
    }
    for (const wchar_t c : host)
    {
        // Slash, question mark and hash end the host part of a URL, and an ampersand separates
        // query parameters. A host containing one could change the meaning of an address built
        // from it, so "host/a" is refused.
        if (Core::Text::IsWideSpace(c) || c == L'#' || c == L'&' || c == L'/' || c == L'?' || c == L'\\')
        {
            return false;
        }
    }
    return true;
}

bool IsRtmpBroadcastVideoEncoderSupported(std::wstring_view videoEncoder) noexcept
{
    return OutputTextEqualsInsensitive(videoEncoder, L"h264_hardware");
}

bool IsRtmpBroadcastAudioEncoderSupported(std::wstring_view audioEncoder) noexcept
{
    return OutputTextEqualsInsensitive(audioEncoder, L"aac");
}

bool IsWhipBroadcastAudioEncoderSupported(std::wstring_view audioEncoder) noexcept
{
    // Both spellings of the Opus encoder are accepted.
    return EqualsAny(audioEncoder, {L"libopus", L"opus"});
}

} // namespace Orvex::Native::Output
