// Capture property edits and poster frames of provider previews, over a running session
// with graphics on the CPU Vulkan driver and test providers standing in for the stream
// inputs and for the video file provider.

#include "orvex/runtime/media_previews.h"

#include "runtime/core/CoreSession.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/graphics/SceneEditHitTesting.h"
#include "runtime/media/providers/SourceProviderCatalog.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/ApplicationSessionDisplaysSceneEdit.h"
#include "runtime/session/UiLocalization.h"
#include "tests/session/support/described_provider_instance.h"
#include "tests/session/support/session_test_support.h"
#include "tests/session/support/source_sync_providers.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace Orvex::Native::Runtime;
using namespace OrvexSessionTest;
namespace Core = Orvex::Native::Core;
namespace Providers = Orvex::Native::Runtime::Providers;
using SourceSyncProviders::CountingFactory;

namespace
{

// Checks how unsaved property edits and single-frame video previews behave from request to close.
// The fixture starts a session, shows one scene on a display and swaps in test factories, so that
// tests can count provider calls, inspect the settings handed over, and hold or refuse a creation.
// An edit lives under a preview id, is laid over a copy of the domain state and ends when that id
// is closed. Posters open on a worker, so tests wait on the factory or poll the outcome instead of
// expecting a result at once. The tests outside the fixture run without a session.
constexpr std::uint32_t kVideoOnly = 1;

// Cuts each wide character down to one char, so only ASCII text comes through intact. It serves
// failure output and traces, not comparisons.
std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

std::uint32_t TypeValue(Core::SourceType type)
{
    return static_cast<std::uint32_t>(type);
}

// Returns the first match as a pointer into the given vector, or null. The pointer is good only
// while that vector lives and is not changed.
const Core::SourceSettingRecord* FindSetting(const std::vector<Core::SourceSettingRecord>& settings,
                                             const std::wstring& key)
{
    for (const Core::SourceSettingRecord& setting : settings)
    {
        if (setting.key == key)
        {
            return &setting;
        }
    }
    return nullptr;
}

std::wstring TextSetting(const Core::SourceDefinitionRecord& source, const std::wstring& key)
{
    const Core::SourceSettingRecord* found = FindSetting(source.settings, key);
    return found != nullptr ? found->value.textValue : L"<none>";
}

// A provider session that succeeds at everything except, on demand, its own end. The flag is
// shared with the factory, so a test can change the behaviour of an instance that is already
// running.
class PosterInstance final : public ProviderTestDoubles::DescribedInstance
{
public:
    PosterInstance(const Core::SourceDefinitionRecord& source, std::shared_ptr<std::atomic<bool>> neverCloses)
        : DescribedInstance(source), neverCloses_(std::move(neverCloses))
    {
    }
    Providers::SourceProviderResult Activate() override { return {}; }
    Providers::SourceProviderResult Deactivate() override { return {}; }
    Providers::SourceProviderResult UpdateSettings(const Providers::SourceProviderSettings&,
                                                   const Providers::SourceProviderRuntimeRenderContext&) override
    {
        return {};
    }
    Providers::SourceProviderResult Destroy() override
    {
        // Read on each call, so an instance that refused to stop earlier can still be destroyed
        // once the flag is cleared.
        if (neverCloses_->load())
        {
            return Providers::MakeProviderResult(ORVEX_RUNTIME_STATUS_FAILED, L"Test video does not stop.");
        }
        return {};
    }

private:
    std::shared_ptr<std::atomic<bool>> neverCloses_;
};

// Stands in for the video file provider: records the settings of every session it
// makes, can refuse to make one, and can hold a creation until it is let go.
class PosterFactory final : public Providers::ISourceProviderFactory
{
public:
    PosterFactory(std::wstring key, std::uint32_t type)
    {
        entry_.providerKey = std::move(key);
        entry_.sourceTypeValue = type;
        entry_.capabilities = kVideoOnly;
        entry_.videoDeliveryFlags = 2;
    }
    Providers::SourceProviderCatalogEntry DescribeProvider() const override { return entry_; }
    Providers::SourceProviderResult ValidateSettings(const Providers::SourceProviderCreateContext&) const override
    {
        return {};
    }
    // Records the settings, wakes the waiters and then blocks while creations are held. Recording
    // comes before the wait, so WaitForCreation can return while the creation is still stuck here.
    // The wait releases the mutex, which keeps Hold, Refuse and Created usable from the test
    // thread. It has no timeout: a held creation continues only after Hold(false).
    std::unique_ptr<Providers::ISourceProviderInstance>
    CreateProvider(const Providers::SourceProviderCreateContext& context) override
    {
        std::unique_lock lock(mutex_);
        created_[context.source.id] = context.source.settings;
        changed_.notify_all();
        changed_.wait(lock, [&] { return !holdCreation_; });
        // Checked after the hold, so the value at the time of release decides. The settings are
        // already recorded by then, so Created also knows refused sessions.
        if (refuse_)
        {
            throw std::runtime_error("the test video cannot be opened");
        }
        return std::make_unique<PosterInstance>(context.source, neverCloses);
    }

    // Atomic because the test thread writes it while another thread may be destroying an instance.
    // Every instance of this factory shares it.
    std::shared_ptr<std::atomic<bool>> neverCloses = std::make_shared<std::atomic<bool>>(false);

    void Refuse(bool refuse)
    {
        std::lock_guard lock(mutex_);
        refuse_ = refuse;
    }
    // Holding affects creations that have not yet passed the wait; letting go wakes the blocked
    // ones.
    void Hold(bool hold)
    {
        std::lock_guard lock(mutex_);
        holdCreation_ = hold;
        changed_.notify_all();
    }
    // Entries are not removed, so a creation that happened before the call counts and returns at
    // once. False means 30 seconds passed without one.
    bool WaitForCreation(const std::wstring& id)
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(30), [&] { return created_.contains(id); });
    }
    // Returns a copy made under the lock, so the caller can read it while further sessions are
    // being recorded. No value means that creation was never reached for this id.
    std::optional<std::vector<Core::SourceSettingRecord>> Created(const std::wstring& id)
    {
        std::lock_guard lock(mutex_);
        const auto found = created_.find(id);
        if (found == created_.end())
        {
            return std::nullopt;
        }
        return found->second;
    }

private:
    Providers::SourceProviderCatalogEntry entry_;
    // Guards the recorded settings and both switches. The catalog entry needs no lock, as it is
    // written only in the constructor.
    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<std::wstring, std::vector<Core::SourceSettingRecord>> created_;
    bool refuse_ = false;
    bool holdCreation_ = false;
};

// Scene "Interview" on the active layout, shown by a display so that its sources run.
class ProviderPreviewEdits : public testing::Test
{
protected:
    // Builds the state in the order it depends on: layout, scene, display, then the test
    // providers. A failed ASSERT returns early and may leave the later members null, which
    // TearDown allows for.
    void SetUp() override
    {
        session_ = MakeProviderSession(folder_, environment_);
        ASSERT_NE(session_->CoreSession(), nullptr);
        ASSERT_NE(session_->GraphicsSession(), nullptr) << Narrow(session_->Outcome().graphicsStartupMessage);
        ASSERT_NE(session_->SourceProviders(), nullptr);
        Core::CollectionRecord collection;
        collection.name = L"Show";
        Core::LayoutRecord layout;
        layout.name = L"Main";
        ASSERT_TRUE(Core().CompleteInitialSetup(collection, layout, L"", 0).Succeeded());
        // Read after the setup call to learn the id of the stored layout. The snapshot has to stay
        // alive while the pointer to the active layout is in use, since that points into it.
        const std::shared_ptr<const Core::DomainSnapshot> domain = Core().AcquireDomainState();
        const Core::LayoutRecord* active = Core::FindActiveLayout(*domain);
        ASSERT_NE(active, nullptr);
        layoutId_ = active->id;
        Core::SceneRecord scene;
        ASSERT_TRUE(Core().CreateScene(active->collection_id, L"Interview", scene).Succeeded());
        sceneId_ = scene.id;

        SourceDemandDisplayEntry display;
        display.displayKind = 4;
        display.demandsSources = true;
        display.feed.kind = 3;
        display.feed.layoutId = layoutId_;
        display.feed.sceneId = sceneId_;
        session_->SetSourceDemandDisplay(1, display);

        // The type value is taken from the registered Video entry, so this has to run before that
        // entry is removed below.
        for (const Providers::SourceProviderCatalogEntry& entry : session_->SourceProviders()->RegisteredProviders())
        {
            if (entry.providerKey == L"Video")
            {
                videoType_ = entry.sourceTypeValue;
            }
        }
        // The registered provider goes first, so that the key leads to the test factory from here
        // on.
        session_->SourceProviders()->UnregisterProvider(L"Video");
        video_ = std::make_shared<PosterFactory>(L"Video", videoType_);
        ASSERT_TRUE(session_->SourceProviders()->RegisterProvider(video_).Succeeded());
        session_->SourceProviders()->UnregisterProvider(L"RistInput");
        rist_ = std::make_shared<CountingFactory>(L"RistInput", TypeValue(Core::SourceType::RistInput), kVideoOnly);
        ASSERT_TRUE(session_->SourceProviders()->RegisterProvider(rist_).Succeeded());
    }

    // Both switches are released before the session is torn down: a worker still blocked in
    // CreateProvider would never finish, and an instance that refuses to stop would keep failing.
    void TearDown() override
    {
        if (video_)
        {
            video_->neverCloses->store(false);
            video_->Hold(false);
        }
        if (session_)
        {
            session_->RemoveSourceDemandDisplay(1);
            session_->BeginDestroy();
        }
    }

    // Sharing the name with the namespace works because a lookup in front of "::" ignores
    // functions; "Core::" still means the namespace inside the fixture, and "Core()" means this
    // method.
    Core::CoreSession& Core() { return *session_->CoreSession(); }

    // A RIST input in the scene; its id.
    std::wstring CreateRist(const std::wstring& name, const std::wstring& address)
    {
        const Outcome created = Take(session_->CreateCoreSourceInSceneWithSettingsAndTransform(
            sceneId_, layoutId_, L"RistInput", name, true, {{L"address", Core::SettingValue::Text(address)}},
            Core::DomainTransform{}, L""));
        EXPECT_EQ(created.code, 0u) << Narrow(created.message);
        const std::shared_ptr<const Core::DomainSnapshot> domain = Core().AcquireDomainState();
        // The create call's outcome is not used for an id, so the source is found by name. Names
        // within one test therefore have to differ, as the first match is returned.
        for (const Core::SourceDefinitionRecord& source : domain->source_definitions)
        {
            if (source.name == name)
            {
                return source.id;
            }
        }
        ADD_FAILURE() << "no source " << Narrow(name);
        return {};
    }

    // Passing the source id makes this an edit of an existing source. Only the address is handed
    // over.
    Outcome Edit(const std::wstring& previewId, const std::wstring& sourceId, const std::wstring& address)
    {
        return Take(session_->OpenSourceProviderPreviewSource(
            previewId, L"RistInput", TypeValue(Core::SourceType::RistInput), L"",
            {{L"address", Core::SettingValue::Text(address)}}, sourceId));
    }

    // The address `sourceId` is drawn with: the committed workspace with the edits laid over.
    std::wstring DrawnAddress(const std::wstring& sourceId)
    {
        // Works on a copy, because the edits are written into the snapshot they are given; the
        // committed state stays as it was.
        Core::DomainSnapshot copy = Core().DomainState();
        session_->ApplyCapturePropertyEdits(copy, {});
        const Core::SourceDefinitionRecord* source = Core::FindSourceDefinition(copy, sourceId);
        return source != nullptr ? TextSetting(*source, L"address") : L"<gone>";
    }

    // The counterpart of DrawnAddress without the edits. Comparing the two tells an edit that is
    // only drawn from one that was saved.
    std::wstring SavedAddress(const std::wstring& sourceId)
    {
        const std::shared_ptr<const Core::DomainSnapshot> domain = Core().AcquireDomainState();
        const Core::SourceDefinitionRecord* source = Core::FindSourceDefinition(*domain, sourceId);
        return source != nullptr ? TextSetting(*source, L"address") : L"<gone>";
    }

    // The answer says only whether the request was accepted; the loading itself ends later and
    // shows in the poster's outcome. The type stays that of the video even when another key is
    // passed, so such a case differs in the key alone.
    Outcome Poster(const std::wstring& id, std::uint32_t index, std::uint32_t count, double duration,
                   const std::wstring& key = L"Video")
    {
        return Take(session_->RequestSourceProviderPosterFrame(
            id, key, videoType_, L"", {{L"path", Core::SettingValue::Text(L"/clips/a.mp4")}}, index, count, duration));
    }

    // Polls the poster's outcome until it matches; the bound only guards against a hang.
    bool WaitForOutcome(const std::wstring& id, const std::function<bool(const std::optional<std::wstring>&)>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline)
        {
            // The outcome has three forms: no value when the poster is not known, empty text when
            // there is no failure to report, and otherwise the message to show.
            if (done(session_->SourceProviderPosterOutcome(id)))
            {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    // Looks at the open marks and ignores the outcome. A poster that fails never gets the mark, so
    // the wait then runs to its bound and returns false.
    bool WaitUntilOpen(const std::wstring& id)
    {
        return WaitForOutcome(id, [&](const std::optional<std::wstring>&)
                              { return session_->SourceProviderPreviewMarksSnapshot().open.contains(id); });
    }

    // Members are destroyed in reverse order, so the session is gone before the capture, the
    // environment and the folder it works with.
    Orvex::Tests::TemporaryFolder folder_;
    Orvex::Tests::ScopedEnvironment environment_;
    ScopedCapture capture_;
    std::unique_ptr<ApplicationSession> session_;
    std::wstring layoutId_;
    std::wstring sceneId_;
    std::uint32_t videoType_ = 0;
    std::shared_ptr<PosterFactory> video_;
    std::shared_ptr<CountingFactory> rist_;
};

// The preview id of an edit stands for the edited source: a command sent to it gets the
// source's own answer, and without the edit the id names nothing.
TEST_F(ProviderPreviewEdits, ACommandToAnEditsPreviewIdReachesTheEditedSource)
{
    const std::wstring source = CreateRist(L"Contribution", L"rist://127.0.0.1:7000");
    ASSERT_FALSE(source.empty());
    Providers::SourceProviderCommand ptzStop;
    ptzStop.kind = 201;
    const Outcome toSource = Take(session_->ExecuteSourceProviderCommand(source, ptzStop, false));
    const Outcome unbound = Take(session_->ExecuteSourceProviderCommand(L"props-7", ptzStop, false));
    // If both answers were the same, the comparison after the edit would pass even when the
    // command never reached the source.
    ASSERT_NE(unbound.message, toSource.message) << "the source and a free id must answer apart";

    ASSERT_EQ(Edit(L"props-7", source, L"rist://127.0.0.1:7100").code, 0u);
    const Outcome toEdit = Take(session_->ExecuteSourceProviderCommand(L"props-7", ptzStop, false));
    EXPECT_EQ(toEdit.code, toSource.code);
    EXPECT_EQ(toEdit.message, toSource.message);

    ASSERT_EQ(Take(session_->CloseSourceProviderPreviewSource(L"props-7")).code, 0u);
    EXPECT_EQ(Take(session_->ExecuteSourceProviderCommand(L"props-7", ptzStop, false)).message, unbound.message);
}

// The scene edit hit test sees the edited settings: a live chat widened by its edit is
// hit where only the edit reaches, and no longer once the edit is closed.
TEST_F(ProviderPreviewEdits, TheSceneEditHitTestSeesTheEditedSize)
{
    const std::uint32_t chatType = TypeValue(Core::SourceType::LiveChatSource);
    session_->SourceProviders()->UnregisterProvider(L"LiveChatSource");
    auto chat = std::make_shared<CountingFactory>(L"LiveChatSource", chatType, kVideoOnly);
    ASSERT_TRUE(session_->SourceProviders()->RegisterProvider(chat).Succeeded());
    const Outcome created = Take(session_->CreateCoreSourceInSceneWithSettingsAndTransform(
        sceneId_, layoutId_, L"LiveChatSource", L"Chat", true,
        {{L"width", Core::SettingValue::Int64(600)}, {L"height", Core::SettingValue::Int64(400)}},
        Core::DomainTransform{}, L""));
    ASSERT_EQ(created.code, 0u) << Narrow(created.message);
    std::wstring chatId;
    for (const Core::SourceDefinitionRecord& source : Core().AcquireDomainState()->source_definitions)
    {
        chatId = source.name == L"Chat" ? source.id : chatId;
    }
    ASSERT_FALSE(chatId.empty());

    // Asks for one point at a height of 100, well within the chat's 400, so only x decides. The
    // canvas is 1920 by 1080 at scale 1.
    const auto hitAt = [&](double x)
    {
        SceneEditHitTestArguments args;
        args.hasScene = true;
        args.sceneIdOrName = sceneId_;
        args.layoutId = layoutId_;
        args.x = x;
        args.y = 100.0;
        args.canvasWidth = 1920.0;
        args.canvasHeight = 1080.0;
        args.displayScale = 1.0;
        Orvex::Native::Graphics::SceneEditHitTestResult result;
        const Outcome tested = Take(session_->HitTestSceneEdit(args, result, {}, false));
        EXPECT_EQ(tested.code, 0u) << Narrow(tested.message);
        // Hitting something is not enough; it has to be the chat itself.
        return result.Hit && result.SourceId == chatId;
    };
    // The starting point: the saved width of 600 covers 300 but not 1000. The edit to 1500 then
    // brings 1000 inside, so only the edited width can explain a hit there.
    ASSERT_TRUE(hitAt(300.0));
    ASSERT_FALSE(hitAt(1000.0));

    const Outcome edited = Take(session_->OpenSourceProviderPreviewSource(
        L"chat-props", L"LiveChatSource", chatType, L"", {{L"width", Core::SettingValue::Int64(1500)}}, chatId));
    ASSERT_EQ(edited.code, 0u) << Narrow(edited.message);
    EXPECT_TRUE(hitAt(1000.0)) << "the edited width is hit";

    ASSERT_EQ(Take(session_->CloseSourceProviderPreviewSource(L"chat-props")).code, 0u);
    EXPECT_FALSE(hitAt(1000.0)) << "the saved width again";
}

TEST_F(ProviderPreviewEdits, AnEditIsDrawnUnsavedAndItsCloseRestoresTheSavedSettings)
{
    const std::wstring source = CreateRist(L"Contribution", L"rist://127.0.0.1:7000");
    ASSERT_FALSE(source.empty());
    // Updates are compared with a count taken just before each step, because creating and showing
    // the source may already have caused some.
    const int updatesBefore = rist_->counts->updates;

    Outcome result = Edit(L"props-1", source, L"rist://127.0.0.1:7100");
    ASSERT_EQ(result.code, 0u) << Narrow(result.message);
    EXPECT_EQ(DrawnAddress(source), L"rist://127.0.0.1:7100");
    EXPECT_EQ(SavedAddress(source), L"rist://127.0.0.1:7000");
    // The refresh hands the edited settings to the running source.
    EXPECT_GT(rist_->counts->updates, updatesBefore);
    EXPECT_EQ(rist_->counts->instancesAlive, 1) << "the edit runs the source itself, no preview session";

    // The same window again replaces its settings.
    result = Edit(L"props-1", source, L"rist://127.0.0.1:7200");
    ASSERT_EQ(result.code, 0u) << Narrow(result.message);
    EXPECT_EQ(DrawnAddress(source), L"rist://127.0.0.1:7200");

    // Taken again here, since the two edits above may have raised the count; only the close may
    // account for a further rise.
    const int updatesBeforeClose = rist_->counts->updates;
    result = Take(session_->CloseSourceProviderPreviewSource(L"props-1"));
    ASSERT_EQ(result.code, 0u) << Narrow(result.message);
    EXPECT_EQ(DrawnAddress(source), L"rist://127.0.0.1:7000");
    EXPECT_EQ(SavedAddress(source), L"rist://127.0.0.1:7000");
    EXPECT_GT(rist_->counts->updates, updatesBeforeClose) << "the source runs with its saved settings again";
}

TEST_F(ProviderPreviewEdits, EditsAreRefusedForOtherWindowsOtherSourcesAndOtherKinds)
{
    const std::wstring first = CreateRist(L"First", L"rist://127.0.0.1:7000");
    const std::wstring second = CreateRist(L"Second", L"rist://127.0.0.1:8000");
    // This edit stays open through the loop. It causes the conflicts in the first two cases, and
    // it would show if a refused request replaced its settings.
    ASSERT_EQ(Edit(L"props-1", first, L"rist://127.0.0.1:7100").code, 0u);

    struct Case
    {
        const char* name;
        std::wstring previewId;
        std::wstring providerKey;
        std::uint32_t sourceType;
        std::wstring sourceId;
        std::uint32_t code;
        std::wstring message;
    };
    const std::uint32_t rist = TypeValue(Core::SourceType::RistInput);
    // The first two rows clash with the open edit, once over the source and once over the window.
    // The others use the free id "props-3", so the refusal comes from the kind or the source
    // itself. A source that is gone and one that belongs to another provider get the same answer.
    const Case cases[] = {
        {"another window on the same source", L"props-2", L"RistInput", rist, first, 3,
         UiMessage(L"native.bfccc46b6bddf89f")},
        {"the window switched to another source", L"props-1", L"RistInput", rist, second, 1,
         UiMessage(L"native.e2b01448c6752012")},
        {"a kind that is not a capture", L"props-3", L"Video", videoType_, first, 1,
         UiMessage(L"native.2df727da6db4c49f")},
        {"a source that is gone", L"props-3", L"RistInput", rist, L"no-such-source", 4,
         UiMessage(L"native.d30fce19abdb55f1")},
        {"a source of another provider", L"props-3", L"SrtInput", TypeValue(Core::SourceType::SrtInput), first, 4,
         UiMessage(L"native.d30fce19abdb55f1")},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        // Port 9999 is used nowhere else in this test, so a refused request that still took effect
        // would be visible in the drawn addresses.
        const Outcome refused = Take(session_->OpenSourceProviderPreviewSource(
            test.previewId, test.providerKey, test.sourceType, L"",
            {{L"address", Core::SettingValue::Text(L"rist://127.0.0.1:9999")}}, test.sourceId));
        EXPECT_EQ(refused.code, test.code) << Narrow(refused.message);
        EXPECT_EQ(refused.message, test.message);
    }
    // Nothing refused changed what is drawn.
    EXPECT_EQ(DrawnAddress(first), L"rist://127.0.0.1:7100");
    // This source has no edit, so it is drawn with the address it was created with.
    EXPECT_EQ(DrawnAddress(second), L"rist://127.0.0.1:8000");

    // Once the first window closes, another may edit the source.
    ASSERT_EQ(Take(session_->CloseSourceProviderPreviewSource(L"props-1")).code, 0u);
    EXPECT_EQ(Edit(L"props-2", first, L"rist://127.0.0.1:7300").code, 0u);
    EXPECT_EQ(DrawnAddress(first), L"rist://127.0.0.1:7300");
}

TEST_F(ProviderPreviewEdits, AStudioCopyIsDrawnWithTheEditOfTheSourceItStandsFor)
{
    const std::wstring source = CreateRist(L"Contribution", L"rist://127.0.0.1:7000");
    ASSERT_EQ(Edit(L"props-1", source, L"rist://127.0.0.1:7100").code, 0u);
    Core::DomainSnapshot copy = Core().DomainState();
    // Copied by value before the push_back, which may move the vector's storage and leave the
    // found pointer dangling.
    Core::SourceDefinitionRecord duplicate = *Core::FindSourceDefinition(copy, source);
    duplicate.id = L"studio-copy";
    copy.source_definitions.push_back(duplicate);
    // The duplicate comes from the committed state and so carries port 7000. Only the mapping from
    // its id to the source can bring in the edited 7100.
    session_->ApplyCapturePropertyEdits(copy, {{L"studio-copy", source}});
    const Core::SourceDefinitionRecord* drawn = Core::FindSourceDefinition(copy, L"studio-copy");
    ASSERT_NE(drawn, nullptr);
    EXPECT_EQ(TextSetting(*drawn, L"address"), L"rist://127.0.0.1:7100");
}

TEST_F(ProviderPreviewEdits, PostersRefuseWhatIsNoSupportedVideo)
{
    struct Case
    {
        const char* name;
        std::uint32_t index;
        std::uint32_t count;
        double duration;
        std::wstring key;
    };
    // Indexes start at zero, so 3 is already past the end of three frames. The last two durations
    // need a check of their own: every ordered comparison with NaN is false, and infinity does
    // count as greater than zero.
    const Case cases[] = {
        {"no frames", 0, 0, 10.0, L"Video"},
        {"eleven frames", 0, 11, 10.0, L"Video"},
        {"an index past the last frame", 3, 3, 10.0, L"Video"},
        {"no duration", 0, 5, 0.0, L"Video"},
        {"a negative duration", 0, 5, -1.0, L"Video"},
        {"a duration that is no number", 0, 5, std::nan(""), L"Video"},
        {"an endless duration", 0, 5, std::numeric_limits<double>::infinity(), L"Video"},
        {"an image", 0, 5, 10.0, L"Image"},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        const Outcome refused = Poster(L"poster", test.index, test.count, test.duration, test.key);
        EXPECT_EQ(refused.code, 1u);
        EXPECT_EQ(refused.message, UiMessage(L"native.88dd7a9c8263efca"));
        // A refused request leaves no entry, so the same id can be used for every case.
        EXPECT_FALSE(session_->SourceProviderPosterOutcome(L"poster").has_value());
    }
}

TEST_F(ProviderPreviewEdits, PostersPlayOnlyAMarkedAreaAroundTheirSamplingPoint)
{
    // Each point is the middle of its share of the clip. Five frames over 10 seconds give shares
    // of 2 seconds, so index 0 lands at 1 and index 3 at 3 * 2 + 1 = 7.
    const double expected[] = {1.0, 3.0, 5.0, 7.0, 9.0};
    for (std::uint32_t index = 0; index < 5; ++index)
    {
        const std::wstring id = L"strip-" + std::to_wstring(index);
        ASSERT_EQ(Poster(id, index, 5, 10.0).code, 0u);
    }
    // A clip shorter than a millisecond starts at its beginning.
    ASSERT_EQ(Poster(L"short", 0, 1, 0.0005).code, 0u);

    // A failed ASSERT leaves only this lambda, so the remaining posters are still checked.
    const auto check = [&](const std::wstring& id, double markIn, double markOut)
    {
        SCOPED_TRACE(Narrow(id));
        // The request has returned, but the worker may not have reached this poster yet; the
        // settings exist only once creation has begun.
        ASSERT_TRUE(video_->WaitForCreation(id));
        const std::optional<std::vector<Core::SourceSettingRecord>> settings = video_->Created(id);
        ASSERT_TRUE(settings.has_value());
        const Core::SourceSettingRecord* in = FindSetting(*settings, L"markInSeconds");
        const Core::SourceSettingRecord* out = FindSetting(*settings, L"markOutSeconds");
        const Core::SourceSettingRecord* marked = FindSetting(*settings, L"isPlayOnlyMarkedArea");
        const Core::SourceSettingRecord* loop = FindSetting(*settings, L"loop");
        // All four are checked together because they are dereferenced below.
        ASSERT_TRUE(in && out && marked && loop);
        // The start is the result of a calculation and gets a tolerance. The end is the full
        // duration as it was passed in, the same for every frame of the strip.
        EXPECT_NEAR(in->value.doubleValue, markIn, 1e-9);
        EXPECT_DOUBLE_EQ(out->value.doubleValue, markOut);
        EXPECT_TRUE(marked->value.booleanValue);
        EXPECT_FALSE(loop->value.booleanValue);
        // The added marks must not push out the settings the caller sent.
        const Core::SourceSettingRecord* path = FindSetting(*settings, L"path");
        ASSERT_NE(path, nullptr);
        EXPECT_EQ(path->value.textValue, L"/clips/a.mp4");
    };
    for (std::uint32_t index = 0; index < 5; ++index)
    {
        check(L"strip-" + std::to_wstring(index), expected[index], 10.0);
    }
    // The middle of this clip would be 0.00025, but the expected start is 0, with the end at the
    // clip's full 0.0005 seconds.
    check(L"short", 0.0, 0.0005);
}

TEST_F(ProviderPreviewEdits, APosterOpensOnTheWorkerAndItsCloseIsFinishedThere)
{
    // Held in its open, the poster is still loading.
    video_->Hold(true);
    ASSERT_EQ(Poster(L"frame", 0, 1, 10.0).code, 0u);
    // Makes sure the worker is inside the creation, so the loading answer below does not depend on
    // timing.
    ASSERT_TRUE(video_->WaitForCreation(L"frame"));
    Providers::SourceProviderPlaybackSnapshot playback;
    const Outcome loading = Take(session_->CopySourcePlaybackSnapshot(L"frame", playback));
    EXPECT_EQ(loading.code, 4u);
    EXPECT_EQ(loading.message, L"Video frame is still loading.");
    video_->Hold(false);
    ASSERT_TRUE(WaitUntilOpen(L"frame"));
    // Empty text, not a missing value: the poster is known and has nothing to report.
    EXPECT_EQ(session_->SourceProviderPosterOutcome(L"frame"), std::optional<std::wstring>(L""));
    // A second request for an outstanding poster is refused as busy.
    Outcome refused = Poster(L"frame", 0, 1, 10.0);
    EXPECT_EQ(refused.code, 1u);
    EXPECT_EQ(refused.message, UiMessage(L"native.a29f650a44e0999f"));

    ASSERT_EQ(Take(session_->CloseSourceProviderPreviewSource(L"frame")).code, 0u);
    // The close call only starts the work, so the test waits until the poster is unknown before it
    // looks at the marks and bindings.
    ASSERT_TRUE(WaitForOutcome(L"frame", [](const std::optional<std::wstring>& outcome) { return !outcome; }));
    EXPECT_FALSE(session_->SourceProviderPreviewMarksSnapshot().open.contains(L"frame"));
    EXPECT_FALSE(session_->SourceProviderBindingTablesSnapshot().previews.contains(L"frame"));
    // A finished close forgets the poster altogether, so the id may be asked for again.
    EXPECT_FALSE(session_->SourceProviderPreviewMarksSnapshot().stamped.contains(L"frame"));
    EXPECT_EQ(Poster(L"frame", 0, 1, 10.0).code, 0u);
}

TEST_F(ProviderPreviewEdits, APosterWhoseSessionDoesNotStopStaysOutstandingAsStillClosing)
{
    ASSERT_EQ(Poster(L"stuck", 0, 1, 10.0).code, 0u);
    ASSERT_TRUE(WaitUntilOpen(L"stuck"));
    // Set only after the poster has opened, so that the end of this running session is what fails.
    video_->neverCloses->store(true);
    // The call still answers 0, since it merely accepts the close. That the session did not stop
    // shows up later in the outcome.
    ASSERT_EQ(Take(session_->CloseSourceProviderPreviewSource(L"stuck")).code, 0u);
    // Empty text is the normal outcome of an open poster and may still be seen here, so the wait
    // asks for an actual message.
    ASSERT_TRUE(WaitForOutcome(L"stuck", [](const std::optional<std::wstring>& outcome)
                               { return outcome && !outcome->empty(); }));
    EXPECT_EQ(session_->SourceProviderPosterOutcome(L"stuck"),
              std::optional<std::wstring>(L"Video preview is still closing."));
    // The binding is kept in the retiring table while its session has not stopped, which is also
    // why the id stays taken.
    EXPECT_TRUE(session_->SourceProviderBindingTablesSnapshot().retiring.contains(L"stuck"));
    // It still counts: the id cannot be asked for again while it stops.
    const Outcome busy = Poster(L"stuck", 0, 1, 10.0);
    EXPECT_EQ(busy.code, 1u);
    EXPECT_EQ(busy.message, UiMessage(L"native.a29f650a44e0999f"));
}

TEST_F(ProviderPreviewEdits, APosterThatCannotOpenReportsTheRetryMessage)
{
    // Set before the request, as the worker may start the open at once.
    video_->Refuse(true);
    // The request itself is valid and accepted; the failure belongs to the later open.
    ASSERT_EQ(Poster(L"broken", 0, 1, 10.0).code, 0u);
    ASSERT_TRUE(WaitForOutcome(L"broken", [](const std::optional<std::wstring>& outcome)
                               { return outcome && !outcome->empty(); }));
    // The text of the factory's exception does not reach the outcome; the user sees a fixed
    // message instead.
    EXPECT_EQ(session_->SourceProviderPosterOutcome(L"broken"),
              std::optional<std::wstring>(L"This video frame could not be loaded. Choose the file again to retry."));
    EXPECT_FALSE(session_->SourceProviderPreviewMarksSnapshot().open.contains(L"broken"));
    // The playback view shows the failure as a failed playback, not as a failed call.
    Providers::SourceProviderPlaybackSnapshot playback;
    ASSERT_EQ(Take(session_->CopySourcePlaybackSnapshot(L"broken", playback)).code, 0u);
    EXPECT_TRUE(playback.available);
    EXPECT_EQ(playback.state, Providers::kPlaybackFailed);
    EXPECT_EQ(playback.status, L"This video frame could not be loaded. Choose the file again to retry.");
}

TEST_F(ProviderPreviewEdits, ThirtyTwoOutstandingPostersAreTheMostAndAQueuedCloseCancelsItsOpen)
{
    // The worker is held in the first open, so every later poster stays queued.
    video_->Hold(true);
    ASSERT_EQ(Poster(L"p00", 0, 1, 10.0).code, 0u);
    // Without this wait the worker might not have reached the factory yet, and which posters are
    // queued would be uncertain.
    ASSERT_TRUE(video_->WaitForCreation(L"p00"));
    for (int index = 1; index < 32; ++index)
    {
        // Pads to two digits, so 5 gives "p05" and 12 gives "p12".
        const std::wstring id = (index < 10 ? L"p0" : L"p") + std::to_wstring(index);
        ASSERT_EQ(Poster(id, 0, 1, 10.0).code, 0u) << index;
    }
    // The held poster counts like the queued ones: p00 and the 31 from the loop make 32, so this
    // would be the 33rd.
    const Outcome busy = Poster(L"p32", 0, 1, 10.0);
    EXPECT_EQ(busy.code, 1u);
    EXPECT_EQ(busy.message, UiMessage(L"native.a29f650a44e0999f"));

    // A close of a poster still queued cancels it at once and makes room.
    ASSERT_EQ(Take(session_->CloseSourceProviderPreviewSource(L"p05")).code, 0u);
    // Read without waiting. The worker is still stuck in p00, so the cancelling cannot have
    // depended on it.
    EXPECT_FALSE(session_->SourceProviderPosterOutcome(L"p05").has_value());
    // The cancelled p05 leaves 31 outstanding, so this request is the 32nd and fits again.
    EXPECT_EQ(Poster(L"p32", 0, 1, 10.0).code, 0u);

    video_->Hold(false);
    // Both were requested after p05, so waiting for them gives a leftover open of p05 time to show
    // itself.
    ASSERT_TRUE(WaitUntilOpen(L"p31"));
    ASSERT_TRUE(WaitUntilOpen(L"p32"));
    EXPECT_FALSE(video_->Created(L"p05").has_value()) << "the cancelled poster never opened";
    EXPECT_FALSE(session_->SourceProviderPreviewMarksSnapshot().open.contains(L"p05"));
}

TEST_F(ProviderPreviewEdits, AfterTheWorkerStopsPostersAreRefusedAndClosesAreDirect)
{
    ASSERT_EQ(Poster(L"frame", 0, 1, 10.0).code, 0u);
    ASSERT_TRUE(WaitUntilOpen(L"frame"));
    session_->StopSourceProviderPosterWorker();
    // The outcome is forgotten with the worker, but the preview itself is still open and is closed
    // below.
    EXPECT_FALSE(session_->SourceProviderPosterOutcome(L"frame").has_value());

    const Outcome refused = Poster(L"later", 0, 1, 10.0);
    // The code differs from the 1 of a busy or unsupported request, so a caller can tell that no
    // retry will help in this session.
    EXPECT_EQ(refused.code, 7u);
    EXPECT_EQ(refused.message, UiMessage(L"native.cc6d26511dc0d526"));

    ASSERT_EQ(Take(session_->CloseSourceProviderPreviewSource(L"frame")).code, 0u);
    // Checked straight after the call, without polling: with no worker left, the close has to be
    // complete when it returns.
    EXPECT_FALSE(session_->SourceProviderPreviewMarksSnapshot().open.contains(L"frame"));
    EXPECT_FALSE(session_->SourceProviderBindingTablesSnapshot().previews.contains(L"frame"));
}

// The records are checked before the handle: a record in contract reaches the handle,
// which names no runtime of this process (code 5); one out of contract answers code 1.
TEST(SourceProviderPreviewExports, RecordsOutOfContractAreRefusedBeforeTheHandle)
{
    const OrvexRuntimeHandle kStale{0x7fff0001u, 0x7fff0001u, 1u, 0u};
    OrvexRuntimeSourceProviderPreviewOpenArgs open{};
    open.size = sizeof(open);
    open.previewId = u"p";
    open.providerKey = u"Video";
    // Code 5 shows that a record passed its checks and the call went on to look up the handle.
    const auto reachesTheHandle = [](const Outcome& outcome) { return outcome.code == 5u; };
    // Each bad record is a copy of the valid one with a single field changed, so a refusal can
    // have only that cause.
    OrvexRuntimeSourceProviderPreviewOpenArgs wrongSize = open;
    wrongSize.size = 64;
    OrvexRuntimeSourceProviderPreviewOpenArgs flagged = open;
    flagged.flags = 1;
    OrvexRuntimeSourceProviderPreviewOpenArgs noId = open;
    noId.previewId = u"";
    OrvexRuntimeSourceProviderPreviewOpenArgs noKey = open;
    noKey.providerKey = nullptr;
    // The list needs one element type, so the null pointer is cast to that of the other entries.
    for (const OrvexRuntimeSourceProviderPreviewOpenArgs* args :
         {static_cast<decltype(&open)>(nullptr), &wrongSize, &flagged, &noId, &noKey})
    {
        const Outcome opened = Take(orvex_runtime_source_provider_preview_open(kStale, args));
        // Open and update take the same record and have to refuse the same faults.
        const Outcome updated = Take(orvex_runtime_source_provider_preview_update(kStale, args));
        EXPECT_EQ(opened.code, 1u);
        EXPECT_EQ(updated.code, 1u);
        EXPECT_FALSE(reachesTheHandle(opened));
        EXPECT_FALSE(reachesTheHandle(updated));
    }
    // The unchanged record gets as far as the handle in both calls, which shows that the refusals
    // above came from the changed fields.
    EXPECT_TRUE(reachesTheHandle(Take(orvex_runtime_source_provider_preview_open(kStale, &open))));
    EXPECT_TRUE(reachesTheHandle(Take(orvex_runtime_source_provider_preview_update(kStale, &open))));

    OrvexRuntimeSourceProviderPreviewCloseArgs close{};
    close.size = sizeof(close);
    close.previewId = u"p";
    OrvexRuntimeSourceProviderPreviewCloseArgs badClose = close;
    badClose.size = 16;
    EXPECT_FALSE(reachesTheHandle(Take(orvex_runtime_source_provider_preview_close(kStale, &badClose))));
    // Starts again from the valid record; otherwise the wrong size would still be there and hide
    // whether the flags are checked.
    badClose = close;
    badClose.flags = 2;
    EXPECT_FALSE(reachesTheHandle(Take(orvex_runtime_source_provider_preview_close(kStale, &badClose))));
    EXPECT_FALSE(reachesTheHandle(Take(orvex_runtime_source_provider_preview_close(kStale, nullptr))));
    EXPECT_TRUE(reachesTheHandle(Take(orvex_runtime_source_provider_preview_close(kStale, &close))));

    OrvexRuntimeSourceProviderPosterFrameArgs poster{};
    poster.size = sizeof(poster);
    // The poster record contains a whole open record, so the size, flags and id inside it have to
    // hold as well.
    poster.preview = open;
    poster.frameCount = 1;
    poster.durationSeconds = 10.0;
    // Each lambda is called on the spot and yields a constant copy with one fault, either in the
    // outer record or in the nested one.
    const auto nestedSize = [&]
    {
        auto copy = poster;
        copy.preview.size = 64;
        return copy;
    }();
    const auto flags = [&]
    {
        auto copy = poster;
        copy.flags = 1;
        return copy;
    }();
    const auto nestedFlags = [&]
    {
        auto copy = poster;
        copy.preview.flags = 1;
        return copy;
    }();
    const auto noPoster = [&]
    {
        auto copy = poster;
        // Here the id is null, while the open cases above tried an empty one.
        copy.preview.previewId = nullptr;
        return copy;
    }();
    const auto wrongPosterSize = [&]
    {
        auto copy = poster;
        copy.size = 96;
        return copy;
    }();
    for (const OrvexRuntimeSourceProviderPosterFrameArgs* args :
         {static_cast<const OrvexRuntimeSourceProviderPosterFrameArgs*>(nullptr), &nestedSize, &flags, &nestedFlags,
          &noPoster, &wrongPosterSize})
    {
        const Outcome refused = Take(orvex_runtime_source_provider_poster_frame_request(kStale, args));
        EXPECT_EQ(refused.code, 1u);
        // The message is compared too, so all of these faults have to give the same text and not
        // just the same code.
        EXPECT_EQ(refused.message, UiMessage(L"native.c34dca84742192e7"));
    }
    EXPECT_TRUE(reachesTheHandle(Take(orvex_runtime_source_provider_poster_frame_request(kStale, &poster))));
}

} // namespace

namespace
{

TEST(SourceProviderPreviewCatalog, EveryRefusalKeyResolvesInTheEnglishCatalog)
{
    // The other tests compare an answer with UiMessage of the same key, so both sides would change
    // together. Only this table fixes the actual English words. Two keys share one text on purpose
    // of the comparison: each has to resolve by itself.
    const std::pair<const wchar_t*, const wchar_t*> keys[] = {
        {L"native.2df727da6db4c49f", L"This source cannot be edited in this preview."},
        {L"native.d30fce19abdb55f1", L"The game capture source is no longer available."},
        {L"native.1150fe79ddb87eae", L"Game capture is closing."},
        {L"native.bfccc46b6bddf89f", L"Close the other properties window for this game capture first."},
        {L"native.e2b01448c6752012", L"The source properties selection changed."},
        {L"native.c34dca84742192e7", L"Choose a video to preview."},
        {L"native.88dd7a9c8263efca", L"Choose a supported video to preview."},
        {L"native.cc6d26511dc0d526", L"Video preview is closing."},
        {L"native.a29f650a44e0999f", L"Video previews are busy. Close another video editor and try again."},
        {L"native.d3cf904a313ee904", L"This video frame could not be loaded."},
        {L"native.ApplicationSession.2439954c7903", L"This video frame could not be loaded."},
    };
    for (const auto& [key, text] : keys)
    {
        EXPECT_EQ(UiMessage(key), text) << Narrow(key);
    }
}

} // namespace
