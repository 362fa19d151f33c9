// Creating, destroying and draining the tools session. No exception leaves an export:
// one that escapes the frame becomes a plain failure.

#include "orvex/tools/tools.h"

#include "foundation/platform/ApplicationFolders.h"
#include "tools/src/ToolsAbiStatus.h"
#include "tools/src/ToolsSession.h"

#include <filesystem>

namespace
{

using namespace Orvex::Native::Tools;

template <typename Action> OrvexToolsStatus Guarded(Action&& action) noexcept
{
    try
    {
        return action();
    }
    catch (...)
    {
    }
    try
    {
        return MakeStatus(OrvexToolsStatusFailed, L"Application tools are unavailable.");
    }
    catch (...)
    {
        // Not even the message could be had: the code alone.
        OrvexToolsStatus status{};
        status.size = sizeof(OrvexToolsStatus);
        status.code = OrvexToolsStatusFailed;
        return status;
    }
}

} // namespace

ORVEX_TOOLS_EXTERN_C OrvexToolsStatus orvex_tools_create(const OrvexToolsCreateArgs* args, OrvexToolsHandle* handle)
{
    return Guarded(
        [&]
        {
            // The record is checked before the payload root is looked for.
            if (args == nullptr || handle == nullptr || args->size != sizeof(OrvexToolsCreateArgs) || args->flags != 0)
            {
                return ToolsSessionRegistry::Create(args, {}, handle);
            }
            std::filesystem::path payloadRoot;
            try
            {
                payloadRoot = Orvex::Platform::Foundation::ResolveRuntimePayloadRoot();
            }
            catch (...)
            {
                return MakeStatus(OrvexToolsStatusFailed, L"Application tools are unavailable.");
            }
            return ToolsSessionRegistry::Create(args, payloadRoot, handle);
        });
}

ORVEX_TOOLS_EXTERN_C OrvexToolsStatus orvex_tools_destroy(OrvexToolsHandle* handle)
{
    return Guarded([&] { return ToolsSessionRegistry::Destroy(handle); });
}

ORVEX_TOOLS_EXTERN_C OrvexToolsStatus orvex_tools_drain_shutdown(uint32_t timeoutMilliseconds)
{
    return Guarded([&] { return ToolsSessionRegistry::DrainShutdown(timeoutMilliseconds); });
}
