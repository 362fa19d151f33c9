// The collection-scoped half of the settings session: building the values of the
// collection that becomes active (stored rows over collection defaults, some of which
// follow the collection's own workspace content) and swapping them in at once.
#include "runtime/core/SettingsSession.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/core/domain/SourceSettingAccess.h"
#include "runtime/core/settings/CoreSettingsCatalog.h"
#include "runtime/core/settings/SettingKeys.h"
#include "runtime/core/settings/SettingValidation.h"
#include "runtime/core/workspace/WorkspaceLookups.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace Orvex::Native::Core
{
namespace
{

// CollectionDefault compares descriptor keys with these five spellings. A catalog key spelled
// differently would silently keep its plain catalog default.
constexpr std::wstring_view kPreviewLockKey = L"workspace.preview.locked";
constexpr std::wstring_view kBaseChatKey = L"platformChat.broadcast.base";
constexpr std::wstring_view kGuestTransitionInKey = L"guest.transition.in.id";
constexpr std::wstring_view kGuestTransitionOutKey = L"guest.transition.out.id";
constexpr std::wstring_view kGuestTransitionShiftKey = L"guest.transition.shift.id";

// The id of the collection's first active saved transition of the kind, or none.
const SavedSceneTransitionRecord* FirstActiveTransition(const DomainSnapshot& workspace,
                                                        std::wstring_view collectionId, SceneTransitionKind kind)
{
    // The first match in vector order wins, so of two active fades the one stored earlier is used.
    // The returned pointer points into `workspace` and is valid only while that vector stays
    // unchanged.
    const auto found = std::find_if(workspace.saved_scene_transitions.begin(), workspace.saved_scene_transitions.end(),
                                    [&](const SavedSceneTransitionRecord& transition)
                                    {
                                        return transition.collection_id == collectionId && transition.is_active &&
                                               transition.transition_kind == TransitionKindValue(kind);
                                    });
    return found == workspace.saved_scene_transitions.end() ? nullptr : &*found;
}

// The default a collection-scoped key has in the collection: the catalog default but
// for the keys whose default follows the collection's content.
CoreResult CollectionDefault(const SettingDescriptor& descriptor, const DomainSnapshot& workspace,
                             std::wstring_view collectionId, GuestTransitionRequirement transitions,
                             SettingValue& value)
{
    // Starting from the catalog default gives the branches below their fallback: a collection
    // without a chat source, or without a transition under DefaultWhenMissing, keeps this value.
    value = descriptor.defaultValue;
    const std::wstring_view key = descriptor.key;
    if (key == kPreviewLockKey)
    {
        const CollectionRecord* collection = FindCollectionById(workspace, collectionId);
        // A collection that is not found yields false here instead of an error.
        value = SettingValue::Boolean(collection != nullptr &&
                                      collection->functionality_level == kNormalFunctionalityLevel);
        return CoreOk();
    }
    if (key == kBaseChatKey)
    {
        // The first chat source in workspace order becomes the base chat. Sources of other
        // collections and other asset roles are passed over.
        for (const SourceDefinitionRecord& source : workspace.source_definitions)
        {
            if (source.collection_id == collectionId && source.provider_key == L"PlatformChat" &&
                SourceSettingText(source.settings, L"normal.assetRole") == L"chat")
            {
                value = SettingValue::Text(source.id);
                break;
            }
        }
        return CoreOk();
    }
    if (key == kGuestTransitionInKey || key == kGuestTransitionOutKey || key == kGuestTransitionShiftKey)
    {
        // The in and out keys both look for a fade, so they receive the same transition id; only
        // the shift key looks for a move.
        const SceneTransitionKind kind =
            key == kGuestTransitionShiftKey ? SceneTransitionKind::Move : SceneTransitionKind::Fade;
        if (const SavedSceneTransitionRecord* transition = FirstActiveTransition(workspace, collectionId, kind))
        {
            value = SettingValue::Text(transition->id);
        }
        else if (transitions == GuestTransitionRequirement::Required)
        {
            return Localization::Failure(CoreErrorCode::InvalidState, L"native.1cf2d5046458c10e");
        }
    }
    return CoreOk();
}

} // namespace

// Works on copies in two passes: every collection-scoped key is first reset to its default for
// this collection, then the stored rows are laid over those defaults. The result is fit for
// ApplyPreparedCollection only after CoreOk, because an error returned from inside the loops can
// leave `prepared` partly filled.
CoreResult SettingsSession::PrepareCollection(PersistenceSession& persistence, std::wstring_view collectionId,
                                              const DomainSnapshot& workspace, PreparedCollectionSettings& prepared,
                                              GuestTransitionRequirement transitions) const
{
    const std::lock_guard lock(mutex_);
    prepared.Clear();
    if (collectionId.empty())
    {
        return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.SettingsSession.27a12ff3e143");
    }
    // The passes below overwrite the working value of every collection-scoped key, so a draft on
    // one of them would be lost. Drafts of global settings do not block the switch.
    if (std::any_of(dirtyKeys_.begin(), dirtyKeys_.end(),
                    [](const std::wstring& key) { return IsCollectionSettingKey(key); }))
    {
        return Localization::Failure(CoreErrorCode::InvalidState, L"native.9317f4255d71ef70");
    }
    // The rows are read while the settings lock is held, which follows the documented lock order:
    // settings session before persistence session.
    std::vector<PersistedSettingRow> rows;
    if (CoreResult loaded = persistence.LoadCollectionSettings(collectionId, rows); loaded.Failed())
    {
        return loaded;
    }

    try
    {
        prepared.collectionId = std::wstring(collectionId);
        // The copies carry the global settings and their drafts along. They must be complete,
        // since applying swaps whole maps rather than single keys.
        prepared.workingValues = workingValues_;
        prepared.committedValues = committedValues_;
        prepared.defaults = defaults_;
        prepared.dirtyKeys = dirtyKeys_;

        for (const SettingDescriptor& descriptor : CoreSettingsCatalog())
        {
            if (!IsCollectionSettingKey(descriptor.key))
            {
                continue;
            }
            const auto working = prepared.workingValues.find(descriptor.key);
            // Load must already have put every collection-scoped key into the working values; a
            // key is never added here.
            if (working == prepared.workingValues.end())
            {
                return Localization::Failure(CoreErrorCode::InternalError, L"native.9eb24799b41c186d");
            }
            SettingValue collectionDefault;
            if (CoreResult derived =
                    CollectionDefault(descriptor, workspace, collectionId, transitions, collectionDefault);
                derived.Failed())
            {
                return derived;
            }
            // Working and committed value both start at the default, so a key without a stored row
            // counts as holding its default and nothing remains from the previously active
            // collection.
            working->second.value = collectionDefault;
            working->second.isDefault = true;
            working->second.requiresRestart = descriptor.requiresRestart;
            prepared.committedValues.insert_or_assign(descriptor.key, collectionDefault);
            // The default is moved only here, after the working and the committed value have taken
            // their copies.
            prepared.defaults.insert_or_assign(descriptor.key, std::move(collectionDefault));
            prepared.dirtyKeys.erase(descriptor.key);
        }

        for (PersistedSettingRow& row : rows)
        {
            const SettingDescriptor* descriptor = FindCoreSettingDescriptor(row.key);
            // A key the catalog does not know, or a global key among the collection's rows, stops
            // the switch instead of being skipped.
            if (descriptor == nullptr || !IsCollectionSettingKey(row.key))
            {
                CoreResult refused =
                    Localization::Failure(CoreErrorCode::UnsupportedVersion, L"native.SettingsSession.1bd383d0fca9");
                refused.detail = L"Unknown collection setting: " + row.key;
                return refused;
            }
            if (CoreResult valid = ValidateStoredSettingValue(*descriptor, row.value); valid.Failed())
            {
                return valid;
            }
            const auto working = prepared.workingValues.find(row.key);
            if (working == prepared.workingValues.end())
            {
                return Localization::Failure(CoreErrorCode::InternalError, L"native.SettingsSession.fe657fb55d21");
            }
            const auto collectionDefault = prepared.defaults.find(row.key);
            // The flag follows the value, not the presence of a row: a stored true over a default
            // of true still counts as default, while a stored true over false does not. The
            // comparison must come before the row's value is moved away below.
            working->second.isDefault =
                collectionDefault != prepared.defaults.end() && row.value.Equals(collectionDefault->second);
            working->second.requiresRestart = descriptor->requiresRestart;
            working->second.value = row.value;
            prepared.committedValues.insert_or_assign(row.key, std::move(row.value));
        }
    }
    catch (const std::exception&)
    {
        // Copying the maps can throw, for instance when memory runs out. The half-built state is
        // dropped and the exception becomes an ordinary failure, with the session untouched.
        prepared.Clear();
        return Localization::Failure(CoreErrorCode::InternalError, L"native.8808387eaf19040b");
    }
    return CoreOk();
}

void SettingsSession::ApplyPreparedCollection(PreparedCollectionSettings& prepared)
{
    // Applying the same object a second time restores the previous state, as everything is
    // exchanged. The maps date from PrepareCollection, so a change made to the session in between
    // would be swapped out with the old state; callers must keep the two calls free of other
    // changes.
    const std::lock_guard lock(mutex_);
    std::swap(workingValues_, prepared.workingValues);
    std::swap(committedValues_, prepared.committedValues);
    std::swap(defaults_, prepared.defaults);
    std::swap(dirtyKeys_, prepared.dirtyKeys);
    std::swap(activeCollectionId_, prepared.collectionId);
    // Publishing waits until all five members are swapped, so readers that skip the session's
    // mutex go from the old collection's list straight to the new one.
    PublishWorkingValues();
    RefreshPendingRestartState();
}

} // namespace Orvex::Native::Core
