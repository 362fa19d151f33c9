#pragma once

#include "runtime/av/RuntimeAudioSink.h"
#include "runtime/media/ffmpeg/FfmpegAudioDecodeCursor.h"

#include <cstdint>

namespace Orvex::Native::Media::Sources::Playback
{

// Hands one decoded interleaved float block to `sink`; a block without samples or frames
// is not offered and gets admission 3. `windowFrames` is a tenth of a second at the
// block's rate. True only when the sink admitted the block.
bool SubmitAudioBlock(Runtime::Av::IRuntimeAudioSink& sink, const FfmpegDecodedAudioBlock& block,
                      std::uint64_t sequence, std::uint32_t windowFrames, OrvexRuntimeQueueAdmission& admission,
                      const Runtime::Av::AudioPlaybackPosition* position);

// (rate + 9) / 10: a tenth of a second of frames, rounded up.
constexpr std::uint32_t AudioWindowFrames(std::uint32_t sampleRate) noexcept
{
    return static_cast<std::uint32_t>((static_cast<std::uint64_t>(sampleRate) + 9) / 10);
}

} // namespace Orvex::Native::Media::Sources::Playback
