#pragma once

#include "runtime/graphics/FrameEncoder.h"
#include "runtime/graphics/SceneRenderer.h"
#include "runtime/graphics/StaticAssetCache.h"
#include "runtime/graphics/backend/GlyphTextureCache.h"
#include "runtime/graphics/backend/SourceTextureResource.h"
#include "runtime/core/filters/FilterProviderInstances.h"
#include "runtime/graphics/composition/TemporalFilters.h"
#include "runtime/graphics/composition/DrawingToolStateMachine.h"
#include "runtime/graphics/composition/DynamicMotionTimelines.h"
#include "runtime/graphics/composition/GeneratedColorSources.h"
#include "runtime/graphics/composition/GeneratedSourceKinds.h"
#include "runtime/graphics/composition/ImageSourcePlans.h"
#include "runtime/graphics/composition/SceneItemPlacement.h"
#include "runtime/graphics/composition/SourceSettings.h"
#include "runtime/graphics/designer/MotionDesignerComposition.h"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Orvex::Native::Graphics
{

namespace PreviewOverlay
{
struct Command;
}

// The identity of everything a scene rendered into a texture depends on: the state
// object and its revision, counter and time, the scene's layout id and id, the size,
// the caller's flag and purpose (2 a scene filter input, 3 a scene shown as a source),
// the scene's stamped flag, the clear colour and the caller's extra texts.
std::uint64_t SceneTextureContext(const SceneRenderState& state, const SceneRenderScene& scene, std::uint32_t width,
                                  std::uint32_t height, const std::array<float, 4>& clearColor, std::uint32_t flag,
                                  std::uint32_t purpose, const std::vector<std::wstring>& extraTexts);

// The constants of a plain textured draw at an opacity: the basic shader's opacity and
// the fast shader's block. They must outlive the request they are bound to.
struct TexturedDrawConstants
{
    float opacity = 1.0F;
    std::array<float, 12> fast{};

    explicit TexturedDrawConstants(float value) : opacity(value), fast{value, 1, 0, 0, 0, 0, 1, 1, 0, 1, 0, 0} {}
};

// Binds the plain textured shader of the resource (the fast one when its flags ask for
// it) with the constants at fragment buffer 0.
void BindTexturedShader(CompositorDrawRequest& request, const SourceTextureResource& resource,
                        const TexturedDrawConstants& constants) noexcept;
// Keeps the resource's frame owner and output target alive until the frame completed.
void RetainForFrame(FrameEncoder& encoder, const SourceTextureResource& resource);

// The backend the scene renderer is made with: clear colour as RGBA floats.
std::unique_ptr<SceneRendererPlatformBackend> CreatePlatformSceneRendererBackend(const std::array<float, 4>& clearColor);

// Pending commands and canvas textures of one draw source.
struct DrawSourceRuntime
{
    std::deque<DrawSources::Command> commands;
    DrawSources::StateMachine stateMachine;
    std::wstring canvasKey;
    std::wstring scratchKey;
    std::wstring temporaryKey;
    std::deque<std::wstring> undoKeys;
    std::deque<std::wstring> redoKeys;
    std::uint64_t historyCounter = 0;
    std::uint64_t canvasRevision = 0;
    std::uint32_t canvasWidth = 0;
    std::uint32_t canvasHeight = 0;
    bool temporaryDrawing = false;
};

// Host-visible staging buffers by size, given back once the GPU has copied from them, so
// that uploads of a steady stream allocate nothing after the first frames. Bounded: at
// most 4 free buffers of a size and 16 sizes. Any thread may give buffers back.
class StagingBufferPool
{
public:
    static constexpr std::size_t kBuffersPerSize = 4;
    static constexpr std::size_t kSizes = 16;

    // A free buffer of exactly `size` bytes, or a new one (empty when it cannot be made).
    std::shared_ptr<Platform::Gpu::Buffer> Take(const std::shared_ptr<Platform::Gpu::Device>& device,
                                                std::uint64_t size);
    void Give(std::uint64_t size, std::shared_ptr<Platform::Gpu::Buffer> buffer);
    void Clear();
    std::size_t FreeBuffers() const;

private:
    mutable std::mutex mutex_;
    std::unordered_map<std::uint64_t, std::vector<std::shared_ptr<Platform::Gpu::Buffer>>> free_;
};

// A GPU event to signal, at a value, once the frame's work has run.
struct PendingSignal
{
    std::shared_ptr<Platform::Gpu::SharedEvent> event;
    std::uint64_t value = 0;
};

// The GPU backend of the scene renderer: it owns everything that outlives one frame
// (the frame encoder of the device, the keyed source textures, the draw source and
// scene zoom runtimes, the signals to send after the frame) and encodes every upload,
// conversion and composition into the frame target's one command buffer. Render
// thread only; it takes no locks.
class DesignerTextGeometryCache;
class DesignerQrTextureCache;
struct DesignerCanvasCaches;

class MetalSceneRendererBackend final : public SceneRendererPlatformBackend
{
public:
    static constexpr std::size_t kMaximumSourceTextures = 2048;
    static constexpr std::size_t kMaximumDrawSourceCommands = 16384;
    static constexpr std::uint64_t kMaximumStagingBytesPerFrame = 0x20000000;

    explicit MetalSceneRendererBackend(const std::array<float, 4>& clearColor);
    ~MetalSceneRendererBackend() override;

    // The slots of SceneRendererPlatformBackend.
    void SetRenderFrameScope(std::uint64_t scope) override;
    bool PrepareStillImage(GraphicsDevice& device, const SceneRenderSource& source) override;
    void RemoveSourceTexture(const std::wstring& sourceId) override;
    void QueueDrawSourceCommand(DrawSources::Command command) override;
    void QueueSceneZoomSourceCommand(SceneZoomSources::Command command) override;
    void PruneSourceTextures(const std::set<std::wstring>& retainedSourceIds) override;
    void ReleaseDeviceResources(GraphicsDevice& device) override;
    SceneRendererResourceDiagnostics ResourceDiagnosticsSnapshot() const override;
    std::shared_ptr<void> RenderFeedComposition(GraphicsDevice& device, RenderTarget& target, std::uint32_t width,
                                                std::uint32_t height, const DisplayFeedDescriptor& descriptor,
                                                const SceneRenderState& state, SourceFrameCache* frameCache,
                                                const GraphicsTransitionSnapshot* transition,
                                                OrvexRuntimePixelFormat pixelFormat,
                                                const std::shared_ptr<void>& previous) override;
    void RenderEmptyScene(GraphicsDevice& device, RenderTarget& target, std::uint32_t width,
                          std::uint32_t height) const override;
    DisplayRenderState RenderDisplayFeed(GraphicsDevice& device, RenderTarget& target, std::uint32_t width,
                                         std::uint32_t height, std::uint32_t displayKind,
                                         const DisplayFeedDescriptor& descriptor, const SceneRenderState& state,
                                         SourceFrameCache* frameCache, const GraphicsTransitionSnapshot* transition,
                                         const MotionDesignerRenderState* designer, double sceneFitScale,
                                         const std::shared_ptr<void>& composition,
                                         const GraphicsOutputTransform* outputTransform) override;
    void RenderMotionDesignerDocumentFrame(GraphicsDevice& device, RenderTarget& target, std::uint32_t width,
                                           std::uint32_t height, const MotionDesignerRenderState& designer,
                                           SourceFrameCache* frameCache, const SceneRenderState* state,
                                           const SceneRenderSource* source, const std::wstring& documentSourceId,
                                           std::vector<Runtime::Av::VideoFrameRegion>* regions) override;
    void RenderMotionDesignerDesignerFrame(GraphicsDevice& device, RenderTarget& target, std::uint32_t width,
                                           std::uint32_t height, const MotionDesignerRenderState& designer) override;

    // What every drawing step uses.
    // The encoder of the device; a new device empties the device-bound caches.
    FrameEncoder& Encoder(const GraphicsDevice& device) const;
    // Gives the resource an owned output target of that size and format (kept when it
    // matches) and attaches it to the frame target's command buffer.
    void EnsureOutputTarget(const GraphicsDevice& device, const RenderTarget& frameTarget,
                            SourceTextureResource& resource, std::uint32_t width, std::uint32_t height,
                            std::uint32_t pixelFormat) const;
    // Draws the resource's picture through the quad (x, y, u, v per corner: top-left,
    // top-right, bottom-left, bottom-right) at the opacity, clamped to at most 1.
    void DrawResource(FrameEncoder& encoder, const SourceTextureResource& resource, const std::array<float, 16>& quad,
                      double opacity, bool replace, bool withEffect) const;
    // Encodes every pending signal with an event and a value on the command buffer (one
    // per event, at its largest value), then forgets them all.
    void EncodePendingSignals(Platform::Gpu::CommandBuffer& commandBuffer);
    // Forgets the pending signals without sending them.
    void DropPendingSignals() noexcept { pendingSignals_.clear(); }
    void ClearDrawSourceRuntime(DrawSourceRuntime& runtime);

    // Source textures.
    // The entry of the key, created empty while fewer than 2048 entries exist.
    SourceTextureResource& AcquireResource(const std::wstring& key);
    // Replaces the resource's picture with the frame: uploads, imports and converts
    // are encoded on the target's command buffer. A failure leaves the resource as it was.
    void UpdateSourceTexture(const GraphicsDevice& device, const RenderTarget& target,
                             SourceTextureResource& resource, const CachedSourceVideoFrame& frame);

    // Scene preparation: makes every texture the scene's drawing samples current, under
    // the keys the drawing looks up. `preparingKeys` holds the scenes and sources being
    // prepared and stops cycles.
    void PrepareScene(const GraphicsDevice& device, const RenderTarget& frameTarget, const SceneRenderState& state,
                      const SceneRenderScene& scene, SourceFrameCache* frameCache,
                      std::set<std::wstring>& preparingKeys);
    void PrepareSource(const GraphicsDevice& device, const RenderTarget& frameTarget, const SceneRenderState& state,
                       const std::wstring& sourceId, const std::wstring& layoutId, SourceFrameCache* frameCache,
                       std::set<std::wstring>& preparingKeys, bool forceFilterChain,
                       const SceneRenderItem* groupItem = nullptr, const SceneRenderScene* groupItemScene = nullptr);
    // The running program transition's inputs: the scenes it shows, a browser page's
    // frame and a custom luma image.
    void PrepareProgramTransition(const GraphicsDevice& device, const RenderTarget& frameTarget,
                                  const SceneRenderState& state, const std::wstring& layoutId,
                                  const GraphicsTransitionSnapshot& transition, SourceFrameCache* frameCache);
    static std::wstring SceneItemShaderTransitionTransparentKey(const std::wstring& layoutId,
                                                                const std::wstring& itemId);
    static std::wstring ChannelResourceKey(const std::wstring& channelId, std::wstring_view part);

    // Scene drawing: one draw per visible item, from the prepared textures only.
    void DrawScene(FrameEncoder& encoder, const SceneRenderState& state, const SceneRenderScene& scene,
                   std::uint32_t width, std::uint32_t height, const Composition::SceneViewport& viewport,
                   double opacity, double offsetX, double offsetY);
    void DrawSceneItems(FrameEncoder& encoder, const SceneRenderState& state, const SceneRenderScene& scene,
                        std::uint32_t width, std::uint32_t height, const Composition::SceneViewport& viewport,
                        double opacity, double offsetX, double offsetY);
    // What a scene item's draw puts on the target: the picture, its quad on the target
    // and whether it goes through the pointwise filter shader; none when nothing is drawn.
    struct SceneItemDraw
    {
        const SceneRenderSource* source;
        const SourceTextureResource* drawn;
        Composition::SceneItemQuad quad;
        bool pointwise;
    };
    std::optional<SceneItemDraw> PlanSceneItemDraw(const SceneRenderState& state, const SceneRenderScene& scene,
                                                   const SceneRenderItem& item, std::uint32_t width,
                                                   std::uint32_t height, const Composition::SceneViewport& viewport,
                                                   double opacity) const;
    void DrawSceneItem(FrameEncoder& encoder, const SceneRenderState& state, const SceneRenderScene& scene,
                       const SceneRenderItem& item, std::uint32_t width, std::uint32_t height,
                       const Composition::SceneViewport& viewport, double opacity);
    void DrawShaderTransitionComposite(FrameEncoder& encoder, const SourceTextureResource& from,
                                       const SourceTextureResource& to, const std::array<float, 16>& vertices,
                                       const GraphicsTransitionSnapshot& snapshot, std::uint32_t width,
                                       std::uint32_t height, double opacity);
    // Renders the whole scene into the keyed resource; reused within one frame scope
    // while its context stamp holds.
    void RenderSceneToTexture(const GraphicsDevice& device, const RenderTarget& frameTarget,
                              const SceneRenderState& state, const SceneRenderScene& scene, const std::wstring& key,
                              SourceFrameCache* frameCache, bool transparent);
    void RenderSceneSetToTexture(const GraphicsDevice& device, const RenderTarget& frameTarget,
                                 const SceneRenderState& state, const std::wstring& layoutId,
                                 const std::vector<std::wstring>& sceneIds, const std::wstring& key,
                                 std::uint32_t width, std::uint32_t height);
    std::uint64_t SceneTextureRenders() const noexcept { return counters_.sceneTextureRenders; }
    std::uint64_t SceneTextureReuses() const noexcept { return counters_.sceneTextureReuses; }

    // Filter passes: one full-target quad from an input texture into the keyed entry's
    // own target, encoded and submitted on its own so that later passes can read it.
    // The key of a nested pass: the base, U+001F, the suffix.
    static std::wstring FilterPassKey(const std::wstring& base, std::wstring_view suffix);
    // Slot 0 binds the input; slots 1 and 2 the auxiliary resource, else the static
    // asset, else the input again. Returns a copy of the output entry kept under `key`.
    SourceTextureResource RenderFilterPass(const GraphicsDevice& device, const RenderTarget& frameTarget,
                                           const SourceTextureResource& input, const std::wstring& key,
                                           ShaderId shader, std::span<const std::uint8_t> constants,
                                           std::uint32_t constantsIndex, std::uint32_t width, std::uint32_t height,
                                           const std::array<float, 16>& vertices, std::uint32_t textureCount,
                                           const StaticAssetResource* firstAsset,
                                           const StaticAssetResource* secondAsset,
                                           const SourceTextureResource* firstAuxiliary,
                                           const SourceTextureResource* secondAuxiliary, std::uint32_t pixelFormat);
    // The whole-target quad of a pass: top-left, top-right, bottom-left, bottom-right.
    static constexpr std::array<float, 16> kFilterPassQuad{-1, 1, 0, 0, 1, 1, 1, 0, -1, -1, 0, 1, 1, -1, 1, 1};

    // For the drawing and preparation code and the tests.
    const std::unordered_map<std::wstring, SourceTextureResource>& SourceTextures() const noexcept
    {
        return sourceTextures_;
    }
    std::unordered_map<std::wstring, SourceTextureResource>& SourceTextures() noexcept { return sourceTextures_; }
    const std::unordered_map<std::wstring, DrawSourceRuntime>& DrawSourceRuntimes() const noexcept
    {
        return drawSourceRuntimes_;
    }
    const std::vector<PendingSignal>& PendingSignals() const noexcept { return pendingSignals_; }
    const std::array<float, 4>& ClearColor() const noexcept { return clearColor_; }
    std::uint64_t RenderFrameScope() const noexcept { return renderFrameScope_; }
    std::uint64_t DeviceGeneration() const noexcept { return deviceGeneration_; }
    std::uint64_t UploadCount() const noexcept { return uploadCount_; }
    std::uint64_t UploadedBytes() const noexcept { return uploadedBytes_; }
    StaticAssetCache& StaticAssets() noexcept { return staticAssets_; }
    const StagingBufferPool& StagingBuffers() const noexcept { return *stagingPool_; }

    // The built-in source filter chain: runs the source's active visual filter nodes on
    // the entry under `inputKey` and stores the result under `outputKey`, stamped so that
    // an unchanged chain is reused without a pass. A missing, textureless or empty input
    // leaves the output as it was.
    struct FilterChainStatistics
    {
        std::uint64_t evaluations = 0;
        std::uint64_t reuses = 0;
        std::uint64_t inputPixelsEvaluated = 0;
        std::uint64_t missingOutput = 0;
        std::uint64_t changedSettings = 0;
        std::uint64_t changedInput = 0;
        std::uint64_t changedTexture = 0;
        std::uint64_t timeDependent = 0;
    };
    void ApplySourceFilterChain(const GraphicsDevice& device, const RenderTarget& frameTarget,
                                const SceneRenderState& state, const SceneRenderSource& source,
                                const std::wstring& layoutId, const std::wstring& inputKey,
                                const std::wstring& outputKey, const std::wstring& ownerScope,
                                const std::wstring& motionId);
    const FilterChainStatistics& FilterChainStats() const noexcept { return filterChainStatistics_; }

private:
    FilterChainStatistics filterChainStatistics_;

private:
    // The filter chain counters are the chain's own statistics (FilterChainStats()).
    struct Counters
    {
        std::uint64_t sceneTextureRenders = 0;
        std::uint64_t sceneTextureReuses = 0;
    };

    void UploadCpuPlanes(const GraphicsDevice& device, const RenderTarget& target, const CachedSourceVideoFrame& frame,
                         const SourceTextureResource& previous, SourceTextureResource& record);
    void ImportGpuPlanes(const GraphicsDevice& device, const RenderTarget& target, const CachedSourceVideoFrame& frame,
                         SourceTextureResource& record);
    // The record's picture made from its planes: the renderer's own upload of a frame that
    // converts to itself is drawn as it is; anything else is converted into the record's
    // output target (copied when it converts to itself).
    void ConvertSourceTexture(const GraphicsDevice& device, const RenderTarget& target,
                              SourceTextureResource& resource, SourceTextureResource& record);
    void EncodeSourceConversion(const GraphicsDevice& device, const SourceTextureResource& record,
                                const SourceVideoConvertConstants& constants, std::uint32_t quarterTurns, bool flipped,
                                bool copy);
    void EmptyDeviceCaches() const;
    void ObserveDevice(const GraphicsDevice& device);
    // The source feed's picture: its filtered output when it has filters, else its frame.
    const SourceTextureResource* FeedSourcePicture(const SceneRenderState& state, const std::wstring& sourceId,
                                                   const std::wstring& layoutId) const;
    // The scope feed's input: the preview scene drawn into the layout's scope texture.
    void PrepareScopePicture(const GraphicsDevice& device, const RenderTarget& target, const SceneRenderState& state,
                             const DisplayRenderState& plan, std::uint32_t width, std::uint32_t height,
                             SourceFrameCache* frameCache, std::set<std::wstring>& preparingKeys);
    // Draws the scenes, bottom first, into the resource's own target of the size (at
    // least 1 × 1) and records the picture.
    void RenderScenesInto(const GraphicsDevice& device, const RenderTarget& frameTarget, const SceneRenderState& state,
                          const std::vector<const SceneRenderScene*>& scenes, SourceTextureResource& resource,
                          std::uint32_t width, std::uint32_t height, const std::array<float, 4>& clearColor,
                          bool blendHint);
    // The schematic of a scene: one solid rectangle per shown part.
    static void DrawSimplifiedScenePreview(FrameEncoder& encoder, const SceneRenderState& state,
                                           const SceneRenderScene& scene, std::uint32_t width, std::uint32_t height);
    static bool ShowsCheckerboard(const SceneRenderState& state, const std::wstring& sourceId);
    static void DrawCheckerboard(FrameEncoder& encoder);
    // One display feed frame as its composition steps see it.
    struct FeedFrame
    {
        std::uint32_t displayKind;
        std::uint32_t width;
        std::uint32_t height;
        const DisplayFeedDescriptor& descriptor;
        const SceneRenderState& state;
        const DisplayRenderState& plan;
        std::wstring layoutId;                         // the plan's, else the state's active layout
        const GraphicsTransitionSnapshot* transition;  // only while the feed shows it
        SourceFrameCache* frameCache;
        const SourceTextureResource* program;          // the composed program, may be null
        double sceneFitScale;
        std::uint64_t overlayNanoseconds = 0;
    };
    void ComposeSceneFeed(FrameEncoder& encoder, FeedFrame& frame, const SceneRenderScene& scene);
    // Where a scene feed's picture lies on its target: fitted for previews, else the whole target.
    static Composition::SceneViewport SceneFeedViewport(const FeedFrame& frame, const SceneRenderScene& scene) noexcept;
    // The composed program when the scene feed would be nothing but a one-to-one replacing
    // draw of it over the whole target (same size and format, no transform, fit, overlay,
    // effect or blend), so a transfer copy gives the same pixels; else null.
    static const SourceTextureResource* WholeProgramCopySource(const FeedFrame& frame, const SceneRenderScene& scene,
                                                               const GraphicsOutputTransform* outputTransform,
                                                               const RenderTarget& target) noexcept;
    // The one source picture when a scene feed not yet composed would draw nothing but
    // it, opaque, at full opacity and one to one over the whole target with the plain
    // shader (no other item, layer, transition, filter, crop, flip or blend), so a
    // transfer copy gives the same pixels; else null.
    const SourceTextureResource* SingleLayerCopySource(const FeedFrame& frame, const SceneRenderScene& scene,
                                                       const RenderTarget& target) const;
    // Underlays, the scene (or the program transition in its place) and overlays.
    void ComposeSceneWithLayers(FrameEncoder& encoder, const FeedFrame& frame, const SceneRenderScene& scene,
                                const Composition::SceneViewport& viewport, bool channelLayers, bool withTransition);
    void ComposeFeed(FrameEncoder& encoder, FeedFrame& frame, const MultiviewRenderDefinition* multiview);
    // Prepares every cell of the multiview: scenes as scenes, source cells as sources;
    // cells shown from the composed program are not prepared again.
    void PrepareMultiview(const GraphicsDevice& device, const RenderTarget& frameTarget, const FeedFrame& frame,
                          const MultiviewRenderDefinition& multiview, std::set<std::wstring>& preparingKeys);

    std::array<float, 4> clearColor_;
    // The encoder is made lazily by const drawing slots too; it and the device-bound
    // caches it empties on a device change are the backend's working state.
    mutable std::unique_ptr<FrameEncoder> frameEncoder_;
    mutable const Platform::Gpu::Device* encoderDevice_ = nullptr;
    mutable std::unordered_map<std::wstring, SourceTextureResource> sourceTextures_;
    mutable GeneratedSources::ImageAssetUsage imageAssetUsage_;
    // The ids a prune keeps, with spare nodes for the next prune.
    std::set<std::wstring> pruneRetained_;
    std::vector<std::set<std::wstring>::node_type> pruneNodes_;
    void RetainForPrune(std::wstring_view id);
    mutable StaticAssetCache staticAssets_;
    std::shared_ptr<StagingBufferPool> stagingPool_ = std::make_shared<StagingBufferPool>();
    GeneratedSources::AnimationClockRegistry animationClocks_;
    Counters counters_;
    std::uint64_t renderFrameScope_ = 0;
    DrawSources::OverlayRegistry drawOverlays_;
    mutable std::unordered_map<std::wstring, DrawSourceRuntime> drawSourceRuntimes_;
    SceneZoomSources::Registry sceneZoomRegistry_;
    std::vector<PendingSignal> pendingSignals_;
    std::shared_ptr<Platform::Gpu::Device> deviceIdentity_;
    std::uint64_t deviceGeneration_ = 1;
    std::uint64_t uploadCount_ = 0;
    std::uint64_t uploadedBytes_ = 0;

    // Drawing canvases (DrawingSourceCanvas.cpp): feeds the source's queued commands to
    // its state machine, executes the strokes, clears, undo, redo and temporary drawing
    // on the canvas textures and renders the canvas with its live preview under `key`.
    // Invalid settings render nothing and leave `key` as it was.
public:
    void PrepareDraw(const GraphicsDevice& device, const RenderTarget& frameTarget, const std::wstring& key,
                     const SceneRenderSource& source);

private:
    void CopyDrawCanvas(const GraphicsDevice& device, const RenderTarget& frameTarget,
                        const SourceTextureResource& canvas, const std::wstring& key);

    // Feed composites (FeedComposites.cpp): what a display feed draws between and around
    // its scenes (the program transition, overlay and underlay channel layers, flat
    // colour quads) and the textures those draws read (channel layer pictures, stinger
    // content and matte frames).
public:
    // The quad of a viewport in a target of that size (each side at least 1).
    static std::array<float, 16> ViewportVertices(const Composition::SceneViewport& viewport,
                                                  std::uint32_t targetWidth, std::uint32_t targetHeight) noexcept;
    // The generated-source block of a flat ARGB colour at an opacity; bound from
    // OutputWidth on (768 bytes). A width or height of 0 counts as 1.
    static GeneratedSources::GeneratedShaderConstants ColorQuadConstants(std::uint32_t argb, float opacity,
                                                                         std::uint32_t width,
                                                                         std::uint32_t height) noexcept;
    void DrawColorQuad(FrameEncoder& encoder, std::uint32_t argb, float opacity, std::uint32_t width,
                       std::uint32_t height, const std::array<float, 16>& quad) const;
    // Draws the running program transition in the viewport; false when the caller must
    // draw the plain scene instead (nothing runs, or a pass's inputs are missing).
    bool DrawProgramTransition(FrameEncoder& encoder, const SceneRenderState& state, const std::wstring& layoutId,
                               std::uint32_t width, std::uint32_t height, const Composition::SceneViewport& viewport,
                               const GraphicsTransitionSnapshot& transition, SourceFrameCache* frameCache);
    // The layout's active channel layers of one kind, adapted to the target scene, with
    // their own show and hide transitions; underlays go below the scene, overlays above.
    void DrawChannelLayers(FrameEncoder& encoder, const SceneRenderState& state, const std::wstring& layoutId,
                           ChannelLayerRenderKind kind, std::uint32_t width, std::uint32_t height,
                           const Composition::SceneViewport* viewport, const std::wstring& targetSceneId);
    // Renders every active channel layer's scenes (and, during a show or hide transition,
    // its outgoing and incoming scenes) into the layer's textures.
    void PrepareChannelLayers(const GraphicsDevice& device, const RenderTarget& frameTarget,
                              const SceneRenderState& state, const std::wstring& layoutId, std::uint32_t width,
                              std::uint32_t height, SourceFrameCache* frameCache, const std::wstring& targetSceneId);
    // The stinger frame of the progress cut into the owner's content and matte textures.
    void PrepareStingerResources(const GraphicsDevice& device, const RenderTarget& frameTarget,
                                 const std::wstring& ownerId, const GraphicsStingerVideoClip& clip, double progress);
    void DrawStingerMatteComposite(FrameEncoder& encoder, const SourceTextureResource& from,
                                   const SourceTextureResource& to, const SourceTextureResource& matte,
                                   const std::array<float, 16>& quad, bool matteIsLuma, double opacity) const;
    void DrawLumaComposite(FrameEncoder& encoder, const SourceTextureResource& from, const SourceTextureResource& to,
                           const std::array<float, 16>& quad, const GraphicsTransitionSnapshot& transition,
                           double opacity) const;

    // The sources of every item a move transition between the two scenes draws.
    void PrepareMoveTransition(const GraphicsDevice& device, const RenderTarget& frameTarget,
                               const SceneRenderState& state, const std::wstring& layoutId,
                               const SceneRenderScene& from, const SceneRenderScene& to,
                               const GraphicsTransitionSnapshot& transition, SourceFrameCache* frameCache);

private:
    const SourceTextureResource* FindTexture(const std::wstring& key) const;
    // Before each display feed (DisplayFeedRuntimes.cpp): drops the provider instances
    // and temporal filter runtimes whose filter the state no longer has, and advances the
    // recursion filters' reset triggers.
    void RetireFilterRuntimes(const SceneRenderState& state);
    void EraseProviderRuntimesIf(const std::function<bool(const std::wstring& key)>& erase);

    // Preview overlays, multiviews and source previews (PreviewDrawing.cpp).
public:
    static constexpr std::size_t kMaximumOverlayLabels = 256;
    // Guides and the edit overlay planned for the scene shown in the viewport; labels
    // keep their text geometry by label, size and box.
    void DrawPreviewOverlay(FrameEncoder& encoder, const SceneRenderState& state, const SceneRenderScene& scene,
                            const Composition::SceneViewport& viewport, std::uint32_t width, std::uint32_t height,
                            bool previewFeed);
    // The multiview grid: cells with their borders, scenes (with channel layers and the
    // program transition where the cell asks), sources and safe-area guides.
    void DrawMultiview(FrameEncoder& encoder, const SceneRenderState& state, const std::wstring& layoutId,
                       const MultiviewRenderDefinition& multiview, std::uint32_t width, std::uint32_t height,
                       std::uint32_t cellParameter, bool cellFlag, const GraphicsTransitionSnapshot* transition,
                       const SourceTextureResource* program, SourceFrameCache* frameCache);
    // One source's best picture (poster, filtered output, frame, layout texture) at its
    // own size from the top left, or fitted and centred.
    void DrawSourceProviderPreviewFrame(FrameEncoder& encoder, const SceneRenderState& state,
                                        const std::wstring& sourceId, const std::wstring& layoutId,
                                        std::uint32_t width, std::uint32_t height, bool nativeSize,
                                        bool snapToTarget);
    std::size_t OverlayLabelEntries() const noexcept { return overlayLabels_.size(); }

private:
    // The text geometry of a label (a Text::LayoutGeometry, kept opaque here) and the
    // content identity it was built for.
    struct OverlayLabel
    {
        std::uint64_t identity = 0;
        std::shared_ptr<const void> geometry;
    };
    std::unordered_map<std::wstring, OverlayLabel> overlayLabels_;

    // Overlay labels: one text label of a preview overlay plan, clipped to its box: its
    // outline runs, then its colour glyph pictures, decoded on `device` (skipped without
    // one). The overlays of a display feed decode on the device the feed is drawn with.
public:
    void DrawOverlayLabel(const GraphicsDevice* device, FrameEncoder& encoder, const PreviewOverlay::Command& command,
                          std::uint32_t width, std::uint32_t height);

private:
    const GraphicsDevice* frameDevice_ = nullptr;

    // Designer canvas: the colour glyph pictures of texts (BitmapGlyphDrawing.h).
public:
    GlyphTextureCache& GlyphTextures() noexcept { return glyphTextures_; }

private:
    mutable GlyphTextureCache glyphTextures_;

    // Filter chain runtimes and pass families (SourceFilterChain.cpp, TemporalFilterPasses.cpp,
    // CompositeBlurPasses.cpp, EdgeEffectPasses.cpp, MultiRegionFilterPath.cpp,
    // ProviderVisualFilterPasses.cpp).
public:
    // The delayed copies of a recursion filter's own output, oldest first.
    struct RecursionFilterRuntime
    {
        std::wstring sourceId;
        std::wstring filterId;
        std::wstring scratchKey;
        std::deque<std::wstring> historyKeys;
        FilterComposition::TemporalFilterLifecycleState lifecycle;
        std::uint32_t resetTrigger = 0;
        std::uint32_t historyWidth = 0;
        std::uint32_t historyHeight = 0;
        std::uint64_t historySerial = 0;
    };
    struct FreezeFilterRuntime
    {
        std::wstring sourceId;
        std::wstring filterId;
        std::wstring capturedKey;
        FilterComposition::FreezeFilterRuntimeState state;
        bool captured = false;
    };
    struct CompositeBlurTemporalRuntime
    {
        std::wstring sourceId;
        std::wstring filterId;
        std::wstring historyKey;
        std::wstring scratchKey;
        std::uint32_t width = 0;
        std::uint32_t height = 0;
    };
    // One provider filter instance kept across frames, with what it was made for.
    struct ProviderVisualRuntime
    {
        std::wstring filterId;
        std::uint32_t inputWidth = 0;
        std::uint32_t inputHeight = 0;
        std::uint32_t planeCount = 1;
        std::uint32_t colorSpace = 0;
        std::uint32_t transferFunction = 0;
        std::uint64_t deviceGeneration = 0;
        Core::FilterProviderVisualInstance instance;
        std::vector<SceneRenderFilterParameter> parameters;
        std::uint32_t outputWidth = 0;
        std::uint32_t outputHeight = 0;
    };

    // Erases the history textures and the scratch texture and forgets the history size.
    void ClearRecursionFilterHistory(RecursionFilterRuntime& runtime);
    // Erases the history and scratch textures and forgets their size.
    void ClearCompositeBlurTemporalFrame(CompositeBlurTemporalRuntime& runtime);
    // Runs the executable provider filters among `nodes` in order on `input`, each into
    // its own output; returns the last output (a copy of the input when none runs).
    SourceTextureResource ApplyProviderVisualFilters(const GraphicsDevice& device, const RenderTarget& frameTarget,
                                                     const std::wstring& owner,
                                                     const std::vector<SceneRenderFilterNode>& nodes,
                                                     const SourceTextureResource& input,
                                                     const SceneRenderState& state, const std::wstring& layoutKey);
    // "provider-visual", U+001F, the key.
    static std::wstring ProviderOutputKey(const std::wstring& key);
    // The dynamic motion clocks of the source's picture this frame, observed under `id`
    // (the source's id when empty); the all-zero frame without a dynamic motion filter.
    FilterComposition::DynamicMotionFrame ObserveDynamicMotion(const SceneRenderSource* source,
                                                               const SourceTextureResource& picture,
                                                               const SceneRenderState& state,
                                                               const std::wstring& id) const;

    std::unordered_map<std::wstring, RecursionFilterRuntime>& RecursionRuntimes() noexcept
    {
        return recursionRuntimes_;
    }
    std::unordered_map<std::wstring, FreezeFilterRuntime>& FreezeRuntimes() noexcept { return freezeRuntimes_; }
    std::unordered_map<std::wstring, CompositeBlurTemporalRuntime>& CompositeBlurTemporalRuntimes() noexcept
    {
        return temporalRuntimes_;
    }
    std::unordered_map<std::wstring, ProviderVisualRuntime>& ProviderVisualRuntimes() noexcept
    {
        return providerRuntimes_;
    }
    FilterComposition::DynamicMotionTimelines& DynamicMotionTimelines() noexcept { return dynamicMotionTimelines_; }

private:
    struct FilterNodePasses;
    // The picture a filter reads of another source, or none.
    std::optional<SourceTextureResource> FindFilterSourceTexture(const SceneRenderState& state,
                                                                 const std::wstring& layoutId,
                                                                 const std::wstring& sourceId) const;
    SourceTextureResource RenderEffectPass(FilterNodePasses& node, const SourceTextureResource& input,
                                           const std::wstring& key, const FilterComposition::SourceFilterEffect& effect,
                                           const SourceTextureResource* firstAuxiliary,
                                           const SourceTextureResource* secondAuxiliary, std::uint32_t width,
                                           std::uint32_t height, std::uint32_t pixelFormat, bool useSamplingQuad);
    SourceTextureResource RunKawaseSequence(FilterNodePasses& node, const SourceTextureResource& input,
                                            std::wstring_view prefix, std::uint32_t levels, std::uint32_t levelCap,
                                            std::uint32_t width, std::uint32_t height);
    void RunRecursionPass(FilterNodePasses& node);
    void RunFreezePasses(FilterNodePasses& node);
    void RunTemporalCompositeBlur(FilterNodePasses& node);
    void RunCompositeBlurPasses(FilterNodePasses& node);
    void RunPixelArtPasses(FilterNodePasses& node);
    void RunEdgeAndEffectPasses(FilterNodePasses& node);
    void ApplyMultiRegionFilterPath(const GraphicsDevice& device, const RenderTarget& frameTarget,
                                    const SceneRenderState& state, const SceneRenderSource& source,
                                    const std::wstring& layoutId, const std::wstring& outputKey,
                                    const std::wstring& ownerScope, const SourceTextureResource& working,
                                    std::uint64_t identity, std::uint64_t contentRevisions,
                                    std::uint64_t textureRevisions);
    // Drops the filter runtimes (and their textures) whose source is not kept.
    void RetainFilterRuntimes(const std::function<bool(const std::wstring& sourceId)>& keep);

    // Emptied, like the textures, when the encoder moves to another device.
    void ClearFilterRuntimes() const;

    mutable std::unordered_map<std::wstring, RecursionFilterRuntime> recursionRuntimes_;
    mutable std::unordered_map<std::wstring, FreezeFilterRuntime> freezeRuntimes_;
    mutable std::unordered_map<std::wstring, CompositeBlurTemporalRuntime> temporalRuntimes_;
    mutable std::unordered_map<std::wstring, ProviderVisualRuntime> providerRuntimes_;
    mutable FilterComposition::DynamicMotionTimelines dynamicMotionTimelines_;

    // Designer canvas (DesignerCanvas.cpp, DesignerElementDrawing.cpp): renders one
    // designer document into the target's command buffer: camera-grid slots filtered
    // apart, measured text, layers composited apart, then every element from the
    // per-element caches below. `source` and `sceneState` are given only for a source's
    // document; `keySuffix` keeps several renderings of one source apart; `regions`
    // receives the card regions. Inner renderings run before the outer frame begins.
public:
    void RenderMotionDesignerCanvas(const GraphicsDevice& device, RenderTarget& target, std::uint32_t width,
                                    std::uint32_t height, const MotionDesignerRenderState& state,
                                    SourceFrameCache* frameCache, bool checkerboard, bool designerOverlay,
                                    const SceneRenderState* sceneState, const SceneRenderSource* source,
                                    const std::wstring& keySuffix,
                                    std::vector<Runtime::Av::VideoFrameRegion>* regions);
    // Draws a planned document between the encoder's Begin and Submit; the overlay plan
    // is the one whose designer overlay is drawn. Glyph pictures decode on `device`.
    void DrawMotionDesignerPlan(const GraphicsDevice* device, FrameEncoder& encoder, const MotionDesignerComposition::RenderPlan& plan,
                                const MotionDesignerComposition::RenderPlan& overlayPlan, std::uint32_t width,
                                std::uint32_t height, bool checkerboard, bool designerOverlay);
    // The prefix of the keys a source's camera-grid slots keep their textures under.
    static std::wstring DesignerFrameKeyPrefix(const std::wstring& sourceId, const std::wstring& keySuffix);
    // The source texture key of an element's frame key.
    static std::wstring DesignerFrameTextureKey(const std::wstring& frameKey);
    DesignerTextGeometryCache& DesignerTextGeometry() noexcept;
    DesignerQrTextureCache& QrTextures() noexcept;

private:
    void PrepareDesignerElementResources(const GraphicsDevice& device, const RenderTarget& target,
                                         const MotionDesignerComposition::RenderPlan& plan,
                                         SourceFrameCache* frameCache);
    void RenderDesignerCameraGridSlots(const GraphicsDevice& device, RenderTarget& target,
                                       std::optional<MotionDesignerRenderState>& working,
                                       const MotionDesignerRenderState& state, SourceFrameCache* frameCache,
                                       const SceneRenderState& sceneState, const SceneRenderSource& source,
                                       const std::wstring& prefix, const std::wstring& keySuffix,
                                       std::vector<std::wstring>& liveSlotKeys);
    void PruneDesignerSlotResources(const std::wstring& prefix, const std::vector<std::wstring>& liveSlotKeys);
    void DrawDesignerElement(const GraphicsDevice* device, FrameEncoder& encoder, const MotionDesignerComposition::ElementPlan& plan,
                             std::uint32_t width, std::uint32_t height);
    void DrawDesignerText(const GraphicsDevice* device, FrameEncoder& encoder, const MotionDesignerComposition::ElementPlan& plan,
                          const std::shared_ptr<Platform::Gpu::Texture>& mask, std::uint32_t width,
                          std::uint32_t height);

    // Designer text geometry, QR textures and text metrics, emptied with the device
    // caches (kept behind a pointer so that this header needs no text types).
    std::unique_ptr<DesignerCanvasCaches> designerCaches_;

    // Dynamic boxes (DynamicBoxContent.cpp): a source's current content fitted into a
    // box of fixed size under `outputKey`; a new content identity starts the source's
    // content transition from a snapshot of the box, composited every frame until it
    // ends. `revision` names the content's frame; `time` is in seconds.
public:
    struct DynamicContentState
    {
        std::wstring contentIdentity;
        double transitionStart = 0.0;
        bool transitioning = false;
    };
    void RenderDynamicBoxContent(const GraphicsDevice& device, const RenderTarget& frameTarget,
                                 const std::wstring& outputKey, const SceneRenderSource& source,
                                 const SourceTextureResource& content, const GeneratedSources::DynamicBoxPlan& plan,
                                 const std::wstring& contentIdentity, std::uint64_t revision, double time);
    const std::unordered_map<std::wstring, DynamicContentState>& DynamicContentStates() const noexcept
    {
        return dynamicContentStates_;
    }

private:
    std::unordered_map<std::wstring, DynamicContentState> dynamicContentStates_;

    // Item filters, generated content and scene zoom layers (SceneTextures.cpp,
    // GeneratedSourceContent.cpp, SceneZoomLayers.cpp). Generated content is rendered
    // under the render key only when its plan's identity differs from the one the
    // resource holds, or the resource has no picture.
public:
    // The item's own filter output, unless the drawing applies its filters pointwise.
    void PrepareSceneItemFilters(const GraphicsDevice& device, const RenderTarget& frameTarget,
                                 const SceneRenderState& state, const SceneRenderScene& scene,
                                 const SceneRenderItem& item);
    // Renders a solid, gradient, noise, drawing, image, image sequence, slide show or
    // text source under `key`; false for a source of any other kind.
    bool PrepareGeneratedContent(const GraphicsDevice& device, const RenderTarget& frameTarget,
                                 const std::wstring& key, const SceneRenderSource& source, double time);
    void PrepareImage(const GraphicsDevice& device, const RenderTarget& frameTarget, const std::wstring& key,
                      const SceneRenderSource& source, double time);
    void PrepareImageSequence(const GraphicsDevice& device, const RenderTarget& frameTarget, const std::wstring& key,
                              const SceneRenderSource& source, double time);
    void PrepareImageSlideShow(const GraphicsDevice& device, const RenderTarget& frameTarget, const std::wstring& key,
                               const SceneRenderSource& source, double time);
    void PrepareText(const GraphicsDevice& device, const RenderTarget& frameTarget, const std::wstring& key,
                     const SceneRenderSource& source, double time);
    // Composes the provider's content transition of a video source from its uploaded frame.
    void PrepareDynamicVideo(const GraphicsDevice& device, const RenderTarget& frameTarget, const std::wstring& key,
                             const SceneRenderSource& source, const SourceTextureResource& input, double time);
    // The input and output layers of every zoom item of the scene, bottom first.
    void RenderSceneZoomLayers(const GraphicsDevice& device, const RenderTarget& frameTarget,
                               const SceneRenderState& state, const SceneRenderScene& scene);
    static std::wstring SceneZoomOutputKey(const SceneRenderScene& scene, const SceneRenderItem& item);
    // The generated-source block of the pointer ring: a square of side `diameter` with a
    // ring `strokeWidth` pixels wide in the RRGGBBAA colour at the opacity.
    static GeneratedSources::GeneratedShaderConstants SceneZoomRingConstants(double diameter, double strokeWidth,
                                                                             std::uint32_t rgba,
                                                                             double opacity) noexcept;
    SceneZoomSources::Registry& SceneZoomRegistry() noexcept { return sceneZoomRegistry_; }

private:
    void PrepareSolid(const GraphicsDevice& device, const RenderTarget& frameTarget, const std::wstring& key,
                      const SceneRenderSource& source);
    void PrepareGeneratedShaderContent(const GraphicsDevice& device, const RenderTarget& frameTarget,
                                       const std::wstring& key, const SceneRenderSource& source, double time);
    // Takes the source's newest (or delayed) frame and its playback poster from the cache
    // into the render key, unless the resource already holds them.
    void TakeVideoFrame(const GraphicsDevice& device, const RenderTarget& frameTarget, const SceneRenderState& state,
                        const SceneRenderSource* source, const std::wstring& layoutId, const std::wstring& frameKey,
                        const std::wstring& renderKey, bool filtered, SourceFrameCache& frameCache);
    // Redraws a drawing overlay's ink over the base picture into `inputKey` when the
    // overlay or the base changed.
    void ComposeOverlayInk(const GraphicsDevice& device, const RenderTarget& frameTarget,
                           const DrawSources::Overlay& overlay, const std::wstring& baseKey,
                           const std::wstring& inputKey);
};

} // namespace Orvex::Native::Graphics
