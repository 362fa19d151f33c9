// Emoji and Kick emotes shown as images: the generated Twemoji stem table, the greedy
// longest-sequence scan with its presentation selectors and joiners, the emote markup
// and the cap of 256 replacements.

#include "runtime/integrations/chat/PlatformChatImages.h"
#include "runtime/integrations/chat/PlatformChatMessage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Integrations;

// Both hosts stand without a closing slash, because the paths appended to them begin with one.
constexpr std::wstring_view kCdn = L"https://cdn.example.test";
constexpr std::wstring_view kKick = L"https://files.kick.example.test";

// Cuts a stem at its dashes, so "23-20e3" gives "23" and "20e3", and a stem without a dash gives
// itself. The views point into the stem's characters and are valid only as long as those are.
std::vector<std::wstring_view> Split(std::wstring_view stem)
{
    std::vector<std::wstring_view> points;
    for (std::size_t start = 0;;)
    {
        const std::size_t dash = stem.find(L'-', start);
        points.push_back(stem.substr(start, dash == std::wstring_view::npos ? stem.npos : dash - start));
        if (dash == std::wstring_view::npos)
        {
            return points;
        }
        start = dash + 1;
    }
}

TEST(ChatImages, TheTwemojiTableHoldsTheStemsOfTheImageSet)
{
    // Sorted and without equal neighbours means strictly ascending, which the binary search at the
    // end of this test relies on. The order is that of text, not of code points: "1f004" comes
    // before "a9".
    EXPECT_TRUE(std::is_sorted(kTwemojiAssets.begin(), kTwemojiAssets.end()));
    EXPECT_EQ(std::adjacent_find(kTwemojiAssets.begin(), kTwemojiAssets.end()), kTwemojiAssets.end());
    EXPECT_EQ(kTwemojiAssets.front(), L"1f004");
    EXPECT_EQ(kTwemojiAssets.back(), L"e50a");
    std::size_t single = 0, pairs = 0, flags = 0, keycaps = 0, joined = 0, selected = 0;
    // The minimum starts at 99, above any length expected here, so the first stem replaces it.
    std::size_t fewest = 99, most = 0;
    for (std::wstring_view stem : kTwemojiAssets)
    {
        const std::vector<std::wstring_view> points = Split(stem);
        fewest = std::min(fewest, points.size());
        most = std::max(most, points.size());
        single += points.size() == 1;
        if (points.size() == 2)
        {
            ++pairs;
            // The comparison is by text, so the length check is needed: a longer string such as
            // "1f1e6a" would also fall between the two bounds.
            const auto regional = [](std::wstring_view p) { return p >= L"1f1e6" && p <= L"1f1ff" && p.size() == 5; };
            flags += regional(points[0]) && regional(points[1]);
            keycaps += points[1] == L"20e3";
            // A stem of two points never ends in the selector fe0f, so a character followed by its
            // selector has to be found under the bare name.
            EXPECT_NE(points[1], L"fe0f") << std::string(stem.begin(), stem.end());
        }
        joined += std::count(points.begin(), points.end(), L"200d") > 0;
        selected += std::count(points.begin(), points.end(), L"fe0f") > 0;
    }
    // The counts pin the generated table, so a regenerated one with other stems needs new numbers.
    // They overlap: the 920 pairs include the 258 flags and 12 keycaps, and "2764-fe0f-200d-1f525"
    // counts as both joined and selected.
    EXPECT_EQ(single, 1393u);
    EXPECT_EQ(pairs, 920u);
    EXPECT_EQ(flags, 258u);
    EXPECT_EQ(keycaps, 12u);
    EXPECT_EQ(joined, 1373u);
    EXPECT_EQ(selected, 841u);
    EXPECT_EQ(fewest, 1u);
    EXPECT_EQ(most, 10u);
    for (std::wstring_view row :
         {L"a9", L"23-20e3", L"2764", L"2764-fe0f-200d-1f525", L"1f44d-1f3fb", L"1f3f3-fe0f-200d-1f308",
          L"1f468-200d-1f469-200d-1f467-200d-1f466", L"1f3f4-e0067-e0062-e0065-e006e-e0067-e007f"})
    {
        EXPECT_TRUE(std::binary_search(kTwemojiAssets.begin(), kTwemojiAssets.end(), row))
            << std::string(row.begin(), row.end());
    }
}

TEST(ChatImages, EmojiAreMatchedLongestFirst)
{
    struct Case
    {
        const char* name;
        std::wstring text;
        // First character, last character and stem of each replacement.
        std::vector<std::tuple<std::uint64_t, std::uint64_t, std::wstring>> expected;
    };
    // Positions are inclusive and count one per code point: heart on fire is heart, selector,
    // joiner and fire, so 0 to 3. A selector belongs to the replaced range even where the stem
    // omits it, as in the plain heart, 0 to 1. FE0E asks for text and prevents the image. In the
    // broken sequence the thumb is followed by a joiner that leads to no known stem, so it stays
    // text and only the sign at 2 is replaced.
    const Case cases[] = {
        {"copyright", L"\u00A9", {{0, 0, L"a9"}}},
        {"keycap through the bare name", L"x#\uFE0F\u20E3", {{1, 3, L"23-20e3"}}},
        {"number sign alone", L"#", {}},
        {"heart", L"\u2764", {{0, 0, L"2764"}}},
        {"heart with its selector", L"\u2764\uFE0F", {{0, 1, L"2764"}}},
        {"heart on fire", L"\u2764\uFE0F\u200D\U0001F525", {{0, 3, L"2764-fe0f-200d-1f525"}}},
        {"skin tone", L"\U0001F44D\U0001F3FB", {{0, 1, L"1f44d-1f3fb"}}},
        {"thumb then a letter", L"\U0001F44Da", {{0, 0, L"1f44d"}}},
        {"text presentation", L"\u263A\uFE0E", {}},
        {"broken sequence keeps its later emoji", L"\U0001F44D\u200D\u00A9", {{2, 2, L"a9"}}},
        {"family",
         L"\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466",
         {{0, 6, L"1f468-200d-1f469-200d-1f467-200d-1f466"}}},
        {"no emoji", L"hello", {}},
        {"empty", L"", {}},
    };
    for (const Case& entry : cases)
    {
        const std::vector<PlatformChatImageReplacement> found = TwemojiReplacements(entry.text, kCdn);
        // This has to be an ASSERT, since the loop below indexes the expected list by the size of
        // the found one.
        ASSERT_EQ(found.size(), entry.expected.size()) << entry.name;
        for (std::size_t i = 0; i < found.size(); ++i)
        {
            const auto& [first, last, stem] = entry.expected[i];
            EXPECT_EQ(found[i].firstCharacter, first) << entry.name;
            EXPECT_EQ(found[i].lastCharacter, last) << entry.name;
            EXPECT_EQ(found[i].imageUrl,
                      std::wstring(kCdn) + L"/gh/twitter/twemoji@v14.0.2/assets/72x72/" + stem + L".png")
                << entry.name;
            // The cut takes wchar_t units, so for characters above FFFF it agrees with the
            // positions where one wchar_t holds a whole code point.
            EXPECT_EQ(found[i].altText, entry.text.substr(first, last - first + 1)) << entry.name;
        }
    }
}

TEST(ChatImages, ATextOfThreeHundredEmojiGivesTheFirst256)
{
    std::wstring text;
    for (int i = 0; i < 300; ++i)
    {
        // Characters above and below FFFF alternate, so a position counted in UTF-16 units would
        // show: the 256th emoji would then start at 383 and not at 255.
        text += i % 2 == 0 ? L"\U0001F600" : L"\u00A9";
    }
    const std::vector<PlatformChatImageReplacement> found = TwemojiReplacements(text, kCdn);
    ASSERT_EQ(found.size(), 256u);
    EXPECT_EQ(found.back().firstCharacter, 255u);
    const std::vector<PlatformChatImageReplacement> emotes = KickEmoteReplacements(
        []
        {
            std::wstring many;
            for (int i = 0; i < 300; ++i)
            {
                many += L"[emote:1:a]";
            }
            return many;
        }(),
        kKick);
    EXPECT_EQ(emotes.size(), 256u);
}

TEST(ChatImages, KickEmoteMarkupWithAValidIdBecomesItsImage)
{
    const std::vector<PlatformChatImageReplacement> wave = KickEmoteReplacements(L"hi [emote:123:wave]!", kKick);
    ASSERT_EQ(wave.size(), 1u);
    // The "[" stands at 3 after "hi " and the markup is 16 characters long, so its "]" is at 3 +
    // 15 = 18.
    EXPECT_EQ(wave[0].firstCharacter, 3u);
    EXPECT_EQ(wave[0].lastCharacter, 18u);
    EXPECT_EQ(wave[0].altText, L"[emote:123:wave]");
    EXPECT_EQ(wave[0].imageUrl, std::wstring(kKick) + L"/emotes/123/fullsize");
    // The name is optional; the id alone makes the image address.
    ASSERT_EQ(KickEmoteReplacements(L"[emote:123]", kKick).size(), 1u);

    // The "]" may stand at most 160 characters after the "[".
    const std::wstring far = L"[emote:5:" + std::wstring(152, L'n') + L"]";
    // "[emote:5:" takes 9 characters, so 151 more put the "]" exactly 160 after the "[", and 152
    // put it one too far.
    const std::wstring nearEnough = L"[emote:5:" + std::wstring(151, L'n') + L"]";
    EXPECT_EQ(KickEmoteReplacements(nearEnough, kKick).size(), 1u);
    // The rejected forms are an id with a leading zero, an empty one, one with a letter and one of
    // 21 digits, then markup left open, closed too far away or cut off after the colon, and plain
    // text.
    for (const std::wstring& text :
         {std::wstring(L"[emote:0123:wave]"), std::wstring(L"[emote::wave]"), std::wstring(L"[emote:12a:wave]"),
          L"[emote:" + std::wstring(21, L'1') + L":x]", std::wstring(L"[emote:123:wave"), far, std::wstring(L"[emote:"),
          std::wstring(L"\U0001F600")})
    {
        // The length is enough to name the failing case, since no two of these texts are equally
        // long.
        EXPECT_TRUE(KickEmoteReplacements(text, kKick).empty()) << text.size();
    }
    // Twenty digits is the longest id.
    EXPECT_EQ(KickEmoteReplacements(L"[emote:" + std::wstring(20, L'9') + L":x]", kKick).size(), 1u);
}

TEST(ChatImages, WithoutAnImageHostTheTextStaysText)
{
    PlatformChatMessageSnapshot message;
    const std::wstring text = L"ok \u00A9 [emote:7:x]";
    // The same message is passed to all three calls. Its parts are replaced and not appended to,
    // or the second check would find two.
    ApplyImageReplacements(text, TwemojiReplacements(text, L""), message);
    ASSERT_EQ(message.parts.size(), 1u);
    EXPECT_FALSE(message.parts[0].isImage);
    ApplyImageReplacements(text, KickEmoteReplacements(text, L""), message);
    ASSERT_EQ(message.parts.size(), 1u);
    EXPECT_EQ(message.parts[0].text, text);
    ApplyImageReplacements(text, KickEmoteReplacements(text, kKick), message);
    ASSERT_EQ(message.parts.size(), 2u);
    EXPECT_TRUE(message.parts[1].isImage);
}

} // namespace
