// Pointer events over the host's display surfaces: checked here, acted on by the
// render thread, which decides whether the display is one its sources follow.

#include "runtime/graphics/GraphicsSession.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/ApplicationSessionDisplays.h"
#include "runtime/session/ApplicationSessionDisplaysState.h"
#include "runtime/session/UiLocalization.h"

#include <chrono>
#include <cmath>

namespace Orvex::Native::Runtime
{

namespace
{

// Wheel events feed the zoom input alone; the other forwarded kinds feed both the zoom and the
// drawing.
constexpr std::uint32_t kWheel = 4;

// The drawing's pointer phase of an event kind; 0 for the kinds the drawing never sees.
std::uint32_t DrawingPhase(std::uint32_t kind) noexcept
{
    switch (kind)
    {
    case 1:
    case 2:
    case 3:
        return kind;
    // Kinds 8 and 9 are renumbered, so a phase of 4 comes from kind 8 and never from a wheel
    // event, whose kind is also 4.
    case 8:
        return 4;
    case 9:
        return 5;
    default:
        return 0;
    }
}

} // namespace

// Translates one event into render-thread inputs without locking or validating. Kinds 5 to 7 and
// anything above 9 give nullopt, which the caller treats as nothing to do rather than as an error.
// The zoom part is filled for each forwarded kind, while draw stays empty for the wheel.
std::optional<GraphicsDisplayInputs> BuildGraphicsDisplayInputs(const GraphicsDisplayRegistration& registration,
                                                                const GraphicsDisplayInputRequest& event,
                                                                std::uint64_t nanoseconds)
{
    const bool forwarded = (event.kind >= 1 && event.kind <= 4) || event.kind == 8 || event.kind == 9;
    if (!forwarded)
    {
        return std::nullopt;
    }
    GraphicsDisplayInputs inputs;
    inputs.zoom.displayKind = registration.displayKind;
    inputs.zoom.feed = registration.feed;
    inputs.zoom.width = registration.width;
    inputs.zoom.height = registration.height;
    inputs.zoom.scale = registration.canvasCoverage;
    inputs.zoom.eventKind = event.kind;
    inputs.zoom.x = static_cast<double>(event.x);
    inputs.zoom.y = static_cast<double>(event.y);
    inputs.zoom.wheelDelta = event.wheelSteps;
    if (event.kind != kWheel)
    {
        Graphics::DrawSources::DisplayPointerInput draw;
        draw.DisplayKind = registration.displayKind;
        draw.Feed = registration.feed;
        draw.ViewWidth = registration.width;
        draw.ViewHeight = registration.height;
        draw.SceneFitScale = registration.canvasCoverage;
        draw.PointerPhase = DrawingPhase(event.kind);
        draw.PointerX = static_cast<double>(event.x);
        draw.PointerY = static_cast<double>(event.y);
        draw.Pressure = event.pressure;
        // Just the lowest modifier bit reaches the drawing: modifiers 5 sets it, modifiers 6 does
        // not.
        draw.Modifier = (event.modifiers & 1u) != 0;
        draw.TimestampNanoseconds = nanoseconds;
        inputs.draw = std::move(draw);
    }
    return inputs;
}

RuntimeResult ApplicationSession::HandleGraphicsDisplayInput(const GraphicsDisplayInputRequest& event)
{
    if (graphicsSession == nullptr)
    {
        return MakeResult(RuntimeCode::Failed, UiMessage(L"native.ApplicationSession.4ac660d8329f"));
    }
    if (event.surfaceId.empty())
    {
        return MakeResult(RuntimeCode::InvalidArgument, UiMessage(L"native.c4321f0197d35c42"));
    }
    // The registration is copied under the lock so the checks and submissions below run without
    // holding the displays mutex. A change made after the copy does not affect this event.
    GraphicsDisplayRegistration registration;
    {
        DisplayRegistrations& displays = Displays();
        std::lock_guard lock(displays.mutex);
        const auto found = displays.bySurface.find(event.surfaceId);
        if (found == displays.bySurface.end())
        {
            return MakeResult(RuntimeCode::NotFound, UiMessage(L"native.44a354102a3b3b53"));
        }
        registration = found->second;
    }
    // A hidden display swallows the event with success, before modifiers, pressure and kind are
    // checked.
    if (!registration.visible)
    {
        return RuntimeOk();
    }
    // Three bits are accepted, so the valid range is 0 to 7.
    if (event.modifiers >= 8)
    {
        return MakeResult(RuntimeCode::InvalidArgument, UiMessage(L"native.c295d56cc471c0fa"));
    }
    // The finite test is needed because NaN compares false against both bounds and would otherwise
    // pass.
    if (!std::isfinite(event.pressure) || event.pressure < 0.0 || event.pressure > 1.0)
    {
        return MakeResult(RuntimeCode::InvalidArgument, UiMessage(L"native.d8dc517a34a6ad38"));
    }
    // The steady clock never runs backwards, so event timestamps keep their order even when the
    // system time is changed.
    const auto now = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
    if (event.kind < 1 || event.kind > 9)
    {
        return MakeResult(RuntimeCode::InvalidArgument, UiMessage(L"native.2293b749a5cfe378"));
    }
    // Kinds 5 to 7 pass the range check above but build no inputs, so they end here as a success.
    std::optional<GraphicsDisplayInputs> inputs = BuildGraphicsDisplayInputs(registration, event, now);
    if (!inputs)
    {
        return RuntimeOk();
    }
    graphicsSession->SubmitSceneZoomDisplayInput(std::move(inputs->zoom));
    if (inputs->draw)
    {
        graphicsSession->SubmitDrawDisplayPointer(std::move(*inputs->draw));
    }
    return RuntimeOk();
}

} // namespace Orvex::Native::Runtime
