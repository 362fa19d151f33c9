// Camera capture through the coordinator, on the real camera library's synthetic
// cameras:
// - a 1920x1080 MJPEG camera at 1,000 frames a second through the library, the
//   compressed-frame callback, the packet decoder and a counting sink, against the
//   ffmpeg program decoding the same frames on one thread into the null muxer. Both
//   report milliseconds per frame; the coordinator also its ratio to the program.
// - a YUYV camera with three subscribers: heap allocations on the delivering thread
//   per frame handed to the sinks.

#include "foundation/platform/ApplicationFolders.h"
#include "foundation/process/ChildProcess.h"
#include "runtime/media/capture/camera/CameraCaptureCoordinator.h"

#include <benchmark/benchmark.h>

#include <vulkan/vulkan.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

// The replaced global operators below pair malloc with free; GCC takes the pairing of a
// replaced operator new with free for a mismatch once they are inlined.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace
{

// Measures camera delivery in two ways: time per decoded frame, and heap allocations per frame
// through a replaced operator new that counts for each thread. MadeFrames supplies the same JPEG
// pictures to the ffmpeg program and to the synthetic camera. UseCameras describes the cameras,
// and has to run before a coordinator loads the library. The coordinator then delivers to
// CountingSink, whose counters the benchmark thread polls through WaitForFrames. The ffmpeg
// benchmark runs first and leaves its time per frame in a global for the coordinator's ratio.
thread_local std::uint64_t threadAllocations = 0;

} // namespace

// The standard array and nothrow forms forward to this one by default, so they are counted as
// well. Direct calls to malloc, as C libraries make them, are not.
void* operator new(std::size_t size)
{
    ++threadAllocations;
    // malloc(0) may return null, which would look like a failure here, while operator new has to
    // return a real pointer even for size 0. One byte is asked for instead.
    if (void* memory = std::malloc(size == 0 ? 1 : size))
    {
        return memory;
    }
    throw std::bad_alloc();
}

void operator delete(void* memory) noexcept
{
    std::free(memory);
}

// The compiler may call this sized form instead of the plain one, so both must release with free
// to match the malloc above.
void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}

namespace
{

namespace fs = std::filesystem;
namespace Process = Orvex::Platform::Process;
using namespace Orvex::Native::Media::Capture::Camera;
using Clock = std::chrono::steady_clock;

// The program's stream holds 30 x 10 = 300 pictures, as many as kMeasuredFrames asks of the
// coordinator in each iteration.
constexpr int kDistinctFrames = 30;
constexpr int kPeerRepeats = 10;
constexpr std::size_t kMeasuredFrames = 300;

fs::path PayloadRoot()
{
    return Orvex::Platform::Foundation::ResolveRuntimePayloadRoot();
}

bool RunFfmpeg(const std::vector<std::wstring>& arguments)
{
    Process::ProcessRunRequest request;
    request.executable = PayloadRoot() / "Tools" / "ffmpeg" / "ffmpeg";
    request.workingDirectory = PayloadRoot();
    request.arguments = arguments;
    const Process::ProcessRunResult result = Process::Run(request);
    // Both tests are needed: a run can end without completing, and a completed one can still
    // report an error through its exit code.
    return result.status == Process::ProcessRunStatus::Completed && result.exitCode == 0;
}

// The frames, made once beside the benchmark: the distinct JPEG files the synthetic
// camera serves in turn, and one MJPEG stream of them repeated for the program.
struct Frames
{
    fs::path folder;
    std::vector<fs::path> files;
    fs::path stream;
};

const Frames& MadeFrames()
{
    // Runs once per process. If it throws, the static stays uninitialised and the next call tries
    // again.
    static const Frames frames = []
    {
        Frames made;
        made.folder = PayloadRoot() / "bench-camera-frames";
        fs::create_directories(made.folder);
        for (int i = 1; i <= kDistinctFrames; ++i)
        {
            // The names count from 1 because ffmpeg's frame%d.jpg pattern does: frame1.jpg to
            // frame30.jpg.
            made.files.push_back(made.folder / ("frame" + std::to_string(i) + ".jpg"));
        }
        // The last picture stands for the whole set, so later runs reuse the files on disk. After
        // changing the picture size or quality, delete the folder, or the old pictures stay in
        // use. Raising kDistinctFrames makes them anew, since the new last file is missing, and -y
        // allows overwriting the others.
        if (!fs::exists(made.files.back()) &&
            !RunFfmpeg({L"-y", L"-hide_banner", L"-loglevel", L"error", L"-nostdin", L"-f", L"lavfi", L"-i",
                        L"testsrc2=size=1920x1080:rate=30", L"-frames:v", std::to_wstring(kDistinctFrames), L"-c:v",
                        L"mjpeg", L"-q:v", L"4", L"-f", L"image2", (made.folder / "frame%d.jpg").wstring()}))
        {
            throw std::runtime_error("the benchmark frames could not be made");
        }
        // Written afresh in each process. JPEG files placed end to end form a raw MJPEG stream,
        // which the program reads with -f mjpeg.
        made.stream = made.folder / "frames.mjpeg";
        std::ofstream stream(made.stream, std::ios::binary | std::ios::trunc);
        for (int repeat = 0; repeat < kPeerRepeats; ++repeat)
        {
            for (const fs::path& file : made.files)
            {
                std::ifstream input(file, std::ios::binary);
                stream << input.rdbuf();
            }
        }
        return made;
    }();
    return frames;
}

// The renderer's device as the camera library receives it, on whatever Vulkan driver
// the machine has (lavapipe on the build machines). Made once and kept.
Orvex::Native::Core::GpuContextLease Lease()
{
    // Allocated once and never freed, so the handles and the address of interop stay valid for
    // each lease until the process ends.
    struct Context
    {
        VkInstance instance = VK_NULL_HANDLE;
        VkPhysicalDevice physical = VK_NULL_HANDLE;
        VkDevice device = VK_NULL_HANDLE;
        VkQueue queue = VK_NULL_HANDLE;
        std::uint64_t registryId = 1;
        OrvexNativeGpuVulkanInterop interop{};
    };
    static const Context* context = []
    {
        auto* made = new Context();
        VkApplicationInfo application{};
        application.sType = VK_STRUCTURE_TYPE_APPLICATION_INFO;
        // Version 1.1 is what makes vkGetPhysicalDeviceProperties2 and the device id structure
        // below available without extensions.
        application.apiVersion = VK_API_VERSION_1_1;
        VkInstanceCreateInfo instanceInfo{};
        instanceInfo.sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO;
        instanceInfo.pApplicationInfo = &application;
        // Room for one device only, so the first one listed is used. When there are more, Vulkan
        // answers VK_INCOMPLETE, a positive code, which is why only negative results count as
        // errors. A machine with no device leaves count at 0.
        std::uint32_t count = 1;
        if (vkCreateInstance(&instanceInfo, nullptr, &made->instance) != VK_SUCCESS ||
            vkEnumeratePhysicalDevices(made->instance, &count, &made->physical) < 0 || count == 0)
        {
            throw std::runtime_error("no Vulkan device");
        }
        VkPhysicalDeviceIDProperties identity{};
        identity.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_ID_PROPERTIES;
        VkPhysicalDeviceProperties2 properties{};
        properties.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2;
        properties.pNext = &identity;
        vkGetPhysicalDeviceProperties2(made->physical, &properties);
        // Takes the first 8 of the UUID's 16 bytes as the id. The next line turns 0 into 1, so the
        // id is never zero.
        std::memcpy(&made->registryId, identity.deviceUUID, sizeof(made->registryId));
        made->registryId = made->registryId != 0 ? made->registryId : 1;
        const float priority = 1.0f;
        // The family index stays at its zero default, so the one queue comes from family 0, and
        // the vkGetDeviceQueue call below has to ask for family 0, index 0.
        VkDeviceQueueCreateInfo queueInfo{};
        queueInfo.sType = VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO;
        queueInfo.queueCount = 1;
        queueInfo.pQueuePriorities = &priority;
        VkDeviceCreateInfo deviceInfo{};
        deviceInfo.sType = VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO;
        deviceInfo.queueCreateInfoCount = 1;
        deviceInfo.pQueueCreateInfos = &queueInfo;
        if (vkCreateDevice(made->physical, &deviceInfo, nullptr, &made->device) != VK_SUCCESS)
        {
            throw std::runtime_error("vkCreateDevice failed");
        }
        vkGetDeviceQueue(made->device, 0, 0, &made->queue);
        made->interop.size = sizeof(OrvexNativeGpuVulkanInterop);
        made->interop.getInstanceProcAddr = reinterpret_cast<OrvexGpuGetInstanceProcAddr>(&vkGetInstanceProcAddr);
        return made;
    }();
    // Each call builds a new record around the same device, so all subscriptions share one Vulkan
    // device.
    Orvex::Native::Core::GpuContextLease lease;
    OrvexNativeGpuContext& record = lease.context;
    record.size = sizeof(OrvexNativeGpuContext);
    record.backend = ORVEX_GPU_BACKEND_VULKAN;
    record.instance = context->instance;
    record.physicalDevice = context->physical;
    record.device = context->device;
    record.commandQueue = context->queue;
    record.adapter.size = sizeof(OrvexGpuDeviceIdentity);
    record.adapter.backend = ORVEX_GPU_BACKEND_VULKAN;
    record.adapter.registryId = context->registryId;
    record.adapterToken = 1;
    record.contextValue = ORVEX_NATIVE_GPU_CONTEXT_VALUE;
    record.interop = &context->interop;
    record.capabilities = ORVEX_NATIVE_GPU_CONTEXT_RENDERER_CAPABILITIES;
    // A placeholder owner: releasing it destroys nothing, as the context is never torn down.
    lease.deviceOwner = std::make_shared<int>(0);
    return lease;
}

// Counts what reaches it, and the allocations its delivering thread made between its
// first counted frame and its latest.
class CountingSink : public Orvex::Native::Runtime::Av::IRuntimeVideoSink
{
public:
    OrvexRuntimeQueueAdmission SubmitVideoFrame(const OrvexRuntimeVideoFrameView& frame,
                                                const Orvex::Native::Core::MediaFrameOrigin*) override
    {
        // Frames with this flag bit set are left out of both the frame count and the allocation
        // marks.
        if ((frame.presentationFlags & 0x20u) == 0)
        {
            // fetch_add returns the old value, so seen counts from 1 and the first mark is taken
            // on frame 10.
            const std::uint64_t seen = frames.fetch_add(1) + 1;
            if (seen == kWarmUpFrames)
            {
                // The counter belongs to the thread running this method, so the two marks can be
                // subtracted only if one thread delivers all frames of the sink. Marks of 5000 at
                // frame 10 and 5030 at frame 20 mean 3 allocations per frame.
                firstAllocations = threadAllocations;
            }
            lastAllocations = threadAllocations;
        }
        return 0;
    }
    OrvexRuntimeQueueAdmission
    SubmitGpuTextureFrame(const OrvexRuntimeGpuTextureFrameView&, const Orvex::Native::Core::MediaFrameOrigin*,
                          std::shared_ptr<void>,
                          std::shared_ptr<const Orvex::Native::Runtime::Av::VideoFrameLayout>) override
    {
        // Texture frames count towards WaitForFrames but leave the allocation marks untouched, as
        // in the borrowed form below.
        frames.fetch_add(1);
        return 0;
    }
    OrvexRuntimeQueueAdmission
    SubmitBorrowedGpuTextureFrame(const OrvexRuntimeGpuTextureFrameView&, const Orvex::Native::Core::MediaFrameOrigin*,
                                  const Orvex::Native::Runtime::Av::GpuFrameRegion&,
                                  std::shared_ptr<const Orvex::Native::Runtime::Av::VideoFrameLayout>) override
    {
        frames.fetch_add(1);
        return 0;
    }

    static constexpr std::uint64_t kWarmUpFrames = 10;
    // Atomic because the delivering thread writes these while the benchmark thread reads them.
    std::atomic<std::uint64_t> frames{0};
    std::atomic<std::uint64_t> firstAllocations{0};
    std::atomic<std::uint64_t> lastAllocations{0};
};

// Names a JSON file of synthetic cameras for the library.
void UseCameras(const std::string& json)
{
    const fs::path file = PayloadRoot() / "bench-camera-devices.json";
    // The file is closed at the end of this statement, before the variable names it. Both camera
    // benchmarks use the same file and variable, so each call replaces the cameras of the one
    // before.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << json;
    ::setenv("ORVEX_CAMERA_SYNTHETIC_DEVICES", file.c_str(), 1);
}

// The count is the sink's total since it was made, not a number of further frames, so a caller
// waiting for more has to add what it has already seen. Gives up after 120 seconds.
bool WaitForFrames(const CountingSink& sink, std::uint64_t count)
{
    const auto deadline = Clock::now() + std::chrono::seconds(120);
    while (sink.frames.load() < count)
    {
        if (Clock::now() > deadline)
        {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

// Stays 0 when the ffmpeg benchmark did not run or failed, and the ratio is then left out.
double programMillisecondsPerFrame = 0.0;

void FfmpegCommandSingleThread(benchmark::State& state)
{
    const Frames& frames = MadeFrames();
    double total = 0.0;
    for (auto _ : state)
    {
        const auto start = Clock::now();
        // The thread limit is given twice because ffmpeg applies options to the file that follows:
        // the first one limits the decoder, the second the output side.
        if (!RunFfmpeg({L"-hide_banner", L"-loglevel", L"error", L"-nostdin", L"-threads", L"1", L"-f", L"mjpeg", L"-i",
                        frames.stream.wstring(), L"-threads", L"1", L"-f", L"null", L"-"}))
        {
            state.SkipWithError("ffmpeg failed");
            return;
        }
        // Includes starting the process, which is spread over the 300 frames of a run.
        total += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    }
    // Three runs of 1500 ms each give 4500 / (300 x 3) = 5 ms per frame.
    programMillisecondsPerFrame =
        total / (static_cast<double>(kDistinctFrames * kPeerRepeats) * static_cast<double>(state.iterations()));
    state.counters["ms_per_frame"] = programMillisecondsPerFrame;
}

void CoordinatorMjpegCamera(benchmark::State& state)
{
    const Frames& frames = MadeFrames();
    std::string list;
    for (const fs::path& file : frames.files)
    {
        // Builds the inside of a JSON array: the first path gets only an opening quote, later ones
        // a comma before it.
        list += (list.empty() ? "\"" : ", \"") + file.string() + "\"";
    }
    UseCameras(R"([{"node": "/dev/video0", "card": "Bench", "bus": "usb-bench", "formats": [{"fourcc": "MJPG",
        "width": 1920, "height": 1080, "intervals": [[1, 1000]], "frames": [)" +
               list + "]}]}]");
    CameraSourceSettings settings;
    // Made of the bus and card names in the JSON above, so the three strings must be changed
    // together.
    settings.deviceId = L"v4l2:usb-bench:Bench";
    double total = 0.0;
    std::uint64_t measured = 0;
    for (auto _ : state)
    {
        CameraCaptureCoordinator coordinator(nullptr);
        if (coordinator.PrepareRuntime(PayloadRoot() / "Orvex.Camera.Native.so").Failed())
        {
            state.SkipWithError("the camera library did not load");
            return;
        }
        CountingSink sink;
        const CameraCaptureProfile profile = BuildCaptureProfile(settings, Lease());
        auto subscription = std::make_shared<CameraCaptureSubscription>(L"bench", &sink, nullptr, settings, profile);
        OrvexCameraNativeCapability format{};
        // Waiting for ten frames keeps opening the camera and its first deliveries out of the
        // measured time.
        if (coordinator.Subscribe(subscription, profile, format).Failed() || !WaitForFrames(sink, 10))
        {
            state.SkipWithError("the camera did not deliver");
            return;
        }
        // Frames keep arriving between the wait and this line, so the starting count is read and
        // not assumed to be 10.
        const std::uint64_t before = sink.frames.load();
        const auto start = Clock::now();
        if (!WaitForFrames(sink, before + kMeasuredFrames))
        {
            state.SkipWithError("the camera stopped delivering");
            return;
        }
        total += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        // Uses the real difference, since frames can arrive between polls: from 12 to 315 counts
        // 303 frames and not 300.
        measured += sink.frames.load() - before;
        // The subscription was given the plain address of a local sink, so it has to be dropped
        // before the sink goes out of scope at the end of this iteration.
        coordinator.Unsubscribe(subscription);
    }
    const double perFrame = total / static_cast<double>(measured);
    state.counters["ms_per_frame"] = perFrame;
    if (programMillisecondsPerFrame > 0.0)
    {
        // Below 1 means the coordinator needs less time per frame than the program: 4 ms against 5
        // ms gives 0.8.
        state.counters["ratio_to_ffmpeg"] = perFrame / programMillisecondsPerFrame;
    }
}

void CoordinatorYuyvFanOut(benchmark::State& state)
{
    UseCameras(R"([{"node": "/dev/video0", "card": "Fan", "bus": "usb-fan", "formats": [{"fourcc": "YUYV",
        "width": 1280, "height": 720, "intervals": [[1, 1000]]}]}])");
    CameraSourceSettings settings;
    // Has to match the bus and card in the JSON above. All three subscriptions use it and so name
    // the same camera.
    settings.deviceId = L"v4l2:usb-fan:Fan";
    double allocationsPerFrame = 0.0;
    for (auto _ : state)
    {
        CameraCaptureCoordinator coordinator(nullptr);
        if (coordinator.PrepareRuntime(PayloadRoot() / "Orvex.Camera.Native.so").Failed())
        {
            state.SkipWithError("the camera library did not load");
            return;
        }
        // Declared before the subscriptions, which hold their addresses, and so destroyed after
        // them.
        CountingSink sinks[3];
        std::vector<std::shared_ptr<CameraCaptureSubscription>> subscriptions;
        for (CountingSink& sink : sinks)
        {
            const CameraCaptureProfile profile = BuildCaptureProfile(settings, Lease());
            subscriptions.push_back(
                std::make_shared<CameraCaptureSubscription>(L"bench", &sink, nullptr, settings, profile));
            OrvexCameraNativeCapability format{};
            if (coordinator.Subscribe(subscriptions.back(), profile, format).Failed())
            {
                state.SkipWithError("the camera did not open");
                return;
            }
        }
        // The first sink's frames are counted on the delivering thread after warm-up.
        if (!WaitForFrames(sinks[0], CountingSink::kWarmUpFrames + kMeasuredFrames))
        {
            state.SkipWithError("the camera did not deliver");
            return;
        }
        // The first mark was taken on frame 10, so only later frames are divided by: 310 counted
        // frames leave 300.
        const std::uint64_t frames = sinks[0].frames.load() - CountingSink::kWarmUpFrames;
        // Only the first sink's marks are read. Allocations made on its delivering thread between
        // two of its frames are included whichever subscriber they served, so 900 over 300 frames
        // gives 3 for the whole fan-out.
        allocationsPerFrame = static_cast<double>(sinks[0].lastAllocations.load() - sinks[0].firstAllocations.load()) /
                              static_cast<double>(frames);
        for (auto& subscription : subscriptions)
        {
            coordinator.Unsubscribe(subscription);
        }
    }
    state.counters["allocations_per_frame"] = allocationsPerFrame;
}

// Registered first so that its result is there for the coordinator's ratio. Real time is used
// because the work happens in a child process or on other threads, which the benchmark thread's
// CPU time would not show.
BENCHMARK(FfmpegCommandSingleThread)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(CoordinatorMjpegCamera)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(CoordinatorYuyvFanOut)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace
