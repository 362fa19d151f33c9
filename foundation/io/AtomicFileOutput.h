#pragma once

#include "foundation/core/CoreResult.h"

#include <filesystem>
#include <fstream>

namespace Orvex::Native::Core::Paths
{

// Writes an export file so that the destination either keeps its old content or
// receives the complete new file, never a partial one. The caller opens it, writes
// the bytes to `stream`, and commits; an output that is destroyed without a
// successful commit leaves the destination untouched and removes what it wrote.
//
// The bytes go to a "content" file inside a private ".orvex-export-<random>" folder
// beside the destination, which Commit flushes to disk and renames over it.
// Belongs to one thread.
class AtomicFileOutput
{
public:
    AtomicFileOutput() = default;
    ~AtomicFileOutput();

    AtomicFileOutput(const AtomicFileOutput&) = delete;
    AtomicFileOutput& operator=(const AtomicFileOutput&) = delete;

    CoreResult Open(const std::filesystem::path& target);
    CoreResult Commit();

    // Absolute, lexically normal; set by Open.
    const std::filesystem::path& TargetPath() const noexcept { return targetPath; }
    // Empty until Open succeeds.
    const std::filesystem::path& TemporaryDirectory() const noexcept { return temporaryDirectory; }
    // Emptied by a successful Commit.
    const std::filesystem::path& TemporaryPath() const noexcept { return temporaryPath; }

private:
    std::filesystem::path targetPath;
    std::filesystem::path temporaryDirectory;
    std::filesystem::path temporaryPath;

public:
    // Receives the file's content between Open and Commit.
    std::ofstream stream;
};

} // namespace Orvex::Native::Core::Paths
