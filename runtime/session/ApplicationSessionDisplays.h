#pragma once

// The host's display surfaces as the application session sees them: the attach,
// resize and detach requests (converted from the interface records by the boundary),
// the registration kept per host surface id, and the two feed validators.

#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/graphics/GraphicsFrameExporter.h"
#include "runtime/graphics/composition/DrawingSources.h"
#include "runtime/graphics/composition/SceneZoomSources.h"
#include "runtime/graphics/renderstate/DisplayRecords.h"
#include "runtime/graphics/renderstate/MotionDesignerRecords.h"
#include "runtime/session/RuntimeResult.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace Orvex::Native::Runtime
{

// Display kinds (what a host surface is) and feed kinds (what it shows).
enum DisplayKindValue : std::uint32_t
{
    kDisplayKindNone = 0,
    kDisplayKindPreview = 1,
    kDisplayKindProgram = 2,
    kDisplayKindMultiview = 3,
    kDisplayKindProjector = 4,
    kDisplayKindThumbnail = 5,
    kDisplayKindScopeMonitor = 6,
    kDisplayKindReplay = 7,
    kDisplayKindSourcePreview = 8,
    kDisplayKindDesigner = 9,
    kDisplayKindTransitionPreview = 10,
    kDisplayKindBrowser = 11,
};

enum DisplayFeedKindValue : std::uint32_t
{
    kFeedKindNone = 0,
    kFeedKindPreview = 1,
    kFeedKindProgram = 2,
    kFeedKindScene = 3,
    kFeedKindSource = 4,
    kFeedKindMultiview = 5,
    kFeedKindReplay = 6,
    kFeedKindScopeMonitor = 7,
    kFeedKindProviderPreview = 8,
    kFeedKindOverlayChannelLayer = 9,
    kFeedKindUnderlayChannelLayer = 10,
    kFeedKindTransitionPreview = 11,
    kFeedKindDesignerDocument = 12,
    kFeedKindBrowserFrame = 13,
};

inline constexpr wchar_t kDefaultDesignerDocumentId[] = L"__orvex.motion.designer.document";

// The feed kind a display gets when the host names none; 0 for the kinds that must
// be given one.
std::uint32_t DefaultFeedKindForDisplay(std::uint32_t displayKind) noexcept;
// Fills in what the host may leave out: the display kind's default feed kind and the
// default designer document.
void ApplyDisplayFeedDefaults(std::uint32_t displayKind, Graphics::DisplayFeedDescriptor& feed);
bool IsDefaultDesignerDocumentFeed(const Graphics::DisplayFeedDescriptor& feed) noexcept;
// Feed kind, the five texts, scene row and flags.
bool DisplayFeedDescriptorsEqual(const Graphics::DisplayFeedDescriptor& left,
                                 const Graphics::DisplayFeedDescriptor& right) noexcept;

// Whether the display kind may show the feed (nothing but the two kinds is read).
RuntimeResult ValidateDisplayFeed(std::uint32_t displayKind, const Graphics::DisplayFeedDescriptor& feed);
// Whether what the feed names exists in the workspace and belongs together. The live
// preview ids are open previews that are no workspace rows; the virtual set previews
// map a preview scene or source id to the layout that previews it.
RuntimeResult ValidateDisplayFeedDomain(const Core::DomainSnapshot& snapshot,
                                        const Graphics::DisplayFeedDescriptor& feed,
                                        const std::set<std::wstring>* livePreviewIds,
                                        const std::map<std::wstring, std::wstring>* virtualSetPreviews);

struct GraphicsDisplayAttachRequest
{
    std::uint32_t nativeSurfaceSize = 0; // 32
    std::uint32_t surfaceKind = 0;
    std::uint64_t surfaceHandle = 0;
    std::uint64_t surfaceExtra = 0;
    std::uint32_t surfaceReserved = 0;
    std::wstring surfaceId;
    std::uint32_t displayKind = 0;
    std::uint32_t feedRecordSize = 0;     // 0 or 136
    Graphics::DisplayFeedDescriptor feed; // the defaults already applied
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    double contentsScale = 1.0;
    double secondScale = 1.0;
    double canvasCoverage = 1.0;
    bool visible = false;
    std::uint64_t generation = 0;
    std::uint32_t flags = 0;
};

struct GraphicsDisplayResizeRequest
{
    std::wstring surfaceId;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    double contentsScale = 1.0;
    double secondScale = 1.0;
    bool visible = false;
    std::uint64_t generation = 0;
    std::uint32_t flags = 0;
};

struct GraphicsDisplayDetachRequest
{
    std::wstring surfaceId;
    std::uint64_t generation = 0;
    std::uint32_t flags = 0;
};

// One per host surface id.
struct GraphicsDisplayRegistration
{
    std::uint64_t displayId = 0;
    std::uint32_t surfaceKind = 0;
    std::uint64_t surfaceHandle = 0;
    std::uint64_t surfaceExtra = 0;
    std::uint32_t surfaceReserved = 0;
    std::uint64_t generation = 0;
    std::uint32_t displayKind = 0;
    std::uint32_t feedKind = 0;
    Graphics::DisplayFeedDescriptor feed;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    double canvasCoverage = 1.0;
    bool visible = false;

    bool SameSurface(std::uint32_t kind, std::uint64_t handle, std::uint64_t extra) const noexcept
    {
        return surfaceKind == kind && surfaceHandle == handle && surfaceExtra == extra && surfaceReserved == 0;
    }
};

// A pointer event over a display surface.
struct GraphicsDisplayInputRequest
{
    std::wstring surfaceId;
    std::uint32_t kind = 0; // 1 moved, 2 pressed, 3 released, 4 wheel, 5-7 ignored, 8 left, 9 cancelled
    std::int32_t x = 0;     // surface pixels
    std::int32_t y = 0;
    std::int32_t wheelSteps = 0;
    std::uint32_t modifiers = 0; // bits 0 to 2; bit 0 reaches the drawing
    double pressure = 0.0;       // 0 to 1
};

// A command of a Draw source's toolbar: 1 clear, 2 undo, 3 redo, 4 end the stroke.
struct DrawSourceCommandRequest
{
    std::wstring sourceId;
    std::uint32_t command = 0;
    std::uint32_t reserved = 0;
};

// A command of a Scene Zoom source: 1 toggle following, 2 zoom by `value` steps, 3 place
// the cursor at (x, y), 4 pulse the marker there; x and y in the canvas, 0 to 1.
struct SceneZoomCommandRequest
{
    std::wstring sourceId;
    std::uint32_t kind = 0;
    std::uint32_t reserved = 0;
    double value = 0.0;
    double x = 0.0;
    double y = 0.0;
};

// The render thread's command of a checked request: the kind less one, the value as
// given, the position clamped into the canvas.
Graphics::SceneZoomSources::Command BuildSceneZoomCommand(const SceneZoomCommandRequest& request);

// What one accepted event hands to the render thread: always the scene zoom input,
// and the drawing pointer for every kind but the wheel.
struct GraphicsDisplayInputs
{
    Graphics::SceneZoomSources::DisplayInput zoom;
    std::optional<Graphics::DrawSources::DisplayPointerInput> draw;
};

// The inputs of an event on a display with that registration, stamped `nanoseconds`;
// none for the kinds that are accepted and forwarded nowhere (5 to 7) and for kinds
// outside 1 to 9.
std::optional<GraphicsDisplayInputs> BuildGraphicsDisplayInputs(const GraphicsDisplayRegistration& registration,
                                                                const GraphicsDisplayInputRequest& event,
                                                                std::uint64_t nanoseconds);

// A client's designer canvas as the boundary converted it: the whole state to publish,
// or its removal; `refusal` is the record's first refused field (then nothing else is
// read).
struct DesignerRenderStateUpdate
{
    std::wstring designerId;
    bool remove = false;
    RuntimeResult refusal;
    Graphics::MotionDesignerRenderState state;
};

// A published designer canvas rendered at `width` by `height` into a PNG file.
struct DesignerImageExportRequest
{
    std::wstring documentId;
    bool hasOutputPath = false;
    std::wstring outputPath;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t reserved = 0;
};

// The frame's BGRA rows written as a PNG file through a temporary sibling that replaces
// the file; the folder is made when it is missing.
RuntimeResult WriteBgraPng(const std::filesystem::path& file, const Graphics::GraphicsOutputVideoFrame& frame);

// Asks for a recomputation of which sources must run. Any thread may request (it
// takes only this object's mutex and never calls back); the session's refresh worker
// waits for a request and takes it under the same mutex.
class SourceDemandRefresh
{
public:
    static constexpr std::size_t kMaxRuleIds = 64;

    // Marks the refresh requested and appends the rule ids of the calling thread's
    // trigger chain that are not yet listed (at most 64 in all).
    void Request();
    // The same with the chain given, for callers that carried it from another thread.
    void Request(const std::vector<std::wstring>& ruleIds);
    // Reads and clears the request; false when none was made since the last take.
    bool Take(std::vector<std::wstring>* ruleIds = nullptr);
    std::uint64_t RequestCount() const;

    // Blocks until a request is pending, then lets `settle` pass so that the requests
    // of one burst are taken together. False once Close was called (also while
    // waiting); the pending request then stays untaken.
    bool WaitForRequest(std::chrono::milliseconds settle);
    // Ends every wait for good; requests are still recorded.
    void Close();

private:
    mutable std::mutex mutex;
    std::condition_variable changed;
    bool requested = false;
    bool closed = false;
    std::uint64_t requests = 0;
    std::vector<std::wstring> rules;
};

} // namespace Orvex::Native::Runtime
