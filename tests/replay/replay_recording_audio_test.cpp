// The sound of a replay input's recording: the taps it reads, and the blocks its audio
// provider makes of what they deliver.

#include "runtime/audio/AudioGraphRecords.h"
#include "runtime/replay/ReplayRecordingAudio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

namespace Orvex::Native::Replay
{
namespace
{

// Tap blocks handed out in order, per tap id.
struct ScriptedTaps
{
    std::map<std::wstring, std::deque<ReplayCapturedTapBlock>> blocks;

    // The reader keeps a pointer to this object, so it must outlive the providers using it. Blocks
    // queued after a provider is built are still seen by its next read.
    ReplayTapReader Reader()
    {
        return [this](const ReplayAudioCaptureTapBinding& binding, ReplayCapturedTapBlock& block)
        {
            // Indexing creates an empty queue for an unknown id, so a tap that was never scripted
            // reads as one with no block yet.
            std::deque<ReplayCapturedTapBlock>& queue = blocks[binding.tapId];
            if (queue.empty())
            {
                return false;
            }
            block = std::move(queue.front());
            queue.pop_front();
            return true;
        };
    }
};

// A stereo 48 kHz float block of `frames` frames whose samples count up from `first`.
ReplayCapturedTapBlock Block(std::uint64_t frames, float first = 1.0f, std::uint32_t rate = 48'000,
                             std::uint32_t channels = 2, std::uint32_t bytesPerSample = 4)
{
    ReplayCapturedTapBlock block;
    // The samples are floats whatever bytesPerSample says; the 16-bit case differs in the
    // descriptor alone.
    block.format = {sizeof(OrvexRuntimeAudioFormatDescriptor),
                    ORVEX_RUNTIME_AUDIO_SAMPLE_FORMAT_FLOAT32_INTERLEAVED,
                    channels,
                    rate,
                    channels,
                    1,
                    bytesPerSample};
    block.frameCount = frames;
    // The start time is taken from `first` as well, in units of 1/48000 second: Block(480, 5.0f)
    // starts at frame 5. Tests that need two taps in one quantum therefore set the time with At.
    block.presentationTime = {sizeof(OrvexRuntimeMediaTime), 0, static_cast<std::int64_t>(first), 1, 48'000, 0, 0};
    for (std::uint64_t i = 0; i < frames * channels; ++i)
    {
        // Samples are interleaved, so stereo frame k holds first + 2k and first + 2k + 1. With
        // first = 1, frame 1 holds 3 and 4.
        block.samples.push_back(first + static_cast<float>(i));
    }
    return block;
}

// The block of the mix quantum that starts at `frame`.
ReplayCapturedTapBlock At(std::int64_t frame, ReplayCapturedTapBlock block)
{
    block.presentationTime.value = frame;
    return block;
}

// Makes bus tap bindings that differ in their id alone, which is also the key the scripted reader
// looks blocks up by.
std::vector<ReplayAudioCaptureTapBinding> Taps(std::initializer_list<const wchar_t*> ids)
{
    std::vector<ReplayAudioCaptureTapBinding> taps;
    for (const wchar_t* id : ids)
    {
        taps.push_back({id, L"", 0, 1, kReplayBusTap});
    }
    return taps;
}

// The two fields of an audio index record that the tests compare: the block's time in 100 ns units
// and its size in bytes.
struct AudioIndexRecord
{
    std::uint64_t time100ns = 0;
    std::int32_t bytes = 0;
};

// Reads fixed-size records until a full one can no longer be read, so a missing file gives an
// empty list and an incomplete tail is ignored.
std::vector<AudioIndexRecord> AudioRecords(const std::filesystem::path& segment)
{
    std::ifstream in(ReplayAudioIndexPath(segment), std::ios::binary);
    std::vector<AudioIndexRecord> records;
    unsigned char raw[kReplaySidecarRecordBytes];
    while (in.read(reinterpret_cast<char*>(raw), sizeof(raw)))
    {
        AudioIndexRecord record;
        // Both numbers are stored little-endian: going from the highest byte down and shifting by
        // 8 rebuilds them on any host. The time is in bytes 0 to 7 and the size in bytes 16 to 19.
        for (int i = 7; i >= 0; --i)
        {
            record.time100ns = (record.time100ns << 8) | raw[i];
        }
        std::uint32_t bytes = 0;
        for (int i = 19; i >= 16; --i)
        {
            bytes = (bytes << 8) | raw[i];
        }
        record.bytes = static_cast<std::int32_t>(bytes);
        records.push_back(record);
    }
    return records;
}

class ReplayRecordingAudio : public testing::Test
{
protected:
    // The process id and test name keep tests that run at the same time out of each other's
    // folders.
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("replay-recording-audio-" + std::to_string(::getpid()) + "-" +
                                                  testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::path segment = folder / "stream-1.avi";
    // The providers get pointers to these counters, so several providers in one test add to the
    // same totals, and a test resets them itself between cases.
    std::atomic<std::uint64_t> delivered{0};
    std::atomic<std::uint64_t> dropped{0};
    ScriptedTaps taps;

    void SetUp() override { std::filesystem::create_directories(folder); }
    void TearDown() override { std::filesystem::remove_all(folder); }
};

// Each call fills a list for one input and also adds to the session-wide list. The ids carry the
// slot and label, which is what lets the session list tell a repeated binding from a new one.
TEST(ReplayRecordingTaps, TapIdsNameTheSessionSlotLabelAndPositionAndEnterTheSessionListOnce)
{
    // The space in the session name becomes an underscore, and an empty name becomes "default".
    const std::wstring input3 = ReplayRecordingCaptureId(L"Main Stage", 3);
    EXPECT_EQ(input3, L"ReplayBuffer:Main_Stage:Input3");
    EXPECT_EQ(ReplayRecordingCaptureId(L"", 0), L"ReplayBuffer:default:Input0");

    ReplayCaptureAudioRoute sources;
    // Route kind 1 yields an input tap for each non-empty source id, kind 2 a single bus tap with
    // the bus index and no source, and a default route yields nothing.
    sources.routeKind = 1;
    sources.audioSourceIds = {L"mic", L"", L"music"};
    ReplayCaptureAudioRoute bus;
    bus.routeKind = 2;
    bus.busIndex = 4;
    ReplayCaptureAudioRoute none;

    std::vector<ReplayAudioCaptureTapBinding> session;
    std::vector<ReplayAudioCaptureTapBinding> configured3;
    AppendReplayTapBindings(sources, input3, L"Configured", 3, configured3, session);
    ASSERT_EQ(configured3.size(), 2u) << "an empty source id is skipped and not counted";
    EXPECT_EQ(configured3[0], (ReplayAudioCaptureTapBinding{L"ReplayBuffer:Main_Stage:Input3:Configured:1", L"mic", 0,
                                                            3, kReplayInputTap}));
    EXPECT_EQ(configured3[1].tapId, L"ReplayBuffer:Main_Stage:Input3:Configured:2");
    EXPECT_EQ(configured3[1].sourceId, L"music");

    std::vector<ReplayAudioCaptureTapBinding> master3;
    AppendReplayTapBindings(bus, input3, L"Master2", 3, master3, session);
    ASSERT_EQ(master3.size(), 1u);
    EXPECT_EQ(master3[0],
              (ReplayAudioCaptureTapBinding{L"ReplayBuffer:Main_Stage:Input3:Master2", L"", 4, 3, kReplayBusTap}));

    std::vector<ReplayAudioCaptureTapBinding> nothing;
    AppendReplayTapBindings(none, input3, L"Configured", 3, nothing, session);
    EXPECT_TRUE(nothing.empty());

    // The same source on another input is another tap.
    std::vector<ReplayAudioCaptureTapBinding> configured5;
    AppendReplayTapBindings(sources, ReplayRecordingCaptureId(L"Main Stage", 5), L"Configured", 5, configured5,
                            session);
    EXPECT_EQ(configured5[0].tapId, L"ReplayBuffer:Main_Stage:Input5:Configured:1");
    // Two taps from input 3's sources, one from its bus and two from input 5 make five; the
    // default route added none.
    ASSERT_EQ(session.size(), 5u);

    // The next segment set builds the same bindings and adds nothing to the session's.
    std::vector<ReplayAudioCaptureTapBinding> again;
    // The per-input list is filled even when the session list already has the bindings, so a later
    // segment set still gets its own complete list.
    AppendReplayTapBindings(sources, input3, L"Configured", 3, again, session);
    EXPECT_EQ(again, configured3);
    EXPECT_EQ(session.size(), 5u);
}

// Having no work is not a loss: a missing reader, an empty tap list and a tap with nothing queued
// leave both counters at 0.
TEST_F(ReplayRecordingAudio, WithoutAReaderOrWithoutTapsNothingIsProducedOrCounted)
{
    ReplayRecordingAudioProvider noReader({}, Taps({L"a"}), nullptr, &delivered, &dropped, false);
    ReplayRecordingAudioProvider noTaps(taps.Reader(), {}, nullptr, &delivered, &dropped, false);
    Audio::AudioOutputTapBlock block;
    EXPECT_FALSE(noReader.Read(block));
    EXPECT_FALSE(noTaps.Read(block));
    ReplayRecordingAudioProvider idle(taps.Reader(), Taps({L"a"}), nullptr, &delivered, &dropped, false);
    EXPECT_FALSE(idle.Read(block)) << "a tap without a block";
    EXPECT_EQ(delivered.load(), 0u);
    EXPECT_EQ(dropped.load(), 0u);
}

// Both blocks start at frame 1, so they belong together; the sum covers the 480 frames they share,
// and the last 32 frames of the 512 do not appear in it.
TEST_F(ReplayRecordingAudio, MixedTapsSumOverTheShorterBlockAndIndexItsBytes)
{
    auto writer = ReplayBufferSidecarIndexWriter::Open(segment);
    ASSERT_TRUE(writer);
    taps.blocks[L"a"].push_back(Block(480, 1.0f));
    // Without At this block would start at frame 1000, taken from its first sample, and would not
    // share a quantum with the other tap.
    taps.blocks[L"b"].push_back(At(1, Block(512, 1000.0f)));
    ReplayRecordingAudioProvider provider(taps.Reader(), Taps({L"a", L"b"}), writer, &delivered, &dropped, false);
    EXPECT_EQ(provider.Channels(), 2u);
    Audio::AudioOutputTapBlock block;
    ASSERT_TRUE(provider.Read(block));
    EXPECT_EQ(block.frameCount, 480u);
    ASSERT_EQ(block.samples.size(), 960u);
    for (std::size_t i = 0; i < block.samples.size(); ++i)
    {
        // The values are small whole numbers that a float holds exactly, so exact comparison is
        // sound here.
        ASSERT_EQ(block.samples[i], (1.0f + i) + (1000.0f + i)) << i;
    }
    EXPECT_EQ(block.format.channelCount, 2u);
    EXPECT_EQ(block.format.sampleRate, 48'000u);
    // 480 frames at 48,000 per second last 10 ms, which is 10,000,000 ns.
    EXPECT_EQ(block.duration.value, 10'000'000);
    EXPECT_EQ(block.duration.timebaseDenominator, 1'000'000'000u);
    EXPECT_EQ(block.presentationTime.value, 1) << "the first tap's timing is kept";
    EXPECT_EQ(block.sequence, 0u);
    EXPECT_EQ(delivered.load(), 1u);
    // The writer is closed before the index is read back, so the test does not depend on when
    // records reach the file.
    writer->CloseNoThrow();
    const std::vector<AudioIndexRecord> records = AudioRecords(segment);
    ASSERT_EQ(records.size(), 1u);
    // The index counts from the start of the track: the first block is at 0 although its
    // presentation time is 1. Its size is 480 frames times 2 channels times 4 bytes, 3840.
    EXPECT_EQ(records[0].time100ns, 0u);
    EXPECT_EQ(records[0].bytes, 3840);
}

// A silent tap times the track and keeps its length but adds nothing: alone it gives
// silence, beside another tap that tap's sound.
TEST_F(ReplayRecordingAudio, ASilentTapTimesTheTrackWithoutAddingToIt)
{
    // The silent tap's samples count up from 7 rather than being zero, so any of them leaking into
    // the mix would change the sums.
    std::vector<ReplayAudioCaptureTapBinding> bindings = Taps({L"pace", L"a"});
    bindings[0].silent = true;
    taps.blocks[L"pace"].push_back(Block(480, 7.0f));
    taps.blocks[L"pace"].push_back(At(487, Block(480, 7.0f)));
    // This third block is what releases the one at 487: the other tap has nothing more, and a
    // quantum that lacks a tap is held until a later one is waiting.
    taps.blocks[L"pace"].push_back(At(967, Block(480, 7.0f)));
    taps.blocks[L"a"].push_back(At(7, Block(480, 1.0f)));
    ReplayRecordingAudioProvider provider(taps.Reader(), bindings, nullptr, &delivered, &dropped, false);
    Audio::AudioOutputTapBlock block;
    ASSERT_TRUE(provider.Read(block));
    ASSERT_EQ(block.samples.size(), 960u);
    for (std::size_t i = 0; i < block.samples.size(); ++i)
    {
        ASSERT_EQ(block.samples[i], 1.0f + i) << i;
    }
    EXPECT_EQ(block.presentationTime.value, 7) << "the first tap's timing is kept";
    // Only the silent tap has a block of the next quantum.
    ASSERT_TRUE(provider.Read(block));
    EXPECT_EQ(block.presentationTime.value, 487);
    EXPECT_EQ(block.frameCount, 480u);
    EXPECT_TRUE(std::all_of(block.samples.begin(), block.samples.end(), [](float sample) { return sample == 0.0f; }));
    EXPECT_EQ(delivered.load(), 2u);
}

// 1024 frames last 21,333,333.3 ns, cut to 21,333,333. The track time is the sum of these whole
// values, so three blocks end at 63,999,999 and not at 64,000,000.
TEST_F(ReplayRecordingAudio, BlocksAreTimedByTheSamplesBeforeThemInWholeNanoseconds)
{
    auto writer = ReplayBufferSidecarIndexWriter::Open(segment);
    for (int i = 0; i < 3; ++i)
    {
        // The three blocks carry the same presentation time, so the rising index times can come
        // only from the lengths of the blocks before them.
        taps.blocks[L"a"].push_back(Block(1024));
    }
    ReplayRecordingAudioProvider provider(taps.Reader(), Taps({L"a"}), writer, &delivered, &dropped, false);
    Audio::AudioOutputTapBlock block;
    for (std::uint64_t i = 0; i < 3; ++i)
    {
        ASSERT_TRUE(provider.Read(block));
        EXPECT_EQ(block.duration.value, 21'333'333);
        EXPECT_EQ(block.sequence, i);
    }
    EXPECT_EQ(provider.ElapsedNanoseconds(), 63'999'999);
    writer->CloseNoThrow();
    const std::vector<AudioIndexRecord> records = AudioRecords(segment);
    ASSERT_EQ(records.size(), 3u);
    // The index is in 100 ns units, again cut down: 21,333,333 ns gives 213,333, and 42,666,666 ns
    // gives 426,666.
    EXPECT_EQ(records[1].time100ns, 213'333u);
    EXPECT_EQ(records[2].time100ns, 426'666u);
}

// Each case breaks one property of an otherwise usable block. An unusable block is taken from its
// tap, counted once as dropped and never given out.
TEST_F(ReplayRecordingAudio, BlocksNotInTheRecordedFormatAreDroppedAndCounted)
{
    struct Case
    {
        const char* name;
        ReplayCapturedTapBlock block;
    };
    std::vector<Case> cases;
    cases.push_back({"44.1 kHz", Block(480, 1.0f, 44'100)});
    cases.push_back({"mono", Block(480, 1.0f, 48'000, 1)});
    cases.push_back({"16-bit samples", Block(480, 1.0f, 48'000, 2, 2)});
    cases.push_back({"no frames", Block(0)});
    ReplayCapturedTapBlock shortSamples = Block(480);
    // 480 stereo frames need 960 samples, so this block is one short of what its frame count
    // promises.
    shortSamples.samples.resize(959);
    cases.push_back({"fewer samples than frames", shortSamples});
    for (Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        dropped = 0;
        delivered = 0;
        taps.blocks[L"a"].push_back(std::move(c.block));
        // A new provider for each case keeps state from an earlier block out of the next result.
        ReplayRecordingAudioProvider provider(taps.Reader(), Taps({L"a"}), nullptr, &delivered, &dropped, false);
        Audio::AudioOutputTapBlock block;
        EXPECT_FALSE(provider.Read(block));
        EXPECT_EQ(dropped.load(), 1u);
        EXPECT_EQ(delivered.load(), 0u);
    }
    // A usable tap beside an unusable one still gives its block.
    dropped = 0;
    taps.blocks[L"a"].push_back(Block(480, 1.0f, 44'100));
    taps.blocks[L"b"].push_back(Block(480, 5.0f));
    // The first tap's block was dropped, so for the provider that tap has delivered nothing; this
    // later block at 485 lets the one at 5 go without it.
    taps.blocks[L"b"].push_back(At(485, Block(480, 5.0f)));
    ReplayRecordingAudioProvider provider(taps.Reader(), Taps({L"a", L"b"}), nullptr, &delivered, &dropped, false);
    Audio::AudioOutputTapBlock block;
    ASSERT_TRUE(provider.Read(block));
    EXPECT_EQ(block.samples.front(), 5.0f);
    EXPECT_EQ(dropped.load(), 1u);
}

// The mix publishes its taps one after another, so a read can find one tap's block of
// a quantum before the other's: blocks of one quantum are summed, never given apart.
TEST_F(ReplayRecordingAudio, MixedTapsSumTheBlocksOfOneQuantumWhateverOrderTheyArriveIn)
{
    ReplayRecordingAudioProvider provider(taps.Reader(), Taps({L"a", L"b"}), nullptr, &delivered, &dropped, false);
    Audio::AudioOutputTapBlock block;
    taps.blocks[L"a"].push_back(At(0, Block(480, 1.0f)));
    EXPECT_FALSE(provider.Read(block)) << "the other tap may still deliver this quantum";
    taps.blocks[L"b"].push_back(At(0, Block(480, 100.0f)));
    ASSERT_TRUE(provider.Read(block));
    EXPECT_EQ(block.samples.front(), 101.0f);

    // A tap that joins later: the quanta before it are the first tap's alone.
    taps.blocks[L"a"].push_back(At(480, Block(480, 1.0f)));
    taps.blocks[L"a"].push_back(At(960, Block(480, 1.0f)));
    taps.blocks[L"b"].push_back(At(960, Block(480, 100.0f)));
    // The second tap's first waiting block is at 960, which shows it has nothing for 480, so that
    // quantum goes out without it.
    ASSERT_TRUE(provider.Read(block));
    EXPECT_EQ(block.presentationTime.value, 480);
    EXPECT_EQ(block.samples.front(), 1.0f);
    ASSERT_TRUE(provider.Read(block));
    EXPECT_EQ(block.presentationTime.value, 960);
    EXPECT_EQ(block.samples.front(), 101.0f);

    // A tap that delivers nothing holds the other back by one quantum, no more.
    taps.blocks[L"a"].push_back(At(1440, Block(480, 1.0f)));
    EXPECT_FALSE(provider.Read(block));
    // A block of the next quantum ends the wait for 1440, and 1920 then waits in its turn, which
    // is why the read after this one gives nothing.
    taps.blocks[L"a"].push_back(At(1920, Block(480, 1.0f)));
    ASSERT_TRUE(provider.Read(block));
    EXPECT_EQ(block.presentationTime.value, 1440);
    EXPECT_EQ(block.samples.front(), 1.0f);
    EXPECT_FALSE(provider.Read(block));
    // The quanta at 0, 480, 960 and 1440 were given; refused reads do not count.
    EXPECT_EQ(delivered.load(), 4u);
}

// With separate pairs the taps are not summed: each stereo tap gets its own two channels, in the
// order of the bindings, and no block is given until both taps have one.
TEST_F(ReplayRecordingAudio, SeparatePairsWaitForEveryTapAndSitSideBySide)
{
    taps.blocks[L"m1"].push_back(Block(480, 1.0f));
    ReplayRecordingAudioProvider provider(taps.Reader(), Taps({L"m1", L"m2"}), nullptr, &delivered, &dropped, true);
    EXPECT_EQ(provider.Channels(), 4u);
    Audio::AudioOutputTapBlock block;
    EXPECT_FALSE(provider.Read(block)) << "the second bus has delivered nothing yet";
    // The start times differ, 1 and 5000, yet the blocks are paired: here the taps are matched by
    // arrival, not by quantum. The length is again that of the shorter block.
    taps.blocks[L"m2"].push_back(Block(960, 5000.0f));
    ASSERT_TRUE(provider.Read(block)) << "the first bus's block waited";
    EXPECT_EQ(block.frameCount, 480u);
    EXPECT_EQ(block.format.channelCount, 4u);
    ASSERT_EQ(block.samples.size(), 480u * 4);
    // In frame k = 1 the four samples are 3, 4, 5002 and 5003: the first bus's left and right,
    // then the second's.
    for (std::size_t k = 0; k < 480; ++k)
    {
        ASSERT_EQ(block.samples[k * 4], 1.0f + 2 * k);
        ASSERT_EQ(block.samples[k * 4 + 1], 2.0f + 2 * k);
        ASSERT_EQ(block.samples[k * 4 + 2], 5000.0f + 2 * k);
        ASSERT_EQ(block.samples[k * 4 + 3], 5001.0f + 2 * k);
    }
    EXPECT_EQ(block.duration.value, 10'000'000);
    // The rest of the longer block is gone: nothing is pending now.
    EXPECT_FALSE(provider.Read(block));
    EXPECT_EQ(delivered.load(), 1u);

    // One tap in separate mode stays plain stereo and has no other tap to wait for, so its block
    // comes out on the first read.
    ReplayRecordingAudioProvider single(taps.Reader(), Taps({L"m1"}), nullptr, &delivered, &dropped, true);
    EXPECT_EQ(single.Channels(), 2u);
    EXPECT_EQ(ReplayRecordingTrackFormat(single.Channels()).channelCount, 2u);
    taps.blocks[L"m1"].push_back(Block(480, 1.0f));
    ASSERT_TRUE(single.Read(block));
    EXPECT_EQ(block.format.channelCount, 2u);
    EXPECT_EQ(block.samples.size(), 960u);
}

} // namespace
} // namespace Orvex::Native::Replay
