/*
 * Ties source definitions to the factories that can play them: factories are registered by key,
 * CreateSession turns a definition and its settings into a session, and later calls reach that
 * session by its source id. Resolver, GPU and observer hooks are supplied through setters, and the
 * playback observer factory has to be in place before the first session opens. Provider
 * diagnostics collect in a queue with its own mutex until they are drained to a sink. Health
 * passes work through the open sessions in rotation, resuming at a remembered id.
 */
#pragma once

#include "foundation/threading/JoiningThread.h"
#include "runtime/media/providers/SourceProviderSession.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace Orvex::Native::Runtime::Providers
{

// The registry of provider factories by key and of open sessions by source id. It
// builds every create context, checks what it gets back, gives providers a bounded
// diagnostic channel, refreshes session health on its own thread and, at shutdown,
// destroys sessions with a time-out.
class SourceProviderCatalog
{
public:
    // Held through a shared_ptr and locked by its own mutex, so whoever shares it can add a line
    // without the catalog's lock and keep the queue alive independently of the catalog.
    struct DiagnosticQueue
    {
        std::mutex mutex;
        std::deque<std::wstring> lines;
        std::uint64_t droppedLines = 0;
        // May be empty; calling an empty std::function throws std::bad_function_call, so test it
        // first.
        std::function<void(const std::wstring&)> sink;
    };

    // Keeps what a session that could not be destroyed may still touch.
    struct FailedSessionLifetimeGuard
    {
        std::wstring sourceId;
        // Type-erased ownership: a shared_ptr<void> still runs the deleter of the pointer it was
        // made from, so a guard can hold an object of any type.
        std::shared_ptr<void> keepAlive;
        bool armed = false;
    };

    static constexpr std::size_t kMaxQueuedDiagnostics = 1024;
    // With 100 open sessions, a full rotation at 32 per pass takes four passes, about one second
    // at the 250 ms interval.
    static constexpr std::size_t kHealthSessionsPerPass = 32;
    static constexpr std::size_t kQuarantineSlots = 256;

    // `observeHealth` false leaves out the health thread; health passes and drains
    // then run only when called.
    explicit SourceProviderCatalog(bool observeHealth = true);
    ~SourceProviderCatalog();
    SourceProviderCatalog(const SourceProviderCatalog&) = delete;
    SourceProviderCatalog& operator=(const SourceProviderCatalog&) = delete;

    void SetSecretResolver(ISourceProviderSecretResolver* resolver);
    void SetTransitionPresetSource(ISourceProviderTransitionPresetSource* source);
    void SetGpuContextProvider(std::function<Core::GpuContextLease()> provider);
    void SetDiagnosticSink(std::function<void(const std::wstring&)> sink);
    // Throws std::logic_error once a session is open.
    void SetPlaybackObserverFactory(std::function<SourceProviderPlaybackObserverConfig(const std::wstring&)> factory);

    SourceProviderResult RegisterProvider(std::shared_ptr<ISourceProviderFactory> factory);
    SourceProviderResult UnregisterProvider(const std::wstring& providerKey);
    std::vector<SourceProviderCatalogEntry> RegisteredProviders() const;
    void ApplyStaticRegistrars() { ApplyStaticSourceProviderRegistrars(*this); }

    // The optional services are raw pointers that default to null and carry no lifetime tracking,
    // so a caller must keep each one alive for as long as the session may use it.
    SourceProviderResult CreateSession(const Core::SourceDefinitionRecord& source,
                                       const SourceProviderSettings& settings, Av::IRuntimeVideoSink* videoSink,
                                       Av::IRuntimeAudioSink* audioSink, SourceProviderSessionSnapshot& outSnapshot,
                                       SourceProviderRuntimeRenderContext renderContext = {},
                                       ISourceProviderVideoFrameSource* videoFrameSource = nullptr,
                                       ISourceProviderVideoSinkFactory* videoSinkFactory = nullptr,
                                       const ISourceProviderDataSource* dataSource = nullptr,
                                       const ISourceProviderPlatformChatSource* platformChatSource = nullptr,
                                       const ISourceProviderLiveCaptionSource* liveCaptionSource = nullptr,
                                       ISourceProviderGuestParticipantSource* guestParticipantSource = nullptr,
                                       const ISourceProviderAudioMeterSource* audioMeterSource = nullptr);
    SourceProviderResult ValidateSettings(const Core::SourceDefinitionRecord& source,
                                          const SourceProviderSettings& settings,
                                          SourceProviderRuntimeRenderContext renderContext = {});
    SourceProviderResult ActivateSession(const std::wstring& sourceId, SourceProviderViewKind kind);
    SourceProviderResult DeactivateSession(const std::wstring& sourceId, SourceProviderViewKind kind);
    // The render context has no default here, unlike in CreateSession and ValidateSettings, so a
    // caller cannot leave it out by accident.
    SourceProviderResult UpdateSessionSettings(const std::wstring& sourceId, const SourceProviderSettings& settings,
                                               const SourceProviderRuntimeRenderContext& context);
    SourceProviderResult ExecuteSessionCommand(const std::wstring& sourceId, const SourceProviderCommand& command);
    SourceProviderResult DestroySession(const std::wstring& sourceId, std::chrono::milliseconds timeout);
    // The caller shares ownership, so the session object stays valid while the pointer is held,
    // even if its map entry is erased meanwhile.
    std::shared_ptr<SourceProviderSession> FindSession(const std::wstring& sourceId) const;
    std::vector<SourceProviderSessionSnapshot> Sessions() const;

    void PruneCaptureConsents(const std::vector<Core::SourceDefinitionRecord>& sources);
    void PublishPlaybackStates() const;
    // Reads the atomic without taking mutex_, so it is cheap to poll. The pointer is dereferenced
    // unchecked and must therefore never be null.
    std::uint64_t PresentationRevision() const noexcept { return presentationRevision_->load(); }
    void NotifyHealthObserver();
    void DrainDiagnostics();
    // One health pass: refreshes the next sessions in rotation (the health thread
    // runs one every 250 ms or on request).
    void RefreshHealthPass(const Core::Threading::StopToken& stop = {});
    void ShutdownAll(std::chrono::milliseconds timeout);
    // Takes the guards by value, so a caller can move its ownership in and keep no reference.
    void QuarantineFailedSessionsForProcessLifetime(std::vector<FailedSessionLifetimeGuard> guards);
    // Static, so it can be read without a catalog and cannot depend on the fields of one.
    static std::uint64_t ProcessLifetimeQuarantinedSessionCount() noexcept;

private:
    struct RegisteredProvider
    {
        SourceProviderCatalogEntry entry;
        std::shared_ptr<ISourceProviderFactory> factory;
    };

    SourceProviderResult ValidateEntryLocked(const SourceProviderCatalogEntry& entry) const;
    // The returned function receives a view while the queue stores owned strings, so the text has
    // to be copied before the call returns.
    std::function<void(std::wstring_view)> MakeDiagnosticChannel(const std::wstring& sourceId,
                                                                  const std::wstring& providerKey) const;
    void AdvancePresentationRevision() noexcept;
    void ObserveProviderHealth(Core::Threading::StopToken stop);
    // Taking the operation as a template parameter lets each session call pass its own lambda
    // without wrapping it in a std::function.
    template <typename Operation>
    SourceProviderResult WithSession(const std::wstring& sourceId, std::wstring_view missingKey, Operation&& operation);

    std::shared_ptr<DiagnosticQueue> diagnostics_;
    mutable std::mutex mutex_;
    std::unordered_map<std::wstring, RegisteredProvider> providers_;
    // Inserting can rehash the map and invalidate iterators, which is why the health rotation
    // remembers a session id instead of a position.
    std::unordered_map<std::wstring, std::shared_ptr<SourceProviderSession>> sessions_;
    // Separate from sessions_, so erasing a session entry does not by itself remove a consent.
    std::unordered_map<std::wstring, std::shared_ptr<SourceProviderCaptureConsent>> captureConsents_;
    // Null until set. The catalog holds a bare pointer, so the resolver must outlive every use
    // made of it here.
    ISourceProviderSecretResolver* secretResolver_ = nullptr;
    std::function<SourceProviderPlaybackObserverConfig(const std::wstring&)> playbackObserverFactory_;
    ISourceProviderTransitionPresetSource* transitionPresetSource_ = nullptr;
    std::function<Core::GpuContextLease()> gpuContextProvider_;
    std::shared_ptr<std::atomic<std::uint64_t>> presentationRevision_;
    std::mutex healthMutex_;
    std::condition_variable healthWake_;
    // Keeps a request that arrives while no thread is waiting, since a condition variable does not
    // remember notifications.
    bool healthRefreshRequested_ = false;
    // The id of the session the next health pass starts with.
    std::wstring healthCursor_;
    // Declared last because members are destroyed in reverse order: the thread object goes first,
    // while the mutexes, maps and condition variable its loop may use still exist.
    Core::Threading::JoiningThread healthThread_;
};

// The first entry whose key equals `providerKey` exactly.
std::optional<SourceProviderCatalogEntry> FindRegisteredProvider(const std::vector<SourceProviderCatalogEntry>& entries,
                                                                 const std::wstring& providerKey);

} // namespace Orvex::Native::Runtime::Providers
