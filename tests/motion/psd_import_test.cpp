#include "foundation/text/Paths.h"
#include "runtime/motion/psd/PsdDocumentBuilder.h"
#include "runtime/motion/psd/PsdFileReader.h"
#include "runtime/motion/psd/PsdMotionTemplateImporter.h"
#include "runtime/motion/psd/PsdText.h"
#include "runtime/motion/vocabulary/MotionElementVocabulary.h"
#include "tests/motion/support/PsdFixtureWriter.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace
{

using namespace Orvex::Native::Motion;
using namespace Orvex::Native::Motion::Import;
using namespace Orvex::Native::Motion::Testing;
using Key = MotionTemplateElementPropertyKey;

class PsdImport : public ::testing::Test
{
protected:
    PsdMotionTemplateImportResult ImportBytes(const Bytes& bytes, std::wstring name = L"Fixture")
    {
        const std::filesystem::path source = folder_.Path() / "fixture.psd";
        WriteFile(source, bytes);
        PsdImportOptions options;
        options.SourcePath = source;
        options.AssetFolder = folder_.Path() / "assets";
        options.DocumentName = std::move(name);
        return PsdMotionTemplateImporter{}.Import(options);
    }

    PsdMotionTemplateImportResult ImportFile(const FixtureFile& file) { return ImportBytes(BuildPsd(file)); }

    static FixtureFile OneLayer(FixtureLayer layer)
    {
        FixtureFile file;
        file.Layers.push_back(std::move(layer));
        return file;
    }

    static void ExpectRefused(const PsdMotionTemplateImportResult& result, MotionErrorCode code, std::wstring_view key)
    {
        EXPECT_EQ(result.Result.Code, code);
        EXPECT_EQ(result.Result.MessageKey, key);
        EXPECT_TRUE(result.Document.Nodes.empty());
        EXPECT_TRUE(result.Document.DocumentId.empty());
        EXPECT_EQ(result.ImageLayerCount, 0u);
    }

    Orvex::Tests::TemporaryFolder folder_;
};

constexpr MotionErrorCode kUnsupported = MotionErrorCode::UnsupportedContent;
constexpr MotionErrorCode kCorrupt = MotionErrorCode::CorruptData;

// ---- file and header refusals ----

TEST_F(PsdImport, FileSizesOutsideTheLimitAreRefusedAndTheLimitItselfIsRead)
{
    ExpectRefused(ImportBytes({}), kUnsupported, L"native.b9e48a13157e2649");

    // Sparse files: the importer reads only the layer section, whatever follows it.
    const Bytes valid = BuildPsd(OneLayer(SolidLayer("Logo", 0, 0, 2, 2)));
    const std::filesystem::path source = folder_.Path() / "large.psd";
    for (const std::uint64_t size : {kPsdLargestFileBytes, kPsdLargestFileBytes + 1})
    {
        WriteFile(source, valid);
        std::filesystem::resize_file(source, size);
        PsdImportOptions options;
        options.SourcePath = source;
        options.AssetFolder = folder_.Path() / "large-assets";
        const PsdMotionTemplateImportResult result = PsdMotionTemplateImporter{}.Import(options);
        if (size == kPsdLargestFileBytes)
        {
            EXPECT_FALSE(result.Result.Failed()) << result.Result.Message;
            EXPECT_EQ(result.ImageLayerCount, 1u);
        }
        else
        {
            ExpectRefused(result, kUnsupported, L"native.b9e48a13157e2649");
        }
    }

    PsdImportOptions missing;
    missing.SourcePath = folder_.Path() / "missing.psd";
    ExpectRefused(PsdMotionTemplateImporter{}.Import(missing), MotionErrorCode::StorageFailure,
                  L"native.1dbccaa590ddfc9a");
    ExpectRefused(PsdMotionTemplateImporter{}.Import({}), MotionErrorCode::InvalidArgument, L"native.9a3cdf9f220a1a47");
}

TEST_F(PsdImport, HeadersOutsideEightBitLayeredRgbAreRefused)
{
    const struct
    {
        void (*change)(FixtureFile&);
        const wchar_t* key;
    } cases[] = {
        {[](FixtureFile& f) { f.Version = 2; }, L"native.3ade7e5d8b5945d8"},
        {[](FixtureFile& f)
         {
             f.Depth = 16;
             f.ColorMode = 4;
         },
         L"native.6e6312c3c8b8f46d"},
        {[](FixtureFile& f) { f.ColorMode = 4; }, L"native.b2eb7f19fdbf2fdc"},
        {[](FixtureFile& f) { f.ChannelCount = 2; }, L"native.3c6025282cdf3902"},
        {[](FixtureFile& f) { f.ChannelCount = 9; }, L"native.3c6025282cdf3902"},
        {[](FixtureFile& f) { f.Width = 0; }, L"native.4f7befa924006fc5"},
        {[](FixtureFile& f) { f.LayerCount = 1025; }, L"native.0f59a0964b0e18d1"},
        {[](FixtureFile& f) { f.LayerCount = 0; }, L"native.0f59a0964b0e18d1"},
        {[](FixtureFile& f) { f.LayerCount = -32768; }, L"native.0f59a0964b0e18d1"},
    };
    for (const auto& c : cases)
    {
        FixtureFile file = OneLayer(SolidLayer("Logo", 0, 0, 2, 2));
        c.change(file);
        ExpectRefused(ImportFile(file), kUnsupported, c.key);
    }
    for (const std::uint16_t channels : {3, 8})
    {
        FixtureFile file = OneLayer(SolidLayer("Logo", 0, 0, 2, 2));
        file.ChannelCount = channels;
        EXPECT_FALSE(ImportFile(file).Result.Failed()) << channels;
    }
    FixtureFile tooLarge = OneLayer(SolidLayer("Logo", 0, 0, 2, 2));
    tooLarge.Height = 16385;
    const PsdMotionTemplateImportResult large = ImportFile(tooLarge);
    EXPECT_EQ(large.Result.Code, kUnsupported);
    EXPECT_EQ(large.Result.Message, L"PSD canvas is too large for MotionTemplate import.");
    EXPECT_TRUE(ValidateCanvas(16384, 16384).Code == MotionErrorCode::Ok);

    Bytes notPsd = BuildPsd(OneLayer(SolidLayer("Logo", 0, 0, 2, 2)));
    notPsd[0] = 'X';
    ExpectRefused(ImportBytes(notPsd), kUnsupported, L"native.3ade7e5d8b5945d8");
    ExpectRefused(ImportBytes(Bytes(notPsd.begin() + 0, notPsd.begin() + 3)), kUnsupported, L"native.3ade7e5d8b5945d8");
    Bytes truncated = BuildPsd(OneLayer(SolidLayer("Logo", 0, 0, 2, 2)));
    truncated.resize(20);
    ExpectRefused(ImportBytes(truncated), kCorrupt, L"native.PsdMotionTemplateImporter.4309e9c94622");
}

TEST_F(PsdImport, TheLayerSectionMustHoldLayerRecords)
{
    Bytes flattened = BuildPsd(OneLayer(SolidLayer("Logo", 0, 0, 2, 2)));
    flattened.resize(34);
    PutU32(flattened, 0);
    ExpectRefused(ImportBytes(flattened), kUnsupported, L"native.13647e6ab31c4cae");
    Bytes noRecords(flattened.begin(), flattened.begin() + 34);
    PutU32(noRecords, 8);
    PutU32(noRecords, 0);
    PutU32(noRecords, 0);
    ExpectRefused(ImportBytes(noRecords), kUnsupported, L"native.0506cf971c2812cc");
    Bytes overlong(flattened.begin(), flattened.begin() + 34);
    PutU32(overlong, 0xFFFFFFF0u);
    ExpectRefused(ImportBytes(overlong), kCorrupt, L"native.1a517a42f43546c0");
}

TEST_F(PsdImport, ANegativeLayerCountCountsItsAbsoluteValue)
{
    FixtureFile file;
    file.Layers = {SolidLayer("A", 0, 0, 2, 2), SolidLayer("B", 2, 2, 2, 2), SolidLayer("C", 4, 4, 2, 2)};
    file.LayerCount = -3;
    const PsdMotionTemplateImportResult result = ImportFile(file);
    ASSERT_FALSE(result.Result.Failed()) << result.Result.Message;
    EXPECT_EQ(result.ImageLayerCount, 3u);
}

// ---- layer records and channels ----

TEST_F(PsdImport, LayerFeaturesTheDocumentCannotEditAreRefused)
{
    FixtureLayer mask = SolidLayer("Masked", 0, 0, 2, 2);
    mask.Channels.push_back(RawChannel(-2, Bytes(4, 0)));
    ExpectRefused(ImportFile(OneLayer(mask)), kUnsupported, L"native.4a1df06663bedef2");

    FixtureLayer zip = SolidLayer("Zip", 0, 0, 2, 2);
    zip.Channels[1].Data[1] = 2;
    ExpectRefused(ImportFile(OneLayer(zip)), kUnsupported, L"native.0af0bbbd8df79602");

    FixtureLayer blend = SolidLayer("Multiply", 0, 0, 2, 2);
    blend.BlendKey = "mul ";
    ExpectRefused(ImportFile(OneLayer(blend)), kUnsupported, L"native.9a2a8270a685c57e");
    blend.BlendKey = "pass";
    EXPECT_FALSE(ImportFile(OneLayer(blend)).Result.Failed());

    FixtureLayer effects = SolidLayer("Styled", 0, 0, 2, 2);
    effects.Blocks.push_back({"8BIM", "SoCo", Bytes(4, 1)});
    effects.Blocks.push_back({"8BIM", "lfx2", Bytes(4, 1)});
    const PsdMotionTemplateImportResult styled = ImportFile(OneLayer(effects));
    EXPECT_EQ(styled.Result.Code, kUnsupported);
    EXPECT_EQ(styled.Result.Message, L"Unsupported PSD feature: non-rasterized layer effects.");
    EXPECT_TRUE(styled.Result.MessageKey.empty());

    FixtureLayer placed = SolidLayer("Placed", 0, 0, 2, 2);
    placed.Blocks.push_back({"8BIM", "PlLd", Bytes(3, 1)});
    EXPECT_EQ(ImportFile(OneLayer(placed)).Result.Message, L"Unsupported PSD feature: smart object or placed layer.");

    FixtureLayer tooMany = SolidLayer("Many", 0, 0, 1, 1);
    while (tooMany.Channels.size() < 9)
    {
        tooMany.Channels.push_back(RawChannel(0, Bytes(1, 0)));
    }
    ExpectRefused(ImportFile(OneLayer(tooMany)), kUnsupported, L"native.7e8440af03f920f2");

    FixtureLayer noBlue = SolidLayer("NoBlue", 0, 0, 2, 2);
    noBlue.Channels.erase(noBlue.Channels.begin() + 2);
    ExpectRefused(ImportFile(OneLayer(noBlue)), kUnsupported, L"native.31f43c481ee44717");

    FixtureLayer badSignature = SolidLayer("Sig", 0, 0, 2, 2);
    badSignature.Signature = "8BXX";
    ExpectRefused(ImportFile(OneLayer(badSignature)), kUnsupported, L"native.e0117386fce4b08c");
}

TEST_F(PsdImport, AChannelDecodingFailureOfALaterLayerComesBeforeAFeatureRefusal)
{
    FixtureLayer placed = SolidLayer("Placed", 0, 0, 2, 2);
    placed.Blocks.push_back({"8BIM", "SoLd", Bytes(2, 1)});
    FixtureLayer broken = SolidLayer("Broken", 0, 0, 2, 2);
    broken.Channels[0].Data = {0x00, 0x00, 0x01};
    FixtureFile file;
    file.Layers = {placed, broken};
    ExpectRefused(ImportFile(file), kCorrupt, L"native.0123bde1a5daea78");
}

TEST_F(PsdImport, PackBitsRowsDecodeRepeatAndLiteralRuns)
{
    std::uint8_t out[3] = {0, 0, 0};
    const std::uint8_t repeat[] = {0xFE, 0x05};
    ASSERT_FALSE(DecodePackBitsRow(repeat, 2, 3, out).Failed());
    EXPECT_EQ(out[0], 0x05);
    EXPECT_EQ(out[1], 0x05);
    EXPECT_EQ(out[2], 0x05);
    const std::uint8_t tooLong[] = {0xFF, 0x05};
    EXPECT_EQ(DecodePackBitsRow(tooLong, 2, 1, out).MessageKey, L"native.PsdMotionTemplateImporter.dc680e234400");
    const std::uint8_t skipped[] = {0x80, 0x00, 0x07};
    ASSERT_FALSE(DecodePackBitsRow(skipped, 3, 1, out).Failed());
    EXPECT_EQ(out[0], 0x07);
    const std::uint8_t shortLiteral[] = {0x02, 0x01};
    EXPECT_EQ(DecodePackBitsRow(shortLiteral, 2, 3, out).MessageKey, L"native.PsdMotionTemplateImporter.273c6c2b6fc0");
    EXPECT_EQ(DecodePackBitsRow(repeat, 0, 3, out).MessageKey, L"native.d145a2894bb18327");

    // A whole PackBits layer through the reader.
    const auto pixel = [](std::uint32_t x, std::uint32_t y)
    {
        return Rgba{static_cast<std::uint8_t>(x < 3 ? 10 : x * 7), static_cast<std::uint8_t>(y * 30),
                    static_cast<std::uint8_t>(x + y), 255};
    };
    const PsdMotionTemplateImportResult raw = ImportFile(OneLayer(RasterLayer("L", 0, 0, 7, 3, pixel, false)));
    const PsdMotionTemplateImportResult packed = ImportFile(OneLayer(RasterLayer("L", 0, 0, 7, 3, pixel, true)));
    ASSERT_FALSE(packed.Result.Failed()) << packed.Result.Message;
    EXPECT_EQ(raw.ImageLayerCount, packed.ImageLayerCount);

    FixtureLayer rows = SolidLayer("Rows", 0, 0, 3, 1);
    rows.Channels[0] = PackBitsRows(0, {{0xFE, 0x05}});
    rows.Channels[1] = PackBitsRows(1, {{0xFD, 0x05}});
    ExpectRefused(ImportFile(OneLayer(rows)), kCorrupt, L"native.PsdMotionTemplateImporter.dc680e234400");
    rows.Channels[1] = PackBitsRows(1, {{0xFE}});
    rows.Channels[1].Data[3] = 9; // the row count claims more bytes than the channel holds
    ExpectRefused(ImportFile(OneLayer(rows)), kCorrupt, L"native.PsdMotionTemplateImporter.da9e3fc79812");
}

TEST_F(PsdImport, ReaderKeepsPlanesBlocksAndAlpha)
{
    // Odd and even tagged blocks, extra raw bytes, a missing transparency channel.
    FixtureLayer layer = SolidLayer("Opaque", 1, 2, 2, 2, {1, 2, 3, 9});
    layer.Channels.pop_back();
    layer.Channels[0].Data.push_back(0xEE);
    layer.Blocks.push_back({"8BIM", "luni", Bytes(5, 7)});
    layer.Blocks.push_back({"8B64", "abcd", Bytes(4, 8)});
    const Bytes file = BuildPsd(OneLayer(layer));
    ByteReader reader{Bytes(file)};
    // Header, the two empty sections, the two section lengths and the layer count.
    reader.Seek(26 + 8 + 4 + 4 + 2);
    std::vector<PsdLayer> layers;
    ASSERT_FALSE(ReadLayerRecords(reader, 1, layers).Failed());
    ASSERT_FALSE(ReadLayerChannelPixels(reader, layers).Failed());
    ASSERT_EQ(layers.size(), 1u);
    const PsdLayer& read = layers[0];
    EXPECT_EQ(read.Name, L"Opaque");
    ASSERT_NE(read.FindBlock("luni"), nullptr);
    EXPECT_EQ(read.FindBlock("luni")->size(), 5u);
    ASSERT_NE(read.FindBlock("abcd"), nullptr);
    EXPECT_EQ(*read.FindBlock("abcd"), Bytes(4, 8));
    ASSERT_TRUE(read.Image.has_value());
    EXPECT_EQ(read.Image->Stride, 8u);
    EXPECT_EQ(read.Image->Pixels, (Bytes{3, 2, 1, 255, 3, 2, 1, 255, 3, 2, 1, 255, 3, 2, 1, 255}));
}

TEST_F(PsdImport, TypeLayersNeedADecodableText)
{
    ExpectRefused(ImportFile(OneLayer(TypeLayer("T", 0, 0, 10, 10, "   \r"))), kUnsupported,
                  L"native.ffe30084549e6aae");
    FixtureLayer noText = SolidLayer("T", 0, 0, 10, 10);
    noText.Blocks.push_back({"8BIM", "TySh", Bytes{'n', 'o', 'n', 'e', ' ', 'h', 'e', 'r', 'e'}});
    ExpectRefused(ImportFile(OneLayer(noText)), kUnsupported, L"native.ffe30084549e6aae");
    FixtureLayer both = TypeLayer("T", 0, 0, 10, 10, "From TySh");
    both.Blocks.push_back(TypeBlock("From tySh", std::nullopt, "tySh"));
    const PsdMotionTemplateImportResult result = ImportFile(OneLayer(both));
    ASSERT_FALSE(result.Result.Failed()) << result.Result.Message;
    EXPECT_EQ(ElementTextOr(result.Document.Nodes[1], Key::Text, L""), L"From TySh");
}

// ---- text functions ----

TEST(PsdImportText, BytesDecodeAsUtf8OrMacRoman)
{
    EXPECT_EQ(Utf8OrMacRomanToWide("\xC3\xA9"), L"\u00E9");
    EXPECT_EQ(Utf8OrMacRomanToWide("\xE9"), L"\u00C8");
    EXPECT_EQ(Utf8OrMacRomanToWide("\x8E"), L"\u00E9");
    EXPECT_EQ(Utf8OrMacRomanToWide("\xA5"), L"\u2022");
    EXPECT_EQ(Utf8OrMacRomanToWide("\x80\xDB\xF0\xFF"), L"\u00C4\u20AC\uF8FF\u02C7");
    EXPECT_EQ(Utf8OrMacRomanToWide(""), L"");
    EXPECT_FALSE(DecodeUtf16Bytes({0, 0x41, 0}, true).has_value());
    EXPECT_EQ(*DecodeUtf16Bytes({0, 0x41}, true), L"A");
    EXPECT_EQ(*DecodeUtf16Bytes({0x41, 0}, false), L"A");
    EXPECT_EQ(DecodeUtf16Bytes({0xD8, 0x3D, 0xDE, 0x00}, true)->size(), 2u);
    EXPECT_EQ(*DecodeUtf16Bytes({}, true), L"");
}

TEST(PsdImportText, NamesAreTrimmedAndMadeSafe)
{
    EXPECT_EQ(SanitizeName(L"  a/b:c  ", L"Fallback"), L"a_b_c");
    EXPECT_EQ(SanitizeName(L" \t\v\f ", L"Fallback"), L"Fallback");
    EXPECT_EQ(SanitizeName(L"x\x01y|z", L"F"), L"x_y_z");
    EXPECT_EQ(TrimWhitespace(L"\v a \f"), L"a");
    EXPECT_EQ(TrimWhitespace(L"\u00A0a"), L"\u00A0a");
    const struct
    {
        const wchar_t* name;
        std::uint32_t index;
        const wchar_t* key;
    } keys[] = {{L"Title: Main*", 1, L"title_main_1"},
                {L"Gr\u00F6\u00DFe", 2, L"gr_e_2"},
                {L"***", 3, L"text_3"},
                {L"Score 2", 4, L"score_2_4"}};
    for (const auto& c : keys)
    {
        EXPECT_EQ(SanitizeKey(c.name, c.index), c.key);
    }
}

std::vector<std::uint8_t> Payload(std::string_view text)
{
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

TEST(PsdImportText, TypeTextIsTheFirstLiteralString)
{
    using namespace std::literals;
    EXPECT_EQ(*ExtractTextFromTySh(Payload("x /Text (Hello\rWorld\r) y")), L"Hello\nWorld");
    EXPECT_EQ(*ExtractTextFromTySh(Payload("/Text (a \\(b\\) (c) \\\\ \\n\\101)")), L"a (b) (c) \\ \n101");
    EXPECT_FALSE(ExtractTextFromTySh(Payload("/Text (open")).has_value());
    EXPECT_FALSE(ExtractTextFromTySh(Payload("/Text (x\\")).has_value());
    EXPECT_FALSE(ExtractTextFromTySh(Payload("/Text ()")).has_value());
    EXPECT_FALSE(ExtractTextFromTySh(Payload("/Tex")).has_value());
    EXPECT_EQ(*ExtractTextFromTySh(Payload("/Text (   )")), L"");
    EXPECT_EQ(*ExtractTextFromTySh(Payload("/Text (\xFE\xFF\x00H\x00i)"sv)), L"Hi");
    EXPECT_EQ(*ExtractTextFromTySh(Payload("/Text (\xFF\xFEH\x00i\x00\x00\x00)"sv)), L"Hi");
    EXPECT_FALSE(ExtractTextFromTySh(Payload("/Text (\xFE\xFF\x00H\x00)"sv)).has_value());
    EXPECT_EQ(*ExtractEngineDataNumber(Payload("/FontSize 36.5 /FontSize 12"), "/FontSize"), 36.5);
    EXPECT_FALSE(ExtractEngineDataNumber(Payload("/FontSize /Auto /FontSize 12"), "/FontSize").has_value());
    EXPECT_FALSE(ExtractEngineDataNumber(Payload("/FontSize   "), "/FontSize").has_value());
    EXPECT_FALSE(ExtractEngineDataNumber(Payload("/Leading 3"), "/FontSize").has_value());
}

// ---- documents ----

TEST_F(PsdImport, ARasterLayerBecomesABoundImageElementWithItsAsset)
{
    FixtureFile file;
    file.Width = 800;
    file.Height = 600;
    file.Layers.push_back(SolidLayer("Logo", 20, 10, 100, 50));
    const PsdMotionTemplateImportResult result = ImportFile(file);
    ASSERT_FALSE(result.Result.Failed()) << result.Result.Message;
    const MotionTemplateDocumentSnapshot& document = result.Document;
    EXPECT_EQ(document.Width, 800u);
    EXPECT_EQ(document.Revision, 1u);
    EXPECT_TRUE(document.HasUnsavedChanges);
    EXPECT_TRUE(document.DocumentId.starts_with(L"motion-document_"));
    EXPECT_EQ(document.DocumentId.size(), 16u + 32u);
    ASSERT_EQ(document.Nodes.size(), 2u);
    const auto& root = document.Nodes[0];
    EXPECT_EQ(root.Id, L"motion-node-psd-1");
    EXPECT_EQ(root.Kind, MotionTemplateDocumentNodeKind::Layer);
    EXPECT_EQ(root.Width, 800);
    EXPECT_EQ(root.Height, 600);
    EXPECT_EQ(root.ZIndex, 0u);
    EXPECT_EQ(ElementNumberOr(root, Key::OpacityPercent, 0), 100);
    const auto& logo = document.Nodes[1];
    EXPECT_EQ(logo.Id, L"motion-node-psd-2");
    EXPECT_EQ(logo.ElementKind, L"Image");
    EXPECT_EQ(logo.ParentId, L"motion-node-psd-1");
    EXPECT_EQ(logo.X, 20);
    EXPECT_EQ(logo.Y, 10);
    EXPECT_EQ(logo.Width, 100);
    EXPECT_EQ(logo.Height, 50);
    EXPECT_EQ(logo.ZIndex, 1u);
    EXPECT_EQ(logo.DataFieldId, L"motion-data-field-psd-1");
    const std::filesystem::path asset = folder_.Path() / "assets" / "1-Logo.png";
    EXPECT_TRUE(std::filesystem::is_regular_file(asset));
    EXPECT_EQ(ElementTextOr(logo, Key::ImagePath, L""), asset.wstring());
    ASSERT_EQ(document.DataFields.size(), 1u);
    EXPECT_EQ(document.DataFields[0].Key, L"logo_1");
    EXPECT_EQ(document.DataFields[0].Order, 0u);
    EXPECT_EQ(document.DataFields[0].Kind, L"Image");
    EXPECT_TRUE(document.DataFields[0].Exposed);
    ASSERT_EQ(document.Effects.size(), 1u);
    EXPECT_EQ(document.Effects[0].Id, L"psd-image-fill-motion-node-psd-2");
    EXPECT_EQ(document.Effects[0].Kind, L"ImageFill");
    EXPECT_EQ(document.Effects[0].Properties.size(), 6u);
    EXPECT_EQ(document.SelectedNodeId, L"motion-node-psd-2");
    EXPECT_EQ(document.SelectedNodeIds, std::vector<std::wstring>{L"motion-node-psd-2"});
    EXPECT_EQ(result.ImageLayerCount, 1u);
    EXPECT_EQ(document.LastResult.Code, MotionErrorCode::Ok);
}

TEST_F(PsdImport, GroupsBecomeGroupNodesBelowTheirMembers)
{
    // Bottom to top: Background, the group Title with Bar and Name, then Logo.
    FixtureFile file;
    file.Width = 400;
    file.Height = 300;
    file.Layers = {
        SolidLayer("Background", 0, 0, 400, 300),         GroupDivider(),       SolidLayer("Bar", 0, 200, 400, 40),
        TypeLayer("Name", 10, 205, 200, 30, "Ada", "24"), GroupFolder("Title"), SolidLayer("Logo", 350, 10, 40, 40)};
    const PsdMotionTemplateImportResult result = ImportFile(file);
    ASSERT_FALSE(result.Result.Failed()) << result.Result.Message;
    const auto& nodes = result.Document.Nodes;
    ASSERT_EQ(nodes.size(), 6u);
    const struct
    {
        const wchar_t* id;
        const wchar_t* name;
        const wchar_t* parent;
        std::uint32_t z;
        MotionTemplateDocumentNodeKind kind;
    } expected[] = {
        {L"motion-node-psd-1", L"Fixture", L"", 0, MotionTemplateDocumentNodeKind::Layer},
        {L"motion-node-psd-2", L"Title", L"motion-node-psd-1", 1, MotionTemplateDocumentNodeKind::Group},
        {L"motion-node-psd-3", L"Background", L"motion-node-psd-1", 2, MotionTemplateDocumentNodeKind::Element},
        {L"motion-node-psd-4", L"Bar", L"motion-node-psd-2", 3, MotionTemplateDocumentNodeKind::Element},
        {L"motion-node-psd-5", L"Name", L"motion-node-psd-2", 4, MotionTemplateDocumentNodeKind::Element},
        {L"motion-node-psd-6", L"Logo", L"motion-node-psd-1", 5, MotionTemplateDocumentNodeKind::Element},
    };
    for (std::size_t i = 0; i < nodes.size(); ++i)
    {
        EXPECT_EQ(nodes[i].Id, expected[i].id) << i;
        EXPECT_EQ(nodes[i].Name, expected[i].name) << i;
        EXPECT_EQ(nodes[i].ParentId, expected[i].parent) << i;
        EXPECT_EQ(nodes[i].ZIndex, expected[i].z) << i;
        EXPECT_EQ(nodes[i].Kind, expected[i].kind) << i;
    }
    EXPECT_EQ(nodes[1].Width, 400);
    EXPECT_EQ(nodes[4].ElementKind, L"Text");
    EXPECT_EQ(nodes[4].DataFieldId, L"motion-data-field-psd-3");
    EXPECT_EQ(ElementNumberOr(nodes[4], Key::Size, 0), 24);
    EXPECT_EQ(ElementTextOr(nodes[4], Key::Text, L""), L"Ada");
    for (const char* name : {"1-Background.png", "2-Bar.png", "3-Logo.png"})
    {
        EXPECT_TRUE(std::filesystem::is_regular_file(folder_.Path() / "assets" / name)) << name;
    }
    EXPECT_FALSE(std::filesystem::exists(folder_.Path() / "assets" / "4-Logo.png"));
    EXPECT_EQ(result.ImageLayerCount, 3u);
    EXPECT_EQ(result.Document.DataFields[2].Kind, L"Text");
    EXPECT_EQ(result.Document.DataFields[2].DefaultValue, L"Ada");
}

TEST_F(PsdImport, GroupStructureAndEmptyFilesAreRefused)
{
    FixtureFile nested;
    nested.Layers = {GroupDivider(), GroupDivider(), SolidLayer("A", 0, 0, 2, 2), GroupFolder("In"),
                     GroupFolder("Out")};
    ExpectRefused(ImportFile(nested), kUnsupported, L"native.70038da166580848");
    FixtureFile open;
    open.Layers = {GroupDivider(), SolidLayer("A", 0, 0, 2, 2)};
    ExpectRefused(ImportFile(open), kUnsupported, L"native.ae65fc10840d7f0f");
    FixtureFile nothing;
    nothing.Layers = {GroupDivider(), GroupFolder("Empty"), SolidLayer("Blank", 5, 5, 0, 0)};
    ExpectRefused(ImportFile(nothing), kUnsupported, L"native.6100ccbb15948d03");
    EXPECT_TRUE(std::filesystem::is_directory(folder_.Path() / "assets"));

    FixtureFile folderOnly;
    folderOnly.Layers = {SolidLayer("A", 0, 0, 2, 2), GroupFolder("Lonely")};
    const PsdMotionTemplateImportResult lonely = ImportFile(folderOnly);
    ASSERT_FALSE(lonely.Result.Failed());
    EXPECT_EQ(lonely.Document.Nodes[1].Kind, MotionTemplateDocumentNodeKind::Group);
    EXPECT_EQ(lonely.Document.Nodes[2].ParentId, L"motion-node-psd-1");
}

TEST_F(PsdImport, LayerFlagsOpacityAndPlacementCarryOver)
{
    FixtureLayer hidden = SolidLayer("Hidden", -30, 5, 100, 10);
    hidden.Flags = 3;
    hidden.Opacity = 128;
    FixtureLayer plain = SolidLayer("Logo", 0, 0, 4, 4);
    FixtureLayer twin = SolidLayer("Logo", 4, 4, 4, 4);
    FixtureFile file;
    file.Layers = {hidden, plain, twin};
    const PsdMotionTemplateImportResult result = ImportFile(file);
    ASSERT_FALSE(result.Result.Failed());
    const auto& node = result.Document.Nodes[1];
    EXPECT_FALSE(node.Visible);
    EXPECT_TRUE(node.Locked);
    EXPECT_EQ(node.X, 0);
    EXPECT_EQ(node.Width, 100);
    EXPECT_DOUBLE_EQ(ElementNumberOr(node, Key::OpacityPercent, 0), 128.0 / 255.0 * 100.0);
    EXPECT_TRUE(result.Document.Nodes[2].Visible);
    EXPECT_FALSE(result.Document.Nodes[2].Locked);
    EXPECT_EQ(result.Document.DataFields[1].Key, L"logo_2");
    EXPECT_EQ(result.Document.DataFields[2].Key, L"logo_3");
    EXPECT_TRUE(std::filesystem::is_regular_file(folder_.Path() / "assets" / "2-Logo.png"));
    EXPECT_TRUE(std::filesystem::is_regular_file(folder_.Path() / "assets" / "3-Logo.png"));
}

TEST_F(PsdImport, FontSizesFallBackToTheLayerHeightAndAreClamped)
{
    const struct
    {
        std::uint32_t height;
        std::optional<std::string_view> stored;
        double size;
    } cases[] = {{10, std::nullopt, 12}, {100, std::nullopt, 80}, {10, "0.5", 1}, {10, "900", 500}};
    for (const auto& c : cases)
    {
        const PsdMotionTemplateImportResult result =
            ImportFile(OneLayer(TypeLayer("T", 0, 0, 20, c.height, "x", c.stored)));
        ASSERT_FALSE(result.Result.Failed());
        EXPECT_DOUBLE_EQ(ElementNumberOr(result.Document.Nodes[1], Key::Size, 0), c.size) << c.height;
    }
}

TEST_F(PsdImport, TitlesComeFromTheNameOrTheFileStem)
{
    EXPECT_EQ(ImportBytes(BuildPsd(OneLayer(SolidLayer("A", 0, 0, 2, 2))), L"   ").Document.Title,
              L"Imported PSD Template");
    const std::filesystem::path source = folder_.Path() / "Promo.psd";
    WriteFile(source, BuildPsd(OneLayer(SolidLayer("A", 0, 0, 2, 2))));
    PsdImportOptions options;
    options.SourcePath = source;
    const PsdMotionTemplateImportResult result = PsdMotionTemplateImporter{}.Import(options);
    ASSERT_FALSE(result.Result.Failed());
    EXPECT_EQ(result.Document.Title, L"Promo");
    EXPECT_TRUE(std::filesystem::is_regular_file(folder_.Path() / "Promo.orvex-assets" / "1-A.png"));
}

TEST_F(PsdImport, ALongMacRomanLayerNameStillGivesAWritableAsset)
{
    // 255 bytes of 0xE9 (È in Mac Roman): 510 bytes of UTF-8, beyond a file name's 255.
    const std::string name(255, '\xE9');
    const PsdMotionTemplateImportResult result = ImportFile(OneLayer(SolidLayer(name, 0, 0, 2, 2)));
    ASSERT_FALSE(result.Result.Failed()) << result.Result.Message;
    const std::wstring path = ElementTextOr(result.Document.Nodes[1], Key::ImagePath, L"");
    const std::filesystem::path asset = Orvex::Native::Core::Paths::FromWideText(path);
    EXPECT_TRUE(std::filesystem::is_regular_file(asset));
    EXPECT_LE(asset.filename().string().size(), 255u - 36u);
    EXPECT_TRUE(asset.filename().string().starts_with("1-\xC3\x88"));
    EXPECT_EQ(result.Document.Nodes[1].Name, std::wstring(255, L'\u00C8'));
    EXPECT_EQ(PsdAssetFileName(12, std::wstring(300, L'\u20AC')).size(), 3u + 70u * 3u + 4u);
    EXPECT_EQ(PsdAssetFileName(3, L"a/b"), "3-a_b.png");
}

TEST(PsdImportNodes, ElementNodesTakeTheImporterDefaults)
{
    PsdLayer layer;
    layer.Left = 3;
    layer.Top = 4;
    layer.Right = 3;
    layer.Bottom = 4;
    layer.Opacity = 0;
    const MotionTemplateDocumentNodeRecord text = CreateElementNode(L"id", L"p", L"  ", L" text ", layer, 7);
    EXPECT_EQ(text.ElementKind, L"Text");
    EXPECT_EQ(text.Name, L"PSD Element");
    EXPECT_EQ(text.Width, 1);
    EXPECT_EQ(text.Height, 1);
    EXPECT_EQ(ElementTextOr(text, Key::Weight, L""), L"SemiBold");
    EXPECT_EQ(ElementTextOr(text, Key::VerticalAlign, L""), L"Center");
    EXPECT_EQ(ElementNumberOr(text, Key::AutoShrink, 0), 1);
    EXPECT_EQ(ElementNumberOr(text, Key::OpacityPercent, -1), 0);
    EXPECT_EQ(ElementTextOr(text, Key::Text, L"none"), L"none");
    for (const auto& property : text.Properties)
    {
        EXPECT_NE(property.Key, Key::Size);
        EXPECT_NE(property.Key, Key::ReplaceWithBrandFont);
    }
    const MotionTemplateDocumentNodeRecord image = CreateElementNode(L"id", L"p", L"Pic", L"Image", layer, 1);
    for (const auto& property : image.Properties)
    {
        EXPECT_TRUE(MotionTemplateElementPropertyIsAllowedForElementKind(L"Image", property.Key));
    }
    MotionTemplateDocumentNodeRecord qr = image;
    qr.ElementKind = L"QR Code";
    qr.Properties.clear();
    AddDefaultElementProperties(qr);
    EXPECT_EQ(ElementTextOr(qr, Key::Text, L""), kMotionTemplateQrPlaceholderText);
    const MotionTemplateDocumentNodeRecord group =
        CreateContainerNode(L"g", MotionTemplateDocumentNodeKind::Group, L"r", L"", 0, 0, 0, 5, 3, false, 40);
    EXPECT_EQ(group.Name, L"Group");
    EXPECT_EQ(group.Width, 1);
    ASSERT_EQ(group.Properties.size(), 1u);
    EXPECT_EQ(group.Properties[0].Number, 40);
}

} // namespace
