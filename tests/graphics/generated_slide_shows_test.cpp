/*
 * Checks how slide show settings, a render time and files on disk become an image slide show plan,
 * and how that plan becomes draw layers for one frame. Tests on real files build a source with the
 * helpers, plan it at a chosen time in seconds and inspect playlist, indices, progress and hash.
 * The cache tests pass the same source through a snapshot cache and compare read counts and
 * playlist pointers, which depends on the order of file changes, refreshes and requests. The last
 * two tests fill a plan by hand and touch no files, so they pin the drawing geometry separately
 * from settings and timing.
 */
#include "runtime/graphics/composition/SlideShowPlans.h"
#include "tests/graphics/support/QuadExpectations.h"
#include "tests/graphics/support/SourceSettingBuilders.h"

#include "foundation/image/PngWriter.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <fstream>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace
{

using namespace Orvex::Native::Graphics;
using namespace Orvex::Native::Graphics::GeneratedSources;
using Orvex::Tests::Graphics::ExpectQuad;
using Orvex::Tests::Graphics::Flag;
using Orvex::Tests::Graphics::Int;
using Orvex::Tests::Graphics::IsZeroQuad;
using Orvex::Tests::Graphics::Real;
using Orvex::Tests::Graphics::Text;
namespace fs = std::filesystem;

// Turns a list of paths into numbered item settings, item0Path, item1Path and so on, plus their
// count. An empty string stays in the list as an item with an empty path, so tests can leave gaps.
SceneRenderSource SlideShow(std::vector<std::wstring> items, std::vector<SceneRenderSourceSetting> settings = {})
{
    SceneRenderSource source;
    source.id = L"slides";
    source.sourceType = 23;
    source.settings = std::move(settings);
    // Appended after the caller's settings on purpose: a test that passes its own itemCount puts
    // it ahead of this one, and the plan is expected to take the first. Inserting this at the
    // front would break that check.
    source.settings.push_back(Int(L"itemCount", static_cast<std::int64_t>(items.size())));
    for (std::size_t i = 0; i < items.size(); ++i)
    {
        source.settings.push_back(Text(L"item" + std::to_wstring(i) + L"Path", items[i]));
    }
    return source;
}

// Gives each test a temporary folder of its own, in which the helpers create the files that the
// plans list.
class GeneratedSlideShows : public testing::Test
{
protected:
    void SetUp() override
    {
        // The process id and the test name together keep test processes running side by side out
        // of each other's folders.
        folder = fs::temp_directory_path() / ("orvex-slides-" + std::to_string(::getpid()) + "-" +
                                              testing::UnitTest::GetInstance()->current_test_info()->name());
        // A process id can come round again, so leftovers of an aborted run are cleared first; a
        // stray image would change the playlists.
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override
    {
        // The overload with an error code reports a failed removal there instead of throwing, so
        // cleanup does not turn a passing test into a failing one.
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    // Writes a real picture of one pixel. A failed ASSERT_TRUE returns only from this helper, so
    // the calling test records the failure but carries on.
    static void WritePng(const fs::path& path)
    {
        const std::byte pixel[4] = {std::byte{0x20}, std::byte{0x40}, std::byte{0x80}, std::byte{0xFF}};
        ASSERT_TRUE(Orvex::Native::Core::Image::WriteBgra8Atomically(path, pixel, 1, 1, 4).succeeded) << path;
    }
    // One byte is enough for a file named like a picture, because playlists are expected to go by
    // file name and type without decoding. The stream is a temporary that closes at the end of the
    // statement, so the file is complete when the helper returns.
    static void WriteBytes(const fs::path& path, const std::string& bytes = "x")
    {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    // Item paths travel as wide text settings, hence the conversion from the path.
    std::wstring At(const std::string& name) const { return (folder / name).wstring(); }

    // Three slides in a folder of their own.
    SceneRenderSource ThreeSlides(std::vector<SceneRenderSourceSetting> settings = {})
    {
        // Calling this several times in one test is fine: an existing folder is accepted and the
        // same three files are rewritten. After a test renames or removes one of them, however,
        // another call would bring it back.
        fs::create_directories(folder / "three");
        for (const char* name : {"1.png", "2.png", "3.png"})
        {
            WriteBytes(folder / "three" / name);
        }
        return SlideShow({At("three")}, std::move(settings));
    }

    // Set in SetUp before the test body runs; the path helpers build on it.
    fs::path folder;
};

// Covers what enters a playlist and in which order: items keep their own order, and a folder is
// replaced by its images at its place in the list.
TEST_F(GeneratedSlideShows, PlaylistsTakeFilesAndSortedFolderImagesInItemOrder)
{
    WritePng(folder / "a.png");
    fs::create_directories(folder / "pictures" / "nested");
    WriteBytes(folder / "pictures" / "c.jpg");
    WritePng(folder / "pictures" / "B.png");
    WriteBytes(folder / "pictures" / "notes.txt");
    WriteBytes(folder / "pictures" / "nested" / "deep.png");
    // A directory with an image extension shows that the extension alone does not qualify an
    // entry.
    fs::create_directories(folder / "pictures" / "folder.png");
    // The link has an upper-case extension and is expected in the playlist under its own path, not
    // that of its target. The dangling link beside it has the right extension but no file behind
    // it.
    fs::create_symlink(folder / "a.png", folder / "pictures" / "linked.PNG");
    fs::create_symlink(folder / "missing.png", folder / "pictures" / "dangling.png");
    WriteBytes(folder / "readme.md");

    // Six items give five images: a.png, three from the folder, then a.png again. The empty,
    // absent and non-image items drop out without a gap, and the repeated file is kept as a slide
    // of its own.
    const ImageSlideShowPlan plan = BuildImageSlideShowPlan(
        SlideShow({At("a.png"), At("pictures"), L"", At("absent.png"), At("readme.md"), At("a.png")}), 1.0);
    const std::vector<fs::path> expected = {folder / "a.png", folder / "pictures" / "B.png",
                                            folder / "pictures" / "c.jpg", folder / "pictures" / "linked.PNG",
                                            folder / "a.png"};
    EXPECT_EQ(*plan.Images, expected) << "upper case sorts first, links are followed, text files, folders, dangling "
                                        "links and nested files stay out";
    EXPECT_FALSE(plan.Hidden);

    // A playlist without a single image hides the source instead of failing.
    EXPECT_TRUE(BuildImageSlideShowPlan(SlideShow({L"", At("absent")}), 1.0).Hidden);
    EXPECT_TRUE(BuildImageSlideShowPlan(SlideShow({At("a.png")}, {Int(L"itemCount", 0)}), 1.0).Hidden)
        << "the first item count wins";
}

// The limit counts across items: 9999 files from the first folder plus one single file reach it
// exactly, so the folder that follows must add nothing.
TEST_F(GeneratedSlideShows, PlaylistsHoldAtMostTenThousandImages)
{
    fs::create_directories(folder / "many");
    for (int i = 0; i < 9999; ++i)
    {
        // Starting at 10000 gives each name five digits, so sorting by text equals sorting by
        // number and the first and last names can be predicted: f10000 to f19998.
        WriteBytes(folder / "many" / ("f" + std::to_string(10000 + i) + ".png"), "");
    }
    WriteBytes(folder / "last.png");
    fs::create_directories(folder / "more");
    WriteBytes(folder / "more" / "0.png");

    const ImageSlideShowPlan plan = BuildImageSlideShowPlan(SlideShow({At("many"), At("last.png"), At("more")}), 0.0);
    ASSERT_EQ(plan.Images->size(), kMaximumSlideShowImages);
    EXPECT_EQ(plan.Images->front(), folder / "many" / "f10000.png");
    EXPECT_EQ((*plan.Images)[9998], folder / "many" / "f19998.png");
    EXPECT_EQ(plan.Images->back(), folder / "last.png") << "nothing more once the playlist is full";
}

// The numbers follow from the defaults of 2000 ms per slide and 700 ms per transition. A cycle is
// 2700 ms, and three slides loop after 8100 ms.
TEST_F(GeneratedSlideShows, SlidesFollowTheRenderTimeInCyclesOfSlideAndTransition)
{
    const SceneRenderSource source = ThreeSlides();
    const ImageSlideShowPlan first = BuildImageSlideShowPlan(source, 1.0);
    EXPECT_EQ(first.CurrentIndex, 0u);
    EXPECT_EQ(first.NextIndex, 1u);
    EXPECT_FALSE(first.Transitioning);
    EXPECT_EQ(first.Progress, 0.0);
    EXPECT_EQ(first.TransitionKind, 2u) << "fades by default";

    // 5000 ms is 2300 ms into the second cycle, thus 300 ms past the end of its slide time, which
    // makes the progress 300/700.
    const ImageSlideShowPlan moving = BuildImageSlideShowPlan(source, 5.0);
    EXPECT_EQ(moving.CurrentIndex, 1u);
    EXPECT_EQ(moving.NextIndex, 2u);
    EXPECT_TRUE(moving.Transitioning);
    EXPECT_DOUBLE_EQ(moving.Progress, 300.0 / 700.0);

    // 7900 ms is 2500 ms into the third cycle, so the last slide is already on its way out.
    const ImageSlideShowPlan wrapping = BuildImageSlideShowPlan(source, 7.9);
    EXPECT_EQ(wrapping.CurrentIndex, 2u);
    EXPECT_EQ(wrapping.NextIndex, 0u) << "a loop goes back to the first slide";
    EXPECT_TRUE(wrapping.Transitioning);

    const ImageSlideShowPlan again = BuildImageSlideShowPlan(source, 8.1);
    EXPECT_EQ(again.CurrentIndex, 0u);
    EXPECT_FALSE(again.Transitioning);

    // Negative and non-finite times must act like the start of the show; none of them may reach
    // the index arithmetic as a usable time.
    for (const double time : {-5.0, 0.0, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()})
    {
        const ImageSlideShowPlan start = BuildImageSlideShowPlan(source, time);
        EXPECT_EQ(start.CurrentIndex, 0u) << time;
        EXPECT_FALSE(start.Transitioning) << time;
    }
    // The hash must repeat for equal input and differ when the frame would look different. 5.0 and
    // 5.1 lie in the same transition at 300 and 400 ms, while 2.0 and 3.0 lie in different cycles.
    EXPECT_EQ(BuildImageSlideShowPlan(source, 5.0).Hash, moving.Hash);
    EXPECT_NE(BuildImageSlideShowPlan(source, 5.1).Hash, moving.Hash) << "the progress";
    EXPECT_NE(BuildImageSlideShowPlan(source, 2.0).Hash, BuildImageSlideShowPlan(source, 3.0).Hash) << "the slide";
}

TEST_F(GeneratedSlideShows, SlideAndTransitionTimesHaveFloors)
{
    // "slide_time" 10 acts as 50 ms: with the default 700 ms transition a cycle is 750 ms.
    const ImageSlideShowPlan shortSlides = BuildImageSlideShowPlan(ThreeSlides({Int(L"slide_time", 10)}), 0.76);
    // 760 ms is 10 ms into the second cycle. Without the floor the cycle would be 710 ms, and 760
    // ms would be 50 ms into that cycle, already past a 10 ms slide time.
    EXPECT_EQ(shortSlides.CurrentIndex, 1u);
    EXPECT_FALSE(shortSlides.Transitioning);
    EXPECT_TRUE(BuildImageSlideShowPlan(ThreeSlides({Int(L"slide_time", 10)}), 0.7).Transitioning);

    const ImageSlideShowPlan cuts = BuildImageSlideShowPlan(ThreeSlides({Int(L"transition_speed", 0)}), 1.99);
    EXPECT_EQ(cuts.TransitionKind, 1u) << "no transition time makes the default a cut";
    EXPECT_FALSE(cuts.Transitioning);
    // With no transition time the cycle shrinks to the 2000 ms of the slide, so the second slide
    // starts at exactly 2.0.
    EXPECT_EQ(BuildImageSlideShowPlan(ThreeSlides({Int(L"transition_speed", 0)}), 2.0).CurrentIndex, 1u);

    // A negative speed counts as zero, and the name is matched without regard to case or
    // surrounding blanks. Unlike the default, a transition that is named keeps its kind when it
    // has no time.
    const ImageSlideShowPlan swipe = BuildImageSlideShowPlan(
        ThreeSlides({Int(L"transition_speed", -5), Text(L"transition", L" TRN_Swipe ")}), 1.99);
    EXPECT_EQ(swipe.TransitionKind, 3u);
    EXPECT_FALSE(swipe.Transitioning) << "a swipe without time never runs";
}

TEST_F(GeneratedSlideShows, TransitionKindsComeFromTheNameOrTheHiddenKind)
{
    // Both spellings of colour give the same kind. A name the slide show does not draw and an
    // empty name fall back to the fade, kind 2.
    const struct
    {
        const wchar_t* name;
        std::uint32_t kind;
    } names[] = {{L"trn_cut", 1},       {L"trn_fade", 2},           {L"trn_swipe", 3},         {L"trn_slide", 4},
                 {L"trn_move", 5},      {L"trn_fade_to_colour", 7}, {L"trn_fade_to_color", 7}, {L"trn_luma_wipe", 8},
                 {L"trn_shader", 9},    {L"trn_stinger", 2},        {L"", 2}};
    for (const auto& n : names)
    {
        EXPECT_EQ(BuildImageSlideShowPlan(ThreeSlides({Text(L"transition", n.name)}), 1.0).TransitionKind, n.kind)
            << n.name;
    }
    // Each row is combined with the name trn_swipe, which alone would give 3. The values 6, 12 and
    // 0 therefore show that an unsupported hidden kind becomes a fade and does not fall back to
    // the name.
    const struct
    {
        std::int64_t setting;
        std::uint32_t kind;
    } hidden[] = {{6, 2}, {12, 2}, {0, 2}, {4, 4}, {9, 9}, {1, 1}};
    for (const auto& h : hidden)
    {
        EXPECT_EQ(BuildImageSlideShowPlan(ThreeSlides({Int(L"__orvexRuntimeSlideShowTransitionKind", h.setting),
                                                       Text(L"transition", L"trn_swipe")}),
                                          1.0)
                      .TransitionKind,
                  h.kind)
            << h.setting;
    }
    // Both plans show the same slide at rest, so only the transition kind can tell the hashes
    // apart.
    EXPECT_NE(BuildImageSlideShowPlan(ThreeSlides({Text(L"transition", L"trn_swipe")}), 1.0).Hash,
              BuildImageSlideShowPlan(ThreeSlides({Text(L"transition", L"trn_slide")}), 1.0).Hash);
}

// Values in range must arrive unchanged and values out of range must be corrected: direction 9
// becomes 1, shader preset 30 becomes 17 and a single diffuse sample becomes 2.
TEST_F(GeneratedSlideShows, HiddenSettingsCarryTheTransition)
{
    const ImageSlideShowPlan plan = BuildImageSlideShowPlan(
        ThreeSlides({
            Int(L"__orvexRuntimeSlideShowTransitionEasing", 3),
            Int(L"__orvexRuntimeSlideShowTransitionDirection", 9),
            Flag(L"__orvexRuntimeSlideShowTransitionSwipeIn", false),
            Int(L"__orvexRuntimeSlideShowTransitionFadeColorArgb", 0xFF00FF00),
            Real(L"__orvexRuntimeSlideShowTransitionSwitchPoint", 0.25),
            Int(L"__orvexRuntimeSlideShowTransitionLumaPattern", 4),
            Text(L"__orvexRuntimeSlideShowTransitionLumaCustomImagePath", L"/wipes/star.png"),
            Flag(L"__orvexRuntimeSlideShowTransitionLumaInvert", true),
            Real(L"__orvexRuntimeSlideShowTransitionLumaSoftness", 0.5),
            Int(L"__orvexRuntimeSlideShowShaderPreset", 30),
            Int(L"__orvexRuntimeSlideShowShaderDiffuseSamples", 1),
            Int(L"__orvexRuntimeSlideShowMoveAppearingPosition", 4),
            Real(L"__orvexRuntimeSlideShowMoveDisappearingCustomX", 12.5),
            Int(L"__orvexRuntimeContentTransitionDirection", 2),
        }),
        1.0);
    EXPECT_EQ(plan.TransitionEasing, 3);
    // The direction stays 1 although the content transition key in the same list says 2: an
    // invalid slide show direction does not borrow that value.
    EXPECT_EQ(plan.TransitionDirection, 1u);
    EXPECT_FALSE(plan.SwipeIn);
    EXPECT_EQ(plan.FadeColorArgb, 0xFF00FF00u);
    EXPECT_EQ(plan.SwitchPoint, 0.25);
    EXPECT_EQ(plan.LumaPattern, 4u);
    EXPECT_EQ(plan.LumaImagePath, "/wipes/star.png");
    EXPECT_TRUE(plan.LumaInvert);
    EXPECT_EQ(plan.LumaSoftness, 0.5);
    EXPECT_EQ(plan.ShaderSettings.Preset, 17);
    EXPECT_EQ(plan.ShaderSettings.DiffuseSamples, 2);
    EXPECT_EQ(plan.MoveSettings.appearingPosition, 4u);
    EXPECT_EQ(plan.MoveSettings.disappearingCustomX, 12.5);
    EXPECT_EQ(plan.MoveSettings.disappearingPosition, 13u);

    EXPECT_NE(BuildImageSlideShowPlan(ThreeSlides({Int(L"__orvexRuntimeSlideShowShaderPreset", 3)}), 1.0).Hash,
              BuildImageSlideShowPlan(ThreeSlides(), 1.0).Hash)
        << "the shader settings";
}

// A single pass of three slides covers 0 to 8100 ms. The test looks before, inside and after the
// last cycle, since each has its own rule for transitions and hiding.
TEST_F(GeneratedSlideShows, PlayingOnceEndsOnTheLastSlideWithoutTurningBack)
{
    const SceneRenderSource once = ThreeSlides({Text(L"playback_mode", L" Once ")});
    // 7500 ms is 2100 ms into the third cycle, where a loop would already be fading back to the
    // first slide.
    const ImageSlideShowPlan last = BuildImageSlideShowPlan(once, 7.5);
    EXPECT_EQ(last.CurrentIndex, 2u);
    EXPECT_EQ(last.NextIndex, 2u);
    EXPECT_FALSE(last.Transitioning) << "the last cycle of a single pass has no transition";
    EXPECT_FALSE(last.Hidden);
    EXPECT_TRUE(BuildImageSlideShowPlan(once, 4.9).Transitioning) << "earlier cycles still transition";

    const ImageSlideShowPlan after = BuildImageSlideShowPlan(once, 9.0);
    EXPECT_EQ(after.CurrentIndex, 2u);
    EXPECT_FALSE(after.Hidden);
    EXPECT_FALSE(after.Transitioning);
    EXPECT_TRUE(BuildImageSlideShowPlan(ThreeSlides({Text(L"playback_mode", L"once"), Flag(L"hide", true)}), 9.0).Hidden);
    // The hide flag must not cut the last slide short: 7.5 is still inside the third cycle, while
    // 9.0 is past its end at 8.1.
    EXPECT_FALSE(BuildImageSlideShowPlan(ThreeSlides({Text(L"playback_mode", L"once"), Flag(L"hide", true)}), 7.5).Hidden)
        << "hidden only after the last cycle";
    EXPECT_EQ(BuildImageSlideShowPlan(ThreeSlides(), 9.0).CurrentIndex, 0u) << "a loop starts again";
}

// A playback state from the provider takes precedence over the render time. Paused, stopped and
// ready hold the reported item; ended goes to the last slide or hides the show.
TEST_F(GeneratedSlideShows, ProviderPlaybackStatesHoldOrEndTheShow)
{
    // At 5.0 the time alone would also choose slide 1, but in transition to slide 2. The equal
    // indices and the missing transition are what show the hold.
    const ImageSlideShowPlan paused = BuildImageSlideShowPlan(
        ThreeSlides({Text(L"__orvexRuntimePlaybackState", L"Paused"), Int(L"__orvexRuntimePlaybackItemIndex", 1)}), 5.0);
    EXPECT_EQ(paused.CurrentIndex, 1u);
    EXPECT_EQ(paused.NextIndex, 1u);
    EXPECT_FALSE(paused.Transitioning);
    for (const wchar_t* state : {L"stopped", L" READY "})
    {
        // At 1.0 the time would give slide 0, so index 2 can only come from the provider.
        EXPECT_EQ(BuildImageSlideShowPlan(ThreeSlides({Text(L"__orvexRuntimePlaybackState", state),
                                                       Int(L"__orvexRuntimePlaybackItemIndex", 2)}),
                                          1.0)
                      .CurrentIndex,
                  2u)
            << state;
    }
    // Index 7 does not exist among three slides, so it is neither clamped nor wrapped; the plan is
    // the usual one for 5.0.
    const ImageSlideShowPlan outOfRange = BuildImageSlideShowPlan(
        ThreeSlides({Text(L"__orvexRuntimePlaybackState", L"paused"), Int(L"__orvexRuntimePlaybackItemIndex", 7)}), 5.0);
    EXPECT_EQ(outOfRange.CurrentIndex, 1u) << "the time decides";
    EXPECT_TRUE(outOfRange.Transitioning);

    const ImageSlideShowPlan ended =
        BuildImageSlideShowPlan(ThreeSlides({Text(L"__orvexRuntimePlaybackState", L"Ended")}), 1.0);
    EXPECT_EQ(ended.CurrentIndex, 2u);
    EXPECT_FALSE(ended.Hidden);
    EXPECT_TRUE(
        BuildImageSlideShowPlan(ThreeSlides({Text(L"__orvexRuntimePlaybackState", L"ended"), Flag(L"hide", true)}), 1.0)
            .Hidden);
}

// At 2.5 a longer show would be 500 ms into its transition; with one image, current and next are
// the same slide and there is nothing to blend.
TEST_F(GeneratedSlideShows, ASingleImageNeverTransitions)
{
    WriteBytes(folder / "only.png");
    const ImageSlideShowPlan plan = BuildImageSlideShowPlan(SlideShow({At("only.png")}), 2.5);
    EXPECT_EQ(plan.CurrentIndex, 0u);
    EXPECT_EQ(plan.NextIndex, 0u);
    EXPECT_FALSE(plan.Transitioning);
}

// The provider's natural size goes before the width and height settings, and those before 1920 by
// 1080. Sizes are limited to the range 1 to 8192.
TEST_F(GeneratedSlideShows, CanvasSizesComeFromTheProviderOrTheSettings)
{
    const ImageSlideShowPlan defaults = BuildImageSlideShowPlan(ThreeSlides(), 1.0);
    EXPECT_EQ(defaults.Width, 1920u);
    EXPECT_EQ(defaults.Height, 1080u);
    const ImageSlideShowPlan own = BuildImageSlideShowPlan(ThreeSlides({Int(L"width", 640), Int(L"height", 99999)}), 1.0);
    EXPECT_EQ(own.Width, 640u);
    EXPECT_EQ(own.Height, 8192u);
    // A natural height of 0 is raised to 1 and does not count as absent, otherwise the default
    // 1080 would appear here.
    const ImageSlideShowPlan natural = BuildImageSlideShowPlan(
        ThreeSlides({Int(L"width", 640), Int(L"__orvexRuntimeNaturalWidth", 800), Int(L"__orvexRuntimeNaturalHeight", 0)}),
        1.0);
    EXPECT_EQ(natural.Width, 800u);
    EXPECT_EQ(natural.Height, 1u);
}

TEST_F(GeneratedSlideShows, ChangedFolderContentChangesTheHash)
{
    const SceneRenderSource source = ThreeSlides();
    const std::uint64_t before = BuildImageSlideShowPlan(source, 1.0).Hash;
    // The rename keeps the image count and the slide index, so the hash can only change through
    // the path of the slide. The same source is used again because a new ThreeSlides call would
    // recreate 1.png.
    fs::rename(folder / "three" / "1.png", folder / "three" / "4.png");
    const ImageSlideShowPlan after = BuildImageSlideShowPlan(source, 1.0);
    EXPECT_EQ(after.Images->front(), folder / "three" / "2.png");
    EXPECT_NE(after.Hash, before) << "the slide shown is another picture";
}

TEST_F(GeneratedSlideShows, TheCacheGivesTheFreshPlanAndRereadsWhatChanged)
{
    WriteBytes(folder / "a.png");
    const SceneRenderSource source = ThreeSlides();
    const SceneRenderSource withFile = SlideShow({At("a.png"), At("three")});
    // Passing false leaves out the background worker, so passes happen only where the test calls
    // Refresh and the counters can be compared exactly.
    FileSnapshotCache cache(false);
    const ImageSlideShowPlan cached = BuildImageSlideShowPlan(withFile, 5.0, cache);
    const ImageSlideShowPlan fresh = BuildImageSlideShowPlan(withFile, 5.0);
    EXPECT_EQ(*cached.Images, *fresh.Images);
    EXPECT_EQ(cached.Hash, fresh.Hash);
    EXPECT_EQ(cached.CurrentIndex, fresh.CurrentIndex);
    // The two paths are the file and the folder; the second plan came from the overload without a
    // cache and adds nothing to the count.
    EXPECT_EQ(cache.Counters().Reads, 2u) << "each path read once, in place";
    const ImageSlideShowPlan later = BuildImageSlideShowPlan(withFile, 5.1, cache);
    EXPECT_EQ(cache.Counters().Reads, 2u) << "later frames read nothing";
    EXPECT_EQ(later.Images.get(), cached.Images.get()) << "and share the playlist";

    // Until a refresh the snapshot stands; the refresh notices the new file.
    WriteBytes(folder / "three" / "0.png");
    // Four images are a.png and the three slides; the new 0.png on disk becomes the fifth only
    // after the refresh.
    EXPECT_EQ(BuildImageSlideShowPlan(withFile, 5.0, cache).Images->size(), 4u);
    cache.Refresh();
    const ImageSlideShowPlan refreshed = BuildImageSlideShowPlan(withFile, 5.0, cache);
    EXPECT_EQ(*refreshed.Images, *BuildImageSlideShowPlan(withFile, 5.0).Images);
    EXPECT_EQ(refreshed.Images->size(), 5u);
    // The refresh has to produce a new list instead of editing the shared one, since plans handed
    // out earlier still point to it.
    EXPECT_NE(refreshed.Images.get(), cached.Images.get());
    EXPECT_EQ(cached.Images->size(), 4u) << "a plan keeps the playlist it was built with";
}

// Separates passes from reads: a refresh compares signatures on each pass but lists a folder again
// only when its signature has moved.
TEST_F(GeneratedSlideShows, CachedSnapshotsAreReadAgainOnlyWhenTheirSignatureChanges)
{
    fs::create_directories(folder / "old");
    WriteBytes(folder / "old" / "a.png");
    // Long settled: the modification time tells everything.
    const auto settled = fs::file_time_type::clock::now() - std::chrono::hours(1);
    // Set after the file is written, because adding an entry updates the folder's modification
    // time.
    fs::last_write_time(folder / "old", settled);
    const SceneRenderSource source = SlideShow({At("old")});

    FileSnapshotCache cache(false);
    EXPECT_EQ(BuildImageSlideShowPlan(source, 0.0, cache).Images->size(), 1u);
    cache.Refresh();
    cache.Refresh();
    EXPECT_EQ(cache.Counters().Reads, 1u) << "an unchanged folder is not listed again";
    EXPECT_EQ(cache.Counters().Passes, 2u);

    WriteBytes(folder / "old" / "b.png");
    // Writing b.png has just moved the folder's time to now. Putting it one second after the
    // earlier value keeps it long settled yet different, so exactly one more read is expected.
    fs::last_write_time(folder / "old", settled + std::chrono::seconds(1));
    cache.Refresh();
    EXPECT_EQ(cache.Counters().Reads, 2u);
    EXPECT_EQ(BuildImageSlideShowPlan(source, 0.0, cache).Images->size(), 2u);

    // A folder that disappears is seen as missing.
    fs::remove_all(folder / "old");
    cache.Refresh();
    EXPECT_TRUE(BuildImageSlideShowPlan(source, 0.0, cache).Hidden);
}

// A path may go unrequested for kForgetAfterPasses refreshes and stay cached; one more pass drops
// it. A request starts the count again.
TEST_F(GeneratedSlideShows, CachedPathsNotAskedForAreForgotten)
{
    const SceneRenderSource source = ThreeSlides();
    // An old modification time keeps the passes from listing the folder again, which would raise
    // the read count the test relies on.
    fs::last_write_time(folder / "three", fs::file_time_type::clock::now() - std::chrono::hours(1));
    FileSnapshotCache cache(false);
    BuildImageSlideShowPlan(source, 0.0, cache);
    for (std::uint32_t pass = 0; pass < FileSnapshotCache::kForgetAfterPasses; ++pass)
    {
        cache.Refresh();
    }
    const std::uint64_t reads = cache.Counters().Reads;
    BuildImageSlideShowPlan(source, 0.0, cache);
    EXPECT_EQ(cache.Counters().Reads, reads) << "still cached after the last request's passes";
    // The comparison includes the limit, so this loop runs one pass more than the first one, just
    // enough for the path to be forgotten.
    for (std::uint32_t pass = 0; pass <= FileSnapshotCache::kForgetAfterPasses; ++pass)
    {
        cache.Refresh();
    }
    BuildImageSlideShowPlan(source, 0.0, cache);
    EXPECT_EQ(cache.Counters().Reads, reads + 1) << "read in place again once forgotten";
}

TEST_F(GeneratedSlideShows, TheCacheWorkerRefreshesOnItsOwn)
{
    const SceneRenderSource source = ThreeSlides();
    FileSnapshotCache cache;
    // The first request puts the listing of three images into the cache; only then is the fourth
    // added, so that a later pass has a change to find.
    BuildImageSlideShowPlan(source, 0.0, cache);
    WriteBytes(folder / "three" / "0.png");
    // Waits for the worker's passes, not for a duration: the test fails only if none comes.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (BuildImageSlideShowPlan(source, 0.0, cache).Images->size() != 4u &&
           std::chrono::steady_clock::now() < deadline)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The loop ends on success or at the deadline, so this check decides which of the two it was.
    EXPECT_EQ(BuildImageSlideShowPlan(source, 0.0, cache).Images->size(), 4u);
    EXPECT_GE(cache.Counters().Passes, 1u);
}

// Slides are scaled to fit the canvas with their proportions kept and are then centred. A picture
// size of 0 by 0 stands for one that is not loaded.
TEST_F(GeneratedSlideShows, DrawPlansFitBothSlidesIntoTheCanvas)
{
    ImageSlideShowPlan plan;
    plan.Width = 1920;
    plan.Height = 1080;
    const ContentTransitionDrawPlan still = BuildImageSlideShowDrawPlan(plan, 1000, 1000, 0, 0);
    ASSERT_EQ(still.Layers.size(), 1u);
    EXPECT_EQ(still.Layers[0].Content, 0u);
    EXPECT_EQ(still.Layers[0].Opacity, 1.0);
    // A 1000 by 1000 picture is scaled by 1.08 to 1080 by 1080, which leaves (1920 - 1080) / 2 =
    // 420 pixels on each side.
    ExpectQuad(still.Layers[0].Vertices, 1920, 1080, {420, 0, 1500, 1080});
    EXPECT_TRUE(IsZeroQuad(BuildImageSlideShowDrawPlan(plan, 0, 0, 10, 10).Layers[0].Vertices)) << "not loaded yet";

    plan.Transitioning = true;
    plan.Progress = 0.5;
    plan.TransitionKind = 2;
    const ContentTransitionDrawPlan waiting = BuildImageSlideShowDrawPlan(plan, 1000, 1000, 0, 0);
    ASSERT_EQ(waiting.Layers.size(), 1u) << "the next slide is not loaded: the current one stays";
    EXPECT_EQ(waiting.Layers[0].Content, 0u);

    const ContentTransitionDrawPlan fade = BuildImageSlideShowDrawPlan(plan, 1000, 1000, 3840, 1080);
    ASSERT_EQ(fade.Layers.size(), 2u);
    EXPECT_DOUBLE_EQ(fade.Layers[0].Opacity, 0.5);
    EXPECT_EQ(fade.Layers[1].Content, 1u);
    // 3840 by 1080 is halved to 1920 by 540, leaving 270 pixels above and below.
    ExpectQuad(fade.Layers[1].Vertices, 1920, 1080, {0, 270, 1920, 810});

    plan.Progress = 1.0;
    // At full progress the leaving slide is dropped altogether instead of being drawn with zero
    // opacity.
    const ContentTransitionDrawPlan done = BuildImageSlideShowDrawPlan(plan, 1000, 1000, 3840, 1080);
    ASSERT_EQ(done.Layers.size(), 1u);
    EXPECT_EQ(done.Layers[0].Content, 1u);
}

// One plan is changed step by step, so values such as progress, direction and easing carry over
// from block to block. Moving or removing a block changes the input of those after it.
TEST_F(GeneratedSlideShows, SwipesSlidesAndWipesWorkOnTheFittedSlides)
{
    ImageSlideShowPlan plan;
    plan.Width = 1920;
    plan.Height = 1080;
    plan.Transitioning = true;
    plan.Progress = 0.25;
    plan.TransitionKind = 3;
    plan.SwipeIn = false;
    plan.TransitionDirection = 2;
    // Swiping out to the right reveals the next slide from the left edge: the window
    // 0..480 cuts the next slide's fitted picture (420..1500) to its first 60 pixels.
    const ContentTransitionDrawPlan swipe = BuildImageSlideShowDrawPlan(plan, 1920, 1080, 1080, 1080);
    ASSERT_EQ(swipe.Layers.size(), 2u);
    ExpectQuad(swipe.Layers[0].Vertices, 1920, 1080, {0, 0, 1920, 1080});
    EXPECT_EQ(swipe.Layers[1].Content, 1u);
    ExpectQuad(swipe.Layers[1].Vertices, 1920, 1080, {420, 0, 480, 1080}, {0.0f, 0.0f, 60.0f / 1080.0f, 1.0f});

    plan.SwipeIn = true;
    // The window now enters from the right and is 192 pixels wide, while the next slide's picture
    // already ends at 1500. A layer cut to nothing is left out, not drawn empty.
    plan.Progress = 0.1;
    const ContentTransitionDrawPlan missed = BuildImageSlideShowDrawPlan(plan, 1920, 1080, 1080, 1080);
    ASSERT_EQ(missed.Layers.size(), 1u) << "the window 1728..1920 misses the next slide";
    EXPECT_EQ(missed.Layers[0].Content, 0u);

    plan.TransitionKind = 4;
    plan.TransitionDirection = 1;
    plan.Progress = 0.5;
    const ContentTransitionDrawPlan slide = BuildImageSlideShowDrawPlan(plan, 1920, 1080, 1080, 1080);
    ASSERT_EQ(slide.Layers.size(), 2u);
    // Half way, both slides have moved 960 pixels to the right. The next one starts a canvas width
    // to the left, so its fitted 420..1500 lands at -540..540.
    ExpectQuad(slide.Layers[0].Vertices, 1920, 1080, {960, 0, 2880, 1080}) ;
    ExpectQuad(slide.Layers[1].Vertices, 1920, 1080, {-540, 0, 540, 1080});

    plan.TransitionKind = 8;
    plan.LumaPattern = 100;
    plan.LumaInvert = true;
    plan.LumaSoftness = 0.4;
    plan.LumaImagePath = "/wipes/star.png";
    plan.TransitionEasing = 2;
    // A luma wipe is described by its own block of settings and no layers. Easing 2 squares the
    // progress here, turning 0.5 into 0.25.
    const ContentTransitionDrawPlan wipe = BuildImageSlideShowDrawPlan(plan, 1920, 1080, 1080, 1080);
    EXPECT_TRUE(wipe.Layers.empty());
    EXPECT_TRUE(wipe.UsesLuma);
    EXPECT_EQ(wipe.LumaTransition.lumaCustomImagePath, L"/wipes/star.png");
    EXPECT_EQ(wipe.LumaTransition.lumaPattern, 100);
    EXPECT_DOUBLE_EQ(wipe.LumaTransition.progress, 0.25);
    EXPECT_NE(wipe.LumaTransition.effect.lumaInvert, 0u) << "invert and softness travel with the wipe";
    EXPECT_EQ(wipe.LumaTransition.effect.lumaSoftness, 0.4);

    plan.TransitionKind = 9;
    plan.ShaderSettings.Preset = 15;
    const ContentTransitionDrawPlan shader = BuildImageSlideShowDrawPlan(plan, 1920, 1080, 1080, 1080);
    EXPECT_TRUE(shader.UsesShader);
    EXPECT_EQ(shader.ShaderTransition.effect.shaderPreset, 15);

    plan.TransitionKind = 7;
    plan.TransitionEasing = 1;
    plan.SwitchPoint = 0.25;
    plan.FadeColorArgb = 0xFF112233u;
    // Progress 0.5 is past the switch point 0.25, so only the next slide lies under the colour.
    // The colour fades over the remaining 0.75, of which 0.5 is left.
    const ContentTransitionDrawPlan cover = BuildImageSlideShowDrawPlan(plan, 1920, 1080, 1080, 1080);
    ASSERT_EQ(cover.Layers.size(), 1u);
    EXPECT_EQ(cover.Layers[0].Content, 1u);
    ExpectQuad(cover.Layers[0].Vertices, 1920, 1080, {420, 0, 1500, 1080});
    EXPECT_DOUBLE_EQ(cover.ColorOpacity, 0.5 / 0.75);
    EXPECT_EQ(cover.FadeColorArgb, 0xFF112233u);

    // A move takes the slide show's move settings: the leaving slide fades in place.
    plan.TransitionKind = 5;
    plan.MoveSettings.disappearingTransitionType = 2;
    const ContentTransitionDrawPlan move = BuildImageSlideShowDrawPlan(plan, 1920, 1080, 1080, 1080);
    ASSERT_EQ(move.Layers.size(), 2u);
    ExpectQuad(move.Layers[0].Vertices, 1920, 1080, {0, 0, 1920, 1080});
    EXPECT_DOUBLE_EQ(move.Layers[0].Opacity, 0.5);
    // The arriving slide still travels in from the left at full opacity, so the changed type
    // affects the leaving slide alone.
    ExpectQuad(move.Layers[1].Vertices, 1920, 1080, {-540, 0, 540, 1080}) ;
    EXPECT_EQ(move.Layers[1].Opacity, 1.0);
}

} // namespace
