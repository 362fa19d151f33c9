// The global audio inputs: desktop audio per display, the microphone slots and the two
// sound channels, kept running as the application settings say on every source pass.

#include "runtime/audio/AudioException.h"
#include "runtime/audio/AudioGraphSession.h"
#include "runtime/core/CoreSession.h"
#include "runtime/media/capture/CaptureCatalog.h"
#include "runtime/media/providers/RuntimeAudioGraphSink.h"
#include "runtime/media/providers/SourceProviderCatalog.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/AudioFailureCode.h"
#include "runtime/session/GlobalAudioRuntimeBindings.h"
#include "runtime/session/PersistedAudioControls.h"
#include "runtime/session/SourceProviderRuntimeResult.h"

#include <algorithm>
#include <limits>

namespace Orvex::Native::Runtime
{

namespace
{

using Lifecycle::GlobalAudioSlotKind;
using Lifecycle::GlobalAudioSlotPlan;

constexpr std::uint32_t kAudioCapability = 2;
constexpr Audio::AudioInputOriginKind kDesktopOrigin = 5;
constexpr Audio::AudioInputOriginKind kMicrophoneOrigin = 6;
constexpr Audio::AudioInputOriginKind kSfxOrigin = 7;
constexpr Audio::AudioInputOriginKind kTransitionOrigin = 8;
constexpr Audio::AudioInputControlPolicy kGlobalSlotPolicy = 4;

RuntimeResult GlobalAudioFailure(std::wstring message)
{
    return MakeResult(RuntimeCode::Failed, std::move(message), DeriveCategory, ErrorSeverity::Error,
                      ErrorRecoverability::AbandonOperation);
}

bool IsDeviceSlot(const GlobalAudioSlotPlan& plan) noexcept
{
    return plan.kind == GlobalAudioSlotKind::Desktop || plan.kind == GlobalAudioSlotKind::MicAux;
}

// The stored Boolean, else the catalog default; false for anything else.
bool StoredOrDefaultBoolean(const std::vector<Core::SettingSnapshot>& settings, const std::wstring& key)
{
    return SettingBooleanOrDefault(&settings, key);
}

} // namespace

RuntimeResult ApplicationSession::SynchronizeGlobalAudioRuntimeBindings(std::uint64_t generation)
{
    std::lock_guard globalLock(globalAudioMutex);
    if (generation <= lastGlobalAudioGeneration)
    {
        return RuntimeOk();
    }
    lastGlobalAudioGeneration = generation;
    if (!sourceProviderCatalog || !audioGraphSession)
    {
        return RuntimeOk();
    }
    Audio::AudioGraphSession& graph = *audioGraphSession;

    Core::DomainSnapshot domain;
    std::vector<Core::SettingSnapshot> settings;
    if (coreSession)
    {
        domain = coreSession->DomainState();
        if (const std::shared_ptr<const Core::SettingSnapshotList> state = coreSession->AcquireSettingsState())
        {
            settings = *state;
        }
    }
    // One desktop slot per connected X11 monitor; none without a display.
    const std::size_t displays = Media::Capture::CaptureCatalog::EnumerateDisplays().size();
    const Audio::AudioGraphSnapshot graphSnapshot = graph.Snapshot();
    std::vector<GlobalAudioSlotPlan> plan = Lifecycle::BuildGlobalAudioRuntimePlan(
        settings, static_cast<std::uint32_t>(std::min<std::size_t>(displays, Lifecycle::kMaximumDesktopAudioSlots)));

    std::map<std::wstring, GlobalAudioSlotPlan> desired;
    for (GlobalAudioSlotPlan& slot : plan)
    {
        if (IsDeviceSlot(slot))
        {
            const Audio::AudioEndpointFlow flow = slot.kind == GlobalAudioSlotKind::Desktop
                                                      ? Audio::AudioEndpointFlow::Output
                                                      : Audio::AudioEndpointFlow::Input;
            slot.displayName = Audio::ResolveAudioEndpointDisplayName(graphSnapshot.endpoints, flow, slot.endpointId,
                                                                      slot.displayName);
        }
        desired.try_emplace(slot.sourceId, slot);
    }

    // A slot stays only while its provider would be opened exactly as it was.
    std::vector<SourceProviderRuntimeBinding> stale;
    for (auto entry = globalAudioBindings.begin(); entry != globalAudioBindings.end();)
    {
        const auto wanted = desired.find(entry->first);
        bool keep = false;
        if (wanted != desired.end())
        {
            const Core::SourceDefinitionRecord provider = BuildGlobalAudioProviderSource(wanted->second);
            const SourceProviderRuntimeBinding& binding = entry->second.binding;
            keep = provider.provider_key == binding.providerKey && provider.source_type_value == binding.sourceType &&
                   SourceSettingsEqual(provider.settings, binding.settings);
        }
        if (keep)
        {
            ++entry;
            continue;
        }
        stale.push_back(std::move(entry->second.binding));
        entry = globalAudioBindings.erase(entry);
    }
    for (SourceProviderRuntimeBinding& binding : stale)
    {
        if (!TryDestroySourceProviderRuntimeBinding(binding))
        {
            std::lock_guard lock(bindingsMutex);
            const std::wstring id = binding.sourceId;
            retiringSourceProviderBindings.insert_or_assign(id, std::move(binding));
        }
    }

    const std::vector<Providers::SourceProviderCatalogEntry> providers = sourceProviderCatalog->RegisteredProviders();
    if (desired.empty())
    {
        return RuntimeOk();
    }
    const Core::CollectionRecord* activeCollection = nullptr;
    for (const Core::CollectionRecord& collection : domain.collections)
    {
        if (collection.is_active)
        {
            activeCollection = &collection;
            break;
        }
    }

    for (const auto& [id, slot] : desired)
    {
        Core::SourceDefinitionRecord control = BuildGlobalAudioControlSource(slot, settings);

        if (IsDeviceSlot(slot) && activeCollection != nullptr && coreSession &&
            !StoredOrDefaultBoolean(settings, GlobalAudioControlSettingKey(slot, L"monitoringInitialized")))
        {
            // The first time a collection that monitors new inputs meets a device slot,
            // the slot is heard on monitor 0 instead of the program.
            const bool monitored = activeCollection->auto_assign_monitoring_channel;
            std::vector<std::pair<std::wstring, Core::SettingValue>> changes = {
                {GlobalAudioControlSettingKey(slot, L"route.monitor.0.enabled"),
                 Core::SettingValue::Boolean(monitored)},
                {GlobalAudioControlSettingKey(slot, L"route.monitor.0.muted"), Core::SettingValue::Boolean(true)},
                {GlobalAudioControlSettingKey(slot, L"monitoringInitialized"), Core::SettingValue::Boolean(true)},
            };
            if (monitored)
            {
                changes.push_back({GlobalAudioControlSettingKey(slot, L"muted"), Core::SettingValue::Boolean(true)});
            }
            if (RuntimeResult committed = CommitCoreSettingsAtomically(*coreSession, changes); committed.Failed())
            {
                return committed;
            }
            if (monitored)
            {
                UpsertSourceSetting(control.settings, BooleanSourceSetting(kAudioInputMutedSettingKey, true));
            }
            UpsertSourceSetting(control.settings,
                                BooleanSourceSetting(AudioInputMonitorRouteSettingKey(L"0", L"enabled"), monitored));
            UpsertSourceSetting(control.settings,
                                BooleanSourceSetting(AudioInputMonitorRouteSettingKey(L"0", L"muted"), true));
        }

        if (const auto existing = globalAudioBindings.find(id); existing != globalAudioBindings.end())
        {
            graph.SetInputDisplayName(id, slot.displayName);
            existing->second.plan = slot;
            SourceProviderRuntimeBinding& binding = existing->second.binding;
            const bool changed =
                !binding.appliedAudioSettings || !SourceSettingsEqual(*binding.appliedAudioSettings, control.settings);
            RestoreAudioInputState(graph, domain, control, changed);
            if (changed)
            {
                binding.appliedAudioSettings = control.settings;
            }
            continue;
        }

        {
            std::unique_lock lock(bindingsMutex);
            if (const auto retiring = retiringSourceProviderBindings.find(id);
                retiring != retiringSourceProviderBindings.end())
            {
                SourceProviderRuntimeBinding old = std::move(retiring->second);
                retiringSourceProviderBindings.erase(retiring);
                lock.unlock();
                if (!TryDestroySourceProviderRuntimeBinding(old))
                {
                    lock.lock();
                    retiringSourceProviderBindings.insert_or_assign(id, std::move(old));
                    return GlobalAudioFailure(L"An audio device is still stopping. Please try again.");
                }
            }
        }

        const Core::SourceDefinitionRecord provider = BuildGlobalAudioProviderSource(slot);
        SourceProviderRuntimeBinding binding;
        binding.sourceId = id;
        binding.providerKey = provider.provider_key;
        binding.sourceType = provider.source_type_value;
        binding.settings = provider.settings;

        if (!IsDeviceSlot(slot))
        {
            // The player's voices play on these inputs; no provider runs them.
            binding.ownsAudioInput = true;
            graph.RegisterInput(MakeRuntimeAudioInput(
                id, slot.displayName, {}, slot.kind == GlobalAudioSlotKind::Sfx ? kSfxOrigin : kTransitionOrigin,
                kGlobalSlotPolicy, true, graph.Snapshot(), 2));
            RestoreAudioInputState(graph, domain, control, true);
            binding.appliedAudioSettings = control.settings;
            globalAudioBindings.insert_or_assign(id, GlobalAudioRuntimeBinding{slot, std::move(binding)});
            continue;
        }

        const auto entry = std::find_if(providers.begin(), providers.end(),
                                        [&](const Providers::SourceProviderCatalogEntry& candidate)
                                        { return candidate.providerKey == provider.provider_key; });
        if (entry == providers.end() || (entry->capabilities & kAudioCapability) == 0)
        {
            return GlobalAudioFailure(L"A global audio device is not available.");
        }
        binding.providerCapabilities = entry->capabilities;

        const auto tearDown = [&]
        {
            if (!TryDestroySourceProviderRuntimeBinding(binding))
            {
                std::lock_guard lock(bindingsMutex);
                retiringSourceProviderBindings.insert_or_assign(id, std::move(binding));
            }
        };
        try
        {
            const Providers::SourceProviderSettings providerSettings = Providers::ToProviderSettings(provider.settings);
            if (const Providers::SourceProviderResult valid =
                    sourceProviderCatalog->ValidateSettings(provider, providerSettings, binding.renderContext);
                valid.Failed())
            {
                return SourceProviderResultToRuntime(valid);
            }
            graph.RegisterInput(
                MakeRuntimeAudioInput(id, slot.displayName, {},
                                      slot.kind == GlobalAudioSlotKind::Desktop ? kDesktopOrigin : kMicrophoneOrigin,
                                      kGlobalSlotPolicy, true, graph.Snapshot(), entry->audioDeliveryFlags));
            binding.audioInputRegistered = true;
            RestoreAudioInputState(graph, domain, control, true);
            binding.appliedAudioSettings = control.settings;
            binding.audioSink = std::make_shared<Providers::RuntimeAudioGraphSink>(&graph, id);

            Providers::SourceProviderSessionSnapshot created;
            Providers::SourceProviderResult started = sourceProviderCatalog->CreateSession(
                provider, providerSettings, nullptr, binding.audioSink.get(), created, binding.renderContext);
            if (started.Succeeded())
            {
                started = sourceProviderCatalog->ActivateSession(id, Providers::kSourceProviderLiveView);
            }
            if (started.Failed())
            {
                tearDown();
                return SourceProviderResultToRuntime(started);
            }
            globalAudioBindings.insert_or_assign(id, GlobalAudioRuntimeBinding{slot, std::move(binding)});
        }
        catch (const Audio::AudioException& failure)
        {
            tearDown();
            return AudioFailureStatus(failure);
        }
        catch (...)
        {
            tearDown();
            return GlobalAudioFailure(L"A global audio device could not start.");
        }
    }
    return RuntimeOk();
}

void ApplicationSession::ShutdownGlobalAudioRuntimeBindings() noexcept
{
    try
    {
        std::lock_guard globalLock(globalAudioMutex);
        lastGlobalAudioGeneration = std::numeric_limits<std::uint64_t>::max();
        std::map<std::wstring, GlobalAudioRuntimeBinding> bindings;
        bindings.swap(globalAudioBindings);
        for (auto& [id, global] : bindings)
        {
            if (!TryDestroySourceProviderRuntimeBinding(global.binding))
            {
                DeferSourceProviderBindingDestruction(std::move(global.binding));
            }
        }
    }
    catch (...)
    {
    }
}

std::map<std::wstring, GlobalAudioRuntimeBinding> ApplicationSession::GlobalAudioBindingsSnapshot() const
{
    std::lock_guard globalLock(globalAudioMutex);
    return globalAudioBindings;
}

} // namespace Orvex::Native::Runtime
