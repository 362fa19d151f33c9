// Runtime bindings of running sources: their teardown, the retiring and deferred maps of
// sessions that would not stop, the shutdown of the binding tables and the service
// adapters providers borrow.

#include "runtime/session/ApplicationSessionSourceBindings.h"

#include "runtime/audio/AudioGraphSession.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/media/providers/RuntimeAudioGraphSink.h"
#include "runtime/media/providers/SourceIdentityTexts.h"
#include "runtime/media/providers/SourceProviderCatalog.h"
#include "runtime/ops/CrashDumpService.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/AudioSourcePreviewMeterSink.h"
#include "runtime/session/CommittedStateObserver.h"

#include <chrono>

namespace Orvex::Native::Runtime
{

namespace
{

// Handed to the catalog for each single session teardown and again for its final shutdown, so
// closing several stubborn sources one after another can add these waits up.
constexpr std::chrono::milliseconds kBindingDestroyTimeout{2000};
constexpr std::uint32_t kAudioCapability = 2;
// The catalog's answer for a session it does not hold. Teardown counts it as done, which lets the
// same binding be torn down again after its session has already gone.
constexpr std::uint32_t kNotFoundCode = 4;

} // namespace

bool IsProgramDuplicateSourceId(std::wstring_view sourceId) noexcept
{
    return sourceId.starts_with(kProgramDuplicateSourceIdPrefix);
}

bool SourceProviderSettingsUpdateUnsupported(const Providers::SourceProviderResult& result) noexcept
{
    // Both the code and the exact text must match. Any other result with code 1 stays an ordinary
    // failure, so the caller returns it instead of closing and reopening the source.
    return result.code == 1 && result.message == kSourceMustBeReopenedMessage;
}

bool SourceAudioDemanded(const SourceDemandSnapshot& demand, const std::wstring& sourceId, std::uint32_t capabilities,
                         std::wstring_view providerKey)
{
    // The capability value is a bit mask: 3 (video and audio) passes because 3 & 2 is 2, while 1
    // (video only) gives 0 and ends the test before the id and the layout are looked at.
    return (capabilities & kAudioCapability) != 0 && !IsProgramDuplicateSourceId(sourceId) &&
           !TextEqualsInvariant(providerKey, L"GuestMedia") && demand.activeLayoutSourceIds.contains(sourceId);
}

void ReportSourceProviderFailure(const Providers::SourceProviderResult& result) noexcept
{
    if (result.Succeeded() || result.diagnostic.empty())
    {
        return;
    }
    // Building the record allocates and writing the report may throw. Since this function is
    // noexcept, an exception that escaped would end the process, so a report that cannot be
    // written is dropped.
    try
    {
        Ops::CrashDiagnosticRecord record;
        record.category = L"Source";
        record.component = L"Source lifecycle";
        record.message = result.message;
        record.technicalDetails = result.diagnostic;
        record.severity = 3;
        record.recoverability = 2;
        record.fatal = false;
        Ops::CrashDumpService::WriteDiagnosticReport(record);
    }
    catch (...)
    {
    }
}

std::shared_ptr<Av::IRuntimeVideoSink> SourceProviderVideoSinkFactory::CreateVideoSink(std::wstring sourceId,
                                                                                       std::uint64_t sinkKey)
{
    if (graphics_ == nullptr || sourceId.empty())
    {
        return nullptr;
    }
    // A provider sees one kind of failure only: whether the graphics session is absent, the id is
    // empty or the creation throws, it gets a null sink.
    try
    {
        return graphics_->CreateSourceVideoSink(sourceId, sinkKey);
    }
    catch (...)
    {
        return nullptr;
    }
}

void SourceProviderVideoSinkFactory::RemoveSourceFrames(std::wstring sourceId)
{
    if (graphics_ != nullptr && !sourceId.empty())
    {
        graphics_->RemoveSourceFrames(sourceId);
    }
}

bool SourceProviderVideoFrameSource::TryGetLatestBgraFrame(std::wstring sourceId,
                                                           Providers::SourceProviderVideoFrameSnapshot& out) const
{
    if (graphics_ == nullptr || sourceId.empty())
    {
        return false;
    }
    try
    {
        Graphics::CachedSourceVideoFrame frame;
        // Only a frame held in CPU memory, with exactly one plane of BGRA8 and a size above zero,
        // can be handed out as plain pixels. Other cached frames count as no frame, and the
        // caller's snapshot is not touched.
        if (!graphics_->TryReadLatestSourceVideoFrame(sourceId, frame) || frame.kind != Graphics::kCachedFrameCpu ||
            frame.cpuPayload == nullptr || frame.cpuPayload->planes.size() != 1 ||
            frame.format.pixelFormat != ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8 || frame.format.width == 0 ||
            frame.format.height == 0)
        {
            return false;
        }
        // The reader walks `height` rows of `width` BGRA pixels `stride` bytes apart.
        const Graphics::CachedVideoPlane& plane = frame.cpuPayload->planes.front();
        // A row needs four bytes per pixel. For a width of 1920 a stride of 7680 gives 1920 and
        // passes, while 7679 gives 1919 and is refused. Dividing the stride instead of multiplying
        // the width keeps a huge width from overflowing.
        if (plane.bytes.empty() || plane.stride / 4 < frame.format.width)
        {
            return false;
        }
        // Filled apart from the caller's object, because copying the pixels can throw; out is
        // assigned only once the whole snapshot is complete.
        Providers::SourceProviderVideoFrameSnapshot snapshot;
        snapshot.sourceId = frame.sourceId;
        snapshot.format = frame.format;
        snapshot.presentationTime = frame.mediaTime;
        snapshot.duration = frame.duration;
        snapshot.frameStamp = frame.frameStamp;
        snapshot.strideBytes = plane.stride;
        snapshot.pixels = plane.bytes;
        out = std::move(snapshot);
        return true;
    }
    catch (...)
    {
        return false;
    }
}

// Stops the audio path, destroys the provider session, then removes what the session fed. False
// means that the session may still run, so the caller must keep the binding, whose sinks and
// adapters the provider borrows. The binding is not emptied on either result, which is why callers
// can pass the same one again later. It may block for the destroy timeout, so the callers here let
// go of the binding lock first.
bool ApplicationSession::TryDestroySourceProviderRuntimeBinding(SourceProviderRuntimeBinding& binding) noexcept
{
    try
    {
        const std::shared_ptr<Av::IRuntimeAudioSink> audioSink = binding.audioSink;
        // A binding without an audio sink fails both casts and goes straight on to the session.
        if (const auto graphSink = std::dynamic_pointer_cast<Providers::RuntimeAudioGraphSink>(audioSink))
        {
            graphSink->Shutdown();
            if (audioGraphSession)
            {
                // Guarded on its own so that trouble with the bus sends cannot keep the provider
                // session from being destroyed.
                try
                {
                    Providers::ConfigureExactAudioInputBusSends(*audioGraphSession, binding.sourceId, {});
                }
                catch (...)
                {
                }
            }
        }
        else if (const auto previewSink = std::dynamic_pointer_cast<AudioSourcePreviewMeterSink>(audioSink))
        {
            // A waiting producer is released and nothing more reaches the graph input.
            previewSink->ReportStopped();
            previewSink->SetOutputSink(nullptr);
        }
        if (sourceProviderCatalog)
        {
            const Providers::SourceProviderResult destroyed =
                sourceProviderCatalog->DestroySession(binding.sourceId, kBindingDestroyTimeout);
            // Returning here leaves the audio input and the cached frames in place, since a
            // session that did not stop may still deliver to them. A retry comes back through the
            // same steps.
            if (destroyed.Failed() && destroyed.code != kNotFoundCode)
            {
                return false;
            }
        }
        // The profile of a deleted browser source is freed once its session has gone.
        if (binding.providerKey == L"Browser" || binding.providerKey == L"Ptz")
        {
            CleanupDeletedBrowserProfiles();
        }
        // The session has ended by now, so nothing feeds the input any more. An exception from the
        // removal is swallowed: reporting false for it would make the caller keep a binding whose
        // session is already gone.
        if (audioGraphSession && (binding.audioSink || binding.ownsAudioInput || binding.audioInputRegistered))
        {
            try
            {
                audioGraphSession->RemoveInput(binding.sourceId);
            }
            catch (...)
            {
            }
        }
        if (graphicsSession)
        {
            graphicsSession->RemoveSourceFrames(binding.sourceId);
        }
        return true;
    }
    catch (...)
    {
        return false;
    }
}

// Takes the binding out of the running table under the lock and tears it down without the lock, so
// other users of the tables do not wait for a slow provider. An unknown id is ignored, which makes
// a second call for the same source harmless.
void ApplicationSession::DestroySourceProviderRuntimeBinding(const std::wstring& sourceId) noexcept
{
    try
    {
        SourceProviderRuntimeBinding binding;
        {
            std::lock_guard lock(bindingsMutex);
            const auto found = sourceProviderBindings.find(sourceId);
            if (found == sourceProviderBindings.end())
            {
                return;
            }
            binding = std::move(found->second);
            sourceProviderBindings.erase(found);
        }
        if (!TryDestroySourceProviderRuntimeBinding(binding))
        {
            // The provider may still use its sinks and adapters: they stay with the binding.
            std::lock_guard lock(bindingsMutex);
            retiringSourceProviderBindings.insert_or_assign(sourceId, std::move(binding));
        }
    }
    catch (...)
    {
    }
}

// Parks a binding for the last retry in ShutdownAndResetSourceProviderCatalog. This map is guarded
// by lifecycleMutex, unlike the running, preview and retiring maps, which use bindingsMutex.
void ApplicationSession::DeferSourceProviderBindingDestruction(SourceProviderRuntimeBinding binding) noexcept
{
    try
    {
        std::lock_guard lock(lifecycleMutex);
        // Copied before the move, because the move takes the id out of the binding along with
        // everything else.
        const std::wstring key = binding.sourceId;
        deferredBindingDestructions.insert_or_assign(key, std::move(binding));
    }
    catch (...)
    {
    }
}

// Gives each binding up to two attempts before deferring it. With A and B running and C already
// retiring: A stops, B fails and lands in the retiring map, then B and C are both tried once more,
// and whichever fails again goes to the deferred map.
void ApplicationSession::ShutdownSourceProviderRuntimeBindings() noexcept
{
    try
    {
        // Only the ids are collected under the lock. Destroying a binding takes the same lock and
        // erases from the map, so it cannot be done while walking that map.
        std::vector<std::wstring> ids;
        std::map<std::wstring, SourceProviderRuntimeBinding> retiring;
        {
            std::lock_guard lock(bindingsMutex);
            for (const auto& [id, binding] : sourceProviderBindings)
            {
                ids.push_back(id);
            }
            retiring.swap(retiringSourceProviderBindings);
        }
        for (const std::wstring& id : ids)
        {
            DestroySourceProviderRuntimeBinding(id);
        }
        SetSpeechLiveCaptionDemand({});
        // What would not stop now joins what would not stop before: both are retried
        // once more after the catalog shut everything down, and guarded after that.
        {
            std::lock_guard lock(bindingsMutex);
            for (auto& [id, binding] : retiringSourceProviderBindings)
            {
                retiring.insert_or_assign(id, std::move(binding));
            }
            retiringSourceProviderBindings.clear();
        }
        for (auto& [id, binding] : retiring)
        {
            if (!TryDestroySourceProviderRuntimeBinding(binding))
            {
                DeferSourceProviderBindingDestruction(std::move(binding));
            }
        }
    }
    catch (...)
    {
    }
}

void ApplicationSession::ShutdownSourceProviderPreviewRuntimeBindings() noexcept
{
    try
    {
        std::map<std::wstring, SourceProviderRuntimeBinding> previews;
        {
            // The lifecycle mutex comes first and the binding lock second, the order the preview
            // operations use as well. Taking them the other way round could deadlock against an
            // open in progress.
            std::lock_guard lifecycle(providerLifecycleMutex);
            std::lock_guard lock(bindingsMutex);
            previews.swap(sourceProviderPreviewBindings);
            for (const auto& [id, binding] : previews)
            {
                // A fresh number for each id makes an operation that still holds an older one see
                // that it was overtaken.
                NextPreviewBindingSequence(id);
            }
            openSourceProviderPreviews.clear();
        }
        for (auto& [id, binding] : previews)
        {
            if (!TryDestroySourceProviderRuntimeBinding(binding))
            {
                // A preview that fails skips the retiring map and waits in the deferred one, which
                // is emptied after the catalog's own shutdown.
                DeferSourceProviderBindingDestruction(std::move(binding));
            }
        }
    }
    catch (...)
    {
    }
}

// The order carries the ownership rule: bindings are torn down first, the catalog then shuts down
// what is left, deferred bindings get a last attempt, and what still fails is handed to the
// catalog as guards before the catalog itself is released.
void ApplicationSession::ShutdownAndResetSourceProviderCatalog() noexcept
{
    StopSourceProviderPosterWorker();
    StopBrowserTransitionPreviewWorker();
    // Set before any table is emptied, so that a preview asked for from now on is refused and
    // cannot appear behind the sweep.
    BeginSourceBindingDestruction();
    try
    {
        SourceViewActivityMap goneViews;
        {
            std::lock_guard lock(bindingsMutex);
            // Swapping leaves the published map empty, so a repeated shutdown has nothing to
            // report a second time.
            goneViews.swap(publishedSourceViews);
        }
        // The host hears that nothing is seen any more before the sources go; outside
        // the lock, since the observer calls the host.
        if (!goneViews.empty() && StateObserver())
        {
            try
            {
                StateObserver()->ObserveSourceViews(goneViews, {}, false);
            }
            catch (...)
            {
                // A host that cannot be told must not keep the sources running.
            }
        }
        if (!sourceProviderCatalog)
        {
            return;
        }
        // Browser transitions and the global audio inputs go first, then the guests'
        // audio; previews go before the program's sources, audio previews first.
        StopAllBrowserTransitionRuntimes();
        ShutdownGlobalAudioRuntimeBindings();
        ShutdownGuestAudioRuntimeBindings();
        ShutdownAudioSourcePreviewRuntimeBindings();
        ShutdownSourceProviderPreviewRuntimeBindings();
        ShutdownMediaPreviewRuntimeBindings();
        ShutdownSourceProviderRuntimeBindings();

        sourceProviderCatalog->ShutdownAll(kBindingDestroyTimeout);

        std::map<std::wstring, SourceProviderRuntimeBinding> deferred;
        {
            std::lock_guard lock(lifecycleMutex);
            // The map is taken over whole so that the attempts below, each of which may wait for
            // its timeout, run without the lock. Those that fail are put back one by one.
            deferred.swap(deferredBindingDestructions);
        }
        for (auto& [key, binding] : deferred)
        {
            if (!TryDestroySourceProviderRuntimeBinding(binding))
            {
                std::lock_guard lock(lifecycleMutex);
                deferredBindingDestructions.insert_or_assign(key, std::move(binding));
            }
        }

        // Every binding still deferred belongs to a session the catalog could not
        // destroy, whatever its provider: the guard keeps its sinks and adapters alive
        // for as long as that session may run.
        std::vector<Providers::SourceProviderCatalog::FailedSessionLifetimeGuard> guards;
        {
            std::lock_guard lock(lifecycleMutex);
            for (auto& [key, binding] : deferredBindingDestructions)
            {
                // The binding moves into shared ownership held by the guard, so clearing the map
                // afterwards drops only emptied records and releases no sink.
                guards.push_back({key, std::make_shared<SourceProviderRuntimeBinding>(std::move(binding)), true});
            }
            deferredBindingDestructions.clear();
        }
        // A guest or host microphone whose session would not stop keeps its sink too.
        for (auto& [key, sink] : TakeStuckGuestAudioSinks())
        {
            guards.push_back({key, std::move(sink), true});
        }
        sourceProviderCatalog->QuarantineFailedSessionsForProcessLifetime(std::move(guards));
    }
    catch (...)
    {
    }
    // A block of its own, so the catalog is released even when a step above threw.
    try
    {
        // Moved to a local first: the member is already null while the catalog's destructor runs,
        // so session code that tests it finds no catalog instead of a half-destroyed one.
        std::unique_ptr<Providers::SourceProviderCatalog> catalog = std::move(sourceProviderCatalog);
        catalog.reset();
    }
    catch (...)
    {
    }
    std::lock_guard lock(lifecycleMutex);
    deferredBindingDestructions.clear();
}

} // namespace Orvex::Native::Runtime
