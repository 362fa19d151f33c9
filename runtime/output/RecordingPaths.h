#pragma once

#include "runtime/output/OutputResult.h"
#include "runtime/output/OutputSessionRecords.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// The files a recording or a broadcast backup will write, chosen before it starts so
// that no two outputs of this process write one file and no recording overwrites one
// it may not; the backup and delay settings of a broadcast; the stop time-out of a
// broadcast that must drain. Only folders and files are inspected, nothing written.
namespace Orvex::Native::Output
{

using ReservedOutputPaths = std::vector<std::filesystem::path>;

// The limits of the buffer that holds a delayed broadcast's packets; 0 and 0 without
// a delay.
struct BroadcastDelayBufferPlan
{
    std::uint64_t byteCapacity = 0;
    std::uint32_t itemCapacity = 0;
};

std::wstring NormalizeBroadcastBackupFormat(std::wstring_view format);
bool IsSupportedBroadcastBackupFormat(std::wstring_view format);
bool BroadcastBackupPathIsReserved(const std::filesystem::path& path, const ReservedOutputPaths* reserved);

// Show.mkv gives Show-{chunk}.mkv beside it; chunk n replaces every "{chunk}" by n
// with at least five digits.
std::filesystem::path ComposeRecordingChunkPathPattern(const std::filesystem::path& path);
std::filesystem::path RecordingChunkPathAt(const std::filesystem::path& pattern, std::uint64_t chunk);

// The first free recording path of ordinals 1..9999 (without chunk number), or empty
// when none can be used or the folder cannot be examined.
std::filesystem::path ComposeRecordingOutputPath(const RecordingSessionConfig& config,
                                                 const ReservedOutputPaths* reserved);
// A backup path made unique by time, process and a process-wide ordinal; empty when
// every variant is reserved.
std::filesystem::path ComposeBroadcastBackupOutputPath(const StreamingSessionConfig& config,
                                                       const ReservedOutputPaths* reserved);

OutputResult PrepareRecordingForStart(OutputSessionSnapshot& snapshot, const ReservedOutputPaths& reserved);
void PrepareBroadcastBackupForStart(OutputSessionSnapshot& snapshot);
void PrepareBroadcastBackupForStartInternal(OutputSessionSnapshot& snapshot, const ReservedOutputPaths* reserved);
OutputResult ResolveBroadcastBackupTarget(StreamingSessionConfig& config);

// The delay buffer budget, or false when it is invalid (overflow, zero rates, over
// 504 MiB or 131,072 items).
bool CalculateBroadcastDelayBudget(const StreamingSessionConfig& config, BroadcastDelayBufferPlan& plan) noexcept;
OutputResult ResolveBroadcastDelayBufferPlan(const StreamingSessionConfig& config, BroadcastDelayBufferPlan& plan);
std::int64_t BroadcastGracefulStopTimeout(const OutputSessionSnapshot& snapshot, std::int64_t requestedMs) noexcept;

} // namespace Orvex::Native::Output
