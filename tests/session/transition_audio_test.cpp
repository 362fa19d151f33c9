// Which inputs fade during a program transition, and the stinger's own input.

#include "runtime/audio/AudioGraphSession.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/transitions/TransitionAudio.h"
#include "tests/session/support/session_test_support.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{

using namespace Orvex::Native::Runtime;
using namespace OrvexSessionTest;
namespace Core = Orvex::Native::Core;
namespace Audio = Orvex::Native::Audio;
namespace Media = Orvex::Native::Media;
using Role = Audio::AudioTransitionInputRole;

// Program scene "p" and preview scene "v" of collection "c" on its active layout.
class TransitionRoles : public ::testing::Test
{
protected:
    // The third scene, "channel-scene", is neither program nor preview. Its sources can be heard
    // only through an overlay layer, which the overlay test sets up.
    void SetUp() override
    {
        Core::CollectionRecord collection;
        collection.id = L"c";
        collection.is_active = true;
        domain.collections.push_back(collection);
        Core::LayoutRecord layout;
        layout.id = L"l";
        layout.collection_id = L"c";
        layout.is_active = true;
        domain.layouts.push_back(layout);
        for (const wchar_t* id : {L"p", L"v", L"channel-scene"})
        {
            Core::SceneRecord scene;
            scene.id = id;
            scene.collection_id = L"c";
            domain.scenes.push_back(scene);
        }
    }
    // Each key listed becomes a setting with the value true; a key left out is absent, not false.
    void Source(const std::wstring& id, std::initializer_list<const wchar_t*> onSettings = {})
    {
        Core::SourceDefinitionRecord source;
        source.id = id;
        source.collection_id = L"c";
        for (const wchar_t* key : onSettings)
        {
            source.settings.push_back({key, Core::SettingValue::Boolean(true)});
        }
        domain.source_definitions.push_back(source);
    }
    // The id joins scene and source, such as "p/mic", so placing the same pair twice would repeat
    // an id. No layout state is added; the tests below show that such items still count.
    void Place(const std::wstring& scene, const std::wstring& source)
    {
        Core::SceneItemRecord item;
        item.id = scene + L"/" + source;
        item.scene_id = scene;
        item.source_id = source;
        domain.scene_items.push_back(item);
    }
    // Runs the builder on the rows as they are now, with "p" as the outgoing and "v" as the
    // incoming side. A source without a fade has no entry in the map, so tests check absence with
    // contains.
    std::map<std::wstring, Role> Roles(bool fadeIn, bool fadeOut) const
    {
        return BuildTransitionAudioInputRoles(domain, L"p", L"v", fadeIn, fadeOut);
    }

    Core::DomainSnapshot domain;
};

// Covers a source's own settings against the global switches: excludeOut beats a global fade-out
// that is on, and useOut beats one that is off. Sources on both sides get no role at all.
TEST_F(TransitionRoles, SourcesOnOneSideFadeAsTheirOwnAndTheGlobalSettingsSay)
{
    Source(L"mic");
    Place(L"p", L"mic");
    Place(L"v", L"mic");
    Source(L"music");
    Place(L"p", L"music");
    Source(L"excluded", {L"audio.fade.excludeOut"});
    Place(L"p", L"excluded");
    Source(L"own-out", {L"audio.fade.useOut"});
    Place(L"p", L"own-out");
    Source(L"incoming");
    Place(L"v", L"incoming");

    const std::map<std::wstring, Role> both = Roles(true, true);
    EXPECT_FALSE(both.contains(L"mic")) << "heard on both sides";
    EXPECT_FALSE(both.contains(L"excluded")) << "excluded although the global fade-out is on";
    // at throws when the key is missing, so an absent role fails the test instead of reading as a
    // default role.
    EXPECT_EQ(both.at(L"music"), Role::Outgoing);
    EXPECT_EQ(both.at(L"own-out"), Role::Outgoing);
    EXPECT_EQ(both.at(L"incoming"), Role::Incoming);

    const std::map<std::wstring, Role> none = Roles(false, false);
    // With both switches off, "music" and "incoming" lose their roles too, which leaves "own-out"
    // as the single entry.
    EXPECT_EQ(none.size(), 1u);
    EXPECT_EQ(none.at(L"own-out"), Role::Outgoing) << "its own setting still fades it";
}

// Follows one overlay layer through three states: invisible, visible on both sides, and excluded
// by the preview scene. "bed" is placed on the channel scene alone, while "music" is also placed
// directly on the program.
TEST_F(TransitionRoles, AVisibleOverlayLayerCountsForBothSidesUnlessASideExcludesIt)
{
    Source(L"bed");
    Place(L"channel-scene", L"bed");
    Source(L"music");
    Place(L"p", L"music");
    Place(L"channel-scene", L"music");
    Core::OverlayChannelRecord channel;
    channel.id = L"entity";
    channel.collection_id = L"c";
    // The channel has two keys: layers refer to the record id "entity", while scene assignments
    // refer to the channel_id "ch". Mixing them up would break the link from the scene to its
    // layer.
    channel.channel_id = L"ch";
    domain.overlay_channels.push_back(channel);
    Core::OverlayChannelLayerRecord layer;
    layer.collection_id = L"c";
    layer.channel_entity_id = L"entity";
    // Starts invisible, so the first check sees complete overlay rows whose only obstacle is the
    // alpha.
    layer.alpha = 0;
    domain.overlay_channel_layers.push_back(layer);
    Core::SceneChannelPanelSceneRecord panel;
    panel.collection_id = L"c";
    panel.scene_id = L"channel-scene";
    domain.overlay_panel_scenes.push_back(panel);
    Core::SceneChannelAssignmentRecord assignment;
    assignment.collection_id = L"c";
    assignment.scene_id = L"channel-scene";
    assignment.channel_id = L"ch";
    domain.overlay_scene_channel_assignments.push_back(assignment);

    // An invisible layer adds nothing: the program's music fades out.
    EXPECT_EQ(Roles(true, true).at(L"music"), Role::Outgoing);

    // The same rows with the layer visible: the channel scene now sounds on both sides, so its
    // sources stay and neither "music" nor "bed" may fade.
    domain.overlay_channel_layers.front().alpha = 255;
    std::map<std::wstring, Role> roles = Roles(true, true);
    EXPECT_FALSE(roles.contains(L"music")) << "the layer plays it on both sides";
    EXPECT_FALSE(roles.contains(L"bed"));

    // The preview scene excludes every channel scene: the layer's sound fades out.
    Core::SceneChannelExcludedSceneRecord excluded;
    excluded.collection_id = L"c";
    excluded.scene_id = L"v";
    domain.overlay_excluded_scenes.push_back(excluded);
    roles = Roles(true, true);
    // The program still hears "bed" through the layer and the preview no longer does, so it is now
    // a source on one side, the outgoing one.
    EXPECT_EQ(roles.at(L"bed"), Role::Outgoing);
}

// Makes blocks that follow each other without a gap, filled with a constant 0.25 so that the clip
// is not silent. The format is a parameter because the caller takes it from the audio graph that
// will receive the clip.
Media::StingerAudioClip Clip(std::size_t blocks, std::uint32_t frames, const OrvexRuntimeAudioFormatDescriptor& format)
{
    Media::StingerAudioClip clip;
    for (std::size_t index = 0; index < blocks; ++index)
    {
        Media::StingerAudioBlock block;
        block.format = format;
        block.frameCount = frames;
        block.sequence = index + 1;
        block.presentationTime.size = sizeof(OrvexRuntimeMediaTime);
        // Time counts in frames, as the timebase is one over the sample rate. With 480 frames per
        // block at 48000 Hz, three blocks start at 0, 480 and 960, and each lasts 480 units, or 10
        // ms.
        block.presentationTime.value = static_cast<std::int64_t>(index * frames);
        block.presentationTime.timebaseNumerator = 1;
        block.presentationTime.timebaseDenominator = format.sampleRate;
        // Copied to take over the size and timebase; the start value that comes along is replaced
        // on the next line.
        block.duration = block.presentationTime;
        block.duration.value = frames;
        // Holds one float per frame and channel: 480 frames in stereo need 960 samples.
        block.samples.assign(static_cast<std::size_t>(frames) * format.channelCount, 0.25f);
        clip.blocks.push_back(std::move(block));
    }
    return clip;
}

// Walks the stinger input through its life on a real audio graph and compares the graph's counters
// with values read beforehand, since the session may have inputs of its own.
TEST(StingerTransitionInput, IsRegisteredOnceFedAndRemoved)
{
    ScopedCapture capture;
    Orvex::Tests::TemporaryFolder folder;
    ApplicationSessionTables tables = CoreAndGraphicsRows();
    AppendAudioSessionRows(tables);
    ApplicationSession session({DatabaseArgument(folder)}, std::move(tables));
    Audio::AudioGraphSession* audio = session.AudioGraph();
    ASSERT_NE(audio, nullptr);
    // The clip is built in the graph's own format, so the expected frame count needs no allowance
    // for a conversion.
    const OrvexRuntimeAudioFormatDescriptor format = audio->Snapshot().format;
    const std::uint64_t inputs = audio->Snapshot().registeredInputCount;

    // An empty clip is a success and not an error, so a stinger without sound needs no special
    // case in the caller.
    EXPECT_TRUE(RegisterStingerTransitionAudioInput(*audio, Media::StingerAudioClip{}, 2).Succeeded());
    EXPECT_EQ(audio->Snapshot().registeredInputCount, inputs) << "a silent clip registers nothing";

    const Media::StingerAudioClip clip = Clip(3, format.sampleRate / 100, format);
    ASSERT_TRUE(RegisterStingerTransitionAudioInput(*audio, clip, 1).Succeeded());
    ASSERT_TRUE(RegisterStingerTransitionAudioInput(*audio, clip, 2).Succeeded());
    EXPECT_EQ(audio->Snapshot().registeredInputCount, inputs + 1) << "the second replaces the first";
    // Read after the registrations, so the difference below comes from the submission. At 48000 Hz
    // the three blocks add 3 * 480 = 1440 frames.
    const std::uint64_t submitted = audio->Snapshot().submittedFrames;
    const RuntimeResult fed = SubmitStingerTransitionAudioClip(*audio, clip);
    EXPECT_TRUE(fed.Succeeded()) << std::string(fed.message.begin(), fed.message.end());
    EXPECT_EQ(audio->Snapshot().submittedFrames, submitted + 3u * (format.sampleRate / 100));

    RemoveStingerTransitionAudioInput(*audio);
    // The second removal finds nothing to remove; it must leave the count at the starting value
    // and not take another input away.
    RemoveStingerTransitionAudioInput(*audio);
    EXPECT_EQ(audio->Snapshot().registeredInputCount, inputs);
    session.BeginDestroy();
}

} // namespace
