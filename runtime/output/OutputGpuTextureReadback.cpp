/*
 * Brings a texture's pixels to the CPU through one reusable buffer, filled either by a plain row
 * copy or by the compute shader. A submit adopts the texture's device, makes the objects that are
 * missing, commits a command buffer and returns without waiting; the caller then waits, and reads
 * the buffer once the wait reports completion. The stored command buffer marks the readback as
 * outstanding, and further submits are refused until a wait has cleared it. The completion thread
 * and the waiting thread meet only in a small signal object that both keep alive.
 */
#include "runtime/output/OutputGpuTextureReadback.h"

#include "runtime/graphics/PipelineLibrary.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace Orvex::Native::Output
{
namespace
{

namespace Gpu = Platform::Gpu;

// Both constants round the dispatch up in SubmitConversion: one invocation covers 8 pixels of a
// row and a group is 8 x 8 invocations, so a group spans 64 pixels by 8 rows.
constexpr std::uint32_t LocalGroupSize = 8;
constexpr std::uint32_t PixelsPerInvocation = 8;

// Set by the command buffer's completed handler on the device's completion thread.
struct CompletionSignal
{
    std::mutex mutex;
    std::condition_variable condition;
    // Guarded by the mutex. The wait tests this flag, so a completion that came before the wait
    // began is not lost and a spurious wake-up does not end it.
    bool done = false;
};

} // namespace

struct OutputGpuTextureReadback::State
{
    std::shared_ptr<Gpu::Device> device;
    std::shared_ptr<Gpu::ComputePipeline> pipeline;
    std::shared_ptr<Gpu::Buffer> buffer;
    std::shared_ptr<Gpu::CommandBuffer> pending;
    std::shared_ptr<CompletionSignal> signal;
    // Not cleared by a later success, so it has a meaning only right after a failure.
    std::int32_t lastError = 0;

    // Adopts the texture's device, dropping what was made on another one.
    void UseDevice(const std::shared_ptr<Gpu::Device>& owner)
    {
        // Both submits refuse a pending readback before they come here, so the buffer dropped is
        // not one an outstanding readback still fills.
        if (owner != device)
        {
            pipeline.reset();
            buffer.reset();
            device = owner;
        }
    }

    bool EnsureBuffer(std::uint64_t length)
    {
        if (buffer && buffer->Size() >= length)
        {
            return true;
        }
        // A larger buffer replaces the old one, so a pointer taken from Contents earlier has to be
        // fetched again after a submit.
        buffer = Gpu::Buffer::Create(device, length, true);
        return buffer && buffer->Contents() != nullptr;
    }

    bool EnsurePipeline()
    {
        if (pipeline)
        {
            return true;
        }
        const Graphics::ShaderCatalogEntry* entry = Graphics::FindShader(Graphics::kOutputRgbToI420ComputeShader);
        // A shader that is absent or of another stage fails the submit with nothing stored, so the
        // next submit looks it up again.
        if (entry == nullptr || entry->stage != Graphics::ShaderStage::Compute)
        {
            return false;
        }
        const auto module = Gpu::ShaderModule::Create(device, {entry->spirv, entry->spirvWords});
        pipeline = module ? Gpu::ComputePipeline::Create(device, *module) : nullptr;
        return pipeline != nullptr;
    }

    bool Commit(const std::shared_ptr<Gpu::CommandBuffer>& commands, std::shared_ptr<const void> lifetime)
    {
        // The handler captures its own reference, so it can still run after State has been
        // destroyed.
        auto completion = std::make_shared<CompletionSignal>();
        commands->AddCompletedHandler(
            [completion](Gpu::CommandBuffer&)
            {
                {
                    const std::lock_guard lock(completion->mutex);
                    completion->done = true;
                }
                completion->condition.notify_all();
            });
        // The command buffer holds the producer's frame until the GPU finished with it.
        commands->Retain(std::move(lifetime));
        // The handler and the retained frame are attached before this call, because the GPU may
        // finish at any moment after it.
        commands->Commit();
        pending = commands;
        signal = std::move(completion);
        return true;
    }

    bool Fail()
    {
        lastError = -1;
        return false;
    }
};

OutputGpuTextureReadback::OutputGpuTextureReadback() : state_(std::make_unique<State>()) {}

// The command buffers hold everything they use, so nothing waits for the GPU here.
OutputGpuTextureReadback::~OutputGpuTextureReadback() = default;

bool OutputGpuTextureReadback::SubmitCopy(const std::shared_ptr<Gpu::Texture>& texture, std::uint32_t alignedRowBytes,
                                          std::shared_ptr<const void> lifetime)
{
    State& state = *state_;
    // All readbacks share one buffer, so a second submit now could overwrite bytes the first has
    // not delivered yet.
    if (state.pending || !texture)
    {
        return state.Fail();
    }
    state.UseDevice(texture->OwningDevice());
    // The product is taken in 64 bits. A 1920 x 1080 texture with 4-byte pixels has rows of 7680
    // bytes, already a multiple of 256, and needs 8,294,400 bytes.
    if (!state.EnsureBuffer(std::uint64_t{alignedRowBytes} * texture->Height()))
    {
        return state.Fail();
    }
    auto commands = Gpu::CommandBuffer::Create(state.device);
    if (!commands)
    {
        return state.Fail();
    }
    commands->CopyTextureToBuffer(texture, Gpu::Region{0, 0, texture->Width(), texture->Height()}, state.buffer, 0,
                                  alignedRowBytes);
    return state.Commit(commands, std::move(lifetime));
}

bool OutputGpuTextureReadback::SubmitConversion(const std::shared_ptr<Gpu::Texture>& texture,
                                                const OutputRgbToI420Constants& constants, std::uint64_t length,
                                                std::shared_ptr<const void> lifetime)
{
    State& state = *state_;
    if (state.pending || !texture)
    {
        return state.Fail();
    }
    state.UseDevice(texture->OwningDevice());
    if (!state.EnsurePipeline() || !state.EnsureBuffer(length))
    {
        return state.Fail();
    }
    auto commands = Gpu::CommandBuffer::Create(state.device);
    if (!commands)
    {
        return state.Fail();
    }
    // Rounding up twice keeps the right edge covered: 1366 x 768 gives 171 runs and 22 x 96
    // groups, whose 176 invocations per row reach past the last pixel.
    const std::uint32_t runs = (constants.outputWidth + PixelsPerInvocation - 1) / PixelsPerInvocation;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&constants);
    if (!commands->Dispatch(state.pipeline, {bytes, sizeof(constants)}, texture, state.buffer,
                            (runs + LocalGroupSize - 1) / LocalGroupSize,
                            (constants.outputHeight + LocalGroupSize - 1) / LocalGroupSize, 1))
    {
        return state.Fail();
    }
    return state.Commit(commands, std::move(lifetime));
}

OutputGpuTextureReadback::Wait OutputGpuTextureReadback::WaitForCompletion(std::uint64_t timeoutNanoseconds)
{
    State& state = *state_;
    if (!state.pending)
    {
        // With nothing outstanding this is Completed at once, even before the first submit, when
        // Contents is still null.
        return Wait::Completed;
    }
    {
        // The lock ends with this block, before the reset below may destroy the mutex it holds.
        std::unique_lock lock(state.signal->mutex);
        if (!state.signal->condition.wait_for(lock, std::chrono::nanoseconds(timeoutNanoseconds),
                                              [&] { return state.signal->done; }))
        {
            return Wait::Pending;
        }
    }
    // The flag only says that the handler ran, so the status decides between success and failure;
    // both values are read before the command buffer is released.
    const std::uint32_t status = state.pending->Status();
    const std::uint32_t error = state.pending->Error();
    state.pending.reset();
    state.signal.reset();
    if (status != Gpu::kCommandBufferCompleted)
    {
        state.lastError = static_cast<std::int32_t>(error);
        return Wait::Failed;
    }
    return Wait::Completed;
}

bool OutputGpuTextureReadback::Outstanding() const noexcept
{
    return state_->pending != nullptr;
}

std::int32_t OutputGpuTextureReadback::LastError() const noexcept
{
    return state_->lastError;
}

const std::uint8_t* OutputGpuTextureReadback::Contents() const noexcept
{
    return state_->buffer ? state_->buffer->Contents() : nullptr;
}

} // namespace Orvex::Native::Output
