// The workspace's audio filter chains in a running session: an edit of an input's or a
// bus's filters reaches the mix graph, the saved bus chains come back at start-up, the
// dedicated outputs come from the factory the session was given, and an edit the graph
// cannot follow is rolled back.

#include "foundation/platform/ApplicationFolders.h"
#include "runtime/audio/AudioException.h"
#include "runtime/audio/AudioGraphSession.h"
#include "runtime/audio/filters/AudioFilterDedicatedOutput.h"
#include "runtime/audio/filters/AudioFilterRecords.h"
#include "runtime/core/CoreSession.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/media/ndi/NdiBridgeRuntime.h"
#include "runtime/media/ndi/RuntimeFileVerification.h"
#include "runtime/session/ApplicationSession.h"
#include "tests/audio/support/AudioTestBlocks.h"
#include "tests/session/support/session_test_support.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace
{

using namespace Orvex::Native::Runtime;
using namespace OrvexSessionTest;
using namespace Orvex::Tests::Audio;
namespace A = Orvex::Native::Audio;
namespace Core = Orvex::Native::Core;

// Runs real application sessions on a temporary database, adds filter nodes through the core, and
// looks for the effect in the audio graph's statistics, its master tap and the stored workspace.
// The fixture starts a session with a chosen output factory, makes an edit in two steps (core
// first, then completion by the session) and ends the session. Recording and refusing factories
// stand in for the real one, which a single test leaves in place. Sound is checked by polling,
// since mixing runs on its own thread. The closing table test maps bus text to numbers and needs
// no session.
constexpr std::uint32_t kAudioFilterDomain = 2;

// Polls on the calling thread and tests the condition before the clock, so a condition that
// already holds returns without sleeping. The predicate may do work of its own: MasterCarries
// submits a block on each call.
bool WaitFor(const std::function<bool()>& done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done())
    {
        if (std::chrono::steady_clock::now() > end)
        {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Records the outputs the graph asks for; each output accepts every block.
class RecordingOutputFactory final : public A::IAudioFilterDedicatedOutputFactory
{
public:
    class Output final : public A::IAudioFilterDedicatedOutput
    {
    public:
        bool Submit(const OrvexRuntimeAudioBlockView&, std::span<const float>) override { return true; }
    };

    // Names are kept per call, repeats included, so comparing the list with a single name also
    // shows that one output was asked for, not two.
    std::shared_ptr<A::IAudioFilterDedicatedOutput>
    CreateDedicatedNdiOutput(const A::AudioFilterDedicatedOutputConfig& config) override
    {
        std::lock_guard lock(mutex_);
        names_.push_back(config.ndiName);
        return std::make_shared<Output>();
    }
    // Returns a copy made under the lock, so the caller can compare it while the factory goes on
    // being used.
    std::vector<std::wstring> Names() const
    {
        std::lock_guard lock(mutex_);
        return names_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::wstring> names_;
};

// Answers as the session's own factory does when the NDI components are missing.
class RefusingOutputFactory final : public A::IAudioFilterDedicatedOutputFactory
{
public:
    std::shared_ptr<A::IAudioFilterDedicatedOutput>
    CreateDedicatedNdiOutput(const A::AudioFilterDedicatedOutputConfig&) override
    {
        // The rollback test compares this text with the message of the failed edit, so the two
        // strings must stay identical.
        throw A::AudioException("Dedicated audio output components are unavailable.", A::AudioErrorCode::Unavailable);
    }
};

Core::FilterParameterValueRecord TextValue(std::wstring id, std::wstring text)
{
    Core::FilterParameterValueRecord value;
    value.parameter_id = std::move(id);
    value.value = Core::SettingValue::Text(std::move(text));
    return value;
}

class SessionAudioFilters : public ::testing::Test
{
protected:
    // The core, graphics and audio areas, with `factory` handed to the session before
    // the audio stage starts the graph.
    std::unique_ptr<ApplicationSession> Start(std::shared_ptr<A::IAudioFilterDedicatedOutputFactory> factory)
    {
        ApplicationSessionTables tables = CoreAndGraphicsRows();
        StartupStage supply;
        supply.order = 10;
        supply.name = L"Dedicated audio outputs";
        // The capture shares ownership of the factory, so it is still alive when the stage runs. A
        // null pointer is handed on unchanged, which is how the NDI test gets the session's own
        // factory.
        supply.run = [factory](StartupContext& context)
        { context.Session().SetAudioFilterDedicatedOutputFactory(factory); };
        tables.startup.push_back(std::move(supply));
        AppendAudioSessionRows(tables);
        // The database lies in the fixture's folder, so a second Start in the same test opens what
        // the first session saved.
        auto session =
            std::make_unique<ApplicationSession>(std::vector<std::wstring>{DatabaseArgument(folder_)}, tables);
        EXPECT_NE(session->CoreSession(), nullptr);
        // A failed expectation does not stop Start, so the tests assert the graph again before
        // they dereference it. The message is narrowed character by character, which keeps ASCII
        // text readable.
        EXPECT_NE(session->AudioGraph(), nullptr) << std::string(session->Outcome().audioStartupMessage.begin(),
                                                                 session->Outcome().audioStartupMessage.end());
        return session;
    }
    // Takes the pointer by reference and leaves it null, so a test can assign a new session to the
    // same variable.
    static void End(std::unique_ptr<ApplicationSession>& session)
    {
        session->BeginDestroy();
        session.reset();
    }
    static void SetUpWorkspace(Core::CoreSession& core)
    {
        // A workspace that is already set up is left as it is.
        if (!core.IsInitialSetupPending())
        {
            return;
        }
        Core::CollectionRecord collection;
        collection.name = L"Show";
        collection.functionality_level = Core::kProFunctionalityLevel;
        Core::LayoutRecord layout;
        layout.name = L"Main";
        ASSERT_TRUE(core.CompleteInitialSetup(collection, layout, L"", 0).Succeeded());
    }
    // Creates a node through the core and completes the edit as the filter exports do.
    static RuntimeResult AddNode(ApplicationSession& session, Core::FilterNodeOwnerKind ownerKind,
                                 const std::wstring& ownerId, std::wstring_view kind,
                                 const std::vector<Core::FilterParameterValueRecord>& values = {})
    {
        Core::CoreSession& core = *session.CoreSession();
        // A copy of the state from before the edit. It must be taken ahead of CreateFilterNode,
        // because the completion step receives it as the previous state.
        const Core::DomainSnapshot previous = *core.AcquireDomainState();
        Core::FilterNodeRecord node;
        const Core::CoreResult created = core.CreateFilterNode(ownerKind, ownerId, kind, node, values);
        // The core's part has to succeed here, so a failure returned to the test comes from the
        // completion step.
        EXPECT_TRUE(created.Succeeded());
        return session.CompleteCoreFilterOperation(created, previous, ownerKind, ownerId, kAudioFilterDomain, {});
    }
    static std::size_t NodesOf(ApplicationSession& session, const std::wstring& ownerId)
    {
        // Held in a local so the snapshot stays alive while its nodes are counted. Nodes are
        // matched by owner id alone, whatever the owner kind.
        const auto domain = session.CoreSession()->AcquireDomainState();
        return static_cast<std::size_t>(std::count_if(domain->filter_nodes.begin(), domain->filter_nodes.end(),
                                                      [&](const Core::FilterNodeRecord& node)
                                                      { return node.owner_id == ownerId; }));
    }
    // Feeds `input` a constant 0.5 until the master mix carries `expected`.
    static bool MasterCarries(A::AudioGraphSession& graph, const std::wstring& input, float expected)
    {
        // Declared outside the predicate so the samples outlive each view made from them.
        const std::vector<float> samples = Constant(480, {0.5f, 0.5f});
        std::uint64_t sequence = 0;
        A::AudioOutputTapBlock block;
        return WaitFor(
            [&]
            {
                // Positions advance by one block and sequence numbers start at 1: the first block
                // is position 0, number 1, the second is position 480, number 2.
                OrvexRuntimeAudioBlockView view =
                    FloatBlock(samples, 2, 48000, static_cast<std::int64_t>(sequence * 480), sequence + 1);
                // 960 frames are two of these blocks, or 20 ms at 48 kHz.
                view.targetLatencyFrames = 960;
                // Advances before the submit, so a refused block's position and number are not
                // used again.
                ++sequence;
                try
                {
                    graph.SubmitInputBlock(input, view, nullptr);
                }
                catch (const A::AudioException&)
                {
                    // A full queue: the mix thread takes the next block.
                }
                bool heard = false;
                // Empties the tap on each round, so blocks mixed before an edit are used up and
                // cannot hold back the newer ones. One matching block is enough.
                while (graph.TryReadOutputTapBlock(L"master", block))
                {
                    // The empty check must come first, as samples[0] is read next. With 0.5
                    // expected, an inverted block gives -0.5, a difference of 1.0, far outside the
                    // tolerance.
                    heard = heard || (!block.samples.empty() && std::fabs(block.samples[0] - expected) < 1e-5f);
                }
                return heard;
            });
    }

    // Sessions are locals of the test body, so they are gone before this folder is removed.
    Orvex::Tests::TemporaryFolder folder_;
    ScopedCapture capture_;
};

TEST_F(SessionAudioFilters, AnInputsFilterEditReachesTheRunningGraphAndARegisteredInputTakesItsSavedChain)
{
    std::unique_ptr<ApplicationSession> session = Start(std::make_shared<RecordingOutputFactory>());
    ASSERT_NE(session->AudioGraph(), nullptr);
    SetUpWorkspace(*session->CoreSession());
    A::AudioGraphSession& graph = *session->AudioGraph();
    graph.RegisterInput(Input(L"mic", GraphConfig(), 8));
    // The tap has to exist before MasterCarries is called, since that reads the master mix from
    // it.
    graph.RegisterOutputTap({L"master", 0, 64, 0, {}});
    // The baseline: unfiltered sound arrives as 0.5, so the later -0.5 shows the effect of the
    // filter.
    ASSERT_TRUE(MasterCarries(graph, L"mic", 0.5f));

    ASSERT_TRUE(AddNode(*session, Core::FilterNodeOwnerKinds::AudioInput, L"mic", A::kAudioInvertPolarityFilterKind)
                    .Succeeded());
    // Read without waiting, because the graph has its new chain by the time the edit returns. The
    // sound needs polling, as older blocks may still be on their way.
    EXPECT_EQ(graph.FilterStats().filteredInputCount, 1u);
    EXPECT_TRUE(MasterCarries(graph, L"mic", -0.5f)) << "the inverted input reaches the master mix";

    // An input that arrives after its filters were saved is given them on registration.
    ASSERT_TRUE(AddNode(*session, Core::FilterNodeOwnerKinds::AudioInput, L"late", A::kAudioInvertPolarityFilterKind)
                    .Succeeded())
        << "an edit for an input the graph does not run yet succeeds";
    // Still one: the new chain is saved, but its input is not running, so only mic counts.
    EXPECT_EQ(graph.FilterStats().filteredInputCount, 1u);
    // With mic gone, the count of one and the inverted sound below can only belong to late.
    graph.RemoveInput(L"mic");
    graph.RegisterInput(Input(L"late", GraphConfig(), 8));
    // The input was registered on the graph directly, so the test itself asks the session to apply
    // the saved chain.
    ASSERT_TRUE(session->RefreshAudioInputFilters(L"late").Succeeded());
    EXPECT_EQ(graph.FilterStats().filteredInputCount, 1u);
    EXPECT_TRUE(MasterCarries(graph, L"late", -0.5f));
    End(session);
}

TEST_F(SessionAudioFilters, BusChainsTakeTheSessionsDedicatedOutputsAndComeBackAtStartUp)
{
    auto factory = std::make_shared<RecordingOutputFactory>();
    std::unique_ptr<ApplicationSession> session = Start(factory);
    ASSERT_NE(session->AudioGraph(), nullptr);
    SetUpWorkspace(*session->CoreSession());
    // Nothing is requested for a new workspace, so the name found below comes from the edit.
    EXPECT_TRUE(factory->Names().empty());
    ASSERT_TRUE(AddNode(*session, Core::FilterNodeOwnerKinds::AudioMix, L"Bus A", A::kAudioDedicatedNdiOutputFilterKind,
                        {TextValue(L"ndi_name", L"Studio A")})
                    .Succeeded());
    EXPECT_EQ(factory->Names(), std::vector<std::wstring>{L"Studio A"});
    EXPECT_EQ(session->AudioGraph()->FilterStats().filteredBusCount, 1u);
    // The first session is ended before another opens the same database.
    End(session);

    // A fresh factory with an empty list, and no edit follows, so a name in it must come from the
    // saved chain.
    auto restarted = std::make_shared<RecordingOutputFactory>();
    session = Start(restarted);
    ASSERT_NE(session->AudioGraph(), nullptr);
    EXPECT_EQ(restarted->Names(), std::vector<std::wstring>{L"Studio A"}) << "the saved chain of bus A is back";
    EXPECT_EQ(session->AudioGraph()->FilterStats().filteredBusCount, 1u);
    End(session);
}

TEST_F(SessionAudioFilters, AnEditTheGraphCannotFollowIsRolledBack)
{
    std::unique_ptr<ApplicationSession> session = Start(std::make_shared<RefusingOutputFactory>());
    ASSERT_NE(session->AudioGraph(), nullptr);
    SetUpWorkspace(*session->CoreSession());
    const RuntimeResult refused = AddNode(*session, Core::FilterNodeOwnerKinds::AudioMix, L"master",
                                          A::kAudioDedicatedNdiOutputFilterKind, {TextValue(L"ndi_name", L"Program")});
    // AddNode has already checked that the core created the node, so this failure arises while the
    // graph takes over the change.
    ASSERT_TRUE(refused.Failed());
    EXPECT_EQ(refused.message, L"Dedicated audio output components are unavailable.");
    EXPECT_EQ(NodesOf(*session, L"master"), 0u) << "the workspace is rolled back";
    EXPECT_EQ(session->AudioGraph()->FilterStats().filteredBusCount, 0u);

    const Core::DomainSnapshot domain = *session->CoreSession()->AcquireDomainState();
    // Bus text needs a separator and a letter, or a lone digit, so "bus1" names no bus although
    // "1" does.
    EXPECT_EQ(session->RefreshAudioFilterChain(Core::FilterNodeOwnerKinds::AudioMix, L"bus1", domain).code,
              RuntimeCode::NotFound);
    // A source is no owner of an audio chain, so the kind is turned down as an argument, not
    // reported as a missing bus.
    EXPECT_EQ(session->RefreshAudioFilterChain(Core::FilterNodeOwnerKinds::Source, L"mic", domain).code,
              RuntimeCode::InvalidArgument);
    End(session);
}

// Without a factory handed over, the session's own one publishes the filter's NDI
// source: a receiver of this process sees it announce itself.
TEST_F(SessionAudioFilters, TheSessionsOwnDedicatedOutputsPublishAnNdiSource)
{
    std::filesystem::path bridge;
    std::filesystem::path runtime;
    ASSERT_TRUE(Orvex::Native::Media::ResolveLockedNdiBridgeRuntimePaths(
                    Orvex::Platform::Foundation::ResolveRuntimePayloadRoot(), bridge, runtime)
                    .Succeeded());
    Orvex::Native::Media::NdiBridgeRuntime watching(bridge, runtime);
    ASSERT_TRUE(watching.Load().Succeeded());
    Orvex::Native::Media::NdiBridgeReceiverSettings settings;
    // Must equal the ndi_name given to the filter below, or the receiver would be looking for
    // another source.
    settings.sourceName = L"Program Feed";
    Orvex::Native::Media::NdiBridgeReceiverHandle receiver;
    // The receiver exists before the session starts, so it is already waiting when the output
    // appears.
    ASSERT_TRUE(watching.CreateReceiver(settings, receiver).Succeeded());

    std::unique_ptr<ApplicationSession> session = Start(nullptr);
    ASSERT_NE(session->AudioGraph(), nullptr);
    SetUpWorkspace(*session->CoreSession());
    const RuntimeResult added = AddNode(*session, Core::FilterNodeOwnerKinds::AudioMix, L"master",
                                        A::kAudioDedicatedNdiOutputFilterKind, {TextValue(L"ndi_name", L"Program Feed")});
    ASSERT_TRUE(added.Succeeded()) << std::string(added.message.begin(), added.message.end());
    const Orvex::Native::Media::NdiBridgeCaptureResult announced = watching.Capture(receiver, 5000);
    // Stops the test on another kind of frame, before its metadata text is examined.
    ASSERT_EQ(announced.frameKind, 3);
    EXPECT_NE(announced.metadataText.find("product=\"OrvexStudio\""), std::string::npos);
    End(session);
    EXPECT_TRUE(watching.DestroyReceiver(receiver).Succeeded());
}

// The rows show that case and outer spaces are ignored and that a space, hyphen or underscore may
// follow "bus". " BUS master " gives 0 and "bus-b" gives 2, while "9" and "i" lie past the last
// bus, 8 or H.
TEST(SessionAudioBusText, NamesTheBusesByNumberLetterAndName)
{
    const struct
    {
        const wchar_t* text;
        // Empty means the text names no bus, which differs from 0, the master.
        std::optional<std::uint32_t> bus;
    } cases[] = {
        {L"Master", 0u}, {L" BUS master ", 0u}, {L"0", 0u},     {L"1", 1u},     {L"8", 8u},     {L"a", 1u},
        {L"H", 8u},      {L"Bus A", 1u},        {L"bus-b", 2u}, {L"BUS_H", 8u}, {L"bus1", {}},  {L"9", {}},
        {L"i", {}},      {L"bus i", {}},        {L"", {}},      {L"   ", {}},   {L"busaa", {}}, {L"masters", {}},
        {L"10", {}},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(TryMapAudioBusText(c.text), c.bus) << std::wstring(c.text).size() << " chars";
    }
}

} // namespace
