// Source previews in a real application session with counting test providers.

#include "support/source_sync_fixtures.h"
#include "support/source_sync_providers.h"

#include "runtime/media/providers/RuntimeAudioGraphSink.h"
#include "runtime/media/providers/SourceProviderCatalog.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/AudioSourcePreviewMeterSink.h"

#include "runtime/audio/AudioGraphSession.h"

#include "runtime/graphics/GraphicsSession.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace
{

using namespace Orvex::Native;
using namespace SourceSyncFixtures;
using namespace SourceSyncProviders;
using Runtime::ApplicationSession;
namespace Providers = Runtime::Providers;
namespace Av = Runtime::Av;

// Each test drives a real session through Ensure or a sync pass. It then reads the outcome from
// two places: the counters of the fake provider and a snapshot of the session's binding tables.
// The counters show what the provider was asked to do, and the tables show what the session kept.
class SourceSyncPreviews : public testing::Test
{
protected:
    // The returned factory is the test's handle on the provider: its counts record calls, and its
    // behaviour switches can be changed while a session is open. Capabilities are bits, 1 for
    // video and 2 for audio, so the default of 1 gives a video source without sound and 3 gives
    // both.
    std::shared_ptr<CountingFactory> Register(std::wstring key, std::uint32_t type, std::uint32_t capabilities = 1)
    {
        auto factory = std::make_shared<CountingFactory>(std::move(key), type, capabilities);
        EXPECT_TRUE(session.SourceProviders()->RegisterProvider(factory).Succeeded());
        return factory;
    }

    // Settings stay empty, so a test that needs a change adds to a copy and the difference is
    // exactly what it added. The type must equal the one the provider was registered with, or the
    // preview is refused.
    static Core::SourceDefinitionRecord Definition(std::wstring id, std::wstring key, std::uint32_t type = 12)
    {
        Core::SourceDefinitionRecord source;
        source.id = std::move(id);
        source.provider_key = std::move(key);
        source.source_type_value = type;
        return source;
    }

    static Providers::SourceProviderRuntimeRenderContext Context(std::wstring theme = L"dark")
    {
        Providers::SourceProviderRuntimeRenderContext context;
        context.isPreview = true;
        context.appearanceTheme = std::move(theme);
        return context;
    }

    // Hands the result back instead of asserting on it, because several tests expect a refusal and
    // compare its code and message.
    Runtime::RuntimeResult Ensure(const Core::SourceDefinitionRecord& source,
                                  const Providers::SourceProviderRuntimeRenderContext& context)
    {
        return session.EnsureSourceProviderPreviewRuntimeBindingNoRefresh(source, context);
    }

    // GoogleTest builds a new fixture object for each test, so no binding, provider or shutdown
    // state carries over from one test to the next.
    ApplicationSession session{{}};
};

// Ensure is idempotent for an equal definition and context: after two calls there is still one
// create, one activation and no update. Callers may therefore repeat it freely.
TEST_F(SourceSyncPreviews, EnsuringTheSameDefinitionTwiceChangesNothing)
{
    const auto factory = Register(L"TestPreview", 12);
    const Core::SourceDefinitionRecord source = Definition(L"pv", L"TestPreview");
    ASSERT_TRUE(Ensure(source, Context()).Succeeded());
    ASSERT_TRUE(Ensure(source, Context()).Succeeded());
    EXPECT_EQ(factory->counts->creates, 1);
    EXPECT_EQ(factory->counts->updates, 0);
    EXPECT_EQ(factory->counts->activations, 1);
    EXPECT_TRUE(session.SourceProviderBindingTablesSnapshot().previews.contains(L"pv"));

    // A changed setting updates in place; the reopen sentence replaces the session.
    Core::SourceDefinitionRecord changed = source;
    // The added setting makes the definition differ from the bound one, so the provider sees one
    // update and the create count stays at 1.
    changed.settings.push_back(Setting(L"color", Core::SettingValue::Int64(5)));
    ASSERT_TRUE(Ensure(changed, Context()).Succeeded());
    EXPECT_EQ(factory->counts->updates, 1);
    EXPECT_EQ(factory->counts->creates, 1);
    // From here the provider answers an update with the sentence that asks for a reopen. The
    // session does not pass that on as a failure: it destroys the old instance and creates
    // another, which brings creates to 2 and destroys to 1.
    factory->behaviour->refuseUpdatesWithReopen = true;
    changed.settings.push_back(Setting(L"size", Core::SettingValue::Int64(6)));
    ASSERT_TRUE(Ensure(changed, Context()).Succeeded());
    EXPECT_EQ(factory->counts->creates, 2);
    EXPECT_EQ(factory->counts->destroys, 1);
    // The binding must hold the newest settings after a replacement, here color and size. Stale
    // settings would make the next Ensure see a difference that is not there.
    EXPECT_EQ(session.SourceProviderBindingTablesSnapshot().previews.at(L"pv").settings.size(), 2u);
}

TEST_F(SourceSyncPreviews, RefusalsCarryTheirCodesAndMessages)
{
    Register(L"TestPreview", 12);
    Register(L"TestAudioOnly", 6, 2);
    struct Case
    {
        Core::SourceDefinitionRecord source;
        Runtime::RuntimeCode code;
        const wchar_t* message;
    };
    // The rows reach different checks: the definition itself, the lookup of the provider key, type
    // 1 against the registered type 12, and capability 2, which has audio but no video. The last
    // row uses the matching type 6, so only the capability can refuse it.
    const Case cases[] = {
        {Definition(L"", L"TestPreview"), Runtime::RuntimeCode::InvalidArgument,
         L"Source preview settings are incomplete."},
        // The runtime's text filter keeps the word "provider" from the user.
        {Definition(L"a", L"Missing"), Runtime::RuntimeCode::NotFound, L"Request could not be completed."},
        {Definition(L"a", L"TestPreview", 1), Runtime::RuntimeCode::InvalidArgument,
         L"Source preview type is not valid."},
        {Definition(L"a", L"TestAudioOnly", 6), Runtime::RuntimeCode::InvalidArgument,
         L"Source preview requires a video-capable source."},
    };
    for (const Case& c : cases)
    {
        const Runtime::RuntimeResult result = Ensure(c.source, Context());
        EXPECT_EQ(result.code, c.code) << c.message;
        EXPECT_EQ(result.message, c.message);
    }
    // A refusal must leave no entry behind. The id "a" is used by several rows, so a leftover
    // binding could also change the outcome of a later row.
    EXPECT_TRUE(session.SourceProviderBindingTablesSnapshot().previews.empty());
}

TEST_F(SourceSyncPreviews, AnAudioSourceIsMeteredAndRegistersNoGraphInput)
{
    // Capabilities 3 are needed here: the video bit gets the source past the preview check, and
    // the audio bit gives it an audio sink to inspect.
    Register(L"TestSound", 12, 3);
    ASSERT_TRUE(Ensure(Definition(L"sound", L"TestSound"), Context()).Succeeded());
    // The cast yields null unless the sink is the preview meter, which is how the test tells it
    // from the graph's sink. The result shares ownership, so the meter can be read in the lines
    // that follow.
    const auto meter = std::dynamic_pointer_cast<Runtime::AudioSourcePreviewMeterSink>(
        session.SourceProviderBindingTablesSnapshot().previews.at(L"sound").audioSink);
    ASSERT_NE(meter, nullptr);
    // No audio has arrived yet, so this is the state a user sees first: a waiting text, two
    // channels at the -120 dB floor, and no degraded flag, because waiting is not a fault.
    const Runtime::AudioSourcePreviewSnapshot starting = meter->Snapshot();
    EXPECT_EQ(starting.statusText, L"Starting audio preview.");
    EXPECT_FALSE(starting.degraded);
    EXPECT_EQ(starting.meter.identity, L"sound");
    EXPECT_EQ(starting.meter.clock.clockDomain, 3u);
    EXPECT_EQ(starting.meter.clock.position.timebaseDenominator, 1'000'000'000u);
    // This has to stop the test on a mismatch, since the loop below indexes channels 0 and 1.
    ASSERT_EQ(starting.meter.channels.size(), 2u);
    for (std::uint32_t channel = 0; channel < 2; ++channel)
    {
        const Audio::AudioMeterChannelSnapshot& level = starting.meter.channels[channel];
        EXPECT_EQ(level.channel, channel);
        EXPECT_EQ(level.rmsDb, -120.0f);
        EXPECT_EQ(level.peakDb, -120.0f);
        EXPECT_EQ(level.peakHoldDb, -120.0f);
        EXPECT_EQ(level.inputPeakDb, -120.0f);
    }

    // A network stream keeps the graph's sink, yet its preview adds no graph input.
    ASSERT_NE(session.AudioGraph(), nullptr);
    // The count is taken after the metered preview is open, so the comparison at the end isolates
    // the network preview.
    const std::size_t inputsBefore = session.AudioGraph()->Snapshot().inputs.size();
    const Core::SourceDefinitionRecord network =
        Definition(L"stream", L"RistInput", static_cast<std::uint32_t>(Core::SourceType::RistInput));
    const auto rist = std::make_shared<CountingFactory>(L"RistInput", network.source_type_value, 3);
    // The counting provider stands in for the stream provider registered at start-up.
    session.SourceProviders()->UnregisterProvider(L"RistInput");
    ASSERT_TRUE(session.SourceProviders()->RegisterProvider(rist).Succeeded());
    ASSERT_TRUE(Ensure(network, Context()).Succeeded());
    const auto graphSink = std::dynamic_pointer_cast<Providers::RuntimeAudioGraphSink>(
        session.SourceProviderBindingTablesSnapshot().previews.at(L"stream").audioSink);
    EXPECT_NE(graphSink, nullptr);
    EXPECT_EQ(session.AudioGraph()->Snapshot().inputs.size(), inputsBefore);
}

// A source id has one owner at a time: while a sync pass runs the source, a preview under the same
// id is refused with Conflict instead of opening a second session.
TEST_F(SourceSyncPreviews, ASourceThePassRunsCannotBePreviewed)
{
    Register(L"TestPreview", 12);
    Workspace workspace;
    workspace.AddSource(L"running", Core::SourceType::Solid, L"TestPreview");
    workspace.Place(L"r1", L"program", L"running");
    // The output is tied in by ids: the profile names the collection, and the layout lists the
    // profile as a destination. The reference stays valid because no further profile is added to
    // the vector.
    Core::OutputProfileRecord& profile = workspace.domain.output_profiles.emplace_back();
    profile.id = L"out";
    profile.collection_id = L"col";
    workspace.domain.layouts[0].destination_profile_ids = {L"out"};
    Runtime::SourceSyncPassInputs inputs;
    inputs.domain = &workspace.domain;
    // The pass must succeed before the preview is tried, since the conflict arises from the
    // session it opens.
    ASSERT_TRUE(session.SyncSourceProviderSessions(inputs, nullptr).Succeeded());

    const Runtime::RuntimeResult result = Ensure(Definition(L"running", L"TestPreview"), Context());
    EXPECT_EQ(result.code, Runtime::RuntimeCode::Conflict);
    EXPECT_EQ(result.message, L"Source preview is already active.");
}

TEST_F(SourceSyncPreviews, ARetiringPreviewRefusesUntilItStops)
{
    const auto factory = Register(L"TestPreview", 12);
    const Core::SourceDefinitionRecord source = Definition(L"pv", L"TestPreview");
    ASSERT_TRUE(Ensure(source, Context()).Succeeded());
    // Set after the preview is open and before it is destroyed, so the teardown cannot finish and
    // the binding moves to the retiring table.
    factory->behaviour->neverCloses = true;
    session.DestroySourceProviderPreviewRuntimeBinding(L"pv");
    ASSERT_TRUE(session.SourceProviderBindingTablesSnapshot().retiring.contains(L"pv"));

    // The second attempt shows that a refusal does not drop the retiring entry. If it did, the
    // retry would open a new session beside one that is still stopping.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        const Runtime::RuntimeResult refused = Ensure(source, Context());
        EXPECT_EQ(refused.code, Runtime::RuntimeCode::Failed);
        EXPECT_EQ(refused.message, L"Source preview is still stopping. Please try again.");
    }
    factory->behaviour->neverCloses = false;
    // One call does both steps once the provider can close: it finishes the old teardown and opens
    // the new preview. The id must then be in previews and no longer in retiring.
    ASSERT_TRUE(Ensure(source, Context()).Succeeded());
    const Runtime::SourceProviderBindingTables tables = session.SourceProviderBindingTablesSnapshot();
    EXPECT_FALSE(tables.retiring.contains(L"pv"));
    EXPECT_TRUE(tables.previews.contains(L"pv"));
}

TEST_F(SourceSyncPreviews, DestructionBegunDuringCreationTearsTheNewSessionDown)
{
    const auto factory = Register(L"TestPreview", 12);
    // The hook runs inside the creation, so shutdown begins after Ensure has already let the
    // request through. This covers the case that a check at the start alone would miss.
    factory->beforeCreate = [this] { session.BeginSourceBindingDestruction(); };

    const Runtime::RuntimeResult result = Ensure(Definition(L"pv", L"TestPreview"), Context());
    EXPECT_EQ(result.code, Runtime::RuntimeCode::Closing);
    EXPECT_EQ(result.message, L"Source preview is shutting down.");
    EXPECT_TRUE(session.SourceProviderBindingTablesSnapshot().previews.empty());
    // The instance was created, as the count of 1 at the end confirms, so zero alive means it was
    // destroyed again and not merely left out of the tables.
    EXPECT_EQ(factory->counts->instancesAlive, 0);

    // Afterwards every preview is refused before the catalog is asked.
    factory->beforeCreate = {};
    // The create count is still 1 from the first call, so this refusal never reached the factory.
    EXPECT_EQ(Ensure(Definition(L"other", L"TestPreview"), Context()).code, Runtime::RuntimeCode::Closing);
    EXPECT_EQ(factory->counts->creates, 1);
}

// Type 25 follows the theme of the sync pass, while a type 12 preview keeps the theme it was
// opened with. Both start as "light", so the pass has a real difference to apply and only the grid
// may receive an update.
TEST_F(SourceSyncPreviews, AGridPreviewTakesThePassesTheme)
{
    const auto grid = Register(L"TestGrid", 25);
    const auto other = Register(L"TestPreview", 12);
    ASSERT_TRUE(Ensure(Definition(L"grid", L"TestGrid", 25), Context(L"light")).Succeeded());
    ASSERT_TRUE(Ensure(Definition(L"plain", L"TestPreview"), Context(L"light")).Succeeded());

    // Without a stored theme setting the pass's theme is "dark".
    Workspace workspace;
    Runtime::SourceSyncPassInputs inputs;
    inputs.domain = &workspace.domain;
    ASSERT_TRUE(session.SyncSourceProviderSessions(inputs, nullptr).Succeeded());

    EXPECT_EQ(grid->counts->updates, 1);
    EXPECT_EQ(other->counts->updates, 0);
    const Runtime::SourceProviderBindingTables tables = session.SourceProviderBindingTablesSnapshot();
    EXPECT_EQ(tables.previews.at(L"grid").renderContext.appearanceTheme, L"dark");
    EXPECT_EQ(tables.previews.at(L"plain").renderContext.appearanceTheme, L"light");
    // The binding now records "dark", so a second pass finds no difference and the update count
    // stays at 1. Without that record the provider would be updated on every pass.
    ASSERT_TRUE(session.SyncSourceProviderSessions(inputs, nullptr).Succeeded());
    EXPECT_EQ(grid->counts->updates, 1);
}

// A pass that fails ends the refresh before the new state reaches the graphics session.
TEST_F(SourceSyncPreviews, AFailedPassLeavesTheRefreshUnpublished)
{
    ASSERT_NE(session.GraphicsSession(), nullptr);
    const auto grid = Register(L"TestGrid", 25);
    // The light theme matters: it makes the pass inside the refresh push an update to the grid,
    // and that update is where the failure is injected.
    ASSERT_TRUE(Ensure(Definition(L"grid", L"TestGrid", 25), Context(L"light")).Succeeded());
    grid->behaviour->failUpdates = true;
    const std::uint64_t before = session.GraphicsSession()->Snapshot().renderStateRevision;

    // The provider's own code and message come back through the refresh, and the revision stays
    // put, so the graphics session keeps its previous state.
    const Runtime::RuntimeResult refused = session.RefreshGraphicsSceneRenderState(nullptr, nullptr, false);
    EXPECT_EQ(refused.code, Runtime::RuntimeCode::Failed);
    EXPECT_EQ(refused.message, L"Test source refused the settings.");
    EXPECT_EQ(session.GraphicsSession()->Snapshot().renderStateRevision, before);

    grid->behaviour->failUpdates = false;
    ASSERT_TRUE(session.RefreshGraphicsSceneRenderState(nullptr, nullptr, false).Succeeded());
    // The new revision may appear only after the refresh has returned, so the test polls every 5
    // ms for up to 30 seconds. The loop ends on either condition, and the final check tells a
    // change from a timeout.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (session.GraphicsSession()->Snapshot().renderStateRevision == before &&
           std::chrono::steady_clock::now() < deadline)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_NE(session.GraphicsSession()->Snapshot().renderStateRevision, before);
}

} // namespace
