// Monitor output channels playing into the private sound server's null sinks: what is
// played arrives, unknown devices and bad settings are refused, a gain change keeps the
// device, and a device that stops pulling makes every quantum beyond the ring drop.

#include "runtime/audio/AudioMonitorSession.h"
#include "tests/audio_devices/support/PrivateSoundServer.h"

#include <signal.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <thread>

namespace
{

namespace A = Orvex::Native::Audio;
using namespace Orvex::Tests::AudioDevices;
using namespace std::chrono_literals;

constexpr std::int32_t kBadDeviceStatus = 0x21646576;

// Polls on the calling thread every 20 ms. The last call after the limit catches a condition that
// came true during the final sleep, and means done runs at least once even with a limit of zero.
bool WaitFor(std::chrono::milliseconds limit, const std::function<bool()>& done)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end)
    {
        if (done())
        {
            return true;
        }
        std::this_thread::sleep_for(20ms);
    }
    return done();
}

// The mix thread's part: one quantum of a 1 kHz tone at half scale on every monitor,
// submitted every 10 ms on an absolute schedule.
class QuantumFeeder
{
public:
    // The session is held by reference and must outlive the feeder. Each monitor gets 960 samples,
    // which is 480 stereo frames.
    explicit QuantumFeeder(A::IAudioMonitorSession& session) : session_(session)
    {
        quantum_.frameCount = 480;
        for (auto& monitor : quantum_.monitors)
        {
            monitor.assign(960, 0.0f);
        }
        // Started last, since Run uses the sized buffers at once.
        thread_ = std::thread([this] { Run(); });
    }
    // Waits for Run to leave its loop, so no quantum is submitted once the feeder is gone.
    ~QuantumFeeder()
    {
        stop_ = true;
        thread_.join();
    }

private:
    void Run()
    {
        // The frame number runs on across quanta, so the tone has no jumps at their borders. One
        // cycle is 48 frames: frame 12 gives the peak of 0.5, and a quantum holds ten whole
        // cycles.
        std::uint64_t frame = 0;
        auto next = std::chrono::steady_clock::now();
        while (!stop_)
        {
            for (std::size_t f = 0; f < 480; ++f, ++frame)
            {
                const float v = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * 1000.0 * frame / 48000.0));
                for (auto& monitor : quantum_.monitors)
                {
                    monitor[2 * f] = v;
                    monitor[2 * f + 1] = v;
                }
            }
            session_.SubmitQuantum(quantum_);
            // The next time advances by a fixed step even after a late pass; sleep_until then
            // returns at once and the missed quanta are caught up.
            next += 10ms;
            std::this_thread::sleep_until(next);
        }
    }

    A::IAudioMonitorSession& session_;
    A::AudioMixQuantum quantum_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

class AudioMonitorOutputTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        session_ = A::CreatePlatformAudioMonitorSession();
        session_->Start(A::AudioGraphConfig{});
    }

    // Each call takes a fresh reading and returns a copy. Two calls can differ while a feeder
    // runs, so checks that belong together use one stored snapshot.
    A::AudioMonitorSnapshot Channel(std::uint32_t index) const
    {
        A::AudioMonitorSnapshots monitors{};
        session_->ApplyOutputState(monitors);
        return monitors[index];
    }

    std::unique_ptr<A::IAudioMonitorSession> session_;
};

TEST_F(AudioMonitorOutputTest, TheDefaultChannelPlaysAToneIntoTheDefaultSink)
{
    EXPECT_FALSE(Channel(0).outputRunning);
    SinkRecorder studio("studio");
    session_->ConfigureChannel(0, L"default", true, 1.0f);
    // Read without waiting: ConfigureChannel must have opened the device by the time it returns.
    const A::AudioMonitorSnapshot opened = Channel(0);
    EXPECT_TRUE(opened.outputRunning);
    EXPECT_EQ(opened.outputStatus, 0);
    EXPECT_EQ(opened.outputStartCount, 1u);
    EXPECT_TRUE(opened.outputConfigured);
    {
        // The scope ends the feeder before Stop, so no quantum arrives while the session shuts
        // down.
        QuantumFeeder feeder(*session_);
        // The tone peaks at 0.5 and the gain is 1, so 0.45 to 0.55 accepts small conversion errors
        // but not a signal that is halved or played twice on top of itself.
        EXPECT_TRUE(WaitFor(30s, [&] { return studio.Peak() > 0.45f; }));
        EXPECT_LT(studio.Peak(), 0.55f);
    }
    EXPECT_GT(Channel(0).outputRenderedFrames, 0u);
    session_->Stop();
    EXPECT_FALSE(Channel(0).outputRunning);
}

TEST_F(AudioMonitorOutputTest, AnUnknownDeviceLeavesTheChannelClosedUntilAListedOneIsNamed)
{
    session_->ConfigureChannel(1, L"hw:CARD=Nowhere,DEV=0", true, 1.0f);
    A::AudioMonitorSnapshot closed = Channel(1);
    EXPECT_FALSE(closed.outputRunning);
    EXPECT_EQ(closed.outputStatus, kBadDeviceStatus);
    EXPECT_EQ(closed.outputErrorCount, 1u);
    EXPECT_EQ(closed.outputStartCount, 0u);

    SinkRecorder booth("booth");
    // A failed channel needs no reset: naming a listed device opens it and brings the status back
    // to 0. The booth recorder then shows that sound really reaches that sink.
    session_->ConfigureChannel(1, kBoothPcmId, true, 1.0f);
    const A::AudioMonitorSnapshot open = Channel(1);
    EXPECT_TRUE(open.outputRunning);
    EXPECT_EQ(open.outputStatus, 0);
    QuantumFeeder feeder(*session_);
    EXPECT_TRUE(WaitFor(30s, [&] { return booth.Peak() > 0.45f; }));
}

TEST_F(AudioMonitorOutputTest, AGainChangeKeepsTheDeviceAndADefaultChangeReopensOnlyDefaultChannels)
{
    session_->ConfigureChannel(0, L"default", true, 1.0f);
    session_->ConfigureChannel(2, kStudioPcmId, true, 1.0f);
    // Taken after both channels are open, so the comparison below sees only what the gain change
    // does.
    const std::uint64_t changes = Channel(0).outputConfigurationChanges;
    session_->ConfigureChannel(0, L"default", true, 0.5f);
    EXPECT_EQ(Channel(0).outputStartCount, 1u);
    EXPECT_EQ(Channel(0).outputConfigurationChanges, changes);

    // Channel 0 was configured as "default" and follows to the new device, hence its second start.
    // Channel 2 named the studio PCM by id and stays, although that was the default's sink too.
    session_->ConfigureDefaultOutputDevice(kBoothPcmId);
    EXPECT_EQ(Channel(0).outputStartCount, 2u);
    EXPECT_TRUE(Channel(0).outputRunning);
    EXPECT_EQ(Channel(2).outputStartCount, 1u);
    EXPECT_TRUE(Channel(2).outputRunning);
}

TEST_F(AudioMonitorOutputTest, ADeviceThatStopsPullingDropsEveryQuantumBeyondTheRing)
{
    session_->ConfigureChannel(0, L"default", true, 1.0f);
    QuantumFeeder feeder(*session_);
    // 4800 frames are 100 ms of sound, proof that the device was pulling before it is stopped.
    ASSERT_TRUE(WaitFor(30s, [&] { return Channel(0).outputRenderedFrames > 4800; }));
    const std::uint64_t errorsBefore = Channel(0).outputErrorCount;
    // SIGSTOP freezes the server with its connections still open, so the device looks present but
    // takes nothing. Do not put an ASSERT between here and SIGCONT: it would return early and
    // leave the server frozen for later tests.
    ASSERT_EQ(::kill(SoundServerPid(), SIGSTOP), 0);
    // The ring holds two seconds; past them every quantum is dropped and counted.
    const bool dropping = WaitFor(30s, [&] { return Channel(0).outputErrorCount >= errorsBefore + 50; });
    // Read before the server continues, while the channel still reports the stall.
    const A::AudioMonitorSnapshot stalled = Channel(0);
    ::kill(SoundServerPid(), SIGCONT);
    EXPECT_TRUE(dropping);
    EXPECT_EQ(stalled.outputStatus, -50);
    // Each dropped quantum counts as 480 frames of silence, so 50 of them make at least 24,000
    // frames, half a second.
    EXPECT_GE(stalled.outputSilenceFrames, 50u * 480u);
}

TEST(AudioMonitorOutputConfigTest, BadSettingsAreRefusedEvenWhenStoppedAndCallsNeedARunningSession)
{
    const auto session = A::CreatePlatformAudioMonitorSession();
    // Returns the exception's text, or an empty string if the call succeeds, so a call that is
    // wrongly accepted fails the comparison too. Other exception types pass through.
    const auto message = [](const std::function<void()>& call) -> std::string
    {
        try
        {
            call();
            return {};
        }
        catch (const A::AudioException& e)
        {
            return e.what();
        }
    };
    // The session is not running yet, still the first three calls report bad settings: arguments
    // are checked before the state. The fourth has valid ones and so gets as far as the running
    // check.
    EXPECT_EQ(message([&] { session->ConfigureChannel(8, L"default", true, 1.0f); }),
              "Audio monitor output configuration is invalid.");
    EXPECT_EQ(message([&] { session->ConfigureChannel(0, L"", true, 1.0f); }),
              "Audio monitor output configuration is invalid.");
    EXPECT_EQ(message([&] { session->ConfigureChannel(0, L"default", true, 1.5f); }),
              "Audio monitor output configuration is invalid.");
    EXPECT_EQ(message([&] { session->ConfigureChannel(0, L"default", true, 1.0f); }),
              "Audio monitor output configuration requires a running session.");
    EXPECT_EQ(message([&] { session->ConfigureDefaultOutputDevice(L""); }),
              "Default audio monitor output requires an endpoint id.");
    A::AudioGraphConfig planar;
    planar.sampleFormat = ORVEX_RUNTIME_AUDIO_SAMPLE_FORMAT_FLOAT32_PLANAR;
    // Refusing the planar format must leave the session stopped, since the Start after it has to
    // succeed.
    EXPECT_EQ(message([&] { session->Start(planar); }),
              "Audio monitoring requires the authoritative float32-interleaved mix format.");
    session->Start(A::AudioGraphConfig{});
    EXPECT_EQ(message([&] { session->Start(A::AudioGraphConfig{}); }), "Audio monitor session is already running.");
}

} // namespace
