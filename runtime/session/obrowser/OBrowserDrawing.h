#pragma once

#include "foundation/core/CoreResult.h"
#include "foundation/json/Json.h"
#include "runtime/graphics/composition/DrawingSources.h"
#include "runtime/session/obrowser/OBrowserSession.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

// Drawing over the pages of the built-in browser: one ink overlay per drawn-on page
// (keyed by the tab's capture key), drawn over the browser view while its tab is the
// active one and over every capture source that shows the tab. These functions keep
// the overlays in step with the host's tabs and turn the desktop host's drawing
// commands into draw source commands; the session lends them its drawing members and
// hands the commands to the graphics session.
namespace Orvex::Native::Runtime::OBrowserDrawing
{

// The session's drawing members, borrowed for one call.
struct Board
{
    std::map<std::wstring, OBrowserSession::DrawingPage>& pages;
    Graphics::DrawSources::Settings& tool; // the template every new page starts from
    bool& open;
    std::uint32_t viewportWidth;
    std::uint32_t viewportHeight;
};

using CommandSink = std::function<void(Graphics::DrawSources::Command)>;
// Capture source id to the capture key of the tab it shows, in source id order.
using CaptureTargets = std::map<std::wstring, std::wstring>;

inline constexpr std::uint32_t kConfigure = 140;
inline constexpr std::uint32_t kPointer = 141;
inline constexpr std::uint32_t kAction = 142;

// "obrowser-draw:" + capture key.
std::wstring OverlayId(std::wstring_view captureKey);

// Brings the overlays in line with the workspace's tabs; without a "tabs" array it does
// nothing.
void Reconcile(const Board& board, const Core::Security::JsonValue& workspace, const CaptureTargets& captureTargets,
               const CommandSink& send);

// Commands 140 (configure), 141 (pointer) and 142 (undo, redo, clear). `workspace` is
// the host's parsed workspace, null when it did not parse; `tab` the tab the desktop
// host believes active. Refusals are "oBrowser.drawing.invalid" and change nothing.
Core::CoreResult Command(const Board& board, std::uint32_t command, std::int32_t tab,
                         const Core::Security::JsonValue& arguments, const Core::Security::JsonValue* workspace,
                         const CaptureTargets& captureTargets, const CommandSink& send);

// The "drawing" object of the state JSON, UTF-8.
std::string Presentation(const std::map<std::wstring, OBrowserSession::DrawingPage>& pages,
                         const Graphics::DrawSources::Settings& tool, bool open,
                         const Core::Security::JsonValue& workspace);
inline std::string Presentation(const Board& board, const Core::Security::JsonValue& workspace)
{
    return Presentation(board.pages, board.tool, board.open, workspace);
}

// Removes every overlay in key order and closes the drawing tools; the template stays.
void Close(const Board& board, const CommandSink& send);

} // namespace Orvex::Native::Runtime::OBrowserDrawing
