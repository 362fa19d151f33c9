#pragma once

#include "tools/plan/ToolStatus.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>

// The guarded file operations that put speech models on disk: an HTTPS download with
// progress and cancellation, ZIP extraction with strict path rules, a folder copy,
// staging names, a containment test and the swap of a staged folder into place. Every
// failure is a returned status.
namespace Orvex::Native::Tools::Speech
{

using SpeechTransferProgress = std::function<void(std::uint32_t percent, std::wstring_view message)>;

ToolStatus DownloadModelFile(std::wstring_view url, const std::filesystem::path& file, const std::atomic<bool>& cancel,
                             const SpeechTransferProgress& progress);
ToolStatus ExtractZipArchiveSafe(const std::filesystem::path& archive, const std::filesystem::path& destination,
                                 const std::atomic<bool>& cancel, const SpeechTransferProgress& progress);
// Relative, with no empty, ".", ".." or ":"-holding element; a backslash is ordinary.
bool IsSafeRelativeArchivePath(std::wstring_view path);
// Compared weakly canonical and ignoring letter case; the root itself is inside.
bool IsPathInsideRoot(const std::filesystem::path& path, const std::filesystem::path& root);
// The path with ".<process id>.<thread hash>.importing" appended to its last element.
std::filesystem::path AtomicImportWritePath(const std::filesystem::path& path);
ToolStatus CopyDirectoryTree(const std::filesystem::path& source, const std::filesystem::path& target,
                             const std::atomic<bool>& cancel);
// Moves the staged folder to the target; an existing target is kept as a backup until
// the move succeeded and is moved back when it failed.
ToolStatus CommitDirectoryReplace(const std::filesystem::path& staging, const std::filesystem::path& target,
                                  const std::filesystem::path& root);

// Runs its action when it goes out of scope while armed.
class ScopeExit
{
public:
    explicit ScopeExit(std::function<void()> action) : action_(std::move(action)) {}
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;
    ~ScopeExit()
    {
        if (armed_ && action_)
        {
            try
            {
                action_();
            }
            catch (...)
            {
            }
        }
    }
    void Disarm() noexcept { armed_ = false; }

private:
    std::function<void()> action_;
    bool armed_ = true;
};

} // namespace Orvex::Native::Tools::Speech
