#pragma once

// The recording a crash test interrupts and then takes up again: one replay input of
// prepared surface frames, recorded into `folder` by a replay buffer session.

#include "runtime/replay/ReplayMuxInputRecordings.h"
#include "tests/output/SurfaceFrames.h"

#include <atomic>
#include <filesystem>
#include <memory>

namespace Orvex::Tests::Replay
{

inline Orvex::Native::Replay::ReplayInputRecordingsFactory CrashRecordingFactory(std::filesystem::path ffmpegFolder)
{
    namespace R = Orvex::Native::Replay;
    auto frames = std::make_shared<std::atomic<std::uint64_t>>(0);
    R::ReplayMuxRecordingsConfig config;
    config.dependencies = [ffmpegFolder]
    {
        Orvex::Native::Output::OutputDependencySnapshot dependencies;
        dependencies.ffmpegAvailable = true;
        dependencies.ffmpegPath = ffmpegFolder;
        return std::optional(dependencies);
    };
    config.captureFrame = [frames](const Orvex::Native::Graphics::DisplayFeedDescriptor&, const std::wstring&,
                                   std::uint32_t width, std::uint32_t height)
    { return Orvex::Tests::Output::SurfaceFrame(width, height, (*frames)++); };
    config.gpuContext = [] { return Orvex::Tests::Output::StandInLease(); };
    return R::MakeReplayMuxInputRecordingsFactory(std::move(config));
}

inline Orvex::Native::Replay::ReplayBufferConfig CrashRecordingRun(const std::filesystem::path& folder)
{
    namespace R = Orvex::Native::Replay;
    R::ReplayBufferConfig run;
    run.kind = R::kReplayBufferKind;
    run.sessionName = L"crash";
    run.recordingFolder = folder;
    run.recordingFeed.kind = 2;
    run.width = 320;
    run.height = 180;
    run.fpsNumerator = 30;
    run.fpsDenominator = 1;
    run.quality = 1;
    run.maxBytes = R::kReplayMinimumMaxBytes;
    run.estimatedBytesPerSecond = 100'000;
    run.mediaFileDurationSeconds = 1200;
    run.recordingBufferSeconds = 2;
    R::ReplayCaptureInputSlot input;
    input.slot = 1;
    input.visualFeed.kind = 3;
    input.visualFeed.sceneId = L"scene-1";
    run.inputs = {input};
    run.settings.inputs.push_back({1, L"scene-1", {}, {}});
    return run;
}

} // namespace Orvex::Tests::Replay
