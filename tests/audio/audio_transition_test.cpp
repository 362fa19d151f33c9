// The audio side of scene transitions: the gain curves of each kind and the
// lifecycle of a transition.

#include "runtime/audio/AudioException.h"
#include "runtime/audio/TransitionAudioPolicy.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{

namespace A = Orvex::Native::Audio;
using Kind = A::AudioTransitionKind;

// Starts a new policy for each row and reads the gains straight from its snapshot, so no row
// depends on an earlier one. Start applies the given progress at once, without a SetProgress call.
TEST(AudioMixerTransitionPolicy, GainsFollowTheCurveOfEachKind)
{
    struct Case
    {
        Kind kind;
        double progress;
        double split;
        bool linear;
        float outgoing;
        float incoming;
    };
    // Fade and LumaWipe give 1 - p and p. The Slide and Swipe rows agree with a cubic ease: 4 x
    // 0.25^3 = 0.0625. Stinger and Browser fade out up to the split and in after it, so 0.75 with
    // a split of 0.5 gives 0.25 / 0.5 = 0.5 incoming, while the linear flag makes Stinger behave
    // as a Fade. For FadeToColour at 0.25 the outgoing 0.375 equals 0.75 x 0.5.
    const Case cases[] = {
        {Kind::Fade, 0.25, 0.5, false, 0.75f, 0.25f},      {Kind::Slide, 0.25, 0.5, false, 0.9375f, 0.0625f},
        {Kind::Swipe, 0.75, 0.5, false, 0.0625f, 0.9375f}, {Kind::Stinger, 0.5, 0.5, false, 0.0f, 0.0f},
        {Kind::Stinger, 0.75, 0.5, false, 0.0f, 0.5f},     {Kind::Stinger, 0.25, 0.5, false, 0.5f, 0.0f},
        {Kind::Stinger, 0.25, 0.5, true, 0.75f, 0.25f},    {Kind::Browser, 0.75, 0.5, false, 0.0f, 0.5f},
        {Kind::FadeToColour, 0.5, 0.5, false, 0.0f, 0.0f}, {Kind::FadeToColour, 0.25, 0.5, false, 0.375f, 0.0f},
        {Kind::LumaWipe, 0.4, 0.5, false, 0.6f, 0.4f},
    };
    for (const Case& c : cases)
    {
        A::TransitionAudioPolicy policy;
        policy.Start(c.kind, false, c.progress, c.split, c.linear);
        const A::AudioTransitionSnapshot s = policy.Snapshot();
        SCOPED_TRACE(std::to_string(static_cast<int>(c.kind)) + " at " + std::to_string(c.progress));
        EXPECT_NEAR(s.outgoingGain, c.outgoing, 1e-6f);
        EXPECT_NEAR(s.incomingGain, c.incoming, 1e-6f);
        EXPECT_TRUE(s.active);
    }
}

TEST(AudioMixerTransitionPolicy, ACutCompletesAtOnceWhateverTheProgress)
{
    A::TransitionAudioPolicy policy;
    // Manual control and a progress of 0.1 are passed on purpose: a cut ignores both, ends
    // inactive with the incoming scene at full gain and counts as completed.
    policy.Start(Kind::Cut, true, 0.1, 0.5, false);
    const A::AudioTransitionSnapshot s = policy.Snapshot();
    EXPECT_FALSE(s.active);
    EXPECT_FALSE(s.manual);
    EXPECT_EQ(s.outgoingGain, 0.0f);
    EXPECT_EQ(s.incomingGain, 1.0f);
    EXPECT_EQ(s.completedCount, 1u);
    EXPECT_EQ(s.generation, 1u);
}

TEST(AudioMixerTransitionPolicy, ProgressStaysActiveUntilCompletedAndCancelRestoresTheOutgoingScene)
{
    A::TransitionAudioPolicy policy;
    policy.Start(Kind::Fade, true, 0.25, 0.5, false);
    // Reaching 1.0 sets the final gains but does not end the transition. It stays active until
    // Complete is called.
    policy.SetProgress(1.0);
    EXPECT_TRUE(policy.Snapshot().active);
    EXPECT_EQ(policy.Snapshot().incomingGain, 1.0f);
    // Releasing clears only the manual flag; the transition itself goes on and still has to be
    // completed.
    policy.ReleaseManual();
    EXPECT_FALSE(policy.Snapshot().manual);
    policy.Complete();
    EXPECT_FALSE(policy.Snapshot().active);
    EXPECT_EQ(policy.Snapshot().completedCount, 1u);

    policy.Start(Kind::Fade, false, 0.5, 0.5, false);
    // The transition started just before is still active, so this start replaces it and adds one
    // to the cancelled count.
    policy.Start(Kind::Fade, false, 0.25, 0.5, false);
    EXPECT_EQ(policy.Snapshot().cancelledCount, 1u) << "a replaced transition counts as cancelled";
    policy.Cancel();
    EXPECT_EQ(policy.Snapshot().cancelledCount, 2u);
    EXPECT_EQ(policy.Snapshot().outgoingGain, 1.0f);
    EXPECT_EQ(policy.Snapshot().incomingGain, 0.0f);
    policy.Cancel();
    EXPECT_EQ(policy.Snapshot().cancelledCount, 2u) << "cancelling when idle counts nothing";
}

TEST(AudioMixerTransitionPolicy, RefusedCallsLeaveThePreviousTransition)
{
    A::TransitionAudioPolicy policy;
    policy.Start(Kind::Slide, false, 0.25, 0.5, false);
    const A::AudioTransitionSnapshot before = policy.Snapshot();
    // NaN is listed apart from the two bounds because every ordered comparison with it is false,
    // so a test for below 0 or above 1 alone would let it through.
    for (const double progress : {1.5, -0.1, std::numeric_limits<double>::quiet_NaN()})
    {
        try
        {
            policy.Start(Kind::Fade, false, progress, 0.5, false);
            FAIL() << progress;
        }
        catch (const A::AudioException& failure)
        {
            EXPECT_EQ(failure.Code(), A::AudioErrorCode::InvalidArgument);
            EXPECT_STREQ(failure.what(), "Audio transition progress must be between 0.0 and 1.0.");
        }
    }
    // An infinite split point is refused, whereas a finite one out of range is clamped, as 7.0 is
    // below.
    EXPECT_THROW(policy.Start(Kind::Fade, false, 0.5, std::numeric_limits<double>::infinity(), false),
                 A::AudioException);
    const A::AudioTransitionSnapshot after = policy.Snapshot();
    // An unchanged generation shows that a refused start neither replaces nor restarts the running
    // Slide.
    EXPECT_EQ(after.generation, before.generation);
    EXPECT_EQ(after.kind, before.kind);
    EXPECT_EQ(after.outgoingGain, before.outgoingGain);
    // Negative zero compares equal to zero, so it passes as a valid progress.
    policy.Start(Kind::Fade, false, -0.0, 7.0, false);
    EXPECT_DOUBLE_EQ(policy.Snapshot().splitPoint, 0.999);

    A::TransitionAudioPolicy idle;
    try
    {
        idle.SetProgress(0.5);
        FAIL();
    }
    catch (const A::AudioException& failure)
    {
        EXPECT_EQ(failure.Code(), A::AudioErrorCode::InvalidState);
    }
    // The failed SetProgress leaves the policy usable. This start is not manual, so there is
    // nothing to release.
    idle.Start(Kind::Fade, false, 0.5, 0.5, false);
    EXPECT_THROW(idle.ReleaseManual(), A::AudioException) << "only a manual transition can be released";
}

} // namespace
