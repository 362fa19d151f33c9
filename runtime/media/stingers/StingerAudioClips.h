#pragma once

// A media stinger's sound, decoded whole before the transition starts: blocks of
// interleaved 32-bit float samples already in the audio graph's format and cut to the
// stinger's duration. Motion template stingers are silent.

#include "orvex/runtime/media_records.h"
#include "runtime/media/MediaResult.h"
#include "runtime/media/stingers/StingerClipRequest.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Orvex::Native::Media
{

struct StingerAudioBlock
{
    OrvexRuntimeAudioFormatDescriptor format{};
    // As the decoder gave it, not rebased.
    OrvexRuntimeMediaTime presentationTime{};
    // frameCount ticks at 1/sample rate.
    OrvexRuntimeMediaTime duration{};
    std::uint64_t frameCount = 0;
    // 1 for the first block kept.
    std::uint64_t sequence = 0;
    // frameCount x channel count values.
    std::vector<float> samples;
};

struct StingerAudioClip
{
    // Never empty in a clip that is handed out.
    std::vector<StingerAudioBlock> blocks;
};

// Decodes at most `blockLimit` blocks of the request's media file in `format` and keeps
// at most `durationMilliseconds` of them (all when 0). `clip` is emptied first and set
// only when audio was decoded: success with an empty clip means the stinger is silent
// (a motion template, a file without sound).
MediaResult BuildStingerAudioClip(const StingerPreviewClipRequest& request,
                                  const OrvexRuntimeAudioFormatDescriptor& format, std::uint32_t blockLimit,
                                  std::shared_ptr<const StingerAudioClip>& clip);

} // namespace Orvex::Native::Media
