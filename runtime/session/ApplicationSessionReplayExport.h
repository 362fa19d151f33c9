#pragma once

// The host's replay export arguments as the application session takes them: a session
// folder and targets named by the host, or the active collection's catalog with a
// recording output profile that names the folder.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace Orvex::Native::Runtime
{

struct ReplayExportArguments
{
    std::uint32_t scope = 0;
    std::filesystem::path sessionFolder;
    std::filesystem::path outputFile;
    std::filesystem::path outputFolder;
    std::wstring outputName;
    std::wstring eventId;
    std::wstring clipId;
    std::wstring playlistId;
    std::wstring playlistItemId;
    std::wstring tagFilter;
    std::wstring profileId;
    std::uint32_t includeAudio = 1;
    std::uint32_t audioSource = 1;
    std::uint32_t audioChannels = 1;
    std::uint32_t overwrite = 0;
    std::uint32_t separateFiles = 0;
    std::uint32_t finishTimeoutMs = 0;
    std::uint32_t reserved = 0;
    // The selection; `eventIdCount` as the host gave it (the ids are copied only up to
    // the limit).
    std::vector<std::wstring> eventIds;
    std::uint64_t eventIdCount = 0;
    std::wstring collectionId;
    std::wstring savedSessionId;
};

} // namespace Orvex::Native::Runtime

namespace Orvex::Native::Runtime
{

// The host's one-button instant replay save: the layout whose instant replay buffer is
// cut, and the time allowed to finish the file (0: two minutes).
struct InstantReplaySaveArguments
{
    std::wstring layoutId;
    std::uint32_t finishTimeoutMs = 0;
    std::uint32_t reserved = 0;
};

} // namespace Orvex::Native::Runtime
