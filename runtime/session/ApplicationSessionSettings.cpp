// Committing a batch of application settings and bringing the running engine in line
// with it: the checks of the keys other areas depend on come before anything is
// stored, the follow-up work the changed keys call for after the one commit.

#include "runtime/core/CoreSession.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/core/settings/CoreSettingsCatalog.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/media/providers/SourceIdentityTexts.h"
#include "runtime/media/providers/SourceProviderGuestInfoTemplateSettings.h"
#include "runtime/ops/MemoryPolicy.h"
#include "runtime/ops/OperationsService.h"
#include "runtime/output/OutputCoordinator.h"
#include "runtime/output/OutputReconnectPolicyReader.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/ApplicationSessionAudioGraph.h"
#include "runtime/session/ApplicationSessionSettingKeys.h"
#include "runtime/session/CoreSettingReaders.h"
#include "runtime/session/PersistedAudioControls.h"
#include "runtime/session/UiLocalization.h"

#include "foundation/text/Ascii.h"
#include "foundation/text/WideClasses.h"

#include <array>
#include <optional>

namespace Orvex::Native::Runtime
{

namespace
{

// `key` names a localized message, not a setting.
RuntimeResult Refusal(RuntimeCode code, std::wstring_view key)
{
    return MakeResult(code, UiMessage(key));
}

// Every output failure becomes the same runtime code, so the message alone tells them apart; the
// fixed text stands in when the output side gives none.
RuntimeResult OutputResultToRuntime(const Output::OutputResult& result)
{
    if (result.Succeeded())
    {
        return RuntimeOk();
    }
    return MakeResult(RuntimeCode::Failed,
                      result.message.empty() ? L"Output settings could not be applied." : result.message);
}

// What one batch changes, judged only on the settings whose value differs from the
// stored one.
struct SettingsBatchFlags
{
    // Each flag starts false and is only ever switched on while the batch is scanned, so one
    // matching change is enough and the order of the settings does not matter.
    bool analytics = false;
    bool sourcePreview = false;
    bool previewLock = false;
    bool guestInfoTemplate = false;
    bool memoryPolicy = false;
    // Set by the three return feed bus keys only; the three audio route keys get the same value
    // check but leave this false.
    bool guestReturnAudio = false;
    bool outputReconnect = false;
    bool studioDuplication = false;
    // Set by the first changed key that IsLightSettingKey does not list. One such key sends the
    // whole batch down the long path.
    bool fullRefresh = false;
};

// Keys whose changed value must be text that maps to an audio bus.
constexpr std::array<std::wstring_view, 6> kGuestAudioBusKeys = {
    L"guest.audioRoute.onScreenBusId",        L"guest.audioRoute.backstageBusId",
    L"guest.audioRoute.coordinatorBusId",     L"guest.returnFeed.onScreen.audioBusId",
    L"guest.returnFeed.backstage.audioBusId", L"guest.returnFeed.coordinator.audioBusId",
};

bool IsGuestAudioBusKey(std::wstring_view key) noexcept
{
    for (std::wstring_view candidate : kGuestAudioBusKeys)
    {
        if (key == candidate)
        {
            return true;
        }
    }
    return false;
}

// None of these keys is light, so a change to one always reaches the long path, where the
// reconnect policy is updated.
bool IsOutputReconnectKey(std::wstring_view key) noexcept
{
    return key == L"output.reconnect.enabled" || key == L"output.reconnect.retryDelaySeconds" ||
           key == L"output.reconnect.maximumRetries";
}

// Memory keys: each one's refusal key and how it lands in the policy.
RuntimeResult ApplyMemorySetting(const Core::SettingSnapshot& setting, Ops::MemoryPolicy& policy)
{
    const std::wstring& key = setting.key;
    const Core::SettingValue& value = setting.value;
    // The only yes/no key is handled first, because everything below requires a whole number.
    if (key == L"memory.useDefaultPolicy")
    {
        if (value.kind != Core::SettingValueKind::Boolean)
        {
            return Refusal(RuntimeCode::InvalidArgument, L"native.430cbe13e61e9741");
        }
        policy.useDefaultPolicy = value.booleanValue;
        return RuntimeOk();
    }
    // Turning negative numbers away here, once for all the numeric keys, keeps the unsigned casts
    // below from wrapping.
    if (value.kind != Core::SettingValueKind::Int64 || value.int64Value < 0)
    {
        return Refusal(RuntimeCode::InvalidArgument, L"native.ApplicationSession.3c57dbe7c8b5");
    }
    const std::int64_t number = value.int64Value;
    if (key == L"memory.fixedLimitGigabytes")
    {
        // Gigabytes become bytes by a shift of 30: 8 turns into 8,589,934,592. The ceiling of 1024
        // gives 2^40 bytes, far inside 64 bits, so the shift cannot overflow.
        if (number > 1024)
        {
            return Refusal(RuntimeCode::InvalidArgument, L"native.ApplicationSession.4a9f1dfe39f9");
        }
        policy.fixedLimitBytes = static_cast<std::uint64_t>(number) << 30;
        return RuntimeOk();
    }
    struct Percent
    {
        std::wstring_view key;
        const wchar_t* refusal;
        std::uint32_t Ops::MemoryPolicy::*member;
    };
    // Pairs each percent key with its refusal message and the policy member it fills, so a new
    // percent key needs a row here as well as an entry in IsMemoryPolicySettingKey, without which
    // the caller never passes it on.
    static constexpr std::array<Percent, 4> percents = {{
        {L"memory.percentOfSystemMemory", L"native.ApplicationSession.63f2499d4b9b",
         &Ops::MemoryPolicy::percentOfSystemMemory},
        {L"memory.warningPercent", L"native.ApplicationSession.99fec8489412", &Ops::MemoryPolicy::warningPercent},
        {L"memory.pressurePercent", L"native.ApplicationSession.55bda6d5b553", &Ops::MemoryPolicy::pressurePercent},
        {L"memory.criticalPercent", L"native.ApplicationSession.0c4b10a42ea0", &Ops::MemoryPolicy::criticalPercent},
    }};
    for (const Percent& percent : percents)
    {
        if (key == percent.key)
        {
            // 0 and 100 both pass here; how the percentages must relate to each other is left to
            // the check of the whole policy.
            if (number > 100)
            {
                return Refusal(RuntimeCode::InvalidArgument, percent.refusal);
            }
            policy.*percent.member = static_cast<std::uint32_t>(number);
            return RuntimeOk();
        }
    }
    // Reached only by a numeric key outside the table, which leaves the policy as it is.
    return RuntimeOk();
}

// Judges the policy as it would stand after the save: the stored one is read, the batch is laid
// over it in a local copy, and the result is checked as a whole. A new warning percent is thus
// seen beside the stored values the batch does not touch.
RuntimeResult ValidateMemoryPolicyUpdates(const Core::CoreSession& core,
                                          const std::vector<Core::SettingSnapshot>& settings)
{
    Ops::MemoryPolicy policy;
    if (const Ops::OperationsResult read = Ops::ReadMemoryPolicyFromCore(core, policy); read.Failed())
    {
        return OperationsResultToRuntimeStatus(read);
    }
    for (const Core::SettingSnapshot& setting : settings)
    {
        // Takes in the batch's unchanged memory keys too. When a key appears twice, the later
        // value wins.
        if (IsMemoryPolicySettingKey(setting.key))
        {
            if (RuntimeResult applied = ApplyMemorySetting(setting, policy); applied.Failed())
            {
                return applied;
            }
        }
    }
    return OperationsResultToRuntimeStatus(Ops::OperationsService::ValidateMemoryPolicy(policy));
}

using Core::FindActiveCollection;

// One member of a return feed stage: the last setting of the batch with the key
// (trimmed; it must be text), else the stored text as it stands.
RuntimeResult ReadGuestReturnFeedMember(const Core::CoreSession& core,
                                        const std::vector<Core::SettingSnapshot>& settings, std::uint32_t stage,
                                        std::wstring_view member, std::wstring& value)
{
    const std::wstring key = GuestReturnFeedSettingKey(stage, member);
    // Searched from the back so that the last of several settings with the same key counts.
    for (auto it = settings.rbegin(); it != settings.rend(); ++it)
    {
        if (it->key == key)
        {
            if (it->value.kind != Core::SettingValueKind::Text)
            {
                return Refusal(RuntimeCode::InvalidArgument, L"native.2d0c687e2830db8a");
            }
            value.assign(Core::Text::TrimWideSpace(it->value.textValue));
            return RuntimeOk();
        }
    }
    return ReadCoreTextSetting(core, key, value);
}

// Checks each stage as it would look after the save, mixing batch values with stored ones.
// Changing only the camera id, for instance, still has the stored mode and layout checked with it.
// Stages the batch does not mention are skipped, so their stored state cannot block an unrelated
// save.
RuntimeResult ValidateGuestReturnFeedUpdates(const Core::CoreSession& core,
                                             const std::vector<Core::SettingSnapshot>& settings)
{
    const Core::DomainSnapshot domain = core.DomainState();
    // Points into `domain`, which therefore has to stay alive for the whole check.
    const Core::CollectionRecord* active = FindActiveCollection(domain);
    // Backstage, on screen, coordinator: the stage numbers of the return feed keys.
    static constexpr std::array<std::uint32_t, 3> stages = {1, 2, 3};
    for (std::uint32_t stage : stages)
    {
        // An empty member name yields the part of the key that all members of the stage share.
        const std::wstring prefix = GuestReturnFeedSettingKey(stage, L"");
        bool present = false;
        for (const Core::SettingSnapshot& setting : settings)
        {
            // The audio bus is left out because it says nothing about the picture: a batch with
            // only that key needs no valid layout. Presence alone counts here, even when the value
            // equals the stored one.
            if (setting.key.starts_with(prefix) && !setting.key.ends_with(L"audioBusId"))
            {
                present = true;
                break;
            }
        }
        if (!present)
        {
            continue;
        }
        std::wstring mode;
        std::wstring layoutId;
        std::wstring cameraId;
        std::wstring sceneId;
        for (auto [member, target] : {std::pair<std::wstring_view, std::wstring*>{L"videoFeedMode", &mode},
                                      {L"layoutId", &layoutId},
                                      {L"cameraId", &cameraId},
                                      {L"returnSceneId", &sceneId}})
        {
            if (RuntimeResult read = ReadGuestReturnFeedMember(core, settings, stage, member, *target); read.Failed())
            {
                return read;
            }
        }
        const Core::LayoutRecord* layout = nullptr;
        for (const Core::LayoutRecord& candidate : domain.layouts)
        {
            // An empty id never matches, so a stage without a layout is refused below just like
            // one whose layout is gone.
            if (!layoutId.empty() && candidate.id == layoutId)
            {
                layout = &candidate;
                break;
            }
        }
        // The layout must belong to the active collection, so without an active collection every
        // stage the batch touches is refused.
        if (layout == nullptr || active == nullptr || layout->collection_id != active->id)
        {
            return Refusal(RuntimeCode::InvalidArgument, L"native.c9715b842c208141");
        }
        // A stored mode comes back untrimmed, unlike one from the batch, so it is trimmed here
        // before the comparison. Letter case is ignored too.
        const std::wstring_view trimmedMode = Core::Text::TrimWideSpace(mode);
        if (Core::Text::EqualsIgnoringAsciiCase(trimmedMode, std::wstring_view(L"camera")) && cameraId.empty())
        {
            return Refusal(RuntimeCode::InvalidArgument, L"native.58d02443c90ce896");
        }
        if (Core::Text::EqualsIgnoringAsciiCase(trimmedMode, std::wstring_view(L"return_scene")))
        {
            bool found = false;
            for (const Core::SceneRecord& scene : domain.scenes)
            {
                // The scene has to exist in the same collection as the layout; a scene of that id
                // elsewhere does not count.
                if (!sceneId.empty() && scene.id == sceneId && scene.collection_id == layout->collection_id)
                {
                    found = true;
                    break;
                }
            }
            if (!found)
            {
                return Refusal(RuntimeCode::InvalidArgument, L"native.316548abc83ccb6c");
            }
        }
    }
    return RuntimeOk();
}

} // namespace

bool IsGuestReturnAudioSettingKey(std::wstring_view key) noexcept
{
    return key == L"guest.returnFeed.onScreen.audioBusId" || key == L"guest.returnFeed.backstage.audioBusId" ||
           key == L"guest.returnFeed.coordinator.audioBusId";
}

bool IsMemoryPolicySettingKey(std::wstring_view key) noexcept
{
    return key == L"memory.useDefaultPolicy" || key == L"memory.fixedLimitGigabytes" ||
           key == L"memory.percentOfSystemMemory" || key == L"memory.warningPercent" ||
           key == L"memory.pressurePercent" || key == L"memory.criticalPercent";
}

// A key is light by prefix or by exact match. `audio.mixer.` covers every key below it, while
// `guest.audioFilters.presetId` must match in full, so a new key beside it counts as heavy until
// it is added. Unknown keys give false and so get the full refresh.
bool IsLightSettingKey(std::wstring_view key) noexcept
{
    static constexpr std::array<std::wstring_view, 8> prefixes = {
        L"sourcePreview.", L"guest.infoTemplate.", L"analytics.",   L"output.confirmation.",
        L"output.wait.",   L"platformChat.view.",  L"audio.mixer.", L"imageEditor.highlight.",
    };
    static constexpr std::array<std::wstring_view, 8> exact = {
        L"guest.returnAudio.gainDb",   L"studioMode.transitionDurationMs", L"workspace.preview.locked",
        L"platformChat.fontSize",      L"dynamicContent.notes.fontSize",   L"audio.monitor.horizontalLayout",
        L"guest.audioFilters.enabled", L"guest.audioFilters.presetId",
    };
    for (std::wstring_view prefix : prefixes)
    {
        if (key.starts_with(prefix))
        {
            return true;
        }
    }
    for (std::wstring_view candidate : exact)
    {
        if (key == candidate)
        {
            return true;
        }
    }
    return false;
}

// Until the batch is applied, every return leaves the stored settings as they were. After that
// point a failure comes back with the batch already stored, so a failed result does not by itself
// mean that nothing was saved.
RuntimeResult ApplicationSession::SetCoreSettings(std::vector<Core::SettingSnapshot> settings,
                                                  std::wstring_view expectedCollectionId)
{
    // Held until the method returns, so that another edit under this mutex cannot slip between the
    // checks, the commit and the refresh. The restart test comes after it and so cannot go stale
    // while waiting for the lock.
    std::lock_guard sessionLock(workspaceEditMutex);
    if (IsApplicationRestartPrepared())
    {
        return Refusal(RuntimeCode::Closing, L"native.ApplicationSession.516de2b1ece4");
    }
    Core::CoreSession* core = coreSession.get();
    if (core == nullptr)
    {
        return MakeResult(RuntimeCode::Failed, L"Native Core is unavailable.");
    }

    SettingsBatchFlags flags;
    for (const Core::SettingSnapshot& setting : settings)
    {
        if (setting.key.empty())
        {
            return MakeResult(RuntimeCode::InvalidArgument, L"Core setting update requires a setting key.");
        }
        Core::SettingValue stored;
        if (const Core::CoreResult read = core->GetSettingValue(setting.key, stored); read.Failed())
        {
            return CoreResultToRuntimeStatus(read);
        }
        // A value equal to the stored one sets no flag and skips the checks in this loop, so a
        // batch may carry a restart-only key as long as its value is unchanged. The setting still
        // stays in the batch that is applied.
        if (setting.value.Equals(stored))
        {
            continue;
        }
        // A key without a descriptor is not refused here; it goes on to the flags.
        const Core::SettingDescriptor* descriptor = Core::FindCoreSettingDescriptor(setting.key);
        if (descriptor != nullptr && descriptor->requiresRestart)
        {
            return Refusal(RuntimeCode::TimedOut, L"native.812ab16e084fcb77");
        }
        const std::wstring& key = setting.key;
        flags.analytics = flags.analytics || key == L"analytics.enabled";
        flags.sourcePreview = flags.sourcePreview || key.starts_with(L"sourcePreview.");
        flags.previewLock = flags.previewLock || key == L"workspace.preview.locked";
        flags.guestInfoTemplate = flags.guestInfoTemplate || key.starts_with(L"guest.infoTemplate.");
        flags.fullRefresh = flags.fullRefresh || !IsLightSettingKey(key);
        if (IsGuestAudioBusKey(key))
        {
            if (setting.value.kind != Core::SettingValueKind::Text || !TryMapAudioBusText(setting.value.textValue))
            {
                return Refusal(RuntimeCode::InvalidArgument, L"native.ApplicationSession.4e0fba9787d4");
            }
            flags.guestReturnAudio = flags.guestReturnAudio || IsGuestReturnAudioSettingKey(key);
        }
        flags.memoryPolicy = flags.memoryPolicy || IsMemoryPolicySettingKey(key);
        flags.outputReconnect = flags.outputReconnect || IsOutputReconnectKey(key);
        flags.studioDuplication =
            flags.studioDuplication || key == L"studioMode.duplicateScene" || key == L"studioMode.duplicateSources";
    }

    // Taken before the commit, since afterwards the old options could no longer be read for the
    // rollback at the end.
    const Core::StudioTransitionSnapshot studioBefore = core->StudioTransitionState();

    if (flags.memoryPolicy)
    {
        if (RuntimeResult checked = ValidateMemoryPolicyUpdates(*core, settings); checked.Failed())
        {
            return checked;
        }
    }
    // Runs for every batch, without a flag, because it looks for the return feed keys itself and
    // does nothing when there are none.
    if (RuntimeResult checked = ValidateGuestReturnFeedUpdates(*core, settings); checked.Failed())
    {
        return checked;
    }
    // The guest graphic is built before the commit, so that one which cannot be built stops the
    // save, but it is put to use only afterwards. The pointer stays null when no template key
    // changed.
    std::shared_ptr<const Providers::SourceProviderGuestInfoTemplateSettingsSnapshot> guestInfo;
    if (flags.guestInfoTemplate)
    {
        if (RuntimeResult built = BuildGuestInfoGraphicForSettings(settings, guestInfo); built.Failed())
        {
            return built;
        }
    }

    if (const Core::CoreResult committed = core->ApplySettingsAtomically(settings, expectedCollectionId);
        committed.Failed())
    {
        return CoreResultToRuntimeStatus(committed);
    }

    if (guestInfo)
    {
        CommitGuestInfoGraphic(std::move(guestInfo));
    }
    if (audioGraphSession)
    {
        SynchronizeAudioPlaybackFadeDefaults(*audioGraphSession, *core);
    }
    if (flags.analytics)
    {
        ApplyUsageAnalyticsConsentFromCore();
    }
    // Any batch that is not empty is counted, even when none of its values changed.
    if (!settings.empty() && operationsService)
    {
        RecordUsageSignal(3, 5, 0);
    }

    // Done before the refresh further down. A changed return bus key is not light, so the long
    // path always follows.
    if (flags.guestReturnAudio)
    {
        RemoveGuestHostReturnAudioTaps();
    }
    // Light changes end here. Only the source preview keys need the render state rebuilt and only
    // the preview lock needs the edit state updated; a batch with both gets them in that order,
    // and one with neither is done once stored.
    if (!flags.fullRefresh)
    {
        if (flags.sourcePreview)
        {
            if (RuntimeResult refreshed = RefreshGraphicsSceneRenderState(nullptr, nullptr, false); refreshed.Failed())
            {
                return refreshed;
            }
        }
        return flags.previewLock ? RefreshGraphicsSceneEditState() : RuntimeOk();
    }

    // The follow-ups of areas this session runs without (guest return taps, the
    // motion designer surface, running output sessions) have nothing to bring in line.
    if (flags.outputReconnect && outputCoordinator)
    {
        const Output::OutputReconnectPolicy policy = Output::ReadOutputReconnectPolicy(*core);
        if (RuntimeResult updated = OutputResultToRuntime(outputCoordinator->UpdateNetworkReconnectPolicy(policy));
            updated.Failed())
        {
            return updated;
        }
    }
    if (operationsService)
    {
        if (RuntimeResult applied = ApplyDiagnosticsPolicyFromCore(); applied.Failed())
        {
            return applied;
        }
    }
    // The switch lock is taken before the audio lock, and other code that needs both must keep
    // that order to avoid a deadlock. Both are released at the end of this block, before the
    // render refresh.
    if (audioGraphSession)
    {
        std::lock_guard switchLock(workspaceSwitchMutex);
        std::lock_guard audioLock(audioControlMutex);
        if (RuntimeResult restored = RestoreAudioDefinitions(*core, *audioGraphSession); restored.Failed())
        {
            return restored;
        }
    }
    // A refusal for want of privilege is let pass, so that an account which may not raise the
    // priority can still save its settings. Other failures end the save here.
    std::uint32_t nativeError = 0;
    if (RuntimeResult priority = ApplyNativeProcessPriority(*core, nativeError);
        priority.Failed() && !IsPriorityPrivilegeRefusal(nativeError))
    {
        return priority;
    }

    // Also covers changed source preview keys, which therefore get no call of their own on this
    // path.
    RuntimeResult refreshed = RefreshGraphicsSceneRenderState(nullptr, nullptr, false);
    if (refreshed.Succeeded())
    {
        return flags.previewLock ? RefreshGraphicsSceneEditState() : RuntimeOk();
    }
    // Only a change to scene or source duplication is rolled back when the refresh fails;
    // otherwise the failure is returned and the new settings stay stored.
    if (!flags.studioDuplication)
    {
        return refreshed;
    }
    // The call takes all four options, so each returns to its value from before the commit. The
    // rest of the batch is not undone.
    if (core->SetStudioModeOptions(studioBefore.autoTransitionEnabled, studioBefore.duplicateScene,
                                   studioBefore.duplicateSources, studioBefore.swapPreviewProgramScenesAfterTransition)
            .Failed())
    {
        return Refusal(RuntimeCode::Failed, L"native.ac4212777dc2ac87");
    }
    // Brings the engine back in line with the restored options. The two messages tell a failed
    // restore from a failed second refresh.
    if (RefreshGraphicsSceneRenderState(nullptr, nullptr, false).Failed())
    {
        return Refusal(RuntimeCode::Failed, L"native.ApplicationSession.2cbe216ed69c");
    }
    // Still the first refresh's failure, even though the second succeeded, so the caller learns
    // that the requested change did not hold.
    return refreshed;
}

// Hands out shared ownership of a read-only list, so a caller can keep it without holding a lock.
// Both outputs are left alone when there is no core.
RuntimeResult
ApplicationSession::CopyCoreSettingsState(std::shared_ptr<const std::vector<Core::SettingSnapshot>>& settings,
                                          bool& pendingRestart) const
{
    const Core::CoreSession* core = coreSession.get();
    if (core == nullptr)
    {
        return MakeResult(RuntimeCode::Failed, L"Native Core is unavailable.");
    }
    settings = core->AcquireSettingsState();
    pendingRestart = core->HasPendingRestart();
    return RuntimeOk();
}

} // namespace Orvex::Native::Runtime
