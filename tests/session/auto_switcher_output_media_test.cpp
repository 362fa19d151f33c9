// The intro switcher that runs with the output and opens on its media scene, on a running
// session with a real recording and a program display: the output's start waits until
// the clip shows a picture, the clip is held paused while the output goes live, then
// resumes, and the switcher follows it to its real end while the recording runs.

#include "runtime/core/CoreSession.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/media/providers/SourceProviderCatalog.h"
#include "runtime/media/providers/SourceProviderSession.h"
#include "runtime/output/OutputCoordinator.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/ApplicationSessionSourceBindings.h"
#include "tests/session/support/session_test_support.h"
#include "tests/support/FfmpegClips.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace
{

namespace Core = Orvex::Native::Core;
namespace Output = Orvex::Native::Output;
namespace Providers = Orvex::Native::Runtime::Providers;
using namespace Orvex::Native::Runtime;
using namespace OrvexSessionTest;
using State = Output::OutputSessionState;

std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

// What the output start's own thread saw each time it asked whether to give up.
struct GateLook
{
    bool picture = false;
    std::optional<Providers::SourceProviderPlaybackState> playback;
    std::int64_t positionMilliseconds = -1;
    std::optional<State> output;
};

class OutputAutoSwitcherMedia : public ::testing::Test
{
protected:
    void SetUp() override
    {
        environment.Set("XDG_DATA_HOME", (folder.Path() / "data").string());
        ApplicationSessionTables tables = CoreAndGraphicsRows();
        AppendMotionSessionRows(tables);
        AppendSourceProviderSessionRows(tables);
        AppendAudioSessionRows(tables);
        AppendOutputSessionRows(tables);
        session = std::make_unique<ApplicationSession>(std::vector<std::wstring>{DatabaseArgument(folder)}, tables);
        ASSERT_NE(session->OutputCoordinator(), nullptr) << Narrow(session->Outcome().outputStartupMessage);
        ASSERT_NE(session->AudioGraph(), nullptr);
        Core::CoreSession& core = *session->CoreSession();
        // The normal level keeps an intro scene of its own for one video.
        Core::CollectionRecord collection;
        collection.name = L"Show";
        collection.functionality_level = Core::kNormalFunctionalityLevel;
        Core::LayoutRecord layoutRecord;
        layoutRecord.name = L"Main";
        ASSERT_TRUE(core.CompleteInitialSetup(collection, layoutRecord, L"", 0).Succeeded());
        for (const Core::LayoutRecord& candidate : core.DomainState().layouts)
        {
            if (candidate.is_active)
            {
                layout = candidate;
            }
        }
        for (const Core::SceneRecord& scene : core.DomainState().scenes)
        {
            if (scene.collection_id == layout.collection_id && scene.managed_by_system &&
                scene.scene_type == Core::kSceneTypeSingleSource && scene.name == L"intro_master")
            {
                mediaScene = scene.id;
            }
        }
        ASSERT_FALSE(mediaScene.empty());
        const std::wstring clip = Orvex::Native::Core::Paths::ToWideText(
            Orvex::Tests::MakeFfmpegClip(ORVEX_TEST_FFMPEG_PROGRAM, folder.Path(), "intro.mp4", L"blue", 2, true));
        const RuntimeResult created = session->CreateCoreSourceInSceneWithSettings(
            mediaScene, layout.id, L"Video", L"Intro clip", true, {{L"filePath", Core::SettingValue::Text(clip)}});
        ASSERT_TRUE(created.Succeeded()) << Narrow(created.message);
        for (const Core::SourceDefinitionRecord& source : core.DomainState().source_definitions)
        {
            if (source.name == L"Intro clip")
            {
                sourceId = source.id;
            }
        }
        ASSERT_FALSE(sourceId.empty());

        Core::OutputProfileRecord record;
        record.collection_id = layout.collection_id;
        record.name = L"Program recording";
        record.kind = static_cast<std::int32_t>(Core::OutputProfileKind::Recording);
        record.output_folder = (folder.Path() / "recordings").wstring();
        Core::OutputProfileRecord saved;
        ASSERT_TRUE(core.UpsertOutputProfile(record, L"", saved, false, true).Succeeded());
        recordingId = layout.id + L"|" + saved.id;
        ASSERT_TRUE(core.SetLayoutDestinationProfiles(layout.id, {saved.id}, Core::LayoutDestinationChange::Replace,
                                                      layout.collection_id)
                        .Succeeded());

        // The host's program display: whatever goes to program runs.
        SourceDemandDisplayEntry display;
        display.displayKind = 1;
        display.demandsSources = true;
        display.feed.kind = 2;
        display.feed.layoutId = layout.id;
        session->SetSourceDemandDisplay(1, display);
        ASSERT_TRUE(session->RefreshGraphicsSceneRenderState(nullptr, nullptr, false).Succeeded());

        // The collection's own intro switcher runs with the outputs once its scene holds a
        // video: the clip first, then a cut to the first user scene.
        ASSERT_TRUE(Eventually(
            [&]
            {
                for (const Core::AutoSwitcherRecord& switcher : core.DomainState().auto_switchers)
                {
                    if (switcher.collection_id == layout.collection_id && switcher.run_trigger == 1 &&
                        !switcher.items.empty() && switcher.items.front().scene_id == mediaScene &&
                        switcher.items.front().is_enabled)
                    {
                        return true;
                    }
                }
                return false;
            }));
    }
    void TearDown() override
    {
        if (session)
        {
            session->RemoveSourceDemandDisplay(1);
            session->BeginDestroy();
            session.reset();
        }
    }

    std::optional<State> OutputState()
    {
        for (const Output::OutputSessionSnapshot& snapshot : session->OutputCoordinator()->ReadStates())
        {
            if (snapshot.sessionId == recordingId)
            {
                return snapshot.state;
            }
        }
        return std::nullopt;
    }
    std::optional<Providers::SourceProviderPlaybackSnapshot> PlaybackSnapshot()
    {
        const std::shared_ptr<Providers::SourceProviderSession> provider =
            session->SourceProviders()->FindSession(sourceId);
        Providers::SourceProviderPlaybackSnapshot playback;
        if (provider == nullptr || !provider->TryGetPlaybackSnapshot(playback) || !playback.available)
        {
            return std::nullopt;
        }
        return playback;
    }
    std::optional<Providers::SourceProviderPlaybackState> Playback()
    {
        const auto playback = PlaybackSnapshot();
        return playback ? std::optional(playback->state) : std::nullopt;
    }
    std::wstring SwitcherStatus()
    {
        std::wstring text;
        EXPECT_TRUE(session->GetAutoSwitcherStatus(text).Succeeded());
        return text;
    }
    static std::uint64_t Number(const std::wstring& status, const std::wstring& key)
    {
        const std::size_t at = status.find(L"\"" + key + L"\":");
        return at == std::wstring::npos ? ~0ull : std::stoull(status.substr(at + key.size() + 3));
    }

    Orvex::Tests::TemporaryFolder folder;
    Orvex::Tests::ScopedEnvironment environment;
    ScopedCapture capture;
    std::unique_ptr<ApplicationSession> session;
    Core::LayoutRecord layout;
    std::wstring mediaScene;
    std::wstring sourceId;
    std::wstring recordingId;
};

TEST_F(OutputAutoSwitcherMedia, TheOpeningClipWaitsPausedForTheOutputThenPlaysToItsEndWhileTheOutputRuns)
{
    // The start asks whether to give up while it waits at the gate and once more after
    // the gate opened, just before the output starts: the last look is that moment.
    std::mutex mutex;
    std::vector<GateLook> looks;
    const auto look = [&]
    {
        GateLook seen;
        seen.picture = session->GraphicsSession()->HasRecentSourceVideoFrame(sourceId, 1000);
        if (const auto playback = PlaybackSnapshot())
        {
            seen.playback = playback->state;
            seen.positionMilliseconds = playback->positionNanoseconds / 1'000'000;
        }
        seen.output = OutputState();
        std::lock_guard lock(mutex);
        looks.push_back(seen);
        return false;
    };
    // Configured as the recording command does before it starts through the gate.
    {
        std::lock_guard lock(session->OutputMutex());
        const std::set<std::wstring> ids{recordingId};
        ASSERT_TRUE(
            session->SyncOutputSessionsFromProfiles(*session->CoreSession()->AcquireDomainState(), &ids, nullptr)
                .Succeeded());
    }
    ASSERT_EQ(OutputState(), State::Configured);
    const RuntimeResult started =
        session->StartOutputWithAutoSwitcher(recordingId, Output::OutputDestinationKind::Recording, look);
    ASSERT_TRUE(started.Succeeded()) << Narrow(started.message) << " / " << Narrow(SwitcherStatus());
    const auto released = std::chrono::steady_clock::now();
    std::int64_t pausedAt = 0;
    {
        std::lock_guard lock(mutex);
        ASSERT_FALSE(looks.empty());
        const GateLook& atGate = looks.back();
        EXPECT_TRUE(atGate.picture) << "the output goes live only once the clip shows a picture";
        EXPECT_EQ(atGate.playback, Providers::kPlaybackPaused) << "held paused while the output starts";
        EXPECT_EQ(atGate.output, State::Configured);
        pausedAt = atGate.positionMilliseconds;
        EXPECT_GE(pausedAt, 0);
        EXPECT_LT(pausedAt, 2000);
    }
    EXPECT_TRUE(Eventually([&] { return OutputState() == State::Running; }));

    // Resumed, the clip plays on; its own length stands in for the item's short hold.
    std::uint64_t mediaLength = 0;
    bool sawPlaying = false;
    EXPECT_TRUE(Eventually(
        [&]
        {
            const std::wstring status = SwitcherStatus();
            sawPlaying = sawPlaying || Playback() == Providers::kPlaybackPlaying;
            if (status.find(L"\"running\":true") != std::wstring::npos &&
                status.find(L"Playing scene.") != std::wstring::npos)
            {
                mediaLength = std::max(mediaLength, Number(status, L"durationMilliseconds"));
            }
            return session->CopyAutoSwitcherState().state != 1 && !session->CopyAutoSwitcherState().running;
        }))
        << Narrow(SwitcherStatus());
    const std::wstring done = SwitcherStatus();
    EXPECT_EQ(session->CopyAutoSwitcherState().state, 2u) << Narrow(done);
    EXPECT_NE(done.find(L"Auto Switcher completed."), std::wstring::npos) << Narrow(done);
    EXPECT_TRUE(sawPlaying) << "the clip was resumed after the gate";
    EXPECT_GE(mediaLength, 1800u);
    EXPECT_LE(mediaLength, 2200u);
    // From where it was held, the rest of the clip played in real time before the run
    // went on (a quarter second spare for the clock's and the decoder's steps).
    const auto played = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - released);
    EXPECT_GE(played.count(), 2000 - pausedAt - 250) << "held at " << pausedAt << " ms";
    EXPECT_EQ(OutputState(), State::Running) << "the recording went on throughout";
}

} // namespace
