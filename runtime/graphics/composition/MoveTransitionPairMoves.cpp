/*
 * Plans how a matched pair of items with different sources is drawn partway through a move
 * transition. One entry point splits two camera grids into slots, pairs the slots by key and moves
 * each one; the other lets the old source leave while the new one arrives, or slides one window
 * over a PDF page whose framing changed. Both append entries back to front and return true, or
 * return false with the plan untouched so that the caller can treat the pair another way. Plain
 * progress drives the arriving and leaving items, while the separate geometry progress drives
 * paired placement and cross-fades.
 */
#include "runtime/graphics/composition/MoveTransitionPairMoves.h"

#include "runtime/graphics/composition/DisplayFeedResolution.h"
#include "runtime/graphics/composition/DynamicMotionFilter.h"
#include "runtime/graphics/composition/GeneratedColorSources.h"
#include "runtime/graphics/composition/GeneratedSourceHash.h"
#include "runtime/graphics/composition/GeneratedSourceKinds.h"
#include "runtime/graphics/composition/HashCombine.h"
#include "runtime/graphics/composition/ImageSourcePlans.h"
#include "runtime/graphics/composition/SceneItemPlacement.h"
#include "runtime/graphics/composition/SourceSettings.h"
#include "runtime/graphics/composition/TemporalFilters.h"
#include "runtime/graphics/composition/TextureKeys.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>
#include <vector>

namespace Orvex::Native::Graphics::Composition
{
namespace
{

using Runtime::Av::CameraGridFrameSlot;

constexpr std::int32_t kSourceTypeDynamicCameraGrid = 25;
constexpr std::int32_t kSourceTypePdfDocument = 89;
constexpr std::uint32_t kMatchedScale = 3;
constexpr std::uint32_t kMatchedSlide = 4;
constexpr std::uint32_t kCameraGridFrameFlag = 0x20;
constexpr std::int32_t kBoundsFill = 7;
constexpr double kSlotTolerance = 0.01;
constexpr double kFitTolerance = 0.0001;
constexpr double kPdfExtentTolerance = 0.00001;

// A per-axis ratio of picture size to slot size; the default of 1 means the picture covers the
// slot exactly.
struct Factor
{
    double X = 1.0;
    double Y = 1.0;
};

double Lerp(double a, double b, double p) noexcept
{
    return a + (b - a) * p;
}

// A NaN or infinite progress becomes 0, the outgoing state, because std::clamp alone would let NaN
// through into the geometry.
double ClampProgress(double value) noexcept
{
    return std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 0.0;
}

// Appends an entry that is drawn at all: in a scene, larger than a pixel, not transparent.
void AppendMoveEntry(MoveTransitionRenderPlan& plan, MoveTransitionRenderEntry&& entry)
{
    // Sizes are compared by magnitude because a mirrored item has a negative scale and is still
    // drawn.
    if (entry.Scene != nullptr && std::abs(entry.Item.horizontalScale) > 1.0 &&
        std::abs(entry.Item.verticalScale) > 1.0 && entry.OpacityScale > 0.0001)
    {
        plan.Entries.push_back(std::move(entry));
    }
}

// The entry keeps the address of the scene, so the scene must outlive the plan.
MoveTransitionRenderEntry Entry(const SceneRenderScene& scene, SceneRenderItem item, double opacityScale)
{
    MoveTransitionRenderEntry entry;
    entry.Scene = &scene;
    entry.Item = std::move(item);
    entry.OpacityScale = opacityScale;
    return entry;
}

bool IsScaleOrSlide(const GraphicsMoveTransitionSettings& settings) noexcept
{
    return settings.matchedTransitionType == kMatchedScale || settings.matchedTransitionType == kMatchedSlide;
}

double FrameWidth(const CachedSourceVideoFrame& frame) noexcept
{
    return static_cast<double>(frame.format.width);
}

double FrameHeight(const CachedSourceVideoFrame& frame) noexcept
{
    return static_cast<double>(frame.format.height);
}

const std::vector<CameraGridFrameSlot>& SlotsOf(const CachedSourceVideoFrame& frame) noexcept
{
    // The empty list is static so that a reference can be returned for a frame without a layout.
    // Otherwise the reference points into the frame's layout, and the frame has to stay alive
    // while the slots are used.
    static const std::vector<CameraGridFrameSlot> none;
    return frame.layout ? frame.layout->cameraGridSlots : none;
}

const CameraGridFrameSlot* FindSlot(const std::vector<CameraGridFrameSlot>& slots, const std::wstring& key) noexcept
{
    for (const CameraGridFrameSlot& slot : slots)
    {
        if (slot.Key == key)
        {
            return &slot;
        }
    }
    return nullptr;
}

// The newest frame of the item's source (or the frame of its render delay ago).
bool FetchFrame(SourceFrameCache& cache, const SceneRenderSource& source, const std::wstring& id,
                const SceneRenderScene& scene, CachedSourceVideoFrame& frame)
{
    const std::wstring frameSourceId = ResolveSceneItemFrameSourceId(&source, id, scene.layoutId);
    const std::uint32_t delay = FilterComposition::SourceRenderDelayMilliseconds(&source);
    // A source with a render delay must show its delayed frame here too, or its picture would jump
    // in time when the move starts. False means that no frame was available.
    return delay != 0 ? cache.TryConsumeDelayedVideoFrame(frameSourceId, delay, frame)
                      : cache.TryConsumeLatestVideoFrame(frameSourceId, frame);
}

bool AnyEnabled(const std::vector<SceneRenderFilterNode>& nodes) noexcept
{
    return std::any_of(nodes.begin(), nodes.end(), [](const SceneRenderFilterNode& node) { return node.enabled; });
}

// Slots can be cut out of the grid only when the item is a plain upright rectangle. The slot items
// replace the item's crops with their own and offset positions along unrotated axes, so an
// existing crop would be lost and a rotation would misplace the slots. Enabled filters and a
// running visibility transition also rule the split out.
bool CanMoveCameraGridSlots(const SceneRenderSource& source, const SceneRenderItem& item) noexcept
{
    return item.rotationDegrees == 0.0 && item.cropLeft == 0.0 && item.cropTop == 0.0 && item.cropRight == 0.0 &&
           item.cropBottom == 0.0 && item.horizontalScale >= 0.0 && item.verticalScale >= 0.0 &&
           item.boundsType != kBoundsFill && !item.visibilityTransition.active && !AnyEnabled(source.filters) &&
           !AnyEnabled(item.filters);
}

// The share of the slot a fitted picture covers (at most 1) or the overscan of a filled
// one (at least 1), per axis.
Factor FitFactor(const CameraGridFrameSlot& slot) noexcept
{
    // With no fit mode or an unknown content size there is nothing to compare, so the picture
    // counts as covering the slot exactly.
    if (slot.FitMode == 0 || slot.ContentWidth == 0 || slot.ContentHeight == 0)
    {
        return {};
    }
    const double ox = slot.Width / static_cast<double>(slot.ContentWidth);
    const double oy = slot.Height / static_cast<double>(slot.ContentHeight);
    if (!(ox > 0.0) || !(oy > 0.0))
    {
        return {};
    }
    // For a 400x400 slot and 1600x800 content, ox is 0.25 and oy is 0.5. Fitting takes m = 0.25
    // and gives (1, 0.5): full width, half the height. Filling takes m = 0.5 and gives (2, 1): the
    // picture is twice as wide as the slot and its sides are cut off.
    const double m = slot.FitMode == 1 ? std::min(ox, oy) : std::max(ox, oy);
    return {m / ox, m / oy};
}

// The item as a plain top-left rectangle for a picture of the natural size.
SceneRenderItem PlainRectangleItem(const SceneRenderItem& item, double naturalWidth, double naturalHeight)
{
    // A stored size of 1 or less does not count as a size, and the natural size of the picture is
    // used in its place.
    const double width = item.horizontalScale > 1.0 ? item.horizontalScale : naturalWidth;
    const double height = item.verticalScale > 1.0 ? item.verticalScale : naturalHeight;
    const ResolvedRect rect = ResolveItemRect(item, item.x, item.y, width, height, naturalWidth, naturalHeight);
    SceneRenderItem plain = item;
    plain.x = rect.X;
    plain.y = rect.Y;
    plain.horizontalScale = rect.Width;
    plain.verticalScale = rect.Height;
    // The resolved rectangle already includes alignment and bounds, so both are reset here; left
    // in place they would be applied a second time when the item is drawn.
    plain.alignment = 5;
    plain.boundsType = 0;
    plain.boundsAlignment = 0;
    plain.boundsWidth = 0.0;
    plain.boundsHeight = 0.0;
    return plain;
}

// The item showing one slot of the grid picture.
SceneRenderItem CameraGridSlotItem(const SceneRenderItem& item, const CachedSourceVideoFrame& frame,
                                   const CameraGridFrameSlot& slot)
{
    const double w = FrameWidth(frame);
    const double h = FrameHeight(frame);
    SceneRenderItem slotItem = PlainRectangleItem(item, w, h);
    // The slot key makes the id differ from slot to slot, so that slots of one item are not
    // mistaken for each other.
    slotItem.id = item.id + L"\x1Fgrid-slot\x1F" + slot.Key;
    // These are output units per frame pixel. A 1920 wide frame drawn 960 wide gives kx = 0.5, so
    // a slot at X = 960 with width 960 lands 480 to the right of the item, 480 wide, with cropLeft
    // 960 and cropRight 0. The lower limit of 1 avoids dividing by zero for an empty frame.
    const double kx = slotItem.horizontalScale / std::max(w, 1.0);
    const double ky = slotItem.verticalScale / std::max(h, 1.0);
    slotItem.horizontalScale = kx * slot.Width;
    slotItem.verticalScale = ky * slot.Height;
    slotItem.x += kx * slot.X;
    slotItem.y += ky * slot.Y;
    slotItem.cropLeft = slot.X;
    slotItem.cropTop = slot.Y;
    slotItem.cropRight = std::max(w - slot.X - slot.Width, 0.0);
    slotItem.cropBottom = std::max(h - slot.Y - slot.Height, 0.0);
    return slotItem;
}

bool Near(double a, double b) noexcept
{
    return std::abs(a - b) < kSlotTolerance;
}

bool SameSlotPlacement(const SceneRenderItem& a, const SceneRenderItem& b) noexcept
{
    return Near(a.x, b.x) && Near(a.y, b.y) && Near(a.horizontalScale, b.horizontalScale) &&
           Near(a.verticalScale, b.verticalScale) && Near(a.rotationDegrees, b.rotationDegrees) &&
           Near(a.boundsWidth, b.boundsWidth) && Near(a.boundsHeight, b.boundsHeight) &&
           Near(a.cropLeft, b.cropLeft) && Near(a.cropTop, b.cropTop) && Near(a.cropRight, b.cropRight) &&
           Near(a.cropBottom, b.cropBottom) && a.alignment == b.alignment && a.boundsType == b.boundsType &&
           a.boundsAlignment == b.boundsAlignment;
}

bool SlotUnchanged(const SceneRenderItem& from, const CachedSourceVideoFrame& fromFrame,
                   const CameraGridFrameSlot& s, const SceneRenderItem& to, const CachedSourceVideoFrame& toFrame)
{
    // Slots are matched by key and not by index, so a slot may change its place in the list and
    // still count as the same one.
    const CameraGridFrameSlot* u = FindSlot(SlotsOf(toFrame), s.Key);
    if (u == nullptr || s.ContentId != u->ContentId)
    {
        return false;
    }
    // Without a content width FitFactor returns 1 for that side whatever the mode is, so a mode
    // change would go unnoticed by the comparison below and is checked here directly.
    if (s.FitMode != u->FitMode && !s.ContentId.empty() && (s.ContentWidth == 0 || u->ContentWidth == 0))
    {
        return false;
    }
    const Factor fs = FitFactor(s);
    const Factor fu = FitFactor(*u);
    // Factors are compared instead of modes, so switching between fit and fill changes nothing
    // when the content has the slot's own aspect ratio. The negated form makes a NaN count as a
    // change.
    if (!(std::abs(fs.X - fu.X) < kFitTolerance) || !(std::abs(fs.Y - fu.Y) < kFitTolerance))
    {
        return false;
    }
    return SameSlotPlacement(CameraGridSlotItem(from, fromFrame, s), CameraGridSlotItem(to, toFrame, *u));
}

// Holds references only, so it must not outlive the frame, slot and item it was built from.
struct GridSide
{
    const SceneRenderScene& Scene;
    const CachedSourceVideoFrame& Frame;
    const CameraGridFrameSlot& Slot;
    const SceneRenderItem& SlotItem;
};

// Interpolation also blends the crops, which would show a window wandering across the grid between
// two slots. Putting one slot's crops back keeps the geometry of the move and the picture of a
// single camera.
SceneRenderItem WithSlotPicture(SceneRenderItem item, const SceneRenderItem& slotItem)
{
    item.cropLeft = slotItem.cropLeft;
    item.cropTop = slotItem.cropTop;
    item.cropRight = slotItem.cropRight;
    item.cropBottom = slotItem.cropBottom;
    return item;
}

// Taking over the id and source as well makes an item interpolated from the outgoing side draw the
// incoming slot at the same place.
SceneRenderItem AsSlotItem(SceneRenderItem item, const SceneRenderItem& slotItem)
{
    item.id = slotItem.id;
    item.sourceId = slotItem.sourceId;
    return WithSlotPicture(std::move(item), slotItem);
}

// A slot that changes between fitted and filled: the picture drawn once, its window
// into the camera picture moving smoothly, instead of two pictures cross-fading.
bool AppendReframedCameraGridSlot(MoveTransitionRenderPlan& plan, const GridSide& from, double geometryProgress,
                                  const GridSide& to, const SceneRenderItem& interpolated)
{
    const CameraGridFrameSlot& s = from.Slot;
    const CameraGridFrameSlot& u = to.Slot;
    const bool fittedToFilled = s.FitMode == 1 && u.FitMode == 2;
    const bool filledToFitted = s.FitMode == 2 && u.FitMode == 1;
    // One picture can stand for both sides only if they show the same available content at full
    // opacity, with known sizes, and exactly one side is fitted and the other filled.
    if (s.ContentId != u.ContentId || s.ContentWidth == 0 || s.ContentHeight == 0 || u.ContentWidth == 0 ||
        u.ContentHeight == 0 || !s.ContentAvailable || !u.ContentAvailable || from.SlotItem.opacity < 1.0 ||
        to.SlotItem.opacity < 1.0 || !(fittedToFilled || filledToFitted))
    {
        return false;
    }
    const Factor fs = FitFactor(s);
    const Factor fu = FitFactor(u);
    // The fitted side is drawn in both directions because its slot holds the whole camera picture,
    // from which each narrower window can be cut. The filled side has already lost its edges.
    const GridSide& shown = fittedToFilled ? from : to;
    const Factor fShown = fittedToFilled ? fs : fu;
    const double p = ClampProgress(geometryProgress);
    const double fx = fs.X + p * (fu.X - fs.X);
    const double fy = fs.Y + p * (fu.Y - fs.Y);
    if (!(fx > 0.0) || !(fy > 0.0))
    {
        return false;
    }
    // Up to 1 a factor shrinks the drawn picture inside the slot; beyond 1 the drawn size stays at
    // the slot and the window into the picture narrows instead.
    const double dx = std::min(fx, 1.0);
    const double dy = std::min(fy, 1.0);

    SceneRenderItem reframed = interpolated;
    reframed.sourceId = shown.SlotItem.sourceId;
    reframed.id = shown.SlotItem.id + L"\x1F" L"camera";
    // Take the 400x400 slot with 1600x800 content halfway from fitted (1, 0.5) to filled (2, 1):
    // fx = 1.5, fy = 0.75, dx = 1, dy = 0.75. The window is 400 / 1.5 = 267 wide and 200 high,
    // drawn at 400x300, so both axes are enlarged 1.5 times and nothing is distorted.
    const double windowWidth = fShown.X * shown.Slot.Width * dx / fx;
    const double windowHeight = fShown.Y * shown.Slot.Height * dy / fy;
    const double originX = (shown.Slot.Width - windowWidth) / 2.0 + shown.Slot.X;
    const double originY = (shown.Slot.Height - windowHeight) / 2.0 + shown.Slot.Y;
    reframed.cropLeft = originX;
    reframed.cropTop = originY;
    reframed.cropRight = std::max(FrameWidth(shown.Frame) - originX - windowWidth, 0.0);
    reframed.cropBottom = std::max(FrameHeight(shown.Frame) - originY - windowHeight, 0.0);
    reframed.horizontalScale = dx * interpolated.horizontalScale;
    reframed.verticalScale = dy * interpolated.verticalScale;
    // Keeps the picture centred in the moving slot while it is smaller than the slot.
    reframed.x = interpolated.x + (interpolated.horizontalScale - reframed.horizontalScale) / 2.0;
    reframed.y = interpolated.y + (interpolated.verticalScale - reframed.verticalScale) / 2.0;
    // This has to be decided before anything is appended, because the caller adds its own
    // cross-fade after a false result.
    if (!(reframed.horizontalScale > 1.0) || !(reframed.verticalScale > 1.0))
    {
        return false;
    }
    const auto append = [&](SceneRenderItem drawn) {
        if (std::abs(drawn.horizontalScale) > 1.0 && std::abs(drawn.verticalScale) > 1.0)
        {
            plan.Entries.push_back(Entry(shown.Scene, std::move(drawn), 1.0));
        }
    };
    // The whole fitted slot goes underneath, so the area that the reframed picture does not cover
    // yet is still painted. The reframed picture must follow it to end up on top.
    append(AsSlotItem(interpolated, shown.SlotItem));
    append(std::move(reframed));
    return true;
}

// The identity of what a source shows, to tell two sources that show the same thing
// (the same file, device or page) from two that differ.
std::uint64_t MoveContentIdentity(const SceneRenderSource& source, const CachedSourceVideoFrame& frame)
{
    // Stays 0 for kinds other than images, gradients and solids; those are told apart by the frame
    // origin and the settings below.
    std::uint64_t planHash = 0;
    switch (GeneratedSources::Kind(source))
    {
    case GeneratedSources::GeneratedSourceKind::Image:
    case GeneratedSources::GeneratedSourceKind::DynamicMediaImage:
        planHash = GeneratedSources::BuildImagePlan(source, 0, 0).Hash;
        break;
    case GeneratedSources::GeneratedSourceKind::Gradient:
        planHash = GeneratedSources::BuildGradientPlan(source).Hash;
        break;
    case GeneratedSources::GeneratedSourceKind::Solid:
        planHash = GeneratedSources::BuildSolidPlan(source).Hash;
        break;
    default:
        break;
    }
    std::uint64_t h = FilterComposition::DynamicMotionContentIdentity(
        source, frame.origin.value_or(Core::MediaFrameOrigin{}), 0, planHash);
    static constexpr std::wstring_view kKeys[] = {
        L"filePath",       L"pdfPage",     L"pdfFocusedHighlight", L"pdfHighlights", L"deviceId",
        L"captureDeviceId", L"participantId", L"inputId",           L"playlist",      L"sceneId",
        L"windowNativeId", L"sourceFrameId", L"windowTitle",        L"firstFramePath", L"logoPath",
        L"imageFilePath",  L"videoFilePath"};
    for (const std::wstring_view key : kKeys)
    {
        if (const SceneRenderSourceSetting* setting = SourceSettings::Find(source, key))
        {
            // Both the text and the number of a setting are mixed in, since either may hold the
            // value. A setting that is absent adds nothing, and the fixed key order keeps the hash
            // comparable between two sources.
            GeneratedSources::PlanHash text;
            text.Text(setting->textValue);
            h = HashCombine(h, text.Value());
            h = HashCombine(h, FilterComposition::SettingNumericValue(*setting));
        }
    }
    return h;
}

// One axis of a picture as fractions of the item, where 0 and 1 are the item's edges. A filled
// picture can reach beyond both.
struct UnitExtent
{
    double Start = 0.0;
    double End = 0.0;
};

// The window of one axis of a PDF page: where the outgoing and incoming framing put it
// at this progress, clipped to the item, as crops and a placement of the drawn item.
bool ApplyPdfAxis(UnitExtent from, UnitExtent to, UnitExtent fitted, double progress, double planSize,
                  double& position, double& size, double& startCrop, double& endCrop)
{
    const double a = Lerp(from.Start, to.Start, progress);
    const double e = Lerp(from.End, to.End, progress);
    if (!(a < e))
    {
        return false;
    }
    const double m = std::max(a, 0.0);
    const double n = std::min(e, 1.0);
    if (!(m < n))
    {
        return false;
    }
    // Maps item fractions back into the fitted picture. With a fitted extent of 0.25..0.75 moving
    // to -0.5..1.5 at half progress, a = -0.125 and e = 1.125, so k = 0.5 / 1.25 = 0.4. The
    // visible 0..1 becomes 0.3..0.7, and a plan size of 1000 gives crops of 300 on both ends.
    const double k = (fitted.End - fitted.Start) / (e - a);
    const double s0 = (m - a) * k + fitted.Start;
    const double s1 = (n - a) * k + fitted.Start;
    if (s0 < -kPdfExtentTolerance || s1 > 1.0 + kPdfExtentTolerance)
    {
        return false;
    }
    startCrop = std::max(s0, 0.0) * planSize;
    endCrop = std::max(1.0 - s1, 0.0) * planSize;
    // The position has to move first because it needs the size before it is reduced.
    position += m * size;
    size = (n - m) * size;
    return true;
}

bool PlainlyPlaced(const SceneRenderItem& item) noexcept
{
    return item.rotationDegrees == 0.0 && item.cropLeft == 0.0 && item.cropTop == 0.0 && item.cropRight == 0.0 &&
           item.cropBottom == 0.0 && item.horizontalScale >= 0.0 && item.verticalScale >= 0.0 &&
           item.boundsType != kBoundsFill;
}

// One PDF page shown fitted in one scene and filled in the other, drawn as one picture
// whose window into the page changes continuously.
bool AppendPdfViewMove(MoveTransitionRenderPlan& plan, const SceneRenderScene& fromScene,
                       const SceneRenderItem& from, const GeneratedSources::DynamicBoxPlan& fromPlan,
                       const SceneRenderScene& toScene, const SceneRenderItem& to,
                       const GeneratedSources::DynamicBoxPlan& toPlan, std::uint32_t width, std::uint32_t height,
                       const GraphicsMoveTransitionSettings& settings, double geometryProgress)
{
    // Only a change of stretch is handled as a moving window; a different zoom, or an item that is
    // rotated, cropped, mirrored or stretched to its bounds, is left to the caller.
    if (width == 0 || height == 0 || fromPlan.Stretch == toPlan.Stretch || fromPlan.ZoomPercent != toPlan.ZoomPercent ||
        !PlainlyPlaced(from) || !PlainlyPlaced(to))
    {
        return false;
    }
    const bool outgoingFitted = fromPlan.Stretch == L"uniform";
    const SceneRenderItem p = PlainRectangleItem(from, fromPlan.Width, fromPlan.Height);
    const SceneRenderItem q = PlainRectangleItem(to, toPlan.Width, toPlan.Height);
    // The fitted side is the base, so the drawn item carries the source whose picture the crops
    // are measured in.
    SceneRenderItem drawn = InterpolateMoveItem(p, q, outgoingFitted ? p : q, geometryProgress, settings.matchedCurve,
                                                settings.scaleType);

    const auto extents = [&](const GeneratedSources::DynamicBoxPlan& plan) {
        // Turns the corners from clip space, -1..1 with y pointing up, into fractions of the item
        // with y pointing down. A left edge at -0.5 becomes 0.25, and so does a top edge at 0.5.
        const QuadVertices v = GeneratedSources::DynamicBoxVertices(plan, width, height);
        return std::pair{UnitExtent{(v[0] + 1.0) / 2.0, (v[4] + 1.0) / 2.0},
                         UnitExtent{(1.0 - v[1]) / 2.0, (1.0 - v[9]) / 2.0}};
    };
    const auto [fromX, fromY] = extents(fromPlan);
    const auto [toX, toY] = extents(toPlan);
    const UnitExtent fittedX = outgoingFitted ? fromX : toX;
    const UnitExtent fittedY = outgoingFitted ? fromY : toY;
    const double progress = ClampProgress(geometryProgress);
    // A failure on either axis leaves the plan alone, as only the local item has been changed by
    // then.
    if (!ApplyPdfAxis(fromX, toX, fittedX, progress, fromPlan.Width, drawn.x, drawn.horizontalScale, drawn.cropLeft,
                      drawn.cropRight) ||
        !ApplyPdfAxis(fromY, toY, fittedY, progress, fromPlan.Height, drawn.y, drawn.verticalScale, drawn.cropTop,
                      drawn.cropBottom))
    {
        return false;
    }
    AppendMoveEntry(plan, Entry(outgoingFitted ? fromScene : toScene, std::move(drawn), 1.0));
    return true;
}

} // namespace

bool AppendCameraGridMove(MoveTransitionRenderPlan& plan, const SceneRenderState& state,
                          const SceneRenderScene& fromScene, const SceneRenderItem& from,
                          const SceneRenderScene& toScene, const SceneRenderItem& to,
                          const GraphicsMoveTransitionSettings& settings, double progress, double geometryProgress,
                          SourceFrameCache* frameCache)
{
    if (fromScene.id == toScene.id || from.sourceId == to.sourceId || !IsScaleOrSlide(settings) || to.sourceId.empty())
    {
        return false;
    }
    const SceneRenderSource* fromSource = FindSource(state, from.sourceId);
    const SceneRenderSource* toSource = FindSource(state, to.sourceId);
    if (fromSource == nullptr || toSource == nullptr || fromSource->sourceType != kSourceTypeDynamicCameraGrid ||
        toSource->sourceType != kSourceTypeDynamicCameraGrid)
    {
        return false;
    }
    const double t = progress;
    // At both ends the complete item is drawn as it is, so the move starts and finishes on the
    // normal picture. This needs no frames and therefore comes before the cache check.
    if (t <= 0.0 || t >= 1.0)
    {
        plan.Entries.push_back(t <= 0.0 ? Entry(fromScene, from, 1.0) : Entry(toScene, to, 1.0));
        return true;
    }
    if (frameCache == nullptr || !CanMoveCameraGridSlots(*fromSource, from) || !CanMoveCameraGridSlots(*toSource, to))
    {
        return false;
    }
    const auto gridFrame = [&](const SceneRenderSource& source, const SceneRenderItem& item,
                               const SceneRenderScene& scene, CachedSourceVideoFrame& frame) {
        // The flag lets a grid that currently has no slots take part, so its cameras can all
        // arrive or leave.
        return FetchFrame(*frameCache, source, item.sourceId, scene, frame) &&
               ((frame.eventFlags & kCameraGridFrameFlag) != 0 || !SlotsOf(frame).empty());
    };
    CachedSourceVideoFrame fromFrame;
    CachedSourceVideoFrame toFrame;
    if (!gridFrame(*fromSource, from, fromScene, fromFrame) || !gridFrame(*toSource, to, toScene, toFrame))
    {
        return false;
    }
    const std::vector<CameraGridFrameSlot>& fromSlots = SlotsOf(fromFrame);
    const std::vector<CameraGridFrameSlot>& toSlots = SlotsOf(toFrame);
    // Equal counts together with every outgoing slot found unchanged mean that nothing moves
    // inside the grid, so splitting it would gain nothing.
    if (fromSlots.size() == toSlots.size() &&
        std::all_of(fromSlots.begin(), fromSlots.end(), [&](const CameraGridFrameSlot& s) {
            return SlotUnchanged(from, fromFrame, s, to, toFrame);
        }))
    {
        return false;
    }
    // Outgoing and shared slots are added before the new ones, which puts arriving cameras on top.
    for (const CameraGridFrameSlot& s : fromSlots)
    {
        const SceneRenderItem q = CameraGridSlotItem(from, fromFrame, s);
        const CameraGridFrameSlot* u = FindSlot(toSlots, s.Key);
        if (u == nullptr)
        {
            AppendMoveEntry(plan, ResolveUnmatchedMoveTransitionItem(q, fromScene, settings, false, t));
            continue;
        }
        const SceneRenderItem b = CameraGridSlotItem(to, toFrame, *u);
        const SceneRenderItem c =
            InterpolateMoveItem(q, b, q, geometryProgress, settings.matchedCurve, settings.scaleType);
        if (!AppendReframedCameraGridSlot(plan, GridSide{fromScene, fromFrame, s, q}, geometryProgress,
                                          GridSide{toScene, toFrame, *u, b}, c))
        {
            // The outgoing picture stays fully opaque and the incoming one fades in over it at the
            // same place. Fading both would let the background shine through: at 0.5 each, a
            // quarter of it would be visible.
            AppendMoveEntry(plan, Entry(fromScene, WithSlotPicture(c, q), 1.0));
            AppendMoveEntry(plan, Entry(toScene, AsSlotItem(c, b), geometryProgress));
        }
    }
    for (const CameraGridFrameSlot& u : toSlots)
    {
        // Slots with a partner were already handled in the first loop, so only those without one
        // arrive here.
        if (FindSlot(fromSlots, u.Key) == nullptr)
        {
            AppendMoveEntry(plan, ResolveUnmatchedMoveTransitionItem(CameraGridSlotItem(to, toFrame, u), toScene,
                                                                     settings, true, t));
        }
    }
    return true;
}

bool AppendChangedSourceMove(MoveTransitionRenderPlan& plan, const SceneRenderState& state,
                             const SceneRenderScene& fromScene, const SceneRenderItem& from,
                             const SceneRenderScene& toScene, const SceneRenderItem& to,
                             const GraphicsMoveTransitionSettings& settings, double progress,
                             double geometryProgress, SourceFrameCache* frameCache)
{
    const double t = progress;
    if (from.sourceId == to.sourceId || t >= 1.0 || t <= 0.0 || !IsScaleOrSlide(settings))
    {
        return false;
    }
    const SceneRenderSource* fromSource = FindSource(state, from.sourceId);
    const SceneRenderSource* toSource = FindSource(state, to.sourceId);
    // Source groups are left to the caller, as is a pair whose outgoing source is a camera grid.
    if (fromSource == nullptr || toSource == nullptr || IsSourceGroup(fromSource) || IsSourceGroup(toSource) ||
        fromSource->sourceType == kSourceTypeDynamicCameraGrid)
    {
        return false;
    }
    CachedSourceVideoFrame fromFrame;
    CachedSourceVideoFrame toFrame;
    if (frameCache != nullptr)
    {
        // The results are not checked because a frame is not required; without one the comparison
        // still has the sources' settings to go by.
        FetchFrame(*frameCache, *fromSource, fromSource->id, fromScene, fromFrame);
        FetchFrame(*frameCache, *toSource, toSource->id, toScene, toFrame);
    }
    // Two sources that show the same thing should not leave and arrive separately. The exception
    // is a PDF page, whose framing may differ although its content is the same.
    if (MoveContentIdentity(*fromSource, fromFrame) == MoveContentIdentity(*toSource, toFrame))
    {
        if (fromSource->sourceType != kSourceTypePdfDocument)
        {
            return false;
        }
        const GeneratedSources::DynamicBoxPlan fromPlan = GeneratedSources::BuildDynamicBoxPlan(*fromSource, 0, 0);
        const GeneratedSources::DynamicBoxPlan toPlan = GeneratedSources::BuildDynamicBoxPlan(*toSource, 0, 0);
        if (fromPlan.Hash == toPlan.Hash)
        {
            return false;
        }
        // One frame size serves to compute the page corners for both plans, so the sizes must
        // agree. If they differ or the window cannot be built, the pair leaves and arrives like
        // two unrelated sources.
        if (fromFrame.format.width == toFrame.format.width && fromFrame.format.height == toFrame.format.height &&
            AppendPdfViewMove(plan, fromScene, from, fromPlan, toScene, to, toPlan, fromFrame.format.width,
                              fromFrame.format.height, settings, geometryProgress))
        {
            return true;
        }
    }
    // The leaving item is added first and so lies behind the arriving one.
    AppendMoveEntry(plan, ResolveUnmatchedMoveTransitionItem(from, fromScene, settings, false, t));
    AppendMoveEntry(plan, ResolveUnmatchedMoveTransitionItem(to, toScene, settings, true, t));
    return true;
}

} // namespace Orvex::Native::Graphics::Composition
