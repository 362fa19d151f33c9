// The saved mixer brought back into a running graph: meter settings, the master bus,
// the bus definitions with their monitor sends, the default monitor output and the
// monitor definitions, all from the core settings.

#include "runtime/session/ApplicationSessionAudioGraph.h"

#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/session/ApplicationSession.h"

#include "runtime/audio/AudioException.h"
#include "runtime/core/CoreSession.h"
#include "runtime/session/AudioFailureCode.h"
#include "runtime/session/CoreSettingReaders.h"
#include "runtime/session/PersistedAudioControls.h"
#include "runtime/session/UiLocalization.h"

#include <exception>

namespace Orvex::Native::Runtime
{

namespace
{

// Reads the saved mixer from the core settings and hands it to the graph block by block: meters,
// master bus, other buses with their sends, default output, then monitors. Each block is read
// through a chain that stops at the first failure, and its values reach the graph only after the
// chain succeeded. There is no rollback, so a failure halfway leaves the earlier blocks applied.
// The session method at the end runs this under the audio control mutex and remembers the
// collection it was done for, so the same collection is not restored twice.
RuntimeResult ReadDouble(const Core::CoreSession& core, std::wstring_view key, double& value)
{
    Core::SettingValue setting;
    const Core::CoreResult read = core.GetSettingValue(key, setting);
    if (read.Failed())
    {
        return CoreResultToRuntimeStatus(read);
    }
    // A setting of another kind is an error, not a reason to use a default, and the caller's value
    // stays untouched.
    if (setting.kind != Core::SettingValueKind::Double)
    {
        return MakeResult(RuntimeCode::Failed, L"Native Core setting was not a double value.");
    }
    value = setting.doubleValue;
    return RuntimeOk();
}

// Reads every key in turn and stops at the first failure.
class SettingReads
{
public:
    // Keeps a reference, so the core session must outlive the chain.
    explicit SettingReads(const Core::CoreSession& core) : core_(core) {}

    SettingReads& Text(std::wstring_view key, std::wstring& value)
    {
        // After a failure the remaining calls pass straight through, which keeps the first error
        // as the final status and lets callers write one chain with one check.
        if (status_.Succeeded())
        {
            status_ = ReadCoreTextSetting(core_, key, value);
        }
        return *this;
    }
    SettingReads& Boolean(std::wstring_view key, bool& value)
    {
        if (status_.Succeeded())
        {
            status_ = ReadCoreBooleanSetting(core_, key, value);
        }
        return *this;
    }
    SettingReads& Gain(std::wstring_view key, float& value)
    {
        double read = 0.0;
        if (status_.Succeeded())
        {
            status_ = ReadDouble(core_, key, read);
            // Settings hold doubles while the graph takes floats. The target is written even when
            // this read fails, so values from a chain may be used only after its status has been
            // checked.
            value = static_cast<float>(read);
        }
        return *this;
    }
    const RuntimeResult& Status() const noexcept { return status_; }

private:
    const Core::CoreSession& core_;
    // The chain relies on a default result counting as success; otherwise the first read would be
    // skipped.
    RuntimeResult status_;
};

} // namespace

RuntimeResult ParseAudioMeterSettings(std::wstring_view decay, std::wstring_view peak,
                                      Audio::AudioMeterSettings& settings)
{
    // Both texts are parsed into a local copy that is assigned at the end. A valid decay with an
    // invalid peak therefore changes nothing for the caller.
    Audio::AudioMeterSettings parsed;
    if (decay == L"Fast")
    {
        parsed.decayRate = Audio::AudioMeterDecayRate::Fast;
    }
    else if (decay == L"Medium")
    {
        parsed.decayRate = Audio::AudioMeterDecayRate::Medium;
    }
    else if (decay == L"Slow")
    {
        parsed.decayRate = Audio::AudioMeterDecayRate::Slow;
    }
    else
    {
        return MakeResult(RuntimeCode::InvalidArgument, UiMessage(L"native.0270cbca64c861f5"));
    }
    if (peak == L"Sample")
    {
        parsed.peakType = Audio::AudioPeakMeterType::Sample;
    }
    else if (peak == L"True")
    {
        parsed.peakType = Audio::AudioPeakMeterType::True;
    }
    else
    {
        return MakeResult(RuntimeCode::InvalidArgument, UiMessage(L"native.0affd9729ce52ed4"));
    }
    settings = parsed;
    return RuntimeOk();
}

RuntimeResult RestoreAudioDefinitions(const Core::CoreSession& core, Audio::AudioGraphSession& graph)
{
    try
    {
        std::wstring decayText;
        std::wstring peakText;
        // Text settings are fetched raw and checked by the parser afterwards, so an unreadable
        // setting and an unknown word produce different errors.
        if (SettingReads reads(core);
            reads.Text(L"audio.meter.decayRate", decayText).Text(L"audio.meter.peakType", peakText).Status().Failed())
        {
            return reads.Status();
        }
        Audio::AudioMeterSettings meters;
        if (const RuntimeResult parsed = ParseAudioMeterSettings(decayText, peakText, meters); parsed.Failed())
        {
            return parsed;
        }
        graph.ConfigureMeterSettings(meters);

        float masterGain = 1.0f;
        bool masterMuted = false;
        if (SettingReads reads(core);
            reads.Gain(L"audio.master.gain", masterGain).Boolean(L"audio.master.muted", masterMuted).Status().Failed())
        {
            return reads.Status();
        }
        // Bus 0 is the master. Only its gain and mute state are restored, which is why the loop
        // over definitions starts at 1.
        graph.SetBusGain(0, masterGain);
        graph.SetBusMuted(0, masterMuted);

        for (Audio::AudioBusId bus = 1; bus < Audio::kAudioBusCount; ++bus)
        {
            // The id table is indexed by bus number, so its order decides which saved keys belong
            // to which bus.
            const std::wstring_view id = kAudioBusIds[bus];
            std::wstring name;
            std::wstring code;
            std::wstring monitorId;
            bool enabled = false;
            bool muted = false;
            bool routeToMaster = false;
            float gain = 1.0f;
            // One reader serves the bus and all its monitor sends. It is still in the succeeded
            // state when the inner loop starts, because a failure returns first.
            SettingReads reads(core);
            reads.Text(AudioBusSettingKey(id, L"name"), name)
                .Text(AudioBusSettingKey(id, L"displayCode"), code)
                .Boolean(AudioBusSettingKey(id, L"enabled"), enabled)
                .Text(AudioBusSettingKey(id, L"monitorId"), monitorId)
                .Gain(AudioBusSettingKey(id, L"gain"), gain)
                .Boolean(AudioBusSettingKey(id, L"muted"), muted)
                .Boolean(AudioBusSettingKey(id, L"routeToMaster"), routeToMaster);
            if (reads.Status().Failed())
            {
                return reads.Status();
            }
            // Applied only after all seven values were read, so a missing mute setting, for
            // example, cannot leave this bus with a new name and an old gain.
            graph.ConfigureBusDefinition(bus, name, code, enabled, monitorId, routeToMaster);
            graph.SetBusGain(bus, gain);
            graph.SetBusMuted(bus, muted);
            // Each bus has its own send to each monitor, stored under a key made from both ids. If
            // one of these reads fails, the bus definition above and the sends before it stay
            // applied.
            for (std::uint32_t monitor = 0; monitor < Audio::kAudioMonitorCount; ++monitor)
            {
                const std::wstring_view m = kAudioMonitorIds[monitor];
                bool sendEnabled = false;
                bool sendMuted = false;
                bool solo = false;
                float sendGain = 1.0f;
                float balance = 0.0f;
                // Balance goes through the same reader as gain, since both are stored as doubles;
                // the reader itself applies no range check.
                reads.Boolean(AudioBusMonitorRouteSettingKey(id, m, L"enabled"), sendEnabled)
                    .Boolean(AudioBusMonitorRouteSettingKey(id, m, L"muted"), sendMuted)
                    .Boolean(AudioBusMonitorRouteSettingKey(id, m, L"solo"), solo)
                    .Gain(AudioBusMonitorRouteSettingKey(id, m, L"gain"), sendGain)
                    .Gain(AudioBusMonitorRouteSettingKey(id, m, L"balance"), balance);
                if (reads.Status().Failed())
                {
                    return reads.Status();
                }
                graph.ConfigureBusMonitorSend(bus, monitor, sendGain, sendEnabled, sendMuted, solo, balance, true);
            }
        }

        std::wstring defaultOutput;
        if (SettingReads reads(core);
            reads.Text(L"audio.monitor.defaultOutputDeviceId", defaultOutput).Status().Failed())
        {
            return reads.Status();
        }
        graph.ConfigureDefaultMonitorOutputDevice(defaultOutput);

        for (std::uint32_t monitor = 0; monitor < Audio::kAudioMonitorCount; ++monitor)
        {
            const std::wstring_view id = kAudioMonitorIds[monitor];
            std::wstring name;
            std::wstring code;
            std::wstring device;
            bool enabled = false;
            float gain = 1.0f;
            // A new reader for each monitor, with the same rule as for buses: the definition is
            // sent in one call once all five values are known.
            SettingReads reads(core);
            reads.Text(AudioMonitorSettingKey(id, L"name"), name)
                .Text(AudioMonitorSettingKey(id, L"displayCode"), code)
                .Boolean(AudioMonitorSettingKey(id, L"enabled"), enabled)
                .Text(AudioMonitorSettingKey(id, L"outputDeviceId"), device)
                .Gain(AudioMonitorSettingKey(id, L"gain"), gain);
            if (reads.Status().Failed())
            {
                return reads.Status();
            }
            graph.ConfigureMonitorDefinition(monitor, std::wstring(id), name, code, enabled, device, gain);
        }
        return RuntimeOk();
    }
    catch (const Audio::AudioException& failure)
    {
        const std::string_view text = failure.what();
        // Each character of the message is widened on its own, without any code page conversion.
        return MakeResult(AudioFailureCode(failure), std::wstring(text.begin(), text.end()));
    }
}

namespace
{

std::wstring ActiveCollectionId(const Core::CoreSession& core)
{
    // The snapshot is held while the list is walked, and the id is returned as a copy because the
    // snapshot may be released on return.
    const std::shared_ptr<const Core::DomainSnapshot> domain = core.AcquireDomainState();
    if (domain)
    {
        for (const Core::CollectionRecord& collection : domain->collections)
        {
            if (collection.is_active)
            {
                return collection.id;
            }
        }
    }
    return {};
}

} // namespace

RuntimeResult ApplicationSession::RestoreAudioDefinitionsForActiveCollection()
{
    // Without a graph or a core session there is nothing to restore, and that counts as success.
    if (!audioGraphSession || !coreSession)
    {
        return RuntimeOk();
    }
    // Held from the comparison to the stored id, so two callers cannot both find the collection
    // changed and restore it at the same time.
    const std::lock_guard lock(audioControlMutex);
    std::wstring active = ActiveCollectionId(*coreSession);
    // Repeated calls for one collection cost just this comparison. Switching from collection A to
    // B restores once, and returning to A restores again, because only the latest id is
    // remembered.
    if (active == audioDefinitionsCollectionId)
    {
        return RuntimeOk();
    }
    const RuntimeResult restored = RestoreAudioDefinitions(*coreSession, *audioGraphSession);
    // The id is stored only after a full success. After a failure or an exception the old id
    // remains, so the next call for this collection tries again from the start.
    if (restored.Succeeded())
    {
        audioDefinitionsCollectionId = std::move(active);
    }
    return restored;
}

} // namespace Orvex::Native::Runtime
