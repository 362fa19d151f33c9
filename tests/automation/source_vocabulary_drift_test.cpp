// The automation library keeps the settings vocabulary of the source kinds itself; the
// runtime's own records must agree with it, member by member, so neither can drift.

#include "automation/src/sources/SourceVocabulary.h"

#include "runtime/browser/BrowserSourceSettings.h"
#include "runtime/media/sources/BasicSourceSettings.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace
{

using namespace Orvex::Native::Automation;
namespace Sources = Orvex::Native::Media::Sources;

using Initials = std::map<std::string, double>;

void ExpectInitials(SourceType type, const Initials& record)
{
    const SourceVocabulary* vocabulary = FindSourceVocabulary(type);
    ASSERT_NE(vocabulary, nullptr) << Value(type);
    Initials tabled;
    for (const SettingMember& member : vocabulary->members)
    {
        tabled.emplace(member.key, member.initial);
    }
    EXPECT_EQ(tabled.size(), vocabulary->members.size()) << "a key is tabled twice for " << Value(type);
    EXPECT_EQ(tabled, record) << Value(type);
}

TEST(SourceVocabularyDrift, GeneratedAndImageRecordsMatchTheRuntime)
{
    const Sources::SolidSourceSettings solid;
    ExpectInitials(SourceType::Solid, {{"color", solid.color}, {"width", solid.width}, {"height", solid.height}});

    const Sources::GradientSourceSettings g;
    ExpectInitials(SourceType::Gradient,
                   {{"startColor", g.startColor}, {"endColor", g.endColor}, {"width", g.width}, {"height", g.height},
                    {"opacity", g.opacity}, {"angleDegrees", g.angleDegrees}, {"startOffset", g.startOffset},
                    {"endOffset", g.endOffset}, {"centerX", g.centerX}, {"centerY", g.centerY},
                    {"radiusX", g.radiusX}, {"radiusY", g.radiusY}, {"smoothness", g.smoothness}});

    const Sources::NoiseSourceSettings n;
    ExpectInitials(SourceType::Noise,
                   {{"preset", n.preset}, {"width", n.width}, {"height", n.height}, {"noiseType", n.noiseType},
                    {"channels", n.channels}, {"billow", n.billow}, {"ridged", n.ridged}, {"contour", n.contour},
                    {"contourCount", n.contourCount}, {"brightness", n.brightness}, {"contrast", n.contrast},
                    {"colorOne", n.colorOne}, {"colorTwo", n.colorTwo}, {"baseOffsetX", n.baseOffsetX},
                    {"baseOffsetY", n.baseOffsetY}, {"baseRotation", n.baseRotation}, {"pixelWidth", n.pixelWidth},
                    {"pixelHeight", n.pixelHeight}, {"layers", n.layers}, {"layerCombination", n.layerCombination},
                    {"exponent", n.exponent}, {"subScaleX", n.subScaleX}, {"subScaleY", n.subScaleY},
                    {"subInfluence", n.subInfluence}, {"subRotation", n.subRotation},
                    {"subDisplaceX", n.subDisplaceX}, {"subDisplaceY", n.subDisplaceY},
                    {"domainWarpIterations", n.domainWarpIterations},
                    {"domainWarpStrengthX", n.domainWarpStrengthX},
                    {"domainWarpStrengthY", n.domainWarpStrengthY}, {"speed", n.speed}});

    const Sources::DrawSourceSettings d;
    ExpectInitials(SourceType::Draw,
                   {{"width", d.width}, {"height", d.height}, {"drawingEnabled", d.drawingEnabled},
                    {"temporaryDrawing", d.temporaryDrawing}, {"tool", d.tool}, {"toolColor", d.toolColor},
                    {"toolAlpha", d.toolAlpha}, {"toolSize", d.toolSize}, {"showCursor", d.showCursor},
                    {"cursorColor", d.cursorColor}, {"cursorCustomSize", d.cursorCustomSize},
                    {"cursorSize", d.cursorSize}, {"cursorHide", d.cursorHide},
                    {"cursorHideSeconds", d.cursorHideSeconds}, {"maximumUndoSteps", d.maximumUndoSteps},
                    {"clearOnSceneTransition", d.clearOnSceneTransition}});

    const Sources::SceneZoomSourceSettings z;
    ExpectInitials(SourceType::SceneZoom,
                   {{"zoomEnabled", z.zoomEnabled}, {"zoomFactor", z.zoomFactor},
                    {"wheelZoomInStep", z.wheelZoomInStep}, {"wheelZoomOutStep", z.wheelZoomOutStep},
                    {"wheelZoomMinimum", z.wheelZoomMinimum}, {"wheelZoomMaximum", z.wheelZoomMaximum},
                    {"animationInMilliseconds", z.animationInMilliseconds},
                    {"animationOutMilliseconds", z.animationOutMilliseconds}, {"followSpeed", z.followSpeed},
                    {"centerCursorUntilEdge", z.centerCursorUntilEdge},
                    {"mouseIdleTimeoutMilliseconds", z.mouseIdleTimeoutMilliseconds},
                    {"showCursorMarker", z.showCursorMarker}, {"showMarkerWhenNotZoomed", z.showMarkerWhenNotZoomed},
                    {"markerColor", z.markerColor}, {"markerSize", z.markerSize},
                    {"markerThickness", z.markerThickness}});
    // The runtime's anchor 2 is the tabled third anchor, "Cursor Follow".
    EXPECT_EQ(SceneZoomAnchorChoice().options[z.anchor].value, L"Cursor Follow");

    const Sources::ImageSourceSettings image;
    ExpectInitials(SourceType::Image, {{"unloadWhenNotShowing", image.unloadWhenNotShowing},
                                       {"applyAlphaInLinearSpace", image.applyAlphaInLinearSpace}});
}

TEST(SourceVocabularyDrift, BrowserDefaultPageIsTheRuntimes)
{
    EXPECT_EQ(kBrowserDefaultUrl, Orvex::Native::Browser::kBrowserDefaultUrl);
    EXPECT_EQ(Orvex::Native::Browser::BrowserSourceSettings{}.url, kBrowserDefaultUrl);
}

TEST(SourceVocabularyDrift, InitialValuesLieInsideTheirBounds)
{
    for (std::uint32_t value = 0; value <= 90; ++value)
    {
        const SourceVocabulary* vocabulary = FindSourceVocabulary(static_cast<SourceType>(value));
        if (vocabulary == nullptr || GeneratedSourceVocabulary(static_cast<SourceType>(value)) == nullptr)
        {
            continue;
        }
        for (const SettingMember& member : vocabulary->members)
        {
            EXPECT_LE(member.minimum, member.initial) << value << " " << member.key;
            EXPECT_GE(member.maximum, member.initial) << value << " " << member.key;
        }
    }
}

} // namespace
