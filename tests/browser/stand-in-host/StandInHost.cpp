// A small browser host for the link tests. It reads the endpoint and parent switches,
// connects, checks that the server is its parent, sends Ready and then follows the
// scenario of "--stand-in=":
//   answer        answers every command (the default);
//   steady        also sends frames from two memfd surfaces, each with an audio block;
//   bad-ready     announces itself with another process id;
//   exit-at-start exits with code 3 before it connects, once the file named by
//                 "--stand-in-marker=" exists (the test makes it while the runtime
//                 waits for Ready, so the exit falls inside the start-up);
//   crash         after the first command, sends three frames and dies by SIGKILL;
//   silent        reads commands and never answers them;
//   linger        answers, and keeps running after its connections end;
//   die           sends frames like steady and dies by SIGKILL after the third.
// Without "--stand-in=" the scenario is the first line of "stand-in.scenario" in the
// working directory (the package root), so owners that build their own launch plans
// can pick one. A number in "stand-in.failures" there makes that many starts exit with
// code 3 a moment after they start and before they connect (counting down); the moment
// lets the broker see a host that ran and then exited during start-up, not one that
// never ran. Every start and every command received
// is appended to "stand-in.log" there ("start", "control <kind> <text>").
// "AttachSession" opens one more page session on the endpoint its arguments name. The
// process ends when its last session ends (except for "linger").

#include "browser-common/BrowserIpcTransport.h"
#include "foundation/json/Json.h"
#include "foundation/network/LocalIpc.h"
#include "foundation/text/TextEncoding.h"
#include "platform-linux/gpu/GpuSurface.h"

#include <unistd.h>

#include <atomic>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{

using namespace Orvex::Native::Browser;
namespace Ipc = Orvex::Platform::Foundation;

std::string g_scenario = "answer";
std::mutex g_sessionsMutex;
std::condition_variable g_sessionsChanged;
int g_sessions = 0;
std::mutex g_logMutex;

void Log(const std::string& line)
{
    std::lock_guard lock(g_logMutex);
    std::ofstream("stand-in.log", std::ios::app) << line << '\n';
}

struct Switches
{
    std::wstring endpoint;
    std::uint32_t parent = 0;
};

constexpr std::string_view kEndpointSwitch = "--orvex-browser-ipc-endpoint=";
constexpr std::string_view kParentSwitch = "--orvex-browser-parent-pid=";

void ReadSwitch(std::string_view argument, Switches& switches)
{
    if (argument.starts_with(kEndpointSwitch))
    {
        Orvex::Native::Core::Text::TryUtf8ToWide(argument.substr(kEndpointSwitch.size()), switches.endpoint);
    }
    else if (argument.starts_with(kParentSwitch))
    {
        const std::string_view digits = argument.substr(kParentSwitch.size());
        std::from_chars(digits.data(), digits.data() + digits.size(), switches.parent);
    }
}

class Session
{
public:
    explicit Session(Switches switches) : switches_(std::move(switches)) {}

    void Run()
    {
        if (!Ipc::ConnectLocalIpc(switches_.endpoint, 20000, connection_).succeeded)
        {
            return;
        }
        std::int32_t peer = 0;
        if (!Ipc::QueryLocalIpcPeerProcessId(connection_, peer).succeeded ||
            static_cast<std::uint32_t>(peer) != switches_.parent)
        {
            Ipc::CloseLocalIpcConnection(connection_);
            return;
        }
        BrowserIpcReadyPayload ready;
        ready.hostProcessId = static_cast<std::uint32_t>(getpid()) + (g_scenario == "bad-ready" ? 1 : 0);
        ready.width = 64;
        ready.height = 64;
        ready.frameRate = 30;
        ready.capabilities = kBrowserIpcHostCapabilities;
        std::vector<std::uint8_t> bytes;
        AppendRecord(bytes, ready);
        Write(BrowserIpcMessageType::Ready, bytes, 1);

        std::thread frames;
        if (g_scenario == "steady" || g_scenario == "crash" || g_scenario == "die")
        {
            frames = std::thread([this] { SendFrames(); });
        }
        ReadCommands();
        {
            std::lock_guard lock(ackMutex_);
            stopping_ = true;
        }
        ackSignal_.notify_all();
        if (frames.joinable())
        {
            frames.join();
        }
        Ipc::CloseLocalIpcConnection(connection_);
    }

private:
    bool Write(BrowserIpcMessageType type, std::span<const std::uint8_t> payload, std::uint64_t sequence,
               std::span<const Ipc::LocalIpcNativeHandle> handles = {})
    {
        std::lock_guard lock(writeMutex_);
        return WriteBrowserIpcMessage(connection_, type, payload, sequence, handles).succeeded;
    }

    void Answer(std::uint64_t sequence, std::wstring_view message, std::int32_t code = 0)
    {
        std::vector<std::uint8_t> bytes;
        EncodeStatusPayload(code, 0, message, {}, bytes);
        Write(BrowserIpcMessageType::Status, bytes, sequence);
    }

    void ReadCommands()
    {
        std::vector<Ipc::LocalIpcNativeHandle> handles;
        while (true)
        {
            BrowserIpcMessageHeader header;
            if (!ReadBrowserIpcHeader(connection_, header, handles).succeeded)
            {
                return;
            }
            CloseBrowserIpcHandles(handles);
            if (!IsValidBrowserIpcHeader(header))
            {
                return;
            }
            std::vector<std::uint8_t> payload(header.payloadLength);
            if (!ReadBrowserIpcBytes(connection_, payload).succeeded)
            {
                return;
            }
            if (header.type == static_cast<std::uint16_t>(BrowserIpcMessageType::FrameAcknowledgement))
            {
                BrowserIpcFrameAckPayload ack;
                if (DecodeFrameAckPayload(payload, ack))
                {
                    std::lock_guard lock(ackMutex_);
                    acknowledged_ = ack.frameSequence;
                    ackSignal_.notify_all();
                }
                continue;
            }
            BrowserIpcControl control;
            if (header.type != static_cast<std::uint16_t>(BrowserIpcMessageType::Control) ||
                !DecodeControlPayload(payload, control))
            {
                return;
            }
            if (g_scenario == "silent")
            {
                continue;
            }
            const auto kind = static_cast<BrowserIpcControlKind>(control.record.kind);
            {
                std::string text;
                Orvex::Native::Core::Text::TryWideToUtf8(control.text, text);
                Log("control " + std::to_string(control.record.kind) + " " + text);
            }
            if (kind == BrowserIpcControlKind::Shutdown)
            {
                Answer(header.sequence, L"Browser source shutdown accepted.");
                std::_Exit(0);
            }
            if (kind == BrowserIpcControlKind::AttachSession)
            {
                Answer(header.sequence,
                       Attach(control.text) ? L"Browser source session attached."
                                            : L"Browser source command is invalid.",
                       0);
                continue;
            }
            Answer(header.sequence, L"Browser source command applied.");
            {
                std::lock_guard lock(ackMutex_);
                commandSeen_ = true;
            }
            ackSignal_.notify_all();
        }
    }

    static bool Attach(const std::wstring& argumentsJson)
    {
        std::string utf8;
        Orvex::Native::Core::Security::JsonValue value;
        std::wstring error;
        if (!Orvex::Native::Core::Text::TryWideToUtf8(argumentsJson, utf8) ||
            !Orvex::Native::Core::Security::ParseJson(utf8, value, error, 1 << 20) || value.ArrayValue() == nullptr)
        {
            return false;
        }
        Switches switches;
        for (const auto& element : *value.ArrayValue())
        {
            if (element.String() != nullptr)
            {
                ReadSwitch(*element.String(), switches);
            }
        }
        if (switches.endpoint.empty() || switches.parent == 0)
        {
            return false;
        }
        StartSession(std::move(switches));
        return true;
    }

    void SendFrames()
    {
        Orvex::Platform::Gpu::SurfaceProperties properties;
        properties.width = 64;
        properties.height = 64;
        properties.bytesPerElement = 4;
        properties.bytesPerRow = Orvex::Platform::Gpu::AlignSurfaceBytesPerRow(64 * 4);
        properties.allocationSize = Orvex::Platform::Gpu::AlignSurfaceAllocationSize(properties.bytesPerRow * 64);
        properties.pixelFormat = 1;
        const std::shared_ptr<Orvex::Platform::Gpu::Surface> surfaces[2] = {
            Orvex::Platform::Gpu::Surface::Create(properties), Orvex::Platform::Gpu::Surface::Create(properties)};
        if (!surfaces[0] || !surfaces[1])
        {
            return;
        }
        if (g_scenario == "crash")
        {
            // The runtime has finished starting once it sends a command.
            std::unique_lock lock(ackMutex_);
            ackSignal_.wait(lock, [&] { return stopping_ || commandSeen_; });
        }
        for (std::uint64_t sequence = 1; !stopping_; ++sequence)
        {
            const auto& surface = surfaces[sequence % 2];
            BrowserIpcGpuFramePayload frame;
            frame.handleCount = 1;
            frame.active = 1;
            frame.pixelFormat = 1;
            frame.width = 64;
            frame.height = 64;
            OrvexGpuTextureResource& resource = frame.resource;
            resource.size = sizeof(resource);
            resource.backend = ORVEX_GPU_BACKEND_VULKAN;
            resource.handleKind = ORVEX_GPU_HANDLE_KIND_SURFACE_DESCRIPTOR;
            resource.handle = static_cast<std::uint64_t>(surface->Descriptor());
            resource.deviceIdentity.size = sizeof(resource.deviceIdentity);
            resource.deviceIdentity.backend = ORVEX_GPU_BACKEND_VULKAN;
            resource.ownerProcessId = static_cast<std::uint64_t>(getpid());
            resource.planeCount = 1;
            resource.planes[0].size = sizeof(OrvexGpuTexturePlane);
            resource.planes[0].handle = resource.handle;
            resource.planes[0].allocationSize = properties.allocationSize;
            resource.planes[0].bytesPerRow = static_cast<std::uint32_t>(properties.bytesPerRow);
            resource.flags = ORVEX_GPU_TEXTURE_FLAG_BORROWED;
            frame.synchronization.size = sizeof(frame.synchronization);
            frame.synchronization.kind = ORVEX_GPU_SYNCHRONIZATION_SURFACE_USE;
            frame.durationNanoseconds = 1000000000 / 30;
            frame.frameSequence = sequence;
            std::vector<std::uint8_t> bytes;
            AppendRecord(bytes, frame);
            const Ipc::LocalIpcNativeHandle handle = surface->Descriptor();
            if (!Write(BrowserIpcMessageType::GpuTextureFrame, bytes, sequence, std::span(&handle, 1)))
            {
                return;
            }
            {
                std::unique_lock lock(ackMutex_);
                if (!ackSignal_.wait_for(lock, std::chrono::milliseconds(2000),
                                         [&] { return stopping_ || acknowledged_ == sequence; }))
                {
                    continue;
                }
            }
            SendAudio(sequence);
            if ((g_scenario == "crash" || g_scenario == "die") && sequence == 3)
            {
                std::raise(SIGKILL);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    void SendAudio(std::uint64_t sequence)
    {
        BrowserIpcAudioPayload block;
        block.sampleFormat = 1;
        block.speakerLayout = 2;
        block.channelCount = 2;
        block.sampleRate = 48000;
        block.frameCount = 960;
        block.durationNanoseconds = 20000000;
        block.blockSequence = sequence;
        block.timeOrigin = 2;
        block.timeTag = 8;
        block.nominalBlockFrames = 960;
        block.dataBytes = 960 * 2 * 4;
        std::vector<std::uint8_t> bytes;
        AppendRecord(bytes, block);
        bytes.resize(bytes.size() + block.dataBytes, 0);
        Write(BrowserIpcMessageType::AudioBlock, bytes, sequence);
    }

public:
    static void StartSession(Switches switches)
    {
        {
            std::lock_guard lock(g_sessionsMutex);
            ++g_sessions;
        }
        std::thread(
            [switches = std::move(switches)]() mutable
            {
                Session session(std::move(switches));
                session.Run();
                std::lock_guard lock(g_sessionsMutex);
                --g_sessions;
                g_sessionsChanged.notify_all();
            })
            .detach();
    }

private:
    Switches switches_;
    Ipc::LocalIpcConnectionHandle connection_ = Ipc::InvalidLocalIpcHandle;
    std::mutex writeMutex_;
    std::mutex ackMutex_;
    std::condition_variable ackSignal_;
    std::uint64_t acknowledged_ = 0;
    bool commandSeen_ = false;
    std::atomic<bool> stopping_{false};
};

} // namespace

int main(int argc, char** argv)
{
    Switches switches;
    std::string marker;
    if (std::ifstream scenario("stand-in.scenario"); scenario)
    {
        std::getline(scenario, g_scenario);
    }
    int failures = 0;
    if (std::ifstream counter("stand-in.failures"); counter >> failures && failures > 0)
    {
        counter.close();
        std::ofstream("stand-in.failures", std::ios::trunc) << failures - 1;
        Log("start failed");
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        return 3;
    }
    Log("start");
    for (int i = 1; i < argc; ++i)
    {
        const std::string_view argument = argv[i];
        constexpr std::string_view kScenario = "--stand-in=";
        constexpr std::string_view kMarker = "--stand-in-marker=";
        if (argument.starts_with(kScenario))
        {
            g_scenario = argument.substr(kScenario.size());
        }
        else if (argument.starts_with(kMarker))
        {
            marker = argument.substr(kMarker.size());
        }
        ReadSwitch(argument, switches);
    }
    if (g_scenario == "exit-at-start")
    {
        // Bounded, so a test that never makes the marker does not leave the host behind.
        for (int i = 0; i < 12000 && !marker.empty() && access(marker.c_str(), F_OK) != 0; ++i)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return 3;
    }
    if (switches.endpoint.empty() || switches.parent == 0)
    {
        return 2;
    }
    Session::StartSession(std::move(switches));
    std::unique_lock lock(g_sessionsMutex);
    g_sessionsChanged.wait(lock, [] { return g_sessions == 0; });
    if (g_scenario == "linger")
    {
        lock.unlock();
        std::this_thread::sleep_for(std::chrono::seconds(60));
    }
    // Detached session threads may still unwind; end without running destructors.
    std::_Exit(0);
}
