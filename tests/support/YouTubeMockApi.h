/*
 * Serves HTTP requests from state held in memory, so a client can be run against a server that
 * remembers what it was told. The server passes a request to Handle, which takes the lock, checks
 * the bearer token, lets Advance bring stream and broadcast states up to date, and then picks a
 * handler by path. Handlers change three maps and answer with JSON built from the stored records.
 * Tests steer the same maps through the setters and read copies back through the Find methods,
 * while Calls and Transitions read the server's own record of requests. A broadcast must be bound
 * to a stream before it can go live.
 */
#pragma once

#include "runtime/core/accounts/BroadcastServicesConfig.h"

#include "tests/support/BrokerFixture.h"
#include "foundation/json/Json.h"
#include "foundation/security/EncodingHelpers.h"

#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace Orvex::Native::Core::Security::Testing
{

// A stand-in for the YouTube Data API on plain http://127.0.0.1 that keeps its
// broadcasts, streams, videos and thumbnails and changes them as the platform does:
// binding readies a broadcast, transitions follow the platform's rules, a broadcast
// with automatic start goes live once its stream is received and one with automatic
// ending ends when the stream stops, a new broadcast's video appears only after a few
// reads, ads need an eligible channel. Only the current access token is accepted; a
// refusal echoes the token it was sent, as careless services do.
class MockYouTubeApi
{
public:
    struct Broadcast
    {
        std::string id;
        std::string title;
        std::string description;
        std::string scheduledStart;
        std::string scheduledEnd;
        std::string privacy = "private";
        // Moves from "created" to "ready" in Bind, then to "testing" or "live", and ends as
        // "complete". Transition and Advance compare these exact strings, so a value set through
        // EditBroadcast must match one of them to have an effect.
        std::string lifeCycle = "created";
        bool madeForKids = false;
        bool autoStart = false;
        bool autoStop = false;
        // Decides the way to "live" in Transition: when true a ready broadcast has to pass through
        // "testing" first, when false it may go live directly.
        bool monitorStream = false;
        bool dvr = true;
        std::string latency = "normal";
        std::string projection = "rectangular";
        // Key into the streams map, empty until Bind sets it. It is looked up anew at each use,
        // because the stream may have been deleted in the meantime.
        std::string boundStreamId;
        // "" when ads are off, else "LOW", "MEDIUM" or "HIGH".
        std::string adsLevel;
    };

    struct Stream
    {
        std::string id;
        std::string title;
        std::string description;
        std::string ingestionType;
        std::string streamName;
        // What the platform receives: "inactive" until an encoder sends, then "active".
        std::string status = "inactive";
    };

    // Stored under the id of its broadcast: creating a broadcast adds the video, deleting the
    // broadcast removes it.
    struct Video
    {
        std::string categoryId = "22";
        std::vector<std::string> tags;
        std::string license = "youtube";
        // Reads answered "not there yet" before the video appears.
        int readsUntilVisible = 0;
        std::string thumbnail;
        std::string thumbnailType;
    };

    MockYouTubeApi()
    {
        // The handler captures this object's address, which is why copying is deleted below. The
        // server is created in the constructor body, when the members a request reads have already
        // been initialized.
        server_ = std::make_unique<TestNetwork::TestHttpServer>([this](const TestNetwork::RecordedRequest& request)
                                                                { return Handle(request); });
    }
    ~MockYouTubeApi() { server_.reset(); }
    MockYouTubeApi(const MockYouTubeApi&) = delete;
    MockYouTubeApi& operator=(const MockYouTubeApi&) = delete;

    // The API and upload bases carry the port of the running server and the path prefixes that
    // ResourcePath strips again. The studio, image and ingest addresses do not lead to this
    // server.
    BroadcastServicesConfig Services() const
    {
        const std::wstring origin = L"http://127.0.0.1:" + std::to_wstring(server_->Port());
        BroadcastServicesConfig services;
        services.youTubeApiBase = origin + L"/youtube/v3";
        services.youTubeUploadBase = origin + L"/upload/youtube/v3";
        services.youTubeStudioBase = L"https://studio.example.test";
        services.youTubeImageBase = L"https://img.example.test";
        services.primaryRtmpIngestUrl = L"rtmp://ingest.example.test/live2";
        return services;
    }

    void SetToken(std::string token)
    {
        std::lock_guard lock(mutex_);
        token_ = std::move(token);
    }
    void SetAdsEligible(bool eligible)
    {
        std::lock_guard lock(mutex_);
        adsEligible_ = eligible;
    }
    // Applies to broadcasts created afterwards, since the count is copied into the video at
    // creation; videos that already exist keep theirs.
    void SetNewVideoDelay(int reads)
    {
        std::lock_guard lock(mutex_);
        newVideoDelay_ = reads;
    }
    // The ingest the streams hand out; a stream named N is sent to "<address>/N". An
    // empty secure address leaves it out of the answer, so clients use the plain one.
    void SetIngestAddresses(std::string rtmp, std::string rtmps)
    {
        std::lock_guard lock(mutex_);
        ingestAddress_ = std::move(rtmp);
        secureIngestAddress_ = std::move(rtmps);
    }
    // Asked before every request whether the ingest receives the stream of this name: the
    // platform marks the stream "active" while it does and "inactive" once it no longer
    // does, as the real service watches its ingest.
    void SetReceiving(std::function<bool(const std::string& streamName)> receiving)
    {
        std::lock_guard lock(mutex_);
        // The callback later runs inside Advance with the mutex held, so it must not call this
        // object's locking methods: the mutex is not recursive and the call would deadlock.
        receiving_ = std::move(receiving);
    }
    // The encoder starts ("active") or stops ("inactive") sending to the stream.
    void SetStreamStatus(const std::string& id, std::string status)
    {
        std::lock_guard lock(mutex_);
        // Throws std::out_of_range for an unknown id. Once a callback is installed with
        // SetReceiving, the next Advance overwrites the value set here.
        streams_.at(id).status = std::move(status);
    }
    // Changes a broadcast as the user might in the platform's studio.
    template <typename Change> void EditBroadcast(const std::string& id, Change change)
    {
        std::lock_guard lock(mutex_);
        // The change runs under the lock on the stored record itself, so it must not call back
        // into this object or keep the reference. An unknown id throws std::out_of_range.
        change(broadcasts_.at(id));
    }

    // Returns a copy that stays valid after the lock is released. Unlike ObserveBroadcast it does
    // not run Advance, so it shows the state as the last request or setter left it.
    std::optional<Broadcast> FindBroadcast(const std::string& id) const
    {
        std::lock_guard lock(mutex_);
        const auto found = broadcasts_.find(id);
        return found != broadcasts_.end() ? std::optional(found->second) : std::nullopt;
    }
    std::optional<Stream> FindStream(const std::string& id) const
    {
        std::lock_guard lock(mutex_);
        const auto found = streams_.find(id);
        return found != streams_.end() ? std::optional(found->second) : std::nullopt;
    }
    std::optional<Video> FindVideo(const std::string& id) const
    {
        std::lock_guard lock(mutex_);
        const auto found = videos_.find(id);
        return found != videos_.end() ? std::optional(found->second) : std::nullopt;
    }
    // The broadcast as the platform shows it now, after what it did by itself since the
    // last request (ending a broadcast whose stream stopped, for one).
    std::optional<Broadcast> ObserveBroadcast(const std::string& id)
    {
        std::lock_guard lock(mutex_);
        Advance();
        const auto found = broadcasts_.find(id);
        return found != broadcasts_.end() ? std::optional(found->second) : std::nullopt;
    }
    // Ids come in the map's string order, not in order of creation: "b10" stands before "b2".
    std::vector<std::string> BroadcastIds() const
    {
        std::lock_guard lock(mutex_);
        std::vector<std::string> ids;
        for (const auto& [id, broadcast] : broadcasts_)
        {
            ids.push_back(id);
        }
        return ids;
    }
    std::size_t StreamCount() const
    {
        std::lock_guard lock(mutex_);
        return streams_.size();
    }

    // "METHOD path" of every request, query left out, API prefixes left out.
    std::vector<std::string> Calls() const
    {
        std::vector<std::string> calls;
        for (const TestNetwork::RecordedRequest& request : server_->Requests())
        {
            calls.push_back(request.method + " " + ResourcePath(request.target));
        }
        return calls;
    }

    // The broadcast status of every transition requested, in order.
    std::vector<std::string> Transitions() const
    {
        std::vector<std::string> statuses;
        for (const TestNetwork::RecordedRequest& request : server_->Requests())
        {
            // Only the path is compared, not the answer given, so a transition that was refused is
            // listed like one that succeeded.
            if (ResourcePath(request.target) == "/liveBroadcasts/transition")
            {
                statuses.push_back(Query(request.target, "broadcastStatus"));
            }
        }
        return statuses;
    }

private:
    using Response = TestNetwork::CannedResponse;

    static Response Answer(unsigned status, std::string body)
    {
        return Response{status, {{"Content-Type", "application/json"}}, std::move(body)};
    }

    static Response Refusal(unsigned status, const std::string& reason, const std::string& message)
    {
        // The message is escaped because the 401 answer puts the client's own header text into it.
        // The reason goes in as it is, so it must be a plain word without quotes or backslashes.
        return Answer(status, R"({"error":{"code":)" + std::to_string(status) + R"(,"message":")" +
                                  EscapeJsonString(message) + R"(","errors":[{"reason":")" + reason + R"("}]}})");
    }

    static std::string Quoted(const std::string& text) { return "\"" + EscapeJsonString(text) + "\""; }
    static std::string Flag(bool value) { return value ? "true" : "false"; }

    // Drops the query and one known prefix, so API and upload requests share one set of routes:
    // "/upload/youtube/v3/thumbnails/set?videoId=b1" becomes "/thumbnails/set". A path with
    // neither prefix is returned unchanged.
    static std::string ResourcePath(const std::string& target)
    {
        std::string path = target.substr(0, target.find('?'));
        for (const std::string prefix : {"/upload/youtube/v3", "/youtube/v3"})
        {
            if (path.starts_with(prefix))
            {
                return path.substr(prefix.size());
            }
        }
        return path;
    }

    // A query member, percent-decoded.
    static std::string Query(const std::string& target, const std::string& name)
    {
        const std::string raw = QueryMember(target, name);
        std::string decoded;
        for (std::size_t i = 0; i < raw.size(); ++i)
        {
            // An escape is decoded only when two characters follow the percent sign. In "a%2Cb"
            // the sign is at 1 and 1 + 2 < 5, giving "a,b"; a cut-off "%2" at the end is kept
            // literally. A plus sign is not turned into a space.
            if (raw[i] == '%' && i + 2 < raw.size())
            {
                decoded += static_cast<char>(std::strtol(raw.substr(i + 1, 2).c_str(), nullptr, 16));
                i += 2;
            }
            else
            {
                decoded += raw[i];
            }
        }
        return decoded;
    }

    static bool ParseBody(const std::string& body, JsonValue& document)
    {
        std::wstring error;
        // Valid JSON that is not an object, such as an array, is rejected too, because the
        // handlers look up named members in the result.
        return ParseJson(body, document, error, kDefaultJsonMaxBytes) && document.ObjectValue() != nullptr;
    }

    // Reads the string at outer.inner and gives the fallback when none is found there. Passing the
    // current value as fallback turns an update into "keep what was not sent".
    static std::string Text(const JsonValue& document, std::string_view outer, std::string_view inner,
                            const std::string& fallback)
    {
        const std::string* text = JsonString(JsonFind(JsonFind(&document, outer), inner));
        return text != nullptr ? *text : fallback;
    }

    static bool Boolean(const JsonValue* object, std::string_view name, bool fallback)
    {
        const bool* value = JsonBoolean(JsonFind(object, name));
        return value != nullptr ? *value : fallback;
    }

    // Reads adsEligible_ without locking, so callers must already hold the mutex. Optional members
    // are left out of the text entirely instead of being sent empty.
    std::string BroadcastJson(const Broadcast& b, bool withContentDetails = true) const
    {
        std::string json = R"({"id":)" + Quoted(b.id) + R"(,"snippet":{"title":)" + Quoted(b.title) +
                           R"(,"description":)" + Quoted(b.description) + R"(,"scheduledStartTime":)" +
                           Quoted(b.scheduledStart) +
                           (b.scheduledEnd.empty() ? "" : R"(,"scheduledEndTime":)" + Quoted(b.scheduledEnd)) +
                           R"(},"status":{"lifeCycleStatus":)" + Quoted(b.lifeCycle) + R"(,"privacyStatus":)" +
                           Quoted(b.privacy) + R"(,"selfDeclaredMadeForKids":)" + Flag(b.madeForKids) + "}";
        if (withContentDetails)
        {
            json += R"(,"contentDetails":{"boundStreamId":)" + Quoted(b.boundStreamId) + R"(,"enableAutoStart":)" +
                    Flag(b.autoStart) + R"(,"enableAutoStop":)" + Flag(b.autoStop) + R"(,"enableDvr":)" +
                    Flag(b.dvr) + R"(,"latencyPreference":)" + Quoted(b.latency) + R"(,"projection":)" +
                    Quoted(b.projection) + R"(,"monitorStream":{"enableMonitorStream":)" + Flag(b.monitorStream) +
                    R"(,"broadcastStreamDelayMs":0}})";
            // The schedule counts as enabled exactly when a level is stored, so the flag and the
            // level in an answer cannot contradict each other.
            json += R"(,"monetizationDetails":{"eligibleForAdsMonetization":)" + Flag(adsEligible_) +
                    R"(,"cuepointSchedule":{"enabled":)" + Flag(!b.adsLevel.empty()) +
                    (b.adsLevel.empty() ? "" : R"(,"ytOptimizedCuepointConfig":)" + Quoted(b.adsLevel)) + "}}";
        }
        return json + "}";
    }

    std::string StreamJson(const Stream& s) const
    {
        // An HLS stream gets a fixed upload address, so SetIngestAddresses affects only streams of
        // other ingestion types.
        const bool hls = s.ingestionType == "hls";
        const std::string ingestion =
            hls ? R"({"streamName":)" + Quoted(s.streamName) +
                      R"(,"ingestionAddress":"https://a.upload.example.test/http_upload_hls"})"
                : R"({"streamName":)" + Quoted(s.streamName) +
                      R"(,"ingestionAddress":)" + Quoted(ingestAddress_) +
                      (secureIngestAddress_.empty() ? "" : R"(,"rtmpsIngestionAddress":)" + Quoted(secureIngestAddress_)) +
                      "}";
        return R"({"id":)" + Quoted(s.id) + R"(,"snippet":{"title":)" + Quoted(s.title) + R"(,"description":)" +
               Quoted(s.description) + R"(,"isDefaultStream":false},"cdn":{"ingestionType":)" +
               Quoted(s.ingestionType) + R"(,"ingestionInfo":)" + ingestion + R"(},"status":{"streamStatus":)" +
               Quoted(s.status) + R"(,"healthStatus":{"status":"good"}}})";
    }

    static std::string Items(const std::vector<std::string>& resources)
    {
        std::string json = R"({"items":[)";
        for (std::size_t i = 0; i < resources.size(); ++i)
        {
            json += (i == 0 ? "" : ",") + resources[i];
        }
        return json + "]}";
    }

    // What the platform does by itself between requests.
    void Advance()
    {
        // Without a callback the statuses stay as SetStreamStatus left them. With one, the
        // statuses must be refreshed before the loop below, which decides from them which
        // broadcasts start or end.
        if (receiving_)
        {
            for (auto& [id, stream] : streams_)
            {
                stream.status = receiving_(stream.streamName) ? "active" : "inactive";
            }
        }
        for (auto& [id, broadcast] : broadcasts_)
        {
            const auto stream = streams_.find(broadcast.boundStreamId);
            // An unbound broadcast, or one whose stream was deleted, counts as not receiving.
            // Deleting the stream of a live broadcast with automatic stop therefore completes it
            // on the next pass.
            const bool receiving = stream != streams_.end() && stream->second.status == "active";
            if (broadcast.autoStart && receiving && (broadcast.lifeCycle == "ready" || broadcast.lifeCycle == "testing"))
            {
                broadcast.lifeCycle = "live";
            }
            // A broadcast that the step above has just set live cannot end in the same pass,
            // because that step requires receiving to be true and this one requires it to be
            // false.
            if (broadcast.autoStop && !receiving && broadcast.lifeCycle == "live")
            {
                broadcast.lifeCycle = "complete";
            }
        }
    }

    Response Handle(const TestNetwork::RecordedRequest& request)
    {
        // Held for the whole request, so a test never sees a half-applied change. The private
        // handlers rely on this lock and must not take it again.
        std::lock_guard lock(mutex_);
        const std::vector<std::string> authorization = request.Values("Authorization");
        const std::string sent = authorization.empty() ? "" : authorization.front();
        // Checked before Advance, so a refused request changes no state. A request without the
        // header is compared as an empty string and refused as well.
        if (sent != "Bearer " + token_)
        {
            return Refusal(401, "authError", "Request had invalid authentication credentials: " + sent);
        }
        // Runs before routing, so handlers judge the current state. For example, a ready broadcast
        // with automatic start and an active stream becomes live here, and a "live" transition in
        // that same request is then refused as redundant.
        Advance();
        const std::string path = ResourcePath(request.target);
        const std::string id = Query(request.target, "id");
        if (path == "/liveBroadcasts")
        {
            return HandleBroadcasts(request, id);
        }
        if (path == "/liveBroadcasts/transition")
        {
            return Transition(id, Query(request.target, "broadcastStatus"));
        }
        if (path == "/liveBroadcasts/bind")
        {
            return Bind(id, Query(request.target, "streamId"));
        }
        if (path == "/liveStreams")
        {
            return HandleStreams(request, id);
        }
        if (path == "/channels" && request.method == "GET")
        {
            return Answer(200, R"({"items":[{"id":"UC-mock","snippet":{"title":"Mock channel","customUrl":"mock"}}]})");
        }
        // Must stand before the general "/videos" route, which would otherwise take these reads
        // and count down the video's visibility delay. The part is compared after decoding, so
        // "statistics%2CliveStreamingDetails" matches, but the reverse order does not.
        if (path == "/videos" && request.method == "GET" &&
            Query(request.target, "part") == "statistics,liveStreamingDetails")
        {
            return Statistics(id);
        }
        if (path == "/videos")
        {
            return HandleVideos(request, id);
        }
        if (path == "/thumbnails/set" && request.method == "POST")
        {
            // The video is named by "videoId" rather than "id". Its visibility delay is not
            // consulted, so a thumbnail can be set while reads still answer that the video is
            // absent.
            const auto video = videos_.find(Query(request.target, "videoId"));
            if (video == videos_.end())
            {
                return Refusal(404, "videoNotFound", "The video was not found.");
            }
            video->second.thumbnail = request.body;
            const std::vector<std::string> type = request.Values("Content-Type");
            video->second.thumbnailType = type.empty() ? "" : type.front();
            return Answer(200, R"({"items":[{"default":{"url":"https://img.example.test/t.jpg"}}]})");
        }
        return Refusal(400, "unsupported", "This route is not part of the API.");
    }

    Response HandleBroadcasts(const TestNetwork::RecordedRequest& request, const std::string& id)
    {
        const std::string part = Query(request.target, "part");
        if (request.method == "GET")
        {
            std::vector<std::string> items;
            for (const auto& [key, broadcast] : broadcasts_)
            {
                // An unknown id yields an empty list with status 200, not a 404. With mine=true
                // the id no longer matters and the whole map is listed.
                if (key == id || Query(request.target, "mine") == "true")
                {
                    items.push_back(BroadcastJson(broadcast));
                }
            }
            return Answer(200, Items(items));
        }
        if (request.method == "DELETE")
        {
            if (broadcasts_.erase(id) == 0)
            {
                return Refusal(404, "liveBroadcastNotFound", "Broadcast not found.");
            }
            // The video shares the broadcast's id and goes with it. The bound stream stays and has
            // to be deleted by its own request.
            videos_.erase(id);
            return Answer(204, "");
        }
        JsonValue body;
        if (!ParseBody(request.body, body))
        {
            return Refusal(400, "parseError", "The request body is not JSON.");
        }
        if (request.method == "POST")
        {
            Broadcast created;
            // The counter only grows, so the id of a deleted broadcast is not given out again: the
            // first is "b1", and after deleting it the next is still "b2".
            created.id = "b" + std::to_string(++broadcastNumber_);
            ApplySnippetAndStatus(body, created);
            const JsonValue* details = JsonFind(&body, "contentDetails");
            created.autoStart = Boolean(details, "enableAutoStart", false);
            created.autoStop = Boolean(details, "enableAutoStop", false);
            created.dvr = Boolean(details, "enableDvr", true);
            // The default here is true although the struct's own default is false. A client that
            // leaves the member out gets a broadcast that must go through "testing" before "live".
            created.monitorStream = Boolean(JsonFind(details, "monitorStream"), "enableMonitorStream", true);
            created.latency = Text(body, "contentDetails", "latencyPreference", "normal");
            created.projection = Text(body, "contentDetails", "projection", "rectangular");
            broadcasts_[created.id] = created;
            Video video;
            video.readsUntilVisible = newVideoDelay_;
            videos_[created.id] = video;
            return Answer(200, BroadcastJson(created));
        }
        // Updates take the id from the body, not from the query. A missing id becomes an empty
        // string, which matches no broadcast because created ids begin with "b".
        const std::string* bodyId = JsonString(JsonFind(&body, "id"));
        const auto found = broadcasts_.find(bodyId != nullptr ? *bodyId : "");
        if (request.method != "PUT" || found == broadcasts_.end())
        {
            return Refusal(404, "liveBroadcastNotFound", "Broadcast not found.");
        }
        Broadcast& broadcast = found->second;
        if (part == "monetizationDetails")
        {
            if (!adsEligible_)
            {
                return Refusal(403, "forbidden", "The channel is not eligible for ads.");
            }
            const JsonValue* schedule = JsonFind(JsonFind(&body, "monetizationDetails"), "cuepointSchedule");
            const std::string* level = JsonString(JsonFind(schedule, "ytOptimizedCuepointConfig"));
            // Both an enabled schedule and a level are needed: enabled with "HIGH" stores "HIGH",
            // while disabled, or enabled without a level, stores an empty string and so turns ads
            // off.
            broadcast.adsLevel = Boolean(schedule, "enabled", false) && level != nullptr ? *level : "";
            return Answer(200, BroadcastJson(broadcast));
        }
        if (part == "contentDetails")
        {
            // Content details are open only before testing starts; from "testing" on the update is
            // refused and nothing is stored.
            if (broadcast.lifeCycle != "created" && broadcast.lifeCycle != "ready")
            {
                return Refusal(403, "invalidLiveBroadcastContentDetails", "The broadcast can no longer be changed.");
            }
            const JsonValue* details = JsonFind(&body, "contentDetails");
            // Leaving out automatic start, automatic stop or the monitor stream switches them off,
            // whereas a missing DVR member keeps its value. Clients have to send the settings they
            // want to keep. Latency and projection are not read in an update.
            broadcast.autoStop = Boolean(details, "enableAutoStop", false);
            broadcast.autoStart = Boolean(details, "enableAutoStart", false);
            broadcast.dvr = Boolean(details, "enableDvr", broadcast.dvr);
            broadcast.monitorStream = Boolean(JsonFind(details, "monitorStream"), "enableMonitorStream", false);
            return Answer(200, BroadcastJson(broadcast));
        }
        // Reached for the remaining part values, in whatever state the broadcast is. The answer
        // omits content and monetization details, so a client cannot take them from this reply.
        ApplySnippetAndStatus(body, broadcast);
        return Answer(200, BroadcastJson(broadcast, false));
    }

    // Serves both creation and update: the fallback is the record's present value, which for a new
    // broadcast is the struct's default. A missing scheduled end therefore keeps the old one
    // rather than clearing it.
    static void ApplySnippetAndStatus(const JsonValue& body, Broadcast& broadcast)
    {
        broadcast.title = Text(body, "snippet", "title", broadcast.title);
        broadcast.description = Text(body, "snippet", "description", broadcast.description);
        broadcast.scheduledStart = Text(body, "snippet", "scheduledStartTime", broadcast.scheduledStart);
        broadcast.scheduledEnd = Text(body, "snippet", "scheduledEndTime", broadcast.scheduledEnd);
        broadcast.privacy = Text(body, "status", "privacyStatus", broadcast.privacy);
        broadcast.madeForKids = Boolean(JsonFind(&body, "status"), "selfDeclaredMadeForKids", broadcast.madeForKids);
    }

    Response Transition(const std::string& id, const std::string& status)
    {
        const auto found = broadcasts_.find(id);
        if (found == broadcasts_.end())
        {
            return Refusal(404, "liveBroadcastNotFound", "Broadcast not found.");
        }
        Broadcast& broadcast = found->second;
        // Comes before the rules below, so asking for the present state is refused as redundant
        // whether or not the stream is active.
        if (broadcast.lifeCycle == status)
        {
            return Refusal(403, "redundantTransition", "The broadcast is already in the requested state.");
        }
        const auto stream = streams_.find(broadcast.boundStreamId);
        const bool receiving = stream != streams_.end() && stream->second.status == "active";
        // Testing needs a ready broadcast with a monitor stream; live needs testing first, or
        // ready without a monitor stream; both need an active stream. Completing needs none, so a
        // live broadcast can be ended after its encoder stopped. Other requested states are
        // refused.
        const bool allowed =
            (status == "testing" && broadcast.lifeCycle == "ready" && broadcast.monitorStream && receiving) ||
            (status == "live" && receiving &&
             (broadcast.lifeCycle == "testing" || (broadcast.lifeCycle == "ready" && !broadcast.monitorStream))) ||
            (status == "complete" && (broadcast.lifeCycle == "live" || broadcast.lifeCycle == "testing"));
        if (!allowed)
        {
            // The reason depends only on the stream: going from "ready" to "live" with the monitor
            // stream on gives "invalidTransition" while receiving, and "errorStreamInactive"
            // otherwise.
            return Refusal(403, receiving ? "invalidTransition" : "errorStreamInactive",
                           "The transition is not allowed now.");
        }
        broadcast.lifeCycle = status;
        return Answer(200, BroadcastJson(broadcast));
    }

    Response Bind(const std::string& id, const std::string& streamId)
    {
        const auto found = broadcasts_.find(id);
        if (found == broadcasts_.end() || !streams_.contains(streamId))
        {
            return Refusal(404, "liveBroadcastNotFound", "Broadcast or stream not found.");
        }
        found->second.boundStreamId = streamId;
        // Only the first binding moves the state. Binding again replaces the stream but leaves a
        // ready or later broadcast where it is.
        if (found->second.lifeCycle == "created")
        {
            found->second.lifeCycle = "ready";
        }
        return Answer(200, BroadcastJson(found->second));
    }

    Response HandleStreams(const TestNetwork::RecordedRequest& request, const std::string& id)
    {
        if (request.method == "GET")
        {
            const auto found = streams_.find(id);
            // Looks up a single id and has no listing; an unknown id gives an empty list with
            // status 200.
            return Answer(200, Items(found != streams_.end() ? std::vector{StreamJson(found->second)}
                                                             : std::vector<std::string>{}));
        }
        if (request.method == "DELETE")
        {
            // Broadcasts bound to the stream keep its id. Later lookups then find no stream and
            // treat it as not receiving.
            return streams_.erase(id) == 1 ? Answer(204, "")
                                           : Refusal(404, "liveStreamNotFound", "Stream not found.");
        }
        JsonValue body;
        if (request.method != "POST" || !ParseBody(request.body, body))
        {
            return Refusal(400, "parseError", "The request body is not JSON.");
        }
        Stream stream;
        stream.id = "s" + std::to_string(++streamNumber_);
        stream.title = Text(body, "snippet", "title", "");
        stream.description = Text(body, "snippet", "description", "");
        stream.ingestionType = Text(body, "cdn", "ingestionType", "rtmp");
        // Id and stream name share one number, so stream "s1" is sent to under the name "key-1".
        // This name, not the id, is what the SetReceiving callback is asked about.
        stream.streamName = "key-" + std::to_string(streamNumber_);
        streams_[stream.id] = stream;
        return Answer(200, StreamJson(stream));
    }

    // Live figures of the listed broadcasts: viewers while live, an end time once complete.
    Response Statistics(const std::string& ids)
    {
        std::vector<std::string> items;
        std::size_t start = 0;
        while (start <= ids.size())
        {
            // For "b1,b2" the first pass takes 0 to 2, the second starts at 3 and ends at the
            // size, 5, and start = 6 then ends the loop. An empty list makes one pass with an
            // empty id, which matches nothing.
            const std::size_t end = std::min(ids.find(',', start), ids.size());
            const auto found = broadcasts_.find(ids.substr(start, end - start));
            // Moved on before the lookup result is tested, because the continue below would
            // otherwise repeat the same id forever.
            start = end + 1;
            if (found == broadcasts_.end())
            {
                continue;
            }
            const std::string& state = found->second.lifeCycle;
            items.push_back(R"({"id":)" + Quoted(found->first) + R"(,"statistics":{"viewCount":"12","likeCount":"2"},)" +
                            R"("liveStreamingDetails":{)" +
                            (state == "complete" ? R"("actualEndTime":"2030-01-01T11:00:00Z")"
                                                 : state == "live" ? R"("concurrentViewers":"3")" : "") +
                            "}}");
        }
        return Answer(200, Items(items));
    }

    Response HandleVideos(const TestNetwork::RecordedRequest& request, const std::string& id)
    {
        const auto found = videos_.find(id);
        if (request.method == "GET")
        {
            // With a delay of 2 the first read lowers it to 1 and the second to 0, both answering
            // an empty list; the third read shows the video. An unknown id gets the same empty
            // answer without any counting.
            if (found == videos_.end() || found->second.readsUntilVisible > 0)
            {
                if (found != videos_.end())
                {
                    --found->second.readsUntilVisible;
                }
                return Answer(200, R"({"items":[]})");
            }
            std::string tags = "[";
            for (std::size_t i = 0; i < found->second.tags.size(); ++i)
            {
                tags += (i == 0 ? "" : ",") + Quoted(found->second.tags[i]);
            }
            return Answer(200, Items({R"({"id":)" + Quoted(id) + R"(,"snippet":{"categoryId":)" +
                                      Quoted(found->second.categoryId) + R"(,"tags":)" + tags +
                                      R"(]},"status":{"license":)" + Quoted(found->second.license) + "}}"}));
        }
        JsonValue body;
        const std::string* bodyId = nullptr;
        // The order matters: bodyId is assigned and tested for null before the last condition
        // dereferences it. A wrong method or an unreadable body also ends in this 404.
        if (request.method != "PUT" || !ParseBody(request.body, body) ||
            (bodyId = JsonString(JsonFind(&body, "id"))) == nullptr || !videos_.contains(*bodyId))
        {
            return Refusal(404, "videoNotFound", "The video was not found.");
        }
        Video& video = videos_.at(*bodyId);
        video.categoryId = Text(body, "snippet", "categoryId", video.categoryId);
        video.license = Text(body, "status", "license", video.license);
        // Tags are replaced as a whole, so a body without tags leaves the video with none, while a
        // missing category or license keeps its value.
        video.tags.clear();
        if (const JsonValue::Array* tags = JsonArrayValue(JsonFind(JsonFind(&body, "snippet"), "tags")))
        {
            for (const JsonValue& tag : *tags)
            {
                // A tag that is not a string is stored as an empty one, so the number of tags
                // still equals what the client sent.
                video.tags.push_back(tag.String() != nullptr ? *tag.String() : "");
            }
        }
        return Answer(200, "{}");
    }

    // Guards the fields below except server_, which is set in the constructor and reset in the
    // destructor. It is mutable so that the const Find methods can lock it.
    mutable std::mutex mutex_;
    std::string token_ = "tok-1";
    bool adsEligible_ = true;
    int newVideoDelay_ = 0;
    std::string ingestAddress_ = "rtmp://a.rtmp.example.test/live2";
    std::string secureIngestAddress_ = "rtmps://a.rtmps.example.test/live2";
    std::function<bool(const std::string&)> receiving_;
    int broadcastNumber_ = 0;
    int streamNumber_ = 0;
    std::map<std::string, Broadcast> broadcasts_;
    std::map<std::string, Stream> streams_;
    std::map<std::string, Video> videos_;
    // Last, so that it stops before the state it serves goes away.
    std::unique_ptr<TestNetwork::TestHttpServer> server_;
};

} // namespace Orvex::Native::Core::Security::Testing
