#pragma once

#include "foundation/core/CoreResult.h"
#include "runtime/core/domain/DomainSnapshot.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

// The content of dynamic text and dynamic media sources as their settings show it, and
// the checks of a content payload. Free functions; callers hold the session lock.
namespace Orvex::Native::Core
{

// A request kind of batch additions only: each file becomes an image or a video item by
// its extension. Never stored.
inline constexpr std::int32_t kDynamicContentImageOrVideo = 4;

// Whether a source of the type takes content of the kind: dynamic text takes texts,
// dynamic media takes images, videos and the image-or-video request kind.
bool DynamicSourceAcceptsContent(std::uint32_t sourceType, std::int32_t contentKind) noexcept;

// Whether the extension of the path's last component (lower-cased) is one the kind
// allows; no extension is allowed for texts and unknown kinds.
bool IsDynamicContentPathExtensionAllowed(std::int32_t contentKind, std::wstring_view path);

// Checks a text, image or video payload. For files, `storedPath` receives the trimmed
// path made absolute and lexically normal, which must name a readable regular file with
// an extension of its kind; it is empty for texts and after a failure.
CoreResult ValidateDynamicContentPayload(std::int32_t contentKind, const std::filesystem::path& path,
                                         std::wstring_view text, std::wstring& storedPath);

// Writes the content of the source's active item into the settings its provider reads,
// or the settings of no active item when `item` is null.
CoreResult ApplyDynamicContentToSourceSettings(SourceDefinitionRecord& source, const DynamicContentItemRecord* item);

} // namespace Orvex::Native::Core
