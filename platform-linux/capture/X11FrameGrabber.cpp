/*
 * Copies frames of a root window rectangle or of a single window into memory the caller supplies,
 * using X shared memory. The open functions check the server's extensions and fix the mode; Poll
 * then drains window events and takes a new pixmap after a resize, and Grab fetches one frame with
 * the state Poll left. The size can change in Poll, so callers need to read it again before they
 * size a target. Impl holds the connection, the segments and the pixmap, and its destructor gives
 * them back.
 */
#include "platform-linux/capture/X11Capture.h"

#include "platform-linux/capture/X11Connection.h"

#include <xcb/composite.h>
#include <xcb/shm.h>
#include <xcb/xfixes.h>

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <utility>

namespace Orvex::Platform::Capture
{

struct X11FrameGrabber::Impl
{
    // As a member it outlives the destructor body, which still sends requests over it.
    std::unique_ptr<X11Connection> x11;
    bool windowMode = false;
    xcb_window_t window = XCB_WINDOW_NONE;
    // XCB_PIXMAP_NONE until a name is bound, so it also tells whether there is an id to free.
    xcb_pixmap_t pixmap = XCB_PIXMAP_NONE;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t depth = 24;
    // Never cleared: a window that is mapped again needs a new grabber.
    bool gone = false;
    bool cursorAvailable = false;
    // Segments attached to the server, by the memory they name (device and inode), so
    // a descriptor number used again for other memory is never mistaken for the old one.
    std::map<std::pair<dev_t, ino_t>, xcb_shm_seg_t> segments;
    // Frames whose rows the server cannot write straight into the target.
    int stagingDescriptor = -1;
    // 0 stands for no segment, here and in the return values of Segment and Attach.
    xcb_shm_seg_t stagingSegment = 0;
    std::uint8_t* staging = nullptr;
    std::size_t stagingBytes = 0;

    ~Impl()
    {
        if (x11 && !x11->Broken())
        {
            for (const auto& entry : segments)
            {
                xcb_shm_detach(x11->Get(), entry.second);
            }
            if (stagingSegment != 0)
            {
                xcb_shm_detach(x11->Get(), stagingSegment);
            }
            if (pixmap != XCB_PIXMAP_NONE)
            {
                xcb_free_pixmap(x11->Get(), pixmap);
            }
            // xcb only buffers the requests above; the flush sends them before the connection
            // closes.
            xcb_flush(x11->Get());
        }
        ReleaseStaging();
    }

    // Gives back this process's side and resets each field, so it can run twice or on a half-built
    // buffer. The server's attachment is separate and ends with xcb_shm_detach.
    void ReleaseStaging() noexcept
    {
        if (staging != nullptr)
        {
            ::munmap(staging, stagingBytes);
            staging = nullptr;
        }
        if (stagingDescriptor >= 0)
        {
            ::close(stagingDescriptor);
            stagingDescriptor = -1;
        }
        stagingBytes = 0;
    }

    bool Prepare()
    {
        xcb_connection_t* c = x11->Get();
        auto shmCookie = xcb_shm_query_version(c);
        ReplyPtr<xcb_shm_query_version_reply_t> shm(xcb_shm_query_version_reply(c, shmCookie, nullptr));
        // Attaching memory by descriptor needs MIT-SHM 1.2, so 1.1 fails here while 1.2 and 2.0
        // pass.
        if (!shm || shm->major_version < 1 || (shm->major_version == 1 && shm->minor_version < 2))
        {
            return false;
        }
        auto fixesCookie = xcb_xfixes_query_version(c, 4, 0);
        ReplyPtr<xcb_xfixes_query_version_reply_t> fixes(xcb_xfixes_query_version_reply(c, fixesCookie, nullptr));
        // The cursor is optional: an older or absent XFixes only makes Grab leave it out.
        cursorAvailable = fixes && fixes->major_version >= 4;
        return true;
    }

    // Names the window's pixmap again and reads its size and depth.
    bool NamePixmap()
    {
        xcb_connection_t* c = x11->Get();
        // A name keeps referring to the pixmap it was made for, which retains its old size after a
        // resize. The old id is therefore dropped and a fresh one bound.
        if (pixmap != XCB_PIXMAP_NONE)
        {
            xcb_free_pixmap(c, pixmap);
        }
        pixmap = xcb_generate_id(c);
        xcb_void_cookie_t named = xcb_composite_name_window_pixmap_checked(c, window, pixmap);
        if (ReplyPtr<xcb_generic_error_t> error{xcb_request_check(c, named)})
        {
            // The id was never bound, so the destructor must not free it.
            pixmap = XCB_PIXMAP_NONE;
            return false;
        }
        // The size is read from the pixmap and not from the window, so it matches what Grab will
        // request. If this fails, the pixmap stays named and is freed by the next call or the
        // destructor.
        auto cookie = xcb_get_geometry(c, pixmap);
        ReplyPtr<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, cookie, nullptr));
        if (!geometry)
        {
            return false;
        }
        width = geometry->width;
        height = geometry->height;
        depth = geometry->depth;
        return width > 0 && height > 0;
    }

    // Attaches memory the first time it is seen and reuses that segment afterwards. The server's
    // attachment keeps the memory alive, so its device and inode pair can't pass to other memory
    // while the entry exists. A failed attach isn't stored, so the next grab tries again.
    xcb_shm_seg_t Segment(int descriptor)
    {
        struct stat status
        {
        };
        if (descriptor < 0 || ::fstat(descriptor, &status) != 0)
        {
            return 0;
        }
        const auto key = std::make_pair(status.st_dev, status.st_ino);
        if (auto found = segments.find(key); found != segments.end())
        {
            return found->second;
        }
        const xcb_shm_seg_t segment = Attach(descriptor);
        if (segment != 0)
        {
            segments.emplace(key, segment);
        }
        return segment;
    }

    // Sends a duplicate so that the caller's descriptor stays open. The last request argument, 0,
    // asks for a writable attachment, because the server stores pixels there. The checked call
    // waits for the server's verdict before the id is used.
    xcb_shm_seg_t Attach(int descriptor)
    {
        xcb_connection_t* c = x11->Get();
        // The request takes the descriptor it sends and closes it.
        const int copy = ::dup(descriptor);
        if (copy < 0)
        {
            return 0;
        }
        const xcb_shm_seg_t segment = xcb_generate_id(c);
        xcb_void_cookie_t cookie = xcb_shm_attach_fd_checked(c, segment, copy, 0);
        if (ReplyPtr<xcb_generic_error_t> error{xcb_request_check(c, cookie)})
        {
            return 0;
        }
        return segment;
    }

    // Grows and never shrinks: after 1920x1080 frames (8294400 bytes), a 1280x720 frame (3686400
    // bytes) reuses the buffer. To grow, the old segment is detached and a new memory file is
    // mapped here and attached at the server, so both see the same pages. Each failure leaves
    // staging null, which makes the next call start over.
    bool EnsureStaging(std::size_t bytes)
    {
        if (staging != nullptr && stagingBytes >= bytes)
        {
            return true;
        }
        if (stagingSegment != 0)
        {
            xcb_shm_detach(x11->Get(), stagingSegment);
            stagingSegment = 0;
        }
        ReleaseStaging();
        stagingDescriptor = ::memfd_create("orvex-capture-staging", MFD_CLOEXEC);
        if (stagingDescriptor < 0 || ::ftruncate(stagingDescriptor, static_cast<off_t>(bytes)) != 0)
        {
            ReleaseStaging();
            return false;
        }
        void* mapped = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, stagingDescriptor, 0);
        if (mapped == MAP_FAILED)
        {
            ReleaseStaging();
            return false;
        }
        staging = static_cast<std::uint8_t*>(mapped);
        stagingBytes = bytes;
        stagingSegment = Attach(stagingDescriptor);
        if (stagingSegment == 0)
        {
            ReleaseStaging();
            return false;
        }
        return true;
    }

    // Premultiplied ARGB over the grabbed pixels, clipped to the frame.
    void DrawCursor(std::uint8_t* pixels, std::uint64_t bytesPerRow)
    {
        xcb_connection_t* c = x11->Get();
        // Sent before the translate request below, so the two replies share one round trip.
        auto cookie = xcb_xfixes_get_cursor_image(c);
        std::int32_t originX = x;
        std::int32_t originY = y;
        if (windowMode)
        {
            auto translateCookie = xcb_translate_coordinates(c, window, x11->Root(), 0, 0);
            ReplyPtr<xcb_translate_coordinates_reply_t> origin(
                xcb_translate_coordinates_reply(c, translateCookie, nullptr));
            if (!origin)
            {
                // The cursor reply is already on its way; it is collected and freed so that xcb
                // does not keep it queued.
                ReplyPtr<xcb_xfixes_get_cursor_image_reply_t> discarded(
                    xcb_xfixes_get_cursor_image_reply(c, cookie, nullptr));
                return;
            }
            // Cursor positions are in root coordinates, so the window's place on the root takes
            // over from x and y.
            originX = origin->dst_x;
            originY = origin->dst_y;
        }
        ReplyPtr<xcb_xfixes_get_cursor_image_reply_t> image(xcb_xfixes_get_cursor_image_reply(c, cookie, nullptr));
        if (!image)
        {
            return;
        }
        // Points into the reply, so image must live until the loops end.
        const std::uint32_t* cursor = xcb_xfixes_get_cursor_image_cursor_image(image.get());
        // The hot spot sits at the pointer position, so the image starts that far up and left of
        // it. With pointer x 100, hot spot 4 and origin 98, left is -2 and the loop skips the
        // first two columns.
        const std::int32_t left = image->x - image->xhot - originX;
        const std::int32_t top = image->y - image->yhot - originY;
        for (std::int32_t row = 0; row < image->height; ++row)
        {
            const std::int32_t targetY = top + row;
            if (targetY < 0 || targetY >= static_cast<std::int32_t>(height))
            {
                continue;
            }
            for (std::int32_t column = 0; column < image->width; ++column)
            {
                const std::int32_t targetX = left + column;
                if (targetX < 0 || targetX >= static_cast<std::int32_t>(width))
                {
                    continue;
                }
                const std::uint32_t argb = cursor[row * image->width + column];
                const std::uint32_t alpha = argb >> 24;
                if (alpha == 0)
                {
                    continue;
                }
                std::uint8_t* pixel = pixels + static_cast<std::uint64_t>(targetY) * bytesPerRow +
                                      static_cast<std::uint64_t>(targetX) * 4;
                // Cursor colors already carry their alpha, so only the old pixel is scaled; adding
                // 127 rounds to nearest. With alpha 128, keep is 127: an old channel of 200
                // becomes (25400 + 127) / 255 = 100, and a cursor channel of 64 makes it 164. A
                // premultiplied channel is at most alpha, so the sum stays within 255.
                const std::uint32_t keep = 255 - alpha;
                pixel[0] = static_cast<std::uint8_t>((argb & 0xFF) + (pixel[0] * keep + 127) / 255);
                pixel[1] = static_cast<std::uint8_t>(((argb >> 8) & 0xFF) + (pixel[1] * keep + 127) / 255);
                pixel[2] = static_cast<std::uint8_t>(((argb >> 16) & 0xFF) + (pixel[2] * keep + 127) / 255);
                pixel[3] = static_cast<std::uint8_t>(alpha + (pixel[3] * keep + 127) / 255);
            }
        }
    }
};

X11FrameGrabber::X11FrameGrabber(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
X11FrameGrabber::~X11FrameGrabber() = default;

std::unique_ptr<X11FrameGrabber> X11FrameGrabber::OpenRootRectangle(std::int32_t x, std::int32_t y, std::uint32_t width,
                                                                    std::uint32_t height, const char* display)
{
    auto impl = std::make_unique<Impl>();
    impl->x11 = X11Connection::Open(display);
    if (!impl->x11 || width == 0 || height == 0 || !impl->Prepare())
    {
        return nullptr;
    }
    impl->x = x;
    impl->y = y;
    impl->width = width;
    impl->height = height;
    // Rectangle and depth are fixed from here on, since only window mode reads them again.
    impl->depth = impl->x11->Screen().root_depth;
    return std::unique_ptr<X11FrameGrabber>(new X11FrameGrabber(std::move(impl)));
}

std::unique_ptr<X11FrameGrabber> X11FrameGrabber::OpenWindow(std::uint32_t window, const char* display)
{
    auto impl = std::make_unique<Impl>();
    impl->x11 = X11Connection::Open(display);
    if (!impl->x11 || window == XCB_WINDOW_NONE || !impl->Prepare())
    {
        return nullptr;
    }
    xcb_connection_t* c = impl->x11->Get();
    auto versionCookie = xcb_composite_query_version(c, 0, 4);
    ReplyPtr<xcb_composite_query_version_reply_t> version(xcb_composite_query_version_reply(c, versionCookie, nullptr));
    if (!version)
    {
        return nullptr;
    }
    impl->windowMode = true;
    impl->window = window;
    // Events are selected before the map state is read. An unmap after this point arrives as an
    // event, so it can't slip in unnoticed between the check and the first Poll.
    const std::uint32_t events = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_void_cookie_t selected = xcb_change_window_attributes_checked(c, window, XCB_CW_EVENT_MASK, &events);
    if (ReplyPtr<xcb_generic_error_t> error{xcb_request_check(c, selected)})
    {
        return nullptr;
    }
    auto attributesCookie = xcb_get_window_attributes(c, window);
    ReplyPtr<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(c, attributesCookie, nullptr));
    // Composite names a pixmap only for a viewable window, so an unmapped one is turned away here.
    if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
    {
        return nullptr;
    }
    // Automatic redirection keeps the window on screen as before and gives it pixels of
    // its own, which stay valid while other windows cover it.
    xcb_composite_redirect_window(c, window, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
    // The redirect above is unchecked; naming decides, because it works only on a redirected
    // window, whoever redirected it.
    if (!impl->NamePixmap())
    {
        return nullptr;
    }
    return std::unique_ptr<X11FrameGrabber>(new X11FrameGrabber(std::move(impl)));
}

std::uint32_t X11FrameGrabber::Width() const noexcept
{
    return impl_->width;
}

std::uint32_t X11FrameGrabber::Height() const noexcept
{
    return impl_->height;
}

std::uint32_t X11FrameGrabber::Depth() const noexcept
{
    return impl_->depth;
}

// Never waits for events. It empties the queue first and acts afterwards, so a burst of resizes
// causes one new pixmap.
X11GrabStatus X11FrameGrabber::Poll()
{
    xcb_connection_t* c = impl_->x11->Get();
    bool resized = false;
    while (ReplyPtr<xcb_generic_event_t> event{xcb_poll_for_event(c)})
    {
        // The top bit marks events sent by other clients; the mask treats them like the server's
        // own. Errors of unchecked requests have type 0 and end in the default case.
        switch (event->response_type & 0x7F)
        {
        case XCB_DESTROY_NOTIFY:
        case XCB_UNMAP_NOTIFY:
            impl_->gone = true;
            break;
        case XCB_CONFIGURE_NOTIFY:
        {
            const auto* configure = reinterpret_cast<const xcb_configure_notify_event_t*>(event.get());
            // A move alone reports an unchanged size and needs no new pixmap.
            if (configure->window == impl_->window &&
                (configure->width != impl_->width || configure->height != impl_->height))
            {
                resized = true;
            }
            break;
        }
        default:
            break;
        }
    }
    // Checked first because a lost connection also ends the loop with a null event.
    if (impl_->x11->Broken())
    {
        return X11GrabStatus::Failed;
    }
    if (impl_->gone)
    {
        return X11GrabStatus::TargetGone;
    }
    if (resized && impl_->windowMode && !impl_->NamePixmap())
    {
        impl_->gone = true;
        return X11GrabStatus::TargetGone;
    }
    return X11GrabStatus::Ok;
}

X11GrabStatus X11FrameGrabber::Grab(const X11GrabTarget& target, bool drawCursor)
{
    Impl& impl = *impl_;
    if (impl.gone)
    {
        return X11GrabStatus::TargetGone;
    }
    const std::uint64_t rowBytes = static_cast<std::uint64_t>(impl.width) * 4;
    if (target.pixels == nullptr || target.bytesPerRow < rowBytes)
    {
        return X11GrabStatus::Failed;
    }
    // The server writes rows without gaps, so the target can take them directly only if its stride
    // is exactly width * 4. A width of 1920 with a stride of 7680 is direct; 1366 needs 5464, so a
    // stride of 5504 goes through staging. The direct path does not fall back to staging when the
    // target's descriptor can't be attached.
    const bool direct = target.bytesPerRow == rowBytes;
    xcb_shm_seg_t segment = 0;
    std::uint64_t offset = 0;
    if (direct)
    {
        segment = impl.Segment(target.descriptor);
        offset = target.offset;
    }
    else if (impl.EnsureStaging(rowBytes * impl.height))
    {
        segment = impl.stagingSegment;
    }
    // The request carries a 32-bit offset, so a frame that starts beyond that can't be addressed.
    if (segment == 0 || offset > 0xFFFFFFFFu)
    {
        return X11GrabStatus::Failed;
    }
    xcb_connection_t* c = impl.x11->Get();
    // A window's pixmap starts at its own 0, 0; x and y apply only to the root.
    const xcb_drawable_t drawable = impl.windowMode ? impl.pixmap : impl.x11->Root();
    const std::int16_t sourceX = impl.windowMode ? 0 : static_cast<std::int16_t>(impl.x);
    const std::int16_t sourceY = impl.windowMode ? 0 : static_cast<std::int16_t>(impl.y);
    auto cookie = xcb_shm_get_image(c, drawable, sourceX, sourceY, static_cast<std::uint16_t>(impl.width),
                                    static_cast<std::uint16_t>(impl.height), 0xFFFFFFFFu, XCB_IMAGE_FORMAT_Z_PIXMAP,
                                    segment, static_cast<std::uint32_t>(offset));
    xcb_generic_error_t* rawError = nullptr;
    // The reply comes after the pixels are written, so the memory may be read from here on.
    ReplyPtr<xcb_shm_get_image_reply_t> reply(xcb_shm_get_image_reply(c, cookie, &rawError));
    ReplyPtr<xcb_generic_error_t> error(rawError);
    if (!reply)
    {
        if (impl.x11->Broken())
        {
            return X11GrabStatus::Failed;
        }
        // A window that went away (or a pixmap that no longer matches it) refuses the
        // request before its events arrive.
        if (impl.windowMode && Poll() == X11GrabStatus::TargetGone)
        {
            return X11GrabStatus::TargetGone;
        }
        // Poll has handled the waiting events by now. A window's refusal counts as TargetGone even
        // if no event explains it, but only Poll sets gone, so a later Grab may ask the server
        // again.
        return impl.windowMode ? X11GrabStatus::TargetGone : X11GrabStatus::Failed;
    }
    if (!direct)
    {
        for (std::uint32_t row = 0; row < impl.height; ++row)
        {
            // Only rowBytes are copied, so padding at the end of a target row keeps its old
            // content.
            std::memcpy(target.pixels + row * target.bytesPerRow, impl.staging + row * rowBytes, rowBytes);
        }
    }
    if (drawCursor && impl.cursorAvailable)
    {
        // Drawn last and into the target, because the copy from staging would overwrite it.
        impl.DrawCursor(target.pixels, target.bytesPerRow);
    }
    return X11GrabStatus::Ok;
}

} // namespace Orvex::Platform::Capture
