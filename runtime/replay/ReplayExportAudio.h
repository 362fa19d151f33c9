#pragma once

// The soundtrack of one export file, rebuilt from the recordings along the output
// timeline: each item's recorded sound resampled for its speed by linear
// interpolation, levelled, and crossfaded with the item before over their transition,
// handed out in blocks of at most 10 ms that never run ahead of the delivered picture.

#include "orvex/runtime/media_records.h"
#include "runtime/replay/ReplayAudioBlockReading.h"
#include "runtime/replay/ReplayExportPlan.h"
#include "runtime/replay/ReplayResult.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace Orvex::Native::Audio
{
struct AudioOutputTapBlock;
} // namespace Orvex::Native::Audio

namespace Orvex::Native::Replay
{

// Reads the recorded sound of `item` over [start, end) of its recording through the
// decoder of `parity` (overlapping items never share one).
using ReplayExportAudioReader = std::function<ReplayAudioBlockReadResult(
    const ReplayExportWorkItem& item, std::size_t parity, std::int64_t start, std::int64_t end)>;

// The output sample frame of output video frame `frame`: round(frame × interval × rate
// ÷ 10^9), halves away from zero.
std::int64_t ReplayExportSampleOfFrame(std::int64_t frame, std::int64_t frameInterval, std::uint32_t rate) noexcept;

// A recorded block as the export's channel choice takes it: as recorded (1), or one
// stereo pair of four channels (channels 3-4 for 3, else 1-2); a stereo block is kept
// for 2. False when the recording lacks the chosen channels.
bool SelectReplayExportChannels(std::uint32_t audioChannels, OrvexRuntimeAudioFormatDescriptor& format,
                                std::vector<float>& samples, std::int64_t frames);

class ReplayExportAudio
{
public:
    // `items` laid out on the timeline; `format` the export's sound as the recordings
    // give it after the channel choice.
    ReplayExportAudio(std::vector<ReplayExportWorkItem> items, std::int64_t frameInterval,
                      OrvexRuntimeAudioFormatDescriptor format, std::uint32_t audioChannels,
                      ReplayExportAudioReader reader);

    // The next block up to the sound of `deliveredFrames` output frames; false when
    // none is due, the sound is finished, or a failure was met (kept in `Failure`).
    bool Next(std::int64_t deliveredFrames, Audio::AudioOutputTapBlock& block);

    const ReplayResult& Failure() const noexcept { return failure_; }
    std::uint64_t FramesWritten() const noexcept { return framesWritten_; }

private:
    std::int64_t FirstSample(const ReplayExportWorkItem& item) const noexcept;
    std::int64_t EndSample(const ReplayExportWorkItem& item) const noexcept;
    bool MixItem(std::size_t index, std::size_t activeCount, std::size_t position, std::int64_t length,
                 const std::vector<std::size_t>& active, std::vector<float>& out);

    std::vector<ReplayExportWorkItem> items_;
    std::int64_t frameInterval_;
    OrvexRuntimeAudioFormatDescriptor format_;
    std::uint32_t audioChannels_;
    ReplayExportAudioReader reader_;
    ReplayResult failure_ = OkReplayResult();
    std::size_t itemIndex_ = 0;
    std::uint64_t framesWritten_ = 0;
    std::uint64_t blockCount_ = 0;
};

} // namespace Orvex::Native::Replay
