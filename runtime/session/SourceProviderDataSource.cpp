/*
 * Answers provider reads of tabular data from the integrations session, for a named data source
 * within a scope or for a widget dataset. Both reads take the revision the caller already holds
 * and give two answers: the return value says whether the data exists, and changed says whether
 * out was refilled. On true with changed false, out is left as it was, so the caller keeps its
 * earlier table. Exceptions end here as a plain false.
 */
#include "runtime/session/SourceProviderDataSource.h"

#include "runtime/core/domain/CollectionRecords.h"
#include "runtime/integrations/IntegrationsSession.h"

namespace Orvex::Native::Runtime
{

namespace
{

// The table of a data source snapshot as the providers read it; taken by value so that a
// snapshot of the caller's own is moved in, a shared one copied.
void CopyTable(Integrations::DataSourceSnapshot source, Providers::SourceProviderDataSourceSnapshot& out)
{
    // Clears leftovers from an earlier read, since a caller may pass the same out again.
    out = {};
    out.scope = std::move(source.definition.collectionId);
    out.dataSourceId = std::move(source.definition.id);
    out.groupName = Core::kDefaultDynamicSourceGroupName;
    out.columns = std::move(source.table.columns);
    out.rows = std::move(source.table.rows);
    // Folds every negative index into -1, so -5 becomes -1 while 3 stays 3; the index is not
    // checked against the row count.
    out.selectedRow = source.selectedRow < 0 ? -1 : source.selectedRow;
    out.revision = source.revision;
    out.providerBacked = source.definition.kind == Integrations::DataSourceKind::Provider;
}

} // namespace

bool SourceProviderDataSource::TryGetDataSource(std::wstring_view scope, const std::wstring& dataSourceId,
                                                std::uint64_t knownRevision,
                                                Providers::SourceProviderDataSourceSnapshot& out, bool& changed) const
{
    changed = false;
    // A data source belongs to exactly one collection: no scope names none of them.
    if (integrations_ == nullptr || scope.empty() || dataSourceId.empty())
    {
        return false;
    }
    try
    {
        Integrations::DataSourceSnapshot source;
        bool copied = false;
        const bool found = integrations_->CopyDataSourceIfChanged(scope, dataSourceId, knownRevision, source, copied);
        if (found && copied)
        {
            CopyTable(std::move(source), out);
            changed = true;
        }
        return found;
    }
    catch (...)
    {
        changed = false;
        return false;
    }
}

bool SourceProviderDataSource::TryGetWidgetData(std::uint32_t dataset, std::wstring_view scope,
                                                std::uint64_t knownRevision,
                                                Providers::SourceProviderDataSourceSnapshot& out, bool& changed) const
{
    changed = false;
    if (integrations_ == nullptr)
    {
        return false;
    }
    try
    {
        // Holding the shared pointer keeps the snapshot alive while its table is copied. An empty
        // scope is passed on here, not refused.
        const std::shared_ptr<const Integrations::DataSourceSnapshot> widget =
            integrations_->WidgetDataSnapshot(dataset, scope);
        if (!widget)
        {
            return false;
        }
        // Revision 0 forces a copy. Otherwise any difference counts, not just a newer number:
        // known 7 against 5 copies, 7 against 7 does not.
        if (knownRevision == 0 || widget->revision != knownRevision)
        {
            CopyTable(*widget, out);
            changed = true;
        }
        return true;
    }
    catch (...)
    {
        changed = false;
        return false;
    }
}

} // namespace Orvex::Native::Runtime
