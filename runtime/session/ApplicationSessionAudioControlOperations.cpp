// The mixer changes the host makes: one operation per request under the audio control
// mutex. Each changes the live graph first, stores the new value in one commit (the
// input's source settings or the core settings of buses and monitors) and gives the
// graph its previous value back when the commit fails, so the mixer and what comes
// back after a restart never part.

#include "runtime/session/ApplicationSession.h"

#include "foundation/format/TextFormatting.h"
#include "foundation/text/WideClasses.h"
#include "runtime/audio/AudioException.h"
#include "runtime/audio/AudioGraphSession.h"
#include "runtime/core/CoreSession.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/media/providers/SourceProviderCatalog.h"
#include "runtime/session/ApplicationSessionAudioGraph.h"
#include "runtime/session/AudioControlRequest.h"
#include "runtime/session/AudioFailureCode.h"
#include "runtime/session/CoreSettingReaders.h"
#include "runtime/session/PersistedAudioControls.h"
#include "runtime/session/UiLocalization.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <mutex>
#include <set>
#include <utility>

namespace Orvex::Native::Runtime
{

namespace
{

// Carries out numbered mixer requests on inputs, buses and monitors. ApplyAudioControl copies the
// request, checks its flags and its collection, takes a snapshot of the graph, fills in fields a
// partial request left out and lets AudioControlOperations dispatch by number. Input operations
// find their target in the extended snapshot but touch the graph only if the live snapshot has it
// too, so an inactive input just gets its stored settings changed. Camera grids and the scene mute
// work the other way round: they store first, then refresh the render state, and undo the stored
// change if that refresh fails.
constexpr std::uint32_t kGain = 0x100;
constexpr std::uint32_t kBalance = 0x200;
constexpr std::uint32_t kMuted = 0x400;
constexpr std::uint32_t kSolo = 0x800;
constexpr std::uint32_t kEnabled = 0x1000;
constexpr std::uint32_t kRouteToMaster = 0x2000;
constexpr std::uint32_t kOutputDevice = 0x4000;

// The low bits mean different things in different operations: 0x1 asks for the monitoring default
// in operation 11 but routes to the master in operation 12. Test them only inside the operation
// they belong to.
constexpr std::uint32_t kSoloUnmutesInput = 0x4;
constexpr std::uint32_t kMonitoringDefault = 0x1;
constexpr std::uint32_t kEnabledOnly = 0x2;
constexpr std::uint32_t kBusRoutesToMaster = 0x1;

// Inputs with this policy are found like others, but StoreInputSettings answers NotFound for them,
// so ApplyPersisted takes a live change back.
constexpr std::uint32_t kGlobalSlotPolicy = 4;
// Dispatch sends inputs with this policy to GridPath, which writes the settings of the grid's
// source instead of calling the graph.
constexpr std::uint32_t kSceneReferencedGridPolicy = 5;

// A request with a bit outside allowed is refused. A request with at least one bit of partial
// names just the fields it changes, and CompletePartialRequest supplies the others.
struct FlagRule
{
    std::uint32_t allowed = 0;
    std::uint32_t partial = 0;
};

// For operation 7, 0x1D04 is the solo-unmute bit 0x4 plus gain 0x100, mute 0x400, solo 0x800 and
// enabled 0x1000; balance 0x200 is not among them and is refused. Operation 19 allows bits but has
// no partial ones, because there they pick an option. Operations not listed accept no flags at
// all.
FlagRule FlagRuleOf(std::uint32_t operation) noexcept
{
    switch (operation)
    {
    case 7:
        return {0x1D04, 0x1D00};
    case 11:
        return {0x1F03, 0x1F00};
    case 12:
        return {0x3001, 0x3000};
    case 13:
        return {0x5100, 0x5100};
    case 14:
        return {0x1F00, 0x1F00};
    case 19:
        return {0x0F00, 0};
    default:
        return {};
    }
}

// In these bus and monitor operations targetId holds a collection id, not an input id.
// ApplyAudioControl compares it with the active collection, and Dispatch uses the same list to
// avoid looking it up as an input.
bool ChecksCollection(std::uint32_t operation) noexcept
{
    return operation == 8 || operation == 9 || operation == 10 || operation == 12 || operation == 13 || operation == 14;
}

RuntimeResult Refused(RuntimeCode code, const wchar_t* key)
{
    return MakeResult(code, UiMessage(key));
}

RuntimeResult Invalid(const wchar_t* key)
{
    return Refused(RuntimeCode::InvalidArgument, key);
}

RuntimeResult Missing(const wchar_t* key)
{
    return Refused(RuntimeCode::NotFound, key);
}

// Both ends count as valid. NaN and the infinities are refused, so they reach neither the graph
// nor the stored settings through the operations that check with this.
bool UnitRange(double value) noexcept
{
    return std::isfinite(value) && value >= 0.0 && value <= 1.0;
}

// The range of a balance, from -1 to 1 with both ends included; 0 lies in the middle.
bool SignedUnitRange(double value) noexcept
{
    return std::isfinite(value) && value >= -1.0 && value <= 1.0;
}

// One setting to be written. The same type serves the core settings through CommitPairs and the
// settings of a source through Upsert.
struct SettingPair
{
    std::wstring key;
    Core::SettingValue value;
};

// All pairs in one atomic commit of the core settings.
RuntimeResult CommitPairs(Core::CoreSession& core, const std::vector<SettingPair>& pairs)
{
    std::vector<std::pair<std::wstring, Core::SettingValue>> changes;
    changes.reserve(pairs.size());
    for (const SettingPair& pair : pairs)
    {
        changes.emplace_back(pair.key, pair.value);
    }
    return CommitCoreSettingsAtomically(core, changes);
}

// Works on the caller's copy of the list; nothing is stored until that list is handed to the core
// session.
void Upsert(std::vector<Core::SourceSettingRecord>& settings, const SettingPair& pair)
{
    UpsertSourceSetting(settings, {pair.key, pair.value});
}

// The pointer leads into the snapshot passed in and lasts as long as that snapshot's input list
// stays unchanged. Null means that no input has this id.
const Audio::AudioInputGraphSnapshot* FindInput(const Audio::AudioGraphSnapshot& snapshot, const std::wstring& id)
{
    const auto found = std::find_if(snapshot.inputs.begin(), snapshot.inputs.end(),
                                    [&](const Audio::AudioInputGraphSnapshot& input) { return input.id == id; });
    return found == snapshot.inputs.end() ? nullptr : &*found;
}

// The pointer belongs to the domain state, so the caller has to hold that state's shared pointer
// for as long as it uses the record.
const Core::SourceDefinitionRecord* FindSource(const Core::DomainSnapshot& domain, const std::wstring& id)
{
    const auto found = std::find_if(domain.source_definitions.begin(), domain.source_definitions.end(),
                                    [&](const Core::SourceDefinitionRecord& source) { return source.id == id; });
    return found == domain.source_definitions.end() ? nullptr : &*found;
}

// Gives the first collection marked active, or null when none is.
const Core::CollectionRecord* ActiveCollection(const Core::DomainSnapshot& domain)
{
    const auto found = std::find_if(domain.collections.begin(), domain.collections.end(),
                                    [](const Core::CollectionRecord& collection) { return collection.is_active; });
    return found == domain.collections.end() ? nullptr : &*found;
}

// A soloed send is stored as unmuted even if its mute is set, the same rule InputBusSend and
// InputProperties apply to the live send. With muted and solo both true, the stored values are
// muted false and solo true.
void AppendBusRouteSettings(std::vector<SettingPair>& pairs, Audio::AudioBusId bus, const Audio::AudioRouteSend& send)
{
    const std::wstring_view id = kAudioBusIds[bus];
    pairs.push_back({AudioInputBusRouteSettingKey(id, L"enabled"), Core::SettingValue::Boolean(send.enabled)});
    pairs.push_back(
        {AudioInputBusRouteSettingKey(id, L"muted"), Core::SettingValue::Boolean(send.muted && !send.solo)});
    pairs.push_back({AudioInputBusRouteSettingKey(id, L"solo"), Core::SettingValue::Boolean(send.solo)});
    pairs.push_back({AudioInputBusRouteSettingKey(id, L"gain"), Core::SettingValue::Double(send.gain)});
    pairs.push_back({AudioInputBusRouteSettingKey(id, L"leftGain"), Core::SettingValue::Double(send.leftGain)});
    pairs.push_back({AudioInputBusRouteSettingKey(id, L"rightGain"), Core::SettingValue::Double(send.rightGain)});
}

// Unlike the bus routes, the mute is stored exactly as given, even beside a solo. Callers pass the
// mute that held before the solo, so that it is not lost when the solo ends.
void AppendMonitorRouteSettings(std::vector<SettingPair>& pairs, std::uint32_t monitor, bool enabled, bool muted,
                                bool solo, float gain, float balance)
{
    const std::wstring_view id = kAudioMonitorIds[monitor];
    pairs.push_back({AudioInputMonitorRouteSettingKey(id, L"enabled"), Core::SettingValue::Boolean(enabled)});
    pairs.push_back({AudioInputMonitorRouteSettingKey(id, L"muted"), Core::SettingValue::Boolean(muted)});
    pairs.push_back({AudioInputMonitorRouteSettingKey(id, L"solo"), Core::SettingValue::Boolean(solo)});
    pairs.push_back({AudioInputMonitorRouteSettingKey(id, L"gain"), Core::SettingValue::Double(gain)});
    pairs.push_back({AudioInputMonitorRouteSettingKey(id, L"balance"), Core::SettingValue::Double(balance)});
}

// Bit 0 a route is on, bit 1 the routes that are on agree on the mute (also when none
// is), bit 2 they are all unmuted.
std::uint32_t InputMonitoringFlags(const Audio::AudioInputGraphSnapshot& input) noexcept
{
    // Routes that are off take no part. With two routes on, one muted and one not, the result is
    // 1: on, but not in agreement. One unmuted route alone gives 7, and no route at all gives 2.
    bool any = false;
    bool agree = true;
    bool unmuted = true;
    bool firstMuted = false;
    for (std::uint32_t monitor = 0; monitor < Audio::kAudioMonitorCount; ++monitor)
    {
        if (!input.monitorRoutes[monitor])
        {
            continue;
        }
        const bool muted = input.monitorSends[monitor].muted;
        if (!any)
        {
            firstMuted = muted;
        }
        else if (muted != firstMuted)
        {
            agree = false;
        }
        unmuted = unmuted && !muted;
        any = true;
    }
    return (any ? 1u : 0u) | (agree ? 2u : 0u) | (any && unmuted ? 4u : 0u);
}

// Everything one request works with, prepared by the common steps.
struct ControlContext
{
    // Refers to the copy that ApplyAudioControl made. The context is built before a partial
    // request is completed, and the operations still see the filled-in fields because this is a
    // reference.
    const AudioControlRequest& request;
    Audio::AudioGraphSession& graph;
    Core::CoreSession& core;
    // The graph as it was; an input in it is live.
    Audio::AudioGraphSnapshot live;
    // The graph with the inactive inputs scenes refer to: where an input is found.
    Audio::AudioGraphSnapshot extended;
    // Keeps the records alive that FindSource and ActiveCollection point to. It can be null, so it
    // has to be tested before use.
    std::shared_ptr<const Core::DomainSnapshot> domain;

    // Tells whether the graph itself may be called for this input; an inactive input is in the
    // extended snapshot alone.
    bool IsLive(const std::wstring& id) const { return FindInput(live, id) != nullptr; }
};

} // namespace

// The operations themselves; a friend-free set of members keeps the session's state
// private while the dispatch stays in one place.
class AudioControlOperations
{
public:
    // Holds both by reference, so the object must not outlive the context; ApplyAudioControl
    // creates the two in the same block.
    AudioControlOperations(ApplicationSession& session, ControlContext& context) : session_(session), c_(context) {}

    RuntimeResult Dispatch();

private:
    using Request = AudioControlRequest;

    RuntimeResult StoreInputSettings(const Audio::AudioInputGraphSnapshot& input,
                                     const std::vector<SettingPair>& pairs);
    // Covers the common case, where the settings to store are known before the graph changes.
    // InputMonitorSend cannot use it, because one stored value depends on what the graph made of
    // the change.
    template <typename Apply, typename Revert>
    RuntimeResult ApplyPersisted(const Audio::AudioInputGraphSnapshot& input, const std::vector<SettingPair>& pairs,
                                 Apply&& apply, Revert&& revert);
    bool InitialMonitorMute(const Audio::AudioInputGraphSnapshot& input) const;

    RuntimeResult InputVolume();
    RuntimeResult InputMute(bool toggle);
    RuntimeResult InputBalance();
    RuntimeResult InputChannelMode();
    RuntimeResult InputSyncOffset();
    RuntimeResult InputBusSend();
    RuntimeResult InputMonitorSend();
    RuntimeResult InputProperties();
    RuntimeResult InputMonitoringToggle();
    RuntimeResult InputSceneFade();
    RuntimeResult SceneMuteToggle();
    RuntimeResult GridPath(const Audio::AudioInputGraphSnapshot& input);
    RuntimeResult BusValue();
    RuntimeResult BusDefinition();
    RuntimeResult MonitorDefinition();
    RuntimeResult BusMonitorSend();
    RuntimeResult DefaultMonitorOutput();
    RuntimeResult RefreshDevices();

    ApplicationSession& session_;
    ControlContext& c_;
};

RuntimeResult AudioControlOperations::StoreInputSettings(const Audio::AudioInputGraphSnapshot& input,
                                                         const std::vector<SettingPair>& pairs)
{
    if (input.controlPolicy == kGlobalSlotPolicy)
    {
        // The global audio slots keep their controls in the core settings; this engine
        // runs none, so such an input can only be gone.
        return Missing(L"native.cc87e50c20f14268");
    }
    // Reads the state afresh instead of using the context's, so the new values are laid over the
    // settings as they are now. The local shared pointer keeps the source record valid to the end
    // of the method.
    const std::shared_ptr<const Core::DomainSnapshot> domain = c_.core.AcquireDomainState();
    const Core::SourceDefinitionRecord* source = domain ? FindSource(*domain, input.id) : nullptr;
    // An input without a source definition has no settings to write to. That counts as success, so
    // a live change to such an input stays in the graph.
    if (source == nullptr)
    {
        return RuntimeOk();
    }
    // The core session takes the complete list, so it starts from a copy of all current settings
    // and replaces or adds just the given pairs. Starting from an empty list would drop the
    // others.
    std::vector<Core::SourceSettingRecord> settings = source->settings;
    for (const SettingPair& pair : pairs)
    {
        Upsert(settings, pair);
    }
    const RuntimeResult stored = CoreResultToRuntimeStatus(
        c_.core.SetSourceDefinitionSettings(source->id, settings, &source->settings, false, {}));
    if (stored.Failed())
    {
        return stored;
    }
    // The fade settings are derived again from the changed list and given to the live graph. This
    // is how a choice made in InputSceneFade takes effect, since that operation makes no graph
    // call of its own.
    if (c_.IsLive(input.id))
    {
        Core::SourceDefinitionRecord changed = *source;
        changed.settings = std::move(settings);
        c_.graph.ConfigureInputPlaybackFade(input.id, SourceSceneAudioFadeSettings(changed));
    }
    return RuntimeOk();
}

template <typename Apply, typename Revert>
RuntimeResult AudioControlOperations::ApplyPersisted(const Audio::AudioInputGraphSnapshot& input,
                                                     const std::vector<SettingPair>& pairs, Apply&& apply,
                                                     Revert&& revert)
{
    // Decided once from the snapshot, so apply and revert are either both in play or both left
    // out.
    const bool live = c_.IsLive(input.id);
    if (live)
    {
        // An exception here passes straight to ApplyAudioControl; nothing has been stored yet, so
        // there is no stored value to undo.
        apply();
    }
    RuntimeResult stored;
    try
    {
        stored = StoreInputSettings(input, pairs);
    }
    catch (...)
    {
        // Storing can fail by throwing as well as by its result, and both ways have to give the
        // graph its old value. The exception then goes on, so that ApplyAudioControl turns it into
        // the result.
        if (live)
        {
            revert();
        }
        throw;
    }
    if (live && stored.Failed())
    {
        revert();
    }
    return stored;
}

// Gives the mute a monitor route starts with when it is switched on; true means muted. Only a
// Video or DynamicMedia source can start audible, and only if the active collection monitors new
// inputs.
bool AudioControlOperations::InitialMonitorMute(const Audio::AudioInputGraphSnapshot& input) const
{
    // Beyond this check the domain is known to exist, because an active collection could not have
    // been found without it. The source lookup further down relies on that.
    const Core::CollectionRecord* active = c_.domain ? ActiveCollection(*c_.domain) : nullptr;
    if (active == nullptr || !active->monitor_new_inputs || input.originKind == 5 || input.originKind == 6)
    {
        return true;
    }
    // The kind assumed when no source definition is found. Like AudioInput, it ends in a muted
    // start.
    std::uint32_t kind = static_cast<std::uint32_t>(Core::SourceType::AudioOutput);
    if (input.originKind == 3)
    {
        kind = static_cast<std::uint32_t>(Core::SourceType::AudioInput);
    }
    else if (const Core::SourceDefinitionRecord* source = FindSource(*c_.domain, input.id))
    {
        kind = source->source_type_value;
    }
    return !(kind == static_cast<std::uint32_t>(Core::SourceType::Video) ||
             kind == static_cast<std::uint32_t>(Core::SourceType::DynamicMedia));
}

RuntimeResult AudioControlOperations::InputVolume()
{
    const Request& r = c_.request;
    if (r.targetId.empty())
    {
        return Invalid(L"native.57119bb8fee15586");
    }
    // The range is checked before the lookup, so a bad value for an unknown input is reported as
    // an invalid argument, not as a missing input.
    if (!UnitRange(r.value))
    {
        return Invalid(L"native.66beaee6bd5333b4");
    }
    const Audio::AudioInputGraphSnapshot* input = FindInput(c_.extended, r.targetId);
    if (input == nullptr)
    {
        return Missing(L"native.f43768683c95dc2a");
    }
    // Taken from the snapshot, which does not change when the graph does, so it still holds the
    // old gain when the revert runs.
    const float previous = input->gain;
    const float gain = static_cast<float>(r.value);
    // The setting keeps the request's double, while the graph works with the value rounded to
    // float. Both lambdas run before this call returns, so they may capture the locals by
    // reference.
    return ApplyPersisted(
        *input, {{kAudioInputGainSettingKey, Core::SettingValue::Double(r.value)}},
        [&] { c_.graph.SetInputGain(r.targetId, gain); }, [&] { c_.graph.SetInputGain(r.targetId, previous); });
}

// Serves both setting and switching the mute; toggle also selects the messages, so each operation
// reports failures in its own words.
RuntimeResult AudioControlOperations::InputMute(bool toggle)
{
    const Request& r = c_.request;
    if (r.targetId.empty())
    {
        return Invalid(toggle ? L"native.566d8a49ea93c7f7" : L"native.3315a9db11e9d621");
    }
    const Audio::AudioInputGraphSnapshot* input = FindInput(c_.extended, r.targetId);
    if (input == nullptr)
    {
        return Missing(toggle ? L"native.e4f70130509cb7bb" : L"native.98e765ad136b78dc");
    }
    const bool previous = input->muted;
    // A switch goes by the snapshot's mute and ignores the mute in the request. The result is then
    // stored as a plain value, not as a change.
    const bool muted = toggle ? !input->muted : r.muted != 0;
    return ApplyPersisted(
        *input, {{kAudioInputMutedSettingKey, Core::SettingValue::Boolean(muted)}},
        [&] { c_.graph.SetInputMuted(r.targetId, muted); }, [&] { c_.graph.SetInputMuted(r.targetId, previous); });
}

RuntimeResult AudioControlOperations::InputBalance()
{
    const Request& r = c_.request;
    if (r.targetId.empty())
    {
        return Invalid(L"native.d12c5b0405b4ef07");
    }
    if (!SignedUnitRange(r.value))
    {
        return Invalid(L"native.a257aa9f5c6aabd7");
    }
    const Audio::AudioInputGraphSnapshot* input = FindInput(c_.extended, r.targetId);
    if (input == nullptr)
    {
        return Missing(L"native.18ea1939f482723d");
    }
    // Works like InputVolume, but with a range from -1 to 1.
    const float previous = input->balance;
    const float balance = static_cast<float>(r.value);
    return ApplyPersisted(
        *input, {{kAudioInputBalanceSettingKey, Core::SettingValue::Double(r.value)}},
        [&] { c_.graph.SetInputBalance(r.targetId, balance); },
        [&] { c_.graph.SetInputBalance(r.targetId, previous); });
}

RuntimeResult AudioControlOperations::InputChannelMode()
{
    const Request& r = c_.request;
    if (r.targetId.empty())
    {
        return Invalid(L"native.a2bdc068ee2aa9d1");
    }
    const Audio::AudioInputGraphSnapshot* input = FindInput(c_.extended, r.targetId);
    if (input == nullptr)
    {
        return Missing(L"native.bc80e0953b11dae4");
    }
    // Comes after the lookup, so an unknown input is reported as missing even if its mode is wrong
    // too.
    if (r.channelMode != 1 && r.channelMode != 2)
    {
        return Invalid(L"native.8c5c6d0541d41773");
    }
    // The snapshot holds the mode as a number. Whatever is not 2 becomes 1, so the revert passes
    // one of the two modes a request may name.
    const auto previous = static_cast<Audio::AudioInputChannelMode>(input->channelMode == 2 ? 2 : 1);
    const auto mode = static_cast<Audio::AudioInputChannelMode>(r.channelMode);
    return ApplyPersisted(
        *input, {{kAudioInputChannelModeSettingKey, Core::SettingValue::Int64(r.channelMode)}},
        [&] { c_.graph.SetInputChannelMode(r.targetId, mode); },
        [&] { c_.graph.SetInputChannelMode(r.targetId, previous); });
}

RuntimeResult AudioControlOperations::InputSyncOffset()
{
    const Request& r = c_.request;
    if (r.targetId.empty())
    {
        return Invalid(L"native.2df5cd5072609215");
    }
    const std::int64_t rate = c_.live.config.sampleRate;
    // The offset may run from -950 ms to 20 s, counted in frames. At 48000 Hz that is -45600 to
    // 960000. A rate of 0 would shrink the range to 0 alone and is refused instead.
    // InputProperties has the same limits in milliseconds.
    if (rate == 0 || r.syncOffsetFrames < -(rate * 950 / 1000) || r.syncOffsetFrames > rate * 20)
    {
        return Invalid(L"native.c50af0591ebd4e1e");
    }
    const Audio::AudioInputGraphSnapshot* input = FindInput(c_.extended, r.targetId);
    if (input == nullptr)
    {
        return Missing(L"native.99274fa995013208");
    }
    const std::int64_t previous = input->syncOffsetFrames;
    return ApplyPersisted(
        *input, {{kAudioInputSyncOffsetFramesSettingKey, Core::SettingValue::Int64(r.syncOffsetFrames)}},
        [&] { c_.graph.SetInputSyncOffsetFrames(r.targetId, r.syncOffsetFrames); },
        [&] { c_.graph.SetInputSyncOffsetFrames(r.targetId, previous); });
}

RuntimeResult AudioControlOperations::InputBusSend()
{
    const Request& r = c_.request;
    if (r.targetId.empty())
    {
        return Invalid(L"native.dccb4f001cab1da6");
    }
    if (r.bus >= Audio::kAudioBusCount)
    {
        return Invalid(L"native.10ed6d1c46cb34d5");
    }
    if (!UnitRange(r.value) || !UnitRange(r.leftGain) || !UnitRange(r.rightGain))
    {
        return Invalid(L"native.004c5bb9de697bf3");
    }
    const Audio::AudioInputGraphSnapshot* input = FindInput(c_.extended, r.targetId);
    if (input == nullptr)
    {
        return Missing(L"native.886e3508541d795b");
    }
    Audio::AudioRouteSend send;
    send.enabled = r.enabled;
    send.solo = r.solo;
    // Solo wins over mute within one send: a request with both on becomes an unmuted solo.
    send.muted = r.muted != 0 && !r.solo;
    send.gain = static_cast<float>(r.value);
    send.leftGain = static_cast<float>(r.leftGain);
    send.rightGain = static_cast<float>(r.rightGain);
    // The flag does nothing without a solo. With both, the input's own mute is lifted together
    // with the send change.
    const bool soloUnmute = r.solo && (r.flags & kSoloUnmutesInput) != 0;
    // A full copy, because the combined change goes through ApplyInputControls, which takes the
    // whole input rather than one send.
    const Audio::AudioInputGraphSnapshot previous = *input;
    const Audio::AudioRouteSend before = input->routeSends[r.bus];
    std::vector<SettingPair> pairs;
    AppendBusRouteSettings(pairs, r.bus, send);
    if (soloUnmute)
    {
        // Joins the same list as the route settings, so the lifted mute and the solo are stored in
        // one call.
        pairs.push_back({kAudioInputMutedSettingKey, Core::SettingValue::Boolean(false)});
    }
    const auto configure = [&](const Audio::AudioRouteSend& value)
    {
        c_.graph.ConfigureInputSend(r.targetId, r.bus, value.gain, value.enabled, value.muted && !value.solo,
                                    value.solo, value.leftGain, value.rightGain);
    };
    return ApplyPersisted(
        *input, pairs,
        [&]
        {
            // With the solo unmute, the send and the input's mute change in one call to the graph.
            // Otherwise just the send is configured, and the other controls of the input are left
            // alone.
            if (soloUnmute)
            {
                Audio::AudioInputGraphSnapshot changed = previous;
                changed.routeSends[r.bus] = send;
                changed.muted = false;
                c_.graph.ApplyInputControls(changed);
            }
            else
            {
                configure(send);
            }
        },
        [&]
        {
            // Must take the same branch as the apply step. Restoring the send alone would leave
            // the input unmuted after a failed commit.
            if (soloUnmute)
            {
                c_.graph.ApplyInputControls(previous);
            }
            else
            {
                configure(before);
            }
        });
}

RuntimeResult AudioControlOperations::InputMonitorSend()
{
    const Request& r = c_.request;
    // An enabled-only request switches the route and takes mute, solo, gain and balance from the
    // current send. That is why its own value and balance are not checked below.
    const bool enabledOnly = (r.flags & kEnabledOnly) != 0;
    if (r.targetId.empty() || r.monitor >= Audio::kAudioMonitorCount)
    {
        return Invalid(L"native.3beea7ca85a59976");
    }
    if (!enabledOnly && (!UnitRange(r.value) || !SignedUnitRange(r.monitorBalance)))
    {
        return Invalid(L"native.ebc264a4b78f161d");
    }
    const Audio::AudioInputGraphSnapshot* input = FindInput(c_.extended, r.targetId);
    if (input == nullptr)
    {
        return Missing(L"native.7018f55024592112");
    }
    // Refers to the extended snapshot, not to the graph, so it still shows the old send after the
    // graph has been changed and can serve the restore.
    const Audio::AudioMonitorSend& current = input->monitorSends[r.monitor];
    const bool wasOn = input->monitorRoutes[r.monitor];
    bool enabled = r.enabled;
    bool muted = enabledOnly ? current.muted : r.muted != 0;
    bool solo = enabledOnly ? current.solo : r.solo;
    const float gain = enabledOnly ? current.gain : static_cast<float>(r.value);
    const float balance = enabledOnly ? current.balance : static_cast<float>(r.monitorBalance);
    // The default applies only when a route goes from off to on. Asking for it on a route that is
    // already on leaves the mute and solo of that route as requested.
    if ((r.flags & kMonitoringDefault) != 0 && enabled && !wasOn)
    {
        solo = false;
        muted = InitialMonitorMute(*input);
    }
    // True unless the request carries the mute bit; the graph is told whether the mute was named
    // on purpose.
    const bool restoreMute = (r.flags & kMuted) == 0;
    const bool live = c_.IsLive(r.targetId);
    if (live)
    {
        c_.graph.ConfigureInputMonitorSend(r.targetId, r.monitor, gain, enabled, muted, solo, balance, restoreMute);
    }
    // Decides which mute is stored. For an inactive input without a new solo, it is the one worked
    // out above.
    bool storedMuted = muted;
    // When a solo starts, the mute from before it is stored. A send that was muted and is now
    // soloed is saved as muted true and solo true, so the mute is still known when the solo ends.
    if (solo && !current.solo)
    {
        storedMuted = current.muted;
    }
    else if (live)
    {
        // The graph may settle on another mute than the one passed in, so the value is read back
        // after the change. This needs a new snapshot, because the ones in the context were taken
        // before it.
        const Audio::AudioGraphSnapshot snapshot = c_.graph.Snapshot();
        if (const Audio::AudioInputGraphSnapshot* after = FindInput(snapshot, r.targetId); after != nullptr)
        {
            storedMuted = after->monitorSends[r.monitor].muted;
        }
    }
    std::vector<SettingPair> pairs;
    AppendMonitorRouteSettings(pairs, r.monitor, enabled, storedMuted, solo, gain, balance);
    RuntimeResult stored;
    try
    {
        stored = StoreInputSettings(*input, pairs);
    }
    catch (...)
    {
        // Puts back the five old values by hand, as ApplyPersisted would do through its revert.
        // The failed-result case below has to restore the same values.
        if (live)
        {
            c_.graph.ConfigureInputMonitorSend(r.targetId, r.monitor, current.gain, wasOn, current.muted, current.solo,
                                               current.balance, true);
        }
        throw;
    }
    if (live && stored.Failed())
    {
        c_.graph.ConfigureInputMonitorSend(r.targetId, r.monitor, current.gain, wasOn, current.muted, current.solo,
                                           current.balance, true);
    }
    return stored;
}

RuntimeResult AudioControlOperations::InputProperties()
{
    const Request& r = c_.request;
    const AudioInputPropertiesRequest& p = r.properties;
    // All scalar fields are checked before the lookup and before anything is built. The channel
    // mode must be 1 or 2, the mute 0 or 1 and the critical scope 0 to 2.
    const bool valid = p.wellFormed && p.reserved == 0 && UnitRange(p.volume) && SignedUnitRange(p.balance) &&
                       p.syncOffsetMilliseconds >= -950 && p.syncOffsetMilliseconds <= 20000 &&
                       (p.channelMode == 1 || p.channelMode == 2) && p.muted <= 1 && p.criticalScope <= 2;
    if (!valid)
    {
        return Invalid(L"native.3158af2ac6089e41");
    }
    const Audio::AudioInputGraphSnapshot* input = FindInput(c_.extended, r.targetId);
    if (input == nullptr)
    {
        return Missing(L"native.c9a552730f8aa33b");
    }
    // Changes are gathered in a copy of the whole input. Sends and monitor routes that the request
    // does not list keep their present values in it, and no settings are written for them.
    Audio::AudioInputGraphSnapshot copy = *input;
    copy.gain = static_cast<float>(p.volume);
    copy.muted = p.muted != 0;
    copy.balance = static_cast<float>(p.balance);
    copy.channelMode = p.channelMode == 2 ? 2u : 1u;
    // Milliseconds become the nearest whole frame at the graph's rate: -950 at 48000 Hz gives
    // -45600, and 1 at 44100 Hz gives 44.1, stored as 44.
    copy.syncOffsetFrames =
        std::llround(static_cast<double>(c_.live.config.sampleRate) * p.syncOffsetMilliseconds / 1000.0);
    std::vector<SettingPair> pairs = {
        {L"audio.criticalScope", Core::SettingValue::Int64(p.criticalScope)},
        {kAudioInputGainSettingKey, Core::SettingValue::Double(p.volume)},
        {kAudioInputMutedSettingKey, Core::SettingValue::Boolean(copy.muted)},
        {kAudioInputBalanceSettingKey, Core::SettingValue::Double(p.balance)},
        {kAudioInputChannelModeSettingKey, Core::SettingValue::Int64(copy.channelMode)},
        {kAudioInputSyncOffsetFramesSettingKey, Core::SettingValue::Int64(copy.syncOffsetFrames)},
    };
    // Remembers the buses already seen. A second element for the same bus makes insert report
    // false, which refuses the request instead of letting the later element win.
    std::set<std::uint32_t> buses;
    for (const AudioInputBusSendElement& element : p.sends)
    {
        // The order matters: the bus is checked against the bus count before it is used as an
        // index into routeSends further down. Each element also states its own size, which has to
        // be 36.
        const bool ok = element.size == 36 && element.reserved == 0 && element.bus < Audio::kAudioBusCount &&
                        buses.insert(element.bus).second && element.enabled <= 1 && element.muted <= 1 &&
                        element.solo <= 1 && UnitRange(element.gain) && UnitRange(element.leftGain) &&
                        UnitRange(element.rightGain);
        // Neither the graph nor the store has been touched yet, so a bad element late in the list
        // drops the entire request without any undo.
        if (!ok)
        {
            return Invalid(L"native.fa41d15134cb7da6");
        }
        Audio::AudioRouteSend& send = copy.routeSends[element.bus];
        send.enabled = element.enabled != 0;
        send.solo = element.solo != 0;
        send.muted = element.muted != 0 && !send.solo;
        send.gain = element.gain;
        send.leftGain = element.leftGain;
        send.rightGain = element.rightGain;
        AppendBusRouteSettings(pairs, element.bus, send);
    }
    std::set<std::uint32_t> monitors;
    for (const AudioInputMonitorRouteElement& element : p.monitors)
    {
        // The same checks as for the sends, with a balance range in place of the two side gains;
        // the monitor is checked before it becomes an index.
        const bool ok = element.size == 36 && element.reserved == 0 && element.monitor < Audio::kAudioMonitorCount &&
                        monitors.insert(element.monitor).second && element.enabled <= 1 && element.muted <= 1 &&
                        element.solo <= 1 && element.mutedBeforeSolo <= 1 && UnitRange(element.gain) &&
                        SignedUnitRange(element.balance);
        if (!ok)
        {
            return Invalid(L"native.557d3138030037a6");
        }
        Audio::AudioMonitorSend& send = copy.monitorSends[element.monitor];
        // Compared with the input as it was, not with the copy. For a route just being switched
        // on, the element's mute and solo are set aside and InitialMonitorMute decides.
        const bool switchedOn = element.enabled != 0 && !input->monitorRoutes[element.monitor];
        if (switchedOn)
        {
            send.solo = false;
            send.muted = InitialMonitorMute(*input);
            send.muteBeforeSolo = send.muted;
            send.soloSavedMute = false;
        }
        else if (element.solo != 0)
        {
            // A soloed route plays unmuted, and the mute it had before travels in muteBeforeSolo.
            // An element with solo 1 and mutedBeforeSolo 1 thus gives a live mute of false and a
            // stored mute of true.
            send.muted = false;
            send.solo = true;
            send.muteBeforeSolo = element.mutedBeforeSolo != 0;
            send.soloSavedMute = true;
        }
        else
        {
            // Without a solo the saved mute follows the actual one and is marked as not saved, so
            // nothing is left over from an earlier solo.
            send.muted = element.muted != 0;
            send.muteBeforeSolo = send.muted;
            send.solo = false;
            send.soloSavedMute = false;
        }
        send.gain = element.gain;
        send.balance = element.balance;
        send.enabled = element.enabled != 0;
        // The route table and the send each hold the on state, and both have to change together.
        copy.monitorRoutes[element.monitor] = send.enabled;
        // Stores the mute from before the solo when there is one, the same rule as in
        // InputMonitorSend.
        AppendMonitorRouteSettings(pairs, element.monitor, send.enabled, send.solo ? send.muteBeforeSolo : send.muted,
                                   send.solo, send.gain, send.balance);
    }
    const Audio::AudioInputGraphSnapshot previous = *input;
    // All changes go to the graph in one call and to the store in one list, and the revert
    // restores the complete former input.
    return ApplyPersisted(
        *input, pairs, [&] { c_.graph.ApplyInputControls(copy); }, [&] { c_.graph.ApplyInputControls(previous); });
}

RuntimeResult AudioControlOperations::InputMonitoringToggle()
{
    const Request& r = c_.request;
    const Audio::AudioInputGraphSnapshot* input = FindInput(c_.extended, r.targetId);
    if (input == nullptr)
    {
        return Missing(L"audio.monitoring.inputUnavailable.ApplicationSession.context2.ApplicationSession."
                       L"ApplyAudioControl");
    }
    const std::uint32_t flags = InputMonitoringFlags(*input);
    // If some active routes are muted and others are not, there is no single state to switch, so
    // the request is refused and nothing changes.
    if ((flags & 2u) == 0)
    {
        return Invalid(L"audio.monitoring.mixed");
    }
    Audio::AudioInputGraphSnapshot copy = *input;
    std::vector<SettingPair> pairs;
    // With no route on, the toggle switches on monitor 0. The flags are then 2, so the mute
    // computed next is false and the new route is audible.
    if ((flags & 1u) == 0)
    {
        copy.monitorRoutes[0] = true;
        copy.monitorSends[0].enabled = true;
        pairs.push_back(
            {AudioInputMonitorRouteSettingKey(kAudioMonitorIds[0], L"enabled"), Core::SettingValue::Boolean(true)});
    }
    // Worked out from the flags of the input as it was: if all active routes are unmuted they
    // become muted, otherwise they become unmuted.
    const bool muted = (flags & 4u) != 0;
    for (std::uint32_t monitor = 0; monitor < Audio::kAudioMonitorCount; ++monitor)
    {
        if (!copy.monitorRoutes[monitor])
        {
            continue;
        }
        // The solo and its saved mute are cleared as well; a remaining solo could later bring back
        // a mute that no longer matches the other routes.
        Audio::AudioMonitorSend& send = copy.monitorSends[monitor];
        send.muted = muted;
        send.muteBeforeSolo = muted;
        send.solo = false;
        send.soloSavedMute = false;
        // Only mute and solo are stored for each active route, since gain and balance do not
        // change here.
        pairs.push_back({AudioInputMonitorRouteSettingKey(kAudioMonitorIds[monitor], L"muted"),
                         Core::SettingValue::Boolean(muted)});
        pairs.push_back(
            {AudioInputMonitorRouteSettingKey(kAudioMonitorIds[monitor], L"solo"), Core::SettingValue::Boolean(false)});
    }
    const Audio::AudioInputGraphSnapshot previous = *input;
    return ApplyPersisted(
        *input, pairs, [&] { c_.graph.ApplyInputControls(copy); }, [&] { c_.graph.ApplyInputControls(previous); });
}

RuntimeResult AudioControlOperations::InputSceneFade()
{
    const Request& r = c_.request;
    const std::uint32_t option = r.flags;
    // Exactly one option bit may be set. For 0x300, 0x300 & 0x2FF leaves 0x200 and the request is
    // refused; for 0x400, 0x400 & 0x3FF leaves 0. The mute field carries the new on or off value
    // of the option.
    if (option == 0 || (option & (option - 1)) != 0 || r.targetId.empty() || r.muted > 1)
    {
        return Invalid(L"audio.sceneFade.invalid");
    }
    const Audio::AudioInputGraphSnapshot* input = FindInput(c_.extended, r.targetId);
    // Most inputs need a source definition to hold the option, because StoreInputSettings would
    // otherwise report success without storing anything. An input with the global slot policy
    // passes here and is refused there.
    if (input == nullptr ||
        (input->controlPolicy != kGlobalSlotPolicy && (!c_.domain || FindSource(*c_.domain, r.targetId) == nullptr)))
    {
        return Missing(L"audio.sceneFade.unavailable");
    }
    const wchar_t* key = nullptr;
    const wchar_t* mixerKey = nullptr;
    // These bits are read as fade options, not as the gain, balance, mute and solo bits that share
    // their values. Only the two use options have a mixer-wide counterpart.
    switch (option)
    {
    case 0x100:
        key = L"audio.fade.useIn";
        mixerKey = L"audio.mixer.useFadeIn";
        break;
    case 0x200:
        key = L"audio.fade.useOut";
        mixerKey = L"audio.mixer.useFadeOut";
        break;
    case 0x400:
        key = L"audio.fade.excludeIn";
        break;
    case 0x800:
        key = L"audio.fade.excludeOut";
        break;
    default:
        return Invalid(L"audio.sceneFade.invalidOption");
    }
    // While the mixer-wide setting is on, the choice for a single input is refused. If that
    // setting cannot be read, its failure is returned and nothing is stored.
    if (mixerKey != nullptr)
    {
        bool mixerWide = false;
        const RuntimeResult read = ReadCoreBooleanSetting(c_.core, mixerKey, mixerWide);
        if (read.Failed())
        {
            return read;
        }
        if (mixerWide)
        {
            return Invalid(L"audio.sceneFade.collectionEnabled");
        }
    }
    // No revert is needed: the graph gets the new fade settings from StoreInputSettings, and only
    // after the store has succeeded.
    return StoreInputSettings(*input, {{key, Core::SettingValue::Boolean(r.muted == 1)}});
}

RuntimeResult AudioControlOperations::SceneMuteToggle()
{
    const Request& r = c_.request;
    // Stands in when there is no domain state, so the searches below find nothing and end in the
    // normal NotFound result.
    const Core::DomainSnapshot empty;
    const Core::DomainSnapshot& domain = c_.domain ? *c_.domain : empty;
    const Core::CollectionRecord* active = ActiveCollection(domain);
    // In this operation the request's name holds a layout id and targetId holds a scene id.
    const auto layout = std::find_if(domain.layouts.begin(), domain.layouts.end(),
                                     [&](const Core::LayoutRecord& candidate) { return candidate.id == r.name; });
    const auto scene = std::find_if(domain.scenes.begin(), domain.scenes.end(),
                                    [&](const Core::SceneRecord& candidate) { return candidate.id == r.targetId; });
    // Layout and scene must belong to the same collection, and that collection must be the active
    // one.
    if (layout == domain.layouts.end() || scene == domain.scenes.end() || active == nullptr ||
        layout->collection_id != scene->collection_id || scene->collection_id != active->id)
    {
        return MakeResult(RuntimeCode::NotFound, L"The scene is unavailable.");
    }
    std::set<std::wstring> known;
    for (const Audio::AudioInputGraphSnapshot& input : c_.extended.inputs)
    {
        known.insert(input.id);
    }
    std::set<std::wstring> visited;
    std::set<std::wstring> ids;
    CollectSceneAudioSourceIds(domain, layout->id, scene->id, visited, ids, &known);
    if (ids.empty())
    {
        return MakeResult(RuntimeCode::NotFound, L"The scene has no audio inputs.");
    }
    std::vector<Core::SourceDefinitionRecord> definitions;
    std::vector<const Audio::AudioInputGraphSnapshot*> inputs;
    bool anyUnmuted = false;
    bool anyGrid = false;
    // Gathers everything before the first change, so one unavailable input ends the request with
    // nothing altered. The two lists grow in step, and the rollback relies on the same index
    // meaning the same input in both.
    for (const std::wstring& id : ids)
    {
        const Core::SourceDefinitionRecord* source = FindSource(domain, id);
        const Audio::AudioInputGraphSnapshot* input = FindInput(c_.extended, id);
        if (source == nullptr || input == nullptr)
        {
            return MakeResult(RuntimeCode::NotFound, L"An audio input is unavailable.");
        }
        definitions.push_back(*source);
        inputs.push_back(input);
        anyUnmuted = anyUnmuted || !input->muted;
        anyGrid = anyGrid || input->controlPolicy == kSceneReferencedGridPolicy;
    }
    // One audible input is enough to mute them all; only when all are muted are they unmuted. With
    // three inputs of which one is audible, the first toggle mutes all three and the next one
    // unmutes all three.
    const bool muted = anyUnmuted;
    // Stores the mute of all sources in one call before the graph is touched, so a failure here
    // needs no undo.
    RuntimeResult stored =
        CoreResultToRuntimeStatus(c_.core.SetSourcesAudioMuted(definitions, std::vector<bool>(ids.size(), muted)));
    if (stored.Failed())
    {
        return stored;
    }
    // Grid inputs take their mute from the render state, so it has to be rebuilt from the stored
    // values. Without a grid in the scene this step is left out.
    if (anyGrid)
    {
        const RuntimeResult refreshed = session_.RefreshGraphicsSceneRenderState(nullptr, nullptr, false);
        if (refreshed.Failed())
        {
            std::vector<Core::SourceDefinitionRecord> current;
            std::vector<bool> previous;
            // The state is read again because the records gathered earlier still hold the settings
            // from before the change. A source that has gone since is left out of both lists,
            // which keeps them the same length.
            const std::shared_ptr<const Core::DomainSnapshot> now = c_.core.AcquireDomainState();
            for (std::size_t i = 0; i < definitions.size(); ++i)
            {
                if (const Core::SourceDefinitionRecord* source = now ? FindSource(*now, definitions[i].id) : nullptr)
                {
                    current.push_back(*source);
                    // The old mute of each input comes from the snapshot, so inputs that differed
                    // before get back their own values instead of one common value.
                    previous.push_back(inputs[i]->muted);
                }
            }
            const RuntimeResult restored = CoreResultToRuntimeStatus(c_.core.SetSourcesAudioMuted(current, previous));
            if (restored.Failed())
            {
                return restored;
            }
            const RuntimeResult again = session_.RefreshGraphicsSceneRenderState(nullptr, nullptr, false);
            // After a successful restore the first failure is reported, unless the second refresh
            // fails too; then the later failure is returned.
            return again.Failed() ? again : refreshed;
        }
    }
    // The graph comes last, after the steps that can return a failure, so those paths leave the
    // live mutes alone. Inactive inputs have only their stored mute changed.
    for (const std::wstring& id : ids)
    {
        if (c_.IsLive(id))
        {
            c_.graph.SetInputMuted(id, muted);
        }
    }
    return RuntimeOk();
}

RuntimeResult AudioControlOperations::GridPath(const Audio::AudioInputGraphSnapshot& input)
{
    const Request& r = c_.request;
    const Core::SourceDefinitionRecord* source = c_.domain ? FindSource(*c_.domain, input.id) : nullptr;
    // Only a source that is a DynamicCameraGrid is changed here; the input's control policy alone
    // is not enough.
    if (source == nullptr ||
        source->source_type_value != static_cast<std::uint32_t>(Core::SourceType::DynamicCameraGrid))
    {
        return Missing(L"audio.monitoring.inputUnavailable.ApplicationSession.context1");
    }
    std::vector<Core::SourceSettingRecord> settings = source->settings;
    // A grid supports just setting the mute (2) and switching its monitoring (18). Other
    // operations that reach this method are refused before anything is stored.
    if (r.operation == 2)
    {
        Upsert(settings, {kAudioInputMutedSettingKey, Core::SettingValue::Boolean(r.muted != 0)});
    }
    else if (r.operation == 18)
    {
        // Bit 0x100 of the route says whether the grid is monitored now, and the stored setting
        // becomes the opposite.
        const bool monitored = (ReadGridAudioRoute(*source) & 0x100u) != 0;
        Upsert(settings, {kAudioGridMonitoringSettingKey, Core::SettingValue::Boolean(!monitored)});
    }
    else
    {
        return Invalid(L"audio.control.request.invalid.ApplicationSession.context6");
    }
    const RuntimeResult stored = CoreResultToRuntimeStatus(
        c_.core.SetSourceDefinitionSettings(source->id, settings, &source->settings, false, {}));
    if (stored.Failed())
    {
        return stored;
    }
    // The stored settings have no effect on the running grid until the render state is refreshed,
    // which is why a failed refresh also undoes the store.
    const RuntimeResult refreshed = session_.RefreshGraphicsSceneRenderState(nullptr, nullptr, false);
    if (refreshed.Failed())
    {
        // Writes the old list back, with old and new settings in swapped places compared with the
        // first call. The render state is refreshed again only if that worked, and the first
        // failure is returned in either case.
        const RuntimeResult restored = CoreResultToRuntimeStatus(
            c_.core.SetSourceDefinitionSettings(source->id, source->settings, &settings, false, {}));
        if (restored.Succeeded())
        {
            session_.RefreshGraphicsSceneRenderState(nullptr, nullptr, false);
        }
        return refreshed;
    }
    return RuntimeOk();
}

// Handles the bus gain (8), setting the bus mute (9) and switching it (10). Buses come from the
// live snapshot, so there is no inactive case as with inputs.
RuntimeResult AudioControlOperations::BusValue()
{
    const Request& r = c_.request;
    const wchar_t* unknownBus = r.operation == 8   ? L"native.4e0d34ffb1561a90"
                                : r.operation == 9 ? L"native.0768f0b5d162789e"
                                                   : L"native.638227f453926376";
    if (r.bus >= Audio::kAudioBusCount)
    {
        return Invalid(unknownBus);
    }
    // Refers to the snapshot, so the old gain or mute can still be read after the graph has
    // changed.
    const Audio::AudioBusSnapshot& bus = c_.live.buses[r.bus];
    if (r.operation == 8)
    {
        const float previous = bus.gain;
        c_.graph.SetBusGain(r.bus, static_cast<float>(r.value));
        const RuntimeResult stored =
            CommitPairs(c_.core, {{AudioBusValueSettingKey(r.bus, L"gain"), Core::SettingValue::Double(r.value)}});
        if (stored.Failed())
        {
            c_.graph.SetBusGain(r.bus, previous);
        }
        return stored;
    }
    const bool previous = bus.muted;
    // Operation 10 turns the snapshot's mute around and ignores the mute in the request.
    const bool muted = r.operation == 9 ? r.muted != 0 : !bus.muted;
    c_.graph.SetBusMuted(r.bus, muted);
    const RuntimeResult stored =
        CommitPairs(c_.core, {{AudioBusValueSettingKey(r.bus, L"muted"), Core::SettingValue::Boolean(muted)}});
    if (stored.Failed())
    {
        c_.graph.SetBusMuted(r.bus, previous);
    }
    return stored;
}

RuntimeResult AudioControlOperations::BusDefinition()
{
    const Request& r = c_.request;
    // In a partial request the texts were copied from the bus itself by CompletePartialRequest, so
    // the first check does not ask for them.
    const bool partial = (r.flags & FlagRuleOf(12).partial) != 0;
    // Bus 0 cannot be redefined; the valid range starts at 1.
    if (r.bus < 1 || r.bus >= Audio::kAudioBusCount ||
        (!partial && (r.name.empty() || r.displayCode.empty() || r.monitorIdText.empty())))
    {
        return Invalid(L"native.1ea4775c021556ac");
    }
    // Applies to partial requests too: the name must not be empty, and the display code must be
    // exactly one character that is not a space.
    if (r.name.empty() || r.displayCode.size() != 1 || Core::Text::IsWideSpace(r.displayCode[0]))
    {
        return Invalid(L"audio.bus.character.invalid");
    }
    // The graph's own rule: the fixed case table, kept only when it stays one character.
    std::wstring code = Core::Text::Uppercase(r.displayCode);
    if (code.size() != 1)
    {
        code = r.displayCode;
    }
    // Compared after uppercasing, so a lowercase i or m is refused as well.
    if (code == L"I" || code == L"M")
    {
        return Invalid(L"audio.bus.character.reserved");
    }
    // The bus itself is skipped, so it may keep its own character. With another bus on B, a
    // request for b becomes B and is refused.
    for (const Audio::AudioBusSnapshot& other : c_.live.buses)
    {
        if (other.id != r.bus && other.displayCode == code)
        {
            return Invalid(L"audio.bus.character.duplicate");
        }
    }
    const Audio::AudioBusSnapshot previous = c_.live.buses[r.bus];
    const bool routeToMaster = (r.flags & kBusRoutesToMaster) != 0;
    // The graph gets the character as the caller gave it and applies its own case rule; the store
    // gets the uppercased one, so both end up with the same character.
    c_.graph.ConfigureBusDefinition(r.bus, r.name, r.displayCode, r.enabled, r.monitorIdText, routeToMaster);
    const std::wstring_view id = kAudioBusIds[r.bus];
    // The five settings go into one commit, so a failure cannot leave a new name beside an old
    // character.
    const RuntimeResult stored =
        CommitPairs(c_.core, {{AudioBusSettingKey(id, L"name"), Core::SettingValue::Text(r.name)},
                              {AudioBusSettingKey(id, L"displayCode"), Core::SettingValue::Text(code)},
                              {AudioBusSettingKey(id, L"enabled"), Core::SettingValue::Boolean(r.enabled)},
                              {AudioBusSettingKey(id, L"monitorId"), Core::SettingValue::Text(r.monitorIdText)},
                              {AudioBusSettingKey(id, L"routeToMaster"), Core::SettingValue::Boolean(routeToMaster)}});
    if (stored.Failed())
    {
        c_.graph.ConfigureBusDefinition(r.bus, previous.name, previous.displayCode, previous.enabled,
                                        previous.monitorId, previous.routeToMaster);
    }
    return stored;
}

RuntimeResult AudioControlOperations::MonitorDefinition()
{
    const Request& r = c_.request;
    const bool partial = (r.flags & FlagRuleOf(13).partial) != 0;
    const bool deviceGiven = !r.outputDeviceId.empty();
    // An empty output device passes only in a partial request that does not name the device. Flags
    // 0x1000 on a monitor without a device are accepted, while 0x4000 with an empty device, or a
    // full request without one, is refused.
    if (r.monitor >= Audio::kAudioMonitorCount ||
        (!partial && (r.monitorIdText.empty() || r.name.empty() || r.displayCode.empty())) ||
        (!deviceGiven && (!partial || (r.flags & kOutputDevice) != 0)))
    {
        return MakeResult(RuntimeCode::InvalidArgument,
                          L"Audio monitor definition requires monitor 0-7, name, display code and output endpoint.");
    }
    // A copy of the whole monitor, because the restore has to pass every field of the definition
    // again.
    const Audio::AudioMonitorSnapshot previous = c_.live.monitors[r.monitor];
    const float gain = static_cast<float>(r.value);
    c_.graph.ConfigureMonitorDefinition(r.monitor, r.monitorIdText, r.name, r.displayCode, r.enabled, r.outputDeviceId,
                                        gain);
    const std::wstring_view id = kAudioMonitorIds[r.monitor];
    // Monitor 0 is stored as enabled whatever the request says. The gain is stored after rounding
    // to float, so the setting equals what the graph was given.
    const RuntimeResult stored = CommitPairs(
        c_.core, {{AudioMonitorSettingKey(id, L"name"), Core::SettingValue::Text(r.name)},
                  {AudioMonitorSettingKey(id, L"displayCode"), Core::SettingValue::Text(r.displayCode)},
                  {AudioMonitorSettingKey(id, L"enabled"), Core::SettingValue::Boolean(r.monitor == 0 || r.enabled)},
                  {AudioMonitorSettingKey(id, L"outputDeviceId"), Core::SettingValue::Text(r.outputDeviceId)},
                  {AudioMonitorSettingKey(id, L"gain"), Core::SettingValue::Double(gain)}});
    if (stored.Failed())
    {
        c_.graph.ConfigureMonitorDefinition(r.monitor, previous.id, previous.name, previous.displayCode,
                                            previous.enabled, previous.outputDeviceId, previous.gain);
    }
    return stored;
}

RuntimeResult AudioControlOperations::BusMonitorSend()
{
    const Request& r = c_.request;
    // Bus 0 has no monitor sends of its own to configure here. A partial request for it gets
    // through CompletePartialRequest and is refused at this point.
    if (r.bus < 1 || r.bus >= Audio::kAudioBusCount || r.monitor >= Audio::kAudioMonitorCount)
    {
        return Invalid(L"native.d63e954d419ebf8c");
    }
    const Audio::AudioBusSnapshot& bus = c_.live.buses[r.bus];
    const Audio::AudioMonitorSend before = bus.monitorSends[r.monitor];
    const bool wasOn = bus.monitorRoutes[r.monitor];
    const bool muted = r.muted != 0;
    const float gain = static_cast<float>(r.value);
    const float balance = static_cast<float>(r.monitorBalance);
    c_.graph.ConfigureBusMonitorSend(r.bus, r.monitor, gain, r.enabled, muted, r.solo, balance,
                                     (r.flags & kMuted) == 0);
    // The mute is read back after the change, because the graph may settle on another value than
    // the one passed.
    const Audio::AudioGraphSnapshot after = c_.graph.Snapshot();
    // Same rule as in InputMonitorSend: a solo that has just begun stores the mute from before it,
    // and in other cases the graph's resulting mute is stored.
    const bool storedMuted = r.solo && !before.solo ? before.muted : after.buses[r.bus].monitorSends[r.monitor].muted;
    const std::wstring_view busId = kAudioBusIds[r.bus];
    const std::wstring_view monitorId = kAudioMonitorIds[r.monitor];
    const RuntimeResult stored = CommitPairs(
        c_.core,
        {{AudioBusMonitorRouteSettingKey(busId, monitorId, L"enabled"), Core::SettingValue::Boolean(r.enabled)},
         {AudioBusMonitorRouteSettingKey(busId, monitorId, L"muted"), Core::SettingValue::Boolean(storedMuted)},
         {AudioBusMonitorRouteSettingKey(busId, monitorId, L"solo"), Core::SettingValue::Boolean(r.solo)},
         {AudioBusMonitorRouteSettingKey(busId, monitorId, L"gain"), Core::SettingValue::Double(gain)},
         {AudioBusMonitorRouteSettingKey(busId, monitorId, L"balance"), Core::SettingValue::Double(balance)}});
    if (stored.Failed())
    {
        // Restores the route with the old on state and the old send, read from the snapshot before
        // the change.
        c_.graph.ConfigureBusMonitorSend(r.bus, r.monitor, before.gain, wasOn, before.muted, before.solo,
                                         before.balance, true);
    }
    return stored;
}

RuntimeResult AudioControlOperations::DefaultMonitorOutput()
{
    const Request& r = c_.request;
    if (r.outputDeviceId.empty())
    {
        return MakeResult(RuntimeCode::InvalidArgument, L"Default audio monitor output requires an endpoint id.");
    }
    // The old device comes from the stored setting, not from the snapshot. If it cannot be read
    // the request ends here, before the graph is changed, since there would be nothing to go back
    // to.
    std::wstring previous;
    const RuntimeResult read = ReadCoreTextSetting(c_.core, L"audio.monitor.defaultOutputDeviceId", previous);
    if (read.Failed())
    {
        return read;
    }
    c_.graph.ConfigureDefaultMonitorOutputDevice(r.outputDeviceId);
    const RuntimeResult stored =
        CommitPairs(c_.core, {{L"audio.monitor.defaultOutputDeviceId", Core::SettingValue::Text(r.outputDeviceId)}});
    if (stored.Failed())
    {
        c_.graph.ConfigureDefaultMonitorOutputDevice(previous);
    }
    return stored;
}

RuntimeResult AudioControlOperations::RefreshDevices()
{
    // Nothing is stored and nothing needs undoing; the request succeeds if the endpoints could be
    // listed.
    if (!c_.graph.RefreshEndpointCatalog().enumerated)
    {
        return MakeResult(RuntimeCode::Failed, L"Audio devices could not be refreshed.");
    }
    return RuntimeOk();
}

RuntimeResult AudioControlOperations::Dispatch()
{
    const Request& r = c_.request;
    // Looks for a grid only where targetId can name an input. Operation 20 holds a scene id there,
    // the collection operations hold a collection id, and 19 deals with its inputs itself.
    if (r.operation != 19 && r.operation != 20 && !r.targetId.empty() && !ChecksCollection(r.operation))
    {
        if (const Audio::AudioInputGraphSnapshot* input = FindInput(c_.extended, r.targetId);
            input != nullptr && input->controlPolicy == kSceneReferencedGridPolicy)
        {
            return GridPath(*input);
        }
    }
    // The numbers are the host's contract, and FlagRuleOf and ChecksCollection use the same ones.
    // A new operation has to be considered in all three places, and in CompletePartialRequest if
    // it accepts partial requests.
    switch (r.operation)
    {
    case 1:
        return InputVolume();
    case 2:
        return InputMute(false);
    case 3:
        return InputMute(true);
    case 4:
        return InputBalance();
    case 5:
        return InputChannelMode();
    case 6:
        return InputSyncOffset();
    case 7:
        return InputBusSend();
    case 8:
    case 9:
    case 10:
        return BusValue();
    case 11:
        return InputMonitorSend();
    case 12:
        return BusDefinition();
    case 13:
        return MonitorDefinition();
    case 14:
        return BusMonitorSend();
    case 15:
        return DefaultMonitorOutput();
    case 16:
        return RefreshDevices();
    case 17:
        return InputProperties();
    case 18:
        return InputMonitoringToggle();
    case 19:
        return InputSceneFade();
    case 20:
        return SceneMuteToggle();
    default:
        return MakeResult(RuntimeCode::InvalidArgument,
                          L"Audio control operation is not part of the native ABI contract.");
    }
}

namespace
{

// Step 7: the fields the caller left out, from the current state.
RuntimeResult CompletePartialRequest(AudioControlRequest& r, const Audio::AudioGraphSnapshot& extended,
                                     const Audio::AudioGraphSnapshot& live)
{
    // A copy of the flags as the caller sent them. Operation 12 adds a bit to the request further
    // down, and the tests here should not see it.
    const std::uint32_t f = r.flags;
    // Shared by the input sends (11) and bus sends (14) to monitors. The on state is passed
    // separately because it is taken from the route table.
    const auto takeSend = [&](const Audio::AudioMonitorSend& send, bool on)
    {
        if ((f & kGain) == 0)
        {
            r.value = send.gain;
        }
        if ((f & kEnabled) == 0)
        {
            r.enabled = on;
        }
        if ((f & kMuted) == 0)
        {
            r.muted = send.muted ? 1u : 0u;
        }
        if ((f & kSolo) == 0)
        {
            r.solo = send.solo;
        }
        // Must come after the solo has been filled in. A request that only mutes a soloed send
        // first takes over solo true and then drops it here, so a mute ends the solo.
        if ((f & kMuted) != 0 && r.muted != 0)
        {
            r.solo = false;
        }
        if ((f & kBalance) == 0)
        {
            r.monitorBalance = send.balance;
        }
    };
    switch (r.operation)
    {
    case 7:
    {
        if (r.bus >= Audio::kAudioBusCount)
        {
            return Invalid(L"audio.control.request.invalid.ApplicationSession.context1");
        }
        const Audio::AudioInputGraphSnapshot* input = FindInput(extended, r.targetId);
        // Not a failure at this stage; InputBusSend looks the input up again and refuses it with
        // its own message.
        if (input == nullptr)
        {
            return RuntimeOk();
        }
        const Audio::AudioRouteSend& send = input->routeSends[r.bus];
        if ((f & kGain) == 0)
        {
            r.value = send.gain;
        }
        if ((f & kEnabled) == 0)
        {
            r.enabled = send.enabled;
        }
        if ((f & kMuted) == 0)
        {
            r.muted = send.muted ? 1u : 0u;
        }
        if ((f & kSolo) == 0)
        {
            r.solo = send.solo;
        }
        // Without this the mute would be lost, because InputBusSend ignores a mute as long as solo
        // is on.
        if ((f & kMuted) != 0 && r.muted != 0)
        {
            r.solo = false;
        }
        // No flag bit exists for the two side gains, so a partial request always keeps the current
        // ones.
        r.leftGain = send.leftGain;
        r.rightGain = send.rightGain;
        return RuntimeOk();
    }
    case 11:
    {
        // Enabled-only cannot be combined with the field bits: it already takes the remaining
        // values from the current send.
        if (r.monitor >= Audio::kAudioMonitorCount || (f & kEnabledOnly) != 0)
        {
            return Invalid(L"audio.control.request.invalid.ApplicationSession.context2");
        }
        // An unknown input leaves the request as it is, and InputMonitorSend then refuses it.
        if (const Audio::AudioInputGraphSnapshot* input = FindInput(extended, r.targetId))
        {
            takeSend(input->monitorSends[r.monitor], input->monitorRoutes[r.monitor]);
        }
        return RuntimeOk();
    }
    case 12:
    {
        if (r.bus >= Audio::kAudioBusCount)
        {
            return Invalid(L"audio.control.request.invalid.ApplicationSession.context4");
        }
        const Audio::AudioBusSnapshot& bus = live.buses[r.bus];
        // Name, character and monitor have no flag bits here, so a partial request cannot change
        // them and whatever the caller put in is overwritten.
        r.name = bus.name;
        r.displayCode = bus.displayCode;
        r.monitorIdText = bus.monitorId;
        if ((f & kEnabled) == 0)
        {
            r.enabled = bus.enabled;
        }
        // The route to the master travels as bit 0x1, so the current state is filled in by setting
        // that bit. If the caller names the field, its own bit decides: 0x2001 turns the route on
        // and 0x2000 turns it off.
        if ((f & kRouteToMaster) == 0 && bus.routeToMaster)
        {
            r.flags |= kBusRoutesToMaster;
        }
        return RuntimeOk();
    }
    case 13:
    {
        if (r.monitor >= Audio::kAudioMonitorCount)
        {
            return Invalid(L"audio.control.request.invalid.ApplicationSession.context5");
        }
        const Audio::AudioMonitorSnapshot& monitor = live.monitors[r.monitor];
        // Identity, name and character come from the monitor itself; a partial request can change
        // only the enabled state, the gain and the output device.
        r.monitorIdText = monitor.id;
        r.name = monitor.name;
        r.displayCode = monitor.displayCode;
        if ((f & kEnabled) == 0)
        {
            r.enabled = monitor.enabled;
        }
        if ((f & kGain) == 0)
        {
            r.value = monitor.gain;
        }
        // The device taken over may be empty. MonitorDefinition accepts that because the request
        // did not name the device.
        if ((f & kOutputDevice) == 0)
        {
            r.outputDeviceId = monitor.outputDeviceId;
        }
        return RuntimeOk();
    }
    case 14:
    {
        // The bus is checked before it is used as an index. Bus 0 passes here and is refused later
        // by BusMonitorSend.
        if (r.bus > 8 || r.monitor >= Audio::kAudioMonitorCount)
        {
            return Invalid(L"audio.control.request.invalid.ApplicationSession.context3");
        }
        const Audio::AudioBusSnapshot& bus = live.buses[r.bus];
        takeSend(bus.monitorSends[r.monitor], bus.monitorRoutes[r.monitor]);
        return RuntimeOk();
    }
    default:
        return RuntimeOk();
    }
}

} // namespace

RuntimeResult ApplicationSession::ApplyAudioControl(const AudioControlRequest& original)
{
    // Held from the snapshot to the last undo. The old values in the snapshot are what a failed
    // commit puts back, so another request must not change the mixer in between.
    const std::lock_guard lock(audioControlMutex);
    if (!audioGraphSession)
    {
        return MakeResult(RuntimeCode::Failed, L"Native Audio is unavailable.");
    }
    if (!coreSession)
    {
        return MakeResult(RuntimeCode::Failed, L"Native Core persistence is unavailable for audio control.");
    }
    try
    {
        // A private copy, because a partial request is completed in place and the caller's request
        // is const.
        AudioControlRequest request = original;
        const FlagRule rule = FlagRuleOf(request.operation);
        // An operation without a rule allows no bits, so an unknown number with flags set is
        // refused here, before the check of the number itself.
        if ((request.flags & ~rule.allowed) != 0)
        {
            return Invalid(L"native.677587d267297f3d");
        }
        std::shared_ptr<const Core::DomainSnapshot> domain = coreSession->AcquireDomainState();
        // Refuses a bus or monitor change meant for a collection that is no longer the active one.
        // An empty id skips the comparison.
        if (ChecksCollection(request.operation) && !request.targetId.empty())
        {
            const Core::CollectionRecord* active = domain ? ActiveCollection(*domain) : nullptr;
            if (active == nullptr || active->id != request.targetId)
            {
                return Invalid(L"audio.collection.changed.ApplicationSession.ApplyAudioControl");
            }
        }
        // The values follow the order of the members in ControlContext, so moving a member there
        // means changing this list. The extended snapshot starts empty and is filled next.
        ControlContext context{request, *audioGraphSession, *coreSession, audioGraphSession->Snapshot(),
                               {},      std::move(domain)};
        // The inactive inputs are added to a copy. Adding them to the live snapshot would make
        // IsLive report them as part of the graph.
        context.extended = context.live;
        // Without a provider catalog or domain state, the extended snapshot equals the live one
        // and inactive inputs are reported as not found.
        if (sourceProviderCatalog && context.domain)
        {
            AppendSceneReferencedInactiveAudioInputs(*context.domain, sourceProviderCatalog->RegisteredProviders(),
                                                     context.extended);
        }
        // Runs after the snapshots exist, because the left-out values come from them. Full
        // requests skip this and must bring every field.
        if ((request.flags & rule.partial) != 0)
        {
            const RuntimeResult completed = CompletePartialRequest(request, context.extended, context.live);
            if (completed.Failed())
            {
                return completed;
            }
        }
        if (request.operation < kAudioControlFirstOperation || request.operation > kAudioControlLastOperation)
        {
            return MakeResult(RuntimeCode::InvalidArgument,
                              L"Audio control operation is not part of the native ABI contract.");
        }
        AudioControlOperations operations(*this, context);
        return operations.Dispatch();
    }
    catch (const Audio::AudioException& failure)
    {
        // Keeps the failure code derived from the graph's exception, while other standard
        // exceptions become a plain failure. An operation that has to undo a change does so before
        // its exception gets here.
        return MakeResult(AudioFailureCode(failure), L"Audio operation could not be completed.");
    }
    catch (const std::exception&)
    {
        return MakeResult(RuntimeCode::Failed, L"Native Audio control failed.");
    }
}

} // namespace Orvex::Native::Runtime
