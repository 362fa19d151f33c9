// Audio source previews: a provider session for a source that exists only to be heard
// before it is placed, fed through a pacing meter sink into an input of its own that
// plays on monitor 0 and nowhere else. Monitor 0 is borrowed from the mix: its
// definition is saved by the first preview and put back when the last one goes.

#include "runtime/audio/AudioGraphSession.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/media/providers/RuntimeAudioGraphSink.h"
#include "runtime/media/providers/SourceProviderCatalog.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/AudioPreviewMonitor.h"
#include "runtime/session/AudioSourcePreviewMeterSink.h"
#include "runtime/session/PersistedAudioControls.h"
#include "runtime/session/SourceProviderAudioMeterSource.h"
#include "runtime/session/SourceProviderRuntimeResult.h"
#include "runtime/session/UiLocalization.h"

#include <algorithm>
#include <cmath>

namespace Orvex::Native::Runtime
{

namespace
{

// The two capabilities are separate bits, so a provider can carry both. Opening a preview tests
// them together through one mask.
constexpr std::uint32_t kVideoCapability = 1;
constexpr std::uint32_t kAudioCapability = 2;

RuntimeResult PreviewFailure(RuntimeCode code, std::wstring message)
{
    return MakeResult(code, std::move(message), DeriveCategory, ErrorSeverity::Error,
                      ErrorRecoverability::AbandonOperation);
}

// Theme "dark", font "Arial" and the stock brand colours, as a default context has.
Providers::SourceProviderRuntimeRenderContext DefaultPreviewContext()
{
    return {};
}

// The four-iterator form also compares lengths, so a list that is merely a prefix of the other
// counts as different. Order matters too: the same records in another sequence are unequal and
// make the caller restart the preview.
bool SettingsEqual(const std::vector<Core::SourceSettingRecord>& a, const std::vector<Core::SourceSettingRecord>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

} // namespace

// Finds monitor 0 by its index field, not by its position in the list. A graph without one yields
// a stand-alone definition on the default device at full gain, so callers need no missing-monitor
// case.
Audio::AudioMonitorSnapshot MediaPreviewMonitorSnapshot(const Audio::AudioGraphSnapshot& graph)
{
    for (const Audio::AudioMonitorSnapshot& monitor : graph.monitors)
    {
        if (monitor.index == 0)
        {
            return monitor;
        }
    }
    Audio::AudioMonitorSnapshot fallback;
    fallback.index = 0;
    fallback.id = L"0";
    fallback.name = L"Monitor 0";
    fallback.displayCode = L"0";
    fallback.outputDeviceId = L"default";
    fallback.gain = 1.0f;
    fallback.enabled = true;
    return fallback;
}

// Writes monitor 0 from a snapshot while the caller picks the output device. Previews pass their
// own device here, and the final restore passes the one held in the saved definition.
void ConfigureMonitorFromSnapshot(Audio::AudioGraphSession& graph, const Audio::AudioMonitorSnapshot& monitor,
                                  const std::wstring& outputDeviceId)
{
    // The finite test has to come first because clamping a NaN gives NaN back. A gain of 1.5
    // becomes 1.0, -0.2 becomes 0.0, and NaN or infinity becomes 1.0.
    const float volume = std::isfinite(monitor.gain) ? std::clamp(monitor.gain, 0.0f, 1.0f) : 1.0f;
    // Blank ids and names fall back to the monitor 0 defaults. A display code is kept only when it
    // is exactly one character long, so "A" stays while "AB" or an empty one turns into "0".
    graph.ConfigureMonitorDefinition(0, monitor.id.empty() ? L"0" : monitor.id,
                                     monitor.name.empty() ? L"Monitor 0" : monitor.name,
                                     monitor.displayCode.size() == 1 ? monitor.displayCode : L"0", true,
                                     outputDeviceId.empty() ? L"default" : outputDeviceId, volume);
}

// Called when a preview lets go of monitor 0. The monitor goes to another preview that still has a
// registered input, or back to its saved definition if there is none. Callers hold
// audioSourcePreviewMutex, which guards the saved definition and the owner id. Exceptions stop
// here because it runs from a noexcept teardown and from a catch block that still has to rethrow
// its own error.
void ApplicationSession::RestoreOrTransferPreviewAudioMonitorLocked(const std::wstring& previewId)
{
    try
    {
        // A preview that does not own the monitor changes nothing. With A opened and then B, B is
        // the owner, so closing A leaves the monitor as B set it.
        if (!audioGraphSession || !savedPreviewMonitor || previewMonitorOwner != previewId)
        {
            return;
        }
        // Media previews take monitor 0 before audio source previews.
        std::optional<std::pair<std::wstring, std::wstring>> mediaHeir;
        {
            // The heir's id and device are copied out so that bindingsMutex is released before the
            // graph is reconfigured.
            std::lock_guard lock(bindingsMutex);
            for (const auto& [id, binding] : mediaPreviewBindings)
            {
                // The departing preview may still be in the media map, so it has to be excluded by
                // id.
                if (id != previewId && binding.audioInputRegistered)
                {
                    mediaHeir.emplace(id, binding.auxText);
                    break;
                }
            }
        }
        if (mediaHeir)
        {
            // Only the output device comes from the heir; name, code and gain still come from the
            // saved definition. That definition is kept, since the monitor remains borrowed.
            ConfigureMonitorFromSnapshot(*audioGraphSession, *savedPreviewMonitor, mediaHeir->second);
            previewMonitorOwner = mediaHeir->first;
            return;
        }
        // No id test is needed here: a closing audio preview has already been erased from this
        // map, and one that failed to open was not yet inserted.
        for (const auto& [id, binding] : audioSourcePreviewBindings)
        {
            if (binding.audioInputRegistered)
            {
                ConfigureMonitorFromSnapshot(*audioGraphSession, *savedPreviewMonitor, binding.auxText);
                previewMonitorOwner = id;
                return;
            }
        }
        ConfigureMonitorFromSnapshot(*audioGraphSession, *savedPreviewMonitor, savedPreviewMonitor->outputDeviceId);
        // Dropping the saved copy marks the monitor as no longer borrowed, so the next preview to
        // open saves the definition current at that time.
        savedPreviewMonitor.reset();
        previewMonitorOwner.clear();
    }
    catch (...)
    {
    }
}

// Opens a preview, or replaces the one running under the same id. The steps run from checks,
// through removal of the old session and audio routing, to session creation and activation. The
// binding enters the map only after activation succeeds, so failed attempts are not listed.
RuntimeResult ApplicationSession::OpenAudioSourcePreviewSource(const std::wstring& previewId,
                                                               const std::wstring& providerKey,
                                                               std::uint32_t sourceKind,
                                                               const std::wstring& displayName,
                                                               const std::vector<Core::SourceSettingRecord>& settings)
{
    // Held for the whole open, so opening, closing and reading audio source previews exclude one
    // another. bindingsMutex and lifecycleMutex are taken inside it, one after the other.
    std::lock_guard previewLock(audioSourcePreviewMutex);
    if (previewId.empty())
    {
        return PreviewFailure(RuntimeCode::InvalidArgument, UiMessage(L"native.e62dc971b8c088fd"));
    }
    if (!sourceProviderCatalog)
    {
        return PreviewFailure(RuntimeCode::Failed,
                              L"Native Source Provider lifecycle is unavailable for Audio Source preview.");
    }
    {
        // The preview id also names the provider session and the graph input, so it must not match
        // a source or preview tracked in these other maps.
        std::lock_guard lock(bindingsMutex);
        if (sourceProviderBindings.contains(previewId) || sourceProviderPreviewBindings.contains(previewId) ||
            mediaPreviewBindings.contains(previewId))
        {
            return PreviewFailure(RuntimeCode::Conflict, UiMessage(L"native.c6f9dfa0fd144025"));
        }
    }
    // The list is a local copy and entry points into it, so it has to live until the capabilities
    // and delivery flags have been read further down.
    const std::vector<Providers::SourceProviderCatalogEntry> providers = sourceProviderCatalog->RegisteredProviders();
    const auto entry = std::find_if(providers.begin(), providers.end(),
                                    [&](const Providers::SourceProviderCatalogEntry& candidate)
                                    { return candidate.providerKey == providerKey; });
    if (entry == providers.end())
    {
        return PreviewFailure(RuntimeCode::NotFound,
                              L"Native Audio Source provider is not registered for direct preview.");
    }
    // The mask keeps the two low bits and requires audio alone. Capabilities of 3 (audio and
    // video) are refused, while 6 passes because the bit worth 4 is ignored.
    if (entry->sourceTypeValue != sourceKind ||
        (entry->capabilities & (kVideoCapability | kAudioCapability)) != kAudioCapability)
    {
        return PreviewFailure(RuntimeCode::InvalidArgument, UiMessage(L"native.dcb70ef772da7832"));
    }

    // This record is built only for the provider calls here; nothing in this method adds it to the
    // workspace.
    Core::SourceDefinitionRecord source;
    source.id = previewId;
    source.provider_key = providerKey;
    source.source_type_value = entry->sourceTypeValue;
    source.name = displayName.empty() ? entry->displayName : displayName;
    source.settings = settings;

    if (const auto running = audioSourcePreviewBindings.find(previewId); running != audioSourcePreviewBindings.end())
    {
        const SourceProviderRuntimeBinding& binding = running->second;
        // Reopening with the same provider, kind and settings keeps the running session, so
        // playback is not interrupted. The display name is not compared, so a new name alone does
        // not restart it.
        if (binding.providerKey == providerKey && binding.sourceType == source.source_type_value &&
            SettingsEqual(binding.settings, settings))
        {
            return RuntimeOk();
        }
    }
    const Providers::SourceProviderRuntimeRenderContext context = DefaultPreviewContext();
    const Providers::SourceProviderSettings providerSettings = Providers::ToProviderSettings(settings);
    // Settings are validated before the old preview is torn down, so rejected settings leave the
    // running one playing.
    if (const Providers::SourceProviderResult valid =
            sourceProviderCatalog->ValidateSettings(source, providerSettings, context);
        valid.Failed())
    {
        return SourceProviderResultToRuntime(valid);
    }
    DestroyAudioSourcePreviewRuntimeBindingLocked(previewId);
    {
        std::lock_guard lock(lifecycleMutex);
        // Teardown of the previous session may have been postponed. Its id is then still taken,
        // and a second session under it is refused.
        if (deferredBindingDestructions.contains(previewId))
        {
            return PreviewFailure(RuntimeCode::Failed, UiMessage(L"native.54dd78144c536d35"));
        }
    }

    SourceProviderRuntimeBinding binding;
    binding.sourceId = previewId;
    binding.providerKey = providerKey;
    binding.sourceType = source.source_type_value;
    binding.providerCapabilities = entry->capabilities;
    binding.settings = settings;
    binding.renderContext = context;
    const auto sink = std::make_shared<AudioSourcePreviewMeterSink>(previewId);
    sink->ReportStarting();
    binding.audioSink = sink;
    if (!audioGraphSession)
    {
        return PreviewFailure(RuntimeCode::Failed, L"Native Audio is unavailable for Audio Source preview playback.");
    }
    Audio::AudioGraphSession& graph = *audioGraphSession;

    try
    {
        const Audio::AudioGraphSnapshot snapshot = graph.Snapshot();
        const Audio::AudioMonitorSnapshot monitor = MediaPreviewMonitorSnapshot(snapshot);
        // The input has to exist before the sink, sends, gain and mute below can refer to it by
        // id.
        graph.RegisterInput(MakeRuntimeAudioInput(previewId, L"Media Preview", {}, kPreviewInputOrigin,
                                                  kPreviewInputPolicy, true, snapshot, entry->audioDeliveryFlags));
        binding.audioInputRegistered = true;
        binding.auxText = monitor.outputDeviceId.empty() ? L"default" : monitor.outputDeviceId;
        binding.auxScale = 1.0;
        // From here the meter sink has a graph sink to pass audio on to, aimed at the input just
        // registered.
        sink->SetOutputSink(std::make_shared<Providers::RuntimeAudioGraphSink>(&graph, previewId));
        // Saved only when nothing is stored yet. With a second preview open, monitor 0 already
        // carries the first one's routing, and saving again would lose the definition to be
        // restored.
        if (!savedPreviewMonitor)
        {
            savedPreviewMonitor = monitor;
        }
        // Heard on monitor 0 only: never on the master bus.
        graph.ConfigureInputSend(previewId, 0, 1.0f, false, false, false, 1.0f, 1.0f);
        ConfigureMonitorFromSnapshot(graph, *savedPreviewMonitor, binding.auxText);
        // The newest preview takes ownership, even from one that is still running. The earlier one
        // can get it back through the transfer when this one closes.
        previewMonitorOwner = previewId;
        graph.SetInputGain(previewId, 1.0f);
        graph.SetInputMuted(previewId, false);
        graph.ConfigureInputMonitorSend(previewId, 0, 1.0f, true, false, false, 0.0f, true);
    }
    catch (...)
    {
        // The output is detached before the input is removed, so the sink no longer forwards to an
        // input that is going away.
        sink->SetOutputSink(nullptr);
        try
        {
            // A second exception here would skip the monitor restore and replace the original
            // error, so it is swallowed and the first one is rethrown.
            graph.RemoveInput(previewId);
        }
        catch (...)
        {
        }
        RestoreOrTransferPreviewAudioMonitorLocked(previewId);
        throw;
    }

    if (graphicsSession)
    {
        binding.videoFrameSource = std::make_shared<SourceProviderVideoFrameSource>(graphicsSession.get());
        binding.videoSinkFactory = std::make_shared<SourceProviderVideoSinkFactory>(graphicsSession.get());
    }
    binding.audioMeterSource = std::make_shared<SourceProviderAudioMeterSource>(audioGraphSession.get());
    Providers::SourceProviderSessionSnapshot created;
    // The provider receives raw pointers to the sinks and factories. The binding's shared pointers
    // own those objects, and moving the binding into the map does not change their addresses.
    Providers::SourceProviderResult started = sourceProviderCatalog->CreateSession(
        source, providerSettings, nullptr, binding.audioSink.get(), created, context, binding.videoFrameSource.get(),
        binding.videoSinkFactory.get(), nullptr, nullptr, nullptr, nullptr, binding.audioMeterSource.get());
    if (started.Succeeded())
    {
        started = sourceProviderCatalog->ActivateSession(previewId, Providers::kSourceProviderLiveView);
    }
    if (started.Failed())
    {
        // If the session cannot be ended now, the binding is handed on whole instead of being
        // dropped, since it owns objects the session was given raw pointers to.
        if (!TryDestroySourceProviderRuntimeBinding(binding))
        {
            DeferSourceProviderBindingDestruction(std::move(binding));
        }
        RestoreOrTransferPreviewAudioMonitorLocked(previewId);
        return SourceProviderResultToRuntime(started);
    }
    audioSourcePreviewBindings.insert_or_assign(previewId, std::move(binding));
    return RuntimeOk();
}

// Copies the meter state of a running preview. The output argument is written only on success, so
// after a failure the caller still has its previous values.
RuntimeResult ApplicationSession::CopyAudioSourcePreviewSnapshot(const std::wstring& previewId,
                                                                 AudioSourcePreviewSnapshot& snapshot) const
{
    if (previewId.empty())
    {
        return PreviewFailure(RuntimeCode::InvalidArgument, UiMessage(L"native.7be13972a7d2c958"));
    }
    std::lock_guard previewLock(audioSourcePreviewMutex);
    const auto found = audioSourcePreviewBindings.find(previewId);
    if (found == audioSourcePreviewBindings.end() || !found->second.audioSink)
    {
        return PreviewFailure(RuntimeCode::NotFound, UiMessage(L"native.0a676638d5480125"));
    }
    // The binding stores its sink under a general type, and the cast recovers the meter sink that
    // has the snapshot.
    const auto sink = std::dynamic_pointer_cast<AudioSourcePreviewMeterSink>(found->second.audioSink);
    if (!sink)
    {
        return PreviewFailure(RuntimeCode::Failed, UiMessage(L"native.7252742045f85dbd"));
    }
    snapshot = sink->Snapshot();
    return RuntimeOk();
}

RuntimeResult ApplicationSession::CloseAudioSourcePreviewSource(const std::wstring& previewId)
{
    if (previewId.empty())
    {
        return PreviewFailure(RuntimeCode::InvalidArgument, UiMessage(L"native.c115fcd7fac83150"));
    }
    std::lock_guard previewLock(audioSourcePreviewMutex);
    // An unknown id is simply ignored, so closing the same preview twice also reports success.
    DestroyAudioSourcePreviewRuntimeBindingLocked(previewId);
    return RuntimeOk();
}

// Takes the preview mutex itself. Code that already holds it calls the Locked variant instead, as
// opening and closing do.
void ApplicationSession::DestroyAudioSourcePreviewRuntimeBinding(const std::wstring& previewId) noexcept
{
    try
    {
        std::lock_guard previewLock(audioSourcePreviewMutex);
        DestroyAudioSourcePreviewRuntimeBindingLocked(previewId);
    }
    catch (...)
    {
    }
}

// Tears down one preview while the caller holds audioSourcePreviewMutex. The binding leaves the
// map first, so the monitor transfer at the end cannot choose the preview being closed as its own
// heir.
void ApplicationSession::DestroyAudioSourcePreviewRuntimeBindingLocked(const std::wstring& previewId) noexcept
{
    try
    {
        const auto found = audioSourcePreviewBindings.find(previewId);
        if (found == audioSourcePreviewBindings.end())
        {
            return;
        }
        const bool ownedMonitor = previewMonitorOwner == previewId;
        SourceProviderRuntimeBinding binding = std::move(found->second);
        audioSourcePreviewBindings.erase(found);
        // Read before teardown, because the binding may be changed or moved away by the time the
        // monitor is handled.
        const bool hadInput = binding.audioInputRegistered;
        if (!TryDestroySourceProviderRuntimeBinding(binding))
        {
            DeferSourceProviderBindingDestruction(std::move(binding));
        }
        if (ownedMonitor && hadInput)
        {
            RestoreOrTransferPreviewAudioMonitorLocked(previewId);
        }
    }
    catch (...)
    {
    }
}

void ApplicationSession::ShutdownAudioSourcePreviewRuntimeBindings() noexcept
{
    try
    {
        // Ids are collected first because destroying a preview erases it from the map being walked
        // and locks the mutex again.
        std::vector<std::wstring> ids;
        {
            std::lock_guard previewLock(audioSourcePreviewMutex);
            for (const auto& [id, binding] : audioSourcePreviewBindings)
            {
                ids.push_back(id);
            }
        }
        for (const std::wstring& id : ids)
        {
            DestroyAudioSourcePreviewRuntimeBinding(id);
        }
    }
    catch (...)
    {
    }
}

std::vector<std::wstring> ApplicationSession::AudioSourcePreviewIds() const
{
    std::lock_guard previewLock(audioSourcePreviewMutex);
    std::vector<std::wstring> ids;
    for (const auto& [id, binding] : audioSourcePreviewBindings)
    {
        ids.push_back(id);
    }
    return ids;
}

// Returns a copy of the owner id, which may belong to a media preview after a transfer. It is
// empty once monitor 0 has been given back.
std::wstring ApplicationSession::PreviewAudioMonitorOwner() const
{
    std::lock_guard previewLock(audioSourcePreviewMutex);
    return previewMonitorOwner;
}

} // namespace Orvex::Native::Runtime
