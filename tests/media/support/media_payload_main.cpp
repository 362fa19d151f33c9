// Runs FFmpeg binding steps in a process of its own, so that the once-per-process
// payload authentication sees the payload folder this program was copied beside.
//   media_payload_main load            one Load; prints its outcome and the mapped libraries
//   media_payload_main replace <file>  Load, replace <file>, Load again on the same root
//                                      spelled differently, drop both, Load a third time
#include "foundation/platform/ApplicationFolders.h"
#include "runtime/media/ffmpeg/FfmpegRuntime.h"
#include "tests/media/support/MappedLibraries.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <string>

namespace
{

using namespace Orvex::Native::Media;
namespace fs = std::filesystem;

void Print(const char* step, const MediaResult& result)
{
    std::string message(result.message.begin(), result.message.end());
    std::string key(result.messageKey.begin(), result.messageKey.end());
    std::cout << step << "=" << static_cast<unsigned>(result.code) << "|" << message << "|" << key << "\n";
}

// How many FFmpeg library files are mapped.
std::size_t MappedLibraries()
{
    std::size_t count = 0;
    for (const auto& [library, files] : Orvex::Tests::Media::MappedFfmpegLibraries())
    {
        count += files.size();
    }
    return count;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        return 2;
    }
    const std::string mode = argv[1];
    fs::path tools;
    if (MediaResult resolved = ResolveLockedFfmpegToolsRoot(Orvex::Platform::Foundation::ResolveRuntimePayloadRoot(), tools);
        resolved.Failed())
    {
        Print("resolve", resolved);
        return 0;
    }
    if (mode == "load")
    {
        FfmpegRuntime runtime(tools);
        Print("load", runtime.Load());
        std::cout << "mapped=" << MappedLibraries() << "\n";
        return 0;
    }
    if (mode == "replace" && argc == 3)
    {
        auto first = std::make_unique<FfmpegRuntime>(tools);
        Print("first", first->Load());
        const fs::path file = tools / argv[2];
        const fs::path replacement = file.string() + ".new";
        fs::copy_file(file, replacement);
        std::ofstream(replacement, std::ios::binary | std::ios::app).put('\0');
        fs::rename(replacement, file);
        auto second = std::make_unique<FfmpegRuntime>(tools / ".." / tools.filename() / ".");
        Print("second", second->Load());
        first.reset();
        second.reset();
        std::cout << "mapped=" << MappedLibraries() << "\n";
        FfmpegRuntime third(tools);
        Print("third", third.Load());
        return 0;
    }
    return 2;
}
