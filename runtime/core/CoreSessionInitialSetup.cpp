// The first-run setup of an empty workspace: the first collection and layout, the
// interface language and the seeded numbered shortcuts stored in one transaction and
// read back before anything else is written, outside the undo history.

#include "runtime/core/CoreSession.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "runtime/core/settings/CoreSettingsCatalog.h"
#include "runtime/core/settings/SettingValidation.h"

namespace Orvex::Native::Core
{

namespace
{

constexpr wchar_t kLanguageSettingKey[] = L"ui.language";

// What the stored workspace must be after the setup's save: the one collection the setup
// made and one layout.
bool HoldsOnlyTheFirstCollection(const DomainSnapshot& stored, const std::wstring& collectionId)
{
    return stored.collections.size() == 1 && stored.layouts.size() == 1 &&
           stored.collections.front().id == collectionId;
}

} // namespace

CoreResult CoreSession::CompleteInitialSetup(const CollectionRecord& collection, const LayoutRecord& layout,
                                             const std::wstring& language, std::uint32_t defaultTransitionMilliseconds)
{
    std::lock_guard lock(sessionMutex_);
    if (!IsOpen() || !IsInitialSetupPending())
    {
        return Localization::Failure(CoreErrorCode::InvalidState, L"native.02e590def7c6b6b2");
    }

    SettingSnapshot languageSetting{kLanguageSettingKey, {}};
    CoreResult result = settings_.GetValue(kLanguageSettingKey, languageSetting.value);
    if (result.Failed())
    {
        return result;
    }
    if (!language.empty())
    {
        languageSetting.value = SettingValue::Text(language);
    }
    const SettingDescriptor* descriptor = FindCoreSettingDescriptor(kLanguageSettingKey);
    if (descriptor == nullptr)
    {
        return Localization::Failure(CoreErrorCode::InternalError, L"startup.language.unavailable");
    }
    result = ValidateSettingValue(*descriptor, languageSetting.value);
    if (result.Failed())
    {
        return result;
    }

    const DomainSnapshot previous = workspace_.Snapshot();
    result = workspace_.InitializeCollection(collection, layout, defaultTransitionMilliseconds);
    if (result.Failed())
    {
        return result;
    }
    result = workspace_.EnsureNormalWorkspaceScenes(false, nullptr);
    if (result.Failed())
    {
        workspace_.RestoreSnapshot(previous);
        return result;
    }
    DomainSnapshot prepared = workspace_.Snapshot();
    const std::wstring collectionId = prepared.collections.front().id;
    SeedNumberedSceneShortcuts(prepared, collectionId);
    workspace_.RestoreSnapshot(prepared);

    const SettingSnapshot positionsSeeded{kScenePositionShortcutsInitializedSettingKey, SettingValue::Boolean(true)};
    result = persistence_.ExecuteTransaction(
        [&]() -> CoreResult
        {
            CoreResult body = SaveAgainstPublished();
            if (body.Failed())
            {
                return body;
            }
            DomainSnapshot stored;
            body = persistence_.LoadDomain(stored);
            if (body.Failed())
            {
                return body;
            }
            if (!HoldsOnlyTheFirstCollection(stored, collectionId))
            {
                return Localization::Failure(CoreErrorCode::InvalidData, L"native.95e591e07eef138b");
            }
            body = persistence_.UpsertSetting(languageSetting);
            if (body.Failed())
            {
                return body;
            }
            body = persistence_.UpsertSetting(positionsSeeded);
            if (body.Failed())
            {
                return body;
            }
            return settings_.Load(persistence_, collectionId, prepared);
        });
    if (result.Failed())
    {
        workspace_.RestoreSnapshot(previous);
        CoreResult reloaded = settings_.Load(persistence_, std::wstring(), DomainSnapshot{});
        return reloaded.Failed() ? reloaded : result;
    }
    setupPending_.exchange(false, std::memory_order_acq_rel);
    PublishDomainState();
    return CoreOk();
}

} // namespace Orvex::Native::Core
