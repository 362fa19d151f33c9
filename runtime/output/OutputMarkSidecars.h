#pragma once

#include "foundation/core/CoreResult.h"
#include "runtime/core/persistence/OutputMarkArtifacts.h"

#include <string>
#include <string_view>

// The two XML files beside a marked media file: the manual sidecar lists its Manual
// ranges, the automatic sidecar every other range. They are rewritten whole whenever
// the marks change and compared byte for byte before saved marks are offered again.
namespace Orvex::Native::Output
{

inline constexpr std::wstring_view kManualSidecarSuffix = L" - Manual Mark";
inline constexpr std::wstring_view kAutoSidecarSuffix = L" - Auto Marking";

// The media file's folder joined with its name without the last extension, the suffix
// and ".xml". Empty when the media path is not valid Unicode.
std::wstring SidecarPath(std::wstring_view mediaPath, std::wstring_view suffix);

// Copies the text with the five XML special characters replaced by their entities.
std::wstring XmlEscape(std::wstring_view text);

// The whole sidecar text of that kind, one line per range of the kind.
std::wstring SidecarText(const Core::PersistedOutputMarkArtifactRow& artifact, bool manual);

// Writes the sidecar of that kind atomically, or removes it when the kind has no range.
Core::CoreResult WriteSidecar(const Core::PersistedOutputMarkArtifactRow& artifact, bool manual);

// The sidecar of that kind exists (1 byte to 16 MiB) and holds exactly what the
// artifact would write now; false when the kind has no range.
bool SidecarMatches(const Core::PersistedOutputMarkArtifactRow& artifact, bool manual);

} // namespace Orvex::Native::Output
