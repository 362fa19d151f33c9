#pragma once

#include "foundation/memory/InlineFunction.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// Headless displays: the stand-in for the host's layer-backed views, the GPU display
// layer that hands out drawables, and the main and worker queues that view and layer
// work runs on. A layer keeps a ring of at most three offscreen images; a drawable is
// one of them lent to the renderer, and presenting it makes it the layer's shown image
// once its command buffer completed. Nothing is put on a screen: the shown image stays
// readable instead.
namespace Orvex::Platform::Gpu
{

class CommandBuffer;
class Device;
class Texture;

// A queued block; one holding up to 48 bytes is queued without allocating.
using QueuedBlock = Native::Core::Memory::InlineFunction<void(), 48>;

// Runs the block on the main-queue thread, after every block queued before it. Nobody
// waits for it.
void PerformOnMainQueue(QueuedBlock block);
// Runs the block on one of the worker threads of the global queue; blocks may run at
// the same time.
void DispatchToWorker(QueuedBlock block);
// Waits until the main queue and the workers ran every block queued so far, also the
// blocks those queued in turn. For tests and orderly shutdown.
void WaitForQueuedBlocks();

struct LayerRect
{
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;
    bool operator==(const LayerRect&) const = default;
};

enum class ContentsGravity : std::uint32_t
{
    Resize = 0,
    ResizeAspect = 1,
    ResizeAspectFill = 2,
};

// Autoresizing: the layer follows the width and the height of its view's layer.
inline constexpr std::uint32_t kLayerWidthSizable = 2;
inline constexpr std::uint32_t kLayerHeightSizable = 16;

// Everything a display layer was told, as it reports it.
struct DisplayLayerProperties
{
    std::uint32_t pixelFormat = 0;
    bool framebufferOnly = true;
    bool opaque = false;
    ContentsGravity gravity = ContentsGravity::Resize;
    std::array<float, 4> backgroundColor{};
    bool displaySyncEnabled = true;
    std::uint32_t maximumDrawableCount = 3;
    bool allowsNextDrawableTimeout = true;
    double contentsScale = 1.0;
    double drawableWidth = 0.0;
    double drawableHeight = 0.0;
    bool hidden = false;
    LayerRect frame;
    std::uint32_t autoresizingMask = 0;
};

// The last image a layer showed, read back: tightly packed rows of the layer's format.
struct PresentedImage
{
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> bytes;
    std::uint64_t presentedCount = 0;
};

class DisplayLayer;

// One image of a layer's ring lent out for one frame. An image that is never presented
// goes back to the ring when the last reference is released.
class LayerDrawable
{
public:
    struct Impl;
    using PresentedHandler = std::function<void(std::uint64_t presentedMonotonicNanoseconds)>;

    explicit LayerDrawable(std::shared_ptr<Impl> impl);
    ~LayerDrawable();
    LayerDrawable(const LayerDrawable&) = delete;
    LayerDrawable& operator=(const LayerDrawable&) = delete;

    const std::shared_ptr<Texture>& ImageTexture() const noexcept;
    // Called with the monotonic time at which the image became the shown one; never
    // called for an image that was not shown.
    void AddPresentedHandler(PresentedHandler handler);
    // Shows the image as soon as the command buffer completed without error (the layer
    // does not wait for a display refresh). Once per drawable.
    void PresentOnCompletion(CommandBuffer& commandBuffer);

private:
    std::shared_ptr<Impl> impl_;
};

// The layer a display draws into. Thread-safe; the engine changes it on the main queue
// or while it is not yet in a view.
class DisplayLayer : public std::enable_shared_from_this<DisplayLayer>
{
public:
    struct Impl;
    static constexpr std::uint64_t kNextDrawableTimeoutNanoseconds = 1'000'000'000;

    static std::shared_ptr<DisplayLayer> Create();
    ~DisplayLayer();
    DisplayLayer(const DisplayLayer&) = delete;
    DisplayLayer& operator=(const DisplayLayer&) = delete;

    void SetDevice(std::shared_ptr<Device> device);
    void SetPixelFormat(std::uint32_t format);
    void SetFramebufferOnly(bool framebufferOnly);
    void SetOpaque(bool opaque);
    void SetContentsGravity(ContentsGravity gravity);
    void SetBackgroundColor(const std::array<float, 4>& rgba);
    void SetDisplaySyncEnabled(bool enabled);
    // 2 or 3; other values are ignored.
    void SetMaximumDrawableCount(std::uint32_t count);
    void SetAllowsNextDrawableTimeout(bool allows);
    void SetContentsScale(double scale);
    // Images of another size are replaced as they come back to the ring.
    void SetDrawableSize(double width, double height);
    void SetHidden(bool hidden);
    void SetFrame(const LayerRect& frame);
    void SetAutoresizingMask(std::uint32_t mask);
    DisplayLayerProperties Properties() const;

    // A free image of the drawable size, waiting for one while every image is in use
    // (at most the time-out when time-outs are allowed). Empty without a device, a
    // size, a supported format, or when no image became free in time.
    std::shared_ptr<LayerDrawable> NextDrawable();

    // Removes the layer from its view's layer; nothing when it is in none.
    void RemoveFromSuperlayer();
    bool HasSuperlayer() const;

    PresentedImage ReadPresentedImage() const;
    std::uint64_t PresentedCount() const;

private:
    friend class HeadlessView;
    DisplayLayer();
    // Shared with the drawables lent out, which may outlive the layer.
    std::shared_ptr<Impl> impl_;
};

// The host view a display attaches to (surface kind 4), standing in for a layer-backed
// window view. Its handle is what the host puts into the attach record.
class HeadlessView : public std::enable_shared_from_this<HeadlessView>
{
public:
    struct Impl;

    // A view of that size in points; not layer-backed yet.
    static std::shared_ptr<HeadlessView> Create(double width, double height);
    // The live view a handle names; empty for a null handle or a view being destroyed.
    static std::shared_ptr<HeadlessView> FromHandle(void* handle);
    ~HeadlessView();
    HeadlessView(const HeadlessView&) = delete;
    HeadlessView& operator=(const HeadlessView&) = delete;

    void* Handle() noexcept { return this; }
    // Gives the view its layer, whose bounds are the view's size.
    void SetWantsLayer(bool wants);
    bool HasLayer() const;
    // The bounds of the view's layer; zero when the view has no layer.
    LayerRect LayerBounds() const;
    // Resizes the view; sublayers that follow its width or height are resized with it.
    void SetSize(double width, double height);
    // Adds the layer on top of the view layer's sublayers (moving it from another view).
    void AddSublayer(const std::shared_ptr<DisplayLayer>& layer);
    std::vector<std::shared_ptr<DisplayLayer>> Sublayers() const;

private:
    friend class DisplayLayer;
    HeadlessView();
    std::unique_ptr<Impl> impl_;
};

} // namespace Orvex::Platform::Gpu
