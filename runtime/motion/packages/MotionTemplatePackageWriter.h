#pragma once

#include "runtime/motion/MotionResult.h"
#include "runtime/motion/document/MotionTemplateDocument.h"
#include "runtime/motion/packages/MotionZipArchive.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// Writing a motion template document as a ".orvextemplet" package: a ZIP archive of
// "manifest.json", "project.json", "preview.png" and the image files the document
// uses, in that order. The JSON layout is fixed line by line because the package
// readers scan it instead of parsing it.
namespace Orvex::Native::Motion::Packages
{

inline constexpr std::wstring_view kMotionTemplatePackageExtension = L".orvextemplet";
inline constexpr std::string_view kManifestEntryName = "manifest.json";
inline constexpr std::string_view kProjectEntryName = "project.json";
inline constexpr std::string_view kPreviewEntryName = "preview.png";
inline constexpr std::uint32_t kMotionTemplatePackageSchemaVersion = 3;

// One image file the package carries.
struct PackageAssetRecord
{
    // The reference as found in the document, trimmed.
    std::wstring Reference;
    std::wstring EntryWideName;
    std::string EntryName;
    std::vector<std::uint8_t> Bytes;
};

// Gathered reference to the entry name it is written as.
using PackageAssetPathMap = std::map<std::wstring, std::wstring>;

// UTF-8; the empty text when any code unit is not a Unicode scalar value.
std::string WideToUtf8Lossless(std::wstring_view text);
// Wide text; empty when the bytes are not valid UTF-8.
std::wstring Utf8ToWideLossless(std::string_view text);

// UTF-8 with the two-character escapes of backspace, tab, line feed, form feed,
// carriage return, quote and backslash; never a \u escape.
std::string JsonEscape(std::wstring_view text);

// "4K", "Vertical", "Square" or "HD".
std::wstring_view ResolutionPresetFor(std::uint32_t width, std::uint32_t height);

// "motion-template" for a blank id; every character other than a letter, a digit, "-"
// and "_" becomes "-" (not trimmed).
std::wstring SanitizeManifestTemplateId(std::wstring_view templateId);

// "assets/asset-" + the number padded to three digits + the lower-cased extension of
// the path's file name (".png" when it is missing, longer than 12 characters or holds
// other than letters, digits and dots).
std::string AssetEntryName(std::uint32_t number, const std::filesystem::path& sourcePath);

// The project document text; the record lists are written sorted, the document is not
// changed, and image references found in `assetPaths` are written as their entries.
std::string BuildProjectJson(const MotionTemplateDocumentSnapshot& document, std::wstring_view title,
                             const PackageAssetPathMap& assetPaths);

std::string BuildManifestJson(const MotionTemplateDocumentSnapshot& document, std::wstring_view title,
                              std::wstring_view templateId, std::uint32_t assetCount);

// Every image file the document references, each once: shape masks of effects, then
// QR logos and images (with their further sequence frames) of elements, in list
// order. Files from disk are numbered from 1; references into the document's own
// package keep their entry names, and numbers already kept are skipped.
MotionResult CollectDocumentImageAssets(const MotionTemplateDocumentSnapshot& document,
                                        std::vector<PackageAssetRecord>& assets, PackageAssetPathMap& assetPaths);

// The whole entry of that name (ASCII letter case ignored); a missing entry is
// "missing required content", one that cannot be read or records more than the asset
// limit "could not be read".
MotionResult ReadZipEntryBytes(const MotionZipReader& archive, std::string_view name, std::vector<std::uint8_t>& bytes);

// The target's name plus ".tmp-<process>-<thread>-<counter>": a temporary sibling no
// other writer uses, so concurrent writers of one target never share a file and no
// partial file appears under the final name.
std::filesystem::path WriterTemporaryPath(const std::filesystem::path& target);

// Writes the bytes beside the target under a temporary name and renames it over the
// target; the target keeps its old content on every failure.
MotionResult WriteAtomicBytes(const std::filesystem::path& target, const std::vector<std::uint8_t>& bytes);

// Validates the authoring settings, gathers the assets, builds the archive in memory
// and replaces `target` in one step; a failure leaves `target` as it was.
MotionResult WriteDocumentPackage(const std::filesystem::path& target, const MotionTemplateDocumentSnapshot& document,
                                  std::wstring_view title, std::wstring_view templateId,
                                  const std::vector<std::uint8_t>& previewPng);
// The archive WriteDocumentPackage writes, built in memory.
MotionResult BuildDocumentPackage(const MotionTemplateDocumentSnapshot& document, std::wstring_view title,
                                  std::wstring_view templateId, const std::vector<std::uint8_t>& previewPng,
                                  std::vector<std::uint8_t>& archive);

} // namespace Orvex::Native::Motion::Packages
