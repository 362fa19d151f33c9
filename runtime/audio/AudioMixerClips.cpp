// The 32 sound clip voices and how a clip input mixes them. Clips are decoded by the
// caller and released only by control calls, never on the mix thread.

#include "runtime/audio/AudioMixer.h"

#include <algorithm>
#include <cmath>

namespace Orvex::Native::Audio
{

namespace
{

// 25165824 bytes is 24 MiB, or 6291456 floats, so a two-channel clip may hold up to 3145728
// frames.
constexpr std::uint64_t kClipSampleByteLimit = 25165824;

[[noreturn]] void ThrowCannotPlay()
{
    throw AudioException("The sound cannot be played.", AudioErrorCode::InvalidArgument);
}

// A free voice may still carry its old playbackId. Paused does not count as free, so a paused
// sound keeps its slot until it is stopped.
bool IsFree(const AudioClipVoice& voice) noexcept
{
    return voice.state == AudioClipState::Stopped || voice.state == AudioClipState::Finished;
}

} // namespace

void AudioMixer::PlaySoundClip(const std::wstring& inputId, const std::wstring& playbackId, const std::wstring& soundId,
                               std::shared_ptr<const AudioClip> clip, bool loop, float gain)
{
    // The scan visits the samples before the lock is taken, so a long clip does not hold up the
    // mix. A single NaN or infinity would otherwise be added straight into the input's buffer.
    if (!clip || !std::all_of(clip->samples.begin(), clip->samples.end(), [](float s) { return std::isfinite(s); }))
    {
        ThrowCannotPlay();
    }
    std::lock_guard lock(mutex_);
    const auto input = inputs_.find(inputId);
    // The mix adds samples without resampling or remapping channels, so rate and channel count
    // must equal the graph's. The remainder test refuses a clip that ends in a partial frame, and
    // the empty test guarantees a length of at least one frame, which the looping code in
    // MixClipVoicesLocked depends on. The isfinite test is needed because NaN would pass both
    // range comparisons.
    if (input == inputs_.end() || (input->second.originKind != 7 && input->second.originKind != 8) ||
        playbackId.empty() || soundId.empty() || clip->sampleRate != config_.sampleRate ||
        clip->channelCount != config_.channelCount || clip->samples.empty() ||
        clip->samples.size() * sizeof(float) > kClipSampleByteLimit || clip->samples.size() % clip->channelCount != 0 ||
        !std::isfinite(gain) || gain < 0.0f || gain > 1.0f)
    {
        ThrowCannotPlay();
    }
    // An id that already has a voice takes that voice again, whatever its state, so replaying a
    // sound restarts it and one id never occupies two slots. This search must come before the one
    // for a free voice.
    AudioClipVoice* slot = nullptr;
    for (AudioClipVoice& voice : clipVoices_)
    {
        if (voice.playbackId == playbackId)
        {
            slot = &voice;
            break;
        }
    }
    if (slot == nullptr)
    {
        const auto free = std::find_if(clipVoices_.begin(), clipVoices_.end(), IsFree);
        if (free == clipVoices_.end())
        {
            throw AudioException("Too many sounds are playing. Stop a sound and try again.",
                                 AudioErrorCode::InvalidState);
        }
        slot = &*free;
    }
    slot->playbackId = playbackId;
    slot->inputId = inputId;
    slot->soundId = soundId;
    // Replacing the pointer drops this voice's hold on the earlier clip here, on the calling
    // thread.
    slot->clip = std::move(clip);
    slot->position = 0;
    slot->state = AudioClipState::Playing;
    slot->loop = loop;
    slot->gain = gain;
}

// Acts on the voice with this id and then returns. An unknown id, or an action that does not fit
// the voice's present state, is ignored without an error.
void AudioMixer::ControlSoundClip(const std::wstring& playbackId, AudioClipState action)
{
    if (static_cast<std::uint32_t>(action) > 2)
    {
        throw AudioException("Invalid sound playback action.", AudioErrorCode::InvalidArgument);
    }
    std::lock_guard lock(mutex_);
    for (AudioClipVoice& voice : clipVoices_)
    {
        if (voice.playbackId != playbackId)
        {
            continue;
        }
        // Stopping works from any state and gives up the clip. Resuming needs a paused voice and
        // pausing needs a playing one, so a finished or stopped sound can be started again through
        // PlaySoundClip but not from here.
        if (action == AudioClipState::Stopped)
        {
            voice.state = AudioClipState::Stopped;
            voice.clip.reset();
            voice.position = 0;
        }
        else if (action == AudioClipState::Playing && voice.state == AudioClipState::Paused && voice.clip)
        {
            voice.state = AudioClipState::Playing;
        }
        else if (action == AudioClipState::Paused && voice.state == AudioClipState::Playing && voice.clip)
        {
            voice.state = AudioClipState::Paused;
        }
        return;
    }
}

void AudioMixer::StopSoundClips(const std::wstring& inputId)
{
    std::lock_guard lock(mutex_);
    for (AudioClipVoice& voice : clipVoices_)
    {
        // An empty inputId matches each voice, which stops all clips at once.
        if (inputId.empty() || voice.inputId == inputId)
        {
            voice.state = AudioClipState::Stopped;
            voice.position = 0;
            voice.clip.reset();
        }
    }
}

// Reports each voice that has ever been given an id and not been reused, including stopped ones,
// and releases the clips of voices that have ended.
std::vector<AudioClipPlayback> AudioMixer::SoundClipSnapshot()
{
    std::vector<AudioClipPlayback> playbacks;
    // Reserving before the lock keeps this allocation out of the time the mutex is held.
    playbacks.reserve(kAudioClipVoiceCount);
    std::lock_guard lock(mutex_);
    for (AudioClipVoice& voice : clipVoices_)
    {
        if (voice.playbackId.empty())
        {
            continue;
        }
        // Length is in frames, like position, and is 0 once the clip has been released.
        const std::uint64_t length =
            voice.clip && voice.clip->channelCount != 0 ? voice.clip->samples.size() / voice.clip->channelCount : 0;
        playbacks.push_back({voice.playbackId, voice.inputId, voice.soundId, voice.position, length, voice.state});
        // The mix marks a voice Finished but leaves its clip in place. Dropping it after the entry
        // is built means the first snapshot after the end shows the full length and later ones
        // show 0.
        if (IsFree(voice))
        {
            voice.clip.reset();
        }
    }
    return playbacks;
}

// Adds the input's playing voices onto what out already holds, without clamping the sum. It takes
// no lock itself, so mutex_ must be held, and out must have room for quantumFrames times the
// channel count. Returns the largest number of frames any one voice wrote, or 0 if none played.
std::uint32_t AudioMixer::MixClipVoicesLocked(AudioInputSnapshot& input, std::vector<float>& out)
{
    const std::size_t channels = config_.channelCount;
    const std::uint64_t frames = config_.quantumFrames;
    std::uint64_t produced = 0;
    for (AudioClipVoice& voice : clipVoices_)
    {
        if (voice.state != AudioClipState::Playing || !voice.clip || voice.inputId != input.id)
        {
            continue;
        }
        const std::vector<float>& samples = voice.clip->samples;
        const std::uint64_t length = samples.size() / channels;
        std::uint64_t written = 0;
        // With 480 frames wanted and a 1000-frame clip at position 900, the first pass writes 100
        // frames. A looping voice then wraps to 0 and writes 380 more, ending at position 380. A
        // voice that does not loop finishes after the 100.
        while (written < frames && voice.state == AudioClipState::Playing)
        {
            if (voice.position >= length)
            {
                if (voice.loop)
                {
                    voice.position = 0;
                }
                else
                {
                    voice.state = AudioClipState::Finished;
                    break;
                }
            }
            const std::uint64_t n = std::min(frames - written, length - voice.position);
            const float* source = samples.data() + voice.position * channels;
            float* destination = out.data() + written * channels;
            for (std::uint64_t i = 0; i < n * channels; ++i)
            {
                destination[i] += source[i] * voice.gain;
            }
            written += n;
            voice.position += n;
        }
        // A clip that ends exactly on the quantum boundary leaves the loop before its end test
        // runs again. This marks it Finished now instead of one quantum late.
        if (!voice.loop && voice.position >= length)
        {
            voice.state = AudioClipState::Finished;
        }
        // Voices overlap from frame 0 of the quantum, so the longest one counts, not the sum.
        produced = std::max(produced, written);
    }
    return static_cast<std::uint32_t>(produced);
}

} // namespace Orvex::Native::Audio
