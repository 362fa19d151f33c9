/*
 * Builds chat message snapshots from fixed inputs and compares the finished fields, identities,
 * image parts and time labels with literal values. Source supplies one shared channel setup that
 * tests alter in single fields, and Parts flattens a snapshot's parts so that whole lists can be
 * compared at once. Labels depend on the process time zone, so the tests that check them hold a
 * ScopedTimeZone while the label is made.
 */
#include "runtime/integrations/chat/PlatformChatMessage.h"
#include "tests/integrations/integrations_session_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>

namespace Orvex::Tests::Integrations
{
namespace
{

using namespace Orvex::Native::Integrations;

// Sets TZ for one test and restores the previous zone.
class ScopedTimeZone
{
public:
    explicit ScopedTimeZone(const char* zone)
    {
        // A null result means that TZ was not set at all. previous_ then stays empty, which tells
        // the destructor to remove the variable instead of setting it to an empty string.
        if (const char* previous = std::getenv("TZ"))
        {
            // The value is copied because the setenv below may invalidate the pointer that getenv
            // returned.
            previous_ = previous;
        }
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~ScopedTimeZone()
    {
        if (previous_)
        {
            ::setenv("TZ", previous_->c_str(), 1);
        }
        else
        {
            ::unsetenv("TZ");
        }
        ::tzset();
    }

private:
    std::optional<std::string> previous_;
};

// The blanks around the source name are deliberate: they show which fields keep the raw name and
// which trim it. The account and the source id differ so that an identity reveals which of the two
// it was built from.
PlatformChatSourceConfig Source(PlatformChatProviderKind kind)
{
    PlatformChatSourceConfig source;
    source.kind = kind;
    source.collectionId = L"collection";
    source.sourceId = L"layout|profile";
    source.sourceName = L" Main ";
    source.providerAccountId = L"acct";
    source.broadcastId = L"live";
    source.broadcastTitle = L"Evening show";
    return source;
}

// 2024-05-01T00:00:00Z.
constexpr std::uint64_t kMay1 = 1714521600;

TEST(PlatformChatMessage, SourceFieldsLabelsAndDefaults)
{
    ScopedTimeZone zone("UTC");
    // 21 hours and 5 minutes after midnight UTC gives the "9:05 PM" expected below. The author
    // ends in U+3000, an ideographic space, so trimming has to cover more than ASCII blanks.
    const PlatformChatMessageSnapshot message = MakePlatformChatMessage(
        Source(PlatformChatProviderKind::Twitch), L"m1", L"  Ann \u3000", L"\t hello  ", PlatformChatMessageKind::Text,
        kMay1 + 21 * 3600 + 5 * 60);
    EXPECT_EQ(message.providerKind, PlatformChatProviderKind::Twitch);
    EXPECT_EQ(message.collectionId, L"collection");
    EXPECT_EQ(message.sourceId, L"layout|profile");
    EXPECT_EQ(message.providerAccountId, L"acct");
    EXPECT_EQ(message.broadcastId, L"live");
    EXPECT_EQ(message.broadcastTitle, L"Evening show");
    EXPECT_EQ(message.platformMessageId, L"m1");
    EXPECT_EQ(message.messageId, L"2:acct:m1");
    EXPECT_EQ(message.authorName, L"Ann");
    EXPECT_EQ(message.text, L"hello");
    EXPECT_EQ(message.platformName, L"Twitch");
    // The name is stored untrimmed, while the label on the next line joins the platform name with
    // the trimmed one.
    EXPECT_EQ(message.sourceName, L" Main ");
    EXPECT_EQ(message.sourceLabel, L"Twitch - Main");
    EXPECT_EQ(message.typeLabel, L"Free");
    EXPECT_EQ(message.createdLabel, L"9:05 PM");
    EXPECT_FALSE(message.isPaid);
    EXPECT_FALSE(message.isMember);
    EXPECT_EQ(message.authorRolesKnown, 0U);
    EXPECT_TRUE(message.isPublished);
    EXPECT_TRUE(message.hasDisplayContent);
    ASSERT_EQ(message.parts.size(), 1U);
    EXPECT_EQ(message.parts[0].text, L"hello");
    EXPECT_FALSE(message.parts[0].isImage);
}

// The made id joins the passed time, here 0, with the raw text, so "  hi  " keeps its blanks there
// although the displayed text loses them. The fallback to the current time reaches createdAt but
// not the id. A blank author becomes "Viewer".
TEST(PlatformChatMessage, AMissingIdIsMadeFromTheTimeAndTheUntrimmedText)
{
    VirtualClock clock;
    const PlatformChatMessageSnapshot message = MakePlatformChatMessage(
        Source(PlatformChatProviderKind::Twitch), L"", L"   ", L"  hi  ", PlatformChatMessageKind::Text, 0);
    EXPECT_EQ(message.platformMessageId, L"0:  hi  ");
    EXPECT_EQ(message.messageId, L"2:acct:0:  hi  ");
    EXPECT_EQ(message.text, L"hi");
    EXPECT_EQ(message.authorName, L"Viewer");
    EXPECT_EQ(message.createdAt, clock.NowSeconds());
}

TEST(PlatformChatMessage, KindsGiveTheirLabelsAndFlags)
{
    const struct
    {
        // Kept as a number so that the table can also hold 7, which gets the "Free" label and yet
        // counts as paid.
        std::uint32_t kind;
        const wchar_t* label;
        bool paid;
        bool member;
    } cases[] = {{0, L"Free", false, false},        {1, L"Super Chat", true, false}, {2, L"Super Sticker", true, false},
                 {3, L"Member", true, true},        {4, L"Gift", true, false},       {5, L"Paid", true, false},
                 {7, L"Free", true, false}};
    for (const auto& c : cases)
    {
        const PlatformChatMessageSnapshot message =
            MakePlatformChatMessage(Source(PlatformChatProviderKind::YouTube), L"id", L"a", L"t",
                                    static_cast<PlatformChatMessageKind>(c.kind), kMay1);
        EXPECT_EQ(message.typeLabel, c.label) << c.kind;
        EXPECT_EQ(message.isPaid, c.paid) << c.kind;
        EXPECT_EQ(message.isMember, c.member) << c.kind;
        // A member message also makes the member role a known one; for the other kinds that bit
        // stays clear.
        EXPECT_EQ((message.authorRolesKnown & kPlatformChatRoleMember) != 0, c.member) << c.kind;
    }
}

// YouTube identities start with a word and keep an empty account as an empty field, giving
// "youtube::m". Twitch falls back to the source id when the account is empty, and X puts the
// broadcast between account and message.
TEST(PlatformChatMessage, IdentitiesByPlatform)
{
    PlatformChatSourceConfig noAccount = Source(PlatformChatProviderKind::Twitch);
    noAccount.providerAccountId.clear();
    PlatformChatSourceConfig youtubeNoAccount = Source(PlatformChatProviderKind::YouTube);
    youtubeNoAccount.providerAccountId.clear();
    const struct
    {
        PlatformChatSourceConfig source;
        const wchar_t* identity;
    } cases[] = {
        {Source(PlatformChatProviderKind::YouTube), L"youtube:acct:m"},
        {youtubeNoAccount, L"youtube::m"},
        {Source(PlatformChatProviderKind::Twitch), L"2:acct:m"},
        {noAccount, L"2:layout|profile:m"},
        {Source(PlatformChatProviderKind::X), L"8:acct:live:m"},
        {Source(PlatformChatProviderKind::Facebook), L"5:acct:m"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(PlatformChatMessageIdentity(c.source, L"m"), c.identity);
    }
    // Two layouts reading one account agree on the identity.
    PlatformChatSourceConfig other = Source(PlatformChatProviderKind::Twitch);
    other.sourceId = L"second|profile";
    EXPECT_EQ(PlatformChatMessageIdentity(other, L"m"),
              PlatformChatMessageIdentity(Source(PlatformChatProviderKind::Twitch), L"m"));
}

struct Part
{
    bool image;
    // For an image this holds the URL and the alt text joined by "|", so one string comparison
    // covers both.
    std::wstring text;

    // EXPECT_EQ on vectors of parts needs this comparison.
    bool operator==(const Part&) const = default;
};

std::vector<Part> Parts(const PlatformChatMessageSnapshot& message)
{
    std::vector<Part> parts;
    for (const PlatformChatMessagePartSnapshot& part : message.parts)
    {
        parts.push_back({part.isImage, part.isImage ? part.imageUrl + L"|" + part.altText : part.text});
    }
    return parts;
}

// GoogleTest finds this function by argument-dependent lookup, so it has to stay in the namespace
// of Part. Without it a failed comparison would not print the parts readably.
void PrintTo(const Part& part, std::ostream* out)
{
    *out << (part.image ? "image " : "text ") << testing::PrintToString(part.text);
}

// Both bounds are inclusive and count characters from zero: Replace(2, 4) on "a :x: b" covers
// ":x:". With the default empty alt text, the covered text serves as alt text, so "ab" replaced
// whole gives "u|ab".
PlatformChatImageReplacement Replace(std::uint64_t first, std::uint64_t last, std::wstring url = L"u",
                                     std::wstring alt = L"")
{
    return {first, last, std::move(url), std::move(alt)};
}

// Replacements that start together are taken shortest first: (0, 1) wins, (0, 4) overlaps it and
// is dropped, and "cde" stays as text. A range past the end is dropped, not shortened: "abcde"
// ends at 4, so (3, 5) leaves the text whole. In the surrogate case "b" is character 2 although it
// is code unit 3.
TEST(PlatformChatMessage, ImageReplacements)
{
    // Texts may carry UTF-16 surrogate pairs as two code units; each pair is one character.
    const std::wstring pair{static_cast<wchar_t>(0xD83D), static_cast<wchar_t>(0xDE00)};
    const struct
    {
        const char* name;
        std::wstring text;
        std::vector<PlatformChatImageReplacement> replacements;
        std::vector<Part> parts;
    } cases[] = {
        {"overlapping after sorting", L"abcde", {Replace(0, 4, L"wide"), Replace(0, 1, L"narrow")},
         {{true, L"narrow|ab"}, {false, L"cde"}}},
        {"past the end", L"abcde", {Replace(3, 5)}, {{false, L"abcde"}}},
        {"empty url and reversed range", L"abcde", {Replace(1, 1, L""), Replace(3, 2)}, {{false, L"abcde"}}},
        {"middle with alt text", L"a :x: b", {Replace(2, 4, L"x.png", L"x")},
         {{false, L"a "}, {true, L"x.png|x"}, {false, L" b"}}},
        {"whole text", L"ab", {Replace(0, 1)}, {{true, L"u|ab"}}},
        {"surrogate pair is one character", L"a" + pair + L"b", {Replace(1, 1), Replace(2, 2, L"v")},
         {{false, L"a"}, {true, L"u|" + pair}, {true, L"v|b"}}},
        {"empty text", L"", {Replace(0, 0)}, {}},
    };
    for (const auto& c : cases)
    {
        PlatformChatMessageSnapshot message;
        // This leftover part must vanish in each case, even for the empty text, where no new part
        // takes its place.
        message.parts.push_back({L"old", L"", L"", false, L""});
        ApplyImageReplacements(c.text, c.replacements, message);
        EXPECT_EQ(Parts(message), c.parts) << c.name;
    }
}

// Empty text adds no part, and the repeated call finds the part already there and adds no second
// one.
TEST(PlatformChatMessage, ATextPartOnlyWhenThereIsNone)
{
    PlatformChatMessageSnapshot message;
    AddTextPartIfNeeded(message);
    EXPECT_TRUE(message.parts.empty());
    message.text = L"t";
    AddTextPartIfNeeded(message);
    AddTextPartIfNeeded(message);
    EXPECT_EQ(Parts(message), (std::vector<Part>{{false, L"t"}}));
}

// The 7 passed to the parser is the fallback, so a row expecting 7 is a rejected text: a date
// without a time, a one-digit month or second, a year before 1970, or letters for digits. The
// accepted rows all give 1714566645, which is 45045 seconds after midnight.
TEST(PlatformChatMessage, PlatformTimeStamps)
{
    const std::uint64_t expected = kMay1 + 12 * 3600 + 30 * 60 + 45;
    const struct
    {
        const wchar_t* text;
        std::uint64_t seconds;
    } cases[] = {
        {L"2024-05-01T12:30:45.123Z", expected}, {L"2024/05/01 12:30:45", expected},
        {L"2024-05-01T12:30:45+02:00", expected}, {L"2024-05-01", 7},
        {L"2024-5-01T12:30:45Z", 7},             {L"2024-05-01T12:30:4", 7},
        {L"1969-12-31T23:59:59Z", 7},            {L"abcd-05-01T12:30:45Z", 7},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(ParseIso8601Utc(c.text, 7), c.seconds) << c.text;
    }
}

// The rows sit at the edges of the twelve-hour clock: noon is 12 PM, the first hour of the day is
// 12 AM, and 11:59:59 drops its seconds instead of rounding up to noon.
TEST(PlatformChatMessage, CreatedLabelsUseTheLocalZoneAndATwelveHourClock)
{
    {
        ScopedTimeZone zone("UTC");
        const struct
        {
            std::uint64_t seconds;
            const wchar_t* label;
        } cases[] = {{kMay1 + 21 * 3600 + 5 * 60, L"9:05 PM"},
                     {kMay1 + 12 * 3600, L"12:00 PM"},
                     {kMay1 + 59 * 60, L"12:59 AM"},
                     {kMay1 + 11 * 3600 + 59 * 60 + 59, L"11:59 AM"},
                     {kMay1 + 22 * 3600 + 10 * 60, L"10:10 PM"}};
        for (const auto& c : cases)
        {
            EXPECT_EQ(PlatformChatCreatedLabel(c.seconds), c.label) << c.seconds;
        }
        // This value is one above the largest signed 64-bit number, so it can't be a signed time
        // of that width; the label is empty.
        EXPECT_EQ(PlatformChatCreatedLabel(0x8000000000000000ULL), L"");
    }
    // The block above has already restored the earlier zone. Tokyo is nine hours ahead of UTC, so
    // noon UTC reads 9:00 PM.
    ScopedTimeZone zone("Asia/Tokyo");
    EXPECT_EQ(PlatformChatCreatedLabel(kMay1 + 12 * 3600), L"9:00 PM");
}

} // namespace
} // namespace Orvex::Tests::Integrations
