#pragma once

// The pieces of the virtual set canvas editor that need no session: the camera a
// preview is seen through, the edit history of one preview and the edit request.

#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/core/scenes/SceneEditSession.h"
#include "runtime/core/virtualsets/VirtualSetRecords.h"
#include "runtime/session/ApplicationSession.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Orvex::Native::Runtime
{

// The baseline and zoom poses a preview of a virtual set item is seen through: the
// item's zoom baseline and its selected zoom preset; the identity pair for a multilayer
// preview, a missing item or source, another set, or no such preset.
std::pair<Core::VirtualSets::Pose, Core::VirtualSets::Pose> PreviewCamera(
    const Core::DomainSnapshot& snapshot, const Core::VirtualSets::ScenePreview& preview);

struct ApplicationSession::VirtualSetCanvasHistory
{
    // Oldest first.
    struct Edits
    {
        std::vector<Core::VirtualSets::Pose> undo;
        std::vector<Core::VirtualSets::Pose> redo;
    };

    // A stack keeps the newest 64 poses.
    static constexpr std::size_t kDepth = 64;
    static void Remember(std::vector<Core::VirtualSets::Pose>& stack, const Core::VirtualSets::Pose& pose);

    std::map<std::wstring, Edits> edits;
    std::optional<Core::VirtualSets::Pose> clipboard;
};

struct ApplicationSession::VirtualSetCanvasGesture
{
    std::shared_ptr<const Core::VirtualSets::ScenePreview> preview;
    // Drives the drag over `workspace`, a private one-layout copy of the canvas.
    std::shared_ptr<Core::SceneEditSession> session;
    Core::DomainSnapshot workspace;
    std::wstring itemId;
    Core::VirtualSets::Pose start;
    Core::VirtualSets::Pose baseline;
    Core::VirtualSets::Pose zoom;
    double originX = 0.0; // canvas pixels
    double originY = 0.0;
    double width = 0.0;
    double height = 0.0;
    bool moving = true;
    // Asset edits: the layer's size per unit of asset zoom, and its rotation.
    double assetScaleX = 1.0;
    double assetScaleY = 1.0;
    double assetRotation = 0.0;

    // The pose the drag has reached.
    Core::VirtualSets::Pose UpdatedPose() const;
};

// One canvas edit as the host sends it (a JSON object of at most 1,024 code units).
struct VirtualSetCanvasRequest
{
    std::wstring action;
    double x = 0.0;
    double y = 0.0;
    std::uint32_t flags = 0;
    double width = 0.0;
    double height = 0.0;
};

// False for a text that is too long, not an object, without a text "Action", with X or
// Y outside -100..100 or not finite, or Flags that is not an integer 0..15.
bool ParseVirtualSetCanvasRequest(const std::wstring& text, VirtualSetCanvasRequest& request);

// The one-slot draft text that carries a new pose to the host.
std::wstring VirtualSetCanvasPoseText(const Core::VirtualSets::Pose& pose);

} // namespace Orvex::Native::Runtime
