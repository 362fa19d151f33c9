#pragma once

#include "SourceFilterEffect.h"
#include "runtime/graphics/renderstate/SceneRecords.h"

#include <cstdint>

// Filters that act over time: the render delay shows a source's frames late, the
// recursion filter blends the picture with earlier output frames, and the freeze filter
// holds a captured frame. The backend keeps their state and textures; these are the
// decisions it asks for every frame. Render thread only.
namespace Orvex::Native::Graphics::FilterComposition
{

inline constexpr std::uint32_t kMaximumRenderDelayMilliseconds = 500;
inline constexpr std::uint32_t kMaximumRecursionHistoryFrames = 1000;

// What a temporal filter saw last frame, to tell when its history must be reset.
struct TemporalFilterLifecycleState
{
    bool Initialized = false;
    bool LastEnabled = false;
    std::uint32_t LastShowing = 0;
    std::uint32_t LastActive = 0;
};

// Reset triggers: 0 never, 1 the source starts being shown, 2 it stops being shown,
// 3 it becomes active, 4 it stops being active, 5 or more the node is switched on or off.
enum TemporalResetTrigger : std::uint32_t
{
    ResetNever = 0,
    ResetOnShow = 1,
    ResetOnHide = 2,
    ResetOnActivate = 3,
    ResetOnDeactivate = 4,
    ResetOnToggle = 5,
};

// The state of one freeze filter, kept by the backend between frames.
struct FreezeFilterRuntimeState
{
    bool Initialized = false;
    bool WasEnabled = false;
    bool FreezeActive = false;
    bool HasCapture = false;
    std::uint32_t LastShowing = 0;
    std::uint32_t LastActive = 0;
    std::uint32_t PendingAction = 0; // 0 none, 1 freeze, 2 unfreeze, due at PendingAt
    double PendingAt = 0.0;
    double ActivatedAt = 0.0;
    double LastCaptureAt = 0.0;
    double LastTime = 0.0;
    std::uint64_t LastFrame = 0;
};

// What the freeze filter does this frame.
struct FreezeFilterDecision
{
    bool Frozen = false;     // draw the held frame instead of the live picture
    bool CaptureNow = false; // copy this frame's picture into the held frame
    bool Release = false;    // drop the held frame
    bool MaskEnabled = false;
    double MaskLeft = 0.0; // 0..1 of the frame from each edge where the held frame shows
    double MaskRight = 0.0;
    double MaskTop = 0.0;
    double MaskBottom = 0.0;
};

// The delay of all the source's enabled render delay filters together, at most 500 ms;
// 0 for a null source.
std::uint32_t SourceRenderDelayMilliseconds(const SceneRenderSource* source);

// How many output frames the recursion filter keeps at the frame rate: 1..1000.
std::uint32_t RecursionHistoryFrameCount(const SourceFilterEffect& effect, std::uint32_t rateNumerator,
                                         std::uint32_t rateDenominator) noexcept;

// True when the filter's history must be reset now; the first call never resets.
bool AdvanceTemporalFilterLifecycle(TemporalFilterLifecycleState& state, std::uint32_t showing, std::uint32_t active,
                                    bool enabled, std::uint32_t trigger) noexcept;

// Once per frame and freeze node. With "log_enable" the changes are diagnostic events
// of the category "Freeze".
FreezeFilterDecision AdvanceFreezeFilterRuntime(FreezeFilterRuntimeState& state, const SceneRenderFilterNode& node,
                                                std::uint32_t showing, std::uint32_t active,
                                                std::uint64_t frameNumber, double timeSeconds);

} // namespace Orvex::Native::Graphics::FilterComposition
