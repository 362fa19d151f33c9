// How a document, a delta and a source descriptor become view records: the mappings of
// node kinds and preview states, properties flattened across nodes, parameter arrays of
// each animation, and the fields-only form of a descriptor with its payload estimate.

#include "runtime/abi/views/MotionDocumentView.h"
#include "runtime/abi/views/MotionSourceDescriptorView.h"
#include "runtime/motion/document/MotionDocumentEstimates.h"
#include "runtime/motion/session/MotionSession.h"
#include "runtime/session/ApplicationSession.h"
#include "tests/session/support/session_test_support.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Runtime;
using namespace OrvexSessionTest;
namespace Motion = Orvex::Native::Motion;

// Copies a view into an owned string, one unit at a time up to its length, with no decoding. A
// view with null data and length 0 gives an empty string, because the loop never touches the
// pointer.
std::wstring Text(const OrvexRuntimeTextView& view)
{
    std::wstring text;
    for (std::uint64_t index = 0; index < view.length; ++index)
    {
        text.push_back(static_cast<wchar_t>(view.data[index]));
    }
    return text;
}

// Builds a node whose expected values can be worked out from a property's index: property i gets
// key i + 1, number i + 0.5 and text "text i". The kind arrives as a plain number and is cast, so
// a test can also pass a value such as 7 to see how the mapping falls back.
Motion::MotionTemplateDocumentNodeRecord Node(const wchar_t* id, std::uint32_t kind, std::size_t properties)
{
    Motion::MotionTemplateDocumentNodeRecord node;
    node.Id = id;
    node.Kind = static_cast<Motion::MotionTemplateDocumentNodeKind>(kind);
    node.ZIndex = 3;
    for (std::size_t index = 0; index < properties; ++index)
    {
        Motion::MotionTemplateElementPropertyRecord property;
        property.Key = static_cast<Motion::MotionTemplateElementPropertyKey>(index + 1);
        // The kind says number, yet text and boolean are filled as well, so a test can tell
        // whether they are dropped or carried along.
        property.ValueKind = Motion::kMotionElementValueNumber;
        property.Number = static_cast<double>(index) + 0.5;
        property.Text = L"text " + std::to_wstring(index);
        property.Boolean = true;
        node.Properties.push_back(property);
    }
    return node;
}

// Keeps the owner and the record filled from it in one object, so the record is only read while
// its owner is alive. That also holds for a temporary, which lives until the end of the full
// expression that reads it.
struct FilledSnapshot
{
    OwnedMotionDocumentSnapshot owner;
    OrvexRuntimeMotionTemplateDocumentSnapshot record{};

    explicit FilledSnapshot(Motion::MotionTemplateDocumentSnapshot document)
    {
        // The fill takes its document from the owner, so the document has to be moved in before
        // the call.
        owner.document = std::move(document);
        record.size = sizeof(record);
        PopulateMotionDocumentSnapshot(owner, record);
    }
};

TEST(MotionDocumentView, ADocumentWithoutNodesHasNullArrays)
{
    const FilledSnapshot filled{Motion::MotionTemplateDocumentSnapshot{}};
    const OrvexRuntimeMotionTemplateDocumentSnapshot& record = filled.record;
    // The size was set from sizeof before the fill, so this pins the byte size of the record and
    // shows that the fill leaves it in place.
    EXPECT_EQ(record.size, 384u);
    EXPECT_EQ(record.nodes, nullptr);
    EXPECT_EQ(record.nodeCount, 0u);
    EXPECT_EQ(record.elementProperties, nullptr);
    EXPECT_EQ(record.selectedNodeIds, nullptr);
    EXPECT_EQ(record.storyboards, nullptr);
    EXPECT_EQ(record.documentId.data, nullptr);
    // An empty text still has its own size filled in; only its data pointer stays null.
    EXPECT_EQ(record.documentId.size, 24u);
    // The test sets no dimensions, so 1920 by 1080 are the defaults of a new document passing
    // through.
    EXPECT_EQ(record.width, 1920u);
    EXPECT_EQ(record.height, 1080u);
    // The fill does not set the owner field, even though the record was filled from an owner
    // object.
    EXPECT_EQ(record.owner, nullptr);
}

TEST(MotionDocumentView, NodeKindsAndPreviewStatesAreMapped)
{
    struct Case
    {
        std::uint32_t modelKind;
        std::uint32_t viewKind;
    };
    // Kinds 1, 2 and 3 keep their number. Both 0 and the out-of-range 7 become 2, so 2 is also the
    // fallback.
    const Case kinds[] = {{0, 2}, {1, 1}, {2, 2}, {3, 3}, {7, 2}};
    for (const Case& item : kinds)
    {
        Motion::MotionTemplateDocumentSnapshot document;
        document.Nodes.push_back(Node(L"n", item.modelKind, 0));
        const FilledSnapshot filled{document};
        ASSERT_EQ(filled.record.nodeCount, 1u);
        EXPECT_EQ(filled.record.nodes[0].kind, item.viewKind) << item.modelKind;
        EXPECT_EQ(filled.record.nodes[0].zIndex, 3);
    }

    struct Preview
    {
        bool clockPaused;
        std::int32_t state;
        std::uint32_t view;
    };
    // A paused clock wins over the state: paused with state 0 or 1 gives 3. While the clock runs,
    // 0, 1 and 2 pass through, and values outside that range, here 5 and -1, become 0.
    const Preview previews[] = {{false, 0, 0}, {false, 1, 1}, {false, 2, 2}, {false, 5, 0},
                                {false, -1, 0}, {true, 1, 3}, {true, 0, 3}};
    for (const Preview& item : previews)
    {
        Motion::MotionTemplateDocumentSnapshot document;
        document.MasterClockPaused = item.clockPaused;
        document.PreviewState = item.state;
        EXPECT_EQ(FilledSnapshot{document}.record.previewState, item.view)
            << item.clockPaused << " " << item.state;
    }
}

TEST(MotionDocumentView, PropertiesAreFlattenedInDocumentOrder)
{
    Motion::MotionTemplateDocumentSnapshot document;
    // Three properties on the first node and two on the second give five flattened entries. Each
    // entry names its node, which is how a reader finds the owner again.
    document.Nodes.push_back(Node(L"first", 2, 3));
    document.Nodes.push_back(Node(L"second", 2, 2));
    Motion::MotionTemplateDocumentEffectRecord effect;
    effect.Id = L"shadow";
    effect.NodeId = L"second";
    effect.Order = 4;
    effect.Properties.push_back({Motion::MotionTemplateEffectPropertyKey::Opacity, L"0.5"});
    document.Effects.push_back(effect);
    const FilledSnapshot filled{document};
    const OrvexRuntimeMotionTemplateDocumentSnapshot& record = filled.record;

    ASSERT_EQ(record.elementPropertyCount, 5u);
    const std::wstring owners[] = {L"first", L"first", L"first", L"second", L"second"};
    for (std::size_t index = 0; index < 5; ++index)
    {
        EXPECT_EQ(Text(record.elementProperties[index].nodeId), owners[index]) << index;
    }
    // Index 4 is the second property of the second node, since the first node takes indexes 0 to
    // 2. Its values start over per node: key 1 + 1 = 2, number 1 + 0.5 = 1.5, text "text 1".
    const OrvexRuntimeMotionTemplateElementPropertyView& last = record.elementProperties[4];
    EXPECT_EQ(last.key, 2u);
    EXPECT_EQ(last.valueKind, Motion::kMotionElementValueNumber);
    // All three values travel whatever the kind says.
    EXPECT_EQ(Text(last.text), L"text 1");
    EXPECT_EQ(last.number, 1.5);
    EXPECT_EQ(last.boolean, 1u);

    ASSERT_EQ(record.effectCount, 1u);
    EXPECT_EQ(record.effects[0].order, 4u);
    // The test never sets this flag, so 1 comes from the default of a new effect record.
    EXPECT_EQ(record.effects[0].enabled, 1u);
    ASSERT_EQ(record.effectPropertyCount, 1u);
    // Effect properties go into an array of their own and refer back by effect id, as element
    // properties do by node id.
    EXPECT_EQ(Text(record.effectProperties[0].effectId), L"shadow");
    EXPECT_EQ(record.effectProperties[0].key, 3u);
    EXPECT_EQ(Text(record.effectProperties[0].text), L"0.5");
}

TEST(MotionDocumentView, AnimationsOfAnUnknownPresetHaveNoParameters)
{
    Motion::MotionTemplateDocumentSnapshot document;
    Motion::MotionTemplateDocumentAnimationRecord unknown;
    unknown.Id = L"a1";
    unknown.PresetId = L"no-such-preset";
    Motion::MotionTemplateDocumentAnimationRecord slide;
    slide.Id = L"a2";
    slide.PresetId = L"slide";
    slide.Parameters.push_back({Motion::MotionAnimationParameterKey::Travel, 40.0});
    // The order here fixes the indexes below: 0 is the unknown preset, 1 is the slide.
    document.Animations = {unknown, slide};
    const FilledSnapshot filled{document};
    ASSERT_EQ(filled.record.animationCount, 2u);
    // With no parameters the array is null and its count zero, the same form an empty document
    // gives its arrays.
    EXPECT_EQ(filled.record.animations[0].parameters, nullptr);
    EXPECT_EQ(filled.record.animations[0].parameterCount, 0u);
    ASSERT_EQ(filled.record.animations[1].parameterCount, 1u);
    EXPECT_EQ(filled.record.animations[1].parameters[0].value, 40.0);
    EXPECT_EQ(filled.record.animations[1].parameters[0].hasValue, 1u);
    EXPECT_EQ(filled.record.animations[1].size, 240u);
}

TEST(MotionDocumentView, AnOwnerCanBeFilledAgain)
{
    Motion::MotionTemplateDocumentSnapshot document;
    document.Nodes.push_back(Node(L"only", 2, 2));
    FilledSnapshot filled{document};
    OrvexRuntimeMotionTemplateDocumentSnapshot again{};
    again.size = sizeof(again);
    // Fills a second record from the same owner. Only the new record is read afterwards, because
    // refilling may replace the storage the first one refers to.
    PopulateMotionDocumentSnapshot(filled.owner, again);
    EXPECT_EQ(again.nodeCount, 1u);
    EXPECT_EQ(again.elementPropertyCount, 2u);
    EXPECT_EQ(Text(again.nodes[0].id), L"only");
    // One node id and two property texts make 3. Texts left over from the first fill would raise
    // the count, and so would a separate text for the node id repeated in each property.
    EXPECT_EQ(filled.owner.texts.TextCount(), 3u);
}

TEST(MotionDocumentView, ADeltaRepeatsTheDocumentFieldsItCarries)
{
    OwnedMotionDocumentDelta owner;
    // The delta is written in place through this reference, so the owner already holds all of it
    // when the fill runs.
    Motion::MotionTemplateDocumentDelta& delta = owner.delta;
    delta.DocumentId = L"doc";
    delta.Title = L"Title";
    delta.PackagePath = L"/tmp/doc.zip";
    delta.SelectedNodeId = L"b";
    // The order is deliberately not alphabetical, so reading "a" at index 1 below shows that the
    // selection order is kept.
    delta.SelectedNodeIds = {L"b", L"a"};
    delta.Width = 1280;
    delta.Height = 720;
    delta.HasUnsavedChanges = true;
    delta.Revision = 9;
    // Paused together with state 1 has to come out as preview state 3, the same rule as for a
    // whole document.
    delta.MasterClockPaused = true;
    delta.PreviewState = 1;
    delta.PreviewTargetId = L"anim";
    delta.PreviewTimeSeconds = 1.25;
    delta.SelectionChanged = true;
    delta.PreviewChanged = true;
    delta.Nodes = {Node(L"b", 2, 2)};
    // These ids come out as the removed ones, while the Nodes list above carries full node
    // records.
    delta.NodeIds = {L"gone-1", L"gone-2"};
    delta.AnimationIds = {L"anim-gone"};
    OrvexRuntimeMotionTemplateDocumentDelta record{};
    record.size = sizeof(record);
    PopulateMotionDocumentDelta(owner, record);

    EXPECT_EQ(Text(record.documentId), L"doc");
    EXPECT_EQ(Text(record.title), L"Title");
    EXPECT_EQ(Text(record.packagePath), L"/tmp/doc.zip");
    EXPECT_EQ(Text(record.selectedNodeId), L"b");
    ASSERT_EQ(record.selectedNodeIdCount, 2u);
    EXPECT_EQ(Text(record.selectedNodeIds[1]), L"a");
    EXPECT_EQ(record.width, 1280u);
    EXPECT_EQ(record.height, 720u);
    EXPECT_EQ(record.dirty, 1u);
    EXPECT_EQ(record.revision, 9u);
    EXPECT_EQ(record.previewState, 3u);
    EXPECT_EQ(Text(record.previewTargetId), L"anim");
    EXPECT_EQ(record.previewTimeSeconds, 1.25);
    // Each change flag travels separately: the two set above read 1, and the two left alone read
    // 0.
    EXPECT_EQ(record.documentChanged, 0u);
    EXPECT_EQ(record.selectionChanged, 1u);
    EXPECT_EQ(record.canvasChanged, 0u);
    EXPECT_EQ(record.previewChanged, 1u);
    ASSERT_EQ(record.nodeCount, 1u);
    // Properties of the delta's nodes are flattened as in a snapshot, so the single node
    // contributes its two.
    EXPECT_EQ(record.elementPropertyCount, 2u);
    ASSERT_EQ(record.removedNodeIdCount, 2u);
    EXPECT_EQ(Text(record.removedNodeIds[1]), L"gone-2");
    // No effect ids were given, so this removal list is null while the other two are filled.
    EXPECT_EQ(record.removedEffectIds, nullptr);
    ASSERT_EQ(record.removedAnimationIdCount, 1u);
    EXPECT_EQ(Text(record.removedAnimationIds[0]), L"anim-gone");
    EXPECT_EQ(record.owner, nullptr);
}

class MotionSourceDescriptorView : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Set before the session is built, so that anything it looks up through this variable
        // lands in the temporary folder.
        environment_.Set("XDG_DATA_HOME", (folder_.Path() / "data").string());
        ApplicationSessionTables tables = CoreAndGraphicsRows();
        // The motion rows must be added before the tables are moved into the session; the check
        // below confirms that a motion session came out of it.
        AppendMotionSessionRows(tables);
        session_ = std::make_unique<ApplicationSession>(std::vector<std::wstring>{DatabaseArgument(folder_)},
                                                        std::move(tables));
        ASSERT_NE(session_->MotionSession(), nullptr);
    }
    void TearDown() override
    {
        // The shutdown is started while the session still exists, and only then is the object
        // released.
        session_->BeginDestroy();
        session_.reset();
    }
    // The id of a motion template that has data fields.
    std::wstring TemplateWithFields()
    {
        // An empty id yields the list of templates to choose from. Each is then requested by its
        // value until one succeeds and has fields.
        Motion::MotionSourceDescriptorSnapshot listing;
        // EXPECT is used because the ASSERT macros return without a value and so cannot be used in
        // a function that returns a string.
        EXPECT_TRUE(session_->CopyMotionSourceDescriptor(20, L"", listing).Succeeded());
        for (const Motion::MotionSourceOptionDescriptorRecord& option : listing.Templates)
        {
            Motion::MotionSourceDescriptorSnapshot chosen;
            if (session_->CopyMotionSourceDescriptor(20, option.Value, chosen).Succeeded() && !chosen.Fields.empty())
            {
                return option.Value;
            }
        }
        // An empty result means no template had fields; the caller asserts against it before going
        // on.
        return {};
    }

    // Members are destroyed in reverse order, so the session, declared last, goes before the
    // folder, environment and capture it was set up with.
    Orvex::Tests::TemporaryFolder folder_;
    Orvex::Tests::ScopedEnvironment environment_;
    ScopedCapture capture_;
    std::unique_ptr<ApplicationSession> session_;
};

TEST_F(MotionSourceDescriptorView, FieldsOnlyKeepsTheFieldsAndTheItemLimit)
{
    const std::wstring templateId = TemplateWithFields();
    ASSERT_FALSE(templateId.empty());
    // Read directly from the session as the reference that the view records are compared with.
    Motion::MotionSourceDescriptorSnapshot full;
    ASSERT_TRUE(session_->CopyMotionSourceDescriptor(20, templateId, full).Succeeded());

    OrvexRuntimeMotionSourceDescriptor record{};
    record.size = sizeof(record);
    // Starts at a value other than zero, so the 0 expected below proves that the call wrote it.
    std::size_t payload = 99;
    ASSERT_EQ(PrepareMotionSourceDescriptorView(*session_, 20, templateId, record, true, &payload).code, 0u);
    EXPECT_EQ(payload, 0u);
    EXPECT_EQ(record.sourceType, 20u);
    EXPECT_EQ(record.itemLimit, 16u);
    EXPECT_EQ(record.width, 1920u);
    EXPECT_EQ(record.height, 1080u);
    EXPECT_EQ(record.providerKey.data, nullptr);
    EXPECT_EQ(record.templateName.data, nullptr);
    // One check covers three counts, since their sum is zero when all of these lists are empty.
    EXPECT_EQ(record.templateCount + record.eventCount + record.speechModelCount, 0u);
    EXPECT_EQ(record.document, nullptr);
    ASSERT_EQ(record.fieldCount, full.Fields.size());
    // Index 0 exists because the template was chosen for having at least one field and the counts
    // were just found equal.
    EXPECT_EQ(Text(record.fields[0].key), full.Fields[0].Key);
    EXPECT_EQ(Text(record.fields[0].kind), full.Fields[0].Kind);
    // The record is reused for the next call, so what the last one attached is released first.
    // Every prepare in this test is paired with such a dispose.
    DisposeOwnedRecord<OwnedMotionSourceDescriptor>(&record);

    // The whole descriptor estimates four times its document's payload.
    ASSERT_EQ(PrepareMotionSourceDescriptorView(*session_, 20, templateId, record, false, &payload).code, 0u);
    // The expected value comes from the same estimate function, so this pins the factor of four
    // and not a fixed number of bytes.
    EXPECT_EQ(payload, 4 * Motion::EstimateMotionDocumentPayload(full.Document));
    ASSERT_NE(record.document, nullptr);
    EXPECT_EQ(record.document->nodeCount, full.Document.Nodes.size());
    DisposeOwnedRecord<OwnedMotionSourceDescriptor>(&record);

    // Without a template there is no document, and the estimate is the empty document's.
    ASSERT_EQ(PrepareMotionSourceDescriptorView(*session_, 34, L"", record, false, &payload).code, 0u);
    EXPECT_EQ(record.document, nullptr);
    EXPECT_EQ(payload, 4 * Motion::EstimateMotionDocumentPayload(Motion::MotionTemplateDocumentSnapshot{}));
    DisposeOwnedRecord<OwnedMotionSourceDescriptor>(&record);

    // A grid keeps its own item limit in the fields-only form.
    ASSERT_EQ(PrepareMotionSourceDescriptorView(*session_, 25, L"", record, true, nullptr).code, 0u);
    // The limit depends on the source type: 12 here against 16 for type 20 above. This call also
    // passes null for the payload, which shows that the estimate is optional.
    EXPECT_EQ(record.itemLimit, 12u);
    EXPECT_EQ(record.sourceType, 25u);
    DisposeOwnedRecord<OwnedMotionSourceDescriptor>(&record);
}

} // namespace
