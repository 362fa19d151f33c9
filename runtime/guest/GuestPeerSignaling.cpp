#include "runtime/guest/GuestPeerSignaling.h"

#include "runtime/guest/GuestInvite.h"
#include "runtime/guest/GuestSignalingJson.h"

#include <array>
#include <charconv>
#include <limits>

namespace Orvex::Native::Guest
{

namespace
{

constexpr std::wstring_view kUnknown = L"unknown";

template <std::size_t N> using Names = std::array<std::string_view, N>;

std::wstring ReadIdentity(std::string_view message, JsonNames names)
{
    const std::optional<std::string> value = ReadSigraJsonString(message, names, true);
    return value ? Utf8ToWideText(*value) : std::wstring();
}

struct SectionSummary
{
    std::uint32_t count = 0;
    std::string direction = "missing";
};

enum class SectionKind
{
    None,
    Audio,
    Video,
};

void ObserveSdpDirectionLine(SectionSummary& audio, SectionSummary& video, SectionKind kind, std::string_view direction)
{
    if (kind == SectionKind::Audio && audio.count > 0 && audio.direction == "implicit")
    {
        audio.direction = direction;
    }
    else if (kind == SectionKind::Video && video.count > 0 && video.direction == "implicit")
    {
        video.direction = direction;
    }
}

std::string_view StripLine(std::string_view line)
{
    const auto strip = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!line.empty() && strip(line.front()))
    {
        line.remove_prefix(1);
    }
    while (!line.empty() && strip(line.back()))
    {
        line.remove_suffix(1);
    }
    return line;
}

void AppendString(std::string& out, std::string_view name, std::string_view value)
{
    if (out.size() > 1)
    {
        out.push_back(',');
    }
    out += '"';
    out += name;
    out += "\":\"";
    out += JsonEscape(value);
    out += '"';
}

// The members that address the guest: its stream id four times, the participant id,
// then its UUID and session when known.
void AppendAddress(std::string& out, const PeerSignalingState& state)
{
    const std::string streamId =
        WideToUtf8Text(state.streamId.empty() ? BuildGuestStreamId(state.participantId) : state.streamId);
    for (const std::string_view name : {"streamID", "streamId", "viewId", "guestKey"})
    {
        AppendString(out, name, streamId);
    }
    AppendString(out, "orvexGuestKey", WideToUtf8Text(state.participantId));
    if (!state.peerUuid.empty())
    {
        const std::string uuid = WideToUtf8Text(state.peerUuid);
        for (const std::string_view name : {"UUID", "uuid", "target"})
        {
            AppendString(out, name, uuid);
        }
    }
    if (!state.signalingSession.empty())
    {
        const std::string session = WideToUtf8Text(state.signalingSession);
        AppendString(out, "session", session);
        AppendString(out, "sessionId", session);
    }
}

std::int32_t ParseLineIndex(std::string_view text)
{
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || text.front() == '+' || error == std::errc::invalid_argument || at != end)
    {
        return 0;
    }
    if (error == std::errc::result_out_of_range)
    {
        return text.front() == '-' ? 0 : std::numeric_limits<std::int32_t>::max();
    }
    if (value < 0)
    {
        return 0;
    }
    return value > std::numeric_limits<std::int32_t>::max() ? std::numeric_limits<std::int32_t>::max()
                                                            : static_cast<std::int32_t>(value);
}

} // namespace

std::wstring ResolveGuestKeyFromJson(const std::shared_ptr<GuestWebRtcRuntime>& runtime, std::string_view message,
                                     std::wstring_view fallbackParticipantId)
{
    if (std::wstring key = ReadIdentity(message, kSigraGuestKeyNames); !key.empty())
    {
        return key;
    }
    if (const std::wstring streamId = ReadIdentity(message, kSigraStreamIdNames); !streamId.empty())
    {
        if (!runtime)
        {
            return streamId;
        }
        std::lock_guard lock(runtime->stateMutex);
        if (const auto alias = runtime->participantIdsByStreamId.find(streamId);
            alias != runtime->participantIdsByStreamId.end())
        {
            return alias->second;
        }
        for (const auto& [key, state] : runtime->peerSignaling)
        {
            if (key == streamId || state.participantId == streamId || state.streamId == streamId ||
                BuildGuestStreamId(key) == streamId)
            {
                return state.participantId.empty() ? key : state.participantId;
            }
        }
        return streamId;
    }
    if (!fallbackParticipantId.empty())
    {
        return std::wstring(fallbackParticipantId);
    }
    const std::wstring uuid = ReadIdentity(message, kSigraSenderNames);
    if (runtime && !uuid.empty())
    {
        std::lock_guard lock(runtime->stateMutex);
        if (const auto alias = runtime->participantIdsByUuid.find(uuid); alias != runtime->participantIdsByUuid.end())
        {
            return alias->second;
        }
        for (const auto& [key, state] : runtime->peerSignaling)
        {
            if (!state.peerUuid.empty() && state.peerUuid == uuid && state.participantId == key)
            {
                return key;
            }
        }
    }
    return std::wstring(kUnknown);
}

void RememberParticipantIdentityLocked(GuestWebRtcRuntime& runtime, std::wstring_view participantId,
                                       std::uint64_t peerToken, std::wstring_view streamId, std::wstring_view peerUuid)
{
    if (participantId.empty() || participantId == kUnknown)
    {
        return;
    }
    const std::wstring id(participantId);
    runtime.participantIdsByStreamId[id] = id;
    if (const std::wstring built = BuildGuestStreamId(id); !built.empty())
    {
        runtime.participantIdsByStreamId[built] = id;
    }
    if (!streamId.empty() && streamId != kUnknown)
    {
        runtime.participantIdsByStreamId[std::wstring(streamId)] = id;
    }
    if (!peerUuid.empty() && peerUuid != kUnknown)
    {
        runtime.participantIdsByUuid[std::wstring(peerUuid)] = id;
    }
    if (peerToken != 0)
    {
        runtime.nativePeerIdentities[peerToken] = id;
    }
}

void ForgetParticipantIdentityLocked(GuestWebRtcRuntime& runtime, std::wstring_view participantId)
{
    if (participantId.empty())
    {
        return;
    }
    std::erase_if(runtime.nativePeerIdentities, [&](const auto& entry) { return entry.second == participantId; });
    std::erase_if(runtime.participantIdsByStreamId, [&](const auto& entry) { return entry.second == participantId; });
    std::erase_if(runtime.participantIdsByUuid, [&](const auto& entry) { return entry.second == participantId; });
}

std::wstring SummarizeSdpMedia(std::string_view sdp)
{
    SectionSummary audio;
    SectionSummary video;
    SectionKind current = SectionKind::None;
    std::size_t start = 0;
    while (start <= sdp.size())
    {
        std::size_t end = sdp.find('\n', start);
        if (end == std::string_view::npos)
        {
            end = sdp.size();
        }
        const std::string_view line = StripLine(sdp.substr(start, end - start));
        start = end + 1;
        if (line.starts_with("m=audio"))
        {
            if (audio.count++ == 0)
            {
                audio.direction = "implicit";
            }
            current = SectionKind::Audio;
        }
        else if (line.starts_with("m=video"))
        {
            if (video.count++ == 0)
            {
                video.direction = "implicit";
            }
            current = SectionKind::Video;
        }
        else if (line.starts_with("m="))
        {
            current = SectionKind::None;
        }
        else if (line.size() == 10 && line.starts_with("a="))
        {
            const std::string_view direction = line.substr(2);
            if (direction == "sendrecv" || direction == "sendonly" || direction == "recvonly" || direction == "inactive")
            {
                ObserveSdpDirectionLine(audio, video, current, direction);
            }
        }
        if (end == sdp.size())
        {
            break;
        }
    }
    const std::string summary = "v" + std::to_string(video.count) + ":" + video.direction + "/a" +
                                std::to_string(audio.count) + ":" + audio.direction;
    return Utf8ToWideText(summary);
}

std::string CreateAnswerPayload(const PeerSignalingState& state, std::string_view answerSdp)
{
    std::string out = "{";
    AppendAddress(out, state);
    out += ",\"description\":{\"type\":\"answer\",\"sdp\":\"";
    out += JsonEscape(answerSdp);
    out += "\"}}";
    return out;
}

RemoteIceCandidate ReadRemoteIceCandidate(std::string_view text)
{
    static constexpr Names<1> kCandidate{"candidate"};
    static constexpr Names<2> kMid{"sdpMid", "sdp_mid"};
    static constexpr Names<2> kIndex{"sdpMLineIndex", "sdp_mline_index"};
    static constexpr Names<1> kFragment{"usernameFragment"};
    const std::optional<std::string> nested = ReadJsonObject(text, kCandidate);
    const std::string object = nested ? *nested : std::string(text);
    RemoteIceCandidate candidate;
    candidate.candidate = ReadJsonString(object, kCandidate).value_or(std::string());
    if (candidate.candidate.empty() && !object.empty() && object.front() != '{')
    {
        candidate.candidate = object;
    }
    candidate.sdpMid = ReadJsonString(object, kMid).value_or("0");
    candidate.sdpMLineIndex = ParseLineIndex(ReadJsonString(object, kIndex).value_or("0"));
    candidate.usernameFragment = ReadJsonString(object, kFragment).value_or(std::string());
    return candidate;
}

std::string CreateRemoteIceCandidateKey(std::wstring_view signalingSession, const RemoteIceCandidate& candidate)
{
    return WideToUtf8Text(signalingSession) + "|" + candidate.sdpMid + "|" + std::to_string(candidate.sdpMLineIndex) +
           "|" + candidate.candidate;
}

std::string CreateIcePayload(const PeerSignalingState& state, const RemoteIceCandidate& candidate)
{
    std::string out = "{\"type\":\"remote\"";
    AppendAddress(out, state);
    out += ",\"candidate\":{\"candidate\":\"" + JsonEscape(candidate.candidate) + "\",\"sdpMid\":\"" +
           JsonEscape(candidate.sdpMid.empty() ? std::string("0") : candidate.sdpMid) +
           "\",\"sdpMLineIndex\":" + std::to_string(candidate.sdpMLineIndex);
    if (!candidate.usernameFragment.empty())
    {
        out += ",\"usernameFragment\":\"" + JsonEscape(candidate.usernameFragment) + "\"";
    }
    out += "}}";
    return out;
}

std::vector<RemoteIceCandidate> ReadRemoteIceCandidates(std::string_view message)
{
    static constexpr Names<1> kCandidate{"candidate"};
    static constexpr Names<1> kCandidates{"candidates"};
    std::vector<RemoteIceCandidate> candidates;
    if (const std::optional<std::string> array = ReadJsonArray(message, kCandidates))
    {
        for (const std::string& object : ReadJsonObjectsFromArray(*array))
        {
            candidates.push_back(ReadRemoteIceCandidate(object));
        }
    }
    if (ReadJsonObject(message, kCandidate) || ReadJsonString(message, kCandidate))
    {
        candidates.push_back(ReadRemoteIceCandidate(message));
    }
    std::erase_if(candidates, [](const RemoteIceCandidate& candidate) { return candidate.candidate.empty(); });
    return candidates;
}

std::vector<RemoteIceCandidate> TakeRemoteIceCandidatesLocked(PeerSignalingState& state,
                                                              const std::vector<RemoteIceCandidate>& candidates)
{
    std::vector<RemoteIceCandidate> toApply;
    std::uint64_t fresh = 0;
    for (const RemoteIceCandidate& candidate : candidates)
    {
        if (!state.remoteCandidateKeys.insert(CreateRemoteIceCandidateKey(state.signalingSession, candidate)).second)
        {
            continue; // a repeat
        }
        ++fresh;
        if (state.remoteDescriptionApplied)
        {
            toApply.push_back(candidate);
        }
        else if (state.pendingRemoteCandidates.size() < kMaximumQueuedIceCandidates)
        {
            state.pendingRemoteCandidates.push_back(candidate);
        }
    }
    state.remoteCandidatesReceived += fresh;
    return toApply;
}

} // namespace Orvex::Native::Guest
