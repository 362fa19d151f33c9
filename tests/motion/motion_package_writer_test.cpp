/*
 * Checks the packages that the writer produces by listing and unpacking them with command-line ZIP
 * tools, so the reader's own rules do not influence the result. Each test starts from
 * LayerDocument, adds images, masks, fields or animations, and then either writes a whole package
 * or calls one stage directly, such as asset collection or the building of the manifest or project
 * text. The fixture's folder holds source images and output alike, which lets the failure tests
 * look for leftovers there. Recurring themes are that a refused write leaves no trace, that one
 * file is embedded once, and that the caller's document is not changed.
 */
#include "runtime/motion/packages/MotionTemplatePackageWriter.h"
#include "tests/motion/support/MotionPackageFixtures.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace Orvex::Tests
{
namespace
{

namespace M = Native::Motion;
namespace P = Native::Motion::Packages;

// Blank lines are dropped, so the result suits listings but not checks of exact layout.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
    {
        if (!line.empty())
        {
            lines.push_back(line);
        }
    }
    return lines;
}

// The search resumes one character after each hit, so overlapping hits count: "aa" occurs twice in
// "aaa". The quoted needles used here cannot overlap.
std::size_t Occurrences(const std::string& text, const std::string& needle)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
    {
        ++count;
    }
    return count;
}

// The id is fixed, so a document should take one such mask at most if its effects are to stay
// distinct.
M::MotionTemplateDocumentEffectRecord ShapeMask(std::wstring nodeId, std::wstring path)
{
    M::MotionTemplateDocumentEffectRecord effect;
    effect.Id = L"mask-1";
    effect.NodeId = std::move(nodeId);
    effect.Kind = L"Shape";
    effect.Properties.push_back({M::MotionTemplateEffectPropertyKey::ShapeMaskPath, std::move(path)});
    return effect;
}

class MotionPackageWriter : public testing::Test
{
protected:
    // Creates the file and returns its full path. The content is the same by default, so files
    // differ by path alone unless a test passes its own bytes.
    std::filesystem::path File(const std::string& name, std::string_view content = "image-bytes")
    {
        const std::filesystem::path path = folder_.Path() / name;
        WriteBytes(path, Bytes(content));
        return path;
    }
    // Names a path without creating anything, so tests can assert that a refused write left no
    // file there.
    std::filesystem::path Target(const std::string& name = "out.orvextemplet") const { return folder_.Path() / name; }

    TemporaryFolder folder_;
};

TEST_F(MotionPackageWriter, ADocumentWithoutImagesGivesThreeDeflatedEntriesInOrder)
{
    ASSERT_FALSE(P::WriteDocumentPackage(Target(), LayerDocument(), L"Lower Third", L"t-1", FakePreview()).Failed());

    // zipinfo's short listing names the method per entry; "defX" is deflate at its
    // highest level.
    const std::vector<std::string> listing = Lines(CommandOutput("zipinfo -s " + ShellQuoted(Target())));
    std::vector<std::string> names;
    for (const std::string& line : listing)
    {
        // Entry lines of the listing begin with the "-" of a regular file's permissions; the
        // header and the summary are passed over.
        if (line.rfind("-", 0) == 0)
        {
            EXPECT_NE(line.find(" defX "), std::string::npos) << line;
            // The name is what follows the last space, which works because the entry names contain
            // none. If no line matched, the empty list would fail the comparison below.
            names.push_back(line.substr(line.rfind(' ') + 1));
        }
    }
    EXPECT_EQ(names, (std::vector<std::string>{"manifest.json", "project.json", "preview.png"}));

    const std::string manifest = UnzipEntry(Target(), "manifest.json");
    EXPECT_EQ(manifest.substr(0, 2), "{\n");
    EXPECT_EQ(manifest.substr(manifest.size() - 3), "\n}\n");
    // The asset count has to be the last member, with no comma before the closing brace.
    EXPECT_NE(manifest.find("\n  \"AssetCount\": 0\n}"), std::string::npos) << manifest;
    EXPECT_NE(manifest.find("  \"Format\": \"Orvex.MotionTemplate\",\n  \"SchemaVersion\": 3,\n  \"TemplateId\": "
                            "\"t-1\",\n  \"Name\": \"Lower Third\",\n"),
              std::string::npos)
        << manifest;
    EXPECT_EQ(UnzipEntry(Target(), "preview.png"), std::string(FakePreview().begin(), FakePreview().end()));
}

// Presets go by exact size, not by shape: 1080 x 1920 is "Vertical", but 2160 x 3840 has the same
// proportions and still falls to "HD".
TEST_F(MotionPackageWriter, TheManifestNamesTheResolutionPreset)
{
    struct Case
    {
        std::uint32_t Width;
        std::uint32_t Height;
        const char* Preset;
    };
    for (const Case& c : {Case{3840, 2160, "4K"}, Case{1080, 1920, "Vertical"}, Case{1080, 1080, "Square"},
                          Case{1920, 1080, "HD"}, Case{2160, 3840, "HD"}})
    {
        M::MotionTemplateDocumentSnapshot document = LayerDocument();
        document.Width = c.Width;
        document.Height = c.Height;
        const std::string manifest = P::BuildManifestJson(document, L"T", L"id", 0);
        EXPECT_NE(manifest.find(std::string("\"ResolutionPreset\": \"") + c.Preset + "\","), std::string::npos)
            << c.Width << " x " << c.Height;
    }
}

// Each unsuitable character becomes one dash and nothing is trimmed: the two leading spaces of "
// my id!" turn into two dashes. An id made of whitespace alone is replaced by the fixed name
// instead of a row of dashes.
TEST_F(MotionPackageWriter, TemplateIdsKeepLettersDigitsDashesAndUnderscores)
{
    struct Case
    {
        std::wstring Given;
        std::wstring Written;
    };
    for (const Case& c :
         {Case{L"", L"motion-template"}, Case{L" \t\r\n", L"motion-template"}, Case{L"  my id!", L"--my-id-"},
          Case{L"caf\u00e9_2-x", L"caf\u00e9_2-x"}, Case{L"a.b/c", L"a-b-c"}})
    {
        EXPECT_EQ(P::SanitizeManifestTemplateId(c.Given), c.Written);
    }
}

// The number is padded to three digits and grows beyond that. An extension is lowered, and ".png"
// takes its place if it is absent, contains a dash or is too long: 11 letters and the dot make 12
// characters and pass, 12 letters make 13 and do not.
TEST_F(MotionPackageWriter, AssetEntryNamesNumberFilesAndNormalizeTheirExtension)
{
    struct Case
    {
        std::uint32_t Number;
        const char* Path;
        const char* Name;
    };
    for (const Case& c :
         {Case{1, "/x/photo.JPG", "assets/asset-001.jpg"}, Case{7, "/x/photo", "assets/asset-007.png"},
          // The extension is counted with its dot.
          Case{12, "/x/a.abcdefghijk", "assets/asset-012.abcdefghijk"},
          Case{13, "/x/a.abcdefghijkl", "assets/asset-013.png"}, Case{99, "/x/a.we-bp", "assets/asset-099.png"},
          Case{999, "/x/a.webp", "assets/asset-999.webp"}, Case{1000, "/x/a.png", "assets/asset-1000.png"}})
    {
        EXPECT_EQ(P::AssetEntryName(c.Number, c.Path), c.Name) << c.Path;
    }
}

// Four places refer to the file: two image elements, one of them with padding, a shape mask and
// the default of a data field.
TEST_F(MotionPackageWriter, OneFileUsedByTwoImagesAndAShapeMaskIsStoredOnce)
{
    const std::filesystem::path image = File("logo.PNG", "logo-bytes");
    M::MotionTemplateDocumentSnapshot document = LayerDocument();
    document.Nodes.push_back(ImageElement(L"a", image.wstring()));
    document.Nodes.push_back(ImageElement(L"b", L"  " + image.wstring() + L"\t"));
    document.Effects.push_back(ShapeMask(L"a", image.wstring()));
    M::MotionTemplateDocumentDataFieldRecord field;
    field.Id = L"f1";
    field.Key = L"Logo";
    // Case and padding differ from the plain kind name, yet the field must still count as an image
    // for its default to be mapped.
    field.Kind = L" IMAGE ";
    field.DefaultValue = image.wstring();
    document.DataFields.push_back(field);
    // Kept for the comparison at the end: references are replaced in the written text, not in the
    // document that the caller passed.
    const M::MotionTemplateDocumentSnapshot before = document;

    ASSERT_FALSE(P::WriteDocumentPackage(Target(), document, L"T", L"t", FakePreview()).Failed());

    const std::string names = CommandOutput("zipinfo -1 " + ShellQuoted(Target()));
    EXPECT_EQ(names, "manifest.json\nproject.json\npreview.png\nassets/asset-001.png\n");
    EXPECT_EQ(UnzipEntry(Target(), "assets/asset-001.png"), "logo-bytes");
    const std::string project = UnzipEntry(Target(), "project.json");
    // The trimmed reference is what is mapped: the padded one stays as written.
    EXPECT_EQ(Occurrences(project, "\"assets/asset-001.png\""), 3u) << project;
    EXPECT_EQ(Occurrences(project, "\"DefaultValue\": \"assets/asset-001.png\""), 1u) << project;
    EXPECT_NE(UnzipEntry(Target(), "manifest.json").find("\"AssetCount\": 1\n"), std::string::npos);
    EXPECT_EQ(document.Nodes, before.Nodes);
    EXPECT_EQ(document.Effects, before.Effects);
}

// The file exists and the field is an image field, so the one reason to leave it out is that field
// defaults are no source of assets. A default is rewritten just when another use has gathered the
// same file, as in the test above.
TEST_F(MotionPackageWriter, ADataFieldDefaultAloneGathersNothing)
{
    M::MotionTemplateDocumentSnapshot document = LayerDocument();
    M::MotionTemplateDocumentDataFieldRecord field;
    field.Id = L"f1";
    field.Kind = L"Image";
    field.DefaultValue = File("only-default.png").wstring();
    document.DataFields.push_back(field);
    std::vector<P::PackageAssetRecord> assets;
    P::PackageAssetPathMap paths;
    ASSERT_FALSE(P::CollectDocumentImageAssets(document, assets, paths).Failed());
    EXPECT_TRUE(assets.empty());
}

TEST_F(MotionPackageWriter, AFileOfTheAssetLimitIsEmbeddedAndOneByteMoreIsRefused)
{
    const std::filesystem::path limit = folder_.Path() / "limit.png";
    const std::filesystem::path over = folder_.Path() / "over.png";
    WriteBytes(limit, {});
    WriteBytes(over, {});
    // Growing an empty file fills it with zeros, which gives the exact size without writing 256
    // MiB from memory. 268435456 is 256 * 1024 * 1024, and the limit itself is still allowed.
    std::filesystem::resize_file(limit, 268'435'456);
    std::filesystem::resize_file(over, 268'435'457);

    M::MotionTemplateDocumentSnapshot document = LayerDocument();
    document.Nodes.push_back(ImageElement(L"a", limit.wstring()));
    ASSERT_FALSE(P::WriteDocumentPackage(Target(), document, L"T", L"t", FakePreview()).Failed());
    // The long listing shows the uncompressed size, which proves that the file went in whole.
    EXPECT_NE(CommandOutput("zipinfo -l " + ShellQuoted(Target())).find("268435456"), std::string::npos);

    document.Nodes.back() = ImageElement(L"a", over.wstring());
    // A separate target is needed, because the first package already exists under the default name
    // and would hide whether the refused write created a file.
    const M::MotionResult refused =
        P::WriteDocumentPackage(Target("over.orvextemplet"), document, L"T", L"t", FakePreview());
    EXPECT_EQ(refused.Code, M::MotionErrorCode::UnsupportedContent);
    EXPECT_EQ(refused.Message, L"Motion template image asset is too large to embed.");
    EXPECT_FALSE(std::filesystem::exists(Target("over.orvextemplet")));
}

// The 1000 files have identical bytes, and still each becomes an asset of its own: files are
// merged by path, not by content.
TEST_F(MotionPackageWriter, TheThousandthFileIsNumberedWithFourDigits)
{
    M::MotionTemplateDocumentSnapshot document = LayerDocument();
    for (int i = 1; i <= 1000; ++i)
    {
        document.Nodes.push_back(
            ImageElement(L"e" + std::to_wstring(i), File("f" + std::to_string(i) + ".jpg").wstring()));
    }
    std::vector<P::PackageAssetRecord> assets;
    P::PackageAssetPathMap paths;
    ASSERT_FALSE(P::CollectDocumentImageAssets(document, assets, paths).Failed());
    ASSERT_EQ(assets.size(), 1000u);
    // Records follow the order of the elements and numbers start at 1, so index 998 holds number
    // 999.
    EXPECT_EQ(assets[998].EntryName, "assets/asset-999.jpg");
    EXPECT_EQ(assets[999].EntryName, "assets/asset-1000.jpg");
    EXPECT_EQ(paths.at((folder_.Path() / "f1000.jpg").wstring()), L"assets/asset-1000.jpg");
}

TEST_F(MotionPackageWriter, NamesKeptFromTheSourcePackageAreNotGivenToFilesFromDisk)
{
    // The document was read from a package that holds assets/asset-001.png and now
    // also uses a file from disk, which would be numbered 1 as well.
    const std::filesystem::path source = folder_.Path() / "source.orvextemplet";
    // The entry is spelled differently from the reference "assets/asset-001.png" below, so it must
    // be found without regard to case. The new package takes the spelling of the reference.
    WriteArchive(source, {{"manifest.json", Bytes("{}")}, {"Assets/Asset-001.PNG", Bytes("kept")}});
    M::MotionTemplateDocumentSnapshot document = LayerDocument();
    document.PackagePath = source.wstring();
    // The disk image comes first on purpose: names kept from the source have to be reserved before
    // numbers are given out, or this file would take number 1.
    document.Nodes.push_back(ImageElement(L"disk", File("new.png", "fresh").wstring()));
    document.Nodes.push_back(ImageElement(L"kept", L"assets/asset-001.png"));

    ASSERT_FALSE(P::WriteDocumentPackage(Target(), document, L"T", L"t", FakePreview()).Failed());
    // Entries are stored in the order in which the elements use them, so number 2 precedes number
    // 1.
    EXPECT_EQ(CommandOutput("zipinfo -1 " + ShellQuoted(Target())),
              "manifest.json\nproject.json\npreview.png\nassets/asset-002.png\nassets/asset-001.png\n");
    EXPECT_EQ(UnzipEntry(Target(), "assets/asset-001.png"), "kept");
    EXPECT_EQ(UnzipEntry(Target(), "assets/asset-002.png"), "fresh");
}

// A relative path outside assets/ is an invalid argument, and a missing file or a directory is a
// storage failure. An assets/ reference is corrupt data, with a separate key for no source
// package, a source that is no ZIP archive, and a source without that entry.
TEST_F(MotionPackageWriter, GatheringRefusesWhatItCannotEmbed)
{
    struct Case
    {
        std::wstring Reference;
        std::wstring PackagePath;
        M::MotionErrorCode Code;
        const wchar_t* Key;
    };
    const std::filesystem::path notZip = File("not-a-zip.orvextemplet", "plain text");
    const std::filesystem::path source = folder_.Path() / "source.orvextemplet";
    WriteArchive(source, {{"manifest.json", Bytes("{}")}});
    for (const Case& c :
         {Case{L"images/relative.png", L"", M::MotionErrorCode::InvalidArgument, L"native.7108aef4784cc364"},
          Case{(folder_.Path() / "missing.png").wstring(), L"", M::MotionErrorCode::StorageFailure,
               L"native.1c39a0e64014ebd2"},
          Case{folder_.Path().wstring(), L"", M::MotionErrorCode::StorageFailure, L"native.1c39a0e64014ebd2"},
          Case{L"assets/asset-001.png", L"", M::MotionErrorCode::CorruptData, L"native.db86ccc0de255c0b"},
          Case{L"assets/asset-001.png", notZip.wstring(), M::MotionErrorCode::CorruptData, L"native.d25273183f557582"},
          Case{L"assets/asset-001.png", source.wstring(), M::MotionErrorCode::CorruptData, L"native.c21c9f27a10142ef"}})
    {
        M::MotionTemplateDocumentSnapshot document = LayerDocument();
        document.PackagePath = c.PackagePath;
        document.Nodes.push_back(ImageElement(L"a", c.Reference));
        const M::MotionResult result = P::WriteDocumentPackage(Target(), document, L"T", L"t", FakePreview());
        EXPECT_EQ(result.Code, c.Code) << c.Reference;
        EXPECT_EQ(result.MessageKey, c.Key) << c.Reference;
        // The cases share one target path, so a package written by mistake would also fail the
        // cases after it.
        EXPECT_FALSE(std::filesystem::exists(Target())) << c.Reference;
    }
}

// The document names just the first frame; the others are found by counting up from its number, 7
// to 8 and 9 for a count of 3.
TEST_F(MotionPackageWriter, APackagedImageSequenceCarriesItsFurtherFrames)
{
    const std::filesystem::path source = folder_.Path() / "source.orvextemplet";
    WriteArchive(source, {{"assets/asset-007.png", Bytes("7")},
                          {"assets/asset-008.png", Bytes("8")},
                          {"assets/asset-009.png", Bytes("9")}});
    struct Case
    {
        double Count;
        const char* Names;
    };
    // A count of 0.4 still carries the named frame, so a sequence never shrinks to nothing.
    for (const Case& c : {Case{3, "assets/asset-007.png assets/asset-008.png assets/asset-009.png"},
                          Case{1, "assets/asset-007.png"}, Case{0.4, "assets/asset-007.png"}})
    {
        M::MotionTemplateDocumentSnapshot document = LayerDocument();
        document.PackagePath = source.wstring();
        M::MotionTemplateDocumentNodeRecord node = ImageElement(L"seq", L"assets/asset-007.png", L"Image Sequence");
        M::MotionTemplateElementPropertyRecord count;
        count.Key = M::MotionTemplateElementPropertyKey::ImageSequenceFrameCount;
        count.ValueKind = M::kMotionElementValueNumber;
        count.Number = c.Count;
        node.Properties.push_back(count);
        // The element is copied into the document, so the frame count has to be added to it before
        // this line.
        document.Nodes.push_back(node);
        std::vector<P::PackageAssetRecord> assets;
        P::PackageAssetPathMap paths;
        ASSERT_FALSE(P::CollectDocumentImageAssets(document, assets, paths).Failed());
        std::string names;
        for (const P::PackageAssetRecord& asset : assets)
        {
            names += (names.empty() ? "" : " ") + asset.EntryName;
        }
        EXPECT_EQ(names, c.Names) << c.Count;
    }
}

TEST_F(MotionPackageWriter, UnconfiguredSettingsFailAndCreateNothing)
{
    M::MotionTemplateDocumentSnapshot document = LayerDocument();
    // Default settings stand for a document whose output was never configured.
    document.AuthoringRenderSettings = {};
    const M::MotionResult result = P::WriteDocumentPackage(Target(), document, L"T", L"t", FakePreview());
    EXPECT_EQ(result.Code, M::MotionErrorCode::UnsupportedContent);
    EXPECT_EQ(result.MessageKey, L"native.7c2abbd7c60440be");
    EXPECT_FALSE(std::filesystem::exists(Target()));
    // Stricter than the check of the target alone: a temporary file under another name would be
    // noticed too.
    EXPECT_TRUE(std::filesystem::is_empty(folder_.Path()));
}

// Two failures at different points, a missing image and an empty preview, must both leave the
// earlier package byte for byte as it was.
TEST_F(MotionPackageWriter, AFailedWriteLeavesTheOldPackageIntact)
{
    ASSERT_FALSE(P::WriteDocumentPackage(Target(), LayerDocument(), L"Old", L"t", FakePreview()).Failed());
    const std::vector<std::uint8_t> old = ReadBytes(Target());

    M::MotionTemplateDocumentSnapshot document = LayerDocument();
    document.Nodes.push_back(ImageElement(L"a", (folder_.Path() / "gone.png").wstring()));
    EXPECT_TRUE(P::WriteDocumentPackage(Target(), document, L"New", L"t", FakePreview()).Failed());
    // The document is the one that was written successfully above, so the empty preview is what
    // makes this write fail.
    EXPECT_TRUE(P::WriteDocumentPackage(Target(), LayerDocument(), L"New", L"t", {}).Failed());
    EXPECT_EQ(ReadBytes(Target()), old);
    std::vector<std::filesystem::path> left;
    for (const auto& entry : std::filesystem::directory_iterator(folder_.Path()))
    {
        left.push_back(entry.path().filename());
    }
    // Compares the whole folder, so a half-written file left beside the package fails the test.
    EXPECT_EQ(left, std::vector<std::filesystem::path>{"out.orvextemplet"});
}

// Builds the project text directly, without an archive, from input that is out of order or partly
// unusable.
TEST_F(MotionPackageWriter, TheProjectLayoutSortsCopiesAndWritesFixedMembers)
{
    M::MotionTemplateDocumentSnapshot document = LayerDocument();
    M::MotionTemplateDocumentNodeRecord node = ImageElement(L"z", L"");
    node.ZIndex = 2;
    node.Kind = static_cast<M::MotionTemplateDocumentNodeKind>(0);
    // An untouched property record, which must come out with the key "Unknown" and not be dropped.
    node.Properties.push_back({});
    document.Nodes.push_back(node);
    // The second element is a changed copy of the first. It keeps the name "z", which is why the
    // text expected for "y" below carries that name.
    node.Id = L"y";
    node.ZIndex = 1;
    document.Nodes.push_back(node);
    M::MotionTemplateDocumentAnimationRecord withUnknown;
    withUnknown.Id = L"a1";
    withUnknown.PresetId = L"fade";
    withUnknown.Parameters.push_back({M::MotionAnimationParameterKey::Cycles, 3.0});
    M::MotionTemplateDocumentAnimationRecord without = withUnknown;
    without.Id = L"a2";
    without.Order = 1;
    without.Parameters.clear();
    // The animation with Order 1 is listed first, so "a1" can precede "a2" in the text only if the
    // writer sorts them.
    document.Animations = {without, withUnknown};
    document.SelectedNodeIds = {L"z", L"y"};
    document.AuthoringRenderSettings.FrameType = L"pro\"gressive";

    // 0xD800 is a lone surrogate, which UTF-8 cannot represent. The whole title is then written
    // empty, not just the bad character left out. The empty asset map leaves references as they
    // are.
    const std::string project = P::BuildProjectJson(document, std::wstring(L"bad \xD800 title"), {});
    EXPECT_NE(project.find("  \"Title\": \"\",\n"), std::string::npos);
    EXPECT_NE(project.find("  \"AuthoringFrameType\": \"pro\\\"gressive\",\n"), std::string::npos);
    // Selected ids keep the given order, unlike the elements, which are sorted: "z" stays ahead of
    // "y".
    EXPECT_NE(project.find("  \"SelectedNodeIds\": [\"z\", \"y\"],\n"), std::string::npos);
    // "" (the layer) sorts before "layer-1"; among the two elements ZIndex decides.
    EXPECT_LT(project.find("\"Id\": \"layer-1\""), project.find("\"Id\": \"y\""));
    EXPECT_LT(project.find("\"Id\": \"y\""), project.find("\"Id\": \"z\""));
    EXPECT_NE(project.find("\"Id\": \"y\", \"ParentId\": \"layer-1\", \"Name\": \"z\", \"Kind\": \"Element\""),
              std::string::npos);
    EXPECT_NE(
        project.find("{\"Key\": \"Unknown\", \"ValueKind\": 1, \"Text\": \"\", \"Number\": 0, \"Boolean\": false}"),
        std::string::npos);
    EXPECT_LT(project.find("\"Id\": \"a1\""), project.find("\"Id\": \"a2\""));
    EXPECT_NE(project.find("\"HasEndKeyframe\": false, \"Parameters\": []}"), std::string::npos) << project;
    // The member occurs once, and the line above shows it as an empty list. The Cycles value set
    // on "a1" is therefore not written as a parameter, and one of the two animations has no such
    // member at all.
    EXPECT_EQ(Occurrences(project, "\"Parameters\""), 1u);
    EXPECT_NE(project.find("  \"Animations\": [\n"), std::string::npos);
    EXPECT_EQ(project.substr(project.size() - 6), "  ]\n}\n");
    // The caller's document still has "z" ahead of "y", so sorting works on a copy.
    EXPECT_EQ(document.Nodes[1].Id, L"z");
}

} // namespace
} // namespace Orvex::Tests
