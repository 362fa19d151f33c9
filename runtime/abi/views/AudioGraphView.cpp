/*
 * Turns one copy of the audio graph into the flat record handed across the interface.
 * PrepareAudioGraphView copies the graph, the active collection id and the scene inputs into a
 * heap owner. The builder functions then fill the owner's view arrays from that copy, and the
 * record receives pointers to those arrays and finally the owner itself. The order matters: the
 * copies come first, then the views, then the array pointers, because a vector that grows later
 * could leave a stored pointer dangling. The two meter functions that fill an output record do not
 * need the owner, and share one channel conversion with the graph path.
 */
#include "runtime/abi/views/AudioGraphView.h"

#include "runtime/abi/views/RuntimeAbiTextScope.h"
#include "runtime/core/CoreSession.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/RuntimeResult.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

namespace Orvex::Native::Runtime
{

namespace
{

// Endpoint views use 1 and 2 for the two known directions and 0 for a flow that is neither, so a
// reader has to expect three values.
constexpr std::uint32_t kEndpointKindOutput = 1;
constexpr std::uint32_t kEndpointKindInput = 2;

// Keeps zones 2 to 5 and folds the rest into 1, so the view carries only 1 to 5: 4 stays 4, while
// 0 and 9 both become 1.
std::uint32_t Zone(std::uint8_t zone) noexcept
{
    return zone >= 2 && zone <= 5 ? zone : 1u;
}

// Keeps a value inside low to high, both ends included, and turns anything else into 1. With the
// range 2 to 8, 8 stays 8 and 9 becomes 1, so a value outside the known range reads the same as a
// real 1.
std::uint32_t KeptOr1(std::uint32_t value, std::uint32_t low, std::uint32_t high) noexcept
{
    return value >= low && value <= high ? value : 1u;
}

// Stores the vector's own storage, not a copy, so the vector must outlive the pointer and must not
// grow after this call. An empty vector gives null with a count of 0, whatever data() would return
// for it.
template <typename Element>
void SetArray(const std::vector<Element>& elements, const Element*& pointer, std::uint64_t& count) noexcept
{
    pointer = elements.empty() ? nullptr : elements.data();
    count = elements.size();
}

// Shared by inputs and buses, which decide `selected` in different ways. While soloSavedMute is
// set, displayMuted reports the mute from before the solo: a send with muted set and
// muteBeforeSolo clear gives muted 1 but displayMuted 0. Otherwise the two are equal.
OrvexRuntimeAudioMonitorSendSnapshot MonitorSendView(std::uint32_t index, const Audio::AudioMonitorSend& send,
                                                     bool selected) noexcept
{
    OrvexRuntimeAudioMonitorSendSnapshot view{};
    view.size = sizeof(view);
    view.index = index;
    view.gain = send.gain;
    view.balance = send.balance;
    view.enabled = send.enabled ? 1u : 0u;
    view.muted = send.muted ? 1u : 0u;
    view.solo = send.solo ? 1u : 0u;
    view.selected = selected ? 1u : 0u;
    view.displayMuted = (send.soloSavedMute ? send.muteBeforeSolo : send.muted) ? 1u : 0u;
    return view;
}

// Bits 0-2 from the enabled monitor sends: 2 none, else 1 with 2 when they agree on
// the mute and 4 when that agreement is unmuted.
std::uint32_t MonitoringBits(const Audio::AudioMonitorSends& sends) noexcept
{
    const auto first =
        std::find_if(sends.begin(), sends.end(), [](const Audio::AudioMonitorSend& send) { return send.enabled; });
    // This return also guards the code below, which reads first->muted and needs at least one
    // enabled send.
    if (first == sends.end())
    {
        return 2u;
    }
    // Comparing with the first enabled send is enough to show that all enabled ones agree, and
    // disabled sends are skipped. Two enabled unmuted sends give 1 + 2 + 4 = 7, two muted ones
    // give 3, and one of each gives 1.
    const bool agree =
        std::all_of(sends.begin(), sends.end(),
                    [&](const Audio::AudioMonitorSend& send) { return !send.enabled || send.muted == first->muted; });
    return 1u | (agree ? 2u : 0u) | (agree && !first->muted ? 4u : 0u);
}

// Whether the input, or another input of its physical input group, selects monitoring
// through the monitor.
bool GroupSelectsMonitor(const std::vector<Audio::AudioInputGraphSnapshot>& inputs,
                         const Audio::AudioInputGraphSnapshot& input, std::uint32_t monitor) noexcept
{
    if (input.monitorRoutes[monitor])
    {
        return true;
    }
    // An empty id means the input belongs to no group. Without this return, inputs with no
    // physical id would match each other and share their monitor selection.
    if (input.physicalInputId.empty())
    {
        return false;
    }
    // The scan passes over the input itself again, which cannot change the result because its own
    // route was already found to be off.
    return std::any_of(inputs.begin(), inputs.end(),
                       [&](const Audio::AudioInputGraphSnapshot& other)
                       { return other.physicalInputId == input.physicalInputId && other.monitorRoutes[monitor]; });
}

// Picks one representative per physical input by looking only at earlier entries, so the result
// depends on the order of the graph's inputs. For inputs A and B with the same id and C with an
// empty one, A and C give true and B gives false.
bool IsFirstOfPhysicalGroup(const std::vector<Audio::AudioInputGraphSnapshot>& inputs, std::size_t index) noexcept
{
    const std::wstring& group = inputs[index].physicalInputId;
    if (group.empty())
    {
        return true;
    }
    return std::none_of(inputs.begin(), inputs.begin() + static_cast<std::ptrdiff_t>(index),
                        [&](const Audio::AudioInputGraphSnapshot& other) { return other.physicalInputId == group; });
}

// Builds one view per input, with index i naming the same input in the graph and in each of the
// parallel arrays.
void BuildInputViews(OwnedAudioGraphSnapshot& owner)
{
    const std::vector<Audio::AudioInputGraphSnapshot>& inputs = owner.graph.inputs;
    // The arrays get their final size before the loop because the views store addresses inside
    // their elements. Appending one element at a time could move sends that an earlier view
    // already points to.
    owner.inputs.resize(inputs.size());
    owner.inputSends.resize(inputs.size());
    owner.inputMonitorSends.resize(inputs.size());
    owner.inputChannels.resize(inputs.size());
    for (std::size_t i = 0; i < inputs.size(); ++i)
    {
        const Audio::AudioInputGraphSnapshot& input = inputs[i];
        OrvexRuntimeAudioInputSnapshot& view = owner.inputs[i];
        view.size = sizeof(view);
        view.id = MakeTextView(input.id);
        view.meterId = input.meterIdentity;
        view.name = MakeTextView(input.displayName);
        view.physicalInputId = MakeTextView(input.physicalInputId);
        view.originKind = KeptOr1(input.originKind, 2, 8);
        view.controlPolicy = KeptOr1(input.controlPolicy, 2, 5);
        view.scope = KeptOr1(input.statusClass, 2, 4);
        view.activity = KeptOr1(input.activity, 2, 5);
        view.statusText = MakeTextView(input.state);
        view.isAvailable = input.present ? 1u : 0u;
        // Both conditions fall on the same input: if the first member of a physical group is not
        // visible in the mixer, later members are still not listed.
        view.isListed = input.mixerVisible && IsFirstOfPhysicalGroup(inputs, i) ? 1u : 0u;
        view.format = input.format;
        PopulateAudioMeterSnapshot(input.meter, owner.inputChannels[i], view.meter);
        view.submittedFrames = input.submittedFrames;
        view.acceptedBlocks = input.acceptedBlocks;
        view.rejectedBlocks = input.rejectedBlocks;
        view.gain = input.gain;
        view.muted = input.muted ? 1u : 0u;
        view.balance = input.balance;
        // Only mode 2 is passed on as 2; every other value, 0 included, is reported as 1.
        view.channelMode = input.channelMode == 2 ? 2u : 1u;
        view.syncOffsetFrames = input.syncOffsetFrames;
        for (std::uint32_t bus = 0; bus < Audio::kAudioBusCount; ++bus)
        {
            const Audio::AudioRouteSend& send = input.routeSends[bus];
            OrvexRuntimeAudioRouteSendSnapshot& sendView = owner.inputSends[i][bus];
            sendView.size = sizeof(sendView);
            sendView.index = bus;
            sendView.gain = send.gain;
            sendView.leftGain = send.leftGain;
            sendView.rightGain = send.rightGain;
            sendView.enabled = send.enabled ? 1u : 0u;
            sendView.muted = send.muted ? 1u : 0u;
            sendView.solo = send.solo ? 1u : 0u;
        }
        for (std::uint32_t monitor = 0; monitor < Audio::kAudioMonitorCount; ++monitor)
        {
            // The gain, mute and solo values are this input's own, but `selected` covers its whole
            // physical group, so an input can show a monitor as selected while its own route to it
            // is off.
            owner.inputMonitorSends[i][monitor] =
                MonitorSendView(monitor, input.monitorSends[monitor], GroupSelectsMonitor(inputs, input, monitor));
        }
        view.sends = owner.inputSends[i].data();
        view.sendCount = Audio::kAudioBusCount;
        view.monitorSends = owner.inputMonitorSends[i].data();
        view.monitorSendCount = Audio::kAudioMonitorCount;
        // The fade flags are combined without a mask, so they have to stay clear of bits 0 to 2
        // for the monitoring bits to remain readable.
        view.monitoringFlags = MonitoringBits(input.monitorSends) | input.fadeFlags;
        view.criticalScope = input.criticalScope;
        view.criticalState = input.criticalAlerts;
    }
}

// Buses and monitors come in fixed numbers, so the arrays are sized from the constants and
// disabled entries still get a view, with enabled set to 0.
void BuildBusAndMonitorViews(OwnedAudioGraphSnapshot& owner)
{
    owner.buses.resize(Audio::kAudioBusCount);
    owner.busMonitorSends.resize(Audio::kAudioBusCount);
    owner.busChannels.resize(Audio::kAudioBusCount);
    for (std::uint32_t i = 0; i < Audio::kAudioBusCount; ++i)
    {
        const Audio::AudioBusSnapshot& bus = owner.graph.buses[i];
        OrvexRuntimeAudioBusSnapshot& view = owner.buses[i];
        view.size = sizeof(view);
        // The index comes from the bus's own id, whereas its monitor sends below are numbered by
        // their position.
        view.index = bus.id;
        view.name = MakeTextView(bus.name);
        view.code = MakeTextView(bus.displayCode);
        view.outputDeviceId = MakeTextView(bus.monitorId);
        PopulateAudioMeterSnapshot(bus.meter, owner.busChannels[i], view.meter);
        view.routedInputCount = bus.routedInputCount;
        view.gain = bus.gain;
        view.muted = bus.muted ? 1u : 0u;
        view.enabled = bus.enabled ? 1u : 0u;
        view.hasMonitorRoute = bus.hasMonitorRoutes ? 1u : 0u;
        view.routeToMaster = bus.routeToMaster ? 1u : 0u;
        for (std::uint32_t monitor = 0; monitor < Audio::kAudioMonitorCount; ++monitor)
        {
            // A bus has no physical group, so its own route alone decides whether the monitor is
            // selected.
            owner.busMonitorSends[i][monitor] =
                MonitorSendView(monitor, bus.monitorSends[monitor], bus.monitorRoutes[monitor]);
        }
        view.monitorSends = owner.busMonitorSends[i].data();
        view.monitorSendCount = Audio::kAudioMonitorCount;
    }

    owner.monitors.resize(Audio::kAudioMonitorCount);
    owner.monitorChannels.resize(Audio::kAudioMonitorCount);
    for (std::uint32_t i = 0; i < Audio::kAudioMonitorCount; ++i)
    {
        const Audio::AudioMonitorSnapshot& monitor = owner.graph.monitors[i];
        OrvexRuntimeAudioMonitorSnapshot& view = owner.monitors[i];
        view.size = sizeof(view);
        view.index = monitor.index;
        view.id = MakeTextView(monitor.id);
        view.name = MakeTextView(monitor.name);
        view.code = MakeTextView(monitor.displayCode);
        view.device = MakeTextView(monitor.outputDeviceId);
        PopulateAudioMeterSnapshot(monitor.meter, owner.monitorChannels[i], view.meter);
        view.routedSourceCount = monitor.routedSourceCount;
        view.gain = monitor.gain;
        // The enabled, active and outputDeviceOpen flags come from three separate source fields
        // and are not derived from one another, so a monitor can be enabled while its output is
        // not running.
        view.enabled = monitor.enabled ? 1u : 0u;
        view.hasSoloedSend = monitor.soloActive ? 1u : 0u;
        view.active = monitor.outputRunning ? 1u : 0u;
        view.outputStatus = monitor.outputStatus;
        view.renderedFrames = monitor.outputRenderedFrames;
        view.missedFrames = monitor.outputSilenceFrames;
        view.outputStartCount = monitor.outputStartCount;
        view.outputFailureCount = monitor.outputErrorCount;
        view.outputDeviceOpen = monitor.outputConfigured ? 1u : 0u;
        view.outputDeviceStatus = monitor.outputConfigurationStatus;
        view.outputCounterA = monitor.outputConfigurationChanges;
        view.outputCounterB = monitor.reservedCounter;
    }
}

void BuildEndpointViews(OwnedAudioGraphSnapshot& owner)
{
    const std::vector<Audio::AudioEndpointInfo>& endpoints = owner.graph.endpoints.endpoints;
    owner.endpoints.resize(endpoints.size());
    for (std::size_t i = 0; i < endpoints.size(); ++i)
    {
        OrvexRuntimeAudioEndpointSnapshot& view = owner.endpoints[i];
        view.size = sizeof(view);
        view.id = MakeTextView(endpoints[i].id);
        view.name = MakeTextView(endpoints[i].displayName);
        switch (endpoints[i].flow)
        {
        case Audio::AudioEndpointFlow::Output:
            view.kind = kEndpointKindOutput;
            break;
        case Audio::AudioEndpointFlow::Input:
            view.kind = kEndpointKindInput;
            break;
        default:
            view.kind = 0;
            break;
        }
        view.available = endpoints[i].available ? 1u : 0u;
        view.isDefault = endpoints[i].isDefault ? 1u : 0u;
    }
}

// Needs owner.sceneAudio and owner.graph to be filled already, since it looks up each scene's
// input ids among the graph's inputs.
void BuildSceneAudioViews(OwnedAudioGraphSnapshot& owner)
{
    owner.sceneInputIdViews.resize(owner.sceneAudio.size());
    owner.sceneAudioViews.resize(owner.sceneAudio.size());
    for (std::size_t i = 0; i < owner.sceneAudio.size(); ++i)
    {
        const SceneAudioInputs& scene = owner.sceneAudio[i];
        OrvexRuntimeSceneAudioSnapshot& view = owner.sceneAudioViews[i];
        view.sceneId = MakeTextView(scene.sceneId);
        view.layoutId = MakeTextView(scene.layoutId);
        // Starts as muted and is cleared by the first input found unmuted; nothing sets it again.
        // A scene with no inputs, or only with ids the graph does not contain, therefore stays at
        // 1. With A muted and B absent the result is 1, and adding an unmuted C makes it 0.
        view.allMuted = 1;
        for (const std::wstring& id : scene.inputIds)
        {
            owner.sceneInputIdViews[i].push_back(MakeTextView(id));
            const auto input =
                std::find_if(owner.graph.inputs.begin(), owner.graph.inputs.end(),
                             [&](const Audio::AudioInputGraphSnapshot& candidate) { return candidate.id == id; });
            if (input != owner.graph.inputs.end() && !input->muted)
            {
                view.allMuted = 0;
            }
        }
        // Set only after the loop, because push_back may move the id views while the list is still
        // growing.
        SetArray(owner.sceneInputIdViews[i], view.inputIds, view.inputIdCount);
    }
}

// Copies plain values only and makes no text or array views, so it does not depend on the builders
// and can run at any point after the record is cleared.
void FillCounters(const Audio::AudioGraphSnapshot& graph, OrvexRuntimeAudioGraphSnapshot& record) noexcept
{
    record.format = graph.format;
    record.clock = graph.clock;
    record.registeredInputCount = graph.registeredInputCount;
    record.submittedFrames = graph.submittedFrames;
    record.processedFrames = graph.processedFrames;
    record.acceptedBlocks = graph.acceptedBlocks;
    record.rejectedBlocks = graph.rejectedBlocks;
    record.overrunCount = graph.overrunCount;
    record.underrunCount = graph.underrunCount;
    record.discontinuityCount = graph.discontinuityCount;
    record.mixCycleCount = graph.quantaProcessed;
    record.lateCycleCount = graph.lateDeadlines;
    record.transitionLockBusyCount = graph.transitionSnapshotSkips;
    record.monitorRenderedFrames = graph.monitorRenderedFrames;
    record.monitorMissedFrames = graph.monitorSilenceFrames;
    record.monitorFailureCount = graph.monitorOutputErrors;
    record.systemAudioDucking = graph.systemAudioDucking ? 1u : 0u;
    record.monitorCounterATotal = graph.monitorConfigurationChanges;
    record.monitorCounterBTotal = graph.reservedMonitorTotal;
    record.registeredOutputTapCount = graph.registeredOutputTapCount;
    record.outputTapAllocatedSamples = graph.outputTapAllocatedSamples;
    record.rejectedOutputTapRegistrations = graph.rejectedOutputTapRegistrations;
    record.droppedOutputTapBlocks = graph.droppedOutputTapBlocks;
    record.skippedOutputTapBlocks = graph.skippedOutputTapBlocks;
    record.realTimeSchedulingActive = graph.realTimeSchedulingActive;
    record.platformAudioRuntimeInitialized = graph.platformRuntimeInitialized;
    record.running = graph.running ? 1u : 0u;
    // Mirrors the value stored one line earlier, so the two assignments must keep this order.
    record.clockRunning = record.running;
    record.endpointCatalogReady = graph.endpoints.enumerated ? 1u : 0u;
    record.reserved3 = 0;
    record.endpointCatalogGeneration = graph.endpoints.revision;
    record.endpointNotificationCount = graph.endpoints.notificationCount;
    record.errorCode = graph.faultCode;
    // Any non-zero fault value becomes 1, while errorCode carries the graph's code unchanged and
    // is not tied to this flag.
    record.faultFlags = graph.faulted != 0 ? 1u : 0u;
}

} // namespace

// Works on plain numbers without allocating, which lets the display-rate path below use it as
// well. The view's "level" values are the channel's RMS values, and its "raw" values are those
// measured at the input.
OrvexRuntimeAudioMeterChannelSnapshot
MakeAudioMeterChannelView(const Audio::AudioMeterChannelSnapshot& channel) noexcept
{
    OrvexRuntimeAudioMeterChannelSnapshot view{};
    view.size = sizeof(view);
    view.channelIndex = static_cast<std::int32_t>(channel.channel);
    view.levelDb = channel.rmsDb;
    view.peakDb = channel.peakDb;
    view.peakHoldDb = channel.peakHoldDb;
    view.rawPeakDb = channel.inputPeakDb;
    view.peakPercent = channel.peakPercent;
    view.levelPercent = channel.rmsPercent;
    view.peakHoldPercent = channel.peakHoldPercent;
    view.peakZone = Zone(channel.peakZone);
    view.rawPeakZone = Zone(channel.inputPeakZone);
    view.muted = channel.muted ? 1u : 0u;
    view.rawClipping = channel.inputClipping ? 1u : 0u;
    view.clipping = channel.clipping ? 1u : 0u;
    return view;
}

// The caller supplies `channels` as storage, and `out` points into it. The vector must therefore
// live as long as `out` is read and stay unchanged meanwhile; calling again with the same vector
// invalidates the earlier view.
void PopulateAudioMeterSnapshot(const Audio::AudioMeterSnapshot& meter,
                                std::vector<OrvexRuntimeAudioMeterChannelSnapshot>& channels,
                                OrvexRuntimeAudioMeterSnapshot& out)
{
    channels.clear();
    channels.reserve(meter.channels.size());
    for (const Audio::AudioMeterChannelSnapshot& channel : meter.channels)
    {
        channels.push_back(MakeAudioMeterChannelView(channel));
    }
    out = OrvexRuntimeAudioMeterSnapshot{};
    out.size = sizeof(out);
    out.meterId = MakeTextView(meter.identity);
    out.observedAt = meter.clock;
    SetArray(channels, out.channels, out.channelCount);
    out.muted = meter.muted ? 1u : 0u;
    out.meterWord = meter.reserved;
}

void PopulateAudioMeterFrameValueSnapshot(const Audio::AudioMeterFrameValueSnapshot& value,
                                          OrvexRuntimeAudioMeterFrameValueSnapshot& out) noexcept
{
    // Read at display rate over thousands of values: only the unused channel slots are
    // cleared, the used ones are written once.
    const std::uint32_t count = std::min(value.channelCount, Audio::kAudioMaxChannels);
    // The record is not cleared as a whole first, so a field added to it later must be assigned
    // here or it keeps the caller's old contents. The stored count is the clamped one, so it never
    // exceeds the slots in the array.
    out.size = sizeof(out);
    out.channelCount = count;
    for (std::uint32_t c = 0; c < count; ++c)
    {
        out.channels[c] = MakeAudioMeterChannelView(value.channels[c]);
    }
    // Slot by slot: a fixed-size clear the compiler writes with vector stores, where a
    // variable-length clear costs more than the few bytes it writes.
    constexpr OrvexRuntimeAudioMeterChannelSnapshot kEmpty{};
    for (std::uint32_t c = count; c < Audio::kAudioMaxChannels; ++c)
    {
        std::memcpy(static_cast<void*>(&out.channels[c]), &kEmpty, sizeof(kEmpty));
    }
    out.muted = value.muted ? 1u : 0u;
    out.meterWord = value.reserved;
}

OrvexRuntimeStatus PrepareAudioGraphView(const ApplicationSession& session, OrvexRuntimeAudioGraphSnapshot& record)
{
    // Held until the function returns, so two calls for the same session build their views one
    // after the other.
    const std::lock_guard lock(session.AudioGraphViewMutex());
    auto owner = std::make_unique<OwnedAudioGraphSnapshot>();
    if (const Core::CoreSession* core = session.CoreSession())
    {
        if (const std::shared_ptr<const Core::DomainSnapshot> domain = core->AcquireDomainState())
        {
            const auto active =
                std::find_if(domain->collections.begin(), domain->collections.end(),
                             [](const Core::CollectionRecord& collection) { return collection.is_active; });
            if (active != domain->collections.end())
            {
                // The id is copied into the owner because the domain state is let go at the end of
                // this block, before the record is filled. With no core session, no domain state
                // or no active collection, the id stays empty; if several are active, the first
                // one counts.
                owner->activeCollectionId = active->id;
            }
        }
    }
    const RuntimeResult copied = session.CopyAudioGraphSnapshot(owner->graph);
    if (copied.Failed())
    {
        // The record has not been touched yet, so a failed copy leaves it as the caller passed it,
        // and the owner is freed on return.
        return ToStatus(copied);
    }
    // Clearing overwrites the old owner pointer without freeing what it points to, so the caller
    // must pass a record that holds no owner.
    std::memset(static_cast<void*>(&record), 0, sizeof(record));
    record.size = sizeof(record);
    try
    {
        session.CopySceneAudioInputs(owner->graph, owner->sceneAudio);
        // The scope is tied to the owner's text storage and has to be open before the first text
        // view of the record is made; it stays open through the builders and the status text.
        const RuntimeAbiTextScope scope(owner->texts);
        record.activeCollectionId = MakeTextView(owner->activeCollectionId);
        BuildSceneAudioViews(*owner);
        record.deviceId = MakeTextView(owner->graph.defaultMonitorOutputDevice);
        PopulateAudioMeterSnapshot(owner->graph.masterMeter, owner->masterChannels, record.masterMeter);
        BuildInputViews(*owner);
        BuildBusAndMonitorViews(*owner);
        BuildEndpointViews(*owner);
        // The pointers are taken once the builders have finished, when these vectors no longer
        // change size.
        SetArray(owner->sceneAudioViews, record.sceneAudio, record.sceneAudioCount);
        SetArray(owner->inputs, record.inputs, record.inputCount);
        SetArray(owner->buses, record.buses, record.busCount);
        SetArray(owner->monitors, record.monitors, record.monitorCount);
        SetArray(owner->endpoints, record.endpoints, record.endpointCount);
        FillCounters(owner->graph, record);
        // The cleaned text replaces the original inside the owner, so the view is made from a
        // string that lives as long as the record's other data, not from a temporary.
        owner->graph.status = SanitizeUserVisibleRuntimeText(owner->graph.status);
        record.statusText = MakeTextView(owner->graph.status);
    }
    catch (...)
    {
        // Nothing may point into the owner that is about to be freed.
        std::memset(static_cast<void*>(&record), 0, sizeof(record));
        // The record leaves here empty but with a valid size and a null owner, and the exception
        // goes on to the caller while the unique_ptr frees the half-built views.
        record.size = sizeof(record);
        throw;
    }
    // Ownership passes to the record as the last step, after everything that can throw. From here
    // the record's array pointers stay valid only until this owner is freed, and that must happen
    // exactly once.
    record.owner = owner.release();
    return OkStatus();
}

} // namespace Orvex::Native::Runtime
