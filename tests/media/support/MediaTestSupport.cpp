/*
 * Gives media tests their files, folders, processes and network endpoints. Clips are generated by
 * running the ffmpeg program and cached under the payload root, while scratch folders and staged
 * payload copies give a test its own tree to change. Staged files may be hard links to the
 * originals, so changes to them must go through a replacement file, not an in-place write. The
 * scoped classes acquire their resource in the constructor and release it in the destructor.
 */
#include "tests/media/support/MediaTestSupport.h"

#include "foundation/process/ChildProcess.h"
#include "foundation/text/Paths.h"
#include "runtime/media/platform/FfmpegHardwareDevice.h"

#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>
#include <system_error>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Orvex::Tests::Media
{
namespace fs = std::filesystem;

fs::path PayloadRoot()
{
    return fs::path(ORVEX_TEST_HELPER_DIR);
}

fs::path ToolsRoot()
{
    return PayloadRoot() / "Tools" / "ffmpeg";
}

CommandOutput RunCommand(const fs::path& program, const std::vector<std::string>& arguments)
{
    Platform::Process::ProcessRunRequest request;
    request.executable = program;
    request.workingDirectory = PayloadRoot();
    for (const std::string& argument : arguments)
    {
        request.arguments.push_back(Native::Core::Paths::ToWideText(fs::path(argument)));
    }
    CommandOutput output;
    // Both callbacks append, since output may arrive in several pieces; they refer to the local
    // output, which outlives the Run call.
    request.standardOutput = [&](std::span<const std::uint8_t> bytes) { output.standardOutput.append(bytes.begin(), bytes.end()); };
    request.standardError = [&](std::span<const std::uint8_t> bytes) { output.standardError.append(bytes.begin(), bytes.end()); };
    const Platform::Process::ProcessRunResult result = Platform::Process::Run(request);
    // Any status other than Completed gives -1, so callers can test for exit code 0 alone.
    output.exitCode = result.status == Platform::Process::ProcessRunStatus::Completed ? result.exitCode : -1;
    return output;
}

fs::path MakeMedia(const std::string& name, const std::vector<std::string>& arguments)
{
    const fs::path folder = PayloadRoot() / "media-fixtures";
    const fs::path target = folder / name;
    std::error_code error;
    // The cache is keyed by name alone: new arguments under an existing name still return the old
    // file, so changed content needs a new name.
    if (fs::exists(target, error))
    {
        return target;
    }
    fs::create_directories(folder, error);
    // The process id keeps parallel writers apart, and staying in the same folder lets the rename
    // below replace the target in one step.
    const fs::path partial = folder / (std::to_string(::getpid()) + "-" + name);
    std::vector<std::string> full = {"-y", "-hide_banner", "-loglevel", "error", "-nostdin"};
    full.insert(full.end(), arguments.begin(), arguments.end());
    // Keep the container the final name implies.
    full.push_back("-f");
    // The name must have an extension, as substr(1) throws on an empty one. For "clip.mp4" this
    // gives "mp4"; "mkv" is mapped because ffmpeg calls that muxer "matroska".
    const std::string extension = target.extension().string().substr(1);
    full.push_back(extension == "mkv" ? "matroska" : extension);
    full.push_back(partial.string());
    const CommandOutput made = RunCommand(ORVEX_TEST_FFMPEG_PROGRAM, full);
    if (made.exitCode != 0)
    {
        // Uses the error code form so that a failed removal doesn't hide the ffmpeg error thrown
        // next.
        fs::remove(partial, error);
        throw std::runtime_error("ffmpeg could not make " + name + ": " + made.standardError);
    }
    fs::rename(partial, target);
    return target;
}

fs::path TestClip()
{
    return MakeMedia("clip.mp4", {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=30:duration=2", "-f", "lavfi", "-i",
                                  "sine=frequency=440:sample_rate=44100:duration=2", "-ac", "2", "-c:v", "libx264",
                                  "-pix_fmt", "yuv420p", "-g", "30", "-c:a", "aac", "-shortest", "-movflags", "+faststart"});
}

ScratchFolder::ScratchFolder()
{
    std::string pattern = (PayloadRoot() / "scratch-XXXXXX").string();
    // mkdtemp creates the folder and overwrites the X characters in place, so pattern holds the
    // real name afterwards.
    if (::mkdtemp(pattern.data()) == nullptr)
    {
        throw std::system_error(errno, std::generic_category(), "mkdtemp");
    }
    path_ = fs::canonical(pattern);
}

ScratchFolder::~ScratchFolder()
{
    // The error code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

namespace
{

void LinkOrCopy(const fs::path& from, const fs::path& to)
{
    std::error_code error;
    // Linking fails, for example, across file systems; the copy then takes over and throws if it
    // fails too.
    fs::create_hard_link(from, to, error);
    if (error)
    {
        fs::copy_file(from, to);
    }
}

} // namespace

fs::path StagePayloadCopy(const fs::path& folder, const std::string& helperName)
{
    const fs::path tools = folder / "Tools" / "ffmpeg";
    fs::create_directories(tools);
    // Lists only the top level of the tools folder and keeps each file name.
    for (const fs::directory_entry& entry : fs::directory_iterator(ToolsRoot()))
    {
        LinkOrCopy(entry.path(), tools / entry.path().filename());
    }
    const fs::path program = folder / helperName;
    LinkOrCopy(PayloadRoot() / helperName, program);
    return program;
}

SilentLoopbackListener::SilentLoopbackListener()
{
    socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed address leaves the port at 0, which asks the system for a free one.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    // The order matters: getsockname can report the chosen port only after bind. Nothing calls
    // accept, so the kernel completes connections within the backlog of 8.
    if (socket_ < 0 || ::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(socket_, 8) != 0 || ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    {
        throw std::system_error(errno, std::generic_category(), "loopback listener");
    }
    port_ = ntohs(address.sin_port);
}

SilentLoopbackListener::~SilentLoopbackListener()
{
    ::close(socket_);
}

std::string SilentLoopbackListener::Url() const
{
    return "tcp://127.0.0.1:" + std::to_string(port_);
}

RenderNodeOverride::RenderNodeOverride(fs::path node)
{
    // The probe holds its own copy of the node, so it doesn't depend on this object's memory.
    Platform::Media::SetRenderNodeProbeForTesting([node] { return node; });
}

RenderNodeOverride::~RenderNodeOverride()
{
    // Installs an empty probe rather than the previous one, so overrides must not be nested.
    Platform::Media::SetRenderNodeProbeForTesting({});
}

void ReplaceWithLongerCopy(const fs::path& file)
{
    // Appending to the file itself would also change every hard link to it; the copy has its own
    // data.
    const fs::path replacement = file.string() + ".new";
    fs::copy_file(file, replacement);
    {
        // The inner scope closes the stream, so the extra byte is written before the rename.
        std::ofstream out(replacement, std::ios::binary | std::ios::app);
        out.put('\0');
    }
    fs::permissions(replacement, fs::status(file).permissions());
    // The rename repoints only this name; other links keep the old content.
    fs::rename(replacement, file);
}

} // namespace Orvex::Tests::Media
