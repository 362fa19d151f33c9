/*
 * Runs the parent's end of the connection to one browser host process. Start opens a listener and
 * a reader thread; Run accepts one connection, waits until AuthorizePeerProcess names the expected
 * process, and then passes each incoming message to ProcessMessage until something fails or Stop
 * is called. Commands go the other way: the Send methods fill a record, SendControl writes it
 * under a new sequence number and blocks until the reader stores the status with that number.
 * stateMutex_ guards the shared state and writeMutex_ keeps outgoing messages whole. The first
 * failure is final until Stop and a new Start.
 */
#include "runtime/browser/BrowserIpcServer.h"

#include "browser-common/BrowserIpcTransport.h"
#include "foundation/platform/ProcessIdentity.h"
#include "runtime/av/VideoFormat.h"
#include "runtime/av/VideoFrameValidation.h"

#include <chrono>
#include <limits>
#include <memory>
#include <optional>

namespace Orvex::Native::Browser
{
namespace Ipc = ::Orvex::Platform::Foundation;

namespace
{

using Clock = std::chrono::steady_clock;

// Bounds how long the reader can sit in one accept call before it looks at the stop flag again.
constexpr std::int64_t kAcceptSliceMilliseconds = 50;
constexpr auto kResponseSpin = std::chrono::microseconds(200);

// Tells an x86 processor that this is a spin loop, which eases the load on the core; on other
// processors it does nothing.
inline void SpinPause() noexcept
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

BrowserResult HostFailure(std::wstring_view key)
{
    return MakeLocalizedBrowserResult(BrowserErrorCode::HostFailure, key);
}

BrowserResult InvalidRequest(std::wstring_view key)
{
    return MakeLocalizedBrowserResult(BrowserErrorCode::InvalidRequest, key);
}

// The timebase is 1/1000000000 second, so a value of 1500000000 means 1.5 seconds.
OrvexRuntimeMediaTime Nanoseconds(std::int64_t value)
{
    OrvexRuntimeMediaTime time{};
    time.size = sizeof(time);
    time.value = value;
    time.timebaseNumerator = 1;
    time.timebaseDenominator = 1000000000;
    return time;
}

// A fixed answer text whose detail must be one of two words.
struct FixedResponse
{
    // The whole message text selects the entry. Both accepted and rejected count as successful
    // answers and are handed to the caller as the result's detail; any other detail turns the
    // answer into a failure with invalidText.
    std::wstring_view message;
    std::wstring_view accepted;
    std::wstring_view rejected;
    std::wstring_view invalidText;
};

constexpr FixedResponse kFixedResponses[] = {
    {L"Browser zoom response.", L"accepted", L"zoomRejected", L"Browser zoom response is invalid."},
    {L"Browser context response.", L"accepted", L"rejected", L"Browser context response is invalid."},
    {L"Browser tab response.", L"accepted", L"tabRejected", L"Browser tab response is invalid."},
    {L"Browser screenshot response.", L"accepted", L"screenshotRejected", L"Browser screenshot response is invalid."},
};

// These texts are compared as a whole with what the host sends, so they are part of the protocol
// and must change on both sides together.
constexpr std::wstring_view kCredentialResponse = L"Browser credential response.";
constexpr std::wstring_view kSlideReady = L"Presentation slide ready.";
constexpr std::wstring_view kTrustedEvaluation = L"Browser trusted page command evaluated by native Browser policy.";
constexpr std::wstring_view kCommandRejected = L"Browser command rejected.";

} // namespace

// Destroying a std::thread that is still joinable ends the process, so the reader has to be joined
// first.
BrowserIpcServer::~BrowserIpcServer()
{
    Stop();
}

BrowserResult BrowserIpcServer::Start(BrowserIpcServerStartRequest request)
{
    if (request.videoSink == nullptr)
    {
        return InvalidRequest(L"native.939c498c4968bb91");
    }
    std::lock_guard lock(stateMutex_);
    // A reader that ended after a failure is still joinable, so a failed server is refused here
    // too until Stop has been called.
    if (listener_.port != -1 || connection_ != Ipc::InvalidLocalIpcHandle || reader_.joinable())
    {
        return InvalidRequest(L"native.71dcc020cb44fc0f");
    }
    sourceId_ = std::move(request.sourceId);
    videoSink_ = request.videoSink;
    audioSink_ = request.audioSink;
    frameCallback_ = std::move(request.frameCallback);
    workspaceCallback_ = std::move(request.workspaceCallback);
    audioCallback_ = std::move(request.audioCallback);

    if (const Ipc::OperationResult created = Ipc::CreateLocalIpcListener({}, listener_); !created.succeeded)
    {
        return MakeBrowserResult(BrowserErrorCode::HostFailure, L"Browser source could not start.", {},
                                 created.nativeError);
    }
    endpoint_ = listener_.serviceName;
    listening_ = true;
    // Clearing the stop and failure marks is what lets the same object run again after Stop. This
    // must happen before the reader exists, because its first step is to test the stop flag.
    connected_ = ready_ = failed_ = stopRequested_ = false;
    expectedPeer_ = connectedPeer_ = hostProcessId_ = hostCapabilities_ = 0;
    framesTaken_ = framesNotTaken_ = audioTaken_ = audioNotTaken_ = trustedEvaluations_ = slidesReady_ = 0;
    navigation_ = {};
    navigationUrl_.clear();
    workspaceJson_.clear();
    cursorJson_.clear();
    lastTrustedEvaluation_.clear();
    cursorSerial_ = 0;
    controlSequence_ = 0;
    pendingSequence_ = 0;
    responseArrived_ = false;
    response_ = {};
    failure_ = {};
    // The generation is advanced, not reset, so frames of this run carry a different number from
    // those of the run before.
    ++frameGeneration_;
    try
    {
        // The new thread may start at once, but its first ShouldStop call needs stateMutex_, so it
        // goes no further until Start has returned and reader_ is assigned.
        reader_ = std::thread([this] { Run(); });
    }
    catch (...)
    {
        // Without a reader nobody would ever accept, so the listener is closed again and the
        // server reports that it is not listening.
        Ipc::CloseLocalIpcListener(listener_);
        endpoint_.clear();
        listening_ = false;
        return HostFailure(L"native.879d8d82414c7033");
    }
    return OkBrowserResult();
}

BrowserResult BrowserIpcServer::AuthorizePeerProcess(std::uint32_t processId)
{
    if (processId == 0)
    {
        return InvalidRequest(L"native.c31b2c605eaeb140");
    }
    {
        std::lock_guard lock(stateMutex_);
        // The expected process can be named once per Start. It may be set before or after the host
        // connects, because Run waits for it.
        if (!listening_ || stopRequested_ || failed_ || expectedPeer_ != 0)
        {
            return HostFailure(L"native.500a676b57cc7a78");
        }
        expectedPeer_ = processId;
    }
    authorizationSignal_.notify_all();
    return OkBrowserResult();
}

BrowserResult BrowserIpcServer::WaitForReady(std::uint32_t timeoutMilliseconds)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
    std::unique_lock lock(stateMutex_);
    // Evaluated with stateMutex_ held. It gives a result once the wait is decided and nothing
    // while the host is still on its way.
    const auto outcome = [this]() -> std::optional<BrowserResult>
    {
        if (ready_ && !failed_)
        {
            return OkBrowserResult();
        }
        if (failed_)
        {
            return failure_.Failed() ? failure_ : HostFailure(L"native.c7c93e319f8e1a40");
        }
        if (stopRequested_)
        {
            return HostFailure(L"native.f7dc3985c985c469");
        }
        return std::nullopt;
    };
    while (true)
    {
        if (auto result = outcome())
        {
            return *result;
        }
        // readySignal_ also fires when the host has merely connected, and wake-ups can be
        // spurious, so each one leads back to the test above. After a timeout the state is tested
        // once more, in case it changed just as the deadline passed. A timeout does not mark the
        // server as failed, so a caller may wait again.
        if (readySignal_.wait_until(lock, deadline) == std::cv_status::timeout)
        {
            if (auto result = outcome())
            {
                return *result;
            }
            return HostFailure(L"native.74fc6d868408037b");
        }
    }
}

// The caller must hold stateMutex_. The answer only describes that moment, which is why
// WriteMessage asks again after SendControl has released the lock.
bool BrowserIpcServer::CanSendLocked() const
{
    return connection_ != Ipc::InvalidLocalIpcHandle && connected_ && ready_ && !failed_ && !stopRequested_;
}

BrowserResult BrowserIpcServer::SendControl(const BrowserIpcControlPayload& record, std::wstring_view text,
                                            std::uint32_t timeoutMilliseconds)
{
    // The largest size_t serves as an error mark here, so it is tested before the length limit;
    // otherwise invalid text would be reported as too long.
    const std::size_t textBytes = WireTextBytes(text);
    if (textBytes == std::numeric_limits<std::size_t>::max())
    {
        return MakeBrowserResult(BrowserErrorCode::InvalidRequest, L"Browser source command is invalid.");
    }
    if (textBytes > kBrowserIpcMaxControlTextBytes)
    {
        return InvalidRequest(L"native.22a25a45cee768f4");
    }
    std::uint64_t sequence = 0;
    std::uint64_t wakeupsSeen = 0;
    {
        std::lock_guard lock(stateMutex_);
        if (!CanSendLocked())
        {
            return HostFailure(L"native.032a3fe6774a6a77");
        }
        // One command can be outstanding at a time. A second caller is turned away at once instead
        // of queued, since there is a single slot for the answer.
        if (pendingSequence_ != 0)
        {
            return HostFailure(L"native.6e87a790b2614b0f");
        }
        // The counter starts at 0 and is raised before use, so the first number after Start is 1.
        // That leaves 0 free to mean "no command pending" here and "not an answer" in
        // ProcessStatus.
        sequence = ++controlSequence_;
        pendingSequence_ = sequence;
        responseArrived_ = false;
        response_ = {};
        // Must be read before the command is written. Read afterwards, it could already include
        // the answer, and the spin would then run its full time waiting for a change that had
        // already happened.
        wakeupsSeen = responseWakeups_.load(std::memory_order_relaxed);
    }
    std::vector<std::uint8_t> payload;
    EncodeControlPayload(record, text, payload);
    BrowserResult written = WriteMessage(BrowserIpcMessageType::Control, payload, sequence);
    if (written.Failed())
    {
        std::lock_guard lock(stateMutex_);
        // The slot is released only if it is still this command's, because Stop can have cleared
        // it in the meantime.
        if (pendingSequence_ == sequence)
        {
            pendingSequence_ = 0;
            responseArrived_ = false;
            response_ = {};
        }
        return written;
    }
    // The spin is only a shortcut. Its outcome is ignored, and the wait below decides under the
    // lock, with a timeout that starts after the spin.
    SpinForResponse(wakeupsSeen);
    return WaitForControlResponse(sequence, timeoutMilliseconds);
}

void BrowserIpcServer::SpinForResponse(std::uint64_t wakeupsSeen) const
{
    // A host answers most commands within tens of microseconds; sleeping on the condition
    // variable would add a second thread wake-up (the reader's, then the caller's) to
    // each of those round trips. Watching the counter for a short while lets the caller
    // see the reader's answer at once; a slower answer is still waited for below.
    const auto giveUp = Clock::now() + kResponseSpin;
    for (std::uint32_t round = 1;; ++round)
    {
        // The acquire load pairs with the release increments in ProcessStatus, RecordFailure and
        // Stop. A change can also come from a failure, a stop or an answer to an older command, so
        // it proves only that the state is worth checking.
        if (responseWakeups_.load(std::memory_order_acquire) != wakeupsSeen)
        {
            return;
        }
        // The clock is read every 64th round, which keeps most rounds down to the counter test and
        // the pause.
        if (round % 64 == 0 && Clock::now() >= giveUp)
        {
            return;
        }
        SpinPause();
    }
}

BrowserResult BrowserIpcServer::WaitForControlResponse(std::uint64_t sequence, std::uint32_t timeoutMilliseconds)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
    std::unique_lock lock(stateMutex_);
    const auto outcome = [&]() -> std::optional<BrowserResult>
    {
        // The answer is tested before the failure flag because a failing status does both:
        // ProcessStatus stores it and then marks the server failed. In this order the caller still
        // gets the answer to its own command. Taking it frees the slot for the next command.
        if (pendingSequence_ == sequence && responseArrived_)
        {
            BrowserResult result = std::move(response_);
            pendingSequence_ = 0;
            responseArrived_ = false;
            response_ = {};
            return result;
        }
        if (failed_)
        {
            return failure_.Failed() ? failure_ : HostFailure(L"native.bc967bc77f308c2c");
        }
        if (stopRequested_)
        {
            return HostFailure(L"native.74b9393b9da5ecb1");
        }
        return std::nullopt;
    };
    while (true)
    {
        if (auto result = outcome())
        {
            return *result;
        }
        if (responseSignal_.wait_until(lock, deadline) == std::cv_status::timeout)
        {
            if (auto result = outcome())
            {
                return *result;
            }
            // Giving up the slot makes a late answer harmless to the next command. If command 7
            // times out and 8 is sent, a status numbered 7 no longer matches the pending number
            // and is not stored.
            if (pendingSequence_ == sequence)
            {
                pendingSequence_ = 0;
                responseArrived_ = false;
            }
            return HostFailure(L"native.391720f4fceb3194");
        }
    }
}

BrowserResult BrowserIpcServer::WriteMessage(BrowserIpcMessageType type, std::span<const std::uint8_t> payload,
                                             std::uint64_t sequence)
{
    Ipc::LocalIpcConnectionHandle connection = Ipc::InvalidLocalIpcHandle;
    {
        std::lock_guard lock(stateMutex_);
        if (!CanSendLocked())
        {
            return HostFailure(L"native.BrowserIpcServer.c89082a35663");
        }
        // Zero asks for a fresh number from the same counter that SendControl uses, so a message
        // without its own number cannot be taken for a pending command.
        if (sequence == 0)
        {
            sequence = ++controlSequence_;
        }
        connection = connection_;
    }
    // Commands from callers and frame acknowledgements from the reader thread both pass here, and
    // the lock keeps their bytes from mixing on the connection. stateMutex_ is not held during the
    // write, so a slow host does not block Snapshot or the reader's updates.
    std::lock_guard writeLock(writeMutex_);
    const BrowserIpcTransferOutcome sent = WriteBrowserIpcMessage(connection, type, payload, sequence);
    if (!sent.succeeded)
    {
        BrowserResult failure = MakeBrowserResult(BrowserErrorCode::HostFailure,
                                                  L"Browser source command could not be sent.", {}, sent.nativeError);
        // A message that could not be written ends the session: the failure is recorded for
        // everyone, and later sends are refused by CanSendLocked.
        RecordFailure(failure);
        return failure;
    }
    return OkBrowserResult();
}

BrowserResult BrowserIpcServer::SendReload(bool bypassCache)
{
    BrowserIpcControlPayload record;
    record.kind = static_cast<std::uint32_t>(BrowserIpcControlKind::Reload);
    record.flags = bypassCache ? 1u : 0u;
    return SendControl(record, {}, kBrowserControlResponseMilliseconds);
}

BrowserResult BrowserIpcServer::SendNavigate(std::wstring_view url)
{
    BrowserIpcControlPayload record;
    record.kind = static_cast<std::uint32_t>(BrowserIpcControlKind::Navigate);
    return SendControl(record, url, kBrowserControlResponseMilliseconds);
}

// The position travels in the first two values and the delta in the third; the same record layout
// serves every pointer kind, so the caller picks the kind.
BrowserResult BrowserIpcServer::SendPointer(BrowserIpcControlKind kind, std::int32_t x, std::int32_t y,
                                            std::int32_t delta, std::uint32_t flags, std::uint32_t modifiers)
{
    BrowserIpcControlPayload record;
    record.kind = static_cast<std::uint32_t>(kind);
    record.flags = flags;
    record.firstValue = x;
    record.secondValue = y;
    record.thirdValue = delta;
    record.modifiers = modifiers;
    return SendControl(record, {}, kBrowserControlResponseMilliseconds);
}

BrowserResult BrowserIpcServer::SendKey(BrowserIpcControlKind kind, std::uint32_t keyCode, std::uint32_t nativeKeyCode,
                                        std::uint32_t character, std::uint32_t modifiers)
{
    BrowserIpcControlPayload record;
    record.kind = static_cast<std::uint32_t>(kind);
    record.keyCode = keyCode;
    record.nativeKeyCode = nativeKeyCode;
    record.character = character;
    record.modifiers = modifiers;
    return SendControl(record, {}, kBrowserControlResponseMilliseconds);
}

BrowserResult BrowserIpcServer::SendText(std::wstring_view text, std::uint32_t systemKey, std::uint32_t modifiers)
{
    BrowserIpcControlPayload record;
    record.kind = static_cast<std::uint32_t>(BrowserIpcControlKind::Text);
    // The system key mark has no field of its own and uses the character field, since the text
    // itself is carried separately.
    record.character = systemKey;
    record.modifiers = modifiers;
    return SendControl(record, text, kBrowserControlResponseMilliseconds);
}

BrowserResult BrowserIpcServer::SendNavigation(BrowserIpcControlKind kind, std::int32_t value)
{
    BrowserIpcControlPayload record;
    record.kind = static_cast<std::uint32_t>(kind);
    record.firstValue = value;
    return SendControl(record, {}, kBrowserControlResponseMilliseconds);
}

BrowserResult BrowserIpcServer::SendWorkspace(std::uint32_t command, std::int32_t argument, std::wstring_view text)
{
    // The length is counted in characters here, while SendControl applies its own limit to the
    // encoded bytes, so text has to pass both.
    if (command > kBrowserIpcMaxWorkspaceCommand || text.size() > kBrowserIpcMaxCommandTextCharacters)
    {
        return InvalidRequest(L"oBrowser.command.invalid.ipc");
    }
    BrowserIpcControlPayload record;
    record.kind = static_cast<std::uint32_t>(BrowserIpcControlKind::Workspace);
    record.firstValue = static_cast<std::int32_t>(command);
    record.secondValue = argument;
    return SendControl(record, text, kBrowserControlResponseMilliseconds);
}

BrowserResult BrowserIpcServer::AttachSession(std::wstring_view argumentsJson)
{
    if (argumentsJson.size() > kBrowserIpcMaxCommandTextCharacters)
    {
        return InvalidRequest(L"oBrowser.engine.attachLimit.ipc");
    }
    BrowserIpcControlPayload record;
    record.kind = static_cast<std::uint32_t>(BrowserIpcControlKind::AttachSession);
    return SendControl(record, argumentsJson, kBrowserControlResponseMilliseconds);
}

BrowserResult BrowserIpcServer::SendFocus(bool focused)
{
    BrowserIpcControlPayload record;
    record.kind = static_cast<std::uint32_t>(BrowserIpcControlKind::Focus);
    // Losing focus is the flagged case; a record without flags means that focus was gained.
    record.flags = focused ? 0u : kBrowserFocusLost;
    return SendControl(record, {}, kBrowserControlResponseMilliseconds);
}

BrowserResult BrowserIpcServer::SendResize(std::uint32_t width, std::uint32_t height)
{
    if (width == 0 || height == 0)
    {
        return InvalidRequest(L"native.fa577492d9ab80c9");
    }
    BrowserIpcControlPayload record;
    record.kind = static_cast<std::uint32_t>(BrowserIpcControlKind::Resize);
    record.firstValue = static_cast<std::int32_t>(width);
    record.secondValue = static_cast<std::int32_t>(height);
    return SendControl(record, {}, kBrowserControlResponseMilliseconds);
}

BrowserResult BrowserIpcServer::SendSetFrameRate(std::uint32_t framesPerSecond)
{
    if (framesPerSecond == 0)
    {
        return InvalidRequest(L"native.feb7d556ab5d1f37");
    }
    BrowserIpcControlPayload record;
    record.kind = static_cast<std::uint32_t>(BrowserIpcControlKind::SetFrameRate);
    // The rate travels in the key code field, so the host must read it from there for this kind.
    record.keyCode = framesPerSecond;
    return SendControl(record, {}, kBrowserControlResponseMilliseconds);
}

BrowserResult BrowserIpcServer::SendApplyCss(std::wstring_view styleSheet)
{
    BrowserIpcControlPayload record;
    record.kind = static_cast<std::uint32_t>(BrowserIpcControlKind::ApplyCss);
    return SendControl(record, styleSheet, kBrowserControlResponseMilliseconds);
}

BrowserResult BrowserIpcServer::SendDispatchEvent(std::wstring_view name, std::wstring_view detail)
{
    // The first line feed in the text separates name from detail, so the name may not contain a
    // line break, while the detail may. Name "update" with detail "a", line feed, "b" is sent as
    // three lines, and only the first is the name.
    if (name.empty() || name.find_first_of(L"\r\n") != std::wstring_view::npos)
    {
        return InvalidRequest(L"native.63450fbd88b4ba78");
    }
    std::wstring text(name);
    text += L'\n';
    text += detail;
    BrowserIpcControlPayload record;
    record.kind = static_cast<std::uint32_t>(BrowserIpcControlKind::DispatchEvent);
    return SendControl(record, text, kBrowserControlResponseMilliseconds);
}

BrowserResult BrowserIpcServer::SendShutdown(std::uint32_t timeoutMilliseconds)
{
    {
        std::lock_guard lock(stateMutex_);
        // Capabilities are 0 until the host has sent Ready and again after Stop, so the request is
        // also refused at those times, before anything is sent.
        if ((hostCapabilities_ & kBrowserIpcCapabilityShutdown) == 0)
        {
            return InvalidRequest(L"native.e14c3c2ca8ddfaf3");
        }
    }
    BrowserIpcControlPayload record;
    record.kind = static_cast<std::uint32_t>(BrowserIpcControlKind::Shutdown);
    return SendControl(record, {}, timeoutMilliseconds);
}

std::wstring BrowserIpcServer::Endpoint() const
{
    std::lock_guard lock(stateMutex_);
    return endpoint_;
}

std::wstring BrowserIpcServer::ReadCursor(std::uint64_t lastSerial) const
{
    std::lock_guard lock(stateMutex_);
    // Without a live host the caller gets the idle text whatever serial it passes, so a cursor
    // shape from a lost host does not linger.
    if (!connected_ || !ready_ || failed_)
    {
        return std::wstring(kBrowserIdleCursorText);
    }
    // Empty text means that nothing has changed. The serial starts at 0 and grows with each cursor
    // message, so a caller starting from 0 gets the first cursor, numbered 1, and one that passes
    // 4 while the serial is 5 gets the newer text.
    if (lastSerial == cursorSerial_)
    {
        return {};
    }
    return cursorJson_;
}

BrowserIpcServerSnapshot BrowserIpcServer::Snapshot() const
{
    // One lock for the whole copy keeps the fields consistent with each other. Stop leaves the
    // counters, the last texts and the failure in place, so they can still be read until the next
    // Start clears them.
    std::lock_guard lock(stateMutex_);
    BrowserIpcServerSnapshot snapshot;
    snapshot.workspaceJson = workspaceJson_;
    snapshot.navigation = navigation_;
    snapshot.navigationUrl = navigationUrl_;
    snapshot.listening = listening_;
    snapshot.connected = connected_;
    snapshot.ready = ready_;
    snapshot.failed = failed_;
    snapshot.hostProcessId = hostProcessId_;
    snapshot.hostCapabilities = hostCapabilities_;
    snapshot.framesTaken = framesTaken_;
    snapshot.framesNotTaken = framesNotTaken_;
    snapshot.audioBlocksTaken = audioTaken_;
    snapshot.audioBlocksNotTaken = audioNotTaken_;
    snapshot.trustedEvaluations = trustedEvaluations_;
    snapshot.slidesReady = slidesReady_;
    snapshot.lastTrustedEvaluation = lastTrustedEvaluation_;
    snapshot.endpoint = endpoint_;
    snapshot.failure = failure_;
    return snapshot;
}

bool BrowserIpcServer::ShouldStop() const
{
    std::lock_guard lock(stateMutex_);
    return stopRequested_;
}

void BrowserIpcServer::RecordFailure(const BrowserResult& failure)
{
    BrowserWorkspaceCallback observer;
    {
        std::lock_guard lock(stateMutex_);
        // Later errors are often only consequences of the first one, so the first is kept and the
        // callback is told once from here.
        if (failed_)
        {
            return;
        }
        failed_ = true;
        failure_ = failure;
        observer = workspaceCallback_;
    }
    // The counter is raised as well as the condition variables, because a caller in
    // SpinForResponse watches only the counter.
    responseWakeups_.fetch_add(1, std::memory_order_release);
    readySignal_.notify_all();
    responseSignal_.notify_all();
    // Called outside stateMutex_, so the callback may read this server's state. Empty text stands
    // for a workspace that is gone; Stop sends it again, so the callback has to accept it twice.
    if (observer)
    {
        observer(std::wstring());
    }
}

// Lets a message handler record a failure and end the reader in one return statement. The caller
// must not hold stateMutex_, which RecordFailure takes.
bool BrowserIpcServer::Fail(const BrowserResult& failure)
{
    RecordFailure(failure);
    return false;
}

// Must not be called from a callback that runs on the reader thread, because the thread would then
// join itself. Calling it on a server that is already stopped is allowed, and the destructor
// relies on that.
void BrowserIpcServer::Stop()
{
    Ipc::LocalIpcConnectionHandle connection = Ipc::InvalidLocalIpcHandle;
    {
        std::lock_guard lock(stateMutex_);
        // The flag and the connection are handled under one lock, and Run publishes its connection
        // under the same lock after testing the flag. So either the handle is seen here, or the
        // reader sees the flag and closes the handle itself.
        stopRequested_ = true;
        connection = connection_;
    }
    responseWakeups_.fetch_add(1, std::memory_order_release);
    readySignal_.notify_all();
    responseSignal_.notify_all();
    authorizationSignal_.notify_all();
    if (connection != Ipc::InvalidLocalIpcHandle)
    {
        // Shutting the connection down wakes a reader blocked in a read. It is not closed yet,
        // since the reader still uses its own copy of the handle until it has been joined.
        Ipc::ShutdownLocalIpc(connection);
    }
    if (reader_.joinable())
    {
        reader_.join();
    }
    BrowserWorkspaceCallback observer;
    {
        // A caller's write may still use the connection; it finishes (failing) first.
        std::lock_guard writeLock(writeMutex_);
        // The write mutex is taken first and the state mutex second, as in WriteMessage when a
        // failed write is recorded. The opposite order here could leave the two threads waiting
        // for each other.
        std::lock_guard lock(stateMutex_);
        observer = std::move(workspaceCallback_);
        workspaceCallback_ = nullptr;
        audioCallback_ = nullptr;
        frameCallback_ = nullptr;
        Ipc::CloseLocalIpcConnection(connection_);
        Ipc::CloseLocalIpcListener(listener_);
        listening_ = connected_ = ready_ = false;
        hostCapabilities_ = 0;
        // The sinks are plain pointers that the reader uses without a lock, so they are dropped
        // only after the join. Their owner must keep them alive until Stop returns.
        videoSink_ = nullptr;
        audioSink_ = nullptr;
        sourceId_.clear();
        endpoint_.clear();
        expectedPeer_ = connectedPeer_ = 0;
        pendingSequence_ = 0;
        responseArrived_ = false;
        response_ = {};
    }
    if (observer)
    {
        observer(std::wstring());
    }
}

void BrowserIpcServer::Run()
{
    Ipc::LocalIpcConnectionHandle connection = Ipc::InvalidLocalIpcHandle;
    while (true)
    {
        if (ShouldStop())
        {
            return;
        }
        const Ipc::OperationResult accepted =
            Ipc::AcceptLocalIpcConnection(listener_, kAcceptSliceMilliseconds, connection);
        if (accepted.succeeded)
        {
            break;
        }
        // A timeout is the normal end of a slice and leads back to the stop test; any other error
        // means that no host can connect any more.
        if (!accepted.timedOut)
        {
            RecordFailure(MakeBrowserResult(BrowserErrorCode::HostFailure, L"Browser source could not start.", {},
                                            accepted.nativeError));
            return;
        }
    }

    // The process id comes from the system's view of the connection, not from anything the host
    // says about itself.
    std::int32_t peer = 0;
    const Ipc::OperationResult queried = Ipc::QueryLocalIpcPeerProcessId(connection, peer);
    if (!queried.succeeded || peer <= 0)
    {
        Ipc::CloseLocalIpcConnection(connection);
        if (!ShouldStop())
        {
            RecordFailure(MakeBrowserResult(BrowserErrorCode::HostFailure,
                                            L"Browser source connection could not be verified.", {},
                                            queried.nativeError));
        }
        return;
    }
    {
        std::unique_lock lock(stateMutex_);
        const auto deadline = Clock::now() + std::chrono::milliseconds(kBrowserAuthorizationMilliseconds);
        // If nobody names the process in time, expectedPeer_ is still 0. The peer id is above 0,
        // so the comparison below fails and a timeout ends like a wrong process.
        authorizationSignal_.wait_until(lock, deadline, [this] { return stopRequested_ || expectedPeer_ != 0; });
        if (stopRequested_)
        {
            lock.unlock();
            Ipc::CloseLocalIpcConnection(connection);
            return;
        }
        if (expectedPeer_ != static_cast<std::uint32_t>(peer))
        {
            // The lock is released first because RecordFailure takes stateMutex_ itself.
            lock.unlock();
            Ipc::CloseLocalIpcConnection(connection);
            RecordFailure(HostFailure(L"native.9cda5eae8d3c7b9c"));
            return;
        }
        // From here the connection belongs to the object. The exits above close it themselves; the
        // later ones leave it open for Stop, because callers may be writing to it.
        connection_ = connection;
        connectedPeer_ = static_cast<std::uint32_t>(peer);
        connected_ = true;
    }
    readySignal_.notify_all();

    std::vector<Ipc::LocalIpcNativeHandle> handles;
    while (!ShouldStop())
    {
        BrowserIpcMessageHeader header;
        const BrowserIpcTransferOutcome read = ReadBrowserIpcHeader(connection, header, handles);
        if (!read.succeeded)
        {
            // Stop makes a blocked read fail on purpose, so an error seen after the stop request
            // is not recorded as a failure.
            if (!ShouldStop())
            {
                RecordFailure(MakeBrowserResult(BrowserErrorCode::HostFailure, L"Browser source connection failed.", {},
                                                read.nativeError));
            }
            return;
        }
        if (!IsValidBrowserIpcHeader(header))
        {
            CloseBrowserIpcHandles(handles);
            RecordFailure(HostFailure(L"native.4c0521d604a3e2ea"));
            return;
        }
        // The buffer is sized by a number from the host, so the header has to be checked before
        // this line.
        std::vector<std::uint8_t> payload(header.payloadLength, 0);
        if (const BrowserIpcTransferOutcome body = ReadBrowserIpcBytes(connection, payload); !body.succeeded)
        {
            CloseBrowserIpcHandles(handles);
            if (!ShouldStop())
            {
                RecordFailure(MakeBrowserResult(BrowserErrorCode::HostFailure, L"Browser source connection failed.", {},
                                                body.nativeError));
            }
            return;
        }
        const bool keepReading = ProcessMessage(header, payload, handles);
        // Received handles are closed after every message, whatever the outcome. A sink or
        // callback can therefore use the handle numbers in a frame view only during its call and
        // needs its own duplicate to keep the texture.
        CloseBrowserIpcHandles(handles);
        if (!keepReading)
        {
            return;
        }
    }
}

// Returning false ends the reader loop. A case that must also mark the server as failed and wake
// waiting callers returns through Fail.
bool BrowserIpcServer::ProcessMessage(const BrowserIpcMessageHeader& header, std::span<const std::uint8_t> payload,
                                      const std::vector<Ipc::LocalIpcNativeHandle>& handles)
{
    switch (static_cast<BrowserIpcMessageType>(header.type))
    {
    case BrowserIpcMessageType::Ready:
        return ProcessReady(payload, handles.size());
    case BrowserIpcMessageType::Status:
        return ProcessStatus(header, payload, handles.size());
    case BrowserIpcMessageType::GpuTextureFrame:
        return ProcessFrame(header, payload, handles);
    case BrowserIpcMessageType::AudioBlock:
        return ProcessAudio(payload, handles.size());
    case BrowserIpcMessageType::Reserved:
        return handles.empty();
    case BrowserIpcMessageType::NavigationState:
    {
        BrowserIpcNavigationPayload record;
        std::wstring url;
        if (!handles.empty() || !DecodeNavigationPayload(payload, record, url))
        {
            return false;
        }
        std::lock_guard lock(stateMutex_);
        navigation_.present = true;
        navigation_.canGoBack = (record.flags & kBrowserNavigationCanGoBack) != 0;
        navigation_.canGoForward = (record.flags & kBrowserNavigationCanGoForward) != 0;
        navigation_.loading = (record.flags & kBrowserNavigationLoading) != 0;
        navigation_.zoomPercent = record.zoomPercent;
        navigationUrl_ = std::move(url);
        // A newly loaded main page starts a new generation, so frames that arrive afterwards can
        // be told apart from those of the previous page.
        if ((record.flags & kBrowserNavigationMainPageLoaded) != 0)
        {
            ++frameGeneration_;
        }
        return true;
    }
    case BrowserIpcMessageType::WorkspaceState:
    {
        std::wstring text;
        if (!handles.empty() || payload.size() > kBrowserIpcMaxJsonTextBytes || !ReadWireText(payload, text))
        {
            return false;
        }
        BrowserWorkspaceCallback observer;
        {
            std::lock_guard lock(stateMutex_);
            observer = workspaceCallback_;
        }
        // The callback runs without the lock and before the text is moved into workspaceJson_.
        // While it runs, Snapshot still returns the previous workspace text.
        if (observer)
        {
            observer(text);
        }
        std::lock_guard lock(stateMutex_);
        workspaceJson_ = std::move(text);
        return true;
    }
    case BrowserIpcMessageType::CursorState:
    {
        std::wstring text;
        if (!handles.empty() || payload.empty() || payload.size() > kBrowserIpcMaxJsonTextBytes ||
            !ReadWireText(payload, text))
        {
            return false;
        }
        std::lock_guard lock(stateMutex_);
        // The serial is raised first and wrapped into the text, so a reader can hand it back to
        // ReadCursor as the last one it saw.
        ++cursorSerial_;
        cursorJson_ = WrapBrowserCursorText(cursorSerial_, text);
        return true;
    }
    default:
        return Fail(HostFailure(L"native.78328d0d05e52ef3"));
    }
}

bool BrowserIpcServer::ProcessReady(std::span<const std::uint8_t> payload, std::size_t handleCount)
{
    if (payload.size() != sizeof(BrowserIpcReadyPayload))
    {
        return Fail(HostFailure(L"native.ffe9d08905903998"));
    }
    BrowserIpcReadyPayload record;
    ReadRecord(payload, record);
    bool valid = false;
    {
        std::lock_guard lock(stateMutex_);
        // The host's own statement of its process id must match the one found for the connection.
        // Zero sizes or a zero frame rate are refused, and so are attached handles, which this
        // message never needs. connectedPeer_ is shared, hence the lock; Fail is called after it
        // is released.
        valid = record.recordSize == sizeof(record) && record.hostProcessId != 0 &&
                record.hostProcessId == connectedPeer_ && record.width != 0 && record.height != 0 &&
                record.frameRate != 0 && handleCount == 0;
        if (valid)
        {
            ready_ = true;
            hostProcessId_ = record.hostProcessId;
            hostCapabilities_ = record.capabilities;
        }
    }
    if (!valid)
    {
        return Fail(HostFailure(L"native.BrowserIpcServer.2f5584db47e5"));
    }
    readySignal_.notify_all();
    return true;
}

bool BrowserIpcServer::ProcessStatus(const BrowserIpcMessageHeader& header, std::span<const std::uint8_t> payload,
                                     std::size_t handleCount)
{
    BrowserIpcStatus status;
    // A status carries no handles, so one that does is refused like a payload that is too short,
    // without being decoded.
    const BrowserIpcStatusCheck check =
        handleCount != 0 ? BrowserIpcStatusCheck::TooShort : DecodeStatusPayload(payload, status);
    if (check == BrowserIpcStatusCheck::TooShort)
    {
        return Fail(HostFailure(L"native.6a0fc4e56328c61e"));
    }
    if (check == BrowserIpcStatusCheck::Malformed)
    {
        return Fail(HostFailure(L"native.BrowserIpcServer.2fc8e93f5b73"));
    }
    const std::uint64_t sequence = header.sequence;
    BrowserResult result = OkBrowserResult();
    bool rejected = false;
    // A nonzero code means failure and skips the text matching below. The host's own message is
    // used if it sent one.
    if (status.code != 0)
    {
        result = MakeBrowserResult(BrowserErrorCode::HostFailure,
                                   status.message.empty() ? L"Browser source reported a failure." : status.message,
                                   status.detail, status.nativeCode);
    }
    else
    {
        // The detail is passed on unchecked here, unlike the fixed answers below. For other
        // successful messages it is not passed to the waiting command at all.
        if (sequence != 0 && status.message == kCredentialResponse)
        {
            result.detail = status.detail;
        }
        for (const FixedResponse& fixed : kFixedResponses)
        {
            if (sequence != 0 && status.message == fixed.message)
            {
                // A refusal is still a successful result: a zoom answer with "zoomRejected"
                // returns success with that word as detail, so the caller must look at the detail.
                // Any other word becomes a host failure and ends the connection.
                if (status.detail == fixed.accepted || status.detail == fixed.rejected)
                {
                    result.detail = status.detail;
                }
                else
                {
                    result = MakeBrowserResult(BrowserErrorCode::HostFailure, std::wstring(fixed.invalidText));
                }
            }
        }
        if (status.message == kSlideReady)
        {
            std::lock_guard lock(stateMutex_);
            ++slidesReady_;
            // Frames received after this point belong to the new slide and carry a new generation.
            ++frameGeneration_;
        }
        if (status.message == kTrustedEvaluation)
        {
            std::lock_guard lock(stateMutex_);
            ++trustedEvaluations_;
            lastTrustedEvaluation_ = status.detail;
        }
        if (sequence != 0 && status.message == kCommandRejected)
        {
            result = MakeLocalizedBrowserResult(BrowserErrorCode::InvalidRequest, L"oBrowser.command.rejected.ipc");
            // The command fails for its caller, but the host is working normally, so this mark
            // keeps the connection open at the end.
            rejected = true;
        }
    }
    // Number 0 is a report nobody waits for. It only matters if it is a failure, which then ends
    // the session.
    if (sequence == 0)
    {
        return result.Succeeded() || Fail(result);
    }
    {
        std::lock_guard lock(stateMutex_);
        // An answer to a command that was given up, or a second answer to the same one, must not
        // overwrite the slot.
        if (pendingSequence_ == sequence && !responseArrived_)
        {
            response_ = result;
            responseArrived_ = true;
        }
    }
    // Raised after the answer is stored, so a spinning caller that sees the change finds the
    // answer when it takes the lock.
    responseWakeups_.fetch_add(1, std::memory_order_release);
    responseSignal_.notify_all();
    return result.Succeeded() || rejected || Fail(result);
}

bool BrowserIpcServer::ProcessFrame(const BrowserIpcMessageHeader& header, std::span<const std::uint8_t> payload,
                                    const std::vector<Ipc::LocalIpcNativeHandle>& handles)
{
    if (payload.size() != sizeof(BrowserIpcGpuFramePayload))
    {
        return Fail(HostFailure(L"native.5b382a1cb214079b"));
    }
    // The record holds an array of regions of fixed capacity, so it is placed on the heap instead
    // of the reader's stack.
    auto record = std::make_unique<BrowserIpcGpuFramePayload>();
    ReadRecord(payload, *record);
    const OrvexGpuTextureResource& wire = record->resource;
    const std::uint32_t kind = wire.handleKind;
    std::uint32_t peer = 0;
    {
        std::lock_guard lock(stateMutex_);
        peer = connectedPeer_;
    }
    // Each plane needs exactly one received handle, and the texture must name the connected
    // process as its owner. These checks come before the plane loop because the number of handles
    // is its only bound.
    if (record->recordSize != sizeof(BrowserIpcGpuFramePayload) || record->handleCount != handles.size() ||
        handles.empty() || handles.size() > kBrowserIpcMaxHandles ||
        (kind != 1 && kind != 2 && kind != 3 && kind != 9) || wire.planeCount != handles.size() ||
        wire.size != sizeof(OrvexGpuTextureResource) ||
        record->synchronization.size != sizeof(OrvexGpuSynchronizationPoint) || wire.ownerProcessId != peer)
    {
        return Fail(HostFailure(L"native.BrowserIpcServer.b7aa08945a89"));
    }

    OrvexRuntimeGpuTextureFrameView view{};
    view.size = sizeof(view);
    view.format = Runtime::Av::DescribeVideoFormat(record->pixelFormat, record->width, record->height, 3, 2, 1);
    view.resource = wire;
    for (std::size_t i = 0; i < handles.size(); ++i)
    {
        // The handle numbers in the record mean something only in the host process. They are
        // replaced by the ones received with the message, and the owner becomes this process to
        // match; plane 0 also serves as the main handle.
        view.resource.planes[i].handle = static_cast<std::uint64_t>(handles[i]);
    }
    view.resource.handle = static_cast<std::uint64_t>(handles[0]);
    view.resource.ownerProcessId = ::Orvex::Platform::Foundation::CurrentProcessId();
    view.synchronization = record->synchronization;
    view.presentationTime = Nanoseconds(record->presentationTimeNanoseconds);
    view.duration = Nanoseconds(record->durationNanoseconds);
    view.sequenceNumber = record->frameSequence;
    view.waitValue = record->synchronization.waitValue;
    if (!Runtime::Av::IsValidGpuTextureFrame(view))
    {
        return Fail(HostFailure(L"native.BrowserIpcServer.b9b01f5ced06"));
    }

    Runtime::Av::IRuntimeVideoSink* sink = nullptr;
    BrowserFrameCallback callback;
    Core::MediaFrameOrigin origin;
    {
        // Targets and generation are copied under the lock and used after it, so a slow sink does
        // not hold up callers that need the state.
        std::lock_guard lock(stateMutex_);
        sink = videoSink_;
        callback = frameCallback_;
        origin.Generation = frameGeneration_;
    }

    std::shared_ptr<Runtime::Av::VideoFrameLayout> layout;
    // A null layout means that regions are switched off, while an enabled record with 0 regions
    // gives an empty layout. The count is checked before it is used as an index, and no value
    // other than 0 or 1 is accepted for the switch.
    if (record->regionsEnabled == 0)
    {
        if (record->regionCount != 0)
        {
            return false;
        }
    }
    else if (record->regionsEnabled == 1 && record->regionCount <= kBrowserIpcMaxRegions)
    {
        layout = std::make_shared<Runtime::Av::VideoFrameLayout>();
        for (std::uint32_t i = 0; i < record->regionCount; ++i)
        {
            const BrowserIpcRegion& region = record->regions[i];
            layout->regions.push_back({region.id, region.x, region.y, region.width, region.height});
        }
        if (!Runtime::Av::ValidVideoFrameLayout(*layout, view.format.width, view.format.height))
        {
            return false;
        }
    }
    else
    {
        return false;
    }
    if (record->tab < 0 || record->active > 1)
    {
        return false;
    }

    const bool borrowed = (wire.flags & ORVEX_GPU_TEXTURE_FLAG_BORROWED) != 0;
    // Stays closed if neither target is set, and the frame is then counted as not taken.
    OrvexRuntimeQueueAdmission admission = ORVEX_RUNTIME_QUEUE_CLOSED;
    // A frame callback replaces the sink completely. It learns the tab and whether it is active,
    // but gets neither the origin nor the region layout.
    if (callback)
    {
        admission = callback(record->tab, record->active == 1, view);
    }
    else if (sink != nullptr)
    {
        admission = borrowed ? sink->SubmitBorrowedGpuTextureFrame(view, &origin, {}, layout)
                             : sink->SubmitGpuTextureFrame(view, &origin, nullptr, layout);
    }
    {
        std::lock_guard lock(stateMutex_);
        // The condition picks one of the two counters and the increment applies to that one. Only
        // an admitted frame counts as taken.
        ++(admission == ORVEX_RUNTIME_QUEUE_ADMITTED ? framesTaken_ : framesNotTaken_);
    }
    // Only a borrowed texture is acknowledged, because the host has to learn what became of the
    // frame it lent. The answer repeats the frame's number and carries the admission, also when
    // the frame was refused.
    if (!borrowed)
    {
        return true;
    }
    BrowserIpcFrameAckPayload ack;
    ack.admission = admission;
    ack.frameSequence = record->frameSequence;
    std::vector<std::uint8_t> bytes;
    AppendRecord(bytes, ack);
    // WriteMessage refuses to send before Ready, so a host must have sent Ready before its first
    // borrowed frame; a failed acknowledgement ends the reader.
    return WriteMessage(BrowserIpcMessageType::FrameAcknowledgement, bytes, header.sequence).Succeeded();
}

bool BrowserIpcServer::ProcessAudio(std::span<const std::uint8_t> payload, std::size_t handleCount)
{
    BrowserIpcAudioPayload record;
    if (handleCount != 0 || !ReadRecord(payload, record))
    {
        return Fail(HostFailure(L"native.ad2334896e1ae991"));
    }
    if (record.tab < 0 || record.active > 1)
    {
        return false;
    }
    // The samples follow the record directly, so the payload must be exactly the record plus
    // dataBytes. This is what keeps the view below inside the payload.
    if (record.recordSize != sizeof(record) || payload.size() != sizeof(record) + std::size_t{record.dataBytes})
    {
        return Fail(HostFailure(L"native.BrowserIpcServer.502164e09e97"));
    }
    if (!IsAcceptedBrowserAudioFormat(record))
    {
        return Fail(HostFailure(L"native.BrowserIpcServer.67b99727db21"));
    }
    const std::uint32_t bytesPerSample = BrowserAudioBytesPerSample(record.sampleFormat);
    OrvexRuntimeAudioBlockView view{};
    view.size = sizeof(view);
    view.format.size = sizeof(view.format);
    view.format.sampleFormat = record.sampleFormat;
    view.format.speakerLayout = record.speakerLayout;
    view.format.sampleRate = record.sampleRate;
    view.format.channelCount = record.channelCount;
    view.format.planeCount = 1;
    view.format.bytesPerSample = bytesPerSample;
    view.planes[0].size = sizeof(view.planes[0]);
    // The samples are not copied. The view points into the message buffer, which is freed after
    // this message, so a receiver that keeps the audio has to copy it during the call.
    view.planes[0].data = payload.data() + sizeof(record);
    view.planes[0].byteLength = record.dataBytes;
    view.planes[0].planeIndex = 0;
    // All channels share one plane, so a step covers one sample of every channel: 2 channels of 4
    // bytes give a stride of 8.
    view.planes[0].strideBytes = bytesPerSample * record.channelCount;
    view.presentationTime = Nanoseconds(record.presentationTimeNanoseconds);
    view.presentationTime.reserved1 = record.timeTag;
    view.duration = Nanoseconds(record.durationNanoseconds);
    view.frameCount = record.frameCount;
    view.sequenceNumber = record.blockSequence;
    view.reserved0 = record.reserved0;
    view.timeOrigin = record.timeOrigin;
    view.nominalFrameCount = record.nominalBlockFrames;

    Runtime::Av::IRuntimeAudioSink* sink = nullptr;
    BrowserAudioCallback callback;
    {
        std::lock_guard lock(stateMutex_);
        sink = audioSink_;
        callback = audioCallback_;
    }
    OrvexRuntimeQueueAdmission admission = ORVEX_RUNTIME_QUEUE_CLOSED;
    // As with frames, the callback takes precedence. The audio sink is optional in Start, so
    // without either target the block is only counted as not taken and the connection goes on.
    if (callback)
    {
        admission = callback(record.tab, record.active == 1, view);
    }
    else if (sink != nullptr)
    {
        admission = sink->SubmitAudioBlock(view, nullptr);
    }
    std::lock_guard lock(stateMutex_);
    ++(admission == ORVEX_RUNTIME_QUEUE_ADMITTED ? audioTaken_ : audioNotTaken_);
    return true;
}

} // namespace Orvex::Native::Browser
