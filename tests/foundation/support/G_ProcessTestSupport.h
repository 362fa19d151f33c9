#pragma once

#include "tests/support/TemporaryFolder.h"

#include "foundation/process/ChildProcess.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace Orvex::Tests::ProcessSupport
{

// The multi-purpose child program built next to the tests.
inline std::filesystem::path HelperProgram()
{
    return std::filesystem::path(ORVEX_TEST_HELPER_DIR) / "G_child_main";
}

// Byte i of the streams the helper generates.
inline unsigned char PatternByte(std::uint64_t i)
{
    return static_cast<unsigned char>((i * 7 + i / 251) & 0xff);
}

using Orvex::Tests::TemporaryFolder;

// Collects one output stream across drain threads.
class OutputCollector
{
public:
    Platform::Process::OutputCallback Callback()
    {
        return [this](std::span<const std::uint8_t> chunk)
        {
            std::lock_guard guard(lock_);
            bytes_.append(reinterpret_cast<const char*>(chunk.data()), chunk.size());
            ++chunks_;
        };
    }
    std::string Text() const
    {
        std::lock_guard guard(lock_);
        return bytes_;
    }
    std::size_t Chunks() const
    {
        std::lock_guard guard(lock_);
        return chunks_;
    }
    // Waits (bounded) until the text holds `needle`.
    bool WaitFor(const std::string& needle, std::chrono::milliseconds limit = std::chrono::seconds(10)) const
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end)
        {
            if (Text().find(needle) != std::string::npos)
            {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return Text().find(needle) != std::string::npos;
    }

private:
    mutable std::mutex lock_;
    std::string bytes_;
    std::size_t chunks_ = 0;
};

// The state letter of /proc/<pid>/stat ('Z' for a zombie); empty when gone.
std::optional<char> ProcessState(pid_t pid);

// True while the process exists and is not a zombie.
inline bool IsLive(pid_t pid)
{
    const auto state = ProcessState(pid);
    return state && *state != 'Z' && *state != 'X';
}

// Waits (bounded) until the process is no longer live.
bool WaitUntilGone(pid_t pid, std::chrono::milliseconds limit = std::chrono::seconds(10));

std::vector<std::wstring> Wide(std::initializer_list<const char*> texts);

} // namespace Orvex::Tests::ProcessSupport
