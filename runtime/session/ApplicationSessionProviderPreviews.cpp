// Provider previews of sources being configured: a provider session under the preview
// id the host names, with no source definition in the workspace, drawn under that id.
// The binding itself is made by EnsureSourceProviderPreviewRuntimeBindingNoRefresh; this
// file keeps which previews are open and closes them. A close stamps a new generation
// for the id, so an open still working on the provider gives its session up.
//
// Two kinds ride on the same calls: a capture property edit draws an existing source
// with unsaved settings, and a poster is a preview of a video that plays only a narrow
// marked area, opened and closed one at a time by the poster worker so that no host
// thread waits for a provider session.

#include "runtime/core/CoreSession.h"
#include "runtime/core/scenes/SourceGroupGeometry.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/media/providers/SceneItemVisibility.h"
#include "runtime/media/providers/SourceProviderCatalog.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/CoreSettingReaders.h"
#include "runtime/session/PersistedAudioControls.h"
#include "runtime/session/SourceProviderRuntimeResult.h"
#include "runtime/session/UiLocalization.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <optional>
#include <utility>

namespace Orvex::Native::Runtime
{

namespace
{

// Tested as a bit with &, not compared as a whole: capabilities of 3 would pass, 2 would be
// refused.
constexpr std::uint32_t kVideoCapability = 1;
// Caps posterOutcomes, which holds an entry for a poster from its request until its close is done.
// Queued, opened and failed posters count alike, so the 33rd request is refused until an earlier
// one is gone.
constexpr std::size_t kMaxPosterOutcomes = 32;
// Bounds frameCount, so the highest frameIndex that can be asked for is 9.
constexpr std::uint32_t kMaxPosterFrames = 10;

RuntimeResult Refused(RuntimeCode code, std::wstring_view key)
{
    return MakeResult(code, UiMessage(key));
}

// Same key replaces, a new key is appended.
void LaySettingsOver(std::vector<Core::SourceSettingRecord>& target,
                     const std::vector<Core::SourceSettingRecord>& edits)
{
    // Applied in order, so when edits holds the same key twice the later value wins.
    for (const Core::SourceSettingRecord& edit : edits)
    {
        UpsertSourceSetting(target, edit);
    }
}

// Gate for capture property edits. The type numbers listed are enough by themselves; for the
// others the provider key is looked at too.
bool IsEditableCaptureType(std::uint32_t sourceType, const std::wstring& providerKey)
{
    switch (sourceType)
    {
    case 3:  // display capture
    case 4:  // window capture
    case 22: // game capture
    case 82: // live chat
        return true;
    default:
        return Lifecycle::IsNetworkSourceProvider(sourceType, providerKey);
    }
}

} // namespace

// Checks the request against the provider catalog, builds a definition that lives for this call,
// binds it, and marks the id open last. A failure up to the marking leaves
// openSourceProviderPreviews as it was. The poster worker calls this as well, so it can run on a
// thread other than the host's.
RuntimeResult
ApplicationSession::OpenSourceProviderPreviewSource(const std::wstring& previewId, const std::wstring& providerKey,
                                                    std::uint32_t sourceType, const std::wstring& displayName,
                                                    const std::vector<Core::SourceSettingRecord>& settings,
                                                    const std::wstring& editedSourceId)
{
    if (previewId.empty() || providerKey.empty())
    {
        return Refused(RuntimeCode::InvalidArgument, L"native.ApplicationSession.791a54790330");
    }
    // An edit makes no preview binding and never enters openSourceProviderPreviews. The preview id
    // becomes a key in capturePropertyEdits, and displayName is not used.
    if (!editedSourceId.empty())
    {
        return OpenCapturePropertyEdit(previewId, providerKey, sourceType, settings, editedSourceId);
    }
    const bool destroying = IsDestroying();
    {
        // Held for these checks and then released, so the catalog lookup and the provider's own
        // work run without it. That is why the closing check is made again after the binding.
        std::lock_guard lock(bindingsMutex);
        if (destroying || sourceBindingDestroyStarted)
        {
            return Refused(RuntimeCode::Closing, L"native.ApplicationSession.242c444ee5d3");
        }
        if (!sourceProviderCatalog)
        {
            return MakeResult(RuntimeCode::Failed, L"Source preview service is unavailable.");
        }
        if (!graphicsSession)
        {
            return Refused(RuntimeCode::Failed, L"native.ApplicationSession.a6c29bddb4a2");
        }
    }
    const std::vector<Providers::SourceProviderCatalogEntry> providers = sourceProviderCatalog->RegisteredProviders();
    const auto entry = std::find_if(providers.begin(), providers.end(),
                                    [&](const auto& candidate) { return candidate.providerKey == providerKey; });
    if (entry == providers.end())
    {
        return MakeResult(RuntimeCode::NotFound, L"Source preview provider is unavailable.");
    }
    // The caller's type must agree with the registered one, because the definition below takes its
    // type and key from the catalog entry.
    if (entry->sourceTypeValue != sourceType)
    {
        return Refused(RuntimeCode::InvalidArgument, L"native.ApplicationSession.acee14f9c93d");
    }
    if ((entry->capabilities & kVideoCapability) == 0)
    {
        return Refused(RuntimeCode::InvalidArgument, L"native.ApplicationSession.339772cc79de");
    }

    Core::SourceDefinitionRecord definition;
    definition.id = previewId;
    definition.provider_key = entry->providerKey;
    definition.source_type_value = entry->sourceTypeValue;
    definition.name = displayName.empty() ? entry->displayName : displayName;
    definition.settings = settings;

    // Rendered as the active layout renders it; without a workspace, the default context.
    Providers::SourceProviderRuntimeRenderContext context;
    // A failed theme read returns here, before a binding exists, so there is nothing to undo.
    if (coreSession)
    {
        const Graphics::GraphicsSessionSnapshot graphics = graphicsSession->Snapshot();
        const std::shared_ptr<const Core::DomainSnapshot> domain = coreSession->AcquireDomainState();
        if (domain)
        {
            context = SourceProviderRenderContextFromLayout(*domain, Core::FindActiveLayout(*domain),
                                                            GpuDeviceIdentityOf(graphics.adapter),
                                                            graphics.gpuDeviceRevision);
        }
        if (RuntimeResult theme = ReadCoreTextSetting(*coreSession, L"appearance.theme", context.appearanceTheme);
            theme.Failed())
        {
            return theme;
        }
    }

    if (RuntimeResult bound = EnsureSourceProviderPreviewRuntimeBindingNoRefresh(definition, context); bound.Failed())
    {
        return bound;
    }
    // Shutdown may have begun while the binding was made, since bindingsMutex was free during that
    // time.
    const bool destroyingNow = IsDestroying();
    {
        std::lock_guard lock(bindingsMutex);
        if (destroyingNow || sourceBindingDestroyStarted)
        {
            return Refused(RuntimeCode::Closing, L"native.ApplicationSession.964df4b9ba34");
        }
        // A close of the same id may have removed the binding in the meantime. Marking the id open
        // regardless would leave an open preview with nothing bound to it.
        if (!sourceProviderPreviewBindings.contains(previewId))
        {
            return Refused(RuntimeCode::Failed, L"native.ApplicationSession.e6cf4b7de2fe");
        }
        openSourceProviderPreviews.insert(previewId);
    }
    return RefreshGraphicsSceneRenderState(nullptr, nullptr, true);
}

RuntimeResult
ApplicationSession::UpdateSourceProviderPreviewSource(const std::wstring& previewId, const std::wstring& providerKey,
                                                      std::uint32_t sourceType, const std::wstring& displayName,
                                                      const std::vector<Core::SourceSettingRecord>& settings,
                                                      const std::wstring& editedSourceId)
{
    // An update goes through the open's checks again and replaces the settings instead of adding
    // to them. For a property edit, a key left out of the new call falls back to its saved value.
    return OpenSourceProviderPreviewSource(previewId, providerKey, sourceType, displayName, settings, editedSourceId);
}

// Tries the id as a property edit, then as a poster, then as a provider preview, and the first
// match decides. An id that matches none of them gives Ok, so closing twice does no harm. For a
// poster, Ok from a host thread means the close was queued or the open cancelled, not that a
// provider session has ended.
RuntimeResult ApplicationSession::CloseSourceProviderPreviewSource(const std::wstring& previewId)
{
    if (previewId.empty())
    {
        return Refused(RuntimeCode::InvalidArgument, L"native.7ba86ccb5a1345aa");
    }
    {
        // Held through the refresh below, so an edit cannot be opened or rolled back halfway
        // through this close. It is taken before bindingsMutex, the same order as in
        // OpenCapturePropertyEdit.
        std::unique_lock editLock(capturePropertyEditMutex);
        bool wasEdit = false;
        {
            std::lock_guard lock(bindingsMutex);
            wasEdit = capturePropertyEdits.erase(previewId) > 0;
        }
        if (wasEdit)
        {
            // The edited source falls back to its saved settings.
            return RefreshGraphicsSceneRenderState(nullptr, nullptr, false);
        }
    }
    {
        std::unique_lock lock(posterMutex);
        // The worker runs its queued closes through this same method, so without the thread id
        // test it would queue the close again and never reach the teardown. Once the worker is
        // stopping it takes no more work, so the close is done directly below.
        if (posterOutcomes.contains(previewId) && std::this_thread::get_id() != posterWorkerId && !posterWorkerStopping)
        {
            // Posters open and close on the worker only; one whose open has not run yet
            // is cancelled without ever opening.
            if (const auto queued = posterQueue.find(previewId); queued != posterQueue.end() && !queued->second.close)
            {
                // Dropping the outcome with the work frees the id and its place under
                // kMaxPosterOutcomes at once.
                posterQueue.erase(queued);
                posterOutcomes.erase(previewId);
                return RuntimeOk();
            }
            // Reached when the open has already been taken by the worker or has finished, or when
            // a close is queued already. The close waits for the running job, and repeated closes
            // collapse into one entry per id.
            SourceProviderPosterWork work;
            work.posterId = previewId;
            work.close = true;
            posterQueue.insert_or_assign(previewId, std::move(work));
            // Released before the notify so that the woken worker does not run straight into a
            // held mutex.
            lock.unlock();
            posterWake.notify_all();
            return RuntimeOk();
        }
    }
    {
        // Outer lock of the pair: providerLifecycleMutex first, bindingsMutex inside it, as in the
        // poster worker. It covers the teardown, while bindingsMutex is let go before that.
        std::lock_guard lifecycle(providerLifecycleMutex);
        std::optional<SourceProviderRuntimeBinding> binding;
        {
            std::lock_guard lock(bindingsMutex);
            const auto bound = sourceProviderPreviewBindings.find(previewId);
            // Either trace is enough to go on. A binding can exist without the mark when an open
            // failed or has not yet reached its last step.
            if (!openSourceProviderPreviews.contains(previewId) && bound == sourceProviderPreviewBindings.end())
            {
                return RuntimeOk();
            }
            openSourceProviderPreviews.erase(previewId);
            // Stamped in the same locked step that drops the mark and the binding, so another
            // holder of bindingsMutex sees the id either before the close or after it.
            NextPreviewBindingSequence(previewId);
            if (bound != sourceProviderPreviewBindings.end())
            {
                // Moved out so that the provider is torn down after bindingsMutex is released. The
                // iterator stays valid until the erase that follows.
                binding = std::move(bound->second);
                sourceProviderPreviewBindings.erase(bound);
            }
        }
        // One that does not stop waits among the retiring bindings; a new open of the id
        // tries it again.
        if (binding)
        {
            TearDownPreviewBinding(*binding);
        }
    }
    return RefreshGraphicsSceneRenderState(nullptr, nullptr, true);
}

// Copies both sets under one lock, so they describe the same moment. An id can be stamped and not
// open: a close removes the mark but leaves its generation in place, and for posters the worker
// drops that later.
ApplicationSession::SourceProviderPreviewMarks ApplicationSession::SourceProviderPreviewMarksSnapshot() const
{
    SourceProviderPreviewMarks marks;
    std::lock_guard lock(bindingsMutex);
    marks.open = openSourceProviderPreviews;
    for (const auto& [id, generation] : previewBindingSequence)
    {
        marks.stamped.insert(id);
    }
    return marks;
}

// Validates the saved source with the edits laid over it, records the edits alone, then rebuilds
// the scene and takes the record back if that fails. With saved a=1, b=2 and an edit b=3, the
// provider validates a=1, b=3 while capturePropertyEdits stores just b=3.
RuntimeResult ApplicationSession::OpenCapturePropertyEdit(const std::wstring& previewId,
                                                          const std::wstring& providerKey, std::uint32_t sourceType,
                                                          const std::vector<Core::SourceSettingRecord>& settings,
                                                          const std::wstring& editedSourceId)
{
    // Kept to the end of the method. The rollback below restores the edit seen earlier, which is
    // right only if no other open or close of an edit ran in between.
    std::lock_guard editLock(capturePropertyEditMutex);
    if (!IsEditableCaptureType(sourceType, providerKey) || !coreSession || !sourceProviderCatalog || !graphicsSession)
    {
        return Refused(RuntimeCode::InvalidArgument, L"native.2df727da6db4c49f");
    }
    const std::shared_ptr<const Core::DomainSnapshot> domain = coreSession->AcquireDomainState();
    const Core::SourceDefinitionRecord* saved = domain ? Core::FindSourceDefinition(*domain, editedSourceId) : nullptr;
    // The type test above used the caller's values, so they must match the saved source. Otherwise
    // a source of another kind could be edited under a capture type.
    if (saved == nullptr || saved->source_type_value != sourceType || saved->provider_key != providerKey)
    {
        return Refused(RuntimeCode::NotFound, L"native.d30fce19abdb55f1");
    }

    Core::SourceDefinitionRecord merged = *saved;
    LaySettingsOver(merged.settings, settings);
    const Graphics::GraphicsSessionSnapshot graphics = graphicsSession->Snapshot();
    Providers::SourceProviderRuntimeRenderContext context = SourceProviderRenderContextFromLayout(
        *domain, Core::FindActiveLayout(*domain), GpuDeviceIdentityOf(graphics.adapter), graphics.gpuDeviceRevision);
    if (RuntimeResult theme = ReadCoreTextSetting(*coreSession, L"appearance.theme", context.appearanceTheme);
        theme.Failed())
    {
        return theme;
    }
    // Done before anything is recorded, so settings the provider rejects leave the current edit
    // and picture untouched.
    if (RuntimeResult valid = SourceProviderResultToRuntime(
            sourceProviderCatalog->ValidateSettings(merged, Providers::ToProviderSettings(merged.settings), context));
        valid.Failed())
    {
        return valid;
    }

    // Stays empty on the first open of this preview id. The rollback uses that to choose between
    // restoring and erasing.
    std::optional<CapturePropertyEdit> previous;
    {
        const bool destroying = IsDestroying();
        std::lock_guard lock(bindingsMutex);
        if (destroying || sourceBindingDestroyStarted)
        {
            return Refused(RuntimeCode::Closing, L"native.1150fe79ddb87eae");
        }
        for (const auto& [otherId, edit] : capturePropertyEdits)
        {
            // A source takes edits from one preview id at a time. The caller's own id is skipped
            // so that it can update its edit.
            if (otherId != previewId && edit.editedSourceId == editedSourceId)
            {
                return Refused(RuntimeCode::Conflict, L"native.bfccc46b6bddf89f");
            }
        }
        if (const auto own = capturePropertyEdits.find(previewId); own != capturePropertyEdits.end())
        {
            // A preview id stays with its source until it is closed; it cannot be moved to another
            // by an update.
            if (own->second.editedSourceId != editedSourceId)
            {
                return Refused(RuntimeCode::InvalidArgument, L"native.e2b01448c6752012");
            }
            previous = own->second;
        }
        // The edit keeps what the host changed, not the merged settings: a saved change
        // of another setting meanwhile still shows.
        capturePropertyEdits.insert_or_assign(previewId, CapturePropertyEdit{editedSourceId, settings});
    }

    RuntimeResult refreshed = RefreshGraphicsSceneRenderState(nullptr, nullptr, false);
    if (refreshed.Failed())
    {
        {
            std::lock_guard lock(bindingsMutex);
            // A failed update brings back the edit that was there before, while a failed first
            // open leaves no edit behind.
            if (previous)
            {
                capturePropertyEdits.insert_or_assign(previewId, std::move(*previous));
            }
            else
            {
                capturePropertyEdits.erase(previewId);
            }
        }
        // The failure of the edit is what the host hears; this rebuild only puts the
        // picture back.
        (void)RefreshGraphicsSceneRenderState(nullptr, nullptr, false);
    }
    return refreshed;
}

// Changes the workspace passed in, not the saved one, so erasing an edit is enough to undo it at
// the next rebuild. studioSourceIds translates a definition's id into the id that edits are
// recorded under; an id missing from it stands for itself.
void ApplicationSession::ApplyCapturePropertyEdits(Core::DomainSnapshot& workspace,
                                                   const std::map<std::wstring, std::wstring>& studioSourceIds) const
{
    // A copy taken under the lock, so that the frame size queries below never run under it.
    std::map<std::wstring, CapturePropertyEdit> edits;
    {
        std::lock_guard lock(bindingsMutex);
        if (capturePropertyEdits.empty())
        {
            return;
        }
        edits = capturePropertyEdits;
    }
    Graphics::GraphicsSession* graphics = graphicsSession.get();
    const Core::SourceGroups::FrameSizeCallback frameSize =
        [graphics](std::wstring_view sourceId) -> std::pair<std::uint32_t, std::uint32_t>
    {
        if (graphics == nullptr)
        {
            return {0, 0};
        }
        // The high half comes first in the pair: 0x0000078000000438 gives {1920, 1080}.
        const std::uint64_t packed = graphics->SourceVideoDimensions(std::wstring(sourceId));
        return {static_cast<std::uint32_t>(packed >> 32), static_cast<std::uint32_t>(packed & 0xFFFFFFFFu)};
    };
    for (std::size_t index = 0; index < workspace.source_definitions.size(); ++index)
    {
        const std::wstring& id = workspace.source_definitions[index].id;
        const auto alias = studioSourceIds.find(id);
        const std::wstring& editId = alias != studioSourceIds.end() ? alias->second : id;
        // Only the first edit, in preview id order, applies to a source.
        const auto edit = std::find_if(edits.begin(), edits.end(),
                                       [&](const auto& entry) { return entry.second.editedSourceId == editId; });
        if (edit == edits.end())
        {
            continue;
        }
        // A full copy, taken before the edit is laid over, because the reconcile step is given the
        // old definition beside the changed workspace. The definition is reached by index again
        // afterwards, as that step receives the whole workspace to modify.
        const Core::SourceDefinitionRecord previous = workspace.source_definitions[index];
        LaySettingsOver(workspace.source_definitions[index].settings, edit->second.settings);
        Core::SourceGroups::ReconcileConfiguredSourceDimensions(workspace, previous, frameSize);
    }
}

// Queues the poster and returns before a provider is touched. Ok means accepted; a failed open
// shows up later through SourceProviderPosterOutcome. The worker is started by the first request.
RuntimeResult ApplicationSession::RequestSourceProviderPosterFrame(
    const std::wstring& posterId, const std::wstring& providerKey, std::uint32_t sourceType,
    const std::wstring& displayName, std::vector<Core::SourceSettingRecord> settings, std::uint32_t frameIndex,
    std::uint32_t frameCount, double durationSeconds)
{
    // Also keeps the arithmetic below sound: frameCount is a divisor, and the finite test stops
    // NaN, which the comparison with zero would let through.
    if (posterId.empty() || (providerKey != L"Video" && providerKey != L"DynamicMedia") || frameCount < 1 ||
        frameCount > kMaxPosterFrames || frameIndex >= frameCount || !std::isfinite(durationSeconds) ||
        durationSeconds <= 0.0)
    {
        return Refused(RuntimeCode::InvalidArgument, L"native.88dd7a9c8263efca");
    }
    // The middle of the frame's share of the clip, never past its last millisecond.
    const double markIn = std::min(std::max(durationSeconds - 0.001, 0.0),
                                   (static_cast<double>(frameIndex) + 0.5) * durationSeconds / frameCount);
    // These upserts replace values the caller sent for the same keys, so they must come after the
    // caller's settings. The marked area runs from markIn to the end of the clip.
    UpsertSourceSetting(settings, BooleanSourceSetting(L"loop", false));
    UpsertSourceSetting(settings, BooleanSourceSetting(L"restartPlaybackWhenActive", false));
    UpsertSourceSetting(settings, BooleanSourceSetting(L"showNothingWhenPlaybackEnds", false));
    UpsertSourceSetting(settings, BooleanSourceSetting(L"isPlayOnlyMarkedArea", true));
    UpsertSourceSetting(settings, DoubleSourceSetting(L"markInSeconds", markIn));
    UpsertSourceSetting(settings, DoubleSourceSetting(L"markOutSeconds", durationSeconds));

    {
        std::lock_guard lock(posterMutex);
        if (posterWorkerStopping)
        {
            return Refused(RuntimeCode::Closing, L"native.cc6d26511dc0d526");
        }
        // Without the catalog there is nothing to open, and no shutdown that would stop
        // a worker started now.
        if (!sourceProviderCatalog)
        {
            return MakeResult(RuntimeCode::Failed, L"Source preview service is unavailable.");
        }
        // An id stays taken after a failed open too, so it must be closed before it can be
        // requested again.
        if (posterOutcomes.size() >= kMaxPosterOutcomes || posterOutcomes.contains(posterId))
        {
            return Refused(RuntimeCode::InvalidArgument, L"native.a29f650a44e0999f");
        }
        SourceProviderPosterWork work;
        work.posterId = posterId;
        work.providerKey = providerKey;
        work.displayName = displayName;
        work.sourceType = sourceType;
        work.settings = std::move(settings);
        posterQueue.insert_or_assign(posterId, std::move(work));
        // Added under the same lock as the work, so a close can tell at once that the id is a
        // poster. Empty text means no failure so far.
        posterOutcomes.insert_or_assign(posterId, std::wstring());
        // Checked under posterMutex, so two requests cannot both start a worker. The new thread
        // waits for this lock before its first step.
        if (!posterWorker.joinable())
        {
            try
            {
                posterWorker = std::thread([this] { RunSourceProviderPosterWorker(); });
            }
            catch (...)
            {
                // Starting a thread can throw. Without this the id would stay taken by work that
                // nobody runs.
                posterQueue.erase(posterId);
                posterOutcomes.erase(posterId);
                throw;
            }
        }
    }
    posterWake.notify_all();
    return RuntimeOk();
}

// No value means the id is unknown or its close is complete. Empty text covers queued, opening and
// opened alike, so it does not prove that the picture is ready. Other text is a message for the
// user.
std::optional<std::wstring> ApplicationSession::SourceProviderPosterOutcome(const std::wstring& posterId) const
{
    std::lock_guard lock(posterMutex);
    const auto found = posterOutcomes.find(posterId);
    if (found == posterOutcomes.end())
    {
        return std::nullopt;
    }
    return found->second;
}

void ApplicationSession::RunSourceProviderPosterWorker()
{
    {
        std::lock_guard lock(posterMutex);
        // Set before the first job is taken, because CloseSourceProviderPreviewSource compares
        // against it to recognise a call from the worker.
        posterWorkerId = std::this_thread::get_id();
    }
    for (;;)
    {
        SourceProviderPosterWork work;
        {
            std::unique_lock lock(posterMutex);
            // The condition is tested before sleeping, so work queued before the thread got here
            // is not missed.
            posterWake.wait(lock, [this] { return posterWorkerStopping || !posterQueue.empty(); });
            if (posterWorkerStopping)
            {
                return;
            }
            // Closes first, so that a busy filmstrip makes room before it opens more.
            auto next = std::find_if(posterQueue.begin(), posterQueue.end(),
                                     [](const auto& entry) { return entry.second.close; });
            if (next == posterQueue.end())
            {
                // With no close waiting, the container's order picks the next open, not the order
                // of the requests.
                next = posterQueue.begin();
            }
            // From here on a close no longer finds the queued open and cannot cancel it; it queues
            // a close that runs after this job.
            work = std::move(next->second);
            posterQueue.erase(next);
        }

        RuntimeResult result;
        // An exception leaving the thread function would end the process, so it becomes a failed
        // result and the loop goes on.
        try
        {
            result = work.close ? CloseSourceProviderPreviewSource(work.posterId)
                                : OpenSourceProviderPreviewSource(work.posterId, work.providerKey, work.sourceType,
                                                                  work.displayName, work.settings);
        }
        catch (const std::exception&)
        {
            result = Refused(RuntimeCode::Failed, L"native.d3cf904a313ee904");
        }
        catch (...)
        {
            result = Refused(RuntimeCode::Failed, L"native.ApplicationSession.2439954c7903");
        }

        bool closed = false;
        if (work.close)
        {
            std::lock_guard lifecycle(providerLifecycleMutex);
            std::lock_guard lock(bindingsMutex);
            // Looks at what is left and not at result: a close whose teardown worked but whose
            // scene refresh failed still counts as closed, while a binding that is still retiring
            // does not.
            if (!sourceProviderPreviewBindings.contains(work.posterId) &&
                !retiringSourceProviderBindings.contains(work.posterId))
            {
                // Keeps previewBindingSequence from growing with each poster. It waits until no
                // binding of the id remains.
                previewBindingSequence.erase(work.posterId);
                closed = true;
            }
        }

        // Taken after the two locks above have been released, so the worker does not hold
        // posterMutex together with bindingsMutex.
        std::lock_guard lock(posterMutex);
        const auto outcome = posterOutcomes.find(work.posterId);
        if (work.close)
        {
            if (closed)
            {
                posterOutcomes.erase(work.posterId);
            }
            else
            {
                // The entry stays and still counts towards the limit. Closing the id again queues
                // another attempt.
                posterOutcomes.insert_or_assign(work.posterId, std::wstring(L"Video preview is still closing."));
            }
        }
        else if (outcome != posterOutcomes.end())
        {
            // Written only while the entry still exists, so a finished open does not bring back an
            // id that was dropped.
            outcome->second =
                result.Failed() ? std::wstring(L"This video frame could not be loaded. Choose the file again to retry.")
                                : std::wstring();
        }
    }
}

// Ends the worker for good: posterWorkerStopping is not reset here, so later requests are answered
// with Closing. A job already running is finished before the join returns.
void ApplicationSession::StopSourceProviderPosterWorker() noexcept
{
    std::thread worker;
    {
        std::lock_guard lock(posterMutex);
        posterWorkerStopping = true;
        // Drops queued closes as well as opens. From now on a close of a poster id takes the
        // direct path in CloseSourceProviderPreviewSource.
        posterQueue.clear();
        // Moved out so that the join runs without posterMutex, which the worker needs to finish
        // its job. A second call finds no thread and joins nothing.
        worker = std::move(posterWorker);
    }
    posterWake.notify_all();
    if (worker.joinable() && worker.get_id() != std::this_thread::get_id())
    {
        worker.join();
    }
    else if (worker.joinable())
    {
        // A thread cannot join itself, and destroying a std::thread that is still joinable would
        // terminate the process.
        worker.detach();
    }
    std::lock_guard lock(posterMutex);
    // Cleared after the join, since the last job may still write an outcome before the worker
    // leaves.
    posterOutcomes.clear();
    posterWorkerId = {};
}

} // namespace Orvex::Native::Runtime
