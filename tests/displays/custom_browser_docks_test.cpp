// The host's custom browser docks: the list rules and the stored document on their own,
// the platforms' public pages of an account, and reads and replaces through the exports
// of a running session.

#include "orvex/runtime/window_state.h"
#include "runtime/abi/ResolvedRuntime.h"
#include "runtime/core/CoreSession.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/ApplicationSessionDisplaysWindowState.h"
#include "runtime/session/UiLocalization.h"
#include "tests/displays/window_state_session_fixture.h"
#include "tests/session/support/session_test_support.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Runtime;
using namespace OrvexSessionTest;
using namespace OrvexWindowStateTest;
namespace Core = Orvex::Native::Core;

// The setting that holds the whole dock document as one text. Store and Stored write and read it
// directly, beside the exports, so a test can plant a broken document and compare the saved text
// exactly.
constexpr wchar_t kSavedDocks[] = L"workspace.browserDocks.savedState";

// Expected messages are named by their key and passed through the sanitizer, so a test depends on
// the wording only where it also compares a literal sentence.
std::wstring Keyed(std::wstring_view key)
{
    return SanitizeUserVisibleRuntimeText(UiMessage(key));
}

CustomBrowserDockState Dock(std::wstring id, std::wstring title, std::wstring url = L"https://example.com/")
{
    return {std::move(id), std::move(title), std::move(url), false};
}

// Takes the list by value, so the trimming and id generation done in place stay in this copy and
// the caller's list is untouched. Only the verdict is returned; the reason is dropped.
bool Normalizes(std::vector<CustomBrowserDockState> docks, bool generate = false)
{
    std::wstring reason;
    return NormalizeCustomBrowserDockList(docks, reason, generate);
}

TEST(CustomBrowserDockRules, DockListsAreTrimmedAndChecked)
{
    std::vector<CustomBrowserDockState> docks = {Dock(L" chat ", L" Chat ", L" HTTPS://example.com/a "),
                                                 Dock(L"blank", L"Blank", L"ABOUT:BLANK"),
                                                 Dock(L"file", L"\u00c9t\u00e9", L"file:///tmp/a.html")};
    std::wstring reason;
    ASSERT_TRUE(NormalizeCustomBrowserDockList(docks, reason, false));
    EXPECT_EQ(docks[0].id, L"chat");
    EXPECT_EQ(docks[0].title, L"Chat");
    EXPECT_EQ(docks[0].url, L"HTTPS://example.com/a");

    // Titles fold only ASCII letters; ids and titles repeat freely across lists.
    EXPECT_TRUE(Normalizes({Dock(L"a", L"\u00c9t\u00e9"), Dock(L"b", L"\u00e9t\u00e9")}));
    // "Goal" and "goal" are the same title once ASCII letters are folded, so they clash within one
    // list, while the accented pair above differs in a letter that is not folded.
    EXPECT_FALSE(Normalizes({Dock(L"a", L"Goal"), Dock(L"b", L"goal")}));
    EXPECT_FALSE(Normalizes({Dock(L"a", L"One"), Dock(L"a", L"Two")}));
    EXPECT_FALSE(Normalizes(std::vector<CustomBrowserDockState>(65, Dock(L"a", L"A"))));
    // Refused addresses: a scheme outside the accepted ones, an empty scheme, no scheme, an empty
    // text, a tab inside the address and a text of 4097 characters.
    for (const std::wstring& url :
         {std::wstring(L"ftp://example.com/"), std::wstring(L":example"), std::wstring(L"example.com"),
          std::wstring(L""), std::wstring(L"https://a/\tb"), std::wstring(4097, L'h')})
    {
        // The address is cut to 40 characters for the failure message, so the 4097-character one
        // does not flood the test output.
        EXPECT_FALSE(Normalizes({Dock(L"a", L"A", url)})) << std::string(url.begin(), url.end()).substr(0, 40);
    }
    for (const std::wstring& title :
         {std::wstring(L""), std::wstring(129, L't'), std::wstring(L"a\u007fb"), std::wstring(L"a") + wchar_t(0xD800)})
    {
        EXPECT_FALSE(Normalizes({Dock(L"a", title)}));
    }
    // An id may not contain a dot, even when the title and address are fine.
    EXPECT_FALSE(Normalizes({Dock(L"a.b", L"A")}));

    // Reading storage never makes ids up; a replace from the host does.
    EXPECT_FALSE(Normalizes({Dock(L"  ", L"A")}));
    // One id is blank and the other empty; with generation on, both count as missing and are
    // filled in, where the same blank id was refused just above.
    std::vector<CustomBrowserDockState> generated = {Dock(L" ", L"A"), Dock(L"", L"B")};
    ASSERT_TRUE(NormalizeCustomBrowserDockList(generated, reason, true));
    for (const CustomBrowserDockState& dock : generated)
    {
        // A generated id is the five characters of "dock_" followed by 32 lower-case hex digits,
        // 37 in all. The search below starts at index 5 to skip the prefix, whose letters are not
        // all hex digits.
        ASSERT_EQ(dock.id.size(), 37u);
        EXPECT_TRUE(dock.id.starts_with(L"dock_"));
        EXPECT_EQ(dock.id.find_first_not_of(L"0123456789abcdef", 5), std::wstring::npos);
    }
    EXPECT_NE(generated[0].id, generated[1].id);
}

TEST(CustomBrowserDockRules, TheStoredDocumentIsSortedByCollectionAndRejectedWhole)
{
    // The collections are given out of order and c10 has no docks. The text must list c1 before c2
    // and leave c10 out, while the docks inside c1 keep their given order, b before a, because
    // that order belongs to the user's list.
    const std::vector<CustomBrowserDockCollectionState> collections = {
        {L"c2", {Dock(L"x", L"X \"q\"")}}, {L"c10", {}}, {L"c1", {Dock(L"b", L"B"), Dock(L"a", L"A")}}};
    const std::wstring text = SerializeCustomBrowserDockStateJson(collections);
    EXPECT_EQ(text, LR"({"version":1,"collections":[{"collectionId":"c1","docks":[)"
                    LR"({"id":"b","title":"B","url":"https://example.com/"},)"
                    LR"({"id":"a","title":"A","url":"https://example.com/"}]},)"
                    LR"({"collectionId":"c2","docks":[{"id":"x","title":"X \"q\"","url":"https://example.com/"}]}]})");
    // When no collection has docks left, the result is an empty text, not a document with an empty
    // array. This is what makes the setting empty after the last docks are removed.
    EXPECT_EQ(SerializeCustomBrowserDockStateJson({{L"c1", {}}}), L"");

    std::vector<CustomBrowserDockCollectionState> read;
    std::wstring reason;
    // White space around the document is tolerated on reading. The quotes in the title of x must
    // survive the round trip through their escaped form.
    ASSERT_TRUE(ParseCustomBrowserDockStateJson(L"  " + text + L"\n", read, reason));
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].docks[1].id, L"a");
    EXPECT_EQ(read[1].docks[0].title, L"X \"q\"");
    // A text of white space alone is a valid, empty state. The list still holds the two
    // collections read above, so the check after it also shows that a successful read replaces the
    // old contents.
    EXPECT_TRUE(ParseCustomBrowserDockStateJson(L" \t", read, reason));
    EXPECT_TRUE(read.empty());

    // Builds a valid document with the given number of collections, c0, c1 and so on, each holding
    // the same number of docks, d0, d1 and so on. Ids and titles are numbered so that only the
    // counts can make the document fail.
    const auto collectionsOf = [](int count, int docks)
    {
        std::wstring json = LR"({"version":1,"collections":[)";
        for (int index = 0; index < count; ++index)
        {
            // The separator is a plain wide literal, so the other operand must be a std::wstring:
            // two literal pointers cannot be added.
            json += (index == 0 ? L"" : L",") + std::wstring(LR"({"collectionId":"c)") + std::to_wstring(index) +
                    LR"(","docks":[)";
            for (int dock = 0; dock < docks; ++dock)
            {
                json += (dock == 0 ? L"" : L",") + std::wstring(LR"({"id":"d)") + std::to_wstring(dock) +
                        LR"(","title":"T)" + std::to_wstring(dock) + LR"(","url":"https://a/"})";
            }
            json += L"]}";
        }
        return json + L"]}";
    };
    // The limits are inclusive: 256 collections and 64 docks in a collection are still read, and
    // one more of either is refused in the loop below.
    EXPECT_TRUE(ParseCustomBrowserDockStateJson(collectionsOf(256, 1), read, reason));
    EXPECT_TRUE(ParseCustomBrowserDockStateJson(collectionsOf(1, 64), read, reason));
    // Besides the two counts, these fail on an unsupported version, the ids "a" and " a " in one
    // document, a dot in a collection id, a collection without its docks array, a dock without an
    // id and a text that breaks off.
    for (const std::wstring& broken :
         {collectionsOf(257, 1), collectionsOf(1, 65), std::wstring(LR"({"version":2,"collections":[]})"),
          std::wstring(LR"({"version":1,"collections":[{"collectionId":"a","docks":[]},)"
                       LR"({"collectionId":" a ","docks":[]}]})"),
          std::wstring(LR"({"version":1,"collections":[{"collectionId":"a.b","docks":[]}]})"),
          std::wstring(LR"({"version":1,"collections":[{"collectionId":"a"}]})"),
          std::wstring(
              LR"({"version":1,"collections":[{"collectionId":"a","docks":[{"title":"T","url":"https://a/"}]}]})"),
          std::wstring(L"{")})
    {
        EXPECT_FALSE(ParseCustomBrowserDockStateJson(broken, read, reason))
            << std::string(broken.begin(), broken.end()).substr(0, 80);
        // A refusal leaves no partial result. In the 257-collection document the first 256 would
        // be acceptable alone, yet none of them may reach the caller.
        EXPECT_TRUE(read.empty());
    }
}

TEST(CustomBrowserDockRules, AccountsGiveTheirPlatformsPublicPages)
{
    // For YouTube the channel page comes from the account id, while the video and chat pages come
    // from the broadcast id passed as the second argument.
    Core::BroadcastAccountRecord youtube;
    youtube.subtype = L"YouTubeAccount";
    youtube.provider_account_id = L"UC_abc-1";
    Core::BroadcastBrowserLinks links = Core::ResolveBroadcastBrowserLinks(youtube, L"vid_9");
    EXPECT_EQ(links.channelUrl, L"https://www.youtube.com/channel/UC_abc-1");
    EXPECT_EQ(links.videoUrl, L"https://www.youtube.com/watch?v=vid_9");
    EXPECT_EQ(links.chatUrl, L"https://www.youtube.com/live_chat?is_popout=1&v=vid_9");
    // A broadcast id with a space in it gives no chat link at all, rather than an address with the
    // space encoded.
    EXPECT_EQ(Core::ResolveBroadcastBrowserLinks(youtube, L"vid 9").chatUrl, L"");

    // Twitch pages are built from the handle and need no broadcast id. A leading @ is dropped, so
    // "@caster" and "caster" give the same chat address, and the video page is simply the channel
    // page.
    Core::BroadcastAccountRecord twitch;
    twitch.subtype = L"TwitchAccount";
    twitch.provider_account_handle = L"@caster";
    links = Core::ResolveBroadcastBrowserLinks(twitch, L"");
    EXPECT_EQ(links.channelUrl, L"https://www.twitch.tv/caster");
    EXPECT_EQ(links.videoUrl, links.channelUrl);
    EXPECT_EQ(links.chatUrl, L"https://www.twitch.tv/popout/caster/chat?popout=");
    twitch.provider_account_handle = L"caster";
    EXPECT_EQ(Core::ResolveBroadcastBrowserLinks(twitch, L"").chatUrl, links.chatUrl);
    twitch.provider_account_handle = L"cas.ter";
    links = Core::ResolveBroadcastBrowserLinks(twitch, L"");
    // Joining the three links and comparing with an empty text checks at once that a handle with a
    // dot yields none of them.
    EXPECT_EQ(links.channelUrl + links.videoUrl + links.chatUrl, L"");

    Core::BroadcastAccountRecord kick;
    kick.subtype = L"KickAccount";
    kick.provider_account_handle = L"caster";
    EXPECT_EQ(Core::ResolveBroadcastBrowserLinks(kick, L"").chatUrl, L"https://kick.com/popout/caster/chat");
    // An X account has no chat page, even with a usable handle and a broadcast id.
    Core::BroadcastAccountRecord x;
    x.subtype = L"XAccount";
    x.provider_account_handle = L"caster";
    EXPECT_EQ(Core::ResolveBroadcastBrowserLinks(x, L"b1").chatUrl, L"");

    // The subtype is matched after trimming and without regard to case, and the HLS variant counts
    // as YouTube too.
    EXPECT_TRUE(IsYouTubeBroadcastAccountSubtype(L" youtubehlsaccount "));
    EXPECT_FALSE(IsYouTubeBroadcastAccountSubtype(L"TwitchAccount"));
}

// Runs the docks against a live session. Replace and Get go through the exports on runtime_, while
// Store and Stored reach the setting through the core, so each side can be checked against the
// other.
class CustomBrowserDocks : public OrvexWindowStateTest::WindowStateSession
{
protected:
    void SetUp() override
    {
        OpenSession();
        // A fatal assertion inside OpenSession only leaves that helper. Without this check the
        // next line would use a core that may not have been opened.
        if (HasFatalFailure())
        {
            return;
        }
        // The docks need a collection that really exists: a replace for an unknown one is refused,
        // and a get drops stored docks whose collection is gone.
        collectionId_ = Core().AcquireDomainState()->collections.front().id;
        OpenRuntime();
    }

    void Store(const std::wstring& text)
    {
        // The member function Core() does not hide the namespace alias here, because a name before
        // :: is looked up only among namespaces, types and templates.
        ASSERT_TRUE(Core().SetSettingValue(kSavedDocks, Core::SettingValue::Text(text)).Succeeded());
    }

    std::wstring Stored()
    {
        Core::SettingValue value;
        EXPECT_TRUE(Core().GetSettingValue(kSavedDocks, value).Succeeded());
        return value.textValue;
    }

    // Each dock is an {id, title, url} triple. A null collection means the fixture's own one.
    Outcome Replace(const std::vector<std::array<std::u16string, 3>>& docks, const std::u16string* collection = nullptr)
    {
        // The views hold only pointers, so this string must live until the export returns. The
        // dock texts belong to the caller's list, which outlives the call as well.
        const std::u16string id = collection != nullptr ? *collection : U16(collectionId_);
        std::vector<OrvexRuntimeCustomBrowserDockView> views;
        for (const auto& dock : docks)
        {
            OrvexRuntimeCustomBrowserDockView view{};
            view.size = sizeof(view);
            view.id = View(dock[0]);
            view.title = View(dock[1]);
            view.url = View(dock[2]);
            views.push_back(view);
        }
        OrvexRuntimeCustomBrowserDockReplaceArgs args{};
        args.size = sizeof(args);
        args.collectionId = View(id);
        // An empty list is sent as a null array with count 0, which is a valid request and removes
        // the collection's docks.
        args.docks = views.empty() ? nullptr : views.data();
        args.dockCount = views.size();
        return Take(orvex_runtime_ui_custom_browser_docks_replace(runtime_, &args));
    }

    // The docks as "id|title|url" texts.
    std::vector<std::wstring> Get(std::uint32_t flags = 0, Outcome* outcome = nullptr)
    {
        const std::u16string id = U16(collectionId_);
        OrvexRuntimeCustomBrowserDockCollectionArgs args{};
        args.size = sizeof(args);
        args.collectionId = View(id);
        args.flags = flags;
        OrvexRuntimeCustomBrowserDockSnapshot snapshot{};
        const Outcome result = Take(orvex_runtime_ui_custom_browser_docks_get(runtime_, &args, &snapshot));
        // A caller that passes an outcome judges the result itself; otherwise success is expected
        // here. EXPECT is used throughout because ASSERT cannot return from a function with a
        // value.
        if (outcome != nullptr)
        {
            *outcome = result;
        }
        else
        {
            EXPECT_EQ(result.code, ORVEX_RUNTIME_STATUS_SUCCESS);
        }
        // The snapshot was zeroed before the call, so a correct size shows that the export filled
        // it in.
        EXPECT_EQ(snapshot.size, sizeof(snapshot));
        std::vector<std::wstring> docks;
        for (std::uint64_t index = 0; index < snapshot.dockCount; ++index)
        {
            const OrvexRuntimeCustomBrowserDockView& view = snapshot.docks[index];
            EXPECT_EQ(view.size, sizeof(view));
            EXPECT_EQ(view.liveChat, 0u);
            docks.push_back(Wide(view.id) + L"|" + Wide(view.title) + L"|" + Wide(view.url));
        }
        // The texts were copied into std::wstring above, since the views must not be read once the
        // snapshot that carries them has been disposed.
        orvex_runtime_ui_custom_browser_dock_snapshot_dispose(&snapshot);
        return docks;
    }

    std::wstring collectionId_;
};

TEST_F(CustomBrowserDocks, AReplaceStoresTheNormalizedDocksAndAGetReadsThemBack)
{
    ASSERT_EQ(Replace({{u" chat ", u" Chat ", u"https://example.com/chat"}, {u"", u"Board", u"about:blank"}}).code,
              ORVEX_RUNTIME_STATUS_SUCCESS);
    const auto docks = Get(1);
    ASSERT_EQ(docks.size(), 2u);
    EXPECT_EQ(docks[0], L"chat|Chat|https://example.com/chat");
    EXPECT_TRUE(docks[1].starts_with(L"dock_")) << std::string(docks[1].begin(), docks[1].end());
    EXPECT_TRUE(docks[1].ends_with(L"|Board|about:blank"));
    const std::wstring stored = Stored();
    // Only the beginning of the document is compared, because the second dock's id is generated
    // and differs from run to run.
    EXPECT_TRUE(stored.starts_with(LR"({"version":1,"collections":[{"collectionId":")" + collectionId_ +
                                   LR"(","docks":[{"id":"chat","title":"Chat","url":"https://example.com/chat"},)"));
    // The second read must give the same generated id, which shows that it was stored and is not
    // made anew. Reading a document already in its normal form leaves the setting as it was.
    EXPECT_EQ(Get(), docks);
    EXPECT_EQ(Stored(), stored);

    // An empty list removes the collection, and with it the last entry.
    ASSERT_EQ(Replace({}).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(Stored(), L"");
    EXPECT_TRUE(Get().empty());
}

TEST_F(CustomBrowserDocks, StoredTextsAreCleanedByTheNextGet)
{
    // A blank setting already means no docks, so the get leaves its white space alone. The
    // unreadable document after it is replaced with an empty text.
    Store(L" \n");
    EXPECT_TRUE(Get().empty());
    EXPECT_EQ(Stored(), L" \n");

    Store(LR"({"version":2,"collections":[]})");
    EXPECT_TRUE(Get().empty());
    EXPECT_EQ(Stored(), L"");

    // A deleted collection's docks leave the document; white space around it goes too.
    const std::wstring mine =
        LR"({"collectionId":")" + collectionId_ + LR"(","docks":[{"id":"a","title":"A","url":"https://a/"}]})";
    Store(
        LR"( {"version":1,"collections":[{"collectionId":"gone","docks":[{"id":"a","title":"A","url":"https://a/"}]},)" +
        mine + L"]}");
    EXPECT_EQ(Get(), (std::vector<std::wstring>{L"a|A|https://a/"}));
    EXPECT_EQ(Stored(), LR"({"version":1,"collections":[)" + mine + L"]}");

    // A replace discards a broken document and stores the new state.
    Store(L"{broken");
    ASSERT_EQ(Replace({{u"b", u"B", u"https://b/"}}).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(Get(), (std::vector<std::wstring>{L"b|B|https://b/"}));
}

TEST_F(CustomBrowserDocks, InvalidDocksAndUnknownCollectionsAreRefusedAndStoreNothing)
{
    ASSERT_EQ(Replace({{u"a", u"A", u"https://a/"}}).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    const std::wstring stored = Stored();
    // The first list has two titles that differ only in case, the second an address with a refused
    // scheme. Both must end in the same message, checked by key and by sentence.
    for (const auto& docks : std::vector<std::vector<std::array<std::u16string, 3>>>{
             {{u"a", u"Goal", u"https://a/"}, {u"b", u"goal", u"https://b/"}},
             {{u"a", u"A", u"ftp://a/"}},
         })
    {
        const Outcome refused = Replace(docks);
        EXPECT_EQ(refused.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
        EXPECT_EQ(refused.message, Keyed(L"native.1eed8068585fe234"));
        EXPECT_EQ(refused.message, Contract(L"Custom browser dock settings are not valid."));
    }
    const std::u16string unknown = u"unknown";
    const Outcome outcome = Replace({{u"a", u"A", u"https://a/"}}, &unknown);
    EXPECT_EQ(outcome.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(outcome.message, Keyed(L"native.ApplicationSession.55554a3cb934"));
    // Compared after the three refusals, so none of them may have touched the dock stored at the
    // start.
    EXPECT_EQ(Stored(), stored);

    std::vector<CustomBrowserDockState> docks;
    // Called on the session itself rather than through an export, so the message is compared with
    // the text of the key before sanitizing.
    const RuntimeResult copied = session_->CopyCustomBrowserDocks(L"a.b", docks);
    EXPECT_EQ(copied.code, RuntimeCode::InvalidArgument);
    EXPECT_EQ(copied.message, UiMessage(L"native.ea3b3ed89da30f5b"));
}

TEST_F(CustomBrowserDocks, RecordsAreChecked)
{
    const std::wstring output = Contract(L"Custom browser dock output did not match the Runtime ABI contract.");
    const std::wstring query = Contract(L"Custom browser dock query did not match the Runtime ABI contract.");
    const std::u16string id = U16(collectionId_);
    OrvexRuntimeCustomBrowserDockCollectionArgs args{};
    args.size = sizeof(args);
    args.collectionId = View(id);
    EXPECT_EQ(Take(orvex_runtime_ui_custom_browser_docks_get(runtime_, &args, nullptr)).message, output);
    // The first pair has a wrong record size with valid flags, the second an unknown flag. Flag
    // value 1 is accepted by the replace test's get.
    for (const auto& [size, flags] : {std::pair<std::uint32_t, std::uint32_t>{32, 0}, {40, 2}})
    {
        args.size = size;
        args.flags = flags;
        OrvexRuntimeCustomBrowserDockSnapshot snapshot{};
        // A leftover count is planted so that the zero below proves the refused call reset the
        // output; a caller that loops over dockCount then reads nothing.
        snapshot.dockCount = 3;
        EXPECT_EQ(Take(orvex_runtime_ui_custom_browser_docks_get(runtime_, &args, &snapshot)).message, query);
        EXPECT_EQ(snapshot.size, sizeof(snapshot));
        EXPECT_EQ(snapshot.dockCount, 0u);
    }

    const std::wstring update = Contract(L"Custom browser dock update did not match the Runtime ABI contract.");
    const std::wstring settings = Contract(L"Custom browser dock settings did not match the Runtime ABI contract.");
    EXPECT_EQ(Take(orvex_runtime_ui_custom_browser_docks_replace(runtime_, nullptr)).message, update);
    const std::u16string title = u"A";
    const std::u16string url = u"https://a/";
    OrvexRuntimeCustomBrowserDockView dock{};
    dock.size = sizeof(dock);
    dock.title = View(title);
    dock.url = View(url);
    struct Case
    {
        const char* name;
        std::uint32_t size;
        std::uint32_t flags;
        std::uint64_t count;
        bool nullArray;
        std::uint32_t dockSize;
        std::uint32_t liveChat;
        const std::wstring* message;
    };
    // Each row departs in one field from a request of size 56, without flags, holding one dock of
    // size 88. Faults of the request itself give the update message, faults of the array or its
    // docks the settings message.
    const Case cases[] = {
        {"size", 48, 0, 1, false, 88, 0, &update},        {"flags", 56, 1, 1, false, 88, 0, &update},
        {"65 docks", 56, 0, 65, false, 88, 0, &settings}, {"null array", 56, 0, 1, true, 88, 0, &settings},
        {"dock size", 56, 0, 1, false, 80, 0, &settings}, {"live chat dock", 56, 0, 1, false, 88, 1, &settings},
    };
    // There are 65 real entries so that the row with count 65 describes existing memory; the other
    // rows look only at the first.
    std::vector<OrvexRuntimeCustomBrowserDockView> views(65, dock);
    for (const Case& test : cases)
    {
        // Both fields are written anew for each row, so a spoiled value does not carry over into
        // the next.
        views[0].size = test.dockSize;
        views[0].liveChat = test.liveChat;
        OrvexRuntimeCustomBrowserDockReplaceArgs replace{};
        replace.size = test.size;
        replace.flags = test.flags;
        replace.collectionId = View(id);
        replace.docks = test.nullArray ? nullptr : views.data();
        replace.dockCount = test.count;
        const Outcome outcome = Take(orvex_runtime_ui_custom_browser_docks_replace(runtime_, &replace));
        EXPECT_EQ(outcome.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT) << test.name;
        EXPECT_EQ(outcome.message, *test.message) << test.name;
    }
    EXPECT_EQ(Stored(), L"");
    // Disposing a null snapshot must be harmless.
    orvex_runtime_ui_custom_browser_dock_snapshot_dispose(nullptr);
}

TEST(CustomBrowserDocksWithoutCore, BothOperationsAreUnavailable)
{
    Orvex::Tests::TemporaryFolder folder;
    ApplicationSession session(std::vector<std::wstring>{DatabaseArgument(folder)}, ApplicationSessionTables{});
    // With empty tables the session starts without a core, the condition the rest of this test
    // relies on.
    ASSERT_EQ(session.CoreSession(), nullptr);
    std::vector<CustomBrowserDockState> docks;
    EXPECT_EQ(session.CopyCustomBrowserDocks(L"c1", docks).message, Keyed(L"native.8951c62ffc520fd8"));
    EXPECT_EQ(session.ReplaceCustomBrowserDocks(L"c1", {}).message, Keyed(L"native.ApplicationSession.ac7530ab4513"));
    // Appending has no result to report, so without a core it must simply leave the list as it is,
    // here empty.
    session.AppendLiveChatBrowserDocks(L"c1", docks);
    EXPECT_TRUE(docks.empty());
}

} // namespace
