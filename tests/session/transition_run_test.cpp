// Program transitions taken to air by a real session: the core, the graphics session
// on the software Vulkan device and the audio graph on its paced virtual device.

#include "foundation/process/ChildProcess.h"
#include "foundation/text/Paths.h"
#include "runtime/audio/AudioFormat.h"
#include "runtime/audio/AudioGraphSession.h"
#include "runtime/core/CoreSession.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/sound/SoundEffectsSession.h"
#include "runtime/session/transitions/ResolvedTransitionCommand.h"
#include "runtime/session/transitions/TransitionAudio.h"
#include "runtime/session/transitions/TransitionJobs.h"
#include "runtime/session/transitions/VisibilityStingerClips.h"
#include "runtime/session/triggers/TriggerContext.h"
#include "tests/session/support/session_test_support.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

namespace Orvex::Native::Graphics
{

// The transition preview as the render thread holds it.
struct GraphicsSessionTransitionsProbe
{
    // Copies the renderer's preview state on the render thread itself, the thread that holds it.
    // The lambda writes into a local by reference, which works because the call waits for it to
    // finish before the copy is returned.
    static GraphicsTransitionSnapshot Preview(GraphicsSession& session)
    {
        GraphicsTransitionSnapshot copy;
        session.renderThread_.ExecuteAndWait([&] { copy = session.previewTransition_.Snapshot(); }, false);
        return copy;
    }
    // Reads the render settings the same way as Preview: the state is turned into settings on the
    // render thread, and the test thread gets its own copy.
    static TransitionPreviewRenderSettings PreviewSettings(GraphicsSession& session)
    {
        TransitionPreviewRenderSettings copy;
        session.renderThread_.ExecuteAndWait([&] { copy = TransitionPreviewSettingsOf(session.transitionPreviewState_); },
                                             false);
        return copy;
    }
};

} // namespace Orvex::Native::Graphics

namespace
{

using namespace Orvex::Native::Runtime;
using namespace OrvexSessionTest;
namespace Core = Orvex::Native::Core;
namespace Audio = Orvex::Native::Audio;
using namespace std::chrono_literals;

// Transition kinds as the session's calls take them. The stinger tests pass 6 directly.
constexpr std::int32_t kCut = 1;
constexpr std::int32_t kFade = 2;

// Cuts each wide character down to one byte, so only ASCII text comes through unchanged. That is
// enough for its use here, showing result messages when an assertion fails.
std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

// Counts "state changed" events and lets a test wait for the next ones.
class EventLatch
{
public:
    // Static, because the dispatcher takes a plain function pointer; the latch comes back through
    // the context pointer. It runs on whichever thread raises the event, so both the thread id and
    // the trigger chain have to be captured here and not later in the test.
    static void Callback(void* context, std::uint32_t event, const void*, std::uint32_t)
    {
        if (event == HostEvents::CommittedStateChanged)
        {
            auto* latch = static_cast<EventLatch*>(context);
            {
                // The count, the thread and the chain change under one lock, so a reader never
                // sees a thread id without the chain at the same index. The lock is released
                // before the notify, so a woken waiter does not run straight into it.
                std::lock_guard lock(latch->mutex_);
                ++latch->count_;
                latch->threads_.push_back(std::this_thread::get_id());
                latch->chains_.push_back(Triggers::CaptureTriggerChain());
            }
            latch->changed_.notify_all();
        }
    }
    int Count()
    {
        std::lock_guard lock(mutex_);
        return count_;
    }
    // True once `predicate` holds after an event, waiting at most 20 s.
    template <typename Predicate> bool WaitFor(Predicate predicate)
    {
        // The predicate runs with mutex_ held, and that mutex is not recursive: a predicate must
        // not call Count() or the latch's other methods. An event raised meanwhile waits in
        // Callback until the predicate returns.
        std::unique_lock lock(mutex_);
        // The predicate is tested before the first wait, so a state that already holds returns at
        // once without a new event. On a timeout the result is the predicate's last value.
        return changed_.wait_for(lock, 20s, [&] { return predicate(); });
    }
    // Looks at every event since the latch was made, as nothing clears the list. "Another" means
    // other than the calling thread, so it has to be called from the test's own thread.
    bool RaisedFromAnotherThread()
    {
        std::lock_guard lock(mutex_);
        for (const std::thread::id id : threads_)
        {
            if (id != std::this_thread::get_id())
            {
                return true;
            }
        }
        return false;
    }
    // The trigger chains under which other threads raised the event.
    std::vector<Triggers::TriggerChain> ChainsFromOtherThreads()
    {
        std::lock_guard lock(mutex_);
        std::vector<Triggers::TriggerChain> chains;
        // threads_ and chains_ are filled in pairs, so one index serves both. The chains come back
        // in the order in which the events were raised.
        for (std::size_t index = 0; index < threads_.size(); ++index)
        {
            if (threads_[index] != std::this_thread::get_id())
            {
                chains.push_back(chains_[index]);
            }
        }
        return chains;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int count_ = 0;
    std::vector<std::thread::id> threads_;
    std::vector<Triggers::TriggerChain> chains_;
};

// A 1 s stinger with a tone, made by the ffmpeg program.
std::filesystem::path MakeStinger(const std::filesystem::path& folder)
{
    namespace Process = Orvex::Platform::Process;
    // The clip goes into the caller's temporary folder under a fixed name, and -y in the arguments
    // lets a second call in the same folder overwrite it.
    const std::filesystem::path target = folder / "sting.mp4";
    Process::ProcessRunRequest request;
    request.executable = ORVEX_TEST_FFMPEG_PROGRAM;
    request.workingDirectory = folder;
    // Two generated inputs, a test picture of 64x36 at 10 frames a second and a 440 Hz tone, each
    // 1 s long. The stinger tests build their expected frame counts on that second: 1000 ms plus
    // 250 ms gives 1250 ms. Changing the duration here means changing those numbers too.
    request.arguments = {L"-y",        L"-nostdin", L"-loglevel", L"error",
                         L"-f",        L"lavfi",    L"-i",        L"testsrc=size=64x36:rate=10:duration=1",
                         L"-f",        L"lavfi",    L"-i",        L"sine=frequency=440:sample_rate=48000:duration=1",
                         L"-c:v",      L"libx264",  L"-preset",   L"ultrafast",
                         L"-pix_fmt",  L"yuv420p",  L"-c:a",      L"aac",
                         L"-shortest", L"-f",       L"mp4",       Core::Paths::ToWideText(target)};
    const Process::ProcessRunResult run = Process::Run(request);
    // Both checks are needed: a program can run to its end and still report an error through its
    // exit code. The function returns a value, so a gtest ASSERT cannot be used in it; the
    // exception fails the test instead.
    if (run.status != Process::ProcessRunStatus::Completed || run.exitCode != 0)
    {
        throw std::runtime_error("ffmpeg could not make the stinger");
    }
    return target;
}

// The start-up rows for a session with all the services these tests use. Tests about an absent
// service pass Start a shorter table instead.
ApplicationSessionTables FullRows()
{
    ApplicationSessionTables tables = CoreAndGraphicsRows();
    AppendMotionSessionRows(tables);
    AppendSourceProviderSessionRows(tables);
    AppendAudioSessionRows(tables);
    return tables;
}

// Holds one session over a temporary database with two scenes: the one on program at the start,
// kept in program_, and "Two", kept in two_. A test starts the session itself, so it can first set
// the environment or choose the tables. Checks then compare three views of the same transition:
// the core's (Studio), the renderer's (Renderer) and the audio graph's (AudioTransition).
class TransitionRun : public ::testing::Test
{
protected:
    void Start(ApplicationSessionTables tables = FullRows())
    {
        session_ = std::make_unique<ApplicationSession>(std::vector<std::wstring>{DatabaseArgument(folder_)},
                                                        std::move(tables));
        ASSERT_NE(session_->CoreSession(), nullptr);
        ASSERT_TRUE(CreateStudioCollection(*session_).Succeeded());
        HostDispatcher dispatcher;
        // Registered after the collection is made, so the events of that step are not counted.
        // Those of the scene created below may be, which is why tests compare against a count
        // taken just before their own action.
        dispatcher.callback = &EventLatch::Callback;
        dispatcher.context = &events_;
        ASSERT_TRUE(session_->RegisterDispatcher(dispatcher).Succeeded());
        // Remembered once, before any transition. Later checks use program_ as the starting scene,
        // even when Program() has moved on to another one.
        program_ = Program();
        ASSERT_FALSE(program_.empty());
        std::wstring collection;
        session_->ReadActiveWorkspaceIds(collection, nullptr);
        ASSERT_TRUE(session_->CreateCoreScene(collection, L"Two").Succeeded());
        // The create call's result is only checked for success here, so the new scene's id is
        // found by its name in the committed state.
        for (const Core::SceneRecord& scene : Domain().scenes)
        {
            if (scene.name == L"Two")
            {
                two_ = scene.id;
            }
        }
        ASSERT_FALSE(two_.empty());
    }
    // The starting point of most transition tests: program shows program_, preview holds two_, and
    // nothing is running. A transition from here therefore has a visible result, Program()
    // changing to two_.
    void StartInStudioModeWithTwoInPreview()
    {
        Start();
        ASSERT_TRUE(session_->EnableStudioMode().Succeeded());
        ASSERT_TRUE(session_->SetCorePreviewScene(two_).Succeeded());
        ASSERT_EQ(Preview(), two_);
    }
    void TearDown() override
    {
        // Empty when a test never called Start, as in the one that builds its own sessions.
        if (session_)
        {
            session_->BeginDestroy();
        }
    }
    // Returns a copy taken at the time of the call. Two calls in a row can differ while a worker
    // is running, so a test that needs fields from one moment keeps the copy.
    Core::StudioTransitionSnapshot Studio() const { return session_->CoreSession()->StudioTransitionState(); }
    Core::DomainSnapshot Domain() const { return session_->CoreSession()->DomainState(); }
    // The active collection's program and preview scenes as committed.
    std::wstring Program() const { return Active().program_scene_id; }
    std::wstring Preview() const { return Active().preview_scene_id; }
    // Gives an empty record when no collection is active. Program() is then an empty string, which
    // Start refuses before a test goes on.
    Core::CollectionRecord Active() const
    {
        for (const Core::CollectionRecord& collection : Domain().collections)
        {
            if (collection.is_active)
            {
                return collection;
            }
        }
        return {};
    }
    // Needs a graphics session. Tests that start with the core rows alone must not call it, and
    // AudioTransition() likewise needs the audio graph.
    Orvex::Native::Graphics::GraphicsTransitionSnapshot Renderer() const
    {
        return session_->GraphicsSession()->TransitionSnapshot();
    }
    Audio::AudioTransitionSnapshot AudioTransition() const { return session_->AudioGraph()->TransitionSnapshot(); }
    // Waits for both the new program scene and the end of the transition, so checks that follow do
    // not meet a core that is still in transition. If a cut has already finished, it returns at
    // once.
    bool WaitForProgram(const std::wstring& scene)
    {
        return events_.WaitFor([&] { return Program() == scene && !Studio().active; });
    }

    // Declared before session_ and therefore destroyed after it: the folder with the database
    // outlives the session that uses it.
    Orvex::Tests::TemporaryFolder folder_;
    Orvex::Tests::ScopedEnvironment environment_;
    ScopedCapture capture_;
    std::unique_ptr<ApplicationSession> session_;
    EventLatch events_;
    std::wstring program_;
    std::wstring two_;
};

// The core-only row lacks both the display and the audio service, yet only the display is named,
// which shows that it is checked first. Adding the graphics rows moves the failure on to the audio
// service.
TEST_F(TransitionRun, EachMissingServiceIsNamedInTheOrderItIsChecked)
{
    struct Case
    {
        const char* name;
        bool graphics;
        const wchar_t* message;
    };
    for (const Case& row : {Case{"core only", false, L"Transition display service is unavailable."},
                            Case{"no audio graph", true, L"Transition audio service is unavailable."}})
    {
        SCOPED_TRACE(row.name);
        ApplicationSessionTables tables;
        AppendCoreSessionRows(tables);
        if (row.graphics)
        {
            AppendGraphicsSessionRows(tables);
        }
        Orvex::Tests::TemporaryFolder folder;
        // A local session with its own folder for each row. The fixture's TearDown only ends
        // session_, so this one is ended by hand at the bottom of the loop.
        ApplicationSession session({DatabaseArgument(folder)}, std::move(tables));
        ASSERT_TRUE(CreateStudioCollection(session).Succeeded());
        const RuntimeResult cut = session.StartTransition(kCut, 0, false, 1.0, {}, false, {});
        EXPECT_EQ(cut.code, RuntimeCode::Failed);
        EXPECT_EQ(cut.message, row.message);
        session.BeginDestroy();
    }
}

// Follows one timed fade from start to end. Right after the start the core and the audio graph are
// both active and a worker exists; after the wait all three halves are at rest and the event has
// come from a thread other than the test's.
TEST_F(TransitionRun, AnAutomaticFadeIsCompletedByTheWorkerWhichRaisesTheEvent)
{
    StartInStudioModeWithTwoInPreview();
    const int before = events_.Count();
    const RuntimeResult fade = session_->StartTransition(kFade, 300, false, 0.0, {}, true, {});
    ASSERT_TRUE(fade.Succeeded()) << Narrow(fade.message);
    EXPECT_TRUE(session_->HasTransitionCompletionWorker());
    EXPECT_TRUE(Studio().active);
    EXPECT_TRUE(AudioTransition().active);
    ASSERT_TRUE(WaitForProgram(two_));
    EXPECT_GT(events_.Count(), before);
    EXPECT_TRUE(events_.RaisedFromAnotherThread());
    EXPECT_FALSE(Renderer().active);
    // The session is new for this test, so its single fade must bring the count to exactly 1.
    EXPECT_EQ(Renderer().completedCount, 1u);
    EXPECT_FALSE(AudioTransition().active);
}

TEST_F(TransitionRun, TheWorkerCompletesUnderTheChainOfTheTriggerThatStartedTheFade)
{
    StartInStudioModeWithTwoInPreview();
    {
        // The scope covers only the start and closes before the wait below. The worker finishes
        // the fade about 300 ms later, when the test thread has left the chain, so the chain must
        // have been handed over at the start.
        const Triggers::TriggerChainScope chain({L"rule-7"});
        ASSERT_TRUE(session_->StartTransition(kFade, 300, false, 0.0, {}, true, {}).Succeeded());
    }
    ASSERT_TRUE(WaitForProgram(two_));
    const std::vector<Triggers::TriggerChain> chains = events_.ChainsFromOtherThreads();
    // Other threads may raise the event too; the completion worker's carries the chain.
    EXPECT_NE(std::find(chains.begin(), chains.end(), Triggers::TriggerChain{L"rule-7"}), chains.end());
}

// Program is compared directly, without WaitForProgram: both calls must have committed the new
// scene by the time they return. Going back needs program_ set as the preview first, since a
// transition takes the preview scene to program.
TEST_F(TransitionRun, ACutAndAZeroLengthFadeCompleteAtOnceWithoutAWorker)
{
    StartInStudioModeWithTwoInPreview();
    const RuntimeResult cut = session_->StartTransition(kCut, 0, false, 1.0, {}, true, {});
    ASSERT_TRUE(cut.Succeeded()) << Narrow(cut.message);
    EXPECT_FALSE(session_->HasTransitionCompletionWorker());
    EXPECT_EQ(Program(), two_);
    EXPECT_FALSE(Studio().active);
    EXPECT_FALSE(AudioTransition().active);

    // Back with an explicit fade of 0 ms: it runs as a cut.
    ASSERT_TRUE(session_->SetCorePreviewScene(program_).Succeeded());
    const RuntimeResult fade = session_->StartTransition(kFade, 0, false, 0.0, {}, true, {});
    ASSERT_TRUE(fade.Succeeded()) << Narrow(fade.message);
    EXPECT_FALSE(session_->HasTransitionCompletionWorker());
    EXPECT_EQ(Program(), program_);
    EXPECT_FALSE(Studio().active);
}

TEST_F(TransitionRun, AShortFadeLastsOneFrameAndAManualOneRunsWithoutAWorker)
{
    StartInStudioModeWithTwoInPreview();
    // Driven by hand so that it stays to be looked at: 10 ms is less than a frame.
    const RuntimeResult manual = session_->StartTransition(kFade, 10, true, 0.3, {}, false, {});
    ASSERT_TRUE(manual.Succeeded()) << Narrow(manual.message);
    EXPECT_FALSE(session_->HasTransitionCompletionWorker());
    EXPECT_TRUE(Studio().active);
    EXPECT_TRUE(Studio().manual);
    // One copy for all three checks, so they describe the same moment.
    const auto renderer = Renderer();
    EXPECT_TRUE(renderer.active);
    EXPECT_TRUE(renderer.manual);
    EXPECT_EQ(renderer.durationFrames, 1u);
}

// At 25 frames a second a frame lasts 40 ms and a started frame counts in full: 10 ms is a quarter
// of a frame and gives 1, 41 ms is just over one and gives 2. Zero has to stay 0 and must not be
// raised to one frame.
TEST(TransitionFrameCount, TenMillisecondsAt25FramesPerSecondIsOneFrame)
{
    EXPECT_EQ(StingerRenderFrameCount(10, 25, 1), 1u);
    EXPECT_EQ(StingerRenderFrameCount(41, 25, 1), 2u);
    EXPECT_EQ(StingerRenderFrameCount(0, 25, 1), 0u) << "a zero duration runs as a cut";
}

TEST_F(TransitionRun, AFadeLastsItsDurationInFramesOfTheLayoutRoundedUp)
{
    StartInStudioModeWithTwoInPreview();
    // The active layout is copied whole and only its preset and rate are changed, so the update
    // leaves the other fields as they were.
    Core::LayoutRecord layout;
    for (const Core::LayoutRecord& candidate : Domain().layouts)
    {
        if (candidate.is_active)
        {
            layout = candidate;
        }
    }
    layout.video_preset_id = L"video-layout-hd60";
    layout.frame_rate_num = 60;
    layout.frame_rate_den = 1;
    const Core::CoreResult updated = session_->CoreSession()->UpdateLayout(layout);
    ASSERT_TRUE(updated.Succeeded()) << Narrow(updated.message);
    struct Case
    {
        std::uint32_t milliseconds;
        std::uint64_t frames;
    };
    // At 60 frames a second a frame lasts about 16.67 ms. 16 ms is 0.96 frames and gives 1, 17 ms
    // is 1.02 and gives 2, and 1000 ms is exactly 60, which must not be rounded up to 61.
    for (const Case& row : {Case{10, 1}, Case{16, 1}, Case{17, 2}, Case{1000, 60}})
    {
        SCOPED_TRACE(row.milliseconds);
        // Manual, so that the transition stays to be measured.
        const RuntimeResult started = session_->StartTransition(kFade, row.milliseconds, true, 0.3, {}, false, {});
        ASSERT_TRUE(started.Succeeded()) << Narrow(started.message);
        EXPECT_EQ(Renderer().durationFrames, row.frames);
        // Needed before the next row: a start request during a visible transition is accepted but
        // changes nothing, so the next check would read this row's frame count again.
        ASSERT_TRUE(session_->CancelTransitionTBar().Succeeded());
    }
}

TEST_F(TransitionRun, ARequestDuringAVisibleTransitionChangesNothing)
{
    StartInStudioModeWithTwoInPreview();
    // Moving the bar with nothing running starts a manual transition, here held at 0.4.
    ASSERT_TRUE(session_->SetTransitionTBarPosition(kFade, 1000, 0.4, {}).Succeeded());
    ASSERT_TRUE(Studio().active);
    // The generation tells whether the renderer was given a new transition. Comparing it catches a
    // restart that would leave the other fields looking alike.
    const auto generation = Renderer().generation;
    const RuntimeResult fade = session_->StartTransition(kFade, 300, false, 0.0, {}, true, {});
    // The request reports success although it has no effect, so a caller cannot tell from the
    // result that its fade was not started.
    EXPECT_TRUE(fade.Succeeded());
    EXPECT_EQ(Renderer().generation, generation);
    EXPECT_TRUE(Studio().manual);
    EXPECT_DOUBLE_EQ(Studio().progress, 0.4);
    EXPECT_FALSE(session_->HasTransitionCompletionWorker());
    EXPECT_EQ(Program(), program_);
}

TEST_F(TransitionRun, ATransitionAtItsEndIsCompletedBeforeTheNextStarts)
{
    StartInStudioModeWithTwoInPreview();
    ASSERT_TRUE(session_->SetTransitionTBarPosition(kFade, 1000, 0.5, {}).Succeeded());
    ASSERT_TRUE(session_->SetTransitionTBarPosition(kFade, 1000, 1.0, {}).Succeeded());
    // Moving the bar to 1.0 does not complete the transition by itself. It stays open until a
    // release or, as here, until the next start.
    ASSERT_TRUE(Studio().active);
    const RuntimeResult fade = session_->StartTransition(kFade, 300, false, 0.0, {}, true, {});
    ASSERT_TRUE(fade.Succeeded()) << Narrow(fade.message);
    EXPECT_EQ(Program(), two_) << "the old transition completed first";
    // The new fade is already running when the call returns, and it is no longer manual although
    // the old one was. The completed transition left the old program scene in preview, so this
    // fade leads back to program_.
    EXPECT_TRUE(Studio().active);
    EXPECT_FALSE(Studio().manual);
    EXPECT_TRUE(WaitForProgram(program_)) << "the new one runs back to the scene the old one left";
}

TEST_F(TransitionRun, AStingerPlaysItsClipAndItsSoundThroughItsOwnInput)
{
    StartInStudioModeWithTwoInPreview();
    std::wstring collection;
    session_->ReadActiveWorkspaceIds(collection, nullptr);
    // The duration is saved as 0 because a stinger takes its length from its clip; the frame count
    // checked below comes from the media and not from this record.
    Core::SavedSceneTransitionRecord record;
    record.collection_id = collection;
    record.name = L"Sting";
    record.transition_kind = 6;
    record.duration_ms = 0;
    record.stinger_path = Core::Paths::ToWideText(MakeStinger(folder_.Path()));
    record.stinger_audio_monitoring = 2;
    ASSERT_TRUE(session_->CreateCoreSavedSceneTransition(record, false).Succeeded());
    std::wstring id;
    for (const Core::SavedSceneTransitionRecord& saved : Domain().saved_scene_transitions)
    {
        if (saved.name == L"Sting")
        {
            id = saved.id;
        }
    }
    ASSERT_FALSE(id.empty());
    // Taken before the start, so that the stinger's own sound input shows up as one more and its
    // removal as a return to this number.
    const std::uint64_t inputs = session_->AudioGraph()->Snapshot().registeredInputCount;

    const RuntimeResult started = session_->StartTransition(6, 0, false, 0.0, id, true, {});
    ASSERT_TRUE(started.Succeeded()) << Narrow(started.message);
    const auto renderer = Renderer();
    EXPECT_EQ(renderer.kind, 6);
    EXPECT_TRUE(renderer.stingerClip != nullptr);
    // The stinger's own length (1 s and a quarter second more) at the layout's rate.
    const auto [numerator, denominator] = session_->GraphicsSession()->FrameRateSnapshot();
    // Rounds 1250 ms up to whole frames in integers. At 25/1 that is (31250 + 999) / 1000 = 32,
    // for 31.25 frames. The ull constants keep the products in 64 bits.
    EXPECT_EQ(renderer.durationFrames, (1250ull * numerator + 1000ull * denominator - 1) / (1000ull * denominator));
    EXPECT_EQ(session_->AudioGraph()->Snapshot().registeredInputCount, inputs + 1) << "the stinger's sound input";
    EXPECT_TRUE(WaitForProgram(two_));
    EXPECT_EQ(session_->AudioGraph()->Snapshot().registeredInputCount, inputs) << "removed with the completion";
}

TEST_F(TransitionRun, ASoundThatCannotPlayStillLetsTheTransitionStart)
{
    // The sound library lives in this test's own data folder.
    environment_.Set("XDG_DATA_HOME", (folder_.Path() / "data").string());
    StartInStudioModeWithTwoInPreview();
    namespace Sfx = Orvex::Native::Runtime::SoundEffects;
    // The setting and the binding below are both made before the transition. HasTransitionSound
    // then confirms that there is a sound to play, so the test cannot pass merely because none was
    // bound.
    ASSERT_TRUE(session_->CoreSession()
                    ->SetSettingValue(Sfx::kTransitionEnabledSetting, Core::SettingValue::Boolean(true))
                    .Succeeded());
    Sfx::SoundEffectsRequest bind;
    bind.command = 12;
    bind.targetId = L"transition:cut";
    bind.soundId = L"bundled_tick";
    std::wstring result;
    const RuntimeResult bound = session_->ExecuteSoundEffectsCommand(bind, result);
    ASSERT_TRUE(bound.Succeeded()) << Narrow(bound.message);
    ASSERT_TRUE(session_->HasTransitionSound(L"transition:cut"));
    // The sound is there but has no voice to play on: all 32 loop another sound on an
    // input of their own.
    Audio::AudioGraphSession& graph = *session_->AudioGraph();
    Audio::AudioInputDescriptor input;
    input.id = L"test.busy";
    input.displayName = L"Busy";
    input.originKind = 7;
    input.format = Audio::MakeAudioFormatDescriptor(graph.Snapshot().config);
    graph.RegisterInput(input);
    auto busy = std::make_shared<Audio::AudioClip>();
    busy->sampleRate = graph.Snapshot().config.sampleRate;
    busy->channelCount = graph.Snapshot().config.channelCount;
    // Silence, 480 samples for each channel. The short length does not matter, because a looping
    // clip keeps its voice until it is stopped.
    busy->samples.assign(std::size_t{busy->channelCount} * 480u, 0.0f);
    for (int voice = 0; voice < 32; ++voice)
    {
        // Each playback has its own id, busy-0 to busy-31, so every one asks for a voice of its
        // own and does not replace an earlier one.
        graph.PlaySoundClip(L"test.busy", L"busy-" + std::to_wstring(voice), L"busy", busy, true, 1.0f);
    }

    // A fade and not a cut, so that the transition is still running when it is looked at. The
    // scope is the target the sound was bound to, which ties the sound to this command although
    // its kind is a fade.
    ResolvedTransitionCommand command;
    command.kind = kFade;
    command.durationMilliseconds = 300;
    command.scope = L"transition:cut";
    const RuntimeResult started = session_->ExecuteResolvedTransition(command, false, 0.0, {});
    ASSERT_TRUE(started.Succeeded()) << Narrow(started.message);
    EXPECT_TRUE(Studio().active);
    EXPECT_TRUE(session_->HasTransitionCompletionWorker());
    // Every voice still carries the "busy" sound, so the start succeeded without the bound sound
    // taking a voice from the others.
    for (const Audio::AudioClipPlayback& voice : graph.SoundClipSnapshot())
    {
        EXPECT_EQ(voice.soundId, L"busy") << "the transition sound found no voice";
    }
    EXPECT_TRUE(WaitForProgram(two_));
}

TEST_F(TransitionRun, AStaleWorkerCompletesNothing)
{
    StartInStudioModeWithTwoInPreview();
    ASSERT_TRUE(session_->StartTransition(kFade, 300, false, 0.0, {}, true, {}).Succeeded());
    ASSERT_TRUE(session_->HasTransitionCompletionWorker());
    // A newer ticket: the running worker ends at its next check.
    (void)session_->PrepareTransitionCompletionWorker();
    EXPECT_FALSE(session_->HasTransitionCompletionWorker());
    // Well over twice the fade's 300 ms, so a worker that still completed it would have done so by
    // now. That the core is still active afterwards shows that it does not end a timed transition
    // on its own.
    std::this_thread::sleep_for(800ms);
    EXPECT_TRUE(Studio().active) << "nobody completed the transition";
    EXPECT_EQ(Program(), program_);
}

TEST_F(TransitionRun, TheCoreRefusingTheStartCancelsTheAudioHalf)
{
    StartInStudioModeWithTwoInPreview();
    const auto cancelled = AudioTransition().cancelledCount;
    // The core refuses a fade longer than a minute, after the audio graph started.
    ResolvedTransitionCommand command;
    // 600000 ms is ten minutes, far over the limit.
    command.kind = kFade;
    command.durationMilliseconds = 600000;
    const RuntimeResult refused = session_->ExecuteResolvedTransition(command, true, 0.0, {});
    EXPECT_TRUE(refused.Failed()) << Narrow(refused.message);
    EXPECT_FALSE(AudioTransition().active);
    // Being inactive would also fit an audio transition that never started. The count going up by
    // one shows that it did start and was then cancelled.
    EXPECT_EQ(AudioTransition().cancelledCount, cancelled + 1);
    EXPECT_FALSE(Studio().active);
    EXPECT_EQ(Program(), program_);
    EXPECT_FALSE(Renderer().active);
}

TEST_F(TransitionRun, ToSceneTakesANamedSceneThroughPreviewAndRestoresBothOnFailure)
{
    // Studio mode stays off here. TransitionToScene sets the preview itself, so the test does not
    // prepare one.
    Start();
    const int before = events_.Count();
    const RuntimeResult to = session_->TransitionToScene(L"Two", kCut, 0, {}, {}, false);
    ASSERT_TRUE(to.Succeeded()) << Narrow(to.message);
    // The collection's default transition takes it there.
    EXPECT_EQ(Preview(), two_);
    EXPECT_TRUE(WaitForProgram(two_));
    EXPECT_GT(events_.Count(), before);

    // The state to return to, copied before the failure. Stopping the graphics session below is
    // what makes the next transition fail, after the call has a valid scene to work with.
    const Core::CollectionRecord was = Active();
    session_->GraphicsSession()->Stop();
    const int beforeFailure = events_.Count();
    // This call names the scene by id, the first one by its name; both forms are accepted.
    const RuntimeResult failed = session_->TransitionToScene(program_, kFade, 300, {}, {}, true);
    EXPECT_TRUE(failed.Failed());
    EXPECT_EQ(Program(), was.program_scene_id);
    EXPECT_EQ(Preview(), was.preview_scene_id);
    EXPECT_GT(events_.Count(), beforeFailure) << "the event is raised after a failure too";
    EXPECT_EQ(session_->TransitionToScene(L"No such scene", kCut, 0, {}, {}, false).code, RuntimeCode::NotFound);
}

TEST_F(TransitionRun, ATriggerActionMustBeAnEnabledActionOfItsKind)
{
    Start();
    std::wstring collection;
    session_->ReadActiveWorkspaceIds(collection, nullptr);
    // The two calls fail for different reasons: the first names a collection that is not the
    // active one, the second the right collection but an action that does not exist. They also
    // differ in the third argument, which asks for a cut action when false and a fade action when
    // true.
    const RuntimeResult other = session_->StartTriggerTransition(kCut, 0, false, {}, L"other", L"a", {});
    EXPECT_EQ(other.code, RuntimeCode::NotFound);
    const RuntimeResult missing = session_->StartTriggerTransition(kCut, 0, true, {}, collection, L"a", {});
    EXPECT_EQ(missing.code, RuntimeCode::NotFound);
    EXPECT_EQ(missing.message, other.message) << "both keys carry the same sentence";
    EXPECT_EQ(Program(), program_);
}

TEST_F(TransitionRun, ATriggerCutActionRunsAsACutAndIsNotAFadeAction)
{
    StartInStudioModeWithTwoInPreview();
    std::wstring collection;
    session_->ReadActiveWorkspaceIds(collection, nullptr);
    Core::TriggerRecord trigger;
    trigger.collection_id = collection;
    trigger.name = L"Cut on show";
    trigger.scope_id = two_;
    Core::TriggerActionRecord action;
    // 300 is the kind of a cut action: the checks below accept it when a cut action is asked for
    // and refuse it when a fade action is.
    action.action_kind = 300;
    trigger.actions.push_back(action);
    const Core::CoreResult saved = session_->CoreSession()->ReplaceTriggersForScope(
        collection, Core::TriggerScopeKind::Scene, two_, {trigger}, nullptr, nullptr);
    ASSERT_TRUE(saved.Succeeded());
    std::wstring actionId;
    // The core gives the action its id on saving, so it is read back from the committed state. The
    // loop keeps the last action it meets, which is enough because this test stores just one.
    for (const Core::TriggerRecord& stored : Domain().triggers)
    {
        for (const Core::TriggerActionRecord& candidate : stored.actions)
        {
            actionId = candidate.id;
        }
    }
    ASSERT_FALSE(actionId.empty());

    // The wrong kind is tried first, while the program is unchanged, so the check after it can
    // show that the refusal started nothing.
    const RuntimeResult asFade = session_->StartTriggerTransition(kCut, 0, true, {}, collection, actionId, {});
    EXPECT_EQ(asFade.code, RuntimeCode::NotFound) << "a cut action is no fade action";
    EXPECT_EQ(Program(), program_);
    const RuntimeResult cut = session_->StartTriggerTransition(kCut, 0, false, {}, collection, actionId, {});
    ASSERT_TRUE(cut.Succeeded()) << Narrow(cut.message);
    EXPECT_TRUE(WaitForProgram(two_));
}

TEST_F(TransitionRun, TheTBarReleaseDecidesByProgress)
{
    StartInStudioModeWithTwoInPreview();
    // Near 0 the release cancels.
    ASSERT_TRUE(session_->SetTransitionTBarPosition(kFade, 600, 0.3, {}).Succeeded());
    // Half a millionth and not exactly 0: the release has to work with a tolerance, as a bar moved
    // by hand need not end on the exact value. The earlier move to 0.3 makes sure a transition is
    // running.
    ASSERT_TRUE(session_->SetTransitionTBarPosition(kFade, 600, 0.0000005, {}).Succeeded());
    ASSERT_TRUE(session_->ReleaseTransitionTBar().Succeeded());
    EXPECT_FALSE(Studio().active);
    EXPECT_EQ(Program(), program_);
    EXPECT_FALSE(Renderer().active);
    EXPECT_FALSE(AudioTransition().active);

    // Near 1 it completes at once.
    ASSERT_TRUE(session_->SetTransitionTBarPosition(kFade, 600, 0.2, {}).Succeeded());
    // Half a millionth short of 1, the same tolerance at the other end. Here the program is
    // compared without a wait, since the release itself completes the transition.
    ASSERT_TRUE(session_->SetTransitionTBarPosition(kFade, 600, 0.9999995, {}).Succeeded());
    ASSERT_TRUE(session_->ReleaseTransitionTBar().Succeeded());
    EXPECT_FALSE(Studio().active);
    EXPECT_EQ(Program(), two_);
    EXPECT_FALSE(session_->HasTransitionCompletionWorker());

    // In between it goes on by itself and a worker finishes it.
    ASSERT_TRUE(session_->SetCorePreviewScene(program_).Succeeded());
    // The program is now two_, so with program_ in preview this part runs back to the starting
    // scene.
    ASSERT_TRUE(session_->SetTransitionTBarPosition(kFade, 600, 0.5, {}).Succeeded());
    ASSERT_TRUE(session_->ReleaseTransitionTBar().Succeeded());
    EXPECT_TRUE(session_->HasTransitionCompletionWorker());
    // The release turns the manual transition into a timed one: the renderer advances by itself
    // from 0.5 and the new worker waits for its end.
    EXPECT_FALSE(Renderer().manual);
    ASSERT_TRUE(WaitForProgram(program_));
}

TEST_F(TransitionRun, CancellingTheTBarOrStudioModePutsEveryHalfBack)
{
    StartInStudioModeWithTwoInPreview();
    ASSERT_TRUE(session_->SetTransitionTBarPosition(kFade, 600, 0.5, {}).Succeeded());
    ASSERT_TRUE(session_->CancelTransitionTBar().Succeeded());
    EXPECT_FALSE(Studio().active);
    EXPECT_FALSE(Renderer().active);
    EXPECT_FALSE(AudioTransition().active);
    EXPECT_EQ(Program(), program_);

    // Two seconds leave plenty of time for the fade to be still running when studio mode is turned
    // off, so the checks below are about a transition that was really interrupted.
    ASSERT_TRUE(session_->StartTransition(kFade, 2000, false, 0.0, {}, true, {}).Succeeded());
    ASSERT_TRUE(Studio().active);
    ASSERT_TRUE(session_->DisableStudioMode().Succeeded());
    EXPECT_FALSE(Studio().enabled);
    EXPECT_FALSE(Studio().active);
    EXPECT_FALSE(Renderer().active);
    EXPECT_FALSE(AudioTransition().active);
    EXPECT_FALSE(session_->HasTransitionCompletionWorker());
}

TEST_F(TransitionRun, ReleaseAndCancelFollowTheCoreWhenTheAudioGraphIsAbsent)
{
    // The graphics session runs; the audio graph's start-up row is not there.
    Start(CoreAndGraphicsRows());
    ASSERT_EQ(session_->AudioGraph(), nullptr);
    Core::CoreSession& core = *session_->CoreSession();
    ASSERT_TRUE(session_->EnableStudioMode().Succeeded());
    ASSERT_TRUE(session_->SetCorePreviewScene(two_).Succeeded());
    // Started in the core directly, because the session's own StartTransition fails without the
    // audio graph. The core is then the only half with a transition, and cancel and release must
    // follow it.
    ASSERT_TRUE(core.StartStudioTransition(Core::StudioTransitionKind::Fade, 500, true, 0.5).Succeeded());
    const RuntimeResult cancelled = session_->CancelTransitionTBar();
    EXPECT_TRUE(cancelled.Succeeded()) << Narrow(cancelled.message);
    EXPECT_FALSE(Studio().active);
    // The same start once more: the cancel above left the core free for a new transition with the
    // same preview scene.
    ASSERT_TRUE(core.StartStudioTransition(Core::StudioTransitionKind::Fade, 500, true, 0.5).Succeeded());
    const RuntimeResult released = session_->ReleaseTransitionTBar();
    EXPECT_TRUE(released.Succeeded()) << Narrow(released.message);
    // No renderer transition is left to play out: the release completes it at once.
    EXPECT_FALSE(Studio().active);
    EXPECT_EQ(Program(), two_);
}

TEST_F(TransitionRun, ReleaseAndCancelFollowTheCoreWhenTheRendererAndTheAudioGraphAreAbsent)
{
    ApplicationSessionTables tables;
    AppendCoreSessionRows(tables);
    // With only the core's rows, neither the renderer nor the audio graph exists, so this test
    // must read its results through Studio() and Program() alone.
    Start(std::move(tables));
    Core::CoreSession& core = *session_->CoreSession();
    ASSERT_TRUE(session_->EnableStudioMode().Succeeded());
    ASSERT_TRUE(session_->SetCorePreviewScene(two_).Succeeded());
    ASSERT_TRUE(core.StartStudioTransition(Core::StudioTransitionKind::Fade, 500, true, 0.5).Succeeded());
    EXPECT_TRUE(session_->CancelTransitionTBar().Succeeded());
    EXPECT_FALSE(Studio().active);

    // Almost at the end, so the release takes the completing path by progress. The cancel above
    // was tried at 0.5 instead.
    ASSERT_TRUE(core.StartStudioTransition(Core::StudioTransitionKind::Fade, 500, true, 0.9999995).Succeeded());
    const RuntimeResult released = session_->ReleaseTransitionTBar();
    EXPECT_TRUE(released.Succeeded()) << Narrow(released.message);
    EXPECT_FALSE(Studio().active);
    EXPECT_EQ(Program(), two_);
}

TEST_F(TransitionRun, ActivationByKind)
{
    Start();
    // Studio mode off: every kind goes to program.
    ASSERT_TRUE(session_->ActivateCoreScene(L"Two", 2, kCut, 0, {}).Succeeded());
    EXPECT_TRUE(WaitForProgram(two_));
    // 5 is not an activation kind and is refused as an argument, although the scene exists.
    EXPECT_EQ(session_->ActivateCoreScene(L"Two", 5, kCut, 0, {}).code, RuntimeCode::InvalidArgument);

    // In studio mode a double choice only chooses the preview.
    ASSERT_TRUE(session_->EnableStudioMode().Succeeded());
    ASSERT_TRUE(session_->ActivateCoreScene(program_, 2, kCut, 0, {}).Succeeded());
    EXPECT_EQ(Preview(), program_);
    EXPECT_EQ(Program(), two_);
    // Kind 4 goes to program in studio mode as well, where kind 2 stopped at the preview.
    ASSERT_TRUE(session_->ActivateCoreScene(program_, 4, kCut, 0, {}).Succeeded());
    EXPECT_TRUE(WaitForProgram(program_));
}

TEST_F(TransitionRun, TheJobsDriveTheTBarAndActivateScenesAfterTheirChecks)
{
    StartInStudioModeWithTwoInPreview();
    std::wstring collection;
    session_->ReadActiveWorkspaceIds(collection, nullptr);
    // The job carries its values in general fields. For the T-bar, text8 is the collection,
    // subKind the action (2 moves the bar, 4 cancels), number64 the transition kind, number72 the
    // duration in milliseconds and value224 the position.
    Jobs::WorkspaceJobRequest bar;
    bar.kind = 53;
    bar.text8 = collection;
    bar.subKind = 2;
    bar.number64 = 6;
    bar.value224 = 0.3;
    EXPECT_EQ(ExecuteTransitionControlJob(*session_, bar).code, RuntimeCode::InvalidArgument)
        << "no T-bar for a stinger";
    bar.number64 = kFade;
    bar.number72 = 1000;
    // Positions run from 0 to 1; 1.5 is refused as an argument and not cut back to 1.
    bar.value224 = 1.5;
    EXPECT_EQ(ExecuteTransitionControlJob(*session_, bar).code, RuntimeCode::InvalidArgument);
    bar.value224 = 0.3;
    bar.text8 = L"other";
    EXPECT_EQ(ExecuteTransitionControlJob(*session_, bar).code, RuntimeCode::NotFound);
    bar.text8 = collection;
    // None of the three refused jobs may have started a transition. Only the corrected job below
    // does.
    EXPECT_FALSE(Studio().active);
    ASSERT_TRUE(ExecuteTransitionControlJob(*session_, bar).Succeeded());
    EXPECT_TRUE(Studio().manual);
    bar.subKind = 4;
    ASSERT_TRUE(ExecuteTransitionControlJob(*session_, bar).Succeeded());
    EXPECT_FALSE(Studio().active);

    // Here text16 is the scene, subKind the activation kind as in ActivateCoreScene, text24 the
    // layout and number64 the transition kind. Each refused job has one wrong value, which is
    // corrected before the next attempt.
    Jobs::WorkspaceJobRequest activate;
    activate.kind = 31;
    activate.text8 = collection;
    activate.text16 = two_;
    activate.subKind = 5;
    EXPECT_EQ(ExecuteActivateSceneJob(*session_, activate).code, RuntimeCode::InvalidArgument);
    activate.subKind = 4;
    activate.text24 = L"no-such-layout";
    EXPECT_EQ(ExecuteActivateSceneJob(*session_, activate).code, RuntimeCode::NotFound);
    // Without a layout id the job is accepted, so naming a layout is optional.
    activate.text24.clear();
    activate.number64 = kCut;
    ASSERT_TRUE(ExecuteActivateSceneJob(*session_, activate).Succeeded());
    EXPECT_TRUE(WaitForProgram(two_));
}

TEST_F(TransitionRun, APreviewPlaysOnThePreviewSlidesAndLeavesTheSceneAlone)
{
    StartInStudioModeWithTwoInPreview();
    Core::SavedSceneTransitionRecord cut;
    cut.transition_kind = kCut;
    cut.duration_ms = 300;
    // The generation is compared afterwards: if it is unchanged, the preview started no audio
    // transition, not even one that ended before the check.
    const auto audioBefore = AudioTransition().generation;
    const RuntimeResult previewed = session_->StartTransitionPreview(cut, false);
    ASSERT_TRUE(previewed.Succeeded()) << Narrow(previewed.message);
    const auto preview =
        Orvex::Native::Graphics::GraphicsSessionTransitionsProbe::Preview(*session_->GraphicsSession());
    EXPECT_EQ(preview.kind, kCut);
    EXPECT_DOUBLE_EQ(preview.progress, 1.0) << "a cut preview starts at its end";
    EXPECT_FALSE(Studio().active);
    EXPECT_FALSE(Renderer().active);
    EXPECT_EQ(AudioTransition().generation, audioBefore);
    EXPECT_EQ(Program(), program_);
    EXPECT_EQ(Preview(), two_);

    // The kind is left at the record's default, which the check below shows to be a fade. Unlike
    // the cut it must not be at its end yet, and 600 ms leave time to read it.
    Core::SavedSceneTransitionRecord fade;
    fade.duration_ms = 600;
    ASSERT_TRUE(session_->StartTransitionPreview(fade, false).Succeeded());
    const auto fading = Orvex::Native::Graphics::GraphicsSessionTransitionsProbe::Preview(*session_->GraphicsSession());
    EXPECT_EQ(fading.kind, kFade);
    EXPECT_LT(fading.progress, 1.0);
    EXPECT_EQ(Program(), program_);
}

TEST_F(TransitionRun, APreviewPlaysAtTheDesignerSurfacesRateAndSizeAndAStingerForItsOwnLength)
{
    using Probe = Orvex::Native::Graphics::GraphicsSessionTransitionsProbe;
    StartInStudioModeWithTwoInPreview();
    const auto [numerator, denominator] = session_->GraphicsSession()->FrameRateSnapshot();
    // Compares numerator/denominator with 24000/1001 by cross-multiplying, which avoids a
    // division. If the two rates were equal, the frame counts below could not show which one the
    // preview had used.
    ASSERT_NE(numerator * 1001ull, 24000ull * denominator) << "the designer's rate must differ from the layout's";
    // Whole frames for a duration, rounded up: adding the divisor less one before dividing lifts
    // any part of a frame to the next. The parameters are 64-bit, so the products do not overflow
    // at these sizes.
    const auto frames = [](std::uint64_t milliseconds, std::uint64_t rateNumerator, std::uint64_t rateDenominator)
    { return (milliseconds * rateNumerator + rateDenominator * 1000 - 1) / (rateDenominator * 1000); };

    ApplicationSession::MotionDesignerSurfaceRenderSettings surface;
    surface.Valid = true;
    surface.OutputWidth = 640;
    surface.OutputHeight = 360;
    surface.FrameRateNumerator = 24000;
    surface.FrameRateDenominator = 1001;
    session_->ApplyMotionDesignerSurfaceRenderSettings(surface);
    Core::SavedSceneTransitionRecord fade;
    fade.duration_ms = 1000;
    ASSERT_TRUE(session_->StartTransitionPreview(fade, false).Succeeded());
    // 1000 ms at 24000/1001 is 23.98 frames, rounded up to 24.
    EXPECT_EQ(Probe::Preview(*session_->GraphicsSession()).durationFrames, 24u);
    const auto size = Probe::PreviewSettings(*session_->GraphicsSession());
    EXPECT_EQ(size.width, 640u);
    EXPECT_EQ(size.height, 360u);

    // The stinger's fixed length (its media and a quarter second) replaces the record's.
    Core::SavedSceneTransitionRecord sting;
    sting.transition_kind = 6;
    sting.duration_ms = 300;
    sting.stinger_path = Core::Paths::ToWideText(MakeStinger(folder_.Path()));
    const RuntimeResult stinger = session_->StartTransitionPreview(sting, false);
    ASSERT_TRUE(stinger.Succeeded()) << Narrow(stinger.message);
    const auto playing = Probe::Preview(*session_->GraphicsSession());
    EXPECT_EQ(playing.kind, 6);
    EXPECT_TRUE(playing.stingerClip != nullptr);
    // 1250 ms at 24000/1001 is 29.97 frames, so 30. Had the record's 300 ms been used, the count
    // would be 8.
    EXPECT_EQ(playing.durationFrames, frames(1250, 24000, 1001));

    // Settings that do not resolve leave the layout's rate.
    session_->ApplyMotionDesignerSurfaceRenderSettings({});
    // Settings that are not valid clear the stored ones, so the earlier 24000/1001 cannot remain
    // in force for the next preview.
    EXPECT_FALSE(session_->MotionDesignerSurfaceRenderSettingsSnapshot().has_value());
    ASSERT_TRUE(session_->StartTransitionPreview(fade, false).Succeeded());
    EXPECT_EQ(Probe::Preview(*session_->GraphicsSession()).durationFrames, frames(1000, numerator, denominator));
    EXPECT_EQ(Program(), program_) << "no preview touches the program";
}

TEST(TransitionPreviewWithoutServices, NamesTheMissingOne)
{
    // A plain test without the fixture, so it makes its own capture and ends its own session. With
    // empty tables no service is started at all, and the preview has to report that as a message.
    ScopedCapture capture;
    ApplicationSession bare({}, ApplicationSessionTables{});
    EXPECT_EQ(bare.StartTransitionPreview(Core::SavedSceneTransitionRecord{}, false).message,
              L"Transition preview service is unavailable.");
    bare.BeginDestroy();
}

} // namespace
