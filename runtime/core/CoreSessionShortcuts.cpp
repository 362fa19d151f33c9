// Numbered scene shortcuts, the replacement of the binding set and the reads of the
// published bindings.
#include "runtime/core/CoreSessionShortcuts.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "foundation/text/Ascii.h"
#include "runtime/core/SettingsSession.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/core/persistence/PersistenceSession.h"
#include "runtime/core/workspace/WorkspaceSession.h"

#include <algorithm>
#include <map>
#include <optional>

namespace Orvex::Native::Core
{
namespace
{

// Both the ids built for new bindings and the test for legacy ones use this prefix. Changing it
// would leave stored legacy bindings unrecognised and let seeding add second copies under new ids.
constexpr std::wstring_view kScenePositionBindingPrefix = L"system:scene-position:";
constexpr std::wstring_view kScenePositionCommandPrefix = L"workspace.scene.position.";
// The most bindings one document holds.
constexpr std::size_t kMaximumBindings = 8192;
constexpr unsigned kNumberedSceneShortcuts = 10;

// An equal binding id blocks whatever collection holds it, while command and control count only
// within the same collection. The enabled flag is not looked at, so a disabled binding on Ctrl+3
// still keeps number 3 from being added.
bool BlocksNumberedShortcut(const ShortcutBindingRecord& existing, const ShortcutBindingRecord& numbered)
{
    if (existing.bindingId == numbered.bindingId)
    {
        return true;
    }
    if (existing.collectionId != numbered.collectionId)
    {
        return false;
    }
    return existing.commandId == numbered.commandId ||
           (existing.deviceKind == numbered.deviceKind && existing.actionKind == numbered.actionKind &&
            existing.controlId == numbered.controlId);
}

// Whether giving the legacy binding to the collection would clash with a binding the
// collection already has.
bool ClashesWithCollectionBinding(const ShortcutBindingRecord& legacy, const ShortcutBindingRecord& owned)
{
    // The same command clashes even if one of the two bindings is disabled.
    if (owned.commandId == legacy.commandId)
    {
        return true;
    }
    // A shared control clashes only while both bindings are enabled, and the case of ASCII letters
    // does not count: "ctrl+1" and "Ctrl+1" are the same control here.
    return owned.enabled && legacy.enabled && owned.deviceKind == legacy.deviceKind &&
           owned.actionKind == legacy.actionKind && Text::EqualsIgnoringAsciiCase(owned.controlId, legacy.controlId) &&
           Text::EqualsIgnoringAsciiCase(owned.scope, legacy.scope);
}

// Gives every legacy numbered binding to the collection; false when one of them
// clashes or would not belong to it, and then the migration is left out entirely.
bool MigrateLegacyNumberedShortcuts(DomainSnapshot& working, const std::wstring& collectionId)
{
    // Records are changed in place, so a false return can leave earlier ones already moved. The
    // caller must then discard the whole snapshot.
    for (ShortcutBindingRecord& legacy : working.shortcut_bindings)
    {
        if (!IsLegacyNumberedSceneShortcut(legacy))
        {
            continue;
        }
        // The walk covers the same list. The record being moved does not meet itself, as its
        // collection is still empty, but legacy records moved in earlier rounds now count as
        // owned. Two legacy bindings with one command therefore clash at the second.
        for (const ShortcutBindingRecord& owned : working.shortcut_bindings)
        {
            if (owned.collectionId == collectionId && ClashesWithCollectionBinding(legacy, owned))
            {
                return false;
            }
        }
        // The owner is set first because the ownership check judges the record as it will be
        // stored. The binding id keeps its old form without a collection suffix.
        legacy.collectionId = collectionId;
        if (WorkspaceSession::ValidateShortcutOwnership(working, legacy).Failed())
        {
            return false;
        }
    }
    return true;
}

CoreResult StaleCollection(const wchar_t* key)
{
    return Localization::Failure(CoreErrorCode::InvalidState, key);
}

} // namespace

ShortcutBindingRecord NumberedSceneShortcut(unsigned position, const std::wstring& collectionId)
{
    // Fields not set below keep the record's defaults. Seeding compares the device and action kind
    // among them with existing bindings, so those defaults decide what counts as the same control.
    ShortcutBindingRecord binding;
    const std::wstring number = std::to_wstring(position);
    binding.bindingId = std::wstring(kScenePositionBindingPrefix) + number + L":" + collectionId;
    binding.commandId = std::wstring(kScenePositionCommandPrefix) + number;
    // The remainder leaves 1 to 9 as they are and turns 10 into 0, giving Ctrl+0.
    binding.controlId = L"Ctrl+" + std::to_wstring(position % 10);
    binding.collectionId = collectionId;
    return binding;
}

bool IsLegacyNumberedSceneShortcut(const ShortcutBindingRecord& binding)
{
    if (!binding.collectionId.empty())
    {
        return false;
    }
    const std::wstring_view id = binding.bindingId;
    if (!id.starts_with(kScenePositionBindingPrefix))
    {
        return false;
    }
    const std::wstring_view number = id.substr(kScenePositionBindingPrefix.size());
    // Only the bare number may follow the prefix. "system:scene-position:3" leaves "3" and passes;
    // "0", "03" and "11" fail, and so does "3:abc", the form that carries a collection id.
    return (number.size() == 1 && number[0] >= L'1' && number[0] <= L'9') || number == L"10";
}

void SeedNumberedSceneShortcuts(DomainSnapshot& snapshot, const std::wstring& collectionId)
{
    for (unsigned position = 1; position <= kNumberedSceneShortcuts; ++position)
    {
        // The limit is tested before each addition, so a snapshot with 8191 bindings gains at most
        // one more and the remaining numbers are dropped without an error.
        if (snapshot.shortcut_bindings.size() >= kMaximumBindings)
        {
            return;
        }
        ShortcutBindingRecord numbered = NumberedSceneShortcut(position, collectionId);
        const bool blocked =
            std::any_of(snapshot.shortcut_bindings.begin(), snapshot.shortcut_bindings.end(),
                        [&](const ShortcutBindingRecord& existing) { return BlocksNumberedShortcut(existing, numbered); });
        if (!blocked)
        {
            snapshot.shortcut_bindings.push_back(std::move(numbered));
        }
    }
}

CoreResult InitializeNumberedSceneShortcuts(SettingsSession& settings, PersistenceSession& persistence,
                                            WorkspaceSession& workspace)
{
    // The refreshed copy that the other overload leaves in this local is simply dropped.
    DomainSnapshot current = workspace.Snapshot();
    return InitializeNumberedSceneShortcuts(settings, persistence, workspace, current);
}

CoreResult InitializeNumberedSceneShortcuts(SettingsSession& settings, PersistenceSession& persistence,
                                            WorkspaceSession& workspace, DomainSnapshot& current)
{
    // This is an alias, not a copy. The caller's state serves as the baseline of the save below
    // and so must stay unchanged until that save is done.
    const DomainSnapshot& original = current;
    const CollectionRecord* active = FindActiveCollection(original);
    if (active == nullptr)
    {
        return CoreOk();
    }
    // The working copy is taken only once there is something to change.
    std::optional<DomainSnapshot> working;
    // A missing flag reads as false and leads to seeding. The flag belongs to the database rather
    // than to a collection, so once it is set this step seeds no other collection.
    if (!ReadBooleanSettingOrDefault(settings, kScenePositionShortcutsInitializedSettingKey, false))
    {
        working.emplace(original);
        // The id is read from the original, not from the working copy whose binding list grows
        // during the call.
        SeedNumberedSceneShortcuts(*working, active->id);
    }
    else
    {
        const bool hasLegacy = std::any_of(original.shortcut_bindings.begin(), original.shortcut_bindings.end(),
                                           IsLegacyNumberedSceneShortcut);
        // Legacy bindings name no collection, so their owner is clear only when there is exactly
        // one.
        if (original.collections.size() != 1 || !hasLegacy)
        {
            return CoreOk();
        }
        working.emplace(original);
        if (!MigrateLegacyNumberedShortcuts(*working, active->id))
        {
            return CoreOk();
        }
    }

    const std::vector<SettingSnapshot> flag = {
        SettingSnapshot{kScenePositionShortcutsInitializedSettingKey, SettingValue::Boolean(true)}};
    // The bindings are saved from inside the settings commit, so the flag and the bindings succeed
    // or fail together. A flag stored alone would stop seeding for good.
    CoreResult saved =
        settings.ApplyAndCommit(persistence, flag, [&]() { return persistence.SaveDomain(*working, &original); });
    if (saved.Succeeded())
    {
        // The session takes the new state only after the save. Clearing the working copy and the
        // caller's copy first releases them before the next snapshot is built. The active
        // collection pointer refers into the caller's copy and must not be used from there on.
        workspace.RestoreSnapshot(std::move(*working));
        working.reset();
        current = DomainSnapshot();
        current = workspace.Snapshot();
    }
    return saved;
}

CoreResult ReplaceShortcutBindings(WorkspaceSession& workspace, PersistenceSession& persistence,
                                   const DomainSnapshot* published, const std::wstring& document,
                                   const std::wstring& expectedDocument, std::wstring_view expectedCollectionId)
{
    // This copy is the state the edit is checked against and also what is put back when the save
    // fails.
    DomainSnapshot starting = workspace.Snapshot();
    if (!expectedCollectionId.empty() &&
        std::none_of(starting.collections.begin(), starting.collections.end(),
                     [&](const CollectionRecord& collection)
                     { return collection.is_active && collection.id == expectedCollectionId; }))
    {
        return StaleCollection(L"automation.shortcuts.save.staleCollection.CoreSession.SetShortcutBindings");
    }
    // The comparison is on the serialized text, so a caller has to hand back the document exactly
    // as it was serialized. Any binding changed since then makes the texts differ and refuses the
    // edit.
    if (SerializeShortcutBindings(starting.shortcut_bindings) != expectedDocument)
    {
        return Localization::Failure(CoreErrorCode::InvalidState, L"native.8ef9ff38711f7480");
    }
    DomainSnapshot working = starting;
    // Parsing replaces only the binding list; the rest of the working copy stays as the session
    // held it.
    if (CoreResult parsed = ParseShortcutBindings(document, working.shortcut_bindings); parsed.Failed())
    {
        return parsed;
    }

    // Bindings of no collection come from elsewhere (the automation library); the
    // editor may drop them but never add or change one.
    std::map<std::wstring_view, const ShortcutBindingRecord*> unowned;
    for (const ShortcutBindingRecord& binding : starting.shortcut_bindings)
    {
        if (binding.collectionId.empty())
        {
            // Keys and pointers refer into the starting snapshot, which therefore must not be
            // moved or changed before the checks below are done.
            unowned.try_emplace(binding.bindingId, &binding);
        }
    }
    for (const ShortcutBindingRecord& binding : working.shortcut_bindings)
    {
        if (binding.collectionId.empty())
        {
            const auto found = unowned.find(binding.bindingId);
            // The whole record has to be equal, so changing any compared field of an unowned
            // binding is refused just like adding a new one. A binding that is left out never
            // reaches this loop, which is how removal is allowed.
            if (found == unowned.end() || !(*found->second == binding))
            {
                return StaleCollection(L"automation.shortcuts.save.staleCollection.CoreSession.SetShortcutBindings2");
            }
        }
        if (CoreResult owned = WorkspaceSession::ValidateShortcutOwnership(working, binding); owned.Failed())
        {
            return owned;
        }
        if (!binding.collectionId.empty() && FindCollectionById(working, binding.collectionId) == nullptr)
        {
            return Localization::Failure(CoreErrorCode::NotFound, L"native.f3c4aa3e949e9c9b");
        }
    }

    // Both lists are copied because the snapshots holding them are moved away below, while the
    // undo history still needs them after the save.
    const std::vector<ShortcutBindingRecord> before = starting.shortcut_bindings;
    const std::vector<ShortcutBindingRecord> after = working.shortcut_bindings;
    // Save is given no snapshot and writes what the session holds, so the new state has to be
    // installed first and taken out again on failure.
    workspace.RestoreSnapshot(std::move(working));
    if (CoreResult saved = workspace.Save(persistence, published); saved.Failed())
    {
        workspace.RestoreSnapshot(std::move(starting));
        return saved;
    }
    // The history is adjusted only after a successful save; otherwise undo states would carry
    // bindings that were never stored.
    workspace.RebaseShortcutEdits(before, after);
    return CoreOk();
}

CoreResult ReplaceShortcutBindings(WorkspaceSession& workspace, PersistenceSession& persistence, bool open,
                                   const DomainSnapshot* published, const std::wstring& document,
                                   const std::wstring& expectedDocument, std::wstring_view expectedCollectionId)
{
    // The check comes before the other overload takes its snapshot, so a closed session is refused
    // without its state being read.
    if (!open)
    {
        return Localization::Failure(CoreErrorCode::NotOpen, L"native.36a148e700381b98");
    }
    return ReplaceShortcutBindings(workspace, persistence, published, document, expectedDocument,
                                   expectedCollectionId);
}

std::uint64_t NextShortcutRevision(std::uint64_t previousRevision, std::wstring_view previousDocument,
                                   std::wstring_view previousCollectionId, std::wstring_view document,
                                   std::wstring_view activeCollectionId) noexcept
{
    if (previousRevision == 0)
    {
        return 1;
    }
    // Either difference is enough. After revision 7, the same document with another active
    // collection gives 8, and a state equal in both keeps 7.
    const bool changed = previousDocument != document || previousCollectionId != activeCollectionId;
    return changed ? previousRevision + 1 : previousRevision;
}

ShortcutMatchResult MatchPublishedShortcut(const std::vector<ShortcutBindingRecord>& bindings,
                                           std::wstring_view activeCollectionId, std::uint64_t revision,
                                           std::uint32_t deviceKind, std::uint32_t actionKind,
                                           std::wstring_view control, std::wstring_view scope)
{
    ShortcutMatchResult match =
        MatchShortcutBinding(bindings, activeCollectionId, deviceKind, actionKind, control, scope);
    // The revision is set whether or not a binding matched, so the caller can tell which published
    // state a miss refers to as well.
    match.revision = revision;
    return match;
}

} // namespace Orvex::Native::Core
