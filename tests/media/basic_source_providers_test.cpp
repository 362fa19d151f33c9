/*
 * Follows provider settings from raw key and value lists to running source instances. The setting
 * readers convert single values, the parsers build one record per source type from them, and the
 * validators judge that record. Parsers mark words they do not know with a flag rather than
 * failing, so several tests chain a parser and its validator to see the error key. The later tests
 * drive RendererGeneratedSourceProviderInstance through show, activate, update and destroy,
 * watching published states and snapshots, and then check registration and the factories.
 */
#include "runtime/media/providers/SourceProviderCatalog.h"
#include "runtime/media/sources/BasicSourceDescriptors.h"
#include "runtime/media/sources/BasicSourceParsers.h"
#include "runtime/media/sources/BasicSourceValidation.h"
#include "runtime/media/sources/RendererGeneratedSource.h"
#include "runtime/media/sources/SourceSettingReaders.h"

#include "tests/media/support/ImageFixtures.h"
#include "tests/media/support/MediaTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using namespace Orvex::Native;
using namespace Orvex::Native::Media::Sources;
using namespace Orvex::Tests::Media;
using Runtime::Providers::SourceProviderCreateContext;
using Runtime::Providers::SourceProviderSetting;
using Runtime::Providers::SourceProviderSettingKind;
using Runtime::Providers::SourceProviderSettings;

TEST(SourceSettingReadersTest, KindsAndConversions)
{
    // The key "width" appears twice with different kinds. The integer reader passes over the text
    // and finds 640, while the string reader takes "800", so a lookup matches kind as well as key.
    const SourceProviderSettings list = {TextProviderSetting(L"width", L"800"), IntProviderSetting(L"width", 640),
                                         DoubleProviderSetting(L"up", 2.5), DoubleProviderSetting(L"down", -2.5),
                                         IntProviderSetting(L"seven", 7), IntProviderSetting(L"minus", -12),
                                         BoolProviderSetting(L"flag", true)};
    EXPECT_EQ(IntSetting(list, L"width", 0), 640);
    EXPECT_EQ(StringSetting(list, L"width", L""), L"800");
    // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3. Rounding halves to even would
    // give 2 and -2.
    EXPECT_EQ(IntSetting(list, L"up", 0), 3);
    EXPECT_EQ(IntSetting(list, L"down", 0), -3);
    EXPECT_EQ(DoubleSetting(list, L"seven", 0), 7.0);
    // Integers can be read as text, but doubles and booleans cannot and yield the caller's
    // default.
    EXPECT_EQ(StringSetting(list, L"minus", L""), L"-12");
    EXPECT_EQ(StringSetting(list, L"up", L"default"), L"default");
    EXPECT_EQ(StringSetting(list, L"flag", L"default"), L"default");
    // Keys are case-sensitive, so "Width" finds nothing and the default 5 comes back.
    EXPECT_EQ(IntSetting(list, L"Width", 5), 5);
    // The text "true" is not taken as a boolean. The search goes on to the real boolean, so the
    // result is false and not the default true.
    EXPECT_FALSE(BoolSetting({TextProviderSetting(L"b", L"true"), BoolProviderSetting(L"b", false)}, L"b", true));
    // Only the ends are trimmed; the space between the words stays, so names of several words must
    // be matched with it.
    EXPECT_EQ(TrimLower(L" Top Left "), L"top left");
    EXPECT_EQ(TrimLower(L"   "), L"");
}

TEST(SourceSettingReadersTest, Colours)
{
    const struct
    {
        const wchar_t* text;
        bool ok;
        // Text puts alpha first, but the stored value puts it last: #80ff0000 becomes 0xFF000080.
        // Six digits get alpha FF, so 00FF00 becomes 0x00FF00FF.
        std::uint32_t value;
    } texts[] = {{L"#FF0000", true, 0xFF0000FF},   {L"  #80ff0000  ", true, 0xFF000080}, {L"00FF00", true, 0x00FF00FF},
                 {L"#FFF", false, 0},              {L"##FF0000", false, 0},           {L"0xFF0000FF", false, 0},
                 {L"#GG000000", false, 0},         {L"", false, 0}};
    for (const auto& c : texts)
    {
        std::uint32_t color = 0;
        EXPECT_EQ(TryParseArgbHexColor(c.text, color), c.ok);
        // The value is compared only on success; what a failed parse leaves in the output is not
        // fixed by this test.
        if (c.ok)
        {
            EXPECT_EQ(color, c.value);
        }
    }
    std::uint32_t color = 0;
    // 4294967295 is the largest 32-bit value. One more must be refused, as a plain narrowing cast
    // would wrap it to 0.
    EXPECT_TRUE(TryColorSetting(IntProviderSetting(L"c", 4294967295), color));
    EXPECT_EQ(color, 0xFFFFFFFFu);
    EXPECT_FALSE(TryColorSetting(IntProviderSetting(L"c", -1), color));
    EXPECT_FALSE(TryColorSetting(IntProviderSetting(L"c", 4294967296), color));
    // The same text is accepted under the text kind, so the setting's kind alone causes the
    // refusal.
    EXPECT_FALSE(TryColorSetting(PathProviderSetting(L"c", L"#FF0000"), color));
    EXPECT_FALSE(TryColorSetting(DoubleProviderSetting(L"c", 1), color));
    // Only the first "color" setting is looked at.
    EXPECT_EQ(ColorSetting({TextProviderSetting(L"color", L"bad"), ColorProviderSetting(L"color", 0x11223344)},
                           L"color", 0xAABBCCDD),
              0xAABBCCDDu);
    SourceProviderSettings defaults;
    AddColorDefault(defaults, L"color", 0xFF0000FF);
    ASSERT_EQ(defaults.size(), 1u);
    EXPECT_EQ(defaults[0].kind, SourceProviderSettingKind::Color);
    EXPECT_EQ(defaults[0].colorValue, 0xFF0000FFu);
    // The colour is stored in its own field only, leaving the integer and text fields at their
    // defaults.
    EXPECT_EQ(defaults[0].intValue, 0);
    EXPECT_TRUE(defaults[0].textValue.empty());
}

TEST(BasicSourceParsersTest, Text)
{
    EXPECT_TRUE(ParseTextSettings({}).text.empty());
    // The word is trimmed and lowered before matching, so " Upper " selects transform 1.
    const auto transform = ParseTextSettings({TextProviderSetting(L"textTransform", L" Upper ")});
    EXPECT_EQ(transform.textTransform, 1u);
    EXPECT_TRUE(ValidateTextGdiSourceSettings(transform).Succeeded());
    // The parser still returns a record for an unknown word; the error appears only once that
    // record is validated.
    const auto unknown = ParseTextSettings({TextProviderSetting(L"textTransform", L"shout")});
    EXPECT_EQ(ValidateTextGdiSourceSettings(unknown).messageKey, L"native.0b8a9b1a5e876328");
    // Matching ignores both the capital letters and the hyphen.
    EXPECT_EQ(ParseTextSettings({TextProviderSetting(L"textType", L"Count-Down")}).textType,
              Core::Text::RenderTextMode::Countdown);
    // A double is rounded, 100.5 to 101, but a number written as text is not converted, and the
    // width stays at 1920.
    EXPECT_EQ(ParseTextSettings({DoubleProviderSetting(L"width", 100.5)}).width, 101u);
    EXPECT_EQ(ParseTextSettings({TextProviderSetting(L"width", L"100")}).width, 1920u);
    // With custom extents enabled, width comes from customWidth, rounded from 640.4 to 640, and
    // wrapping from customTextExtentsWrap. The plain wrap setting, true here, is overridden.
    const auto custom = ParseTextSettings({BoolProviderSetting(L"customTextExtentsEnabled", true),
                                           DoubleProviderSetting(L"customWidth", 640.4),
                                           BoolProviderSetting(L"customTextExtentsWrap", false),
                                           BoolProviderSetting(L"wrap", true)});
    EXPECT_EQ(custom.width, 640u);
    EXPECT_FALSE(custom.wrap);
    EXPECT_EQ(ParseTextSettings({TextProviderSetting(L"textColor", L"nope"), ColorProviderSetting(L"textColor", 1)})
                  .textColor,
              0xFFFFFFFFu);
    EXPECT_EQ(ParseTextSettings({DoubleProviderSetting(L"chatlogLines", 2.5)}).chatlogLines, 3u);
    EXPECT_EQ(TextDefaults().size(), 44u);
}

TEST(BasicSourceParsersTest, DynamicBoxes)
{
    const auto box = ParseDynamicBoxSettings({});
    EXPECT_EQ(box.group, L"Default");
    EXPECT_EQ(box.fixedPoint, 4);
    EXPECT_EQ(box.width, 320);
    EXPECT_EQ(box.height, 180);
    const struct
    {
        const wchar_t* aspect;
        bool recognized;
        // Heights follow from the default width of 320: 9:16 gives 320 * 16 / 9 = 568.9, rounded
        // to 569, and 4:3 gives 240. "free" and the unrecognized "4" both keep the box's own 180,
        // so only the flag tells them apart.
        std::uint32_t height;
    } aspects[] = {{L" 9:16 ", true, 569}, {L"Square", true, 320}, {L"4:3", true, 240}, {L"free", true, 180},
                   {L"4", false, 180}};
    for (const auto& c : aspects)
    {
        const auto parsed = ParseDynamicBoxSettings({TextProviderSetting(L"aspectRatio", c.aspect)});
        EXPECT_EQ(parsed.aspectRatioRecognized, c.recognized);
        EXPECT_EQ(ResolveDynamicBoxDimensions(parsed).second, c.height);
    }
    // 8 differs from the default 4, which proves that the word was read rather than ignored.
    EXPECT_EQ(ParseDynamicBoxSettings({TextProviderSetting(L"fixedPoint", L"Centre")}).fixedPoint, 8);
    EXPECT_FALSE(ParseDynamicBoxSettings({TextProviderSetting(L"fixedPoint", L"middle")}).fixedPointRecognized);
    EXPECT_EQ(ParseDynamicBoxSettings({TextProviderSetting(L"stretch", L"Stretch")}).stretch, 3);
    EXPECT_FALSE(ParseDynamicBoxSettings({TextProviderSetting(L"stretch", L"uniform_to_fill")}).stretchRecognized);
    // A group made of blanks counts as absent, so the default name is used.
    EXPECT_EQ(ParseDynamicBoxSettings({TextProviderSetting(L"group", L"   ")}).group, L"Default");

    // Dynamic text overrides what the settings ask for: the type is forced to plain text and
    // reading from a file is switched off. The box size, 320 by 180, becomes the text's custom
    // extents.
    const auto text = ParseDynamicTextSettings({TextProviderSetting(L"textType", L"countdown"),
                                                BoolProviderSetting(L"readFromFile", true)});
    EXPECT_EQ(text.text.textType, Core::Text::RenderTextMode::PlainText);
    EXPECT_FALSE(text.text.readFromFile);
    EXPECT_EQ(text.text.width, 320u);
    EXPECT_EQ(text.text.height, 180u);
    EXPECT_TRUE(text.text.customTextExtentsEnabled);

    const auto defaults = DynamicTextDefaults();
    EXPECT_EQ(defaults.front().key, L"text");
    EXPECT_TRUE(defaults.front().textValue.empty());
    EXPECT_EQ(defaults.back().key, L"aspectRatio");
    // Counted from the 44 text defaults, less eight, plus four. A change in the size of
    // TextDefaults therefore has to be followed here too.
    EXPECT_EQ(defaults.size(), 44u - 8u + 4u);

    // Unlike a blank group, a blank transition is not replaced by a default and reaches the
    // validator as an error.
    EXPECT_EQ(ValidateDynamicMediaImageProviderSettings({TextProviderSetting(L"contentTransition", L"  ")}).messageKey,
              L"native.7c481471a6d1b2dc");
    EXPECT_TRUE(ValidateDynamicMediaImageProviderSettings({}).Succeeded());
    // Neither file exists, but only imageFilePath is a key this provider reads. The image path is
    // optional, and a file that is named must exist.
    EXPECT_TRUE(ValidateDynamicMediaImageProviderSettings({PathProviderSetting(L"filePath", L"/none.png")}).Succeeded());
    EXPECT_EQ(ValidateDynamicMediaImageProviderSettings({PathProviderSetting(L"imageFilePath", L"/none.png")}).code, 4u);
}

TEST(BasicSourceParsersTest, SolidGradientNoiseDrawAndZoom)
{
    EXPECT_EQ(ParseSolidSettings({}).color, 0xFF0000FFu);
    EXPECT_EQ(ParseSolidSettings({TextProviderSetting(L"color", L"#00FF00")}).color, 0x00FF00FFu);
    // A negative number is no valid colour, so the default stays.
    EXPECT_EQ(ParseSolidSettings({IntProviderSetting(L"color", -1)}).color, 0xFF0000FFu);

    EXPECT_TRUE(ValidateGradientSourceSettings(ParseGradientSettings({})).Succeeded());
    EXPECT_EQ(ParseGradientSettings({TextProviderSetting(L"gradientType", L" linear (reflected) ")}).kind, 1u);
    EXPECT_FALSE(ParseGradientSettings({IntProviderSetting(L"gradientType", 3)}).kindRecognized);
    EXPECT_FALSE(ParseGradientSettings({TextProviderSetting(L"gradientType", L"Spiral")}).kindRecognized);
    // A count within a tiny distance of a whole number is accepted, so 2.0000004 means two stops.
    // 2.5 below is too far off and marks the stops as malformed.
    const SourceProviderSettings twoStops = {DoubleProviderSetting(L"stopCount", 2.0000004),
                                             ColorProviderSetting(L"stop0Color", 1), DoubleProviderSetting(L"stop0Offset", 0.3),
                                             ColorProviderSetting(L"stop1Color", 2), DoubleProviderSetting(L"stop1Offset", 0.6)};
    const auto stops = ParseGradientSettings(twoStops);
    EXPECT_TRUE(stops.stopsWellFormed);
    EXPECT_EQ(stops.stops.size(), 2u);
    EXPECT_FALSE(ParseGradientSettings({DoubleProviderSetting(L"stopCount", 2.5)}).stopsWellFormed);
    // A count of 17 is already refused while parsing: the key is the one for malformed stops, not
    // the one the validator gives for a list of 17.
    EXPECT_EQ(ValidateGradientSourceSettings(ParseGradientSettings({IntProviderSetting(L"stopCount", 17)})).messageKey,
              L"native.ab20c73eb8fcd9bf");
    SourceProviderSettings missingColor = twoStops;
    // Index 3 is stop1Color. The complete first stop is kept, but the record is flagged, so it
    // cannot pass as a one-stop gradient.
    missingColor.erase(missingColor.begin() + 3);
    const auto partial = ParseGradientSettings(missingColor);
    EXPECT_EQ(partial.stops.size(), 1u);
    EXPECT_FALSE(partial.stopsWellFormed);

    EXPECT_TRUE(ValidateNoiseSourceSettings(ParseNoiseSettings({})).Succeeded());
    EXPECT_FALSE(ParseNoiseSettings({IntProviderSetting(L"noiseType", 5)}).noiseTypeRecognized);
    // Rounding comes before the range check: 3.4 becomes the valid type 3, while 4.6 becomes 5 and
    // is refused just like the integer 5.
    EXPECT_EQ(ParseNoiseSettings({DoubleProviderSetting(L"noiseType", 3.4)}).noiseType, 3);
    EXPECT_FALSE(ParseNoiseSettings({DoubleProviderSetting(L"noiseType", 4.6)}).noiseTypeRecognized);
    EXPECT_EQ(ParseNoiseSettings({TextProviderSetting(L"colorTwo", L"#80FFFFFF")}).colorTwo, 0xFFFFFF80u);
    EXPECT_EQ(NoiseDefaults().size(), 31u);

    EXPECT_TRUE(ValidateDrawSourceSettings(ParseDrawSettings({})).Succeeded());
    EXPECT_FALSE(ParseDrawSettings({IntProviderSetting(L"tool", 12)}).toolRecognized);
    // Text is not read as a boolean, so drawing stays off.
    EXPECT_FALSE(ParseDrawSettings({TextProviderSetting(L"drawingEnabled", L"true")}).drawingEnabled);
    EXPECT_EQ(ParseDrawSettings({TextProviderSetting(L"cursorColor", L"FFFF00")}).cursorColor, 0xFFFF00FFu);
    EXPECT_EQ(DrawDefaults().back().key, L"cursorImagePath");

    EXPECT_TRUE(ValidateSceneZoomSourceSettings(ParseSceneZoomSettings({})).Succeeded());
    EXPECT_EQ(ParseSceneZoomSettings({TextProviderSetting(L"anchor", L"cursor static")}).anchor, 1u);
    EXPECT_EQ(ParseSceneZoomSettings({TextProviderSetting(L"anchor", L" Center ")}).anchor, 0u);
    EXPECT_FALSE(ParseSceneZoomSettings({TextProviderSetting(L"anchor", L"Canvas")}).anchorRecognized);
    // The anchor is read from its name only; the number 1 is refused although "cursor static"
    // parses to that very value.
    EXPECT_FALSE(ParseSceneZoomSettings({IntProviderSetting(L"anchor", 1)}).anchorRecognized);
    EXPECT_EQ(ValidateSceneZoomSourceSettings(ParseSceneZoomSettings({IntProviderSetting(L"markerThickness", 13)}))
                  .messageKey,
              L"native.d43db29aa85a93a3");
}

// Builds the least an instance needs: a source type, settings and an observer that records
// published states. The type given here is independent of the descriptor passed next to it.
SourceProviderCreateContext Context(Core::SourceType type, SourceProviderSettings settings,
                                    const PublishedStates& published)
{
    SourceProviderCreateContext context;
    context.source.id = L"basic";
    context.source.source_type_value = static_cast<std::uint32_t>(type);
    context.settings = std::move(settings);
    context.playbackObserver = published.Config();
    return context;
}

TEST(RendererGeneratedSourceTest, LifecycleAndPlaybackState)
{
    PublishedStates published;
    RendererGeneratedSourceProviderInstance instance(Context(Core::SourceType::Solid, {}, published),
                                                     BuildSolidSourceDescriptor());
    EXPECT_EQ(instance.DescribeSourceProvider().capabilities, 17u);
    EXPECT_EQ(instance.DescribeSourceProvider().videoDeliveryFlags, 2u);
    // Activating before the first Show is refused and leaves the state at stopped.
    EXPECT_EQ(instance.Activate().code, 1u);
    Runtime::Providers::SourceProviderPlaybackSnapshot snapshot;
    ASSERT_TRUE(instance.TryGetPlaybackSnapshot(snapshot));
    EXPECT_EQ(snapshot.state, Runtime::Providers::kPlaybackStopped);
    EXPECT_EQ(snapshot.naturalWidth, 1920u);

    ASSERT_TRUE(instance.Show().Succeeded());
    // Showing twice succeeds but publishes nothing new, so the list below holds Ready exactly
    // once.
    ASSERT_TRUE(instance.Show().Succeeded());
    EXPECT_EQ(*published.states, (std::vector<std::uint32_t>{Runtime::Providers::kPlaybackReady}));
    ASSERT_TRUE(instance.Activate().Succeeded());
    EXPECT_EQ(instance.Health().messageKey, L"status.60b5c6b660268eb7");
    EXPECT_EQ(published.states->back(), Runtime::Providers::kPlaybackPlaying);

    // Width 0 fails validation before anything is stored, which the following snapshot confirms.
    EXPECT_EQ(instance.UpdateSettings({IntProviderSetting(L"width", 0)}, {}).messageKey, L"native.6e9a1f50c0e30b1c");
    ASSERT_TRUE(instance.TryGetPlaybackSnapshot(snapshot));
    EXPECT_EQ(snapshot.naturalWidth, 1920u); // the refused settings did not replace the stored ones
    ASSERT_TRUE(instance.UpdateSettings({IntProviderSetting(L"width", 640)}, {}).Succeeded());
    ASSERT_TRUE(instance.TryGetPlaybackSnapshot(snapshot));
    EXPECT_EQ(snapshot.naturalWidth, 640u);
    // The health key differs from the one seen right after Activate, although the instance has
    // stayed active: an accepted update is reported too.
    EXPECT_EQ(instance.Health().messageKey, L"status.38abbcbf3731baf7");

    ASSERT_TRUE(instance.Deactivate().Succeeded());
    EXPECT_EQ(instance.Health().messageKey, L"status.abc424b3389446f7");
    ASSERT_TRUE(instance.Destroy().Succeeded());
    EXPECT_EQ(published.states->back(), Runtime::Providers::kPlaybackUnavailable);
    // Destroy is final. Calls that would use the source again return 7, while Hide and Deactivate
    // still succeed, so late teardown calls do not turn into errors.
    EXPECT_EQ(instance.Show().code, 7u);
    EXPECT_EQ(instance.Activate().code, 7u);
    EXPECT_EQ(instance.UpdateSettings({}, {}).code, 7u);
    EXPECT_TRUE(instance.Hide().Succeeded());
    EXPECT_TRUE(instance.Deactivate().Succeeded());
}

TEST(RendererGeneratedSourceTest, ImageFailuresAndNaturalSizes)
{
    ScratchFolder folder;
    // The natural size checked below, 300 by 200, is read from this header.
    WritePngHeader(folder.Path() / "a.png", 300, 200);
    PublishedStates published;
    RendererGeneratedSourceProviderInstance image(
        Context(Core::SourceType::Image, {PathProviderSetting(L"filePath", L"/nonexistent/x.png")}, published),
        BuildImageSourceDescriptor());
    EXPECT_EQ(image.Show().code, 4u);
    Runtime::Providers::SourceProviderPlaybackSnapshot snapshot;
    ASSERT_TRUE(image.TryGetPlaybackSnapshot(snapshot));
    EXPECT_EQ(snapshot.state, Runtime::Providers::kPlaybackFailed);
    EXPECT_EQ(snapshot.naturalWidth, 1920u); // no probe possible
    // An accepted update takes the instance out of the failed state without another Show, and the
    // snapshot now takes its size from the file instead of the descriptor's 1920.
    ASSERT_TRUE(image.UpdateSettings({PathProviderSetting(L"filePath", (folder.Path() / "a.png").wstring())}, {})
                    .Succeeded());
    ASSERT_TRUE(image.TryGetPlaybackSnapshot(snapshot));
    EXPECT_EQ(snapshot.state, Runtime::Providers::kPlaybackStopped);
    EXPECT_EQ(snapshot.naturalWidth, 300u);
    EXPECT_EQ(snapshot.naturalHeight, 200u);
    EXPECT_TRUE(image.Show().Succeeded());

    // Natural sizes are available without showing the source. Halves round up here too: 640.5
    // gives 641 and 99.5 gives 100.
    RendererGeneratedSourceProviderInstance text(
        Context(Core::SourceType::TextGdi,
                {BoolProviderSetting(L"customTextExtentsEnabled", true), DoubleProviderSetting(L"customWidth", 640.5),
                 DoubleProviderSetting(L"customHeight", 99.5)},
                published),
        BuildTextGdiSourceDescriptor());
    ASSERT_TRUE(text.TryGetPlaybackSnapshot(snapshot));
    EXPECT_EQ(snapshot.naturalWidth, 641u);
    EXPECT_EQ(snapshot.naturalHeight, 100u);

    // Scene zoom takes no size from a width setting, so 10 has no effect and the descriptor's 1920
    // remains.
    RendererGeneratedSourceProviderInstance zoom(
        Context(Core::SourceType::SceneZoom, {IntProviderSetting(L"width", 10)}, published),
        BuildSceneZoomSourceDescriptor());
    ASSERT_TRUE(zoom.TryGetPlaybackSnapshot(snapshot));
    EXPECT_EQ(snapshot.naturalWidth, 1920u);

    // The source type in the context decides how the instance behaves, not the descriptor.
    // Construction accepts a type this class does not handle, and Show reports it.
    RendererGeneratedSourceProviderInstance unknown(Context(Core::SourceType::Browser, {}, published),
                                                    BuildImageSourceDescriptor());
    EXPECT_EQ(unknown.Show().messageKey, L"native.68a0254a4fa53384");
}

TEST(RendererGeneratedSourceTest, RegistrationAndCatalogEntries)
{
    Runtime::Providers::SourceProviderCatalog catalog(false);
    ASSERT_TRUE(RegisterBasicSourceProviders(catalog).Succeeded());
    const auto entries = catalog.RegisteredProviders();
    EXPECT_EQ(entries.size(), 8u);
    // A second registration fails and leaves the catalog at eight entries, with no duplicates.
    const auto again = RegisterBasicSourceProviders(catalog);
    EXPECT_EQ(again.code, 3u);
    EXPECT_EQ(again.messageKey, L"native.59fd3091e84a8169");
    EXPECT_EQ(catalog.RegisteredProviders().size(), 8u);

    const auto image = ImageSourceProviderFactory().DescribeProvider();
    std::vector<std::wstring> keys;
    for (const auto& setting : image.defaultSettings)
    {
        keys.push_back(setting.key);
    }
    // Comparing whole lists pins the order as well: the kind setting from the descriptor comes
    // first, then the image's own defaults.
    EXPECT_EQ(keys, (std::vector<std::wstring>{L"media.providerKind", L"filePath", L"unloadWhenNotShowing",
                                               L"applyAlphaInLinearSpace"}));
    EXPECT_EQ(DynamicTextSourceProviderFactory().DescribeProvider().defaultSettings.front().intValue, 3);

    SourceProviderCreateContext context;
    context.source.source_type_value = 12;
    // The factory parses and validates without creating an instance. 8193 is one past the largest
    // size, and 8192 below is the last to pass.
    context.settings = {IntProviderSetting(L"height", 8193)};
    EXPECT_EQ(SolidSourceProviderFactory().ValidateSettings(context).messageKey, L"native.6e9a1f50c0e30b1c");
    context.settings = {IntProviderSetting(L"height", 8192)};
    EXPECT_TRUE(SolidSourceProviderFactory().ValidateSettings(context).Succeeded());
}

} // namespace
