#pragma once

// The scene editing surface as the application session sees it: the hit test's
// arguments (converted from the interface record by the boundary), the timing of hit
// tests and drag updates, and the workspace predicates the hit test and the gestures
// share.

#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/session/RuntimeResult.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace Orvex::Native::Core
{
class CoreSession;
} // namespace Orvex::Native::Core

namespace Orvex::Native::Runtime
{

// Hit test flag kept by the session (the lower three go to the graphics session).
inline constexpr std::uint32_t kSceneEditHitDropTarget = 8;

struct SceneEditHitTestArguments
{
    bool hasScene = false; // the host gave a scene text (it may still be empty)
    std::wstring sceneIdOrName;
    std::wstring layoutId;
    std::wstring targetItemId;
    double x = 0.0; // canvas units
    double y = 0.0;
    double canvasWidth = 0.0;
    double canvasHeight = 0.0;
    double displayScale = 0.0; // display pixels per canvas unit
    std::uint32_t flags = 0;
};

// Count, total, last and longest duration of one kind of scene edit work. Any thread
// records; count and total are added, the last is stored, the longest raised.
class SceneEditTimingCounter
{
public:
    void Record(std::uint64_t nanoseconds) noexcept;
    Graphics::GraphicsDisplayTimingTotals Read() const noexcept;

private:
    std::atomic<std::uint64_t> count{0};
    std::atomic<std::uint64_t> total{0};
    std::atomic<std::uint64_t> last{0};
    std::atomic<std::uint64_t> longest{0};
};

// The graphics session's diagnostic copy with the session's scene edit timings.
struct GraphicsTopologySnapshot
{
    Graphics::GraphicsSessionSnapshot graphics;
    Graphics::GraphicsDisplayTimingTotals sceneEditUpdates;
    Graphics::GraphicsDisplayTimingTotals sceneEditHitTests;
};

// The item has a layout state in the layout, is enabled, and so is every group above
// it; a missing group or a cycle of groups counts as disabled.
bool IsSceneItemEffectivelyEnabled(const Core::DomainSnapshot& domain, const std::wstring& layoutId,
                                   const Core::SceneItemRecord& item);

// The scene of the layout's collection with that id, else the first of that
// collection in model order with that name; none for an empty text or unknown layout.
const Core::SceneRecord* FindSceneByIdOrNameInLayout(const Core::DomainSnapshot& domain, const std::wstring& layoutId,
                                                     const std::wstring& sceneIdOrName);

// Whether the item's source is one a scene's automatic arrangement places; false for a
// missing item or source.
bool IsAutoArrangeControlledPlacement(const Core::DomainSnapshot& domain, const std::wstring& itemId);

// The snapping distance the hit test hands on: the stored value held to 1..100.
double ClampSnapSensitivity(double value) noexcept;

} // namespace Orvex::Native::Runtime
