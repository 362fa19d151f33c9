/*
 * Runs ValidateBroadcastEventRequest over a table of requests, without a session, database or
 * network. Each entry starts from the same plain request, applies its change and names the
 * expected answer: acceptance, a message key or a bare text. An entry that breaks two rules at
 * once fixes their order, because the first broken rule decides the answer.
 */
#include "runtime/core/CoreSessionBroadcastAccounts.h"

#include "tests/core/support/N_SessionAssertions.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

namespace Orvex::Native::Core::Testing
{
namespace
{

using Security::BroadcastEventRequest;

struct Rule
{
    const char* name;
    const wchar_t* subtype;
    // Works on the request filled in by the loop below, so an entry states just what differs from
    // it.
    std::function<void(BroadcastEventRequest&)> change;
    // Empty: accepted. Else the key, or the text of a failure without a key.
    std::wstring expected;
};

TEST(BroadcastRequestRules, EachPlatformChecksItsOwnRulesInOrder)
{
    // The closure owns the text, because it is called long after the argument is gone.
    const auto title = [](std::wstring text) {
        return [text = std::move(text)](BroadcastEventRequest& r) { r.title = text; };
    };
    // The entries show what the modes mean: 2 selects an existing event and 3 edits one, both
    // needing an id on Vimeo, and 4 is refused for Facebook. Several texts are read trimmed and in
    // any case: xaccount finds the X rules, a space and a tab are no title, and a padded ULTRALOW
    // is a valid latency.
    const Rule rules[] = {
        {"x needs a new event", L"XAccount", [](BroadcastEventRequest& r) { r.mode = 2; },
         L"Enter a title for a new X broadcast."},
        {"x needs a title", L"xaccount", title(L" \t"), L"Enter a title for a new X broadcast."},
        {"x takes any privacy", L"XAccount", [](BroadcastEventRequest& r) { r.privacyStatus = L"secret"; }, L""},
        {"provider selection needs an id", L"VimeoAccount", [](BroadcastEventRequest& r) { r.mode = 2; },
         L"Select a broadcast event."},
        {"provider selection skips the rest", L"VimeoAccount",
         [](BroadcastEventRequest& r) {
             // With an id given, the cleared title is no failure, so the title rule must not run
             // for a selection.
             r.mode = 2;
             r.existingEventId = L"ev";
             r.title.clear();
         },
         L""},
        {"provider mode", L"FacebookAccount", [](BroadcastEventRequest& r) { r.mode = 4; },
         L"native.08bc647192303e92"},
        {"facebook turns unlisted public", L"FacebookAccount",
         [](BroadcastEventRequest& r) { r.privacyStatus = L" Unlisted\n"; }, L""},
        {"linkedin is public only", L"LinkedInAccount", [](BroadcastEventRequest& r) { r.privacyStatus = L"private"; },
         L"native.ea32b532af6b0b5c"},
        {"provider edit needs an id", L"VimeoAccount", [](BroadcastEventRequest& r) { r.mode = 3; },
         L"Select a broadcast event."},
        {"provider title", L"VimeoAccount", title(L""), L"Enter a broadcast title."},
        {"kick has no events", L"KickAccount", [](BroadcastEventRequest& r) { r.mode = 3; },
         L"Kick uses the connected channel instead of separate events."},
        {"youtube selection needs an id", L"YouTubeAccount",
         [](BroadcastEventRequest& r) {
             // Spaces do not count as an id.
             r.mode = 2;
             r.existingEventId = L"  ";
         },
         L"native.7e6c43aceab01b67"},
        {"youtube id length in every mode", L"YouTubeHlsAccount",
         [](BroadcastEventRequest& r) { r.existingEventId = std::wstring(1025, L'e'); }, L"native.445c5cfb2d51ff91"},
        {"youtube ads before the title", L"YouTubeAccount",
         [](BroadcastEventRequest& r) {
             // Two faults at once: getting the key for the ads value, and not the title's, proves
             // which rule runs first.
             r.liveAds = L" low";
             r.title.clear();
         },
         L"broadcast.ads.invalid"},
        // The rules read the title as the platform takes it: cut to 100 characters.
        {"youtube title cut to fit", L"YouTubeAccount", title(std::wstring(101, L'\u00e9')), L""},
        {"youtube title of brackets only", L"YouTubeAccount", title(L"<<>>"), L"native.8b16dacfd82eb3ce"},
        {"youtube details length", L"YouTubeAccount",
         [](BroadcastEventRequest& r) { r.categoryId = std::wstring(129, L'1'); }, L"native.f65dfdc2005a3510"},
        {"youtube privacy", L"YouTubeAccount", [](BroadcastEventRequest& r) { r.privacyStatus = L"friends"; },
         L"native.ea32b532af6b0b5c.CoreSession.context1"},
        {"youtube latency any case", L"YouTubeAccount", [](BroadcastEventRequest& r) { r.latency = L" ULTRALOW "; },
         L""},
        {"restream needs a title", L"RestreamAccount", title(L" "), L"native.52e353506f900ee0"},
        {"twitch takes no title", L"TwitchAccount", title(L""), L""},
        {"twitch category digits", L"TwitchAccount", [](BroadcastEventRequest& r) { r.categoryId = L"12a"; },
         L"Choose a valid Twitch category before starting, or leave it blank to keep your current category."},
        {"channel mode", L"TwitchAccount", [](BroadcastEventRequest& r) { r.mode = 2; }, L"native.85ed33d1746bf87d"},
        {"instagram has no details", L"InstagramAccount", [](BroadcastEventRequest&) {}, L"native.85ed33d1746bf87d"},
    };
    for (const Rule& rule : rules)
    {
        SCOPED_TRACE(rule.name);
        BroadcastAccountRecord account;
        account.subtype = rule.subtype;
        BroadcastEventRequest request;
        // These values satisfy the title, privacy and latency rules, so a failure comes from the
        // entry's change. Instagram is refused even without one.
        request.title = L"Show";
        request.privacyStatus = L"public";
        request.latency = L"normal";
        rule.change(request);
        // Copied after the change, to show that the validation leaves the title alone: the one of
        // 101 characters is judged in its cut form but must still have 101 afterwards.
        const BroadcastEventRequest given = request;
        const CoreResult result = ValidateBroadcastEventRequest(account, request);
        EXPECT_EQ(request.title, given.title);
        if (rule.expected.empty())
        {
            EXPECT_TRUE(Succeeds(result));
            continue;
        }
        EXPECT_EQ(result.code, CoreErrorCode::InvalidArgument);
        // The prefix tells a key from a text, so an expected text may not begin with either of
        // them.
        if (rule.expected.starts_with(L"native.") || rule.expected.starts_with(L"broadcast."))
        {
            EXPECT_EQ(result.messageKey, rule.expected);
        }
        else
        {
            EXPECT_EQ(result.message, rule.expected);
            // A stray key would go unnoticed if the text alone were compared.
            EXPECT_EQ(result.messageKey, L"");
        }
    }
}

} // namespace
} // namespace Orvex::Native::Core::Testing
