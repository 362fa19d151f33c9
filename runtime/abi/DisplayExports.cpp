// The display exports: each checks its record's size before it resolves the runtime
// handle, then hands the converted request to the application session.

#include "runtime/abi/DisplayExports.h"

#include "foundation/core/Export.h"
#include "runtime/abi/ResolvedRuntime.h"
#include "runtime/abi/RuntimeExportWrapper.h"
#include "runtime/session/ApplicationSession.h"

namespace Orvex::Native::Runtime
{

// Callers need no null check of their own: both fields are tested before the pointer is used, so
// null data with a length of 5 gives an empty string just as a length of 0 does.
std::wstring FromDisplayTextView(const OrvexRuntimeTextView& view)
{
    if (view.data == nullptr || view.length == 0)
    {
        return {};
    }
    // The length goes along with the pointer, so the host's text needs no terminating zero. It
    // counts 16-bit units, not characters: one character outside the basic plane takes two.
    return Abi::FromAbiText(
        std::u16string_view(reinterpret_cast<const char16_t*>(view.data), static_cast<std::size_t>(view.length)));
}

// The feed's own size field is not compared here. ToAttachRequest passes it on beside the
// converted feed.
Graphics::DisplayFeedDescriptor CopyDisplayFeed(OrvexRuntimeDisplayKind displayKind,
                                                const OrvexRuntimeDisplayFeedDescriptor& feed)
{
    Graphics::DisplayFeedDescriptor copy;
    copy.kind = feed.kind;
    copy.layoutId = FromDisplayTextView(feed.layoutId);
    copy.sceneId = FromDisplayTextView(feed.sceneId);
    copy.sourceId = FromDisplayTextView(feed.sourceId);
    copy.multiviewId = FromDisplayTextView(feed.multiviewId);
    copy.channelLayerId = FromDisplayTextView(feed.layerId);
    copy.sceneRow = feed.sceneRow;
    copy.flags = feed.flags;
    // Has to stay last: the defaults work on the filled copy, and any field assigned after this
    // call would overwrite what it set.
    ApplyDisplayFeedDefaults(displayKind, copy);
    return copy;
}

// Copies without judging: sizes, handles and flags reach the session as the host gave them, and a
// refusal of their values is left to AttachGraphicsDisplay.
GraphicsDisplayAttachRequest ToAttachRequest(const OrvexRuntimeDisplayAttachArgs& args)
{
    GraphicsDisplayAttachRequest request;
    request.nativeSurfaceSize = args.nativeSurfaceSize;
    request.surfaceKind = args.nativeSurfaceKind;
    request.surfaceHandle = args.nativeSurfaceHandle;
    request.surfaceExtra = args.nativeSurfaceExtra;
    request.surfaceReserved = args.nativeSurfaceReserved;
    request.surfaceId = FromDisplayTextView(args.surfaceId);
    request.displayKind = args.displayKind;
    // RunDisplayExport compares the size of the outer record only, so the nested feed's size
    // travels in the request for the session to see.
    request.feedRecordSize = args.feed.size;
    // Takes the same display kind that the request carries, so the defaults applied to the feed
    // belong to the kind being attached.
    request.feed = CopyDisplayFeed(args.displayKind, args.feed);
    request.width = args.pixelWidth;
    request.height = args.pixelHeight;
    request.contentsScale = args.contentsScale;
    request.secondScale = args.secondScale;
    request.canvasCoverage = args.canvasCoverage;
    // Any non-zero value counts as visible, so 2 is accepted here as true.
    request.visible = args.visible != 0;
    request.generation = args.generation;
    request.flags = args.flags;
    return request;
}

// The display is named by its surface id alone. The record's feed and native handle are not part
// of a resize, so changing those takes another request.
GraphicsDisplayResizeRequest ToResizeRequest(const OrvexRuntimeDisplayResizeArgs& args)
{
    GraphicsDisplayResizeRequest request;
    request.surfaceId = FromDisplayTextView(args.surfaceId);
    request.width = args.pixelWidth;
    request.height = args.pixelHeight;
    request.contentsScale = args.contentsScale;
    request.secondScale = args.secondScale;
    request.visible = args.visible != 0;
    request.generation = args.generation;
    request.flags = args.flags;
    return request;
}

GraphicsDisplayDetachRequest ToDetachRequest(const OrvexRuntimeDisplayDetachArgs& args)
{
    GraphicsDisplayDetachRequest request;
    request.surfaceId = FromDisplayTextView(args.surfaceId);
    request.generation = args.generation;
    request.flags = args.flags;
    return request;
}

// Position, wheel steps and pressure pass through with no range or finite check, so the session
// must not assume that they lie within the display.
GraphicsDisplayInputRequest ToInputRequest(const OrvexRuntimeDisplayInputEvent& event)
{
    GraphicsDisplayInputRequest request;
    request.surfaceId = FromDisplayTextView(event.surfaceId);
    request.kind = event.kind;
    request.x = event.x;
    request.y = event.y;
    request.wheelSteps = event.wheelSteps;
    request.modifiers = event.modifiers;
    request.pressure = event.pressure;
    return request;
}

DrawSourceCommandRequest ToDrawSourceCommandRequest(const OrvexRuntimeDrawSourceCommandArgs& args)
{
    // Filled by position, so this order must follow the member order of DrawSourceCommandRequest.
    // The reserved value is handed on, not refused here.
    return DrawSourceCommandRequest{FromDisplayTextView(args.sourceId), args.command, args.reserved};
}

SceneZoomCommandRequest ToSceneZoomCommandRequest(const OrvexRuntimeSceneZoomCommandArgs& args)
{
    // Also filled by position. If two neighbouring members of the same type change places in
    // SceneZoomCommandRequest, this still compiles and sends the wrong values.
    return SceneZoomCommandRequest{
        FromDisplayTextView(args.sourceId), args.kind, args.reserved, args.value, args.x, args.y};
}

namespace
{

// Shared path of the exports below. Args is deduced from the record pointer, so each export is
// measured against its own record type, and the contract message is used for a null or wrongly
// sized record only.
template <typename Args, typename Convert, typename Call>
OrvexRuntimeStatus RunDisplayExport(OrvexRuntimeHandle handle, const Args* args, const wchar_t* contractMessage,
                                    Convert&& convert, Call&& call)
{
    // The null test must come first, because the size is read through the pointer. The size has to
    // match exactly: a longer record is refused just like a shorter one.
    if (args == nullptr || args->size != sizeof(Args))
    {
        return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, contractMessage);
    }
    // Conversion runs inside the callback, so it needs a resolved session first. The lambda
    // captures by reference and is valid only during this call; the converted request is a
    // temporary that ends with the call to the session, which must copy whatever it keeps.
    return WithResolvedRuntime(handle, [&](const std::shared_ptr<ApplicationSession>& session)
                               { return ToStatus(call(*session, convert(*args))); });
}

} // namespace

} // namespace Orvex::Native::Runtime

using namespace Orvex::Native::Runtime;

// The work runs inside the callback given to GuardStatusExport, so an exception from text
// conversion, such as the one for an unpaired surrogate, starts within the guard and not in the
// bare C function. New exports need the same wrapping.
extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_graphics_attach_display(OrvexRuntimeHandle runtime, const OrvexRuntimeDisplayAttachArgs* args)
{
    return GuardStatusExport(
        [&]
        {
            return RunDisplayExport(
                runtime, args, L"Graphics display attach arguments did not match the G0 ABI contract.", ToAttachRequest,
                [](ApplicationSession& session, const GraphicsDisplayAttachRequest& request)
                { return session.AttachGraphicsDisplay(request); });
        });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_graphics_resize_display(OrvexRuntimeHandle runtime, const OrvexRuntimeDisplayResizeArgs* args)
{
    return GuardStatusExport(
        [&]
        {
            return RunDisplayExport(
                runtime, args, L"Graphics display resize arguments did not match the G0 ABI contract.", ToResizeRequest,
                [](ApplicationSession& session, const GraphicsDisplayResizeRequest& request)
                { return session.ResizeGraphicsDisplay(request); });
        });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_graphics_detach_display(OrvexRuntimeHandle runtime, const OrvexRuntimeDisplayDetachArgs* args)
{
    return GuardStatusExport(
        [&]
        {
            return RunDisplayExport(
                runtime, args, L"Graphics display detach arguments did not match the G0 ABI contract.", ToDetachRequest,
                [](ApplicationSession& session, const GraphicsDisplayDetachRequest& request)
                { return session.DetachGraphicsDisplay(request); });
        });
}

// The event record carries a size field like the argument records, so the host must set it for
// every event or the input is refused before the session sees it.
extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_graphics_handle_display_input(OrvexRuntimeHandle runtime, const OrvexRuntimeDisplayInputEvent* event)
{
    return GuardStatusExport(
        [&]
        {
            return RunDisplayExport(
                runtime, event, L"Graphics display input arguments did not match the G0 ABI contract.", ToInputRequest,
                [](ApplicationSession& session, const GraphicsDisplayInputRequest& request)
                { return session.HandleGraphicsDisplayInput(request); });
        });
}

// The command number is not checked on the way: an unknown one passes the size test and is left to
// ExecuteDrawSourceCommand.
extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_graphics_execute_draw_source_command(
    OrvexRuntimeHandle runtime, const OrvexRuntimeDrawSourceCommandArgs* args)
{
    return GuardStatusExport(
        [&]
        {
            return RunDisplayExport(runtime, args, L"Drawing command arguments did not match the native contract.",
                                    ToDrawSourceCommandRequest,
                                    [](ApplicationSession& session, const DrawSourceCommandRequest& request)
                                    { return session.ExecuteDrawSourceCommand(request); });
        });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_graphics_execute_scene_zoom_command(
    OrvexRuntimeHandle runtime, const OrvexRuntimeSceneZoomCommandArgs* args)
{
    return GuardStatusExport(
        [&]
        {
            return RunDisplayExport(runtime, args, L"Scene Zoom command arguments did not match the native contract.",
                                    ToSceneZoomCommandRequest,
                                    [](ApplicationSession& session, const SceneZoomCommandRequest& request)
                                    { return session.ExecuteSceneZoomCommand(request); });
        });
}
