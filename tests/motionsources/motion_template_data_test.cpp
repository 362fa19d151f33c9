// What a motion template source changes in its template each frame: its own property
// overrides, the manual rows' advance and the ticker scroll clocks.
#include "runtime/motionsources/MotionTemplateDataBinding.h"
#include "runtime/motionsources/MotionTemplateSourceOverrides.h"
#include "runtime/motionsources/MotionTemplateSourceSettings.h"
#include "runtime/motionsources/MotionTickerPlaybackClock.h"
#include "tests/motionsources/support/MotionSourcesFixture.h"

#include <gtest/gtest.h>

namespace Orvex::Tests::MotionSources
{
namespace
{

namespace M = Native::Motion;
namespace S = Native::Motion::Sources;
using Key = M::MotionTemplateElementPropertyKey;

// Baseline for the override and parsing tests. Y sits in two places, the node field and a number
// record, while X and Width exist just as node fields, so an override of either has to add its
// record. The sizes and flags are chosen so that a changed value differs from the starting one.
M::MotionTemplateDocumentSnapshot OneNodeDocument()
{
    M::MotionTemplateDocumentSnapshot document;
    M::MotionTemplateDocumentNodeRecord node;
    node.Id = L"title";
    node.X = 10;
    node.Y = 20;
    node.Width = 300;
    node.Height = 80;
    M::MotionTemplateElementPropertyRecord text;
    text.Key = Key::Text;
    text.Text = L"Before";
    M::MotionTemplateElementPropertyRecord underline;
    underline.Key = Key::Underline;
    underline.ValueKind = M::kMotionElementValueBoolean;
    M::MotionTemplateElementPropertyRecord y;
    y.Key = Key::Y;
    y.ValueKind = M::kMotionElementValueNumber;
    y.Number = 20;
    node.Properties = {text, underline, y};
    document.Nodes.push_back(node);
    M::MotionTemplateDocumentEffectRecord effect;
    effect.Id = L"shadow";
    document.Effects.push_back(effect);
    return document;
}

// Gives the first record with the key, or null if the node has none. The pointer leads into the
// node's own vector, so adding a property or replacing the document can leave it dangling.
const M::MotionTemplateElementPropertyRecord* Property(const M::MotionTemplateDocumentNodeRecord& node, Key key)
{
    for (const auto& property : node.Properties)
    {
        if (property.Key == key)
        {
            return &property;
        }
    }
    return nullptr;
}

// The key is a plain integer so that numbers outside the enum, such as 9000, can be passed too.
// Callers append further overrides to the returned settings, and their order matters.
S::MotionTemplateSettings WithOverride(std::wstring node, std::int32_t key, std::wstring value)
{
    S::MotionTemplateSettings settings;
    settings.elementOverrides.push_back({std::move(node), key, std::move(value)});
    return settings;
}

TEST(MotionTemplateOverride, ElementOverridesWriteTheTextAndTheTypedValue)
{
    // Expected geometry after one override. Leading blanks and a trailing unit are tolerated, so "
    // 12px" gives 12. A number that overflows (1e999) or text without one (abc) keeps the old
    // value, and a negative width becomes 0. Key 3 must leave all three compared values alone.
    const struct
    {
        std::int32_t key;
        const wchar_t* value;
        double x, y, width;
    } geometry[] = {
        {1, L"120.5", 120.5, 20, 300},
        {1, L" 12px", 12, 20, 300},
        {1, L"1e999", 10, 20, 300},
        {2, L"abc", 10, 20, 300},
        {4, L"-30", 10, 20, 0},
        {3, L"40", 10, 20, 300},
    };
    for (const auto& c : geometry)
    {
        // A new document for each row keeps one row's geometry out of the next.
        M::MotionTemplateDocumentSnapshot document = OneNodeDocument();
        S::ApplySourceLevelMotionTemplateOverrides(document, WithOverride(L"title", c.key, c.value));
        const auto& node = document.Nodes[0];
        EXPECT_EQ(node.X, c.x) << Narrow(c.value);
        EXPECT_EQ(node.Y, c.y) << Narrow(c.value);
        EXPECT_EQ(node.Width, c.width) << Narrow(c.value);
        // The baseline has no X or Width record, so finding one shows that the override added it.
        // Its text stays exactly as written, even for "abc", where no number could be read.
        const auto* property = Property(node, static_cast<Key>(c.key));
        ASSERT_NE(property, nullptr);
        EXPECT_EQ(property->Text, c.value);
        EXPECT_EQ(property->ValueKind, M::kMotionElementValueNumber);
    }

    M::MotionTemplateDocumentSnapshot document = OneNodeDocument();
    // Keys 14 and 18 address the existing text and underline records, so these are rewritten in
    // place. "YES" in capitals reads as true because the underline record is already of the
    // boolean kind.
    S::MotionTemplateSettings settings = WithOverride(L"title", 14, L"Hello");
    settings.elementOverrides.push_back({L"title", 18, L"YES"});
    settings.elementOverrides.push_back({L"title", 2, L"10"});
    settings.elementOverrides.push_back({L"title", 2, L"20.5"});
    // Node ids compare with case: were "Title" to match "title", the text would end as "ignored"
    // and not "Hello".
    settings.elementOverrides.push_back({L"Title", 14, L"ignored"});
    settings.elementOverrides.push_back({L"title", 9000, L"free"});
    settings.effectOverrides.push_back({L"shadow", 2, L"#FF000000"});
    // An override for an effect that does not exist is skipped without disturbing the one for
    // "shadow".
    settings.effectOverrides.push_back({L"missing", 2, L"x"});
    S::ApplySourceLevelMotionTemplateOverrides(document, settings);
    const auto& node = document.Nodes[0];
    EXPECT_EQ(Property(node, Key::Text)->Text, L"Hello");
    EXPECT_TRUE(Property(node, Key::Underline)->Boolean);
    EXPECT_EQ(node.Y, 20.5) << "the later override wins";
    EXPECT_EQ(node.Properties.size(), 4u) << "only key 9000 is added";
    EXPECT_EQ(node.Properties.back().ValueKind, M::kMotionElementValueText);
    ASSERT_EQ(document.Effects[0].Properties.size(), 1u);
    EXPECT_EQ(document.Effects[0].Properties[0].Text, L"#FF000000");

    // The flag starts as true, so a parser that fell back to false on unknown or empty text would
    // be noticed.
    for (const wchar_t* unreadable : {L"maybe", L""})
    {
        M::MotionTemplateElementPropertyRecord flag;
        flag.ValueKind = M::kMotionElementValueBoolean;
        flag.Boolean = true;
        S::UpdateElementPropertyValue(flag, unreadable);
        EXPECT_TRUE(flag.Boolean);
    }
}

TEST(MotionTemplateOverride, ParsedSettingsCarryTheOverridesIntoTheDocument)
{
    // The flat keys carry a count and a zero-based index; the parser must turn them into the same
    // kind of entry that WithOverride builds by hand.
    const S::MotionTemplateSettings settings = S::ParseMotionTemplateSettings(
        {Int(L"templateOverride.element.count", 1), Text(L"templateOverride.element.0.nodeId", L"title"),
         Int(L"templateOverride.element.0.key", 4), Text(L"templateOverride.element.0.value", L"-30")},
        {}, false);
    M::MotionTemplateDocumentSnapshot document = OneNodeDocument();
    S::ApplySourceLevelMotionTemplateOverrides(document, settings);
    EXPECT_EQ(document.Nodes[0].Width, 0.0);
    // The record keeps the raw -30 while the node's width is limited to 0, so the two may differ
    // on purpose.
    EXPECT_EQ(Property(document.Nodes[0], Key::Width)->Number, -30.0);
}

TEST(MotionTemplateData, ManualRowsAdvanceByTheInterval)
{
    S::MotionTemplateSettings settings;
    settings.templateId = L"t";
    settings.dataSourceMode = S::MotionTemplateDataSourceMode::Manual;
    settings.manualRows = {{{L"Name", L"A"}}, {{L"Name", L"B"}}, {{L"Name", L"C"}}, {{L"Name", L"D"}}};
    settings.manualSelectedRow = 1;
    settings.manualIntervalSeconds = 5;
    // With 5 second steps from row 1, 12 seconds make two steps to row 3. At 17 seconds the third
    // step would reach row 4 of 4, which wraps to 0 when looping and otherwise stays on 3.
    const struct
    {
        bool loop;
        double at;
        std::int32_t row;
    } cases[] = {{true, 12.0, 3}, {true, 17.0, 0}, {false, 12.0, 3}, {false, 17.0, 3}};
    for (const auto& c : cases)
    {
        S::MotionTemplateDataBindingCache cache;
        S::MotionTemplateSettings frame = settings;
        frame.manualLoop = c.loop;
        // The first call starts the interval at time 0 and moves nothing.
        S::AdvanceMotionTemplateManualRow(frame, cache, 0.0);
        EXPECT_EQ(frame.manualSelectedRow, 1);
        // The advance writes the row into the settings it is given. Restoring the configured row
        // here proves that progress is kept in the cache, not in the settings.
        frame = settings;
        frame.manualLoop = c.loop;
        S::AdvanceMotionTemplateManualRow(frame, cache, c.at);
        EXPECT_EQ(frame.manualSelectedRow, c.row) << c.at << (c.loop ? " loop" : "");
    }

    // A new interval starts over from the configured row, not from the row reached.
    S::MotionTemplateDataBindingCache cache;
    S::MotionTemplateSettings frame = settings;
    S::AdvanceMotionTemplateManualRow(frame, cache, 0.0);
    frame = settings;
    S::AdvanceMotionTemplateManualRow(frame, cache, 12.0);
    ASSERT_EQ(frame.manualSelectedRow, 3);
    frame = settings;
    // Had the start time of 0 been kept, 13 seconds at 6 per step would give two steps and row 3.
    // Row 1 shows that the count began anew.
    frame.manualIntervalSeconds = 6;
    S::AdvanceMotionTemplateManualRow(frame, cache, 13.0);
    EXPECT_EQ(frame.manualSelectedRow, 1);
}

TEST(MotionTemplateData, TheSelectedManualRowFillsTheDocumentsFields)
{
    M::MotionTemplateDocumentSnapshot document;
    M::MotionTemplateDocumentDataFieldRecord name;
    name.Id = L"f-name";
    name.Key = L"Name";
    M::MotionTemplateDocumentDataFieldRecord title;
    // This field has no key, so its id takes that role, both when looking up the row's value and
    // as the name in the result.
    title.Id = L"Title";
    document.DataFields = {name, title};
    S::MotionTemplateSettings settings;
    settings.manualRows = {{{L"Name", L"Ada"}, {L"Other", L"dropped"}}, {{L"Title", L"Chair"}}};
    settings.manualSelectedRow = 0;
    bool resolved = false;
    EXPECT_TRUE(S::ApplyMotionTemplateManualData(document, settings, nullptr, 0, resolved).Succeeded());
    EXPECT_TRUE(resolved);
    EXPECT_EQ(settings.templateFieldValues, (S::MotionTemplateTextPairs{{L"Name", L"Ada"}, {L"Title", L""}}));
    // Row 7 of two becomes row 1. The values are rebuilt from that row, so "Ada" from the earlier
    // call does not linger under Name.
    settings.manualSelectedRow = 7;
    S::ApplyMotionTemplateManualData(document, settings, nullptr, 0, resolved);
    EXPECT_EQ(settings.templateFieldValues, (S::MotionTemplateTextPairs{{L"Name", L""}, {L"Title", L"Chair"}}))
        << "the row is clamped to the last";
}

TEST(MotionTickerClock, ScrollsWhilePlayingAndRestartsOnNewText)
{
    M::MotionTickerPlaybackClock clock;
    // The first update merely sets the starting time; each later second adds 50.
    const double distances[] = {0, 50, 100};
    for (int step = 0; step < 3; ++step)
    {
        clock.Update(1.0 + step, false, 50, false, L"news");
        EXPECT_EQ(clock.distance, distances[step]);
    }
    // The clock also keeps 3.0 as its last time. Had it gone back to 1.5, the next update would
    // add 2.5 seconds, or 125, where 50 is expected.
    clock.Update(1.5, false, 50, false, L"news");
    EXPECT_EQ(clock.distance, 100) << "time never runs backwards";
    clock.Update(4.0, true, 50, false, L"news");
    EXPECT_EQ(clock.distance, 150) << "the pause applies from this update on";
    clock.Update(5.0, false, 50, false, L"news");
    EXPECT_EQ(clock.distance, 150);
    // Playing time still grows at speed 0: two seconds up to 3.0, one up to 4.0, none during the
    // pause, and one up to 6.0 make 4.
    clock.Update(6.0, false, -5, false, L"news");
    EXPECT_EQ(clock.playingSeconds, 4.0);
    EXPECT_EQ(clock.distance, 150) << "a negative speed counts as 0";
    clock.Update(7.0, false, 50, false, L"other");
    EXPECT_EQ(clock.distance, 0.0);
    EXPECT_EQ(clock.playingSeconds, 0.0);

    // Time 0 differs from the small step back above: it is taken over as the new last time.
    clock.Update(0.0, false, 50, false, L"other");
    EXPECT_FALSE(clock.lastText.empty());
    EXPECT_EQ(clock.lastTimeSeconds, 0.0) << "0 after later times restarts";
}

TEST(MotionTickerClock, AppendModePublishesEachNewText)
{
    M::MotionTickerPlaybackClock clock;
    clock.Update(1.0, false, 10, true, L"one");
    // Repeating the same text moves the scroll on but adds no message, so two messages remain
    // after three updates.
    clock.Update(2.0, false, 10, true, L"one");
    clock.Update(3.0, false, 10, true, L"two");
    ASSERT_NE(clock.feed, nullptr);
    EXPECT_EQ(clock.feed->messages.size(), 2u);
    EXPECT_EQ(clock.distance, 20.0) << "the distance keeps growing";
    EXPECT_EQ(clock.feed->messages.back().distance, 20.0);
    // Leaving append mode drops the feed and resets the distance even though the text has not
    // changed.
    clock.Update(4.0, false, 10, false, L"two");
    EXPECT_EQ(clock.feed, nullptr);
    EXPECT_EQ(clock.distance, 0.0);
}

} // namespace
} // namespace Orvex::Tests::MotionSources
