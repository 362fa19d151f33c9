/*
 * Shows images of four bytes per pixel in an existing window, over a connection of its own. Open
 * checks the window and chooses between shared memory and plain requests; Put sends one image by
 * the chosen path and ends with a round trip that confirms the window is still there. If no
 * segment can be set up, the shared path turns itself off and the plain one takes over. The first
 * failed Put is remembered, and later calls return false without asking the server.
 */
#include "platform-linux/display/X11WindowPresenter.h"

#include "foundation/platform/X11ConnectLock.h"

#include <sys/mman.h>
#include <unistd.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace Orvex::Platform::Display
{

struct X11WindowPresenter::Impl
{
    xcb_connection_t* connection = nullptr;
    xcb_window_t window = 0;
    xcb_gcontext_t gc = 0;
    std::uint8_t depth = 0;
    bool sharedMemory = false;
    bool failed = false;

    xcb_shm_seg_t segment = 0;
    void* mapping = nullptr;
    std::size_t mappingSize = 0;

    ~Impl()
    {
        // The segment goes first because detaching it needs the connection.
        ReleaseSegment();
        if (connection != nullptr)
        {
            if (gc != 0)
            {
                xcb_free_gc(connection, gc);
            }
            xcb_flush(connection);
            xcb_disconnect(connection);
        }
    }

    // Leaves the fields empty, so a second call does nothing. connection is null here when Open
    // could not connect.
    void ReleaseSegment()
    {
        if (segment != 0 && connection != nullptr)
        {
            xcb_shm_detach(connection, segment);
        }
        segment = 0;
        if (mapping != nullptr)
        {
            ::munmap(mapping, mappingSize);
        }
        mapping = nullptr;
        mappingSize = 0;
    }

    // A round trip that also tells whether the window still exists.
    bool WindowAlive()
    {
        xcb_generic_error_t* error = nullptr;
        xcb_get_geometry_reply_t* reply =
            xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), &error);
        // A destroyed window gives an error and no reply. Both pointers are freed in either case,
        // as free accepts null.
        const bool alive = reply != nullptr && error == nullptr;
        std::free(reply);
        std::free(error);
        return alive && xcb_connection_has_error(connection) == 0;
    }

    // Keeps a buffer that is large enough, otherwise replaces it. The mapping outlives the
    // descriptor, which is not needed after the attach. The final request argument, 1, attaches
    // read-only, as the server only reads images. The fields are set last, so a failure leaves
    // them empty.
    bool EnsureSegment(std::size_t bytes)
    {
        if (mapping != nullptr && mappingSize >= bytes)
        {
            return true;
        }
        ReleaseSegment();
        const int fd = ::memfd_create("orvex-display", MFD_CLOEXEC);
        if (fd < 0)
        {
            return false;
        }
        if (::ftruncate(fd, static_cast<off_t>(bytes)) != 0)
        {
            ::close(fd);
            return false;
        }
        void* mapped = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (mapped == MAP_FAILED)
        {
            ::close(fd);
            return false;
        }
        const xcb_shm_seg_t id = xcb_generate_id(connection);
        // The request takes the descriptor; xcb closes it once sent.
        xcb_generic_error_t* error = xcb_request_check(connection, xcb_shm_attach_fd_checked(connection, id, fd, 1));
        if (error != nullptr)
        {
            std::free(error);
            ::munmap(mapped, bytes);
            return false;
        }
        segment = id;
        mapping = mapped;
        mappingSize = bytes;
        return true;
    }

    bool PutShared(std::uint32_t width, std::uint32_t height, const std::uint8_t* bytes)
    {
        const std::size_t size = static_cast<std::size_t>(width) * height * 4;
        if (!EnsureSegment(size))
        {
            // A server that refuses the segment still takes plain requests.
            sharedMemory = false;
            // sharedMemory stays false from now on, so later images go straight to PutStrips.
            return PutStrips(width, height, bytes);
        }
        std::memcpy(mapping, bytes, size);
        // The server handles one connection's requests in order, so the geometry reply in
        // WindowAlive shows that it is done with this image.
        xcb_shm_put_image(connection, window, gc, static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height),
                          0, 0, static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height), 0, 0, depth,
                          XCB_IMAGE_FORMAT_Z_PIXMAP, 0, segment, 0);
        // The segment is reused for the next image only after the server read it.
        return WindowAlive();
    }

    bool PutStrips(std::uint32_t width, std::uint32_t height, const std::uint8_t* bytes)
    {
        const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
        // The limit is counted in units of four bytes.
        const std::size_t maximum = static_cast<std::size_t>(xcb_get_maximum_request_length(connection)) * 4;
        const std::size_t header = sizeof(xcb_put_image_request_t) + 8;
        // With a limit of 65535 units (262140 bytes) and a width of 1920, (262140 - 32) / 7680
        // gives 34 rows, so 1080 rows go out as 31 strips of 34 and one of 26. The minimum of 1
        // keeps the loop moving.
        const std::size_t rowsPerStrip = std::max<std::size_t>(1, (maximum > header ? maximum - header : 0) / rowBytes);
        for (std::uint32_t y = 0; y < height;)
        {
            const auto rows = static_cast<std::uint32_t>(std::min<std::size_t>(rowsPerStrip, height - y));
            xcb_put_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, gc, static_cast<std::uint16_t>(width),
                          static_cast<std::uint16_t>(rows), 0, static_cast<std::int16_t>(y), 0, depth,
                          static_cast<std::uint32_t>(rowBytes * rows), bytes + rowBytes * y);
            y += rows;
        }
        return WindowAlive();
    }
};

X11WindowPresenter::X11WindowPresenter(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
X11WindowPresenter::~X11WindowPresenter() = default;

std::unique_ptr<X11WindowPresenter> X11WindowPresenter::Open(std::uint32_t window, bool allowSharedMemory)
{
    if (window == 0)
    {
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    {
        std::lock_guard lock(Foundation::X11ConnectMutex());
        impl->connection = xcb_connect(nullptr, nullptr);
    }
    if (impl->connection == nullptr || xcb_connection_has_error(impl->connection) != 0)
    {
        if (impl->connection != nullptr)
        {
            xcb_disconnect(impl->connection);
            // Cleared so that ~Impl does not disconnect it a second time.
            impl->connection = nullptr;
        }
        return nullptr;
    }
    impl->window = window;
    xcb_generic_error_t* error = nullptr;
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(impl->connection, xcb_get_geometry(impl->connection, window), &error);
    std::free(error);
    if (geometry == nullptr)
    {
        return nullptr;
    }
    impl->depth = geometry->depth;
    std::free(geometry);
    // Both paths send four bytes per pixel and label the image with the window's own depth, so
    // other depths are turned away.
    if (impl->depth != 24 && impl->depth != 32)
    {
        return nullptr;
    }
    impl->gc = xcb_generate_id(impl->connection);
    error = xcb_request_check(impl->connection, xcb_create_gc_checked(impl->connection, impl->gc, window, 0, nullptr));
    if (error != nullptr)
    {
        std::free(error);
        // The id was never created, so ~Impl must not free it.
        impl->gc = 0;
        return nullptr;
    }
    if (allowSharedMemory)
    {
        // Presence is asked first, since xcb shuts the connection down on a request for an
        // extension the server lacks. The returned data belongs to xcb and is not freed, unlike
        // the version reply.
        const xcb_query_extension_reply_t* extension = xcb_get_extension_data(impl->connection, &xcb_shm_id);
        if (extension != nullptr && extension->present != 0)
        {
            xcb_shm_query_version_reply_t* version =
                xcb_shm_query_version_reply(impl->connection, xcb_shm_query_version(impl->connection), nullptr);
            // Descriptor passing came with version 1.2.
            impl->sharedMemory = version != nullptr && (version->major_version > 1 ||
                                                        (version->major_version == 1 && version->minor_version >= 2));
            std::free(version);
        }
    }
    return std::unique_ptr<X11WindowPresenter>(new X11WindowPresenter(std::move(impl)));
}

bool X11WindowPresenter::Put(std::uint32_t width, std::uint32_t height, const std::uint8_t* bytes)
{
    if (impl_->failed)
    {
        return false;
    }
    // Nothing is drawn, yet this counts as success, so an empty or oversized image does not set
    // failed. 32767 is the largest value that the signed 16-bit y of a strip can hold.
    if (width == 0 || height == 0 || bytes == nullptr || width > 32767 || height > 32767)
    {
        return true;
    }
    const bool put =
        impl_->sharedMemory ? impl_->PutShared(width, height, bytes) : impl_->PutStrips(width, height, bytes);
    impl_->failed = !put;
    return put;
}

// Can turn from true to false after a Put that could not get a segment.
bool X11WindowPresenter::UsesSharedMemory() const noexcept
{
    return impl_->sharedMemory;
}

bool X11WindowPresenter::Failed() const noexcept
{
    return impl_->failed;
}

} // namespace Orvex::Platform::Display
