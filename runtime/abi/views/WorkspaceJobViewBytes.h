#pragma once

// What the interface views a workspace job's outcome holds keep alive, in bytes: the
// estimate the job queue's outcome and memory limits count besides the outcome's own
// fields.

#include <cstdint>

namespace Orvex::Native::Runtime::Jobs
{
struct WorkspaceJobOutcome;
}

namespace Orvex::Native::Runtime
{

// Walks every view of `outcome` record by record: a fixed amount per record and per
// element of each array, and per code unit of each text.
std::uint64_t MeasureWorkspaceJobViews(const Jobs::WorkspaceJobOutcome& outcome);

} // namespace Orvex::Native::Runtime
