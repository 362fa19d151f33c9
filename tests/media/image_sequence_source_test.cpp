/*
 * Builds folders of numbered PNG frames and checks how the image sequence source turns the path of
 * a first frame into a run of frames, validates its settings and plays the run. The plain tests
 * call the parsing, validating, probing and preparing functions directly. The fixture tests drive
 * a provider instance: Show reads the settings and finds the frames, Activate starts playback, and
 * commands or setting updates change the position. Time comes from a clock the tests move by hand,
 * so an expected frame index follows from the frame rate and the milliseconds advanced. Outcomes
 * are read from return codes, snapshots, health and published states.
 */
#include "runtime/media/providers/SourceProviderCatalog.h"
#include "runtime/media/sources/ImageSequenceSource.h"

#include "tests/media/support/ImageFixtures.h"
#include "tests/media/support/MediaTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using namespace Orvex::Native;
using namespace Orvex::Native::Media::Sources::ImageSequence;
using namespace Orvex::Tests::Media;
using Runtime::Providers::SourceProviderCommand;
using Runtime::Providers::SourceProviderCreateContext;
using Runtime::Providers::SourceProviderPlaybackSnapshot;
using Runtime::Providers::SourceProviderSettings;

namespace fs = std::filesystem;

// Numbered frames in a scratch folder, hard links of one small PNG header.
class SequenceFolder
{
public:
    // The template has to exist before the first call of Frame, which links to it. Its 64 by 36
    // pixels are the size that the probe and snapshot tests expect back.
    SequenceFolder() { WritePngHeader(folder_.Path() / "template.png", 64, 36); }

    // A link costs no second copy of the image, which keeps a folder of ten thousand frames cheap.
    // This overload of create_hard_link throws on failure, so using a name twice in one folder
    // stops the test.
    fs::path Frame(const std::string& name)
    {
        const fs::path path = folder_.Path() / name;
        fs::create_hard_link(folder_.Path() / "template.png", path);
        return path;
    }

    // Both ends are included, and `width` pads with zeros but does not cut: 98 to 102 at width 4
    // gives 0098 to 0102, while 9 to 11 at width 1 gives 9, 10 and 11.
    void Frames(const std::string& prefix, int first, int last, int width, const std::string& extension = ".png")
    {
        for (int number = first; number <= last; ++number)
        {
            std::string digits = std::to_string(number);
            // The comparison has to come before the subtraction. Both sides are unsigned there, so
            // a number longer than `width`, such as 10 at width 1, would otherwise wrap round to a
            // huge count of zeros.
            digits.insert(0, digits.size() < static_cast<std::size_t>(width) ? width - digits.size() : 0, '0');
            Frame(prefix + digits + extension);
        }
    }

    const fs::path& Path() const { return folder_.Path(); }

private:
    ScratchFolder folder_;
};

// Returns a value, so it has to use EXPECT: the ASSERT macros need a void function. After a
// failure the caller goes on with whatever paths were filled in, which is why the tests check the
// size before they read an element.
std::vector<fs::path> Prepare(const fs::path& first)
{
    PreparedImageSequence prepared;
    const auto result = PrepareImageSequenceFromSettings({PathProviderSetting(L"firstFramePath", first.wstring())},
                                                         prepared);
    EXPECT_TRUE(result.Succeeded()) << std::string(result.message.begin(), result.message.end());
    return prepared.framePaths;
}

TEST(ImageSequenceSourceTest, FindsTheUnbrokenNumberedRun)
{
    SequenceFolder folder;
    folder.Frames("shot_", 98, 102, 4);
    const auto five = Prepare(folder.Path() / "shot_0098.png");
    ASSERT_EQ(five.size(), 5u);
    EXPECT_EQ(five.back().filename(), "shot_0102.png");
    // A gap ends the run. With 0100 gone, 0098 and 0099 remain reachable from the first frame, and
    // 0101 and 0102 are left out although they still exist.
    fs::remove(folder.Path() / "shot_0100.png");
    EXPECT_EQ(Prepare(folder.Path() / "shot_0098.png").size(), 2u);

    folder.Frames("a", 9, 11, 1);
    EXPECT_EQ(Prepare(folder.Path() / "a9.png").size(), 3u); // the field width is a minimum
    folder.Frame("b09.png");
    folder.Frame("b10.png");
    EXPECT_EQ(Prepare(folder.Path() / "b09.png").size(), 2u);
    // A name without a number cannot be counted on from, so it forms a run of one frame. The files
    // clip7 and clip8 below show that the number is also found when there is no extension after
    // it.
    folder.Frame("clip.png");
    EXPECT_EQ(Prepare(folder.Path() / "clip.png").size(), 1u);
    folder.Frame("clip7");
    folder.Frame("clip8");
    EXPECT_EQ(Prepare(folder.Path() / "clip7").size(), 2u);
}

TEST(ImageSequenceSourceTest, StopsAfterTenThousandFrames)
{
    SequenceFolder folder;
    // Creates 10,001 files, one more than the limit, because both ends count. The run is cut
    // without an error, and as it starts at 0 its ten-thousandth frame is number 9999.
    folder.Frames("f", 0, 10'000, 5);
    const auto frames = Prepare(folder.Path() / "f00000.png");
    ASSERT_EQ(frames.size(), 10'000u);
    EXPECT_EQ(frames.back().filename(), "f09999.png");
}

TEST(ImageSequenceSourceTest, SettingsParsingAndChecks)
{
    SequenceFolder folder;
    const fs::path first = folder.Frame("x1.png");
    // Takes its argument by value because it puts a valid path in front of the settings under
    // test. Each check then differs from a usable configuration by the given settings alone.
    const auto parse = [&first](SourceProviderSettings extra) {
        extra.insert(extra.begin(), PathProviderSetting(L"firstFramePath", first.wstring()));
        return ParseImageSequenceSettings(extra);
    };
    // A whole number is accepted as a frame rate, but text is not: the text 60 leaves the default
    // of 30 in place instead of raising an error.
    EXPECT_EQ(parse({IntProviderSetting(L"frameRate", 60)}).frameRate, 60.0);
    EXPECT_EQ(parse({TextProviderSetting(L"frameRate", L"60")}).frameRate, 30.0);
    // With the same key given twice the first value wins, here false. On the next line a text
    // value is not read as a boolean, so the loop default of true stays.
    EXPECT_FALSE(parse({BoolProviderSetting(L"loop", false), BoolProviderSetting(L"loop", true)}).loop);
    EXPECT_TRUE(parse({TextProviderSetting(L"loop", L"false")}).loop);
    // The path is more lenient than the numbers, since plain text is taken as well as a path
    // setting. An integer leaves the path empty, which validation then reports.
    EXPECT_EQ(ParseImageSequenceSettings({TextProviderSetting(L"firstFramePath", L"/a/b.png")}).firstFramePath,
              fs::path("/a/b.png"));
    EXPECT_TRUE(ParseImageSequenceSettings({IntProviderSetting(L"firstFramePath", 3)}).firstFramePath.empty());

    // Both limits, 1 and 120, are allowed themselves. NAN needs its own row because it compares
    // false with either limit, so a test of the form "below 1 or above 120" would let it pass.
    const struct
    {
        double rate;
        bool ok;
    } rates[] = {{120, true}, {1, true}, {120.5, false}, {0.99, false}, {NAN, false}, {INFINITY, false}};
    for (const auto& c : rates)
    {
        auto settings = parse({DoubleProviderSetting(L"frameRate", c.rate)});
        const auto result = ValidateImageSequenceSourceSettings(settings);
        EXPECT_EQ(result.Succeeded(), c.ok) << c.rate;
        if (!c.ok)
        {
            EXPECT_EQ(result.messageKey, L"native.d8519066b52fe43d");
        }
    }
    // An empty path and a path to nothing are told apart: the first gets its own message key, the
    // second the code NotFound.
    ImageSequenceSourceSettings empty;
    EXPECT_EQ(ValidateImageSequenceSourceSettings(empty).messageKey, L"native.27e18a3d8d6135d6");
    empty.firstFramePath = folder.Path() / "missing1.png";
    EXPECT_EQ(ValidateImageSequenceSourceSettings(empty).code, Media::MediaErrorCode::NotFound);

    ImageSequenceSourceProbe probe;
    // A folder exists, so the answer is InvalidArgument and not NotFound. Code that handles the
    // result can rely on that difference.
    const auto folderProbe = ProbeImageSequenceSourceFile(folder.Path(), probe);
    EXPECT_EQ(folderProbe.code, Media::MediaErrorCode::InvalidArgument);
    EXPECT_EQ(folderProbe.message, L"Image Sequence first frame path is not a file.");
    ASSERT_TRUE(ProbeImageSequenceSourceFile(first, probe).Succeeded());
    EXPECT_EQ(probe.width, 64u);
    EXPECT_EQ(probe.height, 36u);
    EXPECT_EQ(probe.frameCount, 1u);
    // The byte size is that of the decoded picture at four bytes a pixel, 64 x 36 x 4 = 9216, and
    // does not depend on the length of the file.
    EXPECT_EQ(probe.byteSize, 64u * 36u * 4u);
}

// The limit of 8192 applies to each side and not to the area: 8192 by 8192 passes with about 67
// million pixels, while 8193 by 10 is refused with fewer than 82,000.
TEST(ImageSequenceSourceTest, FrameSizeLimits)
{
    ScratchFolder folder;
    const struct
    {
        std::uint32_t width;
        std::uint32_t height;
        const wchar_t* key;
    } cases[] = {{8192, 8192, nullptr}, {1, 1, nullptr}, {8193, 10, L"native.1822758399f9e8ec"},
                 {10, 8193, L"native.1822758399f9e8ec"}};
    for (const auto& c : cases)
    {
        // The size in the name keeps the files apart. The height stands last and is therefore the
        // frame number, but no two cases have names that follow one another, so each stays a run
        // of one.
        const fs::path path = folder.Path() / ("s" + std::to_string(c.width) + "x" + std::to_string(c.height) + ".png");
        WritePngHeader(path, c.width, c.height);
        PreparedImageSequence prepared;
        const auto result = PrepareImageSequenceFromSettings({PathProviderSetting(L"firstFramePath", path.wstring())},
                                                             prepared);
        if (c.key == nullptr)
        {
            EXPECT_TRUE(result.Succeeded());
            EXPECT_EQ(prepared.naturalWidth, c.width);
        }
        else
        {
            EXPECT_EQ(result.code, 1u);
            EXPECT_EQ(result.messageKey, c.key);
        }
    }
}

// Pins the values by which the rest of the program finds and stores this source. The media
// descriptor and the catalog entry carry capability values of their own, 49 and 25, and have to be
// updated separately.
TEST(ImageSequenceSourceTest, DescriptorAndCatalogEntry)
{
    const auto descriptor = BuildImageSequenceSourceDescriptor();
    EXPECT_EQ(descriptor.providerKey, L"ImageSequence");
    EXPECT_EQ(descriptor.displayName, L"Image Sequence");
    EXPECT_EQ(static_cast<std::uint32_t>(descriptor.providerKind), 13u);
    EXPECT_EQ(descriptor.sourceTypeValue, 24u);
    EXPECT_EQ(descriptor.capabilities, 49u);
    EXPECT_EQ(descriptor.queuePolicy.videoQueueDepth, 4u);
    EXPECT_EQ(descriptor.tracks.at(0).queueDepth, 4u);
    EXPECT_TRUE(Media::ValidateMediaProviderDescriptor(descriptor).Succeeded());

    const auto entry = ImageSequenceSourceProviderFactory().DescribeProvider();
    EXPECT_EQ(entry.capabilities, 25u);
    const std::vector<std::wstring> keys = {L"media.providerKind",        L"firstFramePath", L"frameRate", L"loop",
                                            L"restartPlaybackWhenActive", L"playWhenNotVisible",
                                            L"showNothingWhenPlaybackEnds"};
    // Has to be an ASSERT, since the loop and the checks after it index the settings by position.
    // The order of the keys is part of what is tested: an added setting shifts the indexes used
    // below.
    ASSERT_EQ(entry.defaultSettings.size(), keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i)
    {
        EXPECT_EQ(entry.defaultSettings[i].key, keys[i]);
    }
    EXPECT_EQ(entry.defaultSettings[0].intValue, 13);
    EXPECT_EQ(entry.defaultSettings[1].kind, Runtime::Providers::SourceProviderSettingKind::Path);
    EXPECT_EQ(entry.defaultSettings[2].doubleValue, 30.0);
    EXPECT_FALSE(entry.defaultSettings[6].boolValue);

    // The first registration succeeds only if the catalog does not hold the provider yet. The
    // second is refused with code 3 rather than replacing the entry.
    Runtime::Providers::SourceProviderCatalog catalog(false);
    EXPECT_TRUE(RegisterImageSequenceSourceProviders(catalog).Succeeded());
    EXPECT_EQ(RegisterImageSequenceSourceProviders(catalog).code, 3u);
}

// One instance over a folder of numbered frames with a hand-moved clock.
class SequenceInstance : public testing::Test
{
protected:
    // Creates the frames before the instance, so that Show finds them. The factory is a local and
    // is gone when Make returns, so the instance has to work without it. Width 3 is a minimum:
    // 1000 frames run from seq001 to seq1000.
    void Make(int frames, double rate, bool loop, bool restart = false, bool playHidden = true)
    {
        folder.Frames("seq", 1, frames, 3);
        SourceProviderCreateContext context;
        context.source.id = L"seq-source";
        context.source.provider_key = L"ImageSequence";
        context.source.source_type_value = 24;
        context.playbackObserver = published.Config();
        context.settings = {PathProviderSetting(L"firstFramePath", (folder.Path() / "seq001.png").wstring()),
                            DoubleProviderSetting(L"frameRate", rate), BoolProviderSetting(L"loop", loop),
                            BoolProviderSetting(L"restartPlaybackWhenActive", restart),
                            BoolProviderSetting(L"playWhenNotVisible", playHidden)};
        // Kept for tests that change one value and send the rest back. They rely on the order
        // above, with the path at index 0 and the frame rate at index 1.
        settings = context.settings;
        ImageSequenceSourceProviderFactory factory(clock.Function());
        instance = factory.CreateProvider(context);
    }

    // Usable once the instance has been shown, because before that no snapshot is given. In that
    // case the failure is recorded and a default snapshot comes back.
    SourceProviderPlaybackSnapshot Snapshot() const
    {
        SourceProviderPlaybackSnapshot snapshot;
        EXPECT_TRUE(instance->TryGetPlaybackSnapshot(snapshot));
        return snapshot;
    }

    // The tests use kind 100 to toggle play and pause, 102 to stop, 105 to toggle the loop, 131 to
    // pause, 132 and 133 to step forward and back, and 134 to select the frame given in `item`.
    // The result is returned unchecked, so refusals can be tested too.
    Runtime::Providers::SourceProviderResult Command(std::uint32_t kind, std::int64_t item = 0)
    {
        SourceProviderCommand command;
        command.kind = kind;
        command.position1 = item;
        return instance->ExecuteCommand(command);
    }

    SequenceFolder folder;
    ManualClock clock;
    PublishedStates published;
    SourceProviderSettings settings;
    // Declared last and so destroyed first, while the folder, the clock and the published states
    // it was built with still exist.
    std::unique_ptr<Runtime::Providers::ISourceProviderInstance> instance;
};

TEST_F(SequenceInstance, LifecycleAndMisuse)
{
    Make(10, 2, false);
    EXPECT_EQ(instance->Health().statusText, L"Image Sequence source provider ready.");
    EXPECT_EQ(instance->Activate().code, 1u); // not shown
    // The value 77 is a marker: it has to survive the refused call, which shows that the output is
    // left alone on failure.
    SourceProviderPlaybackSnapshot untouched;
    untouched.itemCount = 77;
    EXPECT_FALSE(instance->TryGetPlaybackSnapshot(untouched));
    EXPECT_EQ(untouched.itemCount, 77);

    ASSERT_TRUE(instance->Show().Succeeded());
    EXPECT_EQ(instance->Health().messageKey, L"status.5b1c078c62f0d400");
    EXPECT_EQ(Snapshot().state, Runtime::Providers::kPlaybackReady);
    ASSERT_TRUE(instance->Activate().Succeeded());
    EXPECT_EQ(Snapshot().state, Runtime::Providers::kPlaybackPlaying);
    EXPECT_EQ(published.states->back(), Runtime::Providers::kPlaybackPlaying);
    EXPECT_EQ(Command(131).code, 0u);
    EXPECT_EQ(Snapshot().state, Runtime::Providers::kPlaybackPaused);
    EXPECT_EQ(Command(100).code, 0u); // play/pause toggles back
    EXPECT_EQ(Snapshot().state, Runtime::Providers::kPlaybackPlaying);
    EXPECT_EQ(Command(999).code, 1u);

    ASSERT_TRUE(Command(102).Succeeded());
    const auto stopped = Snapshot();
    EXPECT_EQ(stopped.state, Runtime::Providers::kPlaybackStopped);
    EXPECT_EQ(stopped.itemIndex, 0);
    EXPECT_EQ(stopped.positionNanoseconds, 0);
    EXPECT_EQ(Command(131).messageKey, L"native.6dab9f8dddf41174"); // pause while not active

    ASSERT_TRUE(instance->Hide().Succeeded());
    EXPECT_EQ(instance->Health().messageKey, L"status.c7ba649d6b0408d4");
    EXPECT_EQ(Command(100).code, 1u);

    // Destroy is final. Show, Activate and commands are refused with code 7 from here on, but Hide
    // and Deactivate still succeed, so a caller may wind down in either order.
    ASSERT_TRUE(instance->Destroy().Succeeded());
    EXPECT_EQ(instance->Health().state, Runtime::Providers::SourceProviderHealthState::Closed);
    EXPECT_EQ(instance->Activate().code, 7u);
    EXPECT_EQ(instance->Show().code, 7u);
    EXPECT_EQ(Command(132).code, 7u);
    EXPECT_TRUE(instance->Hide().Succeeded());
    EXPECT_TRUE(instance->Deactivate().Succeeded());
    EXPECT_EQ(published.states->back(), Runtime::Providers::kPlaybackUnavailable);
}

TEST_F(SequenceInstance, HiddenPlaybackClock)
{
    Make(10, 2, false);
    ASSERT_TRUE(instance->Show().Succeeded());
    ASSERT_TRUE(instance->Activate().Succeeded());
    ASSERT_TRUE(Command(134, 3).Succeeded());
    ASSERT_TRUE(instance->Deactivate().Succeeded());
    // At 2 frames a second a frame lasts 500 ms, so 2600 ms are 5.2 frames. The started sixth step
    // is dropped, which leaves five steps on from frame 3.
    clock.AdvanceMilliseconds(2600);
    ASSERT_TRUE(instance->Activate().Succeeded());
    EXPECT_EQ(Snapshot().itemIndex, 8); // 3 + floor(2.6 s x 2 fps)

    ASSERT_TRUE(Command(134, 3).Succeeded());
    ASSERT_TRUE(instance->Deactivate().Succeeded());
    // 6000 ms are 12 steps, and 3 + 12 = 15 lies past the last index, 9. Without a loop the
    // position is held at 9 and the state becomes ended.
    clock.AdvanceMilliseconds(6000);
    ASSERT_TRUE(instance->Activate().Succeeded());
    // Ended: the next activation starts again at frame 0 (ended restarts).
    const auto ended = Snapshot();
    EXPECT_EQ(ended.state, Runtime::Providers::kPlaybackEnded);
    EXPECT_EQ(ended.itemIndex, 9);
    ASSERT_TRUE(instance->Deactivate().Succeeded());
    ASSERT_TRUE(instance->Activate().Succeeded());
    EXPECT_EQ(Snapshot().itemIndex, 0);
}

TEST_F(SequenceInstance, HiddenPlaybackClockLoopsAndRestartStartsOver)
{
    Make(10, 2, true);
    ASSERT_TRUE(instance->Show().Succeeded());
    // The frame is selected while the source is shown but has not been activated. Deactivate
    // starts the hidden clock from it all the same.
    ASSERT_TRUE(Command(134, 3).Succeeded());
    ASSERT_TRUE(instance->Deactivate().Succeeded());
    clock.AdvanceMilliseconds(6000);
    ASSERT_TRUE(instance->Activate().Succeeded());
    EXPECT_EQ(Snapshot().itemIndex, 5); // (3 + 12) mod 10
}

TEST_F(SequenceInstance, RestartWhenActiveAlwaysStartsAtZero)
{
    Make(10, 2, false, true);
    ASSERT_TRUE(instance->Show().Succeeded());
    ASSERT_TRUE(Command(134, 4).Succeeded());
    ASSERT_TRUE(instance->Deactivate().Succeeded());
    // One second is two frames here, so a source that went on playing while hidden would stand at
    // 4 + 2 = 6. The restart setting takes precedence over the hidden clock.
    clock.AdvanceMilliseconds(1000);
    ASSERT_TRUE(instance->Activate().Succeeded());
    EXPECT_EQ(Snapshot().itemIndex, 0);
}

TEST_F(SequenceInstance, SteppingSelectingAndLoopToggle)
{
    Make(5, 30, false);
    ASSERT_TRUE(instance->Show().Succeeded());
    ASSERT_TRUE(Command(133).Succeeded());
    EXPECT_EQ(Snapshot().itemIndex, 0); // no loop: stays on the first frame
    ASSERT_TRUE(Command(134, 4).Succeeded());
    ASSERT_TRUE(Command(132).Succeeded());
    EXPECT_EQ(Snapshot().itemIndex, 4); // stays on the last frame
    // Valid indexes are 0 to 4, and both sides of that range give the same message key. Selecting
    // and stepping do not start playback either, so the state below is still ready.
    EXPECT_EQ(Command(134, -1).messageKey, L"native.f01d1287824c26ed");
    EXPECT_EQ(Command(134, 5).messageKey, L"native.f01d1287824c26ed");
    ASSERT_TRUE(Command(134, 4).Succeeded());
    EXPECT_EQ(Snapshot().state, Runtime::Providers::kPlaybackReady);

    ASSERT_TRUE(Command(105).Succeeded()); // loop on
    EXPECT_EQ(instance->Health().messageKey, L"status.f08ed8ed09c16cc5");
    ASSERT_TRUE(Command(132).Succeeded());
    EXPECT_EQ(Snapshot().itemIndex, 0); // wraps
    ASSERT_TRUE(Command(133).Succeeded());
    EXPECT_EQ(Snapshot().itemIndex, 4);
    EXPECT_TRUE(Snapshot().loop);
    ASSERT_TRUE(Command(105).Succeeded());
    EXPECT_FALSE(Snapshot().loop);
    EXPECT_EQ(instance->Health().messageKey, L"status.b9d427e5642d4300");
}

TEST_F(SequenceInstance, LoopToggleWritesOneLoopSetting)
{
    // Does not use Make, which passes a loop setting each time. Here none is given, so the loop
    // starts with its default of true and the first toggle has to add the setting.
    folder.Frames("solo", 1, 2, 1);
    SourceProviderCreateContext context;
    context.source.id = L"s";
    context.settings = {PathProviderSetting(L"firstFramePath", (folder.Path() / "solo1.png").wstring())};
    instance = ImageSequenceSourceProviderFactory(clock.Function()).CreateProvider(context);
    ASSERT_TRUE(instance->Show().Succeeded());
    ASSERT_TRUE(Command(105).Succeeded());
    EXPECT_FALSE(Snapshot().loop);
    // Re-showing re-reads the settings: the toggled loop must have been written back.
    ASSERT_TRUE(instance->Hide().Succeeded());
    ASSERT_TRUE(instance->Show().Succeeded());
    EXPECT_FALSE(Snapshot().loop);
}

TEST_F(SequenceInstance, SnapshotTimes)
{
    Make(1000, 30, false);
    ASSERT_TRUE(instance->Show().Succeeded());
    ASSERT_TRUE(Command(134, 1).Succeeded());
    const auto snapshot = Snapshot();
    // The length of one frame is cut to whole nanoseconds before it is multiplied: 1,000,000,000 /
    // 30 gives 33,333,333, and 1000 of those end in 000. Dividing the total instead would end in
    // 333 and no longer match the position of a frame times its index.
    EXPECT_EQ(snapshot.durationNanoseconds, 33'333'333'000);
    EXPECT_EQ(snapshot.positionNanoseconds, 33'333'333);
    EXPECT_EQ(snapshot.itemCount, 1000);
    EXPECT_EQ(snapshot.naturalWidth, 64u);
    EXPECT_TRUE(snapshot.canStep);
    EXPECT_TRUE(snapshot.seekable);
}

TEST_F(SequenceInstance, SettingsUpdates)
{
    Make(6, 2, false);
    ASSERT_TRUE(instance->Show().Succeeded());
    ASSERT_TRUE(Command(134, 3).Succeeded());
    SourceProviderSettings faster = settings;
    faster[1] = DoubleProviderSetting(L"frameRate", 10);
    ASSERT_TRUE(instance->UpdateSettings(faster, {}).Succeeded());
    EXPECT_EQ(Snapshot().itemIndex, 3); // same frames, same place
    EXPECT_EQ(instance->Health().messageKey, L"status.76625a59bdfb8a66");

    folder.Frames("next", 1, 2, 1);
    SourceProviderSettings moved = faster;
    // A changed path means a different run, so the position goes back to 0, while the new frame
    // rate above kept frame 3.
    moved[0] = PathProviderSetting(L"firstFramePath", (folder.Path() / "next1.png").wstring());
    ASSERT_TRUE(instance->UpdateSettings(moved, {}).Succeeded());
    const auto snapshot = Snapshot();
    EXPECT_EQ(snapshot.itemCount, 2);
    EXPECT_EQ(snapshot.itemIndex, 0);
    EXPECT_EQ(snapshot.state, Runtime::Providers::kPlaybackPlaying); // a new path while shown starts playback

    SourceProviderSettings bad = moved;
    // 500 lies above the limit of 120. The refused update does not leave the old playback running:
    // the snapshot can still be read, but its state is failed.
    bad[1] = DoubleProviderSetting(L"frameRate", 500);
    EXPECT_EQ(instance->UpdateSettings(bad, {}).messageKey, L"native.d8519066b52fe43d");
    EXPECT_EQ(Snapshot().state, Runtime::Providers::kPlaybackFailed);
    EXPECT_EQ(instance->Health().state, Runtime::Providers::SourceProviderHealthState::Failed);
}

TEST_F(SequenceInstance, ShowWithoutFramesFails)
{
    SourceProviderCreateContext context;
    context.source.id = L"s";
    context.playbackObserver = published.Config();
    context.settings = {PathProviderSetting(L"firstFramePath", (folder.Path() / "none1.png").wstring())};
    // Creating the instance does not report the absent frame. The error appears at Show, with code
    // 4, and stays visible in the health state.
    instance = ImageSequenceSourceProviderFactory(clock.Function()).CreateProvider(context);
    const auto shown = instance->Show();
    EXPECT_EQ(shown.code, 4u); // the first frame is not there
    EXPECT_EQ(instance->Health().state, Runtime::Providers::SourceProviderHealthState::Failed);
}

} // namespace
