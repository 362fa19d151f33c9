#pragma once

#include "runtime/av/GpuContextLease.h"
#include "runtime/output/OutputFormatRules.h"
#include "runtime/output/OutputResult.h"
#include "runtime/output/OutputVideoFrameCapture.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

// GPU frames turned into CPU pixels for destinations that take CPU memory only. A
// surface frame (handle kind 4) is host memory: the reader waits for the producer's
// publication counter, then packs its rows or converts it to NV12 or I420 on the CPU.
// A texture object of this process (handle kind 5) waits for its producer's event and
// is copied back, or converted to NV12 or I420 by the output compute shader, on the
// GPU of the lease the reader was given. Every wait lasts at most 100 ms; one that
// times out keeps the readback pending, so the next call first waits for it again.
namespace Orvex::Native::Output
{

// The 80-byte constant block of the RGB-to-YUV conversions: plane strides and offsets
// and one (R, G, B, offset) row per output component.
struct OutputRgbToI420Constants
{
    std::uint32_t outputWidth = 0;
    std::uint32_t outputHeight = 0;
    std::uint32_t yStrideBytes = 0;
    std::uint32_t chromaStrideBytes = 0;
    std::uint32_t yPlaneOffsetBytes = 0;
    std::uint32_t uPlaneOffsetBytes = 0;
    std::uint32_t vPlaneOffsetBytes = 0;
    std::uint32_t interleavedUv = 0;
    float yCoefficients[4] = {};
    float uCoefficients[4] = {};
    float vCoefficients[4] = {};
};
static_assert(sizeof(OutputRgbToI420Constants) == 80);

// Colour space 2 BT.601, 4 BT.2020, anything else BT.709; range 2 full, else limited.
OutputRgbToI420Constants BuildOutputRgbToI420Constants(std::uint32_t width, std::uint32_t height,
                                                       std::uint32_t colorSpace, std::uint32_t colorRange,
                                                       bool interleavedChroma);
OutputRgbToI420Constants BuildOutputRgbToP010Constants(std::uint32_t width, std::uint32_t height,
                                                       std::uint32_t colorSpace, std::uint32_t colorRange);

// Row sizes of a packed readback: the tight rows of the CPU frame and the 256-byte
// aligned pitch a GPU copy writes.
struct OutputPackedReadbackLayout
{
    std::uint64_t tightRowBytes = 0;
    std::uint64_t alignedRowBytes = 0;
    std::uint64_t totalBytes = 0;
};
OutputPackedReadbackLayout PackedReadbackLayout(std::uint32_t width, std::uint32_t height,
                                                std::uint32_t bytesPerPixel) noexcept;

// Where a conversion writes: the luma plane and the chroma plane(s) with their
// strides; for interleaved chroma `u` holds the Cb Cr pairs and `v` is not used.
struct OutputYuvPlanes
{
    std::uint8_t* y = nullptr;
    std::size_t yStride = 0;
    std::uint8_t* u = nullptr;
    std::size_t uStride = 0;
    std::uint8_t* v = nullptr;
    std::size_t vStride = 0;
};
void ConvertRgbToYuv420Planes(const std::uint8_t* source, std::size_t sourceRowBytes, bool sourceIsRgba,
                              const OutputRgbToI420Constants& constants, const OutputYuvPlanes& planes,
                              unsigned threads);

// Converts packed 8-bit BGRA (or RGBA) rows to compact NV12 or I420 with the
// constants' arithmetic (clamped edge reads, 2x2 chroma averages), on up to
// `threads` threads. `destination` holds width x height luma bytes and the chroma.
void ConvertRgbToYuv420(const std::uint8_t* source, std::size_t sourceRowBytes, bool sourceIsRgba,
                        const OutputRgbToI420Constants& constants, std::byte* destination, unsigned threads);

class OutputGpuFrameReader
{
public:
    explicit OutputGpuFrameReader(std::function<Core::GpuContextLease()> acquireGpuContext);
    ~OutputGpuFrameReader();
    OutputGpuFrameReader(const OutputGpuFrameReader&) = delete;
    OutputGpuFrameReader& operator=(const OutputGpuFrameReader&) = delete;

    // The frame in its own packed format; on success `scratch` became its pixels.
    OutputResult ReadGpuTextureIntoCpuPixels(OutputVideoFrameCapture& capture, std::vector<std::byte>& scratch);
    // NV12 (4) or I420 (5); a range of 0 keeps the capture's.
    OutputResult ReadGpuTextureIntoCpuYuv420(OutputVideoFrameCapture& capture, std::vector<std::byte>& scratch,
                                             OrvexRuntimePixelFormat format, OrvexRuntimeColorRange range);

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The one entry sessions call before handing a frame to a destination that needs CPU
// bytes: CPU frames pass, GPU frames are read back only for CPU-only destinations,
// and the session's counters count what happened.
OutputResult EnsureCpuPixelsForOutputSink(OutputVideoFrameCapture& capture, std::vector<std::byte>& scratch,
                                          OutputGpuFrameReader& reader, OutputVideoCaptureCounters& counters,
                                          OutputCpuVideoBoundaryKind boundary, std::wstring_view reason,
                                          OrvexRuntimePixelFormat wanted);

} // namespace Orvex::Native::Output
