/*
 * Pins down how a scene source's numeric type and its settings decide what draws it, how its
 * textures and cached images are kept, and how its animation time runs. Source() builds the bare
 * inputs and the tests pass them to free functions that are checked by return value alone.
 * ImageAssetUsage and AnimationClockRegistry do hold state between calls. In the tests that use
 * them each expectation depends on the calls before it, so those lines cannot be reordered.
 */
#include "runtime/graphics/composition/GeneratedSourceKinds.h"

#include "tests/graphics/support/SourceSettingBuilders.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{

using namespace Orvex::Native::Graphics;
using namespace Orvex::Native::Graphics::GeneratedSources;
using Orvex::Tests::Graphics::Text;
using Orvex::Tests::Graphics::Flag;

// The separator that opens an image asset key and also closes its prefix and its source id. As a
// std::wstring it can start a chain of + with literals.
const std::wstring US(1, L'\x1F');

// Sets just the type, id and settings. Other fields keep their defaults, so a test that needs one,
// such as textureHold, sets it afterwards.
SceneRenderSource Source(std::int32_t type, std::wstring id = L"src", std::vector<SceneRenderSourceSetting> settings = {})
{
    SceneRenderSource source;
    source.sourceType = type;
    source.id = std::move(id);
    source.settings = std::move(settings);
    return source;
}

TEST(GeneratedSourceKinds, KindsFollowTheSourceType)
{
    // The last four rows are types that yield no kind, including zero and a negative one. Type 89
    // is among them, although it has provider content in the next test.
    const struct
    {
        std::int32_t type;
        GeneratedSourceKind kind;
    } cases[] = {
        {1, GeneratedSourceKind::Image},          {8, GeneratedSourceKind::TextGdi},
        {9, GeneratedSourceKind::DynamicText},    {12, GeneratedSourceKind::Solid},
        {23, GeneratedSourceKind::ImageSlideShow}, {24, GeneratedSourceKind::ImageSequence},
        {40, GeneratedSourceKind::Gradient},      {75, GeneratedSourceKind::Noise},
        {76, GeneratedSourceKind::Draw},          {81, GeneratedSourceKind::DynamicMediaImage},
        {89, GeneratedSourceKind::None},          {0, GeneratedSourceKind::None},
        {2, GeneratedSourceKind::None},           {-1, GeneratedSourceKind::None},
    };
    for (const auto& c : cases)
    {
        const SceneRenderSource source = Source(c.type);
        EXPECT_EQ(Kind(source), c.kind) << c.type;
        EXPECT_EQ(IsRendererGeneratedSource(source), c.kind != GeneratedSourceKind::None) << c.type;
        // Type 81 counts as an image here because these sources carry no mediaKind setting.
        EXPECT_EQ(IsImageSource(source), c.type == 1 || c.type == 81) << c.type;
        EXPECT_EQ(IsTextSource(c.type), c.type == 8 || c.type == 9) << c.type;
        EXPECT_EQ(IsImageSequenceSource(c.type), c.type == 24);
        EXPECT_EQ(IsImageSlideShowSource(c.type), c.type == 23);
        EXPECT_EQ(IsSolidSource(c.type), c.type == 12);
        EXPECT_EQ(IsGradientSource(c.type), c.type == 40);
        EXPECT_EQ(IsNoiseSource(c.type), c.type == 75);
        EXPECT_EQ(IsDrawSource(c.type), c.type == 76);
    }
}

TEST(GeneratedSourceKinds, DynamicMediaVideoIsProviderFed)
{
    // A video needs both type 81 and a mediaKind of exactly "Video". It then loses its generated
    // kind and takes the provider transition instead.
    const SceneRenderSource video = Source(81, L"dm", {Text(L"mediaKind", L"Video")});
    EXPECT_TRUE(IsDynamicMediaVideoSource(video));
    EXPECT_EQ(Kind(video), GeneratedSourceKind::None);
    EXPECT_TRUE(UsesProviderContentTransition(video));
    // The match is case-sensitive and untrimmed, so "video" and " Video" leave the source an image
    // just as "Image" does.
    for (const wchar_t* kind : {L"video", L" Video", L"Image"})
    {
        const SceneRenderSource image = Source(81, L"dm", {Text(L"mediaKind", kind)});
        EXPECT_FALSE(IsDynamicMediaVideoSource(image));
        EXPECT_TRUE(IsImageSource(image));
        EXPECT_FALSE(UsesProviderContentTransition(image));
    }
    EXPECT_FALSE(IsDynamicMediaVideoSource(Source(1, L"img", {Text(L"mediaKind", L"Video")})));

    const SceneRenderSource pdf = Source(89, L"doc", {Text(L"pdfViewMode", L"Fill"), Text(L"filePath", L"/a.pdf")});
    EXPECT_TRUE(UsesProviderContentTransition(pdf));
    // For type 89 the identity is the number, a slash and the view mode, and the file path plays
    // no part. Without a pdfViewMode the mode reads "Fit".
    EXPECT_EQ(ProviderContentIdentity(pdf, 3), L"3/Fill");
    EXPECT_EQ(ProviderContentIdentity(Source(89), 18446744073709551615ULL), L"18446744073709551615/Fit");
    // For type 81 the identity is the file path and the number 3 is ignored, so without a path it
    // is empty.
    EXPECT_EQ(ProviderContentIdentity(Source(81, L"dm", {Text(L"filePath", L"/clip.mov")}), 3), L"/clip.mov");
    EXPECT_EQ(ProviderContentIdentity(Source(81), 3), L"");
}

TEST(GeneratedSourceKinds, ImageTexturesAreRetainedUnlessUnloadedWhenHidden)
{
    // Textures are dropped only when everything lines up: an image source, a non-empty id, this
    // flag set and no texture hold. The cases below break one condition at a time.
    const std::vector<SceneRenderSourceSetting> unload{Flag(L"unloadWhenNotShowing", true)};
    EXPECT_FALSE(RetainImageSourceTextures(Source(1, L"img", unload)));
    EXPECT_FALSE(RetainImageSourceTextures(Source(81, L"dm", unload)));
    EXPECT_TRUE(RetainImageSourceTextures(Source(1, L"", unload))) << "an empty id is always retained";
    EXPECT_TRUE(RetainImageSourceTextures(Source(12, L"solid", unload))) << "not an image source";
    EXPECT_TRUE(RetainImageSourceTextures(Source(1, L"img")));
    SceneRenderSource held = Source(1, L"img", unload);
    held.textureHold = 1;
    EXPECT_TRUE(RetainImageSourceTextures(held));

    EXPECT_EQ(ImageAssetSourceId(Source(1, L"img")), L"img");
    EXPECT_EQ(ImageAssetSourceId(Source(81, L"dm")), L"dm");
    EXPECT_EQ(ImageAssetSourceId(Source(24, L"seq")), L"");
}

TEST(GeneratedSourceKinds, ImageAssetKeysAreRetainedWithTheirSource)
{
    // An empty source id gives the bare path as key. Such a key belongs to no source, so it is
    // retained even against an empty set.
    EXPECT_EQ(ImageAssetCacheKey(L"/a.png", L""), L"/a.png");
    EXPECT_TRUE(ImageAssetCacheKeyIsRetained(L"/a.png", {}));
    const std::wstring key = ImageAssetCacheKey(L"/a.png", L"img");
    EXPECT_EQ(key, US + L"image-source" + US + L"img" + US + L"/a.png");
    EXPECT_TRUE(ImageAssetCacheKeyIsRetained(key, {L"img"}));
    EXPECT_FALSE(ImageAssetCacheKeyIsRetained(key, {L"other"}));
    // A key with the full prefix must also have a separator after its id. Without one it is not
    // retained, even if the set holds the matching text.
    EXPECT_FALSE(ImageAssetCacheKeyIsRetained(US + L"image-source" + US, {L""})) << "the prefix alone";
    EXPECT_FALSE(ImageAssetCacheKeyIsRetained(US + L"image-source" + US + L"img", {L"img"})) << "no second separator";
    EXPECT_TRUE(ImageAssetCacheKeyIsRetained(US + L"image-source" + US + US + L"/a.png", {L""})) << "empty id";
    // Anything that does not start with the complete prefix is treated as a plain key and kept.
    EXPECT_TRUE(ImageAssetCacheKeyIsRetained(US + L"image-sourc", {})) << "shorter than the prefix";
    EXPECT_TRUE(ImageAssetCacheKeyIsRetained(US + L"image-sourcX" + US + L"img" + US, {}));

    ImageAssetUsage usage;
    usage.MarkUsed(L"img");
    usage.MarkUsed(L"");
    usage.MarkUsed(L"dm");
    std::set<std::wstring> retained{L"cam"};
    // Adds the marked ids to the set without removing what is there, so "cam" stays. The empty id
    // is left out.
    usage.RetainUsedSources(retained);
    EXPECT_EQ(retained, (std::set<std::wstring>{L"cam", L"dm", L"img"}));
    std::set<std::wstring> next;
    usage.RetainUsedSources(next);
    EXPECT_TRUE(next.empty()) << "the usage empties with each prune";
}

TEST(GeneratedSourceKinds, AnimationClocksAdvanceWithRenderTime)
{
    AnimationClockRegistry clocks;
    // The first call for an id starts at zero, and later calls add the time since the previous
    // one: 10.5 - 10.0 gives 0.5, and repeating 10.5 adds nothing.
    EXPECT_DOUBLE_EQ(clocks.Resolve(L"a", L"/x.gif", 10.0), 0.0);
    EXPECT_DOUBLE_EQ(clocks.Resolve(L"a", L"/x.gif", 10.5), 0.5);
    EXPECT_DOUBLE_EQ(clocks.Resolve(L"a", L"/x.gif", 10.5), 0.5);
    // Going backwards restarts the clock with 9.0 as its new base, which is why 9.25 then gives
    // 0.25.
    EXPECT_DOUBLE_EQ(clocks.Resolve(L"a", L"/x.gif", 9.0), 0.0) << "time ran backwards";
    EXPECT_DOUBLE_EQ(clocks.Resolve(L"a", L"/x.gif", 9.25), 0.25);
    EXPECT_DOUBLE_EQ(clocks.Resolve(L"a", L"/y.gif", 9.5), 0.0) << "another identity restarts";
    EXPECT_DOUBLE_EQ(clocks.Resolve(L"a", L"/y.gif", 10.0), 0.5);
    // Zero, negative and non-finite times restart the clock and store a last time of 0, yet leave
    // it valid. The later call at 2.0 therefore advances by the full 2.0.
    for (const double bad : {0.0, -1.0, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()})
    {
        EXPECT_DOUBLE_EQ(clocks.Resolve(L"a", L"/y.gif", bad), 0.0) << bad;
        ASSERT_NE(clocks.Find(L"a"), nullptr);
        EXPECT_DOUBLE_EQ(clocks.Find(L"a")->LastTimeSeconds, 0.0);
        EXPECT_TRUE(clocks.Find(L"a")->Valid);
    }
    EXPECT_DOUBLE_EQ(clocks.Resolve(L"a", L"/y.gif", 2.0), 2.0) << "after a restart at no time, from zero";

    EXPECT_DOUBLE_EQ(clocks.Resolve(L"b", L"/z.gif", 1.0), 0.0);
    clocks.MarkWarmup(L"b", L"/other.gif");
    EXPECT_DOUBLE_EQ(clocks.Resolve(L"b", L"/z.gif", 1.5), 0.5) << "warm-up for another identity has no effect";
    clocks.MarkWarmup(L"b", L"/z.gif");
    // Warm-up replaces one long gap with a sixtieth of a second: 2.0 - 1.5 would add 0.5, but only
    // 0.01666... is added. The base still moves to 2.0, so the call at 2.5 adds its normal 0.5.
    EXPECT_DOUBLE_EQ(clocks.Resolve(L"b", L"/z.gif", 2.0), 0.5 + 0.016666666666666666);
    EXPECT_DOUBLE_EQ(clocks.Resolve(L"b", L"/z.gif", 2.5), 1.0 + 0.016666666666666666) << "the flag is gone";
    clocks.MarkWarmup(L"b", L"/z.gif");
    // A gap of 0.05 is longer than the substitute step but still counts in full, and the call
    // clears the flag all the same.
    EXPECT_DOUBLE_EQ(clocks.Resolve(L"b", L"/z.gif", 2.55), 1.05 + 0.016666666666666666) << "short advances count";
    EXPECT_FALSE(clocks.Find(L"b")->Warmup);
    // Marking an unknown id must not create a clock for it.
    clocks.MarkWarmup(L"missing", L"/z.gif");
    EXPECT_EQ(clocks.Find(L"missing"), nullptr);

    clocks.Resolve(L"c", L"/c.gif", 1.0);
    clocks.Prune({L"a", L"c"});
    EXPECT_EQ(clocks.Find(L"b"), nullptr);
    ASSERT_NE(clocks.Find(L"a"), nullptr);
    clocks.Remove(L"a");
    EXPECT_EQ(clocks.Find(L"a"), nullptr);
    ASSERT_NE(clocks.Find(L"c"), nullptr);
    clocks.Clear();
    EXPECT_EQ(clocks.Find(L"c"), nullptr);
}

TEST(GeneratedSourceKinds, SupportedImageExtensions)
{
    // Letter case and a trailing space are ignored, and a dot in a directory name does not confuse
    // the lookup.
    for (const char* path : {"/a.bmp", "/a.tga", "/a.gif", "/a.jpeg", "/a.jpg", "/a.jxr", "/a.png", "/a.webp",
                             "/a.JPG ", "/dir.x/b.PNG"})
    {
        EXPECT_TRUE(IsSupportedImagePath(path)) << path;
    }
    // The last extension decides, and it must match whole: "/a.png.txt" ends in txt, "/png" has no
    // dot and "jpgx" merely begins like jpg.
    for (const char* path : {"/a.tif", "/a", "/a.png.txt", "/png", "/a.jpgx"})
    {
        EXPECT_FALSE(IsSupportedImagePath(path)) << path;
    }
}

} // namespace
