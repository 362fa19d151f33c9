// Motion graphics sources opened by a running session's source synchronization get the
// session's services: a motion template bound to a data source reads that source's table
// of its collection and draws it, a platform chat source gets the chat adapter, every
// motion source the live caption store, and a camera grid the transition presets and its
// sink factory. The real providers run behind a recorder that keeps what they were given.

#include "support/source_sync_fixtures.h"

#include "runtime/core/CoreSession.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/guest/GuestSession.h"
#include "runtime/integrations/IntegrationsSession.h"
#include "runtime/media/providers/SourceIdentityTexts.h"
#include "runtime/media/providers/SourceProviderCatalog.h"
#include "runtime/motion/library/MotionTemplateLibraryPaths.h"
#include "runtime/motion/packages/MotionTemplatePackageWriter.h"
#include "runtime/motion/session/MotionSession.h"
#include "runtime/motion/vocabulary/MotionElementVocabulary.h"
#include "runtime/motionsources/MotionGraphicsGpuFrameRenderer.h"
#include "runtime/motionsources/MotionGraphicsSourceProviderInstance.h"
#include "runtime/motionsources/MotionGraphicsSourceProviders.h"
#include "runtime/motionsources/PlatformChatSourceProvider.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/ApplicationSessionSourceBindings.h"
#include "tests/motion/support/MotionPackageFixtures.h"
#include "tests/session/support/session_test_support.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace
{

using namespace Orvex::Native;
using namespace SourceSyncFixtures;
using namespace OrvexSessionTest;
namespace P = Orvex::Native::Runtime::Providers;
namespace M = Orvex::Native::Motion;
namespace S = Orvex::Native::Motion::Sources;

// What the session handed one source's provider.
struct Handed
{
    // The collection named by the source record that reached the provider, kept to show that the
    // source was opened in the session's collection.
    std::wstring collectionId;
    // The service pointers are borrowed from the creation context and are null when the session
    // handed nothing over. They may be used just as long as the session or the test's binding
    // keeps the services alive.
    const P::ISourceProviderDataSource* data = nullptr;
    const P::ISourceProviderPlatformChatSource* chat = nullptr;
    const P::ISourceProviderLiveCaptionSource* captions = nullptr;
    P::ISourceProviderTransitionPresetSource* presets = nullptr;
    P::ISourceProviderVideoSinkFactory* sinks = nullptr;
    // Borrowed from the unique_ptr that the recorder returns to its caller. It must not be used
    // after that source's provider session has been destroyed.
    P::ISourceProviderInstance* instance = nullptr;
    const P::ISourceProviderAudioMeterSource* meters = nullptr;
};

struct HandedLog
{
    // Guards bySource, which CreateProvider writes and HandedTo reads. Both lock it for the map
    // access alone.
    std::mutex mutex;
    // Keyed by source id. A source that is created again replaces its earlier entry, so a lookup
    // gives the latest creation.
    std::map<std::wstring, Handed> bySource;
};

// Stands in front of a real provider: every call goes to it, and a creation is noted.
class Recorder final : public P::ISourceProviderFactory
{
public:
    // Shares the log with the fixture, so the entries stay readable for as long as either side
    // holds it.
    Recorder(std::shared_ptr<P::ISourceProviderFactory> real, std::shared_ptr<HandedLog> log)
        : real_(std::move(real)), log_(std::move(log))
    {
    }
    P::SourceProviderCatalogEntry DescribeProvider() const override { return real_->DescribeProvider(); }
    P::SourceProviderResult ValidateSettings(const P::SourceProviderCreateContext& context) const override
    {
        return real_->ValidateSettings(context);
    }
    std::unique_ptr<P::ISourceProviderInstance> CreateProvider(const P::SourceProviderCreateContext& context) override
    {
        // The real provider is created before the lock is taken, so its own work does not run
        // while the log is held.
        std::unique_ptr<P::ISourceProviderInstance> instance = real_->CreateProvider(context);
        std::lock_guard lock(log_->mutex);
        // The values are assigned by position and must follow the order of the fields in Handed.
        // The instance comes before the audio meters, although it is the one value that is not
        // taken from the context.
        log_->bySource[context.source.id] = {context.source.collection_id,
                                             context.dataSource,
                                             context.platformChatSource,
                                             context.liveCaptionSource,
                                             context.transitionPresetSource,
                                             context.videoSinkFactory,
                                             instance.get(),
                                             context.audioMeterSource};
        return instance;
    }

private:
    std::shared_ptr<P::ISourceProviderFactory> real_;
    std::shared_ptr<HandedLog> log_;
};

Core::SettingValue TextValue(const wchar_t* text)
{
    return Core::SettingValue::Text(text);
}

// The template "board": one text element showing the field "team".
void InstallBoard()
{
    // Starts from the shared layer document and replaces its data fields with the single field
    // "team". The text element is added to the nodes that are already there.
    M::MotionTemplateDocumentSnapshot document = Orvex::Tests::LayerDocument();
    M::MotionTemplateDocumentDataFieldRecord team;
    team.Id = L"id-team";
    team.Key = L"team";
    team.Name = L"team";
    team.Kind = L"Text";
    // Differs from both names in the test's table, so text drawn from this default cannot be
    // mistaken for a row that was read.
    team.DefaultValue = L"template text";
    document.DataFields = {team};
    M::MotionTemplateDocumentNodeRecord text = Orvex::Tests::ImageElement(L"team-text", L"", L"Text");
    text.Width = 400;
    text.Height = 60;
    text.Properties = M::DefaultElementProperties(L"Text", 400, 60);
    // The element is bound by the field's id, "id-team". Source settings address the same field by
    // its key instead, as in "field.team", so the two texts are not interchangeable.
    text.DataFieldId = L"id-team";
    document.Nodes.push_back(text);
    // The library root depends on the environment, so SetUp must point HOME and XDG_DATA_HOME at
    // the temporary folder before calling this. Otherwise the package would be written outside the
    // test's folder.
    const std::filesystem::path folder = *M::MotionTemplateLibraryRoot() / L"Motion Graphic";
    std::filesystem::create_directories(folder);
    // The id "board" given here is the value that the sources put in their templateId setting.
    ASSERT_FALSE(M::Packages::WriteDocumentPackage(folder / L"Board.orvextemplet", document, L"Board", L"board",
                                                   Orvex::Tests::FakePreview())
                     .Failed());
}

// Runs a session with real motion providers over a temporary folder. SetUp starts the session,
// installs the template, puts a recorder in front of three providers and prepares a hand-built
// workspace. A test then adds sources with Show, runs a synchronization with Pass and looks up
// what each provider was given with HandedTo, or opens a source directly through the catalog.
class MotionSourceServices : public testing::Test
{
protected:
    static constexpr std::uint64_t kProgramDisplay = 1;

    void SetUp() override
    {
        // Set before the session is built and before the template library is used, so both work
        // below the temporary folder.
        environment_.Set("HOME", folder_.Path().string());
        environment_.Set("XDG_DATA_HOME", (folder_.Path() / "data").string());
        // Each call adds the rows for one more part of the session. The assertions after
        // construction check the core, graphics, motion, integrations and provider parts, which
        // the rest of SetUp and the tests dereference.
        Runtime::ApplicationSessionTables tables = CoreAndGraphicsRows();
        Runtime::AppendMotionSessionRows(tables);
        Runtime::AppendIntegrationsSessionRows(tables);
        Runtime::AppendSourceProviderSessionRows(tables);
        Runtime::AppendGuestSessionRows(tables);
        session_ = std::make_unique<Runtime::ApplicationSession>(std::vector<std::wstring>{DatabaseArgument(folder_)},
                                                                 std::move(tables));
        ASSERT_NE(session_->CoreSession(), nullptr);
        ASSERT_NE(session_->GraphicsSession(), nullptr);
        ASSERT_NE(session_->MotionSession(), nullptr);
        ASSERT_NE(session_->IntegrationsSession(), nullptr);
        ASSERT_NE(session_->SourceProviders(), nullptr);
        ASSERT_TRUE(CompleteShowSetup(*session_->CoreSession()));
        // The hand-built workspace must use the id of the session's own active collection. Data
        // sources are looked up by collection, so a made-up id would leave the template without
        // its table.
        collection_ = Core::ActiveCollectionId(*session_->CoreSession()->AcquireDomainState());
        ASSERT_FALSE(collection_.empty());

        // The package has to be on disk before the catalog is refreshed, as the refresh is what
        // makes "board" known to the motion session.
        InstallBoard();
        ASSERT_FALSE(session_->MotionSession()->RefreshTemplateCatalog().Failed());

        // The factories get this renderer by raw pointer or reference and do not own it. TearDown
        // therefore destroys the session, with its providers, while the renderer still exists.
        renderer_ = std::make_unique<Runtime::MotionGraphicsGpuFrameRenderer>(*session_->GraphicsSession());
        M::MotionSession& motion = *session_->MotionSession();
        P::SourceProviderCatalog& catalog = *session_->SourceProviders();
        // Three keys are replaced. Two of them share one factory class and differ in the provider
        // kind they pass, while the chat has a factory of its own.
        const std::pair<const wchar_t*, std::shared_ptr<P::ISourceProviderFactory>> real[] = {
            {L"MotionTemplate", std::make_shared<S::MotionGraphicsSourceProviderFactory>(
                                    S::MotionGraphicsProviderKind::MotionTemplate, &motion, renderer_.get())},
            {L"DynamicCameraGrid", std::make_shared<S::MotionGraphicsSourceProviderFactory>(
                                       S::MotionGraphicsProviderKind::DynamicCameraGrid, &motion, renderer_.get())},
            {L"PlatformChat", std::make_shared<S::PlatformChatSourceProviderFactory>(motion, *renderer_)},
        };
        for (const auto& [key, factory] : real)
        {
            // The session has already registered a provider under this key, as the successful
            // removal shows. It is taken out first so that the recorder can stand under the same
            // key.
            ASSERT_TRUE(catalog.UnregisterProvider(key).Succeeded()) << Narrow(key);
            // The recorder describes itself with the real provider's entry, so it registers under
            // the key that was just freed.
            ASSERT_TRUE(catalog.RegisterProvider(std::make_shared<Recorder>(factory, log_)).Succeeded());
        }

        // The hand-built workspace stands in the real collection, shown through an output.
        for (Core::CollectionRecord& collection : workspace_.domain.collections)
        {
            collection.id = collection_;
        }
        for (Core::LayoutRecord& layout : workspace_.domain.layouts)
        {
            layout.collection_id = collection_;
        }
        for (Core::SceneRecord& scene : workspace_.domain.scenes)
        {
            scene.collection_id = collection_;
        }
        // The layout names this profile by the id "out", so the text must be the same in both
        // places.
        Core::OutputProfileRecord& profile = workspace_.domain.output_profiles.emplace_back();
        profile.id = L"out";
        profile.collection_id = collection_;
        workspace_.domain.layouts[0].destination_profile_ids = {L"out"};

        // An output profile alone demands its sources without making them primary, and a
        // source that is not primary draws only when it is opened. A display showing the
        // program makes them primary, so their producers draw every frame and a table that
        // is fetched after the source opened still reaches the picture.
        Runtime::SourceDemandDisplayEntry display;
        display.displayKind = 4;
        display.demandsSources = true;
        display.feed.kind = 2;
        display.feed.layoutId = workspace_.domain.layouts[0].id;
        // The display is registered under a number that TearDown uses again to remove it.
        session_->SetSourceDemandDisplay(kProgramDisplay, display);
    }

    void TearDown() override
    {
        // TearDown also runs after a fatal failure in SetUp, when the session may not have been
        // created.
        if (session_)
        {
            // The display is withdrawn first, then the session is told to shut down, and after
            // that it is destroyed. This happens before the members go, so the workspace, the log
            // and the folder are still there.
            session_->RemoveSourceDemandDisplay(kProgramDisplay);
            session_->BeginDestroy();
            session_.reset();
        }
    }

    // Cuts each wide character to one byte, which is enough for the ASCII ids and messages printed
    // on failure. It is not a conversion for general text.
    static std::string Narrow(std::wstring_view text) { return std::string(text.begin(), text.end()); }

    void Show(const std::wstring& id, Core::SourceType type, const std::wstring& key,
              std::vector<Core::SourceSettingRecord> settings)
    {
        Core::SourceDefinitionRecord& source = workspace_.AddSource(id, type, key, std::move(settings));
        // SetUp moved the collections, layouts and scenes that existed at the time. A source added
        // later has to be given the real collection here, or its binding would look in the wrong
        // one.
        source.collection_id = collection_;
        // The item id is derived from the source id, so "grid" is placed as "item-grid" and
        // different sources do not collide.
        workspace_.Place(L"item-" + id, L"program", id);
    }

    Runtime::RuntimeResult Pass()
    {
        // The list is emptied so that it reports this pass alone.
        failed_.clear();
        Runtime::SourceSyncPassInputs inputs;
        // The inputs hold plain pointers to the fixture's workspace. They are filled anew for each
        // pass, so sources added with Show since the last one are included.
        inputs.domain = &workspace_.domain;
        inputs.studioTransition = &workspace_.studio;
        inputs.presentationFlags = &workspace_.presentation;
        inputs.syncGeneration = 1;
        inputs.spotlightRoutes = &workspace_.routes;
        return session_->SyncSourceProviderSessions(inputs, &failed_);
    }

    // Returns a copy made under the lock, so the caller can read it without holding the log. An
    // empty result means that no provider was created for this source through a recorder.
    std::optional<Handed> HandedTo(const std::wstring& id)
    {
        std::lock_guard lock(log_->mutex);
        const auto found = log_->bySource.find(id);
        return found == log_->bySource.end() ? std::nullopt : std::optional<Handed>(found->second);
    }

    // Members are destroyed in reverse order. Being first, the folder is removed last, after the
    // environment has been restored and the session's files are no longer in use.
    Orvex::Tests::TemporaryFolder folder_;
    Orvex::Tests::ScopedEnvironment environment_;
    ScopedCapture capture_;
    std::unique_ptr<Runtime::ApplicationSession> session_;
    std::unique_ptr<Runtime::MotionGraphicsGpuFrameRenderer> renderer_;
    std::shared_ptr<HandedLog> log_ = std::make_shared<HandedLog>();
    std::wstring collection_;
    Workspace workspace_;
    std::vector<std::wstring> failed_;
};

TEST_F(MotionSourceServices, RunningSourcesReadTheSessionsDataChatCaptionAndGridServices)
{
    const std::filesystem::path table = folder_.Path() / "teams.csv";
    // The stream is a temporary and closes at the end of this statement, so the whole table is on
    // disk before the data source is saved. The first line names the column, leaving two data
    // rows.
    std::ofstream(table) << "team\nReds\nBlues\n";
    Integrations::DataSourceDefinition definition;
    definition.collectionId = collection_;
    definition.name = L"Teams";
    definition.kind = Integrations::DataSourceKind::Csv;
    definition.path = table;
    Integrations::DataSourceSnapshot created;
    // The saved record carries the id that the template's binding needs, so the data source must
    // be created before the board source is shown.
    ASSERT_TRUE(session_->IntegrationsSession()->UpsertDataSource(definition, &created).Succeeded());
    const std::wstring dataSourceId = created.definition.id;

    // Rows count from zero: row 0 is Reds and row 1 is Blues. Choosing row 1 makes the result
    // differ from a reader that just takes the first row.
    Show(L"board", Core::SourceType::MotionTemplate, L"MotionTemplate",
         {Setting(L"templateId", TextValue(L"board")), Setting(L"field.team", TextValue(L"")),
          Setting(L"dataSource.mode", TextValue(L"dataBinding")),
          Setting(L"dataBinding.sourceId", Core::SettingValue::Text(dataSourceId)),
          Setting(L"dataBinding.row", TextValue(L"1"))});
    Show(L"chat", Core::SourceType::PlatformChat, L"PlatformChat", {Setting(L"templateId", TextValue(L"board"))});
    Show(L"grid", Core::SourceType::DynamicCameraGrid, L"DynamicCameraGrid", {});

    // One pass opens all three sources. A failure of a single source is reported in failed_, so
    // both the result and the list are checked.
    const Runtime::RuntimeResult passed = Pass();
    ASSERT_TRUE(passed.Succeeded()) << Narrow(passed.message);
    EXPECT_TRUE(failed_.empty()) << Narrow(failed_.empty() ? L"" : failed_.front());

    const std::optional<Handed> board = HandedTo(L"board");
    ASSERT_TRUE(board);
    EXPECT_EQ(board->collectionId, collection_);
    ASSERT_NE(board->data, nullptr);
    // Compares addresses: the provider must hold the session's own caption store, not another one
    // with equal content.
    EXPECT_EQ(board->captions, session_->LiveCaptionStore().get());
    P::SourceProviderDataSourceSnapshot read;
    bool changed = false;
    // Asks the service directly, with the collection and id that the binding uses. The result is
    // true as soon as the data source is known, even before its table has rows.
    ASSERT_TRUE(board->data->TryGetDataSource(collection_, dataSourceId, 0, read, changed));
    EXPECT_TRUE(changed);
    // The session's worker fetches the file after the data source was saved, so the table
    // may still be empty here.
    EXPECT_TRUE(Eventually(
        [&]
        {
            // The call, the change flag and the row count must all hold in the same attempt. The
            // lambda writes to the outer variables, so the message after a timeout shows the count
            // from the last attempt.
            return board->data->TryGetDataSource(collection_, dataSourceId, 0, read, changed) && changed &&
                   read.rows.size() == 2u;
        }))
        << read.rows.size();

    // The running template draws row 1 of the table it reads through the session.
    auto* instance = dynamic_cast<S::MotionGraphicsSourceProviderInstance*>(board->instance);
    // The recorder kept the interface. The cast gives access to the running motion instance and
    // returns null if another kind of provider was created.
    ASSERT_NE(instance, nullptr);
    const auto drawnTeam = [&]
    {
        // The shared pointer keeps this snapshot alive through the loop, even if the instance
        // publishes a newer one meanwhile.
        const std::shared_ptr<const M::MotionDesignerRenderSnapshot> snapshot = instance->CurrentSnapshot();
        if (snapshot)
        {
            for (const auto& element : snapshot->Elements)
            {
                if (element.Id == L"team-text")
                {
                    return element.Text;
                }
            }
        }
        // No snapshot yet and no such element give the same empty text, so the polling below
        // simply tries again.
        return std::wstring();
    };
    // Drawing follows the fetch at its own pace, so the picture is polled. "template text" would
    // mean that no row was applied, and "Reds" that row 0 was used.
    EXPECT_TRUE(Eventually([&] { return drawnTeam() == L"Blues"; })) << Narrow(drawnTeam());

    const std::optional<Handed> chat = HandedTo(L"chat");
    ASSERT_TRUE(chat);
    ASSERT_NE(chat->chat, nullptr);
    P::SourceProviderPlatformChatSnapshot message;
    bool broadcast = false;
    // An unknown chat id answers false, which shows that the adapter can be called without a
    // connected platform.
    EXPECT_FALSE(chat->chat->TryGetPlatformChatMessage(L"no-such-chat", 0, message, changed, broadcast));

    const std::optional<Handed> grid = HandedTo(L"grid");
    ASSERT_TRUE(grid);
    // A camera grid needs two services that the board and chat checks do not look at: the presets
    // for its transitions and the factory that makes further video sinks.
    EXPECT_NE(grid->presets, nullptr);
    EXPECT_NE(grid->sinks, nullptr);
    EXPECT_EQ(grid->captions, session_->LiveCaptionStore().get());
    // This session runs no audio mix: the meters are handed over and answer empty.
    ASSERT_NE(grid->meters, nullptr);
    P::SourceProviderAudioMeterSnapshot master;
    EXPECT_FALSE(grid->meters->TryGetMasterMeter(master));
}

// The guest room adapter the session attaches over its guest session: a camera grid
// opened through the session's catalog lays out the room's On Screen host input with its
// camera.
TEST_F(MotionSourceServices, ACameraGridLaysOutTheGuestRoomThroughTheAdapter)
{
    // A guest session of the test's own, separate from the one inside the application session, so
    // that its room can be configured freely. The adapter reads from it, so it is declared first
    // and outlives the binding.
    Guest::GuestSession guest;
    ASSERT_TRUE(guest.Start({}).Succeeded());
    Guest::GuestRoomRecord room;
    room.id = L"room";
    room.name = L"Room";
    room.roomCode = L"room-code";
    // The host input uses the camera mode and names the camera "usb-1". The id expected in the
    // grid slot is derived from that same camera name further down.
    Guest::GuestHostInputRecord desk;
    desk.id = L"desk";
    desk.name = L"Desk";
    desk.videoFeedMode = L"camera";
    desk.cameraId = L"usb-1";
    // The room is stored under the fixture's collection, which the grid source below also names.
    // With two different collections the grid would not find its host input.
    ASSERT_TRUE(guest.ReplaceConfiguration(collection_, {room}, {}, {desk}, true, true, 100.0).Succeeded());

    // The started runtime's own guest session reaches every source's binding.
    ASSERT_NE(session_->ActiveGuestSession(), nullptr);
    Runtime::SourceProviderRuntimeBinding attached;
    // Checks the session's full attachment on a binding used for nothing else. The grid is opened
    // with the second binding, which reads from the test's own guest session.
    session_->AttachIntegrationAdapters(attached);
    EXPECT_NE(attached.guestParticipantSource, nullptr);

    Runtime::SourceProviderRuntimeBinding binding;
    session_->AttachGuestParticipantAdapter(binding, nullptr);
    EXPECT_EQ(binding.guestParticipantSource, nullptr) << "no guest session, no adapter";
    // The same binding is used again after the null case, so the adapter found now can come from
    // this call alone.
    session_->AttachGuestParticipantAdapter(binding, &guest);
    ASSERT_NE(binding.guestParticipantSource, nullptr);
    // The sink is made for the source id "grid", the same id the source record and the later
    // catalog calls use.
    binding.videoSink = session_->GraphicsSession()->CreateSourceVideoSink(L"grid", 2);
    binding.videoSinkFactory = std::make_shared<Runtime::SourceProviderVideoSinkFactory>(session_->GraphicsSession());

    // The source is described by hand and passed straight to the catalog, so neither a stored
    // record nor a synchronization pass is involved.
    Core::SourceDefinitionRecord source;
    source.id = L"grid";
    source.name = L"Grid";
    source.collection_id = collection_;
    // The key and the type value name the same provider in two forms and have to agree. The key is
    // the one whose factory SetUp replaced with a recorder.
    source.provider_key = L"DynamicCameraGrid";
    source.source_type_value = static_cast<std::uint32_t>(Core::SourceType::DynamicCameraGrid);
    P::SourceProviderRuntimeRenderContext context;
    context.hasLayout = true;
    context.layoutId = L"main";
    context.frameId = L"main-out";
    context.frameRateNumerator = 30;
    context.frameRateDenominator = 1;
    P::SourceProviderSessionSnapshot created;
    P::SourceProviderCatalog& catalog = *session_->SourceProviders();
    // The catalog receives raw pointers to the sinks, the factory and the guest adapter. The
    // binding owns them and must stay alive until DestroySession has finished.
    const P::SourceProviderResult opened = catalog.CreateSession(
        source, {}, binding.videoSink.get(), nullptr, created, context, nullptr, binding.videoSinkFactory.get(),
        nullptr, nullptr, nullptr, binding.guestParticipantSource.get());
    ASSERT_TRUE(opened.Succeeded()) << Narrow(opened.message);
    // Opening creates the provider and activating it for live view comes second, so the layout is
    // awaited after this call.
    ASSERT_TRUE(catalog.ActivateSession(L"grid", P::kSourceProviderLiveView).Succeeded());

    const std::optional<Handed> grid = HandedTo(L"grid");
    ASSERT_TRUE(grid);
    auto* instance = dynamic_cast<S::MotionGraphicsSourceProviderInstance*>(grid->instance);
    ASSERT_NE(instance, nullptr);
    // The slot shows the host input's camera under the id the adapter routes it by.
    const std::wstring camera = Runtime::GuestHostRawCameraSourceId(L"usb-1");
    // Asks for exactly one slot before reading its content, so an empty grid is not indexed and an
    // extra slot does not pass. A snapshot that has not been published yet counts as not ready.
    const auto laidOut = [&]
    {
        const std::shared_ptr<const M::MotionDesignerRenderSnapshot> snapshot = instance->CurrentSnapshot();
        return snapshot && snapshot->CameraGridSlots.size() == 1 && snapshot->CameraGridSlots[0].ContentId == camera;
    };
    EXPECT_TRUE(Eventually(laidOut));
    // Ends the provider before the binding and the guest session go out of scope, since it holds
    // pointers into both. The wait is limited to 30 seconds, so a provider that does not stop
    // fails the test.
    EXPECT_TRUE(catalog.DestroySession(L"grid", std::chrono::seconds(30)).Succeeded());
}

} // namespace
