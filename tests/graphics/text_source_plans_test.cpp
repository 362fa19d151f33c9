/*
 * Checks how a text source's settings become a TextPlan: the text to show, its font, colours,
 * canvas size and content hash, and the shader constants for its gradient. Helpers build a source
 * from a list of settings and BuildTextPlan does the work, taking the render time in seconds and,
 * in one overload, a file snapshot cache. The text comes from the typed setting, a timer, the
 * clock or a file, and then passes through the chat log, case and vertical steps. File tests use a
 * folder of their own on disk and refresh the cache by hand, so they decide when a change becomes
 * visible.
 */
#include "runtime/graphics/composition/TextSourcePlans.h"
#include "tests/graphics/support/SourceSettingBuilders.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

namespace
{

using namespace Orvex::Native::Graphics;
using namespace Orvex::Native::Graphics::GeneratedSources;
using Orvex::Tests::Graphics::Flag;
using Orvex::Tests::Graphics::Int;
using Orvex::Tests::Graphics::Real;
using Orvex::Tests::Graphics::Text;
namespace fs = std::filesystem;

constexpr std::int32_t kTextGdi = 8;
constexpr std::int32_t kDynamicText = 9;

// The fixed id lets a test check that it reaches the element. Most cases use the default type;
// kDynamicText selects the rules that ignore timers, files and the chat log.
SceneRenderSource TextSource(std::vector<SceneRenderSourceSetting> settings, std::int32_t type = kTextGdi)
{
    SceneRenderSource source;
    source.id = L"title";
    source.sourceType = type;
    source.settings = std::move(settings);
    return source;
}

// Goes through the overload without a cache and returns the final text, after all the text steps
// have run.
std::wstring TextAt(std::vector<SceneRenderSourceSetting> settings, double seconds = 0.0,
                    std::int32_t type = kTextGdi)
{
    return BuildTextPlan(TextSource(std::move(settings), type), seconds).Element.text;
}

TEST(TextSourcePlans, TimersCountFromTheRenderClock)
{
    struct Case
    {
        const char* name;
        std::vector<SceneRenderSourceSetting> settings;
        double seconds;
        const wchar_t* text;
    };
    // With no duration given, 60 seconds apply, so 15 seconds in leaves 00:45. A countdown starts
    // from the smaller of start and duration: 90 still gives 00:45, while 30 gives 00:15. A
    // duration of zero or less sets no limit, so a start of 100 counts down to 01:30 after 10
    // seconds. Count-up adds the start and stops at the duration; a stopwatch runs past the
    // default 60 and treats a negative start as zero. The format "ss" shows total seconds, 61 and
    // not 01.
    const Case cases[] = {
        {"countdown of 60 at 15", {Text(L"textType", L"countdown")}, 15.0, L"00:45"},
        {"spelled with a space", {Text(L"textType", L"Count Down")}, 15.0, L"00:45"},
        {"spelled with a hyphen", {Text(L"textType", L"count-down timer")}, 15.0, L"00:45"},
        {"the digit 1", {Int(L"textType", 1)}, 15.0, L"00:45"},
        {"start above the duration", {Text(L"textType", L"countdown"), Real(L"timerStartSeconds", 90.0)}, 15.0,
         L"00:45"},
        {"start below the duration", {Text(L"textType", L"countdown"), Real(L"timerStartSeconds", 30.0)}, 15.0,
         L"00:15"},
        {"past the start", {Text(L"textType", L"countdown")}, 75.0, L"00:00"},
        {"no duration", {Text(L"textType", L"countdown"), Real(L"timerDurationSeconds", 0.0),
                         Real(L"timerStartSeconds", 100.0)}, 10.0, L"01:30"},
        {"no duration nor start", {Text(L"textType", L"countdown"), Real(L"timerDurationSeconds", -5.0)}, 10.0,
         L"00:00"},
        {"count-up stops at the duration", {Text(L"textType", L"countup"), Real(L"timerDurationSeconds", 30.0)},
         100.0, L"00:30"},
        {"count-up without limit", {Text(L"textType", L"count up"), Real(L"timerDurationSeconds", 0.0)}, 100.0,
         L"01:40"},
        {"count-up from its start", {Int(L"textType", 2), Real(L"timerStartSeconds", 10.0)}, 5.0, L"00:15"},
        {"stopwatch", {Text(L"textType", L"stopwatch timer"), Real(L"timerStartSeconds", 60.0)}, 30.0, L"01:30"},
        {"stopwatch from a negative start", {Text(L"textType", L"stopwatch"), Real(L"timerStartSeconds", -60.0)},
         30.0, L"00:30"},
        {"blank format", {Text(L"textType", L"stopwatch"), Text(L"textTimerFormat", L" \t ")}, 61.0, L"01:01"},
        {"named format", {Text(L"textType", L"stopwatch"), Text(L"textTimerFormat", L"ss")}, 61.0, L"61"},
        {"custom format", {Text(L"textType", L"stopwatch"), Text(L"textTimerFormat", L"custom")}, 61.0,
         L"00:01:01"},
        {"unknown mode is text", {Text(L"textType", L"clock"), Text(L"text", L"hello")}, 61.0, L"hello"},
        {"a double is not a mode", {Real(L"textType", 1.0), Text(L"text", L"hello")}, 61.0, L"hello"},
    };
    for (const Case& c : cases)
    {
        // Each row passes its own render time, so the timer results do not depend on when the test
        // runs.
        EXPECT_EQ(TextAt(c.settings, c.seconds), c.text) << c.name;
    }
}

TEST(TextSourcePlans, DateAndTimeTextsUseTheirFormat)
{
    // The render time stays at 0 here, so the year cannot come from it. The test fixes the time
    // zone and checks the length and a lower bound, since the exact year changes.
    const std::wstring text = TextAt({Text(L"textType", L"date time"), Text(L"textDateTimeFormat", L"custom"),
                                      Text(L"textDateTimeCustomFormat", L"yyyy"), Text(L"textDateTimeTimeZoneId", L"utc")});
    ASSERT_EQ(text.size(), 4u);
    EXPECT_GE(std::stoi(text), 2024);
}

TEST(TextSourcePlans, DynamicTextShowsItsTextAlone)
{
    // Each extra setting would change the result of an ordinary text source: the countdown would
    // show a time, the chat log one line, and the missing file nothing.
    EXPECT_EQ(TextAt({Text(L"text", L"a\nb\nc"), Text(L"textType", L"countdown"), Flag(L"chatlog", true),
                      Int(L"chatlogLines", 1), Flag(L"readFromFile", true), Text(L"filePath", L"/nonexistent")},
                     15.0, kDynamicText),
              L"a\nb\nc");
}

TEST(TextSourcePlans, AChatLogKeepsItsLastLines)
{
    struct Case
    {
        const wchar_t* text;
        std::int64_t lines;
        const wchar_t* kept;
    };
    // Text that is cut is rejoined with plain line feeds, so a carriage return survives only when
    // nothing is cut. A final line break counts as starting an empty line: the first row has the
    // lines a, b, c and an empty one, and its last two make "c\n". When the first kept line is
    // empty it adds no line break, so the second row gives "x".
    const Case cases[] = {
        {L"a\r\nb\r\nc\r\n", 2, L"c\n"},
        {L"a\n\nx", 2, L"x"},
        {L"a\nb\nc", 2, L"b\nc"},
        {L"a\r\nb", 2, L"a\r\nb"}, // short enough: unchanged
        {L"a\nb\nc", 0, L"a\nb\nc"}, // 0 keeps every line
        {L"a\nb\nc", -4, L"c"},      // counts below 1 keep one
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(TextAt({Text(L"text", c.text), Flag(L"chatlog", true), Int(L"chatlogLines", c.lines)}), c.kept)
            << c.lines;
    }
    // Without a line count the chat log keeps six lines: of eight, 3 to 8 remain. The next check
    // shows that the flag is what turns the cut on.
    EXPECT_EQ(TextAt({Text(L"text", L"1\n2\n3\n4\n5\n6\n7\n8"), Flag(L"chatlog", true)}), L"3\n4\n5\n6\n7\n8");
    EXPECT_EQ(TextAt({Text(L"text", L"1\n2\n3\n4\n5\n6\n7\n8")}), L"1\n2\n3\n4\n5\n6\n7\n8");
}

TEST(TextSourcePlans, CaseTransformsAndVerticalText)
{
    struct Case
    {
        const wchar_t* transform;
        const wchar_t* text;
    };
    // The upper-case form can be longer than the input, as the sharp s becomes two letters, so a
    // transform cannot work in place one character at a time. Start case also lowers the rest of
    // each word, turning 3RD into 3rd. Names that are not recognised, like "camel", leave the text
    // as typed. Names are matched without regard to case, spaces between words or outer spaces.
    const Case cases[] = {
        {L" UpperCase ", L"STRASSE \u00C9T\u00C9 3RD"}, {L"upper case", L"STRASSE \u00C9T\u00C9 3RD"},
        {L"LOWER", L"stra\u00DFe \u00E9t\u00E9 3rd"},   {L"start case", L"Stra\u00DFe \u00C9t\u00E9 3rd"},
        {L"Title Case", L"Stra\u00DFe \u00C9t\u00E9 3rd"}, {L"none", L"stra\u00DFe \u00C9t\u00C9 3RD"},
        {L"camel", L"stra\u00DFe \u00C9t\u00C9 3RD"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(TextAt({Text(L"text", L"stra\u00DFe \u00C9t\u00C9 3RD"), Text(L"textTransform", c.transform)}),
                  c.text)
            << c.transform;
    }
    // Each character gets its own line and a line break in the input ends a line without adding a
    // character. The lines "ab", "" and "cd" therefore give a, b, an empty line, c and d.
    EXPECT_EQ(TextAt({Text(L"text", L"ab\r\n\ncd"), Flag(L"verticalText", true)}), L"a\nb\n\nc\nd");
    // Dynamic text skips timers, files and the chat log, but still takes the case transform and
    // the vertical layout.
    EXPECT_EQ(TextAt({Text(L"text", L"ab"), Flag(L"verticalText", true), Text(L"textTransform", L"upper")},
                     0.0, kDynamicText),
              L"A\nB");
}

TEST(TextSourcePlans, FileBytesDecodeStrictly)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        std::wstring text;
    };
    // One bad UTF-8 sequence empties the whole text, whereas bad UTF-16 units are dropped and the
    // rest is kept. The byte strings are split after some hex escapes because an escape takes in
    // all the hex digits that follow, so a letter like c or a would become part of it. Strings
    // holding zero bytes are given their length, or they would end at the first zero.
    const Case cases[] = {
        {"ascii", "Hello", L"Hello"},
        {"utf-8 mark skipped", "\xEF\xBB\xBF" "caf\xC3\xA9", L"caf\u00E9"},
        {"four bytes", "\xF0\x9F\x99\x82!", L"\U0001F642!"},
        {"overlong accepted", "\xC1\x81", L"A"},
        {"one invalid byte", "good\xFFtext", L""},
        {"stray continuation", "a\x80", L""},
        {"truncated", "ok\xE2\x82", L""},
        {"bad continuation", "\xC3\x28", L""},
        {"encoded surrogate", "\xED\xA0\x80", L""},
        {"above the code space", "\xF4\x90\x80\x80", L""},
        {"five-byte lead", "\xF8\x88\x80\x80\x80", L""},
        {"empty", "", L""},
        {"utf-16", std::string("\xFF\xFEH\0i\0", 6), L"Hi"},
        {"utf-16 pair", std::string("\xFF\xFE\x3D\xD8\x42\xDE", 6), L"\U0001F642"},
        {"utf-16 lone surrogate", std::string("\xFF\xFE" "a\0\x3D\xD8" "b\0\x42\xDE", 10), L"ab"},
        {"utf-16 odd byte", std::string("\xFF\xFE" "a\0b", 5), L"a"},
        {"utf-16 too short", std::string("\xFF\xFE" "a", 3), L""},
        {"utf-16 mark only", "\xFF\xFE", L""},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(DecodeTextFileBytes(c.bytes), c.text) << c.name;
    }
}

// Gives each test an empty folder of its own and helpers to write files with a chosen age and to
// build a source that reads them.
class TextSourceFiles : public testing::Test
{
protected:
    void SetUp() override
    {
        // The process id and the test name keep tests that run at the same time out of each
        // other's folders.
        folder = fs::temp_directory_path() / ("orvex-text-" + std::to_string(::getpid()) + "-" +
                                              testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an earlier run with the same process id may have left behind, so the tests
        // start from an empty folder.
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override
    {
        // The overload with an error code does not throw on a file system error, so a failed
        // clean-up does not fail the test.
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    fs::path Write(const std::string& name, const std::string& bytes, std::chrono::minutes age)
    {
        const fs::path path = folder / name;
        // The stream is a temporary that closes at the end of this statement. The bytes must be on
        // disk before the time is set, because a later write would move the file time to now.
        std::ofstream(path, std::ios::binary) << bytes;
        fs::last_write_time(path, fs::file_time_type::clock::now() - age);
        return path;
    }
    static SceneRenderSource FromFile(const fs::path& path)
    {
        // The typed text is set as well, so a fallback to it on a failed read would show up as
        // "typed" and not as empty text.
        return TextSource({Flag(L"readFromFile", true), Text(L"filePath", path.wstring()), Text(L"text", L"typed")});
    }

    fs::path folder;
};

TEST_F(TextSourceFiles, ATextFileIsReadThroughTheSnapshotCacheOnlyWhenItChanges)
{
    // The two versions are written with ages of 60 and 30 minutes, so their file times clearly
    // differ and the change does not depend on how fine the file system's clock is.
    const fs::path path = Write("news.txt", "first line\nsecond", std::chrono::minutes(60));
    FileSnapshotCache files(false);
    EXPECT_EQ(BuildTextPlan(FromFile(path), 0.0, files).Element.text, L"first line\nsecond");

    // Frames between refresh passes use what was read: the file is not read again.
    Write("news.txt", "changed", std::chrono::minutes(30));
    EXPECT_EQ(BuildTextPlan(FromFile(path), 1.0, files).Element.text, L"first line\nsecond");
    // The overload without a cache reads the disk directly and sees the new text at once, which
    // proves that the older text above came from the snapshot.
    EXPECT_EQ(BuildTextPlan(FromFile(path), 1.0).Element.text, L"changed");

    files.Refresh();
    EXPECT_EQ(BuildTextPlan(FromFile(path), 2.0, files).Element.text, L"changed");

    fs::remove(path);
    // After a refresh a deleted file yields empty text, not the last contents that were read.
    files.Refresh();
    EXPECT_EQ(BuildTextPlan(FromFile(path), 3.0, files).Element.text, L"");
}

TEST_F(TextSourceFiles, UnreadableFilesGiveEmptyText)
{
    FileSnapshotCache files(false);
    // The last source asks for a file but names none; it too gives empty text and not its typed
    // text.
    const std::vector<SceneRenderSource> sources = {
        FromFile(folder / "missing.txt"),
        FromFile(Write("empty.txt", "", std::chrono::minutes(60))),
        FromFile(Write("invalid.txt", "bad\xC3", std::chrono::minutes(60))),
        FromFile(folder), // a folder
        TextSource({Flag(L"readFromFile", true), Text(L"text", L"typed")}),
    };
    for (const SceneRenderSource& source : sources)
    {
        // Both overloads must agree, so a failed read looks the same with and without a cache.
        EXPECT_EQ(BuildTextPlan(source, 0.0, files).Element.text, L"");
        EXPECT_EQ(BuildTextPlan(source, 0.0).Element.text, L"");
    }
    // A UTF-16 file read from disk, with the chat log applied to what it holds.
    const fs::path log = Write("log.txt", std::string("\xFF\xFE" "a\0\r\0\n\0b\0", 10), std::chrono::minutes(60));
    // The file holds "a\r\nb" as UTF-16. Decoding has to come before the chat log cut for the
    // single kept line to be "b".
    SceneRenderSource source = FromFile(log);
    source.settings.push_back(Flag(L"chatlog", true));
    source.settings.push_back(Int(L"chatlogLines", 1));
    EXPECT_EQ(BuildTextPlan(source, 0.0, files).Element.text, L"b");
}

TEST(TextSourcePlans, FontWeightsReadAsWordsOrNumbers)
{
    const struct
    {
        const wchar_t* text;
        std::int32_t weight;
    } cases[] = {
        {L"Bold", 700},  {L" semi bold ", 600}, {L"DemiBold", 600}, {L"demi bold", 600}, {L"heavy", 900},
        {L"Black", 900}, {L"Normal", 400},      {L"light", 400},    {L"650", 650},       {L"50", 100},
        {L"950", 900},   {L"600px", 400},       {L"-3", 100},       {L"99999999999999", 900}, {L"", 400},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(BuildTextPlan(TextSource({Text(L"fontWeight", c.text)}), 0.0).Element.fontWeight, c.weight)
            << c.text;
    }
}

TEST(TextSourcePlans, TheElementCarriesTheFontAndLayoutSettings)
{
    // A source with nothing but text pins down the defaults, which decide how a source looks when
    // its settings leave a key out.
    const TextPlan defaults = BuildTextPlan(TextSource({Text(L"text", L"Hi")}), 0.0);
    const MotionDesignerRenderElement& element = defaults.Element;
    EXPECT_EQ(element.id, L"title");
    EXPECT_EQ(element.elementKind, L"GeneratedText");
    EXPECT_EQ(element.kind, 4);
    EXPECT_EQ(element.text, L"Hi");
    EXPECT_EQ(element.fontFamily, L"Arial");
    EXPECT_EQ(element.fontSize, 34.0);
    EXPECT_EQ(element.fontStyle, L"Normal");
    EXPECT_EQ(element.fontWeight, 400);
    EXPECT_EQ(element.textDecorations, 0u);
    EXPECT_EQ(element.horizontalAlign, L"Left");
    EXPECT_EQ(element.verticalAlign, L"Top");
    EXPECT_TRUE(element.wordWrap);
    EXPECT_FALSE(element.clearFillPlaceholder);
    EXPECT_TRUE(element.textStrokes.empty());
    EXPECT_EQ(element.fillColor, (MotionDesignerColor{1.0, 1.0, 1.0, 1.0}));
    EXPECT_EQ(defaults.TextColor, 0xFFFFFFFFu);
    EXPECT_EQ(defaults.OutlineColor, 0xFFFFFFFFu);
    // The background starts with alpha 0, so nothing is drawn behind the text until its opacity is
    // raised.
    EXPECT_EQ(defaults.BackgroundColor, 0x00000000u);
    EXPECT_EQ(defaults.GradientColor, 0xFFFFFFFFu);
    EXPECT_EQ(defaults.GradientDirection, 90.0);
    EXPECT_EQ(defaults.OutlineWidth, 0.0);
    EXPECT_FALSE(defaults.GradientEnabled);
    EXPECT_FALSE(defaults.CustomExtents);
    EXPECT_EQ(defaults.Width, 0u);
    EXPECT_EQ(defaults.Height, 0u);

    const TextPlan styled = BuildTextPlan(
        TextSource({Text(L"fontFamily", L"Helvetica"), Real(L"fontSize", 0.25), Text(L"fontStyle", L" Italic"),
                    Flag(L"fontUnderline", true), Flag(L"fontStrikeout", true), Text(L"horizontalAlignment", L"Center"),
                    Text(L"verticalAlignment", L"bottom "), Flag(L"wrap", false)}),
        0.0);
    EXPECT_EQ(styled.Element.fontFamily, L"Helvetica");
    // A size below 1 is raised to 1.
    EXPECT_EQ(styled.Element.fontSize, 1.0);
    // Style and alignment words are passed on exactly as typed, with their case and spaces, so
    // whoever reads the element has to allow for both.
    EXPECT_EQ(styled.Element.fontStyle, L" Italic");
    // Underline and strikeout are separate bits; with both set the value is 3.
    EXPECT_EQ(styled.Element.textDecorations, 3u);
    EXPECT_EQ(styled.Element.horizontalAlign, L"Center");
    EXPECT_EQ(styled.Element.verticalAlign, L"bottom ");
    EXPECT_FALSE(styled.Element.wordWrap);

    // With a fixed canvas the wrap comes from its own setting.
    EXPECT_TRUE(BuildTextPlan(TextSource({Flag(L"wrap", false), Flag(L"customTextExtentsEnabled", true)}), 0.0)
                    .Element.wordWrap);
    EXPECT_FALSE(BuildTextPlan(TextSource({Flag(L"customTextExtentsEnabled", true),
                                           Flag(L"customTextExtentsWrap", false)}),
                               0.0)
                     .Element.wordWrap);
}

TEST(TextSourcePlans, ColoursTakeTheirOpacities)
{
    const TextPlan plan = BuildTextPlan(
        TextSource({Text(L"textColor", L"#FF8000"), Real(L"opacity", 50.0), Flag(L"outlineEnabled", true),
                    Real(L"outlineSize", 3.0), Int(L"outlineColor", 0x0000FFFFu), Real(L"outlineOpacity", 150.0),
                    Real(L"backgroundOpacity", 50.0), Flag(L"gradientEnabled", true), Text(L"gradientColor", L"#00FF00"),
                    Real(L"gradientOpacity", 25.0), Real(L"gradientDirection", 45.0)}),
        0.0);
    // Colours are packed as red, green, blue, alpha from the highest byte down. An opacity of 50
    // percent is 127.5 of 255, which rounds to 128, or 0x80.
    EXPECT_EQ(plan.TextColor, 0xFF800080u);
    EXPECT_DOUBLE_EQ(plan.Element.fillColor.red, 1.0);
    EXPECT_NEAR(plan.Element.fillColor.green, 128.0 / 255.0, 1e-7);
    EXPECT_EQ(plan.Element.fillColor.blue, 0.0);
    EXPECT_NEAR(plan.Element.fillColor.alpha, 128.0 / 255.0, 1e-7);
    // The opacity of 150 percent is held at 100, so the alpha byte stays FF.
    EXPECT_EQ(plan.OutlineColor, 0x0000FFFFu);
    EXPECT_EQ(plan.OutlineWidth, 3.0);
    ASSERT_EQ(plan.Element.textStrokes.size(), 1u);
    const MotionDesignerRenderTextStroke& stroke = plan.Element.textStrokes[0];
    EXPECT_EQ(stroke.color, (MotionDesignerColor{0.0, 0.0, 1.0, 1.0}));
    EXPECT_EQ(stroke.width, 3.0);
    EXPECT_EQ(stroke.style, L"Solid");
    EXPECT_EQ(stroke.spacing, 0.0);
    EXPECT_EQ(stroke.direction, L"Normal");
    EXPECT_EQ(stroke.trimEnd, 100.0);
    EXPECT_EQ(plan.BackgroundColor, 0x00000080u);
    EXPECT_TRUE(plan.GradientEnabled);
    // 25 percent of 255 is 63.75, rounded to 64, or 0x40.
    EXPECT_EQ(plan.GradientColor, 0x00FF0040u);
    EXPECT_EQ(plan.GradientDirection, 45.0);

    // An outline of no width, or switched off, adds no stroke but keeps its colour.
    for (const auto& settings : {std::vector{Flag(L"outlineEnabled", true), Real(L"outlineSize", 0.0)},
                                 std::vector{Real(L"outlineSize", 3.0), Real(L"outlineOpacity", 0.0)}})
    {
        const TextPlan none = BuildTextPlan(TextSource(settings), 0.0);
        EXPECT_EQ(none.OutlineWidth, 0.0);
        EXPECT_TRUE(none.Element.textStrokes.empty());
    }
    // The outline colour takes its opacity even though the outline is off.
    EXPECT_EQ(BuildTextPlan(TextSource({Real(L"outlineOpacity", 0.0)}), 0.0).OutlineColor, 0xFFFFFF00u);
}

TEST(TextSourcePlans, CanvasSizes)
{
    struct Case
    {
        const char* name;
        std::vector<SceneRenderSourceSetting> settings;
        std::int32_t type;
        bool custom;
        std::uint32_t width, height;
    };
    // Fractions round, so 640.5 becomes 641, and sizes are held between 1 and 8192. Width and
    // height serve when the custom keys are missing. Dynamic text has a canvas 320 wide even with
    // the custom flag off, and its height follows the ratio: 320 * 16 / 9 = 568.9 gives 569. A
    // size of 0 by 0 means that the text decides.
    const Case cases[] = {
        {"sized from the text", {Real(L"customWidth", 500.0)}, kTextGdi, false, 0, 0},
        {"fixed", {Flag(L"customTextExtentsEnabled", true), Real(L"customWidth", 640.5), Int(L"customHeight", 99)},
         kTextGdi, true, 641, 99},
        {"from width and height", {Flag(L"customTextExtentsEnabled", true), Int(L"width", 1000), Int(L"height", 50)},
         kTextGdi, true, 1000, 50},
        {"defaults", {Flag(L"customTextExtentsEnabled", true)}, kTextGdi, true, 1920, 240},
        {"clamped", {Flag(L"customTextExtentsEnabled", true), Real(L"customWidth", 0.0), Real(L"customHeight", 100000.0)},
         kTextGdi, true, 1, 8192},
        {"dynamic 16:9", {}, kDynamicText, true, 320, 180},
        {"dynamic 4:3", {Text(L"aspectRatio", L"4:3")}, kDynamicText, true, 320, 240},
        {"dynamic 9:16", {Text(L"aspectRatio", L"9:16"), Flag(L"customTextExtentsEnabled", false)}, kDynamicText, true,
         320, 569},
    };
    for (const Case& c : cases)
    {
        const TextPlan plan = BuildTextPlan(TextSource(c.settings, c.type), 0.0);
        EXPECT_EQ(plan.CustomExtents, c.custom) << c.name;
        EXPECT_EQ(plan.Width, c.width) << c.name;
        EXPECT_EQ(plan.Height, c.height) << c.name;
    }
}

TEST(TextSourcePlans, TheContentHashChangesWithWhatIsDrawn)
{
    // Custom extents and the outline are switched on in the base so that changes to the canvas
    // size, the wrap and the outline width have an effect to hash.
    const std::vector<SceneRenderSourceSetting> base = {Text(L"text", L"Score"), Flag(L"customTextExtentsEnabled", true),
                                                        Flag(L"outlineEnabled", true)};
    const std::uint64_t reference = BuildTextPlan(TextSource(base), 0.0).ContentHash;
    // Building the same source twice must give the same hash, or unchanged text would look changed
    // on each frame.
    EXPECT_EQ(BuildTextPlan(TextSource(base), 0.0).ContentHash, reference);
    EXPECT_NE(BuildTextPlan(TextSource(base, kDynamicText), 0.0).ContentHash, reference);

    const std::vector<SceneRenderSourceSetting> changes = {
        Text(L"text", L"Scorf"),          Text(L"fontFamily", L"Courier"),  Text(L"fontStyle", L"Italic"),
        Text(L"horizontalAlignment", L"Right"), Text(L"verticalAlignment", L"Center"), Real(L"fontSize", 35.0),
        Text(L"fontWeight", L"bold"),     Flag(L"fontUnderline", true),     Flag(L"fontStrikeout", true),
        Flag(L"customTextExtentsWrap", false), Int(L"customWidth", 1000), Int(L"customHeight", 100),
        Real(L"opacity", 99.0),           Text(L"outlineColor", L"#000000"), Real(L"backgroundOpacity", 1.0),
        Flag(L"gradientEnabled", true),   Real(L"gradientOpacity", 1.0),    Real(L"gradientDirection", 91.0),
        Real(L"outlineSize", 2.5),
    };
    for (const SceneRenderSourceSetting& change : changes)
    {
        // The change goes in front of the base because the first setting with a given key is the
        // one used. Placed after it, "Scorf" would lose to the base's "Score" and the hash would
        // not move.
        std::vector<SceneRenderSourceSetting> settings = {change};
        settings.insert(settings.end(), base.begin(), base.end());
        EXPECT_NE(BuildTextPlan(TextSource(settings), 0.0).ContentHash, reference) << change.key;
    }

    // A timer's hash changes only when its text does.
    const SceneRenderSource timer = TextSource({Text(L"textType", L"countdown")});
    // At 15.2 and 15.4 seconds, 44.8 and 44.6 remain and share one text. At 16.0 exactly 44 remain
    // and the text differs, so the fraction of the time left is not simply cut off.
    EXPECT_EQ(BuildTextPlan(timer, 15.2).ContentHash, BuildTextPlan(timer, 15.4).ContentHash);
    EXPECT_NE(BuildTextPlan(timer, 15.2).ContentHash, BuildTextPlan(timer, 16.0).ContentHash);
}

TEST(TextSourcePlans, GradientConstantsRunFromTheFillToTheGradientColour)
{
    // The plan is not const because the loop at the end writes other directions into it.
    TextPlan plan = BuildTextPlan(
        TextSource({Text(L"textColor", L"#FF0000"), Text(L"gradientColor", L"#0000FF"), Real(L"gradientOpacity", 50.0),
                    Real(L"gradientDirection", -90.0)}),
        0.0);
    const GeneratedShaderConstants constants = BuildTextGradientConstants(plan, 640, 120);
    EXPECT_EQ(constants.Width, 640u);
    EXPECT_EQ(constants.Height, 120u);
    EXPECT_EQ(constants.OutputWidth, 640.0f);
    EXPECT_EQ(constants.OutputHeight, 120.0f);
    EXPECT_EQ(constants.GradientType, 0u);
    // -90 degrees is brought into the range from 0 up to 360 as 270, which is 1.5 pi. The 640 by
    // 120 shape does not bend the angle.
    EXPECT_FLOAT_EQ(constants.AngleRadians, static_cast<float>(1.5 * std::numbers::pi));
    EXPECT_EQ(constants.CenterX, 0.5f);
    EXPECT_EQ(constants.CenterY, 0.5f);
    EXPECT_EQ(constants.RadiusX, 0.5f);
    EXPECT_EQ(constants.RadiusY, 0.5f);
    EXPECT_EQ(constants.Smoothness, 1.0f);
    EXPECT_EQ(constants.StopCount, 2.0f);
    const float first[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    // The second stop takes the gradient colour with its own opacity: 50 percent is stored as the
    // byte 128, hence 128 / 255 and not 0.5.
    const float second[4] = {0.0f, 0.0f, 1.0f, 128.0f / 255.0f};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(constants.StopColors[0][i], first[i]) << i;
        EXPECT_FLOAT_EQ(constants.StopColors[1][i], second[i]) << i;
    }
    // The fill colour sits at offset 0 and the gradient colour at 1, so the gradient spans the
    // whole output.
    EXPECT_EQ(constants.StopOffsets[0][0], 0.0f);
    EXPECT_EQ(constants.StopOffsets[1][0], 1.0f);
    EXPECT_EQ(constants.NoiseEnabled, 0.0f);

    const struct
    {
        double direction;
        double degrees;
    } angles[] = {{450.0, 90.0}, {std::numeric_limits<double>::quiet_NaN(), 90.0}, {-720.0, 0.0}, {359.0, 359.0}};
    for (const auto& angle : angles)
    {
        plan.GradientDirection = angle.direction;
        EXPECT_FLOAT_EQ(BuildTextGradientConstants(plan, 1, 1).AngleRadians,
                        static_cast<float>(angle.degrees * std::numbers::pi / 180.0))
            << angle.direction;
    }
}

} // namespace
