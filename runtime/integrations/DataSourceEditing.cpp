/*
 * Previews, creates, changes, removes and polls the data sources that an IntegrationsSession keeps
 * in records_. A preview and an upsert both start in PrepareDefinition, which brings the request
 * into the form that is compared and stored. A preview then reads through reader_ into the
 * caller's snapshot and leaves records_ alone. An upsert writes the key, then the record, then
 * calls SaveStoreLocked, and undoes the first two if that save fails. mutex_ guards records_,
 * revision_ and config_ throughout.
 */
#include "foundation/core/RandomIdentifier.h"
#include "foundation/text/Ascii.h"
#include "foundation/text/WideClasses.h"
#include "runtime/integrations/DataSourceFetch.h"
#include "runtime/integrations/DataTableShaping.h"
#include "runtime/integrations/IntegrationsClock.h"
#include "runtime/integrations/IntegrationsSession.h"

#include <filesystem>
#include <memory>
#include <system_error>
#include <utility>

namespace Orvex::Native::Integrations
{
namespace
{

constexpr std::uint32_t DefaultIntervalSeconds = 5;

// A new lower-case source id, or empty when no random identifier could be made.
std::wstring GuidText()
{
    std::wstring id;
    if (!Core::Platform::TryCreateRandomIdentifier(L"data-source", id))
    {
        return {};
    }
    return Core::Text::AsciiLowered(id);
}

IntegrationStatus SaveDataSourceSecret(IIntegrationSecretStore* store, const std::wstring& id, std::wstring_view secret)
{
    if (store == nullptr)
    {
        return MakeLocalizedIntegrationStatus(IntegrationStatusCode::CredentialStorageUnavailable,
                                              L"native.1e407e7ae219d269");
    }
    return store->Replace(DataSourceSecretPurpose(id), secret);
}

// An empty stored secret counts as no key, so true means that secret holds text. A missing store
// gives false, not an error.
bool TryLoadDataSourceSecret(IIntegrationSecretStore* store, const std::wstring& id, std::wstring& secret)
{
    secret.clear();
    return store != nullptr && store->TryReveal(DataSourceSecretPurpose(id), secret) && !secret.empty();
}

// For these kinds the path is taken as an address even without an http prefix. PrepareDefinition
// then does not turn it into an absolute file path, and ReadSourceUtf8 hands it to FetchHttp,
// which refuses text that does not begin as a web address.
bool AlwaysReadsWebAddress(DataSourceKind kind) noexcept
{
    return kind == DataSourceKind::Rss || kind == DataSourceKind::GoogleSheets || kind == DataSourceKind::ApiJson ||
           kind == DataSourceKind::ApiXml;
}

// The steps a preview and an upsert share before they look at the session: a new id
// when none was given, default intervals, validation, then the stored form of every
// field. `named` tells whether the caller named an existing source.
IntegrationStatus PrepareDefinition(DataSourceDefinition& definition, bool& named)
{
    // Must be read before the id is filled in, because afterwards a new source and a named one
    // look alike. Both callers demand an existing record in the same collection for a named
    // source.
    named = !definition.id.empty();
    if (!named)
    {
        definition.id = GuidText();
    }
    if (definition.refreshIntervalSeconds == 0)
    {
        definition.refreshIntervalSeconds = DefaultIntervalSeconds;
    }
    if (definition.rowIntervalSeconds == 0)
    {
        definition.rowIntervalSeconds = DefaultIntervalSeconds;
    }
    IntegrationStatus valid = IntegrationsSession::ValidateDefinition(definition);
    if (valid.Failed())
    {
        return valid;
    }
    definition.id = IntegrationsSession::NormalizeId(definition.id);
    definition.name = std::wstring(Core::Text::TrimWideSpace(definition.name));
    definition.apiKey = std::wstring(Core::Text::TrimWideSpace(definition.apiKey));
    definition.apiKeyName = std::wstring(Core::Text::TrimWideSpace(definition.apiKeyName));
    definition.selector = std::wstring(Core::Text::TrimWideSpace(definition.selector));
    NormalizeSelectedColumns(definition);
    // Has to be settled before the path is made absolute: a web address treated as a file would
    // get the current directory put in front of it.
    if (!definition.urlMode && (AlwaysReadsWebAddress(definition.kind) || LooksLikeHttpUrl(definition.path.wstring())))
    {
        definition.urlMode = true;
    }
    if (!definition.path.empty() && !definition.urlMode)
    {
        // With /work as current directory, data/../x.csv becomes /work/x.csv, so the stored path
        // no longer depends on where the process runs later. If the conversion reports an error,
        // the path stays as given.
        std::error_code error;
        std::filesystem::path absolute = std::filesystem::absolute(definition.path, error);
        if (!error)
        {
            definition.path = absolute.lexically_normal();
        }
    }
    return IntegrationOk(L"");
}

} // namespace

// Holds mutex_ for the lookup and for provider-backed kinds, but not while reader_ reads, which
// may block on the network. Output is reset first, so an early refusal leaves an empty snapshot,
// while a failed read still fills in definition, state and message.
IntegrationStatus IntegrationsSession::PreviewDataSource(const DataSourceDefinition& requested,
                                                         DataSourceSnapshot& output) const
{
    output = DataSourceSnapshot{};
    DataSourceDefinition definition = requested;
    bool named = false;
    IntegrationStatus prepared = PrepareDefinition(definition, named);
    if (prepared.Failed())
    {
        return prepared;
    }
    std::shared_ptr<IIntegrationSecretStore> store;
    std::uint64_t revision = 0;
    {
        std::lock_guard lock(mutex_);
        if (named)
        {
            const auto found = records_.find(definition.id);
            if (found == records_.end() || found->second.snapshot.definition.collectionId != definition.collectionId)
            {
                return MakeLocalizedIntegrationStatus(IntegrationStatusCode::NotFound,
                                                      L"dataSources.collection.sourceUnavailable");
            }
        }
        // The shared_ptr copy keeps the store alive after the lock is released.
        store = config_.secretStore;
        revision = revision_;
    }
    output.revision = revision;
    // An empty key in the request stands for the stored one, so a source can be previewed without
    // giving its key again. A key in the request wins and is not saved.
    if (definition.apiKey.empty() && store)
    {
        std::wstring key;
        if (TryLoadDataSourceSecret(store.get(), definition.id, key))
        {
            definition.apiKey = std::move(key);
        }
    }
    output.definition = definition;
    if (IsProviderBackedDataSource(definition.kind))
    {
        // Built from what platform chat holds now, shown without being stored.
        std::lock_guard lock(mutex_);
        // Read again because revision_ may have moved between the two locks. It is assigned after
        // the build, which replaces the whole snapshot and with it the earlier revision.
        const std::uint64_t current = revision_;
        output = BuildApplicationDataLocked(definition);
        output.revision = current;
        return IntegrationOk(L"");
    }
    output.state = DataSourceState::Refreshing;
    output.statusMessage = L"Refreshing.";
    output.statusKey = L"native.13ee2ecd99813e72";
    DataTable table;
    const IntegrationStatus read = reader_.Read(definition, table);
    if (read.Succeeded())
    {
        ApplySelectedColumns(definition, table);
        output.table = std::move(table);
        output.state = DataSourceState::Refreshed;
        output.updatedAt = IntegrationsUnixSeconds();
    }
    else
    {
        output.table = DataTable{};
        output.state = read.code == IntegrationStatusCode::ServiceUnavailable ? DataSourceState::Unavailable
                                                                              : DataSourceState::RefreshFailed;
    }
    if (!read.message.empty())
    {
        output.statusMessage = read.message;
        output.statusKey = read.localizationKey;
    }
    else if (read.Succeeded())
    {
        output.statusMessage = L"Preview refreshed.";
        output.statusKey = L"native.dd8dc792cabc7ec9";
    }
    else
    {
        output.statusMessage = L"Preview failed.";
        output.statusKey = L"native.8f5998bb6b151246";
    }
    output.statusDetail = read.detail;
    return read;
}

// Holds mutex_ from the lookup to the end, key store and save included, so no other holder of the
// lock sees a half-made change. The checks come first and change nothing. Output may be null and
// is filled on success only.
IntegrationStatus IntegrationsSession::UpsertDataSource(const DataSourceDefinition& requested,
                                                        DataSourceSnapshot* output)
{
    DataSourceDefinition definition = requested;
    bool named = false;
    IntegrationStatus prepared = PrepareDefinition(definition, named);
    if (prepared.Failed())
    {
        return prepared;
    }
    std::lock_guard lock(mutex_);
    const auto existing = records_.find(definition.id);
    if (named &&
        (existing == records_.end() || existing->second.snapshot.definition.collectionId != definition.collectionId))
    {
        return MakeLocalizedIntegrationStatus(
            IntegrationStatusCode::NotFound,
            L"dataSources.collection.sourceUnavailable.IntegrationsSession.UpsertDataSource");
    }
    // Names are unique within a collection, ASCII case ignored: beside Sales, sales is refused,
    // but another collection may use it. The source's own id is skipped so that it can be saved
    // again under its own name.
    for (const auto& [id, record] : records_)
    {
        if (id != definition.id && record.snapshot.definition.collectionId == definition.collectionId &&
            Core::Text::EqualsIgnoringAsciiCase<wchar_t>(record.snapshot.definition.name, definition.name))
        {
            return MakeLocalizedIntegrationStatus(IntegrationStatusCode::InvalidArgument, L"native.d93e42e5db8ac722");
        }
    }
    // The limit counts the sources of all collections together and applies to additions, so a full
    // list can still be edited.
    if (existing == records_.end() && records_.size() >= MaxDataSources)
    {
        return MakeLocalizedIntegrationStatus(IntegrationStatusCode::InvalidArgument, L"native.14ceed531f45438a");
    }

    IIntegrationSecretStore* const store = config_.secretStore.get();
    std::wstring storedKey;
    const bool hadStoredKey = TryLoadDataSourceSecret(store, definition.id, storedKey);
    // With x stored, a request holding x or no key writes nothing, while y makes this true.
    // storedKey keeps x for the rollback.
    const bool keyChanged = !definition.apiKey.empty() && (!hadStoredKey || definition.apiKey != storedKey);
    if (definition.apiKey.empty() && hadStoredKey)
    {
        definition.apiKey = storedKey;
    }
    if (keyChanged)
    {
        IntegrationStatus saved = SaveDataSourceSecret(store, definition.id, definition.apiKey);
        if (saved.Failed())
        {
            return saved;
        }
    }

    // Copied before the record is overwritten. If it stays empty, the source is new, and the
    // rollback erases the record instead of restoring it.
    std::optional<Record> previous;
    if (existing != records_.end())
    {
        previous = existing->second;
    }
    Record& record = records_[definition.id];
    const std::uint64_t revision = NextRevisionLocked();
    const std::uint64_t now = IntegrationsUnixSeconds();
    // Carried over the reset below, because an edit does not itself refresh the data. The old
    // table and row selection are dropped.
    const std::uint64_t updatedAt = record.snapshot.updatedAt;
    record.snapshot = DataSourceSnapshot{};
    record.snapshot.definition = std::move(definition);
    record.snapshot.state = DataSourceState::Ready;
    record.snapshot.statusMessage = L"Ready.";
    record.snapshot.statusKey = L"native.e20846d20bcd60f0";
    record.snapshot.revision = revision;
    record.snapshot.updatedAt = updatedAt;
    record.snapshot.selectedRow = -1;
    record.refreshRevision = revision;
    record.selectedRowKey.clear();
    record.seenChatRevision = ~std::uint64_t{0};
    record.seenMetricsRevision = ~std::uint64_t{0};
    const DataSourceDefinition& stored = record.snapshot.definition;
    // At time 1000, auto refresh with an interval of 5 gives 1005; 0 stands for no refresh
    // planned.
    record.snapshot.nextRefreshAt =
        stored.autoRefresh && stored.refreshIntervalSeconds != 0 ? now + stored.refreshIntervalSeconds : 0;
    record.snapshot.nextRowAdvanceAt = 0;
    // A copy, because stored refers into the record, which the rollback may erase or overwrite.
    const std::wstring id = stored.id;
    if (IsProviderBackedDataSource(stored.kind))
    {
        RefreshApplicationDataLocked(false);
    }

    const IntegrationStatus saved = SaveStoreLocked();
    // Undone in reverse: first the record, then the key. The revision number is not given back;
    // CopyDataSourceIfChanged tests for any difference, so a gap in the numbers does no harm.
    if (saved.Failed())
    {
        if (previous)
        {
            records_[id] = std::move(*previous);
        }
        else
        {
            records_.erase(id);
        }
        if (keyChanged)
        {
            if (hadStoredKey)
            {
                IntegrationStatus restored = SaveDataSourceSecret(store, id, storedKey);
                // This failure is returned in place of the save's, since the restored record may
                // now be left without its old key.
                if (restored.Failed())
                {
                    return restored;
                }
            }
            else if (store != nullptr)
            {
                store->Delete(DataSourceSecretPurpose(id));
            }
        }
        return saved;
    }
    QueueDataSourceRefreshLocked(id);
    platformChatWake_.notify_all();
    if (output != nullptr)
    {
        *output = records_.at(id).snapshot;
    }
    return IntegrationOk(L"Data source saved.");
}

// The secret is deleted only after the store was saved without the record, so a failed save can
// put the record back with its key still in place. The id is compared in normalized form, and one
// that normalizes to nothing is refused before locking.
IntegrationStatus IntegrationsSession::RemoveDataSource(std::wstring_view id, std::wstring_view collectionId)
{
    const std::wstring normalized = NormalizeId(id);
    if (normalized.empty())
    {
        return MakeLocalizedIntegrationStatus(IntegrationStatusCode::InvalidArgument, L"native.f81853b55a68995e");
    }
    std::lock_guard lock(mutex_);
    const auto found = records_.find(normalized);
    if (found == records_.end() || found->second.snapshot.definition.collectionId != collectionId)
    {
        return MakeLocalizedIntegrationStatus(IntegrationStatusCode::NotFound, L"native.b8364ea24994a08e");
    }
    Record removed = std::move(found->second);
    records_.erase(found);
    NextRevisionLocked();
    const IntegrationStatus saved = SaveStoreLocked();
    if (saved.Failed())
    {
        records_.emplace(normalized, std::move(removed));
        return saved;
    }
    if (config_.secretStore)
    {
        config_.secretStore->Delete(DataSourceSecretPurpose(normalized));
    }
    platformChatWake_.notify_all();
    return IntegrationOk(L"Data source removed.");
}

// The return value tells whether the source exists in that collection; changed tells whether
// output was written. If 7 is known and 7 stored, the result is true and output stays untouched;
// with 9 stored the snapshot is copied. A known number above the stored one also brings a copy.
bool IntegrationsSession::CopyDataSourceIfChanged(std::wstring_view collectionId, std::wstring_view id,
                                                  std::uint64_t knownRevision, DataSourceSnapshot& output,
                                                  bool& changed) const
{
    changed = false;
    const std::wstring normalized = NormalizeId(id);
    if (collectionId.empty() || normalized.empty())
    {
        return false;
    }
    std::lock_guard lock(mutex_);
    const auto found = records_.find(normalized);
    if (found == records_.end() || found->second.snapshot.definition.collectionId != collectionId)
    {
        return false;
    }
    if (found->second.snapshot.revision != knownRevision)
    {
        output = found->second.snapshot;
        changed = true;
    }
    return true;
}

} // namespace Orvex::Native::Integrations
