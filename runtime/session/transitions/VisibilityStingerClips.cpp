/*
 * Prepares the video clip and the switch point of a stinger and keeps finished ones in a map under
 * a text key. Resolve looks in the map under the mutex, builds a missing clip with the mutex free,
 * and takes it again to store the result. The steps of a build depend on each other: the probe
 * gives the duration, the duration the frame count, and the finished clip the switch point. Clips
 * are shared, so one dropped from the map lives on for as long as a caller holds it.
 */
#include "runtime/session/transitions/VisibilityStingerClips.h"

#include "runtime/media/stingers/StingerDurations.h"
#include "runtime/media/stingers/StingerVideoClips.h"
#include "runtime/session/UiLocalization.h"
#include "runtime/session/transitions/TransitionRecordHelpers.h"

#include <iterator>

namespace Orvex::Native::Runtime
{

RuntimeResult StingerMediaStatus(const Media::MediaResult& result)
{
    if (result.Succeeded())
    {
        return RuntimeOk();
    }
    return MakeResult(static_cast<RuntimeCode>(Media::ToRuntimeStatusCode(result.code)), result.message);
}

// 300 ms at 60000/1001 is 18000000 / 1001000, or about 17.98, and gives 18 frames.
std::uint64_t StingerRenderFrameCount(std::uint32_t durationMilliseconds, std::uint32_t rateNumerator,
                                      std::uint32_t rateDenominator) noexcept
{
    if (durationMilliseconds == 0 || rateNumerator == 0 || rateDenominator == 0)
    {
        return 0;
    }
    // The product is formed in 64 bits, as 100000 ms at a numerator of 60000 is already
    // 6000000000, too much for 32.
    const std::uint64_t scaled = static_cast<std::uint64_t>(durationMilliseconds) * rateNumerator;
    const std::uint64_t divisor = static_cast<std::uint64_t>(rateDenominator) * 1000u;
    const std::uint64_t frames = (scaled + divisor - 1) / divisor;
    return frames == 0 ? 1 : frames;
}

RuntimeResult VisibilityStingerClipCache::Resolve(const Core::SavedSceneTransitionRecord& transition,
                                                  std::uint32_t durationOverride,
                                                  const Graphics::GraphicsSessionSnapshot& graphics,
                                                  const Core::GpuContextLease& lease,
                                                  const std::filesystem::path& payloadRoot,
                                                  std::shared_ptr<const Graphics::GraphicsStingerVideoClip>& clip,
                                                  double& switchPoint)
{
    clip.reset();
    switchPoint = 0.5;
    if (transition.stinger_path.empty())
    {
        return MakeResult(RuntimeCode::InvalidArgument, UiMessage(L"native.ApplicationSession.c7e2ca7daed6"));
    }
    const std::uint32_t duration = durationOverride != 0         ? durationOverride
                                   : transition.duration_ms != 0 ? static_cast<std::uint32_t>(transition.duration_ms)
                                                                 : 300u;
    // The key is made from the requested duration, not from the one the probe finds later, so that
    // the same request can find its clip before any file is opened.
    const std::wstring key = VisibilityStingerClipCacheKey(transition, duration, graphics);
    {
        std::lock_guard lock(mutex_);
        const auto found = entries_.find(key);
        // An entry without a clip or without frames counts as a miss; it is built again and
        // replaced under the same key.
        if (found != entries_.end() && found->second.clip && found->second.clip->HasFrames())
        {
            clip = found->second.clip;
            switchPoint = found->second.switchPoint;
            return RuntimeOk();
        }
    }

    // Built without the lock: two callers may build the same clip, the later one stays.
    Media::StingerPreviewClipRequest request;
    request.runtimePayloadRoot = payloadRoot;
    request.mediaPath = transition.stinger_path;
    request.pointType = static_cast<std::uint32_t>(transition.stinger_point_type);
    request.durationMilliseconds = duration;
    request.pointMilliseconds = static_cast<std::uint32_t>(transition.stinger_point_ms);
    request.pointFrame = static_cast<std::uint32_t>(transition.stinger_point_frame);
    request.trackMatteEnabled = transition.stinger_track_matte_enabled;
    request.matteLayout = static_cast<std::uint32_t>(transition.stinger_matte_layout);
    request.invertMatteColors = transition.stinger_invert_matte_colors;
    request.gpuContext = lease;
    Entry entry;
    if (RuntimeResult probed =
            StingerMediaStatus(Media::ProbeStingerFixedDurationMilliseconds(request, entry.durationMilliseconds));
        probed.Failed())
    {
        return probed;
    }
    // From here on the probed duration replaces the requested one, so the frame count, the clip
    // and the switch point all rest on the same length.
    request.durationMilliseconds = entry.durationMilliseconds;
    entry.frameCount =
        StingerRenderFrameCount(entry.durationMilliseconds, graphics.frameRateNumerator, graphics.frameRateDenominator);
    // When the frame rate is unknown the frame count is 0, and the builder is passed 1.
    if (RuntimeResult built =
            StingerMediaStatus(Media::BuildStingerVideoClip(request, entry.frameCount + 1, entry.clip));
        built.Failed())
    {
        return built;
    }
    // This reads the frame count of the new clip, so it must follow the check that the build
    // succeeded.
    entry.switchPoint = Media::ResolveStingerPreviewSwitchPoint(request, entry.clip->EstimatedFrameCount());
    // The caller's values are taken before the entry is moved into the map, which leaves the local
    // one without its clip.
    clip = entry.clip;
    switchPoint = entry.switchPoint;

    // The lock is held to the end, so other threads do not see the map above its capacity.
    std::lock_guard lock(mutex_);
    const auto stored = entries_.insert_or_assign(key, std::move(entry)).first;
    // Replacing an existing key adds no entry and drops nothing; a 17th key makes one clip go.
    while (entries_.size() > kCapacity)
    {
        // The smallest key goes, never the clip just stored.
        auto victim = entries_.begin();
        if (victim == stored)
        {
            victim = std::next(victim);
        }
        entries_.erase(victim);
    }
    return RuntimeOk();
}

std::size_t VisibilityStingerClipCache::Size() const
{
    std::lock_guard lock(mutex_);
    return entries_.size();
}

// True also for an entry whose clip has no frames, which Resolve would build again.
bool VisibilityStingerClipCache::Contains(const std::wstring& key) const
{
    std::lock_guard lock(mutex_);
    return entries_.count(key) != 0;
}

} // namespace Orvex::Native::Runtime
