/*
 * Checks how saving and loading a workspace treats the face analysis attached to a filter node.
 * The analysis goes to its own asset file in a folder beside the database, while the node carries
 * the asset id as a parameter. The fixture gives a test a new folder and an open session on w.db
 * inside it. The tests add one face blur node to the sample, save it, and then examine the asset
 * file, the returned error or what a second session loads.
 */
#include "runtime/core/persistence/FaceAnalysisAssets.h"
#include "tests/core/face_analysis_samples.h"
#include "tests/core/persistence_workspace_support.h"

#include <filesystem>
#include <memory>
#include <string>

namespace
{

using namespace Orvex::Native::Core;
using namespace Orvex::Tests::Persistence;
using Orvex::Tests::TemporaryFolder;

class WorkspaceFacesTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(session.Open(folder.Path() / "w.db").Succeeded()); }

    // The id comes from the encoded analysis, not from the object, which is why an equal copy in
    // another object leads to the same file.
    static std::wstring AssetIdOf(const Faces::Analysis& analysis)
    {
        return Faces::AnalysisAssetId(Faces::EncodeAnalysis(analysis));
    }

    // Each wide character is narrowed on its own, which keeps the name intact only while the id is
    // plain ASCII.
    std::filesystem::path AssetFile(const std::wstring& id) const
    {
        return folder.Path() / "assets" / "face-analysis" / (std::string(id.begin(), id.end()) + ".mface");
    }

    // The sample with a face blur on item it-2 that names `assetId`.
    static DomainSnapshot WithFaceBlur(std::shared_ptr<const Faces::Analysis> analysis, const std::wstring& assetId)
    {
        DomainSnapshot s = SampleWorkspace();
        FilterNodeRecord blur;
        blur.id = L"fn-face";
        blur.owner_kind = FilterNodeOwnerKinds::SceneItem;
        blur.owner_id = L"it-2";
        blur.node_kind = SelectedFaceBlurFilterKind;
        blur.parameters = {Parameter(FaceAnalysisAssetParameterId, SettingValue::Text(assetId))};
        blur.face_analysis = std::move(analysis);
        // The sample already holds one filter node, so this one lands at index 1, where the tests
        // look for it.
        s.filter_nodes.push_back(blur);
        return s;
    }

    TemporaryFolder folder;
    PersistenceSession session;
};

TEST_F(WorkspaceFacesTest, AFaceBlurStoresItsAnalysisAndLoadsItBack)
{
    const auto analysis = std::make_shared<const Faces::Analysis>(Orvex::Tests::FaceSamples::SampleAnalysis(3));
    const std::wstring id = AssetIdOf(*analysis);
    const DomainSnapshot s = WithFaceBlur(analysis, id);
    ASSERT_TRUE(session.SaveDomain(s, nullptr).Succeeded());
    EXPECT_TRUE(std::filesystem::exists(AssetFile(id)));

    // A separate session loads, so nothing held by the saving session can supply the analysis.
    PersistenceSession fresh;
    ASSERT_TRUE(fresh.Open(folder.Path() / "w.db").Succeeded());
    DomainSnapshot loaded;
    ASSERT_TRUE(fresh.LoadDomain(loaded).Succeeded());
    ASSERT_EQ(loaded.filter_nodes.size(), 2u);
    ASSERT_TRUE(loaded.filter_nodes[1].face_analysis);
    EXPECT_EQ(*loaded.filter_nodes[1].face_analysis, *analysis);

    // A lost asset loads the node without an analysis; the load itself succeeds.
    std::filesystem::remove(AssetFile(id));
    PersistenceSession again;
    ASSERT_TRUE(again.Open(folder.Path() / "w.db").Succeeded());
    ASSERT_TRUE(again.LoadDomain(loaded).Succeeded());
    // The snapshot still held the analysis from the load before, so a null pointer also shows that
    // loading replaced it.
    EXPECT_FALSE(loaded.filter_nodes[1].face_analysis);
}

TEST_F(WorkspaceFacesTest, TheSameAnalysisObjectIsNotWrittenTwice)
{
    const auto analysis = std::make_shared<const Faces::Analysis>(Orvex::Tests::FaceSamples::SampleAnalysis(4));
    const std::wstring id = AssetIdOf(*analysis);
    const DomainSnapshot s = WithFaceBlur(analysis, id);
    ASSERT_TRUE(session.SaveDomain(s, nullptr).Succeeded());
    // Deleting the file makes a write visible, since only another write brings it back. The copied
    // snapshot shares the same analysis pointer, and the rename gives the save something else to
    // do.
    std::filesystem::remove(AssetFile(id));
    DomainSnapshot changed = s;
    changed.scenes[0].name = L"Renamed";
    ASSERT_TRUE(session.SaveDomain(changed, &s).Succeeded());
    EXPECT_FALSE(std::filesystem::exists(AssetFile(id)));

    // An equal analysis in another object is a different object: it is written.
    DomainSnapshot copy = changed;
    copy.filter_nodes[1].face_analysis = std::make_shared<const Faces::Analysis>(*analysis);
    ASSERT_TRUE(session.SaveDomain(copy, &changed).Succeeded());
    EXPECT_TRUE(std::filesystem::exists(AssetFile(id)));
}

TEST_F(WorkspaceFacesTest, AnAnalysisThatIsNotTheNamedAssetIsRefusedBeforeAnyWrite)
{
    const auto analysis = std::make_shared<const Faces::Analysis>(Orvex::Tests::FaceSamples::SampleAnalysis(5));
    // Sample 6 supplies the id while the node carries sample 5, so the id and the content
    // disagree.
    const std::wstring other = AssetIdOf(Orvex::Tests::FaceSamples::SampleAnalysis(6));
    const CoreResult result = session.SaveDomain(WithFaceBlur(analysis, other), nullptr);
    EXPECT_EQ(result.code, CoreErrorCode::InvalidArgument);
    EXPECT_EQ(result.messageKey, L"native.aeb3527422971945");
    // Zero rows, not one: the sample's ordinary filter node is held back as well, not just the
    // face blur.
    EXPECT_EQ(QueryInt(session.Connection(), "SELECT count(*) FROM core_filter_nodes;"), 0);

    // Without an asset id or without an analysis the node is saved as it is.
    EXPECT_TRUE(session.SaveDomain(WithFaceBlur(analysis, L""), nullptr).Succeeded());
    EXPECT_TRUE(session.SaveDomain(WithFaceBlur(nullptr, other), nullptr).Succeeded());
}

} // namespace
