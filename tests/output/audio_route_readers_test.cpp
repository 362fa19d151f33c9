/*
 * Checks that route readers registered on a running audio graph deliver blocks from a tap of their
 * own, and that such a reader can feed the audio track of a recording. The first test reads one
 * block through each of four routes, then stops the graph, and finally registers without a graph,
 * to see reads fail without side effects. The second plugs a reader into a mux session and
 * compares the finished file with the session's clock. Blocks appear at the graph's own pace, so
 * reads are retried until one is ready.
 */
#include "runtime/audio/AudioGraphSession.h"
#include "runtime/output/OutputAudioRouteReaders.h"
#include "tests/output/MuxSessionHarness.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace
{

using namespace Orvex::Tests::Output::Mux;
namespace Audio = Orvex::Native::Audio;

// The mix graph at 48 kHz stereo, mixing silence until inputs arrive.
struct RunningGraph
{
    Audio::AudioGraphSession graph;
    RunningGraph() { graph.Start(Audio::AudioGraphConfig{}); }
    // The first test has already stopped the graph by itself, so Stop can run a second time here.
    ~RunningGraph() { graph.Stop(); }
};

OutputAudioRouteConfig Route(std::uint32_t track, std::wstring bus, std::wstring input = {})
{
    OutputAudioRouteConfig route;
    route.trackNumber = track;
    route.busId = std::move(bus);
    route.inputId = std::move(input);
    return route;
}

TEST(OutputAudioRouteReaders, EachRouteReadsItsOwnTapOnItsBusOrInput)
{
    RunningGraph running;
    Audio::AudioInputDescriptor mic;
    mic.id = L"mic";
    mic.format = running.graph.Snapshot().format;
    running.graph.RegisterInput(mic);
    OutputSessionSnapshot snapshot = RecordingSnapshot({});
    // Letters map to bus indexes in either case: master is 0, B is 2, c is 3 and D is 4. Only the
    // last route names a real input, so three of the four count as output taps.
    snapshot.audioRoutes = {Route(1, L"master"), Route(2, L"B"), Route(3, L"c", L"   "), Route(4, L"D", L"mic")};
    std::vector<OutputAudioRouteReader> readers;
    RegisterOutputAudioRouteReaders(&running.graph, snapshot, readers);

    ASSERT_EQ(readers.size(), 4u);
    // The track number is part of the tap id and sets the taps of one session apart.
    EXPECT_EQ(readers[0].tapId, L"output:rec1-track-1");
    EXPECT_EQ(readers[2].tapId, L"output:rec1-track-3");
    EXPECT_EQ(readers[1].route.busId, L"B");
    EXPECT_EQ(readers[0].format.sampleRate, 48000u);
    EXPECT_EQ(readers[0].format.channelCount, 2u);
    // A blank input id is no input: the route takes its bus.
    EXPECT_EQ(running.graph.Snapshot().registeredOutputTapCount, 3u);

    const std::uint32_t buses[] = {0, 2, 3};
    for (std::size_t i = 0; i < 3; ++i)
    {
        Audio::AudioOutputTapBlock block;
        ASSERT_TRUE(WaitFor([&] { return readers[i].read(block); })) << i;
        EXPECT_EQ(block.tapId, readers[i].tapId);
        EXPECT_EQ(block.bus, buses[i]);
        // Samples are interleaved stereo, so a block of 480 frames holds 960 of them.
        EXPECT_EQ(block.samples.size(), block.frameCount * 2);
    }
    // The input's own tap, labelled with the route's bus.
    Audio::AudioOutputTapBlock direct;
    ASSERT_TRUE(WaitFor([&] { return readers[3].read(direct); }));
    EXPECT_EQ(direct.tapId, L"output:rec1-track-4");
    EXPECT_EQ(direct.bus, 4u);
    EXPECT_EQ(direct.format.sampleRate, 48000u);
    EXPECT_EQ(direct.samples.size(), direct.frameCount * 2);

    // Without a running graph no block is ready: the readers leave the block alone.
    running.graph.Stop();
    Audio::AudioOutputTapBlock untouched;
    // Marker values, so that a reader which writes to the block and still returns false is
    // noticed.
    untouched.tapId = L"mine";
    untouched.frameCount = 7;
    for (const OutputAudioRouteReader& reader : readers)
    {
        EXPECT_FALSE(reader.read(untouched)) << reader.tapId;
    }
    EXPECT_EQ(untouched.tapId, L"mine");
    EXPECT_EQ(untouched.frameCount, 7u);

    std::vector<OutputAudioRouteReader> none;
    // A null graph still yields one reader per route; its reads fail.
    RegisterOutputAudioRouteReaders(nullptr, snapshot, none);
    Audio::AudioOutputTapBlock block;
    ASSERT_EQ(none.size(), 4u);
    EXPECT_FALSE(none[0].read(block));
}

TEST(OutputAudioRouteReaders, ARecordingTakesItsTrackFromTheMixGraphsMasterClock)
{
    const Orvex::Tests::TemporaryFolder folder;
    RunningGraph running;
    OutputSessionSnapshot snapshot = RecordingSnapshot(folder.Path() / "mixed.mkv");
    snapshot.audioRoutes = {Route(1, L"master")};
    std::vector<OutputAudioRouteReader> readers;
    RegisterOutputAudioRouteReaders(&running.graph, snapshot, readers);
    ASSERT_EQ(readers.size(), 1u);
    Harness harness;
    FfmpegMuxSessionStartConfig config = StartConfig(snapshot, harness, false);
    // The reader has to be in place before the configuration is moved into the session, which
    // pulls its audio through it.
    config.audioInputs[0].format = readers[0].format;
    config.audioInputs[0].reader = readers[0].read;
    FfmpegMuxSession session(std::move(config));
    ASSERT_TRUE(session.Start().Succeeded());
    ASSERT_TRUE(WaitFor([&] { return session.Snapshot().videoFramesSubmitted >= 45; }));
    const OutputResult stopped = session.Stop(30s);
    ASSERT_TRUE(stopped.Succeeded()) << std::string(stopped.message.begin(), stopped.message.end());
    // Taken after Stop, so the counts and the duration are final and can be held against the file.
    const OutputSessionSnapshot end = session.Snapshot();
    EXPECT_GT(end.audioBlocksSubmitted, 100u);
    const auto facts = Probe(folder.Path() / "mixed.mkv");
    EXPECT_EQ(facts.at("audio.codec"), "aac");
    // The graph's audio lands on the session clock beside the picture.
    EXPECT_NEAR(Number(facts, "duration"), static_cast<double>(end.mediaDurationNs) / 1e9, 0.25);
}

} // namespace
