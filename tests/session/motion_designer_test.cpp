// The motion designer on a running session: the surface's format resolved from the
// designer settings and handed to documents, and the canvas's hover cache, drags and
// nudges.

#include "runtime/core/CoreSession.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/core/persistence/PersistenceSession.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/graphics/renderstate/MotionDesignerRecords.h"
#include "runtime/integrations/IntegrationsSession.h"
#include "runtime/motion/library/MotionTemplateLibrary.h"
#include "runtime/session/ApplicationSessionMotionDocumentFrames.h"
#include "runtime/motion/document/MotionTemplateDocument.h"
#include "runtime/motion/session/MotionDesignerCanvas.h"
#include "runtime/motion/session/MotionSession.h"
#include "runtime/session/ApplicationSession.h"
#include "tests/session/support/session_test_support.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cwctype>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{

using namespace Orvex::Native::Runtime;
using namespace OrvexSessionTest;
namespace Core = Orvex::Native::Core;
namespace Motion = Orvex::Native::Motion;
namespace Graphics = Orvex::Native::Graphics;
namespace Integrations = Orvex::Native::Integrations;

// Runs a real session on a database in a temporary folder, with the core, graphics and motion rows
// plus those a derived suite adds. Tests change the document through Command and read the outcome
// from a fresh Document snapshot.
class MotionDesignerFixture : public ::testing::Test
{
protected:
    // Rows a suite needs beside the core, graphics and motion areas.
    virtual void AddRows(ApplicationSessionTables&) {}
    void SetUp() override
    {
        // Set before the session exists, so data looked up during its start is kept inside the
        // temporary folder.
        environment_.Set("XDG_DATA_HOME", (folder_.Path() / "data").string());
        ApplicationSessionTables tables = CoreAndGraphicsRows();
        AppendMotionSessionRows(tables);
        // The hook runs before the tables are moved into the session; rows added later would not
        // reach it.
        AddRows(tables);
        session_ = std::make_unique<ApplicationSession>(std::vector<std::wstring>{DatabaseArgument(folder_)},
                                                        std::move(tables));
        // Later helpers use these two pointers without checking them, so a session lacking either
        // area stops the test here.
        ASSERT_NE(session_->CoreSession(), nullptr);
        ASSERT_NE(session_->MotionSession(), nullptr);
    }
    void TearDown() override
    {
        // The session is told to shut down while it is still a complete object, and only then
        // destroyed. Keep the two steps in this order.
        session_->BeginDestroy();
        session_.reset();
    }
    // Fills in just the kind, target and value. Commands that need an Argument, such as saving to
    // a path, are built by hand in the tests.
    RuntimeResult Command(std::uint32_t kind, std::wstring target = {}, std::wstring value = {})
    {
        Motion::MotionTemplateDocumentCommand command;
        command.Kind = kind;
        command.TargetId = std::move(target);
        command.Value = std::move(value);
        return session_->ExecuteMotionTemplateDocumentCommand(command);
    }
    // Returns a copy, so a snapshot taken before a command does not show that command's effect;
    // call it again after each change.
    Motion::MotionTemplateDocumentSnapshot Document() { return session_->MotionSession()->DocumentSnapshot(); }

    // The members are destroyed in reverse order, so the folder outlives the session, the capture
    // and the environment changes.
    Orvex::Tests::TemporaryFolder folder_;
    Orvex::Tests::ScopedEnvironment environment_;
    ScopedCapture capture_;
    std::unique_ptr<ApplicationSession> session_;
};

// Adds nothing to the fixture; it exists because TEST_F takes the suite name from the class.
class MotionDesignerSurface : public MotionDesignerFixture
{
};

TEST_F(MotionDesignerSurface, DefaultSettingsResolveIntoAuthoringSettings)
{
    const auto stored = session_->MotionDesignerSurfaceRenderSettingsSnapshot();
    // The snapshot is an optional, empty when the settings do not resolve, so it has to be checked
    // before any field is read.
    ASSERT_TRUE(stored.has_value());
    EXPECT_TRUE(stored->Valid);
    EXPECT_EQ(stored->AudioSampleRate, 48000u);
    EXPECT_EQ(stored->AudioChannelCount, 2u);
    EXPECT_EQ(stored->AudioBitrateKbps, 160u);
    EXPECT_EQ(stored->CodecVideoEncoder, L"h264_hardware");
    EXPECT_EQ(stored->CodecAudioEncoder, L"aac");
    EXPECT_EQ(stored->FrameType, L"Progressive");
    EXPECT_EQ(stored->PixelFormat, 4u);
    EXPECT_EQ(stored->ColorSpace, 3u);
    EXPECT_EQ(stored->ColorRange, 1u);
    EXPECT_EQ(stored->TransferFunction, 1u);
    EXPECT_EQ(stored->SdrWhiteLevelNits, 300u);
    EXPECT_EQ(stored->HdrNominalPeakLevelNits, 1000u);
    EXPECT_FALSE(stored->HdrEnabled);
    EXPECT_EQ(stored->ResizePolicy, 4u);
    EXPECT_EQ(stored->ScaleQuality, 1u);
    // Size and video bitrate are only required to be non-zero, so the default preset may change
    // them without breaking the test.
    EXPECT_GT(stored->OutputWidth, 0u);
    EXPECT_GT(stored->VideoBitrateKbps, 0u);

    // The authoring settings given to documents have to repeat what the surface resolved, so they
    // are compared with stored and not with fixed numbers.
    const Motion::MotionTemplateAuthoringRenderSettings authoring =
        session_->MotionTemplateAuthoringRenderSettingsFromDesignerSurface();
    EXPECT_TRUE(authoring.Configured);
    EXPECT_EQ(authoring.OutputWidth, stored->OutputWidth);
    EXPECT_EQ(authoring.FrameRateNumerator, stored->FrameRateNumerator);
    EXPECT_EQ(authoring.CodecAudioEncoder, L"aac");

}

TEST_F(MotionDesignerSurface, BlankSettingLeavesNoFormatAndTheApplyFails)
{
    // The frame type setting only takes its listed options, so a blank preset id stands
    // for a blank setting.
    ASSERT_TRUE(
        session_->CoreSession()->SetSettingValue(L"designer.codecProfileId", Core::SettingValue::Text(L"   ")).Succeeded());
    // The surface keeps its resolved settings, so the tests refresh it after each settings change
    // before looking at the outcome.
    session_->RefreshMotionDesignerSurfaceRenderSettings();
    // One blank id empties the whole format: there is no partly filled snapshot, and the authoring
    // settings derived from it are not configured.
    EXPECT_FALSE(session_->MotionDesignerSurfaceRenderSettingsSnapshot().has_value());
    EXPECT_FALSE(session_->MotionTemplateAuthoringRenderSettingsFromDesignerSurface().Configured);
    // With no format to give, applying reports an error instead of quietly leaving the document
    // without one.
    const RuntimeResult applied = session_->ApplyMotionTemplateAuthoringRenderSettingsIfMissing();
    EXPECT_EQ(applied.code, RuntimeCode::InvalidArgument);
    EXPECT_EQ(applied.message, L"Motion template designer render settings are incomplete.");

    // A video preset id naming an audio preset is a miss as well.
    ASSERT_TRUE(session_->CoreSession()
                    ->SetSettingValue(L"designer.codecProfileId", Core::SettingValue::Text(L"codec-h264-aac-live"))
                    .Succeeded());
    // The codec profile was made valid again just above, so the video preset id is the only thing
    // that can stop the format from resolving now.
    ASSERT_TRUE(session_->CoreSession()
                    ->SetSettingValue(L"designer.videoPresetId",
                                      Core::SettingValue::Text(L"audio-default-aac-48khz-stereo-160k"))
                    .Succeeded());
    session_->RefreshMotionDesignerSurfaceRenderSettings();
    EXPECT_FALSE(session_->MotionDesignerSurfaceRenderSettingsSnapshot().has_value());
    ASSERT_TRUE(session_->CoreSession()
                    ->SetSettingValue(L"designer.videoPresetId", Core::SettingValue::Text(L"video-designer-hd30"))
                    .Succeeded());
    session_->RefreshMotionDesignerSurfaceRenderSettings();
    // The format returns once both ids are valid, so an earlier miss does not stick.
    EXPECT_TRUE(session_->MotionDesignerSurfaceRenderSettingsSnapshot().has_value());
}

// Adds helpers for tests that act on one selected element of the open document.
class MotionDesignerCanvas : public MotionDesignerFixture
{
protected:
    // The open document with one selected element.
    std::wstring SelectedElement()
    {
        // Command 5 adds an element and leaves it selected, which is how its id can be read from
        // the next snapshot. EXPECT is used because ASSERT cannot appear in a function that
        // returns a value.
        const RuntimeResult added = Command(5);
        EXPECT_TRUE(added.Succeeded()) << std::string(added.message.begin(), added.message.end());
        return Document().SelectedNodeId;
    }
    // The pointer leads into the document passed in. With a temporary Document() it is valid only
    // until the end of that full expression, so callers read a field or copy the record at once.
    // An unknown id gives null.
    const Motion::MotionTemplateDocumentNodeRecord* Node(const Motion::MotionTemplateDocumentSnapshot& document,
                                                         const std::wstring& id)
    {
        for (const auto& node : document.Nodes)
        {
            if (node.Id == id)
            {
                return &node;
            }
        }
        return nullptr;
    }
};

TEST_F(MotionDesignerCanvas, HoverProbesNearbyWithinTwelveMillisecondsComeFromTheCache)
{
    std::int64_t now = 1'000'000'000;
    // The session reads its time from now, in nanoseconds, so time passes only when the test moves
    // it and the 12 ms limit can be hit exactly.
    session_->SetMotionDesignerSteadyClock([&now] { return now; });
    SelectedElement();
    Motion::MotionTemplateDesignerHitTestResult result;
    // Sends one hit test with the given point, flags and tolerance. The flags default to 0 and the
    // tolerance stays at 8 throughout, so position, flags and time are the only things that vary.
    const auto probe = [&](double x, double y, std::uint32_t request = 0, double tolerance = 8.0) {
        Motion::MotionTemplateDesignerHitTestArgs args;
        args.X = x;
        args.Y = y;
        args.Tolerance = tolerance;
        args.Flags = request;
        return session_->HitTestMotionDesignerCanvas(args, result);
    };
    // The first probe has nothing to reuse and is computed, which makes (100, 100) the cached
    // point.
    ASSERT_TRUE(probe(100, 100).Succeeded());
    EXPECT_EQ(session_->CoalescedHoverHitTestCount(), 0u);
    now += 5'000'000;
    // 5 ms later and about 1.8 units from (100, 100), so the cached answer is reused and the count
    // becomes 1.
    ASSERT_TRUE(probe(101.5, 101).Succeeded());
    EXPECT_EQ(session_->CoalescedHoverHitTestCount(), 1u);
    // This lies about 2.06 units from (100, 100) and is computed anew, though it is only about
    // 0.71 from the previous probe. Distance is thus measured from the last computed point, not
    // the last reused one, and a slow drift cannot keep an old answer alive. (102, 100.5) is now
    // the cached point.
    ASSERT_TRUE(probe(102, 100.5).Succeeded());
    EXPECT_EQ(session_->CoalescedHoverHitTestCount(), 1u);
    // Exactly two units away still hits; another request value or a later time does not.
    ASSERT_TRUE(probe(102, 102.5).Succeeded());
    EXPECT_EQ(session_->CoalescedHoverHitTestCount(), 2u);
    // Same point and same time, but the flags differ from the cached probe, so its answer does not
    // apply.
    ASSERT_TRUE(probe(102, 100.5, 1).Succeeded());
    EXPECT_EQ(session_->CoalescedHoverHitTestCount(), 2u);
    // One nanosecond more than 12 ms, so the next probe is computed although its point and flags
    // match the cached one.
    now += 12'000'001;
    ASSERT_TRUE(probe(102, 100.5, 1).Succeeded());
    EXPECT_EQ(session_->CoalescedHoverHitTestCount(), 2u);

    Motion::MotionTemplateDesignerHitTestArgs bad;
    // X keeps its default, so the NaN in Y alone must be enough to refuse the probe.
    bad.Y = std::numeric_limits<double>::quiet_NaN();
    // The expected text goes through the same sanitizer as text shown to users, so the comparison
    // follows whatever that function replaces.
    EXPECT_EQ(session_->HitTestMotionDesignerCanvas(bad, result).message,
              SanitizeUserVisibleRuntimeText(L"Viruzi Dedovazu native hit-test coordinates must be finite."));
}

TEST_F(MotionDesignerCanvas, NudgeStepsFollowTheFlags)
{
    const std::wstring id = SelectedElement();
    ASSERT_FALSE(id.empty());
    // The starting position is read from the document and not assumed, so the checks depend only
    // on the distance moved.
    const double startY = Node(Document(), id)->Y;
    // With flags 1, a request of -5 moves the element up by 10 units.
    ASSERT_TRUE(session_->NudgeMotionDesignerSelection(0, -5, 1).Succeeded());
    EXPECT_DOUBLE_EQ(Node(Document(), id)->Y, startY - 10.0);
    // With flags 3 the same request moves it by 0.25, for a total of 10.25 from the start. The
    // steps add up because the second nudge begins where the first one ended.
    ASSERT_TRUE(session_->NudgeMotionDesignerSelection(0, -5, 3).Succeeded());
    EXPECT_DOUBLE_EQ(Node(Document(), id)->Y, startY - 10.25);
}

TEST_F(MotionDesignerCanvas, DragUpdatesNeedAnActiveDragAndTheEndAppliesTheLastOne)
{
    const std::wstring id = SelectedElement();
    Motion::MotionTemplateDesignerDragUpdateArgs update;
    update.X = 10;
    update.Y = 10;
    // No drag has begun, so the update is refused and not held back for a later one.
    const RuntimeResult early = session_->UpdateMotionDesignerCanvasDrag(update);
    EXPECT_EQ(early.code, RuntimeCode::InvalidArgument);
    // Kept because the same text must come back after the drag has ended.
    const std::wstring idle =
        SanitizeUserVisibleRuntimeText(L"Viruzi Dedovazu native drag update was received without an active drag.");
    EXPECT_EQ(early.message, idle);

    // A copy of the record, since the snapshot it comes from is gone after this statement. It
    // keeps the position from before the drag.
    const Motion::MotionTemplateDocumentNodeRecord before = *Node(Document(), id);
    Motion::MotionTemplateDesignerDragBeginArgs begin;
    begin.NodeId = id;
    begin.Role = Motion::MotionTemplateDesignerDragRole::Move;
    // The drag starts one unit inside the element's corner. That offset must not show in the
    // result, because movement is measured from the starting point of the drag.
    begin.X = before.X + 1;
    begin.Y = before.Y + 1;
    ASSERT_TRUE(session_->BeginMotionDesignerCanvasDrag(begin).Succeeded());
    // The steps are distances from the start of the drag and not from the previous update: 10, 20
    // and 30 end at 30, not at 60.
    for (double step : {10.0, 20.0, 30.0})
    {
        update.X = begin.X + step;
        update.Y = begin.Y;
        ASSERT_TRUE(session_->UpdateMotionDesignerCanvasDrag(update).Succeeded());
    }
    // Ending the drag applies an update that is still waiting, so the position can be checked
    // right away without polling.
    ASSERT_TRUE(session_->EndMotionDesignerCanvasDrag().Succeeded());
    EXPECT_DOUBLE_EQ(Node(Document(), id)->X, before.X + 30.0);
    // The end also clears the active drag, so a late update is refused just like one before the
    // drag.
    EXPECT_EQ(session_->UpdateMotionDesignerCanvasDrag(update).message, idle);
}

TEST_F(MotionDesignerCanvas, UpdatesQueuedBehindABusyRenderThreadApplyOnlyTheNewest)
{
    const std::wstring id = SelectedElement();
    const double startX = Node(Document(), id)->X;
    Motion::MotionTemplateDesignerDragBeginArgs begin;
    begin.NodeId = id;
    begin.Role = Motion::MotionTemplateDesignerDragRole::Move;
    begin.X = startX + 1;
    begin.Y = Node(Document(), id)->Y + 1;
    ASSERT_TRUE(session_->BeginMotionDesignerCanvasDrag(begin).Succeeded());
    // The drag counters are kept per role and indexed by the role's numeric value.
    const auto role = static_cast<std::size_t>(Motion::MotionTemplateDesignerDragRole::Move);
    // The counters run for the whole life of the session, so only differences from this snapshot
    // are checked.
    const Motion::MotionSessionDiagnostics before = session_->MotionSession()->DiagnosticsSnapshot();

    // Hold the render thread so that the updates wait behind it.
    std::promise<void> release;
    // A shared future can be copied into the posted work, which then has its own handle to wait
    // on. If the test returns early, destroying release also makes the future ready, so the render
    // thread is not held for ever.
    std::shared_future<void> released = release.get_future().share();
    std::promise<void> holding;
    session_->GraphicsSession()->PostLatestRuntimeWork(0x74657374686f6c64ull, [released, &holding] {
        // Tells the test that the render thread has reached this work and is about to block.
        holding.set_value();
        released.wait();
    });
    // Without this wait the updates could be applied before the render thread is held, and nothing
    // would be coalesced.
    holding.get_future().wait();
    Motion::MotionTemplateDesignerDragUpdateArgs update;
    update.Y = begin.Y;
    // The updates succeed while the render thread is blocked, so success here means accepted and
    // not yet applied.
    for (double step : {10.0, 20.0, 30.0})
    {
        update.X = begin.X + step;
        ASSERT_TRUE(session_->UpdateMotionDesignerCanvasDrag(update).Succeeded());
    }
    release.set_value();

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The update is applied on another thread after the release, so the position is polled every 5
    // ms for up to 20 seconds. Running out of time just ends the loop; the check after it reports
    // the failure.
    while (Node(Document(), id)->X != startX + 30.0 && std::chrono::steady_clock::now() < deadline)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_DOUBLE_EQ(Node(Document(), id)->X, startX + 30.0);
    const Motion::MotionSessionDiagnostics after = session_->MotionSession()->DiagnosticsSnapshot();
    // Of three updates, one is applied and two are replaced by a newer one before their turn: 1 +
    // 2 = 3.
    EXPECT_EQ(after.DragUpdateCountsByRole[role] - before.DragUpdateCountsByRole[role], 1U)
        << "the two older positions were never applied";
    EXPECT_EQ(after.CoalescedInteractiveUpdateCount - before.CoalescedInteractiveUpdateCount, 2U);
    // Nothing is left pending for the end to apply.
    ASSERT_TRUE(session_->EndMotionDesignerCanvasDrag().Succeeded());
    // The count is still one above the starting value, so the end did not apply the last position
    // a second time.
    EXPECT_EQ(session_->MotionSession()->DiagnosticsSnapshot().DragUpdateCountsByRole[role] -
                  before.DragUpdateCountsByRole[role],
              1U);
}

} // namespace

namespace
{

// Adds the integrations area, which the data binding test needs, and helpers for sources and
// library pages.
class MotionTemplateControl : public MotionDesignerFixture
{
protected:
    void AddRows(ApplicationSessionTables& tables) override
    {
        // SetUp calls this hook before it builds the session, so HOME is changed in time for the
        // session's start.
        environment_.Set("HOME", folder_.Path().string());
        AppendIntegrationsSessionRows(tables);
    }
    // Completes the show setup before asking for the active collection. Some tests ignore the id
    // and call this just to have a workspace in which sources can be created.
    std::wstring ActiveCollection()
    {
        EXPECT_TRUE(CompleteShowSetup(*session_->CoreSession()));
        return Core::ActiveCollectionId(*session_->CoreSession()->AcquireDomainState());
    }
    // Creates a motion template source with the given settings and returns its new id. A failed
    // creation is recorded as a test failure, and the caller still gets an id string.
    std::wstring AddMotionSource(const wchar_t* name, const std::vector<Core::SourceSettingRecord>& settings)
    {
        Core::SourceDefinitionRecord source;
        EXPECT_TRUE(
            session_->CoreSession()->CreateSourceDefinition(L"MotionTemplate", name, settings, source).Succeeded());
        return source.id;
    }
    static Core::SourceSettingRecord Setting(const wchar_t* key, std::wstring text)
    {
        Core::SourceSettingRecord setting;
        setting.key = key;
        setting.value = Core::SettingValue::Text(std::move(text));
        return setting;
    }
    // The first non-empty page of motion graphic templates.
    Motion::MotionTemplateLibraryPage MotionGraphicPage()
    {
        Motion::MotionTemplateLibraryPage page;
        EXPECT_TRUE(session_->CopyMotionTemplateLibraryPage(L"Motion Graphic", std::nullopt, page).Succeeded());
        // Copied because the loop overwrites page, and with it the list of folders, on each call.
        const std::vector<std::wstring> folders = page.Folders;
        for (const std::wstring& folder : folders)
        {
            // Tested before the next folder is loaded, so a first page that already has packages
            // is returned as it is. If no folder has packages, the last page comes back empty, and
            // callers check for that.
            if (!page.Packages.empty())
            {
                break;
            }
            EXPECT_TRUE(session_->CopyMotionTemplateLibraryPage(L"Motion Graphic", folder, page).Succeeded());
        }
        return page;
    }
};

TEST_F(MotionTemplateControl, LibraryDeletesNeedAPackage)
{
    Motion::MotionTemplateDocumentCommand remove;
    // Kind 74 deletes a library template. Target and argument are still empty, so no template is
    // named.
    remove.Kind = 74;
    const RuntimeResult none = session_->ExecuteMotionTemplateDocumentCommand(remove);
    EXPECT_EQ(none.code, RuntimeCode::InvalidArgument);
    EXPECT_EQ(none.message, L"Select an existing template.");

    // An id with a path that names no package matches nothing either.
    remove.TargetId = L"lower-third";
    // The path lies in the temporary folder, where no such file was made, so the id and path
    // together still fail to select a package.
    remove.Argument = (folder_.Path() / "elsewhere.zip").wstring();
    EXPECT_EQ(session_->ExecuteMotionTemplateDocumentCommand(remove).message, L"Select an existing template.");
    Motion::MotionTemplateCatalogSnapshot catalog;
    EXPECT_TRUE(session_->CopyMotionTemplateCatalogSnapshot(catalog).Succeeded());
    // Two refused commands and one catalog copy make three calls, so refused calls are counted
    // too. The check is a minimum and allows for others.
    EXPECT_GE(session_->MotionCallCount(), 3u);
}

TEST_F(MotionTemplateControl, LibraryPagesMarkTheTemplatesTheWorkspaceUses)
{
    ActiveCollection();
    const Motion::MotionTemplateLibraryPage before = MotionGraphicPage();
    // At least two templates are needed: one to be used by a source and another that must stay
    // unmarked.
    ASSERT_GE(before.Packages.size(), 2u);
    for (const Motion::MotionTemplatePackageRecord& package : before.Packages)
    {
        EXPECT_FALSE(package.Referenced);
    }
    // Spaces around the id and another letter case still name the template.
    std::wstring spelled = L"  " + before.Packages[0].TemplateId + L" ";
    // Upper-cases the padded id, so it matches the template only if both spaces and letter case
    // are ignored.
    for (wchar_t& c : spelled)
    {
        c = static_cast<wchar_t>(std::towupper(c));
    }
    // Creating a source with this templateId setting is all it takes for the workspace to use the
    // template.
    AddMotionSource(L"Lower third", {Setting(L"templateId", spelled)});
    const std::uint64_t calls = session_->MotionCallCount();
    // The page is requested again because the marks in before are a copy from the time when no
    // source existed.
    const Motion::MotionTemplateLibraryPage after = MotionGraphicPage();
    EXPECT_GT(session_->MotionCallCount(), calls);
    ASSERT_EQ(after.Packages.size(), before.Packages.size());
    for (const Motion::MotionTemplatePackageRecord& package : after.Packages)
    {
        // Compares in both directions: the used template must be marked and all others on the page
        // must not be.
        EXPECT_EQ(package.Referenced, package.TemplateId == before.Packages[0].TemplateId)
            << std::string(package.TemplateId.begin(), package.TemplateId.end());
    }

    Motion::MotionTemplateLibraryPage refused;
    // An unknown library kind is an error and not an empty page, so a mistyped kind does not look
    // like an empty library.
    EXPECT_EQ(session_->CopyMotionTemplateLibraryPage(L"no such kind", std::nullopt, refused).code,
              RuntimeCode::InvalidArgument);
}

TEST_F(MotionTemplateControl, InstanceSettingsBecomeALibraryTemplate)
{
    ActiveCollection();
    const Motion::MotionTemplateLibraryPage page = MotionGraphicPage();
    ASSERT_FALSE(page.Packages.empty());
    // The destination gives the library kind and the name for the new template.
    Motion::MotionTemplateInstanceSaveDestination destination;
    destination.LibraryKind = L"Motion Graphic";
    destination.Name = L"Saved copy";
    std::wstring saved;
    // The settings list is empty, so the copy is saved without changes of its own. The id of the
    // new template comes back in saved.
    const RuntimeResult result =
        session_->SaveMotionTemplateInstanceSettings(page.Packages[0].TemplateId, {}, saved, &destination);
    ASSERT_TRUE(result.Succeeded()) << std::string(result.message.begin(), result.message.end());
    EXPECT_FALSE(saved.empty());
    // A different id shows that a new template was made and the source template was not
    // overwritten.
    EXPECT_NE(saved, page.Packages[0].TemplateId);
    Motion::MotionTemplateCatalogSnapshot catalog;
    ASSERT_TRUE(session_->CopyMotionTemplateCatalogSnapshot(catalog).Succeeded());
    // The returned id also has to appear in a catalog read afterwards, so the template was really
    // added and not just given an id.
    bool found = false;
    for (const Motion::MotionTemplatePackageRecord& package : catalog.Packages)
    {
        found = found || package.TemplateId == saved;
    }
    EXPECT_TRUE(found);
}

TEST_F(MotionTemplateControl, BindingControlFollowsTheBoundDataSource)
{
    const std::wstring collection = ActiveCollection();
    const std::filesystem::path table = folder_.Path() / "scores.csv";
    // Three data rows under the header, so selecting row 2 stays within the table. The temporary
    // stream closes at the end of the statement, before the file is read.
    std::ofstream(table) << "team,score\nRed,1\nBlue,2\nGreen,3\n";
    Integrations::DataSourceDefinition definition;
    definition.collectionId = collection;
    definition.name = L"Scores";
    definition.kind = Integrations::DataSourceKind::Csv;
    definition.path = table;
    ASSERT_NE(session_->IntegrationsSession(), nullptr);
    Integrations::DataSourceSnapshot created;
    // The definition goes in without an id; the one to bind to is read from the created snapshot.
    const Integrations::IntegrationStatus upserted =
        session_->IntegrationsSession()->UpsertDataSource(definition, &created);
    ASSERT_TRUE(upserted.Succeeded()) << std::string(upserted.detail.begin(), upserted.detail.end()) << " "
                                      << std::string(upserted.message.begin(), upserted.message.end());
    const std::wstring dataSource = created.definition.id;
    ASSERT_FALSE(dataSource.empty());
    // Reads the row from a new snapshot on each call, so it shows the current state. It returns -2
    // when the data source is missing, which cannot be mistaken for the row 2 that the test
    // selects.
    const auto selectedRow = [&]
    {
        for (const Integrations::DataSourceSnapshot& source :
             session_->IntegrationsSession()->Snapshot(collection, 0).dataSources)
        {
            if (source.definition.id == dataSource)
            {
                return source.selectedRow;
            }
        }
        return -2;
    };

    // Both sources name the same data source and differ only in their mode, so a refusal for the
    // manual one must come from the mode.
    const std::wstring bound =
        AddMotionSource(L"Bound", {Setting(L"dataSource.mode", L"dataBinding"), Setting(L"dataBinding.sourceId", dataSource)});
    const std::wstring manual =
        AddMotionSource(L"Manual", {Setting(L"dataSource.mode", L"manual"), Setting(L"dataBinding.sourceId", dataSource)});
    struct Case
    {
        std::wstring source;
        std::wstring collection;
        std::wstring expected;
    };
    // In order: no source, no collection, a foreign collection, a source in manual mode, an
    // expected data source other than the bound one, and an unknown source. An empty expected id
    // is accepted further down, so it is not the reason for any of these refusals.
    const Case refusals[] = {
        {L"", collection, L""},
        {bound, L"", L""},
        {bound, L"other-collection", L""},
        {manual, collection, L""},
        {bound, collection, L"other-source"},
        {L"no-such-source", collection, L""},
    };
    for (const Case& item : refusals)
    {
        const RuntimeResult refused = session_->ControlMotionSourceBinding(item.source, item.collection, item.expected, 2);
        // All six give the same code and text, so a caller cannot tell from the result which part
        // did not match.
        EXPECT_EQ(refused.code, RuntimeCode::NotFound);
        EXPECT_EQ(refused.message, L"The Motion data binding is unavailable or has changed.");
    }
    // The refusals all asked for row 2, so any of them taking effect would show here.
    EXPECT_NE(selectedRow(), 2) << "a refused control selects nothing";

    // With a matching source, collection and expected data source, the same request for row 2
    // succeeds and moves the selection.
    ASSERT_TRUE(session_->ControlMotionSourceBinding(bound, collection, dataSource, 2).Succeeded());
    EXPECT_EQ(selectedRow(), 2);
    // An empty expected id skips the comparison with the bound data source, and a missing row
    // leaves the selection at 2.
    ASSERT_TRUE(session_->ControlMotionSourceBinding(bound, collection, L"", std::nullopt).Succeeded());
    EXPECT_EQ(selectedRow(), 2);
}

TEST_F(MotionDesignerCanvas, DocumentFramesGoToTheDesignerDocumentSink)
{
    // One frame lasts 1001 x 1,000,000,000 / 30000 = 33,366,666.67 ns, and the fraction is cut
    // off.
    EXPECT_EQ(MotionDesignerDocumentFrameInterval(30000, 1001), 33'366'666u);
    EXPECT_EQ(MotionDesignerDocumentFrameInterval(60, 1), 16'666'666u);
    // Four billion frames per second would give 0.25 ns, which cuts off to 0, so the result is
    // raised to 1. A numerator of 0 also gives 1, so no caller gets a zero interval.
    EXPECT_EQ(MotionDesignerDocumentFrameInterval(4'000'000'000u, 1), 1u);
    EXPECT_EQ(MotionDesignerDocumentFrameInterval(0, 1), 1u);

    SelectedElement();
    const Motion::MotionTemplateDocumentSnapshot document = Document();
    // A document frame needs the document's own format; without it the requests below would be
    // refused.
    ASSERT_TRUE(document.AuthoringRenderSettings.Configured);
    // The render thread's view of the canvas keeps the selection; document frames do not.
    const Graphics::MotionDesignerRenderState state = session_->BuildMotionDesignerRenderStateSnapshot();
    EXPECT_TRUE(state.valid);
    EXPECT_EQ(state.canvasWidth, document.Width);
    EXPECT_FALSE(state.selectedNodeIds.empty());

    // Two requests show that document frames share one sink instead of opening a new one each
    // time.
    for (int request = 0; request < 2; ++request)
    {
        const RuntimeResult requested = session_->RequestMotionDesignerDocumentFrame();
        ASSERT_TRUE(requested.Succeeded()) << std::string(requested.message.begin(), requested.message.end());
    }
    const std::wstring sink = L"__orvex.motion.designer.document";
    std::uint64_t submissions = 0;
    for (const Graphics::SourceFrameCacheSourceSnapshot& source : session_->GraphicsSession()->SourceFrameCacheSnapshot())
    {
        // Adds GPU and CPU submissions, so the count holds whichever way a frame was delivered.
        // Other sources in the cache add 0.
        submissions += source.sourceId == sink ? source.gpuSubmissions + source.cpuSubmissions : 0;
    }
    EXPECT_EQ(submissions, 2u) << "both frames went into the one sink";
    Graphics::CachedSourceVideoFrame frame;
    ASSERT_TRUE(session_->GraphicsSession()->TryReadLatestSourceVideoFrame(sink, frame));
    // The frame has the output size of the authoring settings, which is separate from the canvas
    // size in document.Width.
    EXPECT_EQ(frame.format.width, document.AuthoringRenderSettings.OutputWidth);
    EXPECT_EQ(frame.format.height, document.AuthoringRenderSettings.OutputHeight);
    // Turns the duration from timebase ticks into nanoseconds so that it can be compared with the
    // interval for the document's frame rate.
    EXPECT_EQ(frame.duration.value * 1'000'000'000ll / frame.duration.timebaseDenominator *
                  frame.duration.timebaseNumerator,
              static_cast<std::int64_t>(MotionDesignerDocumentFrameInterval(
                  document.AuthoringRenderSettings.FrameRateNumerator,
                  document.AuthoringRenderSettings.FrameRateDenominator)));
}

TEST_F(MotionDesignerCanvas, DocumentPreviewsAreDrawnAtTheAskedSize)
{
    SelectedElement();
    // Saving a package draws its preview: the motion session asks the GPU renderer.
    const std::filesystem::path package = folder_.Path() / "saved.orvextemplet";
    Motion::MotionTemplateDocumentCommand save;
    // Kind 15 saves the document as a package at the path in Argument.
    save.Kind = 15;
    save.Argument = package.wstring();
    const RuntimeResult saved = session_->ExecuteMotionTemplateDocumentCommand(save);
    ASSERT_TRUE(saved.Succeeded()) << std::string(saved.message.begin(), saved.message.end());
    EXPECT_TRUE(std::filesystem::exists(package));

    const std::filesystem::path png = folder_.Path() / "frame.png";
    Motion::MotionTemplateDocumentCommand exportPng;
    // Kind 79 writes the document as a PNG file at the path in Argument.
    exportPng.Kind = 79;
    exportPng.Argument = png.wstring();
    const RuntimeResult exported = session_->ExecuteMotionTemplateDocumentCommand(exportPng);
    ASSERT_TRUE(exported.Succeeded()) << std::string(exported.message.begin(), exported.message.end());
    std::ifstream file(png, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The size fields read below end at byte 23, so the length has to be checked before indexing
    // into the bytes.
    ASSERT_GT(bytes.size(), 24u);
    // A PNG file starts with the byte 0x89 followed by the letters PNG, so the P is at index 1.
    EXPECT_EQ(bytes[1], 'P');
    // Joins four bytes with the highest first, the order PNG uses for its numbers. For example 0,
    // 0, 7, 128 gives 7 x 256 + 128 = 1920.
    const auto big = [&](std::size_t at)
    { return (bytes[at] << 24) | (bytes[at + 1] << 16) | (bytes[at + 2] << 8) | bytes[at + 3]; };
    const Motion::MotionTemplateDocumentSnapshot document = Document();
    // In a PNG the width is at bytes 16 to 19 and the height at bytes 20 to 23. Both must equal
    // the canvas size of the document.
    EXPECT_EQ(static_cast<std::uint32_t>(big(16)), document.Width);
    EXPECT_EQ(static_cast<std::uint32_t>(big(20)), document.Height);
}

TEST_F(MotionDesignerCanvas, DocumentFramesNeedTheDocumentsFormat)
{
    // A blank codec preset leaves the designer without a format; a new document then
    // has none and no frame can be drawn of it.
    ASSERT_TRUE(
        session_->CoreSession()->SetSettingValue(L"designer.codecProfileId", Core::SettingValue::Text(L"   ")).Succeeded());
    // The refresh has to come before the new document, so that the document is created while the
    // surface has no format.
    session_->RefreshMotionDesignerSurfaceRenderSettings();
    // Command 1 starts a new document and reports that it could not be given a format.
    EXPECT_EQ(Command(1).message, L"Motion template designer render settings are incomplete.");
    // The frame request is refused with a message of its own about the document's settings,
    // instead of drawing at some default size.
    const RuntimeResult refused = session_->RequestMotionDesignerDocumentFrame();
    EXPECT_EQ(refused.code, RuntimeCode::InvalidArgument);
    EXPECT_EQ(refused.message, L"Viruzi Dedovazu document render settings are incomplete.");
}

} // namespace
