#pragma once

// Where a replay session lives on disk and whether a folder may hold one: folder
// normalisation, per-input storage folders, containment, the recording folder check
// and its clean-up after a failed start. Every file-system call uses error codes.

#include "runtime/replay/ReplayResult.h"

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace Orvex::Native::Replay
{

inline constexpr std::wstring_view kReplayManifestFileName = L"session.oxrbmanifest";

// Lexically normal, without trailing separators; a root stays a root.
std::filesystem::path NormalizeReplayDirectoryPath(const std::filesystem::path& path);

// The session folder for an input without storage of its own; otherwise
// <storage>/Orvex Replay/Session-<FNV-1a of the session folder>/Input<slot>.
std::filesystem::path ReplayInputStorageDirectory(const std::filesystem::path& session_folder,
                                                  const std::filesystem::path& storage_folder, std::uint32_t slot);

// The form in which two session folders are compared and session keys are made:
// weakly canonical (links of the existing part resolved), else the lexically normal
// absolute path, else the lexically normal path; empty for an empty path.
std::filesystem::path NormalizeComparableReplaySessionPath(const std::filesystem::path& path);

// Both compared forms name the same file when the file system can tell; otherwise
// their generic texts are equal ignoring case. An empty form is never the same.
bool ReplaySessionPathsReferToSameLocation(const std::filesystem::path& a, const std::filesystem::path& b);

// `candidate` is `folder` or lies below it (absolute, normalised, exact components).
bool IsReplayPathWithin(const std::filesystem::path& candidate, const std::filesystem::path& folder);

// The session catalog database and its companion files, which an "empty" recording
// folder may hold.
bool IsReplaySessionCatalogArtifact(const std::filesystem::path& path);

ReplayResult PrepareReplayRecordingFolder(const std::filesystem::path& folder, bool create_if_missing,
                                          bool require_empty);

// Removes the folder whole, or everything in it but the catalog files, then checks
// that it is empty again.
ReplayResult RestoreReplayRecordingFolderAfterFailedStart(const std::filesystem::path& folder, bool remove_folder);

// The path with the extension of a container format name (".mkv" for an empty name
// or "matroska", ".ts", ".mpg", ".raw", else the name itself as the extension).
std::filesystem::path ApplyReplayExportFormatExtension(std::filesystem::path path, std::wstring_view format);

} // namespace Orvex::Native::Replay
