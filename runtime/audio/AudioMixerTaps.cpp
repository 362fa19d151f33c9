// Output taps (a bus, or a mix-minus of it) and input taps: bounded rings the mix
// thread fills once per quantum and readers empty from their own threads, each able
// to hold blocks back by a fixed delay.

#include "runtime/audio/AudioMixer.h"

#include "runtime/audio/AudioMixerTapState.h"

#include <algorithm>

namespace Orvex::Native::Audio
{

namespace
{

// Rounds up twice, from milliseconds to frames and from frames to blocks, so the delay is not
// shorter than asked. For 10 ms at 44100 Hz, (441000 + 999) / 1000 gives 441 frames; with quanta
// of 256 frames, (441 + 255) / 256 gives 2 blocks.
std::uint64_t DelayBlocks(std::uint32_t delayMilliseconds, std::uint32_t sampleRate, std::uint32_t quantumFrames)
{
    const std::uint64_t frames = (static_cast<std::uint64_t>(delayMilliseconds) * sampleRate + 999) / 1000;
    return (frames + quantumFrames - 1) / quantumFrames;
}

// Writes the format, timing and sequence number. The fields that identify the tap, bus or input
// are left to the caller.
template <typename Block> void StampSlot(Block& slot, const AudioMixQuantum& quantum, std::uint64_t sequence)
{
    slot.format = quantum.format;
    slot.clock = quantum.clock;
    slot.presentationTime = quantum.presentationTime;
    slot.duration = quantum.duration;
    slot.frameCount = quantum.frameCount;
    slot.sequence = sequence;
}

// Needs block.samples to be at least as long as the slot's, because std::copy does not grow the
// target. The readers resize it first, and TakeSlot lets only slots of that same length through.
template <typename Block> void CopyBlock(const Block& slot, Block& block)
{
    block.format = slot.format;
    block.clock = slot.clock;
    block.presentationTime = slot.presentationTime;
    block.duration = slot.duration;
    block.frameCount = slot.frameCount;
    block.sequence = slot.sequence;
    std::copy(slot.samples.begin(), slot.samples.end(), block.samples.begin());
}

// Returns a shared pointer of its own, or null for an unknown id. The map's mutex is held for the
// lookup alone, so copying a block does not hold up registration, and the tap outlives a removal
// that happens meanwhile.
template <typename Taps>
typename Taps::mapped_type FindTap(std::mutex& mutex, const Taps& taps, const std::wstring& tapId)
{
    std::lock_guard lock(mutex);
    const auto found = taps.find(tapId);
    return found == taps.end() ? nullptr : found->second;
}

// Hands the ring slot at `index` to the reader when it holds a whole block (`name`
// fills the block's identity); a short slot is counted as dropped on the tap and, when
// given, on the mixer.
template <typename Tap, typename Block, typename Name>
bool TakeSlot(Tap& tap, std::uint64_t index, Block& block, std::atomic<std::uint64_t>* mixerDropped, Name name)
{
    const Block& slot = tap.ring[index % tap.ring.size()];
    if (slot.samples.size() != tap.samplesPerBlock)
    {
        // Readers do not hold mutex_, so a drop found here goes to atomic counters and leaves
        // overruns_ and pendingDiscontinuity_ alone.
        SaturatingAtomicAdd(tap.droppedBlocks, 1);
        if (mixerDropped != nullptr)
        {
            SaturatingAtomicAdd(*mixerDropped, 1);
        }
        return false;
    }
    name(slot, block);
    CopyBlock(slot, block);
    return true;
}

// The returned function refers to the tap, so it must not outlive it; the readers use it within a
// single call while holding their shared pointer.
template <typename Tap> auto NameOutputBlock(const Tap& tap)
{
    return [&tap](const AudioOutputTapBlock& slot, AudioOutputTapBlock& block)
    {
        block.tapId = tap.descriptor.tapId;
        block.bus = slot.bus;
    };
}

} // namespace

// Needs mutex_ held, because overruns_ and pendingDiscontinuity_ are changed by plain writes. The
// two dropped-block counts are atomic, since readers add to them without that mutex.
void AudioMixer::CountDroppedOutputTapBlock(OutputTapState& tap) noexcept
{
    SaturatingAtomicAdd(tap.droppedBlocks, 1);
    SaturatingAtomicAdd(droppedOutputTapBlocks_, 1);
    SaturatingIncrement(overruns_);
    pendingDiscontinuity_ = true;
}

// Works like the output version, but the mixer keeps no total for input taps, so the count lives
// on the tap alone.
void AudioMixer::CountDroppedInputTapBlock(InputTapState& tap) noexcept
{
    SaturatingAtomicAdd(tap.droppedBlocks, 1);
    SaturatingIncrement(overruns_);
    pendingDiscontinuity_ = true;
}

// Makes every check before it changes the tap map, so a refused registration leaves no tap and no
// charge behind. Takes mutex_ before outputTapMutex_, as RemoveOutputTap does; the reverse order
// in either could deadlock.
void AudioMixer::RegisterOutputTap(AudioOutputTapDescriptor d)
{
    std::lock_guard lock(mutex_);
    if (!running_)
    {
        throw AudioException("Audio output tap registration requires a running graph.", AudioErrorCode::InvalidState);
    }
    if (d.tapId.empty())
    {
        throw AudioException("Audio output tap registration requires a stable tap id.",
                             AudioErrorCode::InvalidArgument);
    }
    if (d.bus >= kAudioBusCount)
    {
        throw AudioException("Audio bus id is outside the authoritative bus range.", AudioErrorCode::InvalidArgument);
    }
    if (d.queueDepth < 1 || d.queueDepth > 4096)
    {
        throw AudioException("Audio output tap queue depth is outside the supported range.",
                             AudioErrorCode::InvalidArgument);
    }
    if (d.delayMilliseconds > 5000)
    {
        throw AudioException("Audio output tap delay is outside the supported range.", AudioErrorCode::InvalidArgument);
    }
    if (std::any_of(d.excludedInputIds.begin(), d.excludedInputIds.end(), [](const auto& id) { return id.empty(); }))
    {
        throw AudioException("Audio output tap exclusions require stable input ids.", AudioErrorCode::InvalidArgument);
    }
    // RenderOutputTapMixMinusLocked looks ids up by binary search, which needs them sorted.
    // Dropping duplicates keeps that list short.
    std::sort(d.excludedInputIds.begin(), d.excludedInputIds.end());
    d.excludedInputIds.erase(std::unique(d.excludedInputIds.begin(), d.excludedInputIds.end()),
                             d.excludedInputIds.end());
    if (config_.sampleFormat != ORVEX_RUNTIME_AUDIO_SAMPLE_FORMAT_FLOAT32_INTERLEAVED)
    {
        throw AudioException("Audio output taps require the graph's float32-interleaved production mix format.",
                             AudioErrorCode::UnsupportedFormat);
    }
    // Publishing walks outputTaps_ under mutex_ and readers search it under outputTapMutex_, so a
    // change to the map needs both.
    std::lock_guard tapLock(outputTapMutex_);
    if (outputTaps_.contains(d.tapId))
    {
        throw AudioException("Audio output tap id is already registered.", AudioErrorCode::InvalidArgument);
    }
    if (outputTaps_.size() >= kAudioOutputTapLimit)
    {
        SaturatingIncrement(rejectedOutputTapRegistrations_);
        throw AudioException("Audio output tap capacity has been reached.", AudioErrorCode::InvalidState);
    }
    // Samples in one block over all channels. With 2 channels and 480 frames n is 960, so a depth
    // of 8 costs 7680; exclusions add 2 × 960 for the two mix-minus buffers, 9600 in all.
    const std::uint64_t n = static_cast<std::uint64_t>(config_.channelCount) * config_.quantumFrames;
    // n is at most 8 × 384000 and the depth at most 4096, so the cost fits 64 bits.
    const std::uint64_t cost = n * d.queueDepth + (d.excludedInputIds.empty() ? 0 : 2 * n);
    if (cost > kAudioOutputTapBudgetSamples || outputTapAllocatedSamples_ + cost > kAudioOutputTapBudgetSamples)
    {
        SaturatingIncrement(rejectedOutputTapRegistrations_);
        throw AudioException("Audio output tap resource budget has been reached.", AudioErrorCode::InvalidState);
    }
    const std::uint64_t delay = DelayBlocks(d.delayMilliseconds, config_.sampleRate, config_.quantumFrames);
    // A block can be read only while more than delay blocks wait, and the ring holds at most
    // queueDepth. With depth 4 and delay 4 the wait could not exceed 4, so nothing would ever be
    // handed out; delay 3 works.
    if (delay >= d.queueDepth)
    {
        throw AudioException("Audio output tap queue depth does not support the requested delay.",
                             AudioErrorCode::InvalidArgument);
    }
    auto tap = std::make_shared<OutputTapState>();
    tap->ring.resize(d.queueDepth);
    // Slots get their full size here, so publishing copies into existing storage and does not
    // allocate during a mix.
    for (AudioOutputTapBlock& slot : tap->ring)
    {
        slot.tapId = d.tapId;
        slot.bus = d.bus;
        slot.format = format_;
        slot.samples.assign(n, 0.0f);
    }
    tap->samplesPerBlock = n;
    tap->delayBlocks = delay;
    tap->allocatedSamples = cost;
    if (!d.excludedInputIds.empty())
    {
        tap->mixMinusBuffer.assign(n, 0.0f);
        tap->mixMinusScratch.assign(n, 0.0f);
    }
    const AudioBusId bus = d.bus;
    tap->descriptor = std::move(d);
    outputTaps_.emplace(tap->descriptor.tapId, tap);
    // Lets PublishOutputTapBlockLocked leave at once for a bus without taps instead of walking the
    // map.
    ++outputTapCounts_[bus];
    outputTapAllocatedSamples_ += cost;
}

// Follows the steps of RegisterOutputTap, with inputTapMutex_ as the second lock, but for a single
// input that must be registered already. No sample budget is charged here.
void AudioMixer::RegisterInputTap(AudioInputTapDescriptor d)
{
    std::lock_guard lock(mutex_);
    const auto invalid = [](const char* message) { return AudioException(message, AudioErrorCode::InvalidArgument); };
    if (!running_)
    {
        throw AudioException("Audio input tap registration requires a running graph.", AudioErrorCode::InvalidState);
    }
    if (d.tapId.empty())
    {
        throw invalid("Audio input tap registration requires a stable tap id.");
    }
    if (d.inputId.empty())
    {
        throw invalid("Audio input tap registration requires a registered input id.");
    }
    if (!inputs_.contains(d.inputId))
    {
        throw invalid("Audio input tap referenced an unknown registered input.");
    }
    if (d.queueDepth < 1 || d.queueDepth > 4096)
    {
        throw invalid("Audio input tap queue depth is outside the supported range.");
    }
    if (d.delayMilliseconds > 5000)
    {
        throw invalid("Audio input tap delay is outside the supported range.");
    }
    if (config_.sampleFormat != ORVEX_RUNTIME_AUDIO_SAMPLE_FORMAT_FLOAT32_INTERLEAVED)
    {
        throw AudioException("Audio input taps require the graph's float32-interleaved production mix format.",
                             AudioErrorCode::UnsupportedFormat);
    }
    std::lock_guard tapLock(inputTapMutex_);
    if (inputTaps_.contains(d.tapId))
    {
        throw invalid("Audio input tap id is already registered.");
    }
    const std::uint64_t delay = DelayBlocks(d.delayMilliseconds, config_.sampleRate, config_.quantumFrames);
    if (delay >= d.queueDepth)
    {
        throw invalid("Audio input tap queue depth does not support the requested delay.");
    }
    const std::uint64_t n = static_cast<std::uint64_t>(config_.channelCount) * config_.quantumFrames;
    auto tap = std::make_shared<InputTapState>();
    tap->tapId = d.tapId;
    tap->inputId = d.inputId;
    tap->queueDepth = d.queueDepth;
    tap->delayMilliseconds = d.delayMilliseconds;
    tap->ring.resize(d.queueDepth);
    for (AudioInputTapBlock& slot : tap->ring)
    {
        slot.tapId = d.tapId;
        // Set once for the life of the tap, since publishing rewrites only the stamp and the
        // samples; readers take the input id from the slot.
        slot.inputId = d.inputId;
        slot.format = format_;
        slot.samples.assign(n, 0.0f);
    }
    tap->samplesPerBlock = n;
    tap->delayBlocks = delay;
    inputTaps_.emplace(d.tapId, tap);
    // A missing entry starts at zero, so the first tap of an input brings its count to 1.
    ++inputTapCounts_[d.inputId];
}

// An unknown id is ignored, so removing a tap twice does no harm. A reader already copying holds
// its own shared pointer and finishes on the detached tap.
void AudioMixer::RemoveOutputTap(const std::wstring& tapId)
{
    std::lock_guard lock(mutex_);
    std::lock_guard tapLock(outputTapMutex_);
    const auto found = outputTaps_.find(tapId);
    if (found == outputTaps_.end())
    {
        return;
    }
    // The charge and the bus count are given back before the erase, because found is invalid after
    // it.
    outputTapAllocatedSamples_ -= found->second->allocatedSamples;
    --outputTapCounts_[found->second->descriptor.bus];
    outputTaps_.erase(found);
}

void AudioMixer::RemoveInputTap(const std::wstring& tapId)
{
    std::lock_guard lock(mutex_);
    std::lock_guard tapLock(inputTapMutex_);
    const auto found = inputTaps_.find(tapId);
    if (found == inputTaps_.end())
    {
        return;
    }
    const auto count = inputTapCounts_.find(found->second->inputId);
    // The entry goes when its last tap does, so the map does not collect inputs without taps.
    if (count != inputTapCounts_.end() && --count->second == 0)
    {
        inputTapCounts_.erase(count);
    }
    inputTaps_.erase(found);
}

// Offers one mixed block to each tap on the bus. The caller must hold mutex_, which protects the
// tap map, the counts and the inputs read for a mix-minus.
void AudioMixer::PublishOutputTapBlockLocked(AudioBusId bus, const std::vector<float>& samples,
                                             const AudioMixQuantum& quantum, const AudioTransitionSnapshot&)
{
    if (outputTapCounts_[bus] == 0)
    {
        return;
    }
    for (auto& [id, tapPointer] : outputTaps_)
    {
        OutputTapState& tap = *tapPointer;
        if (tap.descriptor.bus != bus)
        {
            continue;
        }
        // A block of the wrong size is dropped before the ring is touched, so no slot is used and
        // the sequence number stays as it was.
        if (samples.empty() || tap.ring.empty() || samples.size() != tap.samplesPerBlock)
        {
            CountDroppedOutputTapBlock(tap);
            continue;
        }
        const std::uint64_t depth = tap.ring.size();
        std::unique_lock<std::mutex> held;
        std::uint64_t write = tap.writeIndex.load(std::memory_order_relaxed);
        // While the ring has room, slot write % depth lies outside the range that readers may
        // copy, so it can be filled without the tap's lock. The acquire load pairs with the
        // reader's release store: once the new index is seen, the copy out of that slot is
        // finished.
        if (write - tap.readIndex.load(std::memory_order_acquire) >= depth)
        {
            // A full ring means the next slot is the oldest unread one, which a reader may be
            // copying. The lock waits for that copy, and held keeps it until this tap's block is
            // written.
            held = std::unique_lock(tap.lock);
            // A reader may have made room while the lock was awaited, so the test is repeated and
            // a block is given up only if the ring is still full. With depth 4, write 9 and read
            // 5, block 5 goes and its slot takes block 9.
            if (write - tap.readIndex.load(std::memory_order_relaxed) >= depth)
            {
                tap.readIndex.fetch_add(1, std::memory_order_relaxed);
                CountDroppedOutputTapBlock(tap);
            }
        }
        AudioOutputTapBlock& slot = tap.ring[write % depth];
        slot.bus = bus;
        // The number rises for each block that gets this far, so a reader that lost the oldest
        // block sees a gap.
        StampSlot(slot, quantum, ++tap.sequence);
        if (slot.samples.size() != samples.size())
        {
            CountDroppedOutputTapBlock(tap);
            continue;
        }
        // With exclusions the finished mix has served for the size check only, and the tap's own
        // mix is rendered in its place.
        if (tap.descriptor.excludedInputIds.empty())
        {
            std::copy(samples.begin(), samples.end(), slot.samples.begin());
        }
        else if (tap.mixMinusBuffer.size() == samples.size() && tap.mixMinusScratch.size() == samples.size())
        {
            RenderOutputTapMixMinusLocked(tap, tap.mixMinusBuffer, tap.mixMinusScratch);
            std::copy(tap.mixMinusBuffer.begin(), tap.mixMinusBuffer.end(), slot.samples.begin());
        }
        else
        {
            CountDroppedOutputTapBlock(tap);
            continue;
        }
        // Published last: the release store makes the stamp and samples visible to a reader that
        // sees the new index. The paths that skip a block leave the index as it is, so a
        // half-filled slot is not offered.
        tap.writeIndex.store(write + 1, std::memory_order_release);
    }
}

// Uses the same ring steps as PublishOutputTapBlockLocked, including giving up the oldest block
// when full, and needs mutex_ held too. The samples are copied as they come, with no mix-minus.
void AudioMixer::PublishInputTapBlockLocked(const std::wstring& inputId, const std::vector<float>& samples,
                                            const AudioMixQuantum& quantum)
{
    const auto count = inputTapCounts_.find(inputId);
    if (count == inputTapCounts_.end() || count->second == 0)
    {
        return;
    }
    for (auto& [id, tapPointer] : inputTaps_)
    {
        InputTapState& tap = *tapPointer;
        if (tap.inputId != inputId)
        {
            continue;
        }
        if (samples.empty() || tap.ring.empty() || samples.size() != tap.samplesPerBlock)
        {
            CountDroppedInputTapBlock(tap);
            continue;
        }
        const std::uint64_t depth = tap.ring.size();
        std::unique_lock<std::mutex> held;
        const std::uint64_t write = tap.writeIndex.load(std::memory_order_relaxed);
        if (write - tap.readIndex.load(std::memory_order_acquire) >= depth)
        {
            held = std::unique_lock(tap.lock);
            if (write - tap.readIndex.load(std::memory_order_relaxed) >= depth)
            {
                tap.readIndex.fetch_add(1, std::memory_order_relaxed);
                CountDroppedInputTapBlock(tap);
            }
        }
        AudioInputTapBlock& slot = tap.ring[write % depth];
        StampSlot(slot, quantum, ++tap.sequence);
        if (slot.samples.size() != samples.size())
        {
            CountDroppedInputTapBlock(tap);
            continue;
        }
        std::copy(samples.begin(), samples.end(), slot.samples.begin());
        tap.writeIndex.store(write + 1, std::memory_order_release);
    }
}

// Mixes the bus again from its inputs without the excluded ones, rather than subtracting them from
// the finished mix. Both buffers are overwritten; scratch is used only when the tap is on the
// master.
void AudioMixer::RenderOutputTapMixMinusLocked(OutputTapState& tap, std::vector<float>& mix,
                                               std::vector<float>& scratch) const
{
    const std::size_t n = static_cast<std::size_t>(config_.channelCount) * config_.quantumFrames;
    if (mix.size() != n || scratch.size() != n)
    {
        return;
    }
    const std::vector<std::wstring>& excluded = tap.descriptor.excludedInputIds;
    const auto isExcluded = [&](const AudioInputSnapshot& input)
    {
        if (std::binary_search(excluded.begin(), excluded.end(), input.id))
        {
            return true;
        }
        if (input.physicalGroup == 0)
        {
            return false;
        }
        // Only group owners are mixed, so excluding any member has to exclude the owner. Otherwise
        // naming a non-owner would leave the group's sound in the mix.
        for (const auto& [otherId, other] : inputs_)
        {
            if (other.physicalGroup == input.physicalGroup &&
                std::binary_search(excluded.begin(), excluded.end(), otherId))
            {
                return true;
            }
        }
        return false;
    };
    const auto contribution = [&](std::uint32_t bus, std::vector<float>& out)
    {
        std::fill(out.begin(), out.end(), 0.0f);
        // Solo is judged over all inputs, the excluded ones included, so leaving an input out of
        // this mix does not change the solo state the others are mixed under.
        const bool solo = BusSoloLocked(bus);
        for (const auto& [id, input] : inputs_)
        {
            if (input.physicalGroupOwner && !input.muted && !isExcluded(input))
            {
                AddInputToBusLocked(input, bus, solo, out);
            }
        }
    };
    const auto level = [](const AudioBusSnapshot& bus, std::vector<float>& out)
    {
        if (!bus.enabled || bus.muted)
        {
            std::fill(out.begin(), out.end(), 0.0f);
        }
        else if (bus.gain != 1.0f)
        {
            for (float& sample : out)
            {
                sample *= bus.gain;
            }
        }
    };
    const AudioBusId target = tap.descriptor.bus;
    contribution(target, mix);
    // Other buses are not fed by buses, so their own inputs and level complete the mix.
    if (target != 0)
    {
        level(buses_[target], mix);
        return;
    }
    // The master also takes in the buses routed to it, each at its own level before the master's.
    // A sample of 0.8 on a bus with gain 0.5 adds 0.4, and a master gain of 0.5 turns that into
    // 0.2.
    for (std::uint32_t b = 1; b < kAudioBusCount; ++b)
    {
        const AudioBusSnapshot& bus = buses_[b];
        if (!bus.routeToMaster || !bus.enabled || bus.muted)
        {
            continue;
        }
        contribution(b, scratch);
        level(bus, scratch);
        for (std::size_t i = 0; i < n; ++i)
        {
            mix[i] += scratch[i];
        }
    }
    level(buses_[0], mix);
}

// Hands out the oldest block that has waited out the delay. False means an unknown tap, nothing
// ready yet, or a slot that was dropped.
bool AudioMixer::TryReadOutputTapBlock(const std::wstring& tapId, AudioOutputTapBlock& block)
{
    const std::shared_ptr<OutputTapState> tap = FindTap(outputTapMutex_, outputTaps_, tapId);
    if (!tap)
    {
        return false;
    }
    // The size is fixed at registration, so it can be read before the lock. Resizing here keeps an
    // allocation from holding up a publisher that needs the lock for a full ring.
    block.samples.resize(tap->samplesPerBlock);
    std::lock_guard lock(tap->lock);
    const std::uint64_t write = tap->writeIndex.load(std::memory_order_acquire);
    const std::uint64_t read = tap->readIndex.load(std::memory_order_relaxed);
    // With a delay of 2, write 5 and read 3 leave 2 blocks waiting and nothing is given; once
    // write is 6, block 3 can go.
    if (write - read <= tap->delayBlocks)
    {
        return false;
    }
    const bool copied = TakeSlot(*tap, read, block, &droppedOutputTapBlocks_, NameOutputBlock(*tap));
    // Moves on even if the slot was refused, so one bad slot cannot block the queue. The release
    // store tells the publisher that the slot may be filled again.
    tap->readIndex.store(read + 1, std::memory_order_release);
    return copied;
}

bool AudioMixer::TryReadInputTapBlock(const std::wstring& tapId, AudioInputTapBlock& block)
{
    const std::shared_ptr<InputTapState> tap = FindTap(inputTapMutex_, inputTaps_, tapId);
    if (!tap)
    {
        return false;
    }
    block.samples.resize(tap->samplesPerBlock);
    std::lock_guard lock(tap->lock);
    const std::uint64_t write = tap->writeIndex.load(std::memory_order_acquire);
    const std::uint64_t read = tap->readIndex.load(std::memory_order_relaxed);
    if (write - read <= tap->delayBlocks)
    {
        return false;
    }
    // No mixer-wide count is passed, so a short slot is counted on this tap alone.
    const bool copied = TakeSlot(*tap, read, block, nullptr,
                                 [&](const AudioInputTapBlock& slot, AudioInputTapBlock& out)
                                 {
                                     out.tapId = tap->tapId;
                                     out.inputId = slot.inputId;
                                 });
    tap->readIndex.store(read + 1, std::memory_order_release);
    return copied;
}

// Jumps to the newest block the delay allows and gives up the older ones, for readers that care
// more about being current than complete. The blocks passed over count as skipped, not dropped.
bool AudioMixer::TryReadLatestOutputTapBlock(const std::wstring& tapId, AudioOutputTapBlock& block,
                                             std::uint64_t& skipped)
{
    // Cleared first, so the early returns report no skipped blocks.
    skipped = 0;
    const std::shared_ptr<OutputTapState> tap = FindTap(outputTapMutex_, outputTaps_, tapId);
    if (!tap)
    {
        return false;
    }
    block.samples.resize(tap->samplesPerBlock);
    std::lock_guard lock(tap->lock);
    const std::uint64_t write = tap->writeIndex.load(std::memory_order_acquire);
    const std::uint64_t pending = write - tap->readIndex.load(std::memory_order_relaxed);
    if (pending <= tap->delayBlocks)
    {
        return false;
    }
    // With write 10, read 4 and delay 2, 6 blocks wait and 6 - 2 - 1 = 3 are passed over: 4, 5 and
    // 6. Block 7 is returned and read becomes 8.
    const std::uint64_t passed = pending - tap->delayBlocks - 1;
    if (passed > 0)
    {
        SaturatingAtomicAdd(tap->skippedBlocks, passed);
        SaturatingAtomicAdd(skippedOutputTapBlocks_, passed);
        skipped = passed;
    }
    const bool copied =
        TakeSlot(*tap, write - tap->delayBlocks - 1, block, &droppedOutputTapBlocks_, NameOutputBlock(*tap));
    // Leaves exactly delayBlocks waiting, so the next read gets nothing until another block is
    // published.
    tap->readIndex.store(write - tap->delayBlocks, std::memory_order_release);
    return copied;
}

// Registration and removal both hold outputTapMutex_, so that mutex alone gives a steady count
// without waiting for a mix that holds mutex_.
std::uint64_t AudioMixer::RegisteredOutputTapCount() const
{
    std::lock_guard tapLock(outputTapMutex_);
    return outputTaps_.size();
}

std::uint64_t AudioMixer::OutputTapAllocatedSamples() const
{
    std::lock_guard tapLock(outputTapMutex_);
    return outputTapAllocatedSamples_;
}

// Counts refusals for the tap limit and the sample budget; those for bad arguments, format or
// state are not included.
std::uint64_t AudioMixer::RejectedOutputTapRegistrations() const
{
    std::lock_guard tapLock(outputTapMutex_);
    return rejectedOutputTapRegistrations_;
}

// Reads without a lock, so it does not wait for the mix, and the value may be slightly behind a
// drop being counted at that moment.
std::uint64_t AudioMixer::DroppedOutputTapBlocks() const noexcept
{
    return droppedOutputTapBlocks_.load(std::memory_order_relaxed);
}

std::uint64_t AudioMixer::SkippedOutputTapBlocks() const noexcept
{
    return skippedOutputTapBlocks_.load(std::memory_order_relaxed);
}

} // namespace Orvex::Native::Audio
