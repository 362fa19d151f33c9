// The pieces the audio graph view is made of: the inactive inputs scenes refer to, the
// audio inputs of a scene tree, the source settings an input's controls come back
// from, and the meter records handed to the host.

#include "runtime/abi/AudioExports.h"
#include "runtime/abi/views/AudioGraphView.h"
#include "runtime/abi/views/RuntimeAbiTextScope.h"
#include "runtime/audio/AudioGraphSession.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/session/ApplicationSessionAudioGraph.h"
#include "runtime/session/PersistedAudioControls.h"

#include "tests/audio/support/AudioTestBlocks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native;
using namespace Orvex::Native::Runtime;

// Fills in just what these tests need: the collection is the same "c1" that Scene() uses, and the
// provider key stays empty unless given, as for scenes, groups and camera grids.
Core::SourceDefinitionRecord Source(std::wstring id, Core::SourceType kind, std::wstring provider = {})
{
    Core::SourceDefinitionRecord source;
    source.id = std::move(id);
    source.collection_id = L"c1";
    source.source_type_value = static_cast<std::uint32_t>(kind);
    source.provider_key = std::move(provider);
    return source;
}

// Places a source in a scene. The enabled flag and the parent group keep their defaults, and a
// test that needs an item turned off or grouped changes the returned record.
Core::SceneItemRecord Item(std::wstring id, std::wstring scene, std::wstring source)
{
    Core::SceneItemRecord item;
    item.id = std::move(id);
    item.scene_id = std::move(scene);
    item.source_id = std::move(source);
    return item;
}

Core::SceneRecord Scene(std::wstring id)
{
    Core::SceneRecord scene;
    scene.id = std::move(id);
    scene.collection_id = L"c1";
    return scene;
}

// Appends without looking for an existing record, so two calls with one key leave two records in
// call order. The test of the last record of a kind depends on this.
void Set(Core::SourceDefinitionRecord& source, std::wstring key, Core::SettingValue value)
{
    source.settings.push_back({std::move(key), std::move(value)});
}

// One provider produces audio and the other only video. This lets a test place an image source in
// a scene and show that being placed is not enough to be listed as an audio input.
std::vector<Providers::SourceProviderCatalogEntry> AudioProviders()
{
    Providers::SourceProviderCatalogEntry input;
    input.providerKey = L"AudioInput";
    input.capabilities = Providers::kSourceProviderProducesAudio;
    Providers::SourceProviderCatalogEntry picture;
    picture.providerKey = L"Image";
    picture.capabilities = Providers::kSourceProviderProducesVideo;
    return {input, picture};
}

// The result points into snapshot.inputs, so it is valid only while the snapshot lives and that
// vector is not changed. An unknown id gives null.
const Audio::AudioInputGraphSnapshot* Find(const Audio::AudioGraphSnapshot& snapshot, const std::wstring& id)
{
    for (const Audio::AudioInputGraphSnapshot& input : snapshot.inputs)
    {
        if (input.id == id)
        {
            return &input;
        }
    }
    return nullptr;
}

// Each source tests one reason. "mic" is placed in the scene, "always" has critical scope 2 and no
// item, "scene-only" has scope 1 and no item, "picture" is placed but its provider has no audio,
// and "running" is placed but already in the snapshot.
TEST(AudioGraphViewInactiveInputs, OnlyPlacedOrAlwaysCriticalAudioSourcesThatAreNotRunningAreListed)
{
    Core::DomainSnapshot domain;
    domain.scenes = {Scene(L"s1")};
    Core::SourceDefinitionRecord placed = Source(L"mic", Core::SourceType::AudioInput, L"AudioInput");
    Core::SourceDefinitionRecord collection = Source(L"always", Core::SourceType::AudioInput, L"AudioInput");
    Set(collection, L"audio.criticalScope", Core::SettingValue::Int64(2));
    Core::SourceDefinitionRecord sceneScoped = Source(L"scene-only", Core::SourceType::AudioInput, L"AudioInput");
    Set(sceneScoped, L"audio.criticalScope", Core::SettingValue::Int64(1));
    Core::SourceDefinitionRecord picture = Source(L"picture", Core::SourceType::Image, L"Image");
    Core::SourceDefinitionRecord running = Source(L"running", Core::SourceType::AudioInput, L"AudioInput");
    domain.source_definitions = {placed, collection, sceneScoped, picture, running};
    domain.scene_items = {Item(L"i1", L"s1", L"mic"), Item(L"i2", L"s1", L"picture"), Item(L"i3", L"s1", L"running")};

    Audio::AudioGraphSnapshot snapshot;
    // A present default input endpoint is supplied because "mic" names no endpoint of its own.
    // Without one its activity would read 3 instead of the 2 expected below.
    snapshot.endpoints.endpoints = {{L"mic", L"Mic", Audio::AudioEndpointFlow::Input, true, true}};
    snapshot.inputs.emplace_back().id = L"running";
    AppendSceneReferencedInactiveAudioInputs(domain, AudioProviders(), snapshot);

    // Three is the "running" input put in beforehand plus "mic" and "always". A second record for
    // "running" would make it four.
    ASSERT_EQ(snapshot.inputs.size(), 3u);
    EXPECT_NE(Find(snapshot, L"mic"), nullptr);
    EXPECT_NE(Find(snapshot, L"always"), nullptr);
    EXPECT_EQ(Find(snapshot, L"scene-only"), nullptr);
    EXPECT_EQ(Find(snapshot, L"picture"), nullptr);
    const Audio::AudioInputGraphSnapshot& mic = *Find(snapshot, L"mic");
    // An input that is listed but not running has activity 2 when its endpoint is available. Its
    // meter identity is zero, and its controls are the defaults of a source without settings: gain
    // 1, not muted, master send on.
    EXPECT_EQ(mic.activity, 2u);
    EXPECT_EQ(mic.displayName, L"Audio input");
    EXPECT_EQ(mic.meterIdentity, 0u);
    EXPECT_EQ(mic.gain, 1.0f);
    EXPECT_FALSE(mic.muted);
    EXPECT_TRUE(mic.routeSends[0].enabled);
    EXPECT_FALSE(mic.routeSends[1].enabled);
}

TEST(AudioGraphViewInactiveInputs, AnEmptyEndpointIdMeansTheDefaultEndpointOfTheFlow)
{
    Core::DomainSnapshot domain;
    domain.scenes = {Scene(L"s1")};
    Core::SourceDefinitionRecord empty = Source(L"empty", Core::SourceType::AudioInput, L"AudioInput");
    // The blanks matter: an id of spaces alone has to count as empty, and " HW:1 " has to match
    // the endpoint "hw:1", so ids are compared without outer blanks and without regard to case.
    Set(empty, L"endpointId", Core::SettingValue::Text(L"  "));
    Core::SourceDefinitionRecord named = Source(L"named", Core::SourceType::AudioInput, L"AudioInput");
    Set(named, L"endpointId", Core::SettingValue::Text(L" HW:1 "));
    domain.source_definitions = {empty, named};
    domain.scene_items = {Item(L"i1", L"s1", L"empty"), Item(L"i2", L"s1", L"named")};

    struct Case
    {
        const char* name;
        std::vector<Audio::AudioEndpointInfo> endpoints;
        bool emptyAvailable;
        bool namedAvailable;
    };
    // The last two endpoint values are presence and the default flag. An empty id needs an input
    // that is both: a default output does not serve, nor does a default input that is gone. A
    // named id needs only its own endpoint to be present, so "hw:1" serves it without being the
    // default.
    const Case cases[] = {
        {"no endpoints", {}, false, false},
        {"default output only", {{L"out", L"Out", Audio::AudioEndpointFlow::Output, true, true}}, false, false},
        {"default input", {{L"mic", L"Mic", Audio::AudioEndpointFlow::Input, true, true}}, true, false},
        {"named input not default", {{L"hw:1", L"Card", Audio::AudioEndpointFlow::Input, true, false}}, false, true},
        {"named input gone", {{L"hw:1", L"Card", Audio::AudioEndpointFlow::Input, false, true}}, false, false},
    };
    for (const Case& item : cases)
    {
        SCOPED_TRACE(item.name);
        Audio::AudioGraphSnapshot snapshot;
        snapshot.endpoints.endpoints = item.endpoints;
        AppendSceneReferencedInactiveAudioInputs(domain, AudioProviders(), snapshot);
        // Both sources stay listed in every row. A missing endpoint changes presence and turns
        // activity from 2 to 3, but does not drop the input from the view.
        ASSERT_EQ(snapshot.inputs.size(), 2u);
        EXPECT_EQ(Find(snapshot, L"empty")->present, item.emptyAvailable);
        EXPECT_EQ(Find(snapshot, L"empty")->activity, item.emptyAvailable ? 2u : 3u);
        EXPECT_EQ(Find(snapshot, L"named")->present, item.namedAvailable);
    }
}

// The grids have no provider key and the provider list passed is empty, so a camera grid is listed
// by its source type and not by a catalog capability.
TEST(AudioGraphViewInactiveInputs, ACameraGridIsHeardOnMonitorZeroOnlyWhenItsSettingSaysSo)
{
    Core::DomainSnapshot domain;
    domain.scenes = {Scene(L"s1")};
    Core::SourceDefinitionRecord quiet = Source(L"quiet", Core::SourceType::DynamicCameraGrid);
    Core::SourceDefinitionRecord heard = Source(L"heard", Core::SourceType::DynamicCameraGrid);
    Set(heard, L"audio.grid.monitoring", Core::SettingValue::Boolean(true));
    // The second grid is both monitored and muted, which is why a single flag in the loop below
    // can stand for the expected value of both settings.
    Set(heard, L"audio.muted", Core::SettingValue::Boolean(true));
    domain.source_definitions = {quiet, heard};
    domain.scene_items = {Item(L"i1", L"s1", L"quiet"), Item(L"i2", L"s1", L"heard")};

    Audio::AudioGraphSnapshot snapshot;
    AppendSceneReferencedInactiveAudioInputs(domain, {}, snapshot);
    ASSERT_EQ(snapshot.inputs.size(), 2u);
    for (const Audio::AudioInputGraphSnapshot& grid : snapshot.inputs)
    {
        SCOPED_TRACE(std::string(grid.id.begin(), grid.id.end()));
        const bool monitored = grid.id == L"heard";
        EXPECT_EQ(grid.controlPolicy, 5u);
        EXPECT_EQ(grid.muted, monitored);
        EXPECT_EQ(grid.meter.muted, monitored);
        // Monitor zero's send is enabled for both grids, and its mute alone tells whether the grid
        // is heard there. The setting therefore clears a mute and does not switch the route on.
        EXPECT_TRUE(grid.monitorSends[0].enabled);
        EXPECT_EQ(grid.monitorSends[0].muted, !monitored);
        EXPECT_TRUE(grid.monitorRoutes[0]);
        // The monitoring setting concerns monitor zero alone. The other monitors stay disabled and
        // muted even for the monitored grid.
        for (std::uint32_t monitor = 1; monitor < Audio::kAudioMonitorCount; ++monitor)
        {
            EXPECT_FALSE(grid.monitorSends[monitor].enabled);
            EXPECT_TRUE(grid.monitorSends[monitor].muted);
            EXPECT_FALSE(grid.monitorRoutes[monitor]);
        }
    }
    // The low bit is set while the grid is not muted and bit 0x100 is set by the monitoring
    // setting. No settings give 0x1, monitored and muted gives 0x100, and monitored without mute
    // gives 0x101.
    EXPECT_EQ(ReadGridAudioRoute(quiet), 0x1u);
    EXPECT_EQ(ReadGridAudioRoute(heard), 0x100u);
    Core::SourceDefinitionRecord monitoredOnly = Source(L"m", Core::SourceType::DynamicCameraGrid);
    Set(monitoredOnly, L"audio.grid.monitoring", Core::SettingValue::Boolean(true));
    EXPECT_EQ(ReadGridAudioRoute(monitoredOnly), 0x101u);
}

// The two scenes refer to each other, outer to inner through i1 and inner back to outer through
// i5. The visited set is what ends the walk: the second arrival at "outer" finds it there and goes
// no further.
TEST(AudioGraphViewSceneAudio, NestedScenesAreVisitedOnceAndItemsTurnedOffAreLeftOut)
{
    Core::DomainSnapshot domain;
    domain.scenes = {Scene(L"outer"), Scene(L"inner")};
    Core::SourceDefinitionRecord toInner = Source(L"to-inner", Core::SourceType::Scene);
    Set(toInner, L"sceneId", Core::SettingValue::Text(L"inner"));
    Core::SourceDefinitionRecord toOuter = Source(L"to-outer", Core::SourceType::Scene);
    Set(toOuter, L"sceneId", Core::SettingValue::Text(L"outer"));
    domain.source_definitions = {toInner,
                                 toOuter,
                                 Source(L"mic", Core::SourceType::AudioInput),
                                 Source(L"music", Core::SourceType::Audio),
                                 Source(L"grouped", Core::SourceType::Audio),
                                 Source(L"group", Core::SourceType::Group),
                                 Source(L"unknown-to-graph", Core::SourceType::Audio)};
    // Two ways of being turned off are covered. "music" is on a disabled item, while the item of
    // "grouped" is itself enabled but sits in a disabled group, so the parent has to be checked as
    // well.
    Core::SceneItemRecord off = Item(L"i3", L"inner", L"music");
    off.is_enabled = false;
    Core::SceneItemRecord group = Item(L"g", L"inner", L"group");
    group.is_enabled = false;
    Core::SceneItemRecord inGroup = Item(L"i4", L"inner", L"grouped");
    inGroup.parent_group_item_id = L"g";
    domain.scene_items = {Item(L"i1", L"outer", L"to-inner"),
                          Item(L"i2", L"inner", L"mic"),
                          off,
                          group,
                          inGroup,
                          Item(L"i5", L"inner", L"to-outer"),
                          Item(L"i6", L"outer", L"unknown-to-graph")};

    // The known set holds "music" and "grouped" on purpose: their absence from the result then
    // comes from the disabled items and not from this filter. "unknown-to-graph" is enabled and is
    // dropped by the filter alone.
    const std::set<std::wstring> known = {L"mic", L"music", L"grouped"};
    std::set<std::wstring> visited;
    std::set<std::wstring> ids;
    CollectSceneAudioSourceIds(domain, L"layout", L"outer", visited, ids, &known);
    EXPECT_EQ(ids, (std::set<std::wstring>{L"mic"}));
    EXPECT_EQ(visited, (std::set<std::wstring>{L"outer", L"inner"}));

    std::set<std::wstring> all;
    // The visited set is filled by the call above, so it must be emptied before the next walk.
    // With "outer" still in it, the starting scene would count as done.
    visited.clear();
    // A null set means no filter, so "unknown-to-graph" now appears, while the items turned off
    // are still left out.
    CollectSceneAudioSourceIds(domain, L"layout", L"outer", visited, all, nullptr);
    EXPECT_EQ(all, (std::set<std::wstring>{L"mic", L"unknown-to-graph"}));
}

TEST(PersistedAudioInputControls, AbsentAndMistypedKeysGiveTheDefaults)
{
    Core::SourceDefinitionRecord bare = Source(L"s", Core::SourceType::Audio);
    Audio::AudioInputGraphSnapshot input;
    // The input starts with values that differ from the defaults, so the checks below prove that
    // absent keys overwrite what was there and do not just leave it alone.
    input.gain = 0.25f;
    input.muted = true;
    input.routeSends[3].enabled = true;
    PopulatePersistedAudioInputControls(bare, input);
    EXPECT_EQ(input.gain, 1.0f);
    EXPECT_FALSE(input.muted);
    EXPECT_EQ(input.balance, 0.0f);
    EXPECT_EQ(input.channelMode, 1u);
    EXPECT_EQ(input.syncOffsetFrames, 0);
    EXPECT_TRUE(input.routeSends[0].enabled);
    for (std::uint32_t bus = 1; bus < Audio::kAudioBusCount; ++bus)
    {
        EXPECT_FALSE(input.routeSends[bus].enabled);
    }
    // With no stored keys a monitor send is both disabled and muted, unlike the bus sends, where
    // master starts enabled.
    for (std::uint32_t monitor = 0; monitor < Audio::kAudioMonitorCount; ++monitor)
    {
        EXPECT_FALSE(input.monitorSends[monitor].enabled);
        EXPECT_TRUE(input.monitorSends[monitor].muted);
    }

    struct Case
    {
        Core::SettingValue value;
        std::uint32_t mode;
    };
    // Only an integer in range is taken. 2 is kept, 3 and 0 fall back to 1, and a double 2.0 has
    // the wrong type and also gives 1. The same input is reused, so the second row also shows that
    // the 2 left by the first is reset.
    const Case modes[] = {{Core::SettingValue::Int64(2), 2},
                          {Core::SettingValue::Int64(3), 1},
                          {Core::SettingValue::Int64(0), 1},
                          {Core::SettingValue::Double(2.0), 1}};
    for (const Case& item : modes)
    {
        Core::SourceDefinitionRecord source = Source(L"s", Core::SourceType::Audio);
        Set(source, L"audio.channelMode", item.value);
        PopulatePersistedAudioInputControls(source, input);
        EXPECT_EQ(input.channelMode, item.mode);
    }

    Core::SourceDefinitionRecord stored = Source(L"s", Core::SourceType::Audio);
    Set(stored, L"audio.gain", Core::SettingValue::Double(0.5));
    Set(stored, L"audio.muted", Core::SettingValue::Boolean(true));
    // Bus letters map to send indexes after master: Master is 0, A is 1 and B is 2. Master is
    // turned off explicitly here because an absent key would leave it enabled.
    Set(stored, L"audio.route.bus.Master.enabled", Core::SettingValue::Boolean(false));
    Set(stored, L"audio.route.bus.B.enabled", Core::SettingValue::Boolean(true));
    Set(stored, L"audio.route.bus.B.solo", Core::SettingValue::Boolean(true));
    Set(stored, L"audio.route.bus.B.muted", Core::SettingValue::Boolean(true));
    Set(stored, L"audio.route.monitor.3.enabled", Core::SettingValue::Boolean(true));
    Set(stored, L"audio.route.monitor.3.muted", Core::SettingValue::Boolean(false));
    PopulatePersistedAudioInputControls(stored, input);
    EXPECT_EQ(input.gain, 0.5f);
    EXPECT_TRUE(input.muted);
    EXPECT_FALSE(input.routeSends[0].enabled);
    EXPECT_TRUE(input.routeSends[2].enabled);
    EXPECT_TRUE(input.routeSends[2].solo);
    // Solo and mute are both stored as true for bus B, and solo wins: the send comes back soloed
    // and not muted.
    EXPECT_FALSE(input.routeSends[2].muted);
    EXPECT_TRUE(input.monitorSends[3].enabled);
    EXPECT_FALSE(input.monitorSends[3].muted);
    // The route flag follows the send's enabled setting. The camera grid test has it true for a
    // send that is muted.
    EXPECT_TRUE(input.monitorRoutes[3]);
}

TEST(PersistedAudioInputControls, GainAndMuteTakeTheLastRecordOfTheirKindAndSoloClearsMute)
{
    Core::SourceDefinitionRecord source = Source(L"s", Core::SourceType::Audio);
    // Three gain records share one key. The last one is a text and is passed over, the 0.4 is the
    // last double and wins over the 0.2, so a mistyped record neither counts nor resets the value.
    Set(source, L"audio.gain", Core::SettingValue::Double(0.2));
    Set(source, L"audio.gain", Core::SettingValue::Double(0.4));
    Set(source, L"audio.gain", Core::SettingValue::Text(L"0.9"));
    Set(source, L"audio.muted", Core::SettingValue::Boolean(true));
    Set(source, L"audio.channelMode", Core::SettingValue::Text(L"2"));
    Set(source, L"audio.route.bus.C.solo", Core::SettingValue::Boolean(true));
    Set(source, L"audio.route.bus.C.muted", Core::SettingValue::Boolean(true));
    // The same source is read through two functions, the control state and the graph input. Both
    // have to give gain 0.4, or an input would show a different level from the one applied.
    const Audio::AudioInputControlState state = PersistedSourceAudioControlState(source);
    EXPECT_EQ(state.inputId, L"s");
    EXPECT_EQ(state.gain, 0.4f);
    EXPECT_TRUE(state.muted);
    Audio::AudioInputGraphSnapshot input;
    PopulatePersistedAudioInputControls(source, input);
    EXPECT_EQ(input.gain, 0.4f);
    EXPECT_EQ(input.channelMode, 1u) << "a text is not a channel mode";
    // Bus C is send index 3. Its stored mute is dropped because solo is stored too.
    EXPECT_TRUE(input.routeSends[3].solo);
    EXPECT_FALSE(input.routeSends[3].muted);
}

// The keys left aside are the video width and height, the spotlight and "behavior.gerro". They are
// skipped wherever they stand in a list, and the remaining records must match in order, key and
// value.
TEST(PersistedAudioInputControls, SettingListsCompareWithoutTheirPresentationAndVideoSizeRecords)
{
    const Core::SourceSettingRecord gain{L"audio.gain", Core::SettingValue::Double(0.5)};
    const Core::SourceSettingRecord muted{L"audio.muted", Core::SettingValue::Boolean(true)};
    const Core::SourceSettingRecord width{L"geometry.videoWidth", Core::SettingValue::Int64(1920)};
    const Core::SourceSettingRecord otherWidth{L"geometry.videoWidth", Core::SettingValue::Int64(1280)};
    const Core::SourceSettingRecord spotlight{L"behavior.spotlight", Core::SettingValue::Boolean(true)};
    EXPECT_TRUE(SourceSettingsEqual({gain, width, muted}, {gain, otherWidth, muted}));
    EXPECT_TRUE(SourceSettingsEqual({spotlight, gain}, {gain}));
    // Order counts: the same two records swapped are not equal.
    EXPECT_FALSE(SourceSettingsEqual({gain, muted}, {muted, gain}));
    EXPECT_FALSE(SourceSettingsEqual({gain, muted}, {gain}));
    EXPECT_FALSE(SourceSettingsEqual({gain}, {{L"audio.gain", Core::SettingValue::Double(0.25)}}));
    // A list holding only a skipped record equals an empty one, so the comparison cannot start
    // with the list sizes.
    EXPECT_TRUE(SourceSettingsEqual({}, {width}));
    // Only the four whole keys are left aside, not keys they begin.
    const Core::SourceSettingRecord gerro{L"behavior.gerro", Core::SettingValue::Boolean(true)};
    const Core::SourceSettingRecord height{L"geometry.videoHeight", Core::SettingValue::Int64(720)};
    // This key begins with a skipped key but is a different one, so it must make the lists differ.
    // Matching by prefix would hide a change to it.
    const Core::SourceSettingRecord cells{L"behavior.gerro.cells", Core::SettingValue::Int64(9)};
    EXPECT_TRUE(SourceSettingsEqual({gerro, gain, height}, {gain}));
    EXPECT_FALSE(SourceSettingsEqual({cells, gain}, {gain}));

    // An existing key is replaced in place and a new key is appended. Gain stays at index 0 with
    // 0.75, then mute and channel mode follow, which gives three records and not four.
    std::vector<Core::SourceSettingRecord> settings = {gain};
    UpsertSourceSetting(settings, DoubleSourceSetting(L"audio.gain", 0.75));
    UpsertSourceSetting(settings, BooleanSourceSetting(L"audio.muted", true));
    UpsertSourceSetting(settings, Int64SourceSetting(L"audio.channelMode", 2));
    ASSERT_EQ(settings.size(), 3u);
    EXPECT_EQ(settings[0].value.doubleValue, 0.75);
    EXPECT_EQ(settings[2].value.int64Value, 2);

    Audio::AudioGraphSnapshot graph;
    graph.format.sampleRate = 44100;
    // The name loses its outer blanks and tab, the sample rate comes from the graph's format, and
    // the queue depth is 1 although the last argument is 0.
    const Audio::AudioInputDescriptor descriptor =
        MakeRuntimeAudioInput(L"in", L"  Guest one \t", L"phys", 2, 2, true, graph, 0);
    EXPECT_EQ(descriptor.displayName, L"Guest one");
    EXPECT_EQ(descriptor.format.sampleRate, 44100u);
    EXPECT_EQ(descriptor.queueDepth, 1u);
}

TEST(PersistedAudioInputControls, ARestoredInputTakesItsStoredControlsAndOnlyTheMonitorsWithAStoredKey)
{
    Audio::AudioGraphSession graph;
    graph.Start(Audio::AudioGraphConfig{});
    graph.RegisterInput(Orvex::Tests::Audio::Input(L"src", Audio::AudioGraphConfig{}, 8));
    graph.RegisterInput(Orvex::Tests::Audio::Input(L"bare", Audio::AudioGraphConfig{}, 8));
    // Both inputs are first moved away from the defaults: gain 0.1, bus send 4 on and monitor 5 on
    // at gain 0.5. What the restore resets and what it leaves can then be told apart.
    for (const wchar_t* id : {L"src", L"bare"})
    {
        graph.SetInputGain(id, 0.1f);
        graph.ConfigureInputSend(id, 4, 1.0f, true, false, false, 1.0f, 1.0f);
        graph.ConfigureInputMonitorSend(id, 5, 0.5f, true, false, false, 0.0f, true);
    }
    Core::DomainSnapshot domain;
    Core::SourceDefinitionRecord source = Source(L"src", Core::SourceType::Audio);
    Set(source, L"audio.gain", Core::SettingValue::Double(0.6));
    // One stored key is enough for monitor 2 to be taken from the settings. Its gain becomes 0.3,
    // and its absent enabled and muted keys read as off and muted.
    Set(source, L"audio.route.monitor.2.gain", Core::SettingValue::Double(0.3));
    const Core::SourceDefinitionRecord bare = Source(L"bare", Core::SourceType::Audio);
    RestoreAudioInputState(graph, domain, source, true);
    RestoreAudioInputState(graph, domain, bare, true);

    // The snapshot is kept in a local because the two pointers found below point into it.
    const Audio::AudioGraphSnapshot after = graph.Snapshot();
    const Audio::AudioInputGraphSnapshot* restored = Find(after, L"src");
    const Audio::AudioInputGraphSnapshot* plain = Find(after, L"bare");
    ASSERT_NE(restored, nullptr);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(restored->gain, 0.6f);
    // "bare" has no settings at all, yet its gain goes from 0.1 back to 1 and send 4 is turned
    // off. For gain and bus sends an absent key means the default, not the current value.
    EXPECT_EQ(plain->gain, 1.0f);
    EXPECT_FALSE(plain->muted);
    EXPECT_TRUE(plain->routeSends[0].enabled);
    EXPECT_FALSE(plain->routeSends[4].enabled) << "only the master send is on by default";
    EXPECT_EQ(restored->monitorSends[2].gain, 0.3f);
    EXPECT_FALSE(restored->monitorSends[2].enabled);
    EXPECT_TRUE(restored->monitorSends[2].muted);
    // Monitors follow the opposite rule. Neither source stores a key for monitor 5, so both keep
    // the route and the 0.5 gain set before the restore.
    for (const Audio::AudioInputGraphSnapshot* input : {restored, plain})
    {
        EXPECT_TRUE(input->monitorSends[5].enabled) << "a monitor without a stored key keeps the graph's route";
        EXPECT_EQ(input->monitorSends[5].gain, 0.5f);
    }
    graph.Stop();
}

// These strings are the names stored settings are found by, so a changed spelling would make
// existing settings read as absent. Bus zero is "bus.Master" inside a route key but plain "master"
// for its own gain and mute, while bus A is "bus.A" in its own keys.
TEST(PersistedAudioSettingKeys, BusZeroIsMasterInRouteKeysAndHasKeysOfItsOwn)
{
    EXPECT_EQ(AudioInputBusRouteSettingKey(kAudioBusIds[0], L"gain"), L"audio.route.bus.Master.gain");
    EXPECT_EQ(AudioInputBusRouteSettingKey(kAudioBusIds[8], L"enabled"), L"audio.route.bus.H.enabled");
    EXPECT_EQ(AudioInputMonitorRouteSettingKey(kAudioMonitorIds[7], L"balance"), L"audio.route.monitor.7.balance");
    EXPECT_EQ(AudioBusValueSettingKey(0, L"gain"), L"audio.master.gain");
    EXPECT_EQ(AudioBusValueSettingKey(0, L"muted"), L"audio.master.muted");
    EXPECT_EQ(AudioBusValueSettingKey(1, L"muted"), L"audio.bus.A.muted");
    EXPECT_EQ(AudioBusMonitorRouteSettingKey(L"C", L"2", L"solo"), L"audio.bus.C.route.monitor.2.solo");
    EXPECT_EQ(AudioMonitorSettingKey(L"5", L"outputDeviceId"), L"audio.monitor.5.outputDeviceId");
}

TEST(AudioGraphViewMeters, ZonesOutsideTheKnownRangeReadAsSilentAndEmptyMetersHaveNoChannels)
{
    // The owner is declared before the scope built on it, so it is destroyed after it and is still
    // alive when the meter id is read below.
    RuntimeAbiTextOwner texts;
    const RuntimeAbiTextScope scope(texts);
    Audio::AudioMeterSnapshot meter;
    meter.identity = L"bus:0";
    meter.muted = true;
    meter.reserved = 0xBEEF;
    // The channel records live in this vector and not in the view. With no channels the view gets
    // a null pointer and a zero count.
    std::vector<OrvexRuntimeAudioMeterChannelSnapshot> channels;
    OrvexRuntimeAudioMeterSnapshot view{};
    PopulateAudioMeterSnapshot(meter, channels, view);
    EXPECT_EQ(view.size, 128u);
    EXPECT_EQ(view.channels, nullptr);
    EXPECT_EQ(view.channelCount, 0u);
    EXPECT_EQ(view.muted, 1u);
    EXPECT_EQ(view.meterWord, 0xBEEFu);
    EXPECT_EQ(std::u16string(view.meterId.data, view.meterId.length), u"bus:0");

    // The two tables are read in pairs. 1, 2 and 5 are handed on unchanged, while 0 below the
    // range and 6 and 255 above it all become 1, the silent zone.
    const std::uint8_t zones[] = {0, 1, 2, 5, 6, 255};
    const std::uint32_t handed[] = {1, 1, 2, 5, 1, 1};
    for (std::size_t i = 0; i < std::size(zones); ++i)
    {
        Audio::AudioMeterChannelSnapshot channel;
        channel.channel = 1;
        channel.peakZone = zones[i];
        channel.inputPeakZone = zones[i];
        channel.clipping = true;
        const OrvexRuntimeAudioMeterChannelSnapshot record = MakeAudioMeterChannelView(channel);
        EXPECT_EQ(record.peakZone, handed[i]);
        EXPECT_EQ(record.rawPeakZone, handed[i]);
        EXPECT_EQ(record.clipping, 1u);
        // Only the clipping flag was set, not the one for the input side, so the raw flag must
        // stay 0 and not copy its neighbour.
        EXPECT_EQ(record.rawClipping, 0u);
    }

    Audio::AudioMeterFrameValueSnapshot value;
    // Nine is one more than the record can hold. The count handed out is cut to 8, and index 7,
    // the last slot, is still filled.
    value.channelCount = 9;
    value.channels[7].channel = 7;
    value.channels[7].peakDb = -3.0f;
    OrvexRuntimeAudioMeterFrameValueSnapshot frameValue;
    // The fill pattern makes a field that is not written show up as garbage instead of a lucky
    // zero.
    std::memset(&frameValue, 0xCD, sizeof(frameValue));
    PopulateAudioMeterFrameValueSnapshot(value, frameValue);
    EXPECT_EQ(frameValue.size, 464u);
    EXPECT_EQ(frameValue.channelCount, 8u);
    EXPECT_EQ(frameValue.channels[7].channelIndex, 7);
    EXPECT_EQ(frameValue.channels[7].peakDb, -3.0f);
    // The same record is filled again with fewer channels. Slot 7 still holds -3 dB in the source
    // and in the earlier result, so reading 0 there proves that slots past the count are cleared
    // and not copied.
    value.channelCount = 2;
    PopulateAudioMeterFrameValueSnapshot(value, frameValue);
    EXPECT_EQ(frameValue.channels[2].size, 0u);
    EXPECT_EQ(frameValue.channels[7].peakDb, 0.0f);
}

TEST(AudioMeterFrameRead, BeforeTheFirstFrameOnlyTheDefaultsAreWritten)
{
    std::vector<OrvexRuntimeAudioMeterFrameValueSnapshot> buses(9);
    OrvexRuntimeAudioMeterFrameReadArgs args;
    // With the arguments filled with a pattern, each value checked below must have been written by
    // the call. Only the bus capacity and pointer are set afterwards; the input and route pointers
    // keep the pattern, so they must not be followed when there is no frame.
    std::memset(&args, 0x5A, sizeof(args));
    args.busCapacity = 9;
    args.buses = buses.data();
    std::memset(buses.data(), 0x5A, buses.size() * sizeof(buses[0]));
    WriteAudioMeterFrame(nullptr, args);
    EXPECT_EQ(args.hasFrame, 0u);
    EXPECT_EQ(args.frameSequence, 0u);
    EXPECT_EQ(args.decayRate, 1u);
    EXPECT_EQ(args.peakType, 1u);
    // Without a frame the scales are those of the sample peak type, in agreement with the peak
    // type of 1 reported above.
    EXPECT_EQ(args.warningScale, Audio::AudioMeterCalculator::WarningScale(Audio::AudioPeakMeterType::Sample));
    EXPECT_EQ(args.errorScale, Audio::AudioMeterCalculator::ErrorScale(Audio::AudioPeakMeterType::Sample));
    // The nested clock and program records get their sizes even without a frame, so the host can
    // read them as valid records with no running clock and no channels.
    EXPECT_EQ(args.clock.size, 72u);
    EXPECT_EQ(args.clock.running, 0u);
    EXPECT_EQ(args.program.size, 464u);
    EXPECT_EQ(args.program.channelCount, 0u);
    EXPECT_EQ(args.busesWritten, 0u);
    EXPECT_EQ(args.inputTotal, 0u);
    EXPECT_EQ(args.routesNotWritten, 0u);
    EXPECT_EQ(buses[0].size, 0x5A5A5A5Au) << "the arrays are not touched";
}

TEST(AudioMeterFrameRead, CapacitiesBelowTheCountsReportTheRestAsNotWritten)
{
    auto frame = std::make_unique<Audio::AudioMeterFrameSnapshot>();
    frame->sequence = 41;
    frame->running = true;
    // 7 is cast in as a value the reader does not know, to show that it is replaced by 1 and not
    // passed through to the host.
    frame->settings.decayRate = static_cast<Audio::AudioMeterDecayRate>(7);
    frame->settings.peakType = Audio::AudioPeakMeterType::True;
    frame->storedInputCount = 5;
    for (std::uint32_t i = 0; i < 5; ++i)
    {
        // Identities start at 100 for inputs and 200 for sends, so an entry shows which element it
        // came from: 102 is input 2 and 201 is send 1.
        frame->inputs[i].meterIdentity = 100 + i;
        frame->inputs[i].meter.channelCount = 2;
    }
    for (std::uint32_t i = 0; i < 7; ++i)
    {
        frame->sends.push_back({200 + i, i % 9, {}});
    }
    // Each vector has one element more than the capacity announced below. That last element keeps
    // its 0x77 fill unless the writer goes past the capacity.
    std::vector<OrvexRuntimeAudioInputMeterEntry> inputs(4);
    std::vector<OrvexRuntimeAudioRouteMeterEntry> routes(3);
    std::memset(inputs.data(), 0x77, inputs.size() * sizeof(inputs[0]));
    std::memset(routes.data(), 0x77, routes.size() * sizeof(routes[0]));
    OrvexRuntimeAudioMeterFrameReadArgs args{};
    args.size = sizeof(args);
    args.inputCapacity = 3;
    args.inputs = inputs.data();
    args.routeCapacity = 2;
    args.routes = routes.data();
    WriteAudioMeterFrame(frame.get(), args);
    EXPECT_EQ(args.hasFrame, 1u);
    EXPECT_EQ(args.frameSequence, 41u);
    EXPECT_EQ(args.running, 1u);
    EXPECT_EQ(args.decayRate, 1u) << "an unknown decay rate reads as fast";
    EXPECT_EQ(args.peakType, 2u);
    // The total is the frame's full count, and it is split into written and not written: 5 is 3
    // plus 2 for inputs, and 7 is 2 plus 5 for routes. The host can tell from this how much larger
    // its arrays need to be.
    EXPECT_EQ(args.inputTotal, 5u);
    EXPECT_EQ(args.inputsWritten, 3u);
    EXPECT_EQ(args.inputsNotWritten, 2u);
    EXPECT_EQ(args.routeTotal, 7u);
    EXPECT_EQ(args.routesWritten, 2u);
    EXPECT_EQ(args.routesNotWritten, 5u);
    EXPECT_EQ(inputs[2].size, 480u);
    // The reserved field held the 0x77 fill before the call, so a zero shows that it is written
    // too and no old memory reaches the host.
    EXPECT_EQ(inputs[2].reserved, 0u);
    EXPECT_EQ(inputs[2].meterId, 102u);
    EXPECT_EQ(inputs[2].value.channelCount, 2u);
    // The guard element after the last written input is untouched, as is the one after the last
    // route below.
    EXPECT_EQ(inputs[3].size, 0x77777777u);
    EXPECT_EQ(routes[1].busIndex, 1u);
    EXPECT_EQ(routes[1].meterId, 201u);
    EXPECT_EQ(routes[2].size, 0x77777777u);
}

} // namespace
