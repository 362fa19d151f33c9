// Which transition a replay take or return runs: a setting text resolved against the
// active collection's active saved transitions, by id or by name ignoring case, and
// the browser transition point as a fraction of the duration.

#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/replay/ReplayCatalog.h"
#include "runtime/replay/ReplayPlaybackSession.h"
#include "runtime/session/ApplicationSessionReplayPlaybackOutput.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace Orvex::Native::Runtime
{
namespace
{

// Leaves the active flag at its default, which counts as active; Workspace switches off the one
// record that should not be.
Core::SavedSceneTransitionRecord Transition(std::wstring id, std::wstring collection, std::wstring name,
                                            Core::SceneTransitionKind kind, std::int32_t durationMs)
{
    Core::SavedSceneTransitionRecord record;
    record.id = std::move(id);
    record.collection_id = std::move(collection);
    record.name = std::move(name);
    record.transition_kind = Core::TransitionKindValue(kind);
    record.duration_ms = durationMs;
    return record;
}

// Collection "c1" is active; "c2" holds a transition of the same name.
Core::DomainSnapshot Workspace()
{
    Core::DomainSnapshot snapshot;
    Core::CollectionRecord active;
    active.id = L"c1";
    active.is_active = true;
    Core::CollectionRecord other;
    other.id = L"c2";
    // The inactive collection comes first, so code that simply took the first one would fail the
    // tests.
    snapshot.collections = {other, active};
    // "Wipe" of the other collection stands ahead of the active one's. A search by name that
    // ignored the collection would return 700 ms instead of 400.
    snapshot.saved_scene_transitions = {
        Transition(L"t-other", L"c2", L"Wipe", Core::SceneTransitionKind::Slide, 700),
        Transition(L"t-fade", L"c1", L"Quick Fade", Core::SceneTransitionKind::Fade, 500),
        Transition(L"t-wipe", L"c1", L"Wipe", Core::SceneTransitionKind::Swipe, 400),
        Transition(L"t-off", L"c1", L"Off", Core::SceneTransitionKind::Fade, 300),
        Transition(L"t-cut", L"c1", L"Hard", Core::SceneTransitionKind::Cut, 900),
    };
    // Index 3 is "t-off". A record inserted before it would shift the index and switch off the
    // wrong transition.
    snapshot.saved_scene_transitions[3].is_active = false;
    return snapshot;
}

TEST(ReplayTransitionSelection, CutsNamesAndIdsResolveInTheActiveCollection)
{
    struct Case
    {
        const char* name;
        std::wstring text;
        RuntimeCode code;
        std::int32_t kind;
        std::uint32_t durationMs;
        std::wstring transitionId;
    };
    // Texts are trimmed first. Names then match in any case, while ids must match exactly, so
    // "T-FADE" finds nothing. The expected kinds are 1 for a cut, 2 for a fade and 3 for a swipe.
    // The saved cut has 900 ms on record but resolves to 0, since a cut takes no time. An entry
    // that is not found ends as a cut of 0 ms with no id.
    const Case cases[] = {
        {"empty", L"", RuntimeCode::Success, 1, 0, L""},
        {"cut in capitals with spaces", L"  CUT ", RuntimeCode::Success, 1, 0, L""},
        {"none", L"None", RuntimeCode::Success, 1, 0, L""},
        {"name in other case", L"quick fade", RuntimeCode::Success, 2, 500, L"t-fade"},
        {"id", L" t-fade ", RuntimeCode::Success, 2, 500, L"t-fade"},
        {"the active collection's of two names", L"WIPE", RuntimeCode::Success, 3, 400, L"t-wipe"},
        {"a saved cut lasts 0", L"hard", RuntimeCode::Success, 1, 0, L"t-cut"},
        {"inactive by name", L"Off", RuntimeCode::NotFound, 1, 0, L""},
        {"inactive by id", L"t-off", RuntimeCode::NotFound, 1, 0, L""},
        {"another collection's id", L"t-other", RuntimeCode::NotFound, 1, 0, L""},
        {"id in other case", L"T-FADE", RuntimeCode::NotFound, 1, 0, L""},
    };
    const Core::DomainSnapshot workspace = Workspace();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ReplayTransitionSelection selection;
        // A value that no case expects, so the result shows that the resolver sets the kind
        // itself, also when it fails.
        selection.kind = 7;
        const RuntimeResult result = ResolveReplayTransitionSelection(workspace, c.text, selection);
        EXPECT_EQ(result.code, c.code);
        EXPECT_EQ(selection.kind, c.kind);
        EXPECT_EQ(selection.durationMs, c.durationMs);
        EXPECT_EQ(selection.transitionId, c.transitionId);
        if (c.code == RuntimeCode::NotFound)
        {
            EXPECT_EQ(result.message, L"The configured Replay transition is unavailable.");
        }
    }
}

TEST(ReplayTransitionSelection, TheBrowserTransitionPointIsAFractionOfTheDuration)
{
    struct Case
    {
        const char* name;
        std::int32_t durationMs;
        std::int32_t pointType;
        std::int32_t pointMs;
        double pointPercent;
        double expected;
    };
    // Point type 1 divides milliseconds by the duration, 250 / 1000 = 0.25; type 2 divides the
    // percentage by 100. Results are held between 0 and 1: 2000 ms of 1000 gives 1 and -5 percent
    // gives 0. A duration of 0 gives 1 instead of a division by zero.
    const Case cases[] = {
        {"250 ms of 1000", 1000, 1, 250, 0, 0.25},  {"250 ms of 0", 0, 1, 250, 0, 1.0},
        {"2000 ms of 1000", 1000, 1, 2000, 0, 1.0}, {"40 percent", 1000, 2, 0, 40.0, 0.4},
        {"150 percent", 1000, 2, 0, 150.0, 1.0},    {"-5 percent", 1000, 2, 0, -5.0, 0.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Built anew for each case, so just one transition named "Page" exists at a time and an
        // earlier case cannot be found instead.
        Core::DomainSnapshot workspace = Workspace();
        Core::SavedSceneTransitionRecord browser =
            Transition(L"t-page", L"c1", L"Page", Core::SceneTransitionKind::Browser, c.durationMs);
        browser.browser.transition_point_type = c.pointType;
        browser.browser.transition_point_ms = c.pointMs;
        browser.browser.transition_point_percent = c.pointPercent;
        browser.browser.matte_layout = 7;
        workspace.saved_scene_transitions.push_back(browser);
        ReplayTransitionSelection selection;
        // The lower-case text finds the name "Page", so the browser transition goes through the
        // same lookup as the other kinds.
        ASSERT_TRUE(ResolveReplayTransitionSelection(workspace, L"page", selection).Succeeded());
        EXPECT_DOUBLE_EQ(selection.transitionPoint, c.expected);
        EXPECT_EQ(selection.kind, 10);
        // A matte layout other than 1 or 2 is none.
        EXPECT_EQ(selection.matteLayout, 0u);
    }
}


Replay::ReplayPlaylistItemSnapshot Item(std::wstring id, std::wstring transition, bool enabled = true)
{
    Replay::ReplayPlaylistItemSnapshot item;
    item.item_id = std::move(id);
    item.transition_name = std::move(transition);
    item.enabled = enabled;
    return item;
}

// The order of the items matters to the tests, because resolution goes through them in sequence
// and stops at a failure.
Replay::ReplayPlaylistSnapshot Playlist(std::wstring id, bool enabled, std::vector<Replay::ReplayPlaylistItemSnapshot> items)
{
    Replay::ReplayPlaylistSnapshot playlist;
    playlist.playlist_id = std::move(id);
    playlist.enabled = enabled;
    playlist.items = std::move(items);
    return playlist;
}

TEST(ReplayTransitionSelection, APlaylistItemRunsItsNamedTransitionAndACutOverlapsNothing)
{
    const Core::DomainSnapshot workspace = Workspace();
    // One config serves all the calls below, so each call has to overwrite what the one before
    // left in it.
    Replay::ReplayPlaybackTransitionConfig config;
    ASSERT_TRUE(ResolveReplayPlaybackTransitionConfig(workspace, L"quick fade", true, config).Succeeded());
    EXPECT_EQ(config.graphics.kind, 2);
    EXPECT_EQ(config.duration_ms, 500u);
    // The speed flag comes from the argument, not from the saved transition: true here, false in
    // the next call.
    EXPECT_TRUE(config.match_speed);
    ASSERT_TRUE(ResolveReplayPlaybackTransitionConfig(workspace, L"wipe", false, config).Succeeded());
    EXPECT_EQ(config.graphics.kind, 3);
    EXPECT_FALSE(config.match_speed);
    // No text, the word for a cut with spaces, and a saved cut all lead to the same result. The
    // config still holds the 400 ms swipe at this point, so kind and duration must both be reset.
    for (const std::wstring name : {L"", L" cut ", L"hard"})
    {
        ASSERT_TRUE(ResolveReplayPlaybackTransitionConfig(workspace, name, true, config).Succeeded());
        EXPECT_EQ(config.graphics.kind, 1) << "a cut whatever the record's default kind";
        EXPECT_EQ(config.duration_ms, 0u);
    }
    // An inactive transition is reported as not found, and the config then holds a cut of 0 ms, so
    // it still describes something that can run.
    EXPECT_EQ(ResolveReplayPlaybackTransitionConfig(workspace, L"Off", true, config).code, RuntimeCode::NotFound);
    EXPECT_EQ(config.graphics.kind, 1);
    EXPECT_EQ(config.duration_ms, 0u);
}

TEST(ReplayTransitionSelection, EnabledItemsOfTheChosenEnabledPlaylistsGetTheirTransitions)
{
    const Core::DomainSnapshot workspace = Workspace();
    Replay::ReplayCatalogSnapshot catalog;
    // Two kinds of exclusion are set up: "off" is a disabled item in an enabled playlist, and "d"
    // is an enabled item in a disabled playlist. Both name valid transitions, so their absence can
    // come from the flags alone.
    catalog.playlists = {
        Playlist(L"p1", true, {Item(L"a", L""), Item(L"b", L"Quick Fade"), Item(L"off", L"Wipe", false)}),
        Playlist(L"p2", true, {Item(L"c", L"wipe")}),
        Playlist(L"p3", false, {Item(L"d", L"Quick Fade")}),
    };
    std::map<std::wstring, Replay::ReplayPlaybackTransitionConfig> all;
    // An empty playlist id selects all enabled playlists. The results are stored by item id, and
    // "a", which names no transition, still gets an entry with a cut.
    ASSERT_TRUE(ResolveReplayPlaylistItemTransitions(workspace, catalog, L"", all).Succeeded());
    ASSERT_EQ(all.size(), 3u) << "no disabled item, no item of a disabled playlist";
    EXPECT_EQ(all.at(L"a").graphics.kind, 1);
    EXPECT_EQ(all.at(L"b").graphics.kind, 2);
    EXPECT_EQ(all.at(L"b").duration_ms, 500u);
    EXPECT_FALSE(all.at(L"b").match_speed);
    EXPECT_EQ(all.at(L"c").graphics.kind, 3);

    std::map<std::wstring, Replay::ReplayPlaybackTransitionConfig> one;
    // With an id given, just that playlist is resolved; a separate map keeps the earlier results
    // out of the count.
    ASSERT_TRUE(ResolveReplayPlaylistItemTransitions(workspace, catalog, L"p2", one).Succeeded());
    ASSERT_EQ(one.size(), 1u);
    EXPECT_TRUE(one.contains(L"c"));

    // The first name that names nothing stops the resolution; the items before it keep
    // theirs.
    catalog.playlists[1].items.front().transition_name = L"Gone";
    // "e" names a valid transition but stands behind the failing item, so its absence below shows
    // that the work stopped there.
    catalog.playlists[1].items.push_back(Item(L"e", L"wipe"));
    std::map<std::wstring, Replay::ReplayPlaybackTransitionConfig> failed;
    EXPECT_EQ(ResolveReplayPlaylistItemTransitions(workspace, catalog, L"", failed).code, RuntimeCode::NotFound);
    // "b" belongs to the first playlist and was resolved before the failure, so a caller that gets
    // an error may hold a partly filled map.
    EXPECT_EQ(failed.at(L"b").duration_ms, 500u);
    EXPECT_FALSE(failed.contains(L"e"));
}

} // namespace
} // namespace Orvex::Native::Runtime
