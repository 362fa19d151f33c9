/*
 * Checks how the FFmpeg libraries are loaded, shared, released and authenticated, and what the
 * runtime reports about versions, errors and protocol failures. Runtimes on the same folder share
 * one set of libraries, and the set is let go when the last holder is gone. Many checks count the
 * libraries mapped in the whole process, so a runtime left alive by one step would spoil the next;
 * scopes, resets and temporaries end them in time. Cases that alter the staged files work on a
 * copy and run a helper program in a process of its own.
 */
#include "runtime/media/ffmpeg/FfmpegRuntime.h"

#include "runtime/media/ffmpeg/FfmpegFunctionTable.h"
#include "runtime/media/ffmpeg/FfmpegRuntimeProbe.h"
#include "tests/media/support/MappedLibraries.h"
#include "tests/media/support/MediaTestSupport.h"
#include "tests/support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace
{

using namespace Orvex::Native::Media;
using namespace Orvex::Tests::Media;
namespace fs = std::filesystem;

// Everything written to standard error while `action` runs.
template <class Action> std::string CaptureStandardError(Action action)
{
    // Pushes out older text first, so that it goes to the real standard error and not into the
    // capture.
    std::fflush(stderr);
    std::FILE* capture = std::tmpfile();
    // Redirects the descriptor, not the stream object, so text that libraries write straight to
    // descriptor 2 is caught as well. The saved duplicate is what makes restoring possible.
    const int saved = ::dup(2);
    ::dup2(::fileno(capture), 2);
    action();
    // Must come before descriptor 2 is restored, or text still buffered would miss the capture.
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    std::string text;
    // The duplicated descriptor shares its file offset with the capture, which therefore stands at
    // the end of the written text. Without the rewind nothing would be read.
    std::rewind(capture);
    // The variable is an int so that EOF stays distinct from a byte of value 0xFF.
    for (int c; (c = std::fgetc(capture)) != EOF;)
    {
        text.push_back(static_cast<char>(c));
    }
    std::fclose(capture);
    return text;
}

// Packs the variable arguments into a va_list, because the traced function has the parameters of
// an av_log callback. The null first argument means that no FFmpeg object is attached to the
// message.
void Trace(int level, const char* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    Detail::TraceProtocolFailure(nullptr, level, format, arguments);
    va_end(arguments);
}

// A loopback port that refuses connections: bound once, then closed.
int ClosedLoopbackPort()
{
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays zero, which lets the system choose a free one at bind; getsockname then tells
    // which. The socket never listens, and once it is closed a connection to that port is refused.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    socklen_t length = sizeof(address);
    ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(socket);
    return ntohs(address.sin_port);
}

TEST(FfmpegRuntimeTest, LoadsEachStagedLibraryOnceAndSharesItPerRoot)
{
    // Held by pointer so that this runtime can be destroyed midway while the second one still uses
    // the set.
    auto first = std::make_unique<FfmpegRuntime>(ToolsRoot());
    ASSERT_TRUE(first->Load().Succeeded());
    EXPECT_TRUE(first->Loaded());
    EXPECT_TRUE(first->Load().Succeeded());

    const auto mapped = MappedFfmpegLibraries();
    // The seven are avutil, avcodec, avformat, avdevice, avfilter, swresample and swscale.
    ASSERT_EQ(mapped.size(), 7u);
    for (const auto& [library, paths] : mapped)
    {
        // Two paths for one library would mean that a second copy, such as the system's, was
        // mapped beside the staged one.
        ASSERT_EQ(paths.size(), 1u) << library;
        EXPECT_EQ(fs::path(*paths.begin()).parent_path(), fs::canonical(ToolsRoot())) << library;
    }

    // The same folder spelled differently shares the set; it outlives its loader.
    FfmpegRuntime second(ToolsRoot() / ".." / "ffmpeg" / ".");
    ASSERT_TRUE(second.Load().Succeeded());
    // Equal function addresses show that both runtimes are bound to the same mapped library, not
    // to two copies.
    EXPECT_EQ(second.Functions().avutil_version, first->Functions().avutil_version);
    first.reset();
    EXPECT_EQ(MappedFfmpegLibraries().size(), 7u);
    // Calls into the library after the runtime that loaded it is gone, which would fail if the set
    // had gone with it.
    EXPECT_GT(second.Functions().avcodec_version(), 0u);

    second.Unload();
    EXPECT_FALSE(second.Loaded());
    // Unload empties the table as well, so a leftover pointer into unmapped code cannot be called
    // through it.
    EXPECT_EQ(second.Functions().avcodec_version, nullptr);
    EXPECT_TRUE(FfmpegLibrariesReleased());

    // Moving hands the binding over.
    FfmpegRuntime third(ToolsRoot());
    ASSERT_TRUE(third.Load().Succeeded());
    FfmpegRuntime moved(std::move(third));
    EXPECT_TRUE(moved.Loaded());
    EXPECT_FALSE(third.Loaded());
}

// The file names of every shared library mapped in this process.
std::set<std::string> MappedLibraryFileNames()
{
    // The maps file has a line for each mapped segment, so a library shows up several times; the
    // set reduces that to one name.
    std::set<std::string> names;
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
    {
        // The path starts at the first slash. Lines without one, such as the heap, the stack and
        // anonymous memory, are passed over.
        if (const std::size_t slash = line.find('/'); slash != std::string::npos)
        {
            const std::string name = fs::path(line.substr(slash)).filename().string();
            // Looks for the suffix anywhere in the name, since versioned names like
            // libavutil.so.57 do not end in it.
            if (name.find(".so") != std::string::npos)
            {
                names.insert(name);
            }
        }
    }
    return names;
}

bool HasLibrary(const std::set<std::string>& names, const std::string& library)
{
    // The suffix is part of the prefix compared, so "libpulse" matches libpulse.so.0 but not
    // libpulse-simple.so.0.
    return std::ranges::any_of(names, [&](const std::string& name) { return name.starts_with(library + ".so"); });
}

TEST(FfmpegRuntimeTest, TheLastReleaseUnmapsTheSetButKeepsTheSystemLibrariesItPulledIn)
{
    std::set<std::string> whileLoaded;
    {
        // The inner scope ends the only runtime before the second listing is taken. The first
        // listing is declared outside so that it survives for the comparison.
        FfmpegRuntime runtime(ToolsRoot());
        ASSERT_TRUE(runtime.Load().Succeeded());
        whileLoaded = MappedLibraryFileNames();
    }
    const std::set<std::string> afterRelease = MappedLibraryFileNames();
    EXPECT_TRUE(FfmpegLibrariesReleased());

    // The device library brings the sound servers' client libraries; the JACK one
    // crashes in its initialiser when loaded again after an unload.
    for (const char* library : {"libjack", "libpulse", "libasound"})
    {
        EXPECT_TRUE(HasLibrary(whileLoaded, library)) << library;
        EXPECT_TRUE(HasLibrary(afterRelease, library)) << library;
    }
    // What goes is FFmpeg's own and what is linked against it (kept, those would
    // hold the set mapped).
    for (const std::string& name : whileLoaded)
    {
        if (afterRelease.contains(name))
        {
            continue;
        }
        // The prefix "libsw" covers swscale and swresample, and "libav" the other five of the set.
        // Any other library that disappears on release fails the test by name.
        const bool ownOrLinkedAgainstIt = name.starts_with("libav") || name.starts_with("libsw") ||
                                          name.starts_with("libpostproc") || name.starts_with("libchromaprint");
        EXPECT_TRUE(ownOrLinkedAgainstIt) << name;
    }

    // Loads once more in the same process, since the danger described above shows only on a load
    // that follows a release.
    FfmpegRuntime again(ToolsRoot());
    ASSERT_TRUE(again.Load().Succeeded());
    EXPECT_NE(again.Functions().avcodec_find_decoder(AV_CODEC_ID_H264), nullptr);
    EXPECT_EQ(MappedFfmpegLibraries().size(), 7u);
}

TEST(FfmpegRuntimeTest, ToolsRootResolvesOnlyWhereTheFolderExists)
{
    // Starts with a wrong value so that success has to replace it. The failing call further down
    // must clear the path, not leave the earlier good one in place.
    fs::path tools = "stale";
    ASSERT_TRUE(ResolveLockedFfmpegToolsRoot(PayloadRoot(), tools).Succeeded());
    EXPECT_EQ(tools, ToolsRoot());

    ScratchFolder empty;
    const MediaResult missing = ResolveLockedFfmpegToolsRoot(empty.Path(), tools);
    EXPECT_EQ(missing.code, MediaErrorCode::Unavailable);
    EXPECT_EQ(missing.messageKey, L"native.bd6d5c2ab4f47a65");
    EXPECT_EQ(missing.message, L"Media processing components are unavailable.");
    EXPECT_TRUE(tools.empty());
}

TEST(FfmpegRuntimeTest, FoldersWithoutTheVerifiedFilesDoNotLoad)
{
    ScratchFolder folder;
    // Covers an empty path, a folder that does not exist and a folder that exists but holds no
    // files. All three give the same code, and the function table can still be read, with null
    // entries.
    for (const fs::path& root : {fs::path(), folder.Path() / "missing", folder.Path()})
    {
        FfmpegRuntime runtime(root);
        const MediaResult loaded = runtime.Load();
        EXPECT_EQ(loaded.code, MediaErrorCode::Unavailable) << root;
        EXPECT_FALSE(runtime.Loaded());
        EXPECT_EQ(runtime.Functions().av_version_info, nullptr);
    }
    EXPECT_TRUE(FfmpegLibrariesReleased());
}

TEST(FfmpegRuntimeTest, VersionsMustShareTheMajorAndNotBeOlder)
{
    // Packs a version as FFmpeg does, one byte each for minor and micro: 59.37.100 becomes 3866624
    // + 9472 + 100 = 3876196. Version 59.38.0 is 3876352, so a newer minor wins even with a
    // smaller micro. Version 60.0.0 is larger still but fails, because the major has to be equal.
    constexpr auto V = [](std::uint32_t major, std::uint32_t minor, std::uint32_t micro)
    { return (major << 16) | (minor << 8) | micro; };
    const std::uint32_t required = V(59, 37, 100);
    EXPECT_TRUE(Detail::LibraryVersionSatisfies(V(59, 37, 100), required));
    EXPECT_TRUE(Detail::LibraryVersionSatisfies(V(59, 38, 0), required));
    EXPECT_TRUE(Detail::LibraryVersionSatisfies(V(59, 255, 255), required));
    EXPECT_FALSE(Detail::LibraryVersionSatisfies(V(59, 37, 99), required));
    EXPECT_FALSE(Detail::LibraryVersionSatisfies(V(59, 36, 200), required));
    EXPECT_FALSE(Detail::LibraryVersionSatisfies(V(60, 0, 0), required));
    EXPECT_FALSE(Detail::LibraryVersionSatisfies(V(58, 255, 255), required));
}

TEST(FfmpegRuntimeTest, ProtocolFailuresAreTracedByReasonOnly)
{
    Orvex::Tests::ScopedEnvironment environment;
    environment.Set("ORVEX_BROADCAST_DIAGNOSTICS", "1");
    FfmpegRuntime runtime(ToolsRoot());
    ASSERT_TRUE(runtime.Load().Succeeded());
    // The expected text is compared whole, so neither the address in the first message nor the
    // argument filled in for %s may appear. An error without a known marker falls back to
    // protocol-error, while a warning prints nothing even when its text would match.
    const struct
    {
        int level;
        const char* text;
        const char* expected;
    } cases[] = {
        {AV_LOG_ERROR, "Connection to tcp://x failed: Connection refused (%s)", "[broadcast-protocol] reason=connection-refused\n"},
        {AV_LOG_FATAL, "NetStream.Publish.BadName %s", "[broadcast-protocol] reason=publish-bad-name\n"},
        // The first marker in table order decides.
        {AV_LOG_ERROR, "TLS handshake %s", "[broadcast-protocol] reason=handshake\n"},
        {AV_LOG_ERROR, "TLS %s", "[broadcast-protocol] reason=tls\n"},
        {AV_LOG_ERROR, "bad %s", "[broadcast-protocol] reason=protocol-error\n"},
        {AV_LOG_WARNING, "Connection refused %s", ""},
    };
    for (const auto& c : cases)
    {
        const std::string written = CaptureStandardError([&] { Trace(c.level, c.text, "input"); });
        EXPECT_EQ(written, c.expected) << c.text;
    }
    // A null format must be ignored quietly, even at a level that is otherwise traced.
    EXPECT_EQ(CaptureStandardError([] { Detail::TraceProtocolFailure(nullptr, AV_LOG_ERROR, nullptr, nullptr); }), "");
}

TEST(FfmpegRuntimeTest, BroadcastDiagnosticsPrintRefusedConnections)
{
    const std::string url = "tcp://127.0.0.1:" + std::to_string(ClosedLoopbackPort());
    for (const char* setting : {"1", "0"})
    {
        // Declared before the runtime and therefore destroyed after it, so the setting holds for
        // the runtime's whole life in each round.
        Orvex::Tests::ScopedEnvironment environment;
        environment.Set("ORVEX_BROADCAST_DIAGNOSTICS", setting);
        FfmpegRuntime runtime(ToolsRoot());
        ASSERT_TRUE(runtime.Load().Succeeded());
        const FunctionTable& ffmpeg = runtime.Functions();
        const std::string written = CaptureStandardError(
            [&]
            {
                // A failed open leaves the context null, so nothing has to be closed here.
                AVFormatContext* context = nullptr;
                EXPECT_LT(ffmpeg.avformat_open_input(&context, url.c_str(), nullptr, nullptr), 0);
            });
        if (std::string(setting) == "1")
        {
            // Searches for the line and does not compare the whole text, so other output may
            // surround it. The address must still appear nowhere in that output.
            EXPECT_NE(written.find("[broadcast-protocol] reason=connection-refused\n"), std::string::npos) << written;
            EXPECT_EQ(written.find("127.0.0.1"), std::string::npos);
        }
        else
        {
            // With diagnostics off the output must be completely empty, which also rules out
            // FFmpeg's own log lines for the failed connection.
            EXPECT_EQ(written, "");
        }
    }
}

TEST(FfmpegRuntimeTest, ErrorTextsComeFromTheLoadedLibrary)
{
    FfmpegRuntime runtime(ToolsRoot());
    // Asked before Load on purpose: with an empty function table the text falls back to the bare
    // number. After loading, the library's own wording is used.
    EXPECT_EQ(AvErrorDetail(runtime.Functions(), -5), L"FFmpeg error -5");
    ASSERT_TRUE(runtime.Load().Succeeded());
    EXPECT_EQ(AvErrorDetail(runtime.Functions(), AVERROR_EOF), L"End of file");
}

TEST(FfmpegRuntimeProbeTest, ReportsVersionsDecodersAndProtocols)
{
    const FfmpegRuntimeProbe probe = ProbeLockedFfmpegRuntime(ToolsRoot());
    ASSERT_TRUE(probe.result.Succeeded());
    EXPECT_EQ(probe.root, ToolsRoot());
    // Compares only the first three characters, so any 5.1 patch release passes.
    EXPECT_EQ(probe.version.substr(0, 3), L"5.1");
    EXPECT_EQ(probe.avutil.major, 57u);
    EXPECT_GE(probe.avutil.minor, 28u);
    // The combined value must agree with its three parts, packed in the same way as in the version
    // test above.
    EXPECT_EQ(probe.avcodec.value, (probe.avcodec.major << 16) | (probe.avcodec.minor << 8) | probe.avcodec.micro);
    EXPECT_EQ(probe.avcodec.major, 59u);
    EXPECT_EQ(probe.avformat.major, 59u);
    EXPECT_EQ(probe.avdevice.major, 59u);
    EXPECT_EQ(probe.avfilter.major, 8u);
    EXPECT_EQ(probe.swresample.major, 4u);
    EXPECT_EQ(probe.swscale.major, 6u);
    EXPECT_TRUE(probe.h264DecoderAvailable);
    EXPECT_TRUE(probe.aacDecoderAvailable);
    EXPECT_TRUE(probe.pcmS16leDecoderAvailable);
    EXPECT_TRUE(probe.srtProtocolAvailable);
    EXPECT_TRUE(probe.ristProtocolAvailable);
    // Debian's build has no DeckLink output.
    EXPECT_FALSE(probe.deckLinkOutputAvailable);
    EXPECT_TRUE(probe.deckLinkOutputs.empty());
    // The temporary runtime took its libraries with it.
    EXPECT_TRUE(FfmpegLibrariesReleased());
}

TEST(FfmpegRuntimeProbeTest, FailedProbesCarryOnlyTheFailureAndRoot)
{
    // Probing a runtime that was never loaded counts as a wrong call, InvalidArgument, whereas a
    // load that fails during the probe gives Unavailable. Both keep the root, and the other fields
    // checked stay at their defaults.
    const FfmpegRuntimeProbe unloaded = FfmpegRuntime(ToolsRoot()).Probe();
    EXPECT_EQ(unloaded.result.code, MediaErrorCode::InvalidArgument);
    EXPECT_EQ(unloaded.root, ToolsRoot());
    EXPECT_EQ(unloaded.avutil.value, 0u);
    EXPECT_FALSE(unloaded.h264DecoderAvailable);
    EXPECT_TRUE(unloaded.version.empty());

    ScratchFolder empty;
    const FfmpegRuntimeProbe failed = ProbeLockedFfmpegRuntime(empty.Path());
    EXPECT_EQ(failed.result.code, MediaErrorCode::Unavailable);
    EXPECT_EQ(failed.root, empty.Path());
    EXPECT_FALSE(failed.aacDecoderAvailable);
}

TEST(FfmpegRuntimeProbeTest, SinkNamesAreUniqueAndSkipBlanks)
{
    // Of six entries three remain, in order of first appearance: the null, the empty and the
    // repeated name drop out. The byte 0xFF is not valid UTF-8 and must come through as the
    // character U+00FF, neither lost nor a reason to skip the name.
    const char* names[] = {"DeckLink Mini", nullptr, "", "DeckLink Mini", "Duo \xff", "DeckLink 8K"};
    std::vector<std::wstring> out;
    Detail::AppendUniqueSinkNames(names, 6, out);
    EXPECT_EQ(out, (std::vector<std::wstring>{L"DeckLink Mini", L"Duo \u00ff", L"DeckLink 8K"}));
}

TEST(FfmpegRuntimeTest, BinariesReportTheAuthenticatedPackage)
{
    const auto& binaries = LockedFfmpegRuntimeBinaries();
    // The order counts as well as the number: the libraries checked by name are expected at index
    // 2 and at index 8, the last.
    ASSERT_EQ(binaries.size(), 9u);
    EXPECT_EQ(binaries[0].fileName, L"ffmpeg");
    EXPECT_EQ(binaries[2].fileName, L"libavutil.so.57");
    EXPECT_EQ(binaries[8].fileName, L"libswscale.so.6");
    for (const FfmpegRuntimeBinary& binary : binaries)
    {
        // The listed size is compared with the staged file itself. For the hash only the length is
        // checked: 32 bytes written as 64 hexadecimal digits.
        EXPECT_EQ(binary.byteSize, fs::file_size(ToolsRoot() / binary.fileName));
        EXPECT_EQ(binary.sha256.size(), 64u);
    }
}

// Cases that need a payload of their own: authentication runs once per process, so
// each runs the helper program copied beside a copy of the staged folder.
std::string RunPayloadHelper(const fs::path& folder, std::vector<std::string> arguments)
{
    const CommandOutput output = RunCommand(folder / "media_payload_main", arguments);
    // A bad exit code is recorded without stopping, so the caller still compares the output and
    // both failures are shown.
    EXPECT_EQ(output.exitCode, 0) << output.standardError;
    return output.standardOutput;
}

TEST(FfmpegPayloadProcessTest, AStrayFileStopsLoadingBeforeAnyLibraryOpens)
{
    ScratchFolder folder;
    StagePayloadCopy(folder.Path(), "media_payload_main");
    // No Tools/omt or Tools/ndi here: FFmpeg loads all the same.
    EXPECT_EQ(RunPayloadHelper(folder.Path(), {"load"}), "load=0||\nmapped=7\n");

    // The temporary stream closes at the end of this statement, so the file is complete before the
    // helper starts.
    std::ofstream(folder.Path() / "Tools/ffmpeg/notes.txt") << "stray";
    EXPECT_EQ(RunPayloadHelper(folder.Path(), {"load"}),
              "load=3|Media processing components could not be authenticated.|\nmapped=0\n");
}

TEST(FfmpegPayloadProcessTest, ASharedSetReadsNoFileUntilEveryRuntimeIsGone)
{
    ScratchFolder folder;
    StagePayloadCopy(folder.Path(), "media_payload_main");
    // The third load must fail in either build setting. Only the mapped count differs: 7 where
    // released libraries stay mapped, 0 where they are unmapped.
    EXPECT_EQ(RunPayloadHelper(folder.Path(), {"replace", "libswscale.so.6"}),
              std::string("first=0||\nsecond=0||\nmapped=") + (Detail::KeepReleasedLibrariesMapped ? "7" : "0") + "\n" +
              "third=3|Media operation could not be completed.|status.1399a5710a2e0e83\n");
}

TEST(FfmpegPayloadProcessTest, NoToolsFolderIsReportedUnavailable)
{
    ScratchFolder folder;
    StagePayloadCopy(folder.Path(), "media_payload_main");
    // Takes away the whole folder in the copy, so the helper already stops at resolving the path
    // and prints no load line.
    fs::remove_all(folder.Path() / "Tools");
    EXPECT_EQ(RunPayloadHelper(folder.Path(), {"load"}),
              "resolve=3|Media processing components are unavailable.|native.bd6d5c2ab4f47a65\n");
}

} // namespace
