/*
 * Sends property edits to a real session and compares the document before and after. An edit goes
 * in as one command carrying a numeric key, a text value and a node id, and its effect is read
 * back from document snapshots. Keys are numbers on the way in and enum names on the way out, so
 * the two must agree: 18 is read back as Underline and 14 as Text. A second fixture builds its own
 * session with a fake image size reader, so image sizing can be tested without a real picture.
 */
#include "runtime/motion/session/MotionSession.h"
#include "runtime/motion/vocabulary/MotionElementVocabulary.h"
#include "tests/motion/support/MotionSessionFixture.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace
{

using namespace Orvex::Native::Motion;
using Key = MotionTemplateElementPropertyKey;
using Orvex::Tests::MotionSessionTest;

class MotionCommandElementProperty : public MotionSessionTest
{
protected:
    std::wstring LayerId() { return Session().DocumentSnapshot().Nodes.at(0).Id; }
    // Ids are made by the session, so a test has to keep the returned one to address the node
    // later.
    std::wstring Add(const wchar_t* kind, const std::wstring& parent)
    {
        return Session().AddDocumentNode(MotionTemplateDocumentNodeKind::Element, L"", parent, kind).Id;
    }
    // The edit as the host sends it: command 55 with the key in Width.
    MotionResult Edit(std::uint32_t key, std::wstring value, std::wstring node)
    {
        MotionTemplateDocumentCommand command;
        command.Kind = 55;
        command.Width = key;
        command.Value = std::move(value);
        command.Argument = std::move(node);
        return Session().ExecuteDocumentCommand(command);
    }
    // Hands out a copy taken from a fresh snapshot, so it shows the document at the time of the
    // call and does not follow later edits. The id must exist, because the lookup result is
    // dereferenced unchecked.
    MotionTemplateDocumentNodeRecord Node(const std::wstring& id)
    {
        return *FindDocumentNode(Session().DocumentSnapshot(), id);
    }
    // Returns null when the node has no record for the key. A found record is copied into the
    // fixture first, because callers pass the temporary from Node() and a pointer into it would
    // dangle after the statement.
    const MotionTemplateElementPropertyRecord* Property(const MotionTemplateDocumentNodeRecord& node, Key key)
    {
        for (const auto& property : node.Properties)
        {
            if (property.Key == key)
            {
                stored_ = property;
                return &stored_;
            }
        }
        return nullptr;
    }

private:
    // Backs the pointer returned by Property(). There is one slot, so the next successful lookup
    // overwrites what an earlier pointer shows.
    MotionTemplateElementPropertyRecord stored_;
};

TEST_F(MotionCommandElementProperty, ValuesAreCheckedByTheirKeyBeforeAnythingChanges)
{
    const std::wstring text = Add(L"Text", LayerId());
    const std::wstring rectangle = Add(L"Rectangle", LayerId());
    // A row with a null Message is compared by MessageKey alone. An empty MessageKey is still
    // compared, so those rows expect a refusal without a key and with the exact English text.
    struct Case
    {
        std::uint32_t Key;
        const wchar_t* Value;
        std::wstring Node;
        const wchar_t* MessageKey;
        const wchar_t* Message;
    };
    // The user reads the messages without the word "native".
    const Case cases[] = {
        {0, L"1", text, L"", L"Motion Template element property key is outside the MT1 property catalog."},
        {86, L"1", text, L"", L"Motion Template element property key is outside the MT1 property catalog."},
        {42, L"1", text, L"", L"Motion Template element property is not valid for the selected element type."},
        {15, L"Serif", rectangle, L"", L"Motion Template element property is not valid for the selected element type."},
        {14, L"x", LayerId(), L"", L"Motion Template element property update requires a selected element."},
        {14, L"x", L"motion-node-404", L"", L"Motion Template element property update requires a selected element."},
        {4, L"wide", text, L"native.44d44f0c62b72d52", nullptr},
        {4, L"0", text, L"native.4934e66436fcaa86", nullptr},
        {5, L"-3", text, L"native.4934e66436fcaa86", nullptr},
        {18, L"2", text, L"native.8adb250dbdf55c9c", nullptr},
        {85, L"blend", text, L"motion.compositing.invalid", nullptr},
        {74, L"Tertiary", rectangle, L"native.MotionSession.66ffa26571a1", nullptr},
        {43, L"NoSuchField", text, L"", L"Motion Template element data binding references an unknown data field."},
    };
    // The rows mark the edges of what is accepted. Keys 0 and 86 lie outside the catalog while 85
    // is inside it; key 15 is known but does not fit a rectangle; a layer id exists but is no
    // element, and gets the same answer as an unknown id.
    for (const Case& refused : cases)
    {
        SCOPED_TRACE(refused.Key);
        // Taken anew for each row, so a change is blamed on the row that caused it.
        const MotionTemplateDocumentSnapshot before = Session().DocumentSnapshot();
        const MotionResult result = Edit(refused.Key, refused.Value, refused.Node);
        EXPECT_EQ(result.Code, MotionErrorCode::InvalidArgument);
        EXPECT_EQ(result.MessageKey, refused.MessageKey);
        if (refused.Message != nullptr)
        {
            EXPECT_EQ(result.Message, refused.Message);
        }
        const MotionTemplateDocumentSnapshot after = Session().DocumentSnapshot();
        // An unchanged revision covers the whole document, including rows aimed at the rectangle
        // or the layer; the next check looks at the text's properties in detail.
        EXPECT_EQ(after.Revision, before.Revision);
        EXPECT_EQ(FindDocumentNode(after, text)->Properties, FindDocumentNode(before, text)->Properties);
    }
}

TEST_F(MotionCommandElementProperty, AcceptedValuesAreStoredInTheirNormalForm)
{
    const std::wstring text = Add(L"Text", LayerId());
    // Surrounding blanks and letter case do not matter for a boolean: "  Yes " becomes true and
    // "0" becomes false, whereas "2" is refused in the test above.
    ASSERT_FALSE(Edit(18, L"  Yes ", text).Failed());
    EXPECT_TRUE(Property(Node(text), Key::Underline)->Boolean);
    ASSERT_FALSE(Edit(18, L"0", text).Failed());
    EXPECT_FALSE(Property(Node(text), Key::Underline)->Boolean);
    ASSERT_FALSE(Edit(14, L"  Hello \t", text).Failed());
    EXPECT_EQ(Property(Node(text), Key::Text)->Text, L"Hello");
    // Unlike booleans, this value is matched with its case: "Blend" is stored, "blend" is refused.
    ASSERT_FALSE(Edit(85, L"Blend", text).Failed());
    EXPECT_EQ(Property(Node(text), Key::CompositingMode)->Text, L"Blend");
    // A width below one pixel is stored as given while the box keeps at least one.
    ASSERT_FALSE(Edit(4, L"0.5", text).Failed());
    EXPECT_DOUBLE_EQ(Property(Node(text), Key::Width)->Number, 0.5);
    EXPECT_DOUBLE_EQ(Node(text).Width, 1.0);
}

TEST_F(MotionCommandElementProperty, DataBindingFollowsTheFieldAndItsDefault)
{
    const std::wstring text = Add(L"Text", LayerId());
    ASSERT_FALSE(Session().AddDataField(L"Headline", L"old").Failed());
    // The new field is the last in the list. It is copied because its id is needed after further
    // edits.
    const MotionTemplateDocumentDataFieldRecord field = Session().DocumentSnapshot().DataFields.back();
    // Named by its id, the field is stored by its key.
    ASSERT_FALSE(Edit(43, field.Id, text).Failed());
    EXPECT_EQ(Node(text).DataFieldId, field.Id);
    EXPECT_EQ(Property(Node(text), Key::DataField)->Text, L"Headline");
    // The bound field's default follows the text.
    ASSERT_FALSE(Edit(14, L"Breaking", text).Failed());
    // The default went from "old" to "Breaking" through an edit of the element's text, not of the
    // field.
    EXPECT_EQ(Session().DocumentSnapshot().DataFields.back().DefaultValue, L"Breaking");
    // An empty value unbinds. The node's field id is cleared, but the property record stays with
    // empty text, which is why the record is asserted to exist before it is read.
    ASSERT_FALSE(Edit(43, L"", text).Failed());
    EXPECT_TRUE(Node(text).DataFieldId.empty());
    ASSERT_NE(Property(Node(text), Key::DataField), nullptr);
    EXPECT_TRUE(Property(Node(text), Key::DataField)->Text.empty());
    ASSERT_FALSE(Edit(14, L"Unbound", text).Failed());
    // With the binding gone the text edit no longer reaches the field, so "Breaking" remains
    // instead of "Unbound".
    EXPECT_EQ(Session().DocumentSnapshot().DataFields.back().DefaultValue, L"Breaking");
}

TEST_F(MotionCommandElementProperty, LockedElementsAndTheirChildrenAreNotEdited)
{
    ASSERT_FALSE(Session().GroupDocumentNodes(L"Group", Add(L"Text", LayerId())).Failed());
    const MotionTemplateDocumentSnapshot document = Session().DocumentSnapshot();
    // Grouping leaves the new group selected, and this is how its id is found.
    const std::wstring group = document.SelectedNodeId;
    std::wstring child;
    // Finds the text through its new parent, since the id returned by Add() was passed straight on
    // and not kept.
    for (const auto& node : document.Nodes)
    {
        if (node.ParentId == group)
            child = node.Id;
    }
    // Only the group is locked; the refusal below therefore comes from the lock of a parent.
    ASSERT_FALSE(Session().ToggleDocumentNodeLock(group).Failed());
    EXPECT_EQ(Edit(14, L"x", child).MessageKey, L"native.4d12cea2b32c026a");
}

TEST_F(MotionCommandElementProperty, EditsOfOneKeyJoinOneHistoryStep)
{
    const std::wstring text = Add(L"Text", LayerId());
    // Read after the element is added, so that step is not counted.
    const std::uint64_t depth = Session().DiagnosticsSnapshot().UndoDepth;
    ASSERT_FALSE(Edit(14, L"a", text).Failed());
    AdvanceMilliseconds(100);
    ASSERT_FALSE(Edit(14, L"ab", text).Failed());
    // "a" and "ab" for key 14, 100 ms apart, share one step.
    EXPECT_EQ(Session().DiagnosticsSnapshot().UndoDepth, depth + 1);
    AdvanceMilliseconds(100);
    // The pause is again 100 ms but the key changes from 14 to 10, so it is the key that opens the
    // second step.
    ASSERT_FALSE(Edit(10, L"40", text).Failed());
    EXPECT_EQ(Session().DiagnosticsSnapshot().UndoDepth, depth + 2);
}

TEST_F(MotionCommandElementProperty, AnImageSequenceCountsItsFrames)
{
    Orvex::Tests::TemporaryFolder frames;
    // Number 4 is left out on purpose: counting from 0001 stops at the gap and gives 3, although
    // four files exist. The contents are no real images, so the count has to come from the file
    // names.
    for (const char* name : {"shot_0001.png", "shot_0002.png", "shot_0003.png", "shot_0005.png"})
        std::ofstream(frames.Path() / name) << "png";
    const std::wstring sequence = Add(L"Image Sequence", LayerId());
    ASSERT_FALSE(Edit(26, (frames.Path() / "shot_0001.png").wstring(), sequence).Failed());
    EXPECT_DOUBLE_EQ(Property(Node(sequence), Key::ImageSequenceFrameCount)->Number, 3);
    // Clearing the source resets the count to 0, which also sets up the next case: keeping 0 would
    // break the minimum, so it becomes 1.
    ASSERT_FALSE(Edit(26, L"", sequence).Failed());
    EXPECT_DOUBLE_EQ(Property(Node(sequence), Key::ImageSequenceFrameCount)->Number, 0);
    // A package reference keeps the count, at least one.
    ASSERT_FALSE(Edit(26, L"assets/asset-1.png", sequence).Failed());
    EXPECT_DOUBLE_EQ(Property(Node(sequence), Key::ImageSequenceFrameCount)->Number, 1);
    EXPECT_EQ(Edit(26, (frames.Path() / "none_0001.png").wstring(), sequence).MessageKey, L"native.62004b699b971310");
}

// A session whose image size reader answers 40000 x 1000 for every file.
class MotionCommandElementImage : public testing::Test
{
protected:
    MotionCommandElementImage()
    {
        // Set before the session is built, so that user data it looks up through this variable
        // falls inside the temporary folder.
        environment_.Set("XDG_DATA_HOME", (folder_.Path() / "data").string());
        MotionSessionConfig config;
        config.ReadImageDimensions =
            [](const std::filesystem::path&, std::uint32_t& width, std::uint32_t& height, std::wstring&)
        {
            width = 40000;
            height = 1000;
            return true;
        };
        session_ = std::make_unique<MotionSession>(std::move(config));
    }

    // Members are destroyed in reverse order: the session goes first, while its environment and
    // folder still exist.
    Orvex::Tests::TemporaryFolder folder_;
    Orvex::Tests::ScopedEnvironment environment_;
    std::unique_ptr<MotionSession> session_;
};

TEST_F(MotionCommandElementImage, AnImageSizesItsNodeUpTo32768)
{
    const std::wstring layer = session_->DocumentSnapshot().Nodes.at(0).Id;
    const std::wstring image =
        session_->AddDocumentNode(MotionTemplateDocumentNodeKind::Element, L"", layer, L"Image").Id;
    const MotionTemplateDocumentNodeRecord before = *FindDocumentNode(session_->DocumentSnapshot(), image);
    // The file is never created. The injected reader ignores the path and reports a size, which is
    // all this edit needs.
    ASSERT_FALSE(session_->UpdateSelectedElementProperty(26, (folder_.Path() / "wide.png").wstring(), image).Failed());
    const MotionTemplateDocumentNodeRecord after = *FindDocumentNode(session_->DocumentSnapshot(), image);
    // Each side is limited on its own: 40000 is cut to 32768 while 1000 stays. Scaling in
    // proportion would have given a height of 819.2.
    EXPECT_DOUBLE_EQ(after.Width, 32768);
    EXPECT_DOUBLE_EQ(after.Height, 1000);
    // The size changes from the top left corner; the node is not centred again around its old
    // middle.
    EXPECT_DOUBLE_EQ(after.X, before.X);
    EXPECT_DOUBLE_EQ(after.Y, before.Y);
    EXPECT_DOUBLE_EQ(ElementNumberOr(after, MotionTemplateElementPropertyKey::Width, 0), 32768);
}

} // namespace
