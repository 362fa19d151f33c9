/*
 * Serves snapshots from two in-memory maps and logs what readers ask for. Setters, readers and
 * logs share one mutex, so a test can swap a table while another thread polls. A read first logs
 * its request, then looks up the table and copies it only when the caller's revision is out of
 * date.
 */
#pragma once

#include "runtime/media/providers/SourceProviderDataServices.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace Orvex::Tests::MotionSources
{

// A data service over tables the test sets: one per (owner, data source id) and one
// per application dataset. A table copies out only when its revision differs from the
// caller's; `failing` makes every read fail. Each call is recorded.
class TableDataSource final : public Native::Runtime::Providers::ISourceProviderDataSource
{
public:
    using Snapshot = Native::Runtime::Providers::SourceProviderDataSourceSnapshot;

    void SetTable(const std::wstring& owner, const std::wstring& id, Snapshot table)
    {
        std::lock_guard lock(mutex_);
        // The key overrides whatever scope and id the table carried, so a snapshot names the entry
        // it is stored under.
        table.scope = owner;
        table.dataSourceId = id;
        tables_[{owner, id}] = std::move(table);
    }

    void SetWidgetData(std::uint32_t dataset, Snapshot table)
    {
        std::lock_guard lock(mutex_);
        widgetData_[dataset] = std::move(table);
    }

    void SetFailing(bool failing)
    {
        std::lock_guard lock(mutex_);
        failing_ = failing;
    }

    // The known revisions passed in, in call order.
    std::vector<std::uint64_t> KnownRevisions() const
    {
        std::lock_guard lock(mutex_);
        return knownRevisions_;
    }

    std::vector<std::uint32_t> WidgetReads() const
    {
        std::lock_guard lock(mutex_);
        return widgetReads_;
    }

    bool TryGetDataSource(std::wstring_view scope, const std::wstring& dataSourceId, std::uint64_t knownRevision,
                          Snapshot& out, bool& changed) const override
    {
        std::lock_guard lock(mutex_);
        // Logged before the lookup, so failing reads and reads of missing tables count too. Widget
        // reads go to their own list.
        knownRevisions_.push_back(knownRevision);
        const auto found = tables_.find({std::wstring(scope), dataSourceId});
        // On failure or a missing table neither output is written.
        return !failing_ && found != tables_.end() && CopyOut(found->second, knownRevision, out, changed);
    }

    bool TryGetWidgetData(std::uint32_t dataset, std::wstring_view, std::uint64_t knownRevision, Snapshot& out,
                          bool& changed) const override
    {
        std::lock_guard lock(mutex_);
        widgetReads_.push_back(dataset);
        const auto found = widgetData_.find(dataset);
        return !failing_ && found != widgetData_.end() && CopyOut(found->second, knownRevision, out, changed);
    }

private:
    // Success and change are separate answers. With a table at revision 3, a caller that knows 3
    // gets true with changed false and its snapshot untouched; one that knows 2 gets the copy. The
    // test is inequality, so a lower table revision is also copied.
    static bool CopyOut(const Snapshot& table, std::uint64_t knownRevision, Snapshot& out, bool& changed)
    {
        changed = table.revision != knownRevision;
        if (changed)
        {
            out = table;
        }
        return true;
    }

    // Mutable, like the two logs, because the read overrides are const.
    mutable std::mutex mutex_;
    std::map<std::pair<std::wstring, std::wstring>, Snapshot> tables_;
    std::map<std::uint32_t, Snapshot> widgetData_;
    bool failing_ = false;
    mutable std::vector<std::uint64_t> knownRevisions_;
    mutable std::vector<std::uint32_t> widgetReads_;
};

} // namespace Orvex::Tests::MotionSources
