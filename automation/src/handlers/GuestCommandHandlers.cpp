#include "automation/src/handlers/GuestCommandHandlers.h"

#include "automation/src/AutomationRecords.h"
#include "automation/src/CommandCatalog.h"

namespace Orvex::Native::Automation
{

namespace
{

constexpr std::uint32_t GuestManagementBytes = 72;
constexpr std::size_t MaxRoomTextCharacters = 128;

bool HasLengthOneTo(const char16_t* text, std::size_t maximum) noexcept
{
    if (text == nullptr)
    {
        return false;
    }
    std::size_t length = 0;
    while (text[length] != u'\0')
    {
        if (++length > maximum)
        {
            return false;
        }
    }
    return length != 0;
}

} // namespace

bool ValidateGuestRoomPasswordInvocation(const OrvexAutomationCommandInvocation& invocation) noexcept
{
    const OrvexAutomationCommandDescriptor* command = FindCommandDescriptorByName(L"guest.room.password.read");
    if (command == nullptr || invocation.commandId != command->id || invocation.context.contextFlags != 0 ||
        invocation.context.origin != ORVEX_AUTOMATION_ORIGIN_DESKTOP || invocation.option > 1 ||
        invocation.payload.kind != 32)
    {
        return false;
    }
    const std::uint8_t* record = PayloadRecord(invocation);
    if (ReadAt<std::uint32_t>(record, 0) != GuestManagementBytes ||
        !HasLengthOneTo(ReadAt<const char16_t*>(record, 8), MaxRoomTextCharacters) ||
        !HasLengthOneTo(ReadAt<const char16_t*>(record, 16), MaxRoomTextCharacters))
    {
        return false;
    }
    // The target, the card move, the switch, the room option, the screen share and
    // the message body.
    return ReadAt<std::uint64_t>(record, 24) == 0 && ReadAt<std::uint64_t>(record, 32) == 0 &&
           ReadAt<std::uint64_t>(record, 40) == 0 && ReadAt<std::uint64_t>(record, 48) == 0 &&
           ReadAt<std::uint64_t>(record, 56) == 0 && ReadAt<std::uint64_t>(record, 64) == 0;
}

} // namespace Orvex::Native::Automation
