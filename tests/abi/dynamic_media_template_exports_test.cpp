// The dynamic media template exports as a host meets them: every record checked at the
// boundary with its own message, element by element for field values, and the reads of
// a source without templates.

#include "orvex/runtime/core_domain.h"
#include "orvex/runtime/core_edits.h"
#include "orvex/runtime/core_settings.h"
#include "orvex/runtime/lifecycle.h"
#include "tests/abi/abi_test_support.h"
#include "tests/abi/lifecycle_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace OrvexLifecycleTest;

namespace
{

// Drives the dynamic media template calls through the C interface and tells two kinds of refusal
// apart by their message. A malformed record is stopped at the boundary with a fixed sentence,
// while a well-formed one that names something absent or unsuitable is refused further in with
// another. The fixture supplies a collection, a layout and a text source, enough for the refusal
// tests; the last test makes its own media source and takes an assignment through add, update,
// placement and delete. Text is copied out of a snapshot before the snapshot is disposed.
std::u16string ViewText(const OrvexRuntimeTextView& view)
{
    // A null pointer becomes an empty string without a look at the length. Otherwise exactly
    // length characters are copied, with no need for a terminator, and the copy outlives the
    // snapshot.
    return view.data == nullptr ? std::u16string() : std::u16string(view.data, view.length);
}

std::string Narrow(std::u16string_view text)
{
    // Cuts every UTF-16 unit down to one char. That is enough to print plain ASCII messages when a
    // check fails, but other characters would not survive, so comparisons use the wide text
    // instead.
    return std::string(text.begin(), text.end());
}

// A runtime with one active collection and a dynamic source.
class DynamicMediaTemplateExports : public LifecycleRuntime
{
protected:
    // Builds everything through the exports and then reads the ids back from a domain snapshot,
    // looking the source up by its name.
    void SetUp() override
    {
        // Has to come first, because the runtime handle used in the calls below is inherited from
        // the base.
        LifecycleRuntime::SetUp();
        OrvexRuntimeCoreCollectionCreateArgs create{};
        create.size = sizeof(create);
        create.name = u"Show";
        create.brandPrimaryColor = u"#112233";
        create.brandSecondaryColor = u"#445566";
        create.brandPrimaryTextColor = u"#FFFFFF";
        create.brandSecondaryTextColor = u"#000000";
        create.flags = ORVEX_RUNTIME_COLLECTION_FLAG_INITIAL_SETUP;
        create.initialLayoutWidth = 1920;
        create.initialLayoutHeight = 1080;
        create.functionalityLevel = 2;
        ASSERT_EQ(Code(orvex_runtime_core_create_collection(runtime, &create)), ORVEX_RUNTIME_STATUS_SUCCESS);

        OrvexRuntimeCoreSourceCreateSettingsArgs source{};
        source.size = sizeof(source);
        source.typeName = u"DynamicText";
        source.name = u"Gallery";
        // Take keeps the message together with the code, so a refused create is reported with its
        // reason.
        const Outcome created = Take(orvex_runtime_core_create_source_with_settings(runtime, &source));
        ASSERT_EQ(created.code, ORVEX_RUNTIME_STATUS_SUCCESS) << Narrow(created.message);

        OrvexRuntimeCoreDomainSnapshot domain{};
        domain.size = sizeof(domain);
        ASSERT_EQ(Code(orvex_runtime_core_get_domain_snapshot(runtime, &domain)), 0u);
        // The loop runs to the end, so the last source named Gallery would win if there were
        // several; the fixture creates one.
        for (std::uint64_t index = 0; index < domain.sourceCount; ++index)
        {
            if (ViewText(domain.sources[index].name) == u"Gallery")
            {
                sourceId = ViewText(domain.sources[index].id);
            }
        }
        ASSERT_GT(domain.layoutCount, 0u);
        layoutId = ViewText(domain.layouts[0].id);
        // Both ids are already copied into strings of the fixture, so the views may go now.
        orvex_runtime_core_domain_snapshot_dispose(&domain);
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs without a
        // source id.
        ASSERT_FALSE(sourceId.empty());
    }

    // Id of the text source, used where a record must name a source that the collection really
    // has.
    std::u16string sourceId;
    // Id of the first layout in the domain snapshot; SetUp has checked that there is at least one.
    std::u16string layoutId;
};

// The ids are real, so the first two reads get past the record checks. The checks ask just that
// the boundary's own sentence is not the answer, and leave the core's wording open.
TEST_F(DynamicMediaTemplateExports, SnapshotRecordsAreCheckedBeforeTheCoreJudgesTheSource)
{
    // Templates belong to image and video sources: the core, not the boundary, refuses a
    // text source.
    OrvexRuntimeDynamicMediaTemplateSnapshotArgs args{};
    args.size = sizeof(args);
    args.sourceId = sourceId.c_str();
    OrvexRuntimeDynamicMediaTemplateSnapshot snapshot{};
    snapshot.size = sizeof(snapshot);
    const Outcome textSource = Take(orvex_runtime_dynamic_media_template_get_snapshot(runtime, &args, &snapshot));
    EXPECT_NE(textSource.message, u"Dynamic source template request is invalid.") << Narrow(textSource.message);
    // Dispose runs whatever the read returned. It must keep size and leave no owner, so that the
    // same record can be passed in again at the end of this test.
    orvex_runtime_dynamic_media_template_snapshot_dispose(&snapshot);
    EXPECT_EQ(snapshot.size, sizeof(snapshot));
    EXPECT_EQ(snapshot.owner, nullptr);

    OrvexRuntimeDynamicMediaTemplateLayoutStatesSnapshotArgs layoutArgs{};
    layoutArgs.size = sizeof(layoutArgs);
    layoutArgs.layoutId = layoutId.c_str();
    layoutArgs.sourceId = sourceId.c_str();
    OrvexRuntimeDynamicMediaTemplateLayoutStateSnapshot states{};
    states.size = sizeof(states);
    const Outcome placements =
        Take(orvex_runtime_dynamic_media_template_layout_states_get_snapshot(runtime, &layoutArgs, &states));
    EXPECT_NE(placements.message, u"Dynamic source template layout request is invalid.");
    EXPECT_EQ(states.itemCount, 0u);
    // An empty layout id counts as a missing one and must come back as an invalid argument.
    layoutArgs.layoutId = u"";
    EXPECT_EQ(Code(orvex_runtime_dynamic_media_template_layout_states_get_snapshot(runtime, &layoutArgs, &states)),
              ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    orvex_runtime_dynamic_media_template_layout_state_snapshot_dispose(&states);

    OrvexRuntimeDynamicMediaTemplateSnapshot wrong{};
    // The request in args is still well formed here, so the refusal has to come from the size
    // declared for the output record.
    wrong.size = 16;
    EXPECT_EQ(Code(orvex_runtime_dynamic_media_template_get_snapshot(runtime, &args, &wrong)),
              ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    // The output record has its proper size this time, which leaves the empty source id as the
    // reason for the refusal.
    args.sourceId = u"";
    EXPECT_EQ(Code(orvex_runtime_dynamic_media_template_get_snapshot(runtime, &args, &snapshot)),
              ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
}

// Each case starts from a good record and changes one aspect of it. The ids name nothing, so even
// the good record fails, and it is the message, not the code, that shows who refused it.
TEST_F(DynamicMediaTemplateExports, FieldValuesAreCheckedElementByElement)
{
    static const char16_t kBoundary[] = u"Dynamic content field values are invalid.";
    std::vector<OrvexRuntimeDynamicMediaTemplateFieldValueArg> values(2);
    for (OrvexRuntimeDynamicMediaTemplateFieldValueArg& value : values)
    {
        value.size = sizeof(value);
        value.key = u"title";
        // A null value is acceptable at the boundary: the "two values" case sends both elements
        // like this and must not be stopped there. A key, in contrast, may not be empty, as the
        // end of the test shows.
        value.value = nullptr;
    }
    values[1].key = u"subtitle";
    struct Case
    {
        const char* name;
        std::function<void(OrvexRuntimeDynamicMediaTemplateFieldValuesSetArgs&)> adjust;
        // True if the message must equal kBoundary, false if the refusal must carry any other
        // sentence.
        bool boundary;
    };
    // Every element is a copy of the good values[0], so none is malformed by itself and the case
    // is about the length of the array. The vector is declared before the table because a lambda
    // captures it by reference.
    std::vector<OrvexRuntimeDynamicMediaTemplateFieldValueArg> tooMany(4097, values[0]);
    const Case cases[] = {
        {"two values", [](auto&) {}, false},
        {"none",
         [](auto& args)
         {
             // A null array with a count of 0 is a valid empty set. The next case clears the
             // pointer too but leaves valueCount at 2, and that is refused.
             args.values = nullptr;
             args.valueCount = 0;
         },
         false},
        {"count without array", [](auto& args) { args.values = nullptr; }, true},
        {"4097 values",
         [&](auto& args)
         {
             args.values = tooMany.data();
             args.valueCount = tooMany.size();
         },
         true},
        {"visible 2", [](auto& args) { args.visible = 2; }, true},
        {"no item", [](auto& args) { args.contentItemId = u""; }, true},
        {"size", [](auto& args) { args.size = 40; }, true},
    };
    for (const Case& c : cases)
    {
        values[1].key = u"subtitle";
        OrvexRuntimeDynamicMediaTemplateFieldValuesSetArgs args{};
        args.size = sizeof(args);
        args.contentItemId = u"dci-missing";
        args.assignmentId = u"dmt-missing";
        args.values = values.data();
        args.valueCount = values.size();
        args.visible = 1;
        // Runs after the defaults are filled in, so that they cannot overwrite what the case has
        // changed.
        c.adjust(args);
        const Outcome outcome = Take(orvex_runtime_dynamic_media_template_field_values_set(runtime, &args));
        // Nothing exists to hold the values, so past the boundary the core refuses them.
        EXPECT_NE(outcome.code, 0u) << c.name;
        // The comparison itself is held against boundary: a boundary case must answer with exactly
        // this sentence, and the other cases must not.
        EXPECT_EQ(outcome.message == kBoundary, c.boundary) << c.name << " " << Narrow(outcome.message);
    }

    // The first element is still good, so this refusal shows that the check goes on to index 1.
    values[1].key = u"";
    OrvexRuntimeDynamicMediaTemplateFieldValuesSetArgs args{};
    args.size = sizeof(args);
    args.contentItemId = u"dci-missing";
    args.assignmentId = u"dmt-missing";
    args.values = values.data();
    args.valueCount = values.size();
    const Outcome emptyKey = Take(orvex_runtime_dynamic_media_template_field_values_set(runtime, &args));
    EXPECT_EQ(emptyKey.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(emptyKey.message, kBoundary);
    // The key is restored first, which leaves the element's own size as the one thing wrong. args
    // points at the vector's storage, so the edits reach the next call without filling args again.
    values[1].key = u"subtitle";
    values[1].size = 16;
    EXPECT_EQ(Code(orvex_runtime_dynamic_media_template_field_values_set(runtime, &args)),
              ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
}

// Covers the placement record first, then the content state, add and delete records. Every call
// here is refused, either for its shape or for what it names.
TEST_F(DynamicMediaTemplateExports, PlacementsMustBeFiniteAndStatesSized)
{
    static const char16_t kTransform[] = u"Dynamic source template transform is invalid.";
    // NaN needs a check of its own kind: comparisons such as less-than are false for it, so a
    // plain range test can let it through.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    struct Case
    {
        const char* name;
        std::function<void(OrvexRuntimeDynamicMediaTemplateLayoutStateUpsertArgs&)> adjust;
        // True if kTransform is expected. The same sentence also answers a bad visible flag and an
        // empty assignment id, not just the numbers.
        bool boundary;
    };
    const Case cases[] = {
        {"finite", [](auto&) {}, false},
        {"NaN rotation", [&](auto& args) { args.rotationDegrees = nan; }, true},
        {"infinite x", [&](auto& args) { args.x = infinity; }, true},
        {"negative infinite scale", [&](auto& args) { args.scaleY = -infinity; }, true},
        {"visible 2", [](auto& args) { args.visible = 2; }, true},
        {"no assignment", [](auto& args) { args.assignmentId = u""; }, true},
    };
    for (const Case& c : cases)
    {
        OrvexRuntimeDynamicMediaTemplateLayoutStateUpsertArgs args{};
        args.size = sizeof(args);
        args.layoutId = layoutId.c_str();
        args.sourceId = sourceId.c_str();
        args.assignmentId = u"dmt-missing";
        // The position and rotation stay at zero from the initialiser, so with scales of 1 the
        // unchanged record is finite throughout.
        args.scaleX = 1.0;
        args.scaleY = 1.0;
        args.visible = 1;
        c.adjust(args);
        const Outcome outcome = Take(orvex_runtime_dynamic_media_template_layout_state_upsert(runtime, &args));
        EXPECT_NE(outcome.code, 0u) << c.name;
        // The "finite" case names an assignment that does not exist, so it still fails, but with
        // another sentence; that shows it got past the check of the numbers.
        EXPECT_EQ(outcome.message == kTransform, c.boundary) << c.name << " " << Narrow(outcome.message);
    }

    OrvexRuntimeDynamicMediaTemplateContentStateArgs state{};
    state.size = sizeof(state);
    state.contentItemId = u"dci-missing";
    state.assignmentId = u"dmt-missing";
    OrvexRuntimeDynamicMediaTemplateContentState visible{};
    // A result record that declares 4 bytes must be refused without being written. The 7 in
    // visible is a marker, neither 0 nor 1, and has to be there after the call.
    visible.size = 4;
    visible.visible = 7;
    EXPECT_EQ(Code(orvex_runtime_dynamic_media_template_content_state_get(runtime, &state, &visible)),
              ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(visible.visible, 7u);
    // The result size is right now, which leaves the flag in the request: the read checks
    // state.visible too, although it is asking for that state.
    state.visible = 2;
    visible.size = sizeof(visible);
    EXPECT_EQ(Code(orvex_runtime_dynamic_media_template_content_state_get(runtime, &state, &visible)),
              ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    // The setter takes the same request record and must refuse the same 2.
    EXPECT_EQ(Code(orvex_runtime_dynamic_media_template_content_state_set(runtime, &state)),
              ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);

    OrvexRuntimeDynamicMediaTemplateAddArgs add{};
    add.size = sizeof(add);
    add.sourceId = sourceId.c_str();
    add.templateId = u"";
    add.name = u"Lower third";
    EXPECT_EQ(Code(orvex_runtime_dynamic_media_template_add(runtime, &add)), ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    // A non-empty id makes the record well formed, so the refusal must carry another sentence than
    // the one for invalid details. The source is still the fixture's text source; adding to a
    // media source succeeds in the last test.
    add.templateId = u"no-such-template";
    const Outcome unknown = Take(orvex_runtime_dynamic_media_template_add(runtime, &add));
    EXPECT_NE(unknown.code, 0u);
    EXPECT_NE(unknown.message, u"Dynamic source template details are invalid.");

    OrvexRuntimeDynamicMediaTemplateDeleteArgs remove{};
    remove.size = sizeof(remove);
    // The id is null here rather than empty, and is likewise an invalid argument.
    remove.assignmentId = nullptr;
    EXPECT_EQ(Code(orvex_runtime_dynamic_media_template_delete(runtime, &remove)),
              ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
}

// A media source of the collection. Its content transition names the collection's own
// fade: the seeded transitions carry generated ids, so the type's default "trn_fade"
// names none of them and the source could not be drawn.
std::u16string CreateMediaSource(OrvexRuntimeHandle runtime, const std::u16string& name)
{
    std::u16string fadeId;
    OrvexRuntimeCoreDomainSnapshot domain{};
    domain.size = sizeof(domain);
    // The checks in this helper are EXPECT ones because gtest's ASSERT macros return without a
    // value, which a function returning a string cannot do.
    EXPECT_EQ(Code(orvex_runtime_core_get_domain_snapshot(runtime, &domain)), 0u);
    for (std::uint64_t index = 0; index < domain.savedSceneTransitionCount; ++index)
    {
        const OrvexRuntimeCoreSavedSceneTransitionView& transition = domain.savedSceneTransitions[index];
        // The first active transition named Fade is taken; the fadeId.empty() test keeps a later
        // one from replacing it.
        if (fadeId.empty() && transition.isActive != 0 && ViewText(transition.name) == u"Fade")
        {
            fadeId = ViewText(transition.id);
        }
    }
    orvex_runtime_core_domain_snapshot_dispose(&domain);
    EXPECT_FALSE(fadeId.empty());

    OrvexRuntimeCoreSourceSettingArg transition{};
    transition.size = sizeof(transition);
    transition.key = u"contentTransition";
    transition.kind = 4;
    // Stores a pointer, not a copy, so fadeId has to stay alive and unchanged until the create
    // call returns.
    transition.textValue = fadeId.c_str();
    OrvexRuntimeCoreSourceCreateSettingsArgs source{};
    source.size = sizeof(source);
    source.typeName = u"DynamicMedia";
    source.name = name.c_str();
    // The one setting is passed by its address as an array of length 1.
    source.settings = &transition;
    source.settingCount = 1;
    const Outcome created = Take(orvex_runtime_core_create_source_with_settings(runtime, &source));
    EXPECT_EQ(created.code, ORVEX_RUNTIME_STATUS_SUCCESS) << Narrow(created.message);

    std::u16string id;
    // The first snapshot was read before the source existed, so a second read is needed, into a
    // record that is zeroed and given its size again.
    domain = {};
    domain.size = sizeof(domain);
    EXPECT_EQ(Code(orvex_runtime_core_get_domain_snapshot(runtime, &domain)), 0u);
    for (std::uint64_t index = 0; index < domain.sourceCount; ++index)
    {
        // The name must be unique in the collection, since the last match is the one returned.
        // Without a match the id stays empty, and the caller has to check for that.
        if (ViewText(domain.sources[index].name) == name)
        {
            id = ViewText(domain.sources[index].id);
        }
    }
    orvex_runtime_core_domain_snapshot_dispose(&domain);
    return id;
}

// Owned copies of the text in one template view, usable after the snapshot is disposed.
struct Assignment
{
    std::u16string id;
    std::u16string templateId;
    std::u16string name;
};

// Returns the assignments in the order of the snapshot; the test below relies on that order when
// it indexes the result.
std::vector<Assignment> Assignments(OrvexRuntimeHandle runtime, const std::u16string& sourceId)
{
    OrvexRuntimeDynamicMediaTemplateSnapshotArgs args{};
    args.size = sizeof(args);
    args.sourceId = sourceId.c_str();
    OrvexRuntimeDynamicMediaTemplateSnapshot snapshot{};
    snapshot.size = sizeof(snapshot);
    const Outcome read = Take(orvex_runtime_dynamic_media_template_get_snapshot(runtime, &args, &snapshot));
    EXPECT_EQ(read.code, 0u) << Narrow(read.message);
    std::vector<Assignment> assignments;
    for (std::uint64_t index = 0; index < snapshot.itemCount; ++index)
    {
        const OrvexRuntimeDynamicMediaTemplateView& view = snapshot.items[index];
        // Each item carries its own size, and must name the source that was asked for.
        EXPECT_EQ(view.size, sizeof(view));
        EXPECT_EQ(ViewText(view.sourceId), sourceId);
        assignments.push_back({ViewText(view.id), ViewText(view.templateId), ViewText(view.name)});
    }
    orvex_runtime_dynamic_media_template_snapshot_dispose(&snapshot);
    return assignments;
}

// The ticker is added beside the assignment under test so that the delete can be seen to remove
// just the one it names.
TEST_F(DynamicMediaTemplateExports, TemplatesAreAssignedRenamedPlacedAndRemovedOnAMediaSource)
{
    const std::u16string mediaId = CreateMediaSource(runtime, u"Media wall");
    ASSERT_FALSE(mediaId.empty());
    // The new source starts without templates, so the counts below come from this test alone.
    EXPECT_TRUE(Assignments(runtime, mediaId).empty());

    OrvexRuntimeDynamicMediaTemplateAddArgs add{};
    add.size = sizeof(add);
    add.sourceId = mediaId.c_str();
    // Outer spaces must be trimmed when the record is taken in: " Lower third " is read back below
    // as "Lower third", and the template id likewise.
    add.templateId = u" tpl-lower-third ";
    add.name = u" Lower third ";
    const Outcome added = Take(orvex_runtime_dynamic_media_template_add(runtime, &add));
    ASSERT_EQ(added.code, 0u) << Narrow(added.message);
    add.templateId = u"tpl-ticker";
    add.name = u"Ticker";
    ASSERT_EQ(Code(orvex_runtime_dynamic_media_template_add(runtime, &add)), 0u);
    // A name the source already uses is refused.
    add.name = u"Lower third";
    EXPECT_NE(Code(orvex_runtime_dynamic_media_template_add(runtime, &add)), 0u);

    std::vector<Assignment> assignments = Assignments(runtime, mediaId);
    ASSERT_EQ(assignments.size(), 2u);
    EXPECT_EQ(assignments[0].templateId, u"tpl-lower-third");
    EXPECT_EQ(assignments[0].name, u"Lower third");
    EXPECT_EQ(assignments[1].name, u"Ticker");
    // A copy is needed because assignments is replaced below, while update, place and remove point
    // into this string.
    const std::u16string lowerThird = assignments[0].id;

    OrvexRuntimeDynamicMediaTemplateUpdateArgs update{};
    update.size = sizeof(update);
    update.assignmentId = lowerThird.c_str();
    update.templateId = u"tpl-lower-third-2";
    update.name = u"Name strap";
    ASSERT_EQ(Code(orvex_runtime_dynamic_media_template_update(runtime, &update)), 0u);
    assignments = Assignments(runtime, mediaId);
    ASSERT_EQ(assignments.size(), 2u);
    // The update keeps the assignment's id and its position in the list; just the template and the
    // name change.
    EXPECT_EQ(assignments[0].id, lowerThird);
    EXPECT_EQ(assignments[0].templateId, u"tpl-lower-third-2");
    EXPECT_EQ(assignments[0].name, u"Name strap");

    OrvexRuntimeDynamicMediaTemplateLayoutStateUpsertArgs place{};
    place.size = sizeof(place);
    place.layoutId = layoutId.c_str();
    place.sourceId = mediaId.c_str();
    place.assignmentId = lowerThird.c_str();
    // Values such as 120.5 and 0.75 have exact binary forms, so the read-back can compare for
    // equality. The two scales differ, so mixing them up would show.
    place.x = 120.5;
    place.y = 64;
    place.scaleX = 1.5;
    place.scaleY = 0.75;
    place.rotationDegrees = -12;
    place.visible = 1;
    const Outcome placed = Take(orvex_runtime_dynamic_media_template_layout_state_upsert(runtime, &place));
    ASSERT_EQ(placed.code, 0u) << Narrow(placed.message);

    OrvexRuntimeDynamicMediaTemplateLayoutStatesSnapshotArgs stateArgs{};
    stateArgs.size = sizeof(stateArgs);
    stateArgs.layoutId = layoutId.c_str();
    stateArgs.sourceId = mediaId.c_str();
    OrvexRuntimeDynamicMediaTemplateLayoutStateSnapshot states{};
    states.size = sizeof(states);
    ASSERT_EQ(Code(orvex_runtime_dynamic_media_template_layout_states_get_snapshot(runtime, &stateArgs, &states)), 0u);
    // The ticker was never placed, so it has no state and the count is 1, not 2.
    ASSERT_EQ(states.itemCount, 1u);
    EXPECT_EQ(ViewText(states.items[0].assignmentId), lowerThird);
    EXPECT_EQ(states.items[0].x, 120.5);
    EXPECT_EQ(states.items[0].scaleY, 0.75);
    EXPECT_EQ(states.items[0].rotationDegrees, -12.0);
    EXPECT_EQ(states.items[0].visible, 1u);
    orvex_runtime_dynamic_media_template_layout_state_snapshot_dispose(&states);

    // Removing the assignment takes its placement with it.
    OrvexRuntimeDynamicMediaTemplateDeleteArgs remove{};
    remove.size = sizeof(remove);
    remove.assignmentId = lowerThird.c_str();
    ASSERT_EQ(Code(orvex_runtime_dynamic_media_template_delete(runtime, &remove)), 0u);
    assignments = Assignments(runtime, mediaId);
    ASSERT_EQ(assignments.size(), 1u);
    EXPECT_EQ(assignments[0].name, u"Ticker");
    // stateArgs still asks for the same layout and source, so the drop from 1 item to 0 is the
    // effect of the delete.
    states = {};
    states.size = sizeof(states);
    ASSERT_EQ(Code(orvex_runtime_dynamic_media_template_layout_states_get_snapshot(runtime, &stateArgs, &states)), 0u);
    EXPECT_EQ(states.itemCount, 0u);
    orvex_runtime_dynamic_media_template_layout_state_snapshot_dispose(&states);
}

} // namespace
