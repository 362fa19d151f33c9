/*
 * Checks the rules a broadcast event request has to meet on each platform, and the helpers that
 * convert and look up YouTube broadcasts. Most of the work is in one table: each case changes a
 * valid request, runs it through the validation for an account subtype and compares the message
 * and key. The remaining tests cover the shortening of titles before their limits apply, the live
 * ads words, the conversion between YouTube records and the common event types, and the search by
 * id. The functions are called directly, without a session or a network.
 */
#include "runtime/core/CoreSessionBroadcastAccounts.h"
#include "runtime/core/CoreSessionBroadcastEvents.h"
#include "runtime/core/persistence/BroadcastDraftStore.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace Orvex::Native::Core
{
namespace
{

using Security::BroadcastEventRequest;

// A YouTube request that passes every rule; cases change one thing.
BroadcastEventRequest ValidYouTubeRequest()
{
    // Mode, live ads and the other fields keep their struct defaults, so the cases also depend on
    // those defaults being valid for a new broadcast.
    BroadcastEventRequest request;
    request.title = L"Evening show";
    request.privacyStatus = L"private";
    request.latency = L"normal";
    return request;
}

// One row of the table: the change is applied to a fresh valid request, and the message and key
// say what the validation must answer.
struct RuleCase
{
    const char* name;
    const wchar_t* subtype;
    std::function<void(BroadcastEventRequest&)> change;
    // Empty: the request passes.
    const wchar_t* message;
    // Can be empty even for a refusal, since some messages carry no key; the Kick and Vimeo title
    // cases are examples.
    const wchar_t* key;
};

// Visibility is compared without regard to case after trimming spaces, tabs and line ends.
// Facebook and LinkedIn treat unlisted as public, so " UNLISTED\r\n" passes for LinkedIn. A form
// feed is not trimmed, so "\funlisted" is an unknown value and is refused.
TEST(BroadcastEventRules, BoundsAndOrderOfEachPlatformsRules)
{
    // One character over the id limit of 1024. With two spaces on each side the id has 1029
    // characters and is still too long after trimming to 1025; dropping one letter gives 1024,
    // which passes despite its outer spaces. The cases hold this string by reference, so it has to
    // outlive the loop.
    const std::wstring ids1025(1025, L'a');
    // Limits are tested on both sides where possible, such as 128 and 129 characters for the
    // category. The same fault can have different results: a blank title is refused for YouTube
    // but accepted for Kick, and the bad mode message has another key for YouTube than for Vimeo.
    const RuleCase cases[] = {
        // YouTube
        {"youtube valid", L"YouTubeAccount", [](BroadcastEventRequest&) {}, L"", L""},
        {"youtube hls lower case", L"youtubehlsaccount", [](BroadcastEventRequest&) {}, L"", L""},
        {"youtube mode 0", L"YouTubeAccount", [](BroadcastEventRequest& r) { r.mode = 0; },
         L"Choose whether to create or select a broadcast.", L"native.08bc647192303e92.CoreSession.context1"},
        {"youtube mode 4", L"YouTubeAccount", [](BroadcastEventRequest& r) { r.mode = 4; },
         L"Choose whether to create or select a broadcast.", L"native.08bc647192303e92.CoreSession.context1"},
        {"youtube use without id", L"YouTubeAccount",
         [](BroadcastEventRequest& r) {
             r.mode = 2;
             // An id made of blanks counts as missing, because it is trimmed before the check.
             r.existingEventId = L" \t";
         },
         L"Select a broadcast and try again.", L"native.7e6c43aceab01b67"},
        {"youtube use ignores the details", L"YouTubeAccount",
         [](BroadcastEventRequest& r) {
             // Picking an existing broadcast needs just its id. The empty title and the unknown
             // visibility, latency and ads values would each be refused when creating, but are
             // ignored here. The length of the id is different: it is checked even when creating,
             // where the id is not used.
             r.mode = 2;
             r.existingEventId = L"b1";
             r.title.clear();
             r.privacyStatus = L"secret";
             r.latency = L"fast";
             r.liveAds = L"Low";
         },
         L"", L""},
        {"youtube create with an overlong unused id", L"YouTubeAccount",
         [&](BroadcastEventRequest& r) { r.existingEventId = L"  " + ids1025 + L"  "; },
         L"The selected broadcast is not valid. Refresh the list and choose again.", L"native.445c5cfb2d51ff91"},
        {"youtube id of 1024 after trimming", L"YouTubeAccount",
         [&](BroadcastEventRequest& r) { r.existingEventId = L" " + ids1025.substr(1) + L" "; }, L"", L""},
        {"youtube ads in capitals", L"YouTubeAccount", [](BroadcastEventRequest& r) { r.liveAds = L"Low"; },
         L"Select a valid live ads option.", L"broadcast.ads.invalid"},
        {"youtube ads with a space", L"YouTubeAccount", [](BroadcastEventRequest& r) { r.liveAds = L" high"; },
         L"Select a valid live ads option.", L"broadcast.ads.invalid"},
        {"youtube blank title", L"YouTubeAccount", [](BroadcastEventRequest& r) { r.title = L" \n "; },
         L"Enter a broadcast title.", L"native.8b16dacfd82eb3ce"},
        {"youtube title of 100", L"YouTubeAccount",
         [](BroadcastEventRequest& r) { r.title = L"  " + std::wstring(100, L'\u00e9') + L"  "; }, L"", L""},
        // The platform's own cut to 5,000 bytes comes first.
        {"youtube description over 5000 is cut", L"YouTubeAccount",
         [](BroadcastEventRequest& r) { r.description = std::wstring(5001, L'd'); }, L"", L""},
        {"youtube category over 128", L"YouTubeAccount",
         [](BroadcastEventRequest& r) { r.categoryId = std::wstring(129, L'1'); },
         L"One or more broadcast details are too long.", L"native.f65dfdc2005a3510"},
        {"youtube start over 128", L"YouTubeAccount",
         [](BroadcastEventRequest& r) { r.scheduledStartUtc = std::wstring(129, L'2'); },
         L"One or more broadcast details are too long.", L"native.f65dfdc2005a3510"},
        {"youtube thumbnail path over 32768", L"YouTubeAccount",
         [](BroadcastEventRequest& r) { r.thumbnailFilePath = std::wstring(32769, L'p'); },
         L"One or more broadcast details are too long.", L"native.f65dfdc2005a3510"},
        {"youtube limits met", L"YouTubeAccount",
         [](BroadcastEventRequest& r) {
             // All three fields sit exactly on their limits at once; the cases above show that one
             // more character in any of them is refused.
             r.categoryId = std::wstring(128, L'1');
             r.scheduledStartUtc = std::wstring(128, L'2');
             r.thumbnailFilePath = std::wstring(32768, L'p');
         },
         L"", L""},
        {"youtube privacy any case trimmed", L"YouTubeAccount",
         [](BroadcastEventRequest& r) { r.privacyStatus = L" UnListed\t"; }, L"", L""},
        {"youtube unknown latency", L"YouTubeAccount", [](BroadcastEventRequest& r) { r.latency = L"fast"; },
         L"Choose a valid broadcast latency.", L"native.5acd05618d80e800"},
        {"youtube empty latency", L"YouTubeAccount", [](BroadcastEventRequest& r) { r.latency.clear(); },
         L"Choose a valid broadcast latency.", L"native.5acd05618d80e800"},
        {"youtube ultra low in capitals", L"YouTubeAccount", [](BroadcastEventRequest& r) { r.latency = L"ULTRALOW"; },
         L"", L""},
        // X
        {"x create", L"XAccount", [](BroadcastEventRequest&) {}, L"", L""},
        // Vimeo, Facebook, LinkedIn
        {"vimeo mode 5", L"VimeoAccount", [](BroadcastEventRequest& r) { r.mode = 5; },
         L"Choose whether to create or select a broadcast.", L"native.08bc647192303e92"},
        {"vimeo use with a blank id", L"VimeoAccount",
         [](BroadcastEventRequest& r) {
             // Unlike YouTube, Vimeo accepts a blank id in mode 2, and the missing title does not
             // matter either.
             r.mode = 2;
             r.existingEventId = L"  ";
             r.title.clear();
         },
         L"", L""},
        {"vimeo bad privacy", L"VimeoAccount", [](BroadcastEventRequest& r) { r.privacyStatus = L"hidden"; },
         L"Choose a valid broadcast visibility.", L"native.ea32b532af6b0b5c"},
        {"vimeo update with a blank id needs a title", L"VimeoAccount",
         [](BroadcastEventRequest& r) {
             // An update without a usable id is held to the title rule, as a new broadcast would
             // be.
             r.mode = 3;
             r.existingEventId = L"   ";
             r.title = L" ";
         },
         L"Enter a broadcast title.", L""},
        {"vimeo update with a blank id", L"VimeoAccount",
         [](BroadcastEventRequest& r) {
             // The counterpart to the case above: with the title left in place the blank id alone
             // is no reason to refuse.
             r.mode = 3;
             r.existingEventId = L"   ";
         },
         L"", L""},
        {"linkedin unlisted becomes public", L"LinkedInAccount",
         [](BroadcastEventRequest& r) { r.privacyStatus = L" UNLISTED\r\n"; }, L"", L""},
        {"facebook unlisted becomes public", L"FacebookAccount",
         [](BroadcastEventRequest& r) { r.privacyStatus = L"Unlisted"; }, L"", L""},
        {"facebook unlisted behind a form feed", L"FacebookAccount",
         [](BroadcastEventRequest& r) { r.privacyStatus = L"\funlisted"; }, L"Choose a valid broadcast visibility.",
         L"native.ea32b532af6b0b5c"},
        {"facebook private", L"FacebookAccount", [](BroadcastEventRequest& r) { r.privacyStatus = L"private"; }, L"",
         L""},
        // Kick
        {"kick create without title", L"KickAccount", [](BroadcastEventRequest& r) { r.title.clear(); }, L"", L""},
        {"kick use", L"KickAccount",
         [](BroadcastEventRequest& r) {
             // Kick refuses this mode even with an id present, since it has no separate events to
             // select.
             r.mode = 2;
             r.existingEventId = L"k";
         },
         L"Kick uses the connected channel instead of separate events.", L""},
        // Twitch, Restream
        {"twitch digits category", L"TwitchAccount", [](BroadcastEventRequest& r) { r.categoryId = L" 509658\t"; },
         L"", L""},
        {"twitch category over 128", L"TwitchAccount",
         [](BroadcastEventRequest& r) { r.categoryId = std::wstring(129, L'1'); },
         L"Enter a title of up to 100 characters and check the broadcast details.", L"native.52e353506f900ee0"},
        {"restream tags over 500", L"RestreamAccount",
         [](BroadcastEventRequest& r) { r.tagsOrKeywords = std::wstring(501, L't'); },
         L"Enter a title of up to 100 characters and check the broadcast details.", L"native.52e353506f900ee0"},
        {"restream letters in category", L"RestreamAccount", [](BroadcastEventRequest& r) { r.categoryId = L"abc"; },
         L"", L""},
        // Others
        {"unknown subtype", L"RtmpAccount", [](BroadcastEventRequest&) {},
         L"Enter details for the connected broadcast account.", L"native.85ed33d1746bf87d"},
    };
    for (const RuleCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Only the id and subtype are filled in, so the outcome cannot depend on scopes or tokens.
        BroadcastAccountRecord account;
        account.id = L"acct";
        account.subtype = c.subtype;
        // Built anew for each case, so that one change does not carry over into the next.
        BroadcastEventRequest request = ValidYouTubeRequest();
        c.change(request);
        // Kept to show that validation does its trimming and shortening without touching the
        // caller's request.
        const BroadcastEventRequest before = request;
        const CoreResult result = ValidateBroadcastEventRequest(account, request);
        if (*c.message == L'\0')
        {
            // The message is narrowed character by character just for the failure output.
            EXPECT_TRUE(result.Succeeded()) << std::string(result.message.begin(), result.message.end());
        }
        else
        {
            // Every refusal shares this code, so the message and key are what tell the rules
            // apart.
            EXPECT_EQ(result.code, CoreErrorCode::InvalidArgument);
            EXPECT_EQ(result.message, c.message);
            EXPECT_EQ(result.messageKey, c.key);
        }
        EXPECT_EQ(request.privacyStatus, before.privacyStatus);
        EXPECT_EQ(request.title, before.title);
    }
}

// Limits apply to the text after the platform's own shortening, so a title that is too long as
// typed can still be accepted.
TEST(BroadcastEventRules, RulesReadTheTextsAsThePlatformWillShowThem)
{
    BroadcastEventRequest request = ValidYouTubeRequest();
    // A Twitch title is cut to 140 characters before the 280 limit is checked.
    BroadcastAccountRecord twitch;
    twitch.subtype = L"TwitchAccount";
    // At 400 characters the title is over the limits of both platforms as typed, so passing proves
    // that the cut comes first.
    request.title = std::wstring(400, L't');
    EXPECT_TRUE(ValidateBroadcastEventRequest(twitch, request).Succeeded());
    // A Restream title is cut to 100 characters, so a longer one still passes.
    BroadcastAccountRecord restream;
    restream.subtype = L"RestreamAccount";
    // Restream gets the same request with its full 400 characters, because validating for Twitch
    // did not shorten it in place.
    EXPECT_TRUE(ValidateBroadcastEventRequest(restream, request).Succeeded());
}

// The words are compared exactly, with no trimming and no folding of case, unlike the visibility
// and latency of a request.
TEST(BroadcastEventRules, LiveAdsModesAreFourExactWords)
{
    for (const wchar_t* mode : {L"none", L"low", L"medium", L"high"})
    {
        EXPECT_TRUE(Security::IsValidLiveAdsMode(mode)) << mode;
    }
    // Near misses of different kinds: empty, other case, a space on either side, a word cut short,
    // a word with a letter added, and a difference in the last letter alone.
    for (const wchar_t* mode : {L"", L"None", L"LOW", L" low", L"high ", L"med", L"mediums", L"hig", L"nonE"})
    {
        EXPECT_FALSE(Security::IsValidLiveAdsMode(mode));
    }
}

// Covers both directions: a YouTube record becomes a common event, and a request becomes YouTube
// metadata. Nearly every text has its own value, so two fields that were swapped would be noticed.
TEST(BroadcastEventRules, YouTubeRecordsConvertFieldByField)
{
    Security::YouTubeBroadcastSummary broadcast;
    broadcast.broadcastId = L"b1";
    broadcast.title = L"Title";
    broadcast.description = L"Desc";
    broadcast.tags = L"a, b";
    // Differs from the listed visibility set below, which shows that the event takes its value
    // from this field.
    broadcast.privacyStatus = L"unlisted";
    broadcast.lifeCycleStatus = L"ready";
    broadcast.listedPrivacyStatus = L"public";
    broadcast.scheduledStartTime = L"2027-02-01T10:00:00Z";
    broadcast.studioUrl = L"https://studio/video/b1";
    broadcast.thumbnailUrl = L"https://img/vi/b1";
    broadcast.categoryId = L"20";
    broadcast.madeForKids = true;
    broadcast.latencyPreference = L"ultraLow";
    broadcast.adsCuepointSchedule = L"medium";
    broadcast.enableDvr = false;
    broadcast.projection360 = true;
    broadcast.warning = L"Adapted.";
    broadcast.enableAutoStart = true;
    const Security::BroadcastEventSummary event = BroadcastEventFromYouTube(broadcast);
    EXPECT_EQ(event.eventId, L"b1");
    EXPECT_EQ(event.title, L"Title");
    EXPECT_EQ(event.description, L"Desc");
    EXPECT_EQ(event.scheduledStartUtc, L"2027-02-01T10:00:00Z");
    EXPECT_EQ(event.status, L"ready");
    EXPECT_EQ(event.privacyStatus, L"unlisted");
    EXPECT_EQ(event.categoryId, L"20");
    // Nothing in the YouTube record feeds this field, so it has to stay empty.
    EXPECT_EQ(event.extraText, L"");
    EXPECT_EQ(event.thumbnailUrl, L"https://img/vi/b1");
    EXPECT_EQ(event.tagsOrKeywords, L"a, b");
    EXPECT_TRUE(event.madeForKids);
    EXPECT_EQ(event.latency, L"ultraLow");
    EXPECT_EQ(event.liveAds, L"medium");
    EXPECT_FALSE(event.enableDvr);
    EXPECT_TRUE(event.is360Video);
    EXPECT_EQ(event.warning, L"Adapted.");

    BroadcastEventRequest request;
    request.mode = 3;
    request.existingEventId = L"e";
    // The outer spaces are there to show that conversion copies texts as they are. Validation
    // accepts a visibility such as " Public ", but the metadata still holds it with its spaces, so
    // code that uses the metadata cannot count on trimmed values.
    request.title = L"  T  ";
    request.description = L"D";
    request.tagsOrKeywords = L"x;y";
    request.privacyStatus = L" Public ";
    request.categoryId = L"22";
    request.madeForKids = true;
    request.latency = L"low";
    request.liveAds = L"high";
    request.enableDvr = false;
    request.is360Video = true;
    request.scheduledStartUtc = L" 2027-02-01T10:00:00Z ";
    request.thumbnailFilePath = L"/tmp/t.png";
    const Security::YouTubeBroadcastMetadata metadata = YouTubeMetadataFromRequest(request);
    EXPECT_EQ(metadata.title, L"  T  ");
    EXPECT_EQ(metadata.description, L"D");
    EXPECT_EQ(metadata.tags, L"x;y");
    EXPECT_EQ(metadata.privacyStatus, L" Public ");
    EXPECT_EQ(metadata.categoryId, L"22");
    EXPECT_TRUE(metadata.madeForKids);
    EXPECT_EQ(metadata.latencyPreference, L"low");
    EXPECT_EQ(metadata.adsSchedule, L"high");
    EXPECT_FALSE(metadata.enableDvr);
    EXPECT_TRUE(metadata.projection360);
    EXPECT_EQ(metadata.scheduledStartTime, L" 2027-02-01T10:00:00Z ");
    EXPECT_EQ(metadata.thumbnailPath, L"/tmp/t.png");
}

// The search compares ids character by character and returns a pointer into the list, or null when
// nothing matches.
TEST(BroadcastEventRules, FindingTheSelectedBroadcastNeedsTheExactId)
{
    std::vector<Security::YouTubeBroadcastSummary> broadcasts(3);
    // Differs from the wanted id in case alone and comes first, so a search that ignored case
    // would stop here.
    broadcasts[0].broadcastId = L"Ab1";
    broadcasts[1].broadcastId = L"ab1";
    broadcasts[2].broadcastId = L"ab1";
    // Marks the duplicate at the end of the list; the search has to return the earlier entry with
    // the same id.
    broadcasts[2].title = L"second copy";
    BroadcastEventRequest request;
    request.existingEventId = L"ab1";
    // Comparing addresses and not contents proves that the first match is returned and that it is
    // the list's own element. The pointer is therefore good only as long as the list is not
    // changed.
    EXPECT_EQ(FindYouTubeBroadcastForRequest(broadcasts, request), &broadcasts[1]);
    // Other case, a space before or after, a mere beginning of an id and an empty id must all find
    // nothing.
    for (const wchar_t* id : {L"AB1", L" ab1", L"ab1 ", L"ab", L""})
    {
        request.existingEventId = id;
        EXPECT_EQ(FindYouTubeBroadcastForRequest(broadcasts, request), nullptr);
    }
}

} // namespace
} // namespace Orvex::Native::Core
