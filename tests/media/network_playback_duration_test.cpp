// Network streams that carry a duration play like files through the receive loop: a
// loopback HTTP server that honours byte ranges serves an MP4 made by ffmpeg.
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
#include <functional>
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

// Bounds the waits on frames and states. They return as soon as their condition holds, so only a
// failing test takes this long.
constexpr auto kGenerous = 60s;

// Serves one file over HTTP/1.1, one request per connection, answering "Range:
// bytes=N-" with 206 so that FFmpeg can seek in it.
class RangeHttpServer
{
public:
    // The socket is bound and listening before the thread starts, so the port is known and a
    // client can connect as soon as the constructor returns. The thread comes last because it uses
    // the socket and the body.
    explicit RangeHttpServer(std::string body) : body_(std::move(body))
    {
        socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        EXPECT_EQ(::listen(socket_, 16), 0);
        socklen_t length = sizeof(address);
        ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    // The order matters: the shutdown makes the blocked accept fail, which ends Serve, and only
    // then is the thread joined. Closing the descriptor after the join keeps it valid for as long
    // as the thread may use it.
    ~RangeHttpServer()
    {
        ::shutdown(socket_, SHUT_RDWR);
        thread_.join();
        ::close(socket_);
    }
    int Port() const { return port_; }

private:
    // Handles connections one after another on a single thread. A client that reconnects to seek
    // waits in the listen queue until the previous answer has been sent or dropped.
    void Serve()
    {
        while (true)
        {
            const int connection = ::accept(socket_, nullptr, nullptr);
            if (connection < 0)
            {
                return;
            }
            Answer(connection);
            ::close(connection);
        }
    }
    void Answer(int connection)
    {
        std::string request;
        char buffer[2048];
        // The request can arrive in pieces, so reading goes on until the blank line that ends the
        // headers. A closed connection or an error before that abandons the request without an
        // answer.
        while (request.find("\r\n\r\n") == std::string::npos)
        {
            const ssize_t got = ::recv(connection, buffer, sizeof(buffer), 0);
            if (got <= 0)
            {
                return;
            }
            request.append(buffer, static_cast<std::size_t>(got));
        }
        std::size_t from = 0;
        bool ranged = false;
        const std::size_t range = request.find("Range: bytes=");
        if (range != std::string::npos)
        {
            ranged = true;
            // The offset 13 is the length of the text searched for, and stoul stops at the dash,
            // so "bytes=500-" gives 500. A number after the dash is not read: the answer runs to
            // the end of the file.
            from = std::stoul(request.substr(range + 13));
        }
        // Without this limit a start beyond the end would make substr throw and the length below
        // wrap around.
        from = std::min(from, body_.size());
        std::string head = ranged ? "HTTP/1.1 206 Partial Content\r\n" : "HTTP/1.1 200 OK\r\n";
        head += "Content-Type: video/mp4\r\nAccept-Ranges: bytes\r\nConnection: close\r\n";
        // The length counts only what is sent. For a body of 1000 bytes and a start of 400 it is
        // 600, and the range line reads "bytes 400-999/1000", whose last position is inclusive.
        head += "Content-Length: " + std::to_string(body_.size() - from) + "\r\n";
        if (ranged)
        {
            head += "Content-Range: bytes " + std::to_string(from) + "-" + std::to_string(body_.size() - 1) + "/" +
                    std::to_string(body_.size()) + "\r\n";
        }
        head += "\r\n";
        const std::string answer = head + body_.substr(from);
        std::size_t sent = 0;
        while (sent < answer.size())
        {
            // A send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a
            // connection the client has dropped, as it may do when it seeks, into an error return
            // instead of a signal that would end the test process.
            const ssize_t wrote = ::send(connection, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
            if (wrote <= 0)
            {
                return;
            }
            sent += static_cast<std::size_t>(wrote);
        }
    }

    std::string body_;
    int socket_ = -1;
    int port_ = 0;
    std::thread thread_;
};

// Records size, time and flags of a frame whichever of the three submit calls brings it, and
// admits it. The presentation flags are kept because they tell the blank frame at the end from the
// pictures. The mutex guards the list between the source's thread and the test.
class RecordingVideoSink final : public Runtime::Av::IRuntimeVideoSink
{
public:
    struct Frame
    {
        double seconds;
        std::uint32_t timeFlags;
        std::uint32_t presentationFlags;
        std::uint32_t width;
        std::uint32_t height;
    };

    OrvexRuntimeQueueAdmission SubmitVideoFrame(const OrvexRuntimeVideoFrameView& frame,
                                                const Core::MediaFrameOrigin*) override
    {
        Record(frame.presentationTime, frame.presentationFlags, frame.format.width, frame.format.height);
        return ORVEX_RUNTIME_QUEUE_ADMITTED;
    }
    OrvexRuntimeQueueAdmission SubmitGpuTextureFrame(const OrvexRuntimeGpuTextureFrameView& frame,
                                                     const Core::MediaFrameOrigin*, std::shared_ptr<void>,
                                                     std::shared_ptr<const Runtime::Av::VideoFrameLayout>) override
    {
        Record(frame.presentationTime, frame.presentationFlags, frame.format.width, frame.format.height);
        return ORVEX_RUNTIME_QUEUE_ADMITTED;
    }
    OrvexRuntimeQueueAdmission
    SubmitBorrowedGpuTextureFrame(const OrvexRuntimeGpuTextureFrameView& frame, const Core::MediaFrameOrigin*,
                                  const Runtime::Av::GpuFrameRegion&,
                                  std::shared_ptr<const Runtime::Av::VideoFrameLayout>) override
    {
        Record(frame.presentationTime, frame.presentationFlags, frame.format.width, frame.format.height);
        return ORVEX_RUNTIME_QUEUE_ADMITTED;
    }
    // Waits for a total since the sink was made, and returns false if the bound passes first.
    bool WaitForFrames(std::size_t count)
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, kGenerous, [&] { return frames_.size() >= count; });
    }
    std::vector<Frame> Frames()
    {
        std::lock_guard lock(mutex_);
        return frames_;
    }

private:
    void Record(const OrvexRuntimeMediaTime& time, std::uint32_t presentationFlags, std::uint32_t width,
                std::uint32_t height)
    {
        std::lock_guard lock(mutex_);
        // Turns the time into seconds by its own timebase: a value of 500000000 at 1/1000000000 is
        // 0.5. A denominator of 0 is replaced by 1 to avoid dividing by zero.
        const double seconds = static_cast<double>(time.value) * time.timebaseNumerator /
                               (time.timebaseDenominator == 0 ? 1 : time.timebaseDenominator);
        frames_.push_back({seconds, time.flags, presentationFlags, width, height});
        changed_.notify_all();
    }
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Frame> frames_;
};

// Makes a clip of one second at 30 frames a second, so exactly 30 pictures, which the counts in
// the tests rely on. The faststart flag puts the MP4 index at the front, so a reader need not seek
// to the end to find it. The file is read in binary and served from memory.
std::string ServedClip()
{
    const std::filesystem::path clip =
        MakeMedia("network-counter-1s.mp4", {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=30:duration=1", "-c:v",
                                             "libx264", "-pix_fmt", "yuv420p", "-g", "10", "-movflags", "+faststart"});
    std::ifstream file(clip, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

Runtime::Providers::SourceProviderSetting Flag(const std::wstring& key, bool value)
{
    Runtime::Providers::SourceProviderSetting setting;
    setting.key = key;
    setting.kind = Runtime::Providers::SourceProviderSettingKind::Boolean;
    setting.boolValue = value;
    return setting;
}

// Builds a source of type 46 that plays the clip from the local server. The provider key is looked
// up from the same type number, so the two cannot disagree; the lookup must find an entry, since
// its result is used directly.
std::unique_ptr<FilePlaybackSourceProviderInstance> HttpSource(int port, bool loop, bool showNothing)
{
    Runtime::Providers::SourceProviderSetting endpoint;
    endpoint.key = L"networkInputUrl";
    endpoint.kind = Runtime::Providers::SourceProviderSettingKind::Text;
    endpoint.textValue = L"http://127.0.0.1:" + std::to_wstring(port) + L"/clip.mp4";
    Runtime::Providers::SourceProviderCreateContext context;
    context.source.id = L"network-file";
    context.source.provider_key = FindNetworkPlaybackSourceSpec(46, L"")->providerKey;
    context.source.source_type_value = 46;
    context.settings = {endpoint, Flag(L"loop", loop), Flag(L"showNothingWhenPlaybackEnds", showNothing)};
    return std::make_unique<FilePlaybackSourceProviderInstance>(context);
}

Runtime::Providers::SourceProviderPlaybackState State(const FilePlaybackSourceProviderInstance& source)
{
    Runtime::Providers::SourceProviderPlaybackSnapshot snapshot;
    source.TryGetPlaybackSnapshot(snapshot);
    return snapshot.state;
}

// Polls every 5 ms, so it suits states that last, such as Ended, and may miss a brief one.
bool WaitForState(const FilePlaybackSourceProviderInstance& source,
                  Runtime::Providers::SourceProviderPlaybackState state)
{
    const auto deadline = std::chrono::steady_clock::now() + kGenerous;
    while (std::chrono::steady_clock::now() < deadline)
    {
        if (State(source) == state)
        {
            return true;
        }
        std::this_thread::sleep_for(5ms);
    }
    return false;
}

// A looping stream seeks back to its start at the end and plays on, its output times
// still increasing; the first frame of the new pass marks a break.
TEST(NetworkPlaybackDuration, ALoopingStreamPlaysAgainWithIncreasingOutputTimes)
{
    // Declared before the source, so the server is still running when the source is destroyed.
    RangeHttpServer server(ServedClip());
    RecordingVideoSink video;
    auto source = HttpSource(server.Port(), true, true);
    source->AttachVideoSink(video);
    ASSERT_TRUE(source->Show().Succeeded());
    ASSERT_TRUE(source->Activate().Succeeded());
    // One pass has 30 frames, so 45 reach halfway into the second pass, with 15 more to go before
    // another loop would add a second break.
    ASSERT_TRUE(video.WaitForFrames(45));
    EXPECT_NE(State(*source), Runtime::Providers::kPlaybackEnded);
    // The source is stopped before the frames are read, so the checks work on a finished
    // recording.
    source->Destroy();
    const auto frames = video.Frames();
    ASSERT_GE(frames.size(), 45u);
    // Counting starts at the second frame, so a mark on the very first one does not matter. Just
    // one break is expected, where the second pass begins near 1.0 seconds.
    std::size_t breaks = 0;
    for (std::size_t index = 1; index < frames.size(); ++index)
    {
        SCOPED_TRACE(index);
        EXPECT_GT(frames[index].seconds, frames[index - 1].seconds);
        // The blank frame in the next test carries this bit, so its absence shows that looping
        // puts no blank between the passes.
        EXPECT_EQ(frames[index].presentationFlags & 0x20u, 0u);
        if ((frames[index].timeFlags & ORVEX_RUNTIME_MEDIA_TIME_FLAG_DISCONTINUITY) != 0)
        {
            ++breaks;
            // The second pass continues from the end of the first.
            EXPECT_NEAR(frames[index].seconds, 1.0, 0.05);
        }
    }
    EXPECT_EQ(breaks, 1u);
}

// At its end a stream that does not loop ends, with one blank frame of the last size
// when it shows nothing then, and none when it keeps its last picture.
TEST(NetworkPlaybackDuration, TheEndSendsOneBlankFrameOnlyWhenTheSourceShowsNothing)
{
    // One server is enough for both rounds, as it answers a new connection for each request.
    RangeHttpServer server(ServedClip());
    for (const bool showNothing : {true, false})
    {
        SCOPED_TRACE(showNothing);
        RecordingVideoSink video;
        auto source = HttpSource(server.Port(), false, showNothing);
        source->AttachVideoSink(video);
        ASSERT_TRUE(source->Show().Succeeded());
        ASSERT_TRUE(source->Activate().Succeeded());
        // Waits for the natural end before destroying the source, since stopping earlier could cut
        // off the last frames.
        ASSERT_TRUE(WaitForState(*source, Runtime::Providers::kPlaybackEnded));
        source->Destroy();
        const auto frames = video.Frames();
        // The clip gives 30 pictures, and the blank frame makes 31 when the source shows nothing
        // at the end. An exact count also catches a second blank or a lost picture.
        ASSERT_EQ(frames.size(), showNothing ? 31u : 30u);
        for (std::size_t index = 0; index < 30; ++index)
        {
            EXPECT_EQ(frames[index].presentationFlags & 0x20u, 0u) << "frame " << index;
        }
        if (showNothing)
        {
            EXPECT_EQ(frames.back().presentationFlags, 0x22u);
            EXPECT_EQ(frames.back().width, 160u);
            EXPECT_EQ(frames.back().height, 120u);
            // The blank frame may share the time of the last picture but must not come before it.
            EXPECT_GE(frames.back().seconds, frames[29].seconds);
        }
    }
}

} // namespace
