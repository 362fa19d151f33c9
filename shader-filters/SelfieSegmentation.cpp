/*
 * Runs a person segmentation model on a background thread and supplies the shader text that
 * prepares its input and applies its mask. A queue's owner asks ReadyForInput, hands a filled
 * tensor to Submit and later polls TakeResult. All queues share one worker thread with a single
 * pending slot, and each queue shares a state object with that worker for its flags and latest
 * mask. The worker loads the inference library and model from the asset folder when a job needs
 * them. Submit and TakeResult give up at once when a lock is taken, so they don't wait for an
 * inference.
 */
#include "shader-filters/SelfieSegmentation.h"

#include "shader-filters/ShaderFilterErrors.h"

#include <dlfcn.h>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <stop_token>
#include <thread>
#include <vector>

namespace Orvex::ShaderFilters
{
namespace
{

// A function-local static is constructed on first use, so it also works when called during the
// start-up of other static objects.
std::mutex& AssetMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Hands out a reference to shared text, so the caller must hold AssetMutex for as long as it uses
// it.
std::string& AssetFolder()
{
    static std::string folder;
    return folder;
}

// The error_code overload reports problems such as denied access through the code instead of
// throwing; they count as "not a file".
bool RegularFile(const std::string& path)
{
    std::error_code error;
    return !path.empty() && std::filesystem::is_regular_file(path, error) && !error;
}

} // namespace

void SelfieSegmentation::SetAssetDirectory(std::string folder)
{
    std::lock_guard lock(AssetMutex());
    AssetFolder() = std::move(folder);
}

// Tests only that both files exist. With no folder set the paths are empty, which RegularFile
// rejects.
bool SelfieSegmentation::AssetsAvailable()
{
    const auto [runtime, model] = AssetPaths();
    return RegularFile(runtime) && RegularFile(model);
}

namespace SelfieSegmentation
{

// Returns copies made under the lock, so a later folder change can't affect them. It takes
// AssetMutex itself, which is not recursive, so a caller must not already hold it. An unset folder
// gives two empty strings.
std::pair<std::string, std::string> AssetPaths()
{
    std::lock_guard lock(AssetMutex());
    const std::string& folder = AssetFolder();
    if (folder.empty())
    {
        return {};
    }
    return {folder + "/" + kRuntimeFileName, folder + "/" + kModelFileName};
}

// Opaque handles of the runtime's C interface.
using Handle = void*;

// Holds the library, the functions found in it and the objects they created. Teardown order
// matters: interpreter, delegate, model, then the library whose code performs those deletions.
struct SelfieInterpreter::State
{
    void* library = nullptr;
    // TensorFlow Lite reads the model in place, so this buffer must outlive the model and stay
    // unchanged. The destructor body deletes the model before the members are destroyed.
    std::vector<char> modelBytes;
    void (*modelDelete)(Handle) = nullptr;
    void (*delegateDelete)(Handle) = nullptr;
    void (*interpreterDelete)(Handle) = nullptr;
    Handle (*getInputTensor)(Handle, std::int32_t) = nullptr;
    Handle (*getOutputTensor)(Handle, std::int32_t) = nullptr;
    int (*copyFromBuffer)(Handle, const void*, std::size_t) = nullptr;
    int (*copyToBuffer)(Handle, void*, std::size_t) = nullptr;
    int (*invoke)(Handle) = nullptr;
    Handle model = nullptr;
    Handle delegate = nullptr;
    Handle interpreter = nullptr;

    // The interpreter goes first because it uses the delegate and the model. Each handle is nulled
    // after deletion, so a second call, as when the constructor fails and the destructor follows,
    // does nothing.
    void Release()
    {
        if (interpreter != nullptr)
        {
            interpreterDelete(interpreter);
            interpreter = nullptr;
        }
        if (delegate != nullptr)
        {
            delegateDelete(delegate);
            delegate = nullptr;
        }
        if (model != nullptr)
        {
            modelDelete(model);
            model = nullptr;
        }
    }

    ~State()
    {
        Release();
        if (library != nullptr)
        {
            dlclose(library);
        }
    }
};

namespace
{

// Looks up one C function and throws if it is absent. dlsym knows nothing about types, so the
// pointer declared by the caller must match the library's real signature.
template <typename F> void Resolve(void* library, const char* name, F& function)
{
    void* symbol = dlsym(library, name);
    if (symbol == nullptr)
    {
        ThrowRuntime("The offline inference runtime is incompatible.");
    }
    function = reinterpret_cast<F>(symbol);
}

} // namespace

// Loads the library, reads the model, resolves the functions and then builds the interpreter. All
// functions are resolved before the first handle is created, so a missing one can't leave an
// object without its delete function. On any throw state_ is destroyed, which also closes the
// library.
SelfieInterpreter::SelfieInterpreter(const std::string& runtimePath, const std::string& modelPath)
    : state_(std::make_unique<State>())
{
    // Without a slash in the name, dlopen would search the system's library directories;
    // "/opt/x.so" passes here and "x.so" does not.
    if (!std::filesystem::path(runtimePath).has_root_directory())
    {
        ThrowInvalid("The inference runtime path must be absolute.");
    }
    State& s = *state_;
    // RTLD_NOW makes unresolved function references fail here rather than in the middle of an
    // inference, and RTLD_LOCAL keeps the library's symbols out of the lookup of libraries loaded
    // later.
    s.library = dlopen(runtimePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (s.library == nullptr)
    {
        ThrowRuntime("The offline inference runtime could not load.");
    }
    std::ifstream file(modelPath, std::ios::binary | std::ios::ate);
    // The file is opened at its end, so the position is its size. A file that didn't open gives -1
    // and is refused by the same range check as an empty one.
    const std::streamoff size = file ? static_cast<std::streamoff>(file.tellg()) : -1;
    if (size < 1 || size > static_cast<std::streamoff>(kMaxModelBytes))
    {
        ThrowRuntime("The person segmentation model is unavailable.");
    }
    s.modelBytes.resize(static_cast<std::size_t>(size));
    // Reading has to restart at the beginning, because opening left the position at the end.
    file.seekg(0);
    if (!file.read(s.modelBytes.data(), size) || file.gcount() != size)
    {
        ThrowRuntime("The person segmentation model could not be read.");
    }
    Handle (*modelCreate)(const void*, std::size_t) = nullptr;
    Handle (*delegateCreate)(const void*) = nullptr;
    Handle (*optionsCreate)() = nullptr;
    void (*optionsDelete)(Handle) = nullptr;
    void (*optionsAddDelegate)(Handle, Handle) = nullptr;
    Handle (*interpreterCreate)(Handle, Handle) = nullptr;
    int (*allocateTensors)(Handle) = nullptr;
    std::size_t (*tensorByteSize)(Handle) = nullptr;
    int (*tensorType)(Handle) = nullptr;
    std::int32_t (*outputCount)(Handle) = nullptr;
    std::int32_t (*inputCount)(Handle) = nullptr;
    Resolve(s.library, "TfLiteModelDelete", s.modelDelete);
    Resolve(s.library, "TfLiteXNNPackDelegateDelete", s.delegateDelete);
    Resolve(s.library, "TfLiteInterpreterDelete", s.interpreterDelete);
    Resolve(s.library, "TfLiteInterpreterGetInputTensor", s.getInputTensor);
    Resolve(s.library, "TfLiteInterpreterGetOutputTensor", s.getOutputTensor);
    Resolve(s.library, "TfLiteTensorCopyFromBuffer", s.copyFromBuffer);
    Resolve(s.library, "TfLiteTensorCopyToBuffer", s.copyToBuffer);
    Resolve(s.library, "TfLiteInterpreterInvoke", s.invoke);
    Resolve(s.library, "TfLiteModelCreate", modelCreate);
    Resolve(s.library, "TfLiteXNNPackDelegateCreate", delegateCreate);
    Resolve(s.library, "TfLiteInterpreterOptionsCreate", optionsCreate);
    Resolve(s.library, "TfLiteInterpreterOptionsDelete", optionsDelete);
    Resolve(s.library, "TfLiteInterpreterOptionsAddDelegate", optionsAddDelegate);
    Resolve(s.library, "TfLiteInterpreterCreate", interpreterCreate);
    Resolve(s.library, "TfLiteInterpreterAllocateTensors", allocateTensors);
    Resolve(s.library, "TfLiteTensorByteSize", tensorByteSize);
    Resolve(s.library, "TfLiteTensorType", tensorType);
    Resolve(s.library, "TfLiteInterpreterGetOutputTensorCount", outputCount);
    Resolve(s.library, "TfLiteInterpreterGetInputTensorCount", inputCount);

    s.model = modelCreate(s.modelBytes.data(), s.modelBytes.size());
    s.delegate = delegateCreate(nullptr);
    Handle options = optionsCreate();
    try
    {
        if (s.model == nullptr || s.delegate == nullptr || options == nullptr)
        {
            ThrowRuntime("Offline person segmentation could not initialize.");
        }
        optionsAddDelegate(options, s.delegate);
        s.interpreter = interpreterCreate(s.model, options);
        // Tensor sizes are dependable only after allocation, so this comes before the size checks
        // below. Zero is the library's success status.
        if (s.interpreter == nullptr || allocateTensors(s.interpreter) != 0 || inputCount(s.interpreter) != 1 ||
            outputCount(s.interpreter) != 1)
        {
            ThrowRuntime("The person segmentation model could not initialize.");
        }
        constexpr int kFloat32 = 1;
        Handle input = s.getInputTensor(s.interpreter, 0);
        Handle output = s.getOutputTensor(s.interpreter, 0);
        // Invoke copies fixed byte counts without checking them again, so a model with another
        // element type or size is turned away here.
        if (input == nullptr || output == nullptr || tensorType(input) != kFloat32 || tensorType(output) != kFloat32 ||
            tensorByteSize(input) != kInputFloats * sizeof(float) ||
            tensorByteSize(output) != kMaskFloats * sizeof(float))
        {
            ThrowRuntime("The person segmentation model dimensions are incompatible.");
        }
    }
    catch (...)
    {
        // The options are a local handle that State doesn't know about, so they need their own
        // deletion on this path.
        if (options != nullptr)
        {
            optionsDelete(options);
        }
        s.Release();
        throw;
    }
    // The options are needed only while the interpreter is being created; the delegate added to
    // them must live on and stays in State.
    optionsDelete(options);
}

SelfieInterpreter::~SelfieInterpreter() = default;

// Copies the input in, runs the model and copies the mask out, stopping at the first step that
// fails. The caller supplies kInputFloats readable floats and room for kMaskFloats; on failure the
// output must not be used.
bool SelfieInterpreter::Invoke(const float* input, float* output)
{
    State& s = *state_;
    return s.copyFromBuffer(s.getInputTensor(s.interpreter, 0), input, kInputFloats * sizeof(float)) == 0 &&
           s.invoke(s.interpreter) == 0 &&
           s.copyToBuffer(s.getOutputTensor(s.interpreter, 0), output, kMaskFloats * sizeof(float)) == 0;
}

namespace
{

// The one worker thread of the process that runs every instance's inferences, one at
// a time, loading the runtime on the first job and unloading it after a second
// without work.
class Service
{
public:
    static Service& Instance()
    {
        static Service service;
        return service;
    }

    // Hands one job to the worker without waiting. It returns false when the lock is taken or
    // another job is pending, from whichever queue, and then leaves the tensor untouched. On
    // success the contents are exchanged, so the caller gets old data back and must refill the
    // tensor.
    bool Submit(const std::shared_ptr<InferenceQueue::State>& state, InputTensor& tensor)
    {
        std::unique_lock lock(mutex_, std::try_to_lock);
        if (!lock.owns_lock() || pending_)
        {
            return false;
        }
        // Set while the lock is held, before the worker can take the job, so the worker's later
        // clearing of the flag can't be overtaken.
        state->busy = true;
        pending_ = state;
        std::swap(tensor, *input_);
        wake_.notify_one();
        return true;
    }

    ~Service()
    {
        thread_.request_stop();
        {
            // Taking the mutex before notifying closes the gap in which the worker has tested its
            // condition but is not yet waiting; otherwise it could sleep on until its deadline.
            std::lock_guard lock(mutex_);
            wake_.notify_all();
        }
        thread_.join();
    }

private:
    Service() : input_(std::make_unique<InputTensor>()), workerInput_(std::make_unique<InputTensor>())
    {
        thread_ = std::jthread([this](std::stop_token stop) { Run(stop); });
    }

    // Worker loop. The interpreter is a local, so it is created, used and destroyed on this thread
    // alone and needs no lock.
    void Run(const std::stop_token& stop)
    {
        std::unique_ptr<SelfieInterpreter> interpreter;
        std::shared_ptr<InferenceQueue::State> active;
        while (true)
        {
            std::unique_lock lock(mutex_);
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
            // The condition is tested before sleeping, so a job submitted while the worker was
            // busy is picked up at once.
            wake_.wait_until(lock, deadline, [&] { return pending_ != nullptr || stop.stop_requested(); });
            if (stop.stop_requested())
            {
                break;
            }
            if (!pending_)
            {
                // A second passed without work, so the interpreter and its library are dropped.
                // The lock is released first, because unloading under it would make Submit fail in
                // the meantime.
                lock.unlock();
                interpreter.reset();
                continue;
            }
            active = std::move(pending_);
            pending_.reset();
            // Exchanges the two buffer pointers: the worker reads its own buffer with the lock
            // released while Submit can already fill the other one.
            std::swap(input_, workerInput_);
            lock.unlock();
            Work(*active, interpreter);
            // Cleared after each outcome of Work, including a closed queue or a failure; until
            // then ReadyForInput refuses further input from this queue.
            active->busy = false;
            // Lets go of the queue's state now rather than at the next job, so a destroyed queue
            // doesn't linger in an idle worker.
            active.reset();
        }
    }

    void Work(InferenceQueue::State& state, std::unique_ptr<SelfieInterpreter>& interpreter)
    {
        if (state.closed)
        {
            return;
        }
        // An interpreter made from another asset folder than the current one is made again.
        std::pair<std::string, std::string> paths = AssetPaths();
        // Must run before the creation step below, so that a change of folder also reloads the
        // library and model.
        if (interpreter && paths != interpreterPaths_)
        {
            interpreter.reset();
        }
        if (!interpreter)
        {
            try
            {
                interpreter = std::make_unique<SelfieInterpreter>(paths.first, paths.second);
                interpreterPaths_ = std::move(paths);
            }
            catch (...)
            {
                // A load failure marks only the queue whose job it was. ReadyForInput then refuses
                // that queue's input, so the load isn't attempted on each frame.
                state.failed = true;
                return;
            }
        }
        auto output = std::make_unique<Mask>();
        output->fill(0.0F);
        const auto start = std::chrono::steady_clock::now();
        if (!interpreter->Invoke(workerInput_->data(), output->data()))
        {
            state.failed = true;
            // An interpreter that failed once is not reused; a job from another queue starts with
            // a new one.
            interpreter.reset();
            return;
        }
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
        // Whole milliseconds, limited to 0 to 250. ReadyForInput triples this value, so the limit
        // keeps the wait it causes to 750 ms at most.
        state.lastInferenceMilliseconds =
            static_cast<std::uint32_t>(std::clamp<std::int64_t>(elapsed / 1000000, 0, 250));
        // Taken only to hand over the mask, not during inference, so TakeResult seldom finds it
        // locked. A mask not yet collected is replaced by the newer one.
        std::lock_guard lock(state.mutex);
        if (!state.closed)
        {
            state.result = std::move(output);
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    // The single waiting job, shared by all queues; null means the slot is free.
    std::shared_ptr<InferenceQueue::State> pending_;
    std::unique_ptr<InputTensor> input_;
    std::unique_ptr<InputTensor> workerInput_;
    // The asset paths the worker's interpreter was made from (worker thread only).
    std::pair<std::string, std::string> interpreterPaths_;
    std::jthread thread_;
};

} // namespace

InferenceQueue::InferenceQueue() : shared_(std::make_shared<State>())
{
    // Creates the service and its thread along with the first queue instead of during the first
    // submission.
    Service::Instance();
}

InferenceQueue::~InferenceQueue()
{
    // Doesn't wait for the worker, which holds its own reference to the state. A job not yet
    // started is skipped and a mask finished later is discarded.
    shared_->closed = true;
}

bool InferenceQueue::ReadyForInput(const OrvexFilterProviderVisualFrame& frame, const ShaderFilterState& state)
{
    return ReadyForInput(frame, state, std::chrono::steady_clock::now());
}

// Decides whether to prepare input for this frame. Returning true also records the frame's
// sequence and the time, so the caller should follow it with Submit.
bool InferenceQueue::ReadyForInput(const OrvexFilterProviderVisualFrame& frame, const ShaderFilterState& state,
                                   std::chrono::steady_clock::time_point now)
{
    if (shared_->busy || shared_->failed)
    {
        return false;
    }
    // Avoids running the same picture twice. Sequence 0 carries no identity and is not treated as
    // a repeat.
    if (frame.sourceSequence != 0 && frame.sourceSequence == lastSubmittedSequence_)
    {
        return false;
    }
    const float quality = state.uniforms.effectParameters[0][0];
    std::int64_t milliseconds = 33;
    if (quality < 0.5F)
    {
        // hardware_concurrency returns 0 when the count is unknown, which falls on the slower 100
        // ms side.
        milliseconds = std::thread::hardware_concurrency() < 5 ? 100 : 50;
    }
    else if (quality < 1.5F)
    {
        milliseconds = 125;
    }
    else if (quality < 2.5F)
    {
        milliseconds = 66;
    }
    // Keeps inference to about a third of the time: after a 40 ms run the gap is at least 120 ms,
    // even where the quality setting alone would allow 33 ms.
    milliseconds =
        std::max<std::int64_t>(milliseconds, 3 * static_cast<std::int64_t>(shared_->lastInferenceMilliseconds));
    const std::int64_t nanoseconds =
        std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count();
    if (requested_ && nanoseconds - lastRequestNanoseconds_ < milliseconds * 1000000)
    {
        return false;
    }
    lastSubmittedSequence_ = frame.sourceSequence;
    lastRequestNanoseconds_ = nanoseconds;
    requested_ = true;
    return true;
}

bool InferenceQueue::Submit(InputTensor& tensor)
{
    if (!Service::Instance().Submit(shared_, tensor))
    {
        // The same source picture may be taken again on a later frame.
        lastSubmittedSequence_ = 0;
        return false;
    }
    return true;
}

// Returns null when no new mask exists or the worker is storing one just then; the caller tries
// again on a later frame. Moving the pointer out empties the slot, so each mask is delivered once.
std::unique_ptr<Mask> InferenceQueue::TakeResult()
{
    std::unique_lock lock(shared_->mutex, std::try_to_lock);
    if (!lock.owns_lock())
    {
        return nullptr;
    }
    return std::move(shared_->result);
}

} // namespace SelfieSegmentation
} // namespace Orvex::ShaderFilters

namespace Orvex::ShaderFilters::SelfieSegmentation
{

// Builds the compute shader that scales the picture to 256 by 256 and writes it as packed RGB
// floats. SPIR-V gets explicit bindings 0, 1 and 2, because Vulkan numbers all resources of a set
// together while t0, s0 and u0 each start at zero.
std::string InputKernel(RuntimeShaderTarget target)
{
    const bool spirv = target == RuntimeShaderTarget::Spirv;
    std::string text;
    text += spirv ? "[[vk::binding(0, 0)]]\n" : "";
    text += "Texture2D<float4> inputImage : register(t0);\n";
    text += spirv ? "[[vk::binding(1, 0)]]\n" : "";
    text += "SamplerState linearClampSampler : register(s0);\n";
    text += spirv ? "[[vk::binding(2, 0)]]\n" : "";
    // Colour is divided by alpha, with a floor that avoids division by zero, so the model sees
    // unpremultiplied values. Pixel (2, 1) starts at (1 * 256 + 2) * 3 = 774, and the buffer needs
    // 256 * 256 * 3 = 196608 floats.
    text += R"(RWStructuredBuffer<float> inputTensor : register(u0);

[numthreads(8, 8, 1)]
void SelfieInput(uint3 id : SV_DispatchThreadID)
{
    if (id.x >= 256u || id.y >= 256u)
    {
        return;
    }
    float4 color = inputImage.SampleLevel(linearClampSampler, (float2(id.xy) + 0.5) / 256.0, 0.0);
    float3 straight = saturate(color.rgb / max(color.a, 0.0001));
    uint at = (id.y * 256u + id.x) * 3u;
    inputTensor[at] = straight.r;
    inputTensor[at + 1u] = straight.g;
    inputTensor[at + 2u] = straight.b;
}
)";
    return text;
}

// Supplies the fragment code that multiplies the picture by the person mask. It is a fragment, not
// a whole shader: the text it is joined to must provide SampleInput, SampleAuxiliary,
// Unpremultiply and the uniforms. Auxiliary image 0 is the current mask and 1 the previous one;
// without a current mask the picture passes through unchanged.
const char* EffectBodyText()
{
    // Smoothing at 100 keeps up to 0.8 of the previous mask where the two differ by at most 0.08,
    // and none from 0.60, so moving edges don't trail. Refinement narrows the edge: at 100 alpha
    // rises between 0.435 and 0.565, at 0 between 0.22 and 0.78. Feathering a 1920 by 1080 picture
    // at 50 gives min(24, 27) * 0.5 = 12 pixels; its weights 0.28 + 4 * 0.08 + 4 * 0.10 sum to 1,
    // so flat areas keep their alpha.
    return R"(float PersonCoverage(float2 uv)
{
    float current = SampleAuxiliary(0, uv).r;
    float smoothing = effectParameters[3].x * 0.01;
    if (smoothing > 0.0 && auxiliarySizes[1].x > 0.0)
    {
        float previous = SampleAuxiliary(1, uv).r;
        float retain = 0.8 * smoothing * (1.0 - smoothstep(0.08, 0.60, abs(current - previous)));
        current = lerp(current, previous, retain);
    }
    return saturate(current);
}

float ExpandedPersonCoverage(float2 uv, float expansion)
{
    float c = PersonCoverage(uv);
    if (abs(expansion) <= 0.01)
    {
        return c;
    }
    float2 r = abs(expansion) * inputSize.zw;
    float a = PersonCoverage(uv + float2(r.x, 0.0));
    float b = PersonCoverage(uv - float2(r.x, 0.0));
    float d = PersonCoverage(uv + float2(0.0, r.y));
    float e = PersonCoverage(uv - float2(0.0, r.y));
    return expansion > 0.0 ? max(c, max(max(a, b), max(d, e))) : min(c, min(min(a, b), min(d, e)));
}

float GuidedPersonCoverage(float2 uv, float3 color, float expansion)
{
    float2 texel = uv * auxiliarySizes[0].xy - 0.5;
    float2 f = frac(texel);
    float2 topLeft = (floor(texel) + 0.5) * auxiliarySizes[0].zw;
    float total = 0.0;
    float weights = 0.0;
    [unroll]
    for (int corner = 0; corner < 4; ++corner)
    {
        float2 offset = float2(corner % 2, corner / 2);
        float2 p = saturate(topLeft + offset * auxiliarySizes[0].zw);
        float2 spatial = lerp(1.0 - f, f, offset);
        float3 d = Unpremultiply(SampleInput(p)) - color;
        float w = spatial.x * spatial.y / (1.0 + 32.0 * dot(d, d));
        total += w * ExpandedPersonCoverage(p, expansion);
        weights += w;
    }
    return total / max(weights, 0.00001);
}

float4 ApplyEffect(float2 uv)
{
    float4 source = SampleInput(uv);
    if (auxiliarySizes[0].x <= 0.0 || source.a <= 0.0)
    {
        return source;
    }
    float quality = effectParameters[0].x;
    float refinement = effectParameters[1].x * 0.01;
    float expansion = effectParameters[4].x;
    float coverage = ExpandedPersonCoverage(uv, expansion);
    if ((quality < 0.5 || quality > 1.5) && refinement > 0.0 && coverage > 0.02 && coverage < 0.98)
    {
        float guide = refinement * (quality >= 2.5 ? 1.0 : 0.60);
        coverage = lerp(coverage, GuidedPersonCoverage(uv, Unpremultiply(source), expansion), guide);
    }
    float edge = lerp(0.28, 0.065, refinement);
    float alpha = smoothstep(0.5 - edge, 0.5 + edge, coverage);
    float featherPixels = min(24.0, min(inputSize.x, inputSize.y) * 0.025) * effectParameters[2].x * 0.01;
    if (featherPixels > 0.05)
    {
        float2 r = featherPixels * inputSize.zw;
        float4 axial = float4(ExpandedPersonCoverage(uv + float2(r.x, 0.0), expansion),
                              ExpandedPersonCoverage(uv - float2(r.x, 0.0), expansion),
                              ExpandedPersonCoverage(uv + float2(0.0, r.y), expansion),
                              ExpandedPersonCoverage(uv - float2(0.0, r.y), expansion));
        axial = smoothstep(0.5 - edge, 0.5 + edge, axial);
        float4 difference = abs(axial - alpha);
        if (max(max(difference.x, difference.y), max(difference.z, difference.w)) > 0.005)
        {
            float2 inner = r * 0.40;
            float4 diagonal = float4(ExpandedPersonCoverage(uv + inner, expansion),
                                     ExpandedPersonCoverage(uv - inner, expansion),
                                     ExpandedPersonCoverage(uv + float2(inner.x, -inner.y), expansion),
                                     ExpandedPersonCoverage(uv + float2(-inner.x, inner.y), expansion));
            diagonal = smoothstep(0.5 - edge, 0.5 + edge, diagonal);
            alpha = 0.28 * alpha + 0.08 * dot(axial, 1.0) + 0.10 * dot(diagonal, 1.0);
        }
    }
    return source * alpha;
}
)";
}

} // namespace Orvex::ShaderFilters::SelfieSegmentation
