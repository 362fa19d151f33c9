// The replay buffer session's playback calls: which inputs the channels follow, live
// and review mode with the review position, timeline previews of the recording, the
// newest event on the channels, and the checks of the audio, music and quad settings.
// The session runs its playback thread over a started graphics session throughout.

#include "runtime/audio/AudioGraphSession.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/replay/ReplayBufferSession.h"
#include "tests/support/TemporaryFolder.h"

#include "ReplayPlaybackTestSession.h"
#include "ReplayScriptedRecordings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace Orvex::Native::Replay
{
namespace
{

using namespace Testing;

// Drives a replay buffer session through its public playback calls and checks the result code, the
// exact message text and the playback snapshot read afterwards. The fixture starts the graphics
// session first, because the replay session is configured with a plain pointer to it, and stops
// the two in the opposite order. Media comes from scripted recordings and hand-built catalogs, so
// slots, clip ids and times are known in advance. State builds up inside a test: later
// expectations often depend on what earlier calls left selected, loaded or enabled. Sessions that
// were never started serve to separate argument checks from state checks.
std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

class ReplayPlaybackControl : public testing::Test
{
protected:
    // The audio graph is not started here; the session only receives its address. Graphics runs at
    // 60/1 frames per second.
    void SetUp() override
    {
        Graphics::GraphicsSessionConfig graphicsConfig;
        graphicsConfig.frameRateNumerator = 60;
        graphicsConfig.frameRateDenominator = 1;
        graphics_.Start(graphicsConfig);
        // A fatal failure here makes GoogleTest skip the test body, yet TearDown still runs, so
        // both Stop calls must cope with a session whose start failed.
        const ReplayResult started = session_.Start(SessionConfig());
        ASSERT_TRUE(started.Succeeded()) << Narrow(started.message);
    }

    // The replay session goes first because its playback thread works over the graphics session;
    // stopping graphics earlier would pull it from under that thread.
    void TearDown() override
    {
        session_.Stop();
        graphics_.Stop();
    }

    // The config borrows graphics_ and audio_ and captures the fixture in the recordings factory,
    // so a session started with it must not outlive the fixture. Each call of the factory builds a
    // new FileRecordings from script_.
    ReplayBufferSessionConfig SessionConfig()
    {
        ReplayBufferSessionConfig config;
        config.applicationRoot = L"/opt/orvex";
        config.graphics = &graphics_;
        config.audioGraph = &audio_;
        config.enablePlayback = true;
        config.recordings = [this] { return std::make_unique<FileRecordings>(script_); };
        return config;
    }

    // Returns a reference into the given snapshot, so the snapshot must outlive its use. Selected
    // passes a temporary, which works because it copies the slot number out before the full
    // expression ends.
    const ReplayPlaybackChannelSnapshot& Channel(const ReplayPlaybackSnapshot& snapshot, ReplayChannelId id)
    {
        for (const ReplayPlaybackChannelSnapshot& channel : snapshot.channels)
        {
            if (channel.channel == id)
            {
                return channel;
            }
        }
        // ASSERT macros cannot be used in a function that returns a value, so a missing channel is
        // recorded as a non-fatal failure and the first channel stands in. That fallback needs a
        // snapshot with at least one channel.
        ADD_FAILURE() << "no channel " << static_cast<int>(id);
        return snapshot.channels.front();
    }

    std::uint32_t Selected(ReplayChannelId id) { return Channel(session_.PlaybackSnapshot(), id).selected_input_slot; }

    // Event "e1" (1..3000 s) with one clip per input of `slots`.
    ReplayCatalogSnapshot EventCatalog(std::vector<std::uint32_t> slots)
    {
        ReplayCatalogSnapshot catalog = CreateDefaultReplayCatalog("/rec/s1", L"");
        std::vector<ReplayClipSnapshot> clips;
        for (const std::uint32_t slot : slots)
        {
            // Clip ids carry the slot number: slots {1, 2} give c1-1 and c1-2, in that order. The
            // newest-event test relies on both the ids and the order.
            clips.push_back(MakeClip(L"e1", L"c1-" + std::to_wstring(slot), slot, 1, 3000));
        }
        catalog.events.push_back(MakeEvent(L"e1", 1, L"", clips));
        catalog.events.back().in_timestamp_ns = kSecond;
        // A nonzero out point is what makes the event count as finished; the newest-event test
        // sets it to 0 to get an event that cannot be played.
        catalog.events.back().out_timestamp_ns = 3000 * kSecond;
        return catalog;
    }

    Tests::TemporaryFolder folder_;
    Graphics::GraphicsSession graphics_;
    Audio::AudioGraphSession audio_;
    RecordingsScript script_;
    // Declared last so that it is destroyed first, while the graphics session, audio graph and
    // script it refers to still exist.
    ReplayBufferSession session_;
};

// Follows one session through shrinking input lists. A channel whose input is gone from the new
// list moves to a configured one: A takes the first input, B the second, or the only one there is,
// and both drop to 0 when the list is empty.
TEST_F(ReplayPlaybackControl, ConfiguredInputsAreSortedWithoutZerosAndRepeatsAndTheChannelsKeepToThem)
{
    ASSERT_TRUE(session_.ConfigurePlaybackChannels({2, 7}, false, false).Succeeded());
    // Puts B on 7 explicitly, so the next list, which has neither 2 nor 7, must move both
    // channels.
    ASSERT_TRUE(session_.SetPlaybackChannelInput(ReplayChannelId::B, 7).Succeeded());
    EXPECT_EQ(Selected(ReplayChannelId::A), 2u);
    EXPECT_EQ(Selected(ReplayChannelId::B), 7u);

    // Dropping the zero and the repeated 3 and then sorting leaves {1, 3}, so A lands on 1 and B
    // on 3. Taking the list as given would have put 0 on A.
    ASSERT_TRUE(session_.ConfigurePlaybackChannels({0, 3, 3, 1}, false, false).Succeeded());
    EXPECT_EQ(Selected(ReplayChannelId::A), 1u);
    EXPECT_EQ(Selected(ReplayChannelId::B), 3u);
    // Only 1 and 3 are inputs now.
    EXPECT_EQ(session_.SetPlaybackQuadInput(ReplayQuadChannelId::C, 2).code, ReplayErrorCode::NotFound);
    // Slot 0 means no input and gets its own message, while a nonzero slot outside the list, such
    // as 2 below, is reported as not found.
    EXPECT_EQ(session_.SetPlaybackChannelInput(ReplayChannelId::A, 0).message, L"Select a Replay input.");
    const ReplayResult unknown = session_.SetPlaybackChannelInput(ReplayChannelId::A, 2);
    EXPECT_EQ(unknown.code, ReplayErrorCode::NotFound);
    EXPECT_EQ(unknown.message, L"Selected Replay input is not configured.");
    EXPECT_TRUE(session_.SetPlaybackQuadInput(ReplayQuadChannelId::D, 3).Succeeded());
    EXPECT_EQ(session_.PlaybackSnapshot().quad_input_d, 3u);

    // With one input both channels share it, rather than B being left without one.
    ASSERT_TRUE(session_.ConfigurePlaybackChannels({5}, false, false).Succeeded());
    EXPECT_EQ(Selected(ReplayChannelId::A), 5u);
    EXPECT_EQ(Selected(ReplayChannelId::B), 5u);

    ASSERT_TRUE(session_.ConfigurePlaybackChannels({}, false, false).Succeeded());
    EXPECT_EQ(Selected(ReplayChannelId::A), 0u);
    EXPECT_EQ(Selected(ReplayChannelId::B), 0u);
    // Quad view is refused here because the list is now empty; the session itself is running, so
    // the message has to name the missing input.
    const ReplayResult quad = session_.SetPlaybackQuadMode(true);
    EXPECT_EQ(quad.code, ReplayErrorCode::InvalidState);
    EXPECT_EQ(quad.message, L"Configure a Replay input before enabling Quad view.");

    // The limit applies to the list as passed, before repeats are removed: 4097 copies of slot 1
    // are refused although they would reduce to one input, and 4096 copies are accepted.
    const ReplayResult tooMany = session_.ConfigurePlaybackChannels(std::vector<std::uint32_t>(4097, 1), false, false);
    EXPECT_EQ(tooMany.code, ReplayErrorCode::InvalidArgument);
    EXPECT_EQ(tooMany.message, L"Replay inputs could not be changed. Check the input list and try again.");
    EXPECT_TRUE(session_.ConfigurePlaybackChannels(std::vector<std::uint32_t>(4096, 1), false, false).Succeeded());
}

// Runs each case on the started session and on one that was never started. A bad argument must
// give the same message on both, which shows that it is rejected before the session state is
// looked at.
TEST_F(ReplayPlaybackControl, ArgumentsAreCheckedBeforeTheSessionState)
{
    struct Case
    {
        const char* name;
        // Takes the session as a parameter so the same call can be made on both sessions.
        std::function<ReplayResult(ReplayBufferSession&)> call;
        ReplayErrorCode code;
        std::wstring message;
    };
    // NaN compares false with both limits, so a check that only asks whether the value is below 0
    // or above 100 would let it through. The case makes sure the range check catches it.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::wstring audio = L"Replay playback audio selection is not valid.";
    const std::wstring volume = L"Replay music volume must be between 0 and 100 percent.";
    // The order matters for the music cases: calls that succeed change session_, and "music 0" is
    // the last one to touch the music settings, which the check after the loop depends on.
    const Case cases[] = {
        {"Master", [](ReplayBufferSession& s) { return s.SetPlaybackAudioSelection(L"Master"); }, ReplayErrorCode::Ok,
         L""},
        {"Follow", [](ReplayBufferSession& s) { return s.SetPlaybackAudioSelection(L"Follow"); }, ReplayErrorCode::Ok,
         L""},
        {"Input:12", [](ReplayBufferSession& s) { return s.SetPlaybackAudioSelection(L"Input:12"); },
         ReplayErrorCode::Ok, L""},
        {"Input:012", [](ReplayBufferSession& s) { return s.SetPlaybackAudioSelection(L"Input:012"); },
         ReplayErrorCode::InvalidArgument, audio},
        {"Input:", [](ReplayBufferSession& s) { return s.SetPlaybackAudioSelection(L"Input:"); },
         ReplayErrorCode::InvalidArgument, audio},
        {"input:1", [](ReplayBufferSession& s) { return s.SetPlaybackAudioSelection(L"input:1"); },
         ReplayErrorCode::InvalidArgument, audio},
        {"music NaN",
         [nan](ReplayBufferSession& s) {
             return s.SetPlaybackMusicEnabled({true, "/m.wav", nan});
         },
         ReplayErrorCode::InvalidArgument, volume},
        {"music 100.5",
         [](ReplayBufferSession& s) {
             // Lies just past the upper limit, so rounding or truncating to whole percent before
             // the check would wrongly accept it.
             return s.SetPlaybackMusicEnabled({true, "/m.wav", 100.5});
         },
         ReplayErrorCode::InvalidArgument, volume},
        {"music settings -1", [](ReplayBufferSession& s) { return s.SetPlaybackMusicSettings("/m.wav", -1.0); },
         ReplayErrorCode::InvalidArgument, volume},
        {"music 0",
         [](ReplayBufferSession& s) {
             // Zero is a valid volume, the lower end of the range. This call also leaves music
             // enabled on session_.
             return s.SetPlaybackMusicEnabled({true, "/m.wav", 0.0});
         },
         ReplayErrorCode::Ok, L""},
        {"roll -1", [](ReplayBufferSession& s) { return s.SetEventMarkSettings(-1, 5, false); },
         ReplayErrorCode::InvalidArgument, L"Replay event roll must be between 0 and 60 seconds."},
        {"quad 5",
         [](ReplayBufferSession& s) { return s.SetPlaybackQuadInput(static_cast<ReplayQuadChannelId>(5), 1); },
         ReplayErrorCode::InvalidArgument, L"Select a valid Replay Quad channel and input."},
        {"quad slot 0", [](ReplayBufferSession& s) { return s.SetPlaybackQuadInput(ReplayQuadChannelId::C, 0); },
         ReplayErrorCode::InvalidArgument, L"Select a valid Replay Quad channel and input."},
        {"preview slot 0",
         [](ReplayBufferSession& s) { return s.LoadPlaybackTimelinePreview(ReplayTimelinePreviewLoadRequest{}); },
         ReplayErrorCode::InvalidArgument, L"Replay timeline preview requires an input slot."},
        {"sync same",
         [](ReplayBufferSession& s)
         { return s.SynchronizePlaybackChannels(ReplayChannelId::A, ReplayChannelId::A, true); },
         ReplayErrorCode::InvalidArgument, L"Replay synchronization requires two different channels."},
        {"linked none", [](ReplayBufferSession& s) { return s.PlayPlaybackPlaylists({}); },
         ReplayErrorCode::InvalidArgument, L"Replay linked playlist playback requires one or two channel plans."},
        {"linked three",
         [](ReplayBufferSession& s)
         { return s.PlayPlaybackEventQueues(std::vector<ReplayEventQueuePlaybackRequest>(3)); },
         ReplayErrorCode::InvalidArgument, L"Replay linked playback requires one or two channel plans."},
    };
    ReplayBufferSession unstarted;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const ReplayResult result = c.call(session_);
        EXPECT_EQ(result.code, c.code);
        EXPECT_EQ(result.message, c.message);
        // A call with good arguments meets the unstarted session's state check.
        const ReplayResult alone = c.call(unstarted);
        // Good arguments get past the argument check and stop at the state check, so the unstarted
        // session answers InvalidState. Bad arguments never get that far and keep their own
        // message.
        if (c.code == ReplayErrorCode::Ok)
        {
            EXPECT_EQ(alone.code, ReplayErrorCode::InvalidState);
            EXPECT_EQ(alone.message, L"Replay session is not started.");
        }
        else
        {
            EXPECT_EQ(alone.message, c.message);
        }
    }
    // Holds because of the accepted "music 0" case; volume zero does not count as music being off.
    EXPECT_TRUE(session_.PlaybackSnapshot().music_enabled);
}

// Uses arguments that are acceptable in themselves, so the refusal can only come from the missing
// start. Turning modes off is refused as well, not treated as a call with nothing to do.
TEST_F(ReplayPlaybackControl, EveryStateChangeNeedsAStartedSession)
{
    ReplayBufferSession unstarted;
    // The lambdas capture the local session by reference, so they are only valid inside this test.
    const std::function<ReplayResult()> calls[] = {
        [&] { return unstarted.SetPlaybackLiveMode(false); },
        [&] { return unstarted.SetPlaybackChannelInput(ReplayChannelId::A, 1); },
        [&] { return unstarted.SetPlaybackQuadMode(false); },
        [&] { return unstarted.ConfigurePlaybackChannels({1}, false, false); },
        [&] { return unstarted.SetPlaybackSlowAudioEnabled(true); },
        [&] { return unstarted.SynchronizePlaybackChannels(ReplayChannelId::A, ReplayChannelId::B, true); },
    };
    for (const auto& call : calls)
    {
        const ReplayResult result = call();
        EXPECT_EQ(result.code, ReplayErrorCode::InvalidState);
    }
    // A started session with no recording also answers InvalidState to this call, so the message
    // is compared to show that the check for a started session comes first.
    EXPECT_EQ(unstarted.SetPlaybackLiveMode(true).message, L"Replay session is not started.");
}

// In the snapshot, mode 1 is live and mode 2 is review. The test goes from review to live by
// starting the buffer, switches by hand both ways, and then lets a timeline preview force review
// again.
TEST_F(ReplayPlaybackControl, LiveModeNeedsARecordingAndLoadsTurnToReview)
{
    const ReplayResult refused = session_.SetPlaybackLiveMode(true);
    EXPECT_EQ(refused.code, ReplayErrorCode::InvalidState);
    EXPECT_EQ(refused.message, L"Start Darara Didir recording before enabling Live Mode.");
    // The refused call must leave the session in review mode, where it was after starting.
    EXPECT_EQ(session_.PlaybackSnapshot().mode, 2u);

    // Starting the buffer turns live mode on by itself; no SetPlaybackLiveMode call comes between
    // this and the next check.
    ASSERT_TRUE(session_.StartBuffer(ScriptedRunConfig(folder_.Path())).Succeeded());
    EXPECT_EQ(session_.PlaybackSnapshot().mode, 1u);
    const ReplayResult review = session_.SetPlaybackLiveMode(false);
    ASSERT_TRUE(review.Succeeded()) << Narrow(review.message);
    EXPECT_EQ(session_.PlaybackSnapshot().mode, 2u);
    ASSERT_TRUE(session_.SetPlaybackLiveMode(true).Succeeded());
    EXPECT_EQ(session_.PlaybackSnapshot().mode, 1u);

    // A timeline preview positions recorded media: review mode at the clamped time.
    ReplayTimelinePreviewLoadRequest preview;
    // The session is live when this request is sent, so the review mode seen afterwards is the
    // preview's doing.
    preview.channel = ReplayChannelId::B;
    preview.input_slot = 2;
    preview.position_ns = kFrame * 10;
    const ReplayResult loaded = session_.LoadPlaybackTimelinePreview(preview);
    ASSERT_TRUE(loaded.Succeeded()) << Narrow(loaded.message);
    ReplayPlaybackSnapshot snapshot = session_.PlaybackSnapshot();
    EXPECT_EQ(snapshot.mode, 2u);
    EXPECT_EQ(Channel(snapshot, ReplayChannelId::B).input_slot, 2u);
    EXPECT_TRUE(Channel(snapshot, ReplayChannelId::B).is_loaded);
    // The preview also changes which input the channel follows, not only the media loaded on it.
    EXPECT_EQ(Selected(ReplayChannelId::B), 2u);

    // Only the slot changes, so the refusal is due to input 9 having no recorded frames and not to
    // the channel or position.
    preview.input_slot = 9;
    const ReplayResult missing = session_.LoadPlaybackTimelinePreview(preview);
    EXPECT_EQ(missing.code, ReplayErrorCode::NotFound);
    EXPECT_EQ(missing.message, L"Replay timeline preview has no recorded frames for this input.");
}

// The buffer is never started here, so there is no folder to read from. Slot 1 matters: slot 0
// would be refused earlier as an invalid argument and the folder check would not be reached.
TEST_F(ReplayPlaybackControl, TimelinePreviewsNeedARecordingFolder)
{
    ReplayTimelinePreviewLoadRequest preview;
    preview.input_slot = 1;
    preview.position_ns = kSecond;
    const ReplayResult result = session_.LoadPlaybackTimelinePreview(preview);
    EXPECT_EQ(result.code, ReplayErrorCode::InvalidState);
    EXPECT_EQ(result.message, L"Darara Didir recording folder is not available.");
}

// Contrasts two ways of seeking. A direct channel seek writes the review position whatever the
// value, while a control request writes it only for a nonzero value. The positions run 5 s, 7 s, 7
// s again after a control seek to 0, and then 0 after a direct seek to 0.
TEST_F(ReplayPlaybackControl, SeekingSetsTheReviewPositionAndPositionControlsNeverSetItToZero)
{
    ReplayPlaybackLoadRequest load;
    load.channel = ReplayChannelId::A;
    load.session_directory = "/rec/s1";
    load.catalog = LongClipCatalog();
    load.clip_id = L"c1";
    ASSERT_TRUE(session_.LoadPlaybackChannel(load).Succeeded());

    ReplayPlaybackChannelControlRequest seek;
    seek.channel = ReplayChannelId::A;
    seek.value = 5 * kSecond;
    ASSERT_TRUE(session_.SeekPlaybackChannel(seek).Succeeded());
    EXPECT_EQ(session_.PlaybackSnapshot().recorded_cursor_ns, 5 * kSecond);

    ReplayPlaybackTargetControlRequest control;
    control.target = ReplayControlTarget::A;
    control.operation = ReplayPlaybackControlOperation::Seek;
    control.value = 7 * kSecond;
    ASSERT_TRUE(session_.ControlPlaybackChannels(control).Succeeded());
    EXPECT_EQ(session_.PlaybackSnapshot().recorded_cursor_ns, 7 * kSecond);
    control.value = 0;
    ASSERT_TRUE(session_.ControlPlaybackChannels(control).Succeeded());
    // The channel itself does move to 0; only the session-wide review position stays at 7 s. Both
    // are checked because either alone would miss half of the rule.
    EXPECT_EQ(Channel(session_.PlaybackSnapshot(), ReplayChannelId::A).position_ns, 0);
    EXPECT_EQ(session_.PlaybackSnapshot().recorded_cursor_ns, 7 * kSecond);

    seek.value = 0;
    ASSERT_TRUE(session_.SeekPlaybackChannel(seek).Succeeded());
    EXPECT_EQ(session_.PlaybackSnapshot().recorded_cursor_ns, 0);

    // Synchronising needs media on the source channel.
    const ReplayResult unloaded = session_.SynchronizePlaybackChannels(ReplayChannelId::B, ReplayChannelId::A, true);
    // B is the source and was never loaded, while A, the target, has media. Swapping the two
    // arguments would not reach this refusal.
    EXPECT_EQ(unloaded.code, ReplayErrorCode::InvalidState);
    EXPECT_EQ(unloaded.message, L"Load Replay media on the source channel before synchronizing.");
}

// Builds two events that end at the same time and plays the newer one on both channels, then
// changes one thing at a time in the request to reach the refusals.
TEST_F(ReplayPlaybackControl, TheNewestFinishedEventPlaysAtEachChannelsAngle)
{
    ASSERT_TRUE(session_.ConfigurePlaybackChannels({1, 2}, false, false).Succeeded());
    ReplayCatalogSnapshot catalog = EventCatalog({1, 2});
    // Same out point, created later: e2 wins over the higher number of e1.
    ReplayEventSnapshot later = catalog.events.front();
    // The copy keeps the out point of e1 at 3000 s. Number 0 against 1 and creation time 20
    // against 10 pull in opposite directions, so choosing by number would play e1 and fail the
    // clip checks.
    later.event_id = L"e2";
    later.number = 0;
    later.created_timestamp_ns = 20;
    for (ReplayClipSnapshot& clip : later.clips)
    {
        // The clips were copied with the event and still carry the ids of e1. Renaming them c2-1
        // and c2-2 lets the snapshot show which event was played.
        clip.event_id = L"e2";
        clip.clip_id = L"c2-" + std::to_wstring(clip.input_slot);
    }
    catalog.events.front().created_timestamp_ns = 10;
    catalog.events.push_back(later);

    ReplayLastEventPlaybackRequest request;
    request.target = ReplayControlTarget::Both;
    request.catalog = catalog;
    // 401 is one past the limit and 400 is accepted below, so the upper limit belongs to the valid
    // range.
    request.speed_percent = 401;
    request.speed_given = true;
    const ReplayResult fast = session_.PlayLastPlaybackEvent(request);
    EXPECT_EQ(fast.code, ReplayErrorCode::InvalidArgument);
    EXPECT_EQ(fast.message, L"Replay playback speed is not valid.");
    request.speed_percent = 400;
    const ReplayResult played = session_.PlayLastPlaybackEvent(request);
    ASSERT_TRUE(played.Succeeded()) << Narrow(played.message);
    const ReplayPlaybackSnapshot snapshot = session_.PlaybackSnapshot();
    // A follows input 1 and B input 2 from the configuration above, so each channel picks the clip
    // of its own slot from the same event.
    EXPECT_EQ(Channel(snapshot, ReplayChannelId::A).clip_id, L"c2-1");
    EXPECT_EQ(Channel(snapshot, ReplayChannelId::B).clip_id, L"c2-2");
    EXPECT_EQ(Channel(snapshot, ReplayChannelId::A).speed_percent, 400);

    struct Case
    {
        const char* name;
        std::function<void(ReplayLastEventPlaybackRequest&)> change;
        ReplayErrorCode code;
        std::wstring message;
    };
    const Case refused[] = {
        {"no folder", [](ReplayLastEventPlaybackRequest& r) { r.catalog.session_directory.clear(); },
         ReplayErrorCode::InvalidArgument, L"Replay event playback requires catalog data."},
        {"target 4", [](ReplayLastEventPlaybackRequest& r) { r.target = static_cast<ReplayControlTarget>(4); },
         ReplayErrorCode::InvalidArgument, L"Replay playback target is not valid."},
        {"no finished event",
         [](ReplayLastEventPlaybackRequest& r)
         {
             // Both events must lose their out point; with one left finished, that one would be
             // played instead.
             for (ReplayEventSnapshot& event : r.catalog.events)
             {
                 event.out_timestamp_ns = 0;
             }
         },
         ReplayErrorCode::NotFound, L"No completed Replay event is available."},
        {"no angle of B",
         [](ReplayLastEventPlaybackRequest& r)
         {
             for (ReplayEventSnapshot& event : r.catalog.events)
             {
                 // The clips are in slot order, so removing the last takes input 2 away and leaves
                 // B without an angle while A still has one.
                 event.clips.pop_back();
             }
         },
         ReplayErrorCode::NotFound, L"The latest Replay event does not contain the selected channel angle."},
    };
    for (const Case& c : refused)
    {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh copy of the request that has just succeeded, so the single
        // change is the only possible cause of the refusal.
        ReplayLastEventPlaybackRequest changed = request;
        c.change(changed);
        const ReplayResult result = session_.PlayLastPlaybackEvent(changed);
        EXPECT_EQ(result.code, c.code);
        EXPECT_EQ(result.message, c.message);
    }
    // Channel A alone plays without B's angle.
    ReplayLastEventPlaybackRequest onlyA = request;
    onlyA.target = ReplayControlTarget::A;
    for (ReplayEventSnapshot& event : onlyA.catalog.events)
    {
        // The same removal that was refused for both channels is accepted here, because only the
        // angles of the targeted channels are required.
        event.clips.pop_back();
    }
    EXPECT_TRUE(session_.PlayLastPlaybackEvent(onlyA).Succeeded());
}

} // namespace
} // namespace Orvex::Native::Replay
