// Sound clip voices: the voice table, its checks, and how clip inputs mix their voices.

#include "runtime/audio/AudioMixer.h"
#include "tests/audio/support/AudioTestBlocks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

namespace
{

namespace A = Orvex::Native::Audio;
using namespace Orvex::Tests::Audio;

// Fills clips with known sample values, plays them as voices of a running mixer and checks which
// requests are refused, how the voice table changes and what reaches the first bus. StartMixer has
// to come first, because it starts the mixer, builds the driver and registers the inputs that the
// play calls name. After that PlaySoundClip adds or restarts a voice, one driver Run mixes one
// quantum, and the result is read from the returned buses or from SoundClipSnapshot.
std::shared_ptr<const A::AudioClip> MakeClip(std::size_t frames, float value, std::uint32_t rate = 48000,
                                             std::uint32_t channels = 2)
{
    auto clip = std::make_shared<A::AudioClip>();
    clip->sampleRate = rate;
    clip->channelCount = channels;
    clip->samples.assign(frames * channels, value);
    return clip;
}

class AudioClipTest : public ::testing::Test
{
protected:
    void StartMixer(std::uint32_t quantum = 480)
    {
        config_ = GraphConfig(48000, 2, quantum);
        mixer_.Start(config_);
        driver_.emplace(mixer_, config_);
        // Only this input gets the two fields below; "source" keeps what the Input helper gives
        // it. The refusal test relies on the difference: the same clip plays on "sfx" and is
        // refused on "source".
        A::AudioInputDescriptor sfx = Input(L"sfx", config_);
        sfx.originKind = 7;
        sfx.controlPolicy = 4;
        mixer_.RegisterInput(sfx);
        mixer_.RegisterInput(Input(L"source", config_));
    }

    // Turns a refusal into its message and an accepted play into nullopt. Only AudioException is
    // caught, so another exception type would fail the calling test.
    std::optional<std::string> PlayFailure(const std::wstring& input, std::shared_ptr<const A::AudioClip> clip,
                                           float gain, const std::wstring& playback = L"p")
    {
        try
        {
            mixer_.PlaySoundClip(input, playback, L"sound", std::move(clip), false, gain);
            return std::nullopt;
        }
        catch (const A::AudioException& failure)
        {
            return std::string(failure.what());
        }
    }

    A::AudioGraphConfig config_;
    A::AudioMixer mixer_;
    // Optional because the driver is built from a mixer that has already been started. It is
    // declared after mixer_, so it is destroyed before it.
    std::optional<QuantumDriver> driver_;
};

TEST_F(AudioClipTest, PlaybackChecksRefuseWhatCannotBePlayed)
{
    StartMixer();
    const char* cannot = "The sound cannot be played.";
    // MakeClip returns a pointer to a const clip, so the test copies the clip to get one it can
    // change. One NaN among the 20 samples is enough for a refusal.
    auto nan = std::make_shared<A::AudioClip>(*MakeClip(10, 0.1f));
    nan->samples[3] = NAN;
    EXPECT_EQ(PlayFailure(L"sfx", MakeClip(10, 0.1f), 1.01f), cannot);
    EXPECT_EQ(PlayFailure(L"sfx", MakeClip(10, 0.1f), -0.5f), cannot);
    EXPECT_EQ(PlayFailure(L"sfx", nan, 1.0f), cannot);
    EXPECT_EQ(PlayFailure(L"sfx", MakeClip(10, 0.1f, 44100), 1.0f), cannot);
    EXPECT_EQ(PlayFailure(L"sfx", MakeClip(10, 0.1f, 48000, 1), 1.0f), cannot);
    EXPECT_EQ(PlayFailure(L"source", MakeClip(10, 0.1f), 1.0f), cannot) << "only clip inputs play clips";
    EXPECT_EQ(PlayFailure(L"sfx", nullptr, 1.0f), cannot);
    EXPECT_EQ(PlayFailure(L"sfx", MakeClip(10, 0.1f), 1.0f, L""), cannot);
    // Both ends of the gain range are accepted, 1.0 here and 0.0 below, while 1.01 and -0.5 were
    // refused above.
    EXPECT_FALSE(PlayFailure(L"sfx", MakeClip(10, 0.1f), 1.0f));
    EXPECT_FALSE(PlayFailure(L"sfx", MakeClip(10, 0.1f), 0.0f, L"q"));
}

TEST_F(AudioClipTest, TheThirtyThirdVoiceIsRefusedUntilOneFinishes)
{
    StartMixer();
    mixer_.PlaySoundClip(L"sfx", L"short", L"s", MakeClip(480, 0.0f), false, 1.0f);
    // i runs from 1 to 31, so with "short" the table holds 32 voices.
    for (int i = 1; i < 32; ++i)
    {
        mixer_.PlaySoundClip(L"sfx", L"long-" + std::to_wstring(i), L"s", MakeClip(48000, 0.0f), false, 1.0f);
    }
    // A paused voice keeps its place: the next play is still refused.
    mixer_.ControlSoundClip(L"long-1", A::AudioClipState::Paused);
    try
    {
        mixer_.PlaySoundClip(L"sfx", L"extra", L"s", MakeClip(480, 0.0f), false, 1.0f);
        FAIL();
    }
    catch (const A::AudioException& failure)
    {
        EXPECT_STREQ(failure.what(), "Too many sounds are playing. Stop a sound and try again.");
        EXPECT_EQ(failure.Code(), A::AudioErrorCode::InvalidState);
    }
    // One quantum is 480 frames, exactly the length of "short", so this single run finishes it
    // while the long voices go on.
    driver_->Run();
    const std::vector<A::AudioClipPlayback> playing = mixer_.SoundClipSnapshot();
    ASSERT_EQ(playing.size(), 32u);
    EXPECT_EQ(playing[0].state, A::AudioClipState::Finished) << "a one-quantum clip ends with its quantum";
    EXPECT_EQ(playing[0].length, 480u);
    // The finished voice was still listed, and its place is what the new one takes: "extra"
    // appears at index 0, where "short" was.
    mixer_.PlaySoundClip(L"sfx", L"extra", L"s", MakeClip(480, 0.0f), false, 1.0f);
    EXPECT_EQ(mixer_.SoundClipSnapshot()[0].playbackId, L"extra");
}

TEST_F(AudioClipTest, ALoopOfThreeHundredFramesFillsAQuantumOf1024InFourPasses)
{
    StartMixer(1024);
    auto clip = std::make_shared<A::AudioClip>();
    clip->sampleRate = 48000;
    clip->channelCount = 2;
    // The left channel is a ramp, so each output value tells which clip frame it came from. The
    // right channel stays silent.
    for (int f = 0; f < 300; ++f)
    {
        clip->samples.push_back(static_cast<float>(f) / 1000.0f);
        clip->samples.push_back(0.0f);
    }
    mixer_.PlaySoundClip(L"sfx", L"loop", L"s", clip, true, 0.5f);
    const A::AudioMixQuantum& quantum = driver_->Run();
    // The frames sit on the seams between passes: 299 and 300 end the first and start the second,
    // 599 ends the second, 900 starts the fourth. Frame 1023 is clip frame 123, so it reads 0.123
    // * 0.5 = 0.0615.
    for (const int frame : {0, 299, 300, 599, 900, 1023})
    {
        SCOPED_TRACE(frame);
        EXPECT_FLOAT_EQ(quantum.buses[0][2 * frame], static_cast<float>(frame % 300) / 1000.0f * 0.5f);
    }
    const A::AudioClipPlayback playback = mixer_.SoundClipSnapshot()[0];
    EXPECT_EQ(playback.state, A::AudioClipState::Playing);
    // Three full passes use 900 frames, and 1024 - 900 = 124 is the clip frame the next quantum
    // starts from.
    EXPECT_EQ(playback.position, 124u);
}

TEST_F(AudioClipTest, ReplayingAnIdRestartsItAndStoppingAllKeepsTheIds)
{
    StartMixer();
    mixer_.PlaySoundClip(L"sfx", L"p", L"s", MakeClip(4800, 0.25f), false, 1.0f);
    driver_->Run();
    EXPECT_EQ(mixer_.SoundClipSnapshot()[0].position, 480u);
    mixer_.PlaySoundClip(L"sfx", L"p", L"s", MakeClip(4800, 0.5f), false, 0.5f);
    // Read before the next Run, so the position went back to 0 in the play call itself and not
    // during mixing.
    EXPECT_EQ(mixer_.SoundClipSnapshot()[0].position, 0u);
    const A::AudioMixQuantum& quantum = driver_->Run();
    EXPECT_FLOAT_EQ(quantum.buses[0][0], 0.25f);

    // Neither resuming a voice that already plays nor naming an unknown id throws. Asking for
    // Finished does.
    mixer_.ControlSoundClip(L"p", A::AudioClipState::Playing);
    mixer_.ControlSoundClip(L"unknown", A::AudioClipState::Paused);
    EXPECT_THROW(mixer_.ControlSoundClip(L"p", A::AudioClipState::Finished), A::AudioException);
    mixer_.StopSoundClips(L"");
    const std::vector<A::AudioClipPlayback> stopped = mixer_.SoundClipSnapshot();
    // The stopped voice keeps its entry and id, but its position and length read 0 instead of the
    // clip's values.
    ASSERT_EQ(stopped.size(), 1u);
    EXPECT_EQ(stopped[0].playbackId, L"p");
    EXPECT_EQ(stopped[0].state, A::AudioClipState::Stopped);
    EXPECT_EQ(stopped[0].position, 0u);
    EXPECT_EQ(stopped[0].length, 0u);
    EXPECT_EQ(driver_->Run().buses[0][0], 0.0f);
}

} // namespace
