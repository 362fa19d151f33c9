// The motion control exports as a host sees them: the checks of their records, which
// refuse before the motion session is asked, and the hit-test result's node id handed
// out and freed again.

#include "orvex/runtime/lifecycle.h"
#include "orvex/runtime/motion.h"
#include "tests/abi/lifecycle_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace
{

using OrvexLifecycleTest::Code;
using OrvexLifecycleTest::Take;

// Contract refusals name the interface, so the runtime's wording filter shows its
// generic sentence for them.
constexpr const char16_t* kContract = u"Request could not be completed.";
// These refusals reach the host in their own words, unlike the contract sentence, so a test can
// tell from the text which check refused although the status code is the same.
constexpr const char16_t* kPairing = u"Motion template document command dimensions must be both set or both omitted.";
constexpr const char16_t* kCanvasSize = u"Motion template canvas-size command requires non-zero dimensions.";
constexpr const char16_t* kFlags = u"Motion template document command flags are not valid for this command.";
constexpr const char16_t* kDuration = u"Motion template document command duration is only valid for animation creation.";
constexpr const char16_t* kChooseDocument = u"Choose the open template document and review its values.";

// Command and Hit build records with the right size, so a test changes only the fields whose check
// it is after. Refusal reduces the answer to one string that can be compared.
class MotionExports : public OrvexLifecycleTest::LifecycleRuntime
{
protected:
    static OrvexRuntimeMotionTemplateDocumentCommandArgs Command(std::uint32_t kind)
    {
        OrvexRuntimeMotionTemplateDocumentCommandArgs args{};
        args.size = sizeof(args);
        args.kind = kind;
        return args;
    }
    // Returns the message only for an invalid argument. Another code becomes a short text, for
    // example <code 2> for 2, which equals none of the expected sentences, so an unexpected status
    // shows up in the comparison together with its number.
    std::u16string Refusal(const OrvexRuntimeMotionTemplateDocumentCommandArgs& args)
    {
        const OrvexLifecycleTest::Outcome outcome = Take(orvex_runtime_motion_execute_document_command(runtime, &args));
        return outcome.code == ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT ? outcome.message : u"<code " +
                                                                                          std::u16string(1, u'0' + outcome.code) + u">";
    }
    // Passes the numbers on as they are, NaN and infinity included, so that the export's own check
    // meets them.
    static OrvexRuntimeMotionTemplateDesignerHitTestArgs Hit(double x, double y, double tolerance)
    {
        OrvexRuntimeMotionTemplateDesignerHitTestArgs args{};
        args.size = sizeof(args);
        args.x = x;
        args.y = y;
        args.handle_tolerance = tolerance;
        return args;
    }
};

TEST_F(MotionExports, DocumentCommandRecordsAreCheckedInOrder)
{
    struct Case
    {
        std::uint32_t kind;
        std::uint32_t width;
        std::uint32_t height;
        std::uint32_t flags;
        std::uint32_t duration;
        const char16_t* refusal; // null: passes the checks
    };
    // Kind 3 with 1920 x 0 breaks two rules, since it also gives one side without the other, yet
    // it gets the canvas-size sentence: that check comes before the pairing, which answers for
    // kind 4 with 100 x 0. Reordering the checks would change what a host is told.
    const Case cases[] = {
        {0, 0, 0, 0, 0, kContract},
        {71, 0, 0, 0, 0, kContract},
        {83, 0, 0, 0, 0, kContract},
        {3, 1920, 0, 0, 0, kCanvasSize},
        {4, 100, 0, 0, 0, kPairing},
        {55, 0, 0, 0, 0, kContract}, // the property key text names a native part
        {52, 0, 0, 2, 0, kFlags},
        {18, 0, 0, 1, 0, kFlags},
        {43, 0, 0, 0, 500, kDuration},
    };
    for (const Case& item : cases)
    {
        OrvexRuntimeMotionTemplateDocumentCommandArgs args = Command(item.kind);
        args.width = item.width;
        args.height = item.height;
        args.flags = item.flags;
        args.duration = item.duration;
        EXPECT_EQ(Refusal(args), item.refusal) << "kind " << item.kind;
    }
    OrvexRuntimeMotionTemplateDocumentCommandArgs wrongSize = Command(18);
    // The table shows that kind 18 gets as far as the check of its flags, so the generic sentence
    // here comes from the size.
    wrongSize.size = 48;
    EXPECT_EQ(Refusal(wrongSize), kContract);
    EXPECT_EQ(Take(orvex_runtime_motion_execute_document_command(runtime, nullptr)).message, kContract);

    // Kinds that pass the checks reach the motion session, whatever it answers then.
    for (const std::uint32_t kind : {82u, 52u, 73u})
    {
        OrvexRuntimeMotionTemplateDocumentCommandArgs args = Command(kind);
        // Which flags are valid depends on the kind: 52 is refused with 2 in the table but passes
        // with 1 here, while 18 is refused with 1.
        args.flags = kind == 82 ? 0 : 1;
        const std::u16string answer = Refusal(args);
        // The answer itself is left open. A success comes back from Refusal as a code text, which
        // differs from both sentences too.
        EXPECT_NE(answer, kContract) << kind;
        EXPECT_NE(answer, kFlags) << kind;
    }
}

TEST_F(MotionExports, ExpectedDocumentIdsAreLimitedAndNeedTheirTargets)
{
    // The two lengths lie on either side of the limit of 128. The longest id is acceptable in
    // itself, so the refusals below that use it have another cause. The record holds only
    // pointers, so both strings must outlive the calls.
    const std::u16string tooLong(129, u'd');
    const std::u16string longest(128, u'd');
    OrvexRuntimeMotionTemplateDocumentCommandArgs args = Command(1);
    args.expected_document_id = tooLong.c_str();
    EXPECT_EQ(Refusal(args), kChooseDocument);
    // Saving a package (kind 15) takes no expected document at all.
    args.expected_document_id = longest.c_str();
    args.kind = 15;
    EXPECT_EQ(Refusal(args), kChooseDocument);
    // A duplicate (kind 8) names its node once it is aimed at a document.
    args.kind = 8;
    EXPECT_EQ(Refusal(args), kChooseDocument);
    args.expected_document_id = nullptr;
    // Still without a target, the same record now gets past this check: the node is demanded only
    // together with an expected document.
    EXPECT_NE(Refusal(args), kChooseDocument);
}

TEST_F(MotionExports, HitTestRecordsAndTheNodeIdTheyHold)
{
    OrvexRuntimeMotionTemplateDesignerHitTestResult result{};
    result.size = sizeof(result);
    // Here a coordinate is not finite, in the next record the tolerance; either is enough for a
    // refusal.
    const OrvexRuntimeMotionTemplateDesignerHitTestArgs nan = Hit(10, std::numeric_limits<double>::quiet_NaN(), 8);
    EXPECT_EQ(Take(orvex_runtime_motion_designer_hit_test(runtime, &nan, &result)).message, kContract);
    const OrvexRuntimeMotionTemplateDesignerHitTestArgs infinite = Hit(10, 10, std::numeric_limits<double>::infinity());
    EXPECT_EQ(Take(orvex_runtime_motion_designer_hit_test(runtime, &infinite, &result)).message, kContract);
    // Copied before a call has succeeded, while node_id is still zeroed, so the two records never
    // own the same string.
    OrvexRuntimeMotionTemplateDesignerHitTestResult small = result;
    small.size = 56;
    const OrvexRuntimeMotionTemplateDesignerHitTestArgs zero = Hit(10, 10, 0);
    EXPECT_EQ(Take(orvex_runtime_motion_designer_hit_test(runtime, &zero, &small)).message, kContract);

    // Tolerance 0 is accepted; a record passed again gets a fresh node id, the earlier
    // one freed (a leak checker sees it otherwise).
    ASSERT_EQ(Code(orvex_runtime_motion_designer_hit_test(runtime, &zero, &result)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(result.size, sizeof(result));
    const OrvexRuntimeMotionTemplateDesignerHitTestArgs far = Hit(500, 500, 0);
    ASSERT_EQ(Code(orvex_runtime_motion_designer_hit_test(runtime, &far, &result)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_LE(result.hit_role, 10u);
    // One dispose is enough for two successful calls, because the second call replaced the string
    // of the first.
    orvex_runtime_owned_string_dispose(&result.node_id);
}

TEST_F(MotionExports, DragAndNudgeRecordsAreChecked)
{
    const std::u16string node = u"node";
    OrvexRuntimeMotionTemplateDesignerDragBeginArgs begin{};
    begin.size = sizeof(begin);
    begin.node_id = node.c_str();
    // The neighbours of the valid range 1 to 10, whose upper end is also the highest role the hit
    // test may report.
    for (const std::uint32_t role : {0u, 11u})
    {
        begin.drag_role = role;
        EXPECT_EQ(Take(orvex_runtime_motion_designer_drag_begin(runtime, &begin)).message, kContract) << role;
    }
    // A valid role takes the first check out of the way, so the empty node id is what is refused.
    begin.drag_role = 1;
    begin.node_id = u"";
    EXPECT_EQ(Take(orvex_runtime_motion_designer_drag_begin(runtime, &begin)).message, kContract);

    OrvexRuntimeMotionTemplateDesignerDragUpdateArgs update{};
    update.size = sizeof(update);
    // No drag is in progress either, but the generic sentence shows that the record's check
    // answers before the session does.
    update.x = std::numeric_limits<double>::infinity();
    EXPECT_EQ(Take(orvex_runtime_motion_designer_drag_update(runtime, &update)).message, kContract);
    // A finite update without a drag is the session's refusal, code 1 as well.
    update.x = 1;
    EXPECT_EQ(Code(orvex_runtime_motion_designer_drag_update(runtime, &update)), ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);

    OrvexRuntimeMotionTemplateDesignerNudgeArgs nudge{};
    nudge.size = 24;
    EXPECT_EQ(Take(orvex_runtime_motion_designer_nudge_selection(runtime, &nudge)).message, kContract);
}

TEST_F(MotionExports, CustomEventValuesAreCheckedByType)
{
    const std::u16string longest(4096, u'a');
    const std::u16string tooLong(4097, u'a');
    // The result is a plain 1 or 0 and not a status, so there is no message to free. 4096 units
    // are the longest text accepted, and one more is refused.
    EXPECT_EQ(orvex_runtime_motion_custom_event_value_valid(0, longest.c_str()), 1u);
    EXPECT_EQ(orvex_runtime_motion_custom_event_value_valid(0, tooLong.c_str()), 0u);
    EXPECT_EQ(orvex_runtime_motion_custom_event_value_valid(1, u"-42"), 1u);
    // The same text fails as type 1 and passes as type 2 below: type 1 takes whole numbers such as
    // -42, type 2 also fractions.
    EXPECT_EQ(orvex_runtime_motion_custom_event_value_valid(1, u"4.5"), 0u);
    EXPECT_EQ(orvex_runtime_motion_custom_event_value_valid(2, u"4.5"), 1u);
    EXPECT_EQ(orvex_runtime_motion_custom_event_value_valid(3, u"text"), 0u);
    // Null is answered as an invalid value, even for type 0, which accepts plain letters.
    EXPECT_EQ(orvex_runtime_motion_custom_event_value_valid(0, nullptr), 0u);
}

TEST_F(MotionExports, AStaleHandleAnswersItsOwnStatus)
{
    OrvexRuntimeHandle stale = runtime;
    stale.generation += 1;
    // A live runtime refuses kind 0 with the contract sentence, so the stale status shows that the
    // handle is checked before the record.
    const OrvexRuntimeMotionTemplateDocumentCommandArgs bad = Command(0);
    EXPECT_EQ(Code(orvex_runtime_motion_execute_document_command(stale, &bad)), ORVEX_RUNTIME_STATUS_STALE_HANDLE);
    EXPECT_EQ(Code(orvex_runtime_motion_refresh_template_catalog(stale)), ORVEX_RUNTIME_STATUS_STALE_HANDLE);
    // The same call succeeds with the live handle, so the generation alone caused the refusal
    // above.
    EXPECT_EQ(Code(orvex_runtime_motion_refresh_template_catalog(runtime)), ORVEX_RUNTIME_STATUS_SUCCESS);
}

} // namespace

namespace
{

class MotionCustomEvents : public OrvexLifecycleTest::LifecycleRuntime
{
protected:
    // Puts 9 into outcome and revision before each call, so a test can see whether the export
    // wrote them. The result is reset in full first, so an earlier run leaves nothing behind.
    OrvexLifecycleTest::Outcome Run(const char16_t* source, const char16_t* event,
                                    OrvexRuntimeMotionTemplateCustomEventResult& result)
    {
        OrvexRuntimeMotionTemplateCustomEventArgs args{};
        args.size = sizeof(args);
        args.source_id = source;
        args.event_id = event;
        result = {};
        result.size = sizeof(result);
        result.outcome = 9;
        result.revision = 9;
        return Take(orvex_runtime_motion_execute_source_custom_event(runtime, &args, &result));
    }
};

TEST_F(MotionCustomEvents, RunsAreRefusedBeforeAnythingIsWritten)
{
    OrvexRuntimeMotionTemplateCustomEventResult result{};
    // An empty id is the record's refusal; the result stays untouched.
    const OrvexLifecycleTest::Outcome empty = Run(u"", u"intro", result);
    EXPECT_EQ(empty.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(empty.message, kContract);
    EXPECT_EQ(result.outcome, 9u);

    // Three blanks are not an empty id: they pass the record's check and are refused later, in
    // other words and with the result written, so outcome goes from 9 to 1 and revision from 9 to
    // 0.
    const OrvexLifecycleTest::Outcome blank = Run(u"source", u"   ", result);
    EXPECT_EQ(blank.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(blank.message, u"Select a custom animation and try again.");
    EXPECT_EQ(result.outcome, 1u);
    EXPECT_EQ(result.revision, 0);

    // Both ids are well formed here, so the lookup of the source is what fails, with a code of its
    // own.
    const OrvexLifecycleTest::Outcome missing = Run(u"no-such-source", u"intro", result);
    EXPECT_EQ(missing.code, ORVEX_RUNTIME_STATUS_NOT_FOUND);
    EXPECT_EQ(missing.message, u"The selected source is unavailable.");
}

TEST_F(MotionCustomEvents, InputWarningsNeedASourceOfTheActiveCollection)
{
    // Starts at 7 so that the 0 expected after a refusal must have been written by the export; a
    // host does not read an old warning after a failure.
    std::uint32_t warning = 7;
    const OrvexLifecycleTest::Outcome blank =
        Take(orvex_runtime_motion_custom_event_get_input_warning(runtime, u"", u"collection", &warning));
    EXPECT_EQ(blank.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(blank.message, u"The Motion source is unavailable in the active collection.");
    EXPECT_EQ(warning, 0u);
    // Set again because the first call left 0, and the check after the second call would otherwise
    // prove nothing.
    warning = 7;
    const OrvexLifecycleTest::Outcome unknown =
        Take(orvex_runtime_motion_custom_event_get_input_warning(runtime, u"source", u"collection", &warning));
    // The sentence is the same as for the empty source id, so only the code tells an unknown
    // source from a missing one.
    EXPECT_EQ(unknown.code, ORVEX_RUNTIME_STATUS_NOT_FOUND);
    EXPECT_EQ(unknown.message, u"The Motion source is unavailable in the active collection.");
    EXPECT_EQ(warning, 0u);
    EXPECT_EQ(Code(orvex_runtime_motion_custom_event_get_input_warning(runtime, u"source", u"collection", nullptr)),
              ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
}

} // namespace
