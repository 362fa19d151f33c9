// Records the test program picture live into a file until it is killed, printing the
// recorded media time in milliseconds whenever it grows by a frame:
//   mux_recorder <ffmpeg runtime folder> <file> [custom muxer arguments...]

#include "tests/output/MuxSessionHarness.h"

#include <cstdio>

int main(int argc, char** argv)
{
    using namespace Orvex::Tests::Output::Mux;
    if (argc < 3)
    {
        return 2;
    }
    OutputSessionSnapshot snapshot = RecordingSnapshot(argv[2]);
    snapshot.renderProfile.keyframeIntervalSeconds = 2;
    for (int i = 3; i < argc; ++i)
    {
        const std::string argument = argv[i];
        snapshot.customMuxerArgumentList.emplace_back(argument.begin(), argument.end());
    }
    Harness harness;
    FfmpegMuxSession session(StartConfig(snapshot, harness, false, argv[1]));
    if (session.Start().Failed())
    {
        return 1;
    }
    std::uint64_t reported = 0;
    while (session.Snapshot().state == OutputSessionState::Running)
    {
        const std::uint64_t media = session.Snapshot().mediaDurationNs / 1'000'000;
        if (media != reported)
        {
            reported = media;
            std::printf("%llu\n", static_cast<unsigned long long>(media));
            std::fflush(stdout);
        }
        std::this_thread::sleep_for(10ms);
    }
    return 1;
}
