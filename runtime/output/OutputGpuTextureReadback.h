#pragma once

#include "platform-linux/gpu/GpuLayer.h"
#include "runtime/output/OutputGpuFrameReader.h"

#include <cstdint>
#include <memory>

// Texture objects of this process read back through the GPU: a copy into a
// host-visible buffer at a 256-byte aligned pitch, or the planar 4:2:0 conversion of
// the output compute shader into a buffer laid out as its constants say. The pipeline
// and the buffer stay for the next frame of the same device (the buffer only grows);
// one readback is outstanding at a time.
namespace Orvex::Native::Output
{

class OutputGpuTextureReadback
{
public:
    enum class Wait
    {
        Completed,
        Pending,
        Failed,
    };

    OutputGpuTextureReadback();
    ~OutputGpuTextureReadback();
    OutputGpuTextureReadback(const OutputGpuTextureReadback&) = delete;
    OutputGpuTextureReadback& operator=(const OutputGpuTextureReadback&) = delete;

    // Records and commits the copy of the whole texture; `lifetime` is kept until the
    // GPU finished. False (with `LastError` -1) when a GPU object could not be made or
    // the previous readback is still outstanding.
    bool SubmitCopy(const std::shared_ptr<Platform::Gpu::Texture>& texture, std::uint32_t alignedRowBytes,
                    std::shared_ptr<const void> lifetime);
    // Records and commits the conversion into `length` bytes laid out by `constants`.
    bool SubmitConversion(const std::shared_ptr<Platform::Gpu::Texture>& texture,
                          const OutputRgbToI420Constants& constants, std::uint64_t length,
                          std::shared_ptr<const void> lifetime);
    // Waits up to `timeoutNanoseconds` for the outstanding readback; a pending one
    // stays outstanding. Completed and Failed end it (Failed keeps its error).
    Wait WaitForCompletion(std::uint64_t timeoutNanoseconds);
    bool Outstanding() const noexcept;
    // The command buffer error of the last failed readback, or -1 for an object that
    // could not be made.
    std::int32_t LastError() const noexcept;
    // The bytes of the last completed readback.
    const std::uint8_t* Contents() const noexcept;

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace Orvex::Native::Output
