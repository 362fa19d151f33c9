/*
 * Turns transition state into plain data that a draw pass can use. The shader half maps a
 * transition snapshot to one constant block, limiting the numeric inputs and choosing a mode from
 * the transition kind. The stinger half picks the video frame for a progress, checks that it is a
 * GPU texture, describes the whole atlas as a cached frame and computes quads that cut the fill
 * and matte pictures out of it. Neither half draws or keeps state between calls; bad stinger input
 * throws, while bad shader input is clamped or falls back to a default.
 */
#include "runtime/graphics/composition/ShaderTransitionPass.h"

#include "runtime/graphics/composition/TransitionPlans.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace Orvex::Native::Graphics::Composition
{
namespace
{

float Clamp01(double value) noexcept
{
    return static_cast<float>(ClampUnitInterval(value));
}

// A non-finite value takes the low end of the range.
float ClampRange(double value, double low, double high) noexcept
{
    // Positive infinity also gives low, not high; the test comes first because std::clamp would
    // let NaN through.
    return static_cast<float>(std::isfinite(value) ? std::clamp(value, low, high) : low);
}

// The shift picks the byte: 24 for alpha, 16 red, 8 green, 0 blue.
float Channel(std::uint32_t argb, int shift) noexcept
{
    return static_cast<float>((argb >> shift) & 0xFFu) / 255.0f;
}

// Returns red, green, blue, alpha, with the colour already scaled by alpha: 0x80FF0000 becomes
// about 0.502, 0, 0, 0.502.
std::array<float, 4> Premultiplied(std::uint32_t argb) noexcept
{
    const float a = Channel(argb, 24);
    return {Channel(argb, 16) * a, Channel(argb, 8) * a, Channel(argb, 0) * a, a};
}

// Kinds with a case here override the effect's preset, so a swipe always yields 101 whatever
// shaderPreset holds. Every other kind passes its preset through unclamped.
float ModeOf(const GraphicsTransitionSnapshot& snapshot) noexcept
{
    switch (snapshot.kind)
    {
    case 2: // fade: the "fade" shader preset
        return 3.0f;
    case 3: // swipe
        return 101.0f;
    case 4: // slide
        return 100.0f;
    case 7: // fade to colour
        return 102.0f;
    default:
        return static_cast<float>(snapshot.effect.shaderPreset);
    }
}

} // namespace

ShaderTransitionConstants BuildShaderTransitionConstants(const GraphicsTransitionSnapshot& snapshot,
                                                         std::uint32_t width, std::uint32_t height, double opacity)
{
    const GraphicsTransitionEffectParameters& effect = snapshot.effect;
    ShaderTransitionConstants constants;
    constants.Progress = Clamp01(snapshot.progress);
    constants.Mode = ModeOf(snapshot);
    constants.Opacity = Clamp01(opacity);
    constants.SwapReflection = Clamp01(effect.swapReflection);
    constants.SwapPerspective = Clamp01(effect.swapPerspective);
    constants.SwapDepth = ClampRange(effect.swapDepth, 1.0, 10.0);
    constants.DiffuseSamples = static_cast<float>(std::clamp(effect.diffuseSamples, 2, 100));
    constants.PageTransparency = Clamp01(effect.pageTransparency);
    constants.SwapBackground = Premultiplied(effect.swapBackgroundColor);
    constants.PageColor = Premultiplied(effect.pageColor);
    constants.PixelPower = ClampRange(effect.pixelPower, 0.5, 8.0);
    constants.PixelCenterX = Clamp01(effect.pixelCenterX);
    constants.PixelCenterY = Clamp01(effect.pixelCenterY);
    constants.ZoomStrength = ClampRange(effect.zoomStrength, 0.0, 1.5);
    // A zero size counts as one pixel, which keeps the aspect division finite; 1920 by 1080 gives
    // about 1.778.
    const std::uint32_t w = std::max<std::uint32_t>(width, 1);
    const std::uint32_t h = std::max<std::uint32_t>(height, 1);
    constants.Aspect = static_cast<float>(static_cast<double>(w) / static_cast<double>(h));
    constants.Width = static_cast<float>(w);
    constants.Height = static_cast<float>(h);
    // Exactly one axis ends up non-zero, since the other keeps its initial 0. Direction 1 and
    // unknown values share the default, positive X.
    switch (snapshot.direction)
    {
    case 2:
        constants.DirectionX = -1.0f;
        break;
    case 3:
        constants.DirectionY = 1.0f;
        break;
    case 4:
        constants.DirectionY = -1.0f;
        break;
    default:
        constants.DirectionX = 1.0f;
        break;
    }
    constants.SwipeIn = snapshot.swipeIn ? 1.0f : 0.0f;
    // Stopping short of 0 and 1 leaves a non-empty stretch of progress on both sides of the
    // switch.
    constants.SwitchPoint = ClampRange(snapshot.switchPoint, 0.01, 0.99);
    constants.FadeColor = {Channel(snapshot.fadeColorArgb, 16), Channel(snapshot.fadeColorArgb, 8),
                           Channel(snapshot.fadeColorArgb, 0), 1.0f};
    return constants;
}

} // namespace Orvex::Native::Graphics::Composition

namespace Orvex::Native::Graphics::StingerComposition
{
namespace
{

constexpr std::uint32_t kGpuTextureRecordSize = 264;
constexpr std::uint32_t kVideoFormatDescriptorSize = 128;

// Builds a quad that covers the whole target and samples one pixel rectangle of the atlas.
Composition::QuadVertices RegionVertices(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height,
                                         std::uint32_t atlasWidth, std::uint32_t atlasHeight)
{
    // The bounds are tested by subtraction because x + width could wrap around in 32 bits. The
    // tests of x and y against the atlas must come first, or the subtractions themselves would
    // wrap.
    if (width == 0 || height == 0 || atlasWidth == 0 || atlasHeight == 0 || x > atlasWidth || y > atlasHeight ||
        atlasWidth - x < width || atlasHeight - y < height)
    {
        throw std::invalid_argument("A Stinger GPU atlas region is invalid.");
    }
    const float w = static_cast<float>(atlasWidth);
    const float h = static_cast<float>(atlasHeight);
    const float left = static_cast<float>(x) / w;
    const float right = static_cast<float>(x + width) / w;
    const float top = static_cast<float>(y) / h;
    const float bottom = static_cast<float>(y + height) / h;
    // Each vertex is x, y, u, v, in the order top-left, top-right, bottom-left, bottom-right. Y
    // points up while v points down, so the top edge has y = 1. The lower half of an atlas 2160
    // high gets top = 0.5 and bottom = 1.
    return {-1.0f, 1.0f, left, top, 1.0f, 1.0f, right, top, -1.0f, -1.0f, left, bottom, 1.0f, -1.0f, right, bottom};
}

} // namespace

StingerGpuFramePlan BuildGpuFramePlan(const GraphicsStingerVideoClip& clip, double progress)
{
    const double clamped = std::isfinite(progress) ? std::clamp(progress, 0.0, 1.0) : 0.0;
    // The lease is local and ends on return, so whatever the plan needs later is copied out below.
    const GraphicsStingerVideoFrameLease lease = clip.AcquireFrame(clamped);
    const GraphicsStingerVideoFrame* source = lease.Frame();
    if (source == nullptr)
    {
        throw std::runtime_error("A Stinger transition frame is unavailable.");
    }
    if (source->Texture.size != kGpuTextureRecordSize || source->Texture.handle == 0 || !source->RetainedTexture)
    {
        throw std::runtime_error("The Stinger transition requires a GPU-decoded video frame.");
    }
    if (source->AtlasWidth == 0 || source->AtlasHeight == 0 || source->FillWidth == 0 || source->FillHeight == 0)
    {
        throw std::invalid_argument("The Stinger GPU frame dimensions are invalid.");
    }

    StingerGpuFramePlan plan;
    CachedSourceVideoFrame& frame = plan.Frame;
    frame.kind = kCachedFrameGpu;
    frame.sourceId = L"stinger-transition";
    frame.format.size = kVideoFormatDescriptorSize;
    frame.format.pixelFormat = source->PixelFormat;
    frame.format.colorSpace = source->ColorSpace;
    frame.format.colorRange = source->ColorRange;
    frame.format.transferFunction = source->TransferFunction;
    // Both size fields describe the atlas, not the fill picture; only the quads narrow it down.
    frame.format.width = source->AtlasWidth;
    frame.format.height = source->AtlasHeight;
    frame.textureResource = source->Texture;
    frame.synchronization = source->Synchronization;
    frame.texture.resource = source->Texture;
    frame.texture.synchronization = source->Synchronization;
    frame.texture.width = source->AtlasWidth;
    frame.texture.height = source->AtlasHeight;
    frame.texture.pixelFormat = source->PixelFormat;
    frame.texture.colorSpace = source->ColorSpace;
    frame.texture.colorRange = source->ColorRange;
    frame.texture.transferFunction = source->TransferFunction;
    frame.texture.frameStamp = source->FrameStamp;
    frame.frameStamp = source->FrameStamp;
    frame.layoutFlags = source->PresentationFlags;
    // Carries the retained texture reference in the plan, beyond the scope of the lease.
    frame.resourceKeepAlive = source->RetainedTexture;

    // The fill region is checked even for a matte-only clip, so a bad one throws there too.
    plan.FillVertices = RegionVertices(source->FillX, source->FillY, source->FillWidth, source->FillHeight,
                                       source->AtlasWidth, source->AtlasHeight);
    plan.FillWidth = source->FillWidth;
    plan.FillHeight = source->FillHeight;
    plan.HasContent = !clip.MatteOnly;
    // The matte region is read and checked only here; without a track matte its values cannot
    // cause a throw.
    if (clip.TrackMatteEnabled)
    {
        plan.MatteVertices = RegionVertices(source->MatteX, source->MatteY, source->MatteWidth, source->MatteHeight,
                                            source->AtlasWidth, source->AtlasHeight);
        plan.MatteWidth = source->MatteWidth;
        plan.MatteHeight = source->MatteHeight;
        plan.HasMatte = true;
    }
    return plan;
}

} // namespace Orvex::Native::Graphics::StingerComposition
