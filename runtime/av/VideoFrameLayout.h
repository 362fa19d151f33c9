#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Orvex::Native::Runtime::Av
{

// A part of a GPU frame, in pixels of the frame. All four 0 means the whole frame.
struct GpuFrameRegion
{
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// One card of an atlas frame, in frame pixels; the id is non-zero and unique within
// its layout.
struct VideoFrameRegion
{
    std::uint64_t id = 0;
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// One slot of a camera grid frame, in frame pixels.
struct CameraGridFrameSlot
{
    std::wstring Key; // the slot's participant across frames; unique within its layout
    double X = 0.0;
    double Y = 0.0;
    double Width = 0.0;
    double Height = 0.0;
    std::int32_t FitMode = 0; // 0 none, 1 the picture is fitted into the slot, 2 it fills the slot
    std::wstring ContentId;   // what the slot shows
    std::uint32_t ContentWidth = 0;
    std::uint32_t ContentHeight = 0;
    bool ContentAvailable = true;
};

// The regions and camera grid slots a producer may attach to a frame. Built once
// per frame and handed to consumers as a shared pointer to a constant layout.
struct VideoFrameLayout
{
    std::vector<VideoFrameRegion> regions;
    std::vector<CameraGridFrameSlot> cameraGridSlots;
};

} // namespace Orvex::Native::Runtime::Av
