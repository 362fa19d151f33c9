// Media dropped at a point in a scene view: the scene edit hit test says where the drop
// lands, over a running session with its graphics on the CPU Vulkan driver, a scene with
// a dynamic media source and a nested scene placed at known rectangles.

#include "runtime/core/CoreSession.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/graphics/GraphicsContracts.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/ApplicationSessionDisplaysSceneEdit.h"
#include "runtime/session/UiLocalization.h"
#include "tests/session/support/session_test_support.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace Orvex::Native::Runtime;
using namespace OrvexSessionTest;
namespace Core = Orvex::Native::Core;

namespace
{

// A PNG that ends after its header: the media checks read the header only.
void WritePng(const std::filesystem::path& path)
{
    const std::vector<unsigned char> bytes = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0,
                                              13,   'I', 'H', 'D', 'R',  0,    0,    1,    0, 0, 0,
                                              1,    0,   8,   6,   0,    0,    0,    0,    0, 0, 0};
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Selects the stages these tests depend on. SetUp asserts that the core, the graphics and the
// source providers really came up before it builds any scene.
ApplicationSessionTables CoreGraphicsAndProviderRows()
{
    ApplicationSessionTables tables;
    AppendCoreSessionRows(tables);
    AppendGraphicsSessionRows(tables);
    AppendMotionSessionRows(tables);
    AppendSourceProviderSessionRows(tables);
    return tables;
}

// Cuts each character to one byte, which is enough for ASCII text in failure messages and for
// comparing ids.
std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

// Scene "Interview" on a 1920 by 1080 canvas: a dynamic media source at (100, 100) sized
// 400 by 300 and the scene "Nested" at (1000, 500) sized 300 by 200; two PNG files.
class DroppedMediaAtAPoint : public testing::Test
{
protected:
    void SetUp() override
    {
        // This work sits in SetUp rather than in a constructor for two reasons: ASSERT macros need
        // a function that returns void, and a virtual call from a base constructor would not reach
        // the derived FunctionalityLevel.
        environment_.Set("HOME", folder_.Path().string());
        environment_.Set("XDG_DATA_HOME", (folder_.Path() / "data").string());
        session_ = std::make_unique<ApplicationSession>(std::vector<std::wstring>{DatabaseArgument(folder_)},
                                                        CoreGraphicsAndProviderRows());
        ASSERT_NE(session_->CoreSession(), nullptr);
        ASSERT_NE(session_->GraphicsSession(), nullptr) << Narrow(session_->Outcome().graphicsStartupMessage);
        ASSERT_NE(session_->SourceProviders(), nullptr);
        Core::CollectionRecord collection;
        collection.name = L"Show";
        collection.functionality_level = FunctionalityLevel();
        Core::LayoutRecord layout;
        layout.name = L"Main";
        // The records passed in are only requests. The ids in force are read back below from a
        // snapshot, which therefore has to be acquired after this call.
        ASSERT_TRUE(Core().CompleteInitialSetup(collection, layout, L"", 0).Succeeded());
        const std::shared_ptr<const Core::DomainSnapshot> domain = Core().AcquireDomainState();
        // The snapshot predates the two scenes created further down, so only its layouts and its
        // saved transitions are used here.
        const auto active = std::find_if(domain->layouts.begin(), domain->layouts.end(),
                                         [](const Core::LayoutRecord& candidate) { return candidate.is_active; });
        ASSERT_NE(active, domain->layouts.end());
        layoutId_ = active->id;
        collectionId_ = active->collection_id;
        Core::SceneRecord scene;
        ASSERT_TRUE(Core().CreateScene(collectionId_, L"Interview", scene).Succeeded());
        sceneId_ = scene.id;
        Core::SceneRecord nested;
        ASSERT_TRUE(Core().CreateScene(collectionId_, L"Nested", nested).Succeeded());
        nestedId_ = nested.id;

        // A dynamic media source shows its content with one of the collection's transitions.
        const auto transition =
            std::find_if(domain->saved_scene_transitions.begin(), domain->saved_scene_transitions.end(),
                         [&](const Core::SavedSceneTransitionRecord& candidate)
                         { return candidate.collection_id == collectionId_; });
        ASSERT_NE(transition, domain->saved_scene_transitions.end());
        const Core::SourceSettingRecord transitionSetting{L"contentTransition",
                                                          Core::SettingValue::Text(transition->id)};
        Core::SourceDefinitionRecord media;
        ASSERT_TRUE(
            Core().CreateSourceDefinition(L"DynamicMedia", L"Playlist", {transitionSetting}, media).Succeeded());
        mediaId_ = media.id;
        Place(media.id, Core::DomainTransform{100.0, 100.0, 400.0, 300.0, 0.0});
        Core::SourceDefinitionRecord nestedSource;
        // The nested scene is itself a source: its "sceneId" setting names the scene to show, so
        // that scene must exist first.
        const Core::SourceSettingRecord sceneSetting{L"sceneId", Core::SettingValue::Text(nested.id)};
        ASSERT_TRUE(Core().CreateSourceDefinition(L"Scene", L"Nested scene", {sceneSetting}, nestedSource).Succeeded());
        Place(nestedSource.id, Core::DomainTransform{1000.0, 500.0, 300.0, 200.0, 0.0});

        // The files are only written here, not imported. The base names matter, because a later
        // test recognises the imported sources by them.
        for (const char* name : {"Opening.png", "Closing.png"})
        {
            files_.push_back(folder_.Path() / name);
            WritePng(files_.back());
        }
    }

    // A hook for derived fixtures. SetUp reads it when it creates the collection, so an override
    // changes the level of the whole setup.
    virtual std::int32_t FunctionalityLevel() const { return Core::kProFunctionalityLevel; }

    Core::CoreSession& Core() { return *session_->CoreSession(); }

    // Adds the source to the edited scene and then sets its rectangle, in that order because the
    // transform call needs the id of the new item. A failed ASSERT here leaves only this function:
    // the test is marked as failed, but the caller carries on.
    void Place(const std::wstring& sourceId, const Core::DomainTransform& transform)
    {
        Core::SceneItemRecord item;
        ASSERT_TRUE(Core().AddSourceToScene(sceneId_, layoutId_, sourceId, item).Succeeded());
        ASSERT_TRUE(Core().SetSceneItemTransform(sceneId_, layoutId_, item.id, transform).Succeeded());
    }

    // Builds a drop into the scene that sceneId_ names at the time of the call. The view has the
    // same 1920 by 1080 size as the canvas, so drop coordinates can be read directly as canvas
    // coordinates.
    ApplicationSession::DroppedMediaImport DropAt(double x, double y)
    {
        ApplicationSession::DroppedMediaImport job;
        job.sceneId = sceneId_;
        job.layoutId = layoutId_;
        job.hasDropPoint = true;
        job.dropX = x;
        job.dropY = y;
        job.viewWidth = 1920.0;
        job.viewHeight = 1080.0;
        job.paths = files_;
        // The job borrows these three pointers, so the fixture must outlive the import. They are
        // shared by every job of a test and never reset, which lets the progress count add up over
        // several imports.
        job.cancel = &cancel_;
        job.progress = &progress_;
        job.partial = &partial_;
        return job;
    }

    struct Placed
    {
        std::wstring name;
        // Taken from the item's enabled flag.
        bool visible = false;
    };
    // Matches items to their sources by id in a newly acquired snapshot, so each call sees the
    // imports made before it. Layouts are not told apart, and an item whose source has no
    // definition is left out. Sorting by name makes the result independent of the stored order.
    std::vector<Placed> ItemsOf(const std::wstring& sceneId)
    {
        std::vector<Placed> placed;
        const auto domain = Core().AcquireDomainState();
        for (const Core::SceneItemRecord& item : domain->scene_items)
        {
            for (const Core::SourceDefinitionRecord& source : domain->source_definitions)
            {
                if (item.scene_id == sceneId && source.id == item.source_id)
                {
                    placed.push_back({source.name, item.is_enabled});
                }
            }
        }
        std::sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) { return a.name < b.name; });
        return placed;
    }

    std::vector<std::filesystem::path> ContentOfPlaylist()
    {
        std::vector<Core::DynamicContentItemRecord> items;
        // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a
        // value. A failed read still marks the test as failed.
        EXPECT_TRUE(Core().ReadDynamicContentItems(mediaId_, items).Succeeded());
        std::vector<std::filesystem::path> paths;
        for (const Core::DynamicContentItemRecord& item : items)
        {
            paths.emplace_back(item.content_path);
        }
        // Callers compare against a sorted list, so the order in which the playlist stores its
        // items does not matter.
        std::sort(paths.begin(), paths.end());
        return paths;
    }

    // The folder, the environment and the capture come before the session, so they are destroyed
    // after it and outlast its shutdown.
    Orvex::Tests::TemporaryFolder folder_;
    Orvex::Tests::ScopedEnvironment environment_;
    ScopedCapture capture_;
    std::unique_ptr<ApplicationSession> session_;
    std::wstring layoutId_;
    std::wstring collectionId_;
    std::wstring sceneId_;
    std::wstring nestedId_;
    std::wstring mediaId_;
    std::vector<std::filesystem::path> files_;
    std::atomic<bool> cancel_{false};
    std::atomic<std::uint64_t> progress_{0};
    // Starts as true so that a false after an import shows the import itself wrote it.
    std::atomic<bool> partial_{true};
};

TEST_F(DroppedMediaAtAPoint, OverADynamicMediaSourceTheFilesBecomeItsContentAndRepeatsAreSkipped)
{
    const std::size_t itemsBefore = ItemsOf(sceneId_).size();
    ApplicationSession::DroppedMediaImportOutcome outcome;
    // The point (200, 200) lies inside the media source, which covers 100 to 500 across and 100 to
    // 400 down.
    Outcome dropped = Take(session_->ImportDroppedMediaSources(DropAt(200.0, 200.0), outcome));
    ASSERT_EQ(dropped.code, 0u) << Narrow(dropped.message);
    EXPECT_EQ(outcome.imported, 2u);
    EXPECT_EQ(outcome.skipped, 0u);
    EXPECT_EQ(progress_.load(), 2u);
    EXPECT_FALSE(partial_.load());
    std::vector<std::filesystem::path> expected = files_;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(ContentOfPlaylist(), expected);
    // No new source: the scene keeps its items.
    EXPECT_EQ(ItemsOf(sceneId_).size(), itemsBefore);

    // The same files again are already there.
    dropped = Take(session_->ImportDroppedMediaSources(DropAt(200.0, 200.0), outcome));
    ASSERT_EQ(dropped.code, 0u) << Narrow(dropped.message);
    // The same outcome object is used again. It held 2 imported files, so the 0 here also shows
    // that an import starts its counts afresh.
    EXPECT_EQ(outcome.imported, 0u);
    EXPECT_EQ(outcome.skipped, 2u);
    // The counter was not reset between the drops: 2 files from the first plus 2 from the second
    // make 4, so skipped files count as progress too.
    EXPECT_EQ(progress_.load(), 4u);
    EXPECT_EQ(ContentOfPlaylist(), expected);
}

TEST_F(DroppedMediaAtAPoint, OverANestedSceneOrEmptyCanvasNewVisibleSourcesLandInTheSceneUnderThePoint)
{
    struct Case
    {
        const char* name;
        double x;
        double y;
        bool nested;
    };
    // The nested scene covers 1000 to 1300 across and 500 to 700 down, so (1100, 600) is inside
    // it, while (1700, 950) is outside both placed items. Both cases run on the same session,
    // which is why the item counts are taken anew in each round.
    for (const Case& test : {Case{"the nested scene", 1100.0, 600.0, true}, Case{"empty canvas", 1700.0, 950.0, false}})
    {
        SCOPED_TRACE(test.name);
        const std::wstring& landing = test.nested ? nestedId_ : sceneId_;
        const std::wstring& other = test.nested ? sceneId_ : nestedId_;
        const std::size_t landingBefore = ItemsOf(landing).size();
        const std::size_t otherBefore = ItemsOf(other).size();
        ApplicationSession::DroppedMediaImport job = DropAt(test.x, test.y);
        // A drop at a point always places visible items.
        job.importHidden = true;
        ApplicationSession::DroppedMediaImportOutcome outcome;
        const Outcome dropped = Take(session_->ImportDroppedMediaSources(job, outcome));
        ASSERT_EQ(dropped.code, 0u) << Narrow(dropped.message);
        EXPECT_EQ(outcome.imported, 2u);
        std::vector<Placed> landed = ItemsOf(landing);
        ASSERT_EQ(landed.size(), landingBefore + 2);
        // Keeps the items whose name begins with one of the file names, since rfind at position 0
        // is a prefix test. Items that were there before, such as the playlist in the edited
        // scene, drop out. Each scene is the landing scene in only one round, so exactly two must
        // remain.
        landed.erase(std::remove_if(landed.begin(), landed.end(),
                                    [](const Placed& item) {
                                        return item.name.rfind(L"Opening", 0) != 0 &&
                                               item.name.rfind(L"Closing", 0) != 0;
                                    }),
                     landed.end());
        ASSERT_EQ(landed.size(), 2u);
        for (const Placed& item : landed)
        {
            EXPECT_TRUE(item.visible) << Narrow(item.name);
        }
        // Neither the other scene nor the playlist may gain anything, so the files went to one
        // place only.
        EXPECT_EQ(ItemsOf(other).size(), otherBefore);
        EXPECT_TRUE(ContentOfPlaylist().empty());
    }
}

TEST_F(DroppedMediaAtAPoint, ARefusedHitTestKeepsItsStatusAndChangesNothing)
{
    // A scene that takes no drops has nowhere to put them.
    Core::SceneRecord closed;
    ASSERT_TRUE(
        Core()
            .CreateScene(collectionId_, L"Closed", 0, L"", true, true, true, true, closed, Core::SceneCreateOptions{})
            .Succeeded());
    // Secures the premise of the test: the scene must refuse drops, or the refusal below would
    // prove nothing.
    ASSERT_FALSE(closed.accept_drop);
    // DropAt reads this member, so the closed scene becomes the edited scene for the next job.
    sceneId_ = closed.id;
    ApplicationSession::DroppedMediaImportOutcome outcome;
    Outcome dropped = Take(session_->ImportDroppedMediaSources(DropAt(500.0, 500.0), outcome));
    EXPECT_EQ(dropped.code, static_cast<std::uint32_t>(RuntimeCode::InvalidArgument));
    EXPECT_EQ(dropped.message, UiMessage(L"native.9ec933eb9fa5b75f.ApplicationSession.context1"));
    EXPECT_EQ(outcome.imported, 0u);
    EXPECT_TRUE(ItemsOf(closed.id).empty());

    // A layout that does not exist is the hit test's refusal too, not the drop failure.
    sceneId_ = nestedId_;
    // The nested scene does take drops, as the test above shows, so the unknown layout is the one
    // thing left to refuse. The NotFound code sets this refusal apart from the InvalidArgument of
    // the closed scene.
    ApplicationSession::DroppedMediaImport job = DropAt(500.0, 500.0);
    job.layoutId = L"no-such-layout";
    dropped = Take(session_->ImportDroppedMediaSources(job, outcome));
    EXPECT_EQ(dropped.code, static_cast<std::uint32_t>(RuntimeCode::NotFound));
    EXPECT_TRUE(ItemsOf(nestedId_).empty());
    EXPECT_TRUE(ContentOfPlaylist().empty());
}

// The reduced level keeps a system scene that takes only videos; a view of it in the
// scene at (1000, 100) sized 300 by 200.
class DroppedMediaOverTheSystemVideoScene : public DroppedMediaAtAPoint
{
protected:
    // The base SetUp calls this override while creating the collection, so the setup already runs
    // at the reduced level.
    std::int32_t FunctionalityLevel() const override { return Core::kNormalFunctionalityLevel; }

    void SetUp() override
    {
        DroppedMediaAtAPoint::SetUp();
        // A failed ASSERT in the base SetUp returns only from that function. Without this check
        // the code below would go on with a session or ids that may not be there.
        if (HasFatalFailure())
        {
            return;
        }
        const auto domain = Core().AcquireDomainState();
        // All three conditions count: the name alone could also belong to an ordinary scene or to
        // another collection.
        const auto video = std::find_if(domain->scenes.begin(), domain->scenes.end(),
                                        [&](const Core::SceneRecord& scene) {
                                            return scene.collection_id == collectionId_ && scene.managed_by_system &&
                                                   scene.name == L"video_master";
                                        });
        ASSERT_NE(video, domain->scenes.end());
        ASSERT_TRUE(video->accept_drop);
        // Copied because the snapshot that the iterator points into is only held until this
        // function returns.
        videoScene_ = *video;
        Core::SourceDefinitionRecord view;
        const Core::SourceSettingRecord sceneSetting{L"sceneId", Core::SettingValue::Text(video->id)};
        ASSERT_TRUE(Core().CreateSourceDefinition(L"Scene", L"Videos", {sceneSetting}, view).Succeeded());
        // Covers 1000 to 1300 across and 100 to 300 down, which puts its centre at (1150, 200) and
        // keeps it clear of the nested scene, whose top edge is at 500.
        Place(view.id, Core::DomainTransform{1000.0, 100.0, 300.0, 200.0, 0.0});
    }

    // The scene a drop of these types at the view's centre lands in.
    std::wstring DropTargetFor(const std::vector<std::uint32_t>& types)
    {
        // Asks the hit test directly, without importing anything, so the cases can share one
        // session and leave its scenes unchanged. Scale 1 and a canvas of the full size keep the
        // point in canvas coordinates.
        SceneEditHitTestArguments args;
        args.hasScene = true;
        args.sceneIdOrName = sceneId_;
        args.layoutId = layoutId_;
        args.x = 1150.0;
        args.y = 200.0;
        args.canvasWidth = 1920.0;
        args.canvasHeight = 1080.0;
        args.displayScale = 1.0;
        args.flags = kSceneEditHitDropTarget;
        Orvex::Native::Graphics::SceneEditHitTestResult hit;
        const Outcome tested = Take(session_->HitTestSceneEdit(args, hit, types, false));
        EXPECT_EQ(tested.code, 0u) << Narrow(tested.message);
        // The id of the scene that would receive the drop. If the hit test failed, the EXPECT
        // above has already marked the test.
        return hit.EditContextId;
    }

    Core::SceneRecord videoScene_;
};

TEST_F(DroppedMediaOverTheSystemVideoScene, ItReceivesADropOnlyOfTheTypesItTakes)
{
    const auto type = [](Core::SourceType value) { return static_cast<std::uint32_t>(value); };
    const std::uint32_t video = type(Core::SourceType::Video);
    const std::uint32_t image = type(Core::SourceType::Image);
    struct Case
    {
        const char* name;
        std::vector<std::uint32_t> types;
        bool lands;
    };
    // Every dropped type must be one the scene takes; a drag that names none passes.
    const Case cases[] = {
        {"a video", {video}, true},
        {"nothing named", {}, true},
        {"an image", {image}, false},
        {"a video and an image", {video, image}, false},
        {"an image and a video", {image, video}, false},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        // A drag that the system scene does not take is not an error: the hit test still succeeds
        // and names the edited scene as the target.
        EXPECT_EQ(Narrow(DropTargetFor(test.types)), Narrow(test.lands ? videoScene_.id : sceneId_));
    }
}

TEST_F(DroppedMediaOverTheSystemVideoScene, DroppedPicturesLandBesideItInTheEditedScene)
{
    // Both counts are taken before the drop, so the checks compare differences and do not depend
    // on what the setup or the system scene already holds.
    const std::size_t before = ItemsOf(sceneId_).size();
    const std::size_t videosBefore = ItemsOf(videoScene_.id).size();
    ApplicationSession::DroppedMediaImportOutcome outcome;
    // The same point that the hit test above uses. The dropped files are images, so the drop
    // passes over the system scene and adds two items to the edited one.
    const Outcome dropped = Take(session_->ImportDroppedMediaSources(DropAt(1150.0, 200.0), outcome));
    ASSERT_EQ(dropped.code, 0u) << Narrow(dropped.message);
    EXPECT_EQ(outcome.imported, 2u);
    EXPECT_EQ(ItemsOf(sceneId_).size(), before + 2);
    EXPECT_EQ(ItemsOf(videoScene_.id).size(), videosBefore);
}

} // namespace
