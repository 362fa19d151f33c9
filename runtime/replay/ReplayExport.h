#pragma once

// A replay export writes its plan: for every group one finite recording whose picture
// is read frame by frame from the recorded segments as GPU frames (composed through
// the graphics session where two items overlap) and whose sound is rebuilt along the
// same timeline.

#include "runtime/av/GpuContextLease.h"
#include "runtime/output/OutputResult.h"
#include "runtime/replay/ReplayExportPlan.h"
#include "runtime/replay/ReplayResult.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Orvex::Native::Graphics
{
class GraphicsSession;
} // namespace Orvex::Native::Graphics

namespace Orvex::Native::Replay
{

struct ReplayExportFileSnapshot
{
    std::filesystem::path path;
    std::wstring eventId;
    std::wstring clipId;
    std::wstring playlistId;
    std::wstring playlistItemId;
    std::uint64_t videoFrames = 0;
    std::uint64_t audioBlocks = 0;
    std::uint64_t videoBytes = 0;
    std::uint64_t audioBytes = 0;
};

struct ReplayExportResult
{
    ReplayResult result;
    // Every finished file in export order, kept when a later one fails.
    std::vector<ReplayExportFileSnapshot> files;
    std::uint64_t videoFrames = 0;
    std::uint64_t audioBlocks = 0;
    std::uint64_t videoBytes = 0;
    std::uint64_t audioBytes = 0;
};

// What an export runs on: the FFmpeg folder of the output layer (none while there is
// no output coordinator, which makes the export unavailable), the graphics session
// that composes transitions, and its GPU context.
struct ReplayExportServices
{
    std::optional<std::filesystem::path> ffmpegFolder;
    Graphics::GraphicsSession* graphics = nullptr;
    std::function<Core::GpuContextLease()> gpuContext;
};

ReplayExportResult RunReplayExport(ReplayExportRequest request, const ReplayExportServices& services);

// A replay failure as the output layer reports it: 1, 2, 3 and 8 kept, 4 as 2, 7 as 4,
// everything else 6; the message and native error carry over.
Output::OutputResult ReplayToOutputResult(const ReplayResult& result);

} // namespace Orvex::Native::Replay
