// orvex-camera-extension: the user daemon that offers the eight virtual cameras to
// every PipeWire camera client and forwards the runtime's published frames to them.
//   orvex-camera-extension          runs the daemon (exits at once when one runs)
//   orvex-camera-extension --stop   asks the running daemon to end
#include "camera-extension/CameraExtension.h"
#include "platform-linux/camera/VirtualCameraClient.h"
#include "platform-linux/camera/VirtualCameraIdentity.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <syslog.h>
#include <system_error>

namespace
{

std::filesystem::path ProgramFolder()
{
    std::error_code error;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : program.parent_path();
}

int StopRunningDaemon()
{
    namespace Camera = Orvex::Platform::Camera;
    std::uint32_t error = 0;
    auto client = Camera::VirtualCameraClient::Connect(1000, error);
    if (!client)
    {
        return 1;
    }
    Camera::CameraRequest request;
    request.type = Camera::CameraMessageType::StopDaemon;
    Camera::CameraReply reply;
    return client->Request(request, reply, 2000) && reply.code == Camera::kCameraReplySucceeded ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--stop") == 0)
    {
        return StopRunningDaemon();
    }
    if (argc != 1)
    {
        std::fprintf(stderr, "usage: %s [--stop]\n", argv[0]);
        return 2;
    }
    openlog("orvex-camera-extension", LOG_PID, LOG_USER);
    int status = 0;
    {
        Orvex::CameraExtension::CameraExtension extension(ProgramFolder() /
                                                          Orvex::Platform::Camera::kPlaceholderFileName);
        const int initialized = extension.Initialize();
        if (initialized == 1)
        {
            // Another daemon holds the name and serves the cameras.
            return 0;
        }
        status = initialized == 0 ? extension.Run() : 1;
    }
    closelog();
    return status;
}
