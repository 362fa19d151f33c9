/*
 * Checks the image slide show source from its settings up to playback. The plain tests cover
 * parsing, validation, the expansion of items into slides, and the transition preset, which is
 * looked up by its id through an interface. The fixture tests create an instance over small
 * pictures, show and activate it, then send commands or move a manual clock. The source needs more
 * than its settings to start: Show also depends on a canvas layout and on a preset for the
 * transition. Expected slide indexes come from the slide time, 2000 ms by default, and from the
 * behaviour chosen for the time spent inactive.
 */
#include "runtime/media/providers/SourceProviderCatalog.h"
#include "runtime/media/sources/ImageSlideShowSource.h"

#include "tests/media/support/ImageFixtures.h"
#include "tests/media/support/MediaTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace
{

using namespace Orvex::Native;
using namespace Orvex::Native::Media::Sources::ImageSlideShow;
using namespace Orvex::Tests::Media;
using Runtime::Providers::SourceProviderCommand;
using Runtime::Providers::SourceProviderCreateContext;
using Runtime::Providers::SourceProviderPlaybackSnapshot;
using Runtime::Providers::SourceProviderRuntimeRenderContext;
using Runtime::Providers::SourceProviderSettings;

namespace fs = std::filesystem;

// Stands in for the store of saved transitions. The map is public so that a test can exchange or
// clear presets while an instance holds a pointer to this object.
class Presets final : public Runtime::Providers::ISourceProviderTransitionPresetSource
{
public:
    // An unknown id returns false and leaves `out` as it was, so a caller has to check the result
    // before using the record.
    bool TryGetTransitionPreset(std::wstring id, Core::SavedSceneTransitionRecord& out) const override
    {
        const auto found = presets.find(id);
        if (found == presets.end())
        {
            return false;
        }
        out = found->second;
        return true;
    }
    std::map<std::wstring, Core::SavedSceneTransitionRecord> presets;
};

// Sets the kind alone. Kinds 7 and 8 need a colour or wipe data as well, which the transition test
// adds itself.
Core::SavedSceneTransitionRecord Preset(std::int32_t kind)
{
    Core::SavedSceneTransitionRecord preset;
    preset.transition_kind = kind;
    return preset;
}

// Gives a context that passes validation. A default-constructed one is refused, so tests pass `{}`
// where they want the layout to be the fault.
SourceProviderRuntimeRenderContext Layout(std::uint32_t width = 1280, std::uint32_t height = 720)
{
    SourceProviderRuntimeRenderContext context;
    context.hasLayout = true;
    context.canvasWidth = width;
    context.canvasHeight = height;
    context.frameRateNumerator = 30;
    context.frameRateDenominator = 1;
    return context;
}

// Numbers the keys from 0 without gaps and adds no itemCount. That is enough, because without a
// count the parser reads on until the first absent index.
SourceProviderSettings Items(const std::vector<fs::path>& items)
{
    SourceProviderSettings settings;
    for (std::size_t i = 0; i < items.size(); ++i)
    {
        settings.push_back(PathProviderSetting(L"item" + std::to_wstring(i) + L"Path", items[i].wstring()));
    }
    return settings;
}

TEST(ImageSlideShowSourceTest, ParsingChoicesNumbersAndItems)
{
    const auto parse = [](SourceProviderSettings settings) { return ParseImageSlideShowSettings(settings); };
    EXPECT_EQ(parse({TextProviderSetting(L"playback_behavior", L"STOP_Restart")}).playbackBehavior, kStopAndRestart);
    // Case does not matter for this setting, but blanks do: the leading space makes the value
    // unknown. These settings have no items either, yet the behaviour key is reported, so that
    // check comes before the one for items.
    const auto blank = parse({TextProviderSetting(L"playback_behavior", L" stop_restart")});
    EXPECT_FALSE(blank.playbackBehaviorRecognized);
    EXPECT_EQ(Media::Sources::ImageSlideShow::ValidateImageSlideShowSourceSettings(blank).messageKey,
              L"native.9f756f156dd6311a");
    // The transition id, unlike the behaviour, is trimmed of spaces and tabs. If nothing remains
    // after trimming it counts as not given, which validation refuses.
    EXPECT_EQ(parse({TextProviderSetting(L"transition", L"  trn_swipe\t")}).transition, L"trn_swipe");
    const auto spaces = parse({TextProviderSetting(L"transition", L"   ")});
    EXPECT_FALSE(spaces.hasTransition);
    EXPECT_EQ(ValidateImageSlideShowSourceSettings(spaces).messageKey, L"native.5c727e9508249a4b");
    // Fractions are rounded, not cut: 2999.5 becomes 3000.
    EXPECT_EQ(parse({DoubleProviderSetting(L"slide_time", 2999.5)}).slideTimeMilliseconds, 3000);
    EXPECT_EQ(parse({DoubleProviderSetting(L"slide_time", NAN)}).slideTimeMilliseconds, 2000);
    // 5,000,000,000 does not fit into 32 bits. The default of 2000 is used, where a plain cast
    // could have produced a valid-looking but wrong number such as 705,032,704.
    EXPECT_EQ(parse({IntProviderSetting(L"slide_time", 5000000000)}).slideTimeMilliseconds, 2000);
    EXPECT_EQ(parse({TextProviderSetting(L"playback_mode", L"Random")}).playbackMode, kPlayRandom);
    EXPECT_FALSE(parse({TextProviderSetting(L"playback_mode", L"shuffle")}).playbackModeRecognized);
    EXPECT_EQ(parse({TextProviderSetting(L"slide_mode", L"mode_manual")}).slideMode, kManualSlides);

    SourceProviderSettings items = {PathProviderSetting(L"item0Path", L"/a"), PathProviderSetting(L"item2Path", L"/c")};
    // With a count of 3 the parser looks at indexes 0, 1 and 2 and passes over the absent 1. The
    // count is given as a double, so that number type has to be accepted too.
    items.push_back(DoubleProviderSetting(L"itemCount", 3));
    EXPECT_EQ(parse(items).items, (std::vector<fs::path>{"/a", "/c"})); // a counted list skips the gap
    items.pop_back();
    EXPECT_EQ(parse(items).items, (std::vector<fs::path>{"/a"})); // without a count the gap ends it
    // A count of 0 wins over the path that is present at index 0, so the list is empty.
    items.push_back(DoubleProviderSetting(L"itemCount", 0));
    EXPECT_TRUE(parse(items).items.empty());
}

TEST(ImageSlideShowSourceTest, SettingsChecks)
{
    ScratchFolder folder;
    WritePngHeader(folder.Path() / "a.png", 10, 10);
    // Puts one existing picture in front of the settings under test, so that a failure comes from
    // `extra` and not from the items.
    const auto check = [&folder](SourceProviderSettings extra) {
        SourceProviderSettings settings = Items({folder.Path() / "a.png"});
        settings.insert(settings.end(), extra.begin(), extra.end());
        return ValidateImageSlideShowSourceSettings(ParseImageSlideShowSettings(settings));
    };
    // The slide time may run from 50 ms to 3,600,000 ms, one hour, with both limits allowed. The
    // rows on either side are one millisecond off.
    const struct
    {
        double slideTime;
        bool ok;
    } times[] = {{49, false}, {50, true}, {3'600'000, true}, {3'600'001, false}};
    for (const auto& c : times)
    {
        EXPECT_EQ(check({DoubleProviderSetting(L"slide_time", c.slideTime)}).Succeeded(), c.ok) << c.slideTime;
    }
    // A transition speed of 0 is valid, so the lower limit differs from that of the slide time.
    EXPECT_TRUE(check({DoubleProviderSetting(L"transition_speed", 0)}).Succeeded());
    EXPECT_EQ(check({DoubleProviderSetting(L"transition_speed", -1)}).messageKey, L"native.4a620b5ff7995b85");
    EXPECT_EQ(check({TextProviderSetting(L"slide_mode", L"x")}).messageKey, L"native.330605ad0fa0e250");
    EXPECT_EQ(check({TextProviderSetting(L"playback_mode", L"x")}).messageKey, L"native.a40ff7ca117ff8b0");
    EXPECT_EQ(ValidateImageSlideShowSourceSettings(ParseImageSlideShowSettings({})).messageKey,
              L"native.aabaf9b1842350b0");
    const auto missing =
        ValidateImageSlideShowSourceSettings(ParseImageSlideShowSettings(Items({folder.Path() / "none.png"})));
    EXPECT_EQ(missing.code, Media::MediaErrorCode::NotFound);
    EXPECT_EQ(missing.messageKey, L"native.c12c61e76f101843");
    // This path exists on Unix-like systems but is neither a regular file nor a folder. It gets a
    // key of its own, apart from the one for a path that does not exist.
    EXPECT_EQ(ValidateImageSlideShowSourceSettings(ParseImageSlideShowSettings(Items({"/dev/null"}))).messageKey,
              L"native.c5c33014dc061d6e");

    EXPECT_TRUE(ValidateImageSlideShowRenderContext(Layout(8192, 8192)).Succeeded());
    EXPECT_EQ(ValidateImageSlideShowRenderContext(Layout(8193, 1080)).messageKey, L"native.a7ad2a894b8b295d");
    SourceProviderRuntimeRenderContext noRate = Layout();
    // The frame rate is a fraction, and a denominator of 0 would make it undefined. The canvas
    // size is valid here, so the rate alone causes the refusal.
    noRate.frameRateDenominator = 0;
    EXPECT_TRUE(ValidateImageSlideShowRenderContext(noRate).Failed());
    EXPECT_TRUE(ValidateImageSlideShowRenderContext({}).Failed());
}

TEST(ImageSlideShowSourceTest, FolderSlidesSortByLoweredName)
{
    ScratchFolder folder;
    const fs::path pictures = folder.Path() / "pictures";
    // Creates a folder whose name ends like a picture. It must not appear among the slides, so the
    // extension alone does not decide what counts as one.
    fs::create_directories(pictures / "sub.png");
    for (const char* name : {"b.PNG", "A.jpg", "c.txt", "a.gif"})
    {
        WritePngHeader(pictures / name, 4, 4);
    }
    WritePngHeader(folder.Path() / "single.webp", 4, 4);
    WritePngHeader(folder.Path() / "notes.txt", 4, 4);
    ImageSlideShowSourceSettings settings;
    // Items keep their order, a folder is replaced in place by its sorted pictures, and a repeated
    // item is shown again. The text file is dropped without an error as long as other slides
    // remain.
    settings.items = {folder.Path() / "single.webp", pictures, folder.Path() / "notes.txt", folder.Path() / "single.webp"};
    std::vector<fs::path> slides;
    ASSERT_TRUE(ResolveImageSlideShowFramePaths(settings, slides).Succeeded());
    std::vector<std::string> names;
    for (const fs::path& slide : slides)
    {
        names.push_back(slide.filename().string());
    }
    // Sorting by plain character codes would put A.jpg before a.gif, since capitals come first.
    // Compared in lower case, a.gif comes before a.jpg, and the names still keep their own
    // spelling.
    EXPECT_EQ(names, (std::vector<std::string>{"single.webp", "a.gif", "A.jpg", "b.PNG", "single.webp"}));

    // Once every item has been dropped there is nothing to show, and that is an error, unlike a
    // single unusable item among others.
    settings.items = {folder.Path() / "notes.txt"};
    EXPECT_EQ(ResolveImageSlideShowFramePaths(settings, slides).messageKey, L"native.9f0e0a3a8b7533f7");
}

TEST(ImageSlideShowSourceTest, TransitionChecks)
{
    ScratchFolder folder;
    WritePngHeader(folder.Path() / "luma.png", 4, 4);
    Presets presets;
    ImageSlideShowSourceSettings settings;
    Core::SavedSceneTransitionRecord out;
    // Having no preset source gives code 8, and a source that does not know the id gives code 4,
    // so the two causes can be told apart.
    EXPECT_EQ(PrepareImageSlideShowTransition(settings, nullptr, out).code, 8u);
    EXPECT_EQ(PrepareImageSlideShowTransition(settings, &presets, out).code, 4u);

    // A colour has to start with # and have six or eight hexadecimal digits in either case. The
    // refused rows below have five digits, no #, or a letter beyond f.
    const auto colour = [](const wchar_t* text) {
        Core::SavedSceneTransitionRecord preset = Preset(7);
        preset.color = text;
        return preset;
    };
    // A wipe whose name contains "custom", in any case and at any place, needs an image file of
    // its own. Other names pass with an empty path.
    const auto luma = [](std::wstring name, std::wstring path) {
        Core::SavedSceneTransitionRecord preset = Preset(8);
        preset.luma_wipe_name = std::move(name);
        preset.luma_custom_image_path = std::move(path);
        return preset;
    };
    // Kinds 1 and 5 pass as they are, 7 and 8 pass when their extra data is valid, and 0, 6 and 9
    // are refused. In the last row the path leads to a folder, which is treated like an absent
    // file.
    const struct
    {
        Core::SavedSceneTransitionRecord preset;
        const wchar_t* key; // null: passes
    } cases[] = {
        {Preset(1), nullptr},
        {Preset(5), nullptr},
        {Preset(0), L"native.d38b2b98674d2082"},
        {Preset(6), L"native.d38b2b98674d2082"},
        {Preset(9), L"native.d38b2b98674d2082"},
        {colour(L"#a1b2c3"), nullptr},
        {colour(L"#A1B2C3D4"), nullptr},
        {colour(L"#a1b2c"), L"native.1bc27e873d5bb408"},
        {colour(L"a1b2c3"), L"native.1bc27e873d5bb408"},
        {colour(L"#a1b2cg"), L"native.1bc27e873d5bb408"},
        {luma(L"My CUSTOM wipe", L""), L"native.75d02a51e4cb02e9"},
        {luma(L"Linear Horizontal", L""), nullptr},
        {luma(L"custom", (folder.Path() / "luma.png").wstring()), nullptr},
        {luma(L"custom", (folder.Path() / "none.png").wstring()), L"native.c3ac0f835671458a"},
        {luma(L"custom", folder.Path().wstring()), L"native.c3ac0f835671458a"},
    };
    for (const auto& c : cases)
    {
        // Replaces the preset under the id that default settings ask for, so one settings object
        // serves all rows.
        presets.presets[L"trn_fade"] = c.preset;
        const auto result = PrepareImageSlideShowTransition(settings, &presets, out);
        if (c.key == nullptr)
        {
            EXPECT_TRUE(result.Succeeded()) << c.preset.transition_kind;
        }
        else
        {
            EXPECT_EQ(result.code, 1u);
            EXPECT_EQ(result.messageKey, c.key);
        }
    }
}

TEST(ImageSlideShowSourceTest, DescriptorAndCatalogEntry)
{
    const auto descriptor = BuildImageSlideShowSourceDescriptor();
    EXPECT_EQ(descriptor.providerKey, L"ImageSlideShow");
    EXPECT_EQ(descriptor.displayName, L"Image Slide Show");
    EXPECT_EQ(static_cast<std::uint32_t>(descriptor.providerKind), 14u);
    EXPECT_EQ(descriptor.sourceTypeValue, 23u);
    EXPECT_EQ(descriptor.capabilities, 113u);
    // The fixed descriptor gives a width of 1, because the size of a slide show depends on the
    // canvas. A running instance reports the width of its layout instead.
    EXPECT_EQ(descriptor.tracks.at(0).videoFormat.width, 1u);
    EXPECT_TRUE(Media::ValidateMediaProviderDescriptor(descriptor).Succeeded());
    const auto entry = ImageSlideShowSourceProviderFactory().DescribeProvider();
    EXPECT_EQ(entry.capabilities, 25u);
    const std::vector<std::wstring> keys = {L"media.providerKind", L"playback_behavior", L"slide_mode", L"transition",
                                            L"slide_time",         L"transition_speed",  L"playback_mode", L"hide",
                                            L"itemCount",          L"item0Path"};
    // Has to stop the test on a mismatch, since the loop below reads one default setting for each
    // expected key. The order counts as well as the names.
    ASSERT_EQ(entry.defaultSettings.size(), keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i)
    {
        EXPECT_EQ(entry.defaultSettings[i].key, keys[i]);
    }
    Runtime::Providers::SourceProviderCatalog catalog(false);
    EXPECT_TRUE(RegisterImageSlideShowSourceProviders(catalog).Succeeded());
    // The same catalog refuses a second registration with code 3, so registering twice does not
    // replace the provider.
    EXPECT_EQ(RegisterImageSlideShowSourceProviders(catalog).code, 3u);
}

class SlideShowInstance : public testing::Test
{
protected:
    // Default settings ask for this preset. Without it Show would fail, and so would nearly every
    // test built on this fixture.
    SlideShowInstance() { presets.presets[L"trn_fade"] = Preset(1); }

    // May be called again within a test: the pictures are written anew under the same names and
    // the former instance is destroyed when the new one is assigned. The clock keeps its time
    // across calls. `extra` follows the items, and default settings apply to what it leaves out.
    void Make(int slides, SourceProviderSettings extra)
    {
        std::vector<fs::path> items;
        for (int i = 0; i < slides; ++i)
        {
            items.push_back(folder.Path() / ("s" + std::to_string(i) + ".png"));
            WritePngHeader(items.back(), 4, 4);
        }
        SourceProviderCreateContext context;
        context.source.id = L"show";
        context.source.provider_key = L"ImageSlideShow";
        context.playbackObserver = published.Config();
        context.transitionPresetSource = &presets;
        context.renderContext = Layout();
        context.settings = Items(items);
        context.settings.insert(context.settings.end(), extra.begin(), extra.end());
        instance = ImageSlideShowSourceProviderFactory(clock.Function()).CreateProvider(context);
    }

    SourceProviderPlaybackSnapshot Snapshot() const
    {
        SourceProviderPlaybackSnapshot snapshot;
        EXPECT_TRUE(instance->TryGetPlaybackSnapshot(snapshot));
        return snapshot;
    }

    // The tests use kind 100 to toggle play and pause, 102 to stop, 120 to play, 121 to pause, 122
    // and 123 to step forward and back, and 124 to select the slide given in `item`.
    Runtime::Providers::SourceProviderResult Command(std::uint32_t kind, std::int64_t item = 0)
    {
        SourceProviderCommand command;
        command.kind = kind;
        command.position1 = item;
        return instance->ExecuteCommand(command);
    }

    // Show has to come first. A failed ASSERT leaves this helper but not the test that called it,
    // so the lines after the call still run.
    void ShowAndActivate()
    {
        ASSERT_TRUE(instance->Show().Succeeded());
        ASSERT_TRUE(instance->Activate().Succeeded());
    }

    ScratchFolder folder;
    Presets presets;
    ManualClock clock;
    PublishedStates published;
    // Declared last so that it is destroyed first: it was given a pointer to `presets`, and its
    // clock function and observer come from the members above.
    std::unique_ptr<Runtime::Providers::ISourceProviderInstance> instance;
};

TEST_F(SlideShowInstance, RandomOrderIsReproducibleAndNeverRepeats)
{
    const SourceProviderSettings manualRandom = {TextProviderSetting(L"slide_mode", L"mode_manual"),
                                                 TextProviderSetting(L"playback_mode", L"random")};
    std::vector<std::vector<std::int64_t>> runs;
    // Builds a fresh instance for each run. Both have to give the same thirty steps, so the order
    // must not depend on a seed that changes from one instance to the next.
    for (int run = 0; run < 2; ++run)
    {
        Make(10, manualRandom);
        ShowAndActivate();
        std::vector<std::int64_t> order;
        std::int64_t previous = Snapshot().itemIndex;
        for (int step = 0; step < 30; ++step)
        {
            ASSERT_TRUE(Command(122).Succeeded());
            const std::int64_t index = Snapshot().itemIndex;
            // Rules out the same slide twice in a row. Slides do come back later, as thirty steps
            // over ten slides have to repeat some.
            EXPECT_NE(index, previous);
            EXPECT_LT(index, 10);
            order.push_back(index);
            previous = index;
        }
        EXPECT_EQ(Snapshot().state, Runtime::Providers::kPlaybackPlaying); // stepping keeps playing
        runs.push_back(order);
    }
    EXPECT_EQ(runs[0], runs[1]);
}

TEST_F(SlideShowInstance, RandomWithOneSlideStays)
{
    Make(1, {TextProviderSetting(L"slide_mode", L"mode_manual"), TextProviderSetting(L"playback_mode", L"random")});
    ShowAndActivate();
    // There is no other slide to pick, so the rule against repeats cannot hold. The step has to
    // succeed and stay at 0 instead of failing or searching on.
    ASSERT_TRUE(Command(122).Succeeded());
    EXPECT_EQ(Snapshot().itemIndex, 0);
}

TEST_F(SlideShowInstance, OnceEndsAndRefusesBeforeTheFirst)
{
    Make(3, {TextProviderSetting(L"slide_mode", L"mode_manual"), TextProviderSetting(L"playback_mode", L"once")});
    ShowAndActivate();
    EXPECT_EQ(Command(123).messageKey, L"native.9aebc3759cda3fbe");
    ASSERT_TRUE(Command(124, 2).Succeeded());
    // Stepping past the last slide is accepted as a command: it ends the show and leaves the index
    // at 2. The next step is then refused with the key for a show that is not running.
    ASSERT_TRUE(Command(122).Succeeded());
    const auto ended = Snapshot();
    EXPECT_EQ(ended.state, Runtime::Providers::kPlaybackEnded);
    EXPECT_EQ(ended.itemIndex, 2);
    EXPECT_EQ(published.states->back(), Runtime::Providers::kPlaybackEnded);
    EXPECT_EQ(Command(122).messageKey, L"native.0fe78786526ae1db"); // ending stopped playback
}

TEST_F(SlideShowInstance, ManualCommandChecks)
{
    Make(3, {});
    // The negative index is refused before the instance has even been shown, so the argument is
    // checked ahead of the state.
    EXPECT_EQ(Command(124, -1).messageKey, L"native.0165422c902868d9");
    ASSERT_TRUE(instance->Show().Succeeded());
    // Two things stand against this step: the show is not active and its slides change
    // automatically. The first is reported, and after activation the same command gives the key
    // for the second.
    EXPECT_EQ(Command(122).messageKey, L"native.0fe78786526ae1db");
    ASSERT_TRUE(instance->Activate().Succeeded());
    EXPECT_EQ(Command(122).messageKey, L"native.7942447f9daa24da");
    EXPECT_EQ(Command(105).code, 1u); // no loop toggle
    EXPECT_EQ(Command(130).code, 1u);
    ASSERT_TRUE(instance->Destroy().Succeeded());
    EXPECT_EQ(Command(124, -1).messageKey, L"native.0165422c902868d9"); // checked before anything else
    EXPECT_EQ(Command(122).code, 7u);
}

TEST_F(SlideShowInstance, SetSlideRangeAndSnapshotTimes)
{
    Make(5, {TextProviderSetting(L"slide_mode", L"mode_manual")});
    ShowAndActivate();
    // Index 5 is one past the end and has a different key from a negative index, because this
    // check needs the number of slides.
    EXPECT_EQ(Command(124, 5).messageKey, L"native.76cb5350a06c72ae");
    ASSERT_TRUE(Command(124, 4).Succeeded());
    const auto snapshot = Snapshot();
    EXPECT_EQ(snapshot.itemIndex, 4);
    // Five slides of 2000 ms make 10 seconds, and slide 4 starts after four of them, at 8 seconds.
    // Time spent in transitions is not added.
    EXPECT_EQ(snapshot.durationNanoseconds, 10'000'000'000);
    EXPECT_EQ(snapshot.positionNanoseconds, 8'000'000'000);
    EXPECT_EQ(snapshot.naturalWidth, 1280u);
    EXPECT_TRUE(snapshot.canStep);
    EXPECT_TRUE(snapshot.loop);
    EXPECT_EQ(instance->Health().messageKey, L"status.7a3141edf841f6ef");
    ASSERT_TRUE(Command(123).Succeeded());
    EXPECT_EQ(Snapshot().itemIndex, 3);
    EXPECT_EQ(instance->Health().messageKey, L"status.880c92160075ce3c");
}

TEST_F(SlideShowInstance, FailedUpdateIsRecorded)
{
    Make(2, {});
    // The layout is valid, so the empty item list is the cause. The refusal also has to reach the
    // health state, not just the return value.
    ASSERT_TRUE(instance->UpdateSettings({}, Layout()).Failed()); // no items: refused, recorded
    EXPECT_EQ(instance->Health().state, Runtime::Providers::SourceProviderHealthState::Failed);
}

TEST_F(SlideShowInstance, KeepPlayingWhileHidden)
{
    Make(5, {});
    ShowAndActivate();
    ASSERT_TRUE(instance->Deactivate().Succeeded());
    // The hidden clock runs from the slide shown at deactivation (0).
    clock.AdvanceMilliseconds(7500);
    ASSERT_TRUE(instance->Activate().Succeeded());
    EXPECT_EQ(Snapshot().itemIndex, 3); // 0 + floor(7500 / 2000)
}

TEST_F(SlideShowInstance, HiddenClockFromSlideOneLoopsAndEnds)
{
    // Manual mode stops the slides from changing on their own during the test, but the hidden
    // clock still counts in slide times: 7500 ms bring three steps from slide 1.
    Make(5, {TextProviderSetting(L"slide_mode", L"mode_manual")});
    ShowAndActivate();
    ASSERT_TRUE(Command(124, 1).Succeeded());
    ASSERT_TRUE(instance->Deactivate().Succeeded());
    clock.AdvanceMilliseconds(7500);
    ASSERT_TRUE(instance->Activate().Succeeded());
    EXPECT_EQ(Snapshot().itemIndex, 4); // (1 + 3) mod 5

    Make(5, {TextProviderSetting(L"slide_mode", L"mode_manual"), TextProviderSetting(L"playback_mode", L"once")});
    ShowAndActivate();
    ASSERT_TRUE(Command(124, 1).Succeeded());
    ASSERT_TRUE(instance->Deactivate().Succeeded());
    // 20,000 ms are ten slides, and 1 + 10 lies well past the last index, 4. Played once, the show
    // has therefore ended by the next activation.
    clock.AdvanceMilliseconds(20000);
    ASSERT_TRUE(instance->Activate().Succeeded());
    // Activation of an ended slideshow restarts it, so the end shows in the published states.
    bool sawEnded = false;
    for (std::uint32_t state : *published.states)
    {
        sawEnded = sawEnded || state == Runtime::Providers::kPlaybackEnded;
    }
    EXPECT_TRUE(sawEnded);
}

TEST_F(SlideShowInstance, PauseResumeAndStopRestartBehaviours)
{
    Make(5, {TextProviderSetting(L"slide_mode", L"mode_manual"),
             TextProviderSetting(L"playback_behavior", L"pause_unpause")});
    ShowAndActivate();
    ASSERT_TRUE(Command(124, 2).Succeeded());
    ASSERT_TRUE(instance->Deactivate().Succeeded());
    clock.AdvanceMilliseconds(60000);
    ASSERT_TRUE(instance->Activate().Succeeded());
    EXPECT_EQ(Snapshot().itemIndex, 2);

    Make(5, {TextProviderSetting(L"slide_mode", L"mode_manual"),
             TextProviderSetting(L"playback_behavior", L"stop_restart")});
    ShowAndActivate();
    // Slide 2 is selected so that the return to 0 can be seen. The clock does not move in between,
    // so the reset comes from stop_restart and not from elapsed time.
    ASSERT_TRUE(Command(124, 2).Succeeded());
    ASSERT_TRUE(instance->Deactivate().Succeeded());
    ASSERT_TRUE(instance->Activate().Succeeded());
    EXPECT_EQ(Snapshot().itemIndex, 0);
}

TEST_F(SlideShowInstance, UpdatesGoBackToTheFirstSlideAndKeepTheRunningState)
{
    Make(3, {TextProviderSetting(L"slide_mode", L"mode_manual")});
    ASSERT_TRUE(instance->Show().Succeeded());
    SourceProviderSettings settings = Items({folder.Path() / "s0.png", folder.Path() / "s1.png"});
    settings.push_back(TextProviderSetting(L"slide_mode", L"mode_manual"));
    // Uses two of the three pictures and a smaller canvas. The new layout takes effect at once,
    // and an update alone does not start a show that is only shown.
    ASSERT_TRUE(instance->UpdateSettings(settings, Layout(640, 360)).Succeeded());
    EXPECT_EQ(Snapshot().state, Runtime::Providers::kPlaybackReady); // not running: not started
    EXPECT_EQ(Snapshot().naturalWidth, 640u);
    ASSERT_TRUE(instance->Activate().Succeeded());
    ASSERT_TRUE(Command(124, 1).Succeeded());
    // Sends the same settings again while slide 1 is playing. The position returns to 0 even
    // though nothing in them changed, and playback goes on.
    ASSERT_TRUE(instance->UpdateSettings(settings, Layout()).Succeeded());
    EXPECT_EQ(Snapshot().itemIndex, 0);
    EXPECT_EQ(Snapshot().state, Runtime::Providers::kPlaybackPlaying);
    // The settings are valid, but the default context has no layout, so the update fails with the
    // same key as the layout check.
    EXPECT_EQ(instance->UpdateSettings(settings, {}).messageKey, L"native.a7ad2a894b8b295d");
}

TEST_F(SlideShowInstance, PlayPauseStopAndMissingTransition)
{
    Make(2, {});
    ShowAndActivate();
    ASSERT_TRUE(Command(121).Succeeded());
    EXPECT_EQ(Snapshot().state, Runtime::Providers::kPlaybackPaused);
    ASSERT_TRUE(Command(120).Succeeded());
    EXPECT_EQ(Snapshot().state, Runtime::Providers::kPlaybackPlaying);
    ASSERT_TRUE(Command(102).Succeeded());
    EXPECT_EQ(Snapshot().state, Runtime::Providers::kPlaybackStopped);
    // Pausing needs a running show, so it is refused after the stop, whereas the toggle below
    // treats a stopped show as one to start.
    EXPECT_EQ(Command(121).messageKey, L"native.89a38d1836b49b6b");
    ASSERT_TRUE(Command(100).Succeeded()); // play/pause on a stopped slideshow starts it
    EXPECT_EQ(Snapshot().state, Runtime::Providers::kPlaybackPlaying);

    // The preset is looked up again at each Show, not kept from the first one. Hiding and showing
    // with an empty map therefore gives code 4, the same as an unknown id, and marks the instance
    // as failed.
    presets.presets.clear();
    ASSERT_TRUE(instance->Hide().Succeeded());
    const auto shown = instance->Show();
    EXPECT_EQ(shown.code, 4u);
    EXPECT_EQ(shown.messageKey, L"native.02294d02be34ca0d");
    EXPECT_EQ(instance->Health().state, Runtime::Providers::SourceProviderHealthState::Failed);
}

} // namespace
