/*
 * Plain value records that carry each basic source's settings from the parsers to the checks and
 * the renderer. They have no behaviour and enforce nothing: a value out of range stays as stored
 * until the matching Validate function refuses it. The two dynamic records are built by nesting,
 * joining an image or text record to the shared box record, so a change to a nested record reaches
 * both the plain source and its dynamic form. A number beside a Recognized flag should be relied
 * on only when that flag is true, because the checks reject the record otherwise.
 */
#pragma once

#include "foundation/format/TextFormatting.h"

#include <cstdint>
#include <string>
#include <vector>

// The parsed settings of the basic sources, as their checks and the renderer read them.
// Each field is named after the source setting it comes from; a `...Recognized` flag
// says that the text of an enumerated setting matched one of its names. Defaults are
// the published defaults of each source.
namespace Orvex::Native::Media::Sources
{

// The default empty path fails the image source's own check, but a dynamic media source accepts it
// as having no image.
struct ImageSourceSettings
{
    std::wstring filePath;
    bool unloadWhenNotShowing = false;
    bool applyAlphaInLinearSpace = false;
};

// The defaults pass the text check as they stand, since an empty file path matters only when text
// is read from a file.
struct TextGdiSourceSettings
{
    std::wstring text;
    std::wstring filePath;
    bool readFromFile = false;
    std::wstring fontFamily = L"Arial";
    double fontSize = 34.0;
    std::wstring fontStyle = L"Normal";
    std::wstring fontWeight = L"Normal";
    bool fontUnderline = false;
    bool fontStrikeout = false;
    bool antialiasing = true;
    std::uint32_t textTransform = 0; // none, upper, lower, start case
    bool textTransformRecognized = true;
    bool verticalText = false;
    std::uint32_t textColor = 0xFFFFFFFFu;
    double opacity = 100.0;
    bool gradientEnabled = false;
    std::uint32_t gradientColor = 0xFFFFFFFFu;
    double gradientOpacity = 100.0;
    // Only has to be finite, so -90 and 450 are both accepted.
    double gradientDirection = 90.0;
    std::uint32_t backgroundColor = 0x000000FFu;
    double backgroundOpacity = 0.0;
    std::uint32_t horizontalAlignment = 0; // left, center, right
    bool horizontalAlignmentRecognized = true;
    std::uint32_t verticalAlignment = 0; // top, center, bottom
    bool verticalAlignmentRecognized = true;
    bool outlineEnabled = false;
    std::uint32_t outlineColor = 0xFFFFFFFFu;
    // Must be 1 to 20 even while the outline is off.
    double outlineSize = 2.0;
    double outlineOpacity = 100.0;
    bool chatlog = false;
    // Must be 1 to 1000 even when chatlog is false.
    std::uint32_t chatlogLines = 6;
    bool customTextExtentsEnabled = false;
    // Both custom extents must be 1 to 8192 even while they are switched off.
    double customWidth = 100.0;
    double customHeight = 100.0;
    bool customTextExtentsWrap = true;
    bool autoShrink = false;
    Core::Text::RenderTextMode textType = Core::Text::RenderTextMode::PlainText;
    bool textTypeRecognized = true;
    std::wstring textTimerFormat = L"mm:ss";
    std::wstring textTimerCustomFormat = L"hh:mm:ss";
    std::wstring textDateTimeFormat = L"G";
    std::wstring textDateTimeCustomFormat = L"yyyy-MM-dd HH:mm:ss";
    std::wstring textDateTimeTimeZoneId = L"Local";
    double timerStartSeconds = 0.0;
    double timerDurationSeconds = 60.0;
    // "width" and "height" rounded, or the rounded custom extents when those are on.
    std::uint32_t width = 1920;
    std::uint32_t height = 240;
    bool wrap = true;
};

// The default size agrees with the default 16:9 ratio: 320 * 9 / 16 = 180.
struct DynamicSourceBoxSettings
{
    std::int32_t fixedPoint = 4; // top left; see the fixed point names
    bool fixedPointRecognized = true;
    std::int32_t stretch = 1; // uniform
    bool stretchRecognized = true;
    // An empty group name is refused, so a box always needs one to pass.
    std::wstring group = L"Default";
    std::int32_t aspectRatio = 0; // 16:9
    bool aspectRatioRecognized = true;
    double width = 320.0;
    double height = 180.0;
};

struct DynamicMediaImageSettings
{
    ImageSourceSettings image; // "imageFilePath", "unloadWhenNotShowing", "imageApplyAlphaInLinearSpace"
    DynamicSourceBoxSettings box;
    std::wstring contentTransition = L"trn_fade"; // trimmed
    // The transition passes only when this is true and the text is not empty.
    bool contentTransitionSelected = true;
};

struct DynamicTextSourceSettings
{
    TextGdiSourceSettings text;
    DynamicSourceBoxSettings box;
};

// The sizes are signed, but the check compares them as unsigned, so negative values are refused.
struct SolidSourceSettings
{
    std::uint32_t color = 0xFF0000FFu;
    std::int32_t width = 1920;
    std::int32_t height = 1080;
};

using GradientSourceKind = std::uint32_t;

struct GradientSourceStop
{
    std::uint32_t color = 0;
    double offset = 0.0;
};

struct GradientSourceSettings
{
    GradientSourceKind kind = 0;
    bool kindRecognized = true;
    bool stopsWellFormed = true;
    std::uint32_t startColor = 0x1E3A8AFFu;
    std::uint32_t endColor = 0x000000FFu;
    std::int32_t width = 1920;
    std::int32_t height = 1080;
    double opacity = 100.0;
    double angleDegrees = 90.0;
    double startOffset = 0.0;
    // Must exceed startOffset by more than 0.000001, with both inside 0 to 1.
    double endOffset = 1.0;
    double centerX = 50.0;
    double centerY = 50.0;
    double radiusX = 50.0;
    double radiusY = 50.0;
    double smoothness = 100.0;
    // Holds only the stops between the two ends; startColor and endColor are kept apart. The check
    // allows at most 16.
    std::vector<GradientSourceStop> stops;
};

struct NoiseSourceSettings
{
    // Has no Recognized flag, so the 0 to 10 range check is its only guard.
    std::int32_t preset = 0;
    std::int32_t width = 1920;
    std::int32_t height = 1080;
    std::int32_t noiseType = 2;
    bool noiseTypeRecognized = true;
    std::int32_t channels = 0;
    bool channelsRecognized = true;
    bool billow = false;
    bool ridged = false;
    bool contour = false;
    // Must be 0 to 10 whether or not contour is set.
    std::int32_t contourCount = 0;
    double brightness = 0.0;
    double contrast = 0.0;
    std::uint32_t colorOne = 0x000000FFu;
    std::uint32_t colorTwo = 0xFFFFFFFFu;
    double baseOffsetX = 0.0;
    double baseOffsetY = 0.0;
    double baseRotation = 0.0;
    double pixelWidth = 64.0;
    double pixelHeight = 64.0;
    std::int32_t layers = 4;
    std::int32_t layerCombination = 1;
    bool layerCombinationRecognized = true;
    double exponent = 1.0;
    double subScaleX = 50.0;
    double subScaleY = 50.0;
    double subInfluence = 0.7;
    double subRotation = 0.0;
    double subDisplaceX = 0.0;
    double subDisplaceY = 0.0;
    std::int32_t domainWarpIterations = 0;
    double domainWarpStrengthX = 25.0;
    double domainWarpStrengthY = 25.0;
    double speed = 100.0;
};

struct DrawSourceSettings
{
    std::int32_t width = 1920;
    std::int32_t height = 1080;
    bool drawingEnabled = false;
    bool temporaryDrawing = false;
    std::int32_t tool = 1;
    bool toolRecognized = true;
    std::wstring toolImagePath;
    std::uint32_t toolColor = 0xFF0000FFu;
    // Accepts -100 to 100, unlike the opacities of the text and gradient sources, which start at
    // 0.
    double toolAlpha = 100.0;
    double toolSize = 10.0;
    bool showCursor = true;
    std::uint32_t cursorColor = 0xFFFF00FFu;
    bool cursorCustomSize = true;
    double cursorSize = 10.0;
    std::wstring cursorImagePath;
    bool cursorHide = false;
    double cursorHideSeconds = 0.5;
    // At least 1, so the undo history cannot be switched off with 0.
    std::int32_t maximumUndoSteps = 10;
    bool clearOnSceneTransition = false;
};

using SceneZoomAnchor = std::uint32_t; // 0 canvas centre, 1 cursor static, 2 cursor follow

struct SceneZoomSourceSettings
{
    bool zoomEnabled = false;
    double zoomFactor = 2.0;
    double wheelZoomInStep = 0.2;
    double wheelZoomOutStep = 0.2;
    double wheelZoomMinimum = 1.0;
    // Must be strictly above wheelZoomMinimum, so raising one limit may require raising the other.
    double wheelZoomMaximum = 5.0;
    std::int32_t animationInMilliseconds = 180;
    std::int32_t animationOutMilliseconds = 320;
    SceneZoomAnchor anchor = 2;
    bool anchorRecognized = true;
    double followSpeed = 8.0;
    bool centerCursorUntilEdge = true;
    std::int32_t mouseIdleTimeoutMilliseconds = 0;
    bool showCursorMarker = false;
    bool showMarkerWhenNotZoomed = false;
    std::uint32_t markerColor = 0xFF0000FFu;
    std::int32_t markerSize = 26;
    // Twice the thickness must stay below markerSize. With a size of 26, 12 passes (24 < 26) and
    // 13 does not (26 < 26 is false).
    std::int32_t markerThickness = 4;
};

} // namespace Orvex::Native::Media::Sources
