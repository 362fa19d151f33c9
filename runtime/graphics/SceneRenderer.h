#pragma once

#include "orvex/runtime/media_records.h"
#include "runtime/av/VideoFrameLayout.h"
#include "runtime/graphics/GraphicsDevice.h"
#include "runtime/graphics/RenderTarget.h"
#include "runtime/graphics/SourceFrameCache.h"
#include "runtime/graphics/composition/DisplayFeedResolution.h"
#include "runtime/graphics/composition/DrawingSources.h"
#include "runtime/graphics/composition/SceneZoomSources.h"
#include "runtime/graphics/renderstate/SceneRenderState.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace Orvex::Native::Graphics
{

// The backend's resource counters; the scene renderer fills the last three.
struct SceneRendererResourceDiagnostics
{
    // Counted by the GPU backend: filter chains rendered, reused and their input pixels,
    // why chains were rendered, scene textures rendered and reused.
    std::uint64_t FilterChainRenders = 0;
    std::uint64_t FilterChainReuses = 0;
    std::uint64_t FilterChainPixels = 0;
    std::uint64_t RenderReasonMissingOutput = 0;
    std::uint64_t RenderReasonChangedSettings = 0;
    std::uint64_t RenderReasonChangedInput = 0;
    std::uint64_t RenderReasonChangedTexture = 0;
    std::uint64_t RenderReasonTimeDependent = 0;
    std::uint64_t SceneTextureRenders = 0;
    std::uint64_t SceneTextureReuses = 0;
    // Taken from the backend's maps: source texture entries, every texture they hold
    // (planes and output targets) with loaded images, the entries with an output
    // target, and those with the loaded images.
    std::uint64_t SourceTextureEntries = 0;
    std::uint64_t Textures = 0;
    std::uint64_t RenderTargetTextures = 0;
    std::uint64_t OwnedTextures = 0;
    std::uint64_t ReservedA[7]{};
    std::uint64_t SourceTextureEntriesAgain = 0;
    std::uint64_t StaticImages = 0;
    std::uint64_t Luts = 0;
    std::uint64_t ReservedB[3]{};
    std::uint64_t ProviderVisualRuntimes = 0;
    std::uint64_t Uploads = 0;
    std::uint64_t UploadBytes = 0;
    // Filled by the scene renderer.
    std::uint64_t LiveProgramCompositions = 0;
    std::uint64_t SceneCompositionCount = 0;
    std::uint64_t SceneCompositionReuseCount = 0;
};

// The platform renderer behind SceneRenderer: it owns every GPU resource and executes
// the plans. Composed textures are handed out type-erased.
class SceneRendererPlatformBackend
{
public:
    virtual ~SceneRendererPlatformBackend() = default;

    // A scope > 0 opens a frame scope, 0 closes it (also when none is open).
    virtual void SetRenderFrameScope(std::uint64_t scope) = 0;
    virtual bool PrepareStillImage(GraphicsDevice& device, const SceneRenderSource& source) = 0;
    virtual void RemoveSourceTexture(const std::wstring& sourceId) = 0;
    virtual void QueueDrawSourceCommand(DrawSources::Command command) = 0;
    virtual void QueueSceneZoomSourceCommand(SceneZoomSources::Command command) = 0;
    virtual void PruneSourceTextures(const std::set<std::wstring>& liveSourceIds) = 0;
    virtual void ReleaseDeviceResources(GraphicsDevice& device) = 0;
    virtual SceneRendererResourceDiagnostics ResourceDiagnosticsSnapshot() const = 0;
    // Composes the feed into a texture of the size and format; `previous` is the texture
    // this composition replaces, offered for reuse.
    virtual std::shared_ptr<void> RenderFeedComposition(GraphicsDevice& device, RenderTarget& target,
                                                        std::uint32_t width, std::uint32_t height,
                                                        const DisplayFeedDescriptor& descriptor,
                                                        const SceneRenderState& state, SourceFrameCache* frameCache,
                                                        const GraphicsTransitionSnapshot* transition,
                                                        OrvexRuntimePixelFormat pixelFormat,
                                                        const std::shared_ptr<void>& previous) = 0;
    virtual void RenderEmptyScene(GraphicsDevice& device, RenderTarget& target, std::uint32_t width,
                                  std::uint32_t height) const = 0;
    // Draws the feed, showing `composition` (when not null) as the program scene's picture.
    virtual DisplayRenderState RenderDisplayFeed(GraphicsDevice& device, RenderTarget& target, std::uint32_t width,
                                                 std::uint32_t height, std::uint32_t displayKind,
                                                 const DisplayFeedDescriptor& descriptor,
                                                 const SceneRenderState& state, SourceFrameCache* frameCache,
                                                 const GraphicsTransitionSnapshot* transition,
                                                 const MotionDesignerRenderState* designer, double sceneFitScale,
                                                 const std::shared_ptr<void>& composition,
                                                 const GraphicsOutputTransform* outputTransform) = 0;
    virtual void RenderMotionDesignerDocumentFrame(GraphicsDevice& device, RenderTarget& target, std::uint32_t width,
                                                   std::uint32_t height, const MotionDesignerRenderState& designer,
                                                   SourceFrameCache* frameCache, const SceneRenderState* state,
                                                   const SceneRenderSource* source,
                                                   const std::wstring& documentSourceId,
                                                   std::vector<Runtime::Av::VideoFrameRegion>* regions) = 0;
    virtual void RenderMotionDesignerDesignerFrame(GraphicsDevice& device, RenderTarget& target, std::uint32_t width,
                                                   std::uint32_t height,
                                                   const MotionDesignerRenderState& designer) = 0;
};

// Everything that decides what a program composition looks like. Because it holds the
// frame number and the source frame cache revision, a composition is reused only within
// one frame and only while no new source frame arrived. A NaN time never matches.
struct ProgramCompositionKey
{
    std::uint64_t FrameNumber = 0;
    std::uint64_t StateRevision = 0;
    std::uint64_t WorkspaceRevision = 0;
    std::uint64_t FrameCacheRevision = 0;
    std::uint64_t TransitionSequence = 0;
    std::uint64_t TransitionStartFrame = 0;
    std::uint64_t TransitionDurationFrames = 0;
    std::uint64_t TransitionCompletionCount = 0;
    std::uint64_t TransitionStartSerial = 0;
    std::uint64_t TransitionPreviewSequence = 0;
    double FrameTimeSeconds = 0.0;
    double TransitionProgress = 0.0;
    std::uint32_t Width = 0;
    std::uint32_t Height = 0;
    std::uint32_t PixelFormat = 0;
    std::uint32_t ColorSpace = 0;
    std::uint32_t ColorRange = 0;
    std::uint32_t TransferFunction = 0;
    std::uint32_t TransitionKind = 0;
    std::uint32_t TransitionPreviewKind = 0;
    std::uint32_t TransitionPreviewWidth = 0;
    std::uint32_t TransitionPreviewHeight = 0;
    std::uint32_t TransitionPreviewPixelFormat = 0;
    std::uint32_t TransitionPreviewColorSpace = 0;
    std::uint32_t TransitionPreviewColorRange = 0;
    std::uint32_t TransitionPreviewTransferFunction = 0;
    bool TransitionActive = false;
    bool TransitionManual = false;
    bool TransitionPreviewAnimated = false;
    bool TransitionPreviewOption = false;
    std::wstring SceneId;
    std::wstring TransitionPreviewFirstSceneId;
    std::wstring TransitionPreviewSecondSceneId;

    bool operator==(const ProgramCompositionKey&) const = default;
};

struct ProgramCompositionEntry
{
    ProgramCompositionKey Key;
    std::shared_ptr<void> Texture; // made by the backend; null when none
    std::uint64_t LastUsedGeneration = 0;
    bool Valid = false; // false: the texture may be reused but must not be shown
};

// The front through which the render thread draws: it owns the platform backend,
// brackets each frame in a frame scope and shares one composition of each layout's
// program scene between every display feed of a frame that shows it. Render thread only.
class SceneRenderer
{
public:
    // Throws std::runtime_error when there is no backend.
    explicit SceneRenderer(std::unique_ptr<SceneRendererPlatformBackend> backend);
    // With the GPU backend, clearing every composition to the colour (RGBA).
    explicit SceneRenderer(const std::array<float, 4>& clearColor);
    ~SceneRenderer();
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    void BeginFrame(std::uint64_t frameCacheRevision);
    void EndFrame();

    // Renders one display or capture; outside BeginFrame/EndFrame it opens a frame scope
    // of its own. Backend exceptions pass after that scope is closed.
    DisplayRenderState RenderDisplayFeed(GraphicsDevice& device, RenderTarget& target, std::uint32_t width,
                                         std::uint32_t height, std::uint32_t displayKind,
                                         const DisplayFeedDescriptor& descriptor, const SceneRenderState& state,
                                         SourceFrameCache* frameCache, const GraphicsTransitionSnapshot* transition,
                                         const MotionDesignerRenderState* designer, double sceneFitScale,
                                         const GraphicsOutputTransform* outputTransform);

    void RenderEmptyScene(GraphicsDevice& device, RenderTarget& target, std::uint32_t width,
                          std::uint32_t height) const;
    void RenderMotionDesignerDocumentFrame(GraphicsDevice& device, RenderTarget& target, std::uint32_t width,
                                           std::uint32_t height, const MotionDesignerRenderState& designer,
                                           SourceFrameCache* frameCache, const SceneRenderState* state,
                                           const SceneRenderSource* source, const std::wstring& documentSourceId,
                                           std::vector<Runtime::Av::VideoFrameRegion>* regions);
    void RenderMotionDesignerDesignerFrame(GraphicsDevice& device, RenderTarget& target, std::uint32_t width,
                                           std::uint32_t height, const MotionDesignerRenderState& designer);

    // Prepares the still image of every listed source; false when one is missing or refused.
    bool PrepareStillImages(GraphicsDevice& device, const SceneRenderState& state,
                            const std::vector<std::wstring>& sourceIds);

    // These empty both composition caches before they reach the backend.
    void RemoveSourceTexture(const std::wstring& sourceId);
    void QueueDrawSourceCommand(DrawSources::Command command);
    void QueueSceneZoomSourceCommand(SceneZoomSources::Command command);
    void ReleaseDeviceResources(GraphicsDevice& device);

    void PruneSourceTextures(const std::set<std::wstring>& liveSourceIds);

    // The next feed renders its composition again, into the texture it had.
    void InvalidateProgramCompositions();

    // The backend's record with the live compositions and the two composition counters.
    SceneRendererResourceDiagnostics ResourceDiagnosticsSnapshot() const;

private:
    class FrameScope;

    std::shared_ptr<void> ProgramComposition(GraphicsDevice& device, RenderTarget& target,
                                             const DisplayFeedDescriptor& descriptor, const SceneRenderState& state,
                                             SourceFrameCache* frameCache,
                                             const GraphicsTransitionSnapshot* transition,
                                             std::uint64_t& compositionNanoseconds);
    ProgramCompositionKey KeyFor(const SceneRenderState& state, const SceneRenderScene& scene,
                                 SourceFrameCache* frameCache, const GraphicsTransitionSnapshot* transition) const;
    void ClearCompositions();

    std::unordered_map<std::wstring, ProgramCompositionEntry> programCompositions_;
    std::unordered_map<std::wstring, ProgramCompositionEntry> outputTransformCompositions_;
    std::optional<std::uint64_t> frameCacheRevision_;
    std::uint64_t observedFrameNumber_ = 0;
    std::uint64_t generation_ = 0;
    std::uint64_t sceneCompositionCount_ = 0;
    std::uint64_t sceneCompositionReuseCount_ = 0;
    std::uint64_t frameScopeCounter_ = 0;
    // Declared last so that it is destroyed first, before the textures it made.
    std::unique_ptr<SceneRendererPlatformBackend> backend_;
};

} // namespace Orvex::Native::Graphics
