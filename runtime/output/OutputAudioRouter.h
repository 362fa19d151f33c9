#pragma once

#include "orvex/runtime/media_records.h"
#include "runtime/audio/AudioGraphRecords.h"
#include "runtime/output/OutputAudioRouteReaders.h"
#include "runtime/output/OutputSessionRecords.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

// Carries the audio of several routes (output taps of the mix graph) as one stream:
// pulls a block from every route, aligns the routes on the graph timeline, delays
// each by its own delay and delivers them mixed or side by side as interleaved
// tracks. One thread (the owning session's audio thread) makes every call; nothing
// here locks.
namespace Orvex::Native::Output
{

class OutputAudioRouter
{
public:
    // Throws std::invalid_argument for no readers, mode 2 or formats that are not
    // one matching float32 interleaved format, std::overflow_error for delay lines
    // or channel counts out of range.
    OutputAudioRouter(OutputAudioDeliveryMode mode, std::vector<OutputAudioRouteReader> readers);

    const OrvexRuntimeAudioFormatDescriptor& OutputFormat() const noexcept { return outputFormat_; }

    // True with a filled block when every route gave an aligned block; false (the
    // block untouched) when a route has none yet or the routes do not align. Throws
    // std::invalid_argument for a block that cannot be placed on the timeline.
    bool TryRead(Audio::AudioOutputTapBlock& block);

    // The audio still held in the delay lines when an output ends at a cutoff
    // `trimmedFrames` before the end of the last delivered block, from tail frame
    // `tailOffset` on; returns the frames written. Changes nothing.
    std::uint32_t ReadDelayedTail(std::uint32_t trimmedFrames, std::uint32_t tailOffset,
                                  std::span<float> destination) const;

    void ConsumePendingBlocks() noexcept;

private:
    struct RouteState
    {
        OutputAudioRouteReader reader;
        Audio::AudioOutputTapBlock pending;
        bool hasPending = false;
        std::vector<float> delayed; // the delayed samples of the last delivered block
        std::vector<float> ring;
        std::uint32_t delayFrames = 0;
        std::uint64_t writePosition = 0;
        std::int64_t pendingStart = 0;
        std::int64_t expectedStart = 0;
        bool deliveredBefore = false;
    };

    bool ReadPending(RouteState& route);
    bool Align();
    void Delay(RouteState& route);
    float TailSample(const RouteState& route, std::uint32_t trimmedFrames, std::uint64_t g,
                     std::uint32_t channel) const;

    OutputAudioDeliveryMode mode_;
    std::vector<RouteState> routes_;
    OrvexRuntimeAudioFormatDescriptor outputFormat_{};
    std::uint64_t blocksDelivered_ = 0;
    std::uint32_t maximumDelayFrames_ = 0;
    std::uint32_t routeChannels_ = 0;
};

} // namespace Orvex::Native::Output
