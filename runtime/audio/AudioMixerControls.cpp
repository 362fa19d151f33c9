// Input and bus controls, physical input groups, transition roles and playback fades.

#include "runtime/audio/AudioMixer.h"

#include <cmath>

namespace Orvex::Native::Audio
{

namespace
{

// Gain can only attenuate: 1.0 is the ceiling, and NaN or infinity is refused along with values
// out of range.
bool ValidGain(float gain) noexcept
{
    return std::isfinite(gain) && gain >= 0.0f && gain <= 1.0f;
}

bool ValidBalance(float balance) noexcept
{
    return std::isfinite(balance) && balance >= -1.0f && balance <= 1.0f;
}

bool ValidChannelMode(AudioInputChannelMode mode) noexcept
{
    return mode == AudioInputChannelMode::Stereo || mode == AudioInputChannelMode::Mono;
}

// Decides which input owns a shared device when none of them has filters: policy 1 ranks highest,
// then policy 2, then any other value.
std::uint32_t OwnershipRank(AudioInputControlPolicy policy) noexcept
{
    return policy == 1 ? 3 : (policy == 2 ? 2 : 1);
}

// Must run before the id is used to index buses_, which is why the bus setters wrap their index in
// it.
std::uint32_t CheckedBus(AudioBusId bus)
{
    if (bus >= kAudioBusCount)
    {
        throw AudioException("Audio bus id is outside the authoritative bus range.", AudioErrorCode::InvalidArgument);
    }
    return bus;
}

} // namespace

void AudioMixer::SetInputGain(const std::wstring& id, float gain)
{
    std::lock_guard lock(mutex_);
    AudioInputSnapshot& input = FindInputLocked(id, "Audio input gain referenced an unknown input.");
    if (!ValidGain(gain))
    {
        throw AudioException("Audio input gain is outside the supported range.", AudioErrorCode::InvalidArgument);
    }
    // Setting the value already in place makes no commit. The other setters that compare first
    // follow the same rule.
    if (input.gain != gain)
    {
        input.gain = gain;
        CommitLocked();
    }
}

void AudioMixer::SetInputMuted(const std::wstring& id, bool muted)
{
    std::lock_guard lock(mutex_);
    AudioInputSnapshot& input = FindInputLocked(id, "Audio input mute referenced an unknown input.");
    if (input.muted != muted)
    {
        input.muted = muted;
        CommitLocked();
    }
}

void AudioMixer::ToggleInputMuted(const std::wstring& id)
{
    std::lock_guard lock(mutex_);
    AudioInputSnapshot& input = FindInputLocked(id, "Audio input mute toggle referenced an unknown input.");
    // A toggle changes the state each time, so it commits without a comparison.
    input.muted = !input.muted;
    CommitLocked();
}

void AudioMixer::SetInputBalance(const std::wstring& id, float balance)
{
    std::lock_guard lock(mutex_);
    AudioInputSnapshot& input = FindInputLocked(id, "Audio input balance referenced an unknown input.");
    if (!ValidBalance(balance))
    {
        throw AudioException("Audio input balance is outside the supported range.", AudioErrorCode::InvalidArgument);
    }
    if (input.balance != balance)
    {
        input.balance = balance;
        CommitLocked();
    }
}

void AudioMixer::SetInputChannelMode(const std::wstring& id, AudioInputChannelMode mode)
{
    std::lock_guard lock(mutex_);
    AudioInputSnapshot& input = FindInputLocked(id, "Audio input channel-mode referenced an unknown input.");
    // An enum can hold a number outside its named values, for example after the cast in
    // ApplyInputControls, so the mode is checked like any other input.
    if (!ValidChannelMode(mode))
    {
        throw AudioException("Audio input channel-mode is outside the supported range.",
                             AudioErrorCode::InvalidArgument);
    }
    if (input.channelMode != mode)
    {
        input.channelMode = mode;
        CommitLocked();
    }
}

void AudioMixer::SetInputSyncOffsetFrames(const std::wstring& id, std::int64_t frames)
{
    std::lock_guard lock(mutex_);
    AudioInputSnapshot& input = FindInputLocked(id, "Audio input sync offset referenced an unknown input.");
    // A signed 64-bit rate lets the lower bound go negative and leaves room for the products. At
    // 48000 Hz the allowed range is -45600 to 960000 frames.
    const std::int64_t rate = config_.sampleRate;
    if (frames < -(rate * 950 / 1000) || frames > rate * 20)
    {
        throw AudioException("Audio input sync offset is outside the supported -950 ms to +20000 ms range.",
                             AudioErrorCode::InvalidArgument);
    }
    if (input.syncOffsetFrames == frames)
    {
        return;
    }
    // The offset is set before the delay buffers are rebuilt. If the rebuild throws, the old value
    // returns and no commit is made, so the input does not advertise an offset whose rebuild
    // failed.
    const std::int64_t previous = input.syncOffsetFrames;
    input.syncOffsetFrames = frames;
    try
    {
        RebuildSyncDelayBuffersLocked();
    }
    catch (...)
    {
        input.syncOffsetFrames = previous;
        throw;
    }
    CommitLocked();
}

void AudioMixer::SetInputDisplayName(const std::wstring& id, std::wstring name)
{
    std::lock_guard lock(mutex_);
    AudioInputSnapshot& input = FindInputLocked(id, "Audio input name update referenced an unknown input.");
    // The comparison uses the cleaned name, so a raw name that cleans to the one already shown
    // causes no commit.
    std::wstring safe = SafeInputDisplayName(std::move(name), input.originKind);
    if (safe != input.displayName)
    {
        input.displayName = std::move(safe);
        CommitLocked();
    }
}

// Applies a whole set of controls to one input with a single commit. Values that can be judged
// from the argument alone are checked before the lock, and the sync offset after it because its
// range depends on the graph's rate. Any refusal happens before the input is changed.
void AudioMixer::ApplyInputControls(const AudioInputGraphSnapshot& controls)
{
    const auto mode = static_cast<AudioInputChannelMode>(controls.channelMode);
    if (!ValidGain(controls.gain) || !ValidBalance(controls.balance) || !ValidChannelMode(mode))
    {
        throw AudioException("Audio input controls are outside the supported range.", AudioErrorCode::InvalidArgument);
    }
    for (const AudioRouteSend& send : controls.routeSends)
    {
        if (!ValidGain(send.gain) || !ValidGain(send.leftGain) || !ValidGain(send.rightGain))
        {
            throw AudioException("Audio route gain is outside the supported range.", AudioErrorCode::InvalidArgument);
        }
    }
    for (const AudioMonitorSend& send : controls.monitorSends)
    {
        if (!ValidGain(send.gain) || !ValidBalance(send.balance))
        {
            throw AudioException("Audio monitor controls are outside the supported range.",
                                 AudioErrorCode::InvalidArgument);
        }
    }
    std::lock_guard lock(mutex_);
    AudioInputSnapshot& input = FindInputLocked(controls.id, "The audio input is no longer available.");
    const std::int64_t rate = config_.sampleRate;
    if (controls.syncOffsetFrames < -(rate * 950 / 1000) || controls.syncOffsetFrames > rate * 20)
    {
        throw AudioException("Audio sync offset is outside the supported range.", AudioErrorCode::InvalidArgument);
    }
    // This goes ahead of the plain assignments because the rebuild can throw. At that point no
    // other control has been written, so restoring the offset puts the input back as it was.
    if (controls.syncOffsetFrames != input.syncOffsetFrames)
    {
        const std::int64_t previous = input.syncOffsetFrames;
        input.syncOffsetFrames = controls.syncOffsetFrames;
        try
        {
            RebuildSyncDelayBuffersLocked();
        }
        catch (...)
        {
            input.syncOffsetFrames = previous;
            throw;
        }
    }
    input.gain = controls.gain;
    input.muted = controls.muted;
    input.balance = controls.balance;
    input.channelMode = mode;
    input.routeSends = controls.routeSends;
    input.monitorSends = controls.monitorSends;
    input.monitorRoutes = controls.monitorRoutes;
    // Runs after the new monitor sends and routes are stored, and before the commit that publishes
    // them together.
    RecomputeInputMonitorRoutesLocked(input);
    CommitLocked();
}

// Moves an input to another physical device id and regroups the inputs. An unknown input or a
// filter clash is reported through the return code, not by throwing.
std::uint32_t AudioMixer::SetInputPhysicalInputId(const std::wstring& id, const std::wstring& value)
{
    std::lock_guard lock(mutex_);
    const auto found = inputs_.find(id);
    if (found == inputs_.end())
    {
        return kPhysicalInputUnknownInput;
    }
    AudioInputSnapshot& input = found->second;
    std::wstring normalized = NormalizePhysicalInputId(value);
    // Two inputs with filters on one device would make RebuildPhysicalInputGroupsLocked throw, so
    // the clash is caught here before anything changes. The input itself is skipped, since it may
    // already have this id. An empty id joins no group and needs no check.
    if (!normalized.empty() && input.hasFilters)
    {
        for (const auto& [otherId, other] : inputs_)
        {
            if (otherId != id && other.physicalInputId == normalized && other.hasFilters)
            {
                return kPhysicalInputFiltersClaimed;
            }
        }
    }
    if (normalized != input.physicalInputId)
    {
        std::wstring previous = std::move(input.physicalInputId);
        input.physicalInputId = std::move(normalized);
        // A rebuild clears the group numbers before it can fail, so restoring the id is not
        // enough. The second rebuild brings back the groups that belong to the old id.
        try
        {
            RebuildPhysicalInputGroupsLocked();
        }
        catch (...)
        {
            input.physicalInputId = std::move(previous);
            RebuildPhysicalInputGroupsLocked();
            throw;
        }
        CommitLocked();
    }
    // An input that shares its device with no other has group 0 and counts as its own owner, so it
    // gets the plain result. Member is returned when another input in the group holds ownership.
    return input.physicalGroup != 0 && !input.physicalGroupOwner ? kPhysicalInputAppliedAsMember
                                                                 : kPhysicalInputApplied;
}

// Works out from scratch which inputs share a device and which one owns it. Inputs with the same
// non-empty id form a group once there are two of them. Groups are numbered from 1 in the order
// they are met, so a number may differ after the next rebuild and should not be kept. For example,
// two inputs on one id and a third on another give group 1 to the pair and 0 to the third.
void AudioMixer::RebuildPhysicalInputGroupsLocked()
{
    for (auto& [id, input] : inputs_)
    {
        input.physicalGroup = 0;
        input.physicalGroupOwner = true;
    }
    std::uint64_t group = 1;
    for (auto& [id, visited] : inputs_)
    {
        // A group number other than 0 means an earlier member has already handled this device.
        if (visited.physicalInputId.empty() || visited.physicalGroup != 0)
        {
            continue;
        }
        std::size_t members = 0;
        AudioInputSnapshot* filterOwner = nullptr;
        AudioInputSnapshot* best = nullptr;
        for (auto& [otherId, other] : inputs_)
        {
            if (other.physicalInputId != visited.physicalInputId)
            {
                continue;
            }
            ++members;
            if (other.hasFilters)
            {
                if (filterOwner != nullptr)
                {
                    throw AudioException("Only one source can own audio filters for a shared audio device.",
                                         AudioErrorCode::InvalidState);
                }
                filterOwner = &other;
            }
            // The strict comparison keeps the first input met when ranks are equal.
            if (best == nullptr || OwnershipRank(other.controlPolicy) > OwnershipRank(best->controlPolicy))
            {
                best = &other;
            }
        }
        // A device used by a single input stays at group 0 and uses up no number.
        if (members < 2)
        {
            continue;
        }
        // Filters outweigh rank: with policy 1 on one input and filters on another, the one with
        // filters owns the group.
        const AudioInputSnapshot* owner = filterOwner != nullptr ? filterOwner : best;
        for (auto& [otherId, other] : inputs_)
        {
            if (other.physicalInputId == visited.physicalInputId)
            {
                other.physicalGroup = group;
                other.physicalGroupOwner = &other == owner;
            }
        }
        ++group;
    }
    // The conflict set is keyed by group number, so it is stale as soon as groups are renumbered.
    RebuildTransitionPhysicalGroupsLocked();
}

// Marks the groups whose members cannot follow one transition together. A group conflicts when any
// member has no role or when two members have different roles, for instance one Incoming and one
// without a role.
void AudioMixer::RebuildTransitionPhysicalGroupsLocked()
{
    transitionConflictGroups_.clear();
    std::map<std::uint64_t, AudioTransitionInputRole> seen;
    for (const auto& [id, input] : inputs_)
    {
        if (input.physicalGroup == 0)
        {
            continue;
        }
        const auto role = transitionRoles_.find(id);
        const AudioTransitionInputRole value =
            role == transitionRoles_.end() ? AudioTransitionInputRole::None : role->second;
        // The emplace keeps the role of the first member met. Comparing later members with that
        // one is enough, because they all agree exactly when each equals the first.
        const auto [entry, first] = seen.emplace(input.physicalGroup, value);
        if (value == AudioTransitionInputRole::None || (!first && entry->second != value))
        {
            transitionConflictGroups_.insert(input.physicalGroup);
        }
    }
}

void AudioMixer::SetBusGain(AudioBusId bus, float gain)
{
    if (!ValidGain(gain))
    {
        throw AudioException("Audio bus gain is outside the supported range.", AudioErrorCode::InvalidArgument);
    }
    std::lock_guard lock(mutex_);
    AudioBusSnapshot& record = buses_[CheckedBus(bus)];
    if (record.gain != gain)
    {
        record.gain = gain;
        CommitLocked();
    }
}

void AudioMixer::SetBusMuted(AudioBusId bus, bool muted)
{
    std::lock_guard lock(mutex_);
    AudioBusSnapshot& record = buses_[CheckedBus(bus)];
    if (record.muted != muted)
    {
        record.muted = muted;
        CommitLocked();
    }
}

void AudioMixer::ToggleBusMuted(AudioBusId bus)
{
    std::lock_guard lock(mutex_);
    AudioBusSnapshot& record = buses_[CheckedBus(bus)];
    record.muted = !record.muted;
    CommitLocked();
}

// Replaces the transition roles and sets the starting gain of each input that has one. Entries
// with an empty id or the role None are left out, so a missing entry means None everywhere else.
void AudioMixer::ConfigureTransitionInputRoles(std::map<std::wstring, AudioTransitionInputRole> roles,
                                               std::uint64_t generation)
{
    std::lock_guard lock(mutex_);
    // The hold is used up by this call: its value is saved, then the flag is cleared so the next
    // configuration starts fresh unless held again.
    const bool held = holdTransitionGains_;
    holdTransitionGains_ = false;
    transitionRoles_.clear();
    for (auto& [id, role] : roles)
    {
        if (!id.empty() && role != AudioTransitionInputRole::None)
        {
            transitionRoles_.emplace(id, role);
        }
    }
    transitionGeneration_ = generation;
    // Needs the new roles in place, and must finish before the loop below asks which groups
    // conflict.
    RebuildTransitionPhysicalGroupsLocked();
    for (auto& [id, input] : inputs_)
    {
        const auto role = transitionRoles_.find(id);
        if (role == transitionRoles_.end())
        {
            continue;
        }
        // Members of a conflicting group stay at full gain, so none of them starts the transition
        // silent. Group 0 never enters the conflict set, so inputs without a shared device are not
        // caught by this.
        if (transitionConflictGroups_.contains(input.physicalGroup))
        {
            input.transitionGain = input.previousTransitionGain = input.transitionBaseGain = 1.0f;
        }
        else if (held && input.transitionGainValid)
        {
            // A held input continues from where it was. If a transition is cut off at 0.4, the new
            // one starts from a base of 0.4 and does not jump to 0 or 1.
            input.transitionBaseGain = input.transitionGain;
        }
        else
        {
            const float start = role->second == AudioTransitionInputRole::Incoming ? 0.0f : 1.0f;
            input.transitionGain = input.previousTransitionGain = input.transitionBaseGain = start;
        }
        input.transitionGainValid = true;
    }
}

void AudioMixer::ClearTransitionInputRoles()
{
    std::lock_guard lock(mutex_);
    holdTransitionGains_ = false;
    transitionRoles_.clear();
    transitionConflictGroups_.clear();
    transitionGeneration_ = 0;
    for (auto& [id, input] : inputs_)
    {
        // The gain values stay behind but are marked invalid, so a later hold cannot pick them up
        // as a starting point.
        input.transitionGainValid = false;
    }
}

// Changes no gain itself. The flag is used by the next ConfigureTransitionInputRoles call and
// cancelled by ClearTransitionInputRoles.
void AudioMixer::HoldTransitionInputGains()
{
    std::lock_guard lock(mutex_);
    holdTransitionGains_ = true;
}

void AudioMixer::ConfigurePlaybackFadeDefaults(bool useFadeIn, bool useFadeOut, std::uint32_t durationMilliseconds)
{
    std::lock_guard lock(mutex_);
    fadeInDefault_ = useFadeIn;
    fadeOutDefault_ = useFadeOut;
    // Dividing by 1000.0 keeps the fraction: 250 ms becomes 0.25 s, where integer division would
    // give 0.
    fadeDurationSeconds_ = durationMilliseconds / 1000.0;
}

void AudioMixer::ConfigureInputPlaybackFade(const std::wstring& id, SceneAudioFadeSettings settings)
{
    std::lock_guard lock(mutex_);
    // An unknown input is ignored here, whereas the gain, mute and balance setters throw for one.
    if (const auto found = inputs_.find(id); found != inputs_.end())
    {
        found->second.playbackFade = settings;
    }
}

AudioTransitionInputRole AudioMixer::InputTransitionRole(const std::wstring& inputId) const
{
    std::lock_guard lock(mutex_);
    const auto role = transitionRoles_.find(inputId);
    return role == transitionRoles_.end() ? AudioTransitionInputRole::None : role->second;
}

AudioInputControlState AudioMixer::InputControlState(const std::wstring& inputId) const
{
    std::lock_guard lock(mutex_);
    AudioInputControlState state;
    state.inputId = inputId;
    // For an unknown id the returned state keeps its defaults apart from the id. Callers should
    // look at registered before they use the gain or mute.
    if (const auto found = inputs_.find(inputId); found != inputs_.end())
    {
        state.gain = found->second.gain;
        state.muted = found->second.muted;
        state.registered = true;
        state.persistentControls = found->second.controlPolicy == 1;
    }
    return state;
}

std::vector<AudioInputControlState> AudioMixer::InputControlStates() const
{
    // All entries are copied under one lock, so the list shows the inputs at a single moment.
    std::lock_guard lock(mutex_);
    std::vector<AudioInputControlState> states;
    states.reserve(inputs_.size());
    for (const auto& [id, input] : inputs_)
    {
        states.push_back({id, input.gain, input.muted, true, input.controlPolicy == 1});
    }
    return states;
}

} // namespace Orvex::Native::Audio
