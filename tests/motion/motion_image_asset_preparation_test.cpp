/*
 * Prepares the package images a document refers to and checks the resulting table, which maps each
 * normalised reference to a file on disk. Small builders assemble nodes, properties and effects,
 * the fixture writes a package whose entries name themselves in their content, and each test then
 * calls the preparation on the shared document. That call stores its table in the document, and a
 * later call resolves from that table instead of the package, so tests that prepare again must
 * reset it first. The closing tests cover two helpers: reading a property as a number, and
 * choosing the image path of a node.
 */
#include "runtime/motion/assets/MotionImageAssetPreparation.h"
#include "tests/motion/support/MotionPackageFixtures.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>

namespace
{

using namespace Orvex::Native;
using namespace Orvex::Native::Motion;
using namespace Orvex::Native::Motion::Sources;
using Orvex::Tests::Bytes;
using Orvex::Tests::ScopedEnvironment;
using Orvex::Tests::TemporaryFolder;
using Key = MotionTemplateElementPropertyKey;

// Leaves the value kind at its default, unlike Number, which has to set it.
MotionTemplateElementPropertyRecord Text(Key key, std::wstring text)
{
    MotionTemplateElementPropertyRecord property;
    property.Key = key;
    property.Text = std::move(text);
    return property;
}

MotionTemplateElementPropertyRecord Number(Key key, double value)
{
    MotionTemplateElementPropertyRecord property;
    property.Key = key;
    property.ValueKind = kMotionElementValueNumber;
    property.Number = value;
    return property;
}

MotionTemplateDocumentNodeRecord Element(std::wstring id, std::wstring kind,
                                         std::vector<MotionTemplateElementPropertyRecord> properties)
{
    MotionTemplateDocumentNodeRecord node;
    node.Id = std::move(id);
    node.Kind = MotionTemplateDocumentNodeKind::Element;
    node.ElementKind = std::move(kind);
    node.Properties = std::move(properties);
    return node;
}

// Builds the effect that makes a node's image count as used. The spaces around the default kind
// are deliberate: the tests expect the fill to be recognised in spite of them.
MotionTemplateDocumentEffectRecord ImageFill(std::wstring nodeId, std::wstring kind = L" Image Fill ",
                                             bool enabled = true)
{
    MotionTemplateDocumentEffectRecord effect;
    effect.NodeId = std::move(nodeId);
    effect.Kind = std::move(kind);
    effect.Enabled = enabled;
    return effect;
}

std::string Frame(int index)
{
    char name[32];
    // Five digits with leading zeros, so 7 gives "assets/f00007.png". Index 10000 still fits the
    // pattern, and the name stays well below the 32 bytes of the buffer.
    std::snprintf(name, sizeof name, "assets/f%05d.png", index);
    return name;
}

class MotionImageAssetPreparationTest : public testing::Test
{
protected:
    void SetUp() override { environment.Set("XDG_DATA_HOME", (folder.Path() / "data").string()); }

    // A package holding `frames` sequence frames plus a logo and a mask.
    void Package(int frames)
    {
        // Each frame's content repeats its index, which lets a test prove that a reference leads
        // to the right file and not merely to some file.
        std::vector<std::pair<std::string, std::vector<std::uint8_t>>> entries;
        for (int i = 0; i < frames; ++i)
            entries.emplace_back(Frame(i), Bytes("frame " + std::to_string(i)));
        entries.emplace_back("assets/logo.png", Bytes("logo"));
        entries.emplace_back("assets/mask.png", Bytes("mask"));
        const auto path = folder.Path() / "one.motion";
        Orvex::Tests::WriteArchive(path, entries);
        document.PackagePath = path.wstring();
    }

    TemporaryFolder folder;
    ScopedEnvironment environment;
    MotionTemplateDocumentSnapshot document;
};

TEST_F(MotionImageAssetPreparationTest, ASequencePreparesItsClampedWholeFrameCount)
{
    const struct
    {
        MotionTemplateElementPropertyRecord Count;
        // Zero, negative and unreadable counts all give one frame, 12.7 is cut to 12, and "3
        // frames" yields its leading number.
        std::size_t Frames;
    } cases[] = {
        {Number(Key::ImageSequenceFrameCount, 0), 1},         {Number(Key::ImageSequenceFrameCount, -4), 1},
        {Text(Key::ImageSequenceFrameCount, L"many"), 1},     {Number(Key::ImageSequenceFrameCount, 12.7), 12},
        {Text(Key::ImageSequenceFrameCount, L"3 frames"), 3},
    };
    // More frames than any case asks for, so the table size reflects the requested count and never
    // the end of the package.
    Package(14);
    for (const auto& item : cases)
    {
        // The table of the previous case would otherwise be used in place of the package.
        document.PackageAssetPaths.reset();
        document.Nodes = {
            Element(L"seq", L"Image Sequence",
                    {Text(Key::ImagePath, L" " + std::wstring(L"assets/f00000.png") + L" "), item.Count})};
        document.Effects = {ImageFill(L"seq")};
        const MotionResult result = PrepareMotionTemplateImageAssets(document);
        ASSERT_EQ(result.Code, MotionErrorCode::Ok) << std::string(result.Message.begin(), result.Message.end());
        ASSERT_NE(document.PackageAssetPaths, nullptr);
        EXPECT_EQ(document.PackageAssetPaths->size(), item.Frames) << item.Frames;
        // Skipping 8 characters passes "assets/f", and stoi stops at the dot: "assets/f00011.png"
        // gives 11, so its file must hold "frame 11".
        for (const auto& [reference, file] : *document.PackageAssetPaths)
            EXPECT_EQ(Orvex::Tests::ReadBytes(file),
                      Bytes("frame " + std::to_string(std::stoi(std::string(reference.begin() + 8, reference.end())))));
    }
}

TEST_F(MotionImageAssetPreparationTest, ALongerSequenceIsCutToTheLargestFrameCountInOnePass)
{
    // Every frame of the longest sequence is written out in one pass over one open
    // package; frames past the cap are never asked for.
    Package(10001);
    document.Nodes = {
        Element(L"seq", L"Image Sequence",
                {Text(Key::ImagePath, L"assets/f00000.png"), Number(Key::ImageSequenceFrameCount, 20000)})};
    document.Effects = {ImageFill(L"seq")};
    const MotionResult result = PrepareMotionTemplateImageAssets(document);
    ASSERT_EQ(result.Code, MotionErrorCode::Ok) << std::string(result.Message.begin(), result.Message.end());
    ASSERT_NE(document.PackageAssetPaths, nullptr);
    EXPECT_EQ(document.PackageAssetPaths->size(), 10000u);
    EXPECT_TRUE(document.PackageAssetPaths->contains(L"assets/f09999.png"));
    // This entry exists in the package, so its absence from the table comes from the cap of 10000
    // frames and not from a failed lookup.
    EXPECT_FALSE(document.PackageAssetPaths->contains(L"assets/f10000.png"));
    EXPECT_EQ(Orvex::Tests::ReadBytes(document.PackageAssetPaths->at(L"assets/f09999.png")), Bytes("frame 9999"));
}

TEST_F(MotionImageAssetPreparationTest, OnlyEnabledImageFillsPrepareTheImageButLogosAndMasksAlways)
{
    Package(2);
    // The node has both an image and a logo, and both entries exist in the package, so whatever is
    // left out was left out by choice.
    document.Nodes = {Element(
        L"qr", L"QR Code", {Text(Key::ImagePath, L"assets/f00001.png"), Text(Key::QrLogoPath, L"\\assets\\logo.png")})};
    auto mask = ImageFill(L"qr", L"image fill", false);
    mask.Properties = {{MotionTemplateEffectPropertyKey::ShapeMaskPath, L"assets/mask.png"}};
    // The node's own fill is disabled and the enabled one belongs to another node, so the node's
    // image is not wanted. The mask path on the disabled effect still is.
    document.Effects = {mask, ImageFill(L"other")};
    ASSERT_EQ(PrepareMotionTemplateImageAssets(document).Code, MotionErrorCode::Ok);
    ASSERT_NE(document.PackageAssetPaths, nullptr);
    std::vector<std::wstring> references;
    for (const auto& [reference, file] : *document.PackageAssetPaths)
        references.push_back(reference);
    // Comparing whole vectors also fixes the order in which the table is walked, with the logo
    // before the mask.
    EXPECT_EQ(references, (std::vector<std::wstring>{L"assets/logo.png", L"assets/mask.png"}));
}

TEST_F(MotionImageAssetPreparationTest, AMissingEntryFailsAndKeepsThePreviousTable)
{
    Package(1);
    const auto previous = std::make_shared<const MotionTemplatePackageAssetPaths>();
    // No effect is set here: a logo is prepared without any image fill.
    document.Nodes = {Element(L"a", L"Image", {Text(Key::QrLogoPath, L"assets/absent.png")})};
    const MotionResult failed = PrepareMotionTemplateImageAssets(document);
    EXPECT_EQ(failed.Code, MotionErrorCode::CorruptData);
    EXPECT_EQ(failed.Message, L"Motion template embedded image asset could not be read.");
    // Nothing is stored on failure, not even an empty table.
    EXPECT_EQ(document.PackageAssetPaths, nullptr);

    // The logo does exist in the package, but the table set below is empty, so the lookup fails
    // all the same. The check after it compares pointers, which shows that the old table was
    // neither replaced nor copied.
    document.Nodes = {Element(L"a", L"Image", {Text(Key::QrLogoPath, L"assets/logo.png")})};
    document.PackageAssetPaths = previous;
    // A prepared document resolves package images from its table only.
    EXPECT_EQ(PrepareMotionTemplateImageAssets(document).Code, MotionErrorCode::CorruptData);
    EXPECT_EQ(document.PackageAssetPaths, previous);

    document.PackagePath.clear();
    // With neither a package nor a table there is nowhere to look, and the message says the asset
    // was not found rather than not read.
    document.PackageAssetPaths.reset();
    EXPECT_EQ(PrepareMotionTemplateImageAssets(document).Message,
              L"Motion template embedded image asset could not be found.");
}

TEST(MotionElementNumberProperty, ReadsFlagsNumbersAndLeadingNumbersOfTexts)
{
    MotionTemplateElementPropertyRecord flag;
    flag.Key = Key::Width;
    flag.ValueKind = kMotionElementValueBoolean;
    flag.Boolean = true;
    const struct
    {
        MotionTemplateElementPropertyRecord Property;
        // The fallback passed in the loop is -1.0, so that value marks each case that has no
        // usable number: infinity, NaN, text that does not start with a number, empty text, and
        // 1e999, which is too large for a double.
        double Expected;
    } cases[] = {
        {flag, 1.0},
        {Number(Key::Width, 2.5), 2.5},
        {Number(Key::Width, std::numeric_limits<double>::infinity()), -1.0},
        {Number(Key::Width, std::nan("")), -1.0},
        {Text(Key::Width, L"12.5px"), 12.5},
        {Text(Key::Width, L"px12"), -1.0},
        {Text(Key::Width, L""), -1.0},
        {Text(Key::Width, L"1e999"), -1.0},
    };
    for (const auto& item : cases)
    {
        // The Height property comes first with a number of its own, so a lookup that ignored the
        // key would return 7.
        const auto node = Element(L"n", L"Text", {Text(Key::Height, L"7"), item.Property});
        EXPECT_EQ(ElementNumberProperty(node, Key::Width, -1.0), item.Expected)
            << std::string(item.Property.Text.begin(), item.Property.Text.end());
    }
    EXPECT_EQ(ElementNumberProperty(Element(L"n", L"Text", {}), Key::Width, 4.0), 4.0);
}

TEST(MotionNodeImageSourcePath, PrefersABoundDataValueOverTheImagePath)
{
    MotionTemplateDocumentSnapshot document;
    // The id, name and source name all differ, so each binding below shows which one it goes
    // through. The live value is stored under the source name.
    MotionTemplateDocumentDataFieldRecord field;
    field.Id = L"field-1";
    field.Name = L"Logo";
    field.SourceName = L"logo";
    field.DefaultValue = L"/default.png";
    document.DataFields = {field};
    MotionNodeImageSourceSettings settings;
    settings.DataValues[L"logo"] = L"/live.png";
    const auto image = Text(Key::ImagePath, L"  assets/own.png\t");

    // Without a binding the data is ignored, and the node's own path comes back with its
    // surrounding blanks removed.
    EXPECT_EQ(ResolveMotionNodeImageSourcePath(document, Element(L"n", L"Image", {image}), settings),
              L"assets/own.png");
    // The node names the field "Logo", which leads to the source name "logo" and from there to the
    // live value.
    EXPECT_EQ(ResolveMotionNodeImageSourcePath(
                  document, Element(L"n", L"Image", {Text(Key::DataField, L"Logo"), image}), settings),
              L"/live.png");
    auto byId = Element(L"n", L"Image", {image});
    byId.DataFieldId = L"field-1";
    // Without live values the field's default is used, still ahead of the node's own image path.
    EXPECT_EQ(ResolveMotionNodeImageSourcePath(document, byId, {}), L"/default.png");
    // A binding to a field the document lacks gives an empty value, not the image path.
    byId.DataFieldId = L"gone";
    EXPECT_EQ(ResolveMotionNodeImageSourcePath(document, byId, settings), L"");
    // For a widget template the same dangling binding no longer hides the image path.
    settings.WidgetTemplate = true;
    EXPECT_EQ(ResolveMotionNodeImageSourcePath(document, byId, settings), L"assets/own.png");
    // An image path stored as a number is not converted to text; the result is empty.
    EXPECT_EQ(ResolveMotionNodeImageSourcePath(document, Element(L"n", L"Image", {Number(Key::ImagePath, 3)}), {}),
              L"");
}

} // namespace
