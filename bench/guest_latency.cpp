// Glass-to-glass latency of a guest's video on 127.0.0.1 at 1280 x 720, 30 frames per
// second: pictures carry the monotonic time of their sending in their pixels, go from
// the guest stand-in through an engine peer, decoded by the runtime's guest codec
// service (FFmpeg into a surface, on the CPU Vulkan driver's device), to the host's
// decoded picture event; the peer is a plain webrtcbin answerer decoding the same
// stream with GStreamer's own decoder, in the same run. Each side
// streams twice, in the order engine, plain, plain, engine; the percentiles are over
// both streams of a side.
// both_ways also sends return pictures at the same time: from the engine's
// SendPeerVideoFrame (coded by the test kit's encoder, as the pictures are test
// surfaces), and from the plain answerer's own x264enc branch, each to the stand-in's
// decoder.
#include "platform-linux/gpu/GpuSurface.h"
#include "runtime/graphics/GraphicsDevice.h"
#include "runtime/guest/GuestHardwareVideoCodecService.h"
#include "tests/guest-webrtc/support/GuestTestKit.h"

#include <benchmark/benchmark.h>
#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gst/gst.h>
#include <gst/sdp/sdp.h>
#include <gst/video/video.h>
#include <gst/webrtc/webrtc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <ctime>
#include <mutex>
#include <thread>

namespace
{

using namespace Orvex::Tests::Guest;
using namespace std::chrono_literals;

constexpr std::uint32_t kWidth = 1280;
constexpr std::uint32_t kHeight = 720;
constexpr int kFrames = 150;

std::int64_t Now()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

struct Latencies
{
    std::mutex mutex;
    std::vector<double> milliseconds;

    void Add(std::int64_t stamp)
    {
        const std::int64_t now = Now();
        if (stamp <= 0 || stamp > now || now - stamp > 5000000000)
        {
            return;
        }
        std::lock_guard lock(mutex);
        milliseconds.push_back(static_cast<double>(now - stamp) / 1e6);
    }
    double Percentile(double p)
    {
        std::lock_guard lock(mutex);
        if (milliseconds.empty())
        {
            return 0.0;
        }
        std::vector<double> sorted = milliseconds;
        std::sort(sorted.begin(), sorted.end());
        return sorted[static_cast<std::size_t>(p * static_cast<double>(sorted.size() - 1))];
    }
};

// Both directions' latencies of one run.
struct Directions
{
    Latencies inbound; // guest to host
    Latencies back;    // host to guest
};

// The stand-in sends stamped pictures; with `returns` it also decodes what comes back
// and reads the stamps of those pictures.
GuestStandIn::Options SenderOptions(Latencies* returns)
{
    GuestStandIn::Options options;
    options.width = kWidth;
    options.height = kHeight;
    options.sendAudio = false;
    options.videoFromFrames = true;
    if (returns != nullptr)
    {
        options.onVideoPicture = [returns](const std::uint8_t* i420, std::uint32_t width, std::uint32_t height) {
            returns->Add(ReadPictureStamp(i420, width, height));
        };
    }
    return options;
}

std::vector<std::uint8_t> StampedPicture()
{
    std::vector<std::uint8_t> picture(std::size_t{kWidth} * kHeight * 3 / 2, 128);
    StampPicture(picture, kWidth, Now());
    return picture;
}

// Sends kFrames stamped pictures at 30 per second; `perFrame` keeps candidates moving
// and sends the return picture of a both-ways run.
void Stream(GuestStandIn& guest, const std::function<void()>& perFrame)
{
    auto next = std::chrono::steady_clock::now();
    for (int i = 0; i < kFrames; ++i)
    {
        perFrame();
        guest.PushVideoFrame(StampedPicture());
        next += 33333us;
        std::this_thread::sleep_until(next);
    }
    std::this_thread::sleep_for(300ms);
}

struct EngineRun
{
    Latencies latencies;
    EventLog events;
};

// webrtcbin offers once its branch has caps, which come with the first pictures.
void Prime(GuestStandIn& guest)
{
    std::vector<std::uint8_t> picture(std::size_t{kWidth} * kHeight * 3 / 2, 128);
    for (int i = 0; i < 3; ++i)
    {
        guest.PushVideoFrame(picture);
        std::this_thread::sleep_for(33ms);
    }
}

void EngineCallback(const OrvexGuestWebRtcEvent* event, void* data)
{
    auto* run = static_cast<EngineRun*>(data);
    if (event->kind == ORVEX_GUEST_WEBRTC_EVENT_REMOTE_VIDEO_FRAME)
    {
        // A software-decoded picture lies in a surface of this process; its first plane
        // is the luma the stamp is in.
        const auto* lifetime = static_cast<const Orvex::Native::Guest::GuestFrameLifetime*>(event->videoFrame.releaseOwner);
        const OrvexGpuTextureResource& resource = event->videoFrame.view.resource;
        if (lifetime != nullptr && lifetime->owner && resource.handleKind == ORVEX_GPU_HANDLE_KIND_SURFACE_ID)
        {
            const auto surface = std::static_pointer_cast<Orvex::Platform::Gpu::Surface>(lifetime->owner);
            run->latencies.Add(ReadPictureStamp(surface->PlaneData(0), resource.planes[0].bytesPerRow,
                                                event->videoFrame.view.format.height));
        }
        return;
    }
    EventLog::Callback(event, &run->events);
}

// The host's H.264: decoding by the guest codec service, encoding of the return test
// surfaces by the test kit (its functions ignore the user data, which is the service's).
std::int32_t StartBenchEngine()
{
    static std::unique_ptr<Orvex::Native::Graphics::GraphicsDevice> device =
        Orvex::Native::Graphics::GraphicsDevice::CreateHardware(0);
    static Orvex::Native::Guest::GuestHardwareVideoCodecService service(
        ORVEX_BENCH_MEDIA_ROOT, [] { return device->AcquireNativeGpuContext(1); });
    if (!device || !device->Device())
    {
        return -1;
    }
    OrvexGuestWebRtcHardwareVideoCallbacks callbacks = service.Callbacks();
    const OrvexGuestWebRtcHardwareVideoCallbacks kit = TestCodecCallbacks();
    callbacks.createEncoder = kit.createEncoder;
    callbacks.updateEncoderRates = kit.updateEncoderRates;
    callbacks.encodeFrame = kit.encodeFrame;
    callbacks.destroyEncoder = kit.destroyEncoder;
    const std::int32_t configured = OrvexGuestWebRtc_ConfigureHardwareVideo(&callbacks);
    if (configured != 0 && configured != -7)
    {
        return configured;
    }
    return OrvexGuestWebRtc_Initialize();
}

bool RunEngine(Directions& out, bool bothWays)
{
    if (StartBenchEngine() != 0)
    {
        return false;
    }
    // Return feeds belong to a room session (mode 0); a one-way run uses the single-stream mode.
    const OrvexGuestWebRtcSessionConfig config = SessionConfig(1, bothWays ? 0 : 1, bothWays, false);
    OrvexGuestWebRtcSession session = nullptr;
    if (OrvexGuestWebRtc_CreateSession(&config, &session) != 0)
    {
        return false;
    }
    EngineRun run;
    OrvexGuestWebRtc_SetEventCallback(session, &EngineCallback, &run);
    const OrvexGuestWebRtcPeerConfig peerConfig = PeerConfig("bench");
    OrvexGuestWebRtcPeer peer = nullptr;
    bool ok = OrvexGuestWebRtc_CreatePeer(session, &peerConfig, &peer) == 0;
    if (ok)
    {
        GuestStandIn guest(SenderOptions(bothWays ? &out.back : nullptr));
        Prime(guest);
        std::string failure;
        ok = Negotiate(peer, guest, failure);
        if (!ok)
        {
            std::fprintf(stderr, "engine run: %s\n", failure.c_str());
        }
        if (ok)
        {
            Stream(guest, [&] {
                ExchangeCandidates(peer, run.events, guest);
                if (bothWays)
                {
                    OrvexGuestWebRtcVideoFrameInfo frame = MakeSurfaceFrame(kWidth, kHeight, StampedPicture());
                    if (OrvexGuestWebRtc_SendPeerVideoFrame(peer, &frame) != 0)
                    {
                        frame.releaseFunction(frame.releaseOwner, frame.releaseContext);
                    }
                }
            });
        }
    }
    OrvexGuestWebRtc_DestroySession(session);
    std::lock_guard lock(run.latencies.mutex);
    std::lock_guard outLock(out.inbound.mutex);
    out.inbound.milliseconds.insert(out.inbound.milliseconds.end(), run.latencies.milliseconds.begin(),
                                    run.latencies.milliseconds.end());
    return ok;
}

// The plain pipeline: a webrtcbin answerer that decodes with avdec_h264.
struct PlainAnswerer
{
    GstElement* pipeline = nullptr;
    GstElement* webrtc = nullptr;
    Latencies latencies;
    std::mutex mutex;
    std::vector<std::pair<guint, std::string>> candidates;

    GstElement* feed = nullptr; // the return branch's source, both ways only

    // With `sendBack` the answerer also sends pictures, encoded as the stand-in encodes.
    explicit PlainAnswerer(bool sendBack)
    {
        std::string description = "webrtcbin name=w bundle-policy=max-bundle";
        if (sendBack)
        {
            description += " appsrc name=feed is-live=true format=time do-timestamp=true caps=video/x-raw,format=I420,"
                           "width=" + std::to_string(kWidth) + ",height=" + std::to_string(kHeight) +
                           ",framerate=30/1 ! x264enc tune=zerolatency speed-preset=ultrafast key-int-max=60 "
                           "! video/x-h264,profile=constrained-baseline ! rtph264pay config-interval=-1 pt=96 "
                           "! application/x-rtp,media=video,encoding-name=H264,payload=96 ! w.";
        }
        pipeline = gst_parse_launch(description.c_str(), nullptr);
        if (!GST_IS_PIPELINE(pipeline))
        {
            // A description of one element parses to that element alone.
            GstElement* only = pipeline;
            pipeline = gst_pipeline_new(nullptr);
            gst_bin_add(GST_BIN(pipeline), only);
        }
        webrtc = gst_bin_get_by_name(GST_BIN(pipeline), "w");
        if (sendBack)
        {
            feed = gst_bin_get_by_name(GST_BIN(pipeline), "feed");
        }
        g_signal_connect(webrtc, "on-ice-candidate", G_CALLBACK(+[](GstElement*, guint line, gchar* text, gpointer self) {
                             auto* plain = static_cast<PlainAnswerer*>(self);
                             std::lock_guard lock(plain->mutex);
                             plain->candidates.emplace_back(line, text);
                         }),
                         this);
        g_signal_connect(webrtc, "pad-added", G_CALLBACK(+[](GstElement*, GstPad* pad, gpointer self) {
                             auto* plain = static_cast<PlainAnswerer*>(self);
                             if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC)
                             {
                                 return;
                             }
                             GstElement* bin = gst_parse_bin_from_description(
                                 "rtph264depay ! h264parse ! avdec_h264 max-threads=1 ! videoconvert "
                                 "! video/x-raw,format=I420 ! appsink name=out sync=false",
                                 TRUE, nullptr);
                             GstElement* sink = gst_bin_get_by_name(GST_BIN(bin), "out");
                             GstAppSinkCallbacks callbacks{};
                             callbacks.new_sample = [](GstAppSink* appsink, gpointer data) -> GstFlowReturn {
                                 GstSample* sample = gst_app_sink_pull_sample(appsink);
                                 GstMapInfo map;
                                 GstBuffer* buffer = gst_sample_get_buffer(sample);
                                 if (gst_buffer_map(buffer, &map, GST_MAP_READ))
                                 {
                                     static_cast<PlainAnswerer*>(data)->latencies.Add(
                                         ReadPictureStamp(map.data, kWidth, kHeight));
                                     gst_buffer_unmap(buffer, &map);
                                 }
                                 gst_sample_unref(sample);
                                 return GST_FLOW_OK;
                             };
                             gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, plain, nullptr);
                             gst_object_unref(sink);
                             gst_bin_add(GST_BIN(plain->pipeline), bin);
                             gst_element_sync_state_with_parent(bin);
                             GstPad* input = gst_element_get_static_pad(bin, "sink");
                             gst_pad_link(pad, input);
                             gst_object_unref(input);
                         }),
                         this);
        gst_element_set_state(pipeline, GST_STATE_PLAYING);
    }
    ~PlainAnswerer()
    {
        gst_element_set_state(pipeline, GST_STATE_NULL);
        if (feed != nullptr)
        {
            gst_object_unref(feed);
        }
        gst_object_unref(webrtc);
        gst_object_unref(pipeline);
    }

    void SendBack(const std::vector<std::uint8_t>& i420)
    {
        GstBuffer* buffer = gst_buffer_new_memdup(i420.data(), i420.size());
        gst_app_src_push_buffer(GST_APP_SRC(feed), buffer);
    }

    std::string Answer(const std::string& offer)
    {
        GstSDPMessage* message = nullptr;
        gst_sdp_message_new_from_text(offer.c_str(), &message);
        GstWebRTCSessionDescription* remote = gst_webrtc_session_description_new(GST_WEBRTC_SDP_TYPE_OFFER, message);
        GstPromise* promise = gst_promise_new();
        g_signal_emit_by_name(webrtc, "set-remote-description", remote, promise);
        gst_promise_wait(promise);
        gst_promise_unref(promise);
        gst_webrtc_session_description_free(remote);
        promise = gst_promise_new();
        g_signal_emit_by_name(webrtc, "create-answer", nullptr, promise);
        gst_promise_wait(promise);
        GstWebRTCSessionDescription* answer = nullptr;
        gst_structure_get(gst_promise_get_reply(promise), "answer", GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &answer, nullptr);
        gst_promise_unref(promise);
        promise = gst_promise_new();
        g_signal_emit_by_name(webrtc, "set-local-description", answer, promise);
        gst_promise_wait(promise);
        gst_promise_unref(promise);
        gchar* text = gst_sdp_message_as_text(answer->sdp);
        std::string sdp = text;
        g_free(text);
        gst_webrtc_session_description_free(answer);
        return sdp;
    }
};

bool RunPlain(Directions& out, bool bothWays)
{
    PlainAnswerer plain(bothWays);
    GuestStandIn guest(SenderOptions(bothWays ? &out.back : nullptr));
    Prime(guest);
    std::string offer;
    if (!guest.WaitForOffer(offer) || !guest.ApplyAnswer(plain.Answer(offer)))
    {
        std::fprintf(stderr, "plain run: no negotiation\n");
        return false;
    }
    Stream(guest, [&] {
        for (const auto& [line, candidate] : guest.TakeCandidates())
        {
            g_signal_emit_by_name(plain.webrtc, "add-ice-candidate", line, candidate.c_str());
        }
        std::vector<std::pair<guint, std::string>> mine;
        {
            std::lock_guard lock(plain.mutex);
            mine.swap(plain.candidates);
        }
        for (const auto& [line, candidate] : mine)
        {
            guest.AddCandidate(line, candidate);
        }
        if (bothWays)
        {
            plain.SendBack(StampedPicture());
        }
    });
    std::lock_guard lock(plain.latencies.mutex);
    std::lock_guard outLock(out.inbound.mutex);
    out.inbound.milliseconds.insert(out.inbound.milliseconds.end(), plain.latencies.milliseconds.begin(),
                                    plain.latencies.milliseconds.end());
    return true;
}

double Ratio(Latencies& engine, Latencies& plain)
{
    const double plainMedian = plain.Percentile(0.5);
    return plainMedian > 0.0 ? engine.Percentile(0.5) / plainMedian : 0.0;
}

void BM_GuestGlassToGlass(benchmark::State& state, bool bothWays)
{
    ::setenv("VK_DRIVER_FILES", ORVEX_BENCH_LAVAPIPE_ICD, 0);
    gst_init(nullptr, nullptr);
    Directions engine;
    Directions plain;
    for (auto _ : state)
    {
        // Engine, plain, plain, engine: a load that drifts during the run weighs on both
        // sides alike, and neither always has the process's first connection.
        if (!RunEngine(engine, bothWays) || !RunPlain(plain, bothWays) || !RunPlain(plain, bothWays) ||
            !RunEngine(engine, bothWays))
        {
            state.SkipWithError("a run did not connect");
            return;
        }
    }
    state.counters["engine_p50_ms"] = engine.inbound.Percentile(0.5);
    state.counters["engine_p95_ms"] = engine.inbound.Percentile(0.95);
    state.counters["plain_p50_ms"] = plain.inbound.Percentile(0.5);
    state.counters["plain_p95_ms"] = plain.inbound.Percentile(0.95);
    state.counters["engine_pictures"] = static_cast<double>(engine.inbound.milliseconds.size());
    state.counters["plain_pictures"] = static_cast<double>(plain.inbound.milliseconds.size());
    double ratio = Ratio(engine.inbound, plain.inbound);
    if (bothWays)
    {
        state.counters["engine_return_p50_ms"] = engine.back.Percentile(0.5);
        state.counters["engine_return_p95_ms"] = engine.back.Percentile(0.95);
        state.counters["plain_return_p50_ms"] = plain.back.Percentile(0.5);
        state.counters["plain_return_p95_ms"] = plain.back.Percentile(0.95);
        state.counters["engine_return_pictures"] = static_cast<double>(engine.back.milliseconds.size());
        state.counters["plain_return_pictures"] = static_cast<double>(plain.back.milliseconds.size());
        const double back = Ratio(engine.back, plain.back);
        state.counters["inbound_peer_ratio"] = ratio;
        state.counters["return_peer_ratio"] = back;
        // The goal holds for both directions, so the worse one is the run's ratio.
        ratio = std::max(ratio, back);
    }
    state.counters["peer_ratio"] = ratio;
}
BENCHMARK_CAPTURE(BM_GuestGlassToGlass, one_way, false)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GuestGlassToGlass, both_ways, true)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
