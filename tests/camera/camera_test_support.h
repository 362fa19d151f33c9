/*
 * Lets a test drive the camera library without hardware by writing a JSON device list and pointing
 * an environment variable at it. A test fills a request with the shared Vulkan handles, lets a
 * collector put its callbacks into it and opens a session with the result. Frames then arrive on
 * the library's capture thread, where the collector copies them under a mutex, while the test
 * thread waits on a condition variable or polls the session's diagnostics. The request carries raw
 * pointers to the collector and to the Vulkan context, so both must outlive the capture.
 */
#pragma once

// Shared pieces of the camera library tests: a Vulkan context on lavapipe in the
// form the renderer lends it, synthetic device files, ffmpeg-made JPEG frames, and a
// collector for the frames a session hands out.

#include "orvex/camera/camera.h"

#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <vulkan/vulkan.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Orvex::Tests::Camera
{

namespace fs = std::filesystem;

// Null reads as an empty string. Other text must end with a zero character, as its length is found
// by scanning for one.
inline std::u16string Text(const char16_t* text)
{
    return text != nullptr ? std::u16string(text) : std::u16string();
}

// Widens each char by itself, which is right for ASCII but not for multi-byte text.
inline std::u16string Utf16(const std::string& ascii)
{
    return std::u16string(ascii.begin(), ascii.end());
}

// The renderer's Vulkan device as the camera library receives it. Built once per
// process on lavapipe and never destroyed: destroying the last instance unloads the
// driver while the sanitizers still look at it.
struct VulkanContext
{
    VkInstance instance = VK_NULL_HANDLE;
    VkPhysicalDevice physicalDevice = VK_NULL_HANDLE;
    VkDevice device = VK_NULL_HANDLE;
    VkQueue queue = VK_NULL_HANDLE;
    // The first eight bytes of the device UUID, or 1 when those are zero.
    std::uint64_t registryId = 0;
    OrvexNativeGpuVulkanInterop interop{};
    // Empty when each step succeeded. Otherwise it names the step that failed, and the handles of
    // later steps stay null.
    std::string failure;
};

// The static is initialised by a lambda that runs once, even when several threads call at the same
// time. A failure is kept as well and is not tried again, so every later caller sees the same
// message.
inline const VulkanContext& SharedVulkanContext()
{
    static const VulkanContext* context = []
    {
        auto* made = new VulkanContext();
        // The Vulkan loader reads these variables when it looks for drivers, so they have to be
        // set before vkCreateInstance. Both names are set because older loaders know just
        // VK_ICD_FILENAMES. Where the file does not exist, the loader makes its own choice.
        const char* lavapipe = "/usr/share/vulkan/icd.d/lvp_icd.x86_64.json";
        if (fs::exists(lavapipe))
        {
            ::setenv("VK_DRIVER_FILES", lavapipe, 1);
            ::setenv("VK_ICD_FILENAMES", lavapipe, 1);
        }
        VkApplicationInfo application{};
        application.sType = VK_STRUCTURE_TYPE_APPLICATION_INFO;
        // Version 1.1 is needed because vkGetPhysicalDeviceProperties2, called below, became core
        // there.
        application.apiVersion = VK_API_VERSION_1_1;
        VkInstanceCreateInfo instanceInfo{};
        instanceInfo.sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO;
        instanceInfo.pApplicationInfo = &application;
        if (vkCreateInstance(&instanceInfo, nullptr, &made->instance) != VK_SUCCESS)
        {
            made->failure = "vkCreateInstance failed";
            return made;
        }
        // There is room for one device. If more exist, the call returns VK_INCOMPLETE, which is
        // positive, so the test for a negative result accepts the first device and rejects real
        // errors.
        std::uint32_t count = 1;
        if (vkEnumeratePhysicalDevices(made->instance, &count, &made->physicalDevice) < 0 || count == 0)
        {
            made->failure = "no Vulkan physical device";
            return made;
        }
        VkPhysicalDeviceIDProperties identity{};
        identity.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_ID_PROPERTIES;
        VkPhysicalDeviceProperties2 properties{};
        properties.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2;
        // Chaining the identity structure makes the properties call fill in the device UUID.
        properties.pNext = &identity;
        vkGetPhysicalDeviceProperties2(made->physicalDevice, &properties);
        std::memcpy(&made->registryId, identity.deviceUUID, sizeof(made->registryId));
        if (made->registryId == 0)
        {
            made->registryId = 1;
        }
        // The queue description keeps a pointer to this value, so it must live until
        // vkCreateDevice has returned.
        const float priority = 1.0f;
        VkDeviceQueueCreateInfo queueInfo{};
        queueInfo.sType = VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO;
        // Family 0 is used here, in vkGetDeviceQueue and in the interop record. The three have to
        // agree, or the queue handed out would not belong to the family reported with it.
        queueInfo.queueFamilyIndex = 0;
        queueInfo.queueCount = 1;
        queueInfo.pQueuePriorities = &priority;
        VkDeviceCreateInfo deviceInfo{};
        deviceInfo.sType = VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO;
        deviceInfo.queueCreateInfoCount = 1;
        deviceInfo.pQueueCreateInfos = &queueInfo;
        if (vkCreateDevice(made->physicalDevice, &deviceInfo, nullptr, &made->device) != VK_SUCCESS)
        {
            made->failure = "vkCreateDevice failed";
            return made;
        }
        vkGetDeviceQueue(made->device, 0, 0, &made->queue);
        made->interop.size = sizeof(OrvexNativeGpuVulkanInterop);
        made->interop.queueFamilyIndex = 0;
        // Gives the receiver the loader's lookup function, through which it can find further
        // Vulkan functions.
        made->interop.getInstanceProcAddr = reinterpret_cast<OrvexGpuGetInstanceProcAddr>(&vkGetInstanceProcAddr);
        return made;
    }();
    return *context;
}

// Returns a fresh value each time, with handles that belong to the shared context. The interop
// pointer stays valid in copies because that context is never freed.
inline OrvexNativeGpuContext GpuContext()
{
    const VulkanContext& vulkan = SharedVulkanContext();
    OrvexNativeGpuContext context{};
    context.size = sizeof(OrvexNativeGpuContext);
    context.backend = ORVEX_GPU_BACKEND_VULKAN;
    context.instance = vulkan.instance;
    context.physicalDevice = vulkan.physicalDevice;
    context.device = vulkan.device;
    context.commandQueue = vulkan.queue;
    context.adapter.size = sizeof(OrvexGpuDeviceIdentity);
    context.adapter.backend = ORVEX_GPU_BACKEND_VULKAN;
    context.adapter.registryId = vulkan.registryId;
    context.adapterToken = 1;
    context.contextValue = ORVEX_NATIVE_GPU_CONTEXT_VALUE;
    context.interop = &vulkan.interop;
    context.capabilities = ORVEX_NATIVE_GPU_CONTEXT_RENDERER_CAPABILITIES;
    return context;
}

// A valid request for any format at any size up to 1920.
inline OrvexCameraNativeRequest Request()
{
    // Zero-initialising leaves videoFormat and buffering at 0 and the callbacks null; tests change
    // what they need before opening.
    OrvexCameraNativeRequest request{};
    request.size = sizeof(OrvexCameraNativeRequest);
    request.maxDimension = 1920;
    request.gpuContext = GpuContext();
    return request;
}

inline void WriteFile(const fs::path& path, const std::string& text)
{
    // Opening the stream discards earlier content, and leaving the function closes it, so the text
    // has been written out before a caller goes on.
    std::ofstream stream(path, std::ios::binary);
    stream << text;
}

inline std::vector<std::uint8_t> ReadBytes(const fs::path& path)
{
    std::ifstream stream(path, std::ios::binary);
    // Stream buffer iterators read raw bytes without skipping whitespace. A file that cannot be
    // opened gives an empty vector.
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

// Names a JSON file of synthetic devices for the library, for the life of the object.
class SyntheticDevices
{
public:
    // The file is written before the variable names it. Create this object before opening a
    // session and keep it until the session is gone.
    explicit SyntheticDevices(const std::string& json)
    {
        WriteFile(folder_.Path() / "devices.json", json);
        environment_.Set("ORVEX_CAMERA_SYNTHETIC_DEVICES", (folder_.Path() / "devices.json").string());
    }

    const fs::path& Folder() const noexcept { return folder_.Path(); }

    // `count` JPEG frames of ffmpeg's test pattern, each a file of its own.
    std::vector<fs::path> MakeJpegFrames(int count, const std::string& size)
    {
        // ffmpeg replaces %d with a number counted from 1, and the loop below builds the same
        // names.
        const fs::path pattern = folder_.Path() / "frame%d.jpg";
        const std::string command = "ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=size=" + size +
                                    ":rate=10 -frames:v " + std::to_string(count) + " -c:v mjpeg -f image2 '" +
                                    pattern.string() + "'";
        std::vector<fs::path> frames;
        if (std::system(command.c_str()) != 0)
        {
            // An empty result reports that ffmpeg failed, so callers check the size before using
            // the files.
            return frames;
        }
        for (int i = 1; i <= count; ++i)
        {
            frames.push_back(folder_.Path() / ("frame" + std::to_string(i) + ".jpg"));
        }
        return frames;
    }

    // Writes to the same path, so the environment variable stays correct. It serves lists that
    // name files which have to be made in the folder first.
    void Rewrite(const std::string& json) { WriteFile(folder_.Path() / "devices.json", json); }

private:
    // Declared before the environment so that it is destroyed after it.
    TemporaryFolder folder_;
    ScopedEnvironment environment_;
};

// One frame as a callback saw it, with a copy of its bytes.
struct CapturedFrame
{
    OrvexCameraNativeExternalCpuFrame record{};
    // A copy of its own, so it can be read whatever becomes of the buffer that record.data points
    // to.
    std::vector<std::uint8_t> bytes;
};

// Collects the frames of the CPU and compressed callbacks; the answer and an
// optional hold decide what the callback does.
class FrameCollector
{
public:
    // What the callbacks return: the session counts a frame as delivered for 1 and as dropped for
    // 0.
    std::int32_t answer = 1;

    // Hands out `this` as the user data, so the collector must stay at its address for as long as
    // the session may call back.
    void Install(OrvexCameraNativeRequest& request)
    {
        request.externalCpuFrameCallback = &FrameCollector::OnCpuFrame;
        request.externalCpuFrameUserData = this;
        request.compressedFrameCallback = &FrameCollector::OnCompressedFrame;
        request.compressedFrameUserData = this;
    }

    // Every callback from now on waits until Release.
    void Hold()
    {
        std::lock_guard lock(mutex_);
        holding_ = true;
    }

    void Release()
    {
        std::lock_guard lock(mutex_);
        holding_ = false;
        changed_.notify_all();
    }

    // Waits (bounded, generously) until `count` frames arrived or a callback is held.
    bool WaitForFrames(std::size_t count)
    {
        std::unique_lock lock(mutex_);
        // A held frame counts too, because Take stores it before it waits. On time-out the result
        // is the condition's last value, so false means that fewer than `count` frames came within
        // 20 seconds.
        return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return frames_.size() >= count; });
    }

    // held_ is never lowered, so this tells that some callback has been held, not that one is held
    // now.
    bool WaitUntilHeld()
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return held_ > 0; });
    }

    std::vector<CapturedFrame> Frames()
    {
        std::lock_guard lock(mutex_);
        // Returns a copy made under the lock, which stays unchanged while capture goes on.
        return frames_;
    }

    std::size_t CompressedCalls()
    {
        std::lock_guard lock(mutex_);
        return compressedCalls_;
    }
    std::size_t CpuCalls()
    {
        std::lock_guard lock(mutex_);
        return cpuCalls_;
    }

private:
    // Runs on the library's thread. It copies the bytes before taking the lock, then records the
    // frame, wakes the waiting test and, during a hold, stays inside the callback.
    std::int32_t Take(const OrvexCameraNativeExternalCpuFrame& frame, bool compressed)
    {
        CapturedFrame captured;
        captured.record = frame;
        const auto* bytes = static_cast<const std::uint8_t*>(frame.data);
        captured.bytes.assign(bytes, bytes + frame.dataSize);
        std::unique_lock lock(mutex_);
        (compressed ? compressedCalls_ : cpuCalls_)++;
        frames_.push_back(std::move(captured));
        changed_.notify_all();
        if (holding_)
        {
            ++held_;
            changed_.notify_all();
            // Waiting gives up the mutex, so the test can still call Frames and Release. There is
            // no time limit: the callback returns only after Release.
            changed_.wait(lock, [&] { return !holding_; });
        }
        return answer;
    }

    static std::int32_t OnCpuFrame(void* userData, const OrvexCameraNativeExternalCpuFrame* frame)
    {
        return static_cast<FrameCollector*>(userData)->Take(*frame, false);
    }

    static std::int32_t OnCompressedFrame(void* userData, const OrvexCameraNativeCompressedFrame* frame)
    {
        OrvexCameraNativeExternalCpuFrame copy{};
        // The compressed record is copied into the CPU frame type so that both kinds share Take.
        // This relies on the two structures having the same layout.
        std::memcpy(&copy, frame, sizeof(copy));
        return static_cast<FrameCollector*>(userData)->Take(copy, true);
    }

    std::mutex mutex_;
    // Shared by waits with different conditions, those of the test and that of a held callback.
    // This is why notify_all is used: waking one waiter could pick the wrong one.
    std::condition_variable changed_;
    std::vector<CapturedFrame> frames_;
    std::size_t cpuCalls_ = 0;
    std::size_t compressedCalls_ = 0;
    bool holding_ = false;
    std::size_t held_ = 0;
};

// A created session, destroyed (stopped and closed first) at the end of the scope.
class Session
{
public:
    Session() { EXPECT_EQ(orvex_camera_session_create(&session_), ORVEX_CAMERA_OK); }
    // Destroy must succeed, so a held callback has to be released before the scope ends or the
    // test fails here.
    ~Session()
    {
        if (session_ != nullptr)
        {
            EXPECT_EQ(orvex_camera_session_destroy(session_), ORVEX_CAMERA_OK);
        }
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    OrvexCameraNativeSession* Get() const noexcept { return session_; }
    // Drops the handle without destroying it, for use after a test has destroyed the session
    // itself.
    void Forget() noexcept { session_ = nullptr; }

    // Fails the test if the session is not open, so the state of a closed one has to be read
    // through the library call directly.
    OrvexCameraNativeSessionDiagnostics Diagnostics() const
    {
        OrvexCameraNativeSessionDiagnostics diagnostics{};
        EXPECT_EQ(orvex_camera_session_get_diagnostics(session_, &diagnostics), ORVEX_CAMERA_OK);
        return diagnostics;
    }

    // Polls the diagnostics until the condition holds (bounded, generously).
    bool WaitFor(const std::function<bool(const OrvexCameraNativeSessionDiagnostics&)>& condition) const
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline)
        {
            OrvexCameraNativeSessionDiagnostics diagnostics{};
            // A failed read counts as not yet and is tried again. Conditions should stay true once
            // met, such as a growing counter or a lasting state, because a change shorter than the
            // 5 ms pause can be missed.
            if (orvex_camera_session_get_diagnostics(session_, &diagnostics) == ORVEX_CAMERA_OK &&
                condition(diagnostics))
            {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

private:
    OrvexCameraNativeSession* session_ = nullptr;
};

} // namespace Orvex::Tests::Camera
