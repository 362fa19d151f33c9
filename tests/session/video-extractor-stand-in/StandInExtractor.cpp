// Stands in for the video extractor (and, as a second copy, for its JavaScript runtime).
// It refuses a command line whose first twenty arguments differ from the runtime's fixed
// ones, appends every argument it got to the file ORVEX_VIDEO_EXTRACTOR_LOG names, and
// then acts out ORVEX_VIDEO_EXTRACTOR_SCENARIO:
//   (unset)      a discovery prints the format list; a download prints a two-track plan
//                and progress lines and writes incoming.mp4 (made with the staged ffmpeg),
//                incoming.tmp.mp4 and origin.json holding the address it was given
//   fail         a download writes everything, then exits 1; a discovery exits 1
//   stall        writes nothing and sleeps for 60 s
//   two-files    also writes incoming.webm
//   origin-link  origin.json is a link to a file holding the address
//   huge-output  a discovery prints 300,000 bytes
// ORVEX_VIDEO_EXTRACTOR_ORIGIN, when set, is written to origin.json in place of the address.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

namespace
{

namespace fs = std::filesystem;

// An unset variable and an empty one both come back as an empty string, so a caller that must tell
// them apart has to ask getenv itself.
std::string Environment(const char* name)
{
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

// Puts quotes around the text and a backslash before each quote or backslash in it, so a"b becomes
// "a\"b". Other bytes pass through unchanged.
std::string JsonString(const std::string& text)
{
    std::string out = "\"";
    for (const char c : text)
    {
        if (c == '"' || c == '\\')
        {
            out.push_back('\\');
        }
        out.push_back(c);
    }
    return out + "\"";
}

// Checks by position: 0 to 12 are the fixed list, 13 is the value of --use-extractors, 14 to 19
// are three option and value pairs, and 20 to 21 are needed just for the "youtube" extractor. An
// option added or moved on the calling side shifts these indexes and the args[19] that Download
// reads.
bool CommonArgumentsHold(const std::vector<std::string>& args)
{
    const std::vector<std::string> fixed = {"--ignore-config",
                                            "--no-plugin-dirs",
                                            "--no-js-runtimes",
                                            "--no-remote-components",
                                            "--no-cache-dir",
                                            "--no-cookies",
                                            "--no-cookies-from-browser",
                                            "--no-playlist",
                                            "--playlist-items",
                                            "1",
                                            "--compat-options",
                                            "no-certifi,prefer-legacy-http-handler",
                                            "--use-extractors"};
    // This must come before the indexing below, which reads up to args[19] without a further
    // check.
    if (args.size() < 20)
    {
        return false;
    }
    for (std::size_t at = 0; at < fixed.size(); ++at)
    {
        if (args[at] != fixed[at])
        {
            return false;
        }
    }
    const bool service = args[13] == "youtube";
    if (!service && args[13] != "default,-youtube.*,-generic.*")
    {
        return false;
    }
    if (args[14] != "--match-filter" || args[15] != "!is_live" || args[16] != "--socket-timeout" || args[17] != "15" ||
        args[18] != "--ffmpeg-location" || !fs::is_directory(args[19]))
    {
        return false;
    }
    if (service)
    {
        // The size test has to come first because args[21] needs at least 22 arguments. substr(5)
        // cuts off "deno:", leaving the path, which must name an existing regular file.
        return args.size() > 21 && args[20] == "--js-runtimes" && args[21].starts_with("deno:") &&
               fs::is_regular_file(args[21].substr(5));
    }
    return true;
}

bool MakeClip(const fs::path& ffmpegFolder, const fs::path& output)
{
    // Both strings are built before the fork, so the child has nothing left to do but exec. execl
    // returns only on failure, and the child then leaves through _exit, which does not flush the
    // output buffers it inherited from the parent.
    const std::string program = (ffmpegFolder / "ffmpeg").string();
    const std::string target = output.string();
    const pid_t child = ::fork();
    if (child == 0)
    {
        ::execl(program.c_str(), program.c_str(), "-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                "testsrc=size=64x36:rate=10", "-t", "0.5", "-c:v", "mpeg4", "-f", "mp4", target.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    // child > 0 rules out a failed fork, which returns -1. A child killed by a signal fails
    // WIFEXITED, and a program that could not be started shows up as status 127.
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void Write(const fs::path& path, const std::string& text)
{
    // The temporary stream is closed at the end of this statement, so the text has left the
    // stream's buffer before the next step runs. An existing file is replaced.
    std::ofstream(path, std::ios::binary) << text;
}

int Discover(const std::string& scenario)
{
    if (scenario == "fail")
    {
        return 1;
    }
    if (scenario == "huge-output")
    {
        // Leading spaces are legal in JSON, so this is still a well-formed empty array; just its
        // size is unusual.
        std::cout << std::string(300'000, ' ') << "[]\n";
        return 0;
    }
    // The eight entries mix plain ones with edge cases: has_drm absent, false, null, true and a
    // string, heights of 0 and 20000, a codec of "none", and the height 720 twice under different
    // codecs.
    std::cout << R"([{"height":720,"vcodec":"avc1"},{"height":1080,"vcodec":"avc1","has_drm":false},)"
              << R"({"height":720,"vcodec":"vp9","has_drm":null},{"height":0,"vcodec":"avc1"},)"
              << R"({"height":20000,"vcodec":"avc1"},{"height":480,"vcodec":"none"},)"
              << R"({"height":360,"vcodec":"avc1","has_drm":true},{"height":240,"vcodec":"avc1","has_drm":"maybe"}])"
              << "\n";
    return 0;
}

// Expects arguments that CommonArgumentsHold has accepted. The output files have relative names,
// so they land in the working directory the caller chose.
int Download(const std::vector<std::string>& args, const std::string& scenario)
{
    std::string address;
    // The address is the argument after "--", and the last such pair wins. The bound at + 1 keeps
    // a trailing "--" from reading past the end; the address then stays empty.
    for (std::size_t at = 0; at + 1 < args.size(); ++at)
    {
        if (args[at] == "--")
        {
            address = args[at + 1];
        }
    }
    const fs::path ffmpegFolder = args[19];
    // The two tracks add up to 90,000,000 + 10,000,000 = 100,000,000 bytes. Each flush here
    // matters when stdout is a pipe, where the text would otherwise sit in the buffer instead of
    // arriving step by step.
    std::cout << R"(orvex-video-plan [{"format_id":"137","filesize":90000000,"filesize_approx":null},)"
              << R"({"format_id":"140","filesize":10000000,"filesize_approx":null}])"
              << "\n"
              << std::flush;
    // Half of the first track: 45,000,000 of 90,000,000 bytes, or 45% of the whole plan.
    std::cout << R"(orvex-video-progress [{"format_id":"137","filesize":90000000,"filesize_approx":null},)"
              << R"({"status":"downloading","downloaded_bytes":45000000,"total_bytes":90000000,)"
              << R"("total_bytes_estimate":null,"fragment_index":null,"fragment_count":null}])"
              << "\n"
              << std::flush;
    std::cout << R"(orvex-video-progress [{"format_id":"137","filesize":90000000,"filesize_approx":null},)"
              << R"({"status":"finished","downloaded_bytes":90000000,"total_bytes":90000000,)"
              << R"("total_bytes_estimate":null,"fragment_index":null,"fragment_count":null}])"
              << "\n"
              << std::flush;
    // A line past the reader's limit, then one that must still be read.
    std::cout << R"(orvex-video-progress [{"format_id":"140"},{"status":"finished"}])" << std::string(1500, ' ')
              << "\n";
    // Half of the second track. With the first track complete that makes 95,000,000 of 100,000,000
    // bytes, or 95% of the plan.
    std::cout << R"(orvex-video-progress [{"format_id":"140","filesize":10000000,"filesize_approx":null},)"
              << R"({"status":"downloading","downloaded_bytes":5000000,"total_bytes":10000000,)"
              << R"("total_bytes_estimate":null,"fragment_index":null,"fragment_count":null}])"
              << "\n"
              << std::flush;
    // The clip comes first, so if ffmpeg fails, the run ends with 70 and writes neither the
    // partial file nor origin.json.
    if (!MakeClip(ffmpegFolder, "incoming.mp4"))
    {
        std::cerr << "stand-in extractor: the clip could not be made\n";
        return 70;
    }
    Write("incoming.tmp.mp4", "partial");
    if (scenario == "two-files")
    {
        Write("incoming.webm", "second");
    }
    // Asks getenv directly because Environment cannot tell unset from empty: a variable set to an
    // empty string gives an empty origin.json. The override is written as it stands, while the
    // address is quoted as JSON.
    const std::string origin =
        std::getenv("ORVEX_VIDEO_EXTRACTOR_ORIGIN") ? Environment("ORVEX_VIDEO_EXTRACTOR_ORIGIN") : JsonString(address);
    if (scenario == "origin-link")
    {
        Write("origin-target.json", origin);
        // The link target is relative and resolves against the folder holding the link, so the
        // pair can be moved together. create_symlink throws if origin.json already exists, so this
        // scenario needs a folder without one.
        fs::create_symlink("origin-target.json", "origin.json");
    }
    else
    {
        Write("origin.json", origin);
    }
    return scenario == "fail" ? 1 : 0;
}

} // namespace

int main(int argc, char** argv)
{
    // The program name is left out, so index 0 is the first real argument, as CommonArgumentsHold
    // and Download assume.
    const std::vector<std::string> args(argv + 1, argv + argc);
    const std::string log = Environment("ORVEX_VIDEO_EXTRACTOR_LOG");
    if (!log.empty())
    {
        // Logging comes before the check, so a refused command line is recorded too. Each run
        // appends its arguments one per line and then a blank line. The stream closes with this
        // block, so the log is complete even while the stall scenario sleeps.
        std::ofstream out(log, std::ios::app);
        for (const std::string& arg : args)
        {
            out << arg << "\n";
        }
        out << "\n";
    }
    if (!CommonArgumentsHold(args))
    {
        std::cerr << "stand-in extractor: unexpected command line\n";
        return 64;
    }
    const std::string scenario = Environment("ORVEX_VIDEO_EXTRACTOR_SCENARIO");
    if (scenario == "stall")
    {
        std::this_thread::sleep_for(std::chrono::seconds(60));
        return 0;
    }
    for (const std::string& arg : args)
    {
        // --simulate at any position makes the run a discovery; without it the run is a download.
        if (arg == "--simulate")
        {
            return Discover(scenario);
        }
    }
    return Download(args, scenario);
}
