#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace Orvex::Tests::Media
{

// The folder of the test program: its payload root.
std::filesystem::path PayloadRoot();
// PayloadRoot() / "Tools/ffmpeg".
std::filesystem::path ToolsRoot();

struct CommandOutput
{
    int exitCode = -1;
    std::string standardOutput;
    std::string standardError;
};

// Runs a program to completion and collects its output.
CommandOutput RunCommand(const std::filesystem::path& program, const std::vector<std::string>& arguments);

// A media file made once with the ffmpeg command: the first test that asks makes it
// (under a temporary name, then renamed, so parallel test processes agree), later
// ones reuse it. `arguments` follow "-y -hide_banner -loglevel error" and precede
// the output path.
std::filesystem::path MakeMedia(const std::string& name, const std::vector<std::string>& arguments);

// A 2 s 320 x 240 30 fps H.264 clip with 44.1 kHz stereo AAC, in MP4.
std::filesystem::path TestClip();

// A fresh folder below the test program's folder (so hard links to the staged
// payload work), removed with its content.
class ScratchFolder
{
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::filesystem::path& Path() const noexcept { return path_; }

private:
    std::filesystem::path path_;
};

// Copies (hard links where possible) the staged Tools/ffmpeg folder and the named
// helper program into `folder`, which becomes that program's payload root.
std::filesystem::path StagePayloadCopy(const std::filesystem::path& folder, const std::string& helperName);

// A loopback TCP listener that accepts connections (through its backlog) and never
// sends a byte: inputs on it stall until their time-out.
class SilentLoopbackListener
{
public:
    SilentLoopbackListener();
    ~SilentLoopbackListener();
    SilentLoopbackListener(const SilentLoopbackListener&) = delete;
    SilentLoopbackListener& operator=(const SilentLoopbackListener&) = delete;
    // "tcp://127.0.0.1:<port>".
    std::string Url() const;

private:
    int socket_ = -1;
    int port_ = 0;
};

// Replaces the render node probe of hardware decoding for the life of the object.
class RenderNodeOverride
{
public:
    explicit RenderNodeOverride(std::filesystem::path node);
    ~RenderNodeOverride();
    RenderNodeOverride(const RenderNodeOverride&) = delete;
    RenderNodeOverride& operator=(const RenderNodeOverride&) = delete;
};

// Replaces a file by a copy with one byte more, leaving any hard-linked original alone.
void ReplaceWithLongerCopy(const std::filesystem::path& file);

} // namespace Orvex::Tests::Media
