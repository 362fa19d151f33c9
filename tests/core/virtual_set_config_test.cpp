// The "config.xml" document of sets: every reading rule with the key it fails with,
// the defaults, the multilayer writer and the list of files a set needs.

#include "runtime/core/virtualsets/InvalidSet.h"
#include "runtime/core/virtualsets/VirtualSetConfig.h"

#include "tests/support/ScopedLocale.h"

#include <gtest/gtest.h>

#include <string>

namespace Orvex::Native::Core::VirtualSets
{
namespace
{

// The key ParseConfig fails with, or empty when it reads the document.
std::wstring ParseKey(const std::string& text, Kind kind = Kind::VirtualSet, bool acceptVirtualSetRoot = false)
{
    // Only InvalidSet is turned into a key. Any other exception escapes to the test framework and
    // fails the calling test, so an unexpected error cannot pass as a refusal or as a successful
    // read.
    try
    {
        ParseConfig(text, kind, acceptVirtualSetRoot);
        // An empty key stands for success, so a document that is wrongly accepted shows up as an
        // empty string against the expected key.
        return {};
    }
    catch (const InvalidSet& failure)
    {
        return failure.Key();
    }
}

// The attributes are pasted directly after the element name, so a non-empty rootAttributes must
// begin with a space. The inputs may be any child elements, zoom steps included.
std::string VirtualSetDoc(const std::string& inputs, const std::string& rootAttributes = "")
{
    return "<virtualSet" + rootAttributes + ">" + inputs + "</virtualSet>";
}

// Nothing is escaped, which lets a case pass markup as artwork to get a child element. The name is
// fixed, and a second name attribute would not be well-formed XML, so cases about names spell out
// the element themselves. Empty artwork gives an element without text.
std::string Input(const std::string& attributes, const std::string& artwork = "bg.png")
{
    return "<input name=\"Layer\" " + attributes + ">" + artwork + "</input>";
}

TEST(VirtualSetConfig, EachReadingRuleRefusesWithItsKey)
{
    // Faults in the document's structure or values share this key, while a refused artwork or UV
    // map name gets one of the next two. The extension key is the longer one, used for a wrong
    // type such as bg.gif and for a bare .png.
    constexpr wchar_t kFormat[] = L"virtualSet.error.format";
    constexpr wchar_t kName[] = L"virtualSet.error.assetName";
    constexpr wchar_t kExtension[] = L"virtualSet.error.assetName.VirtualSet.AssetName";
    struct Case
    {
        const char* name;
        std::string text;
        Kind kind;
        // Being a std::wstring, the key is compared by its characters and not by the address of a
        // literal.
        std::wstring key;
    };
    // Each row departs from a document that would otherwise be read. Limits are probed from just
    // outside: 1000.0001 fails where 1000.0 is read further down, and 237 letters plus the four of
    // ".png" make 241 bytes. 1e400 is beyond the range of a double. In the row that is not UTF-8,
    // 0xC3 announces a two-byte character but "(" cannot continue it. The last row shows that a
    // bad number keeps the virtualSet key even in a multilayer read.
    const Case cases[] = {
        {"doctype before a valid root", "<!DOCTYPE virtualSet><virtualSet>" + Input("") + "</virtualSet>",
         Kind::VirtualSet, kFormat},
        {"not XML", "<virtualSet>", Kind::VirtualSet, kFormat},
        {"two roots", VirtualSetDoc(Input("")) + "<other/>", Kind::VirtualSet,
         L"virtualSet.error.format.VirtualSet.ParseConfig"},
        {"multilayer root for a virtual set", "<multilayer>" + Input("") + "</multilayer>", Kind::VirtualSet,
         L"virtualSet.error.format.VirtualSet.ParseConfig"},
        {"virtual set root for a multilayer read", VirtualSetDoc(Input("")), Kind::Multilayer,
         L"multilayer.error.format"},
        {"no input", VirtualSetDoc("<zoom name=\"a\"/>"), Kind::VirtualSet, kFormat},
        {"x 1000.0001", VirtualSetDoc(Input("x=\"1000.0001\"")), Kind::VirtualSet, kFormat},
        {"empty x", VirtualSetDoc(Input("x=\"\"")), Kind::VirtualSet, kFormat},
        {"x 1e400", VirtualSetDoc(Input("x=\"1e400\"")), Kind::VirtualSet, kFormat},
        {"x 12.5abc", VirtualSetDoc(Input("x=\"12.5abc\"")), Kind::VirtualSet, kFormat},
        {"x with a decimal comma", VirtualSetDoc(Input("x=\"12,5\"")), Kind::VirtualSet, kFormat},
        {"zoom 0", VirtualSetDoc(Input("zoom=\"0\"")), Kind::VirtualSet, kFormat},
        {"rotateX 3601", VirtualSetDoc(Input("rotateX=\"3601\"")), Kind::VirtualSet, kFormat},
        {"crop of three", VirtualSetDoc(Input("cropping=\"0,0,1\"")), Kind::VirtualSet, kFormat},
        {"crop with a trailing comma", VirtualSetDoc(Input("cropping=\"0,0,1,1,\"")), Kind::VirtualSet, kFormat},
        {"crop with an empty value", VirtualSetDoc(Input("cropping=\"0,,1,1\"")), Kind::VirtualSet, kFormat},
        {"crop left equal to right", VirtualSetDoc(Input("cropping=\"0.5,0,0.5,1\"")), Kind::VirtualSet, kFormat},
        {"dynamic yes", VirtualSetDoc(Input("dynamic=\"yes\"")), Kind::VirtualSet, kFormat},
        {"no artwork and not dynamic", VirtualSetDoc(Input("", "")), Kind::VirtualSet, kFormat},
        {"a name of 241 characters", VirtualSetDoc("<input name=\"" + std::string(241, 'n') + "\">a.png</input>"),
         Kind::VirtualSet, kFormat},
        {"no name", VirtualSetDoc("<input>a.png</input>"), Kind::VirtualSet, kFormat},
        {"another element inside input", VirtualSetDoc(Input("", "a.png<extra/>")), Kind::VirtualSet, kFormat},
        {"artwork with a slash", VirtualSetDoc(Input("", "art/bg.png")), Kind::VirtualSet, kName},
        {"artwork con.png", VirtualSetDoc(Input("", "con.png")), Kind::VirtualSet, kName},
        {"artwork COM1.jpeg", VirtualSetDoc(Input("", "COM1.jpeg")), Kind::VirtualSet, kName},
        {"artwork con followed by a blank", VirtualSetDoc(Input("", "con .png")), Kind::VirtualSet, kName},
        {"artwork ending in a dot", VirtualSetDoc(Input("", "bg.png.")), Kind::VirtualSet, kName},
        {"artwork of 241 bytes", VirtualSetDoc(Input("", std::string(237, 'a') + ".png")), Kind::VirtualSet, kName},
        {"artwork only .png", VirtualSetDoc(Input("", ".png")), Kind::VirtualSet, kExtension},
        {"gif artwork", VirtualSetDoc(Input("", "bg.gif")), Kind::VirtualSet, kExtension},
        {"jpeg uv map", VirtualSetDoc(Input("uvmap=\"uv.JPEG\"")), Kind::VirtualSet, kExtension},
        {"artwork that is not UTF-8", VirtualSetDoc(Input("", "b\xC3(.png")), Kind::VirtualSet, kFormat},
        {"multilayer uv map", "<multilayer>" + Input("uvmap=\"uv.png\"") + "</multilayer>", Kind::Multilayer,
         L"multilayer.error.projection"},
        {"bad number in a multilayer layout", "<multilayer>" + Input("y=\"abc\"") + "</multilayer>", Kind::Multilayer,
         kFormat},
    };
    for (const Case& entry : cases)
    {
        // ParseKey leaves acceptVirtualSetRoot false here, which the row with a virtual set root
        // in a multilayer read depends on. EXPECT lets the remaining rows run after a mismatch,
        // and the row's name identifies it.
        EXPECT_EQ(ParseKey(entry.text, entry.kind), entry.key) << entry.name;
    }
}

TEST(VirtualSetConfig, NumbersAreTrimmedAndReadWithoutTheProcessLocale)
{
    // German writes decimals with a comma. Number parsing that followed this locale would stop at
    // the dot and read 12.5 as 12.
    Orvex::Tests::ScopedLocale german("de_DE.UTF-8");
    // The plain zoom and zoomY appear together to show their precedence: zoom supplies ZoomX with
    // 2, while zoomY decides ZoomY with 0.5.
    const Set set = ParseConfig(
        VirtualSetDoc(Input("x=\" 12.5 \" y=\"1000.0\" zoom=\"2\" zoomY=\"0.5\" rotateZ=\"-30\" "
                            "cropping=\" 0.1 , 0 ,0.9, 1\" rotateX=\"10\" rotateY=\"-5\" dynamic=\" TRUE \"")),
        Kind::VirtualSet, false);
    // ASSERT ends the test here when the count is wrong, before Layers[0] is touched.
    ASSERT_EQ(set.Layers.size(), 1u);
    const Layer& layer = set.Layers[0];
    EXPECT_DOUBLE_EQ(layer.Pose.X, 12.5);
    EXPECT_DOUBLE_EQ(layer.Pose.Y, 1000.0);
    EXPECT_DOUBLE_EQ(layer.Pose.ZoomX, 2.0);
    EXPECT_DOUBLE_EQ(layer.Pose.ZoomY, 0.5);
    EXPECT_DOUBLE_EQ(layer.Pose.Rotation, -30.0);
    // The extra parentheses are needed because the preprocessor would otherwise split the macro's
    // arguments at the commas inside the braces.
    EXPECT_EQ(layer.Crop, (CropRect{0.1, 0.0, 0.9, 1.0}));
    EXPECT_DOUBLE_EQ(layer.RotateX, 10.0);
    EXPECT_DOUBLE_EQ(layer.RotateY, -5.0);
    EXPECT_TRUE(layer.Dynamic);
    EXPECT_EQ(layer.Artwork, L"bg.png");
    // The rotateX attribute of an input lands in the layer's own RotateX and leaves this optional
    // in the pose empty.
    EXPECT_FALSE(layer.Pose.RotationX.has_value());
}

TEST(VirtualSetConfig, VirtualSetsWithoutZoomElementsGetTheFourDefaultSteps)
{
    // The base zoom attribute accepts "yes", although the same word is refused for dynamic.
    const Set set = ParseConfig(VirtualSetDoc(Input("") + Input("", "desk.jpg"), " orvexBaseZoom=\"yes\""),
                                Kind::VirtualSet, false);
    EXPECT_EQ(set.Layers.size(), 2u);
    EXPECT_TRUE(set.BaseZoom);
    ASSERT_EQ(set.Zooms.size(), 4u);
    const wchar_t* names[] = {L"Full", L"Wide", L"Middle", L"Closeup"};
    for (std::size_t index = 0; index < 4; ++index)
    {
        EXPECT_EQ(set.Zooms[index].Name, names[index]);
        // The default steps differ in name only; each has the pose of a default-constructed Pose.
        EXPECT_EQ(set.Zooms[index].Pose, Pose{});
    }
    // The defaults belong to virtual sets. A multilayer layout without zoom elements keeps an
    // empty list.
    const Set layout = ParseConfig("<multilayer>" + Input("") + "</multilayer>", Kind::Multilayer, false);
    EXPECT_TRUE(layout.Zooms.empty());
}

TEST(VirtualSetConfig, UnnamedZoomStepsAreNumberedByTheirPosition)
{
    // Named steps count towards the position too, so the third step becomes "3" and not "2". An
    // empty name is treated like a missing one, and a given name is trimmed.
    const Set set = ParseConfig(VirtualSetDoc(Input("") + "<zoom/><zoom name=\" Far \" x=\"0.5\"/><zoom name=\"\"/>"),
                                Kind::VirtualSet, false);
    ASSERT_EQ(set.Zooms.size(), 3u);
    EXPECT_EQ(set.Zooms[0].Name, L"1");
    EXPECT_EQ(set.Zooms[1].Name, L"Far");
    EXPECT_DOUBLE_EQ(set.Zooms[1].Pose.X, 0.5);
    EXPECT_EQ(set.Zooms[2].Name, L"3");
}

TEST(VirtualSetConfig, UvMapsAndVisibilityDependOnTheKind)
{
    // The .JPEG ending passes for artwork with its case kept, whereas the refusal table rejects
    // the same ending for a UV map.
    const std::string body = Input("uvmap=\"uv.png\" visible=\"no\"", "bg.JPEG");
    const Set set = ParseConfig(VirtualSetDoc(body), Kind::VirtualSet, false);
    EXPECT_EQ(set.Layers[0].UvMap, L"uv.png");
    // The body says visible="no", but a virtual set ignores it and the layer stays visible.
    EXPECT_TRUE(set.Layers[0].Visible);
    EXPECT_EQ(set.Layers[0].Artwork, L"bg.JPEG");

    const Set layout = ParseConfig("<multilayer>" + Input("visible=\"no\"") + "</multilayer>", Kind::Multilayer, false);
    EXPECT_FALSE(layout.Layers[0].Visible);
    // A multilayer import takes a virtual set document and still refuses its UV maps.
    EXPECT_EQ(ParseKey(VirtualSetDoc(body), Kind::Multilayer, true), L"multilayer.error.projection");
    // The resulting kind is the one asked for, not the one the root element suggests.
    EXPECT_EQ(ParseConfig(VirtualSetDoc(Input("")), Kind::Multilayer, true).Kind, Kind::Multilayer);
}

TEST(VirtualSetConfig, AnAssetTransformHasAllItsOptionalMembers)
{
    // The input has no artwork, which is allowed only because dynamic="1" reads as true.
    const Set set = ParseConfig(
        "<multilayer><input name=\"a\" dynamic=\"1\"><assetTransform x=\"0.25\" zoom=\"2\"/></input></multilayer>",
        Kind::Multilayer, false);
    const Pose& asset = set.Layers[0].AssetPose;
    EXPECT_DOUBLE_EQ(asset.X, 0.25);
    EXPECT_DOUBLE_EQ(asset.ZoomX, 2.0);
    EXPECT_EQ(asset.Crop, kFullCrop);
    // An empty optional never equals 0.0, so this also demands that the value is present although
    // the element has no rotateX.
    EXPECT_EQ(asset.RotationX, 0.0);
    EXPECT_EQ(asset.RotationY, 0.0);
}

TEST(VirtualSetConfig, TheMultilayerWriterEmitsItsDocumentAndReadsBack)
{
    // The writer must not follow the locale either: a decimal comma would be refused on reading
    // and would add false separators to the cropping list.
    Orvex::Tests::ScopedLocale german("de_DE.UTF-8");
    Set set;
    set.Kind = Kind::Multilayer;
    Layer layer;
    layer.Name = L"Cam \u00e9";
    layer.Artwork = L"a.png";
    // Reading a multilayer document with a UV map fails, so the read-back below works only if the
    // writer leaves this out.
    layer.UvMap = L"uv.png";
    // 0.1 has no exact binary form. The writer emits 17 significant digits, 0.10000000000000001,
    // which is enough to read back the identical double.
    layer.Pose.X = 0.1;
    layer.Pose.ZoomX = 0.5;
    // Only rotateY is set, and the expected text has no rotateX for this layer; the second layer
    // has neither. The pose's rotateZ is written even at zero.
    layer.RotateY = 12.0;
    layer.Crop = CropRect{0.0, 0.25, 1.0, 1.0};
    set.Layers.push_back(layer);
    Layer second;
    second.Name = L"2";
    second.Dynamic = true;
    second.Visible = false;
    second.AssetPose.Y = -0.5;
    set.Layers.push_back(second);
    set.Zooms.push_back(Zoom{L"Near", Pose{}});

    const std::string text = EncodeMultilayerLayout(set);
    // The comparison covers attribute order, tabs and line ends, so any change to the writer's
    // layout has to be made here as well.
    EXPECT_EQ(text,
              "<?xml version=\"1.0\"?>\n"
              "<multilayer>\n"
              "\t<input name=\"Cam \xC3\xA9\" dynamic=\"false\" visible=\"true\" x=\"0.10000000000000001\" y=\"0\" "
              "zoomX=\"0.5\" zoomY=\"1\" rotateZ=\"0\" rotateY=\"12\" cropping=\"0,0.25,1,1\">a.png</input>\n"
              "\t<input name=\"2\" dynamic=\"true\" visible=\"false\" x=\"0\" y=\"0\" zoomX=\"1\" zoomY=\"1\" "
              "rotateZ=\"0\" cropping=\"0,0,1,1\">\n"
              "\t\t<assetTransform x=\"0\" y=\"-0.5\" zoomX=\"1\" zoomY=\"1\" rotateX=\"0\" rotateY=\"0\" "
              "rotateZ=\"0\" />\n"
              "\t</input>\n"
              "\t<zoom name=\"Near\" x=\"0\" y=\"0\" zoomX=\"1\" zoomY=\"1\" rotateZ=\"0\" />\n"
              "</multilayer>\n");

    const Set read = ParseConfig(text, Kind::Multilayer, false);
    ASSERT_EQ(read.Layers.size(), 2u);
    EXPECT_EQ(read.Layers[0].Name, layer.Name);
    EXPECT_TRUE(read.Layers[0].UvMap.empty()) << "the writer drops UV maps";
    // The whole pose is compared, so a value that lost digits in the text would show up here.
    EXPECT_EQ(read.Layers[0].Pose, layer.Pose);
    EXPECT_EQ(read.Layers[0].Crop, layer.Crop);
    EXPECT_DOUBLE_EQ(read.Layers[0].RotateY, 12.0);
    EXPECT_FALSE(read.Layers[1].Visible);
    EXPECT_DOUBLE_EQ(read.Layers[1].AssetPose.Y, -0.5);
    EXPECT_EQ(read.Zooms.size(), 1u);
}

TEST(VirtualSetConfig, WritingANameThatIsNotUnicodeFails)
{
    Set set;
    set.Kind = Kind::Multilayer;
    Layer layer;
    layer.Name = std::wstring(L"a") + static_cast<wchar_t>(0xD800);
    set.Layers.push_back(layer);
    try
    {
        EncodeMultilayerLayout(set);
        // Reached only when nothing was thrown; without it the test would pass silently.
        ADD_FAILURE() << "the writer accepted a surrogate";
    }
    catch (const InvalidSet& failure)
    {
        EXPECT_EQ(std::wstring(failure.Key()), L"virtualSet.error.format");
    }
}

TEST(VirtualSetConfig, AssetsRequireAFileUnlessEveryLayerNamingItIsDynamic)
{
    Set set;
    Layer dynamicShared;
    dynamicShared.Artwork = L"shared.png";
    dynamicShared.Dynamic = true;
    Layer fixedShared;
    fixedShared.Artwork = L"shared.png";
    Layer dynamicOnly;
    dynamicOnly.Artwork = L"optional.png";
    dynamicOnly.Dynamic = true;
    Layer dynamicAsUv;
    dynamicAsUv.Artwork = L"uv.png";
    dynamicAsUv.Dynamic = true;
    Layer warped;
    warped.Artwork = L"plate.jpg";
    warped.UvMap = L"uv.png";
    // For both shared.png and uv.png the dynamic layer comes first, so code that kept the first
    // answer would wrongly leave them optional.
    set.Layers = {dynamicShared, fixedShared, dynamicOnly, dynamicAsUv, warped};
    // True marks a file that may be absent. One use by a layer that is not dynamic turns it false,
    // and a UV map counts as a use: uv.png is optional as dynamic artwork but required by the
    // warped layer. Empty UV map names add no entry.
    const std::map<std::wstring, bool> expected{
        {L"optional.png", true}, {L"plate.jpg", false}, {L"shared.png", false}, {L"uv.png", false}};
    EXPECT_EQ(Assets(set), expected);
}

} // namespace
} // namespace Orvex::Native::Core::VirtualSets
