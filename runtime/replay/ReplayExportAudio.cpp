/*
 * Turns a list of timed items into consecutive sound blocks on one sample timeline. The caller
 * reports how many picture frames it has delivered, and each call to Next yields at most one
 * block, until the sound has caught up. Next finds the one or two items under the write position
 * and has MixItem read, resample and add each into a shared buffer. framesWritten_ is the clock
 * for all of this and moves only after a block is fully mixed, while a stored failure ends the
 * output for good.
 */
#include "runtime/replay/ReplayExportAudio.h"

#include "runtime/audio/AudioGraphRecords.h"

#include <algorithm>
#include <cmath>

namespace Orvex::Native::Replay
{
namespace
{

constexpr std::int64_t kNanosecondsPerSecond = 1'000'000'000;

// round(a × b ÷ c) for positive c, halves away from zero.
std::int64_t RoundedProduct(__int128 a, __int128 b, __int128 c) noexcept
{
    const __int128 product = a * b;
    const __int128 half = c / 2;
    // Division truncates toward zero, so a negative product is rounded as its positive mirror: -7
    // ÷ 2 gives -((7 + 1) / 2) = -4.
    const __int128 rounded = product >= 0 ? (product + half) / c : -((-product + half) / c);
    return static_cast<std::int64_t>(rounded);
}

std::int64_t CeilDiv(__int128 a, __int128 b) noexcept
{
    // For positive b only. Truncation is already the ceiling for a negative a: 7 ÷ 2 gives 4, -7 ÷
    // 2 gives -3.
    return static_cast<std::int64_t>(a >= 0 ? (a + b - 1) / b : a / b);
}

std::int64_t EffectiveSpeed(std::int64_t speedPercent) noexcept
{
    // Zero and negative speeds become 1 percent, so the source position never stands still or runs
    // backwards.
    return speedPercent < 2 ? 1 : speedPercent;
}

} // namespace

// Each position is rounded from the frame number itself, not summed from frame lengths, so
// rounding errors do not add up. At 48000 Hz and 33,366,667 ns per frame, frames 1, 2 and 3 start
// at samples 1602, 3203 and 4805.
std::int64_t ReplayExportSampleOfFrame(std::int64_t frame, std::int64_t frameInterval, std::uint32_t rate) noexcept
{
    return RoundedProduct(static_cast<__int128>(frame) * frameInterval, rate, kNanosecondsPerSecond);
}

// Cuts an interleaved four-channel block down to the chosen pair in place. Stereo passes only as
// channels 1 and 2; a refused combination returns false with format and samples unchanged.
bool SelectReplayExportChannels(std::uint32_t audioChannels, OrvexRuntimeAudioFormatDescriptor& format,
                                std::vector<float>& samples, std::int64_t frames)
{
    if (audioChannels == kReplayExportAllChannels)
    {
        return true;
    }
    if (format.channelCount == 2 && audioChannels == kReplayExportChannels12)
    {
        return true;
    }
    if (format.channelCount != 4 ||
        (audioChannels != kReplayExportChannels12 && audioChannels != kReplayExportChannels34))
    {
        return false;
    }
    const std::size_t first = audioChannels == kReplayExportChannels34 ? 2 : 0;
    const std::size_t count =
        std::min<std::size_t>(static_cast<std::size_t>(std::max<std::int64_t>(frames, 0)), samples.size() / 4);
    // Going forward in place works because the write index never passes the read index: for the
    // second pair, frame 1 reads samples 6 and 7 and writes 2 and 3.
    for (std::size_t frame = 0; frame < count; ++frame)
    {
        samples[2 * frame] = samples[4 * frame + first];
        samples[2 * frame + 1] = samples[4 * frame + first + 1];
    }
    samples.resize(count * 2);
    format.channelCount = 2;
    format.speakerLayout = static_cast<OrvexRuntimeSpeakerLayout>(2);
    return true;
}

// The format must describe the sound after channel selection, because MixItem compares recorded
// blocks with it only then.
ReplayExportAudio::ReplayExportAudio(std::vector<ReplayExportWorkItem> items, std::int64_t frameInterval,
                                     OrvexRuntimeAudioFormatDescriptor format, std::uint32_t audioChannels,
                                     ReplayExportAudioReader reader)
    : items_(std::move(items)), frameInterval_(frameInterval), format_(format), audioChannels_(audioChannels),
      reader_(std::move(reader))
{
}

std::int64_t ReplayExportAudio::FirstSample(const ReplayExportWorkItem& item) const noexcept
{
    return ReplayExportSampleOfFrame(item.startFrame, frameInterval_, format_.sampleRate);
}

std::int64_t ReplayExportAudio::EndSample(const ReplayExportWorkItem& item) const noexcept
{
    return ReplayExportSampleOfFrame(item.endFrame, frameInterval_, format_.sampleRate);
}

bool ReplayExportAudio::Next(std::int64_t deliveredFrames, Audio::AudioOutputTapBlock& block)
{
    const std::uint32_t rate = format_.sampleRate;
    const std::uint32_t channels = format_.channelCount;
    if (failure_.Failed() || items_.empty() || rate == 0 || channels == 0)
    {
        return false;
    }
    const std::int64_t written = static_cast<std::int64_t>(framesWritten_);
    const std::int64_t due = ReplayExportSampleOfFrame(deliveredFrames, frameInterval_, rate);
    if (written >= due)
    {
        // The sound never runs ahead of the picture.
        return false;
    }
    // A block lasts at most 10 ms, and at least one sample is allowed for rates below 100. With 40
    // ms frames at 48000 Hz, one delivered frame makes 1920 samples due, which takes four calls of
    // 480 if no item boundary intervenes.
    std::int64_t length = std::min<std::int64_t>(due - written, std::max<std::uint32_t>(rate / 100, 1));
    while (itemIndex_ < items_.size() && written >= EndSample(items_[itemIndex_]))
    {
        ++itemIndex_;
    }
    if (itemIndex_ == items_.size())
    {
        return false;
    }
    std::vector<std::size_t> active;
    // Cutting the block at the nearest start or end keeps the set of active items constant within
    // it. At sample 47520, with one item ending at 48000 and the next starting at 47800, the
    // length drops from 480 to 280.
    for (std::size_t index = itemIndex_; index < std::min(itemIndex_ + 2, items_.size()); ++index)
    {
        const std::int64_t first = FirstSample(items_[index]);
        const std::int64_t end = EndSample(items_[index]);
        if (written < first)
        {
            length = std::min(length, first - written);
        }
        else if (written < end)
        {
            length = std::min(length, end - written);
            active.push_back(index);
        }
    }
    // Items have to touch or overlap: a position that none covers gives no block and does not
    // advance the clock.
    if (active.empty() || length <= 0)
    {
        return false;
    }
    std::vector<float> out(static_cast<std::size_t>(length) * channels, 0.0f);
    for (std::size_t position = 0; position < active.size(); ++position)
    {
        if (!MixItem(active[position], active.size(), position, length, active, out))
        {
            return false;
        }
    }
    block = Audio::AudioOutputTapBlock{};
    block.format = format_;
    block.presentationTime = {sizeof(OrvexRuntimeMediaTime), 0, written, 1, rate, 0, 0};
    block.duration = {sizeof(OrvexRuntimeMediaTime), 0, length, 1, rate, 0, 0};
    block.frameCount = static_cast<std::uint64_t>(length);
    block.sequence = blockCount_;
    block.samples = std::move(out);
    framesWritten_ += static_cast<std::uint64_t>(length);
    ++blockCount_;
    return true;
}

bool ReplayExportAudio::MixItem(std::size_t index, std::size_t activeCount, std::size_t position, std::int64_t length,
                                const std::vector<std::size_t>& active, std::vector<float>& out)
{
    const ReplayExportWorkItem& item = items_[index];
    const std::uint32_t rate = format_.sampleRate;
    const std::size_t channels = format_.channelCount;
    const std::int64_t written = static_cast<std::int64_t>(framesWritten_);
    const std::int64_t rel = written - FirstSample(item);
    const std::int64_t speed = EffectiveSpeed(item.speedPercent);
    const std::int64_t sourceFirst = speed * rel / 100;
    const std::int64_t sourceEnd = CeilDiv(static_cast<__int128>(speed) * (rel + length), 100);
    // The two extra frames give interpolation its right-hand neighbour at the block's end. At
    // speed 200, rel 480 and length 480, the source runs from 960 to 1920 and the buffer holds 962
    // frames.
    const std::int64_t sourceFrames = sourceEnd - sourceFirst + 2;
    std::vector<float> source(static_cast<std::size_t>(sourceFrames) * channels, 0.0f);

    const std::int64_t readStart =
        item.startTime + static_cast<std::int64_t>(static_cast<__int128>(sourceFirst) * kNanosecondsPerSecond / rate);
    const std::int64_t readEnd = std::min(
        item.endTime, item.startTime + CeilDiv(static_cast<__int128>(sourceEnd + 2) * kNanosecondsPerSecond, rate));
    // Once the source position is past the item's end nothing is read, and the zero-filled buffer
    // yields silence.
    if (readStart < readEnd)
    {
        // Neighbouring items pass different values of index % 2, so the two sides of an overlap
        // are told apart.
        ReplayAudioBlockReadResult read = reader_(item, index % 2, readStart, readEnd);
        if (read.result.Failed())
        {
            failure_ = std::move(read.result);
            return false;
        }
        for (ReplayDecodedAudioBlock& recorded : read.blocks)
        {
            if (!SelectReplayExportChannels(audioChannels_, recorded.format, recorded.samples, recorded.frame_count))
            {
                failure_ = MakeLocalizedReplayResult(ReplayErrorCode::InvalidArgument, L"native.1ae6283b12cac458");
                return false;
            }
            if (recorded.format.sampleRate != format_.sampleRate ||
                recorded.format.channelCount != format_.channelCount ||
                recorded.format.sampleFormat != format_.sampleFormat ||
                recorded.format.speakerLayout != format_.speakerLayout)
            {
                failure_ = MakeLocalizedReplayResult(ReplayErrorCode::InvalidState, L"native.7858ee094a98713a");
                return false;
            }
            // Negative when the recorded block begins before this window; the target check below
            // then drops the leading frames.
            const std::int64_t at =
                RoundedProduct(recorded.timestamp_ns - item.startTime, rate, kNanosecondsPerSecond) - sourceFirst;
            const std::int64_t frames = std::min<std::int64_t>(
                recorded.frame_count, static_cast<std::int64_t>(recorded.samples.size() / channels));
            for (std::int64_t frame = 0; frame < frames; ++frame)
            {
                const std::int64_t target = at + frame;
                if (target < 0 || target >= sourceFrames)
                {
                    continue;
                }
                for (std::size_t c = 0; c < channels; ++c)
                {
                    const float sample = recorded.samples[static_cast<std::size_t>(frame) * channels + c];
                    source[static_cast<std::size_t>(target) * channels + c] = std::isfinite(sample) ? sample : 0.0f;
                }
            }
        }
    }

    // NaN is tested first because clamping would not replace it.
    const double level = std::clamp(std::isnan(item.audioLevelPercent) ? 0.0 : item.audioLevelPercent, 0.0, 100.0);
    const std::int64_t laterFirst = activeCount == 2 ? FirstSample(items_[active[1]]) : 0;
    const std::int64_t earlierEnd = activeCount == 2 ? EndSample(items_[active[0]]) : 0;
    // The fade runs from the later item's start to the earlier one's end, and the fallback of 1
    // avoids dividing by zero. For an overlap from 47800 to 48000, sample 47850 weights the later
    // item 0.25 and the earlier 0.75.
    const long double span = earlierEnd != laterFirst ? static_cast<long double>(earlierEnd - laterFirst) : 1.0L;
    for (std::int64_t k = 0; k < length; ++k)
    {
        // Computed from rel rather than accumulated, so the fraction carries across blocks: speed
        // 50 and rel 481 give 240.5 - 240 = 0.5, halfway between two source frames.
        const long double p = static_cast<long double>(rel + k) * speed / 100.0L - sourceFirst;
        const std::int64_t i = static_cast<std::int64_t>(std::floor(p));
        const long double t = p - i;
        if (i < 0 || i + 1 >= sourceFrames)
        {
            continue;
        }
        long double weight = 1.0L;
        if (activeCount == 2)
        {
            const long double x = static_cast<long double>(written + k - laterFirst) / span;
            weight = position == 1 ? x : 1.0L - x;
        }
        for (std::size_t c = 0; c < channels; ++c)
        {
            const float a = source[static_cast<std::size_t>(i) * channels + c];
            const float b = source[static_cast<std::size_t>(i + 1) * channels + c];
            // Added, not assigned, because both items of an overlap write into the same buffer.
            out[static_cast<std::size_t>(k) * channels + c] +=
                static_cast<float>((a + (b - a) * t) * weight * level / 100.0L);
        }
    }
    return true;
}

} // namespace Orvex::Native::Replay
