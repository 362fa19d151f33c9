/*
 * Builds the library's status from a runtime status that the caller hands over by reference. Both
 * conversions declare the disposal guard first, so it runs last: the code, message and category
 * are read, and the return value is built, before the runtime status is disposed.
 */
#include "automation/src/RuntimeStatusConversion.h"

#include "automation/src/AutomationRecords.h"

#include "orvex/runtime/lifecycle.h"

#include <string>

namespace Orvex::Native::Automation
{

namespace
{

// Disposes the runtime status when the conversion leaves, also through an exception.
struct RuntimeStatusDisposal
{
    OrvexRuntimeStatus& status;
    ~RuntimeStatusDisposal() { orvex_runtime_status_dispose(&status); }
};

} // namespace

OrvexAutomationStatus ConvertRuntimeStatus(OrvexRuntimeStatus& runtimeStatus, std::uint32_t code,
                                           const wchar_t* fallback)
{
    RuntimeStatusDisposal disposal{runtimeStatus};
    if (runtimeStatus.code == ORVEX_RUNTIME_STATUS_SUCCESS)
    {
        return OkStatus();
    }
    // Copied into a string of its own, because the buffer it comes from is gone once the guard has
    // run.
    std::wstring message = FromAbiText(runtimeStatus.message.data, runtimeStatus.message.length);
    if (message.empty())
    {
        message = fallback != nullptr ? fallback : L"Runtime command failed.";
    }
    return MakeStatus(code, std::move(message));
}

OrvexAutomationStatus ConvertStatus(OrvexRuntimeStatus& runtimeStatus, const wchar_t* failureText)
{
    RuntimeStatusDisposal disposal{runtimeStatus};
    const std::uint32_t runtimeCode = runtimeStatus.code;
    // For example 3 stays 3, 7 becomes 6 and 8 becomes 7.
    const std::uint32_t code = runtimeCode <= 5 ? runtimeCode : runtimeCode <= 7 ? 6u : 7u;
    OrvexAutomationStatus status = code == ORVEX_AUTOMATION_STATUS_SUCCESS
                                       ? OkStatus()
                                       : MakeStatus(code, failureText != nullptr ? failureText : L"");
    status.reserved = static_cast<std::uint32_t>(runtimeStatus.category);
    return status;
}

} // namespace Orvex::Native::Automation
