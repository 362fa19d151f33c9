// Records one replay input into the folder of its first argument, with the FFmpeg of
// its second, until it is killed;
// prints "recording" once the recording runs, or the refusal and exits 1.

#include "runtime/audio/AudioGraphSession.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/replay/ReplayBufferSession.h"
#include "tests/replay/support/ReplayCrashRecording.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

int main(int argc, char** argv)
{
    namespace R = Orvex::Native::Replay;
    if (argc != 3)
    {
        return 2;
    }
    Orvex::Native::Graphics::GraphicsSession graphics;
    Orvex::Native::Audio::AudioGraphSession audio;
    R::ReplayBufferSession session;
    R::ReplayBufferSessionConfig config;
    config.applicationRoot = L"/opt/orvex";
    config.graphics = &graphics;
    config.audioGraph = &audio;
    config.recordings = Orvex::Tests::Replay::CrashRecordingFactory(argv[2]);
    if (session.Start(std::move(config)).Failed())
    {
        std::puts("session refused");
        return 1;
    }
    const R::ReplayResult started = session.StartBuffer(Orvex::Tests::Replay::CrashRecordingRun(argv[1]));
    if (started.Failed())
    {
        std::printf("%ls\n", started.message.c_str());
        std::fflush(stdout);
        return 1;
    }
    std::puts("recording");
    std::fflush(stdout);
    for (;;)
    {
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
}
