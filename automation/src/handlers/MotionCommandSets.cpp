#include "automation/src/handlers/MotionCommandSets.h"

#include "automation/src/AutomationRecords.h"
#include "automation/src/CommandCatalog.h"

namespace Orvex::Native::Automation
{

namespace
{

constexpr std::size_t MaxIdUnits = 192;

bool IsSingleLineId(const char16_t* text) noexcept
{
    if (text == nullptr)
    {
        return false;
    }
    std::size_t length = 0;
    for (; text[length] != u'\0'; ++length)
    {
        if (length == MaxIdUnits || text[length] == u'\n' || text[length] == u'\r')
        {
            return false;
        }
    }
    return length != 0;
}

} // namespace

bool ValidateMotionCustomEventInputWarningInvocation(const OrvexAutomationCommandInvocation& invocation) noexcept
{
    const OrvexAutomationCommandDescriptor* command =
        FindCommandDescriptorByName(L"motion.source.customEvent.inputWarning.get");
    if (command == nullptr || invocation.commandId != command->id ||
        invocation.context.origin != ORVEX_AUTOMATION_ORIGIN_DESKTOP || invocation.payload.kind != 6)
    {
        return false;
    }
    const std::uint8_t* record = PayloadRecord(invocation);
    if (ReadAt<std::uint32_t>(record, 0) != sizeof(OrvexAutomationCoreDomainMutationPayload) ||
        ReadAt<std::uint32_t>(record, 4) != 0 || !IsSingleLineId(ReadAt<const char16_t*>(record, 8)) ||
        !IsSingleLineId(ReadAt<const char16_t*>(record, 32)))
    {
        return false;
    }
    for (const std::size_t offset : {16, 24, 40, 48, 56, 64, 72, 80, 88, 96, 104, 112, 120})
    {
        if (ReadAt<std::uint64_t>(record, offset) != 0)
        {
            return false;
        }
    }
    for (const std::size_t offset : {584, 1112, 1116, 1120, 1124, 1128, 1132, 1136, 1140, 1144, 1200, 1208})
    {
        if (ReadAt<std::uint32_t>(record, offset) != 0)
        {
            return false;
        }
    }
    for (std::size_t offset = 1152; offset < 1200; offset += 8)
    {
        // -0.0 compares equal to 0.0; a NaN does not.
        if (!(ReadAt<double>(record, offset) == 0.0))
        {
            return false;
        }
    }
    return true;
}

} // namespace Orvex::Native::Automation
