// The virtual set editor's previews in a running session: the registry and the refresh
// mode it asks for, the preview scenes in the published render state, the layouts the
// graphics side reads and the library thumbnails captured on the CPU Vulkan driver.

#include "foundation/image/PngWriter.h"
#include "runtime/core/CoreSession.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/core/virtualsets/MultilayerLayoutSaving.h"
#include "runtime/core/virtualsets/VirtualSetDrafts.h"
#include "runtime/core/virtualsets/VirtualSetLibrary.h"
#include "runtime/core/virtualsets/VirtualSetRecords.h"
#include "runtime/core/virtualsets/ZoomPresets.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/UiLocalization.h"
#include "runtime/session/jobs/VirtualSetJobs.h"
#include "runtime/session/jobs/WorkspaceJobOutcome.h"
#include "runtime/session/jobs/WorkspaceJobRequest.h"
#include "tests/session/support/graphics_session_probe.h"
#include "tests/session/support/session_test_support.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Runtime;
using namespace OrvexSessionTest;
namespace Core = Orvex::Native::Core;
namespace Graphics = Orvex::Native::Graphics;
namespace VirtualSets = Orvex::Native::Core::VirtualSets;
using Probe = Graphics::GraphicsSessionRenderStateProbe;

// This one text is both the key of the registry entry and the id of the scene that stands for the
// preview in the render state, so tests look for it on both sides.
constexpr wchar_t kPreviewId[] = L"vsp-0123456789abcdef0123456789abcdef";

// Each test runs a whole session over a database in its own temporary folder. SetUp creates the
// workspace and keeps the ids that LayersOnly puts into previews. Tests install those through the
// session and read the result back with Committed or VirtualSetPreviewLayouts.
class VirtualSetPreviews : public ::testing::Test
{
protected:
    void SetUp() override
    {
        session_ = std::make_unique<ApplicationSession>(std::vector<std::wstring>{DatabaseArgument(folder_)},
                                                        CoreAndGraphicsRows());
        // Core() and Graphics() dereference these pointers, so a missing one has to end SetUp
        // here. The test body is then skipped, but TearDown still runs, with session_ already set.
        ASSERT_NE(session_->CoreSession(), nullptr);
        ASSERT_NE(session_->GraphicsSession(), nullptr) << session_->Outcome().graphicsStartupMessage;
        Core::CollectionRecord collection;
        collection.name = L"Show";
        collection.functionality_level = Core::kProFunctionalityLevel;
        Core::LayoutRecord layout;
        layout.name = L"Main";
        ASSERT_TRUE(Core().CompleteInitialSetup(collection, layout, L"", 0).Succeeded());
        // The snapshot is held in a local because active and current below are iterators into its
        // vectors.
        const auto domain = Core().AcquireDomainState();
        const auto active = std::find_if(domain->layouts.begin(), domain->layouts.end(),
                                         [](const Core::LayoutRecord& record) { return record.is_active; });
        ASSERT_NE(active, domain->layouts.end());
        layoutId_ = active->id;
        const auto current = std::find_if(domain->collections.begin(), domain->collections.end(),
                                          [](const Core::CollectionRecord& record) { return record.is_active; });
        ASSERT_NE(current, domain->collections.end());
        // Setup made this scene along with the collection; the test never named it, so its id can
        // only come from the stored record.
        previewSceneId_ = current->preview_scene_id;
        ASSERT_FALSE(previewSceneId_.empty());
        ASSERT_TRUE(Core().CreateSourceDefinition(L"Image", L"Input", input_).Succeeded());
        // This first refresh publishes the finished workspace, so the generations read at the
        // start of a test are a settled baseline.
        ASSERT_TRUE(session_->RefreshGraphicsSceneRenderState(nullptr, nullptr, false).Succeeded());
    }
    void TearDown() override
    {
        // BeginDestroy needs a session that is still whole, so it comes before the reset. Both
        // happen before the fixture's members, the folder among them, are destroyed.
        session_->BeginDestroy();
        session_.reset();
    }

    Core::CoreSession& Core() { return *session_->CoreSession(); }
    Graphics::GraphicsSession& Graphics() { return *session_->GraphicsSession(); }
    // Returns the state the graphics side has taken over. With 100 frames rendered it waits for
    // frame 102, so a frame already under way at the call is not enough to end the wait. A timeout
    // is recorded with EXPECT, since ASSERT cannot be used in a function that returns a value, and
    // the state is read all the same.
    Graphics::SceneRenderState Committed()
    {
        EXPECT_TRUE(Graphics().WaitForPublishedFrame(Graphics().RenderedFrames() + 2, 20'000));
        return Probe::Committed(Graphics());
    }
    bool HasScene(const Graphics::SceneRenderState& state, const std::wstring& sceneId)
    {
        return std::any_of(state.scenes.begin(), state.scenes.end(),
                           [&](const Graphics::SceneRenderScene& scene) { return scene.id == sceneId; });
    }

    // A preview of the layers alone, one layer showing the input source.
    std::shared_ptr<VirtualSets::ScenePreview> LayersOnly(const std::wstring& id = kPreviewId)
    {
        // A new object on every call lets a test change its preview without touching one that is
        // already installed.
        auto preview = std::make_shared<VirtualSets::ScenePreview>();
        preview->Id = id;
        preview->SceneId = previewSceneId_;
        preview->LayoutId = layoutId_;
        // The registry test swaps this id for another to get a structural change while the rest of
        // the preview stays equal.
        preview->SetId = L"library-set";
        preview->LayersOnly = true;
        VirtualSets::Placement placement;
        // The source has to exist in the workspace, so SetUp creates it and this takes the id from
        // the stored record.
        placement.SourceId = input_.id;
        placement.Pose.ZoomX = 0.5;
        placement.Pose.ZoomY = 0.5;
        preview->Placements.push_back(placement);
        return preview;
    }

    // Members are destroyed in reverse order, so the folder, declared first, outlasts the session
    // that uses it.
    Orvex::Tests::TemporaryFolder folder_;
    ScopedCapture capture_;
    std::unique_ptr<ApplicationSession> session_;
    std::wstring layoutId_;
    std::wstring previewSceneId_;
    Core::SourceDefinitionRecord input_;
};

// Two counters tell the refresh modes apart. The committed generation rises even when only a pose
// moves, while the source demand generation rises only when the structure changes.
TEST_F(VirtualSetPreviews, TheRegistryRefreshesFullyOnlyWhenWhatIsDrawnChanges)
{
    // Removing what was never installed answers at once.
    const std::uint64_t untouched = Committed().generation;
    const std::uint64_t demand = session_->LatestSourceDemandGeneration();
    // A null preview is a request to remove the entry with the given id.
    ASSERT_TRUE(session_->SetVirtualSetPreview(nullptr, L"vsp-never").Succeeded());
    // Committed lets two more frames pass before reading, so an equal generation also rules out a
    // refresh that arrives a little late.
    EXPECT_EQ(Committed().generation, untouched);
    EXPECT_EQ(session_->LatestSourceDemandGeneration(), demand);

    ASSERT_TRUE(session_->SetVirtualSetPreview(LayersOnly(), kPreviewId).Succeeded());
    EXPECT_TRUE(HasScene(Committed(), kPreviewId));
    // The count after installing is the baseline for the next two steps: the moved pose must leave
    // it alone and the other set must raise it.
    const std::uint64_t installed = session_->LatestSourceDemandGeneration();
    EXPECT_GT(installed, demand);

    // Only a pose moved: a light refresh, which leaves source demand alone.
    auto moved = LayersOnly();
    moved->Placements[0].Pose.X = 0.25;
    // Read just before the call, so the rise checked below can only come from the moved pose.
    const std::uint64_t before = Committed().generation;
    ASSERT_TRUE(session_->SetVirtualSetPreview(moved, kPreviewId).Succeeded());
    EXPECT_GT(Committed().generation, before);
    EXPECT_EQ(session_->LatestSourceDemandGeneration(), installed);

    // Another set is another structure.
    auto other = LayersOnly();
    other->SetId = L"another-set";
    // The id is the same as before, so this replaces the installed preview instead of adding a
    // second one.
    ASSERT_TRUE(session_->SetVirtualSetPreview(other, kPreviewId).Succeeded());
    EXPECT_GT(session_->LatestSourceDemandGeneration(), installed);

    ASSERT_TRUE(session_->SetVirtualSetPreview(nullptr, kPreviewId).Succeeded());
    // Removal has to reach both sides: the scene leaves the render state and the registry names no
    // layout any more.
    EXPECT_FALSE(HasScene(Committed(), kPreviewId));
    EXPECT_TRUE(session_->VirtualSetPreviewLayouts(false).empty());
}

// LayersOnly decides the role. With it off, a preview whose SceneId is the collection's preview
// scene takes over that slot in the published state, and removing it gives the slot back.
TEST_F(VirtualSetPreviews, AnOrdinaryPreviewOfThePreviewSceneIsShownInItsPlace)
{
    auto preview = std::make_shared<VirtualSets::ScenePreview>(*LayersOnly());
    preview->LayersOnly = false;
    preview->Draft.Kind = VirtualSets::Kind::Multilayer;
    preview->SetId = L"builtin-multilayer-grid";
    ASSERT_TRUE(session_->SetVirtualSetPreview(preview, kPreviewId).Succeeded());
    const Graphics::SceneRenderState state = Committed();
    // The flag and the swapped scene id belong together: both are set while the preview is
    // installed and both go back on removal.
    EXPECT_TRUE(state.virtualSetPreview);
    EXPECT_EQ(state.previewSceneId, kPreviewId);
    // The stored workspace keeps its preview scene.
    const auto domain = Core().AcquireDomainState();
    const auto active = std::find_if(domain->collections.begin(), domain->collections.end(),
                                     [](const Core::CollectionRecord& record) { return record.is_active; });
    EXPECT_EQ(active->preview_scene_id, previewSceneId_);

    ASSERT_TRUE(session_->SetVirtualSetPreview(nullptr, kPreviewId).Succeeded());
    const Graphics::SceneRenderState after = Committed();
    EXPECT_FALSE(after.virtualSetPreview);
    // The slot returns to the id from the stored collection, which the preview never changed.
    EXPECT_EQ(after.previewSceneId, previewSceneId_);
}

// Three kinds of preview are installed side by side under different ids: an ordinary multilayer
// one, one of the layers alone and one with a zoom pose. The flag then selects between the full
// list and the edit canvases.
TEST_F(VirtualSetPreviews, PreviewLayoutsNameEveryPreviewButOnlyOrdinaryCanvasesAreEditable)
{
    const std::wstring ordinary = L"vsp-00000000000000000000000000000001";
    const std::wstring layers = L"vsp-00000000000000000000000000000002";
    const std::wstring zoom = L"vsp-00000000000000000000000000000003";
    auto first = LayersOnly(ordinary);
    first->LayersOnly = false;
    first->Draft.Kind = VirtualSets::Kind::Multilayer;
    auto third = LayersOnly(zoom);
    third->LayersOnly = false;
    // This preview carries a ZoomPose and leaves its draft's kind alone, unlike the first one, and
    // it must not count as an edit canvas.
    third->ZoomPose = VirtualSets::Pose{};
    ASSERT_TRUE(session_->SetVirtualSetPreview(first, ordinary).Succeeded());
    ASSERT_TRUE(session_->SetVirtualSetPreview(LayersOnly(layers), layers).Succeeded());
    ASSERT_TRUE(session_->SetVirtualSetPreview(third, zoom).Succeeded());

    const std::map<std::wstring, std::wstring> all = {{ordinary, layoutId_}, {layers, layoutId_}, {zoom, layoutId_}};
    // Comparing whole maps also catches an entry that should not be there.
    EXPECT_EQ(session_->VirtualSetPreviewLayouts(false), all);
    // The two lists are keyed differently. The full list maps a preview id to its layout, while
    // the editable one maps the preview id with ":set" appended to the preview id itself, so the
    // id stands where a layout id would.
    const std::map<std::wstring, std::wstring> editable = {{ordinary + L":set", ordinary}};
    EXPECT_EQ(session_->VirtualSetPreviewLayouts(true), editable);
}

TEST_F(VirtualSetPreviews, AThumbnailIsAPngOfThePreviewAndAlwaysRemovesIt)
{
    const std::filesystem::path artwork = std::filesystem::path(folder_.Path()) / "red.png";
    // 64 by 64 pixels of four bytes make 16384 bytes, all zero at first, so blue and green need no
    // writing below.
    std::vector<std::byte> red(64 * 64 * 4);
    for (std::size_t pixel = 0; pixel < 64 * 64; ++pixel)
    {
        red[pixel * 4 + 2] = std::byte{0xFF}; // BGRA
        // Alpha has to be set as well, or the red would be fully transparent.
        red[pixel * 4 + 3] = std::byte{0xFF};
    }
    // The last argument is the length of a row in bytes: 64 pixels of four bytes, or 256, with no
    // padding.
    ASSERT_TRUE(Core::Image::WriteBgra8Atomically(artwork, red, 64, 64, 64 * 4).succeeded);
    auto preview = LayersOnly();
    preview->Placements[0].ArtworkPath = artwork.wstring();
    // The size given here matches the file just written.
    preview->Placements[0].ArtworkWidth = 64;
    preview->Placements[0].ArtworkHeight = 64;
    preview->Placements[0].Pose = VirtualSets::Pose{};

    std::vector<std::byte> png;
    // The preview is handed over without being installed first: the capture does that itself and
    // must also take it out again, which the empty layout list below confirms.
    ASSERT_TRUE(session_->CaptureVirtualSetLibraryThumbnail(preview, png).Succeeded());
    // The checks below read up to byte 23, the end of the height field, so a shorter result has to
    // stop the test here.
    ASSERT_GT(png.size(), 24u);
    // PNG stores its numbers with the highest byte first. A width of 640 is 00 00 02 80, which
    // gives 2 * 256 + 128.
    const auto be32 = [&](std::size_t at) {
        return (std::to_integer<std::uint32_t>(png[at]) << 24) | (std::to_integer<std::uint32_t>(png[at + 1]) << 16) |
               (std::to_integer<std::uint32_t>(png[at + 2]) << 8) | std::to_integer<std::uint32_t>(png[at + 3]);
    };
    // Byte 0 of the PNG signature is not a letter; the name starts at byte 1.
    EXPECT_EQ(std::to_integer<int>(png[1]), 'P');
    // Width and height sit at 16 and 20, after the 8 signature bytes and the length and type of
    // the first chunk.
    EXPECT_EQ(be32(16), 640u);
    EXPECT_EQ(be32(20), 360u);
    EXPECT_TRUE(session_->VirtualSetPreviewLayouts(false).empty());

    // A preview that draws nothing and waits for no artwork fails at once.
    auto nothing = LayersOnly();
    nothing->SceneId = L"no-such-scene";
    const auto started = std::chrono::steady_clock::now();
    const RuntimeResult failed = session_->CaptureVirtualSetLibraryThumbnail(nothing, png);
    // The limit tells an immediate refusal from a capture that sits waiting for a picture that
    // will not come.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
    EXPECT_EQ(failed.code, RuntimeCode::NotFound);
    EXPECT_EQ(failed.message, UiMessage(L"virtualSet.library.thumbnailUnavailable"));
    // The failing path must remove the preview too, or it would stay in the registry after the
    // call.
    EXPECT_TRUE(session_->VirtualSetPreviewLayouts(false).empty());
    // A null preview gets the same code as one that cannot be drawn.
    EXPECT_EQ(session_->CaptureVirtualSetLibraryThumbnail(nullptr, png).code, RuntimeCode::NotFound);
}

// The same request runs twice and only the draft in text40 differs. Without it the job returns the
// bytes of the stored file; with it the job renders and overwrites that file.
TEST_F(VirtualSetPreviews, AThumbnailJobWithoutADraftAnswersTheStoredThumbnail)
{
    // A saved layout of the library with a thumbnail already stored beside it.
    VirtualSets::Set grid;
    ASSERT_TRUE(VirtualSets::Open(L"builtin-multilayer-grid", grid, VirtualSets::Kind::Multilayer).Succeeded());
    std::wstring savedId;
    ASSERT_TRUE(
        VirtualSets::SaveMultilayerLayout(grid, VirtualSets::CreateLibraryDraft(grid), L"Saved grid", savedId).Succeeded());
    // The saved layout is opened again under its new id, so the preview path below belongs to it
    // and not to the built-in grid it came from.
    VirtualSets::Set saved;
    ASSERT_TRUE(VirtualSets::Open(savedId, saved, VirtualSets::Kind::Multilayer).Succeeded());
    // These 12 bytes are no PNG, so getting them back proves that they were read from the file and
    // not rendered.
    const std::vector<std::uint8_t> stored = {'n', 'o', 't', ' ', 'r', 'e', 'n', 'd', 'e', 'r', 'e', 'd'};
    {
        // The block closes the stream, so the bytes are on disk before the job reads them. Binary
        // mode keeps them unchanged.
        std::ofstream out(VirtualSets::LibraryPreviewFile(saved), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(stored.data()), static_cast<std::streamsize>(stored.size()));
    }

    Jobs::WorkspaceJobRequest request;
    request.kind = 90;
    request.subKind = 29;
    request.number72 = 1;
    request.number64 = 1;
    // The text slots have numbers for names, so their meaning comes from the job: here text8 is
    // the scene, text24 the layout, text16 the library set and text32 the preview id.
    request.text8 = previewSceneId_;
    request.text24 = layoutId_;
    request.text16 = savedId;
    request.text32 = kPreviewId;
    Jobs::WorkspaceJobOutcome outcome;
    ASSERT_TRUE(Jobs::ExecuteVirtualSetJob(*session_, request, outcome).Succeeded());
    EXPECT_EQ(outcome.resultBytes, stored);

    // With a draft the thumbnail is rendered and stored in place of the old one.
    request.text40 = L"{}";
    Jobs::WorkspaceJobOutcome rendered;
    const RuntimeResult result = Jobs::ExecuteVirtualSetJob(*session_, request, rendered);
    // The message is narrowed character by character just to make it printable in the test log.
    ASSERT_TRUE(result.Succeeded()) << std::string(result.message.begin(), result.message.end());
    ASSERT_GT(rendered.resultBytes.size(), 8u);
    EXPECT_EQ(rendered.resultBytes[1], 'P');
    std::vector<std::byte> again;
    ASSERT_TRUE(VirtualSets::ReadLibraryPreview(saved, again).Succeeded());
    // The two vectors hold different element types, so their sizes are compared. A file still
    // holding the 12 old bytes would differ from the rendered picture.
    EXPECT_EQ(again.size(), rendered.resultBytes.size());
}

// The test places a set through one job and re-poses its last zoom step through another. The new
// pose may show up in the preview and the render state, but not in the source record that stores
// the presets.
TEST_F(VirtualSetPreviews, RePosingAZoomPresetIsPreviewedBeforeItIsStored)
{
    // A library virtual set with a host layer and two zoom steps, placed in the scene.
    const std::wstring setId = L"0123456789abcdef0123456789abcdef";
    // The folder name is the set's id, and the placing job below passes the same text in text16.
    const std::filesystem::path folder = VirtualSets::LibraryFolder(VirtualSets::Kind::VirtualSet) / setId;
    std::filesystem::create_directories(folder);
    {
        // The block closes the file so that the configuration is complete before the job opens it.
        std::ofstream config(folder / "config.xml", std::ios::trunc);
        config << "<virtualSet><input name=\"Host\" dynamic=\"1\"/><zoom name=\"Full\"/>"
                  "<zoom name=\"Close\" x=\"0.25\" zoom=\"2\"/></virtualSet>";
    }
    std::ofstream(folder / ".orvex-name", std::ios::trunc) << "Studio";
    Jobs::WorkspaceJobRequest place;
    place.kind = 90;
    place.subKind = 24;
    place.text8 = previewSceneId_;
    place.text24 = layoutId_;
    place.text16 = setId;
    place.text32 = L"Studio";
    Jobs::WorkspaceJobOutcome placed;
    // Placing goes through the job as well, so the scene item and the presets on its source are
    // made by the session and not by hand.
    const RuntimeResult result = Jobs::ExecuteVirtualSetJob(*session_, place, placed);
    ASSERT_TRUE(result.Succeeded()) << std::string(result.message.begin(), result.message.end());
    // The snapshot has to be taken after the job, as an earlier one would not contain the placed
    // item.
    const auto domain = Core().AcquireDomainState();
    const auto item = std::find_if(domain->scene_items.begin(), domain->scene_items.end(),
                                   [&](const Core::SceneItemRecord& record) {
                                       return record.parent_group_item_id.empty() &&
                                              (record.id == placed.resultId || record.source_id == placed.resultId);
                                   });
    ASSERT_NE(item, domain->scene_items.end());
    // The id is copied because the same source is looked up again in a later snapshot.
    const std::wstring sourceId = item->source_id;
    const auto source = std::find_if(domain->source_definitions.begin(), domain->source_definitions.end(),
                                     [&](const Core::SourceDefinitionRecord& record) { return record.id == sourceId; });
    const std::vector<VirtualSets::ZoomPreset> presets = VirtualSets::ReadZoomPresets(*source);
    ASSERT_FALSE(presets.empty());

    // The pose starts as a copy of the stored one and only X changes, so a stored re-pose would
    // show in the final comparison.
    VirtualSets::Pose pose = presets.back().Zoom;
    pose.X = 0.1;
    Jobs::WorkspaceJobRequest repose;
    repose.kind = 90;
    repose.subKind = 30;
    repose.text8 = previewSceneId_;
    repose.text24 = layoutId_;
    // This job reads the slots differently: text48 is the scene item, text16 the preset instead of
    // the set, and text40 the encoded pose instead of a draft.
    repose.text48 = item->id;
    repose.text16 = presets.back().Id;
    repose.text40 = VirtualSets::EncodeZoomPose(pose);
    repose.text32 = kPreviewId;
    Jobs::WorkspaceJobOutcome shown;
    ASSERT_TRUE(Jobs::ExecuteVirtualSetJob(*session_, repose, shown).Succeeded());
    const std::map<std::wstring, std::wstring> layouts = {{kPreviewId, layoutId_}};
    EXPECT_EQ(session_->VirtualSetPreviewLayouts(false), layouts);
    EXPECT_TRUE(session_->VirtualSetPreviewLayouts(true).empty()) << "a zoom preview is not an edit canvas";
    EXPECT_TRUE(HasScene(Committed(), kPreviewId));
    // The stored preset keeps its pose until the re-pose is applied.
    const auto after = Core().AcquireDomainState();
    const auto kept = std::find_if(after->source_definitions.begin(), after->source_definitions.end(),
                                   [&](const Core::SourceDefinitionRecord& record) { return record.id == sourceId; });
    ASSERT_NE(kept, after->source_definitions.end());
    EXPECT_EQ(VirtualSets::ReadZoomPresets(*kept).back().Zoom, presets.back().Zoom);
}

} // namespace
