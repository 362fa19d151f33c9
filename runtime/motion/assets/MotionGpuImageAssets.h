#pragma once

#include "runtime/motion/document/MotionTemplateDocument.h"
#include "runtime/motion/packages/MotionZipArchive.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// Package images written out as files the renderer and the decoders can open. A file is
// named by a hash of package path, entry name and content plus the length, so unchanged
// content is written once and found again by one status query, also in later runs.
namespace Orvex::Native::Motion::Sources
{

// The largest package entry written out as an asset file.
inline constexpr std::uint64_t kMotionGpuAssetEntryByteLimit = 268'435'456;

// "<application data>/Cache/MotionDesignerGpuAssets".
std::filesystem::path MotionDesignerGpuAssetFolder();

// "asset-<hash>-<length><extension>"; the extension is the entry's own when it is a
// known image extension (lower-cased), ".img" otherwise.
std::wstring MotionDesignerGpuAssetFileName(std::wstring_view packagePath, std::wstring_view normalizedReference,
                                            const std::vector<std::uint8_t>& content);

// A reference that is no package reference comes back as given. A package reference
// gives the prepared table's file when the document carries a table (empty, error
// untouched, when the table lacks it), else the entry written out as an asset file.
// Empty with the reason in `error` on failure.
std::wstring ResolveMotionDesignerGpuImageAssetPath(const MotionTemplateDocumentSnapshot& document,
                                                    std::wstring_view reference, std::wstring& error);
// The same over a reader of the document's package that the caller keeps across calls:
// it is opened on first need and stays open, so a pass over many references (every
// frame of a long sequence) opens the package once.
std::wstring ResolveMotionDesignerGpuImageAssetPath(const MotionTemplateDocumentSnapshot& document,
                                                    std::wstring_view reference, Packages::MotionZipReader& package,
                                                    std::wstring& error);

// Writes through a temporary file named for this writer (process, thread, counter) and
// an atomic replacement, so the target name never holds a partial file, also while
// another writer prepares the same file. False for an empty path or empty content.
bool WriteMotionDesignerGpuAssetFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

// The stamp a cached decode of a file is checked against: the last write time in
// nanoseconds exclusive-or the size; a failed query contributes 0.
std::uint64_t MotionImageFileStamp(const std::filesystem::path& path);

} // namespace Orvex::Native::Motion::Sources
