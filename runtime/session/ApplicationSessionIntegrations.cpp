// The integrations area of the application session: its start-up stage (the
// integrations session configured from the saved chat settings and started over the
// protected secret store), its shutdown after the drain, the conversion of its
// results, and the data-source operations the host and the workspace jobs call.

#include "foundation/json/Json.h"
#include "foundation/security/EncodingHelpers.h"
#include "runtime/core/CoreSession.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/integrations/IntegrationTypes.h"
#include "runtime/integrations/IntegrationsSession.h"
#include "runtime/integrations/PlatformChatAutomaticSettings.h"
#include "runtime/integrations/chat/PlatformChatRecords.h"
#include "runtime/integrations/metrics/LiveBroadcastMetrics.h"
#include "runtime/motion/assets/MotionSourceAssets.h"
#include "runtime/motion/session/MotionSession.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/ApplicationSessionPlatformChatLayouts.h"
#include "runtime/session/CommittedStateObserver.h"
#include "runtime/session/CoreSettingReaders.h"
#include "runtime/session/IntegrationSecretStoreAdapter.h"
#include "runtime/session/PlatformChatTemporaryStoreAdapter.h"
#include "runtime/session/UiLocalization.h"
#include "runtime/session/ViewerCommentRelay.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

namespace Orvex::Native::Runtime
{
namespace
{

// Builds the integrations session at start-up, gives it callbacks into the application session and
// the core, and forwards data-source calls to it. AppendIntegrationsSessionRows registers the rows
// that drive its life: one stage configures and starts it, a later one adds the profile image
// resolver, and a shutdown step stops it. The session pointer is set only after Start succeeded,
// so a null pointer means integrations are not available. The data-source operations check that
// pointer first, then match the collection against the active one, and finally turn the
// IntegrationStatus into a RuntimeResult.
constexpr std::uint32_t kIntegrationsStartupOrder = 16;
constexpr std::uint32_t kIntegrationsTimingMarkOrder = 17;
// After the motion session, whose image cache the resolver reads.
constexpr std::uint32_t kPlatformChatImagesStartupOrder = 20;
constexpr std::uint32_t kIntegrationsShutdownOrder = 21;
// Handed to ParseJson as its limit, 2 MiB. It applies to the UTF-8 form of the saved text, so a
// list in a non-Latin script reaches it with fewer characters.
constexpr std::size_t kMaxAutomaticChatFilterJsonBytes = 2097152;
constexpr std::wstring_view kCollectionUnavailableKey = L"dataSources.collection.unavailable";

// Codes without a case of their own become Failed, so a new IntegrationStatusCode loses its
// meaning for callers until a case is added here.
RuntimeCode RuntimeCodeOf(Integrations::IntegrationStatusCode code) noexcept
{
    switch (code)
    {
    case Integrations::IntegrationStatusCode::Ok:
        return RuntimeCode::Success;
    case Integrations::IntegrationStatusCode::InvalidArgument:
        return RuntimeCode::InvalidArgument;
    case Integrations::IntegrationStatusCode::NotFound:
        return RuntimeCode::NotFound;
    default:
        return RuntimeCode::Failed;
    }
}

// Builds the message key from the name of the calling method, so those names are part of the
// localization keys. RemoveIntegrationDataSource gives
// "dataSources.collection.unavailable.ApplicationSession.RemoveIntegrationDataSource"; an empty
// name leaves the bare key, which CopyIntegrationsSnapshot uses.
RuntimeResult CollectionUnavailable(std::wstring_view method)
{
    std::wstring key(kCollectionUnavailableKey);
    if (!method.empty())
    {
        key += L".ApplicationSession.";
        key += method;
    }
    return MakeResult(RuntimeCode::NotFound, UiMessage(key));
}

// The saved filter list: a JSON array of texts. Anything else leaves the show time at
// 0, which validation refuses.
void ReadAutomaticChatFilters(const std::wstring& text, Integrations::PlatformChatAutomaticSettings& settings)
{
    Core::Security::JsonValue root;
    std::wstring error;
    const std::string utf8 = Core::Security::WideToUtf8(text);
    // A non-empty text that gives empty UTF-8 failed to convert. It is caught before parsing, so
    // that it counts as a bad list and not as an empty setting. A failed conversion, a failed
    // parse and a root that is not an array all end as a null pointer.
    const Core::Security::JsonValue::Array* array =
        (!text.empty() && utf8.empty()) ||
                !Core::Security::ParseJson(utf8, root, error, kMaxAutomaticChatFilterJsonBytes)
            ? nullptr
            : root.ArrayValue();
    if (array == nullptr)
    {
        settings.showSeconds = 0;
        return;
    }
    // Cleared only once the text is known to be an array, so an unreadable list leaves the filters
    // passed in as they were.
    settings.platformFilters.clear();
    for (const Core::Security::JsonValue& element : *array)
    {
        const std::string* filter = element.String();
        if (filter == nullptr)
        {
            // Filters read before the bad element stay in the list. For ["a", 5] the settings end
            // with the one filter "a" and a show time of 0, and it is the 0 that makes the
            // caller's validation refuse them.
            settings.showSeconds = 0;
            return;
        }
        std::wstring wide = Core::Security::Utf8ToWide(*filter);
        // An empty result is a conversion error only if the source had bytes; an empty filter text
        // is kept as an entry. The exception is not caught here or in ReadAutomaticChatSettings,
        // so callers must be ready for it.
        if (wide.empty() && !filter->empty())
        {
            throw std::runtime_error("UTF-8 text could not be converted to wide text");
        }
        settings.platformFilters.push_back(std::move(wide));
    }
}

} // namespace

// Picks the most specific text there is: the localized key first, then the plain message of the
// status, then a general text. A status with both a key and a message therefore shows only the
// localized one.
RuntimeResult IntegrationResultToRuntimeStatus(const Integrations::IntegrationStatus& status)
{
    if (status.Succeeded())
    {
        return RuntimeOk();
    }
    std::wstring message;
    if (!status.localizationKey.empty())
    {
        message = UiMessage(status.localizationKey);
    }
    else if (!status.message.empty())
    {
        message = status.message;
    }
    else
    {
        message = UiMessage(L"status.877902728b79d725");
    }
    return MakeResult(RuntimeCodeOf(status.code), std::move(message));
}

// Reads the four values into locals and stops at the first failed read, so up to that point the
// settings passed in are unchanged. Validation runs after they were overwritten, so on a refusal
// the caller holds the refused values and must go by the result.
RuntimeResult ReadAutomaticChatSettings(const Core::CoreSession& core,
                                        Integrations::PlatformChatAutomaticSettings& settings)
{
    bool automatic = settings.automatic;
    std::int64_t showSeconds = 0;
    std::int64_t messageType = 0;
    std::wstring filters;
    RuntimeResult read = ReadCoreBooleanSetting(core, L"platformChat.broadcast.automatic", automatic);
    if (read.Succeeded())
    {
        read = ReadCoreInt64Setting(core, L"platformChat.broadcast.showSeconds", showSeconds);
    }
    if (read.Succeeded())
    {
        read = ReadCoreInt64Setting(core, L"platformChat.broadcast.messageType", messageType);
    }
    if (read.Succeeded())
    {
        read = ReadCoreTextSetting(core, L"platformChat.broadcast.platformFilters", filters);
    }
    if (read.Failed())
    {
        return read;
    }
    settings.automatic = automatic;
    settings.showSeconds = static_cast<std::uint32_t>(static_cast<std::uint64_t>(showSeconds));
    settings.messageType = static_cast<std::uint32_t>(static_cast<std::uint64_t>(messageType));
    // Must follow the assignment of showSeconds: a bad filter list is reported by setting that
    // field to 0, and a later assignment would wipe the mark out before validation sees it.
    ReadAutomaticChatFilters(filters, settings);
    return IntegrationResultToRuntimeStatus(Integrations::ValidateAutomaticChatSettings(settings));
}

// Fills the configuration, loads the saved chat settings, starts the session and publishes it
// last. A failure is reported to the start-up context under the Integrations area, and the local
// pointer then destroys the unpublished session. Several callbacks capture this or the raw core
// pointer, so the session must not call them once the application session or the core is gone.
void ApplicationSession::StartIntegrationsSession(StartupContext& context)
{
    auto session = std::make_unique<Integrations::IntegrationsSession>();
    Integrations::IntegrationsSessionConfig config;
    config.path = PayloadRoot();
    config.secretStore = std::make_shared<IntegrationSecretStoreAdapter>(coreSession.get());
    config.temporaryChatStore = std::make_shared<PlatformChatTemporaryStoreAdapter>();
    config.automaticChatAdvance = [this] { AdvanceAutomaticPlatformChat(); };
    // Trigger rules watch for new chat messages. The observer only queues the events for
    // the trigger scheduler, so it is safe under the integrations lock this runs in.
    config.platformChatMessageAdded = [observer = committedStateObserver](bool paid)
    {
        // A paid message raises two events, chat.message and then chat.paid, so rules on either
        // one see it. Exceptions end here because a failing observer must not disturb the
        // integrations code that is adding the message.
        try
        {
            observer->ObserveApplicationEvent(L"chat.message");
            if (paid)
            {
                observer->ObserveApplicationEvent(L"chat.paid");
            }
        }
        catch (...)
        {
        }
    };
    // The relay is created once, together with the closure, and shared by its copies, so what it
    // holds carries over from one tick to the next.
    config.schedulerTickHook = [this, relay = std::make_shared<ViewerCommentRelay>()](
                                   Integrations::IntegrationsSession& integrations)
    { RelayViewerComments(*this, integrations, *relay); };
    config.liveMetricsSources = [this] { return LiveAccountBroadcasts(*this); };
    config.accessTokenRefresher = [this](const Integrations::PlatformChatSourceConfig& source, std::wstring& token) {
        return RefreshPlatformChatAccessToken(*this, source, token);
    };
    // Looks the active collection up at each call, so a switch of collection is seen without
    // configuring the session again. Without a core, a snapshot or an active collection the answer
    // is an empty id. The local shared pointer keeps the snapshot alive during the loop.
    config.activeCollectionId = [core = coreSession.get()] {
        const std::shared_ptr<const Core::DomainSnapshot> domain = core ? core->AcquireDomainState() : nullptr;
        if (domain)
        {
            for (const Core::CollectionRecord& collection : domain->collections)
            {
                if (collection.is_active)
                {
                    return collection.id;
                }
            }
        }
        return std::wstring();
    };
    config.platformChatIconPath = [](const std::wstring& platform) {
        return Motion::Sources::PlatformChatIconPath(platform);
    };
    // The first link of the chain of reads: the core is dereferenced below only if this result
    // succeeded. Its text is not shown, because the failure branch reports its own message.
    RuntimeResult read = coreSession ? RuntimeOk() : MakeResult(RuntimeCode::Failed, L"Native Core is unavailable.");
    if (read.Succeeded())
    {
        read = ReadCoreBooleanSetting(*coreSession, L"platformChat.showMemberMessagesSeparately",
                                      config.showMemberMessagesSeparately);
    }
    if (read.Succeeded())
    {
        read = ReadAutomaticChatSettings(*coreSession, config.automaticChatSettings);
    }
    if (read.Failed())
    {
        context.Fail(StartupArea::Integrations, L"Integrations could not load saved settings.");
        return;
    }
    // The configuration is moved into Start, so nothing below may read it.
    if (session->Start(std::move(config)).Failed())
    {
        context.Fail(StartupArea::Integrations, L"Integrations could not start.");
        return;
    }
    // Published last, so the other methods never find a session that has not started.
    integrationsSession = std::move(session);
}

// Stops the session but leaves the object in place, so integrationsSession is still set
// afterwards. After a failed start there is nothing to stop.
void ApplicationSession::ShutdownIntegrationsSession() noexcept
{
    if (integrationsSession)
    {
        integrationsSession->Shutdown();
    }
}

// The reset callback of the start-up row. It destroys the session, and a null pointer is fine.
void ApplicationSession::ResetIntegrationsSession() noexcept
{
    integrationsSession.reset();
}

// Adds three start-up rows and one shutdown step. The rows hold lambdas without captures that get
// the session as an argument, so the tables do not depend on a particular ApplicationSession.
void AppendIntegrationsSessionRows(ApplicationSessionTables& tables)
{
    StartupStage stage;
    stage.order = kIntegrationsStartupOrder;
    stage.name = L"Integrations session";
    stage.requiredAreas = {StartupArea::Core,   StartupArea::Graphics, StartupArea::Audio,
                           StartupArea::Output, StartupArea::Replay,   StartupArea::Guest};
    stage.area = StartupArea::Integrations;
    // StartIntegrationsSession reports the failures it expects through the context. This policy
    // and the message below are for exceptions, such as the one thrown for a filter that cannot be
    // converted.
    stage.onException = StartupFailurePolicy::Record;
    stage.failureMessage = L"Integrations could not start.";
    stage.run = [](StartupContext& context) { context.Session().StartIntegrationsSession(context); };
    stage.reset = [](ApplicationSession& session) { session.ResetIntegrationsSession(); };
    tables.startup.push_back(std::move(stage));
    tables.startup.push_back(
        StartupTimingMark(kIntegrationsTimingMarkOrder, L"Output, replay, guest and integrations"));

    StartupStage images;
    images.order = kPlatformChatImagesStartupOrder;
    images.name = L"Platform chat images";
    images.requiredAreas = {StartupArea::Integrations};
    // Chat works without profile images, so an exception here must not fail the start-up. The
    // stage therefore names no area and has no failure message.
    images.onException = StartupFailurePolicy::Swallow;
    images.run = [](StartupContext& context) {
        ApplicationSession& session = context.Session();
        Integrations::IntegrationsSession* integrations = session.IntegrationsSession();
        Motion::MotionSession* motion = session.MotionSession();
        // Either session may be missing at this point; the resolver is then not set and the stage
        // still ends normally.
        if (integrations != nullptr && motion != nullptr)
        {
            // The chat workers call the resolver outside their lock and may still run
            // while a failed start-up resets the motion session, so it keeps the cache.
            integrations->SetPlatformChatProfileImageResolver(
                [cache = motion->SharedRemoteImageCache()](const std::wstring& url)
                { return ResolvePlatformChatProfileImage(cache.get(), url); });
        }
    };
    tables.startup.push_back(std::move(images));

    ShutdownStep shutdown;
    shutdown.order = kIntegrationsShutdownOrder;
    shutdown.name = L"Integrations session";
    shutdown.phase = ShutdownPhase::AfterDrain;
    shutdown.run = [](ApplicationSession& session) { session.ShutdownIntegrationsSession(); };
    tables.shutdown.push_back(std::move(shutdown));
}

// The common answer of the data-source operations while integrationsSession is null.
RuntimeResult ApplicationSession::IntegrationsUnavailable() const
{
    // A result carries no technical detail: the reason of a failed start stays in the
    // start-up outcome.
    return MakeResult(RuntimeCode::Failed, L"Native Integrations service is unavailable.");
}

// Gives an id only for the active collection. With "a" active, an empty request and "a" both
// return "a", while "b" returns an empty text even if that collection exists. Callers read the
// empty text as unavailable; it also stands for a missing core or snapshot.
std::wstring ApplicationSession::ResolveDataSourceCollection(const std::wstring& collectionId) const
{
    if (!coreSession)
    {
        return {};
    }
    const std::shared_ptr<const Core::DomainSnapshot> domain = coreSession->AcquireDomainState();
    if (!domain)
    {
        return {};
    }
    for (const Core::CollectionRecord& collection : domain->collections)
    {
        if (collection.is_active && (collectionId.empty() || collection.id == collectionId))
        {
            return collection.id;
        }
    }
    return {};
}

RuntimeResult ApplicationSession::CopyIntegrationsSnapshot(Integrations::IntegrationsSnapshot& out,
                                                           std::uint64_t knownRevision,
                                                           const std::wstring& collectionId) const
{
    if (!integrationsSession)
    {
        return IntegrationsUnavailable();
    }
    const std::wstring resolved = ResolveDataSourceCollection(collectionId);
    // Only a collection that was asked for by name can be unavailable here. With an empty request
    // and no active collection the snapshot is still taken, with an empty id, unlike in the
    // operations below.
    if (!collectionId.empty() && resolved.empty())
    {
        return CollectionUnavailable({});
    }
    out = integrationsSession->Snapshot(resolved, knownRevision);
    return RuntimeOk();
}

RuntimeResult ApplicationSession::PreviewIntegrationDataSource(const Integrations::DataSourceDefinition& definition,
                                                               Integrations::DataSourceSnapshot& out) const
{
    if (!integrationsSession)
    {
        return IntegrationsUnavailable();
    }
    // The definition must name its collection. The empty id is refused separately, because
    // ResolveDataSourceCollection would take it as a request for the active collection and let it
    // pass.
    if (definition.collectionId.empty() || ResolveDataSourceCollection(definition.collectionId).empty())
    {
        return CollectionUnavailable(L"PreviewIntegrationDataSource");
    }
    return IntegrationResultToRuntimeStatus(integrationsSession->PreviewDataSource(definition, out));
}

RuntimeResult ApplicationSession::UpsertIntegrationDataSource(const Integrations::DataSourceDefinition& definition,
                                                              Integrations::DataSourceSnapshot& out)
{
    if (!integrationsSession)
    {
        return IntegrationsUnavailable();
    }
    // The same rule as for the preview: an empty collection id is refused instead of being filled
    // in. The definition is passed on unchanged, so its own collectionId is the one the session
    // gets.
    if (definition.collectionId.empty() || ResolveDataSourceCollection(definition.collectionId).empty())
    {
        return CollectionUnavailable(L"UpsertIntegrationDataSource");
    }
    return IntegrationResultToRuntimeStatus(integrationsSession->UpsertDataSource(definition, &out));
}

RuntimeResult ApplicationSession::RemoveIntegrationDataSource(const std::wstring& id, const std::wstring& collectionId)
{
    if (!integrationsSession)
    {
        return IntegrationsUnavailable();
    }
    // Unlike preview and upsert, an empty id is accepted and means the active collection. The
    // resolved id is passed on, so the session gets a definite collection.
    const std::wstring resolved = ResolveDataSourceCollection(collectionId);
    if (resolved.empty())
    {
        return CollectionUnavailable(L"RemoveIntegrationDataSource");
    }
    return IntegrationResultToRuntimeStatus(integrationsSession->RemoveDataSource(id, resolved));
}

RuntimeResult ApplicationSession::RefreshIntegrationDataSource(const std::wstring& id, const std::wstring& collectionId)
{
    if (!integrationsSession)
    {
        return IntegrationsUnavailable();
    }
    const std::wstring resolved = ResolveDataSourceCollection(collectionId);
    if (resolved.empty())
    {
        return CollectionUnavailable(L"RefreshIntegrationDataSource");
    }
    // This method hands back the status alone, so no snapshot is passed for the session to fill.
    return IntegrationResultToRuntimeStatus(integrationsSession->RefreshDataSource(id, nullptr, resolved));
}

RuntimeResult ApplicationSession::SelectIntegrationDataSourceRow(const std::wstring& id, std::int32_t row,
                                                                 const std::wstring& collectionId)
{
    if (!integrationsSession)
    {
        return IntegrationsUnavailable();
    }
    const std::wstring resolved = ResolveDataSourceCollection(collectionId);
    if (resolved.empty())
    {
        return CollectionUnavailable(L"SelectIntegrationDataSourceRow");
    }
    // The row goes through as given; the status of the session tells whether it was accepted.
    return IntegrationResultToRuntimeStatus(integrationsSession->SelectDataSourceRow(id, row, resolved));
}

// Despite the name, the refresh is limited to one collection: the resolved id of the active one is
// passed to RefreshAll, and naming an inactive collection is answered with NotFound.
RuntimeResult ApplicationSession::RefreshAllIntegrationDataSources(const std::wstring& collectionId)
{
    if (!integrationsSession)
    {
        return IntegrationsUnavailable();
    }
    const std::wstring resolved = ResolveDataSourceCollection(collectionId);
    if (resolved.empty())
    {
        return CollectionUnavailable(L"RefreshAllIntegrationDataSources");
    }
    return IntegrationResultToRuntimeStatus(integrationsSession->RefreshAll(resolved));
}

} // namespace Orvex::Native::Runtime
