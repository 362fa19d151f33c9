// The data-source exports: their record checks, the definitions they build from the
// host's records and the views they fill and free.

#include "runtime/abi/IntegrationsExports.h"

#include "foundation/core/Export.h"
#include "foundation/text/Paths.h"
#include "runtime/abi/ResolvedRuntime.h"
#include "runtime/abi/RuntimeExportWrapper.h"
#include "runtime/abi/RuntimeStatus.h"
#include "runtime/abi/views/RuntimeAbiTextScope.h"
#include "runtime/integrations/IntegrationsSession.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/UiLocalization.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Orvex::Native::Runtime
{
namespace
{

// Written into each snapshot record on filling and handed to the disposal call again, so both ends
// agree on the record's layout.
constexpr std::uint32_t kSnapshotSize = sizeof(OrvexRuntimeIntegrationsSnapshot);

std::uint32_t Flag(bool value) noexcept
{
    return value ? 1u : 0u;
}

// Stricter than the usual C reading of true: 2 is refused, not taken as 1. ToDefinition can then
// test for non-zero without losing anything the host meant.
bool IsFlag(std::uint32_t value) noexcept
{
    return value <= 1;
}

bool HasText(const char16_t* text) noexcept
{
    return text != nullptr && text[0] != u'\0';
}

// The cast to unsigned comes first, so a negative value turns into a large one and the upper bound
// catches it. For example 11 stays 11, while 0, 12 and -1 give 1.
std::uint32_t KindView(Integrations::DataSourceKind kind) noexcept
{
    const auto value = static_cast<std::uint32_t>(kind);
    return value >= 1 && value <= 11 ? value : 1u;
}

// State 1 needs no test of its own because it is also the fallback: 1, 0 and 7 all give 1, and 2
// to 6 pass unchanged.
std::uint32_t StateView(Integrations::DataSourceState state) noexcept
{
    const auto value = static_cast<std::uint32_t>(state);
    return value >= 2 && value <= 6 ? value : 1u;
}

// The value is unsigned and the fallback is 0, so one upper bound is enough.
std::uint32_t PlacementView(Integrations::ApiKeyPlacement placement) noexcept
{
    const auto value = static_cast<std::uint32_t>(placement);
    return value <= 3 ? value : 0u;
}

// Contract messages are fixed text and do not go through UiMessage, unlike the status texts shown
// in the data source views.
OrvexRuntimeStatus ContractFailure(const wchar_t* message)
{
    return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, message);
}

// Takes the expected size from the pointer's type, so one check serves the different argument
// records. The size must match exactly; a longer record is refused just as a shorter one is.
template <typename Record> bool HasSize(const Record* record) noexcept
{
    return record != nullptr && record->size == sizeof(Record);
}

// Shared by preview and upsert. The output must arrive as an empty record because FillRecord
// overwrites it whole, and an owner already held there would be lost. ToDefinition relies on this
// check having passed.
bool IsValidUpsertArgs(const OrvexRuntimeIntegrationDataSourceUpsertArgs* args,
                       const OrvexRuntimeIntegrationsSnapshot* output) noexcept
{
    if (!HasSize(args) || !IsEmptyRecordOfSize(output))
    {
        return false;
    }
    // Gathered in one array so that a single loop tests them. A new flag in the record needs an
    // entry here, or values above 1 would be taken as true. The last two are tested for every
    // kind, although only provider sources use them.
    const std::uint32_t flags[] = {args->auto_refresh,
                                   args->auto_next,
                                   args->loop_rows,
                                   args->url_mode,
                                   args->first_row_is_header,
                                   args->transpose_rows_and_columns,
                                   args->select_columns,
                                   args->include_conversations,
                                   args->include_owner_only_statistics};
    for (const std::uint32_t flag : flags)
    {
        if (!IsFlag(flag))
        {
            return false;
        }
    }
    // Only the collection and the name must have text. The id and location are not tested, so a
    // record without them passes this check and goes on to the session.
    if (!HasText(args->collection_id) || !HasText(args->name) || args->kind < 1 || args->kind > 11 ||
        args->api_key_placement > 3 || args->reserved != 0)
    {
        return false;
    }
    // With a count of 0 the array pointer is not looked at and may be null. Otherwise the array
    // and each entry must be non-null, because ToDefinition reads them without further tests;
    // empty column names are accepted.
    if (args->selected_column_count != 0)
    {
        if (args->selected_columns == nullptr)
        {
            return false;
        }
        for (std::uint64_t index = 0; index < args->selected_column_count; ++index)
        {
            if (args->selected_columns[index] == nullptr)
            {
                return false;
            }
        }
    }
    return true;
}

// Call it only with a record that passed IsValidUpsertArgs: the column loop below trusts the count
// and the pointers.
Integrations::DataSourceDefinition ToDefinition(const OrvexRuntimeIntegrationDataSourceUpsertArgs& args)
{
    Integrations::DataSourceDefinition definition;
    definition.id = Abi::FromAbiText(args.id);
    definition.collectionId = Abi::FromAbiText(args.collection_id);
    definition.name = Abi::FromAbiText(args.name);
    // Kind 1 reaches Csv through the fallback, and so would a number outside the range, so the
    // cast is made only for 2 to 11.
    definition.kind = args.kind >= 2 && args.kind <= 11 ? static_cast<Integrations::DataSourceKind>(args.kind)
                                                        : Integrations::DataSourceKind::Csv;
    definition.path = Core::Paths::FromWideText(Abi::FromAbiText(args.location));
    definition.refreshIntervalSeconds = args.refresh_interval_seconds;
    definition.autoRefresh = args.auto_refresh != 0;
    definition.autoNext = args.auto_next != 0;
    definition.rowIntervalSeconds = args.row_interval_seconds;
    definition.loopRows = args.loop_rows != 0;
    definition.urlMode = args.url_mode != 0;
    definition.firstRowIsHeader = args.first_row_is_header != 0;
    definition.transposeRowsAndColumns = args.transpose_rows_and_columns != 0;
    // Placement 0 becomes None by the fallback; 1 to 3 are cast directly.
    definition.apiKeyPlacement = args.api_key_placement >= 1 && args.api_key_placement <= 3
                                     ? static_cast<Integrations::ApiKeyPlacement>(args.api_key_placement)
                                     : Integrations::ApiKeyPlacement::None;
    definition.apiKeyName = Abi::FromAbiText(args.api_key_name);
    definition.apiKey = Abi::FromAbiText(args.api_key);
    definition.selector = Abi::FromAbiText(args.selector);
    definition.selectColumns = args.select_columns != 0;
    // The names keep the host's order, and duplicates are not removed.
    definition.selectedColumns.reserve(args.selected_column_count);
    for (std::uint64_t index = 0; index < args.selected_column_count; ++index)
    {
        definition.selectedColumns.push_back(Abi::FromAbiText(args.selected_columns[index]));
    }
    // For other kinds the record's application data values are dropped and the definition keeps
    // its defaults, so stray values in those fields have no effect.
    if (definition.kind == Integrations::DataSourceKind::Provider)
    {
        Integrations::ApplicationDataConfig& data = definition.applicationData;
        data.dataset = args.dataset;
        data.platform = args.platform;
        data.messageFilter = args.message_filter;
        data.rowLimit = args.row_limit;
        data.includeConversations = args.include_conversations != 0;
        data.includeOwnerOnlyStatistics = args.include_owner_only_statistics != 0;
        data.accountId = Abi::FromAbiText(args.account_id);
        data.broadcastId = Abi::FromAbiText(args.broadcast_id);
        // Not the same as the definition's own collectionId, which was set above from
        // collection_id. The record carries both, and they must not be swapped.
        data.collectionId = Abi::FromAbiText(args.application_collection_id);
    }
    return definition;
}

// Needs the text scope that PopulateIntegrationsSnapshot opens. The result keeps one view per text
// in the same order, so a view's index is the column's index in the list it came from.
std::vector<OrvexRuntimeTextView> TextViews(const std::vector<std::wstring>& texts)
{
    std::vector<OrvexRuntimeTextView> views;
    views.reserve(texts.size());
    for (const std::wstring& text : texts)
    {
        views.push_back(MakeTextView(text));
    }
    return views;
}

// An empty vector's data() may or may not be null. Returning null here gives the host one clear
// form for an empty list: a null pointer with a count of 0.
template <typename Item> const Item* FirstOrNull(const std::vector<Item>& items) noexcept
{
    return items.empty() ? nullptr : items.data();
}

// Stores the source's arrays in the owner and returns a view holding plain pointers into them.
// Each array has to be complete before its address goes into the view, since a later push could
// move its elements.
OrvexRuntimeIntegrationDataSourceView MakeDataSourceView(OwnedIntegrationsSnapshot& owner,
                                                         const Integrations::DataSourceSnapshot& source)
{
    const Integrations::DataSourceDefinition& definition = source.definition;
    const Integrations::DataTable& table = source.table;

    // Each source adds one inner vector here and one to each of the other three lists, so the same
    // index in all of them belongs to the same source.
    std::vector<OrvexRuntimeIntegrationDataSourceCellView>& cells = owner.cells.emplace_back();
    // Flattens the table row by row. The inner bound is the row's own length, so rows may differ
    // and the cell count need not be rows times columns. Rows of 3 and 2 cells give 5 cells, the
    // last with row index 1 and column index 1.
    for (std::size_t row = 0; row < table.rows.size(); ++row)
    {
        for (std::size_t column = 0; column < table.rows[row].size(); ++column)
        {
            OrvexRuntimeIntegrationDataSourceCellView cell{};
            cell.size = sizeof(OrvexRuntimeIntegrationDataSourceCellView);
            cell.row_index = row;
            cell.column_index = column;
            cell.text = MakeTextView(table.rows[row][column]);
            cells.push_back(cell);
        }
    }
    const std::vector<OrvexRuntimeTextView>& columns = owner.columns.emplace_back(TextViews(table.columns));
    const std::vector<OrvexRuntimeTextView>& selected =
        owner.selectedColumns.emplace_back(TextViews(definition.selectedColumns));
    // The view exposes unsigned kinds while the table holds signed ones, so they need an array of
    // their own. It also gets its own count, as nothing here requires one kind per column.
    std::vector<std::uint32_t>& kinds = owner.columnKinds.emplace_back();
    kinds.reserve(table.columnKinds.size());
    for (const std::int32_t kind : table.columnKinds)
    {
        kinds.push_back(static_cast<std::uint32_t>(kind));
    }

    // Starts zeroed, so a field that is not set below reads as 0 or null.
    OrvexRuntimeIntegrationDataSourceView view{};
    view.size = sizeof(OrvexRuntimeIntegrationDataSourceView);
    view.id = MakeTextView(definition.id);
    view.collection_id = MakeTextView(definition.collectionId);
    view.name = MakeTextView(definition.name);
    view.kind = KindView(definition.kind);
    // The converted path is a temporary that is gone after this statement. The view stays usable
    // because the open text scope makes the owner's text store keep the characters.
    view.location = MakeTextView(Core::Paths::ToWideText(definition.path));
    view.state = StateView(source.state);
    // A status key wins over the stored message and is looked up now, so the text follows the
    // language at the time of the snapshot. The message is used only when there is no key.
    view.status_text = MakeTextView(source.statusKey.empty() ? source.statusMessage : UiMessage(source.statusKey));
    view.status_detail = MakeTextView(source.statusDetail);
    view.refresh_interval_seconds = definition.refreshIntervalSeconds;
    view.auto_refresh = Flag(definition.autoRefresh);
    view.auto_next = Flag(definition.autoNext);
    view.row_interval_seconds = definition.rowIntervalSeconds;
    view.loop_rows = Flag(definition.loopRows);
    view.url_mode = Flag(definition.urlMode);
    view.first_row_is_header = Flag(definition.firstRowIsHeader);
    view.transpose_rows_and_columns = Flag(definition.transposeRowsAndColumns);
    // Only the placement and name of the API key are put into the view. The key itself is left
    // out, so the host does not get it back from a snapshot.
    view.api_key_placement = PlacementView(definition.apiKeyPlacement);
    view.api_key_name = MakeTextView(definition.apiKeyName);
    view.selector = MakeTextView(definition.selector);
    view.column_count = table.columns.size();
    view.row_count = table.rows.size();
    view.selected_row = source.selectedRow;
    view.revision = source.revision;
    view.updated_at = source.updatedAt;
    view.next_refresh_at = source.nextRefreshAt;
    view.next_row_advance_at = source.nextRowAdvanceAt;
    // The addresses are taken only here, once the arrays above have their final contents.
    view.columns = FirstOrNull(columns);
    view.column_name_count = columns.size();
    view.select_columns = Flag(definition.selectColumns);
    view.selected_columns = FirstOrNull(selected);
    view.selected_column_count = selected.size();
    view.cells = FirstOrNull(cells);
    view.cell_count = cells.size();
    // Copied for every kind, not just provider sources, so the host should look at the kind before
    // using these fields.
    const Integrations::ApplicationDataConfig& data = definition.applicationData;
    view.dataset = data.dataset;
    view.platform = data.platform;
    view.message_filter = data.messageFilter;
    view.row_limit = data.rowLimit;
    view.include_conversations = Flag(data.includeConversations);
    view.include_owner_only_statistics = Flag(data.includeOwnerOnlyStatistics);
    view.account_id = MakeTextView(data.accountId);
    view.broadcast_id = MakeTextView(data.broadcastId);
    view.application_collection_id = MakeTextView(data.collectionId);
    view.column_kinds = FirstOrNull(kinds);
    view.column_kind_count = kinds.size();
    return view;
}

// Zeroes the record with its size, fills it from the owner and hands the owner over;
// a failure while filling leaves the record zeroed with its size.
void FillRecord(std::unique_ptr<OwnedIntegrationsSnapshot> owner, OrvexRuntimeIntegrationsSnapshot& record)
{
    record = OrvexRuntimeIntegrationsSnapshot{};
    record.size = kSnapshotSize;
    // Filling happens in a local copy, so pointers into the owner reach the host's record only
    // once everything is built. If filling throws, the unique_ptr frees the owner and the host's
    // record holds no pointer into it.
    OrvexRuntimeIntegrationsSnapshot filled = record;
    PopulateIntegrationsSnapshot(*owner, filled);
    // Released only after the last step that can throw. From here the record alone keeps the
    // owner, until the dispose export frees it.
    filled.owner = owner.release();
    record = filled;
}

// The common path of preview and upsert: check the record, build the definition, let the session
// apply it, and return the resulting source as a snapshot with one entry. The save flag picks the
// session call and the contract message, nothing else.
OrvexRuntimeStatus ApplyDataSourceEdit(const std::shared_ptr<ApplicationSession>& session,
                                       const OrvexRuntimeIntegrationDataSourceUpsertArgs* args,
                                       OrvexRuntimeIntegrationsSnapshot* output, bool save)
{
    if (!IsValidUpsertArgs(args, output))
    {
        return ContractFailure(save ? L"Integrations data-source upsert arguments did not match the I1 ABI contract."
                                    : L"Integrations data-source preview arguments did not match the I1 ABI contract.");
    }
    const Integrations::DataSourceDefinition definition = ToDefinition(*args);
    Integrations::DataSourceSnapshot source;
    const RuntimeResult applied = save ? session->UpsertIntegrationDataSource(definition, source)
                                       : session->PreviewIntegrationDataSource(definition, source);
    // On failure the output has not been written yet, so it is still the empty record the host
    // passed in.
    if (applied.Failed())
    {
        return ToStatus(applied);
    }
    // Filling works on a whole snapshot, so the single source is wrapped in one.
    auto owner = std::make_unique<OwnedIntegrationsSnapshot>();
    // The revision must be read before the next line moves the source away.
    owner->snapshot.revision = source.revision;
    owner->snapshot.dataSources.push_back(std::move(source));
    FillRecord(std::move(owner), *output);
    return OkStatus();
}

// The order matters: the size check proves the pointer is not null before the id is read.
bool IsValidIdArgs(const OrvexRuntimeIntegrationDataSourceIdArgs* args) noexcept
{
    return HasSize(args) && HasText(args->data_source_id) && args->reserved == 0;
}

// The contract check comes before the handle is resolved, so a call with both a bad record and a
// bad handle gets the contract message. The callbacks read the args without testing them, which
// holds only because they run after this check.
template <typename Call>
OrvexRuntimeStatus RunIdExport(OrvexRuntimeHandle runtime, bool valid, const wchar_t* contractMessage, Call&& call)
{
    if (!valid)
    {
        return ContractFailure(contractMessage);
    }
    return WithResolvedRuntime(runtime, [&](const std::shared_ptr<ApplicationSession>& session)
                               { return ToStatus(call(*session)); });
}

} // namespace

void PopulateIntegrationsSnapshot(OwnedIntegrationsSnapshot& owner, OrvexRuntimeIntegrationsSnapshot& record)
{
    // Opened before any view is made and kept to the end of the function, so the texts for all the
    // views land in this owner.
    RuntimeAbiTextScope scope(owner.texts);
    // Clearing first lets the same owner be filled again without mixing old entries with new ones.
    owner.columns.clear();
    owner.selectedColumns.clear();
    owner.cells.clear();
    owner.columnKinds.clear();
    owner.views.clear();
    const std::size_t count = owner.snapshot.dataSources.size();
    owner.columns.reserve(count);
    owner.selectedColumns.reserve(count);
    owner.cells.reserve(count);
    owner.columnKinds.reserve(count);
    owner.views.reserve(count);
    // Sources are visited in snapshot order, which gives the views and the per-source arrays
    // matching positions.
    for (const Integrations::DataSourceSnapshot& source : owner.snapshot.dataSources)
    {
        owner.views.push_back(MakeDataSourceView(owner, source));
    }
    // Taken after the last push, because a growing vector could move the views. The size and owner
    // fields are left to the caller, here FillRecord.
    record.data_sources = FirstOrNull(owner.views);
    record.data_source_count = owner.views.size();
    record.revision = owner.snapshot.revision;
}

// The copy goes into a fresh owner, so the views handed out point at that copy and not at the
// session's live data.
RuntimeResult PrepareIntegrationsView(const ApplicationSession& session, std::uint64_t knownRevision,
                                      OrvexRuntimeIntegrationsSnapshot& record, const std::wstring& collectionId)
{
    auto owner = std::make_unique<OwnedIntegrationsSnapshot>();
    if (RuntimeResult copied = session.CopyIntegrationsSnapshot(owner->snapshot, knownRevision, collectionId);
        copied.Failed())
    {
        return copied;
    }
    FillRecord(std::move(owner), record);
    return RuntimeOk();
}

} // namespace Orvex::Native::Runtime

using namespace Orvex::Native::Runtime;

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_integrations_get_snapshot(
    OrvexRuntimeHandle runtime, std::uint64_t known_revision, OrvexRuntimeIntegrationsSnapshot* snapshot)
{
    return GuardStatusExport(
        [&]
        {
            // Tested before the handle is resolved, and before the callback dereferences the
            // pointer.
            if (!IsEmptyRecordOfSize(snapshot))
            {
                return ContractFailure(L"Integrations snapshot output did not match the I1 ABI contract.");
            }
            return WithResolvedRuntime(
                runtime, [&](const std::shared_ptr<ApplicationSession>& session)
                { return ToStatus(PrepareIntegrationsView(*session, known_revision, *snapshot, {})); });
        });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_integrations_preview_data_source(
    OrvexRuntimeHandle runtime, const OrvexRuntimeIntegrationDataSourceUpsertArgs* args,
    OrvexRuntimeIntegrationsSnapshot* snapshot)
{
    return GuardStatusExport(
        [&]
        {
            // Here the handle is resolved first and the record is checked in ApplyDataSourceEdit,
            // the reverse of the exports that take only an id.
            return WithResolvedRuntime(runtime, [&](const std::shared_ptr<ApplicationSession>& session)
                                       { return ApplyDataSourceEdit(session, args, snapshot, false); });
        });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_integrations_upsert_data_source(
    OrvexRuntimeHandle runtime, const OrvexRuntimeIntegrationDataSourceUpsertArgs* args,
    OrvexRuntimeIntegrationsSnapshot* snapshot)
{
    return GuardStatusExport(
        [&]
        {
            return WithResolvedRuntime(runtime, [&](const std::shared_ptr<ApplicationSession>& session)
                                       { return ApplyDataSourceEdit(session, args, snapshot, true); });
        });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_integrations_remove_data_source(
    OrvexRuntimeHandle runtime, const OrvexRuntimeIntegrationDataSourceIdArgs* args)
{
    return GuardStatusExport(
        [&]
        {
            // Validity is worked out as an argument, before RunIdExport starts, so the lambda can
            // read the id without a null test.
            return RunIdExport(runtime, IsValidIdArgs(args),
                               L"Integrations data-source removal arguments did not match the I1 ABI contract.",
                               [&](ApplicationSession& session) {
                                   return session.RemoveIntegrationDataSource(
                                       Orvex::Native::Abi::FromAbiText(args->data_source_id), {});
                               });
        });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_integrations_refresh_data_source(
    OrvexRuntimeHandle runtime, const OrvexRuntimeIntegrationDataSourceIdArgs* args)
{
    return GuardStatusExport(
        [&]
        {
            return RunIdExport(runtime, IsValidIdArgs(args),
                               L"Integrations data-source refresh arguments did not match the I1 ABI contract.",
                               [&](ApplicationSession& session) {
                                   return session.RefreshIntegrationDataSource(
                                       Orvex::Native::Abi::FromAbiText(args->data_source_id), {});
                               });
        });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_integrations_select_data_source_row(
    OrvexRuntimeHandle runtime, const OrvexRuntimeIntegrationDataSourceSelectRowArgs* args)
{
    return GuardStatusExport(
        [&]
        {
            // The lowest row index accepted is -1, so -2 is refused. There is no upper bound here
            // because the number of rows is known only to the session.
            const bool valid =
                HasSize(args) && HasText(args->data_source_id) && args->row_index >= -1 && args->reserved == 0;
            return RunIdExport(runtime, valid,
                               L"Integrations data-source row-selection arguments did not match the I1 ABI contract.",
                               [&](ApplicationSession& session)
                               {
                                   return session.SelectIntegrationDataSourceRow(
                                       Orvex::Native::Abi::FromAbiText(args->data_source_id), args->row_index, {});
                               });
        });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_integrations_refresh_all(OrvexRuntimeHandle runtime)
{
    return GuardStatusExport(
        [&]
        {
            // Takes no record, so there is no contract check and the session's result becomes the
            // status.
            return WithResolvedRuntime(runtime, [&](const std::shared_ptr<ApplicationSession>& session)
                                       { return ToStatus(session->RefreshAllIntegrationDataSources({})); });
        });
}

extern "C" ORVEX_EXPORT void orvex_runtime_integrations_snapshot_dispose(OrvexRuntimeIntegrationsSnapshot* snapshot)
{
    // The type named here must be the one FillRecord released into the record, since that is the
    // type the owner is deleted as.
    GuardVoidExport([&] { DisposeOwnedRecord<OwnedIntegrationsSnapshot>(snapshot, kSnapshotSize); });
}
