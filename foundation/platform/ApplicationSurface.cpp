/*
 * Carries out window and screen requests over X11, opening a private server connection for each
 * call that needs one and closing it on return. The window calls first check the handle type, and
 * those that go on to the server confirm that the window exists before changing it. A
 * DisplayConnection holds a process-wide lock for its whole life and routes protocol errors into
 * one shared variable, so a refused request becomes an error result. Changes are sent without
 * waiting and then confirmed by a single Sync at the end. Failures come back as errno values, or
 * as Unknown from the focus query.
 */
#include "foundation/platform/ApplicationSurface.h"

#include "foundation/platform/X11ConnectLock.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <unistd.h>
#include <vector>

namespace Orvex::Platform::ApplicationSurface
{
namespace
{

OperationResult Fail(int error) noexcept
{
    return Foundation::FailedResult(static_cast<std::uint32_t>(error));
}

// Xlib reports protocol errors through one process-wide handler; calls here are
// serialised so the handler can record the error of the request being checked.
std::mutex& XlibMutex()
{
    // Built on first use, which C++ makes thread-safe, so no start-up order between source files
    // matters.
    static std::mutex mutex;
    return mutex;
}

// Latest protocol error code, 0 for none. Reset it before the request being checked, with
// XlibMutex held.
int g_lastXError = 0;

// Returning lets the process carry on after a protocol error; Xlib's default handler would print
// the error and exit. Xlib ignores the returned value.
int RecordXError(Display*, XErrorEvent* event)
{
    g_lastXError = event->error_code;
    return 0;
}

// One connection per call: these run rarely, from the host's UI thread, and a private
// connection never shares state with anybody else's use of Xlib.
class DisplayConnection
{
public:
    // Leaves get() null when DISPLAY is unset or empty or the server cannot be reached. Callers
    // must test for that before using Sync or any Xlib call. The lock is held even then, until the
    // object is destroyed.
    DisplayConnection() : m_lock(XlibMutex())
    {
        const char* name = std::getenv("DISPLAY");
        if (name != nullptr && *name != '\0')
        {
            // Covers only the connect itself. It is taken while XlibMutex is held, so code needing
            // both must use the same order or risk deadlock.
            std::lock_guard connecting(Foundation::X11ConnectMutex());
            m_display = XOpenDisplay(name);
        }
        if (m_display != nullptr)
        {
            m_previousHandler = XSetErrorHandler(RecordXError);
        }
    }
    ~DisplayConnection()
    {
        if (m_display != nullptr)
        {
            // Collects errors from requests still in flight while RecordXError is installed;
            // otherwise they could reach the restored handler.
            XSync(m_display, False);
            XSetErrorHandler(m_previousHandler);
            XCloseDisplay(m_display);
        }
    }
    DisplayConnection(const DisplayConnection&) = delete;
    DisplayConnection& operator=(const DisplayConnection&) = delete;

    Display* get() const noexcept { return m_display; }

    // Flushes the requests made so far and reports whether the server refused one.
    bool Sync() noexcept
    {
        // Only errors arriving during this XSync count. A request that waits for a reply, placed
        // between a change and Sync, would take in the change's error early and this reset would
        // discard it, so callers make their changes last.
        g_lastXError = 0;
        XSync(m_display, False);
        return g_lastXError == 0;
    }

    void ClearErrors() noexcept { g_lastXError = 0; }
    int LastError() const noexcept { return g_lastXError; }

private:
    // Declared first so that it is locked before the display opens and released after the
    // destructor body closes it. The mutex is not recursive: a thread must not create a second
    // connection while one is alive, which is why the helpers take an existing one.
    std::lock_guard<std::mutex> m_lock;
    Display* m_display = nullptr;
    XErrorHandler m_previousHandler = nullptr;
};

bool IsAcceptedHandle(void* handle, std::wstring_view type) noexcept
{
    return handle != nullptr && type == NativeWindowHandleType;
}

Window ToWindow(void* handle) noexcept
{
    return static_cast<Window>(reinterpret_cast<std::uintptr_t>(handle));
}

// The window must exist on the display; its size comes with it.
bool ReadWindow(DisplayConnection& connection, Window window, XWindowAttributes& attributes) noexcept
{
    // The attributes request waits for its reply, so its error is already recorded when the call
    // returns and no Sync is needed.
    connection.ClearErrors();
    const Status status = XGetWindowAttributes(connection.get(), window, &attributes);
    return status != 0 && connection.LastError() == 0;
}

// Gives an empty list when the property is missing, has another type or cannot be read.
std::vector<Atom> ReadAtomList(Display* display, Window window, Atom property)
{
    std::vector<Atom> atoms;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, property, 0, 1024, False, XA_ATOM, &type, &format, &count, &after, &data) ==
            Success &&
        data != nullptr)
    {
        if (type == XA_ATOM && format == 32)
        {
            // Xlib hands out format 32 items as C longs, even where a long is 64 bits, so the data
            // is read as Atom and not as a 32-bit type.
            const auto* values = reinterpret_cast<const Atom*>(data);
            atoms.assign(values, values + count);
        }
        XFree(data);
    }
    return atoms;
}

// Succeeds only for one 32-bit item of the expected type; otherwise `value` is left untouched.
bool ReadCardinal(Display* display, Window window, Atom property, Atom expectedType, unsigned long& value)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    bool found = false;
    if (XGetWindowProperty(display, window, property, 0, 1, False, expectedType, &type, &format, &count, &after,
                           &data) == Success &&
        data != nullptr)
    {
        if (type == expectedType && format == 32 && count == 1)
        {
            value = *reinterpret_cast<const unsigned long*>(data);
            found = true;
        }
        XFree(data);
    }
    return found;
}

// Counts the zero bits below the mask's lowest set bit: 0xFF0000 gives 16. The zero test keeps an
// empty mask from looping forever.
int ShiftOf(unsigned long mask) noexcept
{
    int shift = 0;
    while (mask != 0 && (mask & 1) == 0)
    {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

// Scales one colour channel of any bit width to 0..255, rounding to nearest. With mask 0x07E0 the
// shift is 5 and the maximum 63, so a stored 32 becomes (32 * 255 + 31) / 63 = 130. An empty mask
// returns early, avoiding a division by zero.
std::uint32_t Channel(unsigned long pixel, unsigned long mask) noexcept
{
    if (mask == 0)
    {
        return 0;
    }
    const unsigned long value = (pixel & mask) >> ShiftOf(mask);
    const unsigned long maximum = mask >> ShiftOf(mask);
    return static_cast<std::uint32_t>((value * 255 + maximum / 2) / maximum);
}

} // namespace

// Follows the root window's active-window property to that window, then compares the process id it
// publishes with our own.
ApplicationFocus QueryApplicationFocus() noexcept
{
    try
    {
        DisplayConnection connection;
        Display* display = connection.get();
        if (display == nullptr)
        {
            return ApplicationFocus::Unknown;
        }
        const Window root = DefaultRootWindow(display);
        unsigned long active = 0;
        // Nothing published, or a zero window id, means no frontmost window is known.
        if (!ReadCardinal(display, root, XInternAtom(display, "_NET_ACTIVE_WINDOW", False), XA_WINDOW, active) ||
            active == 0)
        {
            return ApplicationFocus::Unknown;
        }
        unsigned long pid = 0;
        // This also covers a window that closed since the previous read: the error is recorded,
        // the read fails and the answer is Background.
        if (!ReadCardinal(display, static_cast<Window>(active), XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL,
                          pid))
        {
            // The frontmost window does not say whose it is: it is not one of ours.
            return ApplicationFocus::Background;
        }
        return pid == static_cast<unsigned long>(getpid()) ? ApplicationFocus::Focused : ApplicationFocus::Background;
    }
    catch (...)
    {
        // Locking a mutex can throw, and an exception leaving a noexcept function would end the
        // process.
        return ApplicationFocus::Unknown;
    }
}

bool SupportsFollowMe() noexcept
{
    // Answers without contacting a display, so ConfigureFollowMeWindow can still fail with
    // ENOTSUP.
    return true;
}

// Success means the X server accepted the requests, not that a window manager acted on them.
OperationResult ConfigureFollowMeWindow(void* nativeHandle, std::wstring_view handleType) noexcept
{
    if (!IsAcceptedHandle(nativeHandle, handleType))
    {
        return Fail(EINVAL);
    }
    try
    {
        DisplayConnection connection;
        Display* display = connection.get();
        if (display == nullptr)
        {
            return Fail(ENOTSUP);
        }
        const Window window = ToWindow(nativeHandle);
        XWindowAttributes attributes{};
        if (!ReadWindow(connection, window, attributes))
        {
            return Fail(EINVAL);
        }
        // Above the other windows and on every desktop. The property serves a window
        // that is not mapped yet; the message asks a running window manager to apply
        // it to a mapped one.
        const Atom state = XInternAtom(display, "_NET_WM_STATE", False);
        const Atom wanted[] = {XInternAtom(display, "_NET_WM_STATE_ABOVE", False),
                               XInternAtom(display, "_NET_WM_STATE_STICKY", False)};
        // The write below replaces the whole property, so the states already set are read first
        // and kept. Adding only missing atoms stops repeated calls from growing the list.
        std::vector<Atom> atoms = ReadAtomList(display, window, state);
        for (Atom atom : wanted)
        {
            if (std::find(atoms.begin(), atoms.end(), atom) == atoms.end())
            {
                atoms.push_back(atom);
            }
        }
        XChangeProperty(display, window, state, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(atoms.data()), static_cast<int>(atoms.size()));
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = state;
        event.xclient.format = 32;
        event.xclient.data.l[0] = 1; // add
        event.xclient.data.l[1] = static_cast<long>(wanted[0]);
        event.xclient.data.l[2] = static_cast<long>(wanted[1]);
        event.xclient.data.l[3] = 1; // from an application
        // Window managers listen on the root window with these masks, so the message goes there
        // while its window field names the window to change.
        XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask,
                   &event);
        return connection.Sync() ? Foundation::SucceededResult() : Fail(EIO);
    }
    catch (...)
    {
        return Fail(ENOMEM);
    }
}

// Sets two independent regions, one for pointer input and one for what is visible, so a window can
// be clipped and still take input, or the reverse.
OperationResult SetSurfaceClip(const SurfaceClip& clip) noexcept
{
    if (!IsAcceptedHandle(clip.nativeHandle, clip.handleType))
    {
        return Fail(EINVAL);
    }
    try
    {
        DisplayConnection connection;
        Display* display = connection.get();
        if (display == nullptr)
        {
            return Fail(ENOTSUP);
        }
        int eventBase = 0;
        int errorBase = 0;
        if (!XShapeQueryExtension(display, &eventBase, &errorBase))
        {
            return Fail(ENOTSUP);
        }
        const Window window = ToWindow(clip.nativeHandle);
        XWindowAttributes attributes{};
        if (!ReadWindow(connection, window, attributes))
        {
            return Fail(EINVAL);
        }

        if (clip.receivesInput)
        {
            // Setting a mask of None removes the input region and restores the default one.
            XShapeCombineMask(display, window, ShapeInput, 0, 0, None, ShapeSet);
        }
        else
        {
            // An empty input region lets every pointer event fall through.
            XShapeCombineRectangles(display, window, ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
        }

        if (clip.clipEnabled)
        {
            // XRectangle has 16-bit fields, so values are limited before narrowing instead of
            // wrapping: x = 40000 becomes 32767 and a width of -5 becomes 0. A zero width or
            // height leaves nothing of the window visible. The sums below use long, so they cannot
            // overflow.
            const long left = std::clamp<long>(clip.x, -32768, 32767);
            const long top = std::clamp<long>(clip.y, -32768, 32767);
            const long width = std::clamp<long>(clip.width, 0, 65535);
            const long height = std::clamp<long>(clip.height, 0, 65535);
            // For an 800 x 600 window, a clip at -10, -10 of 900 x 700 reaches 890 and 690 and so
            // covers it. The mask is then removed, which keeps a window that grows later from
            // being cut to the old rectangle.
            const bool coversWindow = attributes.width > 0 && attributes.height > 0 && left <= 0 && top <= 0 &&
                                      left + width >= attributes.width && top + height >= attributes.height;
            if (coversWindow)
            {
                XShapeCombineMask(display, window, ShapeBounding, 0, 0, None, ShapeSet);
            }
            else
            {
                XRectangle rectangle{static_cast<short>(left), static_cast<short>(top),
                                     static_cast<unsigned short>(width), static_cast<unsigned short>(height)};
                XShapeCombineRectangles(display, window, ShapeBounding, 0, 0, &rectangle, 1, ShapeSet, Unsorted);
            }
        }
        else
        {
            XShapeCombineMask(display, window, ShapeBounding, 0, 0, None, ShapeSet);
        }
        return connection.Sync() ? Foundation::SucceededResult() : Fail(EIO);
    }
    catch (...)
    {
        return Fail(ENOMEM);
    }
}

OperationResult ConfigureToolWindow(void*, std::wstring_view, ToolWindowKind, bool) noexcept
{
    return Fail(ENOTSUP);
}

OperationResult SetWindowCaptureExclusion(void* nativeHandle, std::wstring_view handleType, bool) noexcept
{
    if (!IsAcceptedHandle(nativeHandle, handleType))
    {
        return Fail(EINVAL);
    }
    // No connection is opened, so an accepted handle gets this answer whether or not its window
    // exists.
    return Fail(ENOTSUP);
}

// On failure `succeeded` stays false, `argb` stays 0 and `nativeError` holds the reason.
ScreenColorSampleResult SampleScreenColor(std::int32_t x, std::int32_t y) noexcept
{
    ScreenColorSampleResult result;
    try
    {
        DisplayConnection connection;
        Display* display = connection.get();
        if (display == nullptr)
        {
            result.nativeError = ENOTSUP;
            return result;
        }
        const int screen = DefaultScreen(display);
        // The server refuses an area outside the screen, so this is caught first as a bad
        // argument. On a 1920-pixel-wide screen the last valid x is 1919.
        if (x < 0 || y < 0 || x >= DisplayWidth(display, screen) || y >= DisplayHeight(display, screen))
        {
            result.nativeError = EINVAL;
            return result;
        }
        connection.ClearErrors();
        XImage* image = XGetImage(display, RootWindow(display, screen), x, y, 1, 1, AllPlanes, ZPixmap);
        if (image == nullptr || connection.LastError() != 0)
        {
            if (image != nullptr)
            {
                XDestroyImage(image);
            }
            result.nativeError = EIO;
            return result;
        }
        const unsigned long pixel = XGetPixel(image, 0, 0);
        const std::uint32_t red = Channel(pixel, image->red_mask);
        const std::uint32_t green = Channel(pixel, image->green_mask);
        const std::uint32_t blue = Channel(pixel, image->blue_mask);
        XDestroyImage(image);
        // The factors place each channel in its own byte, and no channel exceeds 255, so none
        // carries into the next. Red 255, green 128, blue 0 gives 0xFFFF8000.
        result.argb = 0xFF000000u + red * 65536u + green * 256u + blue;
        result.succeeded = true;
        return result;
    }
    catch (...)
    {
        result = ScreenColorSampleResult{};
        result.nativeError = ENOMEM;
        return result;
    }
}

} // namespace Orvex::Platform::ApplicationSurface
