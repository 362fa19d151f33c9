// Packages, folders and matrix layouts brought into the library, and sets written out
// as packages: what is found, what is refused with which key, and that a failure
// leaves the library as it was.

#include "runtime/core/virtualsets/VirtualSetLibrary.h"
#include "runtime/core/virtualsets/VirtualSetPackages.h"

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

// The set most of these tests import. Background and Screen are fixed inputs whose files must be
// supplied, Desk is dynamic and may go without its file, and Screen also names a UV map, so one
// document covers plain artwork, mapped artwork and optional artwork. The second zoom step has its
// own offset and size, which the export test compares after a round trip.
const std::string kStudio = "<virtualSet>"
                            "<input name=\"Background\">bg.png</input>"
                            "<input name=\"Screen\" uvmap=\"uv.png\">screen.jpg</input>"
                            "<input name=\"Desk\" dynamic=\"true\">desk.png</input>"
                            "<zoom name=\"Wide\" zoom=\"0.5\"/><zoom name=\"Close\" x=\"0.25\" zoom=\"0.25\"/>"
                            "</virtualSet>";

// A UV map has to be a 16-bit PNG: an ordinary 8-bit one in its place is refused with the uvFile
// key.
Bytes UvMap()
{
    return EncodePng16(PatternImage(3, 2), false);
}

// The library holds exactly the folders named, and no staging folder.
void ExpectLibrary(const std::filesystem::path& library, const std::vector<std::string>& expected)
{
    // Directory listings come in no fixed order, so the names are sorted before the comparison.
    // The expected list must therefore be given in sorted order too, and an empty list means that
    // the folder must be empty.
    std::vector<std::string> names = LibraryRoot::Entries(library);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, expected);
}

// GoogleTest builds a new fixture object for each test, so every test starts with its own root
// member and checks for an empty library do not depend on the order in which tests run.
class VirtualSetPackages : public testing::Test
{
protected:
    // The file name is part of the test input, because an imported set takes its name from the
    // package. Packages are written straight into the root folder and not into the library folder
    // that ExpectLibrary examines.
    std::filesystem::path WritePackage(const std::string& name, const std::vector<ZipEntry>& entries)
    {
        const auto path = root.Root() / name;
        WriteBytes(path, MakeZip(entries));
        return path;
    }

    // The order of the entries is fixed: the refusal cases change them by index, with 1 for
    // bg.png, 2 for screen.jpg and 3 for uv.png. The folder is put directly before each name, so
    // it has to end with a slash, as in "a/". The file desk.png is left out on purpose, which is
    // allowed because its input is dynamic.
    std::vector<ZipEntry> StudioEntries(const std::string& folder = "")
    {
        return {{folder + "config.xml", ToBytes(kStudio)},
                {folder + "bg.png", Png8()},
                {folder + "screen.jpg", JpegBytes()},
                {folder + "uv.png", UvMap()}};
    }

    LibraryRoot root;
};

TEST_F(VirtualSetPackages, ASetInASubfolderImportsWithItsImagesFoundInAnyCase)
{
    // The image paths differ from the document in the case of both folder and file name. The
    // bg.png at the top level is a decoy: it matches the name exactly but lies outside the folder
    // of config.xml and holds plain text, so picking it would fail the import or the byte
    // comparison below.
    std::vector<ZipEntry> entries = {{"Studio/config.xml", ToBytes(kStudio)},
                                     {"STUDIO/BG.PNG", Png8(3, 3)},
                                     {"Studio/Screen.JPG", JpegBytes()},
                                     {"studio/uv.png", UvMap()},
                                     {"bg.png", ToBytes("outside the set folder")}};
    const auto package = WritePackage("pack.final.zip", entries);
    std::wstring id;
    ASSERT_TRUE(Succeeded(Import(package, id, Kind::VirtualSet)));

    Set set;
    ASSERT_TRUE(Succeeded(Open(id, set, Kind::VirtualSet)));
    // Only the last extension is dropped, so "pack.final.zip" gives "pack.final" and not "pack".
    EXPECT_EQ(set.Name, L"pack.final");
    // The file is stored under the name the document uses, bg.png, although the package spelled it
    // BG.PNG.
    EXPECT_EQ(ReadBytes(set.Folder / "bg.png"), Png8(3, 3));
    EXPECT_EQ(ReadBytes(set.Folder / "config.xml"), ToBytes(kStudio)) << "a virtual set keeps its document";
    EXPECT_FALSE(std::filesystem::exists(set.Folder / "desk.png")) << "a missing dynamic artwork is skipped";
    // Copying the id character by character from wide to narrow is enough here, as the folder name
    // is plain ASCII. The check also proves that the import added one folder and no more.
    ExpectLibrary(root.VirtualSets(), {std::string(id.begin(), id.end())});
}

TEST_F(VirtualSetPackages, EachPackageFaultIsRefusedAndLeavesNoFolderBehind)
{
    // The damage is done to the finished archive, so the checksum recorded for the document no
    // longer matches its bytes.
    Bytes badCrc = MakeZip(StudioEntries());
    DamageStoredEntry(badCrc, "<virtualSet>");
    struct Case
    {
        const char* name;
        std::vector<ZipEntry> entries;
        Kind kind;
        std::wstring key;
    };
    // The second document is spelled Config.XML, so this case also shows that configurations are
    // counted without regard to case.
    std::vector<ZipEntry> twoConfigs = StudioEntries("a/");
    twoConfigs.push_back({"b/Config.XML", ToBytes(kStudio)});
    // Since images are found in any case, bg.png and BG.png would both answer to the same name,
    // and the package is refused instead of one of them being chosen.
    std::vector<ZipEntry> caseTwins = StudioEntries();
    caseTwins.push_back({"BG.png", Png8()});
    std::vector<ZipEntry> uv8 = StudioEntries();
    uv8[3].bytes = Png8();
    std::vector<ZipEntry> pngAsJpeg = StudioEntries();
    pngAsJpeg[2].bytes = Png8();
    std::vector<ZipEntry> jpegAsPng = StudioEntries();
    jpegAsPng[1].bytes = JpegBytes();
    // Index 1 is bg.png, the artwork of a fixed input. Leaving it out is an error, while the
    // equally absent desk.png is accepted.
    std::vector<ZipEntry> missing = StudioEntries();
    missing.erase(missing.begin() + 1);
    // The entry stays in the package with no bytes, which is reported as a size error and not as a
    // missing file.
    std::vector<ZipEntry> empty = StudioEntries();
    empty[1].bytes.clear();
    const std::string twoLayouts = "<ArrayOfMatrixPosition><MatrixPosition/></ArrayOfMatrixPosition>";
    // Each case changes one thing, and the key shows which check refused it. The two swapped image
    // formats get different keys: the jpg case names ValidateImage, the png case has the plain
    // assetFile key. The last case is the unchanged studio package, valid as a virtual set but
    // refused as a multilayer because of its UV map.
    const Case cases[] = {
        {"two configurations", twoConfigs, Kind::VirtualSet, L"virtualSet.error.multipleSets"},
        {"names differing only in case", caseTwins, Kind::VirtualSet, L"virtualSet.error.format"},
        {"an 8-bit UV map", uv8, Kind::VirtualSet, L"virtualSet.error.uvFile"},
        {"a jpg holding PNG bytes", pngAsJpeg, Kind::VirtualSet,
         L"virtualSet.error.assetFile.VirtualSet.ValidateImage"},
        {"a png holding JPEG bytes", jpegAsPng, Kind::VirtualSet, L"virtualSet.error.assetFile"},
        {"a missing required image", missing, Kind::VirtualSet, L"virtualSet.error.assetMissing.VirtualSet.WriteFile"},
        {"an empty image", empty, Kind::VirtualSet, L"virtualSet.error.size.VirtualSet.WriteFile"},
        {"no configuration", {{"bg.png", Png8()}}, Kind::VirtualSet, L"virtualSet.error.format"},
        {"two matrix layouts",
         {{"a.vmixlayout", ToBytes(twoLayouts)}, {"b.vmixlayout", ToBytes(twoLayouts)}},
         Kind::Multilayer,
         L"virtualSet.error.format"},
        {"a virtual set document with a UV map as multilayer", StudioEntries(), Kind::Multilayer,
         L"multilayer.error.projection"},
    };
    for (const Case& entry : cases)
    {
        const auto package = WritePackage("case.zip", entry.entries);
        // The id starts with a marker value, so an import that wrote to it before failing would be
        // noticed.
        std::wstring id = L"unchanged";
        EXPECT_TRUE(FailsWithKey(Import(package, id, entry.kind), CoreErrorCode::InvalidArgument, entry.key))
            << entry.name;
        EXPECT_EQ(id, L"unchanged") << entry.name;
    }
    // This case stands outside the table because the table holds entries that WritePackage turns
    // into an intact archive, while here the archive bytes themselves are wrong.
    const auto damaged = root.Root() / "damaged.zip";
    WriteBytes(damaged, badCrc);
    std::wstring id;
    EXPECT_TRUE(
        FailsWithKey(Import(damaged, id, Kind::VirtualSet), CoreErrorCode::InvalidArgument, L"virtualSet.error.format"))
        << "a checksum mismatch";
    // All eleven refused imports ran against the same library, so one look at the end catches a
    // folder left behind by any of them.
    ExpectLibrary(root.VirtualSets(), {});
    ExpectLibrary(root.Multilayers(), {});
}

TEST_F(VirtualSetPackages, MatrixLayoutsImportAsMultilayerLayoutsAndRefuseBadClipping)
{
    // The first position gives every axis its own value, so that mixed-up members show in the
    // checks. The second sets nothing but Hidden and leaves the rest to the defaults.
    const std::string layout = "<ArrayOfMatrixPosition>"
                               "<MatrixPosition><PanX>0.5</PanX><ZoomX>0.5</ZoomX><ZoomY>0.5</ZoomY>"
                               "<Rotate><X>10</X><Y>-20</Y><Z>30</Z></Rotate>"
                               "<Clipping><float>0.1</float><float>0</float><float>1</float><float>1</float></Clipping>"
                               "</MatrixPosition>"
                               "<MatrixPosition><Hidden>true</Hidden></MatrixPosition>"
                               "</ArrayOfMatrixPosition>";
    const auto path = root.Root() / "Show.vmixlayout";
    WriteText(path, layout);
    std::wstring id;
    ASSERT_TRUE(Succeeded(Import(path, id, Kind::Multilayer)));
    Set set;
    ASSERT_TRUE(Succeeded(Open(id, set, Kind::Multilayer)));
    EXPECT_EQ(set.Name, L"Show");
    ASSERT_EQ(set.Layers.size(), 2u);
    // Matrix positions carry no name, so layers are numbered from 1.
    EXPECT_EQ(set.Layers[0].Name, L"1");
    EXPECT_DOUBLE_EQ(set.Layers[0].Pose.X, 0.5);
    // Rotate is split up: Z becomes the rotation of the pose, while X and Y become the tilt of the
    // layer.
    EXPECT_DOUBLE_EQ(set.Layers[0].Pose.Rotation, 30.0);
    EXPECT_DOUBLE_EQ(set.Layers[0].RotateX, 10.0);
    EXPECT_DOUBLE_EQ(set.Layers[0].RotateY, -20.0);
    // The four clipping floats fill the crop in the order in which they are written.
    EXPECT_EQ(set.Layers[0].Crop, (CropRect{0.1, 0.0, 1.0, 1.0}));
    // A matrix position names no artwork, and its layer comes in as dynamic.
    EXPECT_TRUE(set.Layers[0].Dynamic);
    EXPECT_FALSE(set.Layers[1].Visible);

    // In a package beside a configuration, the configuration wins.
    const auto package = WritePackage(
        "mixed.zip", {{"x.vmixlayout", ToBytes(layout)},
                      {"config.xml", ToBytes("<multilayer><input name=\"only\" dynamic=\"1\"/></multilayer>")}});
    ASSERT_TRUE(Succeeded(Import(package, id, Kind::Multilayer)));
    ASSERT_TRUE(Succeeded(Open(id, set, Kind::Multilayer)));
    // The layout would have given two numbered layers, so a single layer called "only" proves that
    // config.xml was the document read.
    ASSERT_EQ(set.Layers.size(), 1u);
    EXPECT_EQ(set.Layers[0].Name, L"only");

    struct Case
    {
        std::string clipping;
        std::wstring key;
    };
    // Exactly four floats are needed. A fifth is refused under the ParseMatrixLayout2 key, and
    // three under ParseMatrixLayout3. The third case has the right count, but its first and third
    // values are both 0.5, which leaves a crop of no width. Text that is not a number gets the
    // general format key.
    const Case cases[] = {
        {"<float>0</float><float>0</float><float>1</float><float>1</float><float>1</float>",
         L"multilayer.error.format.VirtualSet.ParseMatrixLayout2"},
        {"<float>0</float><float>0</float><float>1</float>", L"multilayer.error.format.VirtualSet.ParseMatrixLayout3"},
        {"<float>0.5</float><float>0</float><float>0.5</float><float>1</float>",
         L"multilayer.error.format.VirtualSet.ParseMatrixLayout3"},
        {"<float>x</float><float>0</float><float>1</float><float>1</float>", L"virtualSet.error.format"},
    };
    for (const Case& entry : cases)
    {
        WriteText(path, "<ArrayOfMatrixPosition><MatrixPosition><Clipping>" + entry.clipping +
                            "</Clipping></MatrixPosition></ArrayOfMatrixPosition>");
        EXPECT_TRUE(FailsWithKey(Import(path, id, Kind::Multilayer), CoreErrorCode::InvalidArgument, entry.key));
    }
    // The root element is right but holds no position, and a layout without layers is refused
    // under a key of its own.
    WriteText(path, "<ArrayOfMatrixPosition/>");
    EXPECT_TRUE(FailsWithKey(Import(path, id, Kind::Multilayer), CoreErrorCode::InvalidArgument,
                             L"multilayer.error.format.VirtualSet.ParseMatrixLayout4"));
    WriteText(path, "<Other/>");
    EXPECT_TRUE(FailsWithKey(Import(path, id, Kind::Multilayer), CoreErrorCode::InvalidArgument,
                             L"multilayer.error.format.VirtualSet.ParseMatrixLayout"));
}

TEST_F(VirtualSetPackages, FoldersAndConfigurationFilesAreNamedByTheirFolder)
{
    // The folder name becomes the set name unchanged, space included.
    const auto folder = root.Root() / "My Set";
    WriteText(folder / "config.xml", kStudio);
    WriteBytes(folder / "bg.png", Png8());
    WriteBytes(folder / "screen.jpg", JpegBytes());
    WriteBytes(folder / "uv.png", UvMap());
    std::wstring id;
    ASSERT_TRUE(Succeeded(Import(folder, id, Kind::VirtualSet)));
    Set set;
    ASSERT_TRUE(Succeeded(Open(id, set, Kind::VirtualSet)));
    EXPECT_EQ(set.Name, L"My Set");

    // A file named only ".zip" is no package: it is read as a configuration document.
    WriteBytes(root.Root() / ".zip", MakeZip(StudioEntries()));
    // In std::filesystem a name that consists of a leading dot and letters has no extension. The
    // archive inside is a good one, so the format error can only come from reading it as a
    // document.
    EXPECT_TRUE(FailsWithKey(Import(root.Root() / ".zip", id, Kind::VirtualSet), CoreErrorCode::InvalidArgument,
                             L"virtualSet.error.format"));

    std::filesystem::remove(folder / "bg.png");
    EXPECT_TRUE(FailsWithKey(Import(folder, id, Kind::VirtualSet), CoreErrorCode::InvalidArgument,
                             L"virtualSet.error.assetMissing"));
    // The set from the first import is still there and neither refused import added another. The
    // id is taken from the opened set because the variable id was handed to the failing calls as
    // well.
    ExpectLibrary(root.VirtualSets(), {std::string(set.Id.begin(), set.Id.end())});
}

TEST_F(VirtualSetPackages, ImagesAreBoundedByTheirOwnLimit)
{
    const auto folder = root.Root() / "Big";
    WriteText(folder / "config.xml", "<virtualSet><input name=\"a\">a.png</input></virtualSet>");
    // The file starts as a good PNG and is grown afterwards, so its size is the only thing wrong
    // with it.
    Bytes png = Png8();
    WriteBytes(folder / "a.png", png);
    // Grown sparsely past 128 MiB: refused by size before a byte is read.
    const int fd = ::open((folder / "a.png").c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    // 128 MiB is 128 * 1024 * 1024 = 134217728 bytes, and the file ends up one byte longer.
    // Growing it with ftruncate writes no data, which keeps the test fast.
    ASSERT_EQ(::ftruncate(fd, 134217728 + 1), 0);
    ::close(fd);
    std::wstring id;
    EXPECT_TRUE(FailsWithKey(Import(folder, id, Kind::VirtualSet), CoreErrorCode::InvalidArgument,
                             L"virtualSet.error.size.VirtualSet.ReadFile"));
    ExpectLibrary(root.VirtualSets(), {});
}

TEST_F(VirtualSetPackages, AnExportedPackageImportsBackWithTheSameLayersStepsAndBytes)
{
    std::wstring id;
    ASSERT_TRUE(Succeeded(Import(WritePackage("studio.zip", StudioEntries()), id, Kind::VirtualSet)));
    Set original;
    ASSERT_TRUE(Succeeded(Open(id, original, Kind::VirtualSet)));

    const auto destination = root.Root() / "out" / "studio.zip";
    // The destination folder is made first, so the export only has to create the file in it.
    std::filesystem::create_directories(destination.parent_path());
    ASSERT_TRUE(Succeeded(Export(id, destination, false, Kind::VirtualSet)));
    const std::vector<ZipEntry> entries = ReadZip(destination);
    std::vector<std::string> names;
    for (const ZipEntry& entry : entries)
    {
        names.push_back(entry.name);
    }
    // The package is flat and its entries come in name order. There is no desk.png, because the
    // imported set never had that file.
    EXPECT_EQ(names, (std::vector<std::string>{"bg.png", "config.xml", "screen.jpg", "uv.png"}));

    std::wstring again;
    ASSERT_TRUE(Succeeded(Import(destination, again, Kind::VirtualSet)));
    Set copy;
    ASSERT_TRUE(Succeeded(Open(again, copy, Kind::VirtualSet)));
    ASSERT_EQ(copy.Layers.size(), original.Layers.size());
    for (std::size_t index = 0; index < copy.Layers.size(); ++index)
    {
        EXPECT_EQ(copy.Layers[index].Name, original.Layers[index].Name);
        // Poses compare exactly, so writing the document and reading it back must not lose a
        // digit.
        EXPECT_EQ(copy.Layers[index].Pose, original.Layers[index].Pose);
        EXPECT_EQ(copy.Layers[index].UvMap, original.Layers[index].UvMap);
    }
    ASSERT_EQ(copy.Zooms.size(), 2u);
    EXPECT_EQ(copy.Zooms[1].Name, L"Close");
    EXPECT_EQ(copy.Zooms[1].Pose, original.Zooms[1].Pose);
    // Only the images are compared byte for byte; the document is judged by the layers and zoom
    // steps it yields.
    for (const char* file : {"bg.png", "screen.jpg", "uv.png"})
    {
        EXPECT_EQ(ReadBytes(copy.Folder / file), ReadBytes(original.Folder / file)) << file;
    }
}

TEST_F(VirtualSetPackages, CompatibleExportsStopAtTenVirtualSetLayers)
{
    // Every input is dynamic, so the sets need no artwork files and the layer count is the only
    // thing that can stop the export.
    const auto layers = [](int count)
    {
        std::string doc = "<virtualSet>";
        for (int index = 0; index < count; ++index)
        {
            doc += "<input name=\"L" + std::to_string(index) + "\" dynamic=\"1\"/>";
        }
        return doc + "</virtualSet>";
    };
    const std::string ten = "0123456789abcdef0123456789abcdef";
    const std::string eleven = "fedcba9876543210fedcba9876543210";
    root.AddSet(root.VirtualSets() / ten, layers(10), "Ten");
    root.AddSet(root.VirtualSets() / eleven, layers(11), "Eleven");
    const auto destination = root.Root() / "compatible.zip";
    // The old text shows whether a refused export touched the destination.
    WriteText(destination, "old content");

    EXPECT_TRUE(FailsWithKey(Export(std::wstring(eleven.begin(), eleven.end()), destination, true, Kind::VirtualSet),
                             CoreErrorCode::InvalidArgument, L"virtualSet.error.compatibleLimit"));
    EXPECT_EQ(ReadBytes(destination), ToBytes("old content"));
    // The same eleven layers pass without the compatible flag, so the limit belongs to that mode
    // alone. The ten-layer export after it shows that ten itself is still allowed.
    EXPECT_TRUE(Succeeded(Export(std::wstring(eleven.begin(), eleven.end()), destination, false, Kind::VirtualSet)));
    EXPECT_TRUE(Succeeded(Export(std::wstring(ten.begin(), ten.end()), destination, true, Kind::VirtualSet)));
}

TEST_F(VirtualSetPackages, AFailedExportKeepsTheOldDestinationAndABuiltInLayoutExportsItsDocument)
{
    const std::string id = "0123456789abcdef0123456789abcdef";
    // The set is placed in the library directly, since an import would refuse it: its fixed input
    // names a.png and that file does not exist.
    root.AddSet(root.VirtualSets() / id, "<virtualSet><input name=\"a\">a.png</input></virtualSet>", "Broken");
    const auto destination = root.Root() / "keep.zip";
    WriteText(destination, "old content");
    EXPECT_TRUE(FailsWithKey(Export(std::wstring(id.begin(), id.end()), destination, false, Kind::VirtualSet),
                             CoreErrorCode::InvalidArgument, L"virtualSet.error.assetMissing"));
    EXPECT_EQ(ReadBytes(destination), ToBytes("old content"));
    // Listing the whole root also proves that the failed export left no temporary file beside the
    // destination.
    ExpectLibrary(root.Root(), {"data", "keep.zip"});

    ASSERT_TRUE(Succeeded(Export(L"builtin-multilayer-grid", destination, true, Kind::Multilayer)));
    const std::vector<ZipEntry> entries = ReadZip(destination);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "config.xml");
    // The entry is a run of bytes without a terminating zero, so the length has to be passed
    // along.
    const std::string text(reinterpret_cast<const char*>(entries[0].bytes.data()), entries[0].bytes.size());
    EXPECT_TRUE(text.starts_with("<?xml version=\"1.0\"?>\n<multilayer>"));
}

} // namespace
} // namespace Orvex::Native::Core::VirtualSets
