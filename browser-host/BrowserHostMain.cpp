/*
 * Hands the process's arguments to the host runtime and returns its result as the exit code.
 */
#include "browser-host/BrowserHostStartup.h"
#include "foundation/platform/ProcessFacts.h"

int main()
{
    const std::vector<std::wstring> arguments = ::Orvex::Platform::Foundation::CurrentProcessArguments();
    return ::Orvex::BrowserHost::RunBrowserHostRuntime(arguments);
}
