/*
 * Turns operations figures into records of borrowed views. Both populate functions work alike:
 * open a text scope on the owner, copy the input into the owner, build a local record from that
 * copy, and assign it to the caller's record last, so a throw on the way leaves that record as it
 * was. The record points back at its owner, which must outlive each use of the record's texts and
 * fact array.
 */
#include "runtime/abi/views/OperationsViews.h"

#include "foundation/text/Paths.h"
#include "runtime/abi/views/RuntimeAbiTextScope.h"

#include <cstring>

namespace Orvex::Native::Runtime
{

namespace
{

std::uint32_t ViewSeverity(Ops::OperationsSeverity severity) noexcept
{
    const auto value = static_cast<std::uint32_t>(severity);
    // Only 1 and 2 pass through; a value such as 3 comes out as 0, so the host sees nothing
    // outside 0 to 2.
    return value == 1 || value == 2 ? value : 0;
}

} // namespace

void PopulateOperationsSnapshotView(const Ops::OperationsSnapshot& snapshot, OwnedOperationsSnapshot& owner,
                                    OrvexRuntimeOpsSnapshot& record)
{
    // The scope opens first, because MakeTextView throws for a non-empty text without a current
    // owner; opening it also clears the texts of an earlier fill.
    RuntimeAbiTextScope scope(owner.texts);
    owner.snapshot = snapshot;
    const Ops::OperationsPaths& paths = owner.snapshot.paths;
    // The fixed indexes 0 to 4 below rely on this order, so a folder inserted in the middle would
    // shift the texts of those after it.
    owner.folders = {Core::Paths::ToWideText(paths.applicationRoot), Core::Paths::ToWideText(paths.applicationData),
                     Core::Paths::ToWideText(paths.logs), Core::Paths::ToWideText(paths.crashDumps),
                     Core::Paths::ToWideText(paths.diagnosticReports)};
    owner.facts.clear();
    owner.facts.reserve(owner.snapshot.facts.size());
    for (const Ops::OperationsFact& fact : owner.snapshot.facts)
    {
        OrvexRuntimeOpsFactView view{};
        view.size = sizeof(OrvexRuntimeOpsFactView);
        view.category = MakeTextView(fact.category);
        view.name = MakeTextView(fact.name);
        view.value = MakeTextView(fact.value);
        view.severity = ViewSeverity(fact.severity);
        view.factCode = fact.factCode;
        owner.facts.push_back(view);
    }
    OrvexRuntimeOpsSnapshot filled{};
    filled.size = sizeof(OrvexRuntimeOpsSnapshot);
    filled.applicationRoot = MakeTextView(owner.folders[0]);
    filled.applicationData = MakeTextView(owner.folders[1]);
    filled.logs = MakeTextView(owner.folders[2]);
    filled.crashDumps = MakeTextView(owner.folders[3]);
    filled.diagnosticReports = MakeTextView(owner.folders[4]);
    // Taken after the loop, when the vector no longer grows and its address is final.
    filled.facts = owner.facts.empty() ? nullptr : owner.facts.data();
    filled.factCount = owner.facts.size();
    filled.owner = &owner;
    record = filled;
}

void PopulatePerformanceSnapshotView(const Ops::OperationsPerformanceSnapshot& snapshot,
                                     OwnedOperationsPerformanceSnapshot& owner,
                                     OrvexRuntimeOpsPerformanceSnapshot& record)
{
    RuntimeAbiTextScope scope(owner.texts);
    owner.snapshot = snapshot;
    const Ops::OperationsPerformanceSnapshot& copy = owner.snapshot;
    const Ops::MemoryPolicySnapshot& memory = copy.memory;
    OrvexRuntimeOpsPerformanceSnapshot filled{};
    filled.size = sizeof(OrvexRuntimeOpsPerformanceSnapshot);
    filled.processCpuText = MakeTextView(copy.cpuUsage);
    filled.gpuMemoryText = MakeTextView(copy.gpuMemoryUsage);
    filled.frameRateText = MakeTextView(copy.renderFrameRate);
    filled.usageEvaluated = memory.usageEvaluated ? 1U : 0U;
    filled.informationComplete = memory.informationComplete ? 1U : 0U;
    const auto level = static_cast<std::uint32_t>(memory.level);
    // Levels 1 to 4 are kept and the rest read 0, so a 5 becomes 0. A negative value would turn
    // into a large one in the unsigned cast, which the upper bound catches.
    filled.memoryLevel = level >= 1 && level <= 4 ? level : 0;
    filled.memorySeverity = ViewSeverity(memory.severity);
    filled.processFootprintBytes = memory.processFootprintBytes;
    filled.residentBytes = memory.residentBytes;
    filled.physicalMemoryBytes = memory.physicalMemoryBytes;
    filled.availableMemoryBytes = memory.availableMemoryBytes;
    filled.limitBytes = memory.limitBytes;
    filled.usageBasisPoints = memory.usageBasisPoints;
    filled.memorySummary = MakeTextView(memory.summary);
    filled.usageText = MakeTextView(memory.usageText);
    filled.limitText = MakeTextView(memory.limitText);
    filled.workingMemoryText = MakeTextView(memory.workingMemoryText);
    filled.availableMemoryText = MakeTextView(memory.availableMemoryText);
    filled.processMemoryAvailable = memory.processMemoryAvailable ? 1U : 0U;
    filled.systemMemoryAvailable = memory.systemMemoryAvailable ? 1U : 0U;
    filled.owner = &owner;
    record = filled;
}

} // namespace Orvex::Native::Runtime
