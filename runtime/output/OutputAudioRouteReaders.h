#pragma once

// The audio tracks of an output read from the mix graph: one tap per route, on a bus or
// directly on one audio input, and one reader per tap that hands blocks to the
// session's audio router.

#include "orvex/runtime/media_records.h"
#include "runtime/output/OutputSessionRecords.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Orvex::Native::Audio
{
class AudioGraphSession;
struct AudioOutputTapBlock;
} // namespace Orvex::Native::Audio

namespace Orvex::Native::Output
{

struct OutputAudioRouteReader
{
    OutputAudioRouteConfig route;
    std::wstring tapId;
    // The mix graph's format when the reader was made.
    OrvexRuntimeAudioFormatDescriptor format{};
    // The next block of the track; false when none is ready (the block is then left alone).
    std::function<bool(Audio::AudioOutputTapBlock&)> read;
};

// "output:" + session id + "-track-" + track number.
std::wstring OutputAudioRouteTapId(std::wstring_view sessionId, std::uint32_t trackNumber);

// Registers a tap per route of `snapshot` on the graph and fills `readers` in route
// order. Registration failures of the graph propagate as its exceptions.
void RegisterOutputAudioRouteReaders(Audio::AudioGraphSession* audioGraph, const OutputSessionSnapshot& snapshot,
                                     std::vector<OutputAudioRouteReader>& readers);

// Removes every tap the session may have registered: "output:" + session id without
// routes, else one per route; each as an output and as an input tap. Failures are
// ignored, so one tap that cannot be removed leaves the others going.
void RemoveSessionAudioTaps(Audio::AudioGraphSession* audioGraph, const OutputSessionSnapshot& snapshot) noexcept;

} // namespace Orvex::Native::Output
