// Media previews: one file on disk played for the host's media tools through the file
// playback provider ("Video") under a preview id, with a source definition that exists
// only in memory. Its pictures land in the frame cache under the preview id, which a
// display attached with that feed shows; its sound plays on monitor 0 and nowhere else.
// Monitor 0 is shared with the audio source previews: the first preview saves its
// definition, the last one puts it back.
//
// Every open, configure and close holds the audio source preview mutex for its whole
// run, which also guards the saved monitor and its owner; the bindings map changes under
// the binding mutex as well, so that other areas can ask for preview ids with that lock
// alone.

#include "runtime/audio/AudioGraphSession.h"
#include "runtime/core/CoreSession.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/media/providers/RuntimeAudioGraphSink.h"
#include "runtime/media/providers/SourceProviderCatalog.h"
#include "runtime/ops/CrashDumpService.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/AudioPreviewMonitor.h"
#include "runtime/session/PersistedAudioControls.h"
#include "runtime/session/SourceProviderAudioMeterSource.h"
#include "runtime/session/SourceProviderRuntimeResult.h"
#include "runtime/session/UiLocalization.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

namespace Orvex::Native::Runtime
{

namespace
{

// These are bits, tested with a mask: a provider with capabilities 3 has both video and audio.
constexpr std::uint32_t kVideoCapability = 1;
constexpr std::uint32_t kAudioCapability = 2;
constexpr wchar_t kPlaybackProviderKey[] = L"Video";

RuntimeResult Failure(RuntimeCode code, std::wstring message)
{
    return MakeResult(code, std::move(message));
}

// Takes a message key that UiMessage turns into text, whereas Failure takes the finished text.
RuntimeResult FailureOf(RuntimeCode code, std::wstring_view key)
{
    return MakeResult(code, UiMessage(key));
}

// The id a refusal names goes to the breadcrumbs; the status carries no detail.
void NoteDetail(const wchar_t* operation, const std::wstring& detail) noexcept
{
    Ops::CrashDumpService::AppendDiagnosticBreadcrumb(L"MediaPreview", operation, detail, 0, 0);
}

// Sets only the kind. The caller must fill the value field that belongs to that kind, as the text
// and boolean helpers below do.
Core::SourceSettingRecord Setting(const wchar_t* key, Core::SettingValueKind kind)
{
    Core::SourceSettingRecord record;
    record.key = key;
    record.value.kind = kind;
    return record;
}

Core::SourceSettingRecord TextSetting(const wchar_t* key, std::wstring value)
{
    Core::SourceSettingRecord record = Setting(key, Core::SettingValueKind::Text);
    record.value.textValue = std::move(value);
    return record;
}

Core::SourceSettingRecord BooleanSetting(const wchar_t* key, bool value)
{
    Core::SourceSettingRecord record = Setting(key, Core::SettingValueKind::Boolean);
    record.value.booleanValue = value;
    return record;
}

// The file plays once or in a loop, from the start, and shows nothing once it ends.
std::vector<Core::SourceSettingRecord> BuildMediaPreviewSourceSettings(const std::wstring& filePath, bool loop)
{
    // The speed is a percentage, so 100.0 is normal speed.
    Core::SourceSettingRecord speed = Setting(L"speedPercent", Core::SettingValueKind::Double);
    speed.value.doubleValue = 100.0;
    return {
        TextSetting(L"filePath", filePath),
        TextSetting(L"inputMode", L"LocalFile"),
        BooleanSetting(L"isLocalFile", true),
        BooleanSetting(L"loop", loop),
        BooleanSetting(L"restartPlaybackWhenActive", false),
        BooleanSetting(L"closeFileWhenInactive", true),
        BooleanSetting(L"showNothingWhenPlaybackEnds", true),
        BooleanSetting(L"playReverse", false),
        std::move(speed),
    };
}

// The overload with an error code keeps a path that cannot be queried from throwing; it simply
// counts as missing.
bool FileExists(const std::wstring& path)
{
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(std::filesystem::path(path), error);
    return !error && std::filesystem::exists(status);
}

// Both ends of the range are allowed, so 0.0 is a valid silent volume. NaN and infinity are
// refused before the value reaches the audio graph.
bool IsUsableVolume(double volume) noexcept
{
    return std::isfinite(volume) && volume >= 0.0 && volume <= 1.0;
}

} // namespace

// Checks the request first, closes any preview open under the same id, reserves the id, builds the
// sinks and the audio route, then creates and activates the provider session. A refusal before the
// close leaves the earlier preview playing; a later one finds it already gone.
RuntimeResult ApplicationSession::OpenMediaPreviewSource(const std::wstring& previewId, const std::wstring& filePath,
                                                         bool loop, bool muted)
{
    // Taken before the binding mutex, which is then locked only for short blocks inside. Code that
    // needs both must keep this order or the two can deadlock.
    std::lock_guard previewLock(audioSourcePreviewMutex);
    if (previewId.empty() || filePath.empty())
    {
        return Failure(RuntimeCode::InvalidArgument, L"Native media preview requires a preview id and file path.");
    }
    if (!sourceProviderCatalog)
    {
        return Failure(RuntimeCode::Failed, L"Native Source Provider lifecycle is unavailable for media preview.");
    }
    if (!graphicsSession)
    {
        return FailureOf(RuntimeCode::Failed, L"native.82ff3ceba8746f87");
    }
    Providers::SourceProviderCatalog& catalog = *sourceProviderCatalog;
    if (!FileExists(filePath))
    {
        NoteDetail(L"Open", previewId);
        return Failure(RuntimeCode::NotFound, L"Native media preview input file was not found.");
    }
    // An id that is already open has a catalog session of its own, so the conflict check below
    // would wrongly refuse to reopen it. It runs for new ids only.
    bool alreadyOpen = false;
    {
        std::lock_guard lock(bindingsMutex);
        alreadyOpen = mediaPreviewBindings.contains(previewId);
    }
    if (!alreadyOpen)
    {
        const std::shared_ptr<const Core::DomainSnapshot> domain =
            coreSession ? coreSession->AcquireDomainState() : nullptr;
        // Preview ids share one space with provider sessions and the workspace's sources, so an id
        // used by either is refused.
        if (catalog.FindSession(previewId) || (domain && Core::FindSourceDefinition(*domain, previewId) != nullptr))
        {
            return FailureOf(RuntimeCode::Conflict, L"automation.mediaToolPreview.targetInUse");
        }
    }
    // Does nothing when no preview has this id. If the old session will not stop, this call puts
    // it in the stopping map, and the check that follows tries it once more.
    DestroyMediaPreviewRuntimeBinding(previewId);
    // A session that would not stop before blocks its id until it finally does.
    if (const auto stopping = stoppingMediaPreviews.find(previewId); stopping != stoppingMediaPreviews.end())
    {
        // On failure the entry stays in the map, so the next open under this id tries again.
        if (!TryDestroySourceProviderRuntimeBinding(stopping->second))
        {
            return FailureOf(RuntimeCode::Failed, L"native.d574a72eb26bc8b1");
        }
        stoppingMediaPreviews.erase(stopping);
    }

    const std::vector<Providers::SourceProviderCatalogEntry> providers = catalog.RegisteredProviders();
    const std::optional<Providers::SourceProviderCatalogEntry> entry =
        Providers::FindRegisteredProvider(providers, kPlaybackProviderKey);
    if (!entry)
    {
        return FailureOf(RuntimeCode::NotFound, L"native.aa0ae55a4a77f2d6");
    }
    // Pictures are required and sound is optional: a provider without the audio bit still opens,
    // just without an input on the audio graph.
    if ((entry->capabilities & kVideoCapability) == 0)
    {
        return FailureOf(RuntimeCode::InvalidArgument, L"native.132dcf6c10c5ef6a");
    }
    const bool hasAudio = (entry->capabilities & kAudioCapability) != 0;
    // A missing audio graph is an error only when the provider has sound to play.
    if (hasAudio && !audioGraphSession)
    {
        return Failure(RuntimeCode::Failed, L"Native Audio is unavailable for media preview.");
    }

    // The binding holds what the session needs while it runs and what its teardown undoes; the
    // source record below only describes the preview to the catalog. Both carry the same id,
    // provider and settings.
    SourceProviderRuntimeBinding binding;
    binding.sourceId = previewId;
    binding.providerKey = entry->providerKey;
    binding.sourceType = entry->sourceTypeValue;
    binding.providerCapabilities = entry->capabilities;
    binding.settings = BuildMediaPreviewSourceSettings(filePath, loop);
    Core::SourceDefinitionRecord source;
    source.id = previewId;
    source.provider_key = entry->providerKey;
    source.source_type_value = entry->sourceTypeValue;
    source.name = L"Media Preview";
    source.settings = binding.settings;
    {
        // The id is taken from here on: no provider preview or audio preview opens under it.
        std::lock_guard lock(bindingsMutex);
        // Stores an early copy of the binding, without sinks or audio input, to hold the id. The
        // complete binding replaces it at the end of the open.
        if (!mediaPreviewBindings.try_emplace(previewId, binding).second)
        {
            NoteDetail(L"Open", previewId);
            return Failure(RuntimeCode::Conflict, L"Native media preview id is already active.");
        }
    }
    // Whatever fails from here leaves nothing of the preview behind: the binding is torn
    // down, which removes its input and frames, and monitor 0 goes back or on.
    const auto abandon = [&]() noexcept
    {
        {
            std::lock_guard lock(bindingsMutex);
            mediaPreviewBindings.erase(previewId);
        }
        // Worked out before the teardown, since the binding may be moved away there. Owning the
        // monitor counts too, so that it is given back whichever step failed.
        const bool routed = binding.audioInputRegistered || previewMonitorOwner == previewId;
        if (!TryDestroySourceProviderRuntimeBinding(binding))
        {
            // A binding whose session would not stop is kept instead of dropped, so that its sinks
            // stay alive and a later open or the shutdown can try again.
            stoppingMediaPreviews.insert_or_assign(previewId, std::move(binding));
        }
        if (routed)
        {
            RestoreOrTransferPreviewAudioMonitorLocked(previewId);
        }
    };

    try
    {
        // Raises delivery flags of 0 to 1 and leaves others alone: 0 gives 1, and 4 stays 4.
        binding.videoSink =
            graphicsSession->CreateSourceVideoSink(previewId, std::max<std::uint64_t>(entry->videoDeliveryFlags, 1));
        if (audioGraphSession)
        {
            Audio::AudioGraphSession& graph = *audioGraphSession;
            if (hasAudio)
            {
                // Taken before the input is registered and the monitor changed, so the definition
                // saved from it is the one from before this preview.
                const Audio::AudioGraphSnapshot snapshot = graph.Snapshot();
                graph.RegisterInput(MakeRuntimeAudioInput(previewId, L"Media Preview", {}, kPreviewInputOrigin,
                                                          kPreviewInputPolicy, false, snapshot,
                                                          entry->audioDeliveryFlags));
                // Set right after the registration, so that a throw in any later step still makes
                // the cleanup treat the preview as routed.
                binding.audioInputRegistered = true;
                binding.audioSink = std::make_shared<Providers::RuntimeAudioGraphSink>(&graph, previewId);
                // For a preview these three fields hold the monitor device, the volume and the
                // mute state, the same ones ConfigureMediaPreviewAudio updates.
                binding.auxText = L"default";
                binding.auxScale = 1.0;
                binding.auxValue = muted ? 1 : 0;
                // Only the first preview may save. A second one would save the monitor as the
                // first had already changed it, and the original could no longer be put back.
                if (!savedPreviewMonitor)
                {
                    savedPreviewMonitor = MediaPreviewMonitorSnapshot(snapshot);
                }
                // Heard on monitor 0 only: never on the master bus.
                graph.ConfigureInputSend(previewId, 0, 1.0f, false, false, false, 1.0f, 1.0f);
                // Built from the saved definition and not from the monitor's present state, so
                // changes made by earlier previews do not add up.
                ConfigureMonitorFromSnapshot(graph, *savedPreviewMonitor, binding.auxText);
                // The newest preview takes the monitor over, even from another one that is still
                // open.
                previewMonitorOwner = previewId;
                graph.SetInputGain(previewId, 1.0f);
                graph.SetInputMuted(previewId, muted);
                graph.ConfigureInputMonitorSend(previewId, 0, 1.0f, true, muted, false, 0.0f, true);
            }
        }
        binding.videoSinkFactory = std::make_shared<SourceProviderVideoSinkFactory>(graphicsSession.get());
        binding.videoFrameSource = std::make_shared<SourceProviderVideoFrameSource>(graphicsSession.get());
    }
    catch (...)
    {
        // Cleans up before passing the exception on, so the reserved id and the audio input do not
        // outlive the failed open.
        abandon();
        throw;
    }

    // Must come before the session is created, because the adapters are passed to it out of the
    // binding.
    AttachIntegrationAdapters(binding);
    binding.audioMeterSource = std::make_shared<SourceProviderAudioMeterSource>(audioGraphSession.get());
    const Providers::SourceProviderSettings providerSettings = Providers::ToProviderSettings(binding.settings);
    Providers::SourceProviderSessionSnapshot created;
    // The session gets bare pointers while the binding keeps owning the objects, so the binding
    // has to be kept while the session runs. The audio sink is null when the provider has no
    // sound.
    const Providers::SourceProviderResult started = catalog.CreateSession(
        source, providerSettings, binding.videoSink.get(), binding.audioSink.get(), created, binding.renderContext,
        binding.videoFrameSource.get(), binding.videoSinkFactory.get(), binding.dataSource.get(),
        binding.platformChatSource.get(), binding.liveCaptionSource.get(), binding.guestParticipantSource.get(),
        binding.audioMeterSource.get());
    if (started.Failed())
    {
        Ops::CrashDumpService::AppendDiagnosticEvent(Ops::DiagnosticLogLevel::Error, L"MediaPreview", started.message);
        abandon();
        return SourceProviderResultToRuntime(started);
    }
    const Providers::SourceProviderResult activated =
        catalog.ActivateSession(previewId, Providers::kSourceProviderLiveView);
    // The session already exists here, so the cleanup also has to destroy it, which it does
    // through the binding.
    if (activated.Failed())
    {
        Ops::CrashDumpService::AppendDiagnosticEvent(
            Ops::DiagnosticLogLevel::Error, L"MediaPreview",
            activated.diagnostic.empty() ? activated.message : activated.message + L" " + activated.diagnostic);
        abandon();
        return SourceProviderResultToRuntime(activated);
    }
    std::lock_guard lock(bindingsMutex);
    // Replaces the early copy with the complete binding. Audio configuration and closing rely on
    // this one, because the early copy still says that no audio input is registered.
    mediaPreviewBindings.insert_or_assign(previewId, std::move(binding));
    return RuntimeOk();
}

// Moves an open preview to another monitor device and sets its volume and mute state. It also
// takes monitor 0 over from whichever preview owned it before.
RuntimeResult ApplicationSession::ConfigureMediaPreviewAudio(const std::wstring& previewId,
                                                             const std::wstring& monitorDeviceId, double volume,
                                                             bool muted)
{
    std::lock_guard previewLock(audioSourcePreviewMutex);
    if (previewId.empty() || monitorDeviceId.empty() || !IsUsableVolume(volume))
    {
        return Failure(RuntimeCode::InvalidArgument, L"Native media preview audio configuration is invalid.");
    }
    // An unknown preview and one without sound are told apart by these two flags. They are copied
    // out so that the binding mutex is free again before the audio graph is called.
    bool open = false;
    bool routed = false;
    {
        std::lock_guard lock(bindingsMutex);
        if (const auto found = mediaPreviewBindings.find(previewId); found != mediaPreviewBindings.end())
        {
            open = true;
            routed = found->second.audioInputRegistered;
        }
    }
    if (!open)
    {
        NoteDetail(L"Configure audio", previewId);
        return Failure(RuntimeCode::NotFound, L"Native media preview is not active.");
    }
    if (!audioGraphSession || !routed)
    {
        NoteDetail(L"Configure audio", previewId);
        return Failure(RuntimeCode::NotFound, L"Native media preview has no audio route.");
    }
    Audio::AudioGraphSession& graph = *audioGraphSession;
    if (!savedPreviewMonitor)
    {
        savedPreviewMonitor = MediaPreviewMonitorSnapshot(graph.Snapshot());
    }
    {
        // Looks the binding up again, because the mutex was released in between and the earlier
        // iterator is not kept.
        std::lock_guard lock(bindingsMutex);
        if (const auto found = mediaPreviewBindings.find(previewId); found != mediaPreviewBindings.end())
        {
            found->second.auxText = monitorDeviceId;
            found->second.auxScale = volume;
            found->second.auxValue = muted ? 1 : 0;
        }
    }
    ConfigureMonitorFromSnapshot(graph, *savedPreviewMonitor, monitorDeviceId);
    previewMonitorOwner = previewId;
    // The volume goes into the input's gain alone, so 0.25 sets a gain of 0.25 while the monitor
    // send gets the same level as when the preview was opened.
    graph.SetInputGain(previewId, static_cast<float>(volume));
    graph.SetInputMuted(previewId, muted);
    // The mute state is passed to the input and to its monitor send, as on opening; change the two
    // together so that they do not disagree.
    graph.ConfigureInputMonitorSend(previewId, 0, 1.0f, true, muted, false, 0.0f, true);
    return RuntimeOk();
}

// Closing an id that is not open succeeds, so a repeated close does no harm. A session that will
// not stop is not reported here either; it waits in the stopping map.
RuntimeResult ApplicationSession::CloseMediaPreviewSource(const std::wstring& previewId)
{
    if (previewId.empty())
    {
        return Failure(RuntimeCode::InvalidArgument, L"Native media preview close requires a preview id.");
    }
    std::lock_guard previewLock(audioSourcePreviewMutex);
    DestroyMediaPreviewRuntimeBinding(previewId);
    return RuntimeOk();
}

// The caller must hold the audio source preview mutex, which guards the monitor owner and the
// stopping map used here. Exceptions end inside, since one leaving a noexcept function would end
// the program.
void ApplicationSession::DestroyMediaPreviewRuntimeBinding(const std::wstring& previewId) noexcept
{
    try
    {
        SourceProviderRuntimeBinding binding;
        {
            std::lock_guard lock(bindingsMutex);
            const auto found = mediaPreviewBindings.find(previewId);
            if (found == mediaPreviewBindings.end())
            {
                return;
            }
            // Moved out under the lock and torn down after it is released, so a slow stop does not
            // hold up others who ask for preview ids.
            binding = std::move(found->second);
            mediaPreviewBindings.erase(found);
        }
        // Both facts are read before the teardown, because a binding that will not stop is moved
        // into the stopping map.
        const bool ownedMonitor = previewMonitorOwner == previewId;
        const bool hadInput = binding.audioInputRegistered;
        if (!TryDestroySourceProviderRuntimeBinding(binding))
        {
            stoppingMediaPreviews.insert_or_assign(previewId, std::move(binding));
        }
        // Only the owner gives the monitor up. With A and B open and B owning it, closing A leaves
        // the monitor with B, while closing B restores it or hands it on.
        if (hadInput && ownedMonitor)
        {
            RestoreOrTransferPreviewAudioMonitorLocked(previewId);
        }
    }
    catch (...)
    {
    }
}

void ApplicationSession::ShutdownMediaPreviewRuntimeBindings() noexcept
{
    try
    {
        std::lock_guard previewLock(audioSourcePreviewMutex);
        // Works on a copy of the ids, because each round erases an entry from the map the ids come
        // from.
        for (const std::wstring& id : MediaPreviewIds())
        {
            DestroyMediaPreviewRuntimeBinding(id);
        }
        // What would not stop joins the bindings the catalog's shutdown retries.
        std::map<std::wstring, SourceProviderRuntimeBinding> stopping;
        // Swapped into a local map that also holds the previews which failed to stop in the loop
        // above, so those get a second try at once.
        stopping.swap(stoppingMediaPreviews);
        for (auto& [id, binding] : stopping)
        {
            if (!TryDestroySourceProviderRuntimeBinding(binding))
            {
                // Hands over ownership of the binding, so its sinks remain until the deferred
                // destruction is done with them.
                DeferSourceProviderBindingDestruction(std::move(binding));
            }
        }
    }
    catch (...)
    {
    }
}

// Includes a preview that is still being opened, since its id is entered before its session
// exists, but not one that has been closed and is still waiting to stop.
std::vector<std::wstring> ApplicationSession::MediaPreviewIds() const
{
    std::lock_guard lock(bindingsMutex);
    std::vector<std::wstring> ids;
    ids.reserve(mediaPreviewBindings.size());
    for (const auto& [id, binding] : mediaPreviewBindings)
    {
        ids.push_back(id);
    }
    return ids;
}

} // namespace Orvex::Native::Runtime
