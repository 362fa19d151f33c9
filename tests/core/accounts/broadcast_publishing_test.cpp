/*
 * Checks the rules that fit a broadcast's title, description, tags, privacy, category, account
 * timestamp and granted scopes to the chosen platform. Most tests are tables: a local Case struct
 * pairs inputs with expected results, and one loop runs the function under test on every row. The
 * text and privacy formatters edit their arguments in place, so inputs are copied before the call
 * and the copy is inspected afterwards. The tests share no mutable state, so they can run in any
 * order.
 */
#include "runtime/core/accounts/BroadcastPublishing.h"

#include "foundation/text/BroadcastTagCharacters.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using namespace Orvex::Native::Core::Security;
using Orvex::Native::Core::Text::BroadcastTagCharacters;
using Orvex::Native::Core::Text::IsBroadcastTagCharacter;
using Flow = DesktopOAuthFlow;

std::wstring Repeat(wchar_t c, std::size_t count)
{
    return std::wstring(count, c);
}

// Members stand in the argument order of FormatBroadcastPublishingText, and the tables below fill
// them by position. All three have the same type, so swapping two would still compile and quietly
// test the wrong rule.
struct Texts
{
    std::wstring title;
    std::wstring description;
    std::wstring tags;
};

// Takes the texts by value, so the in-place edits land on a copy and a table row can still be
// compared with its own untouched input.
Texts Format(Flow flow, Texts texts)
{
    FormatBroadcastPublishingText(flow, texts.title, texts.description, texts.tags);
    return texts;
}

// Leaves title and description empty, so a row exercises the tag rules alone.
std::wstring Tags(Flow flow, std::wstring tags)
{
    return Format(flow, {L"", L"", std::move(tags)}).tags;
}

// Pins the table by its size, its first five ranges, its last range and its ordering instead of
// repeating it in full, then probes the lookup. Regenerating the table from another Unicode
// version can change these numbers.
TEST(BroadcastTagCharacters, HoldTheLettersAndNumbersOfUnicodeSixteen)
{
    // A fatal check, because the code below indexes the table and calls back(), which is only
    // defined while there are entries.
    ASSERT_EQ(BroadcastTagCharacters.size(), 770u);
    const std::pair<std::uint32_t, std::uint32_t> head[] = {
        {0x30, 0x39}, {0x41, 0x5A}, {0x61, 0x7A}, {0xAA, 0xAA}, {0xB2, 0xB3}};
    for (std::size_t i = 0; i < std::size(head); ++i)
    {
        EXPECT_EQ(BroadcastTagCharacters[i].first, head[i].first) << i;
        EXPECT_EQ(BroadcastTagCharacters[i].last, head[i].second) << i;
    }
    EXPECT_EQ(BroadcastTagCharacters.back().first, 0x31350u);
    EXPECT_EQ(BroadcastTagCharacters.back().last, 0x323AFu);
    // Starts at 1 because each range is compared with its predecessor. For 0x41-0x5A followed by
    // 0x61-0x7A, 0x5A + 1 is 0x5B, which is less than 0x61, so the pair passes; a range starting
    // at 0x5B would fail.
    for (std::size_t i = 1; i < BroadcastTagCharacters.size(); ++i)
    {
        // Sorted, disjoint and not touching (touching ranges would have been merged).
        ASSERT_LE(BroadcastTagCharacters[i - 1].first, BroadcastTagCharacters[i - 1].last) << i;
        ASSERT_LT(BroadcastTagCharacters[i - 1].last + 1, BroadcastTagCharacters[i].first) << i;
    }

    struct Case
    {
        std::uint32_t codePoint;
        bool tag;
    };
    // Probes both sides of range edges: '/' and ':' enclose the digits, 0xAB falls in the gap
    // between 0xAA and 0xB2, and 0x323B0 is one past the last range. U+1C89 was added in Unicode
    // 16, so an older table fails on it. Values from 0x110000 up are no code points at all and
    // must simply answer false.
    const Case cases[] = {
        {'0', true},       {'9', true},      {'/', false},     {':', false},     {'A', true},
        {'z', true},       {'_', false},     {' ', false},     {'!', false},     {0xAA, true},
        {0xAB, false},     {0xB3, true},     {0xB4, false},    {0x00E9, true},   {0x0663, true},
        {0x2167, true},    {0x1C89, true},   {0x31350, true},  {0x323AF, true},  {0x323B0, false},
        {0x1F600, false},  {0x110000, false}, {0xFFFFFFFF, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(IsBroadcastTagCharacter(c.codePoint), c.tag) << std::hex << c.codePoint;
    }
}

TEST(BroadcastAccountTimestamp, ReadsTheSpaceFormAsUtcButNeedsAZoneOtherwise)
{
    struct Case
    {
        std::wstring text;
        bool parsed;
        std::int64_t seconds;
    };
    // The space form is read as UTC, while the T form needs an explicit zone. In the third row
    // 12:00 at +02:00 is 10:00 UTC, 7200 seconds less than the first row, and the fraction is
    // dropped. February 30 is refused rather than rolled into March, and a lone surrogate in place
    // of the last digit is refused too.
    const Case cases[] = {
        {L"2026-03-01 12:00:00", true, 1772366400},
        {L"2026-03-01T12:00:00", false, 0},
        {L"2026-03-01T12:00:00.250+02:00", true, 1772359200},
        {L"2026-03-01 12:00:00Z", true, 1772366400},
        {L"2026-03-01 12:00:0", false, 0},
        {L"2026-02-30 12:00:00", false, 0},
        {L"", false, 0},
        {std::wstring(L"2026-03-01 12:00:0") + static_cast<wchar_t>(0xD800), false, 0},
    };
    for (const Case& c : cases)
    {
        // Seeded with a value no row expects, so the zero after a failed parse must have been
        // written by the parser.
        std::int64_t seconds = 99;
        EXPECT_EQ(TryParseBroadcastAccountTimestamp(c.text, seconds), c.parsed);
        EXPECT_EQ(seconds, c.seconds);
    }
}

TEST(BroadcastPublishingPrivacy, FollowsWhatEachPlatformPublishes)
{
    struct Case
    {
        Flow flow;
        std::wstring privacy;
        std::wstring expected;
    };
    // X turns both rows, even the empty one, into public. Facebook and LinkedIn change only
    // "unlisted", matched without regard to case or surrounding whitespace. A value that is not
    // changed keeps its exact spelling, including the spaces around " private ".
    const Case cases[] = {
        {Flow::BroadcastX, L"private", L"public"},
        {Flow::BroadcastX, L"", L"public"},
        {Flow::BroadcastFacebook, L" \tUnlisted\r\n", L"public"},
        {Flow::BroadcastLinkedIn, L"UNLISTED", L"public"},
        {Flow::BroadcastFacebook, L" private ", L" private "},
        {Flow::BroadcastFacebook, L"un listed", L"un listed"},
        {Flow::BroadcastYouTube, L"unlisted", L"unlisted"},
        {Flow::BroadcastTwitch, L"unlisted", L"unlisted"},
    };
    for (const Case& c : cases)
    {
        std::wstring privacy = c.privacy;
        FormatBroadcastPublishingPrivacy(c.flow, privacy);
        EXPECT_EQ(privacy, c.expected) << static_cast<int>(c.flow) << L" " << c.privacy;
    }
}

TEST(BroadcastPublishingText, FitsTitlesAndDescriptionsToEachPlatform)
{
    // Both texts exceed the limits in different units: 6000 one-byte characters, and 3000
    // characters that take 6000 bytes in UTF-8.
    const std::wstring longText = Repeat(L'a', 6000);
    const std::wstring twoByte = Repeat(L'\u00e9', 3000);
    struct Case
    {
        Flow flow;
        Texts input;
        std::size_t titleLength;
        std::size_t descriptionLength;
    };
    // The unit of a limit differs by platform. YouTube's description allows 5000 UTF-8 bytes, so
    // 3000 two-byte characters are cut to 2500, while Restream counts characters and keeps 5000 of
    // the same letter. Rows that expect 6000 show a field without a limit at that length.
    const Case cases[] = {
        {Flow::BroadcastYouTube, {Repeat(L'a', 120), twoByte, L""}, 100, 2500},
        {Flow::BroadcastYouTube, {L"", longText, L""}, 0, 5000},
        {Flow::BroadcastTwitch, {Repeat(L'a', 200), longText, L""}, 140, 6000},
        {Flow::BroadcastRestream, {Repeat(L'a', 120), twoByte + twoByte, L""}, 100, 5000},
        {Flow::BroadcastKick, {longText, longText, L""}, 6000, 6000},
        {Flow::BroadcastFacebook, {Repeat(L'a', 300), longText, L""}, 254, 6000},
        {Flow::BroadcastLinkedIn, {Repeat(L'a', 80), longText, L""}, 75, 3000},
        {Flow::BroadcastX, {longText, longText, L""}, 6000, 6000},
        {Flow::BroadcastVimeo, {longText, longText, L""}, 6000, 6000},
        {Flow::BroadcastInstagram, {longText, longText, L""}, 6000, 6000},
    };
    for (const Case& c : cases)
    {
        const Texts fitted = Format(c.flow, c.input);
        EXPECT_EQ(fitted.title.size(), c.titleLength) << static_cast<int>(c.flow);
        EXPECT_EQ(fitted.description.size(), c.descriptionLength) << static_cast<int>(c.flow);
        // Comparing with a prefix of the input proves that text is only cut at the end, not
        // altered; the sizes alone would not show that.
        EXPECT_EQ(fitted.title, c.input.title.substr(0, c.titleLength));
        EXPECT_EQ(fitted.description, c.input.description.substr(0, c.descriptionLength));
    }
}

TEST(BroadcastPublishingText, NeverCutsInsideACodePointAndDropsAngleBracketsForYouTube)
{
    // 4999 bytes of "a" and then a two-byte character that would end at byte 5001.
    const Texts fitted = Format(Flow::BroadcastYouTube, {L"<b>Live</b> now", Repeat(L'a', 4999) + L"\u00e9x", L""});
    EXPECT_EQ(fitted.title, L"bLive/b now");
    EXPECT_EQ(fitted.description, Repeat(L'a', 4999));
    // Dropped brackets do not count towards the limit.
    EXPECT_EQ(Format(Flow::BroadcastYouTube, {L"<<" + Repeat(L'a', 100), L"", L""}).title, Repeat(L'a', 100));
    // Other platforms keep them.
    EXPECT_EQ(Format(Flow::BroadcastTwitch, {L"<b>", L"", L""}).title, L"<b>");
}

TEST(BroadcastPublishingText, TextWithoutAUtf8FormEmptiesWhereThePlatformHasARule)
{
    // A low surrogate with no high one before it cannot be encoded as UTF-8.
    const std::wstring broken = std::wstring(L"Live ") + static_cast<wchar_t>(0xDC00);
    for (const Flow flow : {Flow::BroadcastYouTube, Flow::BroadcastTwitch, Flow::BroadcastRestream,
                            Flow::BroadcastKick, Flow::BroadcastFacebook, Flow::BroadcastLinkedIn})
    {
        EXPECT_EQ(Format(flow, {broken, L"", L""}).title, L"") << static_cast<int>(flow);
    }
    // These platforms pass the text through untouched, so even a malformed title comes back as it
    // went in.
    for (const Flow flow : {Flow::BroadcastX, Flow::BroadcastVimeo, Flow::BroadcastInstagram})
    {
        EXPECT_EQ(Format(flow, {broken, broken, broken}).title, broken) << static_cast<int>(flow);
    }
    // Twitch leaves its description alone, so a broken one survives there.
    EXPECT_EQ(Format(Flow::BroadcastTwitch, {L"", broken, L""}).description, broken);
}

TEST(BroadcastPublishingTags, AreSplitTrimmedDeduplicatedAndFiltered)
{
    struct Case
    {
        Flow flow;
        std::wstring tags;
        std::wstring expected;
    };
    // Twitch removes spaces and punctuation inside a tag, cuts it to 25 characters and keeps ten.
    // Duplicates are found after that filtering and without regard to case, so "speedrun" falls to
    // "SpeedRun" and the first spelling wins. Kick keeps inner spaces and does not cut a
    // 40-character tag, but also stops at ten. YouTube has no limit of ten; it spends a budget of
    // 500, where a tag costs its length, 2 more if it contains a space, and 1 for the separator
    // after the first tag. Restream and X return the list unchanged.
    const Case cases[] = {
        {Flow::BroadcastTwitch, L"Speed Run,speedrun;Gaming,gaming,ok!", L"SpeedRun,Gaming,ok"},
        {Flow::BroadcastTwitch, L"a1,b2,c3,d4,e5,f6,g7,h8,i9,j10,k11,l12", L"a1,b2,c3,d4,e5,f6,g7,h8,i9,j10"},
        {Flow::BroadcastTwitch, Repeat(L'x', 30) + L",caf\u00e9,\u0416\u0443\u043a", Repeat(L'x', 25) + L",caf\u00e9,\u0416\u0443\u043a"},
        {Flow::BroadcastTwitch, L"CAF\u00c9,caf\u00e9", L"CAF\u00c9"},
        // Pieces that filter away to nothing are skipped and do not count.
        {Flow::BroadcastTwitch, L"!!,a,b,c,d,e,f,g,h,i,j", L"a,b,c,d,e,f,g,h,i,j"},
        {Flow::BroadcastKick, L" Speed Run ,speed run\nJust Chatting\r" + Repeat(L'k', 40), L"Speed Run,Just Chatting," + Repeat(L'k', 40)},
        {Flow::BroadcastKick, L"1,2,3,4,5,6,7,8,9,10,11", L"1,2,3,4,5,6,7,8,9,10"},
        {Flow::BroadcastYouTube, L"\t a b \t,,;<live>,a b", L"a b,live"},
        {Flow::BroadcastYouTube, L"1,2,3,4,5,6,7,8,9,10,11,12", L"1,2,3,4,5,6,7,8,9,10,11,12"},
        // Cost: 300; then 250 + 1 would pass 500 and is skipped; the short one still fits.
        {Flow::BroadcastYouTube, Repeat(L'a', 300) + L"," + Repeat(L'b', 250) + L",c", Repeat(L'a', 300) + L",c"},
        // 497, then "a b" costs 3 + 2 + 1 and is skipped, "ab" costs 3 and ends exactly at 500.
        {Flow::BroadcastYouTube, Repeat(L'x', 497) + L",a b,ab,c", Repeat(L'x', 497) + L",ab"},
        {Flow::BroadcastRestream, L"a,a,A", L"a,a,A"},
        {Flow::BroadcastX, L"Speed Run, speedrun", L"Speed Run, speedrun"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Tags(c.flow, c.tags), c.expected) << static_cast<int>(c.flow) << L" " << c.tags;
    }
}

TEST(TwitchBroadcastDetails, AcceptOnlyAnEmptyOrNumericCategory)
{
    const std::wstring invalid =
        L"Choose a valid Twitch category before starting, or leave it blank to keep your current category.";
    struct Case
    {
        std::wstring category;
        bool valid;
    };
    // Surrounding whitespace is ignored, so a blank category counts as empty. Only ASCII digits
    // pass, which is why U+0663 fails here although it is a valid tag character, and 128 digits is
    // the longest accepted value.
    const Case cases[] = {
        {L" 509658\t", true}, {L"", true},           {L"  ", true},
        {L"12a", false},      {L"Just Chatting", false}, {Repeat(L'1', 128), true},
        {Repeat(L'1', 129), false}, {L"\u0663", false}, {L"-1", false},
    };
    for (const Case& c : cases)
    {
        // The stale text proves that a valid category clears the error instead of leaving an old
        // message in place.
        std::wstring error = L"stale";
        EXPECT_EQ(ValidateTwitchBroadcastDetails(c.category, L"anything!", error), c.valid) << c.category;
        EXPECT_EQ(error, c.valid ? L"" : invalid) << c.category;
    }
}

TEST(BroadcastAccountPermissions, NeedEveryRequiredScopeExactly)
{
    struct Case
    {
        Flow flow;
        std::wstring granted;
        bool enough;
    };
    // Scopes may be separated by spaces, commas, tabs or line feeds, in any order, and extra ones
    // do no harm. Each is compared whole and with its case, so "stream_keys" does not satisfy
    // "stream_key". Kick fails without channel:write, and X without offline.access. A flow value
    // outside the known ones never has enough, whatever was granted.
    const Case cases[] = {
        {Flow::BroadcastTwitch, L"channel:read:stream_key,chat:read", true},
        {Flow::BroadcastTwitch, L"chat:read\tchannel:read:stream_key", true},
        {Flow::BroadcastTwitch, L"Channel:read:stream_key", false},
        {Flow::BroadcastTwitch, L"channel:read:stream_keys", false},
        {Flow::BroadcastTwitch, L"", false},
        {Flow::BroadcastKick, L"channel:read channel:write streamkey:read", true},
        {Flow::BroadcastKick, L"channel:read streamkey:read chat:write", false},
        {Flow::BroadcastFacebook, L"publish_video", true},
        {Flow::BroadcastFacebook, L"public_profile pages_show_list", false},
        {Flow::BroadcastX, L"tweet.read users.read broadcast.read broadcast.write offline.access", true},
        {Flow::BroadcastX, L"offline.access,broadcast.write\nbroadcast.read users.read tweet.read", true},
        {Flow::BroadcastX, L"tweet.read users.read broadcast.read broadcast.write", false},
        {Flow::BroadcastYouTube, L"https://www.googleapis.com/auth/youtube.force-ssl", true},
        {Flow::BroadcastInstagram, L"instagram_business_basic", false},
        {static_cast<Flow>(11), L"anything", false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(HasRequiredBroadcastAccountPermissions(c.flow, c.granted), c.enough)
            << static_cast<int>(c.flow) << L" " << c.granted;
    }
}

TEST(BroadcastAccountPermissions, MessagesNameWhatThePlatformNeeds)
{
    // Shared by the platforms without wording of their own, here Kick and YouTube.
    const std::wstring generic =
        L"The broadcast account needs updated permissions. Reconnect it once and approve all requested access.";
    EXPECT_EQ(BroadcastAccountPermissionsMessage(Flow::BroadcastTwitch),
              L"Allow access to your Twitch stream key to start broadcasting. Reconnect the account and approve the "
              L"requested access.");
    EXPECT_EQ(BroadcastAccountPermissionsMessage(Flow::BroadcastX),
              L"The X account needs updated permissions for account details, broadcast publishing, and continued "
              L"access. Reconnect it once and approve all requested access.");
    EXPECT_EQ(BroadcastAccountPermissionsMessage(Flow::BroadcastRestream),
              L"The Restream account needs updated permissions for its stream target, channels, and chat. Reconnect "
              L"it once and approve all requested access.");
    EXPECT_EQ(BroadcastAccountPermissionsMessage(Flow::BroadcastKick), generic);
    EXPECT_EQ(BroadcastAccountPermissionsMessage(Flow::BroadcastYouTube), generic);
}

} // namespace
