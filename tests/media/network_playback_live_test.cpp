// Live network streams through the receive loop: a test server sends FLV made by
// ffmpeg over loopback TCP, in chunks with pauses between them, and recording sinks
// keep every output time.
#include "runtime/media/sources/playback/NetworkPlaybackSourceTable.h"
#include "runtime/media/sources/playback/PlaybackSourceProviders.h"
#include "support/MediaTestSupport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{

using namespace Orvex::Native;
using namespace Orvex::Native::Media;
using namespace Orvex::Native::Media::Sources::Playback;
using namespace Orvex::Tests::Media;
using namespace std::chrono_literals;

constexpr auto kGenerous = 60s;

struct Item
{
    double seconds;
    bool discontinuity;
};

double Seconds(const OrvexRuntimeMediaTime& time)
{
    return static_cast<double>(time.value) * time.timebaseNumerator /
           (time.timebaseDenominator == 0 ? 1 : time.timebaseDenominator);
}

class Recording
{
public:
    void Add(const OrvexRuntimeMediaTime& time, bool flagged)
    {
        std::lock_guard lock(mutex_);
        items_.push_back({Seconds(time), flagged || (time.flags & ORVEX_RUNTIME_MEDIA_TIME_FLAG_DISCONTINUITY) != 0});
    }
    std::vector<Item> Items()
    {
        std::lock_guard lock(mutex_);
        return items_;
    }

private:
    std::mutex mutex_;
    std::vector<Item> items_;
};

class RecordingVideoSink final : public Runtime::Av::IRuntimeVideoSink
{
public:
    OrvexRuntimeQueueAdmission SubmitVideoFrame(const OrvexRuntimeVideoFrameView& frame,
                                                const Core::MediaFrameOrigin*) override
    {
        recording.Add(frame.presentationTime, false);
        return ORVEX_RUNTIME_QUEUE_ADMITTED;
    }
    OrvexRuntimeQueueAdmission SubmitGpuTextureFrame(const OrvexRuntimeGpuTextureFrameView& frame,
                                                     const Core::MediaFrameOrigin*, std::shared_ptr<void>,
                                                     std::shared_ptr<const Runtime::Av::VideoFrameLayout>) override
    {
        recording.Add(frame.presentationTime, false);
        return ORVEX_RUNTIME_QUEUE_ADMITTED;
    }
    OrvexRuntimeQueueAdmission
    SubmitBorrowedGpuTextureFrame(const OrvexRuntimeGpuTextureFrameView& frame, const Core::MediaFrameOrigin*,
                                  const Runtime::Av::GpuFrameRegion&,
                                  std::shared_ptr<const Runtime::Av::VideoFrameLayout>) override
    {
        recording.Add(frame.presentationTime, false);
        return ORVEX_RUNTIME_QUEUE_ADMITTED;
    }
    Recording recording;
};

class RecordingAudioSink final : public Runtime::Av::IRuntimeAudioSink
{
public:
    OrvexRuntimeQueueAdmission SubmitAudioBlock(const OrvexRuntimeAudioBlockView& block,
                                                const Runtime::Av::AudioPlaybackPosition*) override
    {
        recording.Add(block.presentationTime, block.discontinuityFlags != 0);
        return ORVEX_RUNTIME_QUEUE_ADMITTED;
    }
    Recording recording;
};

std::string ReadBytes(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// 4 s of 25 fps video (and 48 kHz audio) in FLV without a duration, as a live sender
// writes it, whose timestamps start at 900000 s; with `jump`, every item from 2 s on is
// stamped 10 s later.
std::filesystem::path LiveStream(const std::string& name, bool audio, bool jump)
{
    const std::string shift = jump ? "PTS+if(gte(T\\,2)\\,10/TB\\,0)" : "PTS";
    std::vector<std::string> arguments = {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=4"};
    if (audio)
    {
        arguments.insert(arguments.end(), {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=4",
                                           "-af", "asetpts=" + shift, "-c:a", "aac", "-b:a", "64k"});
    }
    arguments.insert(arguments.end(),
                     {"-vf", "setpts=" + shift, "-c:v", "libx264", "-preset", "ultrafast", "-tune", "zerolatency", "-g",
                      "5", "-pix_fmt", "yuv420p", "-output_ts_offset", "900000", "-flvflags", "no_duration_filesize"});
    return MakeMedia(name, arguments);
}

// Serves one TCP client: each chunk, then its pause; closes after the last one.
class ChunkServer
{
public:
    struct Chunk
    {
        std::string bytes;
        std::chrono::milliseconds pauseAfter;
    };

    explicit ChunkServer(std::vector<Chunk> chunks) : chunks_(std::move(chunks))
    {
        socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        EXPECT_EQ(::listen(socket_, 4), 0);
        socklen_t length = sizeof(address);
        ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    ~ChunkServer()
    {
        ::shutdown(socket_, SHUT_RDWR);
        thread_.join();
        ::close(socket_);
    }
    int Port() const { return port_; }

private:
    void Serve()
    {
        const int connection = ::accept(socket_, nullptr, nullptr);
        if (connection < 0)
        {
            return;
        }
        for (const Chunk& chunk : chunks_)
        {
            std::size_t sent = 0;
            while (sent < chunk.bytes.size())
            {
                const ssize_t wrote =
                    ::send(connection, chunk.bytes.data() + sent, chunk.bytes.size() - sent, MSG_NOSIGNAL);
                if (wrote <= 0)
                {
                    ::close(connection);
                    return;
                }
                sent += static_cast<std::size_t>(wrote);
            }
            std::this_thread::sleep_for(chunk.pauseAfter);
        }
        ::close(connection);
    }

    std::vector<Chunk> chunks_;
    int socket_ = -1;
    int port_ = 0;
    std::thread thread_;
};

Runtime::Providers::SourceProviderSettings TcpSettings(int port)
{
    Runtime::Providers::SourceProviderSettings settings;
    Runtime::Providers::SourceProviderSetting endpoint;
    endpoint.key = L"networkInputUrl";
    endpoint.kind = Runtime::Providers::SourceProviderSettingKind::Text;
    endpoint.textValue = L"tcp://127.0.0.1:" + std::to_wstring(port);
    settings.push_back(endpoint);
    Runtime::Providers::SourceProviderSetting timeout;
    timeout.key = L"timeoutMilliseconds";
    timeout.kind = Runtime::Providers::SourceProviderSettingKind::Int64;
    timeout.intValue = 10000;
    settings.push_back(timeout);
    return settings;
}

// Plays the server's stream once: the loop ends at the first reconnection.
void ReceiveOnce(int port, RecordingVideoSink& video, RecordingAudioSink* audio)
{
    Runtime::Providers::SourceProviderCreateContext context;
    context.source.id = L"network-live";
    context.source.provider_key = FindNetworkPlaybackSourceSpec(60, L"")->providerKey;
    context.source.source_type_value = 60;
    context.settings = TcpSettings(port);
    FilePlaybackSourceProviderInstance source(context);
    std::mutex mutex;
    std::condition_variable changed;
    bool ended = false;
    source.SetReconnectWaitForTesting(
        [&](double)
        {
            std::lock_guard lock(mutex);
            ended = true;
            changed.notify_all();
            return false;
        });
    source.AttachVideoSink(video);
    if (audio != nullptr)
    {
        source.AttachAudioSink(*audio);
    }
    ASSERT_TRUE(source.Show().Succeeded());
    ASSERT_TRUE(source.Activate().Succeeded());
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, kGenerous, [&] { return ended; }));
    lock.unlock();
    source.Destroy();
}

std::size_t FlaggedAfterFirst(const std::vector<Item>& items)
{
    std::size_t flagged = 0;
    for (std::size_t i = 1; i < items.size(); ++i)
    {
        flagged += items[i].discontinuity ? 1 : 0;
    }
    return flagged;
}

// A stream whose clock reads 900000 s plays from its arrival; 10 s later in its clock
// (and at once in arrival) it is rebased, both streams marking one break.
TEST(NetworkPlaybackLive, AStreamStartingAt900000SecondsMapsToArrivalAndATenSecondJumpIsRebased)
{
    const std::string stream = ReadBytes(LiveStream("live-900000-jump.flv", true, true));
    ASSERT_FALSE(stream.empty());
    ChunkServer server({{stream, 0ms}});
    RecordingVideoSink video;
    RecordingAudioSink audio;
    ReceiveOnce(server.Port(), video, &audio);

    const std::vector<Item> frames = video.recording.Items();
    const std::vector<Item> blocks = audio.recording.Items();
    ASSERT_GE(frames.size(), 90u);
    ASSERT_GE(blocks.size(), 20u);
    // Output times count from the receiver's start, not from the stream's clock.
    EXPECT_LT(frames.front().seconds, 30.0);
    EXPECT_LT(blocks.front().seconds, 30.0);
    EXPECT_TRUE(frames.front().discontinuity);
    for (std::size_t i = 1; i < frames.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_GT(frames[i].seconds, frames[i - 1].seconds);
        // The jump is not played as a 10 s gap.
        EXPECT_LT(frames[i].seconds - frames[i - 1].seconds, 1.0);
    }
    EXPECT_EQ(FlaggedAfterFirst(frames), 1u);
    EXPECT_GE(FlaggedAfterFirst(blocks), 1u);
}

// Media that arrives after a stall longer than the late limit is dropped, not played
// behind time; the first frame after the gap marks a break.
TEST(NetworkPlaybackLive, FramesArrivingLateAfterAStallAreDropped)
{
    const std::string stream = ReadBytes(LiveStream("live-900000-video.flv", false, false));
    ASSERT_FALSE(stream.empty());
    // About 2.4 s of media at once, then a pause that makes the next frames arrive
    // about 0.8 s after their time (well below the 2 s at which the stream is rebased).
    const std::size_t split = stream.size() * 6 / 10;
    ChunkServer server({{stream.substr(0, split), 3200ms}, {stream.substr(split), 0ms}});
    RecordingVideoSink video;
    ReceiveOnce(server.Port(), video, nullptr);

    const std::vector<Item> frames = video.recording.Items();
    ASSERT_GE(frames.size(), 50u);
    EXPECT_LE(frames.size(), 95u);
    EXPECT_GE(FlaggedAfterFirst(frames), 1u);
    for (std::size_t i = 1; i < frames.size(); ++i)
    {
        EXPECT_GT(frames[i].seconds, frames[i - 1].seconds);
    }
}

} // namespace
