/*
 * Connects the audio graph's taps to the audio track of a replay recording. Routes become tap
 * bindings, the bindings are registered with the graph, and a provider reads their blocks through
 * a reader function and hands out one combined block per call. It either mixes the taps into one
 * stereo pair or places them side by side as separate pairs. Blocks that arrive early are kept
 * between calls until the other taps catch up. The tap id links the steps: registering, reading
 * and removing use the same one.
 */
#include "runtime/replay/ReplayRecordingAudio.h"

#include "runtime/audio/AudioGraphRecords.h"
#include "runtime/audio/AudioGraphSession.h"

#include <algorithm>
#include <limits>
#include <set>

namespace Orvex::Native::Replay
{
namespace
{

constexpr std::uint32_t kTapQueueBlocks = 128;
constexpr std::int64_t kNanosecondsPerSecond = 1'000'000'000;

// Halving the sample count, instead of doubling the frame count, avoids overflow for a huge frame
// count. Samples beyond the frames are accepted, so later code must go by the frame count.
bool Usable(const ReplayCapturedTapBlock& block) noexcept
{
    return block.format.sampleFormat == ORVEX_RUNTIME_AUDIO_SAMPLE_FORMAT_FLOAT32_INTERLEAVED &&
           block.format.sampleRate == kReplayRecordingSampleRate && block.format.channelCount == 2 &&
           block.format.bytesPerSample == 4 && block.frameCount >= 1 && block.samples.size() / 2 >= block.frameCount;
}

// Works for input and output tap blocks alike, which share these fields. The samples are moved, so
// the source block must not be used for them afterwards; the present flag is left to ReadUsable.
template <typename Block> void Keep(Block& from, ReplayCapturedTapBlock& into)
{
    into.format = from.format;
    into.clock = from.clock;
    into.presentationTime = from.presentationTime;
    into.duration = from.duration;
    into.frameCount = from.frameCount;
    into.samples = std::move(from.samples);
}

} // namespace

std::wstring ReplayRecordingCaptureId(std::wstring_view sessionName, std::uint32_t slot)
{
    return L"ReplayBuffer:" + ReplayFolderNameOf(sessionName) + L":Input" + std::to_wstring(slot);
}

// The target list receives each binding of this route, while the session list takes one only if
// its tap id is not there yet. Route kinds other than 1 and 2 add nothing.
void AppendReplayTapBindings(const ReplayCaptureAudioRoute& route, std::wstring_view captureId, std::wstring_view label,
                             std::uint32_t slot, std::vector<ReplayAudioCaptureTapBinding>& target,
                             std::vector<ReplayAudioCaptureTapBinding>& session)
{
    const auto add = [&](ReplayAudioCaptureTapBinding binding)
    {
        const bool known = std::any_of(session.begin(), session.end(),
                                       [&](const ReplayAudioCaptureTapBinding& b) { return b.tapId == binding.tapId; });
        if (!known)
        {
            session.push_back(binding);
        }
        target.push_back(std::move(binding));
    };
    const std::wstring stem = std::wstring(captureId) + L":" + std::wstring(label);
    if (route.routeKind == 1)
    {
        std::uint32_t k = 0;
        for (const std::wstring& source : route.audioSourceIds)
        {
            if (source.empty())
            {
                continue;
            }
            // Counted after the skip, so empty sources leave no gap: a, empty, b get the endings
            // :1 and :2.
            ++k;
            add({stem + L":" + std::to_wstring(k), source, 0, slot, kReplayInputTap});
        }
    }
    else if (route.routeKind == 2)
    {
        add({stem, L"", route.busIndex, slot, kReplayBusTap});
    }
}

ReplayTapReader ReplayAudioGraphTapReader(Audio::AudioGraphSession* graph)
{
    if (graph == nullptr)
    {
        return {};
    }
    // The lambda keeps the raw graph pointer, so the graph must outlive the reader. The empty
    // function returned for a null graph is tested for in Read before any call.
    return [graph](const ReplayAudioCaptureTapBinding& binding, ReplayCapturedTapBlock& kept)
    {
        if (binding.tapKind == kReplayInputTap)
        {
            Audio::AudioInputTapBlock block;
            if (!graph->TryReadInputTapBlock(binding.tapId, block))
            {
                return false;
            }
            Keep(block, kept);
            return true;
        }
        Audio::AudioOutputTapBlock block;
        if (!graph->TryReadOutputTapBlock(binding.tapId, block))
        {
            return false;
        }
        Keep(block, kept);
        return true;
    };
}

// Registers the taps in order; if one throws, those registered before it are removed and the error
// is passed on. The pointers kept for this refer to the caller's vector, which must not change
// during the call.
void RegisterReplayAudioTaps(Audio::AudioGraphSession& graph, const std::vector<ReplayAudioCaptureTapBinding>& taps)
{
    std::vector<const ReplayAudioCaptureTapBinding*> registered;
    try
    {
        for (const ReplayAudioCaptureTapBinding& tap : taps)
        {
            if (tap.tapKind == kReplayInputTap)
            {
                Audio::AudioInputTapDescriptor descriptor;
                descriptor.tapId = tap.tapId;
                descriptor.inputId = tap.sourceId;
                descriptor.queueDepth = kTapQueueBlocks;
                graph.RegisterInputTap(std::move(descriptor));
            }
            else
            {
                Audio::AudioOutputTapDescriptor descriptor;
                descriptor.tapId = tap.tapId;
                descriptor.bus = tap.busId;
                descriptor.queueDepth = kTapQueueBlocks;
                graph.RegisterOutputTap(std::move(descriptor));
            }
            // Noted only after registering succeeded, so the clean-up does not remove a tap whose
            // id this call failed to register.
            registered.push_back(&tap);
        }
    }
    catch (...)
    {
        for (const ReplayAudioCaptureTapBinding* tap : registered)
        {
            // A removal that throws is swallowed, so the remaining taps are still tried and the
            // rethrow below passes on the original error.
            try
            {
                tap->tapKind == kReplayInputTap ? graph.RemoveInputTap(tap->tapId) : graph.RemoveOutputTap(tap->tapId);
            }
            catch (...)
            {
            }
        }
        throw;
    }
}

namespace
{

std::set<std::wstring> GraphInputIds(const Audio::AudioGraphSession& graph)
{
    std::set<std::wstring> ids;
    for (const Audio::AudioInputGraphSnapshot& input : graph.Snapshot().inputs)
    {
        ids.insert(input.id);
    }
    return ids;
}

} // namespace

// Leaves out input taps whose source the graph does not list, so that one absent input does not
// fail the whole registration. Bus taps are passed on unchecked, and the snapshot is taken only if
// there is an input tap to look up.
void RegisterReplayAudioTapsOfPresentInputs(Audio::AudioGraphSession& graph,
                                            const std::vector<ReplayAudioCaptureTapBinding>& taps)
{
    const bool anyInputTap =
        std::any_of(taps.begin(), taps.end(),
                    [](const ReplayAudioCaptureTapBinding& tap) { return tap.tapKind == kReplayInputTap; });
    const std::set<std::wstring> inputs = anyInputTap ? GraphInputIds(graph) : std::set<std::wstring>{};
    std::vector<ReplayAudioCaptureTapBinding> present;
    for (const ReplayAudioCaptureTapBinding& tap : taps)
    {
        if (tap.tapKind != kReplayInputTap || inputs.contains(tap.sourceId))
        {
            present.push_back(tap);
        }
    }
    RegisterReplayAudioTaps(graph, present);
}

// Tries to register the input taps whose source is present now, which picks up inputs that
// appeared after the start. Errors are caught per tap, so one refusal does not keep later taps
// from being tried.
void RefreshReplayInputTaps(Audio::AudioGraphSession& graph,
                            const std::vector<ReplayAudioCaptureTapBinding>& taps) noexcept
{
    try
    {
        if (std::none_of(taps.begin(), taps.end(),
                         [](const ReplayAudioCaptureTapBinding& tap) { return tap.tapKind == kReplayInputTap; }))
        {
            return;
        }
        const std::set<std::wstring> inputs = GraphInputIds(graph);
        for (const ReplayAudioCaptureTapBinding& tap : taps)
        {
            if (tap.tapKind != kReplayInputTap || !inputs.contains(tap.sourceId))
            {
                continue;
            }
            try
            {
                Audio::AudioInputTapDescriptor descriptor;
                descriptor.tapId = tap.tapId;
                descriptor.inputId = tap.sourceId;
                descriptor.queueDepth = kTapQueueBlocks;
                graph.RegisterInputTap(std::move(descriptor));
            }
            catch (...)
            {
                // Still registered, or the input went again since the snapshot; the next
                // pass looks again.
            }
        }
    }
    catch (...)
    {
    }
}

// Failures are swallowed tap by tap, so one that cannot be removed does not stop the rest.
void RemoveReplayAudioTaps(Audio::AudioGraphSession& graph,
                           const std::vector<ReplayAudioCaptureTapBinding>& taps) noexcept
{
    for (const ReplayAudioCaptureTapBinding& tap : taps)
    {
        try
        {
            tap.tapKind == kReplayInputTap ? graph.RemoveInputTap(tap.tapId) : graph.RemoveOutputTap(tap.tapId);
        }
        catch (...)
        {
        }
    }
}

OrvexRuntimeAudioFormatDescriptor ReplayRecordingTrackFormat(std::uint32_t channels) noexcept
{
    // The values are positional and must keep the order of the struct's fields. Read gives its
    // blocks this same format.
    return {sizeof(OrvexRuntimeAudioFormatDescriptor),
            ORVEX_RUNTIME_AUDIO_SAMPLE_FORMAT_FLOAT32_INTERLEAVED,
            channels,
            kReplayRecordingSampleRate,
            channels,
            1,
            4};
}

// The pending and queued lists are sized from the member because the parameter has been moved from
// by then; this needs bindings_ to be declared before them in the class. The writer and the
// counters may be null, and the counters must outlive the provider.
ReplayRecordingAudioProvider::ReplayRecordingAudioProvider(ReplayTapReader reader,
                                                           std::vector<ReplayAudioCaptureTapBinding> bindings,
                                                           std::shared_ptr<ReplayBufferSidecarIndexWriter> indexWriter,
                                                           std::atomic<std::uint64_t>* deliveredBlocks,
                                                           std::atomic<std::uint64_t>* droppedBlocks,
                                                           bool separatePairs)
    : reader_(std::move(reader)), bindings_(std::move(bindings)), indexWriter_(std::move(indexWriter)),
      deliveredBlocks_(deliveredBlocks), droppedBlocks_(droppedBlocks), separatePairs_(separatePairs),
      pending_(bindings_.size()), queued_(bindings_.size())
{
}

std::uint32_t ReplayRecordingAudioProvider::Channels() const noexcept
{
    return separatePairs_ && bindings_.size() >= 2 ? 4 : 2;
}

// False means either that nothing was waiting or that the block was unusable and counted as
// dropped. In the second case a draining caller stops there and goes on at its next call.
bool ReplayRecordingAudioProvider::ReadUsable(std::size_t binding, ReplayCapturedTapBlock& block)
{
    block = ReplayCapturedTapBlock{};
    if (!reader_(bindings_[binding], block))
    {
        return false;
    }
    if (!Usable(block))
    {
        if (droppedBlocks_ != nullptr)
        {
            droppedBlocks_->fetch_add(1);
        }
        block = ReplayCapturedTapBlock{};
        return false;
    }
    block.present = true;
    return true;
}

// Drains the taps into their queues, then sums the blocks that share the earliest start time. One
// call yields at most one block, so it takes repeated calls to empty the queues.
bool ReplayRecordingAudioProvider::ReadMixed(std::vector<float>& samples, std::uint64_t& frames,
                                             ReplayCapturedTapBlock& timing)
{
    ReplayCapturedTapBlock block;
    for (std::size_t binding = 0; binding < bindings_.size(); ++binding)
    {
        while (ReadUsable(binding, block))
        {
            queued_[binding].push_back(std::move(block));
        }
    }
    // The mix publishes every tap of one quantum before the next quantum: once any tap
    // shows a later block, no tap will still deliver the earliest one.
    bool everyTapQueued = true;
    std::int64_t earliest = std::numeric_limits<std::int64_t>::max();
    std::int64_t latest = std::numeric_limits<std::int64_t>::min();
    for (const std::deque<ReplayCapturedTapBlock>& queue : queued_)
    {
        if (queue.empty())
        {
            everyTapQueued = false;
            continue;
        }
        earliest = std::min(earliest, queue.front().presentationTime.value);
        latest = std::max(latest, queue.back().presentationTime.value);
    }
    // A latest value still at the minimum means that all queues are empty. If tap A holds times 0
    // and 20 and B nothing, 20 > 0 shows that B has no block for 0, so A goes out alone; with only
    // 0 in A the call waits.
    if (latest == std::numeric_limits<std::int64_t>::min() || (!everyTapQueued && latest <= earliest))
    {
        return false;
    }
    bool mixed = false;
    for (std::size_t binding = 0; binding < bindings_.size(); ++binding)
    {
        std::deque<ReplayCapturedTapBlock>& queue = queued_[binding];
        // A tap whose front block is later adds nothing now and keeps it for a later call.
        if (queue.empty() || queue.front().presentationTime.value != earliest)
        {
            continue;
        }
        block = std::move(queue.front());
        queue.pop_front();
        // A silent tap is zeroed rather than skipped, so it still supplies timing and frames and
        // the track keeps running when no other tap delivers.
        if (bindings_[binding].silent)
        {
            std::fill(block.samples.begin(), block.samples.end(), 0.0f);
        }
        if (!mixed)
        {
            // The first block is the mix; the others add into it in place.
            frames = block.frameCount;
            // Cuts samples beyond the frame count. They leave the block before it becomes the
            // timing, of which Read uses only the clock and the start time.
            block.samples.resize(static_cast<std::size_t>(frames) * 2);
            samples = std::move(block.samples);
            timing = std::move(block);
            mixed = true;
            continue;
        }
        // The shorter block sets the length: 480 and 400 frames add over 800 samples and leave
        // frames at 400, and Read cuts off the unmixed tail.
        const std::size_t count = std::min(samples.size(), static_cast<std::size_t>(block.frameCount) * 2);
        for (std::size_t i = 0; i < count; ++i)
        {
            samples[i] += block.samples[i];
        }
        frames = std::min(frames, block.frameCount);
    }
    return mixed;
}

// Holds one block per tap and delivers only when each tap has one. Read has already ruled out an
// empty binding list, which the front() call below depends on.
bool ReplayRecordingAudioProvider::ReadSeparate(std::vector<float>& samples, std::uint64_t& frames,
                                                ReplayCapturedTapBlock& timing)
{
    for (std::size_t binding = 0; binding < bindings_.size(); ++binding)
    {
        if (!pending_[binding].present)
        {
            ReadUsable(binding, pending_[binding]);
        }
    }
    if (std::any_of(pending_.begin(), pending_.end(), [](const ReplayCapturedTapBlock& b) { return !b.present; }))
    {
        // What has arrived waits for the taps that are behind.
        return false;
    }
    frames = std::numeric_limits<std::uint64_t>::max();
    for (const ReplayCapturedTapBlock& block : pending_)
    {
        frames = std::min(frames, block.frameCount);
    }
    const std::uint32_t channels = Channels();
    // Three taps still give four channels and so two pairs; a single tap gives one pair in two
    // channels.
    const std::size_t pairs = std::min<std::size_t>(pending_.size(), channels / 2);
    samples.assign(static_cast<std::size_t>(frames) * channels, 0.0f);
    for (std::uint64_t k = 0; k < frames; ++k)
    {
        for (std::size_t pair = 0; pair < pairs; ++pair)
        {
            // With four channels, frame 5 of the second tap goes from samples 10 and 11 to samples
            // 22 and 23.
            samples[k * channels + pair * 2] = pending_[pair].samples[k * 2];
            samples[k * channels + pair * 2 + 1] = pending_[pair].samples[k * 2 + 1];
        }
    }
    // Taken after the copying, because the move empties the first block. The resets below clear
    // the present flags, without which the next call would not fetch new blocks.
    timing = std::move(pending_.front());
    for (ReplayCapturedTapBlock& block : pending_)
    {
        block = ReplayCapturedTapBlock{};
    }
    return true;
}

// Returns false, leaving the sequence and the elapsed time alone, while no block can be put
// together.
bool ReplayRecordingAudioProvider::Read(Audio::AudioOutputTapBlock& block)
{
    if (!reader_ || bindings_.empty())
    {
        return false;
    }
    std::vector<float> samples;
    std::uint64_t frames = 0;
    ReplayCapturedTapBlock timing;
    if (!(separatePairs_ ? ReadSeparate(samples, frames, timing) : ReadMixed(samples, frames, timing)))
    {
        return false;
    }
    const std::uint32_t channels = separatePairs_ ? Channels() : 2;
    if (samples.empty() || frames == 0)
    {
        return false;
    }
    const std::uint64_t sequence = blockSequence_++;
    const std::int64_t durationNs = static_cast<std::int64_t>(
        frames * static_cast<std::uint64_t>(kNanosecondsPerSecond) / kReplayRecordingSampleRate);
    // The index counts time from 0 by the audio delivered, whereas the block itself keeps the
    // start time of its tap.
    const std::int64_t startNs = elapsedNs_;
    elapsedNs_ += durationNs;

    block = Audio::AudioOutputTapBlock{};
    block.format = ReplayRecordingTrackFormat(channels);
    block.clock = timing.clock;
    block.presentationTime = timing.presentationTime;
    block.duration = {sizeof(OrvexRuntimeMediaTime), 0, durationNs, 1, 1'000'000'000, 0, 0};
    block.frameCount = frames;
    block.sequence = sequence;
    samples.resize(static_cast<std::size_t>(frames) * channels);
    block.samples = std::move(samples);
    if (indexWriter_)
    {
        // Four bytes per float sample, so 480 stereo frames give 3840. The size is capped rather
        // than wrapped when it is narrowed to 32 bits.
        const std::uint64_t bytes = frames * channels * 4;
        indexWriter_->AppendAudio(startNs, static_cast<std::uint32_t>(std::min<std::uint64_t>(
                                               bytes, std::numeric_limits<std::uint32_t>::max())));
    }
    if (deliveredBlocks_ != nullptr)
    {
        deliveredBlocks_->fetch_add(1);
    }
    return true;
}

} // namespace Orvex::Native::Replay
