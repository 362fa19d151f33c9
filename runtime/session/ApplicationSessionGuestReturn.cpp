// The host's return feeds to remote guests: the picture a feed kind's settings choose,
// rendered at its layout's size and handed over as a GPU texture, and each guest's
// mix-minus, read from an output tap of the kind's bus that leaves the guest's own
// audio out, then levelled.

#include "runtime/session/ApplicationSession.h"
#include "runtime/session/CoreSettingReaders.h"
#include "runtime/session/GuestReturnAudioProcessor.h"

#include "runtime/audio/AudioGraphSession.h"
#include "runtime/core/CoreSession.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/graphics/GraphicsContracts.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/guest/GuestRoomMedia.h"
#include "runtime/guest/GuestSession.h"
#include "runtime/media/providers/SourceIdentityTexts.h"

#include <memory>
#include <mutex>
#include <utility>

namespace Orvex::Native::Runtime
{

// Serves two pull requests of a remote guest, one picture or one audio block, and keeps the audio
// taps that the second needs. The video path turns a feed kind into settings, then a layout, then
// a capture request, and passes the captured texture on with its lease. The audio path goes from
// guest to feed kind, bus and gain, then reads the guest's tap, which is registered on first use
// and kept in guestReturnAudioTaps. That map and the shared exclusion list are guarded by
// guestReturnAudioTapMutex. The removal methods only drop taps; the next audio capture of a guest
// registers a fresh one.
struct ApplicationSession::GuestReturnAudioTapBinding
{
    Guest::GuestReturnAudioProcessor processor;
    std::wstring roomId;
    std::wstring participantId;
    std::wstring tapId;
    std::wstring sourceId;
    Audio::AudioBusId bus = 0;
};

namespace
{

namespace GuestArea = ::Orvex::Native::Guest;

constexpr std::wstring_view kReturnVideoStreamPrefix = L"guest-return-video:";
constexpr std::wstring_view kReturnVideoPurpose = L"guest-return-video";
constexpr std::wstring_view kReturnVideoConsumer = L"guest-host-return-video";
constexpr std::wstring_view kReturnAudioTapPrefix = L"guest-host-return-audio:";
// Shared-texture, GPU-frame and pooled-stream capabilities of the return-video consumer.
constexpr std::uint64_t kReturnVideoCapabilityFlags = 52;
constexpr OrvexRuntimePixelFormat kReturnVideoPixelFormat = 1;
// Four blocks of 10 ms: only the newest is read, so the return lags the mix little.
constexpr std::uint32_t kReturnAudioTapQueueDepth = 4;

// Feed kinds of the display feed descriptor and the host's display kinds.
constexpr std::uint32_t kPreviewFeed = 1;
constexpr std::uint32_t kProgramFeed = 2;
constexpr std::uint32_t kSceneFeed = 3;
constexpr std::uint32_t kSourceFeed = 8;
constexpr std::uint32_t kProgramDisplay = 2;
constexpr std::uint32_t kPreviewDisplay = 4;
constexpr std::uint32_t kReturnDisplay = 5;

// A kind outside 1 to 3 gives an empty view, which the video capture takes as "no picture" rather
// than as an error. The word also becomes the tail of the stream id, so changing one renames that
// stream.
std::wstring_view ReturnFeedRoleWord(std::uint32_t kind) noexcept
{
    switch (kind)
    {
    case 1: return L"backstage";
    case 2: return L"on-screen";
    case 3: return L"coordinator";
    default: return {};
    }
}

GuestArea::GuestHostVideoFrame VideoFailure(std::wstring_view key)
{
    GuestArea::GuestHostVideoFrame frame;
    frame.result = GuestArea::MakeLocalizedGuestResult(GuestArea::GuestErrorCode::OperationFailed, key);
    return frame;
}

// Returns false so that a caller can fail in one return statement. It leaves block.samples alone,
// so a caller that has lent the storage must give it back itself.
bool AudioFailure(GuestArea::GuestHostAudioBlock& block, GuestArea::GuestErrorCode code, std::wstring message)
{
    block.result = GuestArea::GuestFailure(code, std::move(message));
    block.hasData = false;
    return false;
}

// Runs before any check of an audio capture, so an early return can't leave the values of the last
// block in a reused one.
void ResetAudioBlock(GuestArea::GuestHostAudioBlock& block)
{
    block.result = GuestArea::GuestOk();
    block.hasData = false;
    block.sequence = 0;
    block.format = 0;
    block.sampleRate = 0;
    block.channelCount = 0;
    block.time = {};
    block.frameCount = 0;
    block.samples.clear();
}

// A usable mix block: interleaved float with a rate, channels, frames and samples.
bool HoldsMix(const Audio::AudioOutputTapBlock& tap) noexcept
{
    return tap.format.sampleFormat == 1 && tap.format.sampleRate != 0 && tap.format.channelCount != 0 &&
           tap.frameCount != 0 && !tap.samples.empty();
}

} // namespace

// A missing setting, layout, scene or camera is not a failure: the frame comes back with an Ok
// result and no picture. A failure result is kept for absent sessions, settings that can't be read
// and captures that go wrong.
GuestArea::GuestHostVideoFrame ApplicationSession::CaptureGuestHostReturnVideoFrame(GuestArea::GuestReturnFeedKind kind,
                                                                                   std::wstring_view roomId)
{
    GuestArea::GuestHostVideoFrame frame;
    frame.result = GuestArea::GuestOk();
    if (!coreSession || !graphicsSession)
    {
        return VideoFailure(L"native.ae864eaf8ca1b5b5");
    }
    const auto kindValue = static_cast<std::uint32_t>(kind);
    const std::wstring_view role = ReturnFeedRoleWord(kindValue);
    // All rooms share the return feed settings: the room id only says a room asks.
    if (role.empty() || roomId.empty())
    {
        return frame;
    }
    std::wstring mode;
    if (ReadCoreTextSetting(*coreSession, GuestReturnFeedSettingKey(kindValue, L"videoFeedMode"), mode).Failed())
    {
        return VideoFailure(L"native.2575d1ad5138f962");
    }
    std::wstring layoutId;
    if (ReadCoreTextSetting(*coreSession, GuestReturnFeedSettingKey(kindValue, L"layoutId"), layoutId).Failed())
    {
        return VideoFailure(L"native.ApplicationSession.3c8aeca96fe6");
    }
    std::shared_ptr<const Core::DomainSnapshot> domain = coreSession->AcquireDomainState();
    if (!domain)
    {
        // An empty snapshot stands in for a missing one, so the lookups below find nothing and the
        // call ends as "no picture" without null checks of its own.
        domain = std::make_shared<const Core::DomainSnapshot>();
    }
    // The layout gives the size, and for program and preview the output rendered; it
    // need not belong to the active collection.
    const Core::LayoutRecord* layout = layoutId.empty() ? nullptr : Core::FindLayoutById(*domain, layoutId);
    if (layout == nullptr || layout->width == 0 || layout->height == 0)
    {
        return frame;
    }

    Graphics::GraphicsOutputFrameRequest request;
    // The id is built from the role and not from the room: kind 2 gives
    // "guest-return-video:on-screen" for whichever room asks, so rooms with the same kind name the
    // same stream.
    request.streamId = std::wstring(kReturnVideoStreamPrefix) + std::wstring(role);
    request.requesterId = request.streamId;
    request.requesterArea = std::wstring(kReturnVideoPurpose);
    request.pixelFormat = kReturnVideoPixelFormat;
    // No copy in system memory is asked for, so the texture handle is what the guest side gets;
    // the checks after the capture refuse a frame without one.
    request.cpuReadback = false;
    request.canvasCoverage = 1.0;
    request.capabilities.flags = kReturnVideoCapabilityFlags;
    request.capabilities.formats = kReturnVideoPixelFormat;
    request.capabilities.consumerId = std::wstring(kReturnVideoConsumer);
    request.capabilities.purpose = std::wstring(kReturnVideoPurpose);
    request.width = layout->width;
    request.height = layout->height;
    request.feed.layoutId = layout->id;

    if (TextEqualsInvariant(mode, L"program"))
    {
        // Program and preview need no scene or source id: the feed kind and the layout id set
        // above say what to render.
        request.feed.kind = kProgramFeed;
        request.displayKind = kProgramDisplay;
    }
    else if (TextEqualsInvariant(mode, L"preview"))
    {
        request.feed.kind = kPreviewFeed;
        request.displayKind = kPreviewDisplay;
    }
    else if (TextEqualsInvariant(mode, L"return_scene"))
    {
        request.displayKind = kReturnDisplay;
        std::wstring sceneId;
        if (ReadCoreTextSetting(*coreSession, GuestReturnFeedSettingKey(kindValue, L"returnSceneId"), sceneId)
                .Failed())
        {
            return VideoFailure(L"native.ApplicationSession.b1f7c03b770b");
        }
        // The scene has to be in the same collection as the chosen layout. A scene deleted since
        // the setting was stored, or one from another collection, gives no picture instead of a
        // mismatched render.
        const Core::SceneRecord* scene = sceneId.empty() ? nullptr : Core::FindSceneById(*domain, sceneId);
        if (scene == nullptr || scene->collection_id != layout->collection_id)
        {
            return frame;
        }
        request.feed.kind = kSceneFeed;
        request.feed.sceneId = scene->id;
    }
    else if (TextEqualsInvariant(mode, L"camera"))
    {
        request.displayKind = kReturnDisplay;
        std::wstring cameraId;
        if (ReadCoreTextSetting(*coreSession, GuestReturnFeedSettingKey(kindValue, L"cameraId"), cameraId).Failed())
        {
            return VideoFailure(L"native.ApplicationSession.fb1ed6dea05b");
        }
        // The setting holds a camera id, while the feed wants a source id. An empty result means
        // there is no camera to show, and the request is never sent.
        std::wstring sourceId = GuestHostRawCameraSourceId(cameraId);
        if (sourceId.empty())
        {
            return frame;
        }
        request.feed.kind = kSourceFeed;
        request.feed.sourceId = std::move(sourceId);
    }
    else
    {
        return frame;
    }

    Graphics::GraphicsOutputVideoFrame captured;
    // Exceptions stop here and become results; the two keys tell a graphics error from anything
    // else that was thrown.
    try
    {
        captured = graphicsSession->CaptureOutputFrame(request, {});
    }
    catch (const Graphics::GraphicsException&)
    {
        return VideoFailure(L"native.ApplicationSession.27eb76514a14");
    }
    catch (...)
    {
        return VideoFailure(L"native.ApplicationSession.fd54d1e6d145");
    }
    // The graphics session may simply have nothing to hand over. That is no error, so the Ok frame
    // without a picture is returned.
    if (!captured.valid || captured.storage == Graphics::GraphicsOutputFrameStorage::None)
    {
        return frame;
    }
    // From here on the capture claims to hold a frame, so a missing lease or handle is a failure.
    // The size fields must match the structs this code was built with, otherwise the texture and
    // synchronization data could not be read with the expected layout.
    if (!captured.lease || captured.gpuTexture.size != sizeof(OrvexGpuTextureResource) ||
        captured.gpuTexture.handle == 0 || captured.synchronization.size != sizeof(OrvexGpuSynchronizationPoint))
    {
        return VideoFailure(L"native.ApplicationSession.0174a0774aef");
    }
    frame.hasFrame = true;
    frame.frameNumber = captured.frameNumber;
    frame.view = captured.GpuTextureFrameView();
    // The lease moves into the returned frame, so the hold on the texture lasts as long as the
    // receiver keeps lifetime. Left in the local capture, it would end with this call while the
    // view was still in use.
    frame.lifetime = std::move(captured.lease);
    return frame;
}

// Returns true only when the block holds audio. False with an Ok result means there is nothing to
// send now; false with a failure result means something went wrong, so callers have to look at
// both.
bool ApplicationSession::CaptureGuestHostReturnAudioBlock(std::wstring_view roomId, std::wstring_view participantId,
                                                          GuestArea::GuestHostAudioBlock& block)
{
    ResetAudioBlock(block);
    if (!coreSession || !audioGraphSession || !guestSession || roomId.empty() || participantId.empty())
    {
        return AudioFailure(block, GuestArea::GuestErrorCode::OperationFailed, L"Host return audio is unavailable.");
    }
    const GuestArea::GuestReturnFeedKind kind = guestSession->ResolveParticipantReturnFeed(roomId, participantId);
    // A guest without a return feed is a normal state: the block stays reset, with an Ok result
    // and no data.
    if (kind == GuestArea::GuestReturnFeedKind::None)
    {
        return false;
    }
    const auto kindValue = static_cast<std::uint32_t>(kind);
    std::wstring busText;
    if (ReadCoreTextSetting(*coreSession, GuestReturnFeedSettingKey(kindValue, L"audioBusId"), busText).Failed())
    {
        return AudioFailure(block, GuestArea::GuestErrorCode::OperationFailed,
                            L"Host return audio settings could not be loaded.");
    }
    const std::optional<std::uint32_t> bus = TryMapAudioBusText(busText);
    // The setting could be read but names no known bus, hence InvalidRequest and not
    // OperationFailed as for a failed read.
    if (!bus)
    {
        return AudioFailure(block, GuestArea::GuestErrorCode::InvalidRequest,
                            L"Host return audio settings could not be applied.");
    }
    double gainDb = 0.0;
    if (ReadCoreDoubleSetting(*coreSession, L"guest.returnAudio.gainDb", gainDb).Failed())
    {
        return AudioFailure(block, GuestArea::GuestErrorCode::OperationFailed,
                            L"Return audio settings could not be loaded.");
    }

    // The caller's storage is lent to the tap read and comes back in every case.
    Audio::AudioOutputTapBlock tap;
    tap.samples = std::move(block.samples);
    // From the move above on, each way out has to run this, or the caller's block loses its sample
    // storage. The success path runs it last, when tap.samples holds the processed audio.
    const auto giveBack = [&] { block.samples = std::move(tap.samples); };
    // Call it with guestReturnAudioTapMutex held, as both callers do: it uses the binding's
    // processor, and the lock keeps two captures from running the same one at once.
    const auto readThrough = [&](GuestReturnAudioTapBinding& binding) -> bool
    {
        std::uint64_t skipped = 0;
        // No new block, or one that HoldsMix refuses, ends as false with the Ok result untouched,
        // so the guest's next request just tries again.
        if (!audioGraphSession->TryReadLatestOutputTapBlock(binding.tapId, tap, skipped) || !HoldsMix(tap))
        {
            giveBack();
            return false;
        }
        // Levelling comes before the fields are copied, so the block describes the audio as the
        // processor leaves it. Each guest has a processor of its own in the binding.
        if (!binding.processor.Process(tap, gainDb))
        {
            giveBack();
            return AudioFailure(block, GuestArea::GuestErrorCode::OperationFailed,
                                L"Return audio could not be prepared.");
        }
        block.hasData = true;
        block.sequence = tap.sequence;
        block.format = static_cast<std::uint32_t>(tap.format.sampleFormat);
        block.sampleRate = tap.format.sampleRate;
        block.channelCount = tap.format.channelCount;
        block.time = tap.presentationTime;
        block.frameCount = tap.frameCount;
        giveBack();
        return true;
    };
    // The map is keyed by source id, but the search goes by room and participant, so the usual
    // case needs no source id built. The mutex must be held; the shared pointer returned keeps the
    // binding alive even after its map entry is erased.
    const auto findBinding = [&]() -> std::shared_ptr<GuestReturnAudioTapBinding>
    {
        for (const auto& [key, binding] : guestReturnAudioTaps)
        {
            if (binding->roomId == roomId && binding->participantId == participantId)
            {
                return binding;
            }
        }
        return nullptr;
    };

    try
    {
        {
            std::lock_guard lock(guestReturnAudioTapMutex);
            if (std::shared_ptr<GuestReturnAudioTapBinding> found = findBinding())
            {
                if (found->bus == *bus)
                {
                    // The usual path: a tap on the right bus exists and is read at once under this
                    // lock.
                    return readThrough(*found);
                }
                // The guest's feed kind now reads another bus: its tap goes, a new one
                // on the new bus follows.
                audioGraphSession->RemoveOutputTap(found->tapId);
                // The key passed to erase is a string inside the binding being erased. It stays
                // valid because found still owns that binding.
                guestReturnAudioTaps.erase(found->sourceId);
            }
        }
        std::wstring sourceId = GuestParticipantAudioSourceId(roomId, participantId);
        if (sourceId.empty())
        {
            giveBack();
            return AudioFailure(block, GuestArea::GuestErrorCode::OperationFailed, L"Host return audio is unavailable.");
        }
        // The tap id depends on the guest's source and not on the bus. A tap for a new bus
        // therefore takes the same id as the old one, which is why the old tap is removed first.
        std::wstring tapId = std::wstring(kReturnAudioTapPrefix) + sourceId;

        std::lock_guard lock(guestReturnAudioTapMutex);
        // The lock was released after the first search, so another capture for this guest may have
        // stored a binding meanwhile. Searching again avoids registering the same tap id twice.
        std::shared_ptr<GuestReturnAudioTapBinding> binding = findBinding();
        if (!binding)
        {
            Audio::AudioOutputTapDescriptor descriptor;
            descriptor.tapId = tapId;
            descriptor.bus = *bus;
            descriptor.queueDepth = kReturnAudioTapQueueDepth;
            descriptor.delayMilliseconds = 0;
            descriptor.excludedInputIds.reserve(guestReturnAudioExcludedInputIds.size() + 1);
            // The guest's own source goes on the list, which makes the mix a mix-minus. With two
            // shared exclusions the list has three entries: the guest, then the two.
            descriptor.excludedInputIds.push_back(sourceId);
            descriptor.excludedInputIds.insert(descriptor.excludedInputIds.end(),
                                               guestReturnAudioExcludedInputIds.begin(),
                                               guestReturnAudioExcludedInputIds.end());
            audioGraphSession->RegisterOutputTap(std::move(descriptor));
            // The tap is already registered here. If building or storing the binding throws, no
            // map entry would lead back to the tap, so it is removed before the exception goes on
            // to the outer handler.
            try
            {
                binding = std::make_shared<GuestReturnAudioTapBinding>();
                binding->roomId = std::wstring(roomId);
                binding->participantId = std::wstring(participantId);
                binding->tapId = tapId;
                binding->sourceId = sourceId;
                binding->bus = *bus;
                // The source id is moved into the key only after the binding took its copy. Key
                // and binding->sourceId must stay equal, since a bus change erases the entry
                // through the latter.
                guestReturnAudioTaps.insert_or_assign(std::move(sourceId), binding);
            }
            catch (...)
            {
                audioGraphSession->RemoveOutputTap(tapId);
                throw;
            }
        }
        return readThrough(*binding);
    }
    catch (...)
    {
        // Unwinding has released the lock by now. The storage goes back to the caller even when
        // the read or the registration threw.
        giveBack();
        return AudioFailure(block, GuestArea::GuestErrorCode::OperationFailed,
                            L"Host return audio could not be captured.");
    }
}

// The map is cleared even without an audio graph or when a removal throws. Each removal has its
// own handler, so one failing tap doesn't keep the others registered.
void ApplicationSession::RemoveGuestHostReturnAudioTaps() noexcept
{
    std::lock_guard lock(guestReturnAudioTapMutex);
    if (audioGraphSession)
    {
        for (const auto& [sourceId, binding] : guestReturnAudioTaps)
        {
            try
            {
                audioGraphSession->RemoveOutputTap(binding->tapId);
            }
            catch (...)
            {
                // A tap the graph no longer knows is gone either way.
            }
        }
    }
    guestReturnAudioTaps.clear();
}

// The kept set holds source ids, the keys of the map, and not tap ids. An empty set removes every
// tap.
void ApplicationSession::RemoveGuestHostReturnAudioTapsExcept(const std::set<std::wstring>& kept) noexcept
{
    std::lock_guard lock(guestReturnAudioTapMutex);
    for (auto entry = guestReturnAudioTaps.begin(); entry != guestReturnAudioTaps.end();)
    {
        if (kept.contains(entry->first))
        {
            ++entry;
            continue;
        }
        if (audioGraphSession)
        {
            try
            {
                audioGraphSession->RemoveOutputTap(entry->second->tapId);
            }
            catch (...)
            {
                // A tap the graph no longer knows is gone either way.
            }
        }
        // erase returns the next entry, so the loop advances here or by the increment above, never
        // by both.
        entry = guestReturnAudioTaps.erase(entry);
    }
}

// Exclusions are copied into a tap's descriptor at registration, so a new list reaches the guests
// only through new taps. An equal list returns early and spares them that interruption.
void ApplicationSession::ReplaceGuestReturnAudioExclusions(std::set<std::wstring> excluded)
{
    {
        std::lock_guard lock(guestReturnAudioTapMutex);
        if (excluded == guestReturnAudioExcludedInputIds)
        {
            return;
        }
        guestReturnAudioExcludedInputIds = std::move(excluded);
    }
    // Called after the inner scope has ended, because the method locks the same mutex itself. The
    // next capture of each guest then registers a tap with the new list.
    RemoveGuestHostReturnAudioTaps();
}

} // namespace Orvex::Native::Runtime
