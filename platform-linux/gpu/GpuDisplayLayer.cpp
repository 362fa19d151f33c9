/*
 * Stands in for a window system: layers lend images to draw into and record which one was
 * presented last, with nothing on a screen. An image goes from free to lent in NextDrawable, to
 * queued in PresentOnCompletion, and to shown when the command buffer completes, which frees the
 * image shown before it. A drawable released without presenting returns its image at once. Views
 * own their sublayers, while layers point back weakly. Separate block queues, one serial and one
 * with four threads, run deferred work for callers.
 */
#include "platform-linux/gpu/GpuDisplayLayer.h"

#include "platform-linux/gpu/GpuLayer.h"

#include "foundation/memory/RecyclingAllocator.h"
#include "foundation/memory/RingQueue.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace Orvex::Platform::Gpu
{
namespace
{

// Threads that run queued blocks in order of queueing. The two queues live for the
// whole process (their threads are never joined), so a block may still be queued when
// static objects are destroyed at exit.
class BlockQueue
{
public:
    // The threads are detached and capture this object, so a queue must never be destroyed. With
    // more than one thread, blocks start in order but may overlap and finish in another order.
    explicit BlockQueue(unsigned threadCount)
    {
        for (unsigned i = 0; i < threadCount; ++i)
        {
            std::thread([this] { Run(); }).detach();
        }
    }

    // An empty block is dropped before it is counted, so it neither wakes a thread nor affects
    // WaitForQueuedBlocks.
    void Push(QueuedBlock block)
    {
        if (!block)
        {
            return;
        }
        {
            std::lock_guard guard(mutex_);
            blocks_.push_back(std::move(block));
            ++queued_;
        }
        available_.notify_one();
    }

    std::uint64_t Queued() const
    {
        std::lock_guard guard(mutex_);
        return queued_;
    }

    // Returns when no block is waiting and none is running. Calling it from a block on the same
    // queue would never return, because that block itself counts as running.
    void WaitIdle()
    {
        std::unique_lock lock(mutex_);
        idle_.wait(lock, [&] { return blocks_.empty() && running_ == 0; });
    }

private:
    void Run()
    {
        std::unique_lock lock(mutex_);
        for (;;)
        {
            available_.wait(lock, [&] { return !blocks_.empty(); });
            QueuedBlock block = std::move(blocks_.front());
            blocks_.pop_front();
            // Raised under the same lock as the pop, so WaitIdle cannot see an empty queue while a
            // block is between the two.
            ++running_;
            // The block runs without the lock, so it may push further blocks, even to this queue.
            lock.unlock();
            try
            {
                block();
            }
            catch (...)
            {
                // A block's failure stays with the block, as on a run loop.
            }
            // Destroys the captured objects before the block stops counting as running. WaitIdle
            // therefore returns only after they are released, and their destructors run without
            // the lock.
            block = nullptr;
            lock.lock();
            --running_;
            if (blocks_.empty() && running_ == 0)
            {
                idle_.notify_all();
            }
        }
    }

    mutable std::mutex mutex_;
    std::condition_variable available_;
    std::condition_variable idle_;
    // Queueing allocates nothing once the ring held the most blocks queued at once.
    Native::Core::Memory::RingQueue<QueuedBlock> blocks_;
    std::uint64_t queued_ = 0;
    unsigned running_ = 0;
};

// One thread makes this queue strictly serial: a block starts only after the one before it has
// ended.
BlockQueue& MainQueue()
{
    static BlockQueue* queue = new BlockQueue(1);
    return *queue;
}

BlockQueue& WorkerQueue()
{
    // Drawable fetches may wait for a free image, so one display never holds up another.
    static BlockQueue* queue = new BlockQueue(4);
    return *queue;
}

std::uint64_t MonotonicNanoseconds()
{
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

std::uint32_t PixelsOf(double value)
{
    if (!std::isfinite(value) || value < 1.0)
    {
        return 0;
    }
    return value >= 16384.0 ? 16385 : static_cast<std::uint32_t>(std::lround(value));
}

} // namespace

void PerformOnMainQueue(QueuedBlock block)
{
    MainQueue().Push(std::move(block));
}

void DispatchToWorker(QueuedBlock block)
{
    WorkerQueue().Push(std::move(block));
}

// Blocks on one queue may push to the other, so one pass over both is not enough. It repeats until
// a pass sees no new block. With 5 queued in total, a worker block that pushes to the main queue
// makes the second reading 6, and another round follows. Must not be called from a queued block.
void WaitForQueuedBlocks()
{
    for (;;)
    {
        const std::uint64_t before = MainQueue().Queued() + WorkerQueue().Queued();
        MainQueue().WaitIdle();
        WorkerQueue().WaitIdle();
        // Both counts only ever grow, so an equal sum means that neither changed and that nothing
        // was pushed during the waits.
        if (MainQueue().Queued() + WorkerQueue().Queued() == before)
        {
            return;
        }
    }
}

// The view holds its layers by strong reference, so an attached layer lives on after its creator
// lets go of it. The mutex guards all the other fields.
struct HeadlessView::Impl
{
    mutable std::mutex mutex;
    double width = 0.0;
    double height = 0.0;
    bool hasLayer = false;
    std::vector<std::shared_ptr<DisplayLayer>> sublayers;
};

// Held by shared pointer, because drawables and completion handlers use it and may outlive the
// DisplayLayer. Methods ending in Locked expect the caller to hold the mutex.
struct DisplayLayer::Impl
{
    // Free can be lent; Lent belongs to a live drawable; Queued waits for its command buffer;
    // Shown was presented last. At most one image is Shown. With two images, A shown and B queued,
    // NextDrawable has to wait until B completes, which makes B shown and A free.
    enum class ImageState
    {
        Free,
        Lent,
        Queued,
        Shown,
    };

    struct Image
    {
        std::shared_ptr<Gpu::Texture> texture;
        ImageState state = ImageState::Free;
    };

    mutable std::mutex mutex;
    std::condition_variable freed;
    std::shared_ptr<Device> device;
    DisplayLayerProperties properties;
    // Slots are added but not removed, so an index stays valid while the lock is released. A
    // reference does not, since adding a slot may move the others.
    std::vector<Image> images;
    std::weak_ptr<HeadlessView> superview;
    std::shared_ptr<Gpu::Texture> shown;
    std::uint64_t presentedCount = 0;

    // Compares size and format but not the device, which NextDrawable checks separately.
    bool FitsLocked(const Gpu::Texture& texture) const
    {
        return texture.Width() == PixelsOf(properties.drawableWidth) &&
               texture.Height() == PixelsOf(properties.drawableHeight) && texture.Format() == properties.pixelFormat;
    }

    Image* FindLocked(const std::shared_ptr<Gpu::Texture>& texture)
    {
        for (Image& image : images)
        {
            if (image.texture == texture)
            {
                return &image;
            }
        }
        return nullptr;
    }

    // The image is free again; one that no longer fits is made anew when next lent.
    void ReleaseLocked(Image& image)
    {
        image.state = ImageState::Free;
        if (image.texture && !FitsLocked(*image.texture))
        {
            image.texture.reset();
        }
    }

    // Takes back an image that was never presented. An image in another state is left alone,
    // because its release belongs to Completed.
    void Return(const std::shared_ptr<Gpu::Texture>& texture)
    {
        {
            std::lock_guard guard(mutex);
            Image* image = FindLocked(texture);
            if (image == nullptr || image->state != ImageState::Lent)
            {
                return;
            }
            ReleaseLocked(*image);
        }
        freed.notify_all();
    }

    // Runs when the presenting command buffer has finished. On failure the image is freed, the
    // previous one stays shown, the count does not change and no handler is called.
    void Completed(const std::shared_ptr<Gpu::Texture>& texture, bool succeeded,
                   std::vector<LayerDrawable::PresentedHandler>& handlers)
    {
        std::uint64_t presentedAt = 0;
        {
            std::lock_guard guard(mutex);
            Image* image = FindLocked(texture);
            if (image == nullptr)
            {
                return;
            }
            if (!succeeded)
            {
                ReleaseLocked(*image);
            }
            else
            {
                // The previous image is freed only now, when its successor is ready, so there is a
                // shown image at all times after the first present.
                if (shown && shown != texture)
                {
                    if (Image* previous = FindLocked(shown))
                    {
                        ReleaseLocked(*previous);
                    }
                }
                image->state = ImageState::Shown;
                shown = texture;
                ++presentedCount;
                presentedAt = MonotonicNanoseconds();
            }
        }
        freed.notify_all();
        // Zero marks that nothing was shown, so the handlers are skipped.
        if (presentedAt == 0)
        {
            return;
        }
        // Handlers run without the layer's lock, so they may call back into the layer. An
        // exception from one does not keep the others from running.
        for (auto& handler : handlers)
        {
            try
            {
                handler(presentedAt);
            }
            catch (...)
            {
            }
        }
    }
};

// Shared with the completion of the presenting command buffer, which may run after the
// drawable was released.
struct LayerDrawable::Impl
{
    std::shared_ptr<DisplayLayer::Impl> layer;
    std::shared_ptr<Gpu::Texture> texture;
    std::mutex handlerMutex;
    std::vector<PresentedHandler> handlers;
    // Set once by PresentOnCompletion. It decides who releases the image: the drawable's
    // destructor while it is false, the completion handler once it is true.
    std::atomic<bool> scheduled{false};
};

LayerDrawable::LayerDrawable(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}

// Without a scheduled present, dropping the drawable frees its image and wakes threads waiting in
// NextDrawable.
LayerDrawable::~LayerDrawable()
{
    if (!impl_->scheduled)
    {
        impl_->layer->Return(impl_->texture);
    }
}

const std::shared_ptr<Texture>& LayerDrawable::ImageTexture() const noexcept
{
    return impl_->texture;
}

void LayerDrawable::AddPresentedHandler(PresentedHandler handler)
{
    if (!handler)
    {
        return;
    }
    std::lock_guard guard(impl_->handlerMutex);
    impl_->handlers.push_back(std::move(handler));
}

// Only the first call has an effect; the exchange makes a repeated or simultaneous call return at
// once, so an image is not counted as presented twice.
void LayerDrawable::PresentOnCompletion(CommandBuffer& commandBuffer)
{
    if (impl_->scheduled.exchange(true))
    {
        return;
    }
    {
        std::lock_guard guard(impl_->layer->mutex);
        auto* image = impl_->layer->FindLocked(impl_->texture);
        if (image != nullptr && image->state == DisplayLayer::Impl::ImageState::Lent)
        {
            image->state = DisplayLayer::Impl::ImageState::Queued;
        }
    }
    // The handlers are read when the work completed, so handlers added after this call
    // still run.
    commandBuffer.AddCompletedHandler([impl = impl_](CommandBuffer& completed) {
        std::vector<PresentedHandler> list;
        {
            std::lock_guard guard(impl->handlerMutex);
            // Copied so that the handlers run without handlerMutex held, and one of them may add
            // another without a deadlock.
            list = impl->handlers;
        }
        impl->layer->Completed(impl->texture,
                               completed.Status() == kCommandBufferCompleted && completed.Error() == 0, list);
    });
}

DisplayLayer::DisplayLayer() : impl_(std::make_shared<Impl>()) {}
DisplayLayer::~DisplayLayer() = default;

std::shared_ptr<DisplayLayer> DisplayLayer::Create()
{
    return std::shared_ptr<DisplayLayer>(new DisplayLayer());
}

// Free images are dropped now. Those in use keep their texture from the old device, and
// NextDrawable replaces it when the slot is lent again.
void DisplayLayer::SetDevice(std::shared_ptr<Device> device)
{
    std::lock_guard guard(impl_->mutex);
    impl_->device = std::move(device);
    for (auto& image : impl_->images)
    {
        if (image.state == Impl::ImageState::Free)
        {
            image.texture.reset();
        }
    }
}

// Existing images are not touched here. One with the old format is dropped when it is released, or
// replaced when it is next lent.
void DisplayLayer::SetPixelFormat(std::uint32_t format)
{
    std::lock_guard guard(impl_->mutex);
    impl_->properties.pixelFormat = format;
}

void DisplayLayer::SetFramebufferOnly(bool framebufferOnly)
{
    std::lock_guard guard(impl_->mutex);
    impl_->properties.framebufferOnly = framebufferOnly;
}

void DisplayLayer::SetOpaque(bool opaque)
{
    std::lock_guard guard(impl_->mutex);
    impl_->properties.opaque = opaque;
}

void DisplayLayer::SetContentsGravity(ContentsGravity gravity)
{
    std::lock_guard guard(impl_->mutex);
    impl_->properties.gravity = gravity;
}

void DisplayLayer::SetBackgroundColor(const std::array<float, 4>& rgba)
{
    std::lock_guard guard(impl_->mutex);
    impl_->properties.backgroundColor = rgba;
}

void DisplayLayer::SetDisplaySyncEnabled(bool enabled)
{
    std::lock_guard guard(impl_->mutex);
    impl_->properties.displaySyncEnabled = enabled;
}

// Accepts only 2 or 3 and ignores other values, keeping the earlier setting. NextDrawable reads
// the count when it is about to add an image.
void DisplayLayer::SetMaximumDrawableCount(std::uint32_t count)
{
    if (count < 2 || count > 3)
    {
        return;
    }
    std::lock_guard guard(impl_->mutex);
    impl_->properties.maximumDrawableCount = count;
}

void DisplayLayer::SetAllowsNextDrawableTimeout(bool allows)
{
    std::lock_guard guard(impl_->mutex);
    impl_->properties.allowsNextDrawableTimeout = allows;
}

void DisplayLayer::SetContentsScale(double scale)
{
    std::lock_guard guard(impl_->mutex);
    impl_->properties.contentsScale = scale;
}

void DisplayLayer::SetDrawableSize(double width, double height)
{
    {
        std::lock_guard guard(impl_->mutex);
        impl_->properties.drawableWidth = width;
        impl_->properties.drawableHeight = height;
        for (auto& image : impl_->images)
        {
            // Images in use keep their old size until they are released, so a frame being drawn is
            // not disturbed by a resize.
            if (image.state == Impl::ImageState::Free && image.texture && !impl_->FitsLocked(*image.texture))
            {
                image.texture.reset();
            }
        }
    }
    // Wakes waiting NextDrawable calls so that they read the new size; if it became zero, they
    // return null instead of waiting on.
    impl_->freed.notify_all();
}

void DisplayLayer::SetHidden(bool hidden)
{
    std::lock_guard guard(impl_->mutex);
    impl_->properties.hidden = hidden;
}

void DisplayLayer::SetFrame(const LayerRect& frame)
{
    std::lock_guard guard(impl_->mutex);
    impl_->properties.frame = frame;
}

void DisplayLayer::SetAutoresizingMask(std::uint32_t mask)
{
    std::lock_guard guard(impl_->mutex);
    impl_->properties.autoresizingMask = mask;
}

DisplayLayerProperties DisplayLayer::Properties() const
{
    std::lock_guard guard(impl_->mutex);
    return impl_->properties;
}

// Lends a free image, adds one while the count is below the maximum, or waits for one to come
// back. Returns null for a missing device, an unusable size or format, a failed texture creation
// or a timeout. The caller gets the image until the drawable is released or presented.
std::shared_ptr<LayerDrawable> DisplayLayer::NextDrawable()
{
    std::unique_lock lock(impl_->mutex);
    // Fixed once before the loop, so wakeups that bring no free image do not extend the total
    // wait.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::nanoseconds(kNextDrawableTimeoutNanoseconds);
    for (;;)
    {
        // Read again on each pass, because the lock is released during the wait and the settings
        // may have changed.
        const std::uint32_t width = PixelsOf(impl_->properties.drawableWidth);
        const std::uint32_t height = PixelsOf(impl_->properties.drawableHeight);
        const std::uint32_t format = impl_->properties.pixelFormat;
        if (!impl_->device || width == 0 || height == 0 || width > 16384 || height > 16384 ||
            BytesPerPixel(format) == 0)
        {
            return nullptr;
        }
        std::size_t chosen = impl_->images.size();
        for (std::size_t i = 0; i < impl_->images.size(); ++i)
        {
            if (impl_->images[i].state == Impl::ImageState::Free)
            {
                chosen = i;
                break;
            }
        }
        // The new slot is the last one, which is the index that chosen already holds. With two
        // slots in use and a maximum of 3, chosen is 2 and the list grows to 3.
        if (chosen == impl_->images.size() && impl_->images.size() < impl_->properties.maximumDrawableCount)
        {
            impl_->images.emplace_back();
        }
        if (chosen < impl_->images.size())
        {
            // The slot is reserved while its image is made: making one waits for the GPU,
            // whose completions take this lock.
            Impl::Image& image = impl_->images[chosen];
            image.state = Impl::ImageState::Lent;
            std::shared_ptr<Gpu::Texture> texture = image.texture;
            // The device is compared as well, since a slot released after SetDevice may still hold
            // a texture of the right size from the former device.
            if (!texture || !impl_->FitsLocked(*texture) || texture->OwningDevice() != impl_->device)
            {
                const std::shared_ptr<Device> device = impl_->device;
                lock.unlock();
                texture = Gpu::Texture::Create(device, format, width, height,
                                               kTextureUsageRenderTarget | kTextureUsageShaderRead,
                                               StorageMode::Private);
                lock.lock();
                // Looked up by index again, because another thread may have added a slot while the
                // lock was released and moved the elements.
                impl_->images[chosen].texture = texture;
                if (!texture)
                {
                    // Without this the slot would stay lent with no drawable to return it.
                    impl_->images[chosen].state = Impl::ImageState::Free;
                    return nullptr;
                }
            }
            // A drawable is fetched every frame; its blocks are reused.
            auto drawable = std::allocate_shared<LayerDrawable::Impl>(
                Native::Core::Memory::RecyclingAllocator<LayerDrawable::Impl>{});
            drawable->layer = impl_;
            drawable->texture = std::move(texture);
            return std::allocate_shared<LayerDrawable>(Native::Core::Memory::RecyclingAllocator<LayerDrawable>{},
                                                       std::move(drawable));
        }
        if (!impl_->properties.allowsNextDrawableTimeout)
        {
            // With the timeout turned off this waits for as long as it takes, so a caller that
            // holds all images itself would block here forever.
            impl_->freed.wait(lock);
        }
        else if (impl_->freed.wait_until(lock, deadline) == std::cv_status::timeout)
        {
            return nullptr;
        }
    }
}

// Takes the layer's lock and the view's lock one after the other, not together, so it cannot
// deadlock against a call that goes from view to layer. Does nothing for a layer without a view.
void DisplayLayer::RemoveFromSuperlayer()
{
    std::shared_ptr<HeadlessView> view;
    {
        std::lock_guard guard(impl_->mutex);
        view = impl_->superview.lock();
        impl_->superview.reset();
    }
    if (!view)
    {
        return;
    }
    std::lock_guard guard(view->impl_->mutex);
    auto& sublayers = view->impl_->sublayers;
    // The view may hold the last reference to this layer, so the erase may destroy it; nothing
    // after it may touch a member.
    std::erase_if(sublayers, [this](const std::shared_ptr<DisplayLayer>& layer) { return layer.get() == this; });
}

// False as well when the view has been destroyed without removing the layer, as the back pointer
// is weak.
bool DisplayLayer::HasSuperlayer() const
{
    std::lock_guard guard(impl_->mutex);
    return !impl_->superview.expired();
}

// The image and the count are taken together under the lock, so they belong to the same present.
// Before the first one the count is 0 and there are no bytes.
PresentedImage DisplayLayer::ReadPresentedImage() const
{
    PresentedImage result;
    std::shared_ptr<Gpu::Texture> shown;
    {
        std::lock_guard guard(impl_->mutex);
        shown = impl_->shown;
        result.presentedCount = impl_->presentedCount;
    }
    if (shown)
    {
        result.width = shown->Width();
        result.height = shown->Height();
        // Read outside the lock, so that presents completing in the meantime do not have to wait
        // for the copy.
        result.bytes = shown->ReadBack();
    }
    return result;
}

std::uint64_t DisplayLayer::PresentedCount() const
{
    std::lock_guard guard(impl_->mutex);
    return impl_->presentedCount;
}

HeadlessView::HeadlessView() : impl_(std::make_unique<Impl>()) {}
HeadlessView::~HeadlessView() = default;

std::shared_ptr<HeadlessView> HeadlessView::Create(double width, double height)
{
    std::shared_ptr<HeadlessView> view(new HeadlessView());
    view->impl_->width = width;
    view->impl_->height = height;
    return view;
}

// The handle must be the address of a live HeadlessView passed as void*, since the cast cannot
// check it. The result shares ownership with the existing references, and null gives null.
std::shared_ptr<HeadlessView> HeadlessView::FromHandle(void* handle)
{
    if (handle == nullptr)
    {
        return nullptr;
    }
    return static_cast<HeadlessView*>(handle)->weak_from_this().lock();
}

void HeadlessView::SetWantsLayer(bool wants)
{
    std::lock_guard guard(impl_->mutex);
    impl_->hasLayer = wants;
}

bool HeadlessView::HasLayer() const
{
    std::lock_guard guard(impl_->mutex);
    return impl_->hasLayer;
}

// Gives an empty rectangle until SetWantsLayer(true) has been called, whatever the size of the
// view.
LayerRect HeadlessView::LayerBounds() const
{
    std::lock_guard guard(impl_->mutex);
    if (!impl_->hasLayer)
    {
        return {};
    }
    return {0.0, 0.0, impl_->width, impl_->height};
}

// Resizes the frames of those sublayers whose mask allows it. For a layer of 100 by 50 with only
// the width flag, a view size of 300 by 200 gives 300 by 50. The drawable size is not changed;
// that takes a SetDrawableSize call.
void HeadlessView::SetSize(double width, double height)
{
    std::vector<std::shared_ptr<DisplayLayer>> sublayers;
    {
        std::lock_guard guard(impl_->mutex);
        impl_->width = width;
        impl_->height = height;
        // Copied so that no layer's lock is taken while the view's lock is held.
        sublayers = impl_->sublayers;
    }
    for (const auto& layer : sublayers)
    {
        DisplayLayerProperties properties = layer->Properties();
        if ((properties.autoresizingMask & kLayerWidthSizable) != 0)
        {
            properties.frame.width = width;
        }
        if ((properties.autoresizingMask & kLayerHeightSizable) != 0)
        {
            properties.frame.height = height;
        }
        layer->SetFrame(properties.frame);
    }
}

// Detaching first keeps a layer in one view at a time. Adding it again to the same view moves it
// to the end of the list instead of listing it twice.
void HeadlessView::AddSublayer(const std::shared_ptr<DisplayLayer>& layer)
{
    if (!layer)
    {
        return;
    }
    layer->RemoveFromSuperlayer();
    {
        std::lock_guard guard(impl_->mutex);
        impl_->sublayers.push_back(layer);
    }
    std::lock_guard guard(layer->impl_->mutex);
    layer->impl_->superview = weak_from_this();
}

std::vector<std::shared_ptr<DisplayLayer>> HeadlessView::Sublayers() const
{
    std::lock_guard guard(impl_->mutex);
    return impl_->sublayers;
}

} // namespace Orvex::Platform::Gpu
