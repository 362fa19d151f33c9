// The settings session: working, committed and default values per key, drafts,
// batches saved in one transaction, and the settings whose change waits for a restart.
#include "runtime/core/SettingsSession.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "runtime/core/settings/CoreSettingsCatalog.h"
#include "runtime/core/settings/SettingKeys.h"
#include "runtime/core/settings/SettingValidation.h"

#include <algorithm>
#include <utility>

namespace Orvex::Native::Core
{
namespace
{

// A failure whose detail names what it is about; the result builders drop the detail,
// so it is put on afterwards.
CoreResult WithDetail(CoreResult result, std::wstring_view detail)
{
    result.detail = std::wstring(detail);
    return result;
}

CoreResult Failure(CoreErrorCode code, const wchar_t* message, std::wstring_view detail)
{
    return WithDetail(CoreFailure(code, message), detail);
}

CoreResult NotInCatalog(std::wstring_view key)
{
    return Failure(CoreErrorCode::NotFound, L"Setting is not in the native Core settings catalog.", key);
}

CoreResult WorkingEntryMissing(std::wstring_view key)
{
    return Failure(CoreErrorCode::InternalError, L"Core settings session has not loaded the catalog value.", key);
}

CoreResult CommittedEntryMissing(std::wstring_view key)
{
    return Failure(CoreErrorCode::InternalError, L"Core settings committed-value lookup failed.", key);
}

// Writes one setting to the table its scope belongs to.
CoreResult WriteSetting(PersistenceSession& persistence, std::wstring_view collectionId,
                        const SettingSnapshot& setting)
{
    return IsCollectionSettingKey(setting.key) ? persistence.UpsertCollectionSetting(collectionId, setting)
                                               : persistence.UpsertSetting(setting);
}

} // namespace

// ---- Prepared collection state ------------------------------------------------------

PreparedCollectionSettings::PreparedCollectionSettings(PreparedCollectionSettings&& other) noexcept
    : collectionId(std::move(other.collectionId)), workingValues(std::move(other.workingValues)),
      committedValues(std::move(other.committedValues)), defaults(std::move(other.defaults)),
      dirtyKeys(std::move(other.dirtyKeys))
{
    other.Clear();
}

PreparedCollectionSettings& PreparedCollectionSettings::operator=(PreparedCollectionSettings&& other) noexcept
{
    if (this != &other)
    {
        collectionId = std::move(other.collectionId);
        workingValues = std::move(other.workingValues);
        committedValues = std::move(other.committedValues);
        defaults = std::move(other.defaults);
        dirtyKeys = std::move(other.dirtyKeys);
        other.Clear();
    }
    return *this;
}

void PreparedCollectionSettings::Clear() noexcept
{
    collectionId.clear();
    workingValues.clear();
    committedValues.clear();
    defaults.clear();
    dirtyKeys.clear();
}

// ---- Loading ------------------------------------------------------------------------

CoreResult SettingsSession::Load(PersistenceSession& persistence, std::wstring_view collectionId,
                                 const DomainSnapshot& workspace)
{
    const std::lock_guard lock(mutex_);
    CoreResult result = LoadLocked(persistence, collectionId, workspace);
    if (result.Failed())
    {
        // A half-loaded session must not serve values or take writes: nothing is in
        // force until a later load succeeds.
        workingValues_.clear();
        committedValues_.clear();
        defaults_.clear();
        dirtyKeys_.clear();
        activeCollectionId_.clear();
    }
    PublishWorkingValues();
    RefreshPendingRestartState();
    return result;
}

CoreResult SettingsSession::LoadLocked(PersistenceSession& persistence, std::wstring_view collectionId,
                                       const DomainSnapshot& workspace)
{
    workingValues_.clear();
    committedValues_.clear();
    defaults_.clear();
    dirtyKeys_.clear();
    activeCollectionId_.clear();

    for (const SettingDescriptor& descriptor : CoreSettingsCatalog())
    {
        workingValues_.try_emplace(descriptor.key,
                                   SettingSnapshot{descriptor.key, descriptor.defaultValue, true,
                                                   descriptor.requiresRestart});
        defaults_.try_emplace(descriptor.key, descriptor.defaultValue);
    }

    std::vector<PersistedSettingRow> rows;
    if (CoreResult loaded = persistence.LoadSettings(rows); loaded.Failed())
    {
        return loaded;
    }
    for (PersistedSettingRow& row : rows)
    {
        if (IsCollectionSettingKey(row.key))
        {
            return Localization::Failure(CoreErrorCode::UnsupportedVersion, L"native.4910fcb6a43f926c");
        }
        const SettingDescriptor* descriptor = FindCoreSettingDescriptor(row.key);
        if (descriptor == nullptr)
        {
            return Failure(CoreErrorCode::UnsupportedVersion,
                           L"Core settings table contains a key not owned by the current native catalog.", row.key);
        }
        if (CoreResult valid = ValidateStoredSettingValue(*descriptor, row.value); valid.Failed())
        {
            return valid;
        }
        const auto working = workingValues_.find(row.key);
        if (working == workingValues_.end())
        {
            return Failure(CoreErrorCode::InternalError, L"Core settings catalog lookup failed after validation.",
                           row.key);
        }
        working->second.isDefault = row.value.Equals(descriptor->defaultValue);
        working->second.value = std::move(row.value);
    }
    for (const auto& [key, snapshot] : workingValues_)
    {
        committedValues_.emplace(key, snapshot.value);
    }

    if (!collectionId.empty())
    {
        PreparedCollectionSettings prepared;
        if (CoreResult ready = PrepareCollection(persistence, collectionId, workspace, prepared,
                                                 GuestTransitionRequirement::DefaultWhenMissing);
            ready.Failed())
        {
            return ready;
        }
        ApplyPreparedCollection(prepared);
    }
    return CoreOk();
}

// ---- Drafts and saving --------------------------------------------------------------

CoreResult SettingsSession::SetDraftValue(std::wstring_view key, const SettingValue& value)
{
    const std::lock_guard lock(mutex_);
    const SettingDescriptor* descriptor = FindCoreSettingDescriptor(key);
    if (descriptor == nullptr)
    {
        return NotInCatalog(key);
    }
    if (CoreResult valid = ValidateSettingValue(*descriptor, value); valid.Failed())
    {
        return valid;
    }
    const auto working = workingValues_.find(key);
    if (working == workingValues_.end())
    {
        return WorkingEntryMissing(key);
    }
    if (value.Equals(working->second.value))
    {
        return CoreOk();
    }
    const auto committed = committedValues_.find(key);
    const auto fallback = defaults_.find(key);
    if (committed == committedValues_.end())
    {
        return CommittedEntryMissing(key);
    }
    working->second.value = value;
    working->second.isDefault = fallback != defaults_.end() && value.Equals(fallback->second);
    working->second.requiresRestart = descriptor->requiresRestart;
    if (value.Equals(committed->second))
    {
        dirtyKeys_.erase(working->first);
    }
    else
    {
        dirtyKeys_.insert(working->first);
    }
    PublishWorkingValues();
    return CoreOk();
}

CoreResult SettingsSession::Commit(PersistenceSession& persistence)
{
    const std::lock_guard lock(mutex_);
    const std::vector<std::wstring> keys(dirtyKeys_.begin(), dirtyKeys_.end());
    if (keys.empty())
    {
        return CoreOk();
    }
    CoreResult saved = persistence.ExecuteTransaction(
        [&]() -> CoreResult
        {
            for (const std::wstring& key : keys)
            {
                const auto working = workingValues_.find(key);
                if (working == workingValues_.end())
                {
                    return Failure(CoreErrorCode::InternalError, L"Core settings dirty-value lookup failed.", key);
                }
                if (CoreResult written = WriteSetting(persistence, activeCollectionId_, working->second);
                    written.Failed())
                {
                    return written;
                }
            }
            return CoreOk();
        });
    if (saved.Failed())
    {
        return saved;
    }
    for (const std::wstring& key : keys)
    {
        committedValues_[key] = workingValues_.at(key).value;
        dirtyKeys_.erase(key);
    }
    RefreshPendingRestartState();
    return CoreOk();
}

CoreResult SettingsSession::ApplyAndCommit(PersistenceSession& persistence, const std::vector<SettingSnapshot>& updates,
                                           const std::function<CoreResult()>& callback)
{
    const std::lock_guard lock(mutex_);
    struct PendingValue
    {
        SettingSnapshot& working;
        SettingValue& committed;
        SettingSnapshot newWorking;
        bool changed = false;
    };
    std::vector<PendingValue> pending;
    pending.reserve(updates.size());
    SettingKeySet seen;
    bool anyWorkingChange = false;
    bool anyChanged = false;
    for (const SettingSnapshot& update : updates)
    {
        if (!seen.insert(update.key).second)
        {
            return Failure(CoreErrorCode::InvalidArgument,
                           L"A Core settings update contains the same key more than once.", update.key);
        }
        const SettingDescriptor* descriptor = FindCoreSettingDescriptor(update.key);
        if (descriptor == nullptr)
        {
            return NotInCatalog(update.key);
        }
        if (CoreResult valid = ValidateSettingValue(*descriptor, update.value); valid.Failed())
        {
            return valid;
        }
        const auto working = workingValues_.find(update.key);
        if (working == workingValues_.end())
        {
            return WorkingEntryMissing(update.key);
        }
        const auto committed = committedValues_.find(update.key);
        if (committed == committedValues_.end())
        {
            return CommittedEntryMissing(update.key);
        }
        const auto fallback = defaults_.find(update.key);
        SettingSnapshot newWorking = working->second;
        newWorking.value = update.value;
        newWorking.isDefault = fallback != defaults_.end() && update.value.Equals(fallback->second);
        newWorking.requiresRestart = descriptor->requiresRestart;
        const bool changed = !update.value.Equals(committed->second);
        anyChanged = anyChanged || changed;
        anyWorkingChange = anyWorkingChange || !update.value.Equals(working->second.value);
        pending.push_back(PendingValue{working->second, committed->second, std::move(newWorking), changed});
    }

    if (anyChanged || callback)
    {
        CoreResult saved = persistence.ExecuteTransaction(
            [&]() -> CoreResult
            {
                if (callback)
                {
                    if (CoreResult stepped = callback(); stepped.Failed())
                    {
                        return stepped;
                    }
                }
                for (const PendingValue& value : pending)
                {
                    if (!value.changed)
                    {
                        continue;
                    }
                    if (CoreResult written = WriteSetting(persistence, activeCollectionId_, value.newWorking);
                        written.Failed())
                    {
                        return written;
                    }
                }
                return CoreOk();
            });
        if (saved.Failed())
        {
            return saved;
        }
    }

    for (PendingValue& value : pending)
    {
        dirtyKeys_.erase(value.newWorking.key);
        value.committed = value.newWorking.value;
        value.working = std::move(value.newWorking);
    }
    if (anyWorkingChange)
    {
        PublishWorkingValues();
    }
    RefreshPendingRestartState();
    return CoreOk();
}

// ---- Reading ------------------------------------------------------------------------

CoreResult SettingsSession::GetValue(std::wstring_view key, SettingValue& value) const
{
    const std::shared_ptr<const SettingSnapshotList> list = AcquireSnapshot();
    if (list)
    {
        const auto found = std::lower_bound(list->begin(), list->end(), key,
                                            [](const SettingSnapshot& entry, std::wstring_view wanted)
                                            { return std::wstring_view(entry.key) < wanted; });
        if (found != list->end() && found->key == key)
        {
            value = found->value;
            return CoreOk();
        }
    }
    return Failure(CoreErrorCode::NotFound, L"Setting is not loaded in the native Core settings session.", key);
}

CoreResult SettingsSession::GetCommittedValue(std::wstring_view key, SettingValue& value) const
{
    const std::lock_guard lock(mutex_);
    const auto committed = committedValues_.find(key);
    if (committed == committedValues_.end())
    {
        return CommittedEntryMissing(key);
    }
    value = committed->second;
    return CoreOk();
}

std::shared_ptr<const SettingSnapshotList> SettingsSession::AcquireSnapshot() const
{
    const std::lock_guard lock(publishedMutex_);
    if (published_)
    {
        return published_;
    }
    static const std::shared_ptr<const SettingSnapshotList> empty = std::make_shared<const SettingSnapshotList>();
    return empty;
}

SettingSnapshotList SettingsSession::Snapshot() const
{
    return *AcquireSnapshot();
}

bool ReadBooleanSettingOrDefault(const SettingsSession& settings, std::wstring_view key, bool fallback)
{
    SettingValue value;
    if (settings.GetValue(key, value).Succeeded() && value.kind == SettingValueKind::Boolean)
    {
        return value.booleanValue;
    }
    return fallback;
}

std::wstring SettingsSession::ActiveCollectionId() const
{
    const std::lock_guard lock(mutex_);
    return activeCollectionId_;
}

bool SettingsSession::IsDirty(std::wstring_view key) const
{
    const std::lock_guard lock(mutex_);
    return dirtyKeys_.find(key) != dirtyKeys_.end();
}

void SettingsSession::PublishWorkingValues()
{
    auto list = std::make_shared<SettingSnapshotList>();
    list->reserve(workingValues_.size());
    for (const auto& [key, snapshot] : workingValues_)
    {
        list->push_back(snapshot);
    }
    std::shared_ptr<const SettingSnapshotList> previous;
    {
        const std::lock_guard lock(publishedMutex_);
        previous = std::exchange(published_, std::move(list));
    }
    // The old list is released outside the lock: readers may still hold it.
}

// ---- Restart tracking ---------------------------------------------------------------

void SettingsSession::CaptureRestartRequiredStartupSettings()
{
    const std::lock_guard lock(mutex_);
    startupValues_.clear();
    for (const auto& [key, value] : committedValues_)
    {
        const SettingDescriptor* descriptor = FindCoreSettingDescriptor(key);
        if (descriptor != nullptr && descriptor->requiresRestart)
        {
            startupValues_.emplace(key, value);
        }
    }
    startupCaptured_ = true;
    RefreshPendingRestartState();
}

bool SettingsSession::HasPendingRestart() const noexcept
{
    return pendingRestart_.load();
}

void SettingsSession::RefreshPendingRestartState()
{
    bool pending = false;
    if (startupCaptured_)
    {
        for (const auto& [key, startup] : startupValues_)
        {
            const auto committed = committedValues_.find(key);
            const SettingDescriptor* descriptor = FindCoreSettingDescriptor(key);
            if (committed == committedValues_.end() || descriptor == nullptr || !descriptor->requiresRestart ||
                !committed->second.Equals(startup))
            {
                pending = true;
                break;
            }
        }
        for (auto committed = committedValues_.begin(); !pending && committed != committedValues_.end(); ++committed)
        {
            const SettingDescriptor* descriptor = FindCoreSettingDescriptor(committed->first);
            pending = descriptor != nullptr && descriptor->requiresRestart &&
                      startupValues_.find(committed->first) == startupValues_.end();
        }
    }
    pendingRestart_.store(pending);
}

} // namespace Orvex::Native::Core
