// What a replay export writes before it reads anything: the groups and items a
// selection gives, their speeds, the files they go to, the picture format, and every
// item's frames on the output timeline.

#include "runtime/replay/ReplayExportPlan.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace Orvex::Native::Replay
{
namespace
{

// Runs the planner of an export on a small hand-built catalog and checks the plan or the refusal
// that comes back, without touching any media. Request gives a valid starting point; each case
// changes a few fields of a fresh copy, and Plan passes it to PlanReplayExport with a fixed
// recorded format. The later tests leave the catalog aside and check the steps on the timeline:
// the length of a frame, the laying out of items, the search for the item of a frame, and the
// recorded time a frame shows.
constexpr std::int64_t kSecond = 1'000'000'000;

// The clip runs from 0 to 10 s by default while its segment reaches 60 s, so a range can leave the
// clip and still lie inside the recorded file.
ReplayClipSnapshot Clip(std::wstring id, std::wstring event, std::uint32_t slot, std::int64_t in_s = 0,
                        std::int64_t out_s = 10)
{
    ReplayClipSnapshot clip;
    clip.clip_id = std::move(id);
    clip.event_id = std::move(event);
    clip.input_slot = slot;
    clip.in_timestamp_ns = in_s * kSecond;
    clip.out_timestamp_ns = out_s * kSecond;
    clip.speed_percent = 100;
    ReplayBufferSegmentSnapshot segment;
    segment.path = "/session/input_01/stream-1.avi";
    segment.startTime = 0;
    segment.endTime = 60 * kSecond;
    clip.segments.push_back(segment);
    return clip;
}

ReplayEventSnapshot Event(std::wstring id, std::uint32_t number, std::vector<ReplayClipSnapshot> clips,
                          bool enabled = true)
{
    ReplayEventSnapshot event;
    event.event_id = std::move(id);
    event.number = number;
    event.enabled = enabled;
    event.clips = std::move(clips);
    return event;
}

// The range of 1 s to 3 s lies inside the default clip and differs from it, so a test can tell
// whether the item's or the clip's range was used. A speed of 0 stands for no speed of its own.
ReplayPlaylistItemSnapshot Item(std::wstring id, std::wstring clip, std::uint32_t order, std::int32_t speed = 100,
                                bool enabled = true)
{
    ReplayPlaylistItemSnapshot item;
    item.item_id = std::move(id);
    item.source_clip_id = std::move(clip);
    item.sort_order = order;
    item.enabled = enabled;
    item.in_timestamp_ns = 1 * kSecond;
    item.out_timestamp_ns = 3 * kSecond;
    item.speed_percent = speed;
    return item;
}

ReplayPlaylistSnapshot Playlist(std::wstring id, std::uint32_t number, std::vector<ReplayPlaylistItemSnapshot> items)
{
    ReplayPlaylistSnapshot playlist;
    playlist.playlist_id = std::move(id);
    playlist.number = number;
    playlist.enabled = true;
    playlist.items = std::move(items);
    return playlist;
}

// Three events of one clip each (the second with two angles), two playlists over them.
ReplayExportRequest Request()
{
    ReplayExportRequest request;
    request.sessionFolder = "/session";
    request.outputFolder = "/exports";
    request.catalog.session_directory = "/session";
    request.catalog.events = {
        Event(L"e1", 1, {Clip(L"c1", L"e1", 1)}),
        Event(L"e2", 2, {Clip(L"c2a", L"e2", 1), Clip(L"c2b", L"e2", 2)}),
        Event(L"e3", 3, {Clip(L"c3", L"e3", 1)}),
    };
    // The first playlist holds its items against their sort order: items[0] is i2 with order 2 and
    // items[1] is i1 with order 1. Cases that change an item by index depend on this.
    request.catalog.playlists = {
        Playlist(L"p/1", 1, {Item(L"i2", L"c2a", 2, 0), Item(L"i1", L"c1", 1, 50)}),
        Playlist(L"p 1", 2, {Item(L"i3", L"c3", 1, 0)}),
    };
    return request;
}

// Width, height and frame rate of the recording, used where a request leaves its own values open.
const ReplayExportRecordedFormat kRecorded{640, 360, 30, 1};

struct Planned
{
    ReplayResult result;
    ReplayExportPlan plan;
};

// Result and plan come back together, so a refused request can also be checked for what it left in
// the plan.
Planned Plan(const ReplayExportRequest& request)
{
    Planned planned;
    planned.result = PlanReplayExport(request, kRecorded, planned.plan);
    return planned;
}

std::vector<std::wstring> ClipIds(const ReplayExportGroup& group)
{
    std::vector<std::wstring> ids;
    for (const ReplayExportWorkItem& item : group.items)
    {
        ids.push_back(item.clip.clip_id);
    }
    return ids;
}

TEST(ReplayExportPlan, SelectionsBecomeGroupsOfTheirClipsInOrder)
{
    struct Case
    {
        const char* name;
        std::function<void(ReplayExportRequest&)> change;
        std::vector<std::vector<std::wstring>> groups;
        std::vector<std::wstring> labels;
    };
    // Each case gives the expected clip ids of every group and then one label per group. The
    // scopes are 2 for chosen events, 3 for all events, 4 for one playlist, 5 for one playlist
    // item and 6 for all playlists; a case that sets none exports the clip named by clipId.
    const Case cases[] = {
        {"clip", [](ReplayExportRequest& r) { r.clipId = L"c2b"; }, {{L"c2b"}}, {L"c2b"}},
        {"events listed twice, once",
         [](ReplayExportRequest& r)
         {
             r.scope = 2;
             // The groups follow the order of the request and not of the catalog, and the second
             // e2 adds nothing. Both angles of e2 are taken.
             r.eventIds = {L"e2", L"e1", L"e2"};
         },
         {{L"c2a", L"c2b", L"c1"}},
         {L"events"}},
        {"one event by its id",
         [](ReplayExportRequest& r)
         {
             r.scope = 2;
             // The single id is used here while the list of ids stays empty.
             r.eventId = L"e3";
         },
         {{L"c3"}},
         {L"events"}},
        {"all events in separate files",
         [](ReplayExportRequest& r)
         {
             r.scope = 3;
             r.separateFiles = true;
             // An event without an id is labelled by its number, here 1, so its group still has a
             // label for its file.
             r.catalog.events[0].event_id.clear();
         },
         {{L"c1"}, {L"c2a", L"c2b"}, {L"c3"}},
         {L"1", L"e2", L"e3"}},
        {"disabled and untagged events are skipped",
         [](ReplayExportRequest& r)
         {
             r.scope = 3;
             // Two separate reasons leave e3 alone in the group: e1 is disabled, and e2 is enabled
             // but lacks the tag.
             r.catalog.events[0].enabled = false;
             r.catalog.events[2].tags = {L"Goal"};
             r.tag = L"Goal";
         },
         {{L"c3"}},
         {L"events"}},
        {"a playlist by position",
         [](ReplayExportRequest& r)
         {
             r.scope = 4;
             // c1 comes before c2a because i1 has the lower sort order, although it stands second
             // in the vector.
             r.playlistId = L"p/1";
         },
         {{L"c1", L"c2a"}},
         {L"p/1"}},
        {"a primary angle plays that slot of the event",
         [](ReplayExportRequest& r)
         {
             r.scope = 4;
             r.playlistId = L"p/1";
             // items[0] is i2, whose source clip is c2a in slot 1. Slot 2 of the same event holds
             // c2b, which takes its place while the order stays.
             r.catalog.playlists[0].items[0].primary_angle_slot = 2;
         },
         {{L"c1", L"c2b"}},
         {L"p/1"}},
        {"all playlists, items in separate files",
         [](ReplayExportRequest& r)
         {
             r.scope = 6;
             // With playlists, separate files split down to the single item, so two playlists give
             // three groups labelled by item id.
             r.separateFiles = true;
         },
         {{L"c1"}, {L"c2a"}, {L"c3"}},
         {L"i1", L"i2", L"i3"}},
        {"a disabled item of its own",
         [](ReplayExportRequest& r)
         {
             r.scope = 5;
             r.playlistItemId = L"i3";
             // An item asked for by its id is exported even when disabled; the enabled flag
             // filters the wider selections.
             r.catalog.playlists[1].items[0].enabled = false;
         },
         {{L"c3"}},
         {L"i3"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ReplayExportRequest request = Request();
        c.change(request);
        const Planned planned = Plan(request);
        ASSERT_TRUE(planned.result.Succeeded())
            << std::string(planned.result.message.begin(), planned.result.message.end());
        ASSERT_EQ(planned.plan.groups.size(), c.groups.size());
        for (std::size_t g = 0; g < c.groups.size(); ++g)
        {
            EXPECT_EQ(ClipIds(planned.plan.groups[g]), c.groups[g]) << g;
            EXPECT_EQ(planned.plan.groups[g].label, c.labels[g]) << g;
        }
    }
}

// Each refusal is told apart by code and exact message, so changing a sentence in the planner
// breaks a case here. The cases run from a selection that finds nothing, through ranges and
// speeds, to the output file and its dimensions.
TEST(ReplayExportPlan, SelectionsThatNameNothingOrNothingEnabledAreRefused)
{
    struct Case
    {
        const char* name;
        std::function<void(ReplayExportRequest&)> change;
        ReplayErrorCode code;
        const wchar_t* message;
    };
    const Case cases[] = {
        {"no clip id", [](ReplayExportRequest&) {}, ReplayErrorCode::InvalidArgument,
         L"Replay clip export requires a clip id."},
        {"unknown clip", [](ReplayExportRequest& r) { r.clipId = L"x"; }, ReplayErrorCode::NotFound,
         L"Replay export clip was not found."},
        {"no events", [](ReplayExportRequest& r) { r.scope = 2; }, ReplayErrorCode::InvalidArgument,
         L"Select Replay events to export."},
        {"unknown event",
         [](ReplayExportRequest& r)
         {
             r.scope = 2;
             // One unknown id refuses the whole request, even though e1 could be exported alone.
             r.eventIds = {L"e1", L"gone"};
         },
         ReplayErrorCode::NotFound, L"A selected Replay event is no longer available."},
        {"only a disabled event",
         [](ReplayExportRequest& r)
         {
             r.scope = 2;
             r.eventId = L"e1";
             // The event exists but yields no clip, so the message speaks of enabled media and not
             // of a missing event.
             r.catalog.events[0].enabled = false;
         },
         ReplayErrorCode::NotFound, L"Replay export selection did not contain any enabled media."},
        {"no playlist id", [](ReplayExportRequest& r) { r.scope = 4; }, ReplayErrorCode::InvalidArgument,
         L"Replay playlist export requires a playlist id."},
        {"unknown playlist",
         [](ReplayExportRequest& r)
         {
             r.scope = 4;
             r.playlistId = L"x";
         },
         ReplayErrorCode::NotFound, L"Replay export playlist was not found."},
        {"an item without its clip",
         [](ReplayExportRequest& r)
         {
             r.scope = 6;
             r.catalog.playlists[1].items[0].source_clip_id = L"gone";
         },
         ReplayErrorCode::NotFound, L"Replay export playlist item references a missing source clip."},
        {"an angle the event lacks",
         [](ReplayExportRequest& r)
         {
             r.scope = 5;
             r.playlistItemId = L"i1";
             // items[1] is i1, whose clip c1 belongs to e1. That event has an angle in slot 1
             // alone, and the planner refuses instead of falling back to it.
             r.catalog.playlists[0].items[1].primary_angle_slot = 5;
         },
         ReplayErrorCode::NotFound, L"Replay export playlist item references a missing source clip."},
        {"no item id", [](ReplayExportRequest& r) { r.scope = 5; }, ReplayErrorCode::InvalidArgument,
         L"Replay playlist-item export requires a playlist item id."},
        {"unknown item",
         [](ReplayExportRequest& r)
         {
             r.scope = 5;
             r.playlistItemId = L"x";
         },
         ReplayErrorCode::NotFound, L"Replay export playlist item was not found."},
        {"an unknown scope", [](ReplayExportRequest& r) { r.scope = 7; }, ReplayErrorCode::NotFound,
         L"Replay export selection did not contain any enabled media."},
        {"no catalog", [](ReplayExportRequest& r) { r.catalog.session_directory.clear(); },
         ReplayErrorCode::InvalidArgument, L"Replay export requires catalog data."},
        {"a clip without segments",
         [](ReplayExportRequest& r)
         {
             r.clipId = L"c1";
             r.catalog.events[0].clips[0].segments.clear();
         },
         ReplayErrorCode::InvalidArgument, L"Replay export clip has no validated segment media."},
        {"an empty range",
         [](ReplayExportRequest& r)
         {
             r.scope = 5;
             r.playlistItemId = L"i1";
             // The out point now equals the in point of 1 s, so the range has no length.
             r.catalog.playlists[0].items[1].out_timestamp_ns = 1 * kSecond;
         },
         ReplayErrorCode::InvalidArgument, L"Replay export clip range is invalid."},
        {"a range past the clip",
         [](ReplayExportRequest& r)
         {
             r.scope = 5;
             r.playlistItemId = L"i1";
             // The clip ends at 10 s, so 11 s is refused although the segment file goes on to 60
             // s. The bound is the clip's range.
             r.catalog.playlists[0].items[1].out_timestamp_ns = 11 * kSecond;
         },
         ReplayErrorCode::InvalidArgument, L"Replay export clip range is outside the recorded media."},
        {"speed 401",
         [](ReplayExportRequest& r)
         {
             r.clipId = L"c1";
             // One above the highest speed of 400.
             r.catalog.events[0].clips[0].speed_percent = 401;
         },
         ReplayErrorCode::InvalidArgument, L"Replay export speed must be between 1 and 400 percent."},
        {"an output file for several files",
         [](ReplayExportRequest& r)
         {
             r.scope = 3;
             r.separateFiles = true;
             // Three events in separate files need three paths, which a single file name cannot
             // give.
             r.outputFile = "/exports/one.mkv";
         },
         ReplayErrorCode::InvalidArgument, L"Replay export output file can be used only for a single output."},
        {"canceled",
         [](ReplayExportRequest& r)
         {
             r.clipId = L"c1";
             // The callback is asked during planning itself, so a cancel can end the export before
             // anything is read.
             r.cancelRequested = [] { return true; };
         },
         ReplayErrorCode::Cancelled, L"Replay export was canceled."},
        {"width 8193",
         [](ReplayExportRequest& r)
         {
             r.clipId = L"c1";
             // One above the largest width, 8192; the height stays open and comes from the
             // recording.
             r.width = 8193;
         },
         ReplayErrorCode::InvalidArgument, L"Replay export dimensions are outside the supported range."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ReplayExportRequest request = Request();
        c.change(request);
        const Planned planned = Plan(request);
        EXPECT_EQ(planned.result.code, c.code);
        EXPECT_EQ(planned.result.message, c.message);
        // A refusal hands back no groups, so a caller cannot go on with half a plan by mistake.
        EXPECT_TRUE(planned.plan.groups.empty());
    }
    // A recording without a frame rate and a request that gives none.
    ReplayExportRequest request = Request();
    request.clipId = L"c1";
    ReplayExportPlan plan;
    // The recorded numerator is 0 and the request leaves the rate open, so there is no rate to
    // use. The planner refuses it, unlike ReplayExportFrameInterval, which answers a rate of 0
    // with a default length.
    EXPECT_EQ(PlanReplayExport(request, {640, 360, 0, 1}, plan).message, L"Replay export frame rate is invalid.");
}

TEST(ReplayExportPlan, TheRequestNeedsAFolderAbsoluteTargetsAndAnAudioChoiceThatGoesTogether)
{
    struct Case
    {
        const char* name;
        std::function<void(ReplayExportRequest&)> change;
        const wchar_t* message;
    };
    // An empty message means that the request passed. This check looks at the request's own
    // fields, so the cases need no clip or event to be chosen.
    const Case cases[] = {
        {"whole", [](ReplayExportRequest&) {}, L""},
        {"master channels 3-4",
         [](ReplayExportRequest& r)
         {
             r.audioSource = 2;
             // Channels 3 are accepted together with source 2; the later case sets the same
             // channels, leaves the source at its default and is refused.
             r.audioChannels = 3;
         },
         L""},
        {"no session folder", [](ReplayExportRequest& r) { r.sessionFolder.clear(); },
         L"Replay export requires a session directory."},
        {"no target", [](ReplayExportRequest& r) { r.outputFolder.clear(); },
         L"Replay export requires an output file or output folder."},
        {"relative file", [](ReplayExportRequest& r) { r.outputFile = "clip.mkv"; },
         L"Replay export output file must be absolute."},
        {"relative folder", [](ReplayExportRequest& r) { r.outputFolder = "exports"; },
         L"Replay export output folder must be absolute."},
        {"follow channels 3-4", [](ReplayExportRequest& r) { r.audioChannels = 3; },
         L"Replay export audio selection is not valid."},
        {"source 3", [](ReplayExportRequest& r) { r.audioSource = 3; }, L"Replay export audio selection is not valid."},
        {"channels 0", [](ReplayExportRequest& r) { r.audioChannels = 0; },
         L"Replay export audio selection is not valid."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ReplayExportRequest request = Request();
        c.change(request);
        EXPECT_EQ(CheckReplayExportRequest(request).message, c.message);
    }
}

// In the first playlist i1 comes first by sort order with 50, and i2 with 0 takes that over. The
// second playlist starts afresh, so its i3 with 0 gets 100 and not the 50 before it.
TEST(ReplayExportPlan, ASpeedOfZeroFollowsTheItemBeforeWithinAPlaylist)
{
    ReplayExportRequest request = Request();
    request.scope = 6;
    const Planned planned = Plan(request);
    ASSERT_TRUE(planned.result.Succeeded());
    ASSERT_EQ(planned.plan.groups.size(), 2u);
    ASSERT_EQ(planned.plan.groups[0].items.size(), 2u);
    EXPECT_EQ(planned.plan.groups[0].items[0].speedPercent, 50);
    EXPECT_EQ(planned.plan.groups[0].items[1].speedPercent, 50) << "inherited from the item before";
    ASSERT_EQ(planned.plan.groups[1].items.size(), 1u);
    EXPECT_EQ(planned.plan.groups[1].items[0].speedPercent, 100) << "a new playlist starts at 100";
    // The item's own range and level, clamped; a transition given for the item.
    request = Request();
    request.scope = 5;
    request.playlistItemId = L"i1";
    // items[1] is i1. Its level of 150 is outside the range and ends up as 100 in the plan.
    request.catalog.playlists[0].items[1].audio_level_percent = 150.0;
    ReplayPlaybackTransitionConfig transition;
    transition.duration_ms = 500;
    // Transitions are looked up by item id, so the key has to match the item that is exported.
    request.playlistItemTransitions[L"i1"] = transition;
    const Planned item = Plan(request);
    ASSERT_TRUE(item.result.Succeeded());
    const ReplayExportWorkItem& only = item.plan.groups[0].items[0];
    // The item's own 1 s to 3 s is used and not the clip's 0 to 10 s.
    EXPECT_EQ(only.startTime, 1 * kSecond);
    EXPECT_EQ(only.endTime, 3 * kSecond);
    EXPECT_EQ(only.audioLevelPercent, 100.0);
    EXPECT_EQ(only.transition.duration_ms, 500u);
    EXPECT_EQ(only.playlistId, L"p/1");
}

TEST(ReplayExportPlan, TheOutputFormatTakesTheRecordedValuesTheRequestLeavesOpen)
{
    ReplayExportRequest request = Request();
    request.clipId = L"c1";
    // One dimension alone is set. Width and height are filled in separately, so 640 by 720 comes
    // out and the shape of the recorded picture is not kept.
    request.height = 720;
    const Planned planned = Plan(request);
    ASSERT_TRUE(planned.result.Succeeded());
    EXPECT_EQ(planned.plan.width, 640u);
    EXPECT_EQ(planned.plan.height, 720u);
    EXPECT_EQ(planned.plan.fpsNumerator, 30u);
    EXPECT_EQ(planned.plan.fpsDenominator, 1u);
}

std::vector<std::string> Paths(const ReplayExportRequest& request)
{
    const Planned planned = Plan(request);
    // A failed plan is reported here without ending the calling test, which then compares an empty
    // or partial list.
    EXPECT_TRUE(planned.result.Succeeded());
    std::vector<std::string> paths;
    for (const std::filesystem::path& path : planned.plan.paths)
    {
        paths.push_back(path.string());
    }
    return paths;
}

TEST(ReplayExportPlan, EveryGroupWritesAFileOfItsOwn)
{
    ReplayExportRequest request = Request();
    request.clipId = L"c1";
    // The extension follows the chosen format and not the given name, so with no format set the
    // .mov becomes .mkv.
    request.outputFile = "/exports/clip.mov";
    EXPECT_EQ(Paths(request), std::vector<std::string>{"/exports/clip.mkv"});

    request = Request();
    // Without separate files all events share one group, so the name has no label to add and the
    // default name stands alone.
    request.scope = 3;
    EXPECT_EQ(Paths(request), std::vector<std::string>{"/exports/ReplayExport.mkv"}) << "one file, no label";
    // The space in the name becomes an underscore, and the format in capitals is recognised and
    // gives the .ts extension.
    request.exportName = L"Final Cut";
    request.format = L"MPEGTS";
    EXPECT_EQ(Paths(request), std::vector<std::string>{"/exports/Final_Cut.ts"});

    // The playlist ids "p/1" and "p 1" both clean to "p_1": the second file is set
    // beside the first instead of over it.
    request = Request();
    request.scope = 6;
    request.exportName = L"Show";
    EXPECT_EQ(Paths(request), (std::vector<std::string>{"/exports/Show_p_1.mkv", "/exports/Show_p_1_2.mkv"}));
    // A third id that cleans to the same name. The number goes on to 3, so each new path is
    // compared with all those handed out before it and not just with the first.
    request.catalog.playlists.push_back(Playlist(L"p:1", 3, {Item(L"i4", L"c1", 1)}));
    EXPECT_EQ(Paths(request), (std::vector<std::string>{"/exports/Show_p_1.mkv", "/exports/Show_p_1_2.mkv",
                                                        "/exports/Show_p_1_3.mkv"}));
}

// Kind 2 is a transition that overlaps and kind 1 a cut. The in point lies at 10 s, so recorded
// time and timeline frames cannot be taken for one another.
ReplayExportWorkItem Timed(std::int64_t seconds, std::int64_t speed, std::uint32_t transitionMs = 0,
                           std::int32_t kind = 2)
{
    ReplayExportWorkItem item;
    item.startTime = 10 * kSecond;
    item.endTime = (10 + seconds) * kSecond;
    item.speedPercent = speed;
    item.transition.duration_ms = transitionMs;
    item.transition.graphics.kind = kind;
    return item;
}

TEST(ReplayExportPlan, ItemsFollowOneAnotherOnTheTimelineOverlappingByTheirTransitions)
{
    // The length of a frame in nanoseconds is rounded up: 33'333'333.3 becomes 33'333'334 and
    // 33'366'666.7 becomes 33'366'667. A rate of 0 falls back to the length of a frame at 60 fps.
    EXPECT_EQ(ReplayExportFrameInterval(30, 1), 33'333'334);
    EXPECT_EQ(ReplayExportFrameInterval(30'000, 1'001), 33'366'667);
    EXPECT_EQ(ReplayExportFrameInterval(0, 1), 16'666'667);

    // 2 s at 30/1 is 60 frames; at 50 % twice as many.
    std::vector<ReplayExportWorkItem> items = {Timed(2, 100), Timed(2, 50, 500), Timed(1, 100, 500, 1)};
    // The total is 195 frames, as the 15 shared by the first two items count once. The third item
    // asks for 500 ms as well, but its cut takes nothing away.
    EXPECT_EQ(LayOutReplayExportTimeline(items, 30, 1), 60 + 120 - 15 + 30);
    EXPECT_EQ(items[0].startFrame, 0);
    EXPECT_EQ(items[0].endFrame, 60);
    EXPECT_EQ(items[1].overlapFrames, 15) << "500 ms at 30 fps";
    EXPECT_EQ(items[1].startFrame, 45);
    // End frames are exclusive: 45 + 120 gives 165, and the next item starts on that same number.
    EXPECT_EQ(items[1].endFrame, 165);
    EXPECT_EQ(items[2].overlapFrames, 0) << "a cut does not overlap";
    EXPECT_EQ(items[2].startFrame, 165);

    // An item shorter than its transition overlaps by its own length at most.
    std::vector<ReplayExportWorkItem> short_ = {Timed(2, 100), Timed(2, 400, 1000)};
    LayOutReplayExportTimeline(short_, 30, 1);
    EXPECT_EQ(short_[1].overlapFrames, 15);

    std::size_t item = 0;
    bool transition = false;
    // Frame 50 lies in both items, since the first covers 0 to 59 and the second starts at 45.
    ASSERT_TRUE(FindReplayExportFrame(items, 50, item, transition));
    EXPECT_EQ(item, 1u) << "a transition frame belongs to the later item";
    EXPECT_TRUE(transition);
    // The first item has ended at 60, so the second plays alone from here on.
    ASSERT_TRUE(FindReplayExportFrame(items, 60, item, transition));
    EXPECT_EQ(item, 1u);
    EXPECT_FALSE(transition);
    // The timeline holds frames 0 to 194, so 195 is the first one that belongs to no item.
    EXPECT_FALSE(FindReplayExportFrame(items, 195, item, transition));
}

TEST(ReplayExportPlan, EachFrameShowsTheRecordedTimeItsSpeedReaches)
{
    const std::int64_t interval = ReplayExportFrameInterval(30'000, 1'001);
    ReplayExportWorkItem item = Timed(2, 50);
    // The item starts at frame 100, so frame 101 is one step into it and not 101 steps.
    item.startFrame = 100;
    EXPECT_EQ(ReplayExportSourceTime(item, 100, interval), 10 * kSecond);
    // Half of 33'366'667 ns is 16'683'333.5, which comes out as 16'683'334. At 1 % the step of
    // 333'666.67 comes out as 333'667.
    EXPECT_EQ(ReplayExportSourceTime(item, 101, interval), 10 * kSecond + 16'683'334);
    item.speedPercent = 1;
    EXPECT_EQ(ReplayExportSourceTime(item, 101, interval), 10 * kSecond + 333'667);
    item.speedPercent = 400;
    // A thousand frames at 400 % would reach about 133 s past the in point, far beyond the 2 s of
    // the item. The result stops 1 ns before the out point because that time is no longer part of
    // the range.
    EXPECT_EQ(ReplayExportSourceTime(item, 100 + 1'000, interval), 12 * kSecond - 1) << "kept below the out point";
}

} // namespace
} // namespace Orvex::Native::Replay
