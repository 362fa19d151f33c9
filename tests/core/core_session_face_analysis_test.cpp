/*
 * Commits face scans to a blur filter node and ticks faces in them, against a real session, its
 * database and its asset folder. A committed scan is stored as an asset file, and the node
 * receives the analysis, the asset's id and a selection text with one character per person. Ticks
 * must quote that id, so a tick meant for an older list is refused. A later scan takes over ticks
 * from the list it replaces by comparing embeddings. Asset files outlive a refused save and go
 * when pruning finds that nothing names or holds them.
 */
#include "tests/core/core_session_fixture.h"

#include "runtime/core/faces/FaceAnalysis.h"
#include "runtime/core/filters/FilterCatalog.h"
#include "runtime/core/filters/FilterProviderRecords.h"
#include "runtime/core/filters/FilterProviderRegistry.h"
#include "tests/core/support/N_TypedSources.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace Orvex::Native::Core
{
namespace
{

namespace fs = std::filesystem;
using Testing::CoreSessionTest;
using Testing::FailsWith;
using Testing::Succeeds;
using Testing::TypedSource;

// Serves both as the file of the seeded video source and as the default path of Scan, so a scan
// made without a path matches the source's media.
constexpr wchar_t kClip[] = L"/media/clips/interview.mp4";
constexpr wchar_t kFaceNode[] = L"flt_faces";
constexpr wchar_t kColourNode[] = L"flt_colour";
// The keys below let the tests tell refusals apart: NotFound with this key means there is no such
// face to tick, while kListStale means the face list exists but the caller's asset id or the
// node's stored parameters do not fit it.
constexpr wchar_t kListChanged[] = L"native.b320abfcdae35b14";
constexpr wchar_t kListStale[] = L"native.CoreSession.c506681d5eea";
constexpr wchar_t kMediaChanged[] = L"native.5361137c39945278";
constexpr wchar_t kFilterGone[] = L"native.254fb1132f8a70c4";
constexpr wchar_t kAnalysisUnavailable[] = L"native.ea91e19b5ef435fa";

// A unit embedding pointing along `axis`, or tilted from it towards the next axis so that
// its dot product with the plain axis is `alongAxis`.
Faces::Embedding Direction(std::size_t axis, float alongAxis = 1.0F)
{
    Faces::Embedding embedding{};
    embedding[axis] = alongAxis;
    // Fills the neighbouring component so that the length stays 1. For 0.75 it is the root of
    // 0.4375, about 0.66; for 1 it is zero. The tests use even axes, so a tilt never runs into
    // another face's axis and untilted faces on different axes have a dot product of 0.
    embedding[axis + 1] = std::sqrt(1.0F - alongAxis * alongAxis);
    return embedding;
}

// An analysis of the one media file `path` with one person per embedding.
std::shared_ptr<const Faces::Analysis> Scan(const std::vector<Faces::Embedding>& embeddings,
                                            const wchar_t* path = kClip, bool still = false)
{
    auto analysis = std::make_shared<Faces::Analysis>();
    Faces::Asset asset;
    asset.path = path;
    // Digest, size and dimensions are the same in every scan, so two scans differ just by
    // embeddings, path or still flag. That lets a test trace a different asset id back to the
    // persons found.
    asset.contentDigest[0] = 7;
    asset.fileSize = 4096;
    asset.width = 1920;
    asset.height = 1080;
    asset.stillImage = still;
    analysis->assets.push_back(asset);
    for (const Faces::Embedding& embedding : embeddings)
    {
        Faces::Person person;
        person.embedding = embedding;
        // All persons share one box and one confidence, which leaves the embedding as the only
        // thing a rescan can match them by.
        person.box = {0.1F, 0.1F, 0.4F, 0.5F};
        person.confidence = 0.9F;
        analysis->persons.push_back(person);
    }
    return analysis;
}

// Makes a node owned by the test's video source. Fields not set here keep their defaults, and the
// caller sets the display order where it matters.
FilterNodeRecord Node(const wchar_t* id, const wchar_t* kind, std::vector<FilterParameterValueRecord> parameters)
{
    FilterNodeRecord node;
    node.id = id;
    node.owner_id = L"src_clip";
    node.node_kind = kind;
    node.parameters = std::move(parameters);
    return node;
}

// A video source playing one clip with a selected-face blur node and a colour
// correction node. The blur filter comes from a provider module, as it does in the
// shipped application.
class CoreFaceAnalysisTest : public CoreSessionTest
{
protected:
    // The order matters: the module is copied into a temporary payload folder and discovered
    // before the workspace is opened, because the seeded workspace already holds a node of the
    // kind that module provides.
    void SetUp() override
    {
        const fs::path folder = FilterProviderDirectory(payload_.Path());
        fs::create_directories(folder);
        fs::copy_file(fs::path(ORVEX_TEST_PROVIDER_DIR) / "tp_face_blur.so", folder / "face_blur.so");
        FilterProviderBackendContext context;
        context.payloadRoot = payload_.Path();
        context.providerDirectory = folder;
        FilterProviderRegistry::Instance().DiscoverProviderCatalogModules(context);

        DomainSnapshot snapshot = Testing::MinimalValidWorkspace();
        snapshot.source_definitions.push_back(
            TypedSource(L"src_clip", SourceType::Video, {{L"filePath", SettingValue::Text(kClip)}}));
        // Both face parameters exist but are empty, which is the state of a node that has not been
        // scanned. Undoing the first commit must lead back to exactly this.
        snapshot.filter_nodes.push_back(Node(kFaceNode, SelectedFaceBlurFilterKind,
                                             {{FaceAnalysisAssetParameterId, SettingValue::Text(L"")},
                                              {SelectedFacesParameterId, SettingValue::Text(L"")}}));
        // Gives the tests a valid node that is not a face blur, for the cases that address the
        // wrong kind of filter.
        FilterNodeRecord colour = Node(kColourNode, L"orvex_color_correction", {});
        colour.display_order = 1;
        EXPECT_TRUE(BuildDefaultFilterParameterValues(colour.node_kind, colour.parameters).Succeeded());
        snapshot.filter_nodes.push_back(colour);
        OpenSeeded(snapshot);
    }

    // Closes the session while the modules are still loaded, since its workspace holds a node
    // whose kind comes from one of them.
    void TearDown() override
    {
        core_->Close();
        FilterProviderRegistry::Instance().UnloadProviderModules();
    }

    // Returns a copy taken from a fresh snapshot, so each call shows the current state and an
    // earlier result does not change under the test. If the node is missing, the expectation fails
    // and an empty node is returned, which avoids reading past the end of the list.
    FilterNodeRecord FaceNode() const
    {
        const DomainSnapshot snapshot = core_->Workspace().Snapshot();
        const auto found = std::find_if(snapshot.filter_nodes.begin(), snapshot.filter_nodes.end(),
                                        [](const FilterNodeRecord& node) { return node.id == kFaceNode; });
        EXPECT_NE(found, snapshot.filter_nodes.end());
        return found == snapshot.filter_nodes.end() ? FilterNodeRecord{} : *found;
    }

    static std::wstring Text(const FilterNodeRecord& node, std::wstring_view id)
    {
        for (const FilterParameterValueRecord& parameter : node.parameters)
        {
            if (parameter.parameter_id == id)
            {
                return parameter.value.textValue;
            }
        }
        // Differs from an empty text, so a parameter that was removed cannot pass for one that was
        // cleared.
        return L"<missing>";
    }
    // One character per person in scan order, 1 for ticked and 0 for not: "101" means that the
    // first and third of three faces are ticked.
    std::wstring Selection() const { return Text(FaceNode(), SelectedFacesParameterId); }
    std::wstring AssetId() const { return Text(FaceNode(), FaceAnalysisAssetParameterId); }

    // Asset files lie beside the database, named by their id. The ids are hexadecimal digits, so
    // narrowing them character by character loses nothing.
    fs::path AssetFile(const std::wstring& id) const
    {
        return DatabaseFile().parent_path() / "assets" / "face-analysis" /
               (std::string(id.begin(), id.end()) + ".mface");
    }

    // Commits a scan of the embeddings and ticks the listed faces.
    void CommitTicked(const std::vector<Faces::Embedding>& embeddings, const std::vector<std::uint32_t>& ticked)
    {
        ASSERT_TRUE(Succeeds(core_->CommitFaceAnalysis(kFaceNode, Scan(embeddings))));
        const std::wstring asset = AssetId();
        for (const std::uint32_t face : ticked)
        {
            ASSERT_TRUE(Succeeds(core_->SetFaceSelection(kFaceNode, asset, face, true)));
        }
    }

    // Holds the copied module file, so it has to last until TearDown has unloaded the modules.
    Orvex::Tests::TemporaryFolder payload_;
};

TEST_F(CoreFaceAnalysisTest, ACommitStoresTheAssetAttachesItAndIsOneUndoStep)
{
    const int depth = UndoDepth();
    const auto analysis = Scan({Direction(0), Direction(2), Direction(4)});
    ASSERT_TRUE(Succeeds(core_->CommitFaceAnalysis(kFaceNode, analysis)));

    const FilterNodeRecord node = FaceNode();
    // Compares pointers: the node holds the very analysis that was committed, not a copy. The redo
    // below must bring back the same object.
    EXPECT_EQ(node.face_analysis, analysis);
    EXPECT_EQ(Selection(), L"000");
    const std::wstring asset = AssetId();
    // An id has 64 lower-case hexadecimal digits, which makes 256 bits.
    ASSERT_EQ(asset.size(), 64U);
    EXPECT_TRUE(std::all_of(asset.begin(), asset.end(), [](wchar_t c) {
        return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f');
    }));
    EXPECT_TRUE(fs::exists(AssetFile(asset)));
    // The commit changes the analysis, the asset id and the selection together, yet counts as one
    // step. A single undo clears all three.
    EXPECT_EQ(UndoDepth(), depth + 1);

    ASSERT_TRUE(Succeeds(core_->UndoDomainMutation()));
    EXPECT_EQ(FaceNode().face_analysis, nullptr);
    EXPECT_EQ(AssetId(), L"");
    EXPECT_EQ(Selection(), L"");
    ASSERT_TRUE(Succeeds(core_->RedoDomainMutation()));
    EXPECT_EQ(FaceNode().face_analysis, analysis);

    // Stored: a new session loads the analysis back from the asset.
    core_->Close();
    // A new session shares no memory with the old one, so from here on the analysis is compared by
    // content instead of by pointer.
    core_ = MakeCore();
    ASSERT_TRUE(Succeeds(core_->Open(DatabaseFile())));
    ASSERT_NE(FaceNode().face_analysis, nullptr);
    EXPECT_EQ(*FaceNode().face_analysis, *analysis);
    EXPECT_EQ(AssetId(), asset);
    EXPECT_EQ(Selection(), L"000");
}

// A new person is ticked when its embedding has a dot product of at least one half with a face
// that was ticked before. Position plays no part: after a scan that finds axes 4, 6 and 0 in that
// order, the first and third are ticked. One old face may pass its tick to several new persons, as
// with dot products of 1 and 0.75, which gives "11".
TEST_F(CoreFaceAnalysisTest, ARescanCarriesTicksOnlyToMatchingTickedFaces)
{
    struct Case
    {
        const char* name;
        std::vector<Faces::Embedding> rescan;
        std::wstring expected;
    };
    // The first scan finds faces along axes 0, 2 and 4; 0 and 4 are ticked.
    const std::vector<Case> cases = {
        {"same faces", {Direction(0), Direction(2), Direction(4)}, L"101"},
        {"an extra person", {Direction(0), Direction(2), Direction(4), Direction(6)}, L"1010"},
        {"another order", {Direction(4), Direction(6), Direction(0)}, L"101"},
        {"only the unticked face", {Direction(2)}, L"0"},
        {"two new persons like one ticked face", {Direction(0), Direction(0, 0.75F)}, L"11"},
        {"a dot product of exactly one half", {Direction(0, 0.5F)}, L"1"},
        {"a dot product just below one half", {Direction(0, 0.499F)}, L"0"},
        {"nobody", {}, L""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Starts each case from the same list. This commit may itself inherit ticks from the case
        // before, and ticking a ticked face again leaves it ticked, so the selection comes to
        // "101" either way; the ASSERT confirms it before the rescan.
        CommitTicked({Direction(0), Direction(2), Direction(4)}, {0, 2});
        ASSERT_EQ(Selection(), L"101");
        ASSERT_TRUE(Succeeds(core_->CommitFaceAnalysis(kFaceNode, Scan(c.rescan))));
        EXPECT_EQ(Selection(), c.expected);
        EXPECT_EQ(FaceNode().face_analysis->persons.size(), c.rescan.size());
    }
}

// Ticks pass from one scan to the next and no further. The empty scan leaves no ticked face to
// compare with, so when the same face returns it starts unticked.
TEST_F(CoreFaceAnalysisTest, TicksAreLostAfterAScanThatFoundNobody)
{
    CommitTicked({Direction(0)}, {0});
    ASSERT_TRUE(Succeeds(core_->CommitFaceAnalysis(kFaceNode, Scan({}))));
    ASSERT_TRUE(Succeeds(core_->CommitFaceAnalysis(kFaceNode, Scan({Direction(0)}))));
    EXPECT_EQ(Selection(), L"0");
}

TEST_F(CoreFaceAnalysisTest, ACommitForOtherMediaOrAnotherNodeIsRefusedAndChangesNothing)
{
    // Ticks the second of two faces, giving "01". A refused commit that cleared or rebuilt the
    // selection would show up against this.
    CommitTicked({Direction(0), Direction(2)}, {1});
    const std::wstring asset = AssetId();
    struct Case
    {
        const char* name;
        const wchar_t* node;
        std::shared_ptr<const Faces::Analysis> analysis;
        CoreErrorCode code;
        const wchar_t* text;
    };
    // Scan returns a pointer to a constant analysis, so its content is copied into a new object
    // that can be changed. The second asset repeats the first except for the path, which leaves
    // the extra file as the reason for refusal.
    auto twoFiles = std::make_shared<Faces::Analysis>(*Scan({Direction(0)}));
    twoFiles->assets.push_back(twoFiles->assets.front());
    twoFiles->assets.back().path = L"/media/clips/other.mp4";
    // The scan must cover the source's media exactly: same path, same kind of picture and no
    // additional file. A node that is missing and one of another kind get the same answer, and a
    // null analysis is refused with its own key.
    const std::vector<Case> cases = {
        {"another file", kFaceNode, Scan({Direction(0)}, L"/media/clips/other.mp4"), CoreErrorCode::InvalidArgument,
         kMediaChanged},
        {"a still image of the same path", kFaceNode, Scan({Direction(0)}, kClip, true),
         CoreErrorCode::InvalidArgument, kMediaChanged},
        {"one file too many", kFaceNode, twoFiles, CoreErrorCode::InvalidArgument, kMediaChanged},
        {"a node of another kind", kColourNode, Scan({Direction(0)}), CoreErrorCode::NotFound, kFilterGone},
        {"a missing node", L"flt_missing", Scan({Direction(0)}), CoreErrorCode::NotFound, kFilterGone},
        {"no analysis", kFaceNode, nullptr, CoreErrorCode::InvalidArgument, kAnalysisUnavailable},
    };
    const int depth = UndoDepth();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(FailsWith(core_->CommitFaceAnalysis(c.node, c.analysis), c.code, c.text));
        EXPECT_EQ(AssetId(), asset);
        EXPECT_EQ(Selection(), L"01");
    }
    EXPECT_EQ(UndoDepth(), depth);
}

TEST_F(CoreFaceAnalysisTest, ACommitForASourceWhoseMediaCannotBeListedIsRefused)
{
    // Succeeds with the original absolute path, which shows that the later refusal comes from the
    // changed source and not from the node.
    ASSERT_TRUE(Succeeds(core_->CommitFaceAnalysis(kFaceNode, Scan({Direction(0)}))));
    DomainSnapshot snapshot = core_->Workspace().Snapshot();
    for (SourceDefinitionRecord& source : snapshot.source_definitions)
    {
        if (source.id == L"src_clip")
        {
            // A relative path gives no media list to compare with. The scan below uses the same
            // text with a leading slash, and must not be accepted as a match.
            source.settings = {{L"filePath", SettingValue::Text(L"clips/relative.mp4")}};
        }
    }
    {
        // Puts the altered snapshot straight into the workspace, without an edit frame. The
        // session mutex guards that direct access, and the inner block releases it before the
        // commit is called.
        std::lock_guard lock(core_->SessionMutex());
        core_->Workspace().RestoreSnapshot(snapshot);
    }
    EXPECT_TRUE(FailsWith(core_->CommitFaceAnalysis(kFaceNode, Scan({Direction(0)}, L"/clips/relative.mp4")),
                          CoreErrorCode::InvalidArgument, kMediaChanged));
}

// The selection goes from "000" to "001", then "101", then "100", each tick touching its own
// character. These are three undo steps, so one undo returns to "101" while the analysis with its
// three persons stays attached.
TEST_F(CoreFaceAnalysisTest, TickingAFaceChangesOneCharacterAsOneUndoStep)
{
    ASSERT_TRUE(Succeeds(core_->CommitFaceAnalysis(kFaceNode, Scan({Direction(0), Direction(2), Direction(4)}))));
    const std::wstring asset = AssetId();
    const int depth = UndoDepth();
    ASSERT_TRUE(Succeeds(core_->SetFaceSelection(kFaceNode, asset, 2, true)));
    EXPECT_EQ(Selection(), L"001");
    ASSERT_TRUE(Succeeds(core_->SetFaceSelection(kFaceNode, asset, 0, true)));
    ASSERT_TRUE(Succeeds(core_->SetFaceSelection(kFaceNode, asset, 2, false)));
    EXPECT_EQ(Selection(), L"100");
    EXPECT_EQ(UndoDepth(), depth + 3);
    ASSERT_TRUE(Succeeds(core_->UndoDomainMutation()));
    EXPECT_EQ(Selection(), L"101");
    EXPECT_EQ(FaceNode().face_analysis->persons.size(), 3U);
}

TEST_F(CoreFaceAnalysisTest, TicksForAStaleListAreRefusedAndChangeNothing)
{
    const auto first = Scan({Direction(0), Direction(2), Direction(4)});
    ASSERT_TRUE(Succeeds(core_->CommitFaceAnalysis(kFaceNode, first)));
    const std::wstring firstAsset = AssetId();
    // Replaces the face on axis 4 with one on axis 6. Both lists hold three persons, so a face
    // number alone could not show which list a tick was meant for; the different asset id does.
    ASSERT_TRUE(Succeeds(core_->CommitFaceAnalysis(kFaceNode, Scan({Direction(0), Direction(2), Direction(6)}))));
    const std::wstring asset = AssetId();
    ASSERT_NE(asset, firstAsset);

    struct Case
    {
        const char* name;
        const wchar_t* node;
        std::wstring expectedAsset;
        std::uint32_t face;
        CoreErrorCode code;
        const wchar_t* text;
    };
    // Faces are numbered from 0, so 3 is the first number past a list of three. A node without an
    // analysis answers that the list changed, even when the given id is empty like its own. On the
    // face node an older, empty or differently spelled id is stale.
    const std::vector<Case> cases = {
        {"face 3 of 3", kFaceNode, asset, 3, CoreErrorCode::NotFound, kListChanged},
        {"a node without an analysis", kColourNode, L"", 0, CoreErrorCode::NotFound, kListChanged},
        {"a missing node", L"flt_missing", asset, 0, CoreErrorCode::NotFound, kListChanged},
        {"an older asset id", kFaceNode, firstAsset, 0, CoreErrorCode::InvalidArgument, kListStale},
        {"an empty asset id", kFaceNode, L"", 0, CoreErrorCode::InvalidArgument, kListStale},
        {"the id in capitals", kFaceNode, [&] {
             // The same digits in capitals must be refused, since ids are compared exactly and not
             // by their hexadecimal value.
             std::wstring upper = asset;
             std::transform(upper.begin(), upper.end(), upper.begin(), ::towupper);
             return upper;
         }(), 0, CoreErrorCode::InvalidArgument, kListStale},
    };
    const int depth = UndoDepth();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(FailsWith(core_->SetFaceSelection(c.node, c.expectedAsset, c.face, true), c.code, c.text));
        EXPECT_EQ(Selection(), L"000");
    }
    EXPECT_EQ(UndoDepth(), depth);
}

TEST_F(CoreFaceAnalysisTest, TicksNeedBothFaceListParametersOfTheRightLength)
{
    ASSERT_TRUE(Succeeds(core_->CommitFaceAnalysis(kFaceNode, Scan({Direction(0), Direction(2)}))));
    const std::wstring asset = AssetId();
    struct Case
    {
        const char* name;
        std::vector<FilterParameterValueRecord> parameters;
    };
    // The analysis has two persons, so the selection must be exactly two characters long. Each
    // case breaks one condition: a parameter is absent, or the text is one character short or
    // long.
    const std::vector<Case> cases = {
        {"no selection", {{FaceAnalysisAssetParameterId, SettingValue::Text(asset)}}},
        {"no asset id", {{SelectedFacesParameterId, SettingValue::Text(L"00")}}},
        {"a selection too short",
         {{FaceAnalysisAssetParameterId, SettingValue::Text(asset)}, {SelectedFacesParameterId, SettingValue::Text(L"0")}}},
        {"a selection too long",
         {{FaceAnalysisAssetParameterId, SettingValue::Text(asset)},
          {SelectedFacesParameterId, SettingValue::Text(L"000")}}},
    };
    const DomainSnapshot committed = core_->Workspace().Snapshot();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case starts from the committed state, so the damage of one case does not reach the
        // next.
        DomainSnapshot snapshot = committed;
        for (FilterNodeRecord& node : snapshot.filter_nodes)
        {
            if (node.id == kFaceNode)
            {
                // Replaces the parameters and leaves the attached analysis alone. The asset id
                // passed below is the right one, so the refusal has to come from the stored
                // parameters.
                node.parameters = c.parameters;
            }
        }
        {
            std::lock_guard lock(core_->SessionMutex());
            core_->Workspace().RestoreSnapshot(snapshot);
        }
        EXPECT_TRUE(FailsWith(core_->SetFaceSelection(kFaceNode, asset, 0, true), CoreErrorCode::InvalidArgument,
                              kListStale));
    }
}

TEST_F(CoreFaceAnalysisTest, ARefusedSaveLeavesTheNodeAsItWasAndTheAssetForPruning)
{
    CommitTicked({Direction(0), Direction(2)}, {0});
    const DomainSnapshot before = core_->Workspace().Snapshot();
    const auto previousAnalysis = FaceNode().face_analysis;
    // Blocks the table that holds the node's parameters, which makes both the commit and the tick
    // fail at the save, after their change was made in memory.
    RefuseWritesTo("core_filter_node_parameters");
    EXPECT_TRUE(core_->CommitFaceAnalysis(kFaceNode, Scan({Direction(0), Direction(4)})).Failed());
    EXPECT_TRUE(core_->SetFaceSelection(kFaceNode, AssetId(), 1, true).Failed());
    EXPECT_TRUE(core_->Workspace().Snapshot() == before);
    // Checks the pointer as well as the snapshot: the node must hold the earlier analysis object
    // again.
    EXPECT_EQ(FaceNode().face_analysis, previousAnalysis);
    EXPECT_EQ(Selection(), L"10");
    AllowWritesTo("core_filter_node_parameters");

    // The refused scan's file stays until a pruning finds nothing naming it.
    const fs::path folder = AssetFile(AssetId()).parent_path();
    // Two files: the one the node names, and the one written for the refused scan. The asset is
    // stored before the workspace is saved, so a failed save leaves its file behind until pruning.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator{}), 2);
    ASSERT_TRUE(Succeeds(core_->PruneFaceAnalysisAssets()));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator{}), 1);
    EXPECT_TRUE(fs::exists(AssetFile(AssetId())));
}

TEST_F(CoreFaceAnalysisTest, PruningDeletesOnlyAssetsNothingNamesOrHolds)
{
    ASSERT_TRUE(Succeeds(core_->CommitFaceAnalysis(kFaceNode, Scan({Direction(0)}))));
    const std::wstring kept = AssetId();
    std::wstring orphan;
    {
        // The inner block ends the last reference to this analysis. Its file is then neither named
        // by a node nor held in memory, which is the one combination pruning deletes.
        auto dropped = Scan({Direction(2)});
        ASSERT_TRUE(Succeeds(core_->Persistence().StoreFaceAnalysisAsset(dropped, orphan)));
    }
    std::wstring held;
    // Stays alive until the test ends. No node names its asset, but an analysis in memory may
    // still be attached later, so its file has to survive the pruning.
    const auto stillInMemory = Scan({Direction(4)});
    ASSERT_TRUE(Succeeds(core_->Persistence().StoreFaceAnalysisAsset(stillInMemory, held)));
    ASSERT_TRUE(fs::exists(AssetFile(orphan)));

    ASSERT_TRUE(Succeeds(core_->PruneFaceAnalysisAssets()));
    EXPECT_TRUE(fs::exists(AssetFile(kept)));
    EXPECT_FALSE(fs::exists(AssetFile(orphan)));
    EXPECT_TRUE(fs::exists(AssetFile(held)));
}

TEST_F(CoreFaceAnalysisTest, BeforeTheCoreOpensNothingIsStoredTickedOrDeleted)
{
    ASSERT_TRUE(Succeeds(core_->CommitFaceAnalysis(kFaceNode, Scan({Direction(0)}))));
    const std::wstring asset = AssetId();
    core_->Close();
    // The new session is left unopened, although the database and the asset folder already exist
    // from the first one.
    core_ = MakeCore();
    EXPECT_TRUE(FailsWith(core_->CommitFaceAnalysis(kFaceNode, Scan({Direction(2)})), CoreErrorCode::InvalidArgument,
                          kAnalysisUnavailable));
    EXPECT_TRUE(
        FailsWith(core_->SetFaceSelection(kFaceNode, asset, 0, true), CoreErrorCode::NotFound, kListChanged));
    EXPECT_TRUE(FailsWith(core_->PruneFaceAnalysisAssets(), CoreErrorCode::InvalidArgument, kAnalysisUnavailable));
    // The one file from the first session remains. The refused commit wrote no second file, and
    // the refused pruning did not treat the asset as unnamed while no workspace was loaded.
    EXPECT_EQ(std::distance(fs::directory_iterator(AssetFile(asset).parent_path()), fs::directory_iterator{}), 1);
}

} // namespace
} // namespace Orvex::Native::Core
