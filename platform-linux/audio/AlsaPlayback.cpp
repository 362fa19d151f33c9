/*
 * Plays interleaved float samples through an ALSA PCM opened in non-blocking mode. Open negotiates
 * the format and buffer through Configure and keeps the period the device granted. The caller then
 * alternates WaitWritable and Write, and playback starts by itself once a full period is queued.
 * Write recovers from underruns and suspends, so WaitWritable leaves errors to it. The stream has
 * no lock of its own.
 */
#include "platform-linux/audio/AlsaPlayback.h"

#include <alsa/asoundlib.h>

#include <cerrno>
#include <cstdarg>
#include <mutex>

namespace Orvex::Platform::Audio
{

struct AlsaPlaybackStream::Impl
{
    snd_pcm_t* pcm = nullptr;
    std::uint32_t channels = 0;
    std::uint32_t periodFrames = 0;

    ~Impl()
    {
        // `pcm` is null when opening failed. Dropping first throws away queued frames, so closing
        // does not wait for them to play.
        if (pcm != nullptr)
        {
            snd_pcm_drop(pcm);
            snd_pcm_close(pcm);
        }
    }
};

namespace
{

void DiscardAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

// Gives 0 or the first negative error code. Hardware parameters must be installed before the
// software ones, which are read from and checked against the configured PCM.
int Configure(snd_pcm_t* pcm, std::uint32_t sampleRate, std::uint32_t channels, std::uint32_t periodFrames)
{
    snd_pcm_hw_params_t* hw = nullptr;
    snd_pcm_hw_params_alloca(&hw);
    int status = snd_pcm_hw_params_any(pcm, hw);
    if (status < 0)
    {
        return status;
    }
    // The last argument of the rate call, 0, asks for exactly this rate; a device that lacks it
    // fails here instead of playing at a nearby one.
    if ((status = snd_pcm_hw_params_set_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED)) < 0 ||
        (status = snd_pcm_hw_params_set_format(pcm, hw, SND_PCM_FORMAT_FLOAT_LE)) < 0 ||
        (status = snd_pcm_hw_params_set_channels(pcm, hw, channels)) < 0 ||
        (status = snd_pcm_hw_params_set_rate(pcm, hw, sampleRate, 0)) < 0)
    {
        return status;
    }
    snd_pcm_uframes_t period = periodFrames;
    int direction = 0;
    // The call writes the granted size back to `period`, and everything below builds on it: if 480
    // is asked and 512 granted, the buffer request is 4 * 512 = 2048 frames.
    if ((status = snd_pcm_hw_params_set_period_size_near(pcm, hw, &period, &direction)) < 0)
    {
        return status;
    }
    snd_pcm_uframes_t buffer = period * 4;
    if ((status = snd_pcm_hw_params_set_buffer_size_near(pcm, hw, &buffer)) < 0 ||
        (status = snd_pcm_hw_params(pcm, hw)) < 0)
    {
        return status;
    }
    snd_pcm_sw_params_t* sw = nullptr;
    snd_pcm_sw_params_alloca(&sw);
    // A wait wakes once a whole period is free, and the PCM starts once a whole period is queued,
    // so no explicit start call is needed.
    if ((status = snd_pcm_sw_params_current(pcm, sw)) < 0 ||
        (status = snd_pcm_sw_params_set_avail_min(pcm, sw, period)) < 0 ||
        (status = snd_pcm_sw_params_set_start_threshold(pcm, sw, period)) < 0 ||
        (status = snd_pcm_sw_params(pcm, sw)) < 0)
    {
        return status;
    }
    return snd_pcm_prepare(pcm);
}

} // namespace

void QuietAlsaMessages() noexcept
{
    static std::once_flag once;
    std::call_once(once, [] { snd_lib_error_set_handler(&DiscardAlsaMessage); });
}

AlsaPlaybackStream::AlsaPlaybackStream(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

AlsaPlaybackStream::~AlsaPlaybackStream() = default;

int AlsaPlaybackStream::Open(const std::string& pcmName, std::uint32_t sampleRate, std::uint32_t channels,
                             std::uint32_t periodFrames, std::unique_ptr<AlsaPlaybackStream>& stream)
{
    QuietAlsaMessages();
    // Closes the caller's old stream before opening, so a device it held exclusively is free
    // again. After a failure the pointer is empty.
    stream.reset();
    auto impl = std::make_unique<Impl>();
    // Non-blocking mode makes a busy device fail at once and a full buffer give -EAGAIN in Write.
    int status = snd_pcm_open(&impl->pcm, pcmName.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
    if (status < 0)
    {
        impl->pcm = nullptr;
        return status;
    }
    if ((status = Configure(impl->pcm, sampleRate, channels, periodFrames)) < 0)
    {
        return status;
    }
    snd_pcm_uframes_t period = 0;
    snd_pcm_uframes_t buffer = 0;
    snd_pcm_get_params(impl->pcm, &buffer, &period);
    impl->channels = channels;
    // Falls back to the requested length when no granted period could be read.
    impl->periodFrames = period != 0 ? static_cast<std::uint32_t>(period) : periodFrames;
    stream.reset(new AlsaPlaybackStream(std::move(impl)));
    return 0;
}

std::uint32_t AlsaPlaybackStream::PeriodFrames() const noexcept
{
    return impl_->periodFrames;
}

bool AlsaPlaybackStream::WaitWritable(int timeoutMilliseconds) noexcept
{
    const snd_pcm_sframes_t avail = snd_pcm_avail_update(impl_->pcm);
    // With a period of 480 and a buffer of 1920 frames, 1500 queued frames leave 420 free, so this
    // goes on to wait.
    if (avail < 0 || static_cast<snd_pcm_uframes_t>(avail) >= impl_->periodFrames)
    {
        // An error is reported by the next write, which recovers from it.
        return true;
    }
    const int waited = snd_pcm_wait(impl_->pcm, timeoutMilliseconds);
    // Zero means the time ran out; a negative error also counts as writable, for the same reason
    // as above.
    return waited != 0;
}

AlsaPlaybackStream::WriteResult AlsaPlaybackStream::Write(const float* samples, std::uint32_t frames) noexcept
{
    WriteResult result;
    snd_pcm_sframes_t written = snd_pcm_writei(impl_->pcm, samples, frames);
    // A full buffer is no error: the result has 0 frames and error 0, and the caller waits and
    // tries again.
    if (written == -EAGAIN)
    {
        return result;
    }
    if (written < 0)
    {
        const int recovered = snd_pcm_recover(impl_->pcm, static_cast<int>(written), 1);
        if (recovered < 0)
        {
            result.error = recovered;
            return result;
        }
        result.recovered = true;
        // Recovery leaves the stream prepared with nothing queued, so the same samples are offered
        // once more. `recovered` stays true even if this second write fails.
        written = snd_pcm_writei(impl_->pcm, samples, frames);
        if (written < 0)
        {
            if (written != -EAGAIN)
            {
                result.error = static_cast<int>(written);
            }
            return result;
        }
    }
    // May be less than `frames`; the caller has to offer the rest again.
    result.frames = static_cast<std::uint32_t>(written);
    return result;
}

} // namespace Orvex::Platform::Audio
