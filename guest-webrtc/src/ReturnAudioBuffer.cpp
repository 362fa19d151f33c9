#include "guest-webrtc/src/ReturnAudioBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Orvex::GuestWebRtc
{

bool IsReturnAudioShape(const OrvexGuestWebRtcAudioFrameInfo& block) noexcept
{
    return (block.sampleFormat == ORVEX_GUEST_WEBRTC_SAMPLE_FLOAT32 ||
            block.sampleFormat == ORVEX_GUEST_WEBRTC_SAMPLE_INT16) &&
           block.sampleRate == 48000 && block.channels == 2 && block.frames >= 480 && block.frames <= 960 &&
           block.samples != nullptr && block.dataBytes > 0;
}

bool HasReturnAudioByteLength(const OrvexGuestWebRtcAudioFrameInfo& block) noexcept
{
    const std::uint64_t bytesPerSample = block.sampleFormat == ORVEX_GUEST_WEBRTC_SAMPLE_INT16 ? 2 : 4;
    return static_cast<std::uint64_t>(block.dataBytes) == std::uint64_t{block.frames} * 2 * bytesPerSample;
}

namespace
{

std::int16_t FromFloat(float value, std::uint64_t& nonFinite) noexcept
{
    if (!std::isfinite(value))
    {
        ++nonFinite;
        return 0;
    }
    return static_cast<std::int16_t>(std::trunc(std::clamp(value, -1.0f, 1.0f) * 32767.0f));
}

} // namespace

ReturnAudioBuffer::PushResult ReturnAudioBuffer::Push(const OrvexGuestWebRtcAudioFrameInfo& block)
{
    if (!IsReturnAudioShape(block) || !HasReturnAudioByteLength(block))
    {
        return PushResult::Invalid;
    }
    std::lock_guard lock(mutex_);
    if (!accepting_)
    {
        return PushResult::NotAccepting;
    }
    const auto sequence = static_cast<std::int64_t>(block.sequenceNumber);
    if (sequence > 0)
    {
        if (sequence <= lastSequence_)
        {
            ++counters_.blocksDropped;
            return PushResult::Stale;
        }
        lastSequence_ = sequence;
    }
    const std::uint64_t n = std::uint64_t{block.frames} * 2;
    while (queuedSamples_ + n > kSamples || queuedBlocks_ >= kBlocks)
    {
        if (queuedBlocks_ == 0)
        {
            return PushResult::Invalid;
        }
        const std::uint64_t oldest = blockSizes_[firstBlock_];
        readIndex_ = (readIndex_ + oldest) % kSamples;
        queuedSamples_ -= std::min(oldest, queuedSamples_);
        blockSizes_[firstBlock_] = 0;
        firstBlock_ = (firstBlock_ + 1) % kBlocks;
        --queuedBlocks_;
        ++counters_.blocksDropped;
        counters_.samplesDropped += oldest;
    }
    std::uint64_t write = (readIndex_ + queuedSamples_) % kSamples;
    std::int16_t first = 0;
    for (std::uint64_t i = 0; i < n; ++i)
    {
        std::int16_t sample = 0;
        if (block.sampleFormat == ORVEX_GUEST_WEBRTC_SAMPLE_INT16)
        {
            sample = static_cast<const std::int16_t*>(block.samples)[i];
        }
        else
        {
            sample = FromFloat(static_cast<const float*>(block.samples)[i], counters_.nonFiniteSamples);
        }
        if (i == 0)
        {
            first = sample;
        }
        samples_[write] = sample;
        write = (write + 1) % kSamples;
    }
    blockSizes_[(firstBlock_ + queuedBlocks_) % kBlocks] = n;
    ++queuedBlocks_;
    queuedSamples_ += n;
    ++counters_.blocksAccepted;
    counters_.firstSampleOfLastBlock = first;
    return PushResult::Queued;
}

void ReturnAudioBuffer::Pull(std::int16_t* out)
{
    std::lock_guard lock(mutex_);
    std::size_t taken = 0;
    while (taken < kPullSamples && queuedSamples_ > 0)
    {
        out[taken] = samples_[readIndex_];
        if (taken == 0)
        {
            counters_.firstSampleOfLastPull = out[0];
        }
        ++taken;
        readIndex_ = (readIndex_ + 1) % kSamples;
        --queuedSamples_;
        if (queuedBlocks_ > 0)
        {
            std::uint64_t& size = blockSizes_[firstBlock_];
            if (size > 0)
            {
                --size;
            }
            if (size == 0)
            {
                firstBlock_ = (firstBlock_ + 1) % kBlocks;
                --queuedBlocks_;
            }
        }
    }
    std::fill(out + taken, out + kPullSamples, std::int16_t{0});
    if (taken > 0)
    {
        ++counters_.pullsWithAudio;
    }
}

void ReturnAudioBuffer::Close()
{
    std::lock_guard lock(mutex_);
    accepting_ = false;
    blockSizes_.fill(0);
    readIndex_ = 0;
    queuedSamples_ = 0;
    firstBlock_ = 0;
    queuedBlocks_ = 0;
}

ReturnAudioBuffer::Counters ReturnAudioBuffer::Read() const
{
    std::lock_guard lock(mutex_);
    Counters counters = counters_;
    counters.queuedFrames = static_cast<std::uint32_t>(queuedSamples_ / 2);
    return counters;
}

} // namespace Orvex::GuestWebRtc
