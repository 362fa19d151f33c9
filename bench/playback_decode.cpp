// Time from activation to the first video frame of an SRT input that calls an ffmpeg
// listener on loopback: with FFmpeg's default probing, and with the probing shortened
// through the source's extra options. A figure, not a race; it shows what the extra
// options buy.

#include "foundation/platform/ApplicationFolders.h"
#include "runtime/media/sources/NetworkInputSourceProviderInstance.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace
{

using namespace Orvex::Native;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

fs::path Program()
{
    return Orvex::Platform::Foundation::ResolveRuntimePayloadRoot() / "Tools" / "ffmpeg" / "ffmpeg";
}

int FreeUdpPort()
{
    const int socketFd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    socklen_t length = sizeof(address);
    ::getsockname(socketFd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(socketFd);
    return ntohs(address.sin_port);
}

// An ffmpeg SRT listener sending a live 720p30 test pattern until it is killed.
class Sender
{
public:
    explicit Sender(int port)
    {
        const std::string program = Program().string();
        std::vector<std::string> arguments = {program,
                                              "-hide_banner",
                                              "-loglevel",
                                              "error",
                                              "-nostdin",
                                              "-re",
                                              "-f",
                                              "lavfi",
                                              "-i",
                                              "testsrc2=size=1280x720:rate=30",
                                              "-f",
                                              "lavfi",
                                              "-i",
                                              "sine=frequency=440:sample_rate=48000",
                                              "-c:v",
                                              "libx264",
                                              "-preset",
                                              "ultrafast",
                                              "-tune",
                                              "zerolatency",
                                              "-g",
                                              "30",
                                              "-pix_fmt",
                                              "yuv420p",
                                              "-c:a",
                                              "aac",
                                              "-f",
                                              "mpegts",
                                              "srt://127.0.0.1:" + std::to_string(port) + "?mode=listener"};
        std::vector<char*> argv;
        for (std::string& argument : arguments)
        {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        if (::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        if (pid_ < 0)
        {
            throw std::runtime_error("the ffmpeg sender could not start");
        }
    }
    ~Sender()
    {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }

private:
    pid_t pid_ = -1;
};

class FirstFrameSink final : public Runtime::Av::IRuntimeVideoSink
{
public:
    OrvexRuntimeQueueAdmission SubmitVideoFrame(const OrvexRuntimeVideoFrameView&,
                                                const Core::MediaFrameOrigin*) override
    {
        return Arrived();
    }
    OrvexRuntimeQueueAdmission SubmitGpuTextureFrame(const OrvexRuntimeGpuTextureFrameView&,
                                                     const Core::MediaFrameOrigin*, std::shared_ptr<void>,
                                                     std::shared_ptr<const Runtime::Av::VideoFrameLayout>) override
    {
        return Arrived();
    }
    OrvexRuntimeQueueAdmission
    SubmitBorrowedGpuTextureFrame(const OrvexRuntimeGpuTextureFrameView&, const Core::MediaFrameOrigin*,
                                  const Runtime::Av::GpuFrameRegion&,
                                  std::shared_ptr<const Runtime::Av::VideoFrameLayout>) override
    {
        return Arrived();
    }
    bool Wait(std::chrono::seconds bound)
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, bound, [&] { return arrived_; });
    }

private:
    OrvexRuntimeQueueAdmission Arrived()
    {
        std::lock_guard lock(mutex_);
        arrived_ = true;
        changed_.notify_all();
        return ORVEX_RUNTIME_QUEUE_ADMITTED;
    }
    std::mutex mutex_;
    std::condition_variable changed_;
    bool arrived_ = false;
};

Runtime::Providers::SourceProviderSetting Setting(std::wstring key, std::wstring text)
{
    Runtime::Providers::SourceProviderSetting setting;
    setting.key = std::move(key);
    setting.kind = Runtime::Providers::SourceProviderSettingKind::Text;
    setting.textValue = std::move(text);
    return setting;
}

Runtime::Providers::SourceProviderSetting Setting(std::wstring key, std::int64_t value)
{
    Runtime::Providers::SourceProviderSetting setting;
    setting.key = std::move(key);
    setting.kind = Runtime::Providers::SourceProviderSettingKind::Int64;
    setting.intValue = value;
    return setting;
}

void SrtFirstFrame(benchmark::State& state, const wchar_t* extraArgs)
{
    double totalMilliseconds = 0.0;
    for (auto _ : state)
    {
        const int port = FreeUdpPort();
        Sender sender(port);
        // Let the listener come up so the figure is the source's own connect and probe.
        std::this_thread::sleep_for(500ms);
        Runtime::Providers::SourceProviderCreateContext context;
        context.source.id = L"bench-srt";
        context.source.provider_key = L"SrtInput";
        context.source.source_type_value = 32;
        context.settings = {Setting(L"port", port), Setting(L"extraArgs", extraArgs)};
        Media::Sources::NetworkInputSourceProviderInstance instance(context, Media::Sources::NetworkInputProtocol::Srt);
        FirstFrameSink sink;
        instance.AttachVideoSink(sink);
        if (instance.Show().Failed())
        {
            state.SkipWithError("the SRT input could not be shown");
            return;
        }
        const auto start = std::chrono::steady_clock::now();
        if (instance.Activate().Failed() || !sink.Wait(60s))
        {
            state.SkipWithError("no video frame arrived");
            return;
        }
        totalMilliseconds +=
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        instance.Destroy();
    }
    state.counters["srt_first_frame_ms"] = totalMilliseconds / static_cast<double>(state.iterations());
}

BENCHMARK_CAPTURE(SrtFirstFrame, default_probing, L"")->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(SrtFirstFrame, short_probing, L"-analyzeduration 500000 -probesize 500000")
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
