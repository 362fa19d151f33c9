#pragma once

#include "runtime/output/OutputResult.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

// Runs one `ffmpeg` child at a time: checks the launch against the installed runtime
// package, feeds its standard input with a time-out and a cancel flag, keeps bounded
// tails of what it prints, and ends it by finishing, stopping, terminating or (during
// shutdown) interrupting. Snapshot and the interrupting calls may come from any
// thread; blocking writes and waits never hold the state lock.
namespace Orvex::Native::Output
{

struct FfmpegProcessLaunchConfig
{
    std::filesystem::path executablePath;
    std::vector<std::wstring> arguments;                         // after the executable; must not be empty
    std::filesystem::path workingDirectory;                      // empty: the executable's folder
    std::vector<std::filesystem::path> librarySearchDirectories; // ahead of PATH and LD_LIBRARY_PATH
    std::function<void(std::span<const std::uint8_t>)> standardErrorObserver;
    // Asked before and right after the spawn; true or a throw cancels.
    std::function<bool()> cancellationRequested;
};

inline constexpr std::size_t FfmpegProcessTailBytes = 131'072;
inline constexpr std::int32_t FfmpegProcessStillRunning = 259;

struct FfmpegProcessSnapshot
{
    bool running = false;
    std::int32_t processId = 0;
    std::int32_t exitCode = 0; // 259 while running; 128 + signal for a killed child
    std::uint64_t standardOutputBytes = 0;
    std::uint64_t standardErrorBytes = 0;
    std::string standardOutputTail;
    std::string standardErrorTail;
    std::wstring commandDisplay;
    OutputResult lastResult;
};

// The command line as displayed: texts that are empty or hold a blank or a double
// quote are quoted, inner double quotes escaped with a backslash.
std::wstring FfmpegCommandDisplay(const std::filesystem::path& executable, const std::vector<std::wstring>& arguments);

class FfmpegProcessSupervisor
{
public:
    FfmpegProcessSupervisor();
    ~FfmpegProcessSupervisor();
    FfmpegProcessSupervisor(const FfmpegProcessSupervisor&) = delete;
    FfmpegProcessSupervisor& operator=(const FfmpegProcessSupervisor&) = delete;

    OutputResult Start(FfmpegProcessLaunchConfig config);
    // All bytes within 2,000 ms; a zero length succeeds at once.
    OutputResult WriteStandardInput(const void* data, std::uint32_t length);
    // Pending and later writes give up at once, until the next Start.
    void CancelPendingInputWrite() noexcept;
    OutputResult CloseStandardInput();
    // Closes standard input and waits; past the time-out the process group is killed.
    OutputResult FinishInputAndWait(std::int64_t timeoutMilliseconds);
    // As FinishInputAndWait, after sending the quit command "q".
    OutputResult RequestStop(std::int64_t timeoutMilliseconds);
    // Kills without waiting, so that a finish blocked elsewhere returns soon.
    void InterruptPendingFinish() noexcept;
    void Terminate() noexcept;
    FfmpegProcessSnapshot Snapshot() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace Orvex::Native::Output
