// The global audio inputs on a started session: the settings decide which slots run,
// a counting provider stands in for the capture devices, and the mix graph shows the
// inputs the slots registered.

#include "support/source_sync_providers.h"

#include "runtime/audio/AudioEndpointCatalog.h"
#include "runtime/audio/AudioGraphSession.h"
#include "runtime/core/CoreSession.h"
#include "runtime/media/providers/SourceProviderCatalog.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/GlobalAudioRuntimeBindings.h"
#include "runtime/session/PersistedAudioControls.h"
#include "tests/session/support/session_test_support.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native;
using namespace OrvexSessionTest;
using Runtime::ApplicationSession;
using Runtime::Lifecycle::GlobalAudioSlotKind;
using Runtime::Lifecycle::GlobalAudioSlotPlan;
using SourceSyncProviders::CountingFactory;

constexpr std::uint32_t kAudio = 2;

// `index` counts from zero while the setting keys and source ids count from one, so index 1 of the
// microphones belongs to `mic.2`. The endpoint stays empty for slots that have no device.
GlobalAudioSlotPlan Slot(GlobalAudioSlotKind kind, std::uint32_t index, std::wstring id, std::wstring endpoint = {})
{
    GlobalAudioSlotPlan plan;
    plan.kind = kind;
    plan.slotIndex = index;
    plan.sourceId = std::move(id);
    plan.displayName = L"Slot";
    plan.endpointId = std::move(endpoint);
    return plan;
}

// Returns a pointer into `source.settings`, valid only while that source lives and its list is
// unchanged. A missing key gives null, which is why callers assert before they read the value.
const Core::SettingValue* Find(const Core::SourceDefinitionRecord& source, const std::wstring& key)
{
    const auto found = std::find_if(source.settings.begin(), source.settings.end(),
                                    [&](const Core::SourceSettingRecord& setting) { return setting.key == key; });
    return found == source.settings.end() ? nullptr : &found->value;
}

TEST(GlobalAudioEndpointNames, TheCatalogNamesPresentEndpointsOfTheFlowAndASafeNameStandsInOtherwise)
{
    // Of the two flags, the first marks an endpoint as present and the second as the default of
    // its flow. `hw:Gone` is the absent one; `hw:Default` is the default input and `hw:Desk` the
    // default output.
    Audio::AudioEndpointCatalogSnapshot catalog;
    catalog.endpoints = {
        {L"hw:Desk", L"Desk Speakers", Audio::AudioEndpointFlow::Output, true, true},
        {L"hw:Mic", L"Studio Mic", Audio::AudioEndpointFlow::Input, true, false},
        {L"hw:Default", L"Headset", Audio::AudioEndpointFlow::Input, true, true},
        {L"hw:Gone", L"Unplugged", Audio::AudioEndpointFlow::Input, false, false},
        {L"hw:Bare", L"hw:bare", Audio::AudioEndpointFlow::Input, true, false},
    };
    struct Case
    {
        Audio::AudioEndpointFlow flow;
        std::wstring id;
        std::wstring fallback;
        std::wstring expected;
    };
    // Ids match without regard to case, so `HW:MIC` finds `hw:Mic`. An empty id and `default` in
    // any case both take the default of the requested flow. The fallback is trimmed, turning `
    // Mic 2  ` into `Mic 2`. When the name found, or the fallback itself, only repeats the id, a
    // generic name for the flow is used instead: `hw:Bare` becomes `Audio input` even though its
    // fallback is `Mic`.
    const std::vector<Case> cases = {
        {Audio::AudioEndpointFlow::Input, L"HW:MIC", L"Mic", L"Studio Mic"},
        {Audio::AudioEndpointFlow::Input, L"", L"Mic", L"Headset"},
        {Audio::AudioEndpointFlow::Input, L"Default", L"Mic", L"Headset"},
        {Audio::AudioEndpointFlow::Output, L"default", L"Desktop", L"Desk Speakers"},
        // Another flow's endpoint, an absent one and an unknown id fall back.
        {Audio::AudioEndpointFlow::Output, L"hw:Mic", L"Desktop Audio", L"Desktop Audio"},
        {Audio::AudioEndpointFlow::Input, L"hw:Gone", L"  Mic 2  ", L"Mic 2"},
        // A name that is only the id is no name.
        {Audio::AudioEndpointFlow::Input, L"hw:Bare", L"Mic", L"Audio input"},
        {Audio::AudioEndpointFlow::Output, L"hw:None", L"hw:none", L"Audio output"},
    };
    for (const Case& c : cases)
    {
        // Names the failing row by its id; the row with the empty id shows an empty trace.
        SCOPED_TRACE(std::string(c.id.begin(), c.id.end()));
        EXPECT_EQ(Audio::ResolveAudioEndpointDisplayName(catalog, c.flow, c.id, c.fallback), c.expected);
    }
}

TEST(GlobalAudioControlSource, SlotKeysAndStoredControlsBecomeTheSourceSettingsWithCatalogDefaults)
{
    // A key is built from the kind, the slot index plus one and the setting name, which may
    // contain dots itself. The sound effect and transition slots carry the number 1 here too,
    // whereas the switches that turn them on, used further down, have no number.
    EXPECT_EQ(Runtime::GlobalAudioControlSettingKey(Slot(GlobalAudioSlotKind::Desktop, 0, L"d"), L"gain"),
              L"audio.global.desktop.1.gain");
    EXPECT_EQ(Runtime::GlobalAudioControlSettingKey(Slot(GlobalAudioSlotKind::MicAux, 1, L"m"), L"muted"),
              L"audio.global.mic.2.muted");
    EXPECT_EQ(Runtime::GlobalAudioControlSettingKey(Slot(GlobalAudioSlotKind::Transition, 0, L"t"),
                                                    L"route.monitor.0.enabled"),
              L"audio.global.transition.1.route.monitor.0.enabled");
    EXPECT_EQ(Runtime::GlobalAudioControlSettingKey(Slot(GlobalAudioSlotKind::Sfx, 0, L"s"), L"gain"),
              L"audio.global.sfx.1.gain");

    // Index 1 reads the `mic.2` keys. The gain of 3.0 stored for `mic.1` is there to be ignored:
    // if the index were used without adding one, it would show up in place of 0.25.
    const GlobalAudioSlotPlan mic = Slot(GlobalAudioSlotKind::MicAux, 1, L"runtime.global-audio.mic.2", L"hw:Mic");
    const std::vector<Core::SettingSnapshot> settings = {
        {L"audio.global.mic.2.gain", Core::SettingValue::Double(0.25)},
        {L"audio.global.mic.2.route.bus.B.enabled", Core::SettingValue::Boolean(true)},
        {L"audio.global.mic.1.gain", Core::SettingValue::Double(3.0)},
    };
    // Stored keys lose their slot prefix and take the names used by an ordinary audio source, so
    // `audio.global.mic.2.gain` arrives as `audio.gain`. Controls that are not stored are filled
    // in from the catalog.
    const Core::SourceDefinitionRecord source = Runtime::BuildGlobalAudioControlSource(mic, settings);
    EXPECT_EQ(source.id, L"runtime.global-audio.mic.2");
    EXPECT_EQ(source.provider_key, L"AudioInput");
    EXPECT_EQ(source.source_type_value, 6u);
    // Guards the indexed reads below. The endpoint has to stay first, because the device change
    // test reads `settings[0]` of a running binding as its endpoint.
    ASSERT_GE(source.settings.size(), 2u);
    EXPECT_EQ(source.settings[0].key, L"endpointId");
    EXPECT_EQ(source.settings[0].value.textValue, L"hw:Mic");
    EXPECT_EQ(source.settings[1].key, L"useDeviceTimestamps");

    const Core::SettingValue* gain = Find(source, L"audio.gain");
    ASSERT_NE(gain, nullptr);
    EXPECT_DOUBLE_EQ(gain->doubleValue, 0.25) << "the slot's own value, not another slot's";
    const Core::SettingValue* busB = Find(source, Runtime::AudioInputBusRouteSettingKey(L"B", L"enabled"));
    ASSERT_NE(busB, nullptr);
    EXPECT_TRUE(busB->booleanValue);
    // Neither this route nor the monitor route below is among the stored settings, so their values
    // can only be defaults.
    const Core::SettingValue* master = Find(source, Runtime::AudioInputBusRouteSettingKey(L"Master", L"enabled"));
    ASSERT_NE(master, nullptr);
    EXPECT_TRUE(master->booleanValue) << "catalog default";
    const Core::SettingValue* monitorMuted = Find(source, Runtime::AudioInputMonitorRouteSettingKey(L"7", L"muted"));
    ASSERT_NE(monitorMuted, nullptr);
    EXPECT_TRUE(monitorMuted->booleanValue) << "catalog default";
    // Two endpoint settings, gain, muted, seven controls, 9 x 6 bus and 8 x 5 monitor fields.
    EXPECT_EQ(source.settings.size(), 2u + 2u + 7u + 54u + 40u);

    // The provider source of a slot without an endpoint has no settings at all, unlike the control
    // source above, which lists each control.
    const Core::SourceDefinitionRecord sfx =
        Runtime::BuildGlobalAudioProviderSource(Slot(GlobalAudioSlotKind::Sfx, 0, L"runtime.global-audio.sfx"));
    EXPECT_EQ(sfx.provider_key, L"SoundEffects");
    EXPECT_EQ(sfx.source_type_value, 35u);
    EXPECT_TRUE(sfx.settings.empty());
}

// A started session whose "AudioInput" provider counts its calls.
class GlobalAudioSession : public ::testing::Test
{
protected:
    // The data folder is redirected before the session is constructed. The null checks let the
    // tests use the core session, audio graph and provider catalog unchecked, since a fatal
    // failure here keeps the test body from running.
    void SetUp() override
    {
        environment.Set("XDG_DATA_HOME", (folder.Path() / "data").string());
        session = std::make_unique<ApplicationSession>(std::vector<std::wstring>{DatabaseArgument(folder)});
        ASSERT_NE(session->CoreSession(), nullptr);
        ASSERT_NE(session->AudioGraph(), nullptr);
        ASSERT_NE(session->SourceProviders(), nullptr);
        ASSERT_TRUE(CreateStudioCollection(*session).Succeeded());
    }
    // Also runs when `SetUp` failed, hence the check for a session.
    void TearDown() override
    {
        if (session)
        {
            session->BeginDestroy();
            session.reset();
        }
    }

    // Replaces whatever is registered under `AudioInput`; the result of the removal is ignored
    // because having nothing to remove is fine here. The returned factory is shared with the
    // catalog, so a test can read its call counts while the session uses it.
    std::shared_ptr<CountingFactory> RegisterMicrophone(std::uint32_t capabilities = kAudio)
    {
        (void)session->SourceProviders()->UnregisterProvider(L"AudioInput");
        auto factory = std::make_shared<CountingFactory>(L"AudioInput", 6, capabilities);
        EXPECT_TRUE(session->SourceProviders()->RegisterProvider(factory).Succeeded());
        return factory;
    }

    // Stores the value; the tests then call `Pass` with a higher step to have the slots follow it.
    void Set(const std::wstring& key, Core::SettingValue value)
    {
        ASSERT_TRUE(session->CoreSession()->SetSettingValue(key, std::move(value)).Succeeded());
    }

    // Hands out a copy, since the settings snapshot is released on return. No value means the key
    // was never stored, which differs from a stored false.
    std::optional<Core::SettingValue> Stored(const std::wstring& key)
    {
        const auto settings = session->CoreSession()->AcquireSettingsState();
        for (const Core::SettingSnapshot& setting : *settings)
        {
            if (setting.key == key)
            {
                return setting.value;
            }
        }
        return std::nullopt;
    }

    // A copy: the snapshot it comes from is often a temporary.
    std::optional<Audio::AudioInputGraphSnapshot> Input(const Audio::AudioGraphSnapshot& graph, const std::wstring& id)
    {
        for (const Audio::AudioInputGraphSnapshot& input : graph.inputs)
        {
            if (input.id == id)
            {
                return input;
            }
        }
        return std::nullopt;
    }

    // The session's own refreshes ran passes of their own generations already.
    Runtime::RuntimeResult Pass(std::uint64_t step)
    {
        // The base is fixed on the first call, and zero means not yet set. If the session's latest
        // generation were 7, the base would be 1007, `Pass(1)` would run generation 1008 and
        // `Pass(2)` 1009. Steps must rise within a test for a pass to take effect; repeating a
        // step repeats its generation.
        if (base == 0)
        {
            base = session->LatestSourceDemandGeneration() + 1000;
        }
        return session->SynchronizeGlobalAudioRuntimeBindings(base + step);
    }

    // Destruction runs in reverse, so the session goes before the environment is restored and the
    // folder removed.
    Orvex::Tests::TemporaryFolder folder;
    Orvex::Tests::ScopedEnvironment environment;
    std::unique_ptr<ApplicationSession> session;
    std::uint64_t base = 0;
};

TEST_F(GlobalAudioSession, AMicrophoneSlotStartsOnItsDeviceIsRenamedFromTheCatalogAndRetiresWhenDisabled)
{
    const auto factory = RegisterMicrophone();
    Set(L"audio.global.mic.2.endpointId", Core::SettingValue::Text(L"default"));

    ASSERT_TRUE(Pass(1).Succeeded());
    const auto bindings = session->GlobalAudioBindingsSnapshot();
    ASSERT_TRUE(bindings.contains(L"runtime.global-audio.mic.2"));
    // One enabled slot leads to exactly one created and one activated provider session.
    EXPECT_EQ(factory->counts->creates, 1);
    EXPECT_EQ(factory->counts->activations, 1);
    const Audio::AudioGraphSnapshot graph = session->AudioGraph()->Snapshot();
    std::optional<Audio::AudioInputGraphSnapshot> input = Input(graph, L"runtime.global-audio.mic.2");
    ASSERT_TRUE(input.has_value());
    EXPECT_EQ(input->originKind, 6u);
    // The expected name is worked out from the catalog in the same graph snapshot, because the
    // default input depends on the machine running the test. The last argument is the name used
    // when the catalog offers none.
    EXPECT_EQ(input->displayName,
              Audio::ResolveAudioEndpointDisplayName(graph.endpoints, Audio::AudioEndpointFlow::Input, L"default",
                                                     L"Mic/Auxiliary Audio 2"));
    EXPECT_EQ(bindings.at(L"runtime.global-audio.mic.2").plan.endpointId, L"default");

    // A pass of the same generation does nothing, even with other settings.
    Set(L"audio.global.mic.2.endpointId", Core::SettingValue::Text(L"disabled"));
    // The generation is the one already handled, so the pass succeeds without looking at the slot,
    // and the microphone keeps running although its setting now says `disabled`.
    ASSERT_TRUE(Pass(1).Succeeded());
    EXPECT_TRUE(session->GlobalAudioBindingsSnapshot().contains(L"runtime.global-audio.mic.2"));
    EXPECT_EQ(factory->counts->destroys, 0);

    // The higher generation makes the stored `disabled` count. The binding, the provider session
    // and the graph input all have to go, so each is checked.
    ASSERT_TRUE(Pass(2).Succeeded());
    EXPECT_TRUE(session->GlobalAudioBindingsSnapshot().empty());
    EXPECT_EQ(factory->counts->destroys, 1);
    EXPECT_FALSE(Input(session->AudioGraph()->Snapshot(), L"runtime.global-audio.mic.2").has_value());
}

TEST_F(GlobalAudioSession, AnotherDeviceRestartsTheSlotAndControlsReachTheRunningInput)
{
    const auto factory = RegisterMicrophone();
    Set(L"audio.global.mic.1.endpointId", Core::SettingValue::Text(L"hw:One"));
    ASSERT_TRUE(Pass(1).Succeeded());

    // Only a control changes here, so the graph input takes the new gain while the provider
    // session created by the first pass stays.
    Set(L"audio.global.mic.1.gain", Core::SettingValue::Double(0.5));
    ASSERT_TRUE(Pass(2).Succeeded());
    EXPECT_EQ(factory->counts->creates, 1) << "a control change keeps the session";
    std::optional<Audio::AudioInputGraphSnapshot> input =
        Input(session->AudioGraph()->Snapshot(), L"runtime.global-audio.mic.1");
    ASSERT_TRUE(input.has_value());
    EXPECT_FLOAT_EQ(input->gain, 0.5f);

    // An endpoint cannot be swapped under a running session: the first one is destroyed and a
    // second created, which gives one destroy and two creates in total.
    Set(L"audio.global.mic.1.endpointId", Core::SettingValue::Text(L"hw:Two"));
    ASSERT_TRUE(Pass(3).Succeeded());
    EXPECT_EQ(factory->counts->destroys, 1);
    EXPECT_EQ(factory->counts->creates, 2);
    EXPECT_EQ(
        session->GlobalAudioBindingsSnapshot().at(L"runtime.global-audio.mic.1").binding.settings[0].value.textValue,
        L"hw:Two");
}

TEST_F(GlobalAudioSession, TheFirstPassInAMonitoringCollectionRoutesTheSlotToMonitorZeroOnce)
{
    // The factory is not kept because this test looks at stored settings and the graph, not at
    // call counts.
    RegisterMicrophone();
    Set(L"audio.global.mic.1.endpointId", Core::SettingValue::Text(L"hw:One"));
    ASSERT_TRUE(Pass(1).Succeeded());

    // True only for a stored boolean that is true; a missing key or a value of another kind counts
    // as false.
    const auto boolean = [&](const std::wstring& key)
    {
        const std::optional<Core::SettingValue> value = Stored(key);
        return value && value->kind == Core::SettingValueKind::Boolean && value->booleanValue;
    };
    // The pass writes these four settings back to the store: the marker, the route to monitor 0
    // switched on but muted, and the slot itself muted. The graph input must be muted after the
    // same pass, not only after the next one.
    EXPECT_TRUE(boolean(L"audio.global.mic.1.monitoringInitialized"));
    EXPECT_TRUE(boolean(L"audio.global.mic.1.route.monitor.0.enabled"));
    EXPECT_TRUE(boolean(L"audio.global.mic.1.route.monitor.0.muted"));
    EXPECT_TRUE(boolean(L"audio.global.mic.1.muted"));
    std::optional<Audio::AudioInputGraphSnapshot> input =
        Input(session->AudioGraph()->Snapshot(), L"runtime.global-audio.mic.1");
    ASSERT_TRUE(input.has_value());
    EXPECT_TRUE(input->muted);

    // The user unmutes it; later passes leave that alone.
    Set(L"audio.global.mic.1.muted", Core::SettingValue::Boolean(false));
    // The marker is already stored by now, so this pass does not mute the slot a second time.
    ASSERT_TRUE(Pass(2).Succeeded());
    EXPECT_FALSE(boolean(L"audio.global.mic.1.muted"));
    input = Input(session->AudioGraph()->Snapshot(), L"runtime.global-audio.mic.1");
    ASSERT_TRUE(input.has_value());
    EXPECT_FALSE(input->muted);
}

TEST_F(GlobalAudioSession, AProviderWithoutAudioEndsThePassAndTheSoundChannelsNeedNoProvider)
{
    // Capability value 1 does not contain the audio bit: 1 & 2 is 0.
    RegisterMicrophone(1);
    Set(L"audio.global.mic.1.endpointId", Core::SettingValue::Text(L"hw:One"));
    // The provider is registered, so the refusal comes from what it can do and not from its
    // absence. No binding may remain for the refused slot.
    const Outcome refused = Take(Pass(1));
    EXPECT_EQ(refused.code, 8u);
    EXPECT_EQ(refused.message, L"A global audio device is not available.");
    EXPECT_TRUE(session->GlobalAudioBindingsSnapshot().empty());

    // The same provider stays registered; with the slot disabled it is no longer needed, so the
    // next pass succeeds.
    Set(L"audio.global.mic.1.endpointId", Core::SettingValue::Text(L"disabled"));
    ASSERT_TRUE(Pass(2).Succeeded());
    EXPECT_TRUE(session->GlobalAudioBindingsSnapshot().empty());

    // The registered `AudioInput` provider still has no audio, yet both channels must start. Their
    // origin kinds, 7 and 8, set them apart from the 6 of a microphone.
    Set(L"audio.global.sfx.enabled", Core::SettingValue::Boolean(true));
    Set(L"audio.global.transition.enabled", Core::SettingValue::Boolean(true));
    ASSERT_TRUE(Pass(3).Succeeded());
    const Audio::AudioGraphSnapshot graph = session->AudioGraph()->Snapshot();
    std::optional<Audio::AudioInputGraphSnapshot> sfx = Input(graph, L"runtime.global-audio.sfx");
    std::optional<Audio::AudioInputGraphSnapshot> transition = Input(graph, L"runtime.global-audio.transition");
    ASSERT_TRUE(sfx.has_value());
    ASSERT_TRUE(transition.has_value());
    EXPECT_EQ(sfx->originKind, 7u);
    EXPECT_EQ(transition->originKind, 8u);
    EXPECT_EQ(sfx->displayName, L"SFX");

    // The shutdown stops them and refuses every later pass.
    session->ShutdownGlobalAudioRuntimeBindings();
    // Bindings and graph inputs are gone as soon as the shutdown returns, with no further pass
    // needed.
    EXPECT_TRUE(session->GlobalAudioBindingsSnapshot().empty());
    EXPECT_FALSE(Input(session->AudioGraph()->Snapshot(), L"runtime.global-audio.sfx").has_value());
    // The refused pass still reports success. Both channels remain enabled in the settings and the
    // step is higher, so the empty bindings show that the shutdown is what holds them back.
    ASSERT_TRUE(Pass(4).Succeeded());
    EXPECT_TRUE(session->GlobalAudioBindingsSnapshot().empty());
}

} // namespace
