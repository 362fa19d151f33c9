// A running source seen and driven from outside: its playback state (with what poster
// frames and the frame cache know) and the commands a host sends it. Transport commands
// also keep in step what depends on the transport: the meter of an audio source preview
// of the source, the single playing master source of a Normal workspace, the render
// state, and the trigger scheduler, which never sees a source between a command and its
// consequences.

#include "runtime/core/CoreSession.h"
#include "runtime/core/workspace/NormalWorkspaceRun.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/media/providers/SourceProviderCatalog.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/AudioSourcePreviewMeterSink.h"
#include "runtime/session/SourceProviderRuntimeResult.h"
#include "runtime/session/UiLocalization.h"

#include <memory>

namespace Orvex::Native::Runtime
{

namespace
{

// Kinds 1 through 15 leave ExecuteSourceProviderCommand early, ahead of master exclusivity,
// metering, trigger polling and the render refresh. Kind 0 falls outside that range and goes on
// along the transport path.
constexpr std::uint32_t kLastBrowserCommand = 15;
constexpr std::uint32_t kMediaPlayPause = 100;
constexpr std::uint32_t kMediaRestart = 101;
constexpr std::uint32_t kMediaStop = 102;
constexpr std::uint32_t kMediaCursorSet = 103;
constexpr std::uint32_t kMediaCursorOffset = 104;
constexpr std::uint32_t kMediaToggleLoop = 105;

RuntimeResult Refused(RuntimeCode code, std::wstring_view key)
{
    return MakeResult(code, UiMessage(key));
}

RuntimeResult CatalogUnavailable()
{
    return MakeResult(RuntimeCode::Failed, L"Native Source Provider lifecycle is unavailable.");
}

// Transport commands whose consequence the render state shows: what plays, what is
// stopped, the slide or frame shown.
bool RebuildsRenderState(std::uint32_t kind) noexcept
{
    // Moving the cursor is left out on purpose of this list: kinds 103 and 104 return false, so a
    // host that drags a position slider does not start a full render refresh with each step, while
    // 105 returns true.
    return kind == kMediaPlayPause || kind == kMediaRestart || kind == kMediaStop || kind == kMediaToggleLoop ||
           (kind >= 120 && kind <= 124) || (kind >= 130 && kind <= 134);
}

Providers::SourceProviderCommand CommandOfKind(std::uint32_t kind)
{
    Providers::SourceProviderCommand command;
    command.kind = kind;
    return command;
}

// A localization key wins over the literal text, which is used when the key is empty. Either one
// passes the sanitizer before it is shown.
std::wstring ShownText(const std::wstring& key, const std::wstring& text)
{
    return SanitizeUserVisibleRuntimeText(key.empty() ? text : UiMessage(key));
}

} // namespace

// Asks three places in turn: the poster outcome, the provider session, and the video size the
// graphics session knows. The caller's snapshot is reset first, so nothing of an earlier call
// survives, but after a refusal it may be partly filled and should not be read.
RuntimeResult ApplicationSession::CopySourcePlaybackSnapshot(const std::wstring& sourceId,
                                                             Providers::SourceProviderPlaybackSnapshot& snapshot) const
{
    snapshot = Providers::SourceProviderPlaybackSnapshot{};
    // A poster shows its failure as a failed playback, not as a failed call; one that is
    // still opening has no session to ask yet.
    if (const std::optional<std::wstring> outcome = SourceProviderPosterOutcome(sourceId))
    {
        // An outcome that is present but empty is no failure. The call then goes on to the session
        // below, provided a preview binding exists under this id.
        if (!outcome->empty())
        {
            snapshot.available = true;
            snapshot.state = Providers::kPlaybackFailed;
            snapshot.status = *outcome;
            return RuntimeOk();
        }
        // The lock ends with this block, so the catalog and the session are asked without holding
        // bindingsMutex.
        std::lock_guard lock(bindingsMutex);
        if (!sourceProviderPreviewBindings.contains(sourceId))
        {
            return Refused(RuntimeCode::NotFound, L"native.a7ee8397d483bce8");
        }
    }
    if (!sourceProviderCatalog)
    {
        return Refused(RuntimeCode::NotFound, L"native.ApplicationSession.86e6673ebcdc");
    }
    const std::shared_ptr<Providers::SourceProviderSession> session = sourceProviderCatalog->FindSession(sourceId);
    if (!session)
    {
        return Refused(RuntimeCode::NotFound, L"native.ApplicationSession.cfa4fa38113e");
    }
    const bool answered = session->TryGetPlaybackSnapshot(snapshot);
    if (!answered)
    {
        // A session that gave no answer may have written some fields already; they are dropped so
        // that only the video size below can fill the snapshot.
        snapshot = Providers::SourceProviderPlaybackSnapshot{};
    }
    // Width is packed in the upper 32 bits and height in the lower: 0x0000078000000438 is 1920 by
    // 1080. Without a graphics session the value is 0 and the size the provider reported stays.
    const std::uint64_t dimensions = graphicsSession ? graphicsSession->SourceVideoDimensions(sourceId) : 0;
    const auto width = static_cast<std::uint32_t>(dimensions >> 32);
    const auto height = static_cast<std::uint32_t>(dimensions & 0xFFFFFFFFu);
    if (width != 0 && height != 0)
    {
        snapshot.naturalWidth = width;
        snapshot.naturalHeight = height;
        // A source that draws frames is ready even when it reports no transport.
        if (!answered)
        {
            snapshot.available = true;
            snapshot.state = Providers::kPlaybackReady;
            return RuntimeOk();
        }
    }
    // Reached with an answer, or without one and without a known size. An answer that says it is
    // not available is refused even when the video size was found.
    if (snapshot.available)
    {
        return RuntimeOk();
    }
    return Refused(RuntimeCode::NotFound, L"native.a6fc623d360007dd");
}

// The view is built in a local and moved out at the end, so a failed call leaves the caller's view
// as it was.
RuntimeResult ApplicationSession::PreparePlaybackView(const std::wstring& sourceId,
                                                      SourceProviderPlaybackView& view) const
{
    SourceProviderPlaybackView prepared;
    if (RuntimeResult copied = CopySourcePlaybackSnapshot(sourceId, prepared.playback); copied.Failed())
    {
        return copied;
    }
    prepared.sourceId = sourceId;
    if (sourceProviderCatalog)
    {
        // The copy above does not hand back its session, so it is looked up again. If there is
        // none, as can be with a failed poster, the provider key stays empty and the view is still
        // delivered.
        if (const auto session = sourceProviderCatalog->FindSession(sourceId))
        {
            prepared.providerKey = session->Snapshot().providerKey;
        }
    }
    prepared.status = ShownText(prepared.playback.statusKey, prepared.playback.status);
    prepared.detail = SanitizeUserVisibleRuntimeText(prepared.playback.detail);
    view = std::move(prepared);
    return RuntimeOk();
}

// Returns true when the command is finished here and result holds the answer, false when the
// caller must still deliver it. Play/pause on a hidden master source restarts it and returns true;
// on a visible one the others are stopped and false lets the toggle happen.
bool ApplicationSession::ApplyMasterAudioExclusivity(const std::wstring& sourceId, RuntimeResult& result)
{
    const std::shared_ptr<const Core::DomainSnapshot> domain = coreSession->AcquireDomainState();
    if (!domain)
    {
        return false;
    }
    const Core::CollectionRecord* collection = nullptr;
    for (const Core::CollectionRecord& candidate : domain->collections)
    {
        if (candidate.is_active && candidate.functionality_level == Core::kNormalFunctionalityLevel)
        {
            collection = &candidate;
            break;
        }
    }
    if (collection == nullptr)
    {
        return false;
    }
    std::vector<std::wstring> masterSources;
    bool found = false;
    bool wasVisible = false;
    for (const Core::SceneRecord& scene : domain->scenes)
    {
        // Both conditions count: a scene that merely carries one of the master names, but is not
        // managed by the system, does not take part.
        if (scene.collection_id != collection->id || !scene.managed_by_system ||
            (scene.name != Core::kNormalSoundMasterName && scene.name != Core::kNormalMusicMasterName))
        {
            continue;
        }
        for (const Core::SceneItemRecord& item : domain->scene_items)
        {
            if (item.scene_id != scene.id)
            {
                continue;
            }
            masterSources.push_back(item.source_id);
            // The first matching item decides wasVisible. If the source also sits in the other
            // master scene, that item is listed but does not change the answer.
            if (item.source_id == sourceId && !found)
            {
                found = true;
                wasVisible = item.is_enabled;
            }
        }
    }
    if (!found)
    {
        return false;
    }
    // Sources stopped before a failure stay stopped.
    for (const std::wstring& other : masterSources)
    {
        // A master source without an open session has nothing to stop; sending it a command could
        // only fail and end the start of the requested one.
        if (other == sourceId || !sourceProviderCatalog->FindSession(other))
        {
            continue;
        }
        const Providers::SourceProviderResult stopped =
            sourceProviderCatalog->ExecuteSessionCommand(other, CommandOfKind(kMediaStop));
        if (stopped.Failed())
        {
            result = SourceProviderResultToRuntime(stopped);
            return true;
        }
    }
    // This runs the full completion of a core operation, so the render state and the provider
    // sessions follow the new visibility before the restart below is sent.
    if (RuntimeResult shown = CompleteCoreOperation(
            coreSession->SetSourceVisibilityAcrossActiveCollectionLayouts(masterSources, sourceId, {}));
        shown.Failed())
    {
        result = shown;
        return true;
    }
    if (wasVisible)
    {
        return false;
    }
    // A source that was hidden starts from its beginning instead of toggling.
    result = SourceProviderResultToRuntime(
        sourceProviderCatalog->ExecuteSessionCommand(sourceId, CommandOfKind(kMediaRestart)));
    return true;
}

// Settles the target first, then exclusivity, then tells the meter what is coming, delivers the
// command between two trigger polls and corrects the meter by the state that resulted. A media
// tool preview is commanded through the session found here, other sources by id through the
// catalog.
RuntimeResult ApplicationSession::ExecuteSourceProviderCommand(const std::wstring& requestedId,
                                                               const Providers::SourceProviderCommand& command,
                                                               bool mediaToolPreviewTarget)
{
    std::wstring sourceId = requestedId;
    std::shared_ptr<Providers::SourceProviderSession> previewSession;
    if (mediaToolPreviewTarget)
    {
        // The binding and the session must both exist. Otherwise the command is refused rather
        // than sent to a workspace source that has the same id.
        bool open = false;
        {
            std::lock_guard lock(bindingsMutex);
            open = mediaPreviewBindings.contains(sourceId);
        }
        if (open && sourceProviderCatalog)
        {
            previewSession = sourceProviderCatalog->FindSession(sourceId);
        }
        if (!previewSession)
        {
            return Refused(RuntimeCode::NotFound, L"automation.mediaToolPreview.targetUnavailable");
        }
    }
    else
    {
        // The preview id of a capture property edit stands for the edited source.
        std::lock_guard lock(bindingsMutex);
        if (const auto edit = capturePropertyEdits.find(sourceId); edit != capturePropertyEdits.end())
        {
            sourceId = edit->second.editedSourceId;
        }
    }
    if (!sourceProviderCatalog)
    {
        return CatalogUnavailable();
    }
    Providers::SourceProviderCatalog& catalog = *sourceProviderCatalog;
    if (command.kind >= 1 && command.kind <= kLastBrowserCommand)
    {
        return SourceProviderResultToRuntime(catalog.ExecuteSessionCommand(sourceId, command));
    }
    // Runs before the audio preview and trigger polling locks are taken. Starting a media tool
    // preview leaves the master sources of the workspace alone.
    if ((command.kind == kMediaPlayPause || command.kind == kMediaRestart) && !mediaToolPreviewTarget && coreSession)
    {
        RuntimeResult ended;
        if (ApplyMasterAudioExclusivity(sourceId, ended))
        {
            return ended;
        }
    }

    std::shared_ptr<AudioSourcePreviewMeterSink> meter;
    {
        std::lock_guard previewLock(audioSourcePreviewMutex);
        if (const auto found = audioSourcePreviewBindings.find(sourceId); found != audioSourcePreviewBindings.end())
        {
            // The shared pointer keeps the sink alive after the lock is released. A sink of
            // another type casts to null, and the meter steps below are then skipped.
            meter = std::dynamic_pointer_cast<AudioSourcePreviewMeterSink>(found->second.audioSink);
        }
    }
    // A missing session or answer reads as unavailable, which counts as not playing, so play/pause
    // then reports a start to the meter.
    const auto currentState = [&]() -> Providers::SourceProviderPlaybackState
    {
        const std::shared_ptr<Providers::SourceProviderSession> session =
            previewSession ? previewSession : catalog.FindSession(sourceId);
        Providers::SourceProviderPlaybackSnapshot playback;
        return session && session->TryGetPlaybackSnapshot(playback) ? playback.state : Providers::kPlaybackUnavailable;
    };
    if (meter)
    {
        switch (command.kind)
        {
        case kMediaPlayPause:
            // Play/pause is a toggle: on a playing source it will pause, so no start is announced.
            // The announcement comes before delivery and is put right afterwards if the source
            // ends up paused, stopped or ended.
            if (currentState() != Providers::kPlaybackPlaying)
            {
                meter->ReportStarting();
            }
            break;
        case kMediaRestart:
        case kMediaCursorSet:
        case kMediaCursorOffset:
            meter->ReportStarting();
            break;
        case kMediaStop:
            meter->ReportStopped();
            break;
        default:
            break;
        }
    }

    // Held to the end of the method, over delivery and render refresh. The first poll reads the
    // sources as they were before the command, the second as they are once its consequences are in
    // place.
    std::lock_guard polling(triggerPollingMutex);
    PollTriggerSources();
    const Providers::SourceProviderResult delivered =
        previewSession ? previewSession->ExecuteCommand(command) : catalog.ExecuteSessionCommand(sourceId, command);
    if (delivered.Failed())
    {
        if (meter)
        {
            meter->ReportFailed(delivered);
        }
        return SourceProviderResultToRuntime(delivered);
    }
    if (meter)
    {
        if (command.kind == kMediaPlayPause)
        {
            const Providers::SourceProviderPlaybackState state = currentState();
            if (state == Providers::kPlaybackPaused || state == Providers::kPlaybackStopped ||
                state == Providers::kPlaybackEnded)
            {
                meter->ReportPaused();
            }
        }
        else if (command.kind == kMediaStop)
        {
            // Stopped was already reported before delivery; repeating it makes it the last thing
            // this method tells the meter.
            meter->ReportStopped();
        }
    }
    if (RebuildsRenderState(command.kind))
    {
        // The provider has carried out the command by now. A failure returned here means the
        // picture was not refreshed, not that the command was refused.
        if (RuntimeResult rebuilt = RefreshGraphicsSceneRenderState(nullptr, nullptr, false); rebuilt.Failed())
        {
            return rebuilt;
        }
    }
    PollTriggerSources();
    return RuntimeOk();
}

} // namespace Orvex::Native::Runtime
