#include "runtime/session/obrowser/OBrowserAudio.h"

#include "runtime/audio/AudioException.h"
#include "runtime/audio/AudioFormat.h"
#include "runtime/audio/AudioGraphSession.h"

#include <exception>
#include <set>
#include <utility>
#include <vector>

namespace Orvex::Native::Runtime
{

namespace
{

constexpr wchar_t kDisplayName[] = L"OBrowser";
// Preview and transition media: kept out of the scene audio controls.
constexpr Audio::AudioInputOriginKind kOrigin = 4;
constexpr Audio::AudioInputControlPolicy kControlPolicy = 3;
constexpr std::uint32_t kQueueDepthBlocks = 8;

OrvexRuntimeAudioFormatDescriptor BrowserAudioFormat() noexcept
{
    Audio::AudioGraphConfig config;
    config.sampleRate = 48000;
    config.channelCount = 2;
    config.quantumFrames = 480;
    config.speakerLayout = ORVEX_RUNTIME_SPEAKER_LAYOUT_STEREO;
    config.sampleFormat = ORVEX_RUNTIME_AUDIO_SAMPLE_FORMAT_FLOAT32_INTERLEAVED;
    return Audio::MakeAudioFormatDescriptor(config);
}

} // namespace

OBrowserAudio::OBrowserAudio(Audio::AudioGraphSession& graph) : graph_(graph)
{
    try
    {
        Register(kRecordingInputId, false);
    }
    catch (const std::exception&)
    {
        // The browser runs without the recording input; see the header.
    }
}

OBrowserAudio::~OBrowserAudio()
{
    std::lock_guard lock(mutex_);
    try
    {
        for (const auto& [tab, inputId] : tabInputs_)
        {
            graph_.RemoveInput(inputId);
        }
        graph_.RemoveInput(kRecordingInputId);
    }
    catch (...)
    {
    }
}

std::wstring OBrowserAudio::TabInputId(std::int32_t tabId)
{
    return kTabInputPrefix + std::to_wstring(tabId);
}

void OBrowserAudio::Register(const std::wstring& inputId, bool localPlayback)
{
    Audio::AudioInputDescriptor descriptor;
    descriptor.id = inputId;
    descriptor.displayName = kDisplayName;
    descriptor.originKind = kOrigin;
    descriptor.controlPolicy = kControlPolicy;
    descriptor.mixerVisible = false;
    descriptor.localPlayback = localPlayback;
    descriptor.format = BrowserAudioFormat();
    descriptor.queueDepth = kQueueDepthBlocks;
    graph_.RegisterInput(std::move(descriptor));
    // A tab's own input is what the program hears of it. The recording input carries
    // the same blocks a second time for the recording's route only, which reads the
    // input directly: sending it to the master bus as well would play the browser view
    // twice as loud there while a recording runs.
    const bool feedsMaster = inputId != kRecordingInputId;
    try
    {
        graph_.ConfigureInputSend(inputId, 0, 1.0f, feedsMaster, false, false, 1.0f, 1.0f);
    }
    catch (...)
    {
        // Not kept half made: the tab's next block registers it again.
        graph_.RemoveInput(inputId);
        throw;
    }
}

void OBrowserAudio::Hand(const std::wstring& inputId, const OrvexRuntimeAudioBlockView& block)
{
    try
    {
        (void)graph_.SubmitInputBlock(inputId, block, nullptr);
    }
    catch (const Audio::AudioException& failure)
    {
        // A full queue is the input's own answer and drops only this block there; the
        // recording input still gets its copy.
        if (failure.Code() != Audio::AudioErrorCode::QueueFull)
        {
            throw;
        }
    }
}

OrvexRuntimeQueueAdmission OBrowserAudio::Submit(std::int32_t tabId, bool isCurrent,
                                                 const OrvexRuntimeAudioBlockView& block)
{
    if (tabId < 1)
    {
        return ORVEX_RUNTIME_QUEUE_INVALID;
    }
    std::lock_guard lock(mutex_);
    try
    {
        auto found = tabInputs_.find(tabId);
        if (found == tabInputs_.end())
        {
            if (tabInputs_.size() >= kMaximumTabInputs)
            {
                return ORVEX_RUNTIME_QUEUE_FULL;
            }
            std::wstring inputId = TabInputId(tabId);
            Register(inputId, true);
            found = tabInputs_.emplace(tabId, std::move(inputId)).first;
        }
        Hand(found->second, block);
        if (isCurrent && recordingAudio_.load(std::memory_order_acquire))
        {
            Hand(kRecordingInputId, block);
        }
    }
    catch (...)
    {
        return ORVEX_RUNTIME_QUEUE_FULL;
    }
    return ORVEX_RUNTIME_QUEUE_ADMITTED;
}

void OBrowserAudio::Reconcile(const Core::Security::JsonValue& workspace)
{
    const Core::Security::JsonValue::Array* tabs = Core::Security::JsonArrayValue(workspace.Find("tabs"));
    if (tabs == nullptr)
    {
        return;
    }
    std::set<std::int64_t> present;
    for (const Core::Security::JsonValue& tab : *tabs)
    {
        const std::int64_t* id = Core::Security::JsonInteger(tab.Find("id"));
        present.insert(id != nullptr ? *id : 0);
    }
    std::lock_guard lock(mutex_);
    for (auto entry = tabInputs_.begin(); entry != tabInputs_.end();)
    {
        if (present.contains(entry->first))
        {
            ++entry;
            continue;
        }
        try
        {
            graph_.RemoveInput(entry->second);
        }
        catch (...)
        {
            // The input may be gone with a restarted graph; the entry goes either way so
            // that the tab's next block registers it anew.
        }
        entry = tabInputs_.erase(entry);
    }
}

std::map<std::int32_t, std::wstring> OBrowserAudio::TabInputs() const
{
    std::lock_guard lock(mutex_);
    return tabInputs_;
}

} // namespace Orvex::Native::Runtime
