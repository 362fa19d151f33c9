/*
 * Builds and recognises the ids under which replay pictures are published. The recorded-input
 * check accepts the spellings the builder produces, so a change to one needs the same change in
 * the other.
 */
#include "ReplayFrameSources.h"

#include "foundation/text/Digits.h"
#include "runtime/graphics/GraphicsContracts.h"

namespace Orvex::Native::Graphics
{

std::wstring ReplayRecordedInputSourceId(std::uint32_t slot)
{
    if (slot == 0)
    {
        throw GraphicsException("Replay recorded-input source slot is outside the supported range.");
    }
    return std::wstring(kReplayRecordedInputSourceIdPrefix) + std::to_wstring(slot);
}

bool IsReplayRecordedInputSourceId(std::wstring_view text) noexcept
{
    const std::size_t prefix = kReplayRecordedInputSourceIdPrefix.size();
    // A leading zero is refused so that a slot has one spelling: "7" passes, "07" does not.
    if (text.size() < prefix + 1 || text.size() > prefix + 10 ||
        text.substr(0, prefix) != kReplayRecordedInputSourceIdPrefix || text[prefix] == L'0')
    {
        return false;
    }
    const auto slot = Core::Text::ParseBoundedDecimal(text.substr(prefix), 0xFFFFFFFFull);
    return slot.has_value() && *slot != 0;
}

bool IsReplayFrameSourceId(std::wstring_view text) noexcept
{
    // Lengths are literals, so a changed id needs its label changed. Recorded-input ids have at
    // least 31 units and miss these cases.
    switch (text.size())
    {
    case 22:
        return text == kReplayProgramSourceId;
    case 24:
        return text == kReplayChannelASourceId || text == kReplayChannelBSourceId;
    case 29:
        return text == kReplayQuadChannelCSourceId || text == kReplayQuadChannelDSourceId;
    default:
        return IsReplayRecordedInputSourceId(text);
    }
}

} // namespace Orvex::Native::Graphics
