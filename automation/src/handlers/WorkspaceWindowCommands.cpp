#include "automation/src/handlers/WorkspaceWindowCommands.h"

#include "automation/src/AutomationRecords.h"
#include "automation/src/CommandCatalog.h"

#include <string_view>

namespace Orvex::Native::Automation
{

namespace
{

constexpr std::uint32_t TextViewBytes = 24;
constexpr std::uint32_t ProjectorStateBytes = 240;
constexpr std::uint64_t MaxProjectorStates = 64;

bool IsCommand(std::uint32_t commandId, std::wstring_view name) noexcept
{
    const OrvexAutomationCommandDescriptor* descriptor = FindCommandDescriptorByName(name);
    return descriptor != nullptr && descriptor->id == commandId;
}

// A runtime text view {u32 size 24, u32, UTF-16 pointer, u64 length} at the offset
// whose length lies in [minimum, maximum]; a non-empty view needs its pointer.
bool IsTextView(const std::uint8_t* record, std::size_t offset, std::uint64_t minimum, std::uint64_t maximum) noexcept
{
    const auto length = ReadAt<std::uint64_t>(record, offset + 16);
    return ReadAt<std::uint32_t>(record, offset) == TextViewBytes && length >= minimum && length <= maximum &&
           (length == 0 || ReadAt<const void*>(record, offset + 8) != nullptr);
}

bool HasShape(const OrvexAutomationCommandInvocation& invocation, std::uint32_t kind, std::uint32_t size) noexcept
{
    return invocation.payload.kind == kind && ReadAt<std::uint32_t>(PayloadRecord(invocation), 0) == size;
}

bool IsProjectorStateSave(const std::uint8_t* record) noexcept
{
    const auto* states = ReadAt<const std::uint8_t*>(record, 8);
    const auto count = ReadAt<std::uint64_t>(record, 16);
    if (ReadAt<std::uint32_t>(record, 24) != 0 || count > MaxProjectorStates || (count != 0 && states == nullptr))
    {
        return false;
    }
    for (std::uint64_t index = 0; index < count; ++index)
    {
        const std::uint8_t* state = states + index * ProjectorStateBytes;
        if (ReadAt<std::uint32_t>(state, 0) != ProjectorStateBytes || ReadAt<std::uint32_t>(state, 232) > 1 ||
            ReadAt<std::uint32_t>(state, 236) != 0)
        {
            return false;
        }
        for (std::size_t view = 8; view <= 176; view += TextViewBytes)
        {
            if (!IsTextView(state, view, 0, 4096))
            {
                return false;
            }
        }
    }
    return true;
}

} // namespace

bool IsWorkspaceWindowCommand(std::uint32_t commandId) noexcept
{
    for (const std::wstring_view name :
         {L"workspace.followMe.get", L"workspace.followMe.set", L"workspace.externalWindow.state.get",
          L"workspace.externalWindow.state.set", L"workspace.projector.policy.get", L"workspace.projector.state.get",
          L"workspace.projector.state.save"})
    {
        if (IsCommand(commandId, name))
        {
            return true;
        }
    }
    return false;
}

bool ValidateWorkspaceWindowInvocation(const OrvexAutomationCommandInvocation& invocation) noexcept
{
    if (invocation.context.origin != ORVEX_AUTOMATION_ORIGIN_DESKTOP)
    {
        return false;
    }
    const std::uint32_t id = invocation.commandId;
    const std::uint8_t* record = PayloadRecord(invocation);
    if (IsCommand(id, L"workspace.projector.state.get") || IsCommand(id, L"workspace.projector.policy.get"))
    {
        return invocation.payload.kind == 0;
    }
    if (IsCommand(id, L"workspace.projector.state.save"))
    {
        return HasShape(invocation, 55, 32) && IsProjectorStateSave(record);
    }
    const bool followMeGet = IsCommand(id, L"workspace.followMe.get");
    if (followMeGet || IsCommand(id, L"workspace.followMe.set"))
    {
        const auto flag = ReadAt<std::uint32_t>(record, 32);
        const auto change = ReadAt<std::uint32_t>(record, 36);
        const bool flags = followMeGet ? flag == 0 && change == 0 : (flag == 1 || flag == 2) && change <= 2;
        return HasShape(invocation, 53, 40) && IsTextView(record, 8, 1, 512) && flags;
    }
    const bool windowGet = IsCommand(id, L"workspace.externalWindow.state.get");
    if (windowGet || IsCommand(id, L"workspace.externalWindow.state.set"))
    {
        return HasShape(invocation, 54, 104) && ReadAt<std::uint32_t>(record, 96) == 0 &&
               IsTextView(record, 8, 1, 4096) && IsTextView(record, 32, windowGet ? 0 : 1, windowGet ? 0 : 4096) &&
               ReadAt<std::uint32_t>(record, 88) <= 1 && ReadAt<std::uint32_t>(record, 92) <= 1;
    }
    return false;
}

bool IsWorkspaceDockLayoutCommand(std::uint32_t commandId) noexcept
{
    return IsCommand(commandId, L"workspace.dockLayout.save") || IsCommand(commandId, L"workspace.dockLayout.load") ||
           IsCommand(commandId, L"workspace.dockLayout.reset");
}

bool ValidateWorkspaceDockLayoutInvocation(const OrvexAutomationCommandInvocation& invocation) noexcept
{
    const std::uint32_t id = invocation.commandId;
    if (!IsWorkspaceDockLayoutCommand(id) || invocation.context.origin != ORVEX_AUTOMATION_ORIGIN_DESKTOP ||
        !HasShape(invocation, 52, 88))
    {
        return false;
    }
    const std::uint8_t* record = PayloadRecord(invocation);
    const bool save = IsCommand(id, L"workspace.dockLayout.save");
    const bool reset = IsCommand(id, L"workspace.dockLayout.reset");
    return ReadAt<std::uint32_t>(record, 80) == 0 && IsTextView(record, 8, 1, 512) &&
           IsTextView(record, 32, 0, reset ? 0 : 512) && IsTextView(record, 56, save ? 1 : 0, save ? 4'194'304 : 0);
}

} // namespace Orvex::Native::Automation
