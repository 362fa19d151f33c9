/*
 * Builds one UTF-8 line per event and appends it to the file named by the last path set. The path
 * and the write share one mutex, so threads of this process cannot mix their lines or read a
 * half-assigned path. Both functions swallow exceptions, which would otherwise end the process at
 * the noexcept boundary.
 */
#include "browser-host/BrowserHostLog.h"

#include "foundation/core/Timestamps.h"
#include "foundation/text/TextEncoding.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace Orvex::BrowserHost
{

namespace
{

std::mutex g_logMutex;
std::filesystem::path g_logFile;

} // namespace

void SetBrowserHostLogFile(const std::filesystem::path& file) noexcept
{
    try
    {
        std::lock_guard lock(g_logMutex);
        g_logFile = file;
    }
    catch (...)
    {
    }
}

void AppendBrowserHostEvent(std::wstring_view area, std::wstring_view message) noexcept
{
    try
    {
        std::wstring line = ::Orvex::Native::Core::UtcTimestampNow();
        line += L" [";
        line += area;
        line += L"] ";
        line += message;
        line += L'\n';
        std::string bytes;
        if (!::Orvex::Native::Core::Text::TryWideToUtf8(line, bytes))
        {
            return;
        }
        // Locked after the formatting, so threads wait for each other just during the file access.
        std::lock_guard lock(g_logMutex);
        if (g_logFile.empty())
        {
            return;
        }
        // Opened per event, so sessions of one process and a log rotated by hand both
        // keep working.
        if (std::FILE* file = std::fopen(g_logFile.c_str(), "ae"))
        {
            std::fwrite(bytes.data(), 1, bytes.size(), file);
            std::fclose(file);
        }
    }
    catch (...)
    {
    }
}

} // namespace Orvex::BrowserHost
