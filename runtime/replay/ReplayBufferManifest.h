#pragma once

// The binary manifest "session.oxrbmanifest" of a replay session folder: session
// name, recorded feed and format, budget, recorder state, totals, the session's
// replay settings and every segment file. Written through a ".writing" file that
// atomically replaces the manifest; read back with every check.

#include "runtime/replay/ReplayCatalog.h"
#include "runtime/replay/ReplayResult.h"
#include "runtime/replay/ReplaySessionSettings.h"

#include "runtime/graphics/renderstate/DisplayRecords.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace Orvex::Native::Replay
{

inline constexpr std::string_view kReplayManifestMagic{"ORVEX_REPLAY_MANIFEST_V3\n", 25};
inline constexpr std::uint32_t kReplayManifestVersion = 12;
inline constexpr std::uint64_t kReplayManifestMaxSegments = 100'000;
inline constexpr std::uint64_t kReplayManifestMaxInputs = 4'096;

struct ReplayBufferManifest
{
    // Not stored; the reader sets it to the path it read. Empty: sessionFolder /
    // "session.oxrbmanifest".
    std::filesystem::path manifestPath;
    // Stored, but the reader takes the folder of the path it read.
    std::filesystem::path sessionFolder;
    std::wstring sessionName;
    Graphics::DisplayFeedDescriptor recordingFeed;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t fpsNumerator = 0;
    std::uint32_t fpsDenominator = 0;
    bool recordAudio = false;
    std::uint64_t maxBytes = 0;
    std::uint32_t retentionSeconds = 0;
    std::uint32_t mediaFileDurationSeconds = 0;
    std::uint32_t state = 0;
    std::uint64_t totalBytes = 0;
    std::uint64_t segmentVideoFrames = 0;
    std::uint64_t segmentAudioBlocks = 0;
    std::uint64_t droppedFrames = 0;
    std::uint64_t droppedAudioBlocks = 0;
    std::int64_t earliestCapturedTime = 0;
    std::int64_t latestCapturedTime = 0;
    std::vector<ReplayBufferSegmentSnapshot> segments;
    ReplaySessionSettingsSnapshot settings;
};

struct ReplayManifestReadResult
{
    ReplayResult result;
    ReplayBufferManifest manifest;
};

// Even 320..7680 × even 180..4320, 1..240000 / 1..1001 at most 240 fps, quality 1 or 2.
bool IsValidReplayRecordingFormat(std::uint32_t width, std::uint32_t height, std::uint32_t fps_numerator,
                                  std::uint32_t fps_denominator, std::uint32_t quality);

ReplayManifestReadResult ReadReplayBufferManifest(const std::filesystem::path& manifest_path);

// Refuses, before touching any file, every manifest its reader would refuse; the
// previous manifest stays whole unless the new one replaces it.
ReplayResult WriteReplayBufferManifest(const ReplayBufferManifest& manifest);

ReplayResult QueryReplayBufferManifestPresence(const std::filesystem::path& manifest_path, bool& present);

// Promotes a valid ".writing" file left beside a missing manifest.
ReplayResult RecoverInterruptedReplayBufferManifestWrite(const std::filesystem::path& manifest_path);

} // namespace Orvex::Native::Replay
