/*
 * Tests three helpers behind the user interface: message lookup with an English fallback, the
 * remembered list of browser folders, and the labels of the filter catalog. The folder list is
 * stored as a JSON array: PathArray writes it as UTF-8, ReadPaths parses it from wide text, and
 * UpdateBrowserPaths takes and returns wide text. The label tests hand over a vector that is
 * changed in place, so they read their results from that vector.
 */
#include "runtime/session/UiLocalization.h"

#include "foundation/core/CoreResult.h"
#include "foundation/localization/LocalizationCatalog.h"
#include "foundation/text/TextEncoding.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace
{

using namespace Orvex::Native::Runtime;
namespace Core = Orvex::Native::Core;

TEST(UiLocalization, SpeaksEnglishUntilASavedLanguageIsRead)
{
    // Holds only while nothing in this process has loaded another language, so a test that does so
    // must not run before this one.
    EXPECT_EQ(UiLanguage(), L"en-US");
    EXPECT_EQ(UiMessage(L"permission.device_use.request_failed"), L"The requested permission was not granted.");
    std::wstring catalog;
    EXPECT_TRUE(CopyStartupUiCatalog(catalog).Succeeded());
    EXPECT_NE(catalog.find(L"native.recording.defaultFolder.invalidRequest"), std::wstring::npos);
}

TEST(UiLocalization, AnUndecidedLanguageFallsBackToEnglishInsteadOfThrowing)
{
    const Core::CoreResult failed = Core::CoreFailure(Core::CoreErrorCode::InvalidData, L"Language is unavailable.");
    ASSERT_TRUE(failed.Failed());
    // The failed result outweighs the requested German: the English text is returned and the
    // failure is not passed on as an exception.
    EXPECT_EQ(Detail::UiMessageFor(failed, L"de-DE", L"native.f1ca48c65d2bad42"),
              L"Update information is unavailable. Please restart Orvex and try again.");
    // With a failed result the language may even be empty, because it is not needed for the
    // fallback.
    EXPECT_EQ(Detail::UiMessageFor(failed, L"", L"permission.device_use.request_failed"),
              L"The requested permission was not granted.");
    EXPECT_EQ(Detail::UiMessageFor(Core::CoreOk(), L"en-US", L"permission.device_use.request_failed"),
              L"The requested permission was not granted.");
}

TEST(BrowserPaths, UpdatesTheRememberedList)
{
    struct Case
    {
        const wchar_t* list;
        const wchar_t* path;
        bool removeIfPresent;
        const wchar_t* expected;
    };
    // A path that is not listed goes to the front, whatever the flag says. A listed one moves to
    // the front, or is taken out when removeIfPresent is set, so the flag works as a toggle.
    // Comparison is by exact case: "a" is added beside "A". Text that is not a JSON array starts a
    // new list, and entries that are not strings are dropped. In the last row the quote and the
    // backslash of the raw path come back escaped.
    const Case cases[] = {
        {LR"(["a","b"])", L"b", false, LR"(["b","a"])"},
        {LR"(["a","b"])", L"b", true, LR"(["a"])"},
        {LR"(["a","b"])", L"c", false, LR"(["c","a","b"])"},
        {LR"(["a","b"])", L"c", true, LR"(["c","a","b"])"},
        {LR"(["a"])", L"a", true, LR"([])"},
        {LR"(["A","b"])", L"a", false, LR"(["a","A","b"])"},
        {L"not json", L"x", false, LR"(["x"])"},
        {LR"({"a":"b"})", L"x", false, LR"(["x"])"},
        {L"", L"x", true, LR"(["x"])"},
        {LR"(["a",1,null,"b"])", L"c", false, LR"(["c","a","b"])"},
        {LR"(["a"])", LR"(q"uo\te)", false, LR"(["q\"uo\\te","a"])"},
    };
    for (const Case& item : cases)
    {
        EXPECT_EQ(UpdateBrowserPaths(item.list, item.path, item.removeIfPresent), item.expected);
    }
}

TEST(BrowserPaths, KeepsAtMostThirtyTwoEntries)
{
    std::vector<std::wstring> paths;
    // Forty paths go in, and the round trip keeps the first 32, numbers 0 to 31.
    for (int index = 0; index < 40; ++index)
    {
        paths.push_back(L"/folder/" + std::to_wstring(index));
    }
    std::wstring full;
    // PathArray returns UTF-8 while ReadPaths takes wide text, so the test converts in between.
    ASSERT_TRUE(Core::Text::TryUtf8ToWide(PathArray(paths), full));
    const auto read = ReadPaths(full);
    ASSERT_EQ(read.size(), 32u);
    EXPECT_EQ(read.back(), L"/folder/31");

    // The new path takes the first place and shifts the others back by one, so "/folder/31" falls
    // off the end.
    const auto updated = ReadPaths(UpdateBrowserPaths(full, L"/new", false));
    ASSERT_EQ(updated.size(), 32u);
    EXPECT_EQ(updated.front(), L"/new");
    EXPECT_EQ(updated[1], L"/folder/0");
    EXPECT_EQ(updated.back(), L"/folder/30");
}

TEST(BrowserPaths, RoundTripsQuotesBackslashesAndNonAsciiAndRefusesBadText)
{
    const std::vector<std::wstring> paths = {L"C:\\Media\\\"Clips\"", L"/m\u00fcsic/\u65e5\u672c", L""};
    std::wstring json;
    ASSERT_TRUE(Core::Text::TryUtf8ToWide(PathArray(paths), json));
    EXPECT_EQ(ReadPaths(json), paths);
    // Quotes and backslashes are escaped, whereas characters outside ASCII are written as plain
    // UTF-8 bytes. An empty path is kept as an entry.
    EXPECT_EQ(PathArray(paths), "[\"C:\\\\Media\\\\\\\"Clips\\\"\",\"/m\xC3\xBCsic/\xE6\x97\xA5\xE6\x9C\xAC\",\"\"]");
    // A tab gets its short escape, while the control character 1 has none and takes the four-digit
    // form.
    EXPECT_EQ(PathArray({L"tab\there\x01"}), R"(["tab\there\u0001"])");
    EXPECT_EQ(PathArray({}), "[]");

    // Broken Unicode throws in both directions, unlike malformed JSON, which is read as an empty
    // list.
    EXPECT_THROW(PathArray({std::wstring(1, wchar_t(0xD800))}), std::invalid_argument);
    EXPECT_THROW(ReadPaths(std::wstring(1, wchar_t(0xDFFF))), std::invalid_argument);
    // A list larger than the parser's limit reads as empty.
    std::wstring oversized = L"[\"" + std::wstring(70000, L'a') + L"\"]";
    EXPECT_TRUE(ReadPaths(oversized).empty());
}

} // namespace

namespace
{

using namespace Orvex::Native::Runtime;
namespace Core = Orvex::Native::Core;

TEST(FilterCatalogLabels, FillsDisplayTextsFromKeysAndLeavesKeylessTextsAlone)
{
    Core::FilterCatalogRecord record;
    record.kind = L"orvex_audio_room_echo";
    record.name = L"stale";
    record.nameKey = L"filter.echo.room";
    record.description = L"stale";
    record.descriptionKey = L"filter.echo.room.description";
    // No categoryKey is set, so this text must survive. The "stale" texts beside it each have a
    // key and must be replaced.
    record.category = L"Kept as it is";
    Core::FilterParameterDefinitionRecord parameter;
    parameter.id = L"delay_ms";
    parameter.label = L"stale";
    parameter.labelKey = L"filter.echo.delay_ms";
    Core::FilterParameterOptionRecord option;
    option.label = L"stale";
    option.labelKey = L"filter.echo.speaker";
    Core::FilterParameterOptionRecord keylessOption;
    keylessOption.label = L"Own label";
    parameter.options = {option, keylessOption};
    Core::FilterParameterRangeRuleRecord rule;
    rule.label = L"stale";
    rule.labelKey = L"filter.echo.room";
    parameter.rangeRules = {rule};
    record.parameters = {parameter};

    // The vector holds a copy, so the local record keeps its stale texts and only records[0] shows
    // the result.
    std::vector<Core::FilterCatalogRecord> records = {record};
    LocalizeFilterCatalogForUi(records);
    const auto& result = records[0];
    EXPECT_EQ(result.name, L"Room Echo Reduction");
    EXPECT_EQ(result.description,
              L"Reduces lingering echoes in the room. Higher strength may change the sound of your voice.");
    EXPECT_EQ(result.category, L"Kept as it is");
    EXPECT_EQ(result.parameters[0].label, L"Reference delay (ms)");
    EXPECT_EQ(result.parameters[0].options[0].label, L"Speaker Echo Cancellation");
    EXPECT_EQ(result.parameters[0].options[1].label, L"Own label");
    EXPECT_EQ(result.parameters[0].rangeRules[0].label, L"Room Echo Reduction");
}

TEST(FilterCatalogLabels, ShaderEffectsGetKeysFromTheirIds)
{
    Core::FilterCatalogRecord record;
    record.kind = L"glow";
    // This provider id switches on generated keys. The name key set on the next line must then
    // give way to one built from the kind.
    record.providerId = L"orvex.shader-effects";
    record.nameKey = L"filter.echo.room";
    Core::FilterParameterDefinitionRecord parameter;
    parameter.id = L"mode";
    // Options have no id to build a key from, so their position is used: the keys end in option.0
    // and option.1. The second starts with a key of its own to show that it is replaced.
    parameter.options.resize(2);
    parameter.options[1].labelKey = L"overwritten";
    record.parameters = {parameter};

    std::vector<Core::FilterCatalogRecord> records = {record};
    // No catalog holds texts for this made-up effect, so the lookup of its generated
    // name key fails after the keys are in place.
    EXPECT_THROW(LocalizeFilterCatalogForUi(records), std::exception);
    // The generated keys stay in the caller's records even though the call threw.
    const auto& result = records[0];
    EXPECT_EQ(result.nameKey, L"shader.glow.name");
    EXPECT_EQ(result.descriptionKey, L"shader.glow.description");
    EXPECT_EQ(result.categoryKey, L"shader.category");
    EXPECT_EQ(result.parameters[0].labelKey, L"shader.glow.parameter.mode.name");
    EXPECT_EQ(result.parameters[0].options[0].labelKey, L"shader.glow.parameter.mode.option.0");
    EXPECT_EQ(result.parameters[0].options[1].labelKey, L"shader.glow.parameter.mode.option.1");
}

} // namespace
