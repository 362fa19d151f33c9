#pragma once

#include <cstdint>
#include <memory>

namespace Orvex::Platform::Display
{

// Puts a display's images into one X11 window of the display named by DISPLAY. Not
// thread-safe: one queue uses it.
class X11WindowPresenter
{
public:
    // Empty without a display, when the window does not exist, or when its depth is not
    // 24 or 32. `allowSharedMemory` false uses plain put-image requests even when the
    // server has MIT-SHM.
    static std::unique_ptr<X11WindowPresenter> Open(std::uint32_t window, bool allowSharedMemory = true);
    ~X11WindowPresenter();
    X11WindowPresenter(const X11WindowPresenter&) = delete;
    X11WindowPresenter& operator=(const X11WindowPresenter&) = delete;

    // Puts tightly packed 32-bit BGRx rows at the window's origin and waits until the
    // server took them. False when the window is gone or the connection broke; the
    // presenter stays failed after that.
    bool Put(std::uint32_t width, std::uint32_t height, const std::uint8_t* bytes);
    bool UsesSharedMemory() const noexcept;
    bool Failed() const noexcept;

private:
    struct Impl;
    explicit X11WindowPresenter(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

} // namespace Orvex::Platform::Display
