// Pictures the renderer draws itself from a source's settings: solid colours, gradients,
// noise, drawing canvases, still images, image sequences, slide shows and texts, and the
// content transitions of provider-fed sources. Each preparer compares the identity of
// its plan with the one stored in the keyed resource and renders only when they differ.

#include "runtime/graphics/backend/MetalSceneRendererBackend.h"

#include "foundation/core/CityHash.h"
#include "runtime/graphics/GraphicsContracts.h"
#include "runtime/graphics/backend/BitmapGlyphDrawing.h"
#include "runtime/graphics/composition/DynamicMotionFilter.h"
#include "runtime/graphics/composition/ImageSequenceSources.h"
#include "runtime/graphics/composition/ProviderVisualFilters.h"
#include "runtime/graphics/composition/SlideShowPlans.h"
#include "runtime/graphics/composition/TextSourcePlans.h"
#include "runtime/graphics/composition/VisualFilterChain.h"
#include "runtime/graphics/text/GlyphTriangulation.h"
#include "runtime/graphics/text/PlatformTextLayout.h"
#include "runtime/graphics/text/TextDrawPlans.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace Orvex::Native::Graphics
{
namespace
{

namespace Gpu = Platform::Gpu;

// Alpha is zero along with the colour, so canvas areas that a fitted image leaves uncovered stay
// see-through instead of turning into black bars.
constexpr std::array<float, 4> kTransparent{0.0F, 0.0F, 0.0F, 0.0F};
// 2^64 divided by the golden ratio, the usual additive constant of hash combining: with it, zero
// inputs still change the mix. The slide show also XORs it into the next slide's identity, which
// keeps the two slides' identities different.
constexpr std::uint64_t kGoldenRatio = 0x9e3779b97f4a7c15ull;
// Largest side, in pixels, of a text canvas whose size is measured. It serves both as the layout
// frame for measuring and as the cap on the result; extents given by the plan are not cut to it.
constexpr std::uint32_t kMaximumTextSide = 8192;

// A picture that drawing skips, named by the plan it came from.
void MakeEmpty(SourceTextureResource& resource, std::uint64_t identity)
{
    // Assigning a default-built resource first clears whatever an earlier picture left behind. The
    // identity has to be written afterwards, or the reset would wipe it.
    resource = SourceTextureResource{};
    resource.contentRevision = identity;
    resource.textureIdentity = identity;
    resource.empty = true;
}

// Rendered pictures hold no uploaded planes of an earlier picture.
void DropUploadedPicture(SourceTextureResource& resource)
{
    // Callers run this after drawing the new picture. The output target is left alone, because by
    // then it holds that picture.
    for (auto& plane : resource.planes)
    {
        plane.reset();
    }
    resource.keepAlive.reset();
}

// Raw tick count of the file clock. The unit depends on the standard library, so the value is good
// for telling two versions of a file apart but not for showing or computing a time.
std::uint64_t WriteTimeBits(const StaticAssetResource& asset)
{
    return static_cast<std::uint64_t>(asset.writeTime.time_since_epoch().count());
}

// What a dynamic motion filter sees change when another file is shown.
std::uint64_t ShownFileMotionValue(const std::wstring& path, std::uint64_t writeTime, std::uint64_t second)
{
    // Two rounds of shift-and-add mixing fold in the write time and then the caller's extra
    // number: the slide index for a slide show, 0 for a single image. A file saved again under the
    // same path normally gives a new value, and the same file at another slide index does too.
    std::uint64_t v = Core::TextHash64(path);
    v = v ^ ((v >> 2) + writeTime + (v << 6) + kGoldenRatio);
    return v ^ ((v << 6) + (v >> 2) + kGoldenRatio + second);
}

// XORs together everything that can change the shown picture: filter chain at the texture's size,
// plan, write time, file size and animation frame. The frame is shifted into the upper half so
// that it stays clear of the bits of ordinary file sizes; frame 3 contributes 0x0000000300000000.
// An animated file therefore gets a new identity with each frame it moves to.
std::uint64_t AssetIdentity(const SceneRenderSource& source, const StaticAssetResource& asset,
                            std::uint64_t planIdentity)
{
    // Without a texture the size counts as 0 x 0. Both callers have already rejected such an asset
    // with UsableAsset.
    const std::uint32_t width = asset.texture ? asset.texture->Width() : 0;
    const std::uint32_t height = asset.texture ? asset.texture->Height() : 0;
    return FilterComposition::VisualFilterChainIdentity(source.filters, width, height, nullptr, {}) ^ planIdentity ^
           WriteTimeBits(asset) ^ static_cast<std::uint64_t>(asset.fileSize) ^
           (static_cast<std::uint64_t>(asset.frame) << 32);
}

// Three things can be absent: the asset, its texture wrapper, and the GPU texture inside the
// wrapper. Callers read Width() and Height() through the wrapper right after this test, so it has
// to come first.
bool UsableAsset(const StaticAssetResource* asset)
{
    return asset != nullptr && asset->texture && asset->texture->Texture();
}

// Gives the shader the part of the struct from OutputWidth to its end; members declared before
// OutputWidth stay on the CPU side. The span points into the argument and owns nothing, so the
// constants must live until the draw that uses them has been encoded.
std::span<const std::uint8_t> GeneratedConstantBytes(const GeneratedSources::GeneratedShaderConstants& constants)
{
    return {reinterpret_cast<const std::uint8_t*>(&constants.OutputWidth),
            sizeof(constants) - offsetof(GeneratedSources::GeneratedShaderConstants, OutputWidth)};
}

// Red sits in the highest byte and alpha in the lowest: 0xFF800040 becomes 1.0, 0.502, 0.0, 0.251.
// Alpha is not multiplied into the colour channels.
std::array<float, 4> PackedRgbaColor(std::uint32_t rgba)
{
    return {static_cast<float>((rgba >> 24) & 0xFF) / 255.0F, static_cast<float>((rgba >> 16) & 0xFF) / 255.0F,
            static_cast<float>((rgba >> 8) & 0xFF) / 255.0F, static_cast<float>(rgba & 0xFF) / 255.0F};
}

// The provider filters take a whole render state, but the preparers here know just the time, so
// the other fields keep their defaults.
SceneRenderState StateAtTime(double time)
{
    SceneRenderState state;
    state.frameTimeSeconds = time;
    return state;
}

} // namespace

// Picks the preparer by source kind. True means the kind is handled here, even if the preparer
// found nothing new to draw or left the resource empty; an image that cannot be loaded is reported
// by an exception, not by false. False means nothing was done under the key and the caller has to
// get the content elsewhere. Solid and drawn sources get no time, since their pictures depend on
// the settings alone.
bool MetalSceneRendererBackend::PrepareGeneratedContent(const GraphicsDevice& device, const RenderTarget& frameTarget,
                                                        const std::wstring& key, const SceneRenderSource& source,
                                                        double time)
{
    using GeneratedSources::GeneratedSourceKind;
    switch (GeneratedSources::Kind(source))
    {
    case GeneratedSourceKind::Solid:
        PrepareSolid(device, frameTarget, key, source);
        return true;
    case GeneratedSourceKind::Gradient:
    case GeneratedSourceKind::Noise:
        PrepareGeneratedShaderContent(device, frameTarget, key, source, time);
        return true;
    case GeneratedSourceKind::Draw:
        PrepareDraw(device, frameTarget, key, source);
        return true;
    // Both kinds share one preparer; the plan's IsDynamicMedia flag separates them there, sending
    // dynamic media through the box renderer.
    case GeneratedSourceKind::Image:
    case GeneratedSourceKind::DynamicMediaImage:
        PrepareImage(device, frameTarget, key, source, time);
        return true;
    case GeneratedSourceKind::ImageSequence:
        PrepareImageSequence(device, frameTarget, key, source, time);
        return true;
    case GeneratedSourceKind::ImageSlideShow:
        PrepareImageSlideShow(device, frameTarget, key, source, time);
        return true;
    case GeneratedSourceKind::TextGdi:
    case GeneratedSourceKind::DynamicText:
        PrepareText(device, frameTarget, key, source, time);
        return true;
    default:
        return false;
    }
}

void MetalSceneRendererBackend::PrepareSolid(const GraphicsDevice& device, const RenderTarget& frameTarget,
                                             const std::wstring& key, const SceneRenderSource& source)
{
    const GeneratedSources::SolidPlan plan = GeneratedSources::BuildSolidPlan(source);
    SourceTextureResource& resource = AcquireResource(key);
    // Matching identities are not enough: a resource emptied by MakeEmpty carries an identity too
    // but has no texture, so the texture is tested as well. The other preparers use the same pair
    // of tests.
    if (resource.contentRevision == plan.Hash && resource.Texture())
    {
        return;
    }
    // The clear is the picture: no draw at all.
    EnsureOutputTarget(device, frameTarget, resource, plan.Width, plan.Height, Gpu::kPixelFormatBGRA8Unorm);
    FrameEncoder& encoder = Encoder(device);
    encoder.Begin(*resource.outputTarget, {plan.Red, plan.Green, plan.Blue, plan.Alpha});
    encoder.Submit();
    DropUploadedPicture(resource);
    // The identity is stored after the drawing. If a step above throws, the old identity is still
    // there and the next call with these settings draws again.
    resource.contentRevision = plan.Hash;
    resource.textureIdentity = plan.Hash;
    DescribeRenderedPicture(resource, plan.Width, plan.Height, false);
}

// Gradient and noise run through one pass with one shader; just the constants differ. The gradient
// plan is built without the time, so a gradient is redrawn when its settings change, while a noise
// plan can give a new hash as time moves on.
void MetalSceneRendererBackend::PrepareGeneratedShaderContent(const GraphicsDevice& device,
                                                              const RenderTarget& frameTarget, const std::wstring& key,
                                                              const SceneRenderSource& source, double time)
{
    const bool noise = GeneratedSources::Kind(source) == GeneratedSources::GeneratedSourceKind::Noise;
    GeneratedSources::GeneratedShaderConstants constants;
    std::uint64_t identity = 0;
    bool empty = false;
    if (noise)
    {
        const GeneratedSources::NoisePlan plan = GeneratedSources::BuildNoisePlan(source, time);
        constants = plan.Constants;
        identity = plan.Hash;
        // Noise shows nothing only when both of its colours are fully transparent; a
        // merely translucent pattern is still a picture.
        empty = plan.HasTransparency && !(plan.Constants.ColorOne[3] > 0.0F) && !(plan.Constants.ColorTwo[3] > 0.0F);
    }
    else
    {
        const GeneratedSources::GradientPlan plan = GeneratedSources::BuildGradientPlan(source);
        constants = plan.Constants;
        identity = plan.Hash;
    }
    SourceTextureResource& resource = AcquireResource(key);
    // On a match the empty flag from the earlier render is still right, because the same identity
    // stands for the same constants.
    if (resource.contentRevision == identity && resource.Texture())
    {
        return;
    }
    EnsureOutputTarget(device, frameTarget, resource, constants.Width, constants.Height, Gpu::kPixelFormatBGRA8Unorm);
    FrameEncoder& encoder = Encoder(device);
    encoder.Encode(*resource.outputTarget, kTransparent,
                   [&]
                   {
                       CompositorDrawRequest request;
                       // The quad is a flat array with four floats per corner, so corner 2 takes
                       // elements 8 to 11.
                       for (std::uint32_t corner = 0; corner < 4; ++corner)
                       {
                           request.vertices[corner] = {kFilterPassQuad[corner * 4], kFilterPassQuad[corner * 4 + 1],
                                                       kFilterPassQuad[corner * 4 + 2],
                                                       kFilterPassQuad[corner * 4 + 3]};
                       }
                       const std::span<const std::uint8_t> bytes = GeneratedConstantBytes(constants);
                       request.shader = kGeneratedSourcePixelShader;
                       // The shader's result replaces the cleared pixels instead of being blended
                       // over them, so translucent colours reach the target exactly as the shader
                       // returns them.
                       request.blendMode = kBlendReplace;
                       request.fragmentParameters = bytes.data();
                       request.fragmentParameterLength = bytes.size();
                       // The generated-source shader reads its constants from slot 1, whereas the
                       // solid-colour shader used for text reads from slot 0. Mixing them up would
                       // leave the shader without its parameters.
                       request.fragmentParameterIndex = 1;
                       encoder.Draw(request);
                   });
    DropUploadedPicture(resource);
    resource.contentRevision = identity;
    resource.textureIdentity = identity;
    DescribeRenderedPicture(resource, constants.Width, constants.Height, false);
    // Set last, so this value stands whatever DescribeRenderedPicture wrote. Unlike MakeEmpty this
    // path keeps its texture, so an empty noise also passes the early return next time.
    resource.empty = empty;
}

// Loads the image, describes it, runs the face filters on it, and then either places it in a
// dynamic box or stores the description itself as the picture. A plain image thus needs no render
// pass here.
void MetalSceneRendererBackend::PrepareImage(const GraphicsDevice& device, const RenderTarget& frameTarget,
                                             const std::wstring& key, const SceneRenderSource& source, double time)
{
    // The first plan is built with size 0 x 0, since the path has to be known before the image can
    // be loaded and measured. Its hash serves just the branch without a file.
    GeneratedSources::ImagePlan plan = GeneratedSources::BuildImagePlan(source, 0, 0);
    SourceTextureResource& resource = AcquireResource(key);
    if (plan.Path.empty())
    {
        // Dynamic media without a file still goes to the box renderer, with an empty resource and
        // an empty content identity, so that the box handles the change to no content itself. The
        // box is planned from the size stored in the resource, which is the size of the last
        // picture.
        if (plan.IsDynamicMedia)
        {
            const GeneratedSources::DynamicBoxPlan box =
                GeneratedSources::BuildDynamicBoxPlan(source, resource.width, resource.height);
            RenderDynamicBoxContent(device, frameTarget, key, source, SourceTextureResource{}, box, L"", plan.Hash,
                                    time);
        }
        else
        {
            MakeEmpty(resource, plan.Hash);
        }
        return;
    }

    const std::wstring path = plan.Path.wstring();
    // The time and the animation clocks select the frame of an animated file, so the load has to
    // run on each call, before the identity can be compared.
    const StaticAssetResource* asset = staticAssets_.LoadTimed(device, source, path, plan.ApplyAlphaInLinearSpace, time,
                                                               animationClocks_, imageAssetUsage_);
    if (!UsableAsset(asset))
    {
        // Thrown before the resource is changed, so its former picture and identity are still in
        // place.
        throw GraphicsException("The Metal generated image GPU asset is unavailable.", 2);
    }
    const std::uint32_t width = asset->texture->Width();
    const std::uint32_t height = asset->texture->Height();
    // Built again now that the real size is known; the identity, the box and the stretch below
    // come from this second plan.
    plan = GeneratedSources::BuildImagePlan(source, width, height);
    const std::uint64_t identity = AssetIdentity(source, *asset, plan.Hash);

    SourceTextureResource described = StaticAssetView(*asset, identity);
    DescribeRenderedPicture(described, width, height, false);
    std::uint64_t motionValue = 0;
    // Hashing the path is skipped when no filter would read the value.
    if (FilterComposition::HasDynamicMotionFilter(&source))
    {
        motionValue = ShownFileMotionValue(path, WriteTimeBits(*asset), 0);
    }
    described.dynamicMotion = {motionValue, false, true};

    const std::vector<SceneRenderFilterNode> faceFilters = ProviderVisualFilters::SelectedFaceFilters(source);
    // The face filters work on the media before it is placed in the box, so they do not touch the
    // box around it. The key prefix and suffix match those in PrepareDynamicVideo.
    if (!faceFilters.empty())
    {
        described = ApplyProviderVisualFilters(device, frameTarget, L"source:" + source.id, faceFilters, described,
                                               StateAtTime(time), L"selected-media");
    }

    if (plan.IsDynamicMedia)
    {
        GeneratedSources::DynamicBoxPlan box;
        // A side of 0 is raised to 1, because a target needs at least one pixel each way. Zoom is
        // fixed at 100; stretch and fixed point come from the image plan.
        box.Width = std::max<std::uint32_t>(plan.DynamicWidth, 1);
        box.Height = std::max<std::uint32_t>(plan.DynamicHeight, 1);
        box.ZoomPercent = 100;
        box.Stretch = plan.Stretch;
        box.FixedPoint = plan.FixedPoint;
        box.Hash = plan.Hash;
        // Names the file, not the frame. The next frame of an animation changes identity but
        // leaves this text alone, so it does not look like another file. The separator keeps path
        // and time apart: without it, "a1" with time 2 and "a" with time 12 would give the same
        // text.
        const std::wstring identityText = path + L'\x1F' + std::to_wstring(WriteTimeBits(*asset));
        RenderDynamicBoxContent(device, frameTarget, key, source, described, box, identityText, identity, time);
        return;
    }

    // Filtered media is stored again on each call, because the filters are given the time and may
    // yield a new picture under the same identity. Unfiltered media is stored just when its
    // identity changed or no texture is held.
    if (!faceFilters.empty() || resource.contentRevision != identity || !resource.Texture())
    {
        resource = described;
    }
    resource.dynamicMotion = {motionValue, false, true};
}

// Draws the sequence's current image onto a canvas whose size the plan may fix, so images of
// different sizes need not resize the source as they change.
void MetalSceneRendererBackend::PrepareImageSequence(const GraphicsDevice& device, const RenderTarget& frameTarget,
                                                     const std::wstring& key, const SceneRenderSource& source,
                                                     double time)
{
    const GeneratedSources::ImageSequencePlan plan = GeneratedSources::BuildImageSequencePlan(source, time);
    SourceTextureResource& resource = AcquireResource(key);
    if (plan.Hidden || plan.Path.empty())
    {
        MakeEmpty(resource, plan.Hash);
        return;
    }
    const StaticAssetResource* asset =
        staticAssets_.LoadTimed(device, source, plan.Path.wstring(), false, time, animationClocks_, imageAssetUsage_);
    if (!UsableAsset(asset))
    {
        throw GraphicsException("The Metal generated image-sequence GPU asset is unavailable.", 2);
    }
    const std::uint32_t frameWidth = asset->texture->Width();
    const std::uint32_t frameHeight = asset->texture->Height();
    // Each side falls back to the image's own size by itself. With a 1000 x 1000 image, a natural
    // size of 1920 x 1080 gives a 1920 x 1080 canvas, and 1920 x 0 gives 1920 x 1000.
    const std::uint32_t width = plan.NaturalWidth != 0 ? plan.NaturalWidth : frameWidth;
    const std::uint32_t height = plan.NaturalHeight != 0 ? plan.NaturalHeight : frameHeight;
    const std::uint64_t identity = AssetIdentity(source, *asset, plan.Hash);
    // The size is compared besides the identity, since the canvas can be sized by the plan and not
    // by the image.
    if (resource.contentRevision == identity && resource.Texture() && resource.width == width &&
        resource.height == height)
    {
        return;
    }
    const SourceTextureResource frame = StaticAssetView(*asset, identity);
    EnsureOutputTarget(device, frameTarget, resource, width, height, Gpu::kPixelFormatBGRA8Unorm);
    FrameEncoder& encoder = Encoder(device);
    encoder.Encode(*resource.outputTarget, kTransparent,
                   [&]
                   {
                       DrawResource(encoder, frame,
                                    GeneratedSources::AspectFitVertices(width, height, frameWidth, frameHeight, 0, 0),
                                    1.0, false, false);
                   });
    DropUploadedPicture(resource);
    resource.contentRevision = identity;
    resource.textureIdentity = identity;
    DescribeRenderedPicture(resource, width, height, true);
}

// Loads the current slide and, during a transition, the next one, then composes them in the target
// of the key. A current slide that cannot be used throws; an unusable next slide just means the
// current one is shown without a transition. Transitions that sample both slides first render them
// into two side resources with keys derived from this one.
void MetalSceneRendererBackend::PrepareImageSlideShow(const GraphicsDevice& device, const RenderTarget& frameTarget,
                                                      const std::wstring& key, const SceneRenderSource& source,
                                                      double time)
{
    const GeneratedSources::ImageSlideShowPlan plan = GeneratedSources::BuildImageSlideShowPlan(source, time);
    SourceTextureResource& resource = AcquireResource(key);
    // Dereferenced before the hidden test, so the plan must carry a list even for a hidden source;
    // an empty list is fine.
    const GeneratedSources::SlideShowImages& images = *plan.Images;
    if (plan.Hidden || images.empty())
    {
        MakeEmpty(resource, plan.Hash);
        return;
    }
    // Holds the index inside the list: with 5 images, index 7 becomes 4. The empty list has
    // already returned, so size() - 1 cannot wrap around.
    const std::uint64_t currentIndex = std::min<std::uint64_t>(plan.CurrentIndex, images.size() - 1);
    const std::wstring currentPath = images[currentIndex].wstring();
    const StaticAssetResource* current =
        staticAssets_.LoadTimed(device, source, currentPath, false, time, animationClocks_, imageAssetUsage_);
    if (!UsableAsset(current))
    {
        throw GraphicsException("The Metal generated slideshow GPU asset is unavailable.", 2);
    }
    const StaticAssetResource* next = nullptr;
    std::uint64_t nextIndex = 0;
    std::wstring nextPath;
    if (plan.Transitioning)
    {
        nextIndex = std::min<std::uint64_t>(plan.NextIndex, images.size() - 1);
        nextPath = images[nextIndex].wstring();
        // The current asset is still read after this second load, so loading must not invalidate
        // pointers handed out earlier.
        next = staticAssets_.LoadTimed(device, source, nextPath, false, time, animationClocks_, imageAssetUsage_);
        if (!UsableAsset(next))
        {
            next = nullptr;
        }
    }

    // A dynamic motion filter sees the shown slide change, and keeps moving during a transition.
    DynamicMotionContent motion;
    if (FilterComposition::HasDynamicMotionFilter(&source))
    {
        motion.AlwaysActive = next != nullptr;
        // During a transition the value is already that of the next slide. When that slide becomes
        // the current one, its path, write time and index are the same, so the end of the
        // transition does not register as another change.
        motion.Content = next != nullptr ? ShownFileMotionValue(nextPath, WriteTimeBits(*next), nextIndex)
                                         : ShownFileMotionValue(currentPath, WriteTimeBits(*current), currentIndex);
    }

    std::uint64_t identity = static_cast<std::uint64_t>(current->fileSize) ^ plan.Hash ^ WriteTimeBits(*current) ^
                             (static_cast<std::uint64_t>(current->frame) << 32);
    // The next frame is shifted by 40 where the current one is shifted by 32, so equal frame
    // numbers do not cancel out: frame 1 in both gives 0x0000010100000000.
    if (next != nullptr)
    {
        identity ^= (static_cast<std::uint64_t>(next->frame) << 40) ^ static_cast<std::uint64_t>(next->fileSize) ^
                    WriteTimeBits(*next);
    }
    if (resource.contentRevision == identity && resource.Texture())
    {
        // The motion state is not part of the identity, so it must be refreshed even when the
        // picture is reused.
        resource.dynamicMotion = motion;
        return;
    }

    const std::uint32_t width = std::max<std::uint32_t>(plan.Width, 1);
    const std::uint32_t height = std::max<std::uint32_t>(plan.Height, 1);
    EnsureOutputTarget(device, frameTarget, resource, width, height, Gpu::kPixelFormatBGRA8Unorm);
    const SourceTextureResource currentSlide = StaticAssetView(*current, identity);
    const SourceTextureResource nextSlide =
        next != nullptr ? StaticAssetView(*next, identity ^ kGoldenRatio) : SourceTextureResource{};
    FrameEncoder& encoder = Encoder(device);
    const auto fitted = [&](const SourceTextureResource& slide)
    { return GeneratedSources::AspectFitVertices(width, height, slide.width, slide.height, 0, 0); };

    // Luma and shader transitions read both slides as textures of the canvas size.
    const std::wstring fromKey = key + L'\x1F' + L"slideshow-luma-from";
    const std::wstring toKey = key + L'\x1F' + L"slideshow-luma-to";
    // Requires a usable next slide; without one the two side textures would be rendered for
    // nothing.
    const bool pairTransition = next != nullptr && (plan.TransitionKind == 8 || plan.TransitionKind == 9);
    if (pairTransition)
    {
        // The returned asset is ignored. The call gets the luma image into the asset store before
        // the output pass starts, since the composite call below is given the transition plan and
        // not the asset.
        if (plan.TransitionKind == 8 && plan.LumaPattern == 100)
        {
            staticAssets_.Load(device, plan.LumaImagePath.wstring(), false, 0, L"",
                               source.name.empty() ? std::wstring(L"image-slideshow-luma") : source.name,
                               L"image-slideshow-luma");
        }
        // Renders one slide in its own pass at canvas size. Both passes must finish before the
        // output pass opens, because that pass samples their targets. No identity test guards
        // them, so they are redrawn whenever the output is.
        const auto renderSlide = [&](const SourceTextureResource& slide, const std::wstring& slideKey)
        {
            SourceTextureResource& target = AcquireResource(slideKey);
            EnsureOutputTarget(device, frameTarget, target, width, height, Gpu::kPixelFormatBGRA8Unorm);
            encoder.Encode(*target.outputTarget, kTransparent,
                           [&] { DrawResource(encoder, slide, fitted(slide), 1.0, false, false); });
            DropUploadedPicture(target);
            target.contentRevision = identity;
            target.textureIdentity = identity;
            DescribeRenderedPicture(target, width, height, true);
        };
        renderSlide(currentSlide, fromKey);
        renderSlide(nextSlide, toKey);
    }

    // Fetched anew because acquiring the side keys may have added entries to the store; this way
    // nothing rests on the earlier reference having survived. The target created above belongs to
    // this same key.
    SourceTextureResource& output = AcquireResource(key);
    encoder.Encode(
        *output.outputTarget, kTransparent,
        [&]
        {
            if (next == nullptr)
            {
                DrawResource(encoder, currentSlide, fitted(currentSlide), 1.0, false, false);
            }
            else
            {
                const GeneratedSources::ContentTransitionDrawPlan draw = GeneratedSources::BuildImageSlideShowDrawPlan(
                    plan, currentSlide.width, currentSlide.height, nextSlide.width, nextSlide.height);
                // pairTransition is tested again because at() throws for a key that is not there,
                // and the side resources are sure to exist just when the pair was rendered.
                // Otherwise the plan's plain layers are drawn.
                if (pairTransition && draw.UsesShader)
                {
                    DrawShaderTransitionComposite(encoder, sourceTextures_.at(fromKey), sourceTextures_.at(toKey),
                                                  kFilterPassQuad, draw.ShaderTransition, width, height, 1.0);
                }
                else if (pairTransition && draw.UsesLuma)
                {
                    DrawLumaComposite(encoder, sourceTextures_.at(fromKey), sourceTextures_.at(toKey), kFilterPassQuad,
                                      draw.LumaTransition, 1.0);
                }
                else
                {
                    // Layers are drawn in plan order, later ones over earlier ones. Content 1
                    // selects the next slide and any other value the current one; layers without
                    // opacity are skipped.
                    for (const GeneratedSources::TransitionDrawLayer& layer : draw.Layers)
                    {
                        if (layer.Opacity > 0.0)
                        {
                            DrawResource(encoder, layer.Content == 1 ? nextSlide : currentSlide, layer.Vertices,
                                         layer.Opacity, false, false);
                        }
                    }
                    // The fade colour goes over the finished layers. Its opacity is limited to 0
                    // to 1, so 1.2 is drawn as 1.0.
                    if (draw.ColorOpacity > 0.0)
                    {
                        DrawColorQuad(encoder, draw.FadeColorArgb,
                                      static_cast<float>(std::clamp(draw.ColorOpacity, 0.0, 1.0)), width, height,
                                      kFilterPassQuad);
                    }
                }
            }
        });
    DropUploadedPicture(output);
    output.contentRevision = identity;
    output.textureIdentity = identity;
    DescribeRenderedPicture(output, width, height, true);
    output.dynamicMotion = motion;
}

// Settles the canvas size, lays the text out inside the padding, and draws the layers over the
// background. Text without given extents is laid out twice: once to measure it and once in the
// final box with its real alignment.
void MetalSceneRendererBackend::PrepareText(const GraphicsDevice& device, const RenderTarget& frameTarget,
                                            const std::wstring& key, const SceneRenderSource& source, double time)
{
    const GeneratedSources::TextPlan plan = GeneratedSources::BuildTextPlan(source, time);
    {
        const SourceTextureResource& resource = AcquireResource(key);
        if (resource.contentRevision == plan.ContentHash && resource.Texture() && resource.width != 0 &&
            resource.height != 0)
        {
            return;
        }
    }
    const MotionDesignerRenderElement& element = plan.Element;
    // Room around the text for outlines and overhanging glyphs. With custom extents it is the
    // outline plus 1; otherwise a quarter of the font size, rounded up, is added to the outline,
    // with a minimum of 2. Outline 2 at font size 30 gives 3 with custom extents and 2 + 8 = 10
    // without. A negative font size counts as 0.
    const double padding = plan.CustomExtents
                               ? plan.OutlineWidth + 1.0
                               : std::max(plan.OutlineWidth + std::ceil(std::max(element.fontSize, 0.0) * 0.25), 2.0);

    std::uint32_t width = plan.Width;
    std::uint32_t height = plan.Height;
    // One missing side is enough to have both measured, so a width of 400 with a height of 0 does
    // not keep the 400.
    if (width == 0 || height == 0)
    {
        if (element.text.empty())
        {
            // An empty text still gets a small canvas, so there is a texture to hold the
            // background and to satisfy the early return next time.
            width = 2;
            height = 2;
        }
        else
        {
            // Without extents the box is the text's own, and the alignment places lines
            // inside it: measured in the largest frame, a centred or right-aligned text
            // would count the free space beside it as its width and be squeezed into it.
            MotionDesignerRenderElement unaligned = element;
            unaligned.horizontalAlign = L"Left";
            unaligned.verticalAlign = L"Top";
            const Text::LayoutGeometry measured =
                Text::BuildPlatformTextGeometry(unaligned, kMaximumTextSide, kMaximumTextSide, 1.0, 1.0);
            const Text::LayoutBounds bounds = Text::MeasureLayoutBounds(measured);
            // Adds padding on both sides, rounds up and keeps the result between 2 and the
            // maximum. The limit is applied before the conversion, because a double too large for
            // the integer type must not be converted.
            const auto side = [&](double extent)
            {
                const double value = std::ceil(extent + 2.0 * padding);
                const double limited = std::min(value, static_cast<double>(kMaximumTextSide));
                return limited < 2.0 ? 1u : static_cast<std::uint32_t>(limited);
            };
            // Glyphs reaching left of the origin widen the canvas, but free space before the first
            // glyph is not cut off. With bounds from -3 to 100 and padding 10 the width is 103 +
            // 20 = 123; with bounds from 5 to 100 it is 120.
            width = side(bounds.maxX - std::min(bounds.minX, 0.0));
            height = side(bounds.maxY - std::min(bounds.minY, 0.0));
        }
    }
    // Takes the padding off again: a canvas of 123 with padding 10 leaves a box of 103. The
    // arithmetic is in double, so padding larger than the canvas gives a negative number that is
    // raised to 1 instead of wrapping.
    const double boxWidth = std::max(width - 2.0 * padding, 1.0);
    const double boxHeight = std::max(height - 2.0 * padding, 1.0);
    const Text::LayoutGeometry geometry = element.text.empty()
                                              ? Text::LayoutGeometry{}
                                              : Text::BuildPlatformTextGeometry(element, boxWidth, boxHeight, 1.0, 1.0);
    const Text::DrawPlan draw = Text::BuildDrawPlan(element, geometry, boxWidth, boxHeight, 1.0, 1.0);
    // The gradient spans the whole canvas including the padding, not just the text box. These
    // constants must outlive the encoding below, as the byte span points into them.
    const GeneratedSources::GeneratedShaderConstants gradient =
        GeneratedSources::BuildTextGradientConstants(plan, width, height);
    const std::span<const std::uint8_t> gradientBytes = GeneratedConstantBytes(gradient);

    SourceTextureResource& resource = AcquireResource(key);
    EnsureOutputTarget(device, frameTarget, resource, width, height, Gpu::kPixelFormatBGRA8Unorm);
    FrameEncoder& encoder = Encoder(device);
    encoder.Encode(*resource.outputTarget, PackedRgbaColor(plan.BackgroundColor),
                   [&]
                   {
                       for (const Text::DrawLayer& layer : draw.layers)
                       {
                           // Layout coordinates start at the box, so the padding moves them onto
                           // the canvas, on top of the layer's own offset.
                           const double offsetX = layer.offsetX + padding;
                           const double offsetY = layer.offsetY + padding;
                           // Turns the laid-out glyph outlines into vertices on the canvas quad. A
                           // layer limited to a text range contributes just that range; the others
                           // ask for all characters.
                           const std::vector<CompositorVertex> triangles = Text::TransformTriangles(
                               geometry, kFilterPassQuad, width, height, offsetX, offsetY, 1.0, false, false,
                               layer.textStart, layer.limitToTextRange ? layer.textLength : Text::kAllCharacters);
                           CompositorDrawRequest request;
                           request.vertexData = triangles.data();
                           request.vertexCount = triangles.size();
                           request.primitiveKind = 1;
                           request.blendMode = kBlendSourceOver;
                           // The gradient colours fill layers alone; the remaining layers keep
                           // their own solid colour even when it is enabled.
                           if (plan.GradientEnabled && layer.fill)
                           {
                               request.shader = kGeneratedSourcePixelShader;
                               request.fragmentParameters = gradientBytes.data();
                               request.fragmentParameterLength = gradientBytes.size();
                               request.fragmentParameterIndex = 1;
                           }
                           else
                           {
                               request.shader = kSolidColorPixelShader;
                               request.fragmentParameters = layer.color.data();
                               request.fragmentParameterLength = sizeof(layer.color);
                               request.fragmentParameterIndex = 0;
                           }
                           // A long text can hold more points than one draw takes: whole triangles per draw.
                           constexpr std::size_t kChunk = FrameEncoder::kMaximumVerticesPerDraw / 3 * 3;
                           // Advances in steps that are multiples of three, so no triangle is
                           // split between draws. If a draw took 1000 vertices, the step would be
                           // 999, and 2499 vertices would go out as 999, 999 and 501. A layer
                           // without triangles issues no draw here.
                           for (std::size_t first = 0; first < triangles.size(); first += kChunk)
                           {
                               request.vertexData = triangles.data() + first;
                               request.vertexCount = std::min(kChunk, triangles.size() - first);
                               encoder.Draw(request);
                           }
                           // The loop leaves the request pointing at its last chunk. The full
                           // range is restored because the same request is passed on to the glyph
                           // drawing.
                           request.vertexData = triangles.data();
                           request.vertexCount = triangles.size();
                           // Colour glyphs (emoji) of the layer over its outlines.
                           MotionDesignerTextConstants glyphConstants;
                           glyphConstants.color = {layer.color[0], layer.color[1], layer.color[2], layer.color[3]};
                           DrawBitmapGlyphs(*this, &device, encoder, geometry, kFilterPassQuad, width, height, offsetX,
                                            offsetY, false, false, layer, request, glyphConstants);
                       }
                   });
    DropUploadedPicture(resource);
    resource.contentRevision = plan.ContentHash;
    resource.textureIdentity = plan.ContentHash;
    DescribeRenderedPicture(resource, width, height, true);
}

// Counterpart of the dynamic branch of PrepareImage for a picture that is already prepared: face
// filters first, then the box planned from the filtered size. There is no early return for an
// unchanged picture here; the identity is passed on to the box renderer.
void MetalSceneRendererBackend::PrepareDynamicVideo(const GraphicsDevice& device, const RenderTarget& frameTarget,
                                                    const std::wstring& key, const SceneRenderSource& source,
                                                    const SourceTextureResource& input, double time)
{
    const std::vector<SceneRenderFilterNode> faceFilters = ProviderVisualFilters::SelectedFaceFilters(source);
    const SourceTextureResource working =
        faceFilters.empty() ? input
                            : ApplyProviderVisualFilters(device, frameTarget, L"source:" + source.id, faceFilters,
                                                         input, StateAtTime(time), L"selected-media");
    // With no usable frame the key is left as it is, so a picture stored earlier stays in place
    // instead of being emptied.
    if (working.empty || !working.Texture() || working.width == 0 || working.height == 0)
    {
        return;
    }
    const GeneratedSources::DynamicBoxPlan plan =
        GeneratedSources::BuildDynamicBoxPlan(source, working.width, working.height);
    const std::uint64_t identity =
        plan.Hash ^ working.contentRevision ^ working.textureIdentity ^
        FilterComposition::VisualFilterChainIdentity(source.filters, working.width, working.height, nullptr, {});
    // Two identities go along, as for images: one names the provider's content, the other also
    // covers the box plan and the filter chain.
    RenderDynamicBoxContent(device, frameTarget, key, source, working, plan,
                            GeneratedSources::ProviderContentIdentity(source, working.contentRevision), identity, time);
}

} // namespace Orvex::Native::Graphics
