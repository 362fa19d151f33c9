// The browser link's hot paths beside plain peers in the same run: a frame through the
// IPC server (header with a descriptor, the frame record, its checks, the view, a
// counting sink and the acknowledgement) against the same two messages sent over the
// same transport without the protocol; a control round trip against a plain request
// and reply of the same bytes, both with the stand-in host program as the other
// process; and the browser state document against nlohmann::json dump and parse of the
// same document.

#include "browser-common/BrowserIpcTransport.h"
#include "browser-common/OBrowserState.h"
#include "browser-common/OBrowserText.h"
#include "foundation/process/ChildProcess.h"
#include "runtime/browser/BrowserIpcServer.h"
#include "runtime/browser/BrowserProcessBroker.h"
#include "tests/support/TemporaryFolder.h"

#include <benchmark/benchmark.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

#if defined(ORVEX_BENCH_NLOHMANN)
#include <nlohmann/json.hpp>
#endif

namespace
{

using namespace Orvex::Native::Browser;
namespace Ipc = Orvex::Platform::Foundation;

// Admits a frame only through SubmitBorrowedGpuTextureFrame and answers the other two entry points
// with INVALID, so a frame routed through either of those is refused and leaves the count
// unchanged.
class CountingSink final : public Orvex::Native::Runtime::Av::IRuntimeVideoSink
{
public:
    OrvexRuntimeQueueAdmission SubmitVideoFrame(const OrvexRuntimeVideoFrameView&,
                                                const Orvex::Native::Core::MediaFrameOrigin*) override
    {
        return ORVEX_RUNTIME_QUEUE_INVALID;
    }
    OrvexRuntimeQueueAdmission
    SubmitGpuTextureFrame(const OrvexRuntimeGpuTextureFrameView&, const Orvex::Native::Core::MediaFrameOrigin*,
                          std::shared_ptr<void>,
                          std::shared_ptr<const Orvex::Native::Runtime::Av::VideoFrameLayout>) override
    {
        return ORVEX_RUNTIME_QUEUE_INVALID;
    }
    OrvexRuntimeQueueAdmission
    SubmitBorrowedGpuTextureFrame(const OrvexRuntimeGpuTextureFrameView&, const Orvex::Native::Core::MediaFrameOrigin*,
                                  const Orvex::Native::Runtime::Av::GpuFrameRegion&,
                                  std::shared_ptr<const Orvex::Native::Runtime::Av::VideoFrameLayout>) override
    {
        // Relaxed order is enough because the count is a bare tally that publishes no other data
        // to a reading thread.
        frames.fetch_add(1, std::memory_order_relaxed);
        return ORVEX_RUNTIME_QUEUE_ADMITTED;
    }
    std::atomic<std::uint64_t> frames{0};
};

// Describes one 64 by 64 BGRA8 surface with a single plane. The sizes follow from each other: 64
// pixels of 4 bytes give 256 bytes per row, and 64 such rows give the 16384 bytes of the
// allocation. Change the width or height and both must change too.
BrowserIpcGpuFramePayload FrameRecord(std::uint64_t sequence)
{
    BrowserIpcGpuFramePayload frame;
    // Matches the single descriptor that BM_ServerFramePath attaches to the message.
    frame.handleCount = 1;
    frame.active = 1;
    frame.pixelFormat = ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8;
    frame.width = 64;
    frame.height = 64;
    OrvexGpuTextureResource& resource = frame.resource;
    resource.size = sizeof(resource);
    resource.backend = ORVEX_GPU_BACKEND_VULKAN;
    resource.handleKind = ORVEX_GPU_HANDLE_KIND_SURFACE_DESCRIPTOR;
    // Only a number inside the record, repeated in the plane below. The descriptor that really
    // travels is handed to WriteBrowserIpcMessage separately.
    resource.handle = 5;
    resource.deviceIdentity.size = sizeof(resource.deviceIdentity);
    resource.deviceIdentity.backend = ORVEX_GPU_BACKEND_VULKAN;
    resource.ownerProcessId = static_cast<std::uint64_t>(getpid());
    resource.planeCount = 1;
    resource.planes[0].size = sizeof(OrvexGpuTexturePlane);
    resource.planes[0].handle = 5;
    resource.planes[0].allocationSize = 16384;
    resource.planes[0].bytesPerRow = 256;
    resource.flags = ORVEX_GPU_TEXTURE_FLAG_BORROWED;
    frame.synchronization.size = sizeof(frame.synchronization);
    frame.synchronization.kind = ORVEX_GPU_SYNCHRONIZATION_SURFACE_USE;
    // One thirtieth of a second, in step with the frame rate of 30 that ServerLink announces in
    // its ready record.
    frame.durationNanoseconds = 33333333;
    frame.frameSequence = sequence;
    return frame;
}

// A running server with a connected, ready client end.
struct ServerLink
{
    // Declared before the server, which is given its address, so that it is destroyed after the
    // server.
    CountingSink sink;
    BrowserIpcServer server;
    Ipc::LocalIpcConnectionHandle client = Ipc::InvalidLocalIpcHandle;

    // Both ends live in this process, which is why the process authorizes its own id as the peer.
    // The constructor returns only once the server has reported ready; otherwise it throws, so no
    // benchmark loop runs on a half-built link.
    ServerLink()
    {
        // The order matters and the chain stops at the first failure: the server is started before
        // its endpoint is asked for, and the peer is authorized before it connects.
        if (server.Start({L"bench", &sink, nullptr, {}, {}, {}}).Failed() ||
            server.AuthorizePeerProcess(static_cast<std::uint32_t>(getpid())).Failed() ||
            !Ipc::ConnectLocalIpc(server.Endpoint(), 20000, client).succeeded)
        {
            throw std::runtime_error("link");
        }
        BrowserIpcReadyPayload ready;
        ready.hostProcessId = static_cast<std::uint32_t>(getpid());
        ready.width = ready.height = 64;
        ready.frameRate = 30;
        ready.capabilities = 3;
        std::vector<std::uint8_t> bytes;
        AppendRecord(bytes, ready);
        // Has to be written before the wait below. This same thread plays the client, so if it
        // waited first nobody would send the message and the wait would run out.
        WriteBrowserIpcMessage(client, BrowserIpcMessageType::Ready, bytes, 1);
        if (server.WaitForReady(20000).Failed())
        {
            throw std::runtime_error("ready");
        }
    }
    ~ServerLink()
    {
        server.Stop();
        Ipc::CloseLocalIpcConnection(client);
    }
};

// Reads one whole message: the header first, then exactly as many bytes as the header announces.
// The payload vector is overwritten, and callers pass the same one again so its storage is reused.
// A false return means either read failed, which is also how the echo thread of PlainLink learns
// that its link has ended.
bool ReadMessage(Ipc::LocalIpcConnectionHandle connection, std::vector<std::uint8_t>& payload,
                 BrowserIpcMessageHeader& header)
{
    std::vector<Ipc::LocalIpcNativeHandle> handles;
    if (!ReadBrowserIpcHeader(connection, header, handles).succeeded)
    {
        return false;
    }
    // Descriptors received with a message are new ones owned by this process. The echo thread gets
    // one with each frame message, so without this close a long run would use up the process's
    // descriptor limit.
    CloseBrowserIpcHandles(handles);
    payload.resize(header.payloadLength);
    return ReadBrowserIpcBytes(connection, payload).succeeded;
}

// Sends one frame and blocks until its acknowledgement arrives, so one frame at a time is under
// way and an iteration spans both directions. Building the record is inside the timed loop as
// well.
void BM_ServerFramePath(benchmark::State& state)
{
    ServerLink link;
    // Never sized or written: it only provides a real descriptor to pass along. The same one is
    // sent in each iteration and closed once after the loop.
    const int surface = memfd_create("bench-surface", MFD_CLOEXEC);
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint8_t> reply;
    BrowserIpcMessageHeader header;
    std::uint64_t sequence = 0;
    for (auto _ : state)
    {
        // The first frame carries 1, and the same number goes into both the record and the message
        // header.
        ++sequence;
        // Clearing keeps the vector's storage, so later iterations need no new allocation for a
        // record of the same size.
        bytes.clear();
        AppendRecord(bytes, FrameRecord(sequence));
        const Ipc::LocalIpcNativeHandle handle = surface;
        WriteBrowserIpcMessage(link.client, BrowserIpcMessageType::GpuTextureFrame, bytes, sequence,
                               std::span(&handle, 1));
        if (!ReadMessage(link.client, reply, header))
        {
            // SkipWithError only marks the run as failed and does not leave the loop, hence the
            // break, which still lets the descriptor be closed below.
            state.SkipWithError("no acknowledgement");
            break;
        }
    }
    close(surface);
}
// Wall time is the measure because this thread spends much of an iteration waiting for work done
// on another thread, which its own CPU time would leave out.
BENCHMARK(BM_ServerFramePath)->UseRealTime();

// Two connected ends of the same transport and an echo thread that answers each frame
// message with a 16-byte reply, without the protocol's checks.
struct PlainLink
{
    Ipc::LocalIpcListener listener;
    Ipc::LocalIpcConnectionHandle client = Ipc::InvalidLocalIpcHandle;
    Ipc::LocalIpcConnectionHandle server = Ipc::InvalidLocalIpcHandle;
    std::thread echo;

    explicit PlainLink(std::size_t replyBytes)
    {
        Ipc::CreateLocalIpcListener({}, listener);
        // Accepting runs on its own thread because this one has to make the matching connect call.
        // Capturing by reference is sound here since the thread is joined before the constructor
        // ends.
        std::thread accept([&] { Ipc::AcceptLocalIpcConnection(listener, 20000, server); });
        Ipc::ConnectLocalIpc(listener.serviceName, 20000, client);
        std::int32_t peer = 0;
        Ipc::QueryLocalIpcPeerProcessId(client, peer);
        // Joining first guarantees that the server handle is fully written before the echo thread
        // starts to read it.
        accept.join();
        echo = std::thread(
            [this, replyBytes]
            {
                // The thread captures this, so the object must stay where it is; its thread member
                // and its declared destructor already rule out copying and moving. The reply size
                // is captured by value because the constructor's parameter is gone while the
                // thread still runs.
                std::vector<std::uint8_t> payload;
                std::vector<std::uint8_t> reply(replyBytes, 0);
                BrowserIpcMessageHeader header;
                while (ReadMessage(server, payload, header))
                {
                    WriteBrowserIpcMessage(server, BrowserIpcMessageType::FrameAcknowledgement, reply, header.sequence);
                }
            });
    }
    ~PlainLink()
    {
        // Shutting down makes the echo thread's blocking read fail, which ends its loop and lets
        // the join return. The handles are closed only after the join, so the thread can't use a
        // handle that has been closed or whose number has been given out again.
        Ipc::ShutdownLocalIpc(server);
        Ipc::ShutdownLocalIpc(client);
        echo.join();
        Ipc::CloseLocalIpcConnection(client);
        Ipc::CloseLocalIpcConnection(server);
        Ipc::CloseLocalIpcListener(listener);
    }
};

// Sends the same message type, payload size and descriptor count as BM_ServerFramePath, but the
// payload is zeros prepared once before the loop. The gap between the two results therefore holds
// the server's work and also the filling of the record.
void BM_PlainFrameMessages(benchmark::State& state)
{
    PlainLink link(16);
    const int surface = memfd_create("bench-surface", MFD_CLOEXEC);
    std::vector<std::uint8_t> bytes(sizeof(BrowserIpcGpuFramePayload), 0);
    std::vector<std::uint8_t> reply;
    BrowserIpcMessageHeader header;
    std::uint64_t sequence = 0;
    for (auto _ : state)
    {
        const Ipc::LocalIpcNativeHandle handle = surface;
        WriteBrowserIpcMessage(link.client, BrowserIpcMessageType::GpuTextureFrame, bytes, ++sequence,
                               std::span(&handle, 1));
        if (!ReadMessage(link.client, reply, header))
        {
            state.SkipWithError("no reply");
            break;
        }
    }
    close(surface);
}
BENCHMARK(BM_PlainFrameMessages)->UseRealTime();

// The stand-in host program in a package folder, as the broker starts a host.
class StandInPackage
{
public:
    StandInPackage()
    {
        root_ = folder_.Path() / "Browser";
        // Creates the root and the engine folder in one call. It must come first, since neither
        // the link nor the file stream below creates missing folders.
        std::filesystem::create_directories(root_ / "engine");
        std::filesystem::create_symlink(ORVEX_BROWSER_STAND_IN_HOST, root_ / "Orvex.Browser.Host");
        // The temporary stream is destroyed at the end of the statement, so the file is written
        // and closed before the constructor returns.
        std::ofstream(root_ / "engine" / "chromium") << "c";
    }
    const std::filesystem::path& Root() const { return root_; }

private:
    Orvex::Tests::TemporaryFolder folder_;
    std::filesystem::path root_;
};

// Each iteration's round trip; the median and the 99th percentile become counters.
class RoundTrips
{
public:
    explicit RoundTrips(benchmark::State& state) : state_(state) {}
    // Publishes the counters on destruction, so the object must be destroyed while the benchmark
    // state is still alive. With no samples it returns early, because size minus one would wrap
    // round.
    ~RoundTrips()
    {
        if (times_.empty())
        {
            return;
        }
        std::sort(times_.begin(), times_.end());
        // Picks an existing sample by rank, rounding down, without interpolation. With 1000
        // samples the median is index 499 and the 99th percentile index 989. Dividing by 1000
        // turns nanoseconds into microseconds.
        const auto at = [&](double fraction)
        { return static_cast<double>(times_[static_cast<std::size_t>(fraction * (times_.size() - 1))]) / 1000.0; };
        state_.counters["p50_us"] = at(0.5);
        state_.counters["p99_us"] = at(0.99);
    }
    // The caller reads the clock before this runs, so growth of the vector is not part of any
    // sample, though it does count in the benchmark's own mean.
    void Add(std::chrono::steady_clock::duration elapsed)
    {
        times_.push_back(std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count());
    }

private:
    benchmark::State& state_;
    std::vector<std::int64_t> times_;
};

// The runtime's side: a command through the broker and the server to the stand-in host
// program, which answers it with a status.
void BM_ServerControlRoundTrip(benchmark::State& state)
{
    StandInPackage package;
    // Declared ahead of the broker, like the package, so both outlive it on every way out of the
    // function.
    CountingSink sink;
    BrowserProcessBroker broker;
    BrowserProcessStartRequest request;
    request.launchPlan = BuildBrowserHostLaunchPlan(package.Root(), BrowserSourceSettings{}, L"bench");
    // BM_PlainRequestReply passes the same switch, so both benchmarks talk to the program in the
    // same mode.
    request.launchPlan.arguments.push_back(L"--stand-in=answer");
    request.sourceId = L"bench";
    request.videoSink = &sink;
    request.readyTimeoutMilliseconds = 20000;
    if (broker.Start(std::move(request)).Failed())
    {
        state.SkipWithError("the stand-in host did not start");
        return;
    }
    {
        // The inner block destroys the collector, and so sets the counters, before the broker is
        // stopped.
        RoundTrips trips(state);
        for (auto _ : state)
        {
            const auto begun = std::chrono::steady_clock::now();
            if (broker.Refresh(false).Failed())
            {
                state.SkipWithError("command failed");
                break;
            }
            trips.Add(std::chrono::steady_clock::now() - begun);
        }
    }
    broker.Stop(20000);
}
BENCHMARK(BM_ServerControlRoundTrip)->UseRealTime();

// The plain peer: the same stand-in host program started as a child on a bare listener,
// and the same command and status bytes written and read directly, without the server.
void BM_PlainRequestReply(benchmark::State& state)
{
    Ipc::LocalIpcListener listener;
    if (!Ipc::CreateLocalIpcListener({}, listener).succeeded)
    {
        state.SkipWithError("listener");
        return;
    }
    Orvex::Platform::Process::ChildProcessStartRequest start;
    start.executable = ORVEX_BROWSER_STAND_IN_HOST;
    start.workingDirectory = std::filesystem::temp_directory_path();
    start.arguments = {L"--orvex-browser-ipc-endpoint=" + listener.serviceName,
                       L"--orvex-browser-parent-pid=" + std::to_wstring(getpid()), L"--stand-in=answer"};
    std::uint32_t startError = 0;
    auto host = Orvex::Platform::Process::ChildProcess::Start(start, startError);
    Ipc::LocalIpcConnectionHandle connection = Ipc::InvalidLocalIpcHandle;
    std::vector<std::uint8_t> reply;
    BrowserIpcMessageHeader header;
    // The program's first message is read and dropped here. Left in the stream, it would be taken
    // for the reply to the first command and fail the sequence comparison in the loop.
    if (startError != 0 || !Ipc::AcceptLocalIpcConnection(listener, 20000, connection).succeeded ||
        !ReadMessage(connection, reply, header))
    {
        state.SkipWithError("the stand-in host did not connect");
        Ipc::CloseLocalIpcConnection(connection);
        Ipc::CloseLocalIpcListener(listener);
        return;
    }
    BrowserIpcControlPayload record;
    record.kind = static_cast<std::uint32_t>(BrowserIpcControlKind::Reload);
    std::vector<std::uint8_t> request;
    // Encoded once, outside the loop, so the timed part holds only the write, the program's answer
    // and the read.
    EncodeControlPayload(record, {}, request);
    std::uint64_t sequence = 0;
    {
        RoundTrips trips(state);
        for (auto _ : state)
        {
            const auto begun = std::chrono::steady_clock::now();
            WriteBrowserIpcMessage(connection, BrowserIpcMessageType::Control, request, ++sequence);
            // A reply has to carry the number of the command just sent, so a late or extra message
            // ends the run instead of being timed as an answer.
            if (!ReadMessage(connection, reply, header) || header.sequence != sequence)
            {
                state.SkipWithError("no reply");
                break;
            }
            trips.Add(std::chrono::steady_clock::now() - begun);
        }
    }
    // No stop command is sent. The connection is shut down before the wait so that the program can
    // see its link end; in the opposite order the wait would begin with the link still open.
    Ipc::ShutdownLocalIpc(connection);
    host.WaitForExit(20000);
    Ipc::CloseLocalIpcConnection(connection);
    Ipc::CloseLocalIpcListener(listener);
}
BENCHMARK(BM_PlainRequestReply)->UseRealTime();

// Builds the same document on each call, which lets both state benchmarks work on equal content:
// 5000 bookmarks, of which numbers 0 to 99 are in the bar and 100 to 4999 in other, and 1000
// history entries.
Orvex::Native::Core::OBrowser::OBrowserState FullState()
{
    using namespace Orvex::Native::Core::OBrowser;
    OBrowserState state;
    for (int i = 0; i < 5000; ++i)
    {
        state.bookmarks.push_back({L"bookmark_" + std::to_wstring(i), i < 100 ? L"bar" : L"other",
                                   L"A bookmark title " + std::to_wstring(i),
                                   L"https://site" + std::to_wstring(i) + L".test/path/page", false, i, L""});
    }
    for (int i = 0; i < 1000; ++i)
    {
        state.history.push_back(
            {L"https://visit" + std::to_wstring(i) + L".test/", L"A visited page", L"2026-12-28T14:00:00Z"});
    }
    return state;
}

// Times writing and reading together. The source state is built before the loop, and one target
// state is reused for all reads.
void BM_WriteAndReadState(benchmark::State& state)
{
    const auto full = FullState();
    Orvex::Native::Core::OBrowser::OBrowserState read;
    for (auto _ : state)
    {
        const std::wstring text = Orvex::Native::Core::OBrowser::WriteState(full);
        if (Orvex::Native::Core::OBrowser::ReadState(text, read).Failed())
        {
            state.SkipWithError("read failed");
            break;
        }
        // Keeps the compiler from treating the parsed result as unused.
        benchmark::DoNotOptimize(read.bookmarks.data());
    }
}
BENCHMARK(BM_WriteAndReadState)->Unit(benchmark::kMillisecond);

#if defined(ORVEX_BENCH_NLOHMANN)
// Starts from the text that WriteState produces, so the content is the same as in
// BM_WriteAndReadState. The conversion to UTF-8 and the first parse stay outside the timing. The
// loop handles the library's generic document and narrow text, whereas the other benchmark fills a
// typed state from wide text. There is no error branch because parse throws on malformed input.
void BM_NlohmannDumpAndParse(benchmark::State& state)
{
    const auto full = FullState();
    nlohmann::json document =
        nlohmann::json::parse(Orvex::Native::Core::OBrowser::Utf8(Orvex::Native::Core::OBrowser::WriteState(full)));
    for (auto _ : state)
    {
        const std::string text = document.dump();
        nlohmann::json parsed = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(parsed);
    }
}
BENCHMARK(BM_NlohmannDumpAndParse)->Unit(benchmark::kMillisecond);
#endif

} // namespace
