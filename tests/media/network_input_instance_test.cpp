/*
 * The code runs SRT and RIST input instances through their life cycle and checks what they report
 * and deliver. Helpers build an instance from a settings list, spawn ffmpeg as the remote end on a
 * loopback port, and record the frames and audio blocks the instance hands over. A streaming test
 * attaches its sinks first, then calls Show and Activate, and from there waits on the sink or
 * polls Health, because the media arrives on another thread. The sinks are declared before the
 * instance, so they outlive it when the test ends.
 */
#include "runtime/media/providers/SourceProviderCatalog.h"
#include "runtime/media/sources/NetworkInputSourceProviderInstance.h"
#include "runtime/media/sources/rist/RistInputSourceProviders.h"
#include "runtime/media/sources/srt/SrtInputSourceProviders.h"
#include "support/ImageFixtures.h"
#include "support/MediaTestSupport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <thread>

// Handed to posix_spawn so that the ffmpeg child runs with the environment of the test process.
extern char** environ;

namespace
{

using namespace Orvex::Native;
using namespace Orvex::Native::Media;
using namespace Orvex::Native::Media::Sources;
using namespace Orvex::Tests::Media;
using namespace std::chrono_literals;
using Runtime::Providers::SourceProviderHealthState;
using Runtime::Providers::SourceProviderSettings;

// An upper bound and not a delay: the waits that use it return as soon as their condition holds,
// so a large value costs time only when a test is about to fail.
constexpr auto kGenerous = 60s;

// Cuts each wide character down to one char, which is exact for ASCII only. That is enough for the
// status texts and the passphrase used here, but other text would come out garbled.
std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

// A free loopback port of `type` (the kernel picks it; the socket is closed again).
int FreePort(int type)
{
    const int socketFd = ::socket(AF_INET, type, 0);
    sockaddr_in address{};
    // The port is left at 0 by the value initialization above, and binding to port 0 is what makes
    // the kernel choose a free one.
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    // getsockname reads this as the size of the buffer and writes back the size used, so it must
    // be set before the call.
    socklen_t length = sizeof(address);
    ::getsockname(socketFd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(socketFd);
    return ntohs(address.sin_port);
}

// An ffmpeg process that runs until the object goes.
class Peer
{
public:
    // Starts the process at once and does not wait for it to be ready. A caller therefore waits
    // for the effect it needs, such as the first frames, and not for the peer itself.
    explicit Peer(const std::vector<std::string>& arguments)
    {
        // The program path comes first because it serves both as argv[0] and as the file to run.
        // With -nostdin ffmpeg leaves the standard input it shares with the test alone.
        std::vector<std::string> all = {ORVEX_TEST_FFMPEG_PROGRAM, "-hide_banner", "-loglevel", "error", "-nostdin"};
        all.insert(all.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        // The pointers lead into the strings held by the vector above, so that vector must not
        // change or go away before posix_spawn has returned.
        for (std::string& argument : all)
        {
            argv.push_back(argument.data());
        }
        // The argument array has to end with a null pointer, since posix_spawn is given no count.
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Descriptors 1 and 2 are redirected in the child only, so ffmpeg's output does not mix
        // with the test's own.
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        EXPECT_EQ(::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Peer() { Stop(); }
    // Can be called more than once: the first call kills the child and reaps it, and later ones,
    // including the one from the destructor, find no pid and do nothing.
    void Stop()
    {
        // The guard matters because kill with a pid of -1 would signal every process the user may
        // signal, not just this child.
        if (pid_ > 0)
        {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }

private:
    pid_t pid_ = -1;
};

// Builds the ffmpeg arguments for a synthetic live stream, up to but without the output address,
// which the caller must append as the last argument. Inputs come before codec options because
// ffmpeg applies an option to the file that follows it.
std::vector<std::string> LiveTestPattern(bool video, bool audio)
{
    // Paces the input that follows at its native speed, so the stream behaves like a live source
    // instead of being sent as fast as it encodes.
    std::vector<std::string> arguments = {"-re"};
    if (video)
    {
        arguments.insert(arguments.end(), {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=30"});
    }
    if (audio)
    {
        arguments.insert(arguments.end(), {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000"});
    }
    if (video)
    {
        // At 30 frames a second, -g 15 gives a key frame at least every half second, so a receiver
        // that joins in the middle soon finds a point to decode from.
        arguments.insert(arguments.end(), {"-c:v", "libx264", "-preset", "ultrafast", "-tune", "zerolatency", "-g",
                                           "15", "-pix_fmt", "yuv420p"});
    }
    if (audio)
    {
        arguments.insert(arguments.end(), {"-c:a", "aac", "-b:a", "64k"});
    }
    arguments.insert(arguments.end(), {"-f", "mpegts"});
    return arguments;
}

// Accepts frames through the three submit calls and reduces them to one record, so the tests hold
// whether the pictures arrive in memory or as GPU textures. Only plain numbers are kept and the
// frame views are not held past the call. The mutex guards the list between the delivering thread
// and the test.
class RecordingVideoSink final : public Runtime::Av::IRuntimeVideoSink
{
public:
    OrvexRuntimeQueueAdmission SubmitVideoFrame(const OrvexRuntimeVideoFrameView& frame,
                                                const Core::MediaFrameOrigin*) override
    {
        Record(frame.format.width, frame.format.height, frame.presentationTime, frame.sequenceNumber);
        return ORVEX_RUNTIME_QUEUE_ADMITTED;
    }
    OrvexRuntimeQueueAdmission SubmitGpuTextureFrame(const OrvexRuntimeGpuTextureFrameView& frame,
                                                     const Core::MediaFrameOrigin*, std::shared_ptr<void>,
                                                     std::shared_ptr<const Runtime::Av::VideoFrameLayout>) override
    {
        Record(frame.format.width, frame.format.height, frame.presentationTime, frame.sequenceNumber);
        return ORVEX_RUNTIME_QUEUE_ADMITTED;
    }
    OrvexRuntimeQueueAdmission
    SubmitBorrowedGpuTextureFrame(const OrvexRuntimeGpuTextureFrameView& frame, const Core::MediaFrameOrigin*,
                                  const Runtime::Av::GpuFrameRegion&,
                                  std::shared_ptr<const Runtime::Av::VideoFrameLayout>) override
    {
        Record(frame.format.width, frame.format.height, frame.presentationTime, frame.sequenceNumber);
        return ORVEX_RUNTIME_QUEUE_ADMITTED;
    }

    struct Frame
    {
        std::uint32_t width;
        std::uint32_t height;
        OrvexRuntimeMediaTime time;
        std::uint64_t sequence;
    };

    // Returns true at once if enough frames are already there, and false if the bound passes
    // first. The count is the total since the sink was made, not the number of new frames.
    bool WaitForFrames(std::size_t count)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, kGenerous, [&] { return frames.size() >= count; });
    }
    // Returns a copy made under the lock, so a test can walk the list while the instance is still
    // submitting.
    std::vector<Frame> Frames()
    {
        std::lock_guard lock(mutex);
        return frames;
    }

private:
    void Record(std::uint32_t width, std::uint32_t height, OrvexRuntimeMediaTime time, std::uint64_t sequence)
    {
        std::lock_guard lock(mutex);
        frames.push_back({width, height, time, sequence});
        changed.notify_all();
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Frame> frames;
};

// Keeps a summary of the audio instead of the blocks. The fields are public, so a test that reads
// them while the instance is active must hold the mutex itself.
class RecordingAudioSink final : public Runtime::Av::IRuntimeAudioSink
{
public:
    OrvexRuntimeQueueAdmission SubmitAudioBlock(const OrvexRuntimeAudioBlockView& block,
                                                const Runtime::Av::AudioPlaybackPosition* position) override
    {
        std::lock_guard lock(mutex);
        ++blocks;
        // Sticky: a single block that comes with a playback position leaves this true, so a later
        // false proves that no block had one.
        withPosition = withPosition || position != nullptr;
        lastWindow = block.targetLatencyFrames;
        lastRate = block.format.sampleRate;
        return ORVEX_RUNTIME_QUEUE_ADMITTED;
    }
    std::mutex mutex;
    std::size_t blocks = 0;
    bool withPosition = false;
    std::uint32_t lastWindow = 0;
    std::uint32_t lastRate = 0;
};

// Fills in the identity and settings an instance is created from. The provider key and the type
// number go together, and the two factories below keep them paired.
Runtime::Providers::SourceProviderCreateContext Context(const std::wstring& providerKey, std::uint32_t type,
                                                        SourceProviderSettings settings)
{
    Runtime::Providers::SourceProviderCreateContext context;
    context.source.id = L"source-1";
    context.source.provider_key = providerKey;
    context.source.source_type_value = type;
    context.settings = std::move(settings);
    return context;
}

// The number 32 is the source type that the descriptor must report back, as the life cycle test
// checks.
std::unique_ptr<NetworkInputSourceProviderInstance> Srt(SourceProviderSettings settings)
{
    return std::make_unique<NetworkInputSourceProviderInstance>(Context(L"SrtInput", 32, std::move(settings)),
                                                                NetworkInputProtocol::Srt);
}

std::unique_ptr<NetworkInputSourceProviderInstance> Rist(SourceProviderSettings settings)
{
    return std::make_unique<NetworkInputSourceProviderInstance>(Context(L"RistInput", 45, std::move(settings)),
                                                                NetworkInputProtocol::Rist);
}

// Polls the health until `predicate` holds (bounded generously).
bool WaitForHealth(const NetworkInputSourceProviderInstance& instance,
                   const std::function<bool(const Runtime::Providers::SourceProviderHealthSnapshot&)>& predicate,
                   std::chrono::steady_clock::duration bound = kGenerous)
{
    // The steady clock keeps the bound correct when the system time is changed during the wait.
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (std::chrono::steady_clock::now() < deadline)
    {
        // Each round takes a fresh snapshot and calls the predicate again, so a predicate may keep
        // state between calls. A state that lasts less than the 5 ms pause can be missed.
        if (predicate(instance.Health()))
        {
            return true;
        }
        std::this_thread::sleep_for(5ms);
    }
    return false;
}

// Checks that a snapshot was available as well, so a failed query shows up as a test failure and
// not just as an odd state.
Runtime::Providers::SourceProviderPlaybackState PlaybackState(const NetworkInputSourceProviderInstance& instance)
{
    Runtime::Providers::SourceProviderPlaybackSnapshot snapshot;
    EXPECT_TRUE(instance.TryGetPlaybackSnapshot(snapshot));
    return snapshot.state;
}

// Follows one instance from Ready through Visible and Failed to Closed without any network
// traffic. The steps build on each other: the failure from the missing sink needs the earlier
// Show, and the final refusals need the Destroy.
TEST(NetworkInput, LifecycleRefusalsAndSnapshots)
{
    auto instance = Srt({});
    EXPECT_EQ(instance->Health().state, SourceProviderHealthState::Ready);
    EXPECT_EQ(instance->Health().statusText, L"SRT input source provider ready.");
    EXPECT_EQ(PlaybackState(*instance), Runtime::Providers::kPlaybackStopped);
    const auto descriptor = instance->DescribeSourceProvider();
    EXPECT_EQ(descriptor.sourceTypeValue, 32u);
    // The key is SrtInput, which has 8 characters.
    EXPECT_EQ(descriptor.providerKey.length, 8u);

    // Activating before Show is refused without touching the health, which must still read Ready
    // afterwards.
    const auto early = instance->Activate();
    EXPECT_EQ(early.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(early.message, L"SRT input source must be shown before activation.");
    EXPECT_EQ(instance->Health().state, SourceProviderHealthState::Ready);

    ASSERT_TRUE(instance->Show().Succeeded());
    EXPECT_EQ(instance->Health().state, SourceProviderHealthState::Visible);
    EXPECT_EQ(instance->Health().statusText, L"SRT input source ready. Receiver will connect asynchronously.");
    Runtime::Providers::SourceProviderPlaybackSnapshot snapshot;
    ASSERT_TRUE(instance->TryGetPlaybackSnapshot(snapshot));
    EXPECT_TRUE(snapshot.available);
    EXPECT_EQ(snapshot.state, Runtime::Providers::kPlaybackReady);
    // No picture has been decoded yet, so the size is 0. The test with a real sender sees 320 by
    // 240 here once frames arrive.
    EXPECT_EQ(snapshot.naturalWidth, 0u);
    EXPECT_EQ(snapshot.itemIndex, -1);
    EXPECT_FALSE(snapshot.seekable || snapshot.canPlayPause);

    // The instance is shown but has no video sink. Unlike the early activation above, this refusal
    // also moves the health and the playback state to Failed.
    const auto noSink = instance->Activate();
    EXPECT_EQ(noSink.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(noSink.message, L"SRT input requires a video destination.");
    EXPECT_EQ(instance->Health().state, SourceProviderHealthState::Failed);
    EXPECT_EQ(instance->Health().statusText, L"SRT input requires a video destination.");
    EXPECT_EQ(PlaybackState(*instance), Runtime::Providers::kPlaybackFailed);

    Runtime::Providers::SourceProviderCommand command;
    command.kind = 100;
    EXPECT_EQ(instance->ExecuteCommand(command).message,
              L"SRT input is a live source and does not support media playback commands.");

    // Hide succeeds from the failed state too and replaces the failure text with its own.
    ASSERT_TRUE(instance->Hide().Succeeded());
    EXPECT_EQ(instance->Health().statusText, L"SRT input source hidden and media input closed.");
    ASSERT_TRUE(instance->Destroy().Succeeded());
    EXPECT_EQ(instance->Health().state, SourceProviderHealthState::Closed);
    EXPECT_EQ(instance->Health().statusText, L"SRT input source provider destroyed.");
    EXPECT_EQ(PlaybackState(*instance), Runtime::Providers::kPlaybackUnavailable);
    // Both calls run while the list is being built, Show before Activate, and both come after
    // Destroy. They must give the same generic refusal, since a destroyed instance cannot be
    // brought back.
    for (const auto& result : {instance->Show(), instance->Activate()})
    {
        EXPECT_EQ(result.code, 7u);
        EXPECT_EQ(result.message, Runtime::Providers::kGenericProviderStatusMessage);
        EXPECT_EQ(result.messageKey, Runtime::Providers::kGenericProviderStatusKey);
    }
    EXPECT_EQ(instance->Health().state, SourceProviderHealthState::Closed);
}

// Checks how settings become an input address, a list of open options and an address fit for
// display, without opening anything. The same output object is passed to successive calls, and the
// exact option counts show that a call replaces the earlier options instead of adding to them.
TEST(NetworkInput, PreparationBuildsTheInputAndHidesSecrets)
{
    PreparedNetworkInput prepared;
    std::filesystem::path tools;
    auto rist = Rist({});
    ASSERT_TRUE(rist->PrepareRuntimeSettings({}, prepared, tools).Succeeded());
    EXPECT_EQ(prepared.inputUrl, L"rist://@0.0.0.0:9001");
    EXPECT_EQ(prepared.displayAddress, prepared.inputUrl);
    EXPECT_FALSE(tools.empty());
    // Flattens the options to name=value, with an exclamation mark for the required ones, so one
    // comparison covers names, values, flags and order. Of the RIST defaults only rw_timeout is
    // not required.
    std::vector<std::wstring> names;
    for (const auto& option : prepared.openOptions.options)
    {
        names.push_back(option.name + L"=" + option.value + (option.required ? L"!" : L""));
    }
    EXPECT_EQ(names, (std::vector<std::wstring>{L"rw_timeout=1500000", L"rist_profile=1!", L"buffer_size=1000!",
                                                L"fifo_size=8192!", L"overrun_nonfatal=1!", L"pkt_size=1316!"}));
    // The spaces around the secret are trimmed. The six default options come first, so the secret
    // and the key size land at indexes 6 and 7 and the total is 8.
    ASSERT_TRUE(rist->PrepareRuntimeSettings(
                        {TextProviderSetting(L"secret", L" s3cret "), IntProviderSetting(L"encryptionBits", 128)},
                        prepared, tools)
                    .Succeeded());
    ASSERT_EQ(prepared.openOptions.options.size(), 8u);
    EXPECT_EQ(prepared.openOptions.options[6].value, L"s3cret");
    EXPECT_EQ(prepared.openOptions.options[7].value, L"128");
    // Once a secret is set, a fixed text takes the place of the address that health reports would
    // show.
    EXPECT_EQ(prepared.displayAddress, L"Protected RIST input address.");

    auto srt = Srt({});
    // A passphrase of blanks counts as none, so the address stays readable. The extra argument
    // -probesize 32 loses its dash and becomes an option that is not required.
    ASSERT_TRUE(srt->PrepareRuntimeSettings({TextProviderSetting(L"passphrase", L"   "),
                                             TextProviderSetting(L"extraArgs", L"-probesize 32")},
                                            prepared, tools)
                    .Succeeded());
    EXPECT_EQ(prepared.displayAddress, prepared.inputUrl);
    ASSERT_EQ(prepared.openOptions.options.size(), 2u);
    EXPECT_EQ(prepared.openOptions.options[1].name, L"probesize");
    EXPECT_FALSE(prepared.openOptions.options[1].required);
    ASSERT_TRUE(srt->PrepareRuntimeSettings({TextProviderSetting(L"passphrase", L"0123456789"),
                                             IntProviderSetting(L"encryptionKeyLength", 16)},
                                            prepared, tools)
                    .Succeeded());
    EXPECT_EQ(prepared.displayAddress, L"Protected SRT input address.");
    // For SRT the passphrase travels inside the input address itself, which is why that address
    // must not be displayed. The RIST secret above is passed as an open option instead.
    EXPECT_NE(prepared.inputUrl.find(L"passphrase=0123456789"), std::wstring::npos);

    // A failed preparation fails Show and the health.
    auto bad = Srt({IntProviderSetting(L"port", 0)});
    // The instance can be created with port 0, and the range check is met only when Show prepares
    // the settings.
    const auto shown = bad->Show();
    EXPECT_EQ(shown.message, L"SRT input port must be between 1 and 65535.");
    EXPECT_EQ(bad->Health().state, SourceProviderHealthState::Failed);
    EXPECT_EQ(bad->Health().messageKey, L"native.9da74040cf6ec215");
}

// Streams encrypted video and audio from ffmpeg as the SRT listener, with the instance as the side
// that connects. It then checks the health, the frame times, the audio window and the return to
// Ready, and finally the registration of the providers in a catalog.
TEST(SrtInput, ReceivesFromARealListenerAndRegistersOnce)
{
    // SRT runs over UDP, so the free port has to be a datagram port.
    const int port = FreePort(SOCK_DGRAM);
    // The passphrase and the key length of 32 must match the settings given to the instance below,
    // or the two sides do not agree on a connection.
    const std::string url =
        "srt://127.0.0.1:" + std::to_string(port) + "?mode=listener&passphrase=0123456789abcdef&pbkeylen=32";
    std::vector<std::string> arguments = LiveTestPattern(true, true);
    arguments.push_back(url);
    Peer sender(arguments);

    RecordingVideoSink video;
    RecordingAudioSink audio;
    // The extra arguments limit how much of the stream is examined before playback, here to half a
    // second (500000 microseconds) or 500000 bytes, so the first frames come sooner.
    auto instance =
        Srt({TextProviderSetting(L"host", L"127.0.0.1"), IntProviderSetting(L"port", port),
             TextProviderSetting(L"passphrase", L"0123456789abcdef"), IntProviderSetting(L"encryptionKeyLength", 32),
             TextProviderSetting(L"extraArgs", L"-analyzeduration 500000 -probesize 500000")});
    // The video sink must be in place before Activate, which refuses to run without one.
    instance->AttachVideoSink(video);
    instance->AttachAudioSink(audio);
    ASSERT_TRUE(instance->Show().Succeeded());
    ASSERT_TRUE(instance->Activate().Succeeded());
    ASSERT_TRUE(instance->Activate().Succeeded()) << "a second activation is a no-op";
    ASSERT_TRUE(video.WaitForFrames(10)) << Narrow(instance->Health().statusText) << " "
                                         << Narrow(instance->Health().detail);
    const auto health = instance->Health();
    EXPECT_EQ(health.state, SourceProviderHealthState::Live);
    EXPECT_EQ(health.statusText, L"SRT input is receiving media.");
    EXPECT_EQ(health.detail, L"Protected SRT input address.");
    Runtime::Providers::SourceProviderPlaybackSnapshot snapshot;
    instance->TryGetPlaybackSnapshot(snapshot);
    EXPECT_EQ(snapshot.state, Runtime::Providers::kPlaybackPlaying);
    EXPECT_EQ(snapshot.naturalWidth, 320u);
    EXPECT_EQ(snapshot.naturalHeight, 240u);

    const auto frames = video.Frames();
    EXPECT_EQ(frames[0].width, 320u);
    // The first frame has no predecessor to continue from, so it must be marked as a break.
    EXPECT_NE(frames[0].time.flags & ORVEX_RUNTIME_MEDIA_TIME_FLAG_DISCONTINUITY, 0u);
    for (std::size_t index = 1; index < frames.size(); ++index)
    {
        EXPECT_EQ(frames[index].time.timebaseDenominator, 1000000000u);
        // Times and sequence numbers need only grow. Equal steps are not required, so a dropped
        // frame does not fail the test.
        EXPECT_GT(frames[index].time.value, frames[index - 1].time.value);
        EXPECT_GT(frames[index].sequence, frames[index - 1].sequence);
    }
    {
        // The instance is still active and may be submitting audio, so the fields are read under
        // the sink's own lock.
        std::lock_guard lock(audio.mutex);
        EXPECT_GT(audio.blocks, 0u);
        EXPECT_FALSE(audio.withPosition);
        // The window is a tenth of a second in frames, rounded up: a rate of 48000 gives 4800, and
        // 11025 gives 1103 instead of 1102.
        EXPECT_EQ(audio.lastWindow, (audio.lastRate + 9) / 10);
    }

    // Deactivating ends the reception but leaves the source shown, so playback goes back to Ready
    // and not to Stopped.
    ASSERT_TRUE(instance->Deactivate().Succeeded());
    EXPECT_EQ(instance->Health().statusText, L"SRT input source ended.");
    EXPECT_EQ(PlaybackState(*instance), Runtime::Providers::kPlaybackReady);
    ASSERT_TRUE(instance->Destroy().Succeeded());

    Runtime::Providers::SourceProviderCatalog catalog(false);
    ASSERT_TRUE(Sources::Srt::RegisterSrtInputSourceProviders(catalog).Succeeded());
    ASSERT_TRUE(Sources::Rist::RegisterRistInputSourceProviders(catalog).Succeeded());
    // The SRT provider is already in this catalog, so a second registration must fail, and the
    // lookups below show that both keys are still there.
    EXPECT_TRUE(Sources::Srt::RegisterSrtInputSourceProviders(catalog).Failed());
    std::vector<std::wstring> keys;
    for (const auto& entry : catalog.RegisteredProviders())
    {
        keys.push_back(entry.providerKey);
    }
    EXPECT_NE(std::find(keys.begin(), keys.end(), L"SrtInput"), keys.end());
    EXPECT_NE(std::find(keys.begin(), keys.end(), L"RistInput"), keys.end());
}

// Standard error of this process, captured into a file for the life of the object.
class CapturedStandardError
{
public:
    // The process id in the file name keeps test processes that run at the same time apart.
    CapturedStandardError()
        : path_(std::filesystem::temp_directory_path() / ("orvex-srt-stderr-" + std::to_string(::getpid()) + ".txt"))
    {
        // Text still buffered from before the capture is written out first, or it would end up in
        // the file.
        std::fflush(stderr);
        // Keeps a second descriptor for the real standard error, which Restore needs to put it
        // back. Descriptor 2 is replaced for the whole process, so output that libraries write
        // directly is captured as well.
        saved_ = ::dup(2);
        const int file = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(file, 2);
        ::close(file);
    }
    ~CapturedStandardError() { Restore(); }
    // Puts standard error back, returns the captured text and removes the file. The text is there
    // for the first call only: the destructor's later call finds no file and gets an empty string.
    std::string Restore()
    {
        if (saved_ >= 0)
        {
            // Flushed while descriptor 2 still leads to the file, so that the last buffered text
            // is captured too.
            std::fflush(stderr);
            ::dup2(saved_, 2);
            ::close(saved_);
            saved_ = -1;
        }
        std::ifstream in(path_);
        std::stringstream text;
        text << in.rdbuf();
        std::filesystem::remove(path_);
        return text.str();
    }

private:
    std::filesystem::path path_;
    int saved_ = -1;
};

// Nothing listens on the port, so the instance keeps trying. The test collects four status changes
// and checks that they alternate, then looks for the passphrase in the places where an address
// could leak.
TEST(SrtInput, AnUnreachablePeerAlternatesConnectingAndWaitingAndNeverShowsThePassphrase)
{
    const int port = FreePort(SOCK_DGRAM);
    const std::wstring passphrase = L"unguessable-passphrase-42";
    RecordingVideoSink video;
    auto instance = Srt({IntProviderSetting(L"port", port), TextProviderSetting(L"passphrase", passphrase),
                         IntProviderSetting(L"encryptionKeyLength", 32)});
    instance->AttachVideoSink(video);
    // The capture begins before Show, so anything written while the address is prepared and opened
    // is included.
    CapturedStandardError captured;
    ASSERT_TRUE(instance->Show().Succeeded());
    ASSERT_TRUE(instance->Activate().Succeeded());
    std::vector<std::wstring> seen;
    // Notes a status text only when it differs from the last one noted, and skips the short-lived
    // text from activation. Polling connecting, connecting, waiting thus adds two entries, and the
    // wait ends at four.
    const auto record = [&](const Runtime::Providers::SourceProviderHealthSnapshot& health)
    {
        if (health.statusText != L"SRT input source active." && (seen.empty() || seen.back() != health.statusText))
        {
            seen.push_back(health.statusText);
        }
        return seen.size() >= 4;
    };
    EXPECT_TRUE(WaitForHealth(*instance, record));
    // A source that is still trying to connect counts as playing, even though no frame has
    // arrived.
    EXPECT_EQ(PlaybackState(*instance), Runtime::Providers::kPlaybackPlaying);
    const auto waiting = instance->Health();
    // Destroyed before the capture ends, so that output from shutting down is searched as well.
    instance->Destroy();
    const std::string standardError = captured.Restore();

    ASSERT_GE(seen.size(), 4u);
    // Either text may come first, since polling can miss the beginning, but neighbours must
    // differ. The bound leaves out the last entry because the body reads the one after it.
    for (std::size_t index = 0; index + 1 < seen.size(); ++index)
    {
        const bool connecting = seen[index] == L"SRT input is connecting.";
        EXPECT_TRUE(connecting || seen[index] == L"SRT input is waiting for media.") << Narrow(seen[index]);
        EXPECT_EQ(seen[index + 1] == L"SRT input is connecting.", !connecting) << Narrow(seen[index + 1]);
    }
    EXPECT_EQ(waiting.detail.find(passphrase), std::wstring::npos);
    for (const std::wstring& text : seen)
    {
        EXPECT_EQ(text.find(passphrase), std::wstring::npos);
    }
    EXPECT_EQ(standardError.find(Narrow(passphrase)), std::string::npos) << standardError;
    EXPECT_TRUE(video.Frames().empty());
}

// A stream without video is a final failure and not a reason to retry, even though the connection
// itself works. The sender offers audio only, and the short probing limits let the instance find
// that out quickly.
TEST(SrtInput, AnAudioOnlyStreamFailsAndDoesNotReconnect)
{
    const int port = FreePort(SOCK_DGRAM);
    std::vector<std::string> arguments = LiveTestPattern(false, true);
    arguments.push_back("srt://127.0.0.1:" + std::to_string(port) + "?mode=listener");
    Peer sender(arguments);
    RecordingVideoSink video;
    auto instance = Srt({IntProviderSetting(L"port", port),
                         TextProviderSetting(L"extraArgs", L"-analyzeduration 500000 -probesize 500000")});
    instance->AttachVideoSink(video);
    ASSERT_TRUE(instance->Show().Succeeded());
    ASSERT_TRUE(instance->Activate().Succeeded());
    ASSERT_TRUE(
        WaitForHealth(*instance, [](const auto& health) { return health.state == SourceProviderHealthState::Failed; }))
        << Narrow(instance->Health().statusText);
    EXPECT_EQ(instance->Health().statusText, L"SRT input has no supported video stream.");
    // The run ended: nothing reconnects and the state stays failed.
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(instance->Health().statusText, L"SRT input has no supported video stream.");
    EXPECT_EQ(PlaybackState(*instance), Runtime::Providers::kPlaybackFailed);
    // The ended worker must be joined before a new activation.
    EXPECT_EQ(instance->Activate().message, L"SRT input could not restart yet.");
}

// Compares an update with equal settings, one with a changed port, and one made while hidden. No
// peer is needed, because only the reported states are checked.
TEST(SrtInput, SettingsChangesRestartOnlyWhenTheInputChanges)
{
    const int port = FreePort(SOCK_DGRAM);
    RecordingVideoSink video;
    SourceProviderSettings settings = {IntProviderSetting(L"port", port)};
    auto instance = Srt(settings);
    instance->AttachVideoSink(video);
    ASSERT_TRUE(instance->Show().Succeeded());
    ASSERT_TRUE(instance->Activate().Succeeded());
    // These are the same settings again, so the update is merely acknowledged and the source stays
    // Live.
    ASSERT_TRUE(instance->UpdateSettings(settings, {}).Succeeded());
    EXPECT_EQ(instance->Health().statusText, L"SRT input source settings updated.");
    EXPECT_EQ(instance->Health().state, SourceProviderHealthState::Live);
    // Picks a neighbouring port that is valid and different: 40000 becomes 40001, while 65535 goes
    // down to 65534 because there is nothing above it.
    settings = {IntProviderSetting(L"port", port == 65535 ? port - 1 : port + 1)};
    ASSERT_TRUE(instance->UpdateSettings(settings, {}).Succeeded());
    EXPECT_EQ(PlaybackState(*instance), Runtime::Providers::kPlaybackPlaying);
    ASSERT_TRUE(instance->Hide().Succeeded());
    // Hidden: stored, nothing reported, no restart.
    ASSERT_TRUE(instance->UpdateSettings({IntProviderSetting(L"port", port)}, {}).Succeeded());
    EXPECT_EQ(instance->Health().statusText, L"SRT input source hidden and media input closed.");
    EXPECT_EQ(PlaybackState(*instance), Runtime::Providers::kPlaybackStopped);
}

// Here the instance is the listening side, as the @ in its address says, so it is activated before
// the sender starts.
TEST(RistInput, ReceivesFromARealSender)
{
    // Clearing the lowest bit rounds down to an even number: 40001 becomes 40000, and 40000 stays.
    const int port = FreePort(SOCK_DGRAM) & ~1; // RIST uses an even port and the odd one above it
    RecordingVideoSink video;
    auto instance = Rist({TextProviderSetting(L"url", L"rist://@127.0.0.1:" + std::to_wstring(port))});
    instance->AttachVideoSink(video);
    ASSERT_TRUE(instance->Show().Succeeded());
    ASSERT_TRUE(instance->Activate().Succeeded());
    std::vector<std::string> arguments = LiveTestPattern(true, false);
    arguments.push_back("rist://127.0.0.1:" + std::to_string(port) + "?rist_profile=1");
    Peer sender(arguments);
    ASSERT_TRUE(video.WaitForFrames(5)) << Narrow(instance->Health().statusText) << " "
                                        << Narrow(instance->Health().detail);
    EXPECT_EQ(instance->Health().statusText, L"RIST input is receiving media.");
    // No secret is set, so the detail shows the address as it was given.
    EXPECT_EQ(instance->Health().detail, L"rist://@127.0.0.1:" + std::to_wstring(port));
    // Ends the sender while the instance is still receiving; the peer's destructor then has
    // nothing left to stop.
    sender.Stop();
    ASSERT_TRUE(instance->Destroy().Succeeded());
}

} // namespace
