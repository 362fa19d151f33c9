// The library of sets: ids, opening, the listing with the built-in multilayer layouts,
// built-in virtual sets, preview images and the bounded file reads under them.

#include "runtime/core/virtualsets/BuiltInMultilayerLayouts.h"
#include "runtime/core/virtualsets/InvalidSet.h"
#include "runtime/core/virtualsets/VirtualSetFiles.h"
#include "runtime/core/virtualsets/VirtualSetLibrary.h"

#include "foundation/json/Json.h"
#include "foundation/localization/LocalizationCatalog.h"
#include "tests/core/support/VirtualSetFixtures.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

namespace Orvex::Native::Core::VirtualSets
{
namespace
{

using namespace Orvex::Tests::VirtualSetFixtures;

// Both ids have the valid shape of 32 lower-case hex digits. This one sorts before kOtherId, which
// the listing test relies on.
constexpr char kLibraryId[] = "0123456789abcdef0123456789abcdef";
constexpr char kOtherId[] = "fedcba9876543210fedcba9876543210";

// The layers are written back to front, and opening reverses them. The tests open this set without
// ever writing "uv.png", so opening doesn't depend on the UV map being there.
const std::string kThreeLayers = "<virtualSet>"
                                 "<input name=\"Back\">back.png</input>"
                                 "<input name=\"Middle\" uvmap=\"uv.png\">middle.png</input>"
                                 "<input name=\"Front\" dynamic=\"1\"/>"
                                 "</virtualSet>";

// The helper returns a value, so it can only use EXPECT_TRUE; the JSON text is printed when
// parsing fails.
Security::JsonValue ParseListing(const std::string& json)
{
    Security::JsonValue value;
    std::wstring error;
    EXPECT_TRUE(Security::ParseJson(json, value, error, Security::kDefaultJsonMaxBytes)) << json;
    return value;
}

// The names keep the order of the listing, so tests can check its sorting as well as its content.
std::vector<std::string> Names(const Security::JsonValue& listing)
{
    std::vector<std::string> names;
    for (const Security::JsonValue& entry : *listing.ArrayValue())
    {
        names.push_back(*Security::JsonString(entry.Find("Name")));
    }
    return names;
}

// The result points into the listing and is valid only as long as that lives. A temporary listing
// may be used only within a single expression.
const Security::JsonValue* EntryWithId(const Security::JsonValue& listing, const std::string& id)
{
    for (const Security::JsonValue& entry : *listing.ArrayValue())
    {
        if (*Security::JsonString(entry.Find("Id")) == id)
        {
            return &entry;
        }
    }
    return nullptr;
}

TEST(VirtualSetLayouts, ThirtyPresetsInTableOrderWithEnglishNamesAndExactPoses)
{
    const std::vector<Set> layouts = BuiltInMultilayerLayouts();
    ASSERT_EQ(layouts.size(), 30u);
    EXPECT_EQ(layouts.front().Id, L"builtin-multilayer-blank");
    EXPECT_EQ(layouts.back().Id, L"builtin-multilayer-angled-three");
    for (const Set& layout : layouts)
    {
        EXPECT_EQ(layout.Kind, Kind::Multilayer);
        // The stored name is the English text of the key, while the key itself lets the name be
        // shown in another language.
        EXPECT_EQ(layout.Name, Localization::Text(L"en-US", layout.NameKey));
        // Presets have no folder on disk, which is why covers and previews are empty for them.
        EXPECT_TRUE(layout.Folder.empty());
        for (std::size_t index = 0; index < layout.Layers.size(); ++index)
        {
            const Layer& layer = layout.Layers[index];
            EXPECT_EQ(layer.Name, std::to_wstring(index + 1));
            EXPECT_TRUE(layer.Dynamic && layer.Visible);
            // Only the presets with this id prefix may turn their layers; all the others must stay
            // flat.
            const bool angled = layout.Id.starts_with(L"builtin-multilayer-angled-");
            if (!angled)
            {
                EXPECT_EQ(layer.RotateX, 0.0);
                EXPECT_EQ(layer.RotateY, 0.0);
            }
        }
    }
    // The fixed indexes check the table order along with the poses, so a preset inserted earlier
    // in the table shifts them.
    const Set& grid2x3 = layouts[10];
    ASSERT_EQ(grid2x3.Id, L"builtin-multilayer-grid-2x3");
    ASSERT_EQ(grid2x3.Layers.size(), 6u);
    EXPECT_EQ(grid2x3.Layers[2].Pose.X, -0.5);
    // The middle of three rows belongs at 0; this tiny value is what floating point leaves over.
    // The comparison is exact, so even a reordered calculation would show up here.
    EXPECT_EQ(grid2x3.Layers[2].Pose.Y, 5.551115123125783e-17);
    EXPECT_EQ(grid2x3.Layers[2].Pose.ZoomY, 1.0 / 3.0);

    const Set& grid4x4 = layouts[14];
    ASSERT_EQ(grid4x4.Layers.size(), 16u);
    // Four columns are each half a unit wide, so their centres run from -0.75 to 0.75. Layers go
    // row by row, with X rising and Y falling, so the first and the last sit in opposite corners.
    EXPECT_EQ(grid4x4.Layers[0].Pose.X, -0.75);
    EXPECT_EQ(grid4x4.Layers[0].Pose.Y, 0.75);
    EXPECT_EQ(grid4x4.Layers[15].Pose.X, 0.75);
    EXPECT_EQ(grid4x4.Layers[15].Pose.Y, -0.75);

    EXPECT_EQ(layouts[8].Layers[0].Pose.Y, 5.551115123125783e-17) << "three-across";
    EXPECT_EQ(layouts[2].Layers[1].Pose.X, 0.6) << "the picture-in-picture inset is stored as given";
    EXPECT_EQ(layouts[2].Layers[1].Pose.Y, -0.53);
    // The two layers turn by the same angle in opposite directions. In the three-layer preset
    // checked below, the second one stays flat.
    EXPECT_EQ(layouts[27].Layers[0].RotateY, 20.0);
    EXPECT_EQ(layouts[27].Layers[1].RotateY, -20.0);
    EXPECT_EQ(layouts[28].Layers[0].RotateX, -25.0);
    EXPECT_EQ(layouts[29].Layers[1].RotateY, 0.0);
    EXPECT_EQ(layouts[0].Layers.size(), 1u);
    EXPECT_EQ(layouts[0].Layers[0].Pose, Pose{});
}

TEST(VirtualSetLibrary, MultilayerListingWithoutSavedLayoutsHoldsThePresetsByEnglishName)
{
    LibraryRoot root;
    std::string json;
    ASSERT_TRUE(Succeeded(List(json, Kind::Multilayer)));
    const Security::JsonValue listing = ParseListing(json);
    const std::vector<std::string> names = Names(listing);
    ASSERT_EQ(names.size(), 30u);
    // The listing is sorted by name and no longer in table order, so names starting with a digit
    // come first. The two escaped bytes are the multiplication sign in UTF-8.
    EXPECT_EQ(names[0], "2 \xC3\x97 2 Grid");
    EXPECT_EQ(names[1], "2 \xC3\x97 3 Grid");
    EXPECT_EQ(names[2], "3 \xC3\x97 2 Grid");
    EXPECT_EQ(names.back(), "Wide Top");

    const Security::JsonValue* grid = EntryWithId(listing, "builtin-multilayer-grid");
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(*Security::JsonString(grid->Find("NameKey")), "multilayer.preset.grid");
    EXPECT_EQ(*Security::JsonInteger(grid->Find("LayerCount")), 4);
    // Without a cover the field is still there and holds an empty string.
    EXPECT_EQ(*Security::JsonString(grid->Find("CoverPath")), "");
    EXPECT_FALSE(*Security::JsonBoolean(grid->Find("HasWarp")));
    const auto* diagram = Security::JsonArrayValue(grid->Find("Diagram"));
    ASSERT_NE(diagram, nullptr);
    ASSERT_EQ(diagram->size(), 4u);
    // Numbers in the diagram start at 1, so the entry at index 3 is number 4.
    EXPECT_EQ(*Security::JsonInteger((*diagram)[3].Find("Number")), 4);
    EXPECT_EQ(*Security::JsonNumber((*diagram)[0].Find("Pose")->Find("X")), -0.5);

    const Security::JsonValue* angled = EntryWithId(listing, "builtin-multilayer-angled-duo");
    const auto* angledDiagram = Security::JsonArrayValue(angled->Find("Diagram"));
    ASSERT_NE(angledDiagram, nullptr);
    // A turned layer is drawn from an outline of four corner points.
    EXPECT_EQ(Security::JsonArrayValue((*angledDiagram)[0].Find("Outline"))->size(), 4u);
}

TEST(VirtualSetLibrary, OpenRefusesIdsOfTheWrongShape)
{
    LibraryRoot root;
    struct Case
    {
        std::wstring id;
        Kind kind;
        std::wstring key;
    };
    // The ids are near misses: an empty built-in name, a capital, an underscore, a capital hex
    // digit, then 31 and 33 digits. The path is exactly 32 characters long, so checking the length
    // alone would let it through. A preset id is refused when a virtual set is asked for. The last
    // id has the right shape but no folder, which gives a different key.
    const Case cases[] = {
        {L"builtin-virtual-set-", Kind::VirtualSet, L"virtualSet.error.format"},
        {L"builtin-virtual-set-Studio", Kind::VirtualSet, L"virtualSet.error.format"},
        {L"builtin-virtual-set-a_b", Kind::VirtualSet, L"virtualSet.error.format"},
        {L"0123456789abcdef0123456789abcdeF", Kind::VirtualSet, L"virtualSet.error.format"},
        {L"0123456789abcdef0123456789abcde", Kind::Multilayer, L"virtualSet.error.format"},
        {L"0123456789abcdef0123456789abcdef0", Kind::VirtualSet, L"virtualSet.error.format"},
        {L"../../../../etc/passwd/xxxxxxxxx", Kind::VirtualSet, L"virtualSet.error.format"},
        {L"builtin-multilayer-grid-5x5", Kind::Multilayer, L"multilayer.error.format.VirtualSet.Open"},
        {L"builtin-multilayer-grid", Kind::VirtualSet, L"virtualSet.error.format"},
        {L"short", Kind::Multilayer, L"virtualSet.error.format"},
        {L"0123456789abcdef0123456789abcdef", Kind::VirtualSet, L"virtualSet.error.assetMissing"},
    };
    for (const Case& entry : cases)
    {
        Set set;
        EXPECT_TRUE(FailsWithKey(Open(entry.id, set, entry.kind), CoreErrorCode::InvalidArgument, entry.key))
            << std::string(entry.id.begin(), entry.id.end());
    }
}

TEST(VirtualSetLibrary, ABuiltInSetOpensReversedWithItsFullIdAndIsListedWithItsCover)
{
    LibraryRoot root;
    // The folder is called just "studio"; the prefix is added to make the id it opens under.
    const auto folder = root.AddSet(root.BuiltIn() / "studio", kThreeLayers, "Studio");
    WriteBytes(folder / "back.png", Png8());
    WriteBytes(folder / "middle.png", Png8());
    WriteBytes(folder / "cover.jpg", JpegBytes());

    Set set;
    ASSERT_TRUE(Succeeded(Open(L"builtin-virtual-set-studio", set, Kind::VirtualSet)));
    EXPECT_EQ(set.Id, L"builtin-virtual-set-studio");
    EXPECT_EQ(set.Name, L"Studio");
    ASSERT_EQ(set.Layers.size(), 3u);
    // "Front" is written last in the file and comes first here.
    EXPECT_EQ(set.Layers[0].Name, L"Front");
    EXPECT_EQ(set.Layers[2].Name, L"Back");
    // The file names no zooms, so these four are filled in on opening.
    EXPECT_EQ(set.Zooms.size(), 4u);

    std::string json;
    ASSERT_TRUE(Succeeded(List(json, Kind::VirtualSet)));
    const Security::JsonValue listing = ParseListing(json);
    const Security::JsonValue* entry = EntryWithId(listing, "builtin-virtual-set-studio");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(*Security::JsonString(entry->Find("CoverPath")), (folder / "cover.jpg").string());
    // The UV map of the middle layer is what sets this flag.
    EXPECT_TRUE(*Security::JsonBoolean(entry->Find("HasWarp")));
    EXPECT_EQ(entry->Find("Diagram"), nullptr);

    // A stored preview replaces the cover; it lives in the user's library.
    ASSERT_TRUE(Succeeded(SaveLibraryPreview(set, Png8())));
    // The folder is named after the full prefixed id, so it can't clash with a library set, whose
    // id is 32 hex digits.
    const auto preview = root.VirtualSets() / "builtin-virtual-set-studio" / ".orvex-preview-v1.png";
    EXPECT_TRUE(std::filesystem::is_regular_file(preview));
    ASSERT_TRUE(Succeeded(List(json, Kind::VirtualSet)));
    // The parsed listing is a temporary that lives until the end of this expression, so the
    // pointer into it is still good when it is read.
    EXPECT_EQ(*Security::JsonString(EntryWithId(ParseListing(json), "builtin-virtual-set-studio")->Find("CoverPath")),
              preview.string());
}

TEST(VirtualSetLibrary, ListingLeavesOutFoldersThatDoNotOpenAndSortsByNameThenId)
{
    LibraryRoot root;
    const std::string layout = "<multilayer><input name=\"a\" dynamic=\"1\"/></multilayer>";
    // Several layouts of one name, so that the directory order is unlikely to be the
    // id order by chance.
    std::vector<std::string> sameName;
    // The digits are out of order so that the folders aren't created in the order the listing must
    // give them.
    for (const char digit : std::string("95173"))
    {
        sameName.push_back(std::string(31, 'c') + digit);
        root.AddSet(root.Multilayers() / sameName.back(), layout, "Same");
    }
    std::sort(sameName.begin(), sameName.end());
    // This id starts with "f" and so sorts after the ids of "c" that share its name. The set named
    // "Also" comes before them all by name.
    root.AddSet(root.Multilayers() / kOtherId, layout, "Same");
    root.AddSet(root.Multilayers() / kLibraryId, layout, "Also");
    // The id is valid, but the folder has only its configuration and no name, so it must be left
    // out.
    WriteText(root.Multilayers() / "0000000000000000000000000000000a" / "config.xml", layout);
    // A leading dot marks a folder still being written, so it must not be listed even though the
    // rest of its name is a valid id.
    root.AddSet(root.Multilayers() / ("." + std::string(kLibraryId)), layout, "Staging");
    root.AddSet(root.Multilayers() / "not-an-id", layout, "Other");
    // The link has a valid id and leads to a good layout. If links were followed, "Also" would be
    // listed twice.
    std::filesystem::create_directory_symlink(root.Multilayers() / kLibraryId,
                                              root.Multilayers() / "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa");

    std::string json;
    ASSERT_TRUE(Succeeded(List(json, Kind::Multilayer)));
    const Security::JsonValue listing = ParseListing(json);
    std::vector<std::string> ids;
    for (const Security::JsonValue& entry : *listing.ArrayValue())
    {
        const std::string& id = *Security::JsonString(entry.Find("Id"));
        // The presets are in this listing too and are skipped, because only the order of the saved
        // layouts matters here.
        if (!id.starts_with("builtin-"))
        {
            ids.push_back(id);
        }
    }
    std::vector<std::string> expected{kLibraryId};
    expected.insert(expected.end(), sameName.begin(), sameName.end());
    expected.push_back(kOtherId);
    EXPECT_EQ(ids, expected);
}

TEST(VirtualSetLibrary, TheDiagramDisappearsOnceALayerHasItsArtwork)
{
    LibraryRoot root;
    // The first layer names an image that isn't there yet, and the second is hidden and turned.
    // Only the first can appear in the diagram.
    const auto folder = root.AddSet(root.Multilayers() / kLibraryId,
                                    "<multilayer><input name=\"a\" dynamic=\"1\">a.png</input>"
                                    "<input name=\"b\" dynamic=\"1\" visible=\"0\" rotateY=\"30\"/></multilayer>",
                                    "Layout");
    std::string json;
    Set opened;
    // The layout opens without "a.png" because the layer is dynamic. The id is widened digit by
    // digit from its 32 characters.
    ASSERT_TRUE(Succeeded(Open(std::wstring(kLibraryId, kLibraryId + 32), opened, Kind::Multilayer)));
    ASSERT_TRUE(Succeeded(List(json, Kind::Multilayer)));
    const Security::JsonValue listing = ParseListing(json);
    ASSERT_NE(EntryWithId(listing, kLibraryId), nullptr);
    const auto* diagram = Security::JsonArrayValue(EntryWithId(listing, kLibraryId)->Find("Diagram"));
    ASSERT_NE(diagram, nullptr);
    ASSERT_EQ(diagram->size(), 1u) << "hidden layers are not drawn";
    EXPECT_EQ(*Security::JsonInteger((*diagram)[0].Find("Number")), 1);

    // Once the image exists, the diagram field is left out of the entry altogether.
    WriteBytes(folder / "a.png", Png8());
    ASSERT_TRUE(Succeeded(List(json, Kind::Multilayer)));
    EXPECT_EQ(EntryWithId(ParseListing(json), kLibraryId)->Find("Diagram"), nullptr);
}

TEST(VirtualSetLibrary, VirtualSetListingWithoutBuiltInsHoldsTheLibrarySetsOnly)
{
    LibraryRoot root;
    // The old text shows that the listing replaces the string and doesn't append to it. An empty
    // library still gives a valid JSON array.
    std::string json = "stale";
    ASSERT_TRUE(Succeeded(List(json, Kind::VirtualSet)));
    EXPECT_EQ(json, "[]");
    root.AddSet(root.VirtualSets() / kLibraryId, kThreeLayers, "Mine");
    // "middle.png" is still absent, and the set must be listed all the same.
    WriteBytes(root.VirtualSets() / kLibraryId / "back.png", Png8());
    ASSERT_TRUE(Succeeded(List(json, Kind::VirtualSet)));
    EXPECT_EQ(Names(ParseListing(json)), std::vector<std::string>{"Mine"});
}

TEST(VirtualSetLibrary, PreviewsAreReadWithinTheirLimitAndLinksCountAsNone)
{
    LibraryRoot root;
    root.AddSet(root.VirtualSets() / kLibraryId, kThreeLayers, "Mine");
    Set set;
    ASSERT_TRUE(Succeeded(Open(std::wstring(kLibraryId, kLibraryId + 32), set, Kind::VirtualSet)));
    // One byte is put in first, to prove that a missing preview empties the buffer while the read
    // still succeeds.
    std::vector<std::byte> image{std::byte{1}};
    ASSERT_TRUE(Succeeded(ReadLibraryPreview(set, image)));
    EXPECT_TRUE(image.empty());

    const auto preview = set.Folder / ".orvex-preview-v1.png";
    ASSERT_TRUE(Succeeded(SaveLibraryPreview(set, Png8())));
    ASSERT_TRUE(Succeeded(ReadLibraryPreview(set, image)));
    EXPECT_EQ(image, Png8());

    // Growing the file to exactly the limit shows that the limit itself is allowed. The bytes
    // added are zeros, so reading doesn't check that the image is intact.
    std::filesystem::resize_file(preview, kPreviewReadLimit);
    ASSERT_TRUE(Succeeded(ReadLibraryPreview(set, image)));
    EXPECT_EQ(image.size(), kPreviewReadLimit);
    std::filesystem::resize_file(preview, kPreviewReadLimit + 1);
    EXPECT_TRUE(FailsWithKey(ReadLibraryPreview(set, image), CoreErrorCode::InvalidArgument,
                             L"virtualSet.error.size.VirtualSet.ReadFile"));
    // The buffer was full from the read before, so it must be cleared on failure too.
    EXPECT_TRUE(image.empty());

    std::filesystem::remove(preview);
    WriteBytes(root.Root() / "elsewhere.png", Png8());
    // A link to a perfectly good image counts as no preview, so the read succeeds with nothing. An
    // oversized file, by contrast, is an error.
    std::filesystem::create_symlink(root.Root() / "elsewhere.png", preview);
    ASSERT_TRUE(Succeeded(ReadLibraryPreview(set, image)));
    EXPECT_TRUE(image.empty());

    Set blank;
    ASSERT_TRUE(Succeeded(Open(L"builtin-multilayer-blank", blank, Kind::Multilayer)));
    // A preset has no folder to keep a preview in. Saving reports success without storing
    // anything, and the library folder isn't even created.
    EXPECT_TRUE(Succeeded(SaveLibraryPreview(blank, Png8())));
    EXPECT_TRUE(Succeeded(ReadLibraryPreview(blank, image)));
    EXPECT_TRUE(image.empty());
    EXPECT_FALSE(std::filesystem::exists(root.Multilayers()));
}

// The key ReadFile fails with, or empty.
std::wstring ReadFileKey(const std::filesystem::path& path, std::size_t limit)
{
    try
    {
        // Only the failure matters here, so the bytes are dropped. An exception of another type
        // isn't caught and fails the test.
        ReadFile(path, limit);
        return {};
    }
    catch (const InvalidSet& failure)
    {
        return failure.Key();
    }
}

TEST(VirtualSetLibrary, BoundedReadsRefuseEmptyOversizedMissingAndLinkedFiles)
{
    Orvex::Tests::TemporaryFolder folder;
    const auto file = folder.Path() / "file";
    WriteText(file, "12345");
    // Five bytes pass with a limit of 5 and fail with a limit of 4, so the limit is inclusive.
    EXPECT_EQ(ReadFileKey(file, 5), L"");
    EXPECT_EQ(ReadFile(file, 5).size(), 5u);
    EXPECT_EQ(ReadFileKey(file, 4), L"virtualSet.error.size.VirtualSet.ReadFile");
    WriteText(folder.Path() / "empty", "");
    // An empty file fails with the same key as one that is too large.
    EXPECT_EQ(ReadFileKey(folder.Path() / "empty", 5), L"virtualSet.error.size.VirtualSet.ReadFile");
    EXPECT_EQ(ReadFileKey(folder.Path() / "missing", 5), L"virtualSet.error.assetMissing");
    // A folder is reported like a missing file, and so is the link below, although its target can
    // be read.
    EXPECT_EQ(ReadFileKey(folder.Path(), 5), L"virtualSet.error.assetMissing");
    std::filesystem::create_symlink(file, folder.Path() / "link");
    EXPECT_EQ(ReadFileKey(folder.Path() / "link", 5), L"virtualSet.error.assetMissing");

    // Sizes near the package limit, without writing the bytes.
    const auto sparse = folder.Path() / "sparse";
    const int fd = ::open(sparse.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    // Extending the file sets its length without writing any data, so a file one byte over the
    // package limit costs almost no disk space or time.
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(kPackageReadLimit) + 1), 0);
    ::close(fd);
    EXPECT_EQ(ReadFileKey(sparse, kPackageReadLimit), L"virtualSet.error.size.VirtualSet.ReadFile");
}

TEST(VirtualSetLibrary, AStagingFolderGoesAwayWithItsContentUnlessReleased)
{
    Orvex::Tests::TemporaryFolder folder;
    const auto removed = folder.Path() / ".staging";
    const auto kept = folder.Path() / ".kept";
    {
        // Both guards go out of scope at the closing brace, before the checks. The nested file
        // shows that a folder is removed with everything in it.
        StagingDirectory staging(removed);
        WriteText(removed / "nested" / "file", "x");
        StagingDirectory released(kept);
        // The folder has to exist for the check to mean anything; this call does no harm if it is
        // already there.
        std::filesystem::create_directory(kept);
        // Releasing has to happen before the scope ends, because the guard's destructor is what
        // removes the folder.
        released.Release();
    }
    EXPECT_FALSE(std::filesystem::exists(removed));
    EXPECT_TRUE(std::filesystem::exists(kept));
}

} // namespace
} // namespace Orvex::Native::Core::VirtualSets
