// Multilayer arrangements saved as new library layouts: the name rules, the layers
// made from slots, the copied images and the single rename that publishes them.

#include "runtime/core/virtualsets/MultilayerLayoutSaving.h"
#include "runtime/core/virtualsets/VirtualSetDrafts.h"
#include "runtime/core/virtualsets/VirtualSetLibrary.h"

#include "tests/core/support/VirtualSetFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace Orvex::Native::Core::VirtualSets
{
namespace
{

using namespace Orvex::Tests::VirtualSetFixtures;

// Each test gets its own library root and a two-layer preset to save from. The root is declared
// first, so it exists before the preset is opened and outlives it.
class VirtualSetLayoutSaving : public testing::Test
{
protected:
    VirtualSetLayoutSaving()
    {
        // ASSERT_TRUE returns from the function, which a constructor doesn't allow, so this has to
        // be EXPECT_TRUE.
        EXPECT_TRUE(Succeeded(Open(L"builtin-multilayer-side-by-side", layout, Kind::Multilayer)));
    }

    Draft TwoFreeSlots() const
    {
        Draft draft;
        draft.Kind = Kind::Multilayer;
        draft.Slots = {NewMultilayerSlot(), NewMultilayerSlot()};
        // The turn on the second slot shows that rotation survives saving; it comes back as
        // RotateY 20.
        draft.Slots[1].Pose.RotationY = 20.0;
        return draft;
    }

    LibraryRoot root;
    Set layout;
};

TEST_F(VirtualSetLayoutSaving, TheSavedLayoutOpensWithItsNameAndFreeLayers)
{
    std::wstring id;
    // The outer spaces and the tab must be trimmed, while the inner space and the accented letters
    // stay and are stored as UTF-8.
    ASSERT_TRUE(Succeeded(SaveMultilayerLayout(layout, TwoFreeSlots(), L"  Panel \u00e9t\u00e9\t", id)));
    EXPECT_TRUE(IsLayerId(id));
    Set saved;
    ASSERT_TRUE(Succeeded(Open(id, saved, Kind::Multilayer)));
    EXPECT_EQ(saved.Name, L"Panel \u00e9t\u00e9");
    ASSERT_EQ(saved.Layers.size(), 2u);
    EXPECT_EQ(saved.Layers[0].Name, L"1");
    EXPECT_EQ(saved.Layers[1].Name, L"2");
    EXPECT_TRUE(saved.Layers[0].Dynamic && saved.Layers[1].Dynamic);
    EXPECT_EQ(saved.Layers[1].RotateY, 20.0);
    std::vector<std::string> files = LibraryRoot::Entries(saved.Folder);
    // Directory order is unspecified, so the names are sorted before they are compared. Free slots
    // bring no images, which leaves just the name and the configuration.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{".orvex-name", "config.xml"}));
    EXPECT_EQ(ReadBytes(saved.Folder / ".orvex-name"), ToBytes("Panel \xC3\xA9t\xC3\xA9"));
    // One entry means that no working folder is left beside the published layout.
    EXPECT_EQ(LibraryRoot::Entries(root.Multilayers()).size(), 1u);
}

TEST_F(VirtualSetLayoutSaving, TemplateSlotsKeepTheirLayerAndTakeTheResolvedPose)
{
    Draft draft = CreateLibraryDraft(layout);
    // Only the first slot is moved. The second must be saved with the pose of the layer it came
    // from.
    draft.Slots[0].Pose.X = -0.75;
    std::wstring id;
    ASSERT_TRUE(Succeeded(SaveMultilayerLayout(layout, draft, L"Mine", id)));
    Set saved;
    ASSERT_TRUE(Succeeded(Open(id, saved, Kind::Multilayer)));
    ASSERT_EQ(saved.Layers.size(), 2u);
    EXPECT_EQ(saved.Layers[0].Pose.X, -0.75);
    EXPECT_EQ(saved.Layers[1].Pose, layout.Layers[1].Pose);
}

TEST_F(VirtualSetLayoutSaving, NamesAreTrimmedAndBoundedAndKindsChecked)
{
    struct Case
    {
        std::wstring name;
        std::wstring key;
    };
    const Case cases[] = {
        {std::wstring(160, L'n'), L""},
        {L" " + std::wstring(160, L'\u00e9') + L"\r\n", L""},
        {std::wstring(161, L'n'), L"multilayer.error.name"},
        {L" \t \t", L"multilayer.error.name"},
        {L"two\nlines", L"multilayer.error.name"},
        {L"bad" + std::wstring(1, static_cast<wchar_t>(0xDC00)), L"virtualSet.error.format"},
    };
    // An empty key stands for success. The limit of 160 applies after trimming and counts
    // characters, not bytes: 160 accented letters are 320 bytes in UTF-8 and still pass. A line
    // break is trimmed at the end but refused inside, and a lone surrogate fails with a different
    // key because it can't be encoded.
    for (const Case& entry : cases)
    {
        std::wstring id;
        const CoreResult result = SaveMultilayerLayout(layout, TwoFreeSlots(), entry.name, id);
        if (entry.key.empty())
        {
            EXPECT_TRUE(Succeeded(result));
        }
        else
        {
            EXPECT_TRUE(FailsWithKey(result, CoreErrorCode::InvalidArgument, entry.key));
        }
    }
    std::wstring id;
    // The kind is right but there are no slots, so there is nothing to save.
    Draft none;
    none.Kind = Kind::Multilayer;
    EXPECT_TRUE(FailsWithKey(SaveMultilayerLayout(layout, none, L"x", id), CoreErrorCode::InvalidArgument,
                             L"multilayer.error.format.VirtualSet.SaveMultilayerLayout"));
    // Here the draft is fine and only the kind of the set is wrong.
    Set virtualSet = layout;
    virtualSet.Kind = Kind::VirtualSet;
    EXPECT_TRUE(FailsWithKey(SaveMultilayerLayout(virtualSet, TwoFreeSlots(), L"x", id), CoreErrorCode::InvalidArgument,
                             L"multilayer.error.format.VirtualSet.SaveMultilayerLayout"));
}

TEST_F(VirtualSetLayoutSaving, ImagesAreCopiedOptionalOnesSkippedAndAMissingUvMapLeavesNoFolder)
{
    Set source;
    source.Kind = Kind::Multilayer;
    source.Id = L"0123456789abcdef0123456789abcdef";
    // The source folder lies outside the multilayer library, so it doesn't show up when that
    // library's entries are compared below.
    source.Folder = root.Root() / "source";
    Layer art;
    art.Name = L"art";
    art.Artwork = L"art.png";
    Layer optional;
    optional.Name = L"opt";
    optional.Artwork = L"gone.png";
    // Being dynamic is what lets this layer be saved although "gone.png" is never written.
    optional.Dynamic = true;
    source.Layers = {art, optional};
    WriteBytes(source.Folder / "art.png", Png8(3, 1));
    Draft draft = CreateLibraryDraft(source);
    std::wstring id;
    ASSERT_TRUE(Succeeded(SaveMultilayerLayout(source, draft, L"With art", id)));
    Set saved;
    ASSERT_TRUE(Succeeded(Open(id, saved, Kind::Multilayer)));
    EXPECT_EQ(ReadBytes(saved.Folder / "art.png"), Png8(3, 1));
    EXPECT_FALSE(std::filesystem::exists(saved.Folder / "gone.png"));

    Layer warped = art;
    // The artwork exists but its UV map doesn't, and this layer isn't dynamic, so the save has to
    // fail.
    warped.UvMap = L"uv.png";
    source.Layers = {warped};
    draft = CreateLibraryDraft(source);
    // The listing taken before the failing save must match the one after it, so neither a finished
    // nor a half-written folder may remain.
    const std::vector<std::string> before = LibraryRoot::Entries(root.Multilayers());
    std::wstring failed;
    EXPECT_TRUE(FailsWithKey(SaveMultilayerLayout(source, draft, L"Warped", failed), CoreErrorCode::InvalidArgument,
                             L"virtualSet.error.assetMissing"));
    EXPECT_EQ(LibraryRoot::Entries(root.Multilayers()), before);
}

} // namespace
} // namespace Orvex::Native::Core::VirtualSets
