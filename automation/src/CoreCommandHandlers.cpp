/*
 * Binds the help catalog queries and the link QR encoder to the registry, and turns runtime
 * statuses or JSON text into command results. Both result helpers free what they hold when copying
 * text fails, and then let the exception go on.
 */
#include "automation/src/CoreCommandHandlers.h"

#include "automation/src/AutomationRecords.h"
#include "automation/src/HelpCatalogCommands.h"

#include <string>
#include <utility>

namespace Orvex::Native::Automation
{

void RegisterCoreCommandHandlers(CommandRegistry& registry)
{
    const auto keep = [&registry](std::uint32_t id, CommandRegistry::Handler handler)
    {
        OrvexAutomationStatus status = registry.RegisterHandler(id, std::move(handler));
        DisposeStatus(status);
    };
    for (const std::uint32_t id : {HelpSearchCommandId, HelpArticleCommandId, HelpExcerptCommandId})
    {
        keep(id,
             [](const OrvexAutomationCommandInvocation& invocation) { return ExecuteHelpCatalogQuery(invocation); });
    }
    keep(LinkQrEncodeCommandId,
         [](const OrvexAutomationCommandInvocation& invocation) { return ExecuteLinkQrEncode(invocation); });
}

OrvexAutomationCommandResult RuntimeStatusToCommandResult(OrvexRuntimeStatus status, std::wstring_view message)
{
    std::wstring text;
    try
    {
        // The text is copied out while the status still owns its message; the dispose below ends
        // that ownership. A timed out status with an empty `message` thus gives a canceled result
        // in the runtime's own words.
        text = message.empty() ? FromAbiText(status.message.data, status.message.length) : std::wstring(message);
    }
    catch (...)
    {
        orvex_runtime_status_dispose(&status);
        throw;
    }
    const std::uint32_t runtimeCode = status.code;
    orvex_runtime_status_dispose(&status);
    std::uint32_t code = ORVEX_AUTOMATION_RESULT_FAILED;
    switch (runtimeCode)
    {
    case ORVEX_RUNTIME_STATUS_SUCCESS:
        code = ORVEX_AUTOMATION_RESULT_SUCCEEDED;
        break;
    case ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT:
    case ORVEX_RUNTIME_STATUS_NOT_FOUND:
        code = ORVEX_AUTOMATION_RESULT_REJECTED;
        break;
    case ORVEX_RUNTIME_STATUS_TIMED_OUT:
    case ORVEX_RUNTIME_STATUS_CLOSING:
        code = ORVEX_AUTOMATION_RESULT_CANCELED;
        break;
    default:
        break;
    }
    return MakeCommandResult(code, 0, std::move(text));
}

OrvexAutomationCommandResult CoreCommandJsonResult(std::wstring_view json)
{
    OrvexAutomationCommandResult result = MakeCommandResult(ORVEX_AUTOMATION_RESULT_SUCCEEDED, 0, std::wstring());
    // The result already owns its message here, so a failed copy of the JSON must free it before
    // rethrowing. The kind is set only once the data is in place.
    try
    {
        result.data = MakeOwnedString(json);
    }
    catch (...)
    {
        DisposeCommandResult(result);
        throw;
    }
    result.dataKind = ORVEX_AUTOMATION_DATA_JSON;
    return result;
}

} // namespace Orvex::Native::Automation
