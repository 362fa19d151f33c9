#pragma once

// The display exports' conversion of the interface records into the session's
// requests.

#include "orvex/runtime/displays.h"
#include "runtime/graphics/renderstate/DisplayRecords.h"
#include "runtime/session/ApplicationSessionDisplays.h"
#include "runtime/session/ApplicationSessionDisplaysSceneEdit.h"
#include "runtime/session/ApplicationSessionDisplaysScreenshot.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace Orvex::Native::Runtime
{

// A text view as a wide string: null data or length 0 is empty, its size field is
// ignored. Throws std::invalid_argument for an unpaired surrogate.
std::wstring FromDisplayTextView(const OrvexRuntimeTextView& view);

// The engine's form of a host feed: the texts converted, scene row and flags as they
// are, then the display kind's defaults applied.
Graphics::DisplayFeedDescriptor CopyDisplayFeed(OrvexRuntimeDisplayKind displayKind,
                                                const OrvexRuntimeDisplayFeedDescriptor& feed);

GraphicsDisplayAttachRequest ToAttachRequest(const OrvexRuntimeDisplayAttachArgs& args);
GraphicsDisplayResizeRequest ToResizeRequest(const OrvexRuntimeDisplayResizeArgs& args);
GraphicsDisplayDetachRequest ToDetachRequest(const OrvexRuntimeDisplayDetachArgs& args);
GraphicsDisplayInputRequest ToInputRequest(const OrvexRuntimeDisplayInputEvent& event);
DrawSourceCommandRequest ToDrawSourceCommandRequest(const OrvexRuntimeDrawSourceCommandArgs& args);
SceneZoomCommandRequest ToSceneZoomCommandRequest(const OrvexRuntimeSceneZoomCommandArgs& args);

// The canvas checked and converted in one pass, all or nothing: the first refused field
// becomes the update's refusal and nothing of the state is kept.
DesignerRenderStateUpdate ToDesignerRenderStateUpdate(const OrvexRuntimeDesignerRenderStateUpdateArgs& args);
DesignerImageExportRequest ToDesignerImageExportRequest(const OrvexRuntimeDesignerImageExportArgs& args);
GraphicsScreenshotExportRequest ToScreenshotExportRequest(const OrvexRuntimeGraphicsScreenshotExportArgs& args);

// The text of a last render failure kind 1 to 4; empty for any other kind, which the
// snapshot reports as 0.
std::wstring_view RenderFailureText(std::uint32_t kind) noexcept;
// The topology record filled whole, with a new owner of its texts and display entries;
// `surfaceIds` names the host's surface of each display id.
void FillTopologySnapshot(const GraphicsTopologySnapshot& topology,
                          const std::map<std::uint64_t, std::wstring>& surfaceIds,
                          OrvexRuntimeGraphicsTopologySnapshot& out);

} // namespace Orvex::Native::Runtime
