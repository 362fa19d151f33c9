/*
 * Puts a cache of finished pictures in front of a platform backend that does the GPU work.
 * RenderDisplayFeed first finds or renders the program scene's picture if the feed shows it, adds
 * a picture for an enabled output transform if needed, and hands both to the backend for the final
 * draw. Program pictures are kept per layout and reused while their key matches; transform
 * pictures are kept per transform id and rendered again on each use. A generation that advances
 * with the frame number decides when an unused entry is dropped. BeginFrame and EndFrame may
 * bracket several calls so that they share one frame scope and cache revision.
 */
#include "runtime/graphics/SceneRenderer.h"

#include "runtime/graphics/backend/MetalSceneRendererBackend.h"
#include "runtime/graphics/composition/OutputFrameDescription.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <utility>

namespace Orvex::Native::Graphics
{
namespace
{

// Compared with the descriptor's kind; a feed of another kind does not use the program
// composition.
constexpr std::uint32_t kPreviewFeed = 1;
constexpr std::uint32_t kProgramFeed = 2;
constexpr std::uint32_t kMultiviewFeed = 5;

std::unordered_map<std::wstring, ProgramCompositionEntry> EmptyCompositions()
{
    std::unordered_map<std::wstring, ProgramCompositionEntry> map;
    map.max_load_factor(1.0f);
    return map;
}

// An entry survives one generation without use: last used at 5, it is kept at 6 and dropped at 7.
// The first test prevents the unsigned subtraction from wrapping round.
bool Stale(const ProgramCompositionEntry& entry, std::uint64_t generation) noexcept
{
    return generation >= entry.LastUsedGeneration && generation - entry.LastUsedGeneration >= 2;
}

bool LayoutHasScene(const SceneRenderState& state, const std::wstring& layoutId)
{
    return std::any_of(state.scenes.begin(), state.scenes.end(),
                       [&](const SceneRenderScene& scene) { return scene.layoutId == layoutId; });
}

// Whether the feed shows the program scene's picture, which the program composition holds.
bool SharesProgramComposition(const DisplayFeedDescriptor& descriptor, const SceneRenderState& state)
{
    switch (descriptor.kind)
    {
    case kProgramFeed:
        return true;
    case kPreviewFeed:
        // Without studio mode or a separate preview scene, preview and program show the same
        // picture, so one composition serves both.
        return !state.studioMode && !state.separatePreviewScene && !state.previewCompositionDisabled;
    case kMultiviewFeed:
        // A multiview needs the composition if either of its two tiles shows the program picture.
        // An unknown multiview id needs none.
        if (const MultiviewRenderDefinition* multiview = Composition::FindMultiview(state, descriptor.multiviewId))
        {
            return multiview->showProgram ||
                   (multiview->showPreview && !state.studioMode && !state.separatePreviewScene);
        }
        return false;
    default:
        return false;
    }
}

// The steady clock does not jump when the system time is changed. Its zero point is arbitrary, so
// only differences between two readings mean anything.
std::uint64_t SteadyNanoseconds()
{
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

} // namespace

// Opens a frame scope for the duration of one call when no frame is open, and closes it
// however the call ends.
class SceneRenderer::FrameScope
{
public:
    // An open frame is recognised by the revision that BeginFrame stores. In that case the scope
    // does nothing, and the calls inside the frame keep sharing the frame's scope number.
    explicit FrameScope(SceneRenderer& renderer) : renderer_(renderer), owned_(!renderer.frameCacheRevision_)
    {
        if (owned_)
        {
            // Counting up before use makes the first scope 1, which leaves 0 to stand for no open
            // scope.
            renderer_.backend_->SetRenderFrameScope(++renderer_.frameScopeCounter_);
        }
    }
    ~FrameScope()
    {
        if (owned_)
        {
            renderer_.backend_->SetRenderFrameScope(0);
        }
    }
    // A copy would close the same scope a second time.
    FrameScope(const FrameScope&) = delete;
    FrameScope& operator=(const FrameScope&) = delete;

private:
    SceneRenderer& renderer_;
    bool owned_;
};

SceneRenderer::SceneRenderer(const std::array<float, 4>& clearColor)
    : SceneRenderer(CreatePlatformSceneRendererBackend(clearColor))
{
}

SceneRenderer::SceneRenderer(std::unique_ptr<SceneRendererPlatformBackend> backend)
    : programCompositions_(EmptyCompositions()), outputTransformCompositions_(EmptyCompositions()),
      backend_(std::move(backend))
{
    // Refusing a null backend here lets all other methods use backend_ without a check.
    if (!backend_)
    {
        throw std::runtime_error("The native GPU scene renderer is unavailable.");
    }
}

SceneRenderer::~SceneRenderer() = default;

// Must be paired with EndFrame. Until then the given revision stands in for the frame cache's own
// in every key, so a cache that changes during the frame does not force the program picture to be
// rendered again. Each call opens a new scope number.
void SceneRenderer::BeginFrame(std::uint64_t frameCacheRevision)
{
    frameCacheRevision_ = frameCacheRevision;
    backend_->SetRenderFrameScope(++frameScopeCounter_);
}

// Clearing the revision also makes later single calls open their own scope again.
void SceneRenderer::EndFrame()
{
    frameCacheRevision_.reset();
    backend_->SetRenderFrameScope(0);
}

// Collects the values that decide whether a cached program picture is still current. Anything that
// changes the picture without changing one of these fields must clear or invalidate the
// compositions instead, or ProgramComposition goes on returning the old one.
ProgramCompositionKey SceneRenderer::KeyFor(const SceneRenderState& state, const SceneRenderScene& scene,
                                            SourceFrameCache* frameCache,
                                            const GraphicsTransitionSnapshot* transition) const
{
    ProgramCompositionKey key;
    key.FrameNumber = state.frameNumber;
    // A state without a generation counts as revision 0, so the stale number it may hold does not
    // enter the comparison.
    key.StateRevision = state.generationSet ? state.generation : 0;
    key.WorkspaceRevision = state.workspaceRevision;
    // The revision of an open frame wins over the live cache revision; with neither a frame nor a
    // cache it is 0.
    key.FrameCacheRevision = frameCacheRevision_ ? *frameCacheRevision_ : (frameCache ? frameCache->Revision() : 0);
    // Without a transition these fields keep their defaults. Progress is part of the key, so a
    // running transition gets a new picture whenever it advances.
    if (transition != nullptr)
    {
        key.TransitionSequence = transition->generation;
        key.TransitionStartFrame = transition->startFrame;
        key.TransitionDurationFrames = transition->durationFrames;
        key.TransitionCompletionCount = transition->completedCount;
        key.TransitionStartSerial = transition->cancelledCount;
        key.TransitionProgress = transition->progress;
        key.TransitionKind = static_cast<std::uint32_t>(transition->kind);
        key.TransitionActive = transition->active;
        key.TransitionManual = transition->manual;
    }
    key.TransitionPreviewSequence = state.transition.sequence;
    key.FrameTimeSeconds = state.frameTimeSeconds;
    key.Width = scene.width;
    key.Height = scene.height;
    key.PixelFormat = scene.colorProfile.pixelFormat;
    key.ColorSpace = scene.colorProfile.colorSpace;
    key.ColorRange = scene.colorProfile.colorRange;
    key.TransferFunction = scene.colorProfile.transferFunction;
    key.TransitionPreviewKind = static_cast<std::uint32_t>(state.transition.kind);
    const TransitionPreviewRenderSettings preview = TransitionPreviewSettingsOf(state.transition);
    key.TransitionPreviewWidth = preview.width;
    key.TransitionPreviewHeight = preview.height;
    key.TransitionPreviewPixelFormat = preview.pixelFormat;
    key.TransitionPreviewColorSpace = preview.colorSpace;
    key.TransitionPreviewColorRange = preview.colorRange;
    key.TransitionPreviewTransferFunction = preview.transferFunction;
    key.TransitionPreviewAnimated = state.transition.running;
    key.TransitionPreviewOption = state.transition.option;
    key.SceneId = scene.id;
    key.TransitionPreviewFirstSceneId = state.transition.fromSceneId;
    key.TransitionPreviewSecondSceneId = state.transition.toSceneId;
    return key;
}

// Returns null when the feed or the program scene cannot be found; the caller then goes on without
// a shared picture. `compositionNanoseconds` is written only when something is rendered, so the
// caller must set it to 0 beforehand.
std::shared_ptr<void> SceneRenderer::ProgramComposition(GraphicsDevice& device, RenderTarget& target,
                                                        const DisplayFeedDescriptor& descriptor,
                                                        const SceneRenderState& state, SourceFrameCache* frameCache,
                                                        const GraphicsTransitionSnapshot* transition,
                                                        std::uint64_t& compositionNanoseconds)
{
    const DisplayRenderState resolved = Composition::ResolveDisplayFeed(descriptor, state);
    if (!resolved.Resolved)
    {
        return nullptr;
    }
    // Looks up the program scene and not the scene the feed resolved to, since the entry is shared
    // by all feeds of this layout.
    const SceneRenderScene* scene = Composition::FindScene(state, resolved.LayoutId, state.programSceneId);
    if (scene == nullptr)
    {
        return nullptr;
    }
    ProgramCompositionKey key = KeyFor(state, *scene, frameCache, transition);
    // Creates an empty entry on first use. The reference stays valid through the rendering because
    // unordered_map does not move its elements.
    ProgramCompositionEntry& entry = programCompositions_[resolved.LayoutId];
    // Set before the reuse test, so an entry that is only reused also counts as used and is not
    // dropped.
    entry.LastUsedGeneration = generation_;
    if (entry.Valid && entry.Texture && entry.Key == key)
    {
        ++sceneCompositionReuseCount_;
        return entry.Texture;
    }

    // Rendered as a plain program feed whichever feed asked, so that a picture first made for a
    // preview or multiview also fits the program feed.
    DisplayFeedDescriptor program;
    program.kind = kProgramFeed;
    program.layoutId = resolved.LayoutId;
    // The old texture is taken out and the entry marked invalid before rendering. If the backend
    // throws, the entry is left empty and the next call renders again instead of reusing a
    // half-finished picture.
    std::shared_ptr<void> previous = std::move(entry.Texture);
    entry.Texture.reset();
    entry.Valid = false;
    // Carries nothing but the scene's colour profile, so the pixel format follows the scene and
    // not the profile of the whole state.
    SceneRenderState canvas;
    canvas.colorProfile = scene->colorProfile;
    const OrvexRuntimePixelFormat pixelFormat =
        DescribeOutputFrameForActiveLayout(canvas, scene->width, scene->height, 0).pixelFormat;
    const std::uint64_t start = SteadyNanoseconds();
    entry.Texture = backend_->RenderFeedComposition(device, target, scene->width, scene->height, program, state,
                                                    frameCache, transition, pixelFormat, previous);
    // Gives up this reference to the old texture before the time is taken, so a release that
    // happens here is part of the measured time.
    previous.reset();
    compositionNanoseconds = SteadyNanoseconds() - start;
    // The key is stored and the entry made valid only once the rendering has succeeded.
    entry.Key = std::move(key);
    entry.Valid = true;
    ++sceneCompositionCount_;
    return entry.Texture;
}

DisplayRenderState SceneRenderer::RenderDisplayFeed(GraphicsDevice& device, RenderTarget& target, std::uint32_t width,
                                                    std::uint32_t height, std::uint32_t displayKind,
                                                    const DisplayFeedDescriptor& descriptor,
                                                    const SceneRenderState& state, SourceFrameCache* frameCache,
                                                    const GraphicsTransitionSnapshot* transition,
                                                    const MotionDesignerRenderState* designer, double sceneFitScale,
                                                    const GraphicsOutputTransform* outputTransform)
{
    const FrameScope scope(*this);
    // Advances once per change of frame number, not once per call: three feeds drawn for frame 10
    // share one generation, so drawing many feeds does not age the entries faster.
    if (state.frameNumber != observedFrameNumber_)
    {
        observedFrameNumber_ = state.frameNumber;
        ++generation_;
    }
    // Also drops layouts that no longer have a scene, without waiting for them to grow stale.
    std::erase_if(programCompositions_, [&](const auto& item) {
        return Stale(item.second, generation_) || !LayoutHasScene(state, item.first);
    });

    std::uint64_t compositionNanoseconds = 0;
    std::shared_ptr<void> composition;
    if (SharesProgramComposition(descriptor, state))
    {
        composition =
            ProgramComposition(device, target, descriptor, state, frameCache, transition, compositionNanoseconds);
    }

    // A local copy, because the caller's transform is const. It must outlive the backend call
    // below, which receives a pointer to it.
    GraphicsOutputTransform adjusted;
    const GraphicsOutputTransform* handedOn = outputTransform;
    // A disabled transform is passed on as it came, without its own composition.
    if (outputTransform != nullptr && outputTransform->enabled)
    {
        adjusted = *outputTransform;
        handedOn = &adjusted;
        const DisplayRenderState resolved = Composition::ResolveDisplayFeed(descriptor, state);
        // The content size follows the scene the feed shows: a transform that states 1280 by 720
        // over a 1920 by 1080 scene is passed on with 1920 by 1080. Without a scene the given size
        // stays.
        if (const SceneRenderScene* scene = Composition::FindScene(state, resolved.LayoutId, resolved.SceneId))
        {
            adjusted.contentWidth = scene->width;
            adjusted.contentHeight = scene->height;
        }
        // A program composition made above also serves as the transform's input; only feeds
        // without one need this extra picture.
        if (!composition && resolved.Resolved)
        {
            ProgramCompositionEntry& entry = outputTransformCompositions_[adjusted.id];
            const OrvexRuntimePixelFormat pixelFormat =
                DescribeOutputFrameForActiveLayout(state, adjusted.contentWidth, adjusted.contentHeight, 0)
                    .pixelFormat;
            // There is no key test here, so the picture is rendered on every call. The previous
            // texture is passed along with the request, and the result takes its place in the
            // entry.
            entry.Texture = backend_->RenderFeedComposition(device, target, adjusted.contentWidth,
                                                            adjusted.contentHeight, descriptor, state, frameCache,
                                                            transition, pixelFormat, entry.Texture);
            entry.LastUsedGeneration = generation_;
            composition = entry.Texture;
        }
    }
    // Runs after the entry in use has been marked with the current generation, so it removes only
    // those left unused.
    std::erase_if(outputTransformCompositions_, [&](const auto& item) { return Stale(item.second, generation_); });

    DisplayRenderState result =
        backend_->RenderDisplayFeed(device, target, width, height, displayKind, descriptor, state, frameCache,
                                    transition, designer, sceneFitScale, composition, handedOn);
    // The backend measures its own part only, so the time spent on the program composition is
    // added to both totals. It is 0 when the picture was reused; the transform's picture is not
    // included.
    result.DisplayRenderNanoseconds += compositionNanoseconds;
    result.SceneRenderNanoseconds += compositionNanoseconds;
    return result;
}

void SceneRenderer::RenderEmptyScene(GraphicsDevice& device, RenderTarget& target, std::uint32_t width,
                                     std::uint32_t height) const
{
    backend_->RenderEmptyScene(device, target, width, height);
}

// Goes straight to the backend without opening a frame scope, unlike RenderDisplayFeed; a scope is
// open here only between BeginFrame and EndFrame.
void SceneRenderer::RenderMotionDesignerDocumentFrame(GraphicsDevice& device, RenderTarget& target,
                                                      std::uint32_t width, std::uint32_t height,
                                                      const MotionDesignerRenderState& designer,
                                                      SourceFrameCache* frameCache, const SceneRenderState* state,
                                                      const SceneRenderSource* source,
                                                      const std::wstring& documentSourceId,
                                                      std::vector<Runtime::Av::VideoFrameRegion>* regions)
{
    backend_->RenderMotionDesignerDocumentFrame(device, target, width, height, designer, frameCache, state, source,
                                                documentSourceId, regions);
}

void SceneRenderer::RenderMotionDesignerDesignerFrame(GraphicsDevice& device, RenderTarget& target,
                                                      std::uint32_t width, std::uint32_t height,
                                                      const MotionDesignerRenderState& designer)
{
    backend_->RenderMotionDesignerDesignerFrame(device, target, width, height, designer);
}

// An empty list counts as prepared.
bool SceneRenderer::PrepareStillImages(GraphicsDevice& device, const SceneRenderState& state,
                                       const std::vector<std::wstring>& sourceIds)
{
    bool prepared = true;
    for (const std::wstring& id : sourceIds)
    {
        const SceneRenderSource* source = Composition::FindSource(state, id);
        // A missing source or a failed preparation does not end the loop, so the remaining images
        // are still attempted and one call prepares as many as it can.
        if (source == nullptr || !backend_->PrepareStillImage(device, *source))
        {
            prepared = false;
        }
    }
    return prepared;
}

// Releases this class's references only; a texture that someone else still holds lives on until
// they let go.
void SceneRenderer::ClearCompositions()
{
    programCompositions_.clear();
    outputTransformCompositions_.clear();
}

// Cached pictures may still show the removed source, so they are dropped along with its texture.
void SceneRenderer::RemoveSourceTexture(const std::wstring& sourceId)
{
    ClearCompositions();
    backend_->RemoveSourceTexture(sourceId);
}

void SceneRenderer::QueueDrawSourceCommand(DrawSources::Command command)
{
    // KeyFor reads nothing from the queued command, so a cached picture could otherwise pass as
    // current after the drawing has changed.
    ClearCompositions();
    backend_->QueueDrawSourceCommand(std::move(command));
}

void SceneRenderer::QueueSceneZoomSourceCommand(SceneZoomSources::Command command)
{
    // Cleared for the same reason as with a draw command: the key does not reflect the zoom
    // change.
    ClearCompositions();
    backend_->QueueSceneZoomSourceCommand(std::move(command));
}

void SceneRenderer::ReleaseDeviceResources(GraphicsDevice& device)
{
    // The cached textures are let go first, before the backend releases what belongs to the
    // device.
    ClearCompositions();
    backend_->ReleaseDeviceResources(device);
}

void SceneRenderer::PruneSourceTextures(const std::set<std::wstring>& liveSourceIds)
{
    backend_->PruneSourceTextures(liveSourceIds);
}

// Forces a new rendering but keeps the textures, so ProgramComposition can still hand the old one
// to the backend as the previous texture. Transform compositions need no mark because they are
// rendered on each use.
void SceneRenderer::InvalidateProgramCompositions()
{
    for (auto& [layoutId, entry] : programCompositions_)
    {
        entry.Valid = false;
    }
}

SceneRendererResourceDiagnostics SceneRenderer::ResourceDiagnosticsSnapshot() const
{
    SceneRendererResourceDiagnostics diagnostics = backend_->ResourceDiagnosticsSnapshot();
    // Counts entries that hold a texture, including those marked invalid, and leaves out the
    // transform compositions. These three fields replace whatever the backend reported for them.
    diagnostics.LiveProgramCompositions = static_cast<std::uint64_t>(
        std::count_if(programCompositions_.begin(), programCompositions_.end(),
                      [](const auto& item) { return item.second.Texture != nullptr; }));
    diagnostics.SceneCompositionCount = sceneCompositionCount_;
    diagnostics.SceneCompositionReuseCount = sceneCompositionReuseCount_;
    return diagnostics;
}

} // namespace Orvex::Native::Graphics
