/*
 * Runs the data sources of all collections: it validates definitions, refreshes tables, moves the
 * selected row on a timer and hands out snapshots. A scheduler thread finds due work on each tick
 * and queues ids, and worker threads take them and call RefreshDataSource, which reads without the
 * lock and then publishes under it. One non-recursive mutex guards the records, the queue and the
 * revision; methods ending in Locked expect it to be held already. Start stops old threads before
 * replacing the configuration, and Shutdown stops them before saving and clearing.
 */
#include "runtime/integrations/IntegrationsSession.h"

#include "foundation/text/Ascii.h"
#include "foundation/text/Paths.h"
#include "foundation/text/WideClasses.h"
#include "runtime/core/accounts/BroadcastServicesConfig.h"
#include "runtime/integrations/DataSourceFetch.h"
#include "runtime/integrations/DataTableShaping.h"
#include "runtime/integrations/IntegrationsClock.h"
#include "runtime/integrations/chat/PlatformChatSources.h"

#include <algorithm>
#include <climits>
#include <exception>
#include <utility>

namespace Orvex::Native::Integrations
{
namespace
{

// The scheduler passes quickly while chat messages wait for display.
constexpr std::int64_t TickNanoseconds = 100'000'000;
constexpr std::int64_t ChatDisplayTickNanoseconds = 20'000'000;
constexpr std::size_t DataSourceWorkerCount = 2;
// Collection, account and broadcast ids, in code units.
constexpr std::size_t MaxIdentifierLength = 256;

// Capped because row indexes are signed 32-bit numbers, with -1 standing for no selection.
std::int32_t RowCount(const DataTable& table) noexcept
{
    return static_cast<std::int32_t>(std::min<std::size_t>(table.rows.size(), INT32_MAX));
}

// Zero stands for nothing scheduled, so both the switch and a non-zero interval are needed. With
// an interval of 5 and `now` at 100, the result is 105.
std::uint64_t RefreshDueAt(const DataSourceDefinition& definition, std::uint64_t now) noexcept
{
    return definition.autoRefresh && definition.refreshIntervalSeconds != 0 ? now + definition.refreshIntervalSeconds
                                                                            : 0;
}

// An empty table also turns row advancing off, since there is no row to move to.
bool RowAdvanceEnabled(const DataSourceSnapshot& snapshot) noexcept
{
    return snapshot.definition.autoNext && snapshot.definition.rowIntervalSeconds != 0 && RowCount(snapshot.table) > 0;
}

} // namespace

// The document prefix is read from the services configuration once, here; later changes there do
// not reach `reader_`.
IntegrationsSession::IntegrationsSession()
    : reader_(Core::Security::CurrentBroadcastServicesConfig().googleSheetsDocumentPrefix)
{
}

// Threads must be joined before the members go, because destroying a joinable std::thread ends the
// process.
IntegrationsSession::~IntegrationsSession()
{
    Shutdown();
}

// Produces the key under which records are looked up. Each inner space character becomes its own
// dash and only ASCII letters are lowered, so " My Feed 1 " becomes "my-feed-1", and an id of
// nothing but spaces becomes empty, which callers refuse.
std::wstring IntegrationsSession::NormalizeId(std::wstring_view id)
{
    std::wstring normalized(Core::Text::TrimWideSpace(id));
    for (wchar_t& c : normalized)
    {
        c = Core::Text::IsWideSpace(c) ? L'-' : Core::Text::AsciiLower(c);
    }
    return normalized;
}

// Reports the first rule that is broken and changes nothing. The checks shared by all kinds come
// first, then those of the kind. Only the definition is examined: no file is opened and no address
// is contacted.
IntegrationStatus IntegrationsSession::ValidateDefinition(const DataSourceDefinition& definition)
{
    const auto refuse = [](IntegrationStatusCode code, std::wstring_view key)
    { return MakeLocalizedIntegrationStatus(code, key); };
    constexpr auto invalid = IntegrationStatusCode::InvalidArgument;
    if (NormalizeId(definition.id).empty())
    {
        return refuse(invalid, L"native.3a3e1a3eee7cb153");
    }
    if (definition.collectionId.empty() || definition.collectionId.size() > MaxIdentifierLength)
    {
        return refuse(invalid, L"native.2f602896e9aab11e");
    }
    if (Core::Text::TrimWideSpace(definition.name).empty())
    {
        return refuse(invalid, L"native.95e05b81c5ffcc4d");
    }
    if (definition.autoRefresh && definition.refreshIntervalSeconds == 0)
    {
        return refuse(invalid, L"native.d4fded8fade8933c");
    }
    if (definition.autoNext && definition.rowIntervalSeconds == 0)
    {
        return refuse(invalid, L"native.82a2db8cd2eb1ca6");
    }
    const std::wstring pathText = definition.path.wstring();
    const std::wstring_view location = Core::Text::TrimWideSpace(pathText);
    switch (definition.kind)
    {
    case DataSourceKind::Csv:
    case DataSourceKind::Tsv:
    case DataSourceKind::Text:
    case DataSourceKind::Xml:
    case DataSourceKind::Json:
    case DataSourceKind::Excel:
        if (location.empty())
        {
            return refuse(invalid, L"native.29012ac0d924483c");
        }
        if (definition.kind == DataSourceKind::Excel)
        {
            // Excel is read from local files only, so either the flag or a location that looks
            // like an address is enough to refuse it. The text kinds differ: for them an address
            // is required only when urlMode is set.
            if (definition.urlMode || LooksLikeHttpUrl(location))
            {
                return refuse(IntegrationStatusCode::Unsupported, L"native.df6792725cae13a2");
            }
        }
        else if (definition.urlMode && !LooksLikeHttpUrl(location))
        {
            return refuse(invalid, L"native.IntegrationsSession.058b9001f3dc");
        }
        break;
    case DataSourceKind::Rss:
    case DataSourceKind::GoogleSheets:
    case DataSourceKind::ApiJson:
    case DataSourceKind::ApiXml:
        if (location.empty())
        {
            return refuse(invalid, L"native.08ea933aee3cc6f0");
        }
        // These kinds exist only on the web, so the address is required whatever urlMode says.
        if (!LooksLikeHttpUrl(location))
        {
            return refuse(invalid, L"native.b17674683100a357");
        }
        break;
    case DataSourceKind::Provider:
    {
        const ApplicationDataConfig& data = definition.applicationData;
        // The limits are inclusive: a rowLimit of 512 passes, while 0 and 513 are refused.
        // Everything that only makes sense for a file or web source (path, key, transposing,
        // timers) has to be at its neutral value, since these tables are rebuilt from application
        // data instead of being read.
        const bool valid = data.dataset >= 1 && data.dataset <= 3 && data.messageFilter <= 4 && data.platform <= 8 &&
                           data.accountId.size() <= MaxIdentifierLength &&
                           data.broadcastId.size() <= MaxIdentifierLength &&
                           data.collectionId.size() <= MaxIdentifierLength && data.rowLimit >= 1 &&
                           data.rowLimit <= 512 && definition.path.empty() && !definition.urlMode &&
                           definition.apiKey.empty() && definition.apiKeyPlacement == ApiKeyPlacement::None &&
                           !definition.transposeRowsAndColumns && !definition.autoRefresh && !definition.autoNext;
        if (!valid)
        {
            return refuse(invalid, L"applicationData.invalidConfiguration");
        }
        break;
    }
    default:
        // Values outside the enum end here too, so a definition of such a kind is refused even
        // though IsProviderBackedDataSource returns true for it.
        return refuse(IntegrationStatusCode::Unsupported, L"native.IntegrationsSession.e81b781012b0");
    }
    return IntegrationOk(L"");
}

IntegrationStatus IntegrationsSession::Start(IntegrationsSessionConfig config)
{
    // The old threads have to be gone before `config_` is replaced, because the scheduler reads
    // its tick hook without holding the mutex.
    StopScheduler();
    if (!config.secretStore)
    {
        return MakeLocalizedIntegrationStatus(IntegrationStatusCode::CredentialStorageUnavailable,
                                              L"native.330095cd4f8c3e92");
    }
    std::vector<std::wstring> ids;
    {
        std::lock_guard lock(mutex_);
        config_ = std::move(config);
        running_ = true;
        widgetData_ = {};
        platformChat_.temporaryStore = config_.temporaryChatStore;
        platformChat_.messageAdded = config_.platformChatMessageAdded;
        platformChat_.showMemberMessagesSeparately = config_.showMemberMessagesSeparately;
        platformChat_.automaticQueue.Configure(config_.automaticChatSettings);
        LoadStoreLocked();
        const std::uint64_t now = IntegrationsUnixSeconds();
        ids.reserve(records_.size());
        // Due times are counted from this start and overwrite whatever the loaded records held, so
        // an old due time does not fire at once. The ids are collected here for the first refresh
        // below.
        for (auto& [id, record] : records_)
        {
            ScheduleNextRefreshLocked(record, now);
            ScheduleNextRowAdvanceLocked(record, now);
            ids.push_back(id);
        }
        NextRevisionLocked();
    }
    // StartScheduler takes the mutex itself, so it has to run between the two locked blocks;
    // calling it inside either one would deadlock.
    StartScheduler();
    {
        std::lock_guard lock(mutex_);
        // Each source is queued once after a start, even with autoRefresh off, as far as the queue
        // limit allows.
        for (const std::wstring& id : ids)
        {
            QueueDataSourceRefreshLocked(id);
        }
    }
    return IntegrationOk(L"Integrations started.");
}

void IntegrationsSession::Shutdown()
{
    // Threads are stopped before the state is saved and cleared, so no worker can write to the
    // records in between.
    StopScheduler();
    std::shared_ptr<IPlatformChatTemporaryStore> temporaryChatStore;
    bool broadcastActive = false;
    {
        std::lock_guard lock(mutex_);
        // A second call ends here, for example the destructor's after an explicit Shutdown; the
        // chat store is then not touched again.
        if (!running_)
        {
            return;
        }
        // A failed save must not stop the rest of the shutdown, nor let an exception escape
        // through the destructor.
        try
        {
            (void)SaveStoreLocked();
        }
        catch (...)
        {
        }
        // The store pointer and the broadcast flag are copied before the chat sources are cleared,
        // so the choice below rests on the state at shutdown and the store is called without the
        // mutex held.
        temporaryChatStore = config_.temporaryChatStore;
        broadcastActive = platformChat_.chatBroadcastActive;
        ClearPlatformChatSourcesLocked(platformChat_);
        running_ = false;
        widgetData_ = {};
        NextRevisionLocked();
    }
    // The chat of a broadcast still on air is kept for the next start.
    if (temporaryChatStore)
    {
        if (broadcastActive)
        {
            temporaryChatStore->CloseKeepingData();
        }
        else
        {
            temporaryChatStore->DeleteBroadcastData();
        }
    }
}

void IntegrationsSession::StartScheduler()
{
    std::unique_lock lock(mutex_);
    // A joinable `scheduler_` means the threads are already running, so a repeated call does
    // nothing.
    if (scheduler_.joinable())
    {
        return;
    }
    // The flag is still set from the last stop; it has to be cleared before the first thread
    // starts, or the new loops would return at once.
    stopRequested_.store(false);
    try
    {
        for (std::size_t i = 0; i < DataSourceWorkerCount; ++i)
        {
            dataSourceWorkers_.emplace_back([this] { DataSourceWorkerLoop(); });
        }
        chatImageWorker_ = std::thread([this] { PlatformChatImageWorkerLoop(); });
        liveMetricsWorker_ = std::thread([this] { LiveMetricsWorkerLoop(); });
        // One loop per kind, in the order of each kind's first row.
        std::vector<PlatformChatProviderKind> kinds;
        for (const PlatformChatProviderDescriptor& provider : kPlatformChatProviders)
        {
            // Several providers may share a kind, and a kind must get a single loop: kinds A, B, A
            // give two loops, A and then B.
            if (std::find(kinds.begin(), kinds.end(), provider.kind) == kinds.end())
            {
                kinds.push_back(provider.kind);
            }
        }
        for (const PlatformChatProviderKind kind : kinds)
        {
            chatProviderLoops_.emplace_back([this, kind] { PlatformChatProviderLoop(kind); });
        }
        // Started last, so that a joinable `scheduler_` implies that the other threads were
        // created too.
        scheduler_ = std::thread([this] { SchedulerLoop(); });
    }
    catch (...)
    {
        // Creating a thread can throw halfway through. Those already started are told to stop and
        // joined before the exception goes on, which leaves no thread behind and lets a later
        // start begin from nothing.
        stopRequested_.store(true);
        // The started workers need the mutex to see the stop flag.
        lock.unlock();
        platformChatWake_.notify_all();
        dataSourceWake_.notify_all();
        platformChat_.chatImageWake.notify_all();
        JoinThreads();
        throw;
    }
}

// Ends all threads and empties their queues; harmless when none are running. It must not be
// reached from one of the session's own threads, for example through the tick hook, because a
// thread cannot join itself.
void IntegrationsSession::StopScheduler()
{
    {
        // Setting the flag under the mutex closes the gap between a worker's check of its
        // condition and its going to sleep; without it the notification could fall into that gap
        // and be missed.
        std::lock_guard lock(mutex_);
        stopRequested_.store(true);
    }
    platformChatWake_.notify_all();
    dataSourceWake_.notify_all();
    platformChat_.chatImageWake.notify_all();
    // Joined without the mutex, since the workers need it to wake up and see the flag.
    JoinThreads();
    std::lock_guard lock(mutex_);
    // Both containers are cleared together: an id left in `queuedIds_` without a queue entry would
    // block every later refresh request for that source.
    refreshQueue_.clear();
    queuedIds_.clear();
    platformChat_.chatImageQueue.clear();
    platformChat_.queuedChatImageUrls.clear();
    // The rows are rebuilt by the next worker; readers keep the revision they saw.
    platformChat_.liveMetrics.clear();
}

void IntegrationsSession::JoinThreads()
{
    const auto join = [](std::thread& thread)
    {
        // Threads that did not start are skipped, which lets this serve both a normal stop and a
        // start that failed halfway.
        if (thread.joinable())
        {
            thread.join();
        }
    };
    join(scheduler_);
    join(chatImageWorker_);
    join(liveMetricsWorker_);
    for (std::thread& loop : chatProviderLoops_)
    {
        join(loop);
    }
    chatProviderLoops_.clear();
    for (std::thread& worker : dataSourceWorkers_)
    {
        join(worker);
    }
    dataSourceWorkers_.clear();
}

std::filesystem::path IntegrationsSession::StorePath() const
{
    return Core::Paths::ResolveApplicationDataPath({L"Integrations", L"data-sources-by-collection.oxintegrations"});
}

bool IntegrationsSession::Running() const
{
    std::lock_guard lock(mutex_);
    return running_;
}

std::uint64_t IntegrationsSession::Revision() const
{
    std::lock_guard lock(mutex_);
    return revision_;
}

std::uint64_t IntegrationsSession::ScheduleNextRefreshLocked(Record& record, std::uint64_t now)
{
    record.snapshot.nextRefreshAt = RefreshDueAt(record.snapshot.definition, now);
    return record.snapshot.nextRefreshAt;
}

std::uint64_t IntegrationsSession::ScheduleNextRowAdvanceLocked(Record& record, std::uint64_t now)
{
    record.snapshot.nextRowAdvanceAt =
        RowAdvanceEnabled(record.snapshot) ? now + record.snapshot.definition.rowIntervalSeconds : 0;
    return record.snapshot.nextRowAdvanceAt;
}

void IntegrationsSession::QueueDataSourceRefreshLocked(const std::wstring& id)
{
    // A request is dropped when the source is gone, already waiting, or the queue is full. For a
    // scheduled refresh nothing is lost, because its due time stays in the past and the next
    // scheduler pass offers it again.
    if (records_.find(id) == records_.end() || queuedIds_.count(id) != 0 || refreshQueue_.size() >= MaxQueuedRefreshes)
    {
        return;
    }
    queuedIds_.insert(id);
    refreshQueue_.push_back(id);
    dataSourceWake_.notify_one();
}

std::vector<std::wstring> IntegrationsSession::DueDataSourceIds(std::uint64_t now) const
{
    std::vector<std::wstring> due;
    for (const auto& [id, record] : records_)
    {
        const DataSourceSnapshot& snapshot = record.snapshot;
        // A source already refreshing is skipped, since the end of that refresh sets a new due
        // time. The due second itself counts: a due time of 105 is picked at 105, not at 104.
        if (snapshot.state != DataSourceState::Refreshing && snapshot.definition.autoRefresh &&
            snapshot.definition.refreshIntervalSeconds != 0 && snapshot.nextRefreshAt != 0 &&
            snapshot.nextRefreshAt <= now)
        {
            due.push_back(id);
        }
    }
    return due;
}

std::vector<std::wstring> IntegrationsSession::DueRowAdvanceDataSourceIds(std::uint64_t now) const
{
    std::vector<std::wstring> due;
    for (const auto& [id, record] : records_)
    {
        const DataSourceSnapshot& snapshot = record.snapshot;
        // Refreshing sources are included here, unlike in DueDataSourceIds, because the old table
        // stays in place until the new one is ready.
        if (snapshot.definition.autoNext && snapshot.definition.rowIntervalSeconds != 0 &&
            snapshot.nextRowAdvanceAt != 0 && snapshot.nextRowAdvanceAt <= now)
        {
            due.push_back(id);
        }
    }
    return due;
}

// Moves the selection one row on and sets the next due time; returns whether anything changed, so
// that the caller knows to save. With three rows and row 2 selected, looping goes to row 0, while
// without looping row 2 stays and the due time becomes 0, which ends the advancing. With no
// selection it starts at row 0.
bool IntegrationsSession::AdvanceSelectedRowLocked(Record& record, std::uint64_t now)
{
    DataSourceSnapshot& snapshot = record.snapshot;
    if (RowAdvanceEnabled(snapshot))
    {
        const std::int64_t rows = RowCount(snapshot.table);
        // Counted in 64 bits so that adding one to the largest 32-bit index cannot overflow.
        std::int64_t row = snapshot.selectedRow < 0 ? 0 : std::int64_t{snapshot.selectedRow} + 1;
        std::uint64_t next = now + snapshot.definition.rowIntervalSeconds;
        if (row >= rows)
        {
            if (snapshot.definition.loopRows)
            {
                row = 0;
            }
            else
            {
                row = rows - 1;
                next = 0;
            }
        }
        // An unchanged record gets no new revision, which spares readers a needless copy.
        if (row == snapshot.selectedRow && next == snapshot.nextRowAdvanceAt)
        {
            return false;
        }
        snapshot.selectedRow = static_cast<std::int32_t>(row);
        snapshot.nextRowAdvanceAt = next;
    }
    else
    {
        // Advancing was switched off or the table became empty. Clearing the due time once keeps
        // the source from being reported as due on every pass.
        if (snapshot.nextRowAdvanceAt == 0)
        {
            return false;
        }
        snapshot.nextRowAdvanceAt = 0;
    }
    snapshot.revision = NextRevisionLocked();
    return true;
}

void IntegrationsSession::ApplyStatusLocked(Record& record, const IntegrationStatus& status)
{
    DataSourceSnapshot& snapshot = record.snapshot;
    // Text and key are replaced together, so a key from an earlier status cannot stay beside a new
    // message. An empty message, as after IntegrationOk with no text, falls back to a fixed
    // sentence.
    if (!status.message.empty())
    {
        snapshot.statusMessage = status.message;
        snapshot.statusKey = status.localizationKey;
    }
    else if (status.Succeeded())
    {
        snapshot.statusMessage = L"Ready.";
        snapshot.statusKey = L"native.IntegrationsSession.02bfd76fdf10";
    }
    else
    {
        snapshot.statusMessage = L"Refresh failed.";
        snapshot.statusKey = L"native.43fdf4e612fdabf7";
    }
    snapshot.statusDetail = status.detail;
}

IntegrationsSnapshot IntegrationsSession::Snapshot(std::wstring_view collectionId, std::uint64_t knownRevision) const
{
    std::lock_guard lock(mutex_);
    IntegrationsSnapshot result;
    result.revision = revision_;
    // Equal revisions return no sources at all, so a caller has to read this as "unchanged" and
    // keep what it has, not as an empty collection.
    if (knownRevision == revision_)
    {
        return result;
    }
    for (const auto& [id, record] : records_)
    {
        if (record.snapshot.definition.collectionId == collectionId)
        {
            result.dataSources.push_back(record.snapshot);
        }
    }
    // Code units compared one by one, the shorter name first over a common prefix.
    std::sort(result.dataSources.begin(), result.dataSources.end(),
              [](const DataSourceSnapshot& left, const DataSourceSnapshot& right)
              { return left.definition.name < right.definition.name; });
    return result;
}

// Works in three steps: mark the record under the lock, read the source without it, then lock
// again and publish. The read can take long, and holding the mutex through it would block
// snapshots and the scheduler.
IntegrationStatus IntegrationsSession::RefreshDataSource(std::wstring_view id, DataSourceSnapshot* output,
                                                         std::wstring_view collectionId)
{
    const std::wstring normalized = NormalizeId(id);
    if (normalized.empty())
    {
        return MakeLocalizedIntegrationStatus(IntegrationStatusCode::InvalidArgument, L"native.d1ff81ca235ad668");
    }
    std::uint64_t ticket = 0;
    DataSourceDefinition definition;
    {
        std::lock_guard lock(mutex_);
        const auto found = records_.find(normalized);
        if (found == records_.end())
        {
            return MakeLocalizedIntegrationStatus(IntegrationStatusCode::NotFound,
                                                  L"native.IntegrationsSession.9829caff5199");
        }
        Record& record = found->second;
        // An empty collectionId skips this check, which is how the worker threads call it.
        if (!collectionId.empty() && record.snapshot.definition.collectionId != collectionId)
        {
            return MakeLocalizedIntegrationStatus(
                IntegrationStatusCode::NotFound,
                L"dataSources.collection.sourceUnavailable.IntegrationsSession.RefreshDataSource");
        }
        if (IsProviderBackedDataSource(record.snapshot.definition.kind))
        {
            // Every Provider source is rebuilt from what platform chat holds; nothing to read.
            RefreshApplicationDataLocked(true);
            if (output != nullptr)
            {
                *output = record.snapshot;
            }
            return IntegrationOk(L"");
        }
        // Only state and message change now; the old table stays visible until the read has
        // finished.
        record.snapshot.state = DataSourceState::Refreshing;
        record.snapshot.statusMessage = L"Refreshing.";
        record.snapshot.statusKey = L"native.IntegrationsSession.42c9490eaf61";
        // The new revision doubles as this refresh's ticket. The definition is copied next, so the
        // read does not depend on a record that may change or vanish meanwhile.
        ticket = NextRevisionLocked();
        record.snapshot.revision = ticket;
        record.refreshRevision = ticket;
        definition = record.snapshot.definition;
    }

    DataTable table;
    IntegrationStatus read;
    try
    {
        // Runs without the mutex, and two workers and outside callers can be here at the same time
        // with the same `reader_`.
        read = reader_.Read(definition, table);
        if (read.Succeeded())
        {
            ApplySelectedColumns(definition, table);
        }
    }
    catch (...)
    {
        // Turning an exception into a status lets the code below run, so the record leaves the
        // Refreshing state.
        read = MakeLocalizedIntegrationStatus(IntegrationStatusCode::InvalidData, L"native.3789411d98b7ed84");
    }

    std::lock_guard lock(mutex_);
    // Looked up again because the record may have been removed during the read, which would leave
    // the earlier reference dangling.
    const auto found = records_.find(normalized);
    if (found == records_.end())
    {
        return MakeLocalizedIntegrationStatus(IntegrationStatusCode::NotFound, L"native.006009f7173bf292");
    }
    Record& record = found->second;
    // Only the latest refresh may publish. If one call took ticket 7 and another then took 9, the
    // first finds 9 here, drops its table and returns success with the record as it stands, which
    // may still be refreshing.
    if (record.refreshRevision != ticket)
    {
        if (output != nullptr)
        {
            *output = record.snapshot;
        }
        return IntegrationOk(L"A newer data-source request replaced this refresh.");
    }
    DataSourceSnapshot& snapshot = record.snapshot;
    if (read.Succeeded())
    {
        snapshot.table = std::move(table);
        snapshot.state = DataSourceState::Refreshed;
    }
    else
    {
        // A failure empties the table instead of keeping old rows, and the check further down then
        // clears the selected row.
        snapshot.table = DataTable{};
        snapshot.state = read.code == IntegrationStatusCode::ServiceUnavailable ? DataSourceState::Unavailable
                                                                                : DataSourceState::RefreshFailed;
    }
    ApplyStatusLocked(record, read);
    // A selection beyond the new table is cleared: row 4 of a table that shrank to three rows
    // becomes -1. Row 2 would stay, whatever it now contains.
    if (snapshot.selectedRow >= RowCount(snapshot.table))
    {
        snapshot.selectedRow = -1;
    }
    snapshot.revision = NextRevisionLocked();
    const std::uint64_t now = IntegrationsUnixSeconds();
    // Failures leave `updatedAt` alone, so it keeps the time of the last good read.
    if (read.Succeeded())
    {
        snapshot.updatedAt = now;
    }
    // Scheduled after failures too, so an automatic source is tried again after its interval.
    ScheduleNextRefreshLocked(record, now);
    // A pending advance keeps its time. Restarting it here would let a source refreshed every 5
    // seconds push back a 10-second row timer forever.
    if (snapshot.nextRowAdvanceAt == 0)
    {
        ScheduleNextRowAdvanceLocked(record, now);
    }
    // When saving fails, that status replaces the read's result and `output` is not filled, though
    // the new table stays in memory.
    const IntegrationStatus saved = SaveStoreLocked();
    if (saved.Failed())
    {
        return saved;
    }
    if (output != nullptr)
    {
        *output = snapshot;
    }
    return read;
}

IntegrationStatus IntegrationsSession::SelectDataSourceRow(std::wstring_view id, std::int32_t row,
                                                           std::wstring_view collectionId)
{
    const std::wstring normalized = NormalizeId(id);
    if (normalized.empty())
    {
        return MakeLocalizedIntegrationStatus(IntegrationStatusCode::InvalidArgument, L"native.34a8bd12d371414f");
    }
    // -1 is a valid request and clears the selection; lower values are refused.
    if (row < -1)
    {
        return MakeLocalizedIntegrationStatus(IntegrationStatusCode::InvalidArgument, L"native.d78b5b15ca942e2e");
    }
    std::lock_guard lock(mutex_);
    const auto found = records_.find(normalized);
    if (found == records_.end())
    {
        return MakeLocalizedIntegrationStatus(IntegrationStatusCode::NotFound,
                                              L"native.IntegrationsSession.e810d18f5231");
    }
    Record& record = found->second;
    if (!collectionId.empty() && record.snapshot.definition.collectionId != collectionId)
    {
        return MakeLocalizedIntegrationStatus(
            IntegrationStatusCode::NotFound,
            L"dataSources.collection.sourceUnavailable.IntegrationsSession.SelectDataSourceRow");
    }
    if (row != -1 && row >= RowCount(record.snapshot.table))
    {
        return MakeLocalizedIntegrationStatus(IntegrationStatusCode::InvalidArgument, L"native.38be15f7647ada1e");
    }
    const std::wstring keptRowKey = record.selectedRowKey;
    if (record.snapshot.definition.kind == DataSourceKind::Provider)
    {
        const auto& keys = record.snapshot.table.rowKeys;
        // Provider rows are also remembered by key: "-" records a deliberately cleared selection,
        // and an empty text a row without a key. This happens before the comparison below, so
        // choosing the same index again still takes the key the row has now.
        record.selectedRowKey = row == -1 ? L"-" : static_cast<std::size_t>(row) < keys.size() ? keys[row] : L"";
    }
    if (row == record.snapshot.selectedRow)
    {
        return IntegrationOk(L"Data-source row selection unchanged.");
    }
    // A full copy, table included, so that a failed save can undo selection, revision and timer
    // together.
    const DataSourceSnapshot kept = record.snapshot;
    record.snapshot.selectedRow = row;
    record.snapshot.revision = NextRevisionLocked();
    // Choosing a row by hand restarts the timer, so the row is shown for a full interval.
    ScheduleNextRowAdvanceLocked(record, IntegrationsUnixSeconds());
    const IntegrationStatus saved = SaveStoreLocked();
    if (saved.Failed())
    {
        record.snapshot = kept;
        record.selectedRowKey = keptRowKey;
        return saved;
    }
    return IntegrationOk(row == -1 ? L"Data-source row selection cleared." : L"Data-source row selected.");
}

// Refreshes one source after another on the calling thread, bypassing the queue. Ids are collected
// first because RefreshDataSource takes the mutex itself. One failure does not stop the rest; if
// several fail, the last failure is returned.
IntegrationStatus IntegrationsSession::RefreshAll(std::wstring_view collectionId)
{
    std::vector<std::wstring> ids;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [id, record] : records_)
        {
            if (record.snapshot.definition.collectionId == collectionId)
            {
                ids.push_back(id);
            }
        }
    }
    IntegrationStatus result = IntegrationOk(L"All data sources refreshed.");
    for (const std::wstring& id : ids)
    {
        // Passing the collection again makes a source that has moved elsewhere since the ids were
        // collected come back as not found instead of being refreshed.
        IntegrationStatus status = RefreshDataSource(id, nullptr, collectionId);
        if (status.Failed())
        {
            result = std::move(status);
        }
    }
    return result;
}

void IntegrationsSession::SchedulerLoop()
{
    for (;;)
    {
        // Read each pass: a clock installed later must not leave this loop on the old one.
        IntegrationsClock& clock = CurrentIntegrationsClock();
        std::vector<std::wstring> dueRefreshes;
        std::vector<std::wstring> dueAdvances;
        {
            std::unique_lock lock(mutex_);
            // Chosen once per pass: 100 ms normally, 20 ms while the display queue holds entries.
            // Messages arriving during a wait speed things up only from the next pass.
            const std::int64_t tick =
                platformChat_.displayQueue.Identities().empty() ? TickNanoseconds : ChatDisplayTickNanoseconds;
            const std::int64_t deadline = clock.SteadyNanoseconds() + tick;
            // Waits can end early or be notified for other reasons, so the deadline and the stop
            // flag are checked again each time.
            while (!stopRequested_.load() && clock.SteadyNanoseconds() < deadline)
            {
                clock.WaitUntil(platformChatWake_, lock, deadline);
            }
            if (stopRequested_.load())
            {
                return;
            }
            AdvancePlatformChatDisplayLocked(platformChat_, clock.SteadyNanoseconds());
            RefreshApplicationDataLocked(false);
            const std::uint64_t now = IntegrationsUnixSeconds();
            dueRefreshes = DueDataSourceIds(now);
            dueAdvances = DueRowAdvanceDataSourceIds(now);
        }
        // This step and the hook run without the mutex. The hook receives the session and may call
        // its public methods, which lock the mutex themselves.
        RunAutomaticChatStep();
        if (config_.schedulerTickHook && !stopRequested_.load())
        {
            // An exception leaving the thread function would end the process, so a failing hook
            // costs only its own call.
            try
            {
                config_.schedulerTickHook(*this);
            }
            catch (...)
            {
            }
        }
        for (const std::wstring& id : dueRefreshes)
        {
            if (stopRequested_.load())
            {
                break;
            }
            // Locked for each id separately, so workers can begin between two entries. Ids removed
            // since they were collected are dropped by the queueing itself.
            std::lock_guard lock(mutex_);
            QueueDataSourceRefreshLocked(id);
        }
        std::lock_guard lock(mutex_);
        // Time is read again because the hook may have run for a while, and the next row should
        // get its full interval from now.
        const std::uint64_t now = IntegrationsUnixSeconds();
        bool changed = false;
        for (const std::wstring& id : dueAdvances)
        {
            const auto found = records_.find(id);
            if (found != records_.end())
            {
                // The call has to stand left of `||`; the other way round, the first change would
                // keep all later sources from advancing.
                changed = AdvanceSelectedRowLocked(found->second, now) || changed;
            }
        }
        // One save covers all rows moved in this pass. A failed save is ignored here and the
        // advanced rows stay in memory.
        if (changed)
        {
            try
            {
                (void)SaveStoreLocked();
            }
            catch (...)
            {
            }
        }
    }
}

void IntegrationsSession::DataSourceWorkerLoop()
{
    for (;;)
    {
        std::wstring id;
        {
            std::unique_lock lock(mutex_);
            dataSourceWake_.wait(lock, [this] { return stopRequested_.load() || !refreshQueue_.empty(); });
            // A stop takes precedence over ids still waiting; StopScheduler clears them
            // afterwards.
            if (stopRequested_.load())
            {
                return;
            }
            id = std::move(refreshQueue_.front());
            refreshQueue_.pop_front();
            // Released before the refresh starts, so a request arriving during the read can be
            // queued again. The other worker may then take it, and its newer ticket makes the
            // running refresh drop its result.
            queuedIds_.erase(id);
        }
        try
        {
            RefreshDataSource(id);
        }
        catch (...)
        {
            // Handles what RefreshDataSource does not catch itself, such as an exception while
            // saving. Unwinding has already released its lock, so the mutex can be taken here. The
            // source is marked as failed and scheduled again, and the worker goes on with the next
            // id.
            std::lock_guard lock(mutex_);
            const auto found = records_.find(id);
            if (found != records_.end())
            {
                DataSourceSnapshot& snapshot = found->second.snapshot;
                snapshot.state = DataSourceState::RefreshFailed;
                snapshot.statusMessage = L"Data source could not be refreshed.";
                snapshot.statusKey = L"native.IntegrationsSession.80c8235955e0";
                snapshot.revision = NextRevisionLocked();
                ScheduleNextRefreshLocked(found->second, IntegrationsUnixSeconds());
            }
        }
    }
}

} // namespace Orvex::Native::Integrations
