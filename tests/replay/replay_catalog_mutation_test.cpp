/*
 * Drives MutateReplayCatalog through its operations on a small in-memory catalog and checks the
 * changed catalog, the returned entity id and the exact refusal messages. Each test builds a
 * request, sends it through the fixture's Apply, which keeps the new catalog only on success, and
 * then inspects catalog_ directly. Steps within a test therefore build on one another, and a
 * refused step leaves the state for the next one untouched. Several tests also edit catalog_ by
 * hand before a request to set up states such as pending events, gaps in the numbering or lost
 * footage.
 */
#include "runtime/replay/ReplayCatalogMutation.h"

#include "ReplayTestCatalogs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace Orvex::Native::Replay
{
namespace
{

using Operation = ReplayCatalogMutationOperation;
using Testing::EventById;
using Testing::kSecond;
using Testing::Segment;

const std::wstring kBank1 = L"replay-event-list-default-1";
const std::wstring kBank2 = L"replay-event-list-default-2";
// Used as a copy destination that has to be refused, in contrast to banks 1 and 2, which hold the
// fixture's events.
const std::wstring kBank11 = L"replay-event-list-default-11";
const std::wstring kPlaylist1 = L"replay-playlist-default-1";

// Builds an event with one clip per input slot, taking times in seconds. Clip ids follow the
// pattern event id, "-c", slot, so e1 with slots 1 and 3 owns e1-c1 and e1-c3, and the tests refer
// to clips by those literal ids. An empty slot list gives an event without clips, which the
// pending-event test relies on.
ReplayEventSnapshot MakeEvent(std::wstring id, std::wstring bank, std::uint32_t number, std::int64_t in_s,
                              std::int64_t out_s, std::vector<std::uint32_t> slots)
{
    ReplayEventSnapshot event;
    event.event_id = id;
    event.event_list_id = std::move(bank);
    event.number = number;
    event.sort_order = number;
    // The tests expect this exact wording, for example "Event 1" as the display name of items
    // added in a batch.
    event.name = L"Event " + std::to_wstring(number);
    event.enabled = true;
    event.in_timestamp_ns = in_s * kSecond;
    event.out_timestamp_ns = out_s * kSecond;
    for (const std::uint32_t slot : slots)
    {
        ReplayClipSnapshot clip;
        clip.clip_id = id + L"-c" + std::to_wstring(slot);
        clip.event_id = id;
        clip.session_directory = "/rec/s1";
        clip.input_slot = slot;
        // Each clip starts with the same range as its event, so a boundary change can be checked
        // on the event and on its clips with the same expected values.
        clip.in_timestamp_ns = event.in_timestamp_ns;
        clip.out_timestamp_ns = event.out_timestamp_ns;
        // Two adjoining segments cover 0 to 40 s, wider than the fixture's event ranges. That
        // leaves room to widen an event, and a cut past 20 s can drop the whole first segment.
        clip.segments = {Segment("a-" + std::to_string(slot) + ".avi", 0, 20, {slot}),
                         Segment("b-" + std::to_string(slot) + ".avi", 20, 40, {slot})};
        // Selects the first slot, whichever clip is being built. Doing it inside the loop means
        // front() is not called on an empty list.
        event.selected_input_slots = {slots.front()};
        event.clips.push_back(std::move(clip));
    }
    return event;
}

// Builds a playlist item with times in seconds. The clip id is not checked here, so it has to
// match an id made by MakeEvent for the item to count as playing that event.
ReplayPlaylistItemSnapshot MakeItem(std::wstring id, std::wstring clip, std::int64_t in_s, std::int64_t out_s,
                                    std::uint32_t order)
{
    ReplayPlaylistItemSnapshot item;
    item.item_id = std::move(id);
    item.playlist_id = kPlaylist1;
    item.source_clip_id = std::move(clip);
    item.sort_order = order;
    item.enabled = true;
    item.in_timestamp_ns = in_s * kSecond;
    item.out_timestamp_ns = out_s * kSecond;
    // The number in the name identifies the item, so a test can tell which one a new item took its
    // transition from.
    item.transition_name = L"Fade " + std::to_wstring(order);
    return item;
}

// Holds the catalog under test and the helpers around it. GoogleTest constructs a new fixture
// object for each test, so changes to catalog_ do not carry over from one test to the next.
class ReplayCatalogMutation : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Bank 1 holds e1, e2 and e3, and bank 2 holds only x1. Just e1 has two clips, which makes
        // it the subject of tests about several angles. Numbers restart in each bank, so e1 and x1
        // both have number 1.
        catalog_.events = {MakeEvent(L"e1", kBank1, 1, 10, 30, {1, 3}), MakeEvent(L"e2", kBank1, 2, 12, 18, {1}),
                           MakeEvent(L"e3", kBank1, 3, 20, 25, {2}), MakeEvent(L"x1", kBank2, 1, 5, 8, {1})};
        // Items i1 and i3 play the two clips of e1 while i2 plays e2. Deleting or narrowing e1
        // must therefore affect the first and third items and leave the middle one alone.
        catalog_.playlists[0].items = {MakeItem(L"i1", L"e1-c1", 10, 30, 1), MakeItem(L"i2", L"e2-c1", 12, 18, 2),
                                       MakeItem(L"i3", L"e1-c3", 15, 20, 3)};
        // One tag per scope, so a test can show that a change in one scope leaves the other as it
        // was.
        catalog_.tags = {ReplayTagSnapshot{L"t-goal", L"Goal", ReplayTagScope::Event},
                         ReplayTagSnapshot{L"t-best", L"Best", ReplayTagScope::Playlist}};
    }

    // Runs one request against catalog_ and stores the resulting catalog if it succeeded. A
    // success assigns over the events and playlists, so references into catalog_ taken earlier
    // must not be used afterwards; look the entity up again, as the tests do with EventById.
    ReplayCatalogMutationResult Apply(ReplayCatalogMutationRequest request)
    {
        ReplayCatalogMutationResult result = MutateReplayCatalog(catalog_, std::move(request));
        if (result.result.Succeeded())
        {
            // A failed result carries an empty catalog, so storing it regardless would wipe the
            // fixture's state and break each later step of the test.
            catalog_ = result.catalog;
        }
        return result;
    }

    // Sets the operation alone and leaves the other fields at their defaults, so each test spells
    // out just the fields that matter to it.
    static ReplayCatalogMutationRequest Request(Operation operation)
    {
        ReplayCatalogMutationRequest request;
        request.operation = operation;
        return request;
    }

    // Checks the whole contract of a refusal: failed status, exact message, no entity id and no
    // catalog content. The empty event_lists matters because a default catalog does have banks, so
    // a partly changed catalog handed back with an error would be noticed here.
    void ExpectRefused(const ReplayCatalogMutationResult& result, std::wstring_view message)
    {
        EXPECT_TRUE(result.result.Failed());
        EXPECT_EQ(result.result.message, message);
        EXPECT_TRUE(result.entity_id.empty());
        EXPECT_TRUE(result.catalog.event_lists.empty());
    }

    // Lists a bank's event ids in the order they are stored in the catalog, not sorted by
    // sort_order. Tests that care about the numbers compare sort_order separately.
    std::vector<std::wstring> BankOrder(const std::wstring& bank) const
    {
        std::vector<std::wstring> ids;
        for (const ReplayEventSnapshot& event : catalog_.events)
        {
            if (event.event_list_id == bank)
            {
                ids.push_back(event.event_id);
            }
        }
        return ids;
    }

    // Returns the ids of the first playlist's items in stored order and also checks that their
    // sort orders run 1, 2, 3 without gaps. Calling it is therefore an assertion in itself, even
    // where the ids are not the main point.
    std::vector<std::wstring> ItemOrder() const
    {
        std::vector<std::wstring> ids;
        std::uint32_t expected = 1;
        for (const ReplayPlaylistItemSnapshot& item : catalog_.playlists[0].items)
        {
            EXPECT_EQ(item.sort_order, expected++);
            ids.push_back(item.item_id);
        }
        return ids;
    }

    // Supplies the default banks and playlists that SetUp fills and the tests index. Its folder
    // matches the one MakeEvent gives to clips, so requests need not name a session directory.
    ReplayCatalogSnapshot catalog_ = CreateDefaultReplayCatalog("/rec/s1", L"");
};

// ---- requests, selections, batches ----

TEST_F(ReplayCatalogMutation, SelectionsAreLimitedAndCheckedBeforeAnyChange)
{
    // A selection of 1024 ids is accepted and a selection of 1025 is refused. The two messages
    // tell the cases apart: the first comes from running an entry, the second from checking the
    // selection as a whole.
    ReplayCatalogMutationRequest request = Request(Operation::DiscardPendingEvent);
    for (int i = 0; i < 1024; ++i)
    {
        request.selected_ids.push_back(L"id-" + std::to_wstring(i));
    }
    // Every entry runs; none is pending, so the first entry's own failure comes back.
    EXPECT_EQ(Apply(request).result.message, L"The pending Replay event was not found.");
    request.selected_ids.push_back(L"one-more");
    ExpectRefused(Apply(request), L"Replay event selection is not valid for this operation.");

    struct Case
    {
        Operation operation;
        std::vector<std::wstring> ids;
        std::wstring source_clip;
        std::wstring message;
    };
    // The first three rows are refused for the selection itself: UpdateEvent takes none, operation
    // 0 is reported as a selection problem rather than as unknown, and AddPlaylistItem may not
    // have both a selection and a single source clip. The last two are refused for an entry: " e1"
    // beside "e1", and an id made only of blanks.
    const Case cases[] = {
        {Operation::UpdateEvent, {L"e1"}, L"", L"Replay event selection is not valid for this operation."},
        {static_cast<Operation>(0), {L"e1"}, L"", L"Replay event selection is not valid for this operation."},
        {Operation::AddPlaylistItem, {L"e1-c1"}, L"e1-c1", L"Replay event selection is not valid for this operation."},
        {Operation::DeleteEvent, {L"e1", L" e1"}, L"", L"Replay event selection contains an invalid item."},
        {Operation::DeleteEvent, {L"e1", L"  "}, L"", L"Replay event selection contains an invalid item."},
    };
    for (const Case& entry : cases)
    {
        ReplayCatalogMutationRequest refused = Request(entry.operation);
        refused.selected_ids = entry.ids;
        refused.source_clip_id = entry.source_clip;
        ExpectRefused(Apply(refused), entry.message);
    }
    // Valid ids stood beside the bad entries, so four remaining events show that nothing was
    // deleted before the check failed.
    EXPECT_EQ(catalog_.events.size(), 4u);

    // Letter case makes entries different; E1 does not exist.
    ReplayCatalogMutationRequest cased = Request(Operation::DeleteEvent);
    cased.selected_ids = {L"e1", L"E1"};
    EXPECT_EQ(Apply(cased).result.message, L"Replay event was not found.");
}

// A batch succeeds or fails as a unit. The bad id sits between two valid ones, so a mutation that
// worked directly on its input would already have lost e1 when it reached "missing".
TEST_F(ReplayCatalogMutation, AFailedBatchLeavesTheCallersCatalogWhole)
{
    const ReplayCatalogSnapshot before = catalog_;
    ReplayCatalogMutationRequest request = Request(Operation::DeleteEvent);
    request.selected_ids = {L"e1", L"missing", L"e3"};
    // Calls the function directly instead of through Apply, because Apply would keep the old
    // catalog on failure anyway. This way the comparison with the saved copy tests the function's
    // treatment of its input.
    const ReplayCatalogMutationResult result = MutateReplayCatalog(catalog_, request);
    EXPECT_EQ(result.result.message, L"Replay event was not found.");
    EXPECT_EQ(result.result.code, ReplayErrorCode::NotFound);
    EXPECT_EQ(catalog_, before);
    EXPECT_NE(EventById(catalog_, L"e1"), nullptr);
    EXPECT_NE(EventById(catalog_, L"e3"), nullptr);

    request.selected_ids = {L"e1", L"e3"};
    const ReplayCatalogMutationResult done = Apply(request);
    ASSERT_TRUE(done.result.Succeeded());
    // A successful batch reports the id of its last entry.
    EXPECT_EQ(done.entity_id, L"e3");
    EXPECT_EQ(BankOrder(kBank1), std::vector<std::wstring>{L"e2"});
}

// Out-of-range values in a request do not make it fail; they are brought into a storable form
// first. The rule differs by field, so each is checked on its own.
TEST_F(ReplayCatalogMutation, RequestValuesAreNormalizedFirst)
{
    struct Case
    {
        double level;
        double stored;
    };
    // Finite levels are clamped to 0 to 100, so -5 becomes 0 and 250 becomes 100. Values that are
    // not finite all become 100, including negative infinity, which a plain clamp would have
    // turned into 0.
    const Case levels[] = {{-5.0, 0.0},
                           {250.0, 100.0},
                           {42.5, 42.5},
                           {std::numeric_limits<double>::quiet_NaN(), 100.0},
                           {std::numeric_limits<double>::infinity(), 100.0},
                           {-std::numeric_limits<double>::infinity(), 100.0}};
    for (const Case& entry : levels)
    {
        ReplayCatalogMutationRequest request = Request(Operation::PatchPlaylistItem);
        request.playlist_id = kPlaylist1;
        request.item_id = L"i1";
        // The level is written only when its bit is set here; without it the request would name no
        // property to edit and be refused.
        request.patch_fields = kReplayPatchAudioLevel;
        request.audio_level_percent = entry.level;
        ASSERT_TRUE(Apply(request).result.Succeeded());
        EXPECT_EQ(catalog_.playlists[0].items[0].audio_level_percent, entry.stored) << entry.level;
    }
    // A speed above 400 is not clamped: 401 is stored as 0, while 400 itself is kept.
    const std::pair<std::uint32_t, std::int32_t> speeds[] = {{400, 400}, {401, 0}, {250, 250}};
    for (const auto& [given, stored] : speeds)
    {
        ReplayCatalogMutationRequest request = Request(Operation::SetEventSpeed);
        request.event_id = L"e1";
        request.speed_percent = given;
        ASSERT_TRUE(Apply(request).result.Succeeded());
        EXPECT_EQ(EventById(catalog_, L"e1")->clips[0].speed_percent, stored);
    }
    ReplayCatalogMutationRequest memo = Request(Operation::SetClipComment);
    memo.clip_id = L"e1-c1";
    // Blanks are trimmed before the text is cut to 1024 characters. Cutting first would let the
    // two leading blanks use up part of the limit and leave only 1022 letters.
    memo.memo = L"  " + std::wstring(2000, L'm') + L"  ";
    ASSERT_TRUE(Apply(memo).result.Succeeded());
    EXPECT_EQ(EventById(catalog_, L"e1")->clips[0].comment, std::wstring(1024, L'm'));
}

// The same bank edit is tried on a fresh catalog and on the filled fixture, both without a folder.
// Only the fresh one accepts it. A tag deletion needs the folder even there, and a folder in the
// request makes up for one missing in the catalog.
TEST_F(ReplayCatalogMutation, AFolderIsNeededUnlessBanksOfAnEmptyCatalogAreEdited)
{
    ReplayCatalogSnapshot fresh = CreateDefaultReplayCatalog({}, L"");
    ReplayCatalogMutationRequest bank = Request(Operation::UpdateEventList);
    bank.event_list_id = kBank1;
    bank.name = L"Goals";
    EXPECT_TRUE(MutateReplayCatalog(fresh, bank).result.Succeeded());
    ReplayCatalogMutationRequest tag = Request(Operation::DeleteTag);
    tag.tag_id = L"t";
    EXPECT_EQ(MutateReplayCatalog(fresh, tag).result.message, L"Replay catalog mutation requires a session directory.");
    catalog_.session_directory.clear();
    EXPECT_EQ(MutateReplayCatalog(catalog_, bank).result.message,
              L"Replay catalog mutation requires a session directory.");
    bank.session_directory = "/rec/s1";
    EXPECT_TRUE(MutateReplayCatalog(catalog_, bank).result.Succeeded());
}

// With no selected ids the operation value itself is what gets reported. The same value 0 sent
// with a selection fails earlier, with the selection message.
TEST_F(ReplayCatalogMutation, UnknownOperationsAreRefused)
{
    for (const std::uint32_t value : {0u, 25u})
    {
        ExpectRefused(Apply(Request(static_cast<Operation>(value))),
                      L"Replay catalog mutation operation was not recognized.");
    }
}

// Renumbering covers the whole catalog after a success, not just the bank that was touched. The
// request edits a clip in bank 2, yet bank 1's orders 7, 9 and 40 become 1, 2 and 3. Counting
// restarts per bank, so x1 has order 1.
TEST_F(ReplayCatalogMutation, EverySuccessLeavesDenseSortOrders)
{
    catalog_.events[0].sort_order = 7;
    catalog_.events[1].sort_order = 9;
    catalog_.events[2].sort_order = 40;
    ReplayCatalogMutationRequest request = Request(Operation::SetClipComment);
    request.clip_id = L"x1-c1";
    ASSERT_TRUE(Apply(request).result.Succeeded());
    EXPECT_EQ(catalog_.events[0].sort_order, 1u);
    EXPECT_EQ(catalog_.events[1].sort_order, 2u);
    EXPECT_EQ(catalog_.events[2].sort_order, 3u);
    EXPECT_EQ(catalog_.events[3].sort_order, 1u);
}

// ---- tags ----

TEST_F(ReplayCatalogMutation, TagNamesAreUniquePerScope)
{
    // Names are compared after trimming and without regard to case, so " goal " clashes with the
    // event tag "Goal". In the playlist scope the same name is free and is stored trimmed, with
    // the case as given.
    ReplayCatalogMutationRequest request = Request(Operation::CreateTag);
    request.name = L" goal ";
    ExpectRefused(Apply(request), L"Replay tag name already exists in this scope.");
    // Repeats the refused request directly because ExpectRefused compares the message but not the
    // error code.
    EXPECT_EQ(MutateReplayCatalog(catalog_, request).result.code, ReplayErrorCode::AlreadyExists);
    request.scope = ReplayTagScope::Playlist;
    const ReplayCatalogMutationResult created = Apply(request);
    ASSERT_TRUE(created.result.Succeeded());
    EXPECT_EQ(catalog_.tags.back().tag_id, created.entity_id);
    EXPECT_EQ(catalog_.tags.back().name, L"goal");
    request.name = L"   ";
    ExpectRefused(Apply(request), L"Replay tag creation requires a name.");
}

// A rename follows the tag into events and clips, matching names without regard to case. The event
// starts with both "Score" and "goal", so after the rename both would read "Score" and must
// collapse into one entry. The playlist item's "goal" stays, since the renamed tag has event
// scope.
TEST_F(ReplayCatalogMutation, RenamingATagRewritesEveryUseOnce)
{
    ReplayEventSnapshot& event = catalog_.events[0];
    event.tags = {L"Score", L"goal"};
    event.clips[0].tags = {L"GOAL"};
    catalog_.playlists[0].items[0].tags = {L"goal"};
    ReplayCatalogMutationRequest request = Request(Operation::UpdateTag);
    request.tag_id = L"t-goal";
    request.name = L"Score";
    ASSERT_TRUE(Apply(request).result.Succeeded());
    EXPECT_EQ(catalog_.events[0].tags, std::vector<std::wstring>{L"Score"});
    EXPECT_EQ(catalog_.events[0].clips[0].tags, std::vector<std::wstring>{L"Score"});
    EXPECT_EQ(catalog_.playlists[0].items[0].tags, std::vector<std::wstring>{L"goal"});
    // Changing only the case of a tag's own name is allowed, so the uniqueness check must not
    // count the tag as a clash with itself.
    request.name = L"SCORE";
    EXPECT_TRUE(Apply(request).result.Succeeded());

    request.scope = ReplayTagScope::Playlist;
    request.name = L"Free";
    ExpectRefused(Apply(request), L"Replay tag scope cannot be changed by a tag update.");
    request.scope = ReplayTagScope::Playlist;
    // The request still carries the playlist scope, which now agrees with the tag being renamed,
    // so the update goes through.
    request.tag_id = L"t-best";
    request.name = L"x";
    ASSERT_TRUE(Apply(request).result.Succeeded());
    request.tag_id = L"t-none";
    ExpectRefused(Apply(request), L"Replay tag was not found.");
}

// The counterpart of the rename test for the playlist scope: "best" is removed from the item
// despite its different case, while the same name on an event is left in place.
TEST_F(ReplayCatalogMutation, DeletingAPlaylistTagLeavesEventTags)
{
    catalog_.events[0].tags = {L"Best"};
    catalog_.playlists[0].items[0].tags = {L"best", L"Other"};
    ReplayCatalogMutationRequest request = Request(Operation::DeleteTag);
    request.tag_id = L"t-best";
    ASSERT_TRUE(Apply(request).result.Succeeded());
    EXPECT_EQ(catalog_.tags.size(), 1u);
    EXPECT_EQ(catalog_.playlists[0].items[0].tags, std::vector<std::wstring>{L"Other"});
    EXPECT_EQ(catalog_.events[0].tags, std::vector<std::wstring>{L"Best"});
}

// "GOAL" matches the existing tag, so no new one is made, though the clip keeps the spelling it
// was given. " save " repeats "Save" once trimmed and is dropped. The catalog therefore grows from
// two tags to three, and the parent event's own tags stay empty.
TEST_F(ReplayCatalogMutation, SettingClipTagsAddsOnlyNewNames)
{
    ReplayCatalogMutationRequest request = Request(Operation::SetClipTags);
    request.clip_id = L"e1-c3";
    request.tag_names = {L"GOAL", L"Save", L" save "};
    ASSERT_TRUE(Apply(request).result.Succeeded());
    EXPECT_EQ(EventById(catalog_, L"e1")->clips[1].tags, (std::vector<std::wstring>{L"GOAL", L"Save"}));
    EXPECT_TRUE(EventById(catalog_, L"e1")->tags.empty());
    ASSERT_EQ(catalog_.tags.size(), 3u);
    EXPECT_EQ(catalog_.tags[2].name, L"Save");
    EXPECT_EQ(catalog_.tags[2].scope, ReplayTagScope::Event);
    request.clip_id.clear();
    ExpectRefused(Apply(request), L"Replay angle is no longer available.");

    ReplayCatalogMutationRequest item = Request(Operation::SetPlaylistItemTags);
    item.playlist_id = kPlaylist1;
    item.item_id = L"i9";
    ExpectRefused(Apply(item), L"Replay playlist item is no longer available.");
}

// ---- events, banks and clips ----

TEST_F(ReplayCatalogMutation, UpdatingAnEventSetsNameTagsAndSelection)
{
    // The request leaves number at 0 and name empty; neither is treated as an error. Slots 3, 1, 3
    // are stored sorted and without the repeat as 1, 3, and the event's new tags also reach its
    // clips.
    ReplayCatalogMutationRequest request = Request(Operation::UpdateEvent);
    request.event_id = L"e1";
    request.tag_names = {L"Assist"};
    request.has_selected_input_slots = true;
    request.selected_input_slots = {3, 1, 3};
    request.enabled = false;
    ASSERT_TRUE(Apply(request).result.Succeeded());
    const ReplayEventSnapshot& event = *EventById(catalog_, L"e1");
    EXPECT_EQ(event.name, L"Event 1");
    EXPECT_FALSE(event.enabled);
    EXPECT_EQ(event.selected_input_slots, (std::vector<std::uint32_t>{1, 3}));
    EXPECT_EQ(event.clips[1].tags, std::vector<std::wstring>{L"Assist"});
    EXPECT_EQ(catalog_.tags.back().name, L"Assist");

    struct Case
    {
        std::uint32_t number;
        std::vector<std::uint32_t> slots;
        std::wstring message;
    };
    // Event e1 has number 1, so 5 is an attempted change, while 0 and 1 pass the number check and
    // let the slot rules decide. Slot 2 is refused because e1 has no clip for it, and slot 0 is
    // not a valid slot at all.
    const Case cases[] = {
        {5, {1}, L"Replay event number cannot be changed."},
        {0, {2}, L"Replay event input selection is not available for this event."},
        {1, {0}, L"Replay event input selection is not valid."},
    };
    for (const Case& entry : cases)
    {
        request.number = entry.number;
        request.selected_input_slots = entry.slots;
        ExpectRefused(Apply(request), entry.message);
    }
    request.number = 0;
    // The selection flag is still set, so an empty list is a request to clear the selection, not
    // to leave it alone.
    request.selected_input_slots.clear();
    ASSERT_TRUE(Apply(request).result.Succeeded());
    EXPECT_TRUE(EventById(catalog_, L"e1")->selected_input_slots.empty());
    request.event_id = L"nope";
    ExpectRefused(Apply(request), L"Replay event was not found.");
}

// Items are removed from each playlist that plays a clip of the deleted event, whichever angle
// they use, and the rest are renumbered: j2 moves from order 2 to 1. Tags in the catalog survive
// the deletion.
TEST_F(ReplayCatalogMutation, DeletingAnEventRemovesItsItemsEverywhere)
{
    catalog_.playlists[1].items = {MakeItem(L"j1", L"e1-c3", 10, 20, 1), MakeItem(L"j2", L"x1-c1", 5, 8, 2)};
    ReplayCatalogMutationRequest request = Request(Operation::DeleteEvent);
    request.event_id = L"e1";
    ASSERT_TRUE(Apply(request).result.Succeeded());
    EXPECT_EQ(ItemOrder(), std::vector<std::wstring>{L"i2"});
    ASSERT_EQ(catalog_.playlists[1].items.size(), 1u);
    EXPECT_EQ(catalog_.playlists[1].items[0].sort_order, 1u);
    EXPECT_EQ(catalog_.tags.size(), 2u);
}

// A clip edit is not tied to its event or its footage: 100 to 200 s is accepted although the event
// covers 10 to 30 s and the segments end at 40 s. The one range rule tested is that the end must
// lie after the start.
TEST_F(ReplayCatalogMutation, ClipsTakeAnyRangeThatIsNotEmpty)
{
    ReplayCatalogMutationRequest request = Request(Operation::UpdateClip);
    request.clip_id = L"e1-c1";
    request.has_in_timestamp = true;
    request.in_timestamp_ns = 100 * kSecond;
    request.has_out_timestamp = true;
    request.out_timestamp_ns = 200 * kSecond;
    request.memo = L"note";
    ASSERT_TRUE(Apply(request).result.Succeeded());
    const ReplayClipSnapshot& clip = EventById(catalog_, L"e1")->clips[0];
    EXPECT_EQ(clip.in_timestamp_ns, 100 * kSecond);
    EXPECT_EQ(clip.comment, L"note");
    EXPECT_EQ(clip.speed_percent, 0);
    // Without the flag the stored end of 200 s applies, so a start of 200 s gives an empty range.
    request.has_out_timestamp = false;
    request.in_timestamp_ns = 200 * kSecond;
    ExpectRefused(Apply(request), L"Replay clip range is not valid.");
}

// Blank names fall back to defaults built from the bank number, and a 15-letter tab name is cut to
// 10. Tab names are compared without regard to case, so "e1" clashes with another bank's tab.
TEST_F(ReplayCatalogMutation, BankNumbersAndTabNamesStayUnique)
{
    ReplayCatalogMutationRequest request = Request(Operation::UpdateEventList);
    request.event_list_id = kBank2;
    request.tab_name = L"   ";
    request.name = L"";
    request.enabled = false;
    ASSERT_TRUE(Apply(request).result.Succeeded());
    EXPECT_EQ(catalog_.event_lists[1].tab_name, L"E2");
    EXPECT_EQ(catalog_.event_lists[1].name, L"Event 2");
    EXPECT_FALSE(catalog_.event_lists[1].enabled);
    request.tab_name = L"ABCDEFGHIJKLMNO";
    ASSERT_TRUE(Apply(request).result.Succeeded());
    EXPECT_EQ(catalog_.event_lists[1].tab_name, L"ABCDEFGHIJ");
    request.tab_name = L"e1";
    ExpectRefused(Apply(request), L"Replay event bank number or tab name already exists.");
    // Clears the clashing tab name first, so that the refusal that follows is about the number
    // alone.
    request.tab_name.clear();
    request.number = 3;
    ExpectRefused(Apply(request), L"Replay event bank number cannot be changed.");
}

TEST_F(ReplayCatalogMutation, DiscardingPendingEventsClearsTheMarkIn)
{
    // A pending event here has only one boundary set and no clips. The one waiting for its end is
    // stored after the other, so getting p-in back shows that the bank in the request decides, not
    // the stored order.
    ReplayEventSnapshot pendingIn = MakeEvent(L"p-in", kBank2, 2, 50, 0, {});
    ReplayEventSnapshot pendingOut = MakeEvent(L"p-out", kBank1, 4, 0, 55, {});
    catalog_.events.push_back(pendingOut);
    catalog_.events.push_back(pendingIn);
    catalog_.mark_in_timestamp_ns = 50 * kSecond;

    ReplayCatalogMutationRequest request = Request(Operation::DiscardPendingEvent);
    request.event_list_id = kBank2;
    const ReplayCatalogMutationResult first = Apply(request);
    ASSERT_TRUE(first.result.Succeeded());
    EXPECT_EQ(first.entity_id, L"p-in");
    // Discarding the event whose start matched the catalog's mark-in also resets that mark. Once
    // both pending events are gone, a further discard is refused.
    EXPECT_EQ(catalog_.mark_in_timestamp_ns, 0);
    request.event_list_id.clear();
    EXPECT_EQ(Apply(request).entity_id, L"p-out");
    ExpectRefused(Apply(request), L"The pending Replay event was not found.");
}

TEST_F(ReplayCatalogMutation, CopiesAndMovesLandLastInTheirBank)
{
    // The copy becomes number 2 in bank 2, behind x1. Its clips get new ids and point to the new
    // event, but they refer to the same recorded segments as the originals.
    ReplayCatalogMutationRequest copy = Request(Operation::CopyEventToEventList);
    copy.event_id = L"e1";
    copy.event_list_id = kBank2;
    const ReplayCatalogMutationResult copied = Apply(copy);
    ASSERT_TRUE(copied.result.Succeeded());
    const ReplayEventSnapshot& made = *EventById(catalog_, copied.entity_id);
    EXPECT_EQ(made.number, 2u);
    EXPECT_EQ(made.sort_order, 2u);
    ASSERT_EQ(made.clips.size(), 2u);
    EXPECT_NE(made.clips[0].clip_id, L"e1-c1");
    EXPECT_EQ(made.clips[0].event_id, made.event_id);
    EXPECT_EQ(made.clips[0].segments, EventById(catalog_, L"e1")->clips[0].segments);

    ReplayCatalogMutationRequest move = Request(Operation::MoveEventToEventList);
    move.event_id = L"x1";
    move.event_list_id = kBank1;
    ASSERT_TRUE(Apply(move).result.Succeeded());
    EXPECT_EQ(BankOrder(kBank1), (std::vector<std::wstring>{L"e1", L"e2", L"e3", L"x1"}));
    EXPECT_EQ(EventById(catalog_, L"x1")->number, 4u);
    EXPECT_EQ(EventById(catalog_, L"x1")->sort_order, 4u);
    // Moving x1 away leaves the copy alone in bank 2, so its order closes up from 2 to 1.
    EXPECT_EQ(EventById(catalog_, copied.entity_id)->sort_order, 1u);

    ReplayCatalogMutationRequest duplicate = Request(Operation::DuplicateEvent);
    duplicate.event_id = L"e2";
    const ReplayCatalogMutationResult twin = Apply(duplicate);
    ASSERT_TRUE(twin.result.Succeeded());
    EXPECT_EQ(BankOrder(kBank1).back(), twin.entity_id);
    EXPECT_EQ(EventById(catalog_, twin.entity_id)->number, 5u);

    copy.event_list_id.clear();
    ExpectRefused(Apply(copy), L"Select an enabled destination event bank.");
    copy.event_list_id = kBank11;
    ExpectRefused(Apply(copy), L"Select an enabled destination event bank.");
}

TEST_F(ReplayCatalogMutation, ReorderingMovesAnEventInsideItsBank)
{
    // Placing x2 between e1 and e2 mixes the two banks in storage. Reordering may then rearrange
    // only the places bank 1 already occupies, so the stored sequence becomes e2, x2, e3, e1, x1
    // and x2 keeps index 1.
    catalog_.events.insert(catalog_.events.begin() + 1, MakeEvent(L"x2", kBank2, 2, 1, 2, {1}));
    ReplayCatalogMutationRequest request = Request(Operation::ReorderEvent);
    request.event_id = L"e1";
    // A target past the end is treated as the last position, here 3. Zero is not adjusted in this
    // way but refused.
    request.sort_order = 99;
    ASSERT_TRUE(Apply(request).result.Succeeded());
    EXPECT_EQ(BankOrder(kBank1), (std::vector<std::wstring>{L"e2", L"e3", L"e1"}));
    EXPECT_EQ(catalog_.events[1].event_id, L"x2");
    EXPECT_EQ(EventById(catalog_, L"e1")->sort_order, 3u);
    request.sort_order = 1;
    ASSERT_TRUE(Apply(request).result.Succeeded());
    EXPECT_EQ(BankOrder(kBank1), (std::vector<std::wstring>{L"e1", L"e2", L"e3"}));
    request.sort_order = 0;
    ExpectRefused(Apply(request), L"Replay event reorder requires an event id and target position.");
}

TEST_F(ReplayCatalogMutation, BoundariesStayInsideTheRecordedFootage)
{
    // e1 (10..30 s) has clips for inputs 1 and 3, both recorded from 0 to 40 s.
    catalog_.events[0].clips[1].segments[0].startTime = 4 * kSecond;
    struct Case
    {
        bool has_in;
        std::int64_t in_s;
        bool has_out;
        std::int64_t out_s;
        std::int64_t expected_in_ns;
        std::int64_t expected_out_ns;
    };
    // Footage shared by both clips now runs from 4 to 40 s. A single moved boundary is clamped: a
    // start of 1 s becomes 4 s and an end of 45 s becomes 40 s. It also may not cross the other
    // one, so a start of 35 s stops one nanosecond before the end at 30 s, and an end of 5 s stops
    // one nanosecond after the start at 10 s.
    const Case cases[] = {
        {true, 1, false, 0, 4 * kSecond, 30 * kSecond},      {true, 35, false, 0, 30 * kSecond - 1, 30 * kSecond},
        {false, 0, true, 5, 10 * kSecond, 10 * kSecond + 1}, {false, 0, true, 39, 10 * kSecond, 39 * kSecond},
        {false, 0, true, 45, 10 * kSecond, 40 * kSecond},    {true, 21, true, 38, 21 * kSecond, 38 * kSecond},
    };
    const ReplayCatalogSnapshot original = catalog_;
    for (const Case& entry : cases)
    {
        // Restores the starting catalog, because the expected values assume 10 to 30 s; the second
        // case would otherwise begin from the first one's changed start.
        catalog_ = original;
        ReplayCatalogMutationRequest request = Request(Operation::SetEventBoundary);
        request.event_id = L"e1";
        request.has_in_timestamp = entry.has_in;
        request.in_timestamp_ns = entry.in_s * kSecond;
        request.has_out_timestamp = entry.has_out;
        request.out_timestamp_ns = entry.out_s * kSecond;
        ASSERT_TRUE(Apply(request).result.Succeeded()) << entry.in_s << " " << entry.out_s;
        const ReplayEventSnapshot& event = *EventById(catalog_, L"e1");
        EXPECT_EQ(event.in_timestamp_ns, entry.expected_in_ns);
        EXPECT_EQ(event.out_timestamp_ns, entry.expected_out_ns);
        EXPECT_EQ(event.clips[0].in_timestamp_ns, entry.expected_in_ns);
        EXPECT_EQ(event.clips[1].out_timestamp_ns, entry.expected_out_ns);
    }
}

TEST_F(ReplayCatalogMutation, NarrowingAnEventCutsItsItemsAndSegments)
{
    ReplayCatalogMutationRequest request = Request(Operation::SetEventBoundary);
    request.event_id = L"e1";
    request.has_in_timestamp = true;
    request.in_timestamp_ns = 22 * kSecond;
    request.has_out_timestamp = true;
    request.out_timestamp_ns = 28 * kSecond;
    ASSERT_TRUE(Apply(request).result.Succeeded());
    const ReplayEventSnapshot& event = *EventById(catalog_, L"e1");
    // The segment from 0 to 20 s ends before the new start and is dropped. The remaining one keeps
    // its own start of 20 s and is not trimmed to 22 s.
    ASSERT_EQ(event.clips[0].segments.size(), 1u);
    EXPECT_EQ(event.clips[0].segments[0].startTime, 20 * kSecond);
    const ReplayPlaylistItemSnapshot& whole = catalog_.playlists[0].items[0];
    EXPECT_EQ(whole.in_timestamp_ns, 22 * kSecond);
    EXPECT_EQ(whole.out_timestamp_ns, 28 * kSecond);
    // i3 (15..20 s) now lies before the clip: it keeps a one-nanosecond sliver at its end.
    const ReplayPlaylistItemSnapshot& before = catalog_.playlists[0].items[2];
    EXPECT_EQ(before.in_timestamp_ns, 22 * kSecond);
    EXPECT_EQ(before.out_timestamp_ns, 22 * kSecond + 1);
    // i2 plays another event's clip.
    EXPECT_EQ(catalog_.playlists[0].items[1].in_timestamp_ns, 12 * kSecond);
}

TEST_F(ReplayCatalogMutation, BoundaryFailures)
{
    ReplayCatalogMutationRequest request = Request(Operation::SetEventBoundary);
    request.event_id = L"e1";
    ExpectRefused(Apply(request), L"Choose an event boundary to change.");
    request.has_in_timestamp = true;
    request.has_out_timestamp = true;
    request.in_timestamp_ns = 5 * kSecond;
    request.out_timestamp_ns = 41 * kSecond;
    // With both boundaries given the range is refused instead of clamped, unlike a single end of
    // 45 s, which is pulled back to 40 s.
    ExpectRefused(Apply(request), L"Choose a range within the recorded footage.");
    // One clip without segments is enough to fail the whole event, even though the other still has
    // its footage. With no clips left, the event is reported as not found.
    catalog_.events[0].clips[1].segments.clear();
    ExpectRefused(Apply(request), L"Recorded footage is unavailable for this event.");
    catalog_.events[0].clips.clear();
    ExpectRefused(Apply(request), L"Replay event was not found.");
    // Puts e2 entirely beyond its footage, which ends at 40 s, so its unchanged end of 60 s cannot
    // be combined with any new start.
    catalog_.events[1].in_timestamp_ns = 50 * kSecond;
    catalog_.events[1].out_timestamp_ns = 60 * kSecond;
    request.event_id = L"e2";
    request.has_out_timestamp = false;
    ExpectRefused(Apply(request), L"Recorded footage is no longer available for this event.");

    ReplayCatalogMutationRequest speed = Request(Operation::SetEventSpeed);
    speed.event_id = L"e1";
    ExpectRefused(Apply(speed), L"Replay event was not found.");
}

// Slots given without the flag are refused rather than ignored, so a caller that forgets the flag
// gets an error instead of a success that changed nothing.
TEST_F(ReplayCatalogMutation, SelectedInputsNeedTheirFlag)
{
    ReplayCatalogMutationRequest request = Request(Operation::SetEventSelectedInputs);
    request.event_id = L"e1";
    request.selected_input_slots = {3};
    ExpectRefused(Apply(request), L"Choose an event and its replay angles.");
    request.has_selected_input_slots = true;
    ASSERT_TRUE(Apply(request).result.Succeeded());
    EXPECT_EQ(EventById(catalog_, L"e1")->selected_input_slots, std::vector<std::uint32_t>{3});
    request.event_id = L"gone";
    ExpectRefused(Apply(request), L"The selected Replay event is no longer available.");
}

// ---- playlists and items ----

TEST_F(ReplayCatalogMutation, PlaylistsGetDefaultNamesAndUniqueTabs)
{
    ReplayCatalogMutationRequest request = Request(Operation::UpdatePlaylist);
    request.playlist_id = L"replay-playlist-default-4";
    // Empty names are filled in from the playlist's number. The clash with "pl1" that follows
    // shows that tab names are compared without regard to case.
    ASSERT_TRUE(Apply(request).result.Succeeded());
    EXPECT_EQ(catalog_.playlists[3].name, L"Playlist 4");
    EXPECT_EQ(catalog_.playlists[3].tab_name, L"PL4");
    request.tab_name = L"pl1";
    ExpectRefused(Apply(request), L"Replay playlist number or tab name already exists.");
    request.playlist_id = L"none";
    ExpectRefused(Apply(request), L"Replay playlist was not found.");
}

TEST_F(ReplayCatalogMutation, AddedItemsTakeOrderAndTransitionFromThePlaylist)
{
    ReplayCatalogMutationRequest request = Request(Operation::AddPlaylistItem);
    request.playlist_id = L"replay-playlist-default-2";
    request.source_clip_id = L"e1-c1";
    request.tag_names = {L"Fresh"};
    const ReplayCatalogMutationResult first = Apply(request);
    ASSERT_TRUE(first.result.Succeeded());
    // An empty playlist has no item to copy a transition from, so "None" is used. The range comes
    // from the clip, the display name falls back to the clip id, and the new tag is registered in
    // the playlist scope.
    const ReplayPlaylistItemSnapshot& item = catalog_.playlists[1].items.at(0);
    EXPECT_EQ(item.transition_name, L"None");
    EXPECT_EQ(item.sort_order, 1u);
    EXPECT_EQ(item.display_name, L"e1-c1");
    EXPECT_EQ(item.in_timestamp_ns, 10 * kSecond);
    EXPECT_EQ(item.out_timestamp_ns, 30 * kSecond);
    EXPECT_EQ(catalog_.tags.back().name, L"Fresh");
    EXPECT_EQ(catalog_.tags.back().scope, ReplayTagScope::Playlist);

    request.playlist_id = kPlaylist1;
    const ReplayCatalogMutationResult appended = Apply(request);
    ASSERT_TRUE(appended.result.Succeeded());
    // The transition comes from the item that was last before the addition, here i3.
    EXPECT_EQ(catalog_.playlists[0].items.back().transition_name, L"Fade 3");
    EXPECT_EQ(catalog_.playlists[0].items.back().sort_order, 4u);

    request.sort_order = 2;
    const ReplayCatalogMutationResult inserted = Apply(request);
    ASSERT_TRUE(inserted.result.Succeeded());
    const std::vector<std::wstring> order = ItemOrder();
    ASSERT_EQ(order.size(), 5u);
    // The new item and the old second one share position 2 and are ordered by id.
    const bool newFirst = inserted.entity_id < std::wstring(L"i2");
    EXPECT_EQ(order[1], newFirst ? inserted.entity_id : L"i2");
    EXPECT_EQ(order[2], newFirst ? L"i2" : inserted.entity_id);
}

TEST_F(ReplayCatalogMutation, AddedItemRangesStayInsideTheirClip)
{
    ReplayCatalogMutationRequest request = Request(Operation::AddPlaylistItem);
    request.playlist_id = kPlaylist1;
    request.source_clip_id = L"e1-c1";
    request.has_out_timestamp = true;
    // One second past the clip's end at 30 s. An added item is refused in this case, whereas a
    // single event boundary would be clamped.
    request.out_timestamp_ns = 31 * kSecond;
    ExpectRefused(Apply(request), L"Replay playlist item range must remain inside the source clip.");
    request.source_clip_id = L"missing";
    ExpectRefused(Apply(request), L"Replay playlist or source clip was not found.");
    request.source_clip_id.clear();
    ExpectRefused(Apply(request), L"Replay playlist item add requires a playlist id and source clip id.");
}

TEST_F(ReplayCatalogMutation, BatchAddsUseTheEventsDefaults)
{
    // Prepares the values the batch should pick up: one clip with its own speed and one without,
    // and event tags that repeat under a different case.
    catalog_.events[0].clips[1].speed_percent = 50;
    catalog_.events[0].tags = {L"Goal", L"goal", L"Win"};
    ReplayCatalogMutationRequest request = Request(Operation::AddPlaylistItem);
    request.playlist_id = L"replay-playlist-default-11";
    request.selected_ids = {L"e1-c1", L"e1-c3"};
    ExpectRefused(Apply(request), L"Replay playlist or source clip was not found.");

    request.playlist_id = L"replay-playlist-default-3";
    ASSERT_TRUE(Apply(request).result.Succeeded());
    const auto& items = catalog_.playlists[2].items;
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].display_name, L"Event 1");
    // The clip's stored speed of 0 counts as unset and becomes 100, while the other clip's 50 is
    // passed on. Each item's primary angle is the input slot of its own clip.
    EXPECT_EQ(items[0].speed_percent, 100);
    EXPECT_EQ(items[0].primary_angle_slot, 1u);
    EXPECT_EQ(items[1].speed_percent, 50);
    EXPECT_EQ(items[1].primary_angle_slot, 3u);
    EXPECT_EQ(items[1].tags, (std::vector<std::wstring>{L"Goal", L"Win"}));
}

TEST_F(ReplayCatalogMutation, ItemsMoveDuplicateAndDelete)
{
    ReplayCatalogMutationRequest move = Request(Operation::MovePlaylistItem);
    move.playlist_id = kPlaylist1;
    move.item_id = L"i3";
    move.sort_order = 1;
    ASSERT_TRUE(Apply(move).result.Succeeded());
    EXPECT_EQ(ItemOrder(), (std::vector<std::wstring>{L"i3", L"i1", L"i2"}));
    // A target beyond the last position moves the item to the end, as with events, and zero is
    // again refused.
    move.sort_order = 50;
    ASSERT_TRUE(Apply(move).result.Succeeded());
    EXPECT_EQ(ItemOrder(), (std::vector<std::wstring>{L"i1", L"i2", L"i3"}));
    move.sort_order = 0;
    ExpectRefused(Apply(move), L"Replay playlist item move requires a target sort order.");

    // Disabling the source first shows that the duplicate does not inherit that state: it is
    // enabled and stands directly behind its source.
    catalog_.playlists[0].items[0].enabled = false;
    ReplayCatalogMutationRequest duplicate = Request(Operation::DuplicatePlaylistItem);
    duplicate.playlist_id = kPlaylist1;
    duplicate.item_id = L"i1";
    const ReplayCatalogMutationResult copy = Apply(duplicate);
    ASSERT_TRUE(copy.result.Succeeded());
    EXPECT_EQ(ItemOrder(), (std::vector<std::wstring>{L"i1", copy.entity_id, L"i2", L"i3"}));
    EXPECT_TRUE(catalog_.playlists[0].items[1].enabled);
    EXPECT_EQ(catalog_.playlists[0].items[1].source_clip_id, L"e1-c1");

    ReplayCatalogMutationRequest remove = Request(Operation::DeletePlaylistItem);
    remove.playlist_id = kPlaylist1;
    remove.item_id = copy.entity_id;
    ASSERT_TRUE(Apply(remove).result.Succeeded());
    EXPECT_EQ(ItemOrder(), (std::vector<std::wstring>{L"i1", L"i2", L"i3"}));
    remove.item_id.clear();
    ExpectRefused(Apply(remove), L"Replay playlist item mutation requires a playlist id and item id.");
}

TEST_F(ReplayCatalogMutation, PatchesWriteOnlyTheNamedFields)
{
    ReplayCatalogMutationRequest request = Request(Operation::PatchPlaylistItem);
    request.playlist_id = kPlaylist1;
    request.item_id = L"i1";
    // A timestamp flag is enough to make a patch valid without any field bits. The speed and memo
    // set below have no bit yet, so their values must be ignored.
    request.has_in_timestamp = true;
    request.in_timestamp_ns = 11 * kSecond;
    request.speed_percent = 50;
    request.memo = L"kept out";
    ASSERT_TRUE(Apply(request).result.Succeeded());
    const ReplayPlaylistItemSnapshot& item = catalog_.playlists[0].items[0];
    EXPECT_EQ(item.in_timestamp_ns, 11 * kSecond);
    EXPECT_EQ(item.speed_percent, 0);
    EXPECT_TRUE(item.memo.empty());

    request.patch_fields = kReplayPatchSpeed | kReplayPatchMemo | kReplayPatchTags;
    // "best" matches the existing playlist tag despite its case, so only "New" is added to the
    // catalog.
    request.tag_names = {L"best", L"New"};
    ASSERT_TRUE(Apply(request).result.Succeeded());
    EXPECT_EQ(catalog_.playlists[0].items[0].speed_percent, 50);
    EXPECT_EQ(catalog_.playlists[0].items[0].memo, L"kept out");
    EXPECT_EQ(catalog_.tags.size(), 3u);

    // This value holds none of the bits used above and is refused even though the start flag is
    // still set, so a timestamp does not excuse it.
    request.patch_fields = 64;
    ExpectRefused(Apply(request), L"Choose at least one playlist item property to edit.");
    request.patch_fields = 0;
    request.has_in_timestamp = false;
    ExpectRefused(Apply(request), L"Choose at least one playlist item property to edit.");

    // The stored end now lies past the clip's end at 30 s. Even a patch that changes only the
    // speed checks the item's whole range again, so it is refused.
    catalog_.playlists[0].items[0].out_timestamp_ns = 35 * kSecond;
    request.patch_fields = kReplayPatchSpeed;
    ExpectRefused(Apply(request), L"Replay playlist item range must remain inside the source clip.");
    // The range is still out of bounds, yet the missing clip is what gets reported, because the
    // clip has to be found before a range can be compared with it.
    catalog_.playlists[0].items[0].source_clip_id = L"gone";
    ExpectRefused(Apply(request), L"Replay playlist item source clip was not found.");
}

} // namespace
} // namespace Orvex::Native::Replay
