// The hardware inventory "orvex-hardware.log": rewritten only when the hardware facts
// change or the file is missing.

#include "runtime/ops/OperationsService.h"

#include "foundation/platform/ProcessFacts.h"

#include <algorithm>
#include <system_error>

namespace Orvex::Native::Runtime::Ops
{

// Returns true when the file is up to date or has been rewritten, and false after a stop, a failed
// write or an exception. The caller keeps lastFacts between calls; it is what the next call
// compares with.
bool OperationsService::RefreshHardwareSnapshot(const std::shared_ptr<HardwareFactsProvider>& provider,
                                                std::vector<Platform::Foundation::HardwareDiagnosticFact>& lastFacts,
                                                Core::Threading::StopToken stop) const
{
    try
    {
        std::vector<Platform::Foundation::HardwareDiagnosticFact> facts =
            Platform::Foundation::ReadHardwareDiagnosticFacts();
        // Both the pointer and the function in it may be empty; the inventory then holds the
        // platform's facts alone.
        if (provider && *provider && !stop.StopRequested())
        {
            std::vector<Platform::Foundation::HardwareDiagnosticFact> session = (*provider)(stop);
            facts.insert(facts.end(), std::make_move_iterator(session.begin()), std::make_move_iterator(session.end()));
        }
        // A stop may have left the session facts out or cut them short. Going on could replace a
        // full inventory with a partial one.
        if (stop.StopRequested())
        {
            return false;
        }
        // Label, then value, by code units: the order the platform's facts come in, so
        // that a mere change of enumeration order rewrites nothing.
        std::sort(facts.begin(), facts.end(),
                  [](const auto& a, const auto& b)
                  { return a.label != b.label ? a.label < b.label : a.value < b.value; });
        const std::filesystem::path path = paths.logs / kHardwareSnapshotFileName;
        std::error_code error;
        // An error while looking for the file counts as missing, so the file is written again even
        // with equal facts.
        if (facts == lastFacts && std::filesystem::is_regular_file(path, error))
        {
            return true;
        }

        OperationsSnapshot snapshot;
        snapshot.paths = paths;
        snapshot.facts.push_back({L"Application", L"Product", config.productName});
        snapshot.facts.push_back({L"Application", L"Version", config.productVersion});
        for (const auto& fact : facts)
        {
            snapshot.facts.push_back({L"Hardware", fact.label, fact.value});
        }
        // Free memory and disk space change all the time, so they are added after the comparison
        // and never cause a rewrite. The file shows them as they were when it was last written.
        const Platform::Foundation::MemoryUsage memory = Platform::Foundation::QueryMemoryUsage();
        if (memory.systemAvailable)
        {
            snapshot.facts.push_back(
                {L"Resources", L"Available system memory bytes", std::to_wstring(memory.availableMemoryBytes)});
        }
        // If the volume can't be queried, only this fact is left out.
        const std::filesystem::space_info space = std::filesystem::space(paths.applicationData, error);
        if (!error)
        {
            snapshot.facts.push_back(
                {L"Resources", L"Application volume available bytes", std::to_wstring(space.available)});
        }
        // On failure lastFacts keeps its old content, so changed facts still differ at the next
        // call and are tried again.
        if (WriteWideTextFileAtomically(path, BuildDiagnosticReportContent(snapshot, false), stop).Failed())
        {
            return false;
        }
        // Must be read before the move below fills lastFacts; it only chooses between "saved" and
        // "refreshed" in the log.
        const bool first = lastFacts.empty();
        lastFacts = std::move(facts);
        CrashDumpService::AppendDiagnosticEvent(DiagnosticLogLevel::Info, L"Diagnostics",
                                                first ? L"Hardware inventory saved to orvex-hardware.log."
                                                      : L"Hardware inventory refreshed in orvex-hardware.log.");
        return true;
    }
    catch (...)
    {
        return false;
    }
}

} // namespace Orvex::Native::Runtime::Ops
