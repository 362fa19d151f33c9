#pragma once

// What the operations tests share: a private application data folder, reading files
// back, and crash diagnostics installed on a temporary folder for one test.

#include "runtime/ops/CrashDumpService.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace Orvex::Tests::Ops
{

namespace RuntimeOps = Orvex::Native::Runtime::Ops;

inline std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream stream(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::filesystem::path& path, const std::string& text)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream stream(path, std::ios::binary | std::ios::trunc);
    stream << text;
}

inline std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::string line;
    std::istringstream stream(text);
    while (std::getline(stream, line))
    {
        lines.push_back(line);
    }
    return lines;
}

// File names of a folder (not recursive) that start with `prefix`, sorted.
inline std::vector<std::string> FilesStartingWith(const std::filesystem::path& folder, const std::string& prefix)
{
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
    {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(prefix))
        {
            names.push_back(name);
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Polls `condition` every 10 ms for at most `limit`.
inline bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end)
    {
        if (condition())
        {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}

// A test whose process-wide diagnostics are installed on a folder of its own; the
// log filter goes back to its defaults before and after.
class InstalledDiagnosticsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        RuntimeOps::CrashDumpService::ConfigureDetailedLogging(true, RuntimeOps::DiagnosticLogLevel::Info, 0);
        environment_.Set("XDG_DATA_HOME", folder_.Path().string());
    }
    void TearDown() override
    {
        service_.Uninstall();
        RuntimeOps::CrashDumpService::ConfigureDetailedLogging(true, RuntimeOps::DiagnosticLogLevel::Info, 0);
    }
    void Install() { service_.Install(CrashFolder(), {}); }
    std::filesystem::path CrashFolder() const { return folder_.Path() / "Orvex" / "CrashDumps"; }
    std::filesystem::path LogFolder() const { return folder_.Path() / "Orvex" / "Logs"; }
    std::filesystem::path LogFile() const { return LogFolder() / "orvex-current.log"; }
    std::string LogText() const { return ReadFile(LogFile()); }

    TemporaryFolder folder_;
    ScopedEnvironment environment_;
    RuntimeOps::CrashDumpService service_;
};

} // namespace Orvex::Tests::Ops
