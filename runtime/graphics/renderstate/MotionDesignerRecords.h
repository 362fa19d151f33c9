#pragma once

#include "runtime/av/VideoFrameLayout.h"
#include "runtime/core/motion/MotionTickerFeed.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// The drawable elements of a motion graphics frame and the canvas facts around them,
// resolved for one moment of the animation. Doubles are document pixels, degrees,
// percent or 0..1 fractions.
namespace Orvex::Native::Graphics
{

// Red, green, blue and alpha, each 0..1.
struct MotionDesignerColor
{
    double red = 0.0;
    double green = 0.0;
    double blue = 0.0;
    double alpha = 0.0;

    bool operator==(const MotionDesignerColor&) const = default;
};

struct MotionDesignerImageEffect
{
    std::uint32_t kind = 0;
    double parameters[16] = {};
    std::uint32_t color = 0; // packed, alpha in the top byte
};

struct MotionDesignerRenderTextStroke
{
    MotionDesignerColor color;
    double width = 0.0;
    std::wstring style = L"Solid";
    double spacing = 0.0;
    std::wstring direction = L"Normal";
    double offset = 0.0;
    double trimStart = 0.0;
    double trimEnd = 100.0;
    double trimOffset = 0.0;
};

struct MotionDesignerRenderTextShadow
{
    MotionDesignerColor color;
    double offsetX = 0.0;
    double offsetY = 0.0;
    double blur = 0.0;
    double spread = 0.0;
};

struct MotionDesignerRenderTextBounding
{
    MotionDesignerColor color;
    double paddingLeft = 0.0;
    double paddingTop = 0.0;
    double paddingRight = 0.0;
    double paddingBottom = 0.0;
    double cornerRadius = 0.0;
};

struct MotionDesignerRenderGlow
{
    MotionDesignerColor color;
    double size = 0.0;
    double intensity = 0.0;
    double threshold = 0.0;
    double paddingAmount = 0.0; // the manual extent
    std::wstring padding = L"Auto";
    std::wstring position = L"Outer";
    std::wstring blurType = L"Box";
    bool ignoreSourceBorder = false;
};

struct MotionDesignerRenderTextRangeOverlay
{
    bool hasFill = false;
    MotionDesignerColor fillColor;
    std::vector<MotionDesignerRenderTextStroke> strokes;
    std::vector<MotionDesignerRenderTextShadow> shadows;
    std::vector<MotionDesignerRenderTextBounding> boundings;
    std::uint32_t rangeStart = 0;
    std::uint32_t rangeLength = 0;
};

struct MotionDesignerRenderSkewEffect
{
    double skewXDegrees = 0.0;
    double skewYDegrees = 0.0;
};

// One message card of a live chat template, in canvas units: its elements are the
// elementCount elements from firstElementIndex on, and the card's text elements are
// named by cardTexts.
struct MotionDesignerRenderCardRegion
{
    std::uint64_t cardKey = 0;
    std::uint32_t cardX = 0;
    std::uint32_t cardY = 0;
    std::uint32_t cardWidth = 0;
    std::uint32_t cardHeight = 0;
    std::uint64_t firstElementIndex = 0;
    std::uint64_t elementCount = 0;
    std::vector<std::wstring> cardTexts;
};

// One drawable element. Flag words pack the flags named beside them, lowest bit first.
struct MotionDesignerRenderElement
{
    MotionDesignerRenderElement() = default;
    // For a builder that fills every field: the vocabulary texts start empty instead of
    // with their defaults, each a heap string that the builder would replace at once.
    struct Unfilled
    {
    };
    explicit MotionDesignerRenderElement(Unfilled)
        : strokeStyle(), strokeDirection(), gradientType(), gradientWrap(), fitSizing(), fitAnchor(),
          horizontalAlign(), verticalAlign(), tickerDirection(), text3DShading(), imageFillSizeMode(), qrModuleStyle(),
          qrFinderStyle(), qrLogoShape()
    {
    }

    std::wstring id;
    std::wstring elementKind;     // the element kind text of the document
    std::int32_t kind = 0;        // 1 rectangle, 2 ellipse, 3 triangle, 4 text, 5 image, 6 QR code, 7 empty, 8 square, 9 circle, 10 star
    bool visible = true;
    bool locked = false;
    bool selected = false;
    double x = 0.0;
    double y = 0.0;
    double width = 1.0;
    double height = 1.0;
    double rotationDegrees = 0.0;
    std::wstring compositingMode;
    // Set by layer compositing for the drawing: replace what is below, or add to it.
    bool replaceBlend = false;
    bool additiveBlend = false;
    std::uint32_t cubeGeometry = 0; // non-zero draws 3D geometry
    double rotationXDegrees = 0.0;
    double rotationYDegrees = 0.0;
    double scaleZ = 1.0;
    double opacity = 1.0;
    double cropLeft = 0.0;
    double cropTop = 0.0;
    double cropRight = 0.0;
    double cropBottom = 0.0;
    bool hasClip = false;
    double clipLeft = 0.0;
    double clipTop = 0.0;
    double clipRight = 0.0;
    double clipBottom = 0.0;
    std::wstring maskImagePath;
    double maskOpacity = 1.0;
    bool maskInvert = false;
    std::vector<MotionDesignerImageEffect> imageEffects;
    double reflectionSize = 0.0;
    double reflectionDistance = 0.0;
    double reflectionOpacity = 0.0;
    double reflectionFade = 1.0;
    double reflectionLength = 0.0;
    double featherAmount = 0.0;
    bool reflectionFadeEnabled = false;
    bool textureFlipHorizontal = false;
    bool textureFlipVertical = false;
    bool mirrorHorizontal = false;
    bool reflectionFlipped = false;
    MotionDesignerColor fillColor;
    MotionDesignerColor strokeColor;
    double strokeThickness = 0.0;
    std::wstring strokeStyle = L"Solid";
    double strokeSpacing = 0.0;
    std::wstring strokeDirection = L"Normal";
    double strokeOffset = 0.0;
    double strokeTrimStart = 0.0;
    double strokeTrimEnd = 100.0;
    double strokeTrimOffset = 0.0;
    double cornerRadiusTopLeft = 0.0;
    double cornerRadiusTopRight = 0.0;
    double cornerRadiusBottomRight = 0.0;
    double cornerRadiusBottomLeft = 0.0;
    bool gradientEnabled = false;
    MotionDesignerColor gradientStartColor;
    MotionDesignerColor gradientEndColor;
    double gradientAngle = 90.0;
    double gradientStartPosition = 0.0;
    double gradientEndPosition = 1.0;
    double gradientOffset = 0.0;
    std::wstring gradientType = L"Linear";
    std::wstring gradientWrap = L"Clamp";
    bool fitToTextEnabled = false;
    std::wstring fitTargetId;
    double fitPaddingLeft = 0.0;
    double fitPaddingTop = 0.0;
    double fitPaddingRight = 0.0;
    double fitPaddingBottom = 0.0;
    double fitOffsetX = 0.0;
    double fitOffsetY = 0.0;
    std::wstring fitSizing = L"Both";
    std::wstring fitAnchor = L"Text";
    std::uint64_t fitFlags = 0; // 1 grow only, 2 adjust contents
    std::wstring layerId;
    double runtimeOffsetX = 0.0;
    double runtimeOffsetY = 0.0;
    std::vector<MotionDesignerRenderTextStroke> textStrokes;
    std::vector<MotionDesignerRenderTextShadow> textShadows;
    std::vector<MotionDesignerRenderTextBounding> textBoundings;
    std::vector<MotionDesignerRenderTextShadow> shadows;
    std::vector<MotionDesignerRenderGlow> glows;
    std::vector<MotionDesignerRenderTextBounding> boundings;
    std::vector<MotionDesignerRenderTextRangeOverlay> textRangeOverlays;
    bool rangeOverlayFlag = false;
    std::uint64_t rangeOverlayValues = 0; // value A in the low, value B in the high 32 bits
    std::wstring text;
    std::vector<std::pair<std::uint32_t, std::wstring>> inlineImages;
    std::wstring fontFamily;
    std::uint64_t fontFamilyKey = 0;
    double fontSize = 14.0;
    std::wstring fontStyle;
    std::int32_t fontWeight = 400;
    std::uint16_t textDecorations = 0; // 1 underline, 2 strikeout
    std::wstring horizontalAlign = L"Left";
    std::wstring verticalAlign = L"Top";
    bool wordWrap = true;
    std::uint32_t textLayoutFlags = 0; // 1 vertical text, 2 right to left, 4 flip horizontally, 8 flip vertically
    bool clearFillPlaceholder = true;
    bool isTicker = false;
    std::wstring tickerDirection = L"Left";
    double tickerGap = 32.0;
    double tickerSpeed = 80.0;
    std::shared_ptr<Core::MotionTickerFeed> tickerFeed;
    double tickerDistance = 0.0;
    std::vector<double> tickerTextOffsets;
    std::int32_t tickerLoop = 1;
    bool tickerAppend = false;
    bool tickerPaused = false;
    double tickerElapsedSeconds = 0.0;
    MotionDesignerColor text3DColor;
    MotionDesignerColor text3DBevelColor;
    double text3DAngle = 45.0;
    double text3DDepth = 0.0;
    double text3DBevelSize = 0.0;
    double text3DLightAngle = 315.0;
    double text3DLightIntensity = 70.0;
    std::wstring text3DShading = L"Depth Fade";
    double text3DPerspective = 0.0;
    std::wstring videoSourceId;
    std::wstring imagePath;
    std::wstring imageFillSizeMode = L"Stretch";
    std::uint16_t imageFillWrap = 0; // 1 along x, 2 along y
    double textureOffsetX = 0.0;
    double textureOffsetY = 0.0;
    double imageFillScaleX = 1.0;
    double imageFillScaleY = 1.0;
    double imageFillOpacity = 1.0;
    std::uint16_t imageFlip = 0; // 1 horizontally, 2 vertically
    std::vector<MotionDesignerRenderSkewEffect> skewEffects;
    std::uint32_t qrModuleCount = 0;
    std::vector<std::uint8_t> qrModules;
    MotionDesignerColor qrBackgroundColor;
    double qrQuietZoneModules = 4.0;
    std::wstring qrModuleStyle = L"Square";
    std::wstring qrFinderStyle = L"Square";
    std::int32_t qrShapes = 0; // bytes: custom style flag, module, finder ring and finder centre shapes
    bool qrCustomFinderColors = false;
    MotionDesignerColor qrFinderRingColor;
    MotionDesignerColor qrFinderCenterColor;
    std::vector<std::uint8_t> qrFunctionModules;
    std::wstring qrLogoPath;
    double qrLogoSizePercent = 0.0;
    MotionDesignerColor qrLogoBackgroundColor;
    std::wstring qrLogoShape = L"Rounded";
};

// A designer document's canvas, display values and elements for one frame time.
struct MotionDesignerRenderState
{
    bool valid = false;
    std::uint64_t documentRevision = 0;
    std::uint32_t canvasWidth = 0;
    std::uint32_t canvasHeight = 0;
    std::uint32_t surfaceWidth = 0;
    std::uint32_t surfaceHeight = 0;
    std::uint32_t frameRateNumerator = 0;
    std::uint32_t frameRateDenominator = 0;
    std::wstring frameType;
    std::uint32_t pixelFormat = 0;
    std::uint32_t colorSpace = 0;
    std::uint32_t colorRange = 0;
    std::uint32_t transferFunction = 0;
    std::uint32_t sdrWhiteLevelNits = 0;
    std::uint32_t hdrNominalPeakLevelNits = 0;
    bool hdrEnabled = false;
    std::int32_t resizePolicy = 4; // 1 exact size, 2 fit, 3 fill, 4 stretch
    std::int32_t scaleQuality = 1;
    bool designerDocumentFlag = false;
    double guideSize = 12.0;
    double firstGuideColor[4] = {0.82, 0.804, 0.788, 1.0};
    double secondGuideColor[4] = {0.918, 0.906, 0.898, 1.0};
    std::vector<std::wstring> selectedNodeIds;
    std::vector<MotionDesignerRenderElement> elements; // drawn in list order
    std::vector<MotionDesignerRenderCardRegion> cardRegions;
    std::vector<Runtime::Av::CameraGridFrameSlot> cameraGridSlots;
    std::wstring cardDirection; // "up", "down", "left" or "right"
    double cardGap = 0.0;
};

} // namespace Orvex::Native::Graphics
