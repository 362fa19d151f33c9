#pragma once

#include "foundation/platform/OperationResult.h"

#include <cstdint>
#include <filesystem>
#include <string>

// Where things live (home and media folders, the application data root, the folder
// the running library was loaded from, the executable) and the file-level
// primitives that safe writes build on. Stateless; callable from any thread.
namespace Orvex::Platform::Foundation
{

// Identifies one file as the recording cleanup saw it when it wrote it.
struct RecordingFileStamp
{
    std::uint64_t device = 0;
    // Inode number; never 0 in a valid stamp.
    std::uint64_t fileId = 0;
    std::uint64_t sizeBytes = 0;
    // Seconds * 1,000,000,000 + nanoseconds since the Unix epoch.
    std::int64_t modifiedNanoseconds = 0;
};

// Folder resolvers. The media folders come from the user's XDG user directories
// (falling back to ~/Pictures, ~/Videos and ~/Downloads). They, the Chrome import
// root and the data root throw std::runtime_error("Application data storage is
// unavailable.") when no usable home folder can be found. Nothing is created.
std::filesystem::path ResolvePicturesDirectory();
std::filesystem::path ResolveVideosDirectory();
std::filesystem::path ResolveDownloadsDirectory();
// The folder holding the Chrome browser's profiles that the built-in browser imports.
std::filesystem::path ResolveChromeImportRoot();
// $XDG_DATA_HOME/Orvex when XDG_DATA_HOME is absolute, else ~/.local/share/Orvex;
// lexically normalised. Callers create it when they need it.
std::filesystem::path ResolveApplicationDataRoot();
// $XDG_CACHE_HOME/orvex when XDG_CACHE_HOME is absolute, else ~/.cache/orvex: files the
// engine can make again, shared by every data root of the user. Throws as the data root.
std::filesystem::path ResolveApplicationCacheRoot();

// The running executable, canonical where possible; empty when it cannot be found.
std::filesystem::path ResolveExecutablePath();

// The folder holding the library (or program) that carries this code. Throws
// std::runtime_error("Application runtime location is unavailable.") when the
// loader cannot name it.
std::filesystem::path ResolveRuntimePayloadRoot();

// Parent of the payload root / "Resources" / "Runtime" / "Resources": the read-only
// data that ships with the runtime. Throws as ResolveRuntimePayloadRoot.
std::filesystem::path ResolveBundledDataRoot();

// True when both name the same existing file, or, when they do not both exist, when
// their weakly canonical absolute forms are equal. Empty paths and errors give false.
bool PathsReferToSameLocation(const std::filesystem::path& a, const std::filesystem::path& b);

// Device and inode of a path (links followed); both zeroed first.
OperationResult ReadFileIdentity(const std::filesystem::path& path, std::uint64_t& device, std::uint64_t& fileId);

// The device number of the volume holding `path` as decimal text; two folders are on
// one volume when their identities are equal. Cleared first; EINVAL for an empty path.
OperationResult ResolveStorageVolumeIdentity(const std::filesystem::path& path, std::wstring& volumeId);

// Flushes `source`, renames it over `target` and flushes the target's folder.
// `succeeded` reports the folder flush: when that fails, the rename has happened.
OperationResult ReplaceFileAtomically(const std::filesystem::path& source, const std::filesystem::path& target);

// Renames `from` to `to`. Without `replaceExisting` it fails with EEXIST when `to`
// exists. No flush.
OperationResult MovePathAtomically(const std::filesystem::path& from, const std::filesystem::path& to,
                                   bool replaceExisting);

// Fills `stamp` only for a regular file (not a link) with exactly one link and a
// non-zero inode number; otherwise returns false and leaves `stamp` as it was.
bool ReadRecordingFileStamp(const std::filesystem::path& path, RecordingFileStamp& stamp);

// Reclaiming recording files by stamp is not offered on this platform: false, and
// RemoveMatchingRecordingFile removes nothing.
bool SupportsRecordingFileReclaim();
bool RemoveMatchingRecordingFile(const std::filesystem::path& path, const RecordingFileStamp& stamp);

namespace Detail
{

// The no-replace move for file systems without an exclusive rename: a hard link
// refuses an existing target atomically, then the old name goes. Files only.
OperationResult MoveByLinking(const std::filesystem::path& from, const std::filesystem::path& to);

} // namespace Detail

} // namespace Orvex::Platform::Foundation
