// Guest screen shares: the announcements guests make on their data channel (passed on
// to the engine so it tells the share's track apart from the camera), the engine's
// screen frames and ends, the host's choice of the share on air, and the clearing of
// the frames of the sources that showed a share that is gone.

#include "runtime/guest/GuestSession.h"

#include "runtime/guest/GuestSignalingJson.h"
#include "runtime/guest/RemoteMediaFrames.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace Orvex::Native::Guest
{

namespace
{

using PeerEntry = GuestWebRtcRuntime::PeerReturnAudioState;

constexpr std::size_t kMaximumTrackIdBytes = 128;
constexpr std::uint32_t kMaximumScreenLonger = 1920;
constexpr std::uint32_t kMaximumScreenShorter = 1080;

// A non-zero decimal unsigned 64-bit number making up the whole text.
std::optional<std::uint64_t> ParseGeneration(std::string_view text)
{
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size() || value == 0)
    {
        return std::nullopt;
    }
    return value;
}

} // namespace

std::optional<GuestScreenShareId> GuestSession::AcceptedScreenShare() const
{
    std::lock_guard state(stateMutex);
    return screenShares.selected;
}

GuestResult GuestSession::SelectScreenShare(const GuestScreenShareId& id, bool select)
{
    if (!select)
    {
        std::lock_guard state(stateMutex);
        if (!screenShares.selected || *screenShares.selected != id)
        {
            return MakeLocalizedGuestResult(GuestErrorCode::NotFound, L"guest.screen.unavailable");
        }
        screenShares.selected.reset();
        ClearDynamicScreenFramesLocked(true);
        ++revision;
        return GuestOk();
    }
    std::shared_ptr<GuestWebRtcRuntime> runtime;
    {
        std::lock_guard state(stateMutex);
        runtime = activeRuntime;
    }
    if (!runtime)
    {
        return MakeLocalizedGuestResult(GuestErrorCode::NotFound, L"guest.screen.sessionClosed");
    }
    std::scoped_lock both(runtime->stateMutex, stateMutex);
    const bool already = screenShares.selected && *screenShares.selected == id;
    const auto identity = runtime->nativePeerIdentities.find(id.peerToken);
    if (runtime != activeRuntime || identity == runtime->nativePeerIdentities.end() ||
        identity->second != id.participantId || runtime->roomId != id.roomId ||
        !HasAdmittedParticipantLocked(id.roomId, id.participantId) || !screenShares.Accept(id))
    {
        return MakeLocalizedGuestResult(GuestErrorCode::NotFound, L"guest.screen.unavailable");
    }
    if (!already)
    {
        ClearDynamicScreenFramesLocked(false);
    }
    ++revision;
    return GuestOk();
}

void GuestSession::ClearDynamicScreenFramesLocked(bool withdrawn)
{
    if (!config.clearGuestScreenFrames && !config.removeSourceFrames)
    {
        return;
    }
    for (const auto& registration : mediaSinkRegistrations)
    {
        if (!registration->screen || registration->screenShareId)
        {
            continue;
        }
        if (config.clearGuestScreenFrames)
        {
            config.clearGuestScreenFrames(registration->sourceId, withdrawn);
        }
        else
        {
            config.removeSourceFrames(registration->sourceId);
        }
    }
}

void GuestSession::ClearInactiveScreenPreviewsLocked()
{
    if (!config.removeSourceFrames)
    {
        return;
    }
    for (const auto& registration : mediaSinkRegistrations)
    {
        if (registration->screen && registration->screenShareId &&
            !screenShares.IsAnnounced(*registration->screenShareId))
        {
            config.removeSourceFrames(registration->sourceId);
        }
    }
}

void GuestSession::PruneScreenSharesLocked()
{
    const bool hadSelection = screenShares.selected.has_value();
    const std::size_t before = screenShares.entries.size();
    std::erase_if(screenShares.entries,
                  [&](const GuestScreenShares::Entry& entry)
                  {
                      if (HasAdmittedParticipantLocked(entry.id.roomId, entry.id.participantId))
                      {
                          return false;
                      }
                      if (screenShares.selected && *screenShares.selected == entry.id)
                      {
                          screenShares.selected.reset();
                      }
                      return true;
                  });
    if (screenShares.entries.size() != before)
    {
        ClearInactiveScreenPreviewsLocked();
    }
    if (hadSelection && !screenShares.selected)
    {
        ClearDynamicScreenFramesLocked(true);
    }
}

void GuestSession::HandleGuestScreenAnnouncement(const std::shared_ptr<GuestWebRtcRuntime>& runtime,
                                                 const std::shared_ptr<PeerEntry>& target,
                                                 std::wstring_view participantId, std::string_view message)
{
    static constexpr std::array<std::string_view, 1> kGeneration{"generation"};
    static constexpr std::array<std::string_view, 1> kTrackId{"trackId"};
    const std::string generationText = ReadJsonString(message, kGeneration).value_or("");
    const std::optional<std::uint64_t> generation = ParseGeneration(generationText);
    const std::string trackId = ReadJsonString(message, kTrackId).value_or("");
    if (!generation || trackId.size() > kMaximumTrackIdBytes)
    {
        return;
    }
    const GuestScreenShareId share{runtime->roomId, std::wstring(participantId), target->peerToken, *generation};
    {
        std::scoped_lock both(runtime->stateMutex, stateMutex);
        if (runtime != activeRuntime || !PeerCallTargetMatchesLocked(*runtime, *target) ||
            !HasAdmittedParticipantLocked(share.roomId, share.participantId))
        {
            return;
        }
        const bool hadSelection = screenShares.selected.has_value();
        const bool changed = screenShares.Announce(share, !trackId.empty());
        if (!changed && (trackId.empty() || !screenShares.IsAnnounced(share)))
        {
            return;
        }
        if (hadSelection && !screenShares.selected)
        {
            ClearDynamicScreenFramesLocked(true);
        }
        ClearInactiveScreenPreviewsLocked();
        ++revision;
    }
    const auto setScreenTrack = runtime->engine->Api().setScreenTrack;
    const std::int32_t result = setScreenTrack != nullptr ? setScreenTrack(target->peerHandle, trackId.c_str(),
                                                                           trackId.empty() ? 0 : *generation)
                                                          : -99;
    if (!trackId.empty() && result == 0)
    {
        const std::string ack = R"({"type":"orvexGuestScreenAck","generation":")" + generationText + "\"}";
        if (const auto sendData = runtime->engine->Api().sendDataMessage; sendData != nullptr)
        {
            (void)sendData(target->peerHandle, ack.c_str());
        }
    }
}

void GuestSession::HandleScreenShareEvent(const std::shared_ptr<GuestWebRtcRuntime>& runtime,
                                          const OrvexGuestWebRtcEvent& event, std::wstring_view roomId,
                                          std::wstring_view participantId)
{
    const GuestScreenShareId id{std::wstring(roomId), std::wstring(participantId), event.peerId,
                                event.screenGeneration};
    OrvexRuntimeGpuTextureFrameView view{};
    if (event.kind == 13)
    {
        if (!TryBuildRuntimeGpuVideoFrame(event, view))
        {
            return;
        }
        const std::uint32_t longer = std::max(view.format.width, view.format.height);
        const std::uint32_t shorter = std::min(view.format.width, view.format.height);
        if (longer > kMaximumScreenLonger || shorter > kMaximumScreenShorter)
        {
            return;
        }
    }
    std::vector<std::shared_ptr<GuestMediaSinkRegistration>> targets;
    std::unique_lock<std::mutex> delivery;
    {
        std::scoped_lock both(runtime->stateMutex, stateMutex);
        const auto identity = runtime->nativePeerIdentities.find(event.peerId);
        if (runtime != activeRuntime || runtime->destroyed.load() || identity == runtime->nativePeerIdentities.end() ||
            identity->second != participantId || !HasAdmittedParticipantLocked(roomId, participantId) ||
            !screenShares.IsAnnounced(id))
        {
            return;
        }
        if (event.kind == 14)
        {
            const bool wasSelected = screenShares.selected && *screenShares.selected == id;
            if (screenShares.Announce(id, false))
            {
                if (wasSelected)
                {
                    ClearDynamicScreenFramesLocked(true);
                }
                ClearInactiveScreenPreviewsLocked();
                ++revision;
            }
            return;
        }
        if (screenShares.ObserveFrame(id))
        {
            ++revision;
        }
        const bool selected = screenShares.selected && *screenShares.selected == id;
        for (const auto& registration : mediaSinkRegistrations)
        {
            if (registration->screen && (registration->screenShareId ? *registration->screenShareId == id : selected))
            {
                targets.push_back(registration);
            }
        }
        if (targets.empty())
        {
            return;
        }
        delivery = std::unique_lock(screenFrameMutex);
    }
    for (const auto& registration : targets)
    {
        // A teardown that began waits for this event: the sinks not reached yet get nothing.
        if (runtime->destroyed.load())
        {
            break;
        }
        SubmitGuestVideoFrame(registration, roomId, participantId, view, true);
    }
}

} // namespace Orvex::Native::Guest
