/*
 * Checks that a desktop request sets the fields its command uses and leaves the others empty.
 * ValidateProtectedLinkOpenInvocation tests command, origin and payload kind, copies the payload,
 * and rules out stray fields through HasUnrelatedDesktopCommandFields and a second list of its own
 * before it looks at the texts. Commands are recognized by catalog name, and nothing is changed or
 * opened here.
 */
#include "automation/src/InvocationRecords.h"

#include "automation/src/AutomationRecords.h"
#include "automation/src/CommandCatalog.h"

#include <cstring>
#include <string_view>

namespace Orvex::Native::Automation
{

namespace
{

// A name the catalog does not hold matches no id.
bool IsCommand(std::uint32_t commandId, std::wstring_view name) noexcept
{
    const OrvexAutomationCommandDescriptor* descriptor = FindCommandDescriptorByName(name);
    return descriptor != nullptr && descriptor->id == commandId;
}

} // namespace

bool HasUnrelatedDesktopCommandFields(const OrvexAutomationCoreDomainMutationPayload& payload, bool allowMode,
                                      bool allowSecondMode, bool allowState) noexcept
{
    // Byte offsets into the payload struct, grouped by the width read at each. They are tied to
    // its layout: a field moved or added there needs its offset corrected here.
    static constexpr std::size_t wideFields[] = {24,  48,  56,  64,  72,  80,   88,   96,   104,  112, 120,
                                                 424, 432, 488, 496, 504, 1224, 1232, 1240, 1248, 1256};
    static constexpr std::size_t wordFields[] = {128, 176, 216, 584, 1124, 1128, 1132, 1136, 1140, 1144, 1200, 1208};
    static constexpr std::size_t doubleFields[] = {1152, 1160, 1168, 1176, 1184, 1192};
    for (const std::size_t offset : wideFields)
    {
        if (ReadAt<std::uint64_t>(&payload, offset) != 0)
        {
            return true;
        }
    }
    for (const std::size_t offset : wordFields)
    {
        if (ReadAt<std::uint32_t>(&payload, offset) != 0)
        {
            return true;
        }
    }
    for (const std::size_t offset : doubleFields)
    {
        // A NaN compares unequal to 0.0 and so counts as set.
        if (!(ReadAt<double>(&payload, offset) == 0.0))
        {
            return true;
        }
    }
    // value1 is the state, value2 the mode and value3 the second mode; each may be set just where
    // the caller allows it.
    return (!allowState && payload.value1 != 0) || (!allowMode && payload.value2 != 0) ||
           (!allowSecondMode && payload.value3 != 0);
}

bool IsProtectedLinkOpenCommand(std::uint32_t commandId) noexcept
{
    return IsCommand(commandId, L"websocket.url.open") || IsCommand(commandId, L"webcontroller.url.open") ||
           IsCommand(commandId, L"output.broadcast.link.open") || IsCommand(commandId, L"output.ndi.website.open");
}

bool ValidateProtectedLinkOpenInvocation(const OrvexAutomationCommandInvocation& invocation) noexcept
{
    if (!IsProtectedLinkOpenCommand(invocation.commandId) ||
        invocation.context.origin != ORVEX_AUTOMATION_ORIGIN_DESKTOP || invocation.context.contextFlags != 0 ||
        invocation.payload.kind != 6)
    {
        return false;
    }
    OrvexAutomationCoreDomainMutationPayload payload;
    std::memcpy(&payload, invocation.payload.record.bytes, sizeof(payload));
    if (payload.size != sizeof(payload) || payload.operation != 0 || payload.text5 != nullptr)
    {
        return false;
    }
    const bool broadcastLink = IsCommand(invocation.commandId, L"output.broadcast.link.open");
    // Only a broadcast link may carry a mode; its range is tested at the end.
    if (HasUnrelatedDesktopCommandFields(payload, broadcastLink, false, false))
    {
        return false;
    }
    // Eight-byte fields that the shared check does not cover but that must be empty for these
    // requests.
    for (const std::size_t offset : {592, 608, 640, 656, 664, 728, 736, 792, 800, 808, 888})
    {
        if (ReadAt<std::uint64_t>(&payload, offset) != 0)
        {
            return false;
        }
    }
    // The request's texts sit at 8, 16 and 32 (the one at 24 is no desktop field).
    const OrvexAutomationChar16* first = payload.text1;
    const OrvexAutomationChar16* second = payload.text2;
    const OrvexAutomationChar16* third = payload.text4;
    // The other three commands name their target by id alone, so a text with them is a misfit.
    if (!broadcastLink)
    {
        return first == nullptr && second == nullptr && third == nullptr;
    }
    // The first two texts need content, while the third must be present but may be empty. Modes 1
    // to 3 pass; 0 and 4 are refused.
    return first != nullptr && first[0] != u'\0' && second != nullptr && second[0] != u'\0' && third != nullptr &&
           payload.value2 >= 1 && payload.value2 <= 3;
}

} // namespace Orvex::Native::Automation
