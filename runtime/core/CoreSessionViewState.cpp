// The workspace window's state per collection: the preview edit lock, the folded
// scene and item cards and the panel views, kept as collection-scoped settings.
#include "runtime/core/CoreSessionSettings.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/core/settings/SettingKeys.h"

#include <algorithm>
#include <set>
#include <unordered_set>

namespace Orvex::Native::Core
{
namespace
{

// The request names the collection that is active in the published workspace.
bool TargetsActiveCollection(bool open, const DomainSnapshot* published, std::wstring_view collectionId)
{
    // A true result also proves that `published` is not null, so a caller may dereference it
    // afterwards; SetActionCardFolded relies on this when it collects the card ids.
    if (!open || published == nullptr || collectionId.empty())
    {
        return false;
    }
    const CollectionRecord* active = FindActiveCollection(*published);
    return active != nullptr && active->id == collectionId;
}

CoreResult WriteScoped(const CoreSettingsContext& core, std::wstring_view key, SettingValue value)
{
    // A single key travels as a list of one snapshot, so the setters below share one way of
    // applying a value and committing it through persistence.
    return core.settings.ApplyAndCommit(core.persistence, {SettingSnapshot{std::wstring(key), std::move(value)}});
}

// The ids of the scenes of the collection and of the items in them.
std::unordered_set<std::wstring> CardIds(const DomainSnapshot& snapshot, std::wstring_view collectionId)
{
    std::unordered_set<std::wstring> ids;
    std::unordered_set<std::wstring> scenes;
    // The scenes are gathered first because an item is matched to the collection through its
    // scene's id; the second loop has nothing to test against until this set is complete.
    for (const SceneRecord& scene : snapshot.scenes)
    {
        if (scene.collection_id == collectionId)
        {
            scenes.insert(scene.id);
            ids.insert(scene.id);
        }
    }
    for (const SceneItemRecord& item : snapshot.scene_items)
    {
        if (scenes.count(item.scene_id) != 0)
        {
            ids.insert(item.id);
        }
    }
    return ids;
}

} // namespace

// Hands back the lock as it stood, so that a caller can later undo the change through
// RestoreScopedPreviewEditLock. `previous` is assigned once the read has succeeded, even if the
// write then fails; after a NotFound or a failed read it keeps the caller's value.
CoreResult SetScopedPreviewEditLock(const CoreSettingsContext& core, bool open, const DomainSnapshot* published,
                                    std::wstring_view collectionId, bool locked, bool& previous)
{
    if (!TargetsActiveCollection(open, published, collectionId))
    {
        return Localization::Failure(CoreErrorCode::NotFound,
                                     L"automation.workspace.job.invalid.CoreSession.SetScopedPreviewEditLock");
    }
    SettingValue present;
    if (CoreResult read = core.settings.GetValue(kPreviewEditLockSettingKey, present); read.Failed())
    {
        return read;
    }
    previous = present.booleanValue;
    // An unchanged lock counts as success and writes nothing.
    if (previous == locked)
    {
        return CoreOk();
    }
    return WriteScoped(core, kPreviewEditLockSettingKey, SettingValue::Boolean(locked));
}

// Undoes an earlier lock change only if nobody changed the lock since. With expected = true and
// restore = false, a lock that is still true becomes false, while one that is already false is
// left alone and the call still succeeds.
CoreResult RestoreScopedPreviewEditLock(const CoreSettingsContext& core, bool open, const DomainSnapshot* published,
                                        std::wstring_view collectionId, bool expected, bool restore)
{
    // Unlike the setter, this accepts a collection that is no longer active; it must merely still
    // be listed in the published workspace. A deleted collection ends in NotFound.
    const bool known = open && published != nullptr && !collectionId.empty() &&
                       std::any_of(published->collections.begin(), published->collections.end(),
                                   [&](const CollectionRecord& collection) { return collection.id == collectionId; });
    if (!known)
    {
        return Localization::Failure(CoreErrorCode::NotFound,
                                     L"automation.workspace.job.invalid.CoreSession.RestoreScopedPreviewEditLock");
    }
    if (TargetsActiveCollection(open, published, collectionId))
    {
        SettingValue present;
        if (CoreResult read = core.settings.GetValue(kPreviewEditLockSettingKey, present); read.Failed())
        {
            return read;
        }
        return present.booleanValue == expected
                   ? WriteScoped(core, kPreviewEditLockSettingKey, SettingValue::Boolean(restore))
                   : CoreOk();
    }
    // Another collection became active meanwhile: its stored row is the lock.
    std::vector<PersistedSettingRow> rows;
    if (CoreResult loaded = core.persistence.LoadCollectionSettings(collectionId, rows); loaded.Failed())
    {
        return loaded;
    }
    // A missing row, a row of another kind or a different value all mean that there is nothing to
    // undo. A missing row is not read as false, so it does not match even when `expected` is
    // false.
    const auto row = std::find_if(rows.begin(), rows.end(),
                                  [](const PersistedSettingRow& stored) { return stored.key == kPreviewEditLockSettingKey; });
    if (row == rows.end() || row->value.kind != SettingValueKind::Boolean || row->value.booleanValue != expected)
    {
        return CoreOk();
    }
    // The row is written for the named collection directly through persistence, because
    // core.settings was used above only for the active collection.
    return core.persistence.UpsertCollectionSetting(
        collectionId, SettingSnapshot{kPreviewEditLockSettingKey, SettingValue::Boolean(restore)});
}

// The folded cards are kept as one text of ids separated by line breaks. The call reads that text,
// rebuilds it as a set with the card added or removed, and writes it back if it differs.
CoreResult SetActionCardFolded(const CoreSettingsContext& core, bool open, const DomainSnapshot* published,
                               std::wstring_view collectionId, std::wstring_view cardId, bool folded)
{
    // An id with a line break would split into two entries when the text is read back, so it is
    // refused. The collection test stands first because `published` is dereferenced right after
    // this block.
    if (!TargetsActiveCollection(open, published, collectionId) || cardId.empty() ||
        cardId.find_first_of(L"\n\r") != std::wstring_view::npos)
    {
        return Localization::Failure(CoreErrorCode::InvalidArgument,
                                     L"workspace.actionCard.foldSaveFailed.CoreSession.SetActionCardFolded");
    }
    const std::unordered_set<std::wstring> valid = CardIds(*published, collectionId);
    if (valid.count(std::wstring(cardId)) == 0)
    {
        return Localization::Failure(CoreErrorCode::NotFound,
                                     L"workspace.actionCard.foldSaveFailed.CoreSession.SetActionCardFolded2");
    }
    SettingValue present;
    if (CoreResult read = core.settings.GetValue(kActionCardFoldedIdsSettingKey, present); read.Failed())
    {
        return read;
    }

    // Ids of scenes and items deleted since drop out.
    std::set<std::wstring> foldedIds;
    // This is a view into `present.textValue`, which must therefore stay unchanged until the loop
    // is done.
    std::wstring_view rest = present.textValue;
    while (true)
    {
        // For "a\nb" the first pass finds the break at 1, takes "a" and drops two characters; the
        // second finds none, takes "b" as a whole and leaves the loop. An empty text yields one
        // empty line, which the `valid` test sorts out.
        const std::size_t end = rest.find(L'\n');
        const std::wstring line(rest.substr(0, end));
        if (valid.count(line) != 0)
        {
            foldedIds.insert(line);
        }
        if (end == std::wstring_view::npos)
        {
            break;
        }
        rest.remove_prefix(end + 1);
    }
    if (folded)
    {
        foldedIds.insert(std::wstring(cardId));
    }
    else
    {
        foldedIds.erase(std::wstring(cardId));
    }

    // The set is ordered, so the same cards give the same text in whatever order they were folded.
    // That makes the comparison below meaningful; a stored text with outdated ids differs and is
    // rewritten.
    std::wstring joined;
    for (const std::wstring& id : foldedIds)
    {
        joined += joined.empty() ? L"" : L"\n";
        joined += id;
    }
    if (joined == present.textValue)
    {
        return CoreOk();
    }
    return WriteScoped(core, kActionCardFoldedIdsSettingKey, SettingValue::Text(std::move(joined)));
}

// Keys outside the panel views are refused, so this entry cannot be used to write another setting
// of the collection. The value is stored as given.
CoreResult SetCollectionPanelView(const CoreSettingsContext& core, bool open, const DomainSnapshot* published,
                                  std::wstring_view collectionId, std::wstring_view key, std::wstring_view value)
{
    if (!TargetsActiveCollection(open, published, collectionId) || !IsCollectionPanelViewSettingKey(key))
    {
        return CoreFailure(CoreErrorCode::InvalidArgument,
                           L"The panel view could not be saved. Reopen the collection and try again.");
    }
    return WriteScoped(core, key, SettingValue::Text(std::wstring(value)));
}

} // namespace Orvex::Native::Core
