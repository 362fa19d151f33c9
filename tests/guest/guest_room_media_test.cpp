/*
 * Checks how guest media reaches registered sinks and how host media is captured for the return
 * feeds. Counting sinks stand in for the real ones: frames and blocks are submitted to a
 * registration, which forwards them only when room, participant and kind fit its binding. A
 * session keeps such bindings by source id and raises its revision when that set changes. On the
 * return side, pacing, sequence numbers and audio block checks are plain functions, while the
 * capture hooks run through a started session that holds them back until host media is switched
 * on.
 */
#include "runtime/guest/GuestRoomMedia.h"
#include "runtime/guest/GuestSession.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <stdexcept>

namespace
{

using namespace Orvex::Native::Guest;
namespace Av = Orvex::Native::Runtime::Av;

// Only borrowed texture frames are counted, as guest frames are delivered by that call. A frame
// sent by either of the other two calls would leave the counter at zero.
struct Video final : Av::IRuntimeVideoSink
{
    std::atomic<int> frames{0};
    OrvexRuntimeQueueAdmission SubmitVideoFrame(const OrvexRuntimeVideoFrameView&,
                                                const Orvex::Native::Core::MediaFrameOrigin*) override
    {
        return {};
    }
    OrvexRuntimeQueueAdmission SubmitGpuTextureFrame(const OrvexRuntimeGpuTextureFrameView&,
                                                     const Orvex::Native::Core::MediaFrameOrigin*, std::shared_ptr<void>,
                                                     std::shared_ptr<const Av::VideoFrameLayout>) override
    {
        return {};
    }
    OrvexRuntimeQueueAdmission SubmitBorrowedGpuTextureFrame(const OrvexRuntimeGpuTextureFrameView&,
                                                             const Orvex::Native::Core::MediaFrameOrigin*,
                                                             const Av::GpuFrameRegion&,
                                                             std::shared_ptr<const Av::VideoFrameLayout>) override
    {
        ++frames;
        return {};
    }
};

// Counts the guest-specific calls only; a block arriving through the general SubmitAudioBlock
// would not show up in either counter.
struct Audio final : Av::IRuntimeAudioSink, IGuestAudioSink
{
    std::atomic<int> blocks{0};
    std::atomic<int> states{0};
    OrvexRuntimeQueueAdmission SubmitAudioBlock(const OrvexRuntimeAudioBlockView&, const Av::AudioPlaybackPosition*) override
    {
        return {};
    }
    OrvexRuntimeQueueAdmission SubmitGuestAudioBlock(const OrvexRuntimeAudioBlockView&, GuestParticipantStage, bool,
                                                     bool) override
    {
        ++blocks;
        return {};
    }
    void UpdateGuestAudioState(GuestParticipantStage, bool, bool) override { ++states; }
};

// Builds a registration without a session. The binding holds plain pointers to the sinks, so they
// must outlive it; the tests declare the sinks first for that reason.
std::shared_ptr<GuestMediaSinkRegistration> Registration(std::wstring room, std::wstring participant, bool screen,
                                                         Video& video, Audio& audio)
{
    GuestMediaSinkBinding binding;
    binding.sourceId = L"source";
    binding.roomId = std::move(room);
    binding.participantId = std::move(participant);
    binding.screen = screen;
    binding.videoSink = &video;
    binding.audioSink = &audio;
    return std::make_shared<GuestMediaSinkRegistration>(binding);
}

TEST(GuestMediaSinks, DeliveryMatchesRoomParticipantAndKind)
{
    Video video;
    Audio audio;
    const OrvexRuntimeGpuTextureFrameView view{};
    const OrvexRuntimeAudioBlockView block{};
    // The empty room id matches any room, so the participant and the kind alone decide. Of the
    // three frames below only the first fits both.
    const auto camera = Registration(L"", L"p1", false, video, audio);
    SubmitGuestVideoFrame(camera, L"any-room", L"p1", view, false);
    SubmitGuestVideoFrame(camera, L"any-room", L"p2", view, false);
    SubmitGuestVideoFrame(camera, L"any-room", L"p1", view, true); // a screen frame
    EXPECT_EQ(video.frames.load(), 1);

    Video screenVideo;
    Audio screenAudio;
    const auto screen = Registration(L"r1", L"p1", true, screenVideo, screenAudio);
    SubmitGuestVideoFrame(screen, L"r1", L"p1", view, false); // a camera frame
    EXPECT_EQ(screenVideo.frames.load(), 0);
    SubmitGuestVideoFrame(screen, L"r1", L"other", view, true); // screens are not matched by participant
    // Dropped because of the room: a screen binding ignores the participant for video but not the
    // room.
    SubmitGuestVideoFrame(screen, L"r2", L"p1", view, true);
    EXPECT_EQ(screenVideo.frames.load(), 1);
    // Audio is matched by participant even on a screen binding, so the block of p1 counts and that
    // of p2 does not.
    SubmitGuestAudioBlock(screen, L"r1", L"p1", GuestParticipantStage::OnScreen, true, false, block);
    SubmitGuestAudioBlock(screen, L"r1", L"p2", GuestParticipantStage::OnScreen, true, false, block);
    UpdateGuestAudioState(screen, L"r1", L"p1", GuestParticipantStage::OnScreen, true, false);
    EXPECT_EQ(screenAudio.blocks.load(), 1);
    EXPECT_EQ(screenAudio.states.load(), 1);

    // The registration object still exists, but it forwards nothing from here on, so both counts
    // keep their earlier values.
    DeactivateMediaSinkRegistration(camera);
    SubmitGuestVideoFrame(camera, L"any-room", L"p1", view, false);
    SubmitGuestAudioBlock(camera, L"any-room", L"p1", GuestParticipantStage::OnScreen, true, false, block);
    EXPECT_EQ(video.frames.load(), 1);
    EXPECT_EQ(audio.blocks.load(), 0);
}

TEST(GuestMediaSinks, RegistrationsAreKeyedBySource)
{
    GuestSession session;
    Video first;
    Video second;
    Audio audio;
    GuestMediaSinkBinding binding;
    // A source id of blanks is empty once trimmed, and a registration without a source is refused.
    binding.sourceId = L"  ";
    binding.participantId = L"p1";
    binding.videoSink = &first;
    EXPECT_EQ(session.RegisterMediaSinks(binding).message, L"Guest media routing is incomplete.");

    const std::uint64_t start = session.Snapshot().revision;
    // Trimmed on registration, which is why the plain "cam" finds it at the end.
    binding.sourceId = L" cam ";
    binding.participantId.clear(); // a camera binding without participant removes: nothing to remove
    EXPECT_TRUE(session.RegisterMediaSinks(binding).Succeeded());
    EXPECT_EQ(session.Snapshot().revision, start);

    binding.participantId = L"p1";
    ASSERT_TRUE(session.RegisterMediaSinks(binding).Succeeded());
    // No audio sink has been set yet, so a video sink alone is enough to register.
    EXPECT_EQ(session.Snapshot().revision, start + 1);
    binding.videoSink = &second;
    binding.audioSink = &audio;
    ASSERT_TRUE(session.RegisterMediaSinks(binding).Succeeded()); // replaces it
    // An unknown source removes nothing and leaves the revision alone. The replacement above
    // therefore accounts for the whole second step and counts as one change, not as a removal plus
    // an addition.
    session.UnregisterMediaSinks(L"nothing");
    EXPECT_EQ(session.Snapshot().revision, start + 2);
    session.UnregisterMediaSinks(L"cam");
    EXPECT_EQ(session.Snapshot().revision, start + 3);
}

TEST(GuestReturnFeeds, PacingSequencesAndAudioBlocks)
{
    struct Case
    {
        std::int32_t fps;
        long long milliseconds;
    };
    // The interval is 1000 divided by the rate, in whole milliseconds, with the rate held between
    // 1 and 60: 30 gives 33, 120 gives 16 like 60, and 0 or -5 gives a full second.
    for (const Case& c : {Case{0, 1000}, Case{1, 1000}, Case{2, 500}, Case{25, 40}, Case{30, 33}, Case{60, 16},
                          Case{120, 16}, Case{-5, 1000}})
    {
        EXPECT_EQ(GuestReturnVideoInterval(c.fps).count(), c.milliseconds) << c.fps;
    }
    EXPECT_EQ(NextGuestMediaSequence(0), 1u);
    EXPECT_EQ(NextGuestMediaSequence(41), 42u);
    EXPECT_EQ(NextGuestMediaSequence(0x7FFFFFFFFFFFFFFEull), 0x7FFFFFFFFFFFFFFFull);
    // After the largest signed 64-bit value the sequence restarts at 1, so 0 is never handed out
    // as a next number.
    EXPECT_EQ(NextGuestMediaSequence(0x7FFFFFFFFFFFFFFFull), 1u);

    GuestHostAudioBlock block;
    block.hasData = true;
    block.sampleRate = 48000;
    block.channelCount = 2;
    block.frameCount = 960;
    // 960 frames of 2 channels need 1920 samples, so the storage fits exactly.
    block.samples.assign(1920, 0.0f);
    EXPECT_TRUE(IsSendableGuestReturnAudio(block));
    struct Change
    {
        const char* name;
        std::function<void(GuestHostAudioBlock&)> change;
    };
    // Starting from a valid block, each entry spoils one field. Dropping a single sample is enough
    // to fail, since the storage must cover frames times channels.
    for (const Change& c : {
             Change{"479 frames", [](GuestHostAudioBlock& b) { b.frameCount = 479; }},
             Change{"961 frames", [](GuestHostAudioBlock& b) { b.frameCount = 961; }},
             Change{"44.1 kHz", [](GuestHostAudioBlock& b) { b.sampleRate = 44100; }},
             Change{"mono", [](GuestHostAudioBlock& b) { b.channelCount = 1; }},
             Change{"16-bit", [](GuestHostAudioBlock& b) { b.format = 2; }},
             Change{"short storage", [](GuestHostAudioBlock& b) { b.samples.resize(1919); }},
             Change{"no data", [](GuestHostAudioBlock& b) { b.hasData = false; }},
             Change{"failed", [](GuestHostAudioBlock& b) { b.result.code = GuestErrorCode::OperationFailed; }},
         })
    {
        // A fresh copy for each entry keeps the changes from adding up.
        GuestHostAudioBlock changed = block;
        c.change(changed);
        EXPECT_FALSE(IsSendableGuestReturnAudio(changed)) << c.name;
    }
    // 480 is the other accepted frame count. The storage still holds 1920 samples where 960 would
    // do, so surplus storage is allowed.
    block.frameCount = 480;
    EXPECT_TRUE(IsSendableGuestReturnAudio(block));
}

TEST(GuestReturnFeeds, HooksRunOnlyWhenHostMediaIsOn)
{
    GuestSession session;
    int videoCalls = 0;
    GuestSessionConfig config;
    config.captureHostReturnVideoFrame = [&](GuestReturnFeedKind, std::wstring_view) {
        ++videoCalls;
        GuestHostVideoFrame frame;
        frame.hasFrame = true;
        return frame;
    };
    // Throws on purpose: the session has to turn the exception into a failed result instead of
    // letting it escape.
    config.captureHostReturnAudioBlock = [](std::wstring_view, std::wstring_view, GuestHostAudioBlock&) -> bool {
        throw std::runtime_error("capture failed");
    };
    GuestHostAudioBlock block;
    EXPECT_FALSE(session.CaptureHostReturnAudioBlock(L"r", L"p", block)); // not started
    ASSERT_TRUE(session.Start(std::move(config)).Succeeded());
    ASSERT_TRUE(session.ReplaceConfiguration(L"c", {}, {}, {}, true, false, 100.0).Succeeded());
    // The session answers without a frame and without calling the hook, which the counter
    // confirms.
    EXPECT_FALSE(session.CaptureHostReturnVideoFrame(GuestReturnFeedKind::OnScreen, L"r").hasFrame); // video off
    EXPECT_EQ(videoCalls, 0);
    // The block is filled beforehand so that the checks below can tell that a failed capture
    // clears old samples rather than leaving them to be sent again.
    block.hasData = true;
    block.frameCount = 480;
    block.samples.assign(960, 1.0f);
    EXPECT_FALSE(session.CaptureHostReturnAudioBlock(L"r", L"p", block));
    EXPECT_EQ(block.result.message, L"Host return audio could not be captured.");
    EXPECT_FALSE(block.hasData);
    EXPECT_EQ(block.frameCount, 0u);
    EXPECT_TRUE(block.samples.empty());
    bool changed = false;
    // Passing nullopt gives no value for the first setting, while the second turns host video on.
    // The same capture call then reaches the hook.
    ASSERT_TRUE(session.SetHostMediaState(std::nullopt, true, changed).Succeeded());
    EXPECT_TRUE(session.CaptureHostReturnVideoFrame(GuestReturnFeedKind::OnScreen, L"r").hasFrame);
    EXPECT_EQ(videoCalls, 1);
}

} // namespace
