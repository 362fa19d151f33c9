// Dropped media: which scenes take which source types, and the import of dropped files
// as new provider sources placed in a scene as one change, over a session with its core
// and source provider areas.

#include "runtime/core/CoreSession.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/ApplicationSessionEditsSourceChecks.h"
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

// Checks two things a session does with files dropped on a scene: the predicate that says whether
// a scene takes a source type, run over hand-built scene records, and the import itself, run on a
// live session. The fixture builds a workspace with one scene and three image files for each test.
// Its jobs point at the fixture's own cancel, progress and partial flags, so a test reads the
// result from the outcome, from those flags, from the stored scene items and from the count of
// announced changes. A refused drop is judged by all of these staying as they were.
const std::wstring kDropFailure = L"Dropped media files could not be inspected.";

TEST(SceneAcceptsDroppedSourceType, SystemScenesTakeTheirOwnKindAndAssetAndReservedScenesNone)
{
    // The defaults, type 0 and no asset name, describe a plain scene, so a case passes a third or
    // fourth argument just when that field is what it tests.
    const auto scene = [](const wchar_t* name, bool system, std::int32_t type = 0, const wchar_t* asset = L"")
    {
        Core::SceneRecord record;
        record.name = name;
        record.managed_by_system = system;
        record.scene_type = type;
        record.normal_asset_name = asset;
        return record;
    };
    // The predicate takes the source type as a 32-bit number and not as the enum, hence the cast.
    const auto value = [](Core::SourceType type) { return static_cast<std::uint32_t>(type); };
    struct Case
    {
        const char* name;
        Core::SceneRecord scene;
        Core::SourceType type;
        bool accepted;
    };
    // The name alone does not restrict a scene: "video_master" takes an image when it is a normal
    // scene, and the limit to its own kind applies once the system flag is set. A system scene
    // with another name, "other_master", still takes an image. The last two cases are normal
    // scenes, refused for their type or their asset name alone.
    const std::vector<Case> cases = {
        {"a normal scene, video", scene(L"Interview", false), Core::SourceType::Video, true},
        {"a normal scene named like a system one", scene(L"video_master", false), Core::SourceType::Image, true},
        {"the sound scene, audio", scene(L"sound_master", true), Core::SourceType::Audio, true},
        {"the sound scene, an audio input", scene(L"sound_master", true), Core::SourceType::AudioInput, true},
        {"the music scene, application audio", scene(L"music_master", true), Core::SourceType::ApplicationAudioCapture,
         true},
        {"the music scene, video", scene(L"music_master", true), Core::SourceType::Video, false},
        {"the video scene, video", scene(L"video_master", true), Core::SourceType::Video, true},
        {"the video scene, audio", scene(L"video_master", true), Core::SourceType::Audio, false},
        {"another system scene, image", scene(L"other_master", true), Core::SourceType::Image, true},
        {"a scene of type 3", scene(L"Interview", false, 3), Core::SourceType::Image, false},
        {"an asset scene", scene(L"Interview", false, 0, L"background"), Core::SourceType::Image, false},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(SceneAcceptsDroppedSourceType(test.scene, value(test.type)), test.accepted);
    }
}

// A PNG that ends after its header: the media checks read the header only.
void WritePngHeader(const std::filesystem::path& path)
{
    const std::vector<unsigned char> bytes = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0,
                                              13,   'I', 'H', 'D', 'R',  0,    0,    1,    0, 0, 0,
                                              1,    0,   8,   6,   0,    0,    0,    0,    0, 0, 0};
    // Binary mode keeps the 0x0A bytes as they are on platforms that translate line ends in text
    // files.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Adds graphics and motion rows besides the two areas in the name, because the source provider
// stage needs graphics and is skipped without it.
ApplicationSessionTables CoreAndProviderRows()
{
    ApplicationSessionTables tables;
    AppendCoreSessionRows(tables);
    AppendGraphicsSessionRows(tables);
    AppendMotionSessionRows(tables);
    AppendSourceProviderSessionRows(tables);
    return tables;
}

// A session with its core and source provider areas, one collection and a scene
// "Interview", and three PNG files to drop.
class DroppedMediaImport : public testing::Test
{
protected:
    // ASSERT macros return from the function and so cannot be used in a constructor. Failures here
    // are recorded with EXPECT, and the test body still runs after them.
    DroppedMediaImport()
    {
        // Both variables are set before the session is built, so a path that start-up derives from
        // them falls inside the temporary folder and not in the home of whoever runs the tests.
        environment_.Set("HOME", folder_.Path().string());
        environment_.Set("XDG_DATA_HOME", (folder_.Path() / "data").string());
        session_ = std::make_unique<ApplicationSession>(std::vector<std::wstring>{DatabaseArgument(folder_)},
                                                        CoreAndProviderRows());
        HostDispatcher dispatcher;
        // The lambda captures nothing and reaches the counter through the context pointer. The
        // counter is atomic, so an event delivered from another thread is counted without a race.
        dispatcher.callback = [](void* context, std::uint32_t event, const void*, std::uint32_t)
        {
            if (event == HostEvents::CommittedStateChanged)
            {
                static_cast<std::atomic<int>*>(context)->fetch_add(1);
            }
        };
        dispatcher.context = &stateChanges_;
        EXPECT_TRUE(session_->RegisterDispatcher(dispatcher).Succeeded());
        EXPECT_TRUE(session_
                        ->CreateCoreCollection(L"Studio", L"#112233", L"#445566", L"#FFFFFF", L"#000000", {}, 1920,
                                               1080, true, L"", L"", true, false, 0)
                        .Succeeded());
        std::wstring collectionId;
        // The collection id is needed just to create the scene, while the layout id is kept
        // because each job names the layout as well as the scene.
        session_->ReadActiveWorkspaceIds(collectionId, &layoutId_);
        Core::SceneRecord scene;
        EXPECT_TRUE(session_->CoreSession()->CreateScene(collectionId, L"Interview", scene).Succeeded());
        sceneId_ = scene.id;
        for (const char* name : {"Opening.png", "Guest.png", "Closing.png"})
        {
            files_.push_back(folder_.Path() / name);
            WritePngHeader(files_.back());
        }
        // Creating the collection and the scene may have announced changes, so the count restarts
        // here and a test counts only its own.
        stateChanges_ = 0;
    }

    // A valid job for all three files. It is returned by value, but its three pointers lead to the
    // fixture's members, so copies of a job still share one cancel flag, one progress count and
    // one partial flag.
    ApplicationSession::DroppedMediaImport Job()
    {
        ApplicationSession::DroppedMediaImport job;
        job.sceneId = sceneId_;
        job.layoutId = layoutId_;
        job.paths = files_;
        job.cancel = &cancel_;
        job.progress = &progress_;
        job.partial = &partial_;
        return job;
    }

    struct Placed
    {
        std::wstring name;
        std::wstring providerKey;
        bool visible = false;
    };
    // Joins the scene's items to their source definitions by id. An item whose source is not in
    // the snapshot is left out, so a size check on the result also shows that each item has its
    // source.
    std::vector<Placed> ItemsOfScene()
    {
        std::vector<Placed> placed;
        const auto domain = session_->CoreSession()->AcquireDomainState();
        for (const Core::SceneItemRecord& item : domain->scene_items)
        {
            if (item.scene_id != sceneId_)
            {
                continue;
            }
            for (const Core::SourceDefinitionRecord& source : domain->source_definitions)
            {
                if (source.id == item.source_id)
                {
                    placed.push_back({source.name, source.provider_key, item.is_enabled});
                }
            }
        }
        return placed;
    }

    // Members are destroyed in reverse order: the folder, the environment and the change counter
    // stand before the session because it uses them until it ends.
    Orvex::Tests::TemporaryFolder folder_;
    Orvex::Tests::ScopedEnvironment environment_;
    ScopedCapture capture_;
    std::atomic<int> stateChanges_{0};
    std::unique_ptr<ApplicationSession> session_;
    std::wstring layoutId_;
    std::wstring sceneId_;
    std::vector<std::filesystem::path> files_;
    std::atomic<bool> cancel_{false};
    std::atomic<std::uint64_t> progress_{0};
    // Starts as true, so reading false after a full import proves that the import wrote it.
    std::atomic<bool> partial_{true};
};

// Three files give three items but a single announced change, which is how the test sees that the
// import commits once and not once per file. Each source takes its file's name without the
// extension, so Opening.png becomes "Opening".
TEST_F(DroppedMediaImport, ThreeImagesBecomeThreeEnabledSourcesNamedAfterTheirFilesInOneChange)
{
    ASSERT_NE(session_->SourceProviders(), nullptr);
    ApplicationSession::DroppedMediaImportOutcome outcome;
    const Outcome imported = Take(session_->ImportDroppedMediaSources(Job(), outcome));
    ASSERT_EQ(imported.code, 0u) << std::string(imported.message.begin(), imported.message.end());
    EXPECT_EQ(outcome.imported, 3u);
    EXPECT_EQ(outcome.skipped, 0u);
    EXPECT_EQ(progress_.load(), 3u);
    EXPECT_FALSE(partial_.load());
    EXPECT_EQ(stateChanges_.load(), 1);
    std::vector<std::wstring> names;
    for (const Placed& item : ItemsOfScene())
    {
        EXPECT_EQ(item.providerKey, L"Image");
        EXPECT_TRUE(item.visible);
        names.push_back(item.name);
    }
    // The order of the items in the snapshot is not part of this check, so the names are sorted
    // before they are compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::wstring>{L"Closing", L"Guest", L"Opening"}));
}

// Four paths go in, three images and one text file: three are imported, one is counted as skipped,
// and the call still succeeds. One unsuitable file does not refuse the whole drop.
TEST_F(DroppedMediaImport, TheSecondPlacementFlagImportsTheItemsHiddenAndOtherFilesAreSkipped)
{
    ApplicationSession::DroppedMediaImport job = Job();
    job.importHidden = true;
    const std::filesystem::path notes = folder_.Path() / "notes.txt";
    // The unnamed stream is closed at the end of this statement, so the text is on disk before the
    // import looks at the file.
    std::ofstream(notes) << "not media";
    job.paths.push_back(notes);
    ApplicationSession::DroppedMediaImportOutcome outcome;
    ASSERT_EQ(Take(session_->ImportDroppedMediaSources(job, outcome)).code, 0u);
    EXPECT_EQ(outcome.imported, 3u);
    EXPECT_EQ(outcome.skipped, 1u);
    EXPECT_TRUE(partial_.load());
    const std::vector<Placed> items = ItemsOfScene();
    // Stops here on a wrong count, since the loop below would pass without checking anything if
    // the list were empty.
    ASSERT_EQ(items.size(), 3u);
    for (const Placed& item : items)
    {
        EXPECT_FALSE(item.visible);
    }
}

TEST_F(DroppedMediaImport, DropsThatCannotBeImportedChangeNothing)
{
    struct Case
    {
        const char* name;
        ApplicationSession::DroppedMediaImport job;
    };
    std::vector<Case> cases;
    // Each case starts from a valid job and spoils one field, so the refusal can be put down to
    // that field.
    cases.push_back({"an unknown scene", Job()});
    cases.back().job.sceneId = L"missing-scene";
    const std::filesystem::path notes = folder_.Path() / "notes.txt";
    std::ofstream(notes) << "not media";
    cases.push_back({"no media among the files", Job()});
    cases.back().job.paths = {notes};
    cases.push_back({"no files", Job()});
    cases.back().job.paths.clear();
    cases.push_back({"more files than a drop may hold", Job()});
    // Repeats a path that is a valid image, so the number of paths is what the case is about and
    // not their content.
    cases.back().job.paths = std::vector<std::filesystem::path>(257, files_.front());
    for (Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        ApplicationSession::DroppedMediaImportOutcome outcome;
        const Outcome refused = Take(session_->ImportDroppedMediaSources(test.job, outcome));
        EXPECT_EQ(refused.code, static_cast<std::uint32_t>(RuntimeCode::InvalidArgument));
        EXPECT_EQ(refused.message, kDropFailure);
        EXPECT_EQ(outcome.imported, 0u);
    }
    // These checks stand after the loop because the scene, the change count and the progress count
    // are shared by all four jobs and not reset between them. One write by any case would show
    // here.
    EXPECT_TRUE(ItemsOfScene().empty());
    EXPECT_EQ(stateChanges_.load(), 0);
    EXPECT_EQ(progress_.load(), 0u);
}

TEST_F(DroppedMediaImport, ACancelledImportSucceedsWithNothingImported)
{
    // The flag is set before the call, so the import finds it at once. Cancelling is not an error:
    // the code is 0, and a caller learns that nothing was placed from the imported count.
    cancel_ = true;
    ApplicationSession::DroppedMediaImportOutcome outcome;
    EXPECT_EQ(Take(session_->ImportDroppedMediaSources(Job(), outcome)).code, 0u);
    EXPECT_EQ(outcome.imported, 0u);
    EXPECT_TRUE(ItemsOfScene().empty());
    EXPECT_EQ(stateChanges_.load(), 0);
}

} // namespace
