/*
 * Turns a move of the play position into time spans, and recorded blocks into stereo sound ready
 * to be played over them. Each block is reversed if asked, folded to stereo and then stretched.
 * Folding has to come before stretching, which indexes the samples as stereo pairs. A block that
 * one of these two steps turns down is left out while the rest go on.
 */
#include "runtime/replay/ReplayProgramAudio.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Orvex::Native::Replay
{

namespace
{

constexpr std::int64_t kNanosecondsPerSecond = 1'000'000'000;

void ReverseFrames(ReplayDecodedAudioBlock& block)
{
    const std::uint32_t channels = block.format.channelCount;
    // Whole frames are swapped below, not single samples, so each channel stays in its place. A
    // block whose samples fall short of its frame count is left untouched.
    if (channels == 0 || block.frame_count <= 1 ||
        block.samples.size() < static_cast<std::size_t>(block.frame_count) * channels)
    {
        return;
    }
    for (std::int64_t low = 0, high = block.frame_count - 1; low < high; ++low, --high)
    {
        std::swap_ranges(block.samples.begin() + low * channels, block.samples.begin() + (low + 1) * channels,
                         block.samples.begin() + high * channels);
    }
}

// False for a layout the program input does not play.
bool FoldToStereo(ReplayDecodedAudioBlock& block)
{
    if (block.format.sampleFormat != ORVEX_RUNTIME_AUDIO_SAMPLE_FORMAT_FLOAT32_INTERLEAVED ||
        block.format.bytesPerSample != 4 || block.frame_count < 1)
    {
        return false;
    }
    const auto frames = static_cast<std::size_t>(block.frame_count);
    if (block.format.channelCount == 2)
    {
        return block.samples.size() >= frames * 2;
    }
    if (block.format.channelCount != 4 || block.samples.size() < frames * 4)
    {
        return false;
    }
    std::vector<float> stereo(frames * 2);
    for (std::size_t frame = 0; frame < frames; ++frame)
    {
        const float* in = &block.samples[frame * 4];
        // Channels 0 and 2 make the left side, 1 and 3 the right. Averaging keeps the result
        // within the range of the inputs: 0.8 and 0.4 give 0.6.
        stereo[frame * 2] = (in[0] + in[2]) * 0.5f;
        stereo[frame * 2 + 1] = (in[1] + in[3]) * 0.5f;
    }
    block.samples = std::move(stereo);
    block.format.channelCount = 2;
    block.format.speakerLayout = ORVEX_RUNTIME_SPEAKER_LAYOUT_STEREO;
    return true;
}

// False when the block cannot be slowed down and is not played.
bool SlowDown(ReplayDecodedAudioBlock& block, std::int32_t speedPercent)
{
    // The upper bound on the frame count keeps its multiplication by 100 below from overflowing.
    if (speedPercent < 1 || block.frame_count <= 0 ||
        block.frame_count > std::numeric_limits<std::int64_t>::max() / 100)
    {
        return false;
    }
    const auto frames = static_cast<std::size_t>(block.frame_count);
    if (block.samples.size() < frames * 2)
    {
        return false;
    }
    // Rounds up so that the end of the block is not cut: 100 frames at 30 percent give (10000 +
    // 29) / 30 = 334.
    const std::int64_t stretched = (block.frame_count * 100 + speedPercent - 1) / speedPercent;
    if (stretched > kReplayProgramAudioMaximumFrames)
    {
        return false;
    }
    std::vector<float> out(static_cast<std::size_t>(stretched) * 2);
    for (std::int64_t index = 0; index < stretched; ++index)
    {
        // Each output frame is mapped back to a source position: at 50 percent, output 1 sits at
        // 0.5, halfway between frames 0 and 1. Beyond the last source frame both indexes stop
        // there, which holds its value instead of reading past the buffer.
        const double position = static_cast<double>(index) * speedPercent / 100.0;
        const auto k = std::min(static_cast<std::size_t>(position), frames - 1);
        const std::size_t next = std::min(k + 1, frames - 1);
        const double t = position - static_cast<double>(static_cast<std::size_t>(position));
        for (std::size_t channel = 0; channel < 2; ++channel)
        {
            const double a = block.samples[k * 2 + channel];
            const double b = block.samples[next * 2 + channel];
            out[static_cast<std::size_t>(index) * 2 + channel] = static_cast<float>(a + (b - a) * t);
        }
    }
    const std::int64_t oldDuration = block.duration_ns;
    block.samples = std::move(out);
    block.frame_count = stretched;
    // The duration follows the new frame count, 960 frames at 48000 Hz giving 20,000,000 ns;
    // without a sample rate the old duration is scaled instead.
    block.duration_ns = block.format.sampleRate != 0 ? stretched * kNanosecondsPerSecond / block.format.sampleRate
                                                     : oldDuration * 100 / speedPercent;
    return !block.samples.empty();
}

} // namespace

std::vector<std::pair<std::int64_t, std::int64_t>> ReplayProgramAudioSpans(std::int64_t last, std::int64_t now,
                                                                           std::int64_t rangeStart,
                                                                           std::int64_t rangeEnd, bool reverse)
{
    std::vector<std::pair<std::int64_t, std::int64_t>> spans;
    const auto add = [&spans](std::int64_t from, std::int64_t to)
    {
        if (from < to)
        {
            spans.emplace_back(from, to);
        }
    };
    if (last == now)
    {
        return spans;
    }
    if (!reverse)
    {
        if (now > last)
        {
            add(last, now);
        }
        else
        {
            // In a range of 0 to 100, a move from 80 to 20 gives [80, 100) and then [0, 20). If
            // the last position was already the range's end, the helper drops the empty tail.
            add(last, rangeEnd);
            add(rangeStart, now);
        }
    }
    else if (now < last)
    {
        add(now, last);
    }
    else
    {
        // In the same range, a reverse move from 20 to 80 gives [0, 20) and then [80, 100).
        add(rangeStart, last);
        add(now, rangeEnd);
    }
    return spans;
}

std::int64_t ReplayAudioBlockDuration(const ReplayDecodedAudioBlock& block) noexcept
{
    if (block.duration_ns > 0)
    {
        return block.duration_ns;
    }
    if (block.format.sampleRate != 0 && block.frame_count > 0)
    {
        return block.frame_count * kNanosecondsPerSecond / block.format.sampleRate;
    }
    return 0;
}

std::vector<ReplayDecodedAudioBlock> PrepareReplayProgramAudioBlocks(std::vector<ReplayDecodedAudioBlock> blocks,
                                                                     bool reverse, std::int32_t speedPercent)
{
    if (reverse)
    {
        // Both turns are needed: with only the block order reversed, each block would still sound
        // forwards.
        std::reverse(blocks.begin(), blocks.end());
        for (ReplayDecodedAudioBlock& block : blocks)
        {
            ReverseFrames(block);
        }
    }
    std::vector<ReplayDecodedAudioBlock> played;
    for (ReplayDecodedAudioBlock& block : blocks)
    {
        if (!FoldToStereo(block))
        {
            continue;
        }
        if (speedPercent < 100 && !SlowDown(block, speedPercent))
        {
            continue;
        }
        played.push_back(std::move(block));
    }
    return played;
}

} // namespace Orvex::Native::Replay
