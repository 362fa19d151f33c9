// Views of running sources and the commands hosts send them, on a started session: a
// playable test provider reports its transport and records the commands it receives,
// an audio source preview of it keeps its meter in step, and the command record parser
// refuses what is out of contract.

#include "support/source_sync_providers.h"

#include "orvex/runtime/source_views.h"
#include "runtime/abi/SourceProviderCommandArgs.h"
#include "runtime/av/VideoFormat.h"
#include "runtime/core/CoreSession.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/media/providers/SourceProviderCatalog.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/AudioSourcePreviewMeterSink.h"
#include "runtime/session/SourceProviderRuntimeResult.h"
#include "tests/session/support/described_provider_instance.h"
#include "tests/session/support/session_test_support.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace
{

using namespace Orvex::Native;
using namespace OrvexSessionTest;
using Runtime::ApplicationSession;
namespace Providers = Runtime::Providers;

// Both sides use this value: the catalog entry a default PlayableFactory describes, and the source
// definitions and previews the tests build for it.
constexpr std::uint32_t kPlayableKind = 40;

// Converts one wide character to one char, so text beyond ASCII does not survive. It is used only
// to print messages of failed expectations; comparisons are made on the wide text.
std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

// A refusal as the user reads it: technical wording gives way to a plain sentence.
std::wstring Shown(std::wstring text)
{
    // The parser tests pass the text they expect through this same function, so they hold whether
    // or not a wording is replaced. Two refusals that are shown as the same sentence cannot be
    // told apart by such a comparison.
    return Runtime::SanitizeUserVisibleRuntimeText(std::move(text));
}

// What the playable provider's sessions share with the test.
struct Transport
{
    // The provider instance takes this for every access to the fields below, because a session may
    // ask for the playback snapshot while the test changes it.
    std::mutex mutex;
    // When false, TryGetPlaybackSnapshot returns false and leaves its output untouched, as a
    // source without a transport would.
    bool reportsPlayback = true;
    // Commands change only the state in here; the other values stay as the fixture or a test set
    // them.
    Providers::SourceProviderPlaybackSnapshot playback;
    std::vector<std::uint32_t> commands;
    // "source id:kind" of every command, in order.
    std::vector<std::wstring> log;
    // A refused command is still recorded in commands and log, but it leaves the playback state
    // alone.
    bool refuseCommands = false;

    // Returns a copy made under the lock, so a caller can compare it while the source keeps
    // running.
    std::vector<std::uint32_t> Commands()
    {
        std::lock_guard lock(mutex);
        return commands;
    }
};

// Plays and pauses on play/pause, stops on stop; everything it receives is recorded.
class PlayableInstance final : public ProviderTestDoubles::DescribedInstance
{
public:
    // The id is kept so that log entries can name their source. The transport is shared ownership,
    // so it lives as long as the factory or an instance holds it.
    PlayableInstance(const Core::SourceDefinitionRecord& source, std::shared_ptr<Transport> transport)
        : DescribedInstance(source), sourceId_(source.id), transport_(std::move(transport))
    {
    }
    // A default result counts as success, so changes of life cycle never fail here and a refusal
    // can come only from ExecuteCommand.
    Providers::SourceProviderResult Activate() override { return {}; }
    Providers::SourceProviderResult Deactivate() override { return {}; }
    Providers::SourceProviderResult Destroy() override { return {}; }
    Providers::SourceProviderResult ExecuteCommand(const Providers::SourceProviderCommand& command) override
    {
        std::lock_guard lock(transport_->mutex);
        // Recording comes before the refusal check. A test can therefore tell a command the
        // provider refused, which is in the list, from one the session stopped earlier, which is
        // not.
        transport_->commands.push_back(command.kind);
        transport_->log.push_back(sourceId_ + L":" + std::to_wstring(command.kind));
        if (transport_->refuseCommands)
        {
            return Providers::MakeProviderResult(ORVEX_RUNTIME_STATUS_FAILED, L"Test player refused.");
        }
        Providers::SourceProviderPlaybackSnapshot& playback = transport_->playback;
        if (command.kind == 100)
        {
            // Only Playing turns into Paused. Any other state, Stopped included, turns into
            // Playing, so the sequence stop, play/pause, play/pause gives Stopped, Playing,
            // Paused.
            playback.state = playback.state == Providers::kPlaybackPlaying ? Providers::kPlaybackPaused
                                                                           : Providers::kPlaybackPlaying;
        }
        else if (command.kind == 102)
        {
            playback.state = Providers::kPlaybackStopped;
        }
        // Kinds other than 100 and 102, such as 2, 101 or 201, end here as well: they are recorded
        // and succeed without changing the state.
        return {};
    }
    bool TryGetPlaybackSnapshot(Providers::SourceProviderPlaybackSnapshot& out) const override
    {
        std::lock_guard lock(transport_->mutex);
        if (!transport_->reportsPlayback)
        {
            return false;
        }
        // The whole record is copied under the lock, so state, position and texts belong to the
        // same moment.
        out = transport_->playback;
        return true;
    }

private:
    std::wstring sourceId_;
    std::shared_ptr<Transport> transport_;
};

// Registers under a key and kind of the test's choice and hands out instances that share one
// transport. Tests reach that transport through the factory they registered, without needing the
// instances the session owns.
class PlayableFactory final : public Providers::ISourceProviderFactory
{
public:
    explicit PlayableFactory(std::uint32_t capabilities, std::wstring key = L"TestPlayable",
                             std::uint32_t kind = kPlayableKind)
    {
        entry_.providerKey = std::move(key);
        entry_.sourceTypeValue = kind;
        entry_.capabilities = capabilities;
        entry_.videoDeliveryFlags = 5;
        entry_.audioDeliveryFlags = 6;
    }
    Providers::SourceProviderCatalogEntry DescribeProvider() const override { return entry_; }
    std::unique_ptr<Providers::ISourceProviderInstance>
    CreateProvider(const Providers::SourceProviderCreateContext& context) override
    {
        // Each source of this factory gets the same transport. Two sources therefore share one
        // playback state and one log, which is why log entries carry the source id and why the
        // order of commands across sources can be checked.
        return std::make_unique<PlayableInstance>(context.source, transport);
    }

    std::shared_ptr<Transport> transport = std::make_shared<Transport>();

private:
    Providers::SourceProviderCatalogEntry entry_;
};

// Each test gets its own session, database and data folder, with the playable provider registered
// but no source running yet. Tests start a source through StartSession or open a preview, then
// steer it through player->transport.
class SourceViews : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Set before the session is constructed, so that a data path it takes from this variable
        // while starting lies in the temporary folder.
        environment.Set("XDG_DATA_HOME", (folder.Path() / "data").string());
        session = std::make_unique<ApplicationSession>(std::vector<std::wstring>{DatabaseArgument(folder)});
        // A fatal failure in SetUp keeps the test body from running, so the tests may use these
        // services without checking them again.
        ASSERT_NE(session->SourceProviders(), nullptr);
        ASSERT_NE(session->AudioGraph(), nullptr);
        // Audio only, so that an audio source preview may run it.
        ASSERT_TRUE(session->SourceProviders()->RegisterProvider(player).Succeeded());
        // Written without the mutex: no source of this provider has been created yet, so no
        // instance can be reading it.
        Providers::SourceProviderPlaybackSnapshot& playback = player->transport->playback;
        playback.available = true;
        playback.state = Providers::kPlaybackPaused;
        playback.seekable = true;
        playback.canPlayPause = true;
        playback.loop = true;
        // Nine seconds in nanoseconds; the position below is one and a half seconds.
        playback.durationNanoseconds = 9'000'000'000;
        playback.positionNanoseconds = 1'500'000'000;
        // Differs from -1, the index of a reset snapshot, so a view that was never filled cannot
        // pass for a copied one.
        playback.itemIndex = 2;
        playback.itemCount = 7;
        playback.status = L"Paused at the second cue.";
        playback.detail = L"cue 2";
    }
    void TearDown() override
    {
        // TearDown also runs after SetUp failed, when the session may not have been constructed.
        if (session)
        {
            // Shutdown is begun while the session object is still whole; the reset then frees it
            // before the fixture's other members go.
            session->BeginDestroy();
            session.reset();
        }
    }

    // Creates a source session with the given id and makes it live. The first step that fails
    // decides the result, and activation is skipped when creation failed.
    Runtime::RuntimeResult StartSession(const std::wstring& id)
    {
        Core::SourceDefinitionRecord source;
        source.id = id;
        source.provider_key = L"TestPlayable";
        source.source_type_value = kPlayableKind;
        source.name = L"Player";
        Providers::SourceProviderSessionSnapshot created;
        Providers::SourceProviderResult started =
            session->SourceProviders()->CreateSession(source, {}, nullptr, nullptr, created);
        if (started.Succeeded())
        {
            // Transport commands reach live sources only.
            started = session->SourceProviders()->ActivateSession(id, Providers::kSourceProviderLiveView);
        }
        return Runtime::SourceProviderResultToRuntime(started);
    }

    // Sends a command that carries nothing but its kind. With mediaTool set, the id is taken as
    // the target of a media tool and has to be an open media preview.
    Outcome Command(const std::wstring& id, std::uint32_t kind, bool mediaTool = false)
    {
        Providers::SourceProviderCommand command;
        command.kind = kind;
        return Take(session->ExecuteSourceProviderCommand(id, command, mediaTool));
    }

    // Members are destroyed in reverse order, so the folder is declared first: it outlives the
    // session whose database lies in it.
    Orvex::Tests::TemporaryFolder folder;
    Orvex::Tests::ScopedEnvironment environment;
    std::unique_ptr<ApplicationSession> session;
    std::shared_ptr<PlayableFactory> player = std::make_shared<PlayableFactory>(2);
};

TEST_F(SourceViews, ThePlaybackViewCopiesTheTransportUnderTheRequestedId)
{
    ASSERT_TRUE(StartSession(L"player-1").Succeeded());
    ApplicationSession::SourceProviderPlaybackView view;
    const Outcome prepared = Take(session->PreparePlaybackView(L"player-1", view));
    ASSERT_EQ(prepared.code, 0u) << Narrow(prepared.message);
    EXPECT_EQ(view.sourceId, L"player-1");
    EXPECT_EQ(view.providerKey, L"TestPlayable");
    EXPECT_EQ(view.playback.state, Providers::kPlaybackPaused);
    EXPECT_EQ(view.playback.durationNanoseconds, 9'000'000'000);
    EXPECT_EQ(view.playback.itemIndex, 2);
    EXPECT_EQ(view.status, L"Paused at the second cue.");
    EXPECT_EQ(view.detail, L"cue 2");

    // A status key wins over the provider's own text.
    {
        // The provider's own status text stays set next to the key, and the same view is filled
        // again. The old text would show if the key were ignored or the view not overwritten.
        std::lock_guard lock(player->transport->mutex);
        player->transport->playback.statusKey = L"native.a6fc623d360007dd";
    }
    ASSERT_TRUE(session->PreparePlaybackView(L"player-1", view).Succeeded());
    EXPECT_EQ(view.status, L"Source preview is not ready yet.");
}

TEST_F(SourceViews, SourcesThatAreGoneOrNotReadyAreRefusedWithTheirOwnTexts)
{
    Providers::SourceProviderPlaybackSnapshot playback;
    // The snapshot is still in its default state here, so the index of -1 checked below shows that
    // the refusal wrote nothing from a source into it.
    const Outcome missing = Take(session->CopySourcePlaybackSnapshot(L"nobody", playback));
    EXPECT_EQ(missing.code, 4u);
    EXPECT_EQ(missing.message, L"Source is no longer available.");
    EXPECT_EQ(playback.itemIndex, -1) << "a refused copy leaves the reset snapshot";

    // No transport and no frames yet: not ready.
    ASSERT_TRUE(StartSession(L"player-2").Succeeded());
    {
        std::lock_guard lock(player->transport->mutex);
        // Switched off only after the source is live, so the refusal that follows comes from the
        // lack of a transport and not from a missing source.
        player->transport->reportsPlayback = false;
    }
    const Outcome notReady = Take(session->CopySourcePlaybackSnapshot(L"player-2", playback));
    EXPECT_EQ(notReady.code, 4u);
    EXPECT_EQ(notReady.message, L"Source preview is not ready yet.");
    // Frames of a known size make a source without transport ready, with that size.
    const std::shared_ptr<Runtime::Av::IRuntimeVideoSink> sink =
        session->GraphicsSession()->CreateSourceVideoSink(L"player-2", 2);
    ASSERT_NE(sink, nullptr);
    // Four bytes for each BGRA pixel: 8 * 6 * 4 = 192 bytes. The vector lives to the end of the
    // test, beyond the submission that points into it.
    std::vector<std::uint8_t> pixels(8 * 6 * 4, 200);
    OrvexRuntimeVideoFrameView frame{};
    frame.size = sizeof(frame);
    frame.format =
        Runtime::Av::DescribeVideoFormat(ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8, 8, 6, ORVEX_RUNTIME_COLOR_SPACE_SRGB,
                                         ORVEX_RUNTIME_COLOR_RANGE_FULL, ORVEX_RUNTIME_TRANSFER_FUNCTION_SRGB);
    // The row stride is 8 pixels * 4 bytes = 32, and 6 rows of it make up the 192 bytes given as
    // the plane's size.
    frame.planes[0] = {sizeof(OrvexRuntimeVideoPlaneView), 0, pixels.data(), pixels.size(), 32, 0};
    frame.presentationTime = {sizeof(OrvexRuntimeMediaTime), 0, 1, 1, 1'000'000'000, 0, 0};
    // 16,666,666 units of a billionth of a second, about one sixtieth of a second.
    frame.duration = {sizeof(OrvexRuntimeMediaTime), 0, 16'666'666, 1, 1'000'000'000, 0, 0};
    frame.sequenceNumber = 1;
    frame.presentationFlags = ORVEX_RUNTIME_VIDEO_PRESENTATION_CLASSIFIED_CPU;
    ASSERT_EQ(sink->SubmitVideoFrame(frame, nullptr), 0u);
    // The size may become known only some time after the submission returned, so the test polls
    // for it. The limit keeps a lost frame from hanging the test: the loop then ends and the
    // expectations below fail.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (session->GraphicsSession()->SourceVideoDimensions(L"player-2") == 0 &&
           std::chrono::steady_clock::now() < deadline)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The provider still reports no transport, so the Ready state and the 8 by 6 size can come
    // only from the submitted frame.
    const Outcome ready = Take(session->CopySourcePlaybackSnapshot(L"player-2", playback));
    ASSERT_EQ(ready.code, 0u) << Narrow(ready.message);
    EXPECT_TRUE(playback.available);
    EXPECT_EQ(playback.state, Providers::kPlaybackReady);
    EXPECT_EQ(playback.naturalWidth, 8u);
    EXPECT_EQ(playback.naturalHeight, 6u);
    // Drops the frames so that they cannot make the source ready in the last step, which has to
    // rest on the transport alone.
    session->GraphicsSession()->RemoveSourceFrames(L"player-2");

    // A transport that says it is unavailable is not ready either.
    {
        std::lock_guard lock(player->transport->mutex);
        player->transport->reportsPlayback = true;
        // The provider answers again, but with a snapshot marked unavailable. An answer alone must
        // not be enough to count as ready.
        player->transport->playback.available = false;
    }
    EXPECT_EQ(Take(session->CopySourcePlaybackSnapshot(L"player-2", playback)).code, 4u);
}

TEST_F(SourceViews, CommandsReachTheSourceAndAMediaToolTargetMustBeAnOpenMediaPreview)
{
    ASSERT_TRUE(StartSession(L"player-3").Succeeded());
    // Of these three only 100 changes the test player's state. It starts out paused, so one toggle
    // leaves it playing, and 201 and 2 must not disturb that.
    for (const std::uint32_t kind : {100u, 201u, 2u})
    {
        const Outcome done = Command(L"player-3", kind);
        EXPECT_EQ(done.code, 0u) << kind << " " << Narrow(done.message);
    }
    EXPECT_EQ(player->transport->Commands(), (std::vector<std::uint32_t>{100, 201, 2}));
    EXPECT_EQ(player->transport->playback.state, Providers::kPlaybackPlaying);

    // The source runs, but not as a media preview.
    const Outcome notPreview = Command(L"player-3", 102, true);
    EXPECT_EQ(notPreview.code, 4u);
    EXPECT_EQ(notPreview.message, L"This media preview is no longer active.");
    // Still the three commands from above: the session refused the fourth before it reached the
    // provider.
    EXPECT_EQ(player->transport->Commands().size(), 3u);

    {
        std::lock_guard lock(player->transport->mutex);
        player->transport->refuseCommands = true;
    }
    // The provider's own failure status comes back to the caller as the code, unlike the 4 of a
    // target that is not an open preview.
    EXPECT_EQ(Command(L"player-3", 102).code, ORVEX_RUNTIME_STATUS_FAILED);
    EXPECT_NE(Command(L"nobody", 102).code, 0u);
}

// An audio source preview of the player: stop reports stopped, play/pause into a pause
// reports paused, a refused delivery reports the failure.
TEST_F(SourceViews, TransportCommandsKeepAnAudioSourcePreviewsMeterInStep)
{
    // Opening the preview also starts its source, so StartSession is not needed and the commands
    // below can address it by the preview's id.
    ASSERT_TRUE(session->OpenAudioSourcePreviewSource(L"listen", L"TestPlayable", kPlayableKind, L"", {}).Succeeded());
    // Copies a fresh snapshot on each call. It uses EXPECT because the ASSERT macros work only in
    // functions that return nothing.
    const auto status = [&]
    {
        Runtime::AudioSourcePreviewSnapshot snapshot;
        EXPECT_TRUE(session->CopyAudioSourcePreviewSnapshot(L"listen", snapshot).Succeeded());
        return snapshot;
    };
    EXPECT_EQ(status().statusText, L"Starting audio preview.");

    // The transport starts out paused. The commands take it to Stopped, then Playing, then Paused,
    // and after each one the meter text has to match the state the provider reached, not merely
    // the command sent.
    ASSERT_EQ(Command(L"listen", 102).code, 0u);
    EXPECT_EQ(status().statusText, L"Audio preview stopped.");

    // Stopped, play/pause starts playing: the meter starts again and is not paused.
    ASSERT_EQ(Command(L"listen", 100).code, 0u);
    EXPECT_EQ(status().statusText, L"Starting audio preview.");
    // Playing, play/pause pauses it.
    ASSERT_EQ(Command(L"listen", 100).code, 0u);
    EXPECT_EQ(status().statusText, L"Audio preview paused.");

    {
        std::lock_guard lock(player->transport->mutex);
        player->transport->refuseCommands = true;
    }
    // The test player has no special handling for kind 103, so the failure is due to the refusal
    // switch alone. The caller gets the failure and the meter shows it too.
    EXPECT_EQ(Command(L"listen", 103).code, ORVEX_RUNTIME_STATUS_FAILED);
    const Runtime::AudioSourcePreviewSnapshot failed = status();
    EXPECT_EQ(failed.statusText, L"Audio preview could not complete the request.");
    EXPECT_TRUE(failed.degraded);
    ASSERT_TRUE(session->CloseAudioSourcePreviewSource(L"listen").Succeeded());
}

// A Normal workspace plays one master sound at a time: play/pause of a hidden source of
// its sound master scene stops the others, shows it alone and restarts it; of the visible
// one, stops the others and then delivers the play/pause.
TEST_F(SourceViews, PlayingAMasterSoundOfANormalWorkspaceStopsTheOthersAndShowsItAlone)
{
    Core::CoreSession& core = *session->CoreSession();
    Core::CollectionRecord collection;
    collection.name = L"Simple";
    // The exclusive playback checked below belongs to this level, so the level has to be set
    // before the initial setup stores the collection.
    collection.functionality_level = Core::kNormalFunctionalityLevel;
    Core::LayoutRecord layout;
    layout.name = L"Main";
    ASSERT_TRUE(core.CompleteInitialSetup(collection, layout, L"", 0).Succeeded());
    // The file player stands in for the video file provider the master sounds use.
    session->SourceProviders()->UnregisterProvider(L"Video");
    // Has a transport of its own, apart from the fixture's player. Both master sounds are created
    // by this factory, so one log shows the order in which they were commanded.
    auto video = std::make_shared<PlayableFactory>(3, L"Video", static_cast<std::uint32_t>(Core::SourceType::Video));
    ASSERT_TRUE(session->SourceProviders()->RegisterProvider(video).Succeeded());

    // Held in a variable because active and the scenes read below point into this snapshot. It
    // does not show later changes, so later lookups acquire the state anew.
    std::shared_ptr<const Core::DomainSnapshot> domain = core.AcquireDomainState();
    const Core::LayoutRecord* active = Core::FindActiveLayout(*domain);
    ASSERT_NE(active, nullptr);
    const std::wstring layoutId = active->id;
    std::wstring masterScene;
    for (const Core::SceneRecord& scene : domain->scenes)
    {
        // The name alone is not enough: the scene must also be managed by the system and belong to
        // the active layout's collection.
        if (scene.managed_by_system && scene.name == L"sound_master" && scene.collection_id == active->collection_id)
        {
            masterScene = scene.id;
        }
    }
    ASSERT_FALSE(masterScene.empty());
    const auto create = [&](const std::wstring& name, bool enabled)
    {
        const Outcome created = Take(session->CreateCoreSourceInSceneWithSettingsAndTransform(
            masterScene, layoutId, L"Video", name, enabled, {{L"filePath", Core::SettingValue::Text(L"/a.mp4")}},
            Core::DomainTransform{}, L""));
        EXPECT_EQ(created.code, 0u) << Narrow(created.message);
        for (const Core::SourceDefinitionRecord& source : core.AcquireDomainState()->source_definitions)
        {
            if (source.name == name)
            {
                return source.id;
            }
        }
        // An empty id means the source was not found; the assertions after the two calls stop the
        // test then.
        return std::wstring();
    };
    const std::wstring intro = create(L"Intro", true);
    const std::wstring outro = create(L"Outro", false);
    ASSERT_FALSE(intro.empty());
    ASSERT_FALSE(outro.empty());
    const auto visible = [&](const std::wstring& sourceId)
    {
        for (const Core::SceneItemRecord& item : core.AcquireDomainState()->scene_items)
        {
            if (item.scene_id == masterScene && item.source_id == sourceId)
            {
                return item.is_enabled;
            }
        }
        return false;
    };
    ASSERT_TRUE(visible(intro));
    ASSERT_FALSE(visible(outro));
    for (const std::wstring& id : {intro, outro})
    {
        // A source placed in the scene may have a session already, so one is created only where
        // none is found. Both sources are then made live, the hidden one included.
        if (!session->SourceProviders()->FindSession(id))
        {
            // Copied, because the snapshot it is found in is held only until the end of this
            // statement.
            Core::SourceDefinitionRecord source = *Core::FindSourceDefinition(*core.AcquireDomainState(), id);
            Providers::SourceProviderSessionSnapshot created;
            ASSERT_TRUE(session->SourceProviders()->CreateSession(source, {}, nullptr, nullptr, created).Succeeded());
        }
        ASSERT_TRUE(session->SourceProviders()->ActivateSession(id, Providers::kSourceProviderLiveView).Succeeded());
    }

    // Outro is hidden here. Intro gets the stop 102 first, then Outro gets 101, the restart, in
    // place of the 100 that was sent, and the two swap visibility.
    ASSERT_EQ(Command(outro, 100).code, 0u);
    EXPECT_EQ(video->transport->log, (std::vector<std::wstring>{intro + L":102", outro + L":101"}));
    EXPECT_TRUE(visible(outro));
    EXPECT_FALSE(visible(intro));

    video->transport->log.clear();
    // Outro is now the visible one, so its 100 is delivered as sent. Intro gets another 102
    // although it is hidden and was stopped before.
    ASSERT_EQ(Command(outro, 100).code, 0u);
    EXPECT_EQ(video->transport->log, (std::vector<std::wstring>{intro + L":102", outro + L":100"}));
    EXPECT_TRUE(visible(outro));

    // A media tool target never takes part.
    video->transport->log.clear();
    // Without the media tool flag this would stop Outro and show Intro. With it the command is
    // refused as a whole, and the empty log shows that neither source was touched.
    EXPECT_EQ(Command(intro, 100, true).code, 4u);
    EXPECT_TRUE(video->transport->log.empty());
}

// ---- the command record ------------------------------------------------------------------

struct CommandCase
{
    // Printed with each failed expectation, since the cases share one loop.
    const char* name;
    std::uint32_t kind;
    std::uint32_t flags;
    // Null and empty are distinct inputs: a host may leave the text out or send one without
    // characters.
    const char16_t* text;
    std::int32_t x;
    std::int32_t y;
    std::uint32_t virtualKey;
    std::uint32_t character;
    std::int64_t timeNs;
    std::int64_t index;
    // Empty: accepted.
    const wchar_t* refusal;
};

TEST(SourceProviderCommandArgs, EachKindIsCheckedForItsFlagsAndFields)
{
    // The cases probe the edges of the accepted kinds: 142 passes while 143 does not, and 11, 16
    // and 99 are refused although they lie between accepted kinds.
    const wchar_t* const unsupported = L"Source provider command kind is unsupported.";
    // Which flags are valid depends on the kind: 0x100 is accepted for kind 4 but refused for 10
    // and 102, and kind 1 takes 0x1 but not 0x2.
    const wchar_t* const badFlags = L"Source provider command flags are invalid for this command.";
    // 0x300 is 0x100 and 0x200 together, which is two buttons; 0x800 alone holds none. 0x900
    // passes, because 0x800 is not counted as a button and 0x100 is the only one.
    const wchar_t* const oneButton = L"Browser pointer button command requires exactly one mouse-button flag.";
    // Applies to kinds 4 and 6. Kinds 3 and 5 accept negative positions, so a drag that leaves the
    // page can still be followed and its button released.
    const wchar_t* const coordinates = L"Browser pointer command requires non-negative coordinates.";
    // Values stand in the order of the struct's fields. Each refused row is meant to break one
    // rule only, so the text it gets back names the check that caught it.
    const CommandCase cases[] = {
        {"kind 0", 0, 0, nullptr, 0, 0, 0, 0, 0, 0, unsupported},
        {"kind 11 stays inside", 11, 0, u"e", 0, 0, 0, 0, 0, 0, unsupported},
        {"kind 16", 16, 0, nullptr, 0, 0, 0, 0, 0, 0, unsupported},
        {"kind 99", 99, 0, nullptr, 0, 0, 0, 0, 0, 0, unsupported},
        {"kind 143", 143, 0, nullptr, 0, 0, 0, 0, 0, 0, unsupported},
        {"kind 142 has no name", 142, 0, nullptr, 0, 0, 0, 0, 0, 0, L""},
        {"refresh ignoring the cache", 1, 0x1, nullptr, 0, 0, 0, 0, 0, 0, L""},
        {"refresh with 0x2", 1, 0x2, nullptr, 0, 0, 0, 0, 0, 0, badFlags},
        {"stop with a flag", 102, 0x100, nullptr, 0, 0, 0, 0, 0, 0, badFlags},
        {"navigate nowhere", 2, 0, u"", 0, 0, 0, 0, 0, 0, L"Browser navigation command requires a target URL."},
        {"navigate", 2, 0, u"https://example.org/", 0, 0, 0, 0, 0, 0, L""},
        {"move leaving with a button held", 3, 0x1100, nullptr, -5, -5, 0, 0, 0, 0, L""},
        {"down with two buttons", 4, 0x300, nullptr, 1, 1, 0, 0, 0, 0, oneButton},
        {"down without a button", 4, 0x800, nullptr, 1, 1, 0, 0, 0, 0, oneButton},
        {"down left of the page", 4, 0x100, nullptr, -1, 0, 0, 0, 0, 0, coordinates},
        {"double click down", 4, 0x900, nullptr, 0, 0, 0, 0, 0, 0, L""},
        {"up left of the page", 5, 0x400, nullptr, -1, -1, 0, 0, 0, 0, L""},
        {"wheel above the page", 6, 0x4000, nullptr, 0, -1, 0, 0, 0, 0, coordinates},
        {"key without a key", 7, 0, nullptr, 0, 0, 0, 0, 0, 0, L"Browser key command requires a virtual key."},
        {"key up", 8, 0, nullptr, 0, 0, 13, 0, 0, 0, L""},
        {"text of nothing", 9, 0, u"", 0, 0, 0, 0, 0, 0, L"Browser text command requires text or a character."},
        {"text of one character", 9, 0, u"", 0, 0, 0, 65, 0, 0, L""},
        {"focus taken away", 10, 0x2000, nullptr, 0, 0, 0, 0, 0, 0, L""},
        {"focus with a button", 10, 0x100, nullptr, 0, 0, 0, 0, 0, 0, badFlags},
        {"cursor before the start", 103, 0, nullptr, 0, 0, 0, 0, -1, 0,
         L"Media cursor set command requires a non-negative target time."},
        {"cursor back by one second", 104, 0, nullptr, 0, 0, 0, 0, -1'000'000'000, 0, L""},
        {"slide -1", 124, 0, nullptr, 0, 0, 0, 0, 0, -1,
         L"Image sequence/slideshow set-index command requires a non-negative frame or slide index."},
        {"frame -1", 134, 0, nullptr, 0, 0, 0, 0, 0, -1,
         L"Image sequence/slideshow set-index command requires a non-negative frame or slide index."},
        {"frame 0", 134, 0, nullptr, 0, 0, 0, 0, 0, 0, L""},
        {"PTZ move nowhere", 200, 0, nullptr, 0, 0, 0, 0, 0, 0, L"PTZ move command requires a direction."},
        {"PTZ zoom nowhere", 202, 0, u"", 0, 0, 0, 0, 0, 0, L"PTZ zoom command requires a direction."},
        {"PTZ zoom in", 202, 0, u"in", 3, 0, 0, 0, 0, 0, L""},
    };
    for (const CommandCase& c : cases)
    {
        // Zeroed for each case, so fields the table does not set, such as wheelDelta, hold nothing
        // from the case before.
        OrvexRuntimeSourceProviderCommandArgs args{};
        args.size = sizeof(args);
        // Must not be null: the record would then be refused as a whole, before the rule of the
        // case could show.
        args.sourceId = u"s";
        args.kind = c.kind;
        args.flags = c.flags;
        args.text = c.text;
        args.x = c.x;
        args.y = c.y;
        args.virtualKey = c.virtualKey;
        args.character = c.character;
        args.timeNs = c.timeNs;
        args.index = c.index;
        Providers::SourceProviderCommand command;
        const std::optional<OrvexRuntimeStatus> refused = Runtime::ParseSourceProviderCommandArgs(&args, command);
        const std::wstring expected = c.refusal;
        if (expected.empty())
        {
            // The message is evaluated only when the expectation fails, which is when a refusal
            // exists, so an empty optional is not dereferenced.
            EXPECT_FALSE(refused.has_value()) << c.name << ": " << Narrow(Take(*refused).message);
            EXPECT_EQ(command.kind, c.kind) << c.name;
            continue;
        }
        // Fatal, because the next line dereferences the optional.
        ASSERT_TRUE(refused.has_value()) << c.name;
        const Outcome outcome = Take(*refused);
        EXPECT_EQ(outcome.code, 1u) << c.name;
        EXPECT_EQ(outcome.message, Shown(expected)) << c.name;
    }
}

TEST(SourceProviderCommandArgs, TheRecordItselfMustMatchAndEveryFieldIsCopied)
{
    const std::wstring contract = Shown(L"Source provider command arguments did not match the B1 ABI contract.");
    Providers::SourceProviderCommand command;
    EXPECT_EQ(Take(*Runtime::ParseSourceProviderCommandArgs(nullptr, command)).message, contract);
    OrvexRuntimeSourceProviderCommandArgs args{};
    // One byte short is enough for a refusal. The source id and the kind are valid, so only the
    // size can be the cause.
    args.size = sizeof(args) - 1;
    args.sourceId = u"s";
    args.kind = 100;
    EXPECT_EQ(Take(*Runtime::ParseSourceProviderCommandArgs(&args, command)).message, contract);
    args.size = sizeof(args);
    // The size is right again, which leaves the missing source id as the only cause.
    args.sourceId = nullptr;
    EXPECT_EQ(Take(*Runtime::ParseSourceProviderCommandArgs(&args, command)).message, contract);

    args.sourceId = u"s";
    // Kind 6 is held to the coordinate rule, so x and y below have to be non-negative for the
    // record to be accepted.
    args.kind = 6;
    args.flags = 0x4200;
    // A character beyond ASCII shows that the UTF-16 text is converted to wide characters and not
    // cut down to bytes.
    args.text = u"\u00fcber";
    // The numeric fields get different values from here on, so two fields swapped in the copy
    // would be noticed.
    args.x = 11;
    args.y = 12;
    args.wheelDelta = -120;
    args.virtualKey = 13;
    args.nativeKeyCode = 14;
    args.character = 15;
    args.modifiers = 16;
    args.timeNs = 17;
    args.index = 18;
    ASSERT_FALSE(Runtime::ParseSourceProviderCommandArgs(&args, command).has_value());
    EXPECT_EQ(command.kind, 6u);
    EXPECT_EQ(command.flags, 0x4200u);
    EXPECT_EQ(command.text, L"\u00fcber");
    EXPECT_EQ(command.intArgument0, 11);
    EXPECT_EQ(command.intArgument1, 12);
    // The signed wheel delta travels in an unsigned field: -120 is stored as 4294967176, and the
    // cast brings it back.
    EXPECT_EQ(static_cast<std::int32_t>(command.uintArgument0), -120);
    EXPECT_EQ(command.uintArgument1, 13u);
    EXPECT_EQ(command.uintArgument2, 14u);
    EXPECT_EQ(command.uintArgument3, 15u);
    EXPECT_EQ(command.uintArgument4, 16u);
    EXPECT_EQ(command.position0, 17);
    EXPECT_EQ(command.position1, 18);
    // No field of the record feeds this one, so it has to stay empty even though text was given.
    EXPECT_TRUE(command.secondaryText.empty());
}

} // namespace
