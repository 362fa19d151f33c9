/*
 * Decides when a captured output frame can be reused and builds the self-contained scene state for
 * a replay transition frame. Reuse rests on a hash over the transition's state and a
 * field-by-field comparison of two requests, while small predicates reject unusable crops,
 * coverages and replay requests. The replay builder turns one request into a render state, a
 * transition snapshot and an output request that share the same layout id and size. It does not
 * validate its input, so the request check belongs before it.
 */
#include "runtime/graphics/OutputFrameCapture.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace Orvex::Native::Graphics
{
namespace
{

constexpr std::uint64_t kCacheSeed = 0xCBF29CE484222325ULL;

// The length goes in before the characters so that neighbouring texts cannot run together: "ab"
// then "c" folds 2, a, b, 1, c, while "a" then "bc" folds 1, a, 2, b, c.
void FoldText(std::uint64_t& hash, const std::wstring& text) noexcept
{
    hash = CombineCacheKey(hash, text.size());
    for (const wchar_t unit : text)
    {
        hash = CombineCacheKey(hash, static_cast<std::uint32_t>(unit));
    }
}

} // namespace

// Values are folded in a fixed order and each step depends on the hash so far, so swapping the two
// scene ids gives a different sequence. A new transition field that alters the picture has to be
// folded here too, or an outdated frame could match.
std::uint64_t TransitionCacheRevision(const GraphicsTransitionSnapshot& snapshot,
                                      const SceneRenderTransitionState& record) noexcept
{
    std::uint64_t hash = kCacheSeed;
    const auto fold = [&hash](std::uint64_t value) { hash = CombineCacheKey(hash, value); };
    fold(snapshot.active ? 1 : 0);
    fold(snapshot.manual ? 1 : 0);
    fold(static_cast<std::uint64_t>(static_cast<std::int64_t>(snapshot.kind)));
    fold(snapshot.generation);
    fold(record.sequence);
    fold(snapshot.startFrame);
    fold(snapshot.durationFrames);
    // Rounding a NaN or an infinity to an integer has no defined result, so such a progress counts
    // as 0.
    const double progress = std::isfinite(snapshot.progress) ? snapshot.progress : 0.0;
    // Progress is keyed in millionths: 0.25 becomes 250000, and 0.2500001 gives the same number,
    // so differences that small do not force a new capture.
    fold(static_cast<std::uint64_t>(std::llround(progress * 1'000'000.0)));
    fold(snapshot.completedCount);
    fold(snapshot.cancelledCount);
    FoldText(hash, snapshot.browser.feedId);
    fold(snapshot.browser.matteLayout);
    fold(record.running ? 1 : 0);
    fold(static_cast<std::uint64_t>(static_cast<std::int64_t>(record.kind)));
    FoldText(hash, record.fromSceneId);
    FoldText(hash, record.toSceneId);
    return hash;
}

// The comparison is exact, with no tolerance for sizes, crops or coverage. Any request field added
// later that affects the picture must join it, or a frame made for another request could be
// served.
bool ServesSameOutput(const GraphicsOutputFrameRequest& cached, const GraphicsOutputFrameRequest& request) noexcept
{
    const GraphicsOutputTransform& a = cached.outputTransform;
    const GraphicsOutputTransform& b = request.outputTransform;
    return a.enabled == b.enabled && a.id == b.id && a.contentWidth == b.contentWidth &&
           a.contentHeight == b.contentHeight && a.scaleMode == b.scaleMode && a.paddingColor == b.paddingColor &&
           a.cropLeft == b.cropLeft && a.cropTop == b.cropTop && a.cropRight == b.cropRight &&
           a.cropBottom == b.cropBottom && cached.streamId == request.streamId &&
           cached.requesterId == request.requesterId && cached.requesterArea == request.requesterArea &&
           cached.feed == request.feed && cached.displayKind == request.displayKind && cached.width == request.width &&
           cached.height == request.height && cached.canvasCoverage == request.canvasCoverage &&
           cached.pixelFormat == request.pixelFormat && cached.cpuReadback == request.cpuReadback &&
           cached.passThroughFlag == request.passThroughFlag &&
           cached.capabilities.flags == request.capabilities.flags &&
           cached.capabilities.formats == request.capabilities.formats &&
           cached.capabilities.maximumWidth == request.capabilities.maximumWidth &&
           cached.capabilities.maximumHeight == request.capabilities.maximumHeight;
}

bool IsValidOutputCaptureRegion(const GraphicsOutputTransform& transform) noexcept
{
    const double left = transform.cropLeft;
    const double top = transform.cropTop;
    const double right = transform.cropRight;
    const double bottom = transform.cropBottom;
    // One sum tests all four values, because a NaN or infinite crop makes the total non-finite.
    // Opposite crops must stay below 1 together: 0.5 left with 0.4 right leaves a tenth of the
    // width, while 0.5 with 0.5 leaves nothing and is refused.
    return std::isfinite(left + top + right + bottom) && left >= 0.0 && top >= 0.0 && right >= 0.0 && bottom >= 0.0 &&
           left + right < 1.0 && top + bottom < 1.0;
}

bool IsValidOutputCanvasCoverage(double coverage) noexcept
{
    return std::isfinite(coverage) && coverage > 0.0 && coverage <= 1.0;
}

bool IsValidReplayTransitionRequest(const GraphicsReplayTransitionFrameRequest& request) noexcept
{
    return !request.streamId.empty() && !request.outgoingSourceId.empty() && !request.incomingSourceId.empty() &&
           request.width != 0 && request.height != 0 && std::isfinite(request.progress) && request.progress >= 0.0 &&
           request.progress <= 1.0;
}

ReplayTransitionComposition BuildReplayTransitionComposition(const GraphicsReplayTransitionFrameRequest& request,
                                                             const OrvexRuntimeVideoFormatDescriptor& format,
                                                             std::uint64_t revision, std::uint32_t frameRateNumerator,
                                                             std::uint32_t frameRateDenominator)
{
    ReplayTransitionComposition composition;
    SceneRenderState& state = composition.state;
    state.generation = revision;
    state.generationSet = true;
    state.layoutId = kReplayTransitionLayoutId;
    state.canvasWidth = request.width;
    state.canvasHeight = request.height;
    state.frameRateNumerator = frameRateNumerator;
    state.frameRateDenominator = frameRateDenominator;
    // The composition renders into a packed picture whatever its sources decode to: a
    // planar recorded frame keeps its colours and is drawn into 8-bit BGRA.
    const bool layoutFormat = format.pixelFormat == 1 || format.pixelFormat == 2 || format.pixelFormat == 3 ||
                              format.pixelFormat == 4 || (format.pixelFormat >= 8 && format.pixelFormat <= 13);
    // Formats outside the listed ones are replaced by format 1, so format 5 becomes 1, while
    // colour space, range and transfer function are kept from the source. The profile has to be
    // set before the scenes are added, since each scene copies it.
    state.colorProfile = {layoutFormat ? format.pixelFormat : static_cast<OrvexRuntimePixelFormat>(1),
                          format.colorSpace, format.colorRange, format.transferFunction};
    state.previewSceneId = kReplayTransitionFromSceneId;
    state.programSceneId = kReplayTransitionToSceneId;

    const GraphicsTransitionStart& start = request.transition;
    SceneRenderTransitionState& record = state.transition;
    record.sequence = start.generation;
    if (start.kind == 1)
    {
        // Kind 1 is never marked as running, whatever the progress.
        record.running = false;
        record.kind = 1;
    }
    else
    {
        // Other kinds run until progress reaches 1. Only kinds 3 to 10 are recorded as they are; a
        // kind of 12, for example, is recorded as 2.
        record.running = request.progress < 1.0;
        record.kind = start.kind >= 3 && start.kind <= 10 ? start.kind : 2;
    }
    record.fromSceneId = kReplayTransitionFromSceneId;
    record.toSceneId = kReplayTransitionToSceneId;
    // Only the size is overridden; the remaining settings are those the record yields, so it is
    // filled in first.
    TransitionPreviewRenderSettings settings = TransitionPreviewSettingsOf(record);
    settings.width = request.width;
    settings.height = request.height;
    SetTransitionPreviewSettings(record, settings);

    // Adds a source and a scene showing it through a single item. The item's scales take the
    // canvas width and height themselves, not a factor of 1, and its id derives from the scene id,
    // so the two scenes' items differ.
    const auto addScene = [&](const wchar_t* sceneId, const std::wstring& sourceId, const wchar_t* name)
    {
        SceneRenderSource source;
        source.id = sourceId;
        source.providerKey = kReplayTransitionPurpose;
        source.name = name;
        state.sources.push_back(std::move(source));
        SceneRenderScene scene;
        scene.id = sceneId;
        scene.layoutId = kReplayTransitionLayoutId;
        scene.width = request.width;
        scene.height = request.height;
        scene.colorProfile = state.colorProfile;
        SceneRenderItem& item = scene.items.emplace_back();
        item.id = std::wstring(sceneId) + L":item";
        item.sourceId = sourceId;
        item.visible = true;
        item.horizontalScale = request.width;
        item.verticalScale = request.height;
        item.opacity = 1.0;
        state.scenes.push_back(std::move(scene));
    };
    addScene(kReplayTransitionFromSceneId, request.outgoingSourceId, L"Outgoing Replay frame");
    addScene(kReplayTransitionToSceneId, request.incomingSourceId, L"Incoming Replay frame");

    GraphicsTransitionSnapshot& snapshot = composition.snapshot;
    snapshot.generation = 0;
    snapshot.active = record.running;
    snapshot.kind = start.kind;
    // There is no frame timing here: start and duration stay 0, and the position in the transition
    // comes from the request's progress alone.
    snapshot.startFrame = 0;
    snapshot.durationFrames = 0;
    snapshot.progress = std::clamp(request.progress, 0.0, 1.0);
    snapshot.easing = start.easing;
    snapshot.direction = start.direction;
    snapshot.swipeIn = start.swipeIn;
    snapshot.fadeColorArgb = start.color;
    snapshot.switchPoint = start.switchPoint;
    snapshot.lumaPattern = start.lumaWipePattern;
    snapshot.lumaCustomImagePath = start.lumaImagePath;
    snapshot.effect = start.effect;
    snapshot.browser = start.browser;
    snapshot.stingerCutPoint = start.stingerPoint;
    snapshot.stingerClip = start.stingerClip;

    GraphicsOutputFrameRequest& output = composition.request;
    output.feed.kind = 2;
    output.feed.layoutId = kReplayTransitionLayoutId;
    output.displayKind = 7;
    output.streamId = request.streamId;
    // The stream id doubles as the requester id, so frames of different replay streams never
    // compare as the same output.
    output.requesterId = request.streamId;
    output.requesterArea = kReplayTransitionPurpose;
    output.width = request.width;
    output.height = request.height;
    output.cpuReadback = false;
    output.passThroughFlag = true;
    output.capabilities = request.capabilities;
    return composition;
}

} // namespace Orvex::Native::Graphics
