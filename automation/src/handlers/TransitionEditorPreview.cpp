#include "automation/src/handlers/TransitionEditorPreview.h"

#include "automation/src/AutomationRecords.h"

namespace Orvex::Native::Automation
{

namespace
{

constexpr std::uint32_t PreviewPlayId = 0x09ECE6B4u;
constexpr std::uint32_t PreviewBrowserRefreshId = 0xCD2737ABu;

} // namespace

bool IsTransitionEditorPreviewCommand(std::uint32_t commandId) noexcept
{
    return commandId == PreviewPlayId || commandId == PreviewBrowserRefreshId;
}

bool ValidateTransitionEditorPreviewInvocation(const OrvexAutomationCommandInvocation& invocation) noexcept
{
    const std::uint8_t* record = PayloadRecord(invocation);
    if (!IsTransitionEditorPreviewCommand(invocation.commandId) ||
        invocation.context.origin != ORVEX_AUTOMATION_ORIGIN_DESKTOP || invocation.payload.kind != 10 ||
        ReadAt<std::uint32_t>(record, 0) != 496)
    {
        return false;
    }
    const auto refresh = ReadAt<std::uint32_t>(record, 488);
    if (invocation.commandId == PreviewPlayId)
    {
        return refresh == 0;
    }
    return ReadAt<std::uint32_t>(record, 4) == 10 && refresh == 1;
}

} // namespace Orvex::Native::Automation
