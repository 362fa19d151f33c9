// Every published key of the generated sources reaches its own field, the published
// default lists come in their fixed order and read back as the parsers' defaults, and
// each factory checks settings with its own kind's rules.
#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/media/sources/BasicSourceParsers.h"
#include "runtime/media/sources/BasicSourceValidation.h"
#include "runtime/media/sources/ImageMetadataProbe.h"
#include "runtime/media/sources/RendererGeneratedSource.h"

#include "tests/media/support/ImageFixtures.h"
#include "tests/media/support/MediaTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace
{

using namespace Orvex::Native;
using namespace Orvex::Native::Media::Sources;
using namespace Orvex::Tests::Media;
using Runtime::Providers::SourceProviderSetting;
using Runtime::Providers::SourceProviderSettingKind;
using Runtime::Providers::SourceProviderSettings;

// A colour field, told apart from the other unsigned fields.
template <typename S> struct Colour
{
    // The wrapper gives colour members a type of their own. A bare std::uint32_t pointer would be
    // the same type as the one used for plain unsigned fields, so the variant in Field could not
    // tell the two apart and a colour would be tested with an integer setting.
    std::uint32_t S::*member;
};

// One row of a key table. The alternative held by the variant decides which kind of setting is
// built for the key and how the value to write is derived, so a row with the wrong member type
// tests the key with the wrong kind.
template <typename S> struct Field
{
    const wchar_t* key;
    std::variant<double S::*, std::int32_t S::*, std::uint32_t S::*, bool S::*, Colour<S>, std::wstring S::*> member;
};

// Writes a value unlike the default under each key alone and expects exactly that
// field to take it; the published defaults must read back as the parser's defaults.
template <typename S>
void ExpectEveryKeyReadsItsField(S (*parse)(const SourceProviderSettings&), const SourceProviderSettings& published,
                                 const std::vector<Field<S>>& fields)
{
    // An empty list leaves each field at its parser default. The test values below are derived
    // from these defaults, so the tables need no expected numbers and follow along when a default
    // changes.
    const S defaults = parse({});
    const S fromPublished = parse(published);
    // Each key is parsed in a list of its own, so the order of the rows does not matter and one
    // field cannot hide a mistake in another. A key whose published value differs on purpose from
    // the parser default must stay out of the table, because the second check in each branch would
    // fail.
    for (const Field<S>& field : fields)
    {
        // The generic lambda is instantiated once per alternative of the variant. The branches
        // must be if constexpr, since code such as the XOR on a colour would not compile for a
        // double or a string member.
        std::visit(
            [&](auto member) {
                using Member = decltype(member);
                if constexpr (std::is_same_v<Member, Colour<S>>)
                {
                    // XOR with a mask that has no zero byte changes all four bytes, so the wanted
                    // value can never equal the default and a byte left at its default shows up. A
                    // default of 0xFFFFFFFF, for instance, gives 0xEFDFCFBF.
                    const std::uint32_t wanted = defaults.*(member.member) ^ 0x10203040u;
                    EXPECT_EQ(parse({ColorProviderSetting(field.key, wanted)}).*(member.member), wanted) << field.key;
                    EXPECT_EQ(fromPublished.*(member.member), defaults.*(member.member)) << field.key;
                }
                else
                {
                    using T = std::remove_cvref_t<decltype(defaults.*member)>;
                    T wanted{};
                    SourceProviderSetting setting;
                    if constexpr (std::is_same_v<T, double>)
                    {
                        // The comparison below is exact. That works because the same double is
                        // written and read back, with no rounding or clamping expected on the way
                        // through the parser.
                        wanted = defaults.*member + 0.25;
                        setting = DoubleProviderSetting(field.key, wanted);
                    }
                    else if constexpr (std::is_same_v<T, bool>)
                    {
                        // A Boolean has just one value unlike its default, so inverting it tests
                        // default-on and default-off flags equally well.
                        wanted = !(defaults.*member);
                        setting = BoolProviderSetting(field.key, wanted);
                    }
                    else if constexpr (std::is_same_v<T, std::wstring>)
                    {
                        // Appending keeps the value different and non-empty even when the default
                        // is an empty string. The setting is a path for text keys too, so fields
                        // published as text, such as fontFamily, are also shown to accept a path
                        // value.
                        wanted = defaults.*member + L"/x.png";
                        setting = PathProviderSetting(field.key, wanted);
                    }
                    else
                    {
                        // The step is one because some integers are options with a narrow range.
                        // The default layerCombination is 1 and becomes 2, which is accepted,
                        // while 3 would be refused and the parser would keep 1. An option whose
                        // default is the top of its range cannot be tested through this branch.
                        wanted = defaults.*member + 1;
                        setting = IntProviderSetting(field.key, wanted);
                    }
                    // The first check proves that the key reaches this field, the second that
                    // publishing the defaults and parsing them again changes nothing. The key is
                    // streamed because all rows share these two lines and a failure would
                    // otherwise not say which row it was.
                    EXPECT_EQ(parse({setting}).*member, wanted) << field.key;
                    EXPECT_EQ(fromPublished.*member, defaults.*member) << field.key;
                }
            },
            field.member);
    }
}

// Returns the keys in published order and appends one digit per setting to kinds. The string is
// not cleared first, so the caller must pass an empty one.
std::vector<std::wstring> KeysAfterKind(const Runtime::Providers::SourceProviderCatalogEntry& entry,
                                        std::string& kinds)
{
    std::vector<std::wstring> keys;
    // Entry 0 holds the provider kind and is checked separately by the caller, so the loop starts
    // at 1. An empty list or one with a single entry gives no keys.
    for (std::size_t i = 1; i < entry.defaultSettings.size(); ++i)
    {
        keys.push_back(entry.defaultSettings[i].key);
        // Turns the enum value into one character, for example 6 into '6', so a whole list
        // compares as one short string. This holds only while the enum values stay between 0 and
        // 9.
        kinds.push_back(static_cast<char>('0' + static_cast<int>(entry.defaultSettings[i].kind)));
    }
    return keys;
}

// Kinds: 1 Boolean, 2 integer, 3 double, 4 text, 5 path, 6 colour.
void ExpectPublishedList(const Runtime::Providers::ISourceProviderFactory& factory, std::int64_t providerKind,
                         const std::vector<std::wstring>& keys, const std::string& kinds)
{
    const auto entry = factory.DescribeProvider();
    // front() on an empty vector is undefined, so the check has to stop here. An ASSERT in a
    // helper returns from the helper only; the calling test records the failure and goes on with
    // its next statement.
    ASSERT_FALSE(entry.defaultSettings.empty());
    EXPECT_EQ(entry.defaultSettings.front().key, L"media.providerKind");
    EXPECT_EQ(entry.defaultSettings.front().intValue, providerKind);
    std::string actualKinds;
    // This call also fills actualKinds, so it must come before the comparison of the kinds.
    // Comparing whole vectors checks the order and the number of keys as well as their names.
    EXPECT_EQ(KeysAfterKind(entry, actualKinds), keys);
    EXPECT_EQ(actualKinds, kinds);
}

// Returns the whole list with the provider kind still at index 0, so the first real setting is at
// index 1. The parsers are given that extra entry too and have to pass over it.
SourceProviderSettings Published(const Runtime::Providers::ISourceProviderFactory& factory)
{
    return factory.DescribeProvider().defaultSettings;
}

TEST(GeneratedSourceSettingsTest, SolidAndGradientKeys)
{
    const SolidSourceProviderFactory solid;
    // The digits stand for the keys in the same order: colour, integer, integer.
    ExpectPublishedList(solid, 11, {L"color", L"width", L"height"}, "622");
    ExpectEveryKeyReadsItsField<SolidSourceSettings>(
        ParseSolidSettings, Published(solid),
        {{L"color", Colour<SolidSourceSettings>{&SolidSourceSettings::color}},
         {L"width", &SolidSourceSettings::width},
         {L"height", &SolidSourceSettings::height}});

    const GradientSourceProviderFactory gradient;
    ExpectPublishedList(gradient, 12,
                        {L"gradientType", L"startColor", L"endColor", L"width", L"height", L"opacity", L"angleDegrees",
                         L"startOffset", L"endOffset", L"centerX", L"centerY", L"radiusX", L"radiusY", L"smoothness",
                         L"stopCount"},
                        "466223333333332");
    using G = GradientSourceSettings;
    // Two published keys are left out of the table because neither maps straight onto a plain
    // field. gradientType is a word turned into a number, and stopCount governs a list of stop
    // records; both are checked by hand below.
    ExpectEveryKeyReadsItsField<G>(ParseGradientSettings, Published(gradient),
                                   {{L"startColor", Colour<G>{&G::startColor}},
                                    {L"endColor", Colour<G>{&G::endColor}},
                                    {L"width", &G::width},
                                    {L"height", &G::height},
                                    {L"opacity", &G::opacity},
                                    {L"angleDegrees", &G::angleDegrees},
                                    {L"startOffset", &G::startOffset},
                                    {L"endOffset", &G::endOffset},
                                    {L"centerX", &G::centerX},
                                    {L"centerY", &G::centerY},
                                    {L"radiusX", &G::radiusX},
                                    {L"radiusY", &G::radiusY},
                                    {L"smoothness", &G::smoothness}});

    // The published gradientType must be a word the parser knows, here the one for kind 0. The
    // published list has no stop records at all, and its stopCount must still read back as well
    // formed.
    const G readBack = ParseGradientSettings(Published(gradient));
    EXPECT_TRUE(readBack.kindRecognized);
    EXPECT_TRUE(readBack.stopsWellFormed);
    EXPECT_EQ(readBack.kind, 0u);

    // The seven shapes by name, in any case, with white space around.
    const wchar_t* names[] = {L"Linear", L"LINEAR (REFLECTED)", L" diamond", L"Radial ", L"conical",
                              L"Spiral (Clockwise)", L"\tspiral (counter clockwise)\n"};
    // The position of a name in the array is the kind expected for it, so the order of names
    // matters: index 1, the reflected linear form, must give 1, and the last, with a tab before
    // and a newline after, must give 6.
    for (std::uint32_t value = 0; value < 7; ++value)
    {
        // 99 is none of the seven kinds, so a parser that returned true without writing its result
        // would be caught by the comparison.
        GradientSourceKind kind = 99;
        EXPECT_TRUE(TryParseGradientSourceKind(names[value], kind)) << value;
        EXPECT_EQ(kind, value);
    }
    // A refused name must leave the output untouched, so the 5 set here has to survive both calls.
    // White space alone is no name, and the space inside a name counts: without it before the
    // bracket, the reflected form is not recognised.
    GradientSourceKind kept = 5;
    EXPECT_FALSE(TryParseGradientSourceKind(L"   ", kept));
    EXPECT_FALSE(TryParseGradientSourceKind(L"linear(reflected)", kept));
    EXPECT_EQ(kept, 5u);

    // Stop records: colours by the colour rule, offsets from integers or doubles, and
    // a stop whose offset is neither ends the reading.
    const auto stops = ParseGradientSettings({IntProviderSetting(L"stopCount", 3),
                                              TextProviderSetting(L"stop0Color", L"#80FF0000"),
                                              IntProviderSetting(L"stop0Offset", 0),
                                              IntProviderSetting(L"stop1Color", 0x00FF00FF),
                                              DoubleProviderSetting(L"stop1Offset", 0.5),
                                              ColorProviderSetting(L"stop2Color", 3),
                                              TextProviderSetting(L"stop2Offset", L"0.7")});
    // The count says three, but the offset of the third stop is a text, so reading ends with two
    // stops. This has to be an ASSERT because the lines below index into the vector.
    ASSERT_EQ(stops.stops.size(), 2u);
    // In a colour text the leading pair of digits moves to the lowest byte: #80FF0000 becomes
    // 0xFF000080. A colour given as an integer is taken as it stands, as the second stop shows
    // with 0x00FF00FF.
    EXPECT_EQ(stops.stops[0].color, 0xFF000080u);
    EXPECT_EQ(stops.stops[0].offset, 0.0);
    EXPECT_EQ(stops.stops[1].color, 0x00FF00FFu);
    EXPECT_EQ(stops.stops[1].offset, 0.5);
    EXPECT_FALSE(stops.stopsWellFormed);
    // Three inputs that each spoil the flag on their own: a count given as text, a negative count,
    // and a stop whose colour is a negative integer although its offset is good.
    EXPECT_FALSE(ParseGradientSettings({TextProviderSetting(L"stopCount", L"2")}).stopsWellFormed);
    EXPECT_FALSE(ParseGradientSettings({IntProviderSetting(L"stopCount", -1)}).stopsWellFormed);
    EXPECT_FALSE(ParseGradientSettings({IntProviderSetting(L"stopCount", 1), IntProviderSetting(L"stop0Color", -1),
                                        DoubleProviderSetting(L"stop0Offset", 0.5)})
                     .stopsWellFormed);
    // A count of zero is a valid way to say that there are no stops. The empty list alone
    // therefore does not mean failure; stopsWellFormed has to be read to tell the two apart.
    const auto none = ParseGradientSettings({IntProviderSetting(L"stopCount", 0)});
    EXPECT_TRUE(none.stopsWellFormed);
    EXPECT_TRUE(none.stops.empty());
}

TEST(GeneratedSourceSettingsTest, NoiseKeys)
{
    const NoiseSourceProviderFactory noise;
    using N = NoiseSourceSettings;
    ExpectPublishedList(noise, 17,
                        {L"preset",       L"width",        L"height",      L"noiseType",
                         L"channels",     L"billow",       L"ridged",      L"contour",
                         L"contourCount", L"brightness",   L"contrast",    L"colorOne",
                         L"colorTwo",     L"baseOffsetX",  L"baseOffsetY", L"baseRotation",
                         L"pixelWidth",   L"pixelHeight",  L"layers",      L"layerCombination",
                         L"exponent",     L"subScaleX",    L"subScaleY",   L"subInfluence",
                         L"subRotation",  L"subDisplaceX", L"subDisplaceY", L"domainWarpIterations",
                         L"domainWarpStrengthX", L"domainWarpStrengthY", L"speed"},
                        "2222211123366333332233333332333");
    // All the noise keys can go through the table, even the three options, because these are plain
    // integers. Their defaults 2, 0 and 1 become 3, 1 and 2, which are still accepted values.
    ExpectEveryKeyReadsItsField<N>(ParseNoiseSettings, Published(noise),
                                   {{L"preset", &N::preset},
                                    {L"width", &N::width},
                                    {L"height", &N::height},
                                    {L"noiseType", &N::noiseType},
                                    {L"channels", &N::channels},
                                    {L"billow", &N::billow},
                                    {L"ridged", &N::ridged},
                                    {L"contour", &N::contour},
                                    {L"contourCount", &N::contourCount},
                                    {L"brightness", &N::brightness},
                                    {L"contrast", &N::contrast},
                                    {L"colorOne", Colour<N>{&N::colorOne}},
                                    {L"colorTwo", Colour<N>{&N::colorTwo}},
                                    {L"baseOffsetX", &N::baseOffsetX},
                                    {L"baseOffsetY", &N::baseOffsetY},
                                    {L"baseRotation", &N::baseRotation},
                                    {L"pixelWidth", &N::pixelWidth},
                                    {L"pixelHeight", &N::pixelHeight},
                                    {L"layers", &N::layers},
                                    {L"layerCombination", &N::layerCombination},
                                    {L"exponent", &N::exponent},
                                    {L"subScaleX", &N::subScaleX},
                                    {L"subScaleY", &N::subScaleY},
                                    {L"subInfluence", &N::subInfluence},
                                    {L"subRotation", &N::subRotation},
                                    {L"subDisplaceX", &N::subDisplaceX},
                                    {L"subDisplaceY", &N::subDisplaceY},
                                    {L"domainWarpIterations", &N::domainWarpIterations},
                                    {L"domainWarpStrengthX", &N::domainWarpStrengthX},
                                    {L"domainWarpStrengthY", &N::domainWarpStrengthY},
                                    {L"speed", &N::speed}});

    // The three options keep their defaults when out of range.
    const struct
    {
        // Each row is one refused value for one option key. The refused values lie on both sides
        // of the accepted ones; layerCombination starts above zero, so 0 is refused there while it
        // is accepted for noiseType.
        const wchar_t* key;
        std::int64_t value;
        std::int32_t N::*field;
        // The parser's separate flag for this option. It is needed because the field itself falls
        // back to a valid default and so no longer shows that the input was bad.
        bool N::*recognized;
        // The parser default that must remain in the field, not a clamped value: noiseType 5 gives
        // 2, not the nearest accepted number.
        std::int32_t kept;
    } options[] = {{L"noiseType", -1, &N::noiseType, &N::noiseTypeRecognized, 2},
                   {L"noiseType", 5, &N::noiseType, &N::noiseTypeRecognized, 2},
                   {L"channels", 4, &N::channels, &N::channelsRecognized, 0},
                   {L"channels", -1, &N::channels, &N::channelsRecognized, 0},
                   {L"layerCombination", 0, &N::layerCombination, &N::layerCombinationRecognized, 1},
                   {L"layerCombination", 3, &N::layerCombination, &N::layerCombinationRecognized, 1}};
    for (const auto& option : options)
    {
        // Only the option under test is given, so every other field is at its default and cannot
        // be the reason for the refusal below.
        const N parsed = ParseNoiseSettings({IntProviderSetting(option.key, option.value)});
        EXPECT_FALSE(parsed.*(option.recognized)) << option.key << " " << option.value;
        EXPECT_EQ(parsed.*(option.field), option.kept) << option.key;
        // Parsing never fails outright; it is the validator that turns a cleared flag into an
        // error. If it looked at the field alone, the default stored there would pass. All three
        // options share one message key.
        EXPECT_EQ(ValidateNoiseSourceSettings(parsed).messageKey, L"native.de78aec8ed703051") << option.key;
    }
    // The other side of the table above: values near the refused ones must set the flag. noiseType
    // accepts 0 next to the refused -1, channels accepts 3 next to 4, and layerCombination accepts
    // 2 next to 3.
    EXPECT_TRUE(ParseNoiseSettings({IntProviderSetting(L"noiseType", 0)}).noiseTypeRecognized);
    EXPECT_TRUE(ParseNoiseSettings({IntProviderSetting(L"channels", 3)}).channelsRecognized);
    EXPECT_TRUE(ParseNoiseSettings({IntProviderSetting(L"layerCombination", 2)}).layerCombinationRecognized);
}

TEST(GeneratedSourceSettingsTest, DrawKeys)
{
    const DrawSourceProviderFactory draw;
    using D = DrawSourceSettings;
    ExpectPublishedList(draw, 18,
                        {L"width", L"height", L"drawingEnabled", L"temporaryDrawing", L"tool", L"toolColor",
                         L"toolAlpha", L"toolSize", L"showCursor", L"cursorColor", L"cursorCustomSize", L"cursorSize",
                         L"cursorHide", L"cursorHideSeconds", L"maximumUndoSteps", L"clearOnSceneTransition",
                         L"toolImagePath", L"cursorImagePath"},
                        "221126331613132155");
    // The two image paths stand in a different place here than in the published list. That is
    // harmless, since only ExpectPublishedList compares the order.
    ExpectEveryKeyReadsItsField<D>(ParseDrawSettings, Published(draw),
                                   {{L"width", &D::width},
                                    {L"height", &D::height},
                                    {L"drawingEnabled", &D::drawingEnabled},
                                    {L"temporaryDrawing", &D::temporaryDrawing},
                                    {L"tool", &D::tool},
                                    {L"toolImagePath", &D::toolImagePath},
                                    {L"toolColor", Colour<D>{&D::toolColor}},
                                    {L"toolAlpha", &D::toolAlpha},
                                    {L"toolSize", &D::toolSize},
                                    {L"showCursor", &D::showCursor},
                                    {L"cursorColor", Colour<D>{&D::cursorColor}},
                                    {L"cursorCustomSize", &D::cursorCustomSize},
                                    {L"cursorSize", &D::cursorSize},
                                    {L"cursorImagePath", &D::cursorImagePath},
                                    {L"cursorHide", &D::cursorHide},
                                    {L"cursorHideSeconds", &D::cursorHideSeconds},
                                    {L"maximumUndoSteps", &D::maximumUndoSteps},
                                    {L"clearOnSceneTransition", &D::clearOnSceneTransition}});

    const struct
    {
        // The accepted tools run from 0 to 11. The rows take both ends and the first value beyond
        // each; 12 and -1 leave the default tool 1 in place instead of being clamped to 11 or 0.
        std::int64_t tool;
        bool recognized;
        std::int32_t parsed;
    } tools[] = {{0, true, 0}, {11, true, 11}, {12, false, 1}, {-1, false, 1}};
    for (const auto& c : tools)
    {
        const D parsed = ParseDrawSettings({IntProviderSetting(L"tool", c.tool)});
        EXPECT_EQ(parsed.toolRecognized, c.recognized) << c.tool;
        EXPECT_EQ(parsed.tool, c.parsed) << c.tool;
        // With all other fields at their defaults, the tool alone decides the result, so
        // validation must succeed exactly when the tool was recognised.
        EXPECT_EQ(ValidateDrawSourceSettings(parsed).Succeeded(), c.recognized) << c.tool;
    }
    // Image paths are read as texts: an integer gives its decimal text.
    EXPECT_EQ(ParseDrawSettings({IntProviderSetting(L"cursorImagePath", 42)}).cursorImagePath, L"42");
}

TEST(GeneratedSourceSettingsTest, SceneZoomKeysAndAnchors)
{
    const SceneZoomSourceProviderFactory zoom;
    using Z = SceneZoomSourceSettings;
    ExpectPublishedList(zoom, 19,
                        {L"anchor", L"zoomEnabled", L"zoomFactor", L"wheelZoomInStep", L"wheelZoomOutStep",
                         L"wheelZoomMinimum", L"wheelZoomMaximum", L"animationInMilliseconds",
                         L"animationOutMilliseconds", L"followSpeed", L"centerCursorUntilEdge",
                         L"mouseIdleTimeoutMilliseconds", L"showCursorMarker", L"showMarkerWhenNotZoomed",
                         L"markerColor", L"markerSize", L"markerThickness"},
                        "41333332231211622");
    // Index 1 is the first entry after the provider kind. The anchor is published as words but
    // parsed into a number, here 2, which is why it is checked by hand and not listed in the table
    // below.
    EXPECT_EQ(Published(zoom)[1].textValue, L"Cursor Follow");
    const Z readBack = ParseSceneZoomSettings(Published(zoom));
    EXPECT_TRUE(readBack.anchorRecognized);
    EXPECT_EQ(readBack.anchor, 2u);
    ExpectEveryKeyReadsItsField<Z>(ParseSceneZoomSettings, Published(zoom),
                                   {{L"zoomEnabled", &Z::zoomEnabled},
                                    {L"zoomFactor", &Z::zoomFactor},
                                    {L"wheelZoomInStep", &Z::wheelZoomInStep},
                                    {L"wheelZoomOutStep", &Z::wheelZoomOutStep},
                                    {L"wheelZoomMinimum", &Z::wheelZoomMinimum},
                                    {L"wheelZoomMaximum", &Z::wheelZoomMaximum},
                                    {L"animationInMilliseconds", &Z::animationInMilliseconds},
                                    {L"animationOutMilliseconds", &Z::animationOutMilliseconds},
                                    {L"followSpeed", &Z::followSpeed},
                                    {L"centerCursorUntilEdge", &Z::centerCursorUntilEdge},
                                    {L"mouseIdleTimeoutMilliseconds", &Z::mouseIdleTimeoutMilliseconds},
                                    {L"showCursorMarker", &Z::showCursorMarker},
                                    {L"showMarkerWhenNotZoomed", &Z::showMarkerWhenNotZoomed},
                                    {L"markerColor", Colour<Z>{&Z::markerColor}},
                                    {L"markerSize", &Z::markerSize},
                                    {L"markerThickness", &Z::markerThickness}});

    const struct
    {
        const wchar_t* text;
        bool ok;
        // The number expected in the output afterwards. For refused texts this is the starting
        // value 7, which is no anchor, so the row also proves that a failed call writes nothing.
        SceneZoomAnchor anchor;
    } anchors[] = {{L"Canvas Center", true, 0}, {L"CURSOR STATIC", true, 1}, {L" cursor follow\t", true, 2},
                   {L"center", true, 0},        {L"Canvas", false, 7},       {L"cursorfollow", false, 7},
                   {L"", false, 7},             {L"  ", false, 7}};
    for (const auto& c : anchors)
    {
        // Reset for every row, since a value left from an earlier row could pass for a correct
        // result. Case and outer white space are ignored and the single word center is accepted
        // for 0, but Canvas alone and the form without its inner space are not.
        SceneZoomAnchor anchor = 7;
        EXPECT_EQ(TryParseSceneZoomAnchor(c.text, anchor), c.ok) << c.text;
        EXPECT_EQ(anchor, c.anchor) << c.text;
    }
    // An unknown word keeps the default anchor 2 and clears the flag, and validation then refuses
    // the settings because of the flag.
    const Z unknown = ParseSceneZoomSettings({TextProviderSetting(L"anchor", L"middle")});
    EXPECT_FALSE(unknown.anchorRecognized);
    EXPECT_EQ(unknown.anchor, 2u);
    EXPECT_EQ(ValidateSceneZoomSourceSettings(unknown).messageKey, L"native.ab3df5f76f185047");
    EXPECT_EQ(ParseSceneZoomSettings({TextProviderSetting(L"anchor", L"Canvas Center")}).anchor, 0u);
}

TEST(GeneratedSourceSettingsTest, DynamicBoxReadsTextsOnly)
{
    // Numbers written as integers are read as their decimal texts: "8" is the centre.
    const auto box = ParseDynamicBoxSettings({IntProviderSetting(L"fixedPoint", 8), IntProviderSetting(L"stretch", 0),
                                              IntProviderSetting(L"aspectRatio", 2),
                                              DoubleProviderSetting(L"width", 1000)});
    EXPECT_EQ(box.fixedPoint, 8);
    EXPECT_EQ(box.stretch, 0);
    EXPECT_EQ(box.aspectRatio, 2);
    EXPECT_EQ(box.width, 320.0); // no box width is read from the settings
    // The aspect ratio 2 makes the box taller than wide: 320 x 16 / 9 = 568.9, rounded to 569. The
    // height is thus computed from the fixed width of 320 and not from the 1000 given above.
    EXPECT_EQ(box.height, 569.0);

    const struct
    {
        // Case does not matter, and the two words of a corner may be joined by a hyphen, a space
        // or nothing. The number itself, written as text, works too. This is looser than the
        // gradient names and zoom anchors, where a missing inner space is refused.
        const wchar_t* text;
        std::int32_t value;
    } points[] = {{L"Top", 0},          {L"left", 1},        {L"RIGHT", 2},       {L"bottom", 3},
                  {L"top-left", 4},     {L"Top Right", 5},   {L"bottomleft", 6},  {L"bottom-right", 7},
                  {L"centre", 8},       {L"7", 7}};
    for (const auto& c : points)
    {
        const auto parsed = ParseDynamicBoxSettings({TextProviderSetting(L"fixedPoint", c.text)});
        EXPECT_TRUE(parsed.fixedPointRecognized) << c.text;
        EXPECT_EQ(parsed.fixedPoint, c.value) << c.text;
    }
    const auto fill = ParseDynamicBoxSettings({TextProviderSetting(L"stretch", L"Uniform To Fill")});
    EXPECT_EQ(fill.stretch, 2);
    // An unknown word leaves the default stretch 1 and clears the flag, as with the other options
    // in this file.
    const auto unknown = ParseDynamicBoxSettings({TextProviderSetting(L"stretch", L"zoom")});
    EXPECT_FALSE(unknown.stretchRecognized);
    EXPECT_EQ(unknown.stretch, 1);
    // An empty text counts as no choice made, not as a bad one, so the flag stays set. The zoom
    // anchor is stricter: its parser refuses an empty text.
    EXPECT_TRUE(ParseDynamicBoxSettings({TextProviderSetting(L"fixedPoint", L"")}).fixedPointRecognized);
    // The white space around the group name is removed while the space between its words stays.
    EXPECT_EQ(ParseDynamicBoxSettings({TextProviderSetting(L"group", L"  Lower Third ")}).group, L"Lower Third");

    // Box size rule, with widths and heights that are not taken from settings.
    DynamicSourceBoxSettings wide;
    // The width is clamped to 8192 before the height is derived from it: 8192 x 9 / 16 = 4608.
    // Using the unclamped 10000.4 would give about 5625.
    wide.width = 10000.4;
    wide.aspectRatio = 0;
    EXPECT_EQ(ResolveDynamicBoxDimensions(wide), (std::pair<std::uint32_t, std::uint32_t>{8192, 4608}));
    wide.aspectRatio = 2; // 8192 x 16 / 9 is clamped
    EXPECT_EQ(ResolveDynamicBoxDimensions(wide), (std::pair<std::uint32_t, std::uint32_t>{8192, 8192}));
    DynamicSourceBoxSettings free;
    // With aspect ratio 3 the height is the stored one and not derived from the width. Both are
    // rounded: 0.4 would become 0 and is raised to the minimum of 1, and 77.5 becomes 78.
    free.aspectRatio = 3;
    free.width = 0.4;
    free.height = 77.5;
    EXPECT_EQ(ResolveDynamicBoxDimensions(free), (std::pair<std::uint32_t, std::uint32_t>{1, 78}));
    // Values that are not finite cannot be rounded or clamped sensibly, so each is replaced by a
    // fixed size: 320 for the width and 180 for the height. Infinity therefore does not end up at
    // the upper limit of 8192.
    free.width = std::numeric_limits<double>::quiet_NaN();
    free.height = std::numeric_limits<double>::infinity();
    EXPECT_EQ(ResolveDynamicBoxDimensions(free), (std::pair<std::uint32_t, std::uint32_t>{320, 180}));
    free.aspectRatio = 9; // outside the table: the stored height
    // The width is still NaN from the step above, which is why 320 is expected again next to the
    // stored height of 100.
    free.height = 100;
    EXPECT_EQ(ResolveDynamicBoxDimensions(free), (std::pair<std::uint32_t, std::uint32_t>{320, 100}));

    // The dynamic text's text part takes the box size whatever its own settings say.
    const auto text = ParseDynamicTextSettings({TextProviderSetting(L"aspectRatio", L"square"),
                                                IntProviderSetting(L"width", 50), BoolProviderSetting(L"wrap", false),
                                                BoolProviderSetting(L"customTextExtentsWrap", false),
                                                PathProviderSetting(L"filePath", L"/tmp/a.txt")});
    // The box is 320 wide, and the square ratio makes it 320 high as well. The given width of 50
    // has no effect, and the custom extents are set to the same size.
    EXPECT_EQ(text.text.width, 320u);
    EXPECT_EQ(text.text.height, 320u);
    EXPECT_EQ(text.text.customWidth, 320.0);
    EXPECT_EQ(text.text.customHeight, 320.0);
    // Both wrap flags were given as false and must still come out true, because the text has to
    // stay inside the box.
    EXPECT_TRUE(text.text.wrap);
    EXPECT_TRUE(text.text.customTextExtentsWrap);
    // A filePath in the settings does not reach the text part, even though the same key is read by
    // the plain text parser.
    EXPECT_TRUE(text.text.filePath.empty());
}

TEST(GeneratedSourceSettingsTest, DynamicMediaImageSide)
{
    // This list comes from a free function and not from a factory, so it has no provider kind at
    // the front. The loop below therefore starts with the first entry and KeysAfterKind, which
    // skips one, cannot be used.
    const SourceProviderSettings defaults = DynamicMediaImageDefaults();
    std::vector<std::wstring> keys;
    std::string kinds;
    for (const auto& setting : defaults)
    {
        keys.push_back(setting.key);
        kinds.push_back(static_cast<char>('0' + static_cast<int>(setting.kind)));
    }
    EXPECT_EQ(keys, (std::vector<std::wstring>{L"imageFilePath", L"mediaKind", L"unloadWhenNotShowing",
                                               L"imageApplyAlphaInLinearSpace", L"group", L"fixedPoint", L"stretch",
                                               L"aspectRatio"}));
    // The last four entries, the group and the box options, are published as texts, in line with
    // the box parser reading its options as texts.
    EXPECT_EQ(kinds, "54114444");
    EXPECT_EQ(defaults[1].textValue, L"None");
    EXPECT_TRUE(ValidateDynamicMediaImageProviderSettings(defaults).Succeeded());

    // The folder and the file must exist before the cases are checked, since validation looks at
    // the path on disk. The folder itself also serves as a path that exists but is not a file.
    ScratchFolder folder;
    WritePngHeader(folder.Path() / "a.png", 4, 4);
    const struct
    {
        SourceProviderSettings settings;
        // 0 is success, 1 a refused setting and 4 a file that was not found. A path to a folder
        // gives 1 and a missing file gives 4, so callers can tell them apart. Rows without an
        // image path get past the image check, unlike in the plain image source, where an empty
        // path is refused.
        OrvexRuntimeStatusCode code;
        const wchar_t* key;
    } cases[] = {
        {{PathProviderSetting(L"imageFilePath", (folder.Path() / "a.png").wstring())}, 0, L""},
        {{PathProviderSetting(L"imageFilePath", folder.Path().wstring())}, 1, L"native.6c62a4838e427197"},
        {{TextProviderSetting(L"fixedPoint", L"middle")}, 1, L"native.ada227ae325d1ed2"},
        {{TextProviderSetting(L"stretch", L"zoom")}, 1, L"native.7b0b20d590e8db3e"},
        {{TextProviderSetting(L"aspectRatio", L"4")}, 1, L"native.2d542df7b44e5cd0"},
        {{TextProviderSetting(L"contentTransition", L" trn_slide ")}, 0, L""},
        {{TextProviderSetting(L"contentTransition", L"\t")}, 1, L"native.7c481471a6d1b2dc"},
        // The image check comes first.
        {{PathProviderSetting(L"imageFilePath", L"/nonexistent/a.png"), TextProviderSetting(L"stretch", L"zoom")},
         4,
         L"native.6c8f4901f85317ec"},
    };
    for (const auto& c : cases)
    {
        // The result carries one message only, so the order of the checks can be seen from
        // outside: in the last row both the path and the stretch are bad, and the path is the one
        // reported. A transition name is accepted with white space around it, but refused when it
        // is nothing but white space.
        const auto result = ValidateDynamicMediaImageProviderSettings(c.settings);
        EXPECT_EQ(result.code, c.code);
        EXPECT_EQ(result.messageKey, c.key);
    }
}

TEST(GeneratedSourceSettingsTest, TextKeys)
{
    const TextGdiSourceProviderFactory text;
    using T = TextGdiSourceSettings;
    ExpectPublishedList(text, 3,
                        {L"text",
                         L"filePath",
                         L"readFromFile",
                         L"fontFamily",
                         L"fontSize",
                         L"fontStyle",
                         L"fontWeight",
                         L"fontUnderline",
                         L"fontStrikeout",
                         L"antialiasing",
                         L"textTransform",
                         L"verticalText",
                         L"textColor",
                         L"opacity",
                         L"gradientEnabled",
                         L"gradientColor",
                         L"gradientOpacity",
                         L"gradientDirection",
                         L"backgroundColor",
                         L"backgroundOpacity",
                         L"horizontalAlignment",
                         L"verticalAlignment",
                         L"outlineEnabled",
                         L"outlineColor",
                         L"outlineSize",
                         L"outlineOpacity",
                         L"chatlog",
                         L"chatlogLines",
                         L"customTextExtentsEnabled",
                         L"customWidth",
                         L"customHeight",
                         L"customTextExtentsWrap",
                         L"autoShrink",
                         L"textType",
                         L"textTimerFormat",
                         L"textTimerCustomFormat",
                         L"textDateTimeFormat",
                         L"textDateTimeCustomFormat",
                         L"textDateTimeTimeZoneId",
                         L"timerStartSeconds",
                         L"timerDurationSeconds",
                         L"width",
                         L"height",
                         L"wrap"},
                        "45143441114163163363441633121331144444433221");
    const SourceProviderSettings published = Published(text);
    const T readBack = ParseTextSettings(published);
    // These four settings are published as words, so the parser has to recognise its own published
    // defaults. One unknown word among them would make the default text source fail validation.
    EXPECT_TRUE(readBack.textTransformRecognized && readBack.horizontalAlignmentRecognized &&
                readBack.verticalAlignmentRecognized && readBack.textTypeRecognized);
    EXPECT_EQ(readBack.textType, Core::Text::RenderTextMode::PlainText);
    EXPECT_EQ(published[1].textValue, L"Text"); // published, though the parser's default is empty
    EXPECT_EQ(ParseTextSettings(published).text, L"Text");
    // The text may also arrive as a path setting, as with the other text keys.
    EXPECT_EQ(ParseTextSettings({PathProviderSetting(L"text", L"Hello")}).text, L"Hello");
    // Five keys are missing from the table: text, whose published value differs from the parser
    // default, and textTransform, the two alignments and textType, whose words are turned into
    // numbers or an enum value. They are checked before and after it.
    ExpectEveryKeyReadsItsField<T>(ParseTextSettings, published,
                                   {{L"filePath", &T::filePath},
                                    {L"readFromFile", &T::readFromFile},
                                    {L"fontFamily", &T::fontFamily},
                                    {L"fontSize", &T::fontSize},
                                    {L"fontStyle", &T::fontStyle},
                                    {L"fontWeight", &T::fontWeight},
                                    {L"fontUnderline", &T::fontUnderline},
                                    {L"fontStrikeout", &T::fontStrikeout},
                                    {L"antialiasing", &T::antialiasing},
                                    {L"verticalText", &T::verticalText},
                                    {L"textColor", Colour<T>{&T::textColor}},
                                    {L"opacity", &T::opacity},
                                    {L"gradientEnabled", &T::gradientEnabled},
                                    {L"gradientColor", Colour<T>{&T::gradientColor}},
                                    {L"gradientOpacity", &T::gradientOpacity},
                                    {L"gradientDirection", &T::gradientDirection},
                                    {L"backgroundColor", Colour<T>{&T::backgroundColor}},
                                    {L"backgroundOpacity", &T::backgroundOpacity},
                                    {L"outlineEnabled", &T::outlineEnabled},
                                    {L"outlineColor", Colour<T>{&T::outlineColor}},
                                    {L"outlineSize", &T::outlineSize},
                                    {L"outlineOpacity", &T::outlineOpacity},
                                    {L"chatlog", &T::chatlog},
                                    {L"chatlogLines", &T::chatlogLines},
                                    {L"customTextExtentsEnabled", &T::customTextExtentsEnabled},
                                    {L"customWidth", &T::customWidth},
                                    {L"customHeight", &T::customHeight},
                                    {L"customTextExtentsWrap", &T::customTextExtentsWrap},
                                    {L"autoShrink", &T::autoShrink},
                                    {L"textTimerFormat", &T::textTimerFormat},
                                    {L"textTimerCustomFormat", &T::textTimerCustomFormat},
                                    {L"textDateTimeFormat", &T::textDateTimeFormat},
                                    {L"textDateTimeCustomFormat", &T::textDateTimeCustomFormat},
                                    {L"textDateTimeTimeZoneId", &T::textDateTimeTimeZoneId},
                                    {L"timerStartSeconds", &T::timerStartSeconds},
                                    {L"timerDurationSeconds", &T::timerDurationSeconds},
                                    {L"width", &T::width},
                                    {L"height", &T::height},
                                    {L"wrap", &T::wrap}});

    // The option words, each in its own field.
    const struct
    {
        const wchar_t* key;
        const wchar_t* text;
        std::uint32_t T::*field;
        bool T::*recognized;
        // Zero has a double meaning in this table: it is the fallback value and it also marks the
        // row as refused, because the loop derives the expected flag from value != 0. A recognised
        // word that maps to 0 cannot be added as a row without changing that check.
        std::uint32_t value;
    } options[] = {
        {L"textTransform", L"LOWER", &T::textTransform, &T::textTransformRecognized, 2},
        {L"textTransform", L"Title Case", &T::textTransform, &T::textTransformRecognized, 0},
        {L"textTransform", L" start case ", &T::textTransform, &T::textTransformRecognized, 3},
        {L"horizontalAlignment", L"Centre", &T::horizontalAlignment, &T::horizontalAlignmentRecognized, 1},
        {L"horizontalAlignment", L"2", &T::horizontalAlignment, &T::horizontalAlignmentRecognized, 2},
        {L"horizontalAlignment", L"bottom", &T::horizontalAlignment, &T::horizontalAlignmentRecognized, 0},
        {L"verticalAlignment", L"Bottom", &T::verticalAlignment, &T::verticalAlignmentRecognized, 2},
        {L"verticalAlignment", L"right", &T::verticalAlignment, &T::verticalAlignmentRecognized, 0},
    };
    for (const auto& c : options)
    {
        // Each alignment knows only the words of its own axis: bottom is refused horizontally and
        // right vertically, and both leave 0. The number written as text, here 2, is accepted as
        // well.
        const T parsed = ParseTextSettings({TextProviderSetting(c.key, c.text)});
        EXPECT_EQ(parsed.*(c.field), c.value) << c.key;
        EXPECT_EQ(parsed.*(c.recognized), c.value != 0) << c.key;
    }
    // Custom extents replace the box and the wrap flag.
    const T custom = ParseTextSettings({BoolProviderSetting(L"customTextExtentsEnabled", true),
                                        IntProviderSetting(L"customWidth", 300), DoubleProviderSetting(L"customHeight", 50.5),
                                        IntProviderSetting(L"width", 900), BoolProviderSetting(L"wrap", false)});
    EXPECT_EQ(custom.width, 300u);
    EXPECT_EQ(custom.height, 51u);
    EXPECT_TRUE(custom.wrap);
    // The words of the type may be joined by underscores.
    EXPECT_EQ(ParseTextSettings({TextProviderSetting(L"textType", L"stop_watch_timer")}).textType,
              Core::Text::RenderTextMode::Stopwatch);
    // An unknown type falls back to plain text, so the flag is the only sign that something was
    // wrong with the input.
    const T badType = ParseTextSettings({TextProviderSetting(L"textType", L"clock")});
    EXPECT_FALSE(badType.textTypeRecognized);
    EXPECT_EQ(badType.textType, Core::Text::RenderTextMode::PlainText);
}

TEST(GeneratedSourceSettingsTest, ImageSettingsAndProbe)
{
    // When a key occurs twice, the first entry that can be read wins. The integer 12 is readable
    // as the text 12, so the real path after it is not used.
    EXPECT_EQ(ParseImageSettings({IntProviderSetting(L"filePath", 12), PathProviderSetting(L"filePath", L"/a.png")})
                  .filePath,
              L"12");
    // The first entry for this key is a text, which does not decide a Boolean field. The real
    // Boolean after it does, so the result is true and not the false that the word spells.
    const auto flags = ParseImageSettings({TextProviderSetting(L"unloadWhenNotShowing", L"false"),
                                           BoolProviderSetting(L"unloadWhenNotShowing", true),
                                           BoolProviderSetting(L"applyAlphaInLinearSpace", true)});
    EXPECT_TRUE(flags.unloadWhenNotShowing);
    EXPECT_TRUE(flags.applyAlphaInLinearSpace);
    // Integers are turned into text but doubles are not, so the path stays empty here.
    EXPECT_FALSE(ParseImageSettings({DoubleProviderSetting(L"filePath", 1)}).filePath.size());

    ScratchFolder folder;
    WritePngHeader(folder.Path() / "b.png", 64, 48);
    // One probe object is used for both calls on purpose: the second call has to clear the 64 and
    // 48 left by the first.
    ImageSourceFileProbe probe;
    // An ASSERT, because without a first probe that worked the zeros checked further down would
    // prove nothing.
    ASSERT_TRUE(ProbeImageSourceFile((folder.Path() / "b.png").wstring(), probe).Succeeded());
    EXPECT_EQ(probe.width, 64u);
    EXPECT_EQ(probe.height, 48u);
    // A failed probe leaves nothing of an earlier one behind.
    EXPECT_EQ(ProbeImageSourceFile((folder.Path() / "none.png").wstring(), probe).code, Media::MediaErrorCode::NotFound);
    EXPECT_EQ(probe.width, 0u);
    EXPECT_EQ(probe.height, 0u);

    const ImageSourceProviderFactory factory;
    Runtime::Providers::SourceProviderCreateContext context;
    context.source.source_type_value = static_cast<std::uint32_t>(Core::SourceType::Image);
    // The same three cases in turn through the factory: a folder, a missing file and a real image.
    // Only the settings change between them, so the differing codes 1, 4 and success come from the
    // path alone.
    context.settings = {PathProviderSetting(L"filePath", folder.Path().wstring())};
    const auto directory = factory.ValidateSettings(context);
    EXPECT_EQ(directory.code, 1u);
    EXPECT_EQ(directory.message, L"Image source path is not a file.");
    context.settings = {PathProviderSetting(L"filePath", (folder.Path() / "none.png").wstring())};
    EXPECT_EQ(factory.ValidateSettings(context).code, 4u);
    context.settings = {PathProviderSetting(L"filePath", (folder.Path() / "b.png").wstring())};
    EXPECT_TRUE(factory.ValidateSettings(context).Succeeded());
}

// Each factory describes, checks and creates its own kind.
TEST(GeneratedSourceSettingsTest, FactoriesUseTheirKindsRules)
{
    const struct
    {
        // Held through the common interface so that one loop can drive all the kinds.
        std::shared_ptr<Runtime::Providers::ISourceProviderFactory> factory;
        const wchar_t* providerKey;
        Core::SourceType type;
        // One setting that breaks one rule of this kind, with everything else left at its default.
        // Four rows use the same width of 0 and expect four different message keys, so a factory
        // that used another kind's rules would be found out.
        SourceProviderSetting refused;
        const wchar_t* key;
    } cases[] = {
        {std::make_shared<ImageSourceProviderFactory>(), L"Image", Core::SourceType::Image,
         PathProviderSetting(L"filePath", L""), L"native.994827e697f1ebdb"},
        {std::make_shared<TextGdiSourceProviderFactory>(), L"TextGdi", Core::SourceType::TextGdi,
         DoubleProviderSetting(L"fontSize", 501), L"native.3e1e2ec074f7febe"},
        {std::make_shared<DynamicTextSourceProviderFactory>(), L"DynamicText", Core::SourceType::DynamicText,
         TextProviderSetting(L"stretch", L"zoom"), L"native.687489527b1bdadc"},
        {std::make_shared<SolidSourceProviderFactory>(), L"Solid", Core::SourceType::Solid,
         IntProviderSetting(L"width", 0), L"native.6e9a1f50c0e30b1c"},
        {std::make_shared<GradientSourceProviderFactory>(), L"Gradient", Core::SourceType::Gradient,
         IntProviderSetting(L"width", 0), L"native.d4204be62f741372"},
        {std::make_shared<NoiseSourceProviderFactory>(), L"Noise", Core::SourceType::Noise,
         IntProviderSetting(L"width", 0), L"native.ce161ef290e7ec0f"},
        {std::make_shared<DrawSourceProviderFactory>(), L"Draw", Core::SourceType::Draw,
         IntProviderSetting(L"width", 0), L"native.4fd27e8ebb4a4998"},
        {std::make_shared<SceneZoomSourceProviderFactory>(), L"SceneZoom", Core::SourceType::SceneZoom,
         DoubleProviderSetting(L"zoomFactor", 9), L"native.d43db29aa85a93a3"},
    };
    for (const auto& c : cases)
    {
        const auto entry = c.factory->DescribeProvider();
        EXPECT_EQ(entry.providerKey, c.providerKey);
        EXPECT_EQ(entry.sourceTypeValue, static_cast<std::uint32_t>(c.type));

        Runtime::Providers::SourceProviderCreateContext context;
        context.source.id = L"s";
        context.source.provider_key = c.providerKey;
        context.source.source_type_value = static_cast<std::uint32_t>(c.type);
        context.settings = {c.refused};
        // The published defaults pass, except the image's empty file path.
        context.settings = entry.defaultSettings;
        const auto published = c.factory->ValidateSettings(context);
        // The image source has no usable default path, so its published settings fail with the
        // same key as the refused row in the table. A new kind whose defaults are incomplete would
        // need an exception here too.
        if (c.type == Core::SourceType::Image)
        {
            EXPECT_EQ(published.messageKey, L"native.994827e697f1ebdb");
        }
        else
        {
            EXPECT_TRUE(published.Succeeded()) << entry.sourceTypeValue;
        }
        // These settings stay in the context for the CreateProvider call below, which is why the
        // instance later reports the same key.
        context.settings = {c.refused};
        const auto refused = c.factory->ValidateSettings(context);
        EXPECT_EQ(refused.code, 1u) << entry.sourceTypeName;
        EXPECT_EQ(refused.messageKey, c.key);

        // Creating does not check; the instance refuses the settings when shown.
        const auto instance = c.factory->CreateProvider(context);
        // Stops the test before the instance is used through a null pointer.
        ASSERT_NE(instance, nullptr);
        EXPECT_EQ(instance->DescribeSourceProvider().sourceTypeValue, static_cast<std::uint32_t>(c.type));
        EXPECT_EQ(instance->DescribeSourceProvider().capabilities, 17u);
        EXPECT_EQ(instance->Show().messageKey, c.key);
        // This must follow Show: it is the refused Show that puts the instance into the failed
        // state.
        EXPECT_EQ(instance->Health().state, Runtime::Providers::SourceProviderHealthState::Failed);
    }
}

} // namespace
