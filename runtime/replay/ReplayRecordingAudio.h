#pragma once

// The sound of a replay input's recording: the audio graph taps it reads, named so
// that every segment of a run reads the taps registered when the run started, and the
// provider that turns tap blocks into the 48 kHz float blocks of one recorded track,
// one index record per block.

#include "orvex/runtime/media_records.h"
#include "runtime/replay/ReplayBufferConfig.h"
#include "runtime/replay/ReplaySidecarIndex.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Orvex::Native::Audio
{
class AudioGraphSession;
struct AudioOutputTapBlock;
} // namespace Orvex::Native::Audio

namespace Orvex::Native::Replay
{

inline constexpr std::uint32_t kReplayInputTap = 1;
inline constexpr std::uint32_t kReplayBusTap = 2;
inline constexpr std::uint32_t kReplayRecordingSampleRate = 48'000;

struct ReplayAudioCaptureTapBinding
{
    std::wstring tapId;
    // The audio source of an input tap; empty for a bus tap.
    std::wstring sourceId;
    std::uint32_t busId = 0;
    std::uint32_t slot = 0;
    std::uint32_t tapKind = 0;
    // A tap read only for its timing: its samples count as silence. An input without
    // a sound of its own records silence on its own track, stamped and paced by the mix
    // like every other track, instead of a track that stays empty.
    bool silent = false;

    bool operator==(const ReplayAudioCaptureTapBinding&) const = default;
};

// "ReplayBuffer:" + the session name as a folder name + ":Input" + the slot: the
// label of an input's recording and the stem of its tap ids.
std::wstring ReplayRecordingCaptureId(std::wstring_view sessionName, std::uint32_t slot);

// The taps of one audio route under `label` ("Configured", "Master1", "Master2"):
// one per listed non-empty source (ids ending ":<label>:<k>", k from 1) or one for a
// bus (":<label>"); none for route kind 0. Each goes to `target`, and to `session`
// unless a binding with its id is there already.
void AppendReplayTapBindings(const ReplayCaptureAudioRoute& route, std::wstring_view captureId, std::wstring_view label,
                             std::uint32_t slot, std::vector<ReplayAudioCaptureTapBinding>& target,
                             std::vector<ReplayAudioCaptureTapBinding>& session);

// What is kept of one tap block.
struct ReplayCapturedTapBlock
{
    OrvexRuntimeAudioFormatDescriptor format{};
    OrvexRuntimeClockObservation clock{};
    OrvexRuntimeMediaTime presentationTime{};
    OrvexRuntimeMediaTime duration{};
    std::uint64_t frameCount = 0;
    std::vector<float> samples;
    bool present = false;
};

// Reads the next block of one tap; false when it has none.
using ReplayTapReader = std::function<bool(const ReplayAudioCaptureTapBinding&, ReplayCapturedTapBlock&)>;

// Input taps through TryReadInputTapBlock, the others through TryReadOutputTapBlock;
// an empty reader without a graph.
ReplayTapReader ReplayAudioGraphTapReader(Audio::AudioGraphSession* graph);

// Registers every binding with the graph (queues of 128 blocks); a refused one
// removes those this call registered and passes the failure on.
void RegisterReplayAudioTaps(Audio::AudioGraphSession& graph, const std::vector<ReplayAudioCaptureTapBinding>& taps);
// Registers every binding with the graph (queues of 128 blocks), leaving out the input
// taps whose source is not an input of the graph yet: those are registered by
// `RefreshReplayInputTaps` once it is. A refused one removes those this call
// registered and passes the failure on.
void RegisterReplayAudioTapsOfPresentInputs(Audio::AudioGraphSession& graph,
                                            const std::vector<ReplayAudioCaptureTapBinding>& taps);
// An input tap lives only as long as its source's input in the graph: registers again
// every input tap whose source is an input now, the ones still registered refusing
// quietly. Never fails.
void RefreshReplayInputTaps(Audio::AudioGraphSession& graph,
                            const std::vector<ReplayAudioCaptureTapBinding>& taps) noexcept;
// Removes every binding from the graph, ignoring failures.
void RemoveReplayAudioTaps(Audio::AudioGraphSession& graph,
                           const std::vector<ReplayAudioCaptureTapBinding>& taps) noexcept;

// The {28, float, c, 48000, c, 1, 4} format of a recorded track.
OrvexRuntimeAudioFormatDescriptor ReplayRecordingTrackFormat(std::uint32_t channels) noexcept;

// One recorded audio track. Mixed: the usable blocks (48 kHz float stereo) of one mix
// quantum, known by their presentation time, add into one stereo block as long as the
// shortest; a quantum is given once every tap has delivered a block or some tap has
// delivered a later one, so a tap read while the mix was still publishing is never
// left out, and a tap that delivers nothing holds the others back by one quantum at
// most. Separate: one block of
// every tap is waited for, then the taps become channel pairs side by side. Blocks are
// timed by the samples delivered before them; each gets an audio index record. Only
// the one reader of its track calls Read.
class ReplayRecordingAudioProvider
{
public:
    ReplayRecordingAudioProvider(ReplayTapReader reader, std::vector<ReplayAudioCaptureTapBinding> bindings,
                                 std::shared_ptr<ReplayBufferSidecarIndexWriter> indexWriter,
                                 std::atomic<std::uint64_t>* deliveredBlocks, std::atomic<std::uint64_t>* droppedBlocks,
                                 bool separatePairs);

    bool Read(Audio::AudioOutputTapBlock& block);
    // 4 for separate pairs of two or more taps, else 2.
    std::uint32_t Channels() const noexcept;
    std::int64_t ElapsedNanoseconds() const noexcept { return elapsedNs_; }
    bool SeparatePairs() const noexcept { return separatePairs_; }
    std::size_t BindingCount() const noexcept { return bindings_.size(); }

private:
    // False when the tap had no block or an unusable one (counted).
    bool ReadUsable(std::size_t binding, ReplayCapturedTapBlock& block);
    bool ReadMixed(std::vector<float>& samples, std::uint64_t& frames, ReplayCapturedTapBlock& timing);
    bool ReadSeparate(std::vector<float>& samples, std::uint64_t& frames, ReplayCapturedTapBlock& timing);

    ReplayTapReader reader_;
    std::vector<ReplayAudioCaptureTapBinding> bindings_;
    std::shared_ptr<ReplayBufferSidecarIndexWriter> indexWriter_;
    std::atomic<std::uint64_t>* deliveredBlocks_;
    std::atomic<std::uint64_t>* droppedBlocks_;
    bool separatePairs_;
    std::vector<ReplayCapturedTapBlock> pending_;
    std::vector<std::deque<ReplayCapturedTapBlock>> queued_;
    std::uint64_t blockSequence_ = 0;
    std::int64_t elapsedNs_ = 0;
};

} // namespace Orvex::Native::Replay
