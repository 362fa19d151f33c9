// The session's shutdown ends its background replay export before the replay buffers
// stop, and leaves no job behind.

#include "runtime/core/CoreSession.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/replay/ReplayBufferManifest.h"
#include "runtime/replay/ReplayCatalog.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/ApplicationSessionReplayCatalog.h"
#include "runtime/session/ApplicationSessionReplayExport.h"
#include "tests/session/support/session_test_support.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace Orvex::Native::Runtime
{
namespace
{

// Starts a background export in a real ApplicationSession kept inside a temporary folder, begins
// the session's teardown and then asks for the job again. The order matters: a collection, a
// recording manifest and a saved catalog have to exist before the job starts, and the session
// object has to stay alive after BeginDestroy so that the question can still be put to it. Narrow
// cuts each wide character to one byte for the failure messages, which keeps plain ASCII text
// intact.
std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

TEST(ReplayExportJobShutdown, TheShutdownEndsTheJobAndLeavesNoneToRead)
{
    Tests::TemporaryFolder folder;
    Tests::ScopedEnvironment environment;
    // Set before the session is constructed, so that data placed by this variable lands in the
    // temporary folder and not in the user's own.
    environment.Set("XDG_DATA_HOME", (folder.Path() / "data").string());
    auto session =
        std::make_unique<ApplicationSession>(std::vector<std::wstring>{OrvexSessionTest::DatabaseArgument(folder)});
    const RuntimeResult collection = OrvexSessionTest::CreateStudioCollection(*session);
    ASSERT_EQ(collection.code, RuntimeCode::Success) << Narrow(collection.message);

    // A recorded session folder whose catalog names nothing to export yet.
    Replay::ReplayBufferManifest manifest;
    manifest.sessionFolder = folder.Path() / "recording";
    std::filesystem::create_directories(manifest.sessionFolder);
    manifest.sessionName = L"recording";
    manifest.recordingFeed.kind = 3;
    manifest.recordingFeed.sceneId = L"scene-1";
    manifest.width = 320;
    manifest.height = 180;
    manifest.fpsNumerator = 30;
    manifest.fpsDenominator = 1;
    manifest.maxBytes = 1ull << 30;
    manifest.mediaFileDurationSeconds = 20;
    manifest.state = 5;
    ASSERT_TRUE(Replay::WriteReplayBufferManifest(manifest).Succeeded());
    std::wstring collectionId;
    for (const Core::CollectionRecord& record : session->CoreSession()->AcquireDomainState()->collections)
    {
        collectionId = record.is_active ? record.id : collectionId;
    }
    // The catalog is stored under the id found by the loop above, so it belongs to the active
    // collection.
    ASSERT_EQ(SaveReplayCatalogSnapshot(*session->CoreSession(), collectionId,
                                        Replay::CreateDefaultReplayCatalog(manifest.sessionFolder, L"recording"))
                  .code,
              RuntimeCode::Success);

    ReplayExportArguments args;
    args.scope = 3;
    args.sessionFolder = manifest.sessionFolder;
    args.outputFolder = folder.Path() / "exports";
    args.audioSource = 1;
    args.audioChannels = 1;
    ReplayExportJobSnapshotState started;
    // The start succeeds although the catalog offers nothing to export, so an empty selection is
    // not refused at this call.
    const RuntimeResult start = session->StartReplayExportJob(args, started);
    ASSERT_EQ(start.code, RuntimeCode::Success) << Narrow(start.message);

    // The job may be queued, running or already ended by now, as nothing here waits for it; the
    // expectations below hold for each of these.
    session->BeginDestroy();
    ReplayExportJobSnapshotState after;
    // The id was valid a moment ago. NotFound, and not a canceled state, shows that the record
    // itself is gone; the state and text are printed in case one is still found.
    const RuntimeResult read = session->CopyReplayExportJobSnapshot(started.jobId, after, L"");
    EXPECT_EQ(read.code, RuntimeCode::NotFound) << "state " << after.state << ": " << Narrow(after.statusText);
    EXPECT_EQ(read.message, L"Replay export was not found.");
    session.reset();
}

} // namespace
} // namespace Orvex::Native::Runtime
