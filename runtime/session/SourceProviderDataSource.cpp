#include "runtime/session/SourceProviderDataSource.h"

#include "runtime/core/domain/CollectionRecords.h"
#include "runtime/integrations/IntegrationsSession.h"

namespace Orvex::Native::Runtime
{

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
            out = {};
            out.scope = source.definition.collectionId;
            out.dataSourceId = source.definition.id;
            out.groupName = Core::kDefaultDynamicSourceGroupName;
            out.columns = std::move(source.table.columns);
            out.rows = std::move(source.table.rows);
            out.selectedRow = source.selectedRow < 0 ? -1 : source.selectedRow;
            out.revision = source.revision;
            out.providerBacked = source.definition.kind == Integrations::DataSourceKind::Provider;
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

bool SourceProviderDataSource::TryGetWidgetData(std::uint32_t, std::wstring_view, std::uint64_t,
                                                Providers::SourceProviderDataSourceSnapshot&, bool& changed) const
{
    // The integrations session keeps no widget tables of application data yet, so every
    // dataset reads as unavailable.
    changed = false;
    return false;
}

} // namespace Orvex::Native::Runtime
