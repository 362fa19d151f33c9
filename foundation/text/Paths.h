#pragma once

#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>

// Conversions between wide text and file-system paths (whose native form is UTF-8
// with "/" as separator), safe paths below the application data folder built from
// untrusted name segments, and file identity comparison.
//
// Unlike Core::Text, these helpers throw standard exceptions with fixed English
// messages; callers that must not throw catch them and report their own failure.
// None of them writes to the file system.
namespace Orvex::Native::Core::Paths
{

// Throws std::invalid_argument("Filesystem path text is not valid Unicode.") when a
// code unit is not a Unicode scalar value.
std::filesystem::path FromWideText(std::wstring_view text);

// A path holding exactly these bytes; no check.
std::filesystem::path FromUtf8Text(std::string_view text);

// Wide text of the native / generic form. Throw
// std::invalid_argument("Filesystem path is not valid UTF-8.") when the path's bytes
// are not valid UTF-8.
std::wstring ToWideText(const std::filesystem::path& path);
std::wstring ToGenericWideText(const std::filesystem::path& path);

// The bytes of the native / generic form; no check.
std::string ToUtf8Text(const std::filesystem::path& path);
std::string ToGenericUtf8Text(const std::filesystem::path& path);

// The application data root followed by each segment, normalised with
// NormalizeApplicationDataPathSegment, as one path component each. With no segments,
// the root itself. Exceptions of the root resolver and the normaliser propagate.
std::filesystem::path ResolveApplicationDataPath(std::initializer_list<std::wstring_view> segments);

// Turns a name that comes from users or data into one safe folder or file name:
// NUL, control characters and the characters " * / : < > ? | \ become "-", and a
// trailing "." or space becomes "-". Throws
// std::runtime_error("Application data storage path is invalid.") for an empty name.
std::wstring NormalizeApplicationDataPathSegment(std::wstring_view segment);

// True when both paths are empty, when their lexically normal forms are equal, or
// when both name the same existing file (same device and inode). Any file-system
// error gives false.
bool SameFileIdentity(const std::filesystem::path& a, const std::filesystem::path& b);

// SameFileIdentity of two wide texts; throws as FromWideText.
bool SameFilePathText(std::wstring_view a, std::wstring_view b);

// Appends the UTF-8 form of `suffix` to the full native text of `path`, so that the
// last component grows ("b.txt" + ".tmp" is "b.txt.tmp" in the same folder). Throws
// std::invalid_argument("Filesystem path suffix is not valid Unicode.") when the
// suffix holds a code unit that is not a scalar value.
std::filesystem::path AppendWideSuffix(const std::filesystem::path& path, std::wstring_view suffix);

} // namespace Orvex::Native::Core::Paths
