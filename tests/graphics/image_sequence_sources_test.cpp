/*
 * Checks how an image sequence source turns its settings and a time in seconds into the frame to
 * show. BuildImageSequencePlan picks a frame index from the time and frame rate, or from a held
 * playback state, and ImageSequenceFramePath names the file for an index by counting up the number
 * that ends the first file's name. A plan is hidden without a path or a size, or once playback has
 * ended and the settings ask for it. ResolveTimedFrameIndex does the lookup for assets whose
 * frames have durations of their own.
 */
#include "runtime/graphics/composition/ImageSequenceSources.h"
#include "tests/graphics/support/SourceSettingBuilders.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace
{

using namespace Orvex::Native::Graphics;
using namespace Orvex::Native::Graphics::GeneratedSources;
using Orvex::Tests::Graphics::Flag;
using Orvex::Tests::Graphics::Int;
using Orvex::Tests::Graphics::Real;
using Orvex::Tests::Graphics::Text;

// The extra settings go ahead of the defaults, and the first entry of a name wins. Ten frames from
// shot_0098 run up to shot_0107.
SceneRenderSource Sequence(std::vector<SceneRenderSourceSetting> extra, std::int64_t count = 10)
{
    SceneRenderSource source;
    source.sourceType = 24;
    source.settings = std::move(extra);
    source.settings.push_back(Text(L"firstFramePath", L"/clips/shot_0098.png"));
    source.settings.push_back(Int(L"__orvexRuntimePlaybackItemCount", count));
    source.settings.push_back(Int(L"__orvexRuntimeNaturalWidth", 640));
    source.settings.push_back(Int(L"__orvexRuntimeNaturalHeight", 360));
    return source;
}

TEST(ImageSequenceSources, FramePathsAdvanceTheTrailingNumber)
{
    // Padding is kept, 0098 + 5 = 0103, and the number widens when it must, 9 + 3 = 12. The path
    // is empty without trailing digits, or when the first number or the sum does not fit in 64
    // unsigned bits. Index 0 returns the first path as it is, so it needs no digits.
    const struct
    {
        const char* first;
        std::uint64_t index;
        const char* path;
    } cases[] = {
        {"/clips/shot_0098.png", 5, "/clips/shot_0103.png"},
        {"/clips/a9.png", 3, "/clips/a12.png"},
        {"/clips/a9.png", 0, "/clips/a9.png"},
        {"/clips/0000", 7, "/clips/0007"},
        {"/clips/shot.png", 1, ""},
        {"/clips/shot.png", 0, "/clips/shot.png"},
        {"/clips/18446744073709551615.png", 1, ""},
        {"/clips/18446744073709551614.png", 1, "/clips/18446744073709551615.png"},
        {"/clips/99999999999999999999.png", 1, ""},
        {"/clips/2.tar.png", 1, ""}, // the stem "2.tar" ends in no digits
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(ImageSequenceFramePath(c.first, c.index).string(), c.path) << c.first << " + " << c.index;
    }
}

TEST(ImageSequenceSources, PlayingFramesFollowTheRenderTime)
{
    const ImageSequencePlan start = BuildImageSequencePlan(Sequence({}), 0.0);
    EXPECT_EQ(start.Path, "/clips/shot_0098.png");
    EXPECT_EQ(start.FrameIndex, 0u);
    EXPECT_FALSE(start.Hidden);
    EXPECT_EQ(start.NaturalWidth, 640u);
    EXPECT_EQ(start.FrameDurationNanoseconds, 33333333u);

    // 0.55 s at 10 frames a second is 5.5, cut to frame 5, and 98 + 5 gives 0103.
    const ImageSequencePlan later = BuildImageSequencePlan(Sequence({Real(L"frameRate", 10)}), 0.55);
    EXPECT_EQ(later.FrameIndex, 5u);
    EXPECT_EQ(later.Path, "/clips/shot_0103.png");
    EXPECT_NE(later.Hash, start.Hash);
    EXPECT_EQ(BuildImageSequencePlan(Sequence({Real(L"frameRate", 10)}), 0.55).Hash, later.Hash);

    // 1.25 s is frame 12, and 12 mod 10 = 2. Without looping the index stops at the last frame, 9,
    // which stays visible unless the flag below is set.
    EXPECT_EQ(BuildImageSequencePlan(Sequence({Real(L"frameRate", 10)}), 1.25).FrameIndex, 2u) << "loops by default";
    const ImageSequencePlan ended = BuildImageSequencePlan(Sequence({Real(L"frameRate", 10), Flag(L"loop", false)}), 1.25);
    EXPECT_EQ(ended.FrameIndex, 9u);
    EXPECT_FALSE(ended.Hidden);
    EXPECT_TRUE(BuildImageSequencePlan(Sequence({Real(L"frameRate", 10), Flag(L"loop", false),
                                                 Flag(L"showNothingWhenPlaybackEnds", true)}),
                                       1.25)
                    .Hidden);
    EXPECT_EQ(BuildImageSequencePlan(Sequence({}), -3.0).FrameIndex, 0u);
    EXPECT_EQ(BuildImageSequencePlan(Sequence({}), std::numeric_limits<double>::infinity()).FrameIndex, 0u);

    // Rates are held between 1 and 120, so 500 counts as 120 and 0.5 as 1. Zero and negative rates
    // fall back to 30, and the duration is rounded: 1,000,000,000 / 24 gives 41,666,667.
    const struct
    {
        double fps;
        std::uint64_t nanoseconds;
    } rates[] = {{120, 8333333}, {500, 8333333}, {0.5, 1000000000}, {0, 33333333}, {-4, 33333333}, {24, 41666667}};
    for (const auto& r : rates)
    {
        EXPECT_EQ(BuildImageSequencePlan(Sequence({Real(L"frameRate", r.fps)}), 0).FrameDurationNanoseconds,
                  r.nanoseconds)
            << r.fps;
    }
}

TEST(ImageSequenceSources, HeldPlaybackStatesPickTheirFrame)
{
    // At 0.35 s and 10 frames a second, time alone gives frame 3, so a 3 below means the item
    // index was not used.
    const auto held = [](const wchar_t* state, std::int64_t index) {
        return BuildImageSequencePlan(Sequence({Text(L"__orvexRuntimePlaybackState", state),
                                                Int(L"__orvexRuntimePlaybackItemIndex", index),
                                                Flag(L"showNothingWhenPlaybackEnds", true), Real(L"frameRate", 10)}),
                                      0.35);
    };
    // The state name is matched without regard to outer spaces or case.
    EXPECT_EQ(held(L" Paused ", 7).FrameIndex, 7u);
    EXPECT_EQ(held(L"stopped", 0).FrameIndex, 0u);
    EXPECT_EQ(held(L"ready", 9).FrameIndex, 9u);
    EXPECT_EQ(held(L"paused", 10).FrameIndex, 3u) << "an index out of range plays by time";
    EXPECT_EQ(held(L"paused", -1).FrameIndex, 3u);
    EXPECT_EQ(held(L"playing", 7).FrameIndex, 3u);
    // Ended goes to the last frame whatever the item index says, and the path is filled in
    // although the plan is hidden: 98 + 9 = 107.
    const ImageSequencePlan ended = held(L"ended", 2);
    EXPECT_EQ(ended.FrameIndex, 9u);
    EXPECT_TRUE(ended.Hidden);
    EXPECT_EQ(ended.Path, "/clips/shot_0107.png");
}

TEST(ImageSequenceSources, HiddenWithoutFramesOrSize)
{
    const ImageSequencePlan empty = BuildImageSequencePlan(Sequence({}, 0), 1.0);
    EXPECT_TRUE(empty.Hidden);
    EXPECT_TRUE(empty.Path.empty());
    EXPECT_EQ(empty.FrameIndex, 0u);

    SceneRenderSource noFirst;
    noFirst.settings = {Int(L"__orvexRuntimePlaybackItemCount", 5), Int(L"__orvexRuntimeNaturalWidth", 64),
                        Int(L"__orvexRuntimeNaturalHeight", 64)};
    EXPECT_TRUE(BuildImageSequencePlan(noFirst, 1.0).Hidden);

    SceneRenderSource noSize;
    noSize.settings = {Text(L"firstFramePath", L"/clips/a1.png"), Int(L"__orvexRuntimePlaybackItemCount", 5),
                       Int(L"__orvexRuntimeNaturalWidth", 0), Int(L"__orvexRuntimeNaturalHeight", 99999)};
    // The width of 0 hides the plan, while the height of 99999 is cut to 16384. The path is still
    // worked out.
    const ImageSequencePlan unsized = BuildImageSequencePlan(noSize, 0.0);
    EXPECT_TRUE(unsized.Hidden);
    EXPECT_EQ(unsized.NaturalHeight, 16384u);
    EXPECT_EQ(unsized.Path, "/clips/a1.png");

    SceneRenderSource noDigits = Sequence({});
    noDigits.settings.insert(noDigits.settings.begin(), Text(L"firstFramePath", L"/clips/plain.png"));
    // 0.1 s at the default rate is frame 3, which a name without digits can't reach, so the path
    // is empty and the plan hidden.
    const ImageSequencePlan unnumbered = BuildImageSequencePlan(noDigits, 0.1);
    EXPECT_EQ(unnumbered.FrameIndex, 3u);
    EXPECT_TRUE(unnumbered.Path.empty());
    EXPECT_TRUE(unnumbered.Hidden);
}

TEST(ImageSequenceSources, TimedFramesOfAnimatedAssets)
{
    // The frames end at 0.1, 0.3 and 0.6 s. A time on a boundary belongs to the next frame, and
    // times wrap at the total: 0.75 - 0.6 = 0.15, which is frame 1.
    const std::vector<std::uint64_t> durations{100'000'000, 200'000'000, 300'000'000};
    const struct
    {
        double elapsed;
        std::size_t frame;
    } cases[] = {{0.0, 0}, {-1.0, 0}, {0.05, 0}, {0.1, 1}, {0.299, 1}, {0.3, 2}, {0.65, 0}, {0.75, 1}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(ResolveTimedFrameIndex(durations, 600'000'000, c.elapsed), c.frame) << c.elapsed;
    }
    EXPECT_EQ(ResolveTimedFrameIndex(durations, 0, 1.0), 0u);
    EXPECT_EQ(ResolveTimedFrameIndex({}, 600'000'000, 1.0), 0u);
    EXPECT_EQ(ResolveTimedFrameIndex(durations, 1'000'000'000, 0.9), 2u) << "a total past the frames stays on the last";
}

} // namespace
