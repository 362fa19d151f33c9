#pragma once

#include <cstddef>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

// Whole-file reads and writes of set folders and the staging folder guard. Failures
// throw InvalidSet.
namespace Orvex::Native::Core::VirtualSets
{

inline constexpr std::size_t kConfigReadLimit = 1048576;
inline constexpr std::size_t kNameReadLimit = 4096;
inline constexpr std::size_t kPackageReadLimit = 536870912;
inline constexpr std::size_t kImageReadLimit = 134217728;
inline constexpr std::size_t kPreviewReadLimit = 4194304;

// A whole regular file of 1 to `limit` bytes. A symbolic link counts as missing, also
// one swapped in after the status check: the open refuses to follow it.
std::vector<std::byte> ReadFile(const std::filesystem::path& path, std::size_t limit);

// Creates or truncates the file and writes the bytes unchanged.
void WriteFile(const std::filesystem::path& path, std::span<const std::byte> bytes);

// A folder removed with everything in it when the guard goes away, unless released.
class StagingDirectory
{
public:
    StagingDirectory() = default;
    explicit StagingDirectory(std::filesystem::path path) : path_(std::move(path)) {}
    StagingDirectory(const StagingDirectory&) = delete;
    StagingDirectory& operator=(const StagingDirectory&) = delete;
    ~StagingDirectory();

    const std::filesystem::path& Path() const noexcept { return path_; }
    // The folder stays.
    void Release() noexcept { path_.clear(); }

private:
    std::filesystem::path path_;
};

} // namespace Orvex::Native::Core::VirtualSets
