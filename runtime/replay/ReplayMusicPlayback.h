#pragma once

// The music bed under a replay on program: one music file decoded on a worker thread
// of its own, cut into 20 ms chunks and fed in real time to the audio mix as the input
// "ReplayPlayback:Music", looping until it is stopped.

#include "runtime/replay/ReplayResult.h"

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string_view>
#include <thread>

namespace Orvex::Native::Audio
{
class AudioGraphSession;
}

namespace Orvex::Native::Replay
{

inline constexpr std::wstring_view kReplayMusicAudioInputId = L"ReplayPlayback:Music";

struct ReplayMusicPlaybackConfig
{
    Audio::AudioGraphSession* audio_graph = nullptr;
    std::filesystem::path ffmpeg_runtime_path;
    std::filesystem::path music_path;
    double volume_percent = 75.0;
};

struct ReplayMusicPlaybackRuntimeSnapshot
{
    bool active = false;
    std::filesystem::path music_path;
    double volume_percent = 75.0;
    ReplayResult last_error;
};

// How the worker cuts the mix rate into chunks: a fiftieth of a second, at least one
// frame, its duration rounded to nanoseconds.
struct ReplayMusicChunkGeometry
{
    std::uint32_t frames = 1;
    std::uint64_t samples = 1;
    std::int64_t duration_ns = 0;
};
ReplayMusicChunkGeometry ReplayMusicChunks(std::uint32_t sampleRate, std::uint32_t channels) noexcept;

// Not finite gives 75, the rest is held to 0..100.
double SanitizeReplayMusicVolume(double volume) noexcept;

class ReplayMusicPlaybackSession
{
public:
    ReplayMusicPlaybackSession() = default;
    ~ReplayMusicPlaybackSession();
    ReplayMusicPlaybackSession(const ReplayMusicPlaybackSession&) = delete;
    ReplayMusicPlaybackSession& operator=(const ReplayMusicPlaybackSession&) = delete;

    // Starts the file, or with the same graph and file already playing only changes
    // the level; the worker's failures arrive later in the snapshot.
    ReplayResult Start(ReplayMusicPlaybackConfig config);
    // Stops the worker and waits for it; safe when idle.
    void Stop() noexcept;
    ReplayMusicPlaybackRuntimeSnapshot Snapshot() const;

private:
    void SetLastError(ReplayResult failure);
    void WorkerMain(ReplayMusicPlaybackConfig config);
    void MarkIdleLocked() noexcept;

    mutable std::mutex mutex_;
    std::thread worker_;
    bool stop_requested_ = false;
    bool active_ = false;
    Audio::AudioGraphSession* audio_graph_ = nullptr;
    std::filesystem::path music_path_;
    double volume_percent_ = 75.0;
    ReplayResult last_error_;
};

} // namespace Orvex::Native::Replay
