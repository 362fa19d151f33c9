#pragma once

#include "runtime/media/sources/playback/PlaybackSourceSettings.h"

#include <cstdint>
#include <filesystem>

// Which settings changes a running playback source must restart for, and the
// conversions of its positions into the nanoseconds it reports.
namespace Orvex::Native::Media::Sources::Playback
{

// Equal when both are finite and at most 1e-6 apart, else when exactly equal (a NaN
// never is).
bool SamePlaybackSeconds(double left, double right) noexcept;

// Another input: tools folder, locator, format, options, credentials or any network
// setting. The secret texts act only through `credentialsChanged`.
bool PlaybackMediaIdentityChanged(const FilePlaybackSourceSettings& before, const FilePlaybackSourceSettings& after,
                                  const std::filesystem::path& beforeToolsRoot,
                                  const std::filesystem::path& afterToolsRoot, bool credentialsChanged);

// Another input, or a change of how it is presented (flips, alpha, reverse, marks,
// speed, colour range). Loop, use-as and the content transition never restart.
bool RequiresPlaybackRestartForSettings(const FilePlaybackSourceSettings& before,
                                        const FilePlaybackSourceSettings& after,
                                        const std::filesystem::path& beforeToolsRoot,
                                        const std::filesystem::path& afterToolsRoot, bool credentialsChanged);

// Seconds as reported nanoseconds: 0 for a value not above 0 or not finite, the largest
// signed 64-bit value when it does not fit, else rounded to nearest.
std::int64_t PlaybackSecondsToNanoseconds(double seconds) noexcept;

} // namespace Orvex::Native::Media::Sources::Playback
