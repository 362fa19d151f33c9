// The integrations session's application data: Provider sources rebuilt when platform
// chat moves, and the per-dataset widget snapshots of the active collection.

#include "runtime/integrations/ApplicationData.h"
#include "runtime/integrations/IntegrationsClock.h"
#include "runtime/integrations/IntegrationsSession.h"

namespace Orvex::Native::Integrations
{

DataSourceSnapshot IntegrationsSession::BuildApplicationDataLocked(const DataSourceDefinition& definition) const
{
    return BuildApplicationData(platformChat_, definition, config_.platformChatIconPath, IntegrationsUnixSeconds());
}

// Both revisions are read once and stored on a record before its rebuild, so a rebuild that turns
// out unchanged is not repeated until chat or metrics move again. `force` skips the check but
// still updates the marks.
void IntegrationsSession::RefreshApplicationDataLocked(bool force)
{
    const std::uint64_t chatRevision = platformChat_.platformChatRevision;
    const std::uint64_t metricsRevision = platformChat_.liveMetricsRevision;
    for (auto& [id, record] : records_)
    {
        if (record.snapshot.definition.kind != DataSourceKind::Provider)
        {
            continue;
        }
        if (!force && record.seenChatRevision == chatRevision && record.seenMetricsRevision == metricsRevision)
        {
            continue;
        }
        record.seenChatRevision = chatRevision;
        record.seenMetricsRevision = metricsRevision;
        DataSourceSnapshot built = BuildApplicationDataLocked(record.snapshot.definition);
        DataSourceSnapshot& stored = record.snapshot;
        // A remembered row key belongs to the collection it was picked in, so it is dropped when
        // the rebuilt data comes from another one.
        if (stored.definition.applicationData.collectionId != built.definition.applicationData.collectionId)
        {
            record.selectedRowKey.clear();
        }
        if (!record.selectedRowKey.empty())
        {
            // The selection follows the key, not the position: if the selected row was 0 and two
            // rows now stand before it, the index becomes 2. When the key is gone the index is -1,
            // but the key is kept, so the selection returns if the row does.
            built.selectedRow = -1;
            for (std::size_t row = 0; row < built.table.rowKeys.size(); ++row)
            {
                if (built.table.rowKeys[row] == record.selectedRowKey)
                {
                    built.selectedRow = static_cast<std::int32_t>(row);
                    break;
                }
            }
        }
        if (built.table.columns == stored.table.columns && built.table.rows == stored.table.rows &&
            built.definition.applicationData.collectionId == stored.definition.applicationData.collectionId &&
            built.selectedRow == stored.selectedRow && built.statusKey == stored.statusKey)
        {
            continue;
        }
        // Taken after the comparison, so a rebuild with the same visible content keeps its old
        // revision and readers that poll by revision copy nothing.
        built.revision = NextRevisionLocked();
        stored = std::move(built);
    }
}

std::shared_ptr<const DataSourceSnapshot> IntegrationsSession::WidgetDataSnapshot(std::uint32_t dataset,
                                                                                  std::wstring_view collectionId) const
{
    if (dataset < 1 || dataset > widgetData_.size())
    {
        return nullptr;
    }
    std::lock_guard lock(mutex_);
    // The callback runs with the mutex held, and the mutex is not recursive, so it must not call a
    // session method that locks.
    const std::wstring active = config_.activeCollectionId ? config_.activeCollectionId() : std::wstring();
    if (!running_ || active.empty() || (!collectionId.empty() && collectionId != active))
    {
        return nullptr;
    }
    const std::uint64_t revision = dataset == static_cast<std::uint32_t>(ApplicationDataDataset::Statistics)
                                       ? platformChat_.liveMetricsRevision
                                       : platformChat_.platformChatRevision;
    WidgetDataSlot& slot = widgetData_[dataset - 1];
    // The collection is compared too, because a switch of the active collection need not move
    // either revision.
    if (slot.snapshot && slot.revision == revision && slot.snapshot->definition.applicationData.collectionId == active)
    {
        return slot.snapshot;
    }
    DataSourceDefinition definition;
    definition.kind = DataSourceKind::Provider;
    definition.collectionId = active;
    definition.applicationData.dataset = dataset;
    definition.applicationData.includeOwnerOnlyStatistics = true;
    auto built = std::make_shared<DataSourceSnapshot>(BuildApplicationDataLocked(definition));
    if (built->definition.applicationData.collectionId != active)
    {
        return nullptr;
    }
    // Counted apart from the session revision, so a widget read does not look like a change of the
    // data sources. The slot gets a new snapshot instead of an edited one, so a reader still
    // holding the previous one keeps it intact.
    built->revision = ++widgetBuildCounter_;
    slot.revision = revision;
    slot.snapshot = built;
    return built;
}

} // namespace Orvex::Native::Integrations
