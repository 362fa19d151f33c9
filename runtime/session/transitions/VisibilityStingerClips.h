#pragma once

// The stinger clips that scene items and channel layers play when they are shown or
// hidden. Building a clip probes the file and decodes its first frame, so the last
// 16 clips are kept: showing and hiding the same item again reuses its clip.

#include "runtime/av/GpuContextLease.h"
#include "runtime/core/domain/TransitionRecords.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/graphics/StingerVideoClip.h"
#include "runtime/media/MediaResult.h"
#include "runtime/session/RuntimeResult.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace Orvex::Native::Runtime
{

// A stinger's media result as the runtime reports it: the runtime code of the media
// code and the sentence the media area chose.
RuntimeResult StingerMediaStatus(const Media::MediaResult& result);

// Render frames of a duration at a rate, rounded up and at least 1; 0 when either is
// unknown.
std::uint64_t StingerRenderFrameCount(std::uint32_t durationMilliseconds, std::uint32_t rateNumerator,
                                      std::uint32_t rateDenominator) noexcept;

class VisibilityStingerClipCache
{
public:
    static constexpr std::size_t kCapacity = 16;

    struct Entry
    {
        std::shared_ptr<const Graphics::GraphicsStingerVideoClip> clip;
        std::uint32_t durationMilliseconds = 0;
        std::uint64_t frameCount = 0;
        double switchPoint = 0.5;
    };

    // The clip of a saved stinger lasting `durationOverride` (0: its own duration, else
    // 300 ms) at the snapshot's frame rate, built on the caller's thread when the cache
    // has none with a frame. `clip` is emptied and `switchPoint` set to 0.5 first; a
    // failure leaves the cache as it was.
    RuntimeResult Resolve(const Core::SavedSceneTransitionRecord& transition, std::uint32_t durationOverride,
                          const Graphics::GraphicsSessionSnapshot& graphics, const Core::GpuContextLease& lease,
                          const std::filesystem::path& payloadRoot,
                          std::shared_ptr<const Graphics::GraphicsStingerVideoClip>& clip, double& switchPoint);

    std::size_t Size() const;
    bool Contains(const std::wstring& key) const;

private:
    mutable std::mutex mutex_;
    std::map<std::wstring, Entry> entries_;
};

} // namespace Orvex::Native::Runtime
