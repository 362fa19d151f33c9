#pragma once

#include "foundation/json/Json.h"
#include "runtime/av/RuntimeAudioSink.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace Orvex::Native::Audio
{
class AudioGraphSession;
}

// The built-in browser's audio in the mix graph: one input per playing tab, made on the
// tab's first block and fed into the master bus, and "obrowser-audio", which also
// carries the browser view's audio while a page recording with page audio runs (the
// recording's audio route reads that input). Blocks arrive on the host link's reader
// thread; the tab inputs follow the host's tabs through Reconcile on the job thread.
namespace Orvex::Native::Runtime
{

class OBrowserAudio
{
public:
    static constexpr std::size_t kMaximumTabInputs = 64;
    static constexpr wchar_t kRecordingInputId[] = L"obrowser-audio";
    static constexpr wchar_t kTabInputPrefix[] = L"web-browser-tab-audio-";

    // Registers "obrowser-audio". A graph that refuses it (stopped, for example) leaves
    // the object usable: tab audio still goes where it can, and the recording's route
    // then finds no input.
    explicit OBrowserAudio(Audio::AudioGraphSession& graph);
    // Removes every tab input in tab id order, then "obrowser-audio"; the first error
    // ends the removal and is swallowed.
    ~OBrowserAudio();
    OBrowserAudio(const OBrowserAudio&) = delete;
    OBrowserAudio& operator=(const OBrowserAudio&) = delete;

    // One block of tab `tabId`: ORVEX_RUNTIME_QUEUE_INVALID for a tab id below 1,
    // ORVEX_RUNTIME_QUEUE_FULL when the tab's input cannot be made (64 exist, or the
    // graph refused it) or the graph failed to take the block for another reason than a
    // full queue, else admitted (whatever the input's own queue answered). `isCurrent` blocks also feed
    // "obrowser-audio" while the recording gate is on.
    OrvexRuntimeQueueAdmission Submit(std::int32_t tabId, bool isCurrent, const OrvexRuntimeAudioBlockView& block);

    // Removes the inputs of tabs that are not in the workspace's "tabs" array; without
    // such an array nothing changes.
    void Reconcile(const Core::Security::JsonValue& workspace);

    // The recording gate: set when a recording with page audio starts, cleared when it
    // stops or fails.
    void SetRecordingAudio(bool enabled) noexcept { recordingAudio_.store(enabled, std::memory_order_release); }
    bool RecordingAudio() const noexcept { return recordingAudio_.load(std::memory_order_acquire); }

    // The tab ids that have an input, in ascending order.
    std::map<std::int32_t, std::wstring> TabInputs() const;

    static std::wstring TabInputId(std::int32_t tabId);

private:
    void Register(const std::wstring& inputId, bool localPlayback);
    // Submits one block to one input; an error other than a full queue propagates.
    void Hand(const std::wstring& inputId, const OrvexRuntimeAudioBlockView& block);

    Audio::AudioGraphSession& graph_;
    std::map<std::int32_t, std::wstring> tabInputs_;
    mutable std::mutex mutex_;
    std::atomic<bool> recordingAudio_{false};
};

} // namespace Orvex::Native::Runtime
