// Source previews: one provider session per previewed source definition and render
// context, apart from the sources the synchronization pass runs. Operations that let
// go of the binding lock to call a provider take a sequence number first and give up
// when a later operation took the source id over.

#include "runtime/session/ApplicationSession.h"

#include "runtime/graphics/GraphicsContracts.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/media/providers/RuntimeAudioGraphSink.h"
#include "runtime/media/providers/SceneItemVisibility.h"
#include "runtime/media/providers/SourceProviderCatalog.h"
#include "runtime/session/AudioSourcePreviewMeterSink.h"
#include "runtime/session/PersistedAudioControls.h"
#include "runtime/session/RenderStateRefresh.h"
#include "runtime/session/SourceProviderAudioMeterSource.h"
#include "runtime/session/SourceProviderRuntimeResult.h"
#include "runtime/session/UiLocalization.h"

#include <algorithm>

namespace Orvex::Native::Runtime
{

namespace
{

// Masks for a catalog entry's capabilities. An entry with 3 has both kinds, and one with 2 has
// audio alone and cannot be previewed.
constexpr std::uint32_t kVideoCapability = 1;
constexpr std::uint32_t kAudioCapability = 2;

// Takes a message key that UiMessage turns into text; refusals with a fixed sentence call
// MakeResult directly.
RuntimeResult Refused(RuntimeCode code, std::wstring_view key)
{
    return MakeResult(code, UiMessage(key));
}

} // namespace

void ApplicationSession::BeginSourceBindingDestruction() noexcept
{
    std::lock_guard lock(bindingsMutex);
    // Opening a preview reads this on entry, again before it takes its number, and in each later
    // ownership check, so even an open that is already talking to its provider notices and gives
    // up.
    sourceBindingDestroyStarted = true;
}

// The caller must hold bindingsMutex, which guards both the counter and the table. Storing the
// number is what invalidates earlier operations on the same id.
std::uint64_t ApplicationSession::NextPreviewBindingSequence(const std::wstring& sourceId)
{
    // Zero is never handed out. A counter at 0 yields 1 and moves on to 2; after the largest value
    // has been used the counter wraps to 0 and the next number is 1 again.
    const std::uint64_t number = previewBindingSequenceCounter == 0 ? 1 : previewBindingSequenceCounter;
    previewBindingSequenceCounter = number + 1;
    previewBindingSequence.insert_or_assign(sourceId, number);
    return number;
}

// On false the binding has been moved into the retiring map, so the caller must not use it any
// more. Must be called without bindingsMutex, which it takes itself to park the binding.
bool ApplicationSession::TearDownPreviewBinding(SourceProviderRuntimeBinding& binding) noexcept
{
    if (TryDestroySourceProviderRuntimeBinding(binding))
    {
        return true;
    }
    try
    {
        std::lock_guard lock(bindingsMutex);
        const std::wstring id = binding.sourceId;
        retiringSourceProviderBindings.insert_or_assign(id, std::move(binding));
    }
    catch (...)
    {
    }
    return false;
}

// Brings the preview of one source to the given settings and context by the cheapest way that
// works: nothing when they already match, an update of the running session when the provider
// accepts it, otherwise closing the old session and opening a new one. Refusals come back as
// results. Provider calls run without bindingsMutex, so each return to the tables checks again
// that the id still belongs to this call.
RuntimeResult ApplicationSession::EnsureSourceProviderPreviewRuntimeBindingNoRefresh(
    const Core::SourceDefinitionRecord& source, const Providers::SourceProviderRuntimeRenderContext& context)
{
    if (source.id.empty() || source.provider_key.empty())
    {
        return Refused(RuntimeCode::InvalidArgument, L"native.9f2a9ac543e77d93");
    }
    const std::wstring& id = source.id;
    // Held to the end, provider calls included, so opening and destroying previews run one at a
    // time.
    std::lock_guard lifecycle(providerLifecycleMutex);
    // The media previews' own bindings refuse the id here too once they run in this
    // process.
    {
        std::lock_guard lock(bindingsMutex);
        if (sourceBindingDestroyStarted)
        {
            return Refused(RuntimeCode::Closing, L"native.c05f299d4e3cbf53");
        }
        if (!sourceProviderCatalog)
        {
            return MakeResult(RuntimeCode::Failed, L"Source preview service is unavailable.");
        }
        if (!graphicsSession)
        {
            return Refused(RuntimeCode::Failed, L"native.629c016411d265b3");
        }
        // The catalog addresses a session by source id alone. A preview under an id that is
        // already running would share that address, and closing the preview would close the other
        // session.
        if (sourceProviderBindings.contains(id) || mediaPreviewBindings.contains(id))
        {
            return Refused(RuntimeCode::Conflict, L"native.7844ac0287b85f2c");
        }
    }
    // The iterator found below points into this vector, which therefore has to live until the new
    // binding has copied its values from the entry.
    const std::vector<Providers::SourceProviderCatalogEntry> providers = sourceProviderCatalog->RegisteredProviders();
    const auto entry =
        std::find_if(providers.begin(), providers.end(),
                     [&](const auto& candidate) { return candidate.providerKey == source.provider_key; });
    if (entry == providers.end())
    {
        return MakeResult(RuntimeCode::NotFound, L"Source preview provider is unavailable.");
    }
    if (entry->sourceTypeValue != source.source_type_value)
    {
        return Refused(RuntimeCode::InvalidArgument, L"native.2325a965f9704eaf");
    }
    if ((entry->capabilities & kVideoCapability) == 0)
    {
        return Refused(RuntimeCode::InvalidArgument, L"native.336614b52b1ffa6a");
    }
    const Providers::SourceProviderSettings settings = Providers::ToProviderSettings(source.settings);
    // Checked before an existing preview is touched, so invalid settings leave the one on screen
    // running as it was.
    if (const Providers::SourceProviderResult valid =
            sourceProviderCatalog->ValidateSettings(source, settings, context);
        valid.Failed())
    {
        return SourceProviderResultToRuntime(valid);
    }

    // An earlier session under this id that would not stop has to go before a new one can use the
    // id. It is taken out of the map so that the attempt runs without the lock.
    std::optional<SourceProviderRuntimeBinding> retiring;
    {
        std::lock_guard lock(bindingsMutex);
        if (const auto found = retiringSourceProviderBindings.find(id); found != retiringSourceProviderBindings.end())
        {
            retiring = std::move(found->second);
            retiringSourceProviderBindings.erase(found);
        }
    }
    if (retiring && !TryDestroySourceProviderRuntimeBinding(*retiring))
    {
        std::lock_guard lock(bindingsMutex);
        // Put back because the session may still be using the sinks and adapters; the next call
        // tries again.
        retiringSourceProviderBindings.insert_or_assign(id, std::move(*retiring));
        return Refused(RuntimeCode::Failed, L"native.8cb6e5e4ab1364c6");
    }
    // Releases the old sinks and adapters now that their session is gone, before new ones are made
    // for the same id.
    retiring.reset();

    bool update = false;
    std::uint64_t sequence = 0;
    {
        std::lock_guard lock(bindingsMutex);
        // The same questions as on entry, because the lock was free while the settings were
        // validated and the retiring session was closed.
        if (sourceBindingDestroyStarted)
        {
            return Refused(RuntimeCode::Closing, L"native.ApplicationSession.48a7d6429c36");
        }
        if (sourceProviderBindings.contains(id) || mediaPreviewBindings.contains(id))
        {
            return Refused(RuntimeCode::Conflict, L"native.ApplicationSession.af13f8163e5b");
        }
        // Only the same provider and source type can be updated in place. A preview with another
        // provider or type leaves update false and is replaced further down.
        if (const auto found = sourceProviderPreviewBindings.find(id);
            found != sourceProviderPreviewBindings.end() && found->second.providerKey == source.provider_key &&
            found->second.sourceType == source.source_type_value)
        {
            // Returns before a number is taken, so asking again for what is already shown does not
            // overtake anything.
            if (SourceSettingsEqual(found->second.settings, source.settings) &&
                Providers::SourceProviderRenderContextEqual(found->second.renderContext, context))
            {
                return RuntimeOk();
            }
            update = true;
        }
        sequence = NextPreviewBindingSequence(id);
    }
    // Needs bindingsMutex held by the caller. If this call took 7 and a later operation on the id
    // stored 8, the comparison fails and this call must leave the tables alone.
    const auto stillOurs = [&]
    {
        const auto found = previewBindingSequence.find(id);
        return !sourceBindingDestroyStarted && found != previewBindingSequence.end() && found->second == sequence;
    };

    if (update)
    {
        const Providers::SourceProviderResult updated =
            sourceProviderCatalog->UpdateSessionSettings(id, settings, context);
        // A provider that cannot change while running falls through to closing and reopening. Any
        // other failure is returned at once, with the old session and its recorded settings kept,
        // so a repeated request is not mistaken for one already fulfilled.
        if (!SourceProviderSettingsUpdateUnsupported(updated))
        {
            if (updated.Failed())
            {
                return SourceProviderResultToRuntime(updated);
            }
            std::lock_guard lock(bindingsMutex);
            const auto found = sourceProviderPreviewBindings.find(id);
            if (!stillOurs() || found == sourceProviderPreviewBindings.end() ||
                found->second.providerKey != source.provider_key ||
                found->second.sourceType != source.source_type_value)
            {
                return Refused(RuntimeCode::Closing, L"native.ApplicationSession.8d574025af5b");
            }
            // Recorded only after the provider accepted them, since the next call compares against
            // these values to decide whether there is anything to do.
            found->second.settings = source.settings;
            found->second.renderContext = context;
            return RuntimeOk();
        }
    }

    std::optional<SourceProviderRuntimeBinding> previous;
    {
        std::lock_guard lock(bindingsMutex);
        if (!stillOurs())
        {
            return Refused(RuntimeCode::Closing, L"native.ApplicationSession.e4be577f1173");
        }
        if (const auto found = sourceProviderPreviewBindings.find(id); found != sourceProviderPreviewBindings.end())
        {
            previous = std::move(found->second);
            sourceProviderPreviewBindings.erase(found);
        }
    }
    // The old session must be gone before CreateSession uses the same id. If it will not stop, it
    // is now in the retiring map, and the next call for this source starts by retrying it.
    if (previous && !TearDownPreviewBinding(*previous))
    {
        return Refused(RuntimeCode::Failed, L"native.ApplicationSession.438aa852308d");
    }

    // Declared outside the try block so that each handler can tear down whatever was filled in
    // before the failure; the teardown copes with members that are still null.
    SourceProviderRuntimeBinding binding;
    binding.sourceId = id;
    binding.providerKey = entry->providerKey;
    binding.sourceType = entry->sourceTypeValue;
    binding.providerCapabilities = entry->capabilities;
    binding.settings = source.settings;
    binding.renderContext = context;
    try
    {
        // An entry with delivery flags of 0 gets the key 1; other values are passed on unchanged.
        binding.videoSink =
            graphicsSession->CreateSourceVideoSink(id, entry->videoDeliveryFlags != 0 ? entry->videoDeliveryFlags : 1);
        if ((entry->capabilities & kAudioCapability) != 0)
        {
            if (Lifecycle::IsNetworkSourceProvider(source.source_type_value, source.provider_key) && audioGraphSession)
            {
                // A network source keeps its stream's audio sink, but a preview never
                // registers an audio graph input.
                auto sink = std::make_shared<Providers::RuntimeAudioGraphSink>(audioGraphSession.get(), id);
                sink->ConfigureSourceAudioInput(false, [] {});
                binding.audioSink = std::move(sink);
            }
            else
            {
                // Any other audio source is only measured for the host's preview meter,
                // which shows that it is starting until the first block arrives.
                auto sink = std::make_shared<AudioSourcePreviewMeterSink>(id);
                // Reported before the session exists, so the starting state cannot overwrite
                // anything the provider delivers later.
                sink->ReportStarting();
                binding.audioSink = std::move(sink);
            }
        }
        binding.videoSinkFactory = std::make_shared<SourceProviderVideoSinkFactory>(graphicsSession.get());
        binding.videoFrameSource = std::make_shared<SourceProviderVideoFrameSource>(graphicsSession.get());
        binding.audioMeterSource = std::make_shared<SourceProviderAudioMeterSource>(audioGraphSession.get());
        AttachIntegrationAdapters(binding);

        Providers::SourceProviderSessionSnapshot created;
        // The provider receives raw pointers. The binding owns the objects behind them and must
        // outlive the session; moving it into the table later is allowed, since that moves the
        // shared pointers and not the objects.
        Providers::SourceProviderResult result = sourceProviderCatalog->CreateSession(
            source, settings, binding.videoSink.get(), binding.audioSink.get(), created, context,
            binding.videoFrameSource.get(), binding.videoSinkFactory.get(), binding.dataSource.get(),
            binding.platformChatSource.get(), binding.liveCaptionSource.get(), binding.guestParticipantSource.get(),
            binding.audioMeterSource.get());
        if (result.Succeeded())
        {
            // Runs only after a successful creation, and its result replaces the first, so one
            // check below handles a failure of either step.
            result = sourceProviderCatalog->ActivateSession(id, Providers::kSourceProviderLiveView);
        }
        if (result.Failed())
        {
            // Also right when no session came into being: the catalog's not-found answer counts as
            // destroyed, and the sinks are cleaned up all the same.
            TearDownPreviewBinding(binding);
            return SourceProviderResultToRuntime(result);
        }
        {
            std::lock_guard lock(bindingsMutex);
            // Creating and activating ran without the lock, so the id may have been taken over or
            // shutdown may have begun. The binding is published only if the id is still free in
            // all three tables.
            if (stillOurs() && !sourceProviderBindings.contains(id) && !mediaPreviewBindings.contains(id) &&
                !sourceProviderPreviewBindings.contains(id))
            {
                sourceProviderPreviewBindings.insert_or_assign(id, std::move(binding));
                return RuntimeOk();
            }
        }
        // The session runs but nobody owns it, so it is closed here, after the lock was let go,
        // because the teardown may wait and may need that lock.
        TearDownPreviewBinding(binding);
        return Refused(RuntimeCode::Closing, L"native.ApplicationSession.26c7d5514ab5");
    }
    catch (const Graphics::GraphicsException& failure)
    {
        // Graphics failures keep their own status, while other standard exceptions below become
        // one general refusal. Both paths first close what was opened.
        TearDownPreviewBinding(binding);
        return GraphicsExceptionToRuntimeStatus(failure);
    }
    catch (const std::exception&)
    {
        TearDownPreviewBinding(binding);
        return Refused(RuntimeCode::Failed, L"native.3f0ef5032d474ea7");
    }
}

// Waits for an open in progress, then removes the preview if there is one. The binding leaves the
// table before the teardown starts, so the id is no longer listed as a preview while its provider
// is stopping.
void ApplicationSession::DestroySourceProviderPreviewRuntimeBinding(const std::wstring& sourceId) noexcept
{
    try
    {
        std::lock_guard lifecycle(providerLifecycleMutex);
        std::optional<SourceProviderRuntimeBinding> binding;
        {
            std::lock_guard lock(bindingsMutex);
            // Taken even when no preview is listed, so that an operation still working on this id
            // with an older number cannot publish its result afterwards.
            NextPreviewBindingSequence(sourceId);
            if (const auto found = sourceProviderPreviewBindings.find(sourceId);
                found != sourceProviderPreviewBindings.end())
            {
                binding = std::move(found->second);
                sourceProviderPreviewBindings.erase(found);
            }
        }
        if (binding)
        {
            // The result needs no handling: a binding that would not stop has been parked for a
            // later retry by the call itself.
            TearDownPreviewBinding(*binding);
        }
    }
    catch (...)
    {
    }
}

} // namespace Orvex::Native::Runtime
