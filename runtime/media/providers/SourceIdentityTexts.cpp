#include "runtime/media/providers/SourceIdentityTexts.h"

#include "foundation/text/Ascii.h"
#include "foundation/text/WideClasses.h"

namespace Orvex::Native::Runtime
{
namespace
{

template <bool FoldCase> std::wstring IdentityHashText(std::wstring_view text)
{
    std::uint64_t value = 0xcbf29ce484222325ull;
    for (wchar_t unit : text)
    {
        if constexpr (FoldCase)
        {
            unit = Core::Text::AsciiUpper(unit);
        }
        const auto widened = static_cast<std::int64_t>(static_cast<std::int32_t>(unit));
        value ^= static_cast<std::uint64_t>(widened);
        value *= 0x100000001b3ull;
    }
    constexpr wchar_t digits[] = L"0123456789abcdef";
    std::wstring hex(16, L'0');
    for (int index = 15; index >= 0; --index)
    {
        hex[static_cast<std::size_t>(index)] = digits[value & 0xF];
        value >>= 4;
    }
    return hex;
}

std::wstring_view Trimmed(std::wstring_view text)
{
    return Core::Text::TrimmedView(text, Core::Text::IsWideSpace);
}

std::wstring TrimmedLowered(std::wstring_view text)
{
    return Core::Text::AsciiLowered(Trimmed(text));
}

} // namespace

std::wstring StableCaseSensitiveIdentityHashText(std::wstring_view text)
{
    return IdentityHashText<false>(text);
}

std::wstring StableDynamicCameraGridCameraHashText(std::wstring_view text)
{
    return IdentityHashText<true>(text);
}

std::wstring NormalizeSourcePolicyText(std::wstring text)
{
    std::wstring normalized;
    normalized.reserve(text.size());
    for (wchar_t unit : text)
    {
        if (Core::Text::IsWideSpace(unit) || unit == L'-' || unit == L'_')
        {
            continue;
        }
        normalized.push_back(Core::Text::AsciiLower(unit));
    }
    return normalized;
}

bool TextEqualsInvariant(std::wstring_view left, std::wstring_view right)
{
    return TrimmedLowered(left) == TrimmedLowered(right);
}

Core::SourceSettingRecord TextSourceSetting(std::wstring key, std::wstring text)
{
    return {std::move(key), Core::SettingValue::Text(std::move(text))};
}

std::wstring GuestParticipantAudioSourceId(std::wstring_view roomId, std::wstring_view participantId)
{
    const std::wstring_view room = Trimmed(roomId);
    const std::wstring_view participant = Trimmed(participantId);
    if (room.empty() || participant.empty())
    {
        return {};
    }
    std::wstring identity;
    identity.reserve(room.size() + 1 + participant.size());
    identity.append(room).push_back(L'\x1F');
    identity.append(participant);
    return L"__orvex_guest_participant_audio__" + StableCaseSensitiveIdentityHashText(identity);
}

std::wstring NormalizeGuestHostAudioEndpointId(std::wstring_view endpointId)
{
    return TrimmedLowered(endpointId);
}

std::wstring GuestHostAudioEndpointBindingKey(std::wstring_view endpointId)
{
    const std::wstring normalized = NormalizeGuestHostAudioEndpointId(endpointId);
    if (normalized.empty())
    {
        return {};
    }
    return L"__orvex_guest_host_audio_input__" + StableDynamicCameraGridCameraHashText(normalized);
}

std::wstring GuestHostRawCameraSourceId(std::wstring_view cameraId)
{
    const std::wstring_view camera = Trimmed(cameraId);
    if (camera.empty())
    {
        return {};
    }
    return L"__orvex_guest_host_raw_camera__" + StableDynamicCameraGridCameraHashText(camera);
}

std::wstring ExplicitCapturePhysicalInputId(std::wstring_view endpointId)
{
    const std::wstring normalized = TrimmedLowered(endpointId);
    if (normalized.empty() || normalized == L"default")
    {
        return {};
    }
    return L"capture:0|" + normalized;
}

std::wstring GuestReturnFeedSettingKey(std::uint32_t kind, std::wstring_view suffix)
{
    std::wstring_view prefix;
    switch (kind)
    {
    case 1: prefix = L"guest.returnFeed.backstage."; break;
    case 2: prefix = L"guest.returnFeed.onScreen."; break;
    case 3: prefix = L"guest.returnFeed.coordinator."; break;
    default: return {};
    }
    std::wstring key(prefix);
    key.append(suffix);
    return key;
}

} // namespace Orvex::Native::Runtime
