/*
 * Checks the annotation model by itself, with no editor surface, store or runtime involved. Four
 * areas are covered: which item geometry is accepted, which properties an effect kind starts with,
 * how an effect number is held in range, and how new layers and effects are named. Limits and
 * names are mostly laid out as tables and run through one loop. The effect tests build an effect
 * with EffectOf and then alter it through Property, whose reference writes into that effect, so a
 * later NormalizeEffectNumber call sees the changed partner value. The tests share no state.
 */
#include "tools/src/ImageAnnotationModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <set>

namespace
{

using namespace Orvex::Native::Tools::Media;
using Kind = ImageAnnotationEffectKind;

// Fills just the kind and its default properties. Identifier, name and the remaining fields keep
// their member defaults, because the range rules tested here look at the properties.
ImageAnnotationEffect EffectOf(Kind kind)
{
    ImageAnnotationEffect effect;
    effect.Kind = kind;
    effect.Properties = ImageAnnotationTool::DefaultEffectProperties(kind);
    return effect;
}

// Returns a reference into the effect's own list, so a test can assign through it and change what
// the model sees. Assigning the result to an auto variable makes a detached copy instead. An
// unknown key throws, which fails the test at once rather than letting it go on with a made-up
// property.
ImageAnnotationEffectProperty& Property(ImageAnnotationEffect& effect, std::wstring_view key)
{
    for (auto& property : effect.Properties)
    {
        if (property.Key == key)
        {
            return property;
        }
    }
    throw std::out_of_range("no such property");
}

TEST(ImageAnnotationModel, NewItemsAndLayersCarryTheirDefaults)
{
    const ImageAnnotationItem item;
    EXPECT_EQ(item.Kind, ImageAnnotationKind::Highlight);
    EXPECT_EQ(item.Color, 0xFFF59E0Bu);
    EXPECT_EQ(item.BorderColor, 0xFFF59E0Bu);
    EXPECT_EQ(item.Thickness, 4.0);
    EXPECT_EQ(item.FontFamily, L"Segoe UI");
    EXPECT_EQ(item.FontSize, 40.0);
    EXPECT_EQ(item.FontWeight, 400u);
    // The geometry test below relies on this: it changes one field of a default item per case, so
    // a refusal there can be blamed on that field.
    EXPECT_TRUE(ImageAnnotationTool::HasValidGeometry(item));
    const ImageAnnotationLayer layer;
    EXPECT_TRUE(layer.Visible);
    EXPECT_FALSE(layer.Locked);
    EXPECT_EQ(layer.Opacity, 1.0);
}

TEST(ImageAnnotationModel, GeometryMustBeFiniteWithinItsRanges)
{
    const double infinity = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        const char* name;
        std::function<void(ImageAnnotationItem&)> change;
        bool valid;
    };
    // Limits come in pairs on both sides of the edge: weight 99 is refused and 100 accepted, 900
    // accepted and 901 refused, and flags pass up to 7 (4 + 2 + 1) but not 8. Negative coordinates
    // and rotation are valid, and an unsupported kind is no geometry error.
    const Case cases[] = {
        {"weight 99", [](auto& i) { i.FontWeight = 99; }, false},
        {"weight 100", [](auto& i) { i.FontWeight = 100; }, true},
        {"weight 900", [](auto& i) { i.FontWeight = 900; }, true},
        {"weight 901", [](auto& i) { i.FontWeight = 901; }, false},
        {"flags 7", [](auto& i) { i.FontFlags = 7; }, true},
        {"flags 8", [](auto& i) { i.FontFlags = 8; }, false},
        {"negative thickness", [](auto& i) { i.Thickness = -0.5; }, false},
        {"infinite thickness", [=](auto& i) { i.Thickness = infinity; }, false},
        {"negative font size", [](auto& i) { i.FontSize = -1; }, false},
        {"infinite opacity", [=](auto& i) { i.Opacity = infinity; }, false},
        {"nan rotation", [=](auto& i) { i.Rotation = nan; }, false},
        {"negative rotation", [](auto& i) { i.Rotation = -170; }, true},
        {"infinite end", [=](auto& i) { i.EndY = -infinity; }, false},
        {"nan start", [=](auto& i) { i.StartX = nan; }, false},
        {"negative coordinates", [](auto& i) { i.StartX = i.StartY = i.EndX = i.EndY = -40; }, true},
        {"nan point",
         [=](auto& i) {
             // The item keeps its default Highlight kind, so a bad point is refused even on an
             // item that is not a pencil stroke.
             i.Points = {{1, 2}, {3, nan}};
         },
         false},
        {"finite points",
         [](auto& i) {
             i.Points = {{1, 2}, {-3, 4}};
         },
         true},
        {"unsupported kind", [](auto& i) { i.Kind = ImageAnnotationKind::Unsupported; }, true},
    };
    for (const auto& c : cases)
    {
        // A fresh item per case keeps one change from leaking into the next.
        ImageAnnotationItem item;
        c.change(item);
        EXPECT_EQ(ImageAnnotationTool::HasValidGeometry(item), c.valid) << c.name;
    }
}

TEST(ImageAnnotationModel, EveryKindHasItsNameAndProperties)
{
    struct Case
    {
        Kind kind;
        std::wstring_view name;
        std::vector<std::wstring_view> keys;
    };
    // The last two rows use the values 0 and 13, which belong to no named kind. They must give the
    // fallback name "Effect" and an empty property list instead of failing.
    const Case cases[] = {
        {Kind::RemoveBackground, L"Remove BG", {L"sensitivity", L"feather", L"cleanup", L"despill"}},
        {Kind::ColorCorrection,
         L"Color Correction",
         {L"exposure", L"brightness", L"contrast", L"highlights", L"shadows", L"saturation", L"vibrance",
          L"temperature", L"tint", L"gamma"}},
        {Kind::Levels, L"Levels", {L"black", L"white", L"gamma"}},
        {Kind::Sharpen, L"Sharpen", {L"amount", L"threshold"}},
        {Kind::ColorOverlay, L"Color Overlay", {L"color", L"opacity"}},
        {Kind::Stroke, L"Stroke", {L"color", L"size", L"opacity"}},
        {Kind::Shadow, L"Shadow", {L"color", L"opacity", L"angle", L"distance", L"blur", L"spread"}},
        {Kind::Glow, L"Glow", {L"color", L"opacity", L"size", L"intensity", L"threshold"}},
        {Kind::Blur, L"Blur", {L"radius"}},
        {Kind::Vignette, L"Vignette", {L"color", L"strength", L"radius", L"softness"}},
        {Kind::Crop, L"Crop", {L"left", L"top", L"right", L"bottom"}},
        {Kind::Corner, L"Corner", {L"radius", L"softness"}},
        {static_cast<Kind>(0), L"Effect", {}},
        {static_cast<Kind>(13), L"Effect", {}},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(ImageAnnotationTool::EffectKindDisplayName(c.kind), c.name);
        const auto properties = ImageAnnotationTool::DefaultEffectProperties(c.kind);
        // These views can point into the strings of properties, so that list is held in a local
        // and walked by reference until the comparison is done.
        std::vector<std::wstring_view> keys;
        for (const auto& property : properties)
        {
            keys.push_back(property.Key);
            EXPECT_FALSE(property.Label.empty());
            // A colour property leaves its numeric range at the neutral 0 to 1 with step 1, while
            // a numeric one leaves its colour at opaque white.
            if (property.Kind == ImageAnnotationEffectPropertyKind::Color)
            {
                EXPECT_EQ(property.ColorValue, property.DefaultColor);
                EXPECT_EQ(property.Minimum, 0.0);
                EXPECT_EQ(property.Maximum, 1.0);
                EXPECT_EQ(property.Step, 1.0);
            }
            else
            {
                EXPECT_EQ(property.Value, property.DefaultValue);
                EXPECT_EQ(property.ColorValue, 0xFFFFFFFFu);
                EXPECT_GE(property.Value, property.Minimum) << std::wstring(property.Key);
                EXPECT_LE(property.Value, property.Maximum) << std::wstring(property.Key);
            }
        }
        // Comparing vectors checks the order of the keys as well as their presence.
        EXPECT_EQ(keys, c.keys) << std::wstring(c.name);
    }

    auto overlay = EffectOf(Kind::ColorOverlay);
    EXPECT_EQ(Property(overlay, L"color").ColorValue, 0x663B82F6u);
    auto glow = EffectOf(Kind::Glow);
    EXPECT_EQ(Property(glow, L"color").DefaultColor, 0xBFFFFFFFu);
    auto corner = EffectOf(Kind::Corner);
    EXPECT_EQ(Property(corner, L"softness").Value, 1.5);
    EXPECT_EQ(Property(corner, L"softness").Step, 0.5);
    auto correction = EffectOf(Kind::ColorCorrection);
    EXPECT_EQ(Property(correction, L"exposure").Minimum, -2.0);
    EXPECT_EQ(Property(correction, L"gamma").Minimum, 0.1);
}

TEST(ImageAnnotationModel, EffectNumbersStayInTheirRangeAndLeaveRoomForTheirPartner)
{
    auto levels = EffectOf(Kind::Levels);
    // Both are copies taken before any change. They supply the range of the property being set,
    // while the partner's current value is read from the effect passed along.
    const auto black = Property(levels, L"black");
    const auto white = Property(levels, L"white");
    EXPECT_EQ(ImageAnnotationTool::NormalizeEffectNumber(levels, black, 300), 254.0);
    Property(levels, L"white").Value = 100;
    // Black must stay one below white: with white at 100, a request for 300 ends at 99. In the
    // other direction, black at 40 lifts a white of 0 to 41.
    EXPECT_EQ(ImageAnnotationTool::NormalizeEffectNumber(levels, black, 300), 99.0);
    Property(levels, L"black").Value = 40;
    EXPECT_EQ(ImageAnnotationTool::NormalizeEffectNumber(levels, white, 0), 41.0);
    // A partner that is missing leaves its default room.
    ImageAnnotationEffect blackOnly{L"effect-1", L"Levels 1", Kind::Levels, true, {black}};
    EXPECT_EQ(ImageAnnotationTool::NormalizeEffectNumber(blackOnly, black, 300), 254.0);
    ImageAnnotationEffect whiteOnly{L"effect-1", L"Levels 1", Kind::Levels, true, {white}};
    EXPECT_EQ(ImageAnnotationTool::NormalizeEffectNumber(whiteOnly, white, 0), 1.0);

    auto crop = EffectOf(Kind::Crop);
    // Opposite edges may take 95 together. Left at 60 leaves 95 - 60 = 35 for right, left at 95
    // leaves 0, and top at 30 leaves 65 for bottom.
    Property(crop, L"left").Value = 60;
    EXPECT_EQ(ImageAnnotationTool::NormalizeEffectNumber(crop, Property(crop, L"right"), 50), 35.0);
    // Top and bottom are not bound by the left edge.
    EXPECT_EQ(ImageAnnotationTool::NormalizeEffectNumber(crop, Property(crop, L"top"), 50), 50.0);
    Property(crop, L"left").Value = 95;
    EXPECT_EQ(ImageAnnotationTool::NormalizeEffectNumber(crop, Property(crop, L"right"), 50), 0.0);
    Property(crop, L"top").Value = 30;
    EXPECT_EQ(ImageAnnotationTool::NormalizeEffectNumber(crop, Property(crop, L"bottom"), 90), 65.0);

    // A computed maximum below the minimum collapses to the minimum.
    auto vignette = EffectOf(Kind::Vignette);
    // A copy again, so its reversed range does not touch the effect itself.
    auto radius = Property(vignette, L"radius");
    radius.Minimum = 10;
    radius.Maximum = 5;
    EXPECT_EQ(ImageAnnotationTool::NormalizeEffectNumber(vignette, radius, 3), 10.0);
    EXPECT_EQ(ImageAnnotationTool::NormalizeEffectNumber(vignette, radius, 7), 10.0);
    EXPECT_EQ(ImageAnnotationTool::NormalizeEffectNumber(vignette, Property(vignette, L"strength"), -4), 0.0);
    // NaN comes back as NaN instead of being clamped, so a caller has to check for it.
    EXPECT_TRUE(std::isnan(ImageAnnotationTool::NormalizeEffectNumber(vignette, Property(vignette, L"strength"),
                                                                      std::numeric_limits<double>::quiet_NaN())));
}

TEST(ImageAnnotationModel, NewLayersAndEffectsAreNamedAfterTheirKindAndCount)
{
    ImageAnnotationItem item;
    const std::pair<ImageAnnotationKind, std::wstring_view> words[] = {
        {ImageAnnotationKind::Pencil, L"Pencil 1"}, {ImageAnnotationKind::Highlight, L"Highlight 1"},
        {ImageAnnotationKind::Arrow, L"Arrow 1"},   {ImageAnnotationKind::Text, L"Text 1"},
        {ImageAnnotationKind::Image, L"Image 1"},   {ImageAnnotationKind::Unsupported, L"Layer 1"},
    };
    // The count passed in is the number already present, so 0 yields "1" and 2 yields "Arrow 3".
    // An unsupported kind falls back to the word "Layer".
    for (const auto& [kind, name] : words)
    {
        item.Kind = kind;
        EXPECT_EQ(NextImageAnnotationLayerName(item, 0), name);
    }
    item.Kind = ImageAnnotationKind::Arrow;
    EXPECT_EQ(NextImageAnnotationLayerName(item, 2), L"Arrow 3");
    EXPECT_EQ(NextImageAnnotationEffectName(Kind::Levels, 1), L"Levels 2");
    EXPECT_EQ(NextImageAnnotationEffectName(static_cast<Kind>(40), 0), L"Effect 1");
}

} // namespace
