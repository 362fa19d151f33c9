/*
 * Stands in for the real input recordings, so that a buffer session can be taken through start,
 * close and continue without encoding anything. Start and Continue both end in Open, which writes
 * one file per input and lists it as live; Close turns the live list into finished segments and
 * empties it. Generations join without a gap, because each starts at the frame time where the
 * previous one ended. The test and the recordings share a script, whose mutex guards its flags and
 * counters.
 */
#pragma once

// Input recordings for replay buffer session tests: each input writes a small plain
// file per run generation and reports 30 frames of 30000/1001 for it, and a script
// tells them to refuse a start, a tap, a continuation or a close, or to hold a close.

#include "runtime/replay/ReplayBufferSession.h"
#include "runtime/replay/ReplayFolders.h"

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

namespace Orvex::Native::Replay::Testing
{

// One frame lasts 1001/30000 s, or 33,366,666.67 ns, rounded up to a whole nanosecond. Thirty of
// them make 1,001,000,010 ns, 10 ns more than the exact 1.001 s.
inline constexpr std::int64_t kFrame = 33'366'667;

// What the test tells the recordings to do, and what they report having done.
struct RecordingsScript
{
    // Held for each read or write of the fields below. To let a held Close go on, a test clears
    // holdClose under this mutex and then notifies `released`.
    std::mutex mutex;
    std::condition_variable released;
    bool failStart = false;
    bool failTaps = false;
    bool failContinue = false;
    bool holdClose = false;
    bool failClose = false;
    // True from the entry of Close until it is let go. It is the condition to check when waiting
    // on closeEntered, as a wait can wake without a notification.
    bool closing = false;
    int starts = 0;
    int closes = 0;
    int tapsRemoved = 0;
    std::condition_variable closeEntered;
};

// The script is held by reference and must outlive this object. Its mutex does not cover the lists
// kept here, so Live and MediaFiles must not overlap with a call that opens or closes files.
class FileRecordings final : public ReplayInputRecordings
{
public:
    explicit FileRecordings(RecordingsScript& script) : script_(script) {}

    ReplayResult Start(const ReplayBufferConfig&, const std::vector<ReplayCaptureInputSlot>& inputs,
                       const std::filesystem::path& sessionFolder, ReplayCaptureCounters& counters) override
    {
        {
            std::lock_guard lock(script_.mutex);
            // Counted before the refusal, so refused starts are included.
            ++script_.starts;
            if (script_.failStart)
            {
                return MakeReplayResult(ReplayErrorCode::StorageFailure, L"The test refused the start.");
            }
        }
        inputs_ = inputs;
        folder_ = sessionFolder;
        // Only the address is kept, so the counters must stay alive for as long as Continue may be
        // called.
        counters_ = &counters;
        return Open();
    }

    ReplayResult RegisterAudioTaps() override
    {
        std::lock_guard lock(script_.mutex);
        return script_.failTaps ? MakeReplayResult(ReplayErrorCode::OperationFailed, L"The audio graph refused a tap.")
                                : OkReplayResult();
    }

    void RemoveAudioTaps() noexcept override
    {
        std::lock_guard lock(script_.mutex);
        ++script_.tapsRemoved;
    }

    std::vector<ReplayBufferSegmentSnapshot> Close(std::uint32_t) noexcept override
    {
        std::unique_lock lock(script_.mutex);
        ++script_.closes;
        // Set before the notification, so a test woken by closeEntered finds it true. The wait
        // then gives up the mutex while it blocks, which lets the test take it to clear holdClose.
        script_.closing = true;
        script_.closeEntered.notify_all();
        script_.released.wait(lock, [this] { return !script_.holdClose; });
        script_.closing = false;
        std::vector<ReplayBufferSegmentSnapshot> closed;
        for (const ReplayLiveRecording& live : live_)
        {
            ReplayBufferSegmentSnapshot segment;
            segment.path = live.mediaPath;
            std::error_code ignored;
            // The overload with an error code does not throw when the file is gone. A throw would
            // end the process, since Close is noexcept.
            segment.sizeBytes = std::filesystem::file_size(live.mediaPath, ignored);
            segment.startTime = live.startTime;
            segment.endTime = live.startTime + kFrame * 30;
            segment.videoFrames = 30;
            segment.inputSlots = {live.slot};
            closed.push_back(segment);
        }
        // A second Close without a Continue between them returns no segments. The paths in files_
        // remain, so MediaFiles still lists closed files.
        live_.clear();
        return closed;
    }

    // Independent of what Close returned: with failClose set, the segments are still handed over
    // and only this result reports the failure.
    ReplayResult CloseFailure() noexcept override
    {
        std::lock_guard lock(script_.mutex);
        return script_.failClose ? MakeReplayResult(ReplayErrorCode::StorageFailure, L"The file could not be finished.")
                                 : OkReplayResult();
    }

    // Expects Close to have run, because Open adds to the live list without clearing it. A refusal
    // leaves the generation unchanged and writes no file.
    ReplayResult Continue() override
    {
        {
            std::lock_guard lock(script_.mutex);
            if (script_.failContinue)
            {
                return MakeReplayResult(ReplayErrorCode::StorageFailure, L"The test refused the next files.");
            }
        }
        return Open();
    }

    std::vector<ReplayLiveRecording> Live() const override { return live_; }

    std::vector<std::filesystem::path> MediaFiles() const override { return files_; }

private:
    ReplayResult Open()
    {
        // Never reset, so the file names of one object do not repeat, even after a second Start.
        ++generation_;
        for (const ReplayCaptureInputSlot& input : inputs_)
        {
            const std::filesystem::path inputFolder =
                ReplayInputStorageDirectory(folder_, input.storageFolder, input.slot);
            std::filesystem::create_directories(inputFolder);
            const std::filesystem::path path =
                inputFolder / ("stream-" + std::to_string(input.slot) + "-" + std::to_string(generation_) + ".avi");
            // The temporary stream closes at the end of this statement, so the five bytes are
            // written before Close asks for the file size.
            std::ofstream(path) << "media";
            files_.push_back(path);
            ReplayLiveRecording live;
            live.slot = input.slot;
            live.mediaPath = path;
            // Generation 1 starts at 33,366,667 ns and generation 2 at 31 frames, 1,034,366,677
            // ns, which is the end time that Close gives generation 1.
            live.startTime = kFrame * (1 + 30 * (generation_ - 1));
            live.frameInterval = kFrame;
            live.videoFrames = 30;
            live_.push_back(live);
        }
        // One span serves all inputs, as they share the same times.
        counters_->RecordSpan(kFrame * (1 + 30 * (generation_ - 1)), kFrame * (1 + 30 * generation_));
        return OkReplayResult();
    }

    RecordingsScript& script_;
    std::vector<ReplayCaptureInputSlot> inputs_;
    std::filesystem::path folder_;
    ReplayCaptureCounters* counters_ = nullptr;
    std::vector<ReplayLiveRecording> live_;
    std::vector<std::filesystem::path> files_;
    int generation_ = 0;
};

inline ReplayCaptureInputSlot Input(std::uint32_t slot)
{
    ReplayCaptureInputSlot input;
    input.slot = slot;
    input.visualFeed.kind = 3;
    input.visualFeed.sceneId = L"scene-" + std::to_wstring(slot);
    return input;
}

// A run of inputs 1 and 2 at 640 x 360, 30000/1001, into `folder`/replay.
inline ReplayBufferConfig ScriptedRunConfig(const std::filesystem::path& folder)
{
    ReplayBufferConfig config;
    config.kind = kReplayBufferKind;
    config.sessionName = L"col_1";
    config.recordingFolder = folder / "replay";
    config.recordingFeed.kind = 2;
    config.width = 640;
    config.height = 360;
    config.fpsNumerator = 30000;
    config.fpsDenominator = 1001;
    config.quality = 2;
    config.maxBytes = kReplayMinimumMaxBytes;
    config.estimatedBytesPerSecond = 1'000'000;
    config.mediaFileDurationSeconds = 1200;
    config.recordingBufferSeconds = 2;
    config.inputs = {Input(1), Input(2)};
    // Gives each input a settings entry with the same slot and scene. A test that adds inputs
    // later has to add their entries itself.
    for (const ReplayCaptureInputSlot& input : config.inputs)
    {
        config.settings.inputs.push_back({input.slot, input.visualFeed.sceneId, {}, {}});
    }
    return config;
}

} // namespace Orvex::Native::Replay::Testing
