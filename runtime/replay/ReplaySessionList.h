#pragma once

// The saved replay sessions of a collection as the host lists them: what each
// session's manifest says, whether its media is still there, and the stable id that
// later catalog calls accept for it.

#include "runtime/core/persistence/ReplayCatalog.h"
#include "runtime/replay/ReplayBufferManifest.h"
#include "runtime/replay/ReplayResult.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace Orvex::Native::Replay
{

struct ReplaySessionListEntry
{
    // As read; its file path and folder are set even when reading failed.
    ReplayBufferManifest manifest;
    // Only for an available entry of a listing that named its collection.
    std::wstring savedSessionId;
    ReplayResult result;
    bool available = false;
    // The session folder is the collection's current recording folder.
    bool isCurrentLocation = false;
    // Unix milliseconds.
    std::int64_t earliestModifiedMs = 0;
    std::int64_t latestModifiedMs = 0;
};

struct ReplaySessionListResult
{
    ReplayResult result;
    std::vector<ReplaySessionListEntry> entries;
};

// Lower-case SHA-256 hex of the UTF-8 of collection id, U+0000, session key, U+0000,
// buffer id; empty without a session key or buffer id, or for text that is not
// Unicode.
std::wstring ReplaySavedSessionId(std::wstring_view collectionId, const Core::PersistedReplayCatalogSessionRow& row);

// One entry per known session row: a broken session is an unavailable entry with its
// reason. The current recording folder comes first, then the latest media, newest
// first, then the folder text. Saved session ids are given only with
// `withSavedSessionIds`.
std::vector<ReplaySessionListEntry>
ListReplaySessionEntries(const std::vector<Core::PersistedReplayCatalogSessionRow>& rows,
                         const std::filesystem::path& recordingFolder, std::wstring_view collectionId,
                         bool withSavedSessionIds);

} // namespace Orvex::Native::Replay
