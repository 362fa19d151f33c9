/*
 * Checks the helpers that trim text and that read and write settings kept as a vector of key and
 * value rows. A read takes the first row with exactly the given key and yields an empty text or
 * the caller's fallback if that row is missing or of another kind. A write replaces the value and
 * kind of that same first row, or appends a new row at the end.
 */
#include "runtime/core/domain/SourceSettingAccess.h"

#include <gtest/gtest.h>

#include <vector>

namespace Orvex::Native::Core
{
namespace
{

TEST(TrimWhitespaceTest, RemovesOnlyTheFourWhitespaceCharactersAtTheEnds)
{
    struct Case
    {
        std::wstring text;
        std::wstring trimmed;
    };
    // Inner blanks stay, so " inner  space " loses only its outer ones. The last three rows show
    // that a no-break space, a vertical tab and a form feed are kept, which a trim built on
    // iswspace would not do for the latter two.
    const Case cases[] = {
        {L"\t  Camera 1 \r\n", L"Camera 1"},
        {L"  ", L""},
        {L"", L""},
        {L"\t\r\n ", L""},
        {L"a", L"a"},
        {L" inner  space ", L"inner  space"},
        {L"\u00A0Camera", L"\u00A0Camera"},
        {L"\vCamera", L"\vCamera"},
        {L"Camera\f", L"Camera\f"},
    };
    for (const Case& item : cases)
    {
        EXPECT_EQ(TrimWhitespace(item.text), item.trimmed);
    }
}

TEST(SourceSettingReadTest, TextIsReadOnlyFromTextValues)
{
    const std::vector<SourceSettingRecord> settings = {
        {L"flag", SettingValue::Boolean(true)},     {L"count", SettingValue::Int64(5)},
        {L"ratio", SettingValue::Double(1.5)},      {L"secret", SettingValue::SecretReference(L"sec_1")},
        {L"title", SettingValue::Text(L"Welcome")},
    };
    for (const wchar_t* key : {L"flag", L"count", L"ratio", L"secret", L"missing"})
    {
        // Nothing is converted: the count 5 does not become "5", and a secret reference does not
        // give out its id as text.
        EXPECT_EQ(SourceSettingText(settings, key), L"") << key;
    }
    EXPECT_EQ(SourceSettingText(settings, L"title"), L"Welcome");
    // Keys are case sensitive, so this counts as a missing row.
    EXPECT_EQ(SourceSettingText(settings, L"Title"), L"");
}

TEST(SourceSettingReadTest, BooleanFallsBackForOtherKindsAndMissingRows)
{
    const std::vector<SourceSettingRecord> settings = {
        {L"on", SettingValue::Boolean(true)}, {L"off", SettingValue::Boolean(false)}, {L"one", SettingValue::Int64(1)},
        {L"unit", SettingValue::Double(1.0)}, {L"yes", SettingValue::Text(L"true")},
    };
    // Each fallback is the opposite of the stored value, so returning the fallback by mistake
    // would be noticed.
    EXPECT_TRUE(SourceSettingBoolean(settings, L"on", false));
    EXPECT_FALSE(SourceSettingBoolean(settings, L"off", true));
    for (const wchar_t* key : {L"one", L"unit", L"yes", L"missing"})
    {
        // Both fallbacks are needed to prove that nothing is converted. The text "true" with
        // fallback true would give true either way.
        EXPECT_FALSE(SourceSettingBoolean(settings, key, false)) << key;
        EXPECT_TRUE(SourceSettingBoolean(settings, key, true)) << key;
    }
}

TEST(SourceSettingWriteTest, DuplicateKeysOnlyTouchTheFirstRow)
{
    std::vector<SourceSettingRecord> settings = {
        {L"sceneId", SettingValue::Text(L"a")},
        {L"sceneId", SettingValue::Text(L"b")},
    };
    EXPECT_EQ(SourceSettingText(settings, L"sceneId"), L"a");
    // Reads and writes must agree on the first row. If the write went to the second, the next read
    // would still return "a".
    SetSourceSettingText(settings, L"sceneId", L"c");
    ASSERT_EQ(settings.size(), 2u);
    EXPECT_EQ(settings[0].value.textValue, L"c");
    EXPECT_EQ(settings[1].value.textValue, L"b");
}

TEST(SourceSettingWriteTest, SettersReplaceInPlaceOrAppend)
{
    std::vector<SourceSettingRecord> settings = {
        {L"sceneId", SettingValue::Text(L"scn_1")},
        {L"mode", SettingValue::Int64(3)},
    };
    SetSourceSettingBoolean(settings, L"sceneId", true);
    SetSourceSettingDouble(settings, L"mode", 0.25);
    // The case differs from row 0, so this appends a row instead of overwriting the first. The
    // empty key below is treated as an ordinary key as well.
    SetSourceSettingBoolean(settings, L"SceneId", false);
    SetSourceSettingText(settings, L"", L"empty key");

    const std::vector<SourceSettingRecord> expected = {
        {L"sceneId", SettingValue::Boolean(true)},
        {L"mode", SettingValue::Double(0.25)},
        {L"SceneId", SettingValue::Boolean(false)},
        {L"", SettingValue::Text(L"empty key")},
    };
    // The comparison is ordered, so it also shows that the replaced rows kept their positions.
    EXPECT_EQ(settings, expected);
    // The replaced value carries no trace of its former kind.
    EXPECT_EQ(settings[0].value.textValue, L"");
    EXPECT_EQ(settings[1].value.int64Value, 0);
    EXPECT_EQ(SourceSettingText(settings, L""), L"empty key");
}

} // namespace
} // namespace Orvex::Native::Core
