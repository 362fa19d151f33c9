// The settings dialog's save, which holds back or applies the settings that need an
// application restart, the narrow saves of the workspace jobs, and the edit of one
// member of an id-set setting.

#include "runtime/core/CoreSession.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/core/settings/CoreSettingsCatalog.h"
#include "runtime/core/settings/SettingKeys.h"
#include "runtime/core/settings/SettingValidation.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/ApplicationSessionSettingKeys.h"
#include "runtime/session/CoreSettingReaders.h"
#include "runtime/session/PersistedAudioControls.h"
#include "runtime/session/UiLocalization.h"

#include <array>
#include <set>
#include <string>

namespace Orvex::Native::Runtime
{

namespace
{

// What the caller asks for. kSaveNow applies changed settings that need no restart and holds the
// others back unless outputs are active, kSaveAndRestart writes only the ones that need a restart
// and then prepares it, and kSaveWithoutRestart writes both kinds and prepares nothing.
constexpr std::uint32_t kSaveNow = 0;
constexpr std::uint32_t kSaveAndRestart = 1;
constexpr std::uint32_t kSaveWithoutRestart = 2;

// What the save reports through its disposition argument. kRestartRequired means the changed
// restart settings were not written: they are stored only if the caller saves them again with one
// of the other two actions.
constexpr std::uint32_t kSaved = 0;
constexpr std::uint32_t kRestartRequired = 1;
constexpr std::uint32_t kRestartPrepared = 2;
constexpr std::uint32_t kSavedRestartPending = 3;

constexpr std::size_t kMaximumGuestHostSettings = 52;
constexpr std::size_t kMaximumAudioMixerSettings = 8;
constexpr std::size_t kMaximumSetMemberLength = 1024;

RuntimeResult Refusal(RuntimeCode code, std::wstring_view key)
{
    return MakeResult(code, UiMessage(key));
}

// Raises "committed state changed" once the session mutex is released, when armed,
// also when an exception unwinds the save.
class StateChangedEvent
{
public:
    // Starts disarmed, so a save that is refused before it changes anything raises no event.
    explicit StateChangedEvent(ApplicationSession& session) noexcept : session(session) {}
    ~StateChangedEvent()
    {
        if (armed)
        {
            session.RaiseEvent(HostEvents::CommittedStateChanged, nullptr, 0);
        }
    }
    // A copy of an armed object would raise the event a second time.
    StateChangedEvent(const StateChangedEvent&) = delete;
    StateChangedEvent& operator=(const StateChangedEvent&) = delete;

    void Arm() noexcept { armed = true; }

private:
    ApplicationSession& session;
    bool armed = false;
};

// The first record marked active decides the answer; without a domain snapshot or an active
// collection, no id matches. Callers use this to refuse a save prepared for a collection that is
// no longer the active one.
bool ActiveCollectionIs(const Core::CoreSession& core, std::wstring_view collectionId)
{
    const std::shared_ptr<const Core::DomainSnapshot> domain = core.AcquireDomainState();
    if (!domain)
    {
        return false;
    }
    for (const Core::CollectionRecord& collection : domain->collections)
    {
        if (collection.is_active)
        {
            return collection.id == collectionId;
        }
    }
    return false;
}

// Asks the core after the commit instead of assuming a restart is due, so the answer reflects what
// the core holds as pending at that moment.
std::uint32_t SavedDisposition(const Core::CoreSession& core) noexcept
{
    return core.HasPendingRestart() ? kSavedRestartPending : kSaved;
}

// Lists the settings whose text is a set of ids, one per line. PatchCoreSettingTextSet rewrites
// the whole text in that form, so a key of another format must not be added here.
bool IsIdSetSettingKey(std::wstring_view key) noexcept
{
    return key == L"audio.mixer.pinnedInputIds" || key == L"audio.mixer.volumeLockedInputIds";
}

} // namespace

// True for the six layout and visibility keys below and for every key the core counts as a fade
// setting. The mixer route of SaveCoreSettings accepts no other keys.
bool IsAudioMixerPreferenceSettingKey(std::wstring_view key) noexcept
{
    static constexpr std::array<std::wstring_view, 6> keys = {
        L"audio.mixer.horizontalLayout",         L"audio.mixer.showHiddenSources",
        L"audio.monitor.horizontalLayout",       L"audio.mixer.showInactiveSources",
        L"audio.mixer.keepHiddenSourcesToRight", L"audio.mixer.keepInactiveSourcesToRight",
    };
    for (std::wstring_view candidate : keys)
    {
        if (key == candidate)
        {
            return true;
        }
    }
    return Core::IsAudioMixerFadeSettingKey(key);
}

// The first non-empty context picks the route, tested in the order guest host, preview lock, audio
// mixer. The preview lock and mixer routes finish inside their own branch. The guest host route
// only adds checks and then continues on the general path, which a save without any of these
// contexts takes directly.
RuntimeResult ApplicationSession::SaveCoreSettings(const std::vector<Core::SettingSnapshot>& settings,
                                                   std::uint32_t action, std::uint32_t& disposition,
                                                   std::wstring_view audioMixerContext,
                                                   std::wstring_view previewLockContext,
                                                   std::wstring_view guestHostContext,
                                                   std::wstring_view transitionContext)
{
    // Declared before the lock so that the event is raised after its release.
    StateChangedEvent stateChanged(*this);
    std::lock_guard sessionLock(workspaceEditMutex);
    if (IsApplicationRestartPrepared())
    {
        return Refusal(RuntimeCode::Closing, L"native.0cacaab3488d8f1d");
    }
    // Set before the remaining checks, so every later refusal leaves kSaved here; the returned
    // result, not the disposition, tells whether the save succeeded.
    disposition = kSaved;
    Core::CoreSession* core = coreSession.get();
    if (core == nullptr)
    {
        return Refusal(RuntimeCode::Failed, L"native.633b220cb657b3c8");
    }
    if (action > kSaveWithoutRestart)
    {
        return Refusal(RuntimeCode::InvalidArgument, L"native.ApplicationSession.abd1f3d72f41");
    }

    if (!guestHostContext.empty())
    {
        // The guest host route takes 1 to 52 settings, all with guest host keys, and only as
        // kSaveNow. One foreign key refuses the whole batch before anything is written.
        bool valid = action == kSaveNow && !settings.empty() && settings.size() <= kMaximumGuestHostSettings;
        for (const Core::SettingSnapshot& setting : settings)
        {
            valid = valid && Core::IsGuestHostSettingsKey(setting.key);
        }
        if (!valid)
        {
            return Refusal(RuntimeCode::InvalidArgument,
                           L"automation.workspace.job.invalid.ApplicationSession.SaveCoreSettings");
        }
        if (!ActiveCollectionIs(*core, guestHostContext))
        {
            return Refusal(RuntimeCode::NotFound,
                           L"automation.guest.contextChanged.ApplicationSession.SaveCoreSettings");
        }
    }
    else if (!previewLockContext.empty())
    {
        // The size is tested before front() is read, because front() on an empty vector is
        // undefined.
        if (action != kSaveNow || settings.size() != 1 || settings.front().key != L"workspace.preview.locked" ||
            settings.front().value.kind != Core::SettingValueKind::Boolean)
        {
            return Refusal(RuntimeCode::InvalidArgument,
                           L"automation.workspace.job.invalid.ApplicationSession.SaveCoreSettings2");
        }
        const bool locked = settings.front().value.booleanValue;
        bool previous = false;
        if (const Core::CoreResult set = core->SetScopedPreviewEditLock(previewLockContext, locked, previous);
            set.Failed())
        {
            return CoreResultToRuntimeStatus(set);
        }
        // The lock already had the requested state, so there is nothing to refresh and no event to
        // raise.
        if (previous == locked)
        {
            return RuntimeOk();
        }
        stateChanged.Arm();
        if (audioGraphSession)
        {
            SynchronizeAudioPlaybackFadeDefaults(*audioGraphSession, *core);
        }
        if (operationsService)
        {
            RecordUsageSignal(3, 5, 0);
        }
        // The new lock state is already in the core when the graphics scene is refreshed. If the
        // refresh fails, the previous state is restored and the scene refreshed again, so that
        // both agree; the caller then gets the first failure. Only when this undo fails as well
        // does the separate refusal below report it.
        RuntimeResult refreshed = RefreshGraphicsSceneEditState();
        if (refreshed.Succeeded())
        {
            return refreshed;
        }
        if (core->RestoreScopedPreviewEditLock(previewLockContext, locked, previous).Succeeded() &&
            RefreshGraphicsSceneEditState().Succeeded())
        {
            return refreshed;
        }
        return Refusal(RuntimeCode::Failed, L"native.862bffc0684e5b7a");
    }
    else if (!audioMixerContext.empty())
    {
        bool valid = action == kSaveNow && !settings.empty() && settings.size() <= kMaximumAudioMixerSettings;
        bool fade = false;
        for (const Core::SettingSnapshot& setting : settings)
        {
            valid = valid && IsAudioMixerPreferenceSettingKey(setting.key) &&
                    setting.value.kind == Core::SettingValueKind::Boolean;
            fade = fade || Core::IsAudioMixerFadeSettingKey(setting.key);
        }
        // At least one fade key is required. A batch holding only audio.mixer.horizontalLayout
        // passes the key and type checks, but fade stays false and it is refused.
        if (!valid || !fade)
        {
            return Refusal(RuntimeCode::InvalidArgument,
                           L"automation.workspace.job.invalid.ApplicationSession.SaveCoreSettings3");
        }
        // The batch is committed before the audio graph is synchronized, because the
        // synchronization is handed the core to work from. A failed commit returns with the event
        // still disarmed.
        if (const Core::CoreResult committed = core->ApplySettingsAtomically(settings, audioMixerContext);
            committed.Failed())
        {
            return CoreResultToRuntimeStatus(committed);
        }
        if (audioGraphSession)
        {
            SynchronizeAudioPlaybackFadeDefaults(*audioGraphSession, *core);
        }
        if (operationsService)
        {
            RecordUsageSignal(3, 5, 0);
        }
        stateChanged.Arm();
        return RuntimeOk();
    }

    if (!transitionContext.empty() && !ActiveCollectionIs(*core, transitionContext))
    {
        return Refusal(RuntimeCode::NotFound, L"automation.transition.durationUnavailable");
    }
    // A transition context wins over a guest host context when both are given; with neither, the
    // context is empty.
    const std::wstring_view context = !transitionContext.empty() ? transitionContext : guestHostContext;

    std::vector<Core::SettingSnapshot> restartList;
    std::vector<Core::SettingSnapshot> applyList;
    std::vector<Core::SettingSnapshot> previousValues;
    // The views point into the keys of the settings argument, which outlives this set.
    std::set<std::wstring_view> seen;
    bool restartChanged = false;
    // This loop only checks and sorts; nothing is written until every setting has passed, so a bad
    // entry late in the list leaves earlier ones unsaved.
    for (const Core::SettingSnapshot& setting : settings)
    {
        const Core::SettingDescriptor* descriptor = Core::FindCoreSettingDescriptor(setting.key);
        // An unknown key and a repeated key are both refused. The key is recorded before the
        // comparison with the stored value, so a repeat is refused even if neither entry would
        // change anything.
        if (descriptor == nullptr || !seen.insert(setting.key).second)
        {
            return Refusal(RuntimeCode::InvalidArgument, L"native.8a344fd34ee8aa7d");
        }
        if (const Core::CoreResult valid = Core::ValidateSettingValue(*descriptor, setting.value); valid.Failed())
        {
            return CoreResultToRuntimeStatus(valid);
        }
        Core::SettingValue stored;
        if (const Core::CoreResult read = core->GetSettingValue(setting.key, stored); read.Failed())
        {
            return CoreResultToRuntimeStatus(read);
        }
        if (setting.value.Equals(stored))
        {
            continue;
        }
        if (descriptor->requiresRestart)
        {
            restartList.push_back(setting);
            restartChanged = true;
        }
        // Picks what this action writes first. Under kSaveNow a restart setting gives true ==
        // false and goes to restartList only, while a live setting gives false == false and is
        // applied. Under kSaveAndRestart a restart setting gives true == true, and a changed live
        // setting ends up in neither list.
        if (descriptor->requiresRestart == (action == kSaveAndRestart))
        {
            applyList.push_back(setting);
            // Keeps the stored value under the same key, so previousValues matches applyList entry
            // by entry and can be written back as the undo.
            Core::SettingSnapshot previous = setting;
            previous.value = stored;
            previousValues.push_back(std::move(previous));
        }
    }

    if (action == kSaveAndRestart)
    {
        if (applyList.empty())
        {
            return RuntimeOk();
        }
        {
            // Held across the output check and the commit, so code that changes output state under
            // this mutex cannot run between them. The inner scope releases it before the restart
            // is prepared.
            std::unique_lock outputLock(outputMutex);
            // A restart is not prepared while outputs run or change state. The values are still
            // stored, and the disposition tells the caller whether a restart is now pending.
            if (HasActiveOrTransitioningOutputs())
            {
                stateChanged.Arm();
                if (const Core::CoreResult committed = core->ApplySettingsAtomically(applyList, {}); committed.Failed())
                {
                    return CoreResultToRuntimeStatus(committed);
                }
                disposition = SavedDisposition(*core);
                return RuntimeOk();
            }
            const QuiescenceState quiescence = QueryQuiescence();
            // Nothing has been written yet at this point, so the refusal needs no undo.
            if (!quiescence.quiescent)
            {
                return Refusal(RuntimeCode::TimedOut, L"native.db68ab8f21eed44f");
            }
            stateChanged.Arm();
            if (const Core::CoreResult committed = core->ApplySettingsAtomically(applyList, {}); committed.Failed())
            {
                return CoreResultToRuntimeStatus(committed);
            }
        }
        RuntimeResult prepared = PrepareApplicationRestart();
        if (prepared.Succeeded())
        {
            disposition = kRestartPrepared;
            return prepared;
        }
        // The restart values were committed but the restart could not be prepared, so the old
        // values go back and the caller gets the preparation failure. A failing undo has its own
        // message, since the new values may then still be stored.
        if (core->ApplySettingsAtomically(previousValues, {}).Failed())
        {
            return Refusal(RuntimeCode::Failed, L"native.fa2e95842b1e63cf");
        }
        return prepared;
    }

    if (!applyList.empty())
    {
        stateChanged.Arm();
        // Live settings go through SetCoreSettings, unlike restart settings, which are only
        // committed to the core. A failure is answered by sending the old values the same way,
        // under the same context.
        RuntimeResult applied = SetCoreSettings(applyList, context);
        if (applied.Failed())
        {
            if (SetCoreSettings(previousValues, context).Failed())
            {
                return Refusal(RuntimeCode::Failed, L"native.862bffc0684e5b7a.ApplicationSession.SaveCoreSettings");
            }
            return applied;
        }
    }
    // Stores the restart settings without preparing a restart, either because the caller asked for
    // that or because outputs are active. Otherwise they stay unwritten and the result is
    // kRestartRequired.
    if (restartChanged && (action == kSaveWithoutRestart || HasActiveOrTransitioningOutputs()))
    {
        stateChanged.Arm();
        if (const Core::CoreResult committed = core->ApplySettingsAtomically(restartList, {}); committed.Failed())
        {
            if (RuntimeResult rolledBack = SetCoreSettings(previousValues, {}); rolledBack.Failed())
            {
                return rolledBack;
            }
            return CoreResultToRuntimeStatus(committed);
        }
        disposition = SavedDisposition(*core);
        return RuntimeOk();
    }
    disposition = restartChanged ? kRestartRequired : kSaved;
    return RuntimeOk();
}

// Reads the stored set, adds or removes one member and saves the whole text again through
// SaveCoreSettings, so the edit gets the same validation and comparison as a dialog save.
RuntimeResult ApplicationSession::PatchCoreSettingTextSet(const std::wstring& key, const std::wstring& member,
                                                          bool include)
{
    // Covers the read and the write, so two edits cannot overwrite each other's member.
    // SaveCoreSettings locks the same mutex again on this thread, which relies on it being
    // recursive.
    std::lock_guard sessionLock(workspaceEditMutex);
    // A line break inside a member would split it into two ids at the next read.
    if (!IsIdSetSettingKey(key) || member.empty() || member.size() > kMaximumSetMemberLength ||
        member.find_first_of(L"\r\n") != std::wstring::npos)
    {
        return Refusal(RuntimeCode::InvalidArgument, L"native.8a344fd34ee8aa7d.ApplicationSession.context1");
    }
    Core::CoreSession* core = coreSession.get();
    if (core == nullptr)
    {
        return Refusal(RuntimeCode::Failed, L"native.8a344fd34ee8aa7d.ApplicationSession.context2");
    }
    Core::SettingValue stored;
    if (const Core::CoreResult read = core->GetSettingValue(key, stored); read.Failed())
    {
        return CoreResultToRuntimeStatus(read);
    }
    // The set drops duplicates and sorts, so the text is written back in sorted order whatever
    // order it had before.
    std::set<std::wstring> members;
    std::size_t start = 0;
    const std::wstring& text = stored.textValue;
    while (start <= text.size())
    {
        // The last line has no break after it, so npos is cut to the text size. For "a", two
        // breaks and "b", the ranges are 0 to 1, 2 to 2 and 3 to 4: the empty middle one is
        // skipped, and start becomes 5, past the size of 4, which ends the loop.
        const std::size_t end = std::min(text.find(L'\n', start), text.size());
        if (end > start)
        {
            members.insert(text.substr(start, end - start));
        }
        start = end + 1;
    }
    if (include)
    {
        members.insert(member);
    }
    else
    {
        // Removing a member that is not in the set changes nothing.
        members.erase(member);
    }
    std::wstring joined;
    for (const std::wstring& line : members)
    {
        // Members are never empty, so an empty joined text means that this is the first line.
        // Removing the last member leaves an empty text.
        if (!joined.empty())
        {
            joined.push_back(L'\n');
        }
        joined.append(line);
    }
    Core::SettingSnapshot setting;
    setting.key = key;
    setting.value = Core::SettingValue::Text(std::move(joined));
    std::uint32_t disposition = 0;
    // If the text equals the stored one, the save finds no change and writes nothing. The
    // disposition is not passed on to the caller.
    return SaveCoreSettings({setting}, kSaveNow, disposition);
}

} // namespace Orvex::Native::Runtime
