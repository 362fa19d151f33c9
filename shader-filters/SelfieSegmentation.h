#pragma once

// Person segmentation on the CPU: the asset folder with the inference runtime and the
// model, the interpreter that runs one inference, and the queue through which each
// filter instance hands downscaled frames to one process-wide worker thread and takes
// finished masks back without ever waiting on it.
#include "shader-filters/ShaderFilterState.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace Orvex::ShaderFilters::SelfieSegmentation
{

inline constexpr std::size_t kTensorSide = 256;
inline constexpr std::size_t kInputFloats = kTensorSide * kTensorSide * 3;
inline constexpr std::size_t kMaskFloats = kTensorSide * kTensorSide;
inline constexpr const char* kRuntimeFileName = "libtensorflowlite_c.so";
inline constexpr const char* kModelFileName = "selfie_segmenter.tflite";
inline constexpr std::size_t kMaxModelBytes = 4194304;

using InputTensor = std::array<float, kInputFloats>;
using Mask = std::array<float, kMaskFloats>;

// The runtime library and the model of the asset folder; both empty while no folder is set.
std::pair<std::string, std::string> AssetPaths();

// The inference runtime opened by path and the model loaded into it; throws the
// construction errors (invalid argument for a relative path, runtime otherwise).
class SelfieInterpreter
{
public:
    SelfieInterpreter(const std::string& runtimePath, const std::string& modelPath);
    ~SelfieInterpreter();
    SelfieInterpreter(const SelfieInterpreter&) = delete;
    SelfieInterpreter& operator=(const SelfieInterpreter&) = delete;

    // One inference of a 256 x 256 x 3 input into a 256 x 256 mask; false when the
    // runtime reports a failure.
    bool Invoke(const float* input, float* output);

    struct State;

private:
    std::unique_ptr<State> state_;
};

// One filter instance's side of the worker: pacing of the frames it sends and the
// newest finished mask. Render thread only, except the shared state.
class InferenceQueue
{
public:
    struct State
    {
        std::mutex mutex;
        std::unique_ptr<Mask> result;
        std::atomic<bool> busy = false;
        std::atomic<bool> closed = false;
        std::atomic<bool> failed = false;
        std::atomic<std::uint32_t> lastInferenceMilliseconds = 0;
    };

    InferenceQueue();
    ~InferenceQueue();
    InferenceQueue(const InferenceQueue&) = delete;
    InferenceQueue& operator=(const InferenceQueue&) = delete;

    bool ReadyForInput(const OrvexFilterProviderVisualFrame& frame, const ShaderFilterState& state);
    bool ReadyForInput(const OrvexFilterProviderVisualFrame& frame, const ShaderFilterState& state,
                       std::chrono::steady_clock::time_point now);
    // Hands the tensor to the worker by exchanging the arrays; false (the tensor
    // dropped) when the worker's slot is taken or its lock is held.
    bool Submit(InputTensor& tensor);
    // The newest finished mask, or none (also when the worker holds the lock).
    std::unique_ptr<Mask> TakeResult();

    const std::shared_ptr<State>& Shared() const { return shared_; }

private:
    std::shared_ptr<State> shared_;
    std::int64_t lastRequestNanoseconds_ = 0;
    bool requested_ = false;
    std::uint64_t lastSubmittedSequence_ = 0;
};

} // namespace Orvex::ShaderFilters::SelfieSegmentation

namespace Orvex::ShaderFilters::SelfieSegmentation
{

// The compute program that squeezes the input into the model's input tensor, entry
// point SelfieInput, 8 x 8 threads per group over 256 x 256.
std::string InputKernel(RuntimeShaderTarget target);
// The effect body: the masks in auxiliary images 0 (newest) and 1 (the one before)
// become the picture's alpha, refined against the picture, feathered and smoothed.
const char* EffectBodyText();

} // namespace Orvex::ShaderFilters::SelfieSegmentation
