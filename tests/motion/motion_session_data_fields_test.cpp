/*
 * Exercises the data fields of a motion session's document: how elements are offered as fields,
 * how fields are added, bound, updated, hidden and removed, and which requests are refused. Each
 * test drives the fixture's session and then reads a new snapshot, because a snapshot copied
 * earlier does not follow later edits. The link between element and field is checked from both
 * ends, the node's DataFieldId and the element's DataField text property, since the two can
 * differ. Refusals are told apart by message key or message, and the state is compared afterwards
 * to show that nothing changed.
 */
#include "runtime/motion/session/MotionSession.h"
#include "runtime/motion/vocabulary/MotionElementVocabulary.h"
#include "tests/motion/support/MotionSessionFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Motion;
using Orvex::Tests::MotionSessionTest;
using Kind = MotionTemplateDocumentNodeKind;
using ElementKey = MotionTemplateElementPropertyKey;

class MotionSessionDataFields : public MotionSessionTest
{
protected:
    // New nodes are parented to the document's first node. With an empty document, at(0) throws
    // instead of reading past the end.
    std::wstring LayerId() { return Session().DocumentSnapshot().Nodes.at(0).Id; }
    // An element added the way the add-element command does: named, then exposed.
    std::wstring AddExposed(const wchar_t* kind, const wchar_t* name = L"")
    {
        // An empty name asks the session for the next free one, while a given name is passed on as
        // it is, so a test can create two elements called Title. The returned reference is good
        // until another node is added, so the Id is copied out first.
        MotionTemplateDocumentNodeRecord& node = Session().AddDocumentNode(
            Kind::Element, *name == 0 ? Session().NextDocumentNodeName(kind) : std::wstring(name), LayerId(), kind);
        EXPECT_FALSE(Session().ExposeDocumentNodeData(node).Failed());
        return node.Id;
    }
    MotionTemplateDocumentNodeRecord Node(const std::wstring& id)
    {
        // The snapshot is kept in a local because FindDocumentNode points into it; the record is
        // copied out before it goes away. The id must name an existing node.
        const MotionTemplateDocumentSnapshot document = Session().DocumentSnapshot();
        return *FindDocumentNode(document, id);
    }
    MotionTemplateDocumentDataFieldRecord Field(const std::wstring& id)
    {
        for (const MotionTemplateDocumentDataFieldRecord& field : Session().DocumentSnapshot().DataFields)
        {
            if (field.Id == id)
                return field;
        }
        // An unknown id yields a default record, so a comparison with an expected key fails the
        // test instead of crashing it.
        return {};
    }
    std::wstring DataFieldProperty(const std::wstring& nodeId)
    {
        const MotionTemplateDocumentNodeRecord node = Node(nodeId);
        for (const MotionTemplateElementPropertyRecord& property : node.Properties)
        {
            if (property.Key == ElementKey::DataField)
                return property.Text;
        }
        // The marker separates an element without the property from one whose property is present
        // but empty.
        return L"<none>";
    }
    std::size_t UndoDepth() { return Session().DiagnosticsSnapshot().UndoDepth; }
};

TEST_F(MotionSessionDataFields, NewElementsOfferTheirContentUnderUniqueKeys)
{
    const std::wstring first = AddExposed(L"Text", L"Title");
    // The repeated name is deliberate: the second field is moved on to Title 1, and the element's
    // own property has to receive that changed key too.
    const std::wstring second = AddExposed(L"Text", L"Title");
    const std::wstring image = AddExposed(L"Image");
    const std::wstring qr = AddExposed(L"QR Code");
    const std::wstring shape = AddExposed(L"Rectangle");
    const MotionTemplateDocumentSnapshot document = Session().DocumentSnapshot();
    ASSERT_EQ(document.DataFields.size(), 4u) << "a rectangle offers nothing";
    EXPECT_EQ(document.DataFields[0].Key, L"Title");
    EXPECT_EQ(document.DataFields[1].Key, L"Title 1");
    EXPECT_EQ(DataFieldProperty(second), L"Title 1");
    EXPECT_EQ(document.DataFields[2].Kind, L"Image");
    // The field's default is taken from the element's own content, here the image path it was
    // created with.
    EXPECT_EQ(document.DataFields[2].DefaultValue, ElementTextOr(Node(image), ElementKey::ImagePath, {}));
    EXPECT_EQ(document.DataFields[3].Kind, L"Text");
    // Orders count from 0 and ids from 1, both in order of creation, so the third field has order
    // 2 and the id motion-data-field-3.
    for (std::size_t index = 0; index < 4; ++index)
    {
        EXPECT_EQ(document.DataFields[index].Order, index);
        EXPECT_TRUE(document.DataFields[index].Exposed);
        EXPECT_EQ(document.DataFields[index].Id, L"motion-data-field-" + std::to_wstring(index + 1));
    }
    EXPECT_EQ(Node(first).DataFieldId, document.DataFields[0].Id);
    EXPECT_TRUE(Node(shape).DataFieldId.empty());
    (void)qr;

    // A lower-case key already present counts as taken.
    const std::wstring lower = AddExposed(L"Text", L"caption");
    const std::wstring upper = AddExposed(L"Text", L"Caption");
    // The suffix is added to the name as asked for, giving Caption 1 and not caption 1.
    EXPECT_EQ(Field(Node(upper).DataFieldId).Key, L"Caption 1");
    (void)lower;

    // Exposing an element bound to an existing field reuses that field.
    const std::wstring field = Node(first).DataFieldId;
    const std::size_t count = Session().DocumentSnapshot().DataFields.size();
    // This reference is held across the bind and toggle calls, which works because neither of them
    // adds a node.
    MotionTemplateDocumentNodeRecord& other = Session().AddDocumentNode(Kind::Element, L"Other", LayerId(), L"Image");
    ASSERT_FALSE(Session().BindSelectedNodeData(field, other.Id).Failed());
    ASSERT_FALSE(Session().ToggleDataFieldVisibility(field).Failed());
    ASSERT_FALSE(Session().ExposeDocumentNodeData(other).Failed());
    EXPECT_EQ(Session().DocumentSnapshot().DataFields.size(), count);
    // The kind follows the element exposed last, an image, while the key stays Title although that
    // element is called Other.
    EXPECT_EQ(Field(field).Kind, L"Image");
    EXPECT_TRUE(Field(field).RuntimeVisible);
    EXPECT_EQ(Field(field).Key, L"Title");
}

TEST_F(MotionSessionDataFields, TheSubtitleTemplateGetsNoFieldForNewElements)
{
    ASSERT_FALSE(Session().ResetSubtitleTemplateDocument(L"", 0, 0).Failed());
    const std::size_t fields = Session().DocumentSnapshot().DataFields.size();
    MotionTemplateDocumentNodeRecord& node =
        Session().AddDocumentNode(Kind::Element, L"Extra", Session().DocumentSnapshot().Nodes.at(0).Id, L"Text");
    // Exposing is no error here: it succeeds and adds nothing. The template brings a field of its
    // own, so the count is compared with its starting value and not with zero.
    ASSERT_FALSE(Session().ExposeDocumentNodeData(node).Failed());
    EXPECT_EQ(Session().DocumentSnapshot().DataFields.size(), fields);
}

TEST_F(MotionSessionDataFields, AddingRemovingAndTogglingKeepOrdersWithoutGaps)
{
    // A key made of blanks falls back to Field, and the name follows the key. A field added this
    // way is runtime visible but not Exposed, unlike one made by exposing an element.
    ASSERT_FALSE(Session().AddDataField(L"   ", L"value").Failed());
    MotionTemplateDocumentDataFieldRecord field = Session().DocumentSnapshot().DataFields.back();
    EXPECT_EQ(field.Key, L"Field");
    EXPECT_EQ(field.Name, L"Field");
    EXPECT_EQ(field.SourceName, L"Runtime");
    EXPECT_EQ(field.DefaultValue, L"value");
    EXPECT_TRUE(field.RuntimeVisible);
    EXPECT_FALSE(field.Exposed);
    ASSERT_FALSE(Session().AddDataField(L"Field", L"").Failed());
    ASSERT_FALSE(Session().AddDataField(L"Last", L"").Failed());

    // Orders 0, 5 and 9; removing the middle one leaves 0 and 1.
    const std::wstring middle = Session().DocumentSnapshot().DataFields[1].Id;
    const std::wstring text = Session().AddDocumentNode(Kind::Element, L"", LayerId(), L"Text").Id;
    MotionTemplateDocumentSnapshot document = Session().DocumentSnapshot();
    // Editing the copy changes nothing in the session until AdoptReadDocument takes it in. The
    // binding is written to both the node and its property, so that removal can be seen to clear
    // only the node's side.
    document.DataFields[1].Order = 5;
    document.DataFields[2].Order = 9;
    FindDocumentNode(document, text)->DataFieldId = middle;
    UpsertElementProperty(FindDocumentNode(document, text)->Properties,
                          ElementTextProperty(ElementKey::DataField, L"Field"));
    ASSERT_FALSE(Session().AdoptReadDocument(document, {}).Failed());
    ASSERT_FALSE(Session().RemoveDataField(middle).Failed());
    document = Session().DocumentSnapshot();
    ASSERT_EQ(document.DataFields.size(), 2u);
    EXPECT_EQ(document.DataFields[0].Order, 0u);
    EXPECT_EQ(document.DataFields[1].Order, 1u);
    EXPECT_TRUE(Node(text).DataFieldId.empty());
    EXPECT_EQ(DataFieldProperty(text), L"Field") << "the property keeps the old key";

    const std::wstring id = document.DataFields[0].Id;
    // Two calls go from visible to hidden and back, which shows a flip and not a fixed value.
    ASSERT_FALSE(Session().ToggleDataFieldVisibility(id).Failed());
    EXPECT_FALSE(Field(id).RuntimeVisible);
    ASSERT_FALSE(Session().ToggleDataFieldVisibility(id).Failed());
    EXPECT_TRUE(Field(id).RuntimeVisible);

    const std::size_t depth = UndoDepth();
    // An empty id gets the same answer as an unknown one. None of these refusals may record an
    // undo step, hence the depth taken beforehand.
    EXPECT_EQ(Session().RemoveDataField(L"missing").MessageKey, L"native.0f59acf4a98f5b14");
    EXPECT_EQ(Session().RemoveDataField(L"").MessageKey, L"native.0f59acf4a98f5b14");
    EXPECT_EQ(Session().ToggleDataFieldVisibility(L"missing").MessageKey, L"native.MotionSession.4d78037e8826");
    EXPECT_EQ(Session().UpdateDataField(L"missing", L"a", L"b").MessageKey, L"native.MotionSession.b7b51c78c148");
    EXPECT_EQ(UndoDepth(), depth);
}

TEST_F(MotionSessionDataFields, UpdatingAKeyRewritesTheBoundElementsProperty)
{
    const std::wstring text = AddExposed(L"Text", L"Name");
    const std::wstring field = Node(text).DataFieldId;
    const std::wstring group = Session().AddDocumentNode(Kind::Group, L"", LayerId(), L"").Id;
    // The group shares the field with the text element, so one key change meets two bound nodes,
    // of which only the element has a property to rewrite.
    ASSERT_FALSE(Session().BindSelectedNodeData(field, group).Failed());
    // The key is trimmed before it is stored, so field and property both hold Speaker, and Name is
    // overwritten along with it.
    ASSERT_FALSE(Session().UpdateDataField(field, L"  Speaker ", L"Ada").Failed());
    EXPECT_EQ(Field(field).Key, L"Speaker");
    EXPECT_EQ(Field(field).Name, L"Speaker");
    EXPECT_EQ(Field(field).DefaultValue, L"Ada");
    EXPECT_EQ(DataFieldProperty(text), L"Speaker");
    EXPECT_EQ(DataFieldProperty(group), L"<none>") << "a group gets no property";
}

TEST_F(MotionSessionDataFields, ExposingAndBindingRespectLocksAndTheSelection)
{
    const std::wstring element = Session().AddDocumentNode(Kind::Element, L"", LayerId(), L"Rectangle").Id;
    // A read document may hold an unnamed node.
    MotionTemplateDocumentSnapshot document = Session().DocumentSnapshot();
    FindDocumentNode(document, element)->Name.clear();
    ASSERT_FALSE(Session().AdoptReadDocument(document, {}).Failed());
    // ExposeDocumentNodeData passes a rectangle over, but this explicit request gives it a field.
    // With no node name to draw on, the key becomes Field.
    ASSERT_FALSE(Session().ExposeSelectedNodeData(element).Failed());
    const std::wstring field = Node(element).DataFieldId;
    EXPECT_EQ(Field(field).Key, L"Field");
    EXPECT_EQ(Field(field).SourceName, L"Selected Element");
    EXPECT_TRUE(Field(field).Exposed);
    const std::size_t fields = Session().DocumentSnapshot().DataFields.size();
    ASSERT_FALSE(Session().ExposeSelectedNodeData(element).Failed());
    EXPECT_EQ(Session().DocumentSnapshot().DataFields.size(), fields) << "exposing again reuses the field";

    const std::wstring group = Session().AddDocumentNode(Kind::Group, L"", LayerId(), L"").Id;
    const std::wstring inside = Session().AddDocumentNode(Kind::Element, L"", group, L"Text").Id;
    // Only the group is locked, yet the element inside it is refused below: a lock on a parent
    // also covers exposing and binding its child.
    ASSERT_FALSE(Session().ToggleDocumentNodeLock(group).Failed());
    const MotionTemplateDocumentSnapshot before = Session().DocumentSnapshot();
    EXPECT_EQ(Session().ExposeSelectedNodeData(inside).MessageKey, L"native.MotionSession.12e074c57076");
    EXPECT_EQ(Session().BindSelectedNodeData(field, inside).MessageKey, L"native.MotionSession.4bc9d9748779");
    EXPECT_EQ(Session().BindSelectedNodeData(L"", element).MessageKey, L"native.MotionSession.e5e7dc1b906f");
    // Adding a node selects it, so the selection is cleared to leave an empty node id with nothing
    // to refer to.
    Session().SetDocumentSelection(L"", {});
    // With no selection and an unknown field, the node is checked first.
    EXPECT_EQ(Session().BindSelectedNodeData(L"missing", L"").MessageKey, L"native.MotionSession.8a9ebd9ac9c5");
    EXPECT_EQ(Session().ExposeSelectedNodeData(L"").MessageKey, L"native.MotionSession.75360c06e050");
    EXPECT_EQ(Session().DocumentSnapshot().DataFields, before.DataFields);
}

TEST_F(MotionSessionDataFields, TheSubtitleRuntimeTextFieldIsProtected)
{
    ASSERT_FALSE(Session().ResetSubtitleTemplateDocument(L"", 0, 0).Failed());
    const MotionTemplateDocumentSnapshot document = Session().DocumentSnapshot();
    const std::wstring field = document.DataFields.at(0).Id;
    // The reset leaves the subtitle text element selected, so its id can be taken from the
    // selection.
    const std::wstring subtitle = document.SelectedNodeId;
    const std::wstring fixed = SubtitleTemplateFixedDataFailure().Message;
    EXPECT_EQ(Session().AddDataField(L"Extra", L"").Message, fixed);
    EXPECT_EQ(Session().RemoveDataField(field).Message, fixed);
    EXPECT_EQ(Session().ToggleDataFieldVisibility(field).Message, fixed);
    EXPECT_EQ(Session().UpdateDataField(field, L"Other", L"x").Message, fixed);
    EXPECT_EQ(Session().ExposeSelectedNodeData(subtitle).Message, fixed);
    EXPECT_EQ(Session().BindSelectedNodeData(field, subtitle).Message, fixed);
    EXPECT_EQ(Session().DocumentSnapshot().DataFields, document.DataFields);
    // This update passes because the key, once trimmed, is still SubtitleText; only the default
    // value is replaced. The same call with the key Other was refused above.
    ASSERT_FALSE(Session().UpdateDataField(field, L" SubtitleText ", L"New words").Failed());
    EXPECT_EQ(Field(field).DefaultValue, L"New words");
    EXPECT_TRUE(MotionDataFieldIsFixedSubtitleRuntimeText(Session().DocumentSnapshot(), field));
}

} // namespace
