/*
 * Carries a page's frames, audio, state and status to the parent process and brings commands back.
 * Connect must succeed before StartControlReader, which refuses to run without a connection.
 * Senders encode a payload and hand it to WriteMessage, while ReadControlLoop takes inbound
 * messages one at a time on its own thread. SendGpuTextureFrame and that loop meet in the pending
 * sequence and the flags under frameMutex_: the sender sleeps on frameCondition_ until the loop
 * records an acknowledgement, the channel closes or time runs out. Read failures and protocol
 * violations both end in NotifyControlDisconnected.
 */
#include "browser-host/BrowserHostIpcClient.h"

#include "browser-common/BrowserIpcTransport.h"
#include "browser-host/BrowserHostLog.h"
#include "foundation/platform/ProcessIdentity.h"

#include <sys/socket.h>

#include <algorithm>
#include <chrono>

namespace Orvex::BrowserHost
{
namespace Ipc = ::Orvex::Platform::Foundation;
using namespace ::Orvex::Native::Browser;

BrowserHostIpcClient::BrowserHostIpcClient(BrowserHostConfig config) : config_(std::move(config)) {}

BrowserHostIpcClient::~BrowserHostIpcClient()
{
    // The reader uses connection_ without a lock, so it has to be joined before the connection is
    // closed.
    StopControlReader();
    std::lock_guard lock(writeMutex_);
    Ipc::CloseLocalIpcConnection(connection_);
}

bool BrowserHostIpcClient::Connect(std::int64_t timeoutMilliseconds)
{
    if (!config_.valid || config_.ipcEndpoint.empty() || config_.parentPid == 0)
    {
        AppendBrowserHostEvent(kIpcArea, L"Browser source startup configuration is incomplete.");
        return false;
    }
    Ipc::LocalIpcConnectionHandle connection = Ipc::InvalidLocalIpcHandle;
    if (!Ipc::ConnectLocalIpc(config_.ipcEndpoint, timeoutMilliseconds, connection).succeeded)
    {
        AppendBrowserHostEvent(kIpcArea, L"Browser source could not connect before timeout.");
        return false;
    }
    {
        // Stored before the peer check, so the failure path below and the destructor both close
        // the connection through the member.
        std::lock_guard lock(writeMutex_);
        connection_ = connection;
    }
    std::int32_t peer = 0;
    // The peer must be the process named in the configuration. The sign is tested before the cast,
    // so a negative id cannot wrap into a large unsigned value that happens to match.
    if (!Ipc::QueryLocalIpcPeerProcessId(connection, peer).succeeded || peer <= 0 ||
        static_cast<std::uint32_t>(peer) != config_.parentPid)
    {
        AppendBrowserHostEvent(kIpcArea, L"Browser source startup channel could not be verified.");
        StopControlReader();
        std::lock_guard lock(writeMutex_);
        Ipc::CloseLocalIpcConnection(connection_);
        return false;
    }
    return true;
}

bool BrowserHostIpcClient::StartControlReader(ControlHandler controlHandler, DisconnectHandler disconnectHandler)
{
    // The control handler is required; the disconnect handler may be empty, because
    // NotifyControlDisconnected tests it before the call.
    if (!controlHandler)
    {
        return false;
    }
    // Held until the function returns. The new thread takes this mutex first in ReadControlLoop,
    // so it cannot read a message before the handlers and flags are in place.
    std::lock_guard lock(readerMutex_);
    if (readerThread_.joinable() || connection_ == Ipc::InvalidLocalIpcHandle)
    {
        return false;
    }
    controlHandler_ = std::move(controlHandler);
    disconnectHandler_ = std::move(disconnectHandler);
    stopping_ = false;
    {
        // The one place where two of the mutexes are held together, readerMutex_ first and then
        // frameMutex_. Code that nests them the other way round could deadlock with this.
        std::lock_guard frameLock(frameMutex_);
        closed_ = false;
        frameAcknowledged_ = false;
        pendingFrameSequence_ = 0;
        acknowledgementStatus_ = 0;
    }
    // std::thread throws when the system cannot create a thread; the caller then gets false
    // instead of an exception.
    try
    {
        readerThread_ = std::thread([this] { ReadControlLoop(); });
    }
    catch (...)
    {
        controlHandler_ = nullptr;
        return false;
    }
    return true;
}

// Stops in a fixed order: raise stopping_, unblock the read, release a waiting frame sender, join,
// and only then clear the handlers. A second call finds no joinable thread and does no harm.
void BrowserHostIpcClient::StopControlReader()
{
    std::thread reader;
    {
        std::lock_guard lock(readerMutex_);
        // Set before the shutdown, so when the blocked read fails the reader sees a requested stop
        // and NotifyControlDisconnected leaves the disconnect handler uncalled.
        stopping_ = true;
        // Only the receiving side: a blocked read returns, and the session can still
        // write its last answers until the client is destroyed.
        if (const int descriptor = Ipc::LocalIpcPollDescriptor(connection_); descriptor >= 0)
        {
            ::shutdown(descriptor, SHUT_RD);
        }
        // The thread is moved out so that the join can happen without readerMutex_. The loop takes
        // that mutex itself, and joining while holding it would deadlock.
        reader = std::move(readerThread_);
    }
    {
        std::lock_guard lock(frameMutex_);
        // From here SendGpuTextureFrame refuses new frames, and one that is already waiting
        // returns false without using up its timeout.
        closed_ = true;
    }
    frameCondition_.notify_all();
    if (reader.joinable())
    {
        reader.join();
    }
    std::lock_guard lock(readerMutex_);
    controlHandler_ = nullptr;
    disconnectHandler_ = nullptr;
}

// A zero in either dimension leaves the old size in place. The stored size is what SendReady
// reports and what each later GPU frame carries.
void BrowserHostIpcClient::SetViewport(std::uint32_t width, std::uint32_t height)
{
    if (width == 0 || height == 0)
    {
        return;
    }
    // Regions belong to the size they were set for, so a real change drops them, and frames carry
    // none until SetVisualRegions is called again. Setting the same size keeps them.
    if (width != config_.width || height != config_.height)
    {
        std::lock_guard lock(regionsMutex_);
        visualRegions_.clear();
    }
    config_.width = width;
    config_.height = height;
}

void BrowserHostIpcClient::SetFrameRate(std::uint32_t framesPerSecond)
{
    if (framesPerSecond != 0)
    {
        config_.frameRate = framesPerSecond;
    }
}

void BrowserHostIpcClient::SetVisualRegions(std::vector<BrowserIpcRegion> regions)
{
    // A list that is too long is refused whole rather than cut, and the earlier regions stay in
    // force.
    if (!config_.visualRegions || regions.size() > kBrowserIpcMaxRegions)
    {
        return;
    }
    std::lock_guard lock(regionsMutex_);
    visualRegions_ = std::move(regions);
}

void BrowserHostIpcClient::SetCustomCss(std::wstring styleSheet)
{
    config_.customCss = std::move(styleSheet);
}

bool BrowserHostIpcClient::WriteMessage(BrowserIpcMessageType type, std::span<const std::uint8_t> payload,
                                        std::uint64_t sequence, std::span<const Ipc::LocalIpcNativeHandle> ports)
{
    // Held for the whole message, because the reader thread can send a failure status while
    // another thread sends a frame or audio; without it their bytes could mix on the connection.
    std::lock_guard lock(writeMutex_);
    if (connection_ == Ipc::InvalidLocalIpcHandle)
    {
        return false;
    }
    return WriteBrowserIpcMessage(connection_, type, payload, sequence, ports).succeeded;
}

bool BrowserHostIpcClient::SendReady()
{
    BrowserIpcReadyPayload ready;
    ready.hostProcessId = Ipc::CurrentProcessId();
    ready.width = config_.width;
    ready.height = config_.height;
    ready.frameRate = config_.frameRate;
    ready.capabilities = kBrowserIpcHostCapabilities;
    std::vector<std::uint8_t> bytes;
    AppendRecord(bytes, ready);
    return WriteMessage(BrowserIpcMessageType::Ready, bytes, 1);
}

bool BrowserHostIpcClient::SendStatus(std::int32_t code, std::wstring_view message, std::wstring_view detail,
                                      std::uint64_t sequence)
{
    std::vector<std::uint8_t> bytes;
    if (!EncodeStatusPayload(code, 0, message, detail, bytes))
    {
        return false;
    }
    return WriteMessage(BrowserIpcMessageType::Status, bytes, sequence);
}

bool BrowserHostIpcClient::SendGpuTextureFrame(const OrvexGpuTextureResource& resource,
                                               const OrvexGpuSynchronizationPoint& synchronization,
                                               std::span<const Ipc::LocalIpcNativeHandle> ports,
                                               std::uint32_t pixelFormat, std::uint64_t sequence,
                                               std::int64_t timestampNanoseconds, std::int64_t durationNanoseconds,
                                               std::int32_t browserId, bool isCurrent)
{
    // The size fields must match this build's structures exactly, and the resource must have one
    // to four planes, before anything is copied into the payload.
    if (ports.size() > kBrowserIpcMaxHandles || resource.size != sizeof(OrvexGpuTextureResource) ||
        resource.deviceIdentity.size != sizeof(OrvexGpuDeviceIdentity) || resource.planeCount < 1 ||
        resource.planeCount > 4 || synchronization.size != sizeof(OrvexGpuSynchronizationPoint))
    {
        return SendStatus(-1, kVideoOutputFailedText, {}, 0);
    }
    BrowserIpcGpuFramePayload frame;
    frame.tab = browserId;
    frame.active = isCurrent ? 1u : 0u;
    frame.handleCount = static_cast<std::uint32_t>(ports.size());
    frame.pixelFormat = pixelFormat;
    frame.width = config_.width;
    frame.height = config_.height;
    frame.resource = resource;
    // Replaces whatever the caller put there with this process's id.
    frame.resource.ownerProcessId = Ipc::CurrentProcessId();
    frame.synchronization = synchronization;
    frame.presentationTimeNanoseconds = timestampNanoseconds;
    frame.durationNanoseconds = durationNanoseconds;
    frame.frameSequence = sequence;
    frame.regionsEnabled = config_.visualRegions ? 1u : 0u;
    {
        std::lock_guard lock(regionsMutex_);
        frame.regionCount = static_cast<std::uint32_t>(std::min(visualRegions_.size(), kBrowserIpcMaxRegions));
        std::copy_n(visualRegions_.begin(), frame.regionCount, frame.regions);
    }
    std::vector<std::uint8_t> bytes;
    bytes.reserve(sizeof(frame));
    AppendRecord(bytes, frame);

    {
        // Claims the single frame slot. Zero means that the slot is free, so frame sequences must
        // be nonzero. If another frame still holds it, the call fails at once instead of queueing.
        std::lock_guard lock(frameMutex_);
        if (pendingFrameSequence_ != 0 || closed_)
        {
            return false;
        }
        // Set before the write, since the acknowledgement can reach the reader thread before
        // WriteMessage returns and would be rejected if no frame were pending.
        pendingFrameSequence_ = sequence;
        frameAcknowledged_ = false;
        acknowledgementStatus_ = 0;
    }
    if (!WriteMessage(BrowserIpcMessageType::GpuTextureFrame, bytes, sequence, ports))
    {
        std::lock_guard lock(frameMutex_);
        // Frees the slot after a failed write; otherwise every later frame would be refused as
        // long as it stayed taken.
        pendingFrameSequence_ = 0;
        return false;
    }
    std::unique_lock lock(frameMutex_);
    // The predicate covers spurious wakeups and an acknowledgement that came before the wait
    // began.
    frameCondition_.wait_for(lock, std::chrono::milliseconds(kFrameAcknowledgementMilliseconds),
                             [this] { return closed_ || frameAcknowledged_; });
    // Status 0 or 1 counts as delivered, and 2 or more does not. A timeout leaves
    // frameAcknowledged_ false, and a closed channel gives false even if the acknowledgement came
    // first.
    const bool delivered = frameAcknowledged_ && !closed_ && acknowledgementStatus_ <= 1;
    // Frees the slot whatever the outcome. An acknowledgement that arrives after a timeout then
    // matches no pending frame, and the reader ends the channel.
    pendingFrameSequence_ = 0;
    frameAcknowledged_ = false;
    acknowledgementStatus_ = 0;
    return delivered;
}

bool BrowserHostIpcClient::SendAudioBlock(std::span<const float* const> planes, std::int64_t frames,
                                          std::uint32_t channels, std::uint32_t sampleRate, std::uint32_t speakerLayout,
                                          std::uint64_t sequence, std::int64_t timestampNanoseconds,
                                          std::uint32_t queueHint, std::uint32_t blockFrames,
                                          std::uint32_t timestampOrigin, std::int32_t browserId, bool isCurrent)
{
    if (planes.empty() || frames <= 0 || channels == 0 || sampleRate == 0 || planes.size() < channels ||
        static_cast<std::uint64_t>(frames) * channels > kMaxAudioBlockSamples)
    {
        return false;
    }
    const auto frameCount = static_cast<std::uint64_t>(frames);
    BrowserIpcAudioPayload head;
    head.tab = browserId;
    head.active = isCurrent ? 1u : 0u;
    head.sampleFormat = 1;
    head.speakerLayout = speakerLayout;
    head.sampleRate = sampleRate;
    head.channelCount = channels;
    head.frameCount = frameCount;
    head.presentationTimeNanoseconds = timestampNanoseconds;
    // For example, 480 frames at 48000 Hz give 480 * 1000000000 / 48000 = 10000000 ns, which is 10
    // ms.
    head.durationNanoseconds = static_cast<std::int64_t>(frameCount * 1000000000ull / sampleRate);
    head.blockSequence = sequence;
    head.timeOrigin = timestampOrigin;
    head.timeTag = queueHint;
    head.nominalBlockFrames = blockFrames;
    // Counts all channels: 480 frames of 2 channels take 480 * 2 * 4 = 3840 bytes. At the limit of
    // 16777216 samples this is 67108864, which still fits in 32 bits.
    head.dataBytes = static_cast<std::uint32_t>(frameCount * channels * sizeof(float));
    std::vector<std::uint8_t> bytes;
    bytes.reserve(sizeof(head) + head.dataBytes);
    AppendRecord(bytes, head);
    bytes.resize(sizeof(head) + head.dataBytes);
    auto* samples = reinterpret_cast<float*>(bytes.data() + sizeof(head));
    for (std::uint64_t frame = 0; frame < frameCount; ++frame)
    {
        for (std::uint32_t channel = 0; channel < channels; ++channel)
        {
            const float* plane = planes[channel];
            // With 2 channels, frame 1 of channel 0 lands at index 1 * 2 + 0 = 2. A null plane is
            // sent as silence, so the other channels keep their positions.
            samples[frame * channels + channel] = plane != nullptr ? plane[frame] : 0.0f;
        }
    }
    return WriteMessage(BrowserIpcMessageType::AudioBlock, bytes, sequence);
}

bool BrowserHostIpcClient::SendNavigationState(std::wstring_view address, bool canGoBack, bool canGoForward,
                                               bool isLoading, std::int32_t zoomPercent, bool loadCompleted)
{
    // An address that is too long is refused, not shortened, so the peer never gets a truncated
    // one.
    if (address.size() > kMaxNavigationAddressCharacters)
    {
        return false;
    }
    const std::uint32_t flags =
        (canGoBack ? kBrowserNavigationCanGoBack : 0u) | (canGoForward ? kBrowserNavigationCanGoForward : 0u) |
        (isLoading ? kBrowserNavigationLoading : 0u) | (loadCompleted ? kBrowserNavigationMainPageLoaded : 0u);
    std::vector<std::uint8_t> bytes;
    if (!EncodeNavigationPayload(flags, static_cast<std::uint32_t>(zoomPercent), address, bytes))
    {
        return false;
    }
    return WriteMessage(BrowserIpcMessageType::NavigationState, bytes, 0);
}

bool BrowserHostIpcClient::SendStateText(BrowserIpcMessageType type, std::wstring_view json)
{
    const std::size_t textBytes = WireTextBytes(json);
    // The limit applies to the encoded text at two bytes per unit, not to json.size(). The largest
    // value of size_t marks text that cannot be measured and is tested first.
    if (textBytes == static_cast<std::size_t>(-1) || textBytes / 2 > kMaxStateTextUnits)
    {
        return false;
    }
    std::vector<std::uint8_t> bytes;
    bytes.reserve(textBytes);
    if (!AppendWireText(bytes, json))
    {
        return false;
    }
    return WriteMessage(type, bytes, 0);
}

bool BrowserHostIpcClient::SendWorkspaceState(std::wstring_view json)
{
    return SendStateText(BrowserIpcMessageType::WorkspaceState, json);
}

bool BrowserHostIpcClient::SendCursorState(std::wstring_view json)
{
    return SendStateText(BrowserIpcMessageType::CursorState, json);
}

void BrowserHostIpcClient::FailChannel(std::wstring_view message)
{
    // The status has to go out before the disconnect handler runs. Its result is ignored because
    // the channel ends either way.
    SendStatus(-1, message, {}, 0);
    NotifyControlDisconnected();
}

void BrowserHostIpcClient::NotifyControlDisconnected()
{
    {
        std::lock_guard lock(frameMutex_);
        // Set before the handler runs, so a sender waiting for an acknowledgement wakes now and
        // not after the full timeout.
        closed_ = true;
    }
    frameCondition_.notify_all();
    DisconnectHandler handler;
    {
        std::lock_guard lock(readerMutex_);
        if (!stopping_)
        {
            // Copied under the lock and called after it is released, so the handler may take its
            // time without blocking StopControlReader.
            handler = disconnectHandler_;
        }
    }
    if (handler)
    {
        handler();
    }
}

void BrowserHostIpcClient::ReadControlLoop()
{
    std::vector<Ipc::LocalIpcNativeHandle> handles;
    std::vector<std::uint8_t> payload;
    while (true)
    {
        {
            std::lock_guard lock(readerMutex_);
            if (stopping_)
            {
                return;
            }
        }
        BrowserIpcMessageHeader header;
        if (!ReadBrowserIpcHeader(connection_, header, handles).succeeded)
        {
            NotifyControlDisconnected();
            return;
        }
        const bool handlesCame = !handles.empty();
        // Inbound handles are not used by any message type here, so they are closed before the
        // first check that can return, which keeps them from leaking. handlesCame remembers them
        // for the acknowledgement test.
        CloseBrowserIpcHandles(handles);
        // Checked before payloadLength is used to size the buffer.
        if (!IsValidBrowserIpcHeader(header))
        {
            FailChannel(kCommandChannelInvalidText);
            return;
        }
        payload.assign(header.payloadLength, 0);
        if (!ReadBrowserIpcBytes(connection_, payload).succeeded)
        {
            NotifyControlDisconnected();
            return;
        }
        if (header.type == static_cast<std::uint16_t>(BrowserIpcMessageType::Control))
        {
            BrowserIpcControl control;
            if (!DecodeControlPayload(payload, control))
            {
                FailChannel(kCommandInvalidText);
                return;
            }
            ControlHandler handler;
            {
                std::lock_guard lock(readerMutex_);
                if (stopping_)
                {
                    return;
                }
                handler = controlHandler_;
            }
            if (handler)
            {
                handler(header.sequence, control.record, control.text);
            }
            continue;
        }
        if (header.type == static_cast<std::uint16_t>(BrowserIpcMessageType::FrameAcknowledgement))
        {
            BrowserIpcFrameAckPayload ack;
            bool accepted = false;
            {
                std::lock_guard lock(frameMutex_);
                // Decoding comes first because the later tests read ack. The sequence must agree
                // with the header and with the waiting frame, and it counts once: with frame 7
                // pending, the first acknowledgement for 7 passes and a repeat fails.
                accepted = !handlesCame && DecodeFrameAckPayload(payload, ack) &&
                           ack.frameSequence == header.sequence && pendingFrameSequence_ != 0 &&
                           ack.frameSequence == pendingFrameSequence_ && !frameAcknowledged_;
                if (accepted)
                {
                    acknowledgementStatus_ = ack.admission;
                    frameAcknowledged_ = true;
                }
            }
            // Handled after the lock is released, because FailChannel takes frameMutex_ again and
            // std::mutex is not recursive.
            if (!accepted)
            {
                FailChannel(kAcknowledgementInvalidText);
                return;
            }
            frameCondition_.notify_all();
            continue;
        }
        // Any other message type ends the channel instead of being skipped.
        FailChannel(kCommandNotSupportedText);
        return;
    }
}

} // namespace Orvex::BrowserHost
