/*
 * Runs the separate crash test program in one mode and hands back how it ended, its process id and
 * its standard error text. Error chunks arrive through a callback and are gathered under a mutex
 * while the caller waits up to 60 seconds. A failed start returns the default outcome, with ended
 * false and exit code -1.
 */
#pragma once

// Starts the crash test child on a crash folder with one mode and waits for its end.

#include "foundation/process/ChildProcess.h"
#include "tests/ops/ops_test_support.h"

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace Orvex::Tests::Ops
{

struct ChildOutcome
{
    bool ended = false;
    std::int32_t exitCode = -1;
    std::uint32_t processId = 0;
    std::string standardError;
};

inline ChildOutcome RunCrashChild(const std::filesystem::path& crashFolder, const std::string& mode)
{
    namespace Process = Orvex::Platform::Process;
    std::string errors;
    std::mutex errorsMutex;
    Process::ChildProcessStartRequest request;
    // AddressSanitizer keeps its own handlers for these signals unless told not to.
    request.executable = "/usr/bin/env";
    request.workingDirectory = crashFolder.parent_path();
    // env reads the leading NAME=value words as environment settings and runs the first other
    // word, so the settings must stay before the helper's path.
    request.arguments = {L"ASAN_OPTIONS=handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_abort=0",
                         L"ORVEX_HANG_WATCHDOG_TIMEOUT_MS=1000",
                         (std::filesystem::path(ORVEX_TEST_HELPER_DIR) / "crash_child_main").wstring(),
                         crashFolder.wstring(), std::wstring(mode.begin(), mode.end())};
    request.standardError = [&](std::span<const std::uint8_t> chunk)
    {
        std::lock_guard lock(errorsMutex);
        errors.append(reinterpret_cast<const char*>(chunk.data()), chunk.size());
    };
    std::uint32_t nativeError = 0;
    Process::ChildProcess child = Process::ChildProcess::Start(request, nativeError);
    ChildOutcome outcome;
    if (nativeError != 0)
    {
        return outcome;
    }
    outcome.processId = child.Snapshot().processId;
    const Process::ProcessWaitResult waited = child.WaitForExit(60000);
    outcome.ended = waited.status == Process::ProcessWaitStatus::Exited;
    outcome.exitCode = waited.exitCode;
    // Replaced before the lock is taken, so the old child's teardown never runs while this thread
    // holds the mutex that the callback needs.
    child = Process::ChildProcess();
    std::lock_guard lock(errorsMutex);
    outcome.standardError = errors;
    return outcome;
}

} // namespace Orvex::Tests::Ops
