/*
 * Opens an ALSA stream for each enabled monitor channel and moves mixed samples to it through a
 * ring buffer. Start prepares the rings but opens no device; configuring a channel, or changing
 * the default it follows, closes and reopens its stream. The session mutex orders control calls
 * and snapshots, while each channel's own mutex keeps the mix thread away from a channel being
 * opened or closed. Device failures end in the channel's status and counters, which
 * ApplyOutputState copies out.
 */
#include "runtime/audio/AudioMonitorSession.h"

#include "foundation/text/TextEncoding.h"
#include "platform-linux/audio/AlsaPlayback.h"
#include "platform-linux/capture/AlsaCapture.h"

#include <array>
#include <atomic>
#include <cmath>
#include <mutex>
#include <thread>
#include <vector>

// Plays the monitor mixes on ALSA PCMs. Each open channel has a playback thread in
// place of an output unit's render callback: it takes one period at a time from the
// channel's ring, which the mix thread fills once per quantum without waiting.
namespace Orvex::Native::Audio
{
namespace
{

namespace Alsa = Orvex::Platform::Audio;

// The platform's statuses, kept so the host reads the same values everywhere.
constexpr std::int32_t kBadDeviceStatus = 0x21646576; // '!dev'
// Reported when a quantum cannot be queued and when the playback thread cannot be created.
constexpr std::int32_t kParameterStatus = -50;

// The atomics are shared with the mix or playback thread. The plain configuration fields belong to
// the session mutex, and stream and period must not change while the player runs.
struct Channel
{
    std::vector<float> ring;
    // One producer (the mix thread) and one consumer (the playback thread): samples are
    // written before the position that publishes them.
    std::atomic<std::uint64_t> readPosition{0};
    // Both positions count samples, not frames, and keep growing; the modulo is applied only when
    // indexing. Write minus read is therefore the fill level, and a full ring is told apart from
    // an empty one.
    std::atomic<std::uint64_t> writePosition{0};
    // Taken by the mix thread and by open and close. The playback thread never takes it, which is
    // why CloseChannel can join that thread while holding it.
    std::mutex mutex;
    std::wstring endpointId = L"default";
    bool enabled = false;
    float gain = 1.0f;
    // Lets the mix thread queue samples; active is the separate flag that snapshots report as
    // outputRunning.
    std::atomic<bool> running{false};
    std::atomic<bool> active{false};
    std::atomic<std::int32_t> status{0};
    std::atomic<std::uint64_t> renderedFrames{0};
    std::atomic<std::uint64_t> silenceFrames{0};
    std::atomic<std::uint64_t> startCount{0};
    std::atomic<std::uint64_t> errorCount{0};
    bool configured = false;
    std::int32_t configurationStatus = 0;
    std::atomic<std::uint64_t> configurationChanges{0};

    std::unique_ptr<Alsa::AlsaPlaybackStream> stream;
    std::thread player;
    std::atomic<bool> stopPlayer{false};
    std::vector<float> period;
    std::uint32_t channelCount = 0;
};

// Fills one period from the ring, as the device asks for it: what is there, then
// silence, counting both.
void FillPeriod(Channel& channel, float* out, std::uint64_t wanted) noexcept
{
    // Relaxed is enough for the position this thread alone advances during playback. The acquire
    // load of the other one pairs with the release in SubmitQuantum, so the samples it covers are
    // visible.
    const std::uint64_t read = channel.readPosition.load(std::memory_order_relaxed);
    const std::uint64_t available = channel.writePosition.load(std::memory_order_acquire) - read;
    const std::uint64_t copied = std::min(available, wanted);
    const std::size_t size = channel.ring.size();
    for (std::uint64_t i = 0; i < copied; ++i)
    {
        out[i] = channel.ring[(read + i) % size];
    }
    for (std::uint64_t i = copied; i < wanted; ++i)
    {
        out[i] = 0.0f;
    }
    // Stored only after the copy, because it hands the slots back to the mix thread, which may
    // overwrite them at once.
    channel.readPosition.store(read + copied, std::memory_order_release);
    // Samples become frames here: with 2 channels, 960 wanted and 600 available, 360 zeros add 180
    // silence frames and 480 rendered frames.
    channel.silenceFrames.fetch_add((wanted - copied) / channel.channelCount, std::memory_order_relaxed);
    channel.renderedFrames.fetch_add(wanted / channel.channelCount, std::memory_order_relaxed);
}

void PlayLoop(Channel& channel) noexcept
{
    Alsa::AlsaPlaybackStream& stream = *channel.stream;
    const std::uint32_t frames = stream.PeriodFrames();
    std::uint32_t pendingFrames = 0;
    std::uint32_t offset = 0;
    while (!channel.stopPlayer.load(std::memory_order_acquire))
    {
        // A false answer leads back to the stop flag, so a device that accepts nothing does not
        // hide a stop request.
        if (!stream.WaitWritable(50))
        {
            continue;
        }
        // The next period is taken from the ring only once the last one is fully written, so a
        // partial write loses nothing.
        if (pendingFrames == 0)
        {
            FillPeriod(channel, channel.period.data(), static_cast<std::uint64_t>(frames) * channel.channelCount);
            pendingFrames = frames;
            offset = 0;
        }
        // A write may take fewer frames than offered. If a stereo stream takes 300 of 480,
        // pendingFrames becomes 180, offset becomes 300 and the next write starts at sample 600.
        const Alsa::AlsaPlaybackStream::WriteResult written = stream.Write(
            channel.period.data() + static_cast<std::size_t>(offset) * channel.channelCount, pendingFrames);
        if (written.recovered)
        {
            channel.errorCount.fetch_add(1, std::memory_order_relaxed);
        }
        // The error ends the loop, but the thread object stays joinable until CloseChannel joins
        // it.
        if (written.error != 0)
        {
            channel.status.store(written.error, std::memory_order_relaxed);
            channel.errorCount.fetch_add(1, std::memory_order_relaxed);
            channel.active.store(false, std::memory_order_relaxed);
            return;
        }
        pendingFrames -= written.frames;
        offset += written.frames;
    }
}

// True when the id names a PCM the endpoint catalog lists for output.
bool IsListedOutputEndpoint(const std::string& pcmName)
{
    for (const Orvex::Platform::Capture::AlsaPcmEndpoint& endpoint :
         Orvex::Platform::Capture::EnumerateAlsaPcmEndpoints())
    {
        // The name must match exactly, and an entry that is not marked for playback does not
        // count.
        if (endpoint.playback && endpoint.name == pcmName)
        {
            return true;
        }
    }
    return false;
}

// Locks are taken in one order: mutex_ first, then a channel's mutex. SubmitQuantum never touches
// mutex_, so a slow device open under it does not hold up the mix thread.
class AlsaMonitorSession final : public IAudioMonitorSession
{
public:
    // The players must be joined before the members go, since destroying a joinable std::thread
    // terminates the process.
    ~AlsaMonitorSession() override { Stop(); }

    void Start(const AudioGraphConfig& config) override
    {
        ValidateAudioGraphConfig(config);
        if (config.sampleFormat != ORVEX_RUNTIME_AUDIO_SAMPLE_FORMAT_FLOAT32_INTERLEAVED)
        {
            throw AudioException("Audio monitoring requires the authoritative float32-interleaved mix format.",
                                 AudioErrorCode::UnsupportedFormat);
        }
        std::lock_guard lock(mutex_);
        if (running_)
        {
            throw AudioException("Audio monitor session is already running.", AudioErrorCode::InvalidState);
        }
        // Kept because channels are opened later, with this rate, channel count and quantum size.
        config_ = config;
        defaultDevice_ = L"default";
        ducking_ = true;
        // Two seconds of interleaved samples: 48000 Hz with 2 channels gives 192000 floats.
        const std::size_t ringSize = static_cast<std::size_t>(config.sampleRate) * config.channelCount * 2;
        for (Channel& channel : channels_)
        {
            // Comes before the ring is reassigned, because a playback thread reads the ring
            // without a lock.
            CloseChannel(channel);
            channel.endpointId = L"default";
            channel.enabled = false;
            channel.gain = 1.0f;
            channel.ring.assign(ringSize, 0.0f);
            channel.period.clear();
            channel.channelCount = config.channelCount;
            channel.status = 0;
            channel.renderedFrames = 0;
            channel.silenceFrames = 0;
            channel.startCount = 0;
            channel.errorCount = 0;
            channel.configured = false;
            channel.configurationStatus = 0;
            channel.configurationChanges = 0;
        }
        running_ = true;
        // Published last, with release order, so a mix thread that sees it also sees the prepared
        // rings.
        accepting_.store(true, std::memory_order_release);
    }

    void ConfigureDefaultOutputDevice(std::wstring endpointId) override
    {
        if (endpointId.empty())
        {
            throw AudioException("Default audio monitor output requires an endpoint id.",
                                 AudioErrorCode::InvalidArgument);
        }
        std::lock_guard lock(mutex_);
        RequireRunning();
        // Naming the same device again leaves running streams uninterrupted.
        if (endpointId == defaultDevice_)
        {
            return;
        }
        defaultDevice_ = std::move(endpointId);
        for (Channel& channel : channels_)
        {
            // Channels with an endpoint of their own do not follow the default and keep playing.
            if (channel.enabled && channel.endpointId == L"default")
            {
                RebuildChannel(channel);
            }
        }
    }

    void ConfigureSystemAudioDucking(bool enabled) override
    {
        std::lock_guard lock(mutex_);
        RequireRunning();
        if (enabled == ducking_)
        {
            return;
        }
        // Recorded and reported; there is no system ducking to ask for here.
        ducking_ = enabled;
        for (Channel& channel : channels_)
        {
            if (channel.enabled)
            {
                channel.configurationChanges.fetch_add(1, std::memory_order_relaxed);
                channel.configured = true;
                channel.configurationStatus = 0;
            }
        }
    }

    void ConfigureChannel(std::uint32_t index, std::wstring endpointId, bool enabled, float gain) override
    {
        if (index >= kAudioMonitorCount || endpointId.empty() || !std::isfinite(gain) || gain < 0.0f || gain > 1.0f)
        {
            throw AudioException("Audio monitor output configuration is invalid.", AudioErrorCode::InvalidArgument);
        }
        std::lock_guard lock(mutex_);
        RequireRunning();
        Channel& channel = channels_[index];
        // An identical configuration is not a change, so the stream is neither reopened nor
        // counted again.
        if (channel.endpointId == endpointId && channel.enabled == enabled && channel.gain == gain)
        {
            return;
        }
        // Worked out before the assignments below overwrite the old values. A change of gain alone
        // is stored without reopening the PCM.
        const bool rebuild = channel.endpointId != endpointId || channel.enabled != enabled;
        channel.endpointId = std::move(endpointId);
        channel.enabled = enabled;
        channel.gain = gain;
        if (rebuild)
        {
            RebuildChannel(channel);
        }
    }

    void SubmitQuantum(const AudioMixQuantum& quantum) override
    {
        if (!accepting_.load(std::memory_order_acquire))
        {
            return;
        }
        for (std::uint32_t i = 0; i < kAudioMonitorCount; ++i)
        {
            Channel& channel = channels_[i];
            // The mix thread must not wait, so a channel that is being opened or closed simply
            // misses this quantum.
            std::unique_lock lock(channel.mutex, std::try_to_lock);
            if (!lock.owns_lock() || !channel.running.load(std::memory_order_relaxed))
            {
                continue;
            }
            const std::vector<float>& buffer = quantum.monitors[i];
            const std::size_t size = channel.ring.size();
            const std::uint64_t write = channel.writePosition.load(std::memory_order_relaxed);
            const std::uint64_t used = write - channel.readPosition.load(std::memory_order_acquire);
            // A quantum is queued whole or dropped whole: with 192000 slots and 191500 used, 960
            // samples do not fit in the 500 left. Because of this test, used never exceeds size
            // and the subtraction cannot wrap.
            if (buffer.empty() || size < buffer.size() || size - used < buffer.size())
            {
                channel.silenceFrames.fetch_add(quantum.frameCount, std::memory_order_relaxed);
                channel.errorCount.fetch_add(1, std::memory_order_relaxed);
                channel.status.store(kParameterStatus, std::memory_order_relaxed);
                continue;
            }
            for (std::size_t s = 0; s < buffer.size(); ++s)
            {
                // Wraps at the end of the ring: with 192000 slots and write at 191999, the second
                // sample lands in slot 0.
                channel.ring[(write + s) % size] = buffer[s];
            }
            // The release store makes the samples visible to FillPeriod; published earlier, it
            // could play slots not yet written.
            channel.writePosition.store(write + buffer.size(), std::memory_order_release);
        }
    }

    // Nothing is bound to the mix thread here; Stop closes the streams from the control side.
    void ShutdownOnAudioThread() override {}

    void Stop() noexcept override
    {
        std::lock_guard lock(mutex_);
        running_ = false;
        // New quanta are turned away before the channels close. One already past the check is
        // handled by the channel mutex and the running flag.
        accepting_.store(false, std::memory_order_release);
        for (Channel& channel : channels_)
        {
            CloseChannel(channel);
        }
    }

    void ApplyOutputState(AudioMonitorSnapshots& monitors) const override
    {
        // Guards the plain configuration fields. The atomic counters can still move during the
        // copy, so they are each valid but not taken at one instant.
        std::lock_guard lock(mutex_);
        for (std::uint32_t m = 0; m < kAudioMonitorCount; ++m)
        {
            const Channel& channel = channels_[m];
            AudioMonitorSnapshot& out = monitors[m];
            out.outputRunning = channel.active.load(std::memory_order_relaxed);
            out.outputStatus = channel.status.load(std::memory_order_relaxed);
            out.outputRenderedFrames = channel.renderedFrames.load(std::memory_order_relaxed);
            out.outputSilenceFrames = channel.silenceFrames.load(std::memory_order_relaxed);
            out.outputStartCount = channel.startCount.load(std::memory_order_relaxed);
            out.outputErrorCount = channel.errorCount.load(std::memory_order_relaxed);
            out.outputConfigured = channel.configured;
            out.outputConfigurationStatus = channel.configurationStatus;
            out.outputConfigurationChanges = channel.configurationChanges.load(std::memory_order_relaxed);
        }
    }

private:
    // Callers hold mutex_, because running_ is not atomic.
    void RequireRunning() const
    {
        if (!running_)
        {
            throw AudioException("Audio monitor output configuration requires a running session.",
                                 AudioErrorCode::InvalidState);
        }
    }

    // Stops the playback thread and closes the PCM; the positions restart with the next
    // open, when neither side runs.
    static void CloseChannel(Channel& channel) noexcept
    {
        channel.running.store(false, std::memory_order_relaxed);
        channel.active.store(false, std::memory_order_relaxed);
        // Waits for a quantum being copied to finish. A later one finds running false once it
        // holds the lock, and skips the channel.
        std::lock_guard lock(channel.mutex);
        if (channel.player.joinable())
        {
            // Must precede the join, or PlayLoop would have no reason to return.
            channel.stopPlayer.store(true, std::memory_order_release);
            channel.player.join();
        }
        // Only after the join, since PlayLoop uses the stream by reference. Samples still queued
        // are discarded with the position reset.
        channel.stream.reset();
        channel.readPosition.store(0, std::memory_order_relaxed);
        channel.writePosition.store(0, std::memory_order_relaxed);
    }

    // Under the session mutex.
    void RebuildChannel(Channel& channel)
    {
        // Runs for a disabled channel too; this is how switching a channel off stops its playback.
        CloseChannel(channel);
        if (!channel.enabled)
        {
            return;
        }
        // A channel set to "default" takes the session's default device. If that is also
        // "default", the name goes to ALSA without a catalog lookup.
        const std::wstring& resolved = channel.endpointId == L"default" ? defaultDevice_ : channel.endpointId;
        std::string pcm;
        if (!Core::Text::TryWideToUtf8(resolved, pcm) || (resolved != L"default" && !IsListedOutputEndpoint(pcm)))
        {
            // The channel stays closed and the caller gets no exception; the failure shows in the
            // status and the error count.
            channel.status.store(kBadDeviceStatus, std::memory_order_relaxed);
            channel.errorCount.fetch_add(1, std::memory_order_relaxed);
            return;
        }
        // CloseChannel has already released this mutex, which is not recursive. Holding it during
        // the open makes the mix thread skip the channel.
        std::lock_guard lock(channel.mutex);
        std::unique_ptr<Alsa::AlsaPlaybackStream> stream;
        const int status = Alsa::AlsaPlaybackStream::Open(pcm, config_.sampleRate, config_.channelCount,
                                                          config_.quantumFrames, stream);
        if (status != 0)
        {
            channel.status.store(status, std::memory_order_relaxed);
            channel.errorCount.fetch_add(1, std::memory_order_relaxed);
            return;
        }
        // The stream and the period buffer must both be in place before the thread starts, because
        // PlayLoop uses them at once. The buffer follows the period size of the opened stream, not
        // the requested quantum.
        channel.stream = std::move(stream);
        channel.period.assign(static_cast<std::size_t>(channel.stream->PeriodFrames()) * config_.channelCount, 0.0f);
        // Closing an earlier player left this true; without the reset the new loop would end
        // immediately.
        channel.stopPlayer.store(false, std::memory_order_release);
        try
        {
            // The thread keeps a reference to the channel, which is valid because channels_ holds
            // its elements in place and CloseChannel joins before they are destroyed.
            channel.player = std::thread([&channel] { PlayLoop(channel); });
        }
        catch (const std::system_error&)
        {
            // Without a thread nothing would drain the ring, so the stream is closed again and
            // running stays false.
            channel.stream.reset();
            channel.status.store(kParameterStatus, std::memory_order_relaxed);
            channel.errorCount.fetch_add(1, std::memory_order_relaxed);
            return;
        }
        channel.running.store(true, std::memory_order_relaxed);
        channel.active.store(true, std::memory_order_relaxed);
        channel.status.store(0, std::memory_order_relaxed);
        channel.startCount.fetch_add(1, std::memory_order_relaxed);
        // Reached only after a successful open, so failed attempts raise errorCount but not the
        // start or change counts.
        channel.configurationChanges.fetch_add(1, std::memory_order_relaxed);
        channel.configured = true;
        channel.configurationStatus = 0;
    }

    // Mutable so that the const ApplyOutputState can lock it.
    mutable std::mutex mutex_;
    AudioGraphConfig config_;
    std::wstring defaultDevice_ = L"default";
    bool ducking_ = true;
    bool running_ = false;
    // Atomic because the mix thread reads it without mutex_, unlike running_.
    std::atomic<bool> accepting_{false};
    std::array<Channel, kAudioMonitorCount> channels_{};
};

} // namespace

// The session comes back stopped: Start has to run before a Configure call is accepted.
std::unique_ptr<IAudioMonitorSession> CreatePlatformAudioMonitorSession()
{
    return std::make_unique<AlsaMonitorSession>();
}

} // namespace Orvex::Native::Audio
