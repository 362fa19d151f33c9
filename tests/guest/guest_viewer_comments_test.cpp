/*
 * Follows viewer comments from raw fields to the messages a guest receives. Text and ImageUrl
 * clean single values, Encode turns a comment into JSON or into an empty string when nothing is
 * left to show, and Project selects the rows worth sending. Delivery remembers between Flush calls
 * what the guest already has and passes only the differences to a send callback. A callback that
 * returns false makes Flush fail, and the same changes are sent by the next successful call.
 */
#include "runtime/guest/GuestViewerComments.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Guest;
namespace VC = Orvex::Native::Guest::ViewerComments;

// The fixed author, platform and timestamp let the tests spell out the expected JSON in full.
GuestViewerComment Comment(std::string id, std::wstring text)
{
    GuestViewerComment comment;
    comment.id = std::move(id);
    comment.author = L"Ann";
    comment.platform = L"YouTube";
    comment.text = std::move(text);
    comment.timestamp = 1700000000;
    return comment;
}

TEST(GuestViewerComments, TextIsCleanedAndCutOnCharacterBoundaries)
{
    // The limit counts UTF-8 bytes, not characters: this letter takes two bytes, so 256 / 2 = 128
    // of them fit.
    EXPECT_EQ(VC::Text(std::wstring(300, L'\u00e9'), 256).size(), 256u); // 128 characters
    EXPECT_EQ(VC::Text(std::wstring(300, L'\u00e9'), 256), VC::Text(std::wstring(128, L'\u00e9'), 4096));
    // A three-byte character straddling byte 256 is left out whole.
    EXPECT_EQ(VC::Text(std::wstring(255, L'a') + L"\u20ac", 256), std::string(255, 'a'));
    EXPECT_EQ(VC::Text(L"a\u0001b\tc\nd\re\u007f", 64), "ab\tc\nd\re\x7f");
    EXPECT_EQ(VC::Text(std::wstring(L"ok") + static_cast<wchar_t>(0xD800), 64), "");
}

TEST(GuestViewerComments, OnlyPlainHttpsAddressesOnNamedHostsAreKept)
{
    const std::wstring good = L"https://img.example.com/a/b.png?size=64&v=2";
    EXPECT_EQ(VC::ImageUrl(good), "https://img.example.com/a/b.png?size=64&v=2");
    // The name decodes to "Ab", which is harmless, and the address is returned with its escape
    // untouched.
    EXPECT_EQ(VC::ImageUrl(L"https://cdn.example.com/x?%41b=1"), "https://cdn.example.com/x?%41b=1");
    // Each entry breaks a rule about the scheme, the host, the port, user information, characters,
    // escapes or parameter names. The scheme must be lower case, and %41ccess%5Ftoken is refused
    // because it decodes to Access_token.
    for (const wchar_t* refused : {
             L"http://img.example.com/a.png",
             L"HTTPS://img.example.com/a.png",
             L"https://192.168.1.2/a.png",
             L"https://img.example.com:8443/a.png",
             L"https://user@img.example.com/a.png",
             L"https://localhost/a.png",
             L"https://img.example.com/a b.png",
             L"https://img.example.com/a\\b.png",
             L"https://img.example.com/a.png?%41ccess%5Ftoken=x",
             L"https://img.example.com/a.png?name%4=1",
             L"https://.example.com/a.png",
             L"https://a",
         })
    {
        // Copying wide characters one by one into a narrow string works because these addresses
        // are plain ASCII.
        EXPECT_EQ(VC::ImageUrl(refused), "") << std::string(refused, refused + std::wcslen(refused));
    }
    // Well formed apart from its length of 14 + 2040 = 2054 characters, so this one fails on size.
    EXPECT_EQ(VC::ImageUrl(L"https://e.com/" + std::wstring(2040, L'a')), "");
}

TEST(GuestViewerComments, CredentialParametersAreFoundAfterDecoding)
{
    struct Case
    {
        const char* url;
        bool credentials;
    };
    // Names are split at ';' as well as '&', compared without regard to case, and count even
    // without a value. Empty names are skipped and text after '#' is not part of the query. A name
    // with a broken escape or a decoded line feed answers true, so doubt leads to refusal.
    for (const Case& c : {
             Case{"https://a.com/x", false},
             Case{"https://a.com/x?size=1", false},
             Case{"https://a.com/x?a=1;API_KEY=2", true},
             Case{"https://a.com/x?token", true},
             Case{"https://a.com/x?=1&&ok=2&", false},
             Case{"https://a.com/x#?token=1", false},
             Case{"https://a.com/x?na%0Ame=1", true},
             Case{"https://a.com/x?na%zzme=1", true},
             Case{"https://a.com/x?%61ppsecret_proof=1", true},
         })
    {
        EXPECT_EQ(VC::HasImageUrlCredentials(c.url), c.credentials) << c.url;
    }
}

TEST(GuestViewerComments, EncodeWritesTheCommentWithItsParts)
{
    GuestViewerComment comment = Comment("42", L"Hi \"all\"");
    comment.avatarUrl = L"https://img.example.com/a.png";
    // One part for each outcome: a usable image, an image whose http address is refused and which
    // falls back to its alternative text, an empty part that disappears, and plain text.
    comment.parts = {{L"", L"https://img.example.com/e.png", L":wave:"},
                     {L"", L"http://img.example.com/e.png", L":alt:"},
                     {L"", L"", L""},
                     {L"word", L"", L""}};
    // The comparison covers the whole string, so the order of the fields is fixed too.
    EXPECT_EQ(VC::Encode(comment),
              R"({"id":"42","author":"Ann","platform":"YouTube","text":"Hi \"all\"",)"
              R"("avatarUrl":"https://img.example.com/a.png","timestamp":1700000000,"parts":[)"
              R"({"kind":"image","text":"","imageUrl":"https://img.example.com/e.png","altText":":wave:"},)"
              R"({"kind":"text","text":":alt:","imageUrl":"","altText":":alt:"},)"
              R"({"kind":"text","text":"word","imageUrl":"","altText":""}]})");

    struct Stamp
    {
        std::int64_t given;
        const char* written;
    };
    // Times are clamped at both ends: -5 becomes 0, and 10,000,000,000,000 becomes 253402300799.
    for (const Stamp& s : {Stamp{-5, "0"}, Stamp{0, "0"}, Stamp{10'000'000'000'000, "253402300799"}})
    {
        GuestViewerComment timed = Comment("1", L"t");
        timed.timestamp = s.given;
        // The comma in the searched text ends the number; without it a longer number starting with
        // the same digits would match.
        EXPECT_NE(VC::Encode(timed).find(std::string(R"("timestamp":)") + s.written + ","), std::string::npos)
            << s.given;
    }

    // Too many parts, or parts that would pass the size limit, are all left out; a
    // comment left with nothing to show is not sent at all.
    GuestViewerComment many = Comment("7", L"text");
    // One-character parts keep the size small, so the count of 33 is what drops them. The comment
    // still goes out with its own text.
    many.parts.assign(33, GuestViewerCommentPart{L"p", L"", L""});
    EXPECT_TRUE(VC::Encode(many).ends_with(R"("parts":[]})"));
    GuestViewerComment large = Comment("8", L"text");
    // Five parts are few enough, but 5 x 4000 = 20000 characters are too many.
    large.parts.assign(5, GuestViewerCommentPart{std::wstring(4000, L'x'), L"", L""});
    EXPECT_TRUE(VC::Encode(large).ends_with(R"("parts":[]})"));
    // Author and platform are still set, yet they do not count as something to show.
    large.text.clear();
    EXPECT_EQ(VC::Encode(large), "");
    EXPECT_EQ(VC::Encode(Comment("9", std::wstring(1, static_cast<wchar_t>(0xDC00)))), "");
}

TEST(GuestViewerComments, ProjectKeepsTheNewestCanonicalIdsOldestFirst)
{
    // "007" has a leading zero, "abc" is no number and the third id is one above the 64-bit
    // maximum, so these are dropped. For the repeated 5 the later comment wins. Rows keep list
    // order, not numeric order, which puts the largest id first.
    std::vector<GuestViewerComment> comments{Comment("007", L"a"),
                                             Comment("abc", L"b"),
                                             Comment("18446744073709551616", L"c"),
                                             Comment("5", L"old"),
                                             Comment("18446744073709551615", L"max"),
                                             Comment("5", L"new")};
    const auto rows = VC::Project(comments);
    ASSERT_EQ(rows->size(), 2u);
    EXPECT_EQ((*rows)[0]->id, "18446744073709551615");
    EXPECT_EQ((*rows)[1]->id, "5");
    EXPECT_NE((*rows)[1]->json.find(R"("text":"new")"), std::string::npos);

    std::vector<GuestViewerComment> hundred;
    for (int i = 1; i <= 100; ++i)
    {
        hundred.push_back(Comment(std::to_string(i), L"x"));
    }
    const auto newest = VC::Project(hundred);
    // At most 64 rows are kept: 100 - 64 = 36 fall away, so the first one left is 37.
    ASSERT_EQ(newest->size(), 64u);
    EXPECT_EQ(newest->front()->id, "37");
    EXPECT_EQ(newest->back()->id, "100");
}

TEST(GuestViewerComments, DeliverySendsOnlyWhatTheGuestLacks)
{
    std::vector<std::string> sent;
    bool failing = false;
    // Captures by reference, so changing failing between Flush calls takes effect, and a refused
    // message is not recorded in sent.
    const auto send = [&](const std::string& text)
    {
        if (failing)
        {
            return false;
        }
        sent.push_back(text);
        return true;
    };
    VC::Delivery delivery;
    // Makes the first Flush send a reset ahead of the rows, so the guest starts from an empty
    // list.
    delivery.resetRequired = true;
    std::vector<GuestViewerComment> comments{Comment("1", L"a"), Comment("2", L"b")};
    auto rows = VC::Project(comments);
    ASSERT_TRUE(delivery.Flush(*rows, send));
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], R"({"type":"orvexGuestComments","mode":"reset"})");
    EXPECT_EQ(sent[1], std::string(VC::kUpsertHead) + (*rows)[0]->json + "," + (*rows)[1]->json + "]}");

    sent.clear();
    // Silence here proves two things: the rows were remembered as delivered, and the reset request
    // was used up by the first call.
    ASSERT_TRUE(delivery.Flush(*rows, send)); // nothing new
    EXPECT_TRUE(sent.empty());

    // Comment 1 drops out, 2 changes its text, 3 is new.
    comments = {Comment("2", L"b2"), Comment("3", L"c")};
    rows = VC::Project(comments);
    // A failed Flush must not mark the changes as delivered; the retry with the same rows has to
    // send both messages.
    failing = true;
    EXPECT_FALSE(delivery.Flush(*rows, send));
    failing = false;
    ASSERT_TRUE(delivery.Flush(*rows, send));
    ASSERT_EQ(sent.size(), 2u);
    // The removal goes before the upsert. Comment 2 is sent again under its old id because its
    // JSON changed.
    EXPECT_EQ(sent[0], R"({"type":"orvexGuestComments","mode":"remove","ids":["1"]})");
    EXPECT_EQ(sent[1], std::string(VC::kUpsertHead) + (*rows)[0]->json + "," + (*rows)[1]->json + "]}");

    // Large rows go out in several batches, each below the threshold.
    sent.clear();
    std::vector<GuestViewerComment> large;
    for (int i = 10; i < 20; ++i)
    {
        large.push_back(Comment(std::to_string(i), std::wstring(4000, L'z')));
    }
    rows = VC::Project(large);
    ASSERT_TRUE(delivery.Flush(*rows, send));
    // The total also counts whatever message takes away rows 2 and 3; the check on the head below
    // keeps it out of the tally.
    ASSERT_GT(sent.size(), 3u);
    std::size_t upserted = 0;
    for (const std::string& text : sent)
    {
        if (text.starts_with(VC::kUpsertHead))
        {
            // The threshold applies to the batch before its closing "]}" is added, hence the 2.
            EXPECT_LT(text.size() - 2, VC::kBatchThreshold);
            // Each row here has no parts and no brace in its text, so it adds one '{'. The 1 taken
            // off is the brace of the message itself.
            upserted += static_cast<std::size_t>(std::count(text.begin(), text.end(), '{')) - 1;
        }
    }
    EXPECT_EQ(upserted, 10u);

    // An empty list clears the guest's comments.
    sent.clear();
    // With no rows left, one reset replaces a removal that would list ten ids.
    ASSERT_TRUE(delivery.Flush(VC::RowList{}, send));
    EXPECT_EQ(sent, std::vector<std::string>{R"({"type":"orvexGuestComments","mode":"reset"})"});
}

} // namespace
