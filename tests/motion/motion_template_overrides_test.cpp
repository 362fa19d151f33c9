/*
 * Checks that flat override settings are written into a motion template document, and that bad
 * ones are refused with a reason. Small builders turn an index, a node id, a property key and a
 * value into the records that ApplyTemplateOverrides reads, and WithCount puts the element count
 * in front of them. Each test takes a fresh Document(), has the settings applied to it in place,
 * and then compares the document, the result or the reported fault. The tests read properties by
 * position, so the order in which Document() lists them matters.
 */
#include "runtime/motion/assets/MotionTemplateOverrides.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native;
using namespace Orvex::Native::Motion;
using Key = MotionTemplateElementPropertyKey;
using Fault = Sources::MotionTemplateOverrideFault;
using Settings = std::vector<Core::SourceSettingRecord>;

Core::SourceSettingRecord Int(std::wstring key, std::int64_t value)
{
    return {std::move(key), Core::SettingValue::Int64(value)};
}

Core::SourceSettingRecord Text(std::wstring key, std::wstring value)
{
    return {std::move(key), Core::SettingValue::Text(std::move(value))};
}

// Element override `index` of the node, setting the property key to the value.
Settings ElementOverride(int index, std::wstring nodeId, std::uint32_t key, std::wstring value)
{
    // Index 4 gives templateOverride.element.4.nodeId, .key and .value. An entry is read only if
    // its index lies below the count that WithCount adds.
    const std::wstring prefix = L"templateOverride.element." + std::to_wstring(index) + L".";
    return {Text(prefix + L"nodeId", std::move(nodeId)), Int(prefix + L"key", key),
            Text(prefix + L"value", std::move(value))};
}

MotionTemplateElementPropertyRecord Property(Key key, std::uint32_t kind, double number = 0.0, std::wstring text = {})
{
    MotionTemplateElementPropertyRecord property;
    property.Key = key;
    property.ValueKind = kind;
    property.Number = number;
    property.Text = std::move(text);
    return property;
}

// X and Width are held twice, in the node's own fields and in its property list, so a test can see
// whether an override reaches both. Tests rely on the positions: 0 is X, 1 is Width, 4 is
// AutoSize, 5 is Text and 6 is FillBrandColor.
MotionTemplateDocumentSnapshot Document()
{
    MotionTemplateDocumentSnapshot document;
    MotionTemplateDocumentNodeRecord node;
    node.Id = L"box";
    node.Kind = MotionTemplateDocumentNodeKind::Element;
    node.X = 1;
    node.Width = 100;
    node.Properties = {
        Property(Key::X, kMotionElementValueNumber, 1),
        Property(Key::Width, kMotionElementValueNumber, 100),
        Property(Key::Height, kMotionElementValueNumber, 50),
        Property(Key::RotationZ, kMotionElementValueNumber, 0),
        Property(Key::AutoSize, kMotionElementValueBoolean),
        Property(Key::Text, kMotionElementValueText, 0, L"old"),
        Property(Key::FillBrandColor, kMotionElementValueText, 0, L"No"),
    };
    document.Nodes.push_back(node);
    MotionTemplateDocumentEffectRecord effect;
    effect.Id = L"fill";
    effect.Properties = {{MotionTemplateEffectPropertyKey::Color, L"#FF0000"}};
    document.Effects.push_back(effect);
    return document;
}

// The count is passed apart from the entries, so a test can announce more or fewer entries than
// the settings hold.
Settings WithCount(Settings settings, std::int64_t count)
{
    settings.insert(settings.begin(), Int(L"templateOverride.element.count", count));
    return settings;
}

TEST(MotionPackageTemplateOverrides, ElementValuesAreStoredByTheirKindAndGeometryFollows)
{
    MotionTemplateDocumentSnapshot document = Document();
    Settings settings;
    // Key 1 lands in X, 4 in Width and 8 in RotationZ. The padded node id, number and flag must
    // still be understood, while the padded text has to arrive with its spaces.
    for (const auto& part :
         {ElementOverride(0, L" box ", 1, L" 12.5 "), ElementOverride(1, L"box", 4, L"240"),
          ElementOverride(2, L"box", 8, L"-30"),
          ElementOverride(3, L"box", static_cast<std::uint32_t>(Key::AutoSize), L" YES "),
          ElementOverride(4, L"box", static_cast<std::uint32_t>(Key::Text), L" new text "),
          ElementOverride(5, L"box", static_cast<std::uint32_t>(Key::FillBrandColor), L"Primary Text")})
        settings.insert(settings.end(), part.begin(), part.end());
    settings = WithCount(settings, 6);
    settings.push_back(Int(L"templateOverride.effect.count", 1));
    settings.push_back(Text(L"templateOverride.effect.0.effectId", L"fill"));
    settings.push_back(
        Int(L"templateOverride.effect.0.key", static_cast<std::int64_t>(MotionTemplateEffectPropertyKey::Color)));
    // An effect's value is stored as it comes: this text is no colour, yet the Color property
    // takes it.
    settings.push_back(Text(L"templateOverride.effect.0.value", L"not checked here"));
    // A later duplicate of a key is never seen.
    settings.push_back(Text(L"templateOverride.element.4.value", L"ignored"));

    // Starts at a failing value, so the later check for None shows that a successful call writes
    // the fault too.
    Fault fault = Fault::Malformed;
    ASSERT_FALSE(Sources::ApplyTemplateOverrides(settings, document, &fault).Failed());
    EXPECT_EQ(fault, Fault::None);
    const MotionTemplateDocumentNodeRecord& node = document.Nodes.front();
    EXPECT_EQ(node.Properties[0].Number, 12.5);
    EXPECT_EQ(node.X, 12.5);
    EXPECT_EQ(node.Properties[1].Number, 240);
    EXPECT_EQ(node.Width, 240);
    EXPECT_EQ(node.RotationDegrees, -30);
    EXPECT_TRUE(node.Properties[4].Boolean);
    EXPECT_EQ(node.Properties[5].Text, L" new text ");
    EXPECT_EQ(node.Properties[6].Text, L"Primary Text");
    EXPECT_EQ(document.Effects.front().Properties.front().Text, L"not checked here");
}

TEST(MotionPackageTemplateOverrides, MalformedOverridesFailWithTheirReason)
{
    const auto visible = static_cast<std::uint32_t>(Key::AutoSize);
    const auto brand = static_cast<std::uint32_t>(Key::FillBrandColor);
    // Numbers that read well but give a zero or negative size report Dimensions, and an unlisted
    // brand name reports BrandColor; the other cases report Malformed. Key 2 fails because the
    // node in Document() has no such property. A count of 2 with only entry 0 present fails
    // because entry 1 cannot be found.
    const struct
    {
        const char* Name;
        Settings Overrides;
        Fault Reason;
    } cases[] = {
        {"missing node", WithCount(ElementOverride(0, L"gone", 1, L"1"), 1), Fault::Malformed},
        {"key below 1", WithCount(ElementOverride(0, L"box", 0, L"1"), 1), Fault::Malformed},
        {"property the node lacks", WithCount(ElementOverride(0, L"box", 2, L"1"), 1), Fault::Malformed},
        {"flag that does not read", WithCount(ElementOverride(0, L"box", visible, L"maybe"), 1), Fault::Malformed},
        {"number with a unit", WithCount(ElementOverride(0, L"box", 1, L"12px"), 1), Fault::Malformed},
        {"infinite number", WithCount(ElementOverride(0, L"box", 1, L"inf"), 1), Fault::Malformed},
        {"zero width", WithCount(ElementOverride(0, L"box", 4, L"0"), 1), Fault::Dimensions},
        {"negative height", WithCount(ElementOverride(0, L"box", 5, L"-2"), 1), Fault::Dimensions},
        {"unknown brand colour", WithCount(ElementOverride(0, L"box", brand, L"Tertiary"), 1), Fault::BrandColor},
        {"count above 8192", WithCount({}, 8193), Fault::Malformed},
        {"negative count", WithCount({}, -1), Fault::Malformed},
        {"count beyond the entries", WithCount(ElementOverride(0, L"box", 1, L"3"), 2), Fault::Malformed},
        {"effect that is missing",
         {Int(L"templateOverride.effect.count", 1), Text(L"templateOverride.effect.0.effectId", L"gone"),
          Int(L"templateOverride.effect.0.key", 2), Text(L"templateOverride.effect.0.value", L"#000000")},
         Fault::Malformed},
        {"effect property that is missing",
         {Int(L"templateOverride.effect.count", 1), Text(L"templateOverride.effect.0.effectId", L"fill"),
          Int(L"templateOverride.effect.0.key", 3), Text(L"templateOverride.effect.0.value", L"1")},
         Fault::Malformed},
    };
    for (const auto& item : cases)
    {
        MotionTemplateDocumentSnapshot document = Document();
        Fault fault = Fault::None;
        const MotionResult result = Sources::ApplyTemplateOverrides(item.Overrides, document, &fault);
        EXPECT_EQ(result.Code, MotionErrorCode::InvalidArgument) << item.Name;
        // The message is the same for each case, so only the fault tells the reasons apart.
        EXPECT_EQ(result.Message, L"Platform Chat template settings are invalid.") << item.Name;
        EXPECT_EQ(fault, item.Reason) << item.Name;
    }
}

TEST(MotionPackageTemplateOverrides, CountsOfAnotherKindOrZeroApplyNothing)
{
    // The node "gone" does not exist, so reading either entry would fail. A count of 0 hides the
    // entry, and a count stored as text is treated as no count at all.
    for (const Settings& settings :
         {Settings{}, WithCount(ElementOverride(0, L"gone", 1, L"1"), 0),
          Settings{Text(L"templateOverride.element.count", L"1"), Text(L"templateOverride.element.0.nodeId", L"gone")}})
    {
        MotionTemplateDocumentSnapshot document = Document();
        // The fault argument is left out here; a caller that does not need the reason may do so.
        EXPECT_FALSE(Sources::ApplyTemplateOverrides(settings, document).Failed());
        EXPECT_EQ(document.Nodes, Document().Nodes);
        EXPECT_EQ(document.Effects, Document().Effects);
    }
}

} // namespace
