/*
 * Exercises how the session finds source files that are gone and how it repairs or deletes what
 * names them. Place puts a source with a file path into the main scene; Present creates that file
 * while Media only names it, which decides whether a scan reports the source. The rows from a scan
 * go back into DeleteMissingSourceFiles together with the workspace snapshot they belong to, and a
 * snapshot that no longer equals the workspace is refused. A request is carried out as one undo
 * step or not at all. Deleting unused sources and replacing a single path are covered as well.
 */
#include "tests/core/core_session_fixture.h"

#include "foundation/text/Paths.h"
#include "runtime/core/domain/DynamicContentRecords.h"
#include "runtime/core/domain/SourceSettingAccess.h"
#include "runtime/core/workspace/WorkspaceLookups.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace Orvex::Native::Core
{
namespace
{

using Testing::CoreSessionTest;
using Testing::FailsWith;
using Testing::Succeeds;

class CoreSourceCleanupTest : public CoreSessionTest
{
protected:
    // The observer is set once the seeded workspace is open, so observed_ counts only changes
    // published after that.
    void SetUp() override
    {
        OpenSeeded();
        core_->SetDomainObserver([this](const DomainSnapshot&, const DomainSnapshot&) { ++observed_; });
    }

    std::filesystem::path Media(const std::string& name) const { return root_.Path() / "media" / name; }
    std::filesystem::path Present(const std::string& name) const
    {
        // Names such as new/logo.png include a folder, which the stream would not create; without
        // this no file would appear and the path would count as missing.
        std::filesystem::create_directories(Media(name).parent_path());
        std::ofstream(Media(name)) << "orvex";
        return Media(name);
    }
    static SettingValue PathText(const std::filesystem::path& path) { return SettingValue::Text(Paths::ToWideText(path)); }

    // A source of the type placed in the main scene.
    std::wstring Place(const wchar_t* provider, const wchar_t* name, std::vector<SourceSettingRecord> settings)
    {
        // The checks here and in Scan are EXPECT, since the fatal ASSERT forms work only in
        // functions that return void. A failed creation is reported and the test runs on with
        // whatever id the record holds.
        SourceDefinitionRecord source;
        SceneItemRecord item;
        EXPECT_TRUE(Succeeds(core_->CreateSourceInScene(L"scn_main", L"lay_main", provider, name, true, settings,
                                                        source, item)));
        return source.id;
    }

    std::vector<MissingSourceFileRecord> Scan() const
    {
        std::vector<MissingSourceFileRecord> rows;
        EXPECT_TRUE(Succeeds(core_->FindMissingSourceFilesInActiveCollection(rows)));
        return rows;
    }

    std::vector<MissingSourceFileRecord> RowsOf(const std::wstring& sourceId) const
    {
        std::vector<MissingSourceFileRecord> rows = Scan();
        // A scan covers the whole active collection, so rows of other sources are dropped before a
        // test counts them.
        std::erase_if(rows, [&](const MissingSourceFileRecord& row) { return row.source_id != sourceId; });
        return rows;
    }

    bool Exists(const std::wstring& sourceId) const
    {
        // The pointer is compared within the same expression, so it is not used after a temporary
        // snapshot has ended.
        return FindSourceDefinition(core_->Workspace().Snapshot(), sourceId) != nullptr;
    }
    std::size_t ItemsOf(const std::wstring& sourceId) const
    {
        const DomainSnapshot snapshot = core_->Workspace().Snapshot();
        return static_cast<std::size_t>(std::count_if(snapshot.scene_items.begin(), snapshot.scene_items.end(),
                                                      [&](const SceneItemRecord& item) { return item.source_id == sourceId; }));
    }

    int observed_ = 0;
};

TEST_F(CoreSourceCleanupTest, DeletingAllUnusedSourcesCommitsOnlyWhenSomethingWent)
{
    // Starts at a value other than zero, so the 0 expected below must have been written by the
    // call.
    std::uint64_t deleted = 7;
    const auto published = core_->ReadPublishedDomain();
    ASSERT_TRUE(Succeeds(core_->DeleteUnusedSourceDefinitionsInActiveCollection(deleted)));
    EXPECT_EQ(deleted, 0u);
    EXPECT_EQ(core_->ReadPublishedDomain(), published);
    EXPECT_EQ(UndoDepth(), 0);

    SourceDefinitionRecord image;
    SourceDefinitionRecord video;
    ASSERT_TRUE(Succeeds(core_->CreateSourceDefinition(L"Image", L"Logo", image)));
    ASSERT_TRUE(Succeeds(core_->CreateSourceDefinition(L"Video", L"Clip", video)));
    std::uint64_t count = 0;
    ASSERT_TRUE(Succeeds(core_->CountUnusedSourceDefinitionsInActiveCollection(count)));
    EXPECT_EQ(count, 2u);
    bool unused = false;
    ASSERT_TRUE(Succeeds(core_->IsSourceDefinitionUnusedInActiveCollection(image.id, unused)));
    EXPECT_TRUE(unused);

    // Type 1 takes the image and leaves the video. With the two creations before it this makes
    // three undo steps; the first call, which found nothing, added none.
    ASSERT_TRUE(Succeeds(core_->DeleteUnusedSourceDefinitionsInActiveCollectionByType(1, deleted)));
    EXPECT_EQ(deleted, 1u);
    EXPECT_FALSE(Exists(image.id));
    EXPECT_TRUE(Exists(video.id));
    EXPECT_EQ(UndoDepth(), 3);
    ASSERT_TRUE(Succeeds(core_->DeleteUnusedSourceDefinitionInActiveCollection(video.id)));
    EXPECT_EQ(Value("SELECT count(*) FROM core_sources WHERE source_type_value <> 21;"), "0");
}

TEST_F(CoreSourceCleanupTest, AReplacementThatChangesNothingCommitsNothing)
{
    const std::filesystem::path current = Present("current.png");
    const std::wstring image = Place(L"Image", L"Logo", {{L"filePath", PathText(current)}});
    const int depth = UndoDepth();
    // Preset to true: giving the path that is already stored counts as success, and only this flag
    // and the unchanged undo depth tell that nothing was done.
    bool applied = true;
    ASSERT_TRUE(Succeeds(core_->ApplyMissingSourceFileReplacement(image, L"", L"filePath", current, applied)));
    EXPECT_FALSE(applied);
    EXPECT_EQ(UndoDepth(), depth);

    const std::filesystem::path found = Present("found.png");
    ASSERT_TRUE(Succeeds(core_->ApplyMissingSourceFileReplacement(image, L"", L"filePath", found, applied)));
    EXPECT_TRUE(applied);
    EXPECT_EQ(UndoDepth(), depth + 1);
    EXPECT_EQ(SourceSettingText(FindSourceDefinition(*core_->AcquireDomainState(), image)->settings, L"filePath"),
              Paths::ToWideText(found));
}

TEST_F(CoreSourceCleanupTest, TheFolderSearchFindsCandidatesInThePublishedState)
{
    const std::wstring image = Place(L"Image", L"Logo", {{L"filePath", PathText(Media("old/logo.png"))}});
    // Has the file name of the missing old/logo.png but another folder. The search starts at media
    // and must go down into new to find it.
    const std::filesystem::path candidate = Present("new/logo.png");
    std::vector<MissingSourceFileMatchRecord> matches;
    ASSERT_TRUE(Succeeds(core_->MatchMissingSourceFilesInActiveCollectionDirectory(root_.Path() / "media", matches,
                                                                                  nullptr)));
    ASSERT_EQ(matches.size(), 1u);
    EXPECT_EQ(matches[0].source_id, image);
    EXPECT_EQ(matches[0].candidate_path, candidate);
}

TEST_F(CoreSourceCleanupTest, AMissingMediaFileDeletesItsSourceAndItemsAsOneStep)
{
    const std::wstring image = Place(L"Image", L"Logo", {{L"filePath", PathText(Media("gone.png"))}});
    SceneItemRecord second;
    // A second item in the same scene, so that the deletion has to remove two items and the undo
    // has to bring back both.
    ASSERT_TRUE(Succeeds(core_->AddSourceToScene(L"scn_main", L"lay_main", image, second)));
    // Only item1Path points to a file that does not exist, so the scan gives one row for the show
    // although it has two slides.
    const std::wstring show = Place(L"ImageSlideShow", L"Slides",
                                    {{L"item1Path", PathText(Media("slide1.png"))},
                                     {L"item2Path", PathText(Present("slide2.png"))}});
    const int depth = UndoDepth();
    std::vector<MissingSourceFileRecord> rows = RowsOf(image);
    const std::vector<MissingSourceFileRecord> slides = RowsOf(show);
    ASSERT_EQ(rows.size(), 1u);
    ASSERT_EQ(slides.size(), 1u);
    rows.push_back(slides.front());

    std::uint64_t deleted = 0;
    ASSERT_TRUE(Succeeds(core_->DeleteMissingSourceFiles(core_->Workspace().Snapshot(), rows, {}, deleted)));
    // Counts handled rows, not removed sources: one for the image and one for the slide, though
    // only the image is gone.
    EXPECT_EQ(deleted, 2u);
    EXPECT_FALSE(Exists(image));
    EXPECT_EQ(ItemsOf(image), 0u);
    // The slide show only loses the missing slide.
    EXPECT_TRUE(Exists(show));
    EXPECT_EQ(ItemsOf(show), 1u);
    EXPECT_TRUE(RowsOf(show).empty());
    // The source, its two items and the slide entry share one step, so the single undo below
    // restores them together.
    EXPECT_EQ(UndoDepth(), depth + 1);

    ASSERT_TRUE(Succeeds(core_->UndoDomainMutation()));
    EXPECT_TRUE(Exists(image));
    EXPECT_EQ(ItemsOf(image), 2u);
    EXPECT_EQ(RowsOf(show).size(), 1u);
}

TEST_F(CoreSourceCleanupTest, SourcesWithOtherContentLoseOnlyTheMissingEntry)
{
    // The rotation has no file path in its settings. Its missing file is in a dynamic content
    // item, which the edit below adds straight to a snapshot; the scan then gives the item's id in
    // content_item_id.
    const std::wstring media = Place(L"DynamicMedia", L"Rotation", {});
    const std::wstring grid = Place(L"DynamicCameraGrid", L"Grid",
                                    {{L"infoTemplate.packagePath", PathText(Media("template.zip"))}});
    ASSERT_TRUE(Succeeds(core_->RunDomainEdit(L"closed", [&](WorkspaceSession& workspace) {
        DomainSnapshot snapshot = workspace.Snapshot();
        DynamicContentItemRecord item;
        item.id = L"dci_gone";
        item.source_id = media;
        item.content_kind = kDynamicContentImage;
        item.content_path = Paths::ToWideText(Media("gone.png"));
        snapshot.dynamic_content_items.push_back(item);
        workspace.RestoreSnapshot(snapshot);
        return CoreOk();
    })));
    std::vector<MissingSourceFileRecord> rows = RowsOf(media);
    const std::vector<MissingSourceFileRecord> gridRows = RowsOf(grid);
    ASSERT_EQ(rows.size(), 1u);
    ASSERT_EQ(rows.front().content_item_id, L"dci_gone");
    ASSERT_EQ(gridRows.size(), 1u);
    ASSERT_EQ(gridRows.front().path_key, L"infoTemplate.packagePath");
    rows.push_back(gridRows.front());

    std::uint64_t deleted = 0;
    ASSERT_TRUE(Succeeds(core_->DeleteMissingSourceFiles(core_->Workspace().Snapshot(), rows, {}, deleted)));
    EXPECT_EQ(deleted, 2u);
    // Held in a local because stored points into it until the end of the test.
    const DomainSnapshot after = core_->Workspace().Snapshot();
    EXPECT_TRUE(Exists(media));
    EXPECT_TRUE(Exists(grid));
    EXPECT_TRUE(after.dynamic_content_items.empty());
    EXPECT_TRUE(RowsOf(grid).empty());
    // The grid now chooses its template by id (none) instead of by package.
    const SourceDefinitionRecord* stored = FindSourceDefinition(after, grid);
    ASSERT_NE(stored, nullptr);
    EXPECT_NE(FindSourceSetting(stored->settings, L"infoTemplate.id"), nullptr);
    EXPECT_EQ(SourceSettingText(stored->settings, L"infoTemplate.packagePath"), L"");
    EXPECT_EQ(ItemsOf(media) + ItemsOf(grid), 2u);
}

TEST_F(CoreSourceCleanupTest, TemplateOverrideEntriesAreLeftToTheCallersReplacements)
{
    const std::wstring image = Place(L"Image", L"Logo", {{L"filePath", PathText(Media("gone.png"))}});
    MissingSourceFileRecord overrideEntry = RowsOf(image).front();
    // With its own key, filePath, this row would delete the image, as in an earlier test. Under a
    // templateOverride key it removes nothing by itself, and only the replacement passed beside it
    // acts.
    overrideEntry.path_key = L"templateOverride.logo";
    // The caller's own replacement is applied with the request; the source stays.
    MissingSourceFileReplacementRecord clear;
    // No new path is set, so applying the record leaves filePath as an empty text.
    clear.source_id = image;
    clear.path_key = L"filePath";
    std::uint64_t deleted = 0;
    ASSERT_TRUE(Succeeds(core_->DeleteMissingSourceFiles(core_->Workspace().Snapshot(), {overrideEntry}, {clear}, deleted)));
    EXPECT_EQ(deleted, 1u);
    EXPECT_TRUE(Exists(image));
    EXPECT_EQ(SourceSettingText(FindSourceDefinition(core_->Workspace().Snapshot(), image)->settings, L"filePath"), L"");
}

TEST_F(CoreSourceCleanupTest, AStaleOrMalformedDeletionRequestChangesNothing)
{
    const std::wstring image = Place(L"Image", L"Logo", {{L"filePath", PathText(Media("gone.png"))}});
    const std::vector<MissingSourceFileRecord> rows = RowsOf(image);
    ASSERT_EQ(rows.size(), 1u);
    const DomainSnapshot scanned = core_->Workspace().Snapshot();
    MissingSourceFileRecord foreign = rows.front();
    foreign.source_id = L"src_none";
    MissingSourceFileRecord ownerless = rows.front();
    ownerless.source_id.clear();
    // One changed scene name is enough to make the snapshot differ, even though the sources and
    // the rows are the same.
    DomainSnapshot edited = scanned;
    edited.scenes.front().name = L"Edited elsewhere";

    // The oversized request repeats a single row 100001 times yet is answered with domainChanged
    // and not with duplicate, so the size is checked before repetition.
    const struct
    {
        const char* name;
        DomainSnapshot expected;
        std::vector<MissingSourceFileRecord> missing;
        CoreErrorCode code;
        const wchar_t* key;
    } refusals[] = {
        {"empty", scanned, {}, CoreErrorCode::InvalidArgument, L"missingFiles.delete.domainChanged"},
        {"too many", scanned, std::vector<MissingSourceFileRecord>(100001, rows.front()), CoreErrorCode::InvalidArgument,
         L"missingFiles.delete.domainChanged"},
        {"changed since the scan", edited, rows, CoreErrorCode::InvalidArgument, L"missingFiles.delete.domainChanged"},
        {"repeated", scanned, {rows.front(), rows.front()}, CoreErrorCode::InvalidArgument,
         L"missingFiles.delete.duplicate"},
        {"unknown source", scanned, {foreign}, CoreErrorCode::InvalidArgument, L"missingFiles.delete.sourceChanged"},
        {"no owner", scanned, {ownerless}, CoreErrorCode::InvalidArgument, L"missingFiles.delete.sourceChanged"},
    };
    for (const auto& test : refusals)
    {
        SCOPED_TRACE(test.name);
        // Preset so that a refusal is seen to reset the count to 0.
        std::uint64_t deleted = 9;
        EXPECT_TRUE(FailsWith(core_->DeleteMissingSourceFiles(test.expected, test.missing, {}, deleted), test.code,
                              test.key));
        EXPECT_EQ(deleted, 0u);
        EXPECT_EQ(core_->Workspace().Snapshot(), scanned);
    }
    // The one notification comes from placing the image; the refused requests sent none.
    EXPECT_EQ(observed_, 1);
}

TEST_F(CoreSourceCleanupTest, ADeletionThatFailsPartWayKeepsNothingOfTheRequest)
{
    const std::wstring show = Place(L"ImageSlideShow", L"Slides", {{L"item1Path", PathText(Media("slide1.png"))}});
    const std::wstring image = Place(L"Image", L"Logo", {{L"filePath", PathText(Media("gone.png"))}});
    // A multiview entry keeps the image in use after its items are removed.
    ASSERT_TRUE(Succeeds(core_->RunDomainEdit(L"closed", [&](WorkspaceSession& workspace) {
        DomainSnapshot snapshot = workspace.Snapshot();
        snapshot.multiviews.front().scene_selection_mode = 3;
        snapshot.multiviews.front().show_scenes = true;
        workspace.RestoreSnapshot(snapshot);
        return workspace.AddMultiviewSource(L"mvw_main", image);
    })));
    std::vector<MissingSourceFileRecord> rows = RowsOf(show);
    const std::vector<MissingSourceFileRecord> imageRows = RowsOf(image);
    ASSERT_EQ(rows.size(), 1u);
    ASSERT_EQ(imageRows.size(), 1u);
    // Nothing stands in the way of the slide row, but the image cannot be deleted while the
    // multiview uses it. The comparison with scanned shows that the slide entry is kept too when
    // the image fails.
    rows.push_back(imageRows.front());
    const DomainSnapshot scanned = core_->Workspace().Snapshot();
    const int depth = UndoDepth();

    std::uint64_t deleted = 0;
    EXPECT_TRUE(core_->DeleteMissingSourceFiles(scanned, rows, {}, deleted).Failed());
    EXPECT_EQ(deleted, 0u);
    EXPECT_EQ(core_->Workspace().Snapshot(), scanned);
    EXPECT_EQ(UndoDepth(), depth);
}

} // namespace
} // namespace Orvex::Native::Core
