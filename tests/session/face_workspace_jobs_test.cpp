// The four face jobs on a running session: the gallery table's limits, the filter
// checks, a scan committed to the filter and a saved analysis's gallery, with the face
// scan module standing in for the face blur's analysis.

#include "runtime/core/CoreSession.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/core/faces/FaceAnalysis.h"
#include "runtime/core/filters/FilterProviderRegistry.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/jobs/WorkspaceJobQueue.h"
#include "tests/core/providers/provider_test_support.h"
#include "tests/session/support/session_test_support.h"
#include "tests/support/FfmpegClips.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Runtime;
using namespace OrvexSessionTest;
namespace Core = Orvex::Native::Core;
namespace Jobs = Orvex::Native::Runtime::Jobs;
namespace fs = std::filesystem;

// The kinds are spelled out here as plain numbers, so they must stay equal to the values
// `ExecuteWorkspaceJob` dispatches on.
constexpr std::uint32_t kScan = 18;
constexpr std::uint32_t kOpen = 19;
constexpr std::uint32_t kSelect = 20;
constexpr std::uint32_t kClose = 21;

// Keeps the returned status next to the filled outcome, so a test can check the message of a
// failed job and what it left in the outcome from one run.
struct JobRun
{
    RuntimeResult status;
    Jobs::WorkspaceJobOutcome outcome;
};

// `Start` has to run first: `Core()`, `Run` and `FaceBlurOnClip` dereference the session it
// creates, and `Script` needs the module path it stores. `FaceBlurOnClip` then gives the node id
// that `Run` sends along with a gallery key.
class FaceWorkspaceJobs : public ProviderTestSupport::ProviderFixture
{
protected:
    // Returns void because the fatal assertions inside it return from the function without a
    // value.
    void Start(bool withGraphics)
    {
        // Set before the session is constructed, so that paths it derives from these variables
        // fall inside the temporary folder.
        environment_.Set("HOME", folder_.Path().string());
        environment_.Set("XDG_DATA_HOME", (folder_.Path() / "data").string());
        ApplicationSessionTables tables;
        // With the core rows alone the session has no graphics part. The second assertion below
        // checks this both ways, since a test of the unavailable case would prove nothing if
        // graphics had started.
        if (withGraphics)
        {
            tables = CoreAndGraphicsRows();
        }
        else
        {
            AppendCoreSessionRows(tables);
        }
        session_ = std::make_unique<ApplicationSession>(std::vector<std::wstring>{DatabaseArgument(folder_)},
                                                        std::move(tables));
        ASSERT_NE(session_->CoreSession(), nullptr);
        ASSERT_EQ(session_->GraphicsSession() != nullptr, withGraphics);
        // The selected-face blur and the analysis the scan reaches, as provider modules.
        AddModule("face_blur", "face_blur.so");
        // The path is kept because `Script` maps this module later to write its variables. Both
        // modules are added before `Load`.
        scanModule_ = AddModule("face_scan", "face_scan.so");
        Load();
        Core::CollectionRecord collection;
        collection.name = L"Show";
        Core::LayoutRecord layout;
        layout.name = L"Main";
        ASSERT_TRUE(Core().CompleteInitialSetup(collection, layout, L"", 0).Succeeded());
    }

    void TearDown() override
    {
        // `session_` is null when a test ends before `Start` created it. The jobs are stopped
        // before the session begins to go down, and the session is gone before the base fixture
        // tears down.
        if (session_)
        {
            session_->StopWorkspaceJobs();
            session_->BeginDestroy();
            session_.reset();
        }
        ProviderFixture::TearDown();
    }

    Core::CoreSession& Core() { return *session_->CoreSession(); }

    // Each detection finds `faces` faces with one embedding axis; without `thumbnails`
    // the recognitions hand no thumbnail, so no face preview can be published.
    void Script(unsigned faces, unsigned embeddingAxis, bool thumbnails = true)
    {
        // The values go straight into variables the module exports, so the names and the
        // `unsigned` type must match the module. Each call writes all four, which leaves nothing
        // over from an earlier script.
        const ProviderTestSupport::MappedModule mapped(scanModule_);
        mapped.Value<unsigned>("tp_face_result_count") = faces;
        mapped.Value<unsigned>("tp_face_result_flag") = 0;
        mapped.Value<unsigned>("tp_face_embedding_axis") = embeddingAxis;
        mapped.Value<unsigned>("tp_face_thumbnails") = thumbnails ? 1 : 0;
    }

    // A video source of a short clip with a selected-face blur node; the node's id.
    std::wstring FaceBlurOnClip()
    {
        // The scan test counts 25 analysed frames for this clip, so changing its arguments can
        // change that number.
        const fs::path clip =
            Orvex::Tests::MakeFfmpegClip(ORVEX_TEST_FFMPEG_PROGRAM, folder_.Path(), "clip.mp4", L"blue", 1, false);
        Core::SourceDefinitionRecord source;
        Core::SourceSettingRecord path;
        path.key = L"filePath";
        path.value = Core::SettingValue::Text(clip.wstring());
        EXPECT_TRUE(Core().CreateSourceDefinition(L"Video", L"Clip", {path}, source).Succeeded());
        Core::FilterNodeRecord node;
        const Core::CoreResult created =
            Core().CreateFilterNode(Core::FilterNodeOwnerKinds::Source, source.id, L"orvex_blur_selected_face", node);
        EXPECT_TRUE(created.Succeeded()) << std::string(created.message.begin(), created.message.end());
        return node.id;
    }

    // Calls the job directly instead of queueing it, so status and outcome can be read as soon as
    // it returns. Each call builds a fresh record with the next id, starting at 1. `cancelled`
    // sets the request flag before the job begins, so no timing is involved.
    JobRun Run(std::uint32_t kind, const std::wstring& nodeId, const std::wstring& key, bool cancelled = false)
    {
        Jobs::WorkspaceJobRecord record;
        record.id = ++jobId_;
        record.request.kind = kind;
        record.request.text8 = nodeId;
        record.request.text16 = key;
        record.progress.cancel_requested = cancelled;
        JobRun run;
        run.status = session_->ExecuteWorkspaceJob(record, run.outcome);
        return run;
    }

    // The reference points into the snapshot held by `domain_`. The next call replaces that
    // snapshot, so read what is needed from one result before asking for another, or copy it.
    const Core::FilterNodeRecord& Node(const std::wstring& id)
    {
        domain_ = Core().AcquireDomainState();
        const auto found = std::find_if(domain_->filter_nodes.begin(), domain_->filter_nodes.end(),
                                        [&](const Core::FilterNodeRecord& record) { return record.id == id; });
        EXPECT_NE(found, domain_->filter_nodes.end());
        return *found;
    }

    static std::wstring Text(const Core::FilterNodeRecord& node, const wchar_t* id)
    {
        for (const Core::FilterParameterValueRecord& value : node.parameters)
        {
            if (value.parameter_id == id)
            {
                return value.value.textValue;
            }
        }
        return L"<none>";
    }

    // Narrows character by character, which is exact for plain ASCII messages like the ones
    // compared here.
    static std::string Message(const JobRun& run)
    {
        return std::string(run.status.message.begin(), run.status.message.end());
    }

    // Members are destroyed in reverse order, so the folder outlives both the environment override
    // and the session that uses files in it.
    Orvex::Tests::TemporaryFolder folder_;
    Orvex::Tests::ScopedEnvironment environment_;
    std::unique_ptr<ApplicationSession> session_;
    fs::path scanModule_;
    std::uint64_t jobId_ = 0;
    std::shared_ptr<const Core::DomainSnapshot> domain_;
};

TEST_F(FaceWorkspaceJobs, EveryKindNeedsTheGraphicsSession)
{
    Start(false);
    for (const std::uint32_t kind : {kScan, kOpen, kSelect, kClose})
    {
        // No such node exists either, so the expected message also shows that the missing graphics
        // session is reported ahead of an unknown filter.
        const JobRun run = Run(kind, L"node", L"key");
        EXPECT_EQ(run.status.code, RuntimeCode::InvalidArgument) << kind;
        EXPECT_EQ(Message(run), "Face analysis is unavailable. Restart the application and try again.") << kind;
    }
}

TEST_F(FaceWorkspaceJobs, GalleryKeysAndFiltersAreCheckedBeforeAnyMediaIsRead)
{
    Start(true);
    const std::wstring node = FaceBlurOnClip();
    const std::string crowded = "Close another face list before opening this one.";
    for (const std::uint32_t kind : {kScan, kOpen})
    {
        // An empty key and one of 129 characters get the same answer as a full table, although no
        // gallery is open yet. The node is valid here, so only the key can be the cause.
        EXPECT_EQ(Message(Run(kind, node, L"")), crowded) << kind;
        EXPECT_EQ(Message(Run(kind, node, std::wstring(129, L'k'))), crowded) << kind;
        // With an acceptable key the check moves on to the node, and both kinds report it as not
        // found.
        const JobRun missing = Run(kind, L"no-such-node", L"key");
        EXPECT_EQ(missing.status.code, RuntimeCode::NotFound) << kind;
        EXPECT_EQ(Message(missing), "The selected filter is unavailable.") << kind;
    }
    const JobRun selection = Run(kSelect, L"no-such-node", L"key");
    EXPECT_EQ(selection.status.code, RuntimeCode::NotFound);
    EXPECT_EQ(Message(selection), "The selected filter is unavailable.");
    EXPECT_TRUE(Run(kClose, node, L"never-opened").status.Succeeded()) << "closing never fails";

    // Without an analysis the gallery opens empty; 32 fit, a 33rd new key does not, and
    // reopening one of the 32 replaces it.
    for (int index = 0; index < 32; ++index)
    {
        // Indexes 0 to 31 give 32 distinct keys. All of them fit only because the refused runs
        // with `key` above took no place; otherwise `gallery-31` would be the 33rd.
        const JobRun opened = Run(kOpen, node, L"gallery-" + std::to_wstring(index));
        ASSERT_TRUE(opened.status.Succeeded()) << Message(opened);
        EXPECT_TRUE(opened.outcome.faceGallery.empty());
        EXPECT_TRUE(opened.outcome.faceAnalysisAssetId.empty());
    }
    // The table is full here. Reopening `gallery-5` adds no entry, closing it leaves 31, and
    // `gallery-32`, refused a moment ago, then becomes the 32nd.
    EXPECT_EQ(Message(Run(kOpen, node, L"gallery-32")), crowded);
    EXPECT_TRUE(Run(kOpen, node, L"gallery-5").status.Succeeded());
    EXPECT_TRUE(Run(kClose, node, L"gallery-5").status.Succeeded());
    EXPECT_TRUE(Run(kOpen, node, L"gallery-32").status.Succeeded()) << "a closed gallery frees its place";
}

TEST_F(FaceWorkspaceJobs, AScanIsCommittedToTheFilterAndItsGalleryReopens)
{
    Start(true);
    const std::wstring node = FaceBlurOnClip();
    Script(0, 128);
    // Uses the same gallery key as the scan that follows, so that scan also shows that a cancelled
    // run leaves the key usable.
    const JobRun cancelled = Run(kScan, node, L"faces", true);
    EXPECT_EQ(Message(cancelled), "Face scan was cancelled.");

    const JobRun scanned = Run(kScan, node, L"faces");
    ASSERT_TRUE(scanned.status.Succeeded()) << Message(scanned);
    EXPECT_FALSE(scanned.outcome.faceAnalysisAssetId.empty()) << "the analysis is stored and named by the filter";
    EXPECT_TRUE(scanned.outcome.faceGallery.empty());
    // The local snapshot keeps `found` valid, and the fatal assertions stop the test before a
    // missing node or analysis is dereferenced.
    const std::shared_ptr<const Core::DomainSnapshot> domain = Core().AcquireDomainState();
    const auto found = std::find_if(domain->filter_nodes.begin(), domain->filter_nodes.end(),
                                    [&](const Core::FilterNodeRecord& record) { return record.id == node; });
    ASSERT_NE(found, domain->filter_nodes.end());
    ASSERT_NE(found->face_analysis, nullptr);
    // No faces were scripted, yet 25 frames are recorded: the analysis has entries for frames
    // without a face.
    EXPECT_EQ(found->face_analysis->frames.size(), 25U);

    const JobRun reopened = Run(kOpen, node, L"faces");
    ASSERT_TRUE(reopened.status.Succeeded()) << Message(reopened);
    EXPECT_EQ(reopened.outcome.faceAnalysisAssetId, scanned.outcome.faceAnalysisAssetId);

    // A scan that fails keeps what was committed before.
    Script(1, 0, false);
    // One face is needed to reach this failure, because a scan that finds none has no preview to
    // prepare and would succeed.
    const JobRun failed = Run(kScan, node, L"faces");
    EXPECT_EQ(failed.status.code, RuntimeCode::InvalidArgument);
    EXPECT_EQ(Message(failed), "A face preview could not be prepared. Try scanning again.");
    EXPECT_TRUE(session_->FaceGalleryPreviewIds(L"faces").empty());
    const JobRun kept = Run(kOpen, node, L"faces");
    EXPECT_EQ(kept.outcome.faceAnalysisAssetId, scanned.outcome.faceAnalysisAssetId);
}

TEST_F(FaceWorkspaceJobs, ASelectionTicksOneFaceOfTheListItWasMadeFor)
{
    Start(true);
    const std::wstring node = FaceBlurOnClip();
    Script(0, 128);
    ASSERT_TRUE(Run(kScan, node, L"faces").status.Succeeded());
    // Two persons in the first frame of the scanned clip.
    Core::Faces::Analysis analysis = *Node(node).face_analysis;
    // The embeddings point along axes 0 and 1, so they are orthogonal and describe two different
    // persons. The first and third box values are 0.1 and 0.4 for person 0 and 0.5 and 0.8 for
    // person 1, which puts the boxes side by side.
    for (std::size_t axis = 0; axis < 2; ++axis)
    {
        Core::Faces::Person person;
        person.embedding[axis] = 1.0F;
        person.box = {0.1F + 0.4F * axis, 0.1F, 0.4F + 0.4F * axis, 0.5F};
        person.confidence = 0.9F;
        analysis.persons.push_back(person);
        analysis.observations.push_back({static_cast<std::uint32_t>(axis), person.box, 0.9F});
    }
    // Frames refer to ranges in one flat list of observations. Frame 0 owns entries 0 and 1; each
    // later frame owns none and starts at 2, the end of the list, so the ranges stay in order.
    analysis.frames[0].observationCount = 2;
    for (std::size_t frame = 1; frame < analysis.frames.size(); ++frame)
    {
        analysis.frames[frame].firstObservation = 2;
    }
    const Core::CoreResult committed =
        Core().CommitFaceAnalysis(node, std::make_shared<const Core::Faces::Analysis>(std::move(analysis)));
    ASSERT_TRUE(committed.Succeeded()) << std::string(committed.message.begin(), committed.message.end());
    // Read after the commit, because a selection has to name the list it was made for.
    const std::wstring assetId = Text(Node(node), L"analysis_asset");
    // The text has one digit per person, and both start unticked.
    EXPECT_EQ(Text(Node(node), L"selected_faces"), L"00");

    // Built by hand because `Run` has no arguments for the list id, `subKind` or `number64`. With
    // both numbers at 1 the second digit changes, taking the text from `00` to `01`.
    Jobs::WorkspaceJobRecord record;
    record.request.kind = kSelect;
    record.request.text8 = node;
    record.request.text24 = assetId;
    record.request.subKind = 1;
    record.request.number64 = 1;
    Jobs::WorkspaceJobOutcome outcome;
    const RuntimeResult ticked = session_->ExecuteWorkspaceJob(record, outcome);
    ASSERT_TRUE(ticked.Succeeded()) << std::string(ticked.message.begin(), ticked.message.end());
    EXPECT_EQ(Text(Node(node), L"selected_faces"), L"01");
    // Only the list id changes and the rest of the record stays as it was when accepted, so the
    // refusal can come from nothing else.
    record.request.text24 = L"an-older-list";
    EXPECT_TRUE(session_->ExecuteWorkspaceJob(record, outcome).Failed()) << "a list that changed is refused";
    EXPECT_EQ(Text(Node(node), L"selected_faces"), L"01");

    // The saved persons' previews are drawn again from the media, each ticked as saved.
    const JobRun opened = Run(kOpen, node, L"saved");
    ASSERT_TRUE(opened.status.Succeeded()) << Message(opened);
    // The script still reports zero detected faces, so these two entries come from the saved
    // analysis and not from a new detection. Their ticks follow the digits of `01`.
    ASSERT_EQ(opened.outcome.faceGallery.size(), 2U);
    EXPECT_FALSE(opened.outcome.faceGallery[0].selected);
    EXPECT_TRUE(opened.outcome.faceGallery[1].selected);
    // The ids are held under the gallery key in the same order as the gallery entries.
    const std::vector<std::wstring> previews = session_->FaceGalleryPreviewIds(L"saved");
    ASSERT_EQ(previews.size(), 2U);
    EXPECT_EQ(opened.outcome.faceGallery[0].previewId, previews[0]);
    EXPECT_EQ(opened.outcome.faceGallery[1].previewId, previews[1]);
    for (const std::wstring& preview : previews)
    {
        EXPECT_TRUE(session_->GraphicsSession()->HasRecentSourceVideoFrame(preview, 600'000)) << "published";
    }

    // Without a thumbnail from the recognition the gallery does not open and keeps nothing.
    Script(0, 128, false);
    // A new key is used because `saved` already has previews. No face is detected here either, but
    // the two saved persons still need a thumbnail each, so the job fails.
    const JobRun unavailable = Run(kOpen, node, L"other");
    EXPECT_EQ(Message(unavailable), "A face preview could not be prepared. Try scanning again.");
    EXPECT_TRUE(unavailable.outcome.faceGallery.empty());
    EXPECT_TRUE(session_->FaceGalleryPreviewIds(L"other").empty());
}

} // namespace
