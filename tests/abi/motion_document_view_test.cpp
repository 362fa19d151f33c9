// The designer document, its deltas and motion source descriptors as a host reads them:
// records checked before anything is filled, texts and arrays that point into the
// record's owner, catalogs resolved to their labels, and disposes that leave an empty
// record behind.

#include "orvex/runtime/lifecycle.h"
#include "orvex/runtime/motion.h"
#include "tests/abi/lifecycle_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

using OrvexLifecycleTest::Code;
using OrvexLifecycleTest::Take;

// Contract refusals name the interface, so the wording filter shows its generic text.
constexpr const char16_t* kContract = u"Request could not be completed.";

// Copies a view into a string of its own, so the result outlives the dispose of the record whose
// memory the view points into. A null pointer becomes the empty string, so a comparison with an
// empty text accepts both a null view and one of length 0.
std::u16string Text(const OrvexRuntimeTextView& view)
{
    return view.data == nullptr ? std::u16string() : std::u16string(view.data, view.length);
}

// memset clears the padding as well as the members, and IsEmpty relies on that because it compares
// whole records byte by byte. The record has to be a plain C struct for this. Size is set last,
// since the exports refuse a record that states another one.
template <typename Record> Record Empty()
{
    Record record;
    std::memset(&record, 0, sizeof(record));
    record.size = sizeof(record);
    return record;
}

// Every byte but the size field is zero.
template <typename Record> bool IsEmpty(const Record& record)
{
    // The comparison covers each pointer, count and flag at once, so a single field that a dispose
    // leaves behind makes it fail, without a list of members to keep up to date.
    const Record empty = Empty<Record>();
    return std::memcmp(&record, &empty, sizeof(Record)) == 0;
}

// Adds a helper for each document export to the runtime fixture. A test that calls Snapshot or
// Delta owns the record it gets and has to dispose it, because TearDown only takes care of the
// runtime.
class MotionDocumentView : public OrvexLifecycleTest::LifecycleRuntime
{
protected:
    // Sends the kind and up to three texts; the other fields stay zero or null. A test that needs
    // one of them, such as the property edit further down, fills a record itself.
    OrvexLifecycleTest::Outcome Execute(std::uint32_t kind, const char16_t* target = nullptr,
                                        const char16_t* secondary = nullptr, const char16_t* value = nullptr)
    {
        OrvexRuntimeMotionTemplateDocumentCommandArgs args{};
        args.size = sizeof(args);
        args.kind = kind;
        args.target_id = target;
        args.secondary_id = secondary;
        args.text_value = value;
        return Take(orvex_runtime_motion_execute_document_command(runtime, &args));
    }
    // The status is checked with EXPECT because the ASSERT macros return from the function without
    // a value and cannot stand in one that returns a record. After a failure the caller therefore
    // goes on with whatever the call left in the record.
    OrvexRuntimeMotionTemplateDocumentSnapshot Snapshot()
    {
        auto snapshot = Empty<OrvexRuntimeMotionTemplateDocumentSnapshot>();
        EXPECT_EQ(Code(orvex_runtime_motion_get_document_snapshot(runtime, &snapshot)), ORVEX_RUNTIME_STATUS_SUCCESS);
        return snapshot;
    }
    // Reading has a side effect: what is handed out here is missing from the next delta, so a call
    // also serves to drain earlier changes.
    OrvexRuntimeMotionTemplateDocumentDelta Delta()
    {
        auto delta = Empty<OrvexRuntimeMotionTemplateDocumentDelta>();
        EXPECT_EQ(Code(orvex_runtime_motion_get_document_delta(runtime, &delta)), ORVEX_RUNTIME_STATUS_SUCCESS);
        return delta;
    }
};

TEST_F(MotionDocumentView, ANewDocumentReadsWithItsCatalogs)
{
    // Creating a document brings the built-in templates to the designer's format, which
    // renders their previews on the GPU.
    const OrvexLifecycleTest::Outcome created = Execute(1, nullptr, u"Lower third");
    // The UTF-16 message is narrowed unit by unit so that the failure output can print it, which
    // keeps ASCII text readable.
    ASSERT_EQ(created.code, ORVEX_RUNTIME_STATUS_SUCCESS) << std::string(created.message.begin(), created.message.end());

    OrvexRuntimeMotionTemplateDocumentSnapshot snapshot = Snapshot();
    // Empty wrote sizeof into this field and the read keeps it, so the number also pins the layout
    // that hosts are built against.
    EXPECT_EQ(snapshot.size, 384u);
    // A non-null owner marks the record as filled, which is why the repeated read at the end of
    // this test is refused.
    EXPECT_NE(snapshot.owner, nullptr);
    EXPECT_FALSE(Text(snapshot.documentId).empty());
    EXPECT_EQ(Text(snapshot.title), u"Lower third");
    EXPECT_EQ(snapshot.width, 1920u);
    EXPECT_EQ(snapshot.height, 1080u);
    EXPECT_EQ(snapshot.previewState, 0u);
    // Both sides have to agree: an empty list is handed out as a null pointer, and a null pointer
    // comes with a count of 0.
    EXPECT_EQ(snapshot.nodes == nullptr, snapshot.nodeCount == 0);
    for (std::uint64_t index = 0; index < snapshot.nodeCount; ++index)
    {
        EXPECT_EQ(snapshot.nodes[index].size, 184u);
        EXPECT_GE(snapshot.nodes[index].kind, 1u);
        EXPECT_LE(snapshot.nodes[index].kind, 3u);
    }

    // The storyboards with their labels; "Continuous" is the only one of its class.
    ASSERT_EQ(snapshot.storyboardCount, 6u);
    EXPECT_EQ(Text(snapshot.storyboards[0].id), u"Transition In");
    EXPECT_EQ(Text(snapshot.storyboards[0].displayName), u"Transition In");
    for (std::uint64_t index = 0; index < snapshot.storyboardCount; ++index)
    {
        const bool continuous = Text(snapshot.storyboards[index].id) == u"Continuous";
        EXPECT_EQ(snapshot.storyboards[index].storyboardMask, continuous ? 2u : 1u);
    }
    // Makes the checks inside the loop count: without this flag a list that lacks the fade preset,
    // or an empty list, would pass.
    bool fadeSeen = false;
    for (std::uint64_t index = 0; index < snapshot.presetCount; ++index)
    {
        const OrvexRuntimeMotionTemplateAnimationPresetView& preset = snapshot.presets[index];
        EXPECT_EQ(preset.size, 176u);
        const std::u16string id = Text(preset.id);
        // The comparison with || binds tighter than the conditional, so either of the two ids
        // selects 1 and other presets have to carry 0.
        EXPECT_EQ(preset.catalogFlag, id == u"fade" || id == u"fill-offset" ? 1u : 0u) << std::string(id.begin(), id.end());
        if (id == u"fade")
        {
            fadeSeen = true;
            EXPECT_EQ(Text(preset.displayName), u"Fade");
            // The same value that the storyboards other than Continuous carry in their own mask.
            EXPECT_EQ(preset.storyboardMask, 1u);
            // 126 is 2 + 4 + 8 + 16 + 32 + 64: bits 1 to 6 are set and bit 0 is clear.
            EXPECT_EQ(preset.propertyMask, 126u);
            EXPECT_TRUE(Text(preset.targetElementKind).empty());
        }
    }
    EXPECT_TRUE(fadeSeen);
    EXPECT_GT(snapshot.directionOptionCount, 0u);
    EXPECT_GT(snapshot.easingOptionCount, 0u);
    EXPECT_FALSE(Text(snapshot.easingOptions[0].displayName).empty());

    // A filled record is refused until it is disposed; the dispose leaves it empty.
    EXPECT_EQ(Take(orvex_runtime_motion_get_document_snapshot(runtime, &snapshot)).message, kContract);
    orvex_runtime_motion_document_snapshot_dispose(&snapshot);
    EXPECT_TRUE(IsEmpty(snapshot));
    // A second dispose meets a null owner, so it has nothing to free and must leave the same
    // bytes.
    orvex_runtime_motion_document_snapshot_dispose(&snapshot);
    EXPECT_TRUE(IsEmpty(snapshot));
    orvex_runtime_motion_document_snapshot_dispose(nullptr);
    // The dispose restored size, so the record can be filled again as it stands. The live caption
    // descriptor differs: its dispose sets size to 0 and the caller has to write it anew.
    EXPECT_EQ(Code(orvex_runtime_motion_get_document_snapshot(runtime, &snapshot)), ORVEX_RUNTIME_STATUS_SUCCESS);
    orvex_runtime_motion_document_snapshot_dispose(&snapshot);
}

TEST_F(MotionDocumentView, ElementsCarryTheirPropertiesAndAnimationsTheirParameters)
{
    ASSERT_EQ(Execute(1).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    // The added element becomes the selected one, which is how the test learns its id.
    ASSERT_EQ(Execute(5, nullptr, u"Text").code, ORVEX_RUNTIME_STATUS_SUCCESS);
    OrvexRuntimeMotionTemplateDocumentSnapshot before = Snapshot();
    // Copied into a string because the commands below use the id after the snapshot that held it
    // is disposed.
    const std::u16string element = Text(before.selectedNodeId);
    ASSERT_FALSE(element.empty());
    // Asserted and not merely expected, since the next line reads index 0.
    ASSERT_EQ(before.selectedNodeIdCount, 1u);
    EXPECT_EQ(Text(before.selectedNodeIds[0]), element);
    orvex_runtime_motion_document_snapshot_dispose(&before);
    // The target is the element, the secondary id the storyboard and the text value the preset, as
    // the animations read back below confirm.
    ASSERT_EQ(Execute(42, element.c_str(), u"Transition In", u"fly").code, ORVEX_RUNTIME_STATUS_SUCCESS);
    ASSERT_EQ(Execute(42, element.c_str(), u"Transition Out", u"custom-keyframe").code, ORVEX_RUNTIME_STATUS_SUCCESS);

    OrvexRuntimeMotionTemplateDocumentSnapshot snapshot = Snapshot();
    // Points into the snapshot's node array, so it is valid only until the dispose at the end of
    // the test.
    const OrvexRuntimeMotionTemplateDocumentNodeView* text = nullptr;
    for (std::uint64_t index = 0; index < snapshot.nodeCount; ++index)
    {
        if (Text(snapshot.nodes[index].id) == element)
        {
            text = &snapshot.nodes[index];
        }
    }
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->kind, 2u);
    EXPECT_FALSE(Text(text->parentId).empty());
    // The element's properties are in the flat list and carry its id.
    std::uint64_t ownProperties = 0;
    for (std::uint64_t index = 0; index < snapshot.elementPropertyCount; ++index)
    {
        const OrvexRuntimeMotionTemplateElementPropertyView& property = snapshot.elementProperties[index];
        EXPECT_EQ(property.size, 80u);
        EXPECT_GE(property.key, 1u);
        EXPECT_LE(property.key, 85u);
        // Adds 1 for each property whose node id matches, so the sum is the element's own share
        // and not the length of the list.
        ownProperties += Text(property.nodeId) == element ? 1 : 0;
    }
    EXPECT_GT(ownProperties, 0u);

    // The animations are expected in the order of the two commands: index 0 is fly in Transition
    // In, index 1 is custom-keyframe in Transition Out.
    ASSERT_EQ(snapshot.animationCount, 2u);
    const OrvexRuntimeMotionTemplateDocumentAnimationView& animation = snapshot.animations[0];
    EXPECT_EQ(Text(animation.targetNodeId), element);
    EXPECT_EQ(Text(animation.storyboard), u"Transition In");
    EXPECT_EQ(Text(animation.presetId), u"fly");
    ASSERT_NE(animation.parameters, nullptr);
    ASSERT_GT(animation.parameterCount, 0u);
    const OrvexRuntimeMotionAnimationParameterView& travel = animation.parameters[0];
    EXPECT_EQ(Text(travel.key), u"travel");
    EXPECT_EQ(Text(travel.labelKey), u"motion.animation.travel");
    // The command named only the preset, yet the parameter reads as 115 with hasValue set.
    EXPECT_EQ(travel.value, 115.0);
    EXPECT_EQ(travel.maximum, 6400.0);
    EXPECT_EQ(travel.hasValue, 1u);
    // Each animation has its own array; a keyframe the animation has not captured reads
    // as the preset's default.
    const OrvexRuntimeMotionTemplateDocumentAnimationView& keyframed = snapshot.animations[1];
    EXPECT_EQ(Text(keyframed.presetId), u"custom-keyframe");
    EXPECT_EQ(keyframed.hasStartKeyframe, 0u);
    ASSERT_GT(keyframed.parameterCount, 0u);
    EXPECT_NE(keyframed.parameters, animation.parameters);
    EXPECT_EQ(Text(keyframed.parameters[0].key), u"start-x");
    // hasValue tells a default from a value the animation holds: 0.0 comes with hasValue 0 here,
    // while travel above has 115 with hasValue 1.
    EXPECT_EQ(keyframed.parameters[0].hasValue, 0u);
    EXPECT_EQ(keyframed.parameters[0].value, 0.0);
    EXPECT_EQ(keyframed.parameters[0].minimum, -65536.0);
    orvex_runtime_motion_document_snapshot_dispose(&snapshot);
}

TEST_F(MotionDocumentView, EachDeltaIsHandedOutOnce)
{
    ASSERT_EQ(Execute(1).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    ASSERT_EQ(Execute(5, nullptr, u"Text").code, ORVEX_RUNTIME_STATUS_SUCCESS);
    // Takes away the changes of the two commands above, so that the next delta holds the edit
    // alone.
    OrvexRuntimeMotionTemplateDocumentDelta drained = Delta();
    orvex_runtime_motion_document_delta_dispose(&drained);

    // A property edit of the selected element (key 1, its x) brings that element along.
    OrvexRuntimeMotionTemplateDocumentCommandArgs edit{};
    edit.size = sizeof(edit);
    edit.kind = 55;
    // For this command width carries the property key and the new value travels as text. Execute
    // leaves width at 0, so the record is built by hand.
    edit.width = 1;
    edit.text_value = u"240";
    ASSERT_EQ(Code(orvex_runtime_motion_execute_document_command(runtime, &edit)), ORVEX_RUNTIME_STATUS_SUCCESS);
    OrvexRuntimeMotionTemplateDocumentDelta delta = Delta();
    EXPECT_EQ(delta.size, 376u);
    EXPECT_EQ(delta.dirty, 1u);
    ASSERT_EQ(delta.nodeCount, 1u);
    // The text 240 of the command has become the number 240.0 on the node.
    EXPECT_EQ(delta.nodes[0].x, 240.0);
    // Properties of other nodes must not come along with the edited one. The loop also passes when
    // the list is empty.
    for (std::uint64_t index = 0; index < delta.elementPropertyCount; ++index)
    {
        EXPECT_EQ(Text(delta.elementProperties[index].nodeId), Text(delta.nodes[0].id));
    }
    // The edit touched neither the document's id nor its canvas, yet the delta carries both, so a
    // host can tell which document it belongs to.
    EXPECT_FALSE(Text(delta.documentId).empty());
    EXPECT_EQ(delta.width, 1920u);
    bool selectedSeen = false;
    for (std::uint64_t index = 0; index < delta.nodeCount; ++index)
    {
        // Once a node matches, the flag stays true, so the position of the selected node in the
        // list does not matter.
        selectedSeen = selectedSeen || Text(delta.nodes[index].id) == Text(delta.selectedNodeId);
    }
    EXPECT_TRUE(selectedSeen);
    orvex_runtime_motion_document_delta_dispose(&delta);
    EXPECT_TRUE(IsEmpty(delta));

    // Nothing changed since: no records, no flags.
    delta = Delta();
    // One sum stands for four checks: flags and counts cannot be negative, so it is 0 when each of
    // them is 0.
    EXPECT_EQ(delta.documentChanged + delta.selectionChanged + delta.canvasChanged + delta.previewChanged, 0u);
    EXPECT_EQ(delta.nodeCount + delta.effectCount + delta.dataFieldCount + delta.animationCount, 0u);
    EXPECT_EQ(delta.removedNodeIdCount + delta.elementPropertyCount, 0u);
    EXPECT_EQ(delta.nodes, nullptr);
    EXPECT_EQ(delta.removedNodeIds, nullptr);
    // A delta without records was still read successfully, so it is disposed like the others.
    orvex_runtime_motion_document_delta_dispose(&delta);
}

TEST_F(MotionDocumentView, RecordsAreCheckedAfterTheHandle)
{
    auto snapshot = Empty<OrvexRuntimeMotionTemplateDocumentSnapshot>();
    // One byte short of the record. The refused call leaves the caller's number in place and does
    // not correct it.
    snapshot.size = 383;
    const OrvexLifecycleTest::Outcome small = Take(orvex_runtime_motion_get_document_snapshot(runtime, &snapshot));
    EXPECT_EQ(small.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(small.message, kContract);
    EXPECT_EQ(snapshot.size, 383u);
    snapshot.size = 384;
    int marker = 0;
    // Any non-null owner makes the record count as still filled. The marker is a local variable
    // whose address is only compared, so this record is not passed to a dispose.
    snapshot.owner = &marker;
    EXPECT_EQ(Take(orvex_runtime_motion_get_document_snapshot(runtime, &snapshot)).message, kContract);
    EXPECT_EQ(snapshot.owner, &marker);
    EXPECT_EQ(Code(orvex_runtime_motion_get_document_snapshot(runtime, nullptr)), ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    auto delta = Empty<OrvexRuntimeMotionTemplateDocumentDelta>();
    // The size of a snapshot. A delta has 376 bytes, so a size that is too large is refused as
    // well.
    delta.size = 384;
    EXPECT_EQ(Take(orvex_runtime_motion_get_document_delta(runtime, &delta)).message, kContract);

    // A stale handle answers for itself before the record is looked at.
    OrvexRuntimeHandle stale = runtime;
    stale.generation += 1;
    // The snapshot still has the marker as its owner and the delta still states 384, so both
    // records would be refused on their own. The stale status shows that the handle is checked
    // first.
    EXPECT_EQ(Code(orvex_runtime_motion_get_document_snapshot(stale, &snapshot)), ORVEX_RUNTIME_STATUS_STALE_HANDLE);
    EXPECT_EQ(Code(orvex_runtime_motion_get_document_delta(stale, &delta)), ORVEX_RUNTIME_STATUS_STALE_HANDLE);
}

// Adds a reader for the descriptor's option lists to the runtime fixture. The tests call the
// descriptor export directly, because the handle, source type, template id and record are what
// they vary.
class MotionSourceDescriptorView : public OrvexLifecycleTest::LifecycleRuntime
{
protected:
    // Returns the values in list order as copies and checks the size of each entry on the way.
    // With a count of 0 the pointer is not touched, so a null list gives an empty vector.
    std::vector<std::u16string> Values(const OrvexRuntimeMotionSourceOptionView* options, std::uint64_t count)
    {
        std::vector<std::u16string> values;
        for (std::uint64_t index = 0; index < count; ++index)
        {
            EXPECT_EQ(options[index].size, 56u);
            values.push_back(Text(options[index].value));
        }
        return values;
    }
};

TEST_F(MotionSourceDescriptorView, EachKindDescribesItself)
{
    struct Case
    {
        std::uint32_t sourceType;
        const char16_t* providerKey;
        const char16_t* displayName;
        std::uint32_t height;
        std::uint32_t itemLimit;
    };
    // Subtitle differs from the other kinds in its height, 240 instead of 1080, and the camera
    // grid in its item limit, 12 instead of 16.
    const Case cases[] = {
        {20, u"MotionTemplate", u"Motion Template", 1080, 16},
        {25, u"DynamicCameraGrid", u"Dynamic Camera Grid", 1080, 12},
        {34, u"Subtitle", u"Subtitle", 240, 16},
        {87, u"Widget", u"Widget", 1080, 16},
    };
    for (const Case& item : cases)
    {
        // A new record for each kind, so that nothing from the previous one can satisfy a check.
        auto descriptor = Empty<OrvexRuntimeMotionSourceDescriptor>();
        ASSERT_EQ(Code(orvex_runtime_motion_get_source_descriptor(runtime, item.sourceType, nullptr, &descriptor)),
                  ORVEX_RUNTIME_STATUS_SUCCESS)
            << item.sourceType;
        EXPECT_EQ(descriptor.size, 224u);
        EXPECT_EQ(descriptor.sourceType, item.sourceType);
        EXPECT_EQ(Text(descriptor.providerKey), item.providerKey);
        EXPECT_EQ(Text(descriptor.displayName), item.displayName);
        EXPECT_EQ(descriptor.width, 1920u);
        EXPECT_EQ(descriptor.height, item.height);
        EXPECT_EQ(descriptor.itemLimit, item.itemLimit);
        // Without a template there is no document to embed.
        EXPECT_EQ(descriptor.document, nullptr);
        if (item.sourceType == 34)
        {
            // Whole vectors are compared, so the order counts and Default has to come first. The
            // expected vector stands in parentheses because the macro would otherwise split its
            // arguments at the comma inside the braces.
            EXPECT_EQ(Values(descriptor.speechModels, descriptor.speechModelCount),
                      (std::vector<std::u16string>{u"Default", u"Whisper"}));
            EXPECT_GT(descriptor.audioBusCount, 0u);
            EXPECT_GT(descriptor.languageCount, 0u);
        }
        if (item.sourceType == 87)
        {
            EXPECT_GT(descriptor.bindingCount, 0u);
        }
        orvex_runtime_motion_source_descriptor_dispose(&descriptor);
        EXPECT_TRUE(IsEmpty(descriptor));
    }
}

TEST_F(MotionSourceDescriptorView, AChosenTemplateEmbedsItsDocument)
{
    auto listing = Empty<OrvexRuntimeMotionSourceDescriptor>();
    // An empty template id chooses no template but still lists them. The first entry supplies an
    // id that exists, so the test depends on no particular template.
    ASSERT_EQ(Code(orvex_runtime_motion_get_source_descriptor(runtime, 20, u"", &listing)), ORVEX_RUNTIME_STATUS_SUCCESS);
    ASSERT_GT(listing.templateCount, 0u);
    const std::u16string templateId = Text(listing.templates[0].value);
    const std::u16string templateName = Text(listing.templates[0].label);
    orvex_runtime_motion_source_descriptor_dispose(&listing);

    // The template is found after trimming and lower-casing.
    std::u16string spelled = u"  " + templateId + u" ";
    for (char16_t& unit : spelled)
    {
        // Raises the letters a to z and leaves other units alone: b is 98, and 98 - 97 + 65 gives
        // 66, which is B.
        unit = unit >= u'a' && unit <= u'z' ? static_cast<char16_t>(unit - u'a' + u'A') : unit;
    }
    auto descriptor = Empty<OrvexRuntimeMotionSourceDescriptor>();
    ASSERT_EQ(Code(orvex_runtime_motion_get_source_descriptor(runtime, 20, spelled.c_str(), &descriptor)),
              ORVEX_RUNTIME_STATUS_SUCCESS);
    // The name from the listing shows that the altered spelling found the same template and not
    // just some template.
    EXPECT_EQ(Text(descriptor.templateName), templateName);
    ASSERT_NE(descriptor.document, nullptr);
    EXPECT_EQ(descriptor.document->size, 384u);
    // The embedded document has no owner of its own and is not disposed separately; the dispose of
    // the descriptor ends both.
    EXPECT_EQ(descriptor.document->owner, nullptr);
    EXPECT_GT(descriptor.document->nodeCount, 0u);
    EXPECT_EQ(descriptor.document->width, descriptor.width);
    // Every template offers "no event" first.
    ASSERT_GT(descriptor.eventCount, 0u);
    EXPECT_TRUE(Text(descriptor.events[0].id).empty());
    EXPECT_EQ(Text(descriptor.events[0].label), u"None");
    for (std::uint64_t index = 0; index < descriptor.fieldCount; ++index)
    {
        EXPECT_EQ(descriptor.fields[index].size, 112u);
        EXPECT_EQ(descriptor.fields[index].attributes, 0u);
    }
    orvex_runtime_motion_source_descriptor_dispose(&descriptor);
    EXPECT_TRUE(IsEmpty(descriptor));
}

TEST_F(MotionSourceDescriptorView, RefusalsLeaveTheRecordEmpty)
{
    auto descriptor = Empty<OrvexRuntimeMotionSourceDescriptor>();
    // Size and owner are in order here, so the refusal concerns the type and comes in its own
    // words instead of the generic sentence.
    const OrvexLifecycleTest::Outcome unknown =
        Take(orvex_runtime_motion_get_source_descriptor(runtime, 99, nullptr, &descriptor));
    EXPECT_EQ(unknown.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(unknown.message, u"Motion source descriptor requested an unsupported source type.");
    EXPECT_TRUE(IsEmpty(descriptor));

    // The record is checked before the handle, so a stale handle with a bad record
    // hears about the record.
    OrvexRuntimeHandle stale = runtime;
    stale.generation += 1;
    descriptor.size = 223;
    // Handle and record are both wrong, so the answer shows which check runs first. The order is
    // the reverse of the document reads, which answer for the stale handle before they look at the
    // record.
    const OrvexLifecycleTest::Outcome small = Take(orvex_runtime_motion_get_source_descriptor(stale, 20, nullptr, &descriptor));
    EXPECT_EQ(small.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(small.message, kContract);
    descriptor.size = 224;
    int marker = 0;
    descriptor.owner = &marker;
    EXPECT_EQ(Code(orvex_runtime_motion_get_source_descriptor(stale, 20, nullptr, &descriptor)),
              ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    // The refusal neither frees nor clears the owner it finds, so the test takes the marker out
    // itself before it goes on.
    EXPECT_EQ(descriptor.owner, &marker);
    descriptor.owner = nullptr;
    EXPECT_EQ(Code(orvex_runtime_motion_get_source_descriptor(stale, 20, nullptr, nullptr)),
              ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    // With size and owner in order again, the generation is the only thing left to refuse.
    EXPECT_EQ(Code(orvex_runtime_motion_get_source_descriptor(stale, 20, nullptr, &descriptor)),
              ORVEX_RUNTIME_STATUS_STALE_HANDLE);
    EXPECT_TRUE(IsEmpty(descriptor));
}

// Runs without a runtime: the record is filled by hand and the dispose gets nothing but its
// address. The three values set here must all be gone afterwards.
TEST(MotionTemplateDescriptorDispose, LeavesAnEmptyRecordWhateverItHeld)
{
    auto descriptor = Empty<OrvexRuntimeMotionTemplateDescriptor>();
    descriptor.size = 7; // a damaged size is restored
    descriptor.width = 1920;
    descriptor.inUse = 1;
    orvex_runtime_motion_template_descriptor_dispose(&descriptor);
    EXPECT_TRUE(IsEmpty(descriptor));
    orvex_runtime_motion_template_descriptor_dispose(nullptr);
}

} // namespace
