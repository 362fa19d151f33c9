/*
 * Draws display feeds into a caller's render target from a cache of source textures keyed by
 * strings. Incoming video frames are uploaded or imported as plane textures, converted to one
 * picture where needed, and stored in that cache; feed composition then looks them up and draws
 * them. RenderDisplayFeed sets the order: resolve the feed, prepare the textures, open the main
 * pass, compose, submit, then signal the producers. Preparation comes first because its passes go
 * through the same frame encoder and command buffer as the main pass. The cached GPU objects
 * belong to one device, so a change of device empties them, while queued drawing commands can
 * outlive the change.
 */
#include "runtime/graphics/backend/MetalSceneRendererBackend.h"
#include "runtime/graphics/backend/DesignerCanvasCaches.h"

#include "platform-linux/gpu/GpuSurface.h"
#include "runtime/graphics/GraphicsContracts.h"
#include "runtime/graphics/composition/DisplayFeedResolution.h"
#include "runtime/graphics/composition/ImageSourcePlans.h"
#include "runtime/graphics/composition/MultiviewMonitors.h"
#include "runtime/graphics/composition/PreviewOverlay.h"
#include "runtime/graphics/composition/QuadEffectPlan.h"
#include "runtime/graphics/composition/SceneItemPlacement.h"
#include "runtime/graphics/composition/SimplifiedScenePreview.h"
#include "runtime/graphics/composition/SourceGroupScenes.h"
#include "runtime/graphics/composition/VisualFilterChain.h"
#include "runtime/graphics/composition/SourceSettings.h"
#include "runtime/graphics/composition/TextureKeys.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <utility>

namespace Orvex::Native::Graphics
{
namespace
{

namespace Gpu = Platform::Gpu;

// Stands in a texture key between the source id and the rest, so that one id which is the
// beginning of another can be told apart from it.
constexpr wchar_t kKeySeparator = L'\x1F';

// Texture coordinates of the corners (top-left, top-right, bottom-left, bottom-right)
// by quarter turns clockwise, without and with the rows running bottom to top.
constexpr float kRotationCoordinates[4][2][8] = {
    {{0, 0, 1, 0, 0, 1, 1, 1}, {0, 0, 1, 0, 0, 1, 1, 1}},
    {{0, 1, 0, 0, 1, 1, 1, 0}, {0, 0, 0, 1, 1, 0, 1, 1}},
    {{1, 1, 0, 1, 1, 0, 0, 0}, {1, 0, 0, 0, 1, 1, 0, 1}},
    {{1, 0, 1, 1, 0, 0, 0, 1}, {1, 1, 1, 0, 0, 1, 0, 0}},
};

// Clip-space x and y of the corners in the same order as kRotationCoordinates, so one corner index
// addresses both tables.
constexpr float kFullTargetPositions[8] = {-1, 1, 1, 1, -1, -1, 1, -1};

// Every compared field has to match, including the identity's size against the adapter's
// contextContract. A single difference makes ImportGpuPlanes refuse the frame with code 18.
bool SameAdapter(const OrvexGpuDeviceIdentity& identity, const GraphicsAdapterInfo& adapter)
{
    return identity.size == adapter.contextContract && identity.backend == adapter.backend &&
           identity.reservedIdentity == adapter.reservedIdentity && identity.registryId == adapter.registryId &&
           identity.reservedIdentity2 == adapter.reservedIdentity2;
}

// Copies a row of 8-bit four-channel pixels whose alpha is the fourth byte; true when
// every alpha is 255. Words are read unaligned through memcpy so the loop vectorises.
bool CopyOpaqueRow(std::uint8_t* to, const std::uint8_t* from, std::uint32_t pixels) noexcept
{
    // ANDing the pixels together leaves 0xFF in a byte only if each pixel had 0xFF there: alphas
    // FF, FF and FE give FE. This avoids a branch per pixel. A row of zero pixels counts as
    // opaque.
    std::uint32_t all = 0xFFFFFFFFu;
    for (std::uint32_t x = 0; x < pixels; ++x)
    {
        std::uint32_t pixel;
        std::memcpy(&pixel, from + std::size_t{x} * 4, 4);
        std::memcpy(to + std::size_t{x} * 4, &pixel, 4);
        all &= pixel;
    }
    // The result goes back through memory so that the fourth byte is picked by its position in the
    // pixel, whatever the byte order of the machine.
    std::uint8_t alpha[4];
    std::memcpy(alpha, &all, 4);
    return alpha[3] == 0xFF;
}

// Formats whose conversion writes alpha 1 everywhere.
bool IsYCbCrFormat(std::uint32_t format) noexcept
{
    switch (format)
    {
    case ORVEX_RUNTIME_PIXEL_FORMAT_NV12: case ORVEX_RUNTIME_PIXEL_FORMAT_I420:
    case ORVEX_RUNTIME_PIXEL_FORMAT_YUV422_PLANAR: case ORVEX_RUNTIME_PIXEL_FORMAT_YUV444_PLANAR:
    case ORVEX_RUNTIME_PIXEL_FORMAT_P010: case ORVEX_RUNTIME_PIXEL_FORMAT_P016:
    case ORVEX_RUNTIME_PIXEL_FORMAT_YUYV: case ORVEX_RUNTIME_PIXEL_FORMAT_UYVY:
    case ORVEX_RUNTIME_PIXEL_FORMAT_P216:
        return true;
    // Other formats start as not opaque; for BGRA8 and RGBA8 from the CPU, UploadCpuPlanes settles
    // the question by looking at the pixels.
    default:
        return false;
    }
}

// Maps a runtime pixel format to the texture format of a composition target. Formats 1 and 2 share
// one texture format. RenderFeedComposition calls this before anything else, so an unsupported
// format throws before a target is created.
std::uint32_t CompositionTextureFormat(OrvexRuntimePixelFormat format)
{
    switch (format)
    {
    case 1: case 2:
        return Gpu::kPixelFormatBGRA8Unorm;
    case 3:
        return Gpu::kPixelFormatRGBA8Unorm;
    case 10:
        return Gpu::kPixelFormatRGB10A2Unorm;
    case 11:
        return Gpu::kPixelFormatRGBA16Unorm;
    case 12:
        return Gpu::kPixelFormatRGBA16Float;
    case 13:
        return Gpu::kPixelFormatRGBA32Float;
    default:
        throw GraphicsException("The program composition texture format is unsupported.");
    }
}

// Reads the monotonic clock, so a later reading minus an earlier one does not wrap the unsigned
// result when the system time is changed.
std::uint64_t SteadyNanoseconds()
{
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

// Tests for the id followed directly by the separator, so the id "cam" matches "cam", separator,
// "canvas" but not a key that begins with "cam2". The size test comes first because it makes the
// index of the separator valid; a key equal to the bare id does not match.
bool StartsWithSourceKey(const std::wstring& key, const std::wstring& sourceId)
{
    return key.size() > sourceId.size() && key.compare(0, sourceId.size(), sourceId) == 0 &&
           key[sourceId.size()] == kKeySeparator;
}

// Erases the runtime's canvas, scratch, temporary and history textures and forgets its
// history; its commands, state machine and canvas revision stay.
void ClearRuntimeTextures(std::unordered_map<std::wstring, SourceTextureResource>& textures, DrawSourceRuntime& runtime)
{
    // An empty key means the runtime has no such texture yet. The key strings themselves stay in
    // the runtime after their textures are erased.
    for (const std::wstring* key : {&runtime.canvasKey, &runtime.scratchKey, &runtime.temporaryKey})
    {
        if (!key->empty())
        {
            textures.erase(*key);
        }
    }
    for (const auto* keys : {&runtime.undoKeys, &runtime.redoKeys})
    {
        for (const std::wstring& key : *keys)
        {
            textures.erase(key);
        }
    }
    // The lists are emptied together with the textures, since a key left here would offer an undo
    // or redo step whose picture is gone.
    runtime.undoKeys.clear();
    runtime.redoKeys.clear();
    runtime.historyCounter = 0;
    runtime.temporaryDrawing = false;
}

// Removes the entries the predicate accepts in one walk. The iterator returned by erase is used to
// go on, because the erased one is no longer valid.
template <typename Map, typename Predicate> void EraseIf(Map& map, Predicate predicate)
{
    for (auto it = map.begin(); it != map.end();)
    {
        it = predicate(*it) ? map.erase(it) : std::next(it);
    }
}

} // namespace

// Chooses the shader and its parameters by the resource's fast-shader flag. The request receives
// pointers into `constants`, not copies, so the caller has to keep that object alive until the
// request has been drawn.
void BindTexturedShader(CompositorDrawRequest& request, const SourceTextureResource& resource,
                        const TexturedDrawConstants& constants) noexcept
{
    if ((resource.flags & kSourceTextureFastShader) != 0)
    {
        request.shader = kFastTexturedPixelShader;
        request.fragmentParameters = constants.fast.data();
        request.fragmentParameterLength = sizeof(constants.fast);
    }
    else
    {
        request.shader = kBasicTexturedPixelShader;
        request.fragmentParameters = &constants.opacity;
        request.fragmentParameterLength = sizeof(constants.opacity);
    }
    request.fragmentParameterIndex = 0;
}

// Gives the encoder shared ownership of what the draw reads. The cache entry may be replaced or
// erased after the draw is recorded, and the GPU reads the textures later than that.
void RetainForFrame(FrameEncoder& encoder, const SourceTextureResource& resource)
{
    if (resource.keepAlive)
    {
        encoder.Retain(resource.keepAlive);
    }
    if (resource.outputTarget)
    {
        encoder.Retain(resource.outputTarget);
    }
}

std::unique_ptr<SceneRendererPlatformBackend> CreatePlatformSceneRendererBackend(const std::array<float, 4>& clearColor)
{
    return std::make_unique<MetalSceneRendererBackend>(clearColor);
}

MetalSceneRendererBackend::MetalSceneRendererBackend(const std::array<float, 4>& clearColor)
    : clearColor_(clearColor), designerCaches_(std::make_unique<DesignerCanvasCaches>())
{
    // AcquireResource refuses new keys beyond this number, so reserving it up front spares the map
    // a rehash while it fills in the middle of a frame.
    sourceTextures_.reserve(kMaximumSourceTextures);
}

// Releases the cached pictures and runtimes before the frame encoder, so the encoder is the last
// of these to go.
MetalSceneRendererBackend::~MetalSceneRendererBackend()
{
    deviceIdentity_.reset();
    pendingSignals_.clear();
    sourceTextures_.clear();
    drawSourceRuntimes_.clear();
    staticAssets_.Clear();
    designerCaches_.reset();
    frameEncoder_.reset();
}

void MetalSceneRendererBackend::SetRenderFrameScope(std::uint64_t scope)
{
    renderFrameScope_ = scope;
}

// Loads the image of a source ahead of its first drawing, with the path and alpha setting its
// image plan gives. True only if a GPU texture exists afterwards; an asset without a texture
// counts as not ready, the same as no asset.
bool MetalSceneRendererBackend::PrepareStillImage(GraphicsDevice& device, const SceneRenderSource& source)
{
    const GeneratedSources::ImagePlan plan = GeneratedSources::BuildImagePlan(source, 0, 0);
    const StaticAssetResource* asset = staticAssets_.LoadTimed(device, source, plan.Path.wstring(),
                                                               plan.ApplyAlphaInLinearSpace, 0.0, animationClocks_,
                                                               imageAssetUsage_);
    return asset != nullptr && asset->texture && asset->texture->Texture();
}

// Forgets what is held for one source: its zoom entry, drawing runtime, animation clock, filter
// runtimes, dynamic content state and textures. The texture sweep at the end goes by key, so it
// also finds keys that refer to the source without being equal to its id.
void MetalSceneRendererBackend::RemoveSourceTexture(const std::wstring& sourceId)
{
    sceneZoomRegistry_.Remove(sourceId);
    if (auto it = drawSourceRuntimes_.find(sourceId); it != drawSourceRuntimes_.end())
    {
        // The runtime holds the keys of its canvas and history textures, so they are erased
        // through it before the runtime itself is destroyed.
        ClearDrawSourceRuntime(it->second);
        drawSourceRuntimes_.erase(it);
    }
    animationClocks_.Remove(sourceId);
    // The predicate names what to keep, hence the inequality: every id but the removed one stays.
    RetainFilterRuntimes([&sourceId](const std::wstring& id) { return id != sourceId; });
    dynamicContentStates_.erase(sourceId);
    EraseIf(sourceTextures_,
            [&sourceId](const auto& entry) { return Composition::TextureKeyReferencesSource(entry.first, sourceId); });
}

// Routes a drawing command. The overlays are offered it first and a command they accept goes no
// further; the rest wait in a bounded queue per source, in order of arrival. A command without a
// source id that no overlay accepts is dropped.
void MetalSceneRendererBackend::QueueDrawSourceCommand(DrawSources::Command command)
{
    if (drawOverlays_.Queue(command))
    {
        // Removing an overlay also removes its runtime and its textures at once, without waiting
        // for the next prune. The keys are matched with the separator, so an overlay whose id
        // merely begins with this one keeps its textures.
        if (command.Kind == DrawSources::RemoveOverlay)
        {
            if (auto it = drawSourceRuntimes_.find(command.SourceId); it != drawSourceRuntimes_.end())
            {
                ClearDrawSourceRuntime(it->second);
                drawSourceRuntimes_.erase(it);
            }
            EraseIf(sourceTextures_,
                    [&command](const auto& entry) { return StartsWithSourceKey(entry.first, command.SourceId); });
        }
        return;
    }
    if (command.SourceId.empty())
    {
        return;
    }
    // The first command for a source creates its runtime here.
    std::deque<DrawSources::Command>& commands = drawSourceRuntimes_[command.SourceId].commands;
    const auto isMove = [](const DrawSources::Command& queued) {
        return queued.Kind == DrawSources::Pointer && queued.PointerPhase == DrawSources::PointerMove;
    };
    // Only the newest of several adjacent moves is kept: down, move A, move B becomes down, move
    // B. A move is not merged across any other command, so the moves before and after a release
    // stay separate.
    if (isMove(command) && !commands.empty() && isMove(commands.back()))
    {
        commands.back() = std::move(command);
        return;
    }
    // A full queue gives up its oldest pointer move first, since losing one changes a stroke less
    // than losing a press or release. Only a queue without moves loses its oldest command. The
    // others keep their order, and the queue stays within its limit after the push below.
    if (commands.size() >= kMaximumDrawSourceCommands)
    {
        const auto move = std::find_if(commands.begin(), commands.end(), isMove);
        commands.erase(move != commands.end() ? move : commands.begin());
    }
    commands.push_back(std::move(command));
}

void MetalSceneRendererBackend::QueueSceneZoomSourceCommand(SceneZoomSources::Command command)
{
    sceneZoomRegistry_.Queue(std::move(command));
}

// Adds an id to the set of retained ids, using a spare set node when there is one so that a steady
// set of sources needs no new nodes. Adding an id twice has no further effect.
void MetalSceneRendererBackend::RetainForPrune(std::wstring_view id)
{
    if (pruneNodes_.empty())
    {
        pruneRetained_.emplace(id);
        return;
    }
    std::set<std::wstring>::node_type node = std::move(pruneNodes_.back());
    pruneNodes_.pop_back();
    // Assigning into the old string can reuse its buffer. The key may be changed here because the
    // node is outside the set.
    node.value().assign(id);
    auto inserted = pruneRetained_.insert(std::move(node));
    // For an id already in the set, insert gives the node back, and it returns to the spare list
    // for the next id.
    if (!inserted.inserted)
    {
        pruneNodes_.push_back(std::move(inserted.node));
    }
}

// Drops the runtimes, clocks, assets, filters and textures of sources that are no longer retained.
// An id counts as retained if the caller names it, a draw overlay has it or its image was used
// since the last prune, so those last two kinds survive even when the caller leaves them out.
void MetalSceneRendererBackend::PruneSourceTextures(const std::set<std::wstring>& retainedSourceIds)
{
    // The caller's ids, the draw overlays' and the image sources used since the last
    // prune, in a set whose nodes are reused from one prune to the next (the graphics
    // session prunes every frame).
    while (!pruneRetained_.empty())
    {
        // Extracting moves the node out whole, so neither the node nor its string is freed.
        pruneNodes_.push_back(pruneRetained_.extract(pruneRetained_.begin()));
    }
    for (const std::wstring& id : retainedSourceIds)
    {
        RetainForPrune(id);
    }
    drawOverlays_.VisitIds([this](const std::wstring& id) { RetainForPrune(id); });
    imageAssetUsage_.RetainUsedSources(pruneRetained_);
    // The used ids' nodes came in with them; the spare nodes never outnumber the set.
    if (pruneNodes_.size() > pruneRetained_.size())
    {
        // If the set held 40 ids last time and takes 10 now, 30 nodes are spare; the list is cut
        // to 10 and the other 20 are freed. A past peak therefore does not stay in memory.
        pruneNodes_.resize(pruneRetained_.size());
    }
    const std::set<std::wstring>& retained = pruneRetained_;
    staticAssets_.Prune(retained);
    for (auto it = drawSourceRuntimes_.begin(); it != drawSourceRuntimes_.end();)
    {
        if (retained.contains(it->first))
        {
            ++it;
            continue;
        }
        // Clearing touches sourceTextures_ and the runtime's own fields, not the map being walked,
        // so the iterator stays valid until the erase below replaces it.
        ClearDrawSourceRuntime(it->second);
        it = drawSourceRuntimes_.erase(it);
    }
    animationClocks_.Prune(retained);
    // Motion timelines follow the caller's ids alone; being an overlay or a recently used image
    // does not keep one here, unlike the steps around this line.
    dynamicMotionTimelines_.Retain(retainedSourceIds);
    RetainFilterRuntimes([&retained](const std::wstring& id) { return retained.contains(id); });
    EraseIf(sourceTextures_, [&retained](const auto& entry) {
        return !Composition::TextureKeyIsActiveForSource(entry.first, retained);
    });
}

// Lets go of everything tied to the device, including the whole drawing runtimes with their queued
// commands; EmptyDeviceCaches, by contrast, keeps those commands. With the encoder gone too, the
// next call of Encoder builds a new one and finds no old caches to empty.
void MetalSceneRendererBackend::ReleaseDeviceResources(GraphicsDevice&)
{
    frameEncoder_.reset();
    encoderDevice_ = nullptr;
    sourceTextures_.clear();
    drawSourceRuntimes_.clear();
    sceneZoomRegistry_.Clear();
    imageAssetUsage_ = {};
    staticAssets_.Clear();
    glyphTextures_.Clear();
    designerCaches_->Clear();
    stagingPool_->Clear();
    animationClocks_.Clear();
    ClearFilterRuntimes();
    pendingSignals_.clear();
    deviceIdentity_.reset();
    // ObserveDevice raises the number again when it next sees a device, so one release followed by
    // a render adds two. Compare generations for equality and do not count device changes with
    // them.
    ++deviceGeneration_;
}

// Gathers the counters and counts the live textures by walking the caches, so the texture figures
// are those of the moment of the call, while the filter, scene and upload figures add up over
// time.
SceneRendererResourceDiagnostics MetalSceneRendererBackend::ResourceDiagnosticsSnapshot() const
{
    SceneRendererResourceDiagnostics diagnostics;
    const FilterChainStatistics& chains = filterChainStatistics_;
    diagnostics.FilterChainRenders = chains.evaluations;
    diagnostics.FilterChainReuses = chains.reuses;
    diagnostics.FilterChainPixels = chains.inputPixelsEvaluated;
    diagnostics.RenderReasonMissingOutput = chains.missingOutput;
    diagnostics.RenderReasonChangedSettings = chains.changedSettings;
    diagnostics.RenderReasonChangedInput = chains.changedInput;
    diagnostics.RenderReasonChangedTexture = chains.changedTexture;
    diagnostics.RenderReasonTimeDependent = chains.timeDependent;
    diagnostics.SceneTextureRenders = counters_.sceneTextureRenders;
    diagnostics.SceneTextureReuses = counters_.sceneTextureReuses;
    diagnostics.SourceTextureEntries = sourceTextures_.size();
    // Planes and render targets are counted apart: a two-plane frame with a converted output adds
    // 3 to Textures and 1 to RenderTargetTextures. Entries without textures still count as
    // entries.
    for (const auto& [key, resource] : sourceTextures_)
    {
        for (const auto& plane : resource.planes)
        {
            diagnostics.Textures += plane ? 1 : 0;
        }
        if (resource.outputTarget)
        {
            ++diagnostics.RenderTargetTextures;
            diagnostics.Textures += resource.outputTarget->Texture() ? 1 : 0;
        }
    }
    std::uint64_t loadedImages = 0;
    staticAssets_.ForEachEntry([&](const StaticAssetResource& asset) {
        // An asset whose texture is not loaded counts nowhere. A loaded one goes into exactly one
        // of the two groups, by whether it has a lookup-table size.
        if (!asset.texture || !asset.texture->Texture())
        {
            return;
        }
        ++loadedImages;
        ++(asset.texture->LutSize() != 0 ? diagnostics.Luts : diagnostics.StaticImages);
    });
    designerCaches_->qrTextures.ForEachEntry([&](const QrTextureResource& qr) {
        loadedImages += qr.texture && qr.texture->Texture() ? 1 : 0;
    });
    diagnostics.Textures += loadedImages;
    // Plane textures are left out of this sum, including those the renderer uploaded itself; they
    // appear in Textures only.
    diagnostics.OwnedTextures = diagnostics.RenderTargetTextures + loadedImages;
    diagnostics.SourceTextureEntriesAgain = diagnostics.SourceTextureEntries;
    diagnostics.ProviderVisualRuntimes = providerRuntimes_.size();
    diagnostics.Uploads = uploadCount_;
    diagnostics.UploadBytes = uploadedBytes_;
    return diagnostics;
}

// Renders a feed into a texture of its own and returns it behind an untyped pointer. The caller
// can pass it back as `previous` to have the texture reused, or to RenderDisplayFeed as
// `composition` to show the picture without composing it again.
std::shared_ptr<void> MetalSceneRendererBackend::RenderFeedComposition(
    GraphicsDevice& device, RenderTarget& target, std::uint32_t width, std::uint32_t height,
    const DisplayFeedDescriptor& descriptor, const SceneRenderState& state, SourceFrameCache* frameCache,
    const GraphicsTransitionSnapshot* transition, OrvexRuntimePixelFormat pixelFormat,
    const std::shared_ptr<void>& previous)
{
    const std::uint32_t format = CompositionTextureFormat(pixelFormat);
    // The cast is unchecked, so `previous` has to be null or a result of this method.
    auto resource = previous ? std::static_pointer_cast<SourceTextureResource>(previous)
                             : std::make_shared<SourceTextureResource>();
    EnsureOutputTarget(device, target, *resource, width, height, format);
    // The nested feed gets no composition and no output transform, so it prepares and draws the
    // picture in full. Its target shares the command buffer of the frame, which puts this work
    // ahead of whatever the caller records next.
    RenderDisplayFeed(device, *resource->outputTarget, width, height, descriptor.kind == 13 ? 11 : 2, descriptor,
                      state, frameCache, transition, nullptr, 1.0, nullptr, nullptr);
    // The description is filled in after the render, so a new resource is not marked as showing a
    // picture when rendering throws. The blend hint makes later blended draws use the
    // premultiplied mode.
    resource->width = width;
    resource->height = height;
    resource->planeCount = 1;
    resource->blendHint = true;
    resource->empty = false;
    return resource;
}

// Clears the target to the background colour through a pass that draws nothing. The extent has to
// be non-zero and equal to the target's own; anything else throws with code 22 before the encoder
// is touched.
void MetalSceneRendererBackend::RenderEmptyScene(GraphicsDevice& device, RenderTarget& target, std::uint32_t width,
                                                 std::uint32_t height) const
{
    if (width == 0 || height == 0 || width != target.Width() || height != target.Height())
    {
        throw GraphicsException("The Metal empty-scene target extent is invalid.", 22);
    }
    FrameEncoder& encoder = Encoder(device);
    try
    {
        encoder.Begin(target, clearColor_);
        encoder.Submit();
    }
    catch (...)
    {
        // Cancelling takes the half-recorded pass off the shared encoder, which the next frame
        // uses again.
        encoder.Cancel();
        throw;
    }
}

// Renders one display from start to end and returns the resolved plan with its timings. The target
// needs a command buffer and exactly the given extent. On failure the pass is cancelled, the
// waiting producers are still signalled, and the exception goes on to the caller.
DisplayRenderState MetalSceneRendererBackend::RenderDisplayFeed(
    GraphicsDevice& device, RenderTarget& target, std::uint32_t width, std::uint32_t height, std::uint32_t displayKind,
    const DisplayFeedDescriptor& descriptor, const SceneRenderState& state, SourceFrameCache* frameCache,
    const GraphicsTransitionSnapshot* transition, const MotionDesignerRenderState* designer, double sceneFitScale,
    const std::shared_ptr<void>& composition, const GraphicsOutputTransform* outputTransform)
{
    if (!target.CommandBuffer() || width == 0 || height == 0 || width != target.Width() || height != target.Height())
    {
        throw GraphicsException("The Metal display render target is invalid.", 22);
    }
    FrameEncoder& encoder = Encoder(device);
    // Overlays drawn inside this feed decode their glyph pictures on its device.
    struct FrameDeviceScope
    {
        // Refers to frameDevice_ itself. The destructor puts the earlier value back on return and
        // on a throw alike, so a feed rendered inside another does not leave its device behind.
        const GraphicsDevice*& slot;
        const GraphicsDevice* previous;
        ~FrameDeviceScope() { slot = previous; }
    } frameDeviceScope{frameDevice_, std::exchange(frameDevice_, &device)};
    try
    {
        // A change of device has to be noticed before any preparation, since this is where
        // provider instances of the previous device are dropped.
        ObserveDevice(device);
        RetireFilterRuntimes(state);
        DisplayRenderState plan = Composition::ResolveDisplayFeed(descriptor, state);
        plan.StateRevision = state.generation;
        const std::uint64_t start = SteadyNanoseconds();
        // Signals left from earlier work are not this frame's to send.
        DropPendingSignals();
        if (plan.Resolved && plan.FeedKind == 12)
        {
            // The designer display: the document with its checkerboard and editing overlay.
            RenderMotionDesignerCanvas(device, target, width, height, designer != nullptr ? *designer : state.motionDesigner,
                                       frameCache, true, true, nullptr, nullptr, {}, nullptr);
            plan.DisplayRenderNanoseconds = SteadyNanoseconds() - start;
            return plan;
        }

        // The untyped picture has to come from RenderFeedComposition; null means that this call
        // composes the feed itself.
        const auto* program = static_cast<const SourceTextureResource*>(composition.get());
        // Previews show the program's transition only while they show the program; the
        // transition feed shows it wherever it is attached.
        const bool transitionApplies =
            transition != nullptr &&
            ((displayKind == 1 && !state.studioMode && !state.separatePreviewScene) || displayKind == 2 ||
             displayKind == 5 || displayKind == 11 || plan.FeedKind == 11);
        // A plan without a layout id uses the state's layout. The transition is stored only when
        // it applies to this display, so the later steps need no more than a null test.
        FeedFrame frame{displayKind, width, height, descriptor, state, plan,
                        plan.LayoutId.empty() ? state.layoutId : plan.LayoutId,
                        transitionApplies ? transition : nullptr, frameCache, program, sceneFitScale};
        const bool sceneFeed = plan.FeedKind >= 1 && plan.FeedKind <= 3;
        const SceneRenderScene* scene = nullptr;
        if (plan.Resolved && sceneFeed)
        {
            // An explicit scene id wins. Without one, feed kind 2 shows the program scene and
            // kinds 1 and 3 the preview scene.
            const std::wstring& sceneId = !plan.SceneId.empty()   ? plan.SceneId
                                          : plan.FeedKind == 2 ? state.programSceneId
                                                               : state.previewSceneId;
            scene = Composition::FindScene(state, plan.LayoutId, sceneId);
        }
        const MultiviewRenderDefinition* multiview =
            plan.Resolved && plan.FeedKind == 5 ? Composition::FindMultiview(state, plan.MultiviewId) : nullptr;
        // A finished composition already contains its sources, so preparing them again would be
        // wasted work. Feed kind 5 is the exception, because a multiview shows more than the
        // program.
        const bool prepares = plan.Resolved && (program == nullptr || plan.FeedKind == 5);
        if (prepares)
        {
            // One set of keys is passed through the whole preparation of this frame.
            std::set<std::wstring> preparingKeys;
            if (scene != nullptr)
            {
                PrepareScene(device, target, state, *scene, frameCache, preparingKeys);
            }
            else if (plan.FeedKind == 4 || plan.FeedKind == 6 || plan.FeedKind == 8 || plan.FeedKind == 13)
            {
                PrepareSource(device, target, state, plan.SourceId, plan.LayoutId, frameCache, preparingKeys, true);
            }
            else if (plan.FeedKind == 7)
            {
                PrepareScopePicture(device, target, state, plan, width, height, frameCache, preparingKeys);
            }
            else if (multiview != nullptr)
            {
                PrepareMultiview(device, target, frame, *multiview, preparingKeys);
            }
        }
        // Channel layers are prepared after the scene they belong to, and only for feed kinds 1
        // and 2. Kind 3 shows its scene without them, as ComposeSceneFeed does.
        if (prepares && (plan.FeedKind == 1 || plan.FeedKind == 2) && scene != nullptr)
        {
            PrepareChannelLayers(device, target, state, frame.layoutId, width, height, frameCache, scene->id);
        }
        else if (prepares && multiview != nullptr)
        {
            // The layers of one scene are prepared. With a separate preview that is shown, it is
            // the preview scene; otherwise it is the program scene, and only when no composition
            // is given. For example, studio mode with a composition and no preview cell prepares
            // nothing here.
            const bool studio = state.studioMode || state.separatePreviewScene;
            const std::wstring* channelScene = nullptr;
            if (multiview->showPreview && studio)
            {
                channelScene = &state.previewSceneId;
            }
            else if (program == nullptr && (multiview->showProgram || multiview->showPreview))
            {
                channelScene = &state.programSceneId;
            }
            if (channelScene != nullptr)
            {
                PrepareChannelLayers(device, target, state, frame.layoutId, width, height, frameCache, *channelScene);
            }
        }
        // A composition already shows the transition at its present state. Without one, its
        // pictures are prepared here, and the time spent counts as scene rendering.
        if (frame.transition != nullptr && program == nullptr)
        {
            const std::uint64_t preparationStart = SteadyNanoseconds();
            PrepareProgramTransition(device, target, state, frame.layoutId, *frame.transition, frameCache);
            plan.SceneRenderNanoseconds += SteadyNanoseconds() - preparationStart;
        }

        // The first rule that fits decides: the padding colour of an enabled output transform,
        // white for feed kind 13, opaque black for a source shown on display kind 8, else the
        // scene background.
        std::array<float, 4> clearColor = clearColor_;
        if (outputTransform != nullptr && outputTransform->enabled)
        {
            clearColor = Composition::OutputPaddingColor(outputTransform->paddingColor);
        }
        else if (plan.FeedKind == 13)
        {
            clearColor = {1, 1, 1, 1};
        }
        else if (displayKind == 8 && (plan.FeedKind == 4 || plan.FeedKind == 8))
        {
            clearColor = {0, 0, 0, 1};
        }
        // Scene time is measured from here, so the preparation of sources and channel layers does
        // not count towards it.
        const std::uint64_t compositionStart = SteadyNanoseconds();
        const SourceTextureResource* copied = nullptr;
        // Looks for a texture that already equals the finished feed, first the program composition
        // and then a single layer. Each test returns null when anything else would have to be
        // drawn.
        if (plan.Resolved && scene != nullptr)
        {
            copied = WholeProgramCopySource(frame, *scene, outputTransform, target);
            if (copied == nullptr)
            {
                copied = SingleLayerCopySource(frame, *scene, target);
            }
        }
        if (copied != nullptr)
        {
            // The feed is the program picture itself: a transfer copy, not a pass.
            encoder.BeginCopy(target, copied->Texture());
            RetainForFrame(encoder, *copied);
        }
        else
        {
            encoder.Begin(target, clearColor);
            // The checkerboard replaces the clear colour and has to come before the picture, so
            // that it shows through the picture's transparent parts.
            if (displayKind == 8 && (plan.FeedKind == 4 || plan.FeedKind == 8) &&
                ShowsCheckerboard(state, descriptor.sourceId))
            {
                DrawCheckerboard(encoder);
            }
            // Padding outside the transformed quad is the clear colour chosen above, so nothing
            // else is drawn. This branch comes before the scene branch, which would otherwise
            // compose the feed a second time over the program picture.
            if (plan.Resolved && plan.FeedKind <= 13 && program != nullptr && outputTransform != nullptr &&
                outputTransform->enabled)
            {
                // An output shows the program composition through its transform alone.
                DrawResource(encoder, *program, Composition::OutputTransformVertices(*outputTransform, width, height),
                             1.0, true, true);
            }
            else if (plan.Resolved && scene != nullptr)
            {
                if (Composition::UsesSimplifiedScenePreview(state, descriptor, displayKind))
                {
                    DrawSimplifiedScenePreview(encoder, state, *scene, width, height);
                }
                else
                {
                    ComposeSceneFeed(encoder, frame, *scene);
                }
            }
            else if (plan.Resolved)
            {
                ComposeFeed(encoder, frame, multiview);
            }
        }
        encoder.Submit();
        // The signals follow the frame's draws in the command buffer. A signal encoded earlier
        // would let a producer write into a texture this frame is still to read.
        EncodePendingSignals(*target.CommandBuffer());
        const std::uint64_t end = SteadyNanoseconds();
        // Overlay time lies inside the composition interval and is taken out of it. With 5 ms of
        // composition, 1 ms of it overlay, and 2 ms of transition preparation, scene time is 6 ms
        // and overlay time 1 ms, while display time covers the whole call from its start.
        plan.SceneRenderNanoseconds += end - compositionStart - frame.overlayNanoseconds;
        plan.OverlayRenderNanoseconds += frame.overlayNanoseconds;
        plan.DisplayRenderNanoseconds = end - start;
        return plan;
    }
    catch (...)
    {
        // The open pass is cancelled first, so the signals are not encoded while a pass is still
        // being recorded.
        encoder.Cancel();
        // Producers waiting for their frames are released whatever failed.
        EncodePendingSignals(*target.CommandBuffer());
        throw;
    }
}

// Draws the feeds that are not a scene: single sources, multiview, scope, channel layer designer
// and transition. The pass is already open and cleared, so a case that finds nothing to show
// returns and leaves the background.
void MetalSceneRendererBackend::ComposeFeed(FrameEncoder& encoder, FeedFrame& frame,
                                            const MultiviewRenderDefinition* multiview)
{
    const DisplayRenderState& plan = frame.plan;
    const SceneRenderState& state = frame.state;
    if (plan.FeedKind > 13)
    {
        throw GraphicsException("The requested Metal display feed is not available.", 45);
    }
    switch (plan.FeedKind)
    {
    case 4:
    case 6:
        // Display kinds 4 and 5 show the source inside a preview frame; other displays stretch its
        // picture over the whole target.
        if (frame.displayKind == 4 || frame.displayKind == 5)
        {
            DrawSourceProviderPreviewFrame(encoder, state, plan.SourceId, plan.LayoutId, frame.width, frame.height,
                                           false, frame.displayKind == 5 && plan.FeedKind == 4);
            return;
        }
        if (const SourceTextureResource* picture = FeedSourcePicture(state, plan.SourceId, plan.LayoutId))
        {
            DrawResource(encoder, *picture, kFilterPassQuad, 1.0, false, false);
        }
        if (frame.displayKind == 9)
        {
            // A source canvas being edited gets the edit overlay of its item.
            if (const std::optional<SceneRenderScene> edit =
                    Composition::SourceCanvasEditScene(state, plan.SourceId, plan.LayoutId))
            {
                // The overlay is timed by itself because RenderDisplayFeed subtracts this amount
                // from the scene time.
                const std::uint64_t overlayStart = SteadyNanoseconds();
                DrawPreviewOverlay(encoder, state, *edit,
                                   Composition::FullTargetViewport(*edit, frame.width, frame.height), frame.width,
                                   frame.height, false);
                frame.overlayNanoseconds += SteadyNanoseconds() - overlayStart;
            }
        }
        return;
    case 5:
        if (multiview != nullptr)
        {
            DrawMultiview(encoder, state, frame.layoutId, *multiview, frame.width, frame.height, 0, false,
                          frame.transition, frame.program, frame.frameCache);
        }
        return;
    case 7: {
        // PrepareScopePicture renders the scene under this same key, so the two places have to
        // agree on it. Without a picture the scope stays blank.
        const auto scope = sourceTextures_.find(ChannelResourceKey(plan.LayoutId, L"scope-preview"));
        if (scope == sourceTextures_.end() || scope->second.empty || !scope->second.Texture())
        {
            return;
        }
        const Composition::ScopeMonitorRenderPlan scopePlan = Composition::BuildScopeMonitorRenderPlan(plan.SourceId);
        CompositorDrawRequest request;
        for (std::uint32_t corner = 0; corner < 4; ++corner)
        {
            // Each corner takes four floats, position then texture coordinate: corner 2 reads
            // elements 8 to 11.
            request.vertices[corner] = {scopePlan.Vertices[corner * 4], scopePlan.Vertices[corner * 4 + 1],
                                        scopePlan.Vertices[corner * 4 + 2], scopePlan.Vertices[corner * 4 + 3]};
        }
        request.shader = kScopeMonitorPixelShader;
        request.blendMode = kBlendReplace;
        // The request points into the local plan, which therefore has to live until the draw
        // below.
        request.fragmentParameters = scopePlan.Constants.data();
        request.fragmentParameterLength = sizeof(scopePlan.Constants);
        request.fragmentParameterIndex = 1;
        request.sourceTextures[0] = scope->second.Texture();
        request.sourceTextureCount = 1;
        RetainForFrame(encoder, scope->second);
        encoder.Draw(request);
        return;
    }
    case 8:
    case 13:
        DrawSourceProviderPreviewFrame(encoder, state, plan.SourceId, plan.LayoutId, frame.width, frame.height,
                                       plan.FeedKind == 13, false);
        return;
    case 9:
    case 10:
        if (const ChannelLayerRenderDefinition* layer =
                Composition::FindChannelLayer(state, plan.FeedKind, plan.LayoutId, plan.ChannelLayerId))
        {
            // Solid quads are the only commands drawn here; a command of another kind is skipped.
            // Their order is kept, so later quads cover earlier ones.
            for (const PreviewOverlay::Command& command :
                 PreviewOverlay::BuildChannelLayerDesignerPlan(*layer, frame.width, frame.height).Commands)
            {
                if (command.Kind == PreviewOverlay::SolidQuad)
                {
                    DrawColorQuad(encoder, command.Color, 1.0F, frame.width, frame.height, command.Vertices);
                }
            }
        }
        return;
    case 11:
        if (frame.transition != nullptr)
        {
            // The transition is placed by the viewport of the scene it leads to. If that scene
            // cannot be found, the feed keeps its clear colour.
            const SceneRenderScene* incoming =
                Composition::FindScene(state, frame.layoutId, state.transition.toSceneId);
            if (incoming != nullptr)
            {
                DrawProgramTransition(encoder, state, frame.layoutId, frame.width, frame.height,
                                      Composition::FullTargetViewport(*incoming, frame.width, frame.height),
                                      *frame.transition, frame.frameCache);
            }
        }
        return;
    // Feed kinds 1 to 3 arrive here when their scene was not found. They show the clear colour and
    // raise no error.
    default:
        return;
    }
}

// Finds the picture to show for a source: the filtered one while the source has active visual
// filters, else the plain frame. Returns null if the chosen entry is missing, empty or without a
// texture.
const SourceTextureResource* MetalSceneRendererBackend::FeedSourcePicture(const SceneRenderState& state,
                                                                          const std::wstring& sourceId,
                                                                          const std::wstring& layoutId) const
{
    const SceneRenderSource* source = Composition::FindSource(state, sourceId);
    const std::wstring filteredKey = FilterComposition::FilterOutputTextureKey(layoutId, sourceId);
    auto it = sourceTextures_.find(filteredKey);
    // A filtered texture can stay in the cache after its filters are switched off, so its presence
    // alone is not enough; the source has to have active filters as well.
    if (it == sourceTextures_.end() || !FilterComposition::HasActiveVisualFilters(source))
    {
        it = sourceTextures_.find(Composition::ResolveSceneItemFrameSourceId(source, sourceId, layoutId));
    }
    return it == sourceTextures_.end() || it->second.empty || !it->second.Texture() ? nullptr : &it->second;
}

// Renders the scene a scope measures into a texture for ComposeFeed to read. The scene is the
// plan's own or, failing that, the preview scene. Its sources are prepared first, because
// rendering the scene reads their textures.
void MetalSceneRendererBackend::PrepareScopePicture(const GraphicsDevice& device, const RenderTarget& target,
                                                    const SceneRenderState& state, const DisplayRenderState& plan,
                                                    std::uint32_t width, std::uint32_t height,
                                                    SourceFrameCache* frameCache,
                                                    std::set<std::wstring>& preparingKeys)
{
    const SceneRenderScene* preview = Composition::FindScene(
        state, plan.LayoutId, plan.SceneId.empty() ? state.previewSceneId : plan.SceneId);
    if (preview == nullptr)
    {
        return;
    }
    PrepareScene(device, target, state, *preview, frameCache, preparingKeys);
    RenderScenesInto(device, target, state, {preview}, AcquireResource(ChannelResourceKey(plan.LayoutId, L"scope-preview")),
                     width, height, clearColor_, false);
}

// Draws the scene as plain coloured rectangles in the order of the plan, each blended over the
// ones before, without reading any source texture.
void MetalSceneRendererBackend::DrawSimplifiedScenePreview(FrameEncoder& encoder, const SceneRenderState& state,
                                                           const SceneRenderScene& scene, std::uint32_t width,
                                                           std::uint32_t height)
{
    for (const Composition::SimplifiedScenePreviewQuad& rectangle :
         Composition::BuildSimplifiedScenePreview(state, scene, width, height))
    {
        const std::array<float, 4> color = Composition::OutputPaddingColor(rectangle.Color);
        CompositorDrawRequest request;
        for (std::uint32_t corner = 0; corner < 4; ++corner)
        {
            request.vertices[corner] = {rectangle.Vertices[corner * 4], rectangle.Vertices[corner * 4 + 1],
                                        rectangle.Vertices[corner * 4 + 2], rectangle.Vertices[corner * 4 + 3]};
        }
        request.shader = kSolidColorPixelShader;
        request.blendMode = kBlendSourceOver;
        request.fragmentParameters = color.data();
        request.fragmentParameterLength = sizeof(color);
        encoder.Draw(request);
    }
}

// The list of source types decides only when the setting for all types is off and the source is
// known. In the other cases, an unknown source included, the general checkerboard switch decides.
bool MetalSceneRendererBackend::ShowsCheckerboard(const SceneRenderState& state, const std::wstring& sourceId)
{
    const SceneRenderSource* source = Composition::FindSource(state, sourceId);
    if (!state.previewBackgroundForAllTypes && source != nullptr)
    {
        const auto& kinds = state.checkerboardSourceTypes;
        return std::find(kinds.begin(), kinds.end(), static_cast<std::uint32_t>(source->sourceType)) != kinds.end();
    }
    return state.previewBackgroundCheckerboard;
}

void MetalSceneRendererBackend::DrawCheckerboard(FrameEncoder& encoder)
{
    // 12-pixel cells of two light greys.
    static constexpr std::array<float, 12> kCheckerboard{0, 0, 12, 1, 0.82F, 0.804F, 0.788F, 1, 0.918F, 0.906F, 0.898F, 1};
    CompositorDrawRequest request;
    for (std::uint32_t corner = 0; corner < 4; ++corner)
    {
        // The upright, unflipped coordinates run from 0 to 1 over the full target.
        request.vertices[corner] = {kFullTargetPositions[corner * 2], kFullTargetPositions[corner * 2 + 1],
                                    kRotationCoordinates[0][0][corner * 2], kRotationCoordinates[0][0][corner * 2 + 1]};
    }
    request.shader = kMotionDesignerCheckerboardPixelShader;
    request.blendMode = kBlendReplace;
    request.fragmentParameters = kCheckerboard.data();
    request.fragmentParameterLength = sizeof(kCheckerboard);
    request.fragmentParameterIndex = 1;
    encoder.Draw(request);
}

// Gives the rectangle a scene occupies in the target, fitted for the listed pairs of display and
// feed and full-target otherwise. The copy test and ComposeSceneFeed both call it, so they judge
// the same rectangle.
Composition::SceneViewport MetalSceneRendererBackend::SceneFeedViewport(const FeedFrame& frame,
                                                                     const SceneRenderScene& scene) noexcept
{
    const std::uint32_t displayKind = frame.displayKind;
    const std::uint32_t feedKind = frame.plan.FeedKind;
    const bool fitted = (displayKind == 1 && feedKind == 1) || displayKind == 4 || (displayKind == 5 && feedKind == 3);
    return fitted ? Composition::FittedTargetViewport(scene, frame.width, frame.height, frame.sceneFitScale,
                                                      displayKind == 5)
                  : Composition::FullTargetViewport(scene, frame.width, frame.height);
}

const SourceTextureResource* MetalSceneRendererBackend::WholeProgramCopySource(
    const FeedFrame& frame, const SceneRenderScene& scene, const GraphicsOutputTransform* outputTransform,
    const RenderTarget& target) noexcept
{
    // ComposeSceneFeed would fill the viewport, draw the program over it with replace
    // blending and the plain textured shader at full opacity, then maybe an overlay.
    const SourceTextureResource* program = frame.program;
    const std::uint32_t feedKind = frame.plan.FeedKind;
    // Rules out the cases where the result would differ from the program picture: no program or an
    // empty one, another feed, an enabled transform, the fast shader, the preview that gets an
    // editing overlay, and the simplified preview.
    if (program == nullptr || program->empty || (feedKind != 1 && feedKind != 2) ||
        (outputTransform != nullptr && outputTransform->enabled) ||
        (program->flags & kSourceTextureFastShader) != 0 ||
        (frame.displayKind == 1 && feedKind == 1) ||
        Composition::UsesSimplifiedScenePreview(frame.state, frame.descriptor, frame.displayKind))
    {
        return nullptr;
    }
    const Composition::SceneViewport viewport = SceneFeedViewport(frame, scene);
    const std::shared_ptr<Gpu::Texture> texture = program->Texture();
    // A copy can neither scale, move nor convert, so the viewport, texture and target have to
    // agree in size and the formats have to be equal. A 1920x1080 program on a 1280x720 target
    // therefore has to be drawn.
    if (viewport.X != 0 || viewport.Y != 0 || viewport.Width != frame.width || viewport.Height != frame.height ||
        !texture || texture->Width() != frame.width || texture->Height() != frame.height ||
        target.Width() != frame.width || target.Height() != frame.height || texture->Format() != target.Format())
    {
        return nullptr;
    }
    return program;
}

// Draws a scene feed in three steps: background and scene clipped to the viewport, then the
// editing overlay without the clip. A given program composition takes the place of the scene for
// feed kinds 1 and 2.
void MetalSceneRendererBackend::ComposeSceneFeed(FrameEncoder& encoder, FeedFrame& frame,
                                                 const SceneRenderScene& scene)
{
    const std::uint32_t displayKind = frame.displayKind;
    const std::uint32_t feedKind = frame.plan.FeedKind;
    const std::uint32_t width = frame.width;
    const std::uint32_t height = frame.height;
    const Composition::SceneViewport viewport = SceneFeedViewport(frame, scene);
    // Keeps everything up to the matching reset inside the viewport, so items reaching past the
    // edge of the scene do not show on the surrounding area.
    encoder.SetClipRect(ScissorRect{viewport.X, viewport.Y, viewport.Width, viewport.Height});
    CompositorDrawRequest fill;
    for (std::uint32_t corner = 0; corner < 4; ++corner)
    {
        // The quad spans the whole target, but the clip reduces it to the viewport. The scene gets
        // its own background this way, while the area around it keeps the clear colour of the
        // pass, which may be a different one. Texture coordinates are zero because a solid fill
        // samples nothing.
        fill.vertices[corner] = {kFullTargetPositions[corner * 2], kFullTargetPositions[corner * 2 + 1], 0, 0};
    }
    fill.shader = kSolidColorPixelShader;
    fill.blendMode = kBlendReplace;
    fill.fragmentParameters = clearColor_.data();
    fill.fragmentParameterLength = sizeof(clearColor_);
    encoder.Draw(fill);
    const bool programFeed = feedKind == 1 || feedKind == 2;
    if (frame.program != nullptr && programFeed)
    {
        // The program composition fills the viewport.
        DrawResource(encoder, *frame.program, ViewportVertices(viewport, width, height), 1.0, true, false);
    }
    else
    {
        ComposeSceneWithLayers(encoder, frame, scene, viewport, programFeed, frame.transition != nullptr && programFeed);
    }
    // The clip is lifted before the overlay, which may draw outside the scene's rectangle.
    encoder.SetClipRect(std::nullopt);
    // Only display kind 1 is edited on screen, so other displays of the same feeds get no overlay.
    // The last argument is true for feed kind 1 and false for kind 3.
    if (displayKind == 1 && (feedKind == 1 || feedKind == 3))
    {
        const std::uint64_t overlayStart = SteadyNanoseconds();
        DrawPreviewOverlay(encoder, frame.state, scene, viewport, width, height, feedKind == 1);
        frame.overlayNanoseconds += SteadyNanoseconds() - overlayStart;
    }
}

// Stacks the parts from bottom to top: underlay layers, the scene or its transition, overlay
// layers. The order of the calls is the order on screen. A scene can opt out of either group by
// its own flags.
void MetalSceneRendererBackend::ComposeSceneWithLayers(FrameEncoder& encoder, const FeedFrame& frame,
                                                       const SceneRenderScene& scene,
                                                       const Composition::SceneViewport& viewport, bool channelLayers,
                                                       bool withTransition)
{
    if (channelLayers && !scene.excludedFromUnderlays)
    {
        DrawChannelLayers(encoder, frame.state, frame.layoutId, ChannelLayerRenderKind::Underlay, frame.width,
                          frame.height, &viewport, scene.id);
    }
    // DrawProgramTransition returns false when it did not draw, and the scene is then drawn
    // plainly, so the feed is not left without content. The null test has to stay ahead of the
    // call, which dereferences the pointer.
    if (!withTransition || frame.transition == nullptr ||
        !DrawProgramTransition(encoder, frame.state, frame.layoutId, frame.width, frame.height, viewport,
                               *frame.transition, frame.frameCache))
    {
        DrawScene(encoder, frame.state, scene, frame.width, frame.height, viewport, 1.0, 0, 0);
    }
    if (channelLayers && !scene.excludedFromOverlays)
    {
        DrawChannelLayers(encoder, frame.state, frame.layoutId, ChannelLayerRenderKind::Overlay, frame.width,
                          frame.height, &viewport, scene.id);
    }
}

// Returns the one encoder all passes share, making a new one when the device differs from the one
// it was built for. This can happen inside a const method, so callers should expect the caches to
// be emptied by it and not hold cache references across a change of device.
FrameEncoder& MetalSceneRendererBackend::Encoder(const GraphicsDevice& device) const
{
    const Gpu::Device* gpuDevice = device.Device().get();
    if (frameEncoder_ && encoderDevice_ == gpuDevice)
    {
        return *frameEncoder_;
    }
    // The new encoder is built before anything is dropped. If its construction throws, the old
    // encoder and the caches remain as they were.
    auto encoder = std::make_unique<FrameEncoder>(device);
    // Without an earlier encoder there is no earlier device whose textures would have to go.
    if (frameEncoder_)
    {
        EmptyDeviceCaches();
    }
    frameEncoder_ = std::move(encoder);
    encoderDevice_ = gpuDevice;
    return *frameEncoder_;
}

// Empties the caches of GPU objects when the device changes but keeps the drawing runtimes, so
// strokes still queued can be drawn on the new device.
void MetalSceneRendererBackend::EmptyDeviceCaches() const
{
    sourceTextures_.clear();
    for (auto& [id, runtime] : drawSourceRuntimes_)
    {
        // The textures are already gone by now; this call matters for the undo and redo lists, the
        // history counter and the temporary-drawing mark, which would otherwise speak of erased
        // pictures.
        ClearRuntimeTextures(sourceTextures_, runtime);
    }
    imageAssetUsage_ = {};
    staticAssets_.Clear();
    glyphTextures_.Clear();
    designerCaches_->Clear();
    stagingPool_->Clear();
    ClearFilterRuntimes();
}

// Compares with the device seen last and, when it differs, raises the generation. Calling it again
// with the same device does nothing, so every feed may call it.
void MetalSceneRendererBackend::ObserveDevice(const GraphicsDevice& device)
{
    if (deviceIdentity_ != device.Device())
    {
        deviceIdentity_ = device.Device();
        ++deviceGeneration_;
        // Provider instances were made for the previous device.
        EraseProviderRuntimesIf([](const std::wstring&) { return true; });
    }
}

// Makes sure that the resource has a target of exactly this size and format, and ties it to the
// current frame's command buffer. A target that already fits is reused, contents included, so the
// caller has to overwrite it.
void MetalSceneRendererBackend::EnsureOutputTarget(const GraphicsDevice& device, const RenderTarget& frameTarget,
                                                   SourceTextureResource& resource, std::uint32_t width,
                                                   std::uint32_t height, std::uint32_t pixelFormat) const
{
    const auto& current = resource.outputTarget;
    if (!current || current->Width() != width || current->Height() != height || current->Format() != pixelFormat)
    {
        // The new target is stored only after its creation succeeded, so a failure leaves the old
        // one in place. Both usages are needed: the texture is rendered to now and sampled by
        // later draws.
        auto created = std::make_shared<RenderTarget>();
        created->CreateOwned(device, pixelFormat, width, height,
                             Gpu::kTextureUsageShaderRead | Gpu::kTextureUsageRenderTarget);
        resource.outputTarget = std::move(created);
    }
    // This is done for a reused target too, since it may still hold the command buffer of an
    // earlier frame.
    resource.outputTarget->SetCommandBuffer(frameTarget.CommandBuffer());
}

// Draws one picture on a quad given as four corners of position and texture coordinate. Draws
// nothing for an empty resource or an opacity of zero or less. The pass has to be open already.
void MetalSceneRendererBackend::DrawResource(FrameEncoder& encoder, const SourceTextureResource& resource,
                                             const std::array<float, 16>& quad, double opacity, bool replace,
                                             bool withEffect) const
{
    std::shared_ptr<Gpu::Texture> texture = resource.Texture();
    // Written as a negated comparison so that an opacity that is not a number is rejected as well.
    if (!texture || resource.empty || !(opacity > 0.0))
    {
        return;
    }
    // Opacity above 1 counts as 1; the lower end was handled by the test above.
    const float alpha = static_cast<float>(std::min(opacity, 1.0));
    CompositorDrawRequest request;
    for (std::uint32_t corner = 0; corner < 4; ++corner)
    {
        request.vertices[corner] = {quad[corner * 4], quad[corner * 4 + 1], quad[corner * 4 + 2], quad[corner * 4 + 3]};
    }
    // The constants and the effect plan are declared at this level because the request keeps
    // pointers into them until the draw at the end; moved into the branches, they would be gone by
    // then.
    const TexturedDrawConstants constants(alpha);
    FilterComposition::QuadEffectShaderPlan effect;
    if (withEffect)
    {
        FilterComposition::QuadEffectBuildContext context;
        context.Width = resource.width;
        context.Height = resource.height;
        context.Flags = resource.flags + (resource.blendHint ? 2u : 0u);
        context.Opacity = alpha;
        effect = FilterComposition::BuildQuadEffectShaderPlan(FilterComposition::SourceFilterGeometryPlan{}, context);
        request.shader = kTexturedEffectPixelShader;
        request.fragmentParameters = &effect.Constants;
        request.fragmentParameterLength = sizeof(effect.Constants);
    }
    else
    {
        BindTexturedShader(request, resource, constants);
    }
    request.fragmentParameterIndex = 0;
    request.blendConstant = alpha;
    // Replace ignores what lies below. Otherwise the blend hint decides between the premultiplied
    // mode and plain source-over, so a wrong hint shows as dark or bright edges around transparent
    // parts.
    request.blendMode = replace ? kBlendReplace : resource.blendHint ? kBlendPremultipliedOver : kBlendSourceOver;
    request.sourceTextures[0] = std::move(texture);
    request.sourceTextureCount = 1;
    RetainForFrame(encoder, resource);
    encoder.Draw(request);
}

void MetalSceneRendererBackend::EncodePendingSignals(Gpu::CommandBuffer& commandBuffer)
{
    // A timeline takes one signal per submission: an event named twice gets its largest
    // value, which also releases every waiter of the smaller one.
    for (std::size_t i = 0; i < pendingSignals_.size(); ++i)
    {
        const PendingSignal& signal = pendingSignals_[i];
        if (!signal.event || signal.value == 0)
        {
            continue;
        }
        std::uint64_t value = signal.value;
        bool seen = false;
        for (std::size_t j = 0; j < pendingSignals_.size(); ++j)
        {
            if (pendingSignals_[j].event == signal.event)
            {
                seen = seen || j < i;
                value = std::max(value, pendingSignals_[j].value);
            }
        }
        if (!seen)
        {
            commandBuffer.SignalEvent(signal.event, value);
        }
    }
    // Emptying the list means that a second call in the same frame sends nothing twice.
    pendingSignals_.clear();
}

void MetalSceneRendererBackend::ClearDrawSourceRuntime(DrawSourceRuntime& runtime)
{
    ClearRuntimeTextures(sourceTextures_, runtime);
}

// Returns the cache entry of a key, creating it if needed. An existing key is found even when the
// cache is full; a new one then throws with code 12. The reference stays valid while other entries
// are added, but not after its own entry is erased.
SourceTextureResource& MetalSceneRendererBackend::AcquireResource(const std::wstring& key)
{
    if (auto it = sourceTextures_.find(key); it != sourceTextures_.end())
    {
        return it->second;
    }
    if (sourceTextures_.size() >= kMaximumSourceTextures)
    {
        throw GraphicsException("The Metal source texture cache is exhausted.", 12);
    }
    return sourceTextures_[key];
}

// Turns a cached frame into a texture resource by the frame's kind: a marker clears the picture, a
// CPU frame is uploaded, a GPU frame is imported. The new state is built in a separate record that
// replaces `resource` as the last step, so a throw leaves the earlier record in place.
void MetalSceneRendererBackend::UpdateSourceTexture(const GraphicsDevice& device, const RenderTarget& target,
                                                    SourceTextureResource& resource,
                                                    const CachedSourceVideoFrame& frame)
{
    // A marker carries no picture. The old textures are released with the overwritten resource,
    // while origin, publication, layout and stamp are taken over, so the entry still tells which
    // frame it reflects.
    if (frame.kind == kCachedFrameMarker)
    {
        SourceTextureResource cleared;
        cleared.origin = frame.origin.value_or(Core::MediaFrameOrigin{});
        cleared.publicationId = frame.publicationId;
        cleared.layout = frame.layout;
        cleared.contentRevision = frame.frameStamp;
        resource = std::move(cleared);
        return;
    }
    const std::uint32_t planeCount = SourcePlaneCount(frame.format.pixelFormat);
    if (planeCount == 0 || frame.format.width == 0 || frame.format.height == 0)
    {
        throw GraphicsException("A Metal source frame format is unsupported.", 22);
    }
    SourceTextureResource record;
    record.format = frame.format;
    record.contentRevision = frame.frameStamp;
    record.origin = frame.origin.value_or(Core::MediaFrameOrigin{});
    record.publicationId = frame.publicationId;
    record.layout = frame.layout;
    if (frame.kind == kCachedFrameGpu)
    {
        // A stable resource identity is preferred; the handle stands in when the producer gave
        // none, that is, when the identity is 0.
        record.textureIdentity = frame.textureResource.resourceIdentity != 0 ? frame.textureResource.resourceIdentity
                                                                             : frame.textureResource.handle;
    }
    // The classification flag concerns only how the frame was delivered and is not kept with the
    // picture.
    record.flags = frame.layoutFlags & ~ORVEX_RUNTIME_VIDEO_PRESENTATION_CLASSIFIED_CPU;
    record.width = frame.format.width;
    record.height = frame.format.height;
    record.planeCount = planeCount;
    record.blendHint = (record.flags & kSourceTextureBlendHintFlags) != 0;
    record.empty = false;
    record.opaque = IsYCbCrFormat(frame.format.pixelFormat);
    record.keepAlive = frame.resourceKeepAlive;

    if (frame.kind == kCachedFrameCpu)
    {
        UploadCpuPlanes(device, target, frame, resource, record);
    }
    else if (frame.kind == kCachedFrameGpu)
    {
        ImportGpuPlanes(device, target, frame, record);
        const std::uint32_t pixelFormat = frame.format.pixelFormat;
        // A single-plane, full-range frame of format 1 or 3 without turns or a narrowed width is
        // used as it stands, with no conversion pass. A frame with a release value is excluded:
        // its producer is told at the end of this frame that it may write again, and the cached
        // resource would still point at that texture.
        if (frame.textureResource.planeCount == 1 && (pixelFormat == 1 || pixelFormat == 3) &&
            frame.format.colorRange == ORVEX_RUNTIME_COLOR_RANGE_FULL &&
            (record.flags & (kSourceTextureQuarterTurn | kSourceTextureHalfTurn | kSourceTextureTwoThirdsWidth)) == 0 &&
            frame.synchronization.releaseValue == 0)
        {
            resource = std::move(record);
            return;
        }
    }
    else
    {
        throw GraphicsException("A Metal source frame kind is unsupported.", 22);
    }
    // CPU frames and the remaining GPU frames end here, where the planes become one picture and
    // `resource` is replaced.
    ConvertSourceTexture(device, target, resource, record);
}

// Hands out a free buffer of exactly this size or creates one. Sizes are not rounded or matched
// approximately, which works because a source keeps sending frames of the same shape.
std::shared_ptr<Gpu::Buffer> StagingBufferPool::Take(const std::shared_ptr<Gpu::Device>& device, std::uint64_t size)
{
    {
        std::lock_guard guard(mutex_);
        if (auto it = free_.find(size); it != free_.end() && !it->second.empty())
        {
            auto buffer = std::move(it->second.back());
            it->second.pop_back();
            return buffer;
        }
    }
    // The lock is already released here, so a Give from a completion handler does not wait for an
    // allocation.
    return Gpu::Buffer::Create(device, size, true);
}

// Takes a buffer back for reuse. Both the number of sizes and the number of buffers per size are
// limited, so sources that change their resolution often cannot make the pool grow without end.
void StagingBufferPool::Give(std::uint64_t size, std::shared_ptr<Gpu::Buffer> buffer)
{
    std::lock_guard guard(mutex_);
    auto it = free_.find(size);
    if (it == free_.end())
    {
        // Makes room by dropping the first size in the map together with its buffers, without
        // regard to how recently it was used.
        if (free_.size() >= kSizes)
        {
            free_.erase(free_.begin());
        }
        it = free_.emplace(size, std::vector<std::shared_ptr<Gpu::Buffer>>{}).first;
    }
    // When the list of this size is full, the buffer is not stored and the pool's reference ends
    // with this call.
    if (it->second.size() < kBuffersPerSize)
    {
        it->second.push_back(std::move(buffer));
    }
}

void StagingBufferPool::Clear()
{
    std::lock_guard guard(mutex_);
    free_.clear();
}

std::size_t StagingBufferPool::FreeBuffers() const
{
    std::lock_guard guard(mutex_);
    std::size_t count = 0;
    for (const auto& [size, buffers] : free_)
    {
        count += buffers.size();
    }
    return count;
}

// Copies each plane into a staging buffer, then records a GPU copy into a private texture.
// `previous` supplies textures that can be written again and `record` receives the result. The
// frame has to be classified and carry at least as many planes as its format needs.
void MetalSceneRendererBackend::UploadCpuPlanes(const GraphicsDevice& device, const RenderTarget& target,
                                                const CachedSourceVideoFrame& frame,
                                                const SourceTextureResource& previous, SourceTextureResource& record)
{
    if (!frame.classified || !frame.cpuPayload || frame.cpuPayload->planes.size() < record.planeCount)
    {
        throw GraphicsException("A CPU visual frame is not an approved external boundary.", 22);
    }
    const std::shared_ptr<Gpu::CommandBuffer>& commandBuffer = target.CommandBuffer();
    // Copies can be added only while the command buffer has not been handed to the queue.
    if (!commandBuffer || commandBuffer->Status() != Gpu::kCommandBufferNotEnqueued)
    {
        throw GraphicsException("A Metal source upload encoder is unavailable.", 12);
    }
    // Shared ownership lets the completion handler hold the buffers. They have to outlive this
    // method, since the GPU reads them only when the command buffer runs.
    auto staging = std::make_shared<std::vector<std::shared_ptr<Gpu::Buffer>>>();
    std::uint64_t stagingBytes = 0;
    for (std::uint32_t p = 0; p < record.planeCount; ++p)
    {
        const SourcePlaneLayout layout = ResolvePlaneLayout(record.format, p);
        const CachedVideoPlane& plane = frame.cpuPayload->planes[p];
        const std::uint64_t rowBytes = static_cast<std::uint64_t>(layout.width) * layout.bytesPerTexel;
        if (layout.Empty() || rowBytes == 0 || plane.stride < rowBytes || plane.bytes.empty())
        {
            throw GraphicsException("A CPU source plane contract is invalid.", 22);
        }
        // The last row needs no padding after its pixels. For 1920x1080 with 4 bytes per pixel and
        // a stride of 8192, the minimum is 8192 x 1079 + 7680 = 8846848 bytes, 512 less than 1080
        // full strides. Demanding full strides would refuse frames that end right after their last
        // pixel.
        if (plane.bytes.size() < static_cast<std::uint64_t>(plane.stride) * (layout.height - 1) + rowBytes)
        {
            throw GraphicsException("A CPU source plane is truncated.", 22);
        }
        // The staging rows may have another pitch than the source rows, so the copy below goes row
        // by row instead of moving the plane in one block.
        const std::uint64_t pitch = StagingRowPitch(rowBytes);
        const std::uint64_t size = pitch * layout.height;
        // The budget covers the planes of this one source frame together and is checked before the
        // buffer is taken.
        if (stagingBytes + size > kMaximumStagingBytesPerFrame)
        {
            throw GraphicsException("A CPU source frame exceeds its bounded upload budget.", 12);
        }
        stagingBytes += size;
        auto buffer = stagingPool_->Take(device.Device(), size);
        if (!buffer || buffer->Contents() == nullptr)
        {
            throw GraphicsException("A Metal source staging buffer could not be allocated.", 12);
        }
        std::uint8_t* contents = buffer->Contents();
        // A picture with alpha learns on the way whether every pixel is opaque, which
        // lets the compositor replace instead of blend and copy instead of draw.
        const bool withAlpha =
            record.planeCount == 1 && (record.format.pixelFormat == ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8 ||
                                       record.format.pixelFormat == ORVEX_RUNTIME_PIXEL_FORMAT_RGBA8);
        bool opaque = withAlpha;
        for (std::uint32_t row = 0; row < layout.height; ++row)
        {
            const std::uint8_t* from = plane.bytes.data() + static_cast<std::uint64_t>(row) * plane.stride;
            // After the first row with a transparent pixel the answer is known, and the remaining
            // rows take the plain copy below. The row that settled it has been copied as well, so
            // it is not repeated.
            if (opaque)
            {
                opaque = CopyOpaqueRow(contents + row * pitch, from, layout.width);
                continue;
            }
            std::memcpy(contents + row * pitch, from, rowBytes);
        }
        // Formats without this check keep the value derived from the pixel format.
        if (withAlpha)
        {
            record.opaque = opaque;
        }
        // The previous upload's plane of the same shape is written again: the queue runs
        // its earlier readers first.
        std::shared_ptr<Gpu::Texture> texture = previous.planes[p];
        // Only a plane the renderer uploaded itself may be written again; an imported one belongs
        // to its producer. Device, format and size have to match too, or a new texture is created.
        if (!previous.ownedPlanes || !texture || texture->Format() != layout.pixelFormat ||
            texture->Width() != layout.width || texture->Height() != layout.height ||
            texture->OwningDevice() != device.Device())
        {
            texture = Gpu::Texture::Create(device.Device(), layout.pixelFormat, layout.width, layout.height,
                                           Gpu::kTextureUsageShaderRead, Gpu::StorageMode::Private);
        }
        if (!texture)
        {
            throw GraphicsException("A Metal source texture could not be allocated.", 12);
        }
        commandBuffer->CopyBufferToTexture(buffer, 0, static_cast<std::uint32_t>(pitch), texture,
                                           Gpu::Region{0, 0, layout.width, layout.height});
        // The buffer is moved only after the copy command has received it.
        staging->push_back(std::move(buffer));
        record.planes[p] = std::move(texture);
    }
    record.ownedPlanes = true;
    // The staging buffers go back to the pool once the GPU has copied them.
    commandBuffer->AddCompletedHandler(
        [staging, pool = std::weak_ptr<StagingBufferPool>(stagingPool_)](Gpu::CommandBuffer&) {
            // The handler holds the pool weakly, so work still running does not keep it alive
            // after the renderer is gone. In that case the buffers are freed together with the
            // list.
            if (const auto owner = pool.lock())
            {
                for (auto& buffer : *staging)
                {
                    // The size is read beforehand because the order in which function arguments
                    // are evaluated is not fixed; the buffer could already be moved from.
                    const std::uint64_t size = buffer->Size();
                    owner->Give(size, std::move(buffer));
                }
            }
        });
    // Counts one upload per frame, not per plane: a three-plane frame adds 1 here, and the bytes
    // of all its planes, row padding included, below.
    ++uploadCount_;
    uploadedBytes_ += stagingBytes;
}

// Fills the record's planes from a GPU frame, either by copying from a shared surface or by using
// the producer's textures directly, then encodes the wait the frame asks for. The frame has to
// come from the same adapter, because its handles mean nothing on another one.
void MetalSceneRendererBackend::ImportGpuPlanes(const GraphicsDevice& device, const RenderTarget& target,
                                                const CachedSourceVideoFrame& frame, SourceTextureResource& record)
{
    const OrvexGpuTextureResource& resource = frame.textureResource;
    const GraphicsAdapterInfo* adapter = device.AdapterInfo();
    if (resource.backend != ORVEX_GPU_BACKEND_VULKAN || adapter == nullptr ||
        !SameAdapter(resource.deviceIdentity, *adapter))
    {
        throw GraphicsException("A Metal source frame belongs to a different graphics device.", 18);
    }
    std::shared_ptr<Gpu::Surface> surface;
    if (resource.handleKind == ORVEX_GPU_HANDLE_KIND_SURFACE_ID)
    {
        // Surface ids are 32-bit: a wider handle names no surface rather than another one.
        if (resource.handle <= 0xFFFFFFFFull)
        {
            surface = Gpu::Surface::Lookup(static_cast<std::uint32_t>(resource.handle));
        }
        if (!surface)
        {
            throw GraphicsException("A retained Metal source surface is unavailable.", 2);
        }
    }
    else if (resource.handleKind != ORVEX_GPU_HANDLE_KIND_TEXTURE_OBJECTS)
    {
        throw GraphicsException("A Metal source texture handle kind is unsupported.", 22);
    }
    const std::shared_ptr<Gpu::CommandBuffer>& commandBuffer = target.CommandBuffer();
    if (!commandBuffer)
    {
        throw GraphicsException("A Metal source upload encoder is unavailable.", 12);
    }
    const auto& gpuDevice = device.Device();
    constexpr const char* kPlaneContract = "A Metal source texture plane contract is invalid.";
    for (std::uint32_t p = 0; p < record.planeCount; ++p)
    {
        const SourcePlaneLayout layout = ResolvePlaneLayout(record.format, p);
        if (layout.Empty())
        {
            throw GraphicsException("A Metal source texture plane format is unsupported.", 22);
        }
        std::shared_ptr<Gpu::Texture> texture;
        if (surface)
        {
            // The surface plane is GPU-visible host memory, copied into a plane texture
            // by the frame's own command buffer.
            const Gpu::SurfacePlane plane = surface->Plane(p);
            const std::uint32_t bytesPerTexel = Gpu::BytesPerPixel(layout.pixelFormat);
            // The surface plane may be larger than the picture but not smaller. Its row length has
            // to be a whole number of pixels: for 1920 pixels of 4 bytes, 7680 and 7936 pass while
            // 7682 does not.
            if (p >= surface->PlaneCount() || bytesPerTexel == 0 || plane.width < layout.width ||
                plane.height < layout.height ||
                plane.bytesPerRow < static_cast<std::uint64_t>(layout.width) * bytesPerTexel ||
                plane.bytesPerRow % bytesPerTexel != 0)
            {
                throw GraphicsException(kPlaneContract, 22);
            }
            // The surface is handed over along with its memory because the GPU reads it when the
            // command buffer runs, after the local reference below has been dropped.
            auto memory = Gpu::Buffer::Import(gpuDevice, surface->PlaneData(p),
                                              Gpu::AlignSurfaceAllocationSize(plane.bytesPerRow * plane.height),
                                              surface);
            texture = Gpu::Texture::Create(gpuDevice, layout.pixelFormat, layout.width, layout.height,
                                           Gpu::kTextureUsageShaderRead, Gpu::StorageMode::Private);
            if (!memory || !texture)
            {
                throw GraphicsException(kPlaneContract, 22);
            }
            commandBuffer->CopyBufferToTexture(memory, 0, static_cast<std::uint32_t>(plane.bytesPerRow), texture,
                                               Gpu::Region{0, 0, layout.width, layout.height});
        }
        else
        {
            // A texture already opened with the frame is preferred; otherwise the plane's handle
            // is resolved.
            texture = frame.textures[p] ? frame.textures[p] : Gpu::Texture::FromHandle(resource.planes[p].handle);
        }
        // Applies to both ways of obtaining the texture. Unlike a surface plane, a producer's
        // texture has to match the expected size exactly.
        if (!texture || texture->OwningDevice().get() != gpuDevice.get() || texture->Format() != layout.pixelFormat ||
            texture->Width() != layout.width || texture->Height() != layout.height)
        {
            throw GraphicsException(kPlaneContract, 22);
        }
        record.planes[p] = std::move(texture);
    }
    surface.reset();

    const OrvexGpuSynchronizationPoint& point = frame.synchronization;
    switch (point.kind)
    {
    // These kinds ask for no wait or signal on the frame's command buffer.
    case ORVEX_GPU_SYNCHRONIZATION_NONE:
    case ORVEX_GPU_SYNCHRONIZATION_PRODUCER_DONE:
    case ORVEX_GPU_SYNCHRONIZATION_SURFACE_USE:
        break;
    case ORVEX_GPU_SYNCHRONIZATION_SHARED_EVENT: {
        auto wait = Gpu::SharedEvent::FromHandle(point.waitEvent);
        if (!wait || wait->OwningDevice().get() != gpuDevice.get())
        {
            throw GraphicsException("A Metal source synchronization event is invalid.", 22);
        }
        // Encoded before the conversion pass, which comes after this method in the same command
        // buffer, so the pass does not sample a texture its producer is still writing.
        commandBuffer->WaitForEvent(wait, point.waitValue);
        if (point.releaseValue != 0)
        {
            // Without a release event of its own, the frame is released on the event it waited
            // for: wait for 7, then signal 8 on the same event.
            auto release = point.releaseEvent != 0 ? Gpu::SharedEvent::FromHandle(point.releaseEvent) : wait;
            if (!release || release->OwningDevice().get() != gpuDevice.get())
            {
                throw GraphicsException("A Metal source release event is invalid.", 22);
            }
            // Only queued here. EncodePendingSignals sends it after the frame's draws, or when the
            // frame fails, so the producer is not left waiting.
            pendingSignals_.push_back({std::move(release), point.releaseValue});
        }
        break;
    }
    default:
        throw GraphicsException("A Metal source synchronization contract is unsupported.", 22);
    }
}

// Writes the record's planes into its output target, by a transfer copy when the picture needs no
// change and by a full-target shader pass otherwise. The output target has to exist already.
void MetalSceneRendererBackend::EncodeSourceConversion(const GraphicsDevice& device,
                                                       const SourceTextureResource& record,
                                                       const SourceVideoConvertConstants& constants,
                                                       std::uint32_t quarterTurns, bool flipped, bool copy)
{
    CompositorDrawRequest request;
    // The flip is applied only together with a turn. An upright flipped frame is converted as it
    // is and keeps its flag, which leaves the flip to the later draw; applying it here too would
    // turn the picture over twice.
    const float* coordinates = kRotationCoordinates[quarterTurns][quarterTurns != 0 && flipped ? 1 : 0];
    for (std::uint32_t corner = 0; corner < 4; ++corner)
    {
        request.vertices[corner] = {kFullTargetPositions[corner * 2], kFullTargetPositions[corner * 2 + 1],
                                    coordinates[corner * 2], coordinates[corner * 2 + 1]};
    }
    request.shader = kSourceVideoConvertPixelShader;
    request.blendMode = kBlendReplace;
    request.fragmentParameters = &constants;
    request.fragmentParameterLength = sizeof(constants);
    request.fragmentParameterIndex = 1;
    for (std::uint32_t p = 0; p < record.planeCount; ++p)
    {
        request.sourceTextures[p] = record.planes[p];
    }
    request.sourceTextureCount = record.planeCount;
    request.blendConstant = 1.0F;

    FrameEncoder& encoder = Encoder(device);
    if (copy)
    {
        encoder.BeginCopy(*record.outputTarget, record.planes[0]);
    }
    else
    {
        encoder.Begin(*record.outputTarget, {0, 0, 0, 0});
    }
    try
    {
        // The producer's resource has to last until the GPU has read it, which is later than the
        // return from this method.
        if (record.keepAlive)
        {
            encoder.Retain(record.keepAlive);
        }
        // A copy is complete after BeginCopy, so the request built above is left unused.
        if (!copy)
        {
            encoder.Draw(request);
        }
        encoder.Submit();
    }
    catch (...)
    {
        encoder.Cancel();
        throw;
    }
}

// Turns the planes in `record` into one picture with turns and narrowed width worked in, rewrites
// the record to describe that picture and moves it into `resource`. Each frame that is not used
// directly passes through here once.
void MetalSceneRendererBackend::ConvertSourceTexture(const GraphicsDevice& device, const RenderTarget& target,
                                                     SourceTextureResource& resource, SourceTextureResource& record)
{
    // The previous output is reused when its size and format still fit; the resource
    // keeps its own reference until the conversion succeeded.
    record.outputTarget = resource.outputTarget;
    const bool twoThirds = (record.flags & kSourceTextureTwoThirdsWidth) != 0;
    // Bits 6 and 7 hold the number of quarter turns, so flags of 0x40 give 1, 0x80 give 2 and 0xC0
    // give 3. The result is at most 3 and fits the coordinate table.
    const std::uint32_t quarterTurns = (record.flags >> 6) & 3;
    const bool flipped = (record.flags & kSourceTextureRowsFlipped) != 0;
    // Dividing first keeps the result even: 1920 gives 1280 and 1000 gives 666.
    const std::uint32_t shownWidth = twoThirds ? record.width / 3 * 2 : record.width;
    const bool swapped = (record.flags & kSourceTextureQuarterTurn) != 0;
    // A quarter turn swaps the sides after the width was narrowed: a 1920x1080 frame becomes
    // 1080x1920.
    const std::uint32_t outputWidth = swapped ? record.height : shownWidth;
    const std::uint32_t outputHeight = swapped ? shownWidth : record.height;
    // Formats 12 and 13 keep their range in a half-float picture; the others become 8-bit BGRA.
    const bool floatOutput = record.format.pixelFormat == 12 || record.format.pixelFormat == 13;
    if (record.planeCount < 1 || record.planeCount > 3)
    {
        throw GraphicsException("The Metal source texture plane count is unsupported.", 22);
    }
    const std::uint32_t outputFormat = floatOutput ? Gpu::kPixelFormatRGBA16Float : Gpu::kPixelFormatBGRA8Unorm;
    SourceVideoConvertConstants constants = BuildSourceVideoConvertConstants(record.format);
    // Passes the narrowed width on to the conversion shader through the first reserved constant.
    constants.Reserved[0] = twoThirds ? 1.0F : 0.0F;

    // An upright 8-bit RGB frame of full range with its own alpha, already in the output's
    // format and size (a two-thirds picture is narrower than its plane), converts to
    // itself. The renderer's own upload is then the picture; a frame it imported is
    // copied, since its texture stays the producer's.
    const std::shared_ptr<Gpu::Texture>& plane = record.planes[0];
    // An RGBA8 plane fails the format test, because the 8-bit output is BGRA, and takes the shader
    // pass.
    const bool unchanged = record.planeCount == 1 && quarterTurns == 0 && constants.FormatKind == 2.0F &&
                           constants.RgbOffset == 0.0F && constants.RgbScale == 1.0F && constants.AlphaMode >= 0.0F &&
                           plane && plane->Format() == outputFormat && plane->Width() == outputWidth &&
                           plane->Height() == outputHeight;
    if (unchanged && record.ownedPlanes)
    {
        record.outputTarget.reset();
    }
    else
    {
        EnsureOutputTarget(device, target, record, outputWidth, outputHeight, outputFormat);
        EncodeSourceConversion(device, record, constants, quarterTurns, flipped, unchanged);
    }

    // From here on the record describes the converted picture and no longer the frame as
    // delivered; the drawing code reads these values. A half-float picture keeps the colour space,
    // transfer function and blend hint of its frame.
    record.format.pixelFormat = floatOutput ? 12 : 1;
    if (!floatOutput)
    {
        record.format.colorSpace = ORVEX_RUNTIME_COLOR_SPACE_SRGB;
        record.format.transferFunction = ORVEX_RUNTIME_TRANSFER_FUNCTION_STANDARD;
        record.blendHint = false;
    }
    record.format.colorRange = ORVEX_RUNTIME_COLOR_RANGE_FULL;
    record.format.planeCount = 1;
    record.format.width = outputWidth;
    record.format.height = outputHeight;
    record.width = outputWidth;
    record.height = outputHeight;
    // Clears the flags whose effect is now part of the pixels, so that drawing does not apply them
    // again. After a turn that includes the row flip; without one the flip was not applied and its
    // flag has to stay.
    record.flags &= quarterTurns != 0
                        ? ~(kSourceTextureRowsFlipped | kSourceTextureQuarterTurn | kSourceTextureHalfTurn |
                            kSourceTextureTwoThirdsWidth)
                        : ~static_cast<std::uint32_t>(kSourceTextureTwoThirdsWidth);
    // Replacing the resource last means that a failed conversion leaves its record as it was. The
    // previous planes are released here unless the new record reuses them.
    resource = std::move(record);
}

// Draws the document for use as a picture in a scene: the two false arguments leave out the
// checkerboard and the editing overlay. State, source and key suffix are passed on for content
// that depends on them.
void MetalSceneRendererBackend::RenderMotionDesignerDocumentFrame(
    GraphicsDevice& device, RenderTarget& target, std::uint32_t width, std::uint32_t height,
    const MotionDesignerRenderState& designer, SourceFrameCache* frameCache, const SceneRenderState* state,
    const SceneRenderSource* source, const std::wstring& keySuffix, std::vector<Runtime::Av::VideoFrameRegion>* regions)
{
    RenderMotionDesignerCanvas(device, target, width, height, designer, frameCache, false, false, state, source,
                               keySuffix, regions);
}

// Draws the document as the designer shows it, with the same two flags as feed kind 12, but
// without a frame cache or scene state.
void MetalSceneRendererBackend::RenderMotionDesignerDesignerFrame(GraphicsDevice& device, RenderTarget& target,
                                                                  std::uint32_t width, std::uint32_t height,
                                                                  const MotionDesignerRenderState& designer)
{
    RenderMotionDesignerCanvas(device, target, width, height, designer, nullptr, true, true, nullptr, nullptr, {},
                               nullptr);
}

} // namespace Orvex::Native::Graphics
