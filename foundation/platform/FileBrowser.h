#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// The platform questions of the host's file browser panel. Stateless, callable from
// any thread; nothing here throws for ordinary failures (only memory exhaustion may
// escape).
namespace Orvex::Platform::Foundation
{

// HOME when set (an empty value gives an empty path), else the password database's
// home of the current user, else "/".
std::filesystem::path ResolveFileBrowserHomeDirectory();

// The home folder, "/", then every folder (or link to one) in /Volumes, /media and
// /run/media, in listing order, neither sorted nor de-duplicated.
std::vector<std::filesystem::path> EnumerateFileBrowserRoots();

// True when the last path element begins with ".".
bool IsFileBrowserHidden(const std::filesystem::path& path);

// Modification time in whole Unix seconds (links followed); 0 when it cannot be read.
std::int64_t FileBrowserModifiedTime(const std::filesystem::path& path);

// An encoded picture of the file at an absolute `path` for `size` (32..512) pixels:
// the desktop's cached PNG thumbnail when a current one exists, else the file's own
// bytes for .png, .jpg, .jpeg, .webp, .bmp and .gif files of 1 byte to 16 MiB; empty
// otherwise.
std::vector<std::uint8_t> ReadFileBrowserThumbnail(const std::wstring& path, std::uint32_t size);

} // namespace Orvex::Platform::Foundation
