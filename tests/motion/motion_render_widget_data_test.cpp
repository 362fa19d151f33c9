/*
 * Checks how a template node finds the live data it shows, in the order the lookup runs. A key
 * must first name a column of its dataset, then a node's field, name and kind decide its key, and
 * last the key and the settings give the value to draw. Nodes and documents are built by hand
 * through two small helpers, so the cases share no state. Both field lookups hand back pointers
 * into the document's own list, which is why they are compared with addresses of its elements.
 */
#include "runtime/motion/assets/MotionSourceAssets.h"
#include "runtime/motion/render/ApplicationDataColumns.h"
#include "runtime/motion/render/MotionRenderVocabulary.h"
#include "runtime/motion/render/WidgetNodeDataValues.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

namespace M = Orvex::Native::Motion;
namespace I = Orvex::Native::Integrations;
using namespace Orvex::Native::Motion::Sources;
using EK = M::MotionTemplateElementPropertyKey;

// Sets the key and the text alone; the other members of the record keep their defaults.
M::MotionTemplateElementPropertyRecord TextProperty(EK key, std::wstring text)
{
    M::MotionTemplateElementPropertyRecord record;
    record.Key = key;
    record.Text = std::move(text);
    return record;
}

// The name is the parameter that matters here, since a node can be bound to data by its name
// alone. The kind defaults to Text, one that takes a data field.
M::MotionTemplateDocumentNodeRecord Node(std::wstring name, std::wstring kind = L"Text")
{
    M::MotionTemplateDocumentNodeRecord node;
    node.Id = L"node";
    node.Name = std::move(name);
    node.Kind = M::MotionTemplateDocumentNodeKind::Element;
    node.ElementKind = std::move(kind);
    return node;
}

TEST(MotionRenderWidgetData, DataKeysNameAColumnOfTheirDataset)
{
    // A key is a dataset prefix, a dot and a column name. The same column can belong to one
    // dataset and not to another: likes is found under stats but not under chat, while the
    // platform columns are found under both.
    EXPECT_TRUE(I::IsWidgetDataKey(L"chat.message.text"));
    EXPECT_FALSE(I::IsWidgetDataKey(L"chat.statistics.likes"));
    EXPECT_TRUE(I::IsWidgetDataKey(L"stats.statistics.likes"));
    EXPECT_TRUE(I::IsWidgetDataKey(L"chat.platform.name"));
    EXPECT_TRUE(I::IsWidgetDataKey(L"stats.platform.icon"));
    EXPECT_TRUE(I::IsWidgetDataKey(L"events.gift.name"));
    // The prefix is matched with its case, and a prefix with nothing after the dot is no key.
    EXPECT_FALSE(I::IsWidgetDataKey(L"Chat.message.text"));
    EXPECT_FALSE(I::IsWidgetDataKey(L"chat."));
    ASSERT_NE(I::FindApplicationDataColumn(I::ApplicationDataDataset::Events, L"gift.name"), nullptr);
    EXPECT_EQ(I::FindApplicationDataColumn(I::ApplicationDataDataset::Stats, L"message.text"), nullptr);
}

TEST(MotionRenderWidgetData, NodesBindByFieldIdThenByDataFieldKeyThenByName)
{
    M::MotionTemplateDocumentSnapshot document;
    M::MotionTemplateDocumentDataFieldRecord field;
    field.Id = L"f1";
    field.Key = L"score";
    document.DataFields = {field};
    M::MotionTemplateDocumentNodeRecord node = Node(L"plain");
    // The id matches no field, so the lookup has to go on to the DataField property, whose text
    // equals the field's Key.
    node.DataFieldId = L"missing";
    node.Properties = {TextProperty(EK::DataField, L"score")};
    ASSERT_EQ(WidgetNodeDataField(document, node), &document.DataFields[0]);
    EXPECT_EQ(WidgetNodeDataKey(node, WidgetNodeDataField(document, node)), L"score");
    // A name that is itself a data key wins over the key of the bound field, although the field is
    // still found. The name "plain" is no such key, so it gave way to "score" above.
    node.Name = L"chat.message.text";
    EXPECT_EQ(WidgetNodeDataKey(node, WidgetNodeDataField(document, node)), L"chat.message.text");
    // A kind that takes no data field keeps the field's key.
    node.ElementKind = L"Rectangle";
    EXPECT_EQ(WidgetNodeDataKey(node, WidgetNodeDataField(document, node)), L"score");
    // With neither a field nor a usable name the key is empty, not an error.
    EXPECT_EQ(WidgetNodeDataKey(Node(L"plain"), nullptr), L"");
}

TEST(MotionRenderWidgetData, PreviewsShowSamplesOnlyWithTheFallback)
{
    M::MotionTemplateDocumentSnapshot document;
    MotionTemplateSettings preview;
    preview.applicationDataFallback = true;
    struct Case
    {
        const wchar_t* key;
        EK property;
        std::wstring value;
    };
    // The expected value depends on the property asked for as well as on the key. The last case
    // asks for a text column as an image path and gets an empty string even in a preview.
    const Case cases[] = {
        {L"stats.statistics.likes", EK::Text, L"386"},
        {L"stats.channel.name", EK::Text, L"\u2014"},
        {L"chat.record.createdAt", EK::Text, L"1735689600"},
        {L"chat.platform.icon", EK::ImagePath, PlatformChatIconPath(L"YouTube")},
        {L"chat.author.avatar", EK::ImagePath, PlatformChatAvatarPlaceholderPath()},
        {L"chat.message.text", EK::ImagePath, L""},
    };
    for (const Case& c : cases)
    {
        const std::optional<std::wstring> value = WidgetNodeDataValue(document, Node(c.key), preview, c.property);
        ASSERT_TRUE(value.has_value());
        EXPECT_EQ(*value, c.value) << std::wstring(c.key).size();
        // Without the fallback the node still has a value, and that value is empty. The "x" would
        // show up if the result were nullopt instead, which is kept for nodes bound to no data.
        EXPECT_EQ(WidgetNodeDataValue(document, Node(c.key), MotionTemplateSettings{}, c.property).value_or(L"x"), L"");
    }

    // The placeholder text of a text element is no preview value; a real one is.
    M::MotionTemplateDocumentNodeRecord placeholder = Node(L"chat.message.text");
    placeholder.Properties = {TextProperty(EK::Text, L"TextBlock")};
    EXPECT_EQ(WidgetNodeDataValue(document, placeholder, preview, EK::Text), L"Hello, everyone!");
    placeholder.Properties = {TextProperty(EK::Text, L"Hi there")};
    EXPECT_EQ(WidgetNodeDataValue(document, placeholder, preview, EK::Text), L"Hi there");

    // A live value wins; an empty one counts as missing only in a preview.
    preview.templateFieldValues = {{L"stats.statistics.likes", L""}};
    EXPECT_EQ(WidgetNodeDataValue(document, Node(L"stats.statistics.likes"), preview, EK::Text), L"386");
    MotionTemplateSettings live;
    live.templateFieldValues = {{L"stats.statistics.likes", L""}};
    EXPECT_EQ(WidgetNodeDataValue(document, Node(L"stats.statistics.likes"), live, EK::Text), L"");
    live.templateFieldValues = {{L"stats.statistics.likes", L"7"}};
    EXPECT_EQ(WidgetNodeDataValue(document, Node(L"stats.statistics.likes"), live, EK::Text), L"7");
    // A node without a data key gives nullopt, so a caller can tell "not bound" from "bound but
    // empty".
    EXPECT_FALSE(WidgetNodeDataValue(document, Node(L"plain"), live, EK::Text).has_value());
}

TEST(MotionRenderWidgetData, DocumentFieldsMatchByIdOrTrimmedKey)
{
    M::MotionTemplateDocumentSnapshot document;
    M::MotionTemplateDocumentDataFieldRecord upper;
    upper.Id = L"Score";
    upper.Key = L"points";
    M::MotionTemplateDocumentDataFieldRecord lower;
    lower.Id = L"f2";
    lower.Key = L"score";
    document.DataFields = {upper, lower};
    // The padded text does not match the id "Score"; trimmed and compared without regard to case,
    // it matches the key "score" of the second field. The exact text "Score" finds the first field
    // by id, and "score" shows that ids are compared with their case.
    EXPECT_EQ(FindDocumentField(document, L"  Score "), &document.DataFields[1]);
    EXPECT_EQ(FindDocumentField(document, L"Score"), &document.DataFields[0]);
    EXPECT_EQ(FindDocumentField(document, L"score"), &document.DataFields[1]);
    EXPECT_EQ(FindDocumentField(document, L"nothing"), nullptr);
    // The first of two equal names wins, and names are compared with their case, so "A" falls
    // through to the default that was passed in.
    EXPECT_EQ(FieldValue({{L"a", L"1"}, {L"a", L"2"}}, L"a", L"x"), L"1");
    EXPECT_EQ(FieldValue({{L"a", L"1"}}, L"A", L"x"), L"x");
}

} // namespace
