// Custom event rules at work on a running template's data: an event fires on the edge
// where its test becomes true and starts once the template is free to play it.
#include "runtime/motionsources/MotionCustomEventTriggers.h"
#include "tests/motionsources/support/MotionSourcesFixture.h"

#include <gtest/gtest.h>

namespace Orvex::Tests::MotionSources
{
namespace
{

namespace M = Native::Motion;
namespace S = Native::Motion::Sources;
namespace P = Native::Runtime::Providers;

// Feeds a score through MotionCustomEventTriggers frame by frame and checks when the badge event
// starts, waits or stays out of the queue. The fixture holds one rule, a template document with a
// one-second event animation and the settings, and Frame hands them all to Evaluate with a raised
// generation. The trigger object keeps state between calls, so the order of frames within a test
// matters. The caller's context carries the playback phase in and, once an event starts, out
// again.
M::MotionTemplateDocumentAnimationRecord EventAnimation(std::wstring target, double seconds)
{
    M::MotionTemplateDocumentAnimationRecord animation;
    // The id is built while target still holds its text; the move on the next line may empty it,
    // so the two cannot be swapped.
    animation.Id = L"event-" + target;
    animation.TargetNodeId = std::move(target);
    animation.Storyboard = L"Custom Event";
    animation.DurationSeconds = seconds;
    return animation;
}

class MotionCustomEvent : public testing::Test
{
protected:
    MotionCustomEvent()
    {
        M::MotionTemplateDocumentDataFieldRecord score;
        score.Id = L"f-score";
        score.Key = L"score";
        score.DefaultValue = L"0";
        document_.DataFields = {score};
        document_.Animations = {EventAnimation(L"badge", 1.0)};
        document_.Revision = 7;
        settings_.templateId = L"t";
        // The tests count on scores 3 and 2 failing this rule and 5 and 9 passing it. Order
        // matters too: a later test replaces the event entry as rules_[2].
        rules_ = {Int(L"customEvents.count", 1),         Text(L"customEvents.0.template", L"t"),
                  Text(L"customEvents.0.event", L"badge"), Text(L"customEvents.0.mode", L"local"),
                  Text(L"customEvents.0.field", L"score"), Int(L"customEvents.0.dataType", 1),
                  Int(L"customEvents.0.ordering", 1),    Text(L"customEvents.0.value", L"4")};
    }

    // One frame with the score shown; the generation changes with every new value, as
    // a settings update would make it.
    std::optional<std::wstring> Frame(const std::wstring& score, S::MotionGraphicsRuntimeContext& context)
    {
        // Raised on each call, even for a repeated score, so the first frame carries generation 2.
        ++generation_;
        return triggers_.Evaluate(rules_, settings_, document_, nullptr, {{L"score", score}}, context, generation_);
    }

    M::MotionTemplateDocumentSnapshot document_;
    S::MotionTemplateSettings settings_;
    P::SourceProviderSettings rules_;
    S::MotionCustomEventTriggers triggers_;
    std::uint64_t generation_ = 1;
};

TEST_F(MotionCustomEvent, AWatchedValueFiresOnceWhenItsTestBecomesTrue)
{
    S::MotionGraphicsRuntimeContext context{};
    EXPECT_FALSE(Frame(L"3", context));
    const std::optional<std::wstring> started = Frame(L"5", context);
    ASSERT_TRUE(started);
    EXPECT_EQ(*started, L"badge");
    EXPECT_EQ(context.phase, 3);
    EXPECT_EQ(context.phaseElapsedSeconds, 0.0);

    // Two seconds is past the one-second event, so a still running event cannot explain why the
    // next frame starts nothing.
    context.phaseElapsedSeconds = 2.0;
    EXPECT_FALSE(Frame(L"5", context)) << "staying at 5 does not fire again";
    EXPECT_FALSE(Frame(L"2", context));
    EXPECT_TRUE(Frame(L"5", context)) << "going below and back fires again";
}

TEST_F(MotionCustomEvent, EventsWaitForTheEntranceAndTheRunningEvent)
{
    document_.Animations.push_back([] {
        M::MotionTemplateDocumentAnimationRecord in;
        in.Storyboard = L"Transition In";
        in.DurationSeconds = 1.5;
        return in;
    }());
    S::MotionGraphicsRuntimeContext context{};
    context.phase = 1;
    context.phaseElapsedSeconds = 0.5;
    // No lower score came first, so a test that is already true on the first frame counts as an
    // edge.
    EXPECT_FALSE(Frame(L"9", context));
    EXPECT_EQ(triggers_.Queue().size(), 1u) << "queued while the entrance runs";
    context.phaseElapsedSeconds = 1.6;
    // The score is still 9 and gives no new edge; what starts here is the event queued at 0.5 s,
    // now that 1.6 s is past the 1.5 s entrance.
    EXPECT_TRUE(Frame(L"9", context));
    EXPECT_TRUE(triggers_.Queue().empty());
}

TEST_F(MotionCustomEvent, ValuesThatDoNotFitWarnAndElementsWithoutAnEventNeverQueue)
{
    S::MotionGraphicsRuntimeContext context{};
    EXPECT_FALSE(Frame(L"abc", context));
    EXPECT_TRUE(triggers_.InputWarning());
    EXPECT_TRUE(Frame(L"5", context));
    EXPECT_FALSE(triggers_.InputWarning());

    rules_[2] = Text(L"customEvents.0.event", L"plain");
    // A fresh context makes sure that no event started earlier can hold the next one back.
    context = {};
    EXPECT_FALSE(Frame(L"1", context));
    EXPECT_FALSE(Frame(L"8", context));
    EXPECT_TRUE(triggers_.Queue().empty()) << "an element without a custom event is never queued";

    settings_.animationPlaybackMode = S::MotionTemplateAnimationPlaybackMode::Off;
    EXPECT_FALSE(Frame(L"1", context));
    EXPECT_FALSE(triggers_.InputWarning());
}

} // namespace
} // namespace Orvex::Tests::MotionSources
