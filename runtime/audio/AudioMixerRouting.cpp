// Buses, monitors and sends: their definitions and checks, the solo rule of monitor
// sends, the sends of physical input groups and the snapshots of the routing.

#include "runtime/audio/AudioMixer.h"

#include "foundation/format/TextFormatting.h"
#include "foundation/text/WideClasses.h"

#include <cmath>

namespace Orvex::Native::Audio
{

namespace
{

// Turns a bus id into an index for buses_ and the per-input send arrays, throwing before an
// out-of-range id can reach either of them.
std::uint32_t BusIndex(AudioBusId bus)
{
    if (bus >= kAudioBusCount)
    {
        throw AudioException("Audio bus id is outside the authoritative bus range.", AudioErrorCode::InvalidArgument);
    }
    return bus;
}

std::uint32_t MonitorIndex(std::uint32_t monitor)
{
    if (monitor >= kAudioMonitorCount)
    {
        throw AudioException("Audio monitor id is outside the authoritative monitor range.",
                             AudioErrorCode::InvalidArgument);
    }
    return monitor;
}

// Both ends count as valid, so 0 and 1 pass, while NaN and the infinities fail.
bool UnitRange(float value) noexcept
{
    return std::isfinite(value) && value >= 0.0f && value <= 1.0f;
}

bool BalanceRange(float value) noexcept
{
    return std::isfinite(value) && value >= -1.0f && value <= 1.0f;
}

// Looks at the three gains and not at the flags; a send that asks for both mute and solo is
// settled by the callers.
void ValidateAudioRouteSend(const AudioRouteSend& send)
{
    if (!UnitRange(send.gain) || !UnitRange(send.leftGain) || !UnitRange(send.rightGain))
    {
        throw AudioException("Audio route gain is outside the supported range.", AudioErrorCode::InvalidArgument);
    }
}

// The monitor send after a mute or solo request, keeping what a solo began with.
AudioMonitorSend ApplySoloRule(const AudioMonitorSend& stored, bool muted, bool solo, bool restoreMuteAfterSolo,
                               float gain, float balance) noexcept
{
    // Starting from the stored send carries its enabled flag over, which this rule does not
    // decide.
    AudioMonitorSend next = stored;
    if (solo)
    {
        next.muted = false;
        next.solo = true;
        // The mute is saved on the first solo request alone. A repeated request would otherwise
        // save the false that solo itself wrote, and the earlier mute would be lost.
        if (!stored.solo)
        {
            next.muteBeforeSolo = stored.muted;
            next.soloSavedMute = true;
        }
    }
    else
    {
        // Leaving solo with restore on brings back the saved mute and ignores the requested one: a
        // send that was muted, then soloed, comes back muted even if muted is false here. This
        // works once, because a second release finds solo off and takes the requested mute.
        next.muted = stored.solo && stored.soloSavedMute && restoreMuteAfterSolo ? stored.muteBeforeSolo : muted;
        next.solo = false;
        next.soloSavedMute = false;
        // Outside solo the saved value mirrors the current mute, so a leftover from an earlier
        // solo cannot make two equal states compare as different.
        next.muteBeforeSolo = next.muted;
    }
    next.gain = gain;
    next.balance = balance;
    return next;
}

// Accepts exactly one character from 0 to 7; an empty text or "10" fails on its length before the
// character is read.
bool IsMonitorDigit(const std::wstring& text) noexcept
{
    return text.size() == 1 && text[0] >= L'0' && text[0] <= L'7';
}

} // namespace

// Inputs of one physical group share their sends. The input's own enabled send wins, then the
// first enabled one of a group member in the order of inputs_. The result refers into inputs_, so
// use it only while mutex_ is held, and pass a bus that is already in range.
const AudioRouteSend& AudioMixer::EffectiveRouteSendLocked(const AudioInputSnapshot& input, std::uint32_t bus) const
{
    // Group 0 marks an input that stands alone. Without this test all ungrouped inputs would match
    // each other below and borrow each other's sends.
    if (input.physicalGroup == 0 || input.routeSends[bus].enabled)
    {
        return input.routeSends[bus];
    }
    for (const auto& [id, other] : inputs_)
    {
        if (other.physicalGroup == input.physicalGroup && other.routeSends[bus].enabled)
        {
            return other.routeSends[bus];
        }
    }
    // With no enabled send in the group the input's own disabled one is returned, so callers still
    // have to test enabled.
    return input.routeSends[bus];
}

// Picks the monitor send by the same order as EffectiveRouteSendLocked, with the same limit on how
// long the reference may be used.
const AudioMonitorSend& AudioMixer::EffectiveMonitorSendLocked(const AudioInputSnapshot& input,
                                                               std::uint32_t monitor) const
{
    if (input.physicalGroup == 0 || input.monitorSends[monitor].enabled)
    {
        return input.monitorSends[monitor];
    }
    for (const auto& [id, other] : inputs_)
    {
        if (other.physicalGroup == input.physicalGroup && other.monitorSends[monitor].enabled)
        {
            return other.monitorSends[monitor];
        }
    }
    return input.monitorSends[monitor];
}

// Answers for the monitorRoutes flag, which ConfigureMonitorSend stores apart from the send's
// enabled. One set flag anywhere in the group is enough, so no member takes precedence here.
bool AudioMixer::EffectiveExplicitMonitorRouteLocked(const AudioInputSnapshot& input, std::uint32_t monitor) const
{
    if (input.monitorRoutes[monitor])
    {
        return true;
    }
    if (input.physicalGroup == 0)
    {
        return false;
    }
    for (const auto& [id, other] : inputs_)
    {
        if (other.physicalGroup == input.physicalGroup && other.monitorRoutes[monitor])
        {
            return true;
        }
    }
    return false;
}

// Asks group owners only, because the effective send already brings in the other members. If the
// owner's send is disabled and a member's is enabled with solo, the bus counts as soloed; if the
// owner's own send is enabled without solo, the member's solo is not seen.
bool AudioMixer::BusSoloLocked(std::uint32_t bus) const
{
    for (const auto& [id, input] : inputs_)
    {
        if (!input.physicalGroupOwner)
        {
            continue;
        }
        const AudioRouteSend& send = EffectiveRouteSendLocked(input, bus);
        if (send.enabled && send.solo)
        {
            return true;
        }
    }
    return false;
}

// A monitor is fed by inputs and by buses, so a solo on either side counts. A solo flag on a
// disabled send, or on a disabled bus, is ignored.
bool AudioMixer::MonitorSoloLocked(std::uint32_t monitor) const
{
    for (const auto& [id, input] : inputs_)
    {
        if (!input.physicalGroupOwner)
        {
            continue;
        }
        const AudioMonitorSend& send = EffectiveMonitorSendLocked(input, monitor);
        if (send.enabled && send.solo)
        {
            return true;
        }
    }
    // Starts at 1 because ConfigureBusMonitorSend refuses to send bus 0, the master, to a monitor.
    for (std::uint32_t b = 1; b < kAudioBusCount; ++b)
    {
        const AudioMonitorSend& send = buses_[b].monitorSends[monitor];
        if (buses_[b].enabled && send.enabled && send.solo)
        {
            return true;
        }
    }
    return false;
}

void AudioMixer::ConfigureSend(const std::wstring& inputId, AudioBusId bus, float gain, bool enabled, bool muted,
                               bool solo, float leftGain, float rightGain)
{
    std::lock_guard lock(mutex_);
    AudioInputSnapshot& input = FindInputLocked(inputId, "Audio route configuration referenced an unknown input.");
    const std::uint32_t index = BusIndex(bus);
    // Solo wins over mute: a request with both set is stored as soloed and not muted.
    const AudioRouteSend send{enabled, muted && !solo, solo, gain, leftGain, rightGain};
    ValidateAudioRouteSend(send);
    // Repeating the stored setting returns here, so CommitLocked runs for real changes only.
    if (input.routeSends[index] == send)
    {
        return;
    }
    input.routeSends[index] = send;
    CommitLocked();
}

// Replaces all sends of an input at once. The whole array is checked before the lock is taken and
// before anything is stored, so one bad gain throws and leaves the old sends in place.
void AudioMixer::ReplaceSends(const std::wstring& inputId, AudioRouteSends sends)
{
    for (AudioRouteSend& send : sends)
    {
        ValidateAudioRouteSend(send);
        // Applies the solo-over-mute rule of ConfigureSend to the local copy, so the comparison
        // below sees sends in the form in which they are stored.
        if (send.solo)
        {
            send.muted = false;
        }
    }
    std::lock_guard lock(mutex_);
    AudioInputSnapshot& input = FindInputLocked(inputId, "Audio route configuration referenced an unknown input.");
    if (input.routeSends == sends)
    {
        return;
    }
    input.routeSends = sends;
    CommitLocked();
}

// Stores the requested enabled as the explicit route flag in monitorRoutes, while the send itself
// takes only gain, balance, mute and solo from the request.
void AudioMixer::ConfigureMonitorSend(const std::wstring& inputId, std::uint32_t monitor, float gain, bool enabled,
                                      bool muted, bool solo, float balance, bool restoreMuteAfterSolo)
{
    std::lock_guard lock(mutex_);
    AudioInputSnapshot& input =
        FindInputLocked(inputId, "Audio monitor route configuration referenced an unknown input.");
    const std::uint32_t index = MonitorIndex(monitor);
    if (!UnitRange(gain) || !BalanceRange(balance))
    {
        throw AudioException("Audio monitor route gain or balance is outside the supported range.",
                             AudioErrorCode::InvalidArgument);
    }
    const AudioMonitorSend next =
        ApplySoloRule(input.monitorSends[index], muted, solo, restoreMuteAfterSolo, gain, balance);
    AudioMonitorSend compared = next;
    compared.enabled = input.monitorSends[index].enabled;
    // The request's enabled is compared with the route flag, not with the send's own enabled,
    // because the flag is where this method keeps it.
    if (input.monitorRoutes[index] == enabled && compared == input.monitorSends[index])
    {
        return;
    }
    input.monitorRoutes[index] = enabled;
    input.monitorSends[index] = next;
    // Has to follow both writes, since it works from the input record, and to precede the commit,
    // so that the commit sees routes that match the new settings.
    RecomputeInputMonitorRoutesLocked(input);
    CommitLocked();
}

void AudioMixer::ConfigureBusMonitorSend(AudioBusId bus, std::uint32_t monitor, float gain, bool enabled, bool muted,
                                         bool solo, float balance, bool restoreMuteAfterSolo)
{
    std::lock_guard lock(mutex_);
    const std::uint32_t busIndex = BusIndex(bus);
    const std::uint32_t index = MonitorIndex(monitor);
    // Keeps the master out of the monitors' sources; the loops over buses in MonitorSoloLocked and
    // MonitorSnapshots start at 1 in reliance on this.
    if (busIndex == 0)
    {
        throw AudioException("Master cannot be routed back into a monitor bus.", AudioErrorCode::InvalidArgument);
    }
    if (!UnitRange(gain) || !BalanceRange(balance))
    {
        throw AudioException("Audio bus monitor-send gain or balance is outside the supported range.",
                             AudioErrorCode::InvalidArgument);
    }
    AudioBusSnapshot& record = buses_[busIndex];
    const AudioMonitorSend next =
        ApplySoloRule(record.monitorSends[index], muted, solo, restoreMuteAfterSolo, gain, balance);
    AudioMonitorSend compared = next;
    compared.enabled = record.monitorSends[index].enabled;
    if (record.monitorRoutes[index] == enabled && compared == record.monitorSends[index])
    {
        return;
    }
    record.monitorRoutes[index] = enabled;
    record.monitorSends[index] = next;
    RecomputeBusMonitorRoutesLocked(record);
    CommitLocked();
}

void AudioMixer::ConfigureBus(AudioBusId bus, std::wstring name, std::wstring displayCode, bool enabled,
                              std::wstring monitorId, bool routeToMaster)
{
    std::lock_guard lock(mutex_);
    const std::uint32_t index = BusIndex(bus);
    // The master's definition is fixed: the caller's values are overwritten rather than refused,
    // so the call cannot rename or disable it. Its routeToMaster is false because it cannot feed
    // itself.
    if (index == 0)
    {
        name = L"Master";
        displayCode = L"M";
        monitorId = L"none";
        enabled = true;
        routeToMaster = false;
    }
    if (name.empty() || displayCode.size() != 1 || Core::Text::IsWideSpace(displayCode[0]))
    {
        throw AudioException("Enter a bus name and a single display character.", AudioErrorCode::InvalidArgument);
    }
    const std::wstring upper = Core::Text::Uppercase(displayCode);
    // The upper-case form is taken only if it is still one unit long, since the display code must
    // stay a single character.
    if (upper.size() == 1)
    {
        displayCode = upper;
    }
    // Tested after upper-casing, so a lower-case i or m is refused as well. The master is exempt
    // because it holds M itself.
    if (index != 0 && (displayCode == L"I" || displayCode == L"M"))
    {
        throw AudioException("I and M are reserved. Choose another character.", AudioErrorCode::InvalidArgument);
    }
    // Skipping its own index lets a bus keep its code when other fields change. Disabled buses are
    // compared too, so their codes stay taken.
    for (std::uint32_t b = 0; b < kAudioBusCount; ++b)
    {
        if (b != index && buses_[b].displayCode == displayCode)
        {
            throw AudioException("This character is already used by another bus.", AudioErrorCode::InvalidArgument);
        }
    }
    if (monitorId != L"none" && !IsMonitorDigit(monitorId))
    {
        throw AudioException("Audio bus monitor assignment is outside monitor channels 0-7.",
                             AudioErrorCode::InvalidArgument);
    }
    AudioBusSnapshot& record = buses_[index];
    if (record.name == name && record.displayCode == displayCode && record.enabled == enabled &&
        record.monitorId == monitorId && record.routeToMaster == routeToMaster)
    {
        return;
    }
    record.name = std::move(name);
    record.displayCode = std::move(displayCode);
    record.enabled = enabled;
    record.monitorId = std::move(monitorId);
    record.routeToMaster = routeToMaster;
    // The bus's monitor assignment and enabled flag may have changed, so its routes are worked out
    // again before the commit.
    RecomputeBusMonitorRoutesLocked(record);
    CommitLocked();
}

void AudioMixer::ConfigureMonitor(std::uint32_t monitor, std::wstring id, std::wstring name, std::wstring displayCode,
                                  bool enabled, std::wstring outputDeviceId, float gain)
{
    std::lock_guard lock(mutex_);
    const std::uint32_t index = MonitorIndex(monitor);
    // The id is tied to the slot: monitor 3 accepts only "3". The display code may be any digit
    // from 0 to 7 and need not match the id.
    if (id.size() != 1 || id[0] != static_cast<wchar_t>(L'0' + index) || name.empty() || !IsMonitorDigit(displayCode) ||
        outputDeviceId.empty() || !UnitRange(gain))
    {
        throw AudioException("Audio monitor definition is outside the fixed channel contract.",
                             AudioErrorCode::InvalidArgument);
    }
    // Monitor 0 stays enabled; a request to disable it is changed here without an error.
    if (index == 0)
    {
        enabled = true;
    }
    AudioMonitorSnapshot& record = monitors_[index];
    if (record.id == id && record.name == name && record.displayCode == displayCode && record.enabled == enabled &&
        record.outputDeviceId == outputDeviceId && record.gain == gain)
    {
        return;
    }
    record.id = std::move(id);
    record.name = std::move(name);
    record.displayCode = std::move(displayCode);
    record.enabled = enabled;
    record.outputDeviceId = std::move(outputDeviceId);
    record.gain = gain;
    record.index = index;
    CommitLocked();
}

// Counts are rebuilt from zero on the copy, leaving the stored buses untouched. A physical group
// counts once, through its owner: two grouped inputs that both send to bus 2 add 1 to it.
AudioBusSnapshots AudioMixer::BusSnapshots() const
{
    std::lock_guard lock(mutex_);
    AudioBusSnapshots copies = buses_;
    for (AudioBusSnapshot& bus : copies)
    {
        bus.routedInputCount = 0;
    }
    for (const auto& [id, input] : inputs_)
    {
        if (!input.physicalGroupOwner)
        {
            continue;
        }
        for (std::uint32_t b = 0; b < kAudioBusCount; ++b)
        {
            if (copies[b].enabled && EffectiveRouteSendLocked(input, b).enabled)
            {
                ++copies[b].routedInputCount;
            }
        }
    }
    return copies;
}

AudioMonitorSnapshots AudioMixer::MonitorSnapshots() const
{
    std::lock_guard lock(mutex_);
    AudioMonitorSnapshots copies = monitors_;
    for (AudioMonitorSnapshot& monitor : copies)
    {
        monitor.routedSourceCount = 0;
        monitor.soloActive = false;
    }
    for (const auto& [id, input] : inputs_)
    {
        if (!input.physicalGroupOwner)
        {
            continue;
        }
        for (std::uint32_t m = 0; m < kAudioMonitorCount; ++m)
        {
            const AudioMonitorSend& send = EffectiveMonitorSendLocked(input, m);
            // A source is counted only while both its send and the monitor are enabled. The solo
            // flag below does not depend on the monitor, so a disabled monitor can still report a
            // solo.
            copies[m].routedSourceCount += send.enabled && copies[m].enabled ? 1 : 0;
            copies[m].soloActive = copies[m].soloActive || (send.enabled && send.solo);
        }
    }
    for (std::uint32_t b = 1; b < kAudioBusCount; ++b)
    {
        if (!buses_[b].enabled)
        {
            continue;
        }
        for (std::uint32_t m = 0; m < kAudioMonitorCount; ++m)
        {
            const AudioMonitorSend& send = buses_[b].monitorSends[m];
            copies[m].routedSourceCount += send.enabled && copies[m].enabled ? 1 : 0;
            copies[m].soloActive = copies[m].soloActive || (send.enabled && send.solo);
        }
    }
    return copies;
}

std::vector<AudioInputGraphSnapshot> AudioMixer::InputSnapshots() const
{
    std::lock_guard lock(mutex_);
    std::vector<AudioInputGraphSnapshot> snapshots;
    snapshots.reserve(inputs_.size());
    for (const auto& [id, input] : inputs_)
    {
        AudioInputGraphSnapshot& out = snapshots.emplace_back();
        out.echoReferenceMissing = input.echoReferenceMissing;
        out.echoCleanupFailed = input.echoCleanupFailed;
        out.id = input.id;
        out.meterIdentity = input.meterIdentity;
        out.displayName = input.displayName;
        out.physicalInputId = input.physicalInputId;
        out.originKind = input.originKind;
        out.controlPolicy = input.controlPolicy;
        // Members of a group other than its owner are reported as hidden, so the group shows up as
        // one input.
        out.mixerVisible = input.mixerVisible && input.physicalGroupOwner;
        out.format = input.format;
        out.submittedFrames = input.submittedFrames;
        out.acceptedBlocks = input.acceptedBlocks;
        out.rejectedBlocks = input.rejectedBlocks;
        out.meter = input.meter;
        out.routeSends = input.routeSends;
        out.monitorSends = input.monitorSends;
        out.monitorRoutes = input.monitorRoutes;
        // The owner reports the group's effective sends and route flags in place of its own. Other
        // members keep reporting what is stored on them.
        if (input.physicalGroupOwner && input.physicalGroup != 0)
        {
            for (std::uint32_t b = 0; b < kAudioBusCount; ++b)
            {
                out.routeSends[b] = EffectiveRouteSendLocked(input, b);
            }
            for (std::uint32_t m = 0; m < kAudioMonitorCount; ++m)
            {
                out.monitorSends[m] = EffectiveMonitorSendLocked(input, m);
                out.monitorRoutes[m] = EffectiveExplicitMonitorRouteLocked(input, m);
            }
        }
        out.gain = input.gain;
        out.muted = input.muted;
        out.balance = input.balance;
        out.channelMode = static_cast<std::uint32_t>(input.channelMode);
        out.syncOffsetFrames = input.syncOffsetFrames;
        out.filterLatencyFrames = input.filterLatencyFrames;
        out.discontinuityCount = input.discontinuityCount;
        out.silenceFrames = input.silenceFrames;
        out.droppedFrames = input.droppedFrames;
    }
    return snapshots;
}

// Copies one meter without building the full list of snapshots. For an unknown id it returns false
// and leaves meter as the caller had it.
bool AudioMixer::TryGetInputMeter(const std::wstring& inputId, AudioMeterSnapshot& meter) const
{
    std::lock_guard lock(mutex_);
    const auto found = inputs_.find(inputId);
    if (found == inputs_.end())
    {
        return false;
    }
    meter = found->second.meter;
    return true;
}

} // namespace Orvex::Native::Audio
