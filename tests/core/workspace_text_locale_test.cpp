/*
 * Runs text helpers, note validation and SRT address parsing inside InCAndGermanLocale, with
 * expectations that hold for both locales. Case mapping is limited to ASCII, while space detection
 * covers Unicode.
 */
#include "runtime/core/registries/SrtAddress.h"
#include "runtime/core/workspace/WorkspaceText.h"
#include "runtime/core/workspace/rules/RecordRules.h"
#include "tests/support/ScopedLocale.h"

#include <gtest/gtest.h>

#include <string>

namespace Orvex::Native::Core
{
namespace
{

// Name matching, channel ids, note limits and SRT addresses answer the same whatever
// locale the process runs under.
TEST(WorkspaceTextLocale, NameMatchingFoldsOnlyAsciiLetters)
{
    Orvex::Tests::InCAndGermanLocale(
        []
        {
            // A locale-aware fold could treat these two as equal.
            EXPECT_FALSE(EqualIgnoreCase(L"\u00C4rger", L"\u00E4rger"));
            EXPECT_TRUE(EqualIgnoreCase(L"Replay Channel A", L"REPLAY channel a"));
            EXPECT_FALSE(EqualIgnoreCase(L"Scene", L"Scene "));
            // R, G, E and R are lowered; the umlaut stays a capital.
            EXPECT_EQ(LowerCaseText(L"\u00C4RGER"), L"\u00C4rger");
        });
}

TEST(WorkspaceTextLocale, ChannelIdsUpperCaseOnlyAsciiLetters)
{
    Orvex::Tests::InCAndGermanLocale(
        []
        {
            std::wstring out;
            // The surrounding space and tab are trimmed before b becomes B.
            EXPECT_TRUE(NormalizeSceneChannelId(L" b\t", out).Succeeded());
            EXPECT_EQ(out, L"B");
            EXPECT_FALSE(NormalizeSceneChannelId(L"\u00E4", out).Succeeded());
        });
}

TEST(WorkspaceTextLocale, NoteWordsSplitAtUnicodeSpaces)
{
    SceneSourceNoteRecord note;
    // One word over the limit of 2000. If U+2000 did not separate, the text would count as a
    // single word.
    for (int i = 0; i < 2001; ++i)
    {
        note.plain_text += L"w\u2000";
    }
    SceneSourceNoteRecord atLimit;
    // Exactly 2000 words; the trailing space adds none.
    for (int i = 0; i < 2000; ++i)
    {
        atLimit.plain_text += L"w\u3000";
    }
    Orvex::Tests::InCAndGermanLocale(
        [&]
        {
            EXPECT_FALSE(ValidateSceneSourceNote(note).Succeeded());
            EXPECT_TRUE(ValidateSceneSourceNote(atLimit).Succeeded());
        });
}

TEST(WorkspaceTextLocale, SrtAddressesTrimUnicodeSpaceAndTakeAsciiHosts)
{
    Orvex::Tests::InCAndGermanLocale(
        []
        {
            SrtAddress address;
            // ASSERT_TRUE leaves only the lambda, which skips the host check when parsing fails.
            ASSERT_TRUE(ParseSrtAddress(L"\u2003srt://ingest.example:9000\u3000", address).Succeeded());
            EXPECT_EQ(address.host, L"ingest.example");
            EXPECT_FALSE(ParseSrtAddress(L"srt://\u00E4rger.example:9000", address).Succeeded());
        });
}

} // namespace
} // namespace Orvex::Native::Core
