#pragma once

// The data-source views the integrations exports hand out: an owner that holds a copy
// of the integrations snapshot and every array and text its views point into.

#include "orvex/runtime/integrations.h"
#include "runtime/abi/SnapshotDisposal.h"
#include "runtime/integrations/IntegrationTypes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Orvex::Native::Runtime
{

class ApplicationSession;

struct OwnedIntegrationsSnapshot
{
    RuntimeAbiTextOwner texts;
    Integrations::IntegrationsSnapshot snapshot;
    // Per data source, in the snapshot's order.
    std::vector<std::vector<OrvexRuntimeTextView>> columns;
    std::vector<std::vector<OrvexRuntimeTextView>> selectedColumns;
    std::vector<std::vector<OrvexRuntimeIntegrationDataSourceCellView>> cells;
    std::vector<std::vector<std::uint32_t>> columnKinds;
    std::vector<OrvexRuntimeIntegrationDataSourceView> views;
};

// Fills the record (everything but `owner`) from the owner's snapshot: kinds outside 1
// to 11 read 1, states outside 2 to 6 read 1, API key placements above 3 read 0, and a
// status key is shown as its text in the interface language.
void PopulateIntegrationsSnapshot(OwnedIntegrationsSnapshot& owner, OrvexRuntimeIntegrationsSnapshot& record);

// The collection's data sources (an empty id: the first active collection) as a view.
// A failed copy leaves the record untouched; a failure while filling leaves it zeroed
// with its size and no owner.
RuntimeResult PrepareIntegrationsView(const ApplicationSession& session, std::uint64_t knownRevision,
                                      OrvexRuntimeIntegrationsSnapshot& record, const std::wstring& collectionId);

} // namespace Orvex::Native::Runtime
