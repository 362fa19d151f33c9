/*
 * Checks the browser host's end of the IPC link. Most tests pair a BrowserHostIpcClient with
 * RawRuntime, which plays the runtime and can send malformed messages and read back the raw
 * replies; one test uses the real BrowserIpcServer instead. Both ends live in the test process, so
 * its own process id stands for the parent and the host alike. A connection is made first, then
 * Handlers starts the control reader, and then messages flow. Bad input is expected to give a
 * status message followed by the disconnect handler. The bounds of setters and audio blocks are
 * tested without any connection.
 */
#include "browser-common/BrowserIpcTransport.h"
#include "browser-host/BrowserHostIpcClient.h"
#include "platform-linux/gpu/GpuSurface.h"
#include "runtime/browser/BrowserIpcServer.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <mutex>
#include <optional>
#include <thread>

namespace
{

using namespace Orvex::BrowserHost;
using namespace Orvex::Native::Browser;
namespace Ipc = Orvex::Platform::Foundation;
using Orvex::Native::Core::MediaFrameOrigin;

// An upper bound for connecting and for the polls below, which return earlier once their condition
// holds.
constexpr std::int64_t kGenerousMilliseconds = 20000;

// Tests the condition first and the deadline second, every 2 ms, so a condition that already holds
// never fails on time. Conditions that read shared data must take the lock themselves.
template <typename Condition> bool Eventually(Condition condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kGenerousMilliseconds);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
        {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Builds a complete configuration with small, easily recognised values. The parent defaults to
// this very process because the test also plays the runtime; another id makes the peer check fail.
// The switch for visual regions is left alone, so tests that need regions set it themselves.
BrowserHostConfig ConfigFor(std::wstring endpoint, std::uint32_t parent = static_cast<std::uint32_t>(getpid()))
{
    BrowserHostConfig config;
    config.sourceId = L"s1";
    config.url = L"about:blank";
    config.ipcEndpoint = std::move(endpoint);
    config.parentPid = parent;
    config.width = 64;
    config.height = 32;
    config.frameRate = 30;
    config.valid = true;
    return config;
}

// The runtime's end as plain bytes: the tests write what they like and read back what
// the client sends.
class RawRuntime
{
public:
    // Creating the listener fills in the service name that Endpoint() hands to the client's
    // configuration.
    RawRuntime() { Ipc::CreateLocalIpcListener({}, listener_); }
    ~RawRuntime()
    {
        Ipc::CloseLocalIpcConnection(connection_);
        Ipc::CloseLocalIpcListener(listener_);
    }

    std::wstring Endpoint() const { return listener_.serviceName; }

    // Connects `client` while this end accepts.
    bool Connect(BrowserHostIpcClient& client)
    {
        // Accepting needs a thread of its own because the client's Connect runs on this one. The
        // timeout bounds the wait, so the join below ends even if no client arrives.
        std::thread accept([this] { Ipc::AcceptLocalIpcConnection(listener_, kGenerousMilliseconds, connection_); });
        const bool connected = client.Connect(kGenerousMilliseconds);
        // Joined before connection_ is read, since the accepting thread writes it.
        accept.join();
        return connected && connection_ != Ipc::InvalidLocalIpcHandle;
    }

    // The fatal assertion leaves just this helper, not the test that called it. A failed write is
    // recorded and the test then runs on to its next check.
    void Write(BrowserIpcMessageType type, std::span<const std::uint8_t> payload, std::uint64_t sequence)
    {
        ASSERT_TRUE(WriteBrowserIpcMessage(connection_, type, payload, sequence).succeeded);
    }

    // Bytes as they are, one at a time, so the client must gather its header.
    void WriteBytes(std::span<const std::uint8_t> bytes)
    {
        for (const std::uint8_t byte : bytes)
        {
            ASSERT_TRUE(Ipc::SendLocalIpc(connection_, std::span(&byte, 1)).succeeded);
        }
    }

    // The next message; its descriptors are closed.
    bool Read(BrowserIpcMessageHeader& header, std::vector<std::uint8_t>& payload, std::size_t* handleCount = nullptr)
    {
        // Descriptors arrive together with the header and belong to this end from then on. They
        // are counted for the caller and closed, so reading many frames leaks none.
        std::vector<Ipc::LocalIpcNativeHandle> handles;
        if (!ReadBrowserIpcHeader(connection_, header, handles).succeeded)
        {
            return false;
        }
        if (handleCount != nullptr)
        {
            *handleCount = handles.size();
        }
        CloseBrowserIpcHandles(handles);
        // The buffer gets the length announced by the header, because the read below fills exactly
        // the span it is given.
        payload.assign(header.payloadLength, 0);
        return ReadBrowserIpcBytes(connection_, payload).succeeded;
    }

    // The next message must be a status; its message text.
    std::wstring ReadStatus(std::uint64_t* sequence = nullptr)
    {
        BrowserIpcMessageHeader header;
        std::vector<std::uint8_t> payload;
        BrowserIpcStatus status;
        // The checks run from left to right, so the payload is decoded as a status only after the
        // message was read and its type matched.
        if (!Read(header, payload) || header.type != static_cast<std::uint16_t>(BrowserIpcMessageType::Status) ||
            DecodeStatusPayload(payload, status) != BrowserIpcStatusCheck::Valid)
        {
            return L"<no status>";
        }
        if (sequence != nullptr)
        {
            *sequence = header.sequence;
        }
        // Code and message are joined into one string, for example "-1 Browser source command is
        // invalid.", so a test compares both at once. The failure text above matches no expected
        // value and shows up plainly in the test output.
        return std::to_wstring(status.code) + L" " + status.message;
    }

private:
    Ipc::LocalIpcListener listener_;
    Ipc::LocalIpcConnectionHandle connection_ = Ipc::InvalidLocalIpcHandle;
};

// What the client's handlers saw.
struct Handlers
{
    // Guards the list of controls, which the handler fills while the test is polling it.
    std::mutex mutex;
    std::vector<std::pair<BrowserIpcControlPayload, std::wstring>> controls;
    std::promise<void> disconnected;
    // Tells without waiting whether the disconnect handler ran. It also lets just the first call
    // set the promise, since setting a promise twice throws.
    std::atomic<bool> disconnectedOnce{false};

    bool Start(BrowserHostIpcClient& client)
    {
        return client.StartControlReader(
            [this](std::uint64_t, const BrowserIpcControlPayload& record, const std::wstring& text)
            {
                std::lock_guard lock(mutex);
                controls.emplace_back(record, text);
            },
            [this]
            {
                if (!disconnectedOnce.exchange(true))
                {
                    disconnected.set_value();
                }
            });
    }
    bool WaitDisconnected()
    {
        // A promise gives out its future once, so this may be called a single time per Handlers
        // object. The tests make a new object for each connection.
        return disconnected.get_future().wait_for(std::chrono::milliseconds(kGenerousMilliseconds)) ==
               std::future_status::ready;
    }
    std::size_t ControlCount()
    {
        std::lock_guard lock(mutex);
        return controls.size();
    }
};

// Builds a control payload whose claims may disagree with its content. The first two arguments are
// what the record says about itself, and the last is how many text bytes really follow.
// ControlBytes(44, 4, 2) announces 4 bytes of text but carries 2.
std::vector<std::uint8_t> ControlBytes(std::uint32_t recordSize, std::uint32_t textBytes, std::size_t actualText)
{
    BrowserIpcControlPayload record;
    record.recordSize = recordSize;
    record.kind = static_cast<std::uint32_t>(BrowserIpcControlKind::Reload);
    record.textBytes = textBytes;
    std::vector<std::uint8_t> bytes;
    AppendRecord(bytes, record);
    // Two of these filler bytes form one character of text, which is why a two-byte text reaches
    // the handler with length 1.
    bytes.resize(bytes.size() + actualText, 0x41);
    return bytes;
}

TEST(BrowserHostIpcClient, ConnectingChecksTheConfigurationAndThePeer)
{
    RawRuntime runtime;
    BrowserHostConfig incomplete = ConfigFor(runtime.Endpoint());
    // An otherwise usable configuration that isn't marked valid must be refused. Nothing accepts
    // on the other end here, as the attempt is expected to fail on the configuration.
    incomplete.valid = false;
    BrowserHostIpcClient refused(incomplete);
    EXPECT_FALSE(refused.Connect(kGenerousMilliseconds));

    // The process at the other end is this one, so expecting the next process id makes the client
    // reject its peer. After that it must not send anything either.
    BrowserHostIpcClient stranger(ConfigFor(runtime.Endpoint(), static_cast<std::uint32_t>(getpid()) + 1));
    EXPECT_FALSE(runtime.Connect(stranger));
    EXPECT_FALSE(stranger.SendReady());

    // A fresh listener, because the rejected attempt has already used the first one's connection.
    RawRuntime second;
    BrowserHostIpcClient parent(ConfigFor(second.Endpoint()));
    ASSERT_TRUE(second.Connect(parent));
    ASSERT_TRUE(parent.SendReady());
    BrowserIpcMessageHeader header;
    std::vector<std::uint8_t> payload;
    ASSERT_TRUE(second.Read(header, payload));
    BrowserIpcReadyPayload ready;
    ASSERT_TRUE(ReadRecord(payload, ready));
    EXPECT_EQ(header.type, static_cast<std::uint16_t>(BrowserIpcMessageType::Ready));
    // The ready message is the first one sent on this connection, and its number is 1, not 0.
    EXPECT_EQ(header.sequence, 1u);
    EXPECT_EQ(ready.hostProcessId, static_cast<std::uint32_t>(getpid()));
    EXPECT_EQ(ready.width, 64u);
    EXPECT_EQ(ready.height, 32u);
    EXPECT_EQ(ready.capabilities, 3u);
}

TEST(BrowserHostIpcClient, WhatTheRuntimeMaySendAndWhatEndsTheChannel)
{
    const struct
    {
        const char* name;
        BrowserIpcMessageType type;
        std::vector<std::uint8_t> payload;
        // Empty: delivered to the control handler and the channel stays.
        std::wstring status;
    } cases[] = {
        {"an empty text", BrowserIpcMessageType::Control, ControlBytes(44, 0, 0), L""},
        {"a two-byte text", BrowserIpcMessageType::Control, ControlBytes(44, 2, 2), L""},
        {"an odd text length", BrowserIpcMessageType::Control, ControlBytes(44, 3, 3),
         L"-1 Browser source command is invalid."},
        {"a text length beyond the payload", BrowserIpcMessageType::Control, ControlBytes(44, 4, 2),
         L"-1 Browser source command is invalid."},
        {"another record size", BrowserIpcMessageType::Control, ControlBytes(40, 0, 0),
         L"-1 Browser source command is invalid."},
        {"a short record", BrowserIpcMessageType::Control, std::vector<std::uint8_t>(43, 0),
         L"-1 Browser source command is invalid."},
        {"type 5", BrowserIpcMessageType::Reserved, {}, L"-1 Browser source command is not supported."},
        {"a status", BrowserIpcMessageType::Status, {}, L"-1 Browser source command is not supported."},
        {"an acknowledgement of no frame", BrowserIpcMessageType::FrameAcknowledgement,
         []
         {
             std::vector<std::uint8_t> bytes;
             AppendRecord(bytes, BrowserIpcFrameAckPayload{16, 0, 0});
             return bytes;
         }(),
         L"-1 Browser source frame acknowledgment is invalid."},
    };
    // Each row gets its own connection, since most of them end the channel. An empty status marks
    // the rows where the command must be delivered and the channel must stay open.
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        RawRuntime runtime;
        BrowserHostIpcClient client(ConfigFor(runtime.Endpoint()));
        ASSERT_TRUE(runtime.Connect(client));
        Handlers handlers;
        ASSERT_TRUE(handlers.Start(client));
        runtime.Write(row.type, row.payload, 7);
        if (row.status.empty())
        {
            ASSERT_TRUE(Eventually([&] { return handlers.ControlCount() == 1; }));
            std::lock_guard lock(handlers.mutex);
            // The record alone takes 44 bytes, so a payload of that size has no text; the other
            // accepted row has 46 bytes and thus one character.
            EXPECT_EQ(handlers.controls[0].second.size(), row.payload.size() == 44 ? 0u : 1u);
            EXPECT_FALSE(handlers.disconnectedOnce);
            continue;
        }
        // Starts at a value that is neither the expected 0 nor the command's 7. The check below
        // then shows that the refusal really carries sequence 0 and doesn't echo the number of the
        // refused command.
        std::uint64_t sequence = 99;
        EXPECT_EQ(runtime.ReadStatus(&sequence), row.status);
        EXPECT_EQ(sequence, 0u);
        EXPECT_TRUE(handlers.WaitDisconnected());
        // A refused command must not reach the control handler as well as being reported.
        EXPECT_EQ(handlers.ControlCount(), 0u);
    }
}

// Changes one field of a correct header per row, so each refusal can be traced to that field. The
// status text differs from the one for a bad command: here the channel itself counts as invalid.
TEST(BrowserHostIpcClient, AHeaderOfAnotherProtocolEndsTheChannel)
{
    const struct
    {
        const char* name;
        void (*change)(BrowserIpcMessageHeader&);
    } cases[] = {
        {"version 8", [](BrowserIpcMessageHeader& h) { h.version = 8; }},
        {"another magic", [](BrowserIpcMessageHeader& h) { h.magic = 0x4952424Eu; }},
        {"header size 20", [](BrowserIpcMessageHeader& h) { h.headerSize = 20; }},
        {"a payload over 64 MiB", [](BrowserIpcMessageHeader& h) { h.payloadLength = kBrowserIpcMaxPayload + 1; }},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        RawRuntime runtime;
        BrowserHostIpcClient client(ConfigFor(runtime.Endpoint()));
        ASSERT_TRUE(runtime.Connect(client));
        Handlers handlers;
        ASSERT_TRUE(handlers.Start(client));
        // The announced payload length is 0 and no payload follows in any row. The client must
        // therefore refuse the oversized row on the header alone, without waiting for 64 MiB.
        BrowserIpcMessageHeader header = MakeBrowserIpcHeader(BrowserIpcMessageType::Control, 0, 1);
        row.change(header);
        std::vector<std::uint8_t> bytes(sizeof(header));
        std::memcpy(bytes.data(), &header, sizeof(header));
        // Sent as raw bytes because Write builds its own header and couldn't carry the changed
        // one.
        runtime.WriteBytes(bytes);
        EXPECT_EQ(runtime.ReadStatus(), L"-1 Browser source command channel is invalid.");
        EXPECT_TRUE(handlers.WaitDisconnected());
    }
}

// Describes a surface as a single-plane texture in the form the client sends. The owner process id
// is left at zero here, and the frame test expects the client to fill it in.
OrvexGpuTextureResource SurfaceResource(const Orvex::Platform::Gpu::Surface& surface)
{
    OrvexGpuTextureResource resource{};
    resource.size = sizeof(resource);
    resource.backend = ORVEX_GPU_BACKEND_VULKAN;
    resource.handleKind = ORVEX_GPU_HANDLE_KIND_SURFACE_DESCRIPTOR;
    // The descriptor is passed as a number and stays owned by the surface, so the surface must
    // outlive each send that uses this description. The plane repeats the same handle.
    resource.handle = static_cast<std::uint64_t>(surface.Descriptor());
    resource.deviceIdentity.size = sizeof(resource.deviceIdentity);
    resource.deviceIdentity.backend = ORVEX_GPU_BACKEND_VULKAN;
    resource.planeCount = 1;
    resource.planes[0].size = sizeof(OrvexGpuTexturePlane);
    resource.planes[0].handle = resource.handle;
    resource.planes[0].allocationSize = surface.Properties().allocationSize;
    resource.planes[0].bytesPerRow = static_cast<std::uint32_t>(surface.Properties().bytesPerRow);
    resource.flags = ORVEX_GPU_TEXTURE_FLAG_BORROWED;
    return resource;
}

// A synchronization point that carries a kind and no further values; the rest stays zero.
OrvexGpuSynchronizationPoint SurfaceUse()
{
    OrvexGpuSynchronizationPoint synchronization{};
    synchronization.size = sizeof(synchronization);
    synchronization.kind = ORVEX_GPU_SYNCHRONIZATION_SURFACE_USE;
    return synchronization;
}

// Creates a surface with 4 bytes per pixel, which may come back null if it can't be allocated.
std::shared_ptr<Orvex::Platform::Gpu::Surface> MakeSurface(std::uint32_t width, std::uint32_t height)
{
    Orvex::Platform::Gpu::SurfaceProperties properties;
    properties.width = width;
    properties.height = height;
    properties.bytesPerElement = 4;
    // The row length is aligned first and the total is computed from the aligned value, so padding
    // is counted. A 64 by 32 surface needs at least 256 bytes per row and 8192 in all.
    properties.bytesPerRow = Orvex::Platform::Gpu::AlignSurfaceBytesPerRow(width * 4);
    properties.allocationSize = Orvex::Platform::Gpu::AlignSurfaceAllocationSize(properties.bytesPerRow * height);
    properties.pixelFormat = 1;
    return Orvex::Platform::Gpu::Surface::Create(properties);
}

// A frame is sent, checked field by field and then answered with a different acknowledgement in
// each row. The record holds its size 16, a result and the frame's sequence. Results 0 and 1 both
// count as delivered, so a full queue is no failure to the sender; 2 gives false without a status
// being expected.
TEST(BrowserHostIpcClient, AFrameWaitsForItsAcknowledgement)
{
    const auto surface = MakeSurface(64, 32);
    ASSERT_TRUE(surface);
    const struct
    {
        const char* name;
        std::vector<std::uint8_t> ack;
        bool delivered;
        std::wstring status;
    } cases[] = {
        {"taken",
         []
         {
             std::vector<std::uint8_t> b;
             AppendRecord(b, BrowserIpcFrameAckPayload{16, 0, 5});
             return b;
         }(),
         true, L""},
        {"queue full",
         []
         {
             std::vector<std::uint8_t> b;
             AppendRecord(b, BrowserIpcFrameAckPayload{16, 1, 5});
             return b;
         }(),
         true, L""},
        {"closed",
         []
         {
             std::vector<std::uint8_t> b;
             AppendRecord(b, BrowserIpcFrameAckPayload{16, 2, 5});
             return b;
         }(),
         false, L""},
        {"another frame",
         []
         {
             // Names frame 6 while frame 5 is waiting, so it must not release the wait as a
             // success.
             std::vector<std::uint8_t> b;
             AppendRecord(b, BrowserIpcFrameAckPayload{16, 0, 6});
             return b;
         }(),
         false, L"-1 Browser source frame acknowledgment is invalid."},
        {"24 bytes",
         []
         {
             std::vector<std::uint8_t> b;
             AppendRecord(b, BrowserIpcFrameAckPayload{16, 0, 5});
             // The first 16 bytes are a perfectly good acknowledgement of frame 5. The 8 extra
             // bytes alone must make it invalid.
             b.resize(24, 0);
             return b;
         }(),
         false, L"-1 Browser source frame acknowledgment is invalid."},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        RawRuntime runtime;
        BrowserHostConfig config = ConfigFor(runtime.Endpoint());
        // Without this switch the client drops the regions set below.
        config.visualRegions = true;
        BrowserHostIpcClient client(config);
        ASSERT_TRUE(runtime.Connect(client));
        client.SetVisualRegions({{7, 1, 2, 3, 4}});
        Handlers handlers;
        ASSERT_TRUE(handlers.Start(client));
        const Ipc::LocalIpcNativeHandle port = surface->Descriptor();
        // The send blocks until the acknowledgement comes, so it runs on another thread while this
        // one reads the frame and answers. The future is declared after the client, so leaving
        // early waits for the send before the client is destroyed.
        auto sent =
            std::async(std::launch::async,
                       [&]
                       {
                           return client.SendGpuTextureFrame(SurfaceResource(*surface), SurfaceUse(),
                                                             std::span(&port, 1), 1, 5, 1000, 33333333, 3, true);
                       });
        BrowserIpcMessageHeader header;
        std::vector<std::uint8_t> payload;
        std::size_t handles = 0;
        ASSERT_TRUE(runtime.Read(header, payload, &handles));
        EXPECT_EQ(header.type, static_cast<std::uint16_t>(BrowserIpcMessageType::GpuTextureFrame));
        EXPECT_EQ(header.sequence, 5u);
        // The surface descriptor travels beside the payload, not inside it, and arrives as one
        // handle.
        EXPECT_EQ(handles, 1u);
        BrowserIpcGpuFramePayload frame;
        // Fixes the size of the record on the wire. A change to its layout stops the test here,
        // before fields are compared at the wrong places.
        ASSERT_EQ(payload.size(), 2792u);
        ReadRecord(payload, frame);
        EXPECT_EQ(frame.tab, 3);
        EXPECT_EQ(frame.active, 1u);
        EXPECT_EQ(frame.handleCount, 1u);
        // The send call is given no width or height; the values equal those of the configuration.
        EXPECT_EQ(frame.width, 64u);
        EXPECT_EQ(frame.height, 32u);
        EXPECT_EQ(frame.resource.ownerProcessId, static_cast<std::uint64_t>(getpid()));
        EXPECT_EQ(frame.durationNanoseconds, 33333333);
        EXPECT_EQ(frame.regionsEnabled, 1u);
        ASSERT_EQ(frame.regionCount, 1u);
        // The region was given as {7, 1, 2, 3, 4}: the id comes first and the height last.
        EXPECT_EQ(frame.regions[0].id, 7u);
        EXPECT_EQ(frame.regions[0].height, 4u);

        runtime.Write(BrowserIpcMessageType::FrameAcknowledgement, row.ack, 5);
        // Waits for the sending thread, so its result is known before the status is read.
        EXPECT_EQ(sent.get(), row.delivered);
        if (!row.status.empty())
        {
            EXPECT_EQ(runtime.ReadStatus(), row.status);
            EXPECT_TRUE(handlers.WaitDisconnected());
        }
    }
}

TEST(BrowserHostIpcClient, AnAcknowledgementAfterTheWaitEndsTheChannel)
{
    const auto surface = MakeSurface(64, 32);
    ASSERT_TRUE(surface);
    RawRuntime runtime;
    BrowserHostIpcClient client(ConfigFor(runtime.Endpoint()));
    ASSERT_TRUE(runtime.Connect(client));
    Handlers handlers;
    ASSERT_TRUE(handlers.Start(client));
    const Ipc::LocalIpcNativeHandle port = surface->Descriptor();
    // Taken before the send starts, so the measured time can't come out shorter than the client's
    // own wait.
    const auto begun = std::chrono::steady_clock::now();
    auto sent = std::async(std::launch::async,
                           [&]
                           {
                               return client.SendGpuTextureFrame(SurfaceResource(*surface), SurfaceUse(),
                                                                 std::span(&port, 1), 1, 9, 0, 0, 0, true);
                           });
    BrowserIpcMessageHeader header;
    std::vector<std::uint8_t> payload;
    ASSERT_TRUE(runtime.Read(header, payload));
    // Nothing has answered, so the send must give up by itself and report the frame as not
    // delivered.
    EXPECT_FALSE(sent.get());
    EXPECT_GE(std::chrono::steady_clock::now() - begun, std::chrono::milliseconds(kFrameAcknowledgementMilliseconds));
    // Running out of time alone leaves the channel open; it is the late answer below that ends it.
    EXPECT_FALSE(handlers.disconnectedOnce);

    std::vector<std::uint8_t> late;
    // This acknowledgement is correct for frame 9, yet no frame is waiting any more, so it is
    // treated like one that was never asked for.
    AppendRecord(late, BrowserIpcFrameAckPayload{16, 0, 9});
    runtime.Write(BrowserIpcMessageType::FrameAcknowledgement, late, 9);
    EXPECT_EQ(runtime.ReadStatus(), L"-1 Browser source frame acknowledgment is invalid.");
    EXPECT_TRUE(handlers.WaitDisconnected());
    // Closed: the next frame is refused without being sent.
    EXPECT_FALSE(
        client.SendGpuTextureFrame(SurfaceResource(*surface), SurfaceUse(), std::span(&port, 1), 1, 10, 0, 0, 0, true));
}

// Runs without a control reader and without a thread for the send: no frame goes out, so there is
// no acknowledgement to wait for.
TEST(BrowserHostIpcClient, ABadFrameRecordSendsAVideoFailureInstead)
{
    const auto surface = MakeSurface(64, 32);
    RawRuntime runtime;
    BrowserHostIpcClient client(ConfigFor(runtime.Endpoint()));
    ASSERT_TRUE(runtime.Connect(client));
    OrvexGpuTextureResource resource = SurfaceResource(*surface);
    // The other fields stay correct, so the plane count of 5 is what makes the record unusable.
    resource.planeCount = 5;
    const Ipc::LocalIpcNativeHandle port = surface->Descriptor();
    // True here means that the failure status was sent in place of the frame, not that a frame
    // arrived.
    EXPECT_TRUE(client.SendGpuTextureFrame(resource, SurfaceUse(), std::span(&port, 1), 1, 1, 0, 0, 0, true));
    EXPECT_EQ(runtime.ReadStatus(), L"-1 Browser source video output failed.");
}

TEST(BrowserHostIpcClient, TheSettersKeepTheirBounds)
{
    BrowserHostConfig config = ConfigFor(L"unused");
    config.visualRegions = true;
    BrowserHostIpcClient client(config);
    client.SetVisualRegions({{1, 0, 0, 8, 8}});
    // One zero side rejects the whole change: the height stays 32 even though 720 would be usable
    // by itself.
    client.SetViewport(0, 720);
    EXPECT_EQ(client.Config().width, 64u);
    EXPECT_EQ(client.Config().height, 32u);
    // Setting the size that is already in force keeps the regions. A real change, as to 1280 by
    // 720 below, clears them.
    client.SetViewport(64, 32);
    EXPECT_EQ(client.VisualRegions().size(), 1u);
    // A list of 101 regions is ignored as a whole and not cut to 100, so the single earlier region
    // remains. The next call shows that exactly 100 are still taken.
    client.SetVisualRegions(std::vector<BrowserIpcRegion>(101));
    EXPECT_EQ(client.VisualRegions().size(), 1u);
    client.SetVisualRegions(std::vector<BrowserIpcRegion>(100));
    EXPECT_EQ(client.VisualRegions().size(), 100u);
    client.SetViewport(1280, 720);
    EXPECT_EQ(client.Config().width, 1280u);
    EXPECT_TRUE(client.VisualRegions().empty());
    // Zero is ignored and the configured 30 stays.
    client.SetFrameRate(0);
    EXPECT_EQ(client.Config().frameRate, 30u);
    client.SetFrameRate(60);
    EXPECT_EQ(client.Config().frameRate, 60u);

    // This configuration doesn't enable visual regions, so setting them has no effect.
    BrowserHostIpcClient plain(ConfigFor(L"unused"));
    plain.SetVisualRegions({{1, 0, 0, 8, 8}});
    EXPECT_TRUE(plain.VisualRegions().empty());
}

// Takes both frames and audio for the test with the real server. It copies what it needs under one
// mutex, which the test also holds when it reads the fields.
class RecordingSink final : public Orvex::Native::Runtime::Av::IRuntimeVideoSink,
                            public Orvex::Native::Runtime::Av::IRuntimeAudioSink
{
public:
    OrvexRuntimeQueueAdmission SubmitVideoFrame(const OrvexRuntimeVideoFrameView&, const MediaFrameOrigin*) override
    {
        return ORVEX_RUNTIME_QUEUE_INVALID;
    }
    OrvexRuntimeQueueAdmission
    SubmitGpuTextureFrame(const OrvexRuntimeGpuTextureFrameView&, const MediaFrameOrigin*, std::shared_ptr<void>,
                          std::shared_ptr<const Orvex::Native::Runtime::Av::VideoFrameLayout>) override
    {
        return ORVEX_RUNTIME_QUEUE_INVALID;
    }
    OrvexRuntimeQueueAdmission
    SubmitBorrowedGpuTextureFrame(const OrvexRuntimeGpuTextureFrameView& view, const MediaFrameOrigin*,
                                  const Orvex::Native::Runtime::Av::GpuFrameRegion&,
                                  std::shared_ptr<const Orvex::Native::Runtime::Av::VideoFrameLayout>) override
    {
        // The surface the runtime received carries the pixel the host wrote.
        const auto received = Orvex::Platform::Gpu::Surface::FromDescriptor(static_cast<int>(view.resource.handle));
        std::lock_guard lock(mutex);
        // Distinguishes three outcomes: -2 means no frame came, -1 that the surface couldn't be
        // opened, and other values are the first byte of the plane.
        firstPixel = received ? received->PlaneData(0)[0] : -1;
        ++frames;
        return ORVEX_RUNTIME_QUEUE_ADMITTED;
    }
    OrvexRuntimeQueueAdmission SubmitAudioBlock(const OrvexRuntimeAudioBlockView& block,
                                                const Orvex::Native::Runtime::Av::AudioPlaybackPosition*) override
    {
        std::lock_guard lock(mutex);
        audioFrames = block.frameCount;
        audioDuration = block.duration.value;
        const auto* samples = static_cast<const float*>(block.planes[0].data);
        // Copies the first plane, with the number of samples derived from its byte length. Two
        // stereo frames give 16 bytes and so 4 floats. Reading one plane is enough because the
        // channels arrive interleaved.
        audioSamples.assign(samples, samples + block.planes[0].byteLength / sizeof(float));
        ++blocks;
        return ORVEX_RUNTIME_QUEUE_ADMITTED;
    }
    std::mutex mutex;
    int frames = 0;
    int firstPixel = -2;
    int blocks = 0;
    std::uint64_t audioFrames = 0;
    std::int64_t audioDuration = 0;
    std::vector<float> audioSamples;
};

// The client against the runtime's own server: the two ends of the real link.
TEST(BrowserHostIpcClient, TheRuntimeServerTakesReadyCommandsFramesAudioAndNavigation)
{
    RecordingSink sink;
    BrowserIpcServer server;
    // The server gets the same source id as ConfigFor and one sink object in both roles, video and
    // audio.
    ASSERT_TRUE(server.Start({L"s1", &sink, &sink, {}, {}, {}}).Succeeded());
    // Authorizes this process before the client connects, since the client under test runs in it.
    ASSERT_TRUE(server.AuthorizePeerProcess(static_cast<std::uint32_t>(getpid())).Succeeded());
    BrowserHostIpcClient client(ConfigFor(server.Endpoint()));
    ASSERT_TRUE(client.Connect(kGenerousMilliseconds));
    std::atomic<BrowserHostIpcClient*> answering{&client};
    // The reader must run before the server sends commands, because this handler answers them. It
    // returns status 0 with the command's own sequence number, which ties the answer to the
    // command.
    ASSERT_TRUE(client.StartControlReader(
        [&](std::uint64_t sequence, const BrowserIpcControlPayload& record, const std::wstring& text)
        {
            answering.load()->SendStatus(0, L"Browser source command applied.",
                                         std::to_wstring(record.kind) + L":" + text, sequence);
        },
        {}));
    ASSERT_TRUE(client.SendReady());
    ASSERT_TRUE(server.WaitForReady(kGenerousMilliseconds).Succeeded());
    EXPECT_TRUE(server.SendReload(false).Succeeded());
    EXPECT_TRUE(server.SendNavigate(L"https://example.test/").Succeeded());

    const auto surface = MakeSurface(64, 32);
    // Marks the first byte so that the sink can show it received this very surface and not some
    // other memory.
    surface->PlaneData(0)[0] = 0x5a;
    const Ipc::LocalIpcNativeHandle port = surface->Descriptor();
    // By the time this returns true the frame has been acknowledged, so the sink can be checked
    // right away without polling.
    EXPECT_TRUE(client.SendGpuTextureFrame(SurfaceResource(*surface), SurfaceUse(), std::span(&port, 1), 1, 1, 0,
                                           33333333, 0, true));
    {
        std::lock_guard lock(sink.mutex);
        EXPECT_EQ(sink.frames, 1);
        EXPECT_EQ(sink.firstPixel, 0x5a);
    }

    // Different values for each channel and frame, so swapped channels or frames would show.
    // Interleaved they become left 0.25, right -1, left 0.5, right 1.
    const float left[] = {0.25f, 0.5f};
    const float right[] = {-1.0f, 1.0f};
    const float* planes[] = {left, right};
    EXPECT_TRUE(client.SendAudioBlock(planes, 2, 2, 48000, 2, 1, 0, 8, 960, 2, 0, true));
    // The sink is polled here, because a successful send of audio doesn't say that the block has
    // already reached it.
    ASSERT_TRUE(Eventually(
        [&]
        {
            std::lock_guard lock(sink.mutex);
            return sink.blocks == 1;
        }));
    {
        std::lock_guard lock(sink.mutex);
        EXPECT_EQ(sink.audioFrames, 2u);
        // Two frames at 48000 Hz last 2 / 48000 s, or 41666.67 ns, and the fraction is cut off.
        EXPECT_EQ(sink.audioDuration, 41666);
        EXPECT_EQ(sink.audioSamples, (std::vector<float>{0.25f, -1.0f, 0.5f, 1.0f}));
    }

    // The address limit is inclusive: exactly this many characters pass and one more is refused.
    // The snapshot is then polled for the length of the accepted address.
    const std::wstring longest(kMaxNavigationAddressCharacters, L'a');
    EXPECT_TRUE(client.SendNavigationState(longest, true, false, false, 100, true));
    EXPECT_FALSE(client.SendNavigationState(longest + L"a", true, false, false, 100, true));
    ASSERT_TRUE(Eventually([&] { return server.Snapshot().navigationUrl.size() == longest.size(); }));
    EXPECT_TRUE(server.Snapshot().navigation.canGoBack);
    EXPECT_FALSE(server.Snapshot().failed);
    server.Stop();
}

// Every call changes one argument to a value that must be refused: too many frames, no frames, no
// channels, a rate of zero and no planes.
TEST(BrowserHostIpcClient, AudioBlocksKeepTheirBounds)
{
    BrowserHostIpcClient client(ConfigFor(L"unused"));
    const float sample = 0.0f;
    const float* planes[] = {&sample, &sample};
    // With 2 channels of 4-byte samples, 8388608 frames fill exactly 64 MiB, and this is one frame
    // more. The planes point at a single sample, so the refusal has to come before any samples are
    // read.
    EXPECT_FALSE(client.SendAudioBlock(planes, 8388609, 2, 48000, 2, 1, 0, 0, 960, 2, 0, true));
    EXPECT_FALSE(client.SendAudioBlock(planes, 0, 2, 48000, 2, 1, 0, 0, 960, 2, 0, true));
    EXPECT_FALSE(client.SendAudioBlock(planes, 1, 0, 48000, 2, 1, 0, 0, 960, 2, 0, true));
    EXPECT_FALSE(client.SendAudioBlock(planes, 1, 2, 0, 2, 1, 0, 0, 960, 2, 0, true));
    EXPECT_FALSE(client.SendAudioBlock({}, 1, 2, 48000, 2, 1, 0, 0, 960, 2, 0, true));
}

} // namespace
