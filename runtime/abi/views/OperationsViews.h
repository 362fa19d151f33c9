#pragma once

// The operations snapshot and the performance snapshot as borrowed views: the owners
// that keep every text and array alive until the matching dispose export runs.

#include "orvex/runtime/ops.h"
#include "runtime/abi/SnapshotDisposal.h"
#include "runtime/ops/OperationsPerformanceSnapshot.h"
#include "runtime/ops/OperationsService.h"

#include <string>
#include <vector>

namespace Orvex::Native::Runtime
{

struct OwnedOperationsSnapshot
{
    RuntimeAbiTextOwner texts;
    Ops::OperationsSnapshot snapshot;
    std::vector<std::wstring> folders;
    std::vector<OrvexRuntimeOpsFactView> facts;
};

struct OwnedOperationsPerformanceSnapshot
{
    RuntimeAbiTextOwner texts;
    Ops::OperationsPerformanceSnapshot snapshot;
};

// Copies the snapshot into the owner and fills the record from the copy: the five
// folders, one fact view per fact (null and 0 without facts) and the owner. Throws for
// a path or text that cannot be converted; the record is written only at the end.
void PopulateOperationsSnapshotView(const Ops::OperationsSnapshot& snapshot, OwnedOperationsSnapshot& owner,
                                    OrvexRuntimeOpsSnapshot& record);

// Copies the figures into the owner and fills the record from the copy.
void PopulatePerformanceSnapshotView(const Ops::OperationsPerformanceSnapshot& snapshot,
                                     OwnedOperationsPerformanceSnapshot& owner,
                                     OrvexRuntimeOpsPerformanceSnapshot& record);

} // namespace Orvex::Native::Runtime
