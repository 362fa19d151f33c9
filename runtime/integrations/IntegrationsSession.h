#pragma once

#include "runtime/integrations/IntegrationTypes.h"
#include "runtime/integrations/LocalDataSourceReader.h"
#include "runtime/integrations/PlatformChatAutomaticSettings.h"
#include "runtime/integrations/chat/PlatformChatBroadcast.h"
#include "runtime/integrations/chat/PlatformChatHistory.h"
#include "runtime/integrations/chat/PlatformChatModeration.h"
#include "runtime/integrations/chat/PlatformChatRecords.h"
#include "runtime/integrations/chat/PlatformChatSend.h"
#include "runtime/integrations/chat/PlatformChatSnapshot.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// The integrations session: the data sources of every collection, their refresh queue
// and the threads that refresh them and advance their selected rows on schedule, and
// the platform chat of the current chat broadcast.
namespace Orvex::Native::Integrations
{

// The protected store of data-source API keys.
class IIntegrationSecretStore
{
public:
    virtual ~IIntegrationSecretStore() = default;
    virtual IntegrationStatus Replace(std::wstring_view purpose, std::wstring_view secret) = 0;
    // Fills `secret` and answers true when a secret is stored under `purpose`.
    virtual bool TryReveal(std::wstring_view purpose, std::wstring& secret) = 0;
    virtual IntegrationStatus Delete(std::wstring_view purpose) = 0;
};

class IntegrationsSession;

struct IntegrationsSessionConfig
{
    std::filesystem::path path;
    std::shared_ptr<IPlatformChatTemporaryStore> temporaryChatStore;
    // Called under the session lock for every chat message the history adds; must not
    // call back into the session.
    std::function<void(bool paid)> platformChatMessageAdded;
    // Required: Start refuses without it.
    std::shared_ptr<IIntegrationSecretStore> secretStore;
    bool showMemberMessagesSeparately = false;
    PlatformChatAutomaticSettings automaticChatSettings;
    // Called by the scheduler when the automatic chat queue has a message ready.
    std::function<void()> automaticChatAdvance;
    // Obtains a fresh access token for a chat source's account into `token`; answers
    // whether it did. Called without the session lock; may be empty.
    std::function<bool(const PlatformChatSourceConfig& source, std::wstring& token)> accessTokenRefresher;
    // The live broadcasts the outputs stream to connected accounts, one per output
    // destination, with their access tokens; read by the live metrics worker outside the
    // session lock. May be empty.
    std::function<std::vector<PlatformChatSourceConfig>()> liveMetricsSources;
    // Called once per scheduler pass, outside the session lock; what it throws is
    // swallowed.
    std::function<void(IntegrationsSession&)> schedulerTickHook;
    // The id of the workspace's active collection, for widget data; empty for none. Called
    // under the session lock; may be empty.
    std::function<std::wstring()> activeCollectionId;
    // The icon reference of a platform name, for application data; may be empty.
    std::function<std::wstring(const std::wstring& platformName)> platformChatIconPath;
};

inline constexpr std::size_t MaxDataSources = 256;

// The secret store purpose of a source's API key; `id` is a normalized id.
std::wstring DataSourceSecretPurpose(std::wstring_view id);
inline constexpr std::size_t MaxQueuedRefreshes = 256;

class IntegrationsSession
{
public:
    struct Record
    {
        DataSourceSnapshot snapshot;
        // The revision of the latest refresh request or upsert; a refresh finishing
        // under an older value is discarded.
        std::uint64_t refreshRevision = 0;
        std::uint64_t seenChatRevision = ~std::uint64_t{0};
        std::uint64_t seenMetricsRevision = ~std::uint64_t{0};
        std::wstring selectedRowKey;
    };

    // Google Sheets addresses are resolved with the document prefix of the services
    // configuration current at construction.
    IntegrationsSession();
    IntegrationsSession(const IntegrationsSession&) = delete;
    IntegrationsSession& operator=(const IntegrationsSession&) = delete;
    ~IntegrationsSession();

    // Replaces a running start. Must not be called from the session's own threads.
    IntegrationStatus Start(IntegrationsSessionConfig config);
    // Safe to call more than once.
    void Shutdown();

    // Starts every thread unless the scheduler already runs; a thread that cannot be
    // started stops the others again and its error propagates.
    void StartScheduler();
    void StopScheduler();

    // The data sources of one collection sorted by name; none when `knownRevision` is
    // the current revision.
    IntegrationsSnapshot Snapshot(std::wstring_view collectionId, std::uint64_t knownRevision) const;

    // Reads one source now; the last request started wins. An empty collection id
    // means any collection.
    IntegrationStatus RefreshDataSource(std::wstring_view id, DataSourceSnapshot* output = nullptr,
                                        std::wstring_view collectionId = {});

    // "Integrations/data-sources-by-collection.oxintegrations" below the application
    // data root.
    std::filesystem::path StorePath() const;

    // -1 clears the selection; an empty collection id means any collection.
    IntegrationStatus SelectDataSourceRow(std::wstring_view id, std::int32_t row, std::wstring_view collectionId = {});
    // Every source of exactly this collection in turn; the last failure, else success.
    IntegrationStatus RefreshAll(std::wstring_view collectionId);

    bool Running() const;
    std::uint64_t Revision() const;

    // Trimmed, lower-cased (A to Z), inner white space as '-'.
    static std::wstring NormalizeId(std::wstring_view id);
    // The first rule the definition breaks, else success.
    static IntegrationStatus ValidateDefinition(const DataSourceDefinition& definition);

    // Reads the definition once into `output`; keeps, queues and saves nothing. A
    // non-empty id must name a source of the same collection.
    IntegrationStatus PreviewDataSource(const DataSourceDefinition& definition, DataSourceSnapshot& output) const;
    // An empty id creates a source; any other id replaces that source of the same
    // collection. The API key goes to the secret store, never to the store file.
    IntegrationStatus UpsertDataSource(const DataSourceDefinition& definition, DataSourceSnapshot* output = nullptr);
    // The collection id must match exactly: an empty one matches only a source without.
    IntegrationStatus RemoveDataSource(std::wstring_view id, std::wstring_view collectionId);
    // True when the source exists in exactly this collection; copies it into `output`
    // and sets `changed` only when its revision is not `knownRevision`.
    bool CopyDataSourceIfChanged(std::wstring_view collectionId, std::wstring_view id, std::uint64_t knownRevision,
                                 DataSourceSnapshot& output, bool& changed) const;

    // The platform chat snapshot of one collection (empty: all); only `revision` is set
    // when `knownRevision` is the current chat revision.
    PlatformChatSnapshot PlatformChat(std::uint64_t knownRevision, std::wstring_view collectionId) const;
    // Rebuilds `output` and answers true when the chat revision is not `knownRevision`;
    // `currentRevision` is always set.
    bool CopyLiveChatFeedIfChanged(std::uint64_t knownRevision, const PlatformChatFeedFilter& filter,
                                   std::uint32_t maximumMessages, std::uint64_t& currentRevision,
                                   std::vector<PlatformChatMessageSnapshot>& output,
                                   std::wstring_view collectionId = {}) const;
    // The application data of `definition` (a Provider source) as it stands now.
    DataSourceSnapshot BuildApplicationDataLocked(const DataSourceDefinition& definition) const;
    // Rebuilds the stored Provider sources whose chat or metrics moved (all with
    // `force`); a source whose visible content is unchanged keeps its snapshot.
    void RefreshApplicationDataLocked(bool force);
    // The newest record of one dataset (1 chat, 2 statistics, 3 events) of the active
    // collection for widgets, cached per dataset until its revision moves; empty for
    // another collection, an unknown dataset or a session that is not running.
    std::shared_ptr<const DataSourceSnapshot> WidgetDataSnapshot(std::uint32_t dataset,
                                                                 std::wstring_view collectionId) const;

    // A copy of the live broadcast metrics rows and their revision.
    std::vector<LiveBroadcastMetrics> LiveMetrics() const;
    std::uint64_t LiveMetricsRevision() const;

    // Posts the operator's message to the connected chats (PlatformChatSend.h).
    IntegrationStatus SendPlatformChatMessage(PlatformChatSendRequest request);
    // Deletes a message, or times out, bans or promotes its author (PlatformChatModeration.h).
    IntegrationStatus ModeratePlatformChatMessage(const std::wstring& messageId, PlatformChatModerationAction action,
                                                  std::wstring_view collectionId);
    IntegrationStatus SetPlatformChatMessageFavorite(const std::wstring& messageId, bool favorite,
                                                     std::wstring_view collectionId = {});
    // Ends the chat broadcast, forgets its history and on-air state and deletes its stored
    // chat. Must not be called with the session mutex held.
    void DeletePlatformChatBroadcastData();

    // The chat sources of every open layout; an empty list removes them all. A source
    // keeps its connection while its connection identity stays.
    IntegrationStatus ConfigurePlatformChatSources(std::vector<PlatformChatSourceConfig> sources);
    // Turns a picture address into a local file for the chat image worker.
    void SetPlatformChatProfileImageResolver(std::function<std::wstring(const std::wstring&)> resolver);
    // Sources are read only between these two.
    IntegrationStatus BeginPlatformChatBroadcast();
    // Whether a platform chat broadcast is running (begun and not yet ended).
    bool PlatformChatBroadcastActive() const;
    void EndPlatformChatBroadcast();
    // Pauses the automatic chat after a failed automatic step.
    void FailAutomaticChat();
    // The chat template sources that can show a message on air, and the routing of
    // ordinary, paid and member messages to them.
    IntegrationStatus ConfigurePlatformChatBroadcastTargets(std::vector<PlatformChatBroadcastTargetSnapshot> targets);
    IntegrationStatus SetPlatformChatBroadcastRouting(std::wstring base, std::wstring paid, std::wstring member,
                                                      bool useBaseForPaid, bool useBaseForMember,
                                                      bool showMemberMessagesSeparately,
                                                      PlatformChatAutomaticSettings settings);
    // On-air changes in two phases: a prepare gives a plan whose mutation the caller
    // commits or cancels by id once it has changed the scene. One may be pending.
    IntegrationStatus PreparePlatformChatBroadcastRouting(std::wstring base, std::wstring paid, std::wstring member,
                                                          bool useBaseForPaid, bool useBaseForMember,
                                                          bool showMemberMessagesSeparately,
                                                          PlatformChatAutomaticSettings& settings,
                                                          PlatformChatBroadcastMutationPlan& plan);
    IntegrationStatus PreparePlatformChatMessageBroadcastMutation(const std::wstring& messageId,
                                                                  PlatformChatBroadcastMutationPlan& plan,
                                                                  std::wstring_view collectionId = {});
    IntegrationStatus PrepareRemovePlatformChatBroadcastMutation(PlatformChatBroadcastMutationPlan& plan,
                                                                 std::wstring_view targetId = {});
    IntegrationStatus PrepareAutomaticChatBroadcastMutation(PlatformChatBroadcastMutationPlan& plan);
    IntegrationStatus CommitPlatformChatBroadcastMutation(std::uint64_t id);
    void CancelPlatformChatBroadcastMutation(std::uint64_t id);
    bool CopyPlatformChatBroadcastIfChanged(const std::wstring& targetId, std::uint64_t knownRevision,
                                            PlatformChatMessageSnapshot& message, std::uint64_t& revision,
                                            bool& changed, bool& isRoutingTarget) const;

    // Refreshes one due source through its platform, outside the session lock, renewing
    // a refused or expiring token once; a stale item gives a result that applies nothing.
    PlatformChatRefreshResult RefreshPlatformChatSource(PlatformChatRefreshWorkItem item);

    // The callers of the members below hold the session mutex.

    // Where the chat provider loops and stream workers hand their results in.
    bool ApplyPlatformChatRefreshResultLocked(PlatformChatRefreshResult result, std::uint64_t now)
    {
        return Integrations::ApplyPlatformChatRefreshResultLocked(platformChat_, std::move(result), now);
    }
    std::uint64_t ScheduleNextRefreshLocked(Record& record, std::uint64_t now);
    std::uint64_t ScheduleNextRowAdvanceLocked(Record& record, std::uint64_t now);
    void QueueDataSourceRefreshLocked(const std::wstring& id);
    std::vector<std::wstring> DueDataSourceIds(std::uint64_t now) const;
    std::vector<std::wstring> DueRowAdvanceDataSourceIds(std::uint64_t now) const;
    bool AdvanceSelectedRowLocked(Record& record, std::uint64_t now);
    void ApplyStatusLocked(Record& record, const IntegrationStatus& status);
    // Replaces the records with the store file's, or leaves none and refuses every
    // later save when the file cannot be accepted as a whole.
    void LoadStoreLocked();
    // Rewrites the store file through a temporary file; does nothing while not running.
    IntegrationStatus SaveStoreLocked() const;

private:
    friend struct IntegrationsSessionTestAccess;

    void SchedulerLoop();
    void DataSourceWorkerLoop();
    void PlatformChatProviderLoop(PlatformChatProviderKind kind);
    void PlatformChatImageWorkerLoop();
    void LiveMetricsWorkerLoop();
    void RunPlatformChatStream(PlatformChatRefreshWorkItem item, std::shared_ptr<std::atomic<bool>> finished);
    // The platform reader of the item's kind.
    PlatformChatRefreshResult CallPlatformChatProvider(const PlatformChatRefreshWorkItem& item);
    void RunAutomaticChatStep();
    void JoinThreads();
    std::uint64_t NextRevisionLocked() { return ++revision_; }
    bool ReadStoreTextLocked(const std::wstring& text);

    mutable std::mutex mutex_;
    IntegrationsSessionConfig config_;
    std::unordered_map<std::wstring, Record> records_;
    PlatformChatState platformChat_;
    // The session's change counter, shared with the chat half.
    std::uint64_t& revision_ = platformChat_.integrationsRevision;
    bool running_ = false;
    // Widget data per dataset (index dataset - 1): the revision it was built at and the
    // snapshot; emptied at start and shutdown.
    struct WidgetDataSlot
    {
        std::uint64_t revision = 0;
        std::shared_ptr<const DataSourceSnapshot> snapshot;
    };
    mutable std::array<WidgetDataSlot, 3> widgetData_;
    mutable std::uint64_t widgetBuildCounter_ = 0;
    bool storeLoaded_ = false;
    LocalDataSourceReader reader_;
    std::atomic<bool> stopRequested_{false};
    std::vector<std::thread> dataSourceWorkers_;
    std::thread scheduler_;
    std::thread chatImageWorker_;
    std::thread liveMetricsWorker_;
    std::vector<std::thread> chatProviderLoops_;
    // The scheduler and the chat provider loops wait on it.
    std::condition_variable platformChatWake_;
    std::condition_variable dataSourceWake_;
    std::deque<std::wstring> refreshQueue_;
    std::unordered_set<std::wstring> queuedIds_;
};

} // namespace Orvex::Native::Integrations
