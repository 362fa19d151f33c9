/*
 * Runs a real BrowserIpcServer against a hand-written host over a local connection inside one
 * process. The order is fixed: Start creates the endpoint, AuthorizePeerProcess names the
 * permitted peer, RawHost connects and sends Ready, and WaitForReady returns. Commands block until
 * the host answers, so tests issue them on a second thread and answer on their own. Frames and
 * audio flow the other way into RecordingSink, which is called from the server's side and guards
 * its records with a mutex. A failed connection is noticed by an empty workspace text, after which
 * the snapshot holds the reason.
 */
#include "browser-common/BrowserIpcTransport.h"
#include "runtime/browser/BrowserIpcServer.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <optional>

namespace
{

using namespace Orvex::Native::Browser;
namespace Ipc = Orvex::Platform::Foundation;
using Orvex::Native::Core::MediaFrameOrigin;

// An upper bound for waits that normally end much sooner; its full length is spent only when
// something expected does not happen.
constexpr std::uint32_t kGenerousMilliseconds = 20000;

// Host and server share this process, so its own id is the one that both the peer check and the
// Ready message must agree on.
std::uint32_t OwnProcessId()
{
    return static_cast<std::uint32_t>(getpid());
}

// Counts what reaches it and remembers the file behind the first plane of each frame.
class RecordingSink final : public Orvex::Native::Runtime::Av::IRuntimeVideoSink,
                            public Orvex::Native::Runtime::Av::IRuntimeAudioSink
{
public:
    // This path is not recorded, so a frame that came through it would leave the frame count
    // unchanged.
    OrvexRuntimeQueueAdmission SubmitVideoFrame(const OrvexRuntimeVideoFrameView&, const MediaFrameOrigin*) override
    {
        return ORVEX_RUNTIME_QUEUE_INVALID;
    }
    OrvexRuntimeQueueAdmission
    SubmitGpuTextureFrame(const OrvexRuntimeGpuTextureFrameView& frame, const MediaFrameOrigin* origin,
                          std::shared_ptr<void>,
                          std::shared_ptr<const Orvex::Native::Runtime::Av::VideoFrameLayout>) override
    {
        Remember(frame, origin);
        return admission;
    }
    OrvexRuntimeQueueAdmission
    SubmitBorrowedGpuTextureFrame(const OrvexRuntimeGpuTextureFrameView& frame, const MediaFrameOrigin* origin,
                                  const Orvex::Native::Runtime::Av::GpuFrameRegion&,
                                  std::shared_ptr<const Orvex::Native::Runtime::Av::VideoFrameLayout> layout) override
    {
        Remember(frame, origin);
        // A missing layout counts as zero regions.
        regions = layout ? layout->regions.size() : 0;
        return admission;
    }
    OrvexRuntimeQueueAdmission SubmitAudioBlock(const OrvexRuntimeAudioBlockView& block,
                                                const Orvex::Native::Runtime::Av::AudioPlaybackPosition*) override
    {
        std::lock_guard lock(mutex);
        ++audioBlocks;
        // The copied view holds pointers to the samples, not the samples. The first one is
        // therefore read here, during the call, and it is read as a float, so blocks meant for
        // this sink must carry float data.
        lastAudio = block;
        firstSample = *static_cast<const float*>(block.planes[0].data);
        return ORVEX_RUNTIME_QUEUE_ADMITTED;
    }

    // Both texture paths end here, so the recorded values do not tell which of them a frame took.
    void Remember(const OrvexRuntimeGpuTextureFrameView& frame, const MediaFrameOrigin* origin)
    {
        std::lock_guard lock(mutex);
        ++frames;
        lastFrame = frame;
        // Zero stands for a frame without an origin, which lets a test demand a generation above
        // zero.
        generation = origin != nullptr ? origin->Generation : 0;
        // The word struct is needed because stat is also the name of a function. The empty braces
        // set the whole record to zero.
        struct stat info
        {
        };
        planeFd = static_cast<int>(frame.resource.planes[0].handle);
        // The file has to be identified now, while the descriptor is open; the server closes it
        // after the sink returns. The inode names the file itself, whereas the descriptor number
        // may be reused. It stays 0 if fstat fails.
        planeInode = fstat(planeFd, &info) == 0 ? info.st_ino : 0;
    }

    std::mutex mutex;
    // The answer given for texture frames. Set it before the host sends a frame, since it is read
    // without the mutex.
    OrvexRuntimeQueueAdmission admission = ORVEX_RUNTIME_QUEUE_ADMITTED;
    int frames = 0;
    int audioBlocks = 0;
    std::size_t regions = 0;
    std::uint64_t generation = 0;
    // A remembered number, not an owned descriptor: the sink must not close it, and by the time a
    // test looks it may belong to another file.
    int planeFd = -1;
    ino_t planeInode = 0;
    float firstSample = 0;
    OrvexRuntimeGpuTextureFrameView lastFrame{};
    OrvexRuntimeAudioBlockView lastAudio{};
};

// One message as the host read it, together with the native handles that arrived while its header
// was read.
struct Message
{
    BrowserIpcMessageHeader header;
    std::vector<std::uint8_t> payload;
    std::vector<Ipc::LocalIpcNativeHandle> handles;
};

// The host's end written by hand: it connects, and then sends and reads exactly what a
// test tells it to, malformed messages included.
class RawHost
{
public:
    // Also runs when an assertion ends a test early, so the server's peer goes away in that case
    // too.
    ~RawHost() { Ipc::CloseLocalIpcConnection(connection); }

    // An ASSERT inside this helper ends the helper, not the test. The void return type is what
    // gtest requires for it.
    void Connect(const std::wstring& endpoint)
    {
        ASSERT_TRUE(Ipc::ConnectLocalIpc(endpoint, kGenerousMilliseconds, connection).succeeded);
    }

    // The caller keeps its handles: the frame tests close their own descriptor after sending it.
    // Reports that answer no command go out with sequence 0.
    void Send(BrowserIpcMessageType type, const std::vector<std::uint8_t>& payload, std::uint64_t sequence = 0,
              std::vector<Ipc::LocalIpcNativeHandle> handles = {})
    {
        ASSERT_TRUE(WriteBrowserIpcMessage(connection, type, payload, sequence, handles).succeeded);
    }

    // Every byte of the header and payload in a send of its own.
    void SendByteByByte(std::uint16_t type, const std::vector<std::uint8_t>& payload, std::uint64_t sequence = 0)
    {
        // The length in the header is taken from the payload, so the message is correctly framed
        // and a test's fault lies in the payload alone.
        BrowserIpcMessageHeader header = MakeBrowserIpcHeader(static_cast<BrowserIpcMessageType>(type),
                                                              static_cast<std::uint32_t>(payload.size()), sequence);
        std::vector<std::uint8_t> bytes;
        AppendRecord(bytes, header);
        bytes.insert(bytes.end(), payload.begin(), payload.end());
        // Single-byte sends make the server gather both header and payload from partial reads
        // instead of finding them complete in one.
        for (const std::uint8_t byte : bytes)
        {
            ASSERT_TRUE(Ipc::SendLocalIpc(connection, std::span(&byte, 1)).succeeded);
        }
    }

    // The defaults form a message the server accepts. Capabilities 3 and 1 differ in one bit, and
    // the shutdown test relies on 1 lacking what SendShutdown needs.
    void SendReady(std::uint32_t processId = OwnProcessId(), std::uint32_t width = 1280, std::uint32_t capabilities = 3)
    {
        BrowserIpcReadyPayload ready;
        ready.hostProcessId = processId;
        ready.width = width;
        ready.height = 720;
        ready.frameRate = 30;
        ready.capabilities = capabilities;
        std::vector<std::uint8_t> bytes;
        AppendRecord(bytes, ready);
        Send(BrowserIpcMessageType::Ready, bytes, 1);
    }

    // A command completes when the answer carries its sequence, so pass the one read from the
    // command's header.
    void SendStatus(std::uint64_t sequence, std::wstring_view message, std::wstring_view detail = {},
                    std::int32_t code = 0)
    {
        std::vector<std::uint8_t> bytes;
        ASSERT_TRUE(EncodeStatusPayload(code, 0, message, detail, bytes));
        Send(BrowserIpcMessageType::Status, bytes, sequence);
    }

    Message Read()
    {
        Message message;
        // EXPECT is used because ASSERT cannot return from a function with a result. After a
        // failure the message is returned with whatever was read.
        EXPECT_TRUE(ReadBrowserIpcHeader(connection, message.header, message.handles).succeeded);
        // The buffer's size decides how much is read, so it must be set from the header first.
        // Reading less would leave payload bytes to be taken for the next header.
        message.payload.resize(message.header.payloadLength);
        EXPECT_TRUE(ReadBrowserIpcBytes(connection, message.payload).succeeded);
        return message;
    }

    // Reads the next control command and answers it.
    BrowserIpcControl AnswerControl(std::wstring_view message = L"Browser source command applied.",
                                    std::wstring_view detail = {})
    {
        // Takes the next message whatever it is, so an unread frame acknowledgement would be
        // mistaken for the command. Read acknowledgements first.
        const Message command = Read();
        BrowserIpcControl control;
        EXPECT_EQ(command.header.type, static_cast<std::uint16_t>(BrowserIpcMessageType::Control));
        EXPECT_TRUE(DecodeControlPayload(command.payload, control));
        // Echoes the command's own sequence, which is what lets the waiting call on the other
        // thread return.
        SendStatus(command.header.sequence, message, detail);
        return control;
    }

    // Open to the tests so that one of them can write raw header bytes that Send would not
    // produce.
    Ipc::LocalIpcConnectionHandle connection = Ipc::InvalidLocalIpcHandle;
};

// Gives each test a started server with an authorized, connected host that has not yet sent Ready.
// Tests that need another Ready message, or the state before it, can therefore send their own
// instead of calling BecomeReady.
class BrowserIpcServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        BrowserIpcServerStartRequest request;
        request.sourceId = L"source_1";
        // One object fills both roles through its two base classes, so frames and audio blocks are
        // recorded under the same mutex.
        request.videoSink = &sink;
        request.audioSink = &sink;
        // Runs on a thread other than the test's, which may be asleep in WaitForFailure at that
        // moment; hence the lock and the notification.
        request.workspaceCallback = [this](const std::wstring& text)
        {
            std::lock_guard lock(mutex);
            workspaceTexts.push_back(text);
            changed.notify_all();
        };
        ASSERT_TRUE(server.Start(std::move(request)).Succeeded());
        ASSERT_TRUE(server.AuthorizePeerProcess(OwnProcessId()).Succeeded());
        // Connecting has to follow Start, because the endpoint's name comes from the running
        // server.
        host.Connect(server.Endpoint());
    }

    // The observer below touches the fixture's members, which go before the server does.
    void TearDown() override { server.Stop(); }

    void BecomeReady()
    {
        host.SendReady();
        ASSERT_TRUE(server.WaitForReady(kGenerousMilliseconds).Succeeded());
    }

    // The connection failed: the workspace observer heard the empty text.
    BrowserResult WaitForFailure()
    {
        std::unique_lock lock(mutex);
        // The condition is tested before the first sleep and searches the whole list. A failure
        // reported before this call, or followed by other texts, is therefore still found.
        const bool heard = changed.wait_for(lock, std::chrono::milliseconds(kGenerousMilliseconds),
                                            [this] {
                                                return std::find(workspaceTexts.begin(), workspaceTexts.end(),
                                                                 std::wstring()) != workspaceTexts.end();
                                            });
        // After a timeout the snapshot is returned all the same, so the caller's comparison adds
        // what the server recorded to the failure output.
        EXPECT_TRUE(heard);
        return server.Snapshot().failure;
    }

    // One command round trip: every message the host sent before is processed after it.
    void Settle()
    {
        // SendReload returns after the host's answer, so it needs its own thread while this one
        // plays the host. Messages on one connection are handled in order, so once the answer has
        // been processed, so has everything sent before it. Checks on the sink or snapshot after a
        // plain Send depend on this.
        auto reload = std::async(std::launch::async, [this] { return server.SendReload(false); });
        host.AnswerControl();
        ASSERT_TRUE(reload.get().Succeeded());
    }

    RecordingSink sink;
    BrowserIpcServer server;
    RawHost host;
    // Guards workspaceTexts, which the server's callback appends to while the test reads it.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::wstring> workspaceTexts;
};

// The claimed record size and the real length are independent: the length defaults to the record's
// 24 bytes, and a larger value pads with zeros.
std::vector<std::uint8_t> ReadyBytes(std::uint32_t recordSize, std::uint32_t processId, std::uint32_t width,
                                     std::uint32_t frameRate, std::size_t length = 24)
{
    BrowserIpcReadyPayload ready;
    ready.recordSize = recordSize;
    ready.hostProcessId = processId;
    ready.width = width;
    ready.height = 720;
    ready.frameRate = frameRate;
    std::vector<std::uint8_t> bytes;
    AppendRecord(bytes, ready);
    bytes.resize(length, 0);
    return bytes;
}

TEST(BrowserIpcServer, InvalidReadyMessagesFailTheStartWithTheirKey)
{
    struct Case
    {
        const char* name;
        std::vector<std::uint8_t> payload;
        const wchar_t* key;
    };
    // In the first row the connected process is the authorized one and just the id inside the
    // message is wrong, so the Ready check is tested and not the peer check. A wrong field and a
    // wrong payload length lead to different keys under the same message text, so the key is what
    // tells them apart.
    const Case cases[] = {
        {"another process id", ReadyBytes(24, OwnProcessId() + 1, 1280, 30), L"native.BrowserIpcServer.2f5584db47e5"},
        {"zero width", ReadyBytes(24, OwnProcessId(), 0, 30), L"native.BrowserIpcServer.2f5584db47e5"},
        {"zero frame rate", ReadyBytes(24, OwnProcessId(), 1280, 0), L"native.BrowserIpcServer.2f5584db47e5"},
        {"record size", ReadyBytes(20, OwnProcessId(), 1280, 30), L"native.BrowserIpcServer.2f5584db47e5"},
        {"another length", ReadyBytes(24, OwnProcessId(), 1280, 30, 28), L"native.ffe9d08905903998"},
    };
    // A refused Ready ends the connection, so each row gets a server and a host of its own.
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.name);
        RecordingSink sink;
        BrowserIpcServer server;
        ASSERT_TRUE(server.Start({L"s", &sink, nullptr, {}, {}, {}}).Succeeded());
        ASSERT_TRUE(server.AuthorizePeerProcess(OwnProcessId()).Succeeded());
        RawHost host;
        host.Connect(server.Endpoint());
        host.SendByteByByte(1, row.payload, 1);
        // WaitForReady returns the reason for the refusal itself, so no observer is needed here.
        const BrowserResult result = server.WaitForReady(kGenerousMilliseconds);
        EXPECT_EQ(result.code, BrowserErrorCode::HostFailure);
        EXPECT_EQ(result.messageKey, row.key);
        EXPECT_EQ(result.message, L"Browser source startup response is invalid.");
    }
}

TEST(BrowserIpcServer, StartAndAuthorizationRefuseASecondCall)
{
    RecordingSink sink;
    BrowserIpcServer server;
    // A request without a sink is refused and leaves the server startable, as the next Start
    // shows.
    EXPECT_EQ(server.Start({L"s", nullptr, nullptr, {}, {}, {}}).messageKey, L"native.939c498c4968bb91");
    ASSERT_TRUE(server.Start({L"s", &sink, nullptr, {}, {}, {}}).Succeeded());
    EXPECT_EQ(server.Start({L"s", &sink, nullptr, {}, {}, {}}).message, L"Browser source is already running.");
    // Process id 0 is refused without using up the one authorization, so the real id is still
    // accepted afterwards. A second real one is not.
    EXPECT_EQ(server.AuthorizePeerProcess(0).messageKey, L"native.c31b2c605eaeb140");
    ASSERT_TRUE(server.AuthorizePeerProcess(OwnProcessId()).Succeeded());
    EXPECT_EQ(server.AuthorizePeerProcess(OwnProcessId()).message, L"Browser source process could not be authorized.");
    server.Stop();
    // A stopped server starts again under a new endpoint.
    ASSERT_TRUE(server.Start({L"s", &sink, nullptr, {}, {}, {}}).Succeeded());
    EXPECT_FALSE(server.Endpoint().empty());
}

TEST(BrowserIpcServer, APeerOtherThanTheAuthorizedProcessIsRefused)
{
    RecordingSink sink;
    BrowserIpcServer server;
    ASSERT_TRUE(server.Start({L"s", &sink, nullptr, {}, {}, {}}).Succeeded());
    RawHost host;
    host.Connect(server.Endpoint());
    // Authorization may come after the connection.
    ASSERT_TRUE(server.AuthorizePeerProcess(OwnProcessId() + 1).Succeeded());
    // The host has sent nothing. The refusal therefore comes from comparing the connected process
    // with the authorized id, not from the contents of a message.
    const BrowserResult result = server.WaitForReady(kGenerousMilliseconds);
    EXPECT_EQ(result.messageKey, L"native.9cda5eae8d3c7b9c");
}

TEST(BrowserIpcServer, MalformedStatusMessagesFailTheConnection)
{
    struct Case
    {
        const char* name;
        std::uint32_t messageBytes;
        std::uint32_t detailBytes;
        std::size_t textBytes;
        const wchar_t* key;
    };
    // In the first row 3 + 1 equals the 4 bytes present, so the odd lengths alone are at fault.
    // The second claims 4 + 4 = 8 bytes where 4 follow. The third is cut to 12 bytes further down,
    // less than the 20-byte record.
    const Case cases[] = {
        {"odd lengths", 3, 1, 4, L"native.BrowserIpcServer.2fc8e93f5b73"},
        {"lengths beyond the payload", 4, 4, 4, L"native.BrowserIpcServer.2fc8e93f5b73"},
        {"shorter than the record", 0, 0, 0, L"native.6a0fc4e56328c61e"},
    };
    // One connection per case: each failure ends the connection.
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.name);
        RecordingSink caseSink;
        BrowserIpcServer caseServer;
        std::promise<void> failed;
        // Setting a promise twice throws, so further empty texts must not reach set_value.
        std::once_flag once;
        ASSERT_TRUE(caseServer
                        .Start({L"s",
                                &caseSink,
                                nullptr,
                                {},
                                [&](const std::wstring& text)
                                {
                                    // An empty workspace text is the server's sign that the
                                    // connection has failed.
                                    if (text.empty())
                                    {
                                        std::call_once(once, [&] { failed.set_value(); });
                                    }
                                },
                                {}})
                        .Succeeded());
        ASSERT_TRUE(caseServer.AuthorizePeerProcess(OwnProcessId()).Succeeded());
        RawHost caseHost;
        caseHost.Connect(caseServer.Endpoint());
        caseHost.SendReady();
        ASSERT_TRUE(caseServer.WaitForReady(kGenerousMilliseconds).Succeeded());
        std::vector<std::uint8_t> payload;
        BrowserIpcStatusPayload record;
        record.messageBytes = row.messageBytes;
        record.detailBytes = row.detailBytes;
        AppendRecord(payload, record);
        // The comparison goes through a wstring_view so that it looks at the characters of the
        // key; comparing two pointers would depend on how the literals are stored.
        payload.resize(row.key == std::wstring_view(L"native.6a0fc4e56328c61e") ? 12 : 20 + row.textBytes, 0x20);
        // Type 2 is Status. No command is pending and the sequence is 0, so the payload is judged
        // even when the status answers nothing.
        caseHost.SendByteByByte(2, payload);
        ASSERT_EQ(failed.get_future().wait_for(std::chrono::milliseconds(kGenerousMilliseconds)),
                  std::future_status::ready);
        // Read after the signal, because before it the server may not have processed the last
        // byte.
        const BrowserResult failure = caseServer.Snapshot().failure;
        EXPECT_EQ(failure.messageKey, row.key);
        EXPECT_EQ(failure.message, L"Browser source status update is invalid.");
    }
}

TEST_F(BrowserIpcServerTest, FixedResponsesAcceptOnlyTheirTwoDetails)
{
    BecomeReady();
    // Workspace command 10 expects the zoom response as its answer. The call waits for it, so it
    // runs beside the host's part.
    auto accepted = std::async(std::launch::async, [this] { return server.SendWorkspace(10, 0, L"{}"); });
    const BrowserIpcControl control = host.AnswerControl(L"Browser zoom response.", L"zoomRejected");
    EXPECT_EQ(control.record.kind, static_cast<std::uint32_t>(BrowserIpcControlKind::Workspace));
    EXPECT_EQ(control.record.firstValue, 10);
    const BrowserResult first = accepted.get();
    ASSERT_TRUE(first.Succeeded());
    // A turned-down zoom is still a successful exchange: the outcome is passed on in the detail,
    // and the caller has to look there.
    EXPECT_EQ(first.detail, L"zoomRejected");

    // The general rejection makes the command fail as an invalid request, but the connection stays
    // usable, as the snapshot check confirms.
    auto rejected = std::async(std::launch::async, [this] { return server.SendWorkspace(1, 0, L""); });
    host.AnswerControl(L"Browser command rejected.");
    const BrowserResult refusal = rejected.get();
    EXPECT_EQ(refusal.code, BrowserErrorCode::InvalidRequest);
    EXPECT_EQ(refusal.messageKey, L"oBrowser.command.rejected.ipc");
    EXPECT_FALSE(server.Snapshot().failed);

    auto invalid = std::async(std::launch::async, [this] { return server.SendWorkspace(10, 0, L""); });
    // Details are compared with their case, so a capital Z makes this an unknown answer. Unlike a
    // rejection, it fails both the waiting command and the whole connection.
    host.AnswerControl(L"Browser zoom response.", L"ZoomRejected");
    EXPECT_EQ(invalid.get().message, L"Browser zoom response is invalid.");
    EXPECT_EQ(WaitForFailure().message, L"Browser zoom response is invalid.");
}

TEST_F(BrowserIpcServerTest, OneCommandIsPendingAtATimeAndLateAnswersCompleteNothing)
{
    BecomeReady();
    auto first = std::async(std::launch::async, [this] { return server.SendNavigate(L"https://example.test/"); });
    // Reading the navigation command proves that it is pending before the second command is tried;
    // without this the two threads would race.
    const Message pending = host.Read();
    // The refusal comes at once and without an answer from the host, so this call can run on the
    // test's own thread.
    EXPECT_EQ(server.SendReload(true).message, L"Browser source is busy applying another command.");
    host.SendStatus(pending.header.sequence, L"Browser source navigation applied.");
    ASSERT_TRUE(first.get().Succeeded());

    // A command whose wait ends before the host answers; its answer then comes too late.
    BrowserIpcControlPayload record;
    record.kind = static_cast<std::uint32_t>(BrowserIpcControlKind::StopLoading);
    // Waits one millisecond while nobody answers, so it must time out. The command has been
    // written by then, and the host reads it below.
    const BrowserResult timedOut = server.SendControl(record, L"", 1);
    EXPECT_EQ(timedOut.messageKey, L"native.391720f4fceb3194");
    EXPECT_EQ(timedOut.message, L"Browser source did not acknowledge the command before timeout.");
    const Message late = host.Read();

    auto second = std::async(std::launch::async, [this] { return server.SendWorkspace(3, 0, L""); });
    const Message next = host.Read();
    // Sequences grow from command to command, so an answer to the abandoned one cannot match the
    // next.
    EXPECT_GT(next.header.sequence, late.header.sequence);
    // The late answer says accepted and the proper one tabRejected, so the detail that comes back
    // shows which of them completed the command.
    host.SendStatus(late.header.sequence, L"Browser tab response.", L"accepted");
    host.SendStatus(next.header.sequence, L"Browser tab response.", L"tabRejected");
    const BrowserResult answered = second.get();
    ASSERT_TRUE(answered.Succeeded());
    EXPECT_EQ(answered.detail, L"tabRejected");
    EXPECT_FALSE(server.Snapshot().failed);
}

TEST_F(BrowserIpcServerTest, ControlTextsUpToThePayloadBoundAreSent)
{
    BecomeReady();
    // 33554410 characters take 2 bytes each on the wire, 67108820 in all, which together with the
    // 44-byte record fills the payload limit exactly.
    const std::wstring largest(67108820 / 2, L'c');
    auto sent = std::async(std::launch::async, [&] { return server.SendApplyCss(largest); });
    const BrowserIpcControl control = host.AnswerControl();
    ASSERT_TRUE(sent.get().Succeeded());
    EXPECT_EQ(control.record.textBytes, 67108820u);
    EXPECT_EQ(control.text.size(), largest.size());

    // One character more is refused before anything is written, so the call returns without the
    // host's help. The same holds for the three refusals that follow.
    const BrowserResult refused = server.SendApplyCss(std::wstring(67108822 / 2, L'c'));
    EXPECT_EQ(refused.code, BrowserErrorCode::InvalidRequest);
    EXPECT_EQ(refused.messageKey, L"native.22a25a45cee768f4");
    EXPECT_EQ(server.SendResize(0, 10).messageKey, L"native.fa577492d9ab80c9");
    // Name and detail share one text with a line break between them, so a break inside the name
    // would make the split ambiguous.
    EXPECT_EQ(server.SendDispatchEvent(L"a\nb", L"").messageKey, L"native.63450fbd88b4ba78");
    EXPECT_EQ(server.SendWorkspace(35, 0, L"").messageKey, L"oBrowser.command.invalid.ipc");
    // Nothing of the refusals reached the host: the next message it reads is this one.
    auto reload = std::async(std::launch::async, [this] { return server.SendReload(true); });
    const BrowserIpcControl next = host.AnswerControl();
    EXPECT_EQ(next.record.kind, static_cast<std::uint32_t>(BrowserIpcControlKind::Reload));
    // The true passed to SendReload travels as flag 1.
    EXPECT_EQ(next.record.flags, 1u);
    EXPECT_TRUE(reload.get().Succeeded());
}

TEST_F(BrowserIpcServerTest, CursorReportsAreReadOncePerSerial)
{
    // Before a report arrives, even before Ready, the idle text with serial 0 is returned.
    EXPECT_EQ(server.ReadCursor(0), kBrowserIdleCursorText);
    BecomeReady();
    std::vector<std::uint8_t> cursor;
    AppendWireText(cursor, L"{\"tab\":2,\"shape\":\"hand\"}");
    host.Send(BrowserIpcMessageType::CursorState, cursor);
    // The cursor report gets no answer of its own, so a round trip is needed before its effect can
    // be read.
    Settle();
    const std::wstring expected = L"{\"serial\":1,\"cursor\":{\"tab\":2,\"shape\":\"hand\"}}";
    EXPECT_EQ(server.ReadCursor(0), expected);
    // The argument is the serial the caller already has. The first report got serial 1, so a
    // caller at 0 receives it and a caller at 1 gets an empty text.
    EXPECT_EQ(server.ReadCursor(1), L"");
}

TEST_F(BrowserIpcServerTest, ShutdownNeedsTheHostsCapability)
{
    host.SendReady(OwnProcessId(), 1280, 1);
    ASSERT_TRUE(server.WaitForReady(kGenerousMilliseconds).Succeeded());
    // Refused from the capabilities in Ready, without waiting for the host, so it can run on this
    // thread. The round trip afterwards shows that the connection still works.
    EXPECT_EQ(server.SendShutdown(kGenerousMilliseconds).messageKey, L"native.e14c3c2ca8ddfaf3");
    Settle();
}

// Creates an anonymous file of 64 * 64 * 4 = 16384 bytes, the allocation size that FrameRecord
// claims. The caller owns the descriptor and closes it.
int MakeSurfaceDescriptor()
{
    const int fd = memfd_create("browser-test-surface", MFD_CLOEXEC);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(ftruncate(fd, 64 * 64 * 4), 0);
    return fd;
}

// Builds a record the server accepts, so a test can spoil one field and know what caused the
// refusal. The handle count also sets the number of planes.
BrowserIpcGpuFramePayload FrameRecord(std::uint64_t sequence, std::uint32_t handles = 1)
{
    BrowserIpcGpuFramePayload frame;
    frame.tab = 1;
    frame.active = 1;
    frame.handleCount = handles;
    frame.pixelFormat = ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8;
    frame.width = 64;
    frame.height = 64;
    OrvexGpuTextureResource& resource = frame.resource;
    resource.size = sizeof(resource);
    resource.backend = ORVEX_GPU_BACKEND_VULKAN;
    resource.handleKind = ORVEX_GPU_HANDLE_KIND_SURFACE_DESCRIPTOR;
    // The number 5 is just what the sender writes here and in the planes. The frame test finds the
    // received descriptor in its place when the frame reaches the sink.
    resource.handle = 5;
    resource.deviceIdentity.size = sizeof(resource.deviceIdentity);
    resource.deviceIdentity.backend = ORVEX_GPU_BACKEND_VULKAN;
    // Must be the id of the host process; another owner is refused.
    resource.ownerProcessId = OwnProcessId();
    resource.planeCount = handles;
    for (std::uint32_t i = 0; i < handles; ++i)
    {
        resource.planes[i].size = sizeof(OrvexGpuTexturePlane);
        resource.planes[i].handle = 5;
        resource.planes[i].allocationSize = 64 * 64 * 4;
        // One row of 64 BGRA pixels takes 64 * 4 = 256 bytes.
        resource.planes[i].bytesPerRow = 256;
        resource.planes[i].planeIndex = i;
    }
    resource.flags = ORVEX_GPU_TEXTURE_FLAG_BORROWED;
    frame.synchronization.size = sizeof(frame.synchronization);
    frame.synchronization.kind = ORVEX_GPU_SYNCHRONIZATION_SURFACE_USE;
    frame.presentationTimeNanoseconds = 1000;
    // One thirtieth of a second in nanoseconds, matching the frame rate of 30 in SendReady.
    frame.durationNanoseconds = 33333333;
    frame.frameSequence = sequence;
    return frame;
}

std::vector<std::uint8_t> Bytes(const BrowserIpcGpuFramePayload& frame)
{
    std::vector<std::uint8_t> bytes;
    AppendRecord(bytes, frame);
    return bytes;
}

TEST_F(BrowserIpcServerTest, AFrameReachesTheSinkIsAcknowledgedAndItsDescriptorIsClosed)
{
    BecomeReady();
    // An answer other than the usual admitted shows that the acknowledgement carries the sink's
    // own verdict.
    sink.admission = ORVEX_RUNTIME_QUEUE_FULL;
    const int surface = MakeSurfaceDescriptor();
    struct stat surfaceInfo
    {
    };
    ASSERT_EQ(fstat(surface, &surfaceInfo), 0);
    BrowserIpcGpuFramePayload frame = FrameRecord(1);
    // One region of 32 by 32 within the 64 by 64 frame, which has to arrive in the layout given to
    // the sink.
    frame.regionsEnabled = 1;
    frame.regionCount = 1;
    frame.regions[0] = {7, 0, 0, 32, 32};
    host.Send(BrowserIpcMessageType::GpuTextureFrame, Bytes(frame), 1, {surface});

    // Read before Settle, since AnswerControl would otherwise take the acknowledgement for its
    // command.
    const Message ack = host.Read();
    ASSERT_EQ(ack.header.type, static_cast<std::uint16_t>(BrowserIpcMessageType::FrameAcknowledgement));
    EXPECT_EQ(ack.header.sequence, 1u);
    BrowserIpcFrameAckPayload record;
    ASSERT_TRUE(DecodeFrameAckPayload(ack.payload, record));
    EXPECT_EQ(record.admission, ORVEX_RUNTIME_QUEUE_FULL);
    EXPECT_EQ(record.frameSequence, 1u);
    // The acknowledgement alone does not show that the server has finished with the frame. After a
    // full round trip it has, so the descriptor and the counters can be checked.
    Settle();

    std::lock_guard lock(sink.mutex);
    EXPECT_EQ(sink.frames, 1);
    EXPECT_EQ(sink.regions, 1u);
    // The number given to the sink may differ from the one sent, so the shared inode is what
    // proves that both name the same memory file.
    EXPECT_EQ(sink.planeInode, surfaceInfo.st_ino);
    EXPECT_EQ(sink.lastFrame.resource.ownerProcessId, OwnProcessId());
    EXPECT_EQ(sink.lastFrame.resource.handle, sink.lastFrame.resource.planes[0].handle);
    EXPECT_EQ(sink.lastFrame.format.width, 64u);
    EXPECT_GT(sink.generation, 0u);
    // The runtime's copy of the descriptor is gone (or its number names another file).
    struct stat after
    {
    };
    // The test still holds its own descriptor, so the file lives on and its inode cannot pass to
    // another one. A match would therefore mean that the server's copy is still open.
    EXPECT_TRUE(fstat(sink.planeFd, &after) != 0 || after.st_ino != surfaceInfo.st_ino);
    // The frame reached the sink, but the full queue makes it count as not taken.
    EXPECT_EQ(server.Snapshot().framesNotTaken, 1u);
    close(surface);
}

TEST(BrowserIpcServer, InvalidFramesFailTheConnection)
{
    struct Case
    {
        const char* name;
        void (*spoil)(BrowserIpcGpuFramePayload&);
        std::size_t handles;
        std::size_t length;
        const wchar_t* key;
    };
    // The handles column is the number of descriptors really sent and can differ from the record's
    // handleCount. 2792 is the full record length, so the last row lacks one byte. Faults in
    // ownership or handles, in the texture's description and in the length lead to three different
    // keys.
    const Case cases[] = {
        {"another owner", [](BrowserIpcGpuFramePayload& f) { f.resource.ownerProcessId += 1; }, 1, 2792,
         L"native.BrowserIpcServer.b7aa08945a89"},
        {"no handles", [](BrowserIpcGpuFramePayload& f) { f.handleCount = 0; }, 0, 2792,
         L"native.BrowserIpcServer.b7aa08945a89"},
        {"handle count differs", [](BrowserIpcGpuFramePayload& f) { f.handleCount = 2; }, 1, 2792,
         L"native.BrowserIpcServer.b7aa08945a89"},
        {"handle kind 4", [](BrowserIpcGpuFramePayload& f) { f.resource.handleKind = 4; }, 1, 2792,
         L"native.BrowserIpcServer.b7aa08945a89"},
        {"interface 3",
         [](BrowserIpcGpuFramePayload& f) { f.resource.backend = f.resource.deviceIdentity.backend = 3; }, 1, 2792,
         L"native.BrowserIpcServer.b9b01f5ced06"},
        {"not borrowed", [](BrowserIpcGpuFramePayload& f) { f.resource.flags = 0; }, 1, 2792,
         L"native.BrowserIpcServer.b9b01f5ced06"},
        {"short record", [](BrowserIpcGpuFramePayload&) {}, 1, 2791, L"native.5b382a1cb214079b"},
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.name);
        RecordingSink sink;
        BrowserIpcServer server;
        std::promise<void> failed;
        std::once_flag once;
        ASSERT_TRUE(server
                        .Start({L"s",
                                &sink,
                                nullptr,
                                {},
                                [&](const std::wstring& text)
                                {
                                    if (text.empty())
                                    {
                                        std::call_once(once, [&] { failed.set_value(); });
                                    }
                                },
                                {}})
                        .Succeeded());
        ASSERT_TRUE(server.AuthorizePeerProcess(OwnProcessId()).Succeeded());
        RawHost host;
        host.Connect(server.Endpoint());
        host.SendReady();
        ASSERT_TRUE(server.WaitForReady(kGenerousMilliseconds).Succeeded());
        BrowserIpcGpuFramePayload frame = FrameRecord(1);
        row.spoil(frame);
        std::vector<std::uint8_t> bytes = Bytes(frame);
        // Leaves the full record as it is and cuts the last byte in the short row.
        bytes.resize(row.length);
        const int surface = MakeSurfaceDescriptor();
        std::vector<Ipc::LocalIpcNativeHandle> handles;
        if (row.handles == 1)
        {
            handles.push_back(surface);
        }
        host.Send(BrowserIpcMessageType::GpuTextureFrame, bytes, 1, handles);
        ASSERT_EQ(failed.get_future().wait_for(std::chrono::milliseconds(kGenerousMilliseconds)),
                  std::future_status::ready);
        // The promise is set by the empty text, so the failure is recorded by the time the
        // snapshot is taken.
        EXPECT_EQ(server.Snapshot().failure.messageKey, row.key);
        // A refused frame must be stopped before the sink sees it.
        EXPECT_EQ(sink.frames, 0);
        close(surface);
    }
}

TEST_F(BrowserIpcServerTest, AudioBlocksReachTheSinkAndBadOnesFailTheConnection)
{
    BecomeReady();
    BrowserIpcAudioPayload record;
    record.sampleFormat = 1;
    record.speakerLayout = 2;
    record.channelCount = 2;
    record.sampleRate = 48000;
    record.frameCount = 2;
    record.blockSequence = 1;
    record.timeTag = 8;
    record.nominalBlockFrames = 960;
    // Two frames of two float samples: 2 * 2 * 4 = 16 bytes, the size of the samples array
    // appended below.
    record.dataBytes = 16;
    std::vector<std::uint8_t> bytes;
    AppendRecord(bytes, record);
    const float samples[4] = {0.25f, -0.25f, 0.5f, -0.5f};
    const auto* raw = reinterpret_cast<const std::uint8_t*>(samples);
    bytes.insert(bytes.end(), raw, raw + sizeof(samples));
    host.Send(BrowserIpcMessageType::AudioBlock, bytes, 1);
    Settle();
    {
        // The inner block releases the sink before the next message is sent, so the server is not
        // held up by this test's lock.
        std::lock_guard lock(sink.mutex);
        EXPECT_EQ(sink.audioBlocks, 1);
        EXPECT_EQ(sink.firstSample, 0.25f);
        // Interleaved stereo floats step by 2 * 4 = 8 bytes from frame to frame. The time tag is
        // found again in reserved1 of the presentation time.
        EXPECT_EQ(sink.lastAudio.planes[0].strideBytes, 8u);
        EXPECT_EQ(sink.lastAudio.presentationTime.reserved1, 8u);
        EXPECT_EQ(sink.lastAudio.nominalFrameCount, 960u);
    }
    EXPECT_EQ(server.Snapshot().audioBlocksTaken, 1u);

    // The record still claims 16 data bytes but 15 follow, and such a mismatch ends the
    // connection.
    bytes.pop_back();
    host.Send(BrowserIpcMessageType::AudioBlock, bytes, 2);
    EXPECT_EQ(WaitForFailure().messageKey, L"native.BrowserIpcServer.502164e09e97");
}

TEST(BrowserIpcServer, AudioWithoutAnyConsumerIsCountedAsNotTaken)
{
    RecordingSink sink;
    BrowserIpcServer server;
    // The sink is passed for video alone. Without an audio sink a valid block is counted and
    // dropped, and the connection goes on.
    ASSERT_TRUE(server.Start({L"s", &sink, nullptr, {}, {}, {}}).Succeeded());
    ASSERT_TRUE(server.AuthorizePeerProcess(OwnProcessId()).Succeeded());
    RawHost host;
    host.Connect(server.Endpoint());
    host.SendReady();
    ASSERT_TRUE(server.WaitForReady(kGenerousMilliseconds).Succeeded());
    BrowserIpcAudioPayload record;
    record.sampleFormat = 2;
    record.speakerLayout = 1;
    record.channelCount = 1;
    record.sampleRate = 48000;
    record.frameCount = 1;
    record.dataBytes = 4;
    std::vector<std::uint8_t> bytes;
    AppendRecord(bytes, record);
    // 100 bytes are the 96-byte record plus its single 4-byte sample; another length would fail
    // the connection instead.
    bytes.resize(100, 0);
    host.Send(BrowserIpcMessageType::AudioBlock, bytes, 1);
    // The same round trip as Settle, written out because this test does not use the fixture.
    auto reload = std::async(std::launch::async, [&] { return server.SendReload(false); });
    host.AnswerControl();
    ASSERT_TRUE(reload.get().Succeeded());
    EXPECT_EQ(server.Snapshot().audioBlocksNotTaken, 1u);
}

TEST_F(BrowserIpcServerTest, HeadersAndTypesTheRuntimeDoesNotTakeFailTheConnection)
{
    BecomeReady();
    std::vector<std::uint8_t> ack(16, 0);
    // Acknowledgements travel from the server to the host. One that arrives from the host is
    // refused for its type, although its header is well formed.
    host.Send(BrowserIpcMessageType::FrameAcknowledgement, ack, 3);
    EXPECT_EQ(WaitForFailure().messageKey, L"native.78328d0d05e52ef3");
}

TEST(BrowserIpcServer, ABadHeaderFailsTheConnection)
{
    RecordingSink sink;
    BrowserIpcServer server;
    ASSERT_TRUE(server.Start({L"s", &sink, nullptr, {}, {}, {}}).Succeeded());
    ASSERT_TRUE(server.AuthorizePeerProcess(OwnProcessId()).Succeeded());
    RawHost host;
    host.Connect(server.Endpoint());
    BrowserIpcMessageHeader header = MakeBrowserIpcHeader(BrowserIpcMessageType::Ready, 24, 1);
    // The version is the one wrong field. The header announces 24 payload bytes that are not sent,
    // so the refusal must come from the header alone, without waiting for a payload.
    header.version = 8;
    std::vector<std::uint8_t> bytes;
    AppendRecord(bytes, header);
    ASSERT_TRUE(Ipc::SendLocalIpc(host.connection, bytes).succeeded);
    EXPECT_EQ(server.WaitForReady(kGenerousMilliseconds).messageKey, L"native.4c0521d604a3e2ea");
}

TEST_F(BrowserIpcServerTest, NavigationAndWorkspaceReportsAreKept)
{
    BecomeReady();
    std::vector<std::uint8_t> navigation;
    // Sets two of the flags and leaves out the one for going forward, so the checks show that the
    // bits are kept apart.
    ASSERT_TRUE(EncodeNavigationPayload(kBrowserNavigationCanGoBack | kBrowserNavigationMainPageLoaded, 120,
                                        L"https://example.test/a", navigation));
    host.Send(BrowserIpcMessageType::NavigationState, navigation);
    std::vector<std::uint8_t> workspace;
    AppendWireText(workspace, L"{\"tabs\":[]}");
    host.Send(BrowserIpcMessageType::WorkspaceState, workspace);
    // Neither report is answered, so the round trip ensures that both have been processed before
    // the snapshot is taken.
    Settle();
    const BrowserIpcServerSnapshot snapshot = server.Snapshot();
    EXPECT_TRUE(snapshot.navigation.present);
    EXPECT_TRUE(snapshot.navigation.canGoBack);
    EXPECT_FALSE(snapshot.navigation.canGoForward);
    EXPECT_EQ(snapshot.navigation.zoomPercent, 120u);
    EXPECT_EQ(snapshot.navigationUrl, L"https://example.test/a");
    EXPECT_EQ(snapshot.workspaceJson, L"{\"tabs\":[]}");
    std::lock_guard lock(mutex);
    ASSERT_FALSE(workspaceTexts.empty());
    // The workspace text is delivered twice: it stays in the snapshot and is handed to the
    // observer.
    EXPECT_EQ(workspaceTexts.back(), L"{\"tabs\":[]}");
}

} // namespace
