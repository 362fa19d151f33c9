/*
 * Builds replay catalogs in memory and drives a playback session through them on a clock that
 * stands still until a test moves it. The builders take whole seconds and store nanoseconds. The
 * fixture starts the session before each test and keeps one catalog, which its request helpers
 * hand over with every load or play. A test fills the playlist, plays or loads, advances the clock
 * and then reads a channel's state back.
 */
#pragma once

// A started playback session on a fake render clock, with catalogs of clips and
// playlist items for the queue and control tests.

#include "runtime/replay/ReplayPlaybackSession.h"

#include "ReplayTestCatalogs.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Orvex::Native::Replay::Testing
{

// Counts the transition starts it is told of and keeps their clock values.
class RecordingTransitionSignal final : public Graphics::SceneRenderTransitionSignal
{
public:
    // Values stay in order of arrival, repeats included. Nothing locks the vector, so a test must
    // not read it while a call to Observe can still be running.
    void Observe(std::uint64_t clock) override { clocks.push_back(clock); }

    std::vector<std::uint64_t> clocks;
};

// The single segment covers 0 to 4000 s whatever the in and out points are, so points within that
// range have media behind them. Slot 1 with 0 and 3000 gives "stream-1.avi", which runs on for
// 1000 s past the out point.
inline ReplayClipSnapshot MakeClip(std::wstring event_id, std::wstring clip_id, std::uint32_t slot, std::int64_t in_s,
                                   std::int64_t out_s)
{
    ReplayClipSnapshot clip;
    clip.clip_id = std::move(clip_id);
    clip.event_id = std::move(event_id);
    clip.session_directory = "/rec/s1";
    clip.input_slot = slot;
    clip.in_timestamp_ns = in_s * kSecond;
    clip.out_timestamp_ns = out_s * kSecond;
    clip.segments = {Segment("stream-" + std::to_string(slot) + ".avi", 0, 4000, {slot})};
    return clip;
}

inline ReplayEventSnapshot MakeEvent(std::wstring event_id, std::uint32_t number, std::wstring name,
                                     std::vector<ReplayClipSnapshot> clips)
{
    ReplayEventSnapshot event;
    event.event_id = std::move(event_id);
    event.number = number;
    event.name = std::move(name);
    event.enabled = true;
    event.clips = std::move(clips);
    // The loop reads event.clips because the parameter has just been moved from. Two clips of one
    // input enter its slot twice.
    for (const ReplayClipSnapshot& clip : event.clips)
    {
        event.selected_input_slots.push_back(clip.input_slot);
    }
    return event;
}

// The item names its clip only by id and has its own in and out points, so it can cover just a
// part of the clip. Nothing here checks that the clip exists or that the points lie inside it.
inline ReplayPlaylistItemSnapshot MakeItem(std::wstring item_id, std::wstring clip_id, std::int64_t in_s,
                                           std::int64_t out_s, std::int32_t speed = 0, std::uint32_t sort_order = 0)
{
    ReplayPlaylistItemSnapshot item;
    item.item_id = std::move(item_id);
    item.playlist_id = L"pl-test";
    item.source_clip_id = std::move(clip_id);
    item.sort_order = sort_order;
    item.enabled = true;
    item.in_timestamp_ns = in_s * kSecond;
    item.out_timestamp_ns = out_s * kSecond;
    item.speed_percent = speed;
    return item;
}

// The signal is shared, so a test can keep its own pointer and read the recorded clocks after the
// request is gone. Left out, it stays null.
inline ReplayPlaybackTransitionConfig Fade(std::uint32_t duration_ms, bool match_speed = false,
                                           std::shared_ptr<Graphics::SceneRenderTransitionSignal> signal = {})
{
    ReplayPlaybackTransitionConfig transition;
    transition.duration_ms = duration_ms;
    transition.match_speed = match_speed;
    transition.graphics.kind = 2;
    transition.start_signal = std::move(signal);
    return transition;
}

// Event "e1" with one long clip "c1" of input 1 (0..3000 s) and the playlist
// "pl-test" to fill with items of it.
inline ReplayCatalogSnapshot LongClipCatalog()
{
    ReplayCatalogSnapshot catalog = CreateDefaultReplayCatalog("/rec/s1", L"");
    catalog.events.push_back(MakeEvent(L"e1", 1, L"", {MakeClip(L"e1", L"c1", 1, 0, 3000)}));
    ReplayPlaylistSnapshot playlist;
    playlist.playlist_id = L"pl-test";
    playlist.number = 21;
    playlist.name = L"Test";
    playlist.enabled = true;
    // TestPlaylist takes the last playlist, so this one must stay at the end, after those the
    // default catalog may bring.
    catalog.playlists.push_back(playlist);
    return catalog;
}

class PlaybackSessionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ReplayPlaybackSessionConfig config;
        config.render_clock_nanoseconds = [this] { return clock_ns_; };
        // A fatal failure here makes GoogleTest skip the test body, so no test runs on a session
        // that did not start.
        ASSERT_TRUE(session_.Start(config).Succeeded());
    }

    // The reference points into the catalog's list and may dangle once another playlist is added.
    ReplayPlaylistSnapshot& TestPlaylist() { return catalog_.playlists.back(); }

    ReplayPlaylistPlaybackRequest PlaylistRequest(ReplayChannelId channel = ReplayChannelId::A)
    {
        ReplayPlaylistPlaybackRequest request;
        request.channel = channel;
        request.session_directory = "/rec/s1";
        request.catalog = catalog_;
        request.playlist_id = L"pl-test";
        return request;
    }

    ReplayResult PlayItems(std::vector<ReplayPlaylistItemSnapshot> items,
                           ReplayPlaybackTransitionConfig transition = {}, ReplayChannelId channel = ReplayChannelId::A)
    {
        // The items must be in the catalog before PlaylistRequest puts it into the request. They
        // replace those of an earlier call.
        TestPlaylist().items = std::move(items);
        ReplayPlaylistPlaybackRequest request = PlaylistRequest(channel);
        request.default_transition = std::move(transition);
        return session_.PlayPlaylist(request);
    }

    ReplayResult LoadClip(std::wstring clip_id, ReplayChannelId channel = ReplayChannelId::A)
    {
        ReplayPlaybackLoadRequest request;
        request.channel = channel;
        request.session_directory = "/rec/s1";
        request.catalog = catalog_;
        request.clip_id = std::move(clip_id);
        return session_.LoadChannel(request);
    }

    ReplayResult Control(ReplayControlTarget target, ReplayPlaybackControlOperation operation, std::int64_t value = 0,
                         std::int32_t speed = 100)
    {
        ReplayPlaybackTargetControlRequest request;
        request.target = target;
        request.operation = operation;
        request.value = value;
        request.speed_percent = speed;
        return session_.ControlChannels(request);
    }

    ReplayPlaybackChannelSnapshot Channel(ReplayChannelId channel = ReplayChannelId::A)
    {
        // B is at index 1, and any other channel reads index 0. The result is a copy, so it has to
        // be fetched again after the clock moves.
        return session_.Snapshot().channels.at(channel == ReplayChannelId::B ? 1 : 0);
    }

    // Only the number changes here and no session method is called. Advance(2 * kSecond) from the
    // start makes the clock read 102 s.
    void Advance(std::int64_t nanoseconds) { clock_ns_ += nanoseconds; }

    static constexpr std::int64_t kStart = 100 * kSecond;
    std::int64_t clock_ns_ = kStart;
    ReplayCatalogSnapshot catalog_ = LongClipCatalog();
    // Declared last so that it is destroyed first, while the clock value that its config's lambda
    // reads still exists.
    ReplayPlaybackSession session_;
};

} // namespace Orvex::Native::Replay::Testing
