#pragma once

// What one replay recording run is asked to record: the session, its picture and
// sound, its storage budget and segment length, and the inputs with their storage
// folders. Checked as a whole before a run starts.

#include "runtime/replay/ReplayResult.h"
#include "runtime/replay/ReplaySessionSettings.h"

#include "runtime/graphics/renderstate/DisplayRecords.h"
#include "runtime/output/OutputSessionRecords.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Orvex::Native::Replay
{

inline constexpr std::uint32_t kReplayBufferKind = 1;
inline constexpr std::uint32_t kInstantReplayKind = 2;
inline constexpr std::uint64_t kReplayMinimumMaxBytes = 67'108'864;
inline constexpr std::uint64_t kReplayMaximumMaxBytes = 2'199'023'255'552;
inline constexpr std::uint32_t kInstantReplayMaximumRetentionSeconds = 86'400;
inline constexpr std::size_t kReplayMaximumInputs = 4'096;

// Recorder states a session publishes.
inline constexpr std::uint32_t kReplayRecorderStarting = 2;
inline constexpr std::uint32_t kReplayRecorderRecording = 3;
inline constexpr std::uint32_t kReplayRecorderStopping = 4;
inline constexpr std::uint32_t kReplayRecorderStopped = 5;
inline constexpr std::uint32_t kReplayRecorderFailed = 6;

struct ReplayCaptureAudioRoute
{
    // 0 none, 1 the listed audio sources, 2 one audio bus.
    std::uint32_t routeKind = 0;
    std::vector<std::wstring> audioSourceIds;
    std::uint32_t busIndex = 0;
};

struct ReplayCaptureInputSlot
{
    // 1 and up for configured inputs; 0 only for the program input made from the
    // recording feed.
    std::uint32_t slot = 0;
    Graphics::DisplayFeedDescriptor visualFeed;
    ReplayCaptureAudioRoute audioRoute;
    // Empty: the main recording folder.
    std::filesystem::path storageFolder;
};

using ReplaySegmentReleaseCheck = std::function<ReplayResult(const std::vector<std::filesystem::path>&)>;

struct ReplayBufferConfig
{
    std::uint32_t kind = 0;
    std::wstring sessionName;
    std::filesystem::path recordingFolder;
    Graphics::DisplayFeedDescriptor recordingFeed;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t fpsNumerator = 0;
    std::uint32_t fpsDenominator = 0;
    std::uint32_t quality = 1;
    bool useLayoutSettings = false;
    Output::OutputRenderProfileConfig renderProfile;
    bool recordAudio = false;
    // Instant replay only: seconds of media kept.
    std::uint32_t retentionSeconds = 0;
    std::uint64_t maxBytes = 0;
    std::uint64_t estimatedBytesPerSecond = 0;
    // Free space every storage folder keeps; 0 skips the check.
    std::uint64_t lowDiskReserveBytes = 0;
    bool allowStorageCleanup = false;
    std::uint32_t mediaFileDurationSeconds = 0;
    std::uint32_t recordingBufferSeconds = 0;
    // Asked before old segment files are deleted.
    ReplaySegmentReleaseCheck segmentReleaseCheck;
    bool resumeExistingSession = false;
    bool allowProgramOnly = false;
    std::vector<ReplayCaptureInputSlot> inputs;
    ReplaySessionSettingsSnapshot settings;
};

// The first rule the configuration breaks, in the order a run start checks them, or
// success. `started`: the session that would record is started; `hasAudioGraph`: a
// recording with audio has a mix graph to tap.
ReplayResult ValidateReplayBufferConfig(const ReplayBufferConfig& config, bool started, bool hasAudioGraph);

// The folder a run records into: the recording folder itself for the replay buffer;
// for instant replay a new folder per run under "buffers" named by the session
// (letters, digits, "-" and "_" kept, other characters "_", "default" when nothing
// is left) and the Unix time in milliseconds.
std::filesystem::path ReplayBufferSessionFolder(const ReplayBufferConfig& config, std::int64_t unixMilliseconds);

// A name as a folder name: ASCII letters, digits, "-" and "_" kept, every other
// character "_", "default" for an empty name.
std::wstring ReplayFolderNameOf(std::wstring_view text);

// True when the smallest free space of the run's storage folders (each input's
// folder or the recording folder, each volume path once) is below `reserveBytes`,
// or when a folder cannot be measured (`errorCode` then holds the system error).
bool ReplayStorageIsLow(const ReplayBufferConfig& config, std::uint64_t reserveBytes, std::uint64_t* availableBytes,
                        unsigned& errorCode);

} // namespace Orvex::Native::Replay
