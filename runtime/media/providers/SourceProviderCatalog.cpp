#include "runtime/media/providers/SourceProviderCatalog.h"

#include "foundation/text/TextEncoding.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <stdexcept>

namespace Orvex::Native::Runtime::Providers
{
namespace
{

constexpr std::size_t kDiagnosticTextLimit = 512;
constexpr std::size_t kWindowCaptureDiagnosticTextLimit = 1024;

// Sessions that could not be destroyed, with what their provider threads may still
// touch. Allocated once and never freed: nothing in them may ever be destroyed.
struct ProcessQuarantine
{
    struct Slot
    {
        std::shared_ptr<SourceProviderSession> session;
        std::shared_ptr<void> keepAlive;
    };
    std::mutex mutex;
    std::vector<Slot> slots;
    // Sessions that came without a usable guard or found every slot taken: kept
    // alive all the same, since freeing them could free memory still in use.
    std::vector<Slot> overflow;
    std::atomic<std::uint64_t> quarantinedCount{0};
};

ProcessQuarantine& Quarantine()
{
    static ProcessQuarantine* quarantine = new ProcessQuarantine();
    return *quarantine;
}

std::wstring ViewText(const OrvexRuntimeTextView& view)
{
    if (view.data == nullptr || view.length == 0)
    {
        return {};
    }
    std::wstring text;
    if (!Core::Text::TryUtf16ToWide(
            std::u16string_view(reinterpret_cast<const char16_t*>(view.data), static_cast<std::size_t>(view.length)),
            text))
    {
        return L"\uFFFD"; // never equal to a valid id
    }
    return text;
}

} // namespace

std::optional<SourceProviderCatalogEntry> FindRegisteredProvider(const std::vector<SourceProviderCatalogEntry>& entries,
                                                                 const std::wstring& providerKey)
{
    for (const SourceProviderCatalogEntry& entry : entries)
    {
        if (entry.providerKey == providerKey)
        {
            return entry;
        }
    }
    return std::nullopt;
}

SourceProviderCatalog::SourceProviderCatalog(bool observeHealth)
    : diagnostics_(std::make_shared<DiagnosticQueue>()),
      presentationRevision_(std::make_shared<std::atomic<std::uint64_t>>(1))
{
    if (!observeHealth)
    {
        return;
    }
    healthThread_ =
        Core::Threading::JoiningThread([this](Core::Threading::StopToken stop) { ObserveProviderHealth(stop); });
}

SourceProviderCatalog::~SourceProviderCatalog()
{
    healthThread_.RequestStop();
    {
        std::lock_guard lock(healthMutex_);
        healthRefreshRequested_ = true;
    }
    healthWake_.notify_all();
    healthThread_ = Core::Threading::JoiningThread(); // joins
    ShutdownAll(std::chrono::milliseconds(0));
    QuarantineFailedSessionsForProcessLifetime({});
    DrainDiagnostics();
}

void SourceProviderCatalog::SetSecretResolver(ISourceProviderSecretResolver* resolver)
{
    std::lock_guard lock(mutex_);
    secretResolver_ = resolver;
}

void SourceProviderCatalog::SetTransitionPresetSource(ISourceProviderTransitionPresetSource* source)
{
    std::lock_guard lock(mutex_);
    transitionPresetSource_ = source;
}

void SourceProviderCatalog::SetGpuContextProvider(std::function<Core::GpuContextLease()> provider)
{
    std::lock_guard lock(mutex_);
    gpuContextProvider_ = std::move(provider);
}

void SourceProviderCatalog::SetDiagnosticSink(std::function<void(const std::wstring&)> sink)
{
    std::lock_guard lock(diagnostics_->mutex);
    diagnostics_->sink = std::move(sink);
}

void SourceProviderCatalog::SetPlaybackObserverFactory(
    std::function<SourceProviderPlaybackObserverConfig(const std::wstring&)> factory)
{
    std::lock_guard lock(mutex_);
    if (!sessions_.empty())
    {
        throw std::logic_error("Playback observation must be configured before sources start.");
    }
    playbackObserverFactory_ = std::move(factory);
}

SourceProviderResult SourceProviderCatalog::ValidateEntryLocked(const SourceProviderCatalogEntry& entry) const
{
    if (entry.providerKey.empty())
    {
        return MakeLocalizedProviderResult(1, L"native.SourceProviderLifecycle.8af486588cb4");
    }
    if (entry.capabilities == 0)
    {
        return MakeLocalizedProviderResult(1, L"native.201bead36ff21309");
    }
    if (Core::SourceTypeRegistry::FindByValue(entry.sourceTypeValue) == nullptr)
    {
        return MakeLocalizedProviderResult(1, L"native.SourceProviderLifecycle.166dac22e01b");
    }
    return OkProviderResult();
}

SourceProviderResult SourceProviderCatalog::RegisterProvider(std::shared_ptr<ISourceProviderFactory> factory)
{
    if (!factory)
    {
        return MakeLocalizedProviderResult(1, L"native.7a6098714ded9c11");
    }
    SourceProviderCatalogEntry entry;
    SourceProviderResult described = GuardProviderCall("registration",
                                                       [&]
                                                       {
                                                           entry = factory->DescribeProvider();
                                                           return OkProviderResult();
                                                       });
    if (described.Failed())
    {
        return described;
    }
    std::lock_guard lock(mutex_);
    SourceProviderResult valid = ValidateEntryLocked(entry);
    if (valid.Failed())
    {
        return valid;
    }
    if (providers_.contains(entry.providerKey))
    {
        return MakeLocalizedProviderResult(3, L"native.59fd3091e84a8169");
    }
    std::wstring key = entry.providerKey;
    providers_.emplace(std::move(key), RegisteredProvider{std::move(entry), std::move(factory)});
    return OkProviderResult();
}

SourceProviderResult SourceProviderCatalog::UnregisterProvider(const std::wstring& providerKey)
{
    std::lock_guard lock(mutex_);
    const auto found = providers_.find(providerKey);
    if (found == providers_.end())
    {
        return MakeLocalizedProviderResult(4, L"native.55149f7bfe9c00c0");
    }
    for (const auto& [id, session] : sessions_)
    {
        if (session && session->Snapshot().providerKey == providerKey)
        {
            return MakeLocalizedProviderResult(1, L"native.323e96ab67b7b7f7");
        }
    }
    providers_.erase(found);
    return OkProviderResult();
}

std::vector<SourceProviderCatalogEntry> SourceProviderCatalog::RegisteredProviders() const
{
    std::vector<SourceProviderCatalogEntry> entries;
    {
        std::lock_guard lock(mutex_);
        entries.reserve(providers_.size());
        for (const auto& [key, provider] : providers_)
        {
            entries.push_back(provider.entry);
        }
    }
    std::sort(entries.begin(), entries.end(),
              [](const auto& left, const auto& right) { return left.providerKey < right.providerKey; });
    return entries;
}

std::function<void(std::wstring_view)>
SourceProviderCatalog::MakeDiagnosticChannel(const std::wstring& sourceId, const std::wstring& providerKey) const
{
    std::weak_ptr<DiagnosticQueue> weak = diagnostics_;
    std::wstring prefix = L"source=" + sourceId + L" provider=" + providerKey + L" ";
    return [weak, prefix = std::move(prefix)](std::wstring_view text)
    {
        const std::shared_ptr<DiagnosticQueue> queue = weak.lock();
        if (!queue)
        {
            return;
        }
        const std::size_t limit =
            text.starts_with(L"window-capture-") ? kWindowCaptureDiagnosticTextLimit : kDiagnosticTextLimit;
        std::lock_guard lock(queue->mutex);
        if (!queue->sink)
        {
            return;
        }
        if (queue->lines.size() >= kMaxQueuedDiagnostics)
        {
            ++queue->droppedLines;
            return;
        }
        std::wstring line = prefix;
        line.append(text.substr(0, limit));
        queue->lines.push_back(std::move(line));
    };
}

void SourceProviderCatalog::AdvancePresentationRevision() noexcept
{
    std::uint64_t current = presentationRevision_->load();
    while (current != std::numeric_limits<std::uint64_t>::max() &&
           !presentationRevision_->compare_exchange_weak(current, current + 1))
    {
    }
}

SourceProviderResult SourceProviderCatalog::CreateSession(
    const Core::SourceDefinitionRecord& source, const SourceProviderSettings& settings,
    Av::IRuntimeVideoSink* videoSink, Av::IRuntimeAudioSink* audioSink, SourceProviderSessionSnapshot& outSnapshot,
    SourceProviderRuntimeRenderContext renderContext, ISourceProviderVideoFrameSource* videoFrameSource,
    ISourceProviderVideoSinkFactory* videoSinkFactory, const ISourceProviderDataSource* dataSource,
    const ISourceProviderPlatformChatSource* platformChatSource,
    const ISourceProviderLiveCaptionSource* liveCaptionSource,
    ISourceProviderGuestParticipantSource* guestParticipantSource,
    const ISourceProviderAudioMeterSource* audioMeterSource)
{
    if (source.id.empty() || source.provider_key.empty())
    {
        return MakeLocalizedProviderResult(1, L"native.SourceProviderLifecycle.683f11c44d23");
    }
    SourceProviderCatalogEntry entry;
    std::shared_ptr<ISourceProviderFactory> factory;
    const Core::SourceTypeMetadataRecord* type = nullptr;
    {
        std::lock_guard lock(mutex_);
        if (sessions_.contains(source.id))
        {
            return MakeLocalizedProviderResult(3, L"native.5cef4a07ec51b67a");
        }
        const auto found = providers_.find(source.provider_key);
        if (found == providers_.end())
        {
            return MakeLocalizedProviderResult(4, L"native.SourceProviderLifecycle.51a643fc80b0");
        }
        entry = found->second.entry;
        factory = found->second.factory;
        type = Core::SourceTypeRegistry::FindByValue(source.source_type_value);
        if (type == nullptr)
        {
            return MakeLocalizedProviderResult(1, L"native.2920c9436e463d08");
        }
    }
    if (entry.sourceTypeValue != source.source_type_value)
    {
        return MakeLocalizedProviderResult(1, L"native.5196626cbe8baa90");
    }

    SourceProviderCreateContext context;
    context.diagnostic = MakeDiagnosticChannel(source.id, source.provider_key);
    context.diagnostic(L"provider-requested");
    context.source = source;
    context.sourceType = *type;
    context.settings = settings;
    context.renderContext = std::move(renderContext);
    context.videoSink = videoSink;
    context.audioSink = audioSink;
    context.videoFrameSource = videoFrameSource;
    context.videoSinkFactory = videoSinkFactory;
    context.dataSource = dataSource;
    context.platformChatSource = platformChatSource;
    context.liveCaptionSource = liveCaptionSource;
    context.guestParticipantSource = guestParticipantSource;
    context.audioMeterSource = audioMeterSource;
    {
        std::lock_guard lock(mutex_);
        context.secretResolver = secretResolver_;
        context.transitionPresetSource = transitionPresetSource_;
        context.gpuContextProvider = gpuContextProvider_;
        if (Core::IsSourceType(source.source_type_value, Core::SourceType::DisplayCapture) ||
            Core::IsSourceType(source.source_type_value, Core::SourceType::WindowCapture))
        {
            std::shared_ptr<SourceProviderCaptureConsent>& consent = captureConsents_[source.id];
            if (!consent)
            {
                consent = std::make_shared<SourceProviderCaptureConsent>();
            }
            context.captureConsent = consent;
        }
        if (playbackObserverFactory_)
        {
            context.playbackObserver = playbackObserverFactory_(source.id);
        }
    }

    std::unique_ptr<ISourceProviderInstance> instance;
    SourceProviderResult created = GuardProviderCall(
        "creation",
        [&]
        {
            SourceProviderResult validated = factory->ValidateSettings(context);
            if (validated.Failed())
            {
                context.diagnostic(L"settings-rejected code=" + std::to_wstring(validated.nativeCode));
                return validated;
            }
            instance = factory->CreateProvider(context);
            if (!instance)
            {
                return MakeLocalizedProviderResult(8, L"native.24c7ba40500aeacf");
            }
            const SourceProviderDescriptor descriptor = instance->DescribeSourceProvider();
            if (descriptor.structSize != kSourceProviderDescriptorSize)
            {
                return MakeLocalizedProviderResult(1, L"native.bfe241f328a7e0ef");
            }
            if (ViewText(descriptor.sourceId) != source.id || ViewText(descriptor.providerKey) != source.provider_key)
            {
                return MakeLocalizedProviderResult(1, L"native.cd3fb326710c62fb");
            }
            return OkProviderResult();
        });
    if (created.Failed())
    {
        instance.reset();
        return created;
    }

    SourceProviderResult attached =
        GuardProviderCall("sink attachment",
                          [&]
                          {
                              if (videoSink != nullptr && (entry.capabilities & kSourceProviderProducesVideo) != 0)
                              {
                                  instance->AttachVideoSink(*videoSink);
                              }
                              if (audioSink != nullptr && (entry.capabilities & kSourceProviderProducesAudio) != 0)
                              {
                                  instance->AttachAudioSink(*audioSink);
                              }
                              return OkProviderResult();
                          });
    if (attached.Failed())
    {
        instance->DetachSinks();
        try
        {
            (void)instance->Destroy();
        }
        catch (...)
        {
            // The attachment failure is what the caller hears about.
        }
        instance.reset();
        return attached;
    }

    auto session = std::make_shared<SourceProviderSession>(source, entry, std::move(instance), presentationRevision_);
    session->RefreshProviderHealth();
    outSnapshot = session->Snapshot();
    {
        std::lock_guard lock(mutex_);
        if (sessions_.contains(source.id))
        {
            (void)session->Destroy(std::chrono::milliseconds(0));
            return MakeLocalizedProviderResult(3, L"native.SourceProviderLifecycle.c41803dd6974");
        }
        sessions_.emplace(source.id, std::move(session));
    }
    AdvancePresentationRevision();
    NotifyHealthObserver();
    return OkProviderResult();
}

SourceProviderResult SourceProviderCatalog::ValidateSettings(const Core::SourceDefinitionRecord& source,
                                                             const SourceProviderSettings& settings,
                                                             SourceProviderRuntimeRenderContext renderContext)
{
    if (source.id.empty() || source.provider_key.empty())
    {
        return MakeLocalizedProviderResult(1, L"native.SourceProviderLifecycle.471f3c91b9eb");
    }
    SourceProviderCreateContext context;
    std::shared_ptr<ISourceProviderFactory> factory;
    {
        std::lock_guard lock(mutex_);
        const auto found = providers_.find(source.provider_key);
        if (found == providers_.end())
        {
            return MakeLocalizedProviderResult(4, L"native.SourceProviderLifecycle.71ba3c119e60");
        }
        const Core::SourceTypeMetadataRecord* type = Core::SourceTypeRegistry::FindByValue(source.source_type_value);
        if (type == nullptr)
        {
            return MakeLocalizedProviderResult(1, L"native.SourceProviderLifecycle.fa4110464536");
        }
        if (found->second.entry.sourceTypeValue != source.source_type_value)
        {
            return MakeLocalizedProviderResult(1, L"native.SourceProviderLifecycle.d19a23753d61");
        }
        factory = found->second.factory;
        context.sourceType = *type;
        context.secretResolver = secretResolver_;
        context.transitionPresetSource = transitionPresetSource_;
        context.gpuContextProvider = gpuContextProvider_;
        if (playbackObserverFactory_)
        {
            context.playbackObserver = playbackObserverFactory_(source.id);
        }
    }
    context.source = source;
    context.settings = settings;
    context.renderContext = std::move(renderContext);
    return GuardProviderCall("settings validation", [&] { return factory->ValidateSettings(context); });
}

template <typename Operation>
SourceProviderResult SourceProviderCatalog::WithSession(const std::wstring& sourceId, std::wstring_view missingKey,
                                                        Operation&& operation)
{
    std::shared_ptr<SourceProviderSession> session = FindSession(sourceId);
    if (!session)
    {
        return MakeLocalizedProviderResult(4, missingKey);
    }
    return operation(*session);
}

SourceProviderResult SourceProviderCatalog::ActivateSession(const std::wstring& sourceId, SourceProviderViewKind kind)
{
    return WithSession(sourceId, L"native.SourceProviderLifecycle.c37aafc2b1c1",
                       [&](SourceProviderSession& session) { return session.Activate(kind); });
}

SourceProviderResult SourceProviderCatalog::DeactivateSession(const std::wstring& sourceId, SourceProviderViewKind kind)
{
    return WithSession(sourceId, L"native.SourceProviderLifecycle.1df48d2d8343",
                       [&](SourceProviderSession& session) { return session.Deactivate(kind); });
}

SourceProviderResult SourceProviderCatalog::UpdateSessionSettings(const std::wstring& sourceId,
                                                                  const SourceProviderSettings& settings,
                                                                  const SourceProviderRuntimeRenderContext& context)
{
    return WithSession(sourceId, L"native.SourceProviderLifecycle.ca5aff67c23a",
                       [&](SourceProviderSession& session) { return session.UpdateSettings(settings, context); });
}

SourceProviderResult SourceProviderCatalog::ExecuteSessionCommand(const std::wstring& sourceId,
                                                                  const SourceProviderCommand& command)
{
    return WithSession(sourceId, L"native.SourceProviderLifecycle.6309ba1d4525",
                       [&](SourceProviderSession& session) { return session.ExecuteCommand(command); });
}

SourceProviderResult SourceProviderCatalog::DestroySession(const std::wstring& sourceId,
                                                           std::chrono::milliseconds timeout)
{
    std::shared_ptr<SourceProviderSession> session = FindSession(sourceId);
    if (!session)
    {
        return MakeLocalizedProviderResult(4, L"native.SourceProviderLifecycle.0ffa83943557");
    }
    SourceProviderResult result = session->Destroy(timeout);
    if (result.Failed())
    {
        return result;
    }
    {
        std::lock_guard lock(mutex_);
        const auto found = sessions_.find(sourceId);
        if (found != sessions_.end() && found->second == session)
        {
            sessions_.erase(found);
        }
    }
    AdvancePresentationRevision();
    return OkProviderResult();
}

std::shared_ptr<SourceProviderSession> SourceProviderCatalog::FindSession(const std::wstring& sourceId) const
{
    std::lock_guard lock(mutex_);
    const auto found = sessions_.find(sourceId);
    return found == sessions_.end() ? nullptr : found->second;
}

std::vector<SourceProviderSessionSnapshot> SourceProviderCatalog::Sessions() const
{
    std::vector<std::shared_ptr<SourceProviderSession>> open;
    {
        std::lock_guard lock(mutex_);
        open.reserve(sessions_.size());
        for (const auto& [id, session] : sessions_)
        {
            if (session)
            {
                open.push_back(session);
            }
        }
    }
    std::vector<SourceProviderSessionSnapshot> snapshots;
    snapshots.reserve(open.size());
    for (const auto& session : open)
    {
        snapshots.push_back(session->Snapshot());
    }
    std::sort(snapshots.begin(), snapshots.end(),
              [](const auto& left, const auto& right) { return left.sourceId < right.sourceId; });
    return snapshots;
}

void SourceProviderCatalog::PruneCaptureConsents(const std::vector<Core::SourceDefinitionRecord>& sources)
{
    std::vector<std::wstring> keep;
    for (const Core::SourceDefinitionRecord& source : sources)
    {
        if (Core::IsSourceType(source.source_type_value, Core::SourceType::DisplayCapture) ||
            Core::IsSourceType(source.source_type_value, Core::SourceType::WindowCapture))
        {
            keep.push_back(source.id);
        }
    }
    std::lock_guard lock(mutex_);
    std::erase_if(captureConsents_,
                  [&](const auto& consent) {
                      return std::find(keep.begin(), keep.end(), consent.first) == keep.end() &&
                             !sessions_.contains(consent.first);
                  });
}

void SourceProviderCatalog::PublishPlaybackStates() const
{
    std::lock_guard lock(mutex_);
    for (const auto& [id, session] : sessions_)
    {
        if (session)
        {
            session->PublishPlaybackState();
        }
    }
}

void SourceProviderCatalog::NotifyHealthObserver()
{
    {
        std::lock_guard lock(healthMutex_);
        healthRefreshRequested_ = true;
    }
    healthWake_.notify_one();
}

void SourceProviderCatalog::DrainDiagnostics()
{
    std::deque<std::wstring> lines;
    std::function<void(const std::wstring&)> sink;
    std::uint64_t dropped = 0;
    {
        std::lock_guard lock(diagnostics_->mutex);
        lines.swap(diagnostics_->lines);
        sink = diagnostics_->sink;
        dropped = std::exchange(diagnostics_->droppedLines, 0);
    }
    if (!sink)
    {
        return;
    }
    try
    {
        if (dropped != 0)
        {
            sink(L"provider-diagnostics-overflow count=" + std::to_wstring(dropped));
        }
        for (const std::wstring& line : lines)
        {
            sink(line);
        }
    }
    catch (...)
    {
        // A failing sink loses the rest of this drain; providers never notice.
    }
}

void SourceProviderCatalog::RefreshHealthPass(const Core::Threading::StopToken& stop)
{
    std::vector<std::shared_ptr<SourceProviderSession>> taken;
    {
        std::lock_guard lock(mutex_);
        const std::size_t count = sessions_.size();
        if (count == 0)
        {
            healthCursor_.clear();
            return;
        }
        // The rotation resumes at the session it stopped before, found by its id: a
        // pass costs its own sessions, not a walk through the whole map. A cursor whose
        // session went away starts again from the beginning.
        const std::size_t take = std::min(count, kHealthSessionsPerPass);
        taken.reserve(take);
        auto next = healthCursor_.empty() ? sessions_.end() : sessions_.find(healthCursor_);
        if (next == sessions_.end())
        {
            next = sessions_.begin();
        }
        for (std::size_t index = 0; index < take; ++index)
        {
            if (next == sessions_.end())
            {
                next = sessions_.begin();
            }
            taken.push_back(next->second);
            ++next;
        }
        healthCursor_ = next != sessions_.end() ? next->first : sessions_.begin()->first;
    }
    for (const auto& session : taken)
    {
        if (stop.StopRequested())
        {
            break;
        }
        if (session)
        {
            session->RefreshProviderHealth();
        }
    }
}

void SourceProviderCatalog::ObserveProviderHealth(Core::Threading::StopToken stop)
{
    while (!stop.StopRequested())
    {
        {
            std::unique_lock lock(healthMutex_);
            healthWake_.wait_for(lock, std::chrono::milliseconds(250),
                                 [&] { return stop.StopRequested() || healthRefreshRequested_; });
            healthRefreshRequested_ = false;
        }
        DrainDiagnostics();
        if (stop.StopRequested())
        {
            return;
        }
        RefreshHealthPass(stop);
    }
}

void SourceProviderCatalog::ShutdownAll(std::chrono::milliseconds timeout)
{
    std::vector<std::pair<std::wstring, std::shared_ptr<SourceProviderSession>>> open;
    {
        std::lock_guard lock(mutex_);
        open.assign(sessions_.begin(), sessions_.end());
    }
    for (const auto& [id, session] : open)
    {
        if (!session || session->Destroy(timeout).Failed())
        {
            continue;
        }
        std::lock_guard lock(mutex_);
        const auto found = sessions_.find(id);
        if (found != sessions_.end() && found->second == session)
        {
            sessions_.erase(found);
        }
        AdvancePresentationRevision();
    }
    std::lock_guard lock(mutex_);
    if (sessions_.empty())
    {
        providers_.clear();
        captureConsents_.clear();
    }
}

void SourceProviderCatalog::QuarantineFailedSessionsForProcessLifetime(std::vector<FailedSessionLifetimeGuard> guards)
{
    std::vector<std::wstring> unguarded;
    {
        std::lock_guard lock(mutex_);
        ProcessQuarantine& quarantine = Quarantine();
        for (auto& [id, session] : sessions_)
        {
            auto guard = std::find_if(guards.begin(), guards.end(),
                                      [&](const FailedSessionLifetimeGuard& g) { return g.sourceId == id; });
            const bool usable = guard != guards.end() && guard->armed && guard->keepAlive;
            std::shared_ptr<void> keepAlive;
            if (guard != guards.end())
            {
                keepAlive = std::move(guard->keepAlive);
            }
            if (!session)
            {
                continue; // only the guard's keep-alive goes
            }
            std::lock_guard quarantineLock(quarantine.mutex);
            if (usable && quarantine.slots.size() < kQuarantineSlots)
            {
                quarantine.slots.push_back({std::move(session), std::move(keepAlive)});
            }
            else
            {
                quarantine.overflow.push_back({std::move(session), std::move(keepAlive)});
                unguarded.push_back(id);
            }
            quarantine.quarantinedCount.fetch_add(1);
        }
        sessions_.clear();
        providers_.clear();
    }
    std::lock_guard lock(diagnostics_->mutex);
    for (const std::wstring& id : unguarded)
    {
        if (diagnostics_->sink && diagnostics_->lines.size() < kMaxQueuedDiagnostics)
        {
            diagnostics_->lines.push_back(L"source=" + id + L" provider-quarantine-unguarded");
        }
    }
}

std::uint64_t SourceProviderCatalog::ProcessLifetimeQuarantinedSessionCount() noexcept
{
    return Quarantine().quarantinedCount.load();
}

} // namespace Orvex::Native::Runtime::Providers
