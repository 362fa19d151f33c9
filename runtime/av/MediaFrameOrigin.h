#pragma once

#include <cstdint>
#include <string>

namespace Orvex::Native::Core
{

// Where a media frame came from. Sinks copy it verbatim into the cached frame; the
// renderer uses key and the two identities as content identity when HasMediaTime
// is set. For files the key is the lexically normalised path, identity A the file
// size (0 means "any") and identity B the last write time in nanoseconds of the
// file clock.
struct MediaFrameOrigin
{
    std::wstring MediaKey;
    std::uint64_t MediaIdentityA = 0;
    std::uint64_t MediaIdentityB = 0;
    std::int64_t MediaTimeNanoseconds = 0; // the frame's original media time
    bool HasMediaTime = false;             // the origin is valid
    std::int64_t FrameIndex = -1;          // frame number within the media; negative when it gives none
    std::uint64_t Generation = 0;          // the producer's frame generation or identity
};

} // namespace Orvex::Native::Core
