/*
 * Turns the audio selection texts of the replay settings into a route or bus number and back. The
 * parsers write their output just before returning true, so a refused text leaves the caller's
 * value as it was. The two text builders do no range check of their own.
 */
#include "runtime/replay/ReplayAudioSelection.h"

#include "foundation/core/ScalarText.h"

namespace Orvex::Native::Replay
{

bool TryParseReplayPlaybackAudioSelection(std::wstring_view text, ReplayPlaybackAudioRoute& route)
{
    // Six characters of "Input:" plus ten digits; "Input:4294967295" fills the limit exactly.
    constexpr std::size_t kLongestSelection = 16;
    constexpr std::wstring_view kInputPrefix = L"Input:";
    if (text.size() > kLongestSelection)
    {
        return false;
    }
    if (text == L"Master")
    {
        route = ReplayPlaybackAudioRoute{ReplayPlaybackAudioRouteKind::Master, 0};
        return true;
    }
    if (text == L"Follow")
    {
        route = ReplayPlaybackAudioRoute{ReplayPlaybackAudioRouteKind::Follow, 0};
        return true;
    }
    if (!text.starts_with(kInputPrefix))
    {
        return false;
    }
    const std::wstring_view digits = text.substr(kInputPrefix.size());
    // Refusing a leading zero also refuses "Input:0", so slot 0 cannot be selected.
    if (digits.empty() || digits.size() > 10 || digits.front() == L'0')
    {
        return false;
    }
    std::uint64_t value = 0;
    for (const wchar_t digit : digits)
    {
        if (digit < L'0' || digit > L'9')
        {
            return false;
        }
        value = value * 10 + static_cast<std::uint64_t>(digit - L'0');
    }
    // Ten digits reach at most 9,999,999,999, which fits 64 bits, so testing once after the loop
    // is enough.
    if (value > 0xFFFFFFFFull)
    {
        return false;
    }
    route = ReplayPlaybackAudioRoute{ReplayPlaybackAudioRouteKind::Input, static_cast<std::uint32_t>(value)};
    return true;
}

bool TryParseReplayAudioBusSelection(std::wstring_view text, std::uint32_t& bus)
{
    constexpr std::wstring_view kBusPrefix = L"AudioBus:";
    // The exact length makes "AudioBus:10" fail here.
    if (text.size() != kBusPrefix.size() + 1 || !text.starts_with(kBusPrefix))
    {
        return false;
    }
    const wchar_t digit = text.back();
    if (digit < L'0' || digit > L'8')
    {
        return false;
    }
    bus = static_cast<std::uint32_t>(digit - L'0');
    return true;
}

std::wstring ReplayAudioBusSelection(std::uint32_t bus)
{
    return L"AudioBus:" + Core::ToWide(bus);
}

std::wstring ReplayPlaybackAudioInputSelection(std::uint32_t slot)
{
    return L"Input:" + Core::ToWide(slot);
}

} // namespace Orvex::Native::Replay
