// A network source created from its settings preview: the source takes the preview's
// id and its running provider session, over a running session with graphics on the CPU
// Vulkan driver and counting providers standing in for the network inputs.

#include "runtime/core/CoreSession.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/media/providers/SourceProviderCatalog.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/UiLocalization.h"
#include "tests/session/support/session_test_support.h"
#include "tests/session/support/source_sync_providers.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace Orvex::Native::Runtime;
using namespace OrvexSessionTest;
namespace Core = Orvex::Native::Core;
using SourceSyncProviders::CountingFactory;

namespace
{

// Follows a preview id as its provider session is opened, handed to a new source, refused or
// closed. The fixture brings up a session with one scene on a display, then swaps two stream
// providers for counting ones, so that creates and destroys tell a handed-over session from a
// restarted one. Tests compare the binding tables, where a taken-over id moves from previews to
// running, with the preview marks and the domain snapshot, which shows whether the source exists.
constexpr std::uint32_t kVideoOnly = 1;

// Each wide character is cut down to one char, which keeps ASCII intact and garbles the rest; that
// is enough for ids and failure messages.
std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

std::uint32_t TypeValue(Core::SourceType type)
{
    return static_cast<std::uint32_t>(type);
}

// Scene "Interview" on the active layout, shown by a display so that its sources run.
class NetworkPreviewTakeOver : public testing::Test
{
protected:
    // The steps depend on each other: the scene needs the active layout's collection, and the
    // display needs the ids of both layout and scene. A failed ASSERT here ends the set-up, and
    // the test body is then not run.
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
        // The snapshot is held in a local because the layout pointer found below points into it
        // and is still read when the scene is created.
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
        // The display is entered under 1, the same number TearDown uses to remove it.
        session_->SetSourceDemandDisplay(1, display);

        // The counting providers stand in for the stream inputs registered at start-up.
        rist_ = Replace(L"RistInput", Core::SourceType::RistInput);
        srt_ = Replace(L"SrtInput", Core::SourceType::SrtInput);
    }

    // This runs even when SetUp stopped at a failed ASSERT, so the session may be null. The
    // display goes first, which ends its demand for sources before the session begins to shut
    // down.
    void TearDown() override
    {
        if (session_)
        {
            session_->RemoveSourceDemandDisplay(1);
            session_->BeginDestroy();
        }
    }

    // The key is freed first so that the counting factory can be registered under it. The check is
    // an EXPECT because ASSERT cannot be used in a function that returns a value. The caller
    // shares the factory with the catalog and reads its counts later.
    std::shared_ptr<CountingFactory> Replace(const std::wstring& key, Core::SourceType type)
    {
        session_->SourceProviders()->UnregisterProvider(key);
        auto factory = std::make_shared<CountingFactory>(key, TypeValue(type), kVideoOnly);
        EXPECT_TRUE(session_->SourceProviders()->RegisterProvider(factory).Succeeded());
        return factory;
    }

    // The method has the same name as the namespace alias. Before "::" the language ignores
    // functions in name lookup, so "Core::" still means the namespace inside this class, while
    // "Core()" calls the method.
    Core::CoreSession& Core() { return *session_->CoreSession(); }

    Outcome OpenRist(const std::wstring& previewId)
    {
        return Take(session_->OpenSourceProviderPreviewSource(previewId, L"RistInput",
                                                              TypeValue(Core::SourceType::RistInput), L"", Settings()));
    }

    // The preview id goes in as the last argument. Provider key and settings are the same ones
    // OpenRist uses, so a preview and the source made from it agree in everything but the request.
    Outcome CreateRist(const std::wstring& previewId, const std::wstring& sceneId)
    {
        return Take(session_->CreateCoreSourceInSceneWithSettingsAndTransform(
            sceneId, layoutId_, L"RistInput", L"Contribution", true, Settings(), Core::DomainTransform{}, previewId));
    }

    static std::vector<Core::SourceSettingRecord> Settings()
    {
        return {{L"address", Core::SettingValue::Text(L"rist://127.0.0.1:7000")}};
    }

    // A new snapshot is taken on each call, so the answer reflects the commands that have finished
    // by then.
    bool SourceExists(const std::wstring& id)
    {
        const std::shared_ptr<const Core::DomainSnapshot> domain = Core().AcquireDomainState();
        return Core::FindSourceDefinition(*domain, id) != nullptr;
    }

    // Members are destroyed in reverse order, so the session goes before the capture, the
    // environment and the folder it was started with.
    Orvex::Tests::TemporaryFolder folder_;
    Orvex::Tests::ScopedEnvironment environment_;
    ScopedCapture capture_;
    std::unique_ptr<ApplicationSession> session_;
    std::wstring layoutId_;
    std::wstring sceneId_;
    std::shared_ptr<CountingFactory> rist_;
    std::shared_ptr<CountingFactory> srt_;
};

TEST_F(NetworkPreviewTakeOver, TheNewSourceKeepsThePreviewsRunningSessionAndItsCloseStopsNothing)
{
    const std::wstring id = L"rist-preview-1";
    Outcome result = OpenRist(id);
    ASSERT_EQ(result.code, 0u) << Narrow(result.message);
    ASSERT_TRUE(session_->SourceProviderBindingTablesSnapshot().previews.contains(id));
    ASSERT_TRUE(session_->SourceProviderPreviewMarksSnapshot().open.contains(id));
    ASSERT_EQ(rist_->counts->creates, 1);

    result = CreateRist(id, sceneId_);
    ASSERT_EQ(result.code, 0u) << Narrow(result.message);
    EXPECT_TRUE(SourceExists(id));
    SourceProviderBindingTables tables = session_->SourceProviderBindingTablesSnapshot();
    EXPECT_TRUE(tables.running.contains(id));
    EXPECT_FALSE(tables.previews.contains(id));
    const ApplicationSession::SourceProviderPreviewMarks marks = session_->SourceProviderPreviewMarksSnapshot();
    EXPECT_FALSE(marks.open.contains(id));
    // A take-over leaves neither mark behind, unlike an ordinary close, after which the id is
    // still stamped.
    EXPECT_FALSE(marks.stamped.contains(id));
    // The one session the preview opened runs on as the source.
    EXPECT_EQ(rist_->counts->creates, 1);
    // The counts are checked together: stopping the preview and starting a new session would also
    // leave one instance alive, but with two creates and one destroy.
    EXPECT_EQ(rist_->counts->destroys, 0);
    EXPECT_EQ(rist_->counts->instancesAlive, 1);

    // The settings window closing its preview afterwards leaves the source running.
    result = Take(session_->CloseSourceProviderPreviewSource(id));
    EXPECT_EQ(result.code, 0u) << Narrow(result.message);
    // The tables are fetched again because the earlier copy shows the state before the close.
    tables = session_->SourceProviderBindingTablesSnapshot();
    EXPECT_TRUE(tables.running.contains(id));
    EXPECT_EQ(rist_->counts->destroys, 0);
    EXPECT_EQ(rist_->counts->instancesAlive, 1);
    EXPECT_EQ(rist_->counts->creates, 1);
}

TEST_F(NetworkPreviewTakeOver, ARefusedOrFailedCreationLeavesThePreviewOpenAndRunning)
{
    const std::wstring commitFailed = UiMessage(L"native.ApplicationSession.networkPreview.commitFailed");
    const std::wstring srtId = L"srt-preview";
    ASSERT_EQ(Take(session_->OpenSourceProviderPreviewSource(srtId, L"SrtInput", TypeValue(Core::SourceType::SrtInput),
                                                             L"", Settings()))
                  .code,
              0u);
    const std::wstring unregisteredId = L"unregistered-preview";
    // This binding is made directly instead of through the open call, so the id appears among the
    // previews but gets no open mark. It shows that a binding alone is not enough for a take-over.
    Core::SourceDefinitionRecord bare;
    bare.id = unregisteredId;
    bare.provider_key = L"RistInput";
    bare.source_type_value = TypeValue(Core::SourceType::RistInput);
    ASSERT_TRUE(session_->EnsureSourceProviderPreviewRuntimeBindingNoRefresh(bare, {}).Succeeded());
    const std::wstring ristId = L"rist-preview";
    ASSERT_EQ(OpenRist(ristId).code, 0u);

    struct Case
    {
        const char* name;
        std::wstring previewId;
        std::wstring sceneId;
        std::uint32_t code;
        std::wstring message;
    };
    // Each row spoils one thing. The long id has 513 characters, one more than the limit of 512.
    // The last row names a good preview, so only the scene can be the cause, and it fails with
    // code 4 instead of 1.
    const Case cases[] = {
        {"a preview of another input", srtId, sceneId_, 1, commitFailed},
        {"a preview that was never opened", unregisteredId, sceneId_, 1, commitFailed},
        {"an identity longer than 512", std::wstring(513, L'r'), sceneId_, 1, commitFailed},
        {"an unknown scene", ristId, L"no-such-scene", 4, L""},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        const Outcome refused = CreateRist(test.previewId, test.sceneId);
        EXPECT_EQ(refused.code, test.code) << Narrow(refused.message);
        // The code is checked for every row, the text only where the row gives one.
        if (!test.message.empty())
        {
            EXPECT_EQ(refused.message, test.message);
        }
        EXPECT_FALSE(SourceExists(test.previewId));
    }
    // Taken after all four attempts, so one look shows that none of them moved a preview to
    // running or closed it, including the one whose preview was fit to be taken over.
    const SourceProviderBindingTables tables = session_->SourceProviderBindingTablesSnapshot();
    const ApplicationSession::SourceProviderPreviewMarks marks = session_->SourceProviderPreviewMarksSnapshot();
    for (const std::wstring& id : {srtId, unregisteredId, ristId})
    {
        EXPECT_TRUE(tables.previews.contains(id)) << Narrow(id);
        EXPECT_FALSE(tables.running.contains(id)) << Narrow(id);
    }
    EXPECT_TRUE(marks.open.contains(srtId));
    EXPECT_TRUE(marks.open.contains(ristId));
    EXPECT_FALSE(marks.open.contains(unregisteredId));
    EXPECT_EQ(rist_->counts->destroys, 0);
    EXPECT_EQ(srt_->counts->destroys, 0);
}

TEST_F(NetworkPreviewTakeOver, AnIdentityThatIsAlreadyASourceIsRefusedAndOneWithoutPreviewIsTakenAsTheId)
{
    // No preview runs under the id: the source is made under it and adopts nothing.
    const std::wstring id = L"rist-direct";
    Outcome result = CreateRist(id, sceneId_);
    ASSERT_EQ(result.code, 0u) << Narrow(result.message);
    EXPECT_TRUE(SourceExists(id));
    // The pass opened it for the display.
    ASSERT_TRUE(session_->SourceProviderBindingTablesSnapshot().running.contains(id));
    EXPECT_EQ(rist_->counts->creates, 1);

    // The same request now meets an existing source and gets code 3, where an unfit preview gets
    // code 1; the message is the same for both.
    result = CreateRist(id, sceneId_);
    EXPECT_EQ(result.code, 3u);
    EXPECT_EQ(result.message, UiMessage(L"native.ApplicationSession.networkPreview.commitFailed"));
    std::size_t named = 0;
    for (const Core::SourceDefinitionRecord& source : Core().AcquireDomainState()->source_definitions)
    {
        // With a start position of 0, rfind can match only at the beginning, so this is a prefix
        // test. A duplicate saved under a longer name, such as "Contribution 2", would be counted
        // too.
        named += source.name.rfind(L"Contribution", 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(named, 1u);
    EXPECT_EQ(rist_->counts->creates, 1);
}

// A media preview's id is its own: neither a new source nor a provider preview takes it.
TEST_F(NetworkPreviewTakeOver, AMediaPreviewsIdIsNeitherTakenOverNorPreviewedAgain)
{
    // Without sound, so that no audio graph is needed.
    const std::shared_ptr<CountingFactory> video = Replace(L"Video", Core::SourceType::Video);
    const std::filesystem::path clip = folder_.Path() / "clip.mp4";
    // The temporary stream is closed at the end of this statement, so the file is complete on disk
    // before the preview is opened.
    std::ofstream(clip) << "stand-in";
    const std::wstring path = clip.wstring();
    Outcome result = Take(session_->OpenMediaPreviewSource(L"media-1", path, false, false));
    ASSERT_EQ(result.code, 0u) << Narrow(result.message);
    EXPECT_EQ(video->counts->creates, 1);

    result = CreateRist(L"media-1", sceneId_);
    EXPECT_EQ(result.code, 3u);
    EXPECT_EQ(result.message, UiMessage(L"native.ApplicationSession.networkPreview.commitFailed"));
    EXPECT_FALSE(SourceExists(L"media-1"));

    result = OpenRist(L"media-1");
    EXPECT_EQ(result.code, 3u);
    // A count of zero shows that the refusal came before the provider was asked for a session.
    EXPECT_EQ(rist_->counts->creates, 0);
    EXPECT_EQ(session_->MediaPreviewIds(), std::vector<std::wstring>{L"media-1"});

    ASSERT_TRUE(session_->CloseMediaPreviewSource(L"media-1").Succeeded());
    EXPECT_EQ(video->counts->instancesAlive, 0);
    EXPECT_EQ(OpenRist(L"media-1").code, 0u) << "the id is free again";
}

TEST_F(NetworkPreviewTakeOver, AClosedPreviewStopsOnceAndClosingItAgainDoesNothing)
{
    const std::wstring id = L"rist-preview-closed";
    ASSERT_EQ(OpenRist(id).code, 0u);
    // Opening it again with the same settings keeps its session.
    ASSERT_EQ(OpenRist(id).code, 0u);
    EXPECT_EQ(rist_->counts->creates, 1);

    // The first round really closes the preview; the second must return the same success and leave
    // the destroy count at 1, not raise it to 2.
    for (int close = 0; close < 2; ++close)
    {
        SCOPED_TRACE(close);
        const Outcome closed = Take(session_->CloseSourceProviderPreviewSource(id));
        EXPECT_EQ(closed.code, 0u) << Narrow(closed.message);
        EXPECT_EQ(rist_->counts->destroys, 1);
        EXPECT_EQ(rist_->counts->instancesAlive, 0);
        EXPECT_FALSE(session_->SourceProviderBindingTablesSnapshot().previews.contains(id));
        const ApplicationSession::SourceProviderPreviewMarks marks = session_->SourceProviderPreviewMarksSnapshot();
        EXPECT_FALSE(marks.open.contains(id));
        EXPECT_TRUE(marks.stamped.contains(id));
    }
    // A closed preview is no longer one a source could take over.
    const Outcome created = CreateRist(id, sceneId_);
    ASSERT_EQ(created.code, 0u) << Narrow(created.message);
    // The first session ended with the close, so the source gets a new one: one create for the two
    // opens and one for the source make 2.
    EXPECT_EQ(rist_->counts->creates, 2);

    const Outcome empty = Take(session_->CloseSourceProviderPreviewSource(L""));
    EXPECT_EQ(empty.code, 1u);
    EXPECT_EQ(empty.message, L"Source preview close request is incomplete.");
}

TEST_F(NetworkPreviewTakeOver, OpeningRefusesIncompleteOrUnfitPreviews)
{
    struct Case
    {
        const char* name;
        std::wstring previewId;
        std::wstring providerKey;
        std::uint32_t sourceType;
        std::uint32_t code;
        std::wstring message;
    };
    const std::uint32_t rist = TypeValue(Core::SourceType::RistInput);
    // The rows differ in the check they fail: missing fields and a type that does not fit the
    // provider give code 1, an unregistered provider key gives code 4. In the last row the key is
    // registered, so only the type can be at fault.
    const Case cases[] = {
        {"no id", L"", L"RistInput", rist, 1, L"Source preview settings are incomplete."},
        {"no provider", L"p", L"", rist, 1, L"Source preview settings are incomplete."},
        // The runtime's text filter keeps the word "provider" from the user.
        {"an unknown provider", L"p", L"NoSuchInput", rist, 4, L"Request could not be completed."},
        {"another type", L"p", L"RistInput", TypeValue(Core::SourceType::SrtInput), 1,
         L"Source preview type is not valid."},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        const Outcome refused =
            Take(session_->OpenSourceProviderPreviewSource(test.previewId, test.providerKey, test.sourceType, L"", {}));
        EXPECT_EQ(refused.code, test.code);
        EXPECT_EQ(refused.message, test.message);
    }
    // Checked once after all rows: a refused open must leave neither a mark nor a binding.
    EXPECT_TRUE(session_->SourceProviderPreviewMarksSnapshot().open.empty());
    EXPECT_TRUE(session_->SourceProviderBindingTablesSnapshot().previews.empty());

    // TearDown removes the display and calls BeginDestroy again after this, so both calls must
    // accept a session that is already shutting down.
    session_->BeginDestroy();
    // The id, key, type and settings are ones that open well in other tests, so code 7 comes from
    // the shutdown alone.
    const Outcome closing = OpenRist(L"late");
    EXPECT_EQ(closing.code, 7u);
    EXPECT_EQ(closing.message, L"Source preview is shutting down.");
    EXPECT_EQ(rist_->counts->creates, 0);
}

} // namespace
