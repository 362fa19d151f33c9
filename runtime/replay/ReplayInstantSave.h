#pragma once

// The rules of the one-button instant replay save that do not need a running session:
// the name of the saved file and the length of the marked span.

#include <cstdint>
#include <string>
#include <string_view>

namespace Orvex::Native::Replay
{

// The longest layout-name part of a saved instant replay's file stem.
inline constexpr std::size_t kInstantReplayNameMaximumLength = 120;
// The longest span an instant replay save marks, in seconds.
inline constexpr std::int64_t kInstantReplayMarkMaximumSeconds = 600;

// The whole file stem of a saved instant replay: "instant replay_" followed by the
// layout name trimmed, with characters file systems refuse replaced by underscores,
// without trailing dots and spaces, and at most 120 characters long ("Layout" when
// nothing usable is left).
std::wstring SanitizeInstantReplayExportFileName(std::wstring_view name);

// The seconds before the live edge a save marks: the configured maximum kept within
// 1 and 600.
std::int64_t InstantReplayMarkSeconds(std::int64_t configuredMaximumSeconds) noexcept;

} // namespace Orvex::Native::Replay
