#include "runtime/graphics/OutputFrameCapture.h"

#include <cmath>
#include <string>

namespace Orvex::Native::Graphics
{
namespace
{

constexpr std::uint64_t kCacheSeed = 0xCBF29CE484222325ULL;

void FoldText(std::uint64_t& hash, const std::wstring& text) noexcept
{
    hash = CombineCacheKey(hash, text.size());
    for (const wchar_t unit : text)
    {
        hash = CombineCacheKey(hash, static_cast<std::uint32_t>(unit));
    }
}

} // namespace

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
    const double progress = std::isfinite(snapshot.progress) ? snapshot.progress : 0.0;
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
           cached.passThroughFlag == request.passThroughFlag && cached.capabilities.flags == request.capabilities.flags &&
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
    return std::isfinite(left + top + right + bottom) && left >= 0.0 && top >= 0.0 && right >= 0.0 && bottom >= 0.0 &&
           left + right < 1.0 && top + bottom < 1.0;
}

bool IsValidOutputCanvasCoverage(double coverage) noexcept
{
    return std::isfinite(coverage) && coverage > 0.0 && coverage <= 1.0;
}

} // namespace Orvex::Native::Graphics
