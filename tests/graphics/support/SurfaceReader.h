#pragma once

#include "foundation/process/ChildProcess.h"

#include <filesystem>
#include <string>
#include <unistd.h>

namespace Orvex::Tests::Graphics
{

// Starts the surface reader program on a surface descriptor of this process and
// returns its exit status (-1 when it could not run).
inline int RunSurfaceReader(int descriptor, std::uint64_t value, const std::wstring& pixelHex)
{
    namespace Process = Orvex::Platform::Process;
    Process::ChildProcessStartRequest request;
    request.executable = std::filesystem::path(ORVEX_TEST_HELPER_DIR) / "surface_reader_main";
    request.workingDirectory = std::filesystem::temp_directory_path();
    request.arguments = {L"/proc/" + std::to_wstring(getpid()) + L"/fd/" + std::to_wstring(descriptor),
                         std::to_wstring(value), pixelHex};
    std::uint32_t error = 0;
    Process::ChildProcess child = Process::ChildProcess::Start(request, error);
    if (error != 0)
    {
        return -1;
    }
    const auto result = child.WaitForExit(60000);
    return result.status == Process::ProcessWaitStatus::Exited ? result.exitCode : -1;
}

} // namespace Orvex::Tests::Graphics
