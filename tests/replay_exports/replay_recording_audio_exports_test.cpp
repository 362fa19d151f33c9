// The input's own track of a recording made through the runtime: the sound sources it
// names, tapped even when they join the mix only because the recorder shows their
// scene; silence as long as the picture when the input names none; the sum of every
// source when it takes its scene's sound.

#include "orvex/runtime/core_edits.h"
#include "orvex/runtime/transitions.h"
#include "tests/replay/ReplayMediaProbe.h"
#include "tests/replay_exports/ReplayExportsRuntime.h"
#include "tests/replay_exports/ReplayRecordingEndToEnd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

using namespace OrvexLifecycleTest;
using namespace OrvexReplayExportsTest;

namespace
{

std::vector<float> OwnTrack(const std::filesystem::path& segment)
{
    return Orvex::Tests::Replay::DecodedAudio(ORVEX_TEST_FFMPEG_PROGRAM, segment, 0);
}

// The segment of one input slot: the file name ends in "-<slot>.avi".
std::filesystem::path SegmentOfSlot(const std::vector<ReplayRecordingEndToEnd::Segment>& segments, std::uint32_t slot)
{
    const std::string ending = "-" + std::to_string(slot) + ".avi";
    for (const auto& segment : segments)
    {
        const std::string name = segment.path.filename().string();
        if (name.size() > ending.size() && name.compare(name.size() - ending.size(), ending.size(), ending) == 0)
        {
            return segment.path;
        }
    }
    ADD_FAILURE() << "no segment of slot " << slot;
    return {};
}

// The level of a track's last half second where it sounds (its left channel): by then
// every tap has joined, however late the recorder's pass added a source that came after
// the start, and a block the mix dropped leaves silence but never another level.
float EndLevel(const std::vector<float>& interleaved)
{
    constexpr std::size_t kWindow = 24'000;
    const std::size_t frames = interleaved.size() / 2;
    std::vector<float> sounding;
    for (std::size_t i = frames > kWindow ? frames - kWindow : 0; i < frames; ++i)
    {
        if (std::abs(interleaved[2 * i]) > 0.01f)
        {
            sounding.push_back(std::abs(interleaved[2 * i]));
        }
    }
    if (sounding.empty())
    {
        return 0.0f;
    }
    std::nth_element(sounding.begin(), sounding.begin() + sounding.size() / 2, sounding.end());
    return sounding[sounding.size() / 2];
}

// The recorder's own demand starts the sources of a scene nothing else shows, and the
// input's tap on its named source is registered once that source has joined the mix.
TEST_F(ReplayRecordingEndToEnd, ASceneOffProgramSoundsAndTheInputsOwnTrackHoldsTheSourceItNames)
{
    const std::u16string program = SceneId();
    const std::u16string angle = NewScene(u"Angle");
    ASSERT_FALSE(angle.empty());
    OrvexRuntimeCoreSceneSelectArgs select{};
    select.size = sizeof(select);
    select.sceneId = program.c_str();
    ASSERT_EQ(Code(orvex_runtime_core_set_program_scene(runtime, &select)), ORVEX_RUNTIME_STATUS_SUCCESS);
    const std::u16string tone = AddSound(angle, u"Tone", MakeSound("sine", L"sine=frequency=1000:duration=4"));
    ASSERT_FALSE(tone.empty());
    SaveSettings(RecordingFolder(), InputsText({{angle, tone}}), 320, 180);
    ASSERT_EQ(SubmittedAudioFrames(), 0u) << "the scene must sound only for the recorder";

    ASSERT_EQ(Start(1), u"");
    const Recorder stopped = RecordWhileSounding(60);
    ASSERT_EQ(stopped.segments.size(), 1u);
    const Tone own = Analyse(OwnTrack(stopped.segments.front().path));
    EXPECT_GT(own.frames, 48'000u);
    EXPECT_NEAR(own.frequency, 1000.0, 20.0);
    // An eighth of full scale, panned by up to 3 dB.
    EXPECT_GT(own.peak, 0.08f);
    EXPECT_LT(own.peak, 0.14f);
}

// An input that names no sound still has its own track in the file, silent and as
// long as the master track, so every track of a segment covers the same time.
TEST_F(ReplayRecordingEndToEnd, AnInputWithoutASoundOfItsOwnRecordsSilenceAsLongAsTheMasterTrack)
{
    const std::u16string scene = SceneId();
    AddSound(scene, u"Tone", MakeSound("sine", L"sine=frequency=1000:duration=4"));
    SaveSettings(RecordingFolder(), InputsText({{scene, u""}}), 320, 180);
    ASSERT_EQ(Start(1), u"");
    const Recorder stopped = RecordWhileSounding(60);
    ASSERT_EQ(stopped.segments.size(), 1u);
    const Segment& segment = stopped.segments.front();
    const std::vector<float> own = OwnTrack(segment.path);
    const std::vector<float> master = Orvex::Tests::Replay::DecodedAudio(ORVEX_TEST_FFMPEG_PROGRAM, segment.path, 1);
    // The silence is timed by the master bus: it lasts as long as the master track,
    // which a loaded machine may shorten, never as long as nothing.
    const double ownSeconds = static_cast<double>(own.size() / 2) / 48'000.0;
    const double masterSeconds = static_cast<double>(master.size() / 2) / 48'000.0;
    EXPECT_GT(ownSeconds, 1.0);
    EXPECT_NEAR(ownSeconds, masterSeconds, 0.2);
    EXPECT_TRUE(std::all_of(own.begin(), own.end(), [](float sample) { return sample == 0.0f; }));
}

// The scene's sound on an input's own track is the sum of its sources: beside inputs
// that each take one of two steady levels, the input that takes both records their sum.
// The levels last far longer than the recording, which a sanitizer build makes slow.
TEST_F(ReplayRecordingEndToEnd, AnInputTakingItsScenesSoundRecordsTheSumOfItsSources)
{
    const std::u16string scene = SceneId();
    const std::u16string low = AddSound(scene, u"Low", MakeSound("low", L"aevalsrc=0.1:s=48000:d=30"));
    const std::u16string high = AddSound(scene, u"High", MakeSound("high", L"aevalsrc=0.2:s=48000:d=30"));
    ASSERT_FALSE(low.empty());
    ASSERT_FALSE(high.empty());
    SaveSettings(RecordingFolder(),
                 InputsText({{scene, low}, {scene, u"__orvex_replay_visual_source_audio"}, {scene, high}}), 320, 180);
    ASSERT_EQ(Start(1), u"");
    // Nothing else shows the scene, so its sources join the mix by the recorder's own
    // demand, each when its decoder has started, and a tap is added by the recorder's
    // next pass after that. A loaded machine has started one decoder too late for a
    // recording of fixed length, so the six seconds are counted from when both sound;
    // the levels are compared at the end, where a block the mix dropped leaves silence
    // but never another level.
    ASSERT_TRUE(WaitFor([&] { return SubmittedFramesOf(low) > 0 && SubmittedFramesOf(high) > 0; }))
        << "low " << SubmittedFramesOf(low) << ", high " << SubmittedFramesOf(high);
    const Recorder stopped = RecordWhileSounding(360);
    ASSERT_EQ(stopped.segments.size(), 3u);
    const float one = EndLevel(OwnTrack(SegmentOfSlot(stopped.segments, 1)));
    const float both = EndLevel(OwnTrack(SegmentOfSlot(stopped.segments, 2)));
    const float other = EndLevel(OwnTrack(SegmentOfSlot(stopped.segments, 3)));
    EXPECT_GT(one, 0.05f);
    EXPECT_NEAR(other, 2.0f * one, 0.1f * one);
    EXPECT_NEAR(both, one + other, 0.1f * one);
}

} // namespace
