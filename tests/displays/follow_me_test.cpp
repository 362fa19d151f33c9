// Follow Me through the exports of a running session: the stored feeds per layout, the
// refused records and stored texts, and the visible feeds as the frontmost window of the
// program's private Xvfb changes hands (the server has no window manager, so the tests
// name the active window and its process themselves) under a clock the test moves.

#include "foundation/localization/LocalizationCatalog.h"
#include "orvex/runtime/window_state.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/session/ApplicationSessionDisplaysWindowState.h"
#include "tests/displays/display_x11_server.h"
#include "tests/displays/window_state_session_fixture.h"

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <map>
#include <string>

namespace
{

using namespace Orvex::Native::Runtime;
using namespace OrvexSessionTest;
using namespace OrvexWindowStateTest;
namespace Core = Orvex::Native::Core;
namespace Displays = Orvex::Tests::Displays;
using std::chrono::milliseconds;

// The settings key both helpers below use to reach the stored text directly, so a test can compare
// it whole or plant one without going through the exports.
constexpr wchar_t kPreferences[] = L"workspace.followMe.preferences";

// Builds the message a test expects from an export: the localized text of a key after the same
// cleaning step for user-visible texts. Tests compare the full message, so the wording matters as
// well as the status code.
std::wstring Keyed(std::wstring_view key)
{
    return SanitizeUserVisibleRuntimeText(UiMessage(key));
}

// Two bare windows stand in for two applications, told apart only by the process id each one
// carries. A test moves them to the front with Front, moves time with Advance, and observes the
// result through Visible or Read. Nothing happens between those calls unless the test does it.
class FollowMe : public WindowStateSession
{
protected:
    // The windows and the frontmost window are set up before the session opens, so its first look
    // at the server already finds this process in front. The clock is replaced before any test
    // sends a command or a read.
    void SetUp() override
    {
        ASSERT_FALSE(Displays::XvfbDisplay().empty()) << "Xvfb did not start";
        ASSERT_TRUE(x11_.Connected());
        ours_ = x11_.MakeWindow(32, 32);
        theirs_ = x11_.MakeWindow(32, 32);
        SetCardinal(ours_, Atom("_NET_WM_PID"), static_cast<std::uint32_t>(getpid()));
        // The id only has to differ from this process's own; the tests never need a process behind
        // it.
        SetCardinal(theirs_, Atom("_NET_WM_PID"), static_cast<std::uint32_t>(getpid()) + 1);
        Front(ours_);
        OpenSession();
        OpenRuntime();
        // The function captures the fixture and reads now_ at each call, so a later Advance takes
        // effect without setting the clock again.
        session_->SetFollowMeClock(
            [this] { return std::chrono::steady_clock::time_point(std::chrono::nanoseconds(now_.load())); });
        // Needs at least one layout in the opened session, since front() on an empty list is
        // undefined. The id is copied, so it stays usable after the domain state it came from is
        // released.
        layoutId_ = Core().AcquireDomainState()->layouts.front().id;
    }

    // The session is closed first. The active window is then cleared before the windows go, so the
    // root window never names a destroyed window to whatever uses the same server next.
    void TearDown() override
    {
        WindowStateSession::TearDown();
        xcb_delete_property(x11_.Get(), Root(), Atom("_NET_ACTIVE_WINDOW"));
        x11_.Destroy(ours_);
        x11_.Destroy(theirs_);
    }

    xcb_window_t Root() const { return xcb_setup_roots_iterator(xcb_get_setup(x11_.Get())).data->root; }

    // The 0 asks the server to create the atom if nobody has yet, which matters here because no
    // window manager has registered these names. A missing reply gives XCB_ATOM_NONE. The reply is
    // heap memory owned by the caller, so it is freed here.
    xcb_atom_t Atom(const char* name)
    {
        xcb_intern_atom_reply_t* reply =
            xcb_intern_atom_reply(x11_.Get(), xcb_intern_atom(x11_.Get(), 0, std::strlen(name), name), nullptr);
        const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        free(reply);
        return atom;
    }

    // Replaces the property with one 32-bit value and waits until the server has applied it.
    void SetCardinal(xcb_window_t window, xcb_atom_t property, std::uint32_t value)
    {
        xcb_change_property(x11_.Get(), XCB_PROP_MODE_REPLACE, window, property, XCB_ATOM_CARDINAL, 32, 1, &value);
        Sync();
    }

    // Names the frontmost window the way a window manager would; 0 names none.
    void Front(xcb_window_t window)
    {
        // Passing 0 leaves the property in place with the value 0, unlike the teardown, which
        // deletes it.
        xcb_change_property(x11_.Get(), XCB_PROP_MODE_REPLACE, Root(), Atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 32,
                            1, &window);
        Sync();
    }

    // Property changes are only queued requests. The server handles one connection's requests in
    // order, so once it has answered this harmless question, every earlier change is applied and a
    // reader on another connection can see it. Without the wait, a read right after Front could
    // still find the old window.
    void Sync() { free(xcb_get_input_focus_reply(x11_.Get(), xcb_get_input_focus(x11_.Get()), nullptr)); }

    void Advance(milliseconds step) { now_ += std::chrono::nanoseconds(step).count(); }

    // The id is kept in a local because the view only points at its characters. Mask and command
    // stay 0, since a read that carries either is refused. The snapshot is cleared and given its
    // size before the call because the export checks that size.
    Outcome Read(const std::wstring& layoutId, OrvexRuntimeFollowMeSnapshot& snapshot)
    {
        const std::u16string id = U16(layoutId);
        OrvexRuntimeFollowMeArgs args{};
        args.size = sizeof(args);
        args.layoutId = View(id);
        snapshot = OrvexRuntimeFollowMeSnapshot{};
        snapshot.size = sizeof(snapshot);
        return Take(orvex_runtime_follow_me_read(runtime_, &args, &snapshot));
    }

    // The visible feeds of the fixture's layout; a failed read fails the test.
    std::uint32_t Visible()
    {
        OrvexRuntimeFollowMeSnapshot snapshot{};
        // This read does more than observe: the session notices a change of the frontmost window
        // only when it is read. Where a test calls Visible therefore decides when the time away
        // starts or ends.
        const Outcome outcome = Read(layoutId_, snapshot);
        EXPECT_EQ(outcome.code, ORVEX_RUNTIME_STATUS_SUCCESS)
            << std::string(outcome.message.begin(), outcome.message.end());
        return snapshot.visibleMask;
    }

    // As the tests use them, command 1 enables a feed, 0 disables it and 2 dismisses it until this
    // application is in front again. The mask names one feed, 1 or 2. The outcome is returned
    // unchecked, so the caller must test it.
    Outcome Command(const std::wstring& layoutId, std::uint32_t mask, std::uint32_t command)
    {
        const std::u16string id = U16(layoutId);
        OrvexRuntimeFollowMeArgs args{};
        args.size = sizeof(args);
        args.layoutId = View(id);
        args.mask = mask;
        args.command = command;
        return Take(orvex_runtime_follow_me_command(runtime_, &args));
    }

    // Reads the setting past the session's own map. It is the empty text as long as no change has
    // been written, which differs from the "{}" left after the last feed is disabled.
    std::wstring Stored()
    {
        Core::SettingValue value;
        EXPECT_TRUE(Core().GetSettingValue(kPreferences, value).Succeeded());
        return value.textValue;
    }

    // A planted text counts only if it is stored before the session's first successful load; after
    // that the session works from its map.
    void Store(const std::wstring& text)
    {
        ASSERT_TRUE(Core().SetSettingValue(kPreferences, Core::SettingValue::Text(text)).Succeeded());
    }

    // A layout of a collection other than the active one.
    std::wstring LayoutOfAnotherCollection()
    {
        Core::CollectionRecord collection;
        EXPECT_TRUE(Core().CreateCollection(L"Other", collection).Succeeded());
        Core::LayoutRecord layout;
        EXPECT_TRUE(Core().CreateLayout(collection.id, L"Side", layout).Succeeded());
        return layout.id;
    }

    Displays::X11Connection x11_;
    xcb_window_t ours_ = 0;
    xcb_window_t theirs_ = 0;
    // Starts at one hour and moves only through Advance, so real time spent in a test never counts
    // towards the 150 milliseconds. It is atomic because the clock function may be called from
    // another thread than the test's.
    std::atomic<std::int64_t> now_{std::chrono::nanoseconds(std::chrono::hours(1)).count()};
    std::wstring layoutId_;
};

TEST_F(FollowMe, EnableAndDisableStoreOneMaskPerLayout)
{
    const std::wstring other = LayoutOfAnotherCollection();
    // The smaller id comes first, whichever was enabled first.
    const auto [first, second] = std::minmax(layoutId_, other);
    // Builds one expected member, for example "abc":3 for the id abc and the mask 3.
    const auto member = [](const std::wstring& id, int mask) { return L"\"" + id + L"\":" + std::to_wstring(mask); };

    ASSERT_EQ(Command(layoutId_, 1, 1).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    ASSERT_EQ(Command(layoutId_, 2, 1).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(Stored(), L"{" + member(layoutId_, 3) + L"}");
    // A layout need not belong to the active collection to be followed.
    ASSERT_EQ(Command(other, 2, 1).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    // Ids are made at run time, so either may sort first. The masks follow the layouts: layoutId_
    // holds 1 + 2 = 3 and the other holds 2, whichever position they take.
    const int firstMask = first == layoutId_ ? 3 : 2;
    const int secondMask = first == layoutId_ ? 2 : 3;
    EXPECT_EQ(Stored(), L"{" + member(first, firstMask) + L"," + member(second, secondMask) + L"}");

    // Clearing bit 1 of 3 leaves 2, so that member stays. Clearing bit 2 of 2 leaves 0, and a
    // member with no feeds is removed, because a stored mask of 0 would be refused at the next
    // load.
    ASSERT_EQ(Command(layoutId_, 1, 0).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    ASSERT_EQ(Command(other, 2, 0).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(Stored(), L"{" + member(layoutId_, 2) + L"}");
    OrvexRuntimeFollowMeSnapshot snapshot{};
    ASSERT_EQ(Read(layoutId_, snapshot).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(snapshot.enabledMask, 2u);
    EXPECT_EQ(snapshot.available, 1u);
    ASSERT_EQ(Command(layoutId_, 2, 0).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(Stored(), L"{}");
}

TEST_F(FollowMe, AChangeThatChangesNothingWritesNothing)
{
    ASSERT_EQ(Command(layoutId_, 1, 1).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    // Once loaded, the session's map is the truth: a text written behind its back stays
    // until a command changes a mask.
    Store(L"{\"elsewhere\":1}");
    // Feed 1 is already on and feed 2 already off, so both commands succeed without a write and
    // the planted text survives.
    ASSERT_EQ(Command(layoutId_, 1, 1).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    ASSERT_EQ(Command(layoutId_, 2, 0).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(Stored(), L"{\"elsewhere\":1}");
    // This one changes the mask from 1 to 3. The whole text is written from the session's map, so
    // the planted member is lost.
    ASSERT_EQ(Command(layoutId_, 2, 1).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(Stored(), L"{\"" + layoutId_ + L"\":3}");
}

TEST_F(FollowMe, LayoutsThatNoLongerExistLeaveWithTheNextChange)
{
    Core::LayoutRecord spare;
    ASSERT_TRUE(Core().CreateLayout(Core().AcquireDomainState()->collections.front().id, L"Spare", spare).Succeeded());
    // Stored before the first command, so the load takes in both members, including the one whose
    // layout does not exist. An unknown id is no load error.
    Store(L"{\"gone\":1,\"" + spare.id + L"\":2}");
    ASSERT_EQ(Command(layoutId_, 1, 1).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    // Both names refer to the compared strings rather than copies, so layoutId_ and spare.id must
    // stay unchanged while they are in use.
    const auto [first, second] = std::minmax(layoutId_, spare.id);
    EXPECT_EQ(Stored(), L"{\"" + first + L"\":" + (first == spare.id ? L"2" : L"1") + L",\"" + second + L"\":" +
                            (second == spare.id ? L"2" : L"1") + L"}");
    ASSERT_TRUE(Core().DeleteLayout(spare.id).Succeeded());
    // The spare layout's member goes with this write, the first change after the deletion; the
    // mask of the remaining layout grows from 1 to 3.
    ASSERT_EQ(Command(layoutId_, 2, 1).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(Stored(), L"{\"" + layoutId_ + L"\":3}");
}

TEST_F(FollowMe, AStoredTextThatIsNotValidFailsEveryLoadUntilItIsRewritten)
{
    std::wstring tooMany = L"{";
    // Runs from 0 to 1024 inclusive, which makes 1025 members, one above the limit.
    for (int index = 0; index <= 1024; ++index)
    {
        tooMany += (index == 0 ? L"\"l" : L",\"l") + std::to_wstring(index) + L"\":1";
    }
    tooMany += L"}";
    struct Case
    {
        const char* name;
        std::wstring text;
        const wchar_t* key;
    };
    // The context1 rows fail as a whole text, the context2 rows because of one member. A mask has
    // to be a plain integer from 1 to 3, so 2.0 and "1" are refused as well as 0 and 4. Text of
    // only spaces is refused, while the empty text is a valid way to say that nothing is stored.
    const Case cases[] = {
        {"only spaces", L"   ", L"followMe.error.load.ApplicationSession.context1"},
        {"an array", L"[1]", L"followMe.error.load.ApplicationSession.context1"},
        {"1025 members", tooMany, L"followMe.error.load.ApplicationSession.context1"},
        {"a mask of 0", L"{\"x\":0}", L"followMe.error.load.ApplicationSession.context2"},
        {"a mask of 4", L"{\"x\":4}", L"followMe.error.load.ApplicationSession.context2"},
        {"a mask of 2.0", L"{\"x\":2.0}", L"followMe.error.load.ApplicationSession.context2"},
        {"a quoted mask", L"{\"x\":\"1\"}", L"followMe.error.load.ApplicationSession.context2"},
        {"an empty name", L"{\"\":1}", L"followMe.error.load.ApplicationSession.context2"},
    };
    // One session can run all the rows because a failed load is not remembered: each call reads
    // the setting again. A single successful load before this loop would make the later texts
    // invisible to it.
    for (const Case& refused : cases)
    {
        Store(refused.text);
        OrvexRuntimeFollowMeSnapshot snapshot{};
        const Outcome read = Read(layoutId_, snapshot);
        EXPECT_EQ(read.code, ORVEX_RUNTIME_STATUS_FAILED) << refused.name;
        EXPECT_EQ(read.message, Keyed(refused.key)) << refused.name;
        // A command needs the loaded map first, so it fails with the load message and leaves the
        // bad text as it was.
        const Outcome command = Command(layoutId_, 1, 1);
        EXPECT_EQ(command.message, Keyed(refused.key)) << refused.name;
        EXPECT_EQ(Stored(), refused.text) << refused.name;
    }
    // 1024 members are still one valid text.
    std::wstring most = L"{\"" + layoutId_ + L"\":3";
    // 1023 members plus the one for layoutId_ make exactly 1024. The load succeeds in the same
    // session that refused the texts above.
    for (int index = 0; index < 1023; ++index)
    {
        most += L",\"l" + std::to_wstring(index) + L"\":1";
    }
    Store(most + L"}");
    OrvexRuntimeFollowMeSnapshot snapshot{};
    ASSERT_EQ(Read(layoutId_, snapshot).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(snapshot.enabledMask, 3u);
}

TEST_F(FollowMe, CommandsNameOneFeedAndAnExistingLayout)
{
    const std::wstring refused = Keyed(L"followMe.error.layout.ApplicationSession.context1");
    const struct
    {
        const char* name;
        std::wstring layout;
        std::uint32_t mask;
        std::uint32_t command;
    } cases[] = {
        {"mask 0", layoutId_, 0, 1},    {"mask 3", layoutId_, 3, 1},          {"mask 4", layoutId_, 4, 0},
        {"command 3", layoutId_, 1, 3}, {"unknown layout", L"nowhere", 1, 1},
    };
    // A command takes exactly one feed, so 3 is refused here even though it is a normal stored
    // mask. Mask 4 is refused for disabling too, and 3 is no known command. All of these share one
    // message with the unknown layout.
    for (const auto& command : cases)
    {
        const Outcome outcome = Command(command.layout, command.mask, command.command);
        EXPECT_EQ(outcome.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT) << command.name;
        EXPECT_EQ(outcome.message, refused) << command.name;
    }
    EXPECT_EQ(Stored(), L"");
    OrvexRuntimeFollowMeSnapshot snapshot{};
    const Outcome unknown = Read(L"nowhere", snapshot);
    EXPECT_EQ(unknown.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(unknown.message, Keyed(L"followMe.error.layout"));
}

TEST_F(FollowMe, RecordsOutOfContractAreRefusedBeforeAnythingIsTouched)
{
    const std::u16string id = U16(layoutId_);
    const std::u16string longest(512, u'x');
    const std::u16string tooLong(513, u'x');
    OrvexRuntimeFollowMeArgs good{};
    good.size = sizeof(good);
    good.layoutId = View(id);
    struct Case
    {
        const char* name;
        OrvexRuntimeFollowMeArgs args;
        std::uint32_t snapshotSize;
        bool readRefused;
        bool commandRefused;
    };
    std::vector<Case> cases;
    // Each case is a copy of the good record with one thing changed, so a refusal can only come
    // from that change. The copies still point at id and tooLong, which outlive the loop.
    const auto with = [&](const char* name, auto change, std::uint32_t snapshotSize, bool read, bool command)
    {
        OrvexRuntimeFollowMeArgs args = good;
        change(args);
        cases.push_back({name, args, snapshotSize, read, command});
    };
    with(
        "args of 39 bytes", [](auto& args) { args.size = 39; }, 16, true, true);
    with(
        "a snapshot of 15 bytes", [](auto&) {}, 15, true, false);
    with(
        "a view size of 0", [](auto& args) { args.layoutId.size = 0; }, 16, true, true);
    with(
        "a null id", [](auto& args) { args.layoutId.data = nullptr; }, 16, true, true);
    with(
        "an empty id", [](auto& args) { args.layoutId.length = 0; }, 16, true, true);
    with(
        "an id of 513 units", [&](auto& args) { args.layoutId = View(tooLong); }, 16, true, true);
    with(
        "a read with a mask", [](auto& args) { args.mask = 1; }, 16, true, false);
    with(
        "a read with a command", [](auto& args) { args.command = 1; }, 16, true, false);
    for (const Case& refused : cases)
    {
        // 7 is no possible mask, so finding it afterwards proves that the refused read wrote
        // nothing.
        OrvexRuntimeFollowMeSnapshot snapshot{refused.snapshotSize, 7, 7, 7};
        const Outcome read = Take(orvex_runtime_follow_me_read(runtime_, &refused.args, &snapshot));
        if (refused.readRefused)
        {
            EXPECT_EQ(read.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT) << refused.name;
            EXPECT_EQ(read.message, Keyed(L"followMe.error.load")) << refused.name;
            EXPECT_EQ(snapshot.enabledMask, 7u) << refused.name;
            EXPECT_EQ(snapshot.visibleMask, 7u) << refused.name;
        }
        // Commands run only for the records they must refuse. The record with mask 1, for
        // instance, is a proper command that disables feed 1.
        if (refused.commandRefused)
        {
            const Outcome command = Take(orvex_runtime_follow_me_command(runtime_, &refused.args));
            EXPECT_EQ(command.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT) << refused.name;
            EXPECT_EQ(command.message, Keyed(L"followMe.error.save")) << refused.name;
        }
    }
    EXPECT_EQ(Take(orvex_runtime_follow_me_read(runtime_, nullptr, nullptr)).message, Keyed(L"followMe.error.load"));
    EXPECT_EQ(Take(orvex_runtime_follow_me_command(runtime_, nullptr)).message, Keyed(L"followMe.error.save"));

    // 512 units pass the record checks and reach the session, which knows no such layout.
    OrvexRuntimeFollowMeArgs args = good;
    args.layoutId = View(longest);
    // Filled with 7 again, but this time the fields come back as 0: a refusal by the session
    // clears the snapshot, while a refused record leaves it untouched.
    OrvexRuntimeFollowMeSnapshot snapshot{sizeof(snapshot), 7, 7, 7};
    EXPECT_EQ(Take(orvex_runtime_follow_me_read(runtime_, &args, &snapshot)).message, Keyed(L"followMe.error.layout"));
    EXPECT_EQ(snapshot.enabledMask, 0u);
    EXPECT_EQ(snapshot.visibleMask, 0u);
    EXPECT_EQ(snapshot.available, 0u);
}

TEST_F(FollowMe, FeedsShowOnceAnotherApplicationHasBeenInFrontFor150Milliseconds)
{
    ASSERT_EQ(Command(layoutId_, 1, 1).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    ASSERT_EQ(Command(layoutId_, 2, 1).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(Visible(), 0u);
    Front(theirs_);
    // This read is the first to see the other window, so the 150 milliseconds count from here.
    EXPECT_EQ(Visible(), 0u);
    Advance(milliseconds(149));
    EXPECT_EQ(Visible(), 0u);
    // 149 + 1 = 150, and the feeds show at exactly that time, not after it.
    Advance(milliseconds(1));
    EXPECT_EQ(Visible(), 3u);
    // Coming back ends the time away at once; the next one settles again.
    Front(ours_);
    // This read is needed: it is how the session learns of the return. Without it the next switch
    // would look like one unbroken time away.
    EXPECT_EQ(Visible(), 0u);
    // Only a read sees the change: the time away starts at the first read after it.
    Front(theirs_);
    Advance(milliseconds(500));
    // The 500 milliseconds passed unseen and count for nothing. Counting starts at this read, so
    // 100 is too early and 100 + 50 is enough.
    EXPECT_EQ(Visible(), 0u);
    Advance(milliseconds(100));
    EXPECT_EQ(Visible(), 0u);
    Advance(milliseconds(50));
    EXPECT_EQ(Visible(), 3u);
    // A frontmost window that says nothing of its process is another application's.
    xcb_delete_property(x11_.Get(), theirs_, Atom("_NET_WM_PID"));
    Sync();
    EXPECT_EQ(Visible(), 3u);
    // With no frontmost window known nothing shows, but the time away goes on.
    Front(0);
    EXPECT_EQ(Visible(), 0u);
    Front(theirs_);
    // The feeds are back without another wait, which shows that an unknown frontmost window hides
    // them but does not restart the count.
    EXPECT_EQ(Visible(), 3u);
}

TEST_F(FollowMe, ADismissalLastsUntilThisApplicationIsFrontmostAgain)
{
    ASSERT_EQ(Command(layoutId_, 1, 1).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    ASSERT_EQ(Command(layoutId_, 2, 1).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    // While this application is in front a dismissal does nothing.
    EXPECT_EQ(Visible(), 0u);
    ASSERT_EQ(Command(layoutId_, 1, 2).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    Front(theirs_);
    EXPECT_EQ(Visible(), 0u);
    Advance(milliseconds(150));
    EXPECT_EQ(Visible(), 3u);

    // Dismissing feed 1 takes its bit from the visible mask, 3 to 2. The stored mask stays 3, so a
    // dismissal is never saved.
    ASSERT_EQ(Command(layoutId_, 1, 2).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(Visible(), 2u);
    EXPECT_EQ(Stored(), L"{\"" + layoutId_ + L"\":3}");
    // A dismissal never outlives the enable bit it refers to.
    ASSERT_EQ(Command(layoutId_, 1, 0).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    ASSERT_EQ(Command(layoutId_, 1, 1).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(Visible(), 3u);
    ASSERT_EQ(Command(layoutId_, 2, 2).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(Visible(), 1u);

    // The read after this switch sees the return and ends the dismissal of feed 2. Both feeds then
    // need a fresh 150 milliseconds.
    Front(ours_);
    EXPECT_EQ(Visible(), 0u);
    Front(theirs_);
    EXPECT_EQ(Visible(), 0u);
    Advance(milliseconds(150));
    EXPECT_EQ(Visible(), 3u);
}

TEST_F(FollowMe, LayoutsOfAnotherCollectionNeverShow)
{
    const std::wstring other = LayoutOfAnotherCollection();
    ASSERT_EQ(Command(other, 2, 1).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    ASSERT_EQ(Command(layoutId_, 1, 1).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    Front(theirs_);
    OrvexRuntimeFollowMeSnapshot snapshot{};
    // Reading the other layout starts the time away, although that layout can never show.
    ASSERT_EQ(Read(other, snapshot).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    Advance(milliseconds(200));
    ASSERT_EQ(Read(other, snapshot).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(snapshot.enabledMask, 2u);
    EXPECT_EQ(snapshot.visibleMask, 0u);
    // The fixture's layout shows at its very first read, with no further wait: the time away is
    // shared by all layouts and was started by the reads of the other one.
    EXPECT_EQ(Visible(), 1u);
}

TEST(FollowMePreferences, TheStoredTextIsCompactAndInLayoutOrder)
{
    EXPECT_EQ(SerializeFollowMePreferences({}), L"{}");
    // The second name holds a quote, which must be escaped in the text, and an accented letter,
    // which is written as it is. It sorts before "b", so it comes out first although it is listed
    // last.
    const std::map<std::wstring, std::uint32_t> masks{{L"b", 1}, {L"a\"\u00e9", 3}};
    const std::wstring text = SerializeFollowMePreferences(masks);
    EXPECT_EQ(text, L"{\"a\\\"\u00e9\":3,\"b\":1}");
    std::map<std::wstring, std::uint32_t> loaded;
    EXPECT_TRUE(ParseFollowMePreferences(text, loaded).empty());
    EXPECT_EQ(loaded, masks);
    // An empty return value means success. The map still holds the two entries from the parse
    // above, so this also checks that parsing replaces the content instead of adding to it.
    EXPECT_TRUE(ParseFollowMePreferences(L"", loaded).empty());
    EXPECT_TRUE(loaded.empty());
}

TEST(FollowMeTexts, EveryKeyHasItsEnglishText)
{
    constexpr wchar_t kLoad[] = L"Unable to load Follow Me. Close and reopen the layout to try again.";
    constexpr wchar_t kLayout[] = L"This layout is no longer available. Open a layout and try again.";
    constexpr wchar_t kSave[] = L"Unable to save Follow Me. Please try again.";
    constexpr wchar_t kWindow[] = L"Unable to open the Follow Me window. Turn Follow Me off and on to try again.";
    // The context keys separate places in the code, not wordings: each carries the text of its
    // base key. Comparing messages therefore cannot tell the contexts of one key apart in English.
    const std::pair<const wchar_t*, const wchar_t*> texts[] = {
        {L"followMe.error.load", kLoad},
        {L"followMe.error.load.ApplicationSession.context1", kLoad},
        {L"followMe.error.load.ApplicationSession.context2", kLoad},
        {L"followMe.error.load.ApplicationSession.context3", kLoad},
        {L"followMe.error.layout", kLayout},
        {L"followMe.error.layout.ApplicationSession.context1", kLayout},
        {L"followMe.error.unavailable", L"Follow Me is unavailable on this desktop. Try a supported desktop session."},
        {L"followMe.error.save", kSave},
        {L"followMe.error.save.ApplicationSession.context1", kSave},
        {L"followMe.error.window", kWindow},
        {L"followMe.error.window.RuntimeAbi.context1", kWindow},
    };
    for (const auto& [key, text] : texts)
    {
        EXPECT_EQ(Orvex::Native::Core::Localization::Text(L"en-US", key), text)
            << std::string(key, key + std::wcslen(key));
    }
}

} // namespace
