/*
 * Turns a source's settings into image and box plans, and turns sizes in pixels into quads ready
 * to draw. A plan builder reads and normalises the settings, works out the box, and then hashes
 * the result, so the hash reflects the values in use and not the raw text. The vertex functions
 * take a finished plan or plain sizes and go through one pixel-to-quad conversion, whose vertex
 * order the zoom and scroll code relies on. Sizes are checked for zero before any division by
 * them. Nothing is kept between calls.
 */
#include "runtime/graphics/composition/ImageSourcePlans.h"

#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/graphics/composition/GeneratedSourceHash.h"
#include "runtime/graphics/composition/GeneratedSourceKinds.h"
#include "runtime/graphics/composition/SourceSettings.h"

#include "foundation/text/Paths.h"
#include "foundation/text/TextEncoding.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <tuple>
#include <utility>

namespace Orvex::Native::Graphics::GeneratedSources
{
namespace
{

namespace Settings = SourceSettings;

constexpr double kMaximumBoxSide = 16384.0;

bool IsPdfDocument(const SceneRenderSource& source) noexcept
{
    return static_cast<std::uint32_t>(source.sourceType) == static_cast<std::uint32_t>(Core::SourceType::PdfDocument);
}

// Box sides are multiples of a sixteenth at worst, so a rounding error of the real
// arithmetic never reaches the next whole pixel.
std::uint32_t CeilSide(double value) noexcept
{
    // The value 1920.0000001 stays 1920, while 1920.0625 becomes 1921.
    return static_cast<std::uint32_t>(std::ceil(value - 1e-6));
}

// The smallest box of the source's aspect ratio that covers the content and is never
// smaller than the ratio itself, scaled down to fit the largest texture.
std::pair<std::uint32_t, std::uint32_t> DynamicDimensions(const SceneRenderSource& source, std::uint32_t width,
                                                          std::uint32_t height)
{
    // Text that matches none of the names below keeps the 16:9 default.
    const std::wstring ratio = Settings::TrimLower(Settings::Text(source, L"aspectRatio", L"16:9"));
    double rw = 16.0;
    double rh = 9.0;
    if (ratio == L"4:3")
    {
        rw = 4.0;
        rh = 3.0;
    }
    else if (ratio == L"square" || ratio == L"1:1")
    {
        rw = 1.0;
        rh = 1.0;
    }
    else if (ratio == L"9:16" || ratio == L"ninebysixteen" || ratio == L"nine by sixteen")
    {
        rw = 9.0;
        rh = 16.0;
    }
    // The larger of the two quotients makes the box cover the content on both axes. Content of
    // 1000 x 1000 at 16:9 gives 62.5 and 111.11, so the box is 1777.78 x 1000, rounded up to 1778
    // x 1000. Content of 0 x 0 leaves k at 1 and gives a 16 x 9 box.
    const double k = std::max({1.0, width / rw, height / rh});
    // Both sides shrink by the same factor, which keeps the ratio. Content of 20000 x 1000 at 16:9
    // asks for 20000 x 11250, so s is 0.8192 and the box becomes 16384 x 9216.
    const double s = std::min(1.0, kMaximumBoxSide / std::max(rw * k, rh * k));
    return {CeilSide(s * rw * k), CeilSide(s * rh * k)};
}

// Hashes the bit pattern, so 0.0 and -0.0 would count as different values. The scroll values
// hashed here come from integers divided by 1000 and are never -0.0.
void HashFloat(PlanHash& hash, float value) noexcept
{
    hash.Bytes(&value, sizeof(value));
}

// The match is exact, so the text must already be trimmed and in lower case, as the plan builders
// leave it.
bool IsOneOf(const std::wstring& text, std::initializer_list<std::wstring_view> names) noexcept
{
    return std::find(names.begin(), names.end(), text) != names.end();
}

// The picture of `imageWidth` x `imageHeight` stretched and anchored in the box.
QuadVertices PlaceInBox(std::uint32_t boxWidth, std::uint32_t boxHeight, const std::wstring& stretch,
                        const std::wstring& fixedPoint, std::uint32_t imageWidth, std::uint32_t imageHeight)
{
    // The ratios below divide by the image size, so a zero side has to leave before them.
    if (boxWidth == 0 || boxHeight == 0 || imageWidth == 0 || imageHeight == 0)
    {
        return {};
    }
    const double bw = boxWidth;
    const double bh = boxHeight;
    const double rx = bw / imageWidth;
    const double ry = bh / imageHeight;
    // The smaller ratio shows the whole picture. This is "uniform" and also the result for an
    // unknown stretch name. A 400 x 300 image in a 1600 x 900 box has ratios 4 and 3 and becomes
    // 1200 x 900.
    double sx = std::min(rx, ry);
    double sy = sx;
    if (stretch == L"fill")
    {
        sx = rx;
        sy = ry;
    }
    else if (stretch == L"uniformtofill" || stretch == L"uniform to fill")
    {
        // The larger ratio covers the box and lets the picture run past it on one axis. The 400 x
        // 300 image in a 1600 x 900 box becomes 1600 x 1200.
        sx = sy = std::max(rx, ry);
    }
    else if (stretch == L"none")
    {
        sx = sy = 1.0;
    }
    const double dw = imageWidth * sx;
    const double dh = imageHeight * sy;
    // The two axes are anchored separately, and a name found in neither list of an axis keeps that
    // axis at 0. So "top" is centred across but stays at the upper edge, and "topleft" stays at 0
    // on both.
    double left = 0.0;
    if (IsOneOf(fixedPoint, {L"right", L"topright", L"top right", L"bottomright", L"bottom right"}))
    {
        left = bw - dw;
    }
    else if (IsOneOf(fixedPoint, {L"center", L"top", L"bottom"}))
    {
        left = (bw - dw) / 2.0;
    }
    double top = 0.0;
    if (IsOneOf(fixedPoint, {L"bottom", L"bottomleft", L"bottom left", L"bottomright", L"bottom right"}))
    {
        // The offset is negative when the picture is larger than the box, which pushes the excess
        // out over the opposite edge.
        top = bh - dh;
    }
    else if (IsOneOf(fixedPoint, {L"center", L"left", L"right"}))
    {
        top = (bh - dh) / 2.0;
    }
    return PixelRectVertices(bw, bh, left, top, left + dw, top + dh);
}

// The fitted size of a picture in a target and its centred offset.
struct FittedRect
{
    double Left = 0.0;
    double Top = 0.0;
    double Width = 0.0;
    double Height = 0.0;
};

FittedRect FitCentred(double targetWidth, double targetHeight, double sourceWidth, double sourceHeight) noexcept
{
    // Divides by the source size, so callers must rule out zero first. A 1000 x 1000 source in a
    // 1920 x 1080 target gets s = 1.08, a size of 1080 x 1080 and a left offset of 420.
    const double s = std::min(targetHeight / sourceHeight, targetWidth / sourceWidth);
    FittedRect rect;
    rect.Width = sourceWidth * s;
    rect.Height = sourceHeight * s;
    rect.Left = (targetWidth - rect.Width) / 2.0;
    rect.Top = (targetHeight - rect.Height) / 2.0;
    return rect;
}

} // namespace

// Converts in two steps, wide text to UTF-8 and UTF-8 to a path, and stops after a failed first
// step so that its output is not used.
std::filesystem::path SettingPath(std::wstring_view text)
{
    std::string utf8;
    if (!Core::Text::TryWideToUtf8(text, utf8))
    {
        return {};
    }
    return Core::Paths::FromUtf8Text(utf8);
}

// Maps pixels to the range -1..1 and flips y, since pixel rows grow downwards and quad coordinates
// upwards. In a 1920 x 1080 target, left 480 becomes -0.5 and top 270 becomes 0.5. Both target
// sizes must be non-zero. Edges outside the target give values beyond -1..1.
QuadVertices PixelRectVertices(double targetWidth, double targetHeight, double left, double top, double right,
                               double bottom, double u0, double v0, double u1, double v1) noexcept
{
    const auto x0 = static_cast<float>(2.0 * left / targetWidth - 1.0);
    const auto x1 = static_cast<float>(2.0 * right / targetWidth - 1.0);
    const auto y0 = static_cast<float>(1.0 - 2.0 * top / targetHeight);
    const auto y1 = static_cast<float>(1.0 - 2.0 * bottom / targetHeight);
    const auto fu0 = static_cast<float>(u0);
    const auto fu1 = static_cast<float>(u1);
    const auto fv0 = static_cast<float>(v0);
    const auto fv1 = static_cast<float>(v1);
    // Four vertices of x, y, u, v in the order top left, top right, bottom left, bottom right.
    // DynamicBoxVertices reads the edges by index from this order, so the two must change
    // together.
    return {x0, y0, fu0, fv0, x1, y0, fu1, fv0, x0, y1, fu0, fv1, x1, y1, fu1, fv1};
}

ImagePlan BuildImagePlan(const SceneRenderSource& source, std::uint32_t contentWidth, std::uint32_t contentHeight)
{
    ImagePlan plan;
    plan.IsDynamicMedia = Kind(source) == GeneratedSourceKind::DynamicMediaImage;
    std::wstring path = Settings::Text(source, plan.IsDynamicMedia ? L"imageFilePath" : L"filePath", L"");
    // The comparison is case-sensitive. Any other media kind drops the path, but the box below is
    // still worked out.
    if (plan.IsDynamicMedia && Settings::Text(source, L"mediaKind", L"None") != L"Image")
    {
        path.clear();
    }
    plan.Path = SettingPath(path);
    plan.ApplyAlphaInLinearSpace = Settings::Boolean(
        source, plan.IsDynamicMedia ? L"imageApplyAlphaInLinearSpace" : L"applyAlphaInLinearSpace", false);
    // PlaceInBox compares these names exactly, so they are normalised here, before they are stored
    // and hashed.
    plan.Stretch = Settings::TrimLower(Settings::Text(source, L"stretch", L"Uniform"));
    plan.FixedPoint = Settings::TrimLower(Settings::Text(source, L"fixedPoint", L"TopLeft"));
    if (plan.IsDynamicMedia)
    {
        std::tie(plan.DynamicWidth, plan.DynamicHeight) = DynamicDimensions(source, contentWidth, contentHeight);
    }
    PlanHash hash;
    hash.Integer(static_cast<std::uint32_t>(source.sourceType));
    // A path that could not be converted is hashed as empty text, the same as no path at all.
    hash.Text(plan.Path.empty() ? std::wstring_view{} : std::wstring_view{path});
    hash.Flag(plan.ApplyAlphaInLinearSpace);
    // The content size enters the hash only through the box, so a dynamic image hashes anew when
    // its loaded size changes the box. A field added to the plan must be hashed here too if a
    // change in it is to be noticed.
    hash.Integer(plan.DynamicWidth);
    hash.Integer(plan.DynamicHeight);
    hash.Text(plan.Stretch);
    hash.Text(plan.FixedPoint);
    plan.Hash = hash.Value();
    return plan;
}

DynamicBoxPlan BuildDynamicBoxPlan(const SceneRenderSource& source, std::uint32_t contentWidth,
                                   std::uint32_t contentHeight)
{
    DynamicBoxPlan plan;
    const bool pdf = IsPdfDocument(source);
    if (pdf)
    {
        // A document page has a fixed box, and the content size passed in is not used for it.
        plan.Width = 1920;
        plan.Height = 1080;
        plan.FixedPoint = L"center";
        plan.Stretch = Settings::Text(source, L"pdfViewMode", L"Fit") == L"Fill" ? L"uniformtofill" : L"uniform";
        const std::int64_t zoom = Settings::Int64(source, L"pdfViewZoomPercent", 100);
        // A zoom outside 25..400 falls back to 100 and is not moved to the nearest limit, so 500
        // gives 100.
        plan.ZoomPercent = zoom >= 25 && zoom <= 400 ? static_cast<std::uint32_t>(zoom) : 100u;
        const auto scroll = [&source](std::wstring_view key) {
            // Scroll settings are in thousandths: 250 becomes 0.25, and 1500 is cut to 1000 and
            // becomes 1.0.
            return static_cast<float>(std::clamp<std::int64_t>(Settings::Int64(source, key, 0), -1000, 1000) / 1000.0);
        };
        plan.ScrollX = scroll(L"pdfViewScrollX");
        plan.ScrollY = scroll(L"pdfViewScrollY");
    }
    else
    {
        std::tie(plan.Width, plan.Height) = DynamicDimensions(source, contentWidth, contentHeight);
        plan.Stretch = Settings::TrimLower(Settings::Text(source, L"stretch", L"Uniform"));
        plan.FixedPoint = Settings::TrimLower(Settings::Text(source, L"fixedPoint", L"TopLeft"));
    }
    PlanHash hash;
    hash.Integer(static_cast<std::uint32_t>(source.sourceType));
    hash.Integer(plan.Width);
    hash.Integer(plan.Height);
    hash.Text(plan.Stretch);
    hash.Text(plan.FixedPoint);
    // Other sources keep the default zoom and scroll, so there is nothing of theirs to hash here.
    if (pdf)
    {
        hash.Integer(plan.ZoomPercent);
        HashFloat(hash, plan.ScrollX);
        HashFloat(hash, plan.ScrollY);
    }
    plan.Hash = hash.Value();
    return plan;
}

QuadVertices DynamicMediaImageVertices(const ImagePlan& plan, std::uint32_t imageWidth, std::uint32_t imageHeight)
{
    return PlaceInBox(plan.DynamicWidth, plan.DynamicHeight, plan.Stretch, plan.FixedPoint, imageWidth, imageHeight);
}

QuadVertices DynamicBoxVertices(const DynamicBoxPlan& plan, std::uint32_t contentWidth, std::uint32_t contentHeight)
{
    QuadVertices vertices = PlaceInBox(plan.Width, plan.Height, plan.Stretch, plan.FixedPoint, contentWidth, contentHeight);
    // The box centre is 0, 0 in quad coordinates, so a plain multiplication zooms about it. This
    // must come before scrolling, which measures the zoomed picture.
    if (plan.ZoomPercent != 100)
    {
        const float zoom = static_cast<float>(plan.ZoomPercent / 100.0);
        for (int vertex = 0; vertex < 4; ++vertex)
        {
            vertices[vertex * 4 + 0] *= zoom;
            vertices[vertex * 4 + 1] *= zoom;
        }
    }
    if (plan.ScrollX != 0.0f || plan.ScrollY != 0.0f)
    {
        // Only the part of the picture beyond the box can be scrolled into view.
        const double extentX = static_cast<double>(vertices[4]) - vertices[0];
        const double extentY = static_cast<double>(vertices[1]) - vertices[9];
        // The box is 2 units wide, so this is how far a centred picture sticks out on each side. A
        // picture filling the box at 200 percent spans 4 units and overflows by 1. A picture that
        // fits gives 0 and does not scroll.
        const double overflowX = std::max(0.0, extentX / 2.0 - 1.0);
        const double overflowY = std::max(0.0, extentY / 2.0 - 1.0);
        const auto shiftX = static_cast<float>(plan.ScrollX * overflowX);
        const auto shiftY = static_cast<float>(plan.ScrollY * overflowY);
        for (int vertex = 0; vertex < 4; ++vertex)
        {
            // A positive scroll moves the picture left and up, which brings its right and lower
            // parts into view. With an overflow of 1 and a scroll of 1, the span -2..2 becomes
            // -3..1 and the right edges meet.
            vertices[vertex * 4 + 0] -= shiftX;
            vertices[vertex * 4 + 1] += shiftY;
        }
    }
    return vertices;
}

SourcePreviewGeometry BuildSourcePreviewGeometry(std::uint32_t targetWidth, std::uint32_t targetHeight,
                                                 std::uint32_t sourceWidth, std::uint32_t sourceHeight,
                                                 bool naturalSize, bool snapToTarget)
{
    SourcePreviewGeometry geometry;
    if (targetWidth == 0 || targetHeight == 0 || sourceWidth == 0 || sourceHeight == 0)
    {
        return geometry;
    }
    const double tw = targetWidth;
    const double th = targetHeight;
    if (naturalSize)
    {
        // X and Y stay 0, and a source larger than the target reaches beyond it.
        geometry.Width = sourceWidth;
        geometry.Height = sourceHeight;
    }
    else
    {
        const FittedRect fitted = FitCentred(tw, th, sourceWidth, sourceHeight);
        geometry.Width = fitted.Width;
        geometry.Height = fitted.Height;
        // Both gaps must be within a pixel. A 1920 x 1080 source in a 1366 x 768 target fits as
        // 1365.33 x 768 and is widened to 1366, which leaves no thin strip uncovered.
        if (snapToTarget && tw - fitted.Width <= 1.0 && th - fitted.Height <= 1.0)
        {
            geometry.Width = tw;
            geometry.Height = th;
        }
        // Computed from the final size, so a snapped picture starts at exactly 0, 0.
        geometry.X = (tw - geometry.Width) / 2.0;
        geometry.Y = (th - geometry.Height) / 2.0;
    }
    geometry.Vertices = PixelRectVertices(tw, th, geometry.X, geometry.Y, geometry.X + geometry.Width,
                                          geometry.Y + geometry.Height);
    return geometry;
}

QuadVertices AspectFitVertices(std::uint32_t targetWidth, std::uint32_t targetHeight, std::uint32_t sourceWidth,
                               std::uint32_t sourceHeight, double offsetX, double offsetY)
{
    if (targetWidth == 0 || targetHeight == 0 || sourceWidth == 0 || sourceHeight == 0)
    {
        return {};
    }
    const FittedRect fitted = FitCentred(targetWidth, targetHeight, sourceWidth, sourceHeight);
    const double left = fitted.Left + offsetX;
    const double top = fitted.Top + offsetY;
    return PixelRectVertices(targetWidth, targetHeight, left, top, left + fitted.Width, top + fitted.Height);
}

ClippedQuad AspectFitClipVertices(std::uint32_t targetWidth, std::uint32_t targetHeight, std::uint32_t sourceWidth,
                                  std::uint32_t sourceHeight, double clipLeft, double clipTop, double clipRight,
                                  double clipBottom)
{
    ClippedQuad quad;
    if (targetWidth == 0 || targetHeight == 0 || sourceWidth == 0 || sourceHeight == 0)
    {
        return quad;
    }
    const FittedRect fitted = FitCentred(targetWidth, targetHeight, sourceWidth, sourceHeight);
    // The clip edge is the first argument on purpose: std::max and std::min return the first one
    // when the comparison is false, so a NaN edge reaches the test below.
    const double left = std::max(clipLeft, fitted.Left);
    const double top = std::max(clipTop, fitted.Top);
    const double right = std::min(clipRight, fitted.Left + fitted.Width);
    const double bottom = std::min(clipBottom, fitted.Top + fitted.Height);
    // Also false for a NaN clip edge.
    if (!(right > left && bottom > top))
    {
        return quad;
    }
    // The texture window is the visible share of the fitted picture. A square source in a 1920 x
    // 1080 target covers 420..1500 across; a clip starting at 960 gives u0 = 540 / 1080 = 0.5.
    quad.Vertices = PixelRectVertices(targetWidth, targetHeight, left, top, right, bottom,
                                      (left - fitted.Left) / fitted.Width, (top - fitted.Top) / fitted.Height,
                                      (right - fitted.Left) / fitted.Width, (bottom - fitted.Top) / fitted.Height);
    quad.Valid = true;
    return quad;
}

} // namespace Orvex::Native::Graphics::GeneratedSources
