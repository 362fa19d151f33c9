#pragma once

// The capture of panel operation jobs (kind 77).

#include "orvex/runtime/replay.h"
#include "orvex/runtime/workspace_jobs.h"
#include "runtime/session/jobs/WorkspaceJobRequest.h"

#include <cstdint>

namespace Orvex::Native::Runtime
{

// Checks the payload record of the job's sub-kind, copies it with every text it uses,
// and stores in the request the call that runs the operation's export body when the
// job does. A refusal leaves the request's panel call as it was.
//
// Panel jobs never poll their cancel flag: a release with cancel stops a queued panel
// job only, and the stop at shutdown waits for a running one to end.
OrvexRuntimeStatus CaptureWorkspacePanelOperation(OrvexRuntimeHandle handle, const OrvexRuntimeWorkspaceJobArgs& job,
                                                  Jobs::WorkspaceJobRequest& request);

// The measure of panel results: 6 bytes per UTF-16 unit of a text, row tables at
// their rows' size, all within 16 MiB; a result beyond a limit throws
// std::length_error, which ends the job with code 8.
class PanelViewBytes
{
public:
    explicit PanelViewBytes(std::uint64_t recordBytes) : bytes_(recordBytes) {}

    void Text(const OrvexRuntimeOwnedString& text) { AddText(text.data == nullptr ? 0 : text.length); }
    void Text(const OrvexRuntimeTextView& text) { AddText(text.data == nullptr ? 0 : text.length); }
    // A row table of `count` rows of `rowBytes` each; `bound`, when not 0, is the row
    // count at which the view is too large.
    void Rows(const void* rows, std::uint64_t count, std::uint64_t rowBytes, std::uint64_t bound);
    std::uint64_t Bytes() const noexcept { return bytes_; }

private:
    void AddText(std::uint64_t units);
    void Add(std::uint64_t bytes);

    std::uint64_t bytes_;
};

// The measure of a replay export job's state: its texts, and 320 bytes and five texts
// per written file.
std::uint64_t PanelResultBytes(const OrvexRuntimeReplayExportJobSnapshot& snapshot);

} // namespace Orvex::Native::Runtime
