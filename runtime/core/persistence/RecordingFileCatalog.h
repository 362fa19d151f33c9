#pragma once

#include "foundation/platform/ApplicationFolders.h"

#include <filesystem>
#include <string_view>

namespace Orvex::Native::Core
{

// Completed recording files, so that a folder short of space can lose its oldest
// finished recording, and only a file the studio wrote that nobody has touched since.
// A file being written is begun, then ended with its stamp when it is complete.
class RecordingFileCatalog
{
public:
    virtual ~RecordingFileCatalog() = default;

    // The recording key of the file (its canonical folder joined with its name) once it
    // is marked as being written; empty when no key can be made or it is already active.
    virtual std::filesystem::path BeginRecordingFile(const std::filesystem::path& path) = 0;
    // Ends the file begun under `key`; with a stamp and a profile id it is catalogued
    // when it is still the file of the stamp and not empty. Failures are silent.
    virtual void EndRecordingFile(const std::filesystem::path& key, std::wstring_view profileId, bool chunked,
                                  const ::Orvex::Platform::Foundation::RecordingFileStamp* stamp) = 0;
    // Removes the oldest unchanged completed file of the profile, chunk kind and folder
    // of `path` (never `path` itself nor a file being written); prunes stale rows on
    // the way. True when a file was removed.
    virtual bool RemoveOldestRecordingFile(const std::filesystem::path& path, std::wstring_view profileId,
                                           bool chunked) = 0;
};

} // namespace Orvex::Native::Core
